// Painting: erase before paint, BeginPaint validating, clipping of children and siblings by their styles,
// scrolling, and pictures of windows and the screen.
#include <filesystem>

#include "win_fixture.h"

namespace kv::win::testing {
namespace {

using gdi::RGB;

class Paint : public WinTest {
 protected:
  // Windows that paint their whole client area in one colour.
  void PaintWith(HWND h, COLORREF c) {
    R().handlers[h] = [c](HWND hw, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hw, ps);
      HBRUSH b = gdi::CreateSolidBrush(c);
      RECT r;
      GetClientRect(hw, r);
      gdi::FillRect(dc, r, b);
      gdi::DeleteObject(b);
      EndPaint(hw, ps);
      return 0;
    };
  }
  static COLORREF At(const gdi::Image& img, int x, int y) { return gdi::ToColor(img.At(x, y)); }
};

TEST_F(Paint, EraseComesBeforePaintAndBeginPaintValidates) {
  HWND h = Top(0, 0, 50, 50);
  headless::RunUntilIdle();
  Watch({WM_ERASEBKGND, WM_PAINT, WM_NCPAINT});
  RECT r{5, 5, 10, 10};
  InvalidateRect(h, &r, true);
  RECT u;
  EXPECT_TRUE(GetUpdateRect(h, &u, false));
  EXPECT_EQ(u, r);
  headless::RunUntilIdle();
  ASSERT_EQ(R().log.size(), 2u);
  EXPECT_EQ(R().log[0].msg, static_cast<UINT>(WM_PAINT));
  EXPECT_EQ(R().log[1].msg, static_cast<UINT>(WM_ERASEBKGND));  // sent from inside BeginPaint
  EXPECT_FALSE(GetUpdateRect(h, &u, false));
  // Without erasing no WM_ERASEBKGND; a validated area gives no WM_PAINT at all.
  Watch({WM_ERASEBKGND, WM_PAINT});
  InvalidateRect(h, &r, false);
  headless::RunUntilIdle();
  EXPECT_EQ(R().log.size(), 1u);
  Watch({WM_PAINT});
  InvalidateRect(h, &r, false);
  ValidateRect(h, nullptr);
  headless::RunUntilIdle();
  EXPECT_TRUE(R().log.empty());
}

TEST_F(Paint, ClassBackgroundErasesAndHiddenWindowsDoNotPaint) {
  HWND h = Top(0, 0, 20, 20);
  headless::RunUntilIdle();
  gdi::Image img = headless::WindowImage(h);
  EXPECT_EQ(At(img, 10, 10), gdi::GetSysColor(gdi::COLOR_WINDOW));
  HWND hidden = Top(0, 0, 20, 20, WS_OVERLAPPED);
  Watch({WM_PAINT});
  InvalidateRect(hidden, nullptr, true);
  headless::RunUntilIdle();
  EXPECT_TRUE(R().log.empty());
}

TEST_F(Paint, ChildrenAndSiblingsClipByTheirStyles) {
  // Parent red with WS_CLIPCHILDREN; child A blue at 10..30; child B green at 20..40 above A in Z order.
  HWND top = Top(0, 0, 60, 40, WS_OVERLAPPED | WS_VISIBLE | WS_CLIPCHILDREN);
  PaintWith(top, RGB(255, 0, 0));
  HWND a = Child(top, 1, 10, 10, 20, 20, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
  PaintWith(a, RGB(0, 0, 255));
  HWND b = Child(top, 2, 20, 10, 20, 20, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
  PaintWith(b, RGB(0, 255, 0));
  BringWindowToTop(b);
  headless::RunUntilIdle();
  gdi::Image img = headless::WindowImage(top);
  EXPECT_EQ(At(img, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(At(img, 15, 15), RGB(0, 0, 255));
  EXPECT_EQ(At(img, 25, 15), RGB(0, 255, 0));  // overlap: B is above and A clips itself against it
  EXPECT_EQ(At(img, 35, 15), RGB(0, 255, 0));
  // Repainting only the parent keeps the children: it is clipped out of their areas.
  InvalidateRect(top, nullptr, true);
  Watch({WM_PAINT});
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{{top, WM_PAINT, 0, 0, false}}));
  img = headless::WindowImage(top);
  EXPECT_EQ(At(img, 15, 15), RGB(0, 0, 255));
  // Repainting A alone cannot draw over B.
  InvalidateRect(a, nullptr, true);
  headless::RunUntilIdle();
  EXPECT_EQ(At(headless::WindowImage(top), 25, 15), RGB(0, 255, 0));
  // Hiding B shows A's hidden part again.
  ShowWindow(b, SW_HIDE);
  headless::RunUntilIdle();
  img = headless::WindowImage(top);
  EXPECT_EQ(At(img, 25, 15), RGB(0, 0, 255));
  EXPECT_EQ(At(img, 35, 15), RGB(255, 0, 0));
}

TEST_F(Paint, ParentWithoutClipChildrenRepaintsItsChildrenAfterIt) {
  HWND top = Top(0, 0, 40, 40);
  PaintWith(top, RGB(255, 0, 0));
  HWND a = Child(top, 1, 10, 10, 10, 10);
  PaintWith(a, RGB(0, 0, 255));
  headless::RunUntilIdle();
  Watch({WM_PAINT});
  InvalidateRect(top, nullptr, true);
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{{top, WM_PAINT, 0, 0, false}, {a, WM_PAINT, 0, 0, false}}));
  EXPECT_EQ(At(headless::WindowImage(top), 15, 15), RGB(0, 0, 255));
}

TEST_F(Paint, GetDcDrawsOnlyWhereTheWindowShows) {
  HWND top = Top(0, 0, 40, 40, WS_OVERLAPPED | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND a = Child(top, 1, 0, 0, 10, 10);
  headless::RunUntilIdle();
  HDC dc = GetDC(top);
  gdi::FillRect(dc, RECT{0, 0, 40, 40}, HBRUSH(gdi::GetStockObject(gdi::BLACK_BRUSH)));
  ReleaseDC(top, dc);
  gdi::Image img = headless::WindowImage(top);
  EXPECT_EQ(At(img, 20, 20), RGB(0, 0, 0));
  EXPECT_NE(At(img, 5, 5), RGB(0, 0, 0));  // the child's area is clipped out
  (void)a;
}

TEST_F(Paint, ScrollMovesPixelsAndInvalidatesTheStrip) {
  HWND h = Top(0, 0, 20, 20);
  headless::RunUntilIdle();
  HDC dc = GetDC(h);
  gdi::FillRect(dc, RECT{0, 0, 20, 2}, HBRUSH(gdi::GetStockObject(gdi::BLACK_BRUSH)));
  ReleaseDC(h, dc);
  ScrollWindowEx(h, 0, 5, nullptr, nullptr, true);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(h, &u, false));
  EXPECT_EQ(u, (RECT{0, 0, 20, 5}));
  gdi::Image img = headless::WindowImage(h);
  EXPECT_EQ(At(img, 3, 6), RGB(0, 0, 0));
}

TEST_F(Paint, FrameAndCaretInPicturesAndPngDumps) {
  HWND h = Top(50, 40, 120, 80, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetWindowText(h, "Korvex");
  CreateCaret(h, 0, 2, 10);
  SetCaretPos(3, 3);
  ShowCaret(h);
  headless::RunUntilIdle();
  gdi::Image img = headless::WindowImage(h);
  ASSERT_EQ(img.width, 120);
  EXPECT_EQ(At(img, 60, 10), gdi::GetSysColor(gdi::COLOR_ACTIVECAPTION));  // caption of the active window
  RECT cr;
  GetClientRect(h, cr);
  POINT caret{4 + 3, 4 + 19 + 3};
  EXPECT_EQ(At(img, caret.x, caret.y), RGB(0, 0, 0));  // white client inverted under the caret
  gdi::Image screen = headless::ScreenImage();
  EXPECT_EQ(screen.width, 640);
  EXPECT_EQ(At(screen, 50 + 60, 40 + 10), gdi::GetSysColor(gdi::COLOR_ACTIVECAPTION));
  EXPECT_EQ(At(screen, 5, 5), gdi::GetSysColor(gdi::COLOR_BACKGROUND));
  std::string png = (std::filesystem::temp_directory_path() / ("kv_win_dump_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(headless::DumpPng(h, png));
  gdi::Image back = gdi::ReadPng(png);
  EXPECT_EQ(gdi::CountDifferentPixels(back, img, 0), 0);
  std::filesystem::remove(png);
  EXPECT_FALSE(headless::DumpPng(HandleFrom<HWND>(99999), png));
}

}  // namespace
}  // namespace kv::win::testing
