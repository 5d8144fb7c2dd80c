// The dispatcher's key table and the run around a procedure.
#include <set>

#include "platform/xbase/order_list.h"
#include "shell/dispatcher.h"
#include "tests/stats/descriptive/run_fixture.h"

namespace kv::stats::testing {
namespace {

class DispatcherTest : public RunFixture {};

TEST_F(DispatcherTest, KeyTableHoldsEveryKeyOnce) {
  const auto& keys = kv::shell::STATKEYS();
  EXPECT_EQ(keys.size(), 115u);
  std::set<std::string> names;
  int stars = 0;
  for (const auto& k : keys) {
    names.insert(k.cKey);
    stars += k.lStar;
  }
  EXPECT_EQ(names.size(), keys.size());
  EXPECT_EQ(stars, 10);
  EXPECT_EQ(std::string(keys.front().cKey), "Desc-Num");
  EXPECT_EQ(std::string(keys.back().cKey), "Sample Dx");
}

TEST_F(DispatcherTest, RefreshAndUnknownKeys) {
  kv::xbase::TWorkArea& area = Table("X:N:8:2", {{"1"}, {"2"}, {"3"}});
  area.GoTo(2);
  std::vector<bool> refreshes;
  kv::shell::TStatTable t{"T", false, "", [&](bool full) { refreshes.push_back(full); }};
  Reply({"X"});
  EXPECT_TRUE(kv::shell::STATON("Desc2", t));
  EXPECT_FALSE(kv::shell::STATON("desc2", t));     // keys are case-sensitive: nothing runs
  EXPECT_FALSE(kv::shell::STATON("N-Table", t));   // known, not part of this build: light refresh
  EXPECT_EQ(refreshes, (std::vector<bool>{true, false}));
  EXPECT_EQ(pages_.size(), 1u);
  EXPECT_EQ(area.RecNo(), 2);
}

// A compound index whose controlling tag is not its first, beside a second index file: every file and
// the controlling order come back after a procedure replaced the list with its temporary indexes.
TEST_F(DispatcherTest, IndexFilesAndControllingTagComeBack) {
  kv::xbase::TWorkArea& area = Table("X:N:8:2,G:C:4:0", {{"3", "b"}, {"1", "a"}, {"2", "c"}});
  for (const char* tag : {"BYX", "BYG"}) {
    kv::xbase::TIndexCreate spec;
    spec.bag = (dir_ / "MULTI.CDX").string();
    spec.tag = tag;
    spec.key = tag == std::string("BYX") ? "X" : "G";
    ASSERT_TRUE(kv::xbase::OrdCreate(area, spec));
  }
  kv::xbase::TIndexCreate ntx;
  ntx.bag = (dir_ / "BYXG.NTX").string();
  ntx.key = "G";
  ASSERT_TRUE(kv::xbase::OrdCreate(area, ntx));
  kv::xbase::OrdSetFocus(area, std::string("BYG"));
  area.GoTo(3);
  const int count = kv::xbase::OrdCount(area);
  Reply({"X"});
  ASSERT_TRUE(kv::shell::STATON("Med-Num", {"T"}));
  EXPECT_EQ(kv::xbase::OrdCount(area), count);
  EXPECT_EQ(kv::xbase::OrdName(area), "BYG");
  EXPECT_EQ(area.RecNo(), 3);
  area.GoTop();
  EXPECT_EQ(area.RecNo(), 2);  // "a" first in the controlling order
}

TEST_F(DispatcherTest, StatNeedsAnActiveWindow) {
  Table("X:N:8:2", {{"1"}, {"2"}, {"3"}});
  Reply({"X"});
  kv::shell::STAT("Desc2");  // no registry plugged in: nothing happens
  EXPECT_TRUE(pages_.empty());
  kv::shell::SetStatTable([] { return std::optional<kv::shell::TStatTable>(kv::shell::TStatTable{"T"}); });
  kv::shell::STAT("Desc2");
  kv::shell::SetStatTable(nullptr);
  EXPECT_EQ(pages_.size(), 1u);
}

}  // namespace
}  // namespace kv::stats::testing
