// Cross-tabulation engine: the table, its independence and trend tests and the paired 2 x 2 tests.
#include "stats/core/crosstab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "common/globals.h"
#include "common/lang.h"
#include "platform/sys/restrict_alarm.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/page.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"

namespace kv::stats {

namespace {

using kv::common::AMSG_;

// Any language setting other than 2 counts as Korean. Here that only picks CritLine's column
// width.
bool Korean() { return kv::common::NOW_LANG != 2; }
// Counts are rounded to the nearest whole number: W10 right-aligns them in 10 columns, Int prints
// them bare.
std::string W10(double n) { return PADLEFT(std::to_string(static_cast<long long>(std::llround(n))), 10); }
std::string Int(double n) { return std::to_string(static_cast<long long>(std::llround(n))); }

// " |" + cells right-aligned in 10, separated by "|".
KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
std::string Cells(const std::vector<std::string>& a) {
  std::string s = " |";
  for (std::size_t j = 0; j < a.size(); ++j) s += (j ? "|" : "") + PADLEFT(a[j], 10);
  return s;
}
KV_RESTRICT_ALARM_ON

std::string Pct(double part, double whole, bool lHundredShort) {
  // A whole of 0 gives 0 % rather than a division by zero.
  const double p = whole == 0 ? 0 : part * 100 / whole;
  // Row and column percentages (lHundredShort) of a cell that fills its whole nonzero row or
  // column print as "100.0". That is one digit narrower than the two-decimal form.
  if (lHundredShort && part == whole && whole != 0) return "100.0";
  return NUM(p, 2);
}

// These are the n ln n terms that LOG_LR sums; any count of 0 or below adds nothing.
double Lgn(double n) { return n > 0 ? n * std::log(n) : 0.0; }  // 0 ln 0 = 0

// The statistic is padded to width w and followed by its df. The default is 2 decimals; the
// McNemar page asks for 4.
std::string StatLine(const std::string& cExtra, const std::string& cSym, double stat, int w, int df, int dec = 2) {
  return AMSG_[23] + cExtra + U(cSym) + PADTO(NUM(stat, dec), w) + AMSG_[24] + " df = " + std::to_string(df);
}
// The critical value is padded to 12 columns in Korean and to wEn in English. wEn is 15 by default
// and 16 on the McNemar page.
std::string CritLine(double crit, double p, int wEn = 15) {
  return AMSG_[25] + U(" x²= ") + PADTO(NUM(crit, 2), Korean() ? 12 : wEn) + AMSG_[21] + " P = " + NUM(p, 4);
}
// Appends AMSG_[26] when significant, AMSG_[27] otherwise. lGroups changes only the English
// wording; both Korean texts are the same.
std::string Relation(bool lSig, bool lGroups = false) {
  return AMSG_[22] +
         (lGroups ? L(" 두 변수 (열과 행) 간에 유의한 연관성이 ", " The relation of two groups is ")
                  : L(" 두 변수 (열과 행) 간에 유의한 연관성이 ", " The relation of two variables is ")) +
         AMSG_[lSig ? 26 : 27];
}

// P of the 2 x 2 table with first cell a under the margins.
double TableP(double a, double r1, double r2, double c1, double c2, double n) {
  // The margins fix the other three cells: b = r1 - a, c = c1 - a, d = r2 - c. The result is the
  // hypergeometric r1! r2! c1! c2! / (n! a! b! c! d!). Example: margins 2, 2, 2, 2 with a = 1 give
  // 16 / 24 = 0.6667.
  const double b = r1 - a, c = c1 - a, d = r2 - c;
  return FACT(static_cast<int>(r1)) * FACT(static_cast<int>(r2)) / FACT(static_cast<int>(n)) *
         FACT(static_cast<int>(c1)) / FACT(static_cast<int>(a)) * FACT(static_cast<int>(c2)) /
         FACT(static_cast<int>(b)) / FACT(static_cast<int>(c)) / FACT(static_cast<int>(d));
}

}  // namespace

// Recomputes the row sums, column sums and total from aTable. The column count comes from the
// first row, so every row must be that long. Call it after filling aTable and before anything
// reads the margins.
void TCrossTable::Sum() {
  aRowSums.assign(aTable.size(), 0);
  aColSums.assign(aTable.empty() ? 0 : aTable[0].size(), 0);
  nN = 0;
  for (std::size_t i = 0; i < aTable.size(); ++i) {
    for (std::size_t j = 0; j < aTable[i].size(); ++j) {
      aRowSums[i] += aTable[i][j];
      aColSums[j] += aTable[i][j];
      nN += aTable[i][j];
    }
  }
}

// G = 2 (N ln N + sum n ln n - sum c ln c - sum r ln r). Example: a 2 x 2 of 10, 0 / 0, 10 leans
// positive, so h = -0.5 corrects it to 9.5, 0.5 / 0.5, 9.5 before summing.
std::optional<double> LOG_LR(const TCrossTable& t) {
  std::vector<std::vector<double>> n = t.aTable;
  const std::size_t r = n.size(), k = r ? n[0].size() : 0;
  if (r == 2 && k == 2) {
    // Half a count toward independence, in whichever direction the table leans; the two moves are
    // exclusive so that the result does not depend on the order of the rows or columns.
    const double det = n[0][0] * n[1][1] - n[0][1] * n[1][0];
    const double h = det < 0 ? 0.5 : det > 0 ? -0.5 : 0.0;
    // Adding h on the diagonal and taking it off the other two cells leaves every row and column
    // sum unchanged. That is why the margins of t can still be used below.
    n[0][0] += h, n[1][1] += h, n[0][1] -= h, n[1][0] -= h;
  } else {
    // In larger tables a zero cell leaves G without a value. The caller then gets no G, and
    // CROSSWRITE prints no G section.
    for (const auto& row : n) {
      for (double v : row) {
        if (v == 0) return std::nullopt;
      }
    }
  }
  double g = Lgn(t.nN);
  for (const auto& row : n) {
    for (double v : row) g += Lgn(v);
  }
  for (double c : t.aColSums) g -= Lgn(c);
  for (double s : t.aRowSums) g -= Lgn(s);
  return 2 * g;
}

// Columns and rows are scored 1, 2, .... The result is N r², where r is the count-weighted
// correlation of the two scores; with lMH the factor is N - 1 instead. Example: 5, 0 / 0, 5 has r
// = 1, giving 10, or 9 with lMH.
double CROSSTREND(const TCrossTable& t, bool lMH) {
  double sx = 0, sxx = 0, sy = 0, syy = 0, sxy = 0;
  for (std::size_t j = 0; j < t.aColSums.size(); ++j) {
    sx += (j + 1.0) * t.aColSums[j];
    sxx += (j + 1.0) * (j + 1.0) * t.aColSums[j];
  }
  for (std::size_t i = 0; i < t.aRowSums.size(); ++i) {
    sy += (i + 1.0) * t.aRowSums[i];
    syy += (i + 1.0) * (i + 1.0) * t.aRowSums[i];
    for (std::size_t j = 0; j < t.aColSums.size(); ++j) sxy += (i + 1.0) * (j + 1.0) * t.aTable[i][j];
  }
  const double N = t.nN;
  const double num = (sxy - sx * sy / N) * (sxy - sx * sy / N);
  return (lMH ? N - 1 : N) * XDIV(num, (sxx - sx * sx / N) * (syy - sy * sy / N));
}

// Needs a 2 x 2 table. The first cell a can range from lo = max(0, r1 - c2) to hi = min(r1, c1),
// and each value of a is one table under the same margins.
TFisher FISHERTAILS(const TCrossTable& t) {
  const auto& n = t.aTable;
  const double r1 = t.aRowSums[0], r2 = t.aRowSums[1], c1 = t.aColSums[0], c2 = t.aColSums[1], N = t.nN;
  const double a0 = n[0][0];
  const double lo = std::max(0.0, r1 - c2), hi = std::min(r1, c1);
  // The pivot is the smallest cell: a and d fall with a, b and c rise with it.
  const double cells[4] = {n[0][0], n[0][1], n[1][0], n[1][1]};
  // On tied counts min_element takes the first cell, so a counts ahead of b, c and d.
  const int piv = static_cast<int>(std::min_element(cells, cells + 4) - cells);
  // For a pivot at a or d, lowering a shrinks it. For a pivot at b or c, raising a does.
  const double down = (piv == 0 || piv == 3) ? -1.0 : 1.0;  // the step of a that makes the pivot smaller
  const double pObs = TableP(a0, r1, r2, c1, c2, N);
  // Walks a from the observed table (or one step past it), in one direction, up to the end of its
  // range. With lBelowOnly it adds only tables below pObs by more than a relative 1e-9, so
  // rounding noise does not count as a tie.
  auto tail = [&](double step, bool lInclusive, bool lBelowOnly) {
    double s = 0;
    for (double a = lInclusive ? a0 : a0 + step; a >= lo && a <= hi; a += step) {
      const double p = TableP(a, r1, r2, c1, c2, N);
      if (!lBelowOnly || p < pObs * (1 - 1e-9)) s += p;
    }
    return s;
  };
  const double tailDown = tail(down, true, false), tailUp = tail(-down, true, false);
  // The one-tailed P is the smaller of the two tails, each including the observed table. away is
  // the direction of the larger tail.
  const double one = std::min(tailDown, tailUp);
  const double away = tailDown <= tailUp ? -down : down;
  // With equal row sums or equal column sums the other tail is taken equal to the one-tailed
  // value. Otherwise it gathers only the tables less likely than the observed one.
  double upper = (r1 == r2 || c1 == c2) ? one : tail(away, false, true);
  TFisher f;
  f.nLower = ROUND(one, 4);
  f.nUpper = ROUND(upper, 4);
  // The two-tailed value is capped at 1, since the observed table can be counted in both tails.
  f.nTwo = std::min(1.0, ROUND(one + upper, 4));
  return f;
}

// Only a zero margin can make a zero expected count; CROS refuses zero margins before the page.
TStatus CROSSSTATUS(const TCrossTable& t) {
  if (t.aTable.size() == 1 || t.aColSums.size() == 1) return TStatus::Ok;  // the page says no test is possible
  for (double rs : t.aRowSums) {
    for (double cs : t.aColSums) {
      if (rs * cs / t.nN == 0) return TStatus::TooSmall;  // an expected count of 0
    }
  }
  return TStatus::Ok;
}

// ALERTSTATUS decides on the status; when it answers false there is no page.
std::optional<TLines> CROSSTAB(const TCrossTable& t, const std::string& cRowName, const std::string& cColName,
                               const std::string& cLabel, bool lLabelled, std::optional<double> nTrend,
                               const std::string& cTest, std::optional<double> nG) {
  if (!ALERTSTATUS(CROSSSTATUS(t))) return std::nullopt;
  return CROSSWRITE(t, CROSSCOMPUTE(t, nTrend, nG), cRowName, cColName, cLabel, lLabelled, cTest);
}

// The expected count of a cell is row sum × column sum / N. Pearson and Yates sums are built
// together, and the page reports Yates only when df is 1. Example: chi 10, N 40 in a 2 x 2 give C
// = sqrt(10/50) = 0.4472 and V = sqrt(10/40) = 0.5.
TCrossResult CROSSCOMPUTE(const TCrossTable& t, std::optional<double> nTrend, std::optional<double> nG) {
  const std::size_t r = t.aTable.size(), k = t.aColSums.size();
  TCrossResult o;
  if (r < 2 || k < 2) return o;  // the page says no test is possible
  o.lTestable = true;
  o.nDF = static_cast<int>((r - 1) * (k - 1));
  const double cells = static_cast<double>(r * k);
  for (std::size_t i = 0; i < r; ++i) {
    for (std::size_t j = 0; j < k; ++j) {
      const double e = t.aRowSums[i] * t.aColSums[j] / t.nN;
      if (e == 0) continue;  // refused before the page (CROSSSTATUS)
      if (e < 5) ++o.nBelow5;
      if (e < 1) ++o.nBelow1;
      const double d = t.aTable[i][j] - e;
      o.nChi += d * d / e;
      // Every cell of a 2 x 2 table lies equally far from its expectation; a table within half a count
      // of independence corrects to 0 (YATESDEV), never to more than its uncorrected sum.
      const double y = YATESDEV(d);
      o.nYates += y * y / e;
    }
  }
  o.nBelow5Pct = o.nBelow5 * 100.0 / cells;
  o.nC = ROUND(std::sqrt(o.nChi / (t.nN + o.nChi)), 4);
  o.nV = ROUND(std::sqrt(o.nChi / t.nN / (std::min(r, k) - 1.0)), 4);
  // Fisher replaces chi-square for df 1 when N <= 20, or when N <= 40 and some expected count is
  // below 5. Example: N 30 with one cell expecting 4 takes Fisher; with all cells at 5 or more it
  // takes Yates.
  o.lFisher = o.nDF == 1 && (t.nN <= 20 || (t.nN <= 40 && o.nBelow5 > 0));
  if (o.lFisher) o.oFisher = FISHERTAILS(t);
  o.nStat = o.nDF == 1 ? o.nYates : o.nChi;
  o.nCrit = CHI005(o.nDF);
  o.nP = CHI_P(o.nStat, o.nDF);
  // Cochran's rule applies beyond df 1. Example: a 2 x 3 table with two expected counts below 5
  // has 33 % of its cells below 5, so it is flagged.
  o.lBroken = o.nDF > 1 && (o.nBelow5Pct >= 20 || o.nBelow1 > 0);
  o.nG = nG;
  if (nG) o.nGP = CHI_P(*nG, o.nDF);
  o.nCrit1 = CHI005(1);
  o.nTrend = nTrend;
  if (nTrend) {
    o.nTrendP = CHI_P(*nTrend, 1);
    // Turns an N r² trend into the (N - 1) r² form. Example: N 10 and trend 10 give 9.
    o.nMH = *nTrend * (t.nN - 1) / t.nN;
    o.nMHP = CHI_P(o.nMH, 1);
    // m is the smaller of the first two row sums when there are more columns than rows, otherwise
    // of the first two column sums. Both sides have at least two, by the check above.
    const double m = k > r ? std::min(t.aRowSums[0], t.aRowSums[1]) : std::min(t.aColSums[0], t.aColSums[1]);
    const double p = m / t.nN;
    o.lEnough = t.nN * p * (1 - p) >= 5;
  }
  return o;
}

// Each row takes four lines (counts with the row total, then total %, row % and column %) and a
// rule. The test sections follow; their order is Fisher or chi-square, then G, then trend.
TLines CROSSWRITE(const TCrossTable& t, const TCrossResult& x, const std::string& cRowName,
                  const std::string& cColName, const std::string& cLabel, bool lLabelled, const std::string& cTest) {
  const std::size_t r = t.aTable.size(), k = t.aColSums.size();
  TLines o;
  o.Add(CenterTitle(L("교 차 분 할 표", "Cross Tabulation")));
  o.Blank();
  o.Add(L("관찰값: 수/퍼센트(총)/퍼센트(행)/퍼센트(열)", "Observed: Number / Total % / Row % / Column %"));
  o.Blank();
  if (lLabelled) o.Add(std::string(17, ' ') + cColName);
  std::vector<std::string> heads;
  for (std::size_t j = 0; j < k; ++j) heads.push_back(lLabelled ? t.aColValues[j] : std::to_string(j + 1));
  o.Add(L("행 | 열   ", "Row | Col ") + Cells(heads) + "|    " + L("합 계  ", "Total  "));
  std::string rule = "-";
  // The rule has k + 2 segments of 10 dashes: one for the label column, one per cell column, one
  // for the total.
  for (std::size_t j = 0; j < k + 2; ++j) rule += (j ? "+" : "") + std::string(10, '-');
  rule += "-";
  o.Add(rule);
  for (std::size_t i = 0; i < r; ++i) {
    std::vector<std::string> cnt, tot, rp, cp;
    for (std::size_t j = 0; j < k; ++j) {
      const double v = t.aTable[i][j];
      cnt.push_back(Int(v));
      tot.push_back(Pct(v, t.nN, false));
      rp.push_back(Pct(v, t.aRowSums[i], true));
      cp.push_back(Pct(v, t.aColSums[j], true));
    }
    // Only the first row's count line carries the row variable's name, and only when labelled.
    o.Add((i == 0 && lLabelled ? PADTO(cRowName, 10) : std::string(10, ' ')) + Cells(cnt) + "|" +
                W10(t.aRowSums[i]));
    o.Add((lLabelled ? PADLEFT(t.aRowValues[i], 10) : W10(i + 1.0)) + Cells(tot) + "|");
    o.Add(std::string(10, ' ') + Cells(rp) + "|");
    o.Add(std::string(10, ' ') + Cells(cp) + "|");
    o.Add(rule);
  }
  std::vector<std::string> sums;
  for (double c : t.aColSums) sums.push_back(Int(c));
  o.Add(L("  합 계   ", "  Total   ") + Cells(sums) + "|" + W10(t.nN));
  o.Blank();
  o.Blank();
  if (!x.lTestable) {
    o.Add(L("주 의: 열(행)의 수가 1개이므로 통계분석을 할 수 없습니다.",
                  "Note : Number of Column(Row) is only 1, statistical analysis is not possible."));
    o.Blank();
    o.Blank();
    return o;
  }

  const int df = x.nDF;
  auto countLines = [&] {
    o.Add(L("기대빈도가 5미만인 난(cell) 수: ", "Number of Cell (Expected N <5): ") + std::to_string(x.nBelow5) +
                " ( " + NUM(x.nBelow5Pct, 0) + "% )");
    o.Add(L("기대빈도가 1미만인 난(cell) 수: ", "Number of Cell (Expected N <1): ") + std::to_string(x.nBelow1));
  };
  auto association = [&] {
    o.Add(L("[연관성 강도]", "[Strength of Association]"));
    o.Blank();
    o.Add(L("분할계수:", "Contingency Coefficient:") + " C = " + NUM(x.nC, 4));
    o.Blank();
    o.Add("Cramer V: V = " + NUM(x.nV, 4));
    o.Blank();
    // V up to 0.3 reads as low, above 0.7 as high, and anything between as moderate.
    o.Add(AMSG_[22] + L(" 두 변수 (열과 행) 간에 연관성이 ", " The strength of association of two variables is ") +
                (x.nV <= 0.3 ? L("낮습니다.", "low") : x.nV > 0.7 ? L("높습니다.", "high") : L("중간입니다.", "moderate")));
  };
  // The nominal correlation page shows only the strength of association, with no test.
  if (cLabel == "Nominal Correlation") {
    o.Blank();
    association();
    return o;
  }

  // Fisher prints whenever it was chosen, whatever cTest is. The chi-square section prints only
  // for an empty cTest, "chi2" or "xtab".
  const bool lChiWord = cTest.empty() || cTest == "chi2" || cTest == "xtab";
  if (x.lFisher) {
    const TFisher& f = x.oFisher;
    o.Add(CenterTitle("Fisher Exact Test"));
    o.Blank();
    o.Add(RULE());
    countLines();
    o.Blank();
    o.Add(L("FISHER 정확 확률: 하단 확률 = ", "Probability: Lower Tailed = ") + NUM(f.nLower, 4) +
                L("  상단 확률 = ", "  Upper Tailed = ") + NUM(f.nUpper, 4));
    o.Add(L("단측 검정:", "One-tailed:") + " P = " + NUM(f.nLower, 4) + L("   양측 검정:", "   Two-tailed:") +
                " P = " + NUM(f.nTwo, 4));
    o.Blank();
    o.Add(Relation(f.nTwo < 0.05, true));
    o.Blank();
  } else if (lChiWord) {
    o.Add("[ Chi-Square Test ]");
    o.Blank();
    countLines();
    o.Blank();
    if (df == 1) {
      o.Add(StatLine(L("  (연속수정) ", " (Yates Corr)"), " x²= ", x.nStat, 12, df));
    } else {
      o.Add(StatLine("", " x²= ", x.nStat, 25, df));
    }
    o.Add(CritLine(x.nCrit, x.nP));
    o.Blank();
    // The verdict compares the statistic with the 0.05 critical value, not the P value. A table
    // flagged by Cochran's rule gets advice in its place.
    if (!x.lBroken) {
      o.Add(Relation(x.nStat > x.nCrit));
    } else {
      o.Blank();
      o.Add(L("[Cochran  법칙]: Chi-Square 검정법 적용시 문제점", "Cochran Rule:"));
      o.Add("(1) " + L("20%보다 많은 난(cell)이 기대빈도가 5 미만.", "More than 20% of the expected values are <5."));
      o.Add("(2) " + L("기대빈도가 1미만인 난(cell)이 있을 경우.", "The expected value is less than 1."));
      o.Blank();
      o.Add(L("제  안: (1) 기대빈도가 작은 인접한 범주를 결합하십시오.", "Suggestion: (1) Combine the adjacent cell."));
      o.Add(L("        (2) 로그 우도비검정을 시행하십시오.", "            (2) Log-Likelihood Ratio test is recommended."));
    }
    o.Blank();
    o.Blank();
    association();
    o.Blank();
    o.Blank();
  }

  // G prints for "G Test", and for "xtab" on tables other than 2 x 2, provided a G value was
  // given.
  if (x.nG && (cTest == "G Test" || (cTest == "xtab" && !(r == 2 && k == 2)))) {
    o.Add("[ Log-Likelihood Ratio Test (G Test) ]");
    o.Blank();
    o.Add(StatLine("", " G²= ", *x.nG, 25, df));
    o.Add(CritLine(x.nCrit, x.nGP));
    o.Blank();
    o.Add(Relation(*x.nG > x.nCrit));
    o.Blank();
    o.Blank();
  }

  if (x.nTrend && (cTest == "trend" || cTest == "MH Trend" || cTest == "xtab")) {
    const double crit = x.nCrit1;
    auto linear = [&](double s) {
      return AMSG_[22] + L(" 두 변수 (열과 행) 간에 유의한 선형추세(linear trend)가 ", " The linear trend is ") +
             AMSG_[s > crit ? 26 : 27];
    };
    // "MH Trend", and "xtab" with more than two rows and columns, print the single trend
    // statistic. The other trend cases print the N - 1 form as Mantel-Haenszel and the N form as
    // Cochran-Armitage.
    if (cTest == "MH Trend" || (cTest == "xtab" && r > 2 && k > 2)) {
      o.Add("[ Mantel-Haenszel Trend Test ]");
      o.Blank();
      o.Add(StatLine("", " x²= ", *x.nTrend, 25, 1));
      o.Add(CritLine(crit, x.nTrendP));
      o.Blank();
      o.Add(linear(*x.nTrend));
      o.Blank();
      o.Blank();
    } else {
      const std::string note = L("주  의: 독립변수가 이항변수, 종속변수가 명목형 순위변수이어야 합니다.",
                                 "Note: Dependent variable should be a categorical ordinal.");
      o.Add("[ Mantel-Haenszel Chi-Square Test for Trend ]");
      o.Blank();
      o.Add(StatLine("", " x²= ", x.nMH, 25, 1));
      o.Add(CritLine(crit, x.nMHP));
      o.Blank();
      o.Add(x.lEnough ? linear(x.nMH)
                          : AMSG_[22] + L(" 최소 표본크기가 적어 Chi-Square 추세분석을 할 수 없습니다.",
                                          " The sample is not enough for chi-square test for trend."));
      o.Blank();
      o.Add(note);
      o.Blank();
      o.Blank();
      o.Add("[ Cochran-Armitage Test for Trend ]");
      o.Blank();
      o.Add(StatLine("", " x²= ", *x.nTrend, 25, 1));
      o.Add(CritLine(crit, x.nTrendP));
      o.Blank();
      o.Add(x.lEnough ? linear(*x.nTrend)
                          : AMSG_[22] + L(" 최소 표본크기가 적어 추세분석을 할 수 없습니다.",
                                          " The sample is not enough for trend analysis."));
      o.Blank();
      o.Add(note);
    }
  }
  return o;
}

// Only the two discordant cells b and c matter. Below 10 changes, P is the exact two-sided
// binomial: 2 × sum C(m, i) for i up to min(b, c), divided by 2^m and capped at 1. Example: b 1, c
// 4 give 2 × 6 / 32 = 0.375.
TPairResult PAIR2COMPUTE(const TCrossTable& t) {
  TPairResult x;
  const double b = t.aTable[0][1], c = t.aTable[1][0], m = b + c;
  x.lBinom = m < 10;
  if (x.lBinom) {
    double p = 0;
    const int mi = static_cast<int>(m);
    // m stays below 10 here, where FACT is exact.
    for (int i = 0; i <= static_cast<int>(std::min(b, c)); ++i) p += FACT(mi) / (FACT(i) * FACT(mi - i));
    x.nP = std::min(1.0, 2 * p / std::pow(2.0, m));
    x.lSig = x.nP < 0.05;
  } else {
    // Under no change b is binomial (m, 1/2): the corrected deviation of b from m / 2 over its variance m / 4,
    // which is (|b - c| - 1)^2 / m wherever b and c differ, and 0 where they do not (YATESDEV).
    const double y = YATESDEV(b - m / 2);
    // Example: b 15, c 5 give m 20 and (10 - 1)^2 / 20 = 4.05.
    x.nChi = y * y / (m / 4);
    x.nCrit = CHI005(1);
    x.nP = CHI_P(x.nChi, 1);
    x.lSig = x.nChi > x.nCrit;
  }
  return x;
}

TLines PAIR2WRITE(const TCrossTable& t, const TPairResult& x, const std::string& cRowName,
                  const std::string& cColName, bool lLabelled) {
  TLines o;
  o.Add(CenterTitle((x.lBinom ? std::string("BINOMIAL ") : std::string("McNemar ")) + L("검정법", "Test")));
  o.Blank();
  o.Add(L("관찰값:         표본크기  = ", "Observed        Total No. = ") + Int(t.nN));
  o.Blank();
  // Without labels the names are ten blanks, and the rows and columns print as numbered texts.
  const std::string rowName = lLabelled ? cRowName : std::string(10, ' ');
  const std::string colName = lLabelled ? cColName : std::string(10, ' ');
  const std::string c1 = lLabelled ? t.aColValues[0] : L("1 열", "Col 1");
  const std::string c2 = lLabelled ? t.aColValues[1] : L("2 열", "Col 2");
  const std::string r1 = lLabelled ? t.aRowValues[0] : L("1 행", "Row 1");
  const std::string r2 = lLabelled ? t.aRowValues[1] : L("2 행", "Row 2");
  const std::string grid = "+-------------+-------------+";
  o.Add(std::string(20, ' ') + colName);
  o.Add(std::string(20, ' ') + PADTO(c1, 15) + c2);
  o.Add(PADTO(rowName, 18) + grid);
  for (int i = 0; i < 2; ++i) {
    o.Add("   " + PADTO(i == 0 ? r1 : r2, 15) + "+" + W10(t.aTable[i][0]) + "   + " + W10(t.aTable[i][1]) + "  +");
    o.Add(std::string(18, ' ') + grid);
  }
  o.Blank();
  if (x.lBinom) {
    o.Add(AMSG_[21] + " P = " + NUM(x.nP, 4));
    o.Blank();
  } else {
    o.Add(StatLine("", " x²= ", x.nChi, 25, 1, 4));
    o.Add(CritLine(x.nCrit, x.nP, 16));
    o.Blank();
  }
  o.Add(AMSG_[22] + L(" 두 변수 간에 유의한 변화가 ", " The difference between two group is ") + AMSG_[x.lSig ? 26 : 27]);
  return o;
}

// Without labels it also sets kv::common::AVAR to two blank names.
TLines PAIR2COMP(const TCrossTable& t, const std::string& cRowName, const std::string& cColName, bool lLabelled) {
  TLines o = PAIR2WRITE(t, PAIR2COMPUTE(t), cRowName, cColName, lLabelled);
  if (!lLabelled) kv::common::AVAR = {std::string(10, ' '), std::string(10, ' ')};
  return o;
}

// Labels are used only when both label lists hold exactly two texts. AVAR ends blank in every
// case.
TLines MCNEMARX(const std::vector<std::vector<double>>& aTable, const std::vector<std::string>& aColLabels,
                const std::vector<std::string>& aRowLabels) {
  TCrossTable t;
  t.aTable = aTable;
  t.Sum();
  const std::string blank(10, ' ');
  const bool lLabelled = aColLabels.size() == 2 && aRowLabels.size() == 2;
  if (lLabelled) {
    t.aColValues = aColLabels;
    t.aRowValues = aRowLabels;
  }
  TLines o = PAIR2COMP(t, blank, blank, lLabelled);
  kv::common::AVAR = {blank, blank};
  return o;
}

// Blanks are trimmed from both ends before comparing. True when the rows hold the column values in
// either order; example: " A", "B" against "B ", "A".
bool LCHECKCELL(const std::string& cRow1, const std::string& cRow2, const std::string& cCol1, const std::string& cCol2) {
  auto trim = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
  };
  const std::string a = trim(cRow1), b = trim(cRow2), c = trim(cCol1), d = trim(cCol2);
  return (a == c && b == d) || (a == d && b == c);
}

bool CROS(const std::string& cRowField, const std::string& cColField, const std::string& cMode,
          const std::string& cLabel, const std::string& cTest) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return false;
  TAreaState keep(*area);
  const int rp = area->FieldPos(cRowField), cp = area->FieldPos(cColField);
  if (rp <= 0 || cp <= 0) return false;
  // One pass over the records (deleted ones hidden): the distinct values and the cell counts.
  std::set<std::string> rowsAll, colsAll;
  std::map<std::pair<std::string, std::string>, double> counts;
  for (const auto& rec : TEXTROWS(*area, {area->FieldName(rp), area->FieldName(cp)})) {
    const std::string& a = rec[0];
    const std::string& b = rec[1];
    rowsAll.insert(a);
    colsAll.insert(b);
    // A record with one empty value adds no count, yet its other value still becomes a row or
    // column. That row or column stays all zero and is refused below.
    if (!a.empty() && !b.empty()) counts[{a, b}] += 1;
  }
  // The limit counts distinct values, including an empty one if it occurred.
  for (const auto* s : {&rowsAll, &colsAll}) {
    if (s->size() > static_cast<std::size_t>(kMaxSample)) {
      ALERTSTAT(43);
      return false;
    }
  }
  TCrossTable t;
  // Rows and columns are built the same way, with empty values dropped. A field left with none is
  // refused, and the alert names that field.
  for (const auto& [s, field] : {std::pair{&rowsAll, cRowField}, std::pair{&colsAll, cColField}}) {
    std::vector<std::string>& dst = s == &rowsAll ? t.aRowValues : t.aColValues;
    for (const std::string& v : *s) {
      if (!v.empty()) dst.push_back(v);
    }
    if (dst.empty()) {
      MSGALERT(field + L(": 비교 집단이 없습니다.", ": No group to compare!"), AMSG_[57]);
      return false;
    }
  }
  // Pairs never seen stay at 0.
  t.aTable.assign(t.aRowValues.size(), std::vector<double>(t.aColValues.size(), 0));
  for (std::size_t i = 0; i < t.aRowValues.size(); ++i) {
    for (std::size_t j = 0; j < t.aColValues.size(); ++j) {
      const auto it = counts.find({t.aRowValues[i], t.aColValues[j]});
      if (it != counts.end()) t.aTable[i][j] = it->second;
    }
  }
  t.Sum();
  TLines lines;
  if (cMode == "Y") {
    if (t.aRowValues.size() != 2 || t.aColValues.size() != 2) {
      MSGALERT(L("행과 열의 수가 모두 2이어야 합니다.", "Row and column number should be two."), AMSG_[57]);
      return false;
    }
    if (!LCHECKCELL(t.aRowValues[0], t.aRowValues[1], t.aColValues[0], t.aColValues[1])) {
      MSGALERT(L("행과 열의 집단이 동일해야 합니다.", "Row and column groups should be same."), AMSG_[57]);
      return false;
    }
    // With no discordant pairs there is no change to test.
    if (t.aTable[0][1] + t.aTable[1][0] == 0) {
      ALERTSTAT(42);
      return false;
    }
    lines = PAIR2COMP(t, area->FieldName(rp), area->FieldName(cp));
  } else {
    // A zero margin sets nN to -1, so the single check below refuses the table.
    for (double s : t.aRowSums) {
      if (s == 0) t.nN = -1;
    }
    for (double s : t.aColSums) {
      if (s == 0) t.nN = -1;
    }
    if (t.nN <= 0) {
      MSGALERT(L("행의 합 또는 열의 합이 0 입니다.", "Sum of row or column is zero.") + "\r\n" +
                   L("인접한 열 또는 행의 범주를 결합하십시오.", "Combine adjacent row or column cells."),
               AMSG_[57]);
      return false;
    }
    // The trend is N r² for "trend" and "xtab", and (N - 1) r² for "MH Trend"; G is computed only
    // for "G Test".
    std::optional<double> trend, g;
    if (cTest == "G Test") g = LOG_LR(t);
    if (cTest == "trend" || cTest == "xtab") trend = CROSSTREND(t, false);
    if (cTest == "MH Trend") trend = CROSSTREND(t, true);
    const auto page = CROSSTAB(t, area->FieldName(rp), area->FieldName(cp), cLabel, true, trend, cTest, g);
    if (!page) return false;
    lines = *page;
  }
  SHOWLINES(lines);
  // The counts as bars, one list of column counts per row.
  kv::xbase::ValueArray rows;
  // Each row of counts becomes one list of column counts for the bar chart.
  for (const auto& row : t.aTable) rows.push_back(CHARTNUMS(row));
  XLCHART("XL_BAR2", {CHARTTEXT(area->FieldName(rp)), CHARTTEXT(area->FieldName(cp)), CHARTTEXTS(t.aRowValues),
                      CHARTTEXTS(t.aColValues), CHARTLIST(std::move(rows)), CHARTTEXT("")});
  return true;
}

}  // namespace kv::stats
