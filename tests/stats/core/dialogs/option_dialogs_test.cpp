// The option dialogs that procedures ask through the dialog seam themselves: the one-sample tests' field
// and hypothesised value (or population mean and SD), the frequency classes with Sturges' suggestion, and
// the design of a typed 2 x 2 table. A user's keys and clicks, what the procedure receives, a refusal
// keeping the dialog up, Cancel.
#include "tests/stats/core/dialogs/dialogs_fixture.h"

#include "stats/compare/entries.h"
#include "stats/descriptive/freq.h"
#include "stats/descriptive/typed.h"

namespace kv::stats::dialogs::testing {
namespace {

using kv::common::AVAR;
using kv::common::VAR_NUM;

std::string Num(double x) {
  std::ostringstream o;
  o << x;
  return o.str();
}

class OptionDialogs : public DialogsFixture {
 protected:
  // X 1.25, 2.25, ..., 20.25; Y missing (0) but once; S a character field the numeric lists leave out.
  void Fixture() {
    std::vector<std::vector<std::string>> r;
    for (int i = 0; i < 20; ++i) r.push_back({std::to_string(i + 1.25), i == 3 ? "7" : "0", i % 2 ? "y" : "n"});
    Table("X:N:8:2,Y:N:8:0,S:C:2", r);
  }
  static Step Caption(const std::string& want) {
    return Look([want](HWND dlg) { EXPECT_EQ(win::GetWindowText(dlg), want); });
  }
  static Step Entries(const std::string& want) {
    return Look([want](HWND dlg) {
      EXPECT_EQ(ItemText(dlg, 120) + " " + ItemText(dlg, 130) + " " + ItemText(dlg, 140), want);
    });
  }
  static Step StillUp() {
    return Look([](HWND dlg) { EXPECT_TRUE(win::IsWindowVisible(dlg)); });
  }
};

// The one-sample tests: the field and the value(s) typed, OK without a field refused, Cancel and Escape.
TEST_F(OptionDialogs, OneSampleDialogsHandTheFieldAndValues) {
  struct Case {
    bool z;  // "AskOne_Z" (else "AskCompOne" of the t test)
    std::vector<Step> steps;
    const char* answer;  // "NIL" for nothing
    const char* avar;
    std::vector<std::string> boxes;
  };
  const auto C = &DialogsFixture::Choose;
  const auto T = &DialogsFixture::Type;
  const auto P = &DialogsFixture::Press;
  const std::vector<Case> cases = {
      {false, {Caption("One Sample t Test"), C(110, "Y"), T(120, "2.5"), P(1)}, "2.5", "Y", {}},
      {true, {C(110, "X"), T(120, "3"), T(130, "1.5"), P(1)}, "3 1.5", "X", {}},
      {false, {T(120, "4"), P(1), StillUp(), C(110, "X"), P(1)}, "4", "X", {"No fields selected | Statistical Variables"}},
      {true, {P(1), StillUp(), Key(win::VK_ESCAPE)}, "NIL", "", {"No fields selected | Statistical Variables"}},
      {false, {C(110, "X"), T(120, "4"), P(2)}, "NIL", "", {}},
      {true, {C(110, "X"), Key(win::VK_ESCAPE)}, "NIL", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps.size());
    Fixture();
    Script(c.steps);
    VAR_NUM = -1;
    std::string got = "NIL";
    if (c.z) {
      if (const auto ms = kv::stats::compare::ASKONEZ()) got = Num(ms->first) + " " + Num(ms->second);
    } else {
      if (const auto mu = kv::stats::compare::ASKONEN("One Sample t Test", "T")) got = Num(*mu);
    }
    EXPECT_EQ(got, c.answer);
    EXPECT_EQ(Avar(), c.avar);
    EXPECT_EQ(VAR_NUM, std::string(c.avar).empty() ? 0 : 1);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(reached_, steps_.size()) << "the dialog closed before the user was done";
  }
}

// The frequency classes: Sturges' suggestion for the chosen field fills the entries, typed entries are
// taken as they are, a number of classes outside 1 to the number of records keeps the dialog up, and the
// next run opens with the last run's entries.
TEST_F(OptionDialogs, ClassDialogSuggestsAndHandsTheClasses) {
  const auto C = &DialogsFixture::Choose;
  const auto T = &DialogsFixture::Type;
  const auto P = &DialogsFixture::Press;
  Fixture();
  // 20 values from 1.25 to 20.25: ROUND(1 + 3.322 log10 20) = 5 classes, width INT(19 / 5) + 1 = 4 with
  // the minimum's decimals (4.25), start at the minimum 1.25.
  Script({C(110, "X"), P(200), Entries("5 4.25 1.25"), P(1)});
  ASSERT_TRUE(kv::stats::descriptive::FREQCLASS());
  EXPECT_EQ(reached_, steps_.size());
  EXPECT_NE(Page().find("X"), std::string::npos);
  EXPECT_NE(Page().find("< "), std::string::npos);
  EXPECT_NE(Page().find("5.50"), std::string::npos) << Page();  // 1.25 + 4.25: the second class's upper bound
  EXPECT_EQ(Boxes(), std::vector<std::string>{});

  // Reopened: the last run's entries; typed ones replace them; 0 and 21 classes are refused.
  pages_.clear();
  Script({Entries("5 4.25 1.25"), T(120, "0"), P(1), StillUp(), T(120, "21"), P(1), StillUp(), T(120, "3"),
          T(130, "10"), T(140, "5"), P(1)});
  ASSERT_TRUE(kv::stats::descriptive::FREQCLASS());
  EXPECT_EQ(reached_, steps_.size());
  EXPECT_NE(Page().find("15.00"), std::string::npos) << Page();  // 5 + 10
  EXPECT_EQ(Boxes(), std::vector<std::string>{});

  // A field with one value gives no suggestion: the alert, the entries as they were; then Cancel.
  pages_.clear();
  Script({C(110, "Y"), P(200), Entries("3 10 5"), P(2)});
  EXPECT_FALSE(kv::stats::descriptive::FREQCLASS());
  EXPECT_EQ(reached_, steps_.size());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Sample number is too small! | Statistical Error"});
  EXPECT_TRUE(pages_.empty());
}

// A typed 2 x 2 table: independent samples and the test of change unless the radios say otherwise; paired
// samples give McNemar's page, agreement the kappa page; Cancel ends the run without a page.
TEST_F(OptionDialogs, CrossTableDesignPicksTheTest) {
  struct Case {
    std::vector<Step> steps;
    const char* word;  // a word of the page, "" for none
  };
  const auto P = &DialogsFixture::Press;
  const std::vector<Case> cases = {
      {{P(1)}, "Cross Tabulation"},
      {{P(102), P(1)}, "BINOMIAL"},  // b + c = 8 changed pairs: the exact test
      {{P(102), P(104), P(1)}, "Kappa"},
      {{P(104), P(2)}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    kv::xbase::TWorkArea& area = Table("A1:N:8:0,A2:N:8:0", {{"10", "5"}, {"3", "12"}});
    pages_.clear();
    Script(c.steps);
    const bool shown = kv::stats::descriptive::XTAB(area);
    EXPECT_EQ(reached_, steps_.size());
    EXPECT_EQ(shown, *c.word != '\0');
    if (*c.word) EXPECT_NE(Page().find(c.word), std::string::npos) << Page();
    else EXPECT_TRUE(pages_.empty());
  }
}

}  // namespace
}  // namespace kv::stats::dialogs::testing
