// What the descriptive procedures share: the units they analyse (a variable, or a variable within one
// group value), read by the kit's data pass, the percentile rule and the refusal of a unit.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "stats/core/report_lines.h"
#include "stats/core/run_status.h"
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

// Each unit's values, in ascending order: the records whose field differs from SYS_MIS (and, for a group
// unit, whose group field holds the value), read by the kit's data pass (one pass for units of one
// group field, one for the fields of mode "Number").
std::vector<std::vector<double>> UNITVALUES(kv::xbase::TWorkArea& area, const std::vector<TUnit>& aUnits);

// The sums of one sample are the kit's (stats/core/shared_tests.h).
using kv::stats::MOMENTS;
using kv::stats::TMoments;

// The percentile rule on sorted values: k = n p / 100; k < 1 no value; k fractional the value at
// INT(k) + 1; k whole the mean of the values at k and k + 1 (the last value when k = n).
std::optional<double> PCTRULE(const std::vector<double>& aSorted, int nPercent);

// Whether a unit of n values can be reported: NoRecord for none, TooSmall below nMin, TooLarge above 4096
// values, else Ok.
TStatus UNITSTATUS(std::size_t n, std::size_t nMin);
// The refusal of one unit the entry shows: an information box titled with the unit's label, "No record for
// statistics", "Sample number is too small!" or "Sample number is too large!".
void UNITREFUSED(const TUnit& unit, TStatus status);

// The run the unit-wise procedures (DESC, DESC2, DESC3, DESC4) share: ask the units, read them, refuse
// the units UNITSTATUS refuses (with UNITREFUSED's box), hand each other unit's sorted values to
// writeUnit (which computes and writes its block under the page's head), and show the page when at
// least one unit was written and lShow; then, page or not, chart draws what writeUnit collected over the
// reported units. Answers whether a page was shown.
// A chart's series gathered over the reported units: per unit its chart label and one number per series
// ({minimum, Q1, median, Q3, maximum} for a box plot, {mean, SD} for error bars); Draw hands the series,
// the labels and the style to the builder.
struct TUnitChart {
  std::vector<std::string> aLabels;
  std::vector<std::vector<double>> aSeries;
  void Add(const std::string& cLabel, const std::vector<double>& aValues);
  void Draw(const std::string& cBuilder, int nStyle) const;
};

struct TUnitRun {
  std::string cMode;                     // "Number" or a group mode
  std::string cGroupSeparator = ", ";    // between the variable and the group in a unit's label
  std::size_t nMin = 2;                  // the fewest values a unit is reported with
  bool lCumulative = false;              // the page is also copied into the cumulative result file
  bool lShow = true;                     // false: the run ends before its page (the chart-only box plot)
};
bool RUNUNITS(const TUnitRun& run, const TLines& oHead,
              const std::function<void(TLines&, const TUnit&, const std::vector<double>&)>& writeUnit,
              const std::function<void()>& chart = {});

}  // namespace kv::stats::descriptive
