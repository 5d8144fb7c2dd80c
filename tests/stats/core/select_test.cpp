// The selection logic without its windows: the keyword table, the dialog seam's replies, the data checks
// and their messages, and the temporary indexes they leave or remove.
#include <functional>

#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "common/files.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/proc_run.h"
#include "stats/core/select_checks.h"
#include "stats/core/select_keywords.h"
#include "tests/stats/core/run_fixture.h"

namespace kv::stats::testing {
namespace {

using kv::common::AVAR;
using kv::common::VAR_NUM;

class SelectTest : public RunFixture {
 protected:
  // Two character fields A, B of n records each, the first b of them (a1, b2), the next c (a2, b1), the
  // rest (a1, b1).
  void Pairs(int n, int b, int c) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < n; ++i) {
      if (i < b) rows.push_back({"1", "yes", "no"});
      else if (i < b + c) rows.push_back({"2", "no", "yes"});
      else rows.push_back({"3", "yes", "yes"});
    }
    Table("X:N:8:2,A:C:4:0,B:C:4:0", rows);
  }
};

// Every keyword of the selection front end: its field filter and its dialog. The design and model
// keywords are in DesignAndModelKeywordsAnswerNothingYet.
TEST_F(SelectTest, KeywordTableGivesFilterAndDialog) {
  struct {
    const char* key;
    const char* filter;
    const char* dialog;
  } const rows[] = {
      {"desc", "N", "AskBox"},         {"freq", "CL", "AskBox"},        {"symmetry", "N", "AskBox"},
      {"comp", "NC", "AskBox"},        {"variance", "N", "AskBox"},     {"freq2", "C", "AskFreq2"},
      {"freq3", "C", "AskFreq3"},      {"grpdes", "N", "AskBox2"},      {"dscr", "N", "AskBox2"},
      {"one x2", "C", "AskOne"},       {"runs", "C", "AskOne"},         {"ks", "N", "AskOne"},
      {"dist", "N", "AskOne"},         {"Stuart", "N", "AskOne"},       {"corr", "NC", "AskCorr"},
      {"Corr_P", "N", "AskPCor"},      {"YCorr", "N", "AskCorr3"},      {"regr", "N", "AskTwo"},
      {"twoPair", "N", "AskPair"},     {"twoN", "N", "AskPair"},        {"SM", "N", "AskPair"},
      {"KD", "N", "AskPair"},          {"TwoCN", "NC", "AskTwo2"},      {"chi2", "C", "AskTwoC"},
      {"Fisher", "C", "AskTwoC"},      {"McNemar", "C", "AskTwoC"},     {"binom", "C", "AskTwoC"},
      {"trend", "C", "AskTwoC"},       {"G Test", "C", "AskTwoC"},      {"MH Trend", "C", "AskTwoC"},
      {"Cochran", "C", "Cochran"},     {"mregr", "NC", "AskLogit"},     {"mregr_dx", "N", "AskMR"},
      {"Oneway1", "N", "AskMany"},     {"Twoway0", "N", "AskMany"},     {"KW1", "N", "AskMany"},
      {"FM", "N", "AskMany"},          {"Pearson", "N", "AskMany"},     {"Corr_K", "N", "AskMany"},
      {"Reliable", "N", "AskMany"},    {"JK1", "N", "AskMany"},         {"ManyNum", "N", "AskMany"},
      {"Oneway2", "NC", "AskMany2"},   {"KW2", "NC", "AskMany2"},       {"JK2", "NC", "AskMany2"},
      {"ManyGroup", "NC", "AskMany2"}, {"Kappa", "C", "AskMany"},       {"GrpDes2", "NC", "Anova2Way"},
      {"nonsense", "NC", ""},          {"Desc", "NC", ""},  // case counts
  };
  for (const auto& r : rows) {
    const TKeywordInfo info = KEYWORDINFO(r.key);
    EXPECT_EQ(info.cFilter, r.filter) << r.key;
    EXPECT_EQ(info.cDialog, r.dialog) << r.key;
    EXPECT_EQ(info.lHandled, *r.dialog != '\0') << r.key;
  }
}

TEST_F(SelectTest, NoFieldOfTheTypeIsTold) {
  Table("A:C:4:0", {{"x"}});
  Reply({"A"});
  EXPECT_TRUE(KVXASK("desc").IsNil());
  EXPECT_TRUE(AVAR.empty());
  EXPECT_TRUE(requests_.empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "numeric variables are needed.");
  EXPECT_EQ(boxes_[0].title, "Statistical Variables");
  Lang(1);
  KVXASK("desc");
  EXPECT_EQ(boxes_.back().text, "숫자 변수가 요구됩니다.");
  EXPECT_EQ(boxes_.back().title, "통계 변수");
}

TEST_F(SelectTest, ReplyIsCheckedAgainstTheOfferedFields) {
  Table("X:N:8:2,Y:N:8:2,A:C:4:0", {{"1", "2", "a"}});
  Reply({"x", "Y"});
  EXPECT_TRUE(KVXASK("desc").IsNil());
  EXPECT_EQ(AVAR, (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(VAR_NUM, 2);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].aOffered, (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(requests_[0].cDialog, "AskBox");
  // A name the list does not hold is refused as the entry's validation refuses it.
  Reply({"X", "A"});  // a character field is not offered for "desc"
  KVXASK("desc");
  EXPECT_TRUE(AVAR.empty());
  EXPECT_EQ(boxes_.back().text, "Incorrect field type!");
  EXPECT_EQ(boxes_.back().title, "A");
  Reply({"NOSUCHFIELD1"});
  KVXASK("desc");
  EXPECT_EQ(boxes_.back().text, "Field doesn't exist!");
  EXPECT_EQ(boxes_.back().title, "NOSUCHFIEL");
  reply_.reset();  // Cancel
  KVXASK("desc");
  EXPECT_TRUE(AVAR.empty());
}

TEST_F(SelectTest, GroupValuesInIndexOrderWithoutEmpties) {
  Table("G:C:6:0,X:N:8:2", {{"b", "1"}, {"", "2"}, {"a", "3"}, {"한", "4"}, {"b", "5"}, {"O'K", "6"}});
  EXPECT_EQ(SHOWNGROUPS("G"), (std::vector<std::string>{"O'K", "a", "b", kv::sys::Utf8ToCp949("한")}));
  EXPECT_TRUE(StrayIndexes().empty());
}

TEST_F(SelectTest, MoreThan4096GroupsAreRefused) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 4097; ++i) rows.push_back({std::to_string(i), "1", i % 2 ? "p" : "q"});
  Table("G:C:6:0,X:N:8:2,H:C:4:0", rows);
  EXPECT_TRUE(SHOWNGROUPS("G").empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too large!");
  EXPECT_EQ(boxes_[0].title, "Statistical Error");
  // Every check that counts groups says it once, without a second refusal after it, and takes nothing:
  // a grouped comparison must not go on as if the group field were a second sample.
  struct {
    const char* key;
    std::vector<std::string> vars;
    const char* answer;
  } const cases[] = {
      {"runs", {"G"}, ""},          {"one x2", {"G"}, ""},           {"TwoCN", {"X", "G"}, ""},
      {"ManyGroup", {"X", "G"}, "1 2"}, {"Cochran", {"G", "H", "H"}, "p"}, {"McNemar", {"G", "H"}, ""},
      {"trend", {"H", "G"}, ""},    {"MH Trend", {"G", "H"}, ""},    {"GrpDes2", {"X", "G", "H"}, ""},
  };
  for (const auto& c : cases) {
    Reply(c.vars, c.answer);
    boxes_.clear();
    EXPECT_TRUE(KVXASK(c.key).IsNil()) << c.key;
    EXPECT_TRUE(AVAR.empty()) << c.key;
    ASSERT_EQ(boxes_.size(), 1u) << c.key;
    EXPECT_EQ(boxes_[0].text, "Sample number is too large!") << c.key;
  }
  EXPECT_TRUE(StrayIndexes().empty());
}

TEST_F(SelectTest, ManyGroupAnswer) {
  Table("X:N:8:2,G:C:6:0", {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "한"}});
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
    Pairs(15, r.b, r.c);
    boxes_.clear();
    Reply({"A", "B"});
    KVXASK(r.key);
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
      if (i < filled) rows.push_back({"1", i % 2 ? "yes" : "no", i % 3 ? "yes" : "no"});
      else rows.push_back({"1", "", "no"});
    }
    Table("X:N:8:2,A:C:4:0,B:C:4:0", rows);
    boxes_.clear();
    Reply({"A", "B"});
    KVXASK("Fisher");
    EXPECT_EQ(AVAR.empty(), filled > 20);
    if (filled > 20) {
      EXPECT_EQ(boxes_.at(0).text, "Total numbers are greater than 20.");
    }
  }
}

// "twoN" leaves its complete-case index open for the caller; "SM" refuses four complete cases.
TEST_F(SelectTest, TwoNumericFieldsKeepTheirIndex) {
  Table("X:N:8:2,Y:N:8:2", {{"1", "2"}, {"0", "3"}, {"4", "5"}, {"6", "7"}, {"8", "0"}, {"2", "9"}});
  Reply({"X", "Y"});
  const kv::xbase::Value v = KVXASK("twoN");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.Items()[0].Num(), 4.0);
  const std::string index = v.Items()[1].Str();
  kv::xbase::TWorkArea& area = *ACTIVEAREA();
  EXPECT_EQ(kv::xbase::OrdKeyCount(area), 4);
  kv::xbase::OrdListClear(area);
  kv::common::KV_ERASE(index);
  KVXASK("SM");
  EXPECT_TRUE(AVAR.empty());
  EXPECT_EQ(boxes_.back().text, "Sample number is too small!");
  EXPECT_TRUE(StrayIndexes().empty());
  EXPECT_EQ(kv::xbase::OrdCount(area), 0);
}

// The complete-case minimum of each two-variable check: rank correlation (SM) needs 5, Kendall (KD) 4,
// the paired rank tests (twoN) none.
TEST_F(SelectTest, CompleteCaseMinimumOfTheTwoVariableChecks) {
  struct {
    const char* key;
    int complete;
    bool ok;
  } const rows[] = {
      {"SM", 4, false}, {"SM", 5, true}, {"KD", 3, false}, {"KD", 4, true}, {"twoN", 0, true}, {"twoN", 1, true},
  };
  int serial = 0;
  for (const auto& r : rows) {
    std::vector<std::vector<std::string>> recs;
    for (int i = 0; i < 8; ++i) recs.push_back({std::to_string(i + 1), i < r.complete ? "2" : "0"});
    kv::xbase::TWorkArea& area = Table("X:N:8:2,Y:N:8:2", recs, "C" + std::to_string(++serial) + ".DBF");
    area.GoTo(6);
    Reply({"X", "Y"});
    boxes_.clear();
    const kv::xbase::Value v = KVXASK(r.key);
    EXPECT_EQ(!AVAR.empty(), r.ok) << r.key << r.complete;
    if (r.ok) {
      ASSERT_TRUE(v.IsArray());
      EXPECT_EQ(v.Items()[0].Num(), r.complete);
      EXPECT_EQ(kv::xbase::OrdKeyCount(area), r.complete);
      kv::xbase::OrdListClear(area);
      kv::common::KV_ERASE(v.Items()[1].Str());
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
      EXPECT_EQ(area.RecNo(), 6);
    }
    EXPECT_TRUE(StrayIndexes().empty()) << r.key;
  }
}

// Asked for the count alone, the pair checks decide as they do with their index but build none: the
// answer is {count, ""}, the record stays and no index file is opened or left behind.
TEST_F(SelectTest, CompleteCaseCheckWithoutItsIndex) {
  struct {
    const char* key;
    int complete;
    bool ok;
  } const rows[] = {
      {"SM", 4, false}, {"SM", 5, true}, {"KD", 3, false}, {"KD", 4, true}, {"twoN", 0, true}, {"twoN", 7, true},
  };
  int serial = 0;
  for (const auto& r : rows) {
    std::vector<std::vector<std::string>> recs;
    for (int i = 0; i < 8; ++i) recs.push_back({std::to_string(i + 1), i < r.complete ? "2" : "0"});
    kv::xbase::TWorkArea& area = Table("X:N:8:2,Y:N:8:2", recs, "N" + std::to_string(++serial) + ".DBF");
    area.GoTo(6);
    Reply({"X", "Y"});
    boxes_.clear();
    const kv::xbase::Value v = KVXASK(r.key, TCaseIndex::CountOnly);
    EXPECT_EQ(!AVAR.empty(), r.ok) << r.key << r.complete;
    if (r.ok) {
      ASSERT_TRUE(v.IsArray());
      EXPECT_EQ(v.Items()[0].Num(), r.complete);
      EXPECT_EQ(v.Items()[1].Str(), "");
      EXPECT_TRUE(boxes_.empty());
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
    }
    EXPECT_EQ(area.RecNo(), 6);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty()) << r.key;
  }
}

TEST_F(SelectTest, RegressionDiagnosticsKeepTheirIndex) {
  Table("X:N:8:2,Z:N:8:2,Y:N:8:2", {{"1", "2", "3"}, {"2", "0", "4"}, {"3", "1", "5"}, {"4", "2", "0"}, {"5", "3", "6"}});
  Reply({"X", "Z"}, "Y");
  const kv::xbase::Value v = KVXASK("mregr_dx");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.Items()[0].Str(), "Y");
  EXPECT_EQ(v.Items()[2].Num(), 3.0);
  EXPECT_EQ(AVAR, (std::vector<std::string>{"X", "Z", "Y"}));
  kv::xbase::OrdListClear(*ACTIVEAREA());
  kv::common::KV_ERASE(v.Items()[3].Str());
  Table("X:N:8:2,Z:N:8:2,Y:N:8:2", {{"1", "2", "3"}, {"2", "0", "4"}, {"3", "1", "0"}}, "T2.DBF");
  KVXASK("mregr_dx");
  EXPECT_TRUE(AVAR.empty());
  EXPECT_EQ(boxes_.back().text, "Sample number is too small!");
  EXPECT_TRUE(StrayIndexes().empty());
}

TEST_F(SelectTest, TwoGroupsOfANumericField) {
  Table("X:N:8:2,G:C:4:0", {{"1", "a"}, {"2", "b"}, {"3", "c"}});
  Reply({"X", "G"}, "a c");
  const kv::xbase::Value v = KVXASK("TwoCN");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.Items().size(), 2u);
  EXPECT_EQ(v.Items()[1].Str(), "c");
  Reply({"X", "G"}, "");  // three groups: two must be named
  KVXASK("TwoCN");
  EXPECT_TRUE(AVAR.empty());
  EXPECT_EQ(boxes_.back().text, "Select two different groups.");
}

TEST_F(SelectTest, CrossTableCorrelationAndCochranAnswers) {
  Table("X:N:8:2,Y:N:8:2,A:C:4:0,B:C:4:0,C:C:4:0,D:C:4:0",
        {{"1", "2", "y", "n", "y", "a"}, {"2", "3", "n", "y", "y", "b"}, {"3", "1", "n", "n", "n", "c"}});
  Reply({"A", "B"}, "3");
  EXPECT_EQ(KVXASK("freq2").Num(), 3.0);
  EXPECT_EQ(AVAR, (std::vector<std::string>{"A", "B"}));
  Reply({"A", "B", "C"}, "2");
  const kv::xbase::Value f3 = KVXASK("freq3");
  ASSERT_TRUE(f3.IsArray());
  EXPECT_EQ(f3.Items()[1].Str(), "C");
  Reply({"A", "A", "C"});
  KVXASK("freq3");
  EXPECT_EQ(boxes_.back().text, "Select three variable fields.");
  Reply({"X", "Y"}, "2");
  EXPECT_EQ(KVXASK("corr").Num(), 2.0);
  Reply({"X", "A"});  // one character field among numeric ones
  KVXASK("corr");
  EXPECT_TRUE(AVAR.empty());
  EXPECT_EQ(boxes_.back().text, "Enter all numeric or two character variables.");
  Reply({"A", "B", "C"}, "y");
  EXPECT_EQ(KVXASK("Cochran").Str(), "y");
  Reply({"A", "B", "C"}, "x");
  KVXASK("Cochran");
  EXPECT_EQ(boxes_.back().text, "Group name is incorrect.");
  Reply({"A", "D", "C"}, "y");
  KVXASK("Cochran");
  EXPECT_EQ(boxes_.back().text, "This test requires only two groups!");
  Reply({"A", "B"}, "y");
  KVXASK("Cochran");
  EXPECT_EQ(boxes_.back().text, "This test requires  3 or more character variables");
  EXPECT_TRUE(StrayIndexes().empty());
}

// The mode radio of the field-list dialog: named fields, all, all but the named ones, a range in either
// order; a choice that names nothing is refused.
TEST_F(SelectTest, FieldListModes) {
  Table("W:N:8:2,X:N:8:2,A:C:4:0,Y:N:8:2,Z:N:8:2", {{"1", "2", "a", "3", "4"}});
  using V = std::vector<std::string>;
  struct {
    int mode;
    V names;
    const char *first, *last;
    V expected;  // empty: refused with "No field selected"
  } const rows[] = {
      {1, {"y", "W"}, "", "", {"Y", "W"}},
      {2, {}, "", "", {"W", "X", "Y", "Z"}},
      {3, {"X", "Z"}, "", "", {"W", "Y"}},
      {3, {"W", "X", "Y", "Z"}, "", "", {}},
      {4, {}, "X", "Z", {"X", "Y", "Z"}},
      {4, {}, "Z", "X", {"X", "Y", "Z"}},
      {4, {}, "Y", "Y", {"Y"}},
      {4, {"W"}, "X", "", {}},
      {1, {}, "X", "Z", {}},
      {7, {"Z"}, "", "", {"Z"}},  // an unknown mode reads as the named fields
  };
  for (const auto& r : rows) {
    Reply(r.names);
    reply_->nMode = r.mode;
    reply_->cFirst = r.first;
    reply_->cLast = r.last;
    boxes_.clear();
    VAR_NUM = -1;
    EXPECT_TRUE(KVXASK("desc").IsNil());
    EXPECT_EQ(AVAR, r.expected) << r.mode << " " << r.first << r.last;
    if (r.expected.empty()) {
      ASSERT_EQ(boxes_.size(), 1u) << r.mode;
      EXPECT_EQ(boxes_[0].kind, TMsgKind::Info);
      EXPECT_EQ(boxes_[0].text, "No field selected");
      EXPECT_EQ(VAR_NUM, -1);
    } else {
      EXPECT_TRUE(boxes_.empty());
      EXPECT_EQ(VAR_NUM, static_cast<int>(r.expected.size()));
    }
  }
  // The group-summary and correlation dialogs have modes 1-3.
  Reply({"W", "X", "Y", "Z"}, "A");
  reply_->nMode = 3;
  KVXASK("grpdes");
  EXPECT_TRUE(AVAR.empty());
  EXPECT_EQ(boxes_.back().text, "Select fields first");
  Reply({"W", "Y"}, "a");
  reply_->nMode = 3;
  EXPECT_EQ(KVXASK("grpdes").Str(), "A");
  EXPECT_EQ(AVAR, (V{"X", "Z"}));
  Reply({"W", "X", "Y", "A"});
  reply_->nMode = 3;  // one field left: not a correlation
  KVXASK("corr");
  EXPECT_TRUE(AVAR.empty());
  EXPECT_EQ(boxes_.back().text, "Select two or more variables");
  Reply({}, "1");
  reply_->nMode = 2;  // every field, the character one among the numeric ones
  KVXASK("corr");
  EXPECT_TRUE(AVAR.empty());
  EXPECT_EQ(boxes_.back().text, "Enter all numeric or two character variables.");
}

// Each dialog's refusal of OK in both languages, with its title. Table: three numeric fields, A and B two
// groups each but different ones, C one group, D three groups.
TEST_F(SelectTest, RefusalsInBothLanguages) {
  Table("X:N:8:2,Y:N:8:2,Z:N:8:2,A:C:4:0,B:C:4:0,C:C:4:0,D:C:4:0",
        {{"1", "2", "3", "y", "p", "k", "a"},
         {"2", "3", "1", "n", "q", "k", "b"},
         {"3", "1", "2", "y", "p", "k", "c"},
         {"4", "4", "4", "n", "q", "k", "a"}});
  using V = std::vector<std::string>;
  const char* kSel[] = {"Statistical Variables", "통계 변수"};
  struct {
    const char* key;
    V vars;
    const char* answer;
    const char *en, *ko;
    const char *titleEn, *titleKo;  // nullptr: the selection title
  } const rows[] = {
      {"desc", {}, "", "No field selected", "변수를 선택하십시오.", nullptr, nullptr},
      {"desc", {"X", "QQ"}, "", "Field doesn't exist!", "필드가 없습니다.", "QQ", "QQ"},
      {"grpdes", {"X"}, "", "Select fields first", "변수를 선택하십시오.", nullptr, nullptr},
      {"one x2", {}, "", "No field selected", "변수를 선택하십시오.", nullptr, nullptr},
      {"runs", {"C"}, "", "Group numbers should be more than one.", "둘 이상의 집단이 필요합니다.", nullptr, nullptr},
      {"runs", {"D"}, "", "The group numbers should be two.", "비교 집단이 둘이어야 합니다.", nullptr, nullptr},
      {"freq2", {"A", "A"}, "1", "Two or more character variables are needed.", "둘 이상의 집단 변수가 요구됩니다.",
       nullptr, nullptr},
      {"freq3", {"A", "B"}, "1", "Select three variable fields.", "세개의 변수를 선택하십시오.", nullptr, nullptr},
      {"corr", {"X"}, "", "Select two or more variables", "변수를 둘이상 선택하십시오.", "Variables", "통계변수"},
      {"corr", {"X", "A"}, "", "Enter all numeric or two character variables.",
       "숫자 변수 또는 두개의 집단 변수를 선택하십시오.", nullptr, nullptr},
      {"Corr_P", {"X", "X", "Y"}, "", "Select three different variables.", "3개의 다른 변수를 선택하십시오.", nullptr,
       nullptr},
      {"twoPair", {"X"}, "", "Select two variable field.", "두개의 변수를 선택하십시오.", nullptr, nullptr},
      {"TwoCN", {"A", "B"}, "", "Select Proportions test.", "비율 검정법을 선택하십시오.", nullptr, nullptr},
      {"TwoCN", {"X", "X"}, "", "Select two different variables.", "두개의 변수를 선택하십시오.", nullptr, nullptr},
      {"TwoCN", {"X", "D"}, "a a", "Select two different groups.", "두개의 집단을 선택하십시오.", nullptr, nullptr},
      {"chi2", {"A", "A"}, "", "Select two variable field.", "두개의 변수를 선택하십시오.", nullptr, nullptr},
      {"Fisher", {"A", "D"}, "", "Group numbers should be 2!", "집단 수가 둘이 아닙니다!", nullptr, nullptr},
      {"McNemar", {"A", "B"}, "", "Row and column groups should be same.", "행과 열의 집단이 동일해야 합니다.", nullptr,
       nullptr},
      {"trend", {"A", "B"}, "", "Select a binary and a categorical ordinal variable!",
       "이항변수와 명목형 순위변수를 선택하십시오!", nullptr, nullptr},
      {"MH Trend", {"A", "C"}, "", "Select categorical ordinal variables with more than 2 groups!",
       "3 집단 이상의 명목형 순위변수를 선택하십시오!", nullptr, nullptr},
      {"Cochran", {}, "y", "Select fields first.", "변수를 선택하십시오.", nullptr, nullptr},
      {"Cochran", {"A", "B", "C"}, "", "Select group first.", "집단을 선택하십시오.", nullptr, nullptr},
      {"Cochran", {"A", "C", "B"}, "y", "This test requires only two groups!", "집단의 수가 둘이 아닙니다.",
       "Statistical Error", "통계 처리 오류"},
      {"mregr", {}, "X", "Select variable fields right.", "변수를 올바르게 선택하십시오.", nullptr, nullptr},
      {"mregr_dx", {"X"}, "", "No field selected", "변수를 선택하십시오.", nullptr, nullptr},
      {"Oneway1", {"X", "Y"}, "", "Select 3 or more variables", "3 개 이상의 변수를 선택하십시오.", nullptr, nullptr},
      {"Kappa", {"A"}, "", "Select 2 or more variables", "2 개 이상의 변수를 선택하십시오.", nullptr, nullptr},
      {"Oneway2", {"X", "D"}, "a b", "Select 3 or more groups", "3 개 이상의 집단을 선택하십시오.", nullptr, nullptr},
      {"ManyGroup", {"X", "D"}, "a zz", "Group doesn't exist!", "집단이 없습니다.", "zz", "zz"},
  };
  kv::xbase::TWorkArea& area = *ACTIVEAREA();
  for (int lang : {2, 1}) {
    Lang(lang);
    for (const auto& r : rows) {
      Reply(r.vars, r.answer);
      boxes_.clear();
      area.GoTo(3);
      EXPECT_TRUE(KVXASK(r.key).IsNil()) << r.key;
      EXPECT_TRUE(AVAR.empty()) << r.key;
      EXPECT_EQ(area.RecNo(), 3) << r.key;
      EXPECT_EQ(kv::xbase::OrdCount(area), 0) << r.key;
      ASSERT_EQ(boxes_.size(), 1u) << r.key << " " << r.en;
      EXPECT_EQ(boxes_[0].text, lang == 2 ? r.en : r.ko) << r.key;
      const char* title = lang == 2 ? r.titleEn : r.titleKo;
      EXPECT_EQ(boxes_[0].title, title ? title : kSel[lang == 2 ? 0 : 1]) << r.key << " " << r.en;
    }
  }
  EXPECT_TRUE(StrayIndexes().empty());
}

// What a dialog needs before it opens: the dialog is never shown and the alert names the lack.
TEST_F(SelectTest, PreconditionsInBothLanguages) {
  struct {
    const char* key;
    const char* table;
    const char *en, *ko;
    const char* titleKo;  // nullptr: "통계 변수"
  } const rows[] = {
      {"grpdes", "X:N:8:2", "No Group fields to select", "집단 변수가 없습니다.", nullptr},
      {"freq2", "A:C:4:0", "Two or more character variables are needed.", "둘 이상의 집단 변수가 요구됩니다.", nullptr},
      {"freq3", "A:C:4:0,B:C:4:0", "Three or more character variables are needed.", "셋 이상의 집단 변수가 요구됩니다.",
       nullptr},
      {"corr", "X:N:8:2", "Two or more numeric variables are needed.", "둘 이상의 숫자 변수가 요구됩니다.", nullptr},
      {"Corr_P", "X:N:8:2,Y:N:8:2", "Three or more numeric variables are needed.", "셋 이상의 숫자 변수가 요구됩니다.",
       nullptr},
      {"twoPair", "X:N:8:2", "Two or more variables are needed.", "둘 이상의 변수가 요구됩니다.", nullptr},
      {"TwoCN", "X:N:8:2,Y:N:8:2", "No group variable to select", "집단 변수가 없습니다.", nullptr},
      {"TwoCN", "A:C:4:0,B:C:4:0", "No numeric variable to select", "숫자 변수가 없습니다..", nullptr},
      {"mregr", "X:N:8:2", "Two or more variables are needed.", "둘 이상의 변수가 요구됩니다.", nullptr},
      {"mregr", "A:C:4:0,B:C:4:0", "No dependent variable to select", "종속 변수가 없습니다..", nullptr},
      {"mregr_dx", "X:N:8:2,A:C:4:0", "Two or more numeric variables are needed.", "둘 이상의 숫자 변수가 요구됩니다.",
       nullptr},
      {"Oneway1", "X:N:8:2,Y:N:8:2", "3 or more numeric variables are needed.", "3 개 이상의 숫자 변수가 요구됩니다.",
       nullptr},
      {"Pearson", "X:N:8:2", "2 or more numeric variables are needed.", "2 개 이상의 숫자 변수가 요구됩니다.", nullptr},
      {"Kappa", "A:C:4:0", "2 or more character variables are needed.", "2 개 이상의 집단 변수가 요구됩니다.", nullptr},
      {"Oneway2", "X:N:8:2", "Two or more variables are needed.", "둘 이상의 변수가 요구됩니다.", "통계 변수 입력"},
      {"ManyGroup", "X:N:8:2,Y:N:8:2", "No group variable to select", "집단 변수가 없습니다.", nullptr},
      {"GrpDes2", "X:N:8:2,A:C:4:0", "Three or more variables are needed.", "셋 이상의 변수가 요구됩니다.", nullptr},
  };
  int serial = 0;
  for (const auto& r : rows) {
    Table(r.table, {}, "P" + std::to_string(++serial) + ".DBF");
    for (int lang : {2, 1}) {
      Lang(lang);
      Reply({"X", "A"});
      boxes_.clear();
      requests_.clear();
      EXPECT_TRUE(KVXASK(r.key).IsNil()) << r.key;
      EXPECT_TRUE(requests_.empty()) << r.key;
      ASSERT_EQ(boxes_.size(), 1u) << r.key;
      EXPECT_EQ(boxes_[0].text, lang == 2 ? r.en : r.ko) << r.key << " " << r.table;
      EXPECT_EQ(boxes_[0].title, lang == 2 ? "Statistical Variables" : (r.titleKo ? r.titleKo : "통계 변수")) << r.key;
    }
  }
}

// The multiple regression's dialog: a numeric dependent and predictors in two lists, numeric and
// character; AVAR holds them all so that an empty AVAR still means cancel.
TEST_F(SelectTest, RegressionPredictorsInTwoLists) {
  Table("Y:N:8:2,X:N:8:2,Z:N:8:2,A:C:4:0,B:C:4:0", {{"1", "2", "3", "a", "p"}});
  using V = std::vector<std::string>;
  struct {
    V nums, chars;
    const char* dep;
    const char* refusal;  // nullptr: accepted
    const char* title;
  } const rows[] = {
      {{"x", "Z"}, {"B"}, "y", nullptr, nullptr},
      {{"X"}, {}, "Y", nullptr, nullptr},
      {{}, {"A", "B"}, "Z", nullptr, nullptr},
      {{"X"}, {}, "", "Select variable fields right.", "Statistical Variables"},
      {{"X"}, {}, "A", "Select variable fields right.", "Statistical Variables"},  // not a numeric dependent
      {{}, {}, "Y", "Select variable fields right.", "Statistical Variables"},
      {{"X", "Y"}, {}, "Y", "Select variable fields right.", "Statistical Variables"},  // the dependent again
      {{"X", "X"}, {}, "Y", "Select variable fields right.", "Statistical Variables"},
      {{"X", "A"}, {}, "Y", "Incorrect field type!", "A"},  // a character field in the numeric list
      {{"X"}, {"Z"}, "Y", "Incorrect field type!", "Z"},
  };
  for (const auto& r : rows) {
    Reply(r.nums, r.dep);
    for (const std::string& c : r.chars) reply_->aVar2.push_back(c);
    boxes_.clear();
    VAR_NUM = -1;
    const kv::xbase::Value v = KVXASK("mregr");
    if (!r.refusal) {
      EXPECT_TRUE(boxes_.empty()) << r.dep;
      ASSERT_TRUE(v.IsChar());
      EXPECT_EQ(v.Str(), kv::xbase::UPPER(r.dep));
      ASSERT_EQ(kv::common::AVAR2.size(), 2u);
      V nums, all;
      for (const std::string& n : r.nums) nums.push_back(kv::xbase::UPPER(n));
      all = nums;
      all.insert(all.end(), r.chars.begin(), r.chars.end());
      EXPECT_EQ(kv::common::AVAR2[0], nums);
      EXPECT_EQ(kv::common::AVAR2[1], r.chars);
      EXPECT_EQ(AVAR, all);
      EXPECT_EQ(VAR_NUM, 2);
    } else {
      EXPECT_TRUE(v.IsNil());
      EXPECT_TRUE(AVAR.empty());
      EXPECT_TRUE(kv::common::AVAR2.empty());
      EXPECT_EQ(VAR_NUM, -1);
      ASSERT_EQ(boxes_.size(), 1u) << r.dep;
      EXPECT_EQ(boxes_[0].text, r.refusal);
      EXPECT_EQ(boxes_[0].title, r.title);
    }
  }
  EXPECT_EQ(requests_.back().cDialog, "AskLogit");
  EXPECT_EQ(requests_.back().cFilter, "NC");
  // Any later selection empties the two lists with AVAR.
  Reply({"X"}, "Y");
  KVXASK("mregr");
  Reply({"X"});
  KVXASK("desc");
  EXPECT_TRUE(kv::common::AVAR2.empty());
}

// The data-reduction and clustering dialogs: their answers, and the refusals of too few fields or of
// starting records that do not match the number of clusters.
TEST_F(SelectTest, ReductionAndClusteringDialogs) {
  Table("X:N:8:2,Y:N:8:2,Z:N:8:2,W:N:8:2,A:C:4:0", {{"1", "2", "3", "4", "a"}, {"2", "3", "1", "5", "b"}});
  struct {
    const char* key;
    std::vector<std::string> vars;
    const char* answer;
    const char* expected;  // the answer as text ("" for none), or the refusal's text
  } const rows[] = {
      {"PCA", {"X", "Y"}, "2", "2"},
      {"PCA", {"X"}, "1", "Select two or more variables"},
      {"Factor", {"X", "Y", "Z", "W"}, "2 3", "{2, 3, 0}"},
      {"Factor", {"X", "Y", "Z"}, "1 1 1", "Select four or more variables."},
      {"HClust", {"X", "Y"}, "", "{3, 0}"},
      {"HClust", {"X"}, "1 4", "{1, 4}"},
      {"KClust", {"X", "Y"}, "3 1 2 5", "{{1, 2, 5}, 3}"},
      {"KClust", {"X", "Y"}, "3 1 2", "Number of clusters and starting records differ."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.key) + " " + r.answer);
    boxes_.clear();
    Reply(r.vars, r.answer);
    const kv::xbase::Value v = KVXASK(r.key);
    std::function<std::string(const kv::xbase::Value&)> text = [&](const kv::xbase::Value& x) -> std::string {
      if (x.IsArray()) {
        std::string out = "{";
        for (std::size_t i = 0; i < x.Items().size(); ++i) out += (i ? ", " : "") + text(x.Items()[i]);
        return out + "}";
      }
      return x.IsNum() ? std::to_string(static_cast<long long>(x.Num())) : x.Str();
    };
    if (boxes_.empty()) {
      EXPECT_EQ(text(v), r.expected);
      EXPECT_EQ(AVAR.size(), r.vars.size());
    } else {
      EXPECT_EQ(boxes_[0].text, r.expected);
      EXPECT_TRUE(AVAR.empty());
    }
  }
}

// The keywords of the model dialogs: their field filter and precondition apply, then nothing is answered
// (no dialog, AVAR empty), as a cancel. The survival, Cox, decision and ROC keywords keep their filters
// and preconditions and are answered by their own dialogs (tests/stats/clinical).
TEST_F(SelectTest, DesignAndModelKeywordsAnswerNothingYet) {
  struct {
    const char* key;
    const char* filter;
    bool answered;  // by the clinical dialogs
  } const rows[] = {
      {"Life", "NC", true},  {"KM", "NC", true},     {"LogRank", "NC", true}, {"StLogRank", "NC", true},
      {"SVZ", "NC", true},   {"GWX", "NC", true},    {"COX", "NC", true},
      {"MH", "C", false},    {"MHT", "C", false},    {"DX", "C", true},       {"DXN", "NC", true},
      {"DXT", "NC", true},   {"DXSS", "C", true},    {"Odd", "NC", true},     {"PD", "C", true},
      {"PDT", "NC", true},   {"ROC", "NC", true},    {"ROC2", "NC", true},    {"ROC3", "NC", true},
  };
  Table("X:N:8:2,Y:N:8:2,A:C:4:0,B:C:4:0", {{"1", "2", "a", "p"}, {"2", "3", "b", "q"}});
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  area->GoTo(2);
  for (const auto& r : rows) {
    const TKeywordInfo info = KEYWORDINFO(r.key);
    EXPECT_EQ(info.cFilter, r.filter) << r.key;
    EXPECT_FALSE(info.lHandled) << r.key;
    if (r.answered) continue;
    Reply({"X", "A"}, "A");
    EXPECT_TRUE(KVXASK(r.key).IsNil()) << r.key;
    EXPECT_TRUE(AVAR.empty()) << r.key;
  }
  EXPECT_TRUE(requests_.empty());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(area->RecNo(), 2);
  // "GrpDes2", the one keyword of that family answered here, leaves VAR_NUM alone as they all do.
  VAR_NUM = -1;
  Reply({"X", "A", "B"});
  const kv::xbase::Value v = KVXASK("GrpDes2");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(AVAR, (std::vector<std::string>{"X", "A", "B"}));
  EXPECT_EQ(VAR_NUM, -1);
  requests_.clear();
  // On a table of dates only every list is empty: the alert and no dialog, except for the typed-table
  // keywords, whose dialogs need no field.
  Table("D:D:8:0", {}, "DATES.DBF");
  reply_.reset();
  for (const auto& r : rows) {
    boxes_.clear();
    EXPECT_TRUE(KVXASK(r.key).IsNil());
    const std::string key = r.key;
    if (key == "MHT" || key == "DXT" || key == "PDT" || key == "Odd") {
      EXPECT_TRUE(boxes_.empty()) << key;
      continue;
    }
    ASSERT_EQ(boxes_.size(), 1u) << key;
    EXPECT_EQ(boxes_[0].text, std::string(r.filter) == "N" ? "numeric variables are needed." : "character variables are needed.")
        << key;
  }
  EXPECT_EQ(requests_.size(), 3u);  // "DXT", "Odd" and "PDT" asked, and were cancelled
}

// The design dialogs: each answers its fields and the group values the procedure needs, and refuses a
// choice it cannot use with the dialog's message.
TEST_F(SelectTest, DesignKeywordsAnswerFieldsAndGroups) {
  Table("X:N:8:2,Y:N:8:2,A:C:4:0,B:C:4:0,C:C:4:0",
        {{"1", "2", "a", "p", "u"}, {"2", "3", "b", "q", "u"}, {"3", "1", "c", "p", "u"}});
  struct Case {
    const char* key;
    std::vector<std::string> vars;
    const char* answer;
    const char* dialog;
    std::vector<std::string> avar;
    const char* shape;  // the answer, flattened: arrays in braces
  };
  const std::vector<Case> cases = {
      {"Twoway1", {"X", "Y", "A"}, "", "Ask2WayN", {"X", "Y", "A"}, "{{X Y} A {a b c}}"},
      {"manova", {"A", "Y", "X"}, "", "Ask2WayN", {"Y", "X", "A"}, "{{Y X} A {a b c}}"},
      {"ranova", {"X", "Y", "B"}, "2", "Ask2WayR", {"X", "Y", "B"}, "{{X Y} B {p q} 2}"},
      {"Twoway2", {"X", "A", "B"}, "", "Anova2Way", {"X", "A", "B"}, "{X {B A} {a b c} {p q} 2}"},
      {"Nest", {"X", "A", "B"}, "", "AskNest", {"X", "A", "B"}, "{X {A B} {p q} {a b c}}"},
      {"manova2", {"A", "B", "X", "Y"}, "", "AskManova2", {"A", "B"}, "{{X Y} {p q}}"},
      {"ancova", {"X", "Y", "A"}, "", "Ancova", {"X", "Y", "A"}, "{X Y A {a b c}}"},
  };
  std::function<std::string(const kv::xbase::Value&)> flat = [&](const kv::xbase::Value& v) -> std::string {
    if (!v.IsArray()) return v.IsNum() ? std::to_string(static_cast<int>(v.Num())) : v.Str();
    std::string out = "{";
    for (const auto& x : v.Items()) out += (out.size() > 1 ? " " : "") + flat(x);
    return out + "}";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    requests_.clear();
    Reply(c.vars, c.answer);
    const kv::xbase::Value v = KVXASK(c.key);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].cDialog, c.dialog);
    EXPECT_EQ(flat(v), c.shape);
    EXPECT_EQ(AVAR, c.avar);
  }
  EXPECT_TRUE(boxes_.empty());
  // Refusals: a group field of one value, one numeric field, the same factor twice, covariate = response.
  const std::vector<std::pair<Case, const char*>> refused = {
      {{"Twoway1", {"X", "Y", "C"}, "", "", {}, ""}, "This test requires 2 or more groups."},
      {{"manova", {"X", "A"}, "", "", {}, ""}, "Select two or more variables."},
      {{"manova2", {"A", "A", "X", "Y"}, "", "", {}, ""}, "Select variable fields right."},
      {{"ancova", {"X", "X", "A"}, "", "", {}, ""}, "Select three different variables."},
      {{"Nest", {"X", "A", "C"}, "", "", {}, ""}, "Two or more groups are required."},
  };
  for (const auto& [c, box] : refused) {
    SCOPED_TRACE(c.key);
    boxes_.clear();
    Reply(c.vars, c.answer);
    EXPECT_TRUE(KVXASK(c.key).IsNil());
    EXPECT_TRUE(AVAR.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, box);
  }
}

// "TwoCN" answers {numeric field, group field} whichever combo held which; two numeric fields are two
// samples and answer no groups.
TEST_F(SelectTest, NumericAndGroupFieldsInEitherOrder) {
  Table("X:N:8:2,Y:N:8:2,G:C:4:0", {{"1", "2", "a"}, {"2", "3", "b"}});
  Reply({"G", "X"});
  kv::xbase::Value v = KVXASK("TwoCN");
  EXPECT_EQ(AVAR, (std::vector<std::string>{"X", "G"}));
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.Items().size(), 2u);
  Reply({"X", "Y"});
  v = KVXASK("TwoCN");
  EXPECT_TRUE(v.IsNil());
  EXPECT_EQ(AVAR, (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(VAR_NUM, 2);
  EXPECT_TRUE(boxes_.empty());
}

// AVAR's character fields: all numeric, or exactly two character fields, make a valid correlation.
TEST_F(SelectTest, CharacterFieldsOfTheSelection) {
  Table("X:N:8:2,Y:N:8:2,A:C:4:0,B:C:4:0,C:C:4:0", {});
  using V = std::vector<std::string>;
  struct {
    V avar;
    int nChar;
    bool valid;
  } const rows[] = {
      {{"X", "Y"}, 0, true}, {{"A", "B"}, 2, true}, {{"A"}, 1, false},
      {{"X", "A"}, 1, false}, {{"A", "B", "C"}, 3, false}, {{"X", "A", "B"}, 2, false},
  };
  for (const auto& r : rows) {
    AVAR = r.avar;
    EXPECT_EQ(CHARVARNO(), r.nChar) << r.avar.size();
    EXPECT_EQ(ISVALIDVAR(), r.valid) << r.avar.size();
  }
}

TEST_F(SelectTest, TextHelpers) {
  EXPECT_EQ(CHAR2ARRAY("A, B  C"), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(CHAR2ARRAY(""), (std::vector<std::string>{""}));
  // A dialog's reply: a picked value keeps its blanks, commas and quotes through the quoting and back.
  const std::vector<std::string> values = {"alive now", "A, B", "o'k\"", "\"q\" x", "12", "가 나"};
  std::string reply;
  for (const std::string& v : values) reply += ANSWERQUOTE(v) + " ";
  EXPECT_EQ(ANSWERTOKENS(reply), values);
  EXPECT_EQ(ANSWERQUOTE("12"), "12");
  EXPECT_EQ(ANSWERTOKENS("60  12,n"), (std::vector<std::string>{"60", "12", "n"}));
  EXPECT_EQ(ANSWERTOKENS(""), (std::vector<std::string>{""}));
  EXPECT_EQ(ARRAY2CHAR({" A", "B "}).substr(0, 5), "A B  ");
  EXPECT_EQ(ARRAY2CHAR({"A"}).size(), 254u);
  EXPECT_EQ(SELECT2VAR(3, {"b"}, {"A", "B", "C"}), (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(ISSAFEFIELDNAME("X_1"));
  EXPECT_TRUE(ISSAFEFIELDNAME(kv::sys::Utf8ToCp949("키")));
  EXPECT_FALSE(ISSAFEFIELDNAME("X)+Y"));
  EXPECT_FALSE(ISSAFEFIELDNAME("1X"));
  // Titles show the first 10 bytes of a typed value, never half a Hangul syllable.
  const std::string ko = kv::sys::Utf8ToCp949("가나다라마바");  // 12 bytes
  EXPECT_EQ(LEFTCHARS(ko, 10), ko.substr(0, 10));
  EXPECT_EQ(LEFTCHARS("a" + ko, 10), "a" + ko.substr(0, 8));
  EXPECT_EQ(LEFTCHARS("abc", 10), "abc");
  // Group names typed by the user: blanks and commas separate them, each must be a value exactly.
  EXPECT_TRUE(ISGROUP("", {}));
  EXPECT_TRUE(ISGROUP("a,b  a", {"a", "b"}));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(ISGROUP("a A", {"a", "b"}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, "A");
  EXPECT_FALSE(ISGROUP("a " + ko, {"a"}));  // titled with the first 10 bytes, whole syllables only
  EXPECT_EQ(boxes_.back().title, "가나다라마");
}

}  // namespace
}  // namespace kv::stats::testing
