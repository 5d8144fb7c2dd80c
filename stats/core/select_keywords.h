// KVXASK: the one front end through which every procedure asks for its variables. The keyword picks
// the field types offered, the dialog and the shape of the answer; the choice comes back in AVAR and
// VAR_NUM (shell/common/globals.h) and the return value (the keyword's extra answer).
//
// The dialog itself is a seam: whoever shows it (the selection dialogs, kvrun, a test) receives the
// request (keyword, dialog name, offered fields) and replies with the chosen names and the text of the
// dialog's extra entry, or nothing for Cancel. KVXASK then does what the dialog's OK does: it checks the
// reply against the offered fields and the data and shapes the answer. A refused reply shows the
// dialog's message and counts as OK refused, then Cancel: AVAR empty, nothing returned.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace kv::stats {

struct TAskRequest {
  std::string cKeyword;
  std::string cDialog;                // resource name of the dialog ("AskBox", "AskMany2", ...)
  std::string cFilter;                // "N", "C", "CL" or "NC"
  std::vector<std::string> aOffered;  // the fields the dialog lists, in structure order
};

// The reply of a dialog. cAnswer is the extra entry as the user typed or picked it:
//   group-field dialogs ("grpdes", "dscr"): the group field;
//   "AskMany2" (set G): the chosen group values, blank- or comma-separated;
//   "AskTwo2" ("TwoCN"): the two group values to compare (or empty when there are two groups);
//   "AskFreq2": the option 1-5; "AskFreq3": the option and the layer field; "AskCorr": the option 1-2;
//   "Cochran": the success value; every other dialog: ignored.
struct TAskReply {
  std::vector<std::string> aVar;
  std::string cAnswer;
};
using AskFn = std::function<std::optional<TAskReply>(const TAskRequest&)>;
// Installs the dialog seam and answers the previous one. Without one every question is cancelled.
AskFn SetAskSeam(AskFn fn);

// The keyword's row of the table: filter, dialog and whether this front end answers it here (the
// design, survival, model and decision-statistics keywords are answered by their own dialogs).
struct TKeywordInfo {
  std::string cFilter;
  std::string cDialog;  // "" for a keyword without a dialog
  bool lHandled = false;
};
TKeywordInfo KEYWORDINFO(const std::string& cKeyword);

// Asks for the variables of a keyword. Answers (as xBase values):
//   NIL                    cancel, refusal, a keyword without answer;
//   C  group field         "grpdes", "dscr";
//   A  {values}            "one x2" (the field's group values), "TwoCN" (the two groups);
//   A  {count, index file} "twoN", "SM", "KD" (the index stays open as the controlling order);
//   A  {num, group, {values}}  set G ("Oneway2", "KW2", "JK2", "ManyGroup");
//   N  option              "freq2", "corr" (all numeric);  A {option, layer field} "freq3";
//   C  success value       "Cochran";
//   A  {num, {group, subgroup}, subgroup values, group values}  "GrpDes2";
//   A  {dependent, {predictors}, count, index file}  "mregr_dx" (the index stays open as the
//      controlling order; the caller closes and erases it). For "mregr_dx" the extra entry of the
//      reply is the dependent field.
kv::xbase::Value KVXASK(const std::string& cKeyword);

}  // namespace kv::stats
