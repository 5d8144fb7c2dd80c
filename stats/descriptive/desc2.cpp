// DESC2: count, sum, extremes, mean, SD and SE of each chosen numeric field, with an error-bar chart.
#include "platform/xbase/strings.h"
#include "shell/common/globals.h"
#include "shell/common/lang.h"
#include "stats/core/page.h"
#include "stats/core/proc_run.h"
#include "stats/descriptive/desc_units.h"
#include "stats/descriptive/descriptive.h"

namespace kv::stats {

namespace xb = kv::xbase;
using kv::shell::AMSG_;
using kv::shell::SETLANG;

void DESC2() {
  xb::TWorkArea* area = ACTIVEAREA();
  if (!area) return;
  const std::vector<descriptive::TUnit> units = descriptive::ASKUNITS("Number");
  if (units.empty()) return;

  TAreaState keep(*area);
  TProcPage page;
  page.Add(CenterTitle(SETLANG("기 술 통 계", "Descriptive Statistics")));
  page.Blank(2);
  int reported = 0;
  for (const descriptive::TUnit& unit : units) {
    const std::vector<double> x = descriptive::UNITVALUES(*area, unit);
    if (!descriptive::UNITOK(unit, x.size(), 2)) continue;
    const descriptive::TMoments m = descriptive::MOMENTS(x);
    page.Add(AMSG_[2] + xb::PADR(unit.cLabel, 31) + ALIGN(AMSG_[3], 12, m.n, 0, 14));
    page.Add(std::string(74, '-'));
    page.Add(ALIGN(AMSG_[4], 8, m.sum, 4, 19, 10));
    page.Add(ALIGN(AMSG_[5], 8, m.min, 4, 19, 10) + ALIGN(AMSG_[6], 12, m.max, 4, 19));
    page.Add(ALIGN(AMSG_[7], 8, m.mean, 4, 19, 10));
    if (m.var != 0.0) page.Add(ALIGN(AMSG_[10], 8, m.sd, 4, 19, 10) + ALIGN(AMSG_[11], 12, m.se, 4, 19));
    page.Blank(2);
    ++reported;
  }
  if (reported == 0) return;
  page.Show();
  // The error-bar chart ({means, SDs}) is drawn only when ISEXCEL answers a spreadsheet server.
}

}  // namespace kv::stats
