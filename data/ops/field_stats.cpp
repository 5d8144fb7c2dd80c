// The summaries and conditions of one field of the database window.
#include "data/ops/field_stats.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "common/lang.h"
#include "platform/sys/restrict_alarm.h"
#include "platform/xbase/kept_digits.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"

namespace kv::data::ops {

namespace x = kv::xbase;
using kv::common::SETLANG;

namespace {

// Walks the visible records of the area in its order; the record pointer returns.
template <class F>
void EachVisible(x::TWorkArea& wa, F f) {
  const int64_t keep = wa.RecNo();
  for (wa.GoTop(); !wa.Eof(); wa.Skip()) f();
  wa.GoTo(keep);
}

std::string PadL(const std::string& s, std::size_t n) { return s.size() >= n ? s : std::string(n - s.size(), ' ') + s; }
// PADR: cut or padded to exactly n.
std::string PadR(const std::string& s, std::size_t n) { return s.size() >= n ? s.substr(0, n) : s + std::string(n - s.size(), ' '); }

// Two blanks and the text right-aligned in n, or one blank and the text when it is wider.
std::string Column(const std::string& t, std::size_t n) { return t.size() > n ? " " + t : "  " + PadL(t, n); }

}  // namespace

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
std::string XLITERAL(const std::string& cText) {
  std::string out, piece;
  const auto flush = [&] {
    if (piece.empty()) return;
    out += (out.empty() ? "" : "+") + ("'" + piece + "'");
    piece.clear();
  };
  for (char c : cText) {
    if (c == '\'' || c == '"') {
      flush();
      out += (out.empty() ? "" : "+") + std::string(c == '\'' ? "CHR(39)" : "CHR(34)");
    } else {
      piece += c;
    }
  }
  flush();
  return out.empty() ? "''" : out;
}
KV_RESTRICT_ALARM_ON

std::string SEARCHCOND(const x::FieldInfo& f, const std::string& cText) {
  std::string t = x::ALLTRIM(cText);
  if (t.empty()) return {};
  const std::string lit = XLITERAL(t);
  switch (f.type) {
    case 'N': return lit + " $ STR(" + f.name + ")";
    case 'D': return lit + " $ DTOC(" + f.name + ")";
    case 'C':
    case 'M': return lit + " $ " + f.name;
    case 'L': {
      if (t.find('.') == std::string::npos) t = "." + t + ".";
      return XLITERAL(x::UPPER(t)) + " $ IIF(" + f.name + ", '.T.', '.F.')";
    }
    default: return {};
  }
}

TFieldDesc FLDDESC(x::TWorkArea& wa, int nField, double nSysMis) {
  TFieldDesc d;
  std::vector<double> v;
  EachVisible(wa, [&] {
    const double a = wa.FieldGet(nField).Num();
    if (a != nSysMis) v.push_back(a);
  });
  d.n = static_cast<int64_t>(v.size());
  if (d.n == 0) return d.status = TFieldDesc::Status::NoData, d;
  if (d.n == 1) return d.status = TFieldDesc::Status::TooSmall, d;
  // Two passes: the mean first, then the squared deviations from it. The sums are kept in extended
  // precision (as R keeps them): a double's sum of values of twelve digits before the point reaches past a
  // double's digits after a few thousand records, and lost every value's decimals from there on.
  // A sum of values of n decimals has n decimals: it is rounded to the most any value holds (KEPTSUM), so
  // that the binary rounding of the values and the additions shows in no digit of the sum nor of the mean
  // (-29511.009999999835 for -29511.01).
  long double sum = 0;
  int decimals = 0;
  for (double a : v) {
    sum += a;
    decimals = std::max(decimals, x::KEPTDECIMALS(a));
  }
  sum = x::KEPTSUM(sum, std::min(decimals, static_cast<int>(wa.FieldInfoAt(nField).dec)));
  const long double mean = sum / static_cast<long double>(d.n);
  d.nSum = static_cast<double>(sum);
  d.nMean = static_cast<double>(mean);
  d.nMin = *std::min_element(v.begin(), v.end());
  d.nMax = *std::max_element(v.begin(), v.end());
  long double ss = 0;
  for (double a : v) ss += (a - mean) * (a - mean);
  const double var = static_cast<double>(ss / static_cast<long double>(d.n - 1));
  d.nSD = var > 0 ? std::sqrt(var) : 0.0;
  return d;
}

std::vector<std::string> FLDFREQ(x::TWorkArea& wa, int nField) {
  std::map<std::string, int64_t> counts;
  int64_t total = 0;
  const bool logical = wa.FieldInfoAt(nField).type == 'L';
  EachVisible(wa, [&] {
    const x::Value v = wa.FieldGet(nField);
    ++counts[logical ? std::string(v.Bool() ? "T" : "F") : v.Str()];
    ++total;
  });
  std::vector<std::string> lines;
  if (!x::LMAXARRAY(counts.size())) return lines;
  for (const auto& [value, n] : counts) {
    const std::string shown = !logical && x::ALLTRIM(value).empty() ? SETLANG("결측값", "Missing") : value;
    const std::string share = x::STR(x::Value::Num(static_cast<double>(n) / static_cast<double>(total), 4), 15, 4);
    lines.push_back("  " + PadR(shown, 10) + Column(std::to_string(n), 8) + Column(x::ALLTRIM(share), 15));
  }
  return lines;
}

TFreqData FREQDATA(x::TWorkArea& wa, int nField) {
  std::map<std::string, int64_t> counts;
  EachVisible(wa, [&] {
    const std::string v = x::TRIM(wa.FieldGet(nField).Str());
    if (!x::ALLTRIM(v).empty()) ++counts[v];
  });
  TFreqData d;
  if (!x::LMAXARRAY(counts.size())) return d;
  for (const auto& [value, n] : counts) {
    d.aValues.push_back(value);
    d.aCounts.push_back(static_cast<double>(n));
  }
  return d;
}

namespace {
const std::string kFreqRule(50, '-');
std::string FreqColumns() {
  return SETLANG("집단명            빈   도            상 대 빈 도", "Group           Frequency            Relative F.");
}
}  // namespace

std::string FREQFILETEXT(const std::vector<std::string>& aLines, const std::string& cTitle, const std::string& cField,
                         const std::string& cDate, const std::string& cTime) {
  std::string out = cTitle + "\r\n\r\n" + SETLANG("필드명: ", "Fieldname: ") + cField + "\r\n\r\n" + cDate + PadL(cTime, 12) +
                    "\r\n\r\n" + FreqColumns() + "\r\n" + kFreqRule + "\r\n";
  for (const std::string& l : aLines) out += l + "\r\n";
  return out + kFreqRule + "\r\n";
}

std::vector<std::vector<std::string>> FREQPAGES(const std::vector<std::string>& aLines, const std::string& cTitle,
                                                const std::string& cField, const std::string& cDate,
                                                const std::string& cTime) {
  constexpr std::size_t kPerPage = 50;
  std::vector<std::vector<std::string>> pages;
  std::size_t at = 0;
  do {
    std::vector<std::string> page = {cTitle, SETLANG("필드명: ", "Fieldname: ") + cField, "",
                                     cDate + PadL(cTime, 12) + "     Page " + std::to_string(pages.size() + 1), "",
                                     FreqColumns(), kFreqRule};
    const std::size_t end = std::min(aLines.size(), at + kPerPage);
    page.insert(page.end(), aLines.begin() + static_cast<std::ptrdiff_t>(at), aLines.begin() + static_cast<std::ptrdiff_t>(end));
    page.push_back(kFreqRule);
    pages.push_back(std::move(page));
    at = end;
  } while (at < aLines.size());
  return pages;
}

void BLOCKCLICK(std::vector<long long>& aBlock, long long& nAnchor, long long nClicked, bool lShift, bool lCtrl) {
  if (lShift && nClicked != nAnchor && nAnchor > 0) {
    aBlock.clear();
    for (long long r = std::min(nAnchor, nClicked); r <= std::max(nAnchor, nClicked); ++r) aBlock.push_back(r);
  } else if (lCtrl) {
    const auto it = std::find(aBlock.begin(), aBlock.end(), nClicked);
    if (it == aBlock.end()) aBlock.push_back(nClicked);
    else aBlock.erase(it);
  } else {
    aBlock.clear();
  }
  nAnchor = nClicked;
}

}  // namespace kv::data::ops
