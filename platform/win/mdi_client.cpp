// The MDI client window and the default frame and child procedures.
//
// The client keeps its children in creation order for the window list and numbers their ids from
// idFirstChild; Z order decides which child is next for Ctrl+F6. Activation: the old child hears
// WM_NCACTIVATE(false) and WM_MDIACTIVATE(old, new), the new one WM_MDIACTIVATE(old, new), is brought to the
// top and gets the focus; when the old one was maximized the new one is maximized and the old restored.
//
// A maximized child covers the client with its frame and caption outside it, so its controls move into the
// frame's menu bar: its system menu as an icon item at the left (HBMMENU_SYSTEM), minimize, restore and
// close as bitmap items at the right with the SC_* ids. Those send WM_COMMAND(SC_*) to the frame, which
// DefFrameProc passes to the child as WM_SYSCOMMAND. The frame's caption reads "Frame - [Child]" meanwhile.
// The child's WM_SIZE, which its procedure must leave to DefMDIChildProc, is what puts these in and takes
// them out again.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/win/dlg.h"
#include "platform/win/mdi.h"
#include "platform/win/menu.h"
#include "platform/win/menu_internal.h"

namespace kv::win {

namespace {

struct ClientData {
  HWND frame = 0;
  HMENU windowMenu = 0;
  UINT idFirst = 0;
  std::vector<HWND> children;  // creation order
  HWND active = 0;
  int cascadeNext = 0;         // where the next default-placed child goes
  HWND merged = 0;             // the maximized child whose controls are in the frame's menu bar
  HMENU mergedBar = 0;         // the bar they were put into
  std::string frameTitle;      // the frame's own caption, without " - [Child]"
};
std::map<HWND, ClientData>& Clients() {
  static auto* m = new std::map<HWND, ClientData>;
  return *m;
}
ClientData* ClientDataOf(HWND client) {
  auto it = Clients().find(client);
  return it == Clients().end() ? nullptr : &it->second;
}
void Prune(ClientData& d) {
  std::erase_if(d.children, [](HWND h) { return !IsWindow(h); });
  if (d.active && !IsWindow(d.active)) d.active = 0;
}

constexpr std::size_t kListedChildren = 9;  // past these the list ends with "More Windows..."
constexpr int kMoreWindowsList = 100;      // the list box of the "Select Window" dialog

// The window list: a separator, then "&1 title" ... for up to nine children, the active one checked, and
// "&More Windows..." (id idFirstChild + 9) when there are more.
void RefreshWindowMenu(HWND client) {
  ClientData* d = ClientDataOf(client);
  if (!d || !IsMenu(d->windowMenu)) return;
  Prune(*d);
  HMENU m = d->windowMenu;
  // Take away what an earlier refresh added: ids in the children's range and the separator before them.
  for (int i = GetMenuItemCount(m) - 1; i >= 0; --i) {
    UINT id = GetMenuItemID(m, i);
    if (id != 0xFFFFFFFF && id >= d->idFirst && id <= d->idFirst + kListedChildren)
      DeleteMenu(m, static_cast<UINT>(i), MF_BYPOSITION);
  }
  int n = GetMenuItemCount(m);
  if (n > 0 && (GetMenuState(m, static_cast<UINT>(n - 1), MF_BYPOSITION) & MF_SEPARATOR))
    DeleteMenu(m, static_cast<UINT>(n - 1), MF_BYPOSITION);
  if (d->children.empty()) return;
  if (GetMenuItemCount(m) > 0) AppendMenu(m, MF_SEPARATOR, 0, "");
  for (std::size_t i = 0; i < d->children.size() && i < kListedChildren; ++i) {
    HWND c = d->children[i];
    std::string label = "&" + std::to_string(i + 1) + " " + GetWindowText(c);
    AppendMenu(m, MF_STRING | (c == d->active ? MF_CHECKED : 0), d->idFirst + static_cast<UINT>(i), label);
  }
  if (d->children.size() > kListedChildren)
    AppendMenu(m, MF_STRING, d->idFirst + static_cast<UINT>(kListedChildren), "&More Windows...");
}

// ---- the maximized child's controls in the frame's menu bar ----

void UpdateFrameText(ClientData& d) {
  if (!IsWindow(d.frame)) return;
  std::string text = d.frameTitle;
  if (d.merged && IsWindow(d.merged)) text += " - [" + GetWindowText(d.merged) + "]";
  // Straight to the default: the frame's own WM_SETTEXT handling would take this for its new title.
  if (GetWindowText(d.frame) != text) DefWindowProc(d.frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool IsMergedItem(const menu::Item& it) {
  return it.bitmap == HBMMENU_SYSTEM || it.bitmap == HBMMENU_MBAR_MINIMIZE || it.bitmap == HBMMENU_MBAR_RESTORE ||
         it.bitmap == HBMMENU_MBAR_CLOSE;
}

void RestoreFrameMenu(ClientData& d) {
  if (!d.merged) return;
  if (menu::Menu* bar = menu::FindMenu(d.mergedBar)) {
    for (int i = static_cast<int>(bar->items.size()) - 1; i >= 0; --i)
      if (IsMergedItem(bar->items[static_cast<std::size_t>(i)])) RemoveMenu(d.mergedBar, static_cast<UINT>(i), MF_BYPOSITION);
    if (IsWindow(d.frame) && GetMenu(d.frame) == d.mergedBar) DrawMenuBar(d.frame);
  }
  d.merged = 0;
  d.mergedBar = 0;
  UpdateFrameText(d);
}

void AugmentFrameMenu(ClientData& d, HWND child) {
  HMENU bar = GetMenu(d.frame);
  if (d.merged == child && d.mergedBar == bar) return;
  RestoreFrameMenu(d);
  d.merged = child;
  d.mergedBar = bar;
  if (bar) {
    InsertMenu(bar, 0, MF_BYPOSITION | MF_POPUP, ToWParam(GetSystemMenu(child, false)), HBMMENU_SYSTEM);
    // MF_HELP puts the buttons against the right end of the bar.
    AppendMenu(bar, MF_HELP, SC_MINIMIZE, HBMMENU_MBAR_MINIMIZE);
    AppendMenu(bar, MF_HELP, SC_RESTORE, HBMMENU_MBAR_RESTORE);
    AppendMenu(bar, MF_HELP, SC_CLOSE, HBMMENU_MBAR_CLOSE);
    DrawMenuBar(d.frame);
  }
  UpdateFrameText(d);
}

// Where a maximized child goes: its client area over the whole MDI client, frame and caption outside.
RECT MaximizedRect(HWND client, HWND child) {
  RECT area, wr, cr;
  GetClientRect(client, area);
  GetWindowRect(child, wr);
  GetClientRect(child, cr);
  POINT o{0, 0};
  ClientToScreen(child, o);
  int left = o.x - wr.left, top = o.y - wr.top;
  int right = wr.right - (o.x + cr.Width()), bottom = wr.bottom - (o.y + cr.Height());
  return RECT{-left, -top, area.right + right, area.bottom + bottom};
}

void PlaceMaximized(HWND client, HWND child) {
  RECT want = MaximizedRect(client, child);
  RECT now;
  GetWindowRect(child, now);
  POINT at{now.left, now.top};
  ScreenToClient(client, at);
  if (at.x != want.left || at.y != want.top || now.Width() != want.Width() || now.Height() != want.Height())
    SetWindowPos(child, 0, want.left, want.top, want.Width(), want.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// The "Select Window" dialog behind "More Windows...": every child in creation order, the active one
// selected; answers the chosen child or 0.
LRESULT MoreWindowsProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_INITDIALOG: {
      HWND client = HandleFrom<HWND>(l);
      ClientData* d = ClientDataOf(client);
      if (!d) return 1;
      Prune(*d);
      for (HWND c : d->children) {
        LRESULT i = SendDlgItemMessage(dlg, kMoreWindowsList, LB_ADDSTRING, 0,
                                       reinterpret_cast<LPARAM>(GetWindowText(c).c_str()));
        SendDlgItemMessage(dlg, kMoreWindowsList, LB_SETITEMDATA, static_cast<WPARAM>(i), ToLParam(c));
        if (c == d->active) SendDlgItemMessage(dlg, kMoreWindowsList, LB_SETCURSEL, static_cast<WPARAM>(i));
      }
      return 1;
    }
    case WM_COMMAND: {
      int id = LOWORD(w);
      if (id == IDOK || (id == kMoreWindowsList && HIWORD(w) == LBN_DBLCLK)) {
        LRESULT sel = SendDlgItemMessage(dlg, kMoreWindowsList, LB_GETCURSEL);
        LRESULT chosen = sel < 0 ? 0 : SendDlgItemMessage(dlg, kMoreWindowsList, LB_GETITEMDATA, static_cast<WPARAM>(sel));
        EndDialog(dlg, chosen);
        return 1;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, 0);
        return 1;
      }
      return 0;
    }
    default: return 0;
  }
}

DlgTemplate MoreWindowsTemplate() {
  DlgTemplate t;
  t.name = "MDI_MOREWINDOWS";
  t.caption = "Select Window";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.cx = 168;
  t.cy = 104;
  auto item = [](const char* cls, const char* text, int id, DWORD style, int x, int y, int cx, int cy) {
    DlgItemTemplate i;
    i.className = cls;
    i.text = text;
    i.id = id;
    i.style = WS_CHILD | WS_VISIBLE | style;
    i.x = x;
    i.y = y;
    i.cx = cx;
    i.cy = cy;
    return i;
  };
  t.items.push_back(item("LISTBOX", "", kMoreWindowsList, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 6, 156,
                         70));
  t.items.push_back(item("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 30, 82, 50, 14));
  t.items.push_back(item("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 88, 82, 50, 14));
  return t;
}

void Renumber(ClientData& d) {
  for (std::size_t i = 0; i < d.children.size(); ++i)
    SetWindowLongPtr(d.children[i], GWLP_ID, static_cast<LONG_PTR>(d.idFirst + i));
}

void Activate(HWND client, HWND child) {
  ClientData* d = ClientDataOf(client);
  if (!d) return;
  Prune(*d);
  HWND old = d->active;
  if (child == old) {
    if (child) SetFocus(child);
    return;
  }
  bool wasMax = old && IsZoomed(old);
  d->active = child;
  if (old) {
    SendMessage(old, WM_NCACTIVATE, 0, 0);
    SendMessage(old, WM_MDIACTIVATE, ToWParam(old), ToLParam(child));
  }
  if (child && IsWindow(child)) {
    if (wasMax) ShowWindow(child, SW_SHOWMAXIMIZED);
    BringWindowToTop(child);
    SendMessage(child, WM_NCACTIVATE, 1, 0);
    SendMessage(child, WM_MDIACTIVATE, ToWParam(old), ToLParam(child));
    if (wasMax && old && IsWindow(old)) ShowWindow(old, SW_RESTORE);
    if (IsWindow(child)) SetFocus(child);
  }
  RefreshWindowMenu(client);
}

// Children the arranging messages move: visible, not minimized, enabled unless asked otherwise.
std::vector<HWND> Arrangeable(ClientData& d, bool skipDisabled) {
  Prune(d);
  std::vector<HWND> v;
  for (HWND c : d.children)
    if (IsWindowVisible(c) && !IsIconic(c) && !(skipDisabled && !IsWindowEnabled(c))) v.push_back(c);
  return v;
}

void RestoreMaximized(ClientData& d) {
  for (HWND c : d.children)
    if (IsZoomed(c)) ShowWindow(c, SW_RESTORE);
}

int CascadeStep() { return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME); }

void Cascade(HWND client, ClientData& d, bool skipDisabled) {
  RestoreMaximized(d);
  std::vector<HWND> v = Arrangeable(d, skipDisabled);
  RECT cr;
  GetClientRect(client, cr);
  int step = CascadeStep();
  int n = static_cast<int>(v.size());
  int w = std::max(cr.Width() - step * (n - 1), cr.Width() / 2);
  int h = std::max(cr.Height() - step * (n - 1), cr.Height() / 2);
  // The active child ends on top, at the last offset.
  std::stable_partition(v.begin(), v.end(), [&](HWND c) { return c != d.active; });
  for (int i = 0; i < n; ++i)
    SetWindowPos(v[static_cast<std::size_t>(i)], HWND_TOP, i * step, i * step, w, h, SWP_NOACTIVATE);
}

void Tile(HWND client, ClientData& d, WPARAM how) {
  RestoreMaximized(d);
  std::vector<HWND> v = Arrangeable(d, how & MDITILE_SKIPDISABLED);
  int n = static_cast<int>(v.size());
  if (n == 0) return;
  RECT cr;
  GetClientRect(client, cr);
  // A grid as square as the count allows: MDITILE_HORIZONTAL stacks rows first, vertical puts columns first.
  int major = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  if (n == 2 || n == 3) major = n;
  int minor = (n + major - 1) / major;
  bool horizontal = how & MDITILE_HORIZONTAL;
  int cols = horizontal ? minor : major, rows = horizontal ? major : minor;
  for (int i = 0; i < n; ++i) {
    int col = horizontal ? i % cols : i / rows, row = horizontal ? i / cols : i % rows;
    int x0 = cr.Width() * col / cols, x1 = cr.Width() * (col + 1) / cols;
    int y0 = cr.Height() * row / rows, y1 = cr.Height() * (row + 1) / rows;
    SetWindowPos(v[static_cast<std::size_t>(i)], 0, x0, y0, x1 - x0, y1 - y0, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void ArrangeIcons(HWND client, ClientData& d) {
  RECT cr;
  GetClientRect(client, cr);
  int w = GetSystemMetrics(SM_CXMINIMIZED), h = GetSystemMetrics(SM_CYMINIMIZED);
  int x = 0, y = cr.bottom - h;
  for (HWND c : d.children) {
    if (!IsIconic(c)) continue;
    SetWindowPos(c, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    x += w;
    if (x + w > cr.right) {
      x = 0;
      y -= h;
    }
  }
}

HWND CreateChild(HWND client, ClientData& d, const MDICREATESTRUCT& mcs) {
  Prune(d);
  RECT cr;
  GetClientRect(client, cr);
  int x = mcs.x, y = mcs.y, cx = mcs.cx, cy = mcs.cy;
  if (x == CW_USEDEFAULT) {
    int step = CascadeStep();
    int off = (d.cascadeNext % 8) * step;
    ++d.cascadeNext;
    x = y = off;
  }
  if (cx == CW_USEDEFAULT) cx = cr.Width() * 3 / 4;
  if (cy == CW_USEDEFAULT) cy = cr.Height() * 3 / 4;
  bool maxNow = d.active && IsZoomed(d.active);
  DWORD style = mcs.style | WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                WS_MAXIMIZEBOX;
  UINT id = d.idFirst + static_cast<UINT>(d.children.size());
  MDICREATESTRUCT copy = mcs;
  HWND c = CreateWindowEx(WS_EX_MDICHILD, mcs.szClass ? mcs.szClass : "", mcs.szTitle ? mcs.szTitle : "",
                          style & ~(WS_VISIBLE | WS_MAXIMIZE), x, y, cx, cy, client, HandleFrom<HMENU>(id),
                          mcs.hOwner, &copy);
  if (!c) return 0;
  // A child's system menu names the MDI keys.
  if (HMENU sys = GetSystemMenu(c, false)) {
    ModifyMenu(sys, SC_CLOSE, MF_BYCOMMAND | MF_STRING, SC_CLOSE, "&Close\tCtrl+F4");
    AppendMenu(sys, MF_STRING, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
  }
  ClientData* again = ClientDataOf(client);
  if (!again) return c;
  again->children.push_back(c);
  ShowWindow(c, (mcs.style & WS_MAXIMIZE) || maxNow ? SW_SHOWMAXIMIZED : SW_SHOW);
  Activate(client, c);
  return c;
}

void DestroyChild(HWND client, HWND child) {
  ClientData* d = ClientDataOf(client);
  if (!d || !IsWindow(child) || GetParent(child) != client) return;
  bool wasActive = d->active == child;
  bool wasMax = IsZoomed(child);
  std::erase(d->children, child);
  if (wasActive) {
    // The next child in Z order takes over, maximized when this one was.
    HWND next = 0;
    for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (c != child && IsWindowVisible(c)) {
        next = c;
        break;
      }
    d->active = 0;
    DestroyWindow(child);
    if ((d = ClientDataOf(client))) {
      if (next && IsWindow(next)) {
        if (wasMax) ShowWindow(next, SW_SHOWMAXIMIZED);
        Activate(client, next);
      }
    }
  } else {
    DestroyWindow(child);
  }
  if ((d = ClientDataOf(client))) {
    Prune(*d);
    Renumber(*d);
    if (d->merged && !IsWindow(d->merged)) RestoreFrameMenu(*d);  // the last maximized child went
    RefreshWindowMenu(client);
  }
}

HWND NextChild(HWND client, HWND from, bool previous) {
  std::vector<HWND> z;
  for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) && IsWindowEnabled(c)) z.push_back(c);
  if (z.size() < 2) return 0;
  auto it = std::find(z.begin(), z.end(), from);
  if (it == z.end()) return z.front();
  // Next: the window under the top one (the top goes to the bottom); previous: the bottom one.
  return previous ? z.back() : z[(static_cast<std::size_t>(it - z.begin()) + 1) % z.size()];
}

LRESULT ClientProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
      ClientData d;
      d.frame = GetParent(h);
      if (cs && cs->lpCreateParams) {
        auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams);
        d.windowMenu = ccs->hWindowMenu;
        d.idFirst = ccs->idFirstChild;
      }
      d.frameTitle = GetWindowText(d.frame);
      Clients()[h] = d;
      return 0;
    }
    case WM_NCDESTROY: Clients().erase(h); return DefWindowProc(h, msg, w, l);
    default: break;
  }
  ClientData* d = ClientDataOf(h);
  if (!d) return DefWindowProc(h, msg, w, l);
  switch (msg) {
    case WM_MDICREATE: {
      auto* mcs = reinterpret_cast<const MDICREATESTRUCT*>(l);
      return mcs ? ToLParam(CreateChild(h, *d, *mcs)) : 0;
    }
    case WM_MDIDESTROY: DestroyChild(h, HandleFrom<HWND>(w)); return 0;
    case WM_MDIACTIVATE:
      if (IsWindow(HandleFrom<HWND>(w)) && GetParent(HandleFrom<HWND>(w)) == h) Activate(h, HandleFrom<HWND>(w));
      return 0;
    case WM_MDIGETACTIVE:
      Prune(*d);
      if (l) *reinterpret_cast<bool*>(l) = d->active && IsZoomed(d->active);
      return ToLParam(d->active);
    case WM_MDINEXT: {
      HWND from = w ? HandleFrom<HWND>(w) : d->active;
      HWND next = NextChild(h, from, l != 0);
      if (next && next != from) {
        if (!l && from) SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        Activate(h, next);
      }
      return 0;
    }
    case WM_MDIMAXIMIZE:
      if (GetParent(HandleFrom<HWND>(w)) == h) ShowWindow(HandleFrom<HWND>(w), SW_SHOWMAXIMIZED);
      return 0;
    case WM_MDIRESTORE:
      if (GetParent(HandleFrom<HWND>(w)) == h) ShowWindow(HandleFrom<HWND>(w), SW_RESTORE);
      return 0;
    case WM_MDICASCADE: Cascade(h, *d, w & MDITILE_SKIPDISABLED); return 1;
    case WM_MDITILE: Tile(h, *d, w); return 1;
    case WM_MDIICONARRANGE: ArrangeIcons(h, *d); return 0;
    case WM_MDISETMENU: {
      HMENU oldFrame = GetMenu(d->frame);
      // The maximized child's controls leave the old bar and go into the new one.
      HWND merged = d->merged;
      if (w && merged) RestoreFrameMenu(*d);
      if (l) d->windowMenu = HandleFrom<HMENU>(l);
      if (w) SetMenu(d->frame, HandleFrom<HMENU>(w));
      if (w && merged && IsWindow(merged) && IsZoomed(merged)) AugmentFrameMenu(*d, merged);
      RefreshWindowMenu(h);
      return ToLParam(oldFrame);
    }
    case WM_MDIREFRESHMENU: RefreshWindowMenu(h); return ToLParam(GetMenu(d->frame));
    case WM_SIZE: {
      std::vector<HWND> kids = d->children;
      for (HWND c : kids)
        if (IsWindow(c) && IsZoomed(c)) PlaceMaximized(h, c);
      return DefWindowProc(h, msg, w, l);
    }
    case WM_SETFOCUS:
      if (d->active && IsWindow(d->active)) SetFocus(d->active);
      return 0;
    default: return DefWindowProc(h, msg, w, l);
  }
}

}  // namespace

void RegisterMdiClientClass() {
  WNDCLASS info;
  if (GetClassInfo(kMdiClientClass, info)) return;
  WNDCLASS wc;
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = ClientProc;
  wc.hbrBackground = HandleFrom<HBRUSH>(gdi::COLOR_APPWORKSPACE + 1);
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = kMdiClientClass;
  RegisterClass(wc);
}

HWND CreateMdiClient(HWND frame, const CLIENTCREATESTRUCT& ccs, DWORD extraStyle) {
  RegisterMdiClientClass();
  RECT cr;
  if (!GetClientRect(frame, cr)) return 0;
  CLIENTCREATESTRUCT copy = ccs;
  return CreateWindowEx(WS_EX_CLIENTEDGE, kMdiClientClass, "",
                        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | extraStyle, 0, 0, cr.Width(),
                        cr.Height(), frame, 0, 0, &copy);
}

LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM w, LPARAM l) {
  ClientData* d = client ? ClientDataOf(client) : nullptr;
  switch (msg) {
    case WM_COMMAND: {
      if (!d) break;
      Prune(*d);
      UINT id = LOWORD(w);
      HWND pick = 0;
      if (d->children.size() > kListedChildren && id == d->idFirst + kListedChildren) {
        // "More Windows...": the child chosen in the list, if any and still there.
        LRESULT r = DialogBoxIndirectParam(MoreWindowsTemplate(), frame, MoreWindowsProc, ToLParam(client));
        if (!(d = ClientDataOf(client)) || r == kDialogFailed) return 0;
        Prune(*d);
        if (std::find(d->children.begin(), d->children.end(), HandleFrom<HWND>(r)) == d->children.end()) return 0;
        pick = HandleFrom<HWND>(r);
      } else if (id >= d->idFirst && id < d->idFirst + std::min(d->children.size(), kListedChildren)) {
        pick = d->children[id - d->idFirst];
      } else if (id >= 0xF000 && d->merged && IsWindow(d->merged)) {
        // A control of the maximized child in the menu bar, or an item of its system menu there.
        SendMessage(d->merged, WM_SYSCOMMAND, id, l);
        return 0;
      } else {
        break;
      }
      if (IsIconic(pick)) ShowWindow(pick, SW_RESTORE);
      Activate(client, pick);
      return 0;
    }
    case WM_SETTEXT:
      if (d) {
        // The frame's own title; with a maximized child the caption adds " - [Child]".
        d->frameTitle = l ? reinterpret_cast<const char*>(l) : "";
        UpdateFrameText(*d);
        return 1;
      }
      break;
    case WM_SIZE:
      if (d && IsWindow(client)) MoveWindow(client, 0, 0, LOWORD(l), HIWORD(l), true);
      return DefWindowProc(frame, msg, w, l);
    case WM_SETFOCUS:
      if (d && IsWindow(client)) SetFocus(client);
      return 0;
    case WM_NCLBUTTONDOWN: case WM_SYSCOMMAND: {
      LRESULT r;
      if (DefMenuMessage(frame, msg, w, l, r)) return r;
      break;
    }
    default: break;
  }
  return DefWindowProc(frame, msg, w, l);
}

LRESULT DefMDIChildProc(HWND child, UINT msg, WPARAM w, LPARAM l) {
  HWND client = GetParent(child);
  ClientData* d = ClientDataOf(client);
  if (!d) return DefWindowProc(child, msg, w, l);
  switch (msg) {
    case WM_MOUSEACTIVATE: case WM_CHILDACTIVATE:
      if (d->active != child) Activate(client, child);
      return msg == WM_MOUSEACTIVATE ? static_cast<LRESULT>(MA_ACTIVATE) : 0;
    case WM_SETFOCUS:
      if (d->active != child) Activate(client, child);
      return 0;
    case WM_CLOSE: SendMessage(client, WM_MDIDESTROY, ToWParam(child)); return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(child, msg, w, l);
      RefreshWindowMenu(client);
      if ((d = ClientDataOf(client)) && d->merged == child) UpdateFrameText(*d);
      return r;
    }
    case WM_SIZE:
      if (w == SIZE_MAXIMIZED) {
        PlaceMaximized(client, child);
        if ((d = ClientDataOf(client)) && IsWindow(child) && IsZoomed(child)) AugmentFrameMenu(*d, child);
      } else if (d->merged == child) {
        RestoreFrameMenu(*d);
      }
      return DefWindowProc(child, msg, w, l);
    case WM_SYSCOMMAND:
      switch (w & 0xFFF0) {
        case SC_MAXIMIZE: SendMessage(client, WM_MDIMAXIMIZE, ToWParam(child)); return 0;
        case SC_RESTORE: SendMessage(client, WM_MDIRESTORE, ToWParam(child)); return 0;
        case SC_CLOSE: SendMessage(child, WM_CLOSE); return 0;
        case SC_NEXTWINDOW: SendMessage(client, WM_MDINEXT, ToWParam(child), 0); return 0;
        case SC_PREVWINDOW: SendMessage(client, WM_MDINEXT, ToWParam(child), 1); return 0;
        case SC_KEYMENU: {
          // Alt+letter in a child is the frame's menu bar's business.
          LRESULT r;
          if (d->frame && DefMenuMessage(d->frame, msg, w, l, r)) return r;
          return 0;
        }
        default: break;
      }
      break;
    default: break;
  }
  return DefWindowProc(child, msg, w, l);
}

bool TranslateMDISysAccel(HWND client, const MSG& m) {
  ClientData* d = ClientDataOf(client);
  if (!d || (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN)) return false;
  if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return false;
  Prune(*d);
  HWND active = d->active;
  if (!active) return false;
  if (m.wParam == VK_F4) {
    SendMessage(active, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }
  if (m.wParam == VK_F6) {
    SendMessage(active, WM_SYSCOMMAND, GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW, 0);
    return true;
  }
  return false;
}

}  // namespace kv::win
