// The procedure kit's data side: what a procedure reads from the selected work area, in one pass over
// its records in record order (the records SET DELETED and a filter let through), straight into arrays.
// No index is built for these: a procedure that needs the records in key order builds its own
// TTempIndex (proc_run.h). DISTINCTVALUES and COMPLETECOUNT answer what a unique or a conditional index
// would hold, so they read every record of the table, the hidden ones too. The area's controlling order and record are as before when a pass returns.
//
// One safety rule for every pass:
//   - a field is named as the selection dialogs name it; it must exist in the area and have a name that
//     ISSAFEFIELDNAME accepts, else the pass raises KvError EG_NOVAR "Variable does not exist" (a name a
//     dialog offered cannot be missing, so this is the global handler's business, not an alert);
//   - a numeric field's value is missing when it equals the missing-value code SYS_MIS as an expression
//     sees it (the code written with the digits it needs and read back, MISSINGCODE);
//   - a group value is data, never expression text: it matches a record whose group field, right-trimmed,
//     equals it byte for byte (quotes and Korean text change nothing but what is matched); an empty group
//     field belongs to no group.
//
// How a procedure uses it, in its entry, after the dialog and before the computation:
//   TAreaState keep(*area);                                   // restore on every exit
//   const auto groups = GROUPVALUES(*area, "WEIGHT", "SEX", {"M", "F"});
//   const auto rows = COMPLETEROWS(*area, {"PRE", "POST"});    // paired data, complete cases only
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"

namespace kv::stats {

// The field's position under the safety rule (raises as above).
int DATAFIELD(kv::xbase::TWorkArea& area, const std::string& cField);
// The missing-value code as the table's expressions compare it, and as it is written into a condition
// (MISSCOND's "X<>-99.99").
double MISSINGCODE();
std::string MISSINGCODETEXT();

// Whether a field name can be written into an expression as a name: letters, digits, "_" and double-byte
// characters only. A name in a damaged or crafted table header that is anything else is never offered.
bool ISSAFEFIELDNAME(const std::string& cName);
// The field's type letter in the area ('N' for F), 0 when the area has no such field.
char FIELDTYPE(kv::xbase::TWorkArea& area, const std::string& cName);
// The missing-value test of one or more fields as condition text ("X<>0 .AND. Y<>0"), the code written
// with the digits it needs (SETMISVAL over the fields' names as the table spells them).
std::string MISSCOND(kv::xbase::TWorkArea& area, const std::vector<std::string>& aFields);
// The field's value as a number / as right-trimmed text, read from the current record.
double FIELDNUM(kv::xbase::TWorkArea& area, int nPos);
std::string FIELDTEXT(kv::xbase::TWorkArea& area, int nPos);

// The field's values, in record order, over the records where it is not missing.
std::vector<double> FIELDVALUES(kv::xbase::TWorkArea& area, const std::string& cField);
// The same for several fields in one pass: per field (in the order given) its own non-missing values.
std::vector<std::vector<double>> FIELDVALUES(kv::xbase::TWorkArea& area, const std::vector<std::string>& aFields);
// Rows of the fields' values (one value per field, in the order given), in record order, over the
// records where no field of aAll is missing (aAll empty: the fields themselves).
std::vector<std::vector<double>> COMPLETEROWS(kv::xbase::TWorkArea& area, const std::vector<std::string>& aFields,
                                              const std::vector<std::string>& aAll = {});
// Column j of such rows.
std::vector<double> COLUMNOF(const std::vector<std::vector<double>>& aRows, std::size_t j);
// Per group value (in the order given), the numeric field's values in record order over the records of
// that group where the number is not missing.
std::vector<std::vector<double>> GROUPVALUES(kv::xbase::TWorkArea& area, const std::string& cNum,
                                             const std::string& cGroup, const std::vector<std::string>& aValues);
// Per pair of values of two group fields (aCells[i][j]: aValuesA[i] with aValuesB[j]), the numeric
// field's values in record order over the complete records of that pair. nComplete counts every record
// whose number is not missing and whose two group fields are not empty, in a listed pair or not.
struct TPairCells {
  std::vector<std::vector<std::vector<double>>> aCells;
  long long nComplete = 0;
};
TPairCells PAIRCELLVALUES(kv::xbase::TWorkArea& area, const std::string& cNum, const std::string& cGroupA,
                          const std::string& cGroupB, const std::vector<std::string>& aValuesA,
                          const std::vector<std::string>& aValuesB);
// Every record in record order: the numeric fields' values (the missing-value code left as it is, for
// the caller to compare with MISSINGCODE) and the text fields' right-trimmed texts. For designs that
// group records by one or two fields and keep the records whole (repeated measures, multivariate data).
struct TRecordValues {
  std::vector<double> aNum;
  std::vector<std::string> aText;
};
std::vector<TRecordValues> RECORDVALUES(kv::xbase::TWorkArea& area, const std::vector<std::string>& aNumFields,
                                        const std::vector<std::string>& aTextFields);
// The distinct values of a character field, in the order and with the count a unique index on the field
// gives, read in one pass without building one:
//   - every record of the table counts, deleted and filtered ones too (the index holds them all);
//   - values compare as the index compares its keys: the field's bytes, blank-padded to its width, as
//     unsigned bytes (CP949 byte order, exact: "a" and "a " are one value, "a" and "A" two);
//   - a value stands for the first record that holds it, as the unique index keeps only that record.
// nDistinct counts the distinct values, the empty one included. aValues holds, in that order, the
// right-trimmed non-empty values whose first record a walk of the index would show (not deleted under
// SET DELETED, passing the filter).
struct TDistinctValues {
  std::vector<std::string> aValues;
  std::size_t nDistinct = 0;
};
TDistinctValues DISTINCTVALUES(kv::xbase::TWorkArea& area, const std::string& cField);
// How many records of the whole table (deleted and filtered ones too, as a conditional index counts
// them) hold no missing value in any of the fields.
long long COMPLETECOUNT(kv::xbase::TWorkArea& area, const std::vector<std::string>& aFields);
// How many records of a pass (those SET DELETED and a filter let through) hold no missing number in
// aNumFields and no empty text in aTextFields: the count a procedure compares with the records limit
// before it reads a record into memory.
long long COMPLETERECORDCOUNT(kv::xbase::TWorkArea& area, const std::vector<std::string>& aNumFields,
                              const std::vector<std::string>& aTextFields);
// The distinct non-empty texts of column nCol of TEXTROWS' rows, ascending in byte order (CP949 byte
// order, as an index on the field orders them).
std::vector<std::string> DISTINCTTEXTS(const std::vector<std::vector<std::string>>& aRows, std::size_t nCol);
// The fields' right-trimmed texts of every record, in record order ("" for an empty or non-text field).
std::vector<std::vector<std::string>> TEXTROWS(kv::xbase::TWorkArea& area, const std::vector<std::string>& aFields);

}  // namespace kv::stats
