// The LISTBOX class: a list of CP949 texts (or owner data) with single, multiple or extended selection.
// The combo box's drop-down list is one of these too.
//
// Implemented:
//   styles    LBS_NOTIFY, LBS_SORT, LBS_MULTIPLESEL, LBS_EXTENDEDSEL, LBS_OWNERDRAWFIXED,
//             LBS_OWNERDRAWVARIABLE, LBS_HASSTRINGS, LBS_NOSEL, LBS_WANTKEYBOARDINPUT (WM_VKEYTOITEM not
//             sent), WS_VSCROLL (the window's scroll bar follows the top index)
//   messages  LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_SETSEL, LB_SETCURSEL,
//             LB_GETSEL, LB_GETCURSEL, LB_GETTEXT, LB_GETTEXTLEN, LB_GETCOUNT, LB_SELECTSTRING,
//             LB_GETTOPINDEX, LB_SETTOPINDEX, LB_FINDSTRING, LB_FINDSTRINGEXACT, LB_GETSELCOUNT,
//             LB_GETSELITEMS, LB_GETITEMRECT, LB_GETITEMDATA, LB_SETITEMDATA, LB_SELITEMRANGE,
//             LB_SETANCHORINDEX, LB_GETANCHORINDEX, LB_SETCARETINDEX, LB_GETCARETINDEX, LB_SETITEMHEIGHT,
//             LB_GETITEMHEIGHT, WM_GETDLGCODE, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_MOUSEMOVE,
//             WM_LBUTTONUP, WM_KEYDOWN (arrows, Home, End, Page Up/Down, space), WM_CHAR (first letter),
//             WM_VSCROLL, WM_MOUSEWHEEL, WM_SETFOCUS, WM_KILLFOCUS, WM_SETFONT, WM_GETFONT, WM_SIZE,
//             WM_PAINT, WM_ERASEBKGND, WM_MEASUREITEM/WM_DRAWITEM to the parent when owner-drawn
//   notices   with LBS_NOTIFY: LBN_SELCHANGE, LBN_DBLCLK, LBN_SETFOCUS, LBN_KILLFOCUS
// Not yet:    LB_DIR, LB_SETTABSTOPS (tabs are drawn as blanks), multi-column lists, horizontal
//             scrolling, WM_COMPAREITEM (owner-drawn sorted lists sort by text), WM_DELETEITEM,
//             LBN_SELCANCEL, WM_VKEYTOITEM/WM_CHARTOITEM.
#include <algorithm>

#include "platform/sys/cp949.h"
#include "platform/win/ctl_internal.h"

namespace kv::win::ctl {
namespace {

struct Item {
  std::string text;
  UINT_PTR data = 0;
  bool selected = false;
  int height = 0;  // owner-drawn variable lists
};

struct ListBox {
  std::vector<Item> items;
  int cur = -1;      // single selection: the selected item
  int caret = 0;     // the focus rectangle's item
  int anchor = 0;    // extended selection: where a shift range starts
  int top = 0;
  int itemHeight = 0;  // 0: from the font
  gdi::HFONT font = 0;
  bool focused = false;
  bool tracking = false;
};
StateTable<ListBox> states;

bool HasFlag(HWND h, DWORD f) { return (StyleOf(h) & f) != 0; }
bool Multiple(HWND h) { return HasFlag(h, LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
bool OwnerDraw(HWND h) { return HasFlag(h, LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
bool Strings(HWND h) { return !OwnerDraw(h) || HasFlag(h, LBS_HASSTRINGS); }
int Count(const ListBox& lb) { return static_cast<int>(lb.items.size()); }

// Text order for LBS_SORT and searches: ASCII letters without case, every other byte as it is.
int Compare(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'a' && ca <= 'z') ca -= 32;
    if (cb >= 'a' && cb <= 'z') cb -= 32;
    if (ca != cb) return ca < cb ? -1 : 1;
    if (sys::IsCp949LeadByte(ca) && i + 1 < n) {  // the trail byte compares exactly
      ++i;
      if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    }
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int ItemHeight(HWND h, const ListBox& lb, int i = -1) {
  if (HasFlag(h, LBS_OWNERDRAWVARIABLE) && i >= 0 && i < Count(lb) && lb.items[i].height > 0) return lb.items[i].height;
  if (lb.itemHeight > 0) return lb.itemHeight;
  HDC dc = GetDC(h);
  gdi::HGDIOBJ old = gdi::SelectObject(dc, FontOr(lb.font));
  gdi::TEXTMETRIC tm;
  gdi::GetTextMetrics(dc, tm);
  gdi::SelectObject(dc, old);
  ReleaseDC(h, dc);
  return std::max(tm.tmHeight, 1);
}

int Visible(HWND h, const ListBox& lb) {
  RECT rc;
  GetClientRect(h, rc);
  return std::max(1, rc.Height() / ItemHeight(h, lb));
}

void UpdateScrollBar(HWND h, const ListBox& lb) {
  if (!HasFlag(h, WS_VSCROLL)) return;
  int maxTop = std::max(0, Count(lb) - Visible(h, lb));
  SetScrollRange(h, SB_VERT, 0, maxTop, false);
  SetScrollPos(h, SB_VERT, lb.top, true);
}

void SetTop(HWND h, ListBox& lb, int top) {
  top = std::clamp(top, 0, std::max(0, Count(lb) - Visible(h, lb)));
  if (top != lb.top) {
    lb.top = top;
    InvalidateRect(h, nullptr, true);
  }
  UpdateScrollBar(h, lb);
}

void ShowItem(HWND h, ListBox& lb, int i) {
  if (i < lb.top) SetTop(h, lb, i);
  else if (i >= lb.top + Visible(h, lb)) SetTop(h, lb, i - Visible(h, lb) + 1);
}

bool IsSelected(const ListBox& lb, HWND h, int i) {
  if (i < 0 || i >= Count(lb)) return false;
  return Multiple(h) ? lb.items[i].selected : lb.cur == i;
}

void Changed(HWND h) { InvalidateRect(h, nullptr, true); }

void MeasureItem(HWND h, ListBox& lb, int i) {
  if (!OwnerDraw(h)) return;
  MEASUREITEMSTRUCT mi;
  mi.CtlType = ODT_LISTBOX;
  mi.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
  mi.itemID = static_cast<UINT>(i);
  mi.itemHeight = static_cast<UINT>(ItemHeight(h, lb));
  mi.itemData = lb.items[i].data;
  if (HWND parent = NotifyTarget(h)) SendMessage(parent, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
  if (HasFlag(h, LBS_OWNERDRAWVARIABLE)) lb.items[i].height = static_cast<int>(mi.itemHeight);
  else if (mi.itemHeight > 0) lb.itemHeight = static_cast<int>(mi.itemHeight);
}

// Adds an item at pos (-1: the end, or its sorted place); answers its index.
LRESULT Insert(HWND h, ListBox& lb, int pos, LPARAM l, bool sorted) {
  Item it;
  if (Strings(h)) it.text = l ? reinterpret_cast<const char*>(l) : "";
  else it.data = static_cast<UINT_PTR>(l);
  if (sorted && Strings(h)) {
    pos = 0;
    while (pos < Count(lb) && Compare(lb.items[pos].text, it.text) <= 0) ++pos;
  } else if (pos < 0 || pos > Count(lb)) {
    if (pos > Count(lb)) return LB_ERR;
    pos = Count(lb);
  }
  lb.items.insert(lb.items.begin() + pos, std::move(it));
  if (lb.cur >= pos) ++lb.cur;
  MeasureItem(h, lb, pos);
  UpdateScrollBar(h, lb);
  Changed(h);
  return pos;
}

LRESULT Find(const ListBox& lb, HWND h, int after, const char* text, bool exact) {
  if (!text || Count(lb) == 0) return LB_ERR;
  std::string_view t(text);
  int n = Count(lb);
  int start = after < 0 || after >= n ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const Item& it = lb.items[i];
    if (!Strings(h)) {
      if (it.data == reinterpret_cast<UINT_PTR>(text)) return i;
      continue;
    }
    std::string_view s(it.text);
    if (exact ? Compare(s, t) == 0 : (s.size() >= t.size() && Compare(s.substr(0, t.size()), t) == 0)) return i;
  }
  return LB_ERR;
}

void SetCaret(HWND h, ListBox& lb, int i) {
  lb.caret = std::clamp(i, 0, std::max(0, Count(lb) - 1));
  ShowItem(h, lb, lb.caret);
  Changed(h);
}

// The selection after a click or key on item i, as the style says; answers whether it changed.
bool SelectByUser(HWND h, ListBox& lb, int i, bool shift, bool ctrl, bool toggle) {
  if (i < 0 || i >= Count(lb) || HasFlag(h, LBS_NOSEL)) return false;
  bool changed = false;
  if (HasFlag(h, LBS_MULTIPLESEL)) {
    if (toggle) {
      lb.items[i].selected = !lb.items[i].selected;
      changed = true;
    }
  } else if (HasFlag(h, LBS_EXTENDEDSEL)) {
    if (shift) {
      int a = std::min(lb.anchor, i), b = std::max(lb.anchor, i);
      for (int k = 0; k < Count(lb); ++k) {
        bool want = (k >= a && k <= b) || (ctrl && lb.items[k].selected);
        if (lb.items[k].selected != want) {
          lb.items[k].selected = want;
          changed = true;
        }
      }
    } else if (ctrl) {
      lb.items[i].selected = !lb.items[i].selected;
      lb.anchor = i;
      changed = true;
    } else {
      for (int k = 0; k < Count(lb); ++k) {
        bool want = k == i;
        if (lb.items[k].selected != want) {
          lb.items[k].selected = want;
          changed = true;
        }
      }
      lb.anchor = i;
    }
  } else if (lb.cur != i) {
    lb.cur = i;
    changed = true;
  }
  SetCaret(h, lb, i);
  return changed;
}

void Notify(HWND h, UINT code) {
  if (HasFlag(h, LBS_NOTIFY)) NotifyParent(h, code);
}

int ItemAt(HWND h, const ListBox& lb, int y) {
  int acc = 0;
  for (int i = lb.top; i < Count(lb); ++i) {
    int ih = ItemHeight(h, lb, i);
    if (y < acc + ih) return i;
    acc += ih;
  }
  return -1;
}

RECT ItemRect(HWND h, const ListBox& lb, int i) {
  RECT rc;
  GetClientRect(h, rc);
  int y = 0;
  if (i >= lb.top)
    for (int k = lb.top; k < i; ++k) y += ItemHeight(h, lb, k);
  else
    for (int k = i; k < lb.top; ++k) y -= ItemHeight(h, lb, k);
  return RECT{0, y, rc.right, y + ItemHeight(h, lb, i)};
}

void Paint(HWND h, ListBox& lb) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, ps);
  if (!dc) {
    EndPaint(h, ps);
    return;
  }
  RECT rc;
  GetClientRect(h, rc);
  gdi::HBRUSH bg = ControlColors(h, dc, WM_CTLCOLORLISTBOX);
  if (bg) gdi::FillRect(dc, rc, bg);
  gdi::HGDIOBJ oldFont = gdi::SelectObject(dc, FontOr(lb.font));
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  COLORREF text = gdi::GetTextColor(dc);
  for (int i = lb.top; i < Count(lb); ++i) {
    RECT r = ItemRect(h, lb, i);
    if (r.top >= rc.bottom) break;
    bool sel = IsSelected(lb, h, i);
    if (OwnerDraw(h)) {
      DRAWITEMSTRUCT di;
      di.CtlType = ODT_LISTBOX;
      di.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
      di.itemID = static_cast<UINT>(i);
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = (sel ? UINT(ODS_SELECTED) : 0u) | (lb.focused && lb.caret == i ? UINT(ODS_FOCUS) : 0u);
      di.hwndItem = h;
      di.hDC = dc;
      di.rcItem = r;
      di.itemData = lb.items[i].data;
      if (HWND parent = NotifyTarget(h)) SendMessage(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
      continue;
    }
    if (sel) gdi::FillRect(dc, r, gdi::GetSysColorBrush(gdi::COLOR_HIGHLIGHT));
    gdi::SetTextColor(dc, sel ? gdi::GetSysColor(gdi::COLOR_HIGHLIGHTTEXT) : text);
    std::string t = lb.items[i].text;
    std::replace(t.begin(), t.end(), '\t', ' ');
    gdi::TextOut(dc, r.left + 2, r.top, t);
    if (lb.focused && lb.caret == i) gdi::DrawFocusRect(dc, r);
  }
  gdi::SelectObject(dc, oldFont);
  EndPaint(h, ps);
}

void Key(HWND h, ListBox& lb, int vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int n = Count(lb);
  if (n == 0) return;
  int from = Multiple(h) ? lb.caret : (lb.cur < 0 ? -1 : lb.cur);
  int to = from;
  switch (vk) {
    case VK_UP: to = std::max(0, from - 1); break;
    case VK_DOWN: to = std::min(n - 1, from + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_PRIOR: to = std::max(0, from - Visible(h, lb) + 1); break;
    case VK_NEXT: to = std::min(n - 1, std::max(from, 0) + Visible(h, lb) - 1); break;
    case VK_SPACE:
      if (Multiple(h) && SelectByUser(h, lb, lb.caret, false, true, true)) Notify(h, LBN_SELCHANGE);
      return;
    default: return;
  }
  if (HasFlag(h, LBS_MULTIPLESEL)) {
    SetCaret(h, lb, to);
    return;
  }
  if (SelectByUser(h, lb, to, shift, ctrl && !shift, false)) Notify(h, LBN_SELCHANGE);
}

LRESULT ListBoxProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  ListBox* p = states.Find(h);
  if (!p && msg != WM_NCCREATE) return msg == WM_NCDESTROY ? 0 : DefWindowProc(h, msg, w, l);
  switch (msg) {
    case WM_NCCREATE:
      states.Make(h);
      return DefWindowProc(h, msg, w, l);
    case WM_NCDESTROY:
      states.Drop(h);
      return 0;
    default: break;
  }
  ListBox& lb = *p;
  int n = Count(lb);
  int i = static_cast<int>(w);
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: return Insert(h, lb, -1, l, HasFlag(h, LBS_SORT));
    case LB_INSERTSTRING: return Insert(h, lb, i, l, false);
    case LB_DELETESTRING:
      if (i < 0 || i >= n) return LB_ERR;
      lb.items.erase(lb.items.begin() + i);
      if (lb.cur == i) lb.cur = -1;
      else if (lb.cur > i) --lb.cur;
      lb.caret = std::min(lb.caret, std::max(0, Count(lb) - 1));
      SetTop(h, lb, lb.top);
      Changed(h);
      return Count(lb);
    case LB_RESETCONTENT:
      lb.items.clear();
      lb.cur = -1;
      lb.caret = lb.anchor = lb.top = 0;
      UpdateScrollBar(h, lb);
      Changed(h);
      return 0;
    case LB_GETCOUNT: return n;
    case LB_GETTEXT:
      if (i < 0 || i >= n || !l) return LB_ERR;
      if (!Strings(h)) {
        *reinterpret_cast<UINT_PTR*>(l) = lb.items[i].data;
        return sizeof(UINT_PTR);
      }
      lb.items[i].text.copy(reinterpret_cast<char*>(l), lb.items[i].text.size());
      reinterpret_cast<char*>(l)[lb.items[i].text.size()] = '\0';
      return static_cast<LRESULT>(lb.items[i].text.size());
    case LB_GETTEXTLEN:
      if (i < 0 || i >= n) return LB_ERR;
      return Strings(h) ? static_cast<LRESULT>(lb.items[i].text.size()) : static_cast<LRESULT>(sizeof(UINT_PTR));
    case LB_GETITEMDATA:
      if (i < 0 || i >= n) return LB_ERR;
      return static_cast<LRESULT>(lb.items[i].data);
    case LB_SETITEMDATA:
      if (i < 0 || i >= n) return LB_ERR;
      lb.items[i].data = static_cast<UINT_PTR>(l);
      return LB_OKAY;
    case LB_SETCURSEL:
      // Single selection only; an index out of range clears the selection and answers LB_ERR.
      if (Multiple(h)) return LB_ERR;
      if (i < 0 || i >= n) {
        lb.cur = -1;
        Changed(h);
        return i == -1 ? LB_OKAY : LB_ERR;
      }
      lb.cur = i;
      SetCaret(h, lb, i);
      return i;
    case LB_GETCURSEL:
      if (Multiple(h)) return n ? LRESULT(lb.caret) : LRESULT(LB_ERR);
      return lb.cur < 0 ? LRESULT(LB_ERR) : LRESULT(lb.cur);
    case LB_SETSEL: {
      if (!Multiple(h)) return LB_ERR;
      int idx = static_cast<int>(l);
      if (idx == -1) {
        for (Item& it : lb.items) it.selected = w != 0;
      } else {
        if (idx < 0 || idx >= n) return LB_ERR;
        lb.items[idx].selected = w != 0;
        lb.caret = lb.anchor = idx;
      }
      Changed(h);
      return LB_OKAY;
    }
    case LB_GETSEL:
      if (i < 0 || i >= n) return LB_ERR;
      return IsSelected(lb, h, i) ? 1 : 0;
    case LB_GETSELCOUNT:
      if (!Multiple(h)) return LB_ERR;
      return std::count_if(lb.items.begin(), lb.items.end(), [](const Item& it) { return it.selected; });
    case LB_GETSELITEMS: {
      if (!Multiple(h)) return LB_ERR;
      int* out = reinterpret_cast<int*>(l);
      int got = 0;
      for (int k = 0; k < n && got < i; ++k)
        if (lb.items[k].selected) {
          if (out) out[got] = k;
          ++got;
        }
      return got;
    }
    case LB_SELITEMRANGE: {
      if (!Multiple(h)) return LB_ERR;
      int a = LOWORD(static_cast<std::uintptr_t>(l)), b = HIWORD(static_cast<std::uintptr_t>(l));
      if (a > b) std::swap(a, b);
      for (int k = a; k <= b && k < n; ++k) lb.items[k].selected = w != 0;
      Changed(h);
      return LB_OKAY;
    }
    case LB_FINDSTRING: return Find(lb, h, i, reinterpret_cast<const char*>(l), false);
    case LB_FINDSTRINGEXACT: return Find(lb, h, i, reinterpret_cast<const char*>(l), true);
    case LB_SELECTSTRING: {
      LRESULT at = Find(lb, h, i, reinterpret_cast<const char*>(l), false);
      if (at == LB_ERR) return LB_ERR;
      if (Multiple(h)) lb.items[at].selected = true;
      else lb.cur = static_cast<int>(at);
      SetCaret(h, lb, static_cast<int>(at));
      return at;
    }
    case LB_GETTOPINDEX: return lb.top;
    case LB_SETTOPINDEX:
      if (i < 0 || (n && i >= n)) return LB_ERR;
      SetTop(h, lb, i);
      return LB_OKAY;
    case LB_GETITEMRECT: {
      if (i < 0 || i >= std::max(n, 1) || !l) return LB_ERR;
      *reinterpret_cast<RECT*>(l) = ItemRect(h, lb, i);
      return 1;
    }
    case LB_SETITEMHEIGHT:
      if (LOWORD(static_cast<std::uintptr_t>(l)) == 0 || LOWORD(static_cast<std::uintptr_t>(l)) > 255) return LB_ERR;
      if (HasFlag(h, LBS_OWNERDRAWVARIABLE)) {
        if (i < 0 || i >= n) return LB_ERR;
        lb.items[i].height = LOWORD(static_cast<std::uintptr_t>(l));
      } else {
        lb.itemHeight = LOWORD(static_cast<std::uintptr_t>(l));
      }
      Changed(h);
      return LB_OKAY;
    case LB_GETITEMHEIGHT: return ItemHeight(h, lb, i);
    case LB_SETCARETINDEX:
      if (i < 0 || i >= n) return LB_ERR;
      SetCaret(h, lb, i);
      return LB_OKAY;
    case LB_GETCARETINDEX: return n ? lb.caret : 0;
    case LB_SETANCHORINDEX:
      if (i < 0 || i >= n) return LB_ERR;
      lb.anchor = i;
      return LB_OKAY;
    case LB_GETANCHORINDEX: return lb.anchor;
    case WM_LBUTTONDOWN: {
      // A combo box's drop-down list leaves the focus where it is.
      if (GetFocus() != h && !GetProp(h, kNotifyProp)) SetFocus(h);
      if (!(p = states.Find(h))) return 0;
      int at = ItemAt(h, *p, GET_Y_LPARAM(l));
      if (at < 0) return 0;
      bool toggle = HasFlag(h, LBS_MULTIPLESEL);
      if (SelectByUser(h, *p, at, (w & MK_SHIFT) != 0, (w & MK_CONTROL) != 0, toggle)) Notify(h, LBN_SELCHANGE);
      if ((p = states.Find(h))) {
        p->tracking = !Multiple(h);
        if (p->tracking) SetCapture(h);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (lb.tracking && GetCapture() == h) {
        int at = ItemAt(h, lb, GET_Y_LPARAM(l));
        if (at >= 0 && SelectByUser(h, lb, at, false, false, false)) Notify(h, LBN_SELCHANGE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (lb.tracking) {
        lb.tracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      lb.tracking = false;
      return 0;
    case WM_LBUTTONDBLCLK:
      if (ItemAt(h, lb, GET_Y_LPARAM(l)) >= 0) Notify(h, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN:
      Key(h, lb, static_cast<int>(w));
      return 0;
    case WM_CHAR: {
      // A letter moves to the next item that starts with it.
      if (w < 0x20 || w > 0x7E || !Strings(h)) return 0;
      char s[2] = {static_cast<char>(w), 0};
      LRESULT at = Find(lb, h, Multiple(h) ? lb.caret : lb.cur, s, false);
      if (at == LB_ERR) return 0;
      if (HasFlag(h, LBS_MULTIPLESEL)) SetCaret(h, lb, static_cast<int>(at));
      else if (SelectByUser(h, lb, static_cast<int>(at), false, false, false)) Notify(h, LBN_SELCHANGE);
      return 0;
    }
    case WM_VSCROLL: {
      int top = lb.top;
      switch (LOWORD(w)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= Visible(h, lb); break;
        case SB_PAGEDOWN: top += Visible(h, lb); break;
        case SB_THUMBPOSITION: case SB_THUMBTRACK: top = HIWORD(w); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = n; break;
        default: return 0;
      }
      SetTop(h, lb, top);
      return 0;
    }
    case WM_MOUSEWHEEL:
      SetTop(h, lb, lb.top - static_cast<std::int16_t>(HIWORD(w)) / WHEEL_DELTA * 3);
      return 0;
    case WM_SETFOCUS:
      lb.focused = true;
      Changed(h);
      Notify(h, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      lb.focused = false;
      Changed(h);
      Notify(h, LBN_KILLFOCUS);
      return 0;
    case WM_SETFONT:
      lb.font = static_cast<gdi::HFONT>(w);
      if (l) Changed(h);
      return 0;
    case WM_GETFONT: return static_cast<LRESULT>(lb.font);
    case WM_SIZE:
      SetTop(h, lb, lb.top);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      Paint(h, lb);
      return 0;
    default: return DefWindowProc(h, msg, w, l);
  }
}

}  // namespace

void RegisterListBox() {
  RegisterOne("LISTBOX", ListBoxProc, CS_DBLCLKS, 0, LoadCursor(0, IDC_ARROW));
}

}  // namespace kv::win::ctl
