// The EDIT class: single- and multi-line text entry over CP949 bytes. Offsets in every message are byte
// offsets; the caret and the selection never stop inside a double-byte character. Lines of a multi-line
// edit are separated by "\r\n" in the text.
//
// Implemented:
//   styles    ES_LEFT, ES_CENTER, ES_RIGHT, ES_MULTILINE, ES_UPPERCASE, ES_LOWERCASE, ES_PASSWORD,
//             ES_AUTOHSCROLL, ES_READONLY, ES_WANTRETURN, ES_NUMBER, ES_NOHIDESEL
//   messages  EM_GETSEL, EM_SETSEL, EM_GETRECT, EM_SETRECT, EM_SETRECTNP, EM_SCROLLCARET, EM_GETMODIFY,
//             EM_SETMODIFY, EM_GETLINECOUNT, EM_LINEINDEX, EM_LINELENGTH, EM_REPLACESEL, EM_GETLINE,
//             EM_LIMITTEXT, EM_GETLIMITTEXT, EM_CANUNDO, EM_UNDO, WM_UNDO, EM_EMPTYUNDOBUFFER,
//             EM_LINEFROMCHAR, EM_GETFIRSTVISIBLELINE, EM_SETREADONLY, EM_SETPASSWORDCHAR,
//             EM_GETPASSWORDCHAR, WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, WM_CUT, WM_COPY, WM_PASTE,
//             WM_CLEAR, WM_CHAR (double-byte characters as lead and trail), WM_IME_CHAR, WM_KEYDOWN (arrows,
//             Home, End, Delete, Shift+Delete, Ctrl/Shift+Insert, the Hangul key), WM_GETDLGCODE,
//             WM_SETFOCUS, WM_KILLFOCUS, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
//             WM_SETFONT, WM_GETFONT, WM_ENABLE, WM_PAINT, WM_ERASEBKGND, the input-method messages
//             WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION (Hangul in progress is
//             shown in place, selected)
//   notices   EN_SETFOCUS, EN_KILLFOCUS, EN_UPDATE, EN_CHANGE, EN_MAXTEXT
//             word wrap of a multi-line edit without ES_AUTOHSCROLL (line messages count wrapped lines)
// Not yet:    scroll bars of the edit
//             (WS_VSCROLL/WS_HSCROLL are drawn by the frame but not driven), EN_HSCROLL/EN_VSCROLL,
//             ES_AUTOVSCROLL, ES_OEMCONVERT, Ctrl+arrow word moves, the context menu, margins
//             (EM_SETMARGINS), EM_POSFROMCHAR/EM_CHARFROMPOS.
//
// A password edit never gives its text away through the clipboard: WM_COPY and WM_CUT do nothing there.
#include <algorithm>

#include "platform/sys/cp949.h"
#include "platform/win/clipboard.h"
#include "platform/win/ctl_internal.h"
#include "platform/win/ime_imm.h"

namespace kv::win::ctl {
namespace {

constexpr std::size_t kDefaultLimit = 32767;
constexpr std::size_t kMaxLimit = 0x7FFFFFFE;

struct Edit {
  std::string text;
  std::size_t anchor = 0, caret = 0;  // the selection runs between them; the caret is where typing goes
  std::size_t limit = kDefaultLimit;
  bool modified = false;
  bool readOnly = false;
  char passwordChar = 0;
  // Undo keeps the whole text and selection before the last change; undoing twice redoes.
  bool canUndo = false;
  std::string undoText;
  std::size_t undoAnchor = 0, undoCaret = 0;
  unsigned char pendingLead = 0;  // first byte of a double-byte character typed as two WM_CHARs
  // The Hangul in progress sits in the text at [compStart, compStart + compLen), selected.
  std::size_t compStart = 0, compLen = 0;
  bool focused = false;
  bool tracking = false;  // mouse selection under way
  gdi::HFONT font = 0;
  RECT format;            // the formatting rectangle (client coordinates)
  bool formatSet = false;
  int firstLine = 0;      // first visible line (multi-line)
  int xOffset = 0;        // horizontal scroll in pixels
};
StateTable<Edit> states;

bool Multi(HWND h) { return StyleOf(h) & ES_MULTILINE; }

// ---- CP949 character boundaries ----

// The start of the character that holds byte pos (pos itself when it starts one or is the end).
std::size_t CharStart(const std::string& t, std::size_t pos) {
  std::size_t i = 0;
  while (i < pos && i < t.size()) {
    std::size_t step = sys::IsCp949LeadByte(static_cast<unsigned char>(t[i])) && i + 1 < t.size() ? 2 : 1;
    if (i + step > pos) return i;
    i += step;
  }
  return std::min(pos, t.size());
}
std::size_t NextChar(const std::string& t, std::size_t pos) {
  if (pos >= t.size()) return t.size();
  if (t[pos] == '\r' && pos + 1 < t.size() && t[pos + 1] == '\n') return pos + 2;
  return sys::IsCp949LeadByte(static_cast<unsigned char>(t[pos])) && pos + 1 < t.size() ? pos + 2 : pos + 1;
}
std::size_t PrevChar(const std::string& t, std::size_t pos) {
  if (pos == 0) return 0;
  if (pos >= 2 && t[pos - 2] == '\r' && t[pos - 1] == '\n') return pos - 2;
  return CharStart(t, pos - 1);
}
// The longest head of s that fits n bytes without splitting a character.
std::size_t FitBytes(const std::string& s, std::size_t n) { return n >= s.size() ? s.size() : CharStart(s, n); }

// ---- lines ----
struct Line {
  std::size_t start, end;  // end excludes the "\r\n"
  bool soft = false;       // broken by the wrap, not by "\r\n": the caret at `end` is on the next line
};
std::vector<Line> HardLines(const Edit& e, bool multi) {
  std::vector<Line> out;
  if (!multi) return {Line{0, e.text.size()}};
  std::size_t s = 0;
  for (;;) {
    std::size_t n = e.text.find("\r\n", s);
    if (n == std::string::npos) {
      out.push_back({s, e.text.size()});
      return out;
    }
    out.push_back({s, n});
    s = n + 2;
  }
}
int LineOf(const std::vector<Line>& lines, std::size_t pos) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (pos < lines[i].end || (pos == lines[i].end && !lines[i].soft)) return static_cast<int>(i);
  return static_cast<int>(lines.size()) - 1;
}
std::vector<Line> Lines(HWND h, const Edit& e);

// ---- geometry ----
RECT FormatRect(HWND h, const Edit& e) {
  if (e.formatSet) return e.format;
  RECT rc;
  GetClientRect(h, rc);
  return RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
}
std::string Shown(const Edit& e, std::string_view s) {
  if (!e.passwordChar) return std::string(s);
  std::string out;
  for (std::size_t i = 0; i < s.size(); i = NextChar(std::string(s), i)) out += e.passwordChar;
  return out;
}
struct Measure {
  HWND h;
  HDC dc;
  gdi::HGDIOBJ old;
  Measure(HWND hwnd, const Edit& e) : h(hwnd), dc(GetDC(hwnd)), old(gdi::SelectObject(dc, FontOr(e.font))) {}
  ~Measure() {
    gdi::SelectObject(dc, old);
    ReleaseDC(h, dc);
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;
  int Width(std::string_view s) const {
    gdi::SIZE sz;
    gdi::GetTextExtentPoint32(dc, s, sz);
    return sz.cx;
  }
  int LineHeight() const {
    gdi::TEXTMETRIC tm;
    gdi::GetTextMetrics(dc, tm);
    return std::max(tm.tmHeight, 1);
  }
};
// The lines as shown. A multi-line edit without horizontal scrolling wraps a line that is wider than the
// formatting rectangle after its last blank that fits, or between two characters when it has none.
std::vector<Line> Lines(HWND h, const Edit& e) {
  std::vector<Line> hard = HardLines(e, Multi(h));
  if (!Multi(h) || (StyleOf(h) & (ES_AUTOHSCROLL | WS_HSCROLL))) return hard;
  int width = FormatRect(h, e).Width();
  if (width <= 0) return hard;
  Measure m(h, e);
  std::vector<Line> out;
  std::string_view all(e.text);
  for (const Line& ln : hard) {
    std::size_t s = ln.start;
    for (;;) {
      int x = 0;
      std::size_t i = s, afterBlank = std::string::npos;
      while (i < ln.end) {
        std::size_t next = std::min(NextChar(e.text, i), ln.end);
        int cw = m.Width(Shown(e, all.substr(i, next - i)));
        if (x + cw > width && i > s) break;
        x += cw;
        if (e.text[i] == ' ') afterBlank = next;
        i = next;
      }
      if (i >= ln.end) {
        out.push_back({s, ln.end, false});
        break;
      }
      std::size_t cut = afterBlank != std::string::npos && afterBlank > s ? afterBlank : i;
      out.push_back({s, cut, true});
      s = cut;
    }
  }
  return out;
}

int LineX(HWND h, const Edit& e, const Measure& m, const Line& ln, const RECT& fr) {
  DWORD st = StyleOf(h);
  int width = m.Width(Shown(e, std::string_view(e.text).substr(ln.start, ln.end - ln.start)));
  if (st & ES_RIGHT) return fr.right - width;
  if (st & ES_CENTER) return fr.left + (fr.Width() - width) / 2;
  return fr.left - e.xOffset;
}
// The caret's pixel position.
POINT CaretPoint(HWND h, const Edit& e) {
  Measure m(h, e);
  RECT fr = FormatRect(h, e);
  auto lines = Lines(h, e);
  int li = LineOf(lines, e.caret);
  const Line& ln = lines[li];
  int x = LineX(h, e, m, ln, fr) + m.Width(Shown(e, std::string_view(e.text).substr(ln.start, e.caret - ln.start)));
  return POINT{x, fr.top + (li - e.firstLine) * m.LineHeight()};
}
// The byte offset nearest a client point.
std::size_t OffsetAt(HWND h, const Edit& e, POINT p) {
  Measure m(h, e);
  RECT fr = FormatRect(h, e);
  auto lines = Lines(h, e);
  int li = std::clamp(e.firstLine + (p.y - fr.top) / m.LineHeight(), 0, static_cast<int>(lines.size()) - 1);
  const Line& ln = lines[li];
  int x0 = LineX(h, e, m, ln, fr);
  std::size_t best = ln.start;
  int bestDist = std::abs(p.x - x0);
  for (std::size_t i = NextChar(e.text, ln.start); i <= ln.end; i = NextChar(e.text, i)) {
    int x = x0 + m.Width(Shown(e, std::string_view(e.text).substr(ln.start, i - ln.start)));
    if (std::abs(p.x - x) < bestDist) {
      best = i;
      bestDist = std::abs(p.x - x);
    }
    if (i == e.text.size()) break;
  }
  return best;
}

void ScrollToCaret(HWND h, Edit& e) {
  Measure m(h, e);
  RECT fr = FormatRect(h, e);
  auto lines = Lines(h, e);
  int li = LineOf(lines, e.caret);
  int visible = std::max(1, fr.Height() / m.LineHeight());
  if (li < e.firstLine) e.firstLine = li;
  if (li >= e.firstLine + visible) e.firstLine = li - visible + 1;
  if (!(StyleOf(h) & (ES_CENTER | ES_RIGHT))) {
    const Line& ln = lines[li];
    int x = m.Width(Shown(e, std::string_view(e.text).substr(ln.start, e.caret - ln.start)));
    if (x - e.xOffset > fr.Width() - 1) e.xOffset = x - fr.Width() * 3 / 4;
    if (x < e.xOffset) e.xOffset = std::max(0, x - fr.Width() / 4);
  }
}

void UpdateCaret(HWND h, Edit& e) {
  if (!e.focused) return;
  ScrollToCaret(h, e);
  POINT p = CaretPoint(h, e);
  SetCaretPos(p.x, p.y);
}

void Redraw(HWND h, Edit& e) {
  InvalidateRect(h, nullptr, true);
  UpdateCaret(h, e);
}

// ---- changes ----
void SaveUndo(Edit& e) {
  e.canUndo = true;
  e.undoText = e.text;
  e.undoAnchor = e.anchor;
  e.undoCaret = e.caret;
}

std::string Fold(HWND h, std::string s) {
  DWORD st = StyleOf(h);
  if (!(st & (ES_UPPERCASE | ES_LOWERCASE))) return s;
  // Only single bytes change: a trail byte may look like an ASCII letter.
  for (std::size_t i = 0; i < s.size(); i = NextChar(s, i)) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (sys::IsCp949LeadByte(b)) continue;
    if ((st & ES_UPPERCASE) && b >= 'a' && b <= 'z') s[i] = static_cast<char>(b - 32);
    if ((st & ES_LOWERCASE) && b >= 'A' && b <= 'Z') s[i] = static_cast<char>(b + 32);
  }
  return s;
}

// Replaces the selection with s, within the limit: what does not fit is dropped at a character boundary and
// the parent hears EN_MAXTEXT. Answers whether the text changed.
bool ReplaceSelection(HWND h, Edit& e, std::string s, bool undoable, bool notify) {
  std::size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
  s = Fold(h, std::move(s));
  std::size_t room = e.limit > e.text.size() - (b - a) ? e.limit - (e.text.size() - (b - a)) : 0;
  bool truncated = false;
  if (s.size() > room) {
    s.resize(FitBytes(s, room));
    truncated = true;
  }
  if (s.empty() && a == b) {
    if (truncated && notify) NotifyParent(h, EN_MAXTEXT);
    return false;
  }
  if (undoable) SaveUndo(e);
  e.text.replace(a, b - a, s);
  e.anchor = e.caret = a + s.size();
  e.modified = true;
  Redraw(h, e);
  if (notify) {
    if (truncated) NotifyParent(h, EN_MAXTEXT);
    NotifyParent(h, EN_UPDATE);
    NotifyParent(h, EN_CHANGE);
  }
  return true;
}

// Replaces the selection by typed text, refused on a read-only edit.
void Type(HWND h, Edit& e, std::string s) {
  if (e.readOnly) return;
  if ((StyleOf(h) & ES_NUMBER) && std::any_of(s.begin(), s.end(), [](char c) { return c < '0' || c > '9'; })) return;
  ReplaceSelection(h, e, std::move(s), true, true);
}

void SetSelection(HWND h, Edit& e, std::size_t anchor, std::size_t caret) {
  e.anchor = CharStart(e.text, std::min(anchor, e.text.size()));
  e.caret = CharStart(e.text, std::min(caret, e.text.size()));
  Redraw(h, e);
}

void MoveCaret(HWND h, Edit& e, std::size_t to, bool extend) {
  e.caret = to;
  if (!extend) e.anchor = to;
  Redraw(h, e);
}

std::string Selected(const Edit& e) {
  std::size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
  return e.text.substr(a, b - a);
}

bool Copy(HWND h, Edit& e) {
  if (e.passwordChar) return false;
  std::string s = Selected(e);
  if (s.empty() || !OpenClipboard(h)) return false;
  EmptyClipboard();
  SetClipboardText(s);
  CloseClipboard();
  return true;
}

void Paste(HWND h, Edit& e) {
  if (e.readOnly || !OpenClipboard(h)) return;
  auto t = GetClipboardText();
  CloseClipboard();
  if (!t) return;
  std::string s = *t;
  // A single-line edit takes the text up to the first line break.
  if (!Multi(h)) s = s.substr(0, s.find_first_of("\r\n"));
  Type(h, e, std::move(s));
}

void Clear(HWND h, Edit& e) {
  if (e.readOnly || e.anchor == e.caret) return;
  ReplaceSelection(h, e, "", true, true);
}

// ---- input method ----
void CompositionChanged(HWND h, Edit& e) {
  if (e.readOnly) return;
  HIMC imc = ImmGetContext(h);
  std::string comp;
  if (LONG_PTR n = ImmGetCompositionStringA(imc, GCS_COMPSTR, nullptr, 0); n > 0) {
    comp.resize(static_cast<std::size_t>(n));
    ImmGetCompositionStringA(imc, GCS_COMPSTR, comp.data(), static_cast<DWORD>(n));
  }
  ImmReleaseContext(h, imc);
  bool fresh = e.compLen == 0;
  if (fresh) {
    // A new syllable replaces the selection.
    std::size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
    e.anchor = e.compStart = a;
    e.caret = b;
  } else {
    e.anchor = e.compStart;
    e.caret = std::min(e.compStart + e.compLen, e.text.size());
  }
  ReplaceSelection(h, e, comp, fresh, true);
  e.compLen = e.caret - e.compStart;
  // The syllable in progress stays selected, as the Korean input method shows it.
  e.anchor = e.compStart;
  Redraw(h, e);
}

void DropComposition(HWND h, Edit& e) {
  if (e.compLen == 0) return;
  e.anchor = e.compStart;
  e.caret = std::min(e.compStart + e.compLen, e.text.size());
  e.compLen = 0;
  ReplaceSelection(h, e, "", false, false);
}

// ---- keys ----
void KeyDown(HWND h, Edit& e, int vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  auto lines = Lines(h, e);
  int li = LineOf(lines, e.caret);
  switch (vk) {
    case VK_LEFT:
      if (!shift && e.anchor != e.caret) MoveCaret(h, e, std::min(e.anchor, e.caret), false);
      else MoveCaret(h, e, PrevChar(e.text, e.caret), shift);
      break;
    case VK_RIGHT:
      if (!shift && e.anchor != e.caret) MoveCaret(h, e, std::max(e.anchor, e.caret), false);
      else MoveCaret(h, e, NextChar(e.text, e.caret), shift);
      break;
    case VK_HOME: MoveCaret(h, e, ctrl ? 0 : lines[li].start, shift); break;
    case VK_END: MoveCaret(h, e, ctrl ? e.text.size() : lines[li].end, shift); break;
    case VK_UP:
    case VK_DOWN: {
      if (!Multi(h)) {
        MoveCaret(h, e, vk == VK_UP ? PrevChar(e.text, e.caret) : NextChar(e.text, e.caret), shift);
        break;
      }
      int to = li + (vk == VK_UP ? -1 : 1);
      if (to < 0 || to >= static_cast<int>(lines.size())) break;
      POINT p = CaretPoint(h, e);
      Measure m(h, e);
      p.y += (to - li) * m.LineHeight();
      MoveCaret(h, e, OffsetAt(h, e, p), shift);
      break;
    }
    case VK_DELETE:
      if (shift) {
        SendMessage(h, WM_CUT);
      } else if (!e.readOnly) {
        if (e.anchor == e.caret) e.caret = NextChar(e.text, e.caret);
        Clear(h, e);
      }
      break;
    case VK_INSERT:
      if (ctrl) SendMessage(h, WM_COPY);
      else if (shift) SendMessage(h, WM_PASTE);
      break;
    default: break;
  }
}

void Char(HWND h, Edit& e, unsigned ch) {
  if (e.pendingLead) {
    std::string s{static_cast<char>(e.pendingLead), static_cast<char>(ch)};
    e.pendingLead = 0;
    Type(h, e, s);
    return;
  }
  switch (ch) {
    case 3: SendMessage(h, WM_COPY); return;    // Ctrl+C
    case 22: SendMessage(h, WM_PASTE); return;  // Ctrl+V
    case 24: SendMessage(h, WM_CUT); return;    // Ctrl+X
    case 26: SendMessage(h, WM_UNDO); return;   // Ctrl+Z
    case '\b':
      if (e.readOnly) return;
      if (e.anchor == e.caret) e.anchor = PrevChar(e.text, e.caret);
      Clear(h, e);
      return;
    case '\r':
      if (Multi(h)) Type(h, e, "\r\n");
      return;
    case '\t':
      if (Multi(h)) Type(h, e, "\t");
      return;
    default: break;
  }
  if (ch < 0x20 || ch > 0xFF) return;
  if (sys::IsCp949LeadByte(static_cast<unsigned char>(ch))) {
    e.pendingLead = static_cast<unsigned char>(ch);
    return;
  }
  Type(h, e, std::string(1, static_cast<char>(ch)));
}

// ---- painting ----
void Paint(HWND h, Edit& e) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, ps);
  if (!dc) {
    EndPaint(h, ps);
    return;
  }
  bool enabled = IsWindowEnabled(h);
  gdi::HBRUSH bg = ControlColors(h, dc, e.readOnly || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  RECT rc;
  GetClientRect(h, rc);
  if (bg) gdi::FillRect(dc, rc, bg);
  if (!enabled) gdi::SetTextColor(dc, gdi::GetSysColor(gdi::COLOR_GRAYTEXT));
  gdi::HGDIOBJ oldFont = gdi::SelectObject(dc, FontOr(e.font));
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  RECT fr = FormatRect(h, e);
  gdi::IntersectClipRect(dc, fr.left, fr.top, fr.right, fr.bottom);
  {
    Measure m(h, e);
    int lh = m.LineHeight();
    auto lines = Lines(h, e);
    std::size_t sa = std::min(e.anchor, e.caret), sb = std::max(e.anchor, e.caret);
    bool showSel = sa != sb && (e.focused || (StyleOf(h) & ES_NOHIDESEL));
    for (int li = e.firstLine; li < static_cast<int>(lines.size()); ++li) {
      int y = fr.top + (li - e.firstLine) * lh;
      if (y >= fr.bottom) break;
      const Line& ln = lines[li];
      int x = LineX(h, e, m, ln, fr);
      std::string_view all(e.text);
      gdi::TextOut(dc, x, y, Shown(e, all.substr(ln.start, ln.end - ln.start)));
      std::size_t a = std::max(sa, ln.start), b = std::min(sb, ln.end);
      if (showSel && a < b) {
        int x1 = x + m.Width(Shown(e, all.substr(ln.start, a - ln.start)));
        int x2 = x1 + m.Width(Shown(e, all.substr(a, b - a)));
        gdi::FillRect(dc, RECT{x1, y, x2, y + lh}, gdi::GetSysColorBrush(gdi::COLOR_HIGHLIGHT));
        COLORREF old = gdi::SetTextColor(dc, gdi::GetSysColor(gdi::COLOR_HIGHLIGHTTEXT));
        gdi::TextOut(dc, x1, y, Shown(e, all.substr(a, b - a)));
        gdi::SetTextColor(dc, old);
      }
    }
  }
  gdi::SelectObject(dc, oldFont);
  EndPaint(h, ps);
}

LRESULT EditProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Edit* ep = states.Find(h);
  if (!ep && msg != WM_NCCREATE) return msg == WM_NCDESTROY ? 0 : DefWindowProc(h, msg, w, l);
  switch (msg) {
    case WM_NCCREATE: {
      Edit& e = states.Make(h);
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
      DWORD st = cs ? cs->style : 0;
      e.readOnly = st & ES_READONLY;
      if (st & ES_PASSWORD && !(st & ES_MULTILINE)) e.passwordChar = '*';
      // The text lives here; the window record's copy is never read.
      if (cs && cs->lpszName) e.text = cs->lpszName;
      e.caret = e.anchor = 0;
      return 1;
    }
    case WM_NCDESTROY:
      states.Drop(h);
      return 0;
    default: break;
  }
  Edit& e = *ep;
  switch (msg) {
    case WM_GETDLGCODE: return Multi(h) ? (DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS)
                                        : (DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    case WM_SETTEXT: {
      ImeComplete(h);
      e.compLen = 0;
      const char* s = reinterpret_cast<const char*>(l);
      e.text = Fold(h, s ? s : "");
      e.anchor = e.caret = 0;
      e.canUndo = false;
      e.modified = false;
      e.firstLine = e.xOffset = 0;
      Redraw(h, e);
      if (!Multi(h)) {
        NotifyParent(h, EN_UPDATE);
        NotifyParent(h, EN_CHANGE);
      }
      return 1;
    }
    case WM_GETTEXT: {
      if (w == 0 || !l) return 0;
      std::size_t n = FitBytes(e.text, static_cast<std::size_t>(w) - 1);
      char* buf = reinterpret_cast<char*>(l);
      e.text.copy(buf, n);
      buf[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e.text.size());
    case EM_GETSEL: {
      std::size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
      if (w) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(a);
      if (l) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(b);
      return MAKELPARAM(static_cast<int>(std::min<std::size_t>(a, 0xFFFF)), static_cast<int>(std::min<std::size_t>(b, 0xFFFF)));
    }
    case EM_SETSEL: {
      // -1 as start removes the selection; a negative end or one past the text means the end; a start past
      // the end clamps to the end too.
      auto start = static_cast<std::intptr_t>(static_cast<int>(w));
      auto end = static_cast<std::intptr_t>(static_cast<int>(l));
      if (start == -1) {
        SetSelection(h, e, e.caret, e.caret);
        return 0;
      }
      std::size_t n = e.text.size();
      std::size_t a = start < 0 ? n : std::min<std::size_t>(static_cast<std::size_t>(start), n);
      std::size_t b = end < 0 ? n : std::min<std::size_t>(static_cast<std::size_t>(end), n);
      SetSelection(h, e, a, b);
      return 0;
    }
    case EM_GETRECT:
      if (l) *reinterpret_cast<RECT*>(l) = FormatRect(h, e);
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (l) {
        e.format = *reinterpret_cast<const RECT*>(l);
        e.formatSet = true;
      } else {
        e.formatSet = false;
      }
      if (msg == EM_SETRECT) Redraw(h, e);
      return 0;
    case EM_SCROLLCARET:
      ScrollToCaret(h, e);
      InvalidateRect(h, nullptr, true);
      return 1;
    case EM_GETMODIFY: return e.modified;
    case EM_SETMODIFY:
      e.modified = w != 0;
      return 0;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(Lines(h, e).size());
    case EM_LINEINDEX: {
      auto lines = Lines(h, e);
      int li = static_cast<int>(w) == -1 ? LineOf(lines, e.caret) : static_cast<int>(w);
      if (li < 0 || li >= static_cast<int>(lines.size())) return -1;
      return static_cast<LRESULT>(lines[li].start);
    }
    case EM_LINEFROMCHAR: {
      auto lines = Lines(h, e);
      std::size_t pos = static_cast<int>(w) == -1 ? std::min(e.anchor, e.caret) : std::min<std::size_t>(w, e.text.size());
      return LineOf(lines, pos);
    }
    case EM_LINELENGTH: {
      auto lines = Lines(h, e);
      if (static_cast<int>(w) == -1) {
        // The unselected rest of the lines the selection touches.
        std::size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
        const Line& la = lines[LineOf(lines, a)];
        const Line& lb = lines[LineOf(lines, b)];
        return static_cast<LRESULT>((a - la.start) + (lb.end - b));
      }
      const Line& ln = lines[LineOf(lines, std::min<std::size_t>(w, e.text.size()))];
      return static_cast<LRESULT>(ln.end - ln.start);
    }
    case EM_GETLINE: {
      // The buffer's first WORD holds its size; the line is copied without a terminator.
      if (!l) return 0;
      auto lines = Lines(h, e);
      int li = Multi(h) ? static_cast<int>(w) : 0;
      if (li < 0 || li >= static_cast<int>(lines.size())) return 0;
      char* buf = reinterpret_cast<char*>(l);
      std::size_t cap = static_cast<unsigned char>(buf[0]) | (static_cast<unsigned char>(buf[1]) << 8);
      const Line& ln = lines[li];
      std::size_t n = std::min(cap, ln.end - ln.start);
      e.text.copy(buf, n, ln.start);
      return static_cast<LRESULT>(n);
    }
    case EM_REPLACESEL: {
      const char* s = reinterpret_cast<const char*>(l);
      ReplaceSelection(h, e, s ? s : "", w != 0, true);
      return 0;
    }
    case EM_LIMITTEXT: {
      // 0 lifts the limit. A text already longer stays as it is.
      e.limit = w == 0 ? kMaxLimit : std::min<std::size_t>(w, kMaxLimit);
      return 0;
    }
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e.limit);
    case EM_CANUNDO: return e.canUndo;
    case EM_UNDO:
    case WM_UNDO: {
      if (!e.canUndo || e.readOnly) return 0;
      ImeComplete(h);
      std::swap(e.text, e.undoText);
      std::swap(e.anchor, e.undoAnchor);
      std::swap(e.caret, e.undoCaret);
      e.anchor = std::min(e.anchor, e.text.size());
      e.caret = std::min(e.caret, e.text.size());
      e.modified = true;
      Redraw(h, e);
      NotifyParent(h, EN_UPDATE);
      NotifyParent(h, EN_CHANGE);
      return 1;
    }
    case EM_EMPTYUNDOBUFFER:
      e.canUndo = false;
      e.undoText.clear();
      return 0;
    case EM_GETFIRSTVISIBLELINE: return Multi(h) ? e.firstLine : 0;
    case EM_SETREADONLY: {
      e.readOnly = w != 0;
      DWORD st = StyleOf(h);
      SetWindowLongPtr(h, GWL_STYLE, e.readOnly ? (st | ES_READONLY) : (st & ~ES_READONLY));
      InvalidateRect(h, nullptr, true);
      return 1;
    }
    case EM_SETPASSWORDCHAR:
      if (Multi(h)) return 0;
      e.passwordChar = static_cast<char>(w);
      {
        DWORD st = StyleOf(h);
        SetWindowLongPtr(h, GWL_STYLE, w ? (st | ES_PASSWORD) : (st & ~ES_PASSWORD));
      }
      InvalidateRect(h, nullptr, true);
      return 0;
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(e.passwordChar);
    case WM_COPY:
      Copy(h, e);
      return 0;
    case WM_CUT:
      if (e.readOnly || e.passwordChar) return 0;
      if (Copy(h, e)) Clear(h, e);
      return 0;
    case WM_PASTE:
      ImeComplete(h);
      if ((ep = states.Find(h))) Paste(h, *ep);
      return 0;
    case WM_CLEAR:
      Clear(h, e);
      return 0;
    case WM_KEYDOWN:
      if (ImeProcessKeyDown(h, static_cast<int>(w))) return 0;
      // Keys that move the caret or delete first complete the syllable in progress.
      if ((w >= VK_PRIOR && w <= VK_DOWN) || w == VK_INSERT || w == VK_DELETE) ImeComplete(h);
      if ((ep = states.Find(h))) KeyDown(h, *ep, static_cast<int>(w));
      return 0;
    case WM_CHAR:
      if (ImeProcessChar(h, static_cast<unsigned>(w))) return 0;
      if ((ep = states.Find(h))) Char(h, *ep, static_cast<unsigned>(w));
      return 0;
    case WM_IME_CHAR:
      if (w > 0xFF) Type(h, e, std::string{static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)});
      else Char(h, e, static_cast<unsigned>(w));
      return 0;
    case WM_IME_STARTCOMPOSITION:
      e.compLen = 0;
      return 0;
    case WM_IME_COMPOSITION:
      if (l & GCS_RESULTSTR) DropComposition(h, e);  // the result comes as WM_IME_CHAR
      else if (l & GCS_COMPSTR) CompositionChanged(h, e);
      return 0;
    case WM_IME_ENDCOMPOSITION:
      DropComposition(h, e);
      return 0;
    case WM_SETFOCUS: {
      e.focused = true;
      Measure m(h, e);
      CreateCaret(h, 0, 1, m.LineHeight());
      UpdateCaret(h, e);
      ShowCaret(h);
      InvalidateRect(h, nullptr, true);
      NotifyParent(h, EN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS:
      ImeComplete(h);
      if (!(ep = states.Find(h))) return 0;
      ep->focused = false;
      DestroyCaret();
      InvalidateRect(h, nullptr, true);
      NotifyParent(h, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      ImeComplete(h);
      if (GetFocus() != h) SetFocus(h);
      if (!(ep = states.Find(h))) return 0;
      std::size_t at = OffsetAt(h, *ep, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      MoveCaret(h, *ep, at, (w & MK_SHIFT) != 0);
      ep->tracking = true;
      SetCapture(h);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e.tracking && GetCapture() == h) MoveCaret(h, e, OffsetAt(h, e, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}), true);
      return 0;
    case WM_LBUTTONUP:
      if (e.tracking) {
        e.tracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      e.tracking = false;
      return 0;
    case WM_LBUTTONDBLCLK: {
      // A double click selects the word under the pointer: a run of bytes other than blanks and line breaks.
      std::size_t at = OffsetAt(h, e, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      auto isGap = [&](std::size_t i) { return e.text[i] == ' ' || e.text[i] == '\t' || e.text[i] == '\r' || e.text[i] == '\n'; };
      std::size_t a = at, b = at;
      while (a > 0 && !isGap(PrevChar(e.text, a))) a = PrevChar(e.text, a);
      while (b < e.text.size() && !isGap(b)) b = NextChar(e.text, b);
      SetSelection(h, e, a, b);
      return 0;
    }
    case WM_SETFONT:
      e.font = static_cast<gdi::HFONT>(w);
      if (l) Redraw(h, e);
      return 0;
    case WM_GETFONT: return static_cast<LRESULT>(e.font);
    case WM_ENABLE:
      InvalidateRect(h, nullptr, true);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(static_cast<std::uintptr_t>(l)) == HTCLIENT) {
        SetCursor(LoadCursor(0, IDC_IBEAM));
        return 1;
      }
      return DefWindowProc(h, msg, w, l);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      Paint(h, e);
      return 0;
    default: return DefWindowProc(h, msg, w, l);
  }
}

}  // namespace

void RegisterEdit() { RegisterOne("EDIT", EditProc, CS_DBLCLKS, 0, LoadCursor(0, IDC_IBEAM)); }

}  // namespace kv::win::ctl
