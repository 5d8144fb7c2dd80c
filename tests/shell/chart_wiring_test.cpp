// The database window's chart of one field on the spreadsheet server: a numeric field's box plot holds its
// five statistics (against R), a character field's bars hold its values' counts, a field with too few
// values draws nothing; and KILLGRAPH ends the chart windows still open at exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/globals.h"
#include "platform/ole/xl_server.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dbf_workarea.h"
#include "results/chart_window.h"
#include "results/charts/chart_render.h"
#include "results/charts/xl_builders.h"
#include "shell/chart_wiring.h"
#include "shell/frame.h"
#include "stats/core/proc_run.h"
#include "tests/user_script.h"

namespace kv::shell {
namespace {

namespace fs = std::filesystem;
namespace x = kv::xbase;
namespace ch = kv::charts;

class FieldChart : public ::testing::Test, public kvscript::UserScript {
 protected:
  void SetUp() override {
    dir_ = fs::current_path() / ("fieldchart_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    kv::ole::xl::RegisterSpreadsheetServer(true);
    kv::ole::xl::SetSpreadsheetViewer("none");
    ch::SETCHARTFOLDERS(std::string(KV_BIN_DIR) + "/Chart", dir_.string());
    OpenScreen();
    kv::win::script::ResetMessageBoxes();
    ch::SetChartStopBox([this](const std::string& cText, const std::string&) { stops_.push_back(cText); });
    kv::stats::SetMsgBox([this](kv::stats::TMsgKind, const std::string&, const std::string& cTitle) { told_.push_back(cTitle); });
    NOW_LANG = kLangEnglish;
    keepMis_ = SYS_MIS;
    SYS_MIS = -9999;
    x::WorkAreas().CloseAll();
    const std::string table = (dir_ / "T.DBF").string();
    x::DbCreate(table, std::vector<x::TFieldSpec>{{"X", 'N', 8, 2}, {"G", 'C', 6, 0}, {"FEW", 'N', 6, 0}}, "DBFCDX");
    x::WorkAreas().Use(table, "T", false, false, false, "DBFCDX");
    x::TWorkArea* wa = x::WorkAreas().Current();
    const double xs[] = {3.5, 12.25, 7, -9999, 0.5, 9.75, 4, 15.5, 6.25, 11};
    const char* gs[] = {"b", "a", "b", "", "c", "b", "a", "b", "", "c"};
    for (int i = 0; i < 10; ++i) {
      wa->AppendBlank();
      wa->FieldPutByName("X", x::Value::Num(xs[i], 2));
      wa->FieldPutByName("G", x::Value::Char(gs[i]));
      wa->FieldPutByName("FEW", x::Value::Int(i < 2 ? i + 1 : -9999));
    }
    wa->GoTo(3);
  }
  void TearDown() override {
    kv::results::CLOSECHARTWINDOWS();
    CloseScreen();
    ch::SetChartStopBox(nullptr);
    kv::stats::SetMsgBox(nullptr);
    x::WorkAreas().CloseAll();
    ch::SETCHARTFOLDERS("", "");
    SYS_MIS = keepMis_;
    NOW_LANG = 1;
    fs::remove_all(dir_);
  }
  // The charts of the workbooks the builders left, in the order they were made.
  std::vector<ch::TChartData> Drawn() {
    std::vector<fs::path> books;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().extension() == ".xlsx") books.push_back(e.path());
    std::sort(books.begin(), books.end());
    std::vector<ch::TChartData> all;
    for (const fs::path& b : books) {
      std::vector<ch::TChartData> charts;
      std::string why;
      EXPECT_TRUE(ch::WORKBOOKCHARTS(b.string(), charts, why)) << why;
      all.insert(all.end(), charts.begin(), charts.end());
    }
    return all;
  }

  fs::path dir_;
  double keepMis_ = 0;
  std::vector<std::string> stops_, told_;
};

TEST_F(FieldChart, NumbersDrawTheirBoxAndTextsTheirBars) {
  FIELDCHART({"X", 'N', {}, {}});
  FIELDCHART({"G", 'C', {3, 4, 2}, {"a", "b", "c"}});
  const auto drawn = Drawn();
  ASSERT_EQ(drawn.size(), 2u);
  // R: x <- c(3.5, 12.25, 7, 0.5, 9.75, 4, 15.5, 6.25, 11)  (the missing-value code left out)
  //    quantile(x, c(0, .25, .5, .75, 1), type = 2) -> 0.5 4.0 7.0 11.0 15.5
  std::vector<double> box;
  for (const auto& s : drawn[0].series) {
    ASSERT_EQ(s.y.size(), 1u);
    box.push_back(s.y[0]);
  }
  std::sort(box.begin(), box.end());
  EXPECT_EQ(box, (std::vector<double>{0.5, 4, 7, 11, 15.5}));
  EXPECT_EQ(drawn[0].categories, (std::vector<std::string>{"X"}));
  ASSERT_EQ(drawn[1].series.size(), 1u);
  EXPECT_EQ(drawn[1].title, "G");
  EXPECT_EQ(drawn[1].categories, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(drawn[1].series[0].y, (std::vector<double>{3, 4, 2}));
  EXPECT_EQ(x::WorkAreas().Current()->RecNo(), 3);
  EXPECT_TRUE(kv::win::script::TakeMessageBoxes().empty());
  EXPECT_TRUE(told_.empty());

  // Two values are too few for a box: told by the statistics (titled with the field), no workbook.
  FIELDCHART({"FEW", 'N', {}, {}});
  EXPECT_EQ(Drawn().size(), 2u);
  EXPECT_EQ(told_, (std::vector<std::string>{"FEW"}));

  // Without the spreadsheet server: its message, nothing drawn.
  kv::ole::xl::RegisterSpreadsheetServer(false);
  FIELDCHART({"G", 'C', {1}, {"a"}});
  kv::ole::xl::RegisterSpreadsheetServer(true);
  EXPECT_EQ(Drawn().size(), 2u);
  EXPECT_EQ(stops_, (std::vector<std::string>{"EXCEL was not properly installed."}));
}

TEST_F(FieldChart, KillGraphEndsTheChartWindowsStillOpen) {
  ch::TChartData c;
  c.title = "open";
  c.categories = {"a"};
  c.series.resize(1);
  c.series[0].y = {1};
  kv::results::SHOWCHARTS({c}, "one");
  kv::results::SHOWCHARTS({c, c}, "two");
  kv::win::headless::RunUntilIdle();
  const auto open = kv::results::CHARTWINDOWS();
  ASSERT_EQ(open.size(), 2u);
  KILLGRAPH();
  kv::win::headless::RunUntilIdle();
  EXPECT_TRUE(kv::results::CHARTWINDOWS().empty());
  for (auto h : open) EXPECT_FALSE(kv::win::IsWindow(h));
}

}  // namespace
}  // namespace kv::shell
