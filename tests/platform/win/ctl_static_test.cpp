// STATIC: dialog code, mouse transparency unless SS_NOTIFY, notices (clicks, enabling), images kept per
// kind, icons named by the text and loaded from the resource module (size taken, or centred), text painted
// in the parent's colours, and a destroyed label. Not covered: frame and etched pixels.
#include <unistd.h>

#include <filesystem>

#include "ctl_fixture.h"
#include "platform/gdi/dib.h"
#include "platform/win/res.h"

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
  EXPECT_EQ(SendMessage(s, STM_SETIMAGE, IMAGE_BITMAP, ToLParam(bmp)), 0);
  EXPECT_EQ(SendMessage(s, STM_GETIMAGE, IMAGE_BITMAP), ToLParam(bmp));
  EXPECT_EQ(SendMessage(s, STM_GETIMAGE, IMAGE_ICON), 0);
  UpdateWindow(top);  // draws the bitmap without taking it
  EXPECT_EQ(SendMessage(s, STM_SETIMAGE, IMAGE_BITMAP, 0), ToLParam(bmp));
  EXPECT_TRUE(gdi::DeleteObject(bmp));
}

TEST_F(Static, TextIsPaintedInTheParentsColours) {
  HWND top = Top(10, 10, 200, 100);
  HWND s = Make("STATIC", top, 1, SS_LEFT, "X", 0, 0, 40, 20);
  const COLORREF red = gdi::RGB(255, 0, 0);
  gdi::HBRUSH brush = gdi::CreateSolidBrush(red);
  R().handlers[top] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CTLCOLORSTATIC) return ToLParam(brush);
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

TEST_F(Static, EnablingIsToldWhenItNotifies) {
  HWND top = Top();
  HWND loud = Make("STATIC", top, 5, SS_LEFT | SS_NOTIFY, "link");
  HWND quiet = Make("STATIC", top, 6, SS_LEFT, "label");
  Watch({WM_COMMAND});
  EnableWindow(loud, false);
  EnableWindow(quiet, false);
  EnableWindow(loud, true);
  EXPECT_MESSAGES((std::vector<Rec>{Command(top, loud, STN_DISABLE), Command(top, loud, STN_ENABLE)}));
}

// Icons named by SS_ICON texts, from a resource module whose pictures lie in a scratch folder.
class StaticIcon : public CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("kv_static_icon_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // An 8 x 6 icon: red with a blue top-left pixel; a second one all green, 4 x 4.
    gdi::Image icon(8, 6, false, 0xFF0000);
    icon.At(0, 0) = 0x0000FF;
    ASSERT_TRUE(gdi::WriteBmpFile(icon, (dir / "app.bmp").string()));
    ASSERT_TRUE(gdi::WriteBmpFile(gdi::Image(4, 4, false, 0x00FF00), (dir / "ok.bmp").string()));
    module = AddResourceModule(ParseResources("ICON AppIcon \"app.bmp\"\nICON Ok \"ok.bmp\"\n", "icons.res", dir.string()));
    ASSERT_NE(module, 0u);
  }
  void TearDown() override {
    FreeAllResources();
    std::filesystem::remove_all(dir);
    CtlTest::TearDown();
  }
  HWND MakeIcon(HWND parent, const char* name, DWORD style, int w, int h) {
    return CreateWindowEx(0, "STATIC", name, WS_CHILD | WS_VISIBLE | SS_ICON | style, 10, 10, w, h, parent,
                          HandleFrom<HMENU>(1), module, nullptr);
  }
  std::filesystem::path dir;
  HINSTANCE module = 0;
};

TEST_F(StaticIcon, IconIsDrawnAtItsSizeOrCentred) {
  HWND top = Top(10, 10, 200, 150);
  HWND fitted = MakeIcon(top, "appicon", 0, 40, 30);
  HWND centred = MakeIcon(top, "APPICON", SS_CENTERIMAGE, 40, 30);
  RECT r;
  GetClientRect(fitted, r);
  EXPECT_EQ(r.Width(), 8);  // the control took the icon's size
  EXPECT_EQ(r.Height(), 6);
  GetClientRect(centred, r);
  EXPECT_EQ(r.Width(), 40);
  EXPECT_NE(SendMessage(fitted, STM_GETICON), 0);
  UpdateWindow(top);
  gdi::Image a = headless::WindowImage(fitted);
  EXPECT_EQ(a.At(0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(a.At(7, 5) & 0xFFFFFF, 0xFF0000u);
  gdi::Image b = headless::WindowImage(centred);
  // Centred: the icon's top left lands at ((40 - 8) / 2, (30 - 6) / 2).
  EXPECT_EQ(b.At(16, 12) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(b.At(23, 17) & 0xFFFFFF, 0xFF0000u);
  EXPECT_NE(b.At(15, 12) & 0xFFFFFF, 0x0000FFu);
  EXPECT_NE(b.At(24, 17) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(StaticIcon, NewTextLoadsAnotherIconAndAMissingNameShowsNothing) {
  HWND top = Top(10, 10, 200, 150);
  HWND s = MakeIcon(top, "AppIcon", 0, 40, 30);
  SetWindowText(s, "ok");
  RECT r;
  GetClientRect(s, r);
  EXPECT_EQ(r.Width(), 4);
  UpdateWindow(top);
  EXPECT_EQ(headless::WindowImage(s).At(1, 1) & 0xFFFFFF, 0x00FF00u);
  SetWindowText(s, "NoSuchIcon");
  EXPECT_EQ(SendMessage(s, STM_GETICON), 0);
  UpdateWindow(top);  // draws the background only
  HWND none = MakeIcon(top, "", 0, 40, 30);
  GetClientRect(none, r);
  EXPECT_EQ(r.Width(), 40);
  UpdateWindow(top);
  // Loaded icons go with their controls (the fixture checks that no drawing object is left).
  DestroyWindow(top);
}

}  // namespace
}  // namespace kv::win::testing
