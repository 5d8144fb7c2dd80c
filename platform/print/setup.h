// Print setup: one process-wide record of the printer chosen and its settings (paper, orientation, copies,
// paper bin), filled on first use with the default printer's settings without a dialog, changed by the
// setters and by the print-setup dialog (the desktop's own on a display; scripted answers headless).
// File > Printer Setup and the exported print-setup functions work on it; printing takes its printer and
// settings from it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/print/printers.h"
#include "platform/win/types.h"

namespace kv::print {

struct PrintSetupRecord {
  std::string cPrinter;  // CP949
  PrinterSettings settings;
};

PrintSetupRecord& PrintSetup();
// Shows the print-setup dialog owned by hOwner on the record; true when confirmed (the record then holds
// the choice), false when cancelled (the record unchanged).
bool ShowPrintSetup(win::HWND hOwner);
// The labels of the setup dialog in the program's language (see win::PrintDlgData::texts); English without.
void SetPrintSetupTexts(std::function<std::vector<std::string>()> fn);
// A device context of the record's printer with its settings (0 when that printer is gone).
HDC CreateSetupPrinterDC();
// Forgets the record, so that the next use loads the default printer again (tests).
void ResetPrintSetup();

}  // namespace kv::print
