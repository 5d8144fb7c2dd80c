// The chart wizard's data from a table, checked against R, and the wizard played as a user would: its
// checks of the choice, the group entry filled from the list, and the chart window it opens.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/activex/activex.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/number_format.h"
#include "results/chart_control.h"
#include "results/graph_control.h"
#include "results/graphics.h"
#include "results_fixture.h"
#include "source/classes/activex.h"
#include "source/classes/folder.h"
#include "source/classes/window.h"

namespace kv::results::testing {

namespace {

namespace xb = kv::xbase;
using xb::Value;

constexpr double kMis = -99999;
constexpr double kNA = -1e300;  // no number: R's NA

// The numbers of a list, and the lists of a list of lists.
std::vector<double> Nums(const Value& v) {
  std::vector<double> out;
  if (v.IsArray())
    for (const Value& x : v.Items()) out.push_back(x.IsNum() && !std::isnan(x.Num()) ? x.Num() : kNA);
  return out;
}
std::vector<std::vector<double>> Rows(const Value& v) {
  std::vector<std::vector<double>> out;
  if (v.IsArray())
    for (const Value& r : v.Items()) out.push_back(Nums(r));
  return out;
}

class GraphicsTest : public ResultsFixture {
 protected:
  void SetUp() override {
    ResultsFixture::SetUp();
    REGISTERGRAPHCONTROL();
    kv::common::SYS_MIS = kMis;
    // The same records in R:
    //   X <- c(1.5, 2.5, NA, 4, 6, 3); Y <- c(2, 4, 5, NA, 7, 1); Z <- c(1, NA, NA, NA, NA, NA)
    //   S <- c("a", "b", "a", NA, "b", "a"); T <- c("p", "q", "p", "q", "p", "q")
    //   G <- c("g1", "g1", "g2", "g2", NA, "g2"); E all empty
    const std::string path = (dir_ / "G.DBF").string();
    xb::DbCreate(path,
                 std::vector<xb::TFieldSpec>{{"X", 'N', 9, 2}, {"Y", 'N', 9, 2}, {"Z", 'N', 9, 2}, {"S", 'C', 4, 0},
                                             {"T", 'C', 4, 0}, {"G", 'C', 4, 0}, {"E", 'C', 4, 0}, {"D", 'D', 8, 0}},
                 "DBFNTX");
    areas_.Use(path, "G", true, false, false, "DBFNTX");
    area_ = areas_.Current();
    const double x[] = {1.5, 2.5, kMis, 4, 6, 3}, y[] = {2, 4, 5, kMis, 7, 1}, z[] = {1, kMis, kMis, kMis, kMis, kMis};
    const char* s[] = {"a", "b", "a", "", "b", "a"};
    const char* t[] = {"p", "q", "p", "q", "p", "q"};
    const char* g[] = {"g1", "g1", "g2", "g2", "", "g2"};
    for (int i = 0; i < 6; ++i) {
      area_->AppendBlank();
      area_->FieldPut(1, Value::Num(x[i], 2));
      area_->FieldPut(2, Value::Num(y[i], 2));
      area_->FieldPut(3, Value::Num(z[i], 2));
      area_->FieldPut(4, Value::Char(s[i]));
      area_->FieldPut(5, Value::Char(t[i]));
      area_->FieldPut(6, Value::Char(g[i]));
    }
    area_->Commit();
    area_->GoTo(4);
  }
  void TearDown() override {
    for (auto& c : GSCHARTWINDOWS())
      if (c->oWnd && c->oWnd->hWnd) c->oWnd->End();
    areas_.CloseAll();
    ResultsFixture::TearDown();
  }
  xb::TWorkAreas areas_;
  xb::TWorkArea* area_ = nullptr;
};

TEST_F(GraphicsTest, EachChoiceOfFieldsGivesTheDataRGives) {
  struct Case {
    const char *first, *second, *group;
    int type;
    std::vector<std::vector<double>> data;  // a list is one row
    std::vector<std::string> labels, list, legend;
    bool rows;
  } cases[] = {
      // X[!is.na(X)], labelled by which(!is.na(X))
      {"X", "", "", 4, {{1.5, 2.5, 4, 6, 3}}, {"1", "2", "4", "5", "6"}, {}, {}, false},
      // table(S)
      {"S", "", "", 4, {{3, 2}}, {"a", "b"}, {}, {}, false},
      {"", "S", "", 3, {{3, 2}}, {"a", "b"}, {}, {}, false},  // the second field alone
      // cbind(X, Y)[complete.cases(X, Y), ]
      {"X", "Y", "", 9, {{1.5, 2.5, 6, 3}, {2, 4, 7, 1}}, {}, {}, {}, true},
      // c(mean(X, na.rm = TRUE), mean(Y, na.rm = TRUE))
      {"X", "Y", "", 4, {{3.4, 3.8}}, {"X", "Y"}, {}, {}, false},
      // table(S, T)
      {"S", "T", "", 4, {{2, 1}, {1, 1}}, {"p", "q"}, {}, {"a", "b"}, true},
      // tapply(X, S, mean, na.rm = TRUE), either order of the fields
      {"X", "S", "", 3, {{2.25, 4.25}}, {"a", "b"}, {}, {}, false},
      {"S", "X", "", 3, {{2.25, 4.25}}, {"a", "b"}, {}, {}, false},
      // tapply(X, G, mean, na.rm = TRUE) and tapply(Y, G, ...): per group the two means
      {"X", "Y", "G", 4, {{2, 3}, {3.5, 3}}, {"X", "Y"}, {"g1", "g2"}, {}, true},
      // tapply(X, list(G, S), mean, na.rm = TRUE) -> g1: 1.5 2.5, g2: 3.0 NA; a group without any value of a
      // category has no mean there (NA), never 0
      {"X", "S", "G", 3, {{1.5, 2.5}, {3, kNA}}, {"a", "b"}, {"g1", "g2"}, {}, true},
      // the group field without any value: as without it
      {"X", "S", "E", 3, {{2.25, 4.25}}, {"a", "b"}, {}, {}, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.first) + "," + c.second + "," + c.group + " type " + std::to_string(c.type);
    const TGraphicsData d = GRAPHICSDATA(*area_, c.first, c.second, c.group, c.type);
    EXPECT_EQ(d.cAlert, "") << what;
    if (c.rows) EXPECT_EQ(Rows(d.aData), c.data) << what;
    else EXPECT_EQ(Nums(d.aData), c.data[0]) << what;
    EXPECT_EQ(d.aLabels, c.labels) << what;
    EXPECT_EQ(d.aList, c.list) << what;
    EXPECT_EQ(d.aLegend, c.legend) << what;
    EXPECT_EQ(area_->RecNo(), 4) << what;  // the table stays on its record
  }
  // table(S, T, G): a cross table per group
  const TGraphicsData d = GRAPHICSDATA(*area_, "S", "T", "G", 4);
  ASSERT_TRUE(d.aData.IsArray());
  ASSERT_EQ(d.aData.Items().size(), 2u);
  EXPECT_EQ(Rows(d.aData.Items()[0]), (std::vector<std::vector<double>>{{1, 0}, {0, 1}}));
  EXPECT_EQ(Rows(d.aData.Items()[1]), (std::vector<std::vector<double>>{{1, 1}, {0, 0}}));
  EXPECT_EQ(d.aList, (std::vector<std::string>{"g1", "g2"}));
}

TEST_F(GraphicsTest, ChoicesThatCannotBeDrawnStopWithTheirMessage) {
  struct Case {
    const char *first, *second, *group;
    std::string alert;
  } cases[] = {
      {"X", "Z", "", kv::common::AMSG_[42]},                 // Z has one value: no mean to compare
      {"E", "", "", "E: No group to compare!"},              // no value to count
      {"S", "E", "", "E: No group to compare!"},
      {"X", "Y", "E", "E: No group to compare!"},
  };
  for (const Case& c : cases) {
    const TGraphicsData d = GRAPHICSDATA(*area_, c.first, c.second, c.group, 4);
    EXPECT_EQ(d.cAlert, c.alert) << c.first << "," << c.second << "," << c.group;
    EXPECT_EQ(d.cAlertTitle, kv::common::AMSG_[57]);
    EXPECT_TRUE(d.aData.IsNil());
  }
  // More than 200 values to cross.
  for (int i = 0; i < 201; ++i) {
    area_->AppendBlank();
    area_->FieldPut(5, Value::Char("v" + std::to_string(i)));
    area_->FieldPut(4, Value::Char("a"));
  }
  const TGraphicsData d = GRAPHICSDATA(*area_, "S", "T", "", 4);
  EXPECT_EQ(d.cAlert, kv::common::AMSG_[43]);
  EXPECT_TRUE(d.aData.IsNil());
}

TEST_F(GraphicsTest, TheWizardChecksTheChoiceAndOpensTheChartWindowOnIt) {
  auto combo = [](int id, const std::string& name) {
    return Look([id, name](HWND dlg) {
      win::SendMessage(FindItem(dlg, id, "COMBOBOX"), win::CB_SELECTSTRING, static_cast<win::WPARAM>(-1),
                       reinterpret_cast<win::LPARAM>(name.c_str()));
    });
  };
  // A click on the third name of the list of character fields (S, T, G, E); the next step looks once the
  // dialog has taken it.
  auto clicked = std::make_shared<bool>(false);
  Step pickGroup = [clicked](HWND dlg) {
    if (*clicked) return true;
    *clicked = true;
    HWND list = FindItem(dlg, 104, "LISTBOX");
    const int h = static_cast<int>(win::SendMessage(list, win::LB_GETITEMHEIGHT));
    win::headless::ClickWindow(list, {10, 2 * h + h / 2});
    return false;
  };
  std::string entry;
  auto readEntry = Look([&](HWND dlg) { entry = win::GetWindowText(FindItem(dlg, 103, "EDIT")); });
  // No field chosen, then the same field twice, then X and Y by the group picked from the list.
  Script({Look([](HWND dlg) { win::SendMessage(FindItem(dlg, 101, "COMBOBOX"), win::CB_SETCURSEL, static_cast<win::WPARAM>(-1)); }), combo(102, ""), Press(1), combo(101, "X"), combo(102, "X"), Press(1), combo(102, "Y"),
          pickGroup, readEntry, Press(1)});
  win::script::AnswerMessageBox(win::IDOK);
  GRAPHICS(*area_);
  EXPECT_EQ(entry, "G         ");
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Select two different variables.");
  EXPECT_EQ(boxes[0].caption, "Graphical Variables");
  EXPECT_EQ(boxes[1].text, "Select different variables.");
  const auto windows = GSCHARTWINDOWS();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]->aList, (std::vector<std::string>{"g1", "g2"}));
  EXPECT_EQ(windows[0]->nType, 4);
  EXPECT_EQ(area_->RecNo(), 4);
}

// The type page shows a picture of each kind; a click on Line 2D draws the means per category as lines,
// where a category of a group without values is no point (not a drop to 0), in the settings as in the chart.
TEST_F(GraphicsTest, TheTypePageShowsItsPicturesAndAClickChoosesTheKind) {
  auto combo = [](int id, const std::string& name) {
    return Look([id, name](HWND dlg) {
      win::SendMessage(FindItem(dlg, id, "COMBOBOX"), win::CB_SELECTSTRING, static_cast<win::WPARAM>(-1),
                       reinterpret_cast<win::LPARAM>(name.c_str()));
    });
  };
  auto click = [](const std::function<std::pair<HWND, win::POINT>(HWND)>& where) {
    auto done = std::make_shared<bool>(false);
    return Step([=](HWND dlg) {
      if (*done) return true;
      *done = true;
      const auto [h, at] = where(dlg);
      win::headless::ClickWindow(h, at);
      return false;
    });
  };
  // The second of the folder's three tabs, then the Line 2D button of the page.
  auto typeTab = [&] { return click([](HWND dlg) {
    HWND fold = FindItem(dlg, 101, "TFOLDER");
    auto f = std::dynamic_pointer_cast<kv::classes::TFolder>(kv::classes::OWNDFROMHWND(fold));
    const auto tabs = f ? f->TabRects() : std::vector<std::pair<int, int>>{};
    return std::make_pair(fold, win::POINT{tabs.size() > 1 ? (tabs[1].first + tabs[1].second) / 2 : 0, 8});
  }); };
  auto line2d = [&] { return click([](HWND dlg) {
    HWND b = FindItem(dlg, 103, "TBTNBMP");
    return std::make_pair(b, Center(b));
  }); };
  bool shown = false;
  std::string caption;
  for (int lang : {1, 2}) {
    Lang(lang);
    const std::string file = std::string("graphics-types-") + (lang == 1 ? "ko" : "en") + ".png";
    Script({combo(101, "X"), combo(102, "S"), Look([](HWND dlg) { win::SetWindowText(FindItem(dlg, 103, "EDIT"), "G"); }), typeTab(), line2d(), Look([&](HWND dlg) {
              HWND b = FindItem(dlg, 101, "TBTNBMP");
              shown = b && win::IsWindowVisible(b);
              caption = kv::sys::Cp949ToUtf8(win::GetWindowText(b));
              win::headless::DumpPng(dlg, (fs::path(KV_BIN_DIR) / ".." / "testwork" / file).string());
            }),
            Press(1)});
    GRAPHICS(*area_);
    EXPECT_TRUE(shown) << "the type page with its pictures is in front";
    EXPECT_EQ(caption, lang == 1 ? "원 2D(&P)" : "&Pie 2D");
    const auto windows = GSCHARTWINDOWS();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->nType, 6);
    ASSERT_TRUE(windows[0]->oGraph);
    windows[0]->Draw(2);  // the group g2: "a" has a mean, "b" none
    auto ctl = std::dynamic_pointer_cast<TGraphControl>(kv::ole::ActiveXControl(windows[0]->oGraph->hActiveX));
    ASSERT_TRUE(ctl);
    ASSERT_EQ(ctl->Chart().series.size(), 1u);
    ASSERT_EQ(ctl->Chart().series[0].y.size(), 2u);
    EXPECT_EQ(ctl->Chart().series[0].y[0], 3);
    EXPECT_TRUE(std::isnan(ctl->Chart().series[0].y[1])) << "no point where the group has no value";
    windows[0]->oWnd->End();
    win::headless::RunUntilIdle();
  }
}

TEST_F(GraphicsTest, ATableWithoutNumericOrCharacterFieldsHasNothingToChoose) {
  areas_.CloseAll();
  const std::string path = (dir_ / "D.DBF").string();
  xb::DbCreate(path, std::vector<xb::TFieldSpec>{{"D", 'D', 8, 0}, {"L", 'L', 1, 0}}, "DBFNTX");
  areas_.Use(path, "D", true, false, false, "DBFNTX");
  GRAPHICS(*areas_.Current());
  const auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No Field Available!");
  EXPECT_EQ(boxes[0].caption, "Confirm");
  EXPECT_TRUE(GSCHARTWINDOWS().empty());
}

}  // namespace

}  // namespace kv::results::testing
