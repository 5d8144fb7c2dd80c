// The sheet walk: the cells of a sheet's part (xl/worksheets/sheetN.xml of a workbook), read from the
// elements its scanner (xl_markup.cpp) hands on: <row r>, <c r t s> with its <v> value, its <f> formula or
// its inline <is><t> text. A cell's value is typed by its t attribute (shared text, inline text, formula
// text, error, logical, ISO date, else a number) and, for a number, by its cell format's date codes; the
// texts of shared cells come from the workbook's shared strings, read once beside the sheet.
#include "platform/ole/xl_sheet_walk.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ole/utf8_append.h"
#include "platform/ole/xl_package.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/text_out.h"

namespace kv::ole::xl {
namespace detail {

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

namespace {

// A cell's number as strtod reads it; the plain decimals of a sheet go the quicker way of from_chars, which
// rounds them alike.
double NumberOf(std::string_view t) {
  // Digits alone (a date's serial, a count), at most 15 of them: the whole number they spell, exactly.
  if (!t.empty() && t.size() <= 15) {
    int64_t whole = 0;
    size_t i = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) whole = whole * 10 + (t[i] - '0');
    if (i == t.size()) return static_cast<double>(whole);
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec == std::errc() && end == t.data() + t.size()) return v;
  return std::strtod(std::string(t).c_str(), nullptr);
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

}  // namespace

bool TSheetWalk::Run(const TXlsxSheet& src) {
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

bool TSheetWalk::RunMarkup(const TXlsxSheet& src, std::string_view xml, size_t piece) {
  src_ = &src;
  TSheetScanner scan(*this);
  bool ok = true;
  for (size_t at = 0; ok && at < xml.size(); at += piece) ok = scan.Feed(xml.data() + at, std::min(piece, xml.size() - at));
  ok = ok && scan.Finish();
  if (!why.empty()) return false;
  if (!ok) why = "the workbook is damaged";
  return ok;
}

TSheetWalk::TType TSheetWalk::TypeOf(std::string_view t) {
  switch (t.size()) {
    case 1: return t[0] == 's' ? TType::Shared : t[0] == 'e' ? TType::Error : t[0] == 'b' ? TType::Bool : t[0] == 'd' ? TType::Date : TType::Number;
    case 3: return t == "str" ? TType::Str : TType::Number;
    case 9: return t == "inlineStr" ? TType::Inline : TType::Number;
    default: return TType::Number;
  }
}

long TSheetWalk::WholeOf(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  const bool minus = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min<long>(v * 10 + (s[i] - '0'), INT_MAX);
  return minus ? -v : v;
}

bool TSheetWalk::QuickA1(std::string_view ref, int& row, int& col) {
  // At most 3 letters and 7 digits.
  const size_t n = ref.size();
  if (n < 2 || n > 10) return false;
  const char* p = ref.data();
  size_t i = 0;
  unsigned c = 0, r = 0;
  for (; i < n && i < 3 && static_cast<unsigned>(p[i] - 'A') < 26u; ++i) c = c * 26 + static_cast<unsigned>(p[i] - 'A' + 1);
  if (i == 0 || n - i > 7) return false;
  for (; i < n; ++i) {
    const unsigned d = static_cast<unsigned>(p[i] - '0');
    if (d > 9) return false;
    r = r * 10 + d;
  }
  if (r < 1 || r > static_cast<unsigned>(kMaxRows) || c > static_cast<unsigned>(kMaxCols)) return false;
  row = static_cast<int>(r);
  col = static_cast<int>(c);
  return true;
}

void TSheetWalk::Text(const char* t, size_t len) {
  if (!inV_ && !inT_) return;
  value_.append(t, len);
  if (value_.size() > kMaxCellBytes) Stop("a cell at " + ColumnLetters(key_.col) + std::to_string(key_.row) +
                                             " holds more text than a cell can (" +
                                             std::to_string(kMaxCellBytes / 4) + " characters)");
}

void TSheetWalk::Start(TEl n, const TCellAttrs& a) {
  if (!why.empty()) return;
  // The markup of one row is bounded, however it is made (empty cells, elements of no meaning).
  if (++rowElements_ > kMaxRowElements) return Stop("row " + std::to_string(row_) + " holds more than a row can");
  if (n == TEl::Row) {
    row_ = a.r.data() ? static_cast<int>(WholeOf(a.r)) : row_ + 1;
    nextCol_ = 1;
    rowElements_ = 0;
  } else if (n == TEl::C) {
    StartCell(a);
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

void TSheetWalk::End(TEl n) {
  if (!why.empty()) return;
  if (n == TEl::V) inV_ = false;
  else if (n == TEl::T) inT_ = false;
  else if (n == TEl::Is) inIs_ = false;
  else if (n == TEl::C && haveCell_) EndCell(value_);
}

void TSheetWalk::StartCell(const TCellAttrs& a) {
  haveCell_ = true;
  formula_ = false;
  int rr = row_, cc = nextCol_;
  if (a.r.data() && !QuickA1(a.r, rr, cc) && !ParseA1(a.r, rr, cc)) return Stop("the workbook is damaged");
  key_ = {rr, cc};
  nextCol_ = cc + 1;
  type_ = TypeOf(a.t);
  style_ = a.s.data() ? static_cast<size_t>(WholeOf(a.s)) : 0;
  value_.clear();
}

void TSheetWalk::PlainCell(const TCellAttrs& a, TEl value, const char* t, size_t len) {
  if (!why.empty()) return;
  // As the elements one by one: the cell, then its <v> or its <is> and <t>.
  if (++rowElements_ > kMaxRowElements) return Stop("row " + std::to_string(row_) + " holds more than a row can");
  StartCell(a);
  if (!why.empty()) return;
  rowElements_ += value == TEl::V ? 1 : value == TEl::T ? 2 : 0;
  if (rowElements_ > kMaxRowElements) return Stop("row " + std::to_string(row_) + " holds more than a row can");
  if (value == TEl::V) inV_ = false;
  else if (value == TEl::T) inT_ = inIs_ = false;
  EndCell(std::string_view(t, value == TEl::Other ? 0 : len));
}

void TSheetWalk::EndCell(std::string_view v) {
  haveCell_ = false;
  if (key_.row < 1 || key_.col < 1 || key_.row > kMaxRows || key_.col > kMaxCols) return Stop("the workbook is damaged");
  if (v.empty() && type_ != TType::Inline) {
    if (formula_ && noValue) noValue(key_.col);
    return;
  }
  // One cell object serves every cell, its strings' room kept from cell to cell.
  TCell& c = cell_;
  c.num = 0;
  c.text.clear();
  c.numberFormat.clear();
  std::string_view numberText;
  if (type_ == TType::Shared) {
    // The index is a number and nothing else: "abc" names no shared text (strtoul would read it as 0).
    const std::string index(v);
    const unsigned long i = std::strtoul(index.c_str(), nullptr, 10);
    if (index.find_first_not_of("0123456789") != std::string::npos)
      return Stop("the cell at " + ColumnLetters(key_.col) + std::to_string(key_.row) + " names a shared text by '" +
                  index.substr(0, 32) + "', which is no number (the workbook is damaged)");
    if (i >= src_->strings->size())
      return Stop("the cell at " + ColumnLetters(key_.col) + std::to_string(key_.row) +
                  " names a shared text the workbook does not hold (the workbook is damaged)");
    c.kind = TCell::Text;
    c.text = (*src_->strings)[i];
  } else if (type_ == TType::Inline || type_ == TType::Str || type_ == TType::Error) {
    c.kind = TCell::Text;
    c.text.assign(v.data(), v.size());
    DecodeXmlCharEscapes(c.text);
  } else if (type_ == TType::Bool) {
    c.kind = TCell::Logical;
    c.num = v == "1" ? 1 : 0;
  } else if (type_ == TType::Date) {
    c.kind = TCell::Text;  // an ISO date text
    c.text.assign(v.substr(0, 10));
  } else {
    c.kind = TCell::Number;
    const std::vector<bool>& isDate = *src_->xfIsDate;
    const bool dateStyle = style_ < isDate.size() && isDate[style_];
    if (WrittenAsNumberText(v)) numberText = v;
    if (!textOnly || dateStyle || numberText.empty()) c.num = NumberOf(v);
    if (dateStyle && kv::xbase::ModelSerialOf(c.num) != 0) {
      c.kind = TCell::Date;
      c.num = kv::xbase::ModelSerialOf(c.num);
      numberText = {};
    }
    const std::vector<std::string>& format = *src_->xfFormat;
    if (!textOnly && style_ < format.size()) c.numberFormat = format[style_];
  }
  if (c.kind == TCell::Text && c.text.empty()) return;
  if (key_.col > maxCols)
    return Stop(ColumnsPastFields(key_.col, key_.row, maxCols));
  if (cell && !cell(key_.row, key_.col, c, numberText)) Stop("the sheet could not be written");
}

bool WalkSheetMarkup(std::string_view xml, size_t piece,
                     const std::function<void(int row, int col, const std::string& text)>& cell, std::string& why) {
  TXlsxSheet src;
  src.strings = std::make_shared<std::vector<std::string>>();
  src.xfIsDate = std::make_shared<std::vector<bool>>();
  src.xfFormat = std::make_shared<std::vector<std::string>>();
  TSheetWalk walk;
  walk.cell = [&](int row, int col, TCell& c, std::string_view) {
    cell(row, col, CellText(c));
    return true;
  };
  const bool ok = walk.RunMarkup(src, xml, std::max<size_t>(piece, 1));
  why = walk.why;
  return ok;
}

}  // namespace detail

bool TXlsxSheet::Walk(const TCellVisit& visit, std::string& why) const {
  detail::TSheetWalk walk;
  walk.maxCols = visit.maxCols;
  walk.noValue = visit.noValue;
  walk.textOnly = visit.textOnly;
  walk.cell = visit.cell;
  if (walk.Run(*this)) return true;
  why = walk.why;
  return false;
}

}  // namespace kv::ole::xl
