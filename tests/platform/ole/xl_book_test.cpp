// The text of a number in a saved sheet: the fewest significant digits that read back as the same number, in
// the layout "%g" gives that many digits (whole numbers below 10^15 plainly). Checked against the search it
// replaces (each precision from 1 to 17 printed and read back) on chosen and on random numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <unistd.h>
#include <zip.h>

#include "platform/ole/xl_book.h"
#include "platform/ole/xl_xlsx.h"

namespace {

std::string BySearch(double v) {
  char buf[40];
  for (int prec = 1; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  if (v == std::floor(v) && std::fabs(v) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

TEST(NumberText, FewestDigitsThatReadBackInThePrintfLayout) {
  const double chosen[] = {0, -0.0, 1, -1, 0.1, 0.5, 1.25, 3.14159, 1e-4, 1.5e-4, 1e-5, 0.0001234, 123456.789,
                           1e14, 999999999999999, 1e15, 1e16, 1.5e15, 1.7976931348623157e308, 5e-324,
                           2.2250738585072014e-308, 0.1 + 0.2, 1.0 / 3, -2.5e-7, 12345678901234567.0,
                           std::numeric_limits<double>::infinity()};
  for (double v : chosen) EXPECT_EQ(kv::ole::xl::NumberText(v), BySearch(v)) << v;
  std::mt19937_64 rng(20261216);
  std::uniform_real_distribution<double> exponent(-30, 30);
  for (int i = 0; i < 200000; ++i) {
    double v;
    if (i % 3 == 0) {
      const std::uint64_t bits = rng();
      std::memcpy(&v, &bits, sizeof v);
      if (!std::isfinite(v)) continue;
    } else {
      v = std::pow(10.0, exponent(rng)) * (i % 2 ? 1 : -1);
      if (i % 5 == 0) v = std::round(v * 100) / 100;  // values with two decimals, as tables hold them
    }
    ASSERT_EQ(kv::ole::xl::NumberText(v), BySearch(v)) << std::hexfloat << v;
  }
  // Short decimals, most of what sheets hold, written a quicker way: every size and count of decimals it takes,
  // its bounds, and their neighbours one step away (which read back only with many digits).
  const double bounds[] = {0.001, 0.0009999999999999998, 0.0010000000000000002, 999999999.999999, 999999999.9999999,
                           1e9 - 1e-6, 0.0015, 2.675, 1.005, 0.3, 0.7, 123456.1234565, 999999.999999, 5e-3, 0.125};
  for (double b : bounds)
    for (double v : {b, -b, std::nextafter(b, 0.0), std::nextafter(b, 2e9)})
      EXPECT_EQ(kv::ole::xl::NumberText(v), BySearch(v)) << std::hexfloat << v;
  std::uniform_real_distribution<double> size(-4, 9.5);
  std::uniform_int_distribution<int> decimals(0, 8);
  for (int i = 0; i < 300000; ++i) {
    const double scale = std::pow(10.0, decimals(rng));
    double v = std::round(std::pow(10.0, size(rng)) * scale) / scale * (i % 2 ? 1 : -1);
    if (i % 7 == 0) v = std::nextafter(v, 0.0);
    ASSERT_EQ(kv::ole::xl::NumberText(v), BySearch(v)) << std::hexfloat << v;
  }
}

}  // namespace

namespace {

// The hostile workbooks of the fuzz corpus are refused, whole or lazily read and saved as text for a table.
TEST(WorkbookRead, HostileShapesAreRefusedWithTheirReason) {
  using namespace kv::ole::xl;
  const std::string dir = std::string(KV_SOURCE_DIR) + "/tests/fuzz/corpus/fuzz_xlsx/";
  struct TCase {
    const char* file;
    const char* eager;  // why a whole read refuses it ("" when it reads)
    const char* text;   // why its text save for a table refuses it
  } cases[] = {
      {"zip-bomb.xlsx", "inflates beyond", "inflates beyond"},
      {"huge-dimensions.xlsx", "", "column XFD"},
      {"shared-text-out-of-range.xlsx", "shared text", "shared text"},
  };
  const std::string csv = ::testing::TempDir() + "/kv_xl_book_test.csv";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    TBook whole;
    std::string why;
    EXPECT_EQ(ReadXlsx(dir + c.file, whole, why), std::string(c.eager).empty()) << why;
    EXPECT_NE(why.find(c.eager), std::string::npos) << why;
    TBook lazy;
    ASSERT_TRUE(ReadXlsx(dir + c.file, lazy, why, true)) << why;
    ASSERT_TRUE(lazy.sheets.at(0)->pending);
    std::map<int, int> noValue;
    why.clear();
    EXPECT_FALSE(StreamCsv(*lazy.sheets[0]->pending, csv, ',', TTextLimits{255, 65535}, noValue, why));
    EXPECT_NE(why.find(c.text), std::string::npos) << why;
  }
}

// The rows of a sheet still in its file, kept as the first walk gives them, come again from there: the same
// rows with the workbook gone, and the kept rows go with the rows' object.
TEST(WorkbookRead, RowsKeptForASecondWalkComeWithoutTheWorkbook) {
  using namespace kv::ole::xl;
  const std::string dir = ::testing::TempDir();
  const std::string book = dir + "/kv_xl_book_test_kept.xlsx", kept = dir + "/kv_xl_book_test_kept.rows";
  {
    TBook b;
    TSheet& s = b.AddSheet("S");
    s.At(1, 1) = {TCell::Text, 0, "NAME"};
    s.At(1, 3) = {TCell::Text, 0, "  a,\"b\"\n"};
    s.At(3, 2) = {TCell::Number, 2.5};
    s.At(4, 1) = {TCell::Text, 0, "\xED\x95\x9C"};
    std::string why;
    ASSERT_TRUE(WriteXlsx(b, book, why)) << why;
  }
  TBook lazy;
  std::string why;
  ASSERT_TRUE(ReadXlsx(book, lazy, why, true)) << why;
  auto walk = [](TSheetRows& rows) {
    std::string out, why;
    EXPECT_TRUE(rows.Each([&](int row, std::vector<std::string>& cells) {
      out += std::to_string(row) + ":";
      for (const std::string& c : cells) out += "[" + c + "]";
      out += "\n";
      return true;
    }, why)) << why;
    return out;
  };
  {
    TSheetRows rows(*lazy.sheets.at(0), "kept.xlsx", TTextLimits{});
    rows.KeepRows(kept);
    const std::string first = walk(rows);
    EXPECT_EQ(first, "1:[NAME][][  a,\"b\"\n]\n2:\n3:[][2.5]\n4:[\xC7\xD1]\n");
    EXPECT_EQ(rows.Width(), 3);
    std::remove(book.c_str());
    EXPECT_EQ(walk(rows), first);
  }
  EXPECT_FALSE(std::fopen(kept.c_str(), "rb"));
}

// A part whose entry says it inflates past the cap is refused before a byte of it is inflated, and a part that
// inflates past what its entry says (a size made small) as soon as it does: neither costs the cap's worth.
TEST(WorkbookRead, APartIsRefusedBeforeItInflatesPastWhatItSays) {
  using namespace kv::ole::xl;
  const std::string part = "xl/worksheets/sheet1.xml";
  std::FILE* in = std::fopen((std::string(KV_SOURCE_DIR) + "/tests/fuzz/corpus/fuzz_xlsx/zip-bomb.xlsx").c_str(), "rb");
  ASSERT_TRUE(in);
  std::string bomb;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) bomb.append(buf, n);
  std::fclose(in);
  // The same file with the part's inflated size said to be 1,000 bytes, in its local header and its directory.
  std::string liar = bomb;
  for (size_t p = liar.find(part); p != std::string::npos; p = liar.find(part, p + 1)) {
    const size_t at = p >= 30 && liar.compare(p - 30, 4, "PK\3\4") == 0   ? p - 30 + 22
                      : p >= 46 && liar.compare(p - 46, 4, "PK\1\2") == 0 ? p - 46 + 24
                                                                          : std::string::npos;
    if (at != std::string::npos) liar.replace(at, 4, std::string("\xE8\x03\0\0", 4));
  }
  struct TCase {
    const char* file;
    const std::string& bytes;
    uint64_t most;  // the most bytes the part may give before it is refused
  } cases[] = {{"said-large.xlsx", bomb, 0}, {"said-small.xlsx", liar, 1000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = ::testing::TempDir() + "/kv_xl_book_test_" + c.file;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), out);
    std::fclose(out);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    ASSERT_TRUE(z);
    uint64_t given = 0;
    std::string why;
    EXPECT_FALSE(detail::StreamEntry(z, part, [&](const char*, size_t n) {
      given += n;
      return true;
    }, why));
    zip_discard(z);
    EXPECT_LE(given, c.most);
    EXPECT_NE(why.find("inflates beyond"), std::string::npos) << why;
  }
}

}  // namespace

namespace {

std::string Slurp(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::string s;
  if (!f) return s;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  std::fclose(f);
  return s;
}

// A sheet streamed to text gives the text of the sheet read whole: rows as wide as the widest (here a later
// one, so the first rows learn their width late), empty rows in the gaps, quoted texts, numbers and dates.
TEST(WorkbookRead, StreamedTextEqualsTheWholeSheetsText) {
  using namespace kv::ole::xl;
  const std::string dir = ::testing::TempDir();
  const std::string book = dir + "/kv_streamed.xlsx", whole = dir + "/kv_whole.csv", streamed = dir + "/kv_streamed.csv";
  TXlsxStream out;
  std::string why;
  ASSERT_TRUE(out.Open(book, why)) << why;
  out.AddSheet("S");
  out.Text(1, 1, "NAME");
  out.Text(2, 1, "Kim, \"J\"");
  out.Number(2, 2, 1.25);
  out.Number(4, 1, -3);
  out.Date(4, 3, 2451545);  // 2000-01-01
  out.Text(5, 4, "끝");
  ASSERT_TRUE(out.Close(why)) << why;
  TBook read;
  ASSERT_TRUE(ReadXlsx(book, read, why)) << why;
  ASSERT_TRUE(WriteCsv(*read.sheets[0], whole, ',', why)) << why;
  TBook lazy;
  ASSERT_TRUE(ReadXlsx(book, lazy, why, true)) << why;
  std::map<int, int> noValue;
  ASSERT_TRUE(StreamCsv(*lazy.sheets[0]->pending, streamed, ',', TTextLimits{}, noValue, why)) << why;
  EXPECT_EQ(Slurp(streamed), Slurp(whole));
  EXPECT_EQ(Slurp(streamed).substr(0, 16), "NAME,,,\r\n\"Kim, \"");
}

}  // namespace

namespace {

// A workbook of one sheet whose part is the markup given, zipped as a spreadsheet saves it.
void WriteOneSheetBook(const std::string& path, const std::string& sheetXml) {
  std::remove(path.c_str());
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  const std::pair<const char*, std::string> parts[] = {
      {"xl/workbook.xml",
       "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
       "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", sheetXml},
  };
  for (const auto& [name, text] : parts) {
    zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
    ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_OVERWRITE), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

// The numbers of a sheet as its markup writes them, in every form (plain, padded, with trailing zeros, an
// exponent, more digits than a double holds, signs) and under prefixed element and attribute names: the
// sheet streamed to text writes each as the sheet read whole does.
TEST(WorkbookRead, StreamedNumbersAreWrittenAsTheWholeSheetWritesThem) {
  using namespace kv::ole::xl;
  const char* numbers[] = {"0", "-0", "7", "007", "-12", "+5", " 5", "1.50", "-249.63", "0.5", "-0.5", "0.0001",
                           "0.00001", "0.000123", "1e5", "1E-05", "123456789012345", "1234567890123456",
                           "999999999999999.5", "12345678901234.5", "0.333333333333333", "0.3333333333333333",
                           "1.", ".5", "0x10", "inf", "1,5", "100.25"};
  std::string xml = "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>";
  int row = 0;
  for (const char* n : numbers) {
    ++row;
    const std::string r = std::to_string(row);
    xml += "<x:row x:r=\"" + r + "\"><x:c x:r=\"A" + r + "\"><x:v>" + n + "</x:v></x:c><c r=\"B" + r + "\" t=\"n\"><v>" +
           n + "</v></c></x:row>";
  }
  xml += "</x:sheetData></x:worksheet>";
  const std::string dir = ::testing::TempDir();
  const std::string book = dir + "/kv_numbers.xlsx", whole = dir + "/kv_numbers_whole.csv",
                    streamed = dir + "/kv_numbers_streamed.csv";
  WriteOneSheetBook(book, xml);
  std::string why;
  TBook read;
  ASSERT_TRUE(ReadXlsx(book, read, why)) << why;
  ASSERT_TRUE(WriteCsv(*read.sheets[0], whole, ',', why)) << why;
  TBook lazy;
  ASSERT_TRUE(ReadXlsx(book, lazy, why, true)) << why;
  std::map<int, int> noValue;
  ASSERT_TRUE(StreamCsv(*lazy.sheets[0]->pending, streamed, ',', TTextLimits{}, noValue, why)) << why;
  EXPECT_EQ(Slurp(streamed), Slurp(whole));
  EXPECT_EQ(Slurp(streamed).substr(0, 31), "0,0\r\n-0,-0\r\n7,7\r\n7,7\r\n-12,-12\r\n");
  // A separator the number holds quotes it.
  ASSERT_TRUE(StreamCsv(*lazy.sheets[0]->pending, streamed, '.', TTextLimits{}, noValue, why)) << why;
  ASSERT_TRUE(WriteCsv(*read.sheets[0], whole, '.', why)) << why;
  EXPECT_EQ(Slurp(streamed), Slurp(whole));
  EXPECT_NE(Slurp(streamed).find("\"-249.63\".\"-249.63\""), std::string::npos);
}

// A sheet's part damaged in the file is refused, never read as what it inflates to: its sum changed (in its
// local header and its directory entry alike), bytes of its deflate stream changed, its stream cut short (its
// packed size said smaller). The part whole, deflated or stored, comes in pieces that add up to it.
TEST(WorkbookRead, ADamagedPartIsRefused) {
  using namespace kv::ole::xl;
  const std::string part = "xl/worksheets/sheet1.xml";
  std::string xml = "<worksheet><sheetData>";
  for (int r = 1; r <= 3000; ++r)
    xml += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r * 7919 % 10007) +
           "</v></c></row>";
  xml += "</sheetData></worksheet>";
  const std::string dir = ::testing::TempDir();
  const std::string good = dir + "/kv_damaged_part_good.xlsx";
  WriteOneSheetBook(good, xml);
  const std::string bytes = Slurp(good);
  // The offset of a field of the part's local header (30 bytes before its name) and of its directory entry
  // (46 before), each given as the field's offset in its header.
  auto patch = [&](std::string file, size_t local, size_t central, uint32_t (*change)(uint32_t)) {
    for (size_t p = file.find(part); p != std::string::npos; p = file.find(part, p + 1)) {
      const size_t at = p >= 30 && file.compare(p - 30, 4, "PK\3\4") == 0   ? p - 30 + local
                        : p >= 46 && file.compare(p - 46, 4, "PK\1\2") == 0 ? p - 46 + central
                                                                            : std::string::npos;
      if (at == std::string::npos) continue;
      uint32_t v;
      std::memcpy(&v, file.data() + at, 4);
      v = change(v);
      std::memcpy(file.data() + at, &v, 4);
    }
    return file;
  };
  std::string flipped = bytes;
  const size_t data = bytes.find(part) + part.size() + 200;  // well inside the part's deflate stream
  for (size_t i = 0; i < 8; ++i) flipped[data + i] = static_cast<char>(flipped[data + i] ^ 0x5A);
  const std::pair<const char*, std::string> cases[] = {
      {"sum", patch(bytes, 14, 16, [](uint32_t v) { return v ^ 1u; })},
      {"stream", flipped},
      {"cut short", patch(bytes, 18, 20, [](uint32_t v) { return v / 2; })},
  };
  for (const auto& [what, file] : cases) {
    SCOPED_TRACE(what);
    const std::string path = dir + "/kv_damaged_part.xlsx";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    ASSERT_TRUE(z);
    std::string why, got;
    EXPECT_FALSE(detail::StreamEntry(z, part, [&](const char* d, size_t n) {
      got.append(d, n);
      return true;
    }, why));
    zip_discard(z);
    EXPECT_NE(why.find("damaged"), std::string::npos) << why;
  }
  // Whole, as written (deflated), and stored.
  for (const bool store : {false, true}) {
    SCOPED_TRACE(store ? "stored" : "deflated");
    int err = 0;
    zip_t* z = zip_open(good.c_str(), 0, &err);
    ASSERT_TRUE(z);
    if (store) {
      ASSERT_EQ(zip_set_file_compression(z, zip_name_locate(z, part.c_str(), 0), ZIP_CM_STORE, 0), 0);
      ASSERT_EQ(zip_close(z), 0);
      z = zip_open(good.c_str(), ZIP_RDONLY, &err);
      ASSERT_TRUE(z);
    }
    std::string why, got;
    EXPECT_TRUE(detail::StreamEntry(z, part, [&](const char* d, size_t n) {
      got.append(d, n);
      return true;
    }, why)) << why;
    zip_discard(z);
    EXPECT_EQ(got, xml);
  }
}

// A part that inflates to many times the room for one piece of output from raw bytes read at once (the same row
// over and over packs tightly) comes whole, piece after piece, with no more raw bytes to read between them; the
// same part with its packed size said smaller is refused.
TEST(WorkbookRead, APartOfManyPiecesFromFewBytesComesWhole) {
  using namespace kv::ole::xl;
  const std::string part = "xl/worksheets/sheet1.xml";
  std::string xml = "<worksheet><sheetData>";
  while (xml.size() < (3u << 20)) xml += "<row><c><v>12345</v></c><c t=\"inlineStr\"><is><t>same</t></is></c></row>";
  xml += "</sheetData></worksheet>";
  const std::string path = ::testing::TempDir() + "/kv_many_pieces.xlsx";
  WriteOneSheetBook(path, xml);
  auto read = [&](std::string& got, std::string& why) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    EXPECT_TRUE(z);
    if (!z) return false;
    size_t pieces = 0;
    const bool ok = detail::StreamEntry(z, part, [&](const char* d, size_t n) {
      got.append(d, n);
      ++pieces;
      return true;
    }, why);
    zip_discard(z);
    if (ok) EXPECT_GT(pieces, 4u);
    return ok;
  };
  std::string got, why;
  EXPECT_TRUE(read(got, why)) << why;
  EXPECT_TRUE(got == xml);
  // The packed size in the part's local header and its directory entry, halved.
  std::string bytes = Slurp(path);
  ASSERT_LT(bytes.size(), 64u << 10);  // the raw bytes are read at once
  for (size_t p = bytes.find(part); p != std::string::npos; p = bytes.find(part, p + 1)) {
    const size_t at = p >= 30 && bytes.compare(p - 30, 4, "PK\3\4") == 0   ? p - 30 + 18
                      : p >= 46 && bytes.compare(p - 46, 4, "PK\1\2") == 0 ? p - 46 + 20
                                                                           : std::string::npos;
    if (at == std::string::npos) continue;
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    v /= 2;
    std::memcpy(bytes.data() + at, &v, 4);
  }
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  got.clear();
  why.clear();
  EXPECT_FALSE(read(got, why));
  EXPECT_NE(why.find("damaged"), std::string::npos) << why;
}

}  // namespace

namespace {

// A sheet's markup walked in pieces of `piece` bytes: its cells as "A1=text|", or why it was refused.
std::string Walked(const std::string& xml, size_t piece) {
  std::string cells, why;
  const bool ok = kv::ole::xl::detail::WalkSheetMarkup(xml, piece, [&](int row, int col, const std::string& text) {
    std::string letters;
    for (int c = col; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    cells += letters + std::to_string(row) + "=" + text + "|";
  }, why);
  return ok ? cells : "refused: " + why;
}

std::string Sheet(const std::string& rows) { return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"; }
std::string Inline(const std::string& ref, const std::string& t) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
}

// The markup a sheet may be saved in reads the same in whatever pieces it comes, down to single bytes (so
// every reference, character, line end and tag is split somewhere): references named and numbered, sections,
// comments, instructions, a byte order mark, prefixes, either quote, blanks inside tags, line ends.
TEST(SheetMarkup, EveryFormReadsAlikeInAnyPieces) {
  struct TCase {
    const char* what;
    std::string xml, cells;
  } cases[] = {
      {"references", Sheet("<row r=\"1\">" + Inline("A1", "a&amp;b&lt;&gt;&quot;&apos;&#65;&#x42;&#xAC00;&#x1F600;&#0000065;") + "</row>"),
       "A1=a&b<>\"'AB\xEA\xB0\x80\xF0\x9F\x98\x80" "A|"},
      {"declaration, order mark, pretty printing",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet>\n <sheetData>\n\t<row r=\"2\">\n"
       "  <c r=\"B2\"><v>1.5</v></c>\n </row>\n </sheetData>\n</worksheet>\n",
       "B2=1.5|"},
      {"sections, comments, instructions",
       Sheet("<row r=\"1\"><!-- a <c> in a comment --><?pi data?>" + Inline("A1", "<![CDATA[<x>&amp;]]>y") + "</row>"),
       "A1=<x>&amp;y|"},
      {"line ends", Sheet("<row r=\"1\">" + Inline("A1", "a\r\nb\rc&#13;d\ne") + "</row>"), "A1=a\nb\nc\rd\ne|"},
      {"attributes", Sheet("<row r = '3' spans=\"1:2\"><c r = 'A3' t='inline&#83;tr' ><is><t>x</t></is></c ><c r=\"C3\"/>"
                           "<c r=\"D3\" s=\"0\"><v>7</v></c></row>"),
       "A3=x|D3=7|"},
      {"runs of rich text", Sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>bo</t></r><r>"
                                  "<t xml:space=\"preserve\"> ld</t></r></is></c></row>"),
       "A1=bo ld|"},
      {"prefixes, no positions",
       "<x:worksheet xmlns:x=\"urn:x\"><x:sheetData><x:row><x:c x:t=\"inlineStr\"><x:is><x:t>p</x:t></x:is></x:c>"
       "<x:c><x:v>2</x:v></x:c></x:row><x:row/><x:row><x:c><x:v>3</x:v></x:c></x:row></x:sheetData></x:worksheet>",
       "A1=p|B1=2|A3=3|"},
      {"cells in their plainest form, and next to it",
       Sheet("<row r=\"1\">" + Inline("A1", "name 1") + "<c r=\"B1\"><v>-2.5</v></c><c r=\"C1\" s=\"0\"><v>36527</v></c>"
             "<c r=\"D1\"/><c r=\"E1\"></c><c r=\"F1\" t=\"b\"><v>1</v></c><c r=\"G1\" t=\"str\"><v>x\ty\nz</v></c>"
             "<c><v>9</v></c><c r=\"J1\" r=\"Z9\" t=\"inlineStr\" t=\"n\"><is><t>first</t></is></c>"
             "<c r=\"K1\" customAttr=\"x\" s=\"0\" cm=\"1\"><v>4</v></c>" + Inline("L1", "") + Inline("M1", std::string(5000, 'm')) +
             "<c r=\"N1\"><v>1</v><f>A1</f></c><c r=\"O1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> p </t></is></c>"
             "<c r=\"P1\"\n><v>2</v></c><c r=\"Q1\" ><v>3</v></c><c r='R1'><v>5</v></c><c r=\"S1\"><v>6</v ></c></row>"),
       "A1=name 1|B1=-2.5|C1=36527|F1=TRUE|G1=x\ty\nz|H1=9|J1=first|K1=4|M1=" + std::string(5000, 'm') +
           "|N1=1|O1= p |P1=2|Q1=3|R1=5|S1=6|"},
      {"a formula's text is passed over", Sheet("<row r=\"1\"><c r=\"A1\"><f>" + std::string(3 << 20, 'x') + "</f><v>4</v></c></row>"),
       "A1=4|"},
      {"a long text", Sheet("<row r=\"1\">" + Inline("A1", [] {
                              std::string t;
                              for (int i = 0; i < 3000; ++i) t += "\xEA\xB0\x80&amp;\r\n";
                              return t;
                            }()) + "</row>"),
       "A1=" + [] {
         std::string t;
         for (int i = 0; i < 3000; ++i) t += "\xEA\xB0\x80&\n";
         return t;
       }() + "|"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Walked(c.xml, 1 << 16), c.cells);
    if (c.xml.size() < 1000000)
      for (size_t piece : {1, 2, 3, 7}) EXPECT_EQ(Walked(c.xml, piece), c.cells) << piece;
  }
}

// Markup that is no well-formed sheet is refused as damage in any pieces, among it a document type (whose
// entities could multiply a text), entities it does not declare, characters XML does not allow, tags that do
// not match, a part cut short and a tag longer than any a sheet holds.
TEST(SheetMarkup, DamagedMarkupIsRefused) {
  const std::string row = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
  const std::pair<const char*, std::string> cases[] = {
      {"document type", "<!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">]>" + Sheet(Inline("A1", "&a;"))},
      {"entity not declared", Sheet("<row>" + Inline("A1", "&nbsp;") + "</row>")},
      {"reference left open", Sheet("<row>" + Inline("A1", "a &amp b") + "</row>")},
      {"reference to no character", Sheet("<row>" + Inline("A1", "&#1;") + "</row>")},
      {"reference to a surrogate", Sheet("<row>" + Inline("A1", "&#xD800;") + "</row>")},
      {"reference past Unicode", Sheet("<row>" + Inline("A1", "&#x110000;") + "</row>")},
      {"control character", Sheet("<row>" + Inline("A1", "a\x01") + "</row>")},
      {"bytes of no UTF-8", Sheet("<row>" + Inline("A1", "\xC3\x28") + "</row>")},
      {"a character's bytes cut", Sheet("<row>" + Inline("A1", "\xEA\xB0") + "</row>")},
      {"tags crossed", "<worksheet><sheetData><row></sheetData></row></worksheet>"},
      {"cut short", "<worksheet><sheetData>" + row},
      {"cut inside a tag", "<worksheet><sheetData>" + row + "</sheetData></works"},
      {"no root", ""},
      {"text beside the root", Sheet(row) + "junk"},
      {"two roots", Sheet(row) + "<worksheet/>"},
      {"'<' in a value", Sheet("<row r=\"1\"><c r=\"A<1\"><v>1</v></c></row>")},
      {"a value closed by another tag", Sheet("<row r=\"1\"><c r=\"A1\"><v>1</t></c></row>")},
      {"a cell closed by another tag", Sheet("<row r=\"1\"><c r=\"A1\"><is><t>x</t></is></v></row>")},
      {"a control character in a plain cell", Sheet("<row r=\"1\"><c r=\"A1\"><v>1\x01</v></c></row>")},
      {"a quote left open in a plain cell", Sheet("<row r=\"1\"><c r=\"A1><v>1</v></c></row>")},
      {"attributes run together", Sheet("<row r=\"1\"><c r=\"A1\"t=\"n\"><v>1</v></c></row>")},
      {"comment left open", "<worksheet><!-- x</worksheet>"},
      {"section beside the root", "<![CDATA[x]]>" + Sheet(row)},
      {"tag longer than a sheet's", "<worksheet a=\"" + std::string(2 << 20, 'x') + "\">" + row + "</worksheet>"},
  };
  for (const auto& [what, xml] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(Walked(xml, 1 << 16), "refused: the workbook is damaged");
    if (xml.size() < 1000000)
      for (size_t piece : {1, 3}) EXPECT_EQ(Walked(xml, piece), "refused: the workbook is damaged") << piece;
  }
}

}  // namespace

namespace {

// A sheet of CSV text or of a BIFF 2 file opened lazily stays in its file, never whole in memory: its cells, when
// loaded, and the rows the import takes are those of the whole reading; a BIFF 2 file cut short is refused when
// it is opened, lazily or not.
TEST(WorkbookRead, TextAndBiff2SheetsStayInTheirFiles) {
  using namespace kv::ole::xl;
  const std::string dir = ::testing::TempDir();
  const std::string csv = dir + "/kv_lazy_text.csv", biff2 = dir + "/kv_lazy_biff2.xls", cut = dir + "/kv_cut_biff2.xls";
  {
    std::ofstream(csv, std::ios::binary) << "NAME,AMT,,NOTE\r\n\"a,\"\"b\"\"\",1.5,,\xC7\xD1\r\n\r\nx,-2e3,\"never closed\n"
                                            ",,,7";
    auto u16 = [](unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    auto rec = [&](unsigned id, const std::string& d) { return u16(id) + u16(static_cast<unsigned>(d.size())) + d; };
    auto cell = [&](unsigned r, unsigned c, unsigned fmt = 0) { return u16(r) + u16(c) + '\0' + static_cast<char>(fmt) + '\0'; };
    std::string num(8, '\0');
    const double v = 36527;
    std::memcpy(num.data(), &v, 8);
    const std::string bytes = rec(0x0009, u16(2) + u16(16)) + rec(0x001E, std::string("\x0Ayyyy-mm-dd", 11)) +
                              rec(0x0004, cell(0, 0) + "\x04" "\xC7\xD1\xB1\xDB") + rec(0x0002, cell(0, 2) + u16(65535)) +
                              rec(0x0003, cell(2, 1, 1) + num) + rec(0x0005, cell(3, 0) + std::string("\x01\x00", 2)) +
                              rec(0x0006, cell(3, 1) + num + std::string(3, '\0')) + rec(0x0004, cell(1, 1) + "\x02" "zz");
    std::ofstream(biff2, std::ios::binary) << bytes + rec(0x000A, "");
    std::ofstream(cut, std::ios::binary) << bytes;
  }
  // The rows as the import takes them: given again from the first when the file's cells came out of order.
  auto rows = [](TSheet& s) {
    TSheetRows r(s, "b", TTextLimits{255, 65535});
    std::string out, why;
    const auto each = [&] {
      out.clear();
      return r.Each([&](int row, std::vector<std::string>& cells) {
        out += std::to_string(row) + ":";
        for (const std::string& c : cells) out += "[" + c + "]";
        out += "\n";
        return true;
      }, why);
    };
    EXPECT_TRUE(each() || (r.Again() && each())) << why;
    return out;
  };
  for (const std::string& path : {csv, biff2}) {
    SCOPED_TRACE(path);
    TBook whole, lazy;
    std::string why;
    ASSERT_TRUE(ReadBook(path, whole, why)) << why;
    ASSERT_TRUE(ReadBook(path, lazy, why, true)) << why;
    ASSERT_EQ(lazy.sheets.size(), 1u);
    TSheet& s = *lazy.sheets[0];
    EXPECT_TRUE(s.pending);
    EXPECT_TRUE(s.cells.empty());
    const std::string wholeRows = rows(*whole.sheets.at(0));
    EXPECT_GT(wholeRows.size(), 20u) << wholeRows;
    EXPECT_EQ(rows(s), wholeRows);
    ASSERT_TRUE(LoadSheet(s, why)) << why;
    ASSERT_EQ(s.cells.size(), whole.sheets[0]->cells.size());
    for (const auto& [k, c] : whole.sheets[0]->cells) {
      const TCell* l = s.Find(k.row, k.col);
      ASSERT_TRUE(l) << k.row << "," << k.col;
      EXPECT_TRUE(l->kind == c.kind && l->num == c.num && l->text == c.text) << k.row << "," << k.col;
    }
  }
  for (bool lazily : {false, true}) {
    TBook b;
    std::string why;
    EXPECT_FALSE(ReadBook(cut, b, why, lazily));
    EXPECT_EQ(why, "the workbook is damaged (no end-of-file record)");
  }
}

}  // namespace

namespace {

// Kept rows longer than the pieces they are kept and read in (a row of 40 cells of 30,000 characters, and many
// such cells one a row) come back whole and in order.
TEST(WorkbookRead, LongKeptRowsComeBackWhole) {
  using namespace kv::ole::xl;
  const std::string dir = ::testing::TempDir();
  const std::string book = dir + "/kv_xl_book_test_long.xlsx", kept = dir + "/kv_xl_book_test_long.rows";
  {
    TBook b;
    TSheet& s = b.AddSheet("S");
    for (int r = 1; r <= 60; ++r) s.At(r, 1) = {TCell::Text, 0, std::string(30000, static_cast<char>('a' + r % 26))};
    for (int c = 1; c <= 40; ++c) s.At(61, c) = {TCell::Text, 0, std::string(30000, static_cast<char>('A' + c % 26))};
    s.At(62, 2) = {TCell::Number, 7};
    std::string why;
    ASSERT_TRUE(WriteXlsx(b, book, why)) << why;
  }
  TBook lazy;
  std::string why;
  ASSERT_TRUE(ReadXlsx(book, lazy, why, true)) << why;
  TSheetRows rows(*lazy.sheets.at(0), "b", TTextLimits{255, 1u << 24});
  rows.KeepRows(kept);
  auto walk = [&] {
    std::vector<std::vector<std::string>> got;
    EXPECT_TRUE(rows.Each([&](int, std::vector<std::string>& cells) {
      got.push_back(cells);
      return true;
    }, why)) << why;
    return got;
  };
  const auto first = walk();
  ASSERT_EQ(first.size(), 62u);
  EXPECT_EQ(first[60].size(), 40u);
  EXPECT_EQ(first[60][39], std::string(30000, 'A' + 40 % 26));
  EXPECT_EQ(first[61], (std::vector<std::string>{"", "7"}));
  std::remove(book.c_str());
  EXPECT_EQ(walk(), first);
}

}  // namespace

namespace {

// A sheet whose file gives its cells in the order listed, and counts how often it is walked.
struct TListedCells : kv::ole::xl::TSheetSource {
  struct TListed {
    int row, col;
    std::string text;
  };
  std::vector<TListed> cells;
  mutable int walks = 0;
  bool Walk(const kv::ole::xl::TCellVisit& visit, std::string& why) const override {
    ++walks;
    for (const TListed& l : cells) {
      kv::ole::xl::TCell c{kv::ole::xl::TCell::Text, 0, l.text};
      if (!visit.cell(l.row, l.col, c, {})) {
        why = "stopped";
        return false;
      }
    }
    return true;
  }
};

// Cells out of order come as the rows the same cells at hand give (a cell met twice is the later one), however
// the disorder lies and however many rows have been given when it is met; a sheet whose cells pass what one
// band of rows may hold is walked a band at a time rather than held whole, a row larger than a band coming
// whole all the same; and the rows are kept for a second walk as those of a sheet in order are.
TEST(WorkbookRead, CellsOutOfOrderComeAsTheSameRowsInBands) {
  using namespace kv::ole::xl;
  using TListed = TListedCells::TListed;
  auto make = [](int rows, int cols, size_t len) {
    std::vector<TListed> v;
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= cols; ++c)
        if ((r * 7 + c) % 5 != 0 && r % 13 != 0)  // gaps within rows, and empty rows
          v.push_back({r, c, std::string(len, static_cast<char>('a' + (r + c) % 26)) + std::to_string(r)});
    return v;
  };
  auto reversed = [](std::vector<TListed> v) { return std::vector<TListed>(v.rbegin(), v.rend()); };
  auto shuffled = [](std::vector<TListed> v) {
    std::shuffle(v.begin(), v.end(), std::mt19937(20261217));
    return v;
  };
  auto lateSwap = [](std::vector<TListed> v) {  // in order until the middle, then two rows swapped
    const size_t mid = v.size() / 2;
    std::rotate(v.begin() + static_cast<long>(mid), v.begin() + static_cast<long>(mid) + 3, v.end() - 5);
    return v;
  };
  std::vector<TListed> repeated = make(30, 4, 3);
  repeated.push_back({2, 2, "later"});
  repeated.push_back({1, 1, "later too"});
  std::vector<TListed> oneHugeRow;
  for (int c = 1; c <= 150; ++c) oneHugeRow.push_back({5, 151 - c, std::string(100000, 'h')});
  oneHugeRow.push_back({9, 1, "after"});
  oneHugeRow.push_back({2, 3, "before"});
  const struct {
    const char* what;
    std::vector<TListed> cells;
    int fewestWalks;
  } cases[] = {
      {"a few rows reversed", reversed(make(40, 5, 4)), 2},
      {"a cell met twice", repeated, 2},
      {"disorder met after rows were given", lateSwap(make(200, 6, 2)), 2},
      {"many rows reversed", reversed(make(6000, 8, 400)), 4},
      {"many rows shuffled", shuffled(make(6000, 8, 400)), 4},
      {"one row larger than a band", oneHugeRow, 3},
  };
  const auto walk = [](TSheetRows& rows, std::string& why) {
    std::vector<std::pair<int, std::vector<std::string>>> got;
    const auto each = [&] {
      got.clear();
      return rows.Each([&](int r, std::vector<std::string>& cells) {
        got.emplace_back(r, cells);
        return true;
      }, why);
    };
    EXPECT_TRUE(each() || (rows.Again() && each())) << why;
    return got;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSheet atHand;
    for (const TListed& l : c.cells) atHand.At(l.row, l.col) = {TCell::Text, 0, l.text};
    auto source = std::make_shared<TListedCells>();
    source->cells = c.cells;
    const TTextLimits limits{255, 1u << 24};
    TSheetRows fromFile(source, limits, ','), fromCells(atHand, "b", limits);
    fromFile.KeepRows(::testing::TempDir() + "/kv_xl_book_test_bands.rows");
    std::string why;
    const auto want = walk(fromCells, why);
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(walk(fromFile, why) == want);
    EXPECT_EQ(fromFile.Width(), atHand.LastCol());
    EXPECT_GE(source->walks, c.fewestWalks);
    // A second walk gives the rows the first kept, without walking the file again.
    const int walks = source->walks;
    EXPECT_TRUE(walk(fromFile, why) == want);
    EXPECT_EQ(source->walks, walks);
  }
}

}  // namespace

namespace {

// The characters the code page has no code for (each given as '?') are counted once for each cell the rows give,
// in all and in the first row, however the rows come: from cells at hand, from a file in order, from a file out of
// order a band of rows at a time (cells a band dropped walked again), a cell met twice (the later one counts); and
// a second walk, of the rows kept, leaves the counts as the first left them.
TEST(WorkbookRead, TheCharactersTheCodePageCanNotKeepAreCountedByRow) {
  using namespace kv::ole::xl;
  using TListed = TListedCells::TListed;
  // A cell of row r and column c holds (r + c) % 3 characters outside CP949: "ü" and an emoji (both one
  // character each; the Hangul beside them is kept).
  const auto text = [](int r, int c, size_t len) {
    std::string t = std::string(len, 'x') + "\xED\x95\x9C";
    for (int k = 0; k < (r + c) % 3; ++k) t += k == 0 ? "\xC3\xBC" : "\xF0\x9F\x98\x80";
    return t;
  };
  const auto make = [&](int rows, int cols, size_t len) {
    std::vector<TListed> v;
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= cols; ++c)
        if ((r * 7 + c) % 5 != 0) v.push_back({r, c, text(r, c, len)});
    return v;
  };
  const auto reversed = [](std::vector<TListed> v) { return std::vector<TListed>(v.rbegin(), v.rend()); };
  std::vector<TListed> twice = make(6, 3, 2);
  twice.push_back({1, 2, "M\xC3\xBCller \xC3\xA9t\xC3\xA9"});  // three not kept where the first had (1 + 2) % 3 = 0
  twice.push_back({4, 1, "kept"});
  const struct {
    const char* what;
    std::vector<TListed> cells;
  } cases[] = {
      {"in order", make(20, 4, 3)},
      {"a few rows reversed", reversed(make(20, 4, 3))},
      {"many rows reversed, in bands", reversed(make(3000, 8, 400))},
      {"a cell met twice", reversed(twice)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // What the sheet holds (a cell met twice is the later one), counted by the rule the cells were made by.
    std::map<std::pair<int, int>, std::string> last;
    for (const TListed& l : c.cells) last[{l.row, l.col}] = l.text;
    int64_t all = 0, first = 0;
    for (const auto& [at, t] : last) {
      int64_t n = 0;
      for (size_t i = 0; i < t.size(); ++i) n += t.compare(i, 2, "\xC3\xBC") == 0 || t.compare(i, 2, "\xC3\xA9") == 0 ||
                                                t.compare(i, 4, "\xF0\x9F\x98\x80") == 0;
      all += n;
      if (at.first == 1) first += n;
    }
    ASSERT_GT(all, first);
    ASSERT_GT(first, 0);
    TSheet atHand;
    for (const TListed& l : c.cells) {
      TCell& cell = atHand.At(l.row, l.col);
      cell.kind = TCell::Text;
      cell.text = l.text;
    }
    auto source = std::make_shared<TListedCells>();
    source->cells = c.cells;
    const TTextLimits limits{255, 1u << 24};
    TSheetRows fromFile(source, limits, ','), fromCells(atHand, "b", limits);
    fromFile.KeepRows(::testing::TempDir() + "/kv_xl_book_test_unkept_" + std::to_string(::getpid()) + ".rows");
    for (TSheetRows* rows : {&fromCells, &fromFile, &fromFile}) {  // the file's twice: walked, then kept
      std::string why;
      int64_t marks = 0;
      const auto each = [&] {
        marks = 0;
        return rows->Each([&](int, std::vector<std::string>& cells) {
          for (const std::string& cell : cells) marks += std::count(cell.begin(), cell.end(), '?');
          return true;
        }, why);
      };
      EXPECT_TRUE(each() || (rows->Again() && each())) << why;
      EXPECT_EQ(marks, all);
      EXPECT_EQ(rows->Unkept(), all);
      EXPECT_EQ(rows->UnkeptInFirstRow(), first);
    }
  }
}

}  // namespace
