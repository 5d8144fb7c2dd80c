// Menu items, the native menu calls and the owner-drawn item painter.
#include "source/classes/menuitem.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "platform/win/window.h"
#include "source/classes/natives.h"
#include "source/classes/objsave.h"
#include "source/classes/stock/menu.h"
#include "source/classes/window.h"

namespace kv::classes {

int TMenuItem::nInitId = 20000;

namespace {

// An empty name answers false without touching the file system; the CP949 name is turned into
// UTF-8 for the lookup, and the error_code form makes a failing check answer false instead of
// throwing.
bool FileExists(std::string_view cp949) {
  std::error_code ec;
  return !cp949.empty() && std::filesystem::exists(sys::Cp949ToUtf8(cp949), ec);
}

// The bitmap of a resource name or, without one, of an existing file; 0 when neither gives one.
HBITMAP LoadItemBitmap(std::string_view cBmpFile, std::string_view cResName) {
  BmpPal b;
  if (!cResName.empty()) b = PALBMPLOAD(cResName);
  else if (FileExists(cBmpFile)) b = PALBMPREAD(HDC{}, cBmpFile);
  // A menu item keeps only the bitmap, so the palette that came with the picture is deleted here;
  // the caller owns the returned bitmap, which End or ReDefine later deletes.
  if (b.hPalette) gdi::DeleteObject(b.hPalette);
  return b.hBitmap;
}

}  // namespace

// Drops each "&" that marks a hot key and turns "&&" into one "&"; a trailing "&" is kept. For
// example, "&File" gives "File", and "A&&B" gives "A&B" because at index 1 the index steps over
// the second "&" and appends it.
std::string MenuPromptText(std::string_view cPrompt) {
  std::string s;
  for (size_t i = 0; i < cPrompt.size(); ++i) {
    if (cPrompt[i] == '&' && i + 1 < cPrompt.size() && cPrompt[i + 1] != '&') continue;
    if (cPrompt[i] == '&' && i + 1 < cPrompt.size()) ++i;  // "&&" is one ampersand
    s += cPrompt[i];
  }
  return s;
}

// ---- TMenuItem ----

PMenuItem TMenuItem::New(const Args& a) {
  // The fields are copied first, then an id is drawn from the shared counter, then the bitmap is
  // loaded; the counter is pre-incremented, so it always holds the last id handed out.
  auto o = std::make_shared<TMenuItem>();
  o->bAction = a.bAction;
  o->oSubMenu = a.oSubMenu;
  o->cPrompt = a.cPrompt;
  o->cMsg = a.cMsg;
  o->lChecked = a.lChecked;
  o->lActive = a.lActive;
  o->lHelp = a.lHelp;
  o->lBreak = a.lBreak;
  o->nHelpId = a.nHelpId;
  o->bWhen = a.bWhen;
  o->hBitmap = HBITMAP{};
  // An id is never a live menu handle: the window system knows a popup item by its submenu's handle.
  ++nInitId;
  while (ISMENU(static_cast<std::uintptr_t>(nInitId))) ++nInitId;
  // The loop above passes over any number that is at that moment a live menu handle, so the id may
  // jump past 20001 and later ids follow on from there.
  o->nId = nInitId;
  o->hBitmap = LoadItemBitmap(a.cBmpFile, a.cResName);
  // The key state is taken only together with a nonzero virtual key; a state given alone is
  // ignored.
  if (a.nVirtKey) o->nVKState = a.nVKState, o->nVirtKey = a.nVirtKey;
  return o;
}

UINT_PTR TMenuItem::WinId() const {
  // A popup item is known by its submenu's handle number, and a command item by nId; the native
  // calls below pass this as the by-command id.
  return oSubMenu ? static_cast<UINT_PTR>(oSubMenu->hMenu.Number()) : static_cast<UINT_PTR>(nId);
}

void TMenuItem::ReDefine(const ReDefineArgs& a) {
  // The menu given in the arguments wins over the item's own; with no menu, or with nId 0, nothing
  // is found and only the given values are applied to this object.
  PMenu m = a.oMenu ? a.oMenu : oMenu.lock();
  PMenuItem found = m && a.nId ? m->GetMenuItem(static_cast<UINT_PTR>(a.nId)) : nullptr;
  // The found item's values are copied in first, so every argument left unset ends with the found
  // item's value.
  if (found && found.get() != this) {
    bAction = found->bAction, oSubMenu = found->oSubMenu, cPrompt = found->cPrompt, cMsg = found->cMsg;
    nId = found->nId, lChecked = found->lChecked, lActive = found->lActive, lHelp = found->lHelp;
    lBreak = found->lBreak, hBitmap = found->hBitmap, nHelpId = found->nHelpId, oMenu = found->oMenu;
    bWhen = found->bWhen, nVKState = found->nVKState, nVirtKey = found->nVirtKey;
  }
  // Check, enable and prompt changes go through SetCheck, Enable/Disable and SetPrompt so the
  // native menu follows; an empty prompt is ignored.
  if (a.lChecked && *a.lChecked != lChecked) SetCheck(*a.lChecked);
  if (a.lActive && *a.lActive != lActive) *a.lActive ? Enable() : Disable();
  if (a.cPrompt && !a.cPrompt->empty()) SetPrompt(*a.cPrompt);
  if (a.cMsg) cMsg = *a.cMsg;
  if (a.bAction) bAction = a.bAction;
  if (a.oMenu) oMenu = a.oMenu;
  if (a.nHelpId) nHelpId = a.nHelpId;
  if (a.bWhen) bWhen = a.bWhen;
  if (HBITMAP b = LoadItemBitmap(a.cBmpFile, a.cResName)) {
    // The old bitmap is deleted when a new one loads, except when it is the handle just copied
    // from the found item.
    if (hBitmap && !(found && found->hBitmap == hBitmap)) gdi::DeleteObject(hBitmap);
    hBitmap = b;
  }
  if (a.nVirtKey) nVKState = a.nVKState, nVirtKey = a.nVirtKey;
  // Writing every field back makes both objects hold the same values, including the new bitmap and
  // id.
  if (found && found.get() != this) {
    found->bAction = bAction, found->oSubMenu = oSubMenu, found->cPrompt = cPrompt, found->cMsg = cMsg;
    found->nId = nId, found->lChecked = lChecked, found->lActive = lActive, found->lHelp = lHelp;
    found->lBreak = lBreak, found->hBitmap = hBitmap, found->nHelpId = nHelpId, found->oMenu = oMenu;
    found->bWhen = bWhen, found->nVKState = nVKState, found->nVirtKey = nVirtKey;
  }
}

void TMenuItem::SetCheck(bool lOn) {
  lChecked = lOn;
  // Without a holding menu only the field changes; the native check is set by WinId.
  if (PMenu m = oMenu.lock())
    CHECKMENUITEM(m->hMenu, static_cast<UINT>(WinId()), win::MF_BYCOMMAND | (lOn ? win::MF_CHECKED : win::MF_UNCHECKED));
}

void TMenuItem::Enable() {
  lActive = true;
  if (PMenu m = oMenu.lock()) ENABLEMENUITEM(m->hMenu, static_cast<UINT>(WinId()), win::MF_BYCOMMAND | win::MF_ENABLED);
  // Every non-separator item of a submenu is enabled too; a nested popup item recurses the same
  // way, so a whole subtree follows.
  if (oSubMenu)
    for (const PMenuItem& o : oSubMenu->aItems)
      if (!o->lSeparator) o->Enable();
}

void TMenuItem::Disable() {
  lActive = false;
  if (PMenu m = oMenu.lock())
    ENABLEMENUITEM(m->hMenu, static_cast<UINT>(WinId()), win::MF_BYCOMMAND | win::MF_GRAYED | win::MF_DISABLED);
  // The cascade mirrors Enable: each non-separator submenu item, recursively, is greyed as well.
  if (oSubMenu)
    for (const PMenuItem& o : oSubMenu->aItems)
      if (!o->lSeparator) o->Disable();
}

std::string TMenuItem::Save() const {
  // Only values that differ from a fresh item are written: empty texts, lActive true, lBreak and
  // lChecked false, and nId 0 are left out. When OBJSAVE fails, the answer is "".
  SavedObject o;
  o.cClassName = "TMENUITEM";
  auto text = [&](const char* name, const std::string& v) {
    if (!v.empty()) o.aProperties.push_back({name, 'C', v});
  };
  auto logical = [&](const char* name, bool v, bool fresh) {
    if (v != fresh) o.aProperties.push_back({name, 'L', v ? ".T." : ".F."});
  };
  text("cCaption", cPrompt);
  text("cMsg", cMsg);
  text("cVarName", cVarName);
  logical("lActive", lActive, true);
  logical("lBreak", lBreak, false);
  logical("lChecked", lChecked, false);
  if (nId != 0) o.aProperties.push_back({"nId", 'N', std::to_string(nId)});
  return OBJSAVE(o).value_or("");
}

bool TMenuItem::Load(std::string_view cData) {
  // A record of another class, or text that does not load, answers false before anything changes;
  // names or types that are not matched are skipped.
  auto o = OBJLOAD(cData);
  if (!o || o->cClassName != "TMENUITEM") return false;
  for (const SavedProperty& p : o->aProperties) {
    bool yes = p.cValue == ".T.";
    if (p.cName == "cCaption" && p.cType == 'C') {
      // With a holding menu the prompt goes through SetPrompt so the native item is rewritten;
      // otherwise only the field is set.
      if (oMenu.lock()) SetPrompt(p.cValue);
      else cPrompt = p.cValue;
    } else if (p.cName == "cMsg" && p.cType == 'C') {
      cMsg = p.cValue;
    } else if (p.cName == "cVarName" && p.cType == 'C') {
      cVarName = p.cValue;
    } else if (p.cName == "lActive" && p.cType == 'L') {
      // The active and checked flags go through Enable/Disable and SetCheck, so a loaded record
      // also updates the native menu and cascades into a submenu.
      yes ? Enable() : Disable();
    } else if (p.cName == "lBreak" && p.cType == 'L') {
      lBreak = yes;
    } else if (p.cName == "lChecked" && p.cType == 'L') {
      SetCheck(yes);
    } else if (p.cName == "nId" && p.cType == 'N') {
      try {
        // A non-numeric or out-of-range nId makes std::stoi throw; the load then answers false,
        // keeping the properties already applied earlier in the record.
        nId = std::stoi(p.cValue);
      } catch (const std::exception&) {
        return false;
      }
    }
  }
  return true;
}

void TMenuItem::HelpTopic() const {
  // No help files exist here (see TWindow::HelpTopic): the topic, the menu's or the index, is not shown.
}

void TMenuItem::End() {
  // Clearing the handle makes a second End delete nothing.
  if (hBitmap) gdi::DeleteObject(hBitmap);
  hBitmap = HBITMAP{};
}

void TMenuItem::SetPrompt(std::string_view cText) {
  // The field always changes; the native item is rewritten only when a menu with a live handle
  // holds the item.
  cPrompt = std::string(cText);
  PMenu m = oMenu.lock();
  if (!m || !m->hMenu) return;
  bool owner = m->OwnerDrawn();
  UINT flags = win::MF_BYCOMMAND | (owner ? win::MF_OWNERDRAW : win::MF_STRING);
  // A popup item gets only the popup flag; the disabled, checked, help and break flags apply to
  // command items.
  if (oSubMenu) {
    flags |= win::MF_POPUP;
  } else {
    if (!lActive) flags |= win::MF_GRAYED | win::MF_DISABLED;
    if (lChecked) flags |= win::MF_CHECKED;
    if (lHelp) flags |= win::MF_HELP;
    if (lBreak) flags |= win::MF_MENUBREAK;
  }
  // Owner-drawn items carry no text: their window paints the prompt and answers their hot keys.
  MODIFYMENU(m->hMenu, static_cast<UINT>(WinId()), flags, WinId(), owner ? std::string_view() : cText);
  // The menu bar is redrawn when the menu's window still exists and has a handle.
  if (PWindow w = m->oWnd.lock(); w && w->hWnd) DRAWMENUBAR(w->hWnd);
}

bool TMenuItem::Destroy() {
  // The submenu is ended even when the item has no holding menu; only then does the call answer
  // false.
  if (oSubMenu) oSubMenu->End();
  PMenu m = oMenu.lock();
  if (!m) return false;
  // The native removal comes first, then the item leaves the menu's list; the answer is the native
  // result.
  bool ok = REMOVEMENU(m->hMenu, static_cast<UINT>(WinId()), win::MF_BYCOMMAND);
  m->DelItem(this);
  return ok;
}

// ---- native menu calls ----

HMENU CREATEMENU() { return win::CreateMenu(); }
HMENU CREATEPOPUPMENU() { return win::CreatePopupMenu(); }
bool TRACKPOPUP(HMENU hMenu, UINT nFlags, int nRow, int nCol, int, HWND hWnd) {
  // Rows and columns are swapped into x = nCol, y = nRow; the reserved argument is not passed on.
  return win::TrackPopupMenu(hMenu, nFlags, nCol, nRow, hWnd) != 0;
}
bool ENABLEMENUITEM(HMENU hMenu, UINT nId, UINT nFlags) {
  // The all-ones answer marks an item that was not found, so it gives false; CHECKMENUITEM below
  // reads its result the same way.
  return win::EnableMenuItem(hMenu, nId, nFlags) != 0xFFFFFFFFu;
}
bool CHECKMENUITEM(HMENU hMenu, UINT nId, UINT nFlags) { return win::CheckMenuItem(hMenu, nId, nFlags) != 0xFFFFFFFFu; }
int GETMITEMCOUNT(HMENU hMenu) { return win::GetMenuItemCount(hMenu); }
UINT GETMITEMID(HMENU hMenu, int nPos) { return win::GetMenuItemID(hMenu, nPos); }
HMENU GETSUBMENU(HMENU hMenu, int nPos) { return win::GetSubMenu(hMenu, nPos); }
UINT GETMENUSTATE(HMENU hMenu, UINT nId, UINT nFlags) { return win::GetMenuState(hMenu, nId, nFlags); }
HMENU GETSYSTEMMENU(HWND hWnd, bool lRevert) { return win::GetSystemMenu(hWnd, lRevert); }
bool DESTROYMENU(HMENU hMenu) { return win::DestroyMenu(hMenu); }
void DRAWMENUBAR(HWND hWnd) { win::DrawMenuBar(hWnd); }
bool SETMENU(HWND hWnd, HMENU hMenu) { return win::SetMenu(hWnd, hMenu); }
bool ISMENU(HMENU h) { return win::IsMenu(h); }
// Zero is never taken as a menu; any other number is checked as a handle.
bool ISMENU(std::uintptr_t nHandle) { return nHandle && win::IsMenu(HMENU::FromNumber(nHandle)); }
std::string GETMENUSTRING(HMENU hMenu, UINT nId, UINT nFlags) {
  std::string s;
  // The text is fetched with room for 200 characters, the terminator included.
  win::GetMenuString(hMenu, nId, s, 200, nFlags);
  return s;
}
bool HILITEMENUITEM(HWND hWnd, HMENU hMenu, UINT nId, UINT nFlags) {
  return win::HiliteMenuItem(hWnd, hMenu, nId, nFlags);
}
HMENU LOADMENU(HINSTANCE hInstance, std::string_view cName) { return win::LoadMenu(hInstance, cName); }
HMENU LOADMENU(HINSTANCE hInstance, int nId) {
  // The id is masked to 16 bits and sent as the "#" resource name; for example, 65537 becomes
  // "#1".
  return win::LoadMenu(hInstance, "#" + std::to_string(nId & 0xFFFF));
}
bool APPENDMENU(HMENU hMenu, UINT nFlags, UINT_PTR nId, std::string_view cText) {
  return win::AppendMenu(hMenu, nFlags, nId, cText);
}
bool APPENDMENU(HMENU hMenu, UINT nFlags, UINT_PTR nId, HBITMAP hBitmap) {
  return win::AppendMenu(hMenu, nFlags, nId, hBitmap);
}
bool MODIFYMENU(HMENU hMenu, UINT nPos, UINT nFlags, UINT_PTR nId, std::string_view cText) {
  return win::ModifyMenu(hMenu, nPos, nFlags, nId, cText);
}
bool MODIFYMENU(HMENU hMenu, UINT nPos, UINT nFlags, UINT_PTR nId, HBITMAP hBitmap) {
  return win::ModifyMenu(hMenu, nPos, nFlags, nId, hBitmap);
}
bool INSERTMENU(HMENU hMenu, UINT nPos, UINT nFlags, UINT_PTR nId, std::string_view cText) {
  return win::InsertMenu(hMenu, nPos, nFlags, nId, cText);
}
bool REMOVEMENU(HMENU hMenu, UINT nPos, UINT nFlags) { return win::RemoveMenu(hMenu, nPos, nFlags); }

void MENUMEASUREITEM(win::MEASUREITEMSTRUCT* p, int nWidth) {
  if (!p) return;
  // A negative width is stored as 0; the height is always the system menu-bar height.
  p->itemWidth = static_cast<UINT>(std::max(nWidth, 0));
  p->itemHeight = static_cast<UINT>(win::GetSystemMetrics(win::SM_CYMENU));
}
UINT GETMEAITEM(const win::MEASUREITEMSTRUCT* p) { return p ? p->itemID : 0; }
UINT GETDRAWITEM(const win::DRAWITEMSTRUCT* p) { return p ? p->itemID : 0; }
HMENU GETDRAWMENU(const win::DRAWITEMSTRUCT* p) {
  // For a menu item, the window field of the draw record carries the menu's handle, so its number
  // is read back as an HMENU.
  return p ? HMENU::FromNumber(p->hwndItem.Number()) : HMENU{};
}

void DrawEmbossed(HDC dc, const RECT& rc) {
  COLORREF face = gdi::GetSysColor(gdi::COLOR_BTNFACE), light = gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT);
  COLORREF shadow = gdi::GetSysColor(gdi::COLOR_BTNSHADOW);
  std::vector<POINT> ink;
  // Ink is collected before the fill because the fill wipes it out; pixels the context cannot read
  // (CLR_INVALID) are skipped.
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) {
      COLORREF c = gdi::GetPixel(dc, x, y);
      if (c != face && c != light && c != gdi::CLR_INVALID) ink.push_back(POINT{x, y});
    }
  HBRUSH faceBrush = gdi::GetSysColorBrush(gdi::COLOR_BTNFACE);
  gdi::FillRect(dc, rc, faceBrush);
  for (const POINT& p : ink)
    if (p.x + 1 < rc.right && p.y + 1 < rc.bottom) gdi::SetPixel(dc, p.x + 1, p.y + 1, light);
  for (const POINT& p : ink) gdi::SetPixel(dc, p.x, p.y, shadow);
}

namespace {

// The system's check mark: a small tick whose top-left corner is at (x, y), in the text colour.
void DrawCheckMark(HDC dc, int x, int y, COLORREF c) {
  // Each of the nine points is drawn as a 3-pixel vertical stroke; for example, {3, 7} sets (x+3,
  // y+6) through (x+3, y+8).
  static const int kTick[][2] = {{3, 7}, {4, 8}, {5, 9}, {6, 8}, {7, 7}, {8, 6}, {9, 5}, {10, 4}, {11, 3}};
  for (const auto& p : kTick)
    for (int k = 0; k < 3; ++k) gdi::SetPixel(dc, x + p[0], y + p[1] + k - 1, c);
}

}  // namespace

bool MENUDRAWITEM(win::DRAWITEMSTRUCT* p, std::string_view cPrompt, bool /*lSubmenu*/, HBITMAP hBitmap) {
  using namespace gdi;
  // A focus-only action, or a null record, answers false and paints nothing.
  if (!p || !(p->itemAction & (win::ODA_DRAWENTIRE | win::ODA_SELECT))) return false;
  HDC dc = p->hDC;
  RECT r = p->rcItem;
  bool selected = p->itemState & win::ODS_SELECTED, greyed = p->itemState & win::ODS_GRAYED;
  bool checked = p->itemState & win::ODS_CHECKED;
  // Colours and background mode are changed freely below, because RestoreDC puts them back before
  // returning.
  int saved = SaveDC(dc);
  FillRect(dc, r, GetSysColorBrush(COLOR_MENU));
  SetBkColor(dc, GetSysColor(COLOR_MENU));
  SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
  // A greyed item is never highlighted, even when selected.
  bool hilite = selected && !greyed;
  if (hilite) {
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    // The highlight begins 19 pixels in, leaving the image column to the code below.
    FillRect(dc, RECT{r.left + 19, r.top, r.right, r.bottom}, GetSysColorBrush(COLOR_HIGHLIGHT));
  } else {
    FillRect(dc, r, GetSysColorBrush(COLOR_MENU));
  }
  // The image column: the item's picture, the check mark, or the highlight carried across.
  RECT box{r.left, r.top, r.left + 17, r.bottom - 1};
  if (hilite && !checked) {
    if (hBitmap)
      DrawEdge(dc, box, BDR_RAISEDINNER, BF_RECT);
    else
      FillRect(dc, RECT{box.left, box.top, box.right + 2, box.bottom + 1}, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  if (checked) {
    DrawCheckMark(dc, r.left + 1, r.top + 1, GetSysColor(COLOR_MENUTEXT));
    DrawEdge(dc, box, BDR_SUNKENOUTER, BF_RECT);
  }
  // The bitmap is placed one pixel inside the item's top-left corner, over any check mark or edge.
  if (hBitmap) PALBMPDRAW(dc, r.top + 1, r.left + 1, hBitmap, HPALETTE{}, 0, 0, 0, !(checked && !selected));
  SetBkMode(dc, TRANSPARENT);
  std::string text(cPrompt);
  RECT tr{r.left + 21, r.top + 2, r.right, r.bottom};
  // Text before the first TAB is drawn left-aligned and the rest right-aligned, in a box shortened
  // by 21 pixels on the right; for example, "Open\tCtrl+O" puts "Ctrl+O" at the right edge.
  size_t tab = text.find('\t');
  if (tab != std::string::npos) {
    tr.right -= 21;
    RECT left = tr, right = tr;
    DrawText(dc, text.substr(0, tab), left, DT_LEFT | DT_SINGLELINE);
    DrawText(dc, text.substr(tab + 1), right, DT_RIGHT | DT_SINGLELINE);
  } else {
    DrawText(dc, text, tr, DT_LEFT | DT_SINGLELINE);
  }
  // Embossing runs last so it covers the text, the check mark and the bitmap alike.
  if (greyed) DrawEmbossed(dc, r);
  RestoreDC(dc, saved);
  return true;
}

}  // namespace kv::classes
