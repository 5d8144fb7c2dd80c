// The clipboard: text (CF_TEXT) as CP949 inside the system, held as UTF-8 at the edge where a desktop
// clipboard takes it. One window at a time has it open, as on Windows.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/types.h"

namespace kv::win {

enum : UINT { CF_TEXT = 1, CF_BITMAP = 2, CF_HDROP = 15 };

// False when another window has it open (the caller reports "not available"); the same window may open it
// again. owner 0 opens it for the program.
bool OpenClipboard(HWND owner);
bool CloseClipboard();
bool EmptyClipboard();  // only while open; the program then owns the contents
bool IsClipboardFormatAvailable(UINT format);
HWND GetOpenClipboardWindow();
// CF_TEXT data. Setting needs the clipboard open; the text stops at its first NUL. Getting needs it open
// too and answers nothing when there is no text.
bool SetClipboardText(std::string_view cp949);
std::optional<std::string> GetClipboardText();

// The edge: where the text really lives, as UTF-8. The default keeps it in the process; a display backend
// installs the desktop's clipboard.
struct ClipboardStore {
  std::function<void(std::string_view utf8)> set;
  std::function<std::optional<std::string>()> get;  // nothing: no text
  std::function<void()> clear;
};
void SetClipboardStore(ClipboardStore store);  // empty functions: back to the in-process store

}  // namespace kv::win
