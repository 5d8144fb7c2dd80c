// Residual diagnostics of the simple and multiple linear regression: the analysis of variance, the
// Shapiro-Wilk test of the residuals through kvmulti, the Breusch-Pagan test, the residual table with
// leverage and Cook's distance, the outlier and influence notes, the Durbin-Watson statistic, and for the
// simple model the lack-of-fit and Levene tests over repeated X values, for the multiple model the
// variance inflation factors.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/xbase/order_list.h"
#include "platform/xbase/valuefuncs.h"
#include "common/files.h"
#include "common/globals.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/select_keywords.h"
#include "stats/core/shared_tests.h"
#include "stats/core/qq_points.h"
#include "stats/model/model.h"

namespace kv::stats::model {

namespace xb = kv::xbase;
using kv::common::AVAR;

namespace {

// kvmulti tests 3 to 2000 values.
constexpr std::size_t kShapiroMax = 2000;

// The residual quantities every record gets once the fit, its leverages and the MSE are known. The
// residuals are the fit's own, taken from deviations about the exact means: y less a fitted value near 1e12
// would carry that value's rounding into every standardized residual.
void Residuals(TResidualDx& s, const std::vector<double>& aResid) {
  // Each residual gives four quantities. The standardized residual is e/√MSE, and the studentized
  // one divides that by √(1−h). The deleted residual is r·√((n−p−2)/(n−p−1−r²)), and Cook's
  // distance is e²/((p+1)·MSE)·h/(1−h)². Example with e=2, MSE=4, h=0.5, n=10 and p=1: s=1,
  // r=1.414, t=1.414·√(7/6)=1.528, and d=4/2/4·0.5/0.25=1.0. aLeverage must already hold one entry
  // per residual, in the same record order.
  const double n = s.n, p = s.p;
  for (std::size_t i = 0; i < aResid.size(); ++i) {
    TResidualRow r;
    r.e = aResid[i];
    r.h = s.aLeverage[i];
    r.s = r.e / std::sqrt(s.mse);
    r.r = XDIV(r.s, std::sqrt(1 - r.h));
    r.t = r.r * std::sqrt(XDIV(n - p - 2, n - p - 1 - r.r * r.r));
    r.d = r.e * r.e / (p + 1) / s.mse * XDIV(r.h, (1 - r.h) * (1 - r.h));
    s.aRows.push_back(r);
  }
  // The leverage cutoff is twice the mean leverage (p+1)/n; for example, p=2 and n=30 give 0.2.
  s.hLimit = 2 * (p + 1) / n;
  // tc is the critical t with n−p−2 degrees of freedom, the same df as the deleted residual, and
  // it stars deleted residuals in the report. fm is the F score with p+1 and n−p−1 df and a 0.5
  // argument (lack of fit uses 0.05), and it stars Cook's distances.
  s.tc = T_095(n - p - 2);
  s.fm = F5_SCORE(p + 1, n - p - 1, 0.5);
  std::vector<double> e;
  for (const auto& r : s.aRows) e.push_back(r.e);
  // Above 2000 residuals the test is not run, and s.normal stays empty; the report then prints the
  // 3-to-2000 note instead of W and P.
  if (e.size() <= kShapiroMax) s.normal = SHAPIRO(e);
  // Durbin-Watson over the records in their order.
  double num = 0, den = 0;
  // d is the sum of squared successive differences over the sum of squares. Residuals 1, −1, 1
  // give (4+4)/3 = 2.667, and values near 2 read as no autocorrelation.
  for (std::size_t i = 0; i < e.size(); ++i) {
    den += e[i] * e[i];
    if (i > 0) num += (e[i] - e[i - 1]) * (e[i] - e[i - 1]);
  }
  s.dw = XDIV(num, den);
}

// Breusch-Pagan: e^2 / (SSE / n) regressed on the predictors; half its regression sum of squares.
void BreuschPagan(TResidualDx& s, const std::vector<std::vector<double>>& aX) {
  // Each squared residual is divided by SSE/n, so the u values sum to n and average 1.
  std::vector<double> u;
  for (const auto& r : s.aRows) u.push_back(r.e * r.e / (s.sse / s.n));
  const TMultiRegr fit = MULTIREGRCOMPUTE(aX, u);
  // A singular auxiliary fit gives a statistic of 0 rather than a failure, so its P comes from a
  // chi-square of 0 with p df.
  s.bp = fit.nSingular ? 0.0 : fit.ssr / 2;
  s.bpCrit = CHI005(s.p);
  s.bpP = CHI_P(s.bp, s.p);
}

}  // namespace

// ---- compute ---------------------------------------------------------------------------------------------------

TResidualDx REGDXCOMPUTE(const std::vector<double>& x, const std::vector<double>& y) {
  // The simple model is the multiple case with p fixed at 1, so Residuals and the report share the
  // same formulas.
  TResidualDx s;
  s.lSimple = true;
  s.p = 1;
  const TSimpleRegr f = SIMPLEREGRCOMPUTE(x, y);
  s.n = f.n;
  s.status = f.status;
  // A failed fit returns with only n and status set; REGDXPROC reads the status through
  // CORRREFUSED.
  if (f.status != TCorrStatus::Ok) return s;
  s.ssr = f.ssr, s.sse = f.sse, s.dfE = f.dfE, s.mse = f.mse, s.f = f.f, s.fc = f.fc, s.pf = f.pf;
  if (s.mse <= 0) {
    // A perfect line leaves no residual to standardize.
    s.status = TCorrStatus::Constant;
    return s;
  }
  // Leverage is 1/n + (x−x̄)²/Sxx, with s2 as the sum of squared deviations. For x = 1, 2, 3 the
  // mean is 2 and Sxx is 2, so x=1 gets 1/3+1/2 = 0.833.
  const TMoments mx = MOMENTS(x), my = MOMENTS(y);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double dx = DEVIATION(x[i], mx);
    s.aLeverage.push_back(1 / s.n + dx * dx / mx.s2);
  }
  Residuals(s, f.aResid);
  // With p=1 this equals the 2(p+1)/n that Residuals set.
  s.hLimit = 4 / s.n;
  // Each x becomes a one-column row, the shape MULTIREGRCOMPUTE takes for the Breusch-Pagan
  // auxiliary fit.
  std::vector<std::vector<double>> ax;
  for (double v : x) ax.push_back({v});
  BreuschPagan(s, ax);

  // Repeated X values: lack of fit and Levene's test.
  std::map<double, std::vector<double>> groups;
  for (std::size_t i = 0; i < x.size(); ++i) groups[x[i]].push_back(y[i]);
  // c is the number of distinct X levels, which sets the lack-of-fit df at c−2 and the pure-error
  // df at n−c.
  const double c = static_cast<double>(groups.size());
  bool repeated = false;
  double sspe = 0, sslf = 0, dSum = 0, dCount = 0, m = 0;
  std::vector<std::pair<double, double>> dbar;  // per group with repeats: n_i, mean deviation
  std::vector<std::vector<double>> dev;
  for (const auto& [xv, ys] : groups) {
    const TMoments group = MOMENTS(ys);
    // Lack of fit from each group's mean against the line (not the residual less the pure error), the line
    // taken through the exact means: the group mean less my less b times xv less mx.
    const double off = MEANDIFF(group, my) - f.b * DEVIATION(xv, mx);
    // Each level adds n_g times its mean's squared distance from the line, so a level with 3
    // records whose mean sits 0.5 off the line adds 0.75.
    sslf += group.n * off * off;
    std::vector<double> d;
    for (double v : ys) {
      // The absolute deviations from the level mean serve twice: their squares sum to the pure
      // error, and they are Levene's data. A single-record level adds zero to both.
      d.push_back(std::fabs(DEVIATION(v, group)));
      sspe += d.back() * d.back();
      dSum += d.back();
    }
    // Only levels with at least two records join Levene's test; m counts those levels and dCount
    // their records.
    if (ys.size() > 1) {
      repeated = true;
      m += 1;
      dCount += static_cast<double>(ys.size());
      dbar.emplace_back(static_cast<double>(ys.size()), MOMENTS(d).mean);
      dev.push_back(d);
    }
  }
  s.c = c;
  // Lack of fit needs more than two levels and more records than levels. For example, n=10 over 4
  // levels gives F = (SSLF/2)/(SSPE/6).
  s.lLackOfFit = c > 2 && s.n > c && repeated;
  if (s.lLackOfFit) {
    s.sspe = sspe;
    s.sslf = sslf;
    s.fLof = XDIV(s.sslf / (c - 2), sspe / (s.n - c));
    s.fcLof = F5_SCORE(c - 2, s.n - c, 0.05);
    s.pLof = F_P(s.fLof, c - 2, s.n - c);
    // Single-record levels add 0 to dSum, so this is the mean absolute deviation over the repeated
    // levels' records.
    const double grand = dSum / dCount;
    double between = 0, within = 0;
    for (std::size_t g = 0; g < dbar.size(); ++g) {
      between += dbar[g].first * (dbar[g].second - grand) * (dbar[g].second - grand);
      for (double d : dev[g]) within += (d - dbar[g].second) * (d - dbar[g].second);
    }
    s.levDf1 = m - 1;
    s.levDf2 = s.n - c;
    // Levene runs only when at least two levels repeat, n exceeds c and the deviations vary within
    // their levels.
    s.lLevene = s.levDf1 * s.levDf2 * within != 0;
    if (s.lLevene) {
      // The ratio is the between-level mean square of the deviation means over their within-level
      // mean square.
      s.fLev = (between / s.levDf1) / (within / s.levDf2);
      s.pLev = F_P(s.fLev, s.levDf1, s.levDf2);
    }
  }
  return s;
}

TResidualDx MREGDXCOMPUTE(const std::vector<std::vector<double>>& aX, const std::vector<double>& y) {
  TResidualDx s;
  const TMultiRegr f = MULTIREGRCOMPUTE(aX, y);
  // The predictor count comes from the first row's width; an empty aX gives p=0.
  const std::size_t p = aX.empty() ? 0 : aX[0].size();
  s.n = static_cast<double>(y.size());
  s.p = static_cast<double>(p);
  s.status = f.status;
  s.nSingular = f.nSingular;
  // On failure only n, p, status and nSingular are set; MREGDXPROC checks nSingular before status.
  if (f.status != TCorrStatus::Ok) return s;
  s.ssr = f.ssr, s.sse = f.sse, s.dfE = f.dfE, s.mse = f.mse, s.f = f.f, s.fc = f.fc, s.pf = f.pf;
  // Leverage: 1/n plus the centred predictors' quadratic form in the inverse of their cross products,
  // the hat matrix's diagonal with an intercept.
  std::vector<TMoments> means;
  for (std::size_t j = 0; j < p; ++j) means.push_back(MOMENTS(COLUMNOF(aX, j)));
  std::vector<double> d(p);
  // Each row's leverage is 1/n plus d′·inv·d of its centred predictors, which is the same formula
  // as the simple model when p=1.
  for (const auto& row : aX) {
    double h = 1 / s.n;
    for (std::size_t j = 0; j < p; ++j) d[j] = DEVIATION(row[j], means[j]);
    for (std::size_t j = 0; j < p; ++j) {
      for (std::size_t k = 0; k < p; ++k) h += d[j] * f.inv[j][k] * d[k];
    }
    s.aLeverage.push_back(h);
  }
  // Leverages must be filled before this call, because Residuals reads aLeverage by index.
  Residuals(s, f.aResid);
  BreuschPagan(s, aX);
  // Variance inflation: the diagonal of the inverse correlation matrix of the predictors, which is the
  // inverse cross-product matrix scaled by each predictor's own sum of squares.
  for (std::size_t j = 0; j < p; ++j) s.aVif.push_back(f.inv[j][j] * MOMENTS(COLUMNOF(aX, j)).s2);
  return s;
}

// ---- write -------------------------------------------------------------------------------------------------------

TLines RESIDUALDXOUT(const TResidualDx& s, const std::string& cY, const std::vector<std::string>& aX) {
  // The language only changes padding widths further down, since the Korean labels differ in
  // printed width.
  const bool lKo = kv::common::NOW_LANG != 2;
  const std::string note = L("해 석: ", "Note: ");
  TLines o;
  if (s.lSimple) {
    o.Add(CenterTitle(L("단 순 회 귀 분 석 - 잔 차 분 석", "Simple Linear Regression - Residual Analysis")));
    o.Blank();
    o.Add(L("종속변수: ", "Dependent: ") + PADTO(cY, 12) + L("독립변수: ", "Independent: ") + aX[0]);
  } else {
    o.Add(CenterTitle(L("다 중 회 귀 분 석 - 잔 차 분 석", "Multiple Regression - Residual Analysis")));
    o.Blank();
  }
  o.Add(RULE());
  o.Blank();
  o.Add(L("변동요인        자유도            제 곱 합           분  산         분산비",
          "Source          Degree           Sum Squares        Variance         Ratio"));
  // The regression mean square is SSR/p, and F is left blank when it is zero.
  o.Add(L("회  귀    ", "Regression") + CELL(s.p, 0, 8) + CELL(s.ssr, 2, 20) + CELL(s.ssr / s.p, 2, 15) +
        (s.f != 0 ? CELL(s.f, 2, 13) : ""));
  o.Add(L("오  차    ", "Residual  ") + CELL(s.dfE, 0, 8) + CELL(s.sse, 2, 20) + CELL(s.mse, 2, 15));
  o.Blank();
  if (s.lSimple && s.lLackOfFit) {
    // These rows appear only when the lack-of-fit test ran; their df are c−2 and n−c, the same as
    // fLof's.
    o.Add(L("적합결여  ", "Lack of Fit") + CELL(s.c - 2, 0, 8) + CELL(s.sslf, 2, 20) + CELL(s.sslf / (s.c - 2), 2, 15) +
          (s.fLof != 0 ? CELL(s.fLof, 2, 13) : ""));
    o.Add(L("순수오차  ", "Pure Error") + CELL(s.n - s.c, 0, 8) + CELL(s.sspe, 2, 20) + CELL(s.sspe / (s.n - s.c), 2, 15));
    o.Blank();
  }
  o.Blank();

  o.Add(L("[정규분포검정]", "[Normal distribution Test]"));
  o.Blank();
  o.Add(L("검정법: ", "Test for Normality: ") + "Shapiro-Wilk W Test");
  o.Blank();
  // s.normal holds a value only when the Shapiro-Wilk test was run.
  if (s.normal) {
    o.Add("Shapiro-Wilk W Statistic = " + NUM(s.normal->nW, 4));
    o.Blank();
    o.Add(MSG(21) + "  P = " + NUM(s.normal->nP, 4));
    o.Blank();
    o.Add(MSG(22) + " " + L("정규분포를 ", "The error terms distribution ") +
          (s.normal->nP >= 0.05 ? L("이룹니다.", "is normal.") : L("이루지 않습니다.", "is NOT normal.")));
  } else {
    o.Add(L("3개 이상 2000개 이하의 측정된 자료가 필요합니다.", "This test requires 3 to 2000 observations."));
  }
  o.Blank(2);

  // The verdict at P below 0.05 is shared by the Breusch-Pagan and Levene notes.
  const auto varianceWords = [&](double p) {
    return p < 0.05 ? L("다릅니다.", "significantly different.") : L("동일합니다.", "not significantly different.");
  };
  o.Add(L("[Breusch-Pagan 등분산성 검정]", "[Breusch-Pagan Test for Homogeneity of Variances]"));
  o.Blank();
  o.Add(MSG(23) + U(" x²= ") + PADTO(NUM(s.bp, 2), 25) + MSG(24) + " df = " + INUM(static_cast<long long>(s.p)));
  o.Add(MSG(25) + U(" x²= ") + PADTO(NUM(s.bpCrit, 2), lKo ? 12 : 15) + MSG(21) + " P = " + NUM(s.bpP, 4));
  o.Blank();
  o.Add(note + L("오차분산이 ", "The variances of error terms are ") + varianceWords(s.bpP));
  o.Blank(2);

  if (s.lSimple) {
    o.Add(L("[Levene 등분산성 검정]", "[Levene Test for Homogeneity of Variances]"));
    o.Blank();
    if (s.lLevene) {
      o.Add(L("     F      분자자유도  분모자유도     확  률", "     F          df1        df2          Prob."));
      // An F above 100,000 overflows its six-column cell, so it prints as asterisks with the
      // footnote below.
      o.Add((s.fLev <= 100000 ? CELL(s.fLev, 4, 6) : std::string("   *****")) + CELL(s.levDf1, 0, 8) +
            CELL(s.levDf2, 0, 10) + CELL(s.pLev, 4, 13));
      o.Blank();
      if (s.fLev > 100000) o.Add("*: F > 100,000");
      o.Blank();
      o.Add(note + L("반복측정 집단간의 오차분산이 ", "The variances of error terms are ") + varianceWords(s.pLev));
    } else {
      o.Add(L("주 의: ", "Note: ") + L("독립변수에서 둘 이상의 반복측정된 자료가 필요합니다.",
                                       "This test requires repeat observations at two or more X levels."));
    }
    o.Blank(2);
    o.Add(L("[적합결여검정]", "[Test for Lack of Fit]"));
    o.Blank();
    // The computed lack-of-fit F is already in the ANOVA rows; this line gives its critical value
    // and P.
    if (s.lLackOfFit) {
      o.Add(MSG(25) + " F = " + PADTO(NUM(s.fcLof, 2), 14) + MSG(21) + "  P = " + NUM(s.pLof, 4));
      o.Blank();
      o.Add(note + (s.pLof < 0.05 ? L("선형회귀모형이 적절하지 않습니다.", "The regression model is not linear.")
                                  : L("선형회귀모형이 적절합니다.", "The regression model is linear.")));
    } else {
      o.Add(L("주 의: ", "Note: ") + L("독립변수에서 1개 이상의 반복측정된 자료가 필요합니다.",
                                       "This test requires repeat observations at one or more X levels."));
    }
    o.Blank(2);
  }

  o.Add(RULE());
  o.Add("      Standdardized           Studentized     Studentized        Cook's ");
  o.Add("  No.    Residual   Leverage    Residual    Deleted Residual    Distance");
  o.Add(RULE());
  o.Blank();
  // Stars mark |standardized| > 2, leverage > hLimit, |deleted| > tc and Cook's d > fm; the
  // studentized residual gets none.
  for (std::size_t i = 0; i < s.aRows.size(); ++i) {
    const TResidualRow& r = s.aRows[i];
    o.Add(PADLEFT(INUM(static_cast<long long>(i + 1)), 4) + " " + PADLEFT(NUM(r.s, 4), 11) +
          (std::fabs(r.s) > 2 ? "*" : " ") + CELL(r.h, 4, 8) + (r.h > s.hLimit ? "*" : " ") + CELL(r.r, 4, 9) + " " +
          CELL(r.t, 4, 13) + (std::fabs(r.t) > s.tc ? "*" : " ") + CELL(r.d, 4, 13) + (r.d > s.fm ? "*" : " "));
  }
  o.Blank();
  o.Add(RULE());
  o.Blank(2);

  const std::string test = L("검정법: ", "Test for Outliers: ");
  o.Add(L("[이상값]", "[Outliers]"));
  o.Blank();
  o.Add(test + "Standardized Residual");
  o.Blank();
  o.Add(note + L("절대값이 2.0 보다 큰 관찰점(*)이 이상값입니다.", "The absolute value greater than 2 is an outlier."));
  o.Blank(2);
  o.Add(test + "Leverage");
  o.Blank();
  o.Add(note + L("임계값 " + xb::NSTR(s.hLimit) + " 보다 큰 관찰점(*)이 X 이상값입니다.",
                 "The value greater than " + xb::NSTR(s.hLimit) + " is an X outlier."));
  o.Blank(2);
  o.Add((s.lSimple ? test : L("검정법: ", "Test for Outlier: ")) + "Studentized Deleted Residual");
  o.Blank();
  // The df printed, n−p−2, is the same df that set tc.
  o.Add(MSG(28) + " t = " + PADTO(NUM(s.tc, 3), lKo ? 23 : 25) + MSG(24) + " df = " +
        INUM(static_cast<long long>(s.n - s.p - 2)));
  o.Blank();
  o.Add(note + L("임계값 " + NUM(s.tc, 3) + " 보다 절대값이 큰 관찰점(*)이 Y 이상값입니다.",
                 "The absolute value greater than " + NUM(s.tc, 3) + " is a Y outlier."));
  o.Blank(2);

  o.Add(L("[영향력 관찰점]", "[Influential Observation]"));
  o.Blank();
  o.Add(L("검정법: ", "Test: ") + "Cook's Distance Measure");
  o.Blank();
  // df1 = p+1 and df2 = n−p−1 match the F score that set fm.
  o.Add(MSG(28) + " F = " + PADTO(NUM(s.fm, 2), lKo ? 22 : 23) + MSG(24) + " df1 = " +
        INUM(static_cast<long long>(s.p + 1)) + ", df2 = " + INUM(static_cast<long long>(s.n - s.p - 1)));
  o.Blank();
  o.Add(note + L("임계값 " + xb::NSTR(s.fm) + " 보다 큰 관찰점(*)이 영향력 관찰점입니다.",
                 "The value greater than " + xb::NSTR(s.fm) + " is an influential observation."));
  o.Blank(2);

  if (!s.lSimple) {
    o.Add(L("[다중공선성]", "[Multicollinearity]"));
    o.Blank();
    o.Add(RULE(46));
    o.Add(L("  변수명              분산팽창인자", "  Variables                VIF"));
    o.Add(RULE(46));
    o.Blank();
    // Names are taken by position from aX, so aX must list the predictors in the same order as the
    // columns; a VIF above 10 gets a star.
    for (std::size_t j = 0; j < s.aVif.size(); ++j) {
      o.Add("  " + PADTO(aX[j], 10) + std::string(10, ' ') + CELL(s.aVif[j], 4, 8) + (s.aVif[j] > 10 ? "*" : " "));
    }
    o.Blank();
    o.Add(RULE(46));
    o.Blank();
    o.Add(note + L("분산팽창인자가 10 보다 큰 변수(*)에서 다중공선성이 있습니다.",
                   "The VIF(*) in excess of 10 indicates multicollinearity."));
    o.Blank(2);
  }

  o.Add(L("[자기상관 검정]", "[Autocorrelation]"));
  o.Blank();
  o.Add(L("검정법: ", "Test for Autocorrelation: ") + "Durbin-Watson Test");
  o.Blank();
  // No critical values are printed; only closeness to 2 is given as a guide.
  o.Add("Durbin-Watson d Statistic = " + NUM(s.dw, 4));
  o.Blank();
  o.Add(note + L("2 에 가까우면 오차항들 사이에 상관관계가 없습니다.", "Approximation of 2 indicates no autocorrelation."));
  o.Blank(2);
  return o;
}

// ---- entries -------------------------------------------------------------------------------------------------------

bool REGDXPROC(const std::vector<std::string>& aVars) {
  // The first variable is Y and the second is X, so pair->a is the dependent variable.
  const auto pair = SAMPLEPAIR(aVars);
  if (!pair || CORRREFUSED(pair->status, false)) return false;
  const std::vector<double>& y = pair->a;
  const std::vector<double>& x = pair->b;
  const TResidualDx s = REGDXCOMPUTE(x, y);
  // The second refusal check covers the compute step's own statuses, such as Constant for a
  // perfect line.
  if (CORRREFUSED(s.status, true)) return false;
  SHOWLINES(RESIDUALDXOUT(s, aVars[0], {aVars[1]}));
  std::vector<double> e;
  for (const auto& r : s.aRows) e.push_back(r.e);
  // Residuals are plotted against X in record order, the same order as the table.
  XLCHART("XL_SCATTER", {CHARTTEXT(aVars[1]), CHARTTEXT(L("잔차", "Residual")), CHARTLIST({CHARTNUMS(x), CHARTNUMS(e)}),
                         CHARTTEXT(L("잔차 그림", "Residual Plot"))});
  return true;
}

bool MREGDXPROC(const std::string& cY, const std::vector<std::string>& aX) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aX.empty()) return false;
  TAreaState keep(*area);
  // The predictors come first and Y last, so the loop below splits each row into its leading cells
  // and its final cell.
  std::vector<std::string> fields = aX;
  fields.push_back(cY);
  std::vector<std::vector<double>> rows;
  if (CORRREFUSED(SAMPLEROWS(*area, fields, 3, rows), false)) return false;
  std::vector<std::vector<double>> x;
  std::vector<double> y;
  for (const auto& r : rows) {
    x.emplace_back(r.begin(), r.end() - 1);
    y.push_back(r.back());
  }
  const TResidualDx s = MREGDXCOMPUTE(x, y);
  // nSingular is one-based, so nSingular−1 indexes the predictor that is named in the alert.
  if (s.nSingular) {
    MSGALERT(MSG(42), aX[s.nSingular - 1]);
    return false;
  }
  if (s.status != TCorrStatus::Ok) {
    ALERTSTAT(42);
    return false;
  }
  SHOWLINES(RESIDUALDXOUT(s, cY, aX));
  std::vector<double> sr;
  // The normal probability plot uses the standardized residuals.
  for (const auto& r : s.aRows) sr.push_back(r.s);
  RESIDUALQQCHART(std::move(sr));
  return true;
}

void RESIDUALQQCHART(std::vector<double> aResiduals) {
  // The copy is sorted ascending before QQ_PLOT pairs it with normal scores; the caller's vector
  // is moved in, so the sort doesn't reach the caller.
  std::sort(aResiduals.begin(), aResiduals.end());
  const auto q = QQ_PLOT(aResiduals);
  XLCHART("XL_SCATTER", {CHARTTEXT(L("표준화 잔차", "Std. Residual")), CHARTTEXT(L("정규 점수", "Normal Score")),
                         CHARTLIST({CHARTNUMS(q.aValues), CHARTNUMS(q.aScores)}), CHARTTEXT(L("정규 확률 그림", "Normal Probability Plot"))});
}

void REGDX() {
  // The dialog's return value is unused; AVAR is read after it and needs the dependent and
  // independent names.
  KVXASK("regr");
  if (AVAR.size() >= 2) REGDXPROC(AVAR);
}

void MREGDX() {
  const xb::Value a = KVXASK("mregr_dx");
  // The items are: 0, the Y name; 1, the array of X names; 3, a file that is erased before the
  // run.
  if (!a.IsArray() || a.Items().size() < 4) return;
  // The dialog leaves its complete-record index open; the procedure reads its own records.
  if (xb::TWorkArea* area = ACTIVEAREA()) xb::OrdListClear(*area);
  kv::common::KV_ERASE(a.Items()[3].Str());
  std::vector<std::string> xs;
  for (const xb::Value& v : a.Items()[1].Items()) xs.push_back(v.Str());
  MREGDXPROC(a.Items()[0].Str(), xs);
}

}  // namespace kv::stats::model
