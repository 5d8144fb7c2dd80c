// The Print buttons' dialogs: the result window's (preview, printer or text file) and the Report viewer's
// (the same, for the result shown or for every result of the run), and the field statistics' ruled list.
// korvex installs PRINTOUT as the result windows' printer (SETPRINTSEAM).
#pragma once

#include <memory>
#include <string>

#include "controls/grid/browse.h"
#include "results/report.h"
#include "results/result_window.h"
#include "source/classes/mget.h"
#include "source/classes/window.h"

namespace kv::results {

void PRINTOUT(const TPrintJob& oJob);

// A window's hard copy printed through the printer object (the windows' Print: the record window, the grids).
std::unique_ptr<kv::classes::TWindowPrinter> NEWWINDOWPRINTER(const std::string& cJob);

// The grids' Report: a column report of the lines the grid handed over (title, header, "Page: " footer, one
// column per grid column as wide as its widest text, dates and numbers right-aligned), in the preview or on
// the printer as the grid asks. oDevice, when given, is the job.
PReport GRIDREPORT(const kv::controls::TBrowseReport& oReport, PPrinter oDevice = nullptr);

// The record window's Print: "*** Record Printing: <table>  No.: <record> ***" over two columns, the field's
// heading (10 wide) and its value (60 wide, longer ones cut), one row per field, in the preview.
PReport PRINTRECORD(const std::vector<std::string>& aHeadings, const std::vector<kv::xbase::Value>& aValues,
                    const std::string& cTable, long long nRec, PPrinter oDevice = nullptr);

// The multi-line edit's print object: the page-layout class on a 10-point cell grid, ending in the preview.
std::unique_ptr<kv::classes::TMultiGetPrinter> NEWMULTIGETPRINTER();

}  // namespace kv::results
