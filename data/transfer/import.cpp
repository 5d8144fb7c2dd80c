// Import of text files and workbooks (see import.h).
//
// Splitting, the text import: the line is trimmed of blanks; the separator is "," when the line holds one
// outside quoted text, else a Tab when it so holds one, else a blank; the line is cut at every separator
// and each piece trimmed (a separator at the start of what is left gives an empty cell, so a line that
// opens with a Tab starts with an empty cell). A piece that opens with a double quote runs to its closing
// quote (a doubled quote inside stands for one) and is taken without its quotes. A blank-separated line
// whose blanks at its ends make it as many cells as the first line has keeps them as empty cells.
// Splitting, a spreadsheet's text: "," when the line holds one, else a blank; quoted pieces likewise.
//
// A cell is a number when it is not empty, its first character is "-", a digit or ".", the others are
// digits or ".", and it is not "-" alone.
//
// Types, per data line: a number makes a character column numeric when it is the column's first value
// (the first line, or the first cell after empty ones, missing values); after a text the column stays
// character; decimals become the digits after the dot when they exceed the
// column's; the width grows to the cell's, and with a dot to at least the cell's + 4 (where a numeric
// field can be that wide). A non-number
// in a character column grows it; a 10-character "d-m-y" / "y-m-d" shaped cell (after "/" becomes "-")
// makes it a date (text import); a year-first cell, or such a 10-character one (the date text of a
// sheet the export wrote), makes it a date whatever it was (a spreadsheet's text). The mends of import.h apply at the end of the inference.
#include "data/transfer/import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>

#include <unistd.h>

#include "common/files.h"
#include "common/lang.h"
#include "platform/ole/oleauto.h"
#include "platform/ole/xl_book.h"
#include "platform/ole/xl_server.h"
#include "platform/sys/cp949.h"
#include "platform/sys/durable_rename.h"
#include "platform/sys/paths.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_file.h"
#include "platform/xbase/error.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/scratch_files.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"

namespace kv::data {

namespace xb = kv::xbase;

std::string TEXTIMPORTERROR() { return "Some error occurred in process of Conversion.\r\nCheck the original Import File"; }
std::string EXCELIMPORTERROR() {
  return "Some error occurred in process of Excel conversion.\r\nCheck Database file with the original Excel file";
}

namespace {

std::string_view TrimView(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

bool IsNumberCell(const std::string& c) {
  if (c.empty() || c == "-") return false;
  if (c[0] != '-' && c[0] != '.' && !(c[0] >= '0' && c[0] <= '9')) return false;
  for (size_t i = 1; i < c.size(); ++i)
    if (c[i] != '.' && !(c[i] >= '0' && c[i] <= '9')) return false;
  return true;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The value of at most a few digits (AllDigits checked).
int DigitsValue(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// The three parts of a date text around its first and its last "-"; false without two of them.
bool DateParts(std::string_view s, std::string_view& a, std::string_view& m, std::string_view& b) {
  const size_t f = s.find('-'), l = s.rfind('-');
  if (f == std::string_view::npos || f == l) return false;
  a = s.substr(0, f), m = s.substr(f + 1, l - f - 1), b = s.substr(l + 1);
  return true;
}

// The text import's date shape: 10 characters, parts around the first and the last "-" of at most 4,
// 2 and 4 digits, the outer ones above 0 and the middle 1..31.
bool TextDateShape(std::string_view s) {
  std::string_view a, m, b;
  if (s.size() != 10 || !DateParts(s, a, m, b)) return false;
  if (!AllDigits(a) || !AllDigits(m) || !AllDigits(b) || a.size() > 4 || m.size() > 2 || b.size() > 4) return false;
  const int mi = DigitsValue(m);
  return DigitsValue(a) > 0 && DigitsValue(b) > 0 && mi >= 1 && mi <= 31;
}

// A spreadsheet's date: year (exactly 4) - month 1..12 - day 1..31, at most 10 characters, at most 8 digits.
bool ExcelDateShape(std::string_view s) {
  std::string_view y, m, d;
  if (s.size() > 10 || !DateParts(s, y, m, d)) return false;
  if (y.size() != 4 || m.empty() || m.size() > 2 || d.empty() || d.size() > 2) return false;
  if (!AllDigits(y) || !AllDigits(m) || !AllDigits(d) || y.size() + m.size() + d.size() > 8) return false;
  const int mi = DigitsValue(m), di = DigitsValue(d);
  return mi >= 1 && mi <= 12 && di >= 1 && di <= 31;
}

// The form a date is judged in: "/" read as "-" and quotes dropped; the cell itself when it has neither,
// else the form made in `tmp`. One pass over the cell (this runs for every text cell of a file).
std::string_view DateForm(const std::string& cell, std::string& tmp) {
  bool plain = true;
  for (char c : cell) plain &= c != '/' && c != '"';
  if (plain) return cell;
  tmp.clear();
  for (char c : cell) {
    if (c == '"') continue;
    tmp.push_back(c == '/' ? '-' : c);
  }
  return tmp;
}

// The leading number of a part, as atoi reads it (digits up to the first other character; 0 for none).
int PartValue(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && n < 9 && s[n] >= '0' && s[n] <= '9') ++n;
  return DigitsValue(s.substr(0, n));
}

// The day a shaped text names: year first (y-m-d), or year last with day and month in the date format's
// order; false when it names no real day.
bool DayOf(const std::string& cell, int& y, int& mo, int& d) {
  std::string tmp;
  std::string_view a, m, b;
  if (!DateParts(DateForm(cell, tmp), a, m, b)) return false;
  if (a.size() == 4) {
    y = PartValue(a), mo = PartValue(m), d = PartValue(b);
  } else {
    const std::string& fmt = xb::Settings().dateFormat;
    const size_t dp = fmt.find_first_of("dD"), mp = fmt.find_first_of("mM");
    const bool dayFirst = dp != std::string::npos && mp != std::string::npos && dp < mp;
    y = PartValue(b);
    if (b.size() <= 2) y += y < 50 ? 2000 : 1900;
    mo = PartValue(dayFirst ? m : a);
    d = PartValue(dayFirst ? a : m);
  }
  // A day past the month's end is no date (nothing rolls over).
  return y >= 1 && y <= 9999 && xb::NamesDay(y, mo, d);
}

bool ValidName(const std::string& n) {
  if (n.empty() || n.size() > 10) return false;
  if ((n[0] >= '0' && n[0] <= '9') || n[0] == '_') return false;
  for (char c : n)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  for (const auto& x : v)
    if (x == s) return true;
  return false;
}

// A cell of blanks only holds nothing, as an empty one (the exports write an empty date so).
bool BlankCell(const std::string& c) { return c.find_first_not_of(' ') == std::string::npos; }

// The logical a cell spells, by family: T/F, Y/N, TRUE/FALSE (a spreadsheet's) and .T./.F.; a column is
// logical when all its cells spell one family (a column of "F" and "N" stays text: two words, two values).
enum : int { kLogicTF = 1, kLogicYN = 2, kLogicWord = 4, kLogicDots = 8 };
int LogicalFamily(std::string_view c, bool* value = nullptr) {
  // This runs for every text cell of a file: the lengths no word has are answered before any letter.
  const size_t n = c.size();
  if (n == 0 || n == 2 || n > 5) return 0;
  char u[5];
  for (size_t i = 0; i < n; ++i) u[i] = c[i] >= 'a' && c[i] <= 'z' ? static_cast<char>(c[i] - 'a' + 'A') : c[i];
  const auto is = [&](bool v, int family) {
    if (value) *value = v;
    return family;
  };
  switch (n) {
    case 1:
      switch (u[0]) {
        case 'T': return is(true, kLogicTF);
        case 'F': return is(false, kLogicTF);
        case 'Y': return is(true, kLogicYN);
        case 'N': return is(false, kLogicYN);
        default: return 0;
      }
    case 3:
      if (u[0] != '.' || u[2] != '.' || (u[1] != 'T' && u[1] != 'F')) return 0;
      return is(u[1] == 'T', kLogicDots);
    case 4: return std::memcmp(u, "TRUE", 4) == 0 ? is(true, kLogicWord) : 0;
    default: return std::memcmp(u, "FALSE", 5) == 0 ? is(false, kLogicWord) : 0;
  }
}

struct TCol {
  char type = 'C';
  int len = 1, dec = 0;
  int maxInt = 0, maxCell = 0;
  bool sawNum = false, sawText = false, sawDate = false;
  bool sawFirst = false;     // a cell with a value (the first decides a number column)
  int logic = 0;            // the logical families its cells spelled
  bool sawOtherText = false;  // a text that spells no logical
};

void Infer(std::vector<TCol>& cols, const std::vector<std::string>& cells, TSplitRule rule) {
  const size_t n = std::min(cols.size(), cells.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string& c = cells[i];
    if (BlankCell(c)) continue;
    TCol& col = cols[i];
    const int clen = static_cast<int>(c.size());
    col.maxCell = std::max(col.maxCell, clen);
    if (IsNumberCell(c)) {
      col.sawNum = true;
      const size_t dot = c.find('.');
      // The integer part as the field holds it: a "0" stands before the point where the cell has no digit
      // there (".5" is 0.5, "-.5" -0.5, "." 0).
      const size_t intChars = dot == std::string::npos ? c.size() : dot;
      const bool digitBefore = intChars > 0 && c[intChars - 1] >= '0' && c[intChars - 1] <= '9';
      col.maxInt = std::max(col.maxInt, static_cast<int>(intChars) + (digitBefore ? 0 : 1));
      // The first value decides: after a text, a number leaves the column character. A column whose
      // first lines are empty (missing values) is decided by its first value, not by the empty cells.
      if (col.type == 'C' && col.sawFirst) {
        col.len = std::max(col.len, clen);
        continue;
      }
      col.sawFirst = true;
      col.type = 'N';
      // The decimals the values are written with (an export writes the field's own).
      if (dot != std::string::npos) col.dec = std::max(col.dec, static_cast<int>(c.size() - dot - 1));
      col.len = std::max(col.len, clen);
      if (dot != std::string::npos) col.len = std::max(col.len, clen + 4);
      continue;
    }
    col.sawFirst = true;
    if (const int family = LogicalFamily(c)) col.logic |= family;
    else col.sawOtherText = true;
    std::string tmp;
    const std::string_view s = DateForm(c, tmp);
    if (rule == TSplitRule::Text) {
      const bool date = TextDateShape(s);
      (date ? col.sawDate : col.sawText) = true;
      if (col.type != 'C') continue;
      if (date) col.type = 'D', col.len = 8;
      else col.len = std::max(col.len, clen);
    } else {
      // Year first as spreadsheets write a date, or a date cell's text as the sheet export writes it.
      const bool date = ExcelDateShape(s) || TextDateShape(s);
      (date ? col.sawDate : col.sawText) = true;
      if (col.type == 'C') col.len = std::max(col.len, clen);
      if (date) col.type = 'D', col.len = 8, col.dec = 0;
    }
  }
}

// The final structure, with the mends of import.h.
void Finish(std::vector<TCol>& cols, const std::vector<std::string>& names, std::vector<TImportColumn>& out) {
  constexpr int kMaxNumberLen = 20;  // the widest numeric field
  out.clear();
  for (size_t i = 0; i < cols.size(); ++i) {
    TCol& c = cols[i];
    if (c.type == 'N') {
      if (c.sawText || c.sawDate) {
        c.type = 'C';
      } else {
        // As wide as the cells' rule makes it where a numeric field can be, else as wide as the values need.
        const int fit = c.maxInt + (c.dec > 0 ? c.dec + 1 : 0);
        c.len = std::max(c.len, fit);
        if (c.len > kMaxNumberLen) c.len = fit;
        if (c.len > kMaxNumberLen) c.type = 'C';  // wider than a numeric field: kept as the digits written
      }
    } else if (c.type == 'D' && (c.sawText || c.sawNum)) {
      c.type = 'C';
    }
    if (c.type == 'C' && c.logic && !c.sawOtherText && !c.sawNum && !c.sawDate && (c.logic & (c.logic - 1)) == 0) {
      c.type = 'L';
      c.len = 1;
      c.dec = 0;
    }
    if (c.type == 'C') {
      c.dec = 0;
      c.len = std::max({1, c.len, c.maxCell});
      // A text longer than a character field holds (a memo exported) comes back as a memo.
      if (c.len > kMaxImportCharLen) c.type = 'M', c.len = 10;
    }
    if (c.type == 'D') c.len = 8, c.dec = 0;
    out.push_back({names[i], c.type, c.len, c.dec});
  }
}

// Where the quoted text opened by the quote at `open` closes: its closing quote (a doubled quote stands
// inside it), or the line's length when it does not close on the line.
size_t QuoteEnd(std::string_view line, size_t open) {
  size_t p = open + 1;
  for (; p < line.size(); ++p) {
    if (line[p] != '"') continue;
    if (p + 1 < line.size() && line[p + 1] == '"') ++p;
    else break;
  }
  return p;
}

// Reads a text file line by line, as CP949: a file that is UTF-8 throughout (with a byte-order mark, or
// with non-ASCII text that is all valid UTF-8) is converted. A line is read whole only up to the longest
// a table's record with its memos can come from: a longer one, or one holding a NUL byte, ends the reading
// with the line's number.
class TLineReader {
 public:
  enum class TLine { Read, End, TooLong, Nul, Bad, Unclosed };

  ~TLineReader() {
    if (f_) std::fclose(f_);
  }
  // utf8: what an earlier reading of the same file found (not looked for again).
  bool Open(const std::string& path, std::optional<bool> utf8 = std::nullopt) {
    return Begin(std::fopen(kv::sys::NativeName(path).c_str(), "rb"), utf8);
  }
  // The bytes of a file held in memory, read as the file would be (they must outlive the reader).
  bool OpenMemory(std::string_view bytes, std::optional<bool> utf8 = std::nullopt) {
    // A stream over no bytes is refused by some C libraries: one over a byte of its own, read to its end.
    static char none = 0;
    std::FILE* f = bytes.empty() ? fmemopen(&none, 1, "r") : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
    if (f && bytes.empty()) std::fgetc(f);
    return Begin(f, utf8, std::min(kBlock, bytes.size() + 1));
  }
  bool Utf8() const { return utf8_; }
  int64_t LineNo() const { return lineNo_; }
  // The characters of the lines read so far that CP949 has no code for (a UTF-8 file's): each came in as '?'.
  int64_t Unkept() const { return unkept_; }

  // The next record: a line, joined with the lines after it (by the line end the file has) while a quoted
  // text that opens a cell is not closed, as spreadsheets write a line break inside a cell. A file that
  // ends, or a record that grows past the longest line, before the quote closes is Unclosed.
  TLine NextRecord(std::string& record) {
    const TLine got = Next(record);
    // Most lines hold no quote at all.
    if (got != TLine::Read || !std::memchr(record.data(), '"', record.size())) return got;
    // The record is looked at once, each joined line where the look before it stopped: a quote that the
    // file never closes costs a pass over the file, not a pass per line.
    TQuoteScan scan;
    if (!scan.EndsInQuote(record)) return TLine::Read;
    const int64_t first = lineNo_;
    std::string more;
    do {
      const std::string end = cr_ ? "\r\n" : "\n";
      const TLine next = Next(more);
      if (next == TLine::End || next == TLine::TooLong || record.size() + more.size() + 2 > kMaxImportLineBytes) {
        lineNo_ = first;
        return TLine::Unclosed;
      }
      if (next != TLine::Read) return next;
      record += end;
      record += more;
    } while (scan.EndsInQuote(record));
    return TLine::Read;
  }

  TLine Next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
      if (pos_ == end_ && !Fill()) {
        if (std::ferror(f_)) return TLine::Bad;
        if (!any) return TLine::End;
        break;
      }
      any = true;
      const char* from = buf_.data() + pos_;
      const auto* nl = static_cast<const char*>(std::memchr(from, '\n', end_ - pos_));
      const size_t take = nl ? static_cast<size_t>(nl - from) : end_ - pos_;
      if (line.size() + take > kMaxImportLineBytes) {
        ++lineNo_;
        return TLine::TooLong;
      }
      line.append(from, take);
      pos_ += take + (nl ? 1 : 0);
      if (nl) break;
    }
    ++lineNo_;
    cr_ = !line.empty() && line.back() == '\r';
    if (cr_) line.pop_back();
    if (lineNo_ == 1 && line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (std::memchr(line.data(), 0, line.size())) return TLine::Nul;
    if (utf8_) {
      size_t unkept = 0;
      line = kv::sys::Utf8ToCp949(line, &unkept);
      unkept_ += static_cast<int64_t>(unkept);
    }
    return TLine::Read;
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  bool Begin(std::FILE* f, std::optional<bool> utf8, size_t block = kBlock) {
    f_ = f;
    if (!f_) return false;
    buf_.resize(block);
    utf8_ = utf8 ? *utf8 : DetectUtf8();
    std::rewind(f_);
    pos_ = end_ = 0;
    lineNo_ = 0;
    unkept_ = 0;
    return true;
  }
  bool Fill() {
    pos_ = 0;
    end_ = std::fread(buf_.data(), 1, buf_.size(), f_);
    return end_ > 0;
  }
  bool DetectUtf8() {
    unsigned char bom[3] = {};
    if (std::fread(bom, 1, 3, f_) == 3 && bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF) return true;
    std::rewind(f_);
    bool nonAscii = false;
    int pending = 0;  // continuation bytes still due
    while (Fill()) {
      const auto* p = reinterpret_cast<const unsigned char*>(buf_.data());
      for (size_t i = 0; i < end_; ++i) {
        // Runs of ASCII, the most of most files, eight bytes at a time.
        if (!pending) {
          while (i + 8 <= end_) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ULL) break;
            i += 8;
          }
          if (i >= end_) break;
        }
        const unsigned char c = p[i];
        if (pending) {
          if ((c & 0xC0) != 0x80) return false;
          --pending;
        } else if (c >= 0x80) {
          nonAscii = true;
          if ((c >> 5) == 0x6 && c >= 0xC2) pending = 1;
          else if ((c >> 4) == 0xE) pending = 2;
          else if ((c >> 3) == 0x1E && c <= 0xF4) pending = 3;
          else return false;
        }
      }
    }
    return nonAscii && pending == 0;
  }
  std::FILE* f_ = nullptr;
  // Whether a record ends inside a quoted text that opens a cell (at the line's start or after a comma,
  // Tab or blank, blanks skipped); a doubled quote stands inside it. CP949 trail bytes are never a quote.
  // The look goes on from where it stopped as lines are joined to the record: a line end comes between,
  // so a quote at the end of what was looked at closes its text whatever follows.
  class TQuoteScan {
   public:
    bool EndsInQuote(std::string_view record) {
      for (; at_ < record.size(); ++at_) {
        const char c = record[at_];
        if (inQuote_) {
          if (c != '"') continue;
          if (at_ + 1 < record.size() && record[at_ + 1] == '"') ++at_;  // a doubled quote: text
          else inQuote_ = false, cellStart_ = false;
          continue;
        }
        if (cellStart_ && c == ' ') continue;
        if (cellStart_ && c == '"') {
          inQuote_ = true;
          continue;
        }
        cellStart_ = c == ',' || c == '\t' || c == ' ';
      }
      return inQuote_;
    }

   private:
    size_t at_ = 0;
    bool cellStart_ = true, inQuote_ = false;
  };

  std::vector<char> buf_;
  size_t pos_ = 0, end_ = 0;
  int64_t lineNo_ = 0, unkept_ = 0;
  bool utf8_ = false;
  bool cr_ = false;  // the last line read ended in CR LF
};

// Why a reading stopped, for the import's detail; "" when the file was read to its end.
std::string ReadFault(TLineReader::TLine got, int64_t nLine) {
  switch (got) {
    case TLineReader::TLine::TooLong:
      return "line " + std::to_string(nLine) + " is longer than a line korvex imports, memos included (" +
             std::to_string(kMaxImportLineBytes) + " bytes)";
    case TLineReader::TLine::Nul:
      return "line " + std::to_string(nLine) + " holds a NUL byte (a text file has none)";
    case TLineReader::TLine::Bad:
      return "the file could not be read to its end";
    case TLineReader::TLine::Unclosed:
      return "line " + std::to_string(nLine) + " opens a quoted text that the file never closes";
    default:
      return {};
  }
}

// A number cell of a numeric column stored as the table stores VAL of it (NumberFieldText), straight
// from its digits: with at most 15 digits (the digits a number keeps) and no more decimals than the
// column has, the stored text is the cell's own digits laid out in the field. False for any other cell.
bool PutNumberDigits(std::string_view c, uint8_t* field, int len, int dec) {
  size_t i = 0;
  const bool neg = !c.empty() && c[0] == '-';
  if (neg) ++i;
  const size_t intFrom = i;
  while (i < c.size() && c[i] >= '0' && c[i] <= '9') ++i;
  std::string_view whole = c.substr(intFrom, i - intFrom), frac;
  if (i < c.size()) {
    if (c[i] != '.') return false;
    const size_t fracFrom = ++i;
    while (i < c.size() && c[i] >= '0' && c[i] <= '9') ++i;
    if (i != c.size()) return false;
    frac = c.substr(fracFrom);
  }
  if (whole.size() + frac.size() > 15 || static_cast<int>(frac.size()) > dec) return false;
  while (whole.size() > 1 && whole[0] == '0') whole.remove_prefix(1);
  if (whole.empty()) whole = "0";
  const bool zero = whole == "0" && frac.find_first_not_of('0') == std::string_view::npos;
  const size_t n = (neg && !zero ? 1 : 0) + whole.size() + (dec > 0 ? static_cast<size_t>(dec) + 1 : 0);
  if (n > static_cast<size_t>(len)) return false;
  uint8_t* p = field + (len - n);
  std::memset(field, ' ', len - n);
  if (neg && !zero) *p++ = '-';
  std::memcpy(p, whole.data(), whole.size());
  p += whole.size();
  if (dec > 0) {
    *p++ = '.';
    // A whole number has no digits after the point (and no text to copy them from: memcpy is given none).
    if (!frac.empty()) std::memcpy(p, frac.data(), frac.size());
    std::memset(p + frac.size(), '0', static_cast<size_t>(dec) - frac.size());
  }
  return true;
}

// Removes the side files a replaced table leaves beside its name (its structural index and memo file),
// which would otherwise be taken as the new table's.
void RemoveSideFiles(const std::string& target) {
  for (const char* ext : {"cdx", "fpt", "dbt"}) {
    const std::string side = kv::sys::FindSideFile(target, ext);
    if (!side.empty()) std::remove(kv::sys::NativeName(side).c_str());
  }
}

// The first of a table and its side files (structural index, memo file) that is there and that this user
// may not write; "" when there is none.
std::string ReadOnlyPart(const std::string& target) {
  std::vector<std::string> parts = {target};
  for (const char* ext : {"cdx", "fpt", "dbt"}) parts.push_back(kv::sys::FindSideFile(target, ext));
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    const std::string os = kv::sys::NativeName(p);
    if (::access(os.c_str(), F_OK) == 0 && ::access(os.c_str(), W_OK) != 0) return p;
  }
  return "";
}

// A line without the blanks and line ends around it. A Tab is a separator, never trimmed: a line that
// opens with one starts with an empty cell.
std::string_view TrimLine(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

// The separator of a line: "," when one stands outside quoted text, else (text import) a Tab so placed,
// else a blank. A double quote opens quoted text where a cell may begin (the line's start or after a
// comma, Tab or blank, blanks skipped) and runs to its closing quote (a doubled quote stands inside it),
// so a comma or Tab within a quoted text separates nothing.
char LineSeparator(std::string_view line, TSplitRule rule) {
  const bool tabs = rule == TSplitRule::Text;
  if (line.find('"') == std::string_view::npos) {
    if (line.find(',') != std::string_view::npos) return ',';
    return tabs && line.find('\t') != std::string_view::npos ? '\t' : ' ';
  }
  bool tab = false, cellStart = true;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (cellStart && c == ' ') continue;
    if (cellStart && c == '"') {
      const size_t p = QuoteEnd(line, i);
      cellStart = false;
      if (p < line.size()) {
        i = p;
        continue;
      }
      // never closed: the quote is text like any other
    }
    if (c == ',') return ',';
    if (c == '\t') tab = true;
    cellStart = c == '\t' || c == ' ';
  }
  return tabs && tab ? '\t' : ' ';
}

// Cuts line at sep into `out` from out[count] on; answers the new count.
size_t CutLine(std::string_view line, char sep, std::vector<std::string>& out, size_t count) {
  const auto next = [&]() -> std::string& {
    if (count == out.size()) out.emplace_back();
    std::string& c = out[count++];
    c.clear();
    return c;
  };
  size_t i = 0;
  for (;;) {
    // Leading blanks of a piece are not part of it (a blank separator has none to skip).
    size_t j = i;
    if (sep != ' ')
      while (j < line.size() && (line[j] == ' ' || (sep != '\t' && line[j] == '\t'))) ++j;
    if (j < line.size() && line[j] == '"') {
      std::string& cell = next();
      size_t p = j + 1;
      bool closed = false;
      for (; p < line.size(); ++p) {
        if (line[p] == '"') {
          if (p + 1 < line.size() && line[p + 1] == '"') {
            cell.push_back('"');
            ++p;
          } else {
            closed = true;
            ++p;
            break;
          }
        } else {
          cell.push_back(line[p]);
        }
      }
      if (closed) {
        const size_t e = line.find(sep, p);
        // Text after the closing quote and before the separator belongs to the cell.
        cell += TrimView(line.substr(p, e == std::string_view::npos ? std::string_view::npos : e - p));
        if (e == std::string_view::npos) break;
        i = e + 1;
        continue;
      }
      --count;  // an unclosed quote: the rest of the line as it stands
    }
    const size_t e = line.find(sep, i);
    next() = TrimView(line.substr(i, e == std::string_view::npos ? std::string_view::npos : e - i));
    if (e == std::string_view::npos) break;
    i = e + 1;
  }
  return count;
}

// SPLITLINE into `out`, whose strings are reused from line to line. nLayout, when not 0, is the number of
// cells of the file's first line: a blank-separated line whose blanks at its ends are cells of that layout
// (an empty first or last cell, as the export writes a number without a value) keeps them.
void SplitInto(std::string_view cLine, TSplitRule rule, std::vector<std::string>& out, size_t nLayout = 0) {
  const std::string_view line = TrimLine(cLine);
  const char sep = LineSeparator(line, rule);
  size_t count = CutLine(line, sep, out, 0);
  if (sep == ' ' && nLayout != 0 && count != nLayout) {
    std::string_view whole = cLine;
    while (!whole.empty() && (whole.back() == '\r' || whole.back() == '\n')) whole.remove_suffix(1);
    if (whole.size() != line.size()) {
      std::vector<std::string> again;
      if (CutLine(whole, ' ', again, 0) == nLayout) {
        out.swap(again);
        count = nLayout;
      }
    }
  }
  out.resize(count);
}

// A table (or its index or memo file) that this user may not write is refused, as every other write to a
// read-only table is: the rename that ends an import would replace it and drop its memo file all the same.
// False with r set to say so.
bool WritableTarget(const std::string& target, TImportResult& r) {
  const std::string locked = ReadOnlyPart(target);
  if (locked.empty()) return true;
  r.ok = false;
  r.cMessage = kv::common::SETLANG("읽기 전용 테이블이므로 바꿀 수 없습니다.", "The table is read-only: it can not be changed.");
  r.cCaption = kv::common::SETLANG("읽기 전용", "Read-only table");
  r.cDetail = kv::sys::Cp949ToUtf8(locked) + " is read-only: it is not replaced";
  return false;
}

// What a conversion begins with: the result set to show the text's or the workbook's box should it fail, and the
// new table's path. False (r says why) when that table may not be written.
bool BeginConversion(bool excel, const std::string& cTarget, TImportResult& r, std::string& target) {
  r.cMessage = excel ? EXCELIMPORTERROR() : TEXTIMPORTERROR();
  r.cCaption = excel ? "Excel Import Problem" : "File Import Problem";
  target = xb::ResolveFilePath(cTarget, ".dbf");
  return WritableTarget(target, r);
}

// A conversion's result when it fails for `why`.
TImportResult Failed(TImportResult& r, const std::string& why) {
  r.ok = false;
  r.cDetail = why;
  return r;
}

// Where a field lies in a record, its width and decimals, the type it was given and its name.
struct TFieldPlace {
  size_t offset = 0;
  int len = 0, dec = 0;
  char type = 'C';
  std::string name;
};

// A record's cells laid out in its stored bytes `rec` (blank before): character cells as they are, numbers
// from their digits, dates as YYYYMMDD, logicals T or F; a blank cell leaves its field blank. The positions of
// the memo cells go to memoCells (their text is written through the work area). A number that does not fit
// its field is the data width error.
void LayOutRecord(const std::vector<std::string>& cells, const std::vector<TFieldPlace>& places, uint8_t* rec,
                  std::vector<size_t>& memoCells) {
  memoCells.clear();
  const size_t n = std::min(cells.size(), places.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string& c = cells[i];
    if (BlankCell(c)) continue;  // a blank cell leaves the field blank
    const TFieldPlace& f = places[i];
    uint8_t* at = rec + f.offset;
    if (f.type == 'N') {
      if (PutNumberDigits(c, at, f.len, f.dec)) continue;
      const std::string text = xb::NumberFieldText(xb::VAL(c), f.len, f.dec);
      if (text.empty()) throw xb::KvError(xb::EG_DATAWIDTH, 0, "Data width error: " + f.name, "IMPORT");
      std::memcpy(at, text.data(), static_cast<size_t>(f.len));
    } else if (f.type == 'D') {
      int y = 0, m = 0, d = 0;
      if (!DayOf(c, y, m, d)) continue;  // no real day: the empty date
      const int parts[] = {y / 100, y % 100, m, d};
      for (int k = 0; k < 4; ++k) at[2 * k] = static_cast<uint8_t>('0' + parts[k] / 10), at[2 * k + 1] = static_cast<uint8_t>('0' + parts[k] % 10);
    } else if (f.type == 'L') {
      bool value = false;
      LogicalFamily(c, &value);
      at[0] = value ? 'T' : 'F';
    } else if (f.type == 'M') {
      memoCells.push_back(i);
    } else {
      std::memcpy(at, c.data(), std::min<size_t>(c.size(), static_cast<size_t>(f.len)));
    }
  }
}

// The data rows of a file, each as its cells, to `take` in order (false from it stops them); false with the
// reason when they could not be read.
using TDataRows =
    std::function<bool(const std::function<bool(const std::vector<std::string>& cells)>& take, std::string& why)>;

// Pass 2 of an import: the table of r.aStruct, under a scratch name, renamed over the target when whole. Each
// record is laid out in its stored bytes from the cells (character cells as they are, numbers from their
// digits, dates as YYYYMMDD, logicals T or F) and appended whole; its memos are then written through the work
// area.
TImportResult FillTable(TImportResult r, const std::string& target, const char* alias, const TDataRows& rows) {
  const auto fail = [&](const std::string& why) { return Failed(r, why); };
  const std::string scratch = xb::ScratchPathBeside(target, ".dbf");
  try {
    std::vector<xb::TFieldSpec> spec;
    for (const auto& c : r.aStruct) spec.push_back({c.name, c.type, c.len, c.dec});
    xb::DbCreate(scratch, spec);
    {
      xb::TWorkAreas areas;
      areas.Use(scratch, alias, true, false);
      xb::TWorkArea* wa = areas.Current();
      xb::TDbfTable& t = *wa->Table();
      std::vector<const xb::TFieldDesc*> desc;
      for (size_t i = 0; i < r.aStruct.size(); ++i) desc.push_back(&wa->FieldDescAt(static_cast<int>(i + 1)));
      std::vector<uint8_t> blank(t.RecordLen()), rec(t.RecordLen());
      t.BlankRecord(blank.data());
      std::vector<TFieldPlace> places;
      for (size_t i = 0; i < r.aStruct.size(); ++i)
        places.push_back({desc[i]->offset, static_cast<int>(desc[i]->len), desc[i]->dec, r.aStruct[i].type, desc[i]->name});
      std::vector<size_t> memoCells;
      auto store = [&](const std::vector<std::string>& cells) {
        std::memcpy(rec.data(), blank.data(), rec.size());
        LayOutRecord(cells, places, rec.data(), memoCells);
        const uint32_t recno = t.AppendRecord(rec.data(), false);
        if (!memoCells.empty()) {
          wa->GoTo(recno);
          for (size_t i : memoCells) wa->FieldPut(static_cast<int>(i + 1), xb::Value::Memo(cells[i]));
        }
        ++r.nRecords;
      };
      // A fault while a record is stored is carried out of the reading (which may hold files open) and raised here.
      std::exception_ptr fault;
      std::string why;
      const bool read = rows([&](const std::vector<std::string>& cells) {
        try {
          store(cells);
          return true;
        } catch (...) {
          fault = std::current_exception();
          return false;
        }
      }, why);
      if (fault) std::rethrow_exception(fault);
      if (!read) throw xb::KvError(xb::EG_READ, 0, why);
      areas.CloseAll();
    }
    RemoveSideFiles(target);
    // The memo file first: cut short between the renames, the target's name has no table to misread it.
    for (const char* ext : {"dbt", "fpt"}) {
      const std::string memo = kv::sys::FindSideFile(scratch, ext);
      if (memo.empty()) continue;
      const size_t dot = target.find_last_of('.'), slash = target.find_last_of('/');
      const bool upper = dot != std::string::npos && (slash == std::string::npos || dot > slash) && target[dot + 1] == 'D';
      const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? target.substr(0, dot) : target;
      const std::string memoTarget = stem + (upper ? "." + xb::UPPER(ext) : std::string(".") + ext);
      if (kv::sys::DurableRename(kv::sys::NativeName(memo), kv::sys::NativeName(memoTarget)))
        throw xb::KvError(xb::EG_CREATE, 0, "cannot create " + memoTarget);
    }
    if (kv::sys::DurableRename(kv::sys::NativeName(scratch), kv::sys::NativeName(target)))
      throw xb::KvError(xb::EG_CREATE, 0, "cannot create " + target);
  } catch (const xb::KvError& e) {
    RemoveSideFiles(scratch);
    std::remove(kv::sys::NativeName(scratch).c_str());
    return fail(e.description);
  } catch (const std::exception& e) {
    RemoveSideFiles(scratch);
    std::remove(kv::sys::NativeName(scratch).c_str());
    return fail(e.what());
  }
  r.ok = true;
  r.cMessage.clear();
  r.cCaption.clear();
  return r;
}

// Whether a first line holds the field names: the user said it does and the line passes ISNAMELINE.
bool NamesLine(const std::vector<std::string>& first, int nFirstLine) { return nFirstLine == 1 && ISNAMELINE(first); }

// The first line's rules, one for a text and a sheet: a line of one empty cell, or of more cells than a table has
// fields, is refused (the reason answered); else its fields are named: by FIELDNAMES when it holds the names,
// else V1, V2, ... for its cells.
std::string FirstLineFields(const std::vector<std::string>& first, bool names, std::vector<std::string>& fieldNames) {
  if (first.size() == 1 && first[0].empty()) return "the first line is empty";
  if (first.size() > static_cast<size_t>(kMaxImportFields))
    return "the first line has " + std::to_string(first.size()) + " cells, more fields than a table holds (" +
           std::to_string(kMaxImportFields) + ")";
  fieldNames.clear();
  if (names) fieldNames = FIELDNAMES(first);
  else
    for (size_t i = 1; i <= first.size(); ++i) fieldNames.push_back("V" + std::to_string(i));
  return {};
}

// What the first pass over a text finds: whether its first line holds names, that line's cells when it is
// data, and the new table's structure.
struct TTextPlan {
  bool names = false;
  std::vector<std::string> first;
  std::vector<TImportColumn> aStruct;
};

// Pass 1 of a text's import over `in` (opened): the names and the inferred structure. "" or why the text can
// not be imported.
std::string PlanText(TLineReader& in, int nFirstLine, TSplitRule rule, TTextPlan& plan) {
  const auto split = [&](const std::string& line) {
    std::vector<std::string> out;
    SplitInto(line, rule, out);
    return out;
  };
  std::string line;
  TLineReader::TLine got = in.NextRecord(line);
  if (got == TLineReader::TLine::End) return "the file is empty";
  if (got != TLineReader::TLine::Read) return ReadFault(got, in.LineNo());
  std::vector<std::string>& first = plan.first;
  first = split(rule == TSplitRule::Text && nFirstLine == 1 ? [&] {
    std::string s;
    for (char c : line)
      if (c != '"') s.push_back(c);
    return s;
  }() : line);
  const bool names = plan.names = NamesLine(first, nFirstLine);
  std::vector<std::string> fieldNames;
  if (const std::string why = FirstLineFields(first, names, fieldNames); !why.empty()) return why;
  if (!names) first = split(line);  // the first line is data: kept as it stands
  std::vector<TCol> cols(fieldNames.size());
  if (!names) Infer(cols, first, rule);
  std::vector<std::string> cells;
  while ((got = in.NextRecord(line)) == TLineReader::TLine::Read) {
    SplitInto(line, rule, cells, fieldNames.size());
    if (cells.size() == 1 && cells[0].empty()) continue;  // a blank line is no record
    Infer(cols, cells, rule);
  }
  if (got != TLineReader::TLine::End) return ReadFault(got, in.LineNo());
  Finish(cols, fieldNames, plan.aStruct);
  return {};
}

// Pass 2 over the same text in `in` (opened anew): the records, each as its cells, to `take` in order (false
// from it stops them): the first line when it is data, then every line after it but the blank ones. unkept:
// the characters of those records that CP949 has no code for. False with why when the text could not be read.
bool TextRows(TLineReader& in, const TTextPlan& plan, TSplitRule rule,
              const std::function<bool(const std::vector<std::string>& cells)>& take, std::string& why,
              int64_t& unkept) {
  std::string line;
  in.NextRecord(line);
  // A first line of names is no record, nor are the characters it could not keep.
  const int64_t inNames = plan.names ? in.Unkept() : 0;
  unkept = 0;
  if (!plan.names && !take(plan.first)) return true;
  std::vector<std::string> cells;
  TLineReader::TLine got;
  while ((got = in.NextRecord(line)) == TLineReader::TLine::Read) {
    SplitInto(line, rule, cells, plan.aStruct.size());
    if (cells.size() == 1 && cells[0].empty()) continue;
    if (!take(cells)) break;
  }
  unkept = in.Unkept() - inNames;
  if (got == TLineReader::TLine::Read || got == TLineReader::TLine::End) return true;
  why = ReadFault(got, in.LineNo());
  return false;
}

// utf8: the text's encoding when it is known, else looked for in the text.
TImportResult Convert(const std::string& cSource, const std::string& cTarget, int nFirstLine, TSplitRule rule,
                      std::optional<bool> utf8 = std::nullopt) {
  TImportResult r;
  std::string target;
  if (!BeginConversion(rule == TSplitRule::Excel, cTarget, r, target)) return r;
  const auto fail = [&](const std::string& why) { return Failed(r, why); };
  // Pass 1: names and the inferred structure.
  TLineReader in;
  if (!in.Open(cSource, utf8)) return fail("cannot open " + kv::sys::Cp949ToUtf8(cSource));
  TTextPlan plan;
  if (const std::string why = PlanText(in, nFirstLine, rule, plan); !why.empty()) return fail(why);
  r.aStruct = plan.aStruct;
  int64_t unkept = 0;
  r = FillTable(r, target, rule == TSplitRule::Text ? "TXT_TMP" : "XLS_TMP", [&](const auto& take, std::string& why) {
    TLineReader in2;
    if (!in2.Open(cSource, in.Utf8())) {
      why = "cannot open the file again";
      return false;
    }
    return TextRows(in2, plan, rule, take, why, unkept);
  });
  if (r.ok) r.cNotice = UnkeptNotice(unkept);
  return r;
}

// A sheet's rows into a table, as the text a spreadsheet saves of the sheet would come in (TXT2DBF): every row
// as wide as the sheet's used columns, its first row names unless it is data, a row of one empty cell no
// record. The rows are taken twice, as a text is read twice: once for the structure, once for the records
// (the second time from the rows the first kept, so that the workbook is read once).
TImportResult ConvertSheet(kv::ole::xl::TSheetRows& rows, const std::string& cTarget, int nFirstLine) {
  TImportResult r;
  std::string target;
  if (!BeginConversion(true, cTarget, r, target)) return r;
  const auto fail = [&](const std::string& why) { return Failed(r, why); };
  // The rows of the first walk are kept beside the new table for the second (the cells as they come, no
  // text to split again), so that the workbook is read once.
  rows.KeepRows(xb::ScratchPathBeside(target, ".tmp"));
  // A character a field can not hold stops the reading, as it stops the reading of a text.
  std::string nul;
  auto noNul = [&](int row, const std::vector<std::string>& cells) {
    for (const std::string& c : cells)
      if (std::memchr(c.data(), 0, c.size())) {
        nul = "row " + std::to_string(row) + " of the sheet holds a NUL character, which a table's field can not hold";
        return false;
      }
    return true;
  };
  // Pass 1: the structure. The first row is taken as data (its cells typed with the others) unless it is surely
  // names; a row narrower than the sheet ends in empty cells, which makes it names after all: then once more.
  std::vector<std::string> first;
  std::vector<TCol> cols;
  bool firstTyped = false;
  auto infer = [&](bool typeFirst) {
    std::string why;
    const auto pass = [&](int row, std::vector<std::string>& cells) {
      if (!noNul(row, cells)) return false;
      if (row == 1) {
        first = cells;
        if (!typeFirst || cells.empty() || NamesLine(cells, nFirstLine)) return true;
        firstTyped = true;
      }
      if (cols.size() < cells.size()) cols.resize(cells.size());
      Infer(cols, cells, TSplitRule::Excel);
      return true;
    };
    // Rows given again from the first (a sheet whose cells came out of order) are typed afresh.
    bool read = false;
    for (int tries = 0; tries < 2 && !read; ++tries) {
      cols.clear();
      first.clear();
      firstTyped = false;
      read = rows.Each(pass, why);
      if (!read && !rows.Again()) break;
    }
    if (read) return std::string();
    return !nul.empty() ? nul : rows.Again() ? "the workbook changed while it was read" : rows.Unreadable(why);
  };
  if (const std::string why = infer(true); !why.empty()) return fail(why);
  const size_t width = static_cast<size_t>(rows.Width());
  if (width == 0) return fail("the file is empty");
  first.resize(width);
  const bool names = NamesLine(first, nFirstLine);
  if (names && firstTyped) {
    if (const std::string why = infer(false); !why.empty()) return fail(why);
    first.resize(width);
  }
  std::vector<std::string> fieldNames;
  if (const std::string why = FirstLineFields(first, names, fieldNames); !why.empty()) return fail(why);
  cols.resize(width);
  Finish(cols, fieldNames, r.aStruct);
  const std::map<int, int> noValue = rows.FormulasWithoutValue();
  r = FillTable(r, target, "XLS_TMP", [&](const auto& take, std::string& why) {
    bool stopped = false;
    const bool read = rows.Each([&](int row, std::vector<std::string>& cells) {
      if (!noNul(row, cells)) return false;
      if (row == 1 && names) return true;
      cells.resize(width);
      if (width == 1 && cells[0].empty() && row != 1) return true;  // a row of one empty cell is no record
      stopped = !take(cells);
      return !stopped;
    }, why);
    if (read || stopped) return true;
    why = !nul.empty() ? nul : rows.Again() ? "the workbook changed while it was read" : rows.Unreadable(why);
    return false;
  });
  if (r.ok) {
    r.cNotice = FormulaNotice(noValue, r.aStruct);
    const std::string unkept = UnkeptNotice(rows.Unkept() - (names ? rows.UnkeptInFirstRow() : 0));
    if (!unkept.empty()) r.cNotice += (r.cNotice.empty() ? "" : "\r\n") + unkept;
  }
  return r;
}

}  // namespace

std::vector<std::string> SPLITLINE(const std::string& cLine, TSplitRule rule) {
  std::vector<std::string> out;
  SplitInto(cLine, rule, out);
  return out;
}

bool ISNAMELINE(const std::vector<std::string>& aCells) {
  if (aCells.empty()) return false;
  const std::string& last = aCells.back();
  if (last.empty()) return true;
  size_t end = last.size();
  while (end > 0 && std::string_view("0123456789.-").find(last[end - 1]) != std::string_view::npos) --end;
  const bool number = end == 0 && (last[0] == '-' || (last[0] >= '0' && last[0] <= '9'));
  return !number;
}

std::vector<std::string> FIELDNAMES(const std::vector<std::string>& aCells) {
  std::vector<std::string> cleaned;
  for (const auto& c : aCells) cleaned.push_back(xb::UPPER(xb::KV_LOVETRIM(c)));
  std::vector<std::string> texts;  // step 3: repeated texts numbered
  for (size_t i = 0; i < cleaned.size(); ++i) {
    std::string t = cleaned[i];
    bool seen = false;
    for (size_t j = 0; j < i; ++j) seen |= cleaned[j] == t;
    if (seen && !t.empty()) {
      for (int n = 2;; ++n) {
        const std::string cand = t + std::to_string(n);
        if (!Contains(cleaned, cand) && !Contains(texts, cand)) {
          t = cand;
          break;
        }
      }
    }
    texts.push_back(t);
  }
  std::vector<std::string> names;  // step 4: valid names
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string pos = "V" + std::to_string(i + 1);
    std::string t = texts[i];
    if (t.empty()) {
      names.push_back(pos);
      continue;
    }
    if (!ValidName(t) || Contains(names, t)) {
      if (kv::sys::IsCp949LeadByte(static_cast<unsigned char>(t[0]))) {
        t = pos;
      } else {
        t = t.substr(0, 10);
        if (t[0] >= '0' && t[0] <= '9') t = ("_" + t).substr(0, 10);
        for (auto& ch : t)
          if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_')) ch = '_';
        if (Contains(names, t)) {
          const std::string stem = t.substr(0, 7);
          t.clear();
          for (int n = 1; n <= 1000; ++n) {
            const std::string cand = n == 1 ? stem : stem + std::to_string(n);
            if (!Contains(names, cand)) {
              t = cand;
              break;
            }
          }
          if (t.empty()) t = pos;
        }
      }
    }
    // A position name can itself clash with a name taken earlier.
    if (Contains(names, t)) t = pos;
    names.push_back(t);
  }
  return names;
}

TImportResult CSV2DBF(const std::string& cSource, const std::string& cTarget, int nFirstLine) {
  return Convert(cSource, cTarget, nFirstLine, TSplitRule::Text);
}

TImportResult TXT2DBF(const std::string& cSource, const std::string& cTarget, int nFirstLine) {
  return Convert(cSource, cTarget, nFirstLine, TSplitRule::Excel);
}

TImportResult EXCEL2DBF(const std::string& cWorkbookIn, const std::string& cTarget, int nFirstLine) {
  TImportResult r;
  std::string cWorkbook = cWorkbookIn;
  if (kv::sys::BaseName(cWorkbook).find('.') == std::string::npos) cWorkbook += ".xls";
  if (kv::sys::IsDirectory(kv::sys::NativeName(cWorkbook))) {
    r.cMessage = kv::common::FOLDERNOTFILE(cWorkbook, false);
    r.cCaption = "Excel";
    return r;
  }
  if (kv::common::FILESIZE(cWorkbook) <= 0) {
    r.cMessage = kv::common::SETLANG("Excel File 사용에 문제가 있습니다.", "Excel file is not valid.");
    r.cCaption = "Excel";
    r.cDetail = "missing or empty workbook";
    return r;
  }
  kv::ole::TOleAuto xl;
  try {
    xl = kv::ole::CREATEOBJECT("Excel.Application");
  } catch (const xb::KvError&) {
    r.cMessage = kv::common::SETLANG("Excel 설치가 올바르지 않습니다.", "Excel was not properly installed.");
    r.cCaption = "Excel";
    r.cDetail = "no spreadsheet server";
    return r;
  }
  // The active sheet's rows come to the import from the workbook the server holds (a row at a time from its
  // file while its cells are still there), each cell spelled as a text save spells it: no text is written. The
  // sheet must fit a table: no more columns than fields, no row longer than a sheet's cells can make it (a long
  // text goes to a memo, so a row is bounded by its cells, not by a record). Its rows are refused beyond that as
  // they come, before a row is laid out.
  std::shared_ptr<kv::ole::xl::TSheetRows> rows;
  try {
    xl.O("Workbooks").Invoke("Open", {cWorkbook});
    kv::ole::TOleAuto sheet = xl.O("ActiveSheet");
    sheet.O("Range", {"A1"}).Invoke("Select");
    xl.Put("DisplayAlerts", xb::Value::Logical(false));
    rows = kv::ole::xl::HeldBook(sheet.hObj).Rows({kMaxImportFields, kMaxImportSheetRowBytes});
    xl.O("Workbooks").Invoke("Close");
    xl.Invoke("Quit");
  } catch (const xb::KvError& e) {
    // The workbook could not be read: the conversion's own message, and no table.
    try {
      xl.Invoke("Quit");
    } catch (const xb::KvError&) {
    }
    r.cMessage = EXCELIMPORTERROR();
    r.cCaption = "Excel Import Problem";
    r.cDetail = e.description;
    return r;
  }
  if (!rows) {
    r.cMessage = EXCELIMPORTERROR();
    r.cCaption = "Excel Import Problem";
    r.cDetail = "the spreadsheet server handed over no rows";
    return r;
  }
  return ConvertSheet(*rows, cTarget, nFirstLine);
}

TImportResult LayOutText(std::string_view text, int nFirstLine, TSplitRule rule) {
  TImportResult r;
  r.cMessage = rule == TSplitRule::Excel ? EXCELIMPORTERROR() : TEXTIMPORTERROR();
  r.cCaption = rule == TSplitRule::Excel ? "Excel Import Problem" : "File Import Problem";
  const auto fail = [&](const std::string& why) { return Failed(r, why); };
  TLineReader in;
  if (!in.OpenMemory(text)) return fail("cannot read the text");
  TTextPlan plan;
  if (const std::string why = PlanText(in, nFirstLine, rule, plan); !why.empty()) return fail(why);
  r.aStruct = plan.aStruct;
  // The fields one after another behind the deletion flag, as a new table lays them out.
  std::vector<TFieldPlace> places;
  size_t at = 1;
  for (const TImportColumn& c : r.aStruct) {
    places.push_back({at, c.len, c.dec, c.type, c.name});
    at += static_cast<size_t>(c.len);
  }
  std::vector<uint8_t> rec(at);
  std::vector<size_t> memoCells;
  TLineReader in2;
  if (!in2.OpenMemory(text, in.Utf8())) return fail("cannot read the text again");
  int64_t unkept = 0;
  std::string why;
  try {
    const bool read = TextRows(in2, plan, rule, [&](const std::vector<std::string>& cells) {
      std::fill(rec.begin(), rec.end(), static_cast<uint8_t>(' '));
      LayOutRecord(cells, places, rec.data(), memoCells);
      ++r.nRecords;
      return true;
    }, why, unkept);
    if (!read) return fail(why);
  } catch (const xb::KvError& e) {
    return fail(e.description);
  }
  r.ok = true;
  r.cMessage.clear();
  r.cCaption.clear();
  r.cNotice = UnkeptNotice(unkept);
  return r;
}

std::string FormulaNotice(const std::map<int, int>& noValue, const std::vector<TImportColumn>& fields) {
  std::string out;
  for (const auto& [col, n] : noValue) {
    std::string letters;
    for (int c = col; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    const std::string field = col >= 1 && col <= static_cast<int>(fields.size()) ? " (field " + fields[col - 1].name + ")" : "";
    const std::string fieldKo = col >= 1 && col <= static_cast<int>(fields.size()) ? " (필드 " + fields[col - 1].name + ")" : "";
    out += kv::common::SETLANG("열 " + letters + fieldKo + ": 수식 " + std::to_string(n) +
                                  "개는 계산된 값이 파일에 없어 빈 칸으로 들어왔습니다.",
                              "Column " + letters + field + ": " + std::to_string(n) + " formula cell" +
                                  (n == 1 ? "" : "s") + " came in empty: the file holds no calculated value for " +
                                  (n == 1 ? "it" : "them") + ".");
    out += "\r\n";
  }
  if (!out.empty())
    out += kv::common::SETLANG("계산하는 프로그램(스프레드시트)에서 열어 저장하면 값이 함께 저장됩니다.",
                              "Open and save the workbook in a spreadsheet program to store the values.");
  return out;
}

}  // namespace kv::data
