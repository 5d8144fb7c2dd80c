// The structure operations under the structure editor and the Field menu: the checks of a field's name,
// type, length and decimals (with their messages), the test whether a field is part of an open order's
// key, the restructure of a table with each new field's source, and the two fields the Data menu computes
// (dummy variables and z scores). Like the other table operations (tableops.h) they work on a work area
// and answer a result; the dialogs ask and alert.
//
// A restructure keeps every value that fits its new field, whatever changed (a field renamed, retyped,
// resized, inserted, moved or dropped), memos included, because each new field names the old field it
// comes from; the values that do not fit are listed in the result.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/ops/tableops.h"
#include "platform/xbase/dbf_restructure.h"
#include "platform/xbase/dbf_workarea.h"

namespace kv::data::ops {

// The outcome of a check: a message to show (for nSeconds) when it failed.
struct TFieldCheck {
  bool ok = true;
  std::string cText;
  int nSeconds = 1;
};

// A field name: not empty, a letter first, letters, digits and "_" only, at most 10 characters, not the
// name of another row of aStruct (nSelf: this name's own row, 1-based, or 0), not part of an open order's
// key (aKeys).
TFieldCheck CheckName(const std::string& cName, const std::vector<kv::xbase::TFieldSpec>& aStruct, int nSelf,
                      const std::vector<std::string>& aKeys = {});
TFieldCheck CheckType(const std::string& cType);
// Length at least 1; "C" at most 65,535 (the most a field's two length bytes hold), "N" at most 19.
TFieldCheck CheckLength(char cType, int nLen);
// Decimals of "N": 0, or at most length - 2.
TFieldCheck CheckDecimals(int nLen, int nDec);
// Whether a field is part of a key of the area's open orders: the field's name as a whole word of a key
// expression (a field "A" is not part of the key "NAME").
bool FieldInKey(const std::string& cField, const std::vector<std::string>& aKeys);
// The refusal of a change to a field that is part of an open order's key.
std::string FieldInKeyText(const std::string& cField);

// A field of a new structure and the old field (1-based position, 0 for none) its values come from.
struct TNewField {
  kv::xbase::TFieldSpec spec;
  int nFrom = 0;
};
// The table's structure as it is, each field its own source.
std::vector<TNewField> CurrentFields(kv::xbase::TWorkArea& wa);

// Restructures the table (exclusive use): NotExclusive when it is shared, Failed (error) when the
// structure is refused or a file can not be written, the table then as it was. count: values lost;
// *pDone (when given) says which.
// bStep, when given, hears the records carried over so far (every 1,000).
TOpResult Restructure(kv::xbase::TWorkArea& wa, const std::vector<TNewField>& aFields,
                      kv::xbase::TRestructured* pDone = nullptr, const std::function<void(uint32_t)>& bStep = {});
// The values a restructure could not keep, as the user is told: "field, record n: value" lines.
std::string LostValuesText(const kv::xbase::TRestructured& r);

// The questions a structure comparison puts, answered by the caller (the structure editor asks the user;
// headless callers answer from a script). Captions are the caller's ("Data Structure").
struct TStruAsk {
  std::function<void(const std::string& cText)> bMoment;  // a message shown for a moment
  std::function<void(const std::string& cText)> bAlert;   // a message the user closes
  std::function<bool(const std::string& cText)> bYesNo;   // a question; true for Yes
  // A question whose Yes loses data (a field dropped, values that are no numbers): No is its default.
  // Without it bYesNo asks.
  std::function<bool(const std::string& cText)> bNoYes;
};
// How a restructure carries the records over, as the comparison decides it.
enum class TStruMode { Append = 1, Cancel = 2, RenameOnly = 3, Retype = 4 };

// Compares the new structure with the table's (each new field with the old field it comes from) and
// answers how to go on, asking where the user must decide:
//   - a character or numeric field made shorter than its longest value: "The length can not be less
//     than n" (with a type change "Field width error!"), Cancel;
//   - a field switched to numeric keeping its name and size: a value that is no number asks whether to
//     go on (it would be lost), and the decimals become the most any value shows after its dot;
//   - nothing changed: "No modification in the structure", Cancel;
//   - fields renamed or retyped only: Retype, or for names alone the question "It is just a change on
//     field names?" (RenameOnly, No cancels);
//   - anything else (fields added, dropped, moved or resized): "Continue with the modification?".
// Every value keeps its place whatever the mode: each new field names its source.
TStruMode CheckStru(kv::xbase::TWorkArea& wa, std::vector<TNewField>& aNew, const TStruAsk& ask);

// Writes the value of field nSource into field nTarget of every record (1-based positions), the file
// locked: NotExclusive (subject the alias) when the lock is refused. count: values that did not fit.
// Fields of the same layout take the stored bytes; a number that holds no value leaves the target blank.
// bStep, when given, hears the records written so far after each one.
TOpResult CopyFieldValues(kv::xbase::TWorkArea& wa, int nSource, int nTarget,
                          const std::function<void(uint32_t)>& bStep = {});

// Dummy variables of a character field: one numeric N(1) field per group but the first (the groups are
// the field's distinct non-empty values in byte order), 1 where the record's value is that group, 0 in
// the other groups, blank (missing) where the record has no group. With two groups the field is the
// first 8 characters of the name + "_D", else (and when that name is taken) the first 6 + "_D" + the
// first free number from 1. Refusals: fewer than 2 groups (NotFound), 10 or
// more (BadField, subject "too many"). The new names go to *pNames.
TOpResult AddDummies(kv::xbase::TWorkArea& wa, const std::string& cField, std::vector<std::string>* pNames = nullptr);
// The z score of a numeric field over the records whose value is neither blank nor the missing-value
// code: a new N(8,5) field named the first 8 characters + "_Z" (or the first 6 + "_Z" + the first free
// number); records with the missing code get the code, a blank value leaves the z score blank.
// Refusals: fewer than 2 values (NotFound), SD 0 (BadField).
TOpResult AddZScore(kv::xbase::TWorkArea& wa, const std::string& cField, double nSysMis, std::string* pName = nullptr);
// The name of a new field made from cField: the first nKeep characters + cSuffix, or when that is taken
// (and always with lNumbered) the first nKeep - 2 characters + cSuffix + the first free number.
std::string NewFieldName(const std::string& cField, const std::string& cSuffix, const std::vector<std::string>& aTaken,
                         bool lNumbered);

}  // namespace kv::data::ops
