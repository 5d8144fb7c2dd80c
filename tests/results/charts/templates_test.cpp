// The axis titles of the curve templates (survival and hazard curves per group, ROC curves per test): no axis is
// titled by the cell that names one of the curves (the first group's label on a survival chart's vertical axis,
// the first test's name on a ROC chart's).
#include <gtest/gtest.h>

#include <string>

#include "platform/ole/xl_book.h"
#include "results/charts/chart_templates.h"

namespace {

namespace xl = kv::ole::xl;

TEST(ChartTemplates, NoCurveChartAxisIsTitledByACurvesName) {
  int curveCharts = 0;
  for (const std::string& name : kv::charts::CHARTTEMPLATENAMES()) {
    if (name.rfind("Surv", 0) != 0 && name.rfind("HR", 0) != 0 && name.rfind("ROC", 0) != 0) continue;
    ++curveCharts;
    xl::TBook book;
    ASSERT_TRUE(kv::charts::CHARTTEMPLATE(name, book)) << name;
    for (const auto& sheet : book.sheets)
      for (const xl::TChart& c : sheet->charts) {
        for (const xl::TChartSeries& s : c.series) {
          if (!s.name.Valid()) continue;
          EXPECT_FALSE(c.yTitleRef == s.name) << name << ": the vertical axis is titled by a series' name";
          EXPECT_FALSE(c.xTitleRef == s.name) << name << ": the horizontal axis is titled by a series' name";
        }
      }
  }
  EXPECT_GT(curveCharts, 0) << "no survival, hazard or ROC template";
}

}  // namespace
