// Rank tests for three or more samples: the computations (Kruskal-Wallis, Jonckheere-Terpstra, Friedman,
// Kendall's W). Mid-ranks share the mean of the tied positions; the tie terms are sums of t^3 - t.
#include "stats/compare/rank_many.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/globals.h"
#include "platform/sys/restrict_alarm.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"
#include "stats/core/sort_values.h"

namespace kv::stats::compare {

namespace {

// The value at percentile p of an ascending sample: k = n p / 100; below 1 none (0); a fraction the value
// in position INT(k) + 1; a whole k the mean of positions k and k + 1 (the last value when k = n).
double Percentile(const std::vector<double>& s, int p) {
  // k is computed in whole numbers from n * p, so the fraction test needs no floating point. For n
  // = 8 and p = 25, 200 / 100 gives whole = 2 with no remainder, so the answer is the mean of s[1]
  // and s[2]. For n = 7, 175 leaves a remainder, so the answer is s[1]. For n = 3, whole = 0, so
  // the answer is 0.
  const long long n = static_cast<long long>(s.size());
  const long long whole = n * p / 100;
  if (whole < 1) return 0;
  if ((n * p) % 100 != 0) return s[static_cast<std::size_t>(whole)];
  // With p at most 100, this case is reached only when n * p / 100 equals n, as at p = 100, where
  // s[whole] would read past the end.
  if (whole >= n) return s.back();
  return (s[static_cast<std::size_t>(whole - 1)] + s[static_cast<std::size_t>(whole)]) / 2;
}

// Mid-ranks of aValues in their own order, and the tie term.
TRank MidRanks(const std::vector<double>& aValues) {
  // The indices are sorted by value, the sorted copy is ranked, and each rank goes back to its
  // original slot. For {5, 2, 5}, the order is {1, 0, 2}, the sorted copy is {2, 5, 5} with ranks
  // {1, 2.5, 2.5}, and the result is {2.5, 1, 2.5}.
  std::vector<std::size_t> order(aValues.size());
  std::iota(order.begin(), order.end(), 0);
  // A stable sort keeps equal values in input order, so the scatter below gives the same result on
  // every run.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return aValues[a] < aValues[b]; });
  std::vector<double> sorted;
  for (std::size_t i : order) sorted.push_back(aValues[i]);
  const TRank r = RANK(sorted);
  TRank out;
  out.nTies = r.nTies;
  out.aRanks.assign(aValues.size(), 0);
  for (std::size_t i = 0; i < order.size(); ++i) out.aRanks[order[i]] = r.aRanks[i];
  return out;
}

// The comparisons' P: Z_2P of z times the number of pairs, at most 1.
double PairP(double z, int k) { return std::min(1.0, Z_2P(z) * k * (k - 1) / 2.0); }

// The refusals Friedman's test and Kendall's W share: no record, one, more than 4096, and too few blocks
// for three or four treatments.
TStatus BlockSizeStatus(double n, int k) {
  // The checks run in this order, so an empty or single-row input is refused as such before the
  // size limit or the per-k minimum is checked.
  if (n == 0) return TStatus::NoRecord;
  if (n == 1) return TStatus::TooSmall;
  if (n > kMaxSample) return TStatus::TooLarge;
  // Three treatments need at least three blocks, and four treatments need at least two. Other
  // values of k pass once n is at least 2.
  if ((k == 3 && n <= 2) || (k == 4 && n == 1)) return TStatus::TooSmall;
  return TStatus::Ok;
}

}  // namespace

// The vector is taken by value, so sorting it here leaves the caller's sample untouched.
TBoxStats BOXSTATS(std::vector<double> aValues) {
  TBoxStats b;
  SORTVALUES(aValues);
  b.n = static_cast<double>(aValues.size());
  // An empty sample answers n = 0 with all five numbers left at 0.
  if (aValues.empty()) return b;
  const std::size_t n = aValues.size();
  b.nMin = aValues.front();
  b.nMax = aValues.back();
  // For n = 4, the median is the mean of positions 2 and 3 (indices 1 and 2). For n = 5, it is the
  // value at index 2.
  b.nMedian = n % 2 == 1 ? aValues[n / 2] : (aValues[n / 2 - 1] + aValues[n / 2]) / 2;
  b.nQ1 = Percentile(aValues, 25);
  b.nQ3 = Percentile(aValues, 75);
  return b;
}

TKWResult KWCOMPUTE(const std::vector<std::vector<double>>& aGroups, double nRecords, bool lVariables) {
  TKWResult r;
  r.k = static_cast<int>(aGroups.size());
  // Each refusal sets the status and returns r through the comma operator, so no later field has
  // been computed.
  if (nRecords == 0) return r.status = TStatus::NoRecord, r;
  if (nRecords <= 2) return r.status = TStatus::TooSmall, r;
  // In the variables form, every record is read once per field, so the limit is applied to
  // nRecords * k as well.
  if (nRecords > kMaxSample || (lVariables && nRecords * r.k > kMaxSample)) return r.status = TStatus::TooLarge, r;
  std::vector<double> values;
  std::vector<int> group;
  for (int g = 0; g < r.k; ++g) {
    // An empty group is refused inside the gather loop, before any ranking, so the division by
    // r.n[g] below never meets a zero.
    if (aGroups[g].empty()) return r.status = TStatus::TooSmall, r;
    for (double v : aGroups[g]) {
      values.push_back(v);
      group.push_back(g);
    }
  }
  // All values are ranked together as one pooled sample. group[i] remembers which sample value i
  // came from, so rank sums can be split back per group.
  const TRank ranks = MidRanks(values);
  r.T = ranks.nTies;
  r.N = static_cast<double>(values.size());
  r.R.assign(r.k, 0);
  r.n.assign(r.k, 0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    r.R[group[i]] += ranks.aRanks[i];
    r.n[group[i]] += 1;
  }
  const double N = r.N;
  double sum = 0;
  for (int g = 0; g < r.k; ++g) sum += r.R[g] * r.R[g] / r.n[g];
  // H is 12 Σ(R²/n) / (N(N + 1)) - 3(N + 1). For three groups of two with rank sums 3, 7 and 11,
  // the sum is 89.5, and H = 1074 / 42 - 21 ≈ 4.571.
  r.H = 12 * sum / N / (N + 1) - 3 * (N + 1);
  // The divisor is 1 - T / (N³ - N). With no ties T = 0, so Hc equals H.
  r.Hc = XDIV(r.H, 1 - r.T / (N * N * N - N));
  if (r.k == 3) {
    std::vector<double> sizes = r.n;
    std::sort(sizes.begin(), sizes.end());
    // Three groups totalling 6 or fewer, or 7 with a group of one, are refused outright rather
    // than tested by the chi-square approximation.
    if (N <= 6 || (N == 7 && sizes[0] == 1)) return r.status = TStatus::TooSmall, r;
    // The sorted sizes, smallest first, select the exact critical value for totals from 8 to 15.
    if (N <= 15) {
      r.nSmallCrit = KW_SCORE(static_cast<int>(sizes[0]), static_cast<int>(sizes[1]), static_cast<int>(sizes[2]));
    }
  }
  if (r.nSmallCrit) r.lSmallSig = r.Hc > *r.nSmallCrit;
  r.nDf = r.k - 1;
  r.nChiCrit = CHI005(r.nDf);
  r.lLargeSig = r.Hc > r.nChiCrit;
  r.nP = CHI_P(r.Hc, r.nDf);
  // Dunn's comparisons follow the exact decision when a table value exists, and the chi-square
  // decision otherwise.
  r.lDunn = r.nSmallCrit ? r.lSmallSig : r.lLargeSig;
  // The matrix starts at 1 everywhere, and only the lower triangle (j < i) is overwritten, so the
  // diagonal and upper half stay at 1.
  r.aDunnP.assign(r.k, std::vector<double>(r.k, 1));
  for (int i = 0; i < r.k; ++i) {
    for (int j = 0; j < i; ++j) {
      // z is the gap in mean ranks over sqrt(N(N + 1) / 12 · (1/nᵢ + 1/nⱼ)). For N = 6 with groups
      // of 2 and mean ranks 1.5 and 5.5, z = 4 / sqrt(3.5) ≈ 2.138.
      const double z = std::fabs(r.R[i] / r.n[i] - r.R[j] / r.n[j]) /
                       std::sqrt(N * (N + 1) / 12 * (1 / r.n[i] + 1 / r.n[j]));
      r.aDunnP[i][j] = PairP(z, r.k);
    }
  }
  return r;
}

TJonckheere JONCKHEERE(const std::vector<std::vector<double>>& aGroups) {
  TJonckheere r;
  double N = 0, sum2 = 0, sum3 = 0;
  for (const auto& g : aGroups) {
    const double n = static_cast<double>(g.size());
    N += n;
    sum2 += n * n;
    sum3 += n * n * n;
  }
  for (std::size_t i = 0; i < aGroups.size(); ++i) {
    for (std::size_t j = i + 1; j < aGroups.size(); ++j) {
      for (double x : aGroups[i]) {
        // Only pairs with i < j are counted, so J depends on the listed order of the groups.
        // Reversing that order turns each 1 into a 0 for untied pairs.
        for (double y : aGroups[j]) r.J += x < y ? 1.0 : x == y ? 0.5 : 0.0;
      }
    }
  }
  // E = (N² - Σn²) / 4. For three groups of 2, N = 6 and Σn² = 12, so E = 6.
  r.E = (N * N - sum2) / 4;
  // 2Σn³ + 3Σn² is Σn²(2n + 3). For three groups of 2, V = (36 · 15 - (48 + 36)) / 72 ≈ 6.333.
  r.V = (N * N * (2 * N + 3) - (2 * sum3 + 3 * sum2)) / 72;
  r.Z = XDIV(r.J - r.E, std::sqrt(r.V));
  return r;
}

TJKResult JKCOMPUTE(const std::vector<std::vector<double>>& aGroups) {
  TJKResult r;
  r.k = static_cast<int>(aGroups.size());
  for (const auto& g : aGroups) {
    const double n = static_cast<double>(g.size());
    r.n.push_back(n);
    r.N += n;
  }
  std::vector<double> sizes = r.n;
  std::sort(sizes.begin(), sizes.end());
  // Beyond six groups the sizes are not checked, but a group without a value has nothing to order.
  if (r.N < 6 || sizes.empty() || sizes[0] == 0 || (r.k >= 3 && r.k <= 6 && sizes[0] <= 1)) {
    return r.status = TStatus::TooSmall, r;
  }
  const TJonckheere jk = JONCKHEERE(aGroups);
  r.J = jk.J, r.E = jk.E, r.V = jk.V, r.Z = jk.Z;
  // sizes is sorted, so sizes[2] is the largest of three groups, and the exact table is used only
  // when no group exceeds 8.
  if (r.k == 3 && sizes[2] <= 8) {
    r.nSmallCrit = JK_SCORE(static_cast<int>(sizes[0]), static_cast<int>(sizes[1]), static_cast<int>(sizes[2]));
  } else if (r.k >= 4 && r.k <= 6 && sizes.front() == sizes.back() && sizes.back() <= 6) {
    r.nSmallCrit = JK_SCORE2(r.k, static_cast<int>(sizes[0]));
  }
  if (r.nSmallCrit) r.lSmallSig = std::fabs(r.J) > *r.nSmallCrit;
  // The two-sided P is halved for the one-sided test of an ordered trend. This matches the 1.645
  // cut below, the one-sided 5% point of the normal.
  r.nP = Z_2P(std::fabs(r.Z)) / 2;
  r.lLargeSig = std::fabs(r.Z) > 1.645;
  return r;
}

TFriedmanResult FRIEDMANCOMPUTE(const std::vector<std::vector<double>>& aRows, int k) {
  TFriedmanResult r;
  r.k = k;
  r.n = static_cast<double>(aRows.size());
  // The status is stored and tested in one step, so a refused result still carries k and n.
  if ((r.status = BlockSizeStatus(r.n, k)) != TStatus::Ok) return r;
  r.R.assign(k, 0);
  for (const auto& row : aRows) {
    // Ordinal rank: 1 + earlier fields <= the value + later fields below it; ties then share the mean of
    // their ordinal ranks (the mid-ranks).
    const TRank ranks = MidRanks(row);
    r.T += ranks.nTies;
    for (int j = 0; j < k; ++j) r.R[j] += ranks.aRanks[j];
  }
  const double n = r.n, kk = k;
  double sum = 0;
  for (double x : r.R) sum += x * x;
  // Fr is 12ΣR² / (nk(k + 1)) - 3n(k + 1). For three blocks that all rank the fields 1, 2, 3, R =
  // {3, 6, 9}, so Fr = 1512 / 36 - 36 = 6.
  r.Fr = 12 * sum / (n * kk * (kk + 1)) - 3 * n * (kk + 1);
  r.Frc = XDIV(r.Fr, 1 - r.T / (n * kk * (kk * kk - 1)));
  if ((k == 3 && n <= 9) || (k == 4 && n <= 4)) r.nSmallCrit = FM_SCORE(k, static_cast<int>(n));
  // The statistic is rounded to four places and compared with >=, unlike the strict > of the
  // chi-square decision.
  if (r.nSmallCrit) r.lSmallSig = ROUND(r.Frc, 4) >= *r.nSmallCrit;
  r.nDf = kk - 1;
  r.nChiCrit = CHI005(r.nDf);
  r.lLargeSig = r.Frc > r.nChiCrit;
  r.nP = CHI_P(r.Frc, r.nDf);
  r.lCompare = r.nSmallCrit ? r.lSmallSig : r.lLargeSig;
  r.aCompareP.assign(k, std::vector<double>(k, 1));
  for (int i = 0; i < k; ++i) {
    for (int j = 0; j < i; ++j) {
      // z is the gap in mean ranks over sqrt(k(k + 1) / (6n)). For k = 3 and n = 3 with mean ranks
      // 1 and 3, z = 2 / 0.8165 ≈ 2.449.
      const double z = std::fabs(r.R[i] / n - r.R[j] / n) / std::sqrt(kk * (kk + 1) / (6 * n));
      r.aCompareP[i][j] = PairP(z, k);
    }
  }
  return r;
}

TKendallWResult KENDALLWCOMPUTE(const std::vector<std::vector<double>>& aRows, int m) {
  TKendallWResult r;
  r.m = m;
  r.n = static_cast<double>(aRows.size());
  // Here the rows are the objects and m is the number of judges, so the block refusals apply to n
  // objects against m judges.
  if ((r.status = BlockSizeStatus(r.n, m)) != TStatus::Ok) return r;
  std::vector<double> rowRank(aRows.size(), 0);
  // Each judge (column) ranks the objects down the rows. Each object's ranks from all judges add
  // up in rowRank.
  for (int j = 0; j < m; ++j) {
    std::vector<double> column;
    for (const auto& row : aRows) column.push_back(row[j]);
    const TRank ranks = MidRanks(column);
    r.T += ranks.nTies;
    for (std::size_t i = 0; i < aRows.size(); ++i) rowRank[i] += ranks.aRanks[i];
  }
  double sum = 0, sum2 = 0;
  for (double x : rowRank) {
    sum += x;
    sum2 += x * x;
  }
  const double n = r.n, mm = m;
  // S is the sum of squared deviations of the object totals from their mean. For three judges in
  // full agreement on three objects, the totals are {3, 6, 9}, so S = 126 - 108 = 18.
  r.S = sum2 - sum * sum / n;
  // W = 12S / (m²(n³ - n)). In the example above this is 216 / 216 = 1, and chi below is 3 · 2 · 1
  // = 6.
  r.W = 12 * r.S / (mm * mm * (n * n * n - n));
  // The correction subtracts mT in the denominator, where T sums the tie terms of every judge.
  r.Wc = XDIV(12 * r.S, mm * mm * (n * n * n - n) - mm * r.T);
  r.chi = mm * (n - 1) * r.W;
  r.chic = mm * (n - 1) * r.Wc;
  r.nDf = n - 1;
  if (m < 8 && n <= 20) r.nSmallCrit = KDW_SCORE(m, static_cast<int>(n));
  // nSmallCrit stays 0 when no table value applies, and the > 0 test keeps that case from counting
  // as significant.
  r.lSmallSig = r.nSmallCrit > 0 && ROUND(r.Wc, 4) >= r.nSmallCrit;
  r.nChiCrit = CHI005(r.nDf);
  r.lLargeSig = r.chic > r.nChiCrit;
  r.nP = CHI_P(r.chic, r.nDf);
  return r;
}

}  // namespace kv::stats::compare

// ---- pages ------------------------------------------------------------------------------------------------

namespace kv::stats::compare {

namespace {

// The sentence is built from messages 30, 33 and 26 or 27. Message 33 is the phrase
// SetMedianPhrase stores before the pages are built.
std::string Decision(bool lSig) { return MSG(30) + MSG(33) + MSG(lSig ? 26 : 27); }
std::string Corrected() { return L("동순위 교정후:", "After Correction"); }
std::string Small() { return L("[소표본 정밀검정]", "[Small Samples]"); }
std::string Large() { return L("[대표본 근사검정]", "[Large Samples]"); }

// The count block of Kruskal-Wallis and Jonckheere: sizes per group and the total.
void Counts(TLines& o, const std::string& cTitle, const std::vector<double>& n, double N,
            const std::vector<std::string>& aLabels) {
  o.Add(CenterTitle(cTitle));
  o.Blank();
  o.Add("    " + MSG(3));
  // Group sizes are printed as whole numbers right-aligned in 10 columns, followed by the row's
  // label.
  for (std::size_t i = 0; i < n.size(); ++i) o.Add(PADLEFT(INUM(static_cast<long long>(n[i])), 10) + aLabels[i]);
  o.Add(std::string(7, ' ') + "----");
  o.Add(PADLEFT(INUM(static_cast<long long>(N)), 10) + "    " + L("합 계", "Total"));
  o.Blank(2);
}

// The lower triangle of adjusted P values, starred below 0.05.
KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
void Comparisons(TLines& o, const std::string& cTitle, const std::vector<std::string>& aNames, const TPairP& p,
                 int nAfter) {
  o.Add(cTitle);
  o.Blank();
  std::string head = L("집 단 명 :", "Groups   :");
  for (const std::string& nm : aNames) head += " " + PADTO(nm, 10);
  o.Add(head);
  for (std::size_t i = 0; i < aNames.size(); ++i) {
    std::string line = PADTO(aNames[i], 10);
    // A space stands in for the asterisk on non-significant entries, so every cell keeps the same
    // width.
    for (std::size_t j = 0; j < i; ++j) line += " " + PADTO(NUM(p[i][j], 4) + (p[i][j] < 0.05 ? "*" : " "), 10);
    o.Add(line);
  }
  o.Blank();
  o.Add("* " + L("표시: 검정확률", "Mark: Probability") + " P < 0.05");
  o.Blank(nAfter);
}
KV_RESTRICT_ALARM_ON

// The head of Friedman's and Kendall's pages: the fields and the number of complete records.
void FieldsHead(TLines& o, const std::vector<std::string>& aFields, double n) {
  // aFields must not be empty. The entries that call this require at least two fields.
  o.Add(MSG(31) + aFields.front() + L(" 부터 ", " To ") + aFields.back());
  o.Blank();
  o.Add(MSG(32) + INUM(static_cast<long long>(n)));
  o.Blank(2);
}

std::string Agreement(bool lSig) {
  return MSG(30) + " " +
         (lSig ? L("변수들간에 유의한 연관성(일치)이 있습니다.", "There is statistically significant agreement among variables")
               : L("변수들간에 유의한 연관성(일치)이 없습니다.",
                   "There is NO statistically significant agreement among variables"));
}

}  // namespace

TLines KWOUT(const TKWResult& r, const std::vector<std::string>& aLabels, const std::vector<std::string>& aNames) {
  TLines o;
  Counts(o, "Kruskal-Wallis Test", r.n, r.N, aLabels);
  // This block appears only when an exact value was found. The chi-square block below is printed
  // in every case.
  if (r.nSmallCrit) KW_H_OUT(o, r);
  o.Add(Large());
  o.Blank();
  o.Add(MSG(28) + U(" x²= ") + PADTO(NUM(r.H, 2), 10) + std::string(16, ' ') + Corrected() + " " + U("x²=") +
        " " + NUM(r.Hc, 2));
  o.Add(MSG(25) + U(" x²= ") + PADTO(NUM(r.nChiCrit, 2), 10) + std::string(kv::common::NOW_LANG == 2 ? 16 : 12, ' ') +
        MSG(21) + " P = " + NUM(r.nP, 4));
  o.Blank();
  o.Add(Decision(r.lLargeSig));
  o.Blank(2);
  // The comparisons are added only when the deciding block, exact or chi-square, was significant.
  if (r.lDunn) DUNN(o, aNames, r);
  return o;
}

bool KW_H_OUT(TLines& o, const TKWResult& r) {
  // Without an exact value, nothing is written, and the answer is false.
  if (!r.nSmallCrit) return false;
  o.Add(Small());
  o.Blank();
  // The observed H printed here is the tie-corrected Hc, the value that was compared with the
  // table.
  o.Add(MSG(28) + " Kruskal-Wallis H = " + NUM(r.Hc, 2));
  o.Add(MSG(25) + " Kruskal-Wallis H = " + PADTO(NUM(*r.nSmallCrit, 2), 16) + MSG(21) + " P " +
        (r.lSmallSig ? " < " : " >= ") + "0.05");
  o.Blank();
  o.Add(Decision(r.lSmallSig));
  o.Blank(2);
  return r.lSmallSig;
}

void DUNN(TLines& o, const std::vector<std::string>& aNames, const TKWResult& r) {
  Comparisons(o, L("Dunn 다중비교표", "Dunn's Multiple Comparison"), aNames, r.aDunnP, 2);
}

void MULTICOMP(TLines& o, const std::vector<std::string>& aNames, const TFriedmanResult& r) {
  Comparisons(o, L("Friedman 다중비교표", "Friedman's Multiple Comparison"), aNames, r.aCompareP, 1);
}

TLines JKOUT(const TJKResult& r, const std::vector<std::string>& aLabels) {
  TLines o;
  Counts(o, "Jonckheer-Terpstra Test", r.n, r.N, aLabels);
  // The no-difference sentence serves both the exact and the normal blocks.
  const std::string equal = L("집단들 간의 중앙값이 의의있는 차이가 없습니다.", "Medians of all groups are equal.");
  if (r.nSmallCrit) {
    o.Add(Small());
    o.Blank();
    o.Add(MSG(28) + " Jonckheere J = " + NUM(r.J, 2));
    o.Add(MSG(25) + " J = " + PADTO(NUM(*r.nSmallCrit, 2), 16) + MSG(21) + " P " + (r.lSmallSig ? " < " : " >= ") +
          "0.05");
    o.Blank();
    o.Add(MSG(30) + " " +
          (r.lSmallSig ? L("적어도 한 집단의 중앙값이 순차적으로 이전의 집단과 동일하지 않습니다.",
                           "At least one median is different than one earlier in the sequence")
                       : equal));
    o.Blank(2);
  }
  o.Add(Large());
  o.Blank();
  o.Add(MSG(28) + " Jonckheere J = " + PADTO(NUM(r.J, 0), 16) + "Zj = " + NUM(r.Z, 4));
  o.Add(MSG(25) + " Z = " + NUM(1.645, 4) + std::string(10, ' ') + MSG(21) + " P = " + NUM(r.nP, 4));
  o.Blank();
  std::string decision = equal;
  // A significant Z gives an increasing or a decreasing conclusion by its sign. Z = 0 can never
  // reach this branch, because |Z| must exceed 1.645.
  if (r.lLargeSig) {
    decision = r.Z > 0 ? L("적어도 한 집단의 중앙값이 순차적으로 이전의 집단보다 큽니다.",
                           "At least one median is greater than one earlier in the sequence")
                       : L("적어도 한 집단의 중앙값이 순차적으로 이전의 집단보다 작습니다.",
                           "At least one median is lesser than one earlier in the sequence");
  }
  o.Add(MSG(30) + " " + decision);
  o.Blank(2);
  return o;
}

TLines FRIEDMANOUT(const TFriedmanResult& r, const std::vector<std::string>& aFields) {
  TLines o;
  o.Add(CenterTitle("Friedman test"));
  o.Blank(2);
  o.Add("Friedman Two Way ANOVA");
  o.Blank();
  FieldsHead(o, aFields, r.n);
  if (r.nSmallCrit) {
    o.Add(Small());
    o.Blank();
    o.Add(MSG(28) + " Fr = " + NUM(r.Fr, 4) + std::string(17, ' ') + Corrected() + " Fr = " + NUM(r.Frc, 4));
    o.Add(MSG(25) + " X2r = " + PADTO(NUM(*r.nSmallCrit, 2), 11) + MSG(21) + " P " + (r.lSmallSig ? " < " : " >= ") +
          "0.05");
    o.Blank();
    o.Add(Decision(r.lSmallSig));
    o.Blank(2);
  }
  o.Add(Large());
  o.Blank();
  o.Add(MSG(28) + U(" x²= ") + NUM(r.Fr, 4) + std::string(16, ' ') + Corrected() + U(" x²= ") +
        NUM(r.Frc, 4));
  o.Add(MSG(25) + U(" x²= ") + PADTO(NUM(r.nChiCrit, 2), 11) + MSG(21) + " P = " + NUM(r.nP, 4));
  o.Blank();
  o.Add(Decision(r.lLargeSig));
  o.Blank(2);
  if (r.lCompare) MULTICOMP(o, aFields, r);
  return o;
}

TLines KENDALLWOUT(const TKendallWResult& r, const std::vector<std::string>& aFields) {
  TLines o;
  o.Add(CenterTitle("Kendall Coefficient of Concordance Test"));
  o.Blank(2);
  FieldsHead(o, aFields, r.n);
  // Only the tie-corrected W is shown, and the exact decision rests on that value too.
  o.Add(MSG(28) + " W = " + NUM(r.Wc, 4));
  o.Blank();
  // The exact block is skipped when no table value applies, but the blank line below is written in
  // either case.
  if (r.nSmallCrit > 0) {
    o.Add(Small());
    o.Blank();
    o.Add(MSG(25) + " W = " + PADTO(NUM(r.nSmallCrit, 3), 12) + MSG(21) + " P " + (r.lSmallSig ? " < " : " >= ") +
          "0.05");
    o.Blank();
    o.Add(Agreement(r.lSmallSig));
  }
  o.Blank();
  o.Add(Large());
  o.Blank();
  o.Add(MSG(28) + U(" x²= ") + PADTO(NUM(r.chi, 4), 22) + Corrected() + U(" x²= ") + NUM(r.chic, 4));
  o.Add(MSG(25) + U(" x²= ") + PADTO(NUM(r.nChiCrit, 2), 11) + MSG(21) + " P = " + NUM(r.nP, 4));
  o.Blank();
  o.Add(Agreement(r.lLargeSig));
  o.Blank(2);
  return o;
}

}  // namespace kv::stats::compare

// ---- entries ------------------------------------------------------------------------------------------------

namespace kv::stats::compare {

namespace {

// The samples of the grouped or the variables form, their count-line labels and their names.
struct TSamples {
  std::vector<std::vector<double>> aGroups;
  std::vector<std::string> aLabels, aNames;
  double nRecords = 0;
};

TSamples ReadSamples(kv::xbase::TWorkArea& area, const std::vector<std::string>& xFields, const std::string& cGroup,
                     const std::vector<std::string>& aGroupValues) {
  TSamples s;
  if (!cGroup.empty()) {
    // In the grouped form, only xFields[0] is read. nRecords is then the count of values gathered
    // across the listed groups.
    s.aGroups = GROUPVALUES(area, xFields[0], cGroup, aGroupValues);
    for (const auto& g : s.aGroups) s.nRecords += static_cast<double>(g.size());
    for (const std::string& v : aGroupValues) s.aLabels.push_back("  " + cGroup + " = " + v);
    s.aNames = aGroupValues;
  } else {
    for (std::size_t i = 0; i < xFields.size(); ++i) {
      s.aGroups.push_back(FIELDVALUES(area, xFields[i]));
      s.aLabels.push_back("  " + xFields[i]);
      // In the variables form, the comparison table is headed 1 to k rather than by field name.
      s.aNames.push_back(INUM(static_cast<long long>(i + 1)));
    }
    // nRecords here is the row count of the area, not the number of values gathered, which may
    // differ for fields with missing values.
    s.nRecords = static_cast<double>(TEXTROWS(area, {}).size());
  }
  return s;
}

// The box-plot chart of the samples: {minima, first quartiles, medians, third quartiles, maxima}.
void BoxChart(const std::vector<std::vector<double>>& aGroups, const std::vector<std::string>& aNames) {
  std::vector<double> lo, q1, md, q3, hi;
  for (const auto& g : aGroups) {
    // Each group's five numbers come from BOXSTATS, so an empty group plots as all zeros.
    const TBoxStats b = BOXSTATS(g);
    lo.push_back(b.nMin);
    q1.push_back(b.nQ1);
    md.push_back(b.nMedian);
    q3.push_back(b.nQ3);
    hi.push_back(b.nMax);
  }
  XLCHART("XL_BOXPLOT", {CHARTLIST({CHARTNUMS(lo), CHARTNUMS(q1), CHARTNUMS(md), CHARTNUMS(q3), CHARTNUMS(hi)}),
                         CHARTTEXTS(aNames), CHARTNUM(2)});
}

// The conclusion phrase these tests leave for the decision lines (and for later procedures).
void SetMedianPhrase() {
  // KW, FRIEDMAN and KD_W set this phrase before building their pages. JK does not, and its page
  // writes its own conclusions instead of using Decision.
  kv::common::AMSG_[33] =
      L(" 비교 집단 분포(중앙값) 간에 통계적으로 유의한 차이가 ", " The difference between group distribution(medians) is ");
}

// The fields' own values for the chart of Friedman's and Kendall's tests (each over its present values).
std::vector<std::vector<double>> FieldSamples(kv::xbase::TWorkArea& area, const std::vector<std::string>& aFields) {
  std::vector<std::vector<double>> out;
  for (const std::string& f : aFields) out.push_back(FIELDVALUES(area, f));
  return out;
}

}  // namespace

bool KW(const std::vector<std::string>& xFields, const std::string& cGroup,
        const std::vector<std::string>& aGroupValues) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  // A missing area or an empty field list returns false without any alert.
  if (area == nullptr || xFields.empty()) return false;
  // keep is held until return, so every exit below, refusals included, runs its destructor.
  TAreaState keep(*area);
  SetMedianPhrase();
  const TSamples s = ReadSamples(*area, xFields, cGroup, aGroupValues);
  // An empty cGroup selects the variables form, where the size limit also applies to records times
  // fields.
  const TKWResult r = KWCOMPUTE(s.aGroups, s.nRecords, cGroup.empty());
  // A status that ALERTSTATUS does not accept ends the call with false before any page or chart.
  if (!ALERTSTATUS(r.status)) return false;
  SHOWLINES(KWOUT(r, s.aLabels, s.aNames));
  // The chart labels the boxes by field name in the variables form, while the comparison table
  // heads them 1 to k.
  BoxChart(s.aGroups, cGroup.empty() ? xFields : aGroupValues);
  return true;
}

bool JK(const std::vector<std::string>& xFields, const std::string& cGroup,
        const std::vector<std::string>& aGroupValues) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || xFields.empty()) return false;
  TAreaState keep(*area);
  const TSamples s = ReadSamples(*area, xFields, cGroup, aGroupValues);
  // Every value is compared with every value of the later groups, so the limit holds for the whole.
  if (s.nRecords > kMaxSample) return ALERTSTATUS(TStatus::TooLarge);
  const TJKResult r = JKCOMPUTE(s.aGroups);
  if (!ALERTSTATUS(r.status)) return false;
  SHOWLINES(JKOUT(r, s.aLabels));
  BoxChart(s.aGroups, cGroup.empty() ? xFields : aGroupValues);
  return true;
}

bool FRIEDMAN(const std::vector<std::string>& aFields) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  // At least two fields are required before any data is read. Fewer than that returns false
  // without an alert.
  if (area == nullptr || aFields.size() < 2) return false;
  TAreaState keep(*area);
  SetMedianPhrase();
  // Only complete records are ranked, and k is the field count, so each row carries one value per
  // treatment.
  const TFriedmanResult r = FRIEDMANCOMPUTE(COMPLETEROWS(*area, aFields), static_cast<int>(aFields.size()));
  if (!ALERTSTATUS(r.status)) return false;
  SHOWLINES(FRIEDMANOUT(r, aFields));
  // The chart reads each field's values afresh, so it may cover records that the test left out.
  BoxChart(FieldSamples(*area, aFields), aFields);
  return true;
}

bool KD_W(const std::vector<std::string>& aFields) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFields.size() < 2) return false;
  TAreaState keep(*area);
  SetMedianPhrase();
  // m is the number of fields, so each column of the complete rows is one judge's scores.
  const TKendallWResult r = KENDALLWCOMPUTE(COMPLETEROWS(*area, aFields), static_cast<int>(aFields.size()));
  if (!ALERTSTATUS(r.status)) return false;
  SHOWLINES(KENDALLWOUT(r, aFields));
  BoxChart(FieldSamples(*area, aFields), aFields);
  return true;
}

}  // namespace kv::stats::compare
