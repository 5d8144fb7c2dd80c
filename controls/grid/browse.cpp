// The list browse: data-source blocks, navigation, scrolling, keys and the wheel.
#include "controls/grid/browse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/image.h"
#include "platform/win/controls.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "source/classes/font.h"

namespace kv::controls {

namespace {
// A single hook is shared by every caller of TONE. It is created on first use and stays empty
// until SetToneHook sets one.
std::function<void(int, int)>& ToneHook() {
  static std::function<void(int, int)> h;
  return h;
}
}  // namespace

// Without a hook the frequency and length are ignored and a plain message beep sounds instead.
void TONE(int nFreq, int nTicks) {
  if (ToneHook()) ToneHook()(nFreq, nTicks);
  else win::MessageBeep(0);
}
void SetToneHook(std::function<void(int, int)> hook) { ToneHook() = std::move(hook); }

// Gives null for an array browse, an empty or unknown alias, or an area that is not in use. Every
// area block and navigation step goes through this, so a closed table reads as an empty one.
xbase::TWorkArea* TWBrowse::Area() const {
  if (cAlias.empty() || IsArray()) return nullptr;
  xbase::TWorkArea* wa = xbase::WorkAreas().ByAlias(cAlias);
  return wa && wa->Used() ? wa : nullptr;
}

// Every failure replaces cLastError, but only the first shows a message box, because nothing here
// clears lAlerted_.
void TWBrowse::BlockFailed(const std::string& cWhat, const std::string& cDescription) {
  cLastError = cWhat + ": " + cDescription;
  if (lAlerted_) return;
  lAlerted_ = true;
  win::MessageBox(hWnd, cLastError, "Alert", win::MB_ICONEXCLAMATION);
}

// The work area's blocks: skips one record at a time and answers how many it moved; the length is the
// record count. A closed area moves nothing and has no rows.
void TWBrowse::SetAreaBlocks() {
  bGoTop = [this] {
    if (auto* wa = Area()) wa->GoTop();
  };
  bGoBottom = [this] {
    if (auto* wa = Area()) wa->GoBottom();
  };
  bLogicLen = [this]() -> long long {
    auto* wa = Area();
    return wa ? wa->LastRec() : 0;
  };
  // Steps one record at a time so the move can be counted. A forward step that lands on Eof is
  // undone and not counted, which leaves the pointer on the last record. Example: 3 records,
  // pointer on record 2, Skip(5) reaches record 3, then hits Eof, steps back and returns 1.
  bSkip = [this](long long n) -> long long {
    auto* wa = Area();
    if (!wa) return 0;
    long long moved = 0;
    if (n == 0) {
      wa->Skip(0);
    } else if (n > 0) {
      while (moved < n) {
        wa->Skip(1);
        if (wa->Eof()) {
          wa->Skip(-1);
          break;
        }
        ++moved;
      }
    } else {
      while (moved > n) {
        wa->Skip(-1);
        if (wa->Bof()) break;
        --moved;
      }
    }
    return moved;
  };
}

// A negative length from the block counts as 0, and a failing block is reported and also counts as
// 0, so callers see an empty table.
long long TWBrowse::LogicLen() {
  try {
    return bLogicLen ? std::max<long long>(0, bLogicLen()) : 0;
  } catch (const xbase::KvError& e) {
    BlockFailed("Length", e.description);
    return 0;
  }
}

long long TWBrowse::Skip(long long n) {
  try {
    return bSkip ? bSkip(n) : 0;
  } catch (const xbase::KvError& e) {
    BlockFailed("Skip", e.description);
    return 0;
  }
}

// The rows that KV_NWROWS reports, less one for the heading row and less nRowMinus, never below 0.
// A browse without a window has none.
int TWBrowse::nRowCount() {
  if (!hWnd) return 0;
  return std::max(0, static_cast<int>(KV_NWROWS(hWnd, {}, Font())) - 1 - nRowMinus);
}

long long TWBrowse::RecordBarPos() {
  auto* wa = Area();
  if (!wa) return 0;
  // Under an order (NTX or CDX) the key position of the record, which is what moves the bar one step a
  // row; in natural order the record number. At the end of the file the last record's.
  if (wa->Eof()) {
    // In natural order the last record number stands for the end. Under an order, the pointer
    // steps back to the last key, reads its position, then steps forward again so the pointer is
    // left at Eof as it was.
    if (!xbase::OrdNumber(*wa)) return wa->LastRec();
    wa->Skip(-1);
    long long pos = xbase::OrdKeyNo(*wa);
    wa->Skip(1);
    return pos;
  }
  return xbase::OrdNumber(*wa) ? xbase::OrdKeyNo(*wa) : wa->RecNo();
}

// The bar runs from 1 to the length mapped by PlaceToBar, or from 0 to 0 on an empty table. The
// stored place is clamped so it never lies outside the new range.
void TWBrowse::BarRange() {
  nBarLen_ = std::max<long long>(0, nLen);
  if (!oVScroll) return;
  oVScroll->SetRange(static_cast<int>(std::min<long long>(1, nBarLen_)), PlaceToBar(nBarLen_));
  nBarPlace_ = std::clamp<long long>(nBarPlace_, std::min<long long>(1, nBarLen_), nBarLen_);
}

// Scroll positions stay within 16 bits. Lengths up to 65535 map one to one. Longer ones scale:
// with 200000 rows, place 100000 gives llround(32767.5) = 32768. Any positive place shows at least
// 1.
int TWBrowse::PlaceToBar(long long nPlace) const {
  if (nBarLen_ <= 0xFFFF) return static_cast<int>(nPlace);
  if (nPlace <= 0) return 0;
  return static_cast<int>(std::clamp<long long>(std::llround(static_cast<double>(nPlace) * 65535.0 /
                                                             static_cast<double>(nBarLen_)),
                                                1, 65535));
}

// This is the inverse of PlaceToBar, with both ends exact. With 200000 rows, bar 32768 gives
// llround(100001.5...) = 100002, so a round trip over a long table can land a record or two away.
long long TWBrowse::BarToPlace(int nBar) const {
  if (nBarLen_ <= 0xFFFF) return nBar;
  if (nBar >= 65535) return nBarLen_;
  if (nBar <= 0) return 0;
  return std::max<long long>(1, std::llround(static_cast<double>(nBar) * static_cast<double>(nBarLen_) / 65535.0));
}

// The place is clamped to 1..length, or 0..0 on an empty table, before the bar shows it.
void TWBrowse::BarSet(long long nPlace) {
  nBarPlace_ = std::clamp<long long>(nPlace, std::min<long long>(1, nBarLen_), nBarLen_);
  if (oVScroll) oVScroll->SetPos(PlaceToBar(nBarPlace_));
}

// lHitTop is trusted only while the highlight is on row 1. The old row is redrawn without the
// highlight before moving. On row 1 the rows scroll instead of the highlight moving. A failed step
// sets lHitTop, so later calls return at once.
void TWBrowse::GoUp() {
  nLen = std::max<long long>(1, LogicLen());
  if (LogicLen() < 1) return;
  if (nRowPos != 1) lHitTop = false;
  if (lHitTop) return;
  DrawLine(nRowPos);
  if (Skip(-1) == -1) {
    lHitBottom = false;
    if (nRowPos > 1) --nRowPos;
    else TCBRWSCROLL(hWnd, -1, Font());
  } else {
    lHitTop = true;
  }
  DrawSelect();
  BarSet(BarPos() - 1);
  CallChange();
}

// A failed step sets lHitBottom, which stops later calls until GoUp, a page move or GoTop clears
// it. On the last row the rows scroll instead of the highlight moving.
void TWBrowse::GoDown() {
  if (LogicLen() < 1) return;
  nLen = LogicLen();
  if (lHitBottom) return;
  DrawLine(nRowPos);
  if (Skip(1) == 1) {
    lHitTop = false;
    if (nRowPos < nRowCount()) ++nRowPos;
    else TCBRWSCROLL(hWnd, 1, Font());
  } else {
    lHitBottom = true;
  }
  DrawSelect();
  BarSet(BarPos() + 1);
  CallChange();
}

// Already at the top on row 1 means nothing to do. A failing block is reported, but the flags, row
// and bar are still reset.
void TWBrowse::GoTop() {
  if (LogicLen() < 1 || (lHitTop && nRowPos == 1)) return;
  try {
    if (bGoTop) bGoTop();
  } catch (const xbase::KvError& e) {
    BlockFailed("GoTop", e.description);
  }
  lHitTop = true;
  lHitBottom = false;
  nRowPos = 1;
  Refresh();
  BarSet(1);
  CallChange();
}

void TWBrowse::GoBottom() {
  if (LogicLen() < 1 || lHitBottom) return;
  try {
    if (bGoBottom) bGoBottom();
  } catch (const xbase::KvError& e) {
    BlockFailed("GoBottom", e.description);
  }
  lHitBottom = true;
  lHitTop = false;
  // Steps back up to a page less one row to count how many records can fill the rows above the
  // last one. Example: 10 rows and 4 records gives Skip(-9) = -3, so back is 3, the highlight goes
  // on row 4, and Skip(3) returns to the last record.
  long long back = -Skip(-(nRowCount() - 1));
  nRowPos = static_cast<int>(back) + 1;
  Skip(back);
  Refresh();
  // The length is read again because the table may have changed. The bar range is rebuilt only
  // when the length differs.
  long long len = LogicLen();
  if (len != nLen) {
    nLen = len;
    BarRange();
  }
  BarSet(BarMax());
  CallChange();
}

void TWBrowse::PageUp(int n) {
  // n of 0 or less means one page of nRowCount rows.
  if (n <= 0) n = nRowCount();
  if (LogicLen() < 1) return;
  long long moved = -Skip(-n);
  // No move at all means the pointer was already on the first record.
  if (moved == 0) {
    lHitTop = true;
    BarSet(1);
  } else {
    lHitBottom = false;
    if (moved < n) {
      // Fewer than a page before us: the first record is now highlighted on the first row.
      nRowPos = 1;
      lHitTop = true;
      BarSet(1);
    } else {
      BarSet(BarPos() - moved);
    }
  }
  Refresh();
  CallChange();
}

void TWBrowse::PageDown(int n) {
  if (n <= 0) n = nRowCount();
  if (LogicLen() < 1) return;
  int rows = nRowCount();
  // To the record that ends the next page, then back to the new highlighted one.
  long long want = 2LL * n - nRowPos;
  long long moved = Skip(want);
  if (moved == 0) {
    lHitBottom = true;
    BarSet(BarMax());
    DrawSelect();
    return;
  }
  lHitTop = false;
  // Fewer than a page moved means the last record is the new highlight. It goes down by the
  // records moved, capped at the last row.
  if (moved < n) {
    // The last record was within reach: it becomes the highlighted one, the rows stay where they are.
    nRowPos = std::min(rows, nRowPos + static_cast<int>(moved));
    lHitBottom = true;
    BarSet(BarMax());
  } else {
    long long step = std::min<long long>(n, moved);
    Skip(step - moved);  // back to the new highlighted record
    long long below = moved - step;
    // Example: 10 rows, want 17, moved 12: step is 10, so the highlight lands 10 records down with
    // 2 below it, and goes on row 8. lHitBottom is set only when nothing lies below.
    if (moved < want) {
      // The table ends on this page: its last record on the last row.
      nRowPos = std::max(1, rows - static_cast<int>(below));
      lHitBottom = below == 0;
    }
    BarSet(BarPos() + step);
  }
  Refresh();
  CallChange();
}

// Keeps the current record but rebuilds the page from the first record. If the record is found
// within the first page's rows, it is highlighted on its row there. Otherwise the pointer goes
// back to it and the old row is kept.
void TWBrowse::UpStable() {
  if (!Area()) return;
  auto* wa = Area();
  long long rec = wa->RecNo();
  int oldRow = nRowPos;
  nRowPos = 1;
  if (bGoTop) bGoTop();
  lHitTop = lHitBottom = false;
  int rows = nRowCount();
  for (int i = 1; i <= rows; ++i) {
    if (wa->RecNo() == rec) {
      nRowPos = i;
      CallChange();
      return;
    }
    if (Skip(1) != 1) break;
  }
  wa->GoTo(rec);
  nRowPos = oldRow;
  CallChange();
}

// Adds the widths from the first shown column up to nCol and compares the sum with the width, less
// 16 pixels when there is a vertical bar. A column left of nColPos always counts as hidden.
// Columns past aColSizes add nothing.
bool TWBrowse::IsColVisible(int nCol) {
  int avail = nWidth() - (oVScroll ? 16 : 0);
  if (nCol < nColPos) return false;
  int x = 0;
  for (int c = nColPos; c <= nCol && c <= static_cast<int>(aColSizes.size()); ++c) x += aColSizes[c - 1];
  return x <= avail;
}

// The 1-based column under x, counted from the first shown column, or 0 beyond the last. The
// second argument is not read.
int TWBrowse::nAtCol(int nX, bool) {
  int x = 0;
  for (int c = nColPos; c <= static_cast<int>(aColSizes.size()); ++c) {
    x += aColSizes[c - 1];
    if (nX < x) return c;
  }
  return 0;
}

// At the first column only the horizontal bar is reset. Otherwise the left edge moves back to the
// new active column, unless cell style is on and the column is already in sight.
void TWBrowse::GoLeft() {
  if (nColAct <= 1) {
    if (oHScroll) oHScroll->SetPos(oHScroll->nMin);
    return;
  }
  --nColAct;
  if (!(lCellStyle && IsColVisible(nColAct))) nColPos = std::min(nColPos, nColAct);
  Refresh();
  if (oHScroll) oHScroll->SetPos(nColAct);
  CallChange();
}

// In row style the active column becomes the first shown. In cell style the view scrolls only
// until the column fits. At the last column the bar is set to ColCount so its thumb reaches the
// end even when nColMinus hides columns.
void TWBrowse::GoRight() {
  int last = ColCount() - nColMinus;
  if (nColAct >= last) return;
  ++nColAct;
  if (!lCellStyle) nColPos = nColAct;
  else
    while (!IsColVisible(nColAct) && nColPos < nColAct) ++nColPos;
  Refresh();
  if (oHScroll) oHScroll->SetPos(nColAct == last ? ColCount() : nColAct);
  CallChange();
}

void TWBrowse::GoColStart() {
  nColAct = 1;
  nColPos = 1;
  Refresh();
  if (oHScroll) oHScroll->SetPos(oHScroll->nMin);
}

void TWBrowse::GoColEnd() {
  nColAct = ColCount();
  if (!IsColVisible(nColAct)) nColPos = nColAct;
  Refresh();
  if (oHScroll) oHScroll->SetPos(ColCount());
}

namespace {

// The key halfway between two keys of an order: texts as numbers of base 256 over their bytes, numbers and
// dates by value; NIL when the two are of another type or no key lies between them.
Value MidKey(const Value& a, const Value& b) {
  if (a.IsChar() && b.IsChar()) {
    std::string x = a.Str(), y = b.Str();
    std::size_t n = std::max(x.size(), y.size());
    // Both keys are padded with zero bytes to one length so they add byte for byte. Example: "A"
    // and "C" sum to 0x84 in one byte, and half of that is "B".
    x.resize(n, '\0'), y.resize(n, '\0');
    // (x + y) / 2, byte by byte from the most significant one.
    std::string mid(n, '\0');
    int carry = 0;
    std::vector<int> sum(n + 1, 0);
    for (std::size_t i = n; i-- > 0;) {
      int v = static_cast<unsigned char>(x[i]) + static_cast<unsigned char>(y[i]) + carry;
      sum[i + 1] = v & 0xFF;
      carry = v >> 8;
    }
    // The extra leading element holds the carry out of the top byte. Because it is at most 1, half
    // of the sum fits in n bytes, so the leading element's own quotient is dropped and only its
    // remainder is carried down.
    sum[0] = carry;
    int rem = 0;
    for (std::size_t i = 0; i <= n; ++i) {
      int v = rem * 256 + sum[i];
      if (i > 0) mid[i - 1] = static_cast<char>(v / 2);
      rem = v % 2;
    }
    // Trailing zero bytes come from the padding and are trimmed.
    std::size_t end = mid.find_last_not_of('\0');
    mid.resize(end == std::string::npos ? 0 : end + 1);
    return Value::Char(mid);
  }
  // Two more decimals than the wider of the two keep the half from being rounded back onto a key.
  if (a.IsNum() && b.IsNum()) return Value::Num((a.Num() + b.Num()) / 2, std::max(a.Dec(), b.Dec()) + 2);
  if (a.IsDate() && b.IsDate()) return Value::Date((a.Julian() + b.Julian()) / 2);
  return Value();
}

}  // namespace

void TWBrowse::GoKeyPlace(xbase::TWorkArea& wa, long long nPlace) {
  // Bisection over the order's keys: a seek of the key halfway between two keys of known places tells on
  // which side the place lies, so the record is found in a few dozen seeks whatever the table's size; the
  // last stretch (keys too close to halve, or equal keys) is skipped.
  long long here = RecordBarPos();
  // A place within 64 of the current one is reached by skipping alone. Farther places are first
  // narrowed by seeks.
  if (std::llabs(nPlace - here) > 64) {
    try {
      wa.GoTop();
      Value lo = xbase::OrdKeyVal(wa);
      long long rlo = 1;
      wa.GoBottom();
      Value hi = xbase::OrdKeyVal(wa);
      long long rhi = xbase::OrdKeyNo(wa);
      // At most 200 halvings, and they stop once the known places are within 64 of each other.
      for (int i = 0; i < 200 && rhi - rlo > 64; ++i) {
        Value mid = MidKey(lo, hi);
        if (mid.IsNil() || mid.SameAs(lo) || mid.SameAs(hi)) break;
        wa.Seek(mid, true);
        // A seek that runs past the last key counts as lying beyond the upper bound.
        long long r = wa.Eof() ? rhi + 1 : xbase::OrdKeyNo(wa);
        // The keys narrow even where the places do not (keys crowd in a part of the key space).
        if (r <= nPlace) {
          lo = mid, rlo = std::max(rlo, r);
        } else {
          hi = mid, rhi = std::min(rhi, r);
        }
      }
      // The walk resumes from the lower key, which lies at or before the place, and then skips the
      // rest. A failing seek abandons the bisection and the walk skips from wherever the pointer
      // stands.
      wa.Seek(lo, true);
      if (wa.Eof()) wa.GoTop();
      here = RecordBarPos();
    } catch (const xbase::KvError&) {
      here = RecordBarPos();
    }
  }
  long long d = nPlace - here;
  if (d != 0) {
    // The final skip may overrun either end, so Eof and Bof are pulled back onto the last or first
    // record.
    wa.Skip(d);
    if (wa.Eof()) wa.GoBottom();
    if (wa.Bof()) wa.GoTop();
  }
}

// Acts only on a TCBrowse with an open editor. Other browses ignore the key.
void TWBrowse::EndEditor(int nKey) {
  if (!lEditNow) return;
  if (auto* cb = dynamic_cast<TCBrowse*>(this)) cb->EditKey(nKey);
}

Reply TWBrowse::VScrollCode(int nCode, int nPos) {
  if (!oVScroll) return classes::kNil;
  EndEditor(27);  // an open editor gives up before the rows move under it
  if (!lFocused && hWnd) win::SetFocus(hWnd);
  // Standard scroll-bar codes: 0 and 1 for lines, 2 and 3 for pages, 4 for the released thumb, 6
  // and 7 for the ends. Any other code, thumb tracking included, answers NIL without moving.
  switch (nCode) {
    case 0: GoUp(); break;
    case 1: GoDown(); break;
    case 2: PageUp(); break;
    case 3: PageDown(); break;
    case 6: GoTop(); break;
    case 7: GoBottom(); break;
    case 4: {
      // nPos is the bar's own place; the row it stands for counts from here on.
      if (LogicLen() < 1) return Reply::Num(0);
      long long place = BarToPlace(nPos), last = BarMax();
      if (place <= 0) {
        GoTop();
      } else if (place >= last) {
        GoBottom();
      } else if (auto* wa = Area()) {
        // From where the record really is (the bar may lag behind a seek): the thumb's place is a key
        // position under an order and a record number in natural order, where a plain table goes there at
        // once.
        if (!xbase::OrdNumber(*wa) && wa->FilterText().empty() && !xbase::Settings().deleted) {
          wa->GoTo(place);
        } else {
          GoKeyPlace(*wa, place);
        }
        lHitTop = lHitBottom = false;
      } else {
        Skip(place - BarPos());
        lHitTop = lHitBottom = false;
      }
      BarSet(std::max<long long>(place, 1));
      int rows = nRowCount();
      // Near the top the highlight goes on row 1. Near the end it goes low enough that the last
      // records fill the rows below it. Example: 100 records, 10 rows, place 97 puts the highlight
      // on row 7, with records 98 to 100 on rows 8 to 10.
      if (place - 1 < rows) nRowPos = 1;
      long long m = std::min<long long>(rows, LogicLen());
      if (last - place < m) nRowPos = static_cast<int>(m - (last - place));
      Refresh();
      CallChange();
      break;
    }
    default: return classes::kNil;
  }
  return Reply::Num(0);
}

// Line codes move the active column. Page, thumb and end codes move the first shown column,
// clamped to 1..last, and make it the active one.
void TWBrowse::HScrollCode(int nCode, int nPos) {
  EndEditor(27);
  int last = ColCount() - nColMinus;
  switch (nCode) {
    case 0: GoLeft(); return;
    case 1: GoRight(); return;
    case 2: nColPos = std::max(1, nColPos - 1); break;
    case 3: nColPos = std::min(last, nColPos + 1); break;
    case 6: nColPos = 1; break;
    case 7: nColPos = std::max(1, last); break;
    case 4: nColPos = std::clamp(nPos, 1, std::max(1, last)); break;
    default: return;
  }
  nColAct = nColPos;
  if (oHScroll) oHScroll->SetPos(nColAct == last ? ColCount() : nColAct);
  Refresh();
  CallChange();
}

Reply TWBrowse::VScroll(WPARAM w, LPARAM) {
  // The low word carries the code and the high word the 16-bit thumb position, which is why long
  // tables are scaled onto the bar.
  return VScrollCode(static_cast<int>(w & 0xFFFF), static_cast<int>((w >> 16) & 0xFFFF));
}

Reply TWBrowse::HScroll(WPARAM w, LPARAM) {
  HScrollCode(static_cast<int>(w & 0xFFFF), static_cast<int>((w >> 16) & 0xFFFF));
  return Reply::Num(0);
}

void TWBrowse::MouseWheel(int nKeys, int nDelta, int, int) {
  if (lEditNow) {
    EndEditor(13);  // the wheel only commits the editor
    return;
  }
  // With key-state bit 16 set the wheel pages. Otherwise it moves one row per message, whatever
  // the size of the delta.
  if (nKeys & 16) {
    if (nDelta > 0) PageUp();
    else PageDown();
  } else {
    if (nDelta > 0) GoUp();
    else GoDown();
  }
}

Reply TWBrowse::HandleEvent(UINT nMsg, WPARAM w, LPARAM l) {
  if (nMsg == win::WM_MOUSEWHEEL) {
    int keys = static_cast<int>(w & 0xFFFF);
    // The delta and the pointer coordinates are signed 16-bit halves, so they are cast through
    // int16_t.
    int delta = static_cast<std::int16_t>((w >> 16) & 0xFFFF);
    MouseWheel(keys, delta, static_cast<std::int16_t>(l & 0xFFFF), static_cast<std::int16_t>((l >> 16) & 0xFFFF));
    return Reply::Num(0);
  }
  return classes::TControl::HandleEvent(nMsg, w, l);
}

Reply TWBrowse::KeyDown(int nKey, int nFlags) {
  bool ctrl = win::GetKeyState(win::VK_CONTROL) < 0;
  switch (nKey) {
    case win::VK_UP: GoUp(); break;
    case win::VK_DOWN: GoDown(); break;
    case win::VK_LEFT: GoLeft(); break;
    case win::VK_RIGHT: GoRight(); break;
    case win::VK_HOME:
      // In cell style or lKorvex mode, Home and End move across columns. Otherwise they go to the
      // first and last records.
      if (lCellStyle || lKorvex) GoColStart();
      else GoTop();
      break;
    case win::VK_END:
      if (lCellStyle || lKorvex) GoColEnd();
      else GoBottom();
      break;
    case win::VK_PRIOR:
      if (ctrl) GoTop();
      else PageUp();
      break;
    case win::VK_NEXT:
      if (ctrl) GoBottom();
      else PageDown();
      break;
    default: return classes::TControl::KeyDown(nKey, nFlags);
  }
  // bKeyDown runs only after a key this method handled itself. Other keys go to the base class
  // without it.
  if (bKeyDown) bKeyDown(nKey, nFlags);
  return Reply::Num(0);
}

Reply TWBrowse::KeyChar(int nKey, int nFlags) {
  // Control characters 18 and 3 page up and down like PgUp and PgDn.
  if (nKey == 18) {
    PageUp();
    return Reply::Num(0);
  }
  if (nKey == 3) {
    PageDown();
    return Reply::Num(0);
  }
  return classes::TControl::KeyChar(nKey, nFlags);
}

// A disabled browse asks for no keys.
Reply TWBrowse::GetDlgCode(int) { return Reply::Num(win::IsWindowEnabled(hWnd) ? 4 : 0); }

Reply TWBrowse::GotFocus(HWND hPrev) {
  Reply r = classes::TControl::GotFocus(hPrev);
  // The highlight is redrawn because DrawSelect picks its background from lFocused. It is skipped
  // in icon view and on an empty table.
  if (!lIconView && LogicLen() > 0) DrawSelect();
  return r;
}

Reply TWBrowse::LostFocus(HWND hNext) {
  Reply r = classes::TControl::LostFocus(hNext);
  if (!lIconView && LogicLen() > 0) DrawSelect();
  return r;
}

// Slots are kIconSlot squares numbered from 1, left to right and then down. Example: with 3 slots
// across, a point in the first column of the second slot row is slot 4. The answer is 0 outside
// the grid, past the last record, or in a bottom row cut off by the client edge.
int TWBrowse::nAtIcon(int nRow, int nCol) {
  RECT client{};
  win::GetClientRect(hWnd, client);
  int across = std::max(1, static_cast<int>(client.right) / kIconSlot);
  if (nCol < 0 || nRow < 0 || nCol >= across * kIconSlot) return 0;
  int slot = (nRow / kIconSlot) * across + nCol / kIconSlot + 1;
  long long len = LogicLen();
  return slot <= len && (nRow / kIconSlot + 1) * kIconSlot <= client.bottom ? slot : 0;
}

void TWBrowse::DrawIcon(int nIcon, bool lHighlight) {
  RECT client{};
  win::GetClientRect(hWnd, client);
  int across = std::max(1, static_cast<int>(client.right) / kIconSlot);
  int x = ((nIcon - 1) % across) * kIconSlot, y = ((nIcon - 1) / across) * kIconSlot;
  // Uses the DC bound to the browse when there is one. Otherwise it borrows the window's DC and
  // releases it at the end.
  bool taken = !hDC;
  HDC dc = taken ? win::GetDC(hWnd) : hDC;
  if (!dc) return;
  HFONT old = Font() ? gdi::SelectObject(dc, Font()) : HFONT{};
  COLORREF back = lHighlight ? (lFocused ? nClrBackFocus : 8421504) : nClrPane;
  gdi::HBRUSH br = gdi::CreateSolidBrush(back);
  RECT slot{x, y, x + kIconSlot, y + kIconSlot};
  gdi::FillRect(dc, slot, br);
  gdi::DeleteObject(gdi::HGDIOBJ(br));
  HBITMAP icon = bIconDraw ? bIconDraw() : (aIcons.empty() ? HBITMAP{} : aIcons[0]);
  if (icon) {
    gdi::Image img = gdi::GetBitmapImage(icon);
    int ix = x + (kIconSlot - img.width) / 2, iy = y + 4;
    // The icon's top-left pixel is the transparent colour, and every pixel matching it is left
    // unpainted.
    std::uint32_t key = img.width > 0 ? img.At(0, 0) : 0;
    for (int j = 0; j < img.height; ++j)
      for (int i = 0; i < img.width; ++i)
        if (img.At(i, j) != key) gdi::SetPixel(dc, ix + i, iy + j, gdi::ToColor(img.At(i, j)));
  }
  if (bIconText) {
    gdi::SetTextColor(dc, lHighlight ? nClrForeFocus : nClrText);
    gdi::SetBkColor(dc, back);
    RECT text{x + 2, y + kIconSlot - 24, x + kIconSlot - 2, y + kIconSlot - 2};
    gdi::DrawText(dc, bIconText(), text, gdi::DT_CENTER | gdi::DT_SINGLELINE | gdi::DT_VCENTER | gdi::DT_NOPREFIX);
  }
  if (Font()) gdi::SelectObject(dc, old);
  if (taken) win::ReleaseDC(hWnd, dc);
}

void TWBrowse::DrawIcons() {
  RECT client{};
  win::GetClientRect(hWnd, client);
  int across = std::max(1, static_cast<int>(client.right) / kIconSlot);
  int slots = across * std::max(1, static_cast<int>(client.bottom) / kIconSlot);
  bool taken = !hDC;
  HDC dc = taken ? win::GetDC(hWnd) : hDC;
  if (dc) {
    gdi::HBRUSH br = gdi::CreateSolidBrush(nClrPane);
    gdi::FillRect(dc, client, br);
    gdi::DeleteObject(gdi::HGDIOBJ(br));
    if (taken) win::ReleaseDC(hWnd, dc);
  }
  long long len = LogicLen();
  if (len <= 0) return;
  // From the first record, as many as there are slots; the record pointer comes back where it was.
  long long back = -Skip(-len);
  if (bGoTop) bGoTop();
  int drawn = 0;
  // The do-while draws the first record even when there is only one, and stops when the slots are
  // full or the records run out. Slot nIconPos is highlighted.
  do {
    ++drawn;
    DrawIcon(drawn, drawn == nIconPos);
  } while (drawn < slots && Skip(1) == 1);
  if (bGoTop) bGoTop();
  Skip(back);
}

void TWBrowse::SetArray(long long nLength) {
  cAlias = "ARRAY";
  nAt = 1;
  nLen = nLength;
  // The blocks work on the counter nAt in 1..nLen, with the same contract as the area blocks: a
  // skip clamps and returns the move actually made. The length is read from nLen each time, so
  // changing nLen changes the rows.
  bLogicLen = [this] { return nLen; };
  bGoTop = [this] { nAt = 1; };
  bGoBottom = [this] { nAt = std::max<long long>(1, nLen); };
  bSkip = [this](long long n) -> long long {
    long long to = std::clamp(nAt + n, 1LL, std::max<long long>(1, nLen));
    long long moved = to - nAt;
    nAt = to;
    return moved;
  };
}

void TWBrowse::SetFilter(const std::string& cFld, const Value& uVal1, const Value& uVal2) {
  cField = cFld;
  uValue1 = uVal1;
  // Without a second value, the scope is the single value uVal1.
  uValue2 = uVal2.IsNil() ? uVal1 : uVal2;
  xbase::TWorkArea* wa = Area();
  // An alias that names a closed area leaves the blocks and the scope untouched.
  if (!cAlias.empty() && !IsArray() && !wa) return;
  SetAreaBlocks();
  if (!wa || uValue1.IsNil()) return;
  char keyType = 0;
  try {
    std::string key = xbase::OrdKey(*wa);
    if (!key.empty()) keyType = wa->Compile(key, std::nullopt).Eval().TypeLetter();
    char fieldType = cFld.empty() ? keyType : wa->Compile(cFld, std::nullopt).Eval().TypeLetter();
    // Types are compared by their letters. A mismatch warns but does not stop the scope when the
    // first value still matches the key type.
    if (keyType == 0 || fieldType != keyType || uValue1.TypeLetter() != keyType || uValue2.TypeLetter() != keyType)
      win::MessageBox(hWnd, "TWBrowse SetFilter() types don't match with current Index Key type!", "Alert",
                      win::MB_ICONEXCLAMATION);
    // The scope is the order's own (a closure over the values, never text compiled from them).
    if (keyType != 0 && uValue1.TypeLetter() == keyType) {
      xbase::OrdScope(*wa, uValue1, uValue2);
      wa->GoTop();
    }
  } catch (const xbase::KvError& e) {
    BlockFailed("SetFilter", e.description);
  }
  lHitTop = lHitBottom = false;
  // Flags and length are refreshed whether or not a scope was set.
  nLen = LogicLen();
}

bool TWBrowse::lCloseArea() {
  if (auto* wa = Area()) {
    xbase::WorkAreas().CloseArea(wa->Number());
  }
  cAlias.clear();
  // The alias is cleared even when no area was open, and the result is always true.
  classes::SYSREFRESH();
  return true;
}

void TWBrowse::WidenToFit(const std::vector<std::vector<std::string>>& aRows) {
  // The text starts 2 pixels in, a cell keeps 6 of its width for its edges and gaps, and 4 more keep the
  // figure off the lines.
  constexpr int kMargins = 12;
  for (std::size_t c = 0; c < aColSizes.size(); ++c) {
    int need = BrwTextWidth(hWnd, Font(), ColHeading(c));
    for (const auto& row : aRows)
      if (c < row.size()) need = std::max(need, BrwTextWidth(hWnd, Font(), row[c]));
    // Columns only grow here and never shrink. An empty column keeps its width.
    if (need > 0) aColSizes[c] = std::max(aColSizes[c], need + kMargins);
  }
  if (hWnd) win::InvalidateRect(hWnd, nullptr, true);
}

// Grows the dialog by what the columns lack, at most up to the screen's width, and centres it
// again horizontally. The browse and the controls in aStretched widen by the same amount, and
// those in aMoved shift right. Returns the growth in pixels, or 0.
int TWBrowse::WidenDialogToColumns(HWND hDlg, const std::vector<int>& aMoved, const std::vector<int>& aStretched) {
  RECT mine{}, dlg{};
  if (!hWnd || !hDlg || !win::GetWindowRect(hWnd, mine) || !win::GetWindowRect(hDlg, dlg)) return 0;
  // The columns before the last (which takes what is left), the vertical bar and the borders.
  int need = win::GetSystemMetrics(win::SM_CXVSCROLL) + 4;
  for (std::size_t i = 0; i + 1 < aColSizes.size(); ++i) need += aColSizes[i];
  const int screen = win::GetSystemMetrics(win::SM_CXSCREEN);
  const int grow = std::min(need - mine.Width(), std::max(0, screen - dlg.Width()));
  if (grow <= 0) return 0;
  win::SetWindowPos(hDlg, HWND{}, std::max(0, (screen - dlg.Width() - grow) / 2), dlg.top, dlg.Width() + grow,
                    dlg.Height(), win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  // Window rects are on screen, so the corner is converted to the dialog's client coordinates
  // before moving.
  const auto place = [hDlg](HWND h, int dx, int dw) {
    RECT r{};
    if (!h || !win::GetWindowRect(h, r)) return;
    win::POINT at{r.left, r.top};
    win::ScreenToClient(hDlg, at);
    win::MoveWindow(h, at.x + dx, at.y, r.Width() + dw, r.Height(), true);
  };
  place(hWnd, 0, grow);
  for (int id : aMoved) place(win::GetDlgItem(hDlg, id), grow, 0);
  for (int id : aStretched) place(win::GetDlgItem(hDlg, id), 0, grow);
  return grow;
}

std::shared_ptr<classes::TFont> TWBrowse::FitColumnsInSight(const std::vector<std::vector<std::string>>& aRows,
                                                            HWND hDlg, const std::vector<int>& aMoved,
                                                            const std::vector<int>& aStretched) {
  // The first widths are kept so each smaller font starts from them, not from widths already grown
  // by a larger one.
  if (aFitSizes_.empty()) aFitSizes_ = aColSizes;
  const auto inSight = [&] {
    RECT mine{};
    if (!hWnd || !win::GetWindowRect(hWnd, mine)) return true;
    // The columns before the last (which takes what is left), the vertical bar and the borders.
    int need = win::GetSystemMetrics(win::SM_CXVSCROLL) + 4;
    for (std::size_t i = 0; i + 1 < aColSizes.size(); ++i) need += aColSizes[i];
    return need <= mine.Width();
  };
  WidenToFit(aRows);
  WidenDialogToColumns(hDlg, aMoved, aStretched);
  if (inSight() || !oFont) return nullptr;
  // The same face and style, a pixel less at a time (a negative height: the characters', as fonts are made).
  classes::FontDesc desc = oFont->Description();
  std::shared_ptr<classes::TFont> smaller;
  // Tries heights one pixel smaller down to 8, ending each earlier trial font. It returns the last
  // font made, which the browse now uses, or null when no shrinking was needed.
  for (int h = oFont->nHeight() - 1; h >= 8; --h) {
    desc[0] = static_cast<long long>(-h);
    desc[1] = 0LL;
    if (smaller) smaller->End();
    smaller = classes::TFont::New(desc);
    oFont = smaller;
    aColSizes = aFitSizes_;
    WidenToFit(aRows);
    WidenDialogToColumns(hDlg, aMoved, aStretched);
    if (inSight()) break;
  }
  return smaller;
}

// Each row is the text height plus 1 pixel, and row 0 is the heading. The last column stretches to
// the client's right edge. A column with no size is 80 pixels wide. In cell style, body cells
// other than the active column are drawn with colour 0 on the window colour.
void WBRWLINE(HWND hWnd, HDC hDC, int nRow, const std::vector<std::string>& aValues, const std::vector<int>& aSizes,
              int nColPos, COLORREF nClrFore, COLORREF nClrBack, HFONT hFont, int nColAct, bool lCellStyle,
              bool lTree) {
  bool taken = !hDC;
  if (taken) hDC = win::GetDC(hWnd);
  if (!hDC) return;
  HFONT old = hFont ? gdi::SelectObject(hDC, hFont) : HFONT{};
  gdi::TEXTMETRIC tm{};
  gdi::GetTextMetrics(hDC, tm);
  int h = tm.tmHeight + 1, top = h * nRow, bottom = top + h - 1;
  RECT client{};
  win::GetClientRect(hWnd, client);
  int left = 0;
  for (std::size_t i = static_cast<std::size_t>(std::max(1, nColPos)) - 1; i < aValues.size(); ++i) {
    if (left > client.right) break;
    int width = i < aSizes.size() ? aSizes[i] : 80;
    int right = (i + 1 == aValues.size()) ? client.right : std::min<int>(left + width - 1, client.right);
    COLORREF fore = nClrFore, back = nClrBack;
    if (lCellStyle && static_cast<int>(i) + 1 != nColAct && nRow > 0) {
      fore = 0;
      back = gdi::GetSysColor(gdi::COLOR_WINDOW);
    }
    if (nRow == 0) back = gdi::GetSysColor(gdi::COLOR_BTNFACE);
    gdi::SetTextColor(hDC, fore);
    gdi::SetBkColor(hDC, back);
    RECT cell{left, top, right + 1, bottom + 1};
    if (lTree) {
      gdi::ExtTextOut(hDC, left + 4, top, gdi::ETO_OPAQUE | gdi::ETO_CLIPPED, &cell, aValues[i]);
    } else if (std::string shown = aValues[i]; nRow > 0 && !shown.empty() && shown.front() == ' ') {
      // A figure padded on the left by its picture stands right-aligned; where the cell (or the part of it in
      // the window) is too narrow it keeps all its digits at the right edge, or shows marks, never its
      // leading digits alone.
      const int room = right - left - 3;
      gdi::SIZE size{0, 0};
      gdi::GetTextExtentPoint32(hDC, shown, size);
      int x = left + 2;
      if (size.cx > room) {
        shown = RightAlignedShown(hDC, shown, room);
        shown.erase(0, std::min(shown.find_first_not_of(' '), shown.size()));
        gdi::GetTextExtentPoint32(hDC, shown, size);
        x = right - 1 - static_cast<int>(size.cx);
      }
      gdi::ExtTextOut(hDC, x, top, gdi::ETO_OPAQUE | gdi::ETO_CLIPPED, &cell, shown);
    } else {
      gdi::ExtTextOut(hDC, left + 2, top, gdi::ETO_OPAQUE | gdi::ETO_CLIPPED, &cell, aValues[i]);
    }
    if (lTree) {
      // no boxes in the tree look
    } else if (nRow == 0) {
      RECT edge = cell;
      gdi::DrawEdge(hDC, edge, gdi::EDGE_RAISED, gdi::BF_RECT);
    } else {
      gdi::FrameRect(hDC, cell, gdi::HBRUSH(gdi::GetStockObject(gdi::LTGRAY_BRUSH)));
    }
    left = right + 1;
  }
  if (hFont) gdi::SelectObject(hDC, old);
  if (taken) win::ReleaseDC(hWnd, hDC);
}

// Seeks the key just after uValue and steps back, landing on the last record with that key.
// Example: "ABC" seeks "ABD". Numbers add 1 and dates a day. Empty text or a blank date seeks
// uValue itself.
void BRWGOBOTTOM(xbase::TWorkArea& wa, const Value& uValue) {
  Value after = uValue;
  if (uValue.IsChar() && !uValue.Str().empty()) {
    std::string s = uValue.Str();
    s.back() = static_cast<char>(static_cast<unsigned char>(s.back()) + 1);
    after = Value::Char(s);
  } else if (uValue.IsNum()) {
    after = Value::Num(uValue.Num() + 1, uValue.Dec());
  } else if (uValue.IsDate() && uValue.Julian() != 0) {
    after = Value::Date(uValue.Julian() + 1);
  }
  wa.Seek(after, true);
  wa.Skip(-1);
}

// Steps while the condition holds. A step that lands on Eof or on a record failing the condition
// is undone and not counted. On Bof the record is read again in place and the step is not counted.
long long BRWGOTO(xbase::TWorkArea& wa, long long nSkip, const std::function<bool()>& bWhile) {
  if (nSkip == 0) {
    wa.Skip(0);
    return 0;
  }
  const long long dir = nSkip < 0 ? -1 : 1;
  long long moved = 0;
  while (moved != nSkip && !wa.Eof() && !wa.Bof() && bWhile()) {
    wa.Skip(dir);
    moved += dir;
  }
  if (moved == 0) return 0;
  if (wa.Eof() || !bWhile()) {
    wa.Skip(-dir);
    moved -= dir;
  } else if (wa.Bof()) {
    wa.GoTo(wa.RecNo());
    moved -= dir;
  }
  return moved;
}

namespace {

// uFrom <= v <= uTo as the xBase operators compare (texts without SET EXACT); other types never match.
bool Between(const Value& v, const Value& lo, const Value& hi) {
  auto cmp = [](const Value& a, const Value& b, int& out) {
    if (a.IsText() && b.IsText()) out = xbase::StrCompare(a.Str(), b.Str(), false);
    else if (a.IsNum() && b.IsNum()) out = a.Num() < b.Num() ? -1 : a.Num() > b.Num();
    else if (a.IsDate() && b.IsDate()) out = a.Julian() < b.Julian() ? -1 : a.Julian() > b.Julian();
    else if (a.IsLogical() && b.IsLogical()) out = static_cast<int>(a.Bool()) - static_cast<int>(b.Bool());
    else return false;
    return true;
  };
  int a = 0, b = 0;
  return cmp(v, lo, a) && cmp(v, hi, b) && a >= 0 && b <= 0;
}

}  // namespace

std::function<long long(long long)> BUILDSKIP(const std::string& cAlias, const std::string& cField, const Value& uFrom,
                                              const Value& uTo) {
  // The values are captured by copy, but the alias is looked up and the field compiled again on
  // every call, so the block follows an area that was closed and reopened.
  return [cAlias, cField, uFrom, uTo](long long n) -> long long {
    xbase::TWorkArea* wa = xbase::WorkAreas().ByAlias(cAlias);
    if (!wa || !wa->Used()) return 0;
    const xbase::TExpr field = wa->Compile(cField, false);
    return BRWGOTO(*wa, n, [&] { return Between(field.Eval(), uFrom, uTo); });
  };
}

std::shared_ptr<TWBrowse> TWBrowse::New(const Args& a) {
  auto b = std::make_shared<TWBrowse>();
  PWindow parent = a.oWnd ? a.oWnd : classes::GETWNDDEFAULT();
  // Without lPixel, rows and columns count in cells of 14 by 8 pixels.
  b->nTop = a.lPixel ? a.nRow : a.nRow * 14;
  b->nLeft = a.lPixel ? a.nCol : a.nCol * 8;
  b->nBottom = b->nTop + a.nHeight - 1;
  b->nRight = b->nLeft + a.nWidth - 1;
  b->bLine = a.bLine;
  b->aHeaders = a.aHeaders;
  b->aColSizes = a.aColSizes;
  b->oFont = a.oFont;
  b->nClrText = a.nClrFore;
  b->nClrPane = a.nClrBack >= 0 ? static_cast<COLORREF>(a.nClrBack) : gdi::GetSysColor(gdi::COLOR_WINDOW);
  b->lColorsGiven = true;
  b->nClrBackHead = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  b->nClrForeHead = gdi::GetSysColor(gdi::COLOR_BTNTEXT);
  b->nClrBackFocus = gdi::GetSysColor(gdi::COLOR_HIGHLIGHT);
  b->cAlias = a.cAlias;
  // An empty alias takes the current work area's alias when that area is in use.
  if (b->cAlias.empty())
    if (auto* wa = xbase::WorkAreas().Current(); wa && wa->Used()) b->cAlias = wa->Alias();
  b->SetAreaBlocks();
  b->nId = classes::TControl::GetNewId();
  b->nStyle = win::WS_CHILD | win::WS_BORDER | win::WS_VISIBLE | win::WS_TABSTOP | win::WS_VSCROLL;
  b->Register(win::CS_VREDRAW | win::CS_HREDRAW | win::CS_DBLCLKS);
  b->oWnd = parent;
  b->classes::TControl::Create("TWBROWSE");
  if (parent && b->hWnd) parent->aControls.push_back(b);
  if (!b->oFont && parent) b->oFont = parent->oFont;
  b->nLen = b->LogicLen();
  if (b->hWnd) {
    // The scroll bar needs the window, so the bar range and position are set only once it exists.
    b->oVScroll = classes::TScrollBar::WinNew(b->hWnd, true, 0, 0);
    b->BarRange();
    b->BarSet(1);
  }
  return b;
}

void TWBrowse::DrawLine(int nRow) {
  // A row of 0 or less means the highlighted row.
  if (nRow <= 0) nRow = nRowPos;
  if (!bLine || LogicLen() <= 0) return;
  WBRWLINE(hWnd, hDC, nRow, bLine(), aColSizes, nColPos, nClrText, nClrPane, Font(), nColAct, lCellStyle, lTree);
}

void TWBrowse::DrawSelect() {
  if (!bLine || LogicLen() <= 0) return;
  WBRWLINE(hWnd, hDC, nRowPos, bLine(), aColSizes, nColPos, nClrForeFocus, lFocused ? nClrBackFocus : 8421504,
           Font(), nColAct, lCellStyle, lTree);
}

Reply TWBrowse::Paint() {
  if (lIconView) {
    DrawIcons();
    return Reply::Num(0);
  }
  if (nRowPos == 1 && Area()) {
    if (Skip(-1) == -1) Skip(1);
  }
  WBRWLINE(hWnd, hDC, 0, aHeaders, aColSizes, nColPos, nClrForeHead, nClrBackHead, Font());
  long long len = LogicLen();
  if (len > 0 && bLine) {
    int rows = nRowCount();
    // Steps back to the record on row 1. When fewer records lie above, the highlight moves up.
    // Example: highlight on row 5 with 2 records above gives back 2, so the highlight goes on row
    // 3.
    long long back = -Skip(1 - nRowPos);
    nRowPos = static_cast<int>(back) + 1;
    int drawn = 1;
    DrawLine(1);
    while (drawn < rows && Skip(1) == 1) DrawLine(++drawn);
    // After drawing down as far as rows or records allow, steps back to the highlighted record.
    // The row is then kept within the table's length.
    Skip(nRowPos - drawn);
    nRowPos = static_cast<int>(std::min<long long>(nRowPos, len));
    DrawSelect();
  }
  return Reply::Num(0);
}

}  // namespace kv::controls
