// The Descriptive menu's procedures. Each asks for its variables through KVXASK, reads the selected
// work area through temporary complete-case indexes, writes one result page and hands it to SHOWPAGEFILE;
// the table, its index files and its record pointer are as before when it returns.
#pragma once

#include <string>
#include <vector>

namespace kv::stats {

// Moments, quartiles and shape verdicts. cMode "Number": the chosen numeric fields; any other word:
// one numeric field per value of a group field. lReport false: the chart only (no page).
void DESC(const std::string& cMode, bool lReport = true);
// Count, sum, extremes, mean, SD and SE of the chosen numeric fields.
void DESC2();
// Mean, SD, percentiles and the outlier limits.
void DESC3(const std::string& cMode);
// 90, 95 and 99 % confidence intervals of the mean.
void DESC4(const std::string& cMode);
// Several numeric fields summarised per value of a group field.
void GROUPDESC();
// One numeric field per group (aGroupFields[1]) and subgroup (aGroupFields[2]) value; the value lists
// are the groups' and subgroups' distinct values.
void GROUPDES2(const std::string& cNumVar, const std::vector<std::string>& aGroupFields,
               const std::vector<std::string>& aSubValues, const std::vector<std::string>& aGroupValues);

}  // namespace kv::stats
