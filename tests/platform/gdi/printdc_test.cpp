// The printing classes' metafile functions: measuring, playing at the recorded size, palette care, the line
// with its own pen, and old-style metafiles read into enhanced ones and written from them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/gdi/emf.h"
#include "platform/gdi/printdc.h"
#include "gdi_fixture.h"

namespace kv::gdi::testing {
namespace {

namespace fs = std::filesystem;

std::string ScratchFile(const std::string& name) {
  static fs::path dir = [] {
    fs::path d = fs::current_path() / ("printdc-" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return (dir / name).string();
}

// A file holding one black 100 x 50 box at (10, 20).
std::string BoxFile() {
  std::string f = ScratchFile("box.emf");
  HDC rec = CREATEENHMETAFILE(0, f);
  FillRect(rec, RECT{10, 20, 110, 70}, HBRUSH(GetStockObject(BLACK_BRUSH)));
  DELETEENHMETAFILE(CLOSEENHMETAFILE(rec));
  return f;
}

TEST(PrintDc, MeasuresInDeviceUnitsAndHundredthsOfAMillimetre) {
  std::string f = BoxFile();
  EXPECT_EQ(METALEFT(f, 1), 10);
  EXPECT_EQ(METATOP(f, 1), 20);
  EXPECT_EQ(METAHSIZE(f, 1), 99);  // the bounds are inclusive
  EXPECT_EQ(METAVSIZE(f, 1), 49);
  // 49 pixels of a 96-dpi screen are 12.96 mm.
  EXPECT_NEAR(METAVSIZE(f, 0), 1297, 2);
  EXPECT_EQ(METAVSIZE(ScratchFile("missing.emf"), 1), 0);
}

TEST(PrintDc, PlaysAtTheRecordedSizeWhenRightAndBottomAreZero) {
  std::string f = BoxFile();
  WhitePage page(200, 120);
  EXPECT_NE(KVPLAYMETA(page.dc, f, 10, 20, 0, 0), 0u);
  EXPECT_TRUE(page.Black(10, 20));
  EXPECT_TRUE(page.Black(109, 69));
  EXPECT_FALSE(page.Black(110, 69));
  EXPECT_FALSE(page.Black(9, 20));
  // From another left and top the right and bottom stay the bounds' own, so the picture stretches.
  WhitePage moved(200, 120);
  KVPLAYMETA(moved.dc, f, 60, 20, 0, 0);
  EXPECT_TRUE(moved.Black(60, 20));
  EXPECT_FALSE(moved.Black(110, 20));
  EXPECT_EQ(KVPLAYMETA(moved.dc, ScratchFile("missing.emf"), 0, 0, 0, 0), 0u);
}

TEST(PrintDc, PaletteCareOnlyOnPaletteDevices) {
  std::vector<PALETTEENTRY> def = DefaultMetafilePalette();
  ASSERT_EQ(def.size(), 247u);
  const int greys[] = {0, 9, 17, 26, 34, 43, 51, 60, 68, 77, 85, 94, 102, 111, 119, 128,
                       136, 145, 153, 162, 170, 179, 187, 196, 204, 213, 221, 230, 238, 247, 255};
  for (int i = 0; i < 31; ++i) EXPECT_EQ(def[i], (PALETTEENTRY{std::uint8_t(greys[i]), std::uint8_t(greys[i]), std::uint8_t(greys[i]), 0}));
  EXPECT_EQ(def[31], (PALETTEENTRY{0, 0, 0, 0}));
  EXPECT_EQ(def[32], (PALETTEENTRY{0, 0, 51, 0}));      // blue fastest
  EXPECT_EQ(def[31 + 36], (PALETTEENTRY{51, 0, 0, 0}));  // red slowest
  EXPECT_EQ(def[246], (PALETTEENTRY{255, 255, 255, 0}));

  HENHMETAFILE mf = GETENHMETAFILE(BoxFile());
  WhitePage page(10, 10);
  EXPECT_TRUE(MetafilePlayPalette(page.dc, mf).empty()) << "a true-colour device needs none";
  SetDeviceBitsPerPixel(page.dc, 8);
  EXPECT_EQ(MetafilePlayPalette(page.dc, mf), def) << "a file without a palette on a 256-colour device";
  long before = LiveObjectCount();
  EXPECT_NE(KVPLAYMETA(page.dc, BoxFile(), 0, 0, 0, 0), 0u);
  EXPECT_EQ(LiveObjectCount(), before) << "the palette is deleted after playing";
  DELETEENHMETAFILE(mf);
  EXPECT_FALSE(DELETEENHMETAFILE(mf));
}

TEST(PrintDc, LineWithItsOwnPenLeavesTheContextAsItWas) {
  WhitePage page(40, 20);
  HGDIOBJ pen = GetCurrentObject(page.dc, OBJ_PEN);
  SetBkMode(page.dc, OPAQUE);
  KVMOVETO(page.dc, 5, 10);
  KVLINETO(page.dc, 35, 10, RGB(0, 0, 0), 5, PS_SOLID);
  EXPECT_EQ(GetCurrentObject(page.dc, OBJ_PEN), pen);
  EXPECT_EQ(GetBkMode(page.dc), OPAQUE);
  for (int y = 8; y <= 12; ++y) EXPECT_TRUE(page.Black(20, y)) << y;  // 5 pixels thick
  EXPECT_FALSE(page.Black(20, 6));
  EXPECT_FALSE(page.Black(20, 14));
}

// ---- old-style metafiles ----

struct WmfBuilder {
  std::vector<std::uint8_t> b;
  void W(int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  void D(std::uint32_t v) {
    W(static_cast<int>(v & 0xFFFF));
    W(static_cast<int>(v >> 16));
  }
  void Record(int fn, std::initializer_list<int> params) {
    D(static_cast<std::uint32_t>(3 + params.size()));
    W(fn);
    for (int p : params) W(p);
  }
};

// A placeable file: box (0, 0)-(200, 100) at 96 units per inch, so one unit is one pixel.
std::vector<std::uint8_t> SampleWmf() {
  WmfBuilder w;
  w.D(0x9AC6CDD7);  // placeable key
  w.W(0);           // handle
  w.W(0); w.W(0); w.W(200); w.W(100);  // bounding box
  w.W(96);          // units per inch
  w.D(0);           // reserved
  w.W(0);           // checksum (not checked)
  w.W(2); w.W(9); w.W(0x0300);  // METAHEADER: on disk, 9 words, version 3
  w.D(0);           // size in words (0: up to the end)
  w.W(2);           // objects
  w.D(8);           // largest record
  w.W(0);
  w.Record(0x020B, {0, 0});              // SETWINDOWORG y 0, x 0
  w.Record(0x020C, {100, 200});          // SETWINDOWEXT y 100, x 200
  w.Record(0x02FC, {0, 0x0000, 0, 0});   // CREATEBRUSHINDIRECT solid black -> object 0
  w.Record(0x012D, {0});                 // SELECTOBJECT 0
  w.Record(0x041B, {60, 50, 10, 20});    // RECTANGLE bottom 60, right 50, top 10, left 20
  w.Record(0x0214, {80, 100});           // MOVETO y 80, x 100
  w.Record(0x0213, {80, 180});           // LINETO y 80, x 180
  w.Record(0x0000, {});                  // EOF
  return w.b;
}

TEST(Wmf, ReadIntoAnEnhancedMetafileAndPlayed) {
  std::vector<std::uint8_t> wmf = SampleWmf();
  HENHMETAFILE mf = SetWinMetaFileBits(wmf, 0);
  ASSERT_TRUE(mf);
  WhitePage page(220, 120);
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(mf, h);
  PlayEnhMetaFile(page.dc, mf, h.bounds);
  EXPECT_TRUE(page.Black(25, 15));   // inside the box
  EXPECT_TRUE(page.Black(20, 10));   // its outline
  EXPECT_FALSE(page.Black(50, 10));  // right edge left out
  EXPECT_TRUE(page.Black(150, 80));  // the line
  EXPECT_FALSE(page.Black(180, 80));
  DeleteEnhMetaFile(mf);

  // KVMCHANGE writes the enhanced form as a file.
  std::string wmfFile = ScratchFile("sample.wmf"), emfFile = ScratchFile("sample.emf");
  ASSERT_TRUE(WriteWholeFile(wmfFile, wmf));
  EXPECT_NE(KVMCHANGE(0, wmfFile, emfFile), 0u);
  EXPECT_EQ(METALEFT(emfFile, 1), 20);
  EXPECT_EQ(KVMCHANGE(0, ScratchFile("missing.wmf"), emfFile), 0u);
}

TEST(Wmf, EnhancedToOldStyleAndBackDrawsTheSame) {
  HDC rec = CreateEnhMetaFile(0, "");
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 200));
  SelectObject(rec, pen);
  HBRUSH brush = CreateSolidBrush(RGB(200, 100, 0));
  SelectObject(rec, brush);
  Rectangle(rec, 5, 5, 60, 40);
  MoveToEx(rec, 0, 50);
  LineTo(rec, 90, 50);
  Ellipse(rec, 65, 5, 95, 45);
  HENHMETAFILE mf = CloseEnhMetaFile(rec);
  DeleteObject(pen);
  DeleteObject(brush);
  std::vector<std::uint8_t> wmf = GetWinMetaFileBits(mf);
  ASSERT_GT(wmf.size(), 18u);
  HENHMETAFILE back = SetWinMetaFileBits(wmf, 0);
  ASSERT_TRUE(back);
  WhitePage a(100, 60), b(100, 60);
  PlayEnhMetaFile(a.dc, mf, RECT{0, 0, 95, 50});
  PlayEnhMetaFile(b.dc, back, RECT{0, 0, 95, 50});
  EXPECT_EQ(CountDifferentPixels(GetBitmapImage(a.bmp), GetBitmapImage(b.bmp), 0), 0);
  DeleteEnhMetaFile(mf);
  DeleteEnhMetaFile(back);
}

TEST(Wmf, DamagedFilesDrawNothingHarmful) {
  std::vector<std::uint8_t> good = SampleWmf();
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    bool opens;
  };
  const Case cases[] = {
      {"cut inside the header", [](auto& b) { b.resize(30); }, false},
      {"header of another size", [](auto& b) { b[24] = 7; }, false},
      {"record size past the end", [](auto& b) { b[40] = 0xFF; b[41] = 0xFF; }, true},
      {"record size below three words", [](auto& b) { b[40] = 1; b[41] = 0; }, true},
      // (erase, not resize: GCC 12 would warn of resize growing the file by a wrapped length)
      {"cut in the middle of a record", [](auto& b) { b.erase(b.end() - 9, b.end()); }, true},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> b = good;
    c.damage(b);
    HENHMETAFILE mf = SetWinMetaFileBits(b, 0);
    EXPECT_EQ(static_cast<bool>(mf), c.opens) << c.what;
    if (mf) {
      WhitePage page(50, 50);
      PlayEnhMetaFile(page.dc, mf, RECT{0, 0, 49, 49});
      DeleteEnhMetaFile(mf);
    }
  }
}

}  // namespace
}  // namespace kv::gdi::testing
