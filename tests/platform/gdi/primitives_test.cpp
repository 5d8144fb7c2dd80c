// Pixel rules of lines, fills and outlines, the system's shape helpers, clipping and bad handles.
// Covers MoveToEx/LineTo, FillRect, Rectangle, PatBlt, clip rectangles, DRAWLINE, DRAWRECT2, FILLBOX.
// Not here: ellipses and polygons beyond a smoke check (their edge pixels are our own rasteriser's).
#include "gdi_fixture.h"
#include "platform/gdi/drawhelpers.h"

namespace kv::gdi::testing {
namespace {

using Primitives = Canvas;

TEST_F(Primitives, LinesLeaveOutTheirEndPoint) {
  struct Case {
    int top, left, bottom, right;
    const char* picture;
  } cases[] = {
      {1, 1, 1, 1, "......\n......\n......\n......\n"},   // zero length: nothing
      {1, 1, 1, 5, "......\n.####.\n......\n......\n"},   // horizontal: columns 1..4
      {0, 2, 3, 2, "..#...\n..#...\n..#...\n......\n"},   // vertical: rows 0..2
      {0, 0, 3, 3, "#.....\n.#....\n..#...\n......\n"},   // diagonal: (3,3) left out
      {3, 4, 0, 1, "......\n..#...\n...#..\n....#.\n"},   // drawn backwards from (4,3) to (1,0)
  };
  for (const Case& c : cases) {
    FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(WHITE_BRUSH)));
    DRAWLINE(dc_, c.top, c.left, c.bottom, c.right, kRed);
    EXPECT_EQ(Picture(6, 4), c.picture) << c.top << "," << c.left << " -> " << c.bottom << "," << c.right;
  }
}

TEST_F(Primitives, DrawRect2PaintsColumnsZeroAndNineteenRowsZeroAndNine) {
  DRAWRECT2(dc_, 0, 0, 10, 20, kRed);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      bool edge = (y == 0 || y == 9) ? x <= 19 : (y < 10 && (x == 0 || x == 19));
      EXPECT_EQ(GetPixel(dc_, x, y), edge ? kRed : kWhite) << x << "," << y;
    }
}

TEST_F(Primitives, FillBoxRightIsInclusiveBottomExclusive) {
  FILLBOX(dc_, 0, 0, 10, 20, kRed);
  EXPECT_EQ(CountNotWhite(), 21 * 10);
  EXPECT_EQ(GetPixel(dc_, 20, 9), kRed);
  EXPECT_EQ(GetPixel(dc_, 21, 9), kWhite);
  EXPECT_EQ(GetPixel(dc_, 20, 10), kWhite);

  FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(WHITE_BRUSH)));
  FILLBOX(dc_, 2, 5, 8, 4, kRed);  // right = left - 1
  EXPECT_EQ(CountNotWhite(), 0);
}

TEST_F(Primitives, FillRectAndRectangleEdges) {
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(dc_, RECT{1, 1, 4, 3}, red);
  EXPECT_EQ(Picture(6, 4), "......\n.###..\n.###..\n......\n");
  DeleteObject(red);
  FillRect(dc_, RECT{0, 0, 1, 1}, HandleFrom<HBRUSH>(COLOR_BTNSHADOW + 1));  // a colour index stands for its brush
  EXPECT_EQ(GetPixel(dc_, 0, 0), GetSysColor(COLOR_BTNSHADOW));

  FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ oldBrush = SelectObject(dc_, GetStockObject(NULL_BRUSH));
  Rectangle(dc_, 0, 0, 5, 4);
  EXPECT_EQ(Picture(6, 5), "#####.\n#...#.\n#...#.\n#####.\n......\n");
  // Without a pen the fill is one pixel short on the right and at the bottom.
  SelectObject(dc_, GetStockObject(BLACK_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc_, GetStockObject(NULL_PEN));
  FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(WHITE_BRUSH)));
  Rectangle(dc_, 0, 0, 5, 4);
  EXPECT_EQ(Picture(6, 5), "####..\n####..\n####..\n......\n......\n");
  SelectObject(dc_, oldPen);
  SelectObject(dc_, oldBrush);
}

TEST_F(Primitives, ClipRectanglesLimitEveryPrimitive) {
  IntersectClipRect(dc_, 2, 1, 5, 3);
  ExcludeClipRect(dc_, 3, 1, 4, 2);
  FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(dc_, 0, 0), CLR_INVALID);  // reading outside the clip fails, as on Windows
  SelectClipRgn(dc_, 0);
  EXPECT_EQ(Picture(7, 4), ".......\n..#.#..\n..###..\n.......\n");
  FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(CountNotWhite(), 0);
}

TEST_F(Primitives, MappingModeScalesAndSaveRestoreBringsItBack) {
  int saved = SaveDC(dc_);
  KVSETMMODE(dc_, MM_ANISOTROPIC);
  SetWindowExtEx(dc_, 10, 10);
  SetViewportExtEx(dc_, 20, 20);
  FILLBOX(dc_, 0, 0, 2, 1, kRed);  // logical 0..2 x 0..2 -> device 0..4 x 0..4
  RestoreDC(dc_, saved);
  EXPECT_EQ(CountNotWhite(), 16);
  EXPECT_EQ(GetMapMode(dc_), MM_TEXT);
}

TEST_F(Primitives, ShapesSmoke) {
  Ellipse(dc_, 0, 0, 9, 7);
  EXPECT_EQ(GetPixel(dc_, 4, 0), kBlack);  // top of the outline
  EXPECT_EQ(GetPixel(dc_, 0, 0), kWhite);  // corner outside
  EXPECT_EQ(GetPixel(dc_, 9, 3), kWhite);  // right edge left out
  FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(WHITE_BRUSH)));
  POINT tri[3] = {{0, 0}, {8, 0}, {0, 8}};
  SelectObject(dc_, GetStockObject(BLACK_BRUSH));
  Polygon(dc_, tri, 3);
  EXPECT_EQ(GetPixel(dc_, 1, 1), kBlack);
  EXPECT_EQ(GetPixel(dc_, 7, 7), kWhite);
  SelectObject(dc_, GetStockObject(WHITE_BRUSH));
}

TEST_F(Primitives, HatchAndPatternBrushes) {
  HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, kRed);
  FillRect(dc_, RECT{0, 0, 8, 8}, hatch);
  EXPECT_EQ(GetPixel(dc_, 0, 3), kRed);
  EXPECT_EQ(GetPixel(dc_, 0, 4), kWhite);  // gaps take the background colour (opaque mode)
  DeleteObject(hatch);
  // A monochrome 2 x 2 checker pattern: 0 bits take the text colour, 1 bits the background colour.
  const unsigned char bits[] = {0x40, 0, 0x80, 0};  // rows ".#" and "#." (16-bit aligned rows)
  HBITMAP pat = CreateBitmap(2, 2, 1, 1, bits);
  HBRUSH brush = CreatePatternBrush(pat);
  SetTextColor(dc_, kRed);
  SetBkColor(dc_, kWhite);
  FillRect(dc_, RECT{0, 0, 4, 2}, brush);
  EXPECT_EQ(Picture(4, 2), "#.#.\n.#.#\n");
  DeleteObject(brush);
  DeleteObject(pat);
}

TEST_F(Primitives, BadHandlesAndSizesDoNothing) {
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  DeleteObject(pen);
  EXPECT_EQ(SelectObject(dc_, pen), nullptr);    // deleted
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(LineTo(0, 5, 5));
  EXPECT_EQ(FillRect(dc_, RECT{0, 0, 4, 4}, 0), 0);
  EXPECT_FALSE(BitBlt(dc_, 0, 0, 4, 4, 0, 0, 0, SRCCOPY));  // a source is needed
  EXPECT_TRUE(BitBlt(dc_, 0, 0, 4, 4, 0, 0, 0, BLACKNESS));  // none needed
  EXPECT_EQ(CountNotWhite(), 16);
  EXPECT_EQ(CreateBitmap(-3, 4, 1, 32), nullptr);
  EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32), nullptr);
  EXPECT_EQ(GetPixel(dc_, -1, 0), CLR_INVALID);
  EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_FALSE(DeleteObject(bmp_));  // still selected
  FILLBOX(0, 0, 0, 10, 10, kRed);
  DRAWLINE(HandleFrom<HDC>(12345), 0, 0, 10, 10, kRed);
}

}  // namespace
}  // namespace kv::gdi::testing

namespace kv::gdi::testing {
namespace {

// Wild coordinates and sizes from a caller cost no more than ordinary ones and draw what shows.
TEST_F(Primitives, WildCoordinatesStayCheapAndClipped) {
  HPEN wide = CreatePen(PS_SOLID, 3, kRed);
  MoveToEx(dc_, -1000000000, 5, nullptr);
  LineTo(dc_, 1000000000, 5);  // two billion steps long, a few dozen walked
  EXPECT_EQ(GetPixel(dc_, 0, 5), kBlack);
  EXPECT_EQ(GetPixel(dc_, kW - 1, 5), kBlack);
  HGDIOBJ old = SelectObject(dc_, wide);
  MoveToEx(dc_, 3, -1000000000, nullptr);
  LineTo(dc_, 3, 1000000000);
  EXPECT_EQ(GetPixel(dc_, 3, 10), kRed);
  SelectObject(dc_, old);
  DeleteObject(wide);
  Ellipse(dc_, -1000000000, -1000000000, 1000000000, 1000000000);
  POINT far[3] = {{-1000000000, -1000000000}, {1000000000, 0}, {0, 1000000000}};
  Polygon(dc_, far, 3);
  HFONT huge = CreateFont(-2000000000, 0, 0, 0, 0, false, false, false, 0, 0, 0, 0, 0, kFakeFace);
  HGDIOBJ oldFont = SelectObject(dc_, huge);
  EXPECT_TRUE(TextOut(dc_, 0, 0, std::string(5000, 'x')));
  SelectObject(dc_, oldFont);
  DeleteObject(huge);
}

// A wide line touches each pixel once: inverting with it covers the same pixels as painting with it.
TEST_F(Primitives, WidePenTouchesEachPixelOnce) {
  HPEN wide = CreatePen(PS_SOLID, 5, kRed);
  HGDIOBJ old = SelectObject(dc_, wide);
  auto draw = [&](int rop) {
    FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(WHITE_BRUSH)));
    SetROP2(dc_, rop);
    MoveToEx(dc_, 3, 4, nullptr);
    LineTo(dc_, 25, 17);
    return Picture(kW, kH);
  };
  const std::string painted = draw(R2_COPYPEN), inverted = draw(R2_NOT);
  EXPECT_NE(painted.find('#'), std::string::npos);
  EXPECT_EQ(inverted, painted);
  SetROP2(dc_, R2_COPYPEN);
  SelectObject(dc_, old);
  DeleteObject(wide);
}

// A wide pen's polyline and polygon are one shape: their strokes overlap at the joins, yet each pixel is
// touched once, so inverting with them covers what painting covers, for a pen drawn stamp by stamp and for
// one wider than the picture (drawn by its outline).
TEST_F(Primitives, WidePenFiguresTouchEachPixelOnce) {
  const POINT zigzag[] = {{3, 4}, {25, 17}, {6, 20}, {28, 3}};
  for (int width : {5, 9, 200}) {
    for (bool closed : {false, true}) {
      SCOPED_TRACE((closed ? "polygon, pen " : "polyline, pen ") + std::to_string(width));
      HPEN wide = CreatePen(PS_SOLID, width, kRed);
      HGDIOBJ old = SelectObject(dc_, wide);
      HGDIOBJ oldBrush = SelectObject(dc_, GetStockObject(NULL_BRUSH));
      auto draw = [&](int rop) {
        FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(WHITE_BRUSH)));
        SetROP2(dc_, rop);
        closed ? Polygon(dc_, zigzag, 4) : Polyline(dc_, zigzag, 4);
        return Picture(kW, kH);
      };
      const std::string painted = draw(R2_COPYPEN), inverted = draw(R2_NOT);
      EXPECT_NE(painted.find('#'), std::string::npos);
      EXPECT_EQ(inverted, painted);
      SetROP2(dc_, R2_COPYPEN);
      SelectObject(dc_, oldBrush);
      SelectObject(dc_, old);
      DeleteObject(wide);
    }
  }
}

TEST_F(Primitives, DashedPenPattern) {
  HPEN dot = CreatePen(PS_DOT, 1, kRed);
  HGDIOBJ old = SelectObject(dc_, dot);
  SetBkMode(dc_, TRANSPARENT);
  MoveToEx(dc_, 0, 0, nullptr);
  LineTo(dc_, 12, 0);
  EXPECT_EQ(Picture(13, 1), "###...###....\n");
  SelectObject(dc_, old);
  DeleteObject(dot);
}

}  // namespace
}  // namespace kv::gdi::testing
