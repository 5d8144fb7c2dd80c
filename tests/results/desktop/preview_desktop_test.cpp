// The print preview on a virtual X server this test starts itself: a result page of two sheets previewed
// shows both pages side by side, zooms in, and prints to the PDF printer from its print dialog, answered
// with the Enter key through the X server. Screenshots of the screen are kept under the build's
// test-artefacts.
#include <gtest/gtest.h>
#include <glib.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "common/lang.h"
#include "platform/print/printers.h"
#include "platform/print/setup.h"
#include "platform/sys/paths.h"
#include "platform/win/dlg.h"
#include "platform/win/res.h"
#include "results/preview.h"
#include "results/printer.h"
#include "results/report.h"
#include "results/result_print.h"
#include "results/result_window.h"
#include "common/globals.h"
#include "platform/sys/cp949.h"
#include "tests/platform/win/desktop/x_session.h"
#include "tests/results/cups_env.h"
#include "tests/results/desktop/results_display.h"

namespace kv::win::xsession {
namespace {

namespace fs = std::filesystem;
namespace res = kv::results;

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new ResultsDisplay);

class PreviewDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kv_prvx_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "pdf");
    fs::create_directories(dir_ / "spool");
    ::setenv(kv::sys::kHomeVariable, dir_.c_str(), 1);
    std::ofstream(dir_ / "korvex.ini") << "[Printer]\r\nFolder=" << (dir_ / "pdf").string() << "\r\n";
    kv::print::ResetPrintSetup();
    kv::print::PrintSetup().cPrinter = kv::print::kPdfPrinter;
    res::KV_SETPRINTDIR((dir_ / "spool").string());
    res::SETPREVIEWER(res::KVPREVIEW);
  }
  void TearDown() override {
    if (res::ISPREVIEW()) DestroyWindow(res::GETPRNWND());
    desktop::Pump();
    res::SETPREVIEWER(nullptr);
    fs::remove_all(dir_);
  }
  // The screen as the X server shows it, kept as test-artefacts/NAME.
  gdi::Image Shot(const std::string& name) {
    desktop::Pump();
    const fs::path png = dir_ / name;
    Tool("import -window root '" + png.string() + "'");
    const fs::path out = fs::path(KV_BIN_DIR).parent_path() / "test-artefacts";
    fs::create_directories(out);
    std::error_code ec;
    fs::copy_file(png, out / name, fs::copy_options::overwrite_existing, ec);
    return gdi::ReadPng(png.string());
  }
  // Share of white and of dark pixels in a rectangle of the client area.
  static std::pair<double, double> PaperAndInk(const gdi::Image& img, RECT r) {
    long white = 0, dark = 0, all = 0;
    for (int y = r.top; y < r.bottom && y < img.height; ++y)
      for (int x = r.left; x < r.right && x < img.width; ++x, ++all) {
        const std::uint32_t p = img.At(x, y);
        const int R = (p >> 16) & 0xFF, G = (p >> 8) & 0xFF, B = p & 0xFF;
        if (R > 240 && G > 240 && B > 240) ++white;
        if (R < 90 && G < 90 && B < 90) ++dark;
      }
    return all ? std::pair{double(white) / all, double(dark) / all} : std::pair{0.0, 0.0};
  }
  RECT OnScreen(RECT r) {
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ClientToScreen(res::GETPRNWND(), a);
    ClientToScreen(res::GETPRNWND(), b);
    return {a.x, a.y, b.x, b.y};
  }
  fs::path dir_;
};

TEST_F(PreviewDesktop, TwoPagesSideBySideZoomAndPrint) {
  std::vector<std::string> page = {"   Two-sheet result"};
  for (int i = 1; i <= 120; ++i) page.push_back("line " + std::to_string(i) + std::string(20, ' ') + "value " + std::to_string(i * 7));
  EXPECT_EQ(res::PR_REPORT(page, res::kToPreview), "");
  ASSERT_TRUE(res::ISPREVIEW());
  const HWND top = res::GETPRNWND();
  ASSERT_TRUE(Until([&] { return desktop::NativeWindowId(top) != 0; }));
  ASSERT_EQ(res::PREVIEWSTATE().nPages, 2);

  SendMessage(top, WM_COMMAND, res::kPvTwo);
  res::TPreviewState s = res::PREVIEWSTATE();
  ASSERT_TRUE(s.lPage2Shown);
  gdi::Image two = Shot("preview-x-two-pages.png");
  ASSERT_GT(two.width, 0) << "no screenshot";
  for (const RECT& r : {s.rcPage1, s.rcPage2}) {
    const auto [paper, ink] = PaperAndInk(two, OnScreen(r));
    EXPECT_GT(paper, 0.7) << "the page is not white paper on the screen";
    EXPECT_GT(ink, 0.001) << "the page shows no text on the screen";
  }
  EXPECT_LT(s.rcPage1.right, s.rcPage2.left);

  SendMessage(top, WM_COMMAND, res::kPvZoom);
  s = res::PREVIEWSTATE();
  ASSERT_TRUE(s.lZoomed);
  gdi::Image zoomed = Shot("preview-x-zoomed.png");
  const auto [paper, ink] = PaperAndInk(zoomed, OnScreen(s.rcPage1));
  EXPECT_GT(paper, 0.7);
  EXPECT_GT(ink, 0.001);

  // Print: the print dialog comes up; Enter takes its default answer (every page), typed through X.
  bool pressed = false;
  const guint watch = g_timeout_add(50, [](gpointer p) -> gboolean {
    bool& done = *static_cast<bool*>(p);
    const HWND a = GetActiveWindow();
    if (!done && a && GetClassName(a) == "#32770" && desktop::NativeWindowId(a) != 0) {
      done = true;
      // Typed from outside, as a hand would, while the dialog's own loop serves the display.
      const std::string cmd = "xdotool windowfocus --sync " + Xid(a) + " key --clearmodifiers Return";
      g_spawn_command_line_async(cmd.c_str(), nullptr);
    }
    return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
  }, &pressed);
  SendMessage(top, WM_COMMAND, res::kPvPrint);
  if (!pressed) g_source_remove(watch);
  ASSERT_TRUE(pressed) << "the print dialog did not come up";
  std::vector<fs::path> pdfs;
  for (const auto& e : fs::directory_iterator(dir_ / "pdf")) pdfs.push_back(e.path());
  ASSERT_EQ(pdfs.size(), 1u);
  const std::string info = Tool("pdfinfo '" + pdfs[0].string() + "'");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;

  DestroyWindow(top);
  desktop::Pump();
  EXPECT_FALSE(res::ISPREVIEW());
  EXPECT_TRUE(fs::is_empty(dir_ / "spool"));
}

// Presses Return, typed through the X server, in the first dialog titled `title` that comes up, other than a
// progress dialog (the modal loop it runs serves the display meanwhile); `pressed` says it happened.
guint AnswerDialog(const std::string& title, bool& pressed) {
  struct W {
    std::string title;
    bool* pressed;
  };
  auto* w = new W{title, &pressed};
  return g_timeout_add_full(G_PRIORITY_DEFAULT, 50, [](gpointer p) -> gboolean {
    W& w = *static_cast<W*>(p);
    const HWND a = GetActiveWindow();
    if (!*w.pressed && a && GetClassName(a) == "#32770" && GetWindowText(a) == w.title &&
        !GetDlgItem(a, 101) && desktop::NativeWindowId(a) != 0) {
      *w.pressed = true;
      const std::string cmd = "xdotool windowfocus --sync " + Xid(a) + " key --clearmodifiers Return";
      g_spawn_command_line_async(cmd.c_str(), nullptr);
    }
    return *w.pressed ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
  }, w, [](gpointer p) { delete static_cast<W*>(p); });
}

// A mouse click, through the X server, in the middle of a window.
void ClickOn(HWND h) {
  RECT r;
  GetWindowRect(h, r);
  Tool("xdotool mousemove " + std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) +
       " click 1");
}

// The print server's queue on loopback: the preview's tool bar pages on and back and zooms when its
// buttons are clicked with the mouse, and its Print sends both pages to the queue as one document.
TEST_F(PreviewDesktop, ToolBarClicksMovePagesAndPrintToTheServerQueue) {
  const kv::results::testing::TCupsEnv cups = kv::results::testing::CupsEnv();
  if (!cups.Set()) GTEST_SKIP() << "KV_TEST_CUPS is not set (.ci/services/cups start)";
  const std::string &server = cups.server, &queue = cups.queue, &spool = cups.spool;
  kv::print::SetPrintServer(server);
  kv::print::PrintSetup().cPrinter = queue;
  std::set<fs::path> before;
  for (const auto& e : fs::directory_iterator(spool)) before.insert(e.path());

  // The queue is shared with other runs: this run's document carries its own mark.
  const std::string mark = "run " + std::to_string(::getpid()) + "-" + std::to_string(::time(nullptr));
  std::vector<std::string> page = {"   Two-sheet result " + mark};
  for (int i = 1; i <= 120; ++i) page.push_back("line " + std::to_string(i) + "  value " + std::to_string(i * 7));
  EXPECT_EQ(res::PR_REPORT(page, res::kToPreview), "");
  ASSERT_TRUE(res::ISPREVIEW());
  const HWND top = res::GETPRNWND();
  ASSERT_TRUE(Until([&] { return desktop::NativeWindowId(top) != 0 && IsWindowVisible(GetDlgItem(top, res::kPvNext)); }));

  ASSERT_EQ(res::PREVIEWSTATE().nPages, 2);

  const struct {
    int button, page;
    bool zoomed;
    const char* shot;
  } clicks[] = {{res::kPvNext, 2, false, "preview-x-next.png"},
                {res::kPvPrev, 1, false, nullptr},
                {res::kPvLast, 2, false, nullptr},
                {res::kPvZoom, 2, true, "preview-x-zoom-button.png"},
                {res::kPvZoom, 2, false, nullptr},
                {res::kPvFirst, 1, false, nullptr}};
  for (const auto& c : clicks) {
    ClickOn(GetDlgItem(top, c.button));
    EXPECT_TRUE(Until([&] {
      const res::TPreviewState s = res::PREVIEWSTATE();
      return s.nPage == c.page && s.lZoomed == c.zoomed;
    })) << "button " << c.button;
    if (c.shot) Shot(c.shot);
  }
  EXPECT_EQ(res::PREVIEWSTATE().cPageLabel.substr(res::PREVIEWSTATE().cPageLabel.size() - 5), "1 / 2");

  // The printer button: the print dialog, answered with Return (every page).
  bool pressed = false;
  const guint watch = AnswerDialog(kv::common::SETLANG("출력중", "Printing"), pressed);
  ClickOn(GetDlgItem(top, res::kPvPrint));
  const bool up = Until([&] { return pressed; });
  if (!pressed) g_source_remove(watch);
  ASSERT_TRUE(up) << "the print dialog did not come up";
  fs::path doc;
  std::string text;
  ASSERT_TRUE(Until([&] {
    for (const auto& e : fs::directory_iterator(spool)) {
      if (before.count(e.path()) || e.path().filename().string().rfind("d", 0) != 0) continue;
      before.insert(e.path());  // each new document is read once
      const std::string t = Tool("pdftotext -layout '" + e.path().string() + "' - 2>/dev/null");
      if (t.find(mark) != std::string::npos) doc = e.path(), text = t;
    }
    return !doc.empty();
  })) << "this run's document did not reach the queue";
  const std::string info = Tool("pdfinfo '" + doc.string() + "'");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(text.find("line 1 "), std::string::npos);
  EXPECT_NE(text.find("line 120"), std::string::npos);

  DestroyWindow(top);
  desktop::Pump();
  kv::print::SetPrintServer("");
  EXPECT_TRUE(fs::is_empty(dir_ / "spool"));
}

// A report's progress dialog on the screen counts the pages as they are made; its Cancel, clicked with the
// mouse, stops the report at the next record, the user is told how many pages went to the printer, and
// the spool is left empty.
TEST_F(PreviewDesktop, TheReportsProgressDialogCountsPagesAndCancelStopsIt) {
  int row = 1;
  res::TReportArgs a;
  a.lPrinter = true;
  a.cName = "Progress";
  a.aTitle = {[] { return std::string("Progress on the screen"); }};
  res::PReport r = res::TReport::New(a);
  auto c = std::make_shared<res::TRColumn>();
  c->aTitle = {[] { return std::string("ROW"); }};
  c->aData = {[&row] { return kv::xbase::Value::Char("row " + std::to_string(row)); }};
  r->AddColumn(c);
  r->bWhile = [&row] { return row <= 2000; };
  r->bSkip = [&row](int n) {
    row += n;
    return row <= 2000;
  };
  std::string counter;
  bool shot = false;
  r->bStartPage = [&](res::TReport& rep) {
    if (rep.nPage != 3 || shot) return;
    shot = true;
    const HWND dlg = GetActiveWindow();
    ASSERT_TRUE(Until([&] { return desktop::NativeWindowId(dlg) != 0 && IsWindowVisible(dlg); }));
    counter = GetDlgItemText(dlg, 101);
    Shot("report-x-progress.png");
    ClickOn(GetDlgItem(dlg, 2));
    Until([&] { return rep.lBreak; });
  };
  bool told = false;
  const guint watch = AnswerDialog("Progress", told);
  r->Activate();
  if (!told) g_source_remove(watch);
  EXPECT_TRUE(told) << "the user was not told of the cancelled report";
  EXPECT_TRUE(r->lBreak);
  ASSERT_GE(counter.size(), 2u);
  EXPECT_EQ(counter.substr(counter.size() - 2), " 3") << "the counter shows the page begun";
  EXPECT_EQ(r->nPage, 3) << "the page open when Cancel was clicked is the last";
  std::vector<fs::path> pdfs;
  for (const auto& e : fs::directory_iterator(dir_ / "pdf")) pdfs.push_back(e.path());
  ASSERT_EQ(pdfs.size(), 1u);
  EXPECT_NE(Tool("pdfinfo '" + pdfs[0].string() + "'").find("Pages:           3"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir_ / "spool"));
}

// The Word, fax and mail buttons the switches bring, and the result window's Summary tab, on the screen in
// both languages (screenshots under test-artefacts).
TEST_F(PreviewDesktop, TheSwitchedButtonsAndTheSummaryTabInBothLanguages) {
  res::KV_SETWORDEXPORT(true);
  res::SETSENDFAX(true);
  res::SETEMAILBLOCK([](const res::PPrinter&) {});
  for (int lang : {1, 2}) {
    kv::common::NOW_LANG = lang;
    kv::common::AMSG_ = kv::common::MESSAGE(lang);
    const std::string tag = lang == 1 ? "ko" : "en";
    std::vector<std::string> page = {"   Buttons"};
    for (int i = 1; i <= 20; ++i) page.push_back("line " + std::to_string(i));
    EXPECT_EQ(res::PR_REPORT(page, res::kToPreview), "");
    ASSERT_TRUE(res::ISPREVIEW());
    const HWND top = res::GETPRNWND();
    ASSERT_TRUE(Until([&] { return desktop::NativeWindowId(top) != 0; }));
    const res::TPreviewState s = res::PREVIEWSTATE();
    ASSERT_EQ(s.aPictures.size(), 14u);
    EXPECT_EQ(s.aPictures[10], "WORD");
    EXPECT_EQ(s.aTips[10], lang == 1 ? kv::sys::KO("워드문서로 내보내기") : "Export to Microsoft Word");
    Shot("preview-x-buttons-" + tag + ".png");
    DestroyWindow(top);
    desktop::Pump();

    res::TSummTable t;
    t.cTitle = "Descriptive statistics";
    t.aNames = {"AGE", "WEIGHT"};
    t.aValues = {{kv::xbase::Value::Num(10, 0), kv::xbase::Value::Num(21, 0), kv::xbase::Value::Num(64, 0),
                  kv::xbase::Value::Num(40.5, 1), kv::xbase::Value::Num(41.25, 2), kv::xbase::Value::Num(12.3456, 4)},
                 {kv::xbase::Value::Num(9, 0), kv::xbase::Value::Num(50.5, 1), kv::xbase::Value::Num(92, 0),
                  kv::xbase::Value::Num(70, 0), kv::xbase::Value(), kv::xbase::Value::Num(11, 0)}};
    const fs::path file = dir_ / ("page-" + tag + ".out");
    std::ofstream(file) << "   Descriptive statistics\r\n\r\n  AGE     10\r\n";
    auto r = res::TResult::New(file.string(), {t, t}, 1);
    ASSERT_TRUE(r);
    ASSERT_TRUE(Until([&] { return desktop::NativeWindowId(r->oWnd->hWnd) != 0; }));
    r->oFold->SetOption(2);
    Shot("result-x-summary-" + tag + ".png");
    r->Exit();
    desktop::Pump();
  }
  kv::common::NOW_LANG = 1;
  kv::common::AMSG_ = kv::common::MESSAGE(1);
  res::KV_SETWORDEXPORT(false);
  res::SETSENDFAX(false);
  res::SETEMAILBLOCK(nullptr);
}

}  // namespace
}  // namespace kv::win::xsession
