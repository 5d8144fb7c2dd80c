// Enhanced metafiles: a page drawn directly and the same page recorded, written, read back and played give the
// same pixels; the header's bounds and frame; an independent reader (emf2svg-conv) sees the same texts and
// shapes; damaged files are refused or skipped record by record without harm.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gdi/emf.h"
#include "platform/gdi/emf_format.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "gdi_fixture.h"

namespace kv::gdi::testing {
namespace {

namespace fs = std::filesystem;
using sys::KO;

fs::path Scratch() {
  static fs::path dir = [] {
    fs::path d = fs::current_path() / ("metafile-" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// A page of everything the printing and chart code draws: lines of three pens, boxes, fills of three
// brushes, an ellipse and a polygon, Latin and Hangul text with installed faces and the test face, an opaque
// text box, a clipped stretch, and a bitmap.
void DrawPage(HDC dc) {
  HPEN thin = CreatePen(PS_SOLID, 1, RGB(0, 0, 160));
  HPEN dash = CreatePen(PS_DASH, 1, RGB(200, 0, 0));
  HPEN wide = CreatePen(PS_SOLID, 5, RGB(0, 120, 0));
  HBRUSH solid = CreateSolidBrush(RGB(250, 220, 120));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(90, 90, 90));
  HFONT latin = CreateFont(-16, 0, 0, 0, FW_NORMAL, false, false, false, 0, 0, 0, 0, 0, "Arial");
  HFONT hangul = CreateFont(-18, 0, 0, 0, FW_BOLD, false, true, false, HANGUL_CHARSET, 0, 0, 0, 0, KO("굴림"));
  HFONT fake = CreateFont(-10, 0, 0, 0, 0, false, false, false, 0, 0, 0, 0, 0, kFakeFace);

  HGDIOBJ oldPen = SelectObject(dc, thin);
  MoveToEx(dc, 10, 10);
  LineTo(dc, 390, 10);
  LineTo(dc, 200, 120);
  SelectObject(dc, dash);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(230, 230, 255));
  MoveToEx(dc, 10, 20);
  LineTo(dc, 300, 20);
  SelectObject(dc, wide);
  POINT zig[] = {{20, 40}, {60, 80}, {100, 40}, {140, 80}};
  Polyline(dc, zig, 4);

  SelectObject(dc, thin);
  HGDIOBJ oldBrush = SelectObject(dc, solid);
  Rectangle(dc, 160, 40, 260, 100);
  SelectObject(dc, hatch);
  SetBkMode(dc, TRANSPARENT);
  Ellipse(dc, 270, 40, 380, 110);
  POINT tri[] = {{30, 200}, {90, 130}, {150, 200}};
  Polygon(dc, tri, 3);
  FillRect(dc, RECT{300, 250, 390, 290}, solid);
  FrameRect(dc, RECT{295, 245, 395, 295}, HBRUSH(GetStockObject(BLACK_BRUSH)));

  HGDIOBJ oldFont = SelectObject(dc, latin);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOut(dc, 170, 130, "Korvex page 1");
  SelectObject(dc, hangul);
  SetTextColor(dc, RGB(128, 0, 64));
  TextOut(dc, 170, 155, KO("한글 보고서"));
  SelectObject(dc, fake);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 0));
  RECT box{170, 185, 280, 200};
  ExtTextOut(dc, 172, 187, ETO_OPAQUE | ETO_CLIPPED, &box, "Clipped text runs past its box");
  SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
  TextOut(dc, 390, 230, "right");
  SetTextAlign(dc, 0);

  // A bitmap: a small checker with a red corner, copied and stretched.
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bmp = CreateBitmap(8, 8, 1, 32);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(mem, x, y, (x + y) % 2 ? RGB(0, 0, 0) : RGB(255, 255, 255));
  SetPixel(mem, 0, 0, RGB(255, 0, 0));
  BitBlt(dc, 20, 220, 8, 8, mem, 0, 0, SRCCOPY);
  IntersectClipRect(dc, 40, 220, 70, 250);
  StretchBlt(dc, 35, 215, 40, 40, mem, 0, 0, 8, 8, SRCCOPY);
  SelectClipRgn(dc, 0);
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  DeleteDC(mem);

  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  for (HGDIOBJ o : {HGDIOBJ(thin), HGDIOBJ(dash), HGDIOBJ(wide), HGDIOBJ(solid), HGDIOBJ(hatch), HGDIOBJ(latin),
                    HGDIOBJ(hangul), HGDIOBJ(fake)})
    DeleteObject(o);
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Metafile, RecordedPagePlaysBackPixelForPixel) {
  long before = LiveObjectCount();
  {
  WhitePage direct(400, 300);
  DrawPage(direct.dc);

  std::string file = (Scratch() / "page.emf").string();
  HDC rec = CreateEnhMetaFile(0, file);
  ASSERT_TRUE(rec);
  EXPECT_EQ(GetDeviceCaps(rec, TECHNOLOGY), DT_METAFILE);
  DrawPage(rec);
  HENHMETAFILE closed = CloseEnhMetaFile(rec);
  ASSERT_TRUE(closed);
  EXPECT_TRUE(DeleteEnhMetaFile(closed));

  HENHMETAFILE mf = GetEnhMetaFile(file);
  ASSERT_TRUE(mf);
  ENHMETAHEADER h;
  ASSERT_TRUE(GetEnhMetaFileHeader(mf, h));
  WhitePage played(400, 300);
  ASSERT_TRUE(PlayEnhMetaFile(played.dc, mf, h.bounds));
  EXPECT_EQ(CountDifferentPixels(direct.Picture(), played.Picture(), 0), 0);
  WritePng(played.Picture(), (Scratch() / "played.png").string());  // to look at
  EXPECT_TRUE(DeleteEnhMetaFile(mf));
  EXPECT_FALSE(DeleteEnhMetaFile(mf)) << "a released handle";
  }
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(Metafile, HeaderBoundsAndFrameComeFromTheDrawing) {
  HDC rec = CreateEnhMetaFile(0, "");
  HGDIOBJ old = SelectObject(rec, GetStockObject(NULL_PEN));
  FillRect(rec, RECT{10, 20, 110, 70}, HBRUSH(GetStockObject(BLACK_BRUSH)));
  SelectObject(rec, old);
  HENHMETAFILE mf = CloseEnhMetaFile(rec);
  ENHMETAHEADER h;
  ASSERT_TRUE(GetEnhMetaFileHeader(mf, h));
  EXPECT_EQ(h.bounds, (RECT{10, 20, 109, 69}));  // inclusive
  // The screen of reference: 1280 x 1024 pixels on 339 x 271 mm.
  EXPECT_EQ(h.frame.left, 265);    // 10 * 33900 / 1280, rounded
  EXPECT_EQ(h.frame.bottom, 1826);  // 69 * 27100 / 1024, rounded
  EXPECT_EQ(h.device, (SIZE{1280, 1024}));

  // Played into a rectangle twice the size, the box doubles.
  WhitePage page(300, 200);
  ASSERT_TRUE(PlayEnhMetaFile(page.dc, mf, RECT{0, 0, 198, 98}));
  EXPECT_EQ(GetPixel(page.dc, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(page.dc, 197, 97), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(page.dc, 200, 100), RGB(255, 255, 255));
  DeleteEnhMetaFile(mf);

  // An empty recording has empty bounds.
  HENHMETAFILE empty = CloseEnhMetaFile(CreateEnhMetaFile(0, ""));
  ASSERT_TRUE(GetEnhMetaFileHeader(empty, h));
  EXPECT_EQ(h.bounds, (RECT{0, 0, -1, -1}));
  DeleteEnhMetaFile(empty);
}

// A page shown small (a print preview at 50 %): rules filled two units thick, ten rows apart, played at a
// third or a fifth of their size each keep a dark row of their own, as lines drawn with a pen do.
TEST(Metafile, ThinFillsShrunkBelowAPixelKeepOne) {
  HDC rec = CreateEnhMetaFile(0, "");
  for (int k = 0; k < 20; ++k) FillRect(rec, RECT{0, 10 * k + 3, 500, 10 * k + 5}, HBRUSH(GetStockObject(BLACK_BRUSH)));
  // The picture spans 500 x 200 units from 0, 0.
  FillRect(rec, RECT{0, 0, 1, 1}, HBRUSH(GetStockObject(WHITE_BRUSH)));
  FillRect(rec, RECT{499, 199, 500, 200}, HBRUSH(GetStockObject(WHITE_BRUSH)));
  HENHMETAFILE mf = CloseEnhMetaFile(rec);
  for (int shrink : {3, 5}) {
    SCOPED_TRACE("shrunk " + std::to_string(shrink) + " times");
    WhitePage page(200, 80);
    ASSERT_TRUE(PlayEnhMetaFile(page.dc, mf, RECT{0, 0, 500 / shrink - 1, 200 / shrink - 1}));
    int dark = 0;
    for (int y = 0; y < 200 / shrink; ++y) dark += GetPixel(page.dc, 50 / shrink, y) == RGB(0, 0, 0);
    EXPECT_EQ(dark, 20) << "rows with a rule";
  }
  DeleteEnhMetaFile(mf);
}

// A line of a hundred columns played small (a page in a print preview): a font's glyphs are sized to whole
// pixels, so laid out afresh at the small size the line came out wider than the picture's scale gives it and ran
// past the page's edge at some sizes. Played at many sizes, its ink ends where its recorded width maps to.
TEST(Metafile, TextPlayedSmallEndsWhereItsRecordedWidthMaps) {
  std::string line;
  while (line.size() < 100) line += "0.899, 0.9 ";
  line.resize(99);
  line += "9";
  HFONT font = CreateFont(-100, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, FIXED_PITCH | FF_MODERN, KO("굴림체"));
  WhitePage measure(10, 10);
  HGDIOBJ was = SelectObject(measure.dc, font);
  SIZE recorded{};
  ASSERT_TRUE(GetTextExtentPoint32(measure.dc, line, recorded));
  SelectObject(measure.dc, was);
  ASSERT_GT(recorded.cx, 4000);
  // The picture: the line at the left edge, and a dot at the far corner that sets its bounds.
  HDC rec = CreateEnhMetaFile(0, "");
  was = SelectObject(rec, font);
  TextOut(rec, 0, 0, line);
  SelectObject(rec, was);
  const int w = recorded.cx * 11 / 10, h = 400;
  FillRect(rec, RECT{w - 1, h - 1, w, h}, HBRUSH(GetStockObject(BLACK_BRUSH)));
  HENHMETAFILE mf = CloseEnhMetaFile(rec);
  ASSERT_TRUE(mf);
  for (int tenths = 40; tenths <= 100; tenths += 3) {
    SCOPED_TRACE("shown " + std::to_string(tenths / 10.0) + " times smaller");
    const int pw = w * 10 / tenths, ph = h * 10 / tenths;
    WhitePage page(pw + 1, ph + 1);
    ASSERT_TRUE(PlayEnhMetaFile(page.dc, mf, RECT{0, 0, pw - 1, ph - 1}));
    int right = -1;
    for (int x = pw - 3; x >= 0 && right < 0; --x)
      for (int y = 0; y < ph * 3 / 4 && right < 0; ++y)
        if (GetPixel(page.dc, x, y) != RGB(255, 255, 255)) right = x;
    const double maps = static_cast<double>(recorded.cx) * (pw - 1) / (w - 1);
    EXPECT_LE(right, maps + 1) << "the line ends " << right - maps << " pixels past its width (" << maps << ")";
    EXPECT_GE(right, maps * 0.9) << "the line is drawn narrower than its width";
  }
  DeleteEnhMetaFile(mf);
  DeleteObject(font);
}

TEST(Metafile, PlaybackLeavesTheContextAsItWas) {
  WhitePage page(50, 50);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
  HGDIOBJ old = SelectObject(page.dc, pen);
  SetBkMode(page.dc, TRANSPARENT);
  SetTextColor(page.dc, RGB(9, 9, 9));
  IntersectClipRect(page.dc, 0, 0, 20, 20);

  HDC rec = CreateEnhMetaFile(0, "");
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  SelectObject(rec, red);
  SetBkMode(rec, OPAQUE);
  MoveToEx(rec, 0, 10);
  LineTo(rec, 40, 10);
  HENHMETAFILE mf = CloseEnhMetaFile(rec);
  DeleteObject(red);
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(mf, h);
  PlayEnhMetaFile(page.dc, mf, h.bounds);
  EXPECT_EQ(GetCurrentObject(page.dc, OBJ_PEN), HGDIOBJ(pen));
  EXPECT_EQ(GetBkMode(page.dc), TRANSPARENT);
  EXPECT_EQ(GetTextColor(page.dc), RGB(9, 9, 9));
  // The destination's clip held during the playback.
  EXPECT_EQ(GetPixel(page.dc, 5, 10 - h.bounds.top + h.bounds.top), RGB(255, 0, 0));
  SelectClipRgn(page.dc, 0);
  EXPECT_EQ(GetPixel(page.dc, 30, 10), RGB(255, 255, 255));
  SelectObject(page.dc, old);
  DeleteObject(pen);
  DeleteEnhMetaFile(mf);
}

TEST(Metafile, AnIndependentReaderSeesTheTextsAndShapes) {
  const char* conv = "/usr/bin/emf2svg-conv";
  if (!fs::exists(conv)) GTEST_SKIP() << "emf2svg-conv is not installed (Debian package emf2svg)";
  std::string emf = (Scratch() / "oracle.emf").string(), svg = (Scratch() / "oracle.svg").string();
  HDC rec = CreateEnhMetaFile(0, emf);
  DrawPage(rec);
  DeleteEnhMetaFile(CloseEnhMetaFile(rec));
  std::string cmd = std::string(conv) + " -i '" + emf + "' -o '" + svg + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string text = Slurp(svg);
  EXPECT_NE(text.find("Korvex page 1"), std::string::npos);
  EXPECT_NE(text.find("한글 보고서"), std::string::npos);
  EXPECT_NE(text.find("<image"), std::string::npos) << "the bitmap";
  EXPECT_NE(text.find("<ellipse"), std::string::npos);
  EXPECT_GE(std::count(text.begin(), text.end(), '\n') + 0, 1);
  EXPECT_NE(text.find("fill=\"#FADC78\""), std::string::npos) << "the yellow box";
}

// A valid little file to damage: a header, one rectangle, the end.
std::vector<std::uint8_t> SmallFile() {
  HDC rec = CreateEnhMetaFile(0, "");
  Rectangle(rec, 1, 1, 9, 9);
  POINT pts[] = {{0, 0}, {5, 5}, {9, 0}};
  Polyline(rec, pts, 3);
  HENHMETAFILE mf = CloseEnhMetaFile(rec);
  std::vector<std::uint8_t> bytes = GetEnhMetaFileBits(mf);
  DeleteEnhMetaFile(mf);
  return bytes;
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A hostile picture: a 2 x 2 unit picture whose polygons reach the 16-bit limits, outlined by a wide pen, so
// that every outline crosses the page at a scale of about thirty pixels a unit.
std::vector<std::uint8_t> WideOutlinesFarOutside(int polygons) {
  std::vector<std::uint8_t> b;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto i16 = [&](int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  };
  b.resize(emf::kHeaderSize);
  // The pen: index 1, solid, 8 units wide, dark red; then selected.
  u32(emf::EMR_CREATEPEN), u32(28), u32(1), u32(PS_SOLID), u32(8), u32(0), u32(RGB(128, 0, 0));
  u32(emf::EMR_SELECTOBJECT), u32(12), u32(1);
  const int far[][2] = {{-32768, -32768}, {32767, 32767}, {-32768, 32767}, {32767, -32768}};
  for (int k = 0; k < polygons; ++k) {
    u32(emf::EMR_POLYGON16), u32(28 + 4 * 4), u32(0), u32(0), u32(0), u32(0), u32(4);
    for (const auto& p : far) i16(p[0]), i16(p[1]);
  }
  u32(emf::EMR_EOF), u32(20), u32(0), u32(16), u32(20);
  Put32(b, 0, emf::EMR_HEADER);
  Put32(b, 4, emf::kHeaderSize);
  for (std::size_t at : {emf::H_BOUNDS, emf::H_FRAME}) Put32(b, at, 0), Put32(b, at + 4, 0), Put32(b, at + 8, 2), Put32(b, at + 12, 2);
  Put32(b, emf::H_SIGNATURE, emf::kSignature);
  Put32(b, emf::H_VERSION, 0x10000);
  Put32(b, emf::H_BYTES, static_cast<std::uint32_t>(b.size()));
  Put32(b, emf::H_RECORDS, static_cast<std::uint32_t>(polygons + 4));
  b[emf::H_HANDLES] = 2;
  Put32(b, emf::H_DEVICE, 1280), Put32(b, emf::H_DEVICE + 4, 1024);
  Put32(b, emf::H_MILLIMETERS, 339), Put32(b, emf::H_MILLIMETERS + 4, 271);
  return b;
}

// Played, the outlines cost what the page's pixels cost, however far outside they run (the benchmark
// metafile_bench times it).
TEST(Metafile, WideOutlinesFarOutsideThePagePlay) {
  std::vector<std::uint8_t> bytes = WideOutlinesFarOutside(20);
  HENHMETAFILE mf = SetEnhMetaFileBits(bytes);
  ASSERT_TRUE(mf);
  WhitePage page(64, 48);
  EXPECT_TRUE(PlayEnhMetaFile(page.dc, mf, RECT{0, 0, 63, 47}));
  // The outlines cross the page through its centre, a pen some 250 pixels wide: it covers every pixel.
  for (POINT p : {POINT{32, 24}, POINT{0, 0}, POINT{63, 47}, POINT{0, 47}})
    EXPECT_EQ(GetPixel(page.dc, p.x, p.y), RGB(128, 0, 0)) << p.x << "," << p.y;
  DeleteEnhMetaFile(mf);
}

TEST(Metafile, DamagedFilesAreRefusedOrSkipped) {
  std::vector<std::uint8_t> good = SmallFile();
  ASSERT_TRUE(SetEnhMetaFileBits(good));
  std::size_t first = emf::kHeaderSize;  // the first record after the header
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    bool opens;
  };
  const Case cases[] = {
      {"cut inside the header", [](auto& b) { b.resize(60); }, false},
      // (erase, not resize: GCC 12 would warn of resize growing the file by a wrapped length)
      {"cut before the end record", [](auto& b) { b.erase(b.end() - 20, b.end()); }, false},
      {"another signature", [](auto& b) { b[40] = 'X'; }, false},
      {"header claims more bytes than there are", [](auto& b) { Put32(b, 48, static_cast<std::uint32_t>(b.size() + 4)); }, false},
      {"record size past the end", [&](auto& b) { Put32(b, first + 4, 0x7FFFFFF0); }, false},
      {"record size zero", [&](auto& b) { Put32(b, first + 4, 0); }, false},
      {"record size not a multiple of four", [&](auto& b) { Put32(b, first + 4, 13); }, false},
      {"header size huge", [](auto& b) { Put32(b, 4, 0xFFFFFFF0); }, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> b = good;
    c.damage(b);
    HENHMETAFILE mf = SetEnhMetaFileBits(b);
    EXPECT_EQ(static_cast<bool>(mf), c.opens) << c.what;
    if (mf) DeleteEnhMetaFile(mf);
  }

  // A polyline whose point count reaches past its record opens, and the record is skipped on playing.
  std::vector<std::uint8_t> b = good;
  EnhMetaFile parsed;
  ASSERT_TRUE(ParseEnhMetaFile(b, parsed));
  for (const auto& r : parsed.records)
    if (r.type == emf::EMR_POLYLINE16) Put32(b, r.at + 24, 0x40000000);
  HENHMETAFILE mf = SetEnhMetaFileBits(b);
  ASSERT_TRUE(mf);
  WhitePage page(20, 20);
  EXPECT_TRUE(PlayEnhMetaFile(page.dc, mf, RECT{0, 0, 19, 19}));
  DeleteEnhMetaFile(mf);

  EXPECT_FALSE(GetEnhMetaFile((Scratch() / "missing.emf").string()));
}

}  // namespace
}  // namespace kv::gdi::testing
