// The dialog manager: dialogs of class "#32770" made from templates in dialog units, modal and modeless
// runs, the default dialog procedure and the keyboard interface (IsDialogMessage), as the system's dialog
// classes expect of Windows.
//
// Keyboard: for Tab, Shift+Tab, the arrows, Enter, Esc and characters the focused control is asked
// WM_GETDLGCODE (wParam the key) every time, even when it always wants every key. Unless it wants the key,
// Tab moves along the WS_TABSTOP items (never into a child dialog), the arrows move within a WS_GROUP group,
// Enter sends WM_COMMAND for the enabled default push button (DM_GETDEFID), else for id 1 (IDOK) with the
// handle of item 1 or 0, and Esc sends WM_COMMAND for id 2 (IDCANCEL). The close box (WM_CLOSE) posts the
// same command as Esc. Alt+letter is not matched against control texts here: WM_SYSCHAR goes to the focused
// control, whose default procedure asks the same window WM_SYSCOMMAND(SC_KEYMENU, letter); the window
// classes find their hot keys there (DlgMnemonicItem helps them).
#pragma once

#include <string>
#include <string_view>

#include "platform/win/controls.h"  // WM_GETDLGCODE answers, button and edit messages
#include "platform/win/res.h"
#include "platform/win/window.h"

namespace kv::win {

// Dialog messages and codes (Windows values).
enum : UINT { DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1 };
constexpr WPARAM DC_HASDEFID = 0x534B;
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7, IDC_STATIC = 65535 };
// The dialog's window longs: the answer a dialog procedure leaves for a message it handled.
enum : int { DWLP_MSGRESULT = 0, DWLP_USER = 8 };
constexpr int DLGWINDOWEXTRA = 16;
constexpr DWORD DS_SETFONT = 0x40, DS_CENTER = 0x800, DS_CONTROL = 0x400;
// What DialogBox answers when the dialog cannot be made (a missing template, an unknown control class).
constexpr LRESULT kDialogFailed = 65535;

// A dialog procedure: nonzero means handled (then the answer is DWLP_MSGRESULT, or the return value itself
// for WM_INITDIALOG, WM_CTLCOLOR* and the item-compare messages); 0 asks for the default processing.
using DLGPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr const char* kDialogClass = "#32770";
// Registers "#32770" when it is not (the window system forgets classes when it shuts down).
void RegisterDialogClass();

// Modal runs: the owner is disabled until EndDialog; answers EndDialog's value, or kDialogFailed.
// module 0: the current resource module.
LRESULT DialogBoxParam(HINSTANCE module, std::string_view name, HWND owner, DLGPROC proc, LPARAM param);
LRESULT DialogBoxIndirectParam(const DlgTemplate& t, HWND owner, DLGPROC proc, LPARAM param);
// Modeless dialogs (or child dialogs with WS_CHILD in the template): the handle, or 0.
HWND CreateDialogParam(HINSTANCE module, std::string_view name, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(const DlgTemplate& t, HWND owner, DLGPROC proc, LPARAM param);
// Ends a modal run with `result` (the dialog is destroyed when its loop returns); hides a modeless one.
bool EndDialog(HWND dlg, LRESULT result);
// The param given at creation, readable from the first message on (WM_SETFONT comes before WM_INITDIALOG).
LPARAM GetDialogParam(HWND dlg);
bool IsDialogWindow(HWND h);

LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l);
// Offers a message to a dialog's keyboard interface; true when it took the message (and dispatched it).
bool IsDialogMessage(HWND dlg, MSG& m);

// The next or previous item of ctl's WS_GROUP group (visible, enabled), wrapping within the group.
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, bool previous);
// The item whose text marks `ch` with '&' (case-insensitive), 0 when none.
HWND DlgMnemonicItem(HWND dlg, char ch);

// Dialog units of a template font to pixels: x * baseX / 4, y * baseY / 8.
SIZE DialogBaseUnits(int pointSize);  // 0: the system dialog font (9 points)
bool MapDialogRect(HWND dlg, RECT& r);

bool SetDlgItemText(HWND dlg, int id, std::string_view text);
std::string GetDlgItemText(HWND dlg, int id);
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM w = 0, LPARAM l = 0);

// The list of modeless dialogs the application loop offers keys to.
constexpr int kMaxModelessDialogs = 100;
bool CanRegDialog();
bool RegDialog(HWND dlg);    // false when the list is full or dlg is not a window
bool DeregDialog(HWND dlg);
bool IsModelessDialogMessage(MSG& m);  // IsDialogMessage for each registered dialog
// Whether a key for a registered modeless dialog (or an item of it) is the dialog's own, to be offered to it
// before the application's accelerators: keys without Ctrl or Alt (typing, moving, Tab, Enter, Esc) except
// the function keys, a text entry's editing keys (Ctrl with C, X, V, Z, Y, A, Insert, Delete, Backspace or a
// move), a combo box's F4 and Alt+Up/Down, and Alt with a letter an item of the dialog marks. Keys and
// characters for other windows are not the dialog's (false).
bool ModelessDialogKeepsKey(const MSG& m);
int ModalDialogDepth();                // modal runs now on the stack (they nest)

}  // namespace kv::win
