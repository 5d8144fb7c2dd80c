// The structure operations: field checks, restructure, dummy variables and z scores.
#include "data/ops/structure_ops.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "common/error_report.h"
#include "common/lang.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"

namespace kv::data::ops {

namespace x = kv::xbase;
using kv::common::SETLANG;
using x::Value;

namespace {

// This builds a failed check. nSeconds is how long the caller shows cText: 2 for the longer
// messages below, 1 otherwise.
TFieldCheck RefuseField(std::string cText, int nSeconds = 1) { return {false, std::move(cText), nSeconds}; }

TOpResult Refused(TOpStatus s, std::string subject = {}) {
  TOpResult r;
  r.status = s;
  r.subject = std::move(subject);
  return r;
}

// The cast keeps bytes of 128 and up from reaching isalnum as negative values. Callers still test
// for ASCII where only ASCII may pass.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::vector<std::string> Names(x::TWorkArea& wa) {
  std::vector<std::string> out;
  for (const auto& f : wa.Struct()) out.push_back(f.name);
  return out;
}

// Runs put() on every record (exclusive use) to fill a field; a value that does not fit is counted.
TOpResult FillField(x::TWorkArea& wa, const std::function<void()>& put,
                    const std::function<void(uint32_t)>& bStep = {}) {
  TOpResult r;
  try {
    // Order 0 drops any controlling order, so each record is visited once in record order and a
    // put that changes a key cannot move the scan.
    x::OrdSetFocus(wa, 0);
    uint32_t done = 0;
    for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) {
      // bStep hears the 1-based count of the record about to be written.
      if (bStep) bStep(++done);
      try {
        // A KvError from one record only counts that record, and the loop goes on. An error from
        // moving or committing ends the fill as Failed, with its error.
        put();
      } catch (const x::KvError&) {
        ++r.count;
      }
    }
    wa.Commit();
    // The focused order is left at 0 and the pointer at the top; CopyFieldValues puts its own
    // order and record back afterwards.
    wa.GoTop();
  } catch (const x::KvError& e) {
    r.status = TOpStatus::Failed;
    r.error = e;
  }
  return r;
}

}  // namespace

TFieldCheck CheckName(const std::string& cNameIn, const std::vector<x::TFieldSpec>& aStruct, int nSelf,
                      const std::vector<std::string>& aKeys) {
  const std::string cName = x::UPPER(x::ALLTRIM(cNameIn));
  if (cName.empty()) return RefuseField(SETLANG("필드명을 입력하십시오", "Empty names not allowed"));
  // Only a leading digit is refused here; a leading "_" passes the loop below.
  if (std::isdigit(static_cast<unsigned char>(cName[0])))
    return RefuseField(SETLANG("첫 글자는 문자이어야 합니다.", "The first character can not be a number"));
  for (size_t i = 0; i < cName.size(); ++i) {
    const char c = cName[i];
    if (IsWordChar(c) && static_cast<unsigned char>(c) < 128) continue;
    // A Hangul syllable (or any double-byte character) is shown whole: its lead byte alone shows as "?".
    const size_t n = static_cast<unsigned char>(c) >= 0x81 && i + 1 < cName.size() ? 2 : 1;
    return RefuseField(SETLANG("사용할 수 없는 문자: ", "Character not valid: ") +
                       (c == ' ' ? std::string("<space>") : cName.substr(i, n)));
  }
  // With eleven or more characters, the eleventh is named as the bad one, so "POPULATION1" reports
  // "1".
  if (cName.size() > 10) return RefuseField(SETLANG("사용할 수 없는 문자: ", "Character not valid: ") + cName.substr(10, 1));
  // Rows are 1-based against nSelf: with nSelf 3, aStruct[2] is the name's own row and is skipped.
  // Names compare trimmed and case-blind.
  for (size_t i = 0; i < aStruct.size(); ++i)
    if (static_cast<int>(i) + 1 != nSelf && x::UPPER(x::ALLTRIM(aStruct[i].name)) == cName)
      return RefuseField(SETLANG("필드명이 중복되었습니다.", "Field name duplicated"));
  // This test runs last, so a name that is also malformed gets the malformed message instead. This
  // message shows for 2 seconds.
  if (FieldInKey(cName, aKeys)) return RefuseField(FieldInKeyText(cName), 2);
  return {};
}

TFieldCheck CheckType(const std::string& cType) {
  const std::string t = x::UPPER(x::ALLTRIM(cType));
  if (t.empty()) return RefuseField(SETLANG("필드형태를 입력하십시오", "Empty type not allowed"));
  // The test is case-blind and trimmed: " c " passes as C, while "CN" or "X" fail.
  if (t.size() != 1 || std::string("CNLDM").find(t[0]) == std::string::npos)
    return RefuseField(SETLANG("사용 가능한 필드형태: C,N,L,D,M",
                          "Is not a valid type: Character, Numeric, Logical, Date or Memo"),
                  2);
  return {};
}

TFieldCheck CheckLength(char cType, int nLen) {
  if (nLen < 1) return RefuseField(SETLANG("필드 길이는 1 이상이어야 합니다.", "The length can not be less than 1"));
  if (cType == 'C' && nLen > 65535)
    return RefuseField(SETLANG("최대 문자필드 길이: 65,536 이하", "The length can not be greater than 65,536"));
  if (cType == 'N' && nLen > 19)
    return RefuseField(SETLANG("최대 숫자필드 길이: 19 이하", "The length can not be greater than 19"));
  // L, D and M need only a length of 1 or more here.
  return {};
}

TFieldCheck CheckDecimals(int nLen, int nDec) {
  // A length of 5 allows up to 3 decimals, and a length of 2 allows none. Negative decimals always
  // fail.
  if (nDec < 0 || (nDec > 0 && nDec > nLen - 2)) return RefuseField("Excessive length");
  return {};
}

bool FieldInKey(const std::string& cField, const std::vector<std::string>& aKeys) {
  const std::string f = x::UPPER(x::ALLTRIM(cField));
  // An empty name would be found at offset 0 of any key, so it answers false first.
  if (f.empty()) return false;
  for (const std::string& keyIn : aKeys) {
    const std::string key = x::UPPER(keyIn);
    // Every occurrence is tried, each search starting one byte past the last. So "A" in "NAME+A"
    // fails at offset 1 and matches at offset 5.
    for (size_t at = key.find(f); at != std::string::npos; at = key.find(f, at + 1)) {
      // A neighbour that is a word character or a byte of 128 or more makes the hit part of a
      // longer name, so a double-byte character is never a boundary.
      const bool before = at > 0 && (IsWordChar(key[at - 1]) || static_cast<unsigned char>(key[at - 1]) >= 128);
      const size_t end = at + f.size();
      const bool after = end < key.size() && (IsWordChar(key[end]) || static_cast<unsigned char>(key[end]) >= 128);
      if (!before && !after) return true;
    }
  }
  return false;
}

std::string FieldInKeyText(const std::string& cField) {
  return SETLANG("먼저 사용 중인 인덱스를 닫으십시오.", "Field name " + cField + " is part of an active index, " +
                                                          "DELETE the index or tag based on this field first.");
}

std::vector<TNewField> CurrentFields(x::TWorkArea& wa) {
  std::vector<TNewField> out;
  int i = 0;
  // Each field names its own 1-based position, so passing the list back unchanged keeps every
  // value. Callers append new fields with nFrom 0.
  for (const auto& f : wa.Struct()) out.push_back({f, ++i});
  return out;
}

TOpResult Restructure(x::TWorkArea& wa, const std::vector<TNewField>& aFields, x::TRestructured* pDone,
                      const std::function<void(uint32_t)>& bStep) {
  KV_TRACE("RESTRUCTURE");
  TOpResult r;
  if (!wa.Used()) return Refused(TOpStatus::NoTable);
  // Shared use refuses the rebuild, with the file name as subject, before any file is touched.
  if (wa.Shared()) {
    r.status = TOpStatus::NotExclusive;
    r.subject = wa.FileName();
    return r;
  }
  std::vector<x::TFieldSpec> specs;
  std::vector<int> from;
  // The two lists stay parallel: specs[i] is filled from old field from[i], and 0 means no source.
  for (const auto& f : aFields) {
    specs.push_back(f.spec);
    from.push_back(f.nFrom);
  }
  try {
    x::TRestructured done = x::DbRestructure(wa, specs, from, bStep);
    r.count = static_cast<int64_t>(done.lostCount);
    // *pDone is written only on success; on failure it keeps what the caller had.
    if (pDone) *pDone = std::move(done);
  } catch (const x::KvError& e) {
    r.status = TOpStatus::Failed;
    r.error = e;
  }
  return r;
}

std::string LostValuesText(const x::TRestructured& r) {
  std::string out;
  for (const auto& l : r.lost)
    out += l.field + SETLANG(", 레코드 ", ", record ") + std::to_string(l.recno) + ": " + l.text + "\r\n";
  // When the list holds fewer entries than the count, a last line gives the total. For example,
  // 250 lost with 100 listed yields 100 lines and then "... (250)".
  if (r.lostCount > r.lost.size())
    out += "... (" + std::to_string(r.lostCount) + ")\r\n";
  return out;
}

std::string NewFieldName(const std::string& cField, const std::string& cSuffix, const std::vector<std::string>& aTaken,
                         bool lNumbered) {
  auto taken = [&](const std::string& n) {
    // The test is case-blind, so a taken "age_d" blocks "AGE_D".
    return std::any_of(aTaken.begin(), aTaken.end(), [&](const std::string& t) { return x::UPPER(t) == x::UPPER(n); });
  };
  const std::string base = x::UPPER(x::ALLTRIM(cField));
  if (!lNumbered) {
    // 8 characters plus a two-letter suffix make a 10-character name: "INCOMEGROUP" with "_D"
    // gives "INCOMEGR_D".
    const std::string name = base.substr(0, 8) + cSuffix;
    if (!taken(name)) return name;
  }
  // Six characters leave room for the suffix and a number, as in "INCOME_D1", "INCOME_D2". The
  // loop ends at the first name not taken.
  for (int n = 1;; ++n) {
    const std::string name = base.substr(0, 6) + cSuffix + std::to_string(n);
    if (!taken(name)) return name;
  }
}

TOpResult AddDummies(x::TWorkArea& wa, const std::string& cField, std::vector<std::string>* pNames) {
  KV_TRACE("ADDDUMMIES");
  if (!wa.Used()) return Refused(TOpStatus::NoTable);
  const int pos = wa.FieldPos(cField);
  // FieldPos gives 0 for an unknown name, and only character fields have groups.
  if (!pos || wa.FieldInfoAt(pos).type != 'C') return Refused(TOpStatus::BadField, cField);
  // The groups: the distinct non-empty values, right-trimmed, in byte order.
  std::vector<std::string> groups;
  // The natural order and a linear search keep each distinct value once. Sorting afterwards gives
  // byte order, and groups[0] becomes the reference group, which gets no field.
  x::OrdSetFocus(wa, 0);
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) {
    std::string v = x::TRIM(wa.FieldGet(pos).Str());
    // Emptiness is judged on the fully trimmed text, but the value kept is only right-trimmed, so
    // " a" and "a" are two groups.
    if (!x::ALLTRIM(v).empty() && std::find(groups.begin(), groups.end(), v) == groups.end()) groups.push_back(v);
  }
  std::sort(groups.begin(), groups.end());
  if (groups.size() < 2) return Refused(TOpStatus::NotFound, cField);
  // Ten or more groups are refused, so at most eight dummy fields are ever added.
  if (groups.size() >= 10) return Refused(TOpStatus::BadField, "too many");
  std::vector<TNewField> fields = CurrentFields(wa);
  std::vector<std::string> taken = Names(wa), names;
  for (size_t k = 1; k < groups.size(); ++k) {
    // With more than two groups the names are always numbered, and each new name joins taken so
    // the next cannot repeat it. Groups "A", "B", "C" of field X give X_D1 for B and X_D2 for C.
    std::string name = NewFieldName(cField, "_D", taken, groups.size() > 2);
    taken.push_back(name);
    names.push_back(name);
    // The new fields have no source (nFrom 0) and go last, after every kept field in its place, so
    // pos still names the source field after the rebuild.
    fields.push_back({{name, 'N', 1, 0}, 0});
  }
  TOpResult r = Restructure(wa, fields);
  if (!r.Ok()) return r;
  // The dummies were appended in order, so dummy k sits at first + k.
  const int first = wa.FieldPos(names.front());
  // Each record's value compared whole: "ab" is not the group "a". A record without a group has no
  // dummy values: they stay blank (missing), not 0, which would put it in the reference group.
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string group = groups[k + 1];
    // Each dummy gets its own full pass over the records. A record "C" ends with 0 in X_D1 and 1
    // in X_D2, and a record "A" with 0 in both.
    TOpResult f = FillField(wa, [&] {
      const std::string v = x::TRIM(wa.FieldGet(pos).Str());
      if (!x::ALLTRIM(v).empty()) wa.FieldPut(first + static_cast<int>(k), Value::Int(v == group ? 1 : 0));
    });
    // A failed fill returns with the new fields already in the table.
    if (!f.Ok()) return f;
  }
  if (pNames) *pNames = names;
  return r;
}

TOpResult AddZScore(x::TWorkArea& wa, const std::string& cField, double nSysMis, std::string* pName) {
  KV_TRACE("ADDZSCORE");
  if (!wa.Used()) return Refused(TOpStatus::NoTable);
  const int pos = wa.FieldPos(cField);
  // Both N and F fields are accepted.
  if (!pos || (wa.FieldInfoAt(pos).type != 'N' && wa.FieldInfoAt(pos).type != 'F')) return Refused(TOpStatus::BadField, cField);
  // Count, mean and SD (n - 1) over the values that are not the missing-value code, in two passes.
  double n = 0, sum = 0;
  x::OrdSetFocus(wa, 0);
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) {
    const double v = wa.FieldGet(pos).Num();
    // A blank field and the missing-value code are both skipped, in the count as well as in the
    // sum.
    if (v == nSysMis || wa.FieldBlank(pos)) continue;
    ++n;
    sum += v;
  }
  // With fewer than two values, n - 1 would be zero or below, so the SD is not formed.
  if (n < 2) return Refused(TOpStatus::NotFound, cField);
  const double mean = sum / n;
  double ss = 0;
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) {
    const double v = wa.FieldGet(pos).Num();
    if (v != nSysMis && !wa.FieldBlank(pos)) ss += (v - mean) * (v - mean);
  }
  // For values 2, 4 and 6: the mean is 4, ss is 8, sd is sqrt(8 / 2) = 2, and 6 gets the z score
  // 1.00000.
  const double sd = std::sqrt(ss / (n - 1));
  // The negated test also refuses an SD that is not a number.
  if (!(sd > 0)) return Refused(TOpStatus::BadField, cField);
  std::vector<TNewField> fields = CurrentFields(wa);
  // The unnumbered 8-character name is tried first, and a numbered one only when it is taken.
  const std::string name = NewFieldName(cField, "_Z", Names(wa), false);
  // The new field is added last with no source, so pos still names the source field after the
  // rebuild.
  fields.push_back({{name, 'N', 8, 5}, 0});
  TOpResult r = Restructure(wa, fields);
  if (!r.Ok()) return r;
  const int z = wa.FieldPos(name);
  TOpResult f = FillField(wa, [&] {
    // A missing source (blank, or equal to the code) gives a blank z, whatever the code: the code written
    // into the new field would read as a z score (0 is the mean), or not fit it at all.
    if (wa.FieldBlank(pos)) return;
    const double v = wa.FieldGet(pos).Num();
    // Values are written rounded to 5 decimals. One that the N(8,5) field cannot take is counted
    // by FillField and reported as r.count.
    if (v != nSysMis) wa.FieldPut(z, Value::Num((v - mean) / sd, 5));
  });
  if (!f.Ok()) return f;
  if (pName) *pName = name;
  // The count here is the fill's count, replacing the restructure's count of lost values.
  r.count = f.count;
  return r;
}

namespace {

// The trimmed text of a character or numeric value, as its length is judged.
std::string ValueText(const Value& v, const x::TFieldSpec& f) {
  // Characters are judged by their own trimmed text, and other types by the text FieldValueText
  // gives.
  if (f.type == 'C') return x::ALLTRIM(v.Str());
  return x::ALLTRIM(x::FieldValueText(v, f));
}

// Whether a trimmed text reads as a number: a sign, digits with at most one dot, nothing else.
bool IsNumberText(const std::string& t) {
  // One leading sign is skipped. "-12.5" passes, while ".", "+", "1.2.3" and "1e5" do not.
  size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  bool digit = false, dot = false;
  for (; i < t.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(t[i]))) digit = true;
    else if (t[i] == '.' && !dot) dot = true;
    else return false;
  }
  return digit;
}

// One scan of an old field over the records: its longest trimmed value, whether a non-empty value is
// no number, and the most digits any value shows after its dot.
struct TFieldScan {
  size_t nLongest = 0;
  bool lNotNumber = false;
  int nDecimals = 0;
};
TFieldScan ScanField(x::TWorkArea& wa, int pos, const x::TFieldSpec& f) {
  TFieldScan s;
  // The record and order are saved and put back, so a scan in the middle of CheckStru leaves the
  // table positioned where it was.
  const int64_t rec = wa.RecNo();
  const int order = x::OrdNumber(wa);
  x::OrdSetFocus(wa, 0);
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) {
    const std::string t = ValueText(wa.FieldGet(pos), f);
    // Empty values count toward the longest (as 0) but are not tested as numbers.
    s.nLongest = std::max(s.nLongest, t.size());
    if (t.empty()) continue;
    if (!IsNumberText(t)) s.lNotNumber = true;
    else if (const size_t dot = t.find('.'); dot != std::string::npos)
      s.nDecimals = std::max(s.nDecimals, static_cast<int>(t.size() - dot - 1));
  }
  x::OrdSetFocus(wa, order);
  wa.GoTo(rec);
  return s;
}

}  // namespace

TStruMode CheckStru(x::TWorkArea& wa, std::vector<TNewField>& aNew, const TStruAsk& ask) {
  const std::vector<x::TFieldSpec> old = wa.Struct();
  auto moment = [&](const std::string& t) {
    if (ask.bMoment) ask.bMoment(t);
  };
  // With no callback a question answers Yes. bNoYes falls back to bYesNo, and then to Yes.
  auto yes = [&](const std::string& t) { return ask.bYesNo ? ask.bYesNo(t) : true; };
  auto losingYes = [&](const std::string& t) { return ask.bNoYes ? ask.bNoYes(t) : yes(t); };
  // An old field no new field comes from: its values go with the rebuild.
  bool dropped = false;
  // dropped is true when some old position 1..n is named by no new field as its source.
  for (size_t k = 1; k <= old.size(); ++k)
    dropped = dropped || std::none_of(aNew.begin(), aNew.end(), [k](const TNewField& f) { return f.nFrom == static_cast<int>(k); });
  // A changed field count already forces the Append path.
  bool renamed = false, retyped = false, resized = aNew.size() != old.size();
  for (size_t i = 0; i < aNew.size(); ++i) {
    TNewField& nf = aNew[i];
    x::TFieldSpec& n = nf.spec;
    // A source outside 1..old count marks a new field, which forces the Append path; nothing else
    // is compared for it.
    if (nf.nFrom < 1 || nf.nFrom > static_cast<int>(old.size())) {
      resized = true;  // a new field
      continue;
    }
    const x::TFieldSpec& o = old[static_cast<size_t>(nf.nFrom - 1)];
    // A field taken from another position counts as moved.
    if (nf.nFrom != static_cast<int>(i) + 1) resized = true;  // a field moved
    const bool cn = (n.type == 'C' || n.type == 'N') && (o.type == 'C' || o.type == 'N');
    // Only shortening of C and N fields is checked; other types and lengthening pass.
    if (cn && n.len < o.len) {
      // A shortened field that also switches between C and N is refused outright, without a scan.
      if (n.type != o.type) {
        moment(SETLANG("필드 길이 오류입니다!", "Field width error!"));
        return TStruMode::Cancel;
      }
      const TFieldScan scan = ScanField(wa, nf.nFrom, o);
      // If an old C(20) is made C(5) and its longest trimmed value is 10 characters, the message
      // shows 10 and the mode is Cancel.
      if (static_cast<int>(scan.nLongest) > n.len) {
        moment(SETLANG("최소 필드 길이 = ", "The length can not be less than ") + std::to_string(scan.nLongest));
        return TStruMode::Cancel;
      }
    }
    // A C/N switch that keeps its name (case-blind), length and decimals is a retype. For N the
    // values are scanned; for C they are not.
    if (cn && n.type != o.type && x::UPPER(n.name) == x::UPPER(o.name) && n.len == o.len && n.dec == o.dec) {
      if (n.type == 'N') {
        // Every value is looked at, not only the first record's: a later value with more decimals would
        // otherwise be rounded, and a later text that is no number lost without a word.
        const TFieldScan scan = ScanField(wa, nf.nFrom, o);
        if (scan.lNotNumber && !losingYes(SETLANG("자료형태가 일치하지 않습니다.\r작업을 계속 진행하시겠습니까?",
                                            "Data types are not matched......\rDo you want to continue the job?")))
          return TStruMode::Cancel;
        // The decimals are written into aNew itself, which the caller then rebuilds with. N(8)
        // with values up to 3 decimals becomes N(8,3), and N(4) with 3 becomes N(4,2).
        if (scan.nDecimals > 0) n.dec = std::min(scan.nDecimals, std::max(0, n.len - 2));
      }
      // Both flags are set, so without other changes the mode is Retype and the rename question is
      // not asked.
      renamed = retyped = true;
      continue;
    }
    if (x::UPPER(n.name) != x::UPPER(o.name)) renamed = true;
    if (n.type != o.type) retyped = true;
    if (n.len != o.len || n.dec != o.dec) resized = true;
  }
  if (!renamed && !retyped && !resized) {
    if (ask.bAlert) ask.bAlert(SETLANG("자료 구조에 변화가 없습니다.", "No modification in the structure"));
    return TStruMode::Cancel;
  }
  // A retype goes on without a question, while a name change alone asks first.
  if (!resized) {
    if (retyped) return TStruMode::Retype;
    return yes(SETLANG("필드명만 바꾸시고자 하십니까?", "It is just a change on field names?")) ? TStruMode::RenameOnly
                                                                                          : TStruMode::Cancel;
  }
  const std::string cont = SETLANG("자료 구조를 변경하시겠습니까?", "Continue with the modification?");
  // The question that loses data is put only when a field is dropped.
  return (dropped ? losingYes(cont) : yes(cont)) ? TStruMode::Append : TStruMode::Cancel;
}

TOpResult CopyFieldValues(x::TWorkArea& wa, int nSource, int nTarget, const std::function<void(uint32_t)>& bStep) {
  KV_TRACE("COPYFIELDVALUES");
  if (!wa.Used()) return Refused(TOpStatus::NoTable);
  // Positions are 1-based, and both must be within the field count.
  if (nSource < 1 || nTarget < 1 || nSource > wa.FieldCount() || nTarget > wa.FieldCount())
    return Refused(TOpStatus::BadField);
  // A file lock is used instead of exclusive use; when the lock is refused, the alias is the
  // subject.
  if (!wa.FLock()) return Refused(TOpStatus::NotExclusive, wa.Alias());
  const int64_t rec = wa.RecNo();
  const int order = x::OrdNumber(wa);
  // The same layout copies the stored bytes; a number that holds no value stays blank.
  const x::TFieldDesc& target = wa.FieldDescAt(nTarget);
  // StoredAlike decides whether the raw bytes can move over as they are.
  const bool alike = x::StoredAlike(wa.FieldDescAt(nSource), target);
  // A target that is neither a memo nor has a null bit (nullBit below 0) takes empty stored bytes
  // for a blank source.
  const bool blankable = !target.IsMemo() && target.nullBit < 0;
  TOpResult r = FillField(
      wa,
      [&] {
        std::string_view bytes;
        char type = 0;
        // When FieldBytes fails, the next branches handle the record. The last branch converts
        // through Value and may fail, which FillField counts.
        if (alike && wa.FieldBytes(nSource, bytes, type)) wa.FieldPutStored(nTarget, std::string(bytes));
        else if (blankable && wa.FieldBlank(nSource)) wa.FieldPutStored(nTarget, {});
        else wa.FieldPut(nTarget, wa.FieldGet(nSource));
      },
      bStep);
  // FillField catches its own errors, so the lock is released and the order and record are
  // restored on every path.
  wa.Unlock();
  x::OrdSetFocus(wa, order);
  wa.GoTo(rec);
  return r;
}

}  // namespace kv::data::ops
