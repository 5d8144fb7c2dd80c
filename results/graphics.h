// The chart wizard over a table: which fields to draw (one or two, and a group field), the chart's kind and
// its titles, then the chart window on the data built from the table's records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/value.h"

namespace kv::results {

// The data of a choice: aData a list of numbers, a list of lists (x and y, or a cross table), or with a
// group field one such value per group (aList the groups' values). cAlert set: the choice stopped there
// (the box's text and title), aData NIL.
struct TGraphicsData {
  kv::xbase::Value aData;
  std::vector<std::string> aLabels, aList, aLegend;
  std::string cAlert, cAlertTitle;
};

// Builds the data of a choice from every record of the table (fields by name, "" for none; the first field
// may be the empty one), counting records on bMeter. The record the table was on is restored.
//   one numeric field: its values that are not the missing-value code, labelled by record number;
//   one character field: the count of each non-empty value;
//   two numeric fields: of type 9, the records' x and y (records with the missing-value code in either
//     are left out); of the other types, the two means;
//   two character fields: the cross table of counts (a row per value of the first, the legend);
//   a numeric and a character field: the mean of the numeric one per value of the character one;
//   with a group field, the same per group value (a numeric and a character field without any group value:
//     as without the group field); a mean over no value is NaN, a point the chart leaves out.
// A grouping or cross-tabulated field with more than 200 values, or with no value, and two means of which
// one has fewer than two values, stop with their message.
TGraphicsData GRAPHICSDATA(kv::xbase::TWorkArea& oArea, const std::string& cFirst, const std::string& cSecond,
                           const std::string& cGroup, int nType,
                           const std::function<void(int64_t nRecord, int64_t nLast)>& bMeter = {});

// The chart types of the wizard's type page, in the order of its buttons 101-108.
inline constexpr int kGraphicsTypes[8] = {1, 3, 6, 8, 2, 4, 13, 14};

// The wizard "GRAPHICS" over the table of oArea; a valid choice opens the chart window.
void GRAPHICS(kv::xbase::TWorkArea& oArea);

}  // namespace kv::results
