// The window classes' view of the window system: its names brought in, and the one place where handles
// travel inside message parameters and answers (so a change in how handles are typed touches only this file).
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

namespace kv::classes {

using win::DWORD;
using win::HCURSOR;
using win::HICON;
using win::HINSTANCE;
using win::HMENU;
using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::UINT_PTR;
using win::WNDPROC;
using win::WPARAM;
using gdi::COLORREF;
using gdi::HBITMAP;
using gdi::HBRUSH;
using gdi::HDC;
using gdi::HFONT;
using gdi::HPALETTE;
using gdi::POINT;
using gdi::RECT;
using gdi::SIZE;

constexpr HWND kNoWnd{};

// Handles carried in wParam / lParam, and handles given back as a message's answer.
inline WPARAM WFromWnd(HWND h) { return win::ToWParam(h); }
inline LPARAM LFromWnd(HWND h) { return win::ToLParam(h); }
inline HWND WndFromW(WPARAM w) { return gdi::HandleFrom<HWND>(w); }
inline HWND WndFromL(LPARAM l) { return gdi::HandleFrom<HWND>(l); }
inline WPARAM WFromDC(HDC h) { return win::ToWParam(h); }
inline HDC DCFromW(WPARAM w) { return gdi::HandleFrom<HDC>(w); }
inline WPARAM WFromFont(HFONT h) { return win::ToWParam(h); }
inline HFONT FontFromAnswer(LRESULT r) { return gdi::HandleFrom<HFONT>(r); }
inline LRESULT AnswerFromBrush(HBRUSH b) { return win::ToLParam(b); }
inline HBRUSH BrushFromAnswer(LRESULT r) { return gdi::HandleFrom<HBRUSH>(r); }
inline LPARAM LFromIcon(HICON h) { return win::ToLParam(h); }

// The private messages between the system's classes and the platform (numbers fixed).
enum : UINT {
  FM_CLICK = 2048,
  FM_SCROLLUP = 2049,
  FM_SCROLLDOWN = 2050,
  FM_SCROLLPGUP = 2051,
  FM_SCROLLPGDN = 2052,
  FM_CHANGE = 2053,
  FM_COLOR = 2054,
  FM_DRAW = 2056,
  FM_LOSTFOCUS = 2057,
  FM_THUMBPOS = 2058,
  FM_THUMBTRACK = 2062,
  FM_DROPOVER = 2063,
  FM_CHANGEFOCUS = 2064,
  FM_NOTIFY8 = 2066,
};

}  // namespace kv::classes

namespace kv::classes {
// A child window's id where CreateWindowEx takes a menu or an id.
inline HMENU MenuOrId(int nId) { return gdi::HandleFrom<HMENU>(static_cast<unsigned>(nId)); }
}  // namespace kv::classes
