// How a window answers the menu messages: popup initialisation, selection, hot keys of owner-drawn items,
// and the measuring and painting of owner-drawn items (menus and controls).
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/win/window.h"
#include "source/classes/menuitem.h"
#include "source/classes/stock/menu.h"
#include "source/classes/window.h"

namespace kv::classes {

Reply TWindow::InitMenuPopup(HMENU hMenu, int, bool lSystem) {
  if (lSystem) {
    if (oSysMenu) oSysMenu->Initiate();
    return kNil;
  }
  if (oPopup) {
    // The tracked popup (or a submenu of it) re-evaluates its items, and nothing more.
    if (PMenu p = oPopup->GetPopup(hMenu)) {
      p->Initiate();
      return kNil;
    }
  }
  if (oMenu) {
    oMenu->Initiate();
    if (PMenu p = oMenu->GetPopup(hMenu); p && p != oMenu) p->Initiate();
  }
  return kNil;
}

Reply TWindow::MenuSelect(int nId, int nFlags, HMENU hMenu) {
  DestroyToolTip();
  SYSREFRESH();
  if (nFlags == 0xFFFF && !hMenu) {
    // The menu closed: an item's text belongs on the bar only while the item is highlighted.
    oMItemSelect.reset();
    SetMsg();
  } else {
    PMenu m = oPopup ? oPopup : oMenu;
    oMItemSelect = m ? m->GetMenuItem(static_cast<UINT_PTR>(nId)) : nullptr;
    SetMsg(oMItemSelect ? std::string_view(oMItemSelect->cMsg) : std::string_view());
  }
  if (bMenuSelect) bMenuSelect(oMItemSelect, nFlags, hMenu);
  return kNil;
}

Reply TWindow::MenuChar(int nChar, int, HMENU hMenu) {
  PMenu m = oPopup ? oPopup : oMenu;
  if (!m) return kNil;
  PMenu in = m->GetPopup(hMenu);
  if (!in) return Reply::Num(0);
  int key = std::tolower(nChar & 0xFF);
  std::vector<size_t> hits;
  for (size_t i = 0; i < in->aItems.size(); ++i) {
    const std::string& p = in->aItems[i]->cPrompt;
    size_t amp = p.find('&');
    if (amp != std::string::npos && amp + 1 < p.size() &&
        std::tolower(static_cast<unsigned char>(p[amp + 1])) == key)
      hits.push_back(i);
  }
  if (hits.empty()) return Reply::Num(0);
  if (hits.size() == 1) return Reply::Num(static_cast<LRESULT>(hits[0]) + 2 * 65536);  // MNC_EXECUTE
  // Items sharing the letter: the highlight moves to the next of them after the highlighted item (round the
  // menu) and Enter runs it (MNC_SELECT), as the platform does with its own menus.
  size_t cur = in->aItems.size();
  for (size_t i = 0; i < in->aItems.size(); ++i)
    if (oMItemSelect && in->aItems[i] == oMItemSelect) cur = i;
  size_t next = hits.front();
  for (size_t h : hits)
    if (cur < in->aItems.size() && h > cur) {
      next = h;
      break;
    }
  return Reply::Num(static_cast<LRESULT>(next) + 3 * 65536);
}

Reply TWindow::MeasureItem(int nIdCtl, win::MEASUREITEMSTRUCT* p) {
  if (nIdCtl != 0) {
    for (const PWindow& c : aControls)
      if (c && c->nId == nIdCtl) return c->FillMeasure(p);
    return kNil;
  }
  UINT_PTR id = GETMEAITEM(p);
  PMenuItem item;
  if (oPopup) item = oPopup->GetMenuItem(id);
  else if (oSysMenu) item = oSysMenu->GetMenuItem(id);
  if (!item) {
    oPopup.reset();
    if (oMenu) item = oMenu->GetMenuItem(id);
  }
  if (item) {
    std::string text = MenuPromptText(item->cPrompt);
    for (char& c : text)
      if (c == '\t') c = ' ';
    HDC dc = win::GetDC(HWND{});
    gdi::SIZE size{0, 0};
    gdi::GetTextExtentPoint32(dc, text, size);
    win::ReleaseDC(HWND{}, dc);
    MENUMEASUREITEM(p, size.cx + (item->oSubMenu ? 0 : 20) + 20);
  }
  return Reply::Log(false);
}

Reply TWindow::DrawItem(int nIdCtl, win::DRAWITEMSTRUCT* p) {
  if (nIdCtl != 0) {
    for (const PWindow& c : aControls)
      if (c && c->nId == nIdCtl && c->hWnd)
        return Reply::Num(win::SendMessage(c->hWnd, FM_DRAW, static_cast<WPARAM>(nIdCtl),
                                           reinterpret_cast<LPARAM>(p)));
    return kNil;
  }
  HMENU h = GETDRAWMENU(p);
  UINT_PTR id = GETDRAWITEM(p);
  PMenu search = oPopup ? oPopup : oSysMenu;
  PMenuItem item;
  if (search && search->GetPopup(h)) {
    item = search->GetMenuItem(id);
    if (!item && search == oPopup) oPopup.reset();
  }
  if (!item && oMenu) item = oMenu->GetMenuItem(id);
  if (!item) return kNil;
  return Reply::Log(MENUDRAWITEM(p, item->cPrompt, item->oSubMenu != nullptr, item->hBitmap));
}

}  // namespace kv::classes
