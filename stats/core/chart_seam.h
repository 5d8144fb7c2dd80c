// The charts a procedure draws after its page. A procedure hands each chart, by the builder's name
// (XL_BAR1, XL_BOXPLOT, XL_EBAR, ...) and the data it passes, to XLCHART, which gives it to whoever has
// installed the chart seam: korvex's chart wiring (shell/chart_wiring.cpp) builds and shows it through the
// spreadsheet's chart builders (results/charts/xl_builders.h), kvrun and the tests record it, and with no
// seam installed nothing is drawn.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace kv::stats {

struct TChartCall {
  std::string cBuilder;            // "XL_BAR1", "XL_HISTOGRAM", ...
  kv::xbase::ValueArray aArgs;     // the builder's arguments after the automation object, in its order
};
using ChartFn = std::function<void(const TChartCall&)>;
// Installs the chart recorder and answers the previous one.
ChartFn SetChartSeam(ChartFn fn);
void XLCHART(const std::string& cBuilder, kv::xbase::ValueArray aArgs);

// Arguments as the builders take them: texts, numbers and lists of them.
kv::xbase::Value CHARTTEXT(const std::string& c);
kv::xbase::Value CHARTNUM(double x);
kv::xbase::Value CHARTTEXTS(const std::vector<std::string>& a);
kv::xbase::Value CHARTNUMS(const std::vector<double>& a);
kv::xbase::Value CHARTLIST(kv::xbase::ValueArray a);

}  // namespace kv::stats
