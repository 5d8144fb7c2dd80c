// INI profile files with the Windows profile semantics the system relies on: sections and keys compare
// without regard to case, a missing file or key gives the default, a value in matching quotes loses them,
// and writing one key rewrites only that line, keeping every other line, section, comment and spacing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::sys {

// One profile file held as its lines, so that a write touches only the line it changes.
// Parsing rules (those of the Windows profile calls):
//   "[name]"        a section; the name is what lies between the brackets, trimmed
//   "key = value"   a key of the current section; key and value trimmed; a value wholly inside a pair of
//                   double or single quotes loses the pair
//   ";..."          a comment; kept on write, never a key
//   anything else   kept on write, never a key (a line without "=", text before the first section, ...)
// The first section of a name and the first key of a name within it are the ones read and written.
// Bytes are not interpreted: korvex.ini is CP949, and damaged or binary content only yields odd keys.
class Profile {
 public:
  Profile() = default;

  // Reads the file; a missing or unreadable file gives an empty profile.
  static Profile Load(const std::string& path);
  static Profile Parse(std::string_view text);

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Sets the key, replacing its line in place ("key=value"), or adds it after the last key of the
  // section, or adds the section at the end.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);
  // Removes every section of that name with all its lines.
  void DeleteSection(std::string_view section);
  bool HasSection(std::string_view section) const;
  std::vector<std::string> Keys(std::string_view section) const;

  std::string Text() const;
  // Writes through a temporary file and a rename, so a failed write never leaves a half file.
  bool Save(const std::string& path) const;
  bool Changed() const { return changed_; }

 private:
  struct Line {
    explicit Line(std::string t);
    std::string text;     // the line as it stands in the file, without its line end
    bool isSection = false;
    bool isKey = false;
    std::string name;     // the section name or the key, as parsed from text
    std::string value;    // a key's value, quotes removed
  };
  // Index of the section header line of the first section named so, or npos.
  size_t FindSection(std::string_view section) const;
  // End (one past the last line) of the section starting at header line h.
  size_t SectionEnd(size_t h) const;
  size_t FindKey(size_t h, std::string_view key) const;

  std::vector<Line> lines_;
  std::string eol_ = "\r\n";
  bool finalEol_ = true;
  bool changed_ = false;
};

// The profile calls: each reads (and a write rewrites) the file.
std::string GetProfileString(const std::string& file, std::string_view section, std::string_view key,
                             std::string_view defaultValue);
// The value read as an integer: leading blanks, an optional sign, then decimal digits ("0x" for hex);
// the fraction is cut ("-9.5" gives -9); a value without digits gives 0; a missing key the default.
long GetProfileInt(const std::string& file, std::string_view section, std::string_view key, long defaultValue);
long ProfileTextToInt(std::string_view text);
bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value);
bool DeleteProfileSection(const std::string& file, std::string_view section);

// ASCII case-insensitive equality (CP949 bytes above 0x7F compare as they are).
bool EqualNoCase(std::string_view a, std::string_view b);
std::string Trim(std::string_view s);

}  // namespace kv::sys
