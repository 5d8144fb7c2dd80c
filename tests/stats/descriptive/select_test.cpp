// The selection logic without its windows: the keyword table, the dialog seam's replies, the data checks
// and their messages, and the temporary indexes they leave or remove.
#include "platform/xbase/order_list.h"
#include "shell/common/files.h"
#include "stats/core/select_checks.h"
#include "stats/core/select_keywords.h"
#include "tests/stats/descriptive/run_fixture.h"

namespace kv::stats::testing {
namespace {

using kv::shell::AVAR;
using kv::shell::VAR_NUM;

// Adds to the run fixture a builder for two yes/no fields, so the paired tests can be set to any
// count of discordant pairs.
class SelectTest : public RunFixture {
 protected:
  // Two character fields A, B of n records each, the first b of them (a1, b2), the next c (a2, b1), the
  // rest (a1, b1).
  void Pairs(int n, int b, int c) {
    // Rows 0 to b-1 give A yes and B no, the next c give A no and B yes, and the rest agree; b and
    // c are thus the two discordant counts that McNemar and the binomial test look at.
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < n; ++i) {
      if (i < b) rows.push_back({"1", "yes", "no"});
      else if (i < b + c) rows.push_back({"2", "no", "yes"});
      else rows.push_back({"3", "yes", "yes"});
    }
    Table("X:N:8:2,A:C:4:0,B:C:4:0", rows);
  }
};

// Each keyword maps to the field types offered (N numeric, C character, as the tests below show)
// and the dialog shown; an unknown keyword such as "nonsense" comes back with "NC" and no dialog,
// and "Twoway2" does too.
TEST_F(SelectTest, KeywordTableGivesFilterAndDialog) {
  struct {
    const char* key;
    const char* filter;
    const char* dialog;
  } const rows[] = {
      {"desc", "N", "AskBox"},       {"freq", "CL", "AskBox"},      {"comp", "NC", "AskBox"},
      {"grpdes", "N", "AskBox2"},    {"one x2", "C", "AskOne"},     {"ks", "N", "AskOne"},
      {"regr", "N", "AskTwo"},       {"twoPair", "N", "AskPair"},   {"twoN", "N", "AskPair"},
      {"TwoCN", "NC", "AskTwo2"},    {"chi2", "C", "AskTwoC"},      {"G Test", "C", "AskTwoC"},
      {"MH Trend", "C", "AskTwoC"},  {"Oneway1", "N", "AskMany"},   {"Oneway2", "NC", "AskMany2"},
      {"ManyGroup", "NC", "AskMany2"}, {"Kappa", "C", "AskMany"},   {"mregr", "NC", "AskLogit"},
      {"mregr_dx", "N", "AskMR"},    {"GrpDes2", "NC", "Anova2Way"}, {"Twoway2", "NC", ""}, {"nonsense", "NC", ""},
  };
  for (const auto& r : rows) {
    const TKeywordInfo info = KEYWORDINFO(r.key);
    // The key is streamed so a failure says which row of the table broke.
    EXPECT_EQ(info.cFilter, r.filter) << r.key;
    EXPECT_EQ(info.cDialog, r.dialog) << r.key;
  }
}

// The table has only a character field, so "desc" has nothing to offer: no dialog request is made,
// AVAR stays empty and a box explains why.
TEST_F(SelectTest, NoFieldOfTheTypeIsTold) {
  Table("A:C:4:0", {{"x"}});
  Reply({"A"});
  EXPECT_TRUE(KVXASK("desc").IsNil());
  EXPECT_TRUE(AVAR.empty());
  EXPECT_TRUE(requests_.empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "numeric variables are needed.");
  EXPECT_EQ(boxes_[0].title, "Statistical Variables");
  // Language 1 switches both the message and its title to Korean.
  Lang(1);
  KVXASK("desc");
  EXPECT_EQ(boxes_.back().text, "숫자 변수가 요구됩니다.");
  EXPECT_EQ(boxes_.back().title, "통계 변수");
}

TEST_F(SelectTest, ReplyIsCheckedAgainstTheOfferedFields) {
  Table("X:N:8:2,Y:N:8:2,A:C:4:0", {{"1", "2", "a"}});
  // The reply "x" is matched to the offered field X, and AVAR holds the field names as the table
  // spells them.
  Reply({"x", "Y"});
  EXPECT_TRUE(KVXASK("desc").IsNil());
  EXPECT_EQ(AVAR, (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(VAR_NUM, 2);
  ASSERT_EQ(requests_.size(), 1u);
  // Only the numeric fields are offered to the dialog; A is left out.
  EXPECT_EQ(requests_[0].aOffered, (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(requests_[0].cDialog, "AskBox");
  Reply({"A"});  // a character field is not offered for "desc"
  KVXASK("desc");
  EXPECT_TRUE(AVAR.empty());
  EXPECT_EQ(boxes_.back().text, "No field selected");
  reply_.reset();  // Cancel
  // With no reply set, the dialog counts as cancelled and AVAR stays empty.
  KVXASK("desc");
  EXPECT_TRUE(AVAR.empty());
}

TEST_F(SelectTest, GroupValuesInIndexOrderWithoutEmpties) {
  Table("G:C:6:0,X:N:8:2", {{"b", "1"}, {"", "2"}, {"a", "3"}, {"한", "4"}, {"b", "5"}, {"O'K", "6"}});
  // Values come in byte order of the index: 'O' (0x4F) sorts before 'a' (0x61), and the CP949
  // bytes of the Korean value, above 0x80, after all ASCII; the empty value is dropped and the two
  // "b" rows give one group.
  EXPECT_EQ(ACHECKGROUP("G"), (std::vector<std::string>{"O'K", "a", "b", kv::sys::Utf8ToCp949("한")}));
  EXPECT_TRUE(StrayIndexes().empty());
}

TEST_F(SelectTest, MoreThan4096GroupsAreRefused) {
  std::vector<std::vector<std::string>> rows;
  // 4097 distinct values, one more than the 4096 groups allowed.
  for (int i = 0; i < 4097; ++i) rows.push_back({std::to_string(i), "1"});
  Table("G:C:6:0,X:N:8:2", rows);
  // The refusal returns no groups at all, not the first 4096, and still removes its index.
  EXPECT_TRUE(ACHECKGROUP("G").empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too large!");
  EXPECT_EQ(boxes_[0].title, "Statistical Error");
  EXPECT_TRUE(StrayIndexes().empty());
}

TEST_F(SelectTest, ManyGroupAnswer) {
  Table("X:N:8:2,G:C:6:0", {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "한"}});
  // The group answer may be separated by a comma; the result is the variable, the grouping field
  // and the list of chosen groups.
  Reply({"X", "G"}, "a,한");
  const kv::xbase::Value v = KVXASK("ManyGroup");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.Items()[0].Str(), "X");
  EXPECT_EQ(v.Items()[1].Str(), "G");
  ASSERT_EQ(v.Items()[2].Items().size(), 2u);
  EXPECT_EQ(v.Items()[2].Items()[1].Str(), kv::sys::Utf8ToCp949("한"));
  // Oneway2 needs three groups.
  KVXASK("Oneway2");
  EXPECT_TRUE(AVAR.empty());
  EXPECT_EQ(boxes_.back().text, "Select 3 or more groups");
  Reply({"X", "G"}, "a zz");
  KVXASK("ManyGroup");
  EXPECT_EQ(boxes_.back().text, "Group doesn't exist!");
  // The missing group name is shown as the box title.
  EXPECT_EQ(boxes_.back().title, "zz");
}

// McNemar needs b + c >= 10, the binomial test b + c < 10.
TEST_F(SelectTest, McNemarAndBinomialBoundaries) {
  struct {
    const char* key;
    int b, c;
    bool ok;
    const char* message;
  } const rows[] = {
      {"McNemar", 5, 4, false, "Select Binomial test, instead."},
      {"McNemar", 5, 5, true, ""},
      {"binom", 5, 5, false, "Select McNemar test, instead."},
      {"binom", 5, 4, true, ""},
  };
  for (const auto& r : rows) {
    // Fifteen records per row of the table; b + c is 9 or 10, one on each side of the boundary.
    Pairs(15, r.b, r.c);
    boxes_.clear();
    Reply({"A", "B"});
    KVXASK(r.key);
    // An accepted selection fills AVAR; a refused one leaves it empty with a single box naming the
    // other test.
    EXPECT_EQ(!AVAR.empty(), r.ok) << r.key << r.b << r.c;
    if (!r.ok) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, r.message);
    }
    EXPECT_TRUE(StrayIndexes().empty());
  }
}

TEST_F(SelectTest, FisherCountsFilledPairsPastTwentyRecords) {
  // 25 records of which 18 have both fields filled pass; 21 filled are refused.
  for (int filled : {18, 21}) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 25; ++i) {
      // Filled rows alternate yes and no in both fields; the others leave A empty, so only the
      // first filled rows count as pairs.
      if (i < filled) rows.push_back({"1", i % 2 ? "yes" : "no", i % 3 ? "yes" : "no"});
      else rows.push_back({"1", "", "no"});
    }
    Table("X:N:8:2,A:C:4:0,B:C:4:0", rows);
    boxes_.clear();
    Reply({"A", "B"});
    KVXASK("Fisher");
    // 18 filled pairs stay under the limit although the table has 25 records; 21 go over it.
    EXPECT_EQ(AVAR.empty(), filled > 20);
    if (filled > 20) EXPECT_EQ(boxes_.at(0).text, "Total numbers are greater than 20.");
  }
}

// "twoN" leaves its complete-case index open for the caller; "SM" refuses four complete cases.
TEST_F(SelectTest, TwoNumericFieldsKeepTheirIndex) {
  // Rows 2 and 5 hold a 0, so four of the six rows are complete cases, which is the count returned
  // first.
  Table("X:N:8:2,Y:N:8:2", {{"1", "2"}, {"0", "3"}, {"4", "5"}, {"6", "7"}, {"8", "0"}, {"2", "9"}});
  Reply({"X", "Y"});
  const kv::xbase::Value v = KVXASK("twoN");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.Items()[0].Num(), 4.0);
  const std::string index = v.Items()[1].Str();
  kv::xbase::TWorkArea& area = *ACTIVEAREA();
  // The returned index is still active on the work area and holds only the four complete cases.
  EXPECT_EQ(kv::xbase::OrdKeyCount(area), 4);
  kv::xbase::OrdListClear(area);
  // The caller owns the index from "twoN", so the test closes and erases it itself before the next
  // check.
  kv::shell::KV_ERASE(index);
  KVXASK("SM");
  EXPECT_TRUE(AVAR.empty());
  EXPECT_EQ(boxes_.back().text, "Sample number is too small!");
  EXPECT_TRUE(StrayIndexes().empty());
  EXPECT_EQ(kv::xbase::OrdCount(area), 0);
}

TEST_F(SelectTest, RegressionDiagnosticsKeepTheirIndex) {
  // Rows 2 and 4 hold a 0, leaving three complete cases, the count returned at position 2.
  Table("X:N:8:2,Z:N:8:2,Y:N:8:2", {{"1", "2", "3"}, {"2", "0", "4"}, {"3", "1", "5"}, {"4", "2", "0"}, {"5", "3", "6"}});
  Reply({"X", "Z"}, "Y");
  const kv::xbase::Value v = KVXASK("mregr_dx");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.Items()[0].Str(), "Y");
  EXPECT_EQ(v.Items()[2].Num(), 3.0);
  // The dependent field answered as Y is placed last in AVAR, after the independents.
  EXPECT_EQ(AVAR, (std::vector<std::string>{"X", "Z", "Y"}));
  kv::xbase::OrdListClear(*ACTIVEAREA());
  // As with "twoN", the index named at position 3 is the caller's to close and erase.
  kv::shell::KV_ERASE(v.Items()[3].Str());
  // A second table file with one zero row leaves two complete cases, which are refused.
  Table("X:N:8:2,Z:N:8:2,Y:N:8:2", {{"1", "2", "3"}, {"2", "0", "4"}, {"3", "1", "0"}}, "T2.DBF");
  KVXASK("mregr_dx");
  EXPECT_TRUE(AVAR.empty());
  EXPECT_EQ(boxes_.back().text, "Sample number is too small!");
  EXPECT_TRUE(StrayIndexes().empty());
}

TEST_F(SelectTest, TwoGroupsOfANumericField) {
  Table("X:N:8:2,G:C:4:0", {{"1", "a"}, {"2", "b"}, {"3", "c"}});
  Reply({"X", "G"}, "a c");
  // Naming two of the three groups returns just those two, in the order answered.
  const kv::xbase::Value v = KVXASK("TwoCN");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.Items().size(), 2u);
  EXPECT_EQ(v.Items()[1].Str(), "c");
  // With three groups present an empty answer cannot pick two, so the selection is refused.
  Reply({"X", "G"}, "");  // three groups: two must be named
  KVXASK("TwoCN");
  EXPECT_TRUE(AVAR.empty());
  EXPECT_EQ(boxes_.back().text, "Select two different groups.");
}

TEST_F(SelectTest, CrossTableCorrelationAndCochranAnswers) {
  Table("X:N:8:2,Y:N:8:2,A:C:4:0,B:C:4:0,C:C:4:0,D:C:4:0",
        {{"1", "2", "y", "n", "y", "a"}, {"2", "3", "n", "y", "y", "b"}, {"3", "1", "n", "n", "n", "c"}});
  Reply({"A", "B"}, "3");
  // The answer is returned as a number for "freq2".
  EXPECT_EQ(KVXASK("freq2").Num(), 3.0);
  EXPECT_EQ(AVAR, (std::vector<std::string>{"A", "B"}));
  Reply({"A", "B", "C"}, "2");
  const kv::xbase::Value f3 = KVXASK("freq3");
  ASSERT_TRUE(f3.IsArray());
  EXPECT_EQ(f3.Items()[1].Str(), "C");
  // Naming A twice leaves fewer than three different fields, which "freq3" refuses.
  Reply({"A", "A", "C"});
  KVXASK("freq3");
  EXPECT_EQ(boxes_.back().text, "Select three variable fields.");
  Reply({"X", "Y"}, "2");
  EXPECT_EQ(KVXASK("corr").Num(), 2.0);
  // A mix of numeric and character fields is refused by "corr".
  Reply({"X", "A"});  // one character field among numeric ones
  KVXASK("corr");
  EXPECT_TRUE(AVAR.empty());
  EXPECT_EQ(boxes_.back().text, "Enter all numeric or two character variables.");
  Reply({"A", "B", "C"}, "y");
  // The answer for "Cochran" must be a value found in the chosen fields and is returned as given.
  EXPECT_EQ(KVXASK("Cochran").Str(), "y");
  Reply({"A", "B", "C"}, "x");
  KVXASK("Cochran");
  EXPECT_EQ(boxes_.back().text, "Group name is incorrect.");
  // D holds three different values, a, b and c, so it cannot be a two-valued field.
  Reply({"A", "D", "C"}, "y");
  KVXASK("Cochran");
  EXPECT_EQ(boxes_.back().text, "This test requires only two groups!");
  Reply({"A", "B"}, "y");
  KVXASK("Cochran");
  // The message keeps its two spaces, compared literally.
  EXPECT_EQ(boxes_.back().text, "This test requires  3 or more character variables");
  EXPECT_TRUE(StrayIndexes().empty());
}

TEST_F(SelectTest, TextHelpers) {
  // Commas and runs of spaces both split; an empty string gives one empty item rather than none.
  EXPECT_EQ(CHAR2ARRAY("A, B  C"), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(CHAR2ARRAY(""), (std::vector<std::string>{""}));
  // Items are trimmed and joined by one space, and the result is padded out to 254 characters.
  EXPECT_EQ(ARRAY2CHAR({" A", "B "}).substr(0, 5), "A B  ");
  EXPECT_EQ(ARRAY2CHAR({"A"}).size(), 254u);
  EXPECT_EQ(SELECT2VAR(3, {"b"}, {"A", "B", "C"}), (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(ISSAFEFIELDNAME("X_1"));
  EXPECT_TRUE(ISSAFEFIELDNAME(kv::sys::Utf8ToCp949("키")));
  EXPECT_FALSE(ISSAFEFIELDNAME("X)+Y"));
  // A field name may hold letters, digits, an underscore or CP949 Korean, but not an operator or a
  // leading digit.
  EXPECT_FALSE(ISSAFEFIELDNAME("1X"));
}

}  // namespace
}  // namespace kv::stats::testing
