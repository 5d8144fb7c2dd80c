// The OK logic of the survival, Cox, decision-statistics and ROC dialogs, without a window: what the
// dialog's combos, value combos, entries and radios hold when OK is pressed, checked as the dialog checks
// it, shaped into AVAR and the keyword's answer.
//
// The reply of the dialog seam carries the fields in aVar in the order the dialog shows its combos, and
// the dialog's other entries in cAnswer, blank-separated, in their order (the chosen value of each value
// combo, the radio position, the typed numbers). An entry left out keeps the dialog's initial value: the
// first group value in a value combo, 0 in a number entry, 1 in a radio, 60 and 12 for the life table's
// span and width.
#include <algorithm>
#include <optional>

#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "common/lang.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/select_checks.h"
#include "stats/core/select_keywords.h"

namespace kv::stats {

namespace xb = kv::xbase;
using kv::common::AVAR;
using kv::common::SETLANG;

namespace {

std::optional<TAskReply> AskDialog(const std::string& key, const std::string& dialog, const std::string& filter,
                                   const std::vector<std::string>& offered) {
  // Packs the keyword, dialog name, field-type filter and offered fields into one request. Callers
  // treat an empty result as no reply and return Nil.
  return ASKDIALOG({key, dialog, filter, offered});
}

// Every refusal is titled with SELECTTITLE, in the language SETLANG picks.
void Refuse(const std::string& ko, const std::string& en) { MSGALERT(SETLANG(ko, en), SELECTTITLE()); }

xb::Value Strings(const std::vector<std::string>& v) {
  xb::ValueArray a;
  // Wraps names as an array of character values, the form in which the answers carry group lists.
  for (const std::string& s : v) a.push_back(xb::Value::Char(s));
  return xb::Value::Array(std::move(a));
}

// The offered field a typed name means (without case), "" when none.
std::string Field(const std::vector<std::string>& offered, const std::vector<std::string>& names, std::size_t i) {
  // Example: with offered {"Age", "Sex"}, the typed name " sex " gives "Sex". A name not offered,
  // or an index past the end, gives "", which callers refuse.
  if (i >= names.size()) return {};
  const std::string up = xb::UPPER(xb::ALLTRIM(names[i]));
  for (const std::string& f : offered) {
    if (xb::UPPER(f) == up) return f;
  }
  return {};
}

std::string Token(const std::vector<std::string>& t, std::size_t i) { return i < t.size() ? t[i] : std::string(); }
double Number(const std::vector<std::string>& t, std::size_t i, double nDefault) {
  const std::string s = Token(t, i);
  // A left-out entry gives the default, and a present one is converted by VAL.
  return s.empty() ? nDefault : xb::VAL(s).Num();
}

// The same as a number value with the decimals it was typed with.
xb::Value Typed(const std::vector<std::string>& t, std::size_t i, double nDefault) {
  const std::string s = Token(t, i);
  // Example: "12.50" keeps its two decimals. A left-out entry gives the default with no decimals.
  return s.empty() ? xb::Value::Num(nDefault, 0) : xb::VAL(s);
}

int Count(xb::TWorkArea& area, const std::vector<std::string>& f, char type) {
  // Counts the offered fields of one type, for the minimum-field checks made before a dialog
  // opens.
  return static_cast<int>(std::count_if(f.begin(), f.end(), [&](const std::string& n) { return FIELDTYPE(area, n) == type; }));
}

// A two-value pair: the field's group values, refused with the dialog's alert unless there are exactly two.
// The chosen value ("" for the first) must be one of them; nothing when refused.
std::optional<std::pair<std::vector<std::string>, std::string>> TwoValues(const std::string& field, const std::string& value) {
  TStatus groupsRead = TStatus::Ok;
  std::vector<std::string> g = ACHECKGROUP(field, groupsRead);
  // Too many values: the alert is shown and nothing is returned, so the caller stops.
  if (!ALERTSTATUS(groupsRead)) return std::nullopt;
  if (g.size() != 2) {
    MSGALERT(SETLANG("집단 수가 둘이어야 합니다.", "This test requires two groups."), kv::common::AMSG_[57]);
    return std::nullopt;
  }
  // An empty choice means the dialog's initial value, the first group. Example: groups {"N","Y"}
  // with "" give "N"; with "X" they give an empty second member, which callers refuse.
  const std::string v = value.empty() ? g[0] : value;
  if (v != g[0] && v != g[1]) return std::pair{g, std::string()};
  return std::pair{g, v};
}

// A status-and-event pair: the status field's group values, the chosen one or the first; "" when the field
// has none.
std::optional<std::string> EventValue(const std::string& status, const std::string& value) {
  TStatus groupsRead = TStatus::Ok;
  const std::vector<std::string> g = ACHECKGROUP(status, groupsRead);
  if (!ALERTSTATUS(groupsRead)) return std::nullopt;
  // An empty choice takes the first group value. A field without values, or a choice not among
  // them, yields "", which callers refuse.
  if (value.empty()) return g.empty() ? std::string() : g[0];
  return std::find(g.begin(), g.end(), value) != g.end() ? value : std::string();
}

xb::Value AskDx(const std::string& key, xb::TWorkArea& area, const std::vector<std::string>& offered) {
  const bool three = key == "DXSS", numeric = key == "DXN";
  // "DXSS" needs three character fields offered, "DXN" one character and one numeric field, and
  // "DX" and "PD" two offered fields.
  if (three && Count(area, offered, 'C') < 3) {
    Refuse("셋 이상의 집단 변수가 요구됩니다.", "Three or more character variables are needed.");
    return xb::Value::Nil();
  }
  if (!three && !numeric && offered.size() < 2) {
    Refuse("둘 이상의 집단 변수가 요구됩니다.", "Two or more character variables are needed.");
    return xb::Value::Nil();
  }
  if (numeric && (Count(area, offered, 'C') < 1 || Count(area, offered, 'N') < 1)) {
    Refuse("둘 이상의 변수가 요구됩니다.", "Two or more variables are needed.");
    return xb::Value::Nil();
  }
  // Only "DXSS" is left to reach "AskDxComp".
  const char* dialog = key == "DX" ? "AskDx" : key == "PD" ? "AskPD" : numeric ? "AskDxN" : "AskDxComp";
  const auto reply = AskDialog(key, dialog, numeric ? "NC" : "C", offered);
  if (!reply) return xb::Value::Nil();
  const std::vector<std::string> t = ANSWERTOKENS(reply->cAnswer);
  const std::size_t nFields = three ? 3 : 2;
  std::vector<std::string> f;
  for (std::size_t i = 0; i < nFields; ++i) f.push_back(Field(offered, reply->aVar, i));
  // For "DXN" the first field must be character and the second numeric. The type test runs only
  // when both names resolved, because the find is evaluated first.
  const bool missing = std::find(f.begin(), f.end(), std::string()) != f.end() ||
                       (numeric && (FIELDTYPE(area, f[0]) != 'C' || FIELDTYPE(area, f[1]) != 'N'));
  if (missing) {
    Refuse("변수를 모두 선택하십시오.", "Select different variables.");
    return xb::Value::Nil();
  }
  // The same field twice is refused. For "DXSS" all three must differ.
  if (f[1] == f[0] || (three && (f[2] == f[0] || f[2] == f[1]))) {
    Refuse("서로 다른 변수를 선택하십시오.", "Select different variables.");
    return xb::Value::Nil();
  }
  const std::size_t nPairs = numeric ? 1 : nFields;
  std::vector<std::vector<std::string>> values;
  std::vector<std::string> chosen;
  for (std::size_t i = 0; i < nPairs; ++i) {
    // Field i's chosen value is token i, so two fields read tokens 0 and 1. "DXN" reads a value
    // only for its character field.
    const auto p = TwoValues(f[i], Token(t, i));
    if (!p) return xb::Value::Nil();
    if (p->second.empty()) {
      Refuse("변수를 모두 선택하십시오.", "Select different variables.");
      return xb::Value::Nil();
    }
    values.push_back(p->first);
    chosen.push_back(p->second);
  }
  // AVAR is set only after every check has passed, so a refusal leaves it unchanged.
  AVAR = f;
  if (numeric) {
    // The radio position in token 1 is kept within 1 to 4: "7" gives 4, and a left-out entry gives
    // 1.
    const double pos = std::clamp(Number(t, 1, 1), 1.0, 4.0);
    return xb::Value::Array({Strings(values[0]), xb::Value::Char(chosen[0]), xb::Value::Int(static_cast<int64_t>(pos)),
                             Typed(t, 2, 0)});
  }
  // The answer lists each field's group values, then each chosen value, then the extras. For "DX"
  // that is {groups1, groups2, value1, value2}.
  xb::ValueArray a;
  for (const auto& v : values) a.push_back(Strings(v));
  for (const auto& v : chosen) a.push_back(xb::Value::Char(v));
  // The "DXSS" radio in token 3 yields 2 only for 2, and 1 for any other entry.
  if (three) a.push_back(xb::Value::Int(Number(t, 3, 1) == 2 ? 2 : 1));
  // "PD" adds the number typed in token 2, after its two chosen values.
  if (key == "PD") a.push_back(Typed(t, 2, 0));
  return xb::Value::Array(std::move(a));
}

xb::Value AskTyped(const std::string& key, const std::vector<std::string>& offered) {
  // "DXT", "PDT" and "Odd" ask only for typed numbers. No field counts are checked, AVAR stays as
  // it was, and "Odd" shares "ASKDX2" with "DXT".
  const auto reply = AskDialog(key, key == "PDT" ? "ASKPD2" : "ASKDX2", "", offered);
  if (!reply) return xb::Value::Nil();
  const std::vector<std::string> t = ANSWERTOKENS(reply->cAnswer);
  xb::ValueArray a;
  // "PDT" returns five numbers and the others four. Each left-out entry becomes 0.
  for (std::size_t i = 0; i < (key == "PDT" ? 5u : 4u); ++i) a.push_back(Typed(t, i, 0));
  return xb::Value::Array(std::move(a));
}

xb::Value AskRoc(const std::string& key, xb::TWorkArea& area, const std::vector<std::string>& offered) {
  // Every ROC form needs one character field offered. "ROC" needs one numeric field, "ROC2" and
  // "ROC3" two.
  if (Count(area, offered, 'C') < 1) {
    Refuse("집단 변수가 요구됩니다.", "One group variable is needed.");
    return xb::Value::Nil();
  }
  const int nNum = key == "ROC" ? 1 : 2;
  if (Count(area, offered, 'N') < nNum) {
    if (nNum == 1) Refuse("1개 이상의 숫자 변수가 요구됩니다.", "One or more numeric variables are needed.");
    else Refuse("2개 이상의 숫자 변수가 요구됩니다.", "Two or more numeric variables are needed.");
    return xb::Value::Nil();
  }
  const auto reply = AskDialog(key, key == "ROC" ? "AskROC" : key == "ROC2" ? "AskROC2" : "AskROC3", "NC", offered);
  if (!reply) return xb::Value::Nil();
  const std::vector<std::string> t = ANSWERTOKENS(reply->cAnswer);
  std::vector<std::string> f;
  // Every combo in the reply is resolved. A name that is not offered becomes "" and is refused
  // below.
  for (std::size_t i = 0; i < reply->aVar.size(); ++i) f.push_back(Field(offered, reply->aVar, i));
  const std::size_t nGroups = key == "ROC3" ? 2 : 1;
  if (f.size() < nGroups + 1 || std::find(f.begin(), f.end(), std::string()) != f.end()) {
    Refuse("변수를 선택하십시오.", "Select variables first");
    return xb::Value::Nil();
  }
  // The group fields are the last combos and the test fields the ones before them. Example: for
  // "ROC3" with combos {T1, T2, G1, G2}, the tests are T1 and T2 and the groups G1 and G2.
  const std::vector<std::string> groups(f.end() - static_cast<std::ptrdiff_t>(nGroups), f.end());
  const std::vector<std::string> tests(f.begin(), f.end() - static_cast<std::ptrdiff_t>(nGroups));
  for (const std::string& g : groups) {
    if (FIELDTYPE(area, g) != 'C') {
      Refuse("변수를 선택하십시오.", "Select variables first");
      return xb::Value::Nil();
    }
  }
  const bool badTest = std::any_of(tests.begin(), tests.end(), [&](const std::string& x) { return FIELDTYPE(area, x) != 'N'; });
  // "ROC" takes one or more numeric test fields.
  if (key == "ROC" && (tests.empty() || badTest)) {
    Refuse("진단변수를 선택하십시오.", "Select one or more test variables.");
    return xb::Value::Nil();
  }
  if (key != "ROC") {
    // "ROC2" and "ROC3" need exactly two numeric test fields, and they must be different.
    if (tests.size() != 2 || badTest) {
      Refuse("변수를 선택하십시오.", "Select variables first");
      return xb::Value::Nil();
    }
    if (tests[0] == tests[1]) {
      Refuse("서로 다른 진단변수를 선택하십시오.", "Select tow different test variables.");
      return xb::Value::Nil();
    }
  }
  xb::ValueArray a;
  for (std::size_t i = 0; i < nGroups; ++i) {
    // Group i's chosen value is token i, so "ROC3" reads tokens 0 and 1.
    const auto p = TwoValues(groups[i], Token(t, i));
    if (!p) return xb::Value::Nil();
    if (p->second.empty()) {
      Refuse("변수를 선택하십시오.", "Select variables first");
      return xb::Value::Nil();
    }
    a.push_back(Strings(p->first));
    a.push_back(xb::Value::Char(p->second));
  }
  if (key != "ROC3") {
    // The choice sits in token 1, after the single group value. "ROC" keeps it within 1 to 4,
    // "ROC2" yields 2 only for 2 and otherwise 1, and "ROC3" has none.
    const double choice = Number(t, 1, 1);
    a.push_back(xb::Value::Int(key == "ROC" ? static_cast<int64_t>(std::clamp(choice, 1.0, 4.0)) : choice == 2 ? 2 : 1));
  }
  // AVAR keeps the combo order, tests first and groups last.
  AVAR = f;
  return xb::Value::Array(std::move(a));
}

// "Life", "KM", "LogRank", "GWX", "SVZ", "StLogRank" and "COX": a time field, a status field with its event value, a group field or
// the covariates.
xb::Value AskSurvival(const std::string& key, xb::TWorkArea& area, const std::vector<std::string>& offered) {
  const int nNum = Count(area, offered, 'N'), nChar = Count(area, offered, 'C');
  // The survival comparisons: a time, a status with its event value and a group field ("LogRank", "GWX"),
  // with the span and width of the intervals ("SVZ"), or with a stratum field ("StLogRank").
  const bool comparison = key == "LogRank" || key == "GWX" || key == "SVZ";
  const bool stratified = key == "StLogRank";
  // "StLogRank" needs four offered fields, one numeric and three character. The comparisons need
  // three, one numeric and two character. "COX" needs three, two numeric and one character. "Life"
  // and "KM" need two, one of each.
  if (stratified) {
    if (offered.size() < 4) {
      Refuse("넷 이상의 변수가 요구됩니다.", "Four or more variables are needed.");
      return xb::Value::Nil();
    }
    if (nNum < 1 || nChar < 3) {
      Refuse("셋 이상의 집단 변수가 요구됩니다.", "Three or more group variables needed");
      return xb::Value::Nil();
    }
  } else if (comparison) {
    if (offered.size() < 3) {
      Refuse("셋 이상의 변수가 요구됩니다.", "Three or more variables are needed.");
      return xb::Value::Nil();
    }
    if (nNum < 1 || nChar < 2) {
      Refuse("둘 이상의 집단 변수가 요구됩니다.", "Two or more group variables needed");
      return xb::Value::Nil();
    }
  } else if (key == "COX") {
    if (offered.size() < 3) {
      Refuse("셋 이상의 변수가 요구됩니다.", "Three or more variables are needed.");
      return xb::Value::Nil();
    }
    if (nNum < 2) {
      Refuse("둘 이상의 숫자 변수가 요구됩니다.", "Two or more numeric variables needed");
      return xb::Value::Nil();
    }
    if (nChar < 1) {
      Refuse("생존변수가 없습니다..", "No event variable to select");
      return xb::Value::Nil();
    }
  } else if (offered.size() < 2 || nNum < 1 || nChar < 1) {
    Refuse("둘 이상의 변수가 요구됩니다.", "Two or more variables are needed.");
    return xb::Value::Nil();
  }
  const char* dialog = key == "Life"                    ? "AskLife"
                       : key == "KM"                    ? "AskKM"
                       : key == "LogRank" || key == "GWX" ? "AskSV"
                       : key == "SVZ"                   ? "AskSVZ"
                       : stratified                     ? "AskSV2"
                                                        : "AskCox2";
  const auto reply = AskDialog(key, dialog, "NC", offered);
  if (!reply) return xb::Value::Nil();
  const std::vector<std::string> t = ANSWERTOKENS(reply->cAnswer);
  std::vector<std::string> f;
  for (std::size_t i = 0; i < reply->aVar.size(); ++i) f.push_back(Field(offered, reply->aVar, i));
  // The main combos come first and aVar2's entries after them. So f holds time, status, then the
  // group and stratum, or for "COX" the covariates.
  for (const std::string& v : reply->aVar2) f.push_back(Field(offered, {v}, 0));
  const std::string time = f.size() > 0 ? f[0] : "", status = f.size() > 1 ? f[1] : "";
  // Time must be numeric and status character, and no selected name may be unresolved.
  const bool bad = time.empty() || status.empty() || FIELDTYPE(area, time) != 'N' || FIELDTYPE(area, status) != 'C' ||
                   std::find(f.begin(), f.end(), std::string()) != f.end();
  // The event value's token follows the numbers each dialog shows first: span and width for "Life"
  // and "SVZ" (token 2), the limit for "KM" (token 1), and none for the others (token 0).
  const std::size_t nEventToken = key == "Life" || key == "SVZ" ? 2 : key == "KM" ? 1 : 0;
  // The status field's values are read only for a usable selection. A bad one gets "" and is
  // refused below without a group alert.
  const auto event = bad ? std::optional<std::string>("") : EventValue(status, Token(t, nEventToken));
  if (!event) return xb::Value::Nil();
  if (bad || event->empty()) {
    Refuse("변수를 올바르게 선택하십시오.", "Select variable fields right.");
    return xb::Value::Nil();
  }
  if (key == "COX") {
    std::vector<std::string> num, chr;
    for (std::size_t i = 2; i < f.size(); ++i) {
      // Covariates repeating the time or status field are skipped.
      if (f[i] == time || f[i] == status) continue;
      (FIELDTYPE(area, f[i]) == 'N' ? num : chr).push_back(f[i]);
    }
    if (num.empty() && chr.empty()) {
      Refuse("변수를 올바르게 선택하십시오.", "Select variable fields right.");
      return xb::Value::Nil();
    }
    // The covariates are ordered numeric first, then the rest, each in selection order. Example:
    // picks {T, S, SEX, AGE} give AVAR {T, S, AGE, SEX}.
    AVAR = {time, status};
    AVAR.insert(AVAR.end(), num.begin(), num.end());
    AVAR.insert(AVAR.end(), chr.begin(), chr.end());
    // Cox answers with the event value alone, not an array.
    return xb::Value::Char(*event);
  }
  const std::string group = f.size() > 2 ? f[2] : "";
  const std::string stratum = stratified && f.size() > 3 ? f[3] : "";
  // A group is required for the comparisons and the stratified test and optional for "Life" and
  // "KM". When present it must be a character field other than the status. The stratum must be a
  // character field distinct from time, status and group.
  if (((comparison || stratified) && group.empty()) || time == status ||
      (!group.empty() && (group == status || FIELDTYPE(area, group) != 'C')) ||
      (stratified && (stratum.empty() || stratum == time || stratum == status || stratum == group ||
                      FIELDTYPE(area, stratum) != 'C'))) {
    Refuse("변수를 올바르게 선택하십시오.", "Select variable fields right.");
    return xb::Value::Nil();
  }
  std::vector<std::string> groups;
  if (!group.empty()) {
    TStatus groupsRead = TStatus::Ok;
    // The group's values are read only after all field checks have passed, so a refusal above
    // reads nothing.
    groups = ACHECKGROUP(group, groupsRead);
    if (!ALERTSTATUS(groupsRead)) return xb::Value::Nil();
  }
  xb::ValueArray a;
  if (key == "Life") {
    const double span = Number(t, 0, 60), width = Number(t, 1, 12);
    // The tests are written as negations so that a NaN value also fails. Example: span 60 and
    // width 12 pass, while width 60 with span 60 is refused.
    if (!(span > 0) || !(width > 0) || !(width < span)) {
      Refuse("변수를 올바르게 선택하십시오.", "Select variable fields right.");
      return xb::Value::Nil();
    }
    // The width keeps the decimals it was typed with: the table prints its limits with them.
    a = {Typed(t, 0, 60), xb::Value::Char(xb::ALLTRIM(Token(t, 1).empty() ? "12" : Token(t, 1))),
         xb::Value::Char(*event)};
  } else if (key == "KM") {
    const double limit = Number(t, 0, 0);
    if (limit < 0) {
      Refuse("변수를 올바르게 선택하십시오.", "Select variable fields right.");
      return xb::Value::Nil();
    }
    // "KM" answers {limit, event value}. A left-out limit is 0, and a negative one was refused
    // above.
    a = {Typed(t, 0, 0), xb::Value::Char(*event)};
  } else {
    // "LogRank", "GWX", "SVZ" and "StLogRank" start with the event value alone.
    a = {xb::Value::Char(*event)};
  }
  // The group's values follow whenever a group was chosen.
  if (!group.empty()) a.push_back(Strings(groups));
  if (key == "SVZ") {
    // Span and width after the event value, with the rules of the life table.
    const double span = Number(t, 0, 60), width = Number(t, 1, 12);
    if (!(span > 0) || !(width > 0) || !(width < span)) {
      Refuse("변수를 올바르게 선택하십시오.", "Select variable fields right.");
      return xb::Value::Nil();
    }
    a.push_back(Typed(t, 0, 60));
    a.push_back(xb::Value::Char(xb::ALLTRIM(Token(t, 1).empty() ? "12" : Token(t, 1))));
  }
  if (stratified) {
    TStatus groupsRead = TStatus::Ok;
    // The stratum's values come last, and this read can still refuse.
    const std::vector<std::string> strata = ACHECKGROUP(stratum, groupsRead);
    if (!ALERTSTATUS(groupsRead)) return xb::Value::Nil();
    a.push_back(Strings(strata));
  }
  // AVAR holds time and status, then the group and stratum when chosen.
  AVAR = {time, status};
  if (!group.empty()) AVAR.push_back(group);
  if (stratified) AVAR.push_back(stratum);
  return xb::Value::Array(std::move(a));
}

}  // namespace

std::optional<xb::Value> ASKCLINICAL(const std::string& cKeyword, xb::TWorkArea& area,
                                     const std::vector<std::string>& aOffered) {
  // Each keyword goes to the handler of its dialog family. A handler that refuses, or gets no
  // reply, returns a Nil value.
  if (cKeyword == "DX" || cKeyword == "PD" || cKeyword == "DXN" || cKeyword == "DXSS") return AskDx(cKeyword, area, aOffered);
  if (cKeyword == "DXT" || cKeyword == "PDT" || cKeyword == "Odd") return AskTyped(cKeyword, aOffered);
  if (cKeyword == "ROC" || cKeyword == "ROC2" || cKeyword == "ROC3") return AskRoc(cKeyword, area, aOffered);
  if (cKeyword == "Life" || cKeyword == "KM" || cKeyword == "LogRank" || cKeyword == "GWX" || cKeyword == "SVZ" ||
      cKeyword == "StLogRank" || cKeyword == "COX") {
    return AskSurvival(cKeyword, area, aOffered);
  }
  // An unknown keyword gives an empty optional, distinct from the Nil value of a refusal, so the
  // caller can tell that this module does not handle it.
  return std::nullopt;
}

}  // namespace kv::stats
