// .xlsx both ways, streamed. The writer (TXlsxStream) runs libxlsxwriter in its constant-memory mode: rows
// are written in order and each row goes to disk when the next begins, so memory stays flat however many
// rows a table has; the workbook is written under a scratch name and renamed over the target by Close. The
// reader (ReadXlsx of xl_book.h) reads the package's parts (xl_package.h) and walks the sheets
// (xl_sheet_walk.h): both come with this header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ole/xl_package.h"
#include "platform/ole/xl_sheet_walk.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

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

}  // namespace kv::ole::xl
