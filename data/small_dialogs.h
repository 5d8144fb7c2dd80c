// The small dialogs every part of the program shares: the database error box and its details, the one-line
// question, the refusals of blank entries and file names, the help notice, the splash picture and the wait
// box. Each is a dialog of the resource file by name (control ids fixed, layouts ours), run modally over
// the default window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/types.h"
#include "platform/win/window.h"

namespace kv::data {

// A modal run of a resource dialog: init fills it when it starts, command answers its commands (true:
// handled). Without a command of its own, Cancel (Esc, the close box) ends it with 2 and OK with 1.
// Answers the end code (kDialogFailed when the dialog is not in the resource file).
struct TDialogRun {
  std::function<void(kv::win::HWND)> init;
  std::function<bool(kv::win::HWND, int nId, int nCode)> command;
  // Any other message first (colours, timers): a value answers it, nothing leaves it to the dialog.
  std::function<std::optional<kv::win::LRESULT>(kv::win::HWND, kv::win::UINT, kv::win::WPARAM, kv::win::LPARAM)>
      message;
  // The window the dialog belongs to, when it is opened from another dialog (nothing: the program's
  // default window). Its owner is disabled while it runs and active again after it.
  kv::win::HWND owner{};
};
kv::win::LRESULT RUNDIALOG(std::string_view cName, const TDialogRun& run);

// The font these dialogs take instead of their template's (0: the template's). Layout tests set the
// fake-metrics face so that pictures of the dialogs hold on any machine.
void SETSMALLDIALOGFONT(kv::win::HFONT hFont);
kv::win::HFONT SMALLDIALOGFONT();
// Gives a dialog and every control in it the font (the override when one is set, else hFont when given).
void APPLYDIALOGFONT(kv::win::HWND hDlg, kv::win::HFONT hFont = {});

// The details box of an error: an information box titled "Korvex for Windows: " + "Error description" with
// the line of MSGERRORTEXT.
void MSGERROR(int severity, int osCode, std::string_view subSystem, int subCode, std::string_view description,
              std::string_view fileOrOperation);

// One line of text: dialog "DLG_GETMISC" with the title (default "Please Enter Information"), the prompt in
// text 101 (default "Enter a value below:") and edit 102 preset with cDefault. OK (1) answers the text
// trimmed; Cancel (2) answers "" whatever was typed.
std::string GETMISC(std::string_view cTitle = {}, std::string_view cPrompt = {}, std::string_view cDefault = {});

// An empty entry is refused with the information box "Entry may not be blank" titled "Confirm".
bool BLANKEDIT(std::string_view cValue);
// An empty path is refused with "Entry may not be blank" (title "Confirm"); a path whose name after the last
// "/" or "\" is empty with "The Filename is blank" (title "Confirm"). True when neither.
bool BLANKFILE(std::string_view cPath);
// The help notice of the three-answer question: "No help file defined" titled "Help".
void SHOWHELP();

// The splash: a borderless picture, centred, closed by a click or after nSeconds (none with 0). The
// picture is a .bmp file when one of that name exists, else a bitmap of the resource file. False (nothing
// shown) when it is neither.
bool MSGLOGO(std::string_view cPicture, int nSeconds = 4);

// The wait box "MSGRUN": text 101 shows cText (default "Wait please..."), bitmap 102 the information
// picture; it runs the action with the box's window once it is up (after a tenth of a second in which
// pending messages run) and closes when the action returns. The action may change text 101.
void MSGBRUN(const std::function<void(kv::win::HWND hDlg)>& bAction, std::string_view cText = {});
// Sizes the wait box to its text: right edge = left + 65 + the text's width in the dialog's font; centred
// on the screen. Answers the new client width.
int ADJUSTDLG(kv::win::HWND hDlg, std::string_view cText);

}  // namespace kv::data
