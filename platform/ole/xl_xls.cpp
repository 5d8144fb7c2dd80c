// .xls in and out. BIFF 2 sheets (the system's own writer makes them, without a code-page record, in the
// system's code page) are read here record by record; BIFF 3 to 8 workbooks through libfreexl. The
// server's own .xls save writes a BIFF 2 sheet of values.
//
// BIFF 2 records read (2-byte number, 2-byte length, data; little-endian; row and column 0-based):
//   0x0001 BLANK    row 2, col 2, attributes 3
//   0x0002 INTEGER  row 2, col 2, attributes 3, value 2 (unsigned)
//   0x0003 NUMBER   row 2, col 2, attributes 3, value 8 (IEEE double)
//   0x0004 LABEL    row 2, col 2, attributes 3, length 1, text
//   0x0005 BOOLERR  row 2, col 2, attributes 3, value 1, 1 when an error code
//   0x0006 FORMULA  row 2, col 2, attributes 3, result 8, ...
//   0x001E FORMAT   length 1, text (the n-th is number format n; attributes byte 2, low 6 bits)
//   0x000A EOF
#include <freexl.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/ole/xl_book.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/value.h"

namespace kv::ole::xl {
namespace {

constexpr int kBiff2Cols = 256;

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool ReadBiff2(const std::string& bytes, TBook& book, std::string& why) {
  TSheet& s = book.sheets.empty() ? book.AddSheet() : *book.sheets.front();
  std::vector<std::string> formats;
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t at = 0;
  bool sawEof = false;
  while (at + 4 <= bytes.size()) {
    const uint16_t num = U16(d + at), len = U16(d + at + 2);
    if (at + 4 + len > bytes.size()) {
      why = "the workbook is damaged (a record runs past the end of the file)";
      return false;
    }
    const unsigned char* r = d + at + 4;
    at += 4u + len;
    if (num == 0x000A) {
      sawEof = true;
      break;
    }
    bool pastLastColumn = false;
    auto place = [&](TCell c) -> bool {
      if (len < 7) return false;
      const int row = U16(r) + 1, col = U16(r + 2) + 1;
      // A BIFF 2 sheet has 256 columns: a cell past them is damage, refused before anything is sized by it.
      if (col > kBiff2Cols) return !(pastLastColumn = true);
      const unsigned fmt = r[5] & 0x3F;
      if (c.kind == TCell::Number && fmt >= 1 && fmt <= formats.size() && IsDateFormat(formats[fmt - 1]))
        c.kind = TCell::Date;
      s.cells[{row, col}] = std::move(c);
      return true;
    };
    TCell c;
    bool ok = true;
    switch (num) {
      case 0x0002:
        if (len < 9) ok = false;
        else c.kind = TCell::Number, c.num = U16(r + 7), ok = place(c);
        break;
      case 0x0003:
      case 0x0006:
        if (len < 15) ok = false;
        else {
          c.kind = TCell::Number;
          std::memcpy(&c.num, r + 7, 8);
          ok = place(c);
        }
        break;
      case 0x0004:
        if (len < 8 || 8u + r[7] > len) ok = false;
        else {
          c.kind = TCell::Text;
          c.text = kv::sys::Cp949ToUtf8(std::string(reinterpret_cast<const char*>(r + 8), r[7]));
          ok = place(c);
        }
        break;
      case 0x0005:
        if (len < 9) ok = false;
        else if (r[8] == 0) c.kind = TCell::Logical, c.num = r[7] ? 1 : 0, ok = place(c);
        break;
      case 0x001E:
        if (len >= 1 && 1u + r[0] <= len) formats.emplace_back(reinterpret_cast<const char*>(r + 1), r[0]);
        break;
      default: break;
    }
    if (pastLastColumn) {
      why = "the workbook is damaged (a cell lies past the last column of its sheet)";
      return false;
    }
    if (!ok) {
      why = "the workbook is damaged (a cell record is too short)";
      return false;
    }
  }
  if (!sawEof) {
    why = "the workbook is damaged (no end-of-file record)";
    return false;
  }
  return true;
}

double SerialOf(const char* ymd) {
  std::string s(ymd, std::min<size_t>(10, std::strlen(ymd)));
  if (s.size() != 10) return 0;
  kv::xbase::Value v = kv::xbase::STOD(s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2));
  return v.Julian() ? static_cast<double>(v.Julian() - 2415019) : 0;
}

}  // namespace

bool ReadXls(const std::string& path, TBook& book, std::string& why) {
  std::ifstream in(kv::sys::NativeName(path), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0x09 && bytes[1] == 0x00) {
    book.sheets.clear();
    return ReadBiff2(bytes, book, why);
  }
  const void* h = nullptr;
  if (freexl_open(kv::sys::NativeName(path).c_str(), &h) != FREEXL_OK) {
    if (h) freexl_close(h);
    why = "the file is not a workbook";
    return false;
  }
  struct TCloser {
    const void* h;
    ~TCloser() { freexl_close(h); }
  } closer{h};
  unsigned int count = 0;
  if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) {
    why = "the workbook has no sheet";
    return false;
  }
  book.sheets.clear();
  for (unsigned short i = 0; i < count; ++i) {
    const char* name = nullptr;
    freexl_get_worksheet_name(h, i, &name);
    TSheet& s = book.AddSheet(name ? name : "");
    if (freexl_select_active_worksheet(h, i) != FREEXL_OK) continue;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) continue;
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) continue;
        TCell cell;
        switch (v.type) {
          case FREEXL_CELL_INT: cell.kind = TCell::Number, cell.num = v.value.int_value; break;
          case FREEXL_CELL_DOUBLE: cell.kind = TCell::Number, cell.num = v.value.double_value; break;
          case FREEXL_CELL_TEXT: case FREEXL_CELL_SST_TEXT:
            if (!v.value.text_value || !*v.value.text_value) continue;
            cell.kind = TCell::Text, cell.text = v.value.text_value;
            break;
          case FREEXL_CELL_DATE: case FREEXL_CELL_DATETIME:
            cell.kind = TCell::Date, cell.num = SerialOf(v.value.text_value);
            if (cell.num == 0) cell.kind = TCell::Text, cell.text = v.value.text_value;
            break;
          case FREEXL_CELL_TIME: cell.kind = TCell::Text, cell.text = v.value.text_value; break;
          default: continue;
        }
        s.cells[{static_cast<int>(r) + 1, c + 1}] = std::move(cell);
      }
    }
  }
  return true;
}

bool WriteXlsBiff2(const TSheet& sheet, const std::string& path, std::string& why) {
  std::string out;
  auto rec = [&](uint16_t num, const std::string& data) {
    const uint16_t len = static_cast<uint16_t>(data.size());
    out.push_back(static_cast<char>(num & 0xFF));
    out.push_back(static_cast<char>(num >> 8));
    out.push_back(static_cast<char>(len & 0xFF));
    out.push_back(static_cast<char>(len >> 8));
    out += data;
  };
  auto u16 = [](unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
  rec(0x0009, u16(0x0005) + u16(0x0010));
  rec(0x0042, u16(949));  // the texts' code page (CP949), so that readers decode them
  for (const auto& [k, c] : sheet.cells) {
    if (k.row > 65536 || k.col > kBiff2Cols) continue;  // beyond what a BIFF 2 sheet can address
    const std::string head = u16(static_cast<unsigned>(k.row - 1)) + u16(static_cast<unsigned>(k.col - 1)) + std::string(3, '\0');
    switch (c.kind) {
      case TCell::Empty: break;
      case TCell::Number: {
        std::string v(8, '\0');
        std::memcpy(v.data(), &c.num, 8);
        rec(0x0003, head + v);
        break;
      }
      case TCell::Logical: rec(0x0005, head + std::string{static_cast<char>(c.num != 0), 0}); break;
      case TCell::Text: case TCell::Date: {
        std::string t = kv::sys::Utf8ToCp949(CellText(c));
        if (t.size() > 255) {
          size_t cut = 0;
          for (size_t i = 0; i < t.size();) {
            const size_t n = kv::sys::IsCp949LeadByte(static_cast<unsigned char>(t[i])) ? 2 : 1;
            if (i + n > 255) break;
            i += n;
            cut = i;
          }
          t.resize(cut);
        }
        rec(0x0004, head + static_cast<char>(t.size()) + t);
        break;
      }
    }
  }
  rec(0x000A, {});
  return WriteWhole(path, out, why);
}

}  // namespace kv::ole::xl
