// Units, sums and cells shared by the descriptive procedures.
#include "stats/descriptive/desc_units.h"

#include <algorithm>
#include <cmath>

#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "common/lang.h"
#include "stats/core/chart_seam.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/page.h"
#include "stats/core/report_lines.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"
#include "stats/core/select_keywords.h"
#include "stats/core/sort_values.h"

namespace kv::stats::descriptive {

namespace xb = kv::xbase;
using kv::common::AMSG_;

// Mode "Number" takes its fields from AVAR after the dialog, not from KVXASK's answer, and each
// field becomes one ungrouped unit labelled by its name. Any other mode reads a three-item answer
// (numeric field, group field, chosen values). For "X", "G" and value "a" the label is "X, G = a"
// with the default separator, and the chart label is "G = a".
std::vector<TUnit> ASKUNITS(const std::string& cMode, const std::string& cGroupSeparator) {
  std::vector<TUnit> units;
  if (cMode == "Number") {
    KVXASK("desc");
    for (const std::string& f : kv::common::AVAR) units.push_back({f, "", "", f, f});
    return units;
  }
  const xb::Value answer = KVXASK("ManyGroup");
  // A cancelled dialog, no chosen fields or an answer without the three items gives no units;
  // blank group values are dropped one by one in the loop.
  if (kv::common::AVAR.empty() || !answer.IsArray() || answer.Items().size() < 3) return units;
  const std::string num = answer.Items()[0].Str(), group = answer.Items()[1].Str();
  for (const xb::Value& v : answer.Items()[2].Items()) {
    const std::string value = v.Str();
    if (value.empty()) continue;
    units.push_back({num, group, value, num + cGroupSeparator + group + " = " + value, group + " = " + value});
  }
  return units;
}

// Reads in one of three ways: all units ungrouped, one field and group shared by all, or each unit
// alone. RUNUNITS indexes the result by unit position.
std::vector<std::vector<double>> UNITVALUES(xb::TWorkArea& area, const std::vector<TUnit>& aUnits) {
  std::vector<std::vector<double>> out;
  if (aUnits.empty()) return out;
  const TUnit& first = aUnits.front();
  const bool lOneGroupField = std::all_of(aUnits.begin(), aUnits.end(), [&](const TUnit& u) {
    return u.cField == first.cField && u.cGroup == first.cGroup;
  });
  // Tested before lOneGroupField, so ungrouped units of one field still take the field pass.
  if (first.cGroup.empty() && std::all_of(aUnits.begin(), aUnits.end(), [](const TUnit& u) { return u.cGroup.empty(); })) {
    std::vector<std::string> fields;
    for (const TUnit& u : aUnits) fields.push_back(u.cField);
    out = FIELDVALUES(area, fields);
  } else if (lOneGroupField) {
    std::vector<std::string> values;
    for (const TUnit& u : aUnits) values.push_back(u.cValue);
    out = GROUPVALUES(area, first.cField, first.cGroup, values);
  } else {
    for (const TUnit& u : aUnits) {
      // Each unit of a mixed list asks GROUPVALUES for its single value, so the first list
      // returned is that unit's.
      out.push_back(u.cGroup.empty() ? FIELDVALUES(area, u.cField)
                                     : std::move(GROUPVALUES(area, u.cField, u.cGroup, {u.cValue})[0]));
    }
  }
  // PCTRULE expects each unit's values in ascending order.
  for (auto& v : out) SORTVALUES(v);
  return out;
}

// With n = 10 and p = 25, np = 250 gives k = 2.5 and so the third value a[2]. With n = 8, k = 2
// gives the mean of a[1] and a[2]. With n = 3, np = 75 is below 100 and gives nothing. An empty
// list gives k = 0 and nothing, so no element is read.
std::optional<double> PCTRULE(const std::vector<double>& a, int nPercent) {
  const long n = static_cast<long>(a.size());
  const long np = n * nPercent;
  if (np % 100 == 0) {
    const long k = np / 100;
    if (k < 1) return std::nullopt;
    if (k >= n) return a[n - 1];
    return (a[k - 1] + a[k]) / 2.0;
  }
  if (np < 100) return std::nullopt;
  return a[np / 100];  // position INT(k) + 1, counted from 1
}

// Value i of each unit goes to series i, so for error bars series 0 collects the means and series
// 1 the SDs, in the order the units were added.
void TUnitChart::Add(const std::string& cLabel, const std::vector<double>& aValues) {
  aLabels.push_back(cLabel);
  aSeries.resize(std::max(aSeries.size(), aValues.size()));
  for (std::size_t i = 0; i < aValues.size(); ++i) aSeries[i].push_back(aValues[i]);
}

void TUnitChart::Draw(const std::string& cBuilder, int nStyle) const {
  if (aLabels.empty()) return;
  xb::ValueArray series;
  for (const auto& s : aSeries) series.push_back(CHARTNUMS(s));
  XLCHART(cBuilder, {CHARTLIST(std::move(series)), CHARTTEXTS(aLabels), CHARTNUM(nStyle)});
}

// Zero is tested before nMin, so an empty unit is NoRecord even when nMin is 0 or 1; n = 1 with
// nMin 2 is TooSmall.
TStatus UNITSTATUS(std::size_t n, std::size_t nMin) {
  if (n == 0) return TStatus::NoRecord;
  if (n < nMin) return TStatus::TooSmall;
  if (n > static_cast<std::size_t>(kMaxSample)) return TStatus::TooLarge;
  return TStatus::Ok;
}

void UNITREFUSED(const TUnit& unit, TStatus status) {
  switch (status) {
    case TStatus::NoRecord:
      MSGINFO(kv::common::SETLANG("통계처리할 자료가 없습니다.", "No record for statistics"), unit.cLabel);
      break;
    case TStatus::TooSmall: MSGINFO(AMSG_[42], unit.cLabel); break;
    case TStatus::TooLarge: MSGINFO(AMSG_[43], unit.cLabel); break;
    default: break;
  }
}

}  // namespace kv::stats::descriptive

namespace kv::stats::descriptive {

bool RUNUNITS(const TUnitRun& run, const TLines& oHead,
              const std::function<void(TLines&, const TUnit&, const std::vector<double>&)>& writeUnit,
              const std::function<void()>& chart) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (!area) return false;
  const std::vector<TUnit> units = ASKUNITS(run.cMode, run.cGroupSeparator);
  if (units.empty()) return false;

  // Held until RUNUNITS returns, so it spans the reading, the page and the chart.
  TAreaState keep(*area);
  const std::vector<std::vector<double>> values = UNITVALUES(*area, units);
  TLines o = oHead;
  int reported = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    // A refused unit is skipped; the units reported before it still make the page, also when it is the
    // last one.
    if (const TStatus st = UNITSTATUS(values[i].size(), run.nMin); st != TStatus::Ok) {
      UNITREFUSED(units[i], st);
      continue;
    }
    writeUnit(o, units[i], values[i]);
    ++reported;
  }
  // With no unit reported, neither page nor chart appears; with lShow false the chart still runs.
  if (reported == 0) return false;
  if (run.lShow) SHOWLINES(o, run.lCumulative);
  if (chart) chart();
  return run.lShow;
}

}  // namespace kv::stats::descriptive
