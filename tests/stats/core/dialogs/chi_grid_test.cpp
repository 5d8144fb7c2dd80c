// The goodness-of-fit grid window: the groups with their observed counts, expected counts typed into the
// grid (Enter goes on to the next row), Execute refused while the totals differ, Exit answering nothing.
#include "golden_png.h"
#include "controls/grid/browse.h"
#include "platform/gdi/gdi.h"
#include "source/classes/font.h"
#include "stats/descriptive/fit.h"
#include "tests/stats/core/dialogs/dialogs_fixture.h"

namespace kv::stats::dialogs::testing {
namespace {

class ChiGrid : public DialogsFixture {
 protected:
  // G: a, b and 가 10 times each.
  void Fixture() {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 30; ++i) rows.push_back({i < 10 ? "a" : i < 20 ? "b" : "가"});
    Table("G:C:4", rows);
    kv::common::AVAR = {"G"};
  }
  // Keys typed into the open cell editor, then Enter.
  static Step Cell(const std::string& text) {
    auto state = std::make_shared<int>(0);
    return [=](HWND) {
      switch ((*state)++) {
        case 0:
          win::headless::TypeChars(text);
          return false;
        case 1:
          win::headless::PressKey(win::VK_RETURN);
          return false;
        default:
          return true;
      }
    };
  }
  static Step Cells(HWND* grid, std::vector<std::string>* out) {
    return [=](HWND dlg) {
      auto* brw = dynamic_cast<kv::controls::TCBrowse*>(kv::classes::OWNDFROMHWND(win::GetDlgItem(dlg, 300)).get());
      EXPECT_TRUE(brw);
      if (!brw) return true;
      *grid = brw->hWnd;
      const long long at = brw->nAt;
      out->clear();
      for (long long r = 1; r <= brw->LogicLen(); ++r) {
        brw->nAt = r;
        std::string line;
        for (int c = 1; c <= 4; ++c) line += (c > 1 ? "|" : "") + kv::sys::Cp949ToUtf8(brw->CellTextOf(c));
        out->push_back(line);
      }
      brw->nAt = at;
      return true;
    };
  }
};

TEST_F(ChiGrid, ExpectedCountsTypedIntoTheGridRunTheTest) {
  Fixture();
  HWND grid{};
  std::vector<std::string> before, after;
  Script({Cells(&grid, &before),
          Key(win::VK_RETURN), Cell("10"), Cell("10"), Cell("11"),  // Enter goes on down the rows
          Cells(&grid, &after), Press(1),                            // 31 expected against 30 observed: refused
          Look([](HWND dlg) { EXPECT_TRUE(win::IsWindowVisible(dlg)); }),
          // The last row by the bar, back in the grid (a click on it), Enter edits the row.
          Press(103), Press(104), Look([&](HWND) { win::SetFocus(grid); }), Key(win::VK_RETURN), Cell("10"),
          Press(1)});
  EXPECT_TRUE(kv::stats::descriptive::ONE_X2(SHOWNGROUPS("G")));
  EXPECT_EQ(before, (std::vector<std::string>{"1|a|10|", "2|b|10|", "3|가|10|"}));
  EXPECT_EQ(after, (std::vector<std::string>{"1|a|10|10", "2|b|10|10", "3|가|10|11"}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Observed/expected No. must be same!");
  ASSERT_EQ(pages_.size(), 1u);
  EXPECT_NE(pages_[0].find("CHI-SQUARE Goodness-of-Fit Test"), std::string::npos);
  EXPECT_NE(pages_[0].find("Chi-square = 0.0000"), std::string::npos) << pages_[0];
}

TEST_F(ChiGrid, ExitRunsNothing) {
  Fixture();
  Script({Key(win::VK_RETURN), Cell("10"), Press(2)});
  EXPECT_FALSE(kv::stats::descriptive::ONE_X2(SHOWNGROUPS("G")));
  EXPECT_TRUE(pages_.empty());
  EXPECT_TRUE(boxes_.empty());
}

// The grid window as the user sees it after typing 7 into the first expected count, in both languages,
// drawn with the fake-metrics face so that the pictures hold on any machine: the group labels (가 among
// them), the observed counts and the typed figure in their columns, the buttons in the language chosen.
TEST_F(ChiGrid, PicturesInBothLanguages) {
  kv::classes::TFont::Args fa;
  fa.cFaceName = gdi::kFakeFace;
  fa.nHeight = -12;
  SETDIALOGFONT(kv::classes::TFont::New(fa));
  for (int lang : {1, 2}) {
    Lang(lang);
    Fixture();
    const std::string golden = std::string("stats-chigrid-") + (lang == 1 ? "ko" : "en") + ".png";
    SCOPED_TRACE(golden);
    gdi::Image shot;
    Script({Key(win::VK_RETURN), Cell("7"), Look([&](HWND d) {
              win::headless::RunUntilIdle();
              shot = kv::testing::WithoutCaption(win::headless::WindowImage(d));
            }),
            Press(2)});
    kv::stats::descriptive::ONE_X2(SHOWNGROUPS("G"));
    ASSERT_GT(shot.width, 0);
    // The grid's English text is drawn with an installed face, which may differ slightly between machines.
    kv::testing::ExpectMatchesGolden(shot, golden, 48, 300);
  }
  SETDIALOGFONT(nullptr);
}

}  // namespace
}  // namespace kv::stats::dialogs::testing
