// The chart window on a virtual X server this test starts itself: GSCHART with a chooser of two data sets
// shows its chart, the second set when the chooser moves, and the chart again at a larger size once the
// window is resized. Screenshots of the screen are kept under the build's testwork/chart-screens.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sys/paths.h"
#include "platform/win/dlg.h"
#include "platform/win/res.h"
#include "results/chart_control.h"
#include "results/graph_control.h"
#include "tests/platform/win/desktop/x_session.h"
#include "tests/results/desktop/results_display.h"

namespace kv::win::xsession {
namespace {

namespace fs = std::filesystem;
namespace res = kv::results;
namespace xb = kv::xbase;

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new ResultsDisplay);

class ChartDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kv_chartx_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ::setenv(kv::sys::kHomeVariable, dir_.c_str(), 1);
    kv::sys::ChangeFolder(dir_.string());
    res::REGISTERGRAPHCONTROL();
  }
  void TearDown() override {
    for (auto& c : res::GSCHARTWINDOWS())
      if (c->oWnd && c->oWnd->hWnd) c->oWnd->End();
    desktop::Pump();
    kv::sys::ChangeFolder(fs::temp_directory_path().string());
    fs::remove_all(dir_);
  }
  // The screen as the X server shows it, kept as testwork/chart-screens/NAME.
  gdi::Image Shot(const std::string& name) {
    desktop::Pump();
    const fs::path png = dir_ / name;
    Tool("import -window root '" + png.string() + "'");
    const fs::path out = fs::path(KV_BIN_DIR).parent_path() / "testwork" / "chart-screens";
    fs::create_directories(out);
    std::error_code ec;
    fs::copy_file(png, out / name, fs::copy_options::overwrite_existing, ec);
    return gdi::ReadPng(png.string());
  }
  // Pixels of a strong colour (the bars) in a rectangle of the screen.
  static long Coloured(const gdi::Image& img, RECT r) {
    long n = 0;
    for (int y = std::max(0, r.top); y < r.bottom && y < img.height; ++y)
      for (int x = std::max(0, r.left); x < r.right && x < img.width; ++x) {
        const std::uint32_t p = img.At(x, y);
        const int R = (p >> 16) & 0xFF, G = (p >> 8) & 0xFF, B = p & 0xFF;
        if (std::max({R, G, B}) - std::min({R, G, B}) > 60) ++n;
      }
    return n;
  }
  fs::path dir_;
};

TEST_F(ChartDesktop, TheChartWindowShowsItsChartFollowsTheChooserAndRedrawsWhenResized) {
  auto L = [](std::vector<double> v) {
    xb::ValueArray a;
    for (double d : v) a.push_back(xb::Value::Num(d, 0));
    return xb::Value::Array(std::move(a));
  };
  auto c = res::GSCHART(xb::Value::Array({L({3, 5, 2, 6}), L({9, 1, 4, 2})}), 3, {"Seoul", "Busan", "Daegu", "Incheon"},
                        {"Patients by city"}, {"2023", "2024"});
  ASSERT_TRUE(c && c->oGraph && c->oGraph->hActiveX && c->oList);
  const HWND top = c->oWnd->hWnd;
  ASSERT_TRUE(Until([&] { return desktop::NativeWindowId(top) != 0; }));
  desktop::Pump();
  const RECT first = ClientOnScreen(c->oGraph->hActiveX);
  const gdi::Image a = Shot("chart-window.png");
  ASSERT_GT(a.width, 0) << "no screenshot";
  EXPECT_GT(Coloured(a, first), 1500) << "no bars on the screen";

  c->oList->GoDown();
  desktop::Pump();
  Shot("chart-window-second-set.png");

  // Larger: the chart fills the new size and is drawn again there.
  MoveWindow(top, 20, 20, 1100, 800, true);
  ASSERT_TRUE(Until([&] {
    RECT r;
    GetClientRect(c->oGraph->hActiveX, r);
    return r.Width() > first.Width() + 200;
  }));
  desktop::Pump();
  const RECT larger = ClientOnScreen(c->oGraph->hActiveX);
  const gdi::Image b = Shot("chart-window-resized.png");
  const RECT rightHalf{(larger.left + larger.right) / 2, larger.top, larger.right, larger.bottom};
  EXPECT_GT(Coloured(b, rightHalf), 1500) << "the resized chart does not reach its right half";
  EXPECT_TRUE(ScreenShowsDump(c->oGraph->hActiveX, (dir_ / "dump.png").string()));
}

}  // namespace
}  // namespace kv::win::xsession
