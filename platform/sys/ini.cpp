// Windows-style profile files: parse into lines, look up case-insensitively, rewrite one line in place.
#include "platform/sys/ini.h"

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/durable_rename.h"

namespace kv::sys {
namespace {

// The not-found index answered by FindSection and FindKey; it has the same all-ones value as
// std::string::npos.
constexpr size_t npos = static_cast<size_t>(-1);

// Line ends are not blanks here: Parse has already cut lines at '\n' and dropped a trailing '\r',
// so only spaces, tabs, vertical tabs and form feeds are trimmed.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// "[name]" -> name; nullopt for other lines.
std::optional<std::string> SectionName(std::string_view line) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  // Text after the first closing bracket is ignored, so "[Mail] ; note" gives "Mail"; "[]" gives
  // an empty name but is still a section.
  size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(std::string_view(t).substr(1, close - 1));
}

struct KeyValue {
  std::string key, value;
};

std::optional<KeyValue> KeyLine(std::string_view line) {
  std::string t = Trim(line);
  // A line opening with ';' or '[' is never a key even when it holds '=', so "[bad=1" without a
  // closing bracket stays plain text.
  if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
  // The first '=' splits the line: "path = a=b" gives key "path" and value "a=b".
  size_t eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  KeyValue kv{Trim(std::string_view(t).substr(0, eq)), Trim(std::string_view(t).substr(eq + 1))};
  if (kv.key.empty()) return std::nullopt;
  const std::string& v = kv.value;
  // The quotes come off only when the value starts and ends with the same quote character: "\"x\""
  // gives x, "\"x'" stays as it is, and a lone quote is too short to strip.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    kv.value = v.substr(1, v.size() - 2);
  return kv;
}

}  // namespace

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

Profile::Line::Line(std::string t) : text(std::move(t)) {
  if (auto section = SectionName(text)) {
    isSection = true;
    name = std::move(*section);
  } else if (auto kv = KeyLine(text)) {
    isKey = true;
    name = std::move(kv->key);
    value = std::move(kv->value);
  }
}

Profile Profile::Parse(std::string_view text) {
  Profile p;
  if (text.empty()) return p;
  // CRLF is chosen when the text holds any CRLF or has no line end at all; only text whose line
  // ends are all bare LF is written back with LF.
  p.eol_ = text.find("\r\n") != std::string_view::npos || text.find('\n') == std::string_view::npos ? "\r\n" : "\n";
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    p.lines_.emplace_back(std::string(line));
    // Text ending without a line end is remembered so Text() adds none: "a\nb" gives lines a and b
    // with finalEol_ false, while "a\n" gives the single line a and keeps the final line end.
    if (nl == std::string_view::npos) {
      p.finalEol_ = false;
      break;
    }
    start = nl + 1;
  }
  return p;
}

Profile Profile::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An unreadable file is treated like a missing one and gives an empty profile.
  if (!in) return Profile();
  std::ostringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str());
}

size_t Profile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].isSection && EqualNoCase(lines_[i].name, section)) return i;
  return npos;
}

size_t Profile::SectionEnd(size_t h) const {
  // A section runs up to the next header of any name, or to the end of the lines.
  size_t i = h + 1;
  while (i < lines_.size() && !lines_[i].isSection) ++i;
  return i;
}

size_t Profile::FindKey(size_t h, std::string_view key) const {
  size_t end = SectionEnd(h);
  for (size_t i = h + 1; i < end; ++i)
    if (lines_[i].isKey && EqualNoCase(lines_[i].name, key)) return i;
  return npos;
}

std::optional<std::string> Profile::Get(std::string_view section, std::string_view key) const {
  size_t h = FindSection(section);
  if (h == npos) return std::nullopt;
  size_t k = FindKey(h, key);
  if (k == npos) return std::nullopt;
  return lines_[k].value;
}

bool Profile::HasSection(std::string_view section) const { return FindSection(section) != npos; }

std::vector<std::string> Profile::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  size_t h = FindSection(section);
  if (h == npos) return keys;
  for (size_t i = h + 1, end = SectionEnd(h); i < end; ++i)
    if (lines_[i].isKey) keys.push_back(lines_[i].name);
  return keys;
}

void Profile::Set(std::string_view section, std::string_view key, std::string_view value) {
  // A line end inside a key or value (a file name may hold one) would start a line of its own and could
  // forge keys or sections: it is stored as a blank.
  std::string line = std::string(key) + "=" + std::string(value);
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  // changed_ is set even when the value written equals the one already stored.
  changed_ = true;
  size_t h = FindSection(section);
  if (h == npos) {
    // A new section goes at the end, after one blank separator line unless the last line is
    // already blank.
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.emplace_back("");
    lines_.emplace_back("[" + std::string(section) + "]");
    lines_.emplace_back(line);
    return;
  }
  size_t k = FindKey(h, key);
  if (k != npos) {
    // The replaced line is written as "key=value" with the caller's spelling of the key, so
    // spacing around '=' and any quotes of the old line are not kept.
    lines_[k] = Line(line);
    return;
  }
  // After the last non-blank line of the section, so the blank line before the next section stays.
  size_t at = SectionEnd(h);
  while (at > h + 1 && Trim(lines_[at - 1].text).empty()) --at;
  lines_.insert(lines_.begin() + static_cast<long>(at), Line(line));
}

void Profile::DeleteKey(std::string_view section, std::string_view key) {
  size_t h = FindSection(section);
  if (h == npos) return;
  size_t k = FindKey(h, key);
  if (k == npos) return;
  // Only the first key of that name is removed; changed_ stays false when nothing matched.
  lines_.erase(lines_.begin() + k);
  changed_ = true;
}

void Profile::DeleteSection(std::string_view section) {
  // FindSection is asked again after each erase because the indices shift; each pass removes one
  // section with its lines up to the next header, until none of that name is left.
  for (size_t h; (h = FindSection(section)) != npos;) {
    lines_.erase(lines_.begin() + h, lines_.begin() + SectionEnd(h));
    changed_ = true;
  }
}

std::string Profile::Text() const {
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].text;
    // The line end goes between lines, and after the last one only when the parsed text ended with
    // one; an empty profile gives "".
    if (i + 1 < lines_.size() || finalEol_) out += eol_;
  }
  return out;
}

bool Profile::Save(const std::string& path) const {
  // The scratch name carries the process id, so two processes saving the same profile at once use
  // different scratch files.
  std::string tmp = path + ".~" + std::to_string(getpid());
  struct stat st{};
  // The new file takes the permission bits of the existing profile, or 0644 (as reduced by the
  // umask) when there is none yet.
  mode_t mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  // not in place: the scratch file, renamed over the profile
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  std::string text = Text();
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    // A write error or a zero-byte write ends the loop; done then falls short of the text size and
    // the save fails.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == text.size();
  // A failed close also fails the save, so only a fully written and closed scratch file is renamed
  // over the profile.
  ok = close(fd) == 0 && ok;
  if (ok) ok = !DurableRename(tmp, path);
  // On any failure the scratch file is removed, and the profile is left as DurableRename or the
  // failed write left it.
  if (!ok) unlink(tmp.c_str());
  return ok;
}

std::string GetProfileString(const std::string& file, std::string_view section, std::string_view key,
                             std::string_view defaultValue) {
  auto v = Profile::Load(file).Get(section, key);
  return v ? *v : std::string(defaultValue);
}

long ProfileTextToInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  // The sign is applied to the clamped magnitude, so every result lies between -2147483647 and
  // 2147483647.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  auto clampAdd = [&](long digit, long base) {
    // Clamping before the multiply keeps the value in range: with value 214748364 and digit 8,
    // (2147483647 - 8) / 10 = 214748363 is smaller, so the value becomes 2147483647; digit 7 gives
    // exactly 2147483647.
    if (value > (2147483647L - digit) / base) value = 2147483647L;
    else value = value * base + digit;
  };
  // Hex needs "0x" or "0X" right after the sign; "0x" followed by no hex digit gives 0.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    for (i += 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
      char c = text[i];
      // Or-ing with 0x20 lowercases A to F, so "0x1F" gives 1 * 16 + 15 = 31.
      clampAdd(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10, 16);
    }
  } else {
    // Digits end at the first non-digit, which is how a fraction is cut: "-9.5" gives -9.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) clampAdd(text[i] - '0', 10);
  }
  return negative ? -value : value;
}

long GetProfileInt(const std::string& file, std::string_view section, std::string_view key, long defaultValue) {
  auto v = Profile::Load(file).Get(section, key);
  // A key that is present but holds no digits gives 0, not the default.
  return v ? ProfileTextToInt(*v) : defaultValue;
}

bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value) {
  Profile p = Profile::Load(file);
  // The whole file is read, changed in memory and written back through Save in one call.
  p.Set(section, key, value);
  return p.Save(file);
}

bool DeleteProfileSection(const std::string& file, std::string_view section) {
  Profile p = Profile::Load(file);
  // A section that is not there counts as success, and the file is not rewritten.
  if (!p.HasSection(section)) return true;
  p.DeleteSection(section);
  return p.Save(file);
}

}  // namespace kv::sys
