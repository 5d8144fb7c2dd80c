// The clipboard: text (CF_TEXT) as CP949 inside the system, held as UTF-8 at the edge where a desktop
// clipboard takes it; pictures as a bitmap handle (CF_BITMAP) or packed DIB bytes (CF_DIB), each made from
// the other on demand. One window at a time has it open, as on Windows. Where the text and the picture
// really live is the backend's (Backend::PutClipboardText ...; in the process unless a desktop bridges it).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/image.h"
#include "platform/win/types.h"

namespace kv::win {

enum : UINT { CF_TEXT = 1, CF_BITMAP = 2, CF_DIB = 8, CF_HDROP = 15 };

// False when another window has it open (the caller reports "not available"); the same window may open it
// again. owner 0 opens it for the program.
bool OpenClipboard(HWND owner);
bool CloseClipboard();
bool EmptyClipboard();  // only while open; the program then owns the contents
// Whether the format can be had now, also when it would be made from another one. No need to open.
bool IsClipboardFormatAvailable(UINT format);
// While open: the formats on the clipboard one after the other, those placed first in the order they were
// placed, then those made from them. 0 starts; the answer 0 ends (also when the clipboard is not open).
UINT EnumClipboardFormats(UINT format);
HWND GetOpenClipboardWindow();

// CF_TEXT data. Setting needs the clipboard open; the text stops at its first NUL. Getting needs it open
// too and answers nothing when there is no text.
bool SetClipboardText(std::string_view cp949);
std::optional<std::string> GetClipboardText();
// The same text as the desktop holds it (UTF-8), for a reader that tells what CP949 could not keep of it.
std::optional<std::string> GetClipboardUtf8();

// CF_BITMAP: the bitmap's pixels are copied in (the caller keeps and deletes its handle); getting answers
// a new bitmap the caller deletes, or 0 when there is no picture or the clipboard is not open.
bool SetClipboardBitmap(HBITMAP bitmap);
HBITMAP GetClipboardBitmap();
// CF_DIB: a packed DIB (information header, colour table, pixels), checked before it is taken; false for
// damaged data. Getting answers a 24-bit (or, for a monochrome picture, 1-bit) packed DIB.
bool SetClipboardDib(std::span<const std::uint8_t> packed);
std::optional<std::vector<std::uint8_t>> GetClipboardDib();

}  // namespace kv::win
