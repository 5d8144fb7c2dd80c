// The number model: width and decimals through literals, fields, operators and functions; STR and
// STRZERO; half-way rounding on the decimal value; overflow asterisks; TRANSFORM pictures; NSTR.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_fields.h"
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

// A number whose shortest text that reads back as the same double has no more decimals than asked is that
// text padded with zeros: what the binary fraction adds past it is no digit of the number. Otherwise the
// text is the double's own correctly rounded expansion (an exact binary tie still goes away from zero),
// and so is every whole double from 2^53 on. Expected texts: the padded ones Python's repr(v) with zeros
// added; the others Python's decimal.Decimal(v).quantize(10**-dec, ROUND_HALF_UP), the exact expansion.
TEST(NumberFormat, StrPrintsTheNumbersDigitsNotTheBinaryFractions) {
  struct Case {
    double v;
    int len, dec;
    const char* text;
  } cases[] = {
      {99999 * 12345678.125, 20, 3, "   1234555466821.875"},
      {99999 * 12345678.125, 20, 2, "    1234555466821.88"},  // an exact tie: away from zero
      {99999 * 12345678.125, 20, 4, "  1234555466821.8750"},
      {0.1, 22, 20, "0.10000000000000000000"},                // repr 0.1 (the expansion: ...0555)
      {1.0 / 3, 22, 20, "0.33333333333333330000"},            // repr 0.3333333333333333 (...31483)
      {0x1p-30, 22, 20, "0.00000000093132257462"},            // repr 9.313225746154785e-10: 25 decimals
      {123456789.123456789, 20, 9, " 123456789.123456790"},   // repr 123456789.12345679 (...791)
      {99.9, 19, 14, "  99.90000000000000"},                 // (...00001)
      {17.12, 19, 15, " 17.120000000000000"},                 // (...000001)
      {-99.9, 19, 14, " -99.90000000000000"},
      {0.123, 20, 18, "0.123000000000000000"},                // (...999998)
      {0.1 + 0.2, 20, 18, "0.300000000000000040"},            // repr 0.30000000000000004 (...044)
      {1e22, 23, 0, "10000000000000000000000"},
      {0x1p70, 22, 0, "1180591620717411303424"},              // whole past 2^53: its own digits
      {1e-5, 12, 10, "0.0000100000"},
      {1e15 + 0.5, 17, 0, " 1000000000000001"},
      {-1e15 - 0.5, 17, 0, "-1000000000000001"},
      {0.125, 5, 2, " 0.13"},
      {-7e-21, 23, 20, "-0.00000000000000000001"},
      {1e8 / 7, 25, 12, "    14285714.285714285000"},         // repr 14285714.285714285 (...448)
      {2.0 / 3, 19, 15, "  0.666666666666667"},               // repr has 16 decimals: rounded as before
  };
  for (const Case& c : cases) EXPECT_EQ(STR(Value::Num(c.v, 2), c.len, c.dec), c.text) << c.v << " " << c.dec;
}

// A number given as text (typed, pasted, imported, loaded, a literal) goes into an N field with the digits
// given, padded to the field's decimals: never the binary fraction's digits, and not the double's nearest
// digits when the text has more than a double holds (a value at the field's full width). More decimals
// than the field keeps round half away from zero on the digits written; a value too wide does not fit ("").
TEST(NumberFormat, NumbersGivenAsTextGoIntoAFieldWithTheirDigits) {
  struct Case {
    const char* text;
    int len, dec;
    const char* stored;
  } cases[] = {
      {"99.9", 19, 14, "  99.90000000000000"},
      {"17.12", 19, 15, " 17.120000000000000"},
      {"-99.9", 19, 14, " -99.90000000000000"},
      {"-17.12", 19, 15, "-17.120000000000000"},
      {"0.123", 20, 18, "0.123000000000000000"},
      {"0.000123", 20, 18, "0.000123000000000000"},
      {"-0.000000000000000001", 21, 18, "-0.000000000000000001"},
      {"1234.56789012345678", 19, 14, "1234.56789012345678"},   // full width: 18 digits
      {"-234.56789012345678", 19, 14, "-234.56789012345678"},
      {"9999.99999999999999", 19, 14, "9999.99999999999999"},   // its double is 10000
      {"0.123456789012345678", 20, 18, "0.123456789012345678"},
      {"-99.999999999999999", 19, 15, "-99.999999999999999"},
      {"12345678901234567", 17, 0, "12345678901234567"},       // its double is ...568
      {"1.2345678901234565", 19, 15, "  1.234567890123457"},   // half away on the digits written
      {"1.235", 6, 2, "  1.24"},
      {"-0.0000000000000000001", 20, 18, "0.000000000000000000"},  // rounds to zero: no sign
      {"12345.6", 19, 14, ""},                                  // too wide: refused
      {"-999.999999999999999", 19, 15, ""},
      {"10000", 19, 14, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in N(" + std::to_string(c.len) + "," + std::to_string(c.dec) + ")");
    const Value n = VAL(c.text);
    EXPECT_EQ(NumberFieldText(n, c.len, c.dec), c.stored);
    EXPECT_EQ(NumberFieldText(n.FieldShaped(c.len, c.dec), c.len, c.dec), c.stored) << "shaped like the field";
    // What STR shows of it and of the same number written as a literal.
    const std::string shown = *c.stored ? c.stored : std::string(static_cast<size_t>(c.len), '*');
    EXPECT_EQ(STR(n, c.len, c.dec), shown);
    TSingleAreaContext ctx(nullptr, "");
    EXPECT_EQ(STR(CompileExpr(c.text, &ctx).Eval(), c.len, c.dec), shown) << "a literal";
    if (c.text[0] != '-') {
      EXPECT_EQ(STR(CompileExpr(std::string("-") + c.text, &ctx).Eval(), c.len, c.dec),
                STR(VAL(std::string("-") + c.text), c.len, c.dec)) << "a negated literal";
    }
  }
  // A computed number is laid out from its double: 2/3 keeps its 15 decimals as before.
  EXPECT_EQ(NumberFieldText(Value::Num(2.0 / 3, 2), 19, 15), "  0.666666666666667");
  EXPECT_EQ(NumberFieldText(99.9, 19, 14), "  99.90000000000000");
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
