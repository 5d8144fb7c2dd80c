// TScrollBar: a window's own scroll bar (vertical or horizontal) or a scroll-bar control, with the closures
// its owner hangs on the scroll codes (GoUp, GoDown, PageUp, PageDown, thumb position and track).
#pragma once

#include <functional>
#include <memory>

#include "source/classes/handles.h"

namespace kv::classes {

class TScrollBar {
 public:
  HWND hWnd{};           // the window that owns the bar, or the scroll-bar control
  bool lVertical = true;
  bool lIsChild = false;  // a bar of its window (not a control)
  int nMin = 0, nMax = 0, nPgStep = 1;
  std::function<void()> bGoUp, bGoDown, bPageUp, bPageDown;
  std::function<void(int nPos)> bPos, bTrack;

  // A bar of the window hWnd (WS_VSCROLL / WS_HSCROLL).
  static std::shared_ptr<TScrollBar> WinNew(HWND hWnd, bool lVertical, int nMin = 0, int nMax = 0);
  void SetRange(int nMin, int nMax);
  void SetPos(int nPos);
  int GetPos() const;
  void GoUp();
  void GoDown();
  void PageUp();
  void PageDown();
  void ThumbPos(int nPos);
  void ThumbTrack(int nPos);
  void End() {}
};

}  // namespace kv::classes
