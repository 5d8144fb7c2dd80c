// The Report viewer (see log_viewer.h).
#include "results/log_viewer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/strings.h"
#include "results/chart_control.h"
#include "results/graph_control.h"
#include "results/result_window.h"
#include "results/txt2txt.h"
#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "source/classes/buttons.h"
#include "source/classes/folder.h"
#include "source/classes/font.h"
#include "source/classes/mget.h"
#include "controls/kv95htab.h"

namespace kv::results {

namespace win = kv::win;
namespace cls = kv::classes;
using kv::common::SETLANG;
using kv::xbase::Value;

namespace {

TLogViewer*& Active() {
  static TLogViewer* v = nullptr;
  return v;
}

std::string& RememberedFile() {
  static std::string s;
  return s;
}

}  // namespace

namespace {

// The chosen result's chart into the Graph tab's control, through a settings file of its own (the control
// loads files); a result logged without a chart shows an empty one. A file that cannot be written leaves
// the chart as it was, and says so.
void ShowLoggedChart(TLogViewer& v, const std::string& cGraph) {
  if (!v.oChart || !v.oChart->hWnd) return;
  const std::string file = kv::common::TEMPFILE("GSP");
  // not in place: a work file of our own (TEMPFILE)
  std::ofstream out(kv::sys::NativeName(file), std::ios::binary | std::ios::trunc);
  out << (cGraph.empty() ? std::string("[Graph]\r\n") : cGraph);
  out.close();
  if (file.empty() || !out) {
    win::MessageBox(0, SETLANG("그래프를 보일 임시 파일을 만들 수 없습니다: ", "Cannot create the chart's work file: ") + file,
                    SETLANG("확인", "Confirm"), win::MB_OK | win::MB_ICONSTOP);
  } else {
    GETGRAPH(*v.oChart, file);
  }
  std::error_code ec;
  if (!file.empty()) std::filesystem::remove(kv::sys::NativeName(file), ec);
}

}  // namespace

void OBRWCHANGE(TLogViewer& v) {
  const long long n = v.nSelected();
  const bool chosen = n >= 1 && n <= static_cast<long long>(v.aEntries.size());
  ShowLoggedChart(v, chosen ? v.aEntries[static_cast<std::size_t>(n - 1)].cGraph : std::string());
  const std::string text = chosen ? v.aEntries[static_cast<std::size_t>(n - 1)].cText : "";
  v.aLines = TEXTLINES(text);
  if (HWND h = v.hText()) {
    std::string shown;
    for (const std::string& l : v.aLines) shown += l + "\r\n";
    win::SetWindowText(h, shown);
    win::SendMessage(h, win::EM_SETSEL, 0, 0);
    win::InvalidateRect(h, nullptr, true);
  }
}

namespace {

// Moves the text control to a line: the caret at its start and the line scrolled into view.
void GoTextLine(TLogViewer& v, int nLine) {
  HWND h = v.hText();
  if (!h) return;
  const win::LRESULT at = win::SendMessage(h, win::EM_LINEINDEX, static_cast<win::WPARAM>(nLine));
  if (at < 0) return;
  win::SendMessage(h, win::EM_SETSEL, static_cast<win::WPARAM>(at), at);
  const win::LRESULT first = win::SendMessage(h, win::EM_GETFIRSTVISIBLELINE);
  win::SendMessage(h, win::EM_LINESCROLL, 0, nLine - first);
  win::SendMessage(h, win::EM_SCROLLCARET);
}

// The search dialog: modeless over the viewer; Find from the first line, Next from the line after the
// current one; not found: the stop box and the dialog closes; an empty text closes it.
void OpenFind(TLogViewer& v) {
  if (v.oFind && v.oFind->hWnd) {
    win::SetFocus(v.oFind->Item(101));
    return;
  }
  auto d = TResDialog::Make("D_FIND", v.oDlg);
  d->aTexts = {{0, SETLANG("자료검색", "Search Strings")}};
  if (kv::common::NOW_LANG == kv::common::kLangEnglish)
    d->aTexts.insert(d->aTexts.end(), {{1, "&Find"}, {201, "&Next"}, {2, "E&xit"}});
  d->bCommand = [&v](TResDialog& dlg, int id, int code) {
    if (code != 0 || (id != 1 && id != 201)) return false;
    SEARCHTEXT(v, dlg.Text(101), id == 1, dlg);
    return true;
  };
  v.oFind = d;
  d->Open();
}

}  // namespace

HWND TLogViewer::hText() const { return oPage && oPage->hWnd ? win::GetDlgItem(oPage->hWnd, 101) : HWND{}; }

int TLogViewer::CurrentTextLine() const {
  HWND h = hText();
  if (!h) return 0;
  return static_cast<int>(win::SendMessage(h, win::EM_LINEFROMCHAR, static_cast<win::WPARAM>(-1)));
}

TLogViewer* ACTIVELOGVIEWER() { return Active(); }

void SEARCHTEXT(TLogViewer& v, const std::string& cText, bool lFromTop, TResDialog& oFind) {
  const std::string text = kv::xbase::ALLTRIM(cText);
  // The viewer takes the focus back when the search dialog closes.
  auto close = [&v, &oFind] {
    oFind.End(2);
    if (v.oDlg && v.oDlg->hWnd) win::SetActiveWindow(v.oDlg->hWnd);
    if (HWND h = v.hText()) win::SetFocus(h);
  };
  if (text.empty()) {
    close();
    return;
  }
  const int found = SEARCHLINE(v.aLines, text, lFromTop ? 0 : v.CurrentTextLine() + 1);
  if (found < 0) {
    win::MessageBox(0, SETLANG("문자열이 검색되지 않습니다.", "Searched string not found"), "", win::MB_OK | win::MB_ICONSTOP);
    close();
    return;
  }
  GoTextLine(v, found);
  oFind.Enable(201, true);
  win::SetFocus(v.hText());
}

bool FINDTEXT(TLogViewer& v, int nKey, bool lForce) {
  if (!lForce && !(nKey == 'F' && win::GetKeyState(win::VK_CONTROL) < 0)) return false;
  OpenFind(v);
  return true;
}

void REDBROWSE(TLogViewer& v, const std::shared_ptr<cls::TDialog>& oOwner, const win::RECT& rc,
               const std::shared_ptr<cls::TFont>& oFont) {
  kv::controls::TCBrowse::Args a;
  a.oWnd = oOwner;
  a.lPixel = true;
  a.nRow = rc.top, a.nCol = rc.left, a.nWidth = rc.right - rc.left, a.nHeight = rc.bottom - rc.top;
  a.oFont = oFont;
  a.cAlias = "ARRAY";
  a.bChange = [&v](kv::controls::TWBrowse&) { OBRWCHANGE(v); };
  v.oBrw = kv::controls::TCBrowse::New(a);
  v.oBrw->nId = 301;
  kv::controls::TCColumn::Args c;
  c.cHeading = "Title";
  c.nWidth = a.nWidth;
  auto col = kv::controls::TCColumn::New(c);
  col->bData = [&v](const Value*) -> Value {
    const long long at = v.oBrw ? v.oBrw->nAt : 0;
    if (at < 1 || at > static_cast<long long>(v.aEntries.size())) return Value::Char("");
    return Value::Char(v.aEntries[static_cast<std::size_t>(at - 1)].cTitle);
  };
  v.oBrw->AddColumn(col);
  v.oBrw->SetArray(std::vector<std::vector<Value>>(v.aEntries.size()));
  v.oBrw->Create();
  OBRWCHANGE(v);
}

void CHANGEBUTTON(TLogViewer& v, int nTab) {
  if (v.oPages && nTab >= 1 && nTab <= static_cast<int>(v.oPages->aDialogs.size())) v.oPages->SetOption(nTab);
}

int SEARCHLINE(const std::vector<std::string>& aLines, const std::string& cText, int nFrom) {
  const std::string want = kv::xbase::ALLTRIM(cText);
  for (int i = std::max(0, nFrom); i < static_cast<int>(aLines.size()); ++i)
    if (CONTAINSTEXT(aLines[static_cast<std::size_t>(i)], want)) return i;
  return -1;
}

void SAVEALL() {
  const std::vector<TLogEntry> entries = READLOG();
  if (entries.empty()) return;
  std::string name = CGETFILE("Text Files (*.txt) |*.txt|Any file (*.*) |*.*", "Select text file",
                              kv::common::NOW_DRIVE, true);
  if (kv::xbase::ALLTRIM(name).empty() || name.find_first_of("*?") != std::string::npos) {
    win::MessageBeep(0);
    return;
  }
  if (kv::sys::BaseName(name).find('.') == std::string::npos) name += ".TXT";
  win::SetCursor(win::LoadCursor(0, win::IDC_WAIT));
  WRITELOGTEXT(name, entries);  // a file that cannot be made ends the save without a word
  win::SetCursor(win::LoadCursor(0, win::IDC_ARROW));
}

void VIEWLOG(const std::string& cFile) {
  if (Active()) return;  // one viewer at a time
  RememberedFile() = cFile.empty() ? kv::sys::JoinPath(kv::common::DIRPRG(), "_tmp_prn.OUT") : cFile;
  if (!LOGEXISTS()) {
    win::MessageBox(0, SETLANG("통계 결과 파일이 없습니다.", "No statistical result file exists!"),
                    SETLANG("확인", "Confirm"), win::MB_OK | win::MB_ICONINFORMATION);
    return;
  }
  TLogViewer v;
  v.aEntries = READLOG();
  auto oFont = cls::KV_FONT(10);
  v.oDlg = TResDialog::Make("ViewStat");
  v.oDlg->oFont = oFont;
  v.oDlg->lCentered = true;
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) {
    v.oDlg->aTexts = {{0, "Report Viewer"}, {103, "&Find"}, {104, "&Print"}, {105, "&Save"}, {106, "E&xit"}};
  }
  std::shared_ptr<kv::controls::Kv95HTab> tabs;
  std::shared_ptr<cls::TPages> pages;
  // The tab strip, the tabs along the bottom: the results' texts, and their charts when any was logged.
  const bool charts = std::any_of(v.aEntries.begin(), v.aEntries.end(), [](const TLogEntry& e) { return !e.cGraph.empty(); });
  std::vector<std::string> prompts{SETLANG("결과", "Statistics")};
  if (charts) prompts.push_back(SETLANG("그래프", "Graph"));
  tabs = kv::controls::Kv95HTab::Redefine(801, v.oDlg, {}, [&v](kv::controls::Kv95HTab& t) { CHANGEBUTTON(v, t.nOption); },
                                          prompts);
  v.oDlg->bFill = [&](TResDialog& dlg) {
    auto self = std::static_pointer_cast<cls::TDialog>(dlg.Self());
    // The page with the text, in the pages control.
    const win::RECT pr = dlg.TakePlace(1000);
    pages = cls::TPages::New(pr.top, pr.left, pr.bottom, pr.right, self);
    pages->nId = 1000;
    cls::TDialog::Args pa;
    pa.cResName = "VIEWSTAT_1";
    pa.oWnd = pages;
    pa.oFont = oFont;
    v.oPage = cls::TDialog::New(pa);
    pages->AddPage(v.oPage);
    v.oPages = pages;
    if (HWND h = v.hText()) {
      const win::RECT rc = v.oPage->GetCliRect();
      win::MoveWindow(h, 0, 0, rc.right - rc.left, rc.bottom - rc.top, true);
      auto text = cls::TMultiGet::ReDefine(101, nullptr, v.oPage, true);
      text->Initiate(v.oPage->hWnd);
      text->SetColor(0, 0xFFFFFF);
      text->bKeyDown = [&v](int nKey, int) -> cls::Reply { return FINDTEXT(v, nKey, false) ? cls::Reply::Num(0) : cls::kNil; };
    }
    if (charts) {
      // The Graph tab's page: the chart control over the whole page.
      pa.cResName = "VIEWSTAT_2";
      v.oChartPage = cls::TDialog::New(pa);
      pages->AddPage(v.oChartPage);
      if (v.oChartPage && v.oChartPage->hWnd) {
        v.oChart = cls::TKvActiveX::New(v.oChartPage, kGraphProgId);
        const win::RECT rc = v.oChartPage->GetCliRect();
        if (v.oChart->hWnd) v.oChart->Move(0, 0, rc.right - rc.left, rc.bottom - rc.top, true);
      }
      pages->SetOption(1);  // the text first, as the strip shows
    }
    // The title list.
    REDBROWSE(v, self, dlg.TakePlace(301), oFont);
  };
  v.oDlg->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (code != 0) return false;
    switch (id) {
      case 103: FINDTEXT(v, 0, true); return true;
      case 104: {
        TPrintJob job;
        job.cSource = "log";
        job.cTitle = SETLANG("통계결과", "Statistical Result");
        job.aLines = v.aLines;
        PRINTPAGE(job);
        return true;
      }
      case 105: SAVEALL(); return true;
      case 106:
      case 2:
        if (v.oFind && v.oFind->hWnd) v.oFind->End(2);
        dlg.End(2);
        return true;
      case 107: v.oBrw->GoTop(); OBRWCHANGE(v); return true;
      case 108: v.oBrw->GoUp(); OBRWCHANGE(v); return true;
      case 109: v.oBrw->GoDown(); OBRWCHANGE(v); return true;
      case 110: v.oBrw->GoBottom(); OBRWCHANGE(v); return true;
      default: return false;
    }
  };
  // The window that had the focus gets it back when the viewer closes (the grid of a result window).
  const HWND hPrevious = win::GetFocus();
  Active() = &v;
  v.oDlg->Run();
  Active() = nullptr;
  oFont->End();
  if (hPrevious && win::IsWindow(hPrevious)) win::SetFocus(hPrevious);
}

}  // namespace kv::results
