// The workbook model's cells and their moves, CSV text in and out, and the choice of writer.
#include "platform/ole/xl_book.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

#include "platform/sys/cp949.h"
#include "platform/sys/durable_rename.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/scratch_files.h"
#include "platform/xbase/value.h"

namespace kv::ole::xl {

const TCell* TSheet::Find(int row, int col) const {
  auto it = cells.find({row, col});
  return it == cells.end() ? nullptr : &it->second;
}

TCell& TSheet::At(int row, int col) { return cells[{row, col}]; }

int TSheet::LastRow() const { return cells.empty() ? 0 : cells.rbegin()->first.row; }

int TSheet::LastCol() const {
  int c = 0;
  for (const auto& [k, v] : cells) c = std::max(c, k.col);
  return c;
}

namespace {

template <class Fn>
void Remap(std::map<TCellKey, TCell>& cells, Fn fn) {
  std::map<TCellKey, TCell> out;
  for (auto& [k, v] : cells) {
    TCellKey n = k;
    if (fn(n)) out.emplace(n, std::move(v));
  }
  cells.swap(out);
}

}  // namespace

void TSheet::InsertRows(int at, int n) {
  Remap(cells, [&](TCellKey& k) {
    if (k.row >= at) k.row += n;
    return k.row <= kMaxRows;
  });
  AdjustChartsInsertRows(charts, at, n);
}

void TSheet::DeleteRows(int first, int last) {
  const int n = last - first + 1;
  Remap(cells, [&](TCellKey& k) {
    if (k.row >= first && k.row <= last) return false;
    if (k.row > last) k.row -= n;
    return true;
  });
  AdjustChartsDeleteRows(charts, first, last);
}

void TSheet::InsertCols(int at, int n) {
  Remap(cells, [&](TCellKey& k) {
    if (k.col >= at) k.col += n;
    return k.col <= kMaxCols;
  });
  std::map<int, double> w;
  for (auto [c, v] : colWidths) w[c >= at ? c + n : c] = v;
  colWidths.swap(w);
  AdjustChartsInsertCols(charts, at, n);
}

void TSheet::DeleteCols(int first, int last) {
  const int n = last - first + 1;
  Remap(cells, [&](TCellKey& k) {
    if (k.col >= first && k.col <= last) return false;
    if (k.col > last) k.col -= n;
    return true;
  });
  std::map<int, double> w;
  for (auto [c, v] : colWidths)
    if (c < first || c > last) w[c > last ? c - n : c] = v;
  colWidths.swap(w);
  AdjustChartsDeleteCols(charts, first, last);
}

std::vector<std::pair<TCellKey, TCell>> TSheet::Copy(int r1, int c1, int r2, int c2) const {
  std::vector<std::pair<TCellKey, TCell>> out;
  for (auto it = cells.lower_bound({r1, 0}); it != cells.end() && it->first.row <= r2; ++it)
    if (it->first.col >= c1 && it->first.col <= c2)
      out.push_back({{it->first.row - r1, it->first.col - c1}, it->second});
  return out;
}

void TSheet::InsertCopied(const std::vector<std::pair<TCellKey, TCell>>& block, int height, int width, int row,
                          int col, bool wholeRows, bool wholeCols) {
  if (wholeRows) {
    InsertRows(row, height);
  } else if (wholeCols) {
    InsertCols(col, width);
  } else {
    // Cells below the block's columns move down by its height.
    Remap(cells, [&](TCellKey& k) {
      if (k.row >= row && k.col >= col && k.col < col + width) k.row += height;
      return k.row <= kMaxRows;
    });
  }
  for (const auto& [k, c] : block) cells[{row + k.row, col + k.col}] = c;
}

TSheet& TBook::AddSheet(const std::string& cName) {
  auto s = std::make_unique<TSheet>();
  s->name = cName.empty() ? "Sheet" + std::to_string(sheets.size() + 1) : cName;
  sheets.push_back(std::move(s));
  return *sheets.back();
}

namespace {
// The digits of a whole number below 10^15 (and not 0) as to_chars writes it.
std::string WholeText(double v) {
  char buf[24];
  char* e = buf + sizeof buf;
  char* p = e;
  uint64_t n = static_cast<uint64_t>(std::fabs(v));
  do *--p = static_cast<char>('0' + n % 10);
  while (n /= 10);
  if (v < 0) *--p = '-';
  return std::string(p, e);
}

// A number of at most six decimals, 0.001 <= |v| < 10^9, as the shortest text that reads back as it: the fewest
// decimals d for which v * 10^d rounds to a whole r with r / 10^d == v (a division rounds as reading the decimal
// text does, and at these sizes no other text of d decimals reads back as v). False for any other number.
bool ShortDecimalText(double v, std::string& out) {
  const double a = std::fabs(v);
  if (!(a >= 1e-3 && a < 1e9)) return false;
  static constexpr double kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  for (int d = 1; d <= 6; ++d) {
    const double r = std::nearbyint(a * kPow10[d]);
    if (r / kPow10[d] != a) continue;
    uint64_t n = static_cast<uint64_t>(r);
    if (n % 10 == 0) return false;
    char buf[32];
    char* e = buf + sizeof buf;
    char* p = e;
    for (int k = 0; k < d; ++k, n /= 10) *--p = static_cast<char>('0' + n % 10);
    *--p = '.';
    do *--p = static_cast<char>('0' + n % 10);
    while (n /= 10);
    if (v < 0) *--p = '-';
    out.assign(p, e);
    return true;
  }
  return false;
}
}  // namespace

std::string NumberText(double v) {
  char buf[64];
  // Whole numbers up to 15 digits are written without an exponent, as a spreadsheet shows them.
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    if (v != 0) return WholeText(v);
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0).ptr);
  }
  // Most numbers of a sheet are short decimals, written the quick way with the same text.
  if (std::string quick; ShortDecimalText(v, quick)) return quick;
  if (!std::isfinite(v)) {
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
  // The fewest significant digits that read back as the same number, laid out as "%g" lays out that many:
  // an exponent below -4 or at least the digits' count takes the scientific form, else the plain one.
  char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
  const std::string_view sci(buf, static_cast<size_t>(end - buf));
  const size_t e = sci.find('e');
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  int digits = 0;
  for (char ch : sci.substr(0, e)) digits += ch >= '0' && ch <= '9';
  if (exponent < -4 || exponent >= digits) return std::string(sci);
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr);
}

namespace {
// A date of the years 1 to 9999 as yyyy-mm-dd, by hand as DTOS has it (a sheet's dates are written one a
// cell); false for a day outside those years.
bool IsoDateText(double serial, char (&text)[10]) {
  const int64_t julian = SerialToJulian(serial);
  int y = 0, m = 0, d = 0;
  if (julian > 0) kv::xbase::YmdFromJulian(julian, &y, &m, &d);
  if (y < 1 || y > 9999) return false;
  const char t[10] = {static_cast<char>('0' + y / 1000), static_cast<char>('0' + y / 100 % 10),
                      static_cast<char>('0' + y / 10 % 10), static_cast<char>('0' + y % 10), '-',
                      static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10), '-',
                      static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10)};
  std::memcpy(text, t, sizeof t);
  return true;
}
}  // namespace

std::string CellText(const TCell& c) {
  switch (c.kind) {
    case TCell::Empty: return {};
    case TCell::Text: return c.text;
    case TCell::Logical: return c.num != 0 ? "TRUE" : "FALSE";
    case TCell::Date: {
      char text[10];
      if (IsoDateText(c.num, text)) return std::string(text, sizeof text);
      const int64_t julian = SerialToJulian(c.num);
      std::string s = kv::xbase::DTOS(kv::xbase::Value::Date(julian));
      if (s.size() != 8 || s == "        ") return {};
      return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
    }
    case TCell::Number: return NumberText(c.num);
  }
  return {};
}

bool IsDateFormat(const std::string& fmt) {
  bool quoted = false;
  int bracket = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c == '"') quoted = !quoted;
    else if (quoted) continue;
    else if (c == '\\' || c == '_' || c == '*') ++i;
    else if (c == '[') ++bracket;
    else if (c == ']') bracket = std::max(0, bracket - 1);
    else if (!bracket && (c == 'd' || c == 'D' || c == 'y' || c == 'Y' || c == 'm' || c == 'M')) return true;
  }
  return false;
}

bool BuiltinFormatShowsDate(int id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

std::string ColumnsPastFields(int col, int row, int maxCols) {
  return "the sheet has a value in column " + ColumnLetters(col) + " (row " + std::to_string(row) +
         "), more columns than a table has fields (" + std::to_string(maxCols) + ")";
}

std::string RowPastLimit(int row, size_t maxBytes) {
  return "row " + std::to_string(row) + " holds more text than the import takes in one row (" + std::to_string(maxBytes) +
         " bytes)";
}

// ---- CSV -------------------------------------------------------------------------------------------------

namespace {

// The cells of CSV text in the system's code page, a line at a time to `visit` (the file is never whole in
// memory): numbers as numbers, any other cell that is not empty as text; false with the reason when the file
// can not be read or the visit stopped.
bool WalkCsvText(const std::string& path, const TCellVisit& visit, std::string& why) {
  std::ifstream in(kv::sys::NativeName(path), std::ios::binary);
  if (!in) {
    why = "cannot open the file";
    return false;
  }
  std::string line;
  int row = 0;
  TCell c;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++row;
    int col = 0;
    size_t i = 0;
    while (i <= line.size()) {
      std::string cell;
      if (i < line.size() && line[i] == '"') {
        ++i;
        while (i < line.size()) {
          if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') cell.push_back('"'), i += 2;
          else if (line[i] == '"') { ++i; break; }
          else cell.push_back(line[i++]);
        }
        while (i < line.size() && line[i] != ',') ++i;
      } else {
        size_t e = line.find(',', i);
        cell = line.substr(i, e == std::string::npos ? std::string::npos : e - i);
        i = e == std::string::npos ? line.size() : e;
      }
      ++col;
      if (!cell.empty()) {
        c = TCell();
        char* end = nullptr;
        double d = std::strtod(cell.c_str(), &end);
        if (end == cell.c_str() + cell.size() && cell.find_first_not_of("+-.0123456789eE") == std::string::npos) {
          c.kind = TCell::Number;
          c.num = d;
        } else {
          c.kind = TCell::Text;
          c.text = kv::sys::Cp949ToUtf8(cell);
        }
        if (col > visit.maxCols) {
          why = ColumnsPastFields(col, row, visit.maxCols);
          return false;
        }
        if (!visit.cell(row, col, c, {})) {
          if (why.empty()) why = "the sheet could not be written";
          return false;
        }
      }
      if (i >= line.size()) break;
      ++i;  // the comma
    }
  }
  if (in.bad()) {
    why = "the file could not be read to its end";
    return false;
  }
  return true;
}

// A sheet of CSV text still in its file, read from it a line at a time whenever its cells are wanted.
struct TCsvSheet : TSheetSource {
  std::string path;
  bool Walk(const TCellVisit& visit, std::string& why) const override { return WalkCsvText(path, visit, why); }
};

}  // namespace

bool ReadCsvBook(const std::string& path, TBook& book, std::string& why, bool lazy) {
  if (!std::ifstream(kv::sys::NativeName(path), std::ios::binary)) {
    why = "cannot open the file";
    return false;
  }
  TSheet& s = book.sheets.empty() ? book.AddSheet() : *book.sheets.front();
  auto src = std::make_shared<TCsvSheet>();
  src->path = path;
  s.pending = std::move(src);
  return lazy || LoadSheet(s, why);
}

bool WriteWhole(const std::string& path, const std::function<bool(std::ostream&, std::string&)>& fill, std::string& why) {
  const std::string scratch = kv::xbase::ScratchPathBeside(path, ".tmp");
  {
    // not in place: the scratch file, renamed over the target below
    std::ofstream out(kv::sys::NativeName(scratch), std::ios::binary | std::ios::trunc);
    if (!out) {
      why = "cannot create the file";
      return false;
    }
    why.clear();
    const bool filled = fill(out, why);
    out.flush();
    if (!filled || !out) {
      out.close();
      std::remove(kv::sys::NativeName(scratch).c_str());
      if (filled || why.empty()) why = "cannot write the file";
      return false;
    }
  }
  if (kv::sys::DurableRename(kv::sys::NativeName(scratch), kv::sys::NativeName(path))) {
    std::remove(kv::sys::NativeName(scratch).c_str());
    why = "cannot create the file";
    return false;
  }
  return true;
}

bool WriteWhole(const std::string& path, const std::string& text, std::string& why) {
  return WriteWhole(path, [&](std::ostream& out, std::string&) { return static_cast<bool>(out << text); }, why);
}

namespace {

std::string LowerExt(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string e = path.substr(dot + 1);
  for (auto& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

}  // namespace

void AppendCodePageText(const TCell& cell, std::string& out, size_t* pUnkept) {
  const auto ascii = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  char date[10];
  if (cell.kind == TCell::Date && IsoDateText(cell.num, date)) out.append(date, sizeof date);
  else if (cell.kind != TCell::Text) out += CellText(cell);  // digits, a date or TRUE/FALSE: the same in the code page
  else if (ascii(cell.text)) out += cell.text;  // the same in the code page, without a copy made
  else {
    size_t unkept = 0;
    out += kv::sys::Utf8ToCp949(cell.text, &unkept);
    if (pUnkept) *pUnkept += unkept;
  }
}

void QuoteCsvText(std::string& out, size_t from, char sep) {
  const std::string_view t(out.data() + from, out.size() - from);
  // Blanks and Tabs at a text's ends are part of it: quoted, so that a reader that trims cells keeps them (only
  // a text has them: no number, date or logical is so written).
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool edgeBlanks = !t.empty() && (blank(t.front()) || blank(t.back()));
  if (!edgeBlanks &&
      std::none_of(t.begin(), t.end(), [sep](char c) { return c == sep || c == '"' || c == '\r' || c == '\n'; }))
    return;
  std::string q = "\"";
  for (char c : t) {
    if (c == '"') q.push_back('"');
    q.push_back(c);
  }
  q.push_back('"');
  out.replace(from, std::string::npos, q);
}

void AppendCsvCellText(const TCell& cell, char sep, std::string& out) {
  const size_t from = out.size();
  AppendCodePageText(cell, out);
  QuoteCsvText(out, from, sep);
}

std::string CsvCellText(const TCell& cell, char sep) {
  std::string t;
  AppendCsvCellText(cell, sep, t);
  return t;
}

bool WriteCsv(const TSheet& sheet, const std::string& path, char sep, std::string& why, const TTextLimits& limits,
              bool* unfit) {
  // As a spreadsheet saves a sheet as text: the used rows from row 1, every row as wide as the used
  // columns; a cell holding the separator, a quote or a line break is quoted with quotes doubled; the
  // text in the system's code page. A value past the columns the text may hold is refused before a row
  // is laid out (a damaged file can name a cell far out), and the text goes to the file a row at a time.
  int lastCol = 0;
  TCellKey farthest{0, 0};
  for (const auto& [k, v] : sheet.cells)
    if (k.col > lastCol) lastCol = k.col, farthest = k;
  if (lastCol > limits.maxCols) {
    why = ColumnsPastFields(farthest.col, farthest.row, limits.maxCols);
    if (unfit) *unfit = true;
    return false;
  }
  const int lastRow = sheet.LastRow();
  return WriteWhole(path, [&](std::ostream& out, std::string& fault) {
    std::vector<std::string> cells(static_cast<size_t>(lastCol));
    std::string line;
    auto it = sheet.cells.begin();
    for (int row = 1; row <= lastRow; ++row) {
      size_t text = 0;
      for (; it != sheet.cells.end() && it->first.row == row; ++it) {
        std::string& cell = cells[static_cast<size_t>(it->first.col - 1)];
        cell = CsvCellText(it->second, sep);
        text += cell.size();
      }
      if (text > limits.maxLineBytes) {
        fault = RowPastLimit(row, limits.maxLineBytes);
        if (unfit) *unfit = true;
        return false;
      }
      line.clear();
      for (int c = 0; c < lastCol; ++c) {
        if (c) line.push_back(sep);
        line += cells[static_cast<size_t>(c)];
        cells[static_cast<size_t>(c)].clear();
      }
      line += "\r\n";
      if (!out.write(line.data(), static_cast<std::streamsize>(line.size()))) return false;
    }
    return true;
  }, why);
}

namespace {
TTextLimits& TextLimits() {
  static TTextLimits limits;
  return limits;
}
std::map<int, int>& FormulaNotes() {
  static std::map<int, int> notes;
  return notes;
}
}  // namespace

void SetTextSaveLimits(const TTextLimits& limits) { TextLimits() = limits; }

std::map<int, int> TakeFormulasWithoutValue() { return std::exchange(FormulaNotes(), {}); }

bool SaveBook(TBook& book, const std::string& path, int format, std::string& why, bool* unreadable) {
  if (unreadable) *unreadable = false;
  if (book.sheets.empty()) {
    why = "the workbook has no sheet";
    return false;
  }
  TSheet& active = *book.sheets.at(static_cast<size_t>(book.active));
  const std::string ext = LowerExt(path);
  const bool csv = format == xlCSV || (format == 0 && ext == "csv");
  if (csv || format == xlText || format == xlTextWindows || format == xlTextMSDOS || (format == 0 && ext == "txt")) {
    const char sep = csv ? ',' : '\t';
    // A sheet still in its file goes to the text a row at a time, never whole in memory.
    if (active.pending) return StreamCsv(*active.pending, path, sep, TextLimits(), FormulaNotes(), why, unreadable);
    return WriteCsv(active, path, sep, why, TextLimits(), unreadable);
  }
  for (auto& s : book.sheets)
    if (!LoadSheet(*s, why)) {
      if (unreadable) *unreadable = true;
      return false;
    }
  if (format == xlExcel2 || ((format == 0 || format == xlNormal || format == xlExcel8) && ext == "xls"))
    return WriteXlsBiff2(active, path, why);
  return WriteXlsx(book, path, why);
}

bool ReadBook(const std::string& path, TBook& book, std::string& why, bool lazy) {
  std::ifstream in(kv::sys::NativeName(path), std::ios::binary);
  if (!in) {
    why = "cannot open the file";
    return false;
  }
  char sig[8] = {};
  in.read(sig, 8);
  const auto n = in.gcount();
  in.close();
  if (n == 0) {
    why = "the file is empty";
    return false;
  }
  if (n >= 4 && sig[0] == 'P' && sig[1] == 'K' && sig[2] == 3 && sig[3] == 4) return ReadXlsx(path, book, why, lazy);
  const unsigned char ole[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if ((n == 8 && std::equal(ole, ole + 8, reinterpret_cast<unsigned char*>(sig))) ||
      (n >= 2 && static_cast<unsigned char>(sig[0]) == 0x09 && (sig[1] == 0x00 || sig[1] == 0x02 || sig[1] == 0x04 || sig[1] == 0x08)))
    return ReadXls(path, book, why, lazy);
  const std::string ext = LowerExt(path);
  if (ext == "csv" || ext == "txt" || ext == "prn") return ReadCsvBook(path, book, why, lazy);
  why = "the file is not a workbook";
  return false;
}

}  // namespace kv::ole::xl
