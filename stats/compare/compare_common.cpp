// Report-line helpers, data passes and the normality check shared by the comparison procedures.
#include "stats/compare/compare_common.h"

#include <cmath>
#include <cstdio>

#include <unistd.h>

#include "platform/sys/cp949.h"
#include "platform/xbase/error.h"
#include "shell/common/files.h"
#include "shell/common/globals.h"
#include "shell/common/lang.h"
#include "stats/core/companion.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/page.h"
#include "stats/core/proc_run.h"
#include "stats/core/report_reader.h"

namespace kv::stats::compare {

namespace xb = kv::xbase;

std::string L(std::string_view cKorean, std::string_view cEnglish) { return kv::shell::SETLANG(cKorean, cEnglish); }

std::string V(double x, int nDec, int nWidth) { return ALIGN("", 0, x, nDec, nWidth); }

// Rounds to nDec decimals, then prints exactly that many; a negative nDec prints none. A value
// that rounds to zero (so also -0.0) or is not finite prints as plain zero, so FIX(-0.004, 2)
// gives "0.00", not "-0.00".
std::string FIX(double x, int nDec) {
  double r = ROUND(x, nDec);
  if (r == 0.0 || !std::isfinite(r)) r = 0.0;
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", nDec < 0 ? 0 : nDec, r);
  return buf;
}

std::string INUM(long long n) { return std::to_string(n); }

double SUMOF(const std::vector<double>& a) {
  double s = 0;
  for (double v : a) s += v;
  return s;
}

// The sum of squared deviations about the caller's mean m, which keeps the spread of large values
// that a sum-of-squares-minus-correction formula would lose.
double SSDEV(const std::vector<double>& a, double m) {
  double s = 0;
  for (double v : a) s += (v - m) * (v - m);
  return s;
}

// Prints 8 decimals, then strips trailing zeros and a bare point: 2.5 gives "2.50000000" and then
// "2.5"; 100 gives "100.00000000", then "100." and then "100". The zeros before the point stay
// because stripping stops at '.'.
std::string NUMTEXT(double x) {
  std::string s = FIX(x, 8);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Pads with blanks on the right up to n; a longer string is returned whole, never cut.
std::string PADTO(std::string_view s, int n) {
  std::string out(s);
  if (static_cast<int>(out.size()) < n) out.append(static_cast<std::size_t>(n) - out.size(), ' ');
  return out;
}

// Right-aligns in the same way: blanks go in front, and a longer string is kept whole.
std::string PADLEFT(std::string_view s, int n) {
  std::string out;
  if (static_cast<int>(s.size()) < n) out.assign(static_cast<std::size_t>(n) - s.size(), ' ');
  out += s;
  return out;
}

std::string RULE(int n) { return std::string(static_cast<std::size_t>(n), '-'); }

const std::string& MSG(int n) { return kv::shell::AMSG_[n]; }

void SHOWLINES(const TLines& oLines) {
  TProcPage page;
  for (const std::string& s : oLines.a) page.Add(s);
  page.Show();
}

std::optional<TNormal> SHAPIRO(const std::vector<double>& aValues) {
  const std::string cNotAppropriate = L("표본이 적절하지 못합니다.", "Sample is not appropriate.");
  const std::string cFolder = kv::shell::DIRPRG() + "/";
  const std::string cIn = kv::shell::CGETNEWFILENAME("_TMP_", "DAT");
  // The output name is only requested once the input name was obtained.
  const std::string cOut = cIn.empty() ? std::string() : kv::shell::CGETNEWFILENAME("_TMP_", "OUT");
  if (cIn.empty() || cOut.empty()) {
    // An input name without an output name is erased before the alert.
    if (!cIn.empty()) kv::shell::KV_ERASE(cFolder + cIn);
    MSGALERT(cNotAppropriate, MSG(57));
    return std::nullopt;
  }
  const std::string cInPath = cFolder + cIn, cOutPath = cFolder + cOut;

  // n and the test letter, then the values in record order. Each value is written with every digit it
  // holds, so the companion tests the data as stored and not a copy rounded to the display decimals.
  bool lWritten = false;
  if (const int h = kv::shell::KV_FOPEN(cInPath, 1); h >= 0) {
    // The first line is the count and the test letter; each value then goes on its own line.
    lWritten = kv::shell::FWRITELN(h, INUM(static_cast<long long>(aValues.size())) + " S");
    char buf[64];
    for (double x : aValues) {
      std::snprintf(buf, sizeof buf, "%.15g ", x);
      lWritten = lWritten && kv::shell::FWRITELN(h, buf);
    }
    // close is called before lWritten is tested, so the handle is closed even after a failed
    // write, and a failed close also counts as unwritten.
    lWritten = ::close(h) == 0 && lWritten;
  }
  // The companion gets both paths converted from CP949 to UTF-8.
  if (lWritten) KVMULTI("normal", kv::sys::Cp949ToUtf8(cInPath), kv::sys::Cp949ToUtf8(cOutPath));

  // An empty or missing output is the companion's failure; a successful run's files stay for the exit sweep.
  const auto p = lWritten ? TXT2STAT(cOutPath, "p-value") : std::nullopt;
  // The statistic is only looked for once a p-value was found.
  const auto w = p ? TXT2STAT(cOutPath, "Shapiro-Wilk") : std::nullopt;
  const auto nP = p ? StatAt(*p, 0, 2) : std::nullopt;
  const auto nW = w ? StatAt(*w, 0, 2) : std::nullopt;
  if (!nP || !nW) {
    kv::shell::KV_ERASE(cInPath);
    kv::shell::KV_ERASE(cOutPath);
    MSGALERT(cNotAppropriate, MSG(57));
    return std::nullopt;
  }
  // W comes first, then its P.
  return TNormal{*nW, *nP};
}

namespace {

// The field's name as the table spells it, refused when it could not be written into an expression.
std::string SafeName(xb::TWorkArea& area, const std::string& cField) {
  const int pos = area.FieldPos(cField);
  // A position of 0 or less, or a name ISSAFEFIELDNAME rejects, throws EG_NOVAR before any index
  // is built.
  if (pos <= 0 || !ISSAFEFIELDNAME(area.FieldName(pos))) {
    xb::ThrowError(xb::KvError(xb::EG_NOVAR, 1003, "Variable does not exist", cField, "BASE"));
  }
  // The name is read back by position, so it is the table's spelling and not the caller's.
  return area.FieldName(pos);
}

}  // namespace

std::vector<double> FIELDVALUES(xb::TWorkArea& area, const std::string& cField, const std::string& cFolder) {
  std::vector<double> out;
  for (const auto& row : COMPLETEROWS(area, {cField}, {}, cFolder)) out.push_back(row[0]);
  return out;
}

std::vector<std::vector<double>> COMPLETEROWS(xb::TWorkArea& area, const std::vector<std::string>& aFields,
                                              const std::vector<std::string>& aAll, const std::string& cFolder) {
  std::vector<int> pos;
  for (const std::string& f : aFields) {
    // Every field is checked before the pass, so one bad name stops it with no rows read.
    SafeName(area, f);
    pos.push_back(area.FieldPos(f));
  }
  // Keyed on RECNO(), so rows come back in record order. The missing-value filter covers aAll when
  // it is given: callers can then read a few fields over the cases complete in a wider set.
  TTempIndex idx(area, "RECNO()", MISSCOND(area, aAll.empty() ? aFields : aAll), false, cFolder);
  std::vector<std::vector<double>> rows;
  idx.ForEach([&] {
    std::vector<double> r;
    // The columns follow the order of aFields.
    for (int p : pos) r.push_back(FIELDNUM(area, p));
    rows.push_back(std::move(r));
  });
  return rows;
}

std::vector<std::vector<double>> GROUPVALUES(xb::TWorkArea& area, const std::string& cNum, const std::string& cGroup,
                                             const std::vector<std::string>& aValues) {
  const std::string num = SafeName(area, cNum);
  const std::string grp = SafeName(area, cGroup);
  const int nPos = area.FieldPos(num);
  // Records with a missing numeric value or an empty group value are left out of the group index.
  TTempIndex idx(area, grp, MISSCOND(area, {num}) + " .AND. !EMPTY(" + grp + ")");
  std::vector<std::vector<double>> out;
  // There is one vector per listed value, in the order of aValues. A value with no records gives
  // an empty vector, and a value listed twice is read twice.
  for (const std::string& v : aValues) {
    std::vector<double> vals;
    idx.ForGroup(grp, v, [&] { vals.push_back(FIELDNUM(area, nPos)); });
    out.push_back(std::move(vals));
  }
  return out;
}

}  // namespace kv::stats::compare
