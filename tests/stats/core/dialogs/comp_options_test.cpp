// The comparison wizard's option dialogs as a user meets them: each opens with the first radio of every
// pair checked and only the radios its method uses active, and the test that runs is the one the user
// picked, with the value typed.
#include "tests/stats/core/dialogs/dialogs_fixture.h"

#include "shell/headless/dispatcher.h"

namespace kv::stats::dialogs::testing {
namespace {

class CompOptions : public DialogsFixture {
 protected:
  // X: 20 values, 5 below 50, one at 50, 14 above; Y and Z numeric; A, B, C two values each (y, n).
  void Fixture() {
    const int x[20] = {38, 42, 45, 47, 49, 50, 52, 53, 55, 56, 57, 58, 60, 61, 63, 64, 66, 70, 71, 75};
    std::vector<std::vector<std::string>> r;
    for (int i = 0; i < 20; ++i) {
      r.push_back({std::to_string(x[i]), std::to_string(40 + (i * 7 % 11) * 2.5), std::to_string(45 + (i * 3 % 7) * 1.5),
                   i % 2 ? "y" : "n", (i / 2) % 2 ? "y" : "n", i % 3 == 0 ? "y" : "n"});
    }
    Table("X:N:8:2,Y:N:8:2,Z:N:8:2,A:C:2,B:C:2,C:C:2", r);
  }
  // Runs "Comp" with the fields chosen; the option dialog is the real one, played by the script.
  void Comp(const std::vector<std::string>& fields) {
    pages_.clear();
    boxes_.clear();
    SetAskSeam([fields](const TAskRequest& r) -> std::optional<TAskReply> {
      if (r.cKeyword != "comp") return ASKWINDOW(r);
      TAskReply reply;
      reply.aVar = fields;
      return reply;
    });
    kv::shell::TStatTable t;
    t.cAlias = "T";
    kv::shell::STATON("Comp", t);
  }
  // Which of the ids are checked and which are active, as "101+ 102- ..." ('+' checked, '-' not, and '~'
  // after it when inactive).
  static Step Radios(std::vector<int> ids, std::string want) {
    return Look([ids, want](HWND dlg) {
      std::string got;
      for (int id : ids) {
        HWND b = win::GetDlgItem(dlg, id);
        got += (got.empty() ? "" : " ") + std::to_string(id) +
               (win::SendMessage(b, win::BM_GETCHECK) == win::BST_CHECKED ? "+" : "-") +
               (win::IsWindowEnabled(b) ? "" : "~");
      }
      EXPECT_EQ(got, want);
    });
  }
};

TEST_F(CompOptions, EachDialogOpensOnItsDefaultsAndRunsWhatWasPicked) {
  const auto T = &DialogsFixture::Type;
  const auto P = &DialogsFixture::Press;
  const auto C = &DialogsFixture::Choose;
  struct Case {
    std::vector<std::string> fields;
    std::vector<Step> steps;
    std::vector<std::string> inPage;  // the page's first line (trimmed) first
  };
  // References: R 4, x <- c(38,42,45,47,49,50,52,53,55,56,57,58,60,61,63,64,66,70,71,75)
  //   binom.test(5, 19)$p.value = 0.06356811523  (sign test against 50: 5 below, 14 above, one tie)
  //   t.test(x, mu = 50)$statistic = 2.977740431
  const std::vector<Case> cases = {
      {{"X"},
       {Radios({101, 102, 103, 104, 105, 106}, "101+ 102- 103+~ 104-~ 105+ 106-"),
        Look([](HWND d) { EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(d, 120))); }), P(102),
        Radios({103, 104, 105, 106}, "103+ 104- 105+~ 106-~"), P(104), T(110, "50"), P(1)},
       {"SIGN TEST", "N = 19", "P = 0.0636"}},
      {{"X"}, {T(110, "50"), P(1)}, {"One Sample T Test", "2.9777"}},
      {{"X"}, {P(106), Look([](HWND d) { EXPECT_TRUE(win::IsWindowEnabled(win::GetDlgItem(d, 120))); }),
               T(110, "50"), T(120, "10"), P(1)},
       {"One Sample Z Test"}},
      {{"A"}, {Radios({101, 102}, "101+ 102-"), P(102), P(1)}, {"RUNS TEST"}},
      {{"A", "B"}, {Radios({101, 102}, "101+ 102-"), P(102), P(1)}, {"McNemar Test"}},
      {{"A", "B"}, {P(1)}, {"Cross Tabulation"}},
      {{"X", "Y"},
       {Radios({101, 103, 105}, "101+ 103+ 105+~"), P(102), P(104), Radios({105, 106}, "105+ 106-"), P(106), P(1)},
       {"SIGN TEST"}},
      {{"X", "Y"}, {P(104), P(1)}, {"Paired t-test"}},
      {{"X", "Y"}, {P(102), P(1)}, {"Mann-Whitney U (Wilcoxon Rank Sum) Test"}},
      {{"X", "A"}, {Radios({101, 103, 104, 105}, "101+ 103+~ 104-~ 105+~"), P(102), P(1)},
       {"Mann-Whitney U (Wilcoxon Rank Sum) Test"}},
      {{"X", "Y", "Z"}, {Radios({103, 104, 105}, "103+ 104- 105+~"), P(104), P(1)}, {"One-Way Repeated Measures ANOVA"}},
      {{"X", "Y", "Z"}, {P(102), P(104), P(1)}, {"Friedman test"}},
      {{"A", "B", "C"},
       {Radios({101, 103}, "101+~ 103+~"),
        Look([](HWND d) { EXPECT_EQ(ItemText(d, 110), "n"); }), C(110, "y"), P(1)},
       {"Cochran Q TEST", "C                  7          13"}},  // y is the success: C holds 7
      {{"X", "Y", "A"},
       {Radios({101, 103}, "101+ 103+"), Look([](HWND d) { EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(d, 110))); }),
        Look([](HWND d) { EXPECT_EQ(ItemText(d, 110), "X"); }),  // the numeric fields, the first chosen
        P(102), P(1)},
       {"One-Way Multivariate Analysis of Variance (MANOVA)"}},
      {{"X", "Y", "A"}, {P(104), C(110, "Y"), P(1)}, {"Analysis of Covariance: ANCOVA(ANACOVA)"}},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& f : c.fields) name += f;
    SCOPED_TRACE(name + " " + c.inPage[0]);
    Fixture();
    Script(c.steps);
    Comp(c.fields);
    EXPECT_EQ(reached_, steps_.size()) << "the dialog closed before the user was done";
    ASSERT_FALSE(pages_.empty()) << (boxes_.empty() ? "nothing ran" : boxes_[0].text);
    const std::string first = Page().substr(0, Page().find('\n'));
    EXPECT_EQ(first.substr(first.find_first_not_of(' ')), c.inPage[0]);
    for (std::size_t i = 1; i < c.inPage.size(); ++i) EXPECT_NE(Page().find(c.inPage[i]), std::string::npos) << c.inPage[i] << "\n" << Page();
  }
}

// One value only: the t option is refused inside the dialog, which stays up for another choice; Cancel
// runs nothing.
TEST_F(CompOptions, ARefusedChoiceKeepsTheDialogUp) {
  const auto P = &DialogsFixture::Press;
  Table("X:N:8:2", {{"5"}, {"0"}, {"0"}});
  Script({P(1), Look([](HWND d) { EXPECT_TRUE(win::IsWindowVisible(d)); }), P(2)});
  Comp({"X"});
  EXPECT_EQ(reached_, steps_.size());
  EXPECT_TRUE(pages_.empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Sample number is too small!");
}

}  // namespace
}  // namespace kv::stats::dialogs::testing
