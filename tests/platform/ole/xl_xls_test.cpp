// The .xls reader of BIFF 3 to 8: workbooks that spreadsheet writers made (tests/fixtures/xls/make-fixtures.sh
// says how) read as an independent reader (python3-xlrd 1.2.0) reads them, and compound files and record
// streams assembled here, whole or damaged, read or refused with their reason, at a cost that follows the
// file's size.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "platform/ole/compound.h"
#include "platform/ole/xl_book.h"

namespace {

namespace fs = std::filesystem;
using namespace kv::ole::xl;

std::string U16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
std::string F64(double v) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &v, 8);
  return s;
}
std::string Rec(unsigned id, const std::string& data) { return U16(id) + U16(static_cast<unsigned>(data.size())) + data; }
std::string Cell(unsigned row, unsigned col, unsigned xf = 15) { return U16(row) + U16(col) + U16(xf); }
// A BIFF 8 text: count (2 bytes), flags (0: Latin-1 bytes), the bytes.
std::string Text8(const std::string& latin1) { return U16(static_cast<unsigned>(latin1.size())) + '\0' + latin1; }

// A BIFF 8 workbook stream: globals with `globals`, one worksheet "S" of `cells`.
std::string Biff8(const std::string& globals, const std::string& cells) {
  const std::string bofGlobals = Rec(0x0809, U16(0x0600) + U16(0x0005) + std::string(12, '\0'));
  const std::string eof = Rec(0x000A, "");
  // The BOUNDSHEET names where the sheet's BOF lies: after the globals, whose length does not depend on it.
  const std::string sheetName = std::string("\x01\x00", 2) + "S";
  const std::string head = bofGlobals + globals;
  const uint32_t sheetAt = static_cast<uint32_t>(head.size() + 4 + 6 + sheetName.size() + eof.size());
  return head + Rec(0x0085, U32(sheetAt) + std::string(2, '\0') + sheetName) + eof +
         Rec(0x0809, U16(0x0600) + U16(0x0010) + std::string(12, '\0')) + cells + eof;
}

// A compound file (version 3, 512-byte sectors) whose root holds one stream, in sectors of its own (4,096
// bytes and more) or in the mini stream. Layout: FAT sectors first, then the directory sector, then the
// stream's sectors (or the mini FAT's and the mini stream's).
struct TCompound {
  std::string bytes;
  uint32_t fatSectors = 0, dirSector = 0, firstData = 0;
  size_t Fat(uint32_t sector) const { return 512 + 4 * sector; }            // where FAT entry `sector` lies
  size_t Entry(int e) const { return 512 * (dirSector + 1) + 128 * e; }  // where directory entry e lies
};
TCompound Compound(const std::string& name, const std::string& stream) {
  const bool mini = stream.size() < 4096;
  auto sectorsOf = [](size_t n, size_t unit) { return static_cast<uint32_t>((n + unit - 1) / unit); };
  const uint32_t miniSectors = mini ? sectorsOf(stream.size(), 64) : 0;
  const uint32_t miniFat = mini ? sectorsOf(4 * miniSectors, 512) : 0;
  const uint32_t data = mini ? sectorsOf(64 * miniSectors, 512) : sectorsOf(stream.size(), 512);
  TCompound c;
  c.fatSectors = 1;
  while (c.fatSectors * 128 < c.fatSectors + 1 + miniFat + data) ++c.fatSectors;
  c.dirSector = c.fatSectors, c.firstData = c.fatSectors + 1;
  std::vector<uint32_t> fat(c.fatSectors * 128, 0xFFFFFFFF);
  for (uint32_t i = 0; i < c.fatSectors; ++i) fat[i] = 0xFFFFFFFD;
  fat[c.dirSector] = 0xFFFFFFFE;
  auto chain = [&](uint32_t first, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) fat[first + i] = i + 1 < n ? first + i + 1 : 0xFFFFFFFE;
  };
  chain(c.firstData, miniFat);
  chain(c.firstData + miniFat, data);
  std::string h = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(16, '\0') + U16(0x3E) + U16(3) + U16(0xFFFE) +
                  U16(9) + U16(6) + std::string(10, '\0') + U32(c.fatSectors) + U32(c.dirSector) + U32(0) +
                  U32(4096) + U32(mini ? c.firstData : 0xFFFFFFFE) + U32(miniFat) + U32(0xFFFFFFFE) + U32(0);
  for (uint32_t i = 0; i < 109; ++i) h += U32(i < c.fatSectors ? i : 0xFFFFFFFF);
  std::string f = h;
  for (uint32_t v : fat) f += U32(v);
  auto entry = [](const std::string& n, int type, uint32_t child, uint32_t start, uint32_t size) {
    std::string e;
    for (char ch : n) e += U16(static_cast<unsigned char>(ch));
    e.resize(64, '\0');
    e += U16(static_cast<unsigned>(2 * (n.size() + 1))) + static_cast<char>(type) + '\1' + U32(0xFFFFFFFF) +
         U32(0xFFFFFFFF) + U32(child) + std::string(36, '\0') + U32(start) + U32(size) + U32(0);
    return e;
  };
  const uint32_t streamStart = mini ? 0 : c.firstData;
  f += entry("Root Entry", 5, 1, mini ? c.firstData + miniFat : 0xFFFFFFFE, mini ? 64 * miniSectors : 0) +
       entry(name, 2, 0xFFFFFFFF, streamStart, static_cast<uint32_t>(stream.size())) + std::string(256, '\0');
  if (mini) {
    std::string mf;
    for (uint32_t i = 0; i < miniSectors; ++i) mf += U32(i + 1 < miniSectors ? i + 1 : 0xFFFFFFFE);
    mf.resize(512 * miniFat, '\xFF');
    f += mf;
  }
  std::string body = stream;
  body.resize(512 * data, '\0');
  c.bytes = f + body;
  return c;
}

void Put32(std::string& s, size_t at, uint32_t v) { s.replace(at, 4, U32(v)); }

class XlsRead : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kv_xls_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path dir_;
};

// What python3-xlrd 1.2.0 reads from the fixtures (xlrd.open_workbook(f).sheet_by_index(i).cell(r, c)), rows
// and columns counted from 1 here; dates as xlrd's serials (1900 system; from 1900-03-01 on the model's days).
// The BIFF 5 workbooks hold what Gnumeric was given (gnumeric.gnumeric), which xlrd reads alike from the one
// in code page 1252 (it stops at the other's text of a formula, counting its bytes as characters); error
// values leave their cells empty.
TEST_F(XlsRead, WorkbooksOfSpreadsheetWritersReadAsAnotherReaderReadsThem) {
  const std::string dir = std::string(KV_FIXTURES_DIR) + "/xls/";
  struct TWant {
    const char* file;
    size_t sheet;
    int row, col;
    TCell::Kind kind;
    double num;
    std::string text;
  };
  std::vector<TWant> want = {
      {"xlwt-biff8.xls", 0, 1, 1, TCell::Text, 0, "Name"},
      {"xlwt-biff8.xls", 0, 2, 1, TCell::Text, 0, "김철수"},
      {"xlwt-biff8.xls", 0, 2, 2, TCell::Number, 30, ""},
      {"xlwt-biff8.xls", 0, 2, 3, TCell::Date, 36527, ""},
      {"xlwt-biff8.xls", 0, 2, 4, TCell::Number, 1.25, ""},
      {"xlwt-biff8.xls", 0, 2, 5, TCell::Logical, 1, ""},
      {"xlwt-biff8.xls", 0, 3, 4, TCell::Number, -0.1, ""},
      {"xlwt-biff8.xls", 0, 3, 5, TCell::Logical, 0, ""},
      {"xlwt-biff8.xls", 0, 4, 2, TCell::Number, 123456789, ""},
      {"xlwt-biff8.xls", 0, 4, 3, TCell::Date, 61, ""},
      {"xlwt-biff8.xls", 0, 4, 4, TCell::Number, 1e-300, ""},
      {"xlwt-biff8.xls", 0, 6, 256, TCell::Text, 0, "IV6"},
      {"xlwt-biff8.xls", 1, 1, 1, TCell::Text, 0, "second"},
      {"xlwt-biff8.xls", 1, 2, 2, TCell::Number, 2.5, ""},
      {"lo-biff8.xls", 0, 2, 1, TCell::Text, 0, "Café"},
      {"lo-biff8.xls", 0, 2, 2, TCell::Number, 3.5, ""},
      {"lo-biff8.xls", 0, 2, 3, TCell::Date, 44362, ""},
      {"lo-biff8.xls", 0, 2, 4, TCell::Number, 7, ""},  // =B2*2
      {"lo-biff8.xls", 0, 2, 6, TCell::Logical, 1, ""},  // =B2>1
      {"lo-biff8.xls", 0, 3, 2, TCell::Number, 100000, ""},
      {"lo-biff8.xls", 0, 3, 3, TCell::Date, 36525, ""},
      {"lo-biff8.xls", 0, 3, 4, TCell::Number, 200000, ""},
      {"lo-biff8.xls", 0, 3, 5, TCell::Number, 0.001, ""},
      {"lo-biff8.xls", 0, 3, 6, TCell::Number, 12345678901, ""},
  };
  for (const char* f : {"gnumeric-biff5.xls", "gnumeric-biff5-cp949.xls"}) {
    const bool cp949 = std::string(f) == "gnumeric-biff5-cp949.xls";
    const TWant gnumeric[] = {
        {f, 0, 1, 1, TCell::Text, 0, "Name"},
        {f, 0, 1, 6, TCell::Text, 0, "Ok"},
        {f, 0, 2, 1, TCell::Text, 0, cp949 ? "Caf?" : "Café"},
        {f, 0, 2, 2, TCell::Number, 3.5, ""},
        {f, 0, 2, 3, TCell::Date, 44362, ""},             // yyyy-mm-dd
        {f, 0, 2, 4, TCell::Number, 7, ""},               // =B2*2
        {f, 0, 2, 5, TCell::Text, 0, cp949 ? "Caf?-한글" : "Café-??"},  // =A2&"-"&A3
        {f, 0, 2, 6, TCell::Logical, 1, ""},              // =B2>1
        {f, 0, 3, 1, TCell::Text, 0, cp949 ? "한글" : "??"},
        {f, 0, 3, 2, TCell::Number, -100000, ""},
        {f, 0, 3, 3, TCell::Date, 36525.75, ""},          // m/d/yyyy
        {f, 0, 3, 4, TCell::Number, 0.001, ""},
        {f, 0, 3, 5, TCell::Number, 12345678901, ""},
        {f, 0, 3, 6, TCell::Logical, 0, ""},
        {f, 0, 4, 1, TCell::Text, 0, "Lee"},
        {f, 0, 4, 4, TCell::Number, 1e-300, ""},
        {f, 0, 4, 5, TCell::Number, -0.1, ""},
        {f, 0, 4, 6, TCell::Number, 123456789, ""},
        {f, 0, 6, 256, TCell::Text, 0, "IV6"},
        {f, 1, 1, 1, TCell::Text, 0, "second"},
        {f, 1, 2, 2, TCell::Number, 2.5, ""},
    };
    want.insert(want.end(), std::begin(gnumeric), std::end(gnumeric));
  }
  std::map<std::string, TBook> books;
  for (const char* f : {"xlwt-biff8.xls", "lo-biff8.xls", "gnumeric-biff5.xls", "gnumeric-biff5-cp949.xls"}) {
    std::string why;
    ASSERT_TRUE(ReadXls(dir + f, books[f], why)) << f << ": " << why;
    // Read lazily, each sheet's cells stay in the file until wanted, and then come as the whole read has them.
    TBook lazy;
    ASSERT_TRUE(ReadXls(dir + f, lazy, why, true)) << f << ": " << why;
    ASSERT_EQ(lazy.sheets.size(), books[f].sheets.size()) << f;
    for (size_t i = 0; i < lazy.sheets.size(); ++i) {
      TSheet& s = *lazy.sheets[i];
      EXPECT_EQ(s.name, books[f].sheets[i]->name) << f;
      ASSERT_TRUE(s.pending && s.cells.empty()) << f << " sheet " << i;
      ASSERT_TRUE(LoadSheet(s, why)) << f << ": " << why;
      ASSERT_EQ(s.cells.size(), books[f].sheets[i]->cells.size()) << f << " sheet " << i;
      for (const auto& [k, c] : books[f].sheets[i]->cells) {
        const TCell* l = s.Find(k.row, k.col);
        ASSERT_TRUE(l) << f << " " << k.row << "," << k.col;
        EXPECT_TRUE(l->kind == c.kind && CellText(*l) == CellText(c) && l->numberFormat == c.numberFormat)
            << f << " " << k.row << "," << k.col;
      }
    }
  }
  EXPECT_EQ(books["xlwt-biff8.xls"].sheets.size(), 2u);
  EXPECT_EQ(books["xlwt-biff8.xls"].sheets[0]->name, "Data");
  EXPECT_EQ(books["xlwt-biff8.xls"].sheets[1]->name, "둘째");
  EXPECT_EQ(books["lo-biff8.xls"].sheets[0]->name, "Calc");
  for (const TWant& w : want) {
    const TCell* c = books[w.file].sheets.at(w.sheet)->Find(w.row, w.col);
    ASSERT_TRUE(c) << w.file << " " << w.row << "," << w.col;
    EXPECT_EQ(c->kind, w.kind) << w.file << " " << w.row << "," << w.col;
    if (w.kind == TCell::Text) EXPECT_EQ(c->text, w.text) << w.file << " " << w.row << "," << w.col;
    else EXPECT_EQ(c->num, w.num) << w.file << " " << w.row << "," << w.col;
  }
  // The long shared text runs on through CONTINUE records, each saying afresh how wide its characters are.
  std::string long9000;
  for (int i = 0; i < 3000; ++i) long9000 += "가나다";
  EXPECT_EQ(books["xlwt-biff8.xls"].sheets[0]->Find(4, 1)->text, long9000);
  EXPECT_EQ(books["xlwt-biff8.xls"].sheets[0]->cells.size(), 21u);
  EXPECT_EQ(books["lo-biff8.xls"].sheets[0]->LastRow(), 3);
  EXPECT_EQ(books["lo-biff8.xls"].sheets[0]->LastCol(), 6);
  for (const char* f : {"gnumeric-biff5.xls", "gnumeric-biff5-cp949.xls"}) {
    EXPECT_EQ(books[f].sheets.size(), 2u) << f;
    EXPECT_EQ(books[f].sheets[0]->name, "Gnm") << f;
    EXPECT_EQ(books[f].sheets[1]->name, "Zwei") << f;
    EXPECT_FALSE(books[f].sheets[0]->Find(4, 2)) << f << ": =1/0";
    EXPECT_FALSE(books[f].sheets[0]->Find(4, 3)) << f << ": #N/A";
    EXPECT_EQ(books[f].sheets[0]->cells.size(), 23u) << f;
    EXPECT_EQ(books[f].sheets[1]->cells.size(), 2u) << f;
  }
}

// Records of every kind the reader takes, in BIFF 8 (in a compound file's mini stream and in sectors of its
// own) and BIFF 5 (8-bit texts in the workbook's code page, a 1904 workbook), and bare BIFF 3 and 4 sheets.
TEST_F(XlsRead, EachKindOfCellRecordInEachVersion) {
  // XF 15 shows General, XF 16 a date format of the workbook's own (id 164).
  const std::string xfs8 = [] {
    std::string s;
    for (int i = 0; i < 16; ++i) s += Rec(0x00E0, U16(0) + U16(0) + std::string(16, '\0'));
    return s + Rec(0x00E0, U16(0) + U16(164) + std::string(16, '\0'));
  }();
  const std::string sst = Rec(0x00FC, U32(2) + U32(2) + Text8("shared") + U16(2) + '\x01' + U16(0xAE40) + U16(0xD55C));
  const std::string cells8 =
      Rec(0x0203, Cell(0, 0) + F64(2.5)) + Rec(0x027E, Cell(0, 1) + U32((12345u << 2) | 2 | 1)) +
      Rec(0x00BD, U16(1) + U16(0) + U16(15) + U32((7u << 2) | 2) + U16(15) + U32(0x3FF00000) + U16(2)) +
      Rec(0x00FD, Cell(2, 0) + U32(1)) + Rec(0x0204, Cell(2, 1) + Text8("label")) +
      Rec(0x0205, Cell(3, 0) + '\x01' + '\0') + Rec(0x0205, Cell(3, 1) + '\x07' + '\x01') +
      Rec(0x0006, Cell(4, 0) + F64(42) + std::string(6, '\0')) +
      Rec(0x0006, Cell(4, 1) + std::string("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8) + std::string(6, '\0')) +
      Rec(0x0207, Text8("from formula")) +
      Rec(0x0006, Cell(4, 2) + std::string("\x01\x00\x01\x00\x00\x00\xFF\xFF", 8) + std::string(6, '\0')) +
      Rec(0x0203, Cell(5, 0, 16) + F64(36527.25));
  const std::string globals8 = Rec(0x0042, U16(1200)) + Rec(0x041E, U16(164) + Text8("yyyy\\-mm\\-dd")) + xfs8 + sst;
  const std::string biff8 = Biff8(globals8, cells8);
  const std::string padded8 = Biff8(globals8 + Rec(0x00EF, std::string(5000, '\0')), cells8);  // past the mini stream

  // BIFF 5: "Book", CP949 texts, 1904 serials; XF 16 shows the built-in date format 14.
  std::string xfs5;
  for (int i = 0; i < 16; ++i) xfs5 += Rec(0x00E0, U16(0) + U16(0) + std::string(12, '\0'));
  xfs5 += Rec(0x00E0, U16(0) + U16(14) + std::string(12, '\0'));
  const std::string hangul = "\xC7\xD1\xB1\xDB";  // 한글 in CP949
  const std::string bof5 = Rec(0x0809, U16(0x0500) + U16(0x0005) + U16(0) + U16(0));
  const std::string globals5 = bof5 + Rec(0x0042, U16(949)) + Rec(0x0022, U16(1)) + xfs5;
  const std::string bound5 = Rec(0x0085, U32(0) + U16(0) + '\x02' + "W5");
  const uint32_t sheet5 = static_cast<uint32_t>(globals5.size() + bound5.size() + 4);
  const std::string book5 = globals5 + Rec(0x0085, U32(sheet5) + U16(0) + '\x02' + "W5") + Rec(0x000A, "") +
                            Rec(0x0809, U16(0x0500) + U16(0x0010) + U16(0) + U16(0)) +
                            Rec(0x0204, Cell(0, 0) + U16(4) + hangul) + Rec(0x0203, Cell(1, 0, 16) + F64(35065)) +
                            Rec(0x0006, Cell(2, 0) + std::string("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8) + std::string(6, '\0')) +
                            Rec(0x04BC, std::string(10, '\0')) + Rec(0x0207, U16(4) + hangul) + Rec(0x000A, "");

  // Bare BIFF 3 and 4 sheets: formats and XFs numbered in the order they come.
  auto bare = [&](unsigned bof, unsigned xf, unsigned fmt) {
    return Rec(bof, U16(0) + U16(0x0010) + U16(0)) + Rec(fmt, (fmt == 0x041E ? U16(0) : "") + '\x07' + "General") +
           Rec(fmt, (fmt == 0x041E ? U16(0) : "") + '\x08' + "yyyy-m-d") + Rec(xf, std::string("\0\0", 2) + std::string(10, '\0')) +
           Rec(xf, std::string("\0\x01", 2) + std::string(10, '\0')) + Rec(0x0203, Cell(0, 0, 1) + F64(36527)) +
           Rec(0x0204, Cell(0, 1, 0) + U16(2) + "b3") + Rec(0x027E, Cell(0, 2, 0) + U32(5u << 2 | 2)) + Rec(0x000A, "");
  };
  const std::string workbook = "Workbook";
  const std::string files[] = {Write("mini8.xls", Compound(workbook, biff8).bytes),
                               Write("big8.xls", Compound(workbook, padded8).bytes),
                               Write("book5.xls", Compound("Book", book5).bytes), Write("b3.xls", bare(0x0209, 0x0243, 0x001E)),
                               Write("b4.xls", bare(0x0409, 0x0443, 0x041E))};
  for (const std::string& f : {files[0], files[1]}) {
    TBook b;
    std::string why;
    ASSERT_TRUE(ReadXls(f, b, why)) << f << ": " << why;
    ASSERT_EQ(b.sheets.size(), 1u);
    const TSheet& s = *b.sheets[0];
    EXPECT_EQ(s.name, "S");
    struct {
      int row, col;
      TCell::Kind kind;
      double num;
      const char* text;
    } want[] = {{1, 1, TCell::Number, 2.5, ""},         {1, 2, TCell::Number, 123.45, ""},
                {2, 1, TCell::Number, 7, ""},           {2, 2, TCell::Number, 1, ""},
                {3, 1, TCell::Text, 0, "김한"},          {3, 2, TCell::Text, 0, "label"},
                {4, 1, TCell::Logical, 1, ""},          {5, 1, TCell::Number, 42, ""},
                {5, 2, TCell::Text, 0, "from formula"}, {5, 3, TCell::Logical, 1, ""},
                {6, 1, TCell::Date, 36527.25, ""}};
    for (const auto& w : want) {
      const TCell* c = s.Find(w.row, w.col);
      ASSERT_TRUE(c) << f << " " << w.row << "," << w.col;
      EXPECT_EQ(c->kind, w.kind) << f << " " << w.row << "," << w.col;
      if (w.kind == TCell::Text) EXPECT_EQ(c->text, w.text) << f << " " << w.row << "," << w.col;
      else EXPECT_DOUBLE_EQ(c->num, w.num) << f << " " << w.row << "," << w.col;
    }
    EXPECT_FALSE(s.Find(4, 2)) << "an error value leaves its cell empty";
    EXPECT_EQ(s.cells.size(), 11u);
  }
  {
    TBook b;
    std::string why;
    ASSERT_TRUE(ReadXls(files[2], b, why)) << why;
    const TSheet& s = *b.sheets.at(0);
    EXPECT_EQ(s.name, "W5");
    EXPECT_EQ(s.Find(1, 1)->text, "한글");
    EXPECT_EQ(s.Find(2, 1)->kind, TCell::Date);
    EXPECT_EQ(s.Find(2, 1)->num, 35065 + 1462) << "1904-01-01 + 35065 days = 2000-01-02";
    EXPECT_EQ(s.Find(3, 1)->text, "한글") << "a formula's text after its shared formula";
  }
  for (const std::string& f : {files[3], files[4]}) {
    TBook b;
    std::string why;
    ASSERT_TRUE(ReadXls(f, b, why)) << f << ": " << why;
    const TSheet& s = *b.sheets.at(0);
    EXPECT_EQ(s.Find(1, 1)->kind, TCell::Date) << f;
    EXPECT_EQ(s.Find(1, 1)->num, 36527) << f;
    EXPECT_EQ(s.Find(1, 2)->text, "b3") << f;
    EXPECT_EQ(s.Find(1, 3)->num, 5) << f;
  }
}

// Damage is refused with its reason, and nothing a file names costs more than the file holds: a far cell, a
// chain that leaves the file or loops, a stream larger than the file, a text repeated past the file's size.
TEST_F(XlsRead, DamagedOrHostileFilesAreRefusedWithTheirReason) {
  const std::string sst = Rec(0x00FC, U32(1) + U32(1) + Text8("x"));
  // 8,000 characters shared by 5,000 cells: 40 million bytes of text from a file of some 80 KB.
  std::string repeated;
  for (unsigned i = 0; i < 5000; ++i) repeated += Rec(0x00FD, Cell(i, 0) + U32(0));
  const std::string sstLong = Rec(0x00FC, U32(1) + U32(1) + Text8(std::string(8000, 'a')));
  const std::string ok = Biff8(sst, Rec(0x0203, Cell(0, 0) + F64(1)));
  auto mend = [](TCompound c, const std::function<void(TCompound&)>& f) {
    f(c);
    return c.bytes;
  };
  const TCompound large = Compound("Workbook", Biff8(sst + Rec(0x00EF, std::string(5000, '\0')), Rec(0x0203, Cell(0, 0) + F64(1))));
  const uint32_t lastData = static_cast<uint32_t>(large.bytes.size() / 512 - 2);
  struct TCase {
    const char* file;
    std::string bytes;
    std::string why;  // "" when the file is read
  } cases[] = {
      {"ok.xls", Compound("Workbook", ok).bytes, ""},
      {"far.xls", Compound("Workbook", Biff8(sst, Rec(0x0203, Cell(65535, 65535) + F64(1)))).bytes,
       "the workbook is damaged (a cell lies past the last column of its sheet)"},
      {"mulrk-far.xls", Compound("Workbook", Biff8(sst, Rec(0x00BD, U16(0) + U16(255) + U16(15) + U32(2) + U16(15) + U32(2) + U16(256)))).bytes,
       "the workbook is damaged (a cell lies past the last column of its sheet)"},
      {"sst-index.xls", Compound("Workbook", Biff8(sst, Rec(0x00FD, Cell(0, 0) + U32(1)))).bytes,
       "the workbook is damaged (a cell names a shared text the workbook does not hold)"},
      {"sst-cut.xls", Compound("Workbook", Biff8(Rec(0x00FC, U32(1) + U32(1) + U16(50) + '\0' + "short"), "")).bytes,
       "the workbook is damaged (its shared texts are cut short)"},
      {"short-cell.xls", Compound("Workbook", Biff8(sst, Rec(0x0203, Cell(0, 0) + "1234"))).bytes,
       "the workbook is damaged (a cell record is too short)"},
      {"password.xls", Compound("Workbook", Biff8(Rec(0x002F, std::string(6, '\0')), "")).bytes,
       "the workbook is protected by a password"},
      {"no-sheet.xls", Compound("Workbook", Rec(0x0809, U16(0x0600) + U16(0x0005) + std::string(12, '\0')) + Rec(0x000A, "")).bytes,
       "the workbook has no sheet"},
      {"no-eof.xls", Compound("Workbook", ok.substr(0, ok.size() - 4)).bytes, "the workbook is damaged (no end-of-file record)"},
      {"cut-record.xls", Compound("Workbook", ok.substr(0, ok.size() - 6)).bytes,
       "the workbook is damaged (a record runs past the end of the file)"},
      {"document.xls", Compound("WordDocument", ok).bytes, "the file is not a workbook"},
      {"header.xls", mend(Compound("Workbook", ok), [](TCompound& c) { c.bytes[30] = 20; }),
       "the workbook is damaged (its header is not one of a compound file)"},
      {"dir-loop.xls", mend(Compound("Workbook", ok), [](TCompound& c) { Put32(c.bytes, c.Fat(c.dirSector), c.dirSector); }),
       "the workbook is damaged (a chain of its sectors runs in a loop)"},
      {"chain-out.xls", mend(large, [](TCompound& c) { Put32(c.bytes, c.Fat(c.firstData), 100000); }),
       "the workbook is damaged (a chain of its sectors leaves the file)"},
      {"chain-short.xls", mend(large, [&](TCompound& c) { Put32(c.bytes, c.Fat(lastData - 1), 0xFFFFFFFE); }),
       "the workbook is damaged (a stream is shorter than its entry says)"},
      {"huge-stream.xls", mend(large, [](TCompound& c) { Put32(c.bytes, c.Entry(1) + 120, 0x7FFFFFFF); }),
       "the workbook is damaged (a stream is larger than the file)"},
      {"mini-out.xls", mend(Compound("Workbook", ok), [](TCompound& c) { Put32(c.bytes, c.Entry(1) + 116, 5000); }),
       "the workbook is damaged (a chain of its mini sectors leaves the mini stream)"},
      {"repeated.xls", Compound("Workbook", Biff8(sstLong, repeated)).bytes,
       "the workbook is damaged (its cells repeat more text than a workbook of its size holds)"},
  };
  for (const TCase& c : cases) {
    TBook b;
    std::string why;
    EXPECT_EQ(ReadXls(Write(c.file, c.bytes), b, why), c.why.empty()) << c.file << ": " << why;
    EXPECT_EQ(why, c.why) << c.file;
  }
}

}  // namespace

namespace {

// A sheet read lazily takes its shared texts from the workbook it was opened from, read once; a workbook written
// anew before its rows are taken gives its new texts (Korean among them, spelled in the system's code page).
TEST_F(XlsRead, LazySheetsTakeTheSharedTextsOfTheFileTheyAreWalkedFrom) {
  const std::string cells = Rec(0x00FD, Cell(0, 0) + U32(0)) + Rec(0x00FD, Cell(0, 1) + U32(1)) +
                            Rec(0x00FD, Cell(1, 0) + U32(1));
  auto book = [&](const std::string& first, const std::string& second) {
    return Biff8(Rec(0x00FC, U32(3) + U32(2) + first + second), cells);
  };
  const std::string korean = U16(2) + '\x01' + U16(0xD55C) + U16(0xAE00);  // 한글 as UTF-16
  const std::string path = Write("b.xls", book(Text8("alpha"), Text8("beta")));
  auto rowsOf = [&](TBook& b) {
    TSheetRows rows(*b.sheets.at(0), "b.xls", TTextLimits{});
    std::vector<std::vector<std::string>> got;
    std::string why;
    EXPECT_TRUE(rows.Each([&](int, std::vector<std::string>& r) {
      got.push_back(r);
      return true;
    }, why)) << why;
    return got;
  };
  TBook b;
  std::string why;
  ASSERT_TRUE(ReadXls(path, b, why, true)) << why;
  using TRows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(rowsOf(b), (TRows{{"alpha", "beta"}, {"beta"}}));
  Write("b.xls", book(Text8("gamma-longer"), korean));
  EXPECT_EQ(rowsOf(b), (TRows{{"gamma-longer", "\xC7\xD1\xB1\xDB"}, {"\xC7\xD1\xB1\xDB"}}));
}

// A workbook's stream is read from its file a piece at a time and given back behind the reading: whatever the
// order of its sectors in the file, a last sector cut short by the file's end, a stream in the mini stream or a
// bare file, every byte comes as the file holds it, in pieces that cross the pieces read and after the memory
// of bytes passed was given back; a file cut after it was opened can no longer be read. And a workbook of
// several megabytes, its sectors in reverse, its shared texts continued across records, gives each sheet's
// rows in every walk.
TEST_F(XlsRead, AStreamReadAPieceAtATimeGivesWhatItsFileHolds) {
  std::string big;
  for (uint32_t i = 0; big.size() < (3u << 20) + 777; ++i) big += U32(i * 2654435761u);
  big.resize((3u << 20) + 777);
  // The stream's sectors laid out last to first: each names the one before it in the file as the next.
  auto reversedSectors = [](const std::string& stream) {
    TCompound c = Compound("Workbook", stream);
    const uint32_t n = static_cast<uint32_t>((stream.size() + 511) / 512);
    std::string body(512 * n, '\0');
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t p = n - 1 - k;
      body.replace(512 * p, 512, c.bytes, 512 * (c.firstData + 1 + k), 512);
      Put32(c.bytes, c.Fat(c.firstData + p), k + 1 < n ? c.firstData + p - 1 : 0xFFFFFFFE);
    }
    c.bytes.replace(512 * (c.firstData + 1), body.size(), body);
    Put32(c.bytes, c.Entry(1) + 116, c.firstData + n - 1);
    return c.bytes;
  };
  std::string cutShort = Compound("Workbook", big).bytes;
  cutShort.resize(cutShort.size() - (512 - big.size() % 512));
  const struct {
    const char* what;
    std::string file, stream;
  } cases[] = {
      {"sectors in order", Compound("Workbook", big).bytes, big},
      {"sectors in reverse", reversedSectors(big), big},
      {"the last sector cut short", cutShort, big},
      {"in the mini stream", Compound("Book", big.substr(0, 3000)).bytes, big.substr(0, 3000)},
      {"a bare file", big, big},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("s.bin", c.file);
    kv::ole::TFileStream s;
    std::string why;
    ASSERT_TRUE(s.Open(path, {"Workbook", "Book"}, why)) << why;
    const std::string_view b = s.Bytes();
    ASSERT_EQ(b.size(), c.stream.size());
    // Forward in pieces of a prime size, the bytes before each piece passed; then from the start again.
    for (size_t at = 0; at < b.size(); at += 8191) {
      const size_t to = std::min(b.size(), at + 8191);
      s.Pass(at);
      ASSERT_TRUE(s.Ready(at, to));
      ASSERT_EQ(b.substr(at, to - at), std::string_view(c.stream).substr(at, to - at)) << at;
    }
    ASSERT_TRUE(s.Ready(0, b.size()));
    EXPECT_TRUE(b == c.stream);
  }
  {
    const std::string path = Write("cut.xls", Compound("Workbook", big).bytes);
    kv::ole::TFileStream s;
    std::string why;
    ASSERT_TRUE(s.Open(path, {"Workbook"}, why)) << why;
    fs::resize_file(path, 512 * 40);
    EXPECT_FALSE(s.Ready(0, s.Bytes().size()));
  }
  // The workbook: two sheets of 60,000 rows, a shared text in each row's first cell and a number in its second.
  std::string cells[2], globals, piece;
  const uint32_t rows = 60000;
  piece = U32(rows) + U32(rows);
  for (uint32_t r = 0; r < rows; ++r) {
    const std::string text = Text8("text" + std::to_string(r));
    if (piece.size() + text.size() > 8224) {
      globals += Rec(globals.empty() ? 0x00FC : 0x003C, piece);
      piece.clear();
    }
    piece += text;
    for (int k = 0; k < 2; ++k)
      cells[k] += Rec(0x00FD, Cell(r, 0) + U32(r)) + Rec(0x0203, Cell(r, 1) + F64(r * (k ? -1.5 : 2.0)));
  }
  globals += Rec(0x003C, piece);
  // A second sheet: the first's stream with another sheet after it, the BOUNDSHEETs naming both.
  const std::string one = Biff8(globals, cells[0]);
  const std::string eof = Rec(0x000A, "");
  const std::string bof = Rec(0x0809, U16(0x0600) + U16(0x0010) + std::string(12, '\0'));
  std::string stream = one + bof + cells[1] + eof;
  const std::string path = Write("big.xls", reversedSectors(stream));
  ASSERT_GT(fs::file_size(path), 4u << 20);
  TBook book;
  std::string why;
  ASSERT_TRUE(ReadXls(path, book, why, true)) << why;
  ASSERT_EQ(book.sheets.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    TSheetRows sheetRows(*book.sheets[static_cast<size_t>(k)], "big.xls", TTextLimits{});
    for (int walk = 0; walk < 2; ++walk) {
      uint32_t n = 0;
      bool alike = true;
      ASSERT_TRUE(sheetRows.Each([&](int r, std::vector<std::string>& got) {
        char num[32];
        std::snprintf(num, sizeof num, "%g", (r - 1) * (k ? -1.5 : 2.0));
        alike = alike && r == static_cast<int>(n + 1) && got.size() == 2 && got[0] == "text" + std::to_string(n) &&
                got[1] == num;
        ++n;
        return alike;
      }, why)) << why << " at row " << n;
      EXPECT_EQ(n, rows);
    }
  }
}

}  // namespace
