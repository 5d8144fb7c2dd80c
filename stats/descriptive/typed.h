// Tests on summaries the user types into a work table instead of raw data (the database window's typed-table
// mode runs them from its Execute button): a cross table of counts (XTAB: the tests of the cross-tabulation
// engine on numbered rows and columns, for a paired 2 x 2 table McNemar's test of change, or the kappa of a
// 2 x 2 table's agreement), a table of
// group sizes, means and SDs (XMEAN: the t test for two
// groups, the one-way analysis of variance with Bartlett's test and pairwise comparisons for more), and a
// table of sample sizes and correlation coefficients (XCORR: Fisher's z test).
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "stats/core/report_lines.h"
#include "stats/core/shared_tests.h"

namespace kv::stats::descriptive {

// READPAGE: fields 1..c of records 1..r of the typed table, from its first record.
std::vector<std::vector<double>> READPAGE(int r, int c, kv::xbase::TWorkArea& area);

// ---- means and SDs ---------------------------------------------------------------------------------------------
enum class TXMeanStatus { Ok, Empty, TooSmall };
struct TXMeanResult {
  TXMeanStatus status = TXMeanStatus::Ok;
  std::vector<TMoments> aGroups;  // n, mean, var, sd, se, sum (n x mean) from the typed figures
  std::vector<double> aH;         // T_095(n - 1) x SE, the error bars
  // Two groups: the F test of the variances at its 2.5 % point chooses the pooled or Welch's t.
  double nF = 0, nFCrit = 0, nT = 0, nDF = 0, nTCrit = 0, nP = 1, nLower = 0, nUpper = 0;
  bool lWelch = false;
  // More groups: the analysis of variance, Bartlett's test and, when the means differ, the comparisons.
  double nSSB = 0, nSSW = 0, nDFB = 0, nDFW = 0, nMSB = 0, nMSW = 0, nFRatio = 0, nFRatioCrit = 0, nFRatioP = 1;
  bool lDiffer = false;
  double nChi = 0, nChiCrit = 0;
  TPairMatrix scheffe, bonferroni;
};
// Rows {n, mean, SD}. A group with n or SD 0 (or below) is Empty; n below 4 is TooSmall.
TXMeanResult XMEANCOMPUTE(const std::vector<std::vector<double>>& aRows);
TLines XMEANWRITE(const TXMeanResult& r);

// ---- correlation coefficients ------------------------------------------------------------------------------------
enum class TXCorrStatus { Ok, Empty, TooSmall, OutOfRange };
struct TXCorrResult {
  TXCorrStatus status = TXCorrStatus::Ok;
  std::vector<double> aN, aR;
  double Z = 0, chi = 0, df = 0, nCritical = 0, P = 1;
  bool lSignificant = false;
};
// Rows {n, r}: n 0 is Empty, n below 4 TooSmall, |r| of 1 or more OutOfRange (Fisher's z has no value).
TXCorrResult XCORRCOMPUTE(const std::vector<std::vector<double>>& aRows);
TLines XCORRWRITE(const TXCorrResult& r);

// The Execute button's runs on the typed table's work area: alerts on a refusal, else the page (and for
// XMEAN its chart). Answer whether a page was shown.

// XTAB asks a 2 x 2 table's design through the dialog seam ("ASK_XTAB": the answer holds the sample
// position, 1 independent or 2 paired, then the test position, 1 change or 2 agreement). The agreement test
// shows the Agreement menu's kappa page of the table (categories numbered) and draws no chart.
bool XTAB(kv::xbase::TWorkArea& area);
bool XMEAN(kv::xbase::TWorkArea& area);
bool XCORR(kv::xbase::TWorkArea& area);

}  // namespace kv::stats::descriptive
