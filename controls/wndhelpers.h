// Single-call helpers over the window system: an edit control's formatting rectangle, a client rectangle as
// {top, left, bottom, right}, scroll-bar range, position and page, and the process error mode.
//
// Page sizes: the information call is looked up at run time by name ("SetScrollInfo") in the loaded module
// "USER", which a process of this system never has loaded, so the call is skipped and answers false. Scroll
// bars therefore keep thumbs of fixed size over their full range, which the browses' thumb handling (the
// thumb released at the maximum is the last row) relies on.
#pragma once

#include <array>
#include <optional>

#include "platform/win/types.h"

namespace kv::controls {

using win::HWND;

// The edit control's formatting rectangle becomes its client rectangle with the top at nTop and the right
// edge moved left by nRightMargin (both as 16-bit signed values), without a repaint.
void KV_SGRECT(HWND hWnd, int nTop, int nRightMargin);
// The client rectangle {top, left, bottom, right}; all 0 for a window that is not there.
std::array<int, 4> OGETRECT(HWND hWnd);

// nBar: 0 the window's horizontal bar, 1 its vertical bar, 2 a scroll-bar control (hWnd is the control).
// Without lUseInfo the plain calls: SETSCROLLRANGE answers nothing, SETSCROLLPOS the previous position.
// With lUseInfo the information call, whose success is the answer.
std::optional<bool> SETSCROLLRANGE(HWND hWnd, int nBar, int nMin, int nMax, bool lRedraw = false,
                                   bool lDisableNoScroll = false, bool lUseInfo = false);
int SETSCROLLPOS(HWND hWnd, int nBar, int nPos, bool lRedraw = false, bool lDisableNoScroll = false,
                 bool lUseInfo = false);
std::array<int, 2> GETSCROLLRANGE(HWND hWnd, int nBar);  // {min, max}
int GETSCROLLPOS(HWND hWnd, int nBar);
bool SETSCROLLINFO(HWND hWnd, int nBar, int nPage, bool lRedraw = false, bool lDisableNoScroll = false);

// The process error mode (1: critical errors fail without a system message box). Nothing is answered; the
// file wrappers set 1 before an open and 0 after it. ERRORMODE reads it.
void SETERRORMODE(int nMode);
int ERRORMODE();

}  // namespace kv::controls
