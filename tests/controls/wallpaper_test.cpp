// The wallpaper painter's seven layouts and the wallpaper with a logo.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "controls/draw/wallpaper.h"
#include "platform/gdi/dib.h"
#include "platform/sys/cp949.h"
#include "platform/win/headless.h"

namespace kv::controls {
namespace {

// Each test gets a headless 640 x 480 screen, a borderless, captionless window with a white
// background, and its own scratch folder; TearDown then checks that the count of live drawing
// objects is back to its value at SetUp.
class WallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::headless::Install(640, 480);
    start_ = gdi::LiveObjectCount();
    classes::TWindow::Args a;
    // Bounds are inclusive pixels, so 0..99 by 0..69 give the 100 x 70 area the expected marks and
    // the logo centring are worked out on.
    a.nTop = 0, a.nLeft = 0, a.nBottom = 69, a.nRight = 99, a.lPixel = true, a.cBorder = "NONE", a.lCaption = false;
    a.nClrBack = 0xFFFFFF;
    wnd_ = classes::TWindow::New(a);
    win::ShowWindow(wnd_->hWnd, win::SW_SHOWNA);
    win::UpdateWindow(wnd_->hWnd);
    // The random seed and the test's name both go into the folder name, so no two tests or runs
    // share a folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("kvwall-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // Windows, the window module and the font cache are torn down before the leak check, so
    // objects they free are not counted as leaked.
    win::ShutdownWindowSystem();
    classes::ResetWindowModule();
    classes::ResetFontCache();
    std::filesystem::remove_all(dir_);
    EXPECT_EQ(gdi::LiveObjectCount(), start_) << "drawing objects leaked";
  }
  // Saves the image as a BMP in the test's folder and returns its path converted to CP949.
  std::string Write(const char* name, const gdi::Image& img) {
    std::string p = (dir_ / name).string();
    EXPECT_TRUE(gdi::WriteBmpFile(img, p));
    return sys::Utf8ToCp949(p);
  }
  classes::PWindow wnd_;
  std::filesystem::path dir_;
  long start_ = 0;
};

TEST_F(WallTest, EachLayoutPlacesItsCopies) {
  // A 32 x 32 tile, green with a red top-left pixel that marks where each copy starts.
  gdi::Image tile(32, 32, false, 0x00FF00);
  tile.At(0, 0) = 0xFF0000;
  auto wall = classes::TBitmap::Define({}, Write("tile.bmp", tile));
  using P = std::pair<int, int>;
  struct Case {
    int style;
    std::set<P> marks;  // (x, y) of the red pixels, in a 100 x 70 area
  };
  // Worked offsets for a 32-pixel tile: style 3 starts at x = 100 - 32 = 68, style 4 at y = 70 -
  // 32 = 38, and style 5 centres it at ((100 - 32) / 2, (70 - 32) / 2) = (34, 19).
  const Case cases[] = {
      {1, {{0, 0}, {0, 32}, {0, 64}}},
      {2, {{0, 0}, {32, 0}, {64, 0}, {96, 0}}},
      {3, {{68, 0}, {68, 32}, {68, 64}}},
      {4, {{0, 38}, {32, 38}, {64, 38}, {96, 38}}},
      {5, {{34, 19}}},
      {6, {{0, 0}, {32, 0}, {64, 0}, {96, 0}, {0, 32}, {32, 32}, {64, 32}, {96, 32}, {0, 64}, {32, 64}, {64, 64},
           {96, 64}}},
      {7, {{0, 0}}},
  };
  for (const Case& c : cases) {
    // Each style first repaints the window white, so red marks left by the previous style are not
    // counted.
    win::InvalidateRect(wnd_->hWnd, nullptr, true);
    win::UpdateWindow(wnd_->hWnd);
    gdi::HDC dc = win::GetDC(wnd_->hWnd);
    classes::KV_WALL(dc, wall, *wnd_, c.style);
    win::ReleaseDC(wnd_->hWnd, dc);
    gdi::Image img = win::headless::WindowImage(wnd_->hWnd);
    std::set<P> marks;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.At(x, y) == 0xFF0000u) marks.insert({x, y});
    EXPECT_EQ(marks, c.marks) << "style " << c.style;
  }
  // The bitmap is defined from a file that does not exist.
  auto none = classes::TBitmap::Define({}, "missing.bmp");
  gdi::HDC dc = win::GetDC(wnd_->hWnd);
  classes::KV_WALL(dc, none, *wnd_, 6);  // no bitmap: nothing, no crash
  win::ReleaseDC(wnd_->hWnd, dc);
  wall->End();
}

TEST_F(WallTest, TheLogoSitsCentredWithItsMaskColourLeftOut) {
  gdi::Image tile(10, 10, false, 0x0000FF);
  gdi::Image logo(20, 10, false, 0xFF00FF);
  logo.At(10, 5) = 0x00FF00;
  auto w = TKvWall::New(Write("t.bmp", tile), 6, Write("l.bmp", logo), gdi::RGB(255, 0, 255), wnd_.get());
  ASSERT_NE(w->hMask, gdi::HBITMAP{});
  gdi::HDC dc = win::GetDC(wnd_->hWnd);
  w->Draw(dc);
  win::ReleaseDC(wnd_->hWnd, dc);
  gdi::Image img = win::headless::WindowImage(wnd_->hWnd);
  // The 20 x 10 logo centred in 100 x 70 starts at column 40, row 30, so its green pixel at (10,
  // 5) lands at (50, 35).
  int row = (70 - 10) / 2, col = (100 - 20) / 2;
  EXPECT_EQ(img.At(col + 10, row + 5), 0x00FF00u) << "the logo's own pixel";
  EXPECT_EQ(img.At(col, row), 0x0000FFu) << "its magenta shows the wallpaper";
  w->End();
}

}  // namespace
}  // namespace kv::controls
