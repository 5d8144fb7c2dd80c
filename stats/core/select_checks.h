// The data checks behind the variable-selection dialogs, and their small text helpers: group values of
// a field (ACHECKGROUP), group names typed by the user (ISGROUP), the one-, two- and many-variable checks
// that refuse a choice the procedure cannot use. Every check works on the selected work area and leaves
// its record, index files and controlling order as they were (the kept "twoN", "SM" and "KD" indexes
// aside, which the caller closes).
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/value.h"
#include "stats/core/run_status.h"

namespace kv::stats {

// Blank- or comma-separated names (or values) as an array; an empty text gives {""}.
std::vector<std::string> CHAR2ARRAY(const std::string& cText);
// The entries of a dialog's reply (TAskReply::cAnswer) as CHAR2ARRAY reads them, except that a text in
// double quotes is one entry without its quotes ("" inside it stands for one quote): a value picked from a
// value combo ("alive now", "A, B") keeps its blanks and commas. ANSWERQUOTE gives a value that needs them
// (a blank, a comma, a leading quote) its quotes, any other text as it is.
std::vector<std::string> ANSWERTOKENS(const std::string& cText);
std::string ANSWERQUOTE(const std::string& cValue);
// Each name trimmed and followed by one blank, padded to 254.
std::string ARRAY2CHAR(const std::vector<std::string>& aNames);
// Modes 1 and 2: the names; mode 3: the offered list minus the names (compared without case).
std::vector<std::string> SELECT2VAR(int nMode, const std::vector<std::string>& aNames,
                                    const std::vector<std::string>& aList);

// The distinct non-empty values of a field in ascending index order, right-trimmed, and status Ok. More
// than 4096: an empty array and status TooLarge. It shows nothing: the caller refuses (ALERTSTATUS:
// AMSG_[43] titled AMSG_[57]). A character field's values are read in one pass (DISTINCTVALUES), without
// the unique index they come from.
std::vector<std::string> ACHECKGROUP(const std::string& cField, TStatus& status);
// ACHECKGROUP's values with its refusal shown, for the wizards and dialog lists that go on without values.
std::vector<std::string> SHOWNGROUPS(const std::string& cField);
// Every token of cText is one of aValues exactly; the first that is not: "Group doesn't exist!" titled
// with its first 10 characters (never half a double-byte character), and false. An empty text is true.
bool ISGROUP(const std::string& cText, const std::vector<std::string>& aValues);
// Names of AVAR that are character fields of the selected area.
int CHARVARNO();
// AVAR holds no character field, or exactly two names that are both character fields.
bool ISVALIDVAR();

// The one-variable check of "runs", "one x2" (at least two groups, "runs" exactly two) and the others
// (no check). The group values found are kept for KVXASK (LASTGROUPS).
bool STATONE(const std::string& cField, const std::string& cKeyword);
// What the complete-case checks of "twoN", "SM" and "KD" leave: the temporary index over the complete
// cases, open as the controlling order (Keep), or only their count, the area as it was (CountOnly: for a
// procedure that reads its records with the data pass and would throw the index away unused).
enum class TCaseIndex { Keep, CountOnly };
// The two-variable check of the keyword (see the keyword table). For "twoN", "SM" and "KD" a passed
// check leaves what eIndex says; the index file ("" with CountOnly) and the count are in LASTINDEX() /
// LASTCOUNT().
bool LSTATTWO(const std::string& cField1, const std::string& cField2, const std::string& cKeyword,
              TCaseIndex eIndex = TCaseIndex::Keep);
// The check of the regression diagnostics dialog ("mregr_dx", LCHECKMR): a temporary index (key RECNO())
// over the records where the predictors and the dependent all differ from SYS_MIS. 2 or fewer: AMSG_[42];
// more than 4096: AMSG_[43] (both titled AMSG_[57]; the index dropped, false). Otherwise the index stays
// open as the controlling order and its file and count are in LASTINDEX() / LASTCOUNT().
bool LCHECKMR(const std::string& cDependent, const std::vector<std::string>& aPredictors);
// At least n names (nKind 1: "variables", 2: "groups") in cText; otherwise the alert and false.
bool LCHECKMANY(const std::string& cText, int n = 3, int nKind = 1);
// The check of the numeric-and-group dialog ("TwoCN"): fields different, not both character, and two
// different groups (either may be empty when there are exactly two groups).
bool LCHECKOPTION(const std::string& cNum, const std::string& cGroup, const std::string& cValue1,
                  const std::string& cValue2, const std::vector<std::string>& aGroups);

// The module's answers of the last check.
const std::vector<std::string>& LASTGROUPS();
const std::string& LASTINDEX();
int LASTCOUNT();

// The first nBytes bytes of a CP949 text, one byte fewer when the cut would split a double-byte character
// (the titles that show the start of a typed name or value).
std::string LEFTCHARS(const std::string& cText, std::size_t nBytes);

// Title of the selection messages: "Statistical Variables" / "통계 변수".
std::string SELECTTITLE();

}  // namespace kv::stats
