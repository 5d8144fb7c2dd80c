// The EDIT class: single- and multi-line text entry over CP949 bytes. Offsets in every message are byte
// offsets; the caret and the selection never stop inside a double-byte character. Lines of a multi-line
// edit are separated by "\r\n" in the text.
//
// Implemented:
//   styles    ES_LEFT, ES_CENTER, ES_RIGHT, ES_MULTILINE, ES_UPPERCASE, ES_LOWERCASE, ES_PASSWORD,
//             ES_AUTOHSCROLL, ES_AUTOVSCROLL (without it, and without WS_VSCROLL, a multi-line edit takes no
//             input beyond the lines it shows: EN_MAXTEXT), ES_READONLY, ES_WANTRETURN (without it, Enter in a
//             multi-line edit of a dialog goes to the default push button; Tab and Shift+Tab there move
//             between the controls, Ctrl+Tab types a tab and Esc is the dialog's Cancel), ES_NUMBER,
//             ES_NOHIDESEL, WS_VSCROLL and WS_HSCROLL (the edit's own bars follow the first visible line and
//             the horizontal offset in pixels; no page sizes)
//   messages  EM_GETSEL, EM_SETSEL, EM_GETRECT, EM_SETRECT, EM_SETRECTNP, EM_SCROLLCARET, EM_GETMODIFY,
//             EM_SETMODIFY, EM_GETLINECOUNT, EM_LINEINDEX, EM_LINELENGTH, EM_REPLACESEL, EM_GETLINE,
//             EM_LIMITTEXT, EM_GETLIMITTEXT, EM_CANUNDO, EM_UNDO, WM_UNDO, EM_EMPTYUNDOBUFFER,
//             EM_LINEFROMCHAR, EM_GETFIRSTVISIBLELINE, EM_SETREADONLY, EM_SETPASSWORDCHAR,
//             EM_GETPASSWORDCHAR, EM_POSFROMCHAR, EM_CHARFROMPOS, EM_SETMARGINS, EM_GETMARGINS
//             (EC_LEFTMARGIN, EC_RIGHTMARGIN, EC_USEFONTINFO), EM_LINESCROLL, EM_SCROLL, WM_VSCROLL,
//             WM_HSCROLL (codes 0-7; SB_THUMBTRACK without a notice), WM_SETTEXT, WM_GETTEXT,
//             WM_GETTEXTLENGTH, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, WM_CHAR (double-byte characters as
//             lead and trail), WM_IME_CHAR, WM_KEYDOWN (arrows, Ctrl+Left/Right by words with Shift
//             extending, Home, End, Delete, Shift+Delete, Ctrl/Shift+Insert, the Hangul key),
//             WM_GETDLGCODE, WM_SETFOCUS, WM_KILLFOCUS, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP,
//             WM_LBUTTONDBLCLK, WM_MOUSEWHEEL (three lines a notch), WM_SETFONT, WM_GETFONT, WM_ENABLE,
//             WM_SIZE, WM_PAINT, WM_ERASEBKGND, the
//             input-method messages WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_INTERIM,
//             WM_IME_ENDCOMPOSITION (Hangul in progress is shown in place, selected)
//   notices   EN_SETFOCUS, EN_KILLFOCUS, EN_UPDATE, EN_CHANGE, EN_MAXTEXT, EN_VSCROLL, EN_HSCROLL (for
//             scrolling asked by the bars or by EM_SCROLL and EM_LINESCROLL, not for following the caret)
//             word wrap of a multi-line edit without ES_AUTOHSCROLL (line messages count wrapped lines)
// Not yet:    ES_OEMCONVERT, the context menu, EM_GETTHUMB, EM_SETWORDBREAKPROC, the refusal
//             of text wider than a single-line edit without ES_AUTOHSCROLL (it scrolls instead).
//
// A password edit never gives its text away through the clipboard: WM_COPY and WM_CUT do nothing there.
#include <algorithm>
#include <optional>

#include "platform/sys/cp949.h"
#include "platform/win/clipboard.h"
#include "platform/win/ctl_internal.h"
#include "platform/win/dlg.h"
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
  POINT trackedAt{};       // where the pointer was last seen while it selects
  bool dialogMode = false;  // asked for its dialog code with a key: a dialog runs the keyboard around it
  gdi::HFONT font = 0;
  RECT format;            // the formatting rectangle (client coordinates)
  bool formatSet = false;
  int firstLine = 0;      // first visible line (multi-line)
  int xOffset = 0;        // horizontal scroll in pixels
  int leftMargin = 0, rightMargin = 0;  // inside the formatting rectangle, set or not
  // What the window's own scroll bars were last given, so that they are set only when something changed.
  int vBarMax = -1, vBarPos = -1, hBarMax = -1, hBarPos = -1;
};
StateTable<Edit> editStates;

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
std::vector<Line> HardLines(const std::string& text, bool multi) {
  std::vector<Line> out;
  if (!multi) return {Line{0, text.size()}};
  std::size_t s = 0;
  for (;;) {
    std::size_t n = text.find("\r\n", s);
    if (n == std::string::npos) {
      out.push_back({s, text.size()});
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
// The rectangle the text is laid out in: the one EM_SETRECT gave (else the client less a pixel each side),
// less the margins.
RECT FormatRect(HWND h, const Edit& e) {
  RECT r;
  if (e.formatSet) {
    r = e.format;
  } else {
    GetClientRect(h, r);
    r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  r.left += e.leftMargin;
  r.right = std::max(r.left, r.right - e.rightMargin);
  return r;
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
  int AveCharWidth() const {
    gdi::TEXTMETRIC tm;
    gdi::GetTextMetrics(dc, tm);
    return std::max(tm.tmAveCharWidth, 1);
  }
};
// The lines of `text` as shown. A multi-line edit without horizontal scrolling wraps a line that is wider
// than the formatting rectangle after its last blank that fits, or between two characters when it has none.
std::vector<Line> LinesOf(HWND h, const Edit& e, const std::string& text) {
  std::vector<Line> hard = HardLines(text, Multi(h));
  if (!Multi(h) || (StyleOf(h) & (ES_AUTOHSCROLL | WS_HSCROLL))) return hard;
  int width = FormatRect(h, e).Width();
  if (width <= 0) return hard;
  Measure m(h, e);
  std::vector<Line> out;
  std::string_view all(text);
  for (const Line& ln : hard) {
    std::size_t s = ln.start;
    for (;;) {
      int x = 0;
      std::size_t i = s, afterBlank = std::string::npos;
      while (i < ln.end) {
        std::size_t next = std::min(NextChar(text, i), ln.end);
        int cw = m.Width(Shown(e, all.substr(i, next - i)));
        if (x + cw > width && i > s) break;
        x += cw;
        if (text[i] == ' ') afterBlank = next;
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
std::vector<Line> Lines(HWND h, const Edit& e) { return LinesOf(h, e, e.text); }

int LineX(HWND h, const Edit& e, const Measure& m, const Line& ln, const RECT& fr) {
  DWORD st = StyleOf(h);
  int width = m.Width(Shown(e, std::string_view(e.text).substr(ln.start, ln.end - ln.start)));
  if (st & ES_RIGHT) return fr.right - width;
  if (st & ES_CENTER) return fr.left + (fr.Width() - width) / 2;
  return fr.left - e.xOffset;
}
// The top left of the character at byte pos (after the last character of its line at a line's end).
POINT PointOf(HWND h, const Edit& e, std::size_t pos) {
  Measure m(h, e);
  RECT fr = FormatRect(h, e);
  auto lines = Lines(h, e);
  int li = LineOf(lines, pos);
  const Line& ln = lines[li];
  int x = LineX(h, e, m, ln, fr) + m.Width(Shown(e, std::string_view(e.text).substr(ln.start, pos - ln.start)));
  return POINT{x, fr.top + (li - e.firstLine) * m.LineHeight()};
}
POINT CaretPoint(HWND h, const Edit& e) { return PointOf(h, e, e.caret); }

struct Hit {
  std::size_t offset;
  int line;
};
// The character boundary nearest a client point, and the line it was looked for on.
Hit HitAt(HWND h, const Edit& e, POINT p) {
  Measure m(h, e);
  RECT fr = FormatRect(h, e);
  auto lines = Lines(h, e);
  int lh = m.LineHeight();
  int rows = p.y >= fr.top ? (p.y - fr.top) / lh : -((fr.top - p.y + lh - 1) / lh);
  int li = std::clamp(e.firstLine + rows, 0, static_cast<int>(lines.size()) - 1);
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
  return Hit{best, li};
}
std::size_t OffsetAt(HWND h, const Edit& e, POINT p) { return HitAt(h, e, p).offset; }

// ---- scrolling ----
// The view is the first visible line (multi-line only) and a horizontal offset in pixels. Scroll bars show
// both without page sizes: the vertical one runs from 0 to the last first line that still fills the view,
// the horizontal one from 0 to the width of the widest line beyond the view.
int VisibleLines(HWND h, const Edit& e) {
  Measure m(h, e);
  return std::max(1, FormatRect(h, e).Height() / m.LineHeight());
}
int MaxFirstLine(HWND h, const Edit& e) {
  if (!Multi(h)) return 0;
  return std::max(0, static_cast<int>(Lines(h, e).size()) - VisibleLines(h, e));
}
// Whether the text moves sideways: never when centred or right-aligned, nor when a multi-line edit wraps.
bool ScrollsSideways(HWND h) {
  DWORD st = StyleOf(h);
  if (st & (ES_CENTER | ES_RIGHT)) return false;
  return !Multi(h) || (st & (ES_AUTOHSCROLL | WS_HSCROLL));
}
int MaxXOffset(HWND h, const Edit& e) {
  if (!ScrollsSideways(h)) return 0;
  Measure m(h, e);
  int widest = 0;
  for (const Line& ln : Lines(h, e))
    widest = std::max(widest, m.Width(Shown(e, std::string_view(e.text).substr(ln.start, ln.end - ln.start))));
  // Following the caret may have gone further, leaving room to type at the end.
  return std::max({0, widest - FormatRect(h, e).Width(), e.xOffset});
}

void UpdateScrollBars(HWND h, Edit& e) {
  DWORD st = StyleOf(h);
  if ((st & WS_VSCROLL) && Multi(h)) {
    int top = MaxFirstLine(h, e);
    if (top != e.vBarMax || e.firstLine != e.vBarPos) {
      e.vBarMax = top;
      e.vBarPos = e.firstLine;
      SetWindowBarRange(h, SB_VERT, 0, top, false, true);
      SetScrollPos(h, SB_VERT, e.firstLine, true);
    }
  }
  if (st & WS_HSCROLL) {
    int right = MaxXOffset(h, e);
    if (right != e.hBarMax || e.xOffset != e.hBarPos) {
      e.hBarMax = right;
      e.hBarPos = e.xOffset;
      SetWindowBarRange(h, SB_HORZ, 0, right, false, true);
      SetScrollPos(h, SB_HORZ, e.xOffset, true);
    }
  }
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

// Puts the caret where it belongs in the view as it is.
void PlaceCaret(HWND h, Edit& e) {
  if (!e.focused) return;
  POINT p = CaretPoint(h, e);
  SetCaretPos(p.x, p.y);
}

void UpdateCaret(HWND h, Edit& e) {
  if (!e.focused) return;
  ScrollToCaret(h, e);
  PlaceCaret(h, e);
}

void Redraw(HWND h, Edit& e) {
  e.firstLine = std::min(e.firstLine, MaxFirstLine(h, e));
  InvalidateRect(h, nullptr, true);
  UpdateCaret(h, e);
  UpdateScrollBars(h, e);
}

// Moves the view to first line `line` and offset `x`, within their limits; the parent then hears EN_HSCROLL
// and EN_VSCROLL for what moved when `notify` (the edit may be gone after that). The caret stays at its
// character, in view or not. Answers the lines moved.
int ScrollTo(HWND h, Edit& e, int line, int x, bool notify) {
  line = std::clamp(line, 0, MaxFirstLine(h, e));
  x = std::clamp(x, 0, MaxXOffset(h, e));
  int moved = line - e.firstLine;
  bool sideways = x != e.xOffset;
  if (!moved && !sideways) return 0;
  e.firstLine = line;
  e.xOffset = x;
  InvalidateRect(h, nullptr, true);
  PlaceCaret(h, e);
  UpdateScrollBars(h, e);
  if (notify) {
    if (sideways) NotifyParent(h, EN_HSCROLL);
    if (moved && IsWindow(h)) NotifyParent(h, EN_VSCROLL);
  }
  return moved;
}

// A scroll-bar code (WM_VSCROLL, EM_SCROLL) as the first line it asks for; nullopt for a code that does not
// scroll.
std::optional<int> LineFor(HWND h, const Edit& e, WPARAM code, int thumb) {
  switch (code) {
    case SB_LINEUP: return e.firstLine - 1;
    case SB_LINEDOWN: return e.firstLine + 1;
    case SB_PAGEUP: return e.firstLine - VisibleLines(h, e);
    case SB_PAGEDOWN: return e.firstLine + VisibleLines(h, e);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return thumb;
    case SB_TOP: return 0;
    case SB_BOTTOM: return MaxFirstLine(h, e);
    default: return std::nullopt;
  }
}
// The same for WM_HSCROLL, in pixels: a line is an average character, a page the formatting width.
std::optional<int> XFor(HWND h, const Edit& e, WPARAM code, int thumb) {
  Measure m(h, e);
  int page = std::max(FormatRect(h, e).Width(), 1);
  switch (code) {
    case SB_LINELEFT: return e.xOffset - m.AveCharWidth();
    case SB_LINERIGHT: return e.xOffset + m.AveCharWidth();
    case SB_PAGELEFT: return e.xOffset - page;
    case SB_PAGERIGHT: return e.xOffset + page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return thumb;
    case SB_LEFT: return 0;
    case SB_RIGHT: return MaxXOffset(h, e);
    default: return std::nullopt;
  }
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

// A multi-line edit that neither scrolls down by itself (ES_AUTOVSCROLL) nor has a vertical scroll bar takes
// no more lines than it shows (or than it has already): the longest head of s, replacing [a, b), that fits.
std::size_t FitLines(HWND h, const Edit& e, std::size_t a, std::size_t b, const std::string& s) {
  if (!Multi(h) || (StyleOf(h) & (ES_AUTOVSCROLL | WS_VSCROLL))) return s.size();
  std::size_t allowed = std::max<std::size_t>(static_cast<std::size_t>(VisibleLines(h, e)), Lines(h, e).size());
  auto fits = [&](std::size_t n) {
    std::string t = e.text;
    t.replace(a, b - a, s, 0, n);
    return LinesOf(h, e, t).size() <= allowed;
  };
  if (fits(s.size())) return s.size();
  std::vector<std::size_t> cuts{0};  // character boundaries of s; a line break is one character
  for (std::size_t i = 0; i < s.size();) cuts.push_back(i = NextChar(s, i));
  std::size_t lo = 0, hi = cuts.size() - 1;  // cuts[lo] fits, cuts[hi] does not
  while (hi - lo > 1) {
    std::size_t mid = (lo + hi) / 2;
    (fits(cuts[mid]) ? lo : hi) = mid;
  }
  return cuts[lo];
}

// Replaces the selection with s, within the limit: what does not fit is dropped at a character boundary and
// the parent hears EN_MAXTEXT. Input (`notify`) is also held to the lines a multi-line edit may show.
// Answers whether the text changed.
bool ReplaceSelection(HWND h, Edit& e, std::string s, bool undoable, bool notify) {
  std::size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
  s = Fold(h, std::move(s));
  std::size_t room = e.limit > e.text.size() - (b - a) ? e.limit - (e.text.size() - (b - a)) : 0;
  bool truncated = false;
  if (s.size() > room) {
    s.resize(FitBytes(s, room));
    truncated = true;
  }
  if (notify) {
    std::size_t n = FitLines(h, e, a, b, s);
    if (n < s.size()) {
      s.resize(n);
      truncated = true;
    }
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

// Replaces the selection by typed text, refused on a read-only edit. A syllable shown in progress is part of
// the selection and gives way to what is typed.
void Type(HWND h, Edit& e, std::string s) {
  if (e.readOnly) return;
  if ((StyleOf(h) & ES_NUMBER) && std::any_of(s.begin(), s.end(), [](char c) { return c < '0' || c > '9'; })) return;
  e.compLen = 0;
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
// The Hangul in progress, shown in place of the selection (or of the syllable shown before) and selected.
// Shown twice (WM_IME_COMPOSITION, then WM_INTERIM for the same syllable), it changes nothing the second time.
void ShowComposition(HWND h, Edit& e, const std::string& comp) {
  if (e.readOnly) return;
  if (e.compLen && e.compStart <= e.text.size() && e.text.compare(e.compStart, e.compLen, comp) == 0) return;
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

void CompositionChanged(HWND h, Edit& e) {
  HIMC imc = ImmGetContext(h);
  std::string comp;
  if (LONG_PTR n = ImmGetCompositionStringA(imc, GCS_COMPSTR, nullptr, 0); n > 0) {
    comp.resize(static_cast<std::size_t>(n));
    ImmGetCompositionStringA(imc, GCS_COMPSTR, comp.data(), static_cast<DWORD>(n));
  }
  ImmReleaseContext(h, imc);
  ShowComposition(h, e, comp);
}

// WM_INTERIM's character: lead << 8 | trail, or one byte.
std::string InterimText(WPARAM w) {
  if (w > 0xFF) return std::string{static_cast<char>((w >> 8) & 0xFF), static_cast<char>(w & 0xFF)};
  return w ? std::string(1, static_cast<char>(w)) : std::string();
}

void DropComposition(HWND h, Edit& e) {
  if (e.compLen == 0) return;
  e.anchor = e.compStart;
  e.caret = std::min(e.compStart + e.compLen, e.text.size());
  e.compLen = 0;
  ReplaceSelection(h, e, "", false, false);
}

// ---- keys ----
// Words are runs of anything but blanks and tabs (a run of Hangul is a word like any other) within a line
// as typed. Ctrl+Right goes to the start of the next word, Ctrl+Left to the start of this word or the one
// before; at either end of a line they go on to the next or the previous line. A password is one word, so
// that the caret does not tell where its blanks are.
bool IsGap(char c) { return c == ' ' || c == '\t'; }
std::size_t WordRight(HWND h, const Edit& e, std::size_t pos) {
  const std::string& t = e.text;
  if (e.passwordChar) return t.size();
  auto lines = HardLines(t, Multi(h));
  std::size_t li = static_cast<std::size_t>(LineOf(lines, pos));
  const Line& ln = lines[li];
  if (pos >= ln.end) return li + 1 < lines.size() ? lines[li + 1].start : ln.end;
  std::size_t i = pos;
  auto next = [&](std::size_t k) { return std::min(NextChar(t, k), ln.end); };
  while (i < ln.end && !IsGap(t[i])) i = next(i);
  while (i < ln.end && IsGap(t[i])) i = next(i);
  return i;
}
std::size_t WordLeft(HWND h, const Edit& e, std::size_t pos) {
  const std::string& t = e.text;
  if (e.passwordChar) return 0;
  auto lines = HardLines(t, Multi(h));
  std::size_t li = static_cast<std::size_t>(LineOf(lines, pos));
  const Line& ln = lines[li];
  if (pos <= ln.start) return li > 0 ? lines[li - 1].end : 0;
  std::size_t i = pos;
  auto prev = [&](std::size_t k) { return std::max(PrevChar(t, k), ln.start); };
  while (i > ln.start && IsGap(t[prev(i)])) i = prev(i);
  while (i > ln.start && !IsGap(t[prev(i)])) i = prev(i);
  return i;
}

// A multi-line edit in a dialog without ES_WANTRETURN leaves Enter to the dialog's default push button.
bool EnterIsTheDialogs(HWND h, const Edit& e) {
  return Multi(h) && e.dialogMode && !(StyleOf(h) & ES_WANTRETURN);
}
// Focuses the dialog's default push button and gives it the Enter key, which the dialog then runs as it
// runs Enter on that button. Nothing without a default button.
void PressDefaultButton(HWND h) {
  HWND dlg = GetParent(h);
  auto r = static_cast<std::uintptr_t>(SendMessage(dlg, DM_GETDEFID));
  if (HIWORD(r) != DC_HASDEFID) return;
  HWND def = GetDlgItem(dlg, LOWORD(r));
  if (!def) return;
  SendMessage(dlg, WM_NEXTDLGCTL, ToWParam(def), 1);
  PostMessage(def, WM_KEYDOWN, VK_RETURN, 0);
}

void KeyDown(HWND h, Edit& e, int vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  auto lines = Lines(h, e);
  int li = LineOf(lines, e.caret);
  switch (vk) {
    case VK_LEFT:
      if (ctrl) MoveCaret(h, e, WordLeft(h, e, e.caret), shift);
      else if (!shift && e.anchor != e.caret) MoveCaret(h, e, std::min(e.anchor, e.caret), false);
      else MoveCaret(h, e, PrevChar(e.text, e.caret), shift);
      break;
    case VK_RIGHT:
      if (ctrl) MoveCaret(h, e, WordRight(h, e, e.caret), shift);
      else if (!shift && e.anchor != e.caret) MoveCaret(h, e, std::max(e.anchor, e.caret), false);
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
    case VK_RETURN:
      if (EnterIsTheDialogs(h, e) && !ctrl) PressDefaultButton(h);
      break;
    case VK_TAB:
      // In a dialog Tab and Shift+Tab still move between controls; Ctrl+Tab types a tab.
      // (Ctrl+Tab makes no character, so the key itself types the tab.)
      if (Multi(h) && e.dialogMode) {
        if (!ctrl) SendMessage(GetParent(h), WM_NEXTDLGCTL, shift ? 1 : 0, 0);
        else if (!e.readOnly) Type(h, e, "\t");
      }
      break;
    case VK_ESCAPE:
      // The edit takes every key of a dialog, so Esc would otherwise never reach the dialog's Cancel.
      if (Multi(h) && e.dialogMode) PostMessage(GetParent(h), WM_CLOSE, 0, 0);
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
      if (Multi(h) && !EnterIsTheDialogs(h, e)) Type(h, e, "\r\n");
      return;
    case '\t':
      if (Multi(h) && !e.dialogMode) Type(h, e, "\t");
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
  Edit* ep = editStates.Find(h);
  if (!ep && msg != WM_NCCREATE) return msg == WM_NCDESTROY ? 0 : DefWindowProc(h, msg, w, l);
  switch (msg) {
    case WM_NCCREATE: {
      Edit& e = editStates.Make(h);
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
      editStates.Drop(h);
      return 0;
    default: break;
  }
  Edit& e = *ep;
  switch (msg) {
    case WM_GETDLGCODE:
      if (l) e.dialogMode = true;
      return Multi(h) ? (DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS)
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
      PlaceCaret(h, e);
      UpdateScrollBars(h, e);
      return 1;
    case EM_POSFROMCHAR: {
      // Only offsets of characters: the end of the text has none.
      if (w >= e.text.size()) return -1;
      POINT p = PointOf(h, e, CharStart(e.text, static_cast<std::size_t>(w)));
      return MAKELPARAM(p.x, p.y);
    }
    case EM_CHARFROMPOS: {
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      RECT rc;
      GetClientRect(h, rc);
      if (!rc.Contains(p.x, p.y)) return -1;
      Hit hit = HitAt(h, e, p);
      return MAKELPARAM(static_cast<int>(std::min<std::size_t>(hit.offset, 0xFFFF)), Multi(h) ? hit.line : 0);
    }
    case EM_SETMARGINS: {
      auto margin = [&](int given) {
        if (given != EC_USEFONTINFO) return given;
        Measure m(h, e);
        return m.AveCharWidth() / 3;
      };
      if (w & EC_LEFTMARGIN) e.leftMargin = margin(LOWORD(static_cast<std::uintptr_t>(l)));
      if (w & EC_RIGHTMARGIN) e.rightMargin = margin(HIWORD(static_cast<std::uintptr_t>(l)));
      Redraw(h, e);
      return 0;
    }
    case EM_GETMARGINS: return MAKELPARAM(e.leftMargin, e.rightMargin);
    case EM_LINESCROLL: {
      if (!Multi(h)) return 0;
      // Any counts, however large, only take the view to its ends.
      auto within = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30)); };
      long long chars = static_cast<int>(w), lines = static_cast<int>(l);
      long long avg = Measure(h, e).AveCharWidth();
      ScrollTo(h, e, within(e.firstLine + lines), within(e.xOffset + chars * avg), true);
      return 1;
    }
    case EM_SCROLL: {
      if (!Multi(h) || w > SB_PAGEDOWN) return 0;
      int moved = ScrollTo(h, e, *LineFor(h, e, w, 0), e.xOffset, true);
      return MAKELPARAM(moved, 1);
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      // A thumb being dragged moves the text without a notice; the rest are announced.
      WPARAM code = LOWORD(w);
      int thumb = HIWORD(w);
      if (msg == WM_VSCROLL) {
        if (auto to = LineFor(h, e, code, thumb)) ScrollTo(h, e, *to, e.xOffset, code != SB_THUMBTRACK);
      } else if (auto to = XFor(h, e, code, thumb)) {
        ScrollTo(h, e, e.firstLine, *to, code != SB_THUMBTRACK);
      }
      return 0;
    }
    case WM_CREATE:
      UpdateScrollBars(h, e);
      return 0;
    case WM_SIZE:
      Redraw(h, e);
      return 0;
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
      if ((ep = editStates.Find(h))) Paste(h, *ep);
      return 0;
    case WM_CLEAR:
      Clear(h, e);
      return 0;
    case WM_KEYDOWN:
      if (ImeProcessKeyDown(h, static_cast<int>(w))) return 0;
      // Keys that move the caret or delete first complete the syllable in progress.
      if ((w >= VK_PRIOR && w <= VK_DOWN) || w == VK_INSERT || w == VK_DELETE) ImeComplete(h);
      if ((ep = editStates.Find(h))) KeyDown(h, *ep, static_cast<int>(w));
      return 0;
    case WM_CHAR:
      // The trail byte of a double-byte character is never a key for the input method, whatever it looks like.
      if (!e.pendingLead && ImeProcessChar(h, static_cast<unsigned>(w))) return 0;
      if ((ep = editStates.Find(h))) Char(h, *ep, static_cast<unsigned>(w));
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
    case WM_INTERIM:
      ShowComposition(h, e, InterimText(w));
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
      if (!(ep = editStates.Find(h))) return 0;
      ep->focused = false;
      DestroyCaret();
      InvalidateRect(h, nullptr, true);
      NotifyParent(h, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      ImeComplete(h);
      const bool taking = GetFocus() != h;
      if (taking) SetFocus(h);
      if (!(ep = editStates.Find(h))) return 0;
      // A one-line entry entered by a click holds what it showed selected, as one entered by Tab does: what
      // is typed then replaces the preset instead of joining it. A click in an entry that has the focus
      // places the caret, and so does a click into a multi-line edit (a memo, a condition built up by
      // clicks): its text is mended where the user points at it, not typed over.
      if (taking && !Multi(h) && GetFocus() == h) {
        SetSelection(h, *ep, 0, ep->text.size());
        return 0;
      }
      std::size_t at = OffsetAt(h, *ep, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      MoveCaret(h, *ep, at, (w & MK_SHIFT) != 0);
      ep->tracking = true;
      ep->trackedAt = POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      SetCapture(h);
      return 0;
    }
    case WM_MOUSEMOVE: {
      // Only a pointer that moved drags the selection: the input brings a move at the click's own point with
      // each press and release, which would otherwise undo a selection the parent made as the entry took the
      // focus (a click into an entry that selects what it holds).
      const POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      if (e.tracking && GetCapture() == h && (pt.x != e.trackedAt.x || pt.y != e.trackedAt.y)) {
        e.trackedAt = pt;
        MoveCaret(h, e, OffsetAt(h, e, pt), true);
      }
      return 0;
    }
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
      // In a password, the whole of it.
      if (e.passwordChar) {
        SetSelection(h, e, 0, e.text.size());
        return 0;
      }
      std::size_t at = OffsetAt(h, e, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      auto isGap = [&](std::size_t i) { return e.text[i] == ' ' || e.text[i] == '\t' || e.text[i] == '\r' || e.text[i] == '\n'; };
      std::size_t a = at, b = at;
      while (a > 0 && !isGap(PrevChar(e.text, a))) a = PrevChar(e.text, a);
      while (b < e.text.size() && !isGap(b)) b = NextChar(e.text, b);
      SetSelection(h, e, a, b);
      return 0;
    }
    case WM_SETFONT:
      e.font = HandleFrom<gdi::HFONT>(w);
      if (l) Redraw(h, e);
      else UpdateScrollBars(h, e);  // the lines that fit changed with the font
      return 0;
    case WM_GETFONT: return ToLParam(e.font);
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
    case WM_MOUSEWHEEL: {
      // Three lines a notch; a single-line edit leaves the wheel to its parent.
      if (!Multi(h)) return DefWindowProc(h, msg, w, l);
      const int notches = static_cast<std::int16_t>(HIWORD(w)) / WHEEL_DELTA;
      ScrollTo(h, e, e.firstLine - 3 * notches, e.xOffset, true);
      return 0;
    }
    default: return DefWindowProc(h, msg, w, l);
  }
}

}  // namespace

void RegisterEdit() { RegisterOne("EDIT", EditProc, CS_DBLCLKS, 0, LoadCursor(0, IDC_IBEAM)); }

}  // namespace kv::win::ctl
