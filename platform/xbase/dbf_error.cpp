// Raising the table layer's error objects.
#include "platform/xbase/dbf_error.h"

#include <cerrno>
#include <cstring>

#include "platform/sys/system_reason.h"

namespace kv::xbase {

void ThrowCorrupt(const std::string& file, uint64_t offset, const std::string& what) {
  KvError e(EG_CORRUPTION, EG_CORRUPTION * 1000 + 1, "Corruption detected: " + what + " (byte " + std::to_string(offset) + ")",
            "read", kDbfSubsystem);
  e.fileName = file;
  e.osCode = kOsCorruption;
  throw e;
}

void ThrowOs(int genCode, const std::string& op, const std::string& file, int err) {
  int os = err;
  // The codes callers look for are the classic ones the messages were written for.
  switch (err) {
    case ENOENT: os = 2; break;
    case ENOTDIR: os = 3; break;
    case EMFILE: case ENFILE: os = 4; break;
    case EACCES: case EPERM: case EROFS: os = 5; break;
    case EAGAIN: case EBUSY: os = kOsSharingViolation; break;
    default: break;
  }
  // The system's reason in its own English words, whatever language the desktop's locale gives messages in:
  // the interface says it in its language from these words, and the details show them as they are.
  KvError e(genCode, genCode * 1000 + os, kv::sys::SystemReason(err), op, kDbfSubsystem);
  e.fileName = file;
  e.osCode = os;
  throw e;
}

void ThrowTable(int genCode, const std::string& desc, const std::string& file, const std::string& op, int osCode) {
  KvError e(genCode, genCode * 1000, desc, op, kDbfSubsystem);
  e.fileName = file;
  e.osCode = osCode;
  throw e;
}

}  // namespace kv::xbase
