// kvdbf's table commands: create, load (CSV in) and dump (CSV out).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/expr_scan.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/text_out.h"
#include "tests/tools/kvdbf/kvdbf.h"
#include "tests/tools/kvdbf/kvdbf_indexes.h"

using namespace kv::xbase;
using kv::sys::Cp949ToUtf8;
using kv::sys::Utf8ToCp949;

namespace kvdbf {
namespace {

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep) out.emplace_back();
    else out.back().push_back(c);
  }
  return out;
}

int ToInt(const std::string& s, const std::string& what) {
  try {
    size_t used = 0;
    int v = std::stoi(s, &used);
    if (used != s.size()) throw TFail("");
    return v;
  } catch (...) {
    throw TFail("bad " + what + ": " + s);
  }
}

// kvdbf create FILE.DBF NAME:TYPE:LEN:DEC[,...] [--dbt]
int Create(const std::vector<std::string>& argv) {
  TArgs a = ParseArgs(argv, {});
  if (a.positional.size() != 2) throw TFail("usage: create FILE.DBF NAME:TYPE:LEN:DEC[,...] [--dbt]");
  std::vector<TFieldSpec> fields;
  for (const auto& spec : Split(a.positional[1], ',')) {
    auto p = Split(spec, ':');
    if (p.size() < 2 || p.size() > 4 || p[0].empty() || p[1].size() != 1) throw TFail("bad field: " + spec);
    TFieldSpec f;
    f.name = p[0];
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(p[1][0])));
    f.len = p.size() > 2 ? ToInt(p[2], "length") : (f.type == 'D' ? 8 : f.type == 'L' ? 1 : f.type == 'M' ? 10 : 0);
    f.dec = p.size() > 3 ? ToInt(p[3], "decimals") : 0;
    fields.push_back(f);
  }
  DbCreate(kv::sys::SystemName(a.positional[0]), fields, a.Has("--dbt") ? "DBFNTX" : "DBFCDX");
  return 0;
}

// Whether s is well-formed UTF-8 (no stray continuation bytes, overlong forms, surrogates or values past
// U+10FFFF).
bool WellFormedUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
    if (n == 9 || i + n >= s.size()) return false;
    uint32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k <= n; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// The CSV text as the table's CP949; a text that is not UTF-8, or holds a character CP949 lacks, is an
// error naming where it is (rather than a "?" stored in its place).
std::string TableText(const std::string& utf8, const std::string& where) {
  if (!WellFormedUtf8(utf8)) throw TFail("invalid UTF-8 " + where);
  std::string t = Utf8ToCp949(utf8);
  if (Cp949ToUtf8(t) != utf8) throw TFail("a character the table's code page (CP949) cannot hold " + where);
  return t;
}

// A date in the forms the import takes: YYYYMMDD; year first (2026-12-16, 2026/1/5); year last in the
// date format's order of day and month (12-16-2026, 16/12/26; a two-digit year below 50 is 20xx). The
// empty date when the text names no day.
Value DateOfText(const std::string& s) {
  auto digits = [](std::string_view t) { return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos; };
  auto number = [](std::string_view t) {
    int v = 0;
    for (char c : t) v = v * 10 + (c - '0');
    return v;
  };
  int y = 0, m = 0, d = 0;
  if (s.size() == 8 && digits(s)) {
    y = number(std::string_view(s).substr(0, 4)), m = number(std::string_view(s).substr(4, 2)), d = number(std::string_view(s).substr(6, 2));
  } else {
    const size_t f = s.find_first_of("-/"), l = s.find_last_of("-/");
    if (f == std::string::npos || f == l) return Value::Date(0);
    const std::string_view a = std::string_view(s).substr(0, f), mid = std::string_view(s).substr(f + 1, l - f - 1),
                           b = std::string_view(s).substr(l + 1);
    if (!digits(a) || !digits(mid) || !digits(b) || mid.size() > 2) return Value::Date(0);
    if (a.size() == 4) {
      if (b.size() > 2) return Value::Date(0);
      y = number(a), m = number(mid), d = number(b);
    } else {
      if (a.size() > 2 || (b.size() != 4 && b.size() > 2)) return Value::Date(0);
      const std::string& fmt = Settings().dateFormat;
      const size_t dp = fmt.find_first_of("dD"), mp = fmt.find_first_of("mM");
      const bool dayFirst = dp != std::string::npos && mp != std::string::npos && dp < mp;
      y = number(b);
      if (b.size() <= 2) y += y < 50 ? 2000 : 1900;
      m = number(dayFirst ? mid : a), d = number(dayFirst ? a : mid);
    }
  }
  return NamesDay(y, m, d) && y <= 9999 ? Value::Date(JulianFromYmd(y, m, d)) : Value::Date(0);
}

Value ParseCell(const std::string& utf8, const FieldInfo& fi, const std::string& where) {
  std::string t = TableText(utf8, where);
  switch (fi.type) {
    case 'C':
      if (t.size() > static_cast<size_t>(fi.len)) throw TFail("text longer than the field " + where);
      return Value::Char(t);
    case 'M': return Value::Memo(t);
    case 'N': {
      std::string s = ALLTRIM(t);
      if (!s.empty() && s.find_first_not_of("+-.0123456789") != std::string::npos) throw TFail("not a number " + where);
      const Value n = VAL(s);  // its digits as they stand
      if (NumberFieldText(n, fi.len, fi.dec).empty()) throw TFail("number too wide for the field " + where);
      return n.FieldShaped(fi.len, fi.dec);
    }
    case 'D': {
      std::string s = ALLTRIM(t);
      if (s.empty()) return Value::Date(0);
      Value d = DateOfText(s);
      if (d.Julian() == 0) throw TFail("not a date (YYYYMMDD, YYYY-MM-DD or in the date format's order) " + where);
      return d;
    }
    case 'L': {
      std::string s = UPPER(ALLTRIM(t));
      if (s == "T" || s == "Y" || s == ".T.") return Value::Logical(true);
      if (s.empty() || s == "F" || s == "N" || s == ".F.") return Value::Logical(false);
      throw TFail("not a logical (T/F) " + where);
    }
    default: throw TFail("field type not supported " + where);
  }
}

// The memo file of a table as it stands before a load adds text to it: its length and its first block
// (the header with the next free block). A load only appends memo text, so cutting the file back to its
// length and putting the header back leaves it as it was.
class TMemoSnapshot {
 public:
  explicit TMemoSnapshot(const std::string& table) {
    for (const char* ext : {"fpt", "dbt"})
      if (const std::string memo = kv::sys::FindSideFile(table, ext); !memo.empty()) path_ = memo;
    if (path_.empty()) return;
    std::ifstream in(kv::sys::NativeName(path_), std::ios::binary);
    in.seekg(0, std::ios::end);
    size_ = static_cast<size_t>(in.tellg());
    head_.resize(std::min<size_t>(size_, 512));
    in.seekg(0);
    in.read(head_.data(), static_cast<std::streamsize>(head_.size()));
  }
  // Puts the file back; false with the reason when it could not be.
  bool Restore(std::string& why) const {
    if (path_.empty()) return true;
    const int fd = ::open(kv::sys::NativeName(path_).c_str(), O_WRONLY);
    bool ok = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size_)) == 0 &&
              ::pwrite(fd, head_.data(), head_.size(), 0) == static_cast<ssize_t>(head_.size()) && ::fsync(fd) == 0;
    const int err = errno;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (!ok) why = Cp949ToUtf8(path_) + ": " + std::strerror(err);
    return ok;
  }

 private:
  std::string path_, head_;
  size_t size_ = 0;
};

// kvdbf load FILE.DBF DATA.csv
//
// The table is written anew beside itself (its records, then the rows of the CSV read one at a time) and
// takes its name in one rename, so that the load is whole or nothing however it ends and holds no more
// than a row of the input at a time:
//   before the rename  a bad row, a failed write or a kill leaves the old table; its orders only carry
//                      the mark that makes an open rebuild them, cleared again at a clean close, and its
//                      memo file at most text past its end no record points at (cut off again after an
//                      error); the scratch table is removed, or swept by the next writer of the folder
//   after the rename   the new table; the orders, marked, are laid out again from it (by this run, or by
//                      the next open after a kill)
int Load(const std::vector<std::string>& argv) {
  TArgs a = ParseArgs(argv, {});
  if (a.positional.size() != 2) throw TFail("usage: load FILE.DBF DATA.csv");
  std::ifstream in(a.positional[1], std::ios::binary);
  if (!in) throw TFail("cannot open " + a.positional[1]);
  TWorkAreas areas;
  areas.Use(kv::sys::SystemName(a.positional[0]), "", true, false);
  TWorkArea* wa = areas.Current();
  std::vector<std::string> header, row;
  if (!ReadCsvRecord(in, header)) throw TFail("empty CSV file " + a.positional[1]);
  std::vector<int> pos;
  for (auto& h : header) {
    if (h.size() >= 3 && h.compare(0, 3, "\xEF\xBB\xBF") == 0) h.erase(0, 3);  // a UTF-8 byte-order mark
    int p = wa->FieldPos(TableText(h, "at line 1"));
    if (!p) throw TFail("no field " + h + " in " + a.positional[0]);
    pos.push_back(p);
  }
  TDbfTable& t = *wa->Table();
  std::vector<FieldInfo> infos;
  for (int p : pos) infos.push_back(wa->FieldInfoAt(p));
  const TMemoSnapshot memo(t.Path());
  const uint32_t old = t.RecCount();
  int64_t loaded = 0;
  int line = 1;
  try {
    wa->AppendByRewrite([&](uint8_t* rec) {
      for (++line; ReadCsvRecord(in, row); ++line) {
        if (row.size() == 1 && row[0].empty()) continue;
        if (row.size() != header.size()) throw TFail("line " + std::to_string(line) + ": expected " + std::to_string(header.size()) + " fields");
        t.BlankRecord(rec);
        for (size_t i = 0; i < row.size(); ++i) {
          // The place is named only for a cell that fails: it is read again with it, to the same refusal.
          Value v;
          try {
            v = ParseCell(row[i], infos[i], {});
          } catch (const TFail&) {
            v = ParseCell(row[i], infos[i], "at line " + std::to_string(line) + ", field " + header[i]);
          }
          // An empty number, date or logical is left never-assigned (blank), as dump shows such fields.
          const char type = infos[i].type;
          if ((type == 'N' || type == 'D' || type == 'L') && ALLTRIM(row[i]).empty()) continue;
          EncodeField(t.Header(), wa->FieldDescAt(pos[i]), rec, v, t.Memo(), t.Path());
        }
        ++loaded;
        return true;
      }
      return false;
    });
    areas.CloseAll();
  } catch (const std::exception& e) {
    const auto* fail = dynamic_cast<const TFail*>(&e);
    std::string why = e.what();
    if (const auto* k = dynamic_cast<const KvError*>(&e)) {
      why = Cp949ToUtf8(k->description);
      const std::string os = k->osCode != 0 ? std::strerror(k->osCode) : "";
      if (!os.empty() && why.find(os) == std::string::npos) why += " (" + os + ")";
    }
    try {
      areas.CloseAll();
    } catch (const std::exception&) {
      // the memo file is put back below whatever the close could not write; marked orders are rebuilt
    }
    std::string back;
    const bool restored = memo.Restore(back);
    if (fail && restored) throw;
    throw TFail((fail ? why : "the load stopped at record " + std::to_string(old + loaded + 1) + " (line " + std::to_string(line) + "): " + why) +
                (restored ? "; nothing was appended, the table is as it was" : "; the memo file could not be put back: " + back));
  }
  return 0;
}

// The dump's output: one buffer, written out when a cell would not fit; cells are copied in through a
// write pointer, without a call per byte.
class TDumpOut {
 public:
  TDumpOut() : buf_(kSize) {}
  char* Begin() { return buf_.data(); }
  // Room for n more bytes after o (the write pointer), flushing what is written when it would not fit.
  char* Room(char* o, size_t n) {
    if (static_cast<size_t>(o - buf_.data()) + n <= buf_.size()) return o;
    Flush(o);
    if (n > buf_.size()) buf_.resize(n);
    return buf_.data();
  }
  char* Append(char* o, std::string_view s) {
    o = Room(o, s.size());
    std::memcpy(o, s.data(), s.size());
    return o + s.size();
  }
  void Flush(char* o) { std::cout.write(buf_.data(), static_cast<std::streamsize>(o - buf_.data())); }

 private:
  static constexpr size_t kSize = 1u << 20;
  std::vector<char> buf_;
};

// One cell as CSV (see CsvField) at o, which has room for 2 * cell.size() + 2 bytes: plain ASCII text goes
// straight from the record's bytes. nullptr, with nothing written, for text with a byte above 0x7F, which
// is converted from CP949 instead.
char* PutAsciiCell(char* o, std::string_view cell) {
  // What each byte asks for: 1 conversion (above 0x7F), 2 quotes.
  static const std::array<unsigned char, 256> kNeeds = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0x80; c < 256; ++c) t[c] = 1;
    for (unsigned char c : {',', '"', '\r', '\n'}) t[c] = 2;
    return t;
  }();
  unsigned needs = 0;
  for (char c : cell) needs |= kNeeds[static_cast<unsigned char>(c)];
  if (needs & 1) return nullptr;
  if (!(needs & 2) && (cell.empty() || (cell.front() != ' ' && cell.back() != ' '))) {
    std::memcpy(o, cell.data(), cell.size());
    return o + cell.size();
  }
  *o++ = '"';
  for (char c : cell) {
    if (c == '"') *o++ = '"';
    *o++ = c;
  }
  *o++ = '"';
  return o;
}

// The text without its trailing blanks (and its leading ones with `leading`), eight bytes at a time (the
// first byte is the lowest of a word).
std::string_view Trimmed(std::string_view s, bool leading) {
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  size_t end = s.size();
  for (; end >= 8; end -= 8) {
    uint64_t w = 0;
    std::memcpy(&w, s.data() + end - 8, 8);
    if (w ^= kBlanks) {
      end -= static_cast<size_t>(__builtin_clzll(w) >> 3);
      break;
    }
  }
  if (end < 8)
    while (end > 0 && s[end - 1] == ' ') --end;
  size_t begin = 0;
  if (leading) {
    for (; begin + 8 <= end; begin += 8) {
      uint64_t w = 0;
      std::memcpy(&w, s.data() + begin, 8);
      if (w ^= kBlanks) break;
    }
    while (begin < end && s[begin] == ' ') ++begin;
  }
  return s.substr(begin, end - begin);
}

// A stored date of eight digits that names a real day (what DTOS gives back for it).
bool PlainDate(std::string_view b) {
  int y = 0, m = 0, d = 0;
  return b.size() == 8 && StoredYmd(b.data(), y, m, d) > 0;
}

// kvdbf dump FILE.DBF [--for EXPR] [--deleted] [--order INDEXFILE[:TAG]]
// Cells come from the record's stored bytes where the bytes are the text (character, number, date and
// logical fields that cannot hold NULL); memos and the other types go through their values.
int Dump(const std::vector<std::string>& argv) {
  TArgs a = ParseArgs(argv, {"--for", "--order"});
  if (a.positional.size() != 1) throw TFail("usage: dump FILE.DBF [--for EXPR] [--deleted] [--order INDEXFILE[:TAG]]");
  bool withDeleted = a.Has("--deleted");
  Settings().deleted = !withDeleted;
  TWorkAreas areas;
  areas.Use(kv::sys::SystemName(a.positional[0]), "", true, true, true);
  TWorkArea* wa = areas.Current();
  if (a.Has("--order")) UseOrder(*wa, kv::sys::SystemName(a.Get("--order")));
  std::optional<TExpr> cond;
  if (a.Has("--for")) cond.emplace(wa->Compile(Utf8ToCp949(a.Get("--for")), false));
  const int n = wa->FieldCount();
  // How each field's cell is made: from its stored bytes (character, number, date, logical that cannot
  // hold NULL) or from its value.
  enum class TCell { Chars, Number, Date, Logical, Value };
  struct TColumn {
    TCell kind;
    uint32_t offset, len;
    FieldInfo info;
  };
  std::vector<TColumn> cols;
  TDumpOut out;
  char* o = out.Begin();
  if (withDeleted) o = out.Append(o, "_DELETED,");
  for (int i = 1; i <= n; ++i) {
    const TFieldDesc& d = wa->FieldDescAt(i);
    TCell kind = TCell::Value;
    if (d.nullBit < 0) {
      if (d.type == 'C') kind = TCell::Chars;
      else if (d.type == 'N' || d.type == 'F') kind = TCell::Number;  // as stored: a never-assigned (blank) number stays empty
      else if (d.type == 'D') kind = TCell::Date;
      else if (d.type == 'L') kind = TCell::Logical;
    }
    cols.push_back({kind, d.offset, d.len, wa->FieldInfoAt(i)});
    o = out.Append(o, (i > 1 ? "," : "") + CsvField(Cp949ToUtf8(wa->FieldName(i))));
  }
  o = out.Append(o, "\n");
  // A cell converted or made from its value.
  auto valueCell = [&](char* at, const std::string& cell) { return out.Append(at, CsvField(Cp949ToUtf8(cell))); };
  std::optional<TRecordCondition> test;
  if (cond) test.emplace(*cond, *wa);
  wa->GoTop();
  wa->WalkForward([&](const uint8_t* stored) {
    if (test && !test->Test(stored)) return true;
    const char* rec = reinterpret_cast<const char*>(stored);
    if (withDeleted) {
      o = out.Room(o, 2);
      *o++ = rec[0] == dbfhdr::kDeletedFlag ? 'T' : 'F';
      *o++ = ',';
    }
    for (int i = 0; i < n; ++i) {
      const TColumn& c = cols[static_cast<size_t>(i)];
      o = out.Room(o, 2 * c.len + 4);
      if (i) *o++ = ',';
      const std::string_view bytes(rec + c.offset, c.len);
      switch (c.kind) {
        case TCell::Chars:
        case TCell::Number: {
          if (c.kind == TCell::Chars && std::memchr(bytes.data(), 0, bytes.size())) {
            // NUL padding (R's NA) reads as blanks, as everywhere text leaves korvex.
            const std::string blanked = NulsAsBlanks(std::string(bytes));
            o = valueCell(o, std::string(Trimmed(blanked, false)));
            continue;
          }
          const std::string_view cell = Trimmed(bytes, c.kind == TCell::Number);
          char* end = PutAsciiCell(o, cell);
          o = end ? end : valueCell(o, std::string(cell));
          continue;
        }
        case TCell::Date:
          if (!PlainDate(bytes)) break;
          std::memcpy(o, bytes.data(), 8);
          o += 8;
          continue;
        case TCell::Logical:
          if (IsBlankLogicalByte(static_cast<uint8_t>(bytes[0]))) continue;  // no value: an empty cell
          *o++ = bytes[0] == 'T' || bytes[0] == 't' || bytes[0] == 'Y' || bytes[0] == 'y' ? 'T' : 'F';
          continue;
        case TCell::Value:
          break;
      }
      const Value v = wa->FieldGet(i + 1);
      const FieldInfo& fi = c.info;
      std::string cell;
      switch (fi.type) {
        case 'C': cell = TRIM(v.Str()); break;
        case 'M': cell = v.Str(); break;
        case 'N': cell = v.IsNil() ? std::string() : ALLTRIM(FormatNum(v.Num(), fi.len, fi.dec)); break;
        case 'D': cell = TRIM(DTOS(v)); break;
        case 'L': cell = v.IsNil() ? "" : (v.Bool() ? "T" : "F"); break;
        default: break;
      }
      o = valueCell(o, cell);
    }
    o = out.Room(o, 1);
    *o++ = '\n';
    return true;
  });
  out.Flush(o);
  return 0;
}

TKvdbfCommand create("create", "create FILE.DBF NAME:TYPE:LEN:DEC[,...] [--dbt]", Create);
TKvdbfCommand load("load", "load FILE.DBF DATA.csv", Load);
TKvdbfCommand dump("dump", "dump FILE.DBF [--for EXPR] [--deleted] [--order INDEXFILE[:TAG]]  (--deleted: deleted records too, flagged)", Dump);

}  // namespace
}  // namespace kvdbf
