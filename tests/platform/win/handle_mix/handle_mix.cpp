// Compiled by the build's handle checks, never linked: with no KV_MIX it must compile, and with each
// KV_MIX case it must fail, which shows that one kind of handle cannot stand in for another.
#include "platform/gdi/gdi.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"

namespace kv::win {

void Check(HWND window, HMENU menu, HDC dc, HPEN pen, HBRUSH brush, HICON icon, HCURSOR cursor) {
  // What stays allowed: nulls, comparisons, the explicit ways to and from numbers, widening to HGDIOBJ.
  HWND none = 0;
  HBRUSH noBrush = nullptr;
  bool same = window == none || menu != 0 || !brush || noBrush == nullptr;
  HWND back = HandleFrom<HWND>(ToLParam(window));
  SendMessage(back, WM_SETFONT, ToWParam(HFONT(gdi::GetStockObject(gdi::DEFAULT_GUI_FONT))), same);
  gdi::DeleteObject(pen);
  gdi::SelectObject(dc, brush);
  (void)icon;
  (void)cursor;
#if defined(KV_MIX_MENU_FOR_WINDOW)
  DestroyWindow(menu);
#elif defined(KV_MIX_WINDOW_FOR_MENU)
  DestroyMenu(window);
#elif defined(KV_MIX_PEN_FOR_BRUSH)
  gdi::FillRect(dc, RECT{0, 0, 1, 1}, pen);
#elif defined(KV_MIX_WINDOW_FOR_DC)
  gdi::LineTo(window, 1, 1);
#elif defined(KV_MIX_CURSOR_FOR_ICON)
  icon = cursor;
#elif defined(KV_MIX_NUMBER_FOR_WINDOW)
  ShowWindow(ToLParam(window), SW_SHOW);
#elif defined(KV_MIX_WINDOW_FOR_NUMBER)
  SendMessage(window, WM_SETFOCUS, window, 0);
#elif defined(KV_MIX_OBJECT_FOR_BRUSH)
  gdi::FillRect(dc, RECT{0, 0, 1, 1}, gdi::GetStockObject(gdi::WHITE_BRUSH));
#endif
}

}  // namespace kv::win
