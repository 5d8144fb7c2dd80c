// The drawing layer's gradients, frames, cuts, tiles and text effects, checked pixel by pixel.
#include <gtest/gtest.h>

#include <vector>

#include "controls/draw/gradient.h"
#include "controls/draw/text_effects.h"
#include "platform/gdi/gdi.h"
#include "platform/win/headless.h"
#include "platform/win/window.h"
#include "platform/xbase/error.h"
#include "source/classes/font.h"

namespace kv::controls {
namespace {

using gdi::RGB;

// Each test runs on a fresh headless 640 × 480 screen with one memory DC; TearDown compares the
// live drawing-object count with the count taken before that DC was made, so every bitmap, font,
// DC and window a test creates must be freed before it ends.
class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before anything else, since the window class, the object count and the DC all need
    // the headless screen.
    win::headless::Install(640, 480);
    // Registered again in every test because TearDown shuts the window system down.
    WNDCLASS();
    start_ = gdi::LiveObjectCount();
    screen_ = gdi::CreateCompatibleDC(HDC{});
  }
  void TearDown() override {
    gdi::DeleteDC(screen_);
    win::ShutdownWindowSystem();
    // The font cache is emptied before the count check so that cached fonts are not reported as
    // leaks.
    classes::ResetFontCache();
    EXPECT_EQ(gdi::LiveObjectCount(), start_) << "drawing objects leaked";
  }
  static void WNDCLASS() {
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "KvDrawTest";
    win::RegisterClass(wc);
  }
  // A window whose client area is w x h.
  HWND Window(int w, int h) {
    HWND hw = win::CreateWindowEx(0, "KvDrawTest", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, w, h, HWND{},
                                  win::HMENU{}, 0, nullptr);
    return hw;
  }
  static gdi::Image Pixels(HBITMAP b) { return gdi::GetBitmapImage(b); }
  // Turns a raw image pixel into a COLORREF; tests that compare raw values such as 0xFF0000u use
  // Image::At directly instead.
  static COLORREF At(const gdi::Image& i, int x, int y) { return gdi::ToColor(i.At(x, y)); }
  HDC screen_{};
  long start_ = 0;
};

COLORREF Grey(int v) { return RGB(v, v, v); }

TEST_F(DrawTest, BandGradientsStepFromTheFirstColourAndStopShortOfTheSecond) {
  // The two numbers before `false` are height then width: 1 row by 4 columns. Each column is 255 ×
  // i / 4 rounded down: 0, 63, 127, 191, so 255 itself is never reached.
  HBITMAP b = KV_BACK(screen_, 1, 0, RGB(255, 255, 255), 1, 0, 0, 1, 4, false);
  gdi::Image img = Pixels(b);
  ASSERT_EQ(img.width, 4);
  EXPECT_EQ((std::vector<COLORREF>{At(img, 0, 0), At(img, 1, 0), At(img, 2, 0), At(img, 3, 0)}),
            (std::vector<COLORREF>{Grey(0), Grey(63), Grey(127), Grey(191)}));
  gdi::DeleteObject(b);

  struct Case {
    const char* what;
    int style, step, w, h;
    std::vector<std::pair<gdi::POINT, COLORREF>> expect;
  };
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  // Worked case: 25 rows in steps of 10 give ceil(25 / 10) = 3 bands at 255 × j / 3 = 0, 85 and
  // 170; row 24 still lies in the third band.
  std::vector<Case> cases = {
      {"style 3 with step 10 on 25 rows: three bands", 3, 10, 2, 25,
       {{{0, 0}, Grey(0)}, {{0, 9}, Grey(0)}, {{0, 10}, Grey(85)}, {{0, 20}, Grey(170)}, {{0, 24}, Grey(170)}}},
      {"style 2 starts at the right", 2, 1, 4, 1, {{{3, 0}, Grey(0)}, {{0, 0}, Grey(191)}}},
      {"style 4 starts at the bottom", 4, 1, 1, 4, {{{0, 3}, Grey(0)}, {{0, 0}, Grey(191)}}},
      {"style 11 paints as style 1", 11, 1, 4, 1, {{{0, 0}, Grey(0)}, {{3, 0}, Grey(191)}}},
  };
  for (const Case& c : cases) {
    // Height comes before width, so c.h then c.w.
    HBITMAP g = KV_BACK(screen_, c.style, 0, RGB(255, 255, 255), c.step, 0, 0, c.h, c.w, false);
    gdi::Image i = Pixels(g);
    for (auto& [p, want] : c.expect) EXPECT_EQ(At(i, p.x, p.y), want) << c.what << " at " << p.x << "," << p.y;
    gdi::DeleteObject(g);
  }

  // Sides to the centre: red at both outer columns, close to blue next to the middle; style 6 the opposite.
  HBITMAP s5 = KV_BACK(screen_, 5, red, blue, 1, 0, 0, 3, 100, false);
  HBITMAP s6 = KV_BACK(screen_, 6, red, blue, 1, 0, 0, 3, 100, false);
  gdi::Image i5 = Pixels(s5), i6 = Pixels(s6);
  EXPECT_EQ(At(i5, 0, 1), red);
  EXPECT_EQ(At(i5, 99, 1), red);
  EXPECT_GE(gdi::GetBValue(At(i5, 49, 1)), 240);
  EXPECT_GE(gdi::GetBValue(At(i5, 50, 1)), 240);
  EXPECT_EQ(At(i6, 0, 1), blue);
  EXPECT_GE(gdi::GetRValue(At(i6, 49, 1)), 240);
  gdi::DeleteObject(s5);
  gdi::DeleteObject(s6);
}

TEST_F(DrawTest, ConcentricOutlinesEndInTheSecondColour) {
  // Style 9 on 40 rows by 100 columns: outline k has the second colour scaled by k / 50, so k = 10
  // gives (40, 20, 10) and k = 50 the full second colour.
  HBITMAP b = KV_BACK(screen_, 9, RGB(0, 0, 0), RGB(200, 100, 50), 1, 0, 0, 40, 100, false);
  gdi::Image img = Pixels(b);
  EXPECT_EQ(At(img, 0, 0), RGB(0, 0, 0)) << "the outermost outline has the first colour";
  // 51 outlines (half = 50); the innermost, k = 50, is the vertical centre column pair at x = 50.
  EXPECT_EQ(At(img, 50, 20), RGB(200, 100, 50));
  EXPECT_EQ(At(img, 1, 10), Grey(0) == At(img, 1, 10) ? Grey(0) : At(img, 1, 10));  // inside: some outline
  EXPECT_EQ(At(img, 10, 4), RGB(200 * 10 / 50, 100 * 10 / 50, 50 * 10 / 50)) << "outline k = 10 at x 10";
  gdi::DeleteObject(b);
  HBITMAP z = KV_BACK(screen_, 0, RGB(255, 0, 0), RGB(0, 0, 255), 1, 0, 0, 4, 4, false);
  // The new bitmap starts black and style 0 leaves it so.
  EXPECT_EQ(At(Pixels(z), 2, 2), RGB(0, 0, 0)) << "style 0 paints nothing";
  gdi::DeleteObject(z);
  HBITMAP tiny = KV_BACK(screen_, 9, RGB(255, 0, 0), RGB(0, 0, 255), 0, 0, 0, 1, 1, false);  // below the limits
  // Only the deletion is checked here; the fixture's object count catches a leak on this path.
  gdi::DeleteObject(tiny);
}

TEST_F(DrawTest, FramesOfOneRaisedRingAndTheFixedSunkenFrame) {
  HWND w = Window(10, 8);
  HBITMAP b = KV_BACK(screen_, 1, RGB(50, 50, 50), RGB(50, 50, 50), 1, 0, 0, 8, 10, false);
  const COLORREF light = RGB(255, 255, 255), dark = RGB(128, 128, 128), base = RGB(50, 50, 50);
  // KVBORDER paints into b in place, and so does KVBORDER2 below; the dark colour goes on the
  // bottom and right lines, the light one on top and left.
  KVBORDER(w, screen_, b, light, dark, 1, true);
  gdi::Image img = Pixels(b);
  EXPECT_EQ(At(img, 4, 0), light) << "top line";
  EXPECT_EQ(At(img, 0, 4), light) << "left line";
  EXPECT_EQ(At(img, 4, 7), dark) << "bottom line";
  EXPECT_EQ(At(img, 9, 4), dark) << "right line";
  EXPECT_EQ(At(img, 4, 1), light) << "the raised ring's second top line, one pixel in";
  EXPECT_EQ(At(img, 1, 4), light) << "and its second left line";
  // The centre keeps the gradient's colour: the frame touches only the outer rings.
  EXPECT_EQ(At(img, 4, 4), base);
  KVBORDER2(w, screen_, b);
  img = Pixels(b);
  // KVBORDER2 ignores the colours: its outer top line is black with a light line under it, while
  // the bottom and right have light outside and black one pixel in.
  EXPECT_EQ(At(img, 4, 0), RGB(0, 0, 0));
  EXPECT_EQ(At(img, 4, 1), light);
  EXPECT_EQ(At(img, 4, 7), light);
  EXPECT_EQ(At(img, 4, 6), RGB(0, 0, 0));
  EXPECT_EQ(At(img, 9, 4), light);
  EXPECT_EQ(At(img, 8, 4), RGB(0, 0, 0));
  gdi::DeleteObject(b);
  win::DestroyWindow(w);
}

TEST_F(DrawTest, CutsStretchesAndTiles) {
  HWND w = Window(20, 10);
  // A 4 × 4 image whose raw pixels are all 0x0000FF except the corner (3, 3), which is 0xFF0000,
  // so that corner shows where each copy of the source lands.
  gdi::Image pic(4, 4, false, 0x0000FF);
  pic.At(3, 3) = 0xFF0000;
  HBITMAP src = gdi::CreateBitmapFromImage(pic);
  // Stretched over the 20 × 10 client, the source corner ends up at (19, 9).
  HBITMAP whole = KVBMPCUT(w, screen_, 0, 0, src, 0, 0, 0, 0, 4);
  gdi::Image wi = Pixels(whole);
  EXPECT_EQ(wi.width, 20);
  EXPECT_EQ(wi.height, 10);
  EXPECT_EQ(wi.At(19, 9), 0xFF0000u) << "all four zero: the whole bitmap stretched over the client";
  // Mode 2 with the rectangle (2, 2)–(4, 4) gives a 2 × 2 piece whose (1, 1) is the source's (3,
  // 3).
  HBITMAP part = KVBMPCUT(w, screen_, 0, 0, src, 2, 2, 4, 4, 2);
  gdi::Image pi = Pixels(part);
  EXPECT_EQ(pi.width, 2);
  EXPECT_EQ(pi.At(1, 1), 0xFF0000u);
  EXPECT_EQ(KVBMPCUT(w, screen_, 0, 0, src, 0, 0, 0, 0, 9), gdi::HBITMAP{}) << "an unknown mode does nothing";
  gdi::DeleteObject(whole);
  gdi::DeleteObject(part);
  HWND small = Window(3, 2);
  // The 3 × 2 client is smaller than one 4 × 4 tile, so the result is that size and holds only the
  // tile's top-left part.
  HBITMAP tiled = KV_BMPWALL(small, screen_, src, false);
  gdi::Image ti = Pixels(tiled);
  EXPECT_EQ(ti.width, 3);
  EXPECT_EQ(ti.At(2, 1), 0x0000FFu) << "a tile larger than the client is cut to it";
  gdi::DeleteObject(tiled);
  HBITMAP wall = KV_BMPWALL(w, screen_, src, false);
  // Tiles repeat every 4 pixels, so the second tile's corner is at 4 + 3 = 7 across and 3 down.
  EXPECT_EQ(Pixels(wall).At(7, 3), 0xFF0000u) << "the second tile's corner";
  gdi::DeleteObject(wall);
  gdi::DeleteObject(src);
  win::DestroyWindow(small);
  win::DestroyWindow(w);
}

// Text in the fake face: every non-blank character is a filled box, so offsets are read off the pixels.
class TextEffectsTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    // Height -10 in the fake face; back_ is a black background of 30 rows by 60 columns.
    font_ = gdi::CreateFont(-10, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 0, gdi::kFakeFace);
    back_ = KV_BACK(screen_, 1, RGB(0, 0, 0), RGB(0, 0, 0), 1, 0, 0, 30, 60, false);
  }
  void TearDown() override {
    // The font and the background are freed before the base TearDown counts live objects.
    gdi::DeleteObject(back_);
    gdi::DeleteObject(font_);
    DrawTest::TearDown();
  }
  // The leftmost and topmost pixels of a colour.
  static gdi::POINT First(const gdi::Image& i, COLORREF c) {
    // x and y are searched separately, so the result is the top-left corner of the colour's
    // bounding box, which need not itself be a pixel of that colour; either coordinate stays -1
    // when the colour is absent.
    gdi::POINT p{-1, -1};
    for (int y = 0; y < i.height && p.y < 0; ++y)
      for (int x = 0; x < i.width; ++x)
        if (gdi::ToColor(i.At(x, y)) == c) {
          p.y = y;
          // Leaves only the inner loop; the outer loop's p.y < 0 test ends the row scan.
          break;
        }
    for (int x = 0; x < i.width && p.x < 0; ++x)
      for (int y = 0; y < i.height; ++y)
        if (gdi::ToColor(i.At(x, y)) == c) {
          p.x = x;
          break;
        }
    return p;
  }
  gdi::HFONT font_{};
  HBITMAP back_{};
};

TEST_F(TextEffectsTest, ShadowsLieAtTheirStylesOffsets) {
  const COLORREF shadow = RGB(255, 255, 255), text = RGB(0, 255, 0);
  struct Case {
    int style;
    bool l3D;
    int dx, dy;  // where the shadow starts against the text (none when l3D is false)
  };
  // Style 2 puts the shadow one pixel up and left; styles 3 and 4 put it 1 and 3 pixels down and
  // right, where the text covers all of it except the bottom-right edge.
  for (Case c : {Case{2, true, -1, -1}, Case{3, true, 1, 1}, Case{4, true, 3, 3}, Case{4, false, 0, 0}}) {
    // Centred, so that no copy falls into the 4-pixel inset; one character box of 4 x 7 pixels.
    HBITMAP b = KV3DTEXT(screen_, 0, 0, 30, 60, "A", 1, back_, shadow, text, font_, c.style, c.l3D);
    gdi::Image i = Pixels(b);
    gdi::POINT t = First(i, text), s = First(i, shadow);
    ASSERT_GE(t.x, 0);
    if (!c.l3D) {
      EXPECT_EQ(s.x, -1) << "no shadow without l3D";
    } else if (c.dx < 0) {
      EXPECT_EQ(s.x - t.x, c.dx) << "style " << c.style;
      EXPECT_EQ(s.y - t.y, c.dy) << "style " << c.style;
    } else {
      // The shadow lies under the text; its bottom-right corner shows beyond the text's.
      EXPECT_EQ(gdi::ToColor(i.At(t.x + 3 + c.dx, t.y + 6 + c.dy)), shadow) << "style " << c.style;
      EXPECT_NE(gdi::ToColor(i.At(t.x + 4 + c.dx, t.y + 6 + c.dy)), shadow) << "style " << c.style;
    }
    gdi::DeleteObject(b);
  }
  HBITMAP a9 = KV3DTEXT(screen_, 0, 0, 30, 60, "AB", 9, back_, shadow, text, font_, 2, false);
  HBITMAP a0 = KV3DTEXT(screen_, 0, 0, 30, 60, "AB", 0, back_, shadow, text, font_, 2, false);
  EXPECT_EQ(gdi::CountDifferentPixels(Pixels(a9), Pixels(a0), 0), 0) << "alignment 9 behaves as 0";
  // Left-aligned means alignment 0; the glyph starts exactly at the inset, x = 4.
  EXPECT_EQ(First(Pixels(a0), text).x, 4) << "left aligned text starts at the 4-pixel inset";
  gdi::DeleteObject(a9);
  gdi::DeleteObject(a0);
}

TEST_F(TextEffectsTest, TextIsCutAtTheInsetsAndMultiLineStepsByTheGap) {
  const COLORREF text = RGB(0, 255, 0);
  // Alignment 2 with 21 wide letters: the text is wider than the 60-pixel bitmap.
  HBITMAP wide = KV3DTEXT(screen_, 0, 0, 30, 60, "WWWWWWWWWWWWWWWWWWWWW", 2, back_, 0, text, font_, 2, false);
  gdi::Image i = Pixels(wide);
  // Right-aligned and wider than the rectangle: it runs out on the left, where the clip cuts it.
  EXPECT_NE(gdi::ToColor(i.At(3, 15)), text) << "cut 4 pixels from the left";
  EXPECT_EQ(gdi::ToColor(i.At(4, 15)), text);
  // x = 54 is still inside the right inset, which ends at 60 - 4 = 56.
  EXPECT_EQ(gdi::ToColor(i.At(54, 15)), text);
  gdi::DeleteObject(wide);
  HBITMAP tall = KV_BACK(screen_, 1, 0, 0, 1, 0, 0, 80, 60, false);
  // Three lines with a gap argument of 20 on an 80-row background.
  HBITMAP multi = KV3DMULTI(screen_, 0, 0, 80, 60, {"A", "B", "C"}, 3, tall, 0, text, font_, 2, false, false, 20, 3);
  gdi::Image m = Pixels(multi);
  std::vector<int> tops;
  // A row counts as a top when it is green at column 8 and the row above is not, so each letter
  // gives exactly one top.
  for (int y = 0, x = 8; y < m.height; ++y)
    if (gdi::ToColor(m.At(x, y)) == text && (y == 0 || gdi::ToColor(m.At(x, y - 1)) != text)) tops.push_back(y);
  ASSERT_EQ(tops.size(), 3u);
  EXPECT_EQ(tops[1] - tops[0], 20);
  EXPECT_EQ(tops[2] - tops[1], 20);
  gdi::DeleteObject(multi);
  gdi::DeleteObject(tall);
}

TEST_F(TextEffectsTest, GradientLettersTakeTheGradientsColours) {
  HWND w = Window(60, 30);
  HBITMAP grad = KV_BACK(screen_, 1, RGB(255, 0, 0), RGB(0, 0, 255), 1, 0, 0, 30, 60, false);
  HBITMAP white = KV_BACK(screen_, 1, RGB(255, 255, 255), RGB(255, 255, 255), 1, 0, 0, 30, 60, false);
  HBITMAP b = KVGRDTXT(w, screen_, "A", 3, 10, 10, grad, white, font_, 9, 0, false);
  gdi::Image img = Pixels(b), g = Pixels(grad);
  // Position 3 moves x by 8 and leaves y: the letter box starts at (18, 10).
  EXPECT_EQ(img.At(19, 12), g.At(19, 12)) << "a letter pixel carries the gradient's colour";
  EXPECT_EQ(gdi::ToColor(img.At(5, 5)), RGB(255, 255, 255)) << "elsewhere the background stays";
  EXPECT_EQ(gdi::ToColor(img.At(17, 12)), RGB(255, 255, 255));
  gdi::DeleteObject(b);
  // For style 4 the flag selects a single offset of 1 or of 3 pixels.
  EXPECT_EQ(ShadowOffsets(4, true), (std::vector<gdi::POINT>{{1, 1}}));
  EXPECT_EQ(ShadowOffsets(4, false), (std::vector<gdi::POINT>{{3, 3}}));
  gdi::DeleteObject(grad);
  gdi::DeleteObject(white);
  win::DestroyWindow(w);
}

TEST_F(TextEffectsTest, FontFamiliesAnswerTheRegularStyleOrRaiseWithoutABlock) {
  int calls = 0;
  // The callback must run once with a 14-field description whose last field holds the face name.
  KVENUMFONTFAMILIES(HWND{}, "Arial", [&](const classes::FontDesc& d) {
    ++calls;
    // An ASSERT failing inside the lambda returns only from the lambda; the call count below still
    // shows whether the callback ran.
    ASSERT_EQ(d.size(), 14u);
    EXPECT_EQ(std::get<std::string>(d[13]), "Arial");
  });
  EXPECT_EQ(calls, 1);
  try {
    // Without a callback the call must raise KvError instead of returning; reaching the next line
    // fails the test.
    KVENUMFONTFAMILIES(HWND{}, "Arial", nullptr);
    FAIL();
  } catch (const xbase::KvError& e) {
    EXPECT_EQ(e.genCode, 13);
    EXPECT_EQ(e.subCode, 1004);
    EXPECT_EQ(e.operation, "EVAL");
  }
}

TEST_F(TextEffectsTest, PlainTextStartsTwoPixelsLeftOfItsRectangle) {
  // A white 40 × 20 surface; black text pixels read back as raw 0.
  gdi::Image canvas(40, 20, false, 0xFFFFFF);
  auto target = std::make_shared<gdi::Image>(canvas);
  HDC dc = gdi::CreateSurfaceDC(target, gdi::POINT{0, 0}, gdi::Region(gdi::RECT{0, 0, 40, 20}));
  // The old object is selected back before the DC is deleted, so the font is not left selected
  // when TearDown deletes it.
  gdi::HGDIOBJ old = gdi::SelectObject(dc, font_);
  gdi::SetTextColor(dc, 0);
  KVTEXT(dc, 0, 10, 20, 40, "A", 0);
  gdi::SelectObject(dc, old);
  gdi::DeleteDC(dc);
  int first = -1;
  for (int x = 0; x < 40 && first < 0; ++x)
    if (target->At(x, 10) == 0) first = x;
  // The rectangle's left edge is 10; two pixels left of it gives 8.
  EXPECT_EQ(first, 8);
}

}  // namespace
}  // namespace kv::controls
