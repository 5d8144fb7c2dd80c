// PERCENTILE, BASICSTAT and DESCSTAT over the selected work area.
//
// The variance is updated record by record about the running mean (Welford): the one-pass form
// Q/(n-1) - S^2/n/(n-1) is a difference of two sums near 1e12 on values near 1e6 and keeps none of the
// spread, while procedures take their sums of squares about the mean and would disagree with it.
#include "stats/core/table_stats.h"

#include <cmath>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"

namespace kv::stats {

namespace {

kv::xbase::TWorkArea& StatsArea() {
  kv::xbase::TWorkArea* area = kv::xbase::WorkAreas().Current();
  if (!area || !area->Used())
    kv::xbase::ThrowError(kv::xbase::KvError(kv::xbase::EG_NOTABLE, 1, "Workarea not in use", "STATISTICS", "DBCMD"));
  return *area;
}

TBasicStat Accumulate(kv::xbase::TWorkArea& area, const std::string& cExpr, int nField, double xExcept,
                      bool lMinMax) {
  const kv::xbase::TExpr expr = area.Compile(cExpr);
  TBasicStat r;
  double mean = 0.0, m2 = 0.0;  // running mean and sum of squared deviations about it
  bool first = true;
  area.GoTop();
  while (!area.Eof()) {
    if (expr.Eval().Num() != xExcept) {
      const double x = area.FieldGet(nField).Num();
      r.nCount += 1.0;
      const double d = x - mean;
      mean += d / r.nCount;
      m2 += d * (x - mean);
      if (lMinMax) {
        if (first || x < r.nMin) r.nMin = x;
        if (first || x > r.nMax) r.nMax = x;
        first = false;
      }
    }
    area.Skip(1);
  }
  const double n = r.nCount;
  r.nMean = n > 0.0 ? mean : 0.0;
  const double var = n > 1.0 ? m2 / (n - 1.0) : 0.0;
  r.nSD = kv::xbase::KvSqrt(var);  // a variance a hair below 0 from cancellation reads as 0
  return r;
}

}  // namespace

double PERCENTILE(int nField, double nCount, double nPercent) {
  kv::xbase::TWorkArea& area = StatsArea();
  const double p = nCount * nPercent / 100.0;
  if (p < 1.0) return 0.0;
  area.GoTop();
  const double whole = std::floor(p);
  if (p != whole) {
    area.Skip(static_cast<int64_t>(whole));
    return area.FieldGet(nField).Num();
  }
  area.Skip(static_cast<int64_t>(whole) - 1);
  const double a = area.FieldGet(nField).Num();
  area.Skip(1);
  // At p = n there is no record after the last one (its phantom reads as 0): the last value itself.
  if (area.Eof()) return a;
  const double b = area.FieldGet(nField).Num();
  return (a + b) / 2.0;
}

TBasicStat BASICSTAT(const std::string& cExpr, int nField, double xExcept, bool lMinMax) {
  kv::xbase::TWorkArea& area = StatsArea();
  area.SetOrderList(nullptr);
  return Accumulate(area, cExpr, nField, xExcept, lMinMax);
}

TBasicStat DESCSTAT(const std::string& cExpr, int nField, double xExcept) {
  return Accumulate(StatsArea(), cExpr, nField, xExcept, false);
}

}  // namespace kv::stats
