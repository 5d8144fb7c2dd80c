// The database window's chart of one field on the spreadsheet server: a numeric field's box plot holds its
// five statistics (against R), a character field's bars hold its values' counts, a field with too few
// values draws nothing; KILLGRAPH ends the chart windows still open at exit; and a procedure's charts reach
// its result window's Graph tab, whose chart the result log keeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/globals.h"
#include "platform/ole/oleauto.h"
#include "platform/ole/xl_server.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/gdi/image.h"
#include "platform/activex/activex.h"
#include "platform/sys/paths.h"
#include "results/chart_window.h"
#include "results/charts/chart_render.h"
#include "results/charts/graph_settings.h"
#include "results/charts/xl_builders.h"
#include "results/graph_control.h"
#include "results/result_log.h"
#include "results/result_window.h"
#include "source/classes/activex.h"
#include "stats/core/chart_seam.h"
#include "stats/core/msg_box.h"
#include "stats/core/ui_hooks.h"
#include "shell/chart_wiring.h"
#include "shell/frame.h"
#include "tests/user_script.h"

namespace kv::shell {

using kv::common::NOW_LANG;
using kv::common::SYS_MIS;
using kv::common::kLangEnglish;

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

  // The result window's Graph tab as korvex wires it (the chart control, pages shown in result windows, the
  // procedures' charts handed to them); answers the page file procedures write.
  std::string WireGraphTab() {
    ::setenv(kv::sys::kHomeVariable, dir_.c_str(), 1);
    kv::results::REGISTERGRAPHCONTROL();
    keepView_ = kv::stats::STATSUI().viewStat;
    kv::stats::STATSUI().viewStat = [](const std::string& cPage) { kv::results::VIEWSTAT(cPage); };
    WIRECHARTS();
    return (dir_ / "_tmp_prn.OUT").string();
  }
  void UnwireGraphTab() {
    kv::stats::SetChartSeam(nullptr);
    kv::stats::STATSUI().viewStat = keepView_;
  }

  fs::path dir_;
  decltype(kv::stats::STATSUI().viewStat) keepView_;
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

// A procedure's page, then its charts as the procedure hands them over: the result window gains the Graph
// tab with the chart drawn by the chart control, the log keeps that chart (read back and drawn to a PNG),
// a second chart brings the chooser, and the chart as changed by the Options is what the log keeps at
// closing. A page without a chart keeps its one tab and an empty GRAPH.
TEST_F(FieldChart, AProceduresChartsReachItsResultWindowAndTheLogKeepsThem) {
  auto& ui = kv::stats::STATSUI();
  const std::string page = WireGraphTab();
  auto writePage = [&](const std::string& title) {
    std::ofstream(page, std::ios::binary) << "   " << title << "\r\n\r\n  mean 10.26\r\n";
  };
  auto chartOf = [](const kv::results::TResult& r) -> const ch::TChartData& {
    auto c = std::dynamic_pointer_cast<kv::results::TGraphControl>(kv::ole::ActiveXControl(r.oChart->hActiveX));
    if (!c) throw std::runtime_error("no chart control");
    return c->Chart();
  };
  // The two-sample t test's chart: each group's mean and the half-width of its 95% interval.
  auto ebar = [](double m1, double h1, double m2, double h2) {
    namespace cs = kv::stats;
    cs::XLCHART("XL_EBAR", {cs::CHARTLIST({cs::CHARTNUMS({m1, h1}), cs::CHARTNUMS({m2, h2})}), cs::CHARTTEXTS({"a", "b"}),
                            cs::CHARTNUM(0)});
  };

  writePage("Student's t-test");
  ui.viewStat(page);
  ebar(10.26, 1.52, 10.0, 1.4);
  auto windows = kv::results::RESULTWINDOWS();
  ASSERT_EQ(windows.size(), 1u);
  auto r = windows[0];
  kv::win::headless::RunUntilIdle();
  EXPECT_EQ(r->oFold->aPrompts, (std::vector<std::string>{"Statistics", "Graph"}));
  ASSERT_EQ(r->oFold->aDialogNames.size(), 2u);
  EXPECT_EQ(r->oFold->aDialogNames[1], "D_ReChart");
  ASSERT_TRUE(r->oChart && r->oChart->hWnd);
  EXPECT_FALSE(r->oChartLbx) << "one chart: no chooser";
  {
    const ch::TChartData& drawn = chartOf(*r);
    ASSERT_EQ(drawn.series.size(), 1u);
    EXPECT_EQ(drawn.categories, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(drawn.series[0].y, (std::vector<double>{10.26, 10.0}));
    EXPECT_EQ(drawn.series[0].plus, (std::vector<double>{1.52, 1.4}));
    EXPECT_EQ(drawn.series[0].minus, (std::vector<double>{1.52, 1.4}));
  }
  // Shown as a person sees it: the Graph tab of the window.
  r->oFold->SetOption(2);
  kv::win::headless::RunUntilIdle();
  const fs::path work = fs::path(KV_BIN_DIR) / ".." / "testwork";
  fs::create_directories(work);
  EXPECT_TRUE(kv::win::headless::DumpPng(r->oWnd->hWnd, (work / "result-graph-tab.png").string()));

  // The log keeps the chart as the control's settings; read back, it draws the same error bars.
  std::vector<kv::results::TLogEntry> log = kv::results::READLOG();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].cGraph.find("GraphType=9\r\n"), std::string::npos) << log[0].cGraph;
  EXPECT_NE(log[0].cGraph.find("EBarGraphDataPlus="), std::string::npos) << log[0].cGraph;
  ch::TChartData back;
  ASSERT_TRUE(ch::READGRAPHSETTINGS(log[0].cGraph, back));
  ASSERT_EQ(back.series.size(), 1u);
  EXPECT_EQ(back.series[0].plus, (std::vector<double>{1.52, 1.4}));
  const std::string png = (work / "result-graph-log.png").string();
  std::string why;
  ASSERT_TRUE(ch::CHARTPNG(back, png, 640, 400, why)) << why;
  const kv::gdi::Image img = kv::gdi::ReadPng(png);
  EXPECT_GT(std::count(img.px.begin(), img.px.end(), 0x4472C4u), 100) << "no error bars in " << png;
  // The chart control keeps its copy in the process's work folder (never the start folder) and lets it go
  // once the log holds the chart. The shell's tests link no chart control, so the name is written out here.
  EXPECT_FALSE(fs::exists(fs::path(kv::sys::WorkFolder()) / "_tmp____.gsp")) << "the copy for the log is gone";
  EXPECT_FALSE(fs::exists(fs::path(kv::sys::CurrentFolder()) / "_tmp____.gsp")) << "a copy in the start folder";

  // A second chart: the page with the chooser; moving in it draws that chart.
  ebar(5.5, 0.5, 6.5, 0.75);
  kv::win::headless::RunUntilIdle();
  EXPECT_EQ(r->oFold->aPrompts, (std::vector<std::string>{"Statistics", "Graph"}));
  EXPECT_EQ(r->oFold->aDialogNames[1], "D_ReChart2");
  ASSERT_TRUE(r->oChartLbx && r->oChart && r->oChart->hWnd);
  EXPECT_EQ(r->oChartLbx->LogicLen(), 2);
  EXPECT_EQ(chartOf(*r).series[0].y, (std::vector<double>{10.26, 10.0})) << "the first chart is shown first";
  r->oChartLbx->GoBottom();
  kv::win::headless::RunUntilIdle();
  EXPECT_EQ(r->nChart, 2u);
  EXPECT_EQ(chartOf(*r).series[0].y, (std::vector<double>{5.5, 6.5}));

  // Changed, then closed: the log keeps the chart as it was at closing.
  r->oChart->SetProp("GraphTitle", "Group means");
  r->oChart->SetProp("DrawMode", 2);
  r->Exit();
  kv::win::headless::RunUntilIdle();
  log = kv::results::READLOG();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].cGraph.find("GraphTitle=Group means\r\n"), std::string::npos) << log[0].cGraph;
  ASSERT_TRUE(ch::READGRAPHSETTINGS(log[0].cGraph, back));
  EXPECT_EQ(back.series[0].y, (std::vector<double>{5.5, 6.5}));

  // A page without a chart: one tab, no chart in the log.
  writePage("Descriptive Statistics");
  ui.viewStat(page);
  windows = kv::results::RESULTWINDOWS();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]->oFold->aPrompts, (std::vector<std::string>{"Statistics"}));
  windows[0]->Exit();
  kv::win::headless::RunUntilIdle();
  log = kv::results::READLOG();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].cGraph, "");
  EXPECT_TRUE(kv::win::script::TakeMessageBoxes().empty());

  UnwireGraphTab();
}

// A workbook of data alone made visible where no spreadsheet program runs (an Excel export, a summary)
// shows nothing and says nothing: its export has said that it saved. A chart file asked for by Graph > Use
// that holds no chart says so.
TEST_F(FieldChart, AWorkbookOfDataAloneIsShownSilentlyButAChartFileWithoutChartsIsTold) {
  WireGraphTab();
  kv::ole::xl::SetSpreadsheetViewer("korvex");
  const std::string book = (dir_ / "DATA.xlsx").string();
  {
    kv::ole::TOleAuto xl = kv::ole::CREATEOBJECT("Excel.Application");
    xl.O("Workbooks").Invoke("Add");
    xl.O("ActiveSheet").O("Cells", {1, 1}).Put("Value", 42);
    xl.O("ActiveWorkbook").Invoke("SaveAs", {book});
    xl.Invoke("Quit");
  }
  kv::win::script::ResetMessageBoxes();
  {
    kv::ole::TOleAuto xl = kv::ole::CREATEOBJECT("Excel.Application");
    xl.O("Workbooks").Invoke("Open", {book});
    xl.Put("Visible", x::Value::Logical(true));
    xl.Invoke("Quit");
  }
  kv::win::headless::RunUntilIdle();
  EXPECT_TRUE(kv::win::script::TakeMessageBoxes().empty());
  EXPECT_TRUE(kv::results::CHARTWINDOWS().empty());
  kv::win::script::AnswerFileDialog(book, 1);
  GETXLCHART();
  const auto boxes = kv::win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The file holds no chart to draw: DATA.xlsx");
  kv::ole::xl::SetSpreadsheetViewer("none");
  UnwireGraphTab();
}

// Means of several groups with their error bars (a two-way design's cells): every group's bars reach the
// Graph tab, drawn as bars or as points over the labels, and the log keeps them all.
TEST_F(FieldChart, GroupedErrorBarsShowEveryGroupsBarsOnTheGraphTab) {
  auto& ui = kv::stats::STATSUI();
  const std::string page = WireGraphTab();
  namespace cs = kv::stats;
  // Rows a1 and a2 over the columns b1..b3: {mean, half-width} per cell.
  const std::vector<std::vector<std::pair<double, double>>> cells = {{{10, 3}, {10.5, 4}, {11, 3.5}},
                                                                     {{20, 4}, {21, 3}, {20.5, 5}}};
  kv::xbase::ValueArray rows;
  for (const auto& row : cells) {
    kv::xbase::ValueArray r;
    for (const auto& [m, h] : row) r.push_back(cs::CHARTNUMS({m, h}));
    rows.push_back(cs::CHARTLIST(std::move(r)));
  }
  const fs::path work = fs::path(KV_BIN_DIR) / ".." / "testwork";
  fs::create_directories(work);
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind == 1 ? "bars" : "points");
    std::ofstream(page, std::ios::binary) << "   Two Way ANOVA\r\n\r\n";
    ui.viewStat(page);
    cs::XLCHART("XL_ERRBAR1", {cs::CHARTLIST(rows), cs::CHARTTEXTS({"A = a1", "A = a2"}), cs::CHARTTEXT("B"),
                               cs::CHARTTEXTS({"b1", "b2", "b3"}), cs::CHARTNUM(kind)});
    auto windows = kv::results::RESULTWINDOWS();
    ASSERT_EQ(windows.size(), 1u);
    auto r = windows[0];
    kv::win::headless::RunUntilIdle();
    ASSERT_TRUE(r->oChart && r->oChart->hWnd);
    auto c = std::dynamic_pointer_cast<kv::results::TGraphControl>(kv::ole::ActiveXControl(r->oChart->hActiveX));
    ASSERT_TRUE(c);
    const ch::TChartData& drawn = c->Chart();
    ASSERT_EQ(drawn.series.size(), 2u);
    EXPECT_EQ(drawn.type, kind == 1 ? ch::TChartType::Column : ch::TChartType::Line);
    EXPECT_EQ(drawn.categories, (std::vector<std::string>{"b1", "b2", "b3"}));
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(drawn.series[i].name, i ? "A = a2" : "A = a1");
      std::vector<double> y, h;
      for (const auto& [m, e] : cells[i]) y.push_back(m), h.push_back(e);
      EXPECT_EQ(drawn.series[i].y, y) << "series " << i;
      EXPECT_EQ(drawn.series[i].plus, h) << "series " << i;
      EXPECT_EQ(drawn.series[i].minus, h) << "series " << i;
    }
    EXPECT_TRUE(drawn.legend);
    r->oFold->SetOption(2);
    kv::win::headless::RunUntilIdle();
    const std::string png = (work / (kind == 1 ? "result-graph-grouped-bars.png" : "result-graph-grouped-points.png")).string();
    ASSERT_TRUE(kv::win::headless::DumpPng(r->oWnd->hWnd, png));
    if (kind == 2) {
      // Points over the labels: each group's bars are upright strokes of its own colour, far taller than its
      // square markers and nearly level lines.
      const kv::gdi::Image img = kv::gdi::ReadPng(png);
      for (std::uint32_t colour : {0x4472C4u, 0xED7D31u}) {
        int tallest = 0;
        for (int x = 0; x < img.width; ++x) {
          int run = 0;
          for (int y = 0; y < img.height; ++y) run += img.px[static_cast<size_t>(y * img.width + x)] == colour;
          tallest = std::max(tallest, run);
        }
        EXPECT_GT(tallest, 40) << std::hex << colour << ": no error bars of this group in " << png;
      }
    }
    std::vector<kv::results::TLogEntry> log = kv::results::READLOG();
    ASSERT_FALSE(log.empty());
    ch::TChartData back;
    ASSERT_TRUE(ch::READGRAPHSETTINGS(log.back().cGraph, back)) << log.back().cGraph;
    ASSERT_EQ(back.series.size(), 2u);
    EXPECT_EQ(back.series[1].plus, drawn.series[1].plus) << "the log keeps the second group's bars";
    r->Exit();
    kv::win::headless::RunUntilIdle();
  }
  EXPECT_TRUE(kv::win::script::TakeMessageBoxes().empty());
  UnwireGraphTab();
}

// A procedure's chart reaches its Graph tab from the workbook the spreadsheet server holds, and no workbook file
// is written for it unless a spreadsheet program is to open one: without a viewer, with korvex's own chart window
// (which shows the same chart) and with a spreadsheet program (a stand-in), watching the chart folder and the
// work folder for workbook files.
TEST_F(FieldChart, AProceduresChartIsDrawnWithNoWorkbookFileUnlessAProgramOpensOne) {
  auto& ui = kv::stats::STATSUI();
  const std::string page = WireGraphTab();
  const fs::path program = dir_ / "viewer.sh";
  std::ofstream(program) << "#!/bin/sh\nexit 0\n";
  fs::permissions(program, fs::perms::owner_all);
  auto books = [&] {
    std::vector<std::string> found;
    for (const fs::path& folder : {dir_, fs::path(kv::sys::WorkFolder())})
      for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().extension() == ".xlsx") found.push_back(e.path().string());
    return found;
  };
  struct TCase {
    std::string viewer;
    bool file, window;  // a workbook file written and handed to the program; korvex's chart window shown
  } cases[] = {{"none", false, false}, {"korvex", false, true}, {program.string(), true, false}};
  namespace cs = kv::stats;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.viewer);
    kv::ole::xl::SetSpreadsheetViewer(c.viewer);
    std::ofstream(page, std::ios::binary) << "   Student's t-test\r\n\r\n";
    ui.viewStat(page);
    cs::XLCHART("XL_EBAR", {cs::CHARTLIST({cs::CHARTNUMS({10.26, 1.52}), cs::CHARTNUMS({10.0, 1.4})}),
                            cs::CHARTTEXTS({"a", "b"}), cs::CHARTNUM(0)});
    kv::win::headless::RunUntilIdle();
    auto windows = kv::results::RESULTWINDOWS();
    ASSERT_EQ(windows.size(), 1u);
    auto r = windows[0];
    ASSERT_TRUE(r->oChart && r->oChart->hActiveX);
    auto control = std::dynamic_pointer_cast<kv::results::TGraphControl>(kv::ole::ActiveXControl(r->oChart->hActiveX));
    ASSERT_TRUE(control);
    ASSERT_EQ(control->Chart().series.size(), 1u);
    EXPECT_EQ(control->Chart().series[0].y, (std::vector<double>{10.26, 10.0}));
    EXPECT_EQ(control->Chart().series[0].plus, (std::vector<double>{1.52, 1.4}));
    const std::vector<std::string> written = books();
    EXPECT_EQ(written.size(), c.file ? 1u : 0u);
    if (c.file && !written.empty()) {
      EXPECT_EQ(kv::ole::xl::ViewerLaunches().back(), (std::pair<std::string, std::string>{c.viewer, written[0]}));
    }
    EXPECT_EQ(kv::results::CHARTWINDOWS().size(), c.window ? 1u : 0u);
    r->Exit();
    kv::results::CLOSECHARTWINDOWS();
    kv::win::headless::RunUntilIdle();
    for (const std::string& b : written) fs::remove(b);
  }
  EXPECT_TRUE(kv::win::script::TakeMessageBoxes().empty());
  kv::ole::xl::SetSpreadsheetViewer("none");
  UnwireGraphTab();
}

}  // namespace
}  // namespace kv::shell
