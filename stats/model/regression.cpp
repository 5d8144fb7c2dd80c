// Simple and multiple linear regression, and the dummy coding of character predictors that the
// regression, logistic and Cox procedures share.
#include <algorithm>
#include <cmath>

#include "common/globals.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"
#include "stats/core/select_keywords.h"
#include "stats/core/shared_tests.h"
#include "stats/model/model.h"

namespace kv::stats::model {

namespace xb = kv::xbase;
using kv::common::AVAR;
using kv::common::AVAR2;

namespace {

// A residual sum this small beside the total is rounding, not data: residuals summed from the residuals
// carry errors near 1e-15 of the spread (1e-30 once squared), while no table's stored digits can hold
// a residual below 1e-12 of its spread (1e-24).
constexpr double kPerfectFit = 1e-24;

// The coefficient row shared by both pages: name, B, standardized B, S.E., t, P and the mark.
std::string CoefRow(const std::string& cName, double b, double beta, double se, double t, double p, bool lMark) {
  return PADTO(cName, 14).substr(0, 14) + CELL(b, 3, 10) + "  " + CELL(beta, 3, 10) + CELL(se, 3, 11) + CELL(t, 3, 8) +
         std::string(6, ' ') + NUM(p, 4) + (lMark ? "*" : " ");
}

// The heading of the coefficient table: the dependent variable and the column titles.
void CoefHead(TLines& o, const std::string& cY) {
  o.Add(L("[회 귀 방 정 식]", "[Regression Equation]"));
  o.Blank();
  o.Add(L("종속변수", "Dependent Variable ") + "(Y): " + cY);
  o.Blank();
  o.Add(L("                                  표준화   ", "                               Standardized"));
  o.Add(L("독립변수(X)      회귀계수(B)     회귀계수     표준오차     t 값      유의성",
          "Variable(X)      Coefficient    Coefficient      S.E.     t Value      Sig."));
  o.Blank();
}

std::string ExplainedLine(double r2) {
  return L("해    석: ", "NOTE: ") +
         L("회귀방정식으로 종속변수의 변동을 " + NUM(100 * r2, 1) + "% 설명할 수 있습니다.",
           "This model accounts for " + NUM(100 * r2, 0) + "% of the variation among dependent variable.");
}

// The analysis-of-variance rows: Regression (its ratio only when F is not 0) and Residual.
void AnovaRows(TLines& o, double dfR, double ssr, double dfE, double sse, double f) {
  o.Add(L("회  귀    ", "Regression") + CELL(dfR, 0, 8) + CELL(ssr, 2, 20) + CELL(XDIV(ssr, dfR), 2, 15) +
        (f != 0 ? CELL(f, 2, 13) : ""));
  o.Add(L("오  차    ", "Residual  ") + CELL(dfE, 0, 8) + CELL(sse, 2, 20) + CELL(XDIV(sse, dfE), 2, 15));
}

}  // namespace

// ---- simple regression -----------------------------------------------------------------------------------------------

TSimpleRegr SIMPLEREGRCOMPUTE(const std::vector<double>& x, const std::vector<double>& y) {
  TSimpleRegr s;
  s.n = static_cast<double>(x.size());
  const TPairSums sums = PAIRSUMS(x, y);
  if (sums.status != TCorrStatus::Ok) {
    s.status = sums.status;
    return s;
  }
  const double qx = sums.qx, qy = sums.qy, qxy = sums.qxy;
  const TMoments mx = MOMENTS(x), my = MOMENTS(y);
  s.r = std::clamp(qxy / std::sqrt(qx * qy), -1.0, 1.0);
  s.b = qxy / qx;
  s.a = my.mean - s.b * mx.mean;
  s.sst = qy;
  s.ssr = s.b * s.b * qx;
  // The residual sum from the residuals themselves: the total less the regression keeps no digits of it
  // when a line explains most of a large spread. Each residual is taken from the deviations about the exact
  // means, never as y less a fitted value near 1e12, whose rounding would be much of a small residual.
  double sse = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    s.aResid.push_back(DEVIATION(y[i], my) - s.b * DEVIATION(x[i], mx));
    sse += s.aResid.back() * s.aResid.back();
  }
  s.sse = sse <= kPerfectFit * s.sst ? 0.0 : sse;
  s.dfE = s.n - 2;
  s.mse = s.sse / s.dfE;
  s.t = std::fabs(s.r) >= 1 ? std::copysign(999.0, s.r) : s.r * std::sqrt(s.dfE / (1 - s.r * s.r));
  s.se = std::sqrt(s.mse / qx);
  s.r2 = s.ssr / s.sst;
  s.f = XDIV(s.ssr, s.mse);
  s.fc = F5_SCORE(1, s.dfE, 0.05);
  s.pf = F_P(s.f, 1, s.dfE);
  s.tc = T_095(s.dfE);
  s.pt = T_2P(std::fabs(s.t), s.dfE);
  return s;
}

TLines SIMPLEREGROUT(const TSimpleRegr& s, const std::string& cY, const std::string& cX) {
  TLines o;
  o.Add(CenterTitle(L("단 순 회 귀 분 석", "Simple Linear Regression")));
  o.Blank();
  o.Add(L("종속변수: ", "Dependent: ") + PADTO(cY, 12) + L("독립변수: ", "Independent: ") + cX);
  o.Add(RULE());
  o.Blank();
  o.Add(L("변동요인        자유도            제 곱 합           분  산         분산비",
          "Source          Degree           Sum Squares        Variance         Ratio"));
  AnovaRows(o, 1, s.ssr, s.dfE, s.sse, s.f);
  o.Blank();
  o.Add(MSG(25) + " F = " + PADTO(NUM(s.fc, 2), 28) + (s.f != 0 ? MSG(21) + " P = " + NUM(s.pf, 4) : ""));
  o.Blank();
  std::string decision = MSG(30);
  if (s.f > s.fc) decision += MSG(37) + L("유의한 선형회귀 관계가 있습니다.", "linearly correlated.");
  else if (s.f != 0) decision += MSG(37) + L("선형회귀 관계가 없습니다.", "not linearly correlated.");
  else decision += L(" 분모가 0이므로 분산비를 구할 수 없습니다.", " Could not calculate ratio as zero divided error.");
  o.Add(decision);
  o.Blank(2);
  CoefHead(o, cY);
  o.Add(CoefRow(cX, s.b, s.r, s.se, s.t, s.pt, std::fabs(s.t) > s.tc));
  o.Blank();
  o.Add(L("Y 절편", "Constant") + " (C) = " + NUM(s.a, 3));
  o.Blank();
  o.Add(L("회귀방정식: ", "Equation: ") + cY + "(Y) = " + NUM(s.b, 3) + " x " + cX + "(X) " +
        (s.a >= 0 ? "+ " + NUM(s.a, 3) : "- " + NUM(std::fabs(s.a), 3)));
  o.Blank(2);
  o.Add(L("결정계수:", "Determinant Coefficient:") + " R2 = " + NUM(s.r2, 3));
  o.Blank();
  o.Add(ExplainedLine(s.r2));
  return o;
}

bool REGRPROC(const std::vector<std::string>& aVars) {
  const auto pair = SAMPLEPAIR(aVars);
  if (!pair || CORRREFUSED(pair->status, false)) return false;
  const std::vector<double>& y = pair->a;
  const std::vector<double>& x = pair->b;
  const TSimpleRegr s = SIMPLEREGRCOMPUTE(x, y);
  if (CORRREFUSED(s.status, true)) return false;
  SHOWLINES(SIMPLEREGROUT(s, aVars[0], aVars[1]));
  XLCHART("XL_SCATTER", {CHARTTEXT(aVars[1]), CHARTTEXT(aVars[0]), CHARTLIST({CHARTNUMS(x), CHARTNUMS(y)}),
                         CHARTTEXT(L("회귀 분석", "Regression")), CHARTNUM(2)});
  return true;
}

// ---- multiple regression -----------------------------------------------------------------------------------------------

namespace {

// Gauss-Jordan inverse of a symmetric matrix with its pivots taken on the diagonal in order (no row
// exchange). A pivot that is 0, or so small against its column's own sum of squares that the column is a
// linear combination of the ones before it, stops the inversion: its column number (1-based) is answered.
std::size_t InvertInOrder(std::vector<std::vector<double>>& q) {
  const std::size_t p = q.size();
  std::vector<std::vector<double>> a(p, std::vector<double>(2 * p, 0));
  std::vector<double> scale(p);
  for (std::size_t i = 0; i < p; ++i) {
    for (std::size_t j = 0; j < p; ++j) a[i][j] = q[i][j];
    a[i][p + i] = 1;
    scale[i] = std::fabs(q[i][i]);
  }
  for (std::size_t i = 0; i < p; ++i) {
    const double pivot = a[i][i];
    if (pivot == 0 || std::fabs(pivot) <= 1e-10 * scale[i]) return i + 1;
    for (std::size_t j = i; j < 2 * p; ++j) a[i][j] /= pivot;
    for (std::size_t k = 0; k < p; ++k) {
      if (k == i) continue;
      const double f = a[k][i];
      if (f == 0) continue;
      for (std::size_t j = i; j < 2 * p; ++j) a[k][j] -= f * a[i][j];
    }
  }
  for (std::size_t i = 0; i < p; ++i) {
    for (std::size_t j = 0; j < p; ++j) q[i][j] = a[i][p + j];
  }
  return 0;
}

}  // namespace

TMultiRegr MULTIREGRCOMPUTE(const std::vector<std::vector<double>>& aX, const std::vector<double>& y) {
  TMultiRegr s;
  const std::size_t p = aX.empty() ? 0 : aX[0].size();
  const double n = static_cast<double>(y.size());
  s.n = n;
  s.p = static_cast<double>(p);
  if (n < s.p || n < 5) {
    s.status = TCorrStatus::TooFew;
    return s;
  }
  std::vector<std::vector<double>> cols;
  for (std::size_t j = 0; j < p; ++j) cols.push_back(COLUMNOF(aX, j));
  std::vector<std::vector<double>> q(p, std::vector<double>(p, 0));
  std::vector<double> qy(p);
  for (std::size_t i = 0; i < p; ++i) {
    for (std::size_t j = 0; j <= i; ++j) q[i][j] = q[j][i] = CROSSSUM(cols[i], cols[j]);
    qy[i] = CROSSSUM(cols[i], y);
  }
  const double qyy = CROSSSUM(y, y);
  s.nSingular = InvertInOrder(q);
  if (s.nSingular) {
    s.status = TCorrStatus::Constant;
    return s;
  }
  s.inv = q;
  const TMoments my = MOMENTS(y);
  std::vector<TMoments> mx;
  for (std::size_t j = 0; j < p; ++j) mx.push_back(MOMENTS(cols[j]));
  s.b.assign(p, 0);
  s.b0 = my.mean;
  s.ssr = 0;
  for (std::size_t j = 0; j < p; ++j) {
    for (std::size_t k = 0; k < p; ++k) s.b[j] += q[j][k] * qy[k];
    s.b0 -= s.b[j] * mx[j].mean;
    s.ssr += s.b[j] * qy[j];
  }
  // The residual sum from the residuals themselves (the total less the regression loses its digits when
  // the fit explains most of a large spread); a fit that leaves nothing but rounding is a perfect fit. The
  // residuals are taken from the deviations about the exact means, as in the simple regression.
  double sse = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    double e = DEVIATION(y[i], my);
    for (std::size_t j = 0; j < p; ++j) e -= s.b[j] * DEVIATION(aX[i][j], mx[j]);
    s.aResid.push_back(e);
    sse += e * e;
  }
  s.sse = sse <= kPerfectFit * qyy ? 0.0 : sse;
  s.dfE = n - s.p - 1;
  s.mse = s.dfE > 0 ? s.sse / s.dfE : 0;
  if (s.mse <= 0) {
    s.status = TCorrStatus::TooFew;
    return s;
  }
  s.msr = s.ssr / s.p;
  s.f = s.msr / s.mse;
  s.r2 = XDIV(s.ssr, qyy);
  s.adjR2 = qyy == 0 ? 0 : 1 - (1 - s.r2) * (n - 1) / s.dfE;
  s.tc = T_095(s.dfE);
  for (std::size_t j = 0; j < p; ++j) {
    const double se = std::sqrt(s.mse * q[j][j]);
    const double t = std::fabs(s.b[j] / se);
    s.se.push_back(se);
    s.t.push_back(t);
    s.beta.push_back(XDIV(s.b[j] * mx[j].sd, my.sd));
    s.pt.push_back(T_2P(t, s.dfE));
  }
  s.fc = F5_SCORE(s.p, s.dfE, 0.05);
  s.pf = F_P(s.f, s.p, s.dfE);
  for (std::size_t i = 0; i < y.size(); ++i) {
    double fit = s.b0;
    for (std::size_t j = 0; j < p; ++j) fit += s.b[j] * aX[i][j];
    s.aFitted.push_back(fit);
    s.aStdResid.push_back(s.aResid[i] / std::sqrt(s.mse));
  }
  return s;
}

TLines MULTIREGROUT(const TMultiRegr& s, const std::string& cY, const std::vector<std::string>& aNumeric,
                    const std::vector<TDummyCoding>& aCategorical) {
  TLines o;
  o.Add(CenterTitle(L("다 중 회 귀 분 석", "Multiple Regression")));
  o.Blank();
  o.Add(RULE());
  o.Blank();
  o.Add(L("변동요인        자유도            제 곱 합           분  산          분산비",
          "Source          Degree           Sum Squares        Variance          Ratio"));
  AnovaRows(o, s.p, s.ssr, s.dfE, s.sse, s.f);
  o.Blank();
  o.Add(MSG(25) + " F = " + PADTO(NUM(s.fc, 2), 28) + (s.f != 0 ? MSG(21) + " P = " + NUM(s.pf, 4) : ""));
  o.Blank();
  std::string decision = MSG(30);
  if (s.f > s.fc) {
    decision += L(" 독립변수와 종속변수 간에 유의한 선형회귀 관계가 있습니다.", " Independent and dependent variables are linearly related.");
  } else if (s.f != 0) {
    decision += L(" 독립변수와 종속변수 간에 선형회귀 관계가 없습니다.", " Independent/dependent variables are NOT linearly related.");
  } else {
    decision += L(" 분모가 0이므로 분산비를 구할 수 없습니다.", " Could not calculate ratio as zero divided error.");
  }
  o.Add(decision);
  o.Blank(2);
  CoefHead(o, cY);
  std::size_t j = 0;
  const auto row = [&](const std::string& name) {
    o.Add(CoefRow(name, s.b[j], s.beta[j], s.se[j], s.t[j], s.pt[j], s.t[j] > s.tc));
    ++j;
  };
  for (const std::string& f : aNumeric) row(f);
  for (const TDummyCoding& d : aCategorical) {
    if (d.aNames.size() >= 2) o.Add(PADTO(d.cField, 14) + std::string(29, ' '));
    for (const std::string& name : d.aNames) row(name);
  }
  o.Blank();
  o.Add(L("Y 절편", "Constant") + " (C) = " + NUM(s.b0, 3));
  o.Blank();
  o.Add(L("회귀방정식: 종속변수(Y) = B1 x 독립변수(X1) + ... + Bn x (Xn) + Y절편(C)",
          "Equation: Dependent(Y) = B1 x Independent(X1) + ... + Bn x (Xn) + C"));
  o.Blank();
  o.Add(L("결정계수:", "Determinant Coefficient:") + " R2 = " + NUM(s.r2, 3) + "     Adjusted R2 = " + NUM(s.adjR2, 3));
  o.Blank();
  o.Add(ExplainedLine(s.r2));
  if (!aCategorical.empty()) DUMMYLEGEND(o, aCategorical);
  return o;
}

bool MREGRPROC(const std::string& cY, const std::vector<std::string>& aNumeric, const std::vector<std::string>& aChar) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || (aNumeric.empty() && aChar.empty())) return false;
  TAreaState keep(*area);
  // Complete records: every numeric field differs from the missing-value code and every character
  // predictor is filled. The categories are taken from these records, so that a category met only in a
  // record that takes no part never becomes a column of zeros.
  std::vector<std::string> nums = aNumeric;
  nums.push_back(cY);
  // Counted before anything is read, so a table past the limit is refused without holding its records.
  if (COMPLETERECORDCOUNT(*area, nums, aChar) > kMaxSample) {
    ALERTSTAT(43);
    return false;
  }
  std::vector<std::vector<double>> numRows;
  std::vector<std::vector<std::string>> textRows;
  const double miss = MISSINGCODE();
  for (TRecordValues& r : RECORDVALUES(*area, nums, aChar)) {
    if (std::find(r.aNum.begin(), r.aNum.end(), miss) != r.aNum.end()) continue;
    if (std::find(r.aText.begin(), r.aText.end(), std::string()) != r.aText.end()) continue;
    numRows.push_back(std::move(r.aNum));
    textRows.push_back(std::move(r.aText));
  }
  std::vector<TDummyCoding> cats;
  for (std::size_t c = 0; c < aChar.size(); ++c) {
    std::vector<std::string> col;
    for (const auto& t : textRows) col.push_back(t[c]);
    const auto d = MAKEDUMVAR(aChar[c], col);
    if (!d) return false;
    cats.push_back(*d);
  }
  std::vector<std::vector<double>> x;
  std::vector<double> y;
  std::vector<std::string> names = aNumeric;
  for (const TDummyCoding& d : cats) names.insert(names.end(), d.aNames.begin(), d.aNames.end());
  for (std::size_t i = 0; i < numRows.size(); ++i) {
    std::vector<double> r(numRows[i].begin(), numRows[i].end() - 1);
    for (std::size_t c = 0; c < cats.size(); ++c) {
      for (std::size_t k = 0; k < cats[c].aNames.size(); ++k) r.push_back(cats[c].Dummy(k, textRows[i][c]));
    }
    x.push_back(std::move(r));
    y.push_back(numRows[i].back());
  }
  kv::common::VAR_NUM = static_cast<int>(names.size()) + 1;
  const TMultiRegr s = MULTIREGRCOMPUTE(x, y);
  if (s.nSingular) {
    MSGALERT(MSG(42), names[s.nSingular - 1]);
    return false;
  }
  if (s.status != TCorrStatus::Ok) {
    ALERTSTAT(42);
    return false;
  }
  SHOWLINES(MULTIREGROUT(s, cY, aNumeric, cats));
  XLCHART("XL_SCATTER", {CHARTTEXT(L("적합값", "Fitted value")), CHARTTEXT(L("표준화 잔차", "Std. residual")),
                         CHARTLIST({CHARTNUMS(s.aFitted), CHARTNUMS(s.aStdResid)}), CHARTTEXT(L("잔차 그림", "Residual Plot"))});
  return true;
}

// ---- menu entries ---------------------------------------------------------------------------------------------------------

void REGR() {
  KVXASK("regr");
  if (AVAR.size() >= 2) REGRPROC(AVAR);
}

void MREGR() {
  const xb::Value dep = KVXASK("mregr");
  if (!dep.IsChar() || AVAR2.size() < 2) return;
  MREGRPROC(dep.Str(), AVAR2[0], AVAR2[1]);
}

}  // namespace kv::stats::model
