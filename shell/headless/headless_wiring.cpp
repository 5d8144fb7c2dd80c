// The headless wiring and the alert seams both wirings share (see headless_wiring.h).
#include "shell/headless/headless_wiring.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "common/config.h"
#include "common/lang.h"
#include "engine/engine.h"
#include "platform/ole/oleauto.h"
#include "platform/ole/xl_server.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "shell/headless/dispatcher.h"
#include "stats/core/calculators.h"
#include "stats/core/msg_box.h"

namespace kv::shell {

using kv::common::GETINI;
using kv::common::SETLANG;

namespace {

using kv::stats::TMsgKind;
using kv::xbase::TTableAlert;

// The one box every layer's alerts reach in the current wiring.
kv::stats::MsgBoxFn& Box() {
  static kv::stats::MsgBoxFn box;
  return box;
}

void ShowBox(TMsgKind kind, const std::string& cText, const std::string& cTitle) {
  if (Box()) Box()(kind, cText, cTitle);
}

// The data runtime's alerts carry both languages; the box shows the one of NOW_LANG.
void ShowTableAlert(const TTableAlert& a) {
  const TMsgKind kind = a.kind == TTableAlert::Kind::Stop   ? TMsgKind::Stop
                        : a.kind == TTableAlert::Kind::Info ? TMsgKind::Info
                                                            : TMsgKind::Alert;
  ShowBox(kind, SETLANG(a.textKo, a.textEn), SETLANG(a.titleKo, a.titleEn));
}

// Where the wait message goes in the current wiring.
std::function<void(const std::string&)>& WaitShown() {
  static std::function<void(const std::string&)> shown;
  return shown;
}

// An index that no longer matches its table is rebuilt at open: the user sees the wait message
// meanwhile rather than a window that stops answering.
void ShowIndexRebuild(const std::string& /*file*/) {
  if (WaitShown()) WaitShown()(SETLANG("진행 중입니다...", "Wait please..."));
}

// A table opened read-only whose structural index would have to be rebuilt is read without it: the
// user is told why its orders are missing.
void ShowIndexLeftOut(const std::string& file, const std::string& /*why*/) {
  ShowBox(TMsgKind::Info,
          SETLANG("인덱스 파일을 다시 만들어야 하지만 읽기 전용으로 열었으므로 인덱스 없이 읽습니다: ",
                  "The index must be rebuilt to match its table, but the table is open read-only: it is read "
                  "without the index: ") +
              file,
          SETLANG("인덱스", "Index"));
}

// Without a screen the engine's one message goes to the screen's box.
void HeadlessEngineMessage(const char* cText) { ShowBox(TMsgKind::Info, cText, ""); }

std::vector<TMeterRecord>& MeterLog() {
  static std::vector<TMeterRecord> log;
  return log;
}

// The headless recorder of the wait dialogs.
kv::stats::TProgressSeam MeterRecorder() {
  MeterLog().clear();
  kv::stats::TProgressSeam p;
  p.open = [](const std::string& cTitle, int nTotal) { MeterLog().push_back({cTitle, nTotal, {}, false}); };
  p.step = [](int nDone) {
    if (!MeterLog().empty()) MeterLog().back().aSteps.push_back(nDone);
  };
  p.close = [] {
    if (!MeterLog().empty()) MeterLog().back().lClosed = true;
  };
  return p;
}

}  // namespace

const std::vector<TMeterRecord>& HEADLESSMETER() { return MeterLog(); }

void WIREALERTS(kv::stats::MsgBoxFn box, std::function<void(const std::string& cText)> wait) {
  Box() = std::move(box);
  WaitShown() = std::move(wait);
  kv::xbase::SetIndexRebuildNotice(ShowIndexRebuild);
  kv::xbase::SetIndexLeftOutNotice(ShowIndexLeftOut);
  kv::xbase::SetTableAlertHandler(ShowTableAlert);
  kv::stats::SetMsgBox(ShowBox);
  kv::xbase::SetClock(nullptr);
  // [Excel] Server: 1 (default) registers the in-process "Excel.Application", 0 leaves it out, and the
  // system then behaves as it does without a spreadsheet program ("Excel was not properly installed.").
  // [Excel] Viewer: the program a workbook made visible opens in ("" the installed spreadsheet program,
  // "none" no program); without a display (the headless backend) none is started unless one is named.
  kv::ole::xl::RegisterSpreadsheetServer(GETINI("Excel", "Server", 1) != 0);
  const char* backend = std::getenv("KORVEX_BACKEND");
  const bool headless = backend && std::string(backend) == "headless";
  const std::string viewer = GETINI("Excel", "Viewer", "");
  kv::ole::xl::SetSpreadsheetViewer(viewer.empty() && headless ? "none" : viewer);
  kv::ole::SetOleMessageBox(
      [](const std::string& cText, const std::string& cTitle) { ShowBox(TMsgKind::Stop, cText, cTitle); });
}

void WIREHEADLESS(THeadlessScreen screen) {
  // Errors keep the runtime's built-in policy: a headless run reports a fatal error to its caller
  // instead of ending the process through the error window.
  kv::xbase::SetErrorHandler(nullptr);
  WIREALERTS(std::move(screen.msgBox), std::move(screen.wait));
  kv::engine::SetMessageHandler(HeadlessEngineMessage);
  kv::stats::SetAskSeam(std::move(screen.ask));
  // A calculator asks its entries through the same seam and shows its page or texts as a page.
  SetCalcSeam(kv::stats::CALCHEADLESS);
  kv::stats::STATSUI() = {};
  kv::stats::STATSUI().viewStat = std::move(screen.viewStat);
  kv::stats::STATSUI().progress = screen.progress.open ? std::move(screen.progress) : MeterRecorder();
  kv::stats::SetChartSeam(std::move(screen.chart));
  SetStatTable(nullptr);
}

void UNWIREHEADLESS() {
  kv::xbase::SetErrorHandler(nullptr);
  Box() = nullptr;
  WaitShown() = nullptr;
  kv::xbase::SetIndexRebuildNotice(nullptr);
  kv::xbase::SetIndexLeftOutNotice(nullptr);
  kv::xbase::SetTableAlertHandler(nullptr);
  kv::stats::SetMsgBox(nullptr);
  kv::engine::SetMessageHandler(nullptr);
  kv::stats::SetAskSeam(nullptr);
  SetCalcSeam(nullptr);
  kv::stats::STATSUI() = {};
  kv::stats::SetChartSeam(nullptr);
  SetStatTable(nullptr);
  kv::xbase::SetClock(nullptr);
}

}  // namespace kv::shell
