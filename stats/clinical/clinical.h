// The Clinical and Survival menus: diagnostic tests and risk ratios of 2 x 2 tables (diagnostic_tests.cpp),
// ROC curves and their comparison (roc.cpp), the life table, Kaplan-Meier and hazard tables
// (survival_tables.cpp), the survival comparison tests (survival_comparison.cpp) and Cox regression
// (cox.cpp). Each family is compute (numbers only), write (the page from the result) and an entry that
// asks, reads the table once, decides the alerts and shows the page.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "stats/core/report_lines.h"
#include "stats/core/dummy_coding.h"
#include "stats/core/run_status.h"

namespace kv::stats::clinical {

// ---- 2 x 2 tables -------------------------------------------------------------------------------------
// a = test positive and disease present, b = test positive and disease absent, c = test negative and
// disease present, d = test negative and disease absent (for risk: exposed / unexposed by with / without).
struct TTable2 {
  double a = 0, b = 0, c = 0, d = 0;
};
struct TInterval {
  double lo = 0, hi = 0;
};
// Wilson's score interval (z = 1.96, no continuity correction) of a proportion p for the count x of n.
TInterval WILSON(double x, double n, double p);

struct TDxResult {
  bool ok = false;  // false: no diseased or no non-diseased subject
  TTable2 t;
  double sens = 0, spec = 0, fpr = 0, fnr = 0;
  TInterval sensCI, specCI;
  double lrPos = 0, lrNeg = 0;
  TInterval lrPosCI, lrNegCI;
};
TDxResult DXCOMPUTE(const TTable2& t);

struct TPdResult {
  TDxResult dx;
  double prevalence = 0, ppv = 0, npv = 0;
  TInterval ppvCI, npvCI;
};
TPdResult PDCOMPUTE(const TTable2& t, double nPrevalence);

struct TRiskResult {
  bool ok = false;  // false: b c = 0 (odds ratio) or c (a + b) = 0 (relative risk)
  double ratio = 0, se = 0;
  TInterval ci;
};
TRiskResult ODDSCOMPUTE(const TTable2& t);
TRiskResult RRCOMPUTE(const TTable2& t);

// The fields and values a 2 x 2 table is printed with.
struct TTableLabels {
  std::string cCol, cRow;        // column label (disease field) and row label (test field)
  std::string cCol1, cCol2;      // positive value, the other value
  std::string cRow1, cRow2;
  std::string cTest, cDisease;   // the variable line's names ("" for typed tables: no variable line)
};
// The table block shared by the diagnostic, predictive and risk pages.
void TABLELINES(TLines& o, const TTable2& t, const TTableLabels& l);
TLines DXWRITE(const TDxResult& r, const TTableLabels& l);
TLines PDWRITE(const TPdResult& r, const TTableLabels& l);
TLines RISKWRITE(const TRiskResult& r, const TTable2& t, bool lOdds);

// Counting: mode 1 (numeric test with a comparison 1 >=, 2 >, 3 <=, 4 < and a cut-off) and mode 2 (both
// fields character). Rows {disease text, test text or number}; records holding neither disease value
// (or test value) count in no cell, nor does a test value equal to the missing-value code.
TTable2 DXCOUNTNUM(const std::vector<std::pair<std::string, double>>& aRows, const std::string& cPositive,
                   const std::string& cOther, int nComparison, double nCutoff, double nMissing);
TTable2 DXCOUNTCHAR(const std::vector<std::pair<std::string, std::string>>& aRows, const std::string& cDisPos,
                    const std::string& cDisOther, const std::string& cTestPos, const std::string& cTestOther);

// Entries: "DXN" DX(1), "DX" DX(2), "DXT" DX(3), "DXSS" DX(4), "PD" PD(1), "PDT" PD(2), "Odds", "RR".
// Each answers whether a page was shown.
bool DX(int nMode = 1);
bool PD(int nMode = 1);
bool ODDS();
bool RR();

}  // namespace kv::stats::clinical

namespace kv::stats::clinical {

// ---- survival data ----------------------------------------------------------------------------------------
// One complete record of a survival analysis: time not missing, status not empty (group "" when there is
// no group field).
struct TSurvRecord {
  double t = 0;
  bool event = false;
  std::string group;
};
// The complete records of the time, status and (optional) group fields of the active table, in record
// order; the event is the status equal to cEvent.
std::vector<TSurvRecord> SURVRECORDS(const std::string& cTime, const std::string& cStatus, const std::string& cGroup,
                                     const std::string& cEvent);
// The size limit of an analysis: TooLarge when the listed groups ("" when there is no group field) hold more
// complete records than a procedure takes, else Ok. It shows nothing; the entry alerts (ALERTSTATUS).
TStatus SURVSIZE(const std::vector<TSurvRecord>& aRecords, const std::vector<std::string>& aGroups);

// ---- survival comparison --------------------------------------------------------------------------------
// The weights of the tests: 1 log-rank (Mantel-Cox), 2 Breslow (generalized Wilcoxon, w = N), 3
// Tarone-Ware (w = sqrt N).
struct TSurvTest {
  bool possible = false;  // false: no event time, or a group without an event
  double chi = 0, df = 0, crit = 0, P = 1;
  double yates = 0;       // log-rank of two groups: (|O1 - E1| - 0.5)^2 / V11, the correction at most |O1 - E1|
};
// The test over the groups (in order); nLimit > 0 counts the events at times up to the limit only.
TSurvTest SURVCOMPUTE(const std::vector<TSurvRecord>& aRecords, const std::vector<std::string>& aGroups, int nTest,
                      double nLimit = 0);
// The pairwise tests of three or more groups: [i][j] for j < i, nothing where the test cannot be made.
using TPairTests = std::vector<std::vector<std::optional<TSurvTest>>>;
TPairTests SURVPAIRSCOMPUTE(const std::vector<TSurvRecord>& aRecords, const std::vector<std::string>& aGroups, int nTest,
                            double nLimit = 0);
// The other value of a status field: its distinct non-empty values over the table; with exactly two, the
// one that is not the event value, else the event value with "1" appended.
std::string ISYN(kv::xbase::TWorkArea& area, const std::string& cStatusField, const std::string& cEventValue);
// The group comparison the Kaplan-Meier and hazard pages end with: the log-rank test of the groups and,
// for three or more, the pairwise tests; fewer than two groups: the information box, nothing written.
void LOG_RANK(TLines& o, const std::vector<TSurvRecord>& aRecords, const std::vector<std::string>& aGroups,
              double nLimit);
// The block the Kaplan-Meier and hazard pages end with, and the comparison procedure's page.
void LOGRANKLINES(TLines& o, const TSurvTest& r, const TPairTests& aPairs, const std::vector<std::string>& aGroups);
TLines MHLRWRITE(const std::string& cGroupField, const std::vector<std::string>& aGroups,
                 const std::vector<TSurvRecord>& aRecords, const std::vector<TSurvTest>& aTests,
                 const std::vector<TPairTests>& aPairs);
// "LogRank": the three tests of a time, status and group field.
bool MHLR();

}  // namespace kv::stats::clinical

namespace kv::stats::clinical {

// ---- Kaplan-Meier and hazard tables ---------------------------------------------------------------------
enum class TKmMode { KaplanMeier, Hazard, LogLog };
// One printed row of the walk: 0 the first step without an event, 1 a step with censored records only, 2 a
// step with events, 3 the last time with S > 0, 4 the last time with S = 0, 5 the row of a group without
// any event.
struct TKmRow {
  int kind = 0;
  double t = 0, N = 0, d = 0, c = 0, q = 0, p = 0, S = 1;
  double G = 0;  // Greenwood's sum: SE(S) = S sqrt(G), SE(H) = sqrt(G)
  // What the row shows after p, by the mode: the cumulative column (S, or H = -ln S), its standard error
  // and 95 % limits (log-minus-log limits of S, or those of H), and ln H for the log-minus-log table.
  double cum = 1, se = 0, lo = 0, hi = 0, lnH = 0;
};
struct TKmGroup {
  double n = 0, events = 0;
  std::vector<TKmRow> rows;
  double mean = 0, meanSE = 0, median = 0, medianSE = 0;
  std::vector<double> x, y;  // the chart's lists for the mode
};
// The product-limit walk of one group's records (any order) with a time limit (0 none).
TKmGroup KMCOMPUTE(std::vector<TSurvRecord> aRecords, double nLimit, TKmMode mode);
// Lines of one group's table (nDec: the time field's decimals).
void KMROWLINES(TLines& o, const TKmGroup& g, TKmMode mode, int nDec, int nTimeWidth = 8);
// The width of the time column: 8, or the widest time the rows print with nDec decimals.
int KMTIMEWIDTH(const std::vector<TKmGroup>& aGroups, int nDec);

// ---- life table ---------------------------------------------------------------------------------------------
struct TLifeRow {
  double upper = 0, N = 0, d = 0, c = 0, q = 0, p = 0, S = 0, se = 0;
};
struct TLifeGroup {
  double n = 0;
  std::vector<TLifeRow> rows;
  std::vector<double> x, y;
};
TLifeGroup LIFECOMPUTE(const std::vector<TSurvRecord>& aRecords, double nSpan, double nWidth);
// Decimals the interval limits are printed with: those of the width as typed (0, 1 or 2).
int LIFEDECIMALS(const std::string& cWidth);

// Entries: "Life", "KM", "Hazard" (cMode "") and "CoxDx" (cMode "PH").
bool LIFETABLE();
bool KM();
bool HAZARD(const std::string& cMode = "");

}  // namespace kv::stats::clinical

namespace kv::stats::clinical {

// ---- ROC curves -------------------------------------------------------------------------------------------
// One test against the disease: the cut-off table, the area with Hanley and McNeil's standard error, its
// test against 0.5 and the optimal cut-off. nDirection: 1 a value >= the cut-off is positive, 2 >, 3 <=, 4 <.
struct TRocCut {
  double c = 0, sens = 0, spec = 0, f = 0, dist = 0;
};
struct TRocResult {
  bool ok = false;  // false: no diseased or no non-diseased record, or one of each
  double nD = 0, nN = 0;
  std::vector<TRocCut> cuts;
  double A = 0, se = 0, lo = 0, hi = 0, z = 0, P = 1, optimal = 0;
  std::vector<double> fx, sy;  // the chart's points (1 - specificity, sensitivity), rounded to 2
};
// onCut, when given, is called once per cut-off of the table (the run's wait meter).
TRocResult ROCCOMPUTE(const std::vector<double>& aDiseased, const std::vector<double>& aOthers, int nDirection,
                      bool lCorner = false, const std::function<void()>& onCut = {});
// The number of cut-offs of the table: the distinct values of both groups, 0 left out.
std::size_t ROCCUTCOUNT(const std::vector<double>& aDiseased, const std::vector<double>& aOthers);
// The correlation between two areas (Hanley and McNeil 1983, table 1) for their mean area and the mean
// correlation of the two tests.
double ROC_R(double nAUC, double nR);
// Its interpolation (linear in the reciprocals, see roc.cpp): INP2 along A on grid row nRow (0 the row of
// zeros, 1..45 r = 0.02..0.90, 46 the row of ones), INP1 along r on grid column nCol (A = 0.700 + 0.025
// nCol), INP along A in the two rows about r and then along r, CALCMORE INP1 when A lies on a column and
// INP otherwise.
double INP2(int nRow, double nA);
double INP1(int nCol, double nR);
double INP(double nA, double nR);
double CALCMORE(double nA, double nR);
struct TRocCompare {
  double Abar = 0, r = 0, R = 0, se = 0, z = 0, P = 1;
};
TRocCompare ROCCOMPARECOMPUTE(const TRocResult& a, const TRocResult& b, double r);
// The block of one test (nDec: the test field's decimals) and the comparison block (nMethod 0 for
// independent samples, 1 Kendall's tau, 2 Pearson's r).
void ROCLINES(TLines& o, const std::string& cTest, const TRocResult& r, int nDec);
void ROCCOMPARELINES(TLines& o, const TRocCompare& c, int nMethod);
// "ROC" (1), "ROC2" (2, paired), "ROC3" (3, independent samples).
bool ROC(int nMode = 1);

}  // namespace kv::stats::clinical

namespace kv::stats::clinical {

// ---- Cox regression -----------------------------------------------------------------------------------------
// What the page shows of the engine's fit (read from its report) and the tests computed from it.
struct TCoxParam {
  double B = 0, se = 0, wald = 0, R = 0, hr = 0, lo = 0, hi = 0, P = 1;
  bool lNotConverged = false;  // an upper limit of 0
};
struct TCoxGroup {  // the joint Wald test of a character covariate's dummies
  std::string cField;
  int nFirst = 0, nCount = 0;  // 1-based position of its first dummy among the covariates
  double wald = 0, P = 1;
};
struct TCoxResult {
  bool ok = false;  // false: the report lacks a part the page needs
  double LL0 = 0, D = 0, chi = 0, df = 0, crit = 0, P = 1, n = 0;
  std::vector<TCoxParam> params;
  std::vector<double> times, survivor, cov;
  std::vector<TCoxGroup> groups;
  std::vector<double> x, y;  // the survivor staircase
};
// The engine's report lines read as the page needs them; aGroups names each character covariate's
// dummies (field, first position, count); m covariates; aEventTimes the distinct event times of the data,
// which replace the report's whole-number times when there are as many.
TCoxResult COXREAD(const std::vector<std::string>& aReport, int m, const std::vector<TCoxGroup>& aGroups, double n,
                   const std::vector<double>& aEventTimes = {});
// The page: aNames the covariates (numeric fields, then dummies), aCodings the character covariates'.
TLines COXWRITE(const TCoxResult& r, const std::vector<std::string>& aNames,
                const std::vector<TDummyCoding>& aCodings);
// The engine's input: header "n m 0 20 0", one line per record (time, covariates, censor code 0 event /
// 1 censored, each followed by a blank), then "1 " m times and m; lines end with CR LF.
std::string COXINPUT(const std::vector<std::vector<std::string>>& aRows, int m);
// "Cox": the fit of the time and status on the covariates.
bool COX();

// The other value of a two-value field listed by a dialog: the second when the chosen one is the first,
// else the first (empty when there is none).
std::string OTHERVALUE(const std::vector<std::string>& aValues, const std::string& cChosen);

}  // namespace kv::stats::clinical
