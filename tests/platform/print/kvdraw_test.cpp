// korvex's exported drawing and printing functions: DIB objects and palettes, metafile composition, print
// setup, picture conversions and printers, and the names libkvdraw.so exports.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/gdi/dib.h"
#include "platform/gdi/emf.h"
#include "platform/gdi/emf_format.h"
#include "platform/print/kvdraw/kvdraw.h"
#include "platform/print/printers.h"
#include "platform/print/setup.h"
#include "platform/win/headless.h"
#include "tests/platform/gdi/gdi_fixture.h"

namespace kv::kvdraw {
namespace {

namespace fs = std::filesystem;
using namespace gdi;
using gdi::testing::WhitePage;

// Builds the scratch folder once per process: the static is initialised on the first call only, so
// the folder is emptied and created once. Naming it after the process id keeps concurrent test
// processes apart. The path comes from current_path(), which is absolute, so later changes of the
// working directory do not move it.
fs::path Dir() {
  static fs::path d = [] {
    fs::path p = fs::current_path() / ("kvdraw-" + std::to_string(getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
  }();
  return d;
}
// Every file a test writes or reads goes through here, so all test files land in the one scratch
// folder.
std::string F(const std::string& name) { return (Dir() / name).string(); }

std::vector<PALETTEENTRY> Entries(std::intptr_t pal) { return GetPaletteEntries(HandleFrom<HPALETTE>(pal)); }

// A .bmp file written field by field: 40-byte header, masks for bit fields, a colour table for 8 bits or
// fewer, then rows padded to 4 bytes, bottom-up unless topDown. Pixel (x, y) has the value (x + 3y) mod 2^bpp
// for table depths, else colour RGB(40x, 60y, 100).
std::vector<std::uint8_t> MakeBmp(int w, int h, int bpp, bool topDown, bool bitfields) {
  std::vector<std::uint8_t> b;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Only depths of 8 bits or fewer carry a colour table, with 2^bpp entries. For example, 4 bits
  // gives 16 entries, and 24 bits gives none.
  std::uint32_t colors = bpp <= 8 ? (1u << bpp) : 0;
  // Each row is rounded up to whole 32-bit words. For example, w=7 at 24 bits is 168 bits, which
  // is 21 bytes, so stride is ((168+31)/32)*4 = 24 and bitsSize for 5 rows is 120.
  std::uint32_t stride = ((w * bpp + 31) / 32) * 4, bitsSize = stride * h;
  // The info block is the 40-byte header, plus 12 bytes of masks, plus 4 bytes per table entry.
  // For example, 4 bits without masks gives 40+64 = 104, so the pixels start at 14+104 = 118.
  std::uint32_t info = 40 + (bitfields ? 12 : 0) + colors * 4;
  // Written low byte first, so the file begins with the bytes 'B' then 'M'.
  put('B' | ('M' << 8), 2);
  put(14 + info + bitsSize, 4);  // file size
  put(0, 4);                     // reserved
  put(14 + info, 4);             // bits offset
  put(40, 4);
  put(w, 4);
  // A negative height marks rows stored top-down, and the reader must accept both signs.
  put(topDown ? -h : h, 4);
  put(1, 2);
  put(bpp, 2);
  // Compression 3 is bit fields with masks, and 0 is plain uncompressed rows.
  put(bitfields ? 3 : 0, 4);
  put(bitsSize, 4);
  put(3780, 4);
  put(3780, 4);
  put(0, 4);  // colours used: all
  put(0, 4);
  if (bitfields) {
    // 16-bit pictures with masks use 5-6-5 red-green-blue. Deeper ones use one byte per channel.
    if (bpp == 16) put(0xF800, 4), put(0x07E0, 4), put(0x001F, 4);  // 5-6-5
    else put(0xFF0000, 4), put(0x00FF00, 4), put(0x0000FF, 4);
  }
  // Entry i is i*37 kept to 24 bits and stored low byte first, so its first byte is blue. Entry 1
  // is blue 37. Entry 7 is 259 = 0x103, which gives blue 3 and green 1.
  for (std::uint32_t i = 0; i < colors; ++i) put((i * 37) & 0xFFFFFF, 4);
  std::vector<std::uint8_t> rows(bitsSize, 0);
  for (int y = 0; y < h; ++y) {
    // Picks the memory row. Bottom-up storage puts image row y at row h-1-y of the data.
    std::uint8_t* row = rows.data() + (topDown ? y : h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      if (bpp <= 8) {
        // Packed pixels fill each byte from the most significant bit. At 4 bits, x=0 is shifted
        // left by 4 into the high nibble and x=1 by 0 into the low nibble. At 1 bit, x=0 goes to
        // bit 7.
        std::uint32_t v = (x + 3 * y) % (1u << bpp), bit = x * bpp;
        row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - bpp - bit % 8));
      } else {
        // Channels wrap at 8 bits. For example, x=7 gives 280 & 0xFF = 24.
        std::uint32_t r = (40 * x) & 0xFF, g = (60 * y) & 0xFF, bl = 100;
        // 16 bits with masks packs 5-6-5. Without masks it packs 5-5-5 with the top bit clear. Low
        // bits are dropped, so RGB(80,60,100) becomes (10<<11)|(15<<5)|12 in 5-6-5.
        std::uint32_t v = bpp == 16 ? (bitfields ? ((r >> 3) << 11) | ((g >> 2) << 5) | (bl >> 3)
                                                 : ((r >> 3) << 10) | ((g >> 3) << 5) | (bl >> 3))
                                    : (r << 16) | (g << 8) | bl;
        // Stored low byte first: 24 bits land as blue, green, red, and 32 bits add a zero fourth
        // byte.
        for (int i = 0; i < bpp / 8; ++i) row[x * bpp / 8 + i] = static_cast<std::uint8_t>(v >> (8 * i));
      }
    }
  }
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

TEST(KvDraw, GreyAndTablePalettes) {
  EXPECT_EQ(Entries(KvPalGrays(2)), (std::vector<PALETTEENTRY>{{0, 0, 0, 0}, {255, 255, 255, 0}}));
  std::vector<PALETTEENTRY> g = Entries(KvPalGrays(64));
  ASSERT_EQ(g.size(), 64u);
  // Levels are spread evenly by integer division, so 64 greys step by 255/63 ≈ 4.05, truncated per
  // entry.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(g[i].peRed, i * 255 / 63) << i;
  EXPECT_EQ(g[1].peRed, 4);
  // One grey would divide by zero: it is black. None is no palette.
  EXPECT_EQ(Entries(KvPalGrays(1)), (std::vector<PALETTEENTRY>{{0, 0, 0, 0}}));
  // Zero greys yields handle 0 rather than an empty palette.
  EXPECT_EQ(KvPalGrays(0), 0);

  WriteWholeFile(F("p4.bmp"), MakeBmp(5, 3, 4, false, false));
  KVDIB d = KvDibRead(F("p4.bmp").c_str());
  ASSERT_TRUE(d);
  std::vector<PALETTEENTRY> t = Entries(KvPalTable(d));
  ASSERT_EQ(t.size(), 16u);
  EXPECT_EQ(t[1], (PALETTEENTRY{0, 0, 37, 0}));  // table entry 37 = blue 37
  // The popularity palette only accepts pictures of 16 bits or more, so a 4-bit picture gets
  // handle 0.
  EXPECT_EQ(KvPalOpt(d, 5), 0) << "fewer than 16 bits per pixel";
  // Freeing answers 1 once and invalidates the object. After that, both the palette call and a
  // second free answer 0 instead of touching released memory.
  EXPECT_EQ(KvDibFree(d), 1);
  EXPECT_EQ(KvPalTable(d), 0) << "a released object";
  EXPECT_EQ(KvDibFree(d), 0);
  int local = 0;
  // A stack address that was never returned by KvDibRead is recognised as no DIB object and
  // refused.
  EXPECT_EQ(KvPalTable(&local), 0) << "an address that is no DIB object";
}

TEST(KvDraw, PopularityPalette) {
  // A 24-bit picture of one colour: one entry, the colour's top bits.
  std::vector<std::uint8_t> one = MakeBmp(4, 4, 24, false, false);
  // Pixels begin at 54 = 14+40 because a 24-bit file has no table. With width 4 the stride is
  // exactly 12, so stepping by 3 reaches every pixel. Each pixel becomes blue 0x10, green 0x80,
  // red 0xF0. Those values have their low 3 bits clear, so keeping 5 bits per channel loses
  // nothing.
  for (std::size_t i = 54; i < one.size(); i += 3) one[i] = 0x10, one[i + 1] = 0x80, one[i + 2] = 0xF0;
  WriteWholeFile(F("one.bmp"), one);
  KVDIB d = KvDibRead(F("one.bmp").c_str());
  ASSERT_TRUE(d);
  EXPECT_EQ(Entries(KvPalOpt(d, 5)), (std::vector<PALETTEENTRY>{{0xF0, 0x80, 0x10, 0}}));
  // A bit count of 2, and one of 9, are both refused with handle 0, while 5 is accepted.
  EXPECT_EQ(KvPalOpt(d, 2), 0);
  EXPECT_EQ(KvPalOpt(d, 9), 0);
  KvDibFree(d);
}

TEST(KvDraw, DibsRoundTripInEveryFormat) {
  struct Case {
    int bpp;
    bool topDown, bitfields;
  };
  // Covers every depth the reader handles, plus the top-down and bit-field layouts that change row
  // order and pixel packing.
  const Case cases[] = {{1, false, false}, {4, false, false}, {8, true, false}, {16, false, false},
                        {16, false, true}, {24, false, false}, {24, true, false}, {32, false, false},
                        {32, true, true}};
  for (const Case& c : cases) {
    std::string tag = std::to_string(c.bpp) + (c.topDown ? "td" : "") + (c.bitfields ? "bf" : "");
    std::vector<std::uint8_t> file = MakeBmp(7, 5, c.bpp, c.topDown, c.bitfields);
    WriteWholeFile(F("in" + tag + ".bmp"), file);
    KVDIB d = KvDibRead(F("in" + tag + ".bmp").c_str());
    ASSERT_TRUE(d) << tag;
    ASSERT_EQ(KvDibWrite(d, F("out" + tag + ".bmp").c_str()), 1) << tag;
    std::vector<std::uint8_t> again;
    ReadWholeFile(F("out" + tag + ".bmp"), again);
    // Writing must reproduce the source file byte for byte, headers and padding included.
    EXPECT_EQ(again, file) << tag;
    // The picture as an independent decoder sees it.
    Dib want, got;
    ASSERT_TRUE(DecodeBmpFile(file, want));
    ASSERT_TRUE(DecodeBmpFile(again, got));
    // Both files are also decoded by the gdi decoder, and no pixel may differ.
    EXPECT_EQ(CountDifferentPixels(want.image, got.image, 0), 0) << tag;
    KvDibFree(d);
  }
}

TEST(KvDraw, DamagedBmpFilesAreRefused) {
  std::vector<std::uint8_t> good = MakeBmp(4, 4, 24, false, false);
  // Overwrites four bytes little-endian at a given file offset. The offsets used are 2 (file
  // size), 10 (bits offset), 18 and 22 (width and height), 28 (bit count) and 46 (colours used).
  auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"not BM", [](auto& b) { b[0] = 'X'; }},
      {"shorter than the file header", [](auto& b) { b.resize(10); }},
      {"truncated pixels", [](auto& b) { b.resize(b.size() - 5); }},
      {"bits offset inside the header", [&](auto& b) { put32(b, 10, 20); }},
      {"file size beyond the file", [&](auto& b) { put32(b, 2, 100000); }},
      {"width times height overflows", [&](auto& b) { put32(b, 18, 0x7FFFFFFF); put32(b, 22, 0x7FFFFFFF); }},
      {"more colours than a table holds", [&](auto& b) { b[28] = 8; put32(b, 46, 300); }},
      {"seven bits per pixel", [](auto& b) { b[28] = 7; }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so one case's damage never leaks into the next.
    std::vector<std::uint8_t> b = good;
    c.damage(b);
    WriteWholeFile(F("bad.bmp"), b);
    EXPECT_EQ(KvDibRead(F("bad.bmp").c_str()), nullptr) << c.what;
  }
  EXPECT_EQ(KvDibRead(F("missing.bmp").c_str()), nullptr);
}

TEST(KvDraw, FlipAndQuarterTurn) {
  // 3 x 2, 24 bits: pixel (x, y) = RGB(40x, 60y, 100).
  WriteWholeFile(F("3x2.bmp"), MakeBmp(3, 2, 24, false, false));
  KVDIB turned = KvFRBmp(F("3x2.bmp").c_str(), F("turned.bmp").c_str(), 2);
  ASSERT_TRUE(turned);
  Dib in, out;
  std::vector<std::uint8_t> a, b;
  ReadWholeFile(F("3x2.bmp"), a);
  ReadWholeFile(F("turned.bmp"), b);
  ASSERT_TRUE(DecodeBmpFile(a, in));
  ASSERT_TRUE(DecodeBmpFile(b, out));
  ASSERT_EQ(out.width, 2);
  ASSERT_EQ(out.height, 3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(out.image.At(2 - 1 - y, x), in.image.At(x, y)) << x << "," << y;
  KvDibFree(turned);
  KVDIB flipped = KvFRBmp(F("3x2.bmp").c_str(), F("flipped.bmp").c_str(), 1);
  ASSERT_TRUE(flipped);
  ReadWholeFile(F("flipped.bmp"), b);
  ASSERT_TRUE(DecodeBmpFile(b, out));
  // The flip is vertical: the output's top row is the input's bottom row.
  for (int x = 0; x < 3; ++x) EXPECT_EQ(out.image.At(x, 0), in.image.At(x, 1));
  KvDibFree(flipped);
}

TEST(KvDraw, BitmapFileDrawnAtItsOwnSizeOrStretched) {
  WriteWholeFile(F("3x2b.bmp"), MakeBmp(3, 2, 24, false, false));
  WhitePage page(20, 20);
  EXPECT_EQ(xKvPalBmpDraw(static_cast<std::intptr_t>(page.dc.Number()), 5 + 65536, 4, F("3x2b.bmp").c_str(), 0, 0, 0, 0), 0)
      << "no palette on a true-colour screen";
  EXPECT_EQ(page.At(4 + 2, 5 + 1), RGB(80, 60, 100));  // row wrapped to 16 bits: 5
  // Column 7 is one past the 3-pixel-wide picture drawn at x=4, so it stays white.
  EXPECT_EQ(page.At(4 + 3, 5), RGB(255, 255, 255));
  WhitePage big(20, 20);
  // Width 6 and height 4 stretch the 3 x 2 picture to double size at the origin. Page pixel (5,3)
  // maps to source (2,1), which is RGB(80,60,100).
  xKvPalBmpDraw(static_cast<std::intptr_t>(big.dc.Number()), 0, 0, F("3x2b.bmp").c_str(), 6, 4, 0, 0);
  EXPECT_EQ(big.At(5, 3), RGB(80, 60, 100));
  EXPECT_EQ(big.At(6, 0), RGB(255, 255, 255));
}

// The kinds of the records of a metafile file, in order.
std::vector<std::uint32_t> Kinds(const std::string& file) {
  std::vector<std::uint8_t> bytes;
  ReadWholeFile(file, bytes);
  EnhMetaFile f;
  std::vector<std::uint32_t> out;
  // A file that does not parse gives an empty list, so the counts below become 0 rather than
  // crashing.
  if (!ParseEnhMetaFile(bytes, f)) return out;
  for (const auto& r : f.records) out.push_back(r.type);
  return out;
}
int Count(const std::vector<std::uint32_t>& v, std::uint32_t k) { return static_cast<int>(std::count(v.begin(), v.end(), k)); }

void Play(const std::string& file, WhitePage& page) {
  HENHMETAFILE mf = GetEnhMetaFile(file);
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(mf, h);
  // Plays into the header's own bounds, so page pixels match the coordinates the file was recorded
  // in.
  PlayEnhMetaFile(page.dc, mf, h.bounds);
  DeleteEnhMetaFile(mf);
}

TEST(KvDraw, Composition) {
  // An outline only: Kv_MetaBox with fill 0, Kv_AddBox with fill 2.
  EXPECT_NE(Kv_MetaBox(F("box.emf").c_str(), 10, 10, 50, 40, RGB(0, 0, 0), 1, PS_SOLID, 0, RGB(255, 0, 0)), 0);
  WhitePage a(60, 50);
  Play(F("box.emf"), a);
  EXPECT_EQ(a.At(10, 10), RGB(0, 0, 0));
  EXPECT_EQ(a.At(30, 25), RGB(255, 255, 255));
  EXPECT_NE(Kv_AddBox(F("box.emf").c_str(), F("box2.emf").c_str(), 15, 15, 45, 35, RGB(0, 0, 0), 1, PS_SOLID, 2,
                      RGB(255, 0, 0)),
            0);
  WhitePage b(60, 50);
  Play(F("box2.emf"), b);
  EXPECT_EQ(b.At(30, 25), RGB(255, 255, 255));
  // box3 is built from box.emf, not box2. The red seen at (30,25) therefore comes from this fill 1
  // alone.
  EXPECT_NE(Kv_AddBox(F("box.emf").c_str(), F("box3.emf").c_str(), 15, 15, 45, 35, 0, 1, PS_SOLID, 1, RGB(255, 0, 0)), 0);
  WhitePage c(60, 50);
  Play(F("box3.emf"), c);
  EXPECT_EQ(c.At(30, 25), RGB(255, 0, 0)) << "fill 1 fills";

  // A line added to a rectangle plays after it, once.
  ASSERT_NE(Kv_AddLine(F("box.emf").c_str(), F("line.emf").c_str(), 20, 0, 20, 55, RGB(0, 0, 255), 1, PS_SOLID), 0);
  std::vector<std::uint32_t> kinds = Kinds(F("line.emf"));
  auto rect = std::find(kinds.begin(), kinds.end(), emf::EMR_RECTANGLE);
  auto line = std::find(kinds.begin(), kinds.end(), emf::EMR_LINETO);
  // The rectangle record must come before the line record, so the line is drawn on top.
  EXPECT_TRUE(rect != kinds.end() && line != kinds.end() && rect < line);
  EXPECT_EQ(Count(kinds, emf::EMR_LINETO), 1);
  // Added to a file that holds a line already, the new line is drawn once, at the end.
  ASSERT_NE(Kv_AddLine(F("line.emf").c_str(), F("line2.emf").c_str(), 30, 0, 30, 55, RGB(0, 0, 255), 1, PS_SOLID), 0);
  EXPECT_EQ(Count(Kinds(F("line2.emf")), emf::EMR_LINETO), 2);

  // Coordinates wrap to 16 bits.
  Kv_MetaBox(F("wrap.emf").c_str(), 65536 + 10, 65536 + 10, 50, 40, 0, 1, PS_SOLID, 0, 0);
  WhitePage d(60, 50);
  Play(F("wrap.emf"), d);
  EXPECT_EQ(d.At(10, 10), RGB(0, 0, 0));

  // A source that does not open makes no file and answers 0.
  EXPECT_EQ(Kv_AddBox(F("missing.emf").c_str(), F("none.emf").c_str(), 1, 1, 5, 5, 0, 1, 0, 0, 0), 0);
  // A failed composition must not leave a partial output file behind.
  EXPECT_FALSE(fs::exists(F("none.emf")));

  // A text and a bitmap element.
  EXPECT_NE(Kv_MetaSay(F("say.emf").c_str(), "Korvex", 5, 5, RGB(0, 0, 0), "Arial", 12, 1, 0, 0, 0), 0);
  EXPECT_EQ(Count(Kinds(F("say.emf")), emf::EMR_EXTTEXTOUTW), 1);
  WriteWholeFile(F("pic.bmp"), MakeBmp(3, 2, 24, false, false));
  EXPECT_NE(Kv_MetaBmp(F("bmp.emf").c_str(), F("pic.bmp").c_str(), 2, 3, 0, 0, 0, 0), 0);
  WhitePage e(20, 20);
  Play(F("bmp.emf"), e);
  // The 3 x 2 picture's pixel (2,1) lands at page (5,3).
  EXPECT_EQ(e.At(3 + 2, 2 + 1), RGB(80, 60, 100));  // at column 3, row 2
}

TEST(KvDraw, PrintSetupRecord) {
  // This address leaves only the built-in PDF printer known, as the printers test also checks.
  // ResetPrintSetup then forces the setup record to reload on first use.
  print::SetPrintServer("127.0.0.1:1");
  print::ResetPrintSetup();
  EXPECT_EQ(_PRNLANDSC(), 1);  // the first call loads the default printer
  EXPECT_EQ(print::PrintSetup().cPrinter, print::kPdfPrinter);
  EXPECT_EQ(print::PrintSetup().settings.nOrientation, 2);
  win::script::ResetCommonDialogs();
  // With no dialog answer queued, the dialog counts as cancelled. The call answers 0 and keeps the
  // earlier orientation.
  EXPECT_EQ(_PRINTERSE(0), 0);  // cancelled (nothing queued): the record stays
  auto shown = win::script::TakeCommonDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "print");
  EXPECT_EQ(print::PrintSetup().settings.nOrientation, 2);
  EXPECT_EQ(_PRNSETCOP(3, 0), 1);
  EXPECT_EQ(print::PrintSetup().settings.nCopies, 3);
  // With a second argument of 5, the copies become 5 even though the first is still 3.
  _PRNSETCOP(3, 5);
  EXPECT_EQ(print::PrintSetup().settings.nCopies, 5);
  // Argument 0 returns the current bin, 7, without changing it. A non-zero value sets the bin and
  // returns it.
  EXPECT_EQ(_PRNBINSOU(0), 7) << "0 only reports";
  EXPECT_EQ(_PRNBINSOU(2), 2);
  _PRNSETPAG(11);
  EXPECT_EQ(print::PrintSetup().settings.nPaperSize, 11);
  EXPECT_EQ(_PRNPORTRA(), 1);
  EXPECT_EQ(print::PrintSetup().settings.nOrientation, 1);

  // The dialog's answer lands in the record: printer, copies, orientation and paper.
  win::PrintDlgData answer;
  answer.printer = print::kPdfPrinter;
  answer.copies = 2;
  answer.landscape = true;
  answer.paper = "na_letter";
  // The queued answer is used by the next dialog. Its paper name "na_letter" becomes paper size 1,
  // and landscape becomes orientation 2.
  win::script::AnswerPrintDialog(answer);
  _PRINTERSE(0);
  EXPECT_EQ(print::PrintSetup().settings.nCopies, 2);
  EXPECT_EQ(print::PrintSetup().settings.nOrientation, 2);
  EXPECT_EQ(print::PrintSetup().settings.nPaperSize, 1);
  // Restores the default record and server so later tests start clean.
  print::ResetPrintSetup();
  print::SetPrintServer("");
}

TEST(KvDraw, PrintersWithoutAServer) {
  print::SetPrintServer("127.0.0.1:1");
  EXPECT_EQ(_GETPRNSU(), 1);
  EXPECT_STREQ(_GETPRNNAM(1), print::kPdfPrinter);
  // Printer numbers start at 1. Number 0, or one past the count, answers an empty string rather
  // than null.
  EXPECT_STREQ(_GETPRNNAM(2), "");
  EXPECT_STREQ(_GETPRNNAM(0), "");
  EXPECT_STREQ(_GETDEFPRN(), print::kPdfPrinter);
  std::intptr_t dc = KVPRNDC();
  EXPECT_NE(dc, 0);
  EXPECT_EQ(GetDeviceCaps(HandleFrom<HDC>(dc), TECHNOLOGY), DT_RASPRINTER);
  // The caller owns the printer context and must delete it.
  DeleteDC(HandleFrom<HDC>(dc));
  // An unknown printer name gives context 0.
  EXPECT_EQ(_GETPRNDC("No such printer"), 0);
  print::SetPrintServer("");
}

TEST(KvDraw, PictureConversions) {
  // A metafile whose bounds span 400 x 300, turned old-style, then into a half-size 24-bit .bmp.
  HDC rec = CreateEnhMetaFile(0, F("big.emf"));
  SelectObject(rec, GetStockObject(NULL_PEN));
  // The right and bottom edges are exclusive, so the grey fill covers 0..400 by 0..300. The null
  // pen keeps an outline from widening the bounds.
  FillRect(rec, RECT{0, 0, 401, 301}, HBRUSH(GetStockObject(GRAY_BRUSH)));
  DeleteEnhMetaFile(CloseEnhMetaFile(rec));
  ASSERT_NE(KvEmf2Wmf(0, F("big.emf").c_str(), F("big.wmf").c_str()), 0);
  // The last argument is a percentage, so 50 turns 400 x 300 into 200 x 150.
  std::intptr_t bmp = KvWmf2Bmp(0, F("big.wmf").c_str(), F("half.bmp").c_str(), 50);
  ASSERT_NE(bmp, 0);
  DeleteObject(HandleFrom<HBITMAP>(bmp));
  std::vector<std::uint8_t> half;
  ReadWholeFile(F("half.bmp"), half);
  Dib dib;
  ASSERT_TRUE(DecodeBmpFile(half, dib));
  EXPECT_EQ(dib.width, 200);
  EXPECT_EQ(dib.height, 150);
  EXPECT_EQ(dib.bitCount, 24);
  // The pixel offset 54 is 14+40, so the 24-bit output has no colour table.
  EXPECT_EQ(half[10], 54);
  EXPECT_EQ(dib.image.At(100, 75), 0x808080u);

  // A .bmp file as an old-style metafile and drawn on a context.
  WriteWholeFile(F("small.bmp"), MakeBmp(3, 2, 24, false, false));
  // The conversion answers 0 even though it writes small.wmf, which is read back below.
  EXPECT_EQ(KvBmp2Wmf(0, F("small.bmp").c_str(), F("small.wmf").c_str()), 0);
  std::vector<std::uint8_t> wmf;
  ReadWholeFile(F("small.wmf"), wmf);
  HENHMETAFILE mf = SetWinMetaFileBits(wmf, 0);
  ASSERT_TRUE(mf);
  WhitePage page(10, 10);
  PlayEnhMetaFile(page.dc, mf, RECT{0, 0, 2, 1});
  EXPECT_EQ(page.At(2, 1), RGB(80, 60, 100));
  DeleteEnhMetaFile(mf);
  WhitePage shown(10, 10);
  // KvDibShow draws at the origin at the picture's own size, so page (2,1) shows the picture's
  // pixel (2,1).
  KvDibShow(static_cast<std::intptr_t>(shown.dc.Number()), F("small.bmp").c_str());
  EXPECT_EQ(shown.At(2, 1), RGB(80, 60, 100));
  // A header whose size is not the file's: nothing drawn.
  std::vector<std::uint8_t> lying = MakeBmp(3, 2, 24, false, false);
  // The file-size field now claims 4 more bytes than the file holds. KvDibShow rejects the file,
  // so (0,0) stays white.
  lying[2] += 4;
  WriteWholeFile(F("lying.bmp"), lying);
  WhitePage none(10, 10);
  KvDibShow(static_cast<std::intptr_t>(none.dc.Number()), F("lying.bmp").c_str());
  EXPECT_EQ(none.At(0, 0), RGB(255, 255, 255));

  // Test02.emf of the current folder resized into Test03.emf.
  fs::path keep = fs::current_path();
  // KvMetaReSize takes no file names and works on Test02.emf and Test03.emf in the working
  // directory. Dir() keeps its absolute path, so F() still works after the change.
  fs::current_path(Dir());
  fs::copy_file(F("big.emf"), "Test02.emf", fs::copy_options::overwrite_existing);
  EXPECT_NE(KvMetaReSize(0, 0), 0);
  HENHMETAFILE resized = GetEnhMetaFile("Test03.emf");
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(resized, h);
  EXPECT_EQ(h.bounds, (RECT{0, 0, 129, 129}));
  DeleteEnhMetaFile(resized);
  // Restores the working directory so later tests see the one they started with.
  fs::current_path(keep);
}

TEST(KvDraw, TheLibraryExportsEveryName) {
  // KV_BIN_DIR comes from the build. RTLD_NOW resolves every symbol at load, so an unresolved
  // dependency fails here rather than at the first call.
  void* lib = dlopen(KV_BIN_DIR "/libkvdraw.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name :
       {"KvPalGrays", "KvPalTable", "KvPalOpt", "KvDibRead", "KvDibWrite", "KvDibFree", "xKvPalBmpDraw", "Kv_MetaBmp",
        "Kv_AddBmp", "Kv_MetaSay", "Kv_AddSay", "Kv_MetaBox", "Kv_AddBox", "Kv_MetaLin", "Kv_AddLine", "_PRINTERSE",
        "_PRNLANDSC", "_PRNPORTRA", "_PRNSETCOP", "_PRNSETPAG", "_PRNBINSOU", "KvEmf2Wmf", "KvMetaReSize",
        "KvWmf2Bmp", "KvFRBmp", "KvBmp2Wmf", "KvDibShow", "_GETPRNSU", "_GETPRNNAM", "KVPRNDC", "_GETPRNDC",
        "_GETDEFPRN"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  dlclose(lib);
}

}  // namespace
}  // namespace kv::kvdraw
