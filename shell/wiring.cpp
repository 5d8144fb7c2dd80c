// korvex's desktop wiring of every seam (see wiring.h for the table of seams).
#include "shell/wiring.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "controls/kv_han.h"
#include "controls/kvimage.h"
#include "controls/grid/browse.h"
#include "controls/grid/cellpaint.h"
#include "data/table_alerts.h"
#include "data/ops/tableops.h"
#include "common/mru.h"
#include "data/dbwindow.h"
#include "data/memo_editor.h"
#include "data/query_dialogs.h"
#include "data/small_dialogs.h"
#include "data/structure_editor.h"
#include "engine/engine.h"
#include "platform/print/printers.h"
#include "platform/print/setup.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/win/dlg.h"
#include "platform/win/gtk_backend.h"
#include "platform/win/headless.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dbf_workarea.h"
#include "results/graph_control.h"
#include "results/log_viewer.h"
#include "results/result_window.h"
#include "data/transfer/dialogs/transfer_dialogs.h"
#include "common/error_handler.h"
#include "common/globals.h"
#include "common/lang.h"
#include "common/lifecycle.h"
#include "shell/headless/dispatcher.h"
#include "shell/desktop_links.h"
#include "shell/error_window.h"
#include "shell/settings.h"
#include "shell/frame.h"
#include "shell/frame_seam.h"
#include "shell/menu_actions.h"
#include "shell/menus.h"
#include "shell/network_drives.h"
#include "shell/print_actions.h"
#include "shell/registry.h"
#include "shell/chart_actions.h"
#include "shell/chart_wiring.h"
#include "shell/spreadsheet_wiring.h"
#include "shell/transfer_actions.h"
#include "shell/table_actions.h"
#include "source/classes/stock/meter.h"
#include "source/classes/window.h"
#include "stats/core/dialogs/calc_dialogs.h"
#include "stats/core/dialogs/select_dialogs.h"
#include "stats/core/msg_box.h"
#include "stats/core/ui_hooks.h"
#include "stats/descriptive/typed.h"

namespace kv::shell {

using kv::common::DELMRUITEM;
using kv::common::ERRORHOOKS;
using kv::common::ERRORSYS;
using kv::common::LIFECYCLEHOOKS;
using kv::common::NOW_LANG;
using kv::common::SETLANG;
using kv::common::kLangEnglish;

namespace {

using kv::stats::TMsgKind;

// korvex shows the wait message on the message bar of the default window (when one is open) while the work
// runs; the bar's own message comes back once the program waits for the user again, which is when the timer
// set with the message can fire.
constexpr kv::win::UINT_PTR kWaitTimer = 0x5741;
void EndWait(kv::win::HWND h, kv::win::UINT, kv::win::UINT_PTR id, kv::win::DWORD) {
  kv::win::KillTimer(h, id);
  if (const kv::classes::PWindow w = kv::classes::GETWNDDEFAULT(); w && w->hWnd == h) w->SetMsg();
}
void DesktopWait(const std::string& cText) {
  const kv::classes::PWindow w = kv::classes::GETWNDDEFAULT();
  if (!w) return;
  w->SetMsg(cText);
  if (w->hWnd) kv::win::SetTimer(w->hWnd, kWaitTimer, 1, EndWait);
}

// A job of the PDF printer lands in a file the user did not name: the message bar says which, and stays so
// until the next message (the mouse passing over windows and the focus coming back from the print's dialogs
// leave it, wherever the print started).
void DesktopPdfWritten(const std::string& cFile) {
  const auto frame = GETWNDMAIN();
  if (!frame || !frame->hWnd) return;
  const std::string text = SETLANG("PDF 파일로 인쇄했습니다: ", "Printed to the PDF file ") + kv::sys::SystemName(cFile);
  if (const auto bar = kv::classes::MSGBAROF(frame)) bar->SetNotice(text);
  else frame->SetMsg(text);
}

// korvex's boxes: the window system's message box, OK only, with the icon of the alert's kind.
void DesktopBox(TMsgKind kind, const std::string& cText, const std::string& cTitle) {
  namespace w = kv::win;
  const kv::win::UINT icon = kind == TMsgKind::Info    ? w::MB_ICONINFORMATION
                    : kind == TMsgKind::Stop  ? w::MB_ICONSTOP
                                              : w::MB_ICONEXCLAMATION;
  w::MessageBox(0, cText, cTitle, w::MB_OK | icon);
}

// The engine shows its one message as a plain box without caption or icon.
void DesktopEngineMessage(const char* cText) { kv::win::MessageBox(0, cText, "", kv::win::MB_OK); }

// The message boxes' buttons speak the program's language, not the desktop's.
std::string BoxButtonLabel(int nId) {
  namespace w = kv::win;
  switch (nId) {
    case w::IDOK: return SETLANG("확인", "OK");
    case w::IDCANCEL: return SETLANG("취소", "Cancel");
    case w::IDABORT: return SETLANG("중단(&A)", "&Abort");
    case w::IDRETRY: return SETLANG("다시 시도(&R)", "&Retry");
    case w::IDIGNORE: return SETLANG("무시(&I)", "&Ignore");
    case w::IDYES: return SETLANG("예(&Y)", "&Yes");
    case w::IDNO: return SETLANG("아니오(&N)", "&No");
    default: return {};
  }
}

// The dispatcher's active table: the registered database window's, once its table opened.
std::optional<TStatTable> ActiveStatTable() {
  auto self = GETOSELF();
  if (!self || COUNTAREAS() == 0) return std::nullopt;
  TStatTable t;
  t.cAlias = self->cAlias;
  t.lIsIndexed = self->lIsIndexed;
  t.cIdxFile = self->cIdxFile;
  std::weak_ptr<kv::data::TDBFOpen> weak = self;
  t.refresh = [weak](bool) {
    if (auto o = weak.lock()) o->Refresh();
  };
  return t;
}

// The resource file korvex loaded at start-up (0 when none).
kv::win::HINSTANCE& ProgramResources() {
  static kv::win::HINSTANCE h{};
  return h;
}

// korvex's wait dialog: the kit's meter dialog, centred and titled, without a Cancel button.
kv::stats::TProgressSeam DesktopMeter() {
  static std::unique_ptr<kv::controls::TKvMeta> meter;
  kv::stats::TProgressSeam p;
  p.open = [](const std::string& cTitle, int nTotal) {
    if (meter) meter->End();
    kv::controls::TKvMeta::Args a;
    a.cTitle = cTitle;
    a.nTotal = std::max(nTotal, 1);
    meter = kv::controls::TKvMeta::New(a);
  };
  p.step = [](int nDone) {
    if (meter) meter->SetData(nDone);
  };
  p.close = [] {
    if (!meter) return;
    meter->End();
    meter.reset();
  };
  return p;
}

}  // namespace

void WIREDATABASEWINDOWS() {
  kv::data::TDbfWindowHooks h;
  h.frame = [] { return GETWNDMAIN(); };
  h.bRegister = [](const std::shared_ptr<kv::data::TDBFOpen>& o) {
    if (o && o->oDbfWnd) DBFREGISTER(o->oDbfWnd, o);
  };
  h.bBrowse = [](const std::string& f) { FBROWSE(f, true); };
  h.bRecent = [](const std::string& f) {
    if (auto mru = GETMRU()) mru->Save(std::string_view(f));
  };
  h.bTypedExecute = [](kv::data::TDBFOpen& o) {
    auto* wa = kv::xbase::WorkAreas().ByAlias(o.cAlias);
    if (!wa) return;
    if (o.lMeans) kv::stats::descriptive::XMEAN(*wa);
    else if (o.lCorr) kv::stats::descriptive::XCORR(*wa);
    else kv::stats::descriptive::XTAB(*wa);
  };
  h.bStartMenu = [] { STARTMENU(); };
  h.bInvalidNames = [](const std::shared_ptr<kv::data::TDBFOpen>& o) {
    FBROWSE(kv::data::DBFBUILD(o, true, true), true);
  };
  h.bRecentMissing = [](const std::string& f) {
    if (auto mru = GETMRU()) DELMRUITEM(*mru, f);
  };
  kv::data::SETDBFWINDOWHOOKS(std::move(h));
}

void WIRESETTINGSMENU() {
  auto run = [](void (*fn)()) {
    return [fn](const TMenuCall&) {
      fn();
      return std::string();
    };
  };
  SETMENUACTION("APPCONFIG", run(APPCONFIG));
  SETMENUACTION("SELECTFONT", run(SELECTFONT));
  SETMENUACTION("WORKDIR", [](const TMenuCall&) {
    WORKDIR();
    return std::string();
  });
  // File > Printer Setup: the print-setup dialog on the printer and settings printing uses.
  SETMENUACTION("PRINTERSETUP", [](const TMenuCall&) {
    kv::print::ShowPrintSetup(kv::win::GetActiveWindow());
    return std::string();
  });
  // Network drives through the session's mount service (GVfs).
  SETMENUACTION("WNETCONNECT", [](const TMenuCall&) {
    WNETCONNECT();
    return std::string();
  });
  SETMENUACTION("WNETDISCONNECTDIALOG", [](const TMenuCall&) {
    WNETDISCONNECTDIALOG();
    return std::string();
  });
  // About: the splash picture until a click, or three seconds.
  SETMENUACTION("MSGLOGO", [](const TMenuCall& c) {
    kv::data::MSGLOGO(c.cArg.empty() ? "Start_QX" : c.cArg, 3);
    return std::string();
  });
  // Help files of the old help viewer cannot be shown here: Help > Index (F1) and Using Help say that no
  // help file is defined.
  SETMENUACTION("HELPINDEX", run(kv::data::SHOWHELP));
  SETMENUACTION("WINHELP", run(kv::data::SHOWHELP));
  // The web page and the support mail through the desktop's default browser and mail program.
  SETMENUACTION("WEBPAGE", [](const TMenuCall& c) {
    WEBPAGE(c.cArg);
    return std::string();
  });
  SETMENUACTION("MAILTO", [](const TMenuCall& c) {
    MAILTO(c.cArg);
    return std::string();
  });
}

void WIRELIFECYCLE() {
  LIFECYCLEHOOKS().setGridRows = [] { kv::controls::SETHPLUS(6); };
  LIFECYCLEHOOKS().closeAllTables = [] { kv::xbase::WorkAreas().CloseAll(); };
  LIFECYCLEHOOKS().refreshWindows = REFRESHWINDOWS;
}

bool WIREKORVEX(std::ostream& err) {
  // The display comes first: without one korvex stops before it touches anything.
  const char* forced = std::getenv("KORVEX_BACKEND");
  const bool headless = forced && std::string(forced) == "headless";
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!headless) {
    if ((!x || !*x) && (!wayland || !*wayland)) {
      err << "korvex: needs a graphical display (DISPLAY is not set); "
             "set KORVEX_BACKEND=headless to run without one\n";
      return false;
    }
    std::string why;
    if (!kv::win::desktop::Install(&why)) {
      err << "korvex: needs a graphical display, and the display \"" << (x && *x ? x : wayland)
          << "\" cannot be opened (" << why << ")\n";
      return false;
    }
  }
  ERRORSYS();
  WIREALERTS(DesktopBox, DesktopWait);
  kv::print::SetPdfWrittenNotice(DesktopPdfWritten);
  kv::print::SetPrintSetupTexts([] {
    return std::vector<std::string>{SETLANG("인쇄 기종", "Print Setup"), SETLANG("프린터(&P)", "&Printer"),
                                    SETLANG("PDF 파일 또는 폴더(&F)", "PDF &file or folder"), SETLANG("찾아보기...", "Browse..."),
                                    SETLANG("용지(&S)", "Paper &size"), SETLANG("용지 방향", "Orientation"),
                                    SETLANG("세로", "Portrait"), SETLANG("가로", "Landscape"), SETLANG("매수(&C)", "&Copies"),
                                    SETLANG("확인", "OK"), SETLANG("취소", "Cancel")};
  });
  // Dialog templates show the members of their text pairs in the language current when each is built.
  kv::win::SetTemplateLanguage([] { return NOW_LANG == kLangEnglish; });
  WIRESPREADSHEET();
  // The headless backend, or the desktop one in its place.
  kv::win::headless::Install();
  if (!headless) kv::win::desktop::Install();
  kv::win::SetMessageBoxButtonLabels(BoxButtonLabel);
  kv::controls::SetDefaultWindowSource([] {
    const kv::classes::PWindow w = kv::classes::GETWNDDEFAULT();
    return w ? w->hWnd : kv::win::HWND{};
  });
  kv::engine::SetMessageHandler(DesktopEngineMessage);
  // The selection dialogs, the calculators and the no-method help on the screen.
  kv::stats::SetAskSeam(kv::stats::dialogs::ASKWINDOW);
  SetCalcSeam(kv::stats::dialogs::STATCALC);
  kv::stats::STATSUI() = {};
  kv::stats::STATSUI().msgDlg = kv::stats::dialogs::MSGDLG;
  kv::stats::STATSUI().tone = kv::stats::dialogs::TONE;
  kv::stats::STATSUI().progress = DesktopMeter();
  // A shown page opens a result window in the frame and enters the run's result log; the menu's report
  // item (and its accelerator F9) opens the Report viewer.
  kv::stats::STATSUI().viewStat = [](const std::string& cPageFile) { kv::results::VIEWSTAT(cPageFile); };
  kv::results::SETRESULTFRAME(GETWNDMAIN);
  // The Summary tab's Save: the table shown in a new workbook.
  kv::results::SETSUMMSAVER([](const kv::results::TSummMatrix& m) {
    kv::data::TSummary s;
    if (!m.cTitle.empty()) s.cTitle = m.cTitle;
    s.aCols = m.aCols;
    s.aRows = m.aRows;
    s.aValues = m.aValues;
    kv::data::SUMM2WKS(s);
  });
  // The chart control the chart windows host.
  kv::results::REGISTERGRAPHCONTROL();
  SETMENUACTION("VIEWLOG", [](const TMenuCall&) {
    kv::results::VIEWLOG();
    return std::string();
  });
  // F9 also where the frame's accelerators do not reach, in a dialog's controls (the result window's grid
  // sits on a modeless page); a viewer already open is not opened again.
  kv::classes::KV_SETKEY(kv::win::VK_F9, [] { kv::results::VIEWLOG(); });
  // The table operations' results are told in boxes and one-second messages on the screen.
  kv::data::ops::SETALERTSEAM(kv::data::TABLEALERT);
  // The grids write a record through the table operations: one lock refusal, in the interface language.
  kv::controls::SetRecordSeam({[](kv::xbase::TWorkArea& wa, const std::function<void()>& put, bool lockHeld) {
                                 const kv::data::ops::TOpResult r = kv::data::ops::WriteRecord(wa, put, lockHeld);
                                 kv::data::ops::Alert(r);
                                 return r.Ok();
                               },
                               [] {
                                 kv::data::ops::TOpResult r;
                                 r.status = kv::data::ops::TOpStatus::Locked;
                                 kv::data::ops::Alert(r);
                               }});
  // A memo cell of a grid's cell dialog opens the memo editor.
  kv::controls::TCBrowse::SetMemoEditor(
      [](std::string& cText, const std::string& cTitle, kv::win::HWND hOwner) {
        return kv::data::MEMOEDITOR(cText, cTitle, hOwner);
      });
  SetStatTable(ActiveStatTable);
  WIREDATABASEWINDOWS();
  WIRETABLEACTIONS();
  WIRECHARTACTIONS();
  WIRECHARTS();
  WIRETRANSFERACTIONS();
  WIREPRINTACTIONS();
  SETMENUACTION("MISSVAL", [](const TMenuCall&) {
    kv::stats::dialogs::MISSVAL();
    return std::string();
  });
  // The resource file beside the program is loaded at start-up, before anything can show a dialog, and
  // freed at exit.
  // With it come the field-type and report-band pictures.
  LIFECYCLEHOOKS().loadResources = [] {
    if (kv::win::GetCurrentResources() == kv::win::HINSTANCE{}) {
      ProgramResources() = kv::win::LoadResourceFile(kv::sys::JoinPath(kv::sys::ExecutableFolder(), "korvex.res"));
      if (ProgramResources() != kv::win::HINSTANCE{}) kv::win::SetCurrentResources(ProgramResources());
    }
    LOADFRAMEBITMAPS();
  };
  LIFECYCLEHOOKS().freeResources = [] {
    FREEFRAMEBITMAPS();
    if (ProgramResources() == kv::win::HINSTANCE{}) return;
    if (kv::win::GetCurrentResources() == ProgramResources()) kv::win::SetCurrentResources(kv::win::HINSTANCE{});
    kv::win::FreeResourceModule(ProgramResources());
    ProgramResources() = kv::win::HINSTANCE{};
  };
  WIRELIFECYCLE();
  WIRESETTINGSMENU();
  ERRORHOOKS().showDialog = ERRORWND;
  // Errors that leave a window's handler: a damaged file is said and korvex goes on, anything else ends in
  // the error window. The exit procedure has run when the program ends there, so nothing else is owed.
  kv::win::SetDispatchFault(DISPATCHFAULT);
  ERRORHOOKS().terminate = [](int nCode) {
    std::fflush(nullptr);
    std::_Exit(nCode);
  };
  // The frame needs someone at the screen: a headless korvex has no script to drive it and keeps to
  // start-up and exit.
  SETFRAMEMAIN(headless ? TFrameMain() : TFrameMain(MAIN));
  return true;
}

void UNWIRE() {
  LIFECYCLEHOOKS().loadResources = nullptr;
  LIFECYCLEHOOKS().freeResources = nullptr;
  LIFECYCLEHOOKS().setGridRows = nullptr;
  LIFECYCLEHOOKS().closeAllTables = nullptr;
  LIFECYCLEHOOKS().refreshWindows = nullptr;
  kv::results::SETRESULTFRAME(nullptr);
  kv::results::SETSUMMSAVER(nullptr);
  UNWIREPRINTACTIONS();
  kv::data::SETDBFWINDOWHOOKS({});
  kv::controls::SetRecordSeam({});
  kv::data::ops::SETALERTSEAM(nullptr);
  SETMENUACTION("VIEWLOG", nullptr);
  kv::classes::KV_SETKEY(kv::win::VK_F9, nullptr);
  UNWIREHEADLESS();
  kv::controls::SetDefaultWindowSource(nullptr);
  kv::win::SetMessageBoxButtonLabels(nullptr);
  kv::data::SETQUERYPICK3(nullptr);
  kv::print::SetPdfWrittenNotice(nullptr);
  kv::print::SetPrintSetupTexts(nullptr);
  kv::win::SetTemplateLanguage(nullptr);
  kv::win::SetDispatchFault(nullptr);
  ERRORHOOKS().terminate = nullptr;
}

}  // namespace kv::shell
