// The number model: width and decimals through literals, fields, operators and functions; STR and
// STRZERO; half-way rounding on the decimal value; overflow asterisks; TRANSFORM pictures; NSTR.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/valuefuncs.h"
#include "stub_table.h"

namespace kv::xbase {
namespace {

class NumberModel : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings().decimals = 2;
    Settings().exact = false;
    table_.Add({Value::Num(12.5, 2), Value::Int(7), Value::Num(-3.25, 2)});
  }
  std::string Eval(const std::string& text) {
    TSingleAreaContext ctx(&table_, "T");
    return CompileExpr(text, &ctx).Eval().Str();
  }
  ScopedSettings restore_;
  // PRICE N(8,2), CNT N(4,0), LOSS N(6,2)
  test::StubTable table_{{{"PRICE", 'N', 8, 2}, {"CNT", 'N', 4, 0}, {"LOSS", 'N', 6, 2}}};
};

// STR() of each expression shows the width and decimals the value carries.
TEST_F(NumberModel, WidthAndDecimalsAfterEachOperatorAndFunction) {
  struct Case {
    const char* expr;
    const char* text;
  } cases[] = {
      {"STR(PRICE)", "   12.50"},                // the field's own N(8,2)
      {"STR(CNT)", "   7"},                     // N(4,0)
      {"STR(1.50)", "1.50"},                    // a literal: its written digits and decimals
      {"STR(30)", "        30"},                // a whole literal: width 10
      {"STR(-1.5)", "-1.5"},
      {"STR(PRICE + 1)", "        13.50"},      // + : the larger decimals, default width 10
      {"STR(PRICE + 0.125)", "        12.625"},
      {"STR(CNT - 1.5)", "         5.5"},
      {"STR(PRICE * 2)", "        25.00"},      // * : the sum of the decimals
      {"STR(PRICE * 1.5)", "        18.750"},
      {"STR(PRICE * LOSS)", "       -40.6250"},
      {"STR(CNT * 3)", "        21"},
      {"STR(CNT / 2)", "         3.50"},       // / : SET DECIMALS (2)
      {"STR(PRICE / 3)", "         4.17"},
      {"STR(CNT % 4)", "         3.00"},
      {"STR(2 ^ 3)", "         8.00"},
      {"STR(-PRICE)", "       -12.50"},       // unary minus: default width, same decimals
      {"STR(INT(PRICE))", "   12"},             // INT keeps the integer width of the field (5)
      {"STR(ROUND(PRICE, 1))", "        12.5"},
      {"STR(ROUND(PRICE, 0))", "        13"},
      {"STR(ABS(LOSS))", "         3.25"},
      {"STR(SQRT(CNT))", "         2.65"},
      {"STR(MAX(PRICE, CNT))", "   12.50"},     // MAX/MIN hand back the argument itself
      {"STR(MIN(PRICE, CNT))", "   7"},
      {"STR(LEN('abc'))", "         3"},
      {"STR(YEAR(STOD('20240229')))", " 2024"},
      {"STR(MONTH(STOD('20240229')))", "  2"},
      {"STR(STOD('20240301') - STOD('20240229'))", "         1"},
      {"STR(10000000000 * 2)", "         20000000000"},  // width 20 past ten digits
      {"STR(99999 * 12345678.125)", "       1234555466821.875"},  // every digit the double holds
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.text) << c.expr;
}

TEST_F(NumberModel, DecimalsSettingAppliesToQuotients) {
  Settings().decimals = 4;
  EXPECT_EQ(Eval("STR(CNT / 3)"), "         2.3333");
  EXPECT_EQ(Eval("STR(PRICE + 1)"), "        13.50");  // not to sums
}

TEST(NumberFormat, StrWidthsRoundingAndOverflow) {
  struct Case {
    double v;
    int len, dec;
    const char* text;
  } cases[] = {
      {2.675, 10, 2, "      2.68"},  // half away from zero on the decimal value (binary 2.67499999...)
      {1.005, 6, 2, "  1.01"},
      {0.015, 5, 2, " 0.02"},
      {-2.5, 4, 0, "  -3"},
      {2.5, 4, 0, "   3"},
      {-0.004, 6, 2, "  0.00"},        // rounds to zero: no minus sign
      {-0.005, 6, 2, " -0.01"},
      {123456.0, 5, 0, "*****"},       // too wide: asterisks of the width
      {-1234.5, 6, 1, "******"},
      {-123.4, 6, 1, "-123.4"},        // exactly fits
      {1e15, 16, 0, "1000000000000000"},
      {1234567890123456.0, 20, 0, "    1234567890123456"},  // past 15 digits: the double's own digits
      {-98765432109876544.0, 20, 1, "-98765432109876544.0"},
      {-98765432109876544.0, 19, 1, "*******************"},
      {0.1 + 0.2, 6, 2, "  0.30"},
  };
  for (const Case& c : cases) EXPECT_EQ(STR(Value::Num(c.v, 2), c.len, c.dec), c.text) << c.v;
  EXPECT_EQ(STR(Value::Num(9.99, 2), 3), " 10");  // a width alone means no decimals
  EXPECT_EQ(STR(Value::Num(1.0 / 0.0 * 0.0, 2), 4), "****");  // NaN
}

// Past 15 significant digits the text is the double's own correctly rounded expansion (an exact binary
// tie still goes away from zero). Expected texts: Python's decimal.Decimal(v).quantize(10**-dec,
// ROUND_HALF_UP), the exact expansion of the double.
TEST(NumberFormat, StrPrintsTheDoublesOwnDigits) {
  struct Case {
    double v;
    int len, dec;
    const char* text;
  } cases[] = {
      {99999 * 12345678.125, 20, 3, "   1234555466821.875"},
      {99999 * 12345678.125, 20, 2, "    1234555466821.88"},  // an exact tie: away from zero
      {99999 * 12345678.125, 20, 4, "  1234555466821.8750"},
      {0.1, 22, 20, "0.10000000000000000555"},
      {1.0 / 3, 22, 20, "0.33333333333333331483"},
      {0x1p-30, 22, 20, "0.00000000093132257462"},
      {123456789.123456789, 20, 9, " 123456789.123456791"},
      {1e22, 23, 0, "10000000000000000000000"},
      {0x1p70, 22, 0, "1180591620717411303424"},
      {1e-5, 12, 10, "0.0000100000"},
      {1e15 + 0.5, 17, 0, " 1000000000000001"},
      {-1e15 - 0.5, 17, 0, "-1000000000000001"},
      {0.125, 5, 2, " 0.13"},
      {-7e-21, 23, 20, "-0.00000000000000000001"},
      {1e8 / 7, 25, 12, "    14285714.285714285448"},
  };
  for (const Case& c : cases) EXPECT_EQ(STR(Value::Num(c.v, 2), c.len, c.dec), c.text) << c.v << " " << c.dec;
}

TEST(NumberFormat, RoundHalfAwayFromZero) {
  struct Case {
    double v;
    int dec;
    double r;
  } cases[] = {
      {2.675, 2, 2.68}, {-2.675, 2, -2.68}, {1.005, 2, 1.01}, {0.285, 2, 0.29}, {1234.5, 0, 1235},
      {-1234.5, 0, -1235}, {1250, -2, 1300}, {1249, -2, 1200}, {0.0, 2, 0.0}, {9.995, 2, 10.0},
  };
  for (const Case& c : cases) {
    Value r = ROUND(Value::Num(c.v, 3), c.dec);
    EXPECT_DOUBLE_EQ(r.Num(), c.r) << c.v << " " << c.dec;
    EXPECT_EQ(r.Dec(), c.dec > 0 ? c.dec : 0);
  }
}

TEST(NumberFormat, StrZero) {
  EXPECT_EQ(STRZERO(Value::Int(-7), 7), "-000007");
  EXPECT_EQ(STRZERO(Value::Num(3.14159, 5), 8, 2), "00003.14");
  EXPECT_EQ(STRZERO(Value::Int(1234567), 5), "*****");
  EXPECT_EQ(STRZERO(Value::FieldNum(42, 4, 0)), "0042");
}

TEST(NumberFormat, TransformPictures) {
  struct Case {
    Value v;
    const char* pic;
    const char* text;
  } cases[] = {
      {Value::Int(1234567), "9,999,999 bytes", "1,234,567 bytes"},
      {Value::Int(512), "9,999,999 bytes", "      512 bytes"},
      {Value::Int(12345678), "9,999,999 bytes", "********* bytes"},  // separators overflow too,
      {Value::Num(-1234.5, 2), "999,999.99", " -1,234.50"},
      {Value::Num(-123, 0), "999,999.999", "   -123.000"},
      {Value::Num(0, 0), "@Z 99999", "     "},
      {Value::Num(0, 2), "@Z 999.99", "      "},
      {Value::Num(1234567.891, 3), "@E 9,999,999.99", "1.234.567,89"},
      {Value::Num(-5, 0), "@( 9999", "(   5)"},
      {Value::Num(-5, 0), "@) 9999", "  (5)"},
      {Value::Num(5, 0), "@( 9999", "   5"},
      {Value::Num(42, 0), "@B 9999", "42  "},
      {Value::Num(42, 0), "$$$$$", "$$$42"},
      {Value::Num(42, 0), "*****", "***42"},
      {Value::Num(3.14159, 5), "999999.9999", "     3.1416"},
      {Value::FieldNum(3.5, 6, 2), "", "  3.50"},  // no picture: STR
      {Value::Char("abc def"), "@!", "ABC DEF"},
      {Value::Char("5551234"), "@R 999-9999", "555-1234"},
      {Value::Char("abcdef"), "!!!", "ABC"},
      {Value::Logical(true), "Y", "Y"},
      {Value::Logical(false), "", "F"},
      {Value::Char("abcdef"), "@S3", "abc"},  // scroll width
      {Value::Char("abcdef"), "@S99999999999999999999", "abcdef"},  // a width past int stays the text
  };
  for (const Case& c : cases) EXPECT_EQ(TRANSFORM(c.v, c.pic), c.text) << c.pic;

  ScopedSettings restore;
  SetDateFormat("yyyy-mm-dd");
  Settings().century = true;
  EXPECT_EQ(TRANSFORM(STOD("20240307"), ""), "2024-03-07");
  EXPECT_EQ(TRANSFORM(STOD("20240307"), "@E"), "07/03/2024");
  EXPECT_EQ(TRANSFORM(Value::Char(kv::sys::KO("갵") + "ab"), "@!"), kv::sys::KO("갵") + "AB");
}

TEST(NumberFormat, NstrAndNstrdec) {
  ScopedSettings restore;
  Settings().decimals = 2;
  EXPECT_EQ(NSTR(Value::FieldNum(3.5, 8, 3)), "3.500");  // a field value: its field's decimals
  EXPECT_EQ(NSTR(2.5), "2.50");                          // a computed value: SET DECIMALS
  EXPECT_EQ(NSTR(2.5, 4), "2.5000");
  EXPECT_EQ(NSTR(12), "12");
  EXPECT_EQ(NSTR(-7L), "-7");
  EXPECT_EQ(NSTR(12345678901LL), "12345678901");
  EXPECT_EQ(NSTRDEC(2.50), "2.50");
  EXPECT_EQ(NSTRDEC(3.00), "3");
  EXPECT_EQ(NSTRDEC(0.0), "0");
  EXPECT_EQ(NSTRDEC(Value::Num(1.0, 4)), "1");
  EXPECT_EQ(NSTRDEC(-4.0), "-4");
}

}  // namespace
}  // namespace kv::xbase
