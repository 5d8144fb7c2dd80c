// Settings of the xBase runtime (SET EXACT, SET DELETED, SET DATE, SET CENTURY, SET DECIMALS and the
// default driver). One set for the process: the system runs one thread.
#pragma once

#include <cstddef>
#include <string>

namespace kv::xbase {

struct RuntimeSettings {
  bool exact = false;       // SET EXACT: string "=" and ordering compare whole texts (trailing blanks aside)
  bool deleted = false;     // SET DELETED: records marked deleted are skipped by navigation
  std::string dateFormat = "mm/dd/yy";  // SET DATE FORMAT: letters d, m, y and any separators
  bool century = false;     // SET CENTURY: two-digit year groups of the format print four digits
  int decimals = 2;         // SET DECIMALS: decimals of "/", "%" and the maths functions
  std::string defaultDriver = "DBFCDX";  // RDDSETDEFAULT
  // Bytes of keys an index build sorts in memory; beyond them it sorts in runs on scratch files
  // beside the table.
  size_t indexBuildMemory = size_t{256} << 20;
};

// The process's settings (read and changed in place).
RuntimeSettings& Settings();

// Changes settings for a scope and restores every one of them on exit (a filter run, a bulk command).
class ScopedSettings {
 public:
  ScopedSettings() : saved_(Settings()) {}
  ~ScopedSettings() { Settings() = saved_; }
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;

 private:
  RuntimeSettings saved_;
};

// The date format as DTOC and CTOD use it: the format with a two-letter year group widened to four
// letters under SET CENTURY ON (and a four-letter one narrowed to two under OFF).
std::string EffectiveDateFormat();

// SET DATE by name ("AMERICAN", "ANSI", "BRITISH", "FRENCH", "GERMAN", "ITALIAN", "JAPANESE", "USA")
// or, for anything else, the format text itself.
void SetDateFormat(const std::string& nameOrFormat);

}  // namespace kv::xbase
