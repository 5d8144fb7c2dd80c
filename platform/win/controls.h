// The standard control classes (BUTTON, EDIT, STATIC, LISTBOX, COMBOBOX, SCROLLBAR, "msctls_progress32",
// "tooltips_class32") and the Windows numbers of their styles, messages and notifications.
//
// The classes are registered by RegisterControlClasses(), which the program calls at start-up and the dialog
// manager before it builds a template; it is idempotent and must be called again after ShutdownWindowSystem.
#pragma once

#include <string_view>

#include "platform/win/types.h"

namespace kv::win {

// Registers every standard control class that is not registered yet.
void RegisterControlClasses();

// ---- WM_GETDLGCODE answers ----
enum : LRESULT { DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4, DLGC_WANTMESSAGE = 0x4,
                 DLGC_HASSETSEL = 0x8, DLGC_DEFPUSHBUTTON = 0x10, DLGC_UNDEFPUSHBUTTON = 0x20,
                 DLGC_RADIOBUTTON = 0x40, DLGC_WANTCHARS = 0x80, DLGC_STATIC = 0x100, DLGC_BUTTON = 0x2000 };

// ---- the input-method messages ----
enum : UINT { WM_IME_STARTCOMPOSITION = 0x010D, WM_IME_ENDCOMPOSITION = 0x010E, WM_IME_COMPOSITION = 0x010F,
              WM_INTERIM = 0x010C, WM_IME_SETCONTEXT = 0x0281, WM_IME_NOTIFY = 0x0282, WM_IME_CONTROL = 0x0283,
              WM_IME_COMPOSITIONFULL = 0x0284, WM_IME_SELECT = 0x0285 };

// ---- BUTTON ----
constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
                BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7,
                BS_USERBUTTON = 0x8, BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF,
                BS_LEFTTEXT = 0x20, BS_LEFT = 0x100, BS_RIGHT = 0x200, BS_CENTER = 0x300, BS_PUSHLIKE = 0x1000,
                BS_MULTILINE = 0x2000, BS_NOTIFY = 0x4000, BS_FLAT = 0x8000;
enum : UINT { BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3,
              BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5, BM_GETIMAGE = 0x00F6, BM_SETIMAGE = 0x00F7 };
enum : WPARAM { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2, BST_PUSHED = 4, BST_FOCUS = 8 };
enum : UINT { BN_CLICKED = 0, BN_PAINT = 1, BN_HILITE = 2, BN_UNHILITE = 3, BN_DISABLE = 4, BN_DOUBLECLICKED = 5,
              BN_SETFOCUS = 6, BN_KILLFOCUS = 7 };

// Owner drawing (WM_DRAWITEM's lParam points at one of these; WM_MEASUREITEM's at the other).
enum : UINT { ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4, ODT_STATIC = 5 };
enum : UINT { ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4 };
enum : UINT { ODS_SELECTED = 1, ODS_GRAYED = 2, ODS_DISABLED = 4, ODS_CHECKED = 8, ODS_FOCUS = 0x10 };
struct DRAWITEMSTRUCT {
  UINT CtlType = 0, CtlID = 0, itemID = 0, itemAction = 0, itemState = 0;
  HWND hwndItem = 0;
  HDC hDC = 0;
  RECT rcItem;
  UINT_PTR itemData = 0;
};
struct MEASUREITEMSTRUCT {
  UINT CtlType = 0, CtlID = 0, itemID = 0, itemWidth = 0, itemHeight = 0;
  UINT_PTR itemData = 0;
};
// Owner-drawn list and combo boxes ask their parent to order items without text (WM_COMPAREITEM: -1, 0 or
// 1 for item 1 before, equal to or after item 2) and tell it when an item goes (WM_DELETEITEM). Lists with
// LBS_WANTKEYBOARDINPUT ask it what a key does (WM_VKEYTOITEM, WM_CHARTOITEM: -2 nothing more, -1 the
// list's own action, an index the item to act on).
enum : UINT { WM_DELETEITEM = 0x002D, WM_VKEYTOITEM = 0x002E, WM_CHARTOITEM = 0x002F, WM_COMPAREITEM = 0x0039 };
struct COMPAREITEMSTRUCT {
  UINT CtlType = 0, CtlID = 0;
  HWND hwndItem = 0;
  UINT itemID1 = 0;
  UINT_PTR itemData1 = 0;
  UINT itemID2 = 0;  // -1: the item being placed, not yet in the list
  UINT_PTR itemData2 = 0;
  DWORD dwLocaleId = 0;
};
struct DELETEITEMSTRUCT {
  UINT CtlType = 0, CtlID = 0, itemID = 0;
  HWND hwndItem = 0;
  UINT_PTR itemData = 0;
};

// ---- EDIT (offsets are byte offsets into the CP949 text) ----
constexpr DWORD ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_MULTILINE = 0x4, ES_UPPERCASE = 0x8,
                ES_LOWERCASE = 0x10, ES_PASSWORD = 0x20, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80,
                ES_NOHIDESEL = 0x100, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000;
enum : UINT { EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETRECT = 0x00B2, EM_SETRECT = 0x00B3,
              EM_SETRECTNP = 0x00B4, EM_SCROLLCARET = 0x00B7, EM_GETMODIFY = 0x00B8, EM_SETMODIFY = 0x00B9,
              EM_GETLINECOUNT = 0x00BA, EM_LINEINDEX = 0x00BB, EM_LINELENGTH = 0x00C1, EM_REPLACESEL = 0x00C2,
              EM_GETLINE = 0x00C4, EM_LIMITTEXT = 0x00C5, EM_SETLIMITTEXT = 0x00C5, EM_CANUNDO = 0x00C6,
              EM_UNDO = 0x00C7, EM_LINEFROMCHAR = 0x00C9, EM_EMPTYUNDOBUFFER = 0x00CD,
              EM_GETFIRSTVISIBLELINE = 0x00CE, EM_SETREADONLY = 0x00CF, EM_SETPASSWORDCHAR = 0x00CC,
              EM_GETPASSWORDCHAR = 0x00D2, EM_GETLIMITTEXT = 0x00D5 };
// Positions, margins and scrolling. Points are client coordinates.
enum : UINT {
  EM_SCROLL = 0x00B5,       // wParam SB_LINEUP/LINEDOWN/PAGEUP/PAGEDOWN; answers MAKELPARAM(lines moved, 1)
  EM_LINESCROLL = 0x00B6,   // wParam characters to the right, lParam lines down; multi-line only
  EM_SETMARGINS = 0x00D3,   // wParam EC_* flags, lParam MAKELPARAM(left, right) in pixels
  EM_GETMARGINS = 0x00D4,   // answers MAKELPARAM(left, right)
  EM_POSFROMCHAR = 0x00D6,  // wParam offset; answers MAKELPARAM(x, y) of the character's top left, -1 past the end
  EM_CHARFROMPOS = 0x00D7,  // lParam MAKELPARAM(x, y); answers MAKELPARAM(offset, line), -1 outside the client
};
enum : WPARAM { EC_LEFTMARGIN = 0x1, EC_RIGHTMARGIN = 0x2 };
// As a margin: one third of the font's average character width.
constexpr int EC_USEFONTINFO = 0xFFFF;
enum : UINT { EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
              EN_ERRSPACE = 0x0500, EN_MAXTEXT = 0x0501, EN_HSCROLL = 0x0601, EN_VSCROLL = 0x0602 };

// ---- STATIC ----
constexpr DWORD SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3, SS_BLACKRECT = 0x4,
                SS_GRAYRECT = 0x5, SS_WHITERECT = 0x6, SS_BLACKFRAME = 0x7, SS_GRAYFRAME = 0x8,
                SS_WHITEFRAME = 0x9, SS_SIMPLE = 0xB, SS_LEFTNOWORDWRAP = 0xC, SS_OWNERDRAW = 0xD,
                SS_BITMAP = 0xE, SS_ETCHEDHORZ = 0x10, SS_ETCHEDVERT = 0x11, SS_ETCHEDFRAME = 0x12,
                SS_TYPEMASK = 0x1F, SS_NOPREFIX = 0x80, SS_NOTIFY = 0x100, SS_CENTERIMAGE = 0x200,
                SS_SUNKEN = 0x1000;
enum : UINT { STM_SETICON = 0x0170, STM_GETICON = 0x0171, STM_SETIMAGE = 0x0172, STM_GETIMAGE = 0x0173 };
enum : UINT { STN_CLICKED = 0, STN_DBLCLK = 1, STN_ENABLE = 2, STN_DISABLE = 3 };
enum : WPARAM { IMAGE_BITMAP = 0, IMAGE_ICON = 1 };

// ---- LISTBOX ----
constexpr DWORD LBS_NOTIFY = 0x1, LBS_SORT = 0x2, LBS_NOREDRAW = 0x4, LBS_MULTIPLESEL = 0x8,
                LBS_OWNERDRAWFIXED = 0x10, LBS_OWNERDRAWVARIABLE = 0x20, LBS_HASSTRINGS = 0x40,
                LBS_USETABSTOPS = 0x80, LBS_NOINTEGRALHEIGHT = 0x100, LBS_WANTKEYBOARDINPUT = 0x400,
                LBS_MULTICOLUMN = 0x200, LBS_EXTENDEDSEL = 0x800, LBS_DISABLENOSCROLL = 0x1000,
                LBS_NOSEL = 0x4000, LBS_STANDARD = 0x00A00003;
enum : UINT { LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182, LB_SELITEMRANGEEX = 0x0183,
              LB_RESETCONTENT = 0x0184, LB_SETSEL = 0x0185, LB_SETCURSEL = 0x0186, LB_GETSEL = 0x0187,
              LB_GETCURSEL = 0x0188, LB_GETTEXT = 0x0189, LB_GETTEXTLEN = 0x018A, LB_GETCOUNT = 0x018B,
              LB_SELECTSTRING = 0x018C, LB_DIR = 0x018D, LB_GETTOPINDEX = 0x018E, LB_FINDSTRING = 0x018F,
              LB_GETSELCOUNT = 0x0190, LB_GETSELITEMS = 0x0191, LB_SETTABSTOPS = 0x0192,
              LB_GETHORIZONTALEXTENT = 0x0193, LB_SETHORIZONTALEXTENT = 0x0194, LB_SETCOLUMNWIDTH = 0x0195,
              LB_SETTOPINDEX = 0x0197, LB_GETITEMRECT = 0x0198, LB_GETITEMDATA = 0x0199, LB_SETITEMDATA = 0x019A,
              LB_SELITEMRANGE = 0x019B, LB_SETANCHORINDEX = 0x019C, LB_GETANCHORINDEX = 0x019D,
              LB_SETCARETINDEX = 0x019E, LB_GETCARETINDEX = 0x019F, LB_SETITEMHEIGHT = 0x01A0,
              LB_GETITEMHEIGHT = 0x01A1, LB_FINDSTRINGEXACT = 0x01A2, LB_ITEMFROMPOINT = 0x01A9 };
enum : LRESULT { LB_OKAY = 0, LB_ERR = -1, LB_ERRSPACE = -2 };
enum : UINT { LBN_ERRSPACE = static_cast<UINT>(-2), LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SELCANCEL = 3,
              LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5 };
// LB_DIR and CB_DIR: what a folder listing holds (file attributes as Linux has them: read-only is a file
// its owner may not write, hidden a name that starts with a dot; system and archive files do not occur).
enum : WPARAM { DDL_READWRITE = 0x0, DDL_READONLY = 0x1, DDL_HIDDEN = 0x2, DDL_SYSTEM = 0x4, DDL_DIRECTORY = 0x10,
                DDL_ARCHIVE = 0x20, DDL_POSTMSGS = 0x2000, DDL_DRIVES = 0x4000, DDL_EXCLUSIVE = 0x8000 };

// ---- COMBOBOX ----
constexpr DWORD CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_TYPEMASK = 0x3,
                CBS_OWNERDRAWFIXED = 0x10, CBS_OWNERDRAWVARIABLE = 0x20, CBS_AUTOHSCROLL = 0x40, CBS_SORT = 0x100,
                CBS_HASSTRINGS = 0x200, CBS_NOINTEGRALHEIGHT = 0x400;
enum : UINT { CB_GETEDITSEL = 0x0140, CB_LIMITTEXT = 0x0141, CB_SETEDITSEL = 0x0142, CB_ADDSTRING = 0x0143,
              CB_DELETESTRING = 0x0144, CB_DIR = 0x0145, CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147,
              CB_GETLBTEXT = 0x0148, CB_GETLBTEXTLEN = 0x0149, CB_INSERTSTRING = 0x014A, CB_RESETCONTENT = 0x014B,
              CB_FINDSTRING = 0x014C, CB_SELECTSTRING = 0x014D, CB_SETCURSEL = 0x014E, CB_SHOWDROPDOWN = 0x014F,
              CB_GETITEMDATA = 0x0150, CB_SETITEMDATA = 0x0151, CB_GETDROPPEDCONTROLRECT = 0x0152,
              CB_SETITEMHEIGHT = 0x0153, CB_GETITEMHEIGHT = 0x0154, CB_SETEXTENDEDUI = 0x0155,
              CB_GETEXTENDEDUI = 0x0156, CB_GETDROPPEDSTATE = 0x0157, CB_FINDSTRINGEXACT = 0x0158 };
enum : LRESULT { CB_OKAY = 0, CB_ERR = -1, CB_ERRSPACE = -2 };
enum : UINT { CBN_ERRSPACE = static_cast<UINT>(-1), CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3,
              CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5, CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8,
              CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10 };

// ---- SCROLLBAR and window scroll bars ----
constexpr DWORD SBS_HORZ = 0x0, SBS_VERT = 0x1;
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
enum : WPARAM { SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
                SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6,
                SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8 };
enum : UINT { SBM_SETPOS = 0x00E0, SBM_GETPOS = 0x00E1, SBM_SETRANGE = 0x00E2, SBM_SETRANGEREDRAW = 0x00E6,
              SBM_GETRANGE = 0x00E3, SBM_ENABLE_ARROWS = 0x00E4 };
// Which arrows of a bar take no input (and are drawn grey).
enum : UINT { ESB_ENABLE_BOTH = 0, ESB_DISABLE_LTUP = 1, ESB_DISABLE_LEFT = 1, ESB_DISABLE_UP = 1,
              ESB_DISABLE_RTDN = 2, ESB_DISABLE_RIGHT = 2, ESB_DISABLE_DOWN = 2, ESB_DISABLE_BOTH = 3 };
// Scroll bars of a window (WS_VSCROLL / WS_HSCROLL) or of a SCROLLBAR control (bar SB_CTL).
int SetScrollPos(HWND h, int bar, int pos, bool redraw);  // the previous position; 0 on failure
int GetScrollPos(HWND h, int bar);
bool SetScrollRange(HWND h, int bar, int minPos, int maxPos, bool redraw);
bool GetScrollRange(HWND h, int bar, int* minPos, int* maxPos);
// Page sizes and tracking are not used by the system: SetScrollInfo is refused (answers 0).
struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO), fMask = 0;
  int nMin = 0, nMax = 0;
  UINT nPage = 0;
  int nPos = 0, nTrackPos = 0;
};
int SetScrollInfo(HWND h, int bar, const SCROLLINFO* info, bool redraw);
// Disables the arrows `arrows` says (ESB_*) of a window's bar (SB_VERT, SB_HORZ or SB_BOTH) or of a
// SCROLLBAR control (SB_CTL); false when nothing changed or the window is gone.
bool EnableScrollBar(HWND h, int bar, UINT arrows);

// ---- progress bar ("msctls_progress32") ----
constexpr DWORD PBS_SMOOTH = 0x1, PBS_VERTICAL = 0x4;
enum : UINT { PBM_SETRANGE = 0x0401, PBM_SETPOS = 0x0402, PBM_DELTAPOS = 0x0403, PBM_SETSTEP = 0x0404,
              PBM_STEPIT = 0x0405, PBM_SETRANGE32 = 0x0406, PBM_GETRANGE = 0x0407, PBM_GETPOS = 0x0408,
              PBM_SETBARCOLOR = 0x0409, PBM_GETBKCOLOR = 0x040E, PBM_GETBARCOLOR = 0x040F,
              PBM_SETBKCOLOR = 0x2001 };
// The colour that means "the system's" (PBM_SETBARCOLOR, PBM_SETBKCOLOR).
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// ---- tool tips ("tooltips_class32") ----
enum : UINT { TTM_ACTIVATE = 0x0401, TTM_SETDELAYTIME = 0x0403, TTM_ADDTOOLA = 0x0404, TTM_DELTOOLA = 0x0405,
              TTM_NEWTOOLRECTA = 0x0406, TTM_RELAYEVENT = 0x0407, TTM_GETTEXTA = 0x040B,
              TTM_UPDATETIPTEXTA = 0x040C, TTM_GETTOOLCOUNT = 0x040D, TTM_GETDELAYTIME = 0x0415,
              TTM_SETMAXTIPWIDTH = 0x0418, TTM_GETMAXTIPWIDTH = 0x0419, TTM_POP = 0x041C };
constexpr UINT TTF_IDISHWND = 0x1, TTF_SUBCLASS = 0x10, TTF_DI_SETITEM = 0x8000;
// TTM_SETDELAYTIME's wParam: which delay; lParam's low word the milliseconds, -1 for the default.
// TTDT_AUTOMATIC sets all three from one value (initial v, auto-pop 10 v, reshow v / 5).
enum : WPARAM { TTDT_AUTOMATIC = 0, TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3 };
// Notices a tip sends its tool's window (TOOLINFO::hwnd) as WM_NOTIFY(tool id, NMHDR*).
enum : UINT { TTN_GETDISPINFOA = static_cast<UINT>(-520), TTN_SHOW = static_cast<UINT>(-521),
              TTN_POP = static_cast<UINT>(-522) };
struct NMHDR {
  HWND hwndFrom = 0;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};
// A tool whose text is this asks its window for the text (TTN_GETDISPINFOA) each time the tip shows.
inline const char* const LPSTR_TEXTCALLBACK = reinterpret_cast<const char*>(static_cast<std::intptr_t>(-1));
struct TOOLINFO {
  UINT uFlags = 0;
  HWND hwnd = 0;        // the window that holds the tool, and hears its notices
  UINT_PTR uId = 0;     // the tool's window when TTF_IDISHWND, else an id
  RECT rect;            // the tool's area in hwnd's client (ignored with TTF_IDISHWND)
  const char* lpszText = nullptr;  // CP949 or LPSTR_TEXTCALLBACK; TTM_GETTEXTA copies into it (80 bytes at most)
  LPARAM lParam = 0;    // the program's own value, passed back with TTN_GETDISPINFOA
};
// TTN_GETDISPINFOA: the window answers with lpszText, or copies into szText; TTF_DI_SETITEM in uFlags
// makes the tip keep the text and stop asking.
struct NMTTDISPINFO {
  NMHDR hdr;
  const char* lpszText = nullptr;
  char szText[80] = {};
  HINSTANCE hinst = 0;
  UINT uFlags = 0;
  LPARAM lParam = 0;
};
// CREATETOOLTIP's behaviour: a tool tip over the whole of hWnd showing text (CP949); answers the tip window.
HWND CreateToolTip(HWND hWnd, std::string_view text);

}  // namespace kv::win
