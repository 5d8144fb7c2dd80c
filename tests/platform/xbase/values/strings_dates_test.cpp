// Strings under SET EXACT, CP949-aware case mapping, the text functions, and dates: the Julian day
// mapping, date arithmetic, DTOC/CTOD under the date format, DTOS/STOD and the calendar functions.
#include <gtest/gtest.h>

#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"

namespace kv::xbase {
namespace {

using kv::sys::KO;

bool EvalL(const std::string& text, bool exact) {
  CompileOptions o;
  o.exact = exact;
  return CompileExpr(text, nullptr, o).EvalBool();
}

TEST(StringCompare, ExactOffAndOn) {
  struct Case {
    const char* expr;
    bool off, on;
  } cases[] = {
      {"'ABC' = 'AB'", true, false},    // off: up to the right operand's length
      {"'AB' = 'ABC'", false, false},
      {"'ABC' = ''", true, false},      // off: an empty right operand is always equal
      {"'' = 'ABC'", false, false},
      {"'AB  ' = 'AB'", true, true},    // on: trailing blanks do not count
      {"'AB' = 'AB  '", false, true},
      {"'ABC' == 'AB'", false, false},  // == is exact whatever the setting
      {"'AB ' == 'AB'", false, false},
      {"'AB' == 'AB'", true, true},
      {"'ABC' != 'AB'", false, true},
      {"'ABC' <> 'AB'", false, true},
      {"'ABC' # 'ABD'", true, true},
      {"'ABC' < 'ABD'", true, true},
      {"'ABC' > 'AB'", false, true},    // off: equal over the right operand's length
      {"'ABC' >= 'AB'", true, true},
      {"'AB' < 'ABC'", true, true},
      {"'AB ' < 'AB'", false, false},
      {"'b' > 'B'", true, true},        // byte order
      {"'BC' $ 'ABCD'", true, true},
      {"'bc' $ 'ABCD'", false, false},  // $ is case-sensitive
      {"'' $ 'ABCD'", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EvalL(c.expr, false), c.off) << c.expr << " (EXACT OFF)";
    EXPECT_EQ(EvalL(c.expr, true), c.on) << c.expr << " (EXACT ON)";
  }
}

TEST(StringCompare, GlobalSettingAppliesWithoutCompiledMode) {
  ScopedSettings restore;
  TExpr e = CompileExpr("'ABC' = 'AB'", nullptr);
  Settings().exact = false;
  EXPECT_TRUE(e.EvalBool());
  Settings().exact = true;
  EXPECT_FALSE(e.EvalBool());
}

TEST(Strings, UpperAndLowerLeaveDoubleByteCharactersAlone) {
  // "한글" is C7 D1 B1 DB; many CP949 trail bytes lie in a-z (0x61-0x7A), e.g. "갵" is 81 61.
  std::string mixed = KO("한글") + "abc" + KO("갵") + "xY" + KO("똠");
  std::string upper = UPPER(mixed);
  EXPECT_EQ(upper, KO("한글") + "ABC" + KO("갵") + "XY" + KO("똠"));
  EXPECT_EQ(LOWER(upper), KO("한글") + "abc" + KO("갵") + "xy" + KO("똠"));
  ASSERT_EQ(KO("갵").size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(KO("갵")[1]), 0x61);
}

TEST(Strings, TextFunctions) {
  EXPECT_EQ(TRIM("  ab  "), "  ab");
  EXPECT_EQ(LTRIM("  ab  "), "ab  ");
  EXPECT_EQ(ALLTRIM("  ab  "), "ab");
  EXPECT_EQ(SUBSTR("ALPHA", 2, 3), "LPH");
  EXPECT_EQ(SUBSTR("ALPHA", -2), "HA");
  EXPECT_EQ(SUBSTR("ALPHA", 9, 2), "");
  EXPECT_EQ(SUBSTR("ALPHA", 0, 2), "AL");
  EXPECT_EQ(LEFT("ALPHA", 9), "ALPHA");
  EXPECT_EQ(RIGHT("ALPHA", 2), "HA");
  EXPECT_EQ(AT("PH", "ALPHA"), 3);
  EXPECT_EQ(RAT("A", "ALPHA"), 5);
  EXPECT_EQ(AT("", "ALPHA"), 0);
  EXPECT_EQ(PADL("ab", 4), "  ab");
  EXPECT_EQ(PADC("ab", 5, '*'), "*ab**");
  EXPECT_EQ(PADR("abcdef", 3), "abc");
  EXPECT_EQ(STRTRAN("a-b-c", "-", "+-"), "a+-b+-c");
  EXPECT_EQ(STUFF("ABCDEF", 2, 3, "xy"), "AxyEF");
  EXPECT_EQ(REPLICATE("ab", 3), "ababab");
  EXPECT_EQ(CHR(65) + CHR(256 + 66), "AB");
  EXPECT_TRUE(ISALPHA(KO("한")));
  EXPECT_FALSE(ISDIGIT("a1"));
}

// Korean text is searched by whole characters: a substring matches only where it starts on a character of
// the text, never at the trail byte of a double-byte one, and positions stay byte positions. 윤미 is
// C0 B1 B9 CC, so the bytes of 국 (B1 B9) lie across its two syllables; 갂 is 81 41, whose trail byte is "A".
TEST(KoreanSearch, MatchesStartOnWholeCharactersOnly) {
  struct Case {
    const char* needle;
    const char* hay;
    long at, rat;
  } cases[] = {
      {"국", "윤미정", 0, 0},       // 윤미 C0 B1 B9 CC holds B1 B9 across two syllables
      {"국", "선미라", 0, 0},       // 선미 BC B1 B9 CC likewise
      {"국", "한국인", 3, 3},
      {"국", "국민호", 1, 1},
      {"국", "국민국", 1, 5},
      {"민", "국민호", 3, 3},
      {"A", "갂", 0, 0},            // the trail byte of 갂 is "A"
      {"A", "갂A", 3, 3},
      {"A국", "xA국y", 2, 2},
      {"미정", "윤미정", 3, 3},
      {"b", "abcab", 2, 5},         // single bytes as before
      {"국민호 ", "국민호", 0, 0},  // a needle longer than the text
  };
  for (const Case& c : cases) {
    const std::string needle = KO(c.needle), hay = KO(c.hay);
    EXPECT_EQ(AT(needle, hay), c.at) << "AT(" << c.needle << ", " << c.hay << ")";
    EXPECT_EQ(RAT(needle, hay), c.rat) << "RAT(" << c.needle << ", " << c.hay << ")";
    const std::string dollar = "'" + needle + "' $ '" + hay + "'";
    EXPECT_EQ(EvalL(dollar, false), c.at > 0) << c.needle << " $ " << c.hay;
    const std::string atExpr = "AT('" + needle + "', '" + hay + "') > 0";
    EXPECT_EQ(EvalL(atExpr, false), c.at > 0) << "AT(" << c.needle << ", " << c.hay << ") > 0";
  }
}

TEST(Dates, JulianDaysRoundTripAndRejectImpossibleDates) {
  EXPECT_EQ(JulianFromYmd(2000, 1, 1), 2451545);  // the astronomers' J2000.0 day
  EXPECT_EQ(JulianFromYmd(2023, 2, 29), 0);
  EXPECT_EQ(JulianFromYmd(2024, 13, 1), 0);
  EXPECT_NE(JulianFromYmd(2000, 2, 29), 0);
  EXPECT_EQ(JulianFromYmd(1900, 2, 29), 0);
  for (int64_t j : {JulianFromYmd(1, 1, 1), JulianFromYmd(1900, 3, 1), JulianFromYmd(9999, 12, 31)}) {
    int y, m, d;
    YmdFromJulian(j, &y, &m, &d);
    EXPECT_EQ(JulianFromYmd(y, m, d), j);
  }
}

TEST(Dates, ArithmeticAndCalendarFunctions) {
  auto eval = [](const char* t) { return CompileExpr(t, nullptr).Eval(); };
  EXPECT_EQ(DTOS(eval("STOD('20240228') + 2")), "20240301");
  EXPECT_EQ(DTOS(eval("2 + STOD('20240228')")), "20240301");
  EXPECT_EQ(DTOS(eval("STOD('20240301') - 1")), "20240229");
  EXPECT_EQ(eval("STOD('20250101') - STOD('20240101')").Num(), 366);
  EXPECT_EQ(eval("DOW(STOD('20240915'))").Num(), 1);  // a Sunday
  EXPECT_EQ(eval("CDOW(STOD('20240916'))").Str(), "Monday");
  EXPECT_EQ(eval("CMONTH(STOD('20241231'))").Str(), "December");
  EXPECT_EQ(eval("DAY(STOD('20241231'))").Num(), 31);
  // The empty date: no arithmetic moves it, its parts are 0.
  EXPECT_EQ(DTOS(eval("STOD('') + 5")), "        ");
  EXPECT_TRUE(eval("EMPTY(STOD('2024'))").Bool());
  EXPECT_EQ(eval("YEAR(CTOD(''))").Num(), 0);
  EXPECT_EQ(eval("CDOW(CTOD(''))").Str(), "");
}

TEST(Dates, DtocAndCtodFollowTheDateFormat) {
  ScopedSettings restore;
  struct Case {
    const char* format;
    bool century;
    const char* text;      // DTOC of 2024-03-07
    const char* typed;     // another way to type it that CTOD accepts
  } cases[] = {
      {"ANSI", true, "2024.03.07", "2024-3-7"},
      {"ANSI", false, "24.03.07", "24/3/7"},     // two-digit years are 19xx when typed...
      {"yyyy-mm-dd", true, "2024-03-07", "2024 03 07"},
      {"BRITISH", true, "07/03/2024", "7.3.2024"},
      {"AMERICAN", true, "03/07/2024", "03072024"},
      {"mm/dd/yy", true, "03/07/2024", "3/7/2024"},
  };
  Value d = STOD("20240307");
  for (const auto& c : cases) {
    SetDateFormat(c.format);
    Settings().century = c.century;
    EXPECT_EQ(DTOC(d), c.text) << c.format;
    int64_t typedJulian = CTOD(c.typed).Julian();
    if (c.century)
      EXPECT_EQ(typedJulian, d.Julian()) << c.typed;
    else
      EXPECT_EQ(DTOS(CTOD(c.typed)), "19240307") << c.typed;  // ...so 24 reads as 1924
    EXPECT_EQ(CTOD(DTOC(d)).Julian(), c.century ? d.Julian() : STOD("19240307").Julian());
  }
  SetDateFormat("yyyy-mm-dd");
  Settings().century = true;
  EXPECT_EQ(DTOC(Value::Date(0)), "    -  -  ");
  for (const char* bad : {"", "    -  -  ", "2024-02-30", "2024-13-01", "abc", "2024-03"})
    EXPECT_EQ(CTOD(bad).Julian(), 0) << bad;
}

TEST(Dates, ClockCanBeFixed) {
  SetClock([] { return ClockReading{JulianFromYmd(2026, 12, 14), 3723.456}; });
  EXPECT_EQ(DTOS(DATE()), "20261214");
  EXPECT_DOUBLE_EQ(SECONDS().Num(), 3723.45);
  SetClock(nullptr);
  EXPECT_NE(DATE().Julian(), 0);
}

}  // namespace
}  // namespace kv::xbase
