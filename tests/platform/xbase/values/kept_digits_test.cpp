// The digits a double keeps: a value as its field holds it, with no binary noise past its digits, and a sum
// of values of n decimals rounded to them.
#include "platform/xbase/kept_digits.h"

#include <gtest/gtest.h>

namespace kv::xbase {
namespace {

TEST(KeptDigits, EveryDigitTheDoubleKeepsAndNoneMore) {
  const struct {
    double d;
    int dec;
    const char* cWant;
  } cases[] = {
      {8.8, 15, "8.800000000000000"},                   // not the binary value's 8.800000000000001
      {123456789.1234561, 7, "123456789.1234561"},      // sixteen digits: not 123456789.1234560
      {123456789.1234564, 7, "123456789.1234564"},
      {123456789.1234568, 7, "123456789.1234568"},      // not 123456789.1234570
      {0.000000001000037, 15, "0.000000001000037"},     // not 0.000000001000040
      {1000000000000.37, 2, "1000000000000.37"},
      {-874955.56, 11, "-874955.56000000000"},          // not -874955.56000000006
      {0.1 + 0.2, 15, "0.300000000000000"},             // more decimals than asked: rounded as STR rounds
      {2.675, 2, "2.68"},                               // half away from zero on the decimal value
      {-0.001, 2, "0.00"},                              // no minus sign on a zero
      {-0.0, 2, "0.00"},
      {1e22, 0, "10000000000000000000000"},
      {5, 0, "5"},
      {-3, 2, "-3.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(KEPTDIGITS(c.d, c.dec), c.cWant) << c.d;
  EXPECT_EQ(KEPTDECIMALS(8.8), 1);
  EXPECT_EQ(KEPTDECIMALS(0.1 + 0.2), 17);
  EXPECT_EQ(KEPTDECIMALS(1e22), 0);
  EXPECT_EQ(KEPTDECIMALS(-874955.56), 2);
}

TEST(KeptDigits, ASumOfValuesOfNDecimalsHasNDecimals) {
  // The doubles of ten values of two decimals add up to -29511.009999999835 (R's sum(x) too); the sum of
  // their hundredths is -2951101.
  EXPECT_EQ(static_cast<double>(KEPTSUM(-29511.009999999835L, 2)), -29511.01);
  EXPECT_EQ(static_cast<double>(KEPTSUM(2755537036981666.5L, 6)), 2755537036981666.5);
  // Past the digits a long double holds whole at those decimals, and with no decimals known, as it is.
  EXPECT_EQ(KEPTSUM(1e300L, 2), 1e300L);
  EXPECT_EQ(KEPTSUM(0.30000000000000004L, -1), 0.30000000000000004L);
}

}  // namespace
}  // namespace kv::xbase
