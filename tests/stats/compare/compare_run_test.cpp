// The comparison procedures run on a table: complete cases only (the missing-value code and empty group
// fields left out), group values matched as data (quotes, Korean text), refusals that leave no page, and
// the table's record, indexes and files as they were on every way out.
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "common/files.h"
#include "stats/compare/entries.h"
#include "stats/core/select_keywords.h"
#include "tests/stats/compare/compare_fixture.h"

namespace kv::stats::compare::testing {
namespace {

class CompareRunTest : public CompareFixture {
 protected:
  // Y with the code -9 in two records, G with a quote, Korean text and an empty value.
  kv::xbase::TWorkArea& Groups() {
    kv::common::SYS_MIS = -9;
    return Table("Y:N:6:1,Z:N:6:1,G:C:10", {{"12.1", "11.0", "O'Brien"},
                                           {"14.3", "14.9", "김철수"},
                                           {"11.8", "11.1", "O'Brien"},
                                           {"15.2", "-9", "김철수"},
                                           {"-9", "13.6", "O'Brien"},
                                           {"12.9", "12.0", "김철수"},
                                           {"14.3", "12.2", "O'Brien"},
                                           {"16.1", "15.0", ""},
                                           {"13.0", "13.7", "김철수"},
                                           {"12.2", "10.6", "O'Brien"}});
  }
  void ExpectRestored(kv::xbase::TWorkArea& area, int64_t recno) {
    EXPECT_EQ(area.RecNo(), recno);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
  }
};

TEST_F(CompareRunTest, GroupValuesWithQuoteAndKoreanTextAreMatchedAsData) {
  kv::xbase::TWorkArea& area = Groups();
  area.GoTo(3);
  ASSERT_TRUE(TWO_T({"Y"}, "G", {kv::sys::Utf8ToCp949("O'Brien"), kv::sys::Utf8ToCp949("김철수")}));
  const std::string page = Page();
  // O'Brien: 12.1 11.8 14.3 12.2 (the -9 left out); 김철수: 14.3 15.2 12.9 13.0; the empty group left out.
  // R: t.test(c(12.1, 11.8, 14.3, 12.2), c(14.3, 15.2, 12.9, 13.0), var.equal = TRUE): t = -1.571737, df = 6.
  EXPECT_NE(page.find("Variable: Y and G\n"), std::string::npos) << page;
  EXPECT_NE(page.find("O'Brien           4            12.60"), std::string::npos) << page;
  EXPECT_NE(page.find("김철수            4            13.85"), std::string::npos) << page;
  EXPECT_NE(page.find("Student t = 1.5717"), std::string::npos) << page;
  EXPECT_NE(page.find("df = 6\n"), std::string::npos);
  // The same groups by rank. R: wilcox.test(c(12.1, 11.8, 14.3, 12.2), c(14.3, 15.2, 12.9, 13.0), exact = FALSE,
  //    correct = FALSE): W = 2.5, p = 0.110210; U = min(2.5, 16 - 2.5) = 2.5, W = 2.5 + 4 * 5 / 2 = 12.5.
  ASSERT_TRUE(TWO_MW({"Y"}, "G", {kv::sys::Utf8ToCp949("O'Brien"), kv::sys::Utf8ToCp949("김철수")}));
  const std::string mw = Page();
  EXPECT_NE(mw.find("         4  G = O'Brien\n         4  G = 김철수\n       ----\n         8    Total\n"),
            std::string::npos)
      << mw;
  EXPECT_NE(mw.find("Mann-Whitney U = 2.50               Wilcoxon W = 12.50\n"), std::string::npos) << mw;
  EXPECT_NEAR(After(mw, "P Value: P = "), 0.1102, 1e-4);
  EXPECT_TRUE(boxes_.empty());
  ExpectRestored(area, 3);
}

TEST_F(CompareRunTest, PairedAndRankTestsUseCompleteRecordsOnly) {
  kv::xbase::TWorkArea& area = Groups();
  area.GoTo(5);
  ASSERT_TRUE(TWO_PAIR({"Y", "Z"}));
  // Records 4 and 5 hold the code: 8 pairs remain.
  // R: t.test(c(12.1,14.3,11.8,12.9,14.3,16.1,13.0,12.2), c(11.0,14.9,11.1,12.0,12.2,15.0,13.7,10.6), paired = TRUE)
  //    t = 2.23474, df = 7.
  EXPECT_NE(Page().find("Statistic: t = 2.2347"), std::string::npos) << Page();
  EXPECT_NE(Page().find("df = 7\n"), std::string::npos);
  ASSERT_TRUE(TWO_SIGN({"Y", "Z"}));
  EXPECT_NE(Page().find("Sample N:      8\n"), std::string::npos) << Page();
  ASSERT_TRUE(ANOVA({"Y"}, "G", {kv::sys::Utf8ToCp949("O'Brien"), kv::sys::Utf8ToCp949("김철수")}, ""));
  EXPECT_NE(Page().find("Y and G ( O'Brien To 김철수 )\n"), std::string::npos) << Page();
  ExpectRestored(area, 5);
}

TEST_F(CompareRunTest, RefusalsLeaveNoPageAndRestoreTheTable) {
  kv::xbase::TWorkArea& area = Groups();
  area.GoTo(2);
  // A group value no record holds: an empty group.
  EXPECT_FALSE(TWO_T({"Y"}, "G", {"O'Brien", "Nobody"}));
  EXPECT_FALSE(ANOVA({"Y"}, "G", {"O'Brien", "Nobody"}, ""));
  EXPECT_FALSE(TWO_MW({"Y"}, "G", {"O'Brien", "Nobody"}));
  EXPECT_TRUE(pages_.empty());
  ASSERT_EQ(boxes_.size(), 3u);
  for (const auto& b : boxes_) EXPECT_EQ(b.text, "Sample number is too small!");
  ExpectRestored(area, 2);
}

TEST_F(CompareRunTest, TheUsersOwnIndexComesBackInControl) {
  kv::xbase::TWorkArea& area = Groups();
  kv::xbase::TIndexCreate spec;
  spec.bag = (dir_ / "BYG.NTX").string();
  spec.key = "G";
  kv::xbase::OrdCreate(area, spec);
  area.GoTo(7);
  ASSERT_TRUE(ANOVA({"Y", "Z"}, "", {}, "Y"));                         // a page
  EXPECT_FALSE(TWO_T({"Y"}, "G", {"O'Brien", "Nobody"}));            // a refusal
  EXPECT_EQ(area.RecNo(), 7);
  ASSERT_EQ(kv::xbase::OrdCount(area), 1);
  EXPECT_EQ(kv::xbase::OrdNumber(area), 1);
  EXPECT_NE(kv::xbase::OrdBagName(area, 1).find("BYG"), std::string::npos);
  EXPECT_EQ(StrayIndexes(), std::vector<std::string>{"BYG.NTX"});
}

// The paired rank tests' entries keep the table's own index open and in control: the pair check counts
// the complete pairs without an index of its own, so nothing is closed after it.
TEST_F(CompareRunTest, PairedRankEntriesKeepTheUsersIndex) {
  kv::xbase::TWorkArea& area = Groups();
  kv::xbase::TIndexCreate spec;
  spec.bag = (dir_ / "BYG.NTX").string();
  spec.key = "G";
  kv::xbase::OrdCreate(area, spec);
  area.GoTo(7);
  TAskReply reply;
  reply.aVar = {"Y", "Z"};
  SetAskSeam([&](const TAskRequest&) -> std::optional<TAskReply> { return reply; });
  TWO_WXS_ENTRY();
  TWO_SIGN_ENTRY();
  SetAskSeam(nullptr);
  EXPECT_EQ(pages_.size(), 2u);
  EXPECT_EQ(area.RecNo(), 7);
  ASSERT_EQ(kv::xbase::OrdCount(area), 1);
  EXPECT_EQ(kv::xbase::OrdNumber(area), 1);
  EXPECT_EQ(StrayIndexes(), std::vector<std::string>{"BYG.NTX"});
}

TEST_F(CompareRunTest, TooManyRecords) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 4097; ++i) rows.push_back({std::to_string(i % 7 + 1)});
  kv::xbase::TWorkArea& area = Table("Y:N:4:0", rows);
  area.GoTo(10);
  EXPECT_FALSE(ONE_T("Y", 3));
  EXPECT_FALSE(ONE_WXS("Y", 3));
  EXPECT_FALSE(COX_STUART("Y"));
  EXPECT_FALSE(ANOVA({"Y"}, "", {}, "N"));
  EXPECT_FALSE(TWO_MW({"Y", "Y"}));
  ASSERT_EQ(boxes_.size(), 5u);
  for (const auto& b : boxes_) EXPECT_EQ(b.text, "Sample number is too large!");
  EXPECT_TRUE(pages_.empty());
  ExpectRestored(area, 10);
}

TEST_F(CompareRunTest, ConstantVariableAndTooFewRecords) {
  kv::xbase::TWorkArea& area = Table("Y:N:4:0,Z:N:4:0", {{"5", "1"}, {"5", "2"}, {"5", "3"}});
  ASSERT_TRUE(ONE_T("Y", 4));
  EXPECT_NE(Page().find("Probability could not be calculated"), std::string::npos);
  EXPECT_FALSE(TWO_T({"Y", "Z"}));  // a variance of 0
  EXPECT_FALSE(COX_STUART("Z"));    // fewer than 6 differences
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "Sample number is too small!");
  ExpectRestored(area, 1);
}

TEST_F(CompareRunTest, CoxStuartMakesNoFileAnywhereOnEveryWayOut) {
  // Program, data and current folder apart, so a file made in any of them shows. The values are read in
  // record order straight from the table: no temporary index is built.
  const fs::path prog = dir_ / "prog", data = dir_ / "data", cwd = dir_ / "cwd";
  for (const fs::path& d : {prog, data, cwd}) fs::create_directories(d);
  ::setenv(kv::sys::kHomeVariable, prog.c_str(), 1);
  kv::sys::ChangeFolder(cwd.string());
  kv::common::NOW_DRIVE = data.string() + "/";
  auto files = [](const fs::path& d) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename().string());
    return out;
  };
  kv::xbase::TWorkArea& area = Table("Y:N:4:0", {{"5"}, {"7"}, {"6"}, {"8"}, {"9"}, {"7"}, {"10"},
                                                 {"12"}, {"11"}, {"13"}, {"14"}, {"9"}, {"15"}, {"16"}});
  area.GoTo(6);
  TAskReply reply;
  reply.aVar = {"Y"};
  std::optional<TAskReply> answer = reply;
  SetAskSeam([&](const TAskRequest&) { return answer; });
  const std::size_t before = kv::common::RUNTEMPFILES().size();

  // Success.
  COX_STUART_ENTRY();
  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_EQ(area.RecNo(), 6);
  // Refusal: seven values give fewer than six non-zero differences.
  kv::xbase::TWorkArea& small = Table("Y:N:4:0", {{"5"}, {"7"}, {"6"}, {"8"}, {"9"}, {"7"}, {"10"}}, "U.DBF");
  small.GoTo(6);
  COX_STUART_ENTRY();
  EXPECT_EQ(pages_.size(), 1u);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
  // Cancel.
  answer.reset();
  COX_STUART_ENTRY();

  EXPECT_EQ(kv::common::RUNTEMPFILES().size(), before);
  EXPECT_EQ(small.RecNo(), 6);
  EXPECT_EQ(kv::xbase::OrdCount(small), 0);
  EXPECT_TRUE(files(cwd).empty());
  EXPECT_TRUE(files(data).empty());
  for (const std::string& f : files(prog)) EXPECT_EQ(f.find(".NTX"), std::string::npos) << f;
}

TEST_F(CompareRunTest, EntriesAskThroughTheDialogSeam) {
  kv::xbase::TWorkArea& area = Groups();
  std::vector<std::string> dialogs;
  TAskReply reply;
  SetAskSeam([&](const TAskRequest& r) -> std::optional<TAskReply> {
    dialogs.push_back(r.cDialog);
    return reply;
  });
  reply.aVar = {"Y"};
  reply.cAnswer = "12.5";
  ONE_T_ENTRY();
  EXPECT_NE(Page().find("                       12.50\n"), std::string::npos) << Page();
  reply.aVar = {"Y", "Z"};
  reply.cAnswer = "";
  TWO_WXS_ENTRY();
  EXPECT_NE(Page().find("Wilcoxon Signed Rank test"), std::string::npos);
  reply.aVar = {"Y", "G"};
  reply.cAnswer = kv::sys::Utf8ToCp949("O'Brien 김철수");
  TWO_T_ENTRY();
  EXPECT_NE(Page().find("Variable: Y and G\n"), std::string::npos) << Page();
  reply.aVar = {"Q"};  // no such field
  ONE_Z_ENTRY();
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back().text, "No fields selected");
  EXPECT_EQ(boxes_.back().title, "Statistical Variables");
  SetAskSeam(nullptr);
  ONEWAY1();  // cancelled: nothing
  EXPECT_EQ(pages_.size(), 3u);
  EXPECT_EQ(dialogs.front(), "AskCompOne");
  ExpectRestored(area, 1);
}

}  // namespace
}  // namespace kv::stats::compare::testing
