// The query builder's work without windows: the expression check every caller runs before an expression is
// used, the clauses the query dialog writes from field, comparison and value (and their undo), the query
// files (.DBQ) that keep named queries, the expression history, and the field summary's figures.
//
// Every text these functions build is compiled only by the expression compiler of platform/xbase, whose
// language is closed (no function that reaches files, processes or settings), so a query file received
// from someone else can at worst hold an expression that does not compile.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"

namespace kv::data {

// --- the expression check --------------------------------------------------------------------------------

enum class TExprCheck {
  Valid,      // compiles, evaluates on the current record and (when asked) gives the type
  Invalid,    // does not compile or fails on the current record
  WrongType,  // valid, but of another type than the one asked
};
// Checks a text against a work area (nullptr: the selected one) without telling anyone. cType "L", "N",
// "C" or "D" (empty: any type; a memo counts as "C"). An empty text is valid.
TExprCheck CHECKEXPRESSION(const std::string& cText, const std::string& cType = {}, kv::xbase::TWorkArea* wa = nullptr);
// The check with its messages: a wrong type says which type is wanted ("Expression Error"); with lShow a
// one-second "Incorrect expression" or "Correct expression". True when valid and of the type.
bool CHKEXPR(const std::string& cText, bool lShow = true, const std::string& cType = {},
             kv::xbase::TWorkArea* wa = nullptr);

// An expression that checks on the current record may still fail on another one (a type mismatch on a
// later record). The first record, in the table's order, on which cText fails at run time (with cType
// "L": or gives no logical value), with the runtime's error; record 0 when it does not compile; nothing
// when it evaluates on every record. The table's filter is set aside for the walk; the filter and the
// record pointer are kept.
struct TExprFailure {
  int64_t nRecord = 0;
  kv::xbase::KvError error;
};
std::optional<TExprFailure> EXPRFAILURE(kv::xbase::TWorkArea& wa, const std::string& cText, const std::string& cType = {});
// An index key whose type is known only when it runs (IIF(RECNO()>2, AGE, NAME)) takes the type it has on the
// current record for the whole index; the first record, from the top, whose key (among those passing cFor)
// has another type, with the reason; nothing when every key has that type or the key or condition fails
// otherwise (the build tells that). The record pointer is kept.
std::optional<TExprFailure> KEYTYPEFAILURE(kv::xbase::TWorkArea& wa, const std::string& cKey, const std::string& cFor = {});
// What the user is told of it: the expression, the record and the runtime's reason.
std::string EXPRFAILURETEXT(const std::string& cText, const TExprFailure& f);
// The box that tells it ("Expression Error").
void EXPRFAILUREBOX(const std::string& cText, const TExprFailure& f);

// --- clauses of the query dialog -------------------------------------------------------------------------

// The comparisons of the query dialog: their codes and their list texts in the language in force.
struct TComparison {
  std::string cCode, cText;
};
std::vector<TComparison> QUERYCOMPARISONS();
// Whether a field type ("C", "N", "D", "L"; a memo counts as "C") may be compared with a code: numbers and
// dates take no "$" and no "()", logicals only "==", "=", "<>" and is-empty.
bool QUERYCOMPARISONOK(char cFieldType, const std::string& cCode);
// The message of a refused comparison, and its caption.
std::string QUERYCOMPARISONERROR();
std::string QUERYERRORCAPTION();

// A field as the query dialog sees it.
struct TQueryField {
  std::string cName;
  char cType = 'C';  // a memo is given as 'C'
  int nLen = 10;
};
// A clause for field, comparison and value, followed by one blank. The value is the entry's text: a
// character value as typed, a number's text, a date in the date format in force, a logical "T" or "F".
// Character values go between double quotes, or single quotes when they hold a double quote; a value with
// both can not be written and answers "" with *pError set. A number that is no number and a date that is
// no date are refused the same way.
std::string QUERYCLAUSE(const TQueryField& f, const std::string& cCode, const std::string& cValue,
                        std::string* pError = nullptr);

// A date entry's text with its digits taken into the date mask in force: the digits typed, in their order,
// fill the mask's digit places ("  -  - 19900101" under yyyy-mm-dd is "1990-01-01"). A text whose
// separators already stand in their places, or with more digits than the mask holds, stays as it is.
std::string DATEMASKTEXT(const std::string& cTyped);

// The condition text the query dialog assembles, with its undo: each appended piece can be taken back, last
// first (the last occurrence of the piece in the text goes).
class TQueryText {
 public:
  const std::string& Text() const { return cText_; }
  // A non-empty text ending in no blank first gets one.
  void Append(const std::string& cPiece);
  bool CanUndo() const { return !aPieces_.empty(); }
  void Undo();
  // A text loaded: the undo list is emptied; a text typed over keeps it (lKeepUndo).
  void Set(const std::string& cText, bool lKeepUndo = false);

 private:
  std::string cText_;
  std::vector<std::string> aPieces_;
};

// --- query files -----------------------------------------------------------------------------------------

struct TQueryRecord {
  std::string cFile, cDesc, cExpr;  // trimmed
  int64_t nRec = 0;
};
enum class TQueryFileStatus {
  Done,
  NotOpened,     // the file could not be opened (the open said why)
  NotQueryFile,  // not a table, or one without the three fields
  Empty,         // a query file without queries
  Cancelled,     // the duplicate question was answered Cancel
  TooLong,       // the expression does not fit the file's field
};
struct TQueryFileResult {
  TQueryFileStatus status = TQueryFileStatus::Done;
  std::vector<TQueryRecord> aQueries;
};
// The name a query file gets when none was typed with a dot: ".DBQ" added.
std::string QUERYFILENAME(const std::string& cFile);
// Saves a query: the file is made when missing, opened alone; a query with the same table name and
// description asks pick() (1 overwrite, 2 append, 3 cancel). The table's name is its file name without
// folder. The work area selected before is selected again.
TQueryFileResult QUERYSAVE(const std::string& cQueryFile, const std::string& cTableFile, const std::string& cDesc,
                           const std::string& cExpr, const std::function<int()>& pick);
// The queries of a file, in record order.
TQueryFileResult QUERYREAD(const std::string& cQueryFile);
// Deletes a query by its record number and packs the file.
TQueryFileResult QUERYDELETE(const std::string& cQueryFile, int64_t nRec);
// Tells the user what a status that is not Done means (file named as given).
void QUERYALERT(const TQueryFileResult& r, const std::string& cQueryFile);

// --- the expression history ------------------------------------------------------------------------------

// The expressions accepted by the expression builder in this run, newest first.
const std::vector<std::string>& EXPRHISTORY();
// Adds an expression unless it equals the newest one.
void EXPRHISTORYADD(const std::string& cExpr);
void EXPRHISTORYRESET();

// --- the function list of the expression builder ---

// A function of the expression builder's list.
struct TFuncEntry {
  std::string cName, cDescrip, cParams;  // cName as "NAME()"
};
// The function list file of the language in force ("Func.DAT" or "FuncE.DAT" in the program folder, else the
// one the build put beside the executable); nothing when it is missing or unreadable.
std::optional<std::vector<TFuncEntry>> FUNCTIONLIST();
// Where FUNCTIONLIST reads (the program folder's name when neither file exists, for the message).
std::string FUNCTIONLISTPATH();
// The file's name for a language (1 Korean, 2 English).
std::string FUNCTIONLISTFILE(int nLang);
// Writes a function list file with the functions of the expression language.
void WRITEFUNCTIONLIST(const std::string& cFile, int nLang);

// --- the field summary -----------------------------------------------------------------------------------

struct TFieldSummary {
  std::string cName;
  int nField = 0;
  int64_t n = 0;
  double nMin = 0, nMax = 0, nSum = 0, nMean = 0, nSD = 0;
  int nDec = 0;  // the field's decimals
};
// The numeric fields of the work area, all figures 0.
std::vector<TFieldSummary> SUMMARYFIELDS(kv::xbase::TWorkArea& wa);
// From the top through every record that meets the condition (empty: all), each numeric value other than
// the missing-value code counts for its field. Answers the number of records that met the condition; the
// record pointer is restored. progress(done, total) is called as records pass. Throws the runtime's error
// when the condition fails.
int64_t SUMCALC(kv::xbase::TWorkArea& wa, const std::string& cCond, std::vector<TFieldSummary>& aFields,
                const std::function<void(int64_t, int64_t)>& progress = {});
// A figure as the summary's columns show it: n with "999,999,999", the others with thousands separators
// and two decimals, or the field's own decimals when it has more; a figure wider than "9,999,999,999.99"
// gets the digits it needs (never asterisks). Decimals past the digits the double keeps are zeros (a value
// 8.8 of a field of fifteen decimals is 8.800000000000000, not 8.800000000000001).
std::string SUMMARYCOUNT(int64_t n);
std::string SUMMARYNUMBER(double x, int nDec = 0);

}  // namespace kv::data
