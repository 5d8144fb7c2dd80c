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

#include <string>
#include <vector>

#include "data/tableops.h"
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
TOpResult Restructure(kv::xbase::TWorkArea& wa, const std::vector<TNewField>& aFields,
                      kv::xbase::TRestructured* pDone = nullptr);
// The values a restructure could not keep, as the user is told: "field, record n: value" lines.
std::string LostValuesText(const kv::xbase::TRestructured& r);

// Dummy variables of a character field: one numeric N(1) field per group but the first (the groups are
// the field's distinct non-empty values in byte order), 1 where the record's value is that group. With
// two groups the field is the first 8 characters of the name + "_D", else (and when that name is taken)
// the first 6 + "_D" + the first free number from 1. Refusals: fewer than 2 groups (NotFound), 10 or
// more (BadField, subject "too many"). The new names go to *pNames.
TOpResult AddDummies(kv::xbase::TWorkArea& wa, const std::string& cField, std::vector<std::string>* pNames = nullptr);
// The z score of a numeric field over the records whose value is not the missing-value code: a new
// N(8,5) field named the first 8 characters + "_Z" (or the first 6 + "_Z" + the first free number);
// records with the missing code get the code. Refusals: fewer than 2 values (NotFound), SD 0 (BadField).
TOpResult AddZScore(kv::xbase::TWorkArea& wa, const std::string& cField, double nSysMis, std::string* pName = nullptr);
// The name of a new field made from cField: the first nKeep characters + cSuffix, or when that is taken
// (and always with lNumbered) the first nKeep - 2 characters + cSuffix + the first free number.
std::string NewFieldName(const std::string& cField, const std::string& cSuffix, const std::vector<std::string>& aTaken,
                         bool lNumbered);

}  // namespace kv::data::ops
