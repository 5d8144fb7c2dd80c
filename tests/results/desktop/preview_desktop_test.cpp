// The print preview on a virtual X server this test starts itself: a result page of two sheets previewed
// shows both pages side by side, zooms in, and prints to the PDF printer from its print dialog, answered
// with the Enter key through the X server. Screenshots of the screen are kept under the build's
// test-artefacts.
#include <gtest/gtest.h>
#include <glib.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/print/printers.h"
#include "platform/print/setup.h"
#include "platform/sys/paths.h"
#include "platform/win/dlg.h"
#include "platform/win/res.h"
#include "results/preview.h"
#include "results/printer.h"
#include "results/result_print.h"
#include "tests/platform/win/desktop/x_session.h"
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

}  // namespace
}  // namespace kv::win::xsession
