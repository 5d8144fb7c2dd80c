// The statistics the procedures take straight from the current work area: the percentile rule over the
// records of the current order, and count, mean and SD of a field over the records that are not missing.
#pragma once

#include <string>

namespace kv::stats {

// The value at a percentile of the current work area's records in their current order (the callers
// set an index on the variable restricted to the complete cases, so the records are the sorted sample):
// p = nCount * nPercent / 100; p < 1 gives 0; a fractional p the value in position INT(p) + 1; a whole p
// the mean of the values in positions p and p + 1, or the last value itself when p reaches the last
// record.
double PERCENTILE(int nField, double nCount, double nPercent);

struct TBasicStat {
  double nCount = 0.0, nMean = 0.0, nSD = 0.0;
  double nMin = 0.0, nMax = 0.0;  // with lMinMax only
};

// Count, mean and SD of field nField (1-based) over the records whose expression cExpr (the field's
// name, as the callers pass it) differs from xExcept (SYS_MIS). Clears the area's index list first and
// runs over every record; with lMinMax also the smallest and largest counted value.
TBasicStat BASICSTAT(const std::string& cExpr, int nField, double xExcept, bool lMinMax = false);

// The same count, mean and SD over the records of the current order, leaving the index list as it is.
TBasicStat DESCSTAT(const std::string& cExpr, int nField, double xExcept);

}  // namespace kv::stats
