// The dialog manager: building dialogs from templates, the modal loop, the modeless list, the default
// dialog procedure and the keyboard interface.
//
// Messages the default dialog procedure handles: WM_ERASEBKGND (button face), WM_CLOSE (posts the Esc
// command), DM_GETDEFID and DM_SETDEFID, WM_NEXTDLGCTL, WM_SETFOCUS and WM_ACTIVATE (the remembered focus
// goes back), WM_GETFONT, WM_NCDESTROY (frees the template font). Everything else goes to DefWindowProc.
// WM_SYSCOMMAND(SC_CONTEXTHELP) enters help mode: the next click asks the control under it for help
// (WM_HELP, which controls pass on to the dialog); Esc or the right button leaves it.
// Not implemented: DS_NOFAILCREATE, dialogs inside MDI children.
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <vector>

#include "platform/win/dlg.h"

namespace kv::win {

namespace {


struct DlgData {
  DLGPROC proc = nullptr;
  LPARAM param = 0;
  HFONT font = 0;
  bool ownsFont = false;
  int pointSize = 0;
  HWND focus = 0;      // the control that had the focus when the dialog was last left
  int defId = -1;      // set by DM_SETDEFID; -1: the BS_DEFPUSHBUTTON item
  bool modal = false;
  bool ended = false;
  LRESULT result = 0;
};

std::map<HWND, std::shared_ptr<DlgData>>& Dialogs() {
  static auto* m = new std::map<HWND, std::shared_ptr<DlgData>>;
  return *m;
}
// The dialog being built: it takes its data at its first message, before WM_SETFONT and WM_INITDIALOG.
std::shared_ptr<DlgData>& Creating() {
  static auto* p = new std::shared_ptr<DlgData>;
  return *p;
}
std::vector<HWND>& Modeless() {
  static auto* v = new std::vector<HWND>;
  return *v;
}
int& ModalDepth() {
  static int depth = 0;
  return depth;
}

std::shared_ptr<DlgData> Data(HWND h) {
  auto& m = Dialogs();
  if (auto it = m.find(h); it != m.end()) return it->second;
  if (auto& c = Creating()) {
    m[h] = c;
    auto d = c;
    c.reset();
    return d;
  }
  return nullptr;
}

std::string DlgUpper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsClass(HWND h, const char* upperName) { return DlgUpper(GetClassName(h)) == upperName; }

LRESULT DlgCode(HWND h, WPARAM key, MSG* m) {
  return SendMessage(h, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(m));
}

// Focus to a control the way the keyboard puts it there: edits get all their text selected.
void FocusItem(HWND dlg, HWND ctl) {
  if (!ctl || !IsWindow(ctl)) return;
  SetFocus(ctl);
  if (DlgCode(ctl, 0, nullptr) & DLGC_HASSETSEL) SendMessage(ctl, EM_SETSEL, 0, -1);
  if (auto d = Data(dlg)) d->focus = ctl;
}

std::vector<HWND> Items(HWND dlg) {
  std::vector<HWND> v;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) v.push_back(c);
  return v;
}

bool Usable(HWND h) {
  DWORD st = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE));
  return (st & WS_VISIBLE) && !(st & WS_DISABLED);
}

HWND FirstTabItem(HWND dlg) {
  HWND last = 0;
  for (HWND c : Items(dlg)) last = c;
  return last ? GetNextDlgTabItem(dlg, last, false) : 0;
}

HWND DefaultButton(HWND dlg) {
  LRESULT r = SendMessage(dlg, DM_GETDEFID);
  if (HIWORD(static_cast<std::uintptr_t>(r)) != DC_HASDEFID) return 0;
  return GetDlgItem(dlg, LOWORD(static_cast<std::uintptr_t>(r)));
}

void Dispatch(MSG& m) {
  TranslateMessage(m);
  DispatchMessage(m);
}

void Command(HWND dlg, int id) {
  SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), ToLParam(GetDlgItem(dlg, id)));
}

// Builds the dialog and its items; 0 when a control class is missing or the window cannot be made.
HWND Build(const DlgTemplate& t, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  RegisterDialogClass();
  RegisterControlClasses();
  auto data = std::make_shared<DlgData>();
  data->proc = proc;
  data->param = param;
  data->modal = modal;
  data->pointSize = (t.style & DS_SETFONT) ? t.fontSize : 0;
  if (t.style & DS_SETFONT) {
    // Points to pixels at 96 dots per inch; a negative height asks for that character height.
    int px = -(t.fontSize * 96 + 36) / 72;
    data->font = gdi::CreateFont(px, 0, 0, 0, 400, false, false, false, 129, 0, 0, 0, 0, t.fontFace);
    data->ownsFont = data->font != 0;
  }
  SIZE base = DialogBaseUnits(data->pointSize);
  auto du = [&](int v, bool horizontal) { return horizontal ? v * base.cx / 4 : v * base.cy / 8; };

  bool child = (t.style & WS_CHILD) != 0;
  DWORD style = t.style & ~WS_VISIBLE;
  std::string cls = t.className.empty() ? kDialogClass : t.className;
  const bool english = TemplatesInEnglish();
  Creating() = data;
  HWND dlg = CreateWindowEx(t.exStyle, cls, TemplateText(t.caption, t.captionEnglish, english), style, 0, 0,
                            du(t.cx, true), du(t.cy, false), owner, 0, 0, nullptr);
  Creating().reset();
  if (!dlg) {
    if (data->ownsFont) gdi::DeleteObject(data->font);
    return 0;
  }
  Dialogs()[dlg] = data;  // also when the class procedure never looked (a class of the program's own)

  // The template gives the client area; the frame comes around it.
  RECT wr, cr;
  GetWindowRect(dlg, wr);
  GetClientRect(dlg, cr);
  int w = du(t.cx, true) + (wr.Width() - cr.Width());
  int h = du(t.cy, false) + (wr.Height() - cr.Height());
  POINT at{du(t.x, true), du(t.y, false)};
  if (!child && (t.style & DS_CENTER)) {
    SIZE scr{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    at = POINT{(scr.cx - w) / 2, (scr.cy - h) / 2};
  } else if (!child && owner) {
    ClientToScreen(owner, at);  // template positions count from the owner's client area
  }
  SetWindowPos(dlg, 0, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);

  if (data->font) SendMessage(dlg, WM_SETFONT, ToWParam(data->font), 0);
  for (const DlgItemTemplate& it : t.items) {
    HWND c = CreateWindowEx(it.exStyle | WS_EX_NOPARENTNOTIFY, it.className,
                            TemplateText(it.text, it.english, english), it.style | WS_CHILD,
                            du(it.x, true), du(it.y, false), du(it.cx, true), du(it.cy, false), dlg,
                            HandleFrom<HMENU>(it.id), 0, nullptr);
    if (!c) {
      DestroyWindow(dlg);
      return 0;
    }
    if (data->font) SendMessage(c, WM_SETFONT, ToWParam(data->font), 0);
  }
  if (!IsWindow(dlg)) return 0;

  HWND first = FirstTabItem(dlg);
  if (SendMessage(dlg, WM_INITDIALOG, ToWParam(first), param) && IsWindow(dlg)) {
    if (!child) SetActiveWindow(dlg);
    FocusItem(dlg, first);
  }
  if (!IsWindow(dlg)) return 0;
  if (modal || (t.style & WS_VISIBLE)) ShowWindow(dlg, SW_SHOW);
  return dlg;
}

LRESULT RunModal(HWND dlg, HWND owner) {
  auto data = Data(dlg);
  if (!data) return kDialogFailed;
  // Disable the owner's top-level window for the run, and give it back afterwards.
  HWND top = owner ? GetAncestorTopLevel(owner) : 0;
  bool ownerWasEnabled = top && IsWindowEnabled(top);
  if (ownerWasEnabled) EnableWindow(top, false);
  if (IsWindow(dlg) && !data->ended) {
    SetActiveWindow(dlg);
    if (HWND f = GetFocus(); !f || (f != dlg && !IsChild(dlg, f))) {
      if (data->focus && IsChild(dlg, data->focus)) SetFocus(data->focus);
      else if (HWND first = FirstTabItem(dlg)) FocusItem(dlg, first);
      else SetFocus(dlg);
    }
  }
  ++ModalDepth();
  MSG m;
  while (IsWindow(dlg) && !data->ended) {
    if (!GetMessage(m, 0, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));  // the loop that owns the quit sees it
      break;
    }
    if (!IsDialogMessage(dlg, m)) Dispatch(m);
  }
  --ModalDepth();
  if (ownerWasEnabled) EnableWindow(top, true);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  if (top && IsWindow(top)) SetActiveWindow(top);
  return data->ended ? data->result : 0;
}

void ContextHelpMode(HWND dlg) {
  SetCapture(dlg);
  HCURSOR before = SetCursor(LoadCursor(0, IDC_HELP));
  MSG m;
  while (IsWindow(dlg) && GetCapture() == dlg) {
    if (!GetMessage(m, 0, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.message == WM_LBUTTONDOWN) {
      POINT client{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      if (m.hwnd != dlg) MapWindowPoints(m.hwnd, dlg, &client, 1);
      HWND target = ChildWindowFromPoint(dlg, client);
      ReleaseCapture();
      if (!target) break;
      HELPINFO hi;
      hi.iCtrlId = target == dlg ? 0 : GetDlgCtrlID(target);
      hi.hItemHandle = target;
      hi.MousePos = client;
      ClientToScreen(dlg, hi.MousePos);
      SendMessage(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
      break;
    }
    if ((m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) || m.message == WM_RBUTTONDOWN) break;
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_CHAR ||
        (m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK))
      continue;  // help mode takes the keyboard and the mouse
    DispatchMessage(m);
  }
  if (GetCapture() == dlg) ReleaseCapture();
  SetCursor(before);
}

bool AnswersDirectly(UINT msg) {
  switch (msg) {
    case WM_INITDIALOG: case WM_CTLCOLOR: case 0x0039 /*WM_COMPAREITEM*/: case 0x002E /*WM_VKEYTOITEM*/:
    case 0x002F /*WM_CHARTOITEM*/: case 0x0037 /*WM_QUERYDRAGICON*/:
      return true;
    default: return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
  }
}

LRESULT DefaultProcessing(HWND dlg, DlgData* d, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(dlg, r);
      gdi::FillRect(HandleFrom<HDC>(w), r, gdi::GetSysColorBrush(gdi::COLOR_BTNFACE));
      return 1;
    }
    case WM_CLOSE: {
      // The close box is Cancel, unless a disabled Cancel button says Cancel is not possible now.
      HWND cancel = GetDlgItem(dlg, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        PostMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), ToLParam(cancel));
      return 0;
    }
    case DM_GETDEFID: {
      if (d && d->defId >= 0) return static_cast<LRESULT>(MAKELPARAM(d->defId, DC_HASDEFID));
      for (HWND c : Items(dlg)) {
        DWORD st = static_cast<DWORD>(GetWindowLongPtr(c, GWL_STYLE));
        if (IsClass(c, "BUTTON") && (st & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
          return static_cast<LRESULT>(MAKELPARAM(GetDlgCtrlID(c), DC_HASDEFID));
      }
      return 0;
    }
    case DM_SETDEFID:
      if (d) d->defId = static_cast<int>(LOWORD(w));
      return 1;
    case WM_NEXTDLGCTL: {
      HWND target;
      if (LOWORD(static_cast<std::uintptr_t>(l))) target = HandleFrom<HWND>(w);
      else target = GetNextDlgTabItem(dlg, GetFocus(), w != 0);
      if (target && IsChild(dlg, target)) FocusItem(dlg, target);
      return 0;
    }
    case WM_SETFOCUS: {
      HWND back = d && d->focus && IsChild(dlg, d->focus) && Usable(d->focus) ? d->focus : FirstTabItem(dlg);
      if (back) FocusItem(dlg, back);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(w) == WA_INACTIVE) {
        if (HWND f = GetFocus(); d && f && IsChild(dlg, f)) d->focus = f;
        return 0;
      }
      if (d && d->focus && IsChild(dlg, d->focus)) SetFocus(d->focus);
      else SetFocus(dlg);
      return 0;
    case WM_SHOWWINDOW:
      if (!w)
        if (HWND f = GetFocus(); d && f && IsChild(dlg, f)) d->focus = f;
      return DefWindowProc(dlg, msg, w, l);
    case WM_GETFONT: return d ? ToLParam(d->font) : 0;
    case WM_SYSCOMMAND:
      if ((w & 0xFFF0) == SC_CONTEXTHELP) {
        ContextHelpMode(dlg);
        return 0;
      }
      // Alt+letter (or the letter alone over a button) no control took: the button with that hot key is
      // pressed, as a click would press it.
      if ((w & 0xFFF0) == SC_KEYMENU && l > 0 && l < 0x80) {
        HWND b = DlgMnemonicItem(dlg, static_cast<char>(l));
        const bool button =
            b && IsClass(b, "BUTTON") && (GetWindowLongPtr(b, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX;
        if (button && Usable(b)) {
          FocusItem(dlg, b);
          SendMessage(b, BM_CLICK);
          return 0;
        }
        // A label's (or a group box's) hot key names the control after it: the focus goes there.
        const bool label = b && (IsClass(b, "STATIC") || (IsClass(b, "BUTTON") && !button));
        if (label) {
          HWND next = GetNextDlgTabItem(dlg, b, false);
          if (next && next != b && Usable(next)) {
            FocusItem(dlg, next);
            return 0;
          }
        }
      }
      return DefWindowProc(dlg, msg, w, l);
    case WM_NCDESTROY: {
      std::shared_ptr<DlgData> keep = Data(dlg);
      if (keep && keep->ownsFont) {
        gdi::DeleteObject(keep->font);
        keep->ownsFont = false;
      }
      DeregDialog(dlg);
      Dialogs().erase(dlg);
      return DefWindowProc(dlg, msg, w, l);
    }
    default: return DefWindowProc(dlg, msg, w, l);
  }
}

}  // namespace

void RegisterDialogClass() {
  WNDCLASS info;
  if (GetClassInfo(kDialogClass, info)) return;
  WNDCLASS wc;
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = DefDlgProc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = kDialogClass;
  RegisterClass(wc);
}

LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  std::shared_ptr<DlgData> d = Data(dlg);
  if (d && d->proc) {
    SetWindowLongPtr(dlg, DWLP_MSGRESULT, 0);
    LRESULT r = d->proc(dlg, msg, w, l);
    if (r) {
      if (AnswersDirectly(msg)) return r;
      return GetWindowLongPtr(dlg, DWLP_MSGRESULT);  // 0 once the procedure destroyed the dialog
    }
    if (!IsWindow(dlg)) return 0;
  }
  return DefaultProcessing(dlg, d.get(), msg, w, l);
}

LRESULT DialogBoxIndirectParam(const DlgTemplate& t, HWND owner, DLGPROC proc, LPARAM param) {
  if ((t.style & WS_CHILD) && !owner) return kDialogFailed;
  HWND dlg = Build(t, owner, proc, param, true);
  if (!dlg) {
    // The procedure may already have ended it inside WM_INITDIALOG; that is not a failure.
    return kDialogFailed;
  }
  return RunModal(dlg, owner);
}

LRESULT DialogBoxParam(HINSTANCE module, std::string_view name, HWND owner, DLGPROC proc, LPARAM param) {
  const DlgTemplate* t = FindDialogTemplate(module, name);
  if (!t) return kDialogFailed;
  return DialogBoxIndirectParam(*t, owner, proc, param);
}

HWND CreateDialogIndirectParam(const DlgTemplate& t, HWND owner, DLGPROC proc, LPARAM param) {
  if ((t.style & WS_CHILD) && !owner) return 0;
  return Build(t, owner, proc, param, false);
}

HWND CreateDialogParam(HINSTANCE module, std::string_view name, HWND owner, DLGPROC proc, LPARAM param) {
  const DlgTemplate* t = FindDialogTemplate(module, name);
  return t ? CreateDialogIndirectParam(*t, owner, proc, param) : 0;
}

bool EndDialog(HWND dlg, LRESULT result) {
  auto d = Data(dlg);
  if (!d || !IsWindow(dlg)) return false;
  d->ended = true;
  d->result = result;
  if (!d->modal) ShowWindow(dlg, SW_HIDE);
  else PostMessage(dlg, WM_NULL);  // wakes the modal loop if it is waiting
  return true;
}

LPARAM GetDialogParam(HWND dlg) {
  auto d = Data(dlg);
  return d ? d->param : 0;
}

bool IsDialogWindow(HWND h) { return IsWindow(h) && Dialogs().count(h) != 0; }

bool IsDialogMessage(HWND dlg, MSG& m) {
  if (!IsWindow(dlg) || !m.hwnd) return false;
  if (m.hwnd != dlg && !IsChild(dlg, m.hwnd)) return false;
  std::shared_ptr<DlgData> keep = Data(dlg);
  switch (m.message) {
    case WM_KEYDOWN: {
      int vk = static_cast<int>(m.wParam);
      if (vk != VK_TAB && vk != VK_LEFT && vk != VK_RIGHT && vk != VK_UP && vk != VK_DOWN && vk != VK_RETURN &&
          vk != VK_ESCAPE) {
        Dispatch(m);
        return true;
      }
      LRESULT code = DlgCode(m.hwnd, m.wParam, &m);
      if (code & DLGC_WANTMESSAGE) break;
      switch (vk) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          SendMessage(dlg, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
          return true;
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND next = GetNextDlgGroupItem(dlg, m.hwnd, vk == VK_LEFT || vk == VK_UP);
          if (next && next != m.hwnd) {
            FocusItem(dlg, next);
            if (DlgCode(next, 0, nullptr) & DLGC_RADIOBUTTON) SendMessage(next, BM_CLICK);
          }
          return true;
        }
        case VK_RETURN: {
          // A push button with the focus is the one Enter presses, as the focus makes it the default.
          if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && m.hwnd != dlg && IsWindowEnabled(m.hwnd)) {
            SendMessage(dlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(m.hwnd), BN_CLICKED), ToLParam(m.hwnd));
            return true;
          }
          HWND def = DefaultButton(dlg);
          if (def && IsWindowEnabled(def))
            SendMessage(dlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(def), BN_CLICKED), ToLParam(def));
          else
            Command(dlg, IDOK);
          return true;
        }
        case VK_ESCAPE: Command(dlg, IDCANCEL); return true;
        default: break;
      }
      break;
    }
    case WM_CHAR: {
      LRESULT code = DlgCode(m.hwnd, m.wParam, &m);
      if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
      // The key-down already did what Tab, Enter and Esc mean here.
      if (m.wParam == '\t' || m.wParam == '\r' || m.wParam == 0x1B) return true;
      // Over a control that takes no characters (a button), a letter is the hot key of the item that shows it,
      // as Alt with the letter is.
      if (m.wParam > ' ' && m.wParam < 0x80 && DlgMnemonicItem(dlg, static_cast<char>(m.wParam))) {
        SendMessage(m.hwnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(m.wParam));
        return true;
      }
      break;
    }
    case WM_SYSCHAR:
      DlgCode(m.hwnd, m.wParam, &m);  // asked as for every key; the character goes to the control anyway
      break;
    default: break;
  }
  Dispatch(m);
  return true;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, bool previous) {
  std::vector<HWND> items = Items(dlg);
  auto at = std::find(items.begin(), items.end(), ctl);
  if (at == items.end()) return 0;
  auto style = [](HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)); };
  // The group: from the nearest WS_GROUP item at or before ctl up to the next WS_GROUP item.
  std::size_t i = static_cast<std::size_t>(at - items.begin());
  std::size_t first = i;
  while (first > 0 && !(style(items[first]) & WS_GROUP)) --first;
  std::size_t last = i + 1;
  while (last < items.size() && !(style(items[last]) & WS_GROUP)) ++last;
  std::size_t n = last - first;
  for (std::size_t k = 1; k < n; ++k) {
    std::size_t j = previous ? first + (i - first + n - k) % n : first + (i - first + k) % n;
    if (Usable(items[j])) return items[j];
  }
  return ctl;
}

HWND DlgMnemonicItem(HWND dlg, char ch) {
  char want = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (HWND c : Items(dlg)) {
    std::string t = GetWindowText(c);
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(t[i]);
      if (b >= 0x80) {  // a double-byte character: skip its trail byte
        ++i;
        continue;
      }
      if (t[i] != '&') continue;
      if (t[i + 1] == '&') {
        ++i;
        continue;
      }
      if (std::toupper(static_cast<unsigned char>(t[i + 1])) == want) return c;
      break;
    }
  }
  return 0;
}

SIZE DialogBaseUnits(int pointSize) {
  // Fixed from the point size so that layouts do not depend on the fonts installed: a 9-point font gives
  // the classic 6 x 13 pixels at 96 dots per inch.
  int pts = pointSize > 0 ? pointSize : 9;
  int cy = (pts * 96 + 36) / 72 + 1;
  int cx = (cy * 6 + 6) / 13;
  return SIZE{std::max(cx, 1), std::max(cy, 1)};
}

bool MapDialogRect(HWND dlg, RECT& r) {
  auto d = Data(dlg);
  if (!d || !IsWindow(dlg)) return false;
  SIZE b = DialogBaseUnits(d->pointSize);
  r.left = r.left * b.cx / 4;
  r.right = r.right * b.cx / 4;
  r.top = r.top * b.cy / 8;
  r.bottom = r.bottom * b.cy / 8;
  return true;
}

bool SetDlgItemText(HWND dlg, int id, std::string_view text) {
  HWND c = GetDlgItem(dlg, id);
  return c && SetWindowText(c, text);
}

std::string GetDlgItemText(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? GetWindowText(c) : std::string();
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM w, LPARAM l) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessage(c, msg, w, l) : 0;
}

bool CanRegDialog() {
  auto& v = Modeless();
  std::erase_if(v, [](HWND h) { return !IsWindow(h); });
  return static_cast<int>(v.size()) < kMaxModelessDialogs;
}

bool RegDialog(HWND dlg) {
  if (!IsWindow(dlg) || !CanRegDialog()) return false;
  auto& v = Modeless();
  if (std::find(v.begin(), v.end(), dlg) == v.end()) v.push_back(dlg);
  return true;
}

bool DeregDialog(HWND dlg) {
  auto& v = Modeless();
  auto it = std::find(v.begin(), v.end(), dlg);
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

bool IsModelessDialogMessage(MSG& m) {
  std::vector<HWND> v = Modeless();  // a dialog may leave the list while it handles the key
  for (HWND h : v)
    if (IsWindow(h) && IsWindowVisible(h) && IsDialogMessage(h, m)) return true;
  return false;
}

namespace {
// Whether an item of `dlg`, or of a visible dialog inside it, marks the letter.
bool MarkedInside(HWND dlg, char ch) {
  if (DlgMnemonicItem(dlg, ch)) return true;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) && (IsDialogWindow(c) || GetWindow(c, GW_CHILD)) && MarkedInside(c, ch)) return true;
  return false;
}
}  // namespace

bool ModelessDialogKeepsKey(const MSG& m) {
  if (!m.hwnd) return false;
  HWND owner = 0;
  for (HWND h : Modeless())
    if (IsWindow(h) && IsWindowVisible(h) && (m.hwnd == h || IsChild(h, m.hwnd))) owner = h;
  if (!owner) return false;
  if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return true;
  const int vk = static_cast<int>(m.wParam);
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = m.message == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
  const bool function = vk >= VK_F1 && vk <= VK_F1 + 23;
  if (!ctrl && !alt && !function) return true;
  // The item with the focus: a text entry (an edit, or a combo box's edit) keeps its editing keys.
  const bool inCombo = IsClass(m.hwnd, "COMBOBOX") || IsClass(GetParent(m.hwnd), "COMBOBOX");
  const bool entry = inCombo || IsClass(m.hwnd, "EDIT") || (DlgCode(m.hwnd, m.wParam, nullptr) & DLGC_HASSETSEL);
  const bool move = vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_HOME || vk == VK_END;
  if (entry && ctrl && !alt &&
      (vk == 'C' || vk == 'X' || vk == 'V' || vk == 'Z' || vk == 'Y' || vk == 'A' || vk == VK_INSERT ||
       vk == VK_DELETE || vk == VK_BACK || move))
    return true;
  if (inCombo && ((vk == VK_F4 && !ctrl && !alt) || (alt && !ctrl && (vk == VK_UP || vk == VK_DOWN)))) return true;
  // Alt with a letter or digit that an item marks, on the dialog or a dialog inside it (a page of a folder).
  return alt && !ctrl && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) &&
         MarkedInside(owner, static_cast<char>(vk));
}

int ModalDialogDepth() { return ModalDepth(); }

}  // namespace kv::win
