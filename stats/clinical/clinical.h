// The Clinical and Survival menus: diagnostic tests and risk ratios of 2 x 2 tables (diagnostic_tests.cpp),
// ROC curves and their comparison (roc.cpp), the life table, Kaplan-Meier and hazard tables
// (survival_tables.cpp), the survival comparison tests (survival_comparison.cpp) and Cox regression
// (cox.cpp). Each family is compute (numbers only), write (the page from the result) and an entry that
// asks, reads the table once, decides the alerts and shows the page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "stats/core/report_lines.h"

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
