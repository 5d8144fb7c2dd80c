// GROUPDESC: several numeric fields summarised per value of a group field (count, mean, SD, SE,
// extremes and sum), with an error-bar chart.
#include <algorithm>

#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "common/lang.h"
#include "stats/core/chart_seam.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/page.h"
#include "stats/core/proc_run.h"
#include "stats/core/select_checks.h"
#include "stats/core/select_keywords.h"
#include "stats/core/sort_values.h"
#include "stats/descriptive/desc_units.h"
#include "stats/descriptive/descriptive.h"

namespace kv::stats {

namespace xb = kv::xbase;
using kv::common::AMSG_;
using kv::common::SETLANG;

namespace {

struct TGroupDesc {
  std::string cGroup;               // the group field
  std::vector<std::string> aGroups;  // its distinct non-empty values, ascending
  std::vector<std::string> aVars;    // the numeric fields
};

void WriteVariable(TLines& page, const TGroupDesc& s, const std::string& var,
                   const std::vector<std::vector<double>>& cells) {
  page.Add(SETLANG("변 수 명: ", "Variable: ") + xb::PADR(var, 10) + std::string(30, ' ') +
           SETLANG("집 단 필 드: ", "Group Field: ") + s.cGroup);
  page.Add(RULE(90));
  page.Blank();
  page.Add(SETLANG("집 단 명    표본크기    평 균    표준편차   표준오차    최 소      최 대            합 계",
                   "Group       Number      Mean       S.D.       S.E.       Min        Max              Sum "));
  page.Blank();
  for (std::size_t g = 0; g < s.aGroups.size(); ++g) {
    // A group without values for the variable prints zeros.
    const TMoments m = MOMENTS(cells[g]);
    page.Add(" " + ALIGN(s.aGroups[g], 8, m.n, 0, 5) + CELL(m.mean, 2, 11) +
             CELL(m.sd, 2, 9) + CELL(m.se, 2, 8) + CELL(m.min, 2, 9) +
             CELL(m.max, 2, 9) + CELL(m.sum, 2, 15));
  }
  page.Blank(2);
}

}  // namespace

void GROUPDESC() {
  xb::TWorkArea* area = ACTIVEAREA();
  if (!area) return;
  const xb::Value answer = KVXASK("grpdes");
  if (kv::common::AVAR.empty() || !answer.IsChar() || answer.Str().empty()) return;

  TGroupDesc s;
  s.cGroup = answer.Str();
  s.aVars = kv::common::AVAR;
  TAreaState keep(*area);
  TStatus groupsRead = TStatus::Ok;
  s.aGroups = ACHECKGROUP(s.cGroup, groupsRead);
  if (s.aGroups.empty()) {
    if (ALERTSTATUS(groupsRead)) ALERTSTAT(42);  // too many groups said, else no group
    return;
  }
  TLines o;
  o.Add(CenterTitle(SETLANG("기   술    통    계", "Descriptive Statitstics")));
  o.Blank(2);
  int reported = 0;
  std::vector<std::string> charted;                  // the reported variables
  std::vector<std::vector<TMoments>> chartMoments;  // theirs per group
  for (const std::string& var : s.aVars) {
    // One pass per variable: its values in every group.
    std::vector<std::vector<double>> cells = GROUPVALUES(*area, var, s.cGroup, s.aGroups);
    std::size_t n = 0;
    for (auto& c : cells) {
      SORTVALUES(c);  // the sums in ascending order, as every descriptive page takes them
      n += c.size();
    }
    if (const TStatus st = descriptive::UNITSTATUS(n, 2); st != TStatus::Ok) {
      descriptive::UNITREFUSED({var, "", "", var, var}, st);
      continue;
    }
    WriteVariable(o, s, var, cells);
    ++reported;
    charted.push_back(var);
    chartMoments.emplace_back();
    for (const auto& c : cells) chartMoments.back().push_back(MOMENTS(c));
  }
  if (reported == 0) {
    ALERTSTAT(42);
    return;
  }
  SHOWLINES(o);
  // Each group's mean with its SD as error bars: one variable over its groups; several, one series per
  // variable, the template by how many.
  if (charted.size() == 1) {
    std::vector<double> means, sds;
    std::vector<std::string> labels;
    for (std::size_t g = 0; g < s.aGroups.size(); ++g) {
      means.push_back(chartMoments[0][g].mean);
      sds.push_back(chartMoments[0][g].sd);
      labels.push_back(s.cGroup + " = " + s.aGroups[g]);
    }
    XLCHART("XL_ERRORBAR", {CHARTLIST({CHARTNUMS(means), CHARTNUMS(sds)}), CHARTTEXTS(labels), CHARTNUM(1)});
    return;
  }
  xb::ValueArray data;
  for (const auto& perGroup : chartMoments) {
    xb::ValueArray pairs;
    for (const TMoments& m : perGroup) pairs.push_back(CHARTNUMS({m.mean, m.sd}));
    data.push_back(CHARTLIST(std::move(pairs)));
  }
  const std::size_t k = charted.size();
  XLCHART(k < 5 ? "XL_ERRBAR1" : k <= 10 ? "XL_ERRBAR2" : "XL_ERRBAR3",
          {CHARTLIST(std::move(data)), CHARTTEXTS(charted), CHARTTEXT(s.cGroup), CHARTTEXTS(s.aGroups), CHARTNUM(1), CHARTNUM(1)});
}

}  // namespace kv::stats
