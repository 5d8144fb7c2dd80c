// Message boxes: the button sets of the type word, the owner kept disabled while a box is up, and the
// hand-over to the backend that shows it.
#include "platform/win/msgbox.h"

#include <algorithm>
#include <functional>
#include <string>

#include "platform/win/backend.h"
#include "platform/win/ctl_internal.h"
#include "platform/win/dlg.h"
#include "platform/win/window.h"

namespace kv::win {

std::vector<int> MessageBoxButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {};
  }
}

int MessageBoxDefaultAnswer(UINT type) {
  std::vector<int> b = MessageBoxButtons(type);
  if (b.empty()) return 0;
  std::size_t i = (type & MB_DEFMASK) >> 8;
  return i < b.size() ? b[i] : b[0];
}

int MessageBoxEscapeAnswer(UINT type) {
  std::vector<int> b = MessageBoxButtons(type);
  if (std::find(b.begin(), b.end(), IDCANCEL) != b.end()) return IDCANCEL;
  if (std::find(b.begin(), b.end(), IDNO) != b.end()) return IDNO;
  if (b.size() == 1) return b[0];
  return MessageBoxDefaultAnswer(type);
}

namespace {

std::function<std::string(int)>& ButtonLabels() {
  static std::function<std::string(int)> labels;
  return labels;
}

std::string ButtonText(int id) {
  if (ButtonLabels())
    if (std::string own = ButtonLabels()(id); !own.empty()) return own;
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "";
  }
}

struct BoxRun {
  std::vector<int> buttons;
  int escape = IDCANCEL;
  int defId = IDOK;
};

// The box's size comes from an estimate of the text; a line of wide letters can wrap where the estimate
// did not expect it, and a word longer than a line (a file's path) cannot wrap at all. The text is measured
// in its own font: when a word is wider than the text's room the box widens to hold it (up to 1000 pixels),
// and when its lines need more room the text, the buttons below it and the box grow by that much, so no
// line is cut off.
void FitText(HWND dlg) {
  HWND text = GetWindow(dlg, GW_CHILD);
  RECT rc;
  if (!text || !GetClientRect(text, rc)) return;
  HDC dc = GetDC(text);
  gdi::HGDIOBJ old = gdi::SelectObject(dc, ctl::FontOr(HandleFrom<gdi::HFONT>(SendMessage(text, WM_GETFONT, 0, 0))));
  const std::string all = GetWindowText(text);
  RECT need{0, 0, rc.right, 0};
  gdi::DrawText(dc, all, need, gdi::DT_LEFT | gdi::DT_WORDBREAK | gdi::DT_CALCRECT);
  const int wider = std::clamp(need.right - rc.right, 0, std::max(0, 1000 - rc.right));
  if (wider > 0) {
    need = RECT{0, 0, rc.right + wider, 0};
    gdi::DrawText(dc, all, need, gdi::DT_LEFT | gdi::DT_WORDBREAK | gdi::DT_CALCRECT);
  }
  gdi::SelectObject(dc, old);
  ReleaseDC(text, dc);
  const int grow = std::max(0, need.bottom - rc.bottom);
  if (grow <= 0 && wider <= 0) return;
  auto moveBy = [dlg](HWND h, int dx, int dy, int dw, int dh) {
    RECT r;
    GetWindowRect(h, r);
    POINT p{r.left, r.top};
    if (GetParent(h) == dlg) ScreenToClient(dlg, p);
    MoveWindow(h, p.x + dx, p.y + dy, r.right - r.left + dw, r.bottom - r.top + dh, true);
  };
  moveBy(text, 0, 0, wider, grow);
  for (HWND c = GetWindow(text, GW_HWNDNEXT); c; c = GetWindow(c, GW_HWNDNEXT)) moveBy(c, wider / 2, grow, 0, 0);
  moveBy(dlg, -wider / 2, -grow / 2, wider, grow);
}

LRESULT BoxProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
  auto* run = reinterpret_cast<BoxRun*>(GetDialogParam(dlg));
  switch (msg) {
    case WM_INITDIALOG:
      FitText(dlg);
      // The default button takes the focus, so Enter and Space both choose it.
      if (HWND b = GetDlgItem(dlg, run->defId)) SetFocus(b);
      SendMessage(dlg, DM_SETDEFID, static_cast<WPARAM>(run->defId), 0);
      return 0;
    case WM_COMMAND: {
      int id = LOWORD(w);
      // Esc and the close box send IDCANCEL, which a box without Cancel takes as its Esc answer.
      if (id == IDCANCEL && std::find(run->buttons.begin(), run->buttons.end(), IDCANCEL) == run->buttons.end())
        id = run->escape;
      if (std::find(run->buttons.begin(), run->buttons.end(), id) != run->buttons.end()) EndDialog(dlg, id);
      return 1;
    }
    default: return 0;
  }
}

// The window a box without an owner belongs to: the program's active window, when it is on the screen. A
// box of its own would be free to open behind the frame, which then looks frozen.
HWND ActiveOwner() {
  HWND active = GetActiveWindow();
  return active && IsWindow(active) && IsWindowVisible(active) ? active : HWND{};
}

}  // namespace

void SetMessageBoxButtonLabels(std::function<std::string(int nId)> labels) { ButtonLabels() = std::move(labels); }

int RunMessageBoxDialog(const MessageBoxCall& call) {
  BoxRun run;
  run.buttons = MessageBoxButtons(call.type);
  if (run.buttons.empty()) return 0;
  run.escape = MessageBoxEscapeAnswer(call.type);
  run.defId = MessageBoxDefaultAnswer(call.type);
  // The text's size in dialog units: an average character is 4 units wide and a line 8 high; a double-byte
  // character counts as its two bytes, about its width. Long lines wrap at 60 characters.
  constexpr int kWrap = 60;
  int widest = 0, lines = 0;
  std::size_t start = 0;
  std::string text = call.text;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    std::size_t len = (nl == std::string::npos ? text.size() : nl) - start;
    if (len && text[start + len - 1] == '\r') --len;
    widest = std::max(widest, static_cast<int>(std::min<std::size_t>(len, kWrap)));
    lines += std::max(1, static_cast<int>((len + kWrap - 1) / kWrap));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  const int n = static_cast<int>(run.buttons.size());
  const int bw = 50, bh = 14, gap = 6, margin = 10;
  int textW = std::max(widest * 4 + 8, 80);
  int width = std::max(textW + 2 * margin, n * bw + (n - 1) * gap + 2 * margin);
  int textH = lines * 8 + 2;
  int height = margin + textH + margin + bh + margin;
  DlgTemplate t;
  t.caption = call.caption;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
  t.cx = width;
  t.cy = height;
  t.items.push_back(DlgItemTemplate{"STATIC", call.text, IDC_STATIC, WS_VISIBLE | SS_LEFT, 0, margin, margin,
                                    width - 2 * margin, textH, 0, {}});
  int x = (width - (n * bw + (n - 1) * gap)) / 2;
  for (int id : run.buttons) {
    DWORD style = WS_VISIBLE | WS_TABSTOP | (id == run.defId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (id == run.buttons.front()) style |= WS_GROUP;
    t.items.push_back(DlgItemTemplate{"BUTTON", ButtonText(id), id, style, 0, x, height - margin - bh, bw, bh, 0, {}});
    x += bw + gap;
  }
  HWND owner = call.owner && IsWindow(call.owner) ? GetAncestorTopLevel(call.owner) : 0;
  LRESULT r = DialogBoxIndirectParam(t, owner, BoxProc, reinterpret_cast<LPARAM>(&run));
  if (r == kDialogFailed || r == 0) return run.escape;
  return static_cast<int>(r);
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
  if (MessageBoxButtons(type).empty()) return 0;
  // A task-modal box is asked from outside our windows (a desktop dialog) and stays ownerless.
  if (!owner && !(type & MB_TASKMODAL)) owner = ActiveOwner();
  MessageBoxCall call{owner, std::string(text), std::string(caption), type, 0};
  // The box is modal to the owner's top-level window.
  HWND top = owner && IsWindow(owner) ? GetAncestorTopLevel(owner) : 0;
  bool reenable = top && IsWindowEnabled(top);
  if (reenable) EnableWindow(top, false);
  int answer = CurrentBackend().ShowMessageBox(call);
  if (reenable && IsWindow(top)) EnableWindow(top, true);
  return answer;
}

bool MessageBeep(UINT type) {
  CurrentBackend().Beep(type);
  return true;
}

}  // namespace kv::win
