// The window system's value types and the Windows numbers the system's code compares: messages, styles,
// show commands, hit-test and system-command codes, virtual keys, cursors and window-long indexes.
#pragma once

#include <cstdint>

#include "platform/gdi/types.h"

namespace kv::win {

using gdi::COLORREF;
using gdi::Handle;
using gdi::HandleFrom;
using gdi::HBITMAP;
using gdi::HBRUSH;
using gdi::HDC;
using gdi::HFONT;
using gdi::HGDIOBJ;
using gdi::HPEN;
using gdi::HRGN;
using gdi::POINT;
using gdi::RECT;
using gdi::SIZE;

// Window, menu, icon and cursor handles have numbers never reused in one run: a stale handle is always
// recognised. Each kind is its own type (see platform/gdi/handle.h).
struct WindowKind {};
struct MenuKind {};
struct IconKind {};
struct CursorKind {};
using HWND = Handle<WindowKind>;
using HMENU = Handle<MenuKind>;
using HICON = Handle<IconKind>;
using HCURSOR = Handle<CursorKind>;
using HINSTANCE = std::uintptr_t;  // a module number, never checked
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD = std::uint32_t;
using ATOM = std::uint16_t;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Only bits 0–15 count, so LOWORD(0x12345678) is 0x5678. The result is unsigned, so a negative
// coordinate needs GET_X_LPARAM.
constexpr std::uint16_t LOWORD(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
// Takes bits 16–31 only; on a 64-bit value the bits above 31 are dropped, so HIWORD(0x100020003)
// is 2.
constexpr std::uint16_t HIWORD(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }
// Each half is masked to 16 bits, and the result goes through uint32_t so a high half of 0x8000 or
// more does not sign-extend. MAKELPARAM(5, -1) is 0xFFFF0005, a positive LPARAM where intptr_t has
// 64 bits.
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// Same packing as MAKELPARAM read back through uint32_t, so MAKEWPARAM(1, 0x8000) is 0x80000001
// with nothing set above bit 31.
constexpr WPARAM MAKEWPARAM(int lo, int hi) { return static_cast<WPARAM>(static_cast<std::uint32_t>(MAKELPARAM(lo, hi))); }
// A handle as it travels in a message (ToLParam also gives an LRESULT or a window long, the same type);
// HandleFrom<HWND>(lParam) takes it back.
template <class Kind>
constexpr WPARAM ToWParam(Handle<Kind> h) {
  return h.Number();
}
template <class Kind>
constexpr LPARAM ToLParam(Handle<Kind> h) {
  return static_cast<LPARAM>(h.Number());
}
// Signed 16-bit coordinates packed in an lParam.
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(l))); }
// The word is read as int16_t, so lParam 0x0014FFF6 gives x -10 from GET_X_LPARAM and y 20 from
// GET_Y_LPARAM; points left of or above the origin keep their sign.
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(l))); }

// Every field but pt starts at zero, so a value-initialised MSG has a zero hwnd and message
// WM_NULL.
struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

// Each field defaults to zero or null, so a caller sets only the fields it needs before
// registering the class.
struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = 0;
  HICON hIcon = 0;
  HCURSOR hCursor = 0;
  HBRUSH hbrBackground = 0;  // a brush, or a system colour index + 1
  const char* lpszMenuName = nullptr;
  const char* lpszClassName = nullptr;
};

struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = 0;
  HMENU hMenu = 0;
  HWND hwndParent = 0;
  // The fields run cy, cx, y, x, size before position, so brace-initialising by position fills the
  // size first.
  int cy = 0, cx = 0, y = 0, x = 0;
  DWORD style = 0;
  const char* lpszName = nullptr;
  const char* lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

// flags holds the SWP_ bits below; with SWP_NOSIZE or SWP_NOMOVE the matching cx, cy or x, y are
// not to be applied.
struct WINDOWPOS {
  HWND hwnd = 0, hwndInsertAfter = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};

struct PAINTSTRUCT {
  HDC hdc = 0;
  bool fErase = false;
  RECT rcPaint;
};

struct HELPINFO {
  // Defaults to the struct's own size, so a default-constructed HELPINFO already carries a correct
  // size field.
  UINT cbSize = sizeof(HELPINFO);
  int iContextType = 1;  // HELPINFO_WINDOW
  int iCtrlId = 0;
  HWND hItemHandle = 0;
  DWORD dwContextId = 0;
  POINT MousePos;
};

// ---- messages ----
enum : UINT {
  // The values are the Windows message numbers. Gaps in the sequence, such as 0x0004 or 0x0009,
  // are numbers this list does not name.
  WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B,
  WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
  WM_QUERYENDSESSION = 0x0011, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014, WM_SYSCOLORCHANGE = 0x0015,
  WM_SHOWWINDOW = 0x0018, WM_CTLCOLOR = 0x0019, WM_ACTIVATEAPP = 0x001C, WM_CANCELMODE = 0x001F,
  WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021, WM_GETMINMAXINFO = 0x0024, WM_ICONERASEBKGND = 0x0027,
  WM_NEXTDLGCTL = 0x0028, WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C, WM_SETFONT = 0x0030, WM_GETFONT = 0x0031,
  WM_WINDOWPOSCHANGING = 0x0046, WM_WINDOWPOSCHANGED = 0x0047, WM_NOTIFY = 0x004E, WM_HELP = 0x0053,
  WM_CONTEXTMENU = 0x007B, WM_GETICON = 0x007F, WM_SETICON = 0x0080, WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082,
  WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085, WM_NCACTIVATE = 0x0086,
  WM_GETDLGCODE = 0x0087, WM_NCMOUSEMOVE = 0x00A0, WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONUP = 0x00A2,
  WM_NCLBUTTONDBLCLK = 0x00A3, WM_NCRBUTTONDOWN = 0x00A4, WM_NCRBUTTONUP = 0x00A5, WM_NCMBUTTONDOWN = 0x00A7,
  WM_NCMBUTTONUP = 0x00A8, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_DEADCHAR = 0x0103,
  WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_INITDIALOG = 0x0110,
  WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
  WM_INITMENUPOPUP = 0x0117, WM_MENUSELECT = 0x011F, WM_MENUCHAR = 0x0120, WM_ENTERIDLE = 0x0121,
  WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORLISTBOX = 0x0134, WM_CTLCOLORBTN = 0x0135,
  WM_CTLCOLORDLG = 0x0136, WM_CTLCOLORSCROLLBAR = 0x0137, WM_CTLCOLORSTATIC = 0x0138, WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
  WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A, WM_PARENTNOTIFY = 0x0210, WM_ENTERMENULOOP = 0x0211,
  WM_EXITMENULOOP = 0x0212, WM_CAPTURECHANGED = 0x0215, WM_DROPFILES = 0x0233, WM_IME_CHAR = 0x0286,
  WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_UNDO = 0x0304,
  // WM_USER marks where a program's own message numbers begin; values from 0x0400 up are not taken
  // by the names above.
  WM_DDE_INITIATE = 0x03E0, WM_DDE_ACK = 0x03E4, WM_USER = 0x0400
};

// ---- window styles ----
constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
                WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000,
                WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000,
                WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
                WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
                WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000, WS_OVERLAPPEDWINDOW = 0x00CF0000,
                WS_POPUPWINDOW = 0x80880000;
// Extended styles are tested against dwExStyle or GWL_EXSTYLE, not the style word, so 0x10 here
// means WS_EX_ACCEPTFILES whatever that bit means elsewhere.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x1, WS_EX_NOPARENTNOTIFY = 0x4, WS_EX_TOPMOST = 0x8,
                WS_EX_ACCEPTFILES = 0x10, WS_EX_TRANSPARENT = 0x20, WS_EX_TOOLWINDOW = 0x80,
                WS_EX_WINDOWEDGE = 0x100, WS_EX_CLIENTEDGE = 0x200, WS_EX_CONTEXTHELP = 0x400,
                WS_EX_CONTROLPARENT = 0x10000, WS_EX_STATICEDGE = 0x20000;
// Shares the value 0x80 with WS_EX_TOOLWINDOW; which one a bit means depends on the word it is
// tested in.
constexpr DWORD DS_MODALFRAME = 0x80;
// Class styles.
constexpr UINT CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_DBLCLKS = 0x8, CS_OWNDC = 0x20, CS_PARENTDC = 0x80,
               CS_SAVEBITS = 0x800, CS_GLOBALCLASS = 0x4000;

// Converting 0x80000000 to int gives the most negative int, -2147483648, a value a real coordinate
// or size does not take in practice.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// ---- window longs ----
enum : int { GWLP_WNDPROC = -4, GWLP_HINSTANCE = -6, GWLP_HWNDPARENT = -8, GWLP_ID = -12, GWL_STYLE = -16,
             // Window-long indexes are negative, so they stay apart from byte offsets into a
             // window's extra bytes (cbWndExtra), which count up from 0.
             GWL_EXSTYLE = -20, GWLP_USERDATA = -21 };
// These reuse the window-long numbers (GCLP_HCURSOR and GWLP_ID are both -12), so a class index is
// meaningful only with a class-long getter.
enum : int { GCLP_HBRBACKGROUND = -10, GCLP_HCURSOR = -12, GCLP_HICON = -14, GCLP_WNDPROC = -24, GCL_STYLE = -26 };
// The unnumbered members count on from 0: GW_HWNDLAST is 1, GW_HWNDNEXT 2, GW_HWNDPREV 3, GW_OWNER
// 4 and GW_CHILD 5.
enum : UINT { GW_HWNDFIRST = 0, GW_HWNDLAST, GW_HWNDNEXT, GW_HWNDPREV, GW_OWNER, GW_CHILD };

// ---- show commands and positions ----
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
             // SW_NORMAL equals SW_SHOWNORMAL and SW_MAXIMIZE equals SW_SHOWMAXIMIZED, so a switch
             // over these can name only one of each pair.
             SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7,
             SW_SHOWNA = 8, SW_RESTORE = 9 };
// The bits combine: SWP_NOSIZE | SWP_NOMOVE is 0x3, a call that keeps both position and size.
constexpr UINT SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOREDRAW = 0x8, SWP_NOACTIVATE = 0x10,
              SWP_FRAMECHANGED = 0x20, SWP_SHOWWINDOW = 0x40, SWP_HIDEWINDOW = 0x80;
// Set by the system in WM_WINDOWPOSCHANGED: the client area kept its size.
constexpr UINT SWP_NOCLIENTSIZE = 0x800;
// HWND_TOP is the default-constructed handle and HWND_BOTTOM the handle with number 1.
constexpr HWND HWND_TOP = HWND(), HWND_BOTTOM = HWND::FromNumber(1);
// The WPARAM of WM_SIZE says which of these states the window is in.
enum : WPARAM { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum : WPARAM { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };
// Typed as LRESULT because these are answers a window procedure returns, not values it receives.
enum : LRESULT { MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3, MA_NOACTIVATEANDEAT = 4 };

// ---- hit tests and system commands ----
constexpr int HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3,
             HTMENU = 5, HTHSCROLL = 6, HTVSCROLL = 7, HTMINBUTTON = 8, HTMAXBUTTON = 9, HTLEFT = 10,
             HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16,
             HTBOTTOMRIGHT = 17, HTBORDER = 18, HTCLOSE = 20, HTHELP = 21;
// The low four bits of a system-command wParam are not part of the command, so mask with 0xFFF0
// before comparing: 0xF012 & 0xFFF0 is SC_MOVE.
constexpr WPARAM SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120, SC_CONTEXTHELP = 0xF180;

// ---- mouse key flags ----
enum : WPARAM { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10 };
// Wheel distances come in multiples of this, so a WM_MOUSEWHEEL high word of -240 is two notches
// toward the user.
constexpr int WHEEL_DELTA = 120;

// ---- virtual keys ----
enum : int {
  // Keys follow Windows numbering, not the order written; VK_CLEAR and others with small numbers
  // are listed after the OEM keys.
  VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D,
  VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_HANGUL = 0x15,
  VK_HANJA = 0x19, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
  VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D,
  VK_DELETE = 0x2E, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
  // VK_F2 to VK_F12 count on from VK_F1, so VK_F5 is 0x74 and VK_F12 is 0x7B, just below VK_F13 at
  // 0x7C.
  VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
  VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
  VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
  VK_CLEAR = 0x0C, VK_SNAPSHOT = 0x2C, VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_SEPARATOR = 0x6C,
  VK_F13 = 0x7C, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91
};

// ---- cursors (LoadCursor(0, IDC_...)) ----
enum : UINT_PTR { IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_UPARROW = 32516,
                  IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645,
                  IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649, IDC_APPSTARTING = 32650, IDC_HELP = 32651 };

// ---- peek flags, queue status ----
enum : UINT { PM_NOREMOVE = 0, PM_REMOVE = 1 };

// ---- system metrics ----
enum : int {
  // The numbering skips values such as 18, 19 and 22 to 27, which this list does not name.
  SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4, SM_CXBORDER = 5,
  SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CXICON = 11,
  SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17,
  SM_CYVSCROLL = 20, SM_CXHSCROLL = 21, SM_CXMIN = 28, SM_CYMIN = 29, SM_CXSIZE = 30, SM_CYSIZE = 31,
  SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37, SM_CXEDGE = 45, SM_CYEDGE = 46,
  SM_CYSMCAPTION = 51, SM_CXMINIMIZED = 57, SM_CYMINIMIZED = 58, SM_CXMAXIMIZED = 61, SM_CYMAXIMIZED = 62
};

}  // namespace kv::win
