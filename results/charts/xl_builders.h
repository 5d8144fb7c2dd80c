// The spreadsheet chart builders: each opens its chart template on the spreadsheet server ("Excel.Application")
// through automation, fits the template's data block to its series and points by copying, inserting and
// deleting whole rows and columns, writes names and values into the fixed cells, saves the filled copy as
// _tmp_NNN.xlsx in the process's work folder and makes the server visible, which shows the workbook. The template's
// own chart, bound to those cells, shows the data. A missing template makes a builder write nothing and show
// the stop box naming the file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ole/oleauto.h"
#include "platform/xbase/value.h"

namespace kv::charts {

// Where the templates are read from (default: the program folder's Chart, else the Chart folder beside the
// executable, where the build puts them) and where the filled copies go (default: the process's work folder,
// kv::sys::WorkFolder, never the program folder). "" keeps the default.
void SETCHARTFOLDERS(const std::string& cTemplates, const std::string& cCopies);
std::string CHARTTEMPLATEFOLDER();
std::string CHARTCOPYFOLDER();

// The stop box of a missing spreadsheet server (text, title); without one the text goes nowhere.
void SetChartStopBox(std::function<void(const std::string& cText, const std::string& cTitle)> fn);
void CHARTSTOP(const std::string& cText, const std::string& cTitle);

// Starts the spreadsheet server, hidden; on failure the stop box "EXCEL was not properly installed." and an
// invalid object.
kv::ole::TOleAuto ISEXCEL();

// Runs the builder cBuilder ("XL_BOXPLOT", ...) with the arguments after the server object, as the
// procedures hand them over. Answers the filled copy's file ("" when the builder is unknown, its template
// is missing (told in the stop box) or its arguments are not what it takes: then nothing was written). Errors the server raises
// are thrown as KvError.
std::string XLCHARTBUILD(kv::ole::TOleAuto& oExcel, const std::string& cBuilder, const kv::xbase::ValueArray& aArgs);
// XLCHARTBUILD in its two steps. The first opens the template and fills it, and answers the filled workbook,
// open on the server, neither saved nor shown (invalid where XLCHARTBUILD writes nothing); the program reads
// its charts from there (kv::ole::xl::HeldBook). The second switches the alerts off, saves the sheet as the
// filled copy when lSave (answering its file; "" when no copy's name is free, and the workbook is closed) and
// makes the server visible.
struct TFilledChart {
  kv::ole::TOleAuto oBook, oSheet;
  bool Valid() const { return oBook.Valid(); }
};
TFilledChart XLCHARTFILL(kv::ole::TOleAuto& oExcel, const std::string& cBuilder, const kv::xbase::ValueArray& aArgs);
std::string XLCHARTSHOW(kv::ole::TOleAuto& oExcel, const TFilledChart& oChart, bool lSave);
// Every builder's name.
std::vector<std::string> XLBUILDERNAMES();

// Offsets for a dot plot: per distinct value (sorted) up to five offsets around nCentre; a value that
// occurs more than five times makes the answer empty.
std::vector<double> JITTER(std::vector<double> aValues, double nCentre, double nStep);
void DOTPLOT();

}  // namespace kv::charts
