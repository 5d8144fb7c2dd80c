// Table ranges as clipboard text and pasted text back into a table.
#include "data/ops/clip_ranges.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "common/error_report.h"
#include "common/globals.h"
#include "common/lang.h"
#include "common/unkept_notice.h"
#include "data/ops/tableops.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/record_write.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/text_out.h"

namespace kv::data::ops {

namespace x = kv::xbase;
using kv::common::SETLANG;
using x::Value;

std::string CLIPCELLTEXT(x::TWorkArea& wa, int nField) {
  if (x::FieldNoValue(wa, nField)) return {};  // no value (a blank number or logical): an empty cell
  const Value v = wa.FieldGet(nField);
  if (v.IsNum()) return x::ALLTRIM(x::STR(v));
  if (v.IsDate()) return v.Julian() ? x::DTOC(v) : std::string();
  if (v.IsLogical()) return v.Bool() ? ".T." : ".F.";
  if (v.IsMemo()) return x::NulsAsBlanks(v.Str());
  if (v.IsText()) return x::TRIM(x::NulsAsBlanks(v.Str()));  // NUL padding (R's NA) reads as blanks
  return {};
}

namespace {

// An empty cell stores no value: a blank number or logical (NULL where the field can hold it).
void PutNoValue(x::TWorkArea& wa, int pos) {
  const x::TFieldDesc& d = wa.FieldDescAt(pos);
  if (d.type == 'L') d.nullBit >= 0 ? wa.FieldPut(pos, Value::Nil()) : wa.FieldPutStored(pos, {});
  else PutBlankNumber(wa, pos);
}

std::string TrimBlanks(const std::string& s) { return x::ALLTRIM(s); }

// The decimals a number's text carries, trailing zeros left out ("1.250" has 2).
int TextDecimals(const std::string& cell) {
  const std::string t = x::ALLTRIM(cell);
  const std::size_t point = t.find('.');
  if (point == std::string::npos) return 0;
  std::size_t end = point + 1;
  while (end < t.size() && std::isdigit(static_cast<unsigned char>(t[end]))) ++end;
  while (end > point + 1 && t[end - 1] == '0') --end;
  return static_cast<int>(end - point - 1);
}

// The value a cell takes in a field; nothing when it does not fit: a number too wide or with more decimals
// than the field keeps, an impossible date, a text longer than the field. Nothing is cut or rounded unseen.
std::optional<Value> CellValue(const x::FieldInfo& f, const std::string& cell) {
  switch (f.type) {
    case 'N': {
      if (x::ALLTRIM(cell).empty()) return Value::Nil();  // an empty cell: no value, never 0
      // The cell's digits as they stand (VAL keeps those a double cannot hold).
      const Value n = x::VAL(cell);
      if (TextDecimals(cell) > f.dec || x::NumberFieldText(n, f.len, f.dec).empty()) return std::nullopt;
      return n.FieldShaped(f.len, f.dec);
    }
    case 'D': {
      if (x::ALLTRIM(cell).empty()) return x::CTOD("");
      const Value d = x::CTOD(cell);
      if (d.Empty()) return std::nullopt;
      return d;
    }
    case 'L': {
      if (x::ALLTRIM(cell).empty()) return Value::Nil();  // an empty cell: no value, never .F.
      std::string t;
      for (char c : cell)
        if (c != ' ') t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return Value::Logical(t == ".T.");
    }
    case 'M': return Value::Memo(cell);
    default: {
      std::string t;
      for (char c : cell)
        if (c != '\t') t += c;
      if (static_cast<int>(t.size()) > f.len) return std::nullopt;
      return Value::Char(t);
    }
  }
}

}  // namespace

std::string RangeText(x::TWorkArea& wa, int nField1, int nField2, int64_t nRec1, int64_t nRec2) {
  const int64_t keep = wa.RecNo();
  std::string out;
  for (int64_t r = nRec1; r <= nRec2; ++r) {
    wa.GoTo(r);
    if (r > nRec1) out += "\r\n";
    for (int f = nField1; f <= nField2; ++f) {
      if (f > nField1) out += '\t';
      out += CLIPCELLTEXT(wa, f);
    }
  }
  wa.GoTo(keep);
  return out;
}

std::vector<std::vector<std::string>> ParseClipText(const std::string& cText) {
  std::vector<std::vector<std::string>> lines;
  std::size_t start = 0;
  while (start < cText.size()) {
    std::size_t end = cText.find('\n', start);
    if (end == std::string::npos) end = cText.size();
    std::string line = cText.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = TrimBlanks(line);
    const char sep = line.find('\t') != std::string::npos ? '\t' : ' ';
    std::vector<std::string> cells;
    std::size_t p = 0;
    while (p <= line.size()) {
      const std::size_t q = line.find(sep, p);
      if (q == std::string::npos) {
        const std::string last = TrimBlanks(line.substr(p));
        if (!last.empty()) cells.push_back(last);
        break;
      }
      cells.push_back(TrimBlanks(line.substr(p, q - p)));
      p = q + 1;
    }
    lines.push_back(std::move(cells));
  }
  return lines;
}

TClipCells ParseClipUtf8(const std::string& cUtf8) {
  // The separators, blanks and line ends are ASCII, which no byte of a UTF-8 character is: the text splits as
  // its CP949 form would, and each cell is converted alone, so that what it could not keep is known by cell.
  TClipCells out;
  out.aLines = ParseClipText(cUtf8);
  for (auto& line : out.aLines) {
    std::vector<size_t>& unkept = out.aUnkept.emplace_back(line.size(), 0);
    for (std::size_t c = 0; c < line.size(); ++c) line[c] = kv::sys::Utf8ToCp949(line[c], &unkept[c]);
  }
  return out;
}

namespace {

TPasteResult Paste(x::TWorkArea& wa, int nField, const std::vector<std::vector<std::string>>& aLines,
                   const std::vector<std::vector<size_t>>* pUnkept) {
  KV_TRACE("PASTECELLS");
  TPasteResult r;
  bool appending = wa.LastRec() == 0 || wa.Eof();
  for (std::size_t i = 0; i < aLines.size(); ++i) {
    if (i > 0 && !appending) {
      wa.Skip(1);
      appending = wa.Eof();
    }
    if (appending) {
      if (!wa.AppendBlank()) {
        ++r.nLocked;
        break;
      }
      ++r.nAppended;
    }
    const auto& cells = aLines[i];
    const int64_t rec = wa.RecNo();
    int64_t unkept = 0;  // of the cells stored in this record
    const x::TLockedWrite w = x::WriteLocked(
        wa,
        [&] {
          unkept = 0;
          for (std::size_t c = 0; c < cells.size(); ++c) {
            const int pos = nField + static_cast<int>(c);
            if (pos > wa.FieldCount()) break;
            const x::FieldInfo f = wa.FieldInfoAt(pos);
            if (const auto v = CellValue(f, cells[c])) {
              v->IsNil() ? PutNoValue(wa, pos) : wa.FieldPut(pos, *v);
              if (pUnkept) unkept += static_cast<int64_t>((*pUnkept)[i][c]);
            } else {
              r.aLost.push_back({rec, f.name, cells[c]});
            }
          }
        },
        appending && wa.Shared());
    if (w.outcome == x::TWriteOutcome::Locked) ++r.nLocked;
    else if (w.Ok()) ++r.nWritten, r.nUnkept += unkept;
    else if (w.error) throw *w.error;
  }
  return r;
}

}  // namespace

TPasteResult PasteCells(x::TWorkArea& wa, int nField, const std::vector<std::vector<std::string>>& aLines) {
  return Paste(wa, nField, aLines, nullptr);
}

TPasteResult PasteCells(x::TWorkArea& wa, int nField, const TClipCells& cells) {
  return Paste(wa, nField, cells.aLines, &cells.aUnkept);
}

std::string RangeRefusal(int64_t nRec1, int64_t nRec2, int64_t nLast, bool* pFirst) {
  using kv::common::CP949TEXT;
  const std::string n1 = std::to_string(nRec1), n2 = std::to_string(nRec2), last = std::to_string(nLast);
  const bool english = kv::common::NOW_LANG == kv::common::kLangEnglish;
  const bool first = nRec1 < 1 || nRec1 > nLast;
  if (pFirst) *pFirst = first;
  if (first)
    return english ? "The first record must be from 1 to " + last + " (it is " + n1 + ")."
                   : CP949TEXT("첫 레코드 번호는 1에서 ") + last + CP949TEXT(" 사이여야 합니다 (입력: ") + n1 + ").";
  if (nRec2 < nRec1)
    return english ? "The last record (" + n2 + ") comes before the first (" + n1 + "): enter a last record from " +
                         n1 + " to " + last + "."
                   : CP949TEXT("마지막 레코드 번호(") + n2 + CP949TEXT(")가 첫 레코드 번호(") + n1 +
                         CP949TEXT(")보다 작습니다. ") + n1 + CP949TEXT("에서 ") + last +
                         CP949TEXT(" 사이의 번호를 넣으십시오.");
  if (nRec2 > nLast)
    return english ? "The last record must be from " + n1 + " to " + last + " (it is " + n2 + ")."
                   : CP949TEXT("마지막 레코드 번호는 ") + n1 + CP949TEXT("에서 ") + last +
                         CP949TEXT(" 사이여야 합니다 (입력: ") + n2 + ").";
  return {};
}

std::string PasteProblems(const TPasteResult& r) {
  std::string out;
  for (const TPasteLoss& l : r.aLost) {
    out += l.cField + SETLANG(", 레코드 ", ", record ") + std::to_string(l.nRec) + ": " + l.cText +
           SETLANG(" (필드에 맞지 않음)", " (does not fit the field)") + "\r\n";
  }
  if (r.nLocked) out += LOCKEDTEXT(r.nLocked, TOpDeed::Written) + "\r\n";
  if (r.nUnkept) out += kv::common::UnkeptNotice(r.nUnkept) + "\r\n";
  return out;
}

}  // namespace kv::data::ops
