// The correlation, agreement and reliability procedures, on the procedure kit (stats/core: report_lines.h,
// data_pass.h, shared_tests.h, chart_seam.h).
//
// Each procedure has the kit's shape: a compute step that takes the values and returns numbers and a
// status (no text, no message box), a page writer that turns the result into the page's lines (the three
// blank lines that close every page are added when it is shown), and an entry that reads the selected
// work area's complete records, computes, shows the alert the status calls for, writes and shows the page
// and hands the chart to the chart seam. An entry answers whether a page was produced; a refusal shows
// its message and leaves the table, its indexes, its record and the folder as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "stats/core/dummy_coding.h"
#include "stats/core/engine_calls.h"
#include "stats/core/kappa.h"
#include "stats/core/report_lines.h"
#include "stats/core/shared_tests.h"

namespace kv::stats::model {

// ---- correlation ----------------------------------------------------------------------------------------
// How a compute step ended: a page, or the box its entry shows.
enum class TCorrStatus { Ok, TooFew, TooMany, Constant };
// The status of a sample of n records: fewer than nMin too few, more than the sample limit too many.
TCorrStatus SIZESTATUS(std::size_t n, std::size_t nMin);
// Shows the refusal a status calls for and answers whether there is one: too few records the information
// box of message 42 titled message 57 when lTooFewBox, else the alert of message 42; too many the alert
// of message 43; a constant sample the alert of message 42.
bool CORRREFUSED(TCorrStatus s, bool lTooFewBox);
// The complete records of the fields (COMPLETEROWS) into aRows, and their count's status (SIZESTATUS): fewer
// than nMin too few, more than the sample limit too many. It shows nothing: the entry refuses
// (CORRREFUSED(status, false), the alert of message 42 or 43).
TCorrStatus SAMPLEROWS(kv::xbase::TWorkArea& area, const std::vector<std::string>& aFields, std::size_t nMin,
                       std::vector<std::vector<double>>& aRows);
// The first two fields as two columns of their complete records, read from the active table with its
// position kept, with SAMPLEROWS' status (the columns empty unless Ok); nothing when there is nothing to
// read (no table, fewer than two fields).
struct TSamplePair {
  TCorrStatus status = TCorrStatus::Ok;
  std::vector<double> a, b;  // the first field's values, the second's
};
std::optional<TSamplePair> SAMPLEPAIR(const std::vector<std::string>& aFields, std::size_t nMin = 0);

// The corrected sums of squares and products of two samples, and whether they can carry a correlation:
// TooFew under three pairs, Constant when either sample does not vary.
struct TPairSums {
  TCorrStatus status = TCorrStatus::Ok;
  double qx = 0, qy = 0, qxy = 0;
};
TPairSums PAIRSUMS(const std::vector<double>& x, const std::vector<double>& y);

// Pearson's r of two samples with its Fisher interval and t test.
struct TPearson {
  TCorrStatus status = TCorrStatus::Ok;
  double n = 0, r = 0, t = 0, df = 0, lo = 0, hi = 0, tc = 0, p = 1;
};
TPearson PEARSONCOMPUTE(const std::vector<double>& x, const std::vector<double>& y);
TLines PEARSONOUT(const TPearson& s, const std::string& cField1, const std::string& cField2);
// Pearson of AVAR elements 1 and 2; with lReport false only the chart is drawn.
bool TWO_CORR(const std::vector<std::string>& aVars, bool lReport = true);

// The correlation matrix of m fields: r (kMarker where a field has no variance), P and the marks.
inline constexpr double kMarker = 999;
struct TCorrMatrix {
  TCorrStatus status = TCorrStatus::Ok;
  double n = 0, df = 0, tc = 0;
  std::vector<std::vector<double>> r, p;
  std::vector<std::vector<bool>> mark;
};
TCorrMatrix CORRMATRIX(const std::vector<std::vector<double>>& aRows, std::size_t m);
TLines CORRMATRIXOUT(const TCorrMatrix& s, const std::vector<std::string>& aFields);
bool CORR_K(const std::vector<std::string>& aFields);

// Spearman's rank correlation corrected for ties.
struct TSpearman {
  TCorrStatus status = TCorrStatus::Ok;
  double n = 0, rs = 0, tiesX = 0, tiesY = 0, t = 0, df = 0, tc = 0, p = 1;
  std::optional<double> crit;  // the exact 0.05 value for 5..9 pairs
};
TSpearman SPEARMANCOMPUTE(const std::vector<double>& x, const std::vector<double>& y);
TLines SPEARMANOUT(const TSpearman& s, const std::string& cField1, const std::string& cField2);
bool SPEARMAN(const std::vector<std::string>& aFields);

struct TKendall {
  double n = 0, tau = 0, z = 0, p = 1;
  std::optional<double> crit;  // the exact 0.05 value for 4..10 pairs
};
TKendall KENDALLCOMPUTE(double tau, double n);
TLines KENDALLOUT(const TKendall& s, const std::string& cField1, const std::string& cField2);
bool KENDALLPROC(const std::vector<std::string>& aFields);

// The partial correlation of fields 1 and 2 controlling for field 3.
struct TPartial {
  TCorrStatus status = TCorrStatus::Ok;
  double n = 0, r = 0, t = 0, df = 0, tc = 0, p = 1;
};
TPartial PARTIALCOMPUTE(const std::vector<std::vector<double>>& aRows);
TLines PARTIALOUT(const TPartial& s, const std::vector<std::string>& aFields);
bool CORRPARTIAL(const std::vector<std::string>& aFields);

// Menu entries: ask, then run.
void CORR();
void PEARSON(bool lReport = true);
void CORRMANY();
void SM();
void KD();
void CORRPART();

// ---- agreement and reliability ----------------------------------------------------------------------------
// Fleiss' kappa of subjects rated by m raters each: aCounts[i][j] raters who gave subject i category j.
struct TFleissCategory {
  double kappa = 0, z = 0, p = 1, lower = 0, upper = 0;  // the 95 % interval: kappa -/+ 1.96 se0
};
struct TFleiss {
  bool lDefined = true;
  double se0 = 0, kappa = 0, se = 0, z = 0, p = 1, lower = 0, upper = 0;  // the 95 % interval: -/+ 1.96 se
  std::vector<TFleissCategory> aCategory;
};
TFleiss FLEISSCOMPUTE(const std::vector<std::vector<double>>& aCounts, int m);
TLines FLEISSOUT(const TFleiss& s, const std::vector<std::string>& aCategories);
bool KAPPAPROC(const std::vector<std::string>& aFields);

// The concordance correlation (corrected sums with the n - 1 form of the squared mean difference) and
// its z, atanh(rc), read against 1.96.
struct TConcord {
  TCorrStatus status = TCorrStatus::Ok;
  double n = 0, rc = 0, z = 0, p = 1;
};
TConcord CONCORDCOMPUTE(const std::vector<double>& x, const std::vector<double>& y);
TLines CONCORDOUT(const TConcord& s, const std::string& cField1, const std::string& cField2);
bool CONCORRPROC(const std::vector<std::string>& aFields);

// The intraclass correlation of k raters: with two the one-way model ((F - 1) / (F + 1)), with more the
// two-way model of absolute agreement.
struct TIntraclass {
  TCorrStatus status = TCorrStatus::Ok;
  double n = 0, k = 0, icc = 0, f = 0, df1 = 0, df2 = 0, fc = 0, p = 1;
  std::vector<double> aMeans, aHalf;  // per rater: mean and the half-width of its 95 % interval
};
TIntraclass INTRACLASSCOMPUTE(const std::vector<std::vector<double>>& aRows, std::size_t k);
TLines INTRACLASSOUT(const TIntraclass& s, const std::vector<std::string>& aFields);
bool INTRACORRPROC(const std::vector<std::string>& aFields);

// The Bland-Altman limits: mean difference -/+ 2 SD of the differences.
struct TBland {
  TCorrStatus status = TCorrStatus::Ok;
  double n = 0, lower = 0, upper = 0;
  TMoments a, b, d;
  std::vector<double> aAverage, aDiff;
};
TBland BLANDCOMPUTE(const std::vector<double>& x1, const std::vector<double>& x2);
// The page; the records list prints each value with its field's decimals.
TLines BLANDOUT(const TBland& s, const std::vector<std::string>& aFields, const std::vector<double>& x1,
                const std::vector<double>& x2, int nDec1, int nDec2);
bool BAPROC(const std::vector<std::string>& aFields);

// Cronbach's alpha with the items' correlation matrix (kMarker for an item without variance).
struct TReliability {
  TCorrStatus status = TCorrStatus::Ok;
  double n = 0, df = 0, tc = 0, alpha = 0;
  std::vector<std::vector<double>> r;
  std::vector<std::vector<bool>> mark;
};
TReliability CRONBACHCOMPUTE(const std::vector<std::vector<double>>& aRows, std::size_t k);
TLines CRONBACHOUT(const TReliability& s, const std::vector<std::string>& aFields);
bool RELIABILITYPROC(const std::vector<std::string>& aFields);

void KAPPA();
void CONCORR();
void INTRACORR();
void BA();
void RELIABILITY();

// ---- linear regression ----------------------------------------------------------------------------------
// Least squares of y on one x.
struct TSimpleRegr {
  TCorrStatus status = TCorrStatus::Ok;
  double n = 0, r = 0, b = 0, a = 0, sst = 0, ssr = 0, sse = 0, dfE = 0, mse = 0, se = 0, t = 0, r2 = 0;
  double f = 0, fc = 0, pf = 1, tc = 0, pt = 1;
  std::vector<double> aResid;  // per record, from the deviations about the exact means
};
TSimpleRegr SIMPLEREGRCOMPUTE(const std::vector<double>& x, const std::vector<double>& y);
TLines SIMPLEREGROUT(const TSimpleRegr& s, const std::string& cY, const std::string& cX);
bool REGRPROC(const std::vector<std::string>& aVars);

// Least squares of y on the columns of aX (rows are records). nSingular: the 1-based column whose pivot
// vanished in the elimination (the refusal is titled with its name), 0 when none.
struct TMultiRegr {
  TCorrStatus status = TCorrStatus::Ok;
  std::size_t nSingular = 0;
  double n = 0, p = 0, b0 = 0, ssr = 0, sse = 0, dfE = 0, mse = 0, msr = 0, f = 0, r2 = 0, adjR2 = 0;
  double tc = 0, fc = 0, pf = 1;
  std::vector<double> b, se, t, beta, pt;     // per column; t unsigned
  std::vector<double> aFitted, aStdResid;     // per record
  std::vector<double> aResid;                 // per record, from the deviations about the exact means
  std::vector<std::vector<double>> inv;       // inverse of the predictors' corrected cross products
};
TMultiRegr MULTIREGRCOMPUTE(const std::vector<std::vector<double>>& aX, const std::vector<double>& y);
TLines MULTIREGROUT(const TMultiRegr& s, const std::string& cY, const std::vector<std::string>& aNumeric,
                    const std::vector<TDummyCoding>& aCategorical);
bool MREGRPROC(const std::string& cY, const std::vector<std::string>& aNumeric, const std::vector<std::string>& aChar);

void REGR();
void MREGR();

// ---- residual diagnostics ---------------------------------------------------------------------------------
struct TResidualRow {
  double e = 0, s = 0, h = 0, r = 0, t = 0, d = 0;  // residual, standardized, leverage, studentized, deleted, Cook
};
struct TResidualDx {
  TCorrStatus status = TCorrStatus::Ok;
  std::size_t nSingular = 0;
  bool lSimple = false;
  double n = 0, p = 0, ssr = 0, sse = 0, dfE = 0, mse = 0, f = 0, fc = 0, pf = 1;
  std::vector<double> aLeverage;
  std::vector<TResidualRow> aRows;
  double hLimit = 0, tc = 0, fm = 0;        // the marks' limits: leverage, deleted residual, Cook
  std::optional<TNormal> normal;            // Shapiro-Wilk of the residuals; nothing without an answer
  double bp = 0, bpCrit = 0, bpP = 1, dw = 0;
  // simple model: lack of fit and Levene's test over repeated X values
  double c = 0, sslf = 0, sspe = 0, fLof = 0, fcLof = 0, pLof = 1;
  bool lLackOfFit = false, lLevene = false;
  double fLev = 0, levDf1 = 0, levDf2 = 0, pLev = 1;
  std::vector<double> aVif;                 // multiple model
};
TResidualDx REGDXCOMPUTE(const std::vector<double>& x, const std::vector<double>& y);
TResidualDx MREGDXCOMPUTE(const std::vector<std::vector<double>>& aX, const std::vector<double>& y);
TLines RESIDUALDXOUT(const TResidualDx& s, const std::string& cY, const std::vector<std::string>& aX);
// The standardised residuals' normal probability plot, which the regression and logistic diagnostics draw
// after their pages.
void RESIDUALQQCHART(std::vector<double> aResiduals);
bool REGDXPROC(const std::vector<std::string>& aVars);
bool MREGDXPROC(const std::string& cY, const std::vector<std::string>& aX);
void REGDX();
void MREGDX();

// ---- principal components and factor analysis ----------------------------------------------------------
// The principal-component engine run in process on a pair of exchange files (0 success).
int32_t PCA(const std::string& cIn, const std::string& cOut);
// What the engine gave: per component eigenvalue, percentage and cumulative percentage; eigenvectors and
// scaled eigenvectors (rows the fields); scores (rows the records); the eigenvalue a component needs to be
// kept (1 for correlations, the mean eigenvalue for covariances). lFailed: the engine refused the data.
struct TPcaResult {
  bool lFailed = false;
  std::vector<std::vector<double>> aEigen, aVectors, aScaled, aScores;
  double nThreshold = 1;
};
// Nothing when an exchange file could not be written.
std::optional<TPcaResult> PCACOMPUTE(const std::vector<std::vector<double>>& aRows, std::size_t m, bool lCovariance);
TLines PCAOUT(const TPcaResult& s, const std::vector<std::string>& aFields, bool lCovariance);
bool PCOAPROC(const std::vector<std::string>& aFields, bool lCovariance);

enum class TFactorStatus { Ok, EngineFailed, CompanionFailed };
struct TFactorFit {
  double df = 0, chi = 0, p = 1;
};
struct TFactorResult {
  TFactorStatus status = TFactorStatus::Ok;
  int nMethod = 1, nRotation = 1, k = 0;
  std::vector<std::vector<double>> aEigen, aLoadings, aRotated, aScore;
  std::optional<TFactorFit> fit;  // maximum likelihood and generalized least squares
  bool lScores = false;           // the score coefficients are printable
};
// nMethod 1..7 (principal component, maximum likelihood, principal factor, unweighted least squares,
// generalized least squares, alpha, image), nRotation 1 none, 2 varimax, 3 quartimax, nFactors 0: the
// eigenvalues above 1. Nothing when an exchange file could not be written.
std::optional<TFactorResult> FACTORCOMPUTE(const std::vector<std::vector<double>>& aRows, std::size_t m, int nMethod,
                                           int nRotation, int nFactors);
TLines FACTOROUT(const TFactorResult& s, const std::vector<std::string>& aFields);
bool FACTORPROC(const std::vector<std::string>& aFields, int nMethod, int nRotation, int nFactors);

void PCOA();
void FACTOR();

// ---- cluster and discriminant analysis -------------------------------------------------------------------
// Hierarchical clustering of the complete records (labelled by record number) by the engine: nMethod the
// linkage 1..6, k clusters to allocate (0 none). The engine's report is the page.
bool HCLUSTPROC(const std::vector<std::string>& aFields, int nMethod, int k);
// K-means from the given centres by the engine: cluster sizes, final centres (per cluster, per field) and
// each object's cluster. lFailed: the engine refused. Nothing when an exchange file could not be written.
struct TKMeans {
  bool lFailed = false;
  std::vector<double> aSize;
  std::vector<std::vector<double>> aCentres;
  std::vector<int> aCluster;
};
std::optional<TKMeans> KMEANSCOMPUTE(const std::vector<std::vector<double>>& aRows,
                                     const std::vector<std::vector<double>>& aCentres);
TLines KMEANSOUT(const TKMeans& s, const std::vector<std::string>& aFields, const std::vector<long long>& aRecNo);
// aSeeds: record numbers as texts (empty: the first k complete records start).
bool KCLUSTPROC(const std::vector<std::string>& aFields, const std::vector<std::string>& aSeeds, int k);

// The two-group linear discriminant analysis.
struct TDiscriminant {
  TCorrStatus status = TCorrStatus::Ok;
  double m = 0, n = 0, n1 = 0, n2 = 0;
  std::vector<double> mean1, mean2, grand, aLambda, aF, aP;
  std::vector<double> c, std, a, cls1, cls2;  // canonical (unstandardized, standardized), Fisher, classification
  double c0 = 0, a0 = 0, cls10 = 0, cls20 = 0;
  double centroid1 = 0, centroid2 = 0, cutoff = 0, pct1 = 0, pct2 = 0, pctTotal = 0;
  double canonical = 0, wilks = 0, chi = 0, df = 0, p = 1;
};
TDiscriminant DISCRIMINANTCOMPUTE(const std::vector<std::vector<double>>& g1, const std::vector<std::vector<double>>& g2);
TLines DISCRIMINANTOUT(const TDiscriminant& s, const std::vector<std::string>& aFields, const std::string& cGroup,
                       const std::vector<std::string>& aGroups);
bool DSCRPROC(const std::vector<std::string>& aFields, const std::string& cGroup);

void HCLUST();
void KCLUST();
void DSCR();

// ---- logistic regression through binfit ---------------------------------------------------------------------
// A number that binfit may write in exponent form ("1.5E-3").
double E2N(const std::string& cText);
struct TLogisticRow {
  int y = 0, pred = 0;
  double prob = 0, resid = 0, std = 0;  // predicted probability of the second value, y - p, standardized
};
struct TLogistic {
  bool lFailed = false, lWarned = false;  // binfit gave no usable report / warned of an unreliable fit
  std::string cWarning;
  double n = 0, p = 0, n1 = 0, n2 = 0, m2ll0 = 0, m2ll = 0, chi = 0, chiCrit = 0, chiP = 1, misclass = 0;
  double right1 = 0, right2 = 0;
  // per coefficient, the constant first: B (the sign turned back), SE, binfit's P text, Wald, R, OR, limits
  std::vector<double> b, se, wald, r, odds, lower, upper;
  std::vector<std::string> cP;
  std::vector<std::vector<double>> cov;  // inverse of X'VX
  std::vector<TLogisticRow> aRows;       // per record in binfit's order
  std::vector<long long> aRecNo;
  // Per character covariate, its indicators tested together (Wald chi-square on as many degrees of freedom
  // as indicators, and its P); filled by LOGISTICCOMPUTE for fields of two or more indicators.
  struct TGroupWald {
    double nW = 0, nP = 1;
  };
  std::vector<TGroupWald> aGroupWald;
};
// Runs binfit on the design rows (p covariates each) and the outcome codes (0 the first value, 1 the
// second). Nothing when an exchange file could not be written.
std::optional<TLogistic> LOGISTICFIT(const std::vector<std::vector<double>>& aX, const std::vector<int>& aY,
                                     const std::vector<std::string>& aNames, const std::string& cOutcome);
// The tests LOGISTICOUT writes beside the fit: each character covariate's indicators together.
void LOGISTICCOMPUTE(TLogistic& s, std::size_t nNumeric, const std::vector<TDummyCoding>& aCats);
TLines LOGISTICOUT(const TLogistic& s, const std::string& cOutcome, const std::vector<std::string>& aValues,
                   const std::vector<std::string>& aNumeric, const std::vector<TDummyCoding>& aCats);
TLines MLRDXOUT(const TLogistic& s, const std::vector<std::string>& aNumeric, const std::vector<double>& aVif);
bool LOGISTICPROC(const std::string& cOutcome, const std::vector<std::string>& aNumeric, const std::vector<std::string>& aChar,
                  bool lDiagnostics);
void BINFIT();
void MLRDX();

}  // namespace kv::stats::model
