// TScrollBar over the window system's scroll bars.
#include "source/classes/stock/scrollbar.h"

#include <algorithm>

#include "platform/win/controls.h"

namespace kv::classes {

namespace {
// A bar of its own window is addressed through that window with SB_VERT or SB_HORZ. A scroll-bar
// control is addressed on its own handle with SB_CTL.
int Bar(const TScrollBar& s) { return s.lIsChild ? (s.lVertical ? win::SB_VERT : win::SB_HORZ) : win::SB_CTL; }
}  // namespace

std::shared_ptr<TScrollBar> TScrollBar::WinNew(HWND hWnd, bool lVertical, int nMin, int nMax) {
  auto s = std::make_shared<TScrollBar>();
  s->hWnd = hWnd;
  s->lVertical = lVertical;
  s->lIsChild = true;
  // Comes after hWnd and lIsChild are set, because Bar() reads them to choose which bar gets the
  // range.
  s->SetRange(nMin, nMax);
  return s;
}

void TScrollBar::SetRange(int lo, int hi) {
  nMin = lo;
  nMax = hi;
  win::SetScrollRange(hWnd, Bar(*this), lo, hi, true);
}

void TScrollBar::SetPos(int nPos) { win::SetScrollPos(hWnd, Bar(*this), nPos, true); }
int TScrollBar::GetPos() const { return win::GetScrollPos(hWnd, Bar(*this)); }

void TScrollBar::GoUp() {
  if (bGoUp) bGoUp();
  // The owner's closure runs first, then the bar moves one step, but never below nMin. GoDown
  // mirrors this at nMax.
  if (GetPos() > nMin) SetPos(GetPos() - 1);
}
void TScrollBar::GoDown() {
  if (bGoDown) bGoDown();
  if (GetPos() < nMax) SetPos(GetPos() + 1);
}
void TScrollBar::PageUp() {
  if (bPageUp) bPageUp();
  // A page moves nPgStep, clamped to the range. With nMin 0, position 3 and step 10, it goes to
  // max(0, -7) = 0.
  SetPos(std::max(nMin, GetPos() - nPgStep));
}
void TScrollBar::PageDown() {
  if (bPageDown) bPageDown();
  SetPos(std::min(nMax, GetPos() + nPgStep));
}
void TScrollBar::ThumbPos(int nPos) {
  if (bPos) bPos(nPos);
  SetPos(nPos);
}
// Tracking only reports the dragged position. The bar itself moves when ThumbPos comes.
void TScrollBar::ThumbTrack(int nPos) {
  if (bTrack) bTrack(nPos);
}

}  // namespace kv::classes
