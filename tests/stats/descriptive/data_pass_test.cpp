// The kit's data pass over the selected work area: the missing-value code as expressions see it, records
// SET DELETED hides, group values matched as data, the controlling order and record given back, and the
// one refusal of a field name.
#include "platform/xbase/order_list.h"
#include "stats/core/data_pass.h"
#include "tests/stats/descriptive/run_fixture.h"

namespace kv::stats::testing {
namespace {

class DataPassTest : public RunFixture {};

using Values = std::vector<std::vector<double>>;

TEST_F(DataPassTest, ReadsCompleteRecordsInRecordOrder) {
  // The code has a fraction; the last record is deleted (SET DELETED is on in the fixture).
  kv::shell::SYS_MIS = -9.25;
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

}  // namespace
}  // namespace kv::stats::testing
