// VAL: how far a text is read, and the decimals the number keeps. A typed number keeps only the
// decimals it needs, so the text of its value equals the typed text only when the number was written in
// its shortest form: the group replace refuses "10.50" and takes "10.5" (NSTR(VAL(x)) == x).
#include <gtest/gtest.h>

#include "platform/xbase/number_format.h"
#include "platform/xbase/valuefuncs.h"

namespace kv::xbase {
namespace {

TEST(Val, ReadsSignDigitsAndOnePoint) {
  struct Case {
    const char* text;
    double value;
    const char* nstr;
  } cases[] = {
      {"10.5", 10.5, "10.5"},  {"10.50", 10.5, "10.5"}, {"20", 20, "20"},     {"  17  ", 17, "17"},
      {"-8", -8, "-8"},        {"2,5", 2, "2"},         {"9b", 9, "9"},       {"xyz", 0, "0"},
      {"", 0, "0"},            {".25", 0.25, "0.25"},   {"-.75", -0.75, "-0.75"}, {"2e2", 2, "2"},
      {"+3.0", 3, "3"},        {"1.005", 1.005, "1.005"}, {"-0.00", 0, "0"},
  };
  for (const auto& c : cases) {
    Value v = VAL(c.text);
    EXPECT_DOUBLE_EQ(v.Num(), c.value) << c.text;
    EXPECT_EQ(NSTR(v), c.nstr) << c.text;
  }
}

TEST(Val, ShortestFormRuleOfTheGroupReplace) {
  auto taken = [](const char* typed) { return NSTR(VAL(typed)) == typed; };
  EXPECT_TRUE(taken("10.5"));
  EXPECT_TRUE(taken("20"));
  EXPECT_FALSE(taken("10.50"));
  EXPECT_FALSE(taken("10."));
  EXPECT_FALSE(taken("010"));
}

TEST(Val, WidthIsTheTextLengthLessItsDecimals) {
  // A padded field text keeps its length in STR: " 3.375    " is 10 characters.
  EXPECT_EQ(STR(VAL(" 3.375    ")), "     3.375");
  EXPECT_EQ(STR(VAL("-8        ")), "        -8");
  EXPECT_EQ(STR(VAL("1.25      ")), "      1.25");
  EXPECT_EQ(STR(VAL("50.00     ")), "        50");
}

}  // namespace
}  // namespace kv::xbase
