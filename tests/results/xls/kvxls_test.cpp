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

// Writes the low 16 bits of v low byte first, as every two-byte field in these files: 2926 gives
// 0x6E then 0x0B.
std::string U16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// Copies the double's eight bytes as they lie in memory, so the expected bytes follow the host's
// byte order.
std::string F64(double d) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &d, 8);
  return s;
}
// A record as the tests expect it: two-byte record number, two-byte length of the data, then the
// data; Rec(0x000A, "") is the four bytes 0A 00 00 00.
std::string Rec(unsigned num, const std::string& data) { return U16(num) + U16(static_cast<unsigned>(data.size())) + data; }
// Rows and columns are 1-based in the writer's calls but 0-based in the file, row first: Pos(2, 3)
// gives 01 00 02 00.
std::string Pos(int r, int c) { return U16(static_cast<unsigned>(r - 1)) + U16(static_cast<unsigned>(c - 1)); }
// The three attribute bytes a cell record carries when no attribute is set; the Blank cell in the
// first test shows them filled in.
const std::string kPlain(3, '\0');

// The opening records of New() with default arguments, given the font records 2-4 and the formats.
std::string Opening(const std::string& fonts, const std::vector<std::string>& formats) {
  // The fixed records in the order New() writes them; the whole file is compared byte for byte, so
  // any change of order or value in New() must be mirrored here.
  std::string s = Rec(0x0009, U16(5) + U16(0x10)) + Rec(0x0042, U16(949)) + Rec(0x000D, U16(1)) + Rec(0x000C, U16(1)) +
                  Rec(0x000F, U16(1)) + Rec(0x0011, U16(0)) + Rec(0x0010, F64(0.001)) + Rec(0x000E, U16(1)) + Rec(0x0022, U16(0)) +
                  Rec(0x0025, U16(0x80FF));
  // The face name is encoded to CP949 first, so the length byte before it counts bytes, not
  // characters.
  const std::string face = KO("굴림체");
  // Font height is in twentieths of a point: this default is 200 (10 points), and the Arial font
  // asked for at 12 points is written as 240.
  s += Rec(0x0031, U16(200) + U16(0) + std::string(1, static_cast<char>(face.size())) + face);
  s += fonts;
  // The built-in format is written as a length byte 7 and the seven letters (8 bytes); each format
  // registered before New() follows with its own length byte.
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
    // Clears the font and format tables between tests, so the first font and format registered in
    // each test get index 1.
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
  // Column 1 is written as first and last column 0 with the width from the comment above.
  want += Rec(0x0024, std::string("\x00\x00", 2) + U16(2926));
  want += Rec(0x0008, U16(1) + U16(0) + U16(0) + U16(300) + std::string(8, '\0'));  // row 2: row - 1, first and last column 0
  // 65535 fits two bytes and goes in an integer record; 65536, -1 and 1.5 do not and go in 8-byte
  // number records.
  want += Rec(0x0002, Pos(1, 1) + kPlain + U16(65535));
  want += Rec(0x0003, Pos(1, 2) + kPlain + F64(65536));
  want += Rec(0x0003, Pos(1, 3) + kPlain + F64(-1));
  want += Rec(0x0003, Pos(1, 4) + kPlain + F64(1.5));
  want += Rec(0x0004, Pos(2, 1) + kPlain + "\x04" + KO("가나"));
  want += Rec(0x0005, Pos(2, 2) + kPlain + std::string("\x01\x00", 2));
  want += Rec(0x0001, Pos(2, 3) + std::string("\x40\x41\x82", 3));  // locked; font 1 | format 1; shaded | align 2
  want += Rec(0x001C, Pos(3, 1) + U16(2) + "hi");
  // The window sizes are swapped and each grows by one before scaling by 20: the 300 argument
  // becomes 301 * 20 = 6020, the 200 argument 201 * 20 = 4020.
  want += Rec(0x003D, U16(0) + U16(0) + U16(301 * 20) + U16(201 * 20) + std::string(1, '\0'));
  want += Rec(0x003E, std::string("\x00\x01\x01\x00\x01", 5) + U16(0) + U16(0) + "\x01" + std::string(4, '\0'));
  // The empty header still gets a record of length zero; the footer "F" gets its length byte 1.
  want += Rec(0x0014, "") + Rec(0x0015, "\x01" "F");
  // The margin 0.5 given to SetPrinter is the first of four margin records; the other three stay
  // 0.
  want += Rec(0x0026, F64(0.5)) + Rec(0x0027, F64(0)) + Rec(0x0028, F64(0)) + Rec(0x0029, F64(0));
  want += Rec(0x002A, U16(0)) + Rec(0x002B, U16(0));
  // The repeated 5 yields one break, the list comes out in ascending order, and the count 2 leads
  // the record.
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
  // Opening() contributes one default font record and three more are passed in, four in all; with
  // no breaks added the break record is still written, with count 0.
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
  // The record's length is 8 + 254: 2 + 2 position bytes, 3 attribute bytes and a length byte,
  // then 202 single bytes plus 26 two-byte characters (202 + 52 = 254).
  const size_t at = bytes.find(std::string("\x04\x00", 2) + U16(8 + 254));
  ASSERT_NE(at, std::string::npos);
  // Skips the 4-byte record header and the 7 position and attribute bytes to reach the text's
  // length byte.
  EXPECT_EQ(static_cast<unsigned char>(bytes[at + 4 + 7]), 254u);
  // New() gives nothing when the file cannot be created in a missing folder.
  EXPECT_FALSE(TKvXls::New(P("no/such/folder/d.xls")));
  // Without a work area the export fails before creating any file.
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
  // All three expected widths fit round((w + 0.72) * 256): 12 gives 3256, the numeric field's 20
  // gives 5304, and the 10.71 of the first test gives 2926.
  EXPECT_NE(bytes.find(Rec(0x0024, std::string("\x02\x02", 2) + U16(5304))), std::string::npos);
  EXPECT_NE(bytes.find(Rec(0x0004, Pos(1, 1) + kPlain + "\x04" "NAME")), std::string::npos);
  // A character field is written at its full length of 4, padded with blanks.
  EXPECT_NE(bytes.find(Rec(0x0004, Pos(2, 1) + kPlain + "\x04" "ab  ")), std::string::npos);
  EXPECT_NE(bytes.find(Rec(0x0005, Pos(2, 2) + kPlain + std::string("\x01\x00", 2))), std::string::npos);
  // The numeric 7 fits two bytes, so it is written as an integer record like 65535 above.
  EXPECT_NE(bytes.find(Rec(0x0002, Pos(2, 3) + kPlain + U16(7))), std::string::npos);
}

}  // namespace
}  // namespace kv::results

namespace kv::results {
namespace {

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}
std::string I(unsigned v) { return B({0x1E}) + U16(v); }
std::string D(double d) { return B({0x1F}) + F64(d); }

// The formula compiler against token bytes assembled here: precedence, parentheses, signs, every kind of
// spreadsheet function, names of the program evaluated now, and texts that are no formula.
TEST(KvXlsFormula, TokensInReversePolishOrder) {
  // Names that are no spreadsheet function go to this evaluator, looked up in upper case ("rate"
  // finds RATE); any other name throws, and the compiler passes on its message, as the NOSUCH case
  // checks.
  const TXlsEvaluator program = [](const std::string& t) -> kv::xbase::Value {
    if (t == "RATE") return kv::xbase::Value::Num(0.5, 1);
    if (t == "N" || t == "LEN(\"ABCDEFG\")") return kv::xbase::Value::Int(7);
    if (t == ".T.") return kv::xbase::Value::Logical(true);
    if (t == ".F.") return kv::xbase::Value::Logical(false);
    if (t == "NAME") return kv::xbase::Value::Char("x");
    throw kv::xbase::KvError(kv::xbase::EG_NOVAR, 1003, "Variable does not exist", t);
  };
  struct TCase {
    const char* formula;
    std::string tokens;
  };
  // A leading minus on a constant or a program value is folded into it and makes a number operand,
  // as -5 and -n give D(-5) and D(-7); chains like 8-2-1 and 2^3^2 are taken left to right.
  const std::vector<TCase> cases = {
      {"1+2*3", I(1) + I(2) + I(3) + B({0x05, 0x03})},
      {"( 1 + 2 ) * 3", I(1) + I(2) + B({0x03, 0x15}) + I(3) + B({0x05})},
      {"8-2-1", I(8) + I(2) + B({0x04}) + I(1) + B({0x04})},
      {"2^3^2/4", I(2) + I(3) + B({0x07}) + I(2) + B({0x07}) + I(4) + B({0x06})},
      {"-5+1.5", D(-5) + D(1.5) + B({0x03})},
      {"65535+65536", I(65535) + D(65536)  + B({0x03})},
      {"-_abs(3)", I(3) + B({0x41, 24, 0x13})},
      {"+(1)", I(1) + B({0x15, 0x12})},
      {"rate*100", D(0.5) + I(100) + B({0x05})},
      {"-n+len(\"abcdefg\")", D(-7) + I(7) + B({0x03})},
      {"_SUM(1;1;3;2)", B({0x25}) + U16(0xC000) + U16(0xC002) + B({0, 1, 0x19, 0x10, 0})},
      {"_SUM(1,1,3,2,.T.,.T.,.F.,.F.)", B({0x25}) + U16(0) + U16(0xC002) + B({0, 1, 0x19, 0x10, 0})},
      {"_MULT(2;3;4;5;1;0;0;1)", B({0x25}) + U16(0x4001) + U16(0x8003) + B({2, 4, 0x42, 0x01, 0xB7})},
      {"_CELL(2;3)*10", B({0x44}) + U16(0xC001) + B({2}) + I(10) + B({0x05})},
      {"_CELL(2;3;.T.;.F.)", B({0x44}) + U16(0x4001) + B({2})},
      {"_MOD(7;3)+_ROUND(2.5,0)", I(7) + I(3) + B({0x41, 39}) + D(2.5) + I(0) + B({0x41, 27, 0x03})},
      {"_PI()*_RANDOM", B({0x41, 19, 0x41, 63, 0x05})},
      {"_SQRT(_EXP(1))", I(1) + B({0x41, 21, 0x41, 20})},
  };
  for (const TCase& c : cases) {
    std::string why;
    const auto got = XLSFORMULATOKENS(c.formula, &why, program);
    ASSERT_TRUE(got) << c.formula << ": " << why;
    EXPECT_EQ(*got, c.tokens) << c.formula;
  }
  struct TBad {
    const char* formula;
    const char* why;
  };
  // Each refusal is checked by a part of its message, not the whole text.
  for (const TBad& b : std::vector<TBad>{{"", "empty"},
                                         {"1+", "operand"},
                                         {"(1+2", "\")\" expected"},
                                         {"1)", "unexpected"},
                                         {"_FOO(1)", "_FOO is not a spreadsheet function"},
                                         {"_MOD(1)", "_MOD takes 2 argument(s)"},
                                         {"1..2", "is not a number"},
                                         {"_CELL(0;1)", "outside the sheet"},
                                         {"_CELL(1;257)", "outside the sheet"},
                                         {"NAME*2", "does not give a number"},
                                         {"NOSUCH+1", "Variable does not exist"},
                                         {"1#2", "unexpected \"#\""}}) {
    std::string why;
    EXPECT_FALSE(XLSFORMULATOKENS(b.formula, &why, program)) << b.formula;
    EXPECT_NE(why.find(b.why), std::string::npos) << b.formula << ": " << why;
  }
  // A formula whose tokens pass what one cell holds is refused whole.
  std::string big = "1";
  // One and ninety "+1" give 91 operands of 3 bytes and 90 operator bytes, 363 bytes of tokens.
  for (int i = 0; i < 90; ++i) big += "+1";
  std::string why;
  EXPECT_FALSE(XLSFORMULATOKENS(big, &why, program));
  EXPECT_NE(why.find("too long"), std::string::npos) << why;
}

// A formula cell as its record, and the same sheet read by LibreOffice (when installed): the formulas it
// finds and the values it calculates from them.
TEST_F(KvXlsTest, FormulaCellsAreReadAndCalculatedByAnotherProgram) {
  auto x = TKvXls::New(P("f.xls"));
  ASSERT_TRUE(x);
  x->Number(1, 1, 2);
  x->Number(2, 1, 3);
  ASSERT_TRUE(x->Formula(1, 2, 5, true, "_SUM(1;1;2;1)"));
  ASSERT_TRUE(x->Formula(2, 2, 0, true, "(_CELL(1;1)+1)*_CELL(2;1;.T.;.T.)^2"));
  ASSERT_TRUE(x->Formula(3, 2, 0, true, "_MULT(1;1;2;1)-_ROUND(_SQRT(2);2)"));
  std::string why;
  // _SUM with only one corner is refused and reports why.
  EXPECT_FALSE(x->Formula(4, 2, 0, true, "_SUM(1;1)", {}, &why));
  // Written to be opened at once, the finished file is handed to the program that opens worksheets.
  std::vector<std::string> opened;
  SETXLSOPENER([&](const std::string& f) { opened.push_back(f); });
  // Set before END() so that END() hands the finished path to the opener installed above.
  x->lAutoexec = true;
  EXPECT_NE(why.find("_SUM takes two corners"), std::string::npos) << why;
  ASSERT_TRUE(x->END());
  SETXLSOPENER(nullptr);
  EXPECT_EQ(opened, std::vector<std::string>{P("f.xls")});
  const std::string bytes = Slurp(P("f.xls"));
  // The record holds the cached result 5, two bytes, then the ten token bytes: one tag, two
  // two-byte corners and five more bytes.
  const std::string first = Rec(0x0006, Pos(1, 2) + kPlain + F64(5) + B({2, 10, 0x25}) + U16(0xC000) + U16(0xC001) +
                                            B({0, 0, 0x19, 0x10, 0}));
  EXPECT_NE(bytes.find(first), std::string::npos);
  // Nothing is recorded at row 4, column 2 after the refused formula.
  EXPECT_EQ(bytes.find(Pos(4, 2) + kPlain), std::string::npos) << "a refused formula writes nothing";

  if (!fs::exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  // Converted to the flat OpenDocument format, which keeps each formula beside its calculated value.
  const std::string profile = "file://" + (dir_ / "profile").string();
  // LibreOffice runs with a profile folder inside this test's folder, which TearDown removes, and
  // its output goes to a log shown when the conversion fails.
  const std::string cmd = "cd '" + dir_.string() + "' && /usr/bin/soffice -env:UserInstallation=" + profile +
                          " --headless --convert-to fods f.xls >soffice.log 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << Slurp(P("soffice.log"));
  const std::string fods = Slurp(P("f.fods"));
  struct TWant {
    const char* formula;
    const char* value;
  } wants[] = {{"of:=SUM([.A1:.A2])", "office:value=\"5\""},
               {"of:=([.A1]+1)*[.$A$2]^2", "office:value=\"27\""},
               {"of:=PRODUCT([.A1:.A2])-ROUND(SQRT(2);2)", "office:value=\"4.59\""}};
  for (const TWant& w : wants) {
    // Each formula is found as an attribute, and its value is looked for only up to the end of the
    // same cell element: 2 + 3 = 5, (2 + 1) * 3^2 = 27, and 2 * 3 - 1.41 = 4.59.
    const size_t at = fods.find(std::string("table:formula=\"") + w.formula + "\"");
    ASSERT_NE(at, std::string::npos) << w.formula << "\n" << fods.substr(fods.find("<table:table "), 3000);
    const size_t end = fods.find('>', at);
    EXPECT_NE(fods.substr(at, end - at).find(w.value), std::string::npos) << fods.substr(at, end - at);
  }
}

}  // namespace
}  // namespace kv::results
