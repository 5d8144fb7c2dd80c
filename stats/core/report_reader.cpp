// TXT2STAT: reading value blocks out of engine and companion reports.
#include "stats/core/report_reader.h"

#include <fstream>
#include <sstream>

#include "platform/xbase/number_format.h"

namespace kv::stats {

namespace {

// Only spaces are stripped. Tabs stay, so a mark that holds a tab still needs that tab in the
// line.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool IsBlankLine(std::string_view s) {
  for (char c : s)
    if (c != ' ') return false;
  return true;
}

// LF, CR and CR LF each count as one break, so files of either convention give the same lines. A
// last line without a break is kept only when it is not empty. ok is false only when the file
// cannot be opened.
std::vector<std::string> ReadLines(const std::string& file, bool& ok) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  ok = static_cast<bool>(in);
  if (!ok) return lines;
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string all = ss.str();
  std::string cur;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const char c = all[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

}  // namespace

std::optional<TStatRows> TXT2STAT(const std::string& cFile, std::string_view cMark, int nSkip, int nMode) {
  bool ok = false;
  const std::vector<std::string> lines = ReadLines(cFile, ok);
  if (!ok) return std::nullopt;
  const std::string_view mark = Trim(cMark);
  std::size_t m = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(mark) != std::string::npos) {
      m = i;
      break;
    }
  }
  if (m == lines.size()) return std::nullopt;
  TStatRows rows;
  long start = static_cast<long>(m) + nSkip;
  if (start < 0) start = 0;
  for (std::size_t i = static_cast<std::size_t>(start); i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // A blank line right at the start gives an empty block, not nothing.
    if (IsBlankLine(line)) break;
    std::vector<kv::xbase::Value> tokens;
    std::size_t pos = 0;
    while (pos < line.size()) {
      while (pos < line.size() && line[pos] == ' ') ++pos;
      if (pos >= line.size()) break;
      std::size_t end = line.find(' ', pos);
      if (end == std::string::npos) end = line.size();
      const std::string_view tok(line.data() + pos, end - pos);
      tokens.push_back(nMode == 0 ? kv::xbase::VAL(tok) : kv::xbase::Value::Char(std::string(tok)));
      pos = end;
    }
    rows.push_back(std::move(tokens));
  }
  return rows;
}

// Both indexes are checked before reading, so a block cut short answers nothing instead of reading
// out of range.
std::optional<double> StatAt(const TStatRows& rows, std::size_t nLine, std::size_t nToken) {
  if (nLine >= rows.size() || nToken >= rows[nLine].size()) return std::nullopt;
  return rows[nLine][nToken].Num();
}

}  // namespace kv::stats
