// Goodness of fit, the triples test of symmetry and the runs test.
//
// The exact binomial probability doubles the tail on the side of the observation. Taking the lower tail
// at the smaller count whatever the expected count would report P = 1 for a count far above its
// expectation (8 of 20 against an expected 3: lower tail 0.99, while the deviation has P = 0.006).
#include "stats/descriptive/fit.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"
#include "stats/core/select_keywords.h"
#include "stats/core/sort_values.h"
#include "stats/descriptive/stratified.h"

namespace kv::stats::descriptive {

namespace {

// C(n, k) as a running product: after step i, c holds C(n - k + i, i), a whole number. Choose(5,
// 2) goes 4, then 4 x 5 / 2 = 10; k = 0 gives 1.
double Choose(double n, double k) {
  double c = 1;
  for (double i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return c;
}

double BinomPoint(double n, double j, double p) { return Choose(n, j) * std::pow(p, j) * std::pow(1 - p, n - j); }

}  // namespace

// The total is rounded to a whole number before comparison, so typed counts 2.4 and 7.5 (9.9) pass
// against N = 10; a total of 0 means nothing was typed.
TCheckSum CHECKSUM(const std::vector<double>& aExpected, double nTotal) {
  double s = 0;
  for (double e : aExpected) s += e;
  s = ROUND(s, 0);
  if (s == 0) return TCheckSum::Empty;
  return s == nTotal ? TCheckSum::Ok : TCheckSum::Mismatch;
}

// When x is at most its expectation n p, the lower tail 0..x is summed, else the upper tail x..n;
// the tail is then doubled and capped at 1. For n = 10, x = 5, p = 0.5 the lower tail is 0.623,
// doubled 1.246, reported as 1.
double BINOMIAL(double n, double x, double p) {
  double tail = 0;
  if (x <= n * p) {
    for (double j = 0; j <= x; ++j) tail += BinomPoint(n, j, p);
  } else {
    for (double j = x; j <= n; ++j) tail += BinomPoint(n, j, p);
  }
  return std::min(1.0, 2 * tail);
}

// The observed and expected lists are read in step, so aExpected needs at least as many entries as
// aObserved. df is the category count less one, and nSmall counts expectations under 5.
TFitResult FITCOMPUTE(const std::vector<double>& aObserved, const std::vector<double>& aExpected) {
  TFitResult r;
  const std::size_t k = aObserved.size();
  r.df = static_cast<double>(k) - 1;
  double eTotal = 0;
  for (std::size_t i = 0; i < k; ++i) {
    r.N += aObserved[i];
    eTotal += aExpected[i];
    // Stops at the first zero expectation, which would divide by zero; N and the sums are then
    // partial.
    if (aExpected[i] == 0) {
      r.status = TFitStatus::ZeroExpected;
      return r;
    }
    if (aExpected[i] < 5) ++r.nSmall;
    const double d = aObserved[i] - aExpected[i];
    r.chi += d * d / aExpected[i];
    // A count within half of its expectation adds 0 (YATESDEV).
    const double y = YATESDEV(d);
    r.yates += y * y / aExpected[i];
  }
  if (r.df != 1) r.yates = 0;
  // Two categories with a small expectation leave the chi-square for the binomial test of the
  // smaller observed count (the first on a tie), with p its share of the expected total.
  if (r.df == 1 && r.nSmall > 0) {
    r.path = TFitPath::Binomial;
    const std::size_t g = aObserved[1] < aObserved[0] ? 1 : 0;
    r.x = aObserved[g];
    r.p = aExpected[g] / eTotal;
    // Up to 25 observations the P is exact; above, the normal approximation applies. For N = 32, x
    // = 2 and p = 0.125, mu = 4 and the SD is sqrt(3.5), about 1.87.
    if (r.N <= 25) {
      r.P = ROUND(BINOMIAL(r.N, r.x, r.p), 4);
    } else {
      // A zero N, or p of 0 or 1, makes mu (1 - p) zero and z undefined.
      if (r.N == 0 || r.p == 0 || r.p == 1) {
        r.status = TFitStatus::NoProbability;
        return r;
      }
      const double mu = r.N * r.p;
      const double z = YATESDEV(r.x - mu) / std::sqrt(mu * (1 - r.p));
      r.P = Z_2P(z);
    }
    r.lSignificant = r.P < 0.05;
    return r;
  }
  // More than two categories with at least a fifth of them small give only the warning page. With
  // 5 categories one small expectation is enough; with 6 it is not (1 < 1.2).
  if (r.df > 1 && r.nSmall >= 0.2 * static_cast<double>(k)) {
    r.path = TFitPath::Warning;
    return r;
  }
  r.nCritical = CHI005(r.df);
  // One degree of freedom is judged on Yates' statistic, both against the critical value and for
  // P.
  const double stat = r.df == 1 ? r.yates : r.chi;
  r.lSignificant = stat > r.nCritical;
  r.P = CHI_P(stat, r.df);
  return r;
}

// Needs ascending values. Each triple i < j < l scores the sign of a_i + a_l - 2 a_j, positive
// when the right gap is wider. T sums the scores, b1 sums the scores of the triples holding each
// value, and b2 those holding each pair; their squares give T's variance. The loops are cubic and
// b2 is n x n.
TSymmetryResult SYMMETRYCOMPUTE(const std::vector<double>& a) {
  TSymmetryResult r;
  const std::size_t n = a.size();
  r.n = static_cast<double>(n);
  std::vector<double> b1(n, 0.0);
  std::vector<std::vector<double>> b2(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      for (std::size_t l = j + 1; l < n; ++l) {
        // The sign of mean - middle, as a + c against 2 b. Equal spacings count as 0 also when the values
        // are decimals that binary fractions only approximate (1.8e-6, 2.2e-6, 2.6e-6): a difference within
        // the values' rounding is no difference. The two differences from the middle are exact for values
        // near each other, so the rounding is that of the values themselves, under two units of the last
        // place of the largest; the allowance is three, never a share of the values' size (1e-12 of values
        // near 1e12 is 4, which took every difference of a few units of the second decimal for none).
        const double diff = (a[i] - a[j]) + (a[l] - a[j]);
        const double big = std::max({std::fabs(a[i]), std::fabs(a[j]), std::fabs(a[l])});
        // For values near 1.0 one unit in the last place is about 2.2e-16, so the allowance is
        // about 6.7e-16.
        const double tol = 3 * (std::nextafter(big, HUGE_VAL) - big);
        const double s = diff > tol ? 1.0 : diff < -tol ? -1.0 : 0.0;
        if (s == 0) continue;
        r.T += s;
        b1[i] += s;
        b1[j] += s;
        b1[l] += s;
        b2[i][j] += s;
        b2[i][l] += s;
        b2[j][l] += s;
      }
    }
  }
  double sb1 = 0, sb2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sb1 += b1[i] * b1[i];
    for (std::size_t j = i + 1; j < n; ++j) sb2 += b2[i][j] * b2[i][j];
  }
  // The variance divides by m - 4, m - 2 and m - 1, so it needs at least 5 values; SYMMETRY
  // refuses fewer.
  const double m = r.n;
  r.nVar = (m - 3) * (m - 4) / ((m - 1) * (m - 2)) * sb1 + (m - 3) / (m - 4) * sb2 + m * (m - 1) * (m - 2) / 6 -
           (1 - (m - 3) * (m - 4) * (m - 5) / (m * (m - 1) * (m - 2))) * r.T * r.T;
  r.z = XDIV(r.T, XSQRT(r.nVar));
  r.P = Z_2P(std::fabs(r.z));
  // Symmetry stands unless the two-sided P falls below 0.05, the level of the page's Z = 1.96.
  r.lSymmetric = r.P >= 0.05;
  return r;
}

namespace {

double ChooseOrZero(int n, int k) { return k < 0 || k > n ? 0.0 : Choose(n, k); }

// P(R = r) for group sizes n1, n2 (Swed & Eisenhart 1943).
double RunsPoint(int n1, int n2, int r) {
  // An even count r = 2k has k runs of each group, starting with either (hence the factor 2). An
  // odd count has k + 1 runs of one group and k of the other. For n1 = n2 = 2, R = 2, 3 and 4 each
  // get 2/6.
  const double all = Choose(n1 + n2, n1);
  if (r % 2 == 0) {
    const int k = r / 2;
    return 2 * ChooseOrZero(n1 - 1, k - 1) * ChooseOrZero(n2 - 1, k - 1) / all;
  }
  const int k = (r - 1) / 2;
  return (ChooseOrZero(n1 - 1, k - 1) * ChooseOrZero(n2 - 1, k) + ChooseOrZero(n1 - 1, k) * ChooseOrZero(n2 - 1, k - 1)) /
         all;
}

// Equal groups can alternate fully; otherwise each member of the smaller group can split the
// larger one, so sizes 3 and 5 give 7.
int MaxRuns(int n1, int n2) { return n1 == n2 ? 2 * n1 : 2 * std::min(n1, n2) + 1; }

}  // namespace

// The largest run count whose cumulative lower tail is at most 0.025, with 1e-12 absorbing
// rounding in the sum. Gives -1 when P(R = 2) already exceeds it, as for 2 and 2 where it is 1/3.
int RUNLOW(int n1, int n2) {
  if (n1 < 1 || n2 < 1) return -1;
  int low = -1;
  double cum = 0;
  for (int r = 2; r <= MaxRuns(n1, n2); ++r) {
    cum += RunsPoint(n1, n2, r);
    if (cum > 0.025 + 1e-12) break;
    low = r;
  }
  return low;
}

// The same search from the top. RUNSWRITE prints 100 blank, as it does -1.
int RUNHIGH(int n1, int n2) {
  if (n1 < 1 || n2 < 1) return 100;
  int high = 100;
  double cum = 0;
  for (int r = MaxRuns(n1, n2); r >= 2; --r) {
    cum += RunsPoint(n1, n2, r);
    if (cum > 0.025 + 1e-12) break;
    high = r;
  }
  return high;
}

// Refuses more than kMaxSample values, or 8 or fewer. The alphabetically smallest value forms one
// group and every other value the second, while R counts a change between any two different
// neighbours.
TRunsResult RUNSCOMPUTE(const std::vector<std::string>& seq) {
  TRunsResult r;
  r.n = static_cast<double>(seq.size());
  if (seq.size() > static_cast<std::size_t>(kMaxSample)) {
    r.status = TRunsStatus::TooMany;
    return r;
  }
  if (seq.size() <= 8) {
    r.status = TRunsStatus::TooFew;
    return r;
  }
  r.R = 1;
  for (std::size_t i = 1; i < seq.size(); ++i) {
    if (seq[i] != seq[i - 1]) ++r.R;
  }
  const std::string first = *std::min_element(seq.begin(), seq.end());
  const double c = static_cast<double>(std::count(seq.begin(), seq.end(), first));
  r.n1 = std::min(c, r.n - c);
  r.n2 = r.n - r.n1;
  // The smaller group is under 2, or is 2 beside fewer than 12.
  if (r.n1 < 2 || (r.n1 == 2 && r.n2 < 12)) {
    r.status = TRunsStatus::TooFew;
    return r;
  }
  const double n1 = r.n1, n2 = r.n2, s = n1 + n2;
  // For n1 = 4 and n2 = 6 the mean is 48 / 10 + 1 = 5.8 and the SD is sqrt(48 x 38 / 900), about
  // 1.42.
  r.nMean = 2 * n1 * n2 / s + 1;
  r.nSD = std::sqrt(2 * n1 * n2 * (2 * n1 * n2 - n1 - n2) / (s * s * (s - 1)));
  r.z = (r.R - r.nMean) / r.nSD;
  // The correction takes at most the deviation itself (a count of runs within half of its mean gives 0).
  r.zc = YATESDEV(r.R - r.nMean) / r.nSD;
  r.P = Z_2P(std::fabs(r.zc));
  // With the larger group at most 20 (so R stays below 100), the exact limits decide, and
  // randomness fails at or beyond either limit. Above 20 the corrected P decides; P is printed on
  // both paths.
  if (n2 <= 20) {
    r.nLow = RUNLOW(static_cast<int>(n1), static_cast<int>(n2));
    r.nHigh = RUNHIGH(static_cast<int>(n1), static_cast<int>(n2));
    r.lRandom = !(r.R <= r.nLow || r.R >= r.nHigh);
  } else {
    r.lRandom = !(r.P < 0.05);
  }
  return r;
}

// ---- pages ------------------------------------------------------------------------------------------------------

namespace {

std::string Frequency(bool lSignificant, bool lBinomial) {
  if (kv::common::NOW_LANG == 1) {
    return U(lSignificant ? "유의한 차이가 있습니다." : "차이가 없습니다.");
  }
  (void)lBinomial;
  return lSignificant ? "is significant." : "is NOT significant.";
}

}  // namespace

// One of three pages by path: the warning alone, the binomial P, or the chi-square with its
// critical value and, at df 1, the Yates line.
TLines FITWRITE(const std::string& cField, const TFitResult& r) {
  TLines o;
  const bool lBinomial = r.path == TFitPath::Binomial;
  o.Add(CenterTitle(lBinomial ? "BINOMIAL " + L("검정법", "Test") : "CHI-SQUARE " + L("적합도 검정법", "Goodness-of-Fit Test")));
  o.Blank();
  o.Add(MSG(2) + cField);
  o.Add(RULE());
  o.Blank();
  if (r.path == TFitPath::Warning) {
    o.Add(L("*** 주의 사항 ***", "*** Warning ***"));
    o.Blank();
    o.Add(L("Chi-Square 검정법은 다음과 같은 경우 적용될 수 없다:", "Chi-Square Test can't be applied under the following:"));
    o.Blank();
    o.Add("(1) " + L("20%보다 많은 칸(cell)이 기대빈도가 5 미만.", "More than 20% of the expected values are <5."));
    o.Add("(2) " + L("가장 작은 기대빈도가 1 미만인 경우.", "The expected value is less than 1."));
    o.Blank();
    o.Add(L("제  안: 인접한 범주를 결합하십시오.", "Suggestion: Combine the adjacent cell."));
  } else if (lBinomial) {
    o.Add(MSG(21) + " P = " + NUM(r.P, 4));
    o.Blank();
    o.Add(MSG(22) + L(" 두 집단 간 빈도에 ", " The difference of frequency ") + Frequency(r.lSignificant, true));
  } else {
    o.Add(MSG(23) + " Chi-square = " + PADTO(NUM(r.chi, 4), 28) + MSG(24) + " df = " + NUM(r.df, 0));
    if (r.df == 1) {
      o.Blank();
      o.Add(L("Yates 연속성수정:", "Yates' continuity correction:") + " Chi-square = " + NUM(r.yates, 4));
    }
    o.Blank();
    o.Add(MSG(25) + U(" x²= ") + PADTO(NUM(r.nCritical, 4), kv::common::NOW_LANG == 1 ? 23 : 25) + MSG(21) + "  P = " +
          NUM(r.P, 4));
    o.Blank(2);
    o.Add(MSG(22) + " " + L("관찰빈도가 기대빈도와 통계적으로 ", " The difference of frequency ") +
          Frequency(r.lSignificant, false));
  }
  return o;
}

TLines SYMMETRYWRITE(const std::string& cField, const TSymmetryResult& r) {
  TLines o;
  o.Add(CenterTitle(L("대  칭  분  포   분  석", "Distribution Test")));
  o.Blank();
  o.Add(MSG(2) + cField);
  o.Add(RULE());
  o.Blank();
  o.Add(L("SYMMETRY 검 정", "Test For Symmetry"));
  o.Blank();
  o.Add(L("검정하고자 하는 분포 - 대칭분포", "Test Distribution - Symmetry"));
  o.Blank();
  o.Add(MSG(3) + ": " + NUM(r.n, 0));
  o.Blank();
  o.Add(MSG(23) + " Z = " + NUM(r.z, 4));
  o.Blank();
  o.Add(MSG(25) + " Z = 1.96" + std::string(22, ' ') + MSG(21) + " P = " + NUM(r.P, 4));
  o.Blank();
  o.Add(MSG(22) + " " + L("대칭분포를 ", "The sample distribution ") +
        (r.lSymmetric ? L("이룹니다.", "is symmetrical.") : L("이루지 않습니다.", "is NOT symmetrical.")));
  o.Blank(2);
  return o;
}

TLines RUNSWRITE(const std::string& cField, const TRunsResult& r) {
  const bool lKorean = kv::common::NOW_LANG == 1;
  TLines o;
  o.Add(CenterTitle(L("런 검 정 법", "RUNS TEST")));
  o.Blank();
  o.Add(MSG(2) + cField);
  o.Add(RULE());
  o.Blank();
  o.Add(L("표 본 수: ", "Sample N: ") + NUM(r.n, 0));
  o.Add(L("집 단 수: ", "Group  N: ") + NUM(r.n1, 0) + L(" 와 ", " and ") + NUM(r.n2, 0));
  o.Add(L("연속발생: ", "Runs No.: ") + NUM(r.R, 0));
  o.Blank();
  // The limits appear only on RUNSCOMPUTE's exact path, and the P line there states which side of
  // 0.05 the limits decided.
  if (r.n2 <= 20) {
    const std::string low = r.nLow == -1 ? " " : INUM(r.nLow), high = r.nHigh == 100 ? "" : INUM(r.nHigh);
    o.Add(L("임 계 값: 하한값 = ", "Critical: Lower = ") + low + L("   상한값 = ", "   Upper = ") + high);
    o.Add(L("확    률:", "Probab. :") + "  P " + (r.lRandom ? ">=" : "<") + " 0.05");
    o.Blank();
  }
  o.Add(L("통 계 량:", "Statistic:") + " Z = " + NUM(r.z, 4) + std::string(23, ' ') + L("연속성 수정:", "Cont. Correct:") +
        "  Z = " + NUM(r.zc, 4));
  o.Add(MSG(25) + " Z = 1.96" + std::string(lKorean ? 19 : 22, ' ') + (r.z < 0 ? " " : "") + MSG(21) + "  P = " +
        NUM(r.P, 4));
  o.Blank();
  o.Add(L("결    론: 자료내 두 집단의 순서가 임의적", "Decision: The sequential distribution of two group ") +
        (r.lRandom ? L("입니다.", "is random.") : L("이 아닙니다.", "is NOT random.")));
  return o;
}

// ---- entries ---------------------------------------------------------------------------------------------------

namespace {

namespace xb = kv::xbase;

}  // namespace

// Counts records of the first chosen field equal to each category; records matching none stay out
// of N, the total the typed expectations must reach. The area's state is held only while counting,
// before the grid window opens.
bool ONE_X2(const std::vector<std::string>& aGroupValues) {
  using kv::common::AVAR;
  if (AVAR.empty()) return false;
  if (aGroupValues.size() < 2) {
    ALERTSTAT(42);
    return false;
  }
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return false;
  const std::string cField = AVAR[0];
  std::vector<double> observed(aGroupValues.size(), 0.0);
  {
    TAreaState keep(*area);
    for (const auto& row : TEXTROWS(*area, {cField})) {
      for (std::size_t g = 0; g < aGroupValues.size(); ++g) {
        if (row[0] == aGroupValues[g]) observed[g] += 1;
      }
    }
  }
  double N = 0;
  for (double o : observed) N += o;
  const std::optional<std::vector<double>> expected =
      READPAGE(static_cast<int>(aGroupValues.size()), aGroupValues, observed, N);
  return expected && AFTERREAD(*expected, observed, N, cField);
}

// The grid shows the observed counts as whole numbers. Its answer is read as whitespace-separated
// numbers into k slots, with missing ones 0 and extras ignored.
std::optional<std::vector<double>> READPAGE(int k, const std::vector<std::string>& aGroupValues,
                                            const std::vector<double>& aObserved, double nTotal) {
  // The grid window: the user types the expected counts and presses Execute.
  AskFn ask = CurrentAskSeam();
  if (!ask) return std::nullopt;
  const auto expectedOf = [&](const TAskReply& reply) {
    std::vector<double> e(static_cast<std::size_t>(k), 0.0);
    std::istringstream in(reply.cAnswer);
    std::string t;
    for (std::size_t g = 0; g < e.size() && in >> t; ++g) e[g] = xb::VAL(t).Num();
    return e;
  };
  TAskRequest req{"one x2 grid", "OneChiGrid", "", aGroupValues};
  for (double o : aObserved) req.cShown += (req.cShown.empty() ? "" : " ") + INUM(static_cast<long long>(o));
  // Execute in the window: a total of 0 does nothing, a total other than N says so; the window stays.
  req.bOk = [&](const TAskReply& reply) {
    const TCheckSum c = CHECKSUM(expectedOf(reply), nTotal);
    if (c == TCheckSum::Mismatch) MSGINFO(L("관찰빈도와 기대빈도의 합이 다릅니다.", "Observed/expected No. must be same!"), MSG(57));
    return c == TCheckSum::Ok;
  };
  const auto reply = ask(req);
  if (!reply) return std::nullopt;
  return expectedOf(*reply);
}

// The sum is checked again on the final counts. A zero expectation or an undefined probability
// ends with a box and no page.
bool AFTERREAD(const std::vector<double>& aExpected, const std::vector<double>& aObserved, double nTotal,
               const std::string& cField) {
  switch (CHECKSUM(aExpected, nTotal)) {
    case TCheckSum::Empty:
      return false;  // Execute does nothing; the window is closed without a run
    case TCheckSum::Mismatch:
      MSGINFO(L("관찰빈도와 기대빈도의 합이 다릅니다.", "Observed/expected No. must be same!"), MSG(57));
      return false;
    case TCheckSum::Ok:
      break;
  }
  const TFitResult r = FITCOMPUTE(aObserved, aExpected);
  if (r.status == TFitStatus::ZeroExpected) {
    ALERTSTAT(42);
    return false;
  }
  if (r.status == TFitStatus::NoProbability) {
    MSGALERT(L("통계적 확률을 구할 수 없습니다.", "Probability could not be calculated"), MSG(57));
    return false;
  }
  SHOWLINES(FITWRITE(cField, r), true);
  return true;
}

// The answer's items are the category values; an empty answer ends the run.
void ONE_CHI() {
  const xb::Value v = KVXASK("one x2");
  if (!v.IsArray() || v.Items().empty()) return;
  std::vector<std::string> values;
  for (const xb::Value& x : v.Items()) values.push_back(x.Str());
  ONE_X2(values);
}

// Each field is judged alone. Fewer than 5 values, or n squared above kMaxSample (which bounds the
// n x n table and the cubic loops), refuses that field with a box while the others go on. The box
// plot gets five series over the reported fields.
bool SYMMETRY() {
  using kv::common::AVAR;
  KVXASK("symmetry");
  if (AVAR.empty()) return false;
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return false;
  const std::vector<std::string> fields = AVAR;
  std::vector<std::vector<double>> values;
  {
    TAreaState keep(*area);
    for (const std::string& f : fields) values.push_back(FIELDVALUES(*area, f));
  }
  TLines o;
  std::vector<std::string> names;
  std::vector<double> mins, q1s, meds, q3s, maxs;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::vector<double>& a = values[i];
    if (a.size() < 5) {
      MSGALERT(MSG(42), fields[i]);
      continue;
    }
    if (a.size() * a.size() > static_cast<std::size_t>(kMaxSample)) {
      MSGALERT(MSG(43), fields[i]);
      continue;
    }
    SORTVALUES(a);
    o.Append(SYMMETRYWRITE(fields[i], SYMMETRYCOMPUTE(a)));
    const TBoxStats b = BOXSTATS({fields[i]}, {a});
    names.push_back(fields[i]);
    mins.push_back(b.aMin[0]);
    q1s.push_back(b.aQ1[0]);
    meds.push_back(b.aMedian[0]);
    q3s.push_back(b.aQ3[0]);
    maxs.push_back(b.aMax[0]);
  }
  if (names.empty()) return false;
  SHOWLINES(o);
  XLCHART("XL_BOXPLOT", {CHARTLIST({CHARTNUMS(mins), CHARTNUMS(q1s), CHARTNUMS(meds), CHARTNUMS(q3s), CHARTNUMS(maxs)}),
                         CHARTTEXTS(names), CHARTNUM(2)});
  return true;
}

bool RUNS() {
  using kv::common::AVAR;
  if (AVAR.empty()) return false;
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return false;
  const std::string cField = AVAR[0];
  std::vector<std::string> seq;
  {
    TAreaState keep(*area);
    // Blank values are dropped, so they neither count toward n nor break a run.
    for (auto& row : TEXTROWS(*area, {cField})) {
      if (!row[0].empty()) seq.push_back(std::move(row[0]));
    }
  }
  const TRunsResult r = RUNSCOMPUTE(seq);
  if (r.status == TRunsStatus::TooMany) {
    ALERTSTAT(43);
    return false;
  }
  if (r.status == TRunsStatus::TooFew) {
    ALERTSTAT(42);
    return false;
  }
  SHOWLINES(RUNSWRITE(cField, r));
  return true;
}

// The dialog fills AVAR; nothing runs when no field was chosen.
void ONE_RUN() {
  KVXASK("runs");
  if (!kv::common::AVAR.empty()) RUNS();
}

}  // namespace kv::stats::descriptive
