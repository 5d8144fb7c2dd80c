// The common value functions: KV_ALLTRIM, MEMO2TXT, XTOY, text helpers, arrays, month arithmetic, the system's
// pseudo-random sequence and CLIP2SQL.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/valuefuncs.h"

namespace kv::xbase {
namespace {

// SetUp fixes the date format, century and decimals that the expected texts below depend on, such
// as "2024-03-07" and "3.50".
class ValueFuncs : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDateFormat("yyyy-mm-dd");
    Settings().century = true;
    Settings().decimals = 2;
  }
  ScopedSettings restore_;
};

TEST_F(ValueFuncs, KvAlltrimOfEveryType) {
  EXPECT_EQ(KV_ALLTRIM(Value::Char("  ab ")), "ab");
  // The field number keeps its two decimals, so the result is "3.50" and not "3.5".
  EXPECT_EQ(KV_ALLTRIM(Value::FieldNum(3.5, 8, 2)), "3.50");
  EXPECT_EQ(KV_ALLTRIM(STOD("20240307")), "2024-03-07");
  EXPECT_EQ(KV_ALLTRIM(Value::Logical(true)), ".T.");
  EXPECT_EQ(KV_ALLTRIM(Value::Array({})), "Object");
  EXPECT_EQ(KV_ALLTRIM(Value()), "");
}

TEST_F(ValueFuncs, Memo2txtShowsEveryTypeAndABlocksValue) {
  const struct {
    Value v;
    const char* want;
  } cases[] = {
      {Value::Array({Value::Int(1), Value::Int(2)}), "< Array: [2] >"},
      {Value::FieldNum(3.5, 8, 2), "< Number: 3.50 >"},
      {Value::Char(""), "< Empty string >"},
      {Value::Memo("line 1\r\nline 2"), "line 1\r\nline 2"},
      {STOD("20240307"), "< Date: 2024-03-07 >"},
      {Value::Logical(false), "< Logical: No >"},
      {Value(), ""},
  };
  // Each case is checked twice: as the value itself and as a block that returns it. A block must
  // show the same text as its value.
  for (const auto& c : cases) {
    EXPECT_EQ(MEMO2TXT(c.v, "Yes", "No"), c.want);
    EXPECT_EQ(MEMO2TXT(Value::Block([v = c.v](const std::vector<Value>&) { return v; }), "Yes", "No"), c.want);
  }
}

TEST_F(ValueFuncs, XtoyConvertsBetweenTypes) {
  const int64_t day0 = JulianFromYmd(100, 1, 1);
  EXPECT_EQ(XTOY(Value::Int(42), 'C').Str(), "42");
  EXPECT_EQ(XTOY(STOD("20240307"), 'C').Str(), "2024-03-07");
  EXPECT_EQ(XTOY(Value::Logical(false), 'C').Str(), ".F.");
  EXPECT_EQ(XTOY(Value::Char("2024-03-07"), 'D').Julian(), STOD("20240307").Julian());
  EXPECT_EQ(XTOY(Value::Int(10), 'D').Julian(), day0 + 10);
  EXPECT_EQ(XTOY(Value::Logical(false), 'D').Julian(), 0);
  EXPECT_EQ(XTOY(Value::Char(" 12.5"), 'N').Num(), 12.5);
  EXPECT_EQ(XTOY(STOD("01000111"), 'N').Num(), 10);
  EXPECT_EQ(XTOY(Value::Logical(true), 'N').Num(), 1);
  // With the third argument true, "Y" counts as true; without it "Y" is false and ".T." is true.
  EXPECT_TRUE(XTOY(Value::Char("Y"), 'L', true).Bool());
  EXPECT_FALSE(XTOY(Value::Char("Y"), 'L').Bool());
  EXPECT_TRUE(XTOY(Value::Char(".T."), 'L').Bool());
  // Any nonzero number is true, and the empty date is false.
  EXPECT_TRUE(XTOY(Value::Int(-3), 'L').Bool());
  EXPECT_FALSE(XTOY(Value::Date(0), 'L').Bool());
  Value wrapped = XTOY(Value::Int(5), 'A');
  ASSERT_TRUE(wrapped.IsArray());
  EXPECT_EQ(wrapped.Items().at(0).Num(), 5);
  EXPECT_EQ(XTOY(Value::Char("x"), 'B').Eval().Str(), "x");
  Value same = Value::FieldNum(1.5, 6, 3);
  EXPECT_EQ(XTOY(same, 'N').Dec(), 3);  // already numeric: unchanged
}

TEST_F(ValueFuncs, TextHelpers) {
  // Starting at position 2, three characters ("BCD") are removed and "xy" is put in their place:
  // "A" + "xy" + "EF".
  EXPECT_EQ(INSDEL("ABCDEF", 2, 3, "xy"), "AxyEF");
  EXPECT_EQ(REPLACE("a.b.c", ".", "::"), "a::b::c");
  EXPECT_EQ(REPLACE("a.b", ".", ".."), "a.b");  // the new text holds the old one: unchanged
  EXPECT_EQ(REPLACE("", ".", "x"), "");
  EXPECT_EQ(SQUEEZE("1,234,567", ","), "1234567");
  // KV_LOVETRIM removes every space, including spaces inside the text.
  EXPECT_EQ(KV_LOVETRIM(" a b  c "), "abc");
  EXPECT_EQ(KV_LOVETRIM(""), "");
  // Both ends of the range are included, so 10 is in 1..10.
  EXPECT_TRUE(ISRANGE(10, 1, 10));
  EXPECT_FALSE(ISRANGE(0.5, 1, 10));
  EXPECT_EQ(ISRANGE_MESSAGE(1, 10, false), "Valid ranges: 1 - 10");
  // A true third argument gives the Korean message. 0.5 is shown with the two set decimals
  // ("0.50"), while 2 is shown as "2".
  EXPECT_EQ(ISRANGE_MESSAGE(0.5, 2, true), kv::sys::KO("유효한 범위: ") + "0.50 - 2");
}

TEST_F(ValueFuncs, ArrayHelpers) {
  ValueArray a{Value::Int(1), Value::Int(2)};
  // Position 1 inserts before the first item, giving {0,1,2}. Position 9 is past the end, so 3 is
  // appended, giving {0,1,2,3}.
  ASTUFF(a, 1, Value::Int(0));
  ASTUFF(a, 9, Value::Int(3));
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0].Num(), 0);
  EXPECT_EQ(a[3].Num(), 3);

  Value nested = Value::Array({Value::Int(1), Value::Array({Value::Int(2), Value::Int(3)})});
  ARRAYFILL(nested, Value::Char("x"));
  EXPECT_EQ(nested.Items()[0].Str(), "x");
  EXPECT_EQ(nested.Items()[1].Items()[1].Str(), "x");
  EXPECT_EQ(ARRAYFILL(Value::Int(4), Value::Char("x")).Num(), 4);

  ValueArray v{Value::Char("B"), Value::Char("A"), Value::Char("AB"), Value::Char("A"), Value::Char("B")};
  // AUNIQSORT sorts v in place and returns each distinct value once: five items become "A", "AB",
  // "B".
  ValueArray u = AUNIQSORT(v);
  ASSERT_EQ(u.size(), 3u);
  EXPECT_EQ(u[0].Str(), "A");
  EXPECT_EQ(u[1].Str(), "AB");
  EXPECT_EQ(u[2].Str(), "B");
  EXPECT_EQ(v[0].Str(), "A");  // sorted in place
  EXPECT_EQ(v[4].Str(), "B");
  ValueArray n{Value::Int(3), Value::Num(1.5, 1), Value::Int(3)};
  // The two Int(3) values are duplicates and 1.5 is distinct, which leaves 2.
  EXPECT_EQ(AUNIQSORT(n).size(), 2u);
}

TEST_F(ValueFuncs, MonthArithmetic) {
  struct Case {
    const char* from;
    long months;
    const char* to;
  } cases[] = {
      {"20240131", 1, "20240229"}, {"20230131", 1, "20230228"}, {"20240331", -1, "20240229"},
      {"20241215", 1, "20250115"}, {"20240115", -13, "20221215"}, {"20240531", 1, "20240630"},
      {"20240510", 0, "20240510"},
  };
  // The day is clamped to the last day of the target month: Jan 31 + 1 gives Feb 29 in 2024 and
  // Feb 28 in 2023. Years roll over, so 2024-01-15 - 13 gives 2022-12-15.
  for (const auto& c : cases) EXPECT_EQ(DTOS(KV_MADD(STOD(c.from), c.months)), c.to) << c.from << " " << c.months;
  // The empty date stays empty whatever the months.
  EXPECT_EQ(KV_MADD(Value::Date(0), 1).Julian(), 0);
  EXPECT_EQ(DTOS(KV_FIRSTDATE(STOD("20240229"))), "20240201");
}

TEST_F(ValueFuncs, RandomSequence) {
  // x <- (x * 31415621 + 1) mod 1e8 from x = 0: 1, 31415622, 74231263, 24759324 (computed in Python).
  KV_RANDOM_SEED(0);
  // The argument only scales the result (n * x / 1e8); each call advances the one sequence
  // whatever n is.
  EXPECT_DOUBLE_EQ(KV_RANDOM(100), 100.0 * 1 / 1e8);
  EXPECT_DOUBLE_EQ(KV_RANDOM(100), 100.0 * 31415622 / 1e8);
  EXPECT_DOUBLE_EQ(KV_RANDOM(1), 74231263 / 1e8);
  EXPECT_DOUBLE_EQ(KV_RANDOM(10), 10.0 * 24759324 / 1e8);
}

TEST_F(ValueFuncs, Clip2SqlLiterals) {
  EXPECT_EQ(CLIP2SQL(Value::FieldNum(-3.5, 8, 2)), "-3.50");
  EXPECT_EQ(CLIP2SQL(Value::Int(12)), "12");
  EXPECT_EQ(CLIP2SQL(Value::FieldNum(123456, 4, 0)), "123456");  // wider than its field: still digits
  EXPECT_EQ(CLIP2SQL(Value::Num(-1e21, 2)), "-1000000000000000000000.00");
  EXPECT_EQ(CLIP2SQL(STOD("20240307")), "'2024-03-07'");
  // The empty date and the empty value both become the empty literal ''.
  EXPECT_EQ(CLIP2SQL(Value::Date(0)), "''");
  EXPECT_EQ(CLIP2SQL(Value::Logical(true)), "1");
  EXPECT_EQ(CLIP2SQL(Value::Logical(false)), "0");
  EXPECT_EQ(CLIP2SQL(Value()), "''");
  // The length is given so that the embedded NUL byte stays in the string: the text has 15 bytes,
  // counting \0, \n, \r and 0x1A.
  std::string nasty("a\\b'c\"d\0e\nf\rg\x1Ah", 15);
  EXPECT_EQ(CLIP2SQL(Value::Char(nasty)), "'a\\\\b\\'c\\\"d\\0e\\nf\\rg\\Zh'");
  // The quote in the memo is escaped, so the rest of the text stays inside the literal.
  EXPECT_EQ(CLIP2SQL(Value::Memo("x'); DROP TABLE t; --")), "'x\\'); DROP TABLE t; --'");
  // The code-page 949 Korean bytes pass through unchanged between the quotes.
  EXPECT_EQ(CLIP2SQL(Value::Char(kv::sys::KO("한글"))), "'" + kv::sys::KO("한글") + "'");
}

}  // namespace
}  // namespace kv::xbase
