// The comparison wizard: the user picks any fields, and the comparison is chosen from their number, their
// types (numeric or character), the number of group values of the character fields and the answers to one
// small option dialog; the chosen procedure then runs on the gathered fields and values without asking.
//
// The option dialogs ("AskComp1N", "AskComp1C", "AskComp2C", "AskComp2N", "AskComp3C", "AskCmp3CN") are
// asked through the selection dialogs' seam (stats/core/select_keywords.h): the reply's answer holds the
// dialog's entries blank-separated in the order the dialog shows them, radio groups as the position of the
// chosen radio (1, 2) and entries as typed; a missing entry keeps the dialog's initial value (the first
// radio, 0, the first value of a combo):
//   AskComp1N   parametric/nonparametric, Wilcoxon/sign, hypothesised value, t/z, sigma
//   AskComp1C   goodness of fit/runs
//   AskComp2C   independent/paired
//   AskComp2N   parametric/nonparametric, independent/paired, Wilcoxon/sign (also the two-field
//               numeric-and-group choice and the all-numeric choice, which read the first one or two;
//               they ask it with the keywords "Comp2M" and "Comp3N", so the dialog shows only
//               the radios each question reads)
//   AskComp3C   the success value (one of the first field's two values)
//   AskCmp3CN   repeated measures/multivariate, without/with covariate, the covariate field
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kv::stats::compare {

// The comparisons of one character field are descriptive procedures: the runs test of AVAR's field and the
// goodness of fit over its group values. The caller, which links both families, hands them in (the
// dispatcher's "Comp" key), so that this family includes no other.
struct TOneCharTests {
  std::function<bool()> fnRuns;
  std::function<bool(const std::vector<std::string>& aGroupValues)> fnFit;
};
// The "Comp" key.
void COMP(const TOneCharTests& oOneChar);
// When no procedure fits the selected fields the wizard shows the no-method help (SYSHELP of
// stats/core/method_help.h).

}  // namespace kv::stats::compare
