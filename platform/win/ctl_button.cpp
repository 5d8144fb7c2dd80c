// The BUTTON class: push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons.
//
// Implemented:
//   styles    BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_CHECKBOX, BS_AUTOCHECKBOX, BS_RADIOBUTTON, BS_3STATE,
//             BS_AUTO3STATE, BS_GROUPBOX, BS_AUTORADIOBUTTON, BS_OWNERDRAW, BS_LEFTTEXT, BS_NOTIFY
//   messages  BM_GETCHECK, BM_SETCHECK, BM_GETSTATE, BM_SETSTATE, BM_SETSTYLE, BM_CLICK, BM_GETIMAGE,
//             BM_SETIMAGE (kept, not drawn), WM_GETDLGCODE, WM_SETFOCUS, WM_KILLFOCUS, WM_LBUTTONDOWN,
//             WM_LBUTTONDBLCLK, WM_MOUSEMOVE, WM_LBUTTONUP, WM_CAPTURECHANGED, WM_KEYDOWN/WM_KEYUP (space),
//             WM_SETTEXT, WM_SETFONT, WM_GETFONT, WM_ENABLE, WM_PAINT, WM_ERASEBKGND
//   notices   BN_CLICKED; with BS_NOTIFY also BN_SETFOCUS, BN_KILLFOCUS, BN_DOUBLECLICKED
// Not yet:    BS_USERBUTTON, BS_PUSHLIKE, BS_MULTILINE, BS_FLAT drawing, images on buttons, '+'/'-'/'=' keys
//             of check boxes, BN_HILITE/BN_UNHILITE.
#include <algorithm>

#include "platform/win/ctl_internal.h"

namespace kv::win::ctl {
namespace {

// Per-window state of one button, kept in states and updated only by ButtonProc and the helpers it
// calls.
struct Button {
  WPARAM check = BST_UNCHECKED;
  bool pushed = false;   // drawn pressed (mouse held over it, or space held)
  bool focused = false;
  // Set by a space key-down and cleared by the matching key-up. While it is set, WM_CAPTURECHANGED
  // keeps the pressed look, and only a key-up that follows it clicks.
  bool spaceDown = false;
  gdi::HFONT font = 0;
  // Stored by BM_SETIMAGE and returned by BM_GETIMAGE; Paint never reads it.
  LPARAM image = 0;
};
// Clicked and Paint look entries up with Find and do nothing when there is none.
StateTable<Button> states;

// The masked bits name exactly one button type, not a set of flags, so callers compare the result
// with ==.
DWORD TypeOf(HWND h) { return StyleOf(h) & BS_TYPEMASK; }
bool IsCheckType(DWORD t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool IsRadioType(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool IsPushType(DWORD t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_OWNERDRAW; }

// Erases and invalidates the whole client area. WM_ERASEBKGND returns 1, so Paint has to cover
// every pixel.
void Redraw(HWND h) { InvalidateRect(h, nullptr, true); }

// The class name check keeps children of other classes from counting as push buttons just because
// their style bits match the BS_ values.
bool IsTextPush(HWND h) {
  const DWORD t = TypeOf(h);
  return GetClassName(h) == "BUTTON" && (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON);
}

// The default button's frame goes where Enter goes: to a push button while it has the focus, else to the
// dialog's default push button.
bool LooksDefault(HWND h) {
  // A focused check box or radio button gets no frame, and neither does any other button. Example:
  // OK is BS_DEFPUSHBUTTON and focus is on Cancel, so Cancel is framed and OK is not. With focus
  // on an edit sibling, OK is framed.
  HWND f = GetFocus();
  if (f == h) return IsTextPush(h);
  if (TypeOf(h) != BS_DEFPUSHBUTTON) return false;
  return !(f && GetParent(f) == GetParent(h) && IsTextPush(f));
}

// A push button taking or losing the focus moves that frame: its siblings that are default buttons redraw.
void RedrawDefaultSiblings(HWND h) {
  // Only text push buttons move the frame, so focus on a check box redraws nothing else.
  if (!IsTextPush(h)) return;
  for (HWND c = GetWindow(GetParent(h), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (c != h && IsTextPush(c) && TypeOf(c) == BS_DEFPUSHBUTTON) Redraw(c);
}

// An auto radio button clears the other auto radio buttons of its group: the siblings from the last
// WS_GROUP item at or before it up to the next WS_GROUP item.
void ClearRadioGroup(HWND h) {
  HWND parent = GetParent(h);
  if (!parent) return;
  std::vector<HWND> sibs;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) sibs.push_back(c);
  // A window that is not among its parent's children has no group to clear.
  auto me = std::find(sibs.begin(), sibs.end(), h);
  if (me == sibs.end()) return;
  // Walks back to the nearest WS_GROUP sibling, or to the first child if there is none. Example:
  // with children A(WS_GROUP) B C D(WS_GROUP), clicking C clears A and B and stops at D.
  auto first = me;
  while (first != sibs.begin() && !(StyleOf(*first) & WS_GROUP)) --first;
  for (auto it = first; it != sibs.end(); ++it) {
    if (it != first && (StyleOf(*it) & WS_GROUP)) break;
    if (*it == h) continue;
    // Plain BS_RADIOBUTTON siblings keep their check; only auto radio buttons are cleared.
    if (GetClassName(*it) == "BUTTON" && (StyleOf(*it) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      SendMessage(*it, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// What a click does beyond the notice: auto styles change their own check.
void Clicked(HWND h) {
  Button* b = states.Find(h);
  if (!b) return;
  switch (TypeOf(h)) {
    // The new check goes through BM_SETCHECK, so the redraw and the radio tab-stop update happen
    // as they would for a program's call.
    case BS_AUTOCHECKBOX: SendMessage(h, BM_SETCHECK, b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0); break;
    // Cycles 0, 1, 2, 0: unchecked, checked, indeterminate, then back to unchecked.
    case BS_AUTO3STATE: SendMessage(h, BM_SETCHECK, (b->check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
      SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
      ClearRadioGroup(h);
      break;
    default: break;
  }
  // The notice is sent after the check changes, so a parent reading BM_GETCHECK sees the new
  // value.
  NotifyParent(h, BN_CLICKED);
}

void DrawCheckMark(HDC dc, const RECT& box, WPARAM check, bool radio) {
  if (radio) {
    gdi::HGDIOBJ oldBrush = gdi::SelectObject(dc, gdi::GetSysColorBrush(gdi::COLOR_WINDOW));
    gdi::Ellipse(dc, box.left, box.top, box.right, box.bottom);
    if (check == BST_CHECKED) {
      gdi::SelectObject(dc, gdi::GetSysColorBrush(gdi::COLOR_WINDOWTEXT));
      // The dot is inset 4 pixels on each side, so the usual 13-pixel box gets a 5-pixel dot.
      gdi::Ellipse(dc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
    }
    gdi::SelectObject(dc, oldBrush);
    return;
  }
  RECT r = box;
  gdi::DrawEdge(dc, r, gdi::EDGE_SUNKEN, gdi::BF_RECT);
  // The interior sits 2 pixels inside the sunken edge. An indeterminate box shows the button face
  // there, and still gets the tick below.
  gdi::FillRect(dc, RECT{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2},
                gdi::GetSysColorBrush(check == BST_INDETERMINATE ? gdi::COLOR_BTNFACE : gdi::COLOR_WINDOW));
  if (check != BST_UNCHECKED) {
    // A tick of three short strokes.
    int x = box.left + 3, y = box.top + (box.bottom - box.top) / 2 - 1;
    for (int k = 0; k < 3; ++k) {
      gdi::MoveToEx(dc, x, y + k);
      gdi::LineTo(dc, x + 2, y + 2 + k);
      gdi::LineTo(dc, x + 7, y - 3 + k);
    }
  }
}

void Paint(HWND h) {
  Button* b = states.Find(h);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, ps);
  // BeginPaint is matched by EndPaint even when there is no DC or no state.
  if (!dc || !b) {
    EndPaint(h, ps);
    return;
  }
  RECT rc;
  GetClientRect(h, rc);
  DWORD style = StyleOf(h), type = style & BS_TYPEMASK;
  bool enabled = IsWindowEnabled(h);
  std::string text = GetWindowText(h);

  // The parent draws the whole button into this DC, with ODA_DRAWENTIRE each time. The control id
  // is also sent as wParam. Without a parent nothing is drawn.
  if (type == BS_OWNERDRAW) {
    DRAWITEMSTRUCT di;
    di.CtlType = ODT_BUTTON;
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = (b->pushed ? UINT(ODS_SELECTED) : 0u) | (b->focused ? UINT(ODS_FOCUS) : 0u) | (enabled ? 0u : UINT(ODS_DISABLED));
    di.hwndItem = h;
    di.hDC = dc;
    di.rcItem = rc;
    if (HWND parent = GetParent(h)) SendMessage(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    EndPaint(h, ps);
    return;
  }

  // This brush is the parent's answer to WM_CTLCOLORBTN and may be null, which is why the group
  // and check branches test it. Push buttons always fill with the button face instead.
  gdi::HBRUSH bg = ControlColors(h, dc, WM_CTLCOLORBTN);
  gdi::HGDIOBJ oldFont = gdi::SelectObject(dc, FontOr(b->font));
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  gdi::SetTextColor(dc, gdi::GetSysColor(enabled ? gdi::COLOR_BTNTEXT : gdi::COLOR_GRAYTEXT));

  if (IsPushType(type)) {
    gdi::FillRect(dc, rc, gdi::GetSysColorBrush(gdi::COLOR_BTNFACE));
    RECT edge = rc;
    // The default frame is one pixel of window-text color, and the 3D edge moves one pixel inward
    // inside it.
    if (type != BS_OWNERDRAW && LooksDefault(h)) {
      gdi::FrameRect(dc, edge, gdi::GetSysColorBrush(gdi::COLOR_WINDOWTEXT));
      edge = RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    }
    gdi::DrawEdge(dc, edge, b->pushed ? gdi::EDGE_SUNKEN : gdi::EDGE_RAISED, gdi::BF_RECT);
    RECT t = rc;
    // Pressed text shifts one pixel right and down, so the face looks pushed in.
    if (b->pushed) t = RECT{rc.left + 1, rc.top + 1, rc.right + 1, rc.bottom + 1};
    gdi::DrawText(dc, text, t, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
    if (b->focused) gdi::DrawFocusRect(dc, RECT{rc.left + 4, rc.top + 4, rc.right - 4, rc.bottom - 4});
  } else if (type == BS_GROUPBOX) {
    if (bg) gdi::FillRect(dc, rc, bg);
    gdi::TEXTMETRIC tm;
    gdi::GetTextMetrics(dc, tm);
    // The frame starts half a text height down, so the top line runs through the middle of the
    // label.
    RECT frame{rc.left, rc.top + tm.tmHeight / 2, rc.right, rc.bottom};
    gdi::DrawEdge(dc, frame, gdi::BDR_SUNKENOUTER | gdi::BDR_RAISEDINNER, gdi::BF_RECT);
    if (!text.empty()) {
      gdi::SIZE sz;
      gdi::GetTextExtentPoint32(dc, text, sz);
      // The label starts 8 pixels in and is filled with the background to hide the frame line
      // behind it. With a null brush the line stays visible.
      RECT label{rc.left + 8, rc.top, rc.left + 8 + sz.cx + 4, rc.top + tm.tmHeight};
      if (bg) gdi::FillRect(dc, label, bg);
      gdi::TextOut(dc, label.left + 2, label.top, text);
    }
  } else {
    if (bg) gdi::FillRect(dc, rc, bg);
    const int box = 13;
    bool leftText = style & BS_LEFTTEXT;
    // Centers the box vertically. Example: a client height of 21 gives top = rc.top + (21 - 13) /
    // 2 = rc.top + 4.
    int top = rc.top + (rc.bottom - rc.top - box) / 2;
    // BS_LEFTTEXT puts the box at the right edge and the text to its left, with a 4-pixel gap
    // either way.
    RECT boxRect = leftText ? RECT{rc.right - box, top, rc.right, top + box} : RECT{rc.left, top, rc.left + box, top + box};
    DrawCheckMark(dc, boxRect, b->check, IsRadioType(type));
    RECT t = leftText ? RECT{rc.left, rc.top, rc.right - box - 4, rc.bottom} : RECT{rc.left + box + 4, rc.top, rc.right, rc.bottom};
    gdi::DrawText(dc, text, t, gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
    if (b->focused && !text.empty()) {
      gdi::SIZE sz;
      gdi::GetTextExtentPoint32(dc, text, sz);
      int ty = t.top + (t.bottom - t.top - sz.cy) / 2;
      // The focus rectangle hugs the text's width and height, but never goes past the text
      // rectangle's right edge.
      gdi::DrawFocusRect(dc, RECT{t.left - 1, ty - 1, std::min<int>(t.left + sz.cx + 1, t.right), ty + sz.cy + 1});
    }
  }
  gdi::SelectObject(dc, oldFont);
  EndPaint(h, ps);
}

LRESULT ButtonProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Button* b = nullptr;
  // When Lifetime returns a value, the message is finished. Otherwise the handlers below use b as
  // this window's state.
  if (auto done = states.Lifetime(h, msg, w, l, b)) return *done;
  switch (msg) {
    case WM_GETDLGCODE:
      switch (TypeOf(h)) {
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        // Group boxes report DLGC_STATIC, so dialog navigation treats them like a label.
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case BM_GETCHECK: return IsCheckType(TypeOf(h)) || IsRadioType(TypeOf(h)) ? static_cast<LRESULT>(b->check) : 0;
    case BM_SETCHECK: {
      DWORD t = TypeOf(h);
      if (!IsCheckType(t) && !IsRadioType(t)) return 0;
      WPARAM v = w;
      // Out-of-range values become checked, and indeterminate is kept only by three-state types.
      // Example: BM_SETCHECK with 2 on an auto check box stores BST_CHECKED.
      if (v > BST_INDETERMINATE || (v == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE)) v = BST_CHECKED;
      if (v != b->check) {
        b->check = v;
        Redraw(h);
      }
      // A radio button that gets checked becomes a tab stop, as in the dialog manager's groups.
      if (IsRadioType(t)) {
        DWORD st = StyleOf(h);
        SetWindowLongPtr(h, GWL_STYLE, v == BST_CHECKED ? (st | WS_TABSTOP) : (st & ~WS_TABSTOP));
      }
      return 0;
    }
    case BM_GETSTATE:
      return static_cast<LRESULT>(b->check | (b->pushed ? WPARAM(BST_PUSHED) : 0u) | (b->focused ? WPARAM(BST_FOCUS) : 0u));
    case BM_SETSTATE:
      // Sets only the pressed look, with no click and no notice, and redraws only on a change.
      if ((w != 0) != b->pushed) {
        b->pushed = w != 0;
        Redraw(h);
      }
      return 0;
    case BM_SETSTYLE: {
      // Only the type bits change; the low word of wParam is the new type.
      DWORD st = (StyleOf(h) & ~BS_TYPEMASK) | (static_cast<DWORD>(w) & BS_TYPEMASK);
      SetWindowLongPtr(h, GWL_STYLE, st);
      // A nonzero low word of lParam asks for a redraw.
      if (LOWORD(static_cast<std::uintptr_t>(l))) Redraw(h);
      return 0;
    }
    case BM_CLICK:
      // A disabled button ignores BM_CLICK. An enabled one clicks at once, without the pressed
      // look.
      if (!IsWindowEnabled(h)) return 0;
      Clicked(h);
      return 0;
    case BM_GETIMAGE: return b->image;
    case BM_SETIMAGE: {
      LPARAM old = b->image;
      b->image = l;
      return old;
    }
    case WM_SETFOCUS:
      b->focused = true;
      Redraw(h);
      RedrawDefaultSiblings(h);
      if (StyleOf(h) & BS_NOTIFY) NotifyParent(h, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      b->focused = false;
      // Losing focus during a press cancels it. The capture is released, so a later WM_LBUTTONUP
      // finds no capture and does not click.
      if (b->pushed) b->pushed = false;
      if (GetCapture() == h) ReleaseCapture();
      Redraw(h);
      RedrawDefaultSiblings(h);
      if (StyleOf(h) & BS_NOTIFY) NotifyParent(h, BN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDBLCLK:
      // With BS_NOTIFY, or on a radio button, the second click of a double-click only notifies.
      // Otherwise it falls through and acts as a second press.
      if (StyleOf(h) & BS_NOTIFY || IsRadioType(TypeOf(h))) {
        NotifyParent(h, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (TypeOf(h) == BS_GROUPBOX) return 0;
      // The capture keeps mouse moves and the release coming here even when the pointer leaves the
      // button.
      SetCapture(h);
      SetFocus(h);
      if (!(b = states.Find(h))) return 0;  // a focus handler may have destroyed it
      b->pushed = true;
      Redraw(h);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == h) {
        RECT rc;
        GetClientRect(h, rc);
        // The pressed look follows the pointer: dragging out releases it and dragging back in
        // presses it again.
        bool in = rc.Contains(GET_X_LPARAM(l), GET_Y_LPARAM(l));
        if (in != b->pushed) {
          b->pushed = in;
          Redraw(h);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != h) return 0;
      // Only a release with the pointer still inside clicks.
      bool wasIn = b->pushed;
      b->pushed = false;
      ReleaseCapture();
      Redraw(h);
      if (wasIn) Clicked(h);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // A keyboard press keeps its pressed look when the capture moves elsewhere.
      if (b->pushed && !b->spaceDown) {
        b->pushed = false;
        Redraw(h);
      }
      return 0;
    case WM_KEYDOWN:
      if (w == VK_SPACE && TypeOf(h) != BS_GROUPBOX) {
        // Auto-repeated key-downs set the same flags again without clicking.
        b->spaceDown = b->pushed = true;
        Redraw(h);
        return 0;
      }
      return DefWindowProc(h, msg, w, l);
    case WM_KEYUP:
      if (w == VK_SPACE && b->spaceDown) {
        b->spaceDown = b->pushed = false;
        Redraw(h);
        Clicked(h);
        return 0;
      }
      return DefWindowProc(h, msg, w, l);
    case WM_SETTEXT: {
      // The default handler stores the text; the redraw shows it.
      LRESULT r = DefWindowProc(h, msg, w, l);
      Redraw(h);
      return r;
    }
    case WM_SETFONT:
      // A null font makes Paint fall back to FontOr's default.
      b->font = HandleFrom<gdi::HFONT>(w);
      if (l) Redraw(h);
      return 0;
    case WM_GETFONT: return ToLParam(b->font);
    case WM_ENABLE:
      // A redraw switches the text color between normal and grayed.
      Redraw(h);
      return 0;
    case WM_ERASEBKGND: return 1;  // the paint covers everything
    case WM_PAINT:
      Paint(h);
      return 0;
    default: return DefWindowProc(h, msg, w, l);
  }
}

}  // namespace

void RegisterButton() {
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive. CS_VREDRAW and CS_HREDRAW repaint
  // everything on a resize, since the layout is centered on the client size.
  RegisterOne("BUTTON", ButtonProc, CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW, 0, LoadCursor(0, IDC_ARROW));
}

}  // namespace kv::win::ctl
