// Charts in korvex (see chart_wiring.h).
#include "shell/chart_wiring.h"

#include <optional>

#include "common/lang.h"
#include "data/transfer/import_reason.h"
#include "data/window_fields.h"
#include "platform/ole/oleauto.h"
#include "platform/ole/xl_server.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/win/commdlg.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dbf_workarea.h"
#include "results/chart_window.h"
#include "results/charts/graph_settings.h"
#include "results/charts/xl_builders.h"
#include "results/result_window.h"
#include "shell/menu_actions.h"
#include "stats/core/chart_seam.h"
#include "stats/core/ui_hooks.h"
#include "stats/descriptive/stratified.h"

namespace kv::shell {

using kv::common::SETLANG;

namespace {

namespace xb = kv::xbase;

// The server of the charts of one procedure run: started at its first chart; a server that cannot be
// started is told once per run (a run's page comes first, so a new page begins a new run).
struct TChartRun {
  std::optional<kv::ole::TOleAuto> excel;
  bool told = false;
  std::weak_ptr<kv::results::TResult> page;  // the result window of the run's page (its Graph tab)
};
TChartRun& Run() {
  static TChartRun r;
  return r;
}

kv::ole::TOleAuto* Server() {
  TChartRun& r = Run();
  if (r.excel && r.excel->Valid()) return &*r.excel;
  if (r.told) return nullptr;
  r.excel = kv::charts::ISEXCEL();
  if (!r.excel->Valid()) {
    r.told = true;
    return nullptr;
  }
  return &*r.excel;
}

// The builders' last steps for a chart korvex filled: its copy saved only where a file is needed (a
// spreadsheet program opens the copy; without a viewer or a Graph tab the copy is where the chart goes, as
// the builders leave it), the server made visible, which shows it. A workbook left without a file is closed
// once shown: nothing could reach it again.
void Show(kv::ole::TOleAuto& x, const kv::charts::TFilledChart& chart, bool onGraphTab) {
  using kv::ole::xl::TWorkbookViewer;
  const TWorkbookViewer viewer = kv::ole::xl::WorkbookViewer();
  const bool save = viewer == TWorkbookViewer::Program || (viewer == TWorkbookViewer::None && !onGraphTab);
  kv::charts::XLCHARTSHOW(x, chart, save);
  if (!save) kv::ole::TOleAuto(chart.oBook).Invoke("Close");
}

// A server error costs the chart only (a procedure's page is already shown): told.
void Tell(const xb::KvError& e) { kv::win::MessageBox(0, e.description, "Excel Chart", kv::win::MB_ICONSTOP); }

// A procedure's chart: its run's result window shows the workbook's charts on its Graph tab, taken from the
// workbook the server holds.
void Build(const std::string& cBuilder, const xb::ValueArray& aArgs) {
  kv::ole::TOleAuto* x = Server();
  if (!x) return;
  auto page = Run().page.lock();
  try {
    const kv::charts::TFilledChart chart = kv::charts::XLCHARTFILL(*x, cBuilder, aArgs);
    if (!chart.Valid()) return;
    std::vector<kv::charts::TChartData> charts;
    std::string why;
    if (page && kv::charts::BOOKCHARTS(kv::ole::xl::HeldBook(chart.oBook.hObj), charts, why))
      for (const kv::charts::TChartData& c : charts) page->AddChart(kv::charts::GRAPHARGS(c));
    Show(*x, chart, page != nullptr);
  } catch (const xb::KvError& e) {
    Tell(e);
    Run().excel.reset();
  }
}

// A chart asked for by a person outside a procedure: the server is started for it (its absence told each
// time, as the person asked each time).
void BuildNow(const std::string& cBuilder, const xb::ValueArray& aArgs) {
  kv::ole::TOleAuto x = kv::charts::ISEXCEL();
  if (!x.Valid()) return;
  try {
    const kv::charts::TFilledChart chart = kv::charts::XLCHARTFILL(x, cBuilder, aArgs);
    if (chart.Valid()) Show(x, chart, false);
  } catch (const xb::KvError& e) {
    Tell(e);
  }
}

namespace cs = kv::stats;

xb::Value BoxRows(const kv::stats::descriptive::TBoxStats& st) {
  return cs::CHARTLIST({cs::CHARTNUMS(st.aMin), cs::CHARTNUMS(st.aQ1), cs::CHARTNUMS(st.aMedian), cs::CHARTNUMS(st.aQ3),
                        cs::CHARTNUMS(st.aMax)});
}

}  // namespace

void CHARTWIZ(const std::string& cAlias) {
  auto& areas = xb::WorkAreas();
  const int n = areas.AreaOf(cAlias);
  if (n == 0) return;
  const int keepArea = areas.Select(n);
  xb::TWorkArea* a = areas.Current();
  const int64_t keepRec = a->RecNo();
  std::vector<std::string> names;
  for (const xb::TFieldSpec& f : a->Struct())
    if (f.type == 'N') names.push_back(f.name);
  if (names.empty()) {
    kv::win::MessageBox(0, SETLANG("숫자 변수(필드)가 없습니다.", "No numeric field for plot"), SETLANG("차트 마법사", "Chart Wizard"),
                        kv::win::MB_ICONINFORMATION);
  } else {
    const auto st = kv::stats::descriptive::BOXPLOT(names);
    kv::stats::descriptive::BOXALERTS(st);
    a->GoTo(keepRec);
    if (!st.aNames.empty()) BuildNow("XL_BOXPLOT", {BoxRows(st), cs::CHARTTEXTS(st.aNames), cs::CHARTNUM(1)});
  }
  if (areas.Current() == a) a->GoTo(keepRec);
  areas.Select(keepArea);
}

void FIELDCHART(const kv::data::TFieldChart& c) {
  if (c.cType == 'N') {
    // A field with fewer than three values has no box, and a box says why.
    const auto st = kv::stats::descriptive::BOXPLOT({c.cField});
    kv::stats::descriptive::BOXALERTS(st);
    if (!st.aNames.empty()) BuildNow("XL_BOXPLOT", {BoxRows(st), cs::CHARTTEXTS({c.cField}), cs::CHARTNUM(2)});
  } else {
    BuildNow("XL_BAR1", {cs::CHARTTEXTS({c.cField}), cs::CHARTLIST({cs::CHARTTEXTS(c.aValues)}),
                         cs::CHARTLIST({cs::CHARTNUMS(c.aCounts)})});
  }
}

void GETXLCHART() {
  kv::win::OpenFileName ofn;
  ofn.filters = {{"Excel Chart File (*.xls) ", "*.xl*"}};
  ofn.title = SETLANG("Chart File 선택", "Select a Chart File");
  if (!kv::win::GetOpenFileName(ofn) || ofn.file.empty() || ofn.filterIndex != 1) return;
  // A chart file was asked for: a workbook without one is said to be so.
  std::vector<kv::charts::TChartData> charts;
  std::string why;
  if (kv::charts::WORKBOOKCHARTS(ofn.file, charts, why) && charts.empty()) {
    kv::win::MessageBox(0,
                        SETLANG("이 파일에는 그릴 그래프가 없습니다: ", "The file holds no chart to draw: ") +
                            kv::sys::BaseName(ofn.file),
                        SETLANG("그래프", "Chart"), kv::win::MB_ICONINFORMATION);
    return;
  }
  kv::ole::TOleAuto x;
  try {
    x = kv::ole::CREATEOBJECT("Excel.Application");
  } catch (const xb::KvError&) {
  }
  if (!x.Valid()) {
    kv::win::MessageBox(0, SETLANG("Excel 설치가 올바르지 않습니다.", "Excel was not properly installed."), "",
                        kv::win::MB_ICONSTOP);
    return;
  }
  try {
    x.O("Workbooks").O("Open", {ofn.file});
    x.Put("Visible", true);
  } catch (const xb::KvError& e) {
    kv::win::MessageBox(0, ofn.file + "\n" + e.description, SETLANG("Chart File 선택", "Select a Chart File"),
                        kv::win::MB_ICONSTOP);
  }
}

void WIRECHARTS() {
  kv::charts::SetChartStopBox([](const std::string& cText, const std::string& cTitle) {
    kv::win::MessageBox(0, cText, cTitle, kv::win::MB_ICONSTOP);
  });
  // A workbook made visible with no spreadsheet program here shows its charts in the program's own window:
  // one the server holds as it holds it (a chart's workbook needs no file for that), a file handed over (an
  // export opened at once) as the file holds it. One that holds only data (an exported table, a summary) has
  // nothing that window can show, and its export has said that it saved: nothing more is said. Charts that
  // cannot be read are told.
  auto told = [](const std::string& cName, const std::string& why) {
    if (why.empty() || why == "no chart") return;
    kv::win::MessageBox(0,
                        SETLANG("그래프를 읽을 수 없습니다: ", "The charts cannot be read: ") + kv::sys::BaseName(cName) +
                            "\r\n" + kv::data::IMPORTREASON(why),
                        SETLANG("그래프", "Chart"), kv::win::MB_ICONINFORMATION);
  };
  kv::ole::xl::SetWorkbookShower([told](const std::string& cFile) { told(cFile, kv::results::SHOWWORKBOOKCHARTS(cFile)); });
  kv::ole::xl::SetBookShower([told](const kv::ole::xl::THeldBook& book) {
    told(kv::sys::Utf8ToCp949(book.Name()), kv::results::SHOWBOOKCHARTS(book));
  });
  kv::stats::SetChartSeam([](const kv::stats::TChartCall& c) { Build(c.cBuilder, c.aArgs); });
  // A new page is a new run: its server problem is told again.
  auto view = kv::stats::STATSUI().viewStat;
  kv::stats::STATSUI().viewStat = [view](const std::string& cPage) {
    Run().told = false;
    Run().page.reset();
    const size_t before = kv::results::RESULTWINDOWS().size();
    if (view) view(cPage);
    const auto after = kv::results::RESULTWINDOWS();
    if (after.size() > before) Run().page = after.back();
  };
  kv::data::SETFIELDCHARTER(FIELDCHART);
  SETMENUACTION("CHARTWIZ", [](const TMenuCall& c) {
    if (c.oSelf) CHARTWIZ(c.oSelf->cAlias);
    return std::string();
  });
  SETMENUACTION("GETXLCHART", [](const TMenuCall&) {
    GETXLCHART();
    return std::string();
  });
}

}  // namespace kv::shell
