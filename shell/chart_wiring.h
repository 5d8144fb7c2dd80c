// Charts in korvex: a procedure's charts go to the spreadsheet chart builders, and a workbook made visible
// opens in the desktop's spreadsheet program or, without one (or with korvex.ini's [Excel] Viewer=korvex),
// in korvex's own chart window. The Graphs menu's Chart Wizard and Use.
#pragma once

#include <string>

#include "data/window_fields.h"

namespace kv::shell {

// The chart seam, the server's stop box and own window, the menu calls CHARTWIZ and GETXLCHART, and the
// database window's field chart.
void WIRECHARTS();

// The chart wizard on the table of a database window (its alias): box plots of every numeric field.
void CHARTWIZ(const std::string& cAlias);
// The database window's chart of one field: a numeric field's box plot (its five statistics), a
// character field's bars of its values' counts, on the spreadsheet server.
void FIELDCHART(const kv::data::TFieldChart& c);
// Graphs > Use: a chart workbook chosen in a file dialog, opened on the spreadsheet server and shown.
void GETXLCHART();

}  // namespace kv::shell
