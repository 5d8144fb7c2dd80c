// Frequency tables: counts, percentages, Sturges' suggestion and class counts.
#include "stats/descriptive/freq.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"
#include "common/globals.h"
#include "stats/core/chart_seam.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"
#include "stats/core/select_keywords.h"
#include "stats/core/sort_values.h"

namespace kv::stats::descriptive {

namespace xb = kv::xbase;
using kv::common::AVAR;

// Sums the counts before the loop so that each relative frequency divides by the full total. The
// cumulative column is a running sum. For example, counts {2, 3, 5} give a total of 10, relative
// frequencies 0.2, 0.3, 0.5 and cumulative counts 2, 5, 10.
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

// aCategories and aCounts must be at least as long as aNames. The loop stops only once from + 10
// exceeds n, so a multiple of 10 adds a trailing empty chunk. For n = 20 the chunks are 0-9, 10-19
// and an empty one; for n = 25 they are 0-9, 10-19 and 20-24; n = 0 gives one empty chunk.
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

// aCell must be aRows.size() by aCols.size(). Row sums, column sums and N are all built in a
// single pass over the cells, so N equals both the sum of aRowSum and the sum of aColSum.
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

// An empty list returns all zeros. The SD uses n - 1 and stays 0 for a single value. For example,
// {2, 4, 6} gives mean 4, squared deviations 8 and SD sqrt(8 / 2) = 2.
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

// For n = 100 the class count is ROUND(1 + 3.322 x 2) = ROUND(7.644) = 8. With min 3.25 and max 40
// the width is INT(36.75 / 8) + 1 = 5, and the start is 3.25 rounded to the field's decimals.
TSturges STURGES(double n, double nMin, double nMax, int nDec) {
  TSturges s;
  s.nClasses = ROUND(1 + 3.322 * std::log10(n), 0);
  double width = std::floor(XDIV(nMax - nMin, s.nClasses)) + 1;
  s.nStart = ROUND(nMin, std::max(nDec, 0));
  if (nDec > 0) {
    // The minimum's decimal digits follow the whole width: width 5 and minimum 3.25 make 5.25.
    char buf[64];
    // Formats the absolute value of the start, so a negative minimum still yields only its digits.
    // At nDec = 2, 3.25 prints as "3.25" and the digits "25" are glued onto the whole width "5" to
    // give 5.25.
    std::snprintf(buf, sizeof buf, "%.*f", nDec, std::fabs(s.nStart));
    const std::string text(buf);
    const std::string digits = text.substr(text.find('.') + 1);
    std::snprintf(buf, sizeof buf, "%.0f", width);
    width = std::stod(std::string(buf) + "." + digits);
  }
  s.nWidth = width;
  return s;
}

// An empty list returns an Ok table with no classes. A width of 0 or less is refused before the
// growth loop, because that loop could never pass the maximum.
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
  // Grows k until start + width x k lies above the maximum, which guarantees that class k + 1
  // contains the largest value. For values {1, 2, 3, 7}, 2 classes, width 3 and start 1: 1 + 6 = 7
  // is not above 7, so k becomes 3, and 1 + 9 = 10 stops the loop.
  while (nStart + nWidth * k <= nMax) {
    if (++k >= kMaxSample) {
      t.status = TClassStatus::TooManyClasses;
      return t;
    }
  }
  const double n = static_cast<double>(aSorted.size());
  std::size_t pos = 0;
  double lower = nMin, cum = 0;
  // Class i runs from the previous upper bound to start + width x (i - 1). The first class
  // therefore holds every value below the start. Continuing the example, the classes are < 1: 0, <
  // 4: 3, < 7: 0 and < 10: 1. Counting then stops because cum reaches n = 4.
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

// ---- pages ------------------------------------------------------------------------------------------------------

namespace {

// A title wider than nWidth gets no padding and is returned unchanged.
std::string Center(std::string_view cTitle, int nWidth) {
  const int pad = (nWidth - static_cast<int>(cTitle.size())) / 2;
  return std::string(pad > 0 ? static_cast<std::size_t>(pad) : 0, ' ') + std::string(cTitle);
}

// " |" + the texts right-aligned in 10, separated by "|".
std::string Cells(const std::vector<std::string>& a) {
  std::string s = " |";
  for (std::size_t j = 0; j < a.size(); ++j) s += (j ? "|" : "") + PADLEFT(a[j], 10);
  return s;
}

// A percentage cell: two decimals, and a row or column share of the whole sum as "100.0".
std::string Pct(double pct, bool lShare) { return lShare && pct == 100.0 ? "100.0" : NUM(pct, 2); }

}  // namespace

// aTables must run parallel to aNames, one table per variable. Each row prints the shown value
// with its count, the relative frequency to 4 decimals and the cumulative count.
TLines FREQWRITE(const std::vector<std::string>& aNames, const std::vector<TFreqTable>& aTables) {
  TLines o;
  o.Add(Center(L("빈  도  분  석", "F R E Q U E N C Y"), 84));
  o.Blank();
  for (std::size_t v = 0; v < aNames.size(); ++v) {
    const TFreqTable& t = aTables[v];
    o.Add(L("변 수 명: ", "Variable: ") + aNames[v]);
    o.Add(RULE(84));
    o.Blank();
    o.Add(L("집   단", " Group ") + std::string(18, ' ') +
          L("빈    도            상 대 빈 도           누 적 빈 도",
            "Frequency           Relative  F            Cumulative"));
    o.Blank();
    for (std::size_t i = 0; i < t.aShown.size(); ++i) {
      o.Add("  " + ALIGN(t.aShown[i], 20, t.aCount[i], 0, 6) + CELL(t.aRel[i], 4, 22) + CELL(t.aCum[i], 0, 18));
    }
    o.Blank(2);
  }
  return o;
}

TLines CROSSTABWRITE(const TCrossFreq& t, const std::string& cRowField, const std::string& cColField, int nLayout,
                     const std::string& cGroupField, const std::string& cGroupValue, bool lFirstGroup) {
  static const char* const kCaption[][2] = {
      {"관찰값: 수", "Observed: Number"},
      {"관찰값: 수 / 퍼센트(총)", "Observed: Number / Total %"},
      {"관찰값: 수 / 퍼센트(행)", "Observed: Number / Row %"},
      {"관찰값: 수 / 퍼센트(열)", "Observed: Number / Column %"},
      {"관찰값: 수 / 퍼센트(총) / 퍼센트(행) / 퍼센트(열)", "Observed: Number / Total % / Row % / Column %"},
  };
  // Out-of-range layouts are pulled into 1-5, so 0 prints as layout 1 and 7 prints as layout 5.
  const int layout = std::clamp(nLayout, 1, 5);
  TLines o;
  // The title is written once per page: always without a grouping field, and with one only for the
  // first group's section.
  if (cGroupField.empty() || lFirstGroup) {
    o.Add(CenterTitle(L("교 차 분 할 표", "Cross Tabulation")));
    o.Blank();
  }
  if (!cGroupField.empty()) {
    o.Add(L("분류 집단: ", "By Group :") + cGroupField + " = " + cGroupValue);
    o.Blank();
  }
  o.Add(L(kCaption[layout - 1][0], kCaption[layout - 1][1]));
  o.Blank();
  o.Add(L("변수명: 행 - ", "Variables: Row - ") + cRowField + "     " + L("열 - ", "Column - ") + cColField);
  o.Blank();
  const std::size_t r = t.aRows.size(), k = t.aCols.size();
  o.Add(L("행 | 열   ", "Row | Col ") + Cells(t.aCols) + "|    " + L("합 계  ", "Total  "));
  std::string rule = "-";
  // k + 2 segments of ten dashes joined by "+": one for the row-label column, one per column value
  // and one for the total column.
  for (std::size_t j = 0; j < k + 2; ++j) rule += (j ? "+" : "") + std::string(10, '-');
  rule += "-";
  o.Add(rule);
  // Layout 2 adds a total-percent line under each count row, 3 adds a row-percent line, 4 adds a
  // column-percent line, and 5 adds all three in that order.
  const bool lTotal = layout == 2 || layout == 5, lRow = layout == 3 || layout == 5, lCol = layout == 4 || layout == 5;
  for (std::size_t i = 0; i < r; ++i) {
    std::vector<std::string> cnt, tot, rp, cp;
    for (std::size_t j = 0; j < k; ++j) {
      cnt.push_back(NUM(t.aCell[i][j], 0));
      tot.push_back(Pct(t.PctTotal(i, j), false));
      rp.push_back(Pct(t.PctRow(i, j), true));
      cp.push_back(Pct(t.PctCol(i, j), true));
    }
    o.Add(PADLEFT(t.aRows[i], 10) + Cells(cnt) + "|" + PADLEFT(NUM(t.aRowSum[i], 0), 10));
    if (lTotal) o.Add(std::string(10, ' ') + Cells(tot) + "|");
    if (lRow) o.Add(std::string(10, ' ') + Cells(rp) + "|");
    if (lCol) o.Add(std::string(10, ' ') + Cells(cp) + "|");
    o.Add(rule);
  }
  std::vector<std::string> sums;
  for (double c : t.aColSum) sums.push_back(NUM(c, 0));
  o.Add(L("  합 계   ", "  Total   ") + Cells(sums) + "|" + PADLEFT(NUM(t.N, 0), 10));
  o.Blank(2);
  return o;
}

TLines FREQCLASSWRITE(const std::string& cField, const TClassTable& t, double nMax) {
  TLines o;
  o.Add(CenterTitle(L("빈    도    분    석", "F R E Q U E N C Y")));
  o.Blank(2);
  o.Add(L("변 수 명: ", "Variable: ") + cField);
  o.Add(RULE());
  o.Blank();
  o.Add(L("계   급", " Class ") + std::string(12, ' ') +
        L("빈    도            상 대 빈 도           누 적 빈 도", "Frequency           Relative  F            Cumulative"));
  o.Blank();
  // The upper-bound labels are padded to the width of the printed maximum plus one. The count cell
  // shrinks by the same amount (21 - w), so the frequency column stays in a fixed position
  // whatever the label width.
  const int w = static_cast<int>(xb::NSTR(nMax).size()) + 1;
  for (std::size_t i = 0; i < t.aUpper.size(); ++i) {
    o.Add("< " + PADLEFT(xb::NSTR(t.aUpper[i]), w) + CELL(t.aCount[i], 0, 21 - w) + CELL(t.aRel[i], 4, 22) +
          CELL(t.aCum[i], 0, 18));
  }
  o.Blank();
  return o;
}

// ---- data passes and entries ---------------------------------------------------------------------------------------

namespace {

// A value as the one-way table shows it: the empty value "Missing", a number as trimmed text, a logical
// as "T" or "F", a text right-trimmed.
std::string Shown(const xb::Value& v) {
  if (v.IsLogical()) return v.Bool() ? "T" : "F";
  if (v.IsNum()) return xb::NSTR(v);
  if (v.IsDate()) return xb::KV_ALLTRIM(v);
  return xb::TRIM(v.Str());
}

// The distinct values of a field in ascending key order (the empty value first), with their counts over
// the records the table shows.
struct TDistinct {
  // aKeys and aCounts run in parallel.
  std::vector<std::string> aKeys;
  std::vector<double> aCounts;
};
// Scans every record from the top and returns to the record that was current before the scan.
// lLogical and lNumber are overwritten on each record, so after the loop they describe the last
// value read.
TDistinct DISTINCTCOUNTS(xb::TWorkArea& area, const std::string& cField) {
  const int pos = DATAFIELD(area, cField);
  std::map<std::string, double> counts;  // byte order, as the index orders its keys
  bool lLogical = false, lNumber = false;
  std::map<double, std::string> numbers;
  const int64_t nRecNo = area.RecNo();
  for (area.GoTop(); !area.Eof(); area.Skip(1)) {
    const xb::Value v = area.FieldGet(pos);
    lLogical = v.IsLogical();
    lNumber = v.IsNum();
    // Numbers are also keyed by their numeric value. A numeric field is then listed in value
    // order, so "9" comes before "10", whereas the byte-ordered counts map would put "10" first.
    // Two numbers with the same shown text share one count.
    if (lNumber) numbers.emplace(v.Num(), Shown(v));
    counts[lLogical ? (v.Bool() ? "T" : "F") : Shown(v)] += 1;
  }
  area.GoTo(nRecNo);
  TDistinct d;
  if (lNumber) {  // numbers in the order of their values
    for (const auto& [x, text] : numbers) {
      d.aKeys.push_back(text);
      d.aCounts.push_back(counts[text]);
    }
    return d;
  }
  for (const auto& [key, c] : counts) {
    d.aKeys.push_back(key);
    d.aCounts.push_back(c);
  }
  return d;
}

// The counts of one two-way table (rows of {row value, column value[, group value]}), for one group value
// when cGroupValue is given.
TCrossFreq CrossOf(const std::vector<std::vector<std::string>>& rows, const std::vector<std::string>& aRows,
                   const std::vector<std::string>& aCols, const std::string* cGroupValue) {
  std::vector<std::vector<double>> cell(aRows.size(), std::vector<double>(aCols.size(), 0.0));
  for (const auto& r : rows) {
    if (cGroupValue && r[2] != *cGroupValue) continue;
    const auto i = std::lower_bound(aRows.begin(), aRows.end(), r[0]);
    const auto j = std::lower_bound(aCols.begin(), aCols.end(), r[1]);
    if (i == aRows.end() || *i != r[0] || j == aCols.end() || *j != r[1]) continue;
    cell[static_cast<std::size_t>(i - aRows.begin())][static_cast<std::size_t>(j - aCols.begin())] += 1;
  }
  return CROSSFREQ(aRows, aCols, cell);
}

// One numeric chart list per table row, in row order, as the bar chart's series.
xb::ValueArray CountsByRow(const TCrossFreq& t) {
  xb::ValueArray rows;
  for (const auto& r : t.aCell) rows.push_back(CHARTNUMS(r));
  return rows;
}

}  // namespace

// nChart selects the dialog: "freq" for 0, "one x2" otherwise. The field names are copied out of
// AVAR before any data is read.
bool FREQ(bool lReport, int nChart) {
  KVXASK(nChart == 0 ? "freq" : "one x2");
  if (AVAR.empty()) return false;
  kv::common::VAR_NUM = static_cast<int>(AVAR.size());
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return false;
  const std::vector<std::string> names = AVAR;
  std::vector<TFreqTable> tables;
  {
    // The block ends keep's lifetime once every variable has been counted, before the page and the
    // charts are produced. A refusal inside it returns with no page.
    TAreaState keep(*area);
    for (const std::string& f : names) {
      const TDistinct d = DISTINCTCOUNTS(*area, f);
      // A variable with more distinct values than kMaxSample refuses the whole run with alert 43,
      // even when earlier variables were counted without trouble.
      if (d.aKeys.size() > static_cast<std::size_t>(kMaxSample)) {
        ALERTSTAT(43);
        return false;
      }
      std::vector<std::string> shown = d.aKeys;
      for (std::string& s : shown) {
        if (s.empty()) s = "Missing";
      }
      tables.push_back(FREQCOMPUTE(shown, d.aCounts));
    }
  }
  if (lReport) SHOWLINES(FREQWRITE(names, tables));
  std::vector<std::vector<std::string>> cats;
  std::vector<std::vector<double>> counts;
  for (const TFreqTable& t : tables) {
    cats.push_back(t.aShown);
    counts.push_back(t.aCount);
  }
  auto chart = [](const std::string& b, const std::vector<std::string>& n, const std::vector<std::vector<std::string>>& c,
                  const std::vector<std::vector<double>>& k) {
    xb::ValueArray cs, ks;
    for (const auto& x : c) cs.push_back(CHARTTEXTS(x));
    for (const auto& x : k) ks.push_back(CHARTNUMS(x));
    XLCHART(b, {CHARTTEXTS(n), CHARTLIST(cs), CHARTLIST(ks)});
  };
  // Pie and line charts take every variable at once. Bar charts take up to 10 variables per chart,
  // so 25 variables give charts of 10, 10 and 5. The empty trailing chunk that SPLITARRAY can
  // produce is skipped.
  if (nChart == 1 || nChart == 2) {
    chart(nChart == 1 ? "XL_PIE" : "XL_LINE", names, cats, counts);
  } else if (names.size() <= 10) {
    chart("XL_BAR1", names, cats, counts);
  } else {
    for (const TFreqChunk& c : SPLITARRAY(names, cats, counts)) {
      if (!c.aNames.empty()) chart("XL_BAR1", c.aNames, c.aCategories, c.aCounts);
    }
  }
  return true;
}

namespace {

// The rows and columns of a two-way run: refused (alert, nothing) beyond 4096 distinct values.
// The records' values of the fields; TooLarge when the row or column field has more distinct values than
// a table may have (the entry alerts).
TStatus ReadCross(xb::TWorkArea& area, const std::vector<std::string>& aFields, std::vector<std::vector<std::string>>& rows,
                  std::vector<std::string>& aRows, std::vector<std::string>& aCols) {
  rows = TEXTROWS(area, aFields);
  aRows = DISTINCTTEXTS(rows, 0);
  aCols = DISTINCTTEXTS(rows, 1);
  // The empty value counts towards the limit when a record holds it, as the unique index keeps its key.
  auto distinct = [&](std::size_t col, std::size_t n) {
    const bool empty = std::any_of(rows.begin(), rows.end(), [col](const auto& r) { return r[col].empty(); });
    return n + (empty ? 1 : 0);
  };
  const auto limit = static_cast<std::size_t>(kMaxSample);
  if (distinct(0, aRows.size()) > limit || distinct(1, aCols.size()) > limit) return TStatus::TooLarge;
  return TStatus::Ok;
}

}  // namespace

bool FREQ2(int nLayout) {
  if (AVAR.size() < 2) return false;
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return false;
  const std::string cRow = AVAR[0], cCol = AVAR[1];
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> aRows, aCols;
  TCrossFreq t;
  {
    TAreaState keep(*area);
    // A TooLarge status is alerted inside ALERTSTATUS, and the run ends with no page or chart.
    if (!ALERTSTATUS(ReadCross(*area, {cRow, cCol}, rows, aRows, aCols))) return false;
    t = CrossOf(rows, aRows, aCols, nullptr);
  }
  SHOWLINES(CROSSTABWRITE(t, cRow, cCol, nLayout));
  // The final empty text is the group label slot, which FREQ3 fills with "field = value" for each
  // group.
  XLCHART("XL_BAR2", {CHARTTEXT(cRow), CHARTTEXT(cCol), CHARTTEXTS(aRows), CHARTTEXTS(aCols),
                      CHARTLIST(CountsByRow(t)), CHARTTEXT("")});
  return true;
}

bool FREQ3(int nLayout, const std::string& cGroupField) {
  if (AVAR.size() < 2 || cGroupField.empty()) return false;
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return false;
  const std::string cRow = AVAR[0], cCol = AVAR[1];
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> aRows, aCols, aGroups;
  {
    TAreaState keep(*area);
    if (!ALERTSTATUS(ReadCross(*area, {cRow, cCol, cGroupField}, rows, aRows, aCols))) return false;
    // Group values come from the third column. Every group's table is built over the same row and
    // column lists, so a value missing from one group still shows as a row or column of zeros.
    aGroups = DISTINCTTEXTS(rows, 2);
    if (aGroups.size() > static_cast<std::size_t>(kMaxSample)) {
      ALERTSTAT(43);
      return false;
    }
  }
  TLines o;
  std::vector<TCrossFreq> tables;
  // Each group's section is appended to one page, with the title only on g == 0. The tables are
  // kept so that each chart reuses the counts that were printed.
  for (std::size_t g = 0; g < aGroups.size(); ++g) {
    tables.push_back(CrossOf(rows, aRows, aCols, &aGroups[g]));
    o.Append(CROSSTABWRITE(tables.back(), cRow, cCol, nLayout, cGroupField, aGroups[g], g == 0));
  }
  SHOWLINES(o);
  auto labels = [](const std::string& f, const std::vector<std::string>& v) {
    std::vector<std::string> out;
    for (const std::string& x : v) out.push_back(f + " = " + x);
    return out;
  };
  for (std::size_t g = 0; g < aGroups.size(); ++g) {
    XLCHART("XL_BAR2", {CHARTTEXT(cRow), CHARTTEXT(cCol), CHARTTEXTS(labels(cRow, aRows)),
                        CHARTTEXTS(labels(cCol, aCols)), CHARTLIST(CountsByRow(tables[g])),
                        CHARTTEXT(cGroupField + " = " + aGroups[g])});
  }
  return true;
}

void FREQ2ENTRY() {
  // The dialog's answer is the layout number. A nil answer, or fewer than two chosen fields, does
  // nothing.
  const xb::Value v = KVXASK("freq2");
  if (!v.IsNil() && AVAR.size() >= 2) FREQ2(static_cast<int>(v.Num()));
}

void FREQ3ENTRY() {
  const xb::Value v = KVXASK("freq3");
  // The answer must be an array holding the layout first and the grouping field's name second.
  if (v.IsArray() && v.Items().size() >= 2 && AVAR.size() >= 2) {
    FREQ3(static_cast<int>(v.Items()[0].Num()), v.Items()[1].Str());
  }
}

namespace {

// What the "Class" dialog keeps between runs: the last statistics and the three entries it shows.
struct TClassState {
  TClassStat stat;
  double nClasses = 1, nWidth = 1, nStart = 0;
};
// The state is a function-local static, so the typed entries and the last statistics carry over
// from one run to the next. Before any run they are 1 class, width 1 and start 0.
TClassState& ClassState() {
  static TClassState s;
  return s;
}

}  // namespace

bool FREQCLASS() {
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return false;
  std::vector<std::string> offered;
  // Offers only numeric fields whose names pass ISSAFEFIELDNAME. When none qualifies, the dialog
  // is never shown.
  for (int i = 1; i <= area->FieldCount(); ++i) {
    const std::string name = area->FieldName(i);
    if (FIELDTYPE(*area, name) == 'N' && ISSAFEFIELDNAME(name)) offered.push_back(name);
  }
  if (offered.empty()) {
    MSGALERT(L("선택할 변수가 없습니다.", "No fields to select"), L("통계 변수", "Statistical Variables"));
    return false;
  }
  AskFn ask = CurrentAskSeam();
  if (!ask) return false;
  TClassState& st = ClassState();
  const auto text = [](double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    return std::string(buf);
  };
  TAskRequest req{"Class", "Class", "N", offered};
  // Writes each number with up to 15 significant digits, so a width such as 5.25 comes back
  // unchanged when the dialog text is parsed again.
  req.cShown = text(st.nClasses) + " " + text(st.nWidth) + " " + text(st.nStart);
  // The suggestion button: the field's statistics (the table as it was afterwards), then Sturges' rule.
  req.bSuggest = [&](const std::string& cName) -> std::string {
    const int pos = area->FieldPos(cName);
    if (pos <= 0) return "";
    std::vector<double> values;
    {
      TAreaState keep(*area);
      values = FIELDVALUES(*area, area->FieldName(pos));
    }
    SORTVALUES(values);
    const TClassStat stat = CLASSSTAT(values);
    if (stat.n <= 1) {
      ALERTSTAT(42);
      return "";
    }
    const TSturges s = STURGES(stat.n, stat.nMin, stat.nMax, area->FieldInfoAt(pos).dec);
    return text(s.nClasses) + " " + text(s.nWidth) + " " + text(s.nStart);
  };
  const auto reply = ask(req);
  if (!reply || reply->aVar.empty()) return false;
  std::string cField;
  for (const std::string& f : offered) {
    // The chosen name is trimmed and matched case-insensitively against the offered fields. A name
    // that matches none of them ends the run.
    if (xb::UPPER(f) == xb::UPPER(xb::ALLTRIM(reply->aVar[0]))) cField = f;
  }
  if (cField.empty()) return false;
  {
    // The answer is up to three whitespace-separated numbers. Any missing from the end keep their
    // previous values, so "8 5.25" changes the classes and width but keeps the last start. The
    // values are stored before the checks below, so a refused run still remembers them.
    std::istringstream in(reply->cAnswer);
    std::string c, w, s;
    if (in >> c) st.nClasses = xb::VAL(c).Num();
    if (in >> w) st.nWidth = xb::VAL(w).Num();
    if (in >> s) st.nStart = xb::VAL(s).Num();
  }
  // A class count at kMaxSample or above is refused before any data is read.
  if (st.nClasses >= kMaxSample) {
    MSGALERT(MSG(43), L("통계 오류", "Confirm, please"));
    return false;
  }
  std::vector<double> values;
  {
    TAreaState keep(*area);
    values = FIELDVALUES(*area, cField);
  }
  SORTVALUES(values);
  st.stat = CLASSSTAT(values);
  if (st.stat.n <= 1) {
    ALERTSTAT(42);
    return false;
  }
  // Both failure statuses, a non-positive width and too many classes, get the same alert 43.
  const TClassTable t = CLASSCOUNT(values, st.nClasses, st.nWidth, st.nStart);
  if (t.status != TClassStatus::Ok) {
    ALERTSTAT(43);
    return false;
  }
  SHOWLINES(FREQCLASSWRITE(cField, t, st.stat.nMax));
  // The histogram is drawn only for at most 500 classes. It receives the upper bounds, the counts
  // and a list of min, max, mean, SD and width.
  if (t.aUpper.size() <= 500) {
    XLCHART("XL_HISTOGRAM", {CHARTNUMS(t.aUpper), CHARTNUMS(t.aCount),
                             CHARTNUMS({st.stat.nMin, st.stat.nMax, st.stat.nMean, st.stat.nSD, st.nWidth})});
  }
  return true;
}

}  // namespace kv::stats::descriptive
