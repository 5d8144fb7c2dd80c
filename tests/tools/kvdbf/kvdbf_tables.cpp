// kvdbf's table commands: create, load (CSV in) and dump (CSV out).
#include <array>
#include <cstring>
#include <fstream>
#include <iostream>

#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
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
      double d = VAL(s).Num();
      if (NumberFieldText(d, fi.len, fi.dec).empty()) throw TFail("number too wide for the field " + where);
      return Value::FieldNum(d, fi.len, fi.dec);
    }
    case 'D': {
      std::string s = ALLTRIM(t);
      if (s.empty()) return Value::Date(0);
      Value d = STOD(s);
      if (s.size() != 8 || d.Julian() == 0) throw TFail("not a date (YYYYMMDD) " + where);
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

// kvdbf load FILE.DBF DATA.csv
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
  // The rows are checked first, so that a bad row leaves the table as it was.
  std::vector<std::vector<Value>> rows;
  std::vector<std::vector<bool>> blanks;
  for (int line = 2; ReadCsvRecord(in, row); ++line) {
    if (row.size() == 1 && row[0].empty()) continue;
    if (row.size() != header.size()) throw TFail("line " + std::to_string(line) + ": expected " + std::to_string(header.size()) + " fields");
    std::vector<Value> vals;
    std::vector<bool> blank;
    for (size_t i = 0; i < row.size(); ++i) {
      FieldInfo fi = wa->FieldInfoAt(pos[i]);
      vals.push_back(ParseCell(row[i], fi, "at line " + std::to_string(line) + ", field " + header[i]));
      blank.push_back(ALLTRIM(row[i]).empty() && (fi.type == 'N' || fi.type == 'D' || fi.type == 'L'));
    }
    rows.push_back(std::move(vals));
    blanks.push_back(std::move(blank));
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    wa->AppendBlank();
    for (size_t i = 0; i < rows[r].size(); ++i) {
      // An empty number, date or logical is left never-assigned (blank), as dump shows such fields.
      if (blanks[r][i]) continue;
      wa->FieldPut(pos[i], rows[r][i]);
    }
  }
  wa->Commit();
  return 0;
}

// One cell as CSV (see CsvField), appended: plain ASCII text goes straight from the record's bytes, and
// only text with a byte above 0x7F is converted from CP949.
void AppendCsvCell(std::string& out, std::string_view cell) {
  // What each byte asks for: 1 conversion (above 0x7F), 2 quotes.
  static const std::array<unsigned char, 256> kNeeds = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0x80; c < 256; ++c) t[c] = 1;
    for (unsigned char c : {',', '"', '\r', '\n'}) t[c] = 2;
    return t;
  }();
  unsigned needs = 0;
  for (char c : cell) needs |= kNeeds[static_cast<unsigned char>(c)];
  const bool ascii = !(needs & 1);
  const bool quote = (needs & 2) || (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
  if (!ascii) {
    out += CsvField(Cp949ToUtf8(cell));
    return;
  }
  if (!quote) {
    out.append(cell);
    return;
  }
  out.push_back('"');
  for (char c : cell) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

std::string_view Trimmed(std::string_view s, bool leading) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (leading && !s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// A stored date of eight digits that names a real day (what DTOS gives back for it).
bool PlainDate(std::string_view b) {
  if (b.size() != 8) return false;
  for (char c : b)
    if (c < '0' || c > '9') return false;
  const int y = (b[0] - '0') * 1000 + (b[1] - '0') * 100 + (b[2] - '0') * 10 + (b[3] - '0');
  const int m = (b[4] - '0') * 10 + (b[5] - '0'), d = (b[6] - '0') * 10 + (b[7] - '0');
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= kDays[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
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
  std::vector<const TFieldDesc*> desc;
  std::vector<FieldInfo> info;
  std::string out;
  out.reserve(1u << 20);
  if (withDeleted) out += "_DELETED,";
  for (int i = 1; i <= n; ++i) {
    desc.push_back(&wa->FieldDescAt(i));
    info.push_back(wa->FieldInfoAt(i));
    out += (i > 1 ? "," : "") + CsvField(Cp949ToUtf8(wa->FieldName(i)));
  }
  out += "\n";
  auto flush = [&] {
    std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
    out.clear();
  };
  for (wa->GoTop(); !wa->Eof(); wa->Skip(1)) {
    if (cond && !cond->EvalBool()) continue;
    const char* rec = reinterpret_cast<const char*>(wa->RecordBuffer().data());
    if (withDeleted) out += wa->Deleted() ? "T," : "F,";
    for (int i = 0; i < n; ++i) {
      if (i) out.push_back(',');
      const TFieldDesc& d = *desc[static_cast<size_t>(i)];
      const std::string_view bytes(rec + d.offset, d.len);
      if (d.nullBit < 0) {
        if (d.type == 'C') {
          AppendCsvCell(out, Trimmed(bytes, false));
          continue;
        }
        if (d.type == 'N' || d.type == 'F') {  // as stored: a never-assigned (blank) number stays empty
          AppendCsvCell(out, Trimmed(bytes, true));
          continue;
        }
        if (d.type == 'D' && PlainDate(bytes)) {
          out.append(bytes);
          continue;
        }
        if (d.type == 'L') {
          out.push_back(bytes[0] && std::strchr("TtYy", bytes[0]) ? 'T' : 'F');
          continue;
        }
      }
      const Value v = wa->FieldGet(i + 1);
      const FieldInfo& fi = info[static_cast<size_t>(i)];
      std::string cell;
      switch (fi.type) {
        case 'C': cell = TRIM(v.Str()); break;
        case 'M': cell = v.Str(); break;
        case 'N': cell = v.IsNil() ? std::string() : ALLTRIM(FormatNum(v.Num(), fi.len, fi.dec)); break;
        case 'D': cell = TRIM(DTOS(v)); break;
        case 'L': cell = v.IsNil() ? "" : (v.Bool() ? "T" : "F"); break;
        default: break;
      }
      out += CsvField(Cp949ToUtf8(cell));
    }
    out.push_back('\n');
    if (out.size() > (1u << 20) - 4096) flush();
  }
  flush();
  return 0;
}

TKvdbfCommand create("create", "create FILE.DBF NAME:TYPE:LEN:DEC[,...] [--dbt]", Create);
TKvdbfCommand load("load", "load FILE.DBF DATA.csv", Load);
TKvdbfCommand dump("dump", "dump FILE.DBF [--for EXPR] [--deleted] [--order INDEXFILE[:TAG]]  (--deleted: deleted records too, flagged)", Dump);

}  // namespace
}  // namespace kvdbf
