// The print-setup record and its dialog.
#include "platform/print/setup.h"

#include <optional>

#include "platform/sys/cp949.h"
#include "platform/win/commdlg.h"

namespace kv::print {

namespace {
std::optional<PrintSetupRecord>& Record() {
  static std::optional<PrintSetupRecord> r;
  return r;
}
}  // namespace

PrintSetupRecord& PrintSetup() {
  auto& r = Record();
  if (!r) {
    r = PrintSetupRecord{};
    r->cPrinter = DefaultPrinter();
  }
  return *r;
}

static std::function<std::vector<std::string>()>& Texts() {
  static std::function<std::vector<std::string>()> fn;
  return fn;
}

bool ShowPrintSetup(win::HWND hOwner) {
  PrintSetupRecord& r = PrintSetup();
  win::PrintDlgData pd;
  // Our printers, the PDF printer with the file or folder its pages go to.
  for (const PrinterInfo& p : EnumPrinters()) pd.printers.push_back(p.cName);
  for (int code : {9, 1, 5, 3, 7, 8, 11, 12, 13, 20, 27}) pd.papers.emplace_back(PaperOf(code).cPwg, PaperOf(code).cName);
  pd.filePrinter = kPdfPrinter;
  pd.file = r.settings.cPdfFile.empty() ? sys::Utf8ToCp949(PdfFolder()) : r.settings.cPdfFile;
  if (Texts()) pd.texts = Texts()();
  pd.owner = hOwner;
  pd.printer = r.cPrinter;
  pd.copies = r.settings.nCopies;
  pd.landscape = r.settings.nOrientation == DMORIENT_LANDSCAPE;
  pd.paper = PaperOf(r.settings.nPaperSize).cPwg;
  pd.flags = win::PD_PRINTSETUP;
  if (!win::PrintDlg(pd)) return false;
  // A printer the dialog offers that is none of ours (the desktop's own "print to file") prints to PDF.
  bool known = false;
  for (const PrinterInfo& p : EnumPrinters()) known = known || p.cName == pd.printer;
  r.cPrinter = known ? pd.printer : std::string(kPdfPrinter);
  r.settings.nCopies = pd.copies < 1 ? 1 : pd.copies;
  r.settings.nOrientation = pd.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  if (int code = PaperCodeOf(pd.paper)) r.settings.nPaperSize = code;
  // The printer's own folder stays the default: only another file or folder is kept as the choice.
  const bool own = pd.file.empty() || sys::Cp949ToUtf8(pd.file) == PdfFolder();
  if (r.cPrinter == kPdfPrinter) r.settings.cPdfFile = own ? std::string() : pd.file;
  return true;
}

HDC CreateSetupPrinterDC() {
  PrintSetupRecord& r = PrintSetup();
  return CreatePrinterDC(r.cPrinter, &r.settings);
}

void ResetPrintSetup() { Record().reset(); }

void SetPrintSetupTexts(std::function<std::vector<std::string>()> fn) { Texts() = std::move(fn); }

}  // namespace kv::print
