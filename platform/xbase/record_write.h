// The one record-locked write of the system: every grid cell, the database window's cell and record edits
// and the table operations write a record through WriteLocked, so the lock protocol and the outcomes a
// caller must tell apart are the same everywhere. What the user is told is the caller's (each place
// words a refused lock as its own dialogs do); the outcome is all this layer answers.
//
// States of one write (shared use):
//   unlocked  the record lock is taken here, or the caller already holds it (lockHeld)
//   locked    put() changes the record buffer; an error of put() leaves the fields it did not reach
//   written   the record is committed (its orders updated) and the lock released
// In exclusive use no lock is taken or released.
#pragma once

#include <functional>
#include <optional>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"

namespace kv::xbase {

enum class TWriteOutcome {
  Written,  // put() ran and the record was committed
  Locked,   // another user holds the record (or the table): nothing was written
  AtEof,    // no current record to write
  Failed,   // put() or the commit raised an error (in `error`); what was written before it is kept
};

struct TLockedWrite {
  TWriteOutcome outcome = TWriteOutcome::Written;
  std::optional<KvError> error;
  bool Ok() const { return outcome == TWriteOutcome::Written; }
};

// Writes the current record of wa through put() under its record lock (see the states above). lockHeld:
// the caller took the lock when the edit began, and the write releases it.
TLockedWrite WriteLocked(TWorkArea& wa, const std::function<void()>& put, bool lockHeld = false);

}  // namespace kv::xbase
