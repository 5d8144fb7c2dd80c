// Another user's lock on a record, for the tests of what a user meets beside it: another running copy of
// the program (tests/running_copy.h) opens the table shared and locks one record, and holds the lock until
// it is released or the holder goes (killed, as a crash would end it: the lock goes with the process).
#pragma once

#include <cstdint>
#include <string>

#include "platform/xbase/dbf_workarea.h"
#include "tests/running_copy.h"

namespace kv::test {

class TOtherProcessLock {
 public:
  // Locks record nRec of the table at cPath in the other process, opened with cDriver (the default driver
  // when empty): the test opens it with a driver of the same family, whose lock bytes are the same. Check
  // Held() before relying on the lock.
  explicit TOtherProcessLock(const std::string& cPath, int64_t nRec = 1, const std::string& cDriver = {})
      : copy_([&] {
          try {
            // Never closed: the copy keeps the table, and so the lock, until it is killed.
            auto* areas = new kv::xbase::TWorkAreas;
            areas->Use(cPath, "OTHER", false, true, false, cDriver);
            areas->Current()->GoTo(nRec);
            return areas->Current()->RLock();
          } catch (...) {
            return false;
          }
        }) {}

  // Whether the other process holds the lock.
  bool Held() const { return copy_.Started() && copy_.Pid() > 0; }
  // Ends the other process, and with it the lock; it is gone when this returns.
  void Release() { copy_.Kill(); }

 private:
  kvtest::TRunningCopy copy_;
};

}  // namespace kv::test
