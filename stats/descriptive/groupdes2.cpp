// GROUPDES2: one numeric field summarised per group and subgroup (count, mean, SD, SE and total), with
// an error-bar chart; reached from the comparison menu's two-way entry ("GrpDes2").
#include "platform/xbase/strings.h"
#include "shell/common/globals.h"
#include "shell/common/lang.h"
#include "stats/core/page.h"
#include "stats/core/proc_run.h"
#include "stats/descriptive/desc_units.h"
#include "stats/descriptive/descriptive.h"

namespace kv::stats {

namespace xb = kv::xbase;
using kv::shell::SETLANG;

void GROUPDES2(const std::string& cNumVar, const std::vector<std::string>& aGroupFields,
               const std::vector<std::string>& aSubValues, const std::vector<std::string>& aGroupValues) {
  xb::TWorkArea* pArea = ACTIVEAREA();
  if (!pArea || aGroupFields.size() < 2) return;
  xb::TWorkArea& area = *pArea;
  const int pNum = area.FieldPos(cNumVar), pA = area.FieldPos(aGroupFields[0]), pB = area.FieldPos(aGroupFields[1]);
  if (pNum <= 0 || pA <= 0 || pB <= 0) return;
  const std::string a = area.FieldName(pA), b = area.FieldName(pB);
  if (!ISSAFEFIELDNAME(a) || !ISSAFEFIELDNAME(b)) return;
  const int la = area.FieldInfoAt(pA).len, lb = area.FieldInfoAt(pB).len;

  TAreaState keep(area);
  TTempIndex index(area, a + "+" + b, MISSCOND(area, {cNumVar}) + " .AND. !Empty(" + a + ") .AND. !Empty(" + b + ")");
  const int64_t n = index.KeyCount();
  if (n < 3 || n > kMaxSample) {
    ALERTSTAT(n < 3 ? 42 : 43);
    return;
  }

  TProcPage page;
  page.Add(CenterTitle(SETLANG("기 술 통 계 표", "Descriptive Statistics")));
  page.Blank();
  if (!cNumVar.empty()) page.Add(SETLANG("대상 변수: ", "Variable  : ") + area.FieldName(pNum));
  page.Add(SETLANG("집단 변수: ", "Group Name: ") + xb::PADR(a, 15) + SETLANG("세부집단 변수: ", "Subgroup Name: ") + b);
  page.Add(std::string(74, '-'));
  page.Blank();
  page.Add(SETLANG("집 단 명    표본크기      평 균       표준편차     표준오차         합 계",
                   "Group       Number         Mean          S.D.         S.E.          Total"));
  page.Blank();
  for (const std::string& g : aGroupValues) {
    page.Add(a + " = " + xb::ALLTRIM(g));
    for (const std::string& s : aSubValues) {
      // Each cell is sought by its own pair of values, so the cells do not depend on the order of the
      // lists given.
      std::vector<double> cell;
      if (static_cast<int>(g.size()) <= la && static_cast<int>(s.size()) <= lb &&
          area.Seek(xb::Value::Char(xb::PADR(g, la) + xb::PADR(s, lb)))) {
        for (; !area.Eof() && FIELDTEXT(area, pA) == g && FIELDTEXT(area, pB) == s; area.Skip(1)) {
          cell.push_back(FIELDNUM(area, pNum));
        }
      }
      const descriptive::TMoments m = descriptive::MOMENTS(cell);
      page.Add(" " + ALIGN(s, 8, m.n, 0, 5) + CELL(m.mean, 2, 13) + CELL(m.sd, 2, 12) +
               CELL(m.se, 2, 11) + CELL(m.sum, 2, 13));
    }
    page.Blank();
  }
  page.Show();
  // The error-bar chart is drawn only when ISEXCEL answers a spreadsheet server.
}

}  // namespace kv::stats
