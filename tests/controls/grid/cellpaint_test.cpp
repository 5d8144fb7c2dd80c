// The cell painter and the row arithmetic on one metric: a 16-pixel fake-metrics font, rows 22 high with
// the start-up extra height of 6; SETHPLUS changes every function at once.
#include <array>
#include <functional>

#include "controls/grid/browse.h"
#include "grid_fixture.h"
#include "platform/gdi/emf.h"
#include "platform/gdi/emf_format.h"
#include "drawn_texts.h"

namespace kv::controls {
namespace {

using gdi::RGB;
using gdi::RECT;
constexpr gdi::COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

class CellPaintTest : public GridFixture {
 protected:
  void Cell(int row, int x, int w, const std::string& text, gdi::COLORREF back, int style = kLineNone,
            int bmpMode = 0, gdi::HBITMAP bmp = {}) {
    TCDRAWCELL(wnd_->hWnd, {}, row, x, w, TCellContent{text, bmp}, 0, 0, back, hFont(), bmpMode, style);
  }
};

TEST_F(CellPaintTest, RowMetricsFollowOneRule) {
  HWND h = wnd_->hWnd;
  struct Case {
    int plus, y, row;
  } cases[] = {
      {6, 87, 3}, {6, 88, 4}, {6, 10, 0}, {6, 21, 0}, {6, 22, 1},  // rows of 16 + 6
      {0, 87, 5}, {0, 16, 1}, {0, 15, 0},                           // rows exactly the text height
  };
  for (const Case& c : cases) {
    SETHPLUS(c.plus);
    EXPECT_EQ(NTCWROW(h, {}, c.y, hFont()), c.row) << "plus " << c.plus << " y " << c.y;
  }
  SETHPLUS(6);
  EXPECT_EQ(BrwRowHeight(h, {}, hFont()), 22);
  EXPECT_EQ(KV_NWROWS(h, {}, hFont()), 300 / 22);
  RECT w{};
  win::GetWindowRect(h, w);
  EXPECT_EQ(ATCBRWPOSR(h, 3, 40, 50, hFont()), (std::array<int, 4>{w.top + 67, w.left + 40, w.top + 89, w.left + 90}));
  EXPECT_EQ(ATCBRWPOSR(h, 1, 300, 200, hFont())[3], w.right - 18) << "a cell reaching the edge keeps clear of the bar";
  SETHPLUS(0);
  EXPECT_EQ(KV_NWROWS(h, {}, hFont()), 300 / 16);
  EXPECT_EQ(ATCBRWPOSR(h, 3, 40, 50, hFont())[0], w.top + 49);
}

TEST_F(CellPaintTest, ACellCoversItsRowAndNothingOfAPartlyVisibleRow) {
  HWND h = wnd_->hWnd;
  Cell(3, 10, 60, "", kRed);
  Cell(13, 10, 60, "", kBlue);  // 13 x 22 = 286: would end at 308, below the 300-pixel client
  Cell(5, 200, -1, "", kBlue);
  win::headless::RunUntilIdle();
  EXPECT_EQ(At(h, 30, 66), kRed);
  EXPECT_EQ(At(h, 30, 87), kRed);
  EXPECT_EQ(At(h, 30, 65), kWhite);
  EXPECT_EQ(At(h, 30, 88), kWhite);
  EXPECT_EQ(At(h, 30, 290), kWhite) << "a partly visible last row stays blank";
  EXPECT_EQ(At(h, 399, 5 * 22 + 5), kBlue) << "width -1 paints to the right edge";
}

TEST_F(CellPaintTest, TextKeepsItsAmpersandAndABitmapCellOfNothingShowsItsBackground) {
  HWND h = wnd_->hWnd;
  Cell(1, 0, 100, "&A", kWhite);
  Cell(2, 0, 100, "", kBlue, kLineNone, 1, gdi::HBITMAP{});
  win::headless::RunUntilIdle();
  int y = 22 + 11;
  // Two 8-pixel cells of the fake face from x 2: the "&" is drawn, not taken as an accelerator.
  EXPECT_NE(At(h, 2 + 3, y), kWhite) << "the ampersand";
  EXPECT_NE(At(h, 2 + 8 + 3, y), kWhite) << "the A";
  EXPECT_EQ(At(h, 2 + 16 + 3, y), kWhite) << "nothing after them";
  EXPECT_EQ(At(h, 50, 44 + 11), kBlue);
}

// A bitmap cell leaves out its top-left pixel's colour, on the screen and on a recorded page, where it is
// drawn as a mask and a picture instead of one record per pixel; the cell's own bitmap is left as it was.
TEST_F(CellPaintTest, AKeyedBitmapShowsTheBackgroundThroughItsKeyColourOnScreenAndOnAPage) {
  HWND h = wnd_->hWnd;
  gdi::Image pic(16, 16, false, 0x000000FF);  // blue, with a red column and a magenta corner: the key
  for (int i = 0; i < 16; ++i) pic.At(12, i) = 0x00FF0000;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) pic.At(i, j) = 0x00FF00FF;
  gdi::HBITMAP bmp = gdi::CreateBitmapFromImage(pic);
  Cell(2, 0, 100, "", kWhite, kLineNone, 1, bmp);
  win::headless::RunUntilIdle();
  const int x0 = 2, y0 = 44;
  EXPECT_EQ(At(h, x0 + 1, y0 + 1), kWhite) << "the key colour shows the cell's background";
  EXPECT_EQ(At(h, x0 + 3, y0 + 8), kBlue);
  EXPECT_EQ(At(h, x0 + 12, y0 + 3), kRed);
  EXPECT_EQ(gdi::GetBitmapImage(bmp).At(0, 0), 0x00FF00FFu) << "the cell's bitmap keeps its key colour";

  gdi::HDC emf = gdi::CreateEnhMetaFile({}, "");
  TCDRAWCELL(h, emf, 2, 0, 100, TCellContent{"", bmp}, 0, 0, kWhite, hFont(), 1, kLineNone);
  gdi::HENHMETAFILE page = gdi::CloseEnhMetaFile(emf);
  ASSERT_TRUE(page);
  const auto parsed = gdi::EnhMetaFileOf(page);
  ASSERT_TRUE(parsed);
  EXPECT_LT(parsed->records.size(), 40u) << "one record per pixel would be hundreds";
  gdi::DeleteEnhMetaFile(page);
  gdi::DeleteObject(gdi::HGDIOBJ(bmp));
}

using kvtest::DrawnTexts;

// A right-aligned figure wider than the room it has (its column too narrow, or the column only partly inside
// the window) shows "#" marks, never its right-hand digits as if they were the number.
TEST_F(CellPaintTest, ARightAlignedFigureThatDoesNotFitShowsMarksNotFewerDigits) {
  HWND h = wnd_->hWnd;  // 400 pixels wide; the fake face is 8 pixels a character
  struct Case {
    int x, width;
    std::string text, shown;
  } cases[] = {
      {10, 100, "1175", "1175"},                     // room enough
      {10, 100, "     1175", "     1175"},           // padding blanks do not count
      {370, 100, "1175", "###"},                     // 24 pixels of the column inside the window
      {10, 60, "11,000,012.50", "#######"},          // a column too narrow for the sum
      {396, 100, "1175", ""},                        // no room even for a mark
  };
  for (const Case& c : cases) {
    const std::vector<std::string> drawn = DrawnTexts([&](gdi::HDC dc) {
      TCDRAWCELL(h, dc, 1, c.x, c.width, TCellContent{c.text}, 2, 0, kWhite, hFont(), 0, kLineNone);
    });
    EXPECT_EQ(drawn, c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown})
        << c.text << " at " << c.x << " in " << c.width;
  }
  // The list browse's figures, padded on the left by their picture: a last column partly in the window keeps
  // the figure's digits at its right edge when they fit there, else marks; a text is cut as it always was.
  struct ListCase {
    int first;  // the width of the column before
    std::string text, shown;
  } lines[] = {
      {100, "    7,778,166.01", "    7,778,166.01"},  // in sight
      {300, "    7,778,166.01", "7,778,166.01"},      // 97 pixels of room: the figure at the right edge
      {350, "    7,778,166.01", "#####"},             // 47 pixels of room: marks
      {350, "A long name of a field", "A long name of a field"},
  };
  for (const ListCase& c : lines) {
    const std::vector<std::string> drawn = DrawnTexts([&](gdi::HDC dc) {
      WBRWLINE(h, dc, 1, {"x", c.text}, {c.first, 200}, 1, 0, kWhite, hFont(), 1, false, false);
    });
    EXPECT_EQ(drawn, (std::vector<std::string>{"x", c.shown})) << c.text << " after " << c.first;
  }
}

TEST_F(CellPaintTest, GridLinesAreSharedBetweenNeighboursAndHeadersAreRaised) {
  HWND h = wnd_->hWnd;
  Cell(1, 50, 40, "", kWhite, kLineBlack);
  Cell(1, 90, 40, "", kWhite, kLineBlack);
  Cell(0, 150, 60, "", gdi::GetSysColor(gdi::COLOR_BTNFACE), kLine3D);
  win::headless::RunUntilIdle();
  EXPECT_EQ(At(h, 60, 22), 0u) << "top line";
  EXPECT_EQ(At(h, 60, 44), 0u) << "bottom line, shared with the row below";
  EXPECT_EQ(At(h, 49, 30), 0u) << "left line one pixel left of the cell";
  EXPECT_EQ(At(h, 89, 30), 0u) << "the line between the two cells";
  EXPECT_EQ(At(h, 70, 30), kWhite);
  EXPECT_EQ(At(h, 170, 0), gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT)) << "header: light top";
  EXPECT_EQ(At(h, 170, 21), gdi::GetSysColor(gdi::COLOR_BTNSHADOW)) << "header: shadow at the bottom";
  EXPECT_EQ(At(h, 170, 20), 0u) << "header: black inner edge";
}

// A right-aligned heading stands clear of its raised edge: the glyphs of a face wider in ink than in advance
// (Hangul) would otherwise lose their last strokes under the edge.
TEST_F(CellPaintTest, ARightAlignedHeadingKeepsClearOfTheRaisedEdge) {
  HWND h = wnd_->hWnd;
  const gdi::COLORREF face = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  TCDRAWCELL(h, {}, 0, 150, 60, TCellContent{"ABC"}, 2, kRed, face, hFont(), 0, kLine3D);
  win::headless::RunUntilIdle();
  // The cell's edges: black at 208, shadow at 209.
  EXPECT_EQ(At(h, 208, 10), 0u);
  for (int x : {206, 207}) EXPECT_EQ(At(h, x, 10), face) << "a gap before the edge at " << x;
  bool text = false;
  for (int x = 180; x < 206; ++x) text = text || At(h, x, 10) == kRed;
  EXPECT_TRUE(text) << "the heading is drawn";
}

TEST_F(CellPaintTest, ScrollingMovesWholeDataRowsAndNeverTheHeader) {
  HWND h = wnd_->hWnd;
  Cell(0, 0, -1, "", kBlue);
  Cell(1, 0, -1, "", kRed);
  Cell(2, 0, -1, "", kBlue);
  win::headless::RunUntilIdle();
  TCBRWSCROLL(h, 1, hFont());
  win::headless::RunUntilIdle();
  EXPECT_EQ(At(h, 20, 10), kBlue) << "the header stays";
  EXPECT_EQ(At(h, 20, 22 + 10), kBlue) << "row 2 moved up into row 1";
}

TEST_F(CellPaintTest, DecorationsTileOrShadeTheCellAndTheTextGetsItsShadow) {
  HWND h = wnd_->hWnd;
  constexpr gdi::COLORREF kGreen = RGB(0, 200, 0);
  gdi::Image green(4, 4, false, 0x00C800);
  gdi::HBITMAP tile = gdi::CreateBitmapFromImage(green);
  auto cell = [&](int row, int x, const std::string& text, const TCellDecor& d) {
    TCDRAWCELL(h, {}, row, x, 100, TCellContent{text}, 0, 0, kWhite, hFont(), 0, kLineNone, &d);
  };
  TCellDecor tiled;
  tiled.hTile = tile;
  tiled.nClrShadow = kBlue;
  cell(0, 0, "A", tiled);
  TCellDecor shaded;
  shaded.nClrGrad1 = RGB(0, 0, 0), shaded.nClrGrad2 = kWhite, shaded.nGradStyle = 1;  // left to right
  cell(0, 200, "", shaded);
  cell(2, 0, "", shaded);  // a data cell takes the gradient only when it is forced
  TCellDecor forced = shaded;
  forced.lGradient = true;
  forced.nGradStep = 0;  // no step: one is used, nothing divides by it
  cell(3, 0, "", forced);
  win::headless::RunUntilIdle();
  EXPECT_EQ(At(h, 60, 10), kGreen) << "a header tiled with the bitmap";
  // The fake face's "A" is a block from x 2 to 8; its shadow lies one pixel right of it.
  int mid = 11;
  EXPECT_EQ(At(h, 5, mid), RGB(0, 0, 0)) << "the text";
  EXPECT_EQ(At(h, 9, mid), kBlue) << "its shadow";
  EXPECT_LT(At(h, 210, 10) & 0xFF, At(h, 290, 10) & 0xFF) << "the header's gradient runs from dark to light";
  EXPECT_EQ(At(h, 60, 2 * 22 + 11), kWhite) << "a data cell keeps its background";
  EXPECT_LT(At(h, 10, 3 * 22 + 11) & 0xFF, At(h, 90, 3 * 22 + 11) & 0xFF) << "unless the gradient is forced";
  gdi::DeleteObject(gdi::HGDIOBJ(tile));
}

}  // namespace
}  // namespace kv::controls
