// The GUI kit's holders of drawing objects a window owns: TBrush (a brush, solid or stock), TCursor (a
// standard or resource cursor) and TIcon (an icon from a file or the resource file). End() releases what
// the object made; stock objects are never deleted.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "source/classes/handles.h"

namespace kv::classes {

class TBrush {
 public:
  HBRUSH hBrush{};
  COLORREF nRGBColor = 0;
  bool lStock = false;
  static std::shared_ptr<TBrush> New(COLORREF nColor);
  // A stock brush ("NULL" / "HOLLOW" for a hollow brush).
  static std::shared_ptr<TBrush> Stock(std::string_view cName);
  ~TBrush() { End(); }
  void End();
};

class TCursor {
 public:
  HCURSOR hCursor{};
  // A cursor resource of that name, else "ARROW", "IBEAM", "WAIT", "HAND", "SIZENWSE", "SIZENS", "SIZENESW",
  // "SIZEWE" of the standard ones; the arrow for an unknown name.
  static std::shared_ptr<TCursor> New(std::string_view cName);
  void End() {}
};

class TIcon {
 public:
  HBITMAP hIcon{};  // icons are pictures here
  std::string cName;
  // A file when it exists, else the resource of that name; hIcon 0 when neither exists.
  static std::shared_ptr<TIcon> New(std::string_view cFileOrResource);
  ~TIcon() { End(); }
  void End();
};

}  // namespace kv::classes
