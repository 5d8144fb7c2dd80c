// The spreadsheet server's wiring.
#include "shell/spreadsheet_wiring.h"

#include <cstdlib>
#include <string>

#include "common/config.h"
#include "common/lifecycle.h"
#include "platform/ole/oleauto.h"
#include "platform/ole/xl_server.h"
#include "platform/win/msgbox.h"
#include "shell/frame.h"

namespace kv::shell {

void WIRESPREADSHEET() {
  kv::ole::xl::RegisterSpreadsheetServer(GETINI("Excel", "Server", 1) != 0);
  // Without a display (the headless backend) no program is started unless one is named.
  const char* backend = std::getenv("KORVEX_BACKEND");
  const bool headless = backend && std::string(backend) == "headless";
  const std::string viewer = GETINI("Excel", "Viewer", "");
  kv::ole::xl::SetSpreadsheetViewer(viewer.empty() && headless ? "none" : viewer);
  kv::ole::SetOleMessageBox([](const std::string& cText, const std::string& cTitle) {
    kv::win::MessageBox(0, cText, cTitle, kv::win::MB_OK | kv::win::MB_ICONSTOP);
  });
  LIFECYCLEHOOKS().closeChartWorkbooks = CLOSECHARTWORKBOOKS;
}

bool CLOSECHARTWORKBOOKS() {
  kv::ole::TOleAuto xl = kv::ole::GETACTIVEOBJECT("Excel.Application");
  xl.O("Workbooks").Invoke("Close");
  xl.Invoke("Quit");
  KILLEXCEL();
  return true;
}

}  // namespace kv::shell
