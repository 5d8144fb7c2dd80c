// Small window helpers every part uses: a key posted to a control, the focus given a moment later, the
// nested wait cursor, this computer's address, and the highlighted row of a grid put where its record is.
#pragma once

#include <string>

#include "source/classes/control.h"

namespace kv::controls {
class TWBrowse;
}

namespace kv::data {

// Posts a key-down message with the key code to the control's window.
void KV_KEYBOARD(const kv::classes::PWindow& oControl, int nKey);
// Gives the control the focus 300 ms later through a one-shot timer on its window (after the messages that
// would take it away have run).
void KV_SETFOCUS(const kv::classes::PWindow& oControl);
// The nested wait cursor: the first "on" shows the wait cursor, the matching last "off" the arrow again.
// Answers the depth after the call.
int WAITMSG(bool lOn);
// The wait cursor while the object lives, for work that can outlast a second (open, filter, import).
class TWaitCursor {
 public:
  TWaitCursor() { WAITMSG(true); }
  ~TWaitCursor() { WAITMSG(false); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};
// This computer's address on the network ("" when it has none but the loopback, or it cannot be found).
std::string KV_GETIP();
// Places the grid's highlighted row: when the current record's position in the active order lies beyond
// the visible rows, on the last visible row (lLast) or on row nRow (at most the visible rows; 0: the
// visible rows); otherwise on that position. The grid's top and bottom hit flags are cleared.
void KV_BRWSTABLE(kv::controls::TWBrowse& oGrid, bool lLast = false, int nRow = 0);

}  // namespace kv::data
