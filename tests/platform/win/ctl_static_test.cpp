// STATIC: dialog code, mouse transparency unless SS_NOTIFY, notices, images kept per kind, text painted in
// the parent's colours, and a destroyed label. Not covered: frame and etched pixels.
#include "ctl_fixture.h"

namespace kv::win::testing {
namespace {

using Static = CtlTest;

TEST_F(Static, ClicksGoThroughUnlessItNotifies) {
  HWND top = Top(10, 10, 300, 200);
  HWND quiet = Make("STATIC", top, 65535, SS_LEFT, "label", 10, 10, 80, 20);
  HWND loud = Make("STATIC", top, 5, SS_LEFT | SS_NOTIFY, "link", 10, 40, 80, 20);
  EXPECT_EQ(SendMessage(quiet, WM_GETDLGCODE), 0x100);
  EXPECT_EQ(SendMessage(quiet, WM_NCHITTEST), HTTRANSPARENT);
  Watch({WM_COMMAND, WM_LBUTTONDOWN});
  headless::ClickWindow(quiet, POINT{5, 5});
  headless::RunUntilIdle();
  // The press fell through to the top-level window under the label.
  ASSERT_FALSE(R().log.empty());
  EXPECT_EQ(R().log.front().hwnd, top);
  EXPECT_EQ(R().log.front().msg, UINT(WM_LBUTTONDOWN));
  Watch({WM_COMMAND});
  headless::ClickWindow(loud, POINT{5, 5});
  headless::RunUntilIdle();
  EXPECT_MESSAGES((std::vector<Rec>{Command(top, loud, STN_CLICKED)}));
}

TEST_F(Static, ImagesAreKeptPerKind) {
  HWND top = Top();
  HWND s = Make("STATIC", top, 1, SS_BITMAP);
  gdi::HBITMAP bmp = gdi::CreateBitmap(4, 4, 1, 32);
  EXPECT_EQ(SendMessage(s, STM_SETIMAGE, IMAGE_BITMAP, static_cast<LPARAM>(bmp)), 0);
  EXPECT_EQ(SendMessage(s, STM_GETIMAGE, IMAGE_BITMAP), static_cast<LRESULT>(bmp));
  EXPECT_EQ(SendMessage(s, STM_GETIMAGE, IMAGE_ICON), 0);
  UpdateWindow(top);  // draws the bitmap without taking it
  EXPECT_EQ(SendMessage(s, STM_SETIMAGE, IMAGE_BITMAP, 0), static_cast<LRESULT>(bmp));
  EXPECT_TRUE(gdi::DeleteObject(bmp));
}

TEST_F(Static, TextIsPaintedInTheParentsColours) {
  HWND top = Top(10, 10, 200, 100);
  HWND s = Make("STATIC", top, 1, SS_LEFT, "X", 0, 0, 40, 20);
  const COLORREF red = gdi::RGB(255, 0, 0);
  gdi::HBRUSH brush = gdi::CreateSolidBrush(red);
  R().handlers[top] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CTLCOLORSTATIC) return static_cast<LRESULT>(brush);
    return std::nullopt;
  };
  InvalidateRect(s, nullptr, true);
  UpdateWindow(top);
  gdi::Image img = headless::WindowImage(s);
  ASSERT_EQ(img.width, 40);
  EXPECT_EQ(img.At(39, 19) & 0xFFFFFF, 0xFF0000u) << std::hex << img.At(39, 19);  // the corner: background
  R().handlers.clear();
  DestroyWindow(top);
  gdi::DeleteObject(brush);
}

TEST_F(Static, DestroyedLabelAnswersZero) {
  HWND top = Top();
  HWND s = Make("STATIC", top, 1, SS_LEFT | SS_NOTIFY, "x");
  DestroyWindow(s);
  EXPECT_EQ(SendMessage(s, WM_GETDLGCODE), 0);
  EXPECT_EQ(SendMessage(s, STM_GETIMAGE, IMAGE_BITMAP), 0);
  EXPECT_EQ(GetWindowText(s), "");
}

}  // namespace
}  // namespace kv::win::testing
