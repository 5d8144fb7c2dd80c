// The chart control's functions and the chart window (see chart_control.h).
#include "results/chart_control.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "platform/print/setup.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/sys/restrict_alarm.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "platform/xbase/error.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "results/charts/graph_settings.h"
#include "results/graph_control.h"
#include "results/result_window.h"
#include "source/classes/buttons.h"
#include "source/classes/folder.h"
#include "source/classes/stock/mdi.h"

namespace kv::results {

namespace win = kv::win;
namespace cls = kv::classes;
namespace xb = kv::xbase;
namespace ch = kv::charts;
namespace fs = std::filesystem;
using kv::common::SETLANG;
using xb::Value;

namespace {

// A control that fails says why in a box; the chart stays as it was.
template <class F>
void Guarded(F&& f) {
  // Only KvError is caught; the box shows its description over the active window, and then Guarded
  // returns normally.
  try {
    f();
  } catch (const xb::KvError& e) {
    win::MessageBox(win::GetActiveWindow(), e.description, SETLANG("그래프", "Chart"), win::MB_OK | win::MB_ICONSTOP);
  }
}

void Prop(TKvActiveX& g, const std::string& name, const kv::ole::TOleValue& v) { g.SetProp(name, v); }

std::string Trimmed(const std::string& s) { return xb::ALLTRIM(s); }

// An array counts as a matrix when its first item is an array; later items are not checked.
bool IsMatrix(const Value& a) { return a.IsArray() && !a.Items().empty() && a.Items()[0].IsArray(); }

}  // namespace

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
void SETDATA(TKvActiveX& oGraph, const Value& aData) {
  if (!aData.IsArray()) return;
  // A flat array becomes one set, and a matrix gives one set per row.
  xb::ValueArray rows = IsMatrix(aData) ? aData.Items() : xb::ValueArray{aData};
  size_t points = 0;
  std::string text;
  for (const Value& r : rows) {
    // A non-array row counts as a set with one point.
    const xb::ValueArray& row = r.IsArray() ? r.Items() : xb::ValueArray{r};
    points = std::max(points, row.size());
    // Points are written as tab-separated STR texts, each row ends in CR LF, and a point that is
    // not a number is written as 0. {{1,2},{3}} gives two sets with NumPoints 2, and the second
    // row holds one value.
    for (size_t i = 0; i < row.size(); ++i) text += (i ? "\t" : "") + xb::STR(row[i].IsNum() ? row[i] : Value::Num(0, 0));
    text += "\r\n";
  }
  // The set count, the point count and DataReset go to the control before QuickData carries the
  // values.
  Prop(oGraph, "NumSets", static_cast<int>(rows.size()));
  Prop(oGraph, "NumPoints", static_cast<int>(points));
  Prop(oGraph, "DataReset", 1);
  Prop(oGraph, "QuickData", text);
}
KV_RESTRICT_ALARM_ON

void SETLABEL(TKvActiveX& oGraph, const TStrings& aLabels) {
  // After DataReset 4 and AutoInc 1, each label in aLabels is assigned to LabelText in turn.
  Prop(oGraph, "DataReset", 4);
  Prop(oGraph, "AutoInc", 1);
  for (const std::string& l : aLabels) Prop(oGraph, "LabelText", l);
}

void SETLEGEND(TKvActiveX& oGraph, const TStrings& aLegend) {
  // Legends follow the same sequence, with DataReset 5 and LegendText.
  Prop(oGraph, "DataReset", 5);
  Prop(oGraph, "AutoInc", 1);
  for (const std::string& l : aLegend) Prop(oGraph, "LegendText", l);
}

void GETGRAPH(TKvActiveX& oGraph, const std::string& cFile, kv::controls::TCBrowse* oList) {
  // The list is refreshed, then hidden and shown again, so it is painted anew before the chart
  // reloads.
  if (oList && oList->hWnd) {
    oList->Refresh();
    win::ShowWindow(oList->hWnd, win::SW_HIDE);
    win::ShowWindow(oList->hWnd, win::SW_SHOW);
  }
  // GraphFile names the settings file, and DrawMode 9 and then 2 follow in that order; a failure
  // shows a box and leaves the list as it is.
  Guarded([&] {
    Prop(oGraph, "GraphFile", cFile);
    Prop(oGraph, "DrawMode", 9);
    Prop(oGraph, "DrawMode", 2);
  });
}

void SETGRAPH(TKvActiveX& oGraph, const Value& aData, int nType, const TStrings& aLabels, const TStrings& aTitles,
              bool lMulti, kv::controls::TCBrowse* oList, const TStrings& aLegend, const std::vector<double>& aExtra) {
  if (aData.IsNil()) {
    // No data: an empty chart.
    Guarded([&] {
      Prop(oGraph, "Toolbar", 3);
      Prop(oGraph, "RandomData", 0);
      Prop(oGraph, "Background", 15);
      Prop(oGraph, "GraphFile", "");
      Prop(oGraph, "DrawMode", 9);
      Prop(oGraph, "DrawMode", 2);
    });
    return;
  }
  // Non-array or empty data leaves the chart unchanged.
  if (!aData.IsArray() || aData.Items().empty()) return;
  TStrings titles = aTitles;
  // Three titles are guaranteed so that titles[0] and titles[1] can be read below; any missing
  // titles are empty.
  titles.resize(3);
  // Types that GRAPHSETTINGSKIND accepts are drawn from a settings file written from the data; all
  // other types are set up through properties.
  if (ch::GRAPHSETTINGSKIND(nType)) {
    // Type 9 first sends DataReset 8.
    if (nType == 9) Guarded([&] { Prop(oGraph, "DataReset", 8); });
    const std::string text = ch::GRAPHSETTINGS(aData.Items(), nType, aLabels, titles, aLegend, aExtra);
    const std::string file = kv::common::TEMPFILE("GSP");
    bool written = false;
    // err is replaced on both paths: by the stream's errno, or EIO, when writing, and by errno, or
    // EEXIST, when no temporary name was given.
    int err = ENOSPC;
    if (!file.empty()) {
      // not in place: a work file of our own (TEMPFILE)
      std::ofstream out(kv::sys::NativeName(file), std::ios::binary | std::ios::trunc);
      out << text;
      out.close();
      // The stream state after close decides success; a failed write can still leave the file
      // behind, and it is removed below.
      written = static_cast<bool>(out);
      err = errno ? errno : EIO;
    } else {
      err = errno ? errno : EEXIST;
    }
    if (!written) {
      // Without a temporary name, the message shows a sample name in the program folder.
      const std::string name = file.empty() ? kv::common::DIRPRG() + "/_TMP_nnn.GSP" : file;
      win::MessageBox(win::GetActiveWindow(), "DOS Error #" + std::to_string(err) + " creating " + name, "Alert",
                      win::MB_OK | win::MB_ICONEXCLAMATION);
      if (!file.empty()) std::remove(kv::sys::NativeName(file).c_str());
      return;
    }
    // The file is loaded before it is copied and removed, so the control reads it while it still
    // exists.
    GETGRAPH(oGraph, file, oList);
    // The result window keeps the chart from this copy.
    std::error_code ec;
    if (const std::string kept = KEPTCHARTFILE(); !kept.empty())
      // not in place: the result window's own copy in the work folder, no user's file
      fs::copy_file(kv::sys::NativeName(file), kept, fs::copy_options::overwrite_existing, ec);
    // The temporary file is removed whether or not the copy succeeded; any error goes to ec.
    fs::remove(kv::sys::NativeName(file), ec);
    return;
  }
  Guarded([&] {
    // Blank titles leave the control's current titles in place; titles[2] is not used on this
    // path.
    if (!Trimmed(titles[0]).empty()) Prop(oGraph, "GraphTitle", Trimmed(titles[0]));
    if (!Trimmed(titles[1]).empty()) Prop(oGraph, "BottomTitle", Trimmed(titles[1]));
    Prop(oGraph, "GraphType", nType);
    Prop(oGraph, "GridStyle", 1);
    SETDATA(oGraph, aData);
    // Type 9 gets no labels, and DrawMode 2 is set last, after the type, grid, data and labels.
    if (nType != 9) SETLABEL(oGraph, aLabels);
    Prop(oGraph, "DrawMode", 2);
  });
  // With several sets, the list goes back to its first row.
  if (lMulti && oList) oList->GoTop();
}

std::string KEPTCHARTFILE() {
  const std::string work = kv::sys::WorkFolder();
  // The result is empty when there is no work folder, and SETGRAPH then skips the copy.
  return work.empty() ? std::string() : work + "/_tmp____.gsp";
}

void SETINITGRAPH(TKvActiveX& oGraph, const Value& aData, int nType, const TStrings& aLabels, const TStrings& aTitles,
                  bool lMulti, kv::controls::TCBrowse* oList, const TStrings& aLegend, const std::vector<double>& aExtra) {
  SETGRAPH(oGraph, aData, nType, aLabels, aTitles, lMulti, oList, aLegend, aExtra);
  // The arrow cursor is set after drawing, replacing any cursor the caller showed.
  win::SetCursor(win::LoadCursor(0, win::IDC_ARROW));
}

// ---- options, print and save --------------------------------------------------------------------------------

namespace {

const std::vector<std::string>& ColourNames() {
  // The leading number of each name equals its index, which is the colour value sent to the
  // control; index 16 is offered for the foreground only.
  static const std::vector<std::string> v = {" 0 Black",      " 1 Blue",       " 2 Green",       " 3 Cyan",
                                             " 4 Red",        " 5 Magenta",    " 6 Brown",       " 7 Light Gray",
                                             " 8 Dark Gray",  " 9 Light Blue", "10 Light Green", "11 Light Cyan",
                                             "12 Light Red",  "13 Light Magenta", "14 Yellow",   "15 White",
                                             "16 Automatic"};
  return v;
}

int Number(TKvActiveX& g, const std::string& name) {
  const kv::ole::TOleValue v = g.GetProp(name);
  // A property that is not a number reads as 0, and Text below gives "" for a property that is not
  // text.
  return v.v.IsNum() ? static_cast<int>(v.v.Num()) : 0;
}
std::string Text(TKvActiveX& g, const std::string& name) {
  const kv::ole::TOleValue v = g.GetProp(name);
  return v.v.IsChar() ? v.v.Str() : std::string();
}

HWND PageItem(const std::shared_ptr<cls::TFolder>& f, size_t page, int id) {
  // A null handle comes back when the folder is missing, the page index is past its dialogs or the
  // page has no window yet; callers then skip the item.
  if (!f || page >= f->aDialogs.size() || !f->aDialogs[page]->hWnd) return {};
  return win::GetDlgItem(f->aDialogs[page]->hWnd, id);
}

}  // namespace

void CHARTOPT(TKvActiveX& oGraph) {
  if (!oGraph.oActiveX.Valid()) return;
  std::string title, bottom;
  // These defaults stay when reading the properties throws before it finishes.
  int grid = 1, fore = 16, back = 15;
  Guarded([&] {
    title = Text(oGraph, "GraphTitle");
    bottom = Text(oGraph, "BottomTitle");
    // The values are clamped to what the dialog offers: four grid buttons, 17 foreground entries
    // and 16 background entries.
    grid = std::clamp(Number(oGraph, "GridStyle"), 0, 3);
    fore = std::clamp(Number(oGraph, "Foreground"), 0, 16);
    back = std::clamp(Number(oGraph, "Background"), 0, 15);
  });
  auto d = TResDialog::Make("CHART_OPT");
  d->aTexts = {{0, SETLANG("그래프 옵션", "Chart Options")}};
  // English texts for OK and Cancel are set only when English is the current language; otherwise
  // the resource's own texts stay.
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) d->aTexts.insert(d->aTexts.end(), {{1, "OK"}, {2, "Cancel"}});
  auto fold = cls::TFolder::ReDefine(101, {SETLANG("제목", "Title"), SETLANG("XY축", "Grid"), SETLANG("배경색", "Color")},
                                     {"Chart_Title", "Chart_Label", "Chart_Color"}, d);
  struct TChoice {
    std::string title, bottom;
    int grid = 1, fore = 16, back = 15;
  };
  // The choice lives in a shared object because the command handler holds a copy of the pointer
  // and fills it before the dialog ends. bFill reads the locals by reference, which holds because
  // Run returns before CHARTOPT does.
  auto chosen = std::make_shared<TChoice>();
  d->bFill = [&, fold](TResDialog&) {
    // Each title box gets the current text and an 80-character limit.
    if (HWND h = PageItem(fold, 0, 11)) win::SetWindowText(h, title), win::SendMessage(h, win::EM_LIMITTEXT, 80);
    if (HWND h = PageItem(fold, 0, 12)) win::SetWindowText(h, bottom), win::SendMessage(h, win::EM_LIMITTEXT, 80);
    for (int i = 0; i < 4; ++i)
      if (HWND h = PageItem(fold, 1, 31 + i)) win::SendMessage(h, win::BM_SETCHECK, i == grid ? win::BST_CHECKED : win::BST_UNCHECKED);
    for (int id : {11, 12}) {
      HWND h = PageItem(fold, 2, id);
      if (!h) continue;
      // Box 11 is the foreground with 17 entries and box 12 the background with 16; the current
      // value selects the entry with the same index.
      const size_t n = id == 11 ? 17 : 16;
      for (size_t i = 0; i < n; ++i)
        win::SendMessage(h, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(ColourNames()[i].c_str()));
      win::SendMessage(h, win::CB_SETCURSEL, static_cast<win::WPARAM>(id == 11 ? fore : back));
    }
  };
  d->bCommand = [fold, chosen](TResDialog& dlg, int id, int code) {
    // Only notification code 0 from button 1 is handled here; everything else returns false.
    if (id != 1 || code != 0) return false;
    if (HWND h = PageItem(fold, 0, 11)) chosen->title = win::GetWindowText(h);
    if (HWND h = PageItem(fold, 0, 12)) chosen->bottom = win::GetWindowText(h);
    for (int i = 0; i < 4; ++i)
      if (HWND h = PageItem(fold, 1, 31 + i); h && win::SendMessage(h, win::BM_GETCHECK) == win::BST_CHECKED) chosen->grid = i;
    auto colour = [&](int cid, int dflt) {
      HWND h = PageItem(fold, 2, cid);
      const auto at = h ? win::SendMessage(h, win::CB_GETCURSEL) : -1;
      return at >= 0 ? static_cast<int>(at) : dflt;  // the leading number of an entry is its place
    };
    chosen->fore = colour(11, 16);
    chosen->back = colour(12, 15);
    // Ending with 1 is what lets the values be applied once Run returns.
    dlg.End(1);
    return true;
  };
  // Cancel or close leaves the chart untouched.
  if (d->Run() != 1) return;
  Guarded([&] {
    Prop(oGraph, "GraphTitle", chosen->title);
    Prop(oGraph, "BottomTitle", chosen->bottom);
    Prop(oGraph, "GridStyle", chosen->grid);
    Prop(oGraph, "Foreground", chosen->fore);
    Prop(oGraph, "Background", chosen->back);
    // DrawMode 2 is set after the five properties.
    Prop(oGraph, "DrawMode", 2);
  });
}

void PRINTCHART(TKvActiveX& oGraph) {
  if (!oGraph.oActiveX.Valid()) return;
  // PrintStyle 0 matches the black-and-white button, which is checked when the dialog fills.
  Guarded([&] { Prop(oGraph, "PrintStyle", 0); });
  auto d = TResDialog::Make("PrintChart");
  d->aTexts = {{0, SETLANG("그래프 인쇄", "Print Chart")}};
  if (kv::common::NOW_LANG == kv::common::kLangEnglish)
    d->aTexts.insert(d->aTexts.end(), {{11, "&Black and white"}, {12, "&Colour"}, {13, "&Frame"}, {1, "&Print"},
                                       {103, "P&rinter..."}, {2, "&Close"}});
  TKvActiveX* g = &oGraph;
  d->bFill = [](TResDialog& dlg) { dlg.Check(11, true); };
  d->bCommand = [g](TResDialog& dlg, int id, int code) {
    if ((id == 11 || id == 12 || id == 13) && code == win::BN_CLICKED) {
      // Colour adds 1 and frame adds 2, so colour with a frame sends 3.
      const int style = (dlg.Checked(12) ? 1 : 0) + (dlg.Checked(13) ? 2 : 0);
      // g points to the caller's control, which outlives the modal dialog.
      Guarded([&] { g->SetProp("PrintStyle", style); });
      return true;
    }
    // The other buttons act only on notification code 0.
    if (code != 0) return false;
    if (id == 1) {
      // The print request returns true without ending the dialog, so more prints can follow.
      Guarded([&] { g->SetProp("DrawMode", 5); });
      return true;
    }
    if (id == 103) {
      kv::print::ShowPrintSetup(dlg.hWnd);
      return true;
    }
    return false;
  };
  d->Run();
}

void SAVECHART(TKvActiveX& oGraph) {
  if (!oGraph.oActiveX.Valid()) return;
  win::OpenFileName ofn;
  ofn.owner = win::GetActiveWindow();
  ofn.filters = {{"GSP - Graph Chart File ", "*.gsp"}, {"WMF - Windows Metafile ", "*.wmf"},
                 {"BMP - Windows Bitmap ", "*.bmp"}, {"JPG - JPEG File ", "*.jpg"}};
  ofn.title = SETLANG("Graph File 저장", "Select a File Name");
  ofn.initialDir = kv::sys::CurrentFolder();
  // A cancelled dialog or a blank name saves nothing.
  if (!win::GetSaveFileName(ofn) || Trimmed(ofn.file).empty()) return;
  static const char* kExt[] = {".GSP", ".WMF", ".BMP", ".JPG"};
  std::string file = ofn.file;
  const std::string base = fs::path(kv::sys::NativeName(file)).filename().string();
  // A name without a dot gets the extension of the chosen filter, so "sales" with the third filter
  // becomes "sales.BMP"; filterIndex is clamped to 1 through 4.
  if (base.find('.') == std::string::npos) file += kExt[std::clamp(ofn.filterIndex, 1, 4) - 1];
  // An existing file is overwritten only after Yes, and No is the default button.
  if (fs::exists(kv::sys::NativeName(file)) &&
      win::MessageBox(ofn.owner, file + SETLANG(" 이미 존재합니다.", " already exists!") + "\r\n" + SETLANG("겹쳐 쓰시겠습니까?", "Overwrite?"),
                      SETLANG("파일 저장", "Output File Exists"), win::MB_YESNO | win::MB_DEFBUTTON2 | win::MB_ICONQUESTION) != win::IDYES)
    return;
  std::string ext = fs::path(kv::sys::NativeName(file)).extension().string();
  // The extension is compared upper-cased, so ".gsp" and ".GSP" both save a settings file.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Guarded([&] {
    if (ext == ".GSP") {
      Prop(oGraph, "GraphFile", file);
      Prop(oGraph, "DrawMode", 11);
    } else {
      Prop(oGraph, "ImageFile", file);
      // Any other extension goes through ImageFile: WMF with DrawMode 2, every other extension
      // with 3, and then DrawMode 6.
      Prop(oGraph, "DrawMode", ext == ".WMF" ? 2 : 3);
      Prop(oGraph, "DrawMode", 6);
    }
  });
}

// ---- the chart window ----------------------------------------------------------------------------------------

namespace {

std::vector<std::shared_ptr<TGsChart>>& Open() {
  // These are the open charts' strong references: a chart stays alive while it is listed here, and
  // Forget drops it when its window closes.
  static std::vector<std::shared_ptr<TGsChart>> v;
  return v;
}

void Forget(const TGsChart* c) {
  auto& v = Open();
  // Charts are matched by address, so forgetting a chart that is not listed changes nothing.
  v.erase(std::remove_if(v.begin(), v.end(), [c](const auto& p) { return p.get() == c; }), v.end());
}

}  // namespace

// The caller gets a copy of the list.
std::vector<std::shared_ptr<TGsChart>> GSCHARTWINDOWS() { return Open(); }

void TGsChart::Draw(size_t n) {
  if (!oGraph) return;
  Value set = aData;
  // With several sets, n is a 1-based index into aData and an out-of-range n draws nothing; a
  // single-set chart draws all of aData whatever n is.
  if (Several()) {
    const xb::ValueArray& sets = aData.IsArray() ? aData.Items() : xb::ValueArray{};
    if (n < 1 || n > sets.size()) return;
    set = sets[n - 1];
  }
  // No list is passed, so SETGRAPH neither refreshes nor moves the list here.
  SETGRAPH(*oGraph, set, nType, aLabels, aTitles, Several(), nullptr, aLegend, aExtra);
}

void TGsChart::Adjust(int nWidth, int nHeight) {
  if (!oDlg || !oDlg->hWnd) return;
  oDlg->Move(0, 0, nWidth, nHeight, true);
  // The graph leaves 120 pixels on the right for the list when there are several sets, and 3
  // pixels otherwise.
  const int right = Several() ? 120 : 3;
  // 58 pixels are left below for the row of buttons, and neither control goes below 10 pixels.
  if (oGraph && oGraph->hWnd) oGraph->Move(3, 1, std::max(10, nWidth - 1 - right), std::max(10, nHeight - 3 - 55), true);
  if (oList && oList->hWnd) oList->Move(3, std::max(0, nWidth - 115), 110, std::max(10, nHeight - 3 - 55), true);
  // The buttons keep their places across and stay 45 pixels above the bottom.
  for (int id = 102; id <= 106; ++id) {
    HWND h = oDlg->Item(id);
    if (!h) continue;
    win::RECT r;
    win::GetWindowRect(h, r);
    win::POINT tl{r.left, r.top};
    win::ScreenToClient(oDlg->hWnd, tl);
    // The top-left corner is converted from screen to dialog client coordinates, so only the
    // vertical position changes.
    win::MoveWindow(h, tl.x, nHeight - 45, r.right - r.left, r.bottom - r.top, true);
  }
}

std::shared_ptr<TGsChart> GSCHART(const Value& aData, int nType, const TStrings& aLabels, const TStrings& aTitles,
                                  const TStrings& aList, const TStrings& aLegend, const std::vector<double>& aExtra) {
  auto c = std::make_shared<TGsChart>();
  c->aData = aData;
  c->nType = nType;
  c->aLabels = aLabels;
  c->aTitles = aTitles;
  c->aList = aList;
  c->aLegend = aLegend;
  c->aExtra = aExtra;
  // The layout with a list has its own resource.
  const std::string resName = c->Several() ? "GsChart3" : "GsChart";
  const win::DlgTemplate* tpl = win::FindDialogTemplate(win::HINSTANCE{}, resName);
  if (!tpl) {
    win::MessageBox(win::HWND{}, resName + ": " + SETLANG("대화 상자가 없습니다.", "dialog not found"), "Korvex",
                    win::MB_OK | win::MB_ICONSTOP);
    return nullptr;
  }
  // The window: the dialog's size plus 4 by 27 pixels, centred.
  const kv::gdi::SIZE base = win::DialogBaseUnits(0);
  // Template units are converted to pixels with the dialog base units: 300 units wide with a base
  // of 8 gives 600 pixels, plus 4.
  const int dw = tpl->cx * base.cx / 4 + 4;
  const int dh = tpl->cy * base.cy / 8 + 27;
  const std::string title = "Korvex Chart";
  // Inside the result frame the chart is an MDI child; otherwise it is a top-level window measured
  // in pixels.
  std::shared_ptr<cls::TMdiFrame> frame = RESULTFRAME();
  if (frame) {
    cls::TMdiChild::Args a;
    a.oWnd = frame;
    a.nTop = 0, a.nLeft = 0, a.nBottom = dh - 1, a.nRight = dw - 1;
    a.cTitle = title;
    c->oWnd = cls::TMdiChild::New(a);
  } else {
    cls::TWindow::Args a;
    a.nTop = 0, a.nLeft = 0, a.nBottom = dh - 1, a.nRight = dw - 1, a.lPixel = true;
    a.cTitle = title;
    c->oWnd = cls::TWindow::New(a);
  }
  c->oWnd->SetColor(0, 12632256);
  // The dialog, made a child that fills the window.
  win::DlgTemplate child = *tpl;
  // The template copy becomes a child that clips its children, and cResName is cleared so the
  // dialog is built from this copy.
  child.style = win::WS_CHILD | win::WS_CLIPCHILDREN;
  c->oDlg = TResDialog::Make(resName, c->oWnd);
  c->oDlg->cResName.clear();
  c->oDlg->cResData = child;
  c->oDlg->nStyle = win::WS_CHILD;
  c->oDlg->aTexts = {{0, "Korvex " + SETLANG("그래프", "Chart")}};
  if (kv::common::NOW_LANG == kv::common::kLangEnglish)
    c->oDlg->aTexts.insert(c->oDlg->aTexts.end(),
                           {{102, "&Options"}, {103, "&First"}, {104, "&Print"}, {105, "&Save"}, {106, "E&xit"}});
  // The handlers hold only weak references. oDlg and oWnd belong to the chart, so a strong capture
  // would keep the chart alive through its own handlers; each handler does nothing once the chart
  // is gone.
  std::weak_ptr<TGsChart> weak = c;
  c->oDlg->bFill = [weak](TResDialog& dlg) {
    auto self = weak.lock();
    if (!self) return;
    // The control takes the place of item 101 and is given that ID.
    const win::RECT r = dlg.TakePlace(101);
    self->oGraph = TKvActiveX::New(dlg.Self(), kGraphProgId);
    if (self->oGraph->hWnd) {
      win::SetWindowLongPtr(self->oGraph->hWnd, win::GWLP_ID, 101);
      self->oGraph->nId = 101;
      self->oGraph->Move(r.top, r.left, r.right - r.left, r.bottom - r.top, true);
    }
    if (self->Several()) {
      const win::RECT lr = dlg.TakePlace(100);
      kv::controls::TCBrowse::Args a;
      a.oWnd = dlg.Self();
      a.lPixel = true;
      a.nRow = lr.top, a.nCol = lr.left, a.nWidth = lr.right - lr.left, a.nHeight = lr.bottom - lr.top;
      a.cAlias = "ARRAY";
      a.bChange = [weak](kv::controls::TWBrowse& b) {
        // The browse's current row, at least 1, selects the set to draw.
        if (auto s = weak.lock()) s->Draw(static_cast<size_t>(std::max<long long>(1, b.nAt)));
      };
      self->oList = kv::controls::TCBrowse::New(a);
      self->oList->nId = 100;
      kv::controls::TCColumn::Args col;
      col.cHeading = SETLANG("집단변수", "Groups");
      col.nWidth = std::max(20, a.nWidth - 20);  // room for the scroll bar
      auto column = kv::controls::TCColumn::New(col);
      column->bData = [weak](const Value*) -> Value {
        auto s = weak.lock();
        if (!s || !s->oList) return Value::Char("");
        const long long at = s->oList->nAt;
        // Rows outside aList show an empty cell.
        if (at < 1 || at > static_cast<long long>(s->aList.size())) return Value::Char("");
        return Value::Char(s->aList[static_cast<size_t>(at - 1)]);
      };
      self->oList->AddColumn(column);
      // There is one empty row per list name, because the cells come from aList through bData, not
      // from the array.
      self->oList->SetArray(std::vector<std::vector<Value>>(self->aList.size()));
      self->oList->Create();
    }
    // When the dialog starts the first chart is drawn.
    self->Draw(1);
  };
  c->oDlg->bCommand = [weak](TResDialog&, int id, int code) {
    auto self = weak.lock();
    // Only code 0 is handled, and nothing at all happens before the control exists.
    if (!self || code != 0 || !self->oGraph) return false;
    switch (id) {
      case 102: CHARTOPT(*self->oGraph); return true;
      case 103:
        // First moves the list back to its first row and draws set 1.
        if (self->oList) self->oList->GoTop();
        self->Draw(1);
        return true;
      case 104: PRINTCHART(*self->oGraph); return true;
      case 105: SAVECHART(*self->oGraph); return true;
      case 106:
        if (self->oWnd) self->oWnd->End();
        return true;
      default: return false;
    }
  };
  c->oDlg->Open();
  // Each resize of the window lays out the dialog and its controls again.
  c->oWnd->bResized = [weak](int, int w, int h) {
    if (auto self = weak.lock()) self->Adjust(w, h);
    return cls::kNil;
  };
  auto bValid = [weak, frame](cls::TWindow&) {
    // Closing drops the chart from the list of open charts, which may free it, and gives the frame
    // back its enabled state and the focus.
    if (auto self = weak.lock()) Forget(self.get());
    if (frame && frame->hWnd) {
      win::EnableWindow(frame->hWnd, true);
      win::SetFocus(frame->hWnd);
    }
    return true;
  };
  // The chart is listed before it is shown, so it is held for as long as its window is open.
  Open().push_back(c);
  if (frame) {
    cls::TWindow::ActivateArgs act;
    act.bValid = bValid;
    c->oWnd->Activate(act);
  } else {
    c->oWnd->bValid = bValid;
    win::ShowWindow(c->oWnd->hWnd, win::SW_SHOWNORMAL);
  }
  // Centred on the screen (or in the frame's client).
  win::RECT area{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  // Inside a frame, centring uses the frame's client area instead of the screen, and negative
  // offsets are clamped to 0.
  if (HWND parent = win::GetParent(c->oWnd->hWnd)) win::GetClientRect(parent, area);
  win::MoveWindow(c->oWnd->hWnd, std::max(0, (area.right - dw) / 2), std::max(0, (area.bottom - dh) / 2), dw, dh, true);
  const win::RECT rc = c->oWnd->GetCliRect();
  // After the move, the layout is done once by hand for the current client size.
  c->Adjust(rc.right - rc.left, rc.bottom - rc.top);
  win::ShowWindow(c->oDlg->hWnd, win::SW_SHOW);
  if (c->oGraph && c->oGraph->hWnd) {
    Guarded([&] { c->oGraph->SetProp("DrawMode", 2); });
    const win::RECT g = c->oGraph->GetCliRect();
    // The control is moved one pixel and then back, so it ends where it was after receiving two
    // position changes following the first draw.
    c->oGraph->Move(c->oGraph->nTop + 1, c->oGraph->nLeft + 1, g.right, g.bottom, true);
    c->oGraph->Move(c->oGraph->nTop - 1, c->oGraph->nLeft - 1, g.right, g.bottom, true);
  }
  return c;
}

}  // namespace kv::results
