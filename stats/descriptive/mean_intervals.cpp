// DESC4: the 90, 95 and 99 % confidence intervals of the mean of each unit, with an error-bar chart.
#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "common/lang.h"
#include "stats/core/critical_values.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/page.h"
#include "stats/descriptive/desc_units.h"
#include "stats/descriptive/descriptive.h"

namespace kv::stats {

namespace xb = kv::xbase;
using kv::common::SETLANG;

namespace {

// One interval line: mean +- t SE, each limit rounded to 2 decimals.
std::string CIOUT(const char* cLevel, double t, double mean, double se) {
  const std::string upper = NUM(ROUND(mean + t * se, 2), 2);
  const std::string lower = NUM(ROUND(mean - t * se, 2), 2);
  return SETLANG("신뢰구간 (", "Confidence Interval (") + cLevel + SETLANG("): 상한값 = ", "): Upper = ") + upper +
         SETLANG("   하한값 = ", "   Lower = ") + lower;
}

// The moments of a unit and the t values of its three intervals (df n - 1).
struct TIntervals {
  descriptive::TMoments m;
  double t90 = 0, t95 = 0, t99 = 0;
};

TIntervals CICOMPUTE(const descriptive::TMoments& m) {
  const double df = m.n - 1;
  return {m, T_090(df), T_095(df), T_099(df)};
}

void CI(TLines& page, const descriptive::TUnit& unit, const TIntervals& r) {
  const descriptive::TMoments& m = r.m;
  page.Add(SETLANG("변 수 명: ", "Variable: ") + unit.cLabel);
  page.Add(RULE());
  page.Blank();
  page.Add(SETLANG("표 본 수              평    균           표 준 편 차         표 준 오 차",
                   " Number               Mean             S.D.               S.E.   "));
  page.Add(xb::PADL(std::to_string(static_cast<long>(m.n)), 6) + CELL(m.mean, 2, 20) +
           CELL(m.sd, 2, 20) + CELL(m.se, 2, 18));
  page.Blank();
  page.Add(CIOUT("90%", r.t90, m.mean, m.se));
  page.Add(CIOUT("95%", r.t95, m.mean, m.se));
  page.Add(CIOUT("99%", r.t99, m.mean, m.se));
  page.Blank(3);
}

}  // namespace

void DESC4(const std::string& cMode) {
  TLines head;
  head.Add(CenterTitle(SETLANG("신 뢰 구 간", "Confidence Interval")));
  head.Blank();
  descriptive::TUnitChart bars;
  descriptive::RUNUNITS(
      {cMode, ",  ", 2, true}, head,
      [&bars](TLines& o, const descriptive::TUnit& unit, const std::vector<double>& x) {
        const TIntervals r = CICOMPUTE(MOMENTS(x));
        CI(o, unit, r);
        bars.Add(unit.cChartLabel, {r.m.mean, ROUND(r.t95 * r.m.se, 2)});
      },
      [&bars] { bars.Draw("XL_ERRORBAR", 2); });
}

}  // namespace kv::stats
