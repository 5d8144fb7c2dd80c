// Records appended behind a table's own in one whole-table rewrite (kvdbf load, APPEND FROM of the data
// menu): every order, with ties, descending, with a FOR condition or UNIQUE, walks as a fresh sort of the
// new table lays it out, in both formats. A few records against the table's take their keys in the files
// the orders have (the files kept, not laid out again), which the next open trusts; many are laid out
// from the table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "index_test_util.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/order_list.h"

using namespace kv::xbase;

namespace {

struct TLoadOrder {
  const char* tag;
  const char* key;
  const char* forText;
  bool descend, unique;
};
const TLoadOrder kLoadOrders[] = {{"BYNAME", "NAME", "", false, false},   {"BYAMT", "AMT", "", false, false},
                              {"AMTDOWN", "AMT", "", true, false},    {"BIG", "NAME", "AMT > 50", false, false},
                              {"FIFTHS", "INT(AMT / 5)", "", false, true}};

uint64_t FileId(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

// 300 records of T.DBF (NAME with ties, AMT from 0 to 99.5 with ties) and the orders of kLoadOrders in one
// bag (CDX tags of the structural T.CDX, or an NTX file each); then `added` records appended by one
// rewrite, with keys among the old ones'.
class AppendByRewrite : public ::testing::TestWithParam<std::tuple<IndexFormat, int>> {
 protected:
  IndexFormat Format() const { return std::get<0>(GetParam()); }
  int Added() const { return std::get<1>(GetParam()); }
  bool Ntx() const { return Format() == IndexFormat::Ntx; }
  std::string BagOf(const std::string& tag, const char* tail = "") const {
    return dir_ / ((Ntx() ? tag : std::string("T")) + tail + (Ntx() ? ".NTX" : ".CDX"));
  }
  void Open(TWorkAreas& areas) {
    areas.Use(dir_ / "T.DBF", {}, false, false, false, kvidx::Driver(Format()));
    if (Ntx())
      for (const TLoadOrder& o : kLoadOrders) OrdListAdd(*areas.Current(), BagOf(o.tag));
  }
  void Make() {
    DbCreate(dir_ / "T.DBF", {{"NAME", 'C', 6, 0}, {"AMT", 'N', 8, 2}}, kvidx::Driver(Format()));
    TWorkAreas areas;
    areas.Use(dir_ / "T.DBF", {}, false, false, false, kvidx::Driver(Format()));
    TWorkArea& wa = *areas.Current();
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(wa.AppendBlank());
      wa.FieldPutByName("NAME", Value::Char("N" + std::to_string(rng_() % 40)));
      wa.FieldPutByName("AMT", Value::Num(static_cast<double>(rng_() % 200) / 2, 2));
    }
    for (const TLoadOrder& o : kLoadOrders) {
      TIndexCreate spec;
      spec.bag = BagOf(o.tag);
      spec.tag = o.tag;
      spec.key = o.key;
      spec.forText = o.forText;
      spec.descend = o.descend;
      spec.unique = o.unique;
      spec.format = Format();
      ASSERT_TRUE(OrdCreate(wa, spec));
    }
  }
  void Append(TWorkArea& wa, int added) {
    TDbfTable& t = *wa.Table();
    const TFieldDesc name = wa.FieldDescAt(wa.FieldPos("NAME")), amt = wa.FieldDescAt(wa.FieldPos("AMT"));
    int i = 0;
    wa.AppendByRewrite([&](uint8_t* rec) {
      if (i++ >= added) return false;
      t.BlankRecord(rec);
      const std::string n = "N" + std::to_string(rng_() % 40), a = FormatNum(static_cast<double>(rng_() % 200) / 2, 8, 2);
      std::memcpy(rec + name.offset, n.data(), n.size());
      std::memcpy(rec + amt.offset, a.data(), amt.len);
      return true;
    });
  }
  // Each order's walk, by tag.
  static std::map<std::string, std::vector<uint32_t>> Walks(TWorkArea& wa) {
    std::map<std::string, std::vector<uint32_t>> walked;
    for (const TLoadOrder& o : kLoadOrders) {
      OrdSetFocus(wa, std::string(o.tag));
      walked[o.tag] = kvidx::Walk(wa);
    }
    return walked;
  }
  // Each order built afresh from the table beside it (FRESH bags), walked.
  std::map<std::string, std::vector<uint32_t>> FreshWalks(TWorkArea& wa) {
    std::map<std::string, std::vector<uint32_t>> walked;
    for (const TLoadOrder& o : kLoadOrders) {
      TIndexCreate spec;
      spec.bag = BagOf(o.tag, "F");
      spec.tag = std::string(o.tag).substr(0, 6) + "F";
      spec.key = o.key;
      spec.forText = o.forText;
      spec.descend = o.descend;
      spec.unique = o.unique;
      spec.format = Format();
      EXPECT_TRUE(OrdCreate(wa, spec));
      walked[o.tag] = kvidx::Walk(wa);
    }
    return walked;
  }
  kvidx::TempDir dir_;
  std::mt19937 rng_{5};
};

TEST_P(AppendByRewrite, EveryOrderComesOutAsAFreshSort) {
  Make();
  const bool few = Added() * 8 <= 300;
  std::map<std::string, uint64_t> files;
  for (const TLoadOrder& o : kLoadOrders) files[o.tag] = FileId(BagOf(o.tag));
  std::map<std::string, std::vector<uint32_t>> walked;
  {
    TWorkAreas areas;
    Open(areas);
    TWorkArea& wa = *areas.Current();
    Append(wa, Added());
    ASSERT_EQ(wa.LastRec(), 300 + Added());
    walked = Walks(wa);
    EXPECT_EQ(walked["BYNAME"].size(), 300u + static_cast<size_t>(Added()));
  }
  // The next open finds the files unmarked and as they were left: nothing is laid out again.
  int rebuilt = 0;
  SetIndexRebuildNotice([&](const std::string&) { ++rebuilt; });
  TWorkAreas areas;
  Open(areas);
  TWorkArea& wa = *areas.Current();
  SetIndexRebuildNotice({});
  EXPECT_EQ(rebuilt, 0);
  EXPECT_EQ(Walks(wa), walked);
  const auto fresh = FreshWalks(wa);
  for (const TLoadOrder& o : kLoadOrders) {
    EXPECT_EQ(walked[o.tag], fresh.at(o.tag)) << o.tag;
    // A few records take their keys in the orders' own files.
    if (few) {
      EXPECT_EQ(FileId(BagOf(o.tag)), files[o.tag]) << o.tag << ": the file was laid out again";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FormatsAndCounts, AppendByRewrite,
                         ::testing::Combine(::testing::Values(IndexFormat::Ntx, IndexFormat::Cdx), ::testing::Values(30, 200)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == IndexFormat::Cdx ? "Cdx" : "Ntx") + "Adding" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
