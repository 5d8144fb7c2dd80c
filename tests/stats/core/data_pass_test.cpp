// The kit's data pass over the selected work area: the missing-value code as expressions see it, records
// SET DELETED hides, group values matched as data, the controlling order and record given back, and the
// one refusal of a field name.
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "stats/core/proc_run.h"
#include "stats/core/select_checks.h"
#include "stats/core/data_pass.h"
#include "stats/core/ui_hooks.h"
#include "tests/stats/core/run_fixture.h"

namespace kv::stats::testing {
namespace {

class DataPassTest : public RunFixture {};

using Values = std::vector<std::vector<double>>;

TEST_F(DataPassTest, ReadsCompleteRecordsInRecordOrder) {
  // The code has a fraction; the last record is deleted (SET DELETED is on in the fixture).
  kv::common::SYS_MIS = -9.25;
  kv::xbase::TWorkArea& area = Table("X:N:8:2,Y:N:8:2,G:C:6", {{"3", "1", "O'K"},
                                                               {"-9.25", "2", "한글"},
                                                               {"1", "-9.25", "O'K"},
                                                               {"2", "4", ""},
                                                               {"5", "6", "한글"},
                                                               {"7", "8", "O'K"}});
  area.GoTo(6);
  area.Delete();
  area.GoTo(2);
  EXPECT_EQ(FIELDVALUES(area, "X"), (std::vector<double>{3, 1, 2, 5}));
  EXPECT_EQ(FIELDVALUES(area, std::vector<std::string>{"X", "Y"}), (Values{{3, 1, 2, 5}, {1, 2, 4, 6}}));
  EXPECT_EQ(COMPLETEROWS(area, {"X", "Y"}), (Values{{3, 1}, {2, 4}, {5, 6}}));
  EXPECT_EQ(COMPLETEROWS(area, {"X"}, {"X", "Y"}), (Values{{3}, {2}, {5}}));
  // Group values are data: a quote and Korean text match byte for byte; an empty group belongs to none;
  // a value no record holds (or longer than the field) reads nothing.
  const std::string ok = "O'K", ko = kv::sys::Utf8ToCp949("한글");
  EXPECT_EQ(GROUPVALUES(area, "X", "G", {ko, ok, "O'K  x", ""}), (Values{{5}, {3, 1}, {}, {}}));
  const TPairCells cells = PAIRCELLVALUES(area, "Y", "G", "G", {ok}, {ok, ko});
  EXPECT_EQ(cells.aCells, (std::vector<Values>{{{1}, {}}}));
  EXPECT_EQ(cells.nComplete, 3);
  EXPECT_EQ(TEXTROWS(area, {"G"}).size(), 5u);
  EXPECT_EQ(area.RecNo(), 2);
}

TEST_F(DataPassTest, GivesBackTheOrderAndRefusesAnUnknownField) {
  kv::xbase::TWorkArea& area = Table("X:N:8:2", {{"3"}, {"1"}, {"2"}});
  TTempIndex index(area, "X", "");  // a controlling order the pass must not follow
  area.GoTo(3);
  EXPECT_EQ(FIELDVALUES(area, "X"), (std::vector<double>{3, 1, 2}));
  EXPECT_EQ(kv::xbase::OrdNumber(area), 1);
  EXPECT_EQ(area.RecNo(), 3);
  EXPECT_THROW(FIELDVALUES(area, "NOPE"), kv::xbase::KvError);
}

// What a walk of a unique index on the field shows and how many keys it holds: the reference that the
// one-pass DISTINCTVALUES must give again, value for value and in the same order.
TDistinctValues ByUniqueIndex(kv::xbase::TWorkArea& area, const std::string& cField) {
  TAreaState keep(area);
  TTempIndex index(area, cField, "", true);
  TDistinctValues out;
  out.nDistinct = static_cast<std::size_t>(index.KeyCount());
  const int pos = area.FieldPos(cField);
  index.ForEach([&] {
    std::string v = FIELDTEXT(area, pos);
    if (!kv::xbase::ALLTRIM(v).empty()) out.aValues.push_back(std::move(v));
  });
  return out;
}

// Group values in the index's order without the index: CP949 byte order (Korean after every ASCII
// value), exact comparison (case, leading blanks), trailing blanks one value with none, the empty value
// counted but not listed; a value whose first record is deleted or filtered out is missing, as the unique
// index keeps only that record; the record and the order list are as before.
TEST_F(DataPassTest, DistinctValuesAreTheUniqueIndexsWithoutBuildingIt) {
  const auto ko = [](const char* s) { return kv::sys::Utf8ToCp949(s); };
  struct {
    const char* what;
    std::vector<std::string> values;  // UTF-8, one record each; X is the record number
    std::vector<int> deleted;
    const char* filter;
    std::vector<std::string> expected;  // UTF-8
    std::size_t distinct;
  } const cases[] = {
      {"bytes and blanks", {"b", "a", " a", "A", "a  ", "", "한", "가", "힣", "~", "0", "b", "   "}, {}, "",
       {" a", "0", "A", "a", "b", "~", "가", "힣", "한"}, 10},  // 힣 is C6 52, 한 C7 D1
      {"first holder deleted", {"p", "q", "p", "r", "q"}, {1, 4}, "", {"q"}, 3},
      {"first holder filtered", {"p", "q", "p", "r", "q"}, {}, "X > 1", {"q", "r"}, 3},
      {"nothing but blanks", {"", "  "}, {}, "", {}, 1},
      {"no records", {}, {}, "", {}, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < c.values.size(); ++i) rows.push_back({c.values[i], std::to_string(i + 1)});
    kv::xbase::TWorkArea& area = Table("G:C:6,X:N:4:0", rows);
    for (int r : c.deleted) {
      area.GoTo(r);
      ASSERT_TRUE(area.RLock());
      area.Delete();
    }
    if (*c.filter) area.SetFilter(c.filter);
    area.GoTo(c.values.empty() ? 0 : 2);
    const int64_t recno = area.RecNo();
    const TDistinctValues d = DISTINCTVALUES(area, "G");
    std::vector<std::string> expected;
    for (const std::string& v : c.expected) expected.push_back(ko(v.c_str()));
    EXPECT_EQ(d.aValues, expected) << c.what;
    EXPECT_EQ(d.nDistinct, c.distinct) << c.what;
    EXPECT_EQ(area.RecNo(), recno) << c.what;
    EXPECT_EQ(kv::xbase::OrdCount(area), 0) << c.what;
    const TDistinctValues ref = ByUniqueIndex(area, "G");
    EXPECT_EQ(d.aValues, ref.aValues) << c.what;
    EXPECT_EQ(d.nDistinct, ref.nDistinct) << c.what;
    TStatus status = TStatus::TooLarge;
    EXPECT_EQ(ACHECKGROUP("G", status), ref.aValues) << c.what;
    EXPECT_EQ(status, TStatus::Ok) << c.what;
  }
}

// The limit counts keys as the index does: 4096 values and a blank record make 4097 keys, refused.
TEST_F(DataPassTest, GroupLimitCountsTheEmptyValue) {
  for (const bool blank : {false, true}) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 4096; ++i) rows.push_back({std::to_string(i), "1"});
    if (blank) rows.push_back({"", "1"});
    Table("G:C:6,X:N:4:0", rows);
    boxes_.clear();
    TStatus status = TStatus::Ok;
    EXPECT_EQ(ACHECKGROUP("G", status).size(), blank ? 0u : 4096u);
    EXPECT_EQ(status, blank ? TStatus::TooLarge : TStatus::Ok);
    EXPECT_TRUE(boxes_.empty());  // the reader says nothing; its caller refuses
    EXPECT_EQ(SHOWNGROUPS("G").size(), blank ? 0u : 4096u);
    EXPECT_EQ(boxes_.size(), blank ? 1u : 0u);
  }
}

// The complete-case count of the pair checks, without their index: every record of the table counts
// (deleted or filtered ones too, as the conditional index counts them).
TEST_F(DataPassTest, CompleteCountIsTheConditionalIndexsKeyCount) {
  kv::common::SYS_MIS = -9.25;
  kv::xbase::TWorkArea& area = Table("X:N:8:2,Y:N:8:2", {{"1", "2"}, {"-9.25", "2"}, {"3", "-9.25"}, {"4", "5"},
                                                         {"6", "7"}, {"0", "0"}});
  area.GoTo(4);
  ASSERT_TRUE(area.RLock());
  area.Delete();
  area.SetFilter("X > 5");
  area.GoTo(1);
  TTempIndex index(area, "RECNO()", MISSCOND(area, {"X", "Y"}));
  EXPECT_EQ(COMPLETECOUNT(area, {"X", "Y"}), index.KeyCount());
  EXPECT_EQ(COMPLETECOUNT(area, {"X", "Y"}), 4);
}

}  // namespace
}  // namespace kv::stats::testing

namespace kv::stats::testing {
namespace {

// A check's meter follows the records its pass reads, in whole hundredths, and only while it is
// installed; an inner meter gives the outer one back.
TEST_F(DataPassTest, CheckMeterFollowsTheRecordsRead) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 250; ++i) rows.push_back({std::to_string(i % 7), "1"});
  kv::xbase::TWorkArea& area = Table("G:C:6,X:N:4:0", rows);
  std::vector<int> outer, inner;
  DISTINCTVALUES(area, "G");  // no meter: nothing to tell
  {
    TCheckMeter a([&](int p) { outer.push_back(p); });
    {
      TCheckMeter b([&](int p) { inner.push_back(p); });
      COMPLETECOUNT(area, {"X"});
    }
    DISTINCTVALUES(area, "G");
  }
  DISTINCTVALUES(area, "G");
  for (const auto* steps : {&outer, &inner}) {
    ASSERT_EQ(steps->size(), 101u) << "0 (record 1 of 250 is 0.4 %) to 100";
    EXPECT_EQ(steps->front(), 0);
    EXPECT_EQ(steps->back(), 100);
    EXPECT_TRUE(std::is_sorted(steps->begin(), steps->end()));
  }
}

}  // namespace
}  // namespace kv::stats::testing
