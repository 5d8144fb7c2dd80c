// Files our engine writes, checked byte by byte against the published NTX and CDX layouts, and the
// fixture files read, written again by our writers and read back unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>

#include "index_test_util.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/ntx_file.h"
#include "platform/xbase/order_list.h"

using namespace kv::xbase;

namespace {

using kvidx::U16;
using kvidx::U32;
std::string Hex(const std::string& b, size_t at, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = static_cast<uint8_t>(b[at + i]);
    if (i) s += ' ';
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// Four records: NAME C(4), AGE N(3): ("BOB", 30), ("AL", 5), ("BOB", -2), ("CY", 7).
class SmallTable : public ::testing::Test {
 protected:
  void SetUp() override {
    DbCreate(dir_ / "T.DBF", {{"NAME", 'C', 4, 0}, {"AGE", 'N', 3, 0}}, "DBFNTX");
    areas_.Use(dir_ / "T.DBF", {}, false, false, false, "DBFNTX");
    wa_ = areas_.Current();
    const std::pair<const char*, double> rows[] = {{"BOB", 30}, {"AL", 5}, {"BOB", -2}, {"CY", 7}};
    for (auto& r : rows) {
      ASSERT_TRUE(wa_->AppendBlank());
      wa_->FieldPutByName("NAME", Value::Char(r.first));
      wa_->FieldPutByName("AGE", Value::FieldNum(r.second, 3, 0));
    }
    wa_->Commit();
  }
  kvidx::TempDir dir_;
  TWorkAreas areas_;
  TWorkArea* wa_ = nullptr;
};

TEST_F(SmallTable, NtxHeaderAndLeafFollowTheClipperLayout) {
  TIndexCreate c;
  c.bag = dir_ / "NAMES.NTX";
  c.key = "NAME";
  c.forText = "AGE < 100";
  ASSERT_TRUE(OrdCreate(*wa_, c));
  std::string b = kvidx::ReadFile(dir_ / "NAMES.NTX");
  ASSERT_EQ(b.size(), 2048u);  // header page and one leaf
  EXPECT_EQ(U16(b, 0), 0x0007u);   // Clipper 5 signature with the FOR bit
  EXPECT_EQ(U32(b, 4), 1024u);     // root
  EXPECT_EQ(U32(b, 8), 0u);        // no free page
  EXPECT_EQ(U16(b, 12), 12u);      // item size = key size + 8
  EXPECT_EQ(U16(b, 14), 4u);       // key size
  EXPECT_EQ(U16(b, 16), 0u);       // decimals
  EXPECT_EQ(U16(b, 18), 72u);      // largest even m with (m+1)*(12+2) <= 1022
  EXPECT_EQ(U16(b, 20), 36u);
  EXPECT_EQ(b.substr(22, 5), std::string("NAME\0", 5));
  EXPECT_EQ(b[278], 0);
  EXPECT_EQ(b[280], 0);
  EXPECT_EQ(b.substr(282, 10), std::string("AGE < 100\0", 10));
  EXPECT_EQ(b.substr(538, 6), std::string("NAMES\0", 6));
  // The leaf, decoded by hand: k, then the offset table, then [child][recno][key] items.
  const size_t page = 1024;
  ASSERT_EQ(U16(b, page), 4u);
  const char* keys[] = {"AL  ", "BOB ", "BOB ", "CY  "};
  const uint32_t recs[] = {2, 1, 3, 4};
  for (size_t i = 0; i < 4; ++i) {
    size_t item = page + U16(b, page + 2 + 2 * i);
    EXPECT_EQ(U32(b, item), 0u) << i;  // a leaf has no children
    EXPECT_EQ(U32(b, item + 4), recs[i]) << i;
    EXPECT_EQ(b.substr(item + 8, 4), keys[i]) << i;
  }
  EXPECT_EQ(U32(b, page + U16(b, page + 2 + 2 * 4)), 0u);  // slot k: the (absent) right-most child
}

TEST_F(SmallTable, NtxNumericKeysAreComplementedTextAndDescendingReversesTheTree) {
  TIndexCreate c;
  c.bag = dir_ / "AGES.NTX";
  c.key = "AGE";
  c.descend = true;
  ASSERT_TRUE(OrdCreate(*wa_, c));
  std::string b = kvidx::ReadFile(dir_ / "AGES.NTX");
  EXPECT_EQ(U16(b, 14), 3u);
  EXPECT_EQ(b[280], 1);
  // Walk order of a descending NTX is the stored order: 30, 7, 5, -2 (-2 = " -2" -> "002" complemented).
  const char* keys[] = {"030", "007", "005", ",,*"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(b.substr(1024 + U16(b, 1024 + 2 + 2 * i) + 8, 3), keys[i]) << i;
  EXPECT_EQ(kvidx::Walk(*wa_), (std::vector<uint32_t>{1, 4, 2, 3}));
}

TEST_F(SmallTable, CdxDirectoryTagHeadersAndACompressedLeafFollowTheCompactLayout) {
  for (auto [tag, key] : {std::pair{"NAME", "NAME"}, std::pair{"AGE", "AGE"}}) {
    TIndexCreate c;
    c.bag = dir_ / "X.CDX";
    c.tag = tag;
    c.key = key;
    c.unique = std::string(tag) == "AGE";
    ASSERT_TRUE(OrdCreate(*wa_, c));
  }
  std::string b = kvidx::ReadFile(dir_ / "X.CDX");
  // directory header, NAME header + leaf, directory leaf, then AGE's header + leaf added in place
  ASSERT_EQ(b.size(), 4608u);
  EXPECT_EQ(U32(b, 0), 2560u);                   // directory root
  EXPECT_EQ(U32(b, 4), 0u);                      // no free page
  EXPECT_EQ(U16(b, 12), 10u);                    // tag names
  EXPECT_EQ(static_cast<uint8_t>(b[14]), 0x60);  // compact + compound (not structural: X is not T)
  EXPECT_EQ(static_cast<uint8_t>(b[15]), 0x01);
  EXPECT_EQ(U16(b, 16), 1024u);
  EXPECT_EQ(U16(b, 18), 512u);
  EXPECT_EQ(b.substr(20, 4), "RCHB");
  // NAME's header at 1024.
  EXPECT_EQ(U32(b, 1024), 2048u);
  EXPECT_EQ(U16(b, 1024 + 12), 4u);
  EXPECT_EQ(static_cast<uint8_t>(b[1024 + 14]), 0x60);
  EXPECT_EQ(U16(b, 1024 + 502), 0u);
  EXPECT_EQ(U16(b, 1024 + 508), 0u);
  EXPECT_EQ(U16(b, 1024 + 510), 5u);  // "NAME" + NUL
  EXPECT_EQ(U16(b, 1024 + 504), 5u);
  EXPECT_EQ(U16(b, 1024 + 506), 1u);  // no FOR: the empty text
  EXPECT_EQ(b.substr(1024 + 512, 6), std::string("NAME\0\0", 6));
  EXPECT_EQ(static_cast<uint8_t>(b[3072 + 14]), 0x61);  // AGE is unique
  // NAME's root leaf, decoded by hand. Key length 4 has 3 bits: D = T = 3, B = 3 bytes, R = 24 - 6 = 18.
  const size_t leaf = 2048;
  EXPECT_EQ(Hex(b, leaf, 12), "03 00 04 00 ff ff ff ff ff ff ff ff");  // root leaf, 4 keys, no siblings
  EXPECT_EQ(U16(b, leaf + 12), 488u - 4 * 3 - (2 + 3 + 0 + 2));      // free bytes
  EXPECT_EQ(Hex(b, leaf + 14, 10), "ff ff 03 00 07 07 12 03 03 03");  // rec mask 0x3FFFF, masks, R D T B
  // e = recno | dup << 18 | trail << 21, little-endian:
  //   AL   rec 2, dup 0, trail 2 -> 0x400002     BOB  rec 1, dup 0, trail 1 -> 0x200001
  //   BOB  rec 3, dup 3, trail 1 -> 0x2C0003     CY   rec 4, dup 0, trail 2 -> 0x400004
  EXPECT_EQ(Hex(b, leaf + 24, 12), "02 00 40 01 00 20 03 00 2c 04 00 40");
  EXPECT_EQ(b.substr(leaf + 512 - 7, 7), "CYBOBAL");  // tails packed backwards from the page end
  // The directory leaf: "AGE" and "NAME" pointing at their headers.
  TCdxImage img = ReadCdx(b, "X.CDX", [](const TOrderImage& t) { return CdxPadByte(t.tagName == "AGE" ? 'N' : 'C'); });
  ASSERT_EQ(img.tags.size(), 2u);
  EXPECT_EQ(img.tags[1].tagName, "AGE");
  ASSERT_EQ(img.tags[1].entries.size(), 4u);
  EXPECT_EQ(Hex(img.tags[1].entries[0].key, 0, 8), "3f ff ff ff ff ff ff ff");  // -2: every bit of C000.. inverted
  EXPECT_EQ(Hex(img.tags[1].entries[3].key, 0, 8), "c0 3e 00 00 00 00 00 00");  // 30: 403E.. with the sign bit set
}

TEST(KeyEncoding, NumbersDatesAndLogicalsEncodeAsBothFormatsDo) {
  // Values and bytes from the fixture files (formats/xbase.md, sections 4.4 and 5.5).
  EXPECT_EQ(NtxKey(Value::FieldNum(-0.01, 10, 2), 'N', 10, 2), ",,,,,,,.,+");
  EXPECT_EQ(NtxKey(Value::FieldNum(-999999.99, 10, 2), 'N', 10, 2), ",######.##");
  EXPECT_EQ(NtxKey(Value::FieldNum(930.73, 10, 2), 'N', 10, 2), "0000930.73");
  EXPECT_EQ(NtxKey(Value::FieldNum(10000000, 10, 2), 'N', 10, 2), "**********");
  EXPECT_EQ(NtxKey(Value::Date(0), 'D', 8, 0), "        ");
  EXPECT_EQ(Hex(CdxKey(Value::Num(-999999.99, 2), 'N', 8), 0, 8), "3e d1 7b 80 05 1e b8 51");
  EXPECT_EQ(Hex(CdxKey(Value::Num(-0.0, 2), 'N', 8), 0, 8), "80 00 00 00 00 00 00 00");
  EXPECT_EQ(Hex(CdxKey(Value::Date(2451604), 'D', 8), 0, 8), "c1 42 b4 4a 00 00 00 00");
  EXPECT_EQ(CdxKey(Value::Logical(true), 'L', 1), "T");
  EXPECT_EQ(KeyValue(",,,,,,,.,+", 'N', IndexFormat::Ntx, 2).Num(), -0.01);
  EXPECT_EQ(KeyValue(",######.##", 'N', IndexFormat::Ntx, 2).Num(), -999999.99);
}

// An NTX key taken from an N field's text without reading its number is the key its value gives, and
// it is taken from the text a table stores for a value; any other text is left to the value.
TEST(KeyEncoding, NumberTextGivesTheKeyItsValueGives) {
  const auto slow = [](const std::string& text, int dec) {
    const double v = ParseNumberField(reinterpret_cast<const uint8_t*>(text.data()), text.size(), dec);
    return NtxKey(Value::FieldNum(v, static_cast<int>(text.size()), dec), 'N', static_cast<int>(text.size()), dec);
  };
  const auto fast = [](const std::string& text, int dec) -> std::optional<std::string> {
    std::string out(text.size(), '?');
    if (!NtxKeyOfNumberText(text, dec, out.data())) return std::nullopt;
    return out;
  };
  struct TCase {
    const char* text;
    int dec;
    bool taken;
  };
  const TCase cases[] = {
      {"    930.73", 2, true},  {"     -0.01", 2, true},   {"-999999.99", 2, true},  {"      0.50", 2, true},
      {"       -42", 0, true},  {"         0", 0, true},   {"123456789012345", 0, true},
      {"     -0.00", 2, false},  // STR prints no negative zero
      {"    0930.7", 2, false},  {"   0930.73", 2, false}, {"    930.7 ", 2, false}, {"     .50  ", 2, false},
      {"          ", 2, false}, {"**********", 2, false}, {"   +930.73", 2, false}, {"  - 930.73", 2, false},
      {"1234567890123456", 0, false},  // past fifteen digits the double may not give the digits back
      {"   930,73", 2, false},  {"      -", 0, false},     {"        12", 3, false}, {".5", 1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const std::optional<std::string> got = fast(c.text, c.dec);
    EXPECT_EQ(got.has_value(), c.taken);
    if (got) {
      EXPECT_EQ(*got, slow(c.text, c.dec));
    }
  }
  // Values as a table stores them in fields of several shapes, and the same texts with one byte changed.
  std::mt19937_64 rng(7);
  for (const auto& [len, dec] : {std::pair{10, 2}, std::pair{8, 0}, std::pair{12, 4}, std::pair{20, 5}, std::pair{5, 3}})
    for (int i = 0; i < 4000; ++i) {
      const double scale = std::pow(10.0, static_cast<double>(rng() % static_cast<uint64_t>(len - dec)));
      const double v = (static_cast<double>(rng() % 2000001) - 1e6) / 1e6 * scale;
      std::string text = NumberFieldText(v, len, dec);
      if (text.empty()) continue;
      SCOPED_TRACE(text);
      std::optional<std::string> got = fast(text, dec);
      const bool wide = std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) > 15;
      EXPECT_TRUE(got.has_value() || wide || text.find_first_not_of(" -0.") == std::string::npos);
      if (got) {
        EXPECT_EQ(*got, slow(text, dec));
      }
      text[rng() % text.size()] = " -.0123456789xe+"[rng() % 16];
      if ((got = fast(text, dec))) {
        EXPECT_EQ(*got, slow(text, dec)) << text;
      }
    }
}

// Every fixture index read, laid out again by our writer and read back: the same description and the
// same entries in the same order, whatever the depth of the tree.
TEST(WriterRoundTrip, FixtureOrdersSurviveOurLayout) {
  for (const char* f : {"T2NAME.NTX", "T2AGE.NTX", "T2AMT.NTX", "T2FOR.NTX", "T2UNI.NTX", "T2BORN.NTX", "T2OK.NTX"}) {
    std::string bytes = kvidx::ReadFile(kvidx::Fixtures() + "/" + f);
    TOrderImage a = ReadNtx(bytes, f);
    TOrderImage b = ReadNtx(WriteNtx(a), f);
    EXPECT_EQ(b.keyExpr, a.keyExpr) << f;
    EXPECT_EQ(b.forExpr, a.forExpr) << f;
    EXPECT_EQ(b.tagName, a.tagName) << f;
    EXPECT_EQ(b.keySize, a.keySize) << f;
    EXPECT_EQ(b.keyDec, a.keyDec) << f;
    EXPECT_EQ(b.unique, a.unique) << f;
    EXPECT_EQ(b.descend, a.descend) << f;
    ASSERT_EQ(b.entries.size(), a.entries.size()) << f;
    for (size_t i = 0; i < a.entries.size(); ++i) {
      ASSERT_EQ(b.entries[i].key, a.entries[i].key) << f << " " << i;
      ASSERT_EQ(b.entries[i].recno, a.entries[i].recno) << f << " " << i;
    }
  }
  for (const char* f : {"T1.CDX", "T3.CDX"}) {
    std::string bytes = kvidx::ReadFile(kvidx::Fixtures() + "/" + f);
    auto pad = [](const TOrderImage& t) {
      return CdxPadByte(t.keyExpr == "AGE" || t.keyExpr == "AMT" || t.keyExpr == "BORN" ? 'N' : 'C');
    };
    TCdxImage a = ReadCdx(bytes, f, pad);
    std::vector<uint8_t> pads;
    for (auto& t : a.tags) pads.push_back(pad(t));
    TCdxImage b = ReadCdx(WriteCdx(a, pads), f, pad);
    EXPECT_EQ(b.structural, a.structural) << f;
    ASSERT_EQ(b.tags.size(), a.tags.size()) << f;
    for (size_t t = 0; t < a.tags.size(); ++t) {
      EXPECT_EQ(b.tags[t].tagName, a.tags[t].tagName);
      EXPECT_EQ(b.tags[t].keyExpr, a.tags[t].keyExpr);
      EXPECT_EQ(b.tags[t].forExpr, a.tags[t].forExpr);
      EXPECT_EQ(b.tags[t].unique, a.tags[t].unique);
      EXPECT_EQ(b.tags[t].descend, a.tags[t].descend);
      ASSERT_EQ(b.tags[t].entries.size(), a.tags[t].entries.size()) << a.tags[t].tagName;
      for (size_t i = 0; i < a.tags[t].entries.size(); ++i) {
        ASSERT_EQ(b.tags[t].entries[i].key, a.tags[t].entries[i].key) << a.tags[t].tagName << " " << i;
        ASSERT_EQ(b.tags[t].entries[i].recno, a.tags[t].entries[i].recno) << a.tags[t].tagName << " " << i;
      }
    }
  }
}

// Record numbers beyond 16 bits widen a leaf's entries (R grows by whole bytes for that page only).
TEST(WriterRoundTrip, LargeRecordNumbersWidenLeafEntries) {
  TCdxImage img;
  TOrderImage t;
  t.tagName = "K";
  t.keyExpr = "K";
  t.keySize = 2;
  for (uint32_t i = 0; i < 300; ++i) {
    char k[3] = {static_cast<char>('A' + i / 26 % 26), static_cast<char>('A' + i % 26), 0};
    t.entries.push_back({k, i < 150 ? i + 1 : 70000u + i * 70000u});
  }
  img.tags.push_back(t);
  std::string bytes = WriteCdx(img, {' '});
  TCdxImage back = ReadCdx(bytes, "K.CDX", [](const TOrderImage&) { return uint8_t{' '}; });
  ASSERT_EQ(back.tags.at(0).entries.size(), 300u);
  for (size_t i = 0; i < 300; ++i) EXPECT_EQ(back.tags[0].entries[i].recno, t.entries[i].recno) << i;
}

// n entries for the layouts below: keys of shared leading digits and of 0 to 3 trailing blanks, record
// numbers beyond 16 bits in the second half (wider CDX leaf entries there).
std::vector<TIndexEntry> LayoutEntries(uint32_t n, int keySize) {
  std::vector<TIndexEntry> e;
  for (uint32_t i = 0; i < n; ++i) {
    char k[32];
    std::snprintf(k, sizeof k, "%0*u", keySize, i * 13);
    std::string key(k, static_cast<size_t>(keySize));
    for (uint32_t b = 0; b < i % 4; ++b) key[key.size() - 1 - b] = ' ';
    e.push_back({key, i < n / 2 ? i + 1 : 70000 + i * 613});
  }
  return e;
}

uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Keys of every width around the eight bytes the writer measures at a time, with heads shared over any length
// and trailing blanks of any length (a key all blanks too), read back as they went in; the images are those
// the writer has always laid out (their hashes taken when it measured keys a byte at a time).
TEST(WriterRoundTrip, SharedHeadsAndTrailingBlanksOfAnyLengthReadBackAsEverLaidOut) {
  struct TCase {
    int size;
    uint64_t cdx;  // FNV-1a of the image
  };
  const TCase cases[] = {
      {1, 0xbb0365c936e92e45ull}, {5, 0xa7e2c3be735c62f6ull}, {7, 0x6eb375cd40c9caeaull},
      {8, 0x61c744e4ebedc00eull}, {9, 0x7788e7cbae1e4413ull}, {12, 0x4d0fdbc176756657ull},
      {15, 0x2117001838b4df01ull}, {16, 0xe904f5014c34ff40ull}, {17, 0xc500bb45fbb5f892ull},
      {23, 0x80406d29bde5249aull}, {24, 0xbde22486803e1a4full}, {25, 0x37605bdaceb3639full},
  };
  for (const auto [size, hash] : cases) {
    SCOPED_TRACE(size);
    TOrderImage t;
    t.tagName = "K";
    t.keyExpr = "K";
    t.keySize = size;
    const size_t k = static_cast<size_t>(size);
    for (uint32_t i = 0; i < 700; ++i) {
      std::string key(k, 'A');
      // every pair of a head's length (then a differing byte) and a number of trailing blanks
      const size_t same = i % (k + 1), blanks = i / (k + 1) % (k + 1);
      if (same < k) key[same] = static_cast<char>('B' + i % 20);
      for (size_t b = 0; b < blanks; ++b) key[k - 1 - b] = ' ';
      t.entries.push_back({key, i + 1});
    }
    std::sort(t.entries.begin(), t.entries.end(), [](const TIndexEntry& a, const TIndexEntry& b) {
      return a.key < b.key || (a.key == b.key && a.recno < b.recno);
    });
    TCdxImage img;
    img.tags.push_back(t);
    const std::string bytes = WriteCdx(img, {' '});
    EXPECT_EQ(Fnv1a(bytes), hash);
    const TCdxImage back = ReadCdx(bytes, "K.CDX", [](const TOrderImage&) { return uint8_t{' '}; });
    ASSERT_EQ(back.tags.at(0).entries.size(), t.entries.size());
    for (size_t i = 0; i < t.entries.size(); ++i) {
      ASSERT_EQ(back.tags[0].entries[i].key, t.entries[i].key) << i;
      ASSERT_EQ(back.tags[0].entries[i].recno, t.entries[i].recno) << i;
    }
  }
}

// A file put together from the spans a streaming writer hands out, with the header it answers.
struct TSpanFile {
  std::string bytes;
  std::function<void(const char*, size_t, uint64_t)> Put() {
    return [this](const char* b, size_t len, uint64_t at) {
      if (bytes.size() < at + len) bytes.resize(at + len, '\x7f');
      bytes.replace(at, len, b, len);
    };
  }
  std::string With(const std::string& header, uint64_t size) {
    EXPECT_EQ(std::max<uint64_t>(bytes.size(), header.size()), size);
    if (bytes.size() < header.size()) bytes.resize(header.size());
    bytes.replace(0, header.size(), header);
    return bytes;
  }
};

// An order laid out straight into its file, a span at a time, from entries read one at a time, is the
// image the whole-file writer makes, byte for byte, for trees of one page, of two levels and of several
// spans; and the images are those our writers have always laid out (the hashes of the layouts made when
// the whole order was held in memory).
TEST(WriterRoundTrip, OrdersWrittenInSpansAreTheImage) {
  struct TCase {
    uint32_t n;
    uint64_t ntx, cdx;  // FNV-1a of the images
  };
  const TCase cases[] = {
      {0u, 0x0176a31dcebfeb4aull, 0x6204ae816a998c6dull},     {1u, 0x3a2ed771dc4eb4f1ull, 0xed2bcccbf6131649ull},
      {40u, 0x754486af1091537eull, 0x7cedc3590f2a066dull},    {41u, 0xb6a14f5926d3e9ecull, 0xaed2b57be2dbbf57ull},
      {2000u, 0x42018dcd81c110e5ull, 0xdf2808d31d9a8762ull},  {60000u, 0x0357860f93fd910cull, 0x90e786ee098a1c67ull},
      {240000u, 0, 0},  // several spans of both formats
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.n);
    TOrderImage t;
    t.tagName = "K";
    t.keyExpr = "K";
    t.keySize = 6;
    t.entries = LayoutEntries(c.n, 6);
    TOrderImage u;
    u.tagName = "AMT";
    u.keyExpr = "AMT";
    u.forExpr = "AMT > 0";
    u.keySize = 8;
    u.entries = LayoutEntries(c.n / 3, 8);

    const std::string ntxImage = WriteNtx(t);
    if (c.ntx) {
      EXPECT_EQ(Fnv1a(ntxImage), c.ntx);
    }
    TSpanFile ntx;
    uint64_t size = 0;
    TVectorRun run(t.entries);
    TRunSource src(run);
    const std::string ntxHeader = WriteNtxTo(t, src, t.entries.size(), ntx.Put(), size);
    EXPECT_EQ(ntx.With(ntxHeader, size), ntxImage);
    EXPECT_EQ(ReadNtx(ntxImage, "K.NTX").entries.size(), c.n);

    TCdxImage img;
    img.tags = {t, u};
    const std::vector<uint8_t> pads{' ', 0};
    const std::string cdxImage = WriteCdx(img, pads);
    if (c.cdx) {
      EXPECT_EQ(Fnv1a(cdxImage), c.cdx);
    }
    TSpanFile cdx;
    std::vector<TVectorRun> runs{TVectorRun(t.entries), TVectorRun(u.entries)};
    std::vector<TRunSource> sources{TRunSource(runs[0]), TRunSource(runs[1])};
    std::vector<uint32_t> counts, headers;
    const std::string cdxHeader = WriteCdxFileTo(
        false, {t, u}, pads, [&](size_t i) -> TEntrySource& { return sources[i]; },
        [&](size_t, std::string&, uint32_t keys) { counts.push_back(keys); }, cdx.Put(), size, &headers);
    EXPECT_EQ(cdx.With(cdxHeader, size), cdxImage);
    EXPECT_EQ(counts, (std::vector<uint32_t>{c.n, c.n / 3}));
    EXPECT_EQ(headers.size(), 2u);
    const TCdxImage back = ReadCdx(cdxImage, "K.CDX", [](const TOrderImage& o) { return static_cast<uint8_t>(o.tagName == "K" ? ' ' : 0); });
    ASSERT_EQ(back.tags.size(), 2u);
    EXPECT_EQ(back.tags[0].entries.size() + back.tags[1].entries.size(), c.n + c.n / 3);
  }
}

// A source holding other than the entries announced is refused, not laid out short or long.
TEST(WriterRoundTrip, NtxRefusesASourceOfAnotherCount) {
  TOrderImage t;
  t.tagName = "K";
  t.keyExpr = "K";
  t.keySize = 6;
  t.entries = LayoutEntries(100, 6);
  for (size_t announced : {size_t{99}, size_t{101}}) {
    TVectorRun run(t.entries);
    TRunSource src(run);
    uint64_t size = 0;
    EXPECT_THROW(WriteNtxTo(t, src, announced, [](const char*, size_t, uint64_t) {}, size), std::logic_error) << announced;
  }
}

}  // namespace
