// GROUPDES2: one numeric field summarised per group and subgroup (count, mean, SD, SE and total), with
// an error-bar chart; reached from the comparison menu's two-way entry ("GrpDes2"). The cells are read in
// one pass (the kit's PAIRCELLVALUES), their sums computed, then the page written from them.
#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "common/lang.h"
#include "platform/sys/restrict_alarm.h"
#include "stats/core/chart_seam.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/page.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"
#include "stats/descriptive/desc_units.h"
#include "stats/descriptive/descriptive.h"

namespace kv::stats {

namespace xb = kv::xbase;
using kv::common::SETLANG;

namespace {

// The page from the cells' sums (aCells[i][j]: group aGroupValues[i], subgroup aSubValues[j]).
KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
TLines WriteCells(const std::string& cNumName, const std::string& a, const std::string& b,
                  const std::vector<std::string>& aSubValues, const std::vector<std::string>& aGroupValues,
                  const std::vector<std::vector<TMoments>>& aCells) {
  TLines page;
  page.Add(CenterTitle(SETLANG("기 술 통 계 표", "Descriptive Statistics")));
  page.Blank();
  if (!cNumName.empty()) page.Add(SETLANG("대상 변수: ", "Variable  : ") + cNumName);
  page.Add(SETLANG("집단 변수: ", "Group Name: ") + xb::PADR(a, 15) + SETLANG("세부집단 변수: ", "Subgroup Name: ") + b);
  page.Add(RULE());
  page.Blank();
  page.Add(SETLANG("집 단 명    표본크기      평 균       표준편차     표준오차         합 계",
                   "Group       Number         Mean          S.D.         S.E.          Total"));
  page.Blank();
  for (std::size_t i = 0; i < aGroupValues.size(); ++i) {
    page.Add(a + " = " + xb::ALLTRIM(aGroupValues[i]));
    for (std::size_t j = 0; j < aSubValues.size(); ++j) {
      const TMoments& m = aCells[i][j];
      page.Add(" " + ALIGN(aSubValues[j], 8, m.n, 0, 5) + CELL(m.mean, 2, 13) + CELL(m.sd, 2, 12) +
               CELL(m.se, 2, 11) + CELL(m.sum, 2, 13));
    }
    page.Blank();
  }
  return page;
}
KV_RESTRICT_ALARM_ON

}  // namespace

void GROUPDES2(const std::string& cNumVar, const std::vector<std::string>& aGroupFields,
               const std::vector<std::string>& aSubValues, const std::vector<std::string>& aGroupValues) {
  xb::TWorkArea* pArea = ACTIVEAREA();
  if (!pArea || aGroupFields.size() < 2) return;
  xb::TWorkArea& area = *pArea;
  TAreaState keep(area);
  // Each cell is its own pair of values, so the cells do not depend on the order of the lists given.
  const TPairCells cells = PAIRCELLVALUES(area, cNumVar, aGroupFields[0], aGroupFields[1], aGroupValues, aSubValues);
  if (cells.nComplete < 3 || cells.nComplete > kMaxSample) {
    ALERTSTAT(cells.nComplete < 3 ? 42 : 43);
    return;
  }
  std::vector<std::vector<TMoments>> sums;
  for (const auto& row : cells.aCells) {
    sums.emplace_back();
    for (const auto& cell : row) sums.back().push_back(MOMENTS(cell));
  }
  const std::string a = area.FieldName(area.FieldPos(aGroupFields[0])), b = area.FieldName(area.FieldPos(aGroupFields[1]));
  SHOWLINES(WriteCells(cNumVar.empty() ? "" : area.FieldName(area.FieldPos(cNumVar)), a, b, aSubValues, aGroupValues, sums));
  // Per group one series of {mean, SD} over the subgroups (also for a single group: the builders read every
  // series that way), the template by the number of groups.
  xb::ValueArray data;
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < sums.size(); ++i) {
    xb::ValueArray pairs;
    for (const TMoments& m : sums[i]) pairs.push_back(CHARTNUMS({m.mean, m.sd}));
    data.push_back(CHARTLIST(std::move(pairs)));
    labels.push_back(a + " = " + xb::ALLTRIM(aGroupValues[i]));
  }
  const std::size_t k = sums.size();
  XLCHART(k < 5 ? "XL_ERRBAR1" : k <= 10 ? "XL_ERRBAR2" : "XL_ERRBAR3",
          {CHARTLIST(std::move(data)), CHARTTEXTS(labels), CHARTTEXT(b), CHARTTEXTS(aSubValues), CHARTNUM(1), CHARTNUM(1)});
}

}  // namespace kv::stats
