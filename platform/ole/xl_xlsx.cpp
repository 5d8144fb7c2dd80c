// .xlsx in and out: read with libzip, expat (workbook, relations, shared strings, styles) and a scanner of
// the sheets' own (most of a workbook's bytes), written through the constant-memory streaming writer.
#include "platform/ole/xl_xlsx.h"

#include <expat.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <cstdio>
#include <cstring>
#include <memory>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "platform/ole/xl_book.h"
#include "platform/ole/utf8_append.h"
#include "platform/ole/xl_chart.h"
#include "platform/sys/cp949.h"
#include "platform/sys/durable_rename.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text_out.h"
#include "platform/xbase/value.h"
#include "platform/xbase/scratch_files.h"

namespace kv::ole::xl {

// ---- writing ---------------------------------------------------------------------------------------------

struct TXlsxStream::TFmts {
  std::map<std::string, lxw_format*> byKey;
};

TXlsxStream::~TXlsxStream() {
  if (book_) {
    // An unfinished workbook: write nothing over the target and leave no scratch file.
    workbook_close(book_);
    std::remove(kv::sys::NativeName(scratch_).c_str());
  }
  delete fmts_;
}

bool TXlsxStream::Open(const std::string& path, std::string& why) {
  path_ = path;
  scratch_ = kv::xbase::ScratchPathBeside(path, ".xlsx");
  // not in place: the scratch file, renamed over the target
  std::FILE* probe = std::fopen(kv::sys::NativeName(scratch_).c_str(), "wb");
  if (!probe) {
    why = "cannot create the file";
    return false;
  }
  std::fclose(probe);
  lxw_workbook_options opt = {};
  opt.constant_memory = LXW_TRUE;
  opt.tmpdir = nullptr;
  book_ = workbook_new_opt(kv::sys::NativeName(scratch_).c_str(), &opt);
  if (!book_) {
    std::remove(kv::sys::NativeName(scratch_).c_str());
    why = "cannot create the file";
    return false;
  }
  fmts_ = new TFmts;
  dateFormat_ = workbook_add_format(book_);
  format_set_num_format(dateFormat_, "yyyy-mm-dd");
  return true;
}

bool TXlsxStream::AddSheet(const std::string& name, const std::string& fontName, double fontSize) {
  if (!book_) return false;
  sheet_ = workbook_add_worksheet(book_, name.empty() ? nullptr : name.c_str());
  if (!sheet_) sheet_ = workbook_add_worksheet(book_, nullptr);  // a name the format refuses: the default
  font_ = fontName;
  size_ = fontSize;
  plain_ = font_.empty() && size_ == 0 ? nullptr : Format({}, {}, 0, false);
  if (plain_ || dateFormat_) {
    dateFormat_ = Format("yyyy-mm-dd", {}, 0, false);
  }
  return sheet_ != nullptr;
}

lxw_format* TXlsxStream::Format(const std::string& numberFormat, const std::string& fontName, double fontSize,
                                bool bold) {
  const std::string name = fontName.empty() ? font_ : fontName;
  const double size = fontSize > 0 ? fontSize : size_;
  if (numberFormat.empty() && name.empty() && size == 0 && !bold) return nullptr;
  char key[64];
  std::snprintf(key, sizeof key, "|%g|%d|", size, bold ? 1 : 0);
  const std::string k = numberFormat + key + name;
  auto it = fmts_->byKey.find(k);
  if (it != fmts_->byKey.end()) return it->second;
  lxw_format* f = workbook_add_format(book_);
  if (!numberFormat.empty()) format_set_num_format(f, numberFormat.c_str());
  if (!name.empty()) format_set_font_name(f, name.c_str());
  if (size > 0) format_set_font_size(f, size);
  if (bold) format_set_bold(f);
  fmts_->byKey[k] = f;
  return f;
}

void TXlsxStream::SetColumnWidth(int col, double width) {
  if (sheet_) worksheet_set_column(sheet_, static_cast<lxw_col_t>(col - 1), static_cast<lxw_col_t>(col - 1), width, nullptr);
}

void TXlsxStream::Number(int row, int col, double v, const std::string& numberFormat) {
  if (!sheet_ || !std::isfinite(v)) return;
  lxw_format* f = numberFormat.empty() ? plain_ : Format(numberFormat, {}, 0, false);
  if (worksheet_write_number(sheet_, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1), v, f))
    failed_ = true;
}

void TXlsxStream::Text(int row, int col, const std::string& utf8) {
  if (!sheet_ || utf8.empty()) return;
  // A cell holds at most 32767 characters; longer texts are cut at the character after them.
  std::string t = utf8;
  if (t.size() > 32767) {
    size_t chars = 0, cut = 0;
    for (; cut < t.size(); ++cut)
      if ((static_cast<unsigned char>(t[cut]) & 0xC0) != 0x80 && ++chars > 32767) break;
    t.resize(cut);
  }
  if (worksheet_write_string(sheet_, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1), t.c_str(), plain_))
    failed_ = true;
}

void TXlsxStream::Logical(int row, int col, bool b) {
  if (sheet_ && worksheet_write_boolean(sheet_, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1), b, plain_))
    failed_ = true;
}

void TXlsxStream::Date(int row, int col, int64_t julian) {
  if (!sheet_ || julian <= 0) return;
  const double serial = kv::xbase::SheetSerialOf(static_cast<double>(julian - 2415019));
  if (serial == 0) {
    // Before 1900-01-01 no serial shows the day: its text, which a spreadsheet and the import read as it.
    std::string s = kv::xbase::DTOS(kv::xbase::Value::Date(julian));
    Text(row, col, s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2));
    return;
  }
  if (worksheet_write_number(sheet_, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1), serial,
                             dateFormat_))
    failed_ = true;
}

void TXlsxStream::Styled(int row, int col, double v, const std::string& text, bool isText,
                         const std::string& numberFormat, const std::string& fontName, double fontSize, bool bold) {
  if (!sheet_) return;
  lxw_format* f = Format(numberFormat, fontName, fontSize, bold);
  const auto r = static_cast<lxw_row_t>(row - 1);
  const auto c = static_cast<lxw_col_t>(col - 1);
  lxw_error e = isText ? worksheet_write_string(sheet_, r, c, text.c_str(), f) : worksheet_write_number(sheet_, r, c, v, f);
  if (e) failed_ = true;
}

bool TXlsxStream::Close(std::string& why) {
  if (!book_) {
    why = "the workbook was not begun";
    return false;
  }
  if (!sheet_) workbook_add_worksheet(book_, nullptr);
  lxw_error e = workbook_close(book_);
  book_ = nullptr;
  if (e != LXW_NO_ERROR || failed_) {
    std::remove(kv::sys::NativeName(scratch_).c_str());
    why = e != LXW_NO_ERROR ? lxw_strerror(e) : "a cell could not be written";
    return false;
  }
  if (kv::sys::DurableRename(kv::sys::NativeName(scratch_), kv::sys::NativeName(path_))) {
    std::remove(kv::sys::NativeName(scratch_).c_str());
    why = "cannot create the file";
    return false;
  }
  return true;
}

bool WriteXlsx(const TBook& book, const std::string& path, std::string& why) {
  TXlsxStream out;
  if (!out.Open(path, why)) return false;
  int chartNo = 0;
  std::vector<TErrPatch> patches;
  for (const auto& s : book.sheets) {
    out.AddSheet(s->name, s->fontName == "Calibri" ? std::string() : s->fontName, s->fontSize == 11 ? 0 : s->fontSize);
    for (auto [c, w] : s->colWidths) out.SetColumnWidth(c, w);
    for (const auto& [k, c] : s->cells) {
      const bool styled = !c.numberFormat.empty() || !c.fontName.empty() || c.fontSize > 0 || c.bold;
      switch (c.kind) {
        case TCell::Empty: break;
        case TCell::Text:
          if (styled) out.Styled(k.row, k.col, 0, c.text, true, {}, c.fontName, c.fontSize, c.bold);
          else out.Text(k.row, k.col, c.text);
          break;
        case TCell::Number:
          if (styled) out.Styled(k.row, k.col, c.num, {}, false, c.numberFormat, c.fontName, c.fontSize, c.bold);
          else out.Number(k.row, k.col, c.num);
          break;
        case TCell::Logical: out.Logical(k.row, k.col, c.num != 0); break;
        case TCell::Date:
          if (kv::xbase::SheetSerialOf(c.num) == 0) {
            out.Date(k.row, k.col, SerialToJulian(c.num));  // before 1900: its text
            break;
          }
          out.Styled(k.row, k.col, kv::xbase::SheetSerialOf(c.num), {}, false,
                     c.numberFormat.empty() ? "yyyy-mm-dd" : c.numberFormat, c.fontName,
                     c.fontSize, c.bold);
          break;
      }
    }
    WriteSheetCharts(out.Book(), out.Sheet(), *s, chartNo, patches, book.keepEmptyCharts);
  }
  if (!out.Close(why)) return false;
  return PatchErrorBars(path, patches, why);
}

// ---- reading ---------------------------------------------------------------------------------------------

namespace {

// A workbook's texts write the characters XML cannot hold (a CR of a line break among them) as _xHHHH_,
// the hex of the character; "_x005F_" stands for "_". Decoded in place to UTF-8.
void DecodeXmlCharEscapes(std::string& t) {
  if (t.find("_x") == std::string::npos) return;
  std::string out;
  out.reserve(t.size());
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '_' && i + 6 < t.size() && t[i + 1] == 'x' && hex(t[i + 2]) && hex(t[i + 3]) && hex(t[i + 4]) &&
        hex(t[i + 5]) && t[i + 6] == '_') {
      AppendUtf8(out, static_cast<uint32_t>(std::stoul(t.substr(i + 2, 4), nullptr, 16)));
      i += 6;
      continue;
    }
    out.push_back(t[i]);
  }
  t.swap(out);
}

}  // namespace

namespace detail {

namespace {
// The most a part may inflate to: at least kMinPartCap, else kMaxPartRatio times its compressed size.
uint64_t PartCap(const zip_stat_t& st) {
  const uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  return std::max<uint64_t>(kMinPartCap, packed > UINT64_MAX / kMaxPartRatio ? UINT64_MAX : packed * kMaxPartRatio);
}
std::string TooLarge(const std::string& name) {
  return "the workbook's part " + name + " inflates beyond what its size in the file allows (a damaged or hostile file)";
}
}  // namespace

bool ReadEntry(zip_t* z, const std::string& name, std::string& out) {
  std::string why;
  return ReadEntryCapped(z, name, out, why);
}

bool ReadEntryCapped(zip_t* z, const std::string& name, std::string& out, std::string& why) {
  out.clear();
  return StreamEntry(z, name, [&](const char* data, size_t n) {
    out.append(data, n);
    return true;
  }, why);
}

bool StreamEntry(zip_t* z, const std::string& name, const std::function<bool(const char*, size_t)>& take,
                 std::string& why) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(z, name.c_str(), 0, &st) != 0) {
    why = "the workbook has no part " + name;
    return false;
  }
  zip_file_t* f = zip_fopen(z, name.c_str(), 0);
  if (!f) {
    why = "the workbook's part " + name + " cannot be read";
    return false;
  }
  const uint64_t cap = PartCap(st);
  uint64_t total = 0;
  std::vector<char> buf(1 << 16);
  zip_int64_t n;
  bool ok = true;
  while ((n = zip_fread(f, buf.data(), buf.size())) > 0) {
    total += static_cast<uint64_t>(n);
    if (total > cap) {
      why = TooLarge(name);
      ok = false;
      break;
    }
    if (!take(buf.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  zip_fclose(f);
  if (ok && n < 0) {
    why = "the workbook's part " + name + " is damaged";
    ok = false;
  }
  return ok;
}

// The local part of a possibly prefixed element name.
std::string Local(const char* n) {
  const char* c = std::strrchr(n, ':');
  return c ? c + 1 : n;
}

namespace {
void InstallHandlers(XML_Parser p, TXml& h) {
  XML_SetUserData(p, &h);
  XML_SetElementHandler(
      p,
      [](void* u, const XML_Char* n, const XML_Char** a) {
        auto* x = static_cast<TXml*>(u);
        if (x->start) x->start(Local(n), a);
      },
      [](void* u, const XML_Char* n) {
        auto* x = static_cast<TXml*>(u);
        if (x->end) x->end(Local(n));
      });
  XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) {
    auto* x = static_cast<TXml*>(u);
    if (x->text) x->text(s, len);
  });
}
}  // namespace

bool Parse(const std::string& doc, TXml& h) {
  XML_Parser p = XML_ParserCreate("UTF-8");
  InstallHandlers(p, h);
  const bool ok = XML_Parse(p, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  return ok;
}

bool ParseEntryWith(zip_t* z, const std::string& name, const std::function<void(XML_Parser)>& install, std::string& why,
                    const std::function<bool()>& stop) {
  XML_Parser p = XML_ParserCreate("UTF-8");
  install(p);
  bool parsed = true;
  std::string readWhy;
  const bool read = StreamEntry(z, name, [&](const char* data, size_t n) {
    if (XML_Parse(p, data, static_cast<int>(n), 0) != XML_STATUS_OK) parsed = false;
    return parsed && !(stop && stop());
  }, readWhy);
  if (read && parsed) parsed = XML_Parse(p, nullptr, 0, 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  if (!read && !readWhy.empty()) why = readWhy;
  else if (!parsed) why = "the workbook is damaged";
  return read && parsed;
}

bool ParseEntry(zip_t* z, const std::string& name, TXml& h, std::string& why, const std::function<bool()>& stop) {
  return ParseEntryWith(z, name, [&](XML_Parser p) { InstallHandlers(p, h); }, why, stop);
}

const char* Attr(const char** a, const char* name) {
  for (; a && *a; a += 2) {
    if (std::strcmp(a[0], name) == 0) return a[1];
    const char* colon = std::strrchr(a[0], ':');
    if (colon && std::strcmp(colon + 1, name) == 0) return a[1];
  }
  return nullptr;
}

}  // namespace detail

namespace {

using namespace detail;

// The column's letters ("A", "AB").
std::string SheetColumnLetters(int col) {
  std::string s;
  for (; col > 0; col = (col - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (col - 1) % 26));
  return s;
}

}  // namespace

std::string ColumnsPastFields(int col, int row, int maxCols) {
  return "the sheet has a value in column " + SheetColumnLetters(col) + " (row " + std::to_string(row) +
         "), more columns than a table has fields (" + std::to_string(maxCols) + ")";
}

std::string RowPastLimit(int row, size_t maxBytes) {
  return "row " + std::to_string(row) + " holds more text than the import takes in one row (" + std::to_string(maxBytes) +
         " bytes)";
}

// What a sheet's cells need besides its own part: the shared strings and the cell formats.
struct TSheetSource {
  std::string path, part;
  std::shared_ptr<const std::vector<std::string>> strings;
  std::shared_ptr<const std::vector<bool>> xfIsDate;
  std::shared_ptr<const std::vector<std::string>> xfFormat;
};

namespace {

// A cell's number as strtod reads it; the plain decimals of a sheet go the quicker way of from_chars, which
// rounds them alike.
double NumberOf(const std::string& t) {
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec == std::errc() && end == t.data() + t.size()) return v;
  return std::strtod(t.c_str(), nullptr);
}

// Whether NumberText writes the number text t reads as with exactly t's characters: a whole number of at
// most 15 digits, or a decimal of at most 15 significant digits (which reads back to them alone) with no
// zero leading its whole part or ending its fraction and, below 1, at most three zeros after the point
// (from 0.00001 down the scientific form is written).
bool WrittenAsNumberText(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  const size_t whole = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  const size_t wholeLen = i - whole;
  if (wholeLen == 0 || wholeLen > 15 || (wholeLen > 1 && t[whole] == '0')) return false;
  if (i == t.size()) return !(whole == 1 && t[whole] == '0');  // "-0" is written as the sign's own choice
  if (t[i] != '.') return false;
  const size_t frac = ++i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  const size_t fracLen = i - frac;
  if (i != t.size() || fracLen == 0 || t[i - 1] == '0') return false;
  if (t[whole] != '0') return wholeLen + fracLen <= 15;
  size_t zeros = 0;
  while (t[frac + zeros] == '0') ++zeros;
  return zeros <= 3 && fracLen - zeros <= 15;
}

// The elements of a sheet the walk reads, by their local name.
enum class TEl { Other, Row, C, V, F, Is, T };

// The attributes of a row or cell the walk reads, each the first of its local name, decoded; absent ones
// have no data.
struct TCellAttrs {
  std::string_view r, t, s;
};

class TSheetWalk;

// The markup of a sheet read by a scanner of its own: a sheet is most of a workbook's bytes, and its markup
// is a small part of XML. It takes elements (prefixed or not, self-closing or not) with their attributes,
// text with the five named entities and character references, CDATA sections, comments and processing
// instructions; a document type (whose entities could multiply the text) is refused, as are text beside the
// root, a character XML does not allow in a value, tags that do not match and markup left open at the end.
// What it holds between pieces is bounded: one tag, comment or section (kMaxMarkupBytes); text goes on to the
// walk as it comes.
class TSheetScanner {
 public:
  static constexpr size_t kMaxMarkupBytes = 1u << 20;

  explicit TSheetScanner(TSheetWalk& walk) : walk_(walk) {}
  // The next piece of the part; false when the markup is damaged or the walk stopped.
  bool Feed(const char* data, size_t n);
  // The end of the part; false unless the markup closed.
  bool Finish();

 private:
  size_t Scan(const char* b, const char* e, bool last);
  // Each returns past what it read, nullptr when its markup is not all there yet (bad_ set when damaged).
  const char* Markup(const char* p, const char* e, bool last);
  // A cell in the plainest form writers give it, read in one go (see its definition).
  const char* QuickCell(const char* p, const char* e);
  const char* StartTag(const char* p, const char* e);
  const char* EndTag(const char* p, const char* e);
  // A run of text (decoded unless `raw`, a CDATA section's) to the walk; false when damaged.
  bool TextRun(const char* b, const char* e, bool raw);
  // Where text ending the data may be cut: before a reference, a character or a line end still coming.
  static const char* TextCut(const char* b, const char* e);
  // Text with its references and line ends read into out (attribute values: white space as blanks).
  bool Decode(const char* b, const char* e, std::string& out, bool attr);
  // Whether [b, e) is UTF-8 of characters XML allows; `plain` tells whether it holds no '&' and no CR.
  static bool CheckText(const char* b, const char* e, bool& plain);
  const char* Fail() {
    bad_ = true;
    return nullptr;
  }

  TSheetWalk& walk_;
  std::string pending_, names_, text_, attr_[3];
  // Each open element: where its name begins in names_, and what it is to the walk.
  struct TOpen {
    size_t at;
    TEl el;
  };
  std::vector<TOpen> open_;
  bool bad_ = false, begun_ = false, rootDone_ = false;
};

// Reads a sheet's part a cell at a time: each cell with a value goes to `cell` (row, column, the cell) in the
// file's order; a formula cell without a saved value goes to `noValue`. Limits: the cell positions a
// workbook has, kMaxCellBytes a cell, kMaxRowElements a row, `maxCols`.
class TSheetWalk {
 public:
  std::function<bool(int row, int col, TCell& cell)> cell;  // false stops the walk (why set)
  std::function<void(int col)> noValue;
  int maxCols = kMaxCols;
  std::string why;
  // While `cell` runs on a number: its text as the sheet holds it when NumberText writes the number with
  // exactly those characters (else empty), which spares the number's round trip to text.
  std::string_view numberText;
  // For a text save with this separator: numberText is set only for a text without the separator, and a
  // number whose text is so passed on is not read as a number as well (its TCell's num is left 0); no
  // cell's format is copied.
  char textSep = 0;

  bool Run(const TSheetSource& src) {
    int err = 0;
    zip_t* z = zip_open(kv::sys::NativeName(src.path).c_str(), ZIP_RDONLY, &err);
    if (!z) {
      why = "the workbook file can no longer be read";
      return false;
    }
    src_ = &src;
    TSheetScanner scan(*this);
    std::string readWhy;
    bool damaged = false;
    const bool read = StreamEntry(z, src.part, [&](const char* data, size_t n) {
      damaged = !scan.Feed(data, n);
      return !damaged;
    }, readWhy);
    const bool ok = read && scan.Finish();
    zip_discard(z);
    if (!why.empty()) return false;
    if (!ok) why = readWhy.empty() || damaged ? "the workbook is damaged" : readWhy;
    return ok;
  }
  // The same over markup at hand, fed in pieces of `piece` bytes.
  bool RunMarkup(const TSheetSource& src, std::string_view xml, size_t piece) {
    src_ = &src;
    TSheetScanner scan(*this);
    bool ok = true;
    for (size_t at = 0; ok && at < xml.size(); at += piece) ok = scan.Feed(xml.data() + at, std::min(piece, xml.size() - at));
    ok = ok && scan.Finish();
    if (!why.empty()) return false;
    if (!ok) why = "the workbook is damaged";
    return ok;
  }

 private:
  friend class TSheetScanner;
  void Stop(const std::string& w) {
    if (why.empty()) why = w;
  }
  // A cell's type (its t attribute); any other type reads as a number, as no type does.
  enum class TType { Number, Shared, Inline, Str, Error, Bool, Date };

  static TEl ElementOf(std::string_view l) {
    switch (l.size()) {
      case 1: return l[0] == 'c' ? TEl::C : l[0] == 'v' ? TEl::V : l[0] == 'f' ? TEl::F : l[0] == 't' ? TEl::T : TEl::Other;
      case 2: return l == "is" ? TEl::Is : TEl::Other;
      case 3: return l == "row" ? TEl::Row : TEl::Other;
      default: return TEl::Other;
    }
  }
  static TType TypeOf(std::string_view t) {
    switch (t.size()) {
      case 1: return t[0] == 's' ? TType::Shared : t[0] == 'e' ? TType::Error : t[0] == 'b' ? TType::Bool : t[0] == 'd' ? TType::Date : TType::Number;
      case 3: return t == "str" ? TType::Str : TType::Number;
      case 9: return t == "inlineStr" ? TType::Inline : TType::Number;
      default: return TType::Number;
    }
  }
  // A whole number as atol reads one: blanks, a sign, the digits up to the first other character (held at
  // the largest int, past every position a sheet has).
  static long WholeOf(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    const bool minus = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min<long>(v * 10 + (s[i] - '0'), INT_MAX);
    return minus ? -v : v;
  }

  // A reference as writers put it, capital letters and digits, read at once (any other form: ParseA1).
  static bool QuickA1(std::string_view ref, int& row, int& col) {
    size_t i = 0;
    int c = 0, r = 0;
    for (; i < ref.size() && i < 3 && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) c = c * 26 + (ref[i] - 'A' + 1);
    const size_t digits = i;
    for (; i < ref.size() && i - digits < 7 && ref[i] >= '0' && ref[i] <= '9'; ++i) r = r * 10 + (ref[i] - '0');
    if (digits == 0 || i != ref.size() || r < 1 || r > kMaxRows || c > kMaxCols) return false;
    row = r;
    col = c;
    return true;
  }
  bool WantsText() const { return inV_ || inT_; }
  void Text(const char* t, size_t len) {
    if (!inV_ && !inT_) return;
    value_.append(t, len);
    if (value_.size() > kMaxCellBytes) Stop("a cell at " + SheetColumnLetters(key_.col) + std::to_string(key_.row) +
                                               " holds more text than a cell can (" +
                                               std::to_string(kMaxCellBytes / 4) + " characters)");
  }
  void Start(TEl n, const TCellAttrs& a) {
    if (!why.empty()) return;
    // The markup of one row is bounded, however it is made (empty cells, elements of no meaning).
    if (++rowElements_ > kMaxRowElements) return Stop("row " + std::to_string(row_) + " holds more than a row can");
    if (n == TEl::Row) {
      row_ = a.r.data() ? static_cast<int>(WholeOf(a.r)) : row_ + 1;
      nextCol_ = 1;
      rowElements_ = 0;
    } else if (n == TEl::C) {
      haveCell_ = true;
      formula_ = false;
      int rr = row_, cc = nextCol_;
      if (a.r.data() && !QuickA1(a.r, rr, cc) && !ParseA1(a.r, rr, cc)) return Stop("the workbook is damaged");
      key_ = {rr, cc};
      nextCol_ = cc + 1;
      type_ = TypeOf(a.t);
      style_ = a.s.data() ? static_cast<size_t>(WholeOf(a.s)) : 0;
      value_.clear();
    } else if (n == TEl::V) {
      inV_ = true;
    } else if (n == TEl::F) {
      formula_ = true;
    } else if (n == TEl::Is) {
      inIs_ = true;
    } else if (n == TEl::T && inIs_) {
      inT_ = true;
    }
  }
  void End(TEl n) {
    if (!why.empty()) return;
    if (n == TEl::V) inV_ = false;
    else if (n == TEl::T) inT_ = false;
    else if (n == TEl::Is) inIs_ = false;
    else if (n == TEl::C && haveCell_) {
      haveCell_ = false;
      if (key_.row < 1 || key_.col < 1 || key_.row > kMaxRows || key_.col > kMaxCols) return Stop("the workbook is damaged");
      if (value_.empty() && type_ != TType::Inline) {
        if (formula_ && noValue) noValue(key_.col);
        return;
      }
      // One cell object serves every cell, its strings' room kept from cell to cell.
      TCell& c = cell_;
      c.num = 0;
      c.text.clear();
      c.numberFormat.clear();
      numberText = {};
      if (type_ == TType::Shared) {
        // The index is a number and nothing else: "abc" names no shared text (strtoul would read it as 0).
        const unsigned long i = std::strtoul(value_.c_str(), nullptr, 10);
        if (value_.find_first_not_of("0123456789") != std::string::npos)
          return Stop("the cell at " + SheetColumnLetters(key_.col) + std::to_string(key_.row) + " names a shared text by '" +
                      value_.substr(0, 32) + "', which is no number (the workbook is damaged)");
        if (i >= src_->strings->size())
          return Stop("the cell at " + SheetColumnLetters(key_.col) + std::to_string(key_.row) +
                      " names a shared text the workbook does not hold (the workbook is damaged)");
        c.kind = TCell::Text;
        c.text = (*src_->strings)[i];
      } else if (type_ == TType::Inline || type_ == TType::Str || type_ == TType::Error) {
        c.kind = TCell::Text;
        c.text.swap(value_);
        DecodeXmlCharEscapes(c.text);
      } else if (type_ == TType::Bool) {
        c.kind = TCell::Logical;
        c.num = value_ == "1" ? 1 : 0;
      } else if (type_ == TType::Date) {
        c.kind = TCell::Text;  // an ISO date text
        c.text.assign(value_, 0, 10);
      } else {
        c.kind = TCell::Number;
        const std::vector<bool>& isDate = *src_->xfIsDate;
        const bool dateStyle = style_ < isDate.size() && isDate[style_];
        // Such a text holds digits, '-' and '.' alone: only a separator among them can be in it.
        const bool sepInNumbers = textSep == '.' || textSep == '-' || (textSep >= '0' && textSep <= '9');
        if (WrittenAsNumberText(value_) && !(sepInNumbers && value_.find(textSep) != std::string::npos))
          numberText = value_;
        if (!textSep || dateStyle || numberText.empty()) c.num = NumberOf(value_);
        if (dateStyle && kv::xbase::ModelSerialOf(c.num) != 0) {
          c.kind = TCell::Date;
          c.num = kv::xbase::ModelSerialOf(c.num);
          numberText = {};
        }
        const std::vector<std::string>& format = *src_->xfFormat;
        if (!textSep && style_ < format.size()) c.numberFormat = format[style_];
      }
      if (c.kind == TCell::Text && c.text.empty()) return;
      if (key_.col > maxCols)
        return Stop(ColumnsPastFields(key_.col, key_.row, maxCols));
      if (cell && !cell(key_.row, key_.col, c)) Stop("the sheet could not be written");
    }
  }

  const TSheetSource* src_ = nullptr;
  TCell cell_;
  TCellKey key_{0, 0};
  TType type_ = TType::Number;
  std::string value_;
  size_t style_ = 0, rowElements_ = 0;
  bool inV_ = false, inIs_ = false, inT_ = false, haveCell_ = false, formula_ = false;
  int nextCol_ = 1, row_ = 0;
};

// The bytes of markup by what they may be: the first of a name, in a name, text that needs no second look
// (ASCII that is neither a control character nor a reference's '&'; in an attribute's value, where a Tab or
// line end reads as a blank, not those either, and the value's run stops at its quotes and at '<').
struct TByteKinds {
  bool nameStart[256] = {}, name[256] = {}, plain[256] = {}, value[256] = {};
  constexpr TByteKinds() {
    for (int c = 0; c < 256; ++c) {
      nameStart[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
      name[c] = nameStart[c] || (c >= '0' && c <= '9') || c == '-' || c == '.';
      plain[c] = (c >= 0x20 && c < 0x80 && c != '&') || c == '\t' || c == '\n';
      value[c] = c >= 0x20 && c < 0x80 && c != '&' && c != '"' && c != '\'' && c != '<';
    }
  }
};
constexpr TByteKinds kByteKinds;
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool NameStart(char c) { return kByteKinds.nameStart[static_cast<unsigned char>(c)]; }
bool NameChar(char c) { return kByteKinds.name[static_cast<unsigned char>(c)]; }
std::string_view LocalOf(const char* b, const char* e) {
  const char* l = b;
  for (const char* p = b; p < e; ++p)
    if (*p == ':') l = p + 1;
  return {l, static_cast<size_t>(e - l)};
}
// The characters XML allows in a document.
bool XmlChar(uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}
// A reference's name and its ';' lie within this many bytes of its '&'.
constexpr size_t kMaxReference = 32;

bool TSheetScanner::Feed(const char* data, size_t n) {
  if (bad_ || !walk_.why.empty()) return false;
  if (pending_.empty()) {
    const size_t used = Scan(data, data + n, false);
    pending_.assign(data + used, n - used);
  } else if (pending_[0] == '<' && !std::memchr(data, '>', n)) {
    pending_.append(data, n);  // markup waiting ends at a '>': nothing to read again before one comes
  } else {
    pending_.append(data, n);
    const size_t used = Scan(pending_.data(), pending_.data() + pending_.size(), false);
    pending_.erase(0, used);
  }
  // What waits for the next piece is one tag, comment or section, or the end of a text.
  if (pending_.size() > kMaxMarkupBytes) bad_ = true;
  return !bad_ && walk_.why.empty();
}

bool TSheetScanner::Finish() {
  if (bad_ || !walk_.why.empty()) return false;
  const size_t used = Scan(pending_.data(), pending_.data() + pending_.size(), true);
  if (used != pending_.size() || !open_.empty() || !rootDone_) bad_ = true;
  return !bad_ && walk_.why.empty();
}

size_t TSheetScanner::Scan(const char* const b, const char* const e, bool last) {
  const char* p = b;
  if (!begun_) {
    // A byte order mark may begin the part.
    if (e - p < 3 && !last) return 0;
    if (e - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    begun_ = true;
  }
  while (p < e && !bad_ && walk_.why.empty()) {
    if (*p != '<') {
      // A cell's text is mostly short: the first bytes are looked at here, the rest by memchr.
      const char* lt = p + 1;
      const char* near = e - p > 32 ? p + 32 : e;
      while (lt < near && *lt != '<') ++lt;
      if (lt == near) lt = static_cast<const char*>(std::memchr(lt, '<', static_cast<size_t>(e - lt)));
      const char* stop = lt ? lt : last ? e : TextCut(p, e);
      if (stop > p && !TextRun(p, stop, false)) break;
      p = stop;
      if (!lt) break;
      continue;
    }
    const char* past = e - p > 2 && p[1] == 'c' ? QuickCell(p, e) : nullptr;
    if (!past) past = Markup(p, e, last);
    if (!past) break;
    p = past;
  }
  return static_cast<size_t>(p - b);
}

// Most of a sheet is cells such as <c r="B2" s="1"><v>36527</v></c> or <c r="A2" t="inlineStr"><is><t>name
// </t></is></c>. A cell of a row in that plainest form (unprefixed names, each attribute after one blank, its
// value in double quotes of printable ASCII but '&', then nothing, a value, or an inline text of printable
// ASCII, Tab or line feed but '&', all within a few kilobytes at hand) is given to the walk here, element by
// element as the general reading gives it; anything else (nullptr) is left to the general reading, nothing
// done. It saves the general reading's dispatch and its stack of open elements on every cell.
const char* TSheetScanner::QuickCell(const char* p, const char* e) {
  if (open_.empty() || open_.back().el != TEl::Row) return nullptr;
  const char* const end = e - p > 4096 ? p + 4096 : e;
  const char* q = p + 2;
  TCellAttrs attrs;
  while (q < end && *q == ' ') {
    const char* name = ++q;
    while (q < end && ((*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z'))) ++q;
    if (q == name || end - q < 2 || q[0] != '=' || q[1] != '"') return nullptr;
    const bool oneLetter = q - name == 1;
    const char* valB = q + 2;
    const char* valE = valB;
    while (valE < end && kByteKinds.value[static_cast<unsigned char>(*valE)]) ++valE;
    if (valE == end || *valE != '"') return nullptr;
    q = valE + 1;
    // As the general reading: the first of each of r, t and s; other attributes are not read.
    std::string_view* value = !oneLetter ? nullptr : *name == 'r' ? &attrs.r : *name == 't' ? &attrs.t : *name == 's' ? &attrs.s : nullptr;
    if (value && !value->data()) *value = std::string_view(valB, static_cast<size_t>(valE - valB));
  }
  if (q == end) return nullptr;
  // What follows the start tag: "/>", or ">" and the content and "</c>".
  auto opens = [&](const char* at, std::string_view with) {
    return static_cast<size_t>(end - at) >= with.size() && std::memcmp(at, with.data(), with.size()) == 0;
  };
  // A text of plain bytes up to the '<' that ends it.
  auto text = [&](const char* at) -> const char* {
    while (at < end && *at != '<' && kByteKinds.plain[static_cast<unsigned char>(*at)]) ++at;
    return at < end && *at == '<' ? at : nullptr;
  };
  if (const size_t empty = opens(q, "/>") ? 2 : opens(q, "></c>") ? 5 : 0) {
    walk_.Start(TEl::C, attrs);
    walk_.End(TEl::C);
    return q + empty;
  }
  if (*q != '>') return nullptr;
  ++q;
  if (opens(q, "<v>")) {
    const char* t = text(q + 3);
    if (!t || !opens(t, "</v></c>")) return nullptr;
    walk_.Start(TEl::C, attrs);
    walk_.Start(TEl::V, {});
    if (t > q + 3) walk_.Text(q + 3, static_cast<size_t>(t - q - 3));
    walk_.End(TEl::V);
    walk_.End(TEl::C);
    return t + 8;
  }
  if (opens(q, "<is><t>")) {
    const char* t = text(q + 7);
    if (!t || !opens(t, "</t></is></c>")) return nullptr;
    walk_.Start(TEl::C, attrs);
    walk_.Start(TEl::Is, {});
    walk_.Start(TEl::T, {});
    if (t > q + 7) walk_.Text(q + 7, static_cast<size_t>(t - q - 7));
    walk_.End(TEl::T);
    walk_.End(TEl::Is);
    walk_.End(TEl::C);
    return t + 13;
  }
  return nullptr;
}

const char* TSheetScanner::TextCut(const char* b, const char* e) {
  const char* cut = e;
  for (const char* q = e; q > b && e - q < static_cast<ptrdiff_t>(kMaxReference);) {
    --q;
    if (*q == ';') break;
    if (*q == '&') {
      cut = q;
      break;
    }
  }
  for (int k = 1; k <= 3 && cut - k >= b; ++k) {
    const auto c = static_cast<unsigned char>(cut[-k]);
    if ((c & 0xC0) == 0x80) continue;
    const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (len > k) cut -= k;
    break;
  }
  if (cut > b && cut[-1] == '\r') --cut;
  return cut;
}

bool TSheetScanner::CheckText(const char* b, const char* e, bool& plain) {
  plain = true;
  for (const char* p = b; p < e;) {
    while (p < e && kByteKinds.plain[static_cast<unsigned char>(*p)]) ++p;
    if (p == e) break;
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      if (c < 0x20) {
        if (c == '\r') plain = false;
        else if (c != '\t' && c != '\n') return false;
      } else if (c == '&') {
        plain = false;
      }
      ++p;
      continue;
    }
    // One UTF-8 character, shortest form, no surrogate, at most U+10FFFF, never U+FFFE or U+FFFF.
    const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (len == 0 || c > 0xF4 || e - p < len) return false;
    const auto c1 = static_cast<unsigned char>(p[1]);
    if ((c1 & 0xC0) != 0x80) return false;
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F))
      return false;
    for (int k = 2; k < len; ++k)
      if ((static_cast<unsigned char>(p[k]) & 0xC0) != 0x80) return false;
    if (c == 0xEF && c1 == 0xBF && static_cast<unsigned char>(p[2]) >= 0xBE) return false;
    p += len;
  }
  return true;
}

bool TSheetScanner::Decode(const char* b, const char* e, std::string& out, bool attr) {
  out.clear();
  for (const char* p = b; p < e;) {
    const char c = *p;
    if (c == '&') {
      const char* end = static_cast<const char*>(std::memchr(p + 1, ';', std::min<size_t>(static_cast<size_t>(e - p - 1), kMaxReference)));
      if (!end) return false;
      const std::string_view name(p + 1, static_cast<size_t>(end - p - 1));
      if (!name.empty() && name[0] == '#') {
        const bool hex = name.size() > 1 && name[1] == 'x';
        const size_t from = hex ? 2 : 1;
        if (name.size() <= from) return false;
        uint32_t cp = 0;
        for (size_t i = from; i < name.size(); ++i) {
          const char d = name[i];
          uint32_t v;
          if (d >= '0' && d <= '9') v = static_cast<uint32_t>(d - '0');
          else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f') v = static_cast<uint32_t>((d | 0x20) - 'a' + 10);
          else return false;
          cp = cp * (hex ? 16 : 10) + v;
          if (cp > 0x10FFFF) return false;
        }
        if (!XmlChar(cp)) return false;
        AppendUtf8(out, cp);
      } else if (name == "amp") {
        out.push_back('&');
      } else if (name == "lt") {
        out.push_back('<');
      } else if (name == "gt") {
        out.push_back('>');
      } else if (name == "quot") {
        out.push_back('"');
      } else if (name == "apos") {
        out.push_back('\'');
      } else {
        return false;  // no other entity is declared: a sheet has no document type
      }
      p = end + 1;
    } else if (c == '\r') {
      // A line end is a line feed, whatever wrote it; in an attribute's value, a blank.
      out.push_back(attr ? ' ' : '\n');
      p += p + 1 < e && p[1] == '\n' ? 2 : 1;
    } else {
      out.push_back(attr && (c == '\t' || c == '\n') ? ' ' : c);
      ++p;
    }
  }
  return true;
}

bool TSheetScanner::TextRun(const char* b, const char* e, bool raw) {
  if (open_.empty()) {
    // Beside the root only white space.
    for (const char* p = b; p < e; ++p)
      if (!IsBlank(*p)) return !(bad_ = true);
    return true;
  }
  if (!walk_.WantsText()) return true;
  bool plain = true;
  if (!CheckText(b, e, plain)) return !(bad_ = true);
  if (plain) {
    walk_.Text(b, static_cast<size_t>(e - b));
    return true;
  }
  if (raw) {
    // A section's text is as written but for its line ends.
    text_.clear();
    for (const char* p = b; p < e; ++p) {
      if (*p != '\r') text_.push_back(*p);
      else if (p + 1 >= e || p[1] != '\n') text_.push_back('\n');
    }
  } else if (!Decode(b, e, text_, false)) {
    return !(bad_ = true);
  }
  walk_.Text(text_.data(), text_.size());
  return true;
}

const char* TSheetScanner::Markup(const char* p, const char* e, bool last) {
  const size_t have = static_cast<size_t>(e - p);
  auto opens = [&](std::string_view with) { return have >= with.size() && std::memcmp(p, with.data(), with.size()) == 0; };
  auto until = [&](size_t from, std::string_view end) -> const char* {
    const std::string_view rest(p + from, have - from);
    const size_t at = rest.find(end);
    return at == std::string_view::npos ? nullptr : p + from + at + end.size();
  };
  const char* past = nullptr;
  if (have >= 2 && NameStart(p[1])) {
    past = StartTag(p, e);
  } else if (have >= 2 && p[1] == '/') {
    past = EndTag(p, e);
  } else if (have >= 2 && p[1] == '?') {
    past = until(2, "?>");
  } else if (opens("<!--")) {
    past = until(4, "-->");
  } else if (opens("<![CDATA[")) {
    if (open_.empty()) return Fail();
    past = until(9, "]]>");
    if (past && !TextRun(p + 9, past - 3, true)) return nullptr;
  } else if (have >= 2 && p[1] == '!') {
    // A document type or anything else after "<!" that a sheet never holds (or the start of a comment or
    // section still coming).
    const std::string_view begun(p, have);
    if (have >= 9 || (std::string_view("<![CDATA[").substr(0, have) != begun && std::string_view("<!--").substr(0, std::min<size_t>(have, 4)) != begun))
      return Fail();
  } else if (have >= 2) {
    past = StartTag(p, e);
  }
  if (!past && !bad_ && last) return Fail();
  // The same bound however the markup came in pieces.
  if (past && static_cast<size_t>(past - p) > kMaxMarkupBytes) return Fail();
  return past;
}

const char* TSheetScanner::StartTag(const char* p, const char* e) {
  const char* q = p + 1;
  if (!NameStart(*q)) return Fail();
  while (q < e && NameChar(*q)) ++q;
  if (q == e) return nullptr;
  const char *nameB = p + 1, *nameE = q;
  const TEl el = TSheetWalk::ElementOf(LocalOf(nameB, nameE));
  const bool wanted = el == TEl::Row || el == TEl::C;
  TCellAttrs attrs;
  bool closes = false;
  for (;;) {
    const char* blank = q;
    while (q < e && IsBlank(*q)) ++q;
    if (q == e) return nullptr;
    if (*q == '>') {
      ++q;
      break;
    }
    if (*q == '/') {
      if (q + 1 == e) return nullptr;
      if (q[1] != '>') return Fail();
      q += 2;
      closes = true;
      break;
    }
    if (q == blank || !NameStart(*q)) return Fail();
    const char* attrB = q;
    while (q < e && NameChar(*q)) ++q;
    const char* attrE = q;
    while (q < e && IsBlank(*q)) ++q;
    if (q == e) return nullptr;
    if (*q != '=') return Fail();
    ++q;
    while (q < e && IsBlank(*q)) ++q;
    if (q == e) return nullptr;
    if (*q != '"' && *q != '\'') return Fail();
    const char quote = *q;
    const char* valB = q + 1;
    const char* valE = valB;
    // The run of printable ASCII but '&', quotes and '<' goes first: such a value stands as it is written.
    while (valE < e && kByteKinds.value[static_cast<unsigned char>(*valE)]) ++valE;
    const bool blankValue = valE == e || *valE == quote;
    while (valE < e && *valE != quote && *valE != '<') ++valE;
    if (valE == e) return nullptr;
    if (*valE == '<') return Fail();
    q = valE + 1;
    if (!wanted) continue;
    const std::string_view local = LocalOf(attrB, attrE);
    if (local.size() != 1) continue;
    const int slot = local[0] == 'r' ? 0 : local[0] == 't' ? 1 : local[0] == 's' ? 2 : -1;
    std::string_view& value = slot == 0 ? attrs.r : slot == 1 ? attrs.t : attrs.s;
    if (slot < 0 || value.data()) continue;
    value = std::string_view(valB, static_cast<size_t>(valE - valB));
    if (blankValue) continue;
    bool plain = true;
    if (!CheckText(valB, valE, plain)) return Fail();
    if (!plain || std::find_if(valB, valE, [](char c) { return c == '\t' || c == '\n'; }) != valE) {
      if (!Decode(valB, valE, attr_[slot], true)) return Fail();
      value = std::string_view(attr_[slot].data(), attr_[slot].size());
    }
  }
  if (open_.empty() && rootDone_) return Fail();  // a second root
  if (closes) {
    if (open_.empty()) rootDone_ = true;
    walk_.Start(el, attrs);
    walk_.End(el);
  } else {
    open_.push_back({names_.size(), el});
    names_.append(nameB, static_cast<size_t>(nameE - nameB));
    walk_.Start(el, attrs);
  }
  return q;
}

const char* TSheetScanner::EndTag(const char* p, const char* e) {
  const char* q = p + 2;
  if (q == e) return nullptr;
  if (!NameStart(*q)) return Fail();
  while (q < e && NameChar(*q)) ++q;
  const std::string_view name(p + 2, static_cast<size_t>(q - p - 2));
  while (q < e && IsBlank(*q)) ++q;
  if (q == e) return nullptr;
  if (*q != '>' || open_.empty() || names_.size() - open_.back().at != name.size()) return Fail();
  // Names are short: compared here rather than by a library call.
  for (size_t i = 0; i < name.size(); ++i)
    if (names_[open_.back().at + i] != name[i]) return Fail();
  const TEl el = open_.back().el;
  names_.resize(open_.back().at);
  open_.pop_back();
  if (open_.empty()) rootDone_ = true;
  walk_.End(el);
  return q + 1;
}

}  // namespace

namespace detail {
bool WalkSheetMarkup(std::string_view xml, size_t piece,
                     const std::function<void(int row, int col, const std::string& text)>& cell, std::string& why) {
  TSheetSource src;
  src.strings = std::make_shared<std::vector<std::string>>();
  src.xfIsDate = std::make_shared<std::vector<bool>>();
  src.xfFormat = std::make_shared<std::vector<std::string>>();
  TSheetWalk walk;
  walk.cell = [&](int row, int col, TCell& c) {
    cell(row, col, CellText(c));
    return true;
  };
  const bool ok = walk.RunMarkup(src, xml, std::max<size_t>(piece, 1));
  why = walk.why;
  return ok;
}
}  // namespace detail

bool LoadSheet(TSheet& sheet, std::string& why) {
  if (!sheet.pending) return true;
  std::map<TCellKey, TCell> cells;
  TSheetWalk walk;
  walk.cell = [&](int row, int col, TCell& c) {
    cells[{row, col}] = std::move(c);
    return true;
  };
  if (!walk.Run(*sheet.pending)) {
    why = walk.why;
    return false;
  }
  sheet.cells.swap(cells);
  sheet.pending.reset();
  return true;
}

namespace {

enum class TPass { Done, Failed, Unreadable, Wider, Unordered };

// One pass of a sheet into the text file `out`, each row as wide as `fixedCols` when given, else as the
// widest row so far. Wider: a row came wider than rows already written (known now: lastCol); Unordered: a
// cell came before one already taken; Unreadable: the workbook's cells could not be read (Failed: the text
// could not be written).
TPass WriteSheetText(const TSheetSource& src, const std::string& out, char sep, const TTextLimits& limits,
                     int fixedCols, int& lastCol, std::map<int, int>& noValue, std::string& why) {
  // not in place: the scratch file, renamed over the target
  std::FILE* f = std::fopen(kv::sys::NativeName(out).c_str(), "wb");
  if (!f) {
    why = "cannot create the file";
    return TPass::Failed;
  }
  std::setvbuf(f, nullptr, _IOFBF, 1 << 18);  // a sheet's text is megabytes: written in large pieces
  int width = fixedCols, narrowest = kMaxCols + 1, at = 1, gathering = 0;
  lastCol = 0;
  // The row being gathered is laid out in `line` as its cells come (in order along the row): `seps`
  // separators so far, the rest added when the row is written.
  std::string line;
  int seps = 0;
  bool written = true, unordered = false;
  TCellKey prev{0, 0};
  auto flush = [&](int upTo) {
    // The rows before upTo: the one gathered (in `line`), then empty ones.
    for (; at < upTo; ++at) {
      if (width > 1 && seps < width - 1) line.append(static_cast<size_t>(width - 1 - seps), sep);
      line += "\r\n";
      written = written && std::fwrite(line.data(), 1, line.size(), f) == line.size();
      line.clear();
      seps = 0;
      narrowest = std::min(narrowest, width);
    }
  };
  TSheetWalk walk;
  walk.maxCols = limits.maxCols;
  walk.textSep = sep;
  walk.noValue = [&](int col) { ++noValue[col]; };
  size_t rowText = 0;
  std::string tooLong;
  walk.cell = [&](int r, int col, TCell& c) {
    const TCellKey k{r, col};
    if (!(prev < k)) {
      unordered = true;
      return false;
    }
    prev = k;
    if (r != gathering) {
      flush(r);
      gathering = r;
      rowText = 0;
    }
    width = std::max(width, col);
    lastCol = std::max(lastCol, col);
    line.append(static_cast<size_t>(col - 1 - seps), sep);
    seps = col - 1;
    const size_t from = line.size();
    if (!walk.numberText.empty()) line += walk.numberText;
    else AppendCsvCellText(c, sep, line);
    // The row's text as written, bounded before the row is laid out.
    rowText += line.size() - from;
    if (rowText > limits.maxLineBytes) {
      tooLong = RowPastLimit(r, limits.maxLineBytes);
      return false;
    }
    return written;
  };
  const bool ok = walk.Run(src);
  if (ok) flush(gathering + 1);
  const bool closed = std::fclose(f) == 0;
  if (unordered) return TPass::Unordered;
  if (!ok) {
    why = tooLong.empty() ? walk.why : tooLong;
    return TPass::Unreadable;
  }
  if (!written || !closed) {
    why = "cannot write the file";
    return TPass::Failed;
  }
  return at > 1 && narrowest < lastCol ? TPass::Wider : TPass::Done;
}

}  // namespace

bool StreamCsv(const TSheetSource& src, const std::string& path, char sep, const TTextLimits& limits,
               std::map<int, int>& formulasWithoutValue, std::string& why, bool* unreadable) {
  // Every row is as wide as the used columns. Once through the file, rows as wide as the widest so far:
  // that is the whole width whenever the first row is (a row of names). Else once more with the width known.
  const std::string scratch = kv::xbase::ScratchPathBeside(path, ".tmp");
  int lastCol = 0;
  std::map<int, int> noValue;
  TPass pass = WriteSheetText(src, scratch, sep, limits, 0, lastCol, noValue, why);
  if (pass == TPass::Wider) {
    noValue.clear();
    pass = WriteSheetText(src, scratch, sep, limits, lastCol, lastCol, noValue, why);
    if (pass == TPass::Wider) {
      why = "the workbook changed while it was read";
      pass = TPass::Failed;
    }
  }
  if (pass == TPass::Unordered) {
    // Rows or cells out of order (no writer we know does it): the sheet is read whole and written as any other.
    std::remove(kv::sys::NativeName(scratch).c_str());
    TSheet sheet;
    noValue.clear();
    TSheetWalk walk;
    walk.maxCols = limits.maxCols;
    walk.noValue = [&](int col) { ++noValue[col]; };
    walk.cell = [&](int r, int col, TCell& c) {
      sheet.cells[{r, col}] = std::move(c);
      return true;
    };
    if (!walk.Run(src)) {
      why = walk.why;
      if (unreadable) *unreadable = true;
      return false;
    }
    if (!WriteCsv(sheet, path, sep, why, limits, unreadable)) return false;
    for (auto [c, n] : noValue) formulasWithoutValue[c] += n;
    return true;
  }
  if (pass == TPass::Failed || pass == TPass::Unreadable) {
    std::remove(kv::sys::NativeName(scratch).c_str());
    if (unreadable) *unreadable = pass == TPass::Unreadable;
    return false;
  }
  if (kv::sys::DurableRename(kv::sys::NativeName(scratch), kv::sys::NativeName(path))) {
    std::remove(kv::sys::NativeName(scratch).c_str());
    why = "cannot create the file";
    return false;
  }
  for (auto [c, n] : noValue) formulasWithoutValue[c] += n;
  return true;
}

bool ReadXlsx(const std::string& path, TBook& book, std::string& why, bool lazy) {
  int err = 0;
  zip_t* z = zip_open(kv::sys::NativeName(path).c_str(), ZIP_RDONLY, &err);
  if (!z) {
    why = "the file is not a workbook";
    return false;
  }
  struct TCloser {
    zip_t* z;
    ~TCloser() { zip_discard(z); }
  } closer{z};

  std::string doc;
  if (!ReadEntryCapped(z, "xl/workbook.xml", doc, why)) {
    if (zip_name_locate(z, "xl/workbook.xml", 0) < 0) why = "the file is not a workbook";
    return false;
  }
  struct TSheetRef {
    std::string name, rid;
  };
  std::vector<TSheetRef> refs;
  int activeTab = 0;
  TXml wb;
  wb.start = [&](const std::string& n, const char** a) {
    if (n == "sheet") {
      const char* nm = Attr(a, "name");
      const char* id = Attr(a, "r:id");
      if (!id) id = Attr(a, "id");
      refs.push_back({nm ? nm : "", id ? id : ""});
    } else if (n == "workbookView") {
      if (const char* t = Attr(a, "activeTab")) activeTab = std::atoi(t);
    }
  };
  if (!Parse(doc, wb)) {
    why = "the workbook is damaged";
    return false;
  }
  std::map<std::string, std::string> targets;
  if (zip_name_locate(z, "xl/_rels/workbook.xml.rels", 0) >= 0) {
    if (!ReadEntryCapped(z, "xl/_rels/workbook.xml.rels", doc, why)) return false;
    TXml rel;
    rel.start = [&](const std::string& n, const char** a) {
      if (n == "Relationship") {
        const char* id = Attr(a, "Id");
        const char* t = Attr(a, "Target");
        if (id && t) targets[id] = t;
      }
    };
    Parse(doc, rel);
  }
  auto strings = std::make_shared<std::vector<std::string>>();
  if (zip_name_locate(z, "xl/sharedStrings.xml", 0) >= 0) {
    TXml ss;
    bool inT = false;
    int phonetic = 0;
    std::string tooLong;
    ss.start = [&](const std::string& n, const char**) {
      if (n == "si") strings->emplace_back();
      else if (n == "rPh") ++phonetic;
      else if (n == "t" && !phonetic) inT = true;
    };
    ss.end = [&](const std::string& n) {
      if (n == "t") inT = false;
      else if (n == "rPh") --phonetic;
      else if (n == "si" && !strings->empty()) DecodeXmlCharEscapes(strings->back());
    };
    ss.text = [&](const char* s, int len) {
      if (!inT || strings->empty()) return;
      strings->back().append(s, static_cast<size_t>(len));
      if (strings->back().size() > kMaxCellBytes)
        tooLong = "shared text " + std::to_string(strings->size()) + " is longer than a cell can hold";
    };
    if (!ParseEntry(z, "xl/sharedStrings.xml", ss, why, [&] { return !tooLong.empty(); }) || !tooLong.empty()) {
      if (!tooLong.empty()) why = tooLong;
      return false;
    }
  }
  auto xfIsDate = std::make_shared<std::vector<bool>>();
  auto xfFormat = std::make_shared<std::vector<std::string>>();
  if (zip_name_locate(z, "xl/styles.xml", 0) >= 0) {
    if (!ReadEntryCapped(z, "xl/styles.xml", doc, why)) return false;
    std::map<int, std::string> fmts;
    bool inXfs = false;
    TXml st;
    st.start = [&](const std::string& n, const char** a) {
      if (n == "numFmt") {
        const char* id = Attr(a, "numFmtId");
        const char* code = Attr(a, "formatCode");
        if (id && code) fmts[std::atoi(id)] = code;
      } else if (n == "cellXfs") {
        inXfs = true;
      } else if (n == "xf" && inXfs) {
        const char* id = Attr(a, "numFmtId");
        const int f = id ? std::atoi(id) : 0;
        auto it = fmts.find(f);
        xfIsDate->push_back(it != fmts.end() ? IsDateFormat(it->second) : BuiltinFormatShowsDate(f));
        xfFormat->push_back(it != fmts.end() ? it->second : std::string());
      }
    };
    st.end = [&](const std::string& n) {
      if (n == "cellXfs") inXfs = false;
    };
    Parse(doc, st);
  }
  if (refs.empty()) {
    why = "the workbook has no sheet";
    return false;
  }
  book.sheets.clear();
  for (const auto& r : refs) {
    TSheet& sheet = book.AddSheet(r.name);
    std::string target = targets.count(r.rid) ? targets[r.rid] : std::string();
    if (target.empty()) continue;
    if (target[0] == '/') target = target.substr(1);
    else target = "xl/" + target;
    if (zip_name_locate(z, target.c_str(), 0) < 0) {
      why = "the workbook is damaged";
      return false;
    }
    auto src = std::make_shared<TSheetSource>();
    src->path = path;
    src->part = target;
    src->strings = strings;
    src->xfIsDate = xfIsDate;
    src->xfFormat = xfFormat;
    sheet.pending = std::move(src);
    if (!lazy && !LoadSheet(sheet, why)) return false;
  }
  book.active = activeTab >= 0 && activeTab < static_cast<int>(book.sheets.size()) ? activeTab : 0;
  // The charts, each on the sheet its series name (a workbook whose chart parts are damaged still opens
  // with its cells).
  std::vector<TReadChart> charts;
  std::string chartWhy;
  if (ReadXlsxCharts(path, charts, chartWhy)) {
    for (TReadChart& c : charts) {
      TSheet* target = book.sheets.empty() ? nullptr : book.sheets[static_cast<size_t>(book.active)].get();
      for (auto& s : book.sheets)
        if (s->name == c.sheet) target = s.get();
      if (target) target->charts.push_back(std::move(c.chart));
    }
  }
  return true;
}

}  // namespace kv::ole::xl
