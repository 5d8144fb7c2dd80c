// The calculators answered from typed numbers: the entries of each dialog in the order it shows them,
// with the values it opens with, and what the dialog shows once they are computed.
#include "stats/core/calculators.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "stats/core/critical_values.h"
#include "stats/core/report_lines.h"
#include "stats/core/sample_size.h"
#include "stats/core/select_checks.h"
#include "stats/core/select_keywords.h"

namespace kv::stats {

namespace {

std::string Fixed(double v, int dec) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", dec, v);
  return buf;
}

// A calculator's dialog: its resource name and the values its entries open with, in the order shown.
struct TCalcDialog {
  const char* cKey;
  const char* cDialog;
  std::vector<double> aInitial;
};

// Radio groups count by position: the sides open on 2 (two-sided), the design on 1.
const std::vector<TCalcDialog>& Dialogs() {
  static const std::vector<TCalcDialog> d = {
      {"N-Table", "Statable1", {0}},
      {"T-Table", "Statable2", {0, 0}},
      {"X-Table", "Statable2", {0, 0}},
      {"F-Table", "Statable3", {0, 0, 0}},
      // sides, alpha, beta, difference, SD, ratio, design, margin, drop-out
      {"Sample Mean Two", "Sample_Mean", {2, 0.05, 0.20, 0, 0, 1.0, 1, 0, 0}},
      // sides, alpha, beta, difference, SD, design, margin, drop-out
      {"Sample Mean Pair", "Sample_Pair", {2, 0.05, 0.20, 0, 0, 1, 0, 0}},
      // sides, alpha, beta, P1 %, P2 %, ratio, design, margin, drop-out
      {"Sample Percent", "Sample_Pct", {2, 0.05, 0.20, 0, 0, 1.0, 1, 0, 0}},
      // sides, alpha, beta, r, drop-out
      {"Sample Corr", "Sample_Corr", {2, 0.05, 0.20, 0, 0}},
      // sides, alpha, beta, control survival, treatment survival, ratio, drop-out
      {"Sample LogRank", "Sample_LogRank", {2, 0.05, 0.20, 0, 0, 1.0, 0}},
      // sides, alpha, beta, P0, P1, prevalence, design
      {"Sample Dx", "Sample_Dx", {2, 0.05, 0.20, 0, 0, 0, 1}},
  };
  return d;
}

const TCalcDialog* DialogOf(const std::string& cKey) {
  for (const TCalcDialog& d : Dialogs()) {
    if (cKey == d.cKey) return &d;
  }
  return nullptr;
}

void ShowTexts(const std::vector<std::string>& aTexts) {
  TLines o;
  for (const std::string& t : aTexts) o.Add(t);
  SHOWLINES(o);
}

}  // namespace

std::string PROBTEXT(int n, double nStat, double nDf1, double nDf2) {
  double p = 0;
  switch (n) {
    case 1: p = Z_2P(std::fabs(nStat)); break;
    case 2: p = T_2P(std::fabs(nStat), nDf1); break;
    case 3: p = F_P(nStat, nDf1, nDf2); break;
    default: p = CHI_P(nStat, nDf1); break;
  }
  return Fixed(p, 4);
}

bool CALCANSWER(const std::string& cKey, const std::vector<std::string>& aEntries) {
  const TCalcDialog* dlg = DialogOf(cKey);
  if (dlg == nullptr || aEntries.size() > dlg->aInitial.size()) return false;
  std::vector<double> e = dlg->aInitial;
  for (std::size_t i = 0; i < aEntries.size(); ++i) {
    char* end = nullptr;
    e[i] = std::strtod(aEntries[i].c_str(), &end);
    if (aEntries[i].empty() || end == nullptr || *end != '\0') return false;
  }
  const int sides = static_cast<int>(e[0]);
  if (cKey == "N-Table") return ShowTexts({PROBTEXT(1, e[0], 0, 0)}), true;
  if (cKey == "T-Table") return ShowTexts({PROBTEXT(2, e[0], e[1], 0)}), true;
  if (cKey == "X-Table") return ShowTexts({PROBTEXT(4, e[0], e[1], 0)}), true;
  if (cKey == "F-Table") return ShowTexts({PROBTEXT(3, e[0], e[1], e[2])}), true;
  if (cKey == "Sample Mean Two") {
    MEAN_CALC(sides, e[1], e[2], e[3], e[4], e[5], e[8], static_cast<int>(e[6]), e[7]);
  } else if (cKey == "Sample Mean Pair") {
    MEAN_PAIR(sides, e[1], e[2], e[3], e[4], e[7], static_cast<int>(e[5]), e[6]);
  } else if (cKey == "Sample Percent") {
    PERCENT_CALC(sides, e[1], e[2], e[3], e[4], e[5], e[8], static_cast<int>(e[6]), e[7]);
  } else if (cKey == "Sample Corr") {
    // After the zero alert the dialog's text stays as it was: nothing to show.
    if (const auto n = CORR_CALC(sides, e[1], e[2], e[3], e[4])) ShowTexts({CorrText(*n)});
  } else if (cKey == "Sample LogRank") {
    const TLogRankTexts t = LogRankTexts(LOGRANK_CALC(sides, e[1], e[2], e[3], e[4], e[5], e[6]), e[5]);
    ShowTexts({t.cControl, t.cTreatment, t.cTotal});
  } else {
    const auto n = DX_CALC(sides, e[1], e[2], e[3], e[4], e[5], static_cast<int>(e[6]));
    const TDxTexts t = DxTexts(n ? *n : 0, e[5]);
    // The dialog shows the patients and the screened above the prevalence; after the zero alert only
    // the prevalence.
    if (n) ShowTexts({t.cN, t.cScreened, t.cPrevalence});
    else ShowTexts({t.cPrevalence});
  }
  return true;
}

void CALCHEADLESS(const std::string& cKey) {
  const TCalcDialog* dlg = DialogOf(cKey);
  if (dlg == nullptr) return;
  TAskRequest req;
  req.cKeyword = cKey;
  req.cDialog = dlg->cDialog;
  const auto reply = ASKDIALOG(req);
  if (!reply) return;
  std::vector<std::string> entries;
  for (const std::string& s : CHAR2ARRAY(reply->cAnswer)) {
    if (!s.empty()) entries.push_back(s);
  }
  CALCANSWER(cKey, entries);
}

}  // namespace kv::stats
