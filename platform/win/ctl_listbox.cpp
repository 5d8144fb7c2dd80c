// The LISTBOX class: a list of CP949 texts (or owner data) with single, multiple or extended selection.
// The combo box's drop-down list is one of these too.
//
// Implemented:
//   styles    LBS_NOTIFY, LBS_SORT, LBS_MULTIPLESEL, LBS_EXTENDEDSEL, LBS_OWNERDRAWFIXED,
//             LBS_OWNERDRAWVARIABLE, LBS_HASSTRINGS, LBS_NOSEL, LBS_USETABSTOPS, LBS_MULTICOLUMN,
//             LBS_WANTKEYBOARDINPUT, WS_VSCROLL (the window's bar follows the top index), WS_HSCROLL (the
//             columns of a multi-column list, else the horizontal extent)
//   messages  LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_DIR, LB_SETSEL, LB_SETCURSEL,
//             LB_GETSEL, LB_GETCURSEL, LB_GETTEXT, LB_GETTEXTLEN, LB_GETCOUNT, LB_SELECTSTRING,
//             LB_GETTOPINDEX, LB_SETTOPINDEX, LB_FINDSTRING, LB_FINDSTRINGEXACT, LB_GETSELCOUNT,
//             LB_GETSELITEMS, LB_GETITEMRECT, LB_GETITEMDATA, LB_SETITEMDATA, LB_SELITEMRANGE,
//             LB_SETANCHORINDEX, LB_GETANCHORINDEX, LB_SETCARETINDEX, LB_GETCARETINDEX, LB_SETITEMHEIGHT,
//             LB_GETITEMHEIGHT, LB_SETTABSTOPS, LB_SETCOLUMNWIDTH, LB_SETHORIZONTALEXTENT,
//             LB_GETHORIZONTALEXTENT, LB_ITEMFROMPOINT, WM_GETDLGCODE, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK,
//             WM_MOUSEMOVE, WM_LBUTTONUP, WM_KEYDOWN (arrows, Home, End, Page Up/Down, space), WM_CHAR (first
//             letter), WM_VSCROLL, WM_HSCROLL, WM_MOUSEWHEEL, WM_SETFOCUS, WM_KILLFOCUS, WM_SETFONT,
//             WM_GETFONT, WM_SIZE, WM_PAINT, WM_ERASEBKGND, WM_DESTROY
//   to owner  WM_MEASUREITEM/WM_DRAWITEM when owner-drawn; WM_COMPAREITEM for sorted owner-drawn lists without
//             strings; WM_DELETEITEM for each owner-drawn item or item holding data that is deleted, reset
//             or destroyed; WM_VKEYTOITEM (and WM_CHARTOITEM for lists without strings) with
//             LBS_WANTKEYBOARDINPUT, answered -2 (done), -1 (the list's own action) or an item index
//   notices   with LBS_NOTIFY: LBN_SELCHANGE, LBN_DBLCLK, LBN_SETFOCUS, LBN_KILLFOCUS; LBN_SELCANCEL comes
//             from a combo box's drop-down list dismissed by a press outside it (ctl_combobox.cpp)
// Not yet:    LBS_NODATA, LBS_DISABLENOSCROLL, LB_SETCOUNT, LB_INITSTORAGE, LB_GETLISTBOXINFO, LB_SETLOCALE,
//             WM_LBTRACKPOINT, drag scrolling past the edges while the button is held.
//
// LB_DIR on Linux: names come from the file system as UTF-8 and are listed as CP949; a name CP949 cannot
// hold (or that is not UTF-8) is left out, since the system could not open it by the text it would show.
// DDL_DRIVES adds nothing (there are no drive letters). The wildcard takes '*' and '?' without regard to
// ASCII case, and "name.*" also matches "name", as Windows lets "*.*" match names without a dot.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/sys/cp949.h"
#include "platform/sys/restrict_alarm.h"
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
  int top = 0;       // the first item shown; in a multi-column list the first of a column
  int itemHeight = 0;  // 0: from the font
  gdi::HFONT font = 0;
  bool focused = false;
  bool tracking = false;
  std::vector<int> tabs;   // LB_SETTABSTOPS, dialog units; none: a stop every 32
  int columnWidth = 150;   // multi-column lists, pixels
  int horzExtent = 0;      // LB_SETHORIZONTALEXTENT: how wide the items are, pixels
  int horzPos = 0;         // how far they are scrolled to the left
};
StateTable<ListBox> listStates;

bool HasFlag(HWND h, DWORD f) { return (StyleOf(h) & f) != 0; }
bool Multiple(HWND h) { return HasFlag(h, LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
bool OwnerDraw(HWND h) { return HasFlag(h, LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
bool Strings(HWND h) { return !OwnerDraw(h) || HasFlag(h, LBS_HASSTRINGS); }
bool MultiColumn(HWND h) { return HasFlag(h, LBS_MULTICOLUMN); }
int Count(const ListBox& lb) { return static_cast<int>(lb.items.size()); }
UINT CtlId(HWND h) { return static_cast<UINT>(GetDlgCtrlID(h)); }
RECT Client(HWND h) {
  RECT rc;
  GetClientRect(h, rc);
  return rc;
}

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

// Items a single-column list shows at once.
int Visible(HWND h, const ListBox& lb) { return std::max(1, Client(h).Height() / ItemHeight(h, lb)); }
// A multi-column list: items per column, and the columns shown whole (at least one).
int Rows(HWND h, const ListBox& lb) { return Visible(h, lb); }
int VisibleColumns(HWND h, const ListBox& lb) { return std::max(1, Client(h).Width() / lb.columnWidth); }

int MaxTop(HWND h, const ListBox& lb) {
  if (MultiColumn(h)) {
    int rows = Rows(h, lb);
    int columns = (Count(lb) + rows - 1) / rows;
    return std::max(0, (columns - VisibleColumns(h, lb)) * rows);
  }
  return std::max(0, Count(lb) - Visible(h, lb));
}
int MaxHorzPos(HWND h, const ListBox& lb) { return std::max(0, lb.horzExtent - Client(h).Width()); }

// A multi-column list scrolls by columns on its horizontal bar; any other by items on the vertical one and
// by pixels of its horizontal extent on the horizontal one.
void UpdateScrollBars(HWND h, const ListBox& lb) {
  if (MultiColumn(h)) {
    if (!HasFlag(h, WS_HSCROLL)) return;
    int rows = Rows(h, lb);
    SetScrollRange(h, SB_HORZ, 0, MaxTop(h, lb) / rows, false);
    SetScrollPos(h, SB_HORZ, lb.top / rows, true);
    return;
  }
  if (HasFlag(h, WS_VSCROLL)) {
    SetScrollRange(h, SB_VERT, 0, MaxTop(h, lb), false);
    SetScrollPos(h, SB_VERT, lb.top, true);
  }
  if (HasFlag(h, WS_HSCROLL)) {
    SetScrollRange(h, SB_HORZ, 0, MaxHorzPos(h, lb), false);
    SetScrollPos(h, SB_HORZ, lb.horzPos, true);
  }
}

void SetTop(HWND h, ListBox& lb, int top) {
  top = std::clamp(top, 0, MaxTop(h, lb));
  if (MultiColumn(h)) top -= top % Rows(h, lb);
  if (top != lb.top) {
    lb.top = top;
    InvalidateRect(h, nullptr, true);
  }
  UpdateScrollBars(h, lb);
}

void SetHorzPos(HWND h, ListBox& lb, int pos) {
  pos = std::clamp(pos, 0, MaxHorzPos(h, lb));
  if (pos != lb.horzPos) {
    lb.horzPos = pos;
    InvalidateRect(h, nullptr, true);
  }
  UpdateScrollBars(h, lb);
}

void ShowItem(HWND h, ListBox& lb, int i) {
  if (MultiColumn(h)) {
    int rows = Rows(h, lb), column = i / rows, first = lb.top / rows, shown = VisibleColumns(h, lb);
    if (column < first) SetTop(h, lb, column * rows);
    else if (column >= first + shown) SetTop(h, lb, (column - shown + 1) * rows);
    return;
  }
  if (i < lb.top) SetTop(h, lb, i);
  else if (i >= lb.top + Visible(h, lb)) SetTop(h, lb, i - Visible(h, lb) + 1);
}

bool IsSelected(const ListBox& lb, HWND h, int i) {
  if (i < 0 || i >= Count(lb)) return false;
  return Multiple(h) ? lb.items[i].selected : lb.cur == i;
}

void Changed(HWND h) { InvalidateRect(h, nullptr, true); }

void MeasureItem(HWND h, int i) {
  ListBox* p = listStates.Find(h);
  if (!p || !OwnerDraw(h) || i < 0 || i >= Count(*p)) return;
  MEASUREITEMSTRUCT mi;
  mi.CtlType = ODT_LISTBOX;
  mi.CtlID = CtlId(h);
  mi.itemID = static_cast<UINT>(i);
  mi.itemHeight = static_cast<UINT>(ItemHeight(h, *p));
  mi.itemData = p->items[i].data;
  if (HWND owner = NotifyTarget(h)) SendMessage(owner, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
  if (!(p = listStates.Find(h)) || i >= Count(*p)) return;
  if (HasFlag(h, LBS_OWNERDRAWVARIABLE)) p->items[i].height = static_cast<int>(mi.itemHeight);
  else if (mi.itemHeight > 0) p->itemHeight = static_cast<int>(mi.itemHeight);
}

// Where an item without text belongs in a sorted owner-drawn list: a binary search that asks the owner to
// compare (WM_COMPAREITEM, item 1 in the list, item 2 the one placed). With exact, the index of an item the
// owner calls equal, else -1; otherwise the insertion point. -2: the list went away meanwhile.
int ComparePlace(HWND h, UINT_PTR data, bool exact) {
  ListBox* p = listStates.Find(h);
  int lo = 0, hi = p ? Count(*p) : 0;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    COMPAREITEMSTRUCT ci;
    ci.CtlType = ODT_LISTBOX;
    ci.CtlID = CtlId(h);
    ci.hwndItem = h;
    ci.itemID1 = static_cast<UINT>(mid);
    ci.itemData1 = p->items[mid].data;
    ci.itemID2 = static_cast<UINT>(-1);
    ci.itemData2 = data;
    HWND owner = NotifyTarget(h);
    LPARAM rec = reinterpret_cast<LPARAM>(&ci);
    int res = owner ? static_cast<int>(SendMessage(owner, WM_COMPAREITEM, ci.CtlID, rec)) : 0;
    if (!(p = listStates.Find(h))) return -2;
    hi = std::min(hi, Count(*p));
    if (res == 0) return std::min(mid, Count(*p));
    if (res > 0) hi = std::min(mid, hi);
    else lo = mid + 1;
  }
  return exact ? -1 : std::min(hi, p ? Count(*p) : 0);
}

// Adds an item at pos (-1: the end); answers its index.
LRESULT InsertAt(HWND h, int pos, Item it) {
  ListBox* p = listStates.Find(h);
  if (!p) return LB_ERR;
  ListBox& lb = *p;
  if (pos < 0 || pos > Count(lb)) {
    if (pos > Count(lb)) return LB_ERR;
    pos = Count(lb);
  }
  lb.items.insert(lb.items.begin() + pos, std::move(it));
  if (lb.cur >= pos) ++lb.cur;
  MeasureItem(h, pos);
  if (!(p = listStates.Find(h))) return LB_ERR;
  UpdateScrollBars(h, *p);
  Changed(h);
  return pos;
}

// LB_ADDSTRING and LB_INSERTSTRING: texts, or the owner's data in owner-drawn lists without strings.
LRESULT Insert(HWND h, int pos, LPARAM l, bool sorted) {
  ListBox* p = listStates.Find(h);
  if (!p) return LB_ERR;
  Item it;
  if (Strings(h)) it.text = l ? reinterpret_cast<const char*>(l) : "";
  else it.data = static_cast<UINT_PTR>(l);
  if (sorted && Strings(h)) {
    pos = 0;
    while (pos < Count(*p) && Compare(p->items[pos].text, it.text) <= 0) ++pos;
  } else if (sorted) {
    pos = ComparePlace(h, it.data, false);
    if (pos < 0) return LB_ERR;
  }
  return InsertAt(h, pos, std::move(it));
}

LRESULT Find(HWND h, int after, const char* text, bool exact) {
  ListBox* p = listStates.Find(h);
  if (!p || Count(*p) == 0) return LB_ERR;
  if (!Strings(h) && HasFlag(h, LBS_SORT)) {
    // Sorted lists without text find through the owner's comparison.
    int at = ComparePlace(h, reinterpret_cast<UINT_PTR>(text), true);
    return at < 0 ? LRESULT(LB_ERR) : LRESULT(at);
  }
  if (!text) return LB_ERR;
  const ListBox& lb = *p;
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

// WM_DELETEITEM for an item about to go: owner-drawn items and items holding data. Answers false when the
// list was destroyed by the owner meanwhile.
bool TellDeleted(HWND h, int i) {
  ListBox* p = listStates.Find(h);
  if (!p || i < 0 || i >= Count(*p)) return p != nullptr;
  UINT_PTR data = p->items[i].data;
  if (!OwnerDraw(h) && !data) return true;
  DELETEITEMSTRUCT di;
  di.CtlType = ODT_LISTBOX;
  di.CtlID = CtlId(h);
  di.itemID = static_cast<UINT>(i);
  di.hwndItem = h;
  di.itemData = data;
  if (HWND owner = NotifyTarget(h)) SendMessage(owner, WM_DELETEITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
  return listStates.Find(h) != nullptr;
}

LRESULT DeleteString(HWND h, int i) {
  ListBox* p = listStates.Find(h);
  if (!p || i < 0 || i >= Count(*p)) return LB_ERR;
  if (!TellDeleted(h, i)) return LB_ERR;
  p = listStates.Find(h);
  if (i >= Count(*p)) return LB_ERR;
  ListBox& lb = *p;
  lb.items.erase(lb.items.begin() + i);
  if (lb.cur == i) lb.cur = -1;
  else if (lb.cur > i) --lb.cur;
  lb.caret = std::min(lb.caret, std::max(0, Count(lb) - 1));
  SetTop(h, lb, lb.top);
  Changed(h);
  return Count(lb);
}

// Empties the list, telling the owner of each item from the last to the first as Windows does.
void Reset(HWND h, bool repaint) {
  ListBox* p = listStates.Find(h);
  for (int i = p ? Count(*p) - 1 : -1; i >= 0; --i) {
    if (!TellDeleted(h, i)) return;
    if (!(p = listStates.Find(h))) return;
    i = std::min(i, Count(*p));
  }
  if (!(p = listStates.Find(h))) return;
  ListBox& lb = *p;
  lb.items.clear();
  lb.cur = -1;
  lb.caret = lb.anchor = lb.top = lb.horzPos = 0;
  if (!repaint) return;
  UpdateScrollBars(h, lb);
  Changed(h);
}

// ---- LB_DIR ----

std::size_t CharLen(std::string_view s, std::size_t i) {
  return sys::IsCp949LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

bool SameChar(std::string_view a, std::size_t i, std::size_t n, std::string_view b, std::size_t j) {
  if (CharLen(b, j) != n) return false;
  if (n == 2) return a[i] == b[j] && a[i + 1] == b[j + 1];
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return up(a[i]) == up(b[j]);
}

// '*' any run of characters, '?' one character (a double-byte one counts once), ASCII letters without case.
bool Wildcard(std::string_view pat, std::string_view name) {
  std::size_t pi = 0, si = 0, starP = std::string_view::npos, starS = 0;
  while (si < name.size()) {
    if (pi < pat.size() && pat[pi] == '*') {
      starP = ++pi;
      starS = si;
      continue;
    }
    if (pi < pat.size()) {
      std::size_t pl = CharLen(pat, pi);
      if ((pat[pi] == '?' && pl == 1) || SameChar(pat, pi, pl, name, si)) {
        pi += pl;
        si += CharLen(name, si);
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    pi = starP;
    starS += CharLen(name, starS);
    si = starS;
  }
  while (pi < pat.size() && pat[pi] == '*') ++pi;
  return pi == pat.size();
}

bool MatchesSpec(std::string_view pat, std::string_view name) {
  if (Wildcard(pat, name)) return true;
  // "name.*" also takes "name" (so "*.*" takes names without a dot).
  if (pat.size() >= 2 && pat.substr(pat.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return Wildcard(pat.substr(0, pat.size() - 2), name);
  return false;
}

// Where a listed name goes: files first, then "[folder]" names, each group without regard to case.
int FilePlace(const ListBox& lb, const std::string& s) {
  bool sFolder = !s.empty() && s[0] == '[';
  int lo = 0, hi = Count(lb);
  while (lo != hi) {
    int mid = (lo + hi) / 2;
    const std::string& t = lb.items[mid].text;
    bool tFolder = !t.empty() && t[0] == '[';
    int res = sFolder == tFolder ? Compare(s, t) : (sFolder ? 1 : -1);
    if (res == 0) return mid;
    if (res < 0) hi = mid;
    else lo = mid + 1;
  }
  return hi;
}

// The names of a folder that the attributes and the wildcard of spec ("folder/pattern", CP949) select.
KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
std::vector<std::string> FolderNames(WPARAM attrs, std::string_view spec, bool& failed) {
  failed = false;
  std::vector<std::string> out;
  std::size_t slash = spec.rfind('/');
  std::string folder = slash == std::string_view::npos ? "." : std::string(spec.substr(0, slash == 0 ? 1 : slash));
  std::string pattern(slash == std::string_view::npos ? spec : spec.substr(slash + 1));
  if (pattern.empty()) pattern = "*";
  std::string native = sys::NativeName(folder);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(native.c_str()), closedir);
  if (!dir) {
    failed = errno != ENOENT && errno != ENOTDIR;
    return out;
  }
  struct stat rootSt {}, parentSt {};
  bool atRoot = stat(native.c_str(), &rootSt) == 0 && stat((native + "/..").c_str(), &parentSt) == 0 &&
                rootSt.st_ino == parentSt.st_ino && rootSt.st_dev == parentSt.st_dev;
  constexpr WPARAM kFileAttrs = DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE;
  while (dirent* e = readdir(dir.get())) {
    std::string name = e->d_name;
    if (name == "." || (name == ".." && atRoot)) continue;
    std::string text = sys::SystemName(name);
    if (sys::NativeName(text) != name) continue;  // not expressible in CP949
    if (!MatchesSpec(pattern, text)) continue;
    std::string path = native + "/" + name;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) continue;
    bool hidden = name[0] == '.' && name != "..";
    if (S_ISDIR(st.st_mode)) {
      if (!(attrs & DDL_DIRECTORY) || (hidden && !(attrs & DDL_HIDDEN))) continue;
      out.push_back("[" + text + "]");
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    WPARAM has = 0;
    if (hidden) has |= DDL_HIDDEN;
    if (!(st.st_mode & S_IWUSR)) has |= DDL_READONLY;  // the owner may not write it
    bool wanted = (has & ~(attrs & kFileAttrs)) == 0;
    if (attrs & DDL_EXCLUSIVE) wanted = wanted && has != 0;  // read/write files only when asked for
    if (wanted) out.push_back(text);
  }
  std::sort(out.begin(), out.end());  // a fixed order for names equal but for case
  return out;
}
KV_RESTRICT_ALARM_ON

// LB_DIR: answers the highest index a listed name took, LB_ERR when nothing was listed or the folder could not
// be read.
LRESULT ListFolder(HWND h, WPARAM attrs, const char* spec) {
  if (!spec || !Strings(h)) return LB_ERR;
  if (attrs == (DDL_DRIVES | DDL_EXCLUSIVE)) return LB_ERR;  // drives only: Linux has none
  bool failed = false;
  std::vector<std::string> names = FolderNames(attrs, spec, failed);
  if (failed) return LB_ERR;
  LRESULT last = LB_ERR;
  for (std::string& name : names) {
    ListBox* p = listStates.Find(h);
    if (!p) return LB_ERR;
    Item it;
    it.text = std::move(name);
    int pos = FilePlace(*p, it.text);
    LRESULT at = InsertAt(h, pos, std::move(it));
    if (at < 0) return at;
    last = at <= last ? last + 1 : at;
  }
  return last;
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

// The item under a client point: -1 below the last item; a point above or left of the list gives the item
// there or item 0.
int ItemFromPoint(HWND h, const ListBox& lb, int x, int y) {
  int n = Count(lb);
  if (n == 0) return -1;
  int index = lb.top;
  if (HasFlag(h, LBS_OWNERDRAWVARIABLE)) {
    int pos = 0;
    if (y >= 0) {
      for (; index < n; ++index)
        if ((pos += ItemHeight(h, lb, index)) > y) break;
    } else {
      while (index > 0)
        if ((pos -= ItemHeight(h, lb, --index)) <= y) break;
    }
  } else if (MultiColumn(h)) {
    int rows = Rows(h, lb), ih = ItemHeight(h, lb);
    if (y >= ih * rows) return -1;
    if (y >= 0) index += y / ih;
    int column = x >= 0 ? x / lb.columnWidth : -((-x + lb.columnWidth - 1) / lb.columnWidth);
    index += column * rows;
  } else {
    int ih = ItemHeight(h, lb);
    index += y >= 0 ? y / ih : -((-y + ih - 1) / ih);
  }
  if (index < 0) return 0;
  return index >= n ? -1 : index;
}

RECT ItemRect(HWND h, const ListBox& lb, int i) {
  RECT rc = Client(h);
  if (MultiColumn(h)) {
    int rows = Rows(h, lb), ih = ItemHeight(h, lb);
    int x = (i / rows - lb.top / rows) * lb.columnWidth, y = (i % rows) * ih;
    return RECT{x, y, x + lb.columnWidth, y + ih};
  }
  int y = 0;
  if (i >= lb.top)
    for (int k = lb.top; k < i; ++k) y += ItemHeight(h, lb, k);
  else
    for (int k = i; k < lb.top; ++k) y -= ItemHeight(h, lb, k);
  return RECT{-lb.horzPos, y, std::max(rc.right, lb.horzExtent) - lb.horzPos, y + ItemHeight(h, lb, i)};
}

// An item's text. With LBS_USETABSTOPS a tab moves on to the next stop, counted from where the text starts:
// the stops set (dialog units, a quarter of the font's average character width), every one of them when one
// was set, and every 32 past the last one or when none was.
// An item made taller than the font's line (LB_SETITEMHEIGHT) has its text in the middle of it, so that the room
// it was given lies above the text as well as under it: Hangul drawn from a face taller than the font's own
// line reaches above the line's top, where the item's edge cut it.
// A font of one width lays a line out by its character places, a double-byte character taking two: what
// follows it stands where the line's columns put it. Hangul that such a font lacks is drawn from another face,
// whose characters are not two places wide; drawn as one run, the rest of the line would follow the measured
// Hangul and leave its column (the frequency list's counts stood 8 pixels left on a Korean value's row). Each
// double-byte character is drawn in the middle of its two places and each run of the others from its first
// place. Answers the width drawn.
int DrawByPlaces(HDC dc, int x, int y, const RECT& r, std::string_view text) {
  auto extent = [dc](std::string_view s) {
    SIZE sz;
    gdi::GetTextExtentPoint32(dc, s, sz);
    return sz.cx;
  };
  const bool wide = std::any_of(text.begin(), text.end(), [](char c) { return sys::IsCp949LeadByte(static_cast<unsigned char>(c)); });
  if (!wide || extent("iiiiiiiiii") != extent("WWWWWWWWWW")) {
    gdi::ExtTextOut(dc, x, y, gdi::ETO_CLIPPED, &r, text);
    return extent(text);
  }
  // Where place n begins: n characters of the font's own (its widths summed as a run of them is laid out).
  auto place = [&](std::size_t n) { return extent(std::string(n, '0')); };
  std::size_t cells = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (sys::IsCp949LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      const std::string_view ch = text.substr(i, 2);
      const int from = place(cells), room = place(cells + 2) - from;
      gdi::ExtTextOut(dc, x + from + (room - extent(ch)) / 2, y, gdi::ETO_CLIPPED, &r, ch);
      cells += 2;
      i += 2;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !sys::IsCp949LeadByte(static_cast<unsigned char>(text[end]))) ++end;
    if (end == i) end = i + 1;  // a lead byte that ends the text: one place
    gdi::ExtTextOut(dc, x + place(cells), y, gdi::ETO_CLIPPED, &r, text.substr(i, end - i));
    cells += end - i;
    i = end;
  }
  return place(cells);
}

void DrawItemText(HWND h, const ListBox& lb, HDC dc, const RECT& r, const std::string& text) {
  int x0 = r.left + 2;
  gdi::TEXTMETRIC tm;
  gdi::GetTextMetrics(dc, tm);
  const int y = r.top + std::max(0, (r.bottom - r.top - tm.tmHeight) / 2);
  if (!HasFlag(h, LBS_USETABSTOPS)) {
    std::string t = text;
    std::replace(t.begin(), t.end(), '\t', ' ');
    DrawByPlaces(dc, x0, y, r, t);
    return;
  }
  int ave = std::max(tm.tmAveCharWidth, 1);
  auto px = [ave](int du) { return du * ave / 4; };
  int every = px(lb.tabs.size() == 1 ? lb.tabs[0] : 32);
  std::vector<int> stops;
  if (lb.tabs.size() > 1)
    for (int t : lb.tabs) stops.push_back(px(t));
  int pos = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = text.find('\t', start);
    std::string_view seg(text.data() + start, (tab == std::string::npos ? text.size() : tab) - start);
    if (!seg.empty()) {
      pos += DrawByPlaces(dc, x0 + pos, y, r, seg);
    }
    if (tab == std::string::npos) break;
    auto next = std::find_if(stops.begin(), stops.end(), [pos](int s) { return s > pos; });
    if (next != stops.end()) pos = *next;
    else if (every > 0) pos = (pos / every + 1) * every;
    start = tab + 1;
  }
}

void Paint(HWND h, ListBox& lb) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, ps);
  if (!dc) {
    EndPaint(h, ps);
    return;
  }
  RECT rc = Client(h);
  gdi::HBRUSH bg = ControlColors(h, dc, WM_CTLCOLORLISTBOX);
  if (bg) gdi::FillRect(dc, rc, bg);
  gdi::HGDIOBJ oldFont = gdi::SelectObject(dc, FontOr(lb.font));
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  COLORREF text = gdi::GetTextColor(dc);
  for (int i = lb.top; i < Count(lb); ++i) {
    RECT r = ItemRect(h, lb, i);
    if (MultiColumn(h) ? r.left >= rc.right : r.top >= rc.bottom) break;
    bool sel = IsSelected(lb, h, i);
    if (OwnerDraw(h)) {
      DRAWITEMSTRUCT di;
      di.CtlType = ODT_LISTBOX;
      di.CtlID = CtlId(h);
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
    DrawItemText(h, lb, dc, r, lb.items[i].text);
    if (lb.focused && lb.caret == i) gdi::DrawFocusRect(dc, r);
  }
  gdi::SelectObject(dc, oldFont);
  EndPaint(h, ps);
}

// Moves the caret (and the selection, as the style says) to item `to` after a key.
void KeyTo(HWND h, ListBox& lb, int to) {
  if (to < 0 || to >= Count(lb)) return;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  if (HasFlag(h, LBS_MULTIPLESEL)) {
    SetCaret(h, lb, to);
    return;
  }
  if (SelectByUser(h, lb, to, shift, ctrl && !shift, false)) Notify(h, LBN_SELCHANGE);
}

void ListKey(HWND h, int vk) {
  ListBox* p = listStates.Find(h);
  if (!p) return;
  if (HasFlag(h, LBS_WANTKEYBOARDINPUT)) {
    // The owner may take the key (-2), leave it to the list (-1) or name the item it leads to.
    LRESULT a = SendMessage(NotifyTarget(h), WM_VKEYTOITEM, MAKEWPARAM(vk, p->caret), ToLParam(h));
    if (!(p = listStates.Find(h)) || a == -2) return;
    if (a >= 0) {
      KeyTo(h, *p, static_cast<int>(a));
      return;
    }
  }
  ListBox& lb = *p;
  int n = Count(lb);
  if (n == 0) return;
  int from = Multiple(h) ? lb.caret : (lb.cur < 0 ? -1 : lb.cur);
  int rows = Rows(h, lb);
  int page = MultiColumn(h) ? VisibleColumns(h, lb) * rows : Visible(h, lb);
  int to = from;
  switch (vk) {
    case VK_LEFT:
      if (MultiColumn(h)) {
        if (from >= rows) to = from - rows;
        break;
      }
      [[fallthrough]];
    case VK_UP: to = std::max(0, from - 1); break;
    case VK_RIGHT:
      if (MultiColumn(h)) {
        to = std::min(n - 1, std::max(from, 0) + rows);
        break;
      }
      [[fallthrough]];
    case VK_DOWN: to = std::min(n - 1, from + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_PRIOR: to = std::max(0, from - page + 1); break;
    case VK_NEXT: to = std::min(n - 1, std::max(from, 0) + page - 1); break;
    case VK_SPACE:
      if (Multiple(h) && SelectByUser(h, lb, lb.caret, false, true, true)) Notify(h, LBN_SELCHANGE);
      return;
    default: return;
  }
  KeyTo(h, lb, to);
}

void Char(HWND h, WPARAM ch) {
  ListBox* p = listStates.Find(h);
  if (!p) return;
  LRESULT at = LB_ERR;
  if (HasFlag(h, LBS_WANTKEYBOARDINPUT) && !Strings(h)) {
    // Without texts the list cannot look a letter up itself: the owner says where it leads.
    at = SendMessage(NotifyTarget(h), WM_CHARTOITEM, MAKEWPARAM(static_cast<int>(ch & 0xFFFF), p->caret),
                     ToLParam(h));
    if (!(p = listStates.Find(h)) || at < 0) return;
  } else {
    // A letter moves to the next item that starts with it.
    if (ch < 0x20 || ch > 0x7E || !Strings(h)) return;
    char s[2] = {static_cast<char>(ch), 0};
    at = Find(h, Multiple(h) ? p->caret : p->cur, s, false);
    if (at == LB_ERR) return;
  }
  if (at >= Count(*p)) return;
  if (HasFlag(h, LBS_MULTIPLESEL)) SetCaret(h, *p, static_cast<int>(at));
  else if (SelectByUser(h, *p, static_cast<int>(at), false, false, false)) Notify(h, LBN_SELCHANGE);
}

LRESULT ListBoxProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  ListBox* p = nullptr;
  if (auto done = listStates.Lifetime(h, msg, w, l, p)) return *done;
  switch (msg) {
    case WM_DESTROY:
      Reset(h, false);
      return 0;
    default: break;
  }
  ListBox& lb = *p;
  int n = Count(lb);
  int i = static_cast<int>(w);
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: return Insert(h, -1, l, HasFlag(h, LBS_SORT));
    case LB_INSERTSTRING: return Insert(h, i, l, false);
    case LB_DELETESTRING: return DeleteString(h, i);
    case LB_RESETCONTENT:
      Reset(h, true);
      return 0;
    case LB_DIR: return ListFolder(h, w, reinterpret_cast<const char*>(l));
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
    case LB_FINDSTRING: return Find(h, i, reinterpret_cast<const char*>(l), false);
    case LB_FINDSTRINGEXACT: return Find(h, i, reinterpret_cast<const char*>(l), true);
    case LB_SELECTSTRING: {
      LRESULT at = Find(h, i, reinterpret_cast<const char*>(l), false);
      if (at == LB_ERR || !(p = listStates.Find(h)) || at >= Count(*p)) return LB_ERR;
      if (Multiple(h)) p->items[at].selected = true;
      else p->cur = static_cast<int>(at);
      SetCaret(h, *p, static_cast<int>(at));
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
    case LB_ITEMFROMPOINT: {
      // LOWORD: the nearest item; HIWORD 1 when the point is outside the client area or past the last item.
      if (n == 0) return 0x1FFFF;
      RECT rc = Client(h);
      int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
      bool outside = !rc.Contains(x, y);
      x = std::clamp(x, 0, std::max(0, rc.right - 1));
      y = std::clamp(y, 0, std::max(0, rc.bottom - 1));
      int at = ItemFromPoint(h, lb, x, y);
      if (at < 0) {
        at = n - 1;
        outside = true;
      }
      return static_cast<LRESULT>(MAKELPARAM(at, outside ? 1 : 0));
    }
    case LB_SETITEMHEIGHT:
      if (LOWORD(static_cast<std::uintptr_t>(l)) == 0 || LOWORD(static_cast<std::uintptr_t>(l)) > 255) return LB_ERR;
      if (HasFlag(h, LBS_OWNERDRAWVARIABLE)) {
        if (i < 0 || i >= n) return LB_ERR;
        lb.items[i].height = LOWORD(static_cast<std::uintptr_t>(l));
      } else {
        lb.itemHeight = LOWORD(static_cast<std::uintptr_t>(l));
      }
      SetTop(h, lb, lb.top);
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
    case LB_SETTABSTOPS: {
      // wParam stops (dialog units) at lParam; 0 stops: back to every 32; 1: every that many.
      if (!HasFlag(h, LBS_USETABSTOPS) || (w && !l)) return 0;
      const int* t = reinterpret_cast<const int*>(l);
      lb.tabs.assign(t, t + w);
      Changed(h);
      return 1;
    }
    case LB_SETCOLUMNWIDTH:
      if (i <= 0) return LB_ERR;
      lb.columnWidth = i;
      SetTop(h, lb, lb.top);
      Changed(h);
      return LB_OKAY;
    case LB_SETHORIZONTALEXTENT:
      // A multi-column list scrolls by columns and has no extent.
      if (MultiColumn(h)) return LB_OKAY;
      lb.horzExtent = std::max(0, i);
      SetHorzPos(h, lb, lb.horzPos);
      Changed(h);
      return LB_OKAY;
    case LB_GETHORIZONTALEXTENT: return lb.horzExtent;
    case WM_LBUTTONDOWN: {
      // A combo box's drop-down list leaves the focus where it is.
      if (GetFocus() != h && !GetProp(h, kNotifyProp)) SetFocus(h);
      if (!(p = listStates.Find(h))) return 0;
      int at = ItemFromPoint(h, *p, GET_X_LPARAM(l), GET_Y_LPARAM(l));
      if (at < 0) return 0;
      bool toggle = HasFlag(h, LBS_MULTIPLESEL);
      if (SelectByUser(h, *p, at, (w & MK_SHIFT) != 0, (w & MK_CONTROL) != 0, toggle)) Notify(h, LBN_SELCHANGE);
      if ((p = listStates.Find(h))) {
        p->tracking = !Multiple(h);
        if (p->tracking) SetCapture(h);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (lb.tracking && GetCapture() == h) {
        int at = ItemFromPoint(h, lb, GET_X_LPARAM(l), GET_Y_LPARAM(l));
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
      if (ItemFromPoint(h, lb, GET_X_LPARAM(l), GET_Y_LPARAM(l)) >= 0) Notify(h, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN:
      ListKey(h, static_cast<int>(w));
      return 0;
    case WM_CHAR:
      Char(h, w);
      return 0;
    case WM_VSCROLL: {
      if (MultiColumn(h)) return 0;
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
    case WM_HSCROLL: {
      if (MultiColumn(h)) {
        // By columns.
        int rows = Rows(h, lb), column = lb.top / rows, page = VisibleColumns(h, lb);
        switch (LOWORD(w)) {
          case SB_LINELEFT: --column; break;
          case SB_LINERIGHT: ++column; break;
          case SB_PAGELEFT: column -= page; break;
          case SB_PAGERIGHT: column += page; break;
          case SB_THUMBPOSITION: case SB_THUMBTRACK: column = HIWORD(w); break;
          case SB_LEFT: column = 0; break;
          case SB_RIGHT: column = n; break;
          default: return 0;
        }
        SetTop(h, lb, column * rows);
        return 0;
      }
      // By pixels through the horizontal extent.
      int pos = lb.horzPos, width = Client(h).Width();
      switch (LOWORD(w)) {
        case SB_LINELEFT: --pos; break;
        case SB_LINERIGHT: ++pos; break;
        case SB_PAGELEFT: pos -= width; break;
        case SB_PAGERIGHT: pos += width; break;
        case SB_THUMBPOSITION: case SB_THUMBTRACK: pos = HIWORD(w); break;
        case SB_LEFT: pos = 0; break;
        case SB_RIGHT: pos = lb.horzExtent; break;
        default: return 0;
      }
      SetHorzPos(h, lb, pos);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      int notches = static_cast<std::int16_t>(HIWORD(w)) / WHEEL_DELTA;
      SetTop(h, lb, lb.top - notches * (MultiColumn(h) ? Rows(h, lb) : 3));
      return 0;
    }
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
      lb.font = HandleFrom<gdi::HFONT>(w);
      if (l) Changed(h);
      return 0;
    case WM_GETFONT: return ToLParam(lb.font);
    case WM_SIZE:
      SetTop(h, lb, lb.top);
      SetHorzPos(h, lb, lb.horzPos);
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
