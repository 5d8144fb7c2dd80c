// The group replace of the database window's column menu without windows: the distinct values of a
// field (its groups), the condition texts of a group and of the narrowing condition on another field,
// the comparisons each field type allows, and the replace itself, which goes through REPLACE FOR of the
// bulk commands (one whole-table rewrite, exclusive use). dbwindow_fields.cpp asks ("FldChgFor") and shows.
//
// Values typed by the user or read from the table enter a condition only as literals (XLITERAL), so a
// quote, Korean text or the missing-value code never changes what the condition does.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "data/ops/bulk_ops.h"
#include "platform/xbase/dbf_workarea.h"

namespace kv::data::ops {

// The comparisons of the dialog's combo, in its order.
const std::vector<std::string>& GROUPCOMPARISONS();

// The distinct values of a field over the visible records, in the order of an index on it, as the
// dialog shows them: characters padded to the field's length, numbers as their trimmed text, dates as
// DTOC, logicals ".T."/".F.".
struct TGroupValues {
  enum class Status { Ok, None, TooMany } status = Status::Ok;
  std::vector<std::string> aValues;
};
TGroupValues GROUPVALUES(kv::xbase::TWorkArea& wa, int nField, std::size_t nLimit = 4096);

// The empty value of the field's type as the dialog's entries start with it: numbers "0", logicals ".F.",
// characters and dates nothing. Not padded: a value typed after blanks would keep them in front.
std::string EMPTYTEXT(const kv::xbase::FieldInfo& f);

// The group condition: field, the comparison between blanks, the value shown by GROUPVALUES as a literal
// of the field's type. Types other than C, N, D and L give "".
std::string XTOFOR(const kv::xbase::FieldInfo& f, const std::string& cValue, const std::string& cComparison = "==");

// The narrowing condition on field f for a comparison of GROUPCOMPARISONS and the typed value; a single
// blank when the value is refused. Numbers: an empty value is 0; a value must be written as the text of
// its own number ("10.5", not "10.50"); "()" and "!()" take one number or two (a blank or a comma
// between) as a range; the records holding nSysMis never meet it. Characters: quotes are taken out of the
// value; "()" the field contains it, "!()" and "!$" it does not, "$ " the field is contained in it, "=="
// the trimmed field equals the trimmed value. Dates through CTOD; logicals .T. or .F.
std::string XTOFOR1(const kv::xbase::FieldInfo& f, const std::string& cComparison, const std::string& cValue,
                    double nSysMis);

// Whether a field of type cType may be compared by cComparison: numbers refuse "$ " and "!$", dates "$ ",
// "()" and "!$", logicals take only "==", "= " and "<>".
bool CHECKCOMP(char cType, const std::string& cComparison);

// The new value's expression from the entry's text: characters as a literal, dates through CTOD,
// logicals with dots added when they have none, numbers as typed.
std::string REPLVALUE(const kv::xbase::FieldInfo& f, const std::string& cText);

// Sets field nField to the entry's text on every visible record meeting cFor (the group condition, and
// the narrowing one joined by .AND.). Refusals: an invalid value (its text and "Not a valid
// expression"), a value of another type, a date text that is no date. onRecord moves a meter. Exclusive
// use, as REPLACE FOR.
TBulkResult GROUPREPLACE(kv::xbase::TWorkArea& wa, int nField, const std::string& cText, const std::string& cFor,
                         std::function<bool(kv::xbase::TWorkArea&)> onRecord = {});

}  // namespace kv::data::ops
