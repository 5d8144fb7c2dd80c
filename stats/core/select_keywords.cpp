// The keyword table of KVXASK and the OK logic of its list dialogs, without a window.
#include "stats/core/select_keywords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "common/lang.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/proc_run.h"
#include "stats/core/select_checks.h"

namespace kv::stats {

namespace xb = kv::xbase;
using kv::common::AVAR;
using kv::common::AVAR2;
using kv::common::SETLANG;
using kv::common::VAR_NUM;

namespace {

AskFn& AskSlot() {
  static AskFn fn;
  return fn;
}

// The OK of the dialog being asked. When a dialog on the screen presses OK, KVXASK's answer is worked out
// again from the beginning with that reply standing in for the dialog (replay): the same checks, messages
// and answer as a reply returned by the seam. A refusal keeps the dialog open; a pass closes it, and the
// first run, which is still waiting for the dialog, takes the answer already made (TAccepted) instead of
// checking the reply a second time.
struct TOkState {
  const TAskReply* replay = nullptr;
  std::function<bool(const TAskReply&)> rerun;
  bool accepted = false;
};
TOkState& OkState() {
  static TOkState s;
  return s;
}
struct TAccepted {};

// The dialogs this front end answers; the others belong to the design and model dialogs.
enum class TShape { TwoWay0, WayN, Manova2, Ancova, Reduce, Logit, Box1, Freq2, Freq3, Box2, One, Corr, Three, Two, Two2, Ccr, Mr, MrDx, Many, Many2, Other, None };

struct TRow {
  const char* cList;   // keyword list text
  bool lSet;           // a set: any keyword that is a substring of cList; else the keyword itself
  const char* cDialog;
  TShape shape;
};

// Checked in this order; the first row that matches wins.
const TRow kRows[] = {
    {"desc|freq|symmetry|comp|variance", true, "AskBox", TShape::Box1},
    {"freq2", false, "AskFreq2", TShape::Freq2},
    {"freq3", false, "AskFreq3", TShape::Freq3},
    {"grpdes|dscr", true, "AskBox2", TShape::Box2},
    {"one x2|runs|ks|dist|Stuart", true, "AskOne", TShape::One},
    {"corr", false, "AskCorr", TShape::Corr},
    {"Corr_P", false, "AskPCor", TShape::Three},
    {"YCorr", false, "AskCorr3", TShape::Three},
    {"regr|twoPair|twoN|SM|KD", true, "AskPair", TShape::Two},
    {"TwoCN", false, "AskTwo2", TShape::Two2},
    {"chi2|Fisher|McNemar|binom|trend|G Test", true, "AskTwoC", TShape::Two},
    {"Cochran", false, "Cochran", TShape::Ccr},
    {"mregr", false, "AskLogit", TShape::Mr},
    {"mregr_dx", false, "AskMR", TShape::MrDx},
    {"Oneway1|Twoway0|KW1|FM|Pearson|Corr_K|Reliable|JK1|ManyNum", true, "AskMany", TShape::Many},
    {"Oneway2|KW2|JK2|ManyGroup", true, "AskMany2", TShape::Many2},
    {"Kappa", true, "AskMany", TShape::Many},
    {"MH Trend", false, "AskTwoC", TShape::Two},
    {"GrpDes2", false, "Anova2Way", TShape::TwoWay0},
    {"Twoway2", false, "Anova2Way", TShape::TwoWay0},
    {"Nest", false, "AskNest", TShape::TwoWay0},
    {"Twoway1", false, "Ask2WayN", TShape::WayN},
    {"manova", false, "Ask2WayN", TShape::WayN},
    {"ranova", false, "Ask2WayR", TShape::WayN},
    {"manova2", false, "AskManova2", TShape::Manova2},
    {"ancova", false, "Ancova", TShape::Ancova},
    {"Logit", false, "AskLogit", TShape::Logit},
    {"PCA", false, "AskPCA", TShape::Reduce},
    {"Factor", false, "AskFactor", TShape::Reduce},
    {"HClust", false, "AskHClust", TShape::Reduce},
    {"KClust", false, "AskKClust", TShape::Reduce},
};

bool InList(const std::string& key, const char* list) {
  return !key.empty() && std::strstr(list, key.c_str()) != nullptr;
}

const TRow* FindRow(const std::string& key) {
  for (const TRow& r : kRows) {
    if (r.lSet ? InList(key, r.cList) : key == r.cList) return &r;
  }
  return nullptr;
}

std::string Filter(const std::string& key) {
  if (key == "freq") return "CL";
  // "mregr" is a piece of "mregr_dx" in the numeric list, but its dialog needs character predictors too.
  if (key == "mregr") return "NC";
  if (InList(key, "desc|grpdes|dist|symmetry|dscr|regr|mregr_dx|ks|twoPair|twoN|ManyNum|Oneway1|Twoway0|KW1|FM|"
                  "Pearson|SM|Corr_K|Reliable|HClust|KClust|PCA|Factor|Corr_P|YCorr|KD|JK1|variance|Stuart")) {
    return "N";
  }
  if (InList(key, "one x2|runs|freq2|freq3|chi2|Fisher|McNemar|binom|Cochran|Kappa|MH|MHT|DX|DXSS|PD|trend|"
                  "G Test|MH Trend")) {
    return "C";
  }
  return "NC";
}

// The fields of the selected area whose type is in the filter (F counts as N), in structure order.
std::vector<std::string> Fields(xb::TWorkArea& area, const std::string& filter) {
  std::vector<std::string> out;
  for (int i = 1; i <= area.FieldCount(); ++i) {
    const std::string name = area.FieldName(i);
    const char t = FIELDTYPE(area, name);
    if (t && filter.find(t) != std::string::npos && ISSAFEFIELDNAME(name)) out.push_back(name);
  }
  return out;
}

// The offered field that a typed name means (names compare without case), "" when none.
std::string Offered(const std::vector<std::string>& offered, const std::string& name) {
  const std::string up = xb::UPPER(xb::ALLTRIM(name));
  for (const std::string& f : offered) {
    if (xb::UPPER(f) == up) return f;
  }
  return {};
}

// Every name of the reply as its offered field; false when one is not offered.
bool Resolve(const std::vector<std::string>& offered, const std::vector<std::string>& names,
             std::vector<std::string>& out) {
  out.clear();
  for (const std::string& n : names) {
    const std::string f = Offered(offered, n);
    if (f.empty()) return false;
    out.push_back(f);
  }
  return true;
}

// The names of an entry field as the list's fields. A name the list does not hold is refused as the
// entry's validation on leaving it (ISFIELDS) refuses it: no such field, or a field of another type.
// Empty names (a blank entry) are skipped.
bool Typed(xb::TWorkArea& area, const std::vector<std::string>& list, const std::vector<std::string>& names,
           std::vector<std::string>& out) {
  out.clear();
  for (const std::string& n : names) {
    const std::string name = xb::ALLTRIM(n);
    if (name.empty()) continue;
    const std::string f = Offered(list, name);
    if (!f.empty()) {
      out.push_back(f);
      continue;
    }
    const int pos = area.FieldPos(name);
    if (pos > 0 && ISSAFEFIELDNAME(area.FieldName(pos))) {
      MSGALERT(SETLANG("필드 형태가 틀립니다.", "Incorrect field type!"), name);
    } else {
      MSGALERT(SETLANG("필드가 없습니다.", "Field doesn't exist!"), LEFTCHARS(name, 10));
    }
    return false;
  }
  return true;
}

// The fields the mode radio makes of the reply (SELECT2VAR): 1 the named fields, 2 every listed field,
// 3 the list minus the named ones, 4 (nMaxMode 4 only) the list from the first to the last range field in
// list order, whichever of the two comes first. Empty when the choice names nothing; false when the
// entry's validation refused a name (its alert shown).
bool ModeFields(xb::TWorkArea& area, const TAskReply& reply, const std::vector<std::string>& list, int nMaxMode,
                std::vector<std::string>& out) {
  const int mode = reply.nMode >= 1 && reply.nMode <= nMaxMode ? reply.nMode : 1;
  out.clear();
  if (mode == 2) {
    out = list;
    return true;
  }
  if (mode == 4) {
    const auto first = std::find(list.begin(), list.end(), Offered(list, reply.cFirst));
    const auto last = std::find(list.begin(), list.end(), Offered(list, reply.cLast));
    if (first == list.end() || last == list.end()) return true;
    out.assign(std::min(first, last), std::max(first, last) + 1);
    return true;
  }
  std::vector<std::string> names;
  if (!Typed(area, list, reply.aVar, names)) return false;
  if (names.empty()) return true;
  out = SELECT2VAR(mode, names, list);
  return true;
}

bool HasDuplicate(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) != names.end();
}

void RefuseKeyword(const std::string& ko, const std::string& en) { MSGALERT(SETLANG(ko, en), SELECTTITLE()); }
void RefuseInfo(const std::string& ko, const std::string& en) { MSGINFO(SETLANG(ko, en), SELECTTITLE()); }

int CountType(xb::TWorkArea& area, const std::vector<std::string>& f, char t) {
  return static_cast<int>(std::count_if(f.begin(), f.end(), [&](const std::string& n) { return FIELDTYPE(area, n) == t; }));
}

// The two-combo dialogs need a numeric field and a group field among the offered ones; a missing one is
// refused with its own message.
bool HasNumericAndGroup(xb::TWorkArea& area, const std::vector<std::string>& offered) {
  if (CountType(area, offered, 'N') == 0) {
    RefuseKeyword("숫자 변수가 없습니다..", "No numeric variable to select");
    return false;
  }
  if (CountType(area, offered, 'C') == 0) {
    RefuseKeyword("집단 변수가 없습니다.", "No group variable to select");
    return false;
  }
  return true;
}

xb::Value KeywordStrings(const std::vector<std::string>& v) {
  xb::ValueArray a;
  for (const std::string& s : v) a.push_back(xb::Value::Char(s));
  return xb::Value::Array(std::move(a));
}

// ---- the answers, one step per dialog family ------------------------------------------------------------
// Each step shows its dialog (Ask), does what the dialog's OK does with the reply and answers as
// KVXASK's header says; a refusal shows its message and answers NIL with AVAR left empty.

// One question: the keyword, its row of the table, the selected area and the fields its dialog lists.
struct TQuestion {
  xb::TWorkArea& area;
  const std::string& key;
  const TRow& row;
  const std::string& filter;
  const std::vector<std::string>& offered;
  TCaseIndex eIndex;  // what the complete-case checks leave

  std::optional<TAskReply> Ask() const { return ASKDIALOG({key, row.cDialog, filter, offered}); }
  // The dialog opens only when it can list at least n fields; otherwise the message, and false.
  bool Offers(std::size_t n, const std::string& ko, const std::string& en) const {
    if (offered.size() >= n) return true;
    RefuseKeyword(ko, en);
    return false;
  }
};

const xb::Value kNil = xb::Value::Nil();

// The design dialogs' lists need two numeric fields or more; otherwise the message, and false.
bool TwoOrMoreNumeric(const TQuestion& q) {
  if (CountType(q.area, q.offered, 'N') >= 2) return true;
  RefuseKeyword("둘 이상의 숫자 변수가 요구됩니다.", "Two or more numeric variables are needed.");
  return false;
}

// The group values of a design's group field, which needs two groups or more; otherwise the alert (or
// "too large" alone, for more groups than a procedure takes), and false.
bool TwoOrMoreGroups(const std::string& cField, std::vector<std::string>& aGroups) {
  TStatus groupsRead = TStatus::Ok;
  aGroups = ACHECKGROUP(cField, groupsRead);
  if (!ALERTSTATUS(groupsRead)) return false;
  if (aGroups.size() >= 2) return true;
  MSGALERT(SETLANG("비교 집단 수가 둘 이상이어야 합니다.", "This test requires 2 or more groups."), kv::common::AMSG_[57]);
  return false;
}

// "desc", "freq", "symmetry", "comp", "variance": the fields the mode radio makes (range mode included).
xb::Value AskFieldList(const TQuestion& q) {
  auto reply = q.Ask();
  std::vector<std::string> names;
  if (!reply || !ModeFields(q.area, *reply, q.offered, 4, names)) return kNil;
  if (names.empty()) {  // nothing named, an incomplete range, or mode 3 naming every field
    RefuseInfo("변수를 선택하십시오.", "No field selected");
    return kNil;
  }
  AVAR = names;
  VAR_NUM = static_cast<int>(names.size());
  return kNil;
}

// "grpdes", "dscr": numeric fields by mode, and the group field typed in the extra entry.
xb::Value AskFieldsByGroup(const TQuestion& q) {
  const std::vector<std::string> groups = Fields(q.area, "C");
  if (groups.empty()) {
    RefuseInfo("집단 변수가 없습니다.", "No Group fields to select");
    return kNil;
  }
  auto reply = q.Ask();
  std::vector<std::string> names;
  if (!reply || !ModeFields(q.area, *reply, q.offered, 3, names)) return kNil;
  const std::string group = Offered(groups, reply->cAnswer);
  if (names.empty() || group.empty()) {
    RefuseKeyword("변수를 선택하십시오.", "Select fields first");
    return kNil;
  }
  AVAR = names;
  VAR_NUM = static_cast<int>(names.size());
  return xb::Value::Char(group);
}

// "one x2", "runs", "ks", "dist", "Stuart": one field and its one-variable check.
xb::Value AskOneField(const TQuestion& q) {
  auto reply = q.Ask();
  if (!reply) return kNil;
  std::vector<std::string> names;
  if (reply->aVar.size() != 1 || !Resolve(q.offered, reply->aVar, names)) {
    RefuseInfo("변수를 선택하십시오.", "No field selected");
    return kNil;
  }
  if (!STATONE(names[0], q.key)) return kNil;
  AVAR = names;
  VAR_NUM = 1;
  return q.key == "one x2" ? KeywordStrings(LASTGROUPS()) : kNil;
}

// The pair dialogs (sets D and E, "MH Trend"): two different fields and the keyword's two-variable check.
xb::Value AskTwoFields(const TQuestion& q) {
  if (!q.Offers(2, "둘 이상의 변수가 요구됩니다.", "Two or more variables are needed.")) return kNil;
  auto reply = q.Ask();
  if (!reply) return kNil;
  std::vector<std::string> names;
  if (reply->aVar.size() != 2 || !Resolve(q.offered, reply->aVar, names) || names[0] == names[1]) {
    RefuseKeyword("두개의 변수를 선택하십시오.", "Select two variable field.");
    return kNil;
  }
  if (!LSTATTWO(names[0], names[1], q.key, q.eIndex)) return kNil;
  AVAR = names;
  VAR_NUM = 2;
  if (q.key == "twoN" || q.key == "SM" || q.key == "KD") {
    return xb::Value::Array({xb::Value::Int(LASTCOUNT()), xb::Value::Char(LASTINDEX())});
  }
  return kNil;
}

// "TwoCN": a numeric field and a group field with the two groups to compare, or two numeric fields.
xb::Value AskTwoGroups(const TQuestion& q) {
  if (!q.Offers(2, "둘 이상의 변수가 요구됩니다.", "Two or more variables are needed.")) return kNil;
  if (!HasNumericAndGroup(q.area, q.offered)) return kNil;
  auto reply = q.Ask();
  if (!reply) return kNil;
  std::string num = reply->aVar.size() > 0 ? Offered(q.offered, reply->aVar[0]) : "";
  std::string grp = reply->aVar.size() > 1 ? Offered(q.offered, reply->aVar[1]) : "";
  std::vector<std::string> values = CHAR2ARRAY(reply->cAnswer);
  values.erase(std::remove(values.begin(), values.end(), ""), values.end());
  // The procedures read AVAR as {numeric field, group field}: a character field picked first swaps.
  if (FIELDTYPE(q.area, num) == 'C' && FIELDTYPE(q.area, grp) == 'N') std::swap(num, grp);
  const bool grouped = FIELDTYPE(q.area, grp) == 'C' && FIELDTYPE(q.area, num) != 'C';
  std::vector<std::string> groups;
  TStatus groupsRead = TStatus::Ok;
  if (grouped) groups = ACHECKGROUP(grp, groupsRead);
  if (!ALERTSTATUS(groupsRead)) return kNil;  // "Sample number is too large!"
  const std::string v1 = values.size() > 0 ? values[0] : "", v2 = values.size() > 1 ? values[1] : "";
  if (!LCHECKOPTION(num, grp, v1, v2, groups)) return kNil;
  if (grouped && !ISGROUP(reply->cAnswer, groups)) return kNil;
  AVAR = {num, grp};
  VAR_NUM = 2;
  if (!grouped) return kNil;  // two numeric fields: two samples, no groups
  return KeywordStrings(v1.empty() || v2.empty() ? groups : std::vector<std::string>{v1, v2});
}

// Set F and "Kappa": at least n fields typed into the list's entry.
xb::Value AskManyFields(const TQuestion& q) {
  const int n = q.key == "ManyNum" ? 1 : (q.key == "Pearson" || q.key == "Reliable" || q.key == "Kappa") ? 2 : 3;
  if (static_cast<int>(q.offered.size()) < n) {
    const std::string num = std::to_string(n);
    const bool isNum = q.filter == "N";
    RefuseKeyword(num + " 개 이상의 " + (isNum ? "숫자" : "집단") + " 변수가 요구됩니다.",
           num + " or more " + (isNum ? "numeric" : "character") + " variables are needed.");
    return kNil;
  }
  auto reply = q.Ask();
  std::vector<std::string> names;
  if (!reply || !Typed(q.area, q.offered, reply->aVar, names)) return kNil;
  std::string text;
  for (const std::string& f : names) text += f + " ";
  if (!LCHECKMANY(text, n, 1)) return kNil;
  AVAR = names;
  VAR_NUM = static_cast<int>(names.size());
  return kNil;
}

// Set G: a numeric field, a group field and the chosen group values (at least n of them).
xb::Value AskGroupValues(const TQuestion& q) {
  const int n = q.key == "ManyGroup" ? 1 : 3;
  if (q.offered.size() < 2) {
    MSGALERT(SETLANG("둘 이상의 변수가 요구됩니다.", "Two or more variables are needed."),
             SETLANG("통계 변수 입력", "Statistical Variables"));
    return kNil;
  }
  if (!HasNumericAndGroup(q.area, q.offered)) return kNil;
  auto reply = q.Ask();
  if (!reply) return kNil;
  const std::string num = reply->aVar.size() > 0 ? Offered(q.offered, reply->aVar[0]) : "";
  const std::string grp = reply->aVar.size() > 1 ? Offered(q.offered, reply->aVar[1]) : "";
  if (num.empty() || grp.empty() || FIELDTYPE(q.area, num) != 'N' || FIELDTYPE(q.area, grp) != 'C') {
    RefuseKeyword("두개의 변수를 선택하십시오.", "Select two different variables.");
    return kNil;
  }
  TStatus groupsRead = TStatus::Ok;
  const std::vector<std::string> groups = ACHECKGROUP(grp, groupsRead);
  if (!ALERTSTATUS(groupsRead)) return kNil;
  if (!ISGROUP(reply->cAnswer, groups)) return kNil;
  if (!LCHECKMANY(reply->cAnswer, n, 2)) return kNil;
  std::vector<std::string> values = CHAR2ARRAY(reply->cAnswer);
  AVAR = {num, grp};
  VAR_NUM = 2;
  return xb::Value::Array({xb::Value::Char(num), xb::Value::Char(grp), KeywordStrings(values)});
}

// "freq2" (two fields) and "freq3" (two fields and a layer): the table option 1-5.
xb::Value AskFreqTable(const TQuestion& q) {
  const bool three = q.row.shape == TShape::Freq3;
  if (three ? !q.Offers(3, "셋 이상의 집단 변수가 요구됩니다.", "Three or more character variables are needed.")
            : !q.Offers(2, "둘 이상의 집단 변수가 요구됩니다.", "Two or more character variables are needed.")) {
    return kNil;
  }
  auto reply = q.Ask();
  if (!reply) return kNil;
  std::vector<std::string> names;
  const bool ok = reply->aVar.size() == (three ? 3u : 2u) && Resolve(q.offered, reply->aVar, names) &&
                  names[0] != names[1] && (!three || (names[2] != names[0] && names[2] != names[1]));
  if (!ok) {
    if (three) RefuseKeyword("세개의 변수를 선택하십시오.", "Select three variable fields.");
    else RefuseKeyword("둘 이상의 집단 변수가 요구됩니다.", "Two or more character variables are needed.");
    return kNil;
  }
  const int option = std::clamp(std::atoi(xb::ALLTRIM(reply->cAnswer).c_str()), 1, 5);
  AVAR = {names[0], names[1]};
  if (!three) return xb::Value::Int(option);
  return xb::Value::Array({xb::Value::Int(option), xb::Value::Char(names[2])});
}

// "corr": fields by mode, all numeric (the option 1-2 answered) or two character fields.
xb::Value AskCorrelation(const TQuestion& q) {
  if (!q.Offers(2, "둘 이상의 숫자 변수가 요구됩니다.", "Two or more numeric variables are needed.")) return kNil;
  auto reply = q.Ask();
  std::vector<std::string> names;
  if (!reply || !ModeFields(q.area, *reply, q.offered, 3, names)) return kNil;
  if (names.size() < 2) {
    MSGALERT(SETLANG("변수를 둘이상 선택하십시오.", "Select two or more variables"), SETLANG("통계변수", "Variables"));
    return kNil;
  }
  AVAR = names;
  if (!ISVALIDVAR()) {
    AVAR.clear();
    RefuseKeyword("숫자 변수 또는 두개의 집단 변수를 선택하십시오.", "Enter all numeric or two character variables.");
    return kNil;
  }
  VAR_NUM = static_cast<int>(names.size());
  if (CHARVARNO() > 0) return kNil;
  return xb::Value::Int(std::clamp(std::atoi(xb::ALLTRIM(reply->cAnswer).c_str()), 1, 2));
}

// "Corr_P", "YCorr": three different fields.
xb::Value AskThreeFields(const TQuestion& q) {
  if (!q.Offers(3, "셋 이상의 숫자 변수가 요구됩니다.", "Three or more numeric variables are needed.")) return kNil;
  auto reply = q.Ask();
  if (!reply) return kNil;
  std::vector<std::string> names;
  if (reply->aVar.size() != 3 || !Resolve(q.offered, reply->aVar, names) || names[0] == names[1] ||
      names[0] == names[2] || names[1] == names[2]) {
    RefuseKeyword("3개의 다른 변수를 선택하십시오.", "Select three different variables.");
    return kNil;
  }
  AVAR = names;
  return kNil;
}

// "Cochran": three or more two-valued fields and the success value, which each of them holds.
xb::Value AskCochran(const TQuestion& q) {
  auto reply = q.Ask();
  std::vector<std::string> names;
  if (!reply || !Typed(q.area, q.offered, reply->aVar, names)) return kNil;
  if (names.empty()) {
    RefuseKeyword("변수를 선택하십시오.", "Select fields first.");
    return kNil;
  }
  const std::string success = xb::ALLTRIM(reply->cAnswer);
  if (success.empty()) {
    RefuseKeyword("집단을 선택하십시오.", "Select group first.");
    return kNil;
  }
  for (const std::string& f : names) {  // IS2GROUP
    TStatus groupsRead = TStatus::Ok;
    const std::vector<std::string> g = ACHECKGROUP(f, groupsRead);
    if (!ALERTSTATUS(groupsRead)) return kNil;
    if (g.size() != 2) {
      MSGALERT(SETLANG("집단의 수가 둘이 아닙니다.", "This test requires only two groups!"), kv::common::AMSG_[57]);
      return kNil;
    }
    if (xb::ALLTRIM(g[0]) != success && xb::ALLTRIM(g[1]) != success) {
      RefuseKeyword("집단명이 틀립니다.", "Group name is incorrect.");
      return kNil;
    }
  }
  if (names.size() < 3) {
    RefuseKeyword("3개 이상의 집단 변수가 요구됩니다.", "This test requires  3 or more character variables");
    return kNil;
  }
  AVAR = names;
  VAR_NUM = static_cast<int>(names.size());
  return xb::Value::Char(success);
}

// "mregr_dx", the regression diagnostics: the predictors in the list, the dependent in the extra entry.
xb::Value AskRegressionDiagnostics(const TQuestion& q) {
  if (!q.Offers(2, "둘 이상의 숫자 변수가 요구됩니다.", "Two or more numeric variables are needed.")) return kNil;
  auto reply = q.Ask();
  if (!reply) return kNil;
  const std::string dep = Offered(q.offered, reply->cAnswer);
  std::vector<std::string> names;
  if (!Typed(q.area, q.offered, reply->aVar, names)) return kNil;
  if (dep.empty() || names.empty() || std::find(names.begin(), names.end(), dep) != names.end()) {
    RefuseInfo("변수를 선택하십시오.", "No field selected");
    return kNil;
  }
  if (!LCHECKMR(dep, names)) return kNil;
  AVAR = names;
  AVAR.push_back(dep);
  VAR_NUM = static_cast<int>(AVAR.size());
  return xb::Value::Array({xb::Value::Char(dep), KeywordStrings(names), xb::Value::Int(LASTCOUNT()),
                           xb::Value::Char(LASTINDEX())});
}

// "mregr", the multiple regression: a numeric dependent (combo 110), numeric predictors (entry 120, the
// numeric fields minus the dependent) and character predictors (entry 140), dummy-coded later.
xb::Value AskRegressionModel(const TQuestion& q) {
  if (!q.Offers(2, "둘 이상의 변수가 요구됩니다.", "Two or more variables are needed.")) return kNil;
  const std::vector<std::string> numeric = Fields(q.area, "N");
  if (numeric.empty()) {
    RefuseKeyword("종속 변수가 없습니다..", "No dependent variable to select");
    return kNil;
  }
  auto reply = q.Ask();
  if (!reply) return kNil;
  std::vector<std::string> nums, chars;
  if (!Typed(q.area, numeric, reply->aVar, nums) || !Typed(q.area, Fields(q.area, "C"), reply->aVar2, chars)) {
    return kNil;
  }
  const std::string dep = Offered(numeric, reply->cAnswer);
  // The list of numeric predictors never holds the dependent; a typed one, or a name typed twice,
  // would put one column twice into the model, which then has no unique fit.
  if (dep.empty() || (nums.empty() && chars.empty()) || std::find(nums.begin(), nums.end(), dep) != nums.end() ||
      HasDuplicate(nums) || HasDuplicate(chars)) {
    RefuseKeyword("변수를 올바르게 선택하십시오.", "Select variable fields right.");
    return kNil;
  }
  AVAR = nums;
  AVAR.insert(AVAR.end(), chars.begin(), chars.end());
  AVAR2 = {nums, chars};
  VAR_NUM = 2;
  return xb::Value::Char(dep);
}

// The logistic model: a character outcome (the extra entry), numeric covariates (aVar) and character
// covariates (aVar2), at least one of them; the outcome is none of the covariates.
xb::Value AskLogisticModel(const TQuestion& q) {
  if (!q.Offers(2, "둘 이상의 변수가 요구됩니다.", "Two or more variables are needed.")) return kNil;
  const std::vector<std::string> chars = Fields(q.area, "C");
  if (chars.empty()) {
    RefuseKeyword("종속 변수가 없습니다..", "No dependent variable to select");
    return kNil;
  }
  auto reply = q.Ask();
  if (!reply) return kNil;
  std::vector<std::string> nums, cats;
  if (!Typed(q.area, Fields(q.area, "N"), reply->aVar, nums) || !Typed(q.area, chars, reply->aVar2, cats)) return kNil;
  const std::string outcome = Offered(chars, reply->cAnswer);
  if (outcome.empty() || (nums.empty() && cats.empty()) || std::find(cats.begin(), cats.end(), outcome) != cats.end() ||
      HasDuplicate(nums) || HasDuplicate(cats)) {
    RefuseKeyword("변수를 올바르게 선택하십시오.", "Select variable fields right.");
    return kNil;
  }
  AVAR = nums;
  AVAR.insert(AVAR.end(), cats.begin(), cats.end());
  AVAR2 = {nums, cats};
  VAR_NUM = 2;
  return xb::Value::Char(outcome);
}

// A numeric field and two different character fields (factor A, factor B), each with at least two
// groups: the two-way group summary ("GrpDes2"), the two-way analysis ("Twoway2") and the nested one
// ("Nest").
xb::Value AskTwoFactors(const TQuestion& q) {
  if (!q.Offers(3, "셋 이상의 변수가 요구됩니다.", "Three or more variables are needed.")) return kNil;
  auto reply = q.Ask();
  if (!reply) return kNil;
  std::vector<std::string> names;
  if (reply->aVar.size() != 3 || !Resolve(q.offered, reply->aVar, names) || FIELDTYPE(q.area, names[0]) != 'N' ||
      FIELDTYPE(q.area, names[1]) != 'C' || FIELDTYPE(q.area, names[2]) != 'C' || names[1] == names[2]) {
    RefuseKeyword("세개의 변수를 선택하십시오.", "Select three different variables.");
    return kNil;
  }
  TStatus groupsRead = TStatus::Ok;
  const std::vector<std::string> ga = ACHECKGROUP(names[1], groupsRead);
  if (!ALERTSTATUS(groupsRead)) return kNil;  // "Sample number is too large!"
  const std::vector<std::string> gb = ACHECKGROUP(names[2], groupsRead);
  if (!ALERTSTATUS(groupsRead)) return kNil;
  if (ga.size() < 2 || gb.size() < 2) {
    RefuseKeyword("둘 이상의 집단이 요구됩니다.", "Two or more groups are required.");
    return kNil;
  }
  AVAR = names;  // VAR_NUM stays as it was: the design dialogs leave it alone
  if (q.key == "Twoway2") {
    // B is the row factor and A the column factor of the analysis.
    return xb::Value::Array({xb::Value::Char(names[0]), KeywordStrings({names[2], names[1]}), KeywordStrings(ga), KeywordStrings(gb),
                             xb::Value::Num(2, 0)});
  }
  return xb::Value::Array({xb::Value::Char(names[0]), KeywordStrings({names[1], names[2]}), KeywordStrings(gb), KeywordStrings(ga)});
}

// Numeric fields and one group field with two groups or more ("Twoway1", "manova"; "ranova" also answers
// its layout radio, 1 unless the reply names 2).
xb::Value AskFieldsAndGroupField(const TQuestion& q) {
  if (CountType(q.area, q.offered, 'C') == 0) {
    RefuseKeyword("집단 변수가 요구됩니다.", "One group variable is needed.");
    return kNil;
  }
  if (!TwoOrMoreNumeric(q)) return kNil;
  auto reply = q.Ask();
  std::vector<std::string> names;
  if (!reply || !Typed(q.area, q.offered, reply->aVar, names)) return kNil;
  std::vector<std::string> nums, groups;
  for (const std::string& n : names) (FIELDTYPE(q.area, n) == 'C' ? groups : nums).push_back(n);
  if (nums.empty() || groups.size() != 1) {
    MSGALERT(SETLANG("변수를 선택하십시오.", "Select fields first"), SELECTTITLE());
    return kNil;
  }
  if (nums.size() < 2 || HasDuplicate(nums)) {
    RefuseKeyword("둘 이상의 변수를 선택하십시오.", "Select two or more variables.");
    return kNil;
  }
  std::vector<std::string> g;
  if (!TwoOrMoreGroups(groups[0], g)) return kNil;
  AVAR = nums;
  AVAR.push_back(groups[0]);
  xb::ValueArray out = {KeywordStrings(nums), xb::Value::Char(groups[0]), KeywordStrings(g)};
  if (q.key == "ranova") out.push_back(xb::Value::Num(xb::ALLTRIM(reply->cAnswer) == "2" ? 2 : 1, 0));
  return xb::Value::Array(std::move(out));
}

// "manova2": factor A and factor B (two different character fields, each with two groups or more) and
// two or more numeric fields.
xb::Value AskTwoFactorsAndFields(const TQuestion& q) {
  if (CountType(q.area, q.offered, 'C') < 2) {
    RefuseKeyword("둘 이상의 집단 변수가 요구됩니다.", "Two or more group variables are needed.");
    return kNil;
  }
  if (!TwoOrMoreNumeric(q)) return kNil;
  auto reply = q.Ask();
  std::vector<std::string> names;
  if (!reply || !Typed(q.area, q.offered, reply->aVar, names)) return kNil;
  std::vector<std::string> nums, factors;
  for (const std::string& n : names) (FIELDTYPE(q.area, n) == 'C' ? factors : nums).push_back(n);
  if (factors.size() != 2 || factors[0] == factors[1]) {
    RefuseKeyword("변수를 올바르게 선택하십시오.", "Select variable fields right.");
    return kNil;
  }
  if (nums.size() < 2 || HasDuplicate(nums)) {
    RefuseKeyword("둘 이상의 변수를 선택하십시오.", "Select two or more variables.");
    return kNil;
  }
  std::vector<std::string> gb;
  for (const std::string& f : factors) {
    if (!TwoOrMoreGroups(f, gb)) return kNil;
  }
  AVAR = factors;
  return xb::Value::Array({KeywordStrings(nums), KeywordStrings(gb)});
}

// "ancova": covariate and response (numeric, different) and the group field with two groups or more.
xb::Value AskCovariance(const TQuestion& q) {
  if (!q.Offers(3, "3개 이상의 변수가 요구됩니다.", "Three or more variables are needed.")) return kNil;
  auto reply = q.Ask();
  if (!reply) return kNil;
  std::vector<std::string> names;
  if (reply->aVar.size() != 3 || !Resolve(q.offered, reply->aVar, names) || FIELDTYPE(q.area, names[0]) != 'N' ||
      FIELDTYPE(q.area, names[1]) != 'N' || FIELDTYPE(q.area, names[2]) != 'C' || names[0] == names[1]) {
    RefuseKeyword("세개의 변수를 선택하십시오.", "Select three different variables.");
    return kNil;
  }
  TStatus groupsRead = TStatus::Ok;
  const std::vector<std::string> g = ACHECKGROUP(names[2], groupsRead);
  if (!ALERTSTATUS(groupsRead)) return kNil;
  if (g.size() < 2) {
    RefuseKeyword("둘 이상의 집단이 요구됩니다.", "Two or more groups are required.");
    return kNil;
  }
  AVAR = names;
  return xb::Value::Array({xb::Value::Char(names[0]), xb::Value::Char(names[1]), xb::Value::Char(names[2]),
                           KeywordStrings(g)});
}

// The data-reduction and clustering dialogs: numeric fields from the list and the dialog's options.
//   "PCA"     at least 2 fields; answers the matrix radio (1 correlation, 2 covariance);
//   "Factor"  at least 4 fields; answers {extraction 1-7, rotation 1-3, number of factors (0: by the
//             eigenvalues)};
//   "HClust"  at least 1 field; answers {linkage 1-5, number of clusters (0: none)};
//   "KClust"  at least 1 field; answers {starting records (texts), number of clusters (2 or more)}, the
//             starting records' count equal to the number of clusters when any are given.
// The options are read from the extra entry in the dialog's order, blank-separated; an option left out
// keeps the value the dialog opens with.
xb::Value AskReduction(const TQuestion& q) {
  const bool pca = q.key == "PCA", factor = q.key == "Factor", kclust = q.key == "KClust";
  const std::size_t need = factor ? 4 : pca ? 2 : 1;
  if (q.offered.size() < need) {
    if (factor) RefuseKeyword("4개 이상의 숫자 변수가 요구됩니다.", "Four or more numeric variables needed");
    else if (pca) RefuseKeyword("2개 이상의 숫자 변수가 요구됩니다.", "Two or more numeric variables are needed.");
    else RefuseKeyword("하나 이상의 숫자 변수가 요구됩니다.", "One or more numeric variables needed");
    return kNil;
  }
  auto reply = q.Ask();
  std::vector<std::string> names;
  if (!reply || !Typed(q.area, q.offered, reply->aVar, names)) return kNil;
  if (names.size() < need) {
    if (factor) RefuseKeyword("4개 이상의 변수가 요구됩니다.", "Select four or more variables.");
    else if (pca) MSGALERT(SETLANG("변수를 둘이상 선택하십시오.", "Select two or more variables"), SETLANG("통계변수", "Variables"));
    else RefuseKeyword("변수를 선택하십시오.", "Select variables first");
    return kNil;
  }
  const std::vector<std::string> opts = CHAR2ARRAY(reply->cAnswer);
  const auto num = [&](std::size_t i, int def) {
    return i < opts.size() && !opts[i].empty() ? std::atoi(opts[i].c_str()) : def;
  };
  xb::Value answer;
  if (pca) {
    answer = xb::Value::Int(std::clamp(num(0, 1), 1, 2));
  } else if (factor) {
    // Too many factors for the fields named: maximum likelihood, generalized least squares and alpha
    // factoring fit at most half of them, the other methods one fewer than the fields.
    const int method = std::clamp(num(0, 1), 1, 7), n = static_cast<int>(names.size());
    int factors = std::max(0, num(2, 0));
    const int most = method == 2 || method == 5 || method == 6 ? n / 2 : n - 1;
    if (factors > most) {
      MSGINFO(SETLANG("인자의 수가 너무 많습니다.", "Select less factors."), SELECTTITLE());
      factors = most;
    }
    answer = xb::Value::Array({xb::Value::Int(method), xb::Value::Int(std::clamp(num(1, 1), 1, 3)),
                               xb::Value::Int(factors)});
  } else if (kclust) {
    const int k = num(0, 2);
    xb::ValueArray seeds;
    for (std::size_t i = 1; i < opts.size(); ++i) {
      if (!opts[i].empty()) seeds.push_back(xb::Value::Char(opts[i]));
    }
    if (k < 2 || (!seeds.empty() && seeds.size() != static_cast<std::size_t>(k))) {
      RefuseKeyword("군집수와 초기값의 수가 다릅니다.", "Number of clusters and starting records differ.");
      return kNil;
    }
    answer = xb::Value::Array({xb::Value::Array(std::move(seeds)), xb::Value::Int(k)});
  } else {
    answer = xb::Value::Array({xb::Value::Int(std::clamp(num(0, 3), 1, 5)), xb::Value::Int(std::max(0, num(1, 0)))});
  }
  AVAR = names;
  VAR_NUM = static_cast<int>(names.size());
  return answer;
}

// The step that answers a dialog family.
xb::Value AnswerOf(const TQuestion& q) {
  switch (q.row.shape) {
    case TShape::Box1: return AskFieldList(q);
    case TShape::Box2: return AskFieldsByGroup(q);
    case TShape::One: return AskOneField(q);
    case TShape::Two: return AskTwoFields(q);
    case TShape::Two2: return AskTwoGroups(q);
    case TShape::Many: return AskManyFields(q);
    case TShape::Many2: return AskGroupValues(q);
    case TShape::Freq2:
    case TShape::Freq3: return AskFreqTable(q);
    case TShape::Corr: return AskCorrelation(q);
    case TShape::Three: return AskThreeFields(q);
    case TShape::Ccr: return AskCochran(q);
    case TShape::MrDx: return AskRegressionDiagnostics(q);
    case TShape::Mr: return AskRegressionModel(q);
    case TShape::TwoWay0: return AskTwoFactors(q);
    case TShape::WayN: return AskFieldsAndGroupField(q);
    case TShape::Manova2: return AskTwoFactorsAndFields(q);
    case TShape::Ancova: return AskCovariance(q);
    case TShape::Reduce: return AskReduction(q);
    case TShape::Logit: return AskLogisticModel(q);
    default: return kNil;
  }
}

}  // namespace

std::optional<TAskReply> ASKDIALOG(TAskRequest req) {
  TOkState& ok = OkState();
  if (ok.replay) return *ok.replay;
  if (!AskSlot()) return std::nullopt;
  req.bOk = ok.rerun;
  auto reply = AskSlot()(req);
  if (reply && ok.accepted) throw TAccepted{};
  return reply;
}

AskFn SetAskSeam(AskFn fn) {
  AskFn old = std::move(AskSlot());
  AskSlot() = std::move(fn);
  return old;
}

AskFn CurrentAskSeam() { return AskSlot(); }

TKeywordInfo KEYWORDINFO(const std::string& cKeyword) {
  const TRow* row = FindRow(cKeyword);
  TKeywordInfo info;
  info.cFilter = Filter(cKeyword);
  if (row) {
    info.cDialog = row->cDialog;
    if (row->shape == TShape::Two && cKeyword == "regr") info.cDialog = "AskTwo";
    info.lHandled = row->shape != TShape::Other;
  }
  return info;
}

xb::Value KVXASK(const std::string& cKeyword) { return KVXASK(cKeyword, TCaseIndex::Keep); }

xb::Value ASKLOGIT() { return KVXASK("Logit"); }

xb::Value KVXASK(const std::string& cKeyword, TCaseIndex eIndex) {
  AVAR.clear();
  AVAR2.clear();
  xb::TWorkArea* pArea = ACTIVEAREA();
  if (!pArea) return kNil;

  const std::string filter = Filter(cKeyword);
  const std::vector<std::string> offered = Fields(*pArea, filter);
  if (offered.empty() && cKeyword != "MHT" && cKeyword != "DXT" && cKeyword != "PDT" && cKeyword != "Odd") {
    const bool num = filter == "N";
    MSGALERT(SETLANG(std::string(num ? "숫자" : "집단") + " 변수가 요구됩니다.",
                     std::string(num ? "numeric" : "character") + " variables are needed."),
             SELECTTITLE());
    return kNil;
  }

  const auto answer = [&]() -> xb::Value {
    if (auto v = ASKCLINICAL(cKeyword, *pArea, offered)) return *v;
    const TRow* found = FindRow(cKeyword);
    if (!found || !KEYWORDINFO(cKeyword).lHandled) return kNil;
    TRow row = *found;
    if (row.shape == TShape::Two && cKeyword == "regr") row.cDialog = "AskTwo";
    return AnswerOf({*pArea, cKeyword, row, filter, offered, eIndex});
  };
  struct TRestore {
    TOkState saved;
    ~TRestore() { OkState() = std::move(saved); }
  } restore{std::move(OkState())};
  OkState() = {};
  std::optional<xb::Value> accepted;
  OkState().rerun = [&](const TAskReply& reply) {
    OkState().replay = &reply;
    AVAR.clear();
    AVAR2.clear();
    xb::Value v;
    try {
      v = answer();
    } catch (...) {
      OkState().replay = nullptr;
      throw;
    }
    OkState().replay = nullptr;
    // A refused check leaves AVAR empty and answers nothing; the typed-table dialogs answer with AVAR empty.
    if (AVAR.empty() && v.IsNil()) return false;
    accepted = v;
    OkState().accepted = true;
    return true;
  };
  try {
    return answer();
  } catch (const TAccepted&) {
    return *accepted;
  }
}

std::vector<std::string> ANSWERTEXTS(const kv::xbase::Value& v) {
  std::vector<std::string> out;
  if (v.IsArray()) {
    for (const kv::xbase::Value& x : v.Items()) out.push_back(x.Str());
  }
  return out;
}

}  // namespace kv::stats
