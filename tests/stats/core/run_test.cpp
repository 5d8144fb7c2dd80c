// The shared procedure run: the complete-case condition, the temporary index and the area's restore on
// every exit (an error included), the page's hand-over and its removal.
#include <fstream>
#include <stdexcept>

#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "stats/core/data_pass.h"
#include "stats/core/matrix.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"
#include "tests/stats/core/run_fixture.h"

namespace kv::stats::testing {
namespace {

class ProcRunTest : public RunFixture {};

TEST_F(ProcRunTest, MissingConditionWritesTheCodeExactly) {
  kv::xbase::TWorkArea& area = Table("X:N:8:2,Y:N:8:2", {{"1", "2"}});
  kv::common::SYS_MIS = -99.99;
  EXPECT_EQ(MISSCOND(area, {"x", "Y"}), "X<>-99.99 .AND. Y<>-99.99");
  kv::common::SYS_MIS = 0.125;
  EXPECT_EQ(MISSCOND(area, {"X"}), "X<>0.125");
  EXPECT_THROW(MISSCOND(area, {"NOSUCH"}), kv::xbase::KvError);
}

TEST_F(ProcRunTest, ErrorInsideTheRunRestoresTheArea) {
  kv::xbase::TWorkArea& area = Table("X:N:8:2", {{"3"}, {"0"}, {"1"}, {"2"}});
  area.GoTo(2);
  std::string file;
  try {
    TAreaState keep(area);
    TTempIndex index(area, "X", MISSCOND(area, {"X"}));
    file = index.FileName();
    EXPECT_EQ(index.KeyCount(), 3);
    std::vector<double> seen;
    index.ForEach([&] { seen.push_back(FIELDNUM(area, 1)); });
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3}));
    throw std::runtime_error("failed half way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(file.empty());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(kv::xbase::OrdCount(area), 0);
  EXPECT_EQ(area.RecNo(), 2);
}

TEST_F(ProcRunTest, TemporaryIndexLiesInTheProgramFolderOrTheNamedOne) {
  // Program and current folder apart: the index never lands in the current folder.
  const fs::path prog = dir_ / "prog", other = dir_ / "other", cwd = dir_ / "cwd";
  for (const fs::path& d : {prog, other, cwd}) fs::create_directories(d);
  ::setenv(kv::sys::kHomeVariable, prog.c_str(), 1);
  kv::sys::ChangeFolder(cwd.string());
  kv::xbase::TWorkArea& area = Table("X:N:8:2", {{"3"}, {"0"}, {"1"}});
  for (const fs::path& want : {prog, other}) {
    SCOPED_TRACE(want.string());
    std::string file;
    {
      TTempIndex index(area, "X", MISSCOND(area, {"X"}), false, want == prog ? "" : other.string());
      file = index.FileName();
      EXPECT_EQ(fs::path(file).parent_path(), want);
      EXPECT_TRUE(fs::exists(file));
      EXPECT_EQ(index.KeyCount(), 2);
    }
    EXPECT_FALSE(fs::exists(file));
  }
  EXPECT_TRUE(fs::is_empty(cwd));
  // A folder where nothing can be made: the create error, and no order is left behind.
  EXPECT_THROW(TTempIndex(area, "X", "", false, (dir_ / "missing").string()), kv::xbase::KvError);
  EXPECT_EQ(kv::xbase::OrdCount(area), 0);
}

TEST_F(ProcRunTest, GroupScanMatchesTheWholeValue) {
  kv::xbase::TWorkArea& area =
      Table("X:N:8:2,G:C:6:0", {{"1", "ab"}, {"2", "a"}, {"3", "a'"}, {"4", "a"}, {"5", ""}});
  TTempIndex index(area, "G", MISSCOND(area, {"X"}) + " .AND. !Empty(G)");
  const auto sum = [&](const std::string& value) {
    double s = 0;
    index.ForGroup("G", value, [&] { s += FIELDNUM(area, 1); });
    return s;
  };
  EXPECT_EQ(sum("a"), 6.0);
  EXPECT_EQ(sum("a'"), 3.0);
  EXPECT_EQ(sum("ab"), 1.0);
  EXPECT_EQ(sum("abcdefgh"), 0.0);  // longer than the field
  EXPECT_EQ(sum("z"), 0.0);
}

TEST_F(ProcRunTest, PageIsHandedOverThenErased) {
  {
    TProcPage page;
    page.Add("first");
    page.Show(true);
    EXPECT_TRUE(page.Shown());
  }
  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_EQ(pages_[0], "first\n\n\n\n");
  EXPECT_FALSE(fs::exists(dir_ / kPageFileName));
  // The cumulative result file received the page.
  std::ifstream cum(dir_ / kCumulativeFileName, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(cum)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all.substr(0, 7), "first\r\n");
  {
    TProcPage page;  // a run that ends before showing its page leaves no page file
    page.Add("never shown");
  }
  EXPECT_EQ(pages_.size(), 1u);
  EXPECT_FALSE(fs::exists(dir_ / kPageFileName));
}

TEST_F(ProcRunTest, WholeSampleAlerts) {
  ALERTSTAT(43);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].kind, TMsgKind::Alert);
  EXPECT_EQ(boxes_[0].text, "Sample number is too large!");
  EXPECT_EQ(boxes_[0].title, "Statistical Error");
}

// The arithmetic rules decide their own answer: an error handler installed around a formula (one that
// answers a division by zero with 99, as a protected block may) changes no figure.
TEST(NumericRules, DivisionByZeroIsZeroWhateverHandlerIsInstalled) {
  kv::xbase::ScopedErrorHandler other([](const kv::xbase::KvError&) { return kv::xbase::Value::Int(99); });
  EXPECT_EQ(XDIV(1, 0), 0.0);
  EXPECT_EQ(XDIV(-3, 0), 0.0);
  EXPECT_EQ(XDIV(3, -0.0), 0.0);
  EXPECT_EQ(XDIV(3, 4), 0.75);
  EXPECT_EQ(XSQRT(-1e-18), 0.0);
  EXPECT_EQ(XSQRT(0.25), 0.5);
  // A formula of the kit on them: the mean of an empty column.
  EXPECT_EQ(ASUMMEAN(TMatrix{{}}).second, TVector{0.0});
}

TEST_F(ProcRunTest, EachStatusShowsItsOneBox) {
  struct TCase {
    TStatus status;
    int nLang;
    TMsgKind kind;
    std::string cText;
  };
  const std::vector<TCase> cases{
      {TStatus::TooSmall, 2, TMsgKind::Alert, "Sample number is too small!"},
      {TStatus::SampleSize, 2, TMsgKind::Alert, "Sample size is too small."},
      {TStatus::SampleSize, 1, TMsgKind::Alert, "표본크기가  충분하지 못합니다."},
      {TStatus::FewGroups, 2, TMsgKind::Info, "Too small groups to make dummy variables"},
      {TStatus::FewGroups, 1, TMsgKind::Info, "H 집단수가 너무 적습니다."},
      {TStatus::ManyGroups, 2, TMsgKind::Info, "Too many groups to make dummy variables"},
      {TStatus::ManyGroups, 1, TMsgKind::Info, "H 집단수가 너무 많습니다."},
      {TStatus::NoMethod, 2, TMsgKind::Info,
       "Sorry, there is no appropriate  statistical \rmethod in Korvex for Windows to analyze the\r"
       "data by hypothesis, no. of group, and scale.\r"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.cText);
    Lang(c.nLang);
    boxes_.clear();
    EXPECT_FALSE(ALERTSTATUS(c.status, "H"));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, c.kind);
    EXPECT_EQ(boxes_[0].text, c.cText);
  }
  boxes_.clear();
  EXPECT_TRUE(ALERTSTATUS(TStatus::Ok));
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace kv::stats::testing
