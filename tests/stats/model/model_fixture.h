// A model procedure run: the comparison run fixture (fresh folder, table from text, recorded message
// boxes, captured page, the build's companion folder, where kvcalc lies too) with a recorder of the charts
// handed to the chart seam, and the fixture table the correlation and agreement pages are made from.
#pragma once

#include "stats/core/chart_seam.h"
#include "stats/model/model.h"
#include "tests/stats/compare/compare_fixture.h"

namespace kv::stats::model::testing {

using kv::stats::compare::testing::After;

class ModelFixture : public kv::stats::compare::testing::CompareFixture {
 protected:
  void SetUp() override {
    CompareFixture::SetUp();
    old_ = SetChartSeam([this](const TChartCall& c) { charts_.push_back(c); });
  }
  void TearDown() override {
    SetChartSeam(old_);
    CompareFixture::TearDown();
  }

  // Twelve records: A near 1e6 and B near 1e-6 with ties in both, C ordinary; the missing-value code -9
  // in A (record 6) and C (record 7); G and H Korean and Latin ratings with an empty one.
  kv::xbase::TWorkArea& Fixture() {
    kv::shell::SYS_MIS = -9;
    return Table("A:N:10:2,B:N:12:8,C:N:6:1,G:C:6,H:C:6",
                 {{"1000001.25", "0.00000123", "12.1", "상", "상"},
                  {"1000003.50", "0.00000288", "14.3", "중", "중"},
                  {"1000002.00", "0.00000141", "11.8", "하", "하"},
                  {"1000005.75", "0.00000205", "15.2", "상", "중"},
                  {"1000003.50", "0.00000195", "13.0", "중", "중"},
                  {"-9", "0.00000210", "12.9", "하", "중"},
                  {"1000006.25", "0.00000161", "-9", "상", "상"},
                  {"1000004.00", "0.00000188", "16.1", "중", "하"},
                  {"1000007.50", "0.00000290", "13.0", "하", "하"},
                  {"1000002.00", "0.00000252", "12.2", "상", "상"},
                  {"1000008.25", "0.00000305", "13.5", "", "중"},
                  {"1000006.00", "0.00000188", "11.1", "중", "중"}});
  }

  // Runs a key through the dispatcher on the fixture table, as the menu does.
  bool RunKey(const std::string& cKey) {
    kv::shell::TStatTable t;
    t.cAlias = "T";
    return kv::shell::STATON(cKey, t);
  }

  std::vector<TChartCall> charts_;
  ChartFn old_;
};

}  // namespace kv::stats::model::testing
