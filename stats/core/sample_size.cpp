// Sample-size formulas and the report page of the comparison calculators.
//
// Normal approximations throughout: z_a = PER_NORM(1 - alpha / sides), z_b = PER_NORM(1 - beta).
// Means: n = (z_a + z_b)^2 s^2 (k + 1) / k / (d - m)^2 (per control group); paired: without (k + 1)/k.
// Proportions: the pooled-variance formula (Fleiss without continuity correction). Correlation: Fisher's
// z. Survival: Freedman (1982), n the control group. Diagnostic test: by design, see DX_CALC.
#include "stats/core/sample_size.h"

#include <cmath>
#include <cstdio>

#include "platform/xbase/error.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/valuefuncs.h"
#include "common/lang.h"
#include "stats/core/distributions.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/page.h"
#include "stats/core/ui_hooks.h"

namespace kv::stats {

using kv::common::SETLANG;

namespace {

// The design as the formulas use it: the sides, beta and margin after Adjust, which may differ
// from what the user entered.
struct TDesign {
  int nSides;
  double nBeta;
  double nMargin;
};

// The design adjustment every comparison calculator makes before anything else.
TDesign Adjust(int nSides, double nBeta, int nDesign, double nMargin) {
  // Equality with a positive margin is the superiority test and becomes one-sided. Equivalence
  // becomes one-sided with beta halved: beta 0.2 gives z_b = PER_NORM(0.9). Non-inferiority
  // becomes one-sided with the margin negated, so the callers' (diff - margin)^2 becomes (diff +
  // margin)^2.
  TDesign d{nSides, nBeta, nMargin};
  if (nDesign == kDesignEquality && nMargin > 0) d.nSides = 1;
  if (nDesign == kDesignEquivalence) {
    d.nSides = 1;
    d.nBeta = nBeta / 2.0;
  }
  if (nDesign == kDesignNonInferiority) {
    d.nSides = 1;
    d.nMargin = -nMargin;
  }
  return d;
}

// For example, alpha 0.05 two-sided is PER_NORM(0.975), about 1.96; one-sided it is
// PER_NORM(0.95), about 1.645.
double Za(double nAlpha, int nSides) { return PER_NORM(1.0 - XDIV(nAlpha, nSides)); }
double Zb(double nBeta) { return PER_NORM(1.0 - nBeta); }

void ZeroEffectAlert() {
  MSGALERT(SETLANG("효과차이가 0으로 분석이 곤란합니다.", "Zero divided error occurred!"),
           SETLANG("통계분석 오류", "Statistical Error"));
}

std::string V(double x, int nDec, int nLen) { return ALIGN("", 0, x, nDec, nLen); }

std::string Whole(double x) { return kv::xbase::NSTR(static_cast<long long>(x)); }

}  // namespace

// Rounding to 6 decimals first keeps floating noise from adding a subject: 62.0000000001 becomes
// 62, not 63, while 62.79 still rounds up to 63.
double RoundUpSize(double n) { return std::ceil(ROUND(n, 6)); }

bool MEAN_CALC(int nSides, double nAlpha, double nBeta, double nDiff, double nSD, double nRatio, double nDrop,
               int nDesign, double nMargin) {
  const TDesign d = Adjust(nSides, nBeta, nDesign, nMargin);
  // A difference equal to the margin leaves nothing to detect, so the run stops with an alert and
  // writes no page.
  const double D = (nDiff - d.nMargin) * (nDiff - d.nMargin);
  if (D == 0.0) {
    ZeroEffectAlert();
    return false;
  }
  const double z = Za(nAlpha, d.nSides) + Zb(d.nBeta);
  // Worked through with alpha 0.05 two-sided, beta 0.2, diff 5, SD 10, ratio 1: z is about 2.80,
  // and 7.85 * 100 * 2 / 25 is about 62.8, so n is 63. A drop-out of 0.1 divides by 0.9 first,
  // giving 70.
  const double n = RoundUpSize(XDIV(z * z * nSD * nSD * XDIV(nRatio + 1.0, nRatio) / D, 1.0 - nDrop));
  SAMPLE_REPORT("Sample Mean Two", d.nSides, nAlpha, d.nBeta, nDiff, nSD, nDrop, nDesign, d.nMargin, n, nRatio);
  return true;
}

bool MEAN_PAIR(int nSides, double nAlpha, double nBeta, double nDiff, double nSD, double nDrop, int nDesign,
               double nMargin) {
  const TDesign d = Adjust(nSides, nBeta, nDesign, nMargin);
  const double D = (nDiff - d.nMargin) * (nDiff - d.nMargin);
  if (D == 0.0) {
    ZeroEffectAlert();
    return false;
  }
  const double z = Za(nAlpha, d.nSides) + Zb(d.nBeta);
  // This is MEAN_CALC without the (ratio + 1) / ratio factor, so the same inputs give about half
  // as many: 32 pairs.
  const double n = RoundUpSize(XDIV(z * z * nSD * nSD / D, 1.0 - nDrop));
  SAMPLE_REPORT("Sample Mean Pair", d.nSides, nAlpha, d.nBeta, nDiff, nSD, nDrop, nDesign, d.nMargin, n, 1.0);
  return true;
}

bool PERCENT_CALC(int nSides, double nAlpha, double nBeta, double nPct1, double nPct2, double nRatio, double nDrop,
                  int nDesign, double nMargin) {
  const double p1 = nPct1 / 100.0, p2 = nPct2 / 100.0, q1 = 1.0 - p1, q2 = 1.0 - p2;
  // The pooled proportion weights the second group by the ratio, matching group sizes of n and
  // ratio * n.
  const double pbar = (p1 + nRatio * p2) / (1.0 + nRatio), qbar = 1.0 - pbar;
  // The difference is taken as absolute, so swapping the two percentages does not change n.
  const double delta = std::fabs(p2 - p1);
  // The margin is entered in percent like the proportions, so it is scaled to a fraction before
  // Adjust.
  const TDesign d = Adjust(nSides, nBeta, nDesign, nMargin / 100.0);
  const double D = (delta - d.nMargin) * (delta - d.nMargin);
  if (D == 0.0) {
    ZeroEffectAlert();
    return false;
  }
  const double a = Za(nAlpha, d.nSides) * kv::xbase::KvSqrt(pbar * qbar * (1.0 + XDIV(1.0, nRatio)));
  const double b = Zb(d.nBeta) * kv::xbase::KvSqrt(p1 * q1 + XDIV(p2 * q2, nRatio));
  const double n = RoundUpSize(XDIV((a + b) * (a + b) / D, 1.0 - nDrop));
  SAMPLE_REPORT("Sample Percent", d.nSides, nAlpha, d.nBeta, nPct1, nPct2, nDrop, nDesign, d.nMargin, n, nRatio);
  return true;
}

std::optional<double> CORR_CALC(int nSides, double nAlpha, double nBeta, double nR, double nDrop) {
  // With r = 0 Fisher's z would be 0 and then divided by, so the function answers nothing after
  // the alert.
  if (nR == 0.0) {
    MSGALERT(SETLANG("효과크기가 0으로 분석이 곤란합니다.", "Zero divided error occurred!"),
             SETLANG("통계분석 오류", "Statistical Error"));
    return std::nullopt;
  }
  // For r = 0.3, Fisher's z is 0.5 * ln(1.3 / 0.7), about 0.310. At alpha 0.05 two-sided and beta
  // 0.2 that gives (2.80 / 0.310)^2 + 3, about 84.9, which rounds up to 85.
  const double fisherZ = 0.5 * kv::xbase::KvLog(XDIV(1.0 + nR, 1.0 - nR));
  const double ratio = XDIV(Za(nAlpha, nSides) + Zb(nBeta), fisherZ);
  const double n = ratio * ratio + 3.0;
  return RoundUpSize(XDIV(n, 1.0 - nDrop));
}

double LOGRANK_CALC(int nSides, double nAlpha, double nBeta, double nS1, double nS2, double nRatio, double nDrop) {
  // theta is the ratio of the two log survival proportions. From it, g gives the squared factor f,
  // and d sums the event shares, the control group weighted 1 and the treatment group weighted by
  // the ratio.
  const double theta = XDIV(kv::xbase::KvLog(nS2), kv::xbase::KvLog(nS1));
  const double g = XDIV(1.0 + nRatio * theta, 1.0 - theta);
  const double f = XDIV(g * g, nRatio);
  const double d = (1.0 - nS1) + nRatio * (1.0 - nS2);
  const double z = Za(nAlpha, nSides) + Zb(nBeta);
  return RoundUpSize(XDIV(XDIV(z * z * f, d), 1.0 - nDrop));
}

std::optional<double> DX_CALC(int nSides, double nAlpha, double nBeta, double nP0, double nP1, double nPrevalence,
                              int nDesign) {
  (void)nPrevalence;  // the prevalence scales the screened number in the dialog, not n
  const double q0 = 1.0 - nP0, q1 = 1.0 - nP1, delta = nP1 - nP0;
  const double za = Za(nAlpha, nSides), zb = Zb(nBeta);
  double a, b, denom;
  if (nDesign == kDesignEquivalence) {
    a = za * kv::xbase::KvSqrt((nP0 + nP1) * (q0 + q1));
    b = zb * kv::xbase::KvSqrt(2.0 * (nP0 * q0 + nP1 * q1));
    denom = delta * delta;
  } else if (nDesign == kDesignNonInferiority) {
    const double psi = q0 * nP1 + q1 * nP0, eps = q0 * nP1 - q1 * nP0;
    a = za * psi;
    b = zb * kv::xbase::KvSqrt(psi * psi - eps * eps * (3.0 + psi) / 4.0);
    denom = psi * eps * eps;
  } else {
    a = za * kv::xbase::KvSqrt(nP0 * q0);
    b = zb * kv::xbase::KvSqrt(nP1 * q1);
    denom = delta * delta;
  }
  // Equal P0 and P1 leave a zero denominator, as does an eps or psi of 0 under non-inferiority.
  // Either case ends with the alert and answers nothing.
  if (denom == 0.0) {
    ZeroEffectAlert();
    return std::nullopt;
  }
  return RoundUpSize((a + b) * (a + b) / denom);
}

std::string CorrText(double n) { return kv::xbase::NSTR(ROUND(n, 2), 2); }

TLogRankTexts LogRankTexts(double n, double nRatio) {
  // The treatment group is ratio times the control n, rounded up: n 40 with ratio 1.5 gives 60,
  // for a total of 100.
  const double treatment = RoundUpSize(n * nRatio);
  return {Whole(n), Whole(treatment), Whole(n + treatment)};
}

TDxTexts DxTexts(double n, double nPrevalence) {
  // The screened number is n divided by the prevalence, rounded up: n 50 at a prevalence of 0.2
  // gives 250.
  return {kv::xbase::STR(kv::xbase::Value::Num(nPrevalence, 6)), Whole(n), Whole(RoundUpSize(XDIV(n, nPrevalence)))};
}

void SAMPLE_REPORT(const std::string& cKey, int nSides, double nAlpha, double nBeta, double nDiff, double nSD,
                   double nDrop, int nDesign, double nMargin, double nN, double nRatio) {
  (void)nSides;
  const bool lPair = cKey == "Sample Mean Pair";
  const bool lPct = cKey == "Sample Percent";
  TPageSet set = SETPRNTXT();
  TTxtFile& o = *set.oPage;

  std::string cLabel = "Equality       ";
  if (nDesign == kDesignEquality && nMargin > 0) cLabel = "Superiority    ";
  if (nDesign == kDesignEquivalence) cLabel = "Equivalence    ";
  // Each label is 15 characters long, so the values after it start in the same column whatever the
  // design.
  if (nDesign == kDesignNonInferiority) cLabel = "Non-inferiority";

  // Paired runs show nN in all three columns. Otherwise the treatment group is ratio * nN rounded
  // up: n 63 with ratio 2 gives 126 and a total of 189.
  double control = nN, treatment = nN, total = nN;
  if (!lPair) {
    treatment = RoundUpSize(nRatio * nN);
    total = control + treatment;
  }
  // Power and alpha print as whole percents: beta 0.2 gives 80, and alpha 0.05 gives 5.
  const std::string power = Whole(ROUND((1.0 - nBeta) * 100.0, 0));
  const std::string alpha = Whole(ROUND(nAlpha * 100.0, 0));

  std::string title, test, header, sizes;
  if (lPair) {
    title = SETLANG("Sample Size for Paired Sample Comparison of Means", "Sample Size for Paired t-test");
    test = SETLANG("[Paired t-test]", "Paired t-test");
  } else if (lPct) {
    title = SETLANG("Sample Size for Two Sample Comparison of Prportions", "Sample Size for z-test");
    test = SETLANG("[z-test]", "z-test");
  } else {
    title = SETLANG("Sample Size for Two Sample Comparison of Means", "Sample Size for Two-Sample t-test");
    test = SETLANG("[Independent t-test]", "Independent t-test");
  }
  if (lPct)
    header = SETLANG("연구설계         대조군 비율     시험군 비율    허용한계       유의수준        검정력",
                     "Study Design      Mean Diff.         SD          Margin          Alpha          Power");
  else
    header = SETLANG("연구설계           평균차이       표준편차      허용한계       유의수준        검정력",
                     "Study Design      Mean Diff.         SD          Margin          Alpha          Power");
  if (lPair)
    sizes = SETLANG("표본 크기          시험전         시험후         탈락률",
                    "Sample Size        Before          After        Drop Out");
  else
    sizes = SETLANG("표본 크기          시험군         대조군         탈락률",
                    "Sample Size       Treatment       Control       Drop Out");

  o.Add(CenterTitle(title));
  QREPEAT(o, 2);
  o.Add(test);
  o.Add("");
  o.Add(header);
  o.Add("");
  // The power printed is 1 minus the beta passed in, and for equivalence the callers pass the beta
  // already halved by Adjust.
  o.Add(cLabel + V(nDiff, 2, 8) + V(nSD, 2, 14) + V(nMargin, 2, 12) + V(nAlpha, 2, 12) + V(1.0 - nBeta, 2, 13));
  QREPEAT(o, 2);
  o.Add("[Sample Size]");
  o.Add("");
  o.Add(sizes);
  o.Add("");
  o.Add(V(total, 0, 5) + V(treatment, 0, 15) + V(control, 0, 13) + V(nDrop, 2, 13));
  QREPEAT(o, 2);
  o.Add("[Report]");
  o.Add("");
  if (lPair) {
    o.Add(Whole(nN) + " pairs of subjects are needed to achieve " + power + "% power with " + alpha +
          "% significance level.");
  } else {
    o.Add("A total of " + Whole(total) + " patients (" + Whole(treatment) + " in the treatment group, " +
          Whole(control) + " in the control group) are needed");
    o.Add("to achieve " + power + "% power with " + alpha + "% significance level.");
  }
  QREPEAT(o, 3);
  // The page is closed before it is copied into the cumulative file and shown. It is removed once
  // viewStat has returned, whether or not a viewer was set.
  o.Close();
  SETPRNSCR(*set.oPage, *set.oCum);
  if (STATSUI().viewStat) STATSUI().viewStat(set.cPageFile);
  std::remove(set.cPageFile.c_str());
}

}  // namespace kv::stats
