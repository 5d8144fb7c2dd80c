// Import of text files and workbooks (see import.h).
//
// Splitting, the text import: the line is trimmed; the separator is "," when the line holds one, else a
// Tab when it holds one, else a blank; the line is cut at every separator and each piece trimmed (a
// separator at the start of what is left gives an empty cell). A piece that opens with a double quote
// runs to its closing quote (a doubled quote inside stands for one) and is taken without its quotes.
// Splitting, a spreadsheet's text: "," when the line holds one, else a blank; quoted pieces likewise.
//
// A cell is a number when it is not empty, its first character is "-", a digit or ".", the others are
// digits or ".", and it is not "-" alone.
//
// Types, per data line (k = 1 the first one): a number makes a character column numeric on k = 1 (later
// a character column stays character); decimals become the digits after the dot + 1 when they exceed
// the column's; the width grows to the cell's, and with a dot to at least the cell's + 4. A non-number
// in a character column grows it; a 10-character "d-m-y" / "y-m-d" shaped cell (after "/" becomes "-")
// makes it a date (text import); a year-first cell makes it a date whatever it was (a spreadsheet's
// text). The mends of import.h apply at the end of the inference.
#include "data/transfer/import.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "common/files.h"
#include "common/lang.h"
#include "platform/ole/oleauto.h"
#include "platform/sys/cp949.h"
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

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

bool IsNumberCell(const std::string& c) {
  if (c.empty() || c == "-") return false;
  if (c[0] != '-' && c[0] != '.' && !(c[0] >= '0' && c[0] <= '9')) return false;
  for (size_t i = 1; i < c.size(); ++i)
    if (c[i] != '.' && !(c[i] >= '0' && c[i] <= '9')) return false;
  return true;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The text import's date shape: 10 characters, parts around the first and the last "-" of at most 4,
// 2 and 4 digits, the outer ones above 0 and the middle 1..31.
bool TextDateShape(const std::string& s) {
  if (s.size() != 10) return false;
  const size_t f = s.find('-'), l = s.rfind('-');
  if (f == std::string::npos || f == l) return false;
  const std::string a = s.substr(0, f), m = s.substr(f + 1, l - f - 1), b = s.substr(l + 1);
  if (!AllDigits(a) || !AllDigits(m) || !AllDigits(b) || a.size() > 4 || m.size() > 2 || b.size() > 4) return false;
  const int mi = std::atoi(m.c_str());
  return std::atoi(a.c_str()) > 0 && std::atoi(b.c_str()) > 0 && mi >= 1 && mi <= 31;
}

// A spreadsheet's date: year (exactly 4) - month 1..12 - day 1..31, at most 10 characters, at most 8 digits.
bool ExcelDateShape(const std::string& s) {
  if (s.size() > 10) return false;
  const size_t f = s.find('-'), l = s.rfind('-');
  if (f == std::string::npos || f == l) return false;
  const std::string y = s.substr(0, f), m = s.substr(f + 1, l - f - 1), d = s.substr(l + 1);
  if (y.size() != 4 || m.empty() || m.size() > 2 || d.empty() || d.size() > 2) return false;
  if (!AllDigits(y) || !AllDigits(m) || !AllDigits(d) || y.size() + m.size() + d.size() > 8) return false;
  const int mi = std::atoi(m.c_str()), di = std::atoi(d.c_str());
  return mi >= 1 && mi <= 12 && di >= 1 && di <= 31;
}

std::string DateForm(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '"') continue;
    out.push_back(c == '/' ? '-' : c);
  }
  return out;
}

// A date from a shaped text: year first (y-m-d), or year last with day and month in the date format's
// order; the empty date when it is no real date.
xb::Value DateOf(const std::string& cell) {
  const std::string s = DateForm(cell);
  const size_t f = s.find('-'), l = s.rfind('-');
  if (f == std::string::npos || f == l) return xb::Value::Date(0);
  std::string a = s.substr(0, f), m = s.substr(f + 1, l - f - 1), b = s.substr(l + 1);
  int y, mo, d;
  if (a.size() == 4) {
    y = std::atoi(a.c_str()), mo = std::atoi(m.c_str()), d = std::atoi(b.c_str());
  } else {
    const std::string& fmt = xb::Settings().dateFormat;
    const size_t dp = fmt.find_first_of("dD"), mp = fmt.find_first_of("mM");
    const bool dayFirst = dp != std::string::npos && mp != std::string::npos && dp < mp;
    y = std::atoi(b.c_str());
    if (b.size() <= 2) y += y < 50 ? 2000 : 1900;
    mo = std::atoi((dayFirst ? m : a).c_str());
    d = std::atoi((dayFirst ? a : m).c_str());
  }
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31) return xb::Value::Date(0);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, mo, d);
  xb::Value v = xb::STOD(buf);
  // STOD rolls nothing over: a day past the month's end is no date.
  return xb::DTOS(v) == buf ? v : xb::Value::Date(0);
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

struct TCol {
  char type = 'C';
  int len = 1, dec = 0;
  int maxInt = 0, maxCell = 0;
  bool sawNum = false, sawText = false, sawDate = false;
};

void Infer(std::vector<TCol>& cols, const std::vector<std::string>& cells, int64_t k, TSplitRule rule) {
  const size_t n = std::min(cols.size(), cells.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string& c = cells[i];
    if (c.empty()) continue;
    TCol& col = cols[i];
    const int clen = static_cast<int>(c.size());
    col.maxCell = std::max(col.maxCell, clen);
    if (IsNumberCell(c)) {
      col.sawNum = true;
      const size_t dot = c.find('.');
      col.maxInt = std::max(col.maxInt, static_cast<int>(dot == std::string::npos ? c.size() : dot));
      if (k >= 2 && col.type == 'C') {
        col.len = std::max(col.len, clen);
        continue;
      }
      col.type = 'N';
      if (dot != std::string::npos) {
        const int digits = static_cast<int>(c.size() - dot - 1);
        if (digits > col.dec) col.dec = digits + 1;
      }
      col.len = std::max(col.len, clen);
      if (dot != std::string::npos) col.len = std::max(col.len, clen + 4);
      continue;
    }
    const std::string s = DateForm(c);
    if (rule == TSplitRule::Text) {
      const bool date = s.find('-') != std::string::npos && TextDateShape(s);
      (date ? col.sawDate : col.sawText) = true;
      if (col.type != 'C') continue;
      if (date) col.type = 'D', col.len = 8;
      else col.len = std::max(col.len, clen);
    } else {
      const bool date = ExcelDateShape(s);
      (date ? col.sawDate : col.sawText) = true;
      if (col.type == 'C') col.len = std::max(col.len, clen);
      if (date) col.type = 'D', col.len = 8, col.dec = 0;
    }
  }
}

// The final structure, with the mends of import.h.
bool Finish(std::vector<TCol>& cols, const std::vector<std::string>& names, std::vector<TImportColumn>& out,
            std::string& why) {
  out.clear();
  for (size_t i = 0; i < cols.size(); ++i) {
    TCol& c = cols[i];
    if (c.type == 'N') {
      if (c.sawText || c.sawDate) {
        c.type = 'C';
      } else {
        c.len = std::max(c.len, c.maxInt + (c.dec > 0 ? c.dec + 1 : 0));
        if (c.len > 20) c.type = 'C';  // wider than a numeric field: kept as the digits written
      }
    } else if (c.type == 'D' && (c.sawText || c.sawNum)) {
      c.type = 'C';
    }
    if (c.type == 'C') {
      c.dec = 0;
      c.len = std::max({1, c.len, c.maxCell});
      if (c.len > kMaxImportCharLen) {
        why = "column " + std::to_string(i + 1) + " holds a cell of " + std::to_string(c.len) +
              " characters, longer than a character field (" + std::to_string(kMaxImportCharLen) + ")";
        return false;
      }
    }
    if (c.type == 'D') c.len = 8, c.dec = 0;
    out.push_back({names[i], c.type, c.len, c.dec});
  }
  return true;
}

// Reads a text file line by line, as CP949: a file that is UTF-8 throughout (with a byte-order mark, or
// with non-ASCII text that is all valid UTF-8) is converted.
class TLineReader {
 public:
  bool Open(const std::string& path) {
    in_.open(kv::sys::NativeName(path), std::ios::binary);
    if (!in_) return false;
    utf8_ = DetectUtf8();
    in_.clear();
    in_.seekg(0);
    first_ = true;
    return true;
  }
  bool Next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first_ && line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first_ = false;
    if (utf8_) line = kv::sys::Utf8ToCp949(line);
    return true;
  }
  bool Bad() const { return in_.bad(); }

 private:
  bool DetectUtf8() {
    char bom[3] = {};
    in_.read(bom, 3);
    if (in_.gcount() == 3 && bom[0] == '\xEF' && bom[1] == '\xBB' && bom[2] == '\xBF') return true;
    in_.clear();
    in_.seekg(0);
    bool nonAscii = false;
    char buf[65536];
    int pending = 0;  // continuation bytes still due
    while (in_.read(buf, sizeof buf) || in_.gcount() > 0) {
      const auto n = in_.gcount();
      for (std::streamsize i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(buf[i]);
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
  std::ifstream in_;
  bool utf8_ = false, first_ = true;
};

// Removes the side files a replaced table leaves beside its name (its structural index and memo file),
// which would otherwise be taken as the new table's.
void RemoveSideFiles(const std::string& target) {
  for (const char* ext : {"cdx", "fpt", "dbt"}) {
    const std::string side = kv::sys::FindSideFile(target, ext);
    if (!side.empty()) std::remove(kv::sys::NativeName(side).c_str());
  }
}

TImportResult Convert(const std::string& cSource, const std::string& cTarget, int nFirstLine, TSplitRule rule) {
  TImportResult r;
  r.cMessage = rule == TSplitRule::Text ? TEXTIMPORTERROR() : EXCELIMPORTERROR();
  r.cCaption = rule == TSplitRule::Text ? "File Import Problem" : "Excel Import Problem";
  auto fail = [&](const std::string& why) {
    r.ok = false;
    r.cDetail = why;
    return r;
  };
  // Pass 1: names and the inferred structure.
  TLineReader in;
  if (!in.Open(cSource)) return fail("cannot open " + kv::sys::Cp949ToUtf8(cSource));
  std::string line;
  if (!in.Next(line)) return fail("the file is empty");
  std::vector<std::string> first = SPLITLINE(rule == TSplitRule::Text && nFirstLine == 1 ? [&] {
    std::string s;
    for (char c : line)
      if (c != '"') s.push_back(c);
    return s;
  }() : line, rule);
  if (first.size() == 1 && first[0].empty()) return fail("the first line is empty");
  if (static_cast<int>(first.size()) > kMaxImportFields)
    return fail("the first line has " + std::to_string(first.size()) + " cells, more fields than a table holds (" +
                std::to_string(kMaxImportFields) + ")");
  const bool names = nFirstLine == 1 && ISNAMELINE(first);
  std::vector<std::string> fieldNames;
  if (names) {
    fieldNames = FIELDNAMES(first);
  } else {
    for (size_t i = 1; i <= first.size(); ++i) fieldNames.push_back("V" + std::to_string(i));
    first = SPLITLINE(line, rule);  // the first line is data: kept as it stands
  }
  std::vector<TCol> cols(fieldNames.size());
  int64_t k = 0;
  if (!names) Infer(cols, first, ++k, rule);
  while (in.Next(line)) {
    std::vector<std::string> cells = SPLITLINE(line, rule);
    if (cells.size() == 1 && cells[0].empty()) continue;  // a blank line is no record
    Infer(cols, cells, ++k, rule);
  }
  if (in.Bad()) return fail("the file could not be read to its end");
  std::string why;
  if (!Finish(cols, fieldNames, r.aStruct, why)) return fail(why);

  // Pass 2: the table, under a scratch name.
  const std::string target = xb::ResolveFilePath(cTarget, ".dbf");
  const std::string scratch = xb::ScratchPathBeside(target, ".dbf");
  try {
    std::vector<xb::TFieldSpec> spec;
    for (const auto& c : r.aStruct) spec.push_back({c.name, c.type, c.len, c.dec});
    xb::DbCreate(scratch, spec);
    {
      xb::TWorkAreas areas;
      areas.Use(scratch, rule == TSplitRule::Text ? "TXT_TMP" : "XLS_TMP", true, false);
      xb::TWorkArea* wa = areas.Current();
      TLineReader in2;
      if (!in2.Open(cSource)) throw xb::KvError(xb::EG_OPEN, 0, "cannot open the file again");
      in2.Next(line);
      auto store = [&](const std::vector<std::string>& cells) {
        wa->AppendBlank();
        const size_t n = std::min(cells.size(), r.aStruct.size());
        for (size_t i = 0; i < n; ++i) {
          const std::string& c = cells[i];
          if (c.empty()) continue;
          const TImportColumn& col = r.aStruct[i];
          if (col.type == 'N') wa->FieldPut(static_cast<int>(i + 1), xb::Value::FieldNum(xb::VAL(c).Num(), col.len, col.dec));
          else if (col.type == 'D') wa->FieldPut(static_cast<int>(i + 1), DateOf(c));
          else wa->FieldPut(static_cast<int>(i + 1), xb::Value::Char(c));
        }
        ++r.nRecords;
      };
      if (!names) store(first);
      while (in2.Next(line)) {
        std::vector<std::string> cells = SPLITLINE(line, rule);
        if (cells.size() == 1 && cells[0].empty()) continue;
        store(cells);
      }
      wa->Commit();
      areas.CloseAll();
    }
    RemoveSideFiles(target);
    if (std::rename(kv::sys::NativeName(scratch).c_str(), kv::sys::NativeName(target).c_str()) != 0)
      throw xb::KvError(xb::EG_CREATE, 0, "cannot create " + target);
  } catch (const xb::KvError& e) {
    std::remove(kv::sys::NativeName(scratch).c_str());
    return fail(e.description);
  } catch (const std::exception& e) {
    std::remove(kv::sys::NativeName(scratch).c_str());
    return fail(e.what());
  }
  r.ok = true;
  r.cMessage.clear();
  r.cCaption.clear();
  return r;
}

}  // namespace

std::vector<std::string> SPLITLINE(const std::string& cLine, TSplitRule rule) {
  const std::string line = Trim(cLine);
  char sep = ' ';
  if (line.find(',') != std::string::npos) sep = ',';
  else if (rule == TSplitRule::Text && line.find('\t') != std::string::npos) sep = '\t';
  std::vector<std::string> out;
  size_t i = 0;
  for (;;) {
    // Leading blanks of a piece are not part of it (a blank separator has none to skip).
    size_t j = i;
    if (sep != ' ')
      while (j < line.size() && (line[j] == ' ' || (sep != '\t' && line[j] == '\t'))) ++j;
    if (j < line.size() && line[j] == '"') {
      std::string cell;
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
        size_t e = line.find(sep, p);
        // Text after the closing quote and before the separator belongs to the cell.
        cell += Trim(line.substr(p, e == std::string::npos ? std::string::npos : e - p));
        out.push_back(Trim(cell) == cell ? cell : cell);
        if (e == std::string::npos) break;
        i = e + 1;
        continue;
      }
      // An unclosed quote: the rest of the line as it stands.
    }
    size_t e = line.find(sep, i);
    out.push_back(Trim(line.substr(i, e == std::string::npos ? std::string::npos : e - i)));
    if (e == std::string::npos) break;
    i = e + 1;
  }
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
  if (kv::shell::FILESIZE(cWorkbook) <= 0) {
    r.cMessage = kv::shell::SETLANG("Excel File 사용에 문제가 있습니다.", "Excel file is not valid.");
    r.cCaption = "Excel";
    r.cDetail = "missing or empty workbook";
    return r;
  }
  kv::ole::TOleAuto xl;
  try {
    xl = kv::ole::CREATEOBJECT("Excel.Application");
  } catch (const xb::KvError&) {
    r.cMessage = kv::shell::SETLANG("Excel 설치가 올바르지 않습니다.", "Excel was not properly installed.");
    r.cCaption = "Excel";
    r.cDetail = "no spreadsheet server";
    return r;
  }
  // The sheet's text is this process's own work file: never in the program folder, which may be read-only
  // or shared by other users and copies.
  const std::string work = kv::sys::WorkFolder();
  const std::string csv = kv::sys::JoinPath(work.empty() ? kv::shell::DIRPRG() : kv::sys::SystemName(work), "_tmp_.txt");
  try {
    xl.O("Workbooks").Invoke("Open", {cWorkbook});
    xl.O("ActiveSheet").O("Range", {"A1"}).Invoke("Select");
    xl.Put("DisplayAlerts", xb::Value::Logical(false));
    std::remove(kv::sys::NativeName(csv).c_str());
    xl.O("ActiveSheet").Invoke("SaveAs", {csv, 6});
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
  r = TXT2DBF(csv, cTarget, nFirstLine);
  return r;
}

}  // namespace kv::data
