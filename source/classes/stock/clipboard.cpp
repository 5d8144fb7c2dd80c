// TClipBoard over the window system's clipboard.
#include "source/classes/stock/clipboard.h"

#include "platform/win/clipboard.h"

namespace kv::classes {

bool TClipBoard::Open() {
  // Opened at most once; lOpen keeps the clipboard open across calls until Close or the
  // destructor.
  if (!lOpen) lOpen = win::OpenClipboard(hWndOwner);
  return lOpen;
}

void TClipBoard::Close() {
  // Closes only what this object opened.
  if (lOpen) win::CloseClipboard();
  lOpen = false;
}

bool TClipBoard::Empty() { return lOpen && win::EmptyClipboard(); }

// SetText and SetBitmap open the clipboard when needed and leave it open; emptying it first drops
// whatever formats were there before.
bool TClipBoard::SetText(std::string_view cp949) {
  if (!Open()) return false;
  win::EmptyClipboard();
  return win::SetClipboardText(cp949);
}

std::optional<std::string> TClipBoard::GetText() {
  if (!Open()) return std::nullopt;
  return win::GetClipboardText();
}

bool TClipBoard::SetBitmap(HBITMAP hBitmap) {
  if (!hBitmap || !Open()) return false;
  win::EmptyClipboard();
  return win::SetClipboardBitmap(hBitmap);
}

HBITMAP TClipBoard::GetBitmap() {
  if (!Open()) return HBITMAP{};
  return win::GetClipboardBitmap();
}

// The format queries work whether or not the clipboard is open.
bool TClipBoard::IsBitmap() const { return win::IsClipboardFormatAvailable(win::CF_BITMAP); }
bool TClipBoard::IsText() const { return win::IsClipboardFormatAvailable(win::CF_TEXT); }

}  // namespace kv::classes
