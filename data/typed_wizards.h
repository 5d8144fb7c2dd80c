// The typed-table wizards: Statistics > Cross Tabulation, Comparison > Means and SD and Correlation >
// Independent Correlation Coefficients ask the size of the table, make an empty work table (a temporary
// table in the program folder) and open it in the database window's typed mode, whose Execute runs the
// cross-table tests, the comparison of means or the comparison of correlations on what was typed in.
#pragma once

#include <string>
#include <vector>

#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"

namespace kv::data {

enum class TTyped { Cross, Means, Corr };

// The work table's fields: "A1".."Ak" N(8,0) for a cross table of k columns; "Number" N(8,0), "Mean"
// N(12,4), "SD" N(12,4) for means; "Number" N(8,0), "Pearson_R" N(12,4) for correlations.
std::vector<kv::xbase::TFieldSpec> TYPEDFIELDS(TTyped kind, int nColumns);
// The work table with one blank record per row: its file, or no file and the error that stopped it (the
// wizard shows it).
struct TTypedTable {
  std::string cFile;
  std::optional<kv::xbase::KvError> oError;
};
TTypedTable MKTYPEDTABLE(TTyped kind, int nRows, int nColumns);

// The wizards' dialogs ("D_CROSS", "D_MEANS", "D_CORR"), then the typed window.
void TMKCROSS();
void TMKMEAN();
void TMKCORR();

}  // namespace kv::data
