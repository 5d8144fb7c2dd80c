// Printers: the print server's (CUPS) destinations and one PDF printer that always exists, so that printing
// works, and never ends the program, on a machine without any printer. A printer device context draws each
// page with cairo (platform/gdi/printer.h); its job becomes one PDF file, which the PDF printer keeps in its
// folder and a CUPS printer sends to the server as the job, deleting its spooled copy either way.
//
// Every printer's pages keep a border of korvex.ini's [Printer] Margin= (default 10 mm) that nothing reaches.
// The PDF printer's folder is korvex.ini's [Printer] Folder= (default: the user's documents folder); each
// job is written there named after the job ("Report.pdf", then "Report (2).pdf" ...), or under the file name
// the job was given, which likewise lands in that folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace kv::print {

using gdi::HDC;

// The printer settings record: the fields of the platform's printer settings (DEVMODE) the system sets.
struct PrinterSettings {
  int nOrientation = 1;     // 1 portrait, 2 landscape
  int nCopies = 1;
  int nPaperSize = 9;       // paper-size code (9 A4, 1 Letter, 5 Legal, 8 A3, 11 A5, 13 B5, 7 Executive)
  int nDefaultSource = 7;   // paper bin code (7 automatic, 1 upper, 2 lower, 4 manual ...)
  bool bCollate = false;
  bool bDraft = false;      // draft print quality
  // The PDF printer: the file (a name ending in .pdf, written over) or folder (new files named after the
  // job) the user chose for its pages; "" the folder of korvex.ini's [Printer] Folder=.
  std::string cPdfFile;     // CP949
};
constexpr int DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2;

// A paper size by its code: the size in tenths of a millimetre (portrait) and its PWG media name; the
// entry for A4 for a code not in the table.
struct PaperSize {
  int nCode;
  const char* cName;
  int nWidth, nHeight;
  const char* cPwg;
};
const PaperSize& PaperOf(int nCode);
// The code of a PWG media name ("iso_a4_210x297mm" or "iso_a4"); 0 when unknown.
int PaperCodeOf(const std::string& cPwg);

inline constexpr const char* kPdfPrinter = "Korvex PDF";

struct PrinterInfo {
  std::string cName;  // CP949
  bool bDefault = false;
  bool bPdf = false;
};
// The server's destinations, then the PDF printer; the default marked.
std::vector<PrinterInfo> EnumPrinters();
// The server's default destination, else the PDF printer.
std::string DefaultPrinter();

// A device context of the named printer ("" the default) with the settings given (defaults when null);
// 0 when no such printer exists. Draw in its device pixels (GetDeviceCaps LOGPIXELSX, HORZRES ...) and run
// the job with gdi::StartDoc ... EndDoc; EndDoc answers above 0 when the job was delivered.
HDC CreatePrinterDC(const std::string& cPrinter, const PrinterSettings* pSettings = nullptr);
// Starts a job on a printer context under an explicit file name (PDF printer: that name in its folder;
// other printers use it as the job's title). Answers as gdi::StartDoc.
int StartDocToFile(HDC hDC, const std::string& cDocName, const std::string& cFileName);
// The PDF file a PDF-printer job wrote last ("" none), and why the last job of any printer failed.
std::string LastPrintedFile();
std::string LastPrintError();
// Who tells the user where a PDF-printer job went: called with the file (UTF-8) when such a job is written.
void SetPdfWrittenNotice(std::function<void(const std::string& cFile)> fn);

// The address of a server queue as the print server gives it ("ipp://SERVER/printers/NAME").
std::string PrinterUri(const std::string& cPrinter);

// The unprintable border every printer's pages keep on each side, in tenths of a millimetre: korvex.ini's
// [Printer] Margin= in millimetres (0 to 50), by default 10 mm.
int PrintMarginTenthMm();

// Where the PDF printer writes (created when missing), and where jobs for the server wait meanwhile.
std::string PdfFolder();
std::string SpoolFolder();
// For tests: the spool folder to use instead of the default one ("" back to the default), and the print
// server to ask ("host:port"; "" back to the one the desktop's configuration names).
void SetSpoolFolder(const std::string& cFolder);
void SetPrintServer(const std::string& cServer);

}  // namespace kv::print
