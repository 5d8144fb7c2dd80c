// The 3D text control: its default look over the window behind it, captions of any value, and the link
// form (no frame, the action once on button-down, a hand over it).
#include <gtest/gtest.h>

#include "controls/kv3dtext.h"
#include "platform/gdi/gdi.h"
#include "platform/win/controls.h"
#include "platform/win/headless.h"
#include "source/classes/font.h"
#include "source/classes/natives.h"
#include "source/classes/stock/gdiobjects.h"
#include "source/classes/window.h"

namespace kv::controls {
namespace {

using gdi::RGB;

// Each test draws over a 200 x 100 popup filled with kBehind, the colour the control's inside must
// copy. The 10-pixel fake font makes glyph positions predictable, and start_ lets TearDown check
// that each drawing object the test made was released.
class Kv3DTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::headless::Install(640, 480);
    win::RegisterControlClasses();
    // Counted before the parent window and font exist, so those must also be gone by the time
    // TearDown compares.
    start_ = gdi::LiveObjectCount();
    classes::TWindow::Args a;
    a.nTop = 0, a.nLeft = 0, a.nBottom = 99, a.nRight = 199, a.lPixel = true, a.cBorder = "NONE", a.lCaption = false;
    a.nClrBack = static_cast<int>(kBehind);
    a.nStyle = win::WS_POPUP;  // as a dialog: the parent paints under its controls, which the snapshot takes
    parent_ = classes::TWindow::New(a);
    win::ShowWindow(parent_->hWnd, win::SW_SHOWNA);
    classes::TFont::Args f;
    f.cFaceName = gdi::kFakeFace;
    f.nHeight = -10;
    font_ = classes::TFont::New(f);
  }
  void TearDown() override {
    font_->End();
    win::ShutdownWindowSystem();
    classes::ResetWindowModule();
    classes::ResetFontCache();
    // Runs after the font is ended and the window system shut down, so only objects that nothing
    // released are still counted.
    EXPECT_EQ(gdi::LiveObjectCount(), start_) << "drawing objects leaked";
  }
  // The control covers x 20 to 119 and y 10 to 29 of the parent, the area that FirstBlack and the
  // pixel checks use.
  std::shared_ptr<TKv3DText> Text(const xbase::Value& caption) {
    TKv3DText::Args a;
    a.nRow = 10, a.nCol = 20, a.nWidth = 100, a.nHeight = 20, a.lPixel = true, a.oWnd = parent_, a.cCaption = caption;
    a.oFont = font_;
    return TKv3DText::New(a);
  }
  // Scans column by column, each from the top, so it answers the leftmost black pixel (the topmost
  // one in that column), or -1, -1 when the control shows no black.
  gdi::POINT FirstBlack() {
    gdi::Image img = win::headless::WindowImage(parent_->hWnd);
    for (int x = 20; x < 120; ++x)
      for (int y = 10; y < 30; ++y)
        if (gdi::ToColor(img.At(x, y)) == 0) return {x, y};
    return {-1, -1};
  }
  // Within the gradient's step of a colour.
  static bool Near(COLORREF a, COLORREF b) {
    // Each of the three channels must lie within 12 of its counterpart; one channel further off
    // makes the colours differ.
    auto d = [](int x, int y) { return std::abs(x - y) <= 12; };
    return d(gdi::GetRValue(a), gdi::GetRValue(b)) && d(gdi::GetGValue(a), gdi::GetGValue(b)) &&
           d(gdi::GetBValue(a), gdi::GetBValue(b));
  }
  COLORREF At(int x, int y) { return gdi::ToColor(win::headless::WindowImage(parent_->hWnd).At(x, y)); }
  static constexpr COLORREF kBehind = RGB(200, 220, 240);
  classes::PWindow parent_;
  std::shared_ptr<classes::TFont> font_;
  long start_ = 0;
};

TEST_F(Kv3DTextTest, TheDefaultLookIsRaisedTextOnWhatLiesBehindInAOnePixelFrame) {
  auto t = Text(xbase::Value::Char("AB"));
  win::headless::RunUntilIdle();
  const COLORREF white = RGB(255, 255, 255), grey = RGB(128, 128, 128), black = 0;
  // The frame is checked at the middle of each side: the top row at y 10, the left column at x 20,
  // the bottom row at y 29 and the right column at x 119.
  EXPECT_EQ(At(20 + 50, 10), white) << "top of the frame";
  EXPECT_EQ(At(20, 10 + 10), white) << "left of the frame";
  EXPECT_EQ(At(20 + 50, 10 + 19), grey) << "bottom of the frame";
  EXPECT_EQ(At(20 + 99, 10 + 10), grey) << "right of the frame";
  EXPECT_EQ(At(20 + 10, 10 + 10), kBehind) << "inside: a snapshot of the window behind";
  // Centred "AB" in the 10-pixel fake face: two 4 x 7 boxes 5 apart, 10 pixels wide in all.
  int x0 = 20 + (100 - 10) / 2, y0 = 10 + (20 - 10) / 2 + 1;
  // x0 = 20 + 45 = 65, because the 10-pixel text leaves 45 pixels on either side in 100; y0 = 10 +
  // 5 + 1 = 16.
  EXPECT_EQ(At(x0, y0), black) << "the text";
  EXPECT_EQ(At(x0 - 1, y0 - 1), white) << "its white copy one pixel up and left";
  // x0 + 4 is the gap column between the two glyph boxes and y0 + 6 is their last row, where a
  // shadow down and to the right would fall.
  EXPECT_EQ(At(x0 + 4, y0 + 6), kBehind) << "nothing below and right of it";
}

TEST_F(Kv3DTextTest, TheCheckMarkLookTakesTheSunkenBlackAndWhiteFrame) {
  auto t = Text(xbase::Value::Char("AB"));
  // CheckOn swaps the one-line frame for two lines on each side; CheckOFF brings the first frame
  // back.
  t->CheckOn();
  win::headless::RunUntilIdle();
  EXPECT_EQ(At(20 + 50, 10), 0u) << "black outer top line";
  EXPECT_EQ(At(20 + 50, 11), RGB(255, 255, 255)) << "white inner top line";
  EXPECT_EQ(At(20 + 50, 10 + 19), RGB(255, 255, 255)) << "white outer bottom line";
  EXPECT_EQ(At(20 + 50, 10 + 18), 0u) << "black inner bottom line";
  t->CheckOFF();
  win::headless::RunUntilIdle();
  EXPECT_EQ(At(20 + 50, 10), RGB(255, 255, 255)) << "back to the light and dark frame";
}

TEST_F(Kv3DTextTest, CaptionsOfAnyValue) {
  EXPECT_EQ(TKv3DText::CaptionOf(xbase::Value::Logical(true)), "TRUE");
  EXPECT_EQ(TKv3DText::CaptionOf(xbase::Value::Logical(false)), "FALSE");
  EXPECT_EQ(TKv3DText::CaptionOf(xbase::Value::Int(42)), "42");
  EXPECT_EQ(TKv3DText::CaptionOf(xbase::Value::Char("text")), "text");
}

// With lBorder off, only the inside is painted, so the top-edge pixel shows the parent's kBehind.
// Button-down runs bAction, button-up does not run it again, and hovering shows the hand cursor.
TEST_F(Kv3DTextTest, ALinkWithoutBorderRunsItsActionOnceOnButtonDown) {
  auto link = Text(xbase::Value::Char("www"));
  link->lBorder = false;
  int ran = 0;
  link->bAction = [&] { ++ran; };
  link->Reset();
  link->Refresh();
  win::headless::RunUntilIdle();
  EXPECT_EQ(At(20 + 50, 10), kBehind) << "no frame";
  win::SendMessage(link->hWnd, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(5, 5));
  EXPECT_EQ(ran, 1);
  win::SendMessage(link->hWnd, win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5));
  EXPECT_EQ(ran, 1) << "once, on button-down";
  win::SendMessage(link->hWnd, win::WM_MOUSEMOVE, 0, win::MAKELPARAM(5, 5));
  EXPECT_EQ(win::GetCursor(), win::LoadCursor(0, win::IDC_HAND));
}

TEST_F(Kv3DTextTest, ABlinkingCaptionAlternatesWithTheBareBackgroundAndTheRightButtonStopsIt) {
  auto t = Text(xbase::Value::Char("AB"));
  // A 300 ms period: the caption is hidden after one period and shown after two, and a right click
  // freezes it in whichever state it is in.
  t->SetBlink(true, 300);
  win::headless::RunUntilIdle();
  int x0 = 20 + (100 - 10) / 2, y0 = 10 + (20 - 10) / 2 + 1;
  EXPECT_EQ(At(x0, y0), 0u) << "shown";
  win::headless::AdvanceTime(300);
  win::headless::RunUntilIdle();
  EXPECT_EQ(At(x0, y0), kBehind) << "hidden";
  win::headless::AdvanceTime(300);
  win::headless::RunUntilIdle();
  EXPECT_EQ(At(x0, y0), 0u) << "shown again";
  win::SendMessage(t->hWnd, win::WM_RBUTTONDOWN, win::MK_RBUTTON, win::MAKELPARAM(2, 2));
  // 900 ms is three more periods, so a blink still running would have left the caption hidden.
  win::headless::AdvanceTime(900);
  win::headless::RunUntilIdle();
  EXPECT_EQ(At(x0, y0), 0u) << "stopped where it was";
  t->SetBlink(false);
}

TEST_F(Kv3DTextTest, AMovingCaptionStepsEachTickAndAListTurnsOverAfterItsPasses) {
  auto t = Text(xbase::Value::Char("AB"));
  // Style 1 with a step of 2 pixels, so each 300 ms tick moves the text 2 pixels left.
  t->SetCapTionStyle(1, 2);
  win::headless::RunUntilIdle();
  auto firstText = [&] {
    gdi::Image img = win::headless::WindowImage(parent_->hWnd);
    for (int x = 20; x < 120; ++x)
      if (gdi::ToColor(img.At(x, 10 + 11)) == 0) return x;
    return -1;
  };
  int before = firstText();
  ASSERT_GT(before, 0);
  win::headless::AdvanceTime(300);
  win::headless::RunUntilIdle();
  EXPECT_EQ(firstText(), before - 2) << "style 1 moves left by the step";

  // With a step of 200, twice the control's width, each tick finishes a pass and moves on to the
  // next caption in the list, wrapping from "three" back to "one".
  t->SetText({"one", "two", "three"}, 1);
  t->SetCapTionStyle(2, 200);  // a step past the whole width: each tick is a pass
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    win::headless::AdvanceTime(300);
    win::headless::RunUntilIdle();
    seen.push_back(t->cCaptionText);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"two", "three", "one"})) << "one caption a pass, round the list";
}

// Where the black text starts after some ticks: the first text pixel's offset from where it stood still.
struct MoveCase {
  // nStyle and nTicks drive the control; nDx and nDy are the expected shift of FirstBlack's pixel.
  int nStyle, nTicks, nDx, nDy;
};

TEST_F(Kv3DTextTest, EachMovingStyleStepsItsWay) {
  // 100 x 20 control, "AB" 10 wide and 16 high (the line) in the fake face, a step of 2: a bouncing text has
  // 45 pixels of room each side and 2 above and below.
  const MoveCase cases[] = {
      {5, 1, -2, -2}, {6, 1, 2, -2}, {7, 1, -2, 2}, {8, 1, 2, 2},  // diagonals
      {9, 3, 6, 0},                                                 // bouncing sideways, first rightwards
      {10, 2, 0, 2}, {10, 4, 0, -2},                                // up and down: off the bottom edge at 2
      {11, 2, 4, 2}, {11, 3, 6, 0},                                 // off all edges: down-right, then up
      {12, 2, -4, -2},
  };
  // For style 9 after 3 ticks, three steps of 2 move the text 6 pixels right, well inside its 45
  // pixels of room, so it has not bounced yet.
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.nStyle << " after " << c.nTicks << " ticks");
    auto t = Text(xbase::Value::Char("AB"));
    win::headless::RunUntilIdle();
    // Measured before the style is set, so each case's deltas are taken from the centred resting
    // place.
    gdi::POINT still = FirstBlack();
    t->SetCapTionStyle(c.nStyle, 2);
    win::headless::RunUntilIdle();
    for (int i = 0; i < c.nTicks; ++i) {
      win::headless::AdvanceTime(300);
      win::headless::RunUntilIdle();
    }
    gdi::POINT moved = FirstBlack();
    EXPECT_EQ(moved.x - still.x, c.nDx);
    EXPECT_EQ(moved.y - still.y, c.nDy);
    // Ending the control before the next case keeps its text out of the area the next control's
    // FirstBlack scans.
    t->End();
  }
}

// Style 13 picks a direction on the first tick and keeps it: after tick k the offsets are k times
// the step of 2 times nDirX and nDirY.
TEST_F(Kv3DTextTest, ARandomStyleKeepsOneOfTheEightDirectionsForAPass) {
  auto t = Text(xbase::Value::Char("AB"));
  t->SetCapTionStyle(13, 2);
  win::headless::RunUntilIdle();
  win::headless::AdvanceTime(300);
  win::headless::RunUntilIdle();
  int dx = t->nDirX, dy = t->nDirY;
  EXPECT_TRUE(dx != 0 || dy != 0);
  for (int i = 0; i < 3; ++i) {
    win::headless::AdvanceTime(300);
    win::headless::RunUntilIdle();
    // The loop starts at the second tick, so i = 0 expects 2 * 2 * dx, which is 4 pixels for dx =
    // 1.
    EXPECT_EQ(t->nOffX, (i + 2) * 2 * dx);
    EXPECT_EQ(t->nOffY, (i + 2) * 2 * dy);
  }
  t->SetCapTionStyle(0);
}

TEST_F(Kv3DTextTest, TheCaptionListScrollsUpAsLines) {
  auto t = Text(xbase::Value::Char(""));
  t->SetText({"AB", "AB"}, 1);
  t->SetTxtRowGap(12);
  t->SetCapTionStyle(14, 2);
  win::headless::RunUntilIdle();
  // Two lines 12 apart from the top, centred.
  gdi::POINT first = FirstBlack();
  EXPECT_EQ(first.x, 20 + (100 - 10) / 2);
  EXPECT_LE(first.y, 10 + 4) << "the first line at the top";
  EXPECT_EQ(At(first.x, first.y + 12), 0u) << "the second line";
  win::headless::AdvanceTime(300);
  win::headless::RunUntilIdle();
  // first was measured before the tick, so the second line's black pixel now sits 12 - 2 = 10
  // below it.
  EXPECT_EQ(At(first.x, first.y + 10), 0u) << "the second line two pixels up";
  EXPECT_EQ(t->nOffY, -2);
  t->SetCapTionStyle(0);
}

TEST_F(Kv3DTextTest, GradientAndBitmapLettersAndTheHeadPresets) {
  auto t = Text(xbase::Value::Char("AB"));
  // Turning lText3D off drops the white copy, so the sampled pixels show only the gradient fill.
  t->lText3D = false;
  t->SetTxtGrade(true, RGB(0, 255, 0), RGB(0, 0, 255));
  win::headless::RunUntilIdle();
  int x0 = 20 + (100 - 10) / 2, y0 = 10 + (20 - 10) / 2 + 1;
  COLORREF left = At(x0, y0), right = At(x0 + 9, y0);
  EXPECT_NE(left, 0u) << "letters are not black";
  EXPECT_GT(gdi::GetGValue(left), gdi::GetBValue(left)) << "green at the left of the gradient";
  // x0 is the first glyph column and x0 + 9 the last column of the 10-pixel text, the two ends of
  // the gradient.
  EXPECT_GT(gdi::GetGValue(left), gdi::GetGValue(right)) << "less green further right";
  EXPECT_EQ(At(x0 + 4, y0 + 6), kBehind) << "only the letters are filled";

  // A bitmap fill: a plain red bitmap makes red letters.
  HDC screen = gdi::CreateCompatibleDC(HDC{});
  // A 4 x 4 bitmap is painted red through a memory DC. The DC's previous object is selected back
  // at the end, so the bitmap is no longer selected into it when the control uses it.
  HBITMAP red = gdi::CreateBitmap(4, 4, 1, 32);
  {
    gdi::HGDIOBJ o = gdi::SelectObject(screen, red);
    gdi::RECT all{0, 0, 4, 4};
    gdi::HBRUSH b = gdi::CreateSolidBrush(RGB(255, 0, 0));
    gdi::FillRect(screen, all, b);
    gdi::DeleteObject(b);
    gdi::SelectObject(screen, o);
  }
  t->SetTxtBmp(red);
  win::headless::RunUntilIdle();
  EXPECT_EQ(At(x0, y0), RGB(255, 0, 0));
  // The fill is cleared before the bitmap and the DC are deleted.
  t->SetTxtBmp(HBITMAP{});
  gdi::DeleteObject(red);
  gdi::DeleteDC(screen);

  // Each preset sets one of the four flags; from is the colour its background gradient is expected
  // to start with.
  struct Head {
    bool black, blue, red, green;
    COLORREF from;
  };
  const Head heads[] = {{true, false, false, false, RGB(0, 0, 0)},
                        {false, true, false, false, RGB(0, 0, 255)},
                        {false, false, true, false, RGB(255, 0, 0)},
                        {false, false, false, true, RGB(0, 128, 0)}};
  // Turns the letter gradient off so the letters are drawn in nClrText, 0, and FirstBlack can find
  // them.
  t->SetTxtGrade(false);
  for (const Head& h : heads) {
    SCOPED_TRACE(testing::Message() << std::hex << h.from);
    t->SetHead(h.black, h.blue, h.red, h.green);
    win::headless::RunUntilIdle();
    EXPECT_EQ(t->nClrText, 0u);
    EXPECT_FALSE(t->lCenter);
    // Sampled near the control's left and right edges at y 26, and compared within Near's
    // tolerance of 12 per channel.
    EXPECT_TRUE(Near(At(20 + 2, 10 + 16), h.from)) << "the gradient starts at the left in the head colour";
    EXPECT_TRUE(Near(At(20 + 97, 10 + 16), RGB(255, 255, 255))) << "and ends white";
    gdi::POINT p = FirstBlack();
    EXPECT_LT(p.x, 20 + 20) << "the text sits at the left";
  }
}

}  // namespace
}  // namespace kv::controls
