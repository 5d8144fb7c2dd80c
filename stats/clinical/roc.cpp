// ROC curves of numeric tests against a two-valued disease field and the comparison of two areas.
//
// The area is the Mann-Whitney probability that a diseased record ranks above a non-diseased one (ties
// half); its standard error is Hanley and McNeil's (1982), with Q1 (two diseased above one non-diseased)
// and Q2 (one diseased above two non-diseased) counted with ties as uniformly ordered. Two areas are
// compared through the correlation of Hanley and McNeil (1983), read from their table by interpolation
// linear in the reciprocals, with the mean correlation of the tests among the diseased and the
// non-diseased (Kendall's tau from the engine, or Pearson's r); independent samples take 0.
//
// What differs from a plain reading of the cut-off table, and why:
// - The area follows the direction: a test whose low values are positive (<= or <) has the area of its
//   values reversed, so that a good test of that kind is not reported as worse than a coin toss.
// - Every value enters the area, 0 included: 0 is never a cut-off of the table, but a diseased and a
//   non-diseased record both at 0 are a tie like any other.
// - A test that separates the groups perfectly (A = 1 or 0, SE = 0) is better than a coin toss with P = 0,
//   not "not better" with the z of a division by zero.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/xbase/valuefuncs.h"
#include "common/globals.h"
#include "stats/clinical/clinical.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/shared_tests.h"
#include "stats/core/select_keywords.h"
#include "stats/core/ui_hooks.h"
#include "stats/core/engine_calls.h"

namespace kv::stats::clinical {

namespace xb = kv::xbase;

namespace {

// Hanley and McNeil (1983), table 1: rows r = 0.02, 0.04, ..., 0.90; columns A = 0.700, 0.725, ..., 0.975.
constexpr double kGrid[45][12] = {
    {.02, .02, .02, .02, .02, .02, .02, .01, .01, .01, .01, .01},  // r = 0.02
    {.04, .04, .03, .03, .03, .03, .03, .03, .03, .02, .02, .02},  // r = 0.04
    {.05, .05, .05, .05, .05, .05, .05, .04, .04, .04, .03, .02},  // r = 0.06
    {.07, .07, .07, .07, .07, .06, .06, .06, .06, .05, .04, .03},  // r = 0.08
    {.09, .09, .09, .09, .08, .08, .08, .07, .07, .06, .06, .04},  // r = 0.10
    {.11, .11, .11, .10, .10, .10, .09, .09, .08, .08, .07, .05},  // r = 0.12
    {.13, .12, .12, .12, .12, .11, .11, .11, .10, .09, .08, .06},  // r = 0.14
    {.14, .14, .14, .14, .13, .13, .13, .12, .11, .11, .09, .07},  // r = 0.16
    {.16, .16, .16, .16, .15, .15, .14, .14, .13, .12, .11, .09},  // r = 0.18
    {.18, .18, .18, .17, .17, .17, .16, .15, .15, .14, .12, .10},  // r = 0.20
    {.20, .20, .19, .19, .19, .18, .18, .17, .16, .15, .14, .11},  // r = 0.22
    {.22, .22, .21, .21, .21, .20, .19, .19, .18, .17, .15, .12},  // r = 0.24
    {.24, .23, .23, .23, .22, .22, .21, .20, .19, .18, .16, .13},  // r = 0.26
    {.26, .25, .25, .25, .24, .24, .23, .22, .21, .20, .18, .15},  // r = 0.28
    {.27, .27, .27, .26, .26, .25, .25, .24, .23, .21, .19, .16},  // r = 0.30
    {.29, .29, .29, .28, .28, .27, .26, .26, .24, .23, .21, .18},  // r = 0.32
    {.31, .31, .31, .30, .30, .29, .28, .27, .26, .25, .23, .19},  // r = 0.34
    {.33, .33, .32, .32, .31, .31, .30, .29, .28, .26, .24, .21},  // r = 0.36
    {.35, .35, .34, .34, .33, .33, .32, .31, .30, .28, .26, .22},  // r = 0.38
    {.37, .37, .36, .36, .35, .35, .34, .33, .32, .30, .28, .24},  // r = 0.40
    {.39, .39, .38, .38, .37, .36, .36, .35, .33, .32, .29, .25},  // r = 0.42
    {.41, .40, .40, .40, .39, .38, .38, .37, .35, .34, .31, .27},  // r = 0.44
    {.43, .42, .42, .42, .41, .40, .39, .38, .37, .35, .33, .29},  // r = 0.46
    {.45, .44, .44, .43, .43, .42, .41, .40, .39, .37, .35, .30},  // r = 0.48
    {.47, .46, .46, .45, .45, .44, .43, .42, .41, .39, .37, .32},  // r = 0.50
    {.49, .48, .48, .47, .47, .46, .45, .44, .43, .41, .39, .34},  // r = 0.52
    {.51, .50, .50, .49, .49, .48, .47, .46, .45, .43, .41, .36},  // r = 0.54
    {.53, .52, .52, .51, .51, .50, .49, .48, .47, .45, .43, .38},  // r = 0.56
    {.55, .54, .54, .53, .53, .52, .51, .50, .49, .47, .45, .40},  // r = 0.58
    {.57, .56, .56, .55, .55, .54, .53, .52, .51, .49, .47, .42},  // r = 0.60
    {.59, .58, .58, .57, .57, .56, .55, .54, .53, .51, .49, .45},  // r = 0.62
    {.61, .60, .60, .59, .59, .58, .58, .57, .55, .54, .51, .47},  // r = 0.64
    {.63, .62, .62, .62, .61, .60, .60, .59, .57, .56, .53, .49},  // r = 0.66
    {.65, .64, .64, .64, .63, .62, .62, .61, .60, .58, .56, .51},  // r = 0.68
    {.67, .66, .66, .66, .65, .65, .64, .63, .62, .60, .58, .54},  // r = 0.70
    {.69, .69, .68, .68, .67, .67, .66, .65, .64, .63, .60, .56},  // r = 0.72
    {.71, .71, .70, .70, .69, .69, .68, .67, .66, .65, .63, .59},  // r = 0.74
    {.73, .73, .72, .72, .72, .71, .71, .70, .69, .67, .65, .61},  // r = 0.76
    {.75, .75, .75, .74, .74, .73, .73, .72, .71, .70, .68, .64},  // r = 0.78
    {.77, .77, .77, .76, .76, .76, .75, .74, .73, .72, .70, .67},  // r = 0.80
    {.79, .79, .79, .79, .78, .78, .77, .77, .76, .75, .73, .70},  // r = 0.82
    {.82, .81, .81, .81, .81, .80, .80, .79, .78, .77, .76, .73},  // r = 0.84
    {.84, .84, .83, .83, .83, .82, .82, .81, .81, .80, .78, .75},  // r = 0.86
    {.86, .86, .86, .85, .85, .85, .84, .84, .83, .82, .81, .79},  // r = 0.88
    {.88, .88, .88, .88, .87, .87, .87, .86, .86, .85, .84, .82},  // r = 0.90
};

double Col(int j) { return (700 + 25 * j) / 1000.0; }
double Row(int i) { return i == 0 ? 0.0001 : i == 46 ? 1.0 : (2 * i) / 100.0; }  // 0 the row of zeros, 46 of ones
double Cell(int i, int j) { return i == 0 ? 0 : i == 46 ? 1 : kGrid[i - 1][j]; }

// Interpolation linear in the reciprocals between grid points a < b.
double Recip(double x, double a, double fa, double b, double fb) {
  if (a == b) return fa;
  return ((1 / x - 1 / b) * fa + (1 / a - 1 / x) * fb) / (1 / a - 1 / b);
}

// The value of grid row i at area A (A within the columns).
double AlongArea(int i, double A) {
  int j = std::min(10, static_cast<int>(std::floor((A - 0.700) / 0.025 + 1e-9)));
  j = std::max(0, j);
  return Recip(A, Col(j), Cell(i, j), Col(j + 1), Cell(i, j + 1));
}

}  // namespace

namespace {

// The grid row at or below r (r within the rows): Row(i) < r <= Row(i + 1).
int RowBelow(double r) {
  int i = 0;
  while (i < 46 && Row(i + 1) < r) ++i;
  return i;
}

}  // namespace

double INP2(int nRow, double nA) { return AlongArea(nRow, nA); }

double INP1(int nCol, double nR) {
  const int i = RowBelow(nR);
  if (Row(i + 1) == nR) return Cell(i + 1, nCol);
  return Recip(nR, Row(i), Cell(i, nCol), Row(i + 1), Cell(i + 1, nCol));
}

double INP(double nA, double nR) {
  const int i = RowBelow(nR);
  if (Row(i + 1) == nR) return INP2(i + 1, nA);
  return Recip(nR, Row(i), INP2(i, nA), Row(i + 1), INP2(i + 1, nA));
}

double CALCMORE(double nA, double nR) {
  for (int j = 0; j < 12; ++j)
    if (Col(j) == nA) return INP1(j, nR);
  return INP(nA, nR);
}

double ROC_R(double A, double r) {
  if (r <= 0.0001 || r > 1) return 0;
  if (r == 1) return 1;
  return CALCMORE(std::clamp(A, 0.700, 0.975), r);
}

namespace {

// The sorted values and the distinct values of both groups, ascending.
struct TSorted {
  std::vector<double> d, n, all;
};
TSorted SortedValues(const std::vector<double>& D, const std::vector<double>& N, double sign) {
  TSorted s;
  s.d.reserve(D.size());
  s.n.reserve(N.size());
  for (double x : D) s.d.push_back(sign * x);
  for (double x : N) s.n.push_back(sign * x);
  std::sort(s.d.begin(), s.d.end());
  std::sort(s.n.begin(), s.n.end());
  s.all.reserve(s.d.size() + s.n.size());
  std::merge(s.d.begin(), s.d.end(), s.n.begin(), s.n.end(), std::back_inserter(s.all));
  s.all.erase(std::unique(s.all.begin(), s.all.end()), s.all.end());
  return s;
}

// Counts of one sorted group below and up to a value that only grows: each value is passed once.
struct TSweep {
  const std::vector<double>& v;
  std::size_t lt = 0, le = 0;
  void To(double c) {
    while (lt < v.size() && v[lt] < c) ++lt;
    if (le < lt) le = lt;
    while (le < v.size() && v[le] <= c) ++le;
  }
  // How many values a cut-off at c calls positive.
  std::size_t Positive(int nDirection) const {
    return nDirection == 1 ? v.size() - lt : nDirection == 2 ? v.size() - le : nDirection == 3 ? le : lt;
  }
};

}  // namespace

std::size_t ROCCUTCOUNT(const std::vector<double>& D, const std::vector<double>& N) {
  const std::vector<double> all = SortedValues(D, N, 1).all;
  return all.size() - static_cast<std::size_t>(std::binary_search(all.begin(), all.end(), 0.0));
}

// The values are sorted once; the cut-offs and the area's sums are then one sweep each over the distinct
// values, so that the cost grows as n log n rather than as n times the number of cut-offs.
TRocResult ROCCOMPUTE(const std::vector<double>& D, const std::vector<double>& N, int nDirection, bool lCorner,
                      const std::function<void()>& onCut) {
  TRocResult r;
  r.nD = static_cast<double>(D.size());
  r.nN = static_cast<double>(N.size());
  if (r.nD == 0 || r.nN == 0 || (r.nD == 1 && r.nN == 1)) return r;
  r.ok = true;
  const TSorted up = SortedValues(D, N, 1);
  double best = 0;
  TSweep sd{up.d}, sn{up.n};
  r.cuts.reserve(up.all.size());
  for (const double c : up.all) {
    if (c == 0) continue;
    if (onCut) onCut();
    sd.To(c);
    sn.To(c);
    TRocCut k;
    k.c = c;
    k.sens = static_cast<double>(sd.Positive(nDirection)) / r.nD;
    k.f = static_cast<double>(sn.Positive(nDirection)) / r.nN;
    k.spec = 1 - k.f;
    k.dist = (1 - k.sens) * (1 - k.sens) + k.f * k.f;
    if (r.cuts.empty() || k.dist < best) {
      best = k.dist;
      r.optimal = c;
    }
    r.cuts.push_back(k);
    r.fx.push_back(ROUND(k.f, 2));
    r.sy.push_back(ROUND(k.sens, 2));
    if ((nDirection >= 3 && !lCorner) && r.cuts.size() == 1) {
      r.fx.push_back(0);
      r.sy.push_back(0);
    }
  }
  if (nDirection <= 2 || lCorner) {
    r.fx.push_back(0);
    r.sy.push_back(0);
  }
  // The area over every value, reversed for a test whose low values are positive.
  const TSorted s = nDirection >= 3 ? SortedValues(D, N, -1) : up;
  TSweep wd{s.d}, wn{s.n};
  double W = 0, S1 = 0, S2 = 0;
  for (const double v : s.all) {
    wd.To(v);
    wn.To(v);
    const double a = static_cast<double>(wd.le - wd.lt);
    const double b = static_cast<double>(wn.le - wn.lt);
    const double below = static_cast<double>(wn.lt);
    const double above = static_cast<double>(s.d.size() - wd.le);
    W += a * below + 0.5 * a * b;
    S1 += b * (above * above + a * above + a * a / 3);
    S2 += a * (below * below + b * below + b * b / 3);
  }
  const double A = W / (r.nD * r.nN), Q1 = S1 / (r.nN * r.nD * r.nD), Q2 = S2 / (r.nD * r.nN * r.nN);
  const double V = (A * (1 - A) + (r.nD - 1) * (Q1 - A * A) + (r.nN - 1) * (Q2 - A * A)) / (r.nD * r.nN);
  r.A = A;
  r.se = XSQRT(V);
  r.lo = std::max(A - 1.96 * r.se, 0.0);
  r.hi = std::min(A + 1.96 * r.se, 1.0);
  r.z = XDIV(A - 0.5, r.se);
  r.P = r.se == 0 && A != 0.5 ? 0 : Z_2P(std::fabs(r.z));
  return r;
}

TRocCompare ROCCOMPARECOMPUTE(const TRocResult& a, const TRocResult& b, double r) {
  TRocCompare c;
  c.r = r;
  c.Abar = (a.A + b.A) / 2;
  c.R = ROC_R(c.Abar, r);
  c.se = XSQRT(a.se * a.se + b.se * b.se - 2 * c.R * a.se * b.se);
  c.z = XDIV(std::fabs(a.A - b.A), c.se);
  c.P = Z_2P(c.z);
  return c;
}

// ---- pages ---------------------------------------------------------------------------------------------

void ROCLINES(TLines& o, const std::string& cTest, const TRocResult& r, int nDec) {
  const bool ko = kv::common::NOW_LANG == 1;
  o.Add(L("변수명: ", "Variables: ") + cTest);
  o.Blank();
  o.Add(RULE(82));
  o.Add("  Cutoff          Sensitivity        Specificity     1-Specificity     Distance");
  o.Add(RULE(82));
  o.Blank();
  for (const TRocCut& k : r.cuts) {
    o.Add(PADLEFT(NUM(k.c, nDec), 8) + "  " + CELL(k.sens, 4, 15) + " " + CELL(k.spec, 4, 15) + " " + CELL(k.f, 4, 15) +
          "  " + CELL(k.dist, 4, 11));
  }
  o.Blank();
  o.Add(RULE(82));
  o.Blank(2);
  o.Add("[ROC Curve]");
  o.Blank();
  o.Add("Area Under Curve(AUC) = " + NUM(r.A, 3) + std::string(5, ' ') + "Standard Error(SE) = " + NUM(r.se, 3));
  o.Blank();
  o.Add(L("신뢰구간 (95%): 하한값 = ", "Confidence Interval (95%): Lower = ") + NUM(r.lo, 3) + L("     상한값 = ", "   Upper = ") +
        NUM(r.hi, 3));
  o.Blank();
  o.Add(MSG(28) + " Z = " + NUM(r.z, 2) + std::string(15, ' ') + MSG(21) + "  P = " + NUM(r.P, 4));
  o.Blank();
  const bool sig = r.P < 0.05;
  o.Add(MSG(22) + " " + (ko ? cTest + U(" 검사는 통계적으로 유의한 의미가 ") + (sig ? U("있습니다.") : U("없습니다.")) :
                              std::string(" Test is ") + (sig ? "significantly" : "not") + " better than a coin toss."));
  o.Blank();
  o.Add("Optimal Cutoff Point = " + NUM(r.optimal, nDec));
  o.Blank(2);
}

void ROCCOMPARELINES(TLines& o, const TRocCompare& c, int nMethod) {
  o.Add("[ROC Curve " + L("비교", "Comparison") + "]");
  o.Blank();
  o.Add("Average AUC = " + NUM(c.Abar, 3) + std::string(15, ' ') + "Standard Error(SE) = " + NUM(c.se, 3));
  o.Blank();
  if (nMethod > 0) {
    o.Add(MSG(36) + (nMethod == 1 ? " Tau = " : " r = ") + NUM(c.r, 4));
    o.Blank();
  }
  o.Add(MSG(28) + " Z = " + NUM(c.z, 2) + std::string(16, ' ') + MSG(21) + "  P = " + NUM(c.P, 4));
  o.Blank();
  o.Add(MSG(22) + L(" 두 ROC 곡선간에 통계적으로 유의한 차이가 ", " The differences between two ROC curves are ") +
        (c.P < 0.05 ? MSG(26) : MSG(27)));
  o.Blank(2);
}

// ---- entry -------------------------------------------------------------------------------------------------

namespace {

// Pearson's r of paired values (the kit's); 0 for two pairs or fewer or a constant field.
double PearsonR(const std::vector<std::pair<double, double>>& p) {
  std::vector<double> x, y;
  for (const auto& [a, b] : p) x.push_back(a), y.push_back(b);
  return PEARSONCOEF(x, y);
}

double KendallTau(const std::vector<std::pair<double, double>>& p) {
  std::vector<std::vector<double>> m;
  for (const auto& [x, y] : p) m.push_back({x, y});
  const auto tau = KENDALL_T(m, 2, static_cast<int>(m.size()), true);
  return tau ? *tau : 0;
}


int FieldDecimals(xb::TWorkArea& area, const std::string& f) {
  const int pos = area.FieldPos(f);
  return pos > 0 ? area.FieldDescAt(pos).dec : 0;
}

}  // namespace

bool ROC(int nMode) {
  const xb::Value ans = KVXASK(nMode == 1 ? "ROC" : nMode == 2 ? "ROC2" : "ROC3");
  const std::vector<std::string> f = kv::common::AVAR;
  if (f.size() < 2 || !ans.IsArray()) return false;
  xb::TWorkArea* area = ACTIVEAREA();
  if (!area) return false;
  const auto& a = ans.Items();
  std::vector<std::string> tests, diseaseField, diseased, others;
  int nDirection = 1, nMethod = 0;
  if (nMode == 3) {
    tests = {f[0], f[1]};
    diseaseField = {f[2], f[3]};
    diseased = {a[1].Str(), a[3].Str()};
    others = {OTHERVALUE(ANSWERTEXTS(a[0]), diseased[0]), OTHERVALUE(ANSWERTEXTS(a[2]), diseased[1])};
  } else {
    tests.assign(f.begin(), f.end() - 1);
    diseaseField.assign(tests.size(), f.back());
    diseased.assign(tests.size(), a[1].Str());
    others.assign(tests.size(), OTHERVALUE(ANSWERTEXTS(a[0]), a[1].Str()));
    if (nMode == 1) nDirection = static_cast<int>(a[2].Num());
    else nMethod = static_cast<int>(a[2].Num());
  }
  std::vector<TRocResult> results;
  std::vector<std::vector<TRecordValues>> rows;
  {
    TAreaState keep(*area);
    for (std::size_t t = 0; t < tests.size(); ++t) rows.push_back(RECORDVALUES(*area, {tests[t]}, {diseaseField[t]}));
  }
  const double mis = MISSINGCODE();
  std::vector<std::vector<double>> D(tests.size()), N(tests.size());
  std::size_t nCuts = 0;
  for (std::size_t t = 0; t < tests.size(); ++t) {
    for (const TRecordValues& r : rows[t]) {
      if (r.aNum[0] == mis || r.aText[0].empty()) continue;
      if (r.aText[0] == diseased[t]) D[t].push_back(r.aNum[0]);
      else if (r.aText[0] == others[t]) N[t].push_back(r.aNum[0]);
    }
    nCuts += ROCCUTCOUNT(D[t], N[t]);
  }
  // A large table shows the wait dialog while the tables are made, one step per cut-off, closed after the
  // last test.
  {
    TWaitMeter meter(area->LastRec() > 100, static_cast<int>(nCuts));
    for (std::size_t t = 0; t < tests.size(); ++t) {
      results.push_back(ROCCOMPUTE(D[t], N[t], nDirection, nMode != 1, [&] { meter.Step(); }));
      if (!results.back().ok) {
        ALERTSTAT(42);
        return false;
      }
    }
  }
  std::optional<TRocCompare> cmp;
  if (nMode != 1) {
    double r = 0;
    if (nMode == 2) {
      // The correlation of the two tests among the non-diseased and among the diseased.
      double rr[2];
      for (int k = 0; k < 2; ++k) {
        std::vector<std::pair<double, double>> p;
        for (std::size_t i = 0; i < rows[0].size(); ++i) {
          const double x = rows[0][i].aNum[0], y = rows[1][i].aNum[0];
          if (x == mis || y == mis || rows[0][i].aText[0] != (k == 0 ? others[0] : diseased[0])) continue;
          p.emplace_back(x, y);
        }
        rr[k] = nMethod == 1 ? KendallTau(p) : PearsonR(p);
      }
      if (rr[0] == 0 || rr[1] == 0) {
        MSGINFO(MSG(42), MSG(57));
        return false;
      }
      r = (rr[0] + rr[1]) / 2;
    }
    cmp = ROCCOMPARECOMPUTE(results[0], results[1], r);
  }
  TLines o;
  o.Add(CenterTitle("Receiver Operating Characteristics (ROC)"));
  o.Blank();
  for (std::size_t t = 0; t < tests.size(); ++t) ROCLINES(o, tests[t], results[t], FieldDecimals(*area, tests[t]));
  if (cmp) ROCCOMPARELINES(o, *cmp, nMode == 2 ? nMethod : 0);
  SHOWLINES(o);
  xb::ValueArray fs, ss;
  for (const TRocResult& r : results) {
    fs.push_back(CHARTNUMS(r.fx));
    ss.push_back(CHARTNUMS(r.sy));
  }
  XLCHART("XL_ROC", {CHARTLIST(fs), CHARTLIST(ss), CHARTTEXT(L("1-특이도", "1-spec")), CHARTTEXT(L("민감도", "sens")), CHARTTEXTS(tests),
                     CHARTTEXT(L("ROC 곡선", "Receiver Operating Characteristics"))});
  return true;
}

}  // namespace kv::stats::clinical
