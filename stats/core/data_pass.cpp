// One pass over the selected work area's records in record order, under one safety rule.
#include "stats/core/data_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/value.h"
#include "platform/xbase/valuefuncs.h"
#include "common/globals.h"
#include "stats/core/proc_run.h"
#include "stats/core/ui_hooks.h"

namespace kv::stats {

namespace xb = kv::xbase;

namespace {

// Runs fn on every record in record order: the controlling order is set aside for the pass and given
// back, with the record, when it ends (also by an error). The records are read ahead in blocks for the
// pass, also in a shared table.
class TRecordPass {
 public:
  // Saves the controlling order's number and the current record before either changes, so the
  // destructor can put both back. Focus 0 is the natural record order, which makes GoTop and Skip
  // walk the records by record number.
  explicit TRecordPass(xb::TWorkArea& area) : area_(area), nFocus_(xb::OrdNumber(area)), nRecNo_(area.RecNo()) {
    if (nFocus_ != 0) xb::OrdSetFocus(area_, 0);
    area_.Table()->SetPassReadAhead(true);
  }
  ~TRecordPass() {
    try {
      // An area that is no longer open when the pass ends has nothing left to restore, so the
      // destructor stops here.
      if (!area_.Used()) return;
      area_.Table()->SetPassReadAhead(false);
      if (nFocus_ != 0) xb::OrdSetFocus(area_, nFocus_);
      // Going back to the saved record by number works under any order, so it comes last, after
      // read-ahead is off and the order is restored.
      area_.GoTo(nRecNo_);
    } catch (...) {
      // Unwinding from another error: the entry's TAreaState restores the area as well.
    }
  }
  // Copying is disabled because each copy's destructor would restore the order and record again.
  TRecordPass(const TRecordPass&) = delete;
  TRecordPass& operator=(const TRecordPass&) = delete;

  void ForEach(const std::function<void()>& fn) {
    // GoTop and Skip honour SET DELETED and the filter, so fn sees only the records they let
    // through; ForEveryRecord does not.
    for (area_.GoTop(); !area_.Eof(); area_.Skip(1)) fn();
  }
  // Every record of the table in record order, hidden ones too (what an index's build reads).
  // Every record of the table; a check's meter (ui_hooks.h) follows the records read.
  void ForEveryRecord(const std::function<void()>& fn) {
    // LastRec is read once, and GoTo visits each record from 1 to last, hidden ones included. With
    // an empty table last is 0, so fn never runs and the meter is never called.
    const int64_t last = area_.LastRec();
    for (int64_t r = 1; r <= last; ++r) {
      area_.GoTo(r);
      fn();
      CHECKMETER(r, last);
    }
  }

 private:
  xb::TWorkArea& area_;
  int nFocus_;
  int64_t nRecNo_;
};

// Each name is resolved once through DATAFIELD, so an unknown or unsafe name raises before any
// pass begins. The positions follow the order of aFields.
std::vector<int> Positions(xb::TWorkArea& area, const std::vector<std::string>& aFields) {
  std::vector<int> pos;
  pos.reserve(aFields.size());
  for (const std::string& f : aFields) pos.push_back(DATAFIELD(area, f));
  return pos;
}

}  // namespace

int DATAFIELD(xb::TWorkArea& area, const std::string& cField) {
  const int pos = area.FieldPos(cField);
  // A position of 0 or less means there is no such field. A name that ISSAFEFIELDNAME rejects
  // raises the same EG_NOVAR error as a missing one.
  if (pos <= 0 || !ISSAFEFIELDNAME(area.FieldName(pos))) {
    xb::ThrowError(xb::KvError(xb::EG_NOVAR, 1003, "Variable does not exist", cField, "BASE"));
  }
  return pos;
}

// The code is parsed back from its written text, so the compared value is the one a condition such
// as "X<>-99.99" tests, not the raw double.
double MISSINGCODE() { return std::strtod(MISSINGCODETEXT().c_str(), nullptr); }

std::string MISSINGCODETEXT() {
  // The decimals that write the code back exactly (at most 8), so "-99.99" is what SYS_MIS holds.
  const double code = kv::common::SYS_MIS;
  // Finds the fewest decimals d for which code times 10^d is whole, within a relative 1e-9. For
  // -99.99, d=0 gives -99.99, d=1 gives -999.9 and d=2 gives -9999, so d is 2 and the text is
  // "-99.99". If no d below 8 fits, the loop ends with d = 8.
  int d = 0;
  for (; d < 8; ++d) {
    const double scaled = code * std::pow(10.0, d);
    if (std::fabs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, std::fabs(scaled))) break;
  }
  return xb::NSTR(xb::Value::Num(code, d));
}

std::vector<double> FIELDVALUES(xb::TWorkArea& area, const std::string& cField) {
  const int pos = DATAFIELD(area, cField);
  const double miss = MISSINGCODE();
  std::vector<double> out;
  // Reserves LastRec (clamped at 0) slots as an upper bound; the pass keeps fewer when records are
  // hidden or missing.
  out.reserve(static_cast<std::size_t>(std::max<int64_t>(area.LastRec(), 0)));
  TRecordPass pass(area);
  pass.ForEach([&] {
    const double x = FIELDNUM(area, pos);
    // Only a value exactly equal to the code counts as missing; every other value is kept in
    // record order.
    if (x != miss) out.push_back(x);
  });
  return out;
}

std::vector<std::vector<double>> FIELDVALUES(xb::TWorkArea& area, const std::vector<std::string>& aFields) {
  const std::vector<int> pos = Positions(area, aFields);
  const double miss = MISSINGCODE();
  // There is one vector per listed field, each filled on its own, so their lengths can differ when
  // fields are missing on different records.
  std::vector<std::vector<double>> out(pos.size());
  TRecordPass pass(area);
  pass.ForEach([&] {
    for (std::size_t i = 0; i < pos.size(); ++i) {
      const double x = FIELDNUM(area, pos[i]);
      if (x != miss) out[i].push_back(x);
    }
  });
  return out;
}

std::vector<std::vector<double>> COMPLETEROWS(xb::TWorkArea& area, const std::vector<std::string>& aFields,
                                              const std::vector<std::string>& aAll) {
  const std::vector<int> pos = Positions(area, aFields);
  // With aAll empty, the missing test uses the output fields themselves. Otherwise a record is
  // dropped when any aAll field is missing, even one that is not among the output fields.
  const std::vector<int> all = aAll.empty() ? pos : Positions(area, aAll);
  const double miss = MISSINGCODE();
  std::vector<std::vector<double>> rows;
  TRecordPass pass(area);
  pass.ForEach([&] {
    for (int p : all) {
      // This return ends only the current record's call; the pass goes on with the next record.
      if (FIELDNUM(area, p) == miss) return;
    }
    std::vector<double> r;
    r.reserve(pos.size());
    for (int p : pos) r.push_back(FIELDNUM(area, p));
    rows.push_back(std::move(r));
  });
  return rows;
}

std::vector<std::vector<double>> GROUPVALUES(xb::TWorkArea& area, const std::string& cNum, const std::string& cGroup,
                                             const std::vector<std::string>& aValues) {
  const int nPos = DATAFIELD(area, cNum), gPos = DATAFIELD(area, cGroup);
  const double miss = MISSINGCODE();
  std::vector<std::vector<double>> out(aValues.size());
  TRecordPass pass(area);
  pass.ForEach([&] {
    const std::string g = FIELDTEXT(area, gPos);
    // An empty right-trimmed group field belongs to no group, so the record is skipped before its
    // number is read.
    if (g.empty()) return;
    const double x = FIELDNUM(area, nPos);
    if (x == miss) return;
    // A value listed twice gets the records twice, as a seek for each listed value would.
    for (std::size_t i = 0; i < aValues.size(); ++i) {
      if (aValues[i] == g) out[i].push_back(x);
    }
  });
  return out;
}

TPairCells PAIRCELLVALUES(xb::TWorkArea& area, const std::string& cNum, const std::string& cGroupA,
                          const std::string& cGroupB, const std::vector<std::string>& aValuesA,
                          const std::vector<std::string>& aValuesB) {
  const int nPos = DATAFIELD(area, cNum), aPos = DATAFIELD(area, cGroupA), bPos = DATAFIELD(area, cGroupB);
  const double miss = MISSINGCODE();
  TPairCells out;
  // The grid is sized aValuesA by aValuesB up front, so a listed pair with no records keeps an
  // empty vector.
  out.aCells.assign(aValuesA.size(), std::vector<std::vector<double>>(aValuesB.size()));
  TRecordPass pass(area);
  pass.ForEach([&] {
    const double x = FIELDNUM(area, nPos);
    if (x == miss) return;
    const std::string a = FIELDTEXT(area, aPos), b = FIELDTEXT(area, bPos);
    if (a.empty() || b.empty()) return;
    // The record is counted before any matching, so nComplete also counts records whose pair is
    // not listed.
    ++out.nComplete;
    for (std::size_t i = 0; i < aValuesA.size(); ++i) {
      if (aValuesA[i] != a) continue;
      for (std::size_t j = 0; j < aValuesB.size(); ++j) {
        if (aValuesB[j] == b) out.aCells[i][j].push_back(x);
      }
    }
  });
  return out;
}

std::vector<TRecordValues> RECORDVALUES(xb::TWorkArea& area, const std::vector<std::string>& aNumFields,
                                        const std::vector<std::string>& aTextFields) {
  const std::vector<int> num = Positions(area, aNumFields), text = Positions(area, aTextFields);
  std::vector<TRecordValues> rows;
  TRecordPass pass(area);
  pass.ForEach([&] {
    TRecordValues r;
    // Numbers are stored as read, missing code included; only the text fields are right-trimmed,
    // by FIELDTEXT.
    for (int p : num) r.aNum.push_back(FIELDNUM(area, p));
    for (int p : text) r.aText.push_back(FIELDTEXT(area, p));
    rows.push_back(std::move(r));
  });
  return rows;
}

std::vector<std::vector<std::string>> TEXTROWS(xb::TWorkArea& area, const std::vector<std::string>& aFields) {
  const std::vector<int> pos = Positions(area, aFields);
  std::vector<std::vector<std::string>> rows;
  TRecordPass pass(area);
  pass.ForEach([&] {
    std::vector<std::string> r;
    r.reserve(pos.size());
    for (int p : pos) r.push_back(FIELDTEXT(area, p));
    rows.push_back(std::move(r));
  });
  return rows;
}

std::vector<std::string> DISTINCTTEXTS(const std::vector<std::vector<std::string>>& aRows, std::size_t nCol) {
  std::vector<std::string> out;
  for (const auto& r : aRows) {
    // Every row must have a column nCol. Empty texts are left out, and sort followed by unique
    // leaves each text once, ascending by std::string's unsigned byte comparison.
    if (!r[nCol].empty()) out.push_back(r[nCol]);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

TDistinctValues DISTINCTVALUES(xb::TWorkArea& area, const std::string& cField) {
  const int pos = DATAFIELD(area, cField);
  struct TFirst {
    std::string cKey;  // the field's bytes as the record holds them (its full width)
    bool lVisible;
  };
  std::vector<TFirst> firsts;
  std::unordered_map<std::string, std::size_t> seen;
  {
    TRecordPass pass(area);
    pass.ForEveryRecord([&] {
      std::string key = area.FieldGet(pos).Str();
      // emplace succeeds only for a key's first record, so that record's visibility is the one
      // kept. For example, if records 3 and 7 hold "A" and record 3 is deleted under SET DELETED,
      // "A" counts in nDistinct but stays out of aValues.
      if (seen.emplace(key, firsts.size()).second) firsts.push_back({std::move(key), area.Visible()});
    });
  }
  // Every key has the field's width, so comparing bytes as unsigned is the index's key order.
  std::sort(firsts.begin(), firsts.end(), [](const TFirst& a, const TFirst& b) {
    // memcmp compares bytes as unsigned; on a common prefix, the shorter key sorts first.
    const int c = std::memcmp(a.cKey.data(), b.cKey.data(), std::min(a.cKey.size(), b.cKey.size()));
    return c != 0 ? c < 0 : a.cKey.size() < b.cKey.size();
  });
  TDistinctValues out;
  // nDistinct counts every distinct key, blank ones included, while aValues skips keys whose first
  // record is hidden and keys that are all blanks.
  out.nDistinct = firsts.size();
  for (const TFirst& f : firsts) {
    if (!f.lVisible) continue;
    // Only trailing blanks are removed from the kept value; leading blanks stay.
    std::string v = xb::TRIM(f.cKey);
    if (!xb::ALLTRIM(v).empty()) out.aValues.push_back(std::move(v));
  }
  return out;
}

long long COMPLETECOUNT(xb::TWorkArea& area, const std::vector<std::string>& aFields) {
  const std::vector<int> pos = Positions(area, aFields);
  const double miss = MISSINGCODE();
  long long n = 0;
  TRecordPass pass(area);
  // Every record of the table is tested, hidden ones included, and a record with any field equal
  // to the code is not counted.
  pass.ForEveryRecord([&] {
    for (int p : pos) {
      if (FIELDNUM(area, p) == miss) return;
    }
    ++n;
  });
  return n;
}

long long COMPLETERECORDCOUNT(xb::TWorkArea& area, const std::vector<std::string>& aNumFields,
                              const std::vector<std::string>& aTextFields) {
  const std::vector<int> num = Positions(area, aNumFields), text = Positions(area, aTextFields);
  const double miss = MISSINGCODE();
  long long n = 0;
  TRecordPass pass(area);
  // ForEach is used here, unlike COMPLETECOUNT, so only records that SET DELETED and the filter
  // let through can count.
  pass.ForEach([&] {
    for (int p : num) {
      if (FIELDNUM(area, p) == miss) return;
    }
    for (int p : text) {
      // A text field that is empty after right trim, or is not text at all, excludes the record.
      if (FIELDTEXT(area, p).empty()) return;
    }
    ++n;
  });
  return n;
}

std::vector<double> COLUMNOF(const std::vector<std::vector<double>>& aRows, std::size_t j) {
  std::vector<double> out;
  out.reserve(aRows.size());
  // Every row must have an element j; the result keeps the rows' order.
  for (const auto& r : aRows) out.push_back(r[j]);
  return out;
}

// ---- single fields ----------------------------------------------------------------------------------------

bool ISSAFEFIELDNAME(const std::string& cName) {
  if (cName.empty()) return false;
  for (std::size_t i = 0; i < cName.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(cName[i]);
    // A lead byte from 0x81 to 0xFE with a following byte accepts the pair without checking the
    // trail byte. A lead byte in the last position falls through to the letter test and fails.
    if (c >= 0x81 && c <= 0xFE && i + 1 < cName.size()) {
      ++i;  // the trail byte of a double-byte character
      continue;
    }
    // A digit is allowed anywhere except first: "A1" passes and "1A" fails.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (i > 0 && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

char FIELDTYPE(xb::TWorkArea& area, const std::string& cName) {
  const int pos = area.FieldPos(cName);
  if (pos <= 0) return 0;
  const char t = area.FieldInfoAt(pos).type;
  // 'F' is reported as 'N' so that callers treat both kinds as numeric.
  return t == 'F' ? 'N' : t;
}

std::string MISSCOND(xb::TWorkArea& area, const std::vector<std::string>& aFields) {
  std::vector<std::string> names;
  for (const std::string& f : aFields) {
    const int pos = area.FieldPos(f);
    if (pos <= 0 || !ISSAFEFIELDNAME(area.FieldName(pos))) {
      xb::ThrowError(xb::KvError(xb::EG_NOVAR, 1003, "Variable does not exist", f, "BASE"));
    }
    // The condition uses the name as the table spells it (FieldName), not the caller's spelling.
    names.push_back(area.FieldName(pos));
  }
  std::string out;
  // For fields X and Y with code -99.99 the result is "X<>-99.99 .AND. Y<>-99.99"; with no fields
  // it is the empty string.
  for (const std::string& n : names) out += (out.empty() ? "" : " .AND. ") + n + "<>" + MISSINGCODETEXT();
  return out;
}

double FIELDNUM(xb::TWorkArea& area, int nPos) { return area.FieldGet(nPos).Num(); }

std::string FIELDTEXT(xb::TWorkArea& area, int nPos) {
  const xb::Value v = area.FieldGet(nPos);
  // A non-text value yields "", so a numeric group field reads as an empty group everywhere
  // FIELDTEXT is used.
  return v.IsText() ? xb::TRIM(v.Str()) : std::string();
}

}  // namespace kv::stats
