// The structure editor's Print: a table's fields as a column report (N., Name, Type, Length with its total,
// Decimals and an empty Comments column to write on), titled with the editor's caption, in Arial 10.
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "results/printer.h"
#include "results/report.h"

namespace kv::results {

// The report of the fields to the preview (nDest 1), the printer (2) or the text file cFile (3).
PReport STRUREPORT(const std::string& cTitle, const std::vector<xbase::TFieldSpec>& aStruct, int nDest = 1,
                   const std::string& cFile = {}, PPrinter oDevice = nullptr);

}  // namespace kv::results
