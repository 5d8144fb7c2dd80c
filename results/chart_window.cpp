// The chart control and the chart window (see chart_window.h).
#include "results/chart_window.h"

#include <filesystem>

#include "common/lang.h"
#include "common/globals.h"
#include "platform/gdi/printer.h"
#include "platform/print/printers.h"
#include "platform/sys/cp949.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "results/charts/chart_render.h"
#include "results/res_dialog.h"
#include "results/result_window.h"
#include "source/classes/buttons.h"

namespace kv::results {

namespace win = kv::win;
namespace gdi = kv::gdi;
namespace cls = kv::classes;
namespace ch = kv::charts;
using kv::shell::SETLANG;

std::shared_ptr<TKvGraph> TKvGraph::New(const cls::PWindow& oWnd, int nTop, int nLeft, int nWidth, int nHeight) {
  auto g = std::make_shared<TKvGraph>();
  g->nTop = nTop;
  g->nLeft = nLeft;
  g->nBottom = nTop + nHeight - 1;
  g->nRight = nLeft + nWidth - 1;
  g->nStyle = win::WS_CHILD | win::WS_VISIBLE;
  g->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  cls::MakeOrDefine(g, oWnd, "TKVGRAPH");
  return g;
}

void TKvGraph::SetChart(ch::TChartData c) {
  oChart = std::move(c);
  if (hWnd) win::InvalidateRect(hWnd, nullptr, false);
}

cls::Reply TKvGraph::Paint() {
  const win::RECT r = GetCliRect();
  ch::DRAWCHART(hDC, gdi::RECT{r.left, r.top, r.right, r.bottom}, oChart);
  return cls::kNil;
}

bool PRINTCHARTPAGE(const ch::TChartData& c, std::string& why) {
  kv::print::PrinterSettings landscape;
  landscape.nOrientation = kv::print::DMORIENT_LANDSCAPE;
  gdi::HDC dc = kv::print::CreatePrinterDC(kv::print::DefaultPrinter(), &landscape);
  if (!dc || gdi::StartDoc(dc, "Korvex Chart") <= 0) {
    if (dc) gdi::DeleteDC(dc);
    why = kv::print::LastPrintError();
    return false;
  }
  gdi::StartPage(dc);
  const int w = gdi::GetDeviceCaps(dc, gdi::HORZRES), h = gdi::GetDeviceCaps(dc, gdi::VERTRES);
  ch::DRAWCHART(dc, gdi::RECT{w / 20, h / 20, w - w / 20, h - h / 20}, c);
  gdi::EndPage(dc);
  const bool ok = gdi::EndDoc(dc) > 0;
  gdi::DeleteDC(dc);
  if (!ok) why = kv::print::LastPrintError();
  return ok;
}

void SAVECHARTFILE(const ch::TChartData& c, win::HWND hOwner) {
  win::OpenFileName ofn;
  ofn.owner = hOwner;
  ofn.filters = {{"PNG - Portable Network Graphics", "*.png"}, {"EMF - Enhanced Metafile", "*.emf"},
                 {"PDF - Portable Document Format", "*.pdf"}};
  ofn.title = SETLANG("그래프 파일 저장", "Select a File Name");
  if (!win::GetSaveFileName(ofn) || ofn.file.empty()) return;
  static const char* kExt[] = {".png", ".emf", ".pdf"};
  const int kind = std::clamp(ofn.filterIndex, 1, 3) - 1;
  std::string file = ofn.file;
  if (std::filesystem::path(kv::sys::NativeName(file)).extension().empty()) file += kExt[kind];
  if (std::filesystem::exists(kv::sys::NativeName(file)) &&
      win::MessageBox(hOwner, file + SETLANG(" 이미 존재합니다.", " already exists!") + "\n" + SETLANG("겹쳐 쓰시겠습니까?", "Overwrite?"),
                      SETLANG("파일 저장", "Output File Exists"), win::MB_YESNO) != win::IDYES)
    return;
  std::string why;
  const std::string ext = std::filesystem::path(kv::sys::NativeName(file)).extension().string();
  const bool ok = ext == ".emf" || ext == ".EMF"   ? ch::CHARTEMF(c, file, 960, 600, why)
                  : ext == ".pdf" || ext == ".PDF" ? ch::CHARTPDF(c, file, why)
                                                   : ch::CHARTPNG(c, file, 960, 600, why);
  if (!ok) win::MessageBox(hOwner, file + ": " + why, SETLANG("파일 저장", "Save"), win::MB_ICONSTOP);
}

namespace {

// A result window shown just before gives its grid the focus a moment later, which brings the frame to the
// front: the chart window comes to the front again after that, so a procedure's chart is seen after its page.
void RaiseTimer(win::HWND h, win::UINT, win::UINT_PTR id, win::DWORD) {
  win::KillTimer(h, id);
  if (!win::IsWindow(h)) return;
  win::BringWindowToTop(h);
  win::SetActiveWindow(h);
}

// The windows now open, kept alive until they end.
std::vector<std::shared_ptr<TResDialog>>& Open() {
  static std::vector<std::shared_ptr<TResDialog>> v;
  return v;
}

}  // namespace

void SHOWCHARTS(std::vector<ch::TChartData> aCharts, const std::string& cTitle) {
  if (aCharts.empty()) return;
  const bool several = aCharts.size() > 1;
  auto d = TResDialog::Make(several ? "GsChart3" : "GsChart");
  auto charts = std::make_shared<std::vector<ch::TChartData>>(std::move(aCharts));
  auto graph = std::make_shared<std::shared_ptr<TKvGraph>>();
  d->aTexts = {{0, "Korvex " + SETLANG("그래프", "Chart") + (cTitle.empty() ? "" : " - " + cTitle)}};
  if (kv::shell::NOW_LANG == kv::shell::kLangEnglish)
    d->aTexts.insert(d->aTexts.end(), {{103, "&First"}, {104, "&Print"}, {105, "&Save"}, {106, "E&xit"}});
  d->bFill = [charts, graph, several](TResDialog& dlg) {
    if (const win::HWND options = dlg.Item(102)) win::ShowWindow(options, win::SW_HIDE);  // the chart control's
    const win::RECT r = dlg.TakePlace(101);
    *graph = TKvGraph::New(dlg.Self(), r.top, r.left, r.right - r.left, r.bottom - r.top);
    (*graph)->nId = 101;
    (*graph)->SetChart(charts->front());
    if (several) {
      const win::HWND list = dlg.Item(100);
      for (size_t i = 0; i < charts->size(); ++i) {
        const std::string name = std::to_string(i + 1) + ". " + ((*charts)[i].title.empty() ? "Chart" : (*charts)[i].title);
        win::SendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name.c_str()));
      }
      win::SendMessage(list, win::LB_SETCURSEL, 0, 0);
    }
  };
  d->bCommand = [charts, graph](TResDialog& dlg, int id, int code) {
    if (id == 100 && code == static_cast<int>(win::LBN_SELCHANGE)) {
      const auto at = win::SendMessage(dlg.Item(100), win::LB_GETCURSEL, 0, 0);
      if (at >= 0 && static_cast<size_t>(at) < charts->size() && *graph) (*graph)->SetChart((*charts)[static_cast<size_t>(at)]);
      return true;
    }
    if (code != 0 || !*graph) return false;
    switch (id) {
      case 103:
        (*graph)->SetChart(charts->front());
        if (dlg.Item(100)) win::SendMessage(dlg.Item(100), win::LB_SETCURSEL, 0, 0);
        return true;
      case 104: {
        std::string why;
        if (!PRINTCHARTPAGE((*graph)->oChart, why))
          win::MessageBox(dlg.hWnd, SETLANG("인쇄하지 못했습니다: ", "Not printed: ") + why, "Korvex", win::MB_ICONSTOP);
        return true;
      }
      case 105: SAVECHARTFILE((*graph)->oChart, dlg.hWnd); return true;
      case 106: dlg.End(2); return true;
      default: return false;
    }
  };
  Open().push_back(d);
  d->Open();
  if (d->hWnd) win::SetTimer(d->hWnd, 1, 600, RaiseTimer);
}

std::string SHOWWORKBOOKCHARTS(const std::string& cFile) {
  std::vector<ch::TChartData> charts;
  std::string why;
  if (!ch::WORKBOOKCHARTS(cFile, charts, why)) return why;
  if (charts.empty()) return "no chart";
  SHOWCHARTS(std::move(charts), kv::sys::Utf8ToCp949(std::filesystem::path(kv::sys::NativeName(cFile)).filename().string()));
  return {};
}

}  // namespace kv::results
