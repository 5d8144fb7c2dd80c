// PERCENTILE, BASICSTAT and DESCSTAT on a small table in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/xbase/dbf_table.h"
#include "platform/xbase/dbf_workarea.h"
#include "stats/core/table_stats.h"

namespace kv::stats {
namespace {

namespace fs = std::filesystem;
using kv::xbase::Value;

class TableStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kv_tstat_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    kv::xbase::WorkAreas().CloseAll();
    fs::remove_all(dir_);
  }
  // A table with one numeric field X N(8,2) holding the values in this order, selected.
  void Table(const std::vector<double>& values) {
    const std::string path = (dir_ / "SAMPLE.DBF").string();
    kv::xbase::WorkAreas().CloseAll();
    fs::remove(path);
    kv::xbase::TFieldDesc x;
    x.name = "X";
    x.type = 'N';
    x.len = 8;
    x.dec = 2;
    kv::xbase::TDbfTable::Create(path, {x}, kv::xbase::MemoKind::None);
    kv::xbase::WorkAreas().Use(path, "SAMPLE", true, false);
    kv::xbase::TWorkArea* area = kv::xbase::WorkAreas().Current();
    for (double v : values) {
      ASSERT_TRUE(area->AppendBlank());
      area->FieldPut(1, Value::Num(v, 2));
    }
    area->Commit();
  }
  fs::path dir_;
};

TEST_F(TableStatsTest, PercentileRule) {
  Table({1, 2, 3, 4});
  EXPECT_EQ(PERCENTILE(1, 4, 50), 2.5);   // p = 2, whole: (2 + 3) / 2
  EXPECT_EQ(PERCENTILE(1, 4, 25), 1.5);   // p = 1: (1 + 2) / 2
  EXPECT_EQ(PERCENTILE(1, 4, 100), 4.0);  // p = 4 = n: the last value, not (4 + 0) / 2
  Table({1, 2, 3, 4, 5});
  EXPECT_EQ(PERCENTILE(1, 5, 50), 3.0);   // p = 2.5: the third value
  EXPECT_EQ(PERCENTILE(1, 5, 10), 0.0);   // p = 0.5 < 1
  EXPECT_EQ(PERCENTILE(1, 5, 90), 5.0);   // R: quantile(1:5, 0.9, type = 2) = 5
  EXPECT_EQ(PERCENTILE(1, 5, 100), 5.0);
}

TEST_F(TableStatsTest, CountMeanSdSkipMissingValues) {
  Table({0, 4, 7});
  const TBasicStat m = BASICSTAT("X", 1, 0, true);
  EXPECT_EQ(m.nCount, 2.0);
  EXPECT_EQ(m.nMean, 5.5);
  EXPECT_EQ(m.nMin, 4.0);
  EXPECT_EQ(m.nMax, 7.0);
  EXPECT_NEAR(m.nSD, 2.121320344, 1e-9);  // R: sd(c(4, 7))
  Table({2, 4, 4, 4, 5, 5, 7, 9, -99});
  const TBasicStat d = DESCSTAT("X", 1, -99);
  EXPECT_EQ(d.nCount, 8.0);
  EXPECT_EQ(d.nMean, 5.0);
  EXPECT_NEAR(d.nSD, 2.138089935, 1e-9);  // R: sd(c(2, 4, 4, 4, 5, 5, 7, 9))
  // One value or none: no division by zero, SD 0.
  Table({0, 3});
  EXPECT_EQ(BASICSTAT("X", 1, 0).nSD, 0.0);
  Table({0});
  const TBasicStat none = BASICSTAT("X", 1, 0);
  EXPECT_EQ(none.nCount, 0.0);
  EXPECT_EQ(none.nMean, 0.0);
}

}  // namespace
}  // namespace kv::stats
