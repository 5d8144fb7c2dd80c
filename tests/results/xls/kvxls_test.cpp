// The BIFF2 worksheet writer byte for byte: a sheet using every record kind against bytes assembled here
// record by record, the integer/number choice, page breaks, the font records of a fresh program, the
// table export's header and widths, and the failures (a file that cannot be made, an over-long text).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sys/cp949.h"
#include "platform/xbase/dbf_workarea.h"
#include "results/xls/kvxls.h"

namespace kv::results {
namespace {

namespace fs = std::filesystem;
using kv::sys::KO;

std::string U16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string F64(double d) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &d, 8);
  return s;
}
std::string Rec(unsigned num, const std::string& data) { return U16(num) + U16(static_cast<unsigned>(data.size())) + data; }
std::string Pos(int r, int c) { return U16(static_cast<unsigned>(r - 1)) + U16(static_cast<unsigned>(c - 1)); }
const std::string kPlain(3, '\0');

// The opening records of New() with default arguments, given the font records 2-4 and the formats.
std::string Opening(const std::string& fonts, const std::vector<std::string>& formats) {
  std::string s = Rec(0x0009, U16(5) + U16(0x10)) + Rec(0x000D, U16(1)) + Rec(0x000C, U16(1)) + Rec(0x000F, U16(1)) +
                  Rec(0x0011, U16(0)) + Rec(0x0010, F64(0.001)) + Rec(0x000E, U16(1)) + Rec(0x0022, U16(0)) +
                  Rec(0x0025, U16(0x80FF));
  const std::string face = KO("굴림체");
  s += Rec(0x0031, U16(200) + U16(0) + std::string(1, static_cast<char>(face.size())) + face);
  s += fonts;
  s += Rec(0x0040, U16(0)) + Rec(0x001F, U16(1)) + Rec(0x001E, std::string("\x07General", 8));
  for (const auto& f : formats) s += Rec(0x001E, std::string(1, static_cast<char>(f.size())) + f);
  return s;
}

class KvXlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::current_path() / ("xls_" + std::to_string(::getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    XLSRESETTABLES();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string P(const std::string& n) const { return (dir_ / n).string(); }
  static std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
};

TEST_F(KvXlsTest, EveryRecordKindIsWrittenAsLaidOut) {
  EXPECT_EQ(XLSFONT("Arial", 12, true), 1);
  EXPECT_EQ(XLSFONT("Arial", 12, true), 1);  // the same font is found again
  EXPECT_EQ(KV_XLSFORMAT("0.00"), 1);
  auto x = TKvXls::New(P("a.xls"));
  ASSERT_TRUE(x);
  x->_Col(1);                 // width 10.71: round(11.43 * 256) = 2926
  x->_Row(2, 15);             // 15 points = 300
  x->Number(1, 1, 65535);     // integer cell
  x->Number(1, 2, 65536);     // number cells from here
  x->Number(1, 3, -1);
  x->Number(1, 4, 1.5);
  x->_String(2, 1, KO("가나"));
  x->Boolean(2, 2, true);
  TXlsAttr a;
  a.lLocked = true, a.nFont = 1, a.nFormat = 1, a.lShaded = true, a.nAlign = 2;
  x->Blank(2, 3, a);
  x->Note(3, 1, "hi");
  x->SetDisplay(0, 0, 200, 300, false, false, true, true, false);
  x->SetPrinter("", "F", 0.5);
  x->AddBreak("HORIZONTAL", {5, 3, 5});
  x->AddBreak("DIAGONAL", {9});  // no such kind: nothing
  ASSERT_TRUE(x->END());
  const std::string arial = Rec(0x0031, U16(240) + std::string("\x01\x00", 2) + "\x05" + "Arial");
  const std::string face = KO("굴림체");
  const std::string dflt = Rec(0x0031, U16(200) + U16(0) + std::string(1, static_cast<char>(face.size())) + face);
  std::string want = Opening(arial + dflt + dflt, {"0.00"});
  want += Rec(0x0024, std::string("\x00\x00", 2) + U16(2926));
  want += Rec(0x0008, U16(1) + U16(0) + U16(0) + U16(300) + std::string(8, '\0'));  // row 2: row - 1, first and last column 0
  want += Rec(0x0002, Pos(1, 1) + kPlain + U16(65535));
  want += Rec(0x0003, Pos(1, 2) + kPlain + F64(65536));
  want += Rec(0x0003, Pos(1, 3) + kPlain + F64(-1));
  want += Rec(0x0003, Pos(1, 4) + kPlain + F64(1.5));
  want += Rec(0x0004, Pos(2, 1) + kPlain + "\x04" + KO("가나"));
  want += Rec(0x0005, Pos(2, 2) + kPlain + std::string("\x01\x00", 2));
  want += Rec(0x0001, Pos(2, 3) + std::string("\x40\x41\x82", 3));  // locked; font 1 | format 1; shaded | align 2
  want += Rec(0x001C, Pos(3, 1) + U16(2) + "hi");
  want += Rec(0x003D, U16(0) + U16(0) + U16(301 * 20) + U16(201 * 20) + std::string(1, '\0'));
  want += Rec(0x003E, std::string("\x00\x01\x01\x00\x01", 5) + U16(0) + U16(0) + "\x01" + std::string(4, '\0'));
  want += Rec(0x0014, "") + Rec(0x0015, "\x01" "F");
  want += Rec(0x0026, F64(0.5)) + Rec(0x0027, F64(0)) + Rec(0x0028, F64(0)) + Rec(0x0029, F64(0));
  want += Rec(0x002A, U16(0)) + Rec(0x002B, U16(0));
  want += Rec(0x001B, U16(2) + U16(2) + U16(4));  // breaks 3 and 5, written as 2 and 4
  want += Rec(0x001A, U16(0)) + Rec(0x0012, U16(0)) + Rec(0x000A, "");
  EXPECT_EQ(Slurp(P("a.xls")), want);
}

TEST_F(KvXlsTest, AFileMadeBeforeAnyFontHoldsFourDefaultFontRecords) {
  auto x = TKvXls::New(P("b.xls"));
  ASSERT_TRUE(x);
  ASSERT_TRUE(x->END());
  const std::string face = KO("굴림체");
  const std::string dflt = Rec(0x0031, U16(200) + U16(0) + std::string(1, static_cast<char>(face.size())) + face);
  EXPECT_EQ(Slurp(P("b.xls")), Opening(dflt + dflt + dflt, {}) + Rec(0x001B, U16(0)) + Rec(0x001A, U16(0)) +
                                   Rec(0x0012, U16(0)) + Rec(0x000A, ""));
}

TEST_F(KvXlsTest, LongTextsAreCutAtACharacterAndUnwritableFilesFail) {
  auto x = TKvXls::New(P("c.xls"));
  ASSERT_TRUE(x);
  // 202 single bytes, then two-byte characters: the 27th would end at byte 256, so 26 of them stay.
  std::string text = "ab" + std::string(200, 'x');
  for (int i = 0; i < 30; ++i) text += KO("가");
  x->_String(1, 1, text);
  ASSERT_TRUE(x->END());
  const std::string bytes = Slurp(P("c.xls"));
  const size_t at = bytes.find(std::string("\x04\x00", 2) + U16(8 + 254));
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(static_cast<unsigned char>(bytes[at + 4 + 7]), 254u);
  EXPECT_FALSE(TKvXls::New(P("no/such/folder/d.xls")));
  EXPECT_FALSE(KV_DBF2XLS(P("e.xls"), nullptr));
  EXPECT_FALSE(fs::exists(P("e.xls")));
}

TEST_F(KvXlsTest, ATableIsWrittenWithItsNamesAndWidths) {
  kv::xbase::DbCreate(P("t.dbf"), {{"NAME", 'C', 4, 0}, {"OK", 'L', 1, 0}, {"N", 'N', 20, 0}});
  kv::xbase::TWorkAreas areas;
  areas.Use(P("t.dbf"), "T", true, false);
  auto* wa = areas.Current();
  wa->AppendBlank();
  wa->FieldPut(1, kv::xbase::Value::Char("ab"));
  wa->FieldPut(2, kv::xbase::Value::Logical(true));
  wa->FieldPut(3, kv::xbase::Value::FieldNum(7, 20, 0));
  wa->GoTop();
  std::string why;
  ASSERT_TRUE(KV_DBF2XLS(P("t.xls"), wa, true, {}, &why)) << why;
  const std::string bytes = Slurp(P("t.xls"));
  // Widths: at least 12 with a header (a logical column too), else the field's length.
  EXPECT_NE(bytes.find(Rec(0x0024, std::string("\x00\x00", 2) + U16(3256))), std::string::npos);
  EXPECT_NE(bytes.find(Rec(0x0024, std::string("\x01\x01", 2) + U16(3256))), std::string::npos);
  EXPECT_NE(bytes.find(Rec(0x0024, std::string("\x02\x02", 2) + U16(5304))), std::string::npos);
  EXPECT_NE(bytes.find(Rec(0x0004, Pos(1, 1) + kPlain + "\x04" "NAME")), std::string::npos);
  EXPECT_NE(bytes.find(Rec(0x0004, Pos(2, 1) + kPlain + "\x04" "ab  ")), std::string::npos);
  EXPECT_NE(bytes.find(Rec(0x0005, Pos(2, 2) + kPlain + std::string("\x01\x00", 2))), std::string::npos);
  EXPECT_NE(bytes.find(Rec(0x0002, Pos(2, 3) + kPlain + U16(7))), std::string::npos);
}

}  // namespace
}  // namespace kv::results
