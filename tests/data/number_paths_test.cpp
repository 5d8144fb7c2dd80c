// Numbers given as text reach an N field with the digits given, padded to the field's decimals, by every way
// in besides typing (the grid and the record window: dbwindow_edit_test): a paste, Replace with a literal, the
// text import and the workbook import. Never the binary fraction's noise (99.9 in an N(19,14) field was
// 99.90000000000001, 17.12 in an N(19,15) one 17.120000000000001), and every digit of a value at the field's
// full width; a value that does not fit is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "data/ops/bulk_ops.h"
#include "data/ops/clip_ranges.h"
#include "data/transfer/import.h"
#include "tests/data/ops/ops_fixture.h"
#include "platform/ole/xl_server.h"
#include "platform/xbase/dbf_table.h"
#include "platform/xbase/dbf_workarea.h"

namespace {

namespace x = kv::xbase;
namespace ops = kv::data::ops;
namespace xl = kv::ole::xl;
using x::Value;

// The cases: a number's text and the field it goes into, and the field's text afterwards ("": refused).
struct Case {
  int len, dec;
  const char* text;
  const char* stored;
};
const Case kCases[] = {
    {19, 14, "99.9", "  99.90000000000000"},
    {19, 15, "17.12", " 17.120000000000000"},
    {20, 18, "0.000123", "0.000123000000000000"},
    {20, 18, "0.123", "0.123000000000000000"},
    {19, 14, "-99.9", " -99.90000000000000"},
    {19, 15, "-17.12", "-17.120000000000000"},
    {19, 14, "1234.56789012345678", "1234.56789012345678"},
    {19, 14, "-234.56789012345678", "-234.56789012345678"},
    {20, 18, "0.123456789012345678", "0.123456789012345678"},
    {19, 14, "12345.6", ""},  // five whole digits in four places
};

// A number's digits laid out in an N(len, dec) field by hand: the decimals padded with zeros, right-aligned
// ("" when longer than the field).
std::string Laid(std::string text, int len, int dec) {
  const size_t point = text.find('.');
  const int have = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  if (have > dec) return "(" + text + " has more decimals than " + std::to_string(dec) + ")";
  if (dec > 0 && point == std::string::npos) text += '.';
  text.append(static_cast<size_t>(dec - have), '0');
  return static_cast<int>(text.size()) > len ? std::string() : std::string(static_cast<size_t>(len) - text.size(), ' ') + text;
}

class NumberPaths : public kvdata::OpsFixture {
 protected:
  // A table of one field V N(len, dec) and one record holding 1.
  x::TWorkArea& OneField(int len, int dec) {
    const std::string path = dir / "V.DBF";
    areas.CloseAll();
    x::DbCreate(path, std::vector<x::TFieldSpec>{{"V", 'N', len, dec}}, "DBFCDX");
    areas.Use(path, "V", true, false, false, "DBFCDX");
    x::TWorkArea& wa = *areas.Current();
    wa.AppendBlank();
    wa.FieldPut(1, Value::Int(1));
    wa.GoTo(1);
    return wa;
  }
  // The stored text of field `pos` of every record of a table.
  static std::vector<std::string> Stored(const std::string& path, int pos) {
    x::TWorkAreas a;
    a.Use(path, "T", true, true);
    x::TWorkArea& wa = *a.Current();
    const x::TFieldDesc& f = wa.FieldDescAt(pos);
    std::vector<std::string> out;
    for (wa.GoTop(); !wa.Eof(); wa.Skip(1))
      out.emplace_back(reinterpret_cast<const char*>(wa.RecordBuffer().data()) + f.offset, f.len);
    return out;
  }
  static std::string Stored(x::TWorkArea& wa) {
    wa.GoTo(1);
    const x::TFieldDesc& f = wa.FieldDescAt(1);
    return std::string(reinterpret_cast<const char*>(wa.RecordBuffer().data()) + f.offset, f.len);
  }
};

std::string Name(const Case& c) { return std::string(c.text) + " in N(" + std::to_string(c.len) + "," + std::to_string(c.dec) + ")"; }

TEST_F(NumberPaths, APastedNumberKeepsItsDigits) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(Name(c));
    x::TWorkArea& wa = OneField(c.len, c.dec);
    const ops::TPasteResult r = ops::PasteCells(wa, 1, ops::ParseClipText(c.text));
    EXPECT_EQ(Stored(wa), *c.stored ? c.stored : Laid("1", c.len, c.dec));
    EXPECT_EQ(r.aLost.size(), *c.stored ? 0u : 1u) << "a number that does not fit is listed as not pasted";
  }
}

// A field Replace gives a literal (the field wide enough for it: a wider one is widened, not refused).
TEST_F(NumberPaths, ALiteralReplacedKeepsItsDigits) {
  for (const Case& c : kCases) {
    if (!*c.stored) continue;
    SCOPED_TRACE(Name(c));
    x::TWorkArea& wa = OneField(c.len, c.dec);
    const auto r = ops::ReplaceFor(wa, "V", c.text, ops::BulkScope(1, 0, ""));
    ASSERT_TRUE(r.Ok()) << r.cMsg;
    EXPECT_EQ(r.cWidened, "");
    EXPECT_EQ(Stored(*areas.Current()), c.stored);
  }
}

// The text import makes each column's field from its cells (the decimals the most a cell has): each cell is
// stored with its own digits. One column a number, in one line.
TEST_F(NumberPaths, AnImportedNumberKeepsItsDigits) {
  std::string names, line;
  std::vector<std::string> cells;
  for (const Case& c : kCases) {
    names += (cells.empty() ? "" : ",") + std::string("V") + std::to_string(cells.size() + 1);
    line += (cells.empty() ? "" : ",") + std::string(c.text);
    cells.push_back(c.text);
  }
  kvdata::WriteAll(dir / "n.csv", names + "\n" + line + "\n");
  const kv::data::TImportResult r = kv::data::CSV2DBF(dir / "n.csv", dir / "n.dbf", 1);
  ASSERT_TRUE(r.ok) << r.cDetail;
  for (size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(cells[i]);
    ASSERT_EQ(r.aStruct[i].type, 'N');
    EXPECT_EQ(Stored(dir / "n.dbf", static_cast<int>(i) + 1), std::vector<std::string>{Laid(cells[i], r.aStruct[i].len, r.aStruct[i].dec)});
  }
}

// The workbook import: a sheet holds doubles (an .xlsx writes a number's digits, an .xls its binary value),
// and each comes in as its shortest text that reads back as the same double, padded to the column's decimals:
// 12.345678901234567 in a column of 17 decimals is 12.34567890123456700, never the expansion
// 12.34567890123456735, and digits past what a double holds are not the sheet's. One column a number, a
// second number under it in one column. Expected texts: Python's repr of each double.
TEST_F(NumberPaths, AWorkbooksNumberKeepsItsDigits) {
  xl::RegisterSpreadsheetServer(true);
  xl::SetSpreadsheetViewer("none");
  struct Cell {
    double v;
    const char* file;  // as the .xlsx writes it
    const char* text;  // its shortest round-trip text (Python's repr)
  };
  const struct {
    Cell first;
    std::optional<Cell> second;  // in the next row
  } columns[] = {{{99.9, "99.9", "99.9"}, {}},
                 {{17.12, "17.12", "17.12"}, {}},
                 {{-99.9, "-99.9", "-99.9"}, {}},
                 {{0.000123, "0.000123", "0.000123"}, {}},
                 {{0.123, "0.123", "0.123"}, {}},
                 {{0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"}, {}},
                 {{1234.56789012345678, "1234.56789012345678", "1234.567890123457"}, {}},
                 {{0.123456789012345678, "0.123456789012345678", "0.12345678901234568"}, {}},
                 {{12.345678901234567, "12.345678901234567", "12.345678901234567"},
                  Cell{0.12345678901234568, "0.12345678901234568", "0.12345678901234568"}}};
  const unsigned n = static_cast<unsigned>(std::size(columns));
  // The field's texts of a column: its cells laid out in the field the import made, a blank for no cell.
  const auto expected = [&](unsigned i, const kv::data::TImportColumn& f) {
    std::vector<std::string> out = {Laid(columns[i].first.text, f.len, f.dec)};
    out.push_back(columns[i].second ? Laid(columns[i].second->text, f.len, f.dec) : std::string(static_cast<size_t>(f.len), ' '));
    return out;
  };
  const auto column = [](size_t i) { return std::string(1, static_cast<char>('A' + i)); };
  std::string head = "<row r=\"1\">", first = "<row r=\"2\">", second = "<row r=\"3\">";
  for (unsigned i = 0; i < n; ++i) {
    head += "<c r=\"" + column(i) + "1\" t=\"inlineStr\"><is><t>V" + std::to_string(i + 1) + "</t></is></c>";
    first += "<c r=\"" + column(i) + "2\"><v>" + columns[i].first.file + "</v></c>";
    if (columns[i].second) second += "<c r=\"" + column(i) + "3\"><v>" + columns[i].second->file + "</v></c>";
  }
  const std::string rows = head + "</row>" + first + "</row>" + second + "</row>";
  const std::string script =
      "import zipfile\n"
      "ns = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'\n"
      "rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'\n"
      "z = zipfile.ZipFile('" + dir / "b.xlsx" + "', 'w')\n"
      "z.writestr('xl/workbook.xml', '<workbook xmlns=\"%s\" xmlns:r=\"%s\"><sheets><sheet name=\"S\" sheetId=\"1\" "
      "r:id=\"rId1\"/></sheets></workbook>' % (ns, rel))\n"
      "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
      "relationships\"><Relationship Id=\"rId1\" Type=\"%s/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
      "</Relationships>' % rel)\n"
      "z.writestr('xl/worksheets/sheet1.xml', '<worksheet xmlns=\"%s\"><sheetData>" + rows + "</sheetData></worksheet>' % ns)\n";
  kvdata::WriteAll(dir / "b.py", script);
  ASSERT_EQ(std::system(("python3 '" + dir / "b.py" + "'").c_str()), 0);
  {
    const kv::data::TImportResult res = kv::data::EXCEL2DBF(dir / "b.xlsx", dir / "b.dbf");
    ASSERT_TRUE(res.ok) << res.cDetail;
    for (unsigned i = 0; i < n; ++i) {
      SCOPED_TRACE(std::string(".xlsx ") + columns[i].first.file);
      ASSERT_EQ(res.aStruct[i].type, 'N');
      EXPECT_EQ(Stored(dir / "b.dbf", static_cast<int>(i) + 1), expected(i, res.aStruct[i]));
    }
  }
  // The .xls: a bare BIFF8 stream of one sheet, the names in text cells, then the NUMBER records.
  const auto u16 = [](unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
  const auto rec = [&](unsigned id, const std::string& data) { return u16(id) + u16(static_cast<unsigned>(data.size())) + data; };
  const auto cell = [&](unsigned row, unsigned col) { return u16(row) + u16(col) + u16(15); };
  const auto number = [&](unsigned row, unsigned col, double v) {
    std::string bits(8, '\0');
    std::memcpy(bits.data(), &v, 8);
    return rec(0x0203, cell(row, col) + bits);
  };
  std::string sst = u16(n) + u16(0) + u16(n) + u16(0);
  std::string sheet;
  for (unsigned i = 0; i < n; ++i) {
    const std::string name = "V" + std::to_string(i + 1);
    sst += u16(static_cast<unsigned>(name.size())) + std::string(1, '\0') + name;
    sheet += rec(0x00FD, cell(0, i) + u16(i) + u16(0));  // the shared text i
  }
  for (unsigned i = 0; i < n; ++i) sheet += number(1, i, columns[i].first.v);
  for (unsigned i = 0; i < n; ++i)
    if (columns[i].second) sheet += number(2, i, columns[i].second->v);
  const std::string bof = u16(0x0600) + u16(5) + std::string(12, '\0');
  std::string globals = rec(0x0809, bof);
  for (int i = 0; i < 16; ++i) globals += rec(0x00E0, u16(0) + u16(0) + std::string(16, '\0'));
  globals += rec(0x00FC, sst);
  const size_t sheetAt = globals.size() + 4 + 10 + 4;  // BOUNDSHEET (4 + 6 + the name), then EOF
  globals += rec(0x0085, u16(static_cast<unsigned>(sheetAt & 0xFFFF)) + u16(static_cast<unsigned>(sheetAt >> 16)) +
                             std::string(2, '\0') + std::string("\x02\x00S1", 4)) +
             rec(0x000A, "");
  kvdata::WriteAll(dir / "c.xls", globals + rec(0x0809, u16(0x0600) + u16(0x10) + std::string(12, '\0')) + sheet + rec(0x000A, ""));
  const kv::data::TImportResult res = kv::data::EXCEL2DBF(dir / "c.xls", dir / "c.dbf");
  ASSERT_TRUE(res.ok) << res.cDetail;
  for (unsigned i = 0; i < n; ++i) {
    SCOPED_TRACE(std::string(".xls ") + columns[i].first.text);
    ASSERT_EQ(res.aStruct[i].type, 'N');
    EXPECT_EQ(Stored(dir / "c.dbf", static_cast<int>(i) + 1), expected(i, res.aStruct[i]));
  }
}

}  // namespace
