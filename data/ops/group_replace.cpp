// The group replace's values, conditions and run.
#include "data/ops/group_replace.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "common/error_report.h"
#include "common/lang.h"
#include "data/ops/field_stats.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"

namespace kv::data::ops {

namespace x = kv::xbase;
using kv::common::SETLANG;

namespace {

// A number as the text of a literal that reads back as exactly that number (the missing-value code may
// hold more decimals than SET DECIMALS shows: -9999.9999).
std::string NumberLiteral(double n) {
  // Ten fixed decimals are printed, then trailing zeros and a bare dot are cut. For example,
  // -9999.9999 prints as "-9999.9999000000" and comes back as "-9999.9999", while 10 goes
  // "10.0000000000", then "10.", then "10".
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10f", n);
  std::string s = buf;
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A negative value too small to show, such as -0.0, leaves "-0" after the cut and is written as
  // "0".
  return s == "-0" ? "0" : s;
}

// The typed text when it is the text of its own number ("10.5"), else "".
std::string OwnNumber(const std::string& cText) {
  const std::string t = x::ALLTRIM(cText);
  // The trimmed text must come through VAL and then NSTR unchanged. An empty text is refused by
  // the emptiness test, even though VAL would read it as 0.
  const std::string n = x::NSTR(x::VAL(t));
  return !t.empty() && n == t ? n : std::string();
}

// A type letter whose values the group replace handles.
bool Groupable(char c) { return c == 'C' || c == 'N' || c == 'D' || c == 'L'; }

}  // namespace

const std::vector<std::string>& GROUPCOMPARISONS() {
  // The two-character entries end in a blank ("= ", "< ", "$ "). CHECKCOMP and XTOFOR1 compare
  // against these exact texts, so the padding must stay.
  static const std::vector<std::string> k = {"==", "= ", "<>", "< ", "> ", "<=", ">=", "()", "!()", "$ ", "!$"};
  return k;
}

TGroupValues GROUPVALUES(x::TWorkArea& wa, int nField, std::size_t nLimit) {
  TGroupValues g;
  const x::FieldInfo f = wa.FieldInfoAt(nField);
  // Keyed as an index on the field orders them: bytes, numbers by value, dates by day, .F. before .T.
  std::map<double, std::string> numbers;
  std::map<std::string, std::string> others;
  // The scan moves the record pointer from the top. The current record is put back before
  // returning, also when the limit stops the scan early.
  const int64_t keep = wa.RecNo();
  for (wa.GoTop(); !wa.Eof(); wa.Skip()) {
    const x::Value v = wa.FieldGet(nField);
    switch (f.type) {
      case 'N': numbers.emplace(v.Num(), x::NSTR(v)); break;
      case 'D': others.emplace(x::DTOS(v), x::DTOC(v)); break;
      case 'L': others.emplace(v.Bool() ? "T" : "F", v.Bool() ? ".T." : ".F."); break;
      default: others.emplace(v.Str(), v.Str()); break;
    }
    // With nLimit 4096, the 4097th distinct value stops the scan, and aValues is then returned
    // empty.
    if (numbers.size() + others.size() > nLimit) {
      g.status = TGroupValues::Status::TooMany;
      break;
    }
  }
  wa.GoTo(keep);
  if (g.status == TGroupValues::Status::TooMany) return g;
  for (const auto& [k, v] : numbers) g.aValues.push_back(v);
  for (const auto& [k, v] : others) g.aValues.push_back(v);
  // Every visited record adds a key, so None means the scan met no record at all.
  if (g.aValues.empty()) g.status = TGroupValues::Status::None;
  return g;
}

std::string EMPTYTEXT(const x::FieldInfo& f) {
  switch (f.type) {
    case 'N': return "0";
    case 'L': return ".F.";
    default: return {};
  }
}

std::string XTOFOR(const x::FieldInfo& f, const std::string& cValue, const std::string& cComparison) {
  const std::string head = f.name + " " + cComparison + " ";
  switch (f.type) {
    // The typed text goes through VAL and comes back out through NumberLiteral, so "  10.50"
    // becomes "NAME == 10.5".
    case 'N': return head + NumberLiteral(x::VAL(x::ALLTRIM(cValue)).Num());
    case 'D': return head + "CTOD(" + XLITERAL(cValue) + ")";
    case 'C': return head + XLITERAL(cValue);
    // Anything other than .T. (in any case) becomes .F.
    case 'L': return head + (x::UPPER(x::ALLTRIM(cValue)) == ".T." ? ".T." : ".F.");
    default: return {};
  }
}

std::string XTOFOR1(const x::FieldInfo& f, const std::string& cComparison, const std::string& cValue, double nSysMis) {
  const std::string& name = f.name;
  const std::string op = cComparison;
  switch (f.type) {
    case 'N': {
      std::string v = x::ALLTRIM(cValue);
      if (v.empty()) v = "0";
      std::string cond;
      if (op == "()" || op == "!()") {
        // Commas become blanks, so "1,5", "1 5" and "1 , 5" all split into the same two parts. Any
        // part that is not its own number refuses the whole value.
        std::replace(v.begin(), v.end(), ',', ' ');
        std::istringstream in(v);
        std::vector<std::string> parts;
        for (std::string p; in >> p;) {
          const std::string n = OwnNumber(p);
          if (n.empty()) return " ";
          parts.push_back(n);
        }
        if (parts.empty() || parts.size() > 2) return " ";
        // One number makes an equality: "()" with 3 gives "AGE=3" and "!()" gives "AGE!=3". Two
        // numbers give the closed range, or for "!()" its outside, "(AGE<1 .OR. AGE>5)".
        if (parts.size() == 1) cond = name + (op == "()" ? "=" : "!=") + parts[0];
        else if (op == "()") cond = name + ">=" + parts[0] + " .AND. " + name + "<=" + parts[1];
        else cond = "(" + name + "<" + parts[0] + " .OR. " + name + ">" + parts[1] + ")";
      } else {
        const std::string n = OwnNumber(v);
        if (n.empty()) return " ";
        cond = name + op + n;
      }
      // Every numeric condition ends with the missing-value test. With the code -9999.9999, "()"
      // on "1,5" reads "AGE>=1 .AND. AGE<=5 .AND. AGE!=-9999.9999".
      return cond + " .AND. " + name + "!=" + NumberLiteral(nSysMis);
    }
    case 'D': return name + op + "CTOD(" + XLITERAL(x::ALLTRIM(cValue)) + ")";
    case 'C': {
      std::string v = cValue;
      v.erase(std::remove_if(v.begin(), v.end(), [](char c) { return c == '\'' || c == '"'; }), v.end());
      const std::string t = x::ALLTRIM(v);
      // The entry holds the value padded to 40: trailing blanks would make a containment that never holds.
      const std::string r = x::TRIM(v);
      // Containment uses the value right-trimmed only, so leading blanks stay part of the searched
      // text. An all-blank value becomes a literal of one blank.
      const std::string lit = XLITERAL(r.empty() ? std::string(" ") : r);
      if (op == "()") return lit + "$" + name;
      if (op == "!()" || op == "!$") return "!(" + lit + "$" + name + ")";
      if (op == "$ ") return x::ALLTRIM(name) + "$ " + lit;
      // "==" trims the field too, so a padded C(10) value "Kim" equals the typed "Kim". The other
      // comparisons put the trimmed value against the field as stored.
      if (op == "==") return "ALLTRIM(" + name + ")==" + XLITERAL(t);
      return name + op + XLITERAL(t);
    }
    case 'L': {
      std::string t = x::UPPER(x::ALLTRIM(cValue));
      // A value typed without dots gets them, so "t" becomes ".T.". Anything that is not then .T.
      // compares as .F.
      if (t.find('.') == std::string::npos) t = "." + t + ".";
      return name + op + (t == ".T." ? ".T." : ".F.");
    }
    // A single blank is the refusal the caller tests for, the same as for a number that is not its
    // own text.
    default: return " ";
  }
}

bool CHECKCOMP(char cType, const std::string& cComparison) {
  const std::string& c = cComparison;
  switch (cType) {
    case 'N': return c != "$ " && c != "!$";
    case 'D': return c != "$ " && c != "()" && c != "!$";
    case 'L': return c == "==" || c == "= " || c == "<>";
    // Characters, and any type not listed, take every comparison.
    default: return true;
  }
}

std::string REPLVALUE(const x::FieldInfo& f, const std::string& cText) {
  switch (f.type) {
    case 'C': return XLITERAL(cText);
    case 'D': return "CTOD(" + XLITERAL(x::ALLTRIM(cText)) + ")";
    case 'L': {
      const std::string t = x::ALLTRIM(cText);
      // "T" becomes ".T.", while a text holding a dot anywhere is passed on unchanged.
      return t.find('.') == std::string::npos ? "." + t + "." : t;
    }
    // Numbers go in as the trimmed typed text, so the expression is whatever was typed.
    default: return x::ALLTRIM(cText);
  }
}

TBulkResult GROUPREPLACE(x::TWorkArea& wa, int nField, const std::string& cText, const std::string& cFor,
                         std::function<bool(x::TWorkArea&)> onRecord) {
  KV_TRACE("GROUPREPLACE");
  const x::FieldInfo f = wa.FieldInfoAt(nField);
  const auto refuse = [](std::string cMsg) {
    TBulkResult r;
    r.status = TBulkStatus::Refused;
    r.cMsg = std::move(cMsg);
    // Every refusal carries the same nFocus value back to the caller.
    r.nFocus = 102;
    return r;
  };
  if (!Groupable(f.type)) return refuse(SETLANG("변환할 수 없는 필드입니다.", "Not available type to replace."));
  // Without it every record would be replaced.
  if (x::ALLTRIM(cFor).empty()) return refuse(SETLANG("자료 형태가 틀립니다.", "Invalid data type."));
  // An empty date text is not checked by the test below, so it goes through as CTOD of an empty
  // literal.
  const std::string expr = REPLVALUE(f, cText);
  // A typed date that is no date would blank the whole group.
  if (f.type == 'D' && !x::ALLTRIM(cText).empty() && x::CTOD(x::ALLTRIM(cText)).Empty())
    return refuse(SETLANG("자료 형태가 일치하지 않습니다.", "Incorrect expresion, DATA are not of the same type"));
  x::TScope scope = BulkScope(1, 0, cFor);
  // The record callback is set in the scope before the call, so it is heard for the records
  // REPLACE FOR visits.
  scope.onRecord = std::move(onRecord);
  return ReplaceFor(wa, f.name, expr, scope);
}

}  // namespace kv::data::ops
