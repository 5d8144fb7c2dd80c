// Files dropped on a window from the desktop: the window says it accepts them (WS_EX_ACCEPTFILES), the
// backend reports a drop (DropFilesAt, backend.h), and the window gets WM_DROPFILES(hDrop) and reads the
// names (CP949) from the drop.
#pragma once

#include <string>
#include <vector>

#include "platform/win/backend.h"
#include "platform/win/types.h"

namespace kv::win {

using HDROP = std::uintptr_t;

void DragAcceptFiles(HWND h, bool accept);
// index 0xFFFFFFFF: the number of files. buf nullptr: the length of name `index`. Otherwise copies the name
// (CP949, terminated, cut to size - 1 bytes) and answers the bytes copied; 0 for a bad drop or index.
UINT DragQueryFile(HDROP drop, UINT index, char* buf, UINT size);
// Where the drop happened, in the target's client coordinates; false when it was outside the client area
// or the drop is unknown.
bool DragQueryPoint(HDROP drop, POINT* pt);
// Frees the drop; the handle is dead afterwards.
void DragFinish(HDROP drop);

// Drops not yet finished, for leak tests.
std::size_t LiveDropCount();

}  // namespace kv::win
