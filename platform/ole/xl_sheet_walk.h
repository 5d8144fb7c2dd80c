// The sheet walk (xl_sheet_walk.cpp): a sheet part's cells from the elements its scanner reads, and what a
// sheet still in its workbook file needs to be walked again.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ole/xl_book.h"
#include "platform/ole/xl_markup.h"

namespace kv::ole::xl {

// A sheet of an .xlsx still in its file: its part, and what its cells need besides: the shared strings and the
// cell formats.
struct TXlsxSheet : TSheetSource {
  std::string path, part;
  std::shared_ptr<const std::vector<std::string>> strings;
  std::shared_ptr<const std::vector<bool>> xfIsDate;
  std::shared_ptr<const std::vector<std::string>> xfFormat;
  bool Walk(const TCellVisit& visit, std::string& why) const override;
};

namespace detail {

// A sheet's markup walked as the reader walks a sheet's part, fed in pieces of `piece` bytes: each cell with a
// value to `cell` as CellText shows it; false with the reason when the markup is refused.
bool WalkSheetMarkup(std::string_view xml, size_t piece,
                     const std::function<void(int row, int col, const std::string& text)>& cell, std::string& why);
// A workbook's texts write the characters XML cannot hold (a CR of a line break among them) as _xHHHH_,
// the hex of the character; "_x005F_" stands for "_". Decoded in place to UTF-8.
void DecodeXmlCharEscapes(std::string& t);

// Reads a sheet's part a cell at a time: each cell with a value goes to `cell` (row, column, the cell) in the
// file's order; a formula cell without a saved value goes to `noValue`. Limits: the cell positions a
// workbook has, kMaxCellBytes a cell, kMaxRowElements a row, `maxCols`.
class TSheetWalk final : public TMarkupSink {
 public:
  // Each cell; `text`, for a number, is its text as the sheet holds it when NumberText writes the number with
  // exactly those characters (else empty), which spares the number's round trip to text. False stops the walk
  // (why set).
  std::function<bool(int row, int col, TCell& cell, std::string_view text)> cell;
  std::function<void(int col)> noValue;
  int maxCols = kMaxCols;
  // `why` (TMarkupSink's) says what stopped the walk.
  // Only the cells' texts are wanted: a number whose text is passed on is not read as a number as well (its
  // TCell's num is left 0), and no cell's format is copied.
  bool textOnly = false;

  // The sheet's part read from its workbook file; false with why.
  bool Run(const TXlsxSheet& src);
  // The same over markup at hand, fed in pieces of `piece` bytes.
  bool RunMarkup(const TXlsxSheet& src, std::string_view xml, size_t piece);

 private:
  void Stop(const std::string& w) {
    if (why.empty()) why = w;
  }
  // A cell's type (its t attribute); any other type reads as a number, as no type does.
  enum class TType { Number, Shared, Inline, Str, Error, Bool, Date };
  static TType TypeOf(std::string_view t);
  // A whole number as atol reads one: blanks, a sign, the digits up to the first other character (held at
  // the largest int, past every position a sheet has).
  static long WholeOf(std::string_view s);
  // A reference as writers put it, capital letters and digits, read at once (any other form: ParseA1).
  static bool QuickA1(std::string_view ref, int& row, int& col);

  // What the scanner hands on (TMarkupSink).
  bool WantsText() const override { return inV_ || inT_; }
  void Text(const char* t, size_t len) override;
  void Start(TEl n, const TCellAttrs& a) override;
  void End(TEl n) override;
  void PlainCell(const TCellAttrs& a, TEl value, const char* t, size_t len) override;
  void StartCell(const TCellAttrs& a);
  // The cell ends with its value's text `v` (value_ as gathered, or the scanner's bytes of a plain cell).
  void EndCell(std::string_view v);

  const TXlsxSheet* src_ = nullptr;
  TCell cell_;
  TCellKey key_{0, 0};
  TType type_ = TType::Number;
  std::string value_;
  size_t style_ = 0, rowElements_ = 0;
  bool inV_ = false, inIs_ = false, inT_ = false, haveCell_ = false, formula_ = false;
  int nextCol_ = 1, row_ = 0;
};

}  // namespace detail
}  // namespace kv::ole::xl
