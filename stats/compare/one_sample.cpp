// One-sample t and z tests of a mean against a hypothesised value.
#include <cmath>

#include "common/globals.h"
#include "stats/compare/compare.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"

namespace kv::stats::compare {

// Fills a TOneResult from the sample's moments. A given nSigma makes it a z test whose standard
// error is nSigma over the root of n; otherwise the sample's own standard error is used. For
// example, nSigma 2 with n 16 gives an SE of 0.5.
TOneResult ONECOMPUTE(const std::vector<double>& aValues, double nMu0, std::optional<double> nSigma) {
  TOneResult r;
  r.lZ = nSigma.has_value();
  r.nMu0 = nMu0;
  r.nSigma = nSigma.value_or(0);
  r.oMoments = MOMENTS(aValues);
  const TMoments& m = r.oMoments;
  r.nSE2 = r.lZ ? XDIV(*nSigma, std::sqrt(m.n)) : m.se;
  // A zero standard error, such as all values equal in a t test, leaves lStat false and the
  // statistic at 0. The page then reports that the probability could not be calculated.
  r.lStat = r.nSE2 != 0.0;
  r.nStat = r.lStat ? MEANDIFF(m, nMu0) / r.nSE2 : 0.0;
  r.nDF = m.n - 1;
  // The z test uses the fixed 1.96 critical value, and the t test uses T_095 at n - 1 degrees of
  // freedom. In both, P is taken from the absolute statistic.
  if (r.lZ) {
    r.nCrit = 1.96;
    r.nP = Z_2P(std::fabs(r.nStat));
  } else {
    r.nCrit = T_095(r.nDF);
    r.nP = T_2P(std::fabs(r.nStat), r.nDF);
  }
  // For z, slots 0 to 2 hold the 90, 95 and 99 % intervals. The t branch puts nCrit times se in
  // every slot, and its page reads only slot 1. Example: mean 10.6 and SE 0.5 give 95 % bounds of
  // 9.62 and 11.58.
  const double aZ[3] = {1.645, 1.96, 2.576};
  for (int i = 0; i < 3; ++i) {
    const double half = r.lZ ? aZ[i] * r.nSE2 : r.nCrit * m.se;
    r.aLower[i] = m.mean - half;
    r.aUpper[i] = m.mean + half;
  }
  return r;
}

TLines ONEWRITE(const std::string& cField, const TOneResult& r) {
  const bool lZ = r.lZ;
  const double n = r.oMoments.n, mean = r.oMoments.mean, sd = r.oMoments.sd, se = r.oMoments.se;

  TLines o;
  o.Add(CenterTitle(lZ ? L("단일 표본 Z 검정법", "One Sample Z Test") : L("단일 표본 T 검정법", "One Sample T Test")));
  o.Blank();
  o.Add(MSG(31) + cField);
  o.Add(RULE());
  // Only the t page has a blank line before the header, and only the z page prints the population
  // SD beside the hypothesised mean.
  if (!lZ) o.Blank();
  o.Add(L("표 본 수              평    균           표 준 편 차         표 준 오 차",
          " Number               Mean             S.D.               S.E.   "));
  o.Add(PADLEFT(INUM(static_cast<long long>(n)), 6) + CELL(mean, 2, 20) + CELL(sd, 2, 20) + CELL(se, 2, 18));
  o.Add(L("                      모 평 균           모 표준편차", "                      Pop Mean        Pop S.D. "));
  o.Add(std::string(6, ' ') + CELL(r.nMu0, 2, 20) + (lZ ? CELL(r.nSigma, 2, 20) : std::string()));
  o.Blank();

  const bool lStat = r.lStat;
  const double stat = r.nStat;
  if (lZ) {
    o.Add(L("신 뢰 구 간", "Confidence ") + "             90 %                  95 %                99 %");
    o.Add(L("  상한값", "   Upper") + CELL(r.aUpper[0], 2, 18) + CELL(r.aUpper[1], 2, 20) + CELL(r.aUpper[2], 2, 18));
    o.Add(L("  하한값", "   Lower") + CELL(r.aLower[0], 2, 18) + CELL(r.aLower[1], 2, 20) + CELL(r.aLower[2], 2, 18));
    o.Blank();
    if (lStat) {
      o.Add(MSG(28) + " Z = " + NUM(stat, 4));
      o.Add(MSG(25) + " Z = 1.96" + std::string(22, ' ') + MSG(21) + "  P = " + NUM(r.nP, 4));
    }
  } else {
    const double crit = r.nCrit;
    o.Add(L("신뢰구간 (95%): 상한값 = ", "Confidence Interval (95%): Upper = ") + NUM(r.aUpper[1], 2) +
          L("   하한값 = ", "   Lower = ") + NUM(r.aLower[1], 2));
    o.Blank();
    if (lStat) {
      // The padding before the df message depends on the interface language: 34 when NOW_LANG is
      // 2, else 36.
      o.Add(MSG(28) + " T = " + PADTO(NUM(stat, 4), kv::common::NOW_LANG == 2 ? 34 : 36) + MSG(24) + " df = " +
            INUM(static_cast<long long>(r.nDF)));
      o.Add(MSG(25) + " T = " + PADTO(NUM(crit, 4), 25) + MSG(21) + "  P = " + NUM(r.nP, 4));
    }
  }
  o.Blank();
  // Message 26 is chosen when the absolute statistic exceeds nCrit, else 27. With mean 10.6
  // against 10 and SE 0.5, Z = 1.2 stays below 1.96, so 27 is chosen.
  if (lStat) {
    o.Add(MSG(22) + L(" 두 집단 간의 평균값은 통계적으로 유의한 차이가 ", " The difference of two group mean is ") +
          MSG(std::fabs(stat) > r.nCrit ? 26 : 27));
  } else {
    o.Add(L("통계적 확률을 구할 수 없습니다.", "Probability could not be calculated"));
  }
  // The page's closing three blank lines come when it is shown (SHOWLINES), as for every page.
  return o;
}

// Builds the page straight from the values, without the sample-size alerts that OneComp applies.
TLines ONE_COMP(const std::string& cField, const std::vector<double>& aValues, double nMu0,
                std::optional<double> nSigma) {
  return ONEWRITE(cField, ONECOMPUTE(aValues, nMu0, nSigma));
}

namespace {

// Returns false without an alert when no area is active. A sample of one value or fewer, or one
// above kMaxSample, shows its alert and produces neither page nor chart.
bool OneComp(const std::string& cField, double nMu0, std::optional<double> nSigma) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return false;
  TAreaState keep(*area);
  const std::vector<double> x = FIELDVALUES(*area, cField);
  if (x.size() <= 1) {
    ALERTSTAT(42);
    return false;
  }
  if (x.size() > static_cast<std::size_t>(kMaxSample)) {
    ALERTSTAT(43);
    return false;
  }
  const TOneResult r = ONECOMPUTE(x, nMu0, nSigma);
  SHOWLINES(ONEWRITE(cField, r));
  // The sample's mean beside the hypothesised one, each with the critical value times its standard error
  // (the sample's, and for a z test the one the known SD gives) and that interval as its label.
  const double mean = r.oMoments.mean;
  // h is the critical value times the given SE. The label is always built around the sample mean,
  // so the control bar uses its own h but carries that sample-centred text.
  const auto item = [&](double centre, double se) {
    const double h = r.nCrit * se;
    return CHARTLIST({CHARTNUM(centre), CHARTTEXT(NUM(mean - h, 2) + " to " + NUM(mean + h, 2)), CHARTNUM(ROUND(h, 2)),
                      CHARTNUM(ROUND(h, 2))});
  };
  XLCHART("XL_EBAR", {CHARTLIST({item(mean, r.oMoments.se), item(nMu0, r.nSE2)}), CHARTTEXTS({cField, "CONTROL"}),
                      CHARTNUM(1)});
  return true;
}

}  // namespace

// ONE_T passes no sigma and so runs the t test; ONE_Z passes the known SD and so runs the z test.
bool ONE_T(const std::string& cField, double nMu0) { return OneComp(cField, nMu0, std::nullopt); }
bool ONE_Z(const std::string& cField, double nMu0, double nSigma) { return OneComp(cField, nMu0, nSigma); }

}  // namespace kv::stats::compare
