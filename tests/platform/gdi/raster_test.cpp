// Raster operations on 2 x 2 pictures (truth tables), colour <-> monochrome conversion, stretching, and
// the transparent-bitmap helpers TRANBITMAP and DRAWTRBMP.
#include "gdi_fixture.h"
#include "platform/gdi/drawhelpers.h"

namespace kv::gdi::testing {
namespace {

// A 2 x 2 colour bitmap from four pixels, in reading order.
HBITMAP Quad(COLORREF a, COLORREF b, COLORREF c, COLORREF d) {
  Image img(2, 2);
  // Pixels go in row by row, so a and b are the top row and c and d the bottom row, the order Bits
  // reads them back in.
  img.px = {ToPixel(a), ToPixel(b), ToPixel(c), ToPixel(d)};
  return CreateBitmapFromImage(img);
}

// Reads each pixel as '0' for black, '1' for white and '?' for anything else, so a stray colour
// fails the comparison. Black, white, black, white gives "0101".
std::string Bits(const Image& img) {
  std::string s;
  for (std::uint32_t v : img.px) s += v == 0 ? '0' : v == 0xFFFFFF ? '1' : '?';
  return s;
}

class Raster : public Canvas {};

TEST_F(Raster, TruthTablesOfTheRasterOperations) {
  // Source S = 0101 and destination D = 0011 (in reading order), pattern P = white (1) or black (0).
  constexpr COLORREF W = kWhite, B = kBlack;
  // Each case blits S onto D through the named raster operation, with a solid brush of the given
  // colour as pattern. For SRCERASE, S AND NOT D is 0101 AND 1100, which gives "0100".
  struct Case {
    const char* name;
    std::uint32_t rop;
    COLORREF pattern;
    const char* expected;
  } cases[] = {
      {"SRCCOPY", SRCCOPY, B, "0101"},    {"SRCAND", SRCAND, B, "0001"},        {"SRCPAINT", SRCPAINT, B, "0111"},
      {"SRCINVERT", SRCINVERT, B, "0110"}, {"NOTSRCCOPY", NOTSRCCOPY, B, "1010"}, {"SRCERASE", SRCERASE, B, "0100"},
      {"DSTINVERT", DSTINVERT, B, "1100"}, {"PATCOPY", PATCOPY, W, "1111"},     {"PATINVERT", PATINVERT, W, "1100"},
      {"MERGECOPY", MERGECOPY, W, "0101"}, {"BLACKNESS", BLACKNESS, W, "0000"}, {"WHITENESS", WHITENESS, B, "1111"},
  };
  for (const Case& c : cases) {
    // Both bitmaps are made anew for each case, since the blit overwrites dst and a reused one
    // would carry the last result into the next case.
    HBITMAP src = Quad(B, W, B, W), dst = Quad(B, B, W, W);
    HDC sdc = CreateCompatibleDC(0), ddc = CreateCompatibleDC(0);
    HGDIOBJ os = SelectObject(sdc, src), od = SelectObject(ddc, dst);
    HBRUSH brush = CreateSolidBrush(c.pattern);
    HGDIOBJ ob = SelectObject(ddc, brush);
    BitBlt(ddc, 0, 0, 2, 2, sdc, 0, 0, c.rop);
    // The old objects go back in before dst is read and before anything is deleted, so nothing is
    // still selected into a context when it is freed.
    SelectObject(ddc, ob);
    SelectObject(sdc, os);
    SelectObject(ddc, od);
    EXPECT_EQ(Bits(GetBitmapImage(dst)), c.expected) << c.name;
    DeleteObject(brush);
    DeleteDC(sdc);
    DeleteDC(ddc);
    DeleteObject(src);
    DeleteObject(dst);
  }
}

TEST_F(Raster, ColourToMonoByBackgroundAndMonoToColourByTextAndBackground) {
  HBITMAP colour = Quad(kRed, kWhite, kRed, kBlack);
  HBITMAP mono = CreateBitmap(2, 2, 1, 1);
  HDC cdc = CreateCompatibleDC(0), mdc = CreateCompatibleDC(0);
  HGDIOBJ oc = SelectObject(cdc, colour), om = SelectObject(mdc, mono);
  SetBkColor(cdc, kRed);  // the source's background colour becomes 1
  BitBlt(mdc, 0, 0, 2, 2, cdc, 0, 0, SRCCOPY);
  EXPECT_EQ(Bits(GetBitmapImage(mono)), "1010");
  // Back to colour: 0 takes the destination's text colour, 1 its background colour.
  SetTextColor(dc_, RGB(0, 0, 255));
  SetBkColor(dc_, RGB(0, 255, 0));
  BitBlt(dc_, 0, 0, 2, 2, mdc, 0, 0, SRCCOPY);
  // Pixel (0, 0) is 1 in the mono bitmap and so takes green, the background colour. Pixel (1, 0)
  // is 0 and takes blue, the text colour.
  EXPECT_EQ(GetPixel(dc_, 0, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc_, 1, 0), RGB(0, 0, 255));
  SelectObject(cdc, oc);
  SelectObject(mdc, om);
  DeleteDC(cdc);
  DeleteDC(mdc);
  DeleteObject(colour);
  DeleteObject(mono);
}

TEST_F(Raster, NewMemoryContextIsMonochromeSoCompatibleBitmapsAreToo) {
  HDC mem = CreateCompatibleDC(0);
  HBITMAP b = CreateCompatibleBitmap(mem, 4, 4);
  BITMAP info;
  ASSERT_TRUE(GetObject(b, info));
  EXPECT_EQ(info.bmBitsPixel, 1);
  HBITMAP c = CreateCompatibleBitmap(dc_, 4, 4);
  ASSERT_TRUE(GetObject(c, info));
  EXPECT_EQ(info.bmBitsPixel, 32);
  DeleteObject(b);
  DeleteObject(c);
  DeleteDC(mem);
}

TEST_F(Raster, StretchDoublesAndMirrors) {
  HBITMAP src = Quad(kRed, kWhite, kWhite, kBlack);
  HDC sdc = CreateCompatibleDC(0);
  HGDIOBJ os = SelectObject(sdc, src);
  // COLORONCOLOR drops or repeats pixels without blending, so the stretched pixels keep exact
  // colours for the equality checks.
  SetStretchBltMode(dc_, COLORONCOLOR);
  StretchBlt(dc_, 0, 0, 4, 4, sdc, 0, 0, 2, 2, SRCCOPY);
  // Each source pixel becomes a 2 x 2 block: red at rows and columns 0..1, black at 2..3, white
  // elsewhere. The fifth row and column stay blank.
  EXPECT_EQ(Picture(5, 5), "##...\n##...\n..##.\n..##.\n.....\n");
  EXPECT_EQ(GetPixel(dc_, 1, 1), kRed);
  EXPECT_EQ(GetPixel(dc_, 3, 3), kBlack);
  StretchBlt(dc_, 10, 0, -2, 2, sdc, 0, 0, 2, 2, SRCCOPY);  // mirrored: columns 8 and 9
  // A width of -2 from x = 10 covers columns 8..9 reversed, so source column 0 lands in column 9
  // and the black source pixel (1, 1) lands at (8, 1).
  EXPECT_EQ(GetPixel(dc_, 9, 0), kRed);
  EXPECT_EQ(GetPixel(dc_, 8, 1), kBlack);
  SelectObject(sdc, os);
  DeleteDC(sdc);
  DeleteObject(src);
}

TEST_F(Raster, TranBitmapWithoutTransparentPixelsGivesAnEmptyMaskAndAnOpaqueDraw) {
  HBITMAP bmp = Quad(kRed, kRed, kRed, kRed);
  HBITMAP mask = TRANBITMAP(bmp, RGB(0, 255, 0));
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(Bits(GetBitmapImage(mask)), "0000");
  DRAWTRBMP(dc_, bmp, mask, 3, 3, 2, 2, 0, 0);
  // Only the four red pixels at (3..4, 3..4) differ from the white canvas.
  EXPECT_EQ(CountNotWhite(), 4);
  EXPECT_EQ(GetPixel(dc_, 4, 4), kRed);
  DeleteObject(mask);
  DeleteObject(bmp);
}

TEST_F(Raster, TranBitmapBlackensTheKeyAndDrawTrBmpLeavesItsPixels) {
  constexpr COLORREF kKey = RGB(0, 255, 0);
  HBITMAP bmp = Quad(kKey, kRed, kRed, kKey);
  HBITMAP mask = TRANBITMAP(bmp, kKey);
  EXPECT_EQ(Bits(GetBitmapImage(mask)), "1001");
  // TRANBITMAP writes into bmp itself: key pixels become black, so a later call no longer finds
  // them.
  EXPECT_EQ(GetBitmapImage(bmp).px[0], 0u);  // key pixels blackened in place
  // A grey ground lets a transparent pixel be told apart from the white the canvas starts with.
  FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(GRAY_BRUSH)));
  DRAWTRBMP(dc_, bmp, mask, 0, 0, 2, 2, 0, 0);
  EXPECT_EQ(GetPixel(dc_, 0, 0), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(dc_, 1, 0), kRed);
  EXPECT_EQ(GetTextColor(dc_), kBlack);  // colours restored
  DeleteObject(mask);
  DeleteObject(bmp);
}

TEST_F(Raster, BlackKeyLeavesTheBitmapAndDoesNotDrawBlack) {
  HBITMAP bmp = Quad(kBlack, kRed, kRed, kRed);
  Image before = GetBitmapImage(bmp);
  HBITMAP mask = TRANBITMAP(bmp, kBlack);
  EXPECT_EQ(GetBitmapImage(bmp).px, before.px);
  DRAWTRBMP(dc_, bmp, mask, 0, 0, 2, 2, 0, 0);
  // The black key pixel still counts as transparent, so the canvas stays white there.
  EXPECT_EQ(GetPixel(dc_, 0, 0), kWhite);
  DeleteObject(mask);
  DeleteObject(bmp);
}

TEST_F(Raster, DrawTrBmpSourceOffsetTakesMaskFromTheSameOffset) {
  constexpr COLORREF kKey = RGB(0, 255, 0);
  HBITMAP bmp = Quad(kRed, kKey, kBlack, kRed);  // right column: key over red
  HBITMAP mask = TRANBITMAP(bmp, kKey);
  // Source offset (1, 0) with width 1 and height 2 takes the right column, key above red, to (5,
  // 5) and (5, 6).
  DRAWTRBMP(dc_, bmp, mask, 5, 5, 1, 2, 1, 0);
  EXPECT_EQ(GetPixel(dc_, 5, 5), kWhite);  // key: destination stays
  EXPECT_EQ(GetPixel(dc_, 5, 6), kRed);
  EXPECT_EQ(CountNotWhite(), 1);
  // Calling TRANBITMAP again treats the blackened pixels as opaque black (documented misuse).
  HBITMAP mask2 = TRANBITMAP(bmp, kKey);
  // The first call turned the key pixel black, so no pixel matches the key any more.
  EXPECT_EQ(Bits(GetBitmapImage(mask2)), "0000");
  DeleteObject(mask2);
  DeleteObject(mask);
  DeleteObject(bmp);
}

TEST_F(Raster, RegionsCombine) {
  HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), d = CreateRectRgn(0, 0, 0, 0);
  // a and b are 4 x 4 squares sharing the square (2..4, 2..4). The union is 16 + 16 - 4 = 28
  // pixels, and the symmetric difference is 28 - 4 = 24.
  EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_EQ(RegionOf(d)->Area(), 28);
  EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), SIMPLEREGION);
  EXPECT_EQ(CombineRgn(d, a, b, RGN_XOR), COMPLEXREGION);
  EXPECT_EQ(RegionOf(d)->Area(), 24);
  EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
  // An unknown region handle makes the call fail with RGN_ERROR.
  EXPECT_EQ(CombineRgn(d, a, HandleFrom<HRGN>(999999), RGN_OR), RGN_ERROR);
  SelectClipRgn(dc_, b);
  FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(BLACK_BRUSH)));
  SelectClipRgn(dc_, 0);
  // With b as the clip region, only its 16 pixels are filled black.
  EXPECT_EQ(CountNotWhite(), 16);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(d);
}

}  // namespace
}  // namespace kv::gdi::testing


namespace kv::gdi {
namespace {

TEST(Palettes, KeptAsDataAndInertOnTrueColour) {
  // Comparing the live object count before and after shows that the palette and the context leave
  // nothing behind.
  long before = LiveObjectCount();
  HPALETTE pal = CreatePalette({{255, 0, 0, 0}, {0, 0, 255, 0}, {128, 128, 128, 0}});
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(GetPaletteEntries(pal).size(), 3u);
  // RGB(10, 10, 240) lies nearest the blue entry at index 1, and RGB(120, 130, 120) nearest the
  // grey entry at index 2.
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(10, 10, 240)), 1);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(120, 130, 120)), 2);
  HDC dc = CreateCompatibleDC(0);
  HPALETTE old = SelectPalette(dc, pal, false);
  EXPECT_NE(old, nullptr);
  EXPECT_EQ(RealizePalette(dc), 0);
  SelectPalette(dc, old, false);
  DeleteDC(dc);
  EXPECT_EQ(CreatePalette({}), nullptr);
  EXPECT_EQ(GetNearestPaletteIndex(HandleFrom<HPALETTE>(12345), 0), -1);
  DeleteObject(pal);
  EXPECT_EQ(LiveObjectCount(), before);
}

}  // namespace
}  // namespace kv::gdi
