// Frequency tables: counts, percentages, Sturges' suggestion and class counts.
#include "stats/descriptive/freq.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"

namespace kv::stats::descriptive {

TFreqTable FREQCOMPUTE(const std::vector<std::string>& aShown, const std::vector<double>& aCounts) {
  TFreqTable t;
  t.aShown = aShown;
  t.aCount = aCounts;
  for (double c : aCounts) t.nTotal += c;
  double cum = 0;
  for (double c : aCounts) {
    cum += c;
    t.aRel.push_back(XDIV(c, t.nTotal));
    t.aCum.push_back(cum);
  }
  return t;
}

std::vector<TFreqChunk> SPLITARRAY(const std::vector<std::string>& aNames,
                                   const std::vector<std::vector<std::string>>& aCategories,
                                   const std::vector<std::vector<double>>& aCounts) {
  std::vector<TFreqChunk> out;
  const std::size_t n = aNames.size();
  for (std::size_t from = 0;; from += 10) {
    TFreqChunk c;
    for (std::size_t i = from; i < std::min(n, from + 10); ++i) {
      c.aNames.push_back(aNames[i]);
      c.aCategories.push_back(aCategories[i]);
      c.aCounts.push_back(aCounts[i]);
    }
    out.push_back(std::move(c));
    if (from + 10 > n) break;
  }
  return out;
}

double TCrossFreq::PctTotal(std::size_t i, std::size_t j) const { return XDIV(aCell[i][j] * 100.0, N); }
double TCrossFreq::PctRow(std::size_t i, std::size_t j) const { return XDIV(aCell[i][j] * 100.0, aRowSum[i]); }
double TCrossFreq::PctCol(std::size_t i, std::size_t j) const { return XDIV(aCell[i][j] * 100.0, aColSum[j]); }

TCrossFreq CROSSFREQ(const std::vector<std::string>& aRows, const std::vector<std::string>& aCols,
                     const std::vector<std::vector<double>>& aCell) {
  TCrossFreq t;
  t.aRows = aRows;
  t.aCols = aCols;
  t.aCell = aCell;
  t.aRowSum.assign(aRows.size(), 0.0);
  t.aColSum.assign(aCols.size(), 0.0);
  for (std::size_t i = 0; i < aRows.size(); ++i) {
    for (std::size_t j = 0; j < aCols.size(); ++j) {
      t.aRowSum[i] += aCell[i][j];
      t.aColSum[j] += aCell[i][j];
      t.N += aCell[i][j];
    }
  }
  return t;
}

TClassStat CLASSSTAT(const std::vector<double>& aValues) {
  TClassStat s;
  s.n = static_cast<double>(aValues.size());
  if (aValues.empty()) return s;
  s.nMin = *std::min_element(aValues.begin(), aValues.end());
  s.nMax = *std::max_element(aValues.begin(), aValues.end());
  double sum = 0;
  for (double v : aValues) sum += v;
  s.nMean = sum / s.n;
  double ss = 0;
  for (double v : aValues) ss += (v - s.nMean) * (v - s.nMean);
  if (s.n > 1) s.nSD = std::sqrt(ss / (s.n - 1));
  return s;
}

TSturges STURGES(double n, double nMin, double nMax, int nDec) {
  TSturges s;
  s.nClasses = ROUND(1 + 3.322 * std::log10(n), 0);
  double width = std::floor(XDIV(nMax - nMin, s.nClasses)) + 1;
  s.nStart = ROUND(nMin, std::max(nDec, 0));
  if (nDec > 0) {
    // The minimum's decimal digits follow the whole width: width 5 and minimum 3.25 make 5.25.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", nDec, std::fabs(s.nStart));
    const std::string text(buf);
    const std::string digits = text.substr(text.find('.') + 1);
    std::snprintf(buf, sizeof buf, "%.0f", width);
    width = std::stod(std::string(buf) + "." + digits);
  }
  s.nWidth = width;
  return s;
}

TClassTable CLASSCOUNT(const std::vector<double>& aSorted, double nClasses, double nWidth, double nStart) {
  TClassTable t;
  t.nWidth = nWidth;
  if (aSorted.empty()) return t;
  const double nMin = aSorted.front(), nMax = aSorted.back();
  if (!(nWidth > 0)) {
    t.status = TClassStatus::BadWidth;
    return t;
  }
  double k = std::max(nClasses, 0.0);
  if (k >= kMaxSample) {
    t.status = TClassStatus::TooManyClasses;
    return t;
  }
  while (nStart + nWidth * k <= nMax) {
    if (++k >= kMaxSample) {
      t.status = TClassStatus::TooManyClasses;
      return t;
    }
  }
  const double n = static_cast<double>(aSorted.size());
  std::size_t pos = 0;
  double lower = nMin, cum = 0;
  for (double i = 1; i <= k + 1; ++i) {
    const double upper = nStart + nWidth * (i - 1);
    double count = 0;
    while (pos < aSorted.size() && aSorted[pos] < upper) {
      if (aSorted[pos] >= lower) ++count;
      ++pos;
    }
    cum += count;
    t.aUpper.push_back(upper);
    t.aCount.push_back(count);
    t.aRel.push_back(count / n);
    t.aCum.push_back(cum);
    lower = upper;
    if (cum >= n) break;
  }
  return t;
}

}  // namespace kv::stats::descriptive
