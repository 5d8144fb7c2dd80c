// The native services with bad handles, dropped files, bitmap tooltips at the screen's edge, the drawing
// helpers of windows, and Activate's closures on an MDI frame.
#include <filesystem>

#include "classes_fixture.h"
#include "platform/gdi/dib.h"
#include "platform/sys/cp949.h"
#include "platform/win/backend.h"
#include "platform/win/dropfiles.h"
#include "source/classes/bitmap.h"
#include "source/classes/stock/mdi.h"
#include "source/classes/stock/meter.h"

namespace kv::classes {
namespace {

using namespace kv::win;
using testing::ClassesTest;

// A window is made and destroyed at once so its handle is dead; each service below is expected to
// answer with its failure value, and the object still holding that handle to ignore drawing and
// moving.
TEST_F(ClassesTest, ServicesGiveTheirAnswersForBadHandles) {
  PWindow w = Plain();
  HWND dead = w->hWnd;
  DestroyWindow(dead);
  EXPECT_FALSE(SHOWWINDOW(dead));
  SETFOCUS(dead);
  // Setting focus on the dead handle leaves no window focused, so GETFOCUS gives the null handle.
  EXPECT_EQ(GETFOCUS(), HWND{});
  EXPECT_EQ(CREATEWINDOW("NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, HWND{}, 0), HWND{});
  EXPECT_TRUE(REGISTERCLASS("KvServiceClass", CS_DBLCLKS));
  HWND made = CREATEWINDOW("KvServiceClass", "x", WS_POPUP, 0, 0, 10, 10, HWND{}, 0);
  EXPECT_NE(made, HWND{});
  // SHOWWINDOW answers the visibility before the call, so showing a new hidden window gives false
  // even though it is visible afterwards.
  EXPECT_FALSE(SHOWWINDOW(made)) << "it was not visible before";
  EXPECT_TRUE(IsWindowVisible(made));
  EXPECT_FALSE(KV_TERMINATE(1)) << "no process but the program's own may be ended";
  // The error bitmap is expected to be 32 pixels wide; it is deleted here, and a null bitmap
  // measures 0.
  HBITMAP e = ERRORBITMAP();
  EXPECT_EQ(NBMPWIDTH(e), 32);
  gdi::DeleteObject(e);
  EXPECT_EQ(NBMPWIDTH(HBITMAP{}), 0);
  // The object of a destroyed window answers without a window.
  w->Move(5, 5, 20, 20);
  w->Say(0, 0, "nothing");
  w->Box(0, 0, 5, 5);
  // Without a window, SendMsg answers 0 and PostMsg false instead of reaching a handle.
  EXPECT_EQ(w->SendMsg(WM_USER), 0);
  EXPECT_FALSE(w->PostMsg(WM_USER));
}

TEST_F(ClassesTest, DroppedFilesReachTheWindowsClosureWithThePoint) {
  PWindow w = Plain(nullptr, 100, 100, 199, 299);
  int row = -1, col = -1;
  std::vector<std::string> got;
  TWindow::ActivateArgs a;
  a.bDropFiles = [&](int r, int c, const std::vector<std::string>& files) {
    row = r, col = c, got = files;
  };
  bool dropped = false;
  headless::OnIdle([&] {
    // The window's client starts at screen (100, 100), so the point (150, 120) should arrive as
    // col 150 - 100 = 50 and row 120 - 100 = 20; RunUntilIdle delivers the drop before End closes
    // the window and lets Activate return.
    dropped = DropFilesAt(POINT{150, 120}, {"/data/통계.dbf", "/data/b.dbf"});
    headless::RunUntilIdle();
    w->End();
    return true;
  });
  w->Activate(a);
  EXPECT_TRUE(dropped);
  // Each name reaches the closure through sys::KO; the plain ASCII name comes back unchanged.
  EXPECT_EQ(got, (std::vector<std::string>{sys::KO("/data/통계.dbf"), "/data/b.dbf"}));
  // The point in the window's client area, row from its y.
  EXPECT_EQ(col, 50);
  EXPECT_EQ(row, 20);
  EXPECT_EQ(LiveDropCount(), 0u) << "the drop is always finished";
}

TEST_F(ClassesTest, ABitmapTooltipNearTheRightEdgeEndsThreePixelsBeforeIt) {
  // The directory name carries the run's random seed, so runs with different seeds do not share
  // it.
  auto dir = std::filesystem::temp_directory_path() /
             ("kvtip-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  std::string pic = (dir / "tip.bmp").string();
  ASSERT_TRUE(gdi::WriteBmpFile(gdi::Image(60, 30, false, 0xFFFFFF), pic));
  PWindow w = Plain(nullptr, 100, 770, 119, 799);  // against the right edge of an 800-pixel screen
  w->cToolTip = "two\rlines";
  // A tooltip with a bitmap takes its width from the 60-pixel picture rather than from the two
  // lines of text.
  w->cToolBitmap = sys::Utf8ToCp949(pic);
  SendMessage(w->hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  HWND tip = CurrentToolTip();
  ASSERT_NE(tip, HWND{});
  RECT r;
  GetWindowRect(tip, r);
  // The window's right column is 799, so the tip cannot keep to it; with a width of 60 its
  // expected span is 737 to 797, three pixels short of the edge. Its top is the window's top 100
  // plus its height 20 plus 1, which is 121.
  EXPECT_EQ(r.right, 800 - 3);
  EXPECT_EQ(r.Width(), 60);
  EXPECT_EQ(r.top, 100 + 20 + 1) << "just below the window";
  w->DestroyToolTip();
  EXPECT_FALSE(IsWindow(tip));
  std::filesystem::remove_all(dir);
}

TEST_F(ClassesTest, TheDrawingHelpersDrawOnTheWindow) {
  PWindow w = Plain(nullptr, 0, 0, 49, 49);
  UpdateWindow(w->hWnd);
  // Box(5, 5, 15, 25) leaves out its bottom and right, so its far corner is x 24, y 14. Line(30,
  // 0, 30, 40) draws the row y 30 from x 0 up to x 39.
  w->Box(5, 5, 15, 25);
  w->Line(30, 0, 30, 40);
  w->SetPixel(45, 45, gdi::RGB(255, 0, 0));
  gdi::Image img = headless::WindowImage(w->hWnd);
  EXPECT_EQ(img.At(5, 5), 0u) << "the box's corner";
  EXPECT_EQ(img.At(24, 14), 0u) << "its opposite corner";
  EXPECT_EQ(img.At(10, 10), 0xFFFFFFu) << "a box is not filled";
  EXPECT_EQ(img.At(39, 30), 0u);
  EXPECT_EQ(img.At(40, 30), 0xFFFFFFu) << "a line leaves out its end";
  EXPECT_EQ(img.At(45, 45), 0xFF0000u);
}

TEST_F(ClassesTest, AFramesActivateHandsThePaintedClosureToItsClient) {
  TMdiFrame::Args fa;
  fa.nRight = 299, fa.nBottom = 199;
  auto frame = TMdiFrame::New(fa);
  int painted = 0;
  TWindow::ActivateArgs a;
  // The closure must be called with the client window as self, never with the frame.
  a.bPainted = [&](HDC, TWindow& self) {
    EXPECT_EQ(&self, frame->oWndClient.get());
    ++painted;
    return kNil;
  };
  headless::OnIdle([&] {
    frame->End();
    return true;
  });
  frame->Activate(a);
  // Activate moves the closure to the client, so the frame's own bPainted stays empty.
  EXPECT_TRUE(frame->oWndClient->bPainted);
  EXPECT_FALSE(frame->bPainted);
  EXPECT_GE(painted, 1);
}

TEST_F(ClassesTest, TheMessageBarShowsTheMessageOfTheWindowUnderTheMouse) {
  PWindow frame = Plain(nullptr, 0, 0, 199, 299);
  auto bar = TMsgBar::New(frame, "Ready");
  PWindow field = Plain(frame, 10, 10, 39, 99);
  field->cMsg = "Type a name";
  EXPECT_EQ(bar->cMsg, "Ready");
  // A mouse move over the child sets the bar of its parent to the child's cMsg.
  SendMessage(field->hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(bar->cMsg, "Type a name") << "a child's message reaches its parent's bar";
  frame->SetMsg();
  EXPECT_EQ(bar->cMsg, "Ready") << "no text: the default";
  // The second argument makes the text the new default as well.
  frame->SetMsg("Working", true);
  EXPECT_EQ(bar->cMsgDef, "Working");
  RECT fc = frame->GetCliRect();
  // After the frame grows to 400 by 300, the bar is expected to span the client's width and end on
  // its bottom row.
  MoveWindow(frame->hWnd, 0, 0, 400, 300, true);
  fc = frame->GetCliRect();
  RECT br;
  GetWindowRect(bar->hWnd, br);
  POINT p{br.left, br.top};
  ScreenToClient(frame->hWnd, p);
  EXPECT_EQ(p.y + br.Height(), fc.Height()) << "the bar keeps to the bottom when the frame is resized";
  EXPECT_EQ(br.Width(), fc.Width());
}

TEST_F(ClassesTest, AToolWindowTakesTheSmallCaption) {
  TWindow::Args a;
  a.nTop = 0, a.nLeft = 0, a.nBottom = 99, a.nRight = 199, a.lPixel = true, a.cTitle = "tool";
  PWindow w = TWindow::New(a);
  int before = w->GetCliRect().Height();
  w->ToolWindow();
  EXPECT_TRUE(GetWindowLongPtr(w->hWnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  // Turning into a tool window swaps the caption for the small one, so the client gains the
  // difference between the two caption heights.
  EXPECT_EQ(w->GetCliRect().Height() - before, GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYSMCAPTION));
  int printed = 0;
  w->Print();
  w->bPrint = [&](TWindow&) { ++printed; };
  // The first Print, made with no bPrint, counts nothing; only this call reaches the closure.
  w->Print();
  EXPECT_EQ(printed, 1);
}

TEST_F(ClassesTest, ABitmapGoesToTheClipboardAndComesBack) {
  PWindow w = Plain();
  auto b = TBitmap::Define();
  // With no hBitmap there is nothing to copy, and the call fails.
  EXPECT_FALSE(b->CopyToClipboard()) << "nothing to copy";
  gdi::Image pic(6, 4, false, 0x123456);
  b->hBitmap = gdi::CreateBitmapFromImage(pic);
  ASSERT_TRUE(b->CopyToClipboard());
  auto c = TBitmap::Define();
  ASSERT_TRUE(c->LoadFromClipboard());
  // The 6 by 4 image of one colour must come back pixel for pixel, with no palette attached.
  EXPECT_EQ(gdi::GetBitmapImage(c->hBitmap).px, pic.px);
  EXPECT_EQ(c->hPalette, HPALETTE{});
}

TEST_F(ClassesTest, SaveTimeRunsItsActionOnceAfterTheSeconds) {
  PWindow w = Plain();
  int runs = 0, period = 0;
  SETSAVETIME(5, [&](int p, std::uint32_t) {
    ++runs;
    period = p;
  }, w);
  // Five steps of 2000 ms pass 10 seconds, twice the 5 seconds given, yet the action must run only
  // once, with 2000 as its first argument.
  for (int i = 0; i < 5; ++i) {
    headless::AdvanceTime(2000);
    headless::RunUntilIdle();
  }
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(period, 2000);
}

}  // namespace
}  // namespace kv::classes
