// The comparison wizard: the whole decision table, from the selected fields (types and numbers of group
// values) and the option dialog's answers to the procedure that runs (told by its page) or the message
// shown instead; and the table as it was after every run.
#include <map>

#include "platform/xbase/order_list.h"
#include "shell/headless/dispatcher.h"
#include "stats/core/msg_box.h"
#include "stats/core/select_keywords.h"
#include "tests/stats/compare/compare_fixture.h"

namespace kv::stats::compare::testing {
namespace {

const char* const kHelpEn =
    "Sorry, there is no appropriate  statistical \rmethod in Korvex for Windows to analyze the\r"
    "data by hypothesis, no. of group, and scale.\r";

class CompWizardTest : public CompareFixture {
 protected:
  // X, Y, Z numeric; A, B, C two values each (y, n); D three (p, q, r); E one (e).
  kv::xbase::TWorkArea& WizardTable() {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 24; ++i) {
      rows.push_back({std::to_string(10 + (i * 7 % 11) * 0.5), std::to_string(11 + (i * 5 % 13) * 0.4),
                      std::to_string(9 + (i * 3 % 7) * 0.6), i % 2 ? "y" : "n", (i / 2) % 2 ? "y" : "n",
                      i % 3 == 0 ? "y" : "n", std::string(1, "pqr"[i % 3]), "e"});
    }
    return Table("X:N:8:2,Y:N:8:2,Z:N:8:2,A:C:2,B:C:2,C:C:2,D:C:2,E:C:2", rows);
  }
  // Runs "Comp" with the fields chosen and each option dialog answered by its name; the first line of the
  // page (trimmed), or "box: " and the message shown, or "(nothing)".
  std::string Comp(const std::vector<std::string>& fields, const std::map<std::string, std::string>& answers = {}) {
    pages_.clear();
    boxes_.clear();
    dialogs_.clear();
    SetAskSeam([&](const TAskRequest& r) -> std::optional<TAskReply> {
      dialogs_.push_back(r.cDialog);
      TAskReply reply;
      if (r.cKeyword == "comp") {
        reply.aVar = fields;
        return reply;
      }
      const auto it = answers.find(r.cDialog);
      if (it == answers.end()) return std::nullopt;
      reply.cAnswer = it->second;
      return reply;
    });
    kv::shell::TStatTable t;
    t.cAlias = "T";
    kv::shell::STATON("Comp", t);
    if (!pages_.empty()) {
      const std::string first = Page().substr(0, Page().find('\n'));
      return first.substr(first.find_first_not_of(' '));
    }
    if (!boxes_.empty()) return "box: " + boxes_[0].text;
    return "(nothing)";
  }
  std::vector<std::string> dialogs_;
};

// The selected fields, the option dialogs' answers, what ran (the first line of its page) or the message
// shown ("HELP": the no-method help), and the option dialogs asked after the field selection.
TEST_F(CompWizardTest, DecisionTable) {
  struct Case {
    std::vector<std::string> fields;
    std::map<std::string, std::string> answers;
    const char* outcome;
    std::vector<std::string> dialogs;
  };
  const std::vector<Case> cases = {
      {{"X"}, {{"AskComp1N", "1 1 12 1"}}, "One Sample T Test", {"AskComp1N"}},
      {{"X"}, {{"AskComp1N", "1 1 12 2 1.5"}}, "One Sample Z Test", {"AskComp1N"}},
      {{"X"}, {{"AskComp1N", "2 1 12"}}, "Wilcoxon Signed Rank test", {"AskComp1N"}},
      {{"X"}, {{"AskComp1N", "2 2 12"}}, "SIGN TEST", {"AskComp1N"}},
      {{"A"}, {{"AskComp1C", "2"}}, "RUNS TEST", {"AskComp1C"}},
      {{"D"}, {{"AskComp1C", "1"}, {"OneChiGrid", "8 8 8"}}, "CHI-SQUARE Goodness-of-Fit Test",
       {"AskComp1C", "OneChiGrid"}},
      {{"A", "B"}, {{"AskComp2C", "1"}}, "Cross Tabulation", {"AskComp2C"}},
      {{"A", "B"}, {{"AskComp2C", "2"}}, "McNemar Test", {"AskComp2C"}},
      {{"A", "D"}, {}, "Cross Tabulation", {}},
      {{"X", "Y"}, {{"AskComp2N", "1 1"}}, "Student's t-test", {"AskComp2N"}},
      {{"X", "Y"}, {{"AskComp2N", "1 2"}}, "Paired t-test", {"AskComp2N"}},
      {{"X", "Y"}, {{"AskComp2N", "2 2 1"}}, "Wilcoxon Signed Rank test", {"AskComp2N"}},
      {{"X", "Y"}, {{"AskComp2N", "2 2 2"}}, "SIGN TEST", {"AskComp2N"}},
      {{"X", "Y"}, {{"AskComp2N", "2 1"}}, "Mann-Whitney U (Wilcoxon Rank Sum) Test", {"AskComp2N"}},
      {{"X", "A"}, {{"AskComp2N", "1"}}, "Student's t-test", {"AskComp2N"}},
      {{"A", "X"}, {{"AskComp2N", "2"}}, "Mann-Whitney U (Wilcoxon Rank Sum) Test", {"AskComp2N"}},
      {{"X", "D"}, {{"AskComp2N", "1"}}, "Analysis of Variance (ANOVA) test", {"AskComp2N"}},
      {{"X", "D"}, {{"AskComp2N", "2"}}, "Kruskal-Wallis Test", {"AskComp2N"}},
      {{"X", "E"}, {}, "box: Error: The group number is only one!", {}},
      {{"A", "B", "C"}, {{"AskComp3C", "y"}}, "Cochran Q TEST", {"AskComp3C"}},
      {{"A", "B", "D"}, {{"AskComp3C", "y"}}, "HELP", {"AskComp3C"}},
      {{"D", "A", "B"}, {}, "box: Group numbers should be two.", {}},
      {{"X", "A", "D"}, {}, "Analysis of Variance (ANOVA) test", {}},
      {{"X", "Y", "D"}, {{"AskCmp3CN", "1 1"}}, "Two-Way Repeated Measures ANOVA", {"AskCmp3CN"}},
      {{"X", "Y", "D"}, {{"AskCmp3CN", "2 1"}}, "One-Way Multivariate Analysis of Variance (MANOVA)", {"AskCmp3CN"}},
      {{"X", "Y", "D"}, {{"AskCmp3CN", "1 2 Y"}}, "Analysis of Covariance: ANCOVA(ANACOVA)", {"AskCmp3CN"}},
      {{"X", "Y", "Z", "D"}, {{"AskCmp3CN", "1 2"}}, "HELP", {"AskCmp3CN"}},
      {{"X", "Y", "E"}, {}, "box: The group number is only one.", {}},
      {{"X", "Y", "A", "D"}, {}, "Two-Way Multivariate Analysis of Variance (MANOVA)", {}},
      {{"X", "Y", "Z"}, {{"AskComp2N", "1 2"}}, "One-Way Repeated Measures ANOVA", {"AskComp2N"}},
      {{"X", "Y", "Z"}, {{"AskComp2N", "1 1"}}, "Analysis of Variance (ANOVA) test", {"AskComp2N"}},
      {{"X", "Y", "Z"}, {{"AskComp2N", "2 2"}}, "Friedman test", {"AskComp2N"}},
      {{"X", "Y", "Z"}, {{"AskComp2N", "2 1"}}, "Kruskal-Wallis Test", {"AskComp2N"}},
      {{"X", "A", "B", "D"}, {}, "HELP", {}},
  };
  kv::xbase::TWorkArea& area = WizardTable();
  area.GoTo(6);
  for (const Case& c : cases) {
    std::string name;
    for (const auto& f : c.fields) name += f;
    SCOPED_TRACE(name);
    std::string got = Comp(c.fields, c.answers);
    if (got == "box: " + std::string(kHelpEn)) got = "HELP";
    EXPECT_EQ(got, c.outcome);
    EXPECT_EQ(std::vector<std::string>(dialogs_.begin() + 1, dialogs_.end()), c.dialogs);
    EXPECT_EQ(area.RecNo(), 6);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
  }
  EXPECT_TRUE(StrayIndexes().empty());
}

TEST_F(CompWizardTest, RowFactorAndRefusalsInsideTheDialogs) {
  WizardTable();
  // Two character fields and a number: the field with more group values (D, three) is the row factor.
  Comp({"X", "A", "D"});
  EXPECT_NE(Page().find("\nVariable:   Row - D  Col - A\n"), std::string::npos);
  // The no-method help is an information box with its own title.
  Comp({"X", "A", "B", "D"});
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].kind, TMsgKind::Info);
  EXPECT_EQ(boxes_[0].title, "Statistical Method Help");
  // A cancelled option dialog runs nothing.
  EXPECT_EQ(Comp({"X", "Y"}), "(nothing)");
  // One numeric field with a single value: the t option is refused by the dialog's check.
  kv::common::SYS_MIS = -9;
  Table("X:N:6:1,G:C:2", {{"4", "a"}, {"-9", "b"}, {"-9", "a"}});
  EXPECT_EQ(Comp({"X"}, {{"AskComp1N", "1 1 3 1"}}), "box: Sample number is too small!");
  EXPECT_TRUE(pages_.empty());
}

}  // namespace
}  // namespace kv::stats::compare::testing
