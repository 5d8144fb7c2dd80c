// Every comparison key run as a menu item runs it: through the dispatcher on the active table, the
// selection answered as a user would, a page produced with the procedure's title, and the table's record,
// indexes and folder as they were. The pages themselves are checked whole in the procedures' own tests.
#include "platform/xbase/order_list.h"
#include "shell/headless/dispatcher.h"
#include "tests/stats/compare/compare_fixture.h"

namespace kv::stats::compare::testing {
namespace {

struct TKeyCase {
  const char* cKey;
  std::vector<std::string> aVars;
  const char* cAnswer;  // the extra entry, UTF-8
  const char* cTitle;   // a line the page begins with (trimmed)
};

const TKeyCase kKeys[] = {
    {"One t", {"Y"}, "12.5", "One Sample T Test"},
    {"One z", {"Y"}, "12.5 1.5", "One Sample Z Test"},
    {"One WXS", {"Y"}, "12.5", "Wilcoxon Signed Rank test"},
    {"One Sign", {"Y"}, "12.5", "SIGN TEST"},
    {"Cox Stuart", {"Y"}, "", "Cox and Stuart Test for Trend"},
    {"Two Ind", {"Y", "Z"}, "", "Student's t-test"},
    {"Two t", {"Y", "G"}, "O'K 한글", "Student's t-test"},
    {"Two Pair", {"Y", "Z"}, "", "Paired t-test"},
    {"Two WXS", {"Y", "Z"}, "", "Wilcoxon Signed Rank test"},
    {"Two Sign", {"Y", "Z"}, "", "SIGN TEST"},
    {"Two MW", {"Y", "G"}, "O'K 한글", "Mann-Whitney U (Wilcoxon Rank Sum) Test"},
    {"One Way 1", {"Y", "Z", "W"}, "", "Analysis of Variance (ANOVA) test"},
    {"One Way 2", {"Y", "G"}, "O'K 한글 c", "Analysis of Variance (ANOVA) test"},
    {"Two Way 0", {"Y", "Z", "W"}, "", "Analysis of Variance (ANOVA) test"},
};

class CompareKeysTest : public CompareFixture, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(CompareKeysTest, RunsThroughTheDispatcher) {
  const TKeyCase& c = GetParam();
  // Y and Z hold the missing-value code -9 in a record each; G a quote, Korean text and an empty value.
  kv::common::SYS_MIS = -9;
  kv::xbase::TWorkArea& area = Table("Y:N:6:1,Z:N:6:1,W:N:6:1,G:C:8",
                                     {{"12.1", "11.0", "10.2", "O'K"},  {"14.3", "14.9", "13.1", "한글"},
                                      {"11.8", "11.1", "12.0", "c"},    {"15.2", "-9", "14.4", "한글"},
                                      {"-9", "13.6", "12.8", "O'K"},    {"12.9", "12.0", "11.5", "c"},
                                      {"14.3", "12.2", "13.3", "O'K"},  {"16.1", "15.0", "14.9", ""},
                                      {"13.0", "13.7", "12.1", "한글"}, {"12.2", "10.6", "11.8", "O'K"},
                                      {"13.5", "12.9", "12.6", "c"},    {"11.1", "10.0", "10.9", "한글"},
                                      {"15.8", "14.2", "14.0", "O'K"},  {"14.6", "13.9", "13.2", "c"},
                                      {"12.7", "12.8", "11.9", "한글"}, {"16.4", "15.1", "15.5", "c"}});
  area.GoTo(5);
  Reply(c.aVars, c.cAnswer);
  kv::shell::TStatTable t;
  t.cAlias = "T";
  EXPECT_TRUE(kv::shell::STATON(c.cKey, t));
  ASSERT_EQ(pages_.size(), 1u) << (boxes_.empty() ? "" : boxes_[0].text);
  const std::string first = Page().substr(0, Page().find('\n'));
  EXPECT_EQ(first.substr(first.find_first_not_of(' ')), c.cTitle);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(area.RecNo(), 5);
  EXPECT_EQ(kv::xbase::OrdCount(area), 0);
  EXPECT_TRUE(StrayIndexes().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryKey, CompareKeysTest, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<TKeyCase>& i) {
                           std::string n = i.param.cKey;
                           for (char& ch : n) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

}  // namespace
}  // namespace kv::stats::compare::testing
