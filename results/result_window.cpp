// The result window (see result_window.h).
#include "results/result_window.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "controls/grid/cellpaint.h"
#include "controls/kv_han.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/mdi.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/strings.h"
#include "results/chart_control.h"
#include "results/graph_control.h"
#include "results/result_log.h"
#include "results/txt2txt.h"
#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "source/classes/buttons.h"
#include "source/classes/font.h"

namespace kv::results {

namespace win = kv::win;
namespace cls = kv::classes;
using kv::shell::SETLANG;
using kv::xbase::Value;

namespace {

std::function<std::shared_ptr<cls::TMdiFrame>()>& FrameSource() {
  static std::function<std::shared_ptr<cls::TMdiFrame>()> fn;
  return fn;
}

std::vector<std::shared_ptr<TResult>>& OpenResults() {
  static std::vector<std::shared_ptr<TResult>> v;
  return v;
}

std::vector<TPrintJob>& PrintRecord() {
  static std::vector<TPrintJob> v;
  return v;
}

PrintFn& Printer() {
  static PrintFn fn;
  return fn;
}

std::vector<std::string>& NoticeRecord() {
  static std::vector<std::string> v;
  return v;
}

std::string ReadFile(const std::string& cFile, bool* ok = nullptr) {
  std::ifstream in(kv::sys::NativeName(cFile), std::ios::binary);
  if (ok) *ok = static_cast<bool>(in);
  std::ostringstream s;
  if (in) s << in.rdbuf();
  return s.str();
}

// Upper case of the Latin letters only, leaving both bytes of a double-byte character as they are (a
// trail byte may fall in the range of the Latin letters).
std::string UpperLatin(const std::string& s) {
  std::string out = s;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (kv::sys::IsCp949LeadByte(c) && i + 1 < out.size()) {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void NoticeTimer(HWND h, win::UINT, win::UINT_PTR id, win::DWORD) {
  win::KillTimer(h, id);
  win::DestroyWindow(h);
}

// The text of the last search of any result window, for Find next.
std::string& LastSearch() {
  static std::string s;
  return s;
}

}  // namespace

// ---- seams --------------------------------------------------------------------------------------------------

void SETRESULTFRAME(std::function<std::shared_ptr<cls::TMdiFrame>()> fn) { FrameSource() = std::move(fn); }
std::shared_ptr<cls::TMdiFrame> RESULTFRAME() { return FrameSource() ? FrameSource()() : nullptr; }

PrintFn SETPRINTSEAM(PrintFn fn) {
  PrintFn old = std::move(Printer());
  Printer() = std::move(fn);
  return old;
}

void PRINTPAGE(const TPrintJob& oJob) {
  if (Printer()) Printer()(oJob);
  else PrintRecord().push_back(oJob);
}

std::vector<TPrintJob> TAKEPRINTJOBS() {
  std::vector<TPrintJob> v = std::move(PrintRecord());
  PrintRecord().clear();
  return v;
}

void NOTICE(const std::string& cText) {
  NoticeRecord().push_back(cText);
  const int w = std::max(200, static_cast<int>(cText.size()) * 8 + 24), h = 40;
  const win::SIZE screen{win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  HWND n = win::CreateWindowEx(win::WS_EX_TOPMOST | win::WS_EX_TOOLWINDOW, "STATIC", cText,
                               win::WS_POPUP | win::WS_BORDER | win::SS_CENTER | win::SS_CENTERIMAGE,
                               (screen.cx - w) / 2, (screen.cy - h) / 2, w, h, HWND{}, win::HMENU{}, win::HINSTANCE{}, nullptr);
  if (!n) return;
  win::ShowWindow(n, win::SW_SHOWNA);
  win::UpdateWindow(n);
  win::SetTimer(n, 1, 1000, NoticeTimer);
}

std::vector<std::string> TAKENOTICES() {
  std::vector<std::string> v = std::move(NoticeRecord());
  NoticeRecord().clear();
  return v;
}

// ---- helpers --------------------------------------------------------------------------------------------------

int CHKTXTWIDTH(const std::string& cFile) {
  std::size_t w = 0;
  for (const std::string& l : TEXTLINES(ReadFile(cFile))) w = std::max(w, kv::xbase::TRIM(l).size());
  return static_cast<int>(w);
}

std::string& LASTFINDTEXT() {
  static std::string s;
  return s;
}

long long FINDLINE(const std::vector<std::string>& aLines, const std::string& cText, long long nFrom) {
  const std::string want = UpperLatin(kv::xbase::ALLTRIM(cText));
  for (long long i = std::max(1LL, nFrom); i <= static_cast<long long>(aLines.size()); ++i)
    if (CONTAINSTEXT(UpperLatin(aLines[static_cast<std::size_t>(i - 1)]), want)) return i;
  return 0;
}

// ---- the window ------------------------------------------------------------------------------------------------

std::shared_ptr<TResult> TResult::New(const std::string& cFileIn) {
  const std::string cFile = cFileIn.empty() ? kv::sys::JoinPath(kv::shell::DIRPRG(), "_tmp_prn.OUT") : cFileIn;
  bool readable = false;
  const std::string text = ReadFile(cFile, &readable);
  if (!readable) {
    win::MessageBox(0, SETLANG("통계 결과 파일이 없습니다.", "No statistical result file exists!"),
                    SETLANG("확인", "Confirm"), win::MB_OK | win::MB_ICONINFORMATION);
    return nullptr;
  }
  auto r = std::make_shared<TResult>();
  r->cTxtFile = kv::shell::TEMPFILE();
  if (!r->cTxtFile.empty()) {
    std::ofstream copy(kv::sys::NativeName(r->cTxtFile), std::ios::binary | std::ios::trunc);
    copy << text;
  }
  r->aLines = TEXTLINES(text);
  r->cTextFile = cFile;
  r->oFont = cls::KV_FONT(12, kv::sys::KO("굴림체"));
  r->oFont2 = cls::KV_FONT(11, kv::sys::KO("굴림체"), true);
  win::SetCursor(win::LoadCursor(0, win::IDC_WAIT));

  // The window: an MDI child of the frame, or a top-level window without one.
  const std::string title = SETLANG("통계 결과", "Statistical Result");
  std::shared_ptr<cls::TMdiFrame> frame = FrameSource() ? FrameSource()() : nullptr;
  if (frame) {
    cls::TMdiChild::Args a;
    a.oWnd = frame;
    a.nTop = 0, a.nLeft = 0, a.nBottom = 599, a.nRight = 799;
    a.cTitle = title;
    r->oWnd = cls::TMdiChild::New(a);
  } else {
    cls::TWindow::Args a;
    a.nTop = 0, a.nLeft = 0, a.nBottom = 599, a.nRight = 799, a.lPixel = true;
    a.cTitle = title;
    a.nClrFore = 0, a.nClrBack = 12632256;
    r->oWnd = cls::TWindow::New(a);
  }
  r->oWnd->SetColor(0, 12632256);

  // The dialog that fills it, with the folder and its one page.
  r->oDlg = TResDialog::Make("D_Result", r->oWnd);
  r->oDlg->nStyle = win::WS_CHILD;
  r->oFold = cls::TFolder::ReDefine(101, {SETLANG("통계결과", "Statistics")}, {"D_ReStat"}, r->oDlg);
  std::weak_ptr<TResult> weak = r;
  r->oFold->bFolderChange = [weak](int nNew, int) {
    if (auto self = weak.lock()) self->FocusTab(nNew);
  };
  r->oDlg->Open();
  r->oPage = r->oFold->aDialogs.empty() ? nullptr : r->oFold->aDialogs[0];
  r->ViewStat();

  r->oWnd->bResized = [weak](int, int w, int h) {
    if (auto self = weak.lock()) self->Adjust(w, h);
    return cls::kNil;
  };
  r->lOnlyFirstTab = true;
  r->nRecStat = SAVERESULTTEXT(text);
  OpenResults().push_back(r);

  auto bValid = [weak](cls::TWindow&) {
    if (auto self = weak.lock()) self->CloseResult();
    return true;
  };
  if (frame) {
    cls::TWindow::ActivateArgs act;
    act.cShow = "MAXIMIZED";
    act.bValid = bValid;
    r->oWnd->Activate(act);
  } else {
    // Without a frame no message loop may be running (a headless run): the window is shown, not run.
    r->oWnd->bValid = bValid;
    win::ShowWindow(r->oWnd->hWnd, win::SW_SHOWNORMAL);
  }
  const win::RECT rc = r->oWnd->GetCliRect();
  r->Adjust(rc.right - rc.left, rc.bottom - rc.top);
  win::ShowWindow(r->oDlg->hWnd, win::SW_SHOW);
  win::SetCursor(win::LoadCursor(0, win::IDC_ARROW));
  // The window takes the focus on to its tab's control whenever it gets it (its chart window or a dialog
  // closed, another window of the frame left), never keeping it itself or on the page's first button.
  r->oWnd->bGotFocus = [weak](win::HWND) {
    if (auto self = weak.lock()) self->FocusTab(self->oFold ? self->oFold->nOption : 1);
    return cls::kNil;
  };
  r->FocusGridWhenUp();
  return r;
}

void TResult::FocusTab(int nTab) {
  if (nTab == 2 && oChartLbx && oChartLbx->hWnd) oChartLbx->SetFocus();
  else if (nTab == 2 && oChart && oChart->hWnd) oChart->SetFocus();
  else if (oBrwStat && oBrwStat->hWnd) oBrwStat->SetFocus();
}

bool TResult::lFocusable() const {
  if (!oWnd || !oWnd->hWnd || !win::IsWindow(oWnd->hWnd) || !oBrwStat || !oBrwStat->hWnd) return false;
  if (win::ModalDialogDepth() > 0) return false;
  std::shared_ptr<cls::TMdiFrame> frame = FrameSource() ? FrameSource()() : nullptr;
  if (!frame) return win::GetActiveWindow() == oWnd->hWnd;
  if (!frame->hWnd || win::GetActiveWindow() != frame->hWnd || !frame->oWndClient) return false;
  const win::HWND active =
      win::HandleFrom<win::HWND>(win::SendMessage(frame->oWndClient->hWnd, win::WM_MDIGETACTIVE, 0, 0));
  return active == oWnd->hWnd;
}

void TResult::FocusGridWhenUp() {
  if (lFocusable()) oBrwStat->SetFocus();
  // Again once the opening has settled: the procedure goes on after its page (it refreshes its table's
  // window, it may show a chart), and a timer runs only when no other message waits. A chart window shown
  // meanwhile keeps the focus; the grid gets it when the chart window goes (the window's GotFocus).
  std::weak_ptr<TResult> weak = weak_from_this();
  oFocusTimer = cls::TTimer::New(300, nullptr, oWnd);
  oFocusTimer->bAction = [weak] {
    auto self = weak.lock();
    if (!self || !self->oFocusTimer) return;
    const auto keep = self->oFocusTimer;  // the timer outlives its own action
    keep->DeActivate();
    self->oFocusTimer.reset();
    if (self->lFocusable()) self->FocusTab(self->oFold ? self->oFold->nOption : 1);
  };
  oFocusTimer->Activate();
}

void TResult::ViewStat() {
  if (!oPage) return;
  // The buttons sit in the top 40 pixels of the page; the grid takes the rest.
  std::weak_ptr<TResult> weak = weak_from_this();
  auto button = [&](int id, void (TResult::*fn)()) {
    auto b = cls::TButton::ReDefine(id, [weak, fn] {
      if (auto self = weak.lock()) ((*self).*fn)();
    }, oPage);
    b->Initiate(oPage->hWnd);
  };
  button(103, &TResult::Find);
  button(104, &TResult::Print);
  button(105, &TResult::Save);
  button(106, &TResult::Exit);
  if (kv::shell::NOW_LANG == kv::shell::kLangEnglish) {
    win::SetDlgItemText(oPage->hWnd, 103, "&Find");
    win::SetDlgItemText(oPage->hWnd, 104, "&Print");
    win::SetDlgItemText(oPage->hWnd, 105, "&Save");
    win::SetDlgItemText(oPage->hWnd, 106, "E&xit");
  }

  const win::RECT rc = oPage->GetCliRect();
  kv::controls::TCBrowse::Args a;
  a.oWnd = oPage;
  a.lPixel = true;
  a.nRow = 40, a.nCol = 0;
  a.nWidth = std::max(rc.right - rc.left, 10);
  a.nHeight = std::max(rc.bottom - rc.top - 42, 10);
  a.oFont = oFont;
  a.nClrFore = 0, a.nClrBack = 0xFFFFFF;
  a.cAlias = "ARRAY";
  oBrwStat = kv::controls::TCBrowse::New(a);
  oBrwStat->nId = 101;
  oBrwStat->nHeadStyle = 0;
  oBrwStat->nClrForeHead = 0xFFFFFF;
  oBrwStat->nClrBackHead = kv::gdi::RGB(0, 128, 128);
  oBrwStat->nClrForeFocus = 0xFFFFFF;
  oBrwStat->nClrBackFocus = 0;
  oBrwStat->nLineStyle = kv::controls::kLineNone;
  std::size_t width = 0;
  for (const std::string& l : aLines) width = std::max(width, kv::xbase::TRIM(l).size());
  kv::controls::TCColumn::Args c;
  c.cHeading = aLines.empty() ? std::string() : kv::xbase::ALLTRIM(aLines.front());
  c.nWidth = static_cast<int>(width + 2) * 9 + 16;
  auto col = kv::controls::TCColumn::New(c);
  col->bData = [weak](const Value*) -> Value {
    auto self = weak.lock();
    if (!self || !self->oBrwStat) return Value::Char("");
    const long long at = self->oBrwStat->nAt;
    if (at < 1 || at > static_cast<long long>(self->aLines.size())) return Value::Char("");
    return Value::Char("  " + self->aLines[static_cast<std::size_t>(at - 1)]);
  };
  oBrwStat->AddColumn(col);
  std::vector<std::vector<Value>> rows(aLines.size());
  oBrwStat->SetArray(std::move(rows));
  oBrwStat->Create();
}

void TResult::Adjust(int nWidth, int nHeight) {
  if (lClosed_ || !oDlg || !oDlg->hWnd) return;
  oDlg->Move(0, 0, nWidth, nHeight, true);
  if (oFold && oFold->hWnd) oFold->Move(0, 0, nWidth, nHeight, true);
  if (oPage && oPage->hWnd && oBrwStat && oBrwStat->hWnd) {
    const win::RECT rc = oPage->GetCliRect();
    oBrwStat->Move(40, 0, std::max(rc.right - rc.left, 10), std::max(rc.bottom - rc.top - 42, 10), true);
  }
  ChartAdjust();
}

// ---- the Graph tab ---------------------------------------------------------------------------------------------

void TResult::AddChart(const kv::charts::TGraphArgs& oChartArgs) {
  if (lClosed_ || !oFold || !oFold->hWnd || oChartArgs.aData.empty()) return;
  aCharts.push_back(oChartArgs);
  // Building the tab moves the focus within this window, which would bring the frame in front of the chart
  // window a procedure shows after its page: the window that was active stays so.
  const win::HWND active = win::GetActiveWindow();
  ViewChart();
  if (active && win::IsWindow(active) && win::GetActiveWindow() != active) win::SetActiveWindow(active);
  else if (lFocusable()) FocusTab(oFold->nOption);
}

void TResult::ViewChart() {
  const bool several = aCharts.size() > 1;
  if (oChartPage && several == lZChart) {
    if (oChartLbx) {
      oChartLbx->SetArray(std::vector<std::vector<Value>>(aCharts.size()));
      oChartLbx->Refresh();
    }
    return;
  }
  // The second chart brings the page with the chooser in place of the page of one chart.
  if (oChartPage) {
    const int shown = oFold->nOption;
    oFold->SetOption(2);
    oFold->DelItem();
    oFold->SetOption(std::min(shown, 1));
    oChart.reset();
    oChartLbx.reset();
    oChartPage.reset();
  }
  lZChart = several;
  lOnlyFirstTab = false;
  oFold->aDialogNames.resize(1);
  oFold->aDialogNames.push_back(several ? "D_ReChart2" : "D_ReChart");
  oFold->AddItem(SETLANG("그래프", "Graph"));
  oChartPage = oFold->aDialogs.back();
  if (!oChartPage || !oChartPage->hWnd) return;
  // A page added later takes the size the folder gives its pages.
  const win::RECT fr = oFold->GetCliRect();
  oChartPage->SetSize(fr.right - fr.left - 6, fr.bottom - fr.top - oFold->nFdHeight - 5);

  std::weak_ptr<TResult> weak = weak_from_this();
  // A button's dialog (options, print, save) gives the focus back to the button when it closes, so that
  // the tab's keys work on.
  auto button = [&](int id, std::function<void(TResult&)> fn) {
    auto b = cls::TButton::ReDefine(id, [weak, fn] {
      auto self = weak.lock();
      if (!self) return;
      const win::HWND had = win::GetFocus();
      fn(*self);
      if (had && win::IsWindow(had) && win::GetFocus() != had) win::SetFocus(had);
    }, oChartPage);
    b->Initiate(oChartPage->hWnd);
  };
  button(102, [](TResult& r) {
    if (!r.oChart) return;
    CHARTOPT(*r.oChart);
    // The caption beside the buttons names the chart as it is titled now.
    try {
      const kv::ole::TOleValue t = r.oChart->GetProp("GraphTitle");
      if (r.oChartPage && r.oChartPage->hWnd && t.v.IsChar()) win::SetDlgItemText(r.oChartPage->hWnd, 107, t.v.Str());
    } catch (const kv::xbase::KvError&) {
    }
  });
  button(103, [](TResult& r) {
    if (r.oChartLbx) r.oChartLbx->GoTop();
    r.DrawChart(1);
  });
  button(104, [](TResult& r) {
    if (r.oChart) PRINTCHART(*r.oChart);
  });
  button(105, [](TResult& r) {
    if (r.oChart) SAVECHART(*r.oChart);
  });
  button(106, [](TResult& r) { r.Exit(); });
  if (kv::shell::NOW_LANG == kv::shell::kLangEnglish) {
    // Letters the frame's menu bar leaves free, as in Korean.
    win::SetDlgItemText(oChartPage->hWnd, 102, "&Chart Options");
    win::SetDlgItemText(oChartPage->hWnd, 103, "&Reset");
    win::SetDlgItemText(oChartPage->hWnd, 104, "&Print");
    win::SetDlgItemText(oChartPage->hWnd, 105, "Sa&ve");
    win::SetDlgItemText(oChartPage->hWnd, 106, "E&xit");
  }

  oChart = cls::TKvActiveX::New(oChartPage, kGraphProgId);
  if (oChart->hWnd) {
    win::SetWindowLongPtr(oChart->hWnd, win::GWLP_ID, 101);
    oChart->nId = 101;
  }
  if (several) {
    kv::controls::TCBrowse::Args a;
    a.oWnd = oChartPage;
    a.lPixel = true;
    a.nRow = 40, a.nCol = 0, a.nWidth = 116, a.nHeight = 100;
    a.oFont = oFont;
    a.cAlias = "ARRAY";
    a.bChange = [weak](kv::controls::TWBrowse& b) {
      if (auto self = weak.lock()) self->DrawChart(static_cast<size_t>(std::max<long long>(1, b.nAt)));
    };
    oChartLbx = kv::controls::TCBrowse::New(a);
    oChartLbx->nId = 100;
    kv::controls::TCColumn::Args col;
    col.cHeading = SETLANG("그래프", "Charts");
    col.nWidth = 96;
    auto column = kv::controls::TCColumn::New(col);
    column->bData = [weak](const Value*) -> Value {
      auto self = weak.lock();
      if (!self || !self->oChartLbx) return Value::Char("");
      const long long at = self->oChartLbx->nAt;
      if (at < 1 || at > static_cast<long long>(self->aCharts.size())) return Value::Char("");
      const std::vector<std::string>& t = self->aCharts[static_cast<size_t>(at - 1)].aTitles;
      const std::string title = t.empty() ? std::string() : kv::xbase::ALLTRIM(t[0]);
      return Value::Char(title.empty() ? SETLANG("그래프 ", "Chart ") + std::to_string(at) : title);
    };
    oChartLbx->AddColumn(column);
    oChartLbx->SetArray(std::vector<std::vector<Value>>(aCharts.size()));
    oChartLbx->Create();
  }
  ChartAdjust();
  // The tab opens on the default chart.
  DrawChart(1);
}

void TResult::ChartAdjust() {
  if (lClosed_ || !oChartPage || !oChartPage->hWnd) return;
  const win::RECT rc = oChartPage->GetCliRect();
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  const int left = oChartLbx ? 120 : 0;
  if (oChart && oChart->hWnd) oChart->Move(40, left, std::max(w - left, 10), std::max(h - 42, 10), true);
  if (oChartLbx && oChartLbx->hWnd) oChartLbx->Move(40, 0, 116, std::max(h - 42, 10), true);
}

void TResult::DrawChart(size_t n) {
  if (lClosed_ || !oChart || n < 1 || n > aCharts.size()) return;
  nChart = n;
  const kv::charts::TGraphArgs& g = aCharts[n - 1];
  SETGRAPH(*oChart, Value::Array(g.aData), g.nType, g.aLabels, g.aTitles, false, nullptr, g.aLegend, g.aExtra);
  if (oChartPage && oChartPage->hWnd)
    win::SetDlgItemText(oChartPage->hWnd, 107, g.aTitles.empty() ? std::string() : kv::xbase::ALLTRIM(g.aTitles[0]));
  KeepChart();
}

std::string TResult::ChartText() {
  if (!oChart || !oChart->oActiveX.Valid()) return {};
  const std::string file = kv::shell::TEMPFILE("GSP");
  if (file.empty()) return {};
  std::string text;
  try {
    oChart->SetProp("GraphFile", file);
    oChart->SetProp("DrawMode", 11);
    text = ReadFile(file);
  } catch (const kv::xbase::KvError&) {
  }
  std::error_code ec;
  std::filesystem::remove(kv::sys::NativeName(file), ec);
  return text;
}

// The chart shown goes into this result's GRAPH; the copy the chart code left for it goes.
void TResult::KeepChart() {
  if (nRecStat > 0) SAVERESULTGRAPH(nRecStat, ChartText());
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(kv::sys::CurrentFolder()) / "_tmp____.gsp", ec);
}

long long TResult::CurrentLine() const { return oBrwStat ? oBrwStat->nAt : 0; }

void TResult::GoLine(long long n) {
  if (!oBrwStat || n < 1 || n > static_cast<long long>(aLines.size())) return;
  const int rows = std::max(1, oBrwStat->nRowCount());
  oBrwStat->nAt = n;
  oBrwStat->nRowPos = static_cast<int>(std::min<long long>(n, rows));
  oBrwStat->lHitTop = n == 1;
  oBrwStat->lHitBottom = n == static_cast<long long>(aLines.size());
  if (oBrwStat->oVScroll) oBrwStat->oVScroll->SetPos(static_cast<int>(n));
  oBrwStat->Refresh();
}

void TResult::Find() { DOSEARCH(*this); }

void TResult::Print() {
  TPrintJob job;
  job.cSource = "result";
  job.cTitle = SETLANG("통계 결과", "Statistical Result");
  job.aLines = TEXTLINES(ReadFile(cTxtFile));
  PRINTPAGE(job);
}

void TResult::Save() { TXT2TXT(cTxtFile); }

void TResult::Exit() {
  // The log keeps what was entered when the window opened.
  if (oWnd && oWnd->hWnd) oWnd->End();
}

void TResult::CloseResult() {
  if (lClosed_) return;
  // The chart as it is now (the Options may have changed it) stays with the result.
  if (oChart) KeepChart();
  lClosed_ = true;
  if (oFont) oFont->End();
  if (oFont2) oFont2->End();
  kv::shell::KV_ERASE(cTxtFile);
  auto& v = OpenResults();
  v.erase(std::remove_if(v.begin(), v.end(), [this](const std::shared_ptr<TResult>& p) { return p.get() == this; }),
          v.end());
}

void VIEWSTAT(const std::string& cFile) { TResult::New(cFile); }

std::vector<std::shared_ptr<TResult>> RESULTWINDOWS() { return OpenResults(); }

// ---- find ---------------------------------------------------------------------------------------------------------

void DOSEARCH(TResult& oResult) {
  auto d = TResDialog::Make("FindText");
  d->aTexts = {{0, SETLANG("단어 검색", "Find Text")}};
  if (kv::shell::NOW_LANG == kv::shell::kLangEnglish) {
    d->aTexts.insert(d->aTexts.end(), {{100, "&Word"}, {1, "OK"}, {2, "Cancel"}, {102, "Find &Next"}});
  }
  bool again = false;
  std::string typed;
  d->bFill = [](TResDialog& dlg) {
    win::SendMessage(dlg.Item(101), win::EM_LIMITTEXT, 20);
    dlg.SetText(101, LASTFINDTEXT());
    dlg.Enable(102, !kv::xbase::ALLTRIM(LASTFINDTEXT()).empty());
    kv::controls::KV_HAN(dlg.Item(101));
    kv::controls::KV_ENG(dlg.Item(101));
  };
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (id == 101 && code == win::EN_CHANGE) {
      dlg.Enable(102, !kv::xbase::ALLTRIM(dlg.Text(101)).empty());
      return true;
    }
    if (code != 0) return false;
    if (id == 1) {
      typed = dlg.Text(101);
      dlg.End(1);
      return true;
    }
    if (id == 102) {
      again = true;
      dlg.End(2);
      return true;
    }
    return false;
  };
  const int rc = d->Run();
  if (again) {
    DORESEARCH(oResult);
    return;
  }
  if (rc != 1) return;
  const std::string text = kv::xbase::ALLTRIM(typed);
  const long long found = FINDLINE(oResult.aLines, text, 1);
  LastSearch() = text;
  if (found == 0) {
    LASTFINDTEXT().clear();
    NOTICE(SETLANG("조건에 맞는 단어가 없습니다.", "No text found meeting the condition!"));
  } else {
    if (!text.empty()) LASTFINDTEXT() = text;
    oResult.GoLine(found);
  }
  if (oResult.oBrwStat && oResult.oBrwStat->hWnd) {
    oResult.oBrwStat->Refresh();
    oResult.oBrwStat->SetFocus();
  }
}

void DORESEARCH(TResult& oResult) {
  LASTFINDTEXT().clear();
  const long long found = FINDLINE(oResult.aLines, LastSearch(), oResult.CurrentLine() + 1);
  if (found == 0) NOTICE(SETLANG("더 이상 검색안됨", "No more text found!"));
  else oResult.GoLine(found);
  if (oResult.oBrwStat && oResult.oBrwStat->hWnd) {
    oResult.oBrwStat->Refresh();
    oResult.oBrwStat->SetFocus();
  }
}

}  // namespace kv::results
