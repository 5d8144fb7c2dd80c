// The kit's menu class, its builders and the accelerators of a window's menu.
#include "source/classes/stock/menu.h"

#include <algorithm>

#include "platform/win/window.h"
#include "source/classes/stock/meter.h"
#include "source/classes/window.h"

namespace kv::classes {

// The destructor frees only the accelerator table; the menu handle itself is released by Destroy,
// which End runs.
TMenu::~TMenu() {
  if (hAccel) win::DestroyAcceleratorTable(hAccel);
}

// lPopup and lBar are set as opposites, so a menu from New is either a stand-alone popup, whose
// items OwnerDrawn reports as owner-drawn, or a bar with the window system's own items.
PMenu TMenu::New(bool lPopup, const PWindow& oWnd) {
  auto m = std::make_shared<TMenu>();
  m->lPopup = lPopup;
  m->lBar = !lPopup;
  m->hMenu = lPopup ? CREATEPOPUPMENU() : CREATEMENU();
  m->oWnd = oWnd;
  return m;
}

// All three kind flags stay false, so a submenu's items are owner-drawn; its window is filled in
// later by Add or MENUBEGIN, not here.
PMenu TMenu::NewSub() {
  auto m = std::make_shared<TMenu>();
  m->hMenu = CREATEPOPUPMENU();
  return m;
}

// Without a window handle hMenu stays empty and Activate later answers false; Destroy leaves a
// system menu's handle alone.
PMenu TMenu::NewSys(const PWindow& oWnd) {
  auto m = std::make_shared<TMenu>();
  m->lSysMenu = true;
  m->oWnd = oWnd;
  if (oWnd && oWnd->hWnd) m->hMenu = GETSYSTEMMENU(oWnd->hWnd, false);
  return m;
}

void TMenu::Add(const PMenuItem& o, int nPos) {
  if (!o) return;
  o->oMenu = weak_from_this();
  bool owner = OwnerDrawn();
  // A separator overrides these flags with MF_SEPARATOR alone, so it is never owner-drawn, never
  // greyed and never a popup.
  UINT flags = owner ? win::MF_OWNERDRAW : win::MF_STRING;
  if (o->lSeparator) {
    flags = win::MF_SEPARATOR;
  } else if (o->oSubMenu) {
    flags |= win::MF_POPUP;
    if (!o->lActive) flags |= win::MF_GRAYED | win::MF_DISABLED;
  } else {
    if (!o->lActive) flags |= win::MF_GRAYED | win::MF_DISABLED;
    if (o->lChecked) flags |= win::MF_CHECKED;
    if (o->lHelp) flags |= win::MF_HELP;
    if (o->lBreak) flags |= win::MF_MENUBREAK;
  }
  // The submenu takes the parent's window, so its owner-drawn items are painted by the same
  // window.
  if (o->oSubMenu) o->oSubMenu->oWnd = oWnd;
  // Owner-drawn items carry no text: their window paints the prompt and answers their hot keys.
  std::string_view text = owner || o->lSeparator ? std::string_view() : std::string_view(o->cPrompt);
  int count = static_cast<int>(aItems.size());
  // nPos is 1-based: with three items, nPos 2 inserts at zero-based position 1, before the present
  // second item; nPos 0 or anything past the count appends.
  if (nPos >= 1 && nPos <= count) {
    INSERTMENU(hMenu, static_cast<UINT>(nPos - 1), flags | win::MF_BYPOSITION, o->WinId(), text);
    aItems.insert(aItems.begin() + (nPos - 1), o);
  } else {
    APPENDMENU(hMenu, flags, o->WinId(), text);
    aItems.push_back(o);
  }
}

void TMenu::AddSeparator() {
  auto s = std::make_shared<TMenuItem>();
  s->lSeparator = true;
  Add(s);
}

// The search is depth-first and separators are skipped. A popup item also matches its WinId, the
// submenu handle, and the first match wins.
PMenuItem TMenu::GetMenuItem(UINT_PTR nId) const {
  for (const PMenuItem& o : aItems) {
    if (o->lSeparator) continue;
    if (static_cast<UINT_PTR>(o->nId) == nId || (o->oSubMenu && o->WinId() == nId)) return o;
    if (o->oSubMenu)
      if (PMenuItem f = o->oSubMenu->GetMenuItem(nId)) return f;
  }
  return nullptr;
}

PMenu TMenu::GetPopup(HMENU h) {
  if (!h) return nullptr;
  if (hMenu == h) return shared_from_this();
  for (const PMenuItem& o : aItems)
    if (o->oSubMenu)
      if (PMenu f = o->oSubMenu->GetPopup(h)) return f;
  return nullptr;
}

// Separators are counted, so this index matches the window system's by-position index for as long
// as both lists are kept in step.
int TMenu::ItemPos(const TMenuItem* oItem) const {
  for (size_t i = 0; i < aItems.size(); ++i)
    if (aItems[i].get() == oItem) return static_cast<int>(i);
  return -1;
}

void TMenu::DelItem(const TMenuItem* oItem) {
  std::erase_if(aItems, [&](const PMenuItem& o) { return o.get() == oItem; });
}

bool TMenu::Command(int nId) {
  // A popup item is not run as a command. A plain item without bAction still answers true and
  // takes the command. Bare ids in aActions are tried only when no plain item matched.
  if (PMenuItem o = GetMenuItem(static_cast<UINT_PTR>(nId)); o && !o->oSubMenu) {
    if (o->bAction) o->bAction(*o);
    return true;
  }
  auto it = aActions.find(nId);
  if (it == aActions.end() || !it->second) return false;
  it->second();
  return true;
}

void TMenu::Initiate() {
  // Only this menu's own items are checked, not the submenus. Each item gets Enable or Disable
  // whatever its state; RefreshBar touches only items that changed.
  for (const PMenuItem& o : aItems)
    if (!o->lSeparator && o->bWhen) o->bWhen() ? o->Enable() : o->Disable();
}

bool TMenu::RefreshBar(HWND hWnd) {
  bool changed = false;
  for (const PMenuItem& o : aItems) {
    if (o->lSeparator || !o->bWhen) continue;
    // For example, if one item's bWhen now answers true while lActive is false, that item is
    // enabled and the bar is drawn once after the loop.
    const bool on = o->bWhen();
    if (on == o->lActive) continue;
    on ? o->Enable() : o->Disable();
    changed = true;
  }
  if (changed && hWnd) win::DrawMenuBar(hWnd);
  return changed;
}

bool TMenu::Activate(int nRow, int nCol, const PWindow& w) {
  if (!w || !w->hWnd || !hMenu) return false;
  // x is the column and y the row; TRACKPOPUP takes them as row, column.
  win::POINT p{nCol, nRow};
  win::ClientToScreen(w->hWnd, p);
  PMenu self = shared_from_this();
  oWnd = w;
  // The window holds the popup in oPopup while it tracks, so the posted command can reach it
  // during SYSREFRESH. It is reset only if it is still this menu, which keeps any popup that
  // replaced it meanwhile.
  w->oPopup = self;
  bool chosen = TRACKPOPUP(hMenu, win::TPM_LEFTALIGN | win::TPM_RIGHTBUTTON, p.y, p.x, 0, w->hWnd);
  // The choice arrives as a posted command, which the window hands to its tracked popup.
  SYSREFRESH();
  if (w->oPopup == self) w->oPopup.reset();
  return chosen;
}

namespace {

void CollectKeys(const TMenu& m, std::vector<win::ACCEL>& out) {
  for (const PMenuItem& o : m.aItems) {
    if (o->lSeparator) continue;
    if (o->nVirtKey && !o->oSubMenu) {
      win::ACCEL a;
      // Each key is a virtual-key accelerator carrying only the shift, control and alt bits of
      // nVKState. Popup items give no key of their own, but their submenus are walked.
      a.fVirt = static_cast<std::uint8_t>(win::FVIRTKEY | (o->nVKState & (win::FSHIFT | win::FCONTROL | win::FALT)));
      a.key = static_cast<std::uint16_t>(o->nVirtKey);
      a.cmd = static_cast<std::uint16_t>(o->nId);
      out.push_back(a);
    }
    if (o->oSubMenu) CollectKeys(*o->oSubMenu, out);
  }
}

}  // namespace

void TMenu::BuildAccelerators() {
  // The table is rebuilt from nothing; with no keys, hAccel stays 0 and MenuAccelerator answers
  // false for this menu.
  if (hAccel) win::DestroyAcceleratorTable(hAccel);
  hAccel = 0;
  std::vector<win::ACCEL> keys;
  CollectKeys(*this, keys);
  if (!keys.empty()) hAccel = win::CreateAcceleratorTable(keys);
}

void TMenu::Destroy() {
  for (const PMenuItem& o : aItems) {
    if (o->oSubMenu) o->oSubMenu->Destroy();
    o->End();
  }
  aItems.clear();
  aActions.clear();
  // A system menu belongs to its window.
  if (hMenu && !lSysMenu) DESTROYMENU(hMenu);
  hMenu = HMENU{};
  if (hAccel) win::DestroyAcceleratorTable(hAccel);
  hAccel = 0;
}

// ---- builders ----

namespace {

std::vector<PMenu>& Building() {
  // One menu is on this shared stack for each open MENUBEGIN; MENUEND pops it. A menu left open
  // stays until ResetMenuBuilder.
  static std::vector<PMenu> stack;
  return stack;
}

}  // namespace

PMenu MENUBEGIN(bool lPopup, bool lSystem, const PWindow& oWnd) {
  auto& stack = Building();
  PMenu m;
  if (lSystem) {
    m = TMenu::NewSys(oWnd);
  } else if (!stack.empty() && !stack.back()->aItems.empty()) {
    // A submenu of the last item of the menu being built: that item becomes a popup item.
    PMenu parent = stack.back();
    PMenuItem last = parent->aItems.back();
    m = TMenu::NewSub();
    m->oWnd = parent->oWnd;
    last->oSubMenu = m;
    // The item now only opens its submenu: its action is dropped. The window system's entry is
    // rewritten in place as a popup whose id is the submenu handle.
    last->bAction = nullptr;
    UINT flags = win::MF_BYPOSITION | win::MF_POPUP | (parent->OwnerDrawn() ? win::MF_OWNERDRAW : win::MF_STRING);
    if (!last->lActive) flags |= win::MF_GRAYED | win::MF_DISABLED;
    MODIFYMENU(parent->hMenu, static_cast<UINT>(parent->ItemPos(last.get())), flags, last->WinId(),
               parent->OwnerDrawn() ? std::string_view() : std::string_view(last->cPrompt));
  } else {
    m = TMenu::New(lPopup, oWnd);
  }
  stack.push_back(m);
  return m;
}

PMenuItem MENUADDITEM(const TMenuItem::Args& a) {
  auto& stack = Building();
  PMenuItem o = TMenuItem::New(a);
  // With no menu open, the item is made but attached to nothing.
  if (!stack.empty()) stack.back()->Add(o);
  return o;
}

void MENUSEPARATOR() {
  auto& stack = Building();
  if (!stack.empty()) stack.back()->AddSeparator();
}

PMenu MENUEND() {
  auto& stack = Building();
  if (stack.empty()) return nullptr;
  PMenu m = stack.back();
  stack.pop_back();
  // Accelerators are built only when the outermost menu ends, so they gather the keys of the whole
  // tree.
  if (stack.empty()) m->BuildAccelerators();
  return m;
}

void ResetMenuBuilder() { Building().clear(); }

bool MenuAccelerator(const win::MSG& m) {
  // Only key-down messages are considered. The accelerators are those of the message's top-level
  // window's menu.
  if (m.message != win::WM_KEYDOWN && m.message != win::WM_SYSKEYDOWN) return false;
  HWND top = win::GetAncestorTopLevel(m.hwnd);
  PWindow w = OWNDFROMHWND(top);
  if (!w || !w->oMenu || !w->oMenu->hAccel) return false;
  const std::shared_ptr<TMsgBar> bar = MSGBAROF(w);
  // The bar's text is taken before translating, so RESTOREMSG can tell whether the command wrote
  // its own text.
  const std::string shown = bar ? bar->cMsg : std::string();
  if (!win::TranslateAccelerator(top, w->oMenu->hAccel, m)) return false;
  // Whatever an item's or a button's text the bar showed when the key came, the command has ended.
  RESTOREMSG(bar, shown);
  // The key's command may have opened or closed a table: the bar shows what now works.
  if (w->oMenu && w->oMenu->hMenu && win::GetMenu(top) == w->oMenu->hMenu) w->oMenu->RefreshBar(top);
  return true;
}

}  // namespace kv::classes
