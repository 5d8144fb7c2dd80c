// EDIT messages for positions, margins and scrolling (the Windows numbers), beside the common EDIT set in
// controls.h. Offsets are byte offsets into the CP949 text; points are client coordinates.
#pragma once

#include "platform/win/controls.h"

namespace kv::win {

enum : UINT {
  EM_SCROLL = 0x00B5,      // wParam SB_LINEUP/LINEDOWN/PAGEUP/PAGEDOWN; answers MAKELPARAM(lines moved, 1)
  EM_LINESCROLL = 0x00B6,  // wParam characters to the right, lParam lines down; multi-line only
  EM_SETMARGINS = 0x00D3,  // wParam EC_* flags, lParam MAKELPARAM(left, right) in pixels
  EM_GETMARGINS = 0x00D4,  // answers MAKELPARAM(left, right)
  EM_POSFROMCHAR = 0x00D6, // wParam offset; answers MAKELPARAM(x, y) of the character's top left, -1 past the end
  EM_CHARFROMPOS = 0x00D7, // lParam MAKELPARAM(x, y); answers MAKELPARAM(offset, line), -1 outside the client
};
enum : WPARAM { EC_LEFTMARGIN = 0x1, EC_RIGHTMARGIN = 0x2 };
// As a margin: one third of the font's average character width.
constexpr int EC_USEFONTINFO = 0xFFFF;

}  // namespace kv::win
