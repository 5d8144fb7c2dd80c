// The menu entries of the comparison procedures: each asks for its variables (KVXASK, or the one-sample
// option dialogs through the same dialog seam) and calls its procedure on the selected work area. A
// cancelled dialog ends an entry silently. These are what the dispatcher's key table calls.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv::stats::compare {

// "AskCompOne" titled cTitle: a numeric field and the hypothesised value typed in the extra entry. Sets
// AVAR / VAR_NUM; nothing on cancel or a refused answer.
std::optional<double> ASKONEN(const std::string& cTitle, const std::string& cOption);
// "AskOne_Z": a numeric field, the population mean and SD ("mean sd" in the extra entry).
std::optional<std::pair<double, double>> ASKONEZ();

void ONE_T_ENTRY();
void ONE_Z_ENTRY();
void ONE_WXS_ENTRY();
void ONE_SIGN_ENTRY();
void COX_STUART_ENTRY();
void TWO_T_ENTRY(bool lFlag = true);  // "Two t" (numeric and group fields allowed) / "Two Ind" (.F.)
void TWO_PAIR_ENTRY();
void TWO_WXS_ENTRY();
void TWO_SIGN_ENTRY();
void TWO_MW_ENTRY();
void ONEWAY1();
void ONEWAY2();
void TWOWAY0();
// The two-way, repeated and nested designs.
void TWOWAY1();
void TWOWAY2();
void RANOVA1_ENTRY();
// The Graphs menu's error-bar chart: the variables from the "desc" dialog, the chart of their means and
// intervals without a page.
void EBARCHART();
void RANOVA2_ENTRY();
void NANOVA_ENTRY();
void NANOVA2_ENTRY();
// Multivariate analysis of variance and the analysis of covariance.
void MANOVA_ENTRY();
void MANOVA2_ENTRY();
void ANCOVAR();
// The rank tests for many samples.
void KW1();
void KW2();
void JK1();
void JK2();
void FM();
void KDW();

}  // namespace kv::stats::compare
