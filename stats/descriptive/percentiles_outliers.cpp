// DESC3: mean, SD, median, the percentiles 1 to 99 and the limits beyond which a value is likely an
// outlier (Q1 - 1.5 IQR, Q3 + 1.5 IQR), with a box plot.
#include <optional>
#include <utility>
#include <vector>

#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "common/lang.h"
#include "stats/core/page.h"
#include "stats/descriptive/desc_units.h"
#include "stats/descriptive/descriptive.h"

namespace kv::stats {

namespace xb = kv::xbase;
using kv::common::AMSG_;
using kv::common::SETLANG;

namespace {

const int kPercents[] = {1, 5, 10, 25, 50, 75, 90, 95, 99};

// One percentile line of the page.
std::string CHECKPCT(int p, double value) { return ALIGN(xb::PADL(std::to_string(p), 2) + "%", 8, value, 4, 19); }

// What a unit's page shows: its moments, the percentiles and, with four values or more, the quartiles'
// range and the outlier limits (Q1 - 1.5 IQR, Q3 + 1.5 IQR).
struct TPercentileUnit {
  descriptive::TMoments m;
  double median = 0;
  std::vector<std::pair<int, double>> aPercentiles;
  std::optional<double> iqr, lower, upper;
};

TPercentileUnit PERCENTILECOMPUTE(const std::vector<double>& x) {
  TPercentileUnit r;
  r.m = descriptive::MOMENTS(x);
  r.median = descriptive::PCTRULE(x, 50).value_or(0.0);
  for (int p : kPercents) {
    if (const std::optional<double> v = descriptive::PCTRULE(x, p)) r.aPercentiles.emplace_back(p, *v);
  }
  // With fewer than four values the first quartile has no value, and so neither have the
  // interquartile range and the outlier limits: they are left out rather than printed from nothing.
  const std::optional<double> q1 = descriptive::PCTRULE(x, 25);
  if (q1) {
    const double q3 = descriptive::PCTRULE(x, 75).value_or(0.0);
    r.iqr = q3 - *q1;
    r.upper = q3 + 1.5 * *r.iqr;
    r.lower = *q1 - 1.5 * *r.iqr;
  }
  return r;
}

void WritePercentileUnit(TLines& page, const descriptive::TUnit& unit, const TPercentileUnit& r) {
  const descriptive::TMoments& m = r.m;
  page.Add(AMSG_[2] + xb::PADR(unit.cLabel, 31) + ALIGN(AMSG_[3], 12, m.n, 0, 14));
  page.Add(RULE());
  page.Add(ALIGN(AMSG_[7], 8, m.mean, 4, 19, 10) + ALIGN(AMSG_[10], 12, m.sd, 4, 19));
  page.Add(ALIGN(AMSG_[8], 8, r.median, 4, 19, 10));
  page.Blank();
  std::string head = SETLANG("백분위수", "Percentiles");
  if (r.iqr) head += " " + std::string(30, ' ') + ALIGN(SETLANG("사분위 범위 ", "Interquartile Range (IQR) "), 12, *r.iqr, 4, 19);
  page.Add(head);
  page.Blank();
  for (const auto& [p, v] : r.aPercentiles) page.Add(CHECKPCT(p, v));
  page.Blank(2);
  if (!r.iqr) return;
  page.Add(SETLANG("[이상값 한계값]", "[Limits for Outliers]"));
  page.Blank();
  page.Add(ALIGN(SETLANG("상한값", "Upper limit"), 8, *r.upper, 4, 19));
  page.Add(ALIGN(SETLANG("하한값", "Lower limit"), 8, *r.lower, 4, 19));
  page.Blank();
  page.Add(SETLANG("해  석: 상한값보다 크거나 하한값보다 작은 값은 이상값입니다.",
                   "Note: The Value larger than Upper Limit or smaller than Lower Limit is likely to be an Outlier."));
  page.Blank(2);
}

}  // namespace

void DESC3(const std::string& cMode) {
  TLines head;
  head.Add(CenterTitle(SETLANG("기 술 통 계", "Descriptive Statistics")));
  head.Blank(2);
  descriptive::TUnitChart box;
  descriptive::RUNUNITS(
      {cMode, ", ", 2, true}, head,
      [&box](TLines& o, const descriptive::TUnit& unit, const std::vector<double>& x) {
        WritePercentileUnit(o, unit, PERCENTILECOMPUTE(x));
        // A quartile without a value (too few values) sits at 0, as on the descriptive statistics' plot.
        box.Add(unit.cChartLabel, {x.front(), descriptive::PCTRULE(x, 25).value_or(0.0),
                                   descriptive::PCTRULE(x, 50).value_or(0.0), descriptive::PCTRULE(x, 75).value_or(0.0),
                                   x.back()});
      },
      [&box] { box.Draw("XL_BOXPLOT", 1); });
}

}  // namespace kv::stats
