// TClipBoard: the GUI kit's clipboard object, opened for a window for one exchange of text or a bitmap.
#pragma once

#include <optional>
#include <string>

#include "source/classes/handles.h"

namespace kv::classes {

class TClipBoard {
 public:
  HWND hWndOwner{};
  bool lOpen = false;
  explicit TClipBoard(HWND hOwner = HWND{}) : hWndOwner(hOwner) {}
  ~TClipBoard() { Close(); }
  bool Open();
  void Close();
  bool Empty();
  bool SetText(std::string_view cp949);
  std::optional<std::string> GetText();
  // A copy of the bitmap goes onto the clipboard; GetBitmap answers a new bitmap the caller owns.
  bool SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap();
  bool IsBitmap() const;
  bool IsText() const;
};

}  // namespace kv::classes
