// The operating system's reason for an error number (see system_reason.h).
#include "platform/sys/system_reason.h"

#include <cstring>

namespace kv::sys {

std::string SystemReason(int err) {
  // strerror follows LC_MESSAGES; the description without translation does not.
  if (const char* s = strerrordesc_np(err)) return s;
  return "Unknown error " + std::to_string(err);
}

}  // namespace kv::sys
