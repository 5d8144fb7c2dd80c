// DESC: moments, quartiles and the shape verdicts of each unit, with the box plot (Descriptive >
// Statistics, and the chart-only box plot of the Graphs menu): compute a unit (Compute), write its block
// (WriteShapeUnit), and the shared unit run as the entry.
#include <cmath>

#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "common/lang.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/page.h"
#include "stats/descriptive/desc_units.h"
#include "stats/descriptive/descriptive.h"

namespace kv::stats {

namespace {

namespace xb = kv::xbase;
using descriptive::TMoments;
using descriptive::TUnit;
using kv::common::AMSG_;
using kv::common::SETLANG;

// One unit's results.
struct TDescUnit {
  // The moments come from MOMENTS; the quartiles, spreads and shape coefficients are derived from
  // them. Those that need a nonzero variance or more values stay 0 when they cannot be formed.
  TMoments m;
  double q1 = 0, median = 0, q3 = 0, iqr = 0, range = 0, cv = 0;
  double g1 = 0, g2 = 0, ses = 0, sek = 0, zSkew = 0, zKurt = 0;
};

// Values arrive ascending, as the unit run sorts them. The quartiles read positions in that order.
TDescUnit Compute(const std::vector<double>& x) {
  TDescUnit u;
  u.m = descriptive::MOMENTS(x);
  const double n = u.m.n;
  // The quartiles follow the shared percentile rule, whose "no value" is 0 here (n = 3 has no Q1).
  u.q1 = descriptive::PCTRULE(x, 25).value_or(0.0);
  u.median = descriptive::PCTRULE(x, 50).value_or(0.0);
  u.q3 = descriptive::PCTRULE(x, 75).value_or(0.0);
  // With n = 3 both quartiles fall back to 0, so the IQR is 0 - 0 = 0 rather than a spread of the
  // data.
  u.iqr = u.q3 - u.q1;
  u.range = u.m.max - u.m.min;
  // With zero variance, cv, g1 and g2 all stay 0. Both verdicts then land in band 2 (symmetrical,
  // mesokurtic).
  if (u.m.var != 0.0) {
    u.cv = XDIV(u.m.sd * 100.0, u.m.mean);
    // g1 needs n > 2 because of the (n - 2) divisor; g2 below needs n > 3 for (n - 3).
    if (n > 2) u.g1 = n / ((n - 1) * (n - 2)) * u.m.s3 / std::pow(u.m.var, 1.5);
    if (n > 3) {
      u.g2 = u.m.s4 / (u.m.var * u.m.var) * n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) -
             3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3));
    }
  }
  // The standard errors depend on n alone. For n = 10: 6·10·9 = 540 over 8·11·13 = 1144 gives
  // 0.472, so ses ≈ 0.687.
  u.ses = XSQRT(XDIV(6 * n * (n - 1), (n - 2) * (n + 1) * (n + 3)));
  // Continuing n = 10: (100 - 1) / (7·15) = 0.943, whose root is 0.971, so sek = 2 · 0.687 · 0.971
  // ≈ 1.334.
  u.sek = 2 * u.ses * XSQRT(XDIV(n * n - 1, (n - 3) * (n + 5)));
  u.zSkew = XDIV(u.g1, u.ses);
  u.zKurt = XDIV(u.g2, u.sek);
  return u;
}

// The five bands of a shape coefficient: > 1, (0.5, 1], [-0.5, 0.5], [-1, -0.5), < -1.
int Band(double g) {
  // The boundaries 0.5 and -0.5 both fall in band 2, while -1 falls in band 3. For example, g =
  // 0.5 gives 2 and g = -1 gives 3.
  if (g > 1) return 0;
  if (g > 0.5) return 1;
  if (g >= -0.5) return 2;
  if (g >= -1) return 3;
  return 4;
}

// The skew and kurtosis words share Band, so both use the same cut points.
std::string SkewWord(double g) {
  switch (Band(g)) {
    case 0: return SETLANG("우측으로 치우친 분포", "Positively highly skewed");
    case 1: return SETLANG("우측으로 약간 치우친 분포", "Positively moderately skewed");
    case 2: return SETLANG("대칭에 가까운 분포", "Symmetrical distribution");
    case 3: return SETLANG("좌측으로 약간 치우친 분포", "Negatively moderately skewed");
    default: return SETLANG("좌측으로 치우친 분포", "Negatively highly skewed.");
  }
}

std::string KurtWord(double g) {
  switch (Band(g)) {
    case 0: return SETLANG("뽀족한 모양", "Pointed shape");
    case 1: return SETLANG("약간 뽀족한 모양", "Moderately pointed shape");
    case 2: return SETLANG("정규분포에 가까운 모양", "Mesokurtic shape");
    case 3: return SETLANG("약간 편평한 모양", "Moderately flat shape");
    default: return SETLANG("편평한 모양", "Flat shape.");
  }
}

// Each line holds two label/value columns with 4 decimals. The first pair carries the extra
// trailing width argument 10 that separates the columns.
std::string Pair(const std::string& l1, double v1, const std::string& l2, double v2) {
  return ALIGN(l1, 8, v1, 4, 19, 10) + ALIGN(l2, 12, v2, 4, 19);
}

void WriteShapeUnit(TLines& page, const TUnit& unit, const TDescUnit& u) {
  const double n = u.m.n;
  // The header shows the label and the count n with 0 decimals.
  page.Add(AMSG_[2] + xb::PADR(unit.cLabel, 31) + ALIGN(AMSG_[3], 12, n, 0, 14));
  page.Add(RULE());
  page.Add(Pair(AMSG_[4], u.m.sum, AMSG_[5], u.m.min));
  page.Add(Pair(AMSG_[12], u.range, AMSG_[6], u.m.max));
  page.Blank();
  page.Add(Pair(AMSG_[7], u.m.mean, AMSG_[8], u.median));
  page.Blank();
  page.Add(Pair(AMSG_[10], u.m.sd, SETLANG("사분위 범위", "Interquartile range"), u.iqr));
  // When the variance is 0, the variance, CV, quartile and shape-coefficient rows are left out.
  // The interpretation lines below still print.
  if (u.m.var != 0.0) {
    page.Add(Pair(AMSG_[9], u.m.var, SETLANG("제1사분위수", "1st Quatrile"), u.q1));
    page.Add(Pair(AMSG_[15], u.cv, SETLANG("제3사분위수", "3rd Quatrile"), u.q3));
    page.Blank();
    if (n > 2) page.Add(Pair(SETLANG("왜도", "Skewness"), u.g1, SETLANG("왜도표준오차", "Skewness SE"), u.ses));
    if (n > 3) page.Add(Pair(AMSG_[18], u.g2, SETLANG("첨도표준오차", "Kurtosis SE"), u.sek));
  }
  page.Add(RULE());
  page.Blank(2);
  page.Add(SETLANG("[기술통계량 해석]", "[Summary of Statistics]"));
  page.Blank();
  page.Add(SETLANG("분포 대칭성: ", "Symmetricity: ") + xb::PADR(SkewWord(u.g1), 25) + " " +
           SETLANG("[해 석] 왜도가 0 에 가까우면 대칭분포", "[Note] Skewness close to 0 suggests symmetric."));
  page.Blank();
  page.Add(SETLANG("분포 산포성: ", "Peakedness: ") + xb::PADR(KurtWord(u.g2), 25) + " " +
           SETLANG("[해 석] 첨도가 0 에 가까우면 정규분포", "[Note] Kurtosis close to 0 suggests mesokurtic."));
  page.Blank(2);
  page.Add(SETLANG("[정규분포 판정]", "[Normal Distribution]"));
  page.Blank();
  // The range is mean ± 2 SD. For example, mean 50 and SD 5 give "40.0000 ~ 60.0000".
  const std::string range =
      NUM(u.m.mean - 2 * u.m.sd, 4) + " ~ " + NUM(u.m.mean + 2 * u.m.sd, 4);
  page.Add("1) " + SETLANG("95% 측정범위: ", "Estimated 95% range: ") + PADTO(range, 20) + "  " +
           SETLANG("[해 석] 측정가능 자료 존재시 정규분포", "[Note] Normal distribution includes possible data."));
  page.Blank();
  // Small samples get the wider cut: n = 10 uses 2.58, and n = 11 uses 1.96. Each standardized
  // coefficient is compared by its absolute value.
  const double limit = n > 10 ? 1.96 : 2.58;
  const std::string normal = SETLANG("[해 석] 정규분포 모양입니다.", "[Note] Normally distributed");
  page.Add("2) " + SETLANG("표준화 왜 도: ", "Skewness: ") + PADTO(NUM(u.zSkew, 4), 20) + "  " +
           (std::fabs(u.zSkew) <= limit ? normal : SETLANG("[해 석] 정규분포 모양이 아닙니다.", "[Note] Skewed distribution")));
  page.Blank();
  page.Add("3) " + SETLANG("표준화 첨 도: ", "Kurtosis: ") + PADTO(NUM(u.zKurt, 4), 20) + "  " +
           (std::fabs(u.zKurt) <= limit
                ? normal
                : SETLANG("[해 석] 정규분포 모양이 아닙니다.", "[Note] Not mesokurtic distribution")));
  page.Blank(3);
}

}  // namespace

void DESC(const std::string& cMode, bool lReport) {
  TLines head;
  head.Add(CenterTitle(SETLANG("기 술 통 계", "Descriptive Statistics")));
  head.Blank(2);
  descriptive::TUnitChart box;
  // Each unit's lambda writes its block and queues its box values. The second lambda draws the
  // chart once, after every unit has been added.
  descriptive::RUNUNITS(
      {cMode, ", ", 3, false, lReport}, head,
      [&box](TLines& o, const TUnit& unit, const std::vector<double>& x) {
        const TDescUnit u = Compute(x);
        WriteShapeUnit(o, unit, u);
        // The box gets the five-number summary min, Q1, median, Q3, max, in that order.
        box.Add(unit.cChartLabel, {u.m.min, u.q1, u.median, u.q3, u.m.max});
      },
      [&box] { box.Draw("XL_BOXPLOT", 1); });
}

}  // namespace kv::stats
