// How the table layer reports failures: damaged files, refused opens and OS errors all become the
// system's error object (KvError: general code, subcode, OS code, file name, operation), thrown and
// caught at the operation's edge. Damaged input is an ordinary outcome, never an assert.
#pragma once

#include <cstdint>
#include <string>

#include "platform/xbase/error.h"

namespace kv::xbase {

// OS code for a sharing violation (another user holds the file exclusively): "(DOS Error 32)".
inline constexpr int kOsSharingViolation = 32;
// OS code the classic runtimes give a damaged table or index ("Corruption detected").
inline constexpr int kOsCorruption = 1012;
// The error object's subsystem name for the table layer.
inline constexpr const char* kDbfSubsystem = "DBF";

// A file's bytes disagree with its format: names the file, the byte offset and what was wrong.
[[noreturn]] void ThrowCorrupt(const std::string& file, uint64_t offset, const std::string& what);
// A system call failed: errno becomes the OS code (2, 3, 4, 5 and 32 as the classic codes).
[[noreturn]] void ThrowOs(int genCode, const std::string& op, const std::string& file, int err);
// A rule of the table layer refused the operation.
[[noreturn]] void ThrowTable(int genCode, const std::string& desc, const std::string& file = {},
                             const std::string& op = {}, int osCode = 0);

}  // namespace kv::xbase
