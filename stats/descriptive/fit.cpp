// Goodness of fit, the triples test of symmetry and the runs test.
//
// The exact binomial probability doubles the tail on the side of the observation. Taking the lower tail
// at the smaller count whatever the expected count would report P = 1 for a count far above its
// expectation (8 of 20 against an expected 3: lower tail 0.99, while the deviation has P = 0.006).
#include "stats/descriptive/fit.h"

#include <algorithm>
#include <cmath>

#include "stats/core/critical_values.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"

namespace kv::stats::descriptive {

namespace {

double Choose(double n, double k) {
  double c = 1;
  for (double i = 1; i <= k; ++i) c = c * (n - k + i) / i;
  return c;
}

double BinomPoint(double n, double j, double p) { return Choose(n, j) * std::pow(p, j) * std::pow(1 - p, n - j); }

}  // namespace

TCheckSum CHECKSUM(const std::vector<double>& aExpected, double nTotal) {
  double s = 0;
  for (double e : aExpected) s += e;
  s = ROUND(s, 0);
  if (s == 0) return TCheckSum::Empty;
  return s == nTotal ? TCheckSum::Ok : TCheckSum::Mismatch;
}

double BINOMIAL(double n, double x, double p) {
  double tail = 0;
  if (x <= n * p) {
    for (double j = 0; j <= x; ++j) tail += BinomPoint(n, j, p);
  } else {
    for (double j = x; j <= n; ++j) tail += BinomPoint(n, j, p);
  }
  return std::min(1.0, 2 * tail);
}

TFitResult FITCOMPUTE(const std::vector<double>& aObserved, const std::vector<double>& aExpected) {
  TFitResult r;
  const std::size_t k = aObserved.size();
  r.df = static_cast<double>(k) - 1;
  double eTotal = 0;
  for (std::size_t i = 0; i < k; ++i) {
    r.N += aObserved[i];
    eTotal += aExpected[i];
    if (aExpected[i] == 0) {
      r.status = TFitStatus::ZeroExpected;
      return r;
    }
    if (aExpected[i] < 5) ++r.nSmall;
    const double d = aObserved[i] - aExpected[i];
    r.chi += d * d / aExpected[i];
    const double y = std::fabs(d) - 0.5;
    r.yates += y * y / aExpected[i];
  }
  if (r.df != 1) r.yates = 0;
  if (r.df == 1 && r.nSmall > 0) {
    r.path = TFitPath::Binomial;
    const std::size_t g = aObserved[1] < aObserved[0] ? 1 : 0;
    r.x = aObserved[g];
    r.p = aExpected[g] / eTotal;
    if (r.N <= 25) {
      r.P = ROUND(BINOMIAL(r.N, r.x, r.p), 4);
    } else {
      if (r.N == 0 || r.p == 0 || r.p == 1) {
        r.status = TFitStatus::NoProbability;
        return r;
      }
      const double mu = r.N * r.p;
      const double z = std::max(0.0, std::fabs(r.x - mu) - 0.5) / std::sqrt(mu * (1 - r.p));
      r.P = Z_2P(z);
    }
    r.lSignificant = r.P < 0.05;
    return r;
  }
  if (r.df > 1 && r.nSmall >= 0.2 * static_cast<double>(k)) {
    r.path = TFitPath::Warning;
    return r;
  }
  r.nCritical = CHI005(r.df);
  const double stat = r.df == 1 ? r.yates : r.chi;
  r.lSignificant = stat > r.nCritical;
  r.P = CHI_P(stat, r.df);
  return r;
}

TSymmetryResult SYMMETRYCOMPUTE(const std::vector<double>& a) {
  TSymmetryResult r;
  const std::size_t n = a.size();
  r.n = static_cast<double>(n);
  std::vector<double> b1(n, 0.0);
  std::vector<std::vector<double>> b2(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      for (std::size_t l = j + 1; l < n; ++l) {
        // The sign of mean - middle, compared as a + c against 2 b so that equal spacings give exactly 0.
        const double lhs = a[i] + a[l], rhs = 2 * a[j];
        const double s = lhs > rhs ? 1.0 : lhs < rhs ? -1.0 : 0.0;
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
  const double m = r.n;
  r.nVar = (m - 3) * (m - 4) / ((m - 1) * (m - 2)) * sb1 + (m - 3) / (m - 4) * sb2 + m * (m - 1) * (m - 2) / 6 -
           (1 - (m - 3) * (m - 4) * (m - 5) / (m * (m - 1) * (m - 2))) * r.T * r.T;
  r.z = XDIV(r.T, XSQRT(r.nVar));
  r.P = Z_2P(std::fabs(r.z));
  r.lSymmetric = r.P >= 0.05;
  return r;
}

namespace {

double ChooseOrZero(int n, int k) { return k < 0 || k > n ? 0.0 : Choose(n, k); }

// P(R = r) for group sizes n1, n2 (Swed & Eisenhart 1943).
double RunsPoint(int n1, int n2, int r) {
  const double all = Choose(n1 + n2, n1);
  if (r % 2 == 0) {
    const int k = r / 2;
    return 2 * ChooseOrZero(n1 - 1, k - 1) * ChooseOrZero(n2 - 1, k - 1) / all;
  }
  const int k = (r - 1) / 2;
  return (ChooseOrZero(n1 - 1, k - 1) * ChooseOrZero(n2 - 1, k) + ChooseOrZero(n1 - 1, k) * ChooseOrZero(n2 - 1, k - 1)) /
         all;
}

int MaxRuns(int n1, int n2) { return n1 == n2 ? 2 * n1 : 2 * std::min(n1, n2) + 1; }

}  // namespace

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
  if (r.n1 < 2 || (r.n1 == 2 && r.n2 < 12)) {
    r.status = TRunsStatus::TooFew;
    return r;
  }
  const double n1 = r.n1, n2 = r.n2, s = n1 + n2;
  r.nMean = 2 * n1 * n2 / s + 1;
  r.nSD = std::sqrt(2 * n1 * n2 * (2 * n1 * n2 - n1 - n2) / (s * s * (s - 1)));
  r.z = (r.R - r.nMean) / r.nSD;
  r.zc = (std::fabs(r.R - r.nMean) - 0.5) / r.nSD;
  r.P = Z_2P(std::fabs(r.zc));
  if (n2 <= 20) {
    r.nLow = RUNLOW(static_cast<int>(n1), static_cast<int>(n2));
    r.nHigh = RUNHIGH(static_cast<int>(n1), static_cast<int>(n2));
    r.lRandom = !(r.R <= r.nLow || r.R >= r.nHigh);
  } else {
    r.lRandom = !(r.P < 0.05);
  }
  return r;
}

}  // namespace kv::stats::descriptive
