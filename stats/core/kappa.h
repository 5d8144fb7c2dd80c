// Cohen's kappa and its page: the Agreement menu's test, which the typed cross tables run too.
#pragma once

#include <string>
#include <vector>

#include "stats/core/report_lines.h"

namespace kv::stats {

// Cohen's kappa of a square table (rows the first rater, columns the second) with the linear weighted
// kappa; lDefined false when the expected agreement is 1.
struct TCohen {
  bool lDefined = true;
  double n = 0, po = 0, pe = 0, kappa = 0, se = 0, z = 0, p = 1, weighted = 0;
  double lower = 0, upper = 0;  // the 95 % interval, kappa -/+ 1.96 S.E.
};
TCohen KAPPACOMPUTE(const std::vector<std::vector<double>>& aTable);
TLines KAPPASTATOUT(const TCohen& s, const std::vector<std::string>& aLabels,
                    const std::vector<std::vector<double>>& aTable);
// The cross table and its kappa on a page of its own, also copied into the cumulative result file (the
// typed cross tables use it too); false after the box when the expected agreement is 1. aLabels may be
// empty: the categories are then numbered.
bool KAPPASTAT(const std::vector<std::string>& aLabels, const std::vector<std::vector<double>>& aTable);
// One row of a kappa table: kappa, its S.E. (after nGap1 blanks), z, the 95 % interval and P in the pages'
// columns (Cohen's and Fleiss').
std::string KAPPACELLS(double k, int nGap1, double se, int nGap2, double z, double lo, double hi, int nGap3, double p);

}  // namespace kv::stats
