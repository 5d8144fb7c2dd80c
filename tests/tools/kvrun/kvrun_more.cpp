// kvrun's module: the run as the program runs it (kvrun_run.cpp), with the chart wizard, --print and
// --charts, which need the window system and the drawing libraries (kvrun.h).
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/lang.h"
#include "platform/ole/xl_server.h"
#include "platform/print/printers.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "results/chart_control.h"
#include "results/charts/chart_render.h"
#include "results/charts/xl_builders.h"
#include "results/graph_control.h"
#include "results/graphics.h"
#include "results/result_print.h"
#include "shell/headless/headless_wiring.h"
#include "source/classes/activex.h"
#include "source/classes/window.h"
#include "tests/tools/kvrun/kvrun.h"

namespace {

namespace fs = std::filesystem;
namespace xb = kv::xbase;
using namespace kvrun;

// The chart wizard's data for the fields given, printed set by set; with a chart folder, each set drawn by
// the chart control and kept as its settings file and a picture.
int Graphics(xb::TWorkArea& area, const std::vector<std::string>& vars, const std::string& answer,
             const std::string& chartsDir) {
  int pos = 6;
  if (const auto n = ParseNumber(xb::ALLTRIM(answer)); n && *n >= 1 && *n <= 8) pos = static_cast<int>(*n);
  else if (!xb::ALLTRIM(answer).empty()) return Usage("GRAPHICS takes the type's position 1-8");
  const int type = kv::results::kGraphicsTypes[pos - 1];
  auto var = [&](size_t i) { return i < vars.size() ? vars[i] : std::string(); };
  const kv::results::TGraphicsData d = kv::results::GRAPHICSDATA(area, var(0), var(1), var(2), type);
  if (!d.cAlert.empty()) {
    std::cerr << kv::sys::Cp949ToUtf8(d.cAlertTitle) << ": " << kv::sys::Cp949ToUtf8(d.cAlert) << "\n";
    return kNoPage;
  }
  auto join = [](const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& t : v) s += (s.empty() ? "" : " ") + kv::sys::Cp949ToUtf8(t);
    return s;
  };
  // Numbers as STR gives them, trimmed; a list inside the list in brackets.
  std::function<std::string(const xb::Value&)> numbers = [&numbers](const xb::Value& v) {
    std::string s;
    for (const xb::Value& x : v.IsArray() ? v.Items() : xb::ValueArray{v})
      s += (s.empty() ? "" : " ") + (x.IsArray() ? "(" + numbers(x) + ")" : xb::ALLTRIM(xb::STR(x)));
    return s;
  };
  std::cout << "Korvex Chart: type " << type << "\n";
  if (!d.aLabels.empty()) std::cout << "labels: " << join(d.aLabels) << "\n";
  if (!d.aLegend.empty()) std::cout << "legend: " << join(d.aLegend) << "\n";
  std::vector<xb::Value> sets;
  if (d.aList.empty()) {
    sets.push_back(d.aData);
    std::cout << "data: " << numbers(d.aData) << "\n";
  } else {
    for (size_t i = 0; i < d.aList.size(); ++i) {
      sets.push_back(d.aData.Items()[i]);
      std::cout << "set " << kv::sys::Cp949ToUtf8(d.aList[i]) << ": " << numbers(d.aData.Items()[i]) << "\n";
    }
  }
  if (chartsDir.empty()) return kPage;
  // The chart control in a window of the headless screen, as the chart window holds it.
  std::error_code ec;
  fs::create_directories(chartsDir, ec);
  kv::win::headless::Install(1024, 768);
  kv::win::RegisterControlClasses();
  kv::win::RegisterDialogClass();
  kv::results::REGISTERGRAPHCONTROL();
  kv::classes::TWindow::Args a;
  a.nTop = 0, a.nLeft = 0, a.nBottom = 499, a.nRight = 799, a.lPixel = true;
  a.cBorder = "NONE", a.lCaption = false;
  auto owner = kv::classes::TWindow::New(a);
  auto graph = kv::classes::TKvActiveX::New(owner, kv::results::kGraphProgId);
  graph->Move(0, 0, 800, 500, true);
  for (size_t i = 0; i < sets.size(); ++i) {
    kv::results::SETGRAPH(*graph, sets[i], type, d.aLabels, {}, !d.aList.empty(), nullptr, d.aLegend);
    const std::string stem = kv::sys::SystemName((fs::path(chartsDir) / ("graphics-" + std::to_string(i + 1))).string());
    try {
      graph->SetProp("GraphFile", stem + ".gsp");
      graph->SetProp("DrawMode", 11);
      graph->SetProp("ImageFile", stem + ".png");
      graph->SetProp("DrawMode", 6);
    } catch (const xb::KvError& e) {
      std::cerr << "kvrun: " << kv::sys::Cp949ToUtf8(e.description) << "\n";
    }
  }
  for (const kv::win::MessageBoxCall& box : kv::win::script::TakeMessageBoxes())
    std::cerr << kv::sys::Cp949ToUtf8(box.caption) << ": " << kv::sys::Cp949ToUtf8(box.text) << "\n";
  owner->End();
  return kPage;
}

// Prints the page as the result window's Print prints it to the printer: through the printer object, onto
// the PDF printer.
bool Print(const std::vector<std::string>& lines, const std::string& printFile) {
  // The file's folder is made as --charts makes its own; a print that cannot reach the file leaves nothing
  // anywhere else.
  std::error_code made;
  fs::create_directories(fs::path(printFile).parent_path(), made);
  kv::results::PPrinter device = kv::results::PRINTBEGIN(kv::common::SETLANG("통계 결과", "Statistical Result"), false,
                                                         false, std::string(kv::print::kPdfPrinter));
  device->cOutFile = kv::sys::Utf8ToCp949(printFile);
  device->lKeepUnmoved = false;
  const std::string why = kv::results::PR_REPORT(lines, kv::results::kToPrinter, "", device);
  // Printed means the file is there: a print that wrote nothing is a failure, whatever it answered.
  std::error_code ec;
  const bool printed = why.empty() && !device->lFailed && fs::is_regular_file(printFile, ec);
  if (!printed) {
    std::cerr << "kvrun: the page was not printed into " << printFile
              << (why.empty() ? "" : ": " + kv::sys::Cp949ToUtf8(why)) << "\n";
    const std::string kept = kv::print::LastPrintedFile();
    if (!kept.empty() && fs::path(kept) != fs::path(printFile)) fs::remove(kept, ec);
  }
  for (const kv::win::MessageBoxCall& box : kv::win::script::TakeMessageBoxes())
    std::cerr << kv::sys::Cp949ToUtf8(box.caption) << ": " << kv::sys::Cp949ToUtf8(box.text) << "\n";
  return printed;
}

// Charts: the builders fill their workbooks in the chart folder, and each chart is drawn as a PNG beside
// its workbook (_tmp_001.xlsx -> _tmp_001-1.png, ...). The spreadsheet server starts once, at the first, and
// goes when the run lets go of what this answers (the seam holds it by reference only).
std::shared_ptr<void> Charts(kv::shell::THeadlessScreen& screen, const std::string& chartsDir) {
  auto server = std::make_shared<std::optional<kv::ole::TOleAuto>>();
  std::error_code ec;
  fs::create_directories(chartsDir, ec);
  screen.chart = [&excel = *server, dir = chartsDir](const kv::stats::TChartCall& c) {
    kv::charts::SETCHARTFOLDERS("", dir);
    kv::ole::xl::SetSpreadsheetViewer("none");
    if (!excel) excel = kv::charts::ISEXCEL();
    if (!excel->Valid()) return;
    const std::string book = kv::charts::XLCHARTBUILD(*excel, c.cBuilder, c.aArgs);
    if (book.empty()) return;
    std::vector<kv::charts::TChartData> charts;
    std::string why;
    if (!kv::charts::WORKBOOKCHARTS(book, charts, why)) {
      std::cerr << "kvrun: " << book << ": " << why << "\n";
      return;
    }
    const std::string stem = book.substr(0, book.size() - 5);
    for (size_t i = 0; i < charts.size(); ++i)
      if (!kv::charts::CHARTPNG(charts[i], stem + "-" + std::to_string(i + 1) + ".png", 800, 500, why))
        std::cerr << "kvrun: " << why << "\n";
  };
  kv::charts::SetChartStopBox([](const std::string& text, const std::string&) {
    std::cerr << kv::sys::Cp949ToUtf8(text) << "\n";
  });
  return server;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int KvrunMoreRun(int argc, char** argv) {
  TOptions o;
  if (const std::string why = Parse(argc, argv, o); !why.empty()) return Usage(why);
  static const TDrawing drawing{Graphics, Print, Charts};
  return Run(o, &drawing);
}
