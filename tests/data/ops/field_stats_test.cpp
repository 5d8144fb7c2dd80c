// One field of the database window: the summary of a numeric field against R, the frequency list and
// its file, the search conditions (a text with quotes, Korean text or a number never changes what they
// do), and the row-block selection of the record-number grid.
#include "data/ops/field_stats.h"

#include <gtest/gtest.h>

#include <tuple>

#include "common/globals.h"
#include "data/query.h"
#include "tests/data/data_test_util.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/strings.h"

namespace x = kv::xbase;
namespace ops = kv::data::ops;
using x::Value;

namespace {

class FieldStats : public ::testing::Test {
 protected:
  void SetUp() override { kv::common::NOW_LANG = kv::common::kLangEnglish; }
  void TearDown() override {
    areas.CloseAll();
    kv::common::NOW_LANG = 1;
  }
  // X N(9,3), G C(12), L logical, D date; one record per entry of x.
  x::TWorkArea& Table(const std::vector<double>& xs, const std::vector<std::string>& gs) {
    x::DbCreate(dir / "F.DBF", std::vector<x::TFieldSpec>{{"X", 'N', 9, 3}, {"G", 'C', 12, 0}, {"L", 'L', 1, 0}, {"D", 'D', 8, 0}}, "DBFCDX");
    areas.Use(dir / "F.DBF", "F", true, false, false, "DBFCDX");
    x::TWorkArea& wa = *areas.Current();
    for (std::size_t i = 0; i < xs.size(); ++i) {
      wa.AppendBlank();
      wa.FieldPut(1, Value::Num(xs[i], 3));
      wa.FieldPut(2, Value::Char(kv::sys::Utf8ToCp949(i < gs.size() ? gs[i] : "")));
      wa.FieldPut(3, Value::Logical(i % 3 == 0));
      wa.FieldPut(4, x::CTOD("05/1" + std::to_string(i % 10) + "/2023"));
    }
    return wa;
  }
  // The record numbers a condition finds, in natural order.
  std::vector<int64_t> Found(x::TWorkArea& wa, const std::string& cond) {
    std::vector<int64_t> out;
    for (bool f = wa.Locate(cond); f; f = wa.Continue()) out.push_back(wa.RecNo());
    return out;
  }
  kvdata::TempDir dir;
  x::TWorkAreas areas;
};

TEST_F(FieldStats, SummaryLeavesTheMissingCodeOutAndAgreesWithR) {
  // R: x <- c(12.5,3.25,-7,0,8.75,12.5,101.125,-9999,44); y <- x[x != -9999]
  //    length(y) 8, min -7, max 101.125, sum 175.125, mean 21.890625, sd 35.4104401914686
  x::TWorkArea& wa = Table({12.5, 3.25, -7, 0, 8.75, 12.5, 101.125, -9999, 44}, {});
  wa.GoTo(4);
  const ops::TFieldDesc d = ops::FLDDESC(wa, 1, -9999);
  EXPECT_EQ(d.status, ops::TFieldDesc::Status::Ok);
  EXPECT_EQ(d.n, 8);
  EXPECT_DOUBLE_EQ(d.nMin, -7);
  EXPECT_DOUBLE_EQ(d.nMax, 101.125);
  EXPECT_DOUBLE_EQ(d.nSum, 175.125);
  EXPECT_DOUBLE_EQ(d.nMean, 21.890625);
  EXPECT_NEAR(d.nSD, 35.4104401914686, 1e-12);
  EXPECT_EQ(wa.RecNo(), 4);
  // With the missing code 0 the zero leaves too; one value left is too few; none is nothing.
  EXPECT_EQ(ops::FLDDESC(wa, 1, 0).n, 8);
  areas.CloseAll();
  EXPECT_EQ(ops::FLDDESC(Table({5, -9999}, {}), 1, -9999).status, ops::TFieldDesc::Status::TooSmall);
  areas.CloseAll();
  EXPECT_EQ(ops::FLDDESC(Table({-9999}, {}), 1, -9999).status, ops::TFieldDesc::Status::NoData);
}

// Values of twelve digits before the point and six after (N(20,6)), 3,000 of them: both field summaries (the
// column's statistics and Field Statistics) give the sum, mean and S.D. as R does, to the double's last digits.
// A double's running sum lost every value's decimals once it passed 2^52 (the sum read 2,755,537,036,981,500,
// the mean ...660.5), and a double's running mean drifted (the S.D. read ...437.834940).
// R: i <- 0:2999; x <- 900000000000 + i*12345679 + ((i*37) %% 1e6)/1e6
//    sprintf("%.6f", c(sum(x), mean(x), sd(x)))
//    "2755537036981666.500000" "918512345660.555542" "10693453437.802912"
TEST_F(FieldStats, LargeValuesKeepTheirDigitsInBothSummaries) {
  x::DbCreate(dir / "W.DBF", std::vector<x::TFieldSpec>{{"W", 'N', 20, 6}}, "DBFCDX");
  areas.Use(dir / "W.DBF", "W", true, false, false, "DBFCDX");
  x::TWorkArea& wa = *areas.Current();
  for (int i = 0; i < 3000; ++i) {
    wa.AppendBlank();
    wa.FieldPut(1, Value::Num(900000000000.0 + i * 12345679.0 + ((i * 37) % 1000000) / 1e6, 6));
  }
  const double sum = 2755537036981666.5, mean = 918512345660.555542, sd = 10693453437.802912;
  const ops::TFieldDesc d = ops::FLDDESC(wa, 1, kv::common::SYS_MIS);
  EXPECT_EQ(d.n, 3000);
  EXPECT_DOUBLE_EQ(d.nSum, sum);
  EXPECT_DOUBLE_EQ(d.nMean, mean);
  EXPECT_NEAR(d.nSD, sd, 5e-6);
  std::vector<kv::data::TFieldSummary> f = kv::data::SUMMARYFIELDS(wa);
  ASSERT_EQ(kv::data::SUMCALC(wa, "", f), 3000);
  EXPECT_DOUBLE_EQ(f[0].nSum, sum);
  EXPECT_DOUBLE_EQ(f[0].nMean, mean);
  EXPECT_NEAR(f[0].nSD, sd, 5e-6);
}

// No figure of either field summary (Field > Field Statistics and the column's Statistics) shows a digit the
// data do not hold. Values of two decimals of mixed signs in a field of eleven (as R's write.dbf declares a
// column of such values, N(19,11)) sum to -29,511.01000000000, where the doubles they read as add up to
// -29511.009999999835 and the list showed -29,511.00999999984 (and the minimum -874,955.56000000006);
// values near 1e12 with two decimals and near 1e-9 with fifteen keep every digit they have.
// R: x <- c(684253.24, 564970.40, -833940.32, 549148.93, 571800.80, 64831.06, -866884.70, -406537.98,
//    -874955.56, 517803.12); sum(round(x * 100)) / 100 = -29511.01 (whole hundredths, exact; sum(x) itself
//    is -29511.009999999835), mean -2951.101, min -874955.56, max 684253.24.
//    y <- c(1000000000000.37, 999999999999.75, 1000000000000.41): sum 3000000000000.53, mean 1000000000000.18
//    (to 2 decimals), z <- c(1.000037e-9, -0.999999e-9, 5e-15): sum 4.3e-14, mean 1.4333e-14 (0.000000000000014).
TEST_F(FieldStats, NoSummaryFigureShowsBinaryNoise) {
  const struct {
    int nLen, nDec;
    std::vector<std::string> aValues;
    const char *cSum, *cMean, *cMin, *cMax;
  } cases[] = {
      {19, 11,
       {"684253.24", "564970.40", "-833940.32", "549148.93", "571800.80", "64831.06", "-866884.70", "-406537.98",
        "-874955.56", "517803.12"},
       "-29,511.01000000000", "-2,951.10100000000", "-874,955.56000000000", "684,253.24000000000"},
      {18, 2, {"1000000000000.37", "999999999999.75", "1000000000000.41"},
       "3,000,000,000,000.53", "1,000,000,000,000.18", "999,999,999,999.75", "1,000,000,000,000.41"},
      {18, 15, {"0.000000001000037", "-0.000000000999999", "0.000000000000005"},
       "0.000000000000043", "0.000000000000014", "-0.000000000999999", "0.000000001000037"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.aValues[0]);
    areas.CloseAll();
    x::DbCreate(dir / "S.DBF", std::vector<x::TFieldSpec>{{"S", 'N', c.nLen, c.nDec}}, "DBFCDX");
    areas.Use(dir / "S.DBF", "S", true, false, false, "DBFCDX");
    x::TWorkArea& wa = *areas.Current();
    for (const std::string& v : c.aValues) {
      wa.AppendBlank();
      wa.FieldPut(1, Value::Num(std::stod(v), c.nDec));
    }
    std::vector<kv::data::TFieldSummary> f = kv::data::SUMMARYFIELDS(wa);
    ASSERT_EQ(kv::data::SUMCALC(wa, "", f), static_cast<int64_t>(c.aValues.size()));
    const ops::TFieldDesc d = ops::FLDDESC(wa, 1, kv::common::SYS_MIS);
    using kv::data::SUMMARYNUMBER;
    for (const auto& [sum, mean, min, max] : {std::tuple{f[0].nSum, f[0].nMean, f[0].nMin, f[0].nMax},
                                              std::tuple{d.nSum, d.nMean, d.nMin, d.nMax}}) {
      EXPECT_EQ(SUMMARYNUMBER(sum, c.nDec), c.cSum);
      EXPECT_EQ(SUMMARYNUMBER(mean, c.nDec), c.cMean);
      EXPECT_EQ(SUMMARYNUMBER(min, c.nDec), c.cMin);
      EXPECT_EQ(SUMMARYNUMBER(max, c.nDec), c.cMax);
    }
  }
}

TEST_F(FieldStats, FrequencyListCountsEveryVisibleRecord) {
  // R: g <- c("b","a","b","","a","b","c","b","a"); table(g): "" 1, a 3, b 4, c 1; round(table(g)/9, 4)
  x::TWorkArea& wa = Table({1, 2, 3, 4, 5, 6, 7, 8, 9}, {"b", "a", "b", "", "a", "b", "c", "b", "a"});
  const std::vector<std::string> want = {
      "  Missing            1           0.1111", "  a                  3           0.3333",
      "  b                  4           0.4444", "  c                  1           0.1111"};
  EXPECT_EQ(ops::FLDFREQ(wa, 2), want);
  EXPECT_EQ(ops::FLDFREQ(wa, 3), (std::vector<std::string>{"  F                  6           0.6667", "  T                  3           0.3333"}));
  // The chart's data leave the blank values out. R: table(g[g != ""]) -> a 3, b 4, c 1
  const ops::TFreqData chart = ops::FREQDATA(wa, 2);
  EXPECT_EQ(chart.aValues, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(chart.aCounts, (std::vector<double>{3, 4, 1}));
  // A filter hides records: the proportions are of the records shown.
  wa.SetFilter("G <> 'b'");
  EXPECT_EQ(ops::FLDFREQ(wa, 2).front(), "  Missing            1           0.2000");
  EXPECT_EQ(ops::FREQDATA(wa, 2).aValues, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(ops::FREQFILETEXT({"  a  1"}, "F.DBF", "G", "05/01/2023", "10:20:30"),
            "F.DBF\r\n\r\nFieldname: G\r\n\r\n05/01/2023    10:20:30\r\n\r\n"
            "Group           Frequency            Relative F.\r\n" + std::string(50, '-') + "\r\n  a  1\r\n" +
                std::string(50, '-') + "\r\n");
}

// The printed pages: 50 list lines at most on each, every page with its own headings and closing rule.
TEST_F(FieldStats, PrintedPagesHoldFiftyLinesUnderTheirOwnHeadings) {
  const std::string rule(50, '-');
  struct Case {
    std::size_t lines;
    std::vector<std::size_t> perPage;
  } cases[] = {{0, {0}}, {1, {1}}, {50, {50}}, {51, {50, 1}}, {120, {50, 50, 20}}};
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    for (std::size_t i = 1; i <= c.lines; ++i) lines.push_back("  v" + std::to_string(i));
    const auto pages = ops::FREQPAGES(lines, "F.DBF", "G", "05/01/2023", "10:20:30");
    ASSERT_EQ(pages.size(), c.perPage.size()) << c.lines << " lines";
    std::size_t next = 1;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      const std::vector<std::string> head = {"F.DBF", "Fieldname: G", "", "05/01/2023    10:20:30     Page " + std::to_string(p + 1),
                                             "", "Group           Frequency            Relative F.", rule};
      const auto& page = pages[p];
      ASSERT_EQ(page.size(), head.size() + c.perPage[p] + 1) << c.lines << " lines, page " << p + 1;
      EXPECT_EQ(std::vector<std::string>(page.begin(), page.begin() + 7), head);
      for (std::size_t i = 0; i < c.perPage[p]; ++i) EXPECT_EQ(page[7 + i], "  v" + std::to_string(next++));
      EXPECT_EQ(page.back(), rule);
    }
  }
}

TEST_F(FieldStats, SearchConditionsMeanTheTextWhateverItHolds) {
  x::TWorkArea& wa = Table({15, 50, 0.5, 7, -9999.5, 3},
                           {"O'Brien", "say \"hi\"", "한글 text", "a'b\"c", "x')+CHR(1", "plain"});
  struct Case {
    int field;
    const char* text;
    std::vector<int64_t> found;
  };
  const Case cases[] = {
      {1, "5", {1, 2, 3, 5}},      // "5" is in 15, 50, 0.5 and -9999.5 as STR shows them
      {1, "-9999.9999", {}},       // STR shows -9999.500: nothing holds the longer text
      {1, "-9999", {5}},
      {2, "O'Brien", {1}},
      {2, "\"hi\"", {2}},
      {2, "한글", {3}},
      {2, "a'b\"c", {4}},
      {2, "x')+CHR(1", {5}},       // a text that would close a quote finds only itself
      {2, "'", {1, 4, 5}},
      {2, "plain", {6}},
      {2, "PLAIN", {}},            // case counts
      {3, "t", {1, 4}},            // logical: ".T." in ".T."
      {3, ".f.", {2, 3, 5, 6}},
      {4, "05/12", {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string cond = ops::SEARCHCOND(wa.FieldInfoAt(c.field), kv::sys::Utf8ToCp949(c.text));
    ASSERT_FALSE(cond.empty());
    EXPECT_EQ(Found(wa, cond), c.found) << cond;
  }
  EXPECT_EQ(ops::XLITERAL("a'b\"c"), "'a'+CHR(39)+'b'+CHR(34)+'c'");
  EXPECT_EQ(ops::XLITERAL(""), "''");
  EXPECT_EQ(ops::SEARCHCOND(wa.FieldInfoAt(2), "  "), "");
}

TEST_F(FieldStats, RowBlockSelectionFollowsShiftAndCtrl) {
  struct Step {
    long long clicked;
    bool shift, ctrl;
    std::vector<long long> block;
  };
  const Step steps[] = {
      {3, false, false, {}},
      {6, true, false, {3, 4, 5, 6}},
      {1, true, false, {1, 2, 3, 4, 5, 6}},  // the anchor moved to 6 with the last click
      {4, false, true, {1, 2, 3, 5, 6}},     // Ctrl on a selected row removes it
      {9, false, true, {1, 2, 3, 5, 6, 9}},
      {9, true, false, {}},                  // Shift on the anchor itself selects nothing
      {2, false, false, {}},
  };
  std::vector<long long> block;
  long long anchor = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.clicked);
    ops::BLOCKCLICK(block, anchor, s.clicked, s.shift, s.ctrl);
    EXPECT_EQ(block, s.block);
    EXPECT_EQ(anchor, s.clicked);
  }
}

}  // namespace
