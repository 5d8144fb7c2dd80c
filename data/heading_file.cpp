// Column-heading files, their marker and the field dictionary.
#include "data/heading_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/sys/cp949.h"
#include "platform/sys/durable_rename.h"
#include "platform/sys/paths.h"
#include "platform/xbase/error.h"
#include "platform/xbase/strings.h"

namespace kv::data {
namespace {

namespace x = kv::xbase;

// Chr(3) separates the four parts of every heading line. CHAR2ARRAY splits at it and WRITEDBH
// joins with it.
constexpr char kSep = '\x03';
// WRITEDBH writes this as the first line. LOADHD never compares it; it only counts it among the
// lines.
const std::string kFirstLine = std::string("Korvex File ") + '\x1a';
// The empty last column's line, written once at the end. CHAR2ARRAY trims it to Chr(3) "1" Chr(3)
// " " Chr(3) and splits it into "", "1", " " and "". LOADHD therefore keeps it as a column of
// width 1 with no picture and no field.
const std::string kLastLine = std::string(" ") + kSep + "1" + kSep + " " + kSep + " ";

// Only ASCII letters change, so the two-byte Korean characters of a name stay as they are. It is
// used to compare field names without regard to case.
std::string HeadingUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The side file's name with `ext`: the first dot of the file's own name, never of its folder (a folder
// such as "a.b" would otherwise give every table below it one heading file).
std::string SideName(const std::string& cTable, const std::string& ext) {
  // The dot is searched for only after the last slash. "/d/a.b/T.dbf" gives "/d/a.b/T" + ext, and
  // "ITEMS" without a dot gives "ITEMS" + ext.
  const size_t slash = cTable.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = cTable.find('.', start);
  return (dot == std::string::npos ? cTable : cTable.substr(0, dot)) + ext;
}

// An existing side file whatever the case of its name, else the name itself.
std::string Existing(const std::string& name) {
  // When no file of that name exists in any case, the name as built is kept, so a new file is
  // created under it.
  const std::string found = kv::sys::FindFileNoCase(kv::sys::FolderOf(name), kv::sys::BaseName(name));
  return found.empty() ? name : found;
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file reads as empty text, which gives no lines and makes LOADHD drop the file as the
  // wrong line count.
  std::string all{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string> out;
  size_t from = 0;
  while (from < all.size()) {
    size_t nl = all.find('\n', from);
    std::string line = all.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    // Only one trailing CR is removed per line. "A\r\nB\r\n" gives {"A", "B"}, with no empty line
    // after the last newline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  return out;
}

}  // namespace

// Both names are resolved against the disk's case, so reading, writing and deleting all reach the
// same existing file.
std::string CGETHDRNAME(const std::string& cTable) { return Existing(SideName(cTable, ".DBH")); }
std::string CGETHDMNAME(const std::string& cTable) { return Existing(SideName(cTable, ".HDM")); }

std::vector<std::string> CHAR2ARRAY(const std::string& cLine) {
  // The line is trimmed before the split. A heading's leading or trailing blanks are lost, and an
  // empty first or last part still counts as a part.
  const std::string s = x::ALLTRIM(cLine);
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t at = s.find(kSep, from);
    out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return out;
}

THeadingLoad LOADHD(const std::string& cTable, const std::vector<std::string>& aFieldNames) {
  THeadingLoad r;
  const std::string file = CGETHDRNAME(cTable);
  // With no heading file, lFound and lDeleted stay false and no columns are given.
  if (!kv::sys::FileExists(kv::sys::NativeName(file))) return r;
  r.lFound = true;
  // This removes the file from disk and answers r as it stands, with every column read before the
  // failing line.
  auto drop = [&] {
    std::remove(file.c_str());
    r.lDeleted = true;
    return r;
  };
  const std::vector<std::string> lines = Lines(file);
  // The size check comes first so that lines.size() - 2 cannot wrap. With two fields the file must
  // have four lines: the first line, two columns and the last line.
  if (lines.size() < 2 || lines.size() - 2 != aFieldNames.size()) {
    r.aColumns.clear();
    return drop();
  }
  std::set<std::string> fields;
  // The table's names are trimmed and upper-cased once, so each heading field is matched the same
  // way.
  for (auto& f : aFieldNames) fields.insert(HeadingUpper(x::ALLTRIM(f)));
  // The loop starts at the second line and runs through the last one, so the empty last column is
  // loaded as an ordinary entry.
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::vector<std::string> p = CHAR2ARRAY(lines[k]);
    if (p.size() != 4) return drop();
    THeadingColumn c;
    c.cHeading = p[0];
    // atoi reads a width that is not a number as 0.
    c.nWidth = std::atoi(p[1].c_str());
    c.cPicture = x::ALLTRIM(p[2]);
    c.cField = x::ALLTRIM(p[3]);
    // An empty field, as the last column has, is never looked up. Any other field name must be one
    // of the table's names.
    if (!c.cField.empty() && !fields.count(HeadingUpper(c.cField))) return drop();
    r.aColumns.push_back(c);
  }
  return r;
}

bool WRITEDBH(const std::string& cTable, const std::vector<THeadingColumn>& aColumns) {
  // Lines end in CR LF. Lines() strips the CR again on reading.
  std::string text = kFirstLine + "\r\n";
  for (const auto& c : aColumns) {
    if (c.cField.empty()) continue;  // the empty last column is written once, at the end
    // An empty picture is written as one blank, so the line still has four parts when read back.
    text += c.cHeading + kSep + std::to_string(c.nWidth) + kSep + (c.cPicture.empty() ? " " : c.cPicture) + kSep +
            c.cField + "\r\n";
  }
  text += kLastLine + "\r\n";
  // A new file beside the old one, renamed over it when complete.
  const std::string target = CGETHDRNAME(cTable);
  std::string tmp = target + ".XXXXXX";
  // mkstemp fills in the six X's and creates the file for its owner only. The chmod after closing
  // widens it to 0644.
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  // A short write counts as failure, just as an error does.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Close always runs, and its failure also fails the save.
  ok = ::close(fd) == 0 && ok;
  ::chmod(tmp.c_str(), 0644);
  // A nonzero answer from DurableRename counts as failure.
  if (ok) ok = !kv::sys::DurableRename(tmp, target);
  // On any failure only the temporary file is removed, and the old heading file stays as it was.
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

bool SAVEHEADER(const std::string& cTable, const std::vector<THeadingColumn>& aColumns,
                const std::vector<std::pair<std::string, int>>& aHeader) {
  const std::string marker = CGETHDMNAME(cTable);
  if (kv::sys::FileExists(kv::sys::NativeName(marker))) {
    // Both files go, so the next LOADHD finds no heading file and the marker is not met again.
    // Nothing is written, and the answer is false.
    std::remove(marker.c_str());
    std::remove(CGETHDRNAME(cTable).c_str());
    return false;
  }
  // Nothing is written while every heading and width still matches aHeader.
  if (!HEADERCHANGED(aColumns, aHeader)) return false;
  return WRITEDBH(cTable, aColumns);
}

bool HEADERCHANGED(const std::vector<THeadingColumn>& aColumns, const std::vector<std::pair<std::string, int>>& aHeader) {
  // Lists of different lengths count as changed: three columns against two headers answers true.
  bool same = aColumns.size() == aHeader.size();
  for (size_t i = 0; same && i < aColumns.size(); ++i)
    same = aColumns[i].cHeading == aHeader[i].first && aColumns[i].nWidth == aHeader[i].second;
  return !same;
}

void HDR2DBF(const std::string& cFolder, const std::string& cAlias, const std::vector<x::TFieldSpec>& aStruct,
             const std::vector<THeadingColumn>& aColumns) {
  const std::string file = kv::sys::JoinPath(cFolder, cAlias + ".HDF");
  // Any earlier dictionary is removed first, so DbCreate starts an empty table.
  std::remove(file.c_str());
  x::DbCreate(file, std::vector<x::TFieldSpec>{{"Name", 'C', 10, 0}, {"Type", 'C', 1, 0}, {"Width", 'N', 2, 0},
                                               {"Decimal", 'N', 1, 0}, {"Label", 'C', 20, 0}, {"Values", 'C', 30, 0}});
  // Its own set of areas: the program's aliases and selection stay as they are.
  x::TWorkAreas areas;
  areas.Use(file, cAlias + "_HDR", true, false);
  x::TWorkArea& wa = *areas.Current();
  for (const auto& f : aStruct) {
    wa.AppendBlank();
    wa.FieldPut(1, x::Value::Char(f.name));
    wa.FieldPut(2, x::Value::Char(std::string(1, f.type)));
    // Width is N2 and Decimal is N1, so they hold at most 99 and 9. A larger value leaves that
    // field empty.
    if (f.len <= 99) wa.FieldPut(3, x::Value::Int(f.len));
    if (f.dec <= 9) wa.FieldPut(4, x::Value::Int(f.dec));
    // The heading is cut to the Label's 20 bytes. When two columns name the same field, the later
    // column's heading is the one kept.
    for (const auto& c : aColumns)
      if (HeadingUpper(c.cField) == HeadingUpper(f.name)) wa.FieldPut(5, x::Value::Char(c.cHeading.substr(0, 20)));
  }
  // Closing the separate areas writes the dictionary and leaves no area open behind.
  areas.CloseAll();
}

}  // namespace kv::data
