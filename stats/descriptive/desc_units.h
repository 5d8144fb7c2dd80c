// What the descriptive procedures share: the units they analyse (a variable, or a variable within one
// group value), read by the kit's data pass, the percentile rule and the refusal of a unit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "stats/core/shared_tests.h"

namespace kv::stats::descriptive {

// One analysed unit.
struct TUnit {
  std::string cField;     // the numeric field
  std::string cGroup;     // the group field ("" in mode "Number")
  std::string cValue;     // the group value
  std::string cLabel;     // "X" or "X, G = a" (DESC4: "X,  G = a")
  std::string cChartLabel;  // "X" or "G = a"
};

// The units of a run: mode "Number" asks KVXASK("desc") and gives one unit per chosen field; any other
// mode asks KVXASK("ManyGroup") and gives one unit per chosen group value. Empty on cancel.
std::vector<TUnit> ASKUNITS(const std::string& cMode, const std::string& cGroupSeparator = ", ");

// The unit's values, in ascending order: the records whose field differs from SYS_MIS (and, for a group
// unit, whose group field holds the value), read in one pass (stats/core/data_pass.h).
std::vector<double> UNITVALUES(kv::xbase::TWorkArea& area, const TUnit& unit);

// The sums of one sample are the kit's (stats/core/shared_tests.h).
using kv::stats::MOMENTS;
using kv::stats::TMoments;

// The percentile rule on sorted values: k = n p / 100; k < 1 no value; k fractional the value at
// INT(k) + 1; k whole the mean of the values at k and k + 1 (the last value when k = n).
std::optional<double> PCTRULE(const std::vector<double>& aSorted, int nPercent);

// The refusal of one unit (information box titled with the unit's label): n = 0 "No record for
// statistics", otherwise "Sample number is too small!"; more than 4096 values "Sample number is too
// large!". Answers whether the unit can be reported (nMin values at least).
bool UNITOK(const TUnit& unit, std::size_t n, std::size_t nMin);

}  // namespace kv::stats::descriptive
