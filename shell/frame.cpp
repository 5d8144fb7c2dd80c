// korvex's main frame and what it opens.
#include "shell/frame.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "data/dbwindow.h"
#include "data/shared_use.h"
#include "data/small_dialogs.h"
#include "data/structure_editor.h"
#include "platform/ole/xl_server.h"
#include "platform/sys/cp949.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/paths.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/strings.h"
#include "results/chart_window.h"
#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "common/mru.h"
#include "shell/menus.h"
#include "shell/menu_actions.h"
#include "shell/registry.h"
#include "source/classes/stock/meter.h"

namespace kv::shell {

using kv::common::CP949TEXT;
using kv::common::CPATHNOSLASH;
using kv::common::DIRPRG;
using kv::common::NOW_DRIVE;
using kv::common::NOW_LANG;
using kv::common::READFONTGROUP;
using kv::common::SETLANG;
using kv::common::TEMPFILE;
using kv::common::TFontInfo;
using kv::common::kLangKorean;

namespace {

namespace w = kv::win;
namespace x = kv::xbase;
using kv::classes::TMdiChild;
using kv::classes::TMdiFrame;

// Nothing is answered when no window was made (the open failed or was given up).
std::shared_ptr<kv::data::TDBFOpen> DatabaseWindow(const std::string& cFile, bool lFromList) {
  auto self = kv::data::DBFOPEN(cFile, {}, lFromList);
  return self && !self->cAlias.empty() ? self : nullptr;
}

TDbfOpener& DbfOpener() {
  static TDbfOpener fn;
  return fn;
}

TDbfBuilder& Builder() {
  static TDbfBuilder fn;
  return fn;
}

// The structure editor for a new table: the one installed here, else the one the menus reach.
std::string NewStructure() {
  if (Builder()) return Builder()();
  if (auto made = RUNMENUACTION("DBFBUILD", "NEW")) return *made;
  return {};
}

std::string& HelpFile() {
  static std::string f;
  return f;
}

// The start dialog's answer: 1 new table, 2 new structure, 3 open a table; 0 cancelled.
w::LRESULT StartProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM) {
  if (msg == w::WM_INITDIALOG) {
    w::SendMessage(w::GetDlgItem(h, 101), w::BM_SETCHECK, w::BST_CHECKED);
    return 1;
  }
  if (msg == w::WM_COMMAND) {
    const int id = static_cast<int>(wp & 0xFFFF);
    if (id == w::IDOK) {
      int choice = 1;
      for (int r = 101; r <= 103; ++r)
        if (w::SendMessage(w::GetDlgItem(h, r), w::BM_GETCHECK) == w::BST_CHECKED) choice = r - 100;
      w::EndDialog(h, choice);
      return 1;
    }
    if (id == w::IDCANCEL) {
      w::EndDialog(h, 0);
      return 1;
    }
  }
  return 0;
}

}  // namespace

TDbfOpener SETDBFOPENER(TDbfOpener fn) { return std::exchange(DbfOpener(), std::move(fn)); }
TDbfBuilder SETDBFBUILDER(TDbfBuilder fn) { return std::exchange(Builder(), std::move(fn)); }
std::string HELPFILE() { return HelpFile(); }

std::shared_ptr<kv::classes::TFont> FRAMEFONT(const TFontInfo& f) {
  kv::classes::FontDesc d{static_cast<long long>(f.nHeight), static_cast<long long>(f.nWidth),
                          static_cast<long long>(f.nEscapement), static_cast<long long>(f.nOrientation),
                          static_cast<long long>(f.nWeight), f.lItalic, f.lUnderline, f.lStrikeOut,
                          static_cast<long long>(f.nCharSet), static_cast<long long>(f.nOutPrecision),
                          static_cast<long long>(f.nClipPrecision), static_cast<long long>(f.nQuality),
                          static_cast<long long>(f.nPitchFamily), f.cFaceName};
  try {
    return kv::classes::TFont::New(d);
  } catch (const x::KvError&) {
    return nullptr;  // a hand-edited group that makes no font leaves the frame its own
  }
}

std::shared_ptr<kv::data::TDBFOpen> DBFOPEN(const std::string& cFile, bool lFromList) {
  return DbfOpener() ? DbfOpener()(cFile) : DatabaseWindow(cFile, lFromList);
}

std::optional<std::string> RESOLVECMDFILE(const std::string& cFile) {
  std::string f = x::ALLTRIM(cFile);
  if (f.empty()) return std::nullopt;
  // A bare name is looked for in the data folder first. A shell hands the program names relative to the
  // folder it was started in, so such a name (bare or with a relative folder) is then taken from there,
  // made absolute so that a later change of folder cannot change the table it names.
  // A folder named like a table goes on to the open, which says that it is one.
  const auto there = [](const std::string& p) { return kv::sys::FileExists(p) || kv::sys::IsDirectory(p); };
  if (f.find_first_of("/\\") == std::string::npos && there(kv::sys::NativeName(NOW_DRIVE + f))) return NOW_DRIVE + f;
  const std::string native = kv::sys::NativeName(f);
  if (!there(native)) return std::nullopt;
  std::error_code ec;
  const auto abs = std::filesystem::absolute(native, ec);
  return ec ? f : kv::sys::SystemName(abs.lexically_normal().string());
}

void KORVEXINIT(const std::string& cRecentFile, const std::string& cFile) {
  if (x::ALLTRIM(cFile).empty()) {
    if (!cRecentFile.empty()) DBFOPEN(cRecentFile);
    else STARTMENU();
    return;
  }
  if (auto f = RESOLVECMDFILE(cFile)) DBFOPEN(*f);
}

std::vector<std::string> DROPPEDTABLES(const std::vector<std::string>& aFiles) {
  std::vector<std::string> out;
  for (const auto& f : aFiles) {
    const size_t dot = f.find_last_of('.');
    if (dot != std::string::npos && kv::sys::UpperLatin(f.substr(dot + 1)) == "DBF") out.push_back(f);
  }
  return out;
}

int FILEOPEN(const std::vector<std::string>& aFiles) {
  int opened = 0;
  for (const auto& f : DROPPEDTABLES(aFiles))
    if (FBROWSE(f)) ++opened;
  if (opened) {
    if (auto frame = GETWNDMAIN()) {
      if (auto active = frame->GetActive()) active->Maximize();
      frame->Refresh();
    }
  }
  return opened;
}

std::shared_ptr<kv::data::TDBFOpen> FBROWSE(const std::string& cFile, bool lNoAsk) {
  std::string f = cFile;
  if (f.empty()) {
    if (lNoAsk) return nullptr;
    w::OpenFileName ofn;
    ofn.filters = {{SETLANG("Database 파일", "Database File") + " (*.dbf) ", "*.dbf"},
                   {SETLANG("모든 파일", "Any file") + " (*.*) ", "*.*"}};
    ofn.title = SETLANG("Database 파일 선택", "Select the file");
    ofn.initialDir = CPATHNOSLASH(NOW_DRIVE);
    if (!w::GetOpenFileName(ofn)) return nullptr;
    f = ofn.file;
  }
  if (f.empty() || f.find_first_of("*?") != std::string::npos) return nullptr;
  f = x::ALLTRIM(f);
  // Linux names keep their case: the name is shown as given.
  if (!kv::sys::FileExists(kv::sys::NativeName(f)) && !kv::sys::IsDirectory(kv::sys::NativeName(f))) {
    w::MessageBox(0, f + SETLANG(" 찾을 수 없습니다!", " not found, impossible to continue."),
                  SETLANG("파일 열기 오류", "Open file error"), w::MB_OK | w::MB_ICONEXCLAMATION);
    return nullptr;
  }
  auto self = DBFOPEN(f);
  if (self && self->oBrw) self->oBrw->SetFocus();
  return self;
}

std::string NEWDBFFILE() {
  const std::string name = TEMPFILE("DBF", DIRPRG(), "DATA");
  if (name.empty()) return {};
  std::vector<x::TFieldSpec> fields;
  for (char c = 'A'; c <= 'J'; ++c) fields.push_back({std::string(1, c), 'N', 8, 0});
  try {
    x::DbCreate(name, fields);
    x::TWorkAreas areas;
    areas.Use(name, "", true, false);
    for (int i = 0; i < 100; ++i) areas.Current()->AppendBlank();
    areas.CloseAll();
  } catch (const x::KvError&) {
    std::remove(name.c_str());
    return {};
  }
  return name;
}

void NEWDBF() {
  const std::string name = NEWDBFFILE();
  if (name.empty()) return;
  if (auto self = DBFOPEN(name)) self->lFromWizard = true;
}

bool EXITYN(const std::string& cMessage, const std::string& cTitle) {
  const std::string msg = cMessage.empty() ? SETLANG("종료하시겠습니까?", "Are You Sure To Exit?") : cMessage;
  const std::string title = cTitle.empty() ? SETLANG("Korvex for Windows", "Quit Korvex for Windows") : cTitle;
  std::shared_ptr<kv::classes::TFont> font;
  if (NOW_LANG == kLangKorean) font = kv::classes::KV_FONT(10, CP949TEXT("굴림"), true);
  kv::data::TDialogRun run;
  run.init = [&](w::HWND h) {
    if (font) kv::data::APPLYDIALOGFONT(h, font->hFont);
    w::SetWindowText(h, title);
    w::SetDlgItemText(h, 110, msg);
    w::SetDlgItemText(h, 1, SETLANG("예", "&Yes"));
    w::SetDlgItemText(h, 2, SETLANG("아니오", "&No"));
  };
  const w::LRESULT end = kv::data::RUNDIALOG("D_Exit", run);
  if (font) font->End();
  // Without the resource file the question still reaches the user.
  if (end == w::kDialogFailed) return w::MessageBox(0, msg, title, w::MB_YESNO | w::MB_ICONQUESTION) == w::IDYES;
  return end == 1;
}

void CHECKWIZARD() {
  auto frame = GETWNDMAIN();
  if (!frame || !frame->oWndClient) return;
  std::vector<w::HWND> children;
  for (w::HWND h = w::GetWindow(frame->oWndClient->hWnd, w::GW_CHILD); h; h = w::GetWindow(h, w::GW_HWNDNEXT))
    children.push_back(h);
  for (w::HWND h : children)
    if (auto o = kv::classes::OWNDFROMHWND(h)) o->End();
}

bool SHUTDOWN() {
  if (COUNTAREAS() != 0) {
    if (!EXITYN(SETLANG("종료하시겠습니까?", "Are you sure to exit?"),
                SETLANG("Korvex for Windows", "Quit Korvex for Windows")))
      return false;
    // A value typed into a cell that its field can not hold is said before anything closes, and the frame
    // stays for it to be mended or given up (Esc), as the window itself would stay.
    if (EDITSREFUSED()) return false;
    if (auto frame = GETWNDMAIN()) w::ShowWindow(frame->hWnd, w::SW_HIDE);
    CHECKWIZARD();
  }
  return true;
}

void KORVEXEXIT() {
  if (auto frame = GETWNDMAIN()) frame->End();
}

void STARTMENU() {
  auto frame = GETWNDMAIN();
  const w::LRESULT choice = w::DialogBoxParam(0, "StartMenu", frame ? frame->hWnd : 0, StartProc, 0);
  if (choice == 1) NEWDBF();
  else if (choice == 2) FBROWSE(NewStructure(), false);
  else if (choice == 3) FBROWSE();
}

// The chart windows korvex opened in place of a chart server: ended with what they hold. No chart server
// process is started here, and no other program's window or process is looked at.
void KILLGRAPH() { kv::results::CLOSECHARTWINDOWS(); }
// Ends the spreadsheet servers this program started (their workbooks closed unsaved). Unlike ending
// every process whose window title names the spreadsheet program, it never touches the user's own
// spreadsheet sessions, nor a viewer a workbook was handed to.
void KILLEXCEL() { kv::ole::xl::EndSpreadsheetServers(); }

namespace {
std::vector<w::HBITMAP>& ObjBitmaps() {
  static std::vector<w::HBITMAP> bitmaps;
  return bitmaps;
}
std::vector<w::HBITMAP>& RptBitmaps() {
  static std::vector<w::HBITMAP> bitmaps;
  return bitmaps;
}
}  // namespace

const std::vector<w::HBITMAP>& GETOBJBMPS() { return ObjBitmaps(); }
const std::vector<w::HBITMAP>& GETRPTBMPS() { return RptBitmaps(); }

void LOADFRAMEBITMAPS() {
  FREEFRAMEBITMAPS();
  for (const char* name : {"Array", "Block", "Chain", "Date", "Logic", "Number", "Memo", "Object", "Undefined",
                           "SmallBug", "NoInfo"})
    ObjBitmaps().push_back(w::LoadResBitmap(w::HINSTANCE{}, name));
  for (const char* name : {"Header", "Body", "Footer"}) RptBitmaps().push_back(w::LoadResBitmap(w::HINSTANCE{}, name));
}

void FREEFRAMEBITMAPS() {
  for (auto* list : {&ObjBitmaps(), &RptBitmaps()}) {
    for (w::HBITMAP h : *list)
      if (h != w::HBITMAP{}) kv::gdi::DeleteObject(h);
    list->clear();
  }
}

void MAIN(const std::string& cFile, const std::string& cRecentFile) {
  // The resource file beside the program: the wallpaper, the icon and the dialogs. Without it the frame
  // still runs, with a plain client area.
  w::HINSTANCE res{};
  if (w::GetCurrentResources() == w::HINSTANCE{}) {
    res = w::LoadResourceFile(kv::sys::JoinPath(kv::sys::ExecutableFolder(), "korvex.res"));
    if (res != w::HINSTANCE{}) w::SetCurrentResources(res);
  }
  auto barFont = kv::classes::KV_FONT(9);
  kv::data::MSGLOGO("Start_QX", 2);
  // WinHelp files cannot be shown here; the name is kept so that the help items can tell the user.
  HelpFile().clear();
  const std::string help = kv::sys::JoinPath(DIRPRG(), "Korvex.HLP");
  if (kv::sys::FileExists(help)) HelpFile() = help;
  TMdiFrame::Args fa;
  fa.cTitle = "Korvex for Windows";
  fa.nRight = 799, fa.nBottom = 599;
  fa.oMenu = BUILDMENU();
  if (auto windows = GETWINDOWMENU()) fa.hWindowMenu = windows->hMenu;
  auto frame = TMdiFrame::New(fa);
  fa.oMenu->oWnd = frame;
  SETWNDMAIN(frame);
  BUILDBAR(frame);
  frame->SetColor(0, 12632256);
  frame->oWndClient->SetWall("BACKLOGO");
  kv::classes::TMsgBar::New(frame, SETLANG("Korvex for Windows: 통계 분석", "Korvex for Windows: statistics"),
                            barFont, true, true, true);
  auto frameFont = FRAMEFONT(READFONTGROUP());
  if (frameFont) frame->SetFont(frameFont);
  kv::classes::TWindow::ActivateArgs act;
  act.cShow = "MAXIMIZED";
  // A right click on the empty client area opens a table.
  act.bRClicked = [](int, int, int, kv::classes::TWindow&) {
    FBROWSE();
    return kv::classes::kNil;
  };
  act.bValid = [](kv::classes::TWindow&) { return SHUTDOWN(); };
  act.bDropFiles = [](int, int, const std::vector<std::string>& aFiles) { FILEOPEN(aFiles); };
  frame->bInit = [cFile, cRecentFile](kv::classes::TWindow& self) {
    if (self.oMsgBar) self.oMsgBar->Adjust();
    KORVEXINIT(cRecentFile, cFile);
  };
  frame->Activate(act);
  KILLGRAPH();
  SETWNDMAIN(nullptr);
  RESETMENUS();
  barFont->End();
  if (res != w::HINSTANCE{}) {
    w::SetCurrentResources(w::HINSTANCE{});
    w::FreeResourceModule(res);
  }
}

}  // namespace kv::shell
