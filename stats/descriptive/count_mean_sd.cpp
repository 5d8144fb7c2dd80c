// DESC2: count, sum, extremes, mean, SD and SE of each chosen numeric field, with an error-bar chart.
// The unit's sums are the kit's MOMENTS; WriteMomentsUnit writes them; the shared unit run is the entry.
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

void WriteMomentsUnit(TLines& page, const descriptive::TUnit& unit, const TMoments& m) {
  page.Add(AMSG_[2] + xb::PADR(unit.cLabel, 31) + ALIGN(AMSG_[3], 12, m.n, 0, 14));
  page.Add(RULE());
  page.Add(ALIGN(AMSG_[4], 8, m.sum, 4, 19, 10));
  page.Add(ALIGN(AMSG_[5], 8, m.min, 4, 19, 10) + ALIGN(AMSG_[6], 12, m.max, 4, 19));
  page.Add(ALIGN(AMSG_[7], 8, m.mean, 4, 19, 10));
  if (m.var != 0.0) page.Add(ALIGN(AMSG_[10], 8, m.sd, 4, 19, 10) + ALIGN(AMSG_[11], 12, m.se, 4, 19));
  page.Blank(2);
}

}  // namespace

void DESC2() {
  TLines head;
  head.Add(CenterTitle(SETLANG("기 술 통 계", "Descriptive Statistics")));
  head.Blank(2);
  descriptive::TUnitChart bars;
  descriptive::RUNUNITS(
      {"Number"}, head,
      [&bars](TLines& o, const descriptive::TUnit& unit, const std::vector<double>& x) {
        const TMoments m = MOMENTS(x);
        WriteMomentsUnit(o, unit, m);
        bars.Add(unit.cChartLabel, {m.mean, m.sd});
      },
      [&bars] { bars.Draw("XL_ERRORBAR", 1); });
}

}  // namespace kv::stats
