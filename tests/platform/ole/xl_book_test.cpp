// The text of a number in a saved sheet: the fewest significant digits that read back as the same number, in
// the layout "%g" gives that many digits (whole numbers below 10^15 plainly). Checked against the search it
// replaces (each precision from 1 to 17 printed and read back) on chosen and on random numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <random>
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

}  // namespace
