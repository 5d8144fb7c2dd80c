// MDI: the frame window, the MDICLIENT window inside it, and the child windows the client manages, with the
// WM_MDI* messages, maximize (the maximized state passes from child to child), cascade, tile, icon
// arrangement, the window list at the end of the frame's window menu ("More Windows..." past nine children
// opens a "Select Window" list of them all), and Ctrl+F4 / Ctrl+F6.
// A maximized child's caption lies outside the client; its system menu (Alt+minus) and its minimize,
// restore and close buttons sit in the frame's menu bar and the frame's caption reads "Frame - [Child]".
// For that the child's procedure must leave WM_SIZE and WM_SETTEXT to DefMDIChildProc, and the frame's
// WM_COMMAND and WM_SETTEXT to DefFrameProc, as on Windows.
// Not implemented: MDIS_ALLCHILDSTYLES, WM_MDIGETACTIVE's maximized flag as a 32-bit BOOL (a bool here),
// the window list's keeping the active child among the nine listed.
#pragma once

#include "platform/win/window.h"

namespace kv::win {

enum : UINT {
  WM_CHILDACTIVATE = 0x0022, WM_MDICREATE = 0x0220, WM_MDIDESTROY = 0x0221, WM_MDIACTIVATE = 0x0222,
  WM_MDIRESTORE = 0x0223, WM_MDINEXT = 0x0224, WM_MDIMAXIMIZE = 0x0225, WM_MDITILE = 0x0226,
  WM_MDICASCADE = 0x0227, WM_MDIICONARRANGE = 0x0228, WM_MDIGETACTIVE = 0x0229, WM_MDISETMENU = 0x0230,
  WM_MDIREFRESHMENU = 0x0234
};
constexpr WPARAM MDITILE_VERTICAL = 0x0, MDITILE_HORIZONTAL = 0x1, MDITILE_SKIPDISABLED = 0x2;
constexpr DWORD WS_EX_MDICHILD = 0x40;
constexpr WPARAM SC_NEXTWINDOW = 0xF040, SC_PREVWINDOW = 0xF050;

// WM_CREATE's parameter for an MDICLIENT.
struct CLIENTCREATESTRUCT {
  HMENU hWindowMenu = 0;   // the popup whose end lists the children
  UINT idFirstChild = 0;   // command id of the first child in that list
};
// WM_MDICREATE's lParam; the child's WM_CREATE sees it as lpCreateParams.
struct MDICREATESTRUCT {
  const char* szClass = nullptr;
  const char* szTitle = nullptr;
  HINSTANCE hOwner = 0;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, cx = CW_USEDEFAULT, cy = CW_USEDEFAULT;
  DWORD style = 0;
  LPARAM lParam = 0;
};

constexpr const char* kMdiClientClass = "MDICLIENT";
void RegisterMdiClientClass();  // again after ShutdownWindowSystem; CreateMdiClient calls it

// Makes the client filling the frame's client area.
HWND CreateMdiClient(HWND frame, const CLIENTCREATESTRUCT& ccs, DWORD extraStyle = 0);

LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM w, LPARAM l);
LRESULT DefMDIChildProc(HWND child, UINT msg, WPARAM w, LPARAM l);
// Ctrl+F4 closes the active child, Ctrl+F6 (Shift: backwards) moves to the next; true when taken.
bool TranslateMDISysAccel(HWND client, const MSG& m);

}  // namespace kv::win
