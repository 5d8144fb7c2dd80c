// Rank and sign tests: Wilcoxon signed rank, the sign test, Cox-Stuart's trend test and Mann-Whitney U.
#include <algorithm>
#include <cmath>

#include "common/globals.h"
#include "stats/compare/compare.h"
#include "stats/compare/rank_many.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"
#include "stats/core/sort_values.h"

namespace kv::stats::compare {

namespace {

// Any language setting other than 2 takes the Korean layout, which only changes column widths and
// pads in the writers below.
bool Korean() { return kv::common::NOW_LANG != 2; }

// Each pair adds one to exactly one of nNeg, nPos or nZero by the sign of x - y. The non-zero
// differences are kept in pair order for the signed-rank ranking.
TSignCounts Count(const std::vector<std::pair<double, double>>& aPairs) {
  TSignCounts c;
  for (const auto& [x, y] : aPairs) {
    const double d = x - y;
    if (d < 0) ++c.nNeg;
    if (d > 0) ++c.nPos;
    if (d == 0) ++c.nZero;
    if (d != 0) c.aNonZero.push_back(d);
  }
  return c;
}

// The sign test over m non-zero differences, x of the rarer sign: exact up to 25, else the normal
// approximation with continuity correction.
TSignTest SignTest(int m, int x) {
  TSignTest t;
  t.m = m;
  // Up to 25 non-zero differences the binomial tail is summed exactly and nZ keeps its default.
  // Above that only the normal approximation is computed.
  t.lSmall = m <= 25;
  if (t.lSmall) {
    double p = 0;
    // Sums C(m, k) for k = 0..x. For example, m = 10 and x = 1 gives 1 + 10 = 11, and then 2 * 11
    // / 1024 rounds to P = 0.0215.
    for (int k = 0; k <= x; ++k) p += FACT(m) / (FACT(k) * FACT(m - k));
    // Doubling makes the test two-sided. The cap matters when the counts are equal: m = 4 and x =
    // 2 sums 1 + 4 + 6 = 11, and 2 * 11 / 16 = 1.375 becomes 1.
    p = std::min(1.0, 2 * p / std::pow(2.0, m));
    t.nP = ROUND(p, 4);
  } else {
    // The rarer count x <= m / 2 moved half a count toward m / 2, but not past it (YATESDEV): equal counts
    // give z = 0 and P = 1.
    t.nZ = ROUND(YATESDEV(x - m / 2.0) / (0.5 * std::sqrt(static_cast<double>(m))), 4);
    t.nP = Z_2P(t.nZ);
  }
  return t;
}

// The count head of the signed-rank and sign tests.
void SignHead(TLines& o, const std::string& cFirst, const std::string& cSecond, long long n, const TSignCounts& c,
              bool lWxs) {
  // In English both tests print "SIGN". Only the Korean label differs between the signed-rank and
  // sign tests.
  const std::string sign = lWxs ? L("순  위", "SIGN ") : L("부 호", "SIGN ");
  // n is the count of every pair, ties included, so it can exceed the m that the tests use.
  o.Add(MSG(32) + PADLEFT(INUM(n), 6));
  o.Add(std::string(10, ' ') + PADLEFT(INUM(c.nNeg), 6) + "    - " + sign + "  ( " + cFirst + " < " + cSecond + " )");
  o.Add(std::string(10, ' ') + PADLEFT(INUM(c.nPos), 6) + "    + " + sign + "  ( " + cFirst + " > " + cSecond + " )");
  if (lWxs) {
    o.Add(std::string(10, ' ') + PADLEFT(INUM(c.nZero), 6) + std::string(6, ' ') + L("동순위", "      ") +
          L("  ", " ") + "( " + cFirst + " = " + cSecond + " )");
  } else {
    o.Add(std::string(10, ' ') + PADLEFT(INUM(c.nZero), 6) + "             ( " + cFirst + " = " + cSecond + " )");
  }
  o.Blank(2);
}

// MSG(33) is the global phrase slot that the caller's writer sets first. The verdict then appends
// MSG(26) for significant or MSG(27) for not.
std::string RankDecision(bool lSig) { return MSG(30) + MSG(33) + MSG(lSig ? 26 : 27); }

// The sign test's blocks from its result.
void SignBlocks(TLines& o, const TSignTest& t) {
  // The exact block is judged on P < 0.05. The large-sample block is judged on z against 1.96,
  // without looking at P.
  if (t.lSmall) {
    o.Add(L("[소표본 정밀검정]", "[Small Samples]"));
    o.Blank();
    o.Add(L("비 교 수:", "Real No.:") + " N = " + INUM(t.m));
    o.Blank();
    o.Add(MSG(29) + " P = " + NUM(t.nP, 4));
    o.Blank();
    o.Add(RankDecision(t.nP < 0.05));
    o.Blank();
  } else {
    o.Add(L("[대표본 근사검정]", "[Large Samples]"));
    o.Blank();
    o.Add(MSG(28) + " Z = " + NUM(t.nZ, 4));
    o.Blank();
    o.Add(MSG(25) + " Z = 1.96" + std::string(21, ' ') + MSG(29) + " P = " + NUM(t.nP, 4));
    o.Blank();
    o.Add(RankDecision(t.nZ > 1.96));
    o.Blank();
  }
}

void SetRankMedianPhrase() {
  // Slot 33 is shared with the t-test and Cox-Stuart writers, which put their own phrase there.
  // Each writer must set it before any RankDecision call, or a page prints another test's wording.
  kv::common::AMSG_[33] =
      L(" 비교 집단 분포(중앙값) 간에 통계적으로 유의한 차이가 ", " The difference between group distribution(medians) is ");
}

}  // namespace

TWxsResult WXSCOMPUTE(const std::vector<std::pair<double, double>>& aPairs) {
  TWxsResult x;
  x.nPairs = static_cast<long long>(aPairs.size());
  x.oCounts = Count(aPairs);
  const TSignCounts& c = x.oCounts;
  // Zero differences are dropped before ranking, so m counts only the non-zero ones. This m is
  // what decides between the small and large samples.
  const int m = static_cast<int>(c.aNonZero.size());
  x.m = m;
  // Mid-ranks of |d|.
  std::vector<double> abs;
  for (double d : c.aNonZero) abs.push_back(std::fabs(d));
  std::vector<double> sorted = abs;
  SORTVALUES(sorted);
  // RANK runs on the sorted absolute differences, so aRanks lines up with the positions in sorted.
  const TRank r = RANK(sorted);
  double wNeg = 0, wPos = 0;
  for (double d : c.aNonZero) {
    // Tied |d| values share one mid-rank, so the first matching position gives the same rank as
    // any other. For example, |d| = 1, 2, 2, 5 ranks as 1, 2.5, 2.5, 4.
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), std::fabs(d));
    const double rank = r.aRanks[static_cast<std::size_t>(it - sorted.begin())];
    (d < 0 ? wNeg : wPos) += rank;
  }
  // T is the smaller of the negative and positive rank sums. With m = 10 these two sums always add
  // to 55.
  x.nT = std::min(wNeg, wPos);
  const double md = m;
  // The table's critical T is used only for 9 to 25 non-zero differences. With 8 or fewer, only
  // the asymptotic block and a note are printed.
  x.lSmall = m > 8 && m <= 25;
  // A size the table has no entry for gives a critical value of 0.
  if (x.lSmall) x.nCrit = W_SCORE(m).value_or(0);
  // z = |T - m(m+1)/4| / sqrt(m(m+1)(2m+1)/24). For m = 10 and T = 8, the mean is 27.5 and the SD
  // is sqrt(96.25) = 9.811, so z = 19.5 / 9.811 = 1.9876.
  x.nZ = ROUND(XDIV(std::fabs(x.nT - md * (md + 1) / 4), std::sqrt(md * (md + 1) * (2 * md + 1) / 24)), 4);
  x.nP = Z_2P(x.nZ);
  return x;
}

TLines WXSWRITE(const std::string& cFirst, const std::string& cSecond, const TWxsResult& x, bool lOneSample) {
  SetRankMedianPhrase();
  TLines o;
  o.Add(CenterTitle("Wilcoxon Signed Rank test"));
  o.Blank();
  // Against a median the variable line names the field alone; the median shows in the sign lines.
  o.Add(MSG(31) + cFirst + (lOneSample || cSecond.empty() ? "" : L(" 와 ", " and ") + cSecond));
  o.Add(RULE());
  SignHead(o, cFirst, cSecond, x.nPairs, x.oCounts, true);
  // The small-sample block rejects when T is at or below the critical value. The asymptotic block
  // below is always printed as well.
  if (x.lSmall) {
    o.Add(L("[소표본 정밀검정]", "[Small Samples]"));
    o.Blank();
    o.Add(MSG(28) + " Wilcoxon T = " + PADTO(NUM(x.nT, 1), 25) + L("비교수:", " Real No:") + " N = " + INUM(x.m));
    o.Add(MSG(25) + " Wilcoxon T = " + PADTO(TYPEDNUM(x.nCrit), Korean() ? 14 : 16) + MSG(21) + " P " +
          (x.nT <= x.nCrit ? " < " : " >= ") + "0.05");
    o.Blank();
    o.Add(RankDecision(x.nT <= x.nCrit));
    o.Blank(2);
  }
  // The block header says "Asymptotic" rather than "Large Samples" when m is 8 or less, matching
  // the note printed at the end.
  o.Add(x.m <= 8 ? L("[근사검정]", "[Asymptotic]") : L("[대표본 근사검정]", "[Large Samples]"));
  o.Blank();
  o.Add(MSG(28) + " Z = " + NUM(x.nZ, 4));
  o.Blank();
  o.Add(MSG(25) + " Z = 1.96" + std::string(Korean() ? 19 : 21, ' ') + MSG(21) + " P = " + NUM(x.nP, 4));
  o.Blank();
  o.Add(RankDecision(x.nZ > 1.96));
  o.Blank(2);
  if (x.m <= 8) {
    o.Add(L("[주의] 동순위 제외한 표본크기가 너무 작아 근사검정의 정확성이 낮습니다.",
            "[Note] Sample size is too small for Wilcoxon signed rank test"));
  }
  return o;
}

TLines WXS(const std::string& cFirst, const std::string& cSecond, const std::vector<std::pair<double, double>>& aPairs,
           bool lOneSample) {
  return WXSWRITE(cFirst, cSecond, WXSCOMPUTE(aPairs), lOneSample);
}

TSignResult SIGNCOMPUTE(const std::vector<std::pair<double, double>>& aPairs) {
  TSignResult x;
  x.nPairs = static_cast<long long>(aPairs.size());
  x.oCounts = Count(aPairs);
  // x passed to SignTest is the rarer sign's count, and ties are left out of m.
  x.oTest = SignTest(static_cast<int>(x.oCounts.aNonZero.size()), std::min(x.oCounts.nNeg, x.oCounts.nPos));
  return x;
}

TLines SIGNWRITE(const std::string& cFirst, const std::string& cSecond, const TSignResult& x, bool lOneSample) {
  SetRankMedianPhrase();
  TLines o;
  o.Add(CenterTitle(L("부호검정", "SIGN TEST")));
  o.Blank();
  // Against a median the variable line names the field alone; the median shows in the sign lines.
  o.Add(MSG(31) + cFirst + (lOneSample || cSecond.empty() ? "" : L(" 와 ", " and ") + cSecond));
  o.Add(RULE());
  SignHead(o, cFirst, cSecond, x.nPairs, x.oCounts, false);
  SignBlocks(o, x.oTest);
  return o;
}

TLines SIGN(const std::string& cFirst, const std::string& cSecond, const std::vector<std::pair<double, double>>& aPairs,
           bool lOneSample) {
  return SIGNWRITE(cFirst, cSecond, SIGNCOMPUTE(aPairs), lOneSample);
}

TStuartResult STUARTCOMPUTE(const std::vector<double>& aValues) {
  TStuartResult r;
  const std::size_t n = aValues.size();
  const std::size_t half = n / 2;
  // Value i is compared with value second + i. For n = 7: half = 3 and second = 4, so the pairs
  // are (0,4), (1,5) and (2,6), and index 3 is skipped.
  const std::size_t second = n % 2 == 1 ? half + 1 : half;  // odd n drops the middle value
  r.nValues = static_cast<long long>(n);
  for (std::size_t i = 0; i < half; ++i) {
    const double d = aValues[i] - aValues[second + i];
    if (d < 0) ++r.nNeg;
    if (d > 0) ++r.nPos;
    if (d == 0) ++r.nZero;
  }
  // Fewer than six non-zero differences leave the sign test nothing to say.
  if (r.nNeg + r.nPos < 6) r.status = TStatus::TooSmall;
  r.oTest = SignTest(r.nNeg + r.nPos, std::min(r.nNeg, r.nPos));
  return r;
}

TLines STUARTWRITE(const std::string& cField, const TStuartResult& r) {
  // This sets the trend phrase instead of the median phrase, so the verdict lines speak of a
  // trend.
  kv::common::AMSG_[33] = L(" 증가(감소)하는 추세가 ", " The existence of a trend is ");
  TSignCounts c;
  c.nNeg = r.nNeg, c.nPos = r.nPos, c.nZero = r.nZero;
  TLines o;
  o.Add(CenterTitle(L("Cox-Stuart 추세검정법", "Cox and Stuart Test for Trend")));
  o.Blank();
  o.Add(MSG(31) + cField);
  o.Add(RULE());
  // The two halves of the series are labelled with the field name plus " 1" and " 2". The count
  // line shows every value, not the number of pairs.
  SignHead(o, cField + " 1", cField + " 2", r.nValues, c, false);
  SignBlocks(o, r.oTest);
  return o;
}

std::optional<TLines> STUART(const std::string& cField, const std::vector<double>& aValues) {
  const TStuartResult r = STUARTCOMPUTE(aValues);
  // Returns no page when ALERTSTATUS rejects the status.
  if (!ALERTSTATUS(r.status)) return std::nullopt;
  return STUARTWRITE(cField, r);
}

TMwStatus MWSTATUS(std::size_t nSize1, std::size_t nSize2) {
  const double n1 = static_cast<double>(nSize1), n2 = static_cast<double>(nSize2), N = n1 + n2;
  if (N == 0) return TMwStatus::NoData;
  if (N == 1) return TMwStatus::TooSmall;
  // The size limit applies to both groups together. The same limit is applied per field or per
  // pair count in the other entries.
  if (N > kMaxSample) return TMwStatus::TooLarge;
  const int s = static_cast<int>(std::min(n1, n2)), l = static_cast<int>(std::max(n1, n2));
  // The smaller group needs at least 2 values. A smaller group of 2 needs a larger group of 8 or
  // more, and a group of 3 needs 5 or more. So sizes (3, 4) are too small and (3, 5) pass.
  if (s < 2 || (s == 2 && l < 8) || (s == 3 && l < 5)) return TMwStatus::TooSmall;
  return TMwStatus::Ok;
}

bool MWALERTS(TMwStatus status) {
  switch (status) {
    case TMwStatus::Ok: return true;
    case TMwStatus::NoData: MSGINFO(L("통계처리할 자료가 없습니다.", "No data for statistics"), MSG(57)); return false;
    case TMwStatus::TooSmall: ALERTSTAT(42); return false;
    case TMwStatus::TooLarge: ALERTSTAT(43); return false;
  }
  // Reached only for a status value outside the four enumerators.
  return false;
}

std::optional<TLines> MW(const std::string& cLabel1, const std::string& cLabel2, const std::vector<double>& a1,
                         const std::vector<double>& a2) {
  // The status gate runs before computing, so MWCOMPUTE only ever sees sizes that MWSTATUS
  // accepted.
  if (!MWALERTS(MWSTATUS(a1.size(), a2.size()))) return std::nullopt;
  return MWWRITE(cLabel1, cLabel2, MWCOMPUTE(a1, a2));
}

TMwResult MWCOMPUTE(const std::vector<double>& a1, const std::vector<double>& a2) {
  TMwResult x;
  const double n1 = static_cast<double>(a1.size()), n2 = static_cast<double>(a2.size()), N = n1 + n2;
  x.n1 = n1, x.n2 = n2;
  const int s = static_cast<int>(std::min(n1, n2)), l = static_cast<int>(std::max(n1, n2));
  // All observations ranked together, ties given their mean rank.
  std::vector<std::pair<double, int>> all;
  for (double v : a1) all.emplace_back(v, 1);
  for (double v : a2) all.emplace_back(v, 2);
  // A stable sort keeps each value's group tag beside it. The ranks from RANK therefore follow the
  // order of all, and can be summed per group by tag.
  std::stable_sort(all.begin(), all.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<double> sorted;
  for (const auto& p : all) sorted.push_back(p.first);
  const TRank rk = RANK(sorted);
  // The tie term, divided by 12, is subtracted from (N³ - N)/12 in the corrected variance below.
  const double ties = rk.nTies / 12;
  double r1 = 0, r2 = 0;
  for (std::size_t i = 0; i < all.size(); ++i) (all[i].second == 1 ? r1 : r2) += rk.aRanks[i];
  // U is the smaller of the two groups' U values. For example, with 3 + 3 values where group 1
  // holds ranks 1 to 3: r1 = 6 and r2 = 15, so U1 = 9, U2 = 0, and U = 0.
  x.nU = std::min(n1 * n2 + n1 * (n1 + 1) / 2 - r1, n1 * n2 + n2 * (n2 + 1) / 2 - r2);
  const double sd = s, ld = l;
  // W is rebuilt from U with the smaller group's size s, not from the rank sums themselves.
  x.nW = x.nU + sd * (sd + 1) / 2;
  // A critical U exists only when the smaller group has 8 or fewer and the larger 20 or fewer.
  // Otherwise it stays empty, and MWWRITE leaves out the small-sample block.
  x.nCrit = (s <= 8 && l <= 20) ? MW_SCORE(s, l) : std::nullopt;
  x.nZ = ROUND(XDIV(std::fabs(x.nU - sd * ld / 2), std::sqrt(sd * ld * (sd + ld + 1) / 12)), 4);
  // The corrected z keeps its sign, and P is taken from its absolute value. The uncorrected z
  // above is absolute and printed for reference only.
  x.nZc = XDIV(x.nU - sd * ld / 2, XSQRT(n1 * n2 / (N * (N - 1)) * ((N * N * N - N) / 12 - ties)));
  x.nP = Z_2P(std::fabs(x.nZc));
  return x;
}

TLines MWWRITE(const std::string& cLabel1, const std::string& cLabel2, const TMwResult& x) {
  SetRankMedianPhrase();
  TLines o;
  o.Add(CenterTitle("Mann-Whitney U (Wilcoxon Rank Sum) Test"));
  o.Blank();
  o.Add(RULE());
  o.Blank();
  o.Add("    " + MSG(3));
  o.Add(PADLEFT(INUM(static_cast<long long>(x.n1)), 10) + "  " + cLabel1);
  o.Add(PADLEFT(INUM(static_cast<long long>(x.n2)), 10) + "  " + cLabel2);
  o.Add(std::string(7, ' ') + "----");
  o.Add(PADLEFT(INUM(static_cast<long long>(x.n1 + x.n2)), 10) + "    " + L("합 계", "Total"));
  o.Blank(2);
  // The small block decides on U at or below the critical value. The large block decides on the
  // tie-corrected z.
  if (x.nCrit) {
    o.Add(L("[소표본 정밀검정]", "[Small Samples]"));
    o.Blank();
    o.Add(MSG(28) + " Mann-Whitney U = " + PADTO(NUM(x.nU, 2), 21) + " Wilcoxon W = " + NUM(x.nW, 2));
    o.Add(MSG(25) + " Mann-Whitney U = " + PADTO(TYPEDNUM(*x.nCrit), 11) + MSG(21) + " P " +
          (x.nU <= *x.nCrit ? " < " : " >= ") + "0.05");
    o.Blank();
    o.Add(RankDecision(x.nU <= *x.nCrit));
    o.Blank(2);
  }
  o.Add(L("[대표본 근사검정]", "[Large Samples]"));
  o.Blank();
  o.Add("Mann-Whitney U = " + PADTO(NUM(x.nU, 2), 18) + " Wilcoxon W = " + NUM(x.nW, 2));
  o.Blank();
  o.Add(MSG(28) + " Z = " + NUM(x.nZ, 4) + std::string(16, ' ') + L("동순위 교정후:", "After Correction") + " Z = " +
        NUM(x.nZc, 4));
  o.Add(MSG(25) + " Z = 1.96" + std::string(Korean() ? 14 : 16, ' ') + MSG(21) + " P = " + NUM(x.nP, 4));
  o.Blank();
  o.Add(RankDecision(std::fabs(x.nZc) > 1.96));
  o.Blank(2);
  return o;
}

// ---- entries -------------------------------------------------------------------------------------------

namespace {

using Pairs = std::vector<std::pair<double, double>>;

// Pairs of the two fields over the complete cases, or of one field against a number; TooLarge or TooSmall
// (none) in the status for the entry to alert.
TStatus ReadPairs(kv::xbase::TWorkArea& area, const std::vector<std::string>& aVars, std::optional<double> nMu0,
                  Pairs& p) {
  p.clear();
  // Against a number, each field value is paired with that number, so the tests see value - number
  // as the difference. Two fields instead use only the rows that are complete in both.
  if (nMu0) {
    for (double v : FIELDVALUES(area, aVars[0])) p.emplace_back(v, *nMu0);
  } else {
    for (const auto& r : COMPLETEROWS(area, aVars)) p.emplace_back(r[0], r[1]);
  }
  // The size limit is checked before emptiness, so an oversized read alerts TooLarge and an empty
  // one TooSmall.
  if (p.size() > static_cast<std::size_t>(kMaxSample)) return TStatus::TooLarge;
  if (p.empty()) return TStatus::TooSmall;
  return TStatus::Ok;
}

// The chart of a paired signed rank test: up to 50 pairs as dot lines; more, each field's mean with
// T_095(m - 1) x SD / sqrt(m) (m the non-zero differences) as the mean-with-interval line.
void WxsChart(const std::vector<std::string>& aVars, const Pairs& aPairs) {
  // Up to 50 pairs are drawn as individual dot lines.
  if (aPairs.size() <= 50) {
    kv::xbase::ValueArray pairs;
    for (const auto& [x, y] : aPairs) pairs.push_back(CHARTNUMS({x, y}));
    XLCHART("XL_DOTLINE", {CHARTLIST(std::move(pairs)), CHARTTEXTS(aVars)});
    return;
  }
  // The interval's m is the number of non-zero differences from a fresh WXSCOMPUTE, not the number
  // of pairs.
  const double m = static_cast<double>(WXSCOMPUTE(aPairs).m);
  std::vector<double> first, second;
  for (const auto& [x, y] : aPairs) first.push_back(x), second.push_back(y);
  const auto bar = [m](const std::vector<double>& v) {
    const TMoments s = MOMENTS(v);
    // Each bar is the mean plus a half-width of T_095(m - 1) × SD / sqrt(m), both rounded to 2
    // places.
    return CHARTNUMS({ROUND(s.mean, 2), ROUND(T_095(m - 1) * XDIV(s.sd, std::sqrt(m)), 2)});
  };
  XLCHART("XL_EBAR", {CHARTLIST({bar(first), bar(second)}), CHARTTEXTS(aVars), CHARTNUM(3)});
}

// The two samples' box plots: {minima, first quartiles, medians, third quartiles, maxima}.
void MwChart(const std::vector<double>& a1, const std::vector<double>& a2, const std::vector<std::string>& aNames) {
  // BOXSTATS is computed per sample. Each list then carries the same statistic for both samples,
  // in the order minimum, Q1, median, Q3, maximum.
  const TBoxStats b1 = BOXSTATS(a1), b2 = BOXSTATS(a2);
  XLCHART("XL_BOXPLOT", {CHARTLIST({CHARTNUMS({b1.nMin, b2.nMin}), CHARTNUMS({b1.nQ1, b2.nQ1}),
                                    CHARTNUMS({b1.nMedian, b2.nMedian}), CHARTNUMS({b1.nQ3, b2.nQ3}),
                                    CHARTNUMS({b1.nMax, b2.nMax})}),
                         CHARTTEXTS(aNames), CHARTNUM(2)});
}

template <class Test>
bool RunPaired(const std::vector<std::string>& aVars, std::optional<double> nMu0, Test test,
               void (*chart)(const std::vector<std::string>&, const Pairs&) = nullptr) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  // A one-sample run needs at least one field. A paired run needs exactly two fields.
  if (area == nullptr || aVars.empty() || (!nMu0 && aVars.size() != 2)) return false;
  TAreaState keep(*area);
  Pairs p;
  if (!ALERTSTATUS(ReadPairs(*area, aVars, nMu0, p))) return false;
  // Against a number, the second label is the number as typed, so the sign lines read field <
  // number and field > number.
  SHOWLINES(test(aVars[0], nMu0 ? TYPEDNUM(*nMu0) : aVars[1], p, nMu0.has_value()));
  // Only the paired signed-rank entry supplies a chart. The other entries pass none and show the
  // page alone.
  if (chart) chart(aVars, p);
  return true;
}

}  // namespace

bool ONE_WXS(const std::string& cField, double nMu0) { return RunPaired({cField}, nMu0, WXS); }
bool ONE_SIGN(const std::string& cField, double nMu0) { return RunPaired({cField}, nMu0, SIGN); }
// WxsChart is the one chart passed to RunPaired.
bool TWO_WXS(const std::vector<std::string>& aVars) { return RunPaired(aVars, std::nullopt, WXS, WxsChart); }
bool TWO_SIGN(const std::vector<std::string>& aVars) { return RunPaired(aVars, std::nullopt, SIGN); }

bool COX_STUART(const std::string& cField) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return false;
  TAreaState keep(*area);
  const std::vector<double> x = FIELDVALUES(*area, cField);
  // The size limit is checked on the raw values before the halves are compared.
  if (x.size() > static_cast<std::size_t>(kMaxSample)) {
    ALERTSTAT(43);
    return false;
  }
  const TStuartResult r = STUARTCOMPUTE(x);
  if (!ALERTSTATUS(r.status)) return false;
  SHOWLINES(STUARTWRITE(cField, r));
  // The values in record order over their positions, as the trend line.
  std::vector<double> pos;
  // Positions run from 1 to n, so the x axis follows record order.
  for (std::size_t i = 1; i <= x.size(); ++i) pos.push_back(static_cast<double>(i));
  XLCHART("XL_SCREE", {CHARTNUMS(pos), CHARTNUMS(x), CHARTTEXT(L("자료", "DATA")), CHARTTEXT(cField),
                       CHARTTEXT(L("Cox-Stuart 추세 분석", "Cox-Stuart Trend Analysis")), CHARTNUM(2)});
  return true;
}

bool TWO_MW(const std::vector<std::string>& aVars, const std::string& cGroup,
            const std::vector<std::string>& aGroupValues) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aVars.empty()) return false;
  TAreaState keep(*area);
  std::optional<TLines> page;
  std::vector<double> a1, a2;
  std::vector<std::string> names;
  // With a grouping field, the first variable is split into two samples by the two group values.
  // Without one, exactly two fields are compared directly.
  if (!cGroup.empty()) {
    if (aGroupValues.size() != 2) return false;
    auto g = GROUPVALUES(*area, aVars[0], cGroup, aGroupValues);
    a1 = std::move(g[0]), a2 = std::move(g[1]);
    names = aGroupValues;
    page = MW(cGroup + " = " + aGroupValues[0], cGroup + " = " + aGroupValues[1], a1, a2);
  } else {
    if (aVars.size() != 2) return false;
    a1 = FIELDVALUES(*area, aVars[0]), a2 = FIELDVALUES(*area, aVars[1]);
    names = aVars;
    page = MW(aVars[0], aVars[1], a1, a2);
  }
  // No page means MWSTATUS stopped the run. In that case no chart is drawn either.
  if (!page) return false;
  SHOWLINES(*page);
  // a1 and a2 are kept after MW so that the box plot draws the same samples that were tested.
  MwChart(a1, a2, names);
  return true;
}

}  // namespace kv::stats::compare
