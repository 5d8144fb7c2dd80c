// The chart control and the chart window (see chart_window.h).
#include "results/chart_window.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "common/lang.h"
#include "common/globals.h"
#include "platform/sys/cp949.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "results/charts/chart_render.h"
#include "results/printer.h"
#include "results/res_dialog.h"
#include "results/result_window.h"
#include "source/classes/buttons.h"

namespace kv::results {

namespace win = kv::win;
namespace gdi = kv::gdi;
namespace cls = kv::classes;
namespace ch = kv::charts;
using kv::common::SETLANG;

// The rectangle is inclusive: nTop 10 with nHeight 100 gives nBottom 109. The class redraws on any
// horizontal or vertical resize, so the chart is always drawn at the control's current size.
std::shared_ptr<TKvGraph> TKvGraph::New(const cls::PWindow& oWnd, int nTop, int nLeft, int nWidth, int nHeight, int nId) {
  auto g = std::make_shared<TKvGraph>();
  g->nId = nId;
  g->nTop = nTop;
  g->nLeft = nLeft;
  g->nBottom = nTop + nHeight - 1;
  g->nRight = nLeft + nWidth - 1;
  g->nStyle = win::WS_CHILD | win::WS_VISIBLE;
  g->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  cls::MakeOrDefine(g, oWnd, "TKVGRAPH");
  return g;
}

// Only stores the chart while the control has no window. Afterwards it marks the whole client area
// for repainting without erasing it; EraseBkGnd already reports the background as handled, and
// Paint covers every pixel.
void TKvGraph::SetChart(ch::TChartData c) {
  oChart = std::move(c);
  if (hWnd) win::InvalidateRect(hWnd, nullptr, false);
}

// The whole client rectangle goes to the renderer, which scales the chart to fit it.
cls::Reply TKvGraph::Paint() {
  const win::RECT r = GetCliRect();
  ch::DRAWCHART(hDC, gdi::RECT{r.left, r.top, r.right, r.bottom}, oChart);
  return cls::kNil;
}

bool PRINTCHARTPAGE(const ch::TChartData& c) {
  // A landscape page of the chosen printer, spooled and played as every print job of the program is.
  PPrinter p = TPrinter::New("Korvex Chart");
  if (!p->hDC) return false;  // the printer object has told why
  p->SetLandscape();
  p->StartPage();
  // hDCOut can be missing after StartPage. The page is then ended and ended again without drawing.
  if (p->hDCOut) {
    const int w = p->nHorzRes(), h = p->nVertRes();
    // A margin of one twentieth on each side: a page 6000 pixels wide draws the chart from 300 to
    // 5700.
    ch::DRAWCHART(p->hDCOut, gdi::RECT{w / 20, h / 20, w - w / 20, h - h / 20}, c);
  }
  p->EndPage();
  // Success needs both no failure during the page and a good print pass. End(true) runs either
  // way.
  const bool ok = !p->lFailed && p->PrintPass(1);
  p->End(true);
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
  // An out-of-range filter index is clamped to PNG or PDF. The index only matters when the typed
  // name has no extension.
  const int kind = std::clamp(ofn.filterIndex, 1, 3) - 1;
  std::string file = ofn.file;
  // "report" with the EMF filter becomes "report.emf". "report.txt" keeps its extension and, by
  // the choice below, is written as PNG.
  if (std::filesystem::path(kv::sys::NativeName(file)).extension().empty()) file += kExt[kind];
  // The overwrite question defaults to No. Any answer other than Yes leaves the file untouched.
  if (std::filesystem::exists(kv::sys::NativeName(file)) &&
      win::MessageBox(hOwner, file + SETLANG(" 이미 존재합니다.", " already exists!") + "\n" + SETLANG("겹쳐 쓰시겠습니까?", "Overwrite?"),
                      SETLANG("파일 저장", "Output File Exists"), win::MB_YESNO | win::MB_DEFBUTTON2) != win::IDYES)
    return;
  std::string why;
  const std::string ext = std::filesystem::path(kv::sys::NativeName(file)).extension().string();
  // The format follows the file's extension, not the filter. Only ".emf"/".EMF" and ".pdf"/".PDF"
  // are recognised, so ".Emf" or any other extension gives a 960 x 600 PNG.
  const bool ok = ext == ".emf" || ext == ".EMF"   ? ch::CHARTEMF(c, file, 960, 600, why)
                  : ext == ".pdf" || ext == ".PDF" ? ch::CHARTPDF(c, file, why)
                                                   : ch::CHARTPNG(c, file, 960, 600, why);
  if (!ok) win::MessageBox(hOwner, file + ": " + why, SETLANG("파일 저장", "Save"), win::MB_ICONSTOP);
}

namespace {

// The windows now open, kept alive until they end.
std::vector<std::shared_ptr<TResDialog>>& OpenCharts() {
  static std::vector<std::shared_ptr<TResDialog>> v;
  // Every access drops dialogs whose window has ended. The shared pointers keep each open dialog
  // alive until then.
  std::erase_if(v, [](const std::shared_ptr<TResDialog>& d) { return !d->hWnd || !win::IsWindow(d->hWnd); });
  return v;
}

// Where the items were when the window started: the chart and the chooser keep their distance from the
// right and bottom edges (they grow with the window), the buttons keep theirs (they move with the corner).
struct TLayout {
  // The client size when the window was filled. It stays 0 until then, which makes bResized do
  // nothing.
  int nWidth = 0, nHeight = 0;
  std::vector<std::pair<int, win::RECT>> aItems;  // {id, rectangle in client pixels}
};

// A child's screen rectangle, turned into the dialog's client coordinates.
win::RECT ItemRect(TResDialog& dlg, win::HWND h) {
  win::RECT r{};
  win::GetWindowRect(h, r);
  win::POINT tl{r.left, r.top}, br{r.right, r.bottom};
  win::ScreenToClient(dlg.hWnd, tl);
  win::ScreenToClient(dlg.hWnd, br);
  return {tl.x, tl.y, br.x, br.y};
}

}  // namespace

void SHOWCHARTS(std::vector<ch::TChartData> aCharts, const std::string& cTitle) {
  if (aCharts.empty()) return;
  const bool several = aCharts.size() > 1;
  // With several charts, the template that has the chooser (grid 100).
  auto d = TResDialog::Make(several ? "GsChart3" : "GsChart");
  // The charts and the control slot are shared by all three callbacks. The slot stays empty until
  // bFill creates the control, and the callbacks check for that.
  auto charts = std::make_shared<std::vector<ch::TChartData>>(std::move(aCharts));
  auto graph = std::make_shared<std::shared_ptr<TKvGraph>>();
  d->aTexts = {{0, "Korvex " + SETLANG("그래프", "Chart") + (cTitle.empty() ? "" : " - " + cTitle)}};
  // In English, buttons 103 to 106 get English captions on top of the window title.
  if (kv::common::NOW_LANG == kv::common::kLangEnglish)
    d->aTexts.insert(d->aTexts.end(), {{103, "&First"}, {104, "&Print"}, {105, "&Save"}, {106, "E&xit"}});
  auto layout = std::make_shared<TLayout>();
  d->bFill = [charts, graph, several, layout](TResDialog& dlg) {
    dlg.TakePlace(102);  // the chart control's options: not a button of this window
    // A border to resize it by (the template serves the chart control's window too, which does not take one).
    win::SetWindowLongPtr(dlg.hWnd, win::GWL_STYLE,
                          win::GetWindowLongPtr(dlg.hWnd, win::GWL_STYLE) | win::WS_THICKFRAME | win::WS_MAXIMIZEBOX);
    // SWP_FRAMECHANGED makes the new frame style take effect; changing the style alone does not
    // redraw the frame.
    win::SetWindowPos(dlg.hWnd, 0, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_FRAMECHANGED);
    // The chart control is created at the rectangle handed back for placeholder 101, with the same
    // id.
    const win::RECT r = dlg.TakePlace(101);
    *graph = TKvGraph::New(dlg.Self(), r.top, r.left, r.right - r.left, r.bottom - r.top, 101);
    (*graph)->SetChart(charts->front());
    win::RECT client{};
    win::GetClientRect(dlg.hWnd, client);
    layout->nWidth = client.right;
    layout->nHeight = client.bottom;
    // Starting rectangles of the chart, the chooser and whichever buttons exist, for bResized to
    // offset from.
    layout->aItems.push_back({101, r});
    for (int id : {100, 103, 104, 105, 106})
      if (const win::HWND h = dlg.Item(id)) layout->aItems.push_back({id, ItemRect(dlg, h)});
    if (several) {
      const win::HWND list = dlg.Item(100);
      for (size_t i = 0; i < charts->size(); ++i) {
        // Entries read "1. Sales", or "2. Chart" for an untitled chart. List position i is chart
        // i.
        const std::string name = std::to_string(i + 1) + ". " + ((*charts)[i].title.empty() ? "Chart" : (*charts)[i].title);
        win::SendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name.c_str()));
      }
      win::SendMessage(list, win::LB_SETCURSEL, 0, 0);
    } else if (const win::HWND exit = dlg.Item(106)) {
      // One chart: the focus starts on Exit, the default button, so that Enter closes the window.
      win::SetFocus(exit);
    }
  };
  d->bCommand = [charts, graph](TResDialog& dlg, int id, int code) {
    // Choosing an entry draws that chart. A position outside the charts, such as -1 for no
    // selection, draws nothing.
    if (id == 100 && code == static_cast<int>(win::LBN_SELCHANGE)) {
      const auto at = win::SendMessage(dlg.Item(100), win::LB_GETCURSEL, 0, 0);
      if (at >= 0 && static_cast<size_t>(at) < charts->size() && *graph) (*graph)->SetChart((*charts)[static_cast<size_t>(at)]);
      return true;
    }
    // Only button clicks (notification code 0) are handled, and only once the control exists.
    if (code != 0 || !*graph) return false;
    switch (id) {
      // Back to the first chart, with the chooser (when there is one) back on its first entry.
      case 103:
        (*graph)->SetChart(charts->front());
        if (dlg.Item(100)) win::SendMessage(dlg.Item(100), win::LB_SETCURSEL, 0, 0);
        return true;
      case 104: PRINTCHARTPAGE((*graph)->oChart); return true;
      case 105: SAVECHARTFILE((*graph)->oChart, dlg.hWnd); return true;
      case 106: dlg.End(2); return true;
      default: return false;
    }
  };
  // A resized window draws its chart at the new size.
  TResDialog* self = d.get();
  // Captures a plain pointer: the dialog owns this callback, so a shared pointer to it would keep
  // the dialog alive forever.
  d->bResized = [self, graph, layout](int nSizeType, int nWidth, int nHeight) {
    if (nSizeType == win::SIZE_MINIMIZED || layout->nWidth == 0 || !*graph) return cls::kNil;
    // A window started at 600 x 400 and now at 800 x 500 gives dw 200, dh 100.
    const int dw = nWidth - layout->nWidth, dh = nHeight - layout->nHeight;
    for (const auto& [id, r] : layout->aItems) {
      const win::HWND h = id == 101 ? (*graph)->hWnd : self->Item(id);
      if (!h) continue;
      // The chart grows in width and height, the chooser only in height, and the buttons move by
      // (dw, dh). With max(1, ...) a window shrunk below its start still leaves sizes of at least
      // 1 pixel.
      if (id == 101 || id == 100) {
        win::MoveWindow(h, r.left, r.top, std::max(1, r.right - r.left + (id == 101 ? dw : 0)),
                        std::max(1, r.bottom - r.top + dh), true);
      } else {
        win::MoveWindow(h, r.left + dw, r.top + dh, r.right - r.left, r.bottom - r.top, true);
      }
    }
    win::InvalidateRect(self->hWnd, nullptr, true);
    return cls::kNil;
  };
  // Listed before opening, so the window is in OpenCharts while it is open.
  OpenCharts().push_back(d);
  d->Open();
}

std::vector<win::HWND> CHARTWINDOWS() {
  std::vector<win::HWND> v;
  // The list is pruned first, so only windows still alive are returned.
  for (const auto& d : OpenCharts()) v.push_back(d->hWnd);
  return v;
}

void CLOSECHARTWINDOWS() {
  // Ended from a copy: a window's end may run code that looks at the list.
  const std::vector<std::shared_ptr<TResDialog>> open = OpenCharts();
  for (const auto& d : open)
    if (d->hWnd) d->End(2);
  // Any entry left once every window has ended is dropped too.
  OpenCharts().clear();
}

std::string SHOWWORKBOOKCHARTS(const std::string& cFile) {
  std::vector<ch::TChartData> charts;
  std::string why;
  // On failure the reader's reason is returned and nothing opens.
  if (!ch::WORKBOOKCHARTS(cFile, charts, why)) return why;
  if (charts.empty()) return "no chart";
  // The window title is the file's name, converted from UTF-8 to CP949.
  SHOWCHARTS(std::move(charts), kv::sys::Utf8ToCp949(std::filesystem::path(kv::sys::NativeName(cFile)).filename().string()));
  return {};
}

std::string SHOWBOOKCHARTS(const kv::ole::xl::THeldBook& book) {
  std::vector<ch::TChartData> charts;
  std::string why;
  if (!ch::BOOKCHARTS(book, charts, why)) return why;
  if (charts.empty()) return "no chart";
  // Titled with the held book's file name, converted the same way.
  SHOWCHARTS(std::move(charts), kv::sys::Utf8ToCp949(std::filesystem::path(book.Name()).filename().string()));
  return {};
}

}  // namespace kv::results
