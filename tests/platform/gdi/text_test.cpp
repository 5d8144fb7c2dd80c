// Text with the fake-metrics face (exact pixels, DrawText flags), MAKEFONT's face rules, EZCREATEFONT,
// KV_HANCHK and the file helpers, and one Korean/English line with real fonts against a kept picture.
#include <filesystem>
#include <fstream>

#include "gdi_fixture.h"
#include "platform/gdi/drawhelpers.h"
#include "platform/sys/cp949.h"

namespace kv::gdi::testing {
namespace {

using sys::KO;

class Text : public Canvas {
 protected:
  void SetUp() override {
    Canvas::SetUp();
    font_ = CreateFont(-10, 0, 0, 0, 0, false, false, false, 0, 0, 0, 0, 0, kFakeFace);  // 5 x 10 cells, ascent 8
    oldFont_ = SelectObject(dc_, font_);
  }
  void TearDown() override {
    SelectObject(dc_, oldFont_);
    DeleteObject(font_);
    Canvas::TearDown();
  }
  // Leftmost and topmost non-white pixel.
  POINT FirstInk() const {
    POINT p{-1, -1};
    for (int x = 0; x < kW && p.x < 0; ++x)
      for (int y = 0; y < kH; ++y)
        if (GetPixel(dc_, x, y) != kWhite) p.x = x;
    for (int y = 0; y < kH && p.y < 0; ++y)
      for (int x = 0; x < kW; ++x)
        if (GetPixel(dc_, x, y) != kWhite) p.y = y;
    return p;
  }
  HFONT font_ = 0;
  HGDIOBJ oldFont_ = 0;
};

TEST_F(Text, FakeFaceMetricsAndExtents) {
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(dc_, tm));
  EXPECT_EQ(tm.tmHeight, 10);
  EXPECT_EQ(tm.tmAscent, 8);
  EXPECT_EQ(tm.tmAveCharWidth, 5);
  SIZE s;
  ASSERT_TRUE(GetTextExtentPoint32(dc_, "AB" + KO("한"), s));
  EXPECT_EQ(s, (SIZE{20, 10}));  // a Hangul syllable is two cells
}

TEST_F(Text, TextOutDrawsCellsAndOpaqueBackground) {
  SetBkMode(dc_, TRANSPARENT);
  TextOut(dc_, 2, 3, "I ");
  // One glyph box: columns 2..5, rows 4..10 (top + 1 up to the baseline); the blank draws nothing.
  EXPECT_EQ(CountNotWhite(), 4 * 7);
  EXPECT_EQ(FirstInk(), (POINT{2, 4}));
  FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, kRed);
  TextOut(dc_, 0, 0, " ");
  EXPECT_EQ(CountNotWhite(), 5 * 10);
}

TEST_F(Text, AlignmentMovesTheBox) {
  SetBkMode(dc_, TRANSPARENT);
  struct Case {
    unsigned align;
    POINT ink;
  } cases[] = {{TA_LEFT | TA_TOP, {10, 11}},
               {TA_RIGHT | TA_TOP, {5, 11}},
               {TA_CENTER | TA_TOP, {8, 11}},
               {TA_LEFT | TA_BASELINE, {10, 3}},
               {TA_LEFT | TA_BOTTOM, {10, 1}}};
  for (const Case& c : cases) {
    FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(WHITE_BRUSH)));
    SetTextAlign(dc_, c.align);
    TextOut(dc_, 10, 10, "X");
    EXPECT_EQ(FirstInk(), c.ink) << c.align;
  }
}

TEST_F(Text, ExtTextOutOpaqueWithEmptyTextErases) {
  SetBkColor(dc_, kRed);
  RECT r{1, 1, 4, 3};
  ExtTextOut(dc_, 0, 0, ETO_OPAQUE, &r, "");
  EXPECT_EQ(CountNotWhite(), 6);
  FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc_, TRANSPARENT);
  RECT clip{0, 0, 3, 30};
  ExtTextOut(dc_, 0, 0, ETO_CLIPPED, &clip, "XX");
  EXPECT_EQ(CountNotWhite(), 3 * 7);
}

TEST_F(Text, DrawTextFlags) {
  SetBkMode(dc_, TRANSPARENT);
  struct Case {
    unsigned flags;
    POINT ink;
    int answer;
  } cases[] = {
      {DT_LEFT | DT_SINGLELINE, {2, 3}, 10},
      {DT_CENTER | DT_SINGLELINE, {7, 3}, 10},       // (20 - 10) / 2 = 5 from the left of 2..22
      {DT_RIGHT | DT_SINGLELINE, {12, 3}, 10},
      {DT_VCENTER | DT_SINGLELINE, {2, 8}, 15},      // 5 down; the answer is that offset plus the height
      {DT_BOTTOM | DT_SINGLELINE, {2, 13}, 20},
  };
  for (const Case& c : cases) {
    FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(WHITE_BRUSH)));
    RECT r{2, 2, 22, 22};
    EXPECT_EQ(DrawText(dc_, "XY", r, c.flags), c.answer) << c.flags;
    EXPECT_EQ(FirstInk(), c.ink) << c.flags;
  }
  RECT calc{0, 0, 0, 0};
  EXPECT_EQ(DrawText(dc_, "ab\r\nabcd", calc, DT_CALCRECT), 20);
  EXPECT_EQ(calc, (RECT{0, 0, 20, 20}));
  calc = RECT{0, 0, 0, 0};
  DrawText(dc_, "a&&b&c", calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.right, 20);  // "a&bc"
  calc = RECT{0, 0, 0, 0};
  DrawText(dc_, "a&&b&c", calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(calc.right, 30);
  calc = RECT{0, 0, 25, 0};
  DrawText(dc_, "aa bb cc", calc, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(calc.bottom, 20);  // "aa bb" and "cc"
}

TEST_F(Text, PrefixUnderlinesTheMarkedCharacter) {
  SetBkMode(dc_, TRANSPARENT);
  RECT r{0, 0, 30, 20};
  DrawText(dc_, "a&b", r, DT_SINGLELINE);
  // The underline sits one row below the baseline under the second cell (columns 5..9).
  EXPECT_NE(GetPixel(dc_, 6, 9), kWhite);
  EXPECT_EQ(GetPixel(dc_, 2, 9), kWhite);
}

TEST_F(Text, LoneLeadByteAndLongFaceAreSafe) {
  SetBkMode(dc_, TRANSPARENT);
  std::string bad = "A\xC7";  // a lead byte with nothing after it
  EXPECT_TRUE(TextOut(dc_, 0, 0, bad));
  HFONT real = CreateFont(-12, 0, 0, 0, 0, false, false, false, 0, 0, 0, 0, 0, "");
  HGDIOBJ old = SelectObject(dc_, real);
  EXPECT_TRUE(TextOut(dc_, 0, 0, bad));
  SIZE s;
  EXPECT_TRUE(GetTextExtentPoint32(dc_, bad, s));
  EXPECT_GT(s.cx, 0);
  SelectObject(dc_, old);
  DeleteObject(real);
  HFONT longFace = CreateFont(-12, 0, 0, 0, 0, false, false, false, 0, 0, 0, 0, 0, std::string(40, 'F'));
  LOGFONT lf;
  ASSERT_TRUE(GetObject(longFace, lf));
  EXPECT_EQ(lf.lfFaceName.size(), 31u);
  DeleteObject(longFace);
  // Cutting Korean names keeps whole characters: 16 syllables are 32 bytes, 15 fit.
  std::string ko;
  for (int i = 0; i < 16; ++i) ko += KO("가");
  HFONT koFace = CreateFont(-12, 0, 0, 0, 0, false, false, false, 0, 0, 0, 0, 0, ko);
  ASSERT_TRUE(GetObject(koFace, lf));
  EXPECT_EQ(lf.lfFaceName.size(), 30u);
  DeleteObject(koFace);
}

TEST(MakeFont, FaceRules) {
  struct Case {
    int size;
    std::string face;
    int height, weight, charSet, pitch;
    std::string keptFace;
  } cases[] = {
      {10, "", -13, 0, 129, 0x31, KO("굴림체")},
      {10, "arial", -13, 0, 0, 0x22, "arial"},
      {12, "SimSun", -15, 0, 134, 0x02, "SimSun"},
      {10, "system", -13, 700, 129, 0x12, "system"},
      {10, KO("굴림"), -13, 0, 129, 0x32, KO("굴림")},
      {10, KO("바탕체"), -13, 0, 129, 0x11, KO("바탕체")},
      {10, "mingliu", -13, 0, 136, 0x31, "MingLiU"},
      {10, "Courier New", -13, 0, 0, 0x31, "Courier New"},
      {10, KO("코믹"), -13, 0, 0, 0x42, KO("코믹")},
  };
  for (const Case& c : cases) {
    LOGFONT lf = MAKEFONTSPEC(c.size, c.face, 0, 0, 0, 0);
    EXPECT_EQ(lf.lfHeight, c.height) << c.face;
    EXPECT_EQ(lf.lfWeight, c.weight) << c.face;
    EXPECT_EQ(lf.lfCharSet, c.charSet) << c.face;
    EXPECT_EQ(lf.lfPitchAndFamily, c.pitch) << c.face;
    EXPECT_EQ(lf.lfFaceName, c.keptFace) << c.face;
  }
  LOGFONT v = MAKEFONTSPEC(10, "", 1, 1, 1, 1);
  EXPECT_EQ(v.lfWeight, 700);
  EXPECT_EQ(v.lfEscapement, 900);
  EXPECT_EQ(v.lfOrientation, 900);
  EXPECT_EQ(v.lfOutPrecision, 3);
  EXPECT_EQ(v.lfClipPrecision, 2);
  EXPECT_EQ(v.lfQuality, 1);
  long before = LiveObjectCount();
  HFONT f = MAKEFONT(10, "arial", 0, 0, 0, 0);
  LOGFONT got;
  ASSERT_TRUE(GetObject(f, got));
  EXPECT_EQ(got, MAKEFONTSPEC(10, "arial", 0, 0, 0, 0));
  DELFONT(f);
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(EzCreateFont, TenthsOfAPointForTheDevice) {
  auto img = std::make_shared<Image>(100, 100);
  HDC dc = CreateSurfaceDC(img, {0, 0}, Region(RECT{0, 0, 100, 100}));
  SetDeviceResolution(dc, 600, 600, 0, 0);
  HFONT f = EZCREATEFONT(dc, "Arial", 120, 0, 1 | 4, true, 0);
  LOGFONT lf;
  ASSERT_TRUE(GetObject(f, lf));
  EXPECT_EQ(lf.lfHeight, -100);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfItalic, 0);
  DeleteObject(f);
  // A height of 0 with a width would divide by zero: the natural width is kept.
  HFONT z = EZCREATEFONT(dc, kFakeFace, 0, 120, 0, true, 0);
  ASSERT_TRUE(GetObject(z, lf));
  EXPECT_EQ(lf.lfWidth, 0);
  DeleteObject(z);
  // With a width: the average width scaled by width/height (fake face: 50 px wide for a 100 px height).
  HFONT w = EZCREATEFONT(dc, kFakeFace, 120, 60, 0, true, 0);
  ASSERT_TRUE(GetObject(w, lf));
  EXPECT_EQ(lf.lfWidth, 25);
  DeleteObject(w);
  EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), GM_COMPATIBLE);  // the context's state was restored
  DeleteDC(dc);
}

TEST(HanChk, CutPositions) {
  std::string ko = KO("한");
  struct Case {
    std::string text;
    int n, expected;
  } cases[] = {{"ABC", 2, 0}, {ko, 1, 1}, {ko, 2, 2}, {ko, 0, 0}, {ko, -3, 0}, {"A" + ko + ko, 4, 1},
               {"A" + ko + ko, 5, 2}, {ko, 9, 0}};
  for (const Case& c : cases) EXPECT_EQ(KV_HANCHK(c.text, c.n), c.expected) << c.n;
}

TEST(FileHelpers, EraseIsSilentAndAttributesToggleWriting) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("kv_gdi_files_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string file = (dir / "a.txt").string();
  std::ofstream(file) << "x";
  EXPECT_TRUE(KV_SETFILEATTRIBUTES(file, 1));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_TRUE(KV_SETFILEATTRIBUTES(file, 128));
  EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
  KV_FERASE(file);
  EXPECT_FALSE(fs::exists(file));
  KV_FERASE(file);  // missing: nothing happens
  EXPECT_FALSE(KV_SETFILEATTRIBUTES(file, 128));
  fs::remove_all(dir);
}

// Korean and English with the installed faces, against a picture kept with the tests. Anti-aliasing
// and hinting may move a little between library versions, hence the tolerance.
TEST(RealFonts, KoreanAndEnglishLineMatchesTheKeptPicture) {
  auto img = std::make_shared<Image>(240, 60, false, 0xFFFFFF);
  HDC dc = CreateSurfaceDC(img, {0, 0}, Region(RECT{0, 0, 240, 60}));
  HFONT ko = CreateFont(-16, 0, 0, 0, 0, false, false, false, HANGUL_CHARSET, 0, 0, 0, 0x31, KO("굴림체"));
  HFONT en = CreateFont(-16, 0, 0, 0, 700, false, false, false, 0, 0, 0, 0, 0x22, "Arial");
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, ko);
  SetTextColor(dc, RGB(0, 0, 128));
  TextOut(dc, 4, 4, KO("통계 분석 결과입니다"));
  SelectObject(dc, en);
  SetTextColor(dc, RGB(128, 0, 0));
  TextOut(dc, 4, 32, "Statistical report");
  SelectObject(dc, old);
  DeleteObject(ko);
  DeleteObject(en);
  DeleteDC(dc);
  std::string kept = std::string(KV_SOURCE_DIR) + "/tests/platform/gdi/golden/text_ko_en.png";
  if (std::getenv("KV_UPDATE_GOLDEN")) {
    ASSERT_TRUE(WritePng(*img, kept));
  }
  WritePng(*img, "text_ko_en.actual.png");  // left in the test's scratch folder for inspection
  Image want = ReadPng(kept);
  ASSERT_GT(want.width, 0) << "missing " << kept;
  // Ink exists in both lines, and at most a few hundred pixels differ by more than a third of the range.
  EXPECT_LT(CountDifferentPixels(*img, want, 85), 200);
  long ink = 0;
  for (std::uint32_t p : img->px) ink += p != 0xFFFFFF;
  EXPECT_GT(ink, 300);
}

// Texts drawn again come from the kept layouts and pictures: each draws exactly as when first laid out,
// whichever texts and fonts were drawn before it, so a kept picture is never taken for another font's.
TEST(RealFonts, KeptTextsDrawExactlyAsNewOnes) {
  struct Case {
    const char* name;
    LOGFONT lf;
  };
  auto font = [](int height, int weight, bool italic, bool underline, bool strikeOut, int width, const char* face) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfFaceName = face;
    return lf;
  };
  const Case cases[] = {
      {"plain", font(-14, 400, false, false, false, 0, "NanumGothic")},
      {"underlined", font(-14, 400, false, true, false, 0, "NanumGothic")},
      {"struck out", font(-14, 400, false, false, true, 0, "NanumGothic")},
      {"italic", font(-14, 400, true, false, false, 0, "NanumGothic")},
      {"bold", font(-14, 700, false, false, false, 0, "NanumGothic")},
      {"larger", font(-18, 400, false, false, false, 0, "NanumGothic")},
      {"narrower", font(-14, 400, false, false, false, 5, "NanumGothic")},
      {"another face", font(-14, 400, false, false, false, 0, "Liberation Serif")},
  };
  const std::string text = "Mean " + KO("평균") + " 12.5";
  struct Drawn {
    Image picture;
    SIZE extent{};
  };
  auto draw = [&](const LOGFONT& lf) {
    auto img = std::make_shared<Image>(160, 40, false, 0xFFFFFF);
    HDC dc = CreateSurfaceDC(img, {0, 0}, Region(RECT{0, 0, 160, 40}));
    HFONT f = CreateFontIndirect(lf);
    HGDIOBJ old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    Drawn d;
    GetTextExtentPoint32(dc, text, d.extent);
    TextOut(dc, 3, 5, text);
    RECT r{3, 20, 157, 38};
    DrawText(dc, "&" + text, r, DT_SINGLELINE | DT_RIGHT);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
    d.picture = *img;
    return d;
  };
  std::vector<Drawn> fresh;
  for (const Case& c : cases) {
    ForgetTextLayouts();
    fresh.push_back(draw(c.lf));
  }
  ForgetTextLayouts();
  for (int round = 0; round < 2; ++round)  // laid out among the others, then all kept
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      Drawn again = draw(cases[i].lf);
      EXPECT_EQ(CountDifferentPixels(again.picture, fresh[i].picture, 0), 0) << cases[i].name << " round " << round;
      EXPECT_EQ(again.extent.cx, fresh[i].extent.cx) << cases[i].name;
    }
  // Each font in the table draws differently from the plain one, so a mix-up would show.
  for (std::size_t i = 1; i < std::size(cases); ++i)
    EXPECT_GT(CountDifferentPixels(fresh[i].picture, fresh[0].picture, 0), 0) << cases[i].name;
}

}  // namespace
}  // namespace kv::gdi::testing

namespace kv::gdi::testing {
namespace {

TEST_F(Text, VerticalTextTurnsAboutItsReferencePoint) {
  HFONT up = CreateFont(-10, 0, 900, 900, 0, false, false, false, 0, 0, 0, 0, 0, kFakeFace);
  HGDIOBJ old = SelectObject(dc_, up);
  SetBkMode(dc_, TRANSPARENT);
  TextOut(dc_, 10, 10, "X");
  // The 4 x 7 glyph box at (0..3, 1..7) of its cell, turned a quarter counter-clockwise about (10, 10):
  // columns 11..17, rows 6..9.
  EXPECT_EQ(FirstInk(), (POINT{11, 6}));
  EXPECT_EQ(CountNotWhite(), 7 * 4);
  EXPECT_NE(GetPixel(dc_, 17, 9), kWhite);
  EXPECT_EQ(GetPixel(dc_, 18, 9), kWhite);
  SelectObject(dc_, old);
  DeleteObject(up);
}

}  // namespace
}  // namespace kv::gdi::testing
