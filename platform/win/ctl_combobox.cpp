// The COMBOBOX class: a selection field (an EDIT child, or drawn text for a drop-down list) over a LISTBOX
// that holds the items. A simple combo box shows its list always as a child; the drop-down kinds keep it in a
// popup window of class "ComboLBox", owned by the combo box, shown while dropped.
//
// Implemented:
//   styles    CBS_SIMPLE, CBS_DROPDOWN, CBS_DROPDOWNLIST, CBS_SORT, CBS_AUTOHSCROLL, CBS_HASSTRINGS,
//             CBS_OWNERDRAWFIXED, CBS_OWNERDRAWVARIABLE (the list's WM_MEASUREITEM, WM_DRAWITEM, WM_COMPAREITEM
//             and WM_DELETEITEM reach the combo box's parent as the combo box's, ODT_COMBOBOX)
//   messages  CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_DIR, CB_GETCOUNT,
//             CB_GETCURSEL, CB_SETCURSEL, CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_FINDSTRING, CB_FINDSTRINGEXACT,
//             CB_SELECTSTRING, CB_GETITEMDATA, CB_SETITEMDATA, CB_SHOWDROPDOWN, CB_GETDROPPEDSTATE,
//             CB_GETDROPPEDCONTROLRECT, CB_LIMITTEXT, CB_GETEDITSEL, CB_SETEDITSEL, CB_SETITEMHEIGHT,
//             CB_GETITEMHEIGHT, CB_SETEXTENDEDUI, CB_GETEXTENDEDUI, WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH,
//             WM_GETDLGCODE, WM_SETFOCUS, WM_KILLFOCUS, WM_LBUTTONDOWN, WM_KEYDOWN (arrows, F4, Alt+Down, Enter
//             and Esc while dropped; with the extended UI F4 does nothing and Down drops a closed list),
//             WM_CHAR (first letter, drop-down list), WM_SETFONT, WM_GETFONT, WM_ENABLE, WM_PAINT
//   notices   CBN_SELCHANGE, CBN_DBLCLK (simple), CBN_SETFOCUS, CBN_KILLFOCUS, CBN_EDITCHANGE,
//             CBN_EDITUPDATE, CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDOK, CBN_SELENDCANCEL
// While dropped, the list holds the mouse capture as on Windows: a press outside it closes it as cancelled
// (the list tells the combo box LBN_SELCANCEL) and goes no further; a press on its scroll bar scrolls it.
// Not yet:    CB_GETCOMBOBOXINFO, CB_SETDROPPEDWIDTH, CB_GETTOPINDEX/CB_SETTOPINDEX, CB_SETHORIZONTALEXTENT,
//             auto-completion in the edit, the list following the pointer before a press, and the field of
//             an owner-drawn drop-down list drawn by the parent (it shows the item's text).
#include <algorithm>

#include "platform/win/ctl_internal.h"

namespace kv::win::ctl {
namespace {

constexpr int kEditId = 1001;  // the selection field's id, as on Windows
constexpr int kListId = 1000;
constexpr UINT kListClicked = WM_USER + 0x7F00;  // from our drop-down list: the pointer was released

struct Combo {
  HWND edit = 0, list = 0;
  bool dropped = false;
  bool focused = false;
  bool quietEdit = false;  // the field's text is being set from the list: no edit notices
  bool extendedUI = false;  // CB_SETEXTENDEDUI: F4 does nothing, Down drops a closed list
  int fieldHeight = 0, listHeight = 0;
  gdi::HFONT font = 0;
};
StateTable<Combo> comboStates;

DWORD Kind(HWND h) { return StyleOf(h) & CBS_TYPEMASK; }

LRESULT List(HWND h, UINT msg, WPARAM w = 0, LPARAM l = 0) {
  Combo* c = comboStates.Find(h);
  return c && c->list ? SendMessage(c->list, msg, w, l) : CB_ERR;
}

std::string ItemText(HWND h, int i) {
  LRESULT n = List(h, LB_GETTEXTLEN, static_cast<WPARAM>(i));
  if (n < 0) return {};
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  List(h, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(n));
  return s;
}

// The selection field shows the selected item.
void ShowSelection(HWND h, Combo& c) {
  LRESULT cur = List(h, LB_GETCURSEL);
  std::string t = cur >= 0 ? ItemText(h, static_cast<int>(cur)) : std::string();
  if (c.edit) {
    c.quietEdit = true;
    SetWindowText(c.edit, t);
    SendMessage(c.edit, EM_SETSEL, 0, -1);
    if (Combo* still = comboStates.Find(h)) still->quietEdit = false;
  }
  InvalidateRect(h, nullptr, true);
}

RECT ArrowRect(HWND h) {
  RECT rc;
  GetClientRect(h, rc);
  int side = GetSystemMetrics(SM_CXVSCROLL);
  return RECT{rc.right - side, rc.top, rc.right, rc.top + std::min(rc.Height(), 1000)};
}

void Drop(HWND h, bool show, bool accept) {
  Combo* c = comboStates.Find(h);
  if (!c || Kind(h) == CBS_SIMPLE || show == c->dropped) return;
  if (show) {
    NotifyParent(h, CBN_DROPDOWN);
    if (!(c = comboStates.Find(h))) return;
    RECT wr;
    GetWindowRect(h, wr);
    SetWindowPos(c->list, HWND_TOP, wr.left, wr.bottom, wr.Width(), std::max(c->listHeight, 20),
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    c->dropped = true;
    if (GetFocus() != h && GetFocus() != c->edit) SetFocus(c->edit ? c->edit : h);
    // The open list takes every press until it closes.
    if ((c = comboStates.Find(h)) && c->dropped) SetCapture(c->list);
  } else {
    c->dropped = false;
    NotifyParent(h, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (!(c = comboStates.Find(h))) return;
    ShowWindow(c->list, SW_HIDE);
    if (GetCapture() == c->list) ReleaseCapture();
    NotifyParent(h, CBN_CLOSEUP);
  }
}

// Moves the selection by a key while the list is closed, or within the open list.
void Step(HWND h, Combo& c, int delta, bool toEnd) {
  int n = static_cast<int>(List(h, LB_GETCOUNT));
  if (n <= 0) return;
  int cur = static_cast<int>(List(h, LB_GETCURSEL));
  int to = toEnd ? (delta < 0 ? 0 : n - 1) : std::clamp(cur < 0 ? 0 : cur + delta, 0, n - 1);
  if (to == cur) return;
  List(h, LB_SETCURSEL, static_cast<WPARAM>(to));
  ShowSelection(h, c);
  NotifyParent(h, CBN_SELCHANGE);
}

// Keys of the combo box and of its selection field; answers whether the key was taken.
bool Key(HWND h, int vk) {
  Combo* c = comboStates.Find(h);
  if (!c) return false;
  bool alt = GetKeyState(VK_MENU) < 0;
  switch (vk) {
    case VK_F4:
      if (!c->extendedUI) Drop(h, !c->dropped, true);
      return true;
    case VK_UP:
    case VK_DOWN:
      if (alt) {
        Drop(h, !c->dropped, true);
        return true;
      }
      if (vk == VK_DOWN && c->extendedUI && !c->dropped && Kind(h) != CBS_SIMPLE) {
        Drop(h, true, true);
        return true;
      }
      Step(h, *c, vk == VK_UP ? -1 : 1, false);
      return true;
    case VK_HOME:
    case VK_END:
      if (c->edit) return false;  // the field's own caret keys
      Step(h, *c, vk == VK_HOME ? -1 : 1, true);
      return true;
    case VK_RETURN:
    case VK_ESCAPE:
      if (!c->dropped) return false;
      Drop(h, false, vk == VK_RETURN);
      return true;
    default: return false;
  }
}

// The selection field: an EDIT whose arrows and drop keys belong to the combo box.
WNDPROC editProc = nullptr;
LRESULT FieldProc(HWND e, UINT msg, WPARAM w, LPARAM l) {
  HWND combo = GetParent(e);
  switch (msg) {
    case WM_KEYDOWN:
      if (Key(combo, static_cast<int>(w))) return 0;
      break;
    case WM_SYSKEYDOWN:
      if ((w == VK_DOWN || w == VK_UP) && Key(combo, static_cast<int>(w))) return 0;
      break;
    case WM_GETDLGCODE: {
      LRESULT code = CallWindowProc(editProc, e, msg, w, l);
      Combo* c = comboStates.Find(combo);
      if (c && c->dropped) code |= DLGC_WANTALLKEYS;
      return code;
    }
    default: break;
  }
  return CallWindowProc(editProc, e, msg, w, l);
}

void Paint(HWND h, Combo& c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, ps);
  if (!dc) {
    EndPaint(h, ps);
    return;
  }
  RECT rc;
  GetClientRect(h, rc);
  if (Kind(h) != CBS_SIMPLE) {
    RECT field{rc.left, rc.top, rc.right, std::min(rc.bottom, rc.top + c.fieldHeight)};
    // A disabled box must look unusable: the dialog's face behind gray text and a gray arrow, as an edit does.
    const bool enabled = IsWindowEnabled(h);
    gdi::HBRUSH bg = ControlColors(h, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    if (bg) gdi::FillRect(dc, field, bg);
    RECT edge = field;
    gdi::DrawEdge(dc, edge, gdi::EDGE_SUNKEN, gdi::BF_RECT);
    RECT arrow = ArrowRect(h);
    arrow.bottom = field.bottom;
    arrow = RECT{arrow.left - 2, arrow.top + 2, arrow.right - 2, arrow.bottom - 2};
    gdi::FillRect(dc, arrow, gdi::GetSysColorBrush(gdi::COLOR_BTNFACE));
    gdi::DrawEdge(dc, arrow, c.dropped ? gdi::EDGE_SUNKEN : gdi::EDGE_RAISED, gdi::BF_RECT);
    int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2;
    gdi::HPEN gray = enabled ? gdi::HPEN{} : gdi::CreatePen(gdi::PS_SOLID, 1, gdi::GetSysColor(gdi::COLOR_GRAYTEXT));
    gdi::HGDIOBJ oldPen = gray ? gdi::SelectObject(dc, gray) : gdi::HGDIOBJ{};
    for (int k = 0; k < 4; ++k) {
      gdi::MoveToEx(dc, cx - 3 + k, cy - 1 + k);
      gdi::LineTo(dc, cx + 4 - k, cy - 1 + k);
    }
    if (gray) {
      gdi::SelectObject(dc, oldPen);
      gdi::DeleteObject(gray);
    }
    if (!c.edit) {
      LRESULT cur = List(h, LB_GETCURSEL);
      RECT t{field.left + 3, field.top + 2, arrow.left - 1, field.bottom - 2};
      bool hot = c.focused && !c.dropped;
      if (hot) gdi::FillRect(dc, t, gdi::GetSysColorBrush(gdi::COLOR_HIGHLIGHT));
      gdi::HGDIOBJ old = gdi::SelectObject(dc, FontOr(c.font));
      gdi::SetBkMode(dc, gdi::TRANSPARENT);
      if (hot) gdi::SetTextColor(dc, gdi::GetSysColor(gdi::COLOR_HIGHLIGHTTEXT));
      if (!enabled) gdi::SetTextColor(dc, gdi::GetSysColor(gdi::COLOR_GRAYTEXT));
      if (cur >= 0) gdi::DrawText(dc, ItemText(h, static_cast<int>(cur)), t, gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
      gdi::SelectObject(dc, old);
      if (hot) gdi::DrawFocusRect(dc, t);
    }
  }
  EndPaint(h, ps);
}

void Create(HWND h, Combo& c, const CREATESTRUCT& cs) {
  DWORD st = cs.style;
  HDC dc = GetDC(h);
  gdi::HGDIOBJ old = gdi::SelectObject(dc, FontOr(0));
  gdi::TEXTMETRIC tm;
  gdi::GetTextMetrics(dc, tm);
  gdi::SelectObject(dc, old);
  ReleaseDC(h, dc);
  c.fieldHeight = tm.tmHeight + 8;
  c.listHeight = std::max(cs.cy - c.fieldHeight, tm.tmHeight + 2);
  DWORD listStyle = WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS;
  if (st & CBS_SORT) listStyle |= LBS_SORT;
  if (st & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
  if (st & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
  if ((st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) && !(st & CBS_HASSTRINGS)) listStyle &= ~LBS_HASSTRINGS;
  int arrow = GetSystemMetrics(SM_CXVSCROLL);
  if ((st & CBS_TYPEMASK) != CBS_DROPDOWNLIST) {
    int w = (st & CBS_TYPEMASK) == CBS_SIMPLE ? cs.cx : cs.cx - arrow - 2;
    c.edit = CreateWindowEx(0, "EDIT", cs.lpszName ? cs.lpszName : "",
                            WS_CHILD | WS_VISIBLE | ((st & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0), 2, 2, w - 4,
                            c.fieldHeight - 4, h, HandleFrom<HMENU>(kEditId), 0, nullptr);
    editProc = SetWindowProc(c.edit, FieldProc);
  }
  if ((st & CBS_TYPEMASK) == CBS_SIMPLE) {
    c.list = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | listStyle, 0, c.fieldHeight, cs.cx,
                            c.listHeight, h, HandleFrom<HMENU>(kListId), 0, nullptr);
  } else {
    // The popup list is owned by the combo box, so its notices come here.
    c.list = CreateWindowEx(WS_EX_TOOLWINDOW, "ComboLBox", "", WS_POPUP | WS_BORDER | listStyle, 0, 0, cs.cx,
                            c.listHeight, h, 0, 0, nullptr);
    SetProp(c.list, kNotifyProp, h.Number());
    // Closed, the combo box is as high as its selection field.
    SetWindowPos(h, 0, 0, 0, cs.cx, c.fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

LRESULT ComboProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Combo* p = nullptr;
  // A template's scroll-bar styles are for the list: the combo box itself never shows a bar of its own.
  if (msg == WM_NCCREATE) SetWindowLongPtr(h, GWL_STYLE, StyleOf(h) & ~(WS_HSCROLL | WS_VSCROLL));
  if (auto done = comboStates.Lifetime(h, msg, w, l, p)) return *done;
  switch (msg) {
    case WM_CREATE:
      if (l) Create(h, *p, *reinterpret_cast<const CREATESTRUCT*>(l));
      return 0;
    case WM_DESTROY:
      if (p->list && IsWindow(p->list) && Kind(h) != CBS_SIMPLE) DestroyWindow(p->list);
      return 0;
    default: break;
  }
  Combo& c = *p;
  switch (msg) {
    case CB_ADDSTRING: return List(h, LB_ADDSTRING, w, l);
    case CB_INSERTSTRING: return List(h, LB_INSERTSTRING, w, l);
    case CB_DELETESTRING: return List(h, LB_DELETESTRING, w, l);
    case CB_DIR: return List(h, LB_DIR, w, l);
    case CB_RESETCONTENT:
      List(h, LB_RESETCONTENT);
      if (c.edit) SetWindowText(c.edit, "");
      InvalidateRect(h, nullptr, true);
      return CB_OKAY;
    case CB_GETCOUNT: return List(h, LB_GETCOUNT);
    case CB_GETCURSEL: return List(h, LB_GETCURSEL);
    case CB_SETCURSEL: {
      // The program's choice: shown, not notified. -1 clears the field.
      LRESULT r = List(h, LB_SETCURSEL, w);
      if (static_cast<int>(w) >= 0 && r >= 0) List(h, LB_SETTOPINDEX, w);
      ShowSelection(h, c);
      return r;
    }
    case CB_GETLBTEXT: return List(h, LB_GETTEXT, w, l);
    case CB_GETLBTEXTLEN: return List(h, LB_GETTEXTLEN, w);
    case CB_FINDSTRING: return List(h, LB_FINDSTRING, w, l);
    case CB_FINDSTRINGEXACT: return List(h, LB_FINDSTRINGEXACT, w, l);
    case CB_SELECTSTRING: {
      LRESULT at = List(h, LB_FINDSTRING, w, l);
      if (at < 0) return CB_ERR;
      List(h, LB_SETCURSEL, static_cast<WPARAM>(at));
      ShowSelection(h, c);
      return at;
    }
    case CB_GETITEMDATA: return List(h, LB_GETITEMDATA, w);
    case CB_SETITEMDATA: return List(h, LB_SETITEMDATA, w, l);
    case CB_SETITEMHEIGHT:
      if (static_cast<int>(w) == -1) {
        c.fieldHeight = std::max(1, static_cast<int>(l));
        InvalidateRect(h, nullptr, true);
        return CB_OKAY;
      }
      return List(h, LB_SETITEMHEIGHT, w, l);
    case CB_GETITEMHEIGHT: return static_cast<int>(w) == -1 ? c.fieldHeight : List(h, LB_GETITEMHEIGHT, w);
    case CB_SHOWDROPDOWN:
      Drop(h, w != 0, true);
      return 1;
    case CB_GETDROPPEDSTATE: return c.dropped;
    case CB_SETEXTENDEDUI:
      c.extendedUI = w != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI: return c.extendedUI;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!l) return CB_ERR;
      RECT wr;
      GetWindowRect(h, wr);
      *reinterpret_cast<RECT*>(l) = RECT{wr.left, wr.top, wr.right, wr.top + c.fieldHeight + c.listHeight};
      return CB_OKAY;
    }
    case CB_LIMITTEXT:
      if (!c.edit) return CB_ERR;
      SendMessage(c.edit, EM_LIMITTEXT, w);
      return 1;
    case CB_GETEDITSEL:
      if (!c.edit) return CB_ERR;
      return SendMessage(c.edit, EM_GETSEL, w, l);
    case CB_SETEDITSEL:
      if (!c.edit) return CB_ERR;
      SendMessage(c.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(l)))),
                  static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(l))));
      return 1;
    case WM_SETTEXT: {
      const char* s = reinterpret_cast<const char*>(l);
      if (c.edit) return SetWindowText(c.edit, s ? s : "") ? 1 : 0;
      // A drop-down list can only show one of its items.
      LRESULT at = s ? List(h, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), l) : CB_ERR;
      if (at < 0) return CB_ERR;
      List(h, LB_SETCURSEL, static_cast<WPARAM>(at));
      InvalidateRect(h, nullptr, true);
      return 1;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (c.edit) return SendMessage(c.edit, msg, w, l);
      LRESULT cur = List(h, LB_GETCURSEL);
      std::string t = cur >= 0 ? ItemText(h, static_cast<int>(cur)) : std::string();
      if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(t.size());
      if (w == 0 || !l) return 0;
      std::size_t n = std::min<std::size_t>(t.size(), w - 1);
      t.copy(reinterpret_cast<char*>(l), n);
      reinterpret_cast<char*>(l)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_COMMAND: {
      HWND from = HandleFrom<HWND>(l);
      UINT code = HIWORD(w);
      if (from == c.list) {
        if (code == LBN_SELCHANGE) {
          ShowSelection(h, c);
          NotifyParent(h, CBN_SELCHANGE);
        } else if (code == LBN_DBLCLK && Kind(h) == CBS_SIMPLE) {
          NotifyParent(h, CBN_DBLCLK);
        } else if (code == LBN_SELCANCEL && c.dropped) {
          Drop(h, false, false);
        }
      } else if (from == c.edit && c.edit) {
        if (code == EN_CHANGE && !c.quietEdit) NotifyParent(h, CBN_EDITCHANGE);
        else if (code == EN_UPDATE && !c.quietEdit) NotifyParent(h, CBN_EDITUPDATE);
        else if (code == EN_SETFOCUS && !c.focused) {
          c.focused = true;
          NotifyParent(h, CBN_SETFOCUS);
        } else if (code == EN_KILLFOCUS) {
          HWND now = GetFocus();
          if (now != h && now != c.edit && now != c.list) {
            c.focused = false;
            if (c.dropped) Drop(h, false, false);
            if (comboStates.Find(h)) NotifyParent(h, CBN_KILLFOCUS);
          }
        }
      }
      return 0;
    }
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
    case WM_COMPAREITEM:
    case WM_DELETEITEM: {
      // The list's owner drawing, ordering and deleting are the combo box's, told to the combo box's parent.
      HWND parent = GetParent(h);
      if (!parent || !l) return 0;
      UINT id = static_cast<UINT>(GetDlgCtrlID(h));
      if (msg == WM_MEASUREITEM) {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        mi->CtlType = ODT_COMBOBOX;
        mi->CtlID = id;
      } else if (msg == WM_DRAWITEM) {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        di->CtlType = ODT_COMBOBOX;
        di->CtlID = id;
        di->hwndItem = h;
      } else if (msg == WM_COMPAREITEM) {
        auto* ci = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
        ci->CtlType = ODT_COMBOBOX;
        ci->CtlID = id;
        ci->hwndItem = h;
      } else {
        auto* di = reinterpret_cast<DELETEITEMSTRUCT*>(l);
        di->CtlType = ODT_COMBOBOX;
        di->CtlID = id;
        di->hwndItem = h;
      }
      return SendMessage(parent, msg, id, l);
    }
    case kListClicked:
      if (c.dropped) Drop(h, false, true);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (c.dropped ? LRESULT(DLGC_WANTALLKEYS) : LRESULT(0));
    case WM_SETFOCUS:
      if (c.edit) {
        SetFocus(c.edit);
        return 0;
      }
      c.focused = true;
      InvalidateRect(h, nullptr, true);
      NotifyParent(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (c.edit) return 0;
      c.focused = false;
      if (c.dropped && HandleFrom<HWND>(w) != c.list) Drop(h, false, false);
      if (!(p = comboStates.Find(h))) return 0;
      InvalidateRect(h, nullptr, true);
      NotifyParent(h, CBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      if (Kind(h) == CBS_SIMPLE) return 0;
      POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      RECT arrow = ArrowRect(h);
      if (!c.edit || arrow.Contains(pt.x, pt.y)) {
        if (GetFocus() != h && GetFocus() != c.edit) SetFocus(c.edit ? c.edit : h);
        Drop(h, !c.dropped, true);
      }
      return 0;
    }
    case WM_KEYDOWN:
      Key(h, static_cast<int>(w));
      return 0;
    case WM_SYSKEYDOWN:
      if ((w == VK_DOWN || w == VK_UP) && Key(h, static_cast<int>(w))) return 0;
      return DefWindowProc(h, msg, w, l);
    case WM_CHAR: {
      if (c.edit || w < 0x20 || w > 0x7E) return 0;
      char s[2] = {static_cast<char>(w), 0};
      LRESULT at = List(h, LB_FINDSTRING, static_cast<WPARAM>(List(h, LB_GETCURSEL)), reinterpret_cast<LPARAM>(s));
      if (at >= 0 && at != List(h, LB_GETCURSEL)) {
        List(h, LB_SETCURSEL, static_cast<WPARAM>(at));
        ShowSelection(h, c);
        NotifyParent(h, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_SETFONT:
      c.font = HandleFrom<gdi::HFONT>(w);
      if (c.edit) SendMessage(c.edit, WM_SETFONT, w, l);
      if (c.list) SendMessage(c.list, WM_SETFONT, w, l);
      if (l) InvalidateRect(h, nullptr, true);
      return 0;
    case WM_GETFONT: return ToLParam(c.font);
    case WM_ENABLE:
      if (c.edit) EnableWindow(c.edit, w != 0);
      if (c.list && Kind(h) == CBS_SIMPLE) EnableWindow(c.list, w != 0);
      InvalidateRect(h, nullptr, true);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      Paint(h, c);
      return 0;
    default: return DefWindowProc(h, msg, w, l);
  }
}

bool StillDropped(HWND list) {
  return IsWindow(list) && SendMessage(NotifyTarget(list), CB_GETDROPPEDSTATE) != 0;
}

// A press on the open list that falls outside its client area (it holds the capture, so every press comes
// here): on its scroll bar it scrolls the list, anywhere else it dismisses the list.
void PressOutside(HWND list, POINT client) {
  POINT screen = client;
  ClientToScreen(list, screen);
  RECT wr;
  GetWindowRect(list, wr);
  ReleaseCapture();
  if (wr.Contains(screen.x, screen.y)) {
    LPARAM at = MAKELPARAM(screen.x, screen.y);
    LRESULT hit = SendMessage(list, WM_NCHITTEST, 0, at);
    SendMessage(list, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), at);
    if (StillDropped(list)) SetCapture(list);
    return;
  }
  NotifyParent(list, LBN_SELCANCEL);
}

// The drop-down list: a list box that tells its combo box when the pointer is released over it, and that is
// dismissed by a press elsewhere.
LRESULT ComboListProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  RECT rc;
  GetClientRect(h, rc);
  bool inside = rc.Contains(GET_X_LPARAM(l), GET_Y_LPARAM(l));
  if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) && !inside) {
    PressOutside(h, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
    return 0;
  }
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  WNDCLASS lb;
  GetClassInfo("LISTBOX", lb);
  LRESULT r = lb.lpfnWndProc ? lb.lpfnWndProc(h, msg, w, l) : DefWindowProc(h, msg, w, l);
  if (msg == WM_LBUTTONUP) {
    if (inside) SendMessage(NotifyTarget(h), kListClicked);
    else if (StillDropped(h) && GetCapture() != h) SetCapture(h);  // a drag ended outside: still open
  }
  return r;
}

}  // namespace

void RegisterComboBox() {
  RegisterOne("COMBOBOX", ComboProc, CS_DBLCLKS, 0, LoadCursor(0, IDC_ARROW));
  RegisterOne("ComboLBox", ComboListProc, CS_DBLCLKS | CS_SAVEBITS, 0, LoadCursor(0, IDC_ARROW));
}

}  // namespace kv::win::ctl
