// The probability tables, the sample-size calculators, the no-method help and the missing-value dialog,
// played on the headless screen: what they show equals the formulas' values (checked against R), a zero
// effect alerts and keeps the dialog, the missing-value code reaches the settings and the grid.
#include "stats/core/dialogs/calc_dialogs.h"

#include "stats/core/method_help.h"
#include "stats/core/sample_size.h"
#include "stats/core/ui_hooks.h"
#include "tests/stats/core/dialogs/dialogs_fixture.h"

namespace kv::stats::dialogs::testing {
namespace {

class CalcDialogs : public DialogsFixture {};

TEST_F(CalcDialogs, ProbabilityTablesShowTheProbability) {
  struct Case {
    int n;
    std::vector<std::string> entries;  // 101, 102, 103
    const char* shown;                 // control 104; R value in the comment
  };
  const std::vector<Case> cases = {
      {1, {"-1.96"}, "0.0500"},              // 2*pnorm(-1.96) = 0.049996
      {1, {"0"}, "1.0000"},                  // 2*pnorm(0) = 1
      {1, {"2.5758"}, "0.0100"},             // 2*pnorm(-2.5758) = 0.010001
      {2, {"2.228", "10"}, "0.0500"},        // 2*pt(-2.228, 10) = 0.050012
      {2, {"1.5", "4"}, "0.2080"},           // 2*pt(-1.5, 4) = 0.208000
      {2, {"2", "0"}, "999.0000"},           // no degrees of freedom: out of range
      {4, {"3.841", "1"}, "0.0500"},         // pchisq(3.841, 1, lower.tail = FALSE) = 0.050014
      {4, {"10", "5"}, "0.0752"},            // pchisq(10, 5, lower.tail = FALSE) = 0.075235
      {3, {"4.96", "1", "10"}, "0.0501"},    // pf(4.96, 1, 10, lower.tail = FALSE) = 0.050088
      {3, {"3.1", "3", "20"}, "0.0499"},     // pf(3.1, 3, 20, lower.tail = FALSE) = 0.049925
      {3, {"0", "3", "20"}, "1.0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " " + c.entries[0]);
    std::vector<Step> steps;
    for (std::size_t i = 0; i < c.entries.size(); ++i) steps.push_back(Type(101 + static_cast<int>(i), c.entries[i]));
    std::string shown;
    steps.push_back(Press(c.n == 1 ? 501 : 1));
    steps.push_back(Look([&](HWND dlg) { shown = ItemText(dlg, 104); }));
    steps.push_back(Press(c.n == 1 ? 502 : 2));
    Script(steps);
    STATABLE(c.n);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(PROBTEXT(c.n, std::stod(c.entries[0]), c.entries.size() > 1 ? std::stod(c.entries[1]) : 0,
                       c.entries.size() > 2 ? std::stod(c.entries[2]) : 0),
              c.shown);
    EXPECT_EQ(reached_, steps_.size());
  }
}

// The calculators that answer in their dialog, and a zero effect.
TEST_F(CalcDialogs, SampleSizesInTheDialogEqualTheFormulas) {
  struct Case {
    const char* key;
    std::vector<Step> entries;
    std::vector<std::pair<int, std::string>> shown;
    double r;  // the size by the textbook closed form in R, to a subject
  };
  // R: z <- qnorm(.975); zb <- qnorm(.8)
  //    ((z + zb) / atanh(0.3))^2 + 3                                          = 84.93
  //    th <- log(.6)/log(.5); (z + zb)^2 * ((1 + th)/(1 - th))^2 / ((1 - .5) + (1 - .6)) = 380.30
  //    (z * sqrt(.8 * .2) + zb * sqrt(.9 * .1))^2 / .1^2                       = 107.44
  const double corr = *CORR_CALC(2, 0.05, 0.2, 0.3, 0);
  const double logrank = LOGRANK_CALC(2, 0.05, 0.2, 0.5, 0.6, 1, 0);
  const double dx = *DX_CALC(2, 0.05, 0.2, 0.8, 0.9, 0.1, 1);
  const TLogRankTexts lr = LogRankTexts(logrank, 1);
  const TDxTexts dt = DxTexts(dx, 0.1);
  const std::vector<Case> cases = {
      {"Sample Corr", {Type(130, "0.3")}, {{200, CorrText(corr)}}, 84.93},
      {"Sample LogRank", {Type(130, "0.5"), Type(140, "0.6")}, {{190, lr.cControl}, {180, lr.cTreatment}, {170, lr.cTotal}},
       380.30},
      {"Sample Dx", {Type(130, "0.8"), Type(140, "0.9"), Type(150, "0.1")}, {{310, dt.cN}, {300, dt.cScreened}, {320, dt.cPrevalence}},
       107.44},
  };
  EXPECT_NEAR(corr, 84.93, 1.0);
  EXPECT_NEAR(logrank, 380.30, 1.0);
  EXPECT_NEAR(dx, 107.44, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::vector<Step> steps = c.entries;
    std::map<int, std::string> got;
    steps.push_back(Press(1));
    steps.push_back(Look([&](HWND dlg) {
      for (const auto& [id, text] : c.shown) got[id] = ItemText(dlg, id);
    }));
    steps.push_back(Press(2));
    Script(steps);
    SAMPLE(c.key);
    for (const auto& [id, text] : c.shown) EXPECT_EQ(got[id], text) << id;
    EXPECT_TRUE(boxes_.empty());
  }
  // r = 0: the alert, the text as it was, the dialog still open.
  std::string kept;
  Script({Type(130, "0"), Press(1), Look([&](HWND dlg) { kept = ItemText(dlg, 200); }), Press(2)});
  SAMPLE("Sample Corr");
  EXPECT_EQ(kept, std::string(20, ' '));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Zero divided error occurred!");
  EXPECT_EQ(boxes_[0].title, "Statistical Error");
}

// The comparison calculators close after writing their page. The numbers come out the same whether the
// user selects the entry's text and types over it, or clicks before the "0.000" it shows and types: the
// first digit replaces the number (a 5 typed there is 5, not 50).
TEST_F(CalcDialogs, TwoMeansDialogShowsItsPage) {
  const auto ClickType = [](int id, const std::string& text) {
    auto state = std::make_shared<int>(0);
    return Step([=](HWND dlg) {
      switch ((*state)++) {
        case 0:
          win::headless::ClickWindow(win::GetDlgItem(dlg, id), {2, 2});
          return false;
        case 1:
          win::headless::TypeChars(text);
          return false;
        default:
          return true;
      }
    });
  };
  const std::vector<std::vector<Step>> ways = {
      {Type(130, "5"), Type(140, "10")},
      {ClickType(130, "5"), Type(140, "10")},
      {Type(130, "5"), ClickType(140, "10")},
  };
  for (std::size_t i = 0; i < ways.size(); ++i) {
    SCOPED_TRACE(i);
    pages_.clear();
    std::vector<Step> steps = ways[i];
    steps.push_back(Press(1));
    Script(steps);
    SAMPLE("Sample Mean Two");
    EXPECT_EQ(reached_, steps_.size());
    ASSERT_EQ(pages_.size(), 1u);
    EXPECT_NE(Page().find("A total of 126 patients (63 in the treatment group, 63 in the control group) are needed"),
              std::string::npos)
        << Page();
  }
}

TEST_F(CalcDialogs, MissingValueCodeAndHelp) {
  std::vector<double> grid;
  STATSUI().setGridMissing = [&](double n) { grid.push_back(n); };
  const double was = kv::common::SYS_MIS;
  Script({Type(110, "-9"), Key(win::VK_ESCAPE)});
  MISSVAL();
  EXPECT_EQ(kv::common::SYS_MIS, was);
  EXPECT_TRUE(grid.empty());
  Script({Type(110, "-9"), Press(1)});
  MISSVAL();
  EXPECT_EQ(kv::common::SYS_MIS, -9);
  EXPECT_EQ(grid, std::vector<double>{-9});
  STATSUI().setGridMissing = nullptr;

  std::string text, version;
  Script({Look([&](HWND dlg) {
            text = ItemText(dlg, 101);
            version = ItemText(dlg, 100);
          }),
          Press(1)});
  MSGDLG("one\rtwo\r", "Statistical Method Help");
  EXPECT_EQ(text, "one\ntwo\n");
  EXPECT_EQ(version, "Korvex Version 4.0");
  EXPECT_EQ(reached_, steps_.size());
}

// The no-method help sounds its tone through the screen's beep; the missing-value entry puts the cursor at
// its start whenever it gets the focus, whatever was selected in it before.
TEST_F(CalcDialogs, HelpToneAndMissingValueCursor) {
  STATSUI().tone = TONE;
  STATSUI().msgDlg = MSGDLG;
  const int beeps = win::script::BeepCount();
  Script({Press(1)});
  kv::stats::SYSHELP();
  EXPECT_EQ(win::script::BeepCount(), beeps + 1);
  EXPECT_EQ(reached_, steps_.size());
  STATSUI().tone = nullptr;
  STATSUI().msgDlg = nullptr;

  LRESULT sel = -1;
  Script({Look([](HWND dlg) {
            win::SendMessage(win::GetDlgItem(dlg, 110), win::EM_SETSEL, 0, -1);
            win::SetFocus(win::GetDlgItem(dlg, 2));
          }),
          Look([&](HWND dlg) {
            win::SetFocus(win::GetDlgItem(dlg, 110));
            sel = win::SendMessage(win::GetDlgItem(dlg, 110), win::EM_GETSEL);
          }),
          Key(win::VK_ESCAPE)});
  MISSVAL();
  EXPECT_EQ(sel, 0);  // start and end both 0
  EXPECT_EQ(reached_, steps_.size());
}

}  // namespace
}  // namespace kv::stats::dialogs::testing
