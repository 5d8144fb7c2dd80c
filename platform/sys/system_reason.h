// The operating system's reason for an error number, as the boxes and logs show it.
#pragma once

#include <string>

namespace kv::sys {

// The C library's own English words for errno value err ("No such file or directory"), whatever language
// the desktop's locale gives messages in: the window system takes the locale from the environment, the
// boxes are CP949 and the interface puts English reasons in Korean itself, so a reason in the locale's
// UTF-8 would show as garbage and stay untranslated. An unknown number gives "Unknown error N".
std::string SystemReason(int err);

}  // namespace kv::sys
