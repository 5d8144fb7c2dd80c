// The result window (see result_window.h).
#include "results/result_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
#include "results/report.h"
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
using kv::common::SETLANG;
using kv::xbase::Value;

namespace {

// The frame provider set by SETRESULTFRAME. It stays empty until set, and then windows open
// top-level.
std::function<std::shared_ptr<cls::TMdiFrame>()>& FrameSource() {
  static std::function<std::shared_ptr<cls::TMdiFrame>()> fn;
  return fn;
}

// Holds a strong reference to each open result, so a result outlives its callers while its window
// is open; CloseResult removes it.
std::vector<std::shared_ptr<TResult>>& OpenResults() {
  static std::vector<std::shared_ptr<TResult>> v;
  return v;
}

// Print jobs queue here while no print function is installed; TAKEPRINTJOBS drains them.
std::vector<TPrintJob>& PrintRecord() {
  static std::vector<TPrintJob> v;
  return v;
}

PrintFn& Printer() {
  static PrintFn fn;
  return fn;
}

// Every notice text is recorded here, whether or not its popup could be shown; TAKENOTICES drains
// it.
std::vector<std::string>& NoticeRecord() {
  static std::vector<std::string> v;
  return v;
}

// Reads the whole file as bytes. An unopenable file gives "" just like an empty one, so only ok
// tells them apart.
std::string ReadFile(const std::string& cFile, bool* ok = nullptr) {
  std::ifstream in(kv::sys::NativeName(cFile), std::ios::binary);
  if (ok) *ok = static_cast<bool>(in);
  std::ostringstream s;
  if (in) s << in.rdbuf();
  return s.str();
}

// The timer fires once: it is killed before the popup it belongs to is destroyed.
void NoticeTimer(HWND h, win::UINT, win::UINT_PTR id, win::DWORD) {
  win::KillTimer(h, id);
  win::DestroyWindow(h);
}

// The text of the last search of any result window, for Find next.
std::string& LastSearch() {
  // Unlike LASTFINDTEXT, this is set even when the search finds nothing, so Find next can still
  // retry it.
  static std::string s;
  return s;
}

}  // namespace

// ---- seams --------------------------------------------------------------------------------------------------

void SETRESULTFRAME(std::function<std::shared_ptr<cls::TMdiFrame>()> fn) { FrameSource() = std::move(fn); }
// Gives null when no provider was set.
std::shared_ptr<cls::TMdiFrame> RESULTFRAME() { return FrameSource() ? FrameSource()() : nullptr; }

// Returns the function it replaces so the caller can put it back. Installing an empty function
// makes PRINTPAGE queue jobs again.
PrintFn SETPRINTSEAM(PrintFn fn) {
  PrintFn old = std::move(Printer());
  Printer() = std::move(fn);
  return old;
}

void PRINTPAGE(const TPrintJob& oJob) {
  if (Printer()) Printer()(oJob);
  else PrintRecord().push_back(oJob);
}

// The vector is cleared after the move because a moved-from vector is valid but not guaranteed
// empty.
std::vector<TPrintJob> TAKEPRINTJOBS() {
  std::vector<TPrintJob> v = std::move(PrintRecord());
  PrintRecord().clear();
  return v;
}

// The popup's width grows 8 pixels per byte plus 24, never under 200: a 30-byte text gives 264. It
// is centred on the primary screen, topmost, shown without activation, and destroyed one second
// later by NoticeTimer.
void NOTICE(const std::string& cText) {
  NoticeRecord().push_back(cText);
  const int w = std::max(200, static_cast<int>(cText.size()) * 8 + 24), h = 40;
  const win::SIZE screen{win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  HWND n = win::CreateWindowEx(win::WS_EX_TOPMOST | win::WS_EX_TOOLWINDOW, "STATIC", cText,
                               win::WS_POPUP | win::WS_BORDER | win::SS_CENTER | win::SS_CENTERIMAGE,
                               (screen.cx - w) / 2, (screen.cy - h) / 2, w, h, HWND{}, win::HMENU{}, win::HINSTANCE{}, nullptr);
  // If the popup cannot be created, the text is still recorded above.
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
  // Gives the longest trimmed line in bytes; an unreadable file gives 0.
  std::size_t w = 0;
  for (const std::string& l : TEXTLINES(ReadFile(cFile))) w = std::max(w, kv::xbase::TRIM(l).size());
  return static_cast<int>(w);
}

// The text that pre-fills the find dialog. It is cleared when a search fails and by Find next, so
// the next dialog then opens empty.
std::string& LASTFINDTEXT() {
  static std::string s;
  return s;
}

// Line numbers are 1-based and an nFrom below 1 counts as 1. Only Latin letters are case-folded on
// both sides. For lines "a", "Mean", "x", the text " mean " and nFrom 1, the answer is 2; no match
// gives 0.
long long FINDLINE(const std::vector<std::string>& aLines, const std::string& cText, long long nFrom) {
  const std::string want = kv::sys::UpperLatin(kv::xbase::ALLTRIM(cText));
  for (long long i = std::max(1LL, nFrom); i <= static_cast<long long>(aLines.size()); ++i)
    if (CONTAINSTEXT(kv::sys::UpperLatin(aLines[static_cast<std::size_t>(i - 1)]), want)) return i;
  return 0;
}

// ---- the window ------------------------------------------------------------------------------------------------

std::shared_ptr<TResult> TResult::New(const std::string& cFileIn) { return New(cFileIn, {}, 1); }

std::shared_ptr<TResult> TResult::New(const std::string& cFileIn, std::vector<TSummTable> aSummTables, int nStatKind) {
  // An empty name means the result file _tmp_prn.OUT in the program's folder.
  const std::string cFile = cFileIn.empty() ? kv::sys::JoinPath(kv::common::DIRPRG(), "_tmp_prn.OUT") : cFileIn;
  bool readable = false;
  const std::string text = ReadFile(cFile, &readable);
  // A missing or unopenable file is reported to the user, and no window is made.
  if (!readable) {
    win::MessageBox(0, SETLANG("통계 결과 파일이 없습니다.", "No statistical result file exists!"),
                    SETLANG("확인", "Confirm"), win::MB_OK | win::MB_ICONINFORMATION);
    return nullptr;
  }
  auto r = std::make_shared<TResult>();
  r->aSumm = std::move(aSummTables);
  r->nStat = nStatKind;
  // More than one table selects the page layouts that carry a table chooser.
  r->lZdata = r->aSumm.size() > 1;
  // Print and Save work on this private copy. When TEMPFILE yields no name, no copy is written and
  // those later read nothing.
  r->cTxtFile = kv::common::TEMPFILE();
  if (!r->cTxtFile.empty()) {
    // not in place: a work file of our own (TEMPFILE)
    std::ofstream copy(kv::sys::NativeName(r->cTxtFile), std::ios::binary | std::ios::trunc);
    copy << text;
  }
  // The grid and the search use these lines, split once at opening.
  r->aLines = TEXTLINES(text);
  r->cTextFile = cFile;
  r->oFont = cls::KV_FONT(12, kv::sys::KO("굴림체"));
  r->oFont2 = cls::KV_FONT(11, kv::sys::KO("굴림체"), true);
  // The wait cursor stays until the arrow is restored after the layout below.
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
  // Every callback holds only a weak reference, so the window's callbacks never keep the result
  // alive; OpenResults does.
  std::weak_ptr<TResult> weak = r;
  r->oFold->bFolderChange = [weak](int nNew, int) {
    if (auto self = weak.lock()) self->FocusTab(nNew);
  };
  r->oDlg->Open();
  // With no page, ViewStat does nothing and the window has no grid.
  r->oPage = r->oFold->aDialogs.empty() ? nullptr : r->oFold->aDialogs[0];
  r->ViewStat();
  // The summary page exists only when tables were given; ViewSumm assumes the folder made above.
  if (!r->aSumm.empty()) r->ViewSumm();

  r->oWnd->bResized = [weak](int, int w, int h) {
    if (auto self = weak.lock()) self->Adjust(w, h);
    return cls::kNil;
  };
  // Cleared again when a Graph tab is added.
  r->lOnlyFirstTab = r->aSumm.empty();
  // The record number that KeepChart writes the chart into; it does so only when this is above 0.
  r->nRecStat = SAVERESULTTEXT(text);
  OpenResults().push_back(r);

  // Closing the window runs CloseResult once and always lets the close go on.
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
  // Lays the dialog, folder and pages out to the client area as it is after showing; maximizing
  // changes it.
  r->Adjust(rc.right - rc.left, rc.bottom - rc.top);
  win::ShowWindow(r->oDlg->hWnd, win::SW_SHOW);
  win::SetCursor(win::LoadCursor(0, win::IDC_ARROW));
  // The window takes the focus on to its tab's control whenever it gets it (its chart window or a dialog
  // closed, another window of the frame left), never keeping it itself or on the page's first button.
  r->oWnd->bGotFocus = [weak](win::HWND) {
    if (auto self = weak.lock()) self->FocusTab(self->oFold ? self->oFold->nOption : 1);
    return cls::kNil;
  };
  // Tries to focus the grid now and once more after the opening settles.
  r->FocusGridWhenUp();
  return r;
}

// nTab is 1-based. Out of range, or with no folder, the page is null and focus falls to the result
// grid. On the Graph tab the chooser goes before the chart.
void TResult::FocusTab(int nTab) {
  const auto page = oFold && nTab >= 1 && nTab <= static_cast<int>(oFold->aDialogs.size())
                        ? oFold->aDialogs[static_cast<std::size_t>(nTab - 1)]
                        : nullptr;
  const bool chart = page && page == oChartPage, summ = page && page == oSummPage;
  if (chart && oChartLbx && oChartLbx->hWnd) oChartLbx->SetFocus();
  else if (chart && oChart && oChart->hWnd) oChart->SetFocus();
  else if (summ && oSumm && oSumm->hWnd) oSumm->SetFocus();
  else if (oBrwStat && oBrwStat->hWnd) oBrwStat->SetFocus();
}

// True only when the window and its grid exist, no modal dialog runs, and this window is the
// active one. Without a frame it must be the active top-level window. With a frame, the frame must
// be active and this must be its active MDI child.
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
  // Each call makes a new 300 ms timer, owned by the window, in place of any earlier one.
  oFocusTimer = cls::TTimer::New(300, nullptr, oWnd);
  oFocusTimer->bAction = [weak] {
    auto self = weak.lock();
    if (!self || !self->oFocusTimer) return;
    // Resetting oFocusTimer could destroy the timer whose action is running, so a local copy holds
    // it until the action returns.
    const auto keep = self->oFocusTimer;  // the timer outlives its own action
    keep->DeActivate();
    self->oFocusTimer.reset();
    // Without a folder the first tab is assumed.
    if (self->lFocusable()) self->FocusTab(self->oFold ? self->oFold->nOption : 1);
  };
  oFocusTimer->Activate();
}

void TResult::ViewStat() {
  if (!oPage) return;
  // The buttons sit in the top 40 pixels of the page; the grid takes the rest.
  std::weak_ptr<TResult> weak = weak_from_this();
  // Each button calls a member function through the weak reference, so a click after the result is
  // gone does nothing.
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
  // Only English relabels the buttons; the dialog's own texts are used otherwise.
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) {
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
  // The grid starts at row 40 under the buttons and takes the page height less 42, never shrinking
  // below 10 pixels each way.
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
  // This width counts every line, including the first one that heads the column.
  std::size_t width = 0;
  for (const std::string& l : aLines) width = std::max(width, kv::xbase::TRIM(l).size());
  kv::controls::TCColumn::Args c;
  c.cHeading = aLines.empty() ? std::string() : kv::xbase::ALLTRIM(aLines.front());
  // The two extra characters are the two spaces bData puts before each line, at 9 pixels each plus
  // 16: a 40-character widest line gives 394 pixels.
  c.nWidth = static_cast<int>(width + 2) * 9 + 16;
  auto col = kv::controls::TCColumn::New(c);
  // The array rows are empty placeholders; each cell is read from aLines at the browse's current
  // 1-based row. Row 1 shows the same line that is used as the heading.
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

// Does nothing once closed. The folder and the grid follow the dialog, and then the summary and
// chart pages are placed.
void TResult::Adjust(int nWidth, int nHeight) {
  if (lClosed_ || !oDlg || !oDlg->hWnd) return;
  oDlg->Move(0, 0, nWidth, nHeight, true);
  if (oFold && oFold->hWnd) oFold->Move(0, 0, nWidth, nHeight, true);
  if (oPage && oPage->hWnd && oBrwStat && oBrwStat->hWnd) {
    const win::RECT rc = oPage->GetCliRect();
    // Move takes the top first and then the left, like the browse's nRow and nCol.
    oBrwStat->Move(40, 0, std::max(rc.right - rc.left, 10), std::max(rc.bottom - rc.top - 42, 10), true);
  }
  SummAdjust();
  ChartAdjust();
}

// ---- the pages of the Summary and Graph tabs ---------------------------------------------------------------

namespace {

// A button of a tab's page that runs fn on the window; a dialog it opens gives the focus back to the button
// when it closes, so that the tab's keys work on.
void PageButton(const std::shared_ptr<cls::TDialog>& page, int id, std::weak_ptr<TResult> weak,
                std::function<void(TResult&)> fn) {
  // If fn moved the focus, for instance through a dialog it ran, the focus goes back to the
  // control that had it before, if that still exists.
  auto b = cls::TButton::ReDefine(id, [weak, fn] {
    auto self = weak.lock();
    if (!self) return;
    const win::HWND had = win::GetFocus();
    fn(*self);
    if (had && win::IsWindow(had) && win::GetFocus() != had) win::SetFocus(had);
  }, page);
  b->Initiate(page->hWnd);
}

// The chooser list at the left of a tab's page: a line per entry (its text from bText, or the heading and
// the number when that is empty); a move to line n calls bPick(n).
std::shared_ptr<kv::controls::TCBrowse> PageChooser(const std::shared_ptr<cls::TDialog>& page,
                                                     const std::shared_ptr<cls::TFont>& font, int nWidth,
                                                     const std::string& cHeading, const std::string& cEach,
                                                     size_t nCount, std::function<std::string(size_t)> bText,
                                                     std::function<void(size_t)> bPick) {
  kv::controls::TCBrowse::Args a;
  a.oWnd = page;
  a.lPixel = true;
  // The height of 100 is only a starting size; PlaceUnderButtons gives the real one.
  a.nRow = 40, a.nCol = 0, a.nWidth = nWidth, a.nHeight = 100;
  a.oFont = font;
  a.cAlias = "ARRAY";
  a.bChange = [bPick](kv::controls::TWBrowse& b) { bPick(static_cast<size_t>(std::max<long long>(1, b.nAt))); };
  auto list = kv::controls::TCBrowse::New(a);
  list->nId = 100;
  kv::controls::TCColumn::Args col;
  col.cHeading = cHeading;
  col.nWidth = nWidth - 20;
  auto column = kv::controls::TCColumn::New(col);
  std::weak_ptr<kv::controls::TCBrowse> weakList = list;
  column->bData = [weakList, bText, cEach](const Value*) -> Value {
    auto l = weakList.lock();
    if (!l || l->nAt < 1) return Value::Char("");
    const std::string t = bText(static_cast<size_t>(l->nAt));
    // An empty text gives the stock word and the number: "Table " at row 3 gives "Table 3".
    return Value::Char(t.empty() ? cEach + std::to_string(l->nAt) : t);
  };
  list->AddColumn(column);
  list->SetArray(std::vector<std::vector<Value>>(nCount));
  list->Create();
  return list;
}

// A tab's content under its buttons (the top 40 pixels), at the right of its chooser when there is one.
void PlaceUnderButtons(const std::shared_ptr<cls::TDialog>& page, const cls::PWindow& content,
                       const cls::PWindow& chooser, int nChooserWidth) {
  if (!page || !page->hWnd) return;
  const win::RECT rc = page->GetCliRect();
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // With a chooser the content sits 4 pixels to its right: a 136-pixel chooser puts it at 140.
  const int left = chooser ? nChooserWidth + 4 : 0;
  if (content && content->hWnd) content->Move(40, left, std::max(w - left, 10), std::max(h - 42, 10), true);
  if (chooser && chooser->hWnd) chooser->Move(40, 0, nChooserWidth, std::max(h - 42, 10), true);
}

}  // namespace

// ---- the Summary tab -------------------------------------------------------------------------------------------

namespace {

// When set, the summary's Save hands its matrix here; otherwise the matrix is queued in SummSaves.
std::function<void(const TSummMatrix&)>& SummSaver() {
  static std::function<void(const TSummMatrix&)> fn;
  return fn;
}

std::vector<TSummMatrix>& SummSaves() {
  static std::vector<TSummMatrix> v;
  return v;
}

}  // namespace

// The headings name the value columns of a table in order, so value k of a row is shown under
// heading k. Kinds not listed get the same six headings as kinds 0 and 1.
std::vector<std::string> SUMMHEADINGS(int nStat) {
  const std::string n = SETLANG("자료수", "Number"), mn = SETLANG("최소값", "Minimum"), mx = SETLANG("최대값", "Maximum"),
                    med = SETLANG("중앙값", "Median"), avg = SETLANG("평균", "Average"), sd = SETLANG("표준편차", "S.D."),
                    lo = SETLANG("95% 하한", "95% CI lower"), hi = SETLANG("95% 상한", "95% CI upper");
  switch (nStat) {
    case 0: case 1: return {n, mn, mx, med, avg, sd};
    case 12: return {n, mn, mx, SETLANG("합계", "Sum"), avg, sd};
    case 11: return {n, mn, mx, med};
    case 2: return {SETLANG("빈도", "Frequency"), SETLANG("상대빈도", "Relative freq."), SETLANG("누적빈도", "Cumulative freq.")};
    case 3: return {SETLANG("집단", "Group"), SETLANG("빈도", "Frequency"), SETLANG("상대빈도", "Relative freq.")};
    case 4: case 5: case 9: return {n, avg, sd};
    case 6: return {SETLANG("계수", "Coefficient"), lo, hi};
    case 7: return {SETLANG("평균생존시간", "Mean survival"), lo, hi};
    case 71: return {SETLANG("중앙생존시간", "Median survival"), SETLANG("평균생존시간", "Mean survival"), SETLANG("생존율", "Survival rate")};
    case 8: return {SETLANG("위험비", "Hazard ratio"), lo, hi};
    case 81: return {SETLANG("교차비", "Odds ratio"), lo, hi};
    default: return {n, mn, mx, med, avg, sd};
  }
}

void SETSUMMSAVER(std::function<void(const TSummMatrix&)> fn) { SummSaver() = std::move(fn); }

std::vector<TSummMatrix> TAKESUMMSAVES() {
  std::vector<TSummMatrix> v = std::move(SummSaves());
  SummSaves().clear();
  return v;
}

// NaN and values that are neither numbers nor text give "". Whole numbers under 1e15 in size print
// without decimals, and others print with four: 3.0 gives "3", 2.5 gives "2.5000".
std::string SUMMTEXT(const Value& v) {
  if (v.IsNum()) {
    const double x = v.Num();
    if (std::isnan(x)) return "";
    char buf[64];
    if (x == std::floor(x) && std::fabs(x) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", x);
    else std::snprintf(buf, sizeof buf, "%.4f", x);
    return buf;
  }
  if (v.IsChar()) return kv::xbase::TRIM(v.Str());
  return "";
}

void TResult::ViewSumm() {
  // Trimming the page names to the first one makes the summary page the second tab.
  oFold->aDialogNames.resize(1);
  oFold->aDialogNames.push_back(lZdata ? "D_ReSumm2" : "D_ReSumm");
  oFold->AddItem(SETLANG("통계치", "Summary"));
  oSummPage = oFold->aDialogs.back();
  if (!oSummPage || !oSummPage->hWnd) return;
  const win::RECT fr = oFold->GetCliRect();
  // The page takes the folder's client size less 6 pixels across, and less the tab height and 5
  // pixels down.
  oSummPage->SetSize(fr.right - fr.left - 6, fr.bottom - fr.top - oFold->nFdHeight - 5);
  std::weak_ptr<TResult> weak = weak_from_this();
  auto button = [&](int id, std::function<void(TResult&)> fn) { PageButton(oSummPage, id, weak, std::move(fn)); };
  button(104, [](TResult& r) { r.Report(); });
  // Print All is wired only when there are several tables.
  if (lZdata) button(103, [](TResult& r) { r.Report2(); });
  button(105, [](TResult& r) {
    // Saves the table shown now, as a matrix with one vector per heading.
    const TSummMatrix m = r.aData2Mtx(r.nSumm);
    if (SummSaver()) SummSaver()(m);
    else SummSaves().push_back(m);
  });
  button(106, [](TResult& r) { r.Exit(); });
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) {
    win::SetDlgItemText(oSummPage->hWnd, 104, "&Print");
    win::SetDlgItemText(oSummPage->hWnd, 103, "Print &All");
    win::SetDlgItemText(oSummPage->hWnd, 105, "Sa&ve");
    win::SetDlgItemText(oSummPage->hWnd, 106, "E&xit");
  }
  // The grid: number, name and the figures of the kind, right-aligned.
  kv::controls::TCBrowse::Args a;
  a.oWnd = oSummPage;
  a.lPixel = true;
  a.nRow = 40, a.nCol = 0, a.nWidth = 200, a.nHeight = 100;
  a.oFont = oFont;
  a.nClrFore = 0, a.nClrBack = 0xFFFFFF;
  a.cAlias = "ARRAY";
  oSumm = kv::controls::TCBrowse::New(a);
  oSumm->nId = 101;
  oSumm->nClrForeHead = 0xFFFFFF;
  oSumm->nClrBackHead = kv::gdi::RGB(0, 128, 128);
  std::vector<std::string> heads = {SETLANG("번호", "No."), SETLANG("변수", "Name")};
  for (const std::string& h : SUMMHEADINGS(nStat)) heads.push_back(h);
  for (std::size_t c = 0; c < heads.size(); ++c) {
    kv::controls::TCColumn::Args col;
    col.cHeading = heads[c];
    // The number column is 44 pixels wide, the name column 110 and each figure 100; only the name
    // is left-aligned.
    col.nWidth = c == 0 ? 44 : c == 1 ? 110 : 100;
    col.uAlign = Value::Char(c == 1 ? "LEFT" : "RIGHT");
    auto column = kv::controls::TCColumn::New(col);
    column->bData = [weak, c](const Value*) -> Value {
      auto self = weak.lock();
      // nSumm is the 1-based table shown; before any table is picked, every cell is blank.
      if (!self || !self->oSumm || self->nSumm < 1 || self->nSumm > self->aSumm.size()) return Value::Char("");
      const TSummTable& t = self->aSumm[self->nSumm - 1];
      const long long at = self->oSumm->nAt;
      if (at < 1 || at > static_cast<long long>(t.aNames.size())) return Value::Char("");
      const std::size_t row = static_cast<std::size_t>(at - 1);
      if (c == 0) return Value::Char(std::to_string(at));
      if (c == 1) return Value::Char(t.aNames[row]);
      // The first two columns are the number and the name, so column c shows value c - 2.
      const std::size_t k = c - 2;
      return Value::Char(row < t.aValues.size() && k < t.aValues[row].size() ? SUMMTEXT(t.aValues[row][k]) : "");
    };
    oSumm->AddColumn(column);
  }
  // No rows until oSummChange sizes the array to the chosen table.
  oSumm->SetArray(std::vector<std::vector<Value>>{});
  oSumm->Create();
  if (lZdata) {
    oSummLbx = PageChooser(
        oSummPage, oFont, 136, SETLANG("통계표", "Tables"), SETLANG("통계표 ", "Table "), aSumm.size(),
        [weak](size_t n) {
          auto self = weak.lock();
          return self && n <= self->aSumm.size() ? kv::xbase::ALLTRIM(self->aSumm[n - 1].cTitle) : std::string();
        },
        [weak](size_t n) {
          if (auto self = weak.lock()) self->oSummChange(n);
        });
  }
  SummAdjust();
  oSummChange(1);
}

void TResult::SummAdjust() {
  if (!lClosed_) PlaceUnderButtons(oSummPage, oSumm, oSummLbx, 136);
}

void TResult::oSummChange(size_t n) {
  // An out-of-range n, or a call after closing, leaves the shown table unchanged.
  if (lClosed_ || !oSumm || n < 1 || n > aSumm.size()) return;
  nSumm = n;
  const TSummTable& t = aSumm[n - 1];
  oSumm->SetArray(std::vector<std::vector<Value>>(t.aNames.size()));
  oSumm->GoTop();
  oSumm->Refresh();
  // Control 107 carries the shown table's title.
  if (oSummPage && oSummPage->hWnd) win::SetDlgItemText(oSummPage->hWnd, 107, kv::xbase::ALLTRIM(t.cTitle));
}

// Transposes the table: value [row][col] becomes m.aValues[col][row]. Two names and six headings
// give six vectors of two. Missing cells stay empty Values and extra values beyond the headings
// are dropped; n out of range gives an empty matrix.
TSummMatrix TResult::aData2Mtx(size_t n) const {
  TSummMatrix m;
  if (n < 1 || n > aSumm.size()) return m;
  const TSummTable& t = aSumm[n - 1];
  m.cTitle = t.cTitle;
  m.aCols = SUMMHEADINGS(nStat);
  m.aRows = t.aNames;
  m.aValues.assign(m.aCols.size(), std::vector<Value>(t.aNames.size()));
  for (std::size_t r = 0; r < t.aNames.size() && r < t.aValues.size(); ++r)
    for (std::size_t c = 0; c < m.aCols.size() && c < t.aValues[r].size(); ++c) m.aValues[c][r] = t.aValues[r][c];
  return m;
}

void TResult::Report() {
  if (nSumm >= 1) ReportOf({nSumm});
}

void TResult::Report2() {
  std::vector<size_t> all;
  for (size_t i = 1; i <= aSumm.size(); ++i) all.push_back(i);
  ReportOf(all);
}

// A column report of the tables given, previewed: number, name and the figures; with several tables each
// is a group headed by its title.
void TResult::ReportOf(const std::vector<size_t>& aTables) {
  // Each printed row is a (1-based table, 0-based row) pair, flattened across the tables given.
  // Every entry of aTables must lie in 1..aSumm.size().
  struct TRow {
    size_t table, row;
  };
  auto rows = std::make_shared<std::vector<TRow>>();
  for (size_t t : aTables)
    for (size_t r = 0; r < aSumm[t - 1].aNames.size(); ++r) rows->push_back({t, r});
  // Tables with no names print nothing, and no report is made.
  if (rows->empty()) return;
  TReportArgs a;
  a.lScreen = true;
  a.cName = SETLANG("통계치", "Summary");
  const std::string title = aTables.size() == 1 ? kv::xbase::ALLTRIM(aSumm[aTables[0] - 1].cTitle) : a.cName;
  a.aTitle = {[title] { return title; }};
  a.aFont = {TRFont{"Arial", -10}};
  PReport rep = TReport::New(a);
  // The row index is shared through a pointer by bWhile, bSkip and the data lambdas, which outlive
  // this call's locals. The data lambdas still read aSumm through tables, a reference into this
  // object.
  auto at = std::make_shared<std::size_t>(0);
  rep->bWhile = [rows, at] { return *at < rows->size(); };
  rep->bSkip = [rows, at](int n) {
    *at += static_cast<std::size_t>(std::max(0, n));
    // Unlike the page print, skipping reports failure once it passes the last row.
    return *at < rows->size();
  };
  const std::vector<TSummTable>& tables = aSumm;
  auto column = [&](const std::string& head, int size, int pad, std::function<Value()> data) {
    auto c = std::make_shared<TRColumn>();
    c->aTitle = {[head] { return head; }};
    c->aData = {std::move(data)};
    c->nSize = size;
    c->nPad = pad;
    rep->AddColumn(c);
  };
  // The name column fits the longest name, at least 6 and at most 30 characters.
  size_t nameWidth = 6;
  for (size_t t : aTables)
    for (const std::string& n : aSumm[t - 1].aNames) nameWidth = std::max(nameWidth, n.size());
  column(SETLANG("번호", "No."), 4, 2, [rows, at] { return Value::Char(std::to_string((*rows)[*at].row + 1)); });
  column(SETLANG("변수", "Name"), static_cast<int>(std::min<size_t>(nameWidth, 30)), 1,
         [rows, at, &tables] { return Value::Char(tables[(*rows)[*at].table - 1].aNames[(*rows)[*at].row]); });
  const std::vector<std::string> heads = SUMMHEADINGS(nStat);
  for (std::size_t k = 0; k < heads.size(); ++k)
    column(heads[k], 10, 2, [rows, at, &tables, k]() -> Value {
      const TSummTable& t = tables[(*rows)[*at].table - 1];
      const std::size_t r = (*rows)[*at].row;
      return Value::Char(r < t.aValues.size() && k < t.aValues[r].size() ? SUMMTEXT(t.aValues[r][k]) : "");
    });
  if (aTables.size() > 1) {
    auto g = std::make_shared<TRGroup>();
    // at is clamped to the last row, so a group test past the end still gives the last table.
    g->bGroup = [rows, at] { return Value::Int(static_cast<int64_t>((*rows)[std::min(*at, rows->size() - 1)].table)); };
    g->bHeader = [&tables](const TRGroup& grp) {
      // The group value is the 1-based table number, so its title is looked up at that number less
      // one.
      return kv::xbase::ALLTRIM(tables[static_cast<size_t>(grp.oValue.Num()) - 1].cTitle);
    };
    rep->AddGroup(g);
  }
  rep->CellView();
  rep->Activate();
}

// ---- the Graph tab ---------------------------------------------------------------------------------------------

void TResult::AddChart(const kv::charts::TGraphArgs& oChartArgs) {
  // Ignored after closing, without a folder, or for a chart with no data.
  if (lClosed_ || !oFold || !oFold->hWnd || oChartArgs.aData.empty()) return;
  aCharts.push_back(oChartArgs);
  // Building the tab moves the focus within this window, which would bring the frame in front of the chart
  // window a procedure shows after its page: the window that was active stays so.
  const win::HWND active = win::GetActiveWindow();
  ViewChart();
  if (active && win::IsWindow(active) && win::GetActiveWindow() != active) win::SetActiveWindow(active);
  else if (lFocusable()) FocusTab(oFold->nOption);
}

// When the Graph page exists and the one-or-several layout is unchanged, only the chooser's rows
// are resized; otherwise the page is rebuilt.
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
  const int before = oSummPage ? 2 : 1;  // the tabs before the Graph tab
  if (oChartPage) {
    const int shown = oFold->nOption;
    // To delete the Graph tab it is selected first. The earlier selection is then restored, so if
    // Graph was shown, the last tab before it is shown instead.
    oFold->SetOption(before + 1);
    oFold->DelItem();
    oFold->SetOption(std::min(shown, before));
    oChart.reset();
    oChartLbx.reset();
    oChartPage.reset();
  }
  lZChart = several;
  lOnlyFirstTab = false;
  // Trimming the names to the earlier tabs puts the chart page's name right after them.
  oFold->aDialogNames.resize(static_cast<std::size_t>(before));
  oFold->aDialogNames.push_back(several ? "D_ReChart2" : "D_ReChart");
  oFold->AddItem(SETLANG("그래프", "Graph"));
  oChartPage = oFold->aDialogs.back();
  if (!oChartPage || !oChartPage->hWnd) return;
  // A page added later takes the size the folder gives its pages.
  const win::RECT fr = oFold->GetCliRect();
  oChartPage->SetSize(fr.right - fr.left - 6, fr.bottom - fr.top - oFold->nFdHeight - 5);

  std::weak_ptr<TResult> weak = weak_from_this();
  auto button = [&](int id, std::function<void(TResult&)> fn) { PageButton(oChartPage, id, weak, std::move(fn)); };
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
    // Reset moves the chooser to its first line and draws the first chart.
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
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) {
    // Letters the frame's menu bar leaves free, as in Korean.
    win::SetDlgItemText(oChartPage->hWnd, 102, "&Chart Options");
    win::SetDlgItemText(oChartPage->hWnd, 103, "&Reset");
    win::SetDlgItemText(oChartPage->hWnd, 104, "&Print");
    win::SetDlgItemText(oChartPage->hWnd, 105, "Sa&ve");
    win::SetDlgItemText(oChartPage->hWnd, 106, "E&xit");
  }

  oChart = cls::TKvActiveX::New(oChartPage, kGraphProgId);
  if (oChart->hWnd) {
    // Gives the chart window the dialog id 101, as both the window and the control object see it.
    win::SetWindowLongPtr(oChart->hWnd, win::GWLP_ID, 101);
    oChart->nId = 101;
  }
  if (several) {
    oChartLbx = PageChooser(
        oChartPage, oFont, 116, SETLANG("그래프", "Charts"), SETLANG("그래프 ", "Chart "), aCharts.size(),
        [weak](size_t n) {
          auto self = weak.lock();
          if (!self || n > self->aCharts.size()) return std::string();
          const std::vector<std::string>& t = self->aCharts[n - 1].aTitles;
          return t.empty() ? std::string() : kv::xbase::ALLTRIM(t[0]);
        },
        [weak](size_t n) {
          if (auto self = weak.lock()) self->DrawChart(n);
        });
  }
  ChartAdjust();
  // The tab opens on the default chart.
  DrawChart(1);
}

void TResult::ChartAdjust() {
  if (!lClosed_) PlaceUnderButtons(oChartPage, oChart, oChartLbx, 116);
}

// A call after closing, with no chart control, or with n out of range is ignored. Each drawing is
// stored through KeepChart, so the result's graph follows the chart shown.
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
  // Gives "" when there is no live control or no temporary name. After both properties are set the
  // file is read. Errors are ignored, and the temporary file is removed in every case.
  if (!oChart || !oChart->oActiveX.Valid()) return {};
  const std::string file = kv::common::TEMPFILE("GSP");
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
  // A result with no record stores nothing, but the file left by the chart code is removed anyway.
  if (nRecStat > 0) SAVERESULTGRAPH(nRecStat, ChartText());
  std::error_code ec;
  if (const std::string kept = KEPTCHARTFILE(); !kept.empty()) std::filesystem::remove(kept, ec);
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

// Prints the private copy of the file, not aLines; with no print function installed the job is
// queued.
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

// Only the first call does anything. The chart is stored before the flag is set, the fonts are
// released, the work copy is erased, and the result leaves the open list. That removal is last
// because it may drop the last strong reference to this object.
void TResult::CloseResult() {
  if (lClosed_) return;
  // The chart as it is now (the Options may have changed it) stays with the result.
  if (oChart) KeepChart();
  lClosed_ = true;
  if (oFont) oFont->End();
  if (oFont2) oFont2->End();
  kv::common::KV_ERASE(cTxtFile);
  auto& v = OpenResults();
  v.erase(std::remove_if(v.begin(), v.end(), [this](const std::shared_ptr<TResult>& p) { return p.get() == this; }),
          v.end());
}

// The result is not kept here; the open list holds it while its window is open.
void VIEWSTAT(const std::string& cFile) { TResult::New(cFile); }

// A copy, so closing a window while walking it leaves the copy intact.
std::vector<std::shared_ptr<TResult>> RESULTWINDOWS() { return OpenResults(); }

// ---- find ---------------------------------------------------------------------------------------------------------

void DOSEARCH(TResult& oResult) {
  // The handlers capture locals by reference, which holds because Run returns only after the
  // dialog ends.
  auto d = TResDialog::Make("FindText");
  d->aTexts = {{0, SETLANG("단어 검색", "Find Text")}};
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) {
    d->aTexts.insert(d->aTexts.end(), {{100, "&Word"}, {1, "OK"}, {2, "Cancel"}, {102, "Find &Next"}});
  }
  bool again = false;
  std::string typed;
  d->bFill = [](TResDialog& dlg) {
    // Input is limited to 20 characters. Find Next starts enabled only when a remembered text is
    // not blank.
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
    // The edit's change notice is handled above; the buttons are acted on only for notification
    // code 0.
    if (code != 0) return false;
    if (id == 1) {
      typed = dlg.Text(101);
      dlg.End(1);
      return true;
    }
    if (id == 102) {
      // Find Next ends the dialog with 2 and runs the follow-up search instead of a new one.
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
  // A miss clears the pre-fill, so the dialog next opens empty with Find Next disabled, but
  // LastSearch keeps the text.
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
