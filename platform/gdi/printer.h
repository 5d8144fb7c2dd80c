// Printer device contexts: a job's pages are drawn through cairo and written as the pages of one PDF file
// (text stays text, lines stay lines). Where the PDF goes and what becomes of it when the job ends (kept in a
// folder, or handed to a print server) is the printer layer's business (platform/print), given as a sink.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/gdi/gdi.h"

namespace kv::gdi {

// The page of a printer context: paper as oriented, in tenths of a millimetre, the device resolution
// (pixels per inch) in which callers draw, and the unprintable border on each side. As on any printer the
// context's device area is the printable area: (0, 0) lies at the border's inner corner, HORZRES and VERTRES
// are the printable size, PHYSICALOFFSETX/Y the border and PHYSICALWIDTH/HEIGHT the paper; nothing drawn
// reaches the border.
struct PrinterPage {
  int widthTenthMm = 2100, heightTenthMm = 2970;  // A4 portrait
  int dpi = 600;
  int marginTenthMm = 0;
};

struct PrintJobSink {
  // The file the job's PDF is written to; "" refuses the job (StartDoc fails).
  std::function<std::string(const std::string& docName)> begin;
  // The job's PDF is complete with `pages` pages: deliver it. The answer is EndDoc's (above 0: done).
  std::function<int(const std::string& pdfPath, const std::string& docName, int pages)> end;
  // The job was abandoned (AbortDoc, or the context deleted in the middle of a job): the PDF is unwanted.
  std::function<void(const std::string& pdfPath)> abort;
};

HDC CreatePrinterDC(PrinterPage page, PrintJobSink sink);

// Jobs and pages, for any context; on a context that is not a printer they answer SP_ERROR (-1).
// StartDoc answers the job's number (above 0); the others above 0 on success.
int StartDoc(HDC dc, std::string_view docName);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

}  // namespace kv::gdi
