// The spreadsheet server's part of korvex's exit (the server itself is registered by WIREALERTS).
#include "shell/spreadsheet_wiring.h"

#include "common/lifecycle.h"
#include "platform/ole/oleauto.h"
#include "platform/ole/xl_server.h"
#include "results/xls/kvxls.h"
#include "shell/frame.h"

namespace kv::shell {

using kv::common::LIFECYCLEHOOKS;

void WIRESPREADSHEET() {
  LIFECYCLEHOOKS().closeChartWorkbooks = CLOSECHARTWORKBOOKS;
  // A worksheet file written to be opened at once goes to the desktop's spreadsheet program.
  kv::results::SETXLSOPENER(kv::ole::xl::ShowInSpreadsheetProgram);
}

bool CLOSECHARTWORKBOOKS() {
  kv::ole::TOleAuto xl = kv::ole::GETACTIVEOBJECT("Excel.Application");
  xl.O("Workbooks").Invoke("Close");
  xl.Invoke("Quit");
  KILLEXCEL();
  return true;
}

}  // namespace kv::shell
