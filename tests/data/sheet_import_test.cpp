// The import of a workbook takes its sheet's rows straight from the spreadsheet server: the table is the one
// the sheet's CSV text would give (every cell spelled as the text save spells it), and no text is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/globals.h"
#include "data/transfer/import.h"
#include "platform/ole/xl_book.h"
#include "platform/ole/xl_server.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/xbase/dbf_table.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/strings.h"
#include "tests/data/data_test_util.h"

namespace {

namespace fs = std::filesystem;
namespace x = kv::xbase;
namespace xl = kv::ole::xl;
using kvdata::TempDir;

// An .xlsx whose sheet holds `rows` (its sheetData's markup, a Python expression) and the shared texts
// `shared` (a Python list), with cell formats 1 (a date format) and 2 (a built-in date format). False when
// python3 is not there to write it.
bool MakeXlsx(const std::string& path, const std::string& rows, const std::string& shared = "[]") {
  const std::string script = path + ".py";
  kvdata::WriteAll(
      script,
      "import zipfile\n"
      "from xml.sax.saxutils import escape\n"
      "ns = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'\n"
      "rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'\n"
      "z = zipfile.ZipFile('" + path + "', 'w', zipfile.ZIP_DEFLATED)\n"
      "z.writestr('xl/workbook.xml', '<workbook xmlns=\"%s\" xmlns:r=\"%s\"><sheets><sheet name=\"S\" sheetId=\"1\" "
      "r:id=\"rId1\"/></sheets></workbook>' % (ns, rel))\n"
      "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
      "relationships\"><Relationship Id=\"rId1\" Type=\"%s/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
      "</Relationships>' % rel)\n"
      "z.writestr('xl/sharedStrings.xml', '<sst xmlns=\"%s\">%s</sst>' % (ns, ''.join('<si><t xml:space=\"preserve\">"
      "%s</t></si>' % escape(s) for s in " + shared + ")))\n"
      "z.writestr('xl/styles.xml', '<styleSheet xmlns=\"%s\"><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
      "</numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>' % ns)\n"
      "z.writestr('xl/worksheets/sheet1.xml', '<worksheet xmlns=\"%s\"><sheetData>%s</sheetData></worksheet>' % (ns, " +
          rows + "))\n");
  return std::system(("python3 '" + script + "' 2>/dev/null").c_str()) == 0;
}

// A cell of inline text, of a number (with its format), of a shared text, of a logical, of a formula.
std::string Is(const std::string& ref, const std::string& pyText) {
  return "'<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">' + escape(" + pyText + ") + '</t></is></c>'";
}
std::string Num(const std::string& ref, const std::string& v, int style = 0) {
  return "'<c r=\"" + ref + "\"" + (style ? " s=\"" + std::to_string(style) + "\"" : "") + "><v>" + v + "</v></c>'";
}
std::string Sst(const std::string& ref, int i) { return "'<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(i) + "</v></c>'"; }
std::string Row(int r, const std::vector<std::string>& cells) {
  std::string s = "'<row r=\"" + std::to_string(r) + "\">'";
  for (const std::string& c : cells) s += " + " + c;
  return s + " + '</row>'";
}
std::string Rows(const std::vector<std::string>& rows) {
  std::string s = "''";
  for (const std::string& r : rows) s += " + " + r;
  return s;
}

// BIFF 8 records of a bare workbook stream: the globals (a date format on XF 16, the shared texts, one sheet),
// then the sheet's cell records.
std::string Rec(uint16_t id, const std::string& data) {
  std::string r(4, '\0');
  r[0] = static_cast<char>(id & 0xFF), r[1] = static_cast<char>(id >> 8);
  r[2] = static_cast<char>(data.size() & 0xFF), r[3] = static_cast<char>(data.size() >> 8);
  return r + data;
}
std::string U16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
std::string Text8(const std::string& latin1) { return U16(static_cast<unsigned>(latin1.size())) + '\0' + latin1; }
std::string Cell(unsigned r, unsigned c, unsigned xf) { return U16(r) + U16(c) + U16(xf); }
std::string LabelSst(unsigned r, unsigned c, uint32_t i) { return Rec(0x00FD, Cell(r, c, 15) + U32(i)); }
std::string Number(unsigned r, unsigned c, double v, unsigned xf = 15) {
  std::string d(8, '\0');
  std::memcpy(d.data(), &v, 8);
  return Rec(0x0203, Cell(r, c, xf) + d);
}
std::string MulRk(unsigned r, unsigned c, const std::vector<int>& vs) {
  std::string d = U16(r) + U16(c);
  for (int v : vs) d += U16(15) + U32(static_cast<uint32_t>(v) << 2 | 2);
  return Rec(0x00BD, d + U16(c + static_cast<unsigned>(vs.size()) - 1));
}
std::string Xls(const std::vector<std::string>& shared, const std::string& cells) {
  const std::string bof = U16(0x0600) + U16(5) + std::string(12, '\0');
  std::string globals = Rec(0x0809, bof) + Rec(0x041E, U16(164) + Text8("yyyy-mm-dd"));
  for (int i = 0; i < 17; ++i) globals += Rec(0x00E0, U16(0) + U16(i == 16 ? 164 : 0) + std::string(16, '\0'));
  std::string sst = U32(static_cast<uint32_t>(shared.size())) + U32(static_cast<uint32_t>(shared.size()));
  for (const std::string& s : shared) sst += Text8(s);
  globals += Rec(0x00FC, sst);
  const size_t sheetAt = globals.size() + 4 + 6 + 4 + 4;  // BOUNDSHEET (6 + name), EOF
  globals += Rec(0x0085, U32(static_cast<uint32_t>(sheetAt)) + '\0' + '\0' + std::string("\x02\x00S1", 4)) + Rec(0x000A, "");
  return globals + Rec(0x0809, U16(0x0600) + U16(0x10) + std::string(12, '\0')) + cells + Rec(0x000A, "");
}

// A table whole: its fields, and each record's bytes and memos.
std::string TableText(const std::string& path) {
  x::TWorkAreas areas;
  areas.Use(path, "T", true, true);
  x::TWorkArea& wa = *areas.Current();
  std::string out;
  const int n = wa.FieldCount();
  for (int i = 1; i <= n; ++i) {
    const x::TFieldDesc& f = wa.FieldDescAt(i);
    out += f.name + ":" + f.type + ":" + std::to_string(f.len) + ":" + std::to_string(f.dec) + " ";
  }
  out += "\n";
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) {
    out += std::string(reinterpret_cast<const char*>(wa.RecordBuffer().data()), wa.RecordBuffer().size());
    for (int i = 1; i <= n; ++i)
      if (wa.FieldDescAt(i).type == 'M') out += "|" + wa.FieldGet(i).Str();
    out += "\n";
  }
  return out;
}

class SheetImport : public ::testing::Test {
 protected:
  void SetUp() override {
    xl::RegisterSpreadsheetServer(true);
    xl::SetSpreadsheetViewer("none");
  }
  // The table the workbook's import gives, and the one its sheet's CSV text gives (as the server saves it,
  // to the import's limits): the same, fields, records and notes alike, with names and without.
  void ExpectAsItsText(const std::string& book) {
    for (int firstLine : {1, 2}) {
      SCOPED_TRACE(book + (firstLine == 1 ? " (names)" : " (data)"));
      const kv::data::TImportResult rows = kv::data::EXCEL2DBF(book, dir_ / "rows.dbf", firstLine);
      xl::TBook b;
      std::string why;
      ASSERT_TRUE(xl::ReadBook(book, b, why, true)) << why;
      xl::SetTextSaveLimits({kv::data::kMaxImportFields, kv::data::kMaxImportSheetRowBytes});
      xl::TakeFormulasWithoutValue();
      const bool saved = xl::SaveBook(b, dir_ / "sheet.csv", xl::xlCSV, why);
      xl::SetTextSaveLimits({});
      ASSERT_TRUE(saved) << why;
      kv::data::TImportResult text = kv::data::TXT2DBF(dir_ / "sheet.csv", dir_ / "text.dbf", firstLine);
      if (text.ok) text.cNotice = kv::data::FormulaNotice(xl::TakeFormulasWithoutValue(), text.aStruct);
      ASSERT_TRUE(rows.ok) << rows.cDetail;
      ASSERT_TRUE(text.ok) << text.cDetail;
      EXPECT_EQ(rows.cNotice, text.cNotice);
      EXPECT_EQ(rows.nRecords, text.nRecords);
      EXPECT_EQ(TableText(dir_ / "rows.dbf"), TableText(dir_ / "text.dbf"));
    }
  }
  TempDir dir_;
};

// Texts a text save must quote or keep (blanks and Tabs at their ends, separators, quotes, line breaks of every
// kind, Korean), numbers in every form a sheet writes them, dates by format, logicals, errors and formulas
// with and without their values; rows left out, a first row narrower than the sheet (ending in a number, so
// that only the sheet's width makes it names), one-column sheets with empty rows, cells out of order.
TEST_F(SheetImport, AWorkbookComesInAsItsSheetsTextWould) {
  const std::string texts =
      "['  lead', 'trail  ', '\\ttab', 'in\\tside', 'a,b', 'say \"hi\"', '\"q\"', 'line\\nbreak', 'cr\\rret', "
      "'crlf\\r\\nx', '\\ud55c\\uae00 \\ud14d\\uc2a4\\ud2b8', '\\uc27c\\ud45c,x', '  ', '-', '-5', '.5', '007', "
      "'1-2-3', '2024-01-05', '05/01/2024', 'TRUE', 'f', '.T.', 'x' * 300]";
  const std::vector<std::string> numbers = {"1", "0.1", "-0", "1E+20", "1.5E-7", "123456789012345678", "3.14159",
                                            "-2.5", "0", "100", "1e300", "12345.6789"};
  std::vector<std::string> rows = {Row(1, {Is("A1", "'NAME'"), Is("B1", "'KEPT'"), Is("C1", "'NUM'")})};
  for (int i = 0; i < 24; ++i) {
    const std::string r = std::to_string(i + 2);
    rows.push_back(Row(i + 2, {Sst("A" + r, i), Is("B" + r, "(" + texts + ")[" + std::to_string(i) + "]"),
                               Num("C" + r, numbers[static_cast<size_t>(i) % numbers.size()])}));
  }
  struct TCase {
    const char* name;
    std::string rows, shared;
  };
  const std::vector<TCase> cases = {
      {"texts.xlsx", Rows(rows), texts},
      {"typed.xlsx",
       Rows({Row(1, {Is("A1", "'D'"), Is("B1", "'B'"), Is("C1", "'F'"), Is("D1", "'E'")}),
             Row(2, {Num("A2", "36526", 1), "'<c r=\"B2\" t=\"b\"><v>1</v></c>'", "'<c r=\"C2\"><f>1+1</f></c>'",
                     "'<c r=\"D2\" t=\"e\"><v>#N/A</v></c>'"}),
             Row(3, {Num("A3", "60.5", 2), "'<c r=\"B3\" t=\"b\"><v>0</v></c>'", "'<c r=\"C3\"><f>1+1</f><v>2</v></c>'",
                     "'<c r=\"D3\" t=\"d\"><v>2024-03-15T00:00:00</v></c>'"})}),
       ""},
      {"narrow-first.xlsx", Rows({Row(1, {Is("A1", "'A'"), Num("B1", "7")}),
                                  Row(2, {Is("A2", "'x'"), Num("B2", "1"), Num("C2", "2"), Is("D2", "'z'")})}),
       ""},
      {"gaps.xlsx", Rows({Row(2, {Is("A2", "'a'"), Num("B2", "1")}), Row(5, {Num("E5", "5")})}), ""},
      {"one-column.xlsx",
       Rows({Row(1, {Is("A1", "'N'")}), Row(3, {Is("A3", "'a'")}), Row(4, {Is("A4", "'  '")}), Row(6, {Num("A6", "3")})}),
       ""},
      {"unordered.xlsx", Rows({Row(2, {Is("A2", "'x'"), Num("B2", "1")}), Row(1, {Is("A1", "'H'"), Is("B1", "'I'")}),
                               Row(3, {Num("B3", "2"), Is("A3", "'y'")})}),
       ""},
  };
  for (const TCase& c : cases) {
    if (!MakeXlsx(dir_ / c.name, c.rows, c.shared.empty() ? "[]" : c.shared)) GTEST_SKIP() << "needs python3";
    ExpectAsItsText(dir_ / c.name);
  }
  const std::vector<std::string> shared = {"NAME", "VAL", "  lead", "a,b", "say \"hi\"", "line\nbreak", "\t", "x"};
  struct TXls {
    const char* name;
    std::string cells;
  };
  const std::vector<TXls> books = {
      {"texts.xls", LabelSst(0, 0, 0) + LabelSst(0, 1, 1) + LabelSst(1, 0, 2) + Number(1, 1, 1.25) + LabelSst(2, 0, 3) +
                        Number(2, 1, 36526, 16) + LabelSst(3, 0, 4) + MulRk(3, 1, {7}) + LabelSst(4, 0, 5) +
                        LabelSst(5, 0, 6) + MulRk(5, 1, {-3})},
      {"narrow-first.xls", LabelSst(0, 0, 0) + Number(0, 1, 5) + LabelSst(1, 0, 7) + MulRk(1, 1, {1, 2, 3})},
      {"gaps.xls", LabelSst(1, 0, 7) + MulRk(4, 2, {1, 2})},
      {"one-column.xls", LabelSst(0, 0, 0) + LabelSst(2, 0, 7) + LabelSst(3, 0, 2)},
  };
  for (const TXls& b : books) {
    kvdata::WriteAll(dir_ / b.name, Xls(shared, b.cells));
    ExpectAsItsText(dir_ / b.name);
  }
}

// The sheet's rows come to the import as rows: no text of the sheet is left in the work folder (or the program
// folder), where the import once wrote one whole.
TEST_F(SheetImport, NoTextOfTheSheetIsWritten) {
  kvdata::WriteAll(dir_ / "b.xls", Xls({"N", "x"}, LabelSst(0, 0, 0) + LabelSst(1, 0, 1)));
  const std::string work = kv::sys::WorkFolder();
  const std::string text = (work.empty() ? kv::common::DIRPRG() : work) + "/_tmp_.txt";
  std::remove(text.c_str());
  const kv::data::TImportResult r = kv::data::EXCEL2DBF(dir_ / "b.xls", dir_ / "b.dbf");
  ASSERT_TRUE(r.ok) << r.cDetail;
  EXPECT_EQ(r.nRecords, 1);
  EXPECT_FALSE(fs::exists(text));
  // The rows kept for the import's second walk go with it: the folder holds the workbook and the table alone.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_.Path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"b.dbf", "b.xls"}));
}

// A text the code page has no code for (a German name, an emoji) comes in as "?" for each such character, and the
// import says how many in its closing note, in .xls (8-bit and 16-bit texts) and .xlsx (inline and shared texts)
// alike; the first row's characters count only when it is data (names are made of what they keep).
TEST_F(SheetImport, ItSaysHowManyCharactersTheCodePageCouldNotKeep) {
  struct TCase {
    const char* name;
    std::string xls;       // an .xls's bytes, or
    std::string rows, shared;  // an .xlsx's sheet and shared texts
    int firstLine;
    int64_t unkept;
    std::string firstValue;  // the first record's first field (CP949)
  };
  const std::vector<TCase> cases = {
      {"latin.xls", Xls({"NAME", "M\xFCller", "K\xF6ln"}, LabelSst(0, 0, 0) + LabelSst(1, 0, 1) + LabelSst(2, 0, 2)), "",
       "", 1, 2, "M?ller"},
      {"name-only.xls", Xls({"N\xC4ME", "x"}, LabelSst(0, 0, 0) + LabelSst(1, 0, 1)), "", "", 1, 0, "x"},
      {"name-is-data.xls", Xls({"N\xC4ME", "x"}, LabelSst(0, 0, 0) + LabelSst(1, 0, 1)), "", "", 2, 1, "N?ME"},
      // A LABEL of 16-bit characters: "ü", an emoji (a surrogate pair), "zA".
      {"wide.xls", Xls({"NAME"}, LabelSst(0, 0, 0) + Rec(0x0204, Cell(1, 0, 15) + U16(5) + '\x01' +
                                                                 std::string("\xFC\x00\x3D\xD8\x00\xDE\x7A\x00\x41\x00", 10))),
       "", "", 1, 2, "??zA"},
      {"inline.xlsx", "", Rows({Row(1, {Is("A1", "'NAME'")}), Row(2, {Is("A2", "'M\\u00fcller \\U0001F600'")})}), "[]", 1, 2,
       "M?ller ?"},
      {"shared.xlsx", "", Rows({Row(1, {Sst("A1", 0)}), Row(2, {Sst("A2", 1)}), Row(3, {Sst("A3", 1)})}),
       "['\\u00c9TAT', '\\u00e9t\\u00e9 \\ud55c']", 1, 4, "?t? \xC7\xD1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.xls.empty()) kvdata::WriteAll(dir_ / c.name, c.xls);
    else if (!MakeXlsx(dir_ / c.name, c.rows, c.shared)) GTEST_SKIP() << "needs python3";
    const kv::data::TImportResult r = kv::data::EXCEL2DBF(dir_ / c.name, dir_ / "t.dbf", c.firstLine);
    ASSERT_TRUE(r.ok) << r.cDetail;
    EXPECT_EQ(r.cNotice, kv::data::UnkeptNotice(c.unkept));
    x::TWorkAreas areas;
    areas.Use(dir_ / "t.dbf", "T", true, true);
    areas.Current()->GoTop();
    EXPECT_EQ(x::TRIM(areas.Current()->FieldGet(1).Str()), c.firstValue);
  }
}

// A folder given as the workbook (named like one) is said to be a folder, not a workbook that is missing or
// empty; no table is made.
TEST_F(SheetImport, AFolderGivenAsTheWorkbookIsSaidToBeAFolder) {
  fs::create_directory(dir_ / "BOOK.XLS");
  for (int lang : {kv::common::kLangEnglish, kv::common::kLangKorean}) {
    kv::common::NOW_LANG = lang;
    const kv::data::TImportResult r = kv::data::EXCEL2DBF(dir_ / "BOOK.XLS", dir_ / "book.dbf");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(kv::sys::Cp949ToUtf8(r.cMessage), dir_ / "BOOK.XLS" + (lang == kv::common::kLangEnglish ? " is a folder, not a file."
                                                                                                    : " : 파일이 아니라 폴더입니다."));
  }
  kv::common::NOW_LANG = kv::common::kLangEnglish;
  EXPECT_FALSE(fs::exists(dir_ / "book.dbf"));
}

}  // namespace
