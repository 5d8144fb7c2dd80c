// The record-locked write.
#include "platform/xbase/record_write.h"

namespace kv::xbase {

TLockedWrite WriteLocked(TWorkArea& wa, const std::function<void()>& put, bool lockHeld) {
  TLockedWrite r;
  if (wa.Eof()) {
    // At EOF there is nothing to write, but a lock the caller took when the edit began is still
    // released.
    if (lockHeld && wa.Shared()) wa.Unlock();
    r.outcome = TWriteOutcome::AtEof;
    return r;
  }
  const bool shared = wa.Shared();
  if (shared) {
    // A lock the caller holds counts only if it is on the current record; otherwise one is taken
    // here.
    const bool held = lockHeld && wa.IsLocked(static_cast<uint32_t>(wa.RecNo()));
    if (!held && !wa.RLock()) {
      r.outcome = TWriteOutcome::Locked;
      return r;
    }
  }
  try {
    put();
    wa.Commit();
  } catch (const KvError& e) {
    r.outcome = TWriteOutcome::Failed;
    r.error = e;
  }
  if (shared) {
    // The release follows even a failed write; an unlock error is kept only when no earlier error
    // was.
    try {
      wa.Unlock();
    } catch (const KvError& e) {
      if (!r.error) {
        r.outcome = TWriteOutcome::Failed;
        r.error = e;
      }
    }
  }
  return r;
}

}  // namespace kv::xbase
