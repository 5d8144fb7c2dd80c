// The shared tests of the procedure kit.
//
// Method of each (all checked against R in tests/stats/core/shared_tests_test.cpp):
//   LEVENE      Levene (1960) with the group means as centres (R: car::leveneTest(center = mean), or
//               anova(lm(abs(y - ave(y, g)) ~ g))); P from the F distribution.
//   BARTLETT    Bartlett (1937), the corrected statistic M / C (R: bartlett.test).
//   WELCHANOVA  Welch (1951) (R: oneway.test(var.equal = FALSE)); the P is read on the rounded df2.
//   SCHEFFE     Scheffe's S = sqrt((k - 1) F crit) intervals, P from F = q^2 / (k - 1).
//   BONFERRONI  t on the error df, P times k (k - 1) / 2 (R: pairwise.t.test(pool.sd = TRUE,
//               p.adjust.method = "bonferroni")).
//   SHAPIRO     Royston's Shapiro-Wilk through kvmulti (R: shapiro.test); kvmulti prints 4 decimals.
//   LILLIEFORS  Lilliefors' D through kvmulti with the p of nortest::lillie.test; 4 decimals.
#include "stats/core/shared_tests.h"

#include <algorithm>
#include <cmath>

#include "platform/sys/cp949.h"
#include "common/files.h"
#include "common/globals.h"
#include "stats/core/companion.h"
#include "stats/core/critical_values.h"
#include "stats/core/distributions.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/report_reader.h"

namespace kv::stats {

namespace {

// A sum kept to twice a double's digits: the exact value is hi + lo, |lo| at most half a unit of hi's last
// place.
struct TTwoPart {
  double hi = 0, lo = 0;
};

// a + b exactly, as a pair (Knuth's two-sum, whichever is larger).
TTwoPart TwoSum(double a, double b) {
  const double hi = a + b, bb = hi - a;
  return {hi, (a - (hi - bb)) + (b - bb)};
}

// Neumaier's variant of Kahan's compensated summation: the low-order part lost by each addition is kept in
// c, whichever of the running sum and the new term is larger; the sum is s + c.
TTwoPart SumParts(const std::vector<double>& a) {
  double s = 0, c = 0;
  for (double x : a) {
    const double t = s + x;
    c += std::fabs(s) >= std::fabs(x) ? (s - t) + x : (x - t) + s;
    s = t;
  }
  return TwoSum(s, c);
}

}  // namespace

double EXACTSUM(const std::vector<double>& a) { return SumParts(a).hi; }

TMoments MOMENTS(const std::vector<double>& a) {
  TMoments m;
  m.n = static_cast<double>(a.size());
  if (a.empty()) return m;
  m.min = a.front();
  m.max = a.front();
  for (double x : a) {
    m.min = std::min(m.min, x);
    m.max = std::max(m.max, x);
  }
  const TTwoPart sum = SumParts(a);
  m.sum = sum.hi;
  // The quotient's remainder hi - q n is exact in one fused step; what it and the sum's low part leave,
  // divided by n, is the part of the mean the double quotient lacks.
  const double q = sum.hi / m.n;
  const TTwoPart mean = TwoSum(q, (std::fma(-q, m.n, sum.hi) + sum.lo) / m.n);
  m.mean = mean.hi;
  m.meanLo = mean.lo;
  for (double x : a) {
    const double d = DEVIATION(x, m);
    m.s2 += d * d;
    m.s3 += d * d * d;
    m.s4 += d * d * d * d;
  }
  m.var = XDIV(m.s2, m.n - 1);
  m.sd = XSQRT(m.var);
  m.se = XDIV(m.sd, std::sqrt(m.n));
  return m;
}

// The differences of two doubles near each other are exact (Sterbenz), so only the low parts add a rounding.
double DEVIATION(double x, const TMoments& m) { return (x - m.mean) - m.meanLo; }
double MEANDIFF(const TMoments& a, const TMoments& b) { return (a.mean - b.mean) + (a.meanLo - b.meanLo); }
double MEANDIFF(const TMoments& a, double c) { return (a.mean - c) + a.meanLo; }

double CROSSSUM(const std::vector<double>& x, const std::vector<double>& y) {
  const TMoments mx = MOMENTS(x), my = MOMENTS(y);
  double s = 0;
  for (std::size_t i = 0; i < x.size(); ++i) s += DEVIATION(x[i], mx) * DEVIATION(y[i], my);
  return s;
}

double PEARSONCOEF(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.size() <= 2) return 0;
  const double qx = CROSSSUM(x, x), qy = CROSSSUM(y, y);
  if (qx == 0 || qy == 0) return 0;
  return std::clamp(CROSSSUM(x, y) / std::sqrt(qx * qy), -1.0, 1.0);
}

TLevene LEVENE(const std::vector<std::vector<double>>& aGroups) {
  const double k = static_cast<double>(aGroups.size());
  std::vector<double> n, zbar;
  double N = 0, ssz = 0;
  for (const auto& g : aGroups) {
    const TMoments m = MOMENTS(g);
    double zb = 0;
    for (double v : g) zb += std::fabs(DEVIATION(v, m));
    zb /= m.n;
    double sszGroup = 0;  // summed per group first, then over the groups
    for (double v : g) sszGroup += (std::fabs(DEVIATION(v, m)) - zb) * (std::fabs(DEVIATION(v, m)) - zb);
    ssz += sszGroup;
    n.push_back(m.n);
    zbar.push_back(zb);
    N += m.n;
  }
  double zAll = 0;
  for (std::size_t i = 0; i < n.size(); ++i) zAll += zbar[i] * n[i];
  zAll /= N;
  double between = 0;
  for (std::size_t i = 0; i < n.size(); ++i) between += n[i] * (zbar[i] - zAll) * (zbar[i] - zAll);
  TLevene r;
  r.nDF1 = k - 1;
  r.nDF2 = N - k;
  r.nF = XDIV(between, ssz) / r.nDF1 * r.nDF2;
  r.nP = F_P(r.nF, r.nDF1, r.nDF2);
  return r;
}

TBartlett BARTLETT(const std::vector<std::vector<double>>& aGroups) {
  const double k = static_cast<double>(aGroups.size());
  std::vector<TMoments> m;
  double N = 0, pooled = 0, invSum = 0;
  for (const auto& g : aGroups) {
    m.push_back(MOMENTS(g));
    N += m.back().n;
    pooled += m.back().var * (m.back().n - 1);
    invSum += 1 / (m.back().n - 1);
  }
  pooled /= (N - k);
  double M = 0;
  for (const TMoments& g : m) M += (g.n - 1) * std::log(pooled / g.var);
  const double C = 1 + (invSum - 1 / (N - k)) / (3 * (k - 1));
  TBartlett r;
  r.nChi = M / C;
  r.nDF = k - 1;
  r.nP = CHI_P(r.nChi, r.nDF);
  return r;
}

TWelch WELCHANOVA(const std::vector<std::vector<double>>& aGroups) {
  const double k = static_cast<double>(aGroups.size());
  std::vector<TMoments> m;
  for (const auto& g : aGroups) m.push_back(MOMENTS(g));
  // The means are taken as differences from the first one, so that the weighted mean keeps their digits.
  double sw = 0, swm = 0;
  std::vector<double> w(m.size()), d(m.size());
  for (std::size_t i = 0; i < m.size(); ++i) {
    w[i] = m[i].n / m[i].var;
    d[i] = MEANDIFF(m[i], m[0]);
    sw += w[i];
    swm += w[i] * d[i];
  }
  const double mw = swm / sw;
  double A = 0, Lsum = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    A += w[i] * (d[i] - mw) * (d[i] - mw);
    Lsum += (1 - w[i] / sw) * (1 - w[i] / sw) / (m[i].n - 1);
  }
  A /= (k - 1);
  const double Lw = 3 * Lsum / (k * k - 1);
  TWelch r;
  r.nF = A / (1 + 2 * Lw * (k - 2) / 3);
  r.nDF1 = k - 1;
  r.nDF2 = 1 / Lw;
  r.nP = F_P(r.nF, r.nDF1, ROUND(r.nDF2, 0));
  return r;
}

TTwoSampleT TWOSAMPLET(const TMoments& a, const TMoments& b, bool lWelch) {
  TTwoSampleT r;
  if (!lWelch) {
    r.nDF = a.n + b.n - 2;
    const double sp = std::sqrt(((a.n - 1) * a.var + (b.n - 1) * b.var) / r.nDF);
    r.nSE = sp * std::sqrt(1 / a.n + 1 / b.n);
  } else {
    const double u1 = a.var / a.n, u2 = b.var / b.n;
    r.nSE = std::sqrt(u1 + u2);
    r.nDF = ROUND((u1 + u2) * (u1 + u2) / (u1 * u1 / (a.n - 1) + u2 * u2 / (b.n - 1)), 0);
  }
  r.nT = MEANDIFF(a, b) / r.nSE;
  return r;
}

std::optional<double> PAIREDT(const std::vector<std::pair<double, double>>& aPairs) {
  if (aPairs.size() <= 1) return std::nullopt;
  const double n = static_cast<double>(aPairs.size());
  std::vector<double> d;
  d.reserve(aPairs.size());
  double sum = 0;
  for (const auto& [x, y] : aPairs) {
    d.push_back(x - y);
    sum += x - y;
  }
  double ss = 0;
  for (double v : d) ss += (v - sum / n) * (v - sum / n);
  const double se = XSQRT(XDIV(ss, n - 1)) / std::sqrt(n);
  return XDIV(sum / n, se);
}

TPairMatrix SCHEFFE(const std::vector<TMoments>& g, double nMSE, double nDFE, double nFCrit) {
  const double k = static_cast<double>(g.size());
  TPairMatrix out(g.size(), std::vector<TPairCell>(g.size()));
  const double S = std::sqrt((k - 1) * nFCrit);
  for (std::size_t i = 0; i < g.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const double d = MEANDIFF(g[j], g[i]);
      const double se = std::sqrt(nMSE * (1 / g[i].n + 1 / g[j].n));
      const double q = XDIV(std::fabs(d), se);
      out[i][j] = {F_P(q * q / (k - 1), k - 1, nDFE), d, d - S * se, d + S * se};
    }
  }
  return out;
}

TPairMatrix BONFERRONI(const std::vector<TMoments>& g, double nMSE, double nDFE,
                       const std::vector<std::vector<double>>* aBlocks) {
  const double k = static_cast<double>(g.size());
  const double pairs = k * (k - 1) / 2;
  const double tB = PER_T(0.05 / pairs, nDFE);
  TPairMatrix out(g.size(), std::vector<TPairCell>(g.size()));
  for (std::size_t i = 0; i < g.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const double d = MEANDIFF(g[j], g[i]);
      const double se = std::sqrt(nMSE * (1 / g[i].n + 1 / g[j].n));
      double p;
      if (aBlocks != nullptr) {
        // The paired t of the two treatments over the complete blocks; its size decides, whichever
        // treatment has the larger mean.
        std::vector<std::pair<double, double>> pr;
        for (std::size_t r = 0; r < (*aBlocks)[0].size(); ++r) pr.emplace_back((*aBlocks)[i][r], (*aBlocks)[j][r]);
        const auto t = PAIREDT(pr);
        p = t ? T_2P(std::fabs(*t), g[0].n - 1) : 1.0;
      } else {
        p = T_2P(XDIV(std::fabs(d), se), nDFE);
      }
      out[i][j] = {std::min(1.0, p * pairs), d, d - tB * se, d + tB * se};
    }
  }
  return out;
}

namespace {

// One normality test through kvmulti: cLetter "S" Shapiro-Wilk (statistic after "Shapiro-Wilk"), "L"
// Lilliefors (statistic after "Max_difference").
std::optional<TNormal> CompanionNormal(const std::vector<double>& aValues, const char* cLetter, const char* cStatKey) {
  // n and the test letter, then the values in record order, each as its deviation from the sample's exact
  // mean: both tests are the same for the values shifted by any constant, and the companion, which takes
  // the mean of what it is given as a double, would lose the last digits of a spread near 1e12.
  std::vector<std::string> lines{INUM(static_cast<long long>(aValues.size())) + " " + cLetter};
  const TMoments m = MOMENTS(aValues);
  for (double x : aValues) lines.push_back(EXCHANGEDIGITS(DEVIATION(x, m)));
  const TExchange x = WRITEEXCHANGE(lines);
  if (x.cIn.empty()) return std::nullopt;
  const std::string &cInPath = x.cIn, &cOutPath = x.cOut;
  KVMULTI("normal", kv::sys::Cp949ToUtf8(cInPath), kv::sys::Cp949ToUtf8(cOutPath));

  // An empty or missing output is the companion's failure. The files go once read, whatever the answer:
  // the exchange names are few (99 pairs), and a long session of normality tests that left its pairs for
  // the exit sweep used them all, after which every companion procedure ended with no page and no word.
  const auto p = TXT2STAT(cOutPath, "p-value");
  const auto w = p ? TXT2STAT(cOutPath, cStatKey) : std::nullopt;
  const auto nP = p ? StatAt(*p, 0, 2) : std::nullopt;
  const auto nW = w ? StatAt(*w, 0, 2) : std::nullopt;
  kv::common::KV_ERASE(cInPath);
  kv::common::KV_ERASE(cOutPath);
  if (!nP || !nW) return std::nullopt;
  return TNormal{*nW, *nP};
}

}  // namespace

std::optional<TNormal> SHAPIRO(const std::vector<double>& aValues) {
  return CompanionNormal(aValues, "S", "Shapiro-Wilk");
}

std::optional<TNormal> LILLIEFORS(const std::vector<double>& aValues) {
  return CompanionNormal(aValues, "L", "Max_difference");
}

void ALERTNOTAPPROPRIATE() { MSGALERT(L("표본이 적절하지 못합니다.", "Sample is not appropriate."), MSG(57)); }

void NORMALLINES(TLines& o, const std::string& cLabel, const TNormal& r, int nGap) {
  o.Add(cLabel);
  o.Add("Shapiro-Wilk W = " + PADTO(NUM(r.nW, 4), 15) + std::string(static_cast<std::size_t>(nGap), ' ') + MSG(21) +
        "  P = " + NUM(r.nP, 4));
  o.Add(MSG(22) + " " + L("정규분포를 ", "The sample distribution ") +
        (r.nP > 0.05 ? L("이룹니다.", "is normal.") : L("이루지 않습니다.", "is NOT normal.")));
  o.Blank();
}

void UNFITLINES(TLines& o, const std::string& cNotFit, const std::vector<std::string>& aMiddle) {
  o.Add(MSG(22) + cNotFit);
  o.Blank();
  o.Add(L("< 제안 사항 >", "< Suggestions >"));
  o.Blank();
  int n = 1;
  o.Add(INUM(n) + ". " + L("자료의 측정단위를 변환시키십시오.", "Rescale the data."));
  for (const std::string& m : aMiddle) o.Add(INUM(++n) + ". " + m);
  o.Add(INUM(++n) + ". " + L("비모수통계법을 적용하십시오.", "Use nonparametric methods."));
}

}  // namespace kv::stats
