// The BMP reader: depths, header kinds, top-down rows, colour counts; damaged files fail cleanly;
// the writer round-trips. Files are built field by field here rather than kept as opaque fixtures.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/dib.h"

namespace kv::gdi {
namespace {

// A little-endian byte writer for building files in the tests.
struct Bytes {
  std::vector<std::uint8_t> b;
  Bytes& u8(unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& raw(std::initializer_list<unsigned> v) {
    for (unsigned x : v) u8(x);
    return *this;
  }
};

// BITMAPINFOHEADER: size 40, width, height, planes 1, bitCount, compression, sizeImage 0, 2 x ppm, clrUsed, 0.
Bytes InfoHeader(int w, int h, int bits, std::uint32_t clrUsed = 0, std::uint32_t compression = 0) {
  Bytes x;
  x.u32(40).u32(static_cast<std::uint32_t>(w)).u32(static_cast<std::uint32_t>(h)).u16(1).u16(bits);
  x.u32(compression).u32(0).u32(2835).u32(2835).u32(clrUsed).u32(0);
  return x;
}

// File header in front of a packed DIB, bfOffBits pointing just after the colour table.
std::vector<std::uint8_t> File(const Bytes& dib, std::uint32_t pixelsAtInDib) {
  Bytes f;
  f.raw({'B', 'M'}).u32(static_cast<std::uint32_t>(14 + dib.b.size())).u32(0).u32(14 + pixelsAtInDib);
  f.b.insert(f.b.end(), dib.b.begin(), dib.b.end());
  return f.b;
}

TEST(DibReader, DepthsAndHeaders) {
  Dib d;
  std::string err;
  // 8 bpp, 2 x 2, clrUsed 2 (blue, red), bottom-up: first stored row is the bottom one.
  Bytes p8 = InfoHeader(2, 2, 8, 2);
  p8.raw({255, 0, 0, 0, 0, 0, 255, 0});       // table: blue, red
  p8.raw({1, 0, 0, 0}).raw({0, 1, 0, 0});     // bottom row: red blue; top row: blue red (4-byte rows)
  ASSERT_TRUE(DecodeDib(p8.b, d, &err)) << err;
  EXPECT_EQ(d.image.px, (std::vector<std::uint32_t>{0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF}));
  EXPECT_EQ(d.colorsUsed, 2);
  EXPECT_EQ(d.colorTable.size(), 2u);

  // 1 bpp top-down, 3 x 1: bits 101.
  Bytes p1 = InfoHeader(3, -1, 1);
  p1.raw({0, 0, 0, 0, 255, 255, 255, 0}).raw({0xA0, 0, 0, 0});
  ASSERT_TRUE(DecodeDib(p1.b, d, &err)) << err;
  EXPECT_TRUE(d.topDown);
  EXPECT_EQ(d.image.px, (std::vector<std::uint32_t>{0xFFFFFF, 0, 0xFFFFFF}));

  // 4 bpp, 2 x 1, full 16-entry table; indices 1 and 15.
  Bytes p4 = InfoHeader(2, 1, 4);
  for (int i = 0; i < 16; ++i) p4.raw({static_cast<unsigned>(i), static_cast<unsigned>(i), static_cast<unsigned>(i), 0});
  p4.raw({0x1F, 0, 0, 0});
  ASSERT_TRUE(DecodeDib(p4.b, d, &err)) << err;
  EXPECT_EQ(d.image.px, (std::vector<std::uint32_t>{0x010101, 0x0F0F0F}));

  // 24 bpp and 32 bpp, one pixel each (blue, green, red order in the file).
  Bytes p24 = InfoHeader(1, 1, 24);
  p24.raw({0x11, 0x22, 0x33, 0});
  ASSERT_TRUE(DecodeDib(p24.b, d, &err)) << err;
  EXPECT_EQ(d.image.px[0], 0x332211u);
  Bytes p32 = InfoHeader(1, 1, 32);
  p32.raw({0x11, 0x22, 0x33, 0x99});
  ASSERT_TRUE(DecodeDib(p32.b, d, &err)) << err;
  EXPECT_EQ(d.image.px[0], 0x332211u);

  // 16 bpp 5-5-5: pure red is 0x7C00.
  Bytes p16 = InfoHeader(1, 1, 16);
  p16.u16(0x7C00).u16(0);
  ASSERT_TRUE(DecodeDib(p16.b, d, &err)) << err;
  EXPECT_EQ(d.image.px[0], 0xFF0000u);

  // The old 12-byte header with 3-byte table entries.
  Bytes core;
  core.u32(12).u16(1).u16(1).u16(1).u16(1).raw({0, 0, 0, 0, 0, 255}).raw({0x80, 0, 0, 0});
  ASSERT_TRUE(DecodeDib(core.b, d, &err)) << err;
  EXPECT_EQ(d.image.px[0], 0xFF0000u);
}

TEST(DibReader, WholeFileHonoursThePixelOffset) {
  Bytes p24 = InfoHeader(1, 1, 24);
  p24.raw({9, 9, 9, 9});  // a gap the offset skips
  p24.raw({0x11, 0x22, 0x33, 0});
  Dib d;
  std::string err;
  ASSERT_TRUE(DecodeBmpFile(File(p24, 44), d, &err)) << err;
  EXPECT_EQ(d.image.px[0], 0x332211u);
}

TEST(DibReader, DamagedFilesFailCleanly) {
  auto good = [] {
    Bytes p = InfoHeader(2, 2, 8, 2);
    p.raw({255, 0, 0, 0, 0, 0, 255, 0}).raw({1, 0, 0, 0}).raw({0, 1, 0, 0});
    return p;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    bool whole;
  };
  std::vector<Case> cases;
  {
    Bytes p = good();
    p.b.resize(p.b.size() - 1);
    cases.push_back({"pixels truncated by one byte", p.b, false});
  }
  {
    Bytes p = good();
    p.b.resize(20);
    cases.push_back({"header truncated", p.b, false});
  }
  {
    Bytes p = InfoHeader(100000, 100000, 24);
    cases.push_back({"oversized dimensions", p.b, false});
  }
  {
    Bytes p = InfoHeader(0x7FFFFFFF, -0x7FFFFFFF, 1);
    cases.push_back({"huge width and height", p.b, false});
  }
  {
    Bytes p = InfoHeader(2, 2, 8, 300);
    cases.push_back({"colour count above 256", p.b, false});
  }
  {
    Bytes p = InfoHeader(2, 2, 1, 3);
    cases.push_back({"colour count above the depth's table", p.b, false});
  }
  {
    Bytes p = InfoHeader(2, 2, 8, 200);
    p.raw({0, 0, 0, 0});
    cases.push_back({"table past the end", p.b, false});
  }
  {
    Bytes p = InfoHeader(0, 2, 24);
    cases.push_back({"zero width", p.b, false});
  }
  {
    Bytes p = InfoHeader(1, 1, 7);
    p.raw({0, 0, 0, 0});
    cases.push_back({"odd depth", p.b, false});
  }
  {
    Bytes p = InfoHeader(1, 1, 8, 0, 1);
    cases.push_back({"run-length compression", p.b, false});
  }
  {
    Bytes p;
    p.u32(0xFFFFFFF0).u32(1);
    cases.push_back({"absurd header size", p.b, false});
  }
  cases.push_back({"offset past the end", File(good(), 4000), true});
  cases.push_back({"offset inside the file header", [&] {
                     auto f = File(good(), 48);
                     f[10] = 3;
                     return f;
                   }(),
                   true});
  cases.push_back({"not BM", {'X', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true});
  cases.push_back({"empty file", {}, true});
  for (const Case& c : cases) {
    Dib d;
    std::string err;
    bool ok = c.whole ? DecodeBmpFile(c.data, d, &err) : DecodeDib(c.data, d, &err);
    EXPECT_FALSE(ok) << c.name;
    EXPECT_FALSE(err.empty()) << c.name;
    EXPECT_EQ(d.width, 0) << c.name;
  }
}

TEST(DibReader, IndexBeyondTheTableDrawsBlack) {
  Bytes p = InfoHeader(2, 1, 8, 1);
  p.raw({0, 0, 255, 0}).raw({0, 7, 0, 0});
  Dib d;
  ASSERT_TRUE(DecodeDib(p.b, d));
  EXPECT_EQ(d.image.px, (std::vector<std::uint32_t>{0xFF0000, 0}));
}

TEST(DibWriter, RoundTripsColourAndMono) {
  Image c(3, 2);
  c.px = {0x010203, 0xFFFFFF, 0, 0xABCDEF, 0x102030, 0x7F7F7F};
  Dib d;
  ASSERT_TRUE(DecodeBmpFile(EncodeBmp(c), d));
  EXPECT_EQ(d.image.px, c.px);
  EXPECT_EQ(d.bitCount, 24);
  Image m(9, 1, true);
  m.px = {0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0, 0, 0, 0xFFFFFF};
  ASSERT_TRUE(DecodeBmpFile(EncodeBmp(m), d));
  EXPECT_EQ(d.bitCount, 1);
  EXPECT_EQ(d.image.px, m.px);
}

}  // namespace
}  // namespace kv::gdi
