// The chart templates: one workbook per chart kind (and per number of series or groups where the chart's
// series are fixed), each with its data block laid out where the chart builders write and a native chart
// bound to that block's cells. They are made by the build into the program folder's Chart folder.
#pragma once

#include <string>
#include <vector>

#include "platform/ole/xl_book.h"

namespace kv::charts {

// Every template's file name ("Box Plot.xlsx", "EB3.xlsx", ...).
std::vector<std::string> CHARTTEMPLATENAMES();
// The workbook of one template; false when the name is none of them.
bool CHARTTEMPLATE(const std::string& cName, kv::ole::xl::TBook& book);
// Writes every template into cFolder (made when missing); false with a reason.
bool MAKECHARTTEMPLATES(const std::string& cFolder, std::string& why);

}  // namespace kv::charts
