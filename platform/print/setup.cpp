// The print-setup record and its dialog.
#include "platform/print/setup.h"

#include <optional>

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

bool ShowPrintSetup(win::HWND hOwner) {
  PrintSetupRecord& r = PrintSetup();
  win::PrintDlgData pd;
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
  return true;
}

HDC CreateSetupPrinterDC() {
  PrintSetupRecord& r = PrintSetup();
  return CreatePrinterDC(r.cPrinter, &r.settings);
}

void ResetPrintSetup() { Record().reset(); }

}  // namespace kv::print
