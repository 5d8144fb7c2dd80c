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
    kv::common::SYS_MIS = -9;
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

// Six measurements of two factors, 20 records, shared by the factor, cluster and logistic tests.
// R: set.seed(7); n <- 20; f1 <- rnorm(n); f2 <- rnorm(n);
// X <- round(cbind(f1 + 0.5 * rnorm(n), f1 + 0.6 * rnorm(n), f1 + 0.7 * rnorm(n), f2 + 0.5 * rnorm(n),
// f2 + 0.6 * rnorm(n), f2 + 0.4 * rnorm(n)) * 10 + 50, 1).
inline const std::vector<std::vector<std::string>> kSix{
    {"79", "73.3", "75.3", "61", "49.1", "52.6"},
    {"34.5", "39", "38.1", "60", "66.5", "53.6"},
    {"41.6", "46.3", "43.3", "62.7", "67.2", "63.7"},
    {"39.3", "50.1", "43.1", "30.2", "35.1", "36.9"},
    {"38.3", "42.2", "34.7", "64.3", "67.1", "64.7"},
    {"38.5", "47.2", "38.3", "43.8", "61", "51.6"},
    {"64.2", "62.1", "55.1", "62.5", "60.6", "54"},
    {"51.8", "55.8", "46.7", "61", "56.1", "57.9"},
    {"52", "59.1", "39", "44.4", "31.4", "41.5"},
    {"76.6", "76.1", "76", "47.8", "53.4", "42.8"},
    {"52.3", "56.2", "65", "39.2", "37.7", "39.9"},
    {"77.1", "71.6", "72.6", "59.5", "62.1", "61.6"},
    {"74.7", "69.1", "77.1", "54.3", "56.3", "47.5"},
    {"61.8", "48", "54.9", "52.3", "51.4", "48.4"},
    {"72.6", "59.1", "74.9", "41.3", "52.6", "48.5"},
    {"57.1", "46.7", "50.7", "52.1", "39.8", "41.2"},
    {"33.2", "35.7", "48.9", "53.8", "62.6", "53.6"},
    {"48.5", "43.6", "36.1", "44.5", "44.4", "43.7"},
    {"50.8", "49.6", "46.9", "53.5", "50.2", "53.5"},
    {"55.4", "74.4", "58.8", "54.7", "59.2", "53.1"}};

}  // namespace kv::stats::model::testing
