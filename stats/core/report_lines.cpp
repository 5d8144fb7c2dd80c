// The page builder's cells, padding, rules and titles, every number through the xBase formatter.
#include "stats/core/report_lines.h"

#include <algorithm>
#include <cmath>

#include "platform/xbase/kept_digits.h"
#include "platform/xbase/number_format.h"
#include "common/globals.h"
#include "common/lang.h"
#include "stats/core/proc_run.h"

namespace kv::stats {

void SHOWLINES(const TLines& oLines, bool lCumulative) {
  TProcPage page;
  page.Show(oLines, lCumulative);
}

std::string L(std::string_view cKorean, std::string_view cEnglish) { return kv::common::SETLANG(cKorean, cEnglish); }
const std::string& U(std::string_view cUtf8) { return kv::common::CP949TEXT(cUtf8); }
const std::string& MSG(int n) { return kv::common::AMSG_[n]; }

std::string NUM(double x, int nDec) {
  if (!std::isfinite(x)) x = 0.0;
  if (nDec < 0) {
    x = kv::xbase::NumRound(x, nDec);
    nDec = 0;
  }
  // Wide enough for any double at any decimals the reports ask for: the text is never cut to asterisks.
  const std::string s = kv::xbase::FormatNum(x, 400 + nDec, nDec);
  return s.substr(s.find_first_not_of(' '));
}

std::string CELL(double x, int nDec, int nWidth) {
  const std::string t = NUM(x, nDec);
  if (static_cast<int>(t.size()) > nWidth) return " " + t;
  return "  " + std::string(static_cast<std::size_t>(nWidth) - t.size(), ' ') + t;
}

std::string INUM(long long n) { return std::to_string(n); }

std::string TYPEDNUM(double x) {
  // The digits the double keeps and none it does not, at most 8 decimals: 1000000000000.35 read from a field
  // is the double 1000000000000.349975586, whose 8 decimals are binary noise.
  std::string s = kv::xbase::KEPTDIGITS(x, std::min(kv::xbase::KEPTDECIMALS(x), 8));
  if (s.find('.') == std::string::npos) return s;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string ALIGN(std::string_view cLabel, int nWidth, double nValue, int nDec, int nLen, int nSpaces) {
  std::string out(cLabel.substr(0, static_cast<std::size_t>(std::max(nWidth, 0))));
  if (static_cast<int>(out.size()) < nWidth) out.append(static_cast<std::size_t>(nWidth) - out.size(), ' ');
  out += CELL(nValue, nDec, nLen);
  if (nSpaces > 0) out.append(static_cast<std::size_t>(nSpaces), ' ');
  return out;
}

std::string PADTO(std::string_view s, int n) {
  std::string out(s);
  if (static_cast<int>(out.size()) < n) out.append(static_cast<std::size_t>(n) - out.size(), ' ');
  return out;
}

std::string PADLEFT(std::string_view s, int n) {
  std::string out;
  if (static_cast<int>(s.size()) < n) out.assign(static_cast<std::size_t>(n) - s.size(), ' ');
  out += s;
  return out;
}

std::string RULE(int n) { return std::string(static_cast<std::size_t>(n > 0 ? n : 0), '-'); }

std::string CenterTitle(std::string_view cTitle) {
  const int pad = (74 - static_cast<int>(cTitle.size())) / 2;
  std::string out(pad > 0 ? static_cast<std::size_t>(pad) : 0, ' ');
  out.append(cTitle);
  return out;
}

void SAMPLEHEAD(TLines& o) {
  o.Add(L("집 단 명      표본크기         평균값          표준편차         표준오차",
          "Group         Number            Mean             S.D.             S.E.  "));
  o.Blank();
}

std::string SAMPLEROW(std::string_view cLabel, double n, double nMean, double nSD, double nSE) {
  return ALIGN(cLabel, 10, n, 0, 7) + CELL(nMean, 2, 15) + CELL(nSD, 2, 15) + CELL(nSE, 2, 15);
}

}  // namespace kv::stats
