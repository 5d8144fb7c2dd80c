// KVXASK: the one front end through which every procedure asks for its variables. The keyword picks
// the field types offered, the dialog and the shape of the answer; the choice comes back in AVAR and
// VAR_NUM (common/globals.h) and the return value (the keyword's extra answer).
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

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/value.h"
#include "stats/core/select_checks.h"

namespace kv::stats {

struct TAskReply;
struct TAskRequest {
  std::string cKeyword;
  std::string cDialog;                // resource name of the dialog ("AskBox", "AskMany2", ...)
  std::string cFilter;                // "N", "C", "CL" or "NC"
  std::vector<std::string> aOffered;  // the fields the dialog lists, in structure order
  // The dialog's OK (set by KVXASK): checks what the controls hold as the keyword's check does, showing
  // its messages, and answers whether the dialog may close. A dialog that stays open on a refusal calls it
  // and returns its reply only when it passed; a seam that never calls it (kvrun, the tests) has its reply
  // checked once after it returned, a refusal then counting as OK refused and Cancel.
  std::function<bool(const TAskReply&)> bOk = {};
  std::string cTitle = {};  // the caption the procedure gives its dialog (empty: the template's)
  // "Class": the three entries as the dialog opens them ("classes width start") and the suggestion its
  // button 200 makes for a field, in the same shape (empty when the field's statistics failed and said so).
  // "OneChiGrid": the observed count of each group value (aOffered), blank-separated; its reply's cAnswer
  // holds the expected counts typed, in the same order.
  std::string cShown = {};
  std::function<std::string(const std::string&)> bSuggest = {};
};

// The reply of a dialog: what its controls hold when OK is pressed.
//   aVar     the names of the entry field (or of the field combos, in their order):
//            "AskTwo2": {numeric field, group field}; "AskMany2": {numeric field, group field};
//            "AskLogit": the numeric predictors (entry 120).
//   aVar2    "AskLogit": the character predictors (entry 140); every other dialog: ignored.
//   cAnswer  the extra entry as the user typed or picked it:
//            group-field dialogs ("grpdes", "dscr"): the group field;
//            "AskMany2" (set G): the chosen group values, blank- or comma-separated;
//            "AskTwo2" ("TwoCN"): the two group values to compare (or empty when there are two groups);
//            "AskFreq2": the option 1-5; "AskFreq3": the option and the layer field; "AskCorr": the
//            option 1-2; "Cochran": the success value; "AskLogit", "AskMR": the dependent field;
//            every other dialog: ignored.
//   nMode    the mode radio of "AskBox", "AskBox2" and "AskCorr": 1 the named fields, 2 all fields
//            (choosing it marks every list item, so the names are not needed), 3 all but the named ones,
//            4 the range (cFirst to cLast, in either order; "AskBox" only). Any other value reads as 1.
//   cFirst, cLast  "AskBox" mode 4: the first and the last field of the range (combos 130 and 140).
// Names are matched without case against the fields the dialog lists; a name the list does not hold is
// refused as the entry's validation refuses it ("Field doesn't exist!", "Incorrect field type!").
struct TAskReply {
  std::vector<std::string> aVar;
  std::string cAnswer;
  std::vector<std::string> aVar2;
  int nMode = 1;
  std::string cFirst, cLast;
};
using AskFn = std::function<std::optional<TAskReply>(const TAskRequest&)>;
// Installs the dialog seam and answers the previous one. Without one every question is cancelled.
AskFn SetAskSeam(AskFn fn);
// The installed answerer (empty when none), for a procedure that asks a dialog of its own.
AskFn CurrentAskSeam();
// Shows a dialog of the keyword being asked through the seam, with its OK check (bOk) when KVXASK is
// asking; nothing without a seam.
std::optional<TAskReply> ASKDIALOG(TAskRequest req);

// The keyword's row of the table: filter, dialog and whether this front end answers it here.
//
// The keywords of the Mantel-Haenszel dialogs ("MH", "MHT") are not answered here (the stratified
// procedure asks its dialogs through the seam itself): KVXASK builds their
// field list with their filter and shows the "... variables are needed." alert when it is empty ("MHT",
// "DXT", "PDT" and "Odd" need no field), then answers nothing with AVAR empty, as a cancelled dialog does.
// The survival ("Life", "KM", "LogRank", "GWX", "SVZ", "StLogRank"), Cox, decision-statistics and ROC
// dialogs are answered by ASKCLINICAL (below): "GWX" as "LogRank", {event value, group values}; "SVZ"
// {event value, group values, span, width}; "StLogRank" {event value, group values, stratum values}
// with AVAR {time, status, group, stratum}.
// The design dialogs ("GrpDes2", "Twoway2", "Nest", "Twoway1", "manova", "ranova", "manova2", "ancova")
// are answered here. Their replies name the fields in aVar: "GrpDes2", "Twoway2", "Nest" {numeric,
// factor A, factor B}; "Twoway1", "manova", "ranova" the numeric fields and the one group field (cAnswer of
// "ranova": its layout radio, "2" or else 1); "manova2" factor A, factor B and the numeric fields (the
// character fields in their order are the factors); "ancova" {covariate, response, group field}.
// The data-reduction and clustering dialogs ("PCA", "Factor", "HClust", "KClust") are answered here too:
// the fields in aVar, the options in cAnswer in the dialog's order ("PCA" the matrix radio; "Factor"
// extraction, rotation and number of factors; "HClust" linkage and number of clusters; "KClust" the
// number of clusters, then the starting records).
struct TKeywordInfo {
  std::string cFilter;
  std::string cDialog;  // "" for a keyword without a dialog here
  bool lHandled = false;
};
TKeywordInfo KEYWORDINFO(const std::string& cKeyword);

// Asks for the variables of a keyword. AVAR and AVAR2 are emptied first; VAR_NUM changes only where the
// keyword's dialog sets it. Answers (as xBase values):
//   NIL                    cancel, refusal, a keyword without answer;
//   C  group field         "grpdes", "dscr";
//   A  {values}            "one x2" (the field's group values), "TwoCN" (the two groups; NIL when both
//                          fields are numeric). "TwoCN" leaves AVAR = {numeric field, group field}
//                          whatever order the dialog's combos held them in;
//   A  {count, index file} "twoN", "SM", "KD" (the index stays open as the controlling order);
//   A  {num, group, {values}}  set G ("Oneway2", "KW2", "JK2", "ManyGroup");
//   N  option              "freq2", "corr" (all numeric);  A {option, layer field} "freq3";
//   C  success value       "Cochran";
//   C  dependent field     "mregr": AVAR2 = {numeric predictors, character predictors}, AVAR every
//                          predictor (numeric ones first), VAR_NUM 2;
//   A  {num, {group, subgroup}, subgroup values, group values}  "GrpDes2", "Nest" (A the group, B the
//                          subgroup);
//   A  {num, {B, A}, values of A, values of B, 2}  "Twoway2" (B the row factor, A the column factor);
//   A  {numeric fields, group field, group values}  "Twoway1", "manova"; "ranova" adds the layout 1 or 2;
//   A  {numeric fields, values of B}  "manova2" (AVAR = {A, B});
//   A  {covariate, response, group field, group values}  "ancova";
//   C  outcome field       "Logit": AVAR2 = {numeric covariates, character covariates}, as "mregr";
//   N  matrix kind         "PCA";  A {method, rotation, factors} "Factor";
//   A  {linkage, clusters} "HClust";  A {{starting records}, clusters} "KClust";
//   A  {dependent, {predictors}, count, index file}  "mregr_dx" (the index stays open as the
//      controlling order; the caller closes and erases it).
kv::xbase::Value KVXASK(const std::string& cKeyword);
// The logistic regression's dialog ("AskLogit" for "Logit"): the outcome field, AVAR2 the numeric and
// the character predictors, VAR_NUM 2; nothing when the table cannot offer it or the user cancels.
kv::xbase::Value ASKLOGIT();
// The same; "twoN", "SM" and "KD" leave their complete-case index as eIndex says (CountOnly: the answer is
// {count, ""} and the area is as it was).
kv::xbase::Value KVXASK(const std::string& cKeyword, TCaseIndex eIndex);

// The survival, Cox, decision-statistics and ROC dialogs (select_clinical.cpp); nothing for another keyword.
//   "DX" {disease values, test values, disease value, test value}; "PD" the same and the prevalence;
//   "DXN" {disease values, disease value, comparison 1-4, cut-off}; "DXSS" {values 1, 2, 3, value 1, 2, 3,
//   choice}; AVAR the fields in the dialog's order.
//   "DXT", "Odd" {a, b, c, d}; "PDT" {a, b, c, d, prevalence}; AVAR empty.
//   "ROC" {disease values, positive value, direction 1-4}; "ROC2" {values, positive value, method 1-2};
//   "ROC3" {values A, value A, values B, value B}; AVAR the test fields, then the disease field(s).
//   "Life" {span, width as typed (text), event value[, group values]}; "KM" {limit, event value[, group
//   values]}; "LogRank" {event value, group values}; AVAR {time, status[, group]}.
//   "COX" the event value; AVAR {time, status, numeric covariates..., character covariates...}.
std::optional<kv::xbase::Value> ASKCLINICAL(const std::string& cKeyword, kv::xbase::TWorkArea& area,
                                            const std::vector<std::string>& aOffered);

// The texts of a dialog's answer that is a list (a list of a field's values), in order; empty when the
// answer is not a list.
std::vector<std::string> ANSWERTEXTS(const kv::xbase::Value& v);

}  // namespace kv::stats
