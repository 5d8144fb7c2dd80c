// .xlsx both ways, streamed. The writer (TXlsxStream) runs libxlsxwriter in its constant-memory mode: rows
// are written in order and each row goes to disk when the next begins, so memory stays flat however many
// rows a table has; the workbook is written under a scratch name and renamed over the target by Close. The
// reader's pieces below (zip entries inflated under a cap, a callback-driven XML parse) serve the workbook
// and chart readers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;
typedef struct zip zip_t;

namespace kv::ole::xl {

class TXlsxStream {
 public:
  TXlsxStream() = default;
  ~TXlsxStream();  // an unclosed stream removes its scratch file
  TXlsxStream(const TXlsxStream&) = delete;
  TXlsxStream& operator=(const TXlsxStream&) = delete;

  // Begins a workbook for `path`; false with a reason when the scratch file cannot be made.
  bool Open(const std::string& path, std::string& why);
  // A new sheet (UTF-8 name); later cells go to it. fontName/fontSize: "" / 0 keep the default.
  bool AddSheet(const std::string& name, const std::string& fontName = {}, double fontSize = 0);
  void SetColumnWidth(int col, double width);  // 1-based column, width in characters
  // 1-based row and column, rows in ascending order. Texts are UTF-8.
  void Number(int row, int col, double v, const std::string& numberFormat = {});
  void Text(int row, int col, const std::string& utf8);
  void Logical(int row, int col, bool b);
  void Date(int row, int col, int64_t julian);  // shown as yyyy-mm-dd
  // A cell with its own font (name, size, bold) and number format.
  void Styled(int row, int col, double v, const std::string& text, bool isText, const std::string& numberFormat,
              const std::string& fontName, double fontSize, bool bold);
  // Writes the file and renames it over the target; false with a reason on failure (the target untouched).
  bool Close(std::string& why);
  // The workbook and the sheet now written (charts are added to them).
  lxw_workbook* Book() const { return book_; }
  lxw_worksheet* Sheet() const { return sheet_; }

 private:
  lxw_format* Format(const std::string& numberFormat, const std::string& fontName, double fontSize, bool bold);
  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  std::string path_, scratch_, font_;
  double size_ = 0;
  lxw_format* dateFormat_ = nullptr;
  lxw_format* plain_ = nullptr;
  struct TFmts;
  TFmts* fmts_ = nullptr;
  bool failed_ = false;
};

// The reader's pieces, shared by the workbook and chart readers.
namespace detail {
// One entry of an open zip, whole; false when missing, unreadable or inflating beyond the cap on a part
// (kMinPartCap, kMaxPartRatio of xl_book.h); ReadEntryCapped says why.
bool ReadEntry(zip_t* z, const std::string& name, std::string& out);
bool ReadEntryCapped(zip_t* z, const std::string& name, std::string& out, std::string& why);
// The entry's inflated bytes in pieces to `take` (false stops), under the same cap.
bool StreamEntry(zip_t* z, const std::string& name, const std::function<bool(const char*, size_t)>& take,
                 std::string& why);
// A small callback-driven parse: start(name, attrs), end(name), text(chars); names without their prefix.
struct TXml {
  std::function<void(const std::string&, const char**)> start;
  std::function<void(const std::string&)> end;
  std::function<void(const char*, int)> text;
};
std::string Local(const char* n);
bool Parse(const std::string& doc, TXml& h);
// An entry parsed as it inflates, never whole in memory; `stop` (checked after each piece) ends it early.
bool ParseEntry(zip_t* z, const std::string& name, TXml& h, std::string& why, const std::function<bool()>& stop = {});
const char* Attr(const char** a, const char* name);
// A sheet's markup walked as the reader walks a sheet's part, fed in pieces of `piece` bytes: each cell with a
// value to `cell` as CellText shows it; false with the reason when the markup is refused.
bool WalkSheetMarkup(std::string_view xml, size_t piece,
                     const std::function<void(int row, int col, const std::string& text)>& cell, std::string& why);
}  // namespace detail

}  // namespace kv::ole::xl
