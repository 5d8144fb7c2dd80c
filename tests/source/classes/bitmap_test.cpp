// Bitmaps with their palettes (the reader's table and damaged files), transparent and stretched draws,
// the bitmap control's scrolling, the fits of client windows and bars, the text table and display texts,
// and window painting with wallpaper and logo.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classes_fixture.h"
#include "platform/gdi/dib.h"
#include "platform/sys/cp949.h"
#include "platform/win/headless.h"
#include "platform/win/res.h"
#include "platform/xbase/dates.h"
#include "source/classes/bitmap.h"

namespace kv::classes {
namespace {

using namespace kv::win;

// A .bmp file built field by field: BITMAPFILEHEADER, BITMAPINFOHEADER, the colour table, the rows.
std::vector<std::uint8_t> BmpFile(int w, int h, int bits, int clrUsed, int tableEntries,
                                  std::uint32_t fill = 0x0000FF) {
  std::vector<std::uint8_t> b;
  auto u16 = [&](unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // Rows are padded to whole 32-bit words, so 8 pixels of 24 bits take (192 + 31) / 32 * 4 = 24
  // bytes, and 8 pixels of 1 bit take 4 bytes.
  int stride = ((w * bits + 31) / 32) * 4;
  // The pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per
  // colour-table entry; a full 256-entry table puts them at 1078.
  std::uint32_t pixelsAt = 14 + 40 + 4 * static_cast<std::uint32_t>(tableEntries);
  b.push_back('B'), b.push_back('M');
  // File size, the two reserved words written as one zero, then the offset of the pixels.
  u32(pixelsAt + static_cast<std::uint32_t>(stride * h)), u32(0), u32(pixelsAt);
  // The height is positive, so the rows are stored bottom-up; one plane and the requested bit
  // count follow.
  u32(40), u32(static_cast<std::uint32_t>(w)), u32(static_cast<std::uint32_t>(h)), u16(1), u16(static_cast<unsigned>(bits));
  // No compression, image size left as 0, 2835 pixels per metre on both axes, then the used-colour
  // count and no count of important colours.
  u32(0), u32(0), u32(2835), u32(2835), u32(static_cast<std::uint32_t>(clrUsed)), u32(0);
  // Entries are written little-endian, so the default fill 0x0000FF puts 0xFF in the first (blue)
  // byte of entry 0; the other entries form a grey ramp.
  for (int i = 0; i < tableEntries; ++i) u32(i == 0 ? fill : static_cast<std::uint32_t>(i * 0x010101));
  b.insert(b.end(), static_cast<std::size_t>(stride * h), 0);  // every pixel takes entry 0 (or black)
  return b;
}

class BitmapTest : public testing::ClassesTest {
 protected:
  void SetUp() override {
    ClassesTest::SetUp();
    // The folder name joins the run's random seed and the test's name, so each test writes to its
    // own folder and TearDown can remove it whole.
    dir_ = std::filesystem::temp_directory_path() /
           ("kvbmp-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    ClassesTest::TearDown();
  }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  std::string Picture(const std::string& name, int w, int h, std::uint32_t rgb) {
    // A picture of one colour written as a .bmp; EXPECT_TRUE lets the test go on and fail later if
    // the write failed.
    gdi::Image img(w, h, false, rgb);
    std::string p = (dir_ / name).string();
    EXPECT_TRUE(gdi::WriteBmpFile(img, p));
    return p;
  }
  std::filesystem::path dir_;
};

TEST_F(BitmapTest, ThePaletteComesOnlyWithMoreThanSixteenColours) {
  struct Case {
    const char* what;
    int bits, clrUsed, table;
    int paletteEntries;  // 0: no palette
  };
  const Case cases[] = {
      {"24 bits", 24, 0, 0, 0},
      {"8 bits, full table", 8, 0, 256, 256},
      {"8 bits, 40 colours used", 8, 40, 40, 40},
      {"8 bits, 12 colours used", 8, 12, 12, 0},
      {"4 bits", 4, 0, 16, 0},
      {"1 bit", 1, 0, 2, 0},
  };
  for (const Case& c : cases) {
    // Every case writes over the same c.bmp, an 8 x 4 picture, and reads it back with no device
    // context.
    BmpPal p = PALBMPREAD(HDC{}, Write("c.bmp", BmpFile(8, 4, c.bits, c.clrUsed, c.table)));
    ASSERT_NE(p.hBitmap, HBITMAP{}) << c.what;
    EXPECT_EQ(NBMPWIDTH(p.hBitmap), 8) << c.what;
    EXPECT_EQ(NBMPHEIGHT(p.hBitmap), 4) << c.what;
    // Tables of 16 entries or fewer give no palette: the 12-colour, 4-bit and 1-bit cases all
    // expect none, while 40 and 256 entries come back whole.
    if (c.paletteEntries == 0) EXPECT_EQ(p.hPalette, HPALETTE{}) << c.what;
    else EXPECT_EQ(gdi::GetPaletteEntries(p.hPalette).size(), static_cast<std::size_t>(c.paletteEntries)) << c.what;
    PALBMPFREE(p);
  }
  // With no used-colour count, 8 bits means 2^8 = 256 colours and 24 bits means no table; a
  // non-zero count, 7 here, wins over the bit depth.
  EXPECT_EQ(DibColourCount(8, 0), 256);
  EXPECT_EQ(DibColourCount(24, 0), 0);
  EXPECT_EQ(DibColourCount(4, 7), 7);
}

TEST_F(BitmapTest, DamagedOrMissingPicturesGiveNothingAndSayWhy) {
  std::vector<std::uint8_t> good = BmpFile(8, 4, 24, 0, 0);
  // The headers take 54 bytes, so cutting at 60 keeps them whole and leaves only 6 of the 96 pixel
  // bytes.
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 60);
  std::vector<std::uint8_t> huge = BmpFile(1, 1, 24, 0, 0);
  // Bytes 18 to 21 are the info header's width, which follows the 14-byte file header and the
  // 4-byte header size.
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width 2^31 - 1
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {{"truncated", Write("t.bmp", truncated)},
                        {"too large", Write("h.bmp", huge)},
                        {"not a picture", Write("n.bmp", {'h', 'e', 'l', 'l', 'o'})},
                        {"missing", (dir_ / "none.bmp").string()}};
  for (const Case& c : cases) {
    std::string why;
    // Each failure must leave both handles empty and put a reason in why.
    BmpPal p = PALBMPREAD(HDC{}, c.path, &why);
    EXPECT_EQ(p.hBitmap, HBITMAP{}) << c.what;
    EXPECT_EQ(p.hPalette, HPALETTE{}) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
  EXPECT_EQ(PALBMPLOAD("NoSuchBitmap").hBitmap, HBITMAP{});
  PALBMPDRAW(HDC{}, 0, 0, HBITMAP{}, HPALETTE{});  // draws nothing, no crash
}

TEST_F(BitmapTest, ATransparentDrawRepaintsTheBackgroundForGoodAndAStretchedOneDoesNot) {
  const COLORREF face = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  auto target = std::make_shared<gdi::Image>(40, 20, false, 0xFFFFFF);
  HDC dc = gdi::CreateSurfaceDC(target, POINT{0, 0}, gdi::Region(RECT{0, 0, 40, 20}));
  gdi::Image pic(4, 4, false, 0x00FF00);  // green background
  pic.At(1, 1) = 0xFF0000;
  HBITMAP bmp = gdi::CreateBitmapFromImage(pic);
  // The position goes row first: 0, 20 places the 8 x 8 stretched copy at x 20, where its green
  // background stays green.
  PALBMPDRAW(dc, 0, 20, bmp, HPALETTE{}, 8, 8, 0, true);  // stretched: transparency does not apply
  EXPECT_EQ(target->At(20, 0), 0x00FF00u);
  // Drawn transparent at its own size, the green background becomes the button face colour, and
  // the red pixel stays.
  PALBMPDRAW(dc, 0, 0, bmp, HPALETTE{}, 4, 0, 0, true);  // a height of 0 draws at its own size
  EXPECT_EQ(gdi::ToColor(target->At(0, 0)), face);
  EXPECT_EQ(target->At(1, 1), 0xFF0000u);
  // An opaque draw at row 10 still shows the face colour at its corner, because the transparent
  // draw changed the bitmap itself.
  PALBMPDRAW(dc, 10, 0, bmp, HPALETTE{}, 0, 0, 0, false);
  EXPECT_EQ(gdi::ToColor(target->At(0, 10)), face) << "the change stays in the bitmap";
  gdi::DeleteObject(bmp);
  gdi::DeleteDC(dc);
}

TEST_F(BitmapTest, PageDownStopsAtTheBottomOfThePicture) {
  PWindow parent = Plain(nullptr, 0, 0, 399, 399);
  TBitmap::Args a;
  a.cBmpFile = sys::Utf8ToCp949(Picture("tall.bmp", 50, 600, 0x336699));
  a.nWidth = 100, a.nHeight = 200, a.lPixel = true, a.oWnd = parent, a.lNoBorder = true;
  auto b = TBitmap::New(a);
  // nHeight() gives the picture's height, 600, while TWindow::nHeight() gives the window's, 200.
  ASSERT_EQ(b->nHeight(), 600);
  ASSERT_EQ(b->TWindow::nHeight(), 200);
  std::vector<int> offsets;
  for (int i = 0; i < 4; ++i) {
    b->PageDown();
    offsets.push_back(b->nX);
  }
  // Each page moves nX by 199, and the third stops at -401 rather than -597; after that, paging
  // down leaves it at -401.
  EXPECT_EQ(offsets, (std::vector<int>{-199, -398, -401, -401}));
  b->PageUp();
  // One page up from the bottom: -401 + 199 = -202.
  EXPECT_EQ(b->nX, -202);
  SendMessage(b->hWnd, WM_VSCROLL, SB_TOP);
  EXPECT_EQ(b->nX, 0);
  SendMessage(b->hWnd, WM_VSCROLL, SB_BOTTOM);
  EXPECT_EQ(b->nX, -401) << "the scroll code for the bottom";
}

TEST_F(BitmapTest, InspectingTheFileAsksForABmpAndLoadsIt) {
  PWindow parent = Plain(nullptr, 0, 0, 199, 199);
  TBitmap::Args a;
  a.oWnd = parent, a.lPixel = true, a.nWidth = 50, a.nHeight = 50;
  auto b = TBitmap::New(a);
  // A member with no inspector gives an empty callable.
  EXPECT_FALSE(b->Inspect("nZoom"));
  auto pick = b->Inspect("cBmpFile");
  ASSERT_TRUE(pick);
  // Clears the recorded dialogs and queues one file answer, so the first pick loads chosen.bmp and
  // the second finds no answer.
  script::ResetCommonDialogs();
  script::AnswerFileDialog(sys::Utf8ToCp949(Picture("chosen.bmp", 9, 7, 0x00FF00)));
  EXPECT_TRUE(pick());
  EXPECT_EQ(NBMPWIDTH(b->hBitmap), 9);
  auto calls = script::TakeCommonDialogs();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].title, "Select a BMP file");
  EXPECT_FALSE(pick()) << "cancelled: nothing loaded";
  EXPECT_EQ(NBMPWIDTH(b->hBitmap), 9);
}

TEST_F(BitmapTest, DefinePrefersTheResourceAndEndFreesAHolder) {
  std::string blue = Picture("blue.bmp", 3, 2, 0x0000FF), red = Picture("red.bmp", 5, 5, 0xFF0000);
  auto mod = std::make_shared<ResourceModule>();
  mod->bitmaps["BLUE"] = blue;
  HINSTANCE h = AddResourceModule(mod);
  SetCurrentResources(h);
  // The module's bitmap is stored under "BLUE" and Define is given "Blue"; the 3-pixel width shows
  // the resource won over the red file.
  auto both = TBitmap::Define("Blue", sys::Utf8ToCp949(red));
  EXPECT_EQ(NBMPWIDTH(both->hBitmap), 3);
  auto file = TBitmap::Define({}, sys::Utf8ToCp949(red) + "  ");
  EXPECT_EQ(NBMPWIDTH(file->hBitmap), 5) << "a file name is trimmed";
  HBITMAP held = file->hBitmap;
  file->End();
  // An object type of 0 shows that End freed the bitmap that the holder owned.
  EXPECT_EQ(gdi::GetObjectType(held), 0);
  auto none = TBitmap::Define({}, "no such file.bmp");
  EXPECT_EQ(none->hBitmap, HBITMAP{});
  // The resource-backed holder is let go before its module is freed.
  both.reset();
  FreeResourceModule(h);
}

TEST_F(BitmapTest, FitsOfClientWindowsAndBars) {
  PWindow top = Plain(nullptr, 0, 0, 199, 299);
  PWindow inner = Plain(top, 10, 10, 109, 209);
  HWND nested = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, inner->hWnd, HMENU{}, 0, nullptr);
  HWND flat = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, top->hWnd, HMENU{}, 0, nullptr);
  RECT ic = inner->GetCliRect(), tc = top->GetCliRect();
  // Returns a window's place in its parent's client coordinates as x, y, width, height.
  auto placed = [](HWND h) {
    RECT r;
    GetWindowRect(h, r);
    POINT a{r.left, r.top};
    ScreenToClient(GetParent(h), a);
    return std::vector<int>{a.x, a.y, r.Width(), r.Height()};
  };
  WNDADJCLIENT(nested, HWND{}, HWND{}, HWND{}, HWND{});
  // Inside a client window the fit sits at 0, 0 and is one pixel taller than the client.
  EXPECT_EQ(placed(nested), (std::vector<int>{0, 0, ic.Width(), ic.Height() + 1}));
  WNDADJCLIENT(flat, HWND{}, HWND{}, HWND{}, HWND{});
  // Directly in a top window the fit spills one pixel past the left and top edges, and grows by 2
  // in width and 3 in height.
  EXPECT_EQ(placed(flat), (std::vector<int>{-1, -1, tc.Width() + 2, tc.Height() + 3}));
  WNDADJCLIENT(flat, HWND{}, HWND{}, HWND{}, HWND{}, false, 2);
  // With a margin of 2 the fit moves in by 2 on every side, so each dimension shrinks by 4.
  EXPECT_EQ(placed(flat), (std::vector<int>{2, 2, tc.Width() - 4, tc.Height() - 4}));
  std::vector<int> before = placed(nested);
  BARADJUST(nested, 0, false, 0);
  BARADJUST(nested, 5, false, 0);
  EXPECT_EQ(placed(nested), before) << "modes 0 and 5 leave the bar where it is";
  BARADJUST(nested, 1, false, 0);
  // Mode 1 pulls the bar one pixel out past the left and top and widens it by 2 beyond the fit's
  // earlier size.
  EXPECT_EQ(placed(nested), (std::vector<int>{-1, -1, ic.Width() + 2, ic.Height() + 1 + 2}));
}

TEST_F(BitmapTest, TextTableAndDisplayTexts) {
  EXPECT_EQ(LANGDRIVER(1), sys::KO("굴림체"));
  EXPECT_EQ(LANGDRIVER(14), sys::KO("상단 (&T)"));
  EXPECT_EQ(LANGDRIVER(19), sys::KO("프린터 설정(&S)"));
  // Index 0 gives an empty text.
  EXPECT_EQ(LANGDRIVER(0), "");
  struct Case {
    xbase::Value v;
    std::string text;
  };
  const Case cases[] = {{xbase::Value::Int(5), "5"},
                        {xbase::Value::Logical(false), ".f."},
                        {xbase::Value::Logical(true), ".t."},
                        {xbase::Value(), ""},
                        {xbase::Value::Char("  as is "), "  as is "},
                        {xbase::Value::Num(-2.5, 2), "-2.50"},
                        {xbase::Value::Array({}), "{ ... }"},
                        {xbase::Value::Obj(std::make_shared<xbase::Object>()), "Object"}};
  // Logicals show as .t. and .f., nil as nothing, characters with their spaces kept, numbers with
  // their decimals, arrays as "{ ... }" and objects as "Object".
  for (const Case& c : cases) EXPECT_EQ(CVALTOCHAR(c.v), c.text);
  EXPECT_TRUE(_GETRECLR_().empty()) << "edit fields keep their own colours";
  EXPECT_FALSE(KV_GETCUR().has_value());
  // 0x0F0F & 0x00FF = 0x000F.
  EXPECT_EQ(_KVAND32(0x0F0F, 0x00FF), 0x000F);
}

TEST_F(BitmapTest, TheWallpaperTilesOverWhatThePaintedClosureDrewAndTheLogoSitsCentred) {
  std::string tile = Picture("tile.bmp", 32, 32, 0x00AA00);
  gdi::Image logo(10, 6, false, 0xFF00FF);  // magenta is its transparent colour
  logo.At(5, 3) = 0x000080;
  std::string logoPath = (dir_ / "logo.bmp").string();
  ASSERT_TRUE(gdi::WriteBmpFile(logo, logoPath));
  // The bottom 69 and right 99 are inclusive, so the client is 100 x 70.
  PWindow w = Plain(nullptr, 0, 0, 69, 99);  // 100 x 70
  w->bPainted = [](HDC dc, TWindow&) {
    RECT r{0, 0, 100, 70};
    HBRUSH red = gdi::CreateSolidBrush(gdi::RGB(255, 0, 0));
    gdi::FillRect(dc, r, red);
    gdi::DeleteObject(red);
    return kNil;
  };
  w->SetWall(sys::Utf8ToCp949(tile));
  w->SetLogo(sys::Utf8ToCp949(logoPath), gdi::RGB(255, 0, 255));
  // Invalidating with erase and updating forces one full paint: the closure's red, then the
  // wallpaper, then the logo.
  InvalidateRect(w->hWnd, nullptr, true);
  UpdateWindow(w->hWnd);
  gdi::Image img = headless::WindowImage(w->hWnd);
  // 100 = 3 * 32 + 4, so a fourth, partial column of tiles is needed to reach x 99.
  EXPECT_EQ(img.At(99, 69), 0x00AA00u) << "the last row and column of copies reach the corner";
  EXPECT_EQ(img.At(0, 0), 0x00AA00u) << "the wallpaper covers the closure's drawing";
  // Centred: (100 - 10) / 2 = 45 and (70 - 6) / 2 = 32, plus the logo pixel's own 5, 3.
  EXPECT_EQ(img.At(45 + 5, 32 + 3), 0x000080u) << "the logo's own pixel, centred";
  EXPECT_EQ(img.At(45, 32), 0x00AA00u) << "its transparent colour shows the wallpaper";
}

}  // namespace
}  // namespace kv::classes
