// The data checks of the variable-selection dialogs and their text helpers.
#include "stats/core/select_checks.h"

#include <algorithm>
#include <memory>

#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "common/lang.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"

namespace kv::stats {

namespace xb = kv::xbase;
using kv::common::AMSG_;
using kv::common::SETLANG;

namespace {

// Module-wide state shared by STATONE, LSTATTWO and LCHECKMR and read through LASTGROUPS,
// LASTINDEX and LASTCOUNT. A refused complete-case check leaves the earlier index and count in
// place. STATONE overwrites the groups before it can refuse.
struct TCheckState {
  std::vector<std::string> aGroups;  // group values of the last one-variable check
  std::string cIndex;                // temporary index left open by "twoN", "SM", "KD"
  int nCount = 0;                    // its complete-case count
};
// A function-local static, so the state exists from the first call and lives as long as the
// program.
TCheckState& State() {
  static TCheckState s;
  return s;
}

// The widest character field a unique index can key on (an NTX key holds at most 256 bytes).
constexpr int kMaxGroupKey = 256;

// Names are compared after UPPER, so "age" and "AGE" are the same field.
bool SameName(const std::string& a, const std::string& b) { return xb::UPPER(a) == xb::UPPER(b); }

// Visits every visible record of the area in its current order.
template <class Fn>
void ScanArea(xb::TWorkArea& area, Fn fn) {
  // Moves the record pointer to the top and leaves it at end of file, so the callers restore it
  // with TAreaState.
  for (area.GoTop(); !area.Eof(); area.Skip(1)) fn();
}

// The selected work area. With none selected it throws an EG_NOTABLE error instead of returning,
// so every check below can use the reference directly.
xb::TWorkArea& Area() {
  xb::TWorkArea* a = ACTIVEAREA();
  if (!a) xb::ThrowError(xb::KvError(xb::EG_NOTABLE, 1001, "Workarea not in use", "KVXASK", "BASE"));
  return *a;
}

// A temporary index (key RECNO()) over the records where every field differs from SYS_MIS, left open
// as the controlling order for the caller when it holds more than nMax records (-1: no minimum) and at
// most 4096; otherwise AMSG_[42] or AMSG_[43] and the area as it was.
// The complete-case count holds more than nMax records (-1: no minimum) and at most 4096; otherwise
// AMSG_[42] or AMSG_[43], and false.
bool CountFits(int64_t n, int nMax) {
  // The low end is refused first. With nMax 3, three complete cases give AMSG_[42]. With nMax -1
  // no count is too small, so even zero complete cases pass.
  if (n <= nMax) {
    ALERTSTAT(42);
    return false;
  }
  if (n > kMaxSample) {
    ALERTSTAT(43);
    return false;
  }
  return true;
}

bool KeepCompleteCases(xb::TWorkArea& area, const std::vector<std::string>& aFields, int nMax) {
  // TAreaState restores the area's order and record when it goes out of scope unless Keep() is
  // called, so every refusal leaves the area as it was.
  TAreaState keep(area);
  auto index = std::make_unique<TTempIndex>(area, "RECNO()", MISSCOND(area, aFields));
  const int64_t n = index->KeyCount();
  // On a refusal the unique_ptr drops the index on return, and the shared state keeps its earlier
  // values.
  if (!CountFits(n, nMax)) return false;
  State().nCount = static_cast<int>(n);
  // Release hands the index's file name to the state so the index outlives this function.
  State().cIndex = index->Release();
  keep.Keep();
  // With the new order in force, the pointer goes to the first complete case.
  area.GoTop();
  return true;
}

// The records where every field differs from SYS_MIS, counted as a conditional index would hold them,
// without building one: more than nMax (-1: no minimum) and at most 4096, or AMSG_[42] / AMSG_[43]. The
// area is left as it was; LASTINDEX is "".
bool CountCompleteCases(xb::TWorkArea& area, const std::vector<std::string>& aFields, int nMax) {
  // COMPLETECOUNT leaves the order alone, so no TAreaState is needed here.
  const long long n = COMPLETECOUNT(area, aFields);
  if (!CountFits(n, nMax)) return false;
  State().nCount = static_cast<int>(n);
  // Clearing the name tells the caller that no index was left open.
  State().cIndex.clear();
  return true;
}

// The group values of a field; false when ACHECKGROUP refused more than 4096 (its alert, shown here, is the
// only one).
bool GroupsOf(const std::string& cField, std::vector<std::string>& aOut) {
  // status stays Ok unless ACHECKGROUP finds too many values. ALERTSTATUS then shows the alert,
  // and its false return refuses the check.
  TStatus status = TStatus::Ok;
  aOut = ACHECKGROUP(cField, status);
  return ALERTSTATUS(status);
}

}  // namespace

std::string LEFTCHARS(const std::string& cText, std::size_t nBytes) {
  std::size_t i = 0;
  while (i < cText.size() && i < nBytes) {
    // A byte from 0x81 up starts a two-byte character only when another byte follows it; a lone
    // such byte at the end counts as one. Example: a two-byte character then a letter, with nBytes
    // 1, gives an empty text, since 0 + 2 > 1.
    const bool lead = static_cast<unsigned char>(cText[i]) >= 0x81 && i + 1 < cText.size();
    const std::size_t w = lead ? 2 : 1;
    if (i + w > nBytes) break;
    i += w;
  }
  return cText.substr(0, i);
}

std::string SELECTTITLE() { return SETLANG("통계 변수", "Statistical Variables"); }

// These return references into the shared state, valid until the next check overwrites it.
const std::vector<std::string>& LASTGROUPS() { return State().aGroups; }
const std::string& LASTINDEX() { return State().cIndex; }
int LASTCOUNT() { return State().nCount; }

std::vector<std::string> CHAR2ARRAY(const std::string& cText) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : cText) {
    // Runs of blanks and commas act as one separator, so "a,, b" gives {"a", "b"}.
    if (c == ' ' || c == ',') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  // An empty or all-separator text gives {""}, not an empty array, and callers test for that
  // single empty entry.
  if (out.empty()) out.push_back("");
  return out;
}

std::vector<std::string> ANSWERTOKENS(const std::string& cText) {
  std::vector<std::string> out;
  const std::size_t n = cText.size();
  const auto separator = [&](std::size_t i) { return cText[i] == ' ' || cText[i] == ','; };
  std::size_t i = 0;
  while (i < n) {
    // Separators are skipped before each entry, so leading, trailing and doubled separators make
    // no empty entries.
    if (separator(i)) {
      ++i;
      continue;
    }
    std::string cur;
    // Example: the reply "A, B" x, with the first entry in quotes, yields {"A, B", "x"}. An
    // unclosed quote takes the rest of the text.
    if (cText[i] == '"') {  // a quoted entry; "" inside it is one quote
      for (++i; i < n; ++i) {
        if (cText[i] != '"') {
          cur += cText[i];
        } else if (i + 1 < n && cText[i + 1] == '"') {
          cur += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    }
    // Text right after a closing quote joins the same entry, so quoted ab followed by cd gives
    // "abcd". An unquoted entry is read entirely here.
    for (; i < n && !separator(i); ++i) cur += cText[i];
    out.push_back(cur);
  }
  if (out.empty()) out.push_back("");
  return out;
}

std::string ANSWERQUOTE(const std::string& cValue) {
  // An empty value is returned without quotes. Example: "A, B" comes back wrapped in quotes, and
  // a"b stays as it is because its quote is not leading.
  if (cValue.find_first_of(" ,") == std::string::npos && (cValue.empty() || cValue[0] != '"')) return cValue;
  std::string q = "\"";
  // Each inner quote is doubled, the form ANSWERTOKENS turns back into one quote.
  for (char c : cValue) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string ARRAY2CHAR(const std::vector<std::string>& aNames) {
  std::string out;
  // Each name ends with a blank, so the text ends with one before PADR pads it.
  for (const std::string& n : aNames) out += xb::ALLTRIM(n) + " ";
  return xb::PADR(out, 254);
}

std::vector<std::string> SELECT2VAR(int nMode, const std::vector<std::string>& aNames,
                                    const std::vector<std::string>& aList) {
  // Modes other than 3 return the names unchanged, without checking them against the list.
  if (nMode != 3) return aNames;
  std::vector<std::string> out;
  for (const std::string& f : aList) {
    // The result keeps aList's order and spelling, not the names'.
    if (std::none_of(aNames.begin(), aNames.end(), [&](const std::string& n) { return SameName(n, f); })) {
      out.push_back(f);
    }
  }
  return out;
}

std::vector<std::string> ACHECKGROUP(const std::string& cField, TStatus& status) {
  status = TStatus::Ok;
  xb::TWorkArea& area = Area();
  const int pos = area.FieldPos(cField);
  // An unknown field, or one ISSAFEFIELDNAME rejects, gives an empty array with status Ok: no
  // groups and no alert.
  if (pos <= 0 || !ISSAFEFIELDNAME(area.FieldName(pos))) return {};
  const xb::FieldInfo info = area.FieldInfoAt(pos);
  // Character fields narrow enough for a key are read by DISTINCTVALUES. Other types and wider
  // character fields go through a temporary unique index.
  if (info.type == 'C' && info.len <= kMaxGroupKey) {
    // The unique index's values and count, read in one pass (data_pass.h).
    TDistinctValues d = DISTINCTVALUES(area, area.FieldName(pos));
    if (d.nDistinct > static_cast<std::size_t>(kMaxSample)) {
      status = TStatus::TooLarge;
      return {};
    }
    return std::move(d.aValues);
  }
  // Another type (its values are no text, so no group is found) or a field too wide to be a key: the
  // index itself answers, or refuses.
  TAreaState keep(area);
  TTempIndex index(area, area.FieldName(pos), "", true);
  // The key count is checked before any record is read, so a refusal returns nothing rather than a
  // partial list.
  if (index.KeyCount() > kMaxSample) {
    status = TStatus::TooLarge;
    return {};
  }
  std::vector<std::string> values;
  index.ForEach([&] {
    std::string v = FIELDTEXT(area, pos);
    // Values that are blank after trimming are skipped, so a blank field is never a group.
    if (!xb::ALLTRIM(v).empty()) values.push_back(std::move(v));
  });
  return values;
}

std::vector<std::string> SHOWNGROUPS(const std::string& cField) {
  TStatus status = TStatus::Ok;
  std::vector<std::string> values = ACHECKGROUP(cField, status);
  // The status is shown but not returned, so a refused field gives an empty list and the caller
  // goes on.
  ALERTSTATUS(status);
  return values;
}

bool ISGROUP(const std::string& cText, const std::vector<std::string>& aValues) {
  for (const std::string& tok : CHAR2ARRAY(cText)) {
    if (tok.empty()) continue;
    // The match is exact: case and trailing blanks must agree with the stored group value.
    if (std::find(aValues.begin(), aValues.end(), tok) == aValues.end()) {
      MSGALERT(SETLANG("집단이 없습니다.", "Group doesn't exist!"), LEFTCHARS(tok, 10));
      return false;
    }
  }
  return true;
}

int CHARVARNO() {
  xb::TWorkArea& area = Area();
  int n = 0;
  // Each name whose field type is 'C' adds one through the bool-to-int conversion.
  for (const std::string& f : kv::common::AVAR) n += FIELDTYPE(area, f) == 'C';
  return n;
}

bool ISVALIDVAR() {
  const int nChar = CHARVARNO();
  // Example: two names that are both character fields pass. One character and one numeric field
  // fail, and so do three names of which two are character.
  return nChar == 0 || (nChar == 2 && kv::common::AVAR.size() == 2);
}

bool STATONE(const std::string& cField, const std::string& cKeyword) {
  // Only these two keywords are checked. Any other returns true and leaves LASTGROUPS untouched.
  if (cKeyword != "runs" && cKeyword != "one x2") return true;
  TStatus status = TStatus::Ok;
  State().aGroups = ACHECKGROUP(cField, status);
  if (!ALERTSTATUS(status)) return false;  // "Sample number is too large!", and nothing to add
  const std::size_t n = State().aGroups.size();
  if (n < 2) {
    MSGALERT(SETLANG("둘 이상의 집단이 필요합니다.", "Group numbers should be more than one."), SELECTTITLE());
    return false;
  }
  // "one x2" passes with two or more groups, while "runs" needs exactly two. So three groups pass
  // "one x2" and fail "runs".
  if (cKeyword == "runs" && n != 2) {
    MSGALERT(SETLANG("비교 집단이 둘이어야 합니다.", "The group numbers should be two."), SELECTTITLE());
    return false;
  }
  return true;
}

bool LSTATTWO(const std::string& cField1, const std::string& cField2, const std::string& cKeyword,
              TCaseIndex eIndex) {
  xb::TWorkArea& area = Area();
  const int p1 = area.FieldPos(cField1), p2 = area.FieldPos(cField2);
  // An unknown field gives false with no alert.
  if (p1 <= 0 || p2 <= 0) return false;

  if (cKeyword == "twoN" || cKeyword == "SM" || cKeyword == "KD") {
    // The check passes when the complete-case count is above nMax. "SM" needs at least 5, "KD" at
    // least 4, and "twoN" is refused only for too many.
    const int nMax = cKeyword == "twoN" ? -1 : cKeyword == "SM" ? 4 : 3;
    if (eIndex == TCaseIndex::CountOnly) return CountCompleteCases(area, {cField1, cField2}, nMax);
    return KeepCompleteCases(area, {cField1, cField2}, nMax);
  }

  const std::string title = SELECTTITLE();
  const auto twoGroups = [&](std::vector<std::string>& g1, std::vector<std::string>& g2) {
    if (!GroupsOf(cField1, g1) || !GroupsOf(cField2, g2)) return false;
    if (g1.size() != 2 || g2.size() != 2) {
      MSGALERT(SETLANG("집단 수가 둘이 아닙니다!", "Group numbers should be 2!"), title);
      return false;
    }
    return true;
  };

  if (cKeyword == "Fisher") {
    // Files of 20 records or fewer cannot exceed the limit, so they skip the scan.
    if (area.LastRec() > 20) {
      TAreaState keep(area);
      int n = 0;
      // Counts the records where both fields have non-empty text.
      ScanArea(area, [&] { n += !FIELDTEXT(area, p1).empty() && !FIELDTEXT(area, p2).empty(); });
      if (n > 20) {
        MSGALERT(SETLANG("표본 수가 20보다 큽니다!", "Total numbers are greater than 20."), AMSG_[57]);
        return false;
      }
    }
    std::vector<std::string> g1, g2;
    return twoGroups(g1, g2);
  }
  if (cKeyword == "McNemar" || cKeyword == "binom") {
    std::vector<std::string> g1, g2;
    if (!twoGroups(g1, g2)) return false;
    // Both fields must hold the same two values in any order. Trimming and sorting make {"N","Y"}
    // and {"Y","N"} equal.
    std::vector<std::string> a = {xb::ALLTRIM(g1[0]), xb::ALLTRIM(g1[1])};
    std::vector<std::string> b = {xb::ALLTRIM(g2[0]), xb::ALLTRIM(g2[1])};
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) {
      MSGALERT(SETLANG("행과 열의 집단이 동일해야 합니다.", "Row and column groups should be same."), title);
      return false;
    }
    // nB and nC count the discordant pairs in g1's order: first field g1[0] with second g1[1], and
    // the reverse.
    int nB = 0, nC = 0;
    {
      TAreaState keep(area);
      ScanArea(area, [&] {
        const std::string v1 = FIELDTEXT(area, p1), v2 = FIELDTEXT(area, p2);
        nB += v1 == g1[0] && v2 == g1[1];
        nC += v1 == g1[1] && v2 == g1[0];
      });
    }
    // Ten discordant pairs split the two tests. Example: nB 3 and nC 6 give 9, so McNemar is
    // refused and the binomial test passes.
    if (cKeyword == "McNemar" && nB + nC < 10) {
      MSGALERT(SETLANG("이항검정을 하십시오.", "Select Binomial test, instead."), title);
      return false;
    }
    if (cKeyword == "binom" && nB + nC >= 10) {
      MSGALERT(SETLANG("맥네마 검정을 하십시오.", "Select McNemar test, instead."), title);
      return false;
    }
    return true;
  }
  if (cKeyword == "trend") {
    std::vector<std::string> g1, g2;
    if (!GroupsOf(cField1, g1) || !GroupsOf(cField2, g2)) return false;
    const std::size_t n1 = g1.size(), n2 = g2.size();
    // Exactly one field must have two groups and the other more than two. 2 and 5 pass; 2 and 2,
    // or 3 and 4, are refused.
    if (!((n1 == 2 && n2 > 2) || (n2 == 2 && n1 > 2))) {
      MSGALERT(SETLANG("이항변수와 명목형 순위변수를 선택하십시오!", "Select a binary and a categorical ordinal variable!"),
               title);
      return false;
    }
    return true;
  }
  if (cKeyword == "MH Trend") {
    std::vector<std::string> g1, g2;
    if (!GroupsOf(cField1, g1) || !GroupsOf(cField2, g2)) return false;
    if (g1.size() < 2 || g2.size() < 2) {
      MSGALERT(SETLANG("3 집단 이상의 명목형 순위변수를 선택하십시오!",
                       "Select categorical ordinal variables with more than 2 groups!"),
               title);
      return false;
    }
    return true;
  }
  // Any other keyword passes without a check.
  return true;
}

bool LCHECKMR(const std::string& cDependent, const std::vector<std::string>& aPredictors) {
  std::vector<std::string> all = aPredictors;
  all.push_back(cDependent);
  // The dependent goes last in the field list. nMax 2 means at least three complete cases are
  // needed.
  return KeepCompleteCases(Area(), all, 2);
}

bool LCHECKMANY(const std::string& cText, int n, int nKind) {
  std::vector<std::string> names = CHAR2ARRAY(cText);
  // CHAR2ARRAY's {""} for an empty text counts as zero names. Example: n 3 and "A B" give 2 names,
  // so the alert asks for 3 or more.
  if (names.size() == 1 && names[0].empty()) names.clear();
  if (static_cast<int>(names.size()) >= n) return true;
  const std::string num = std::to_string(n);
  const std::string text =
      nKind == 2 ? SETLANG(num + " 개 이상의 집단을 선택하십시오.", "Select " + num + " or more groups")
                 : SETLANG(num + " 개 이상의 변수를 선택하십시오.", "Select " + num + " or more variables");
  MSGALERT(text, SELECTTITLE());
  return false;
}

bool LCHECKOPTION(const std::string& cNum, const std::string& cGroup, const std::string& cValue1,
                  const std::string& cValue2, const std::vector<std::string>& aGroups) {
  xb::TWorkArea& area = Area();
  const std::string title = SELECTTITLE();
  if (cNum.empty() || cGroup.empty() || SameName(cNum, cGroup)) {
    MSGALERT(SETLANG("두개의 변수를 선택하십시오.", "Select two different variables."), title);
    return false;
  }
  const bool c1 = FIELDTYPE(area, cNum) == 'C', c2 = FIELDTYPE(area, cGroup) == 'C';
  // Two character fields are refused here. Two numeric fields pass without the group rule below.
  if (c1 && c2) {
    MSGALERT(SETLANG("비율 검정법을 선택하십시오.", "Select Proportions test."), title);
    return false;
  }
  if (c1 || c2) {
    const bool missing = cValue1.empty() || cValue2.empty();
    // With one character field, two given values must differ, and a left-out value passes only
    // when there are at most two groups. Example: "A" and "" pass with groups {A, B} but are
    // refused with {A, B, C}.
    if ((!missing && cValue1 == cValue2) || (missing && aGroups.size() > 2)) {
      MSGALERT(SETLANG("두개의 집단을 선택하십시오.", "Select two different groups."), title);
      return false;
    }
  }
  return true;
}

}  // namespace kv::stats
