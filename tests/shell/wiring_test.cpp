// The wiring: each layer's alerts reach the one box of the wiring installed (the caller's screen when
// headless, the window system's message box in korvex), in the start-up language; UNWIRE takes them out.
#include "shell/wiring.h"

#include <gtest/gtest.h>

#include <iostream>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <chrono>
#include <thread>
#include <tuple>

#include "engine/frame.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/win/headless.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "common/config.h"
#include "common/globals.h"
#include "common/lifecycle.h"
#include "shell/menu_actions.h"
#include "shell/desktop_links.h"
#include "shell/frame.h"
#include "shell/registry.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/printer.h"
#include "platform/print/printers.h"
#include "controls/grid/cellpaint.h"
#include "platform/sys/instances.h"
#include "platform/win/res.h"
#include "source/classes/window.h"
#include "source/classes/stock/meter.h"
#include "source/classes/stock/mdi.h"
#include "stats/core/msg_box.h"
#include "stats/core/ui_hooks.h"
#include "stats/core/matrix.h"

namespace {

namespace fs = std::filesystem;
using kv::stats::TMsgKind;

struct TBox {
  TMsgKind kind;
  std::string text, title;  // UTF-8
  bool operator==(const TBox&) const = default;
};

class Wiring : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::common::NOW_LANG = kv::common::kLangEnglish;  // the texts looked for are the English ones, whichever test ran first
    notDbf_ = (fs::temp_directory_path() / ("kv_wiring_" + std::to_string(::getpid()) + ".dbf")).string();
    std::ofstream(notDbf_) << "not a table";
  }
  void TearDown() override {
    kv::shell::UNWIRE();
    kv::common::NOW_LANG = kv::common::kLangEnglish;
    kv::win::script::ResetMessageBoxes();
    std::remove(notDbf_.c_str());
  }
  void Headless() {
    kv::shell::THeadlessScreen screen;
    screen.msgBox = [this](TMsgKind k, const std::string& text, const std::string& title) {
      boxes_.push_back({k, kv::sys::Cp949ToUtf8(text), kv::sys::Cp949ToUtf8(title)});
    };
    screen.wait = [this](const std::string& text) { waits_.push_back(kv::sys::Cp949ToUtf8(text)); };
    screen.chart = [this](const kv::stats::TChartCall& c) { charts_.push_back(c.cBuilder); };
    kv::shell::WIREHEADLESS(std::move(screen));
  }
  // A table T of three names with an index made by our writer, then packed while the index was not open:
  // at the next open the index's keys point past the table's end and it is laid out again.
  static void MismatchedIndex(const std::string& table, const std::string& bag, const std::string& driver) {
    namespace x = kv::xbase;
    fs::remove(table);
    fs::remove(bag);
    x::DbCreate(table, {{"NAME", 'C', 10, 0}}, driver);
    x::TWorkAreas areas;
    areas.Use(table, "T", true, false, false, driver);
    for (const char* n : {"B", "A", "C"}) {
      ASSERT_TRUE(areas.Current()->AppendBlank());
      areas.Current()->FieldPutByName("NAME", x::Value::Char(n));
    }
    x::TIndexCreate spec;
    spec.bag = bag;
    spec.key = "NAME";
    ASSERT_TRUE(x::OrdCreate(*areas.Current(), spec));
    areas.CloseAll();
    areas.Use(table, "T", true, false, false, driver);
    areas.Current()->GoTo(3);
    areas.Current()->Delete();
    areas.Current()->Pack();
    areas.CloseAll();
  }
  std::string notDbf_;
  std::vector<TBox> boxes_;
  std::vector<std::string> charts_;
  std::vector<std::string> waits_;
};

TEST_F(Wiring, HeadlessScreenShowsEveryLayersAlertsInTheStartUpLanguage) {
  struct TCase {
    int nLang;
    std::function<void()> raise;
    TBox expected;
  };
  const std::string file = notDbf_;
  const std::vector<TCase> cases = {
      {kv::common::kLangEnglish, [&] { kv::xbase::IS_DBF(file); },
       {TMsgKind::Alert, file + " is corrupted or is not a valid database file.", "File Open Error"}},
      {1, [&] { kv::xbase::IS_DBF(file); },
       {TMsgKind::Alert, "파일이 깨졌거나 데이터베이스 파일이 아닙니다.", "파일 열기"}},
      {kv::common::kLangEnglish, [] { kv::stats::MATOUT(kv::stats::TVector{0.25}); },
       {TMsgKind::Info, std::string(18, ' ') + "0.25000", ""}},
      {kv::common::kLangEnglish, [] { kv::engine::ShowMessage("cannot open in.txt"); },
       {TMsgKind::Info, "cannot open in.txt", ""}},
  };
  Headless();
  for (const TCase& c : cases) {
    boxes_.clear();
    kv::common::NOW_LANG = c.nLang;
    c.raise();
    ASSERT_EQ(boxes_.size(), 1u) << c.expected.text;
    EXPECT_EQ(boxes_[0], c.expected) << boxes_[0].text << " | " << boxes_[0].title;
  }
  // Charts reach the screen's recorder; headless runs keep the runtime's built-in error policy.
  kv::stats::XLCHART("XL_BAR1", {});
  EXPECT_EQ(charts_, std::vector<std::string>{"XL_BAR1"});
  EXPECT_FALSE(kv::xbase::GetErrorHandler());
  // UNWIRE takes every seam out again.
  kv::shell::UNWIRE();
  boxes_.clear();
  charts_.clear();
  kv::xbase::IS_DBF(file);
  kv::stats::MATOUT(kv::stats::TVector{1});
  kv::stats::XLCHART("XL_BAR1", {});
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(charts_.empty());
}

TEST_F(Wiring, KorvexShowsAlertsInTheWindowSystemsMessageBox) {
  ASSERT_TRUE(kv::shell::WIREKORVEX(std::cerr));  // KORVEX_BACKEND=headless in the tests
  EXPECT_TRUE(kv::xbase::GetErrorHandler());  // ERRORSYS settles the runtime's errors
  kv::win::script::ResetMessageBoxes();
  kv::stats::MSGALERT("Sample number is too small!", "Statistical Error");
  kv::stats::MSGINFO("done", "Info");
  kv::xbase::IS_DBF(notDbf_);
  kv::engine::ShowMessage("cannot open in.txt");
  const std::vector<kv::win::MessageBoxCall> shown = kv::win::script::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 4u);
  using namespace kv::win;
  EXPECT_EQ(shown[0].text, "Sample number is too small!");
  EXPECT_EQ(shown[0].caption, "Statistical Error");
  EXPECT_EQ(shown[0].type, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(shown[1].type, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(shown[2].caption, "File Open Error");
  EXPECT_EQ(shown[2].type, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(shown[3].text, "cannot open in.txt");
  EXPECT_EQ(shown[3].caption, "");
  EXPECT_EQ(shown[3].type, MB_OK);
}

// Every menu and tool-bar item reaches a handler: none of them does nothing without a word.
TEST_F(Wiring, KorvexAnswersEveryMenuAction) {
  ASSERT_TRUE(kv::shell::WIREKORVEX(std::cerr));
  EXPECT_EQ(kv::shell::MENUACTIONSMISSING(), std::vector<std::string>{});
}

// The box's buttons follow the program's language (not the desktop's locale), read when the box opens.
TEST_F(Wiring, MessageBoxButtonsSpeakTheProgramsLanguage) {
  ASSERT_TRUE(kv::shell::WIREKORVEX(std::cerr));
  using namespace kv::win;
  struct Case {
    int nLang;
    UINT type;
    std::vector<std::string> buttons;  // UTF-8
  };
  const std::vector<Case> cases = {
      {1, MB_YESNO, {"예(&Y)", "아니오(&N)"}},
      {1, MB_OKCANCEL, {"확인", "취소"}},
      {1, MB_ABORTRETRYIGNORE, {"중단(&A)", "다시 시도(&R)", "무시(&I)"}},
      {kv::common::kLangEnglish, MB_YESNOCANCEL, {"&Yes", "&No", "Cancel"}},
      {kv::common::kLangEnglish, MB_OK, {"OK"}},
  };
  for (const Case& c : cases) {
    kv::common::NOW_LANG = c.nLang;
    std::vector<std::string> buttons;
    headless::OnIdle([&] {
      HWND box = GetActiveWindow();
      if (!box || !IsDialogWindow(box)) return false;
      for (HWND b = GetWindow(box, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT))
        if (GetClassName(b) == "BUTTON") buttons.push_back(kv::sys::Cp949ToUtf8(GetWindowText(b)));
      headless::PressKey(VK_ESCAPE);
      return true;
    });
    RunMessageBoxDialog(MessageBoxCall{0, kv::sys::KO("저장하시겠습니까?"), "Korvex", c.type, 0});
    headless::ClearIdleScripts();
    EXPECT_EQ(buttons, c.buttons) << c.type;
  }
}

// Help > Web Page and Help > Send Mail hand their link to the desktop's opener as its one argument (a
// recording program in its place here); a setting without a usable link, or no opener, is said plainly.
TEST_F(Wiring, HelpItemsHandTheirLinkToTheDesktopOpenerOrSayWhyNot) {
  ASSERT_TRUE(kv::shell::WIREKORVEX(std::cerr));
  const fs::path dir = fs::temp_directory_path() / ("kv_links_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path log = dir / "opened.txt";
  const fs::path opener = dir / "opener.sh";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << log.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  const std::string before = kv::shell::SETDESKTOPOPENER(opener.string());
  EXPECT_EQ(before, "/usr/bin/xdg-open");
  auto shortcut = [&](const std::string& body) {
    std::ofstream(dir / "korvex.url", std::ios::binary) << body;
    return (dir / "korvex.url").string();
  };
  struct TCase {
    const char* item;
    std::string arg;
    std::string opened;  // what the opener gets, "" when nothing is started
    std::string says;    // a part of the message shown instead
  };
  const std::vector<TCase> cases = {
      {"MAILTO", "mailto:support@korvex.example", "mailto:support@korvex.example", ""},
      // The message names the file korvex reads the setting from.
      {"MAILTO", "", "",
       "No support mail address is set: add Support Mail=<address> to the [Configuration] section of " +
           kv::sys::SystemName(kv::common::KORVEXINI()) + "."},
      {"MAILTO", "mailto:a@b c", "", "No support mail address is set"},
      {"WEBPAGE", shortcut("[InternetShortcut]\r\nURL=https://korvex.example/home?a=1&b=2\r\n"),
       "https://korvex.example/home?a=1&b=2", ""},
      {"WEBPAGE", (dir / "missing.url").string(), "", "korvex.url in the program folder holds no http"},
  };
  size_t lines = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.arg);
    kv::win::script::ResetMessageBoxes();
    ASSERT_TRUE(kv::shell::RUNMENUACTION(c.item, c.arg));
    const std::vector<kv::win::MessageBoxCall> shown = kv::win::script::TakeMessageBoxes();
    if (c.opened.empty()) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_NE(shown[0].text.find(c.says), std::string::npos) << shown[0].text;
      continue;
    }
    EXPECT_TRUE(shown.empty());
    ++lines;
    std::vector<std::string> got;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         got.size() < lines && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
      got.clear();
      std::ifstream in(log);
      for (std::string l; std::getline(in, l);) got.push_back(l);
    }
    ASSERT_EQ(got.size(), lines);
    EXPECT_EQ(got.back(), "1|" + c.opened);
  }
  // A shortcut to anything but a web page (a file, a program) is not opened.
  const std::string hostile = shortcut("[InternetShortcut]\nURL=file:///bin/sh\n");
  kv::win::script::ResetMessageBoxes();
  kv::shell::RUNMENUACTION("WEBPAGE", hostile);
  ASSERT_EQ(kv::win::script::TakeMessageBoxes().size(), 1u);
  // Without the desktop's opener installed the user is told which program is missing.
  kv::shell::SETDESKTOPOPENER((dir / "no-xdg-open").string());
  kv::win::script::ResetMessageBoxes();
  kv::shell::RUNMENUACTION("MAILTO", "mailto:support@korvex.example");
  const std::vector<kv::win::MessageBoxCall> shown = kv::win::script::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find("xdg-open"), std::string::npos) << shown[0].text;
  // An opener that finds no program to hand the link to (xdg-open without a mail program or a browser)
  // gives up only after it has started: once it has ended the user is told what is missing, with its words.
  const fs::path givesUp = dir / "gives-up.sh";
  std::ofstream(givesUp) << "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
  fs::permissions(givesUp, fs::perms::owner_all);
  kv::shell::SETDESKTOPOPENER(givesUp.string());
  const std::string web = shortcut("URL=https://korvex.example/\r\n");
  for (const auto& [item, arg, says, link] : std::vector<std::tuple<std::string, std::string, std::string, std::string>>{
           {"MAILTO", "mailto:support@korvex.example", "No mail program could open this mail link",
            "mailto:support@korvex.example"},
           {"WEBPAGE", web, "No web browser could open this address", "https://korvex.example/"}}) {
    SCOPED_TRACE(item);
    kv::win::script::ResetMessageBoxes();
    ASSERT_TRUE(kv::shell::RUNMENUACTION(item, arg));
    std::vector<kv::win::MessageBoxCall> told;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         told.empty() && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      kv::win::headless::AdvanceTime(250);  // the screen's clock: the watch's timer is due
      kv::win::PumpPending();
      told = kv::win::script::TakeMessageBoxes();
    }
    ASSERT_EQ(told.size(), 1u) << "the opener's giving up was not told";
    EXPECT_NE(told[0].text.find(says), std::string::npos) << told[0].text;
    EXPECT_NE(told[0].text.find(link), std::string::npos) << told[0].text;
    EXPECT_NE(told[0].text.find("no method available"), std::string::npos) << told[0].text;
  }
  kv::shell::SETDESKTOPOPENER(before);
  fs::remove_all(dir);
}

// korvex's start-up gives grid rows their height and loads the frame's pictures; its exit frees them and
// closes every table.
TEST_F(Wiring, KorvexStartUpAndExitSteps) {
  ASSERT_TRUE(kv::shell::WIREKORVEX(std::cerr));
  const fs::path home = fs::temp_directory_path() / ("kv_wiring_life_" + std::to_string(::getpid()));
  fs::create_directories(home);
  ::setenv("KORVEX_HOME", home.c_str(), 1);
  kv::controls::SETHPLUS(1);
  kv::win::FreeAllResources();
  kv::common::APP_INIT();
  EXPECT_EQ(kv::controls::nBrwRowPlus(), 6);
  ASSERT_EQ(kv::shell::GETOBJBMPS().size(), 11u);
  ASSERT_EQ(kv::shell::GETRPTBMPS().size(), 3u);
  if (fs::exists(fs::path(kv::sys::ExecutableFolder()) / "korvex.res")) {
    for (auto h : kv::shell::GETOBJBMPS()) EXPECT_NE(h, kv::win::HBITMAP{});
    for (auto h : kv::shell::GETRPTBMPS()) EXPECT_NE(h, kv::win::HBITMAP{});
  }
  const std::string table = (home / "T.DBF").string();
  kv::xbase::DbCreate(table, std::vector<kv::xbase::TFieldSpec>{{"A", 'N', 8, 0}});
  auto& areas = kv::xbase::WorkAreas();
  areas.Use(table, "T1", true);
  areas.Use(table, "T2", true);
  kv::common::KORVEXEXITPROC();
  for (int i = 1; i <= kv::xbase::TWorkAreas::kMaxAreas; ++i) {
    areas.Select(i);
    EXPECT_FALSE(areas.Used()) << i;
  }
  EXPECT_TRUE(kv::shell::GETOBJBMPS().empty());
  EXPECT_TRUE(kv::shell::GETRPTBMPS().empty());
  kv::controls::SETHPLUS(1);
  kv::sys::ReleaseFolders();
  ::unsetenv("KORVEX_HOME");
  fs::remove_all(home);
}

TEST_F(Wiring, KorvexShowsPagesInResultWindowsAndTheMenuOpensTheReportViewer) {
  ASSERT_TRUE(kv::shell::WIREKORVEX(std::cerr));
  EXPECT_TRUE(kv::stats::STATSUI().viewStat);
  ASSERT_TRUE(kv::shell::HASMENUACTION("VIEWLOG"));
  ASSERT_TRUE(kv::classes::KV_SETKEY(kv::win::VK_F9)) << "F9 in a dialog's controls too";
  // Nothing logged yet in this run's program folder: both say so.
  const std::string home = (fs::temp_directory_path() / ("kv_wiring_home_" + std::to_string(::getpid()))).string();
  fs::create_directories(home);
  ::setenv("KORVEX_HOME", home.c_str(), 1);
  kv::win::script::ResetMessageBoxes();
  kv::shell::RUNMENUACTION("VIEWLOG");
  const std::vector<kv::win::MessageBoxCall> shown = kv::win::script::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "No statistical result file exists!");
  // The resource file is loaded by start-up itself, before anything may show a dialog, and freed at exit.
  kv::win::FreeAllResources();
  ASSERT_TRUE(kv::common::LIFECYCLEHOOKS().loadResources);
  kv::common::LIFECYCLEHOOKS().loadResources();
  const bool beside = fs::exists(fs::path(kv::sys::ExecutableFolder()) / "korvex.res");
  EXPECT_EQ(kv::win::FindDialogTemplate({}, "D_Result") != nullptr, beside) << "the file beside the program, or none";
  kv::common::LIFECYCLEHOOKS().freeResources();
  EXPECT_EQ(kv::win::GetCurrentResources(), kv::win::HINSTANCE{});
  kv::shell::UNWIRE();
  EXPECT_FALSE(kv::common::LIFECYCLEHOOKS().loadResources);
  EXPECT_FALSE(kv::shell::HASMENUACTION("VIEWLOG"));
  EXPECT_FALSE(kv::classes::KV_SETKEY(kv::win::VK_F9));
  ::unsetenv("KORVEX_HOME");
  fs::remove_all(home);
}

}  // namespace

namespace {

// An index made by our writer, then the table packed while it was not open: at the next open its keys
// point past the table's end and the order is rebuilt under the wait message.
TEST_F(Wiring, IndexRebuiltAtOpenShowsTheWaitMessage) {
  namespace x = kv::xbase;
  const fs::path dir = fs::temp_directory_path() / ("kv_wiring_idx_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string table = (dir / "T.DBF").string();
  struct TCase {
    std::string ext, driver;
    int nLang;
    std::string expected;
  };
  const std::vector<TCase> cases = {
      {".NTX", "DBFNTX", kv::common::kLangEnglish, "Wait please..."},
      {".CDX", "DBFCDX", 1, "진행 중입니다..."},
  };
  Headless();
  for (const TCase& c : cases) {
    const std::string bag = (dir / ("N" + c.ext)).string();
    kv::common::NOW_LANG = c.nLang;
    ASSERT_NO_FATAL_FAILURE(MismatchedIndex(table, bag, c.driver));
    x::TWorkAreas areas;
    // A clean open shows nothing; the mismatched one shows the wait message once, in the language set.
    waits_.clear();
    areas.Use(table, "T", true, false, false, c.driver);
    x::OrdListAdd(*areas.Current(), bag);
    EXPECT_EQ(waits_, std::vector<std::string>{c.expected}) << c.ext;
    EXPECT_EQ(x::OrdKeyCount(*areas.Current()), 2);
    areas.CloseAll();
    waits_.clear();
    areas.Use(table, "T", true, false, false, c.driver);
    x::OrdListAdd(*areas.Current(), bag);
    EXPECT_TRUE(waits_.empty()) << c.ext;
    areas.CloseAll();
  }
  kv::shell::UNWIRE();
  fs::remove_all(dir);
}

// In korvex the wait message stands on the default window's message bar while the index is laid out again,
// and the bar's own message is back once the program waits for the user again.
TEST_F(Wiring, KorvexPutsTheBarsOwnMessageBackAfterTheWait) {
  namespace x = kv::xbase;
  ASSERT_TRUE(kv::shell::WIREKORVEX(std::cerr));  // KORVEX_BACKEND=headless in the tests
  const fs::path dir = fs::temp_directory_path() / ("kv_wiring_wait_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string table = (dir / "T.DBF").string(), bag = (dir / "N.NTX").string();
  ASSERT_NO_FATAL_FAILURE(MismatchedIndex(table, bag, "DBFNTX"));
  kv::classes::TMdiFrame::Args fa;
  auto frame = kv::classes::TMdiFrame::New(fa);
  auto bar = kv::classes::TMsgBar::New(frame, "Ready");
  kv::classes::SETWNDDEFAULT(frame);
  kv::win::headless::RunUntilIdle();
  x::TWorkAreas areas;
  areas.Use(table, "T", true, false, false, "DBFNTX");
  x::OrdListAdd(*areas.Current(), bag);
  EXPECT_EQ(bar->cMsg, "Wait please...");
  kv::win::headless::AdvanceTime(10);
  kv::win::headless::RunUntilIdle();
  EXPECT_EQ(bar->cMsg, "Ready");
  areas.CloseAll();
  kv::classes::SETWNDDEFAULT(nullptr);
  kv::win::DestroyWindow(frame->hWnd);
  fs::remove_all(dir);
}

// After a job of the PDF printer the main frame's message bar names the file it wrote (the user was never
// told where printouts went).
TEST_F(Wiring, KorvexNamesTheWrittenPdfOnTheMessageBar) {
  ASSERT_TRUE(kv::shell::WIREKORVEX(std::cerr));  // KORVEX_BACKEND=headless in the tests
  const fs::path dir = fs::temp_directory_path() / ("kv_wiring_pdf_" + std::to_string(::getpid()));
  fs::create_directories(dir / "home" / "out");
  std::ofstream(dir / "home" / "korvex.ini") << "[Printer]\r\nFolder=" << (dir / "home" / "out").string() << "\r\n";
  const char* keep = std::getenv(kv::sys::kHomeVariable);
  const std::string kept = keep ? keep : "";
  ::setenv(kv::sys::kHomeVariable, (dir / "home").c_str(), 1);
  kv::classes::TMdiFrame::Args fa;
  auto frame = kv::classes::TMdiFrame::New(fa);
  auto bar = kv::classes::TMsgBar::New(frame, "Ready");
  kv::shell::SETWNDMAIN(frame);
  kv::gdi::HDC dc = kv::print::CreatePrinterDC(kv::print::kPdfPrinter);
  ASSERT_TRUE(dc);
  ASSERT_GT(kv::gdi::StartDoc(dc, "LUNG.DBF"), 0);
  kv::gdi::StartPage(dc);
  kv::gdi::Rectangle(dc, 10, 10, 100, 100);
  kv::gdi::EndPage(dc);
  ASSERT_GT(kv::gdi::EndDoc(dc), 0);
  kv::gdi::DeleteDC(dc);
  const std::string notice = "Printed to the PDF file " + (dir / "home" / "out" / "LUNG.DBF.pdf").string();
  EXPECT_EQ(bar->cMsg, notice);
  // It stands while the mouse passes over windows without a text of their own and the focus comes back
  // from the print's dialogs (each puts the bar's idle text back), until the next message.
  frame->SetMsg();
  kv::win::headless::RunUntilIdle();
  EXPECT_EQ(bar->cMsg, notice);
  frame->SetMsg("Open a table");
  EXPECT_EQ(bar->cMsg, "Open a table");
  frame->SetMsg();
  EXPECT_EQ(bar->cMsg, "Ready");
  kv::shell::SETWNDMAIN(nullptr);
  kv::win::DestroyWindow(frame->hWnd);
  if (keep) ::setenv(kv::sys::kHomeVariable, kept.c_str(), 1);
  else ::unsetenv(kv::sys::kHomeVariable);
  fs::remove_all(dir);
}

}  // namespace
