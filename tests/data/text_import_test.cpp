// The text import's table, byte by byte: numbers stored as the value they read as, blank cells left blank,
// dates only where they name a day, and the lines no table could come from refused by their number.
#include <gtest/gtest.h>

#include "common/globals.h"
#include "data/transfer/import.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/dbf_table.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"
#include "tests/data/data_test_util.h"

namespace {

namespace x = kv::xbase;
using kvdata::TempDir;

// The stored bytes of every record's field `pos` (1-based) of the table at `path`.
std::vector<std::string> Stored(const std::string& path, int pos) {
  x::TWorkAreas areas;
  areas.Use(path, "T", true, true);
  x::TWorkArea& wa = *areas.Current();
  const x::TFieldDesc& f = wa.FieldDescAt(pos);
  std::vector<std::string> out;
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1))
    out.emplace_back(reinterpret_cast<const char*>(wa.RecordBuffer().data()) + f.offset, f.len);
  return out;
}

// Each number cell is stored as the table stores VAL of it in the column's field, whatever its form;
// an empty cell stays blank and a zero stays a zero.
TEST(TextImport, NumbersAreStoredAsTheValuesTheyReadAs) {
  TempDir dir;
  // Each column is a file of its own (the widest cell and the most decimals shape the field).
  const std::vector<std::vector<std::string>> columns = {
      {"12", "007", "-0.0", "0", "", ".5", "-.25", "1.", "-3.1", "1.2.3", "-0", "99999999.999"},
      {"1234567890123456", "-1", "0.5", "", "123456789012345"},  // 16 digits: more than a number keeps
  };
  for (const std::vector<std::string>& cells : columns) {
    std::string text = "N\n";
    for (const std::string& c : cells) text += (c.empty() ? "," : c) + "\n";  // a lone comma: an empty cell
    kvdata::WriteAll(dir / "n.csv", text);
    const kv::data::TImportResult r = kv::data::CSV2DBF(dir / "n.csv", dir / "n.dbf", 1);
    ASSERT_TRUE(r.ok) << r.cDetail;
    ASSERT_EQ(r.aStruct[0].type, 'N');
    const int len = r.aStruct[0].len, dec = r.aStruct[0].dec;
    const std::vector<std::string> stored = Stored(dir / "n.dbf", 1);
    ASSERT_EQ(stored.size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::string want =
          cells[i].empty() ? std::string(len, ' ') : x::NumberFieldText(x::VAL(cells[i]).Num(), len, dec);
      EXPECT_EQ(stored[i], want) << "cell \"" << cells[i] << "\"";
    }
  }
}

TEST(TextImport, DatesAreStoredOnlyWhereTheyNameADay) {
  TempDir dir;
  kvdata::WriteAll(dir / "d.csv", "D\n2004-02-29\n2003-02-29\n2004/12/31\n\n0001-01-01\n");
  const kv::data::TImportResult r = kv::data::CSV2DBF(dir / "d.csv", dir / "d.dbf", 1);
  ASSERT_TRUE(r.ok) << r.cDetail;
  ASSERT_EQ(r.aStruct[0].type, 'D');
  EXPECT_EQ(Stored(dir / "d.dbf", 1), (std::vector<std::string>{"20040229", "        ", "20041231", "00010101"}));
}

// A line longer than any record with its memos can come from is refused as soon as that much of it is read,
// a NUL byte (never in a text file) is refused, and so is a quoted text the file never closes (by the line
// that opens it, however many lines were looked at for its end, whatever the separator, line ends or code
// page): each by the line's number, with the import's message and no table.
TEST(TextImport, LinesNoTableCanHoldAreRefusedByTheirNumber) {
  TempDir dir;
  // Lines ended by CR alone are one line: its cells past a table's fields.
  std::string crOnly = "A,B\r";
  for (int i = 0; i < 300; ++i) crOnly += "1,2\r";
  struct TCase {
    std::string text, detail;
  } cases[] = {
      {"A,B\n1,2\n" + std::string(kv::data::kMaxImportLineBytes + 1, 'x') + "\n3,4\n", "line 3 is longer than"},
      {"A,B\n1,2\n" + std::string(kv::data::kMaxImportLineBytes + 1, 'x'), "line 3 is longer than"},  // no line end
      {"A,B\n1,x" + std::string(1, '\0') + "y\n", "line 2 holds a NUL byte"},
      {std::string("A\0B\n1\n", 6), "line 1 holds a NUL byte"},
      {"A,B\n\"never closed,1\n2,3\n", "line 2 opens a quoted text that the file never closes"},
      {"A,B\r\n\"never closed,1\r\n2,3\r\n", "line 2 opens a quoted text"},
      {"A,B\n\"two\nlines\",1\n  \"open,2\n3,4\n", "line 4 opens a quoted text"},  // one closes, the next not
      {"A\n\"x\"\"\ny\n", "line 2 opens a quoted text"},                              // a doubled quote closes nothing
      {"A,B\n1,\"a\"\"\"\n2,\"b\n", "line 3 opens a quoted text"},
      {"A,B\n1,2\n\"open" + std::string(300000, 'x') + "\n" + std::string(200000, 'y'), "line 3 opens a quoted text"},
      {"A,B\n1,2\n\"open,3", "line 3 opens a quoted text"},                        // the last line, no line end
      {"A\tB\n\"open\t1\n2\t3\n", "line 2 opens a quoted text"},                    // Tab-separated
      {"A B\n\"open 1\n2 3\n", "line 2 opens a quoted text"},                          // blank-separated
      {"A,B\n\xEA\xB0\x80,1\n\"\xEA\xB0\x80,2\n3,4\n", "line 3 opens a quoted text"},  // UTF-8, read as CP949
      {"A,B\r\n1,2\n\"open\r\n3,4\n", "line 3 opens a quoted text"},                // line ends mixed
      {"A,B\n\"open,1\n2," + std::string(1, '\0') + "\n", "line 3 holds a NUL byte"},  // inside the open quote
      {"A,B\n1,2\n" + std::string(1, '\0'), "line 3 holds a NUL byte"},                 // the last byte
      {crOnly, "the first line has 302 cells, more fields than a table holds (255)"},
  };
  for (const TCase& c : cases) {
    kvdata::WriteAll(dir / "bad.csv", c.text);
    const kv::data::TImportResult r = kv::data::CSV2DBF(dir / "bad.csv", dir / "bad.dbf", 1);
    EXPECT_FALSE(r.ok) << c.detail;
    EXPECT_EQ(r.cMessage, kv::data::TEXTIMPORTERROR()) << c.detail;
    EXPECT_EQ(r.cDetail.rfind(c.detail, 0), 0u) << r.cDetail;
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.dbf")) << c.detail;
  }
  // A line just within the bound is read (its cell a memo).
  kvdata::WriteAll(dir / "edge.csv", "A\n" + std::string(kv::data::kMaxImportLineBytes, 'x') + "\n");
  const kv::data::TImportResult r = kv::data::CSV2DBF(dir / "edge.csv", dir / "edge.dbf", 1);
  EXPECT_EQ(r.cDetail.find("line"), std::string::npos) << r.cDetail;
}

// A quoted text runs over line ends to its closing quote, wherever on a later line that stands; a doubled
// quote at a line's end stands inside it.
TEST(TextImport, QuotedTextsRunOverLineEnds) {
  TempDir dir;
  const struct {
    std::string text, cell;
  } cases[] = {
      {"A,B\n\"one\ntwo\nthree\",1\n", "one\ntwo\nthree"},
      {"A,B\r\n\"one\r\ntwo\",1\r\n", "one\r\ntwo"},
      {"A,B\n\"a\"\"\nb\",1\n", "a\"\nb"},
      {"A,B\n\"a,\n\"\"b\"\"\n\",1\n", "a,\n\"b\"\n"},
      {"A,B\nx\"y,1\nz\",2\n", ""},  // a quote inside a cell opens nothing: two records
  };
  for (const auto& c : cases) {
    kvdata::WriteAll(dir / "q.csv", c.text);
    const kv::data::TImportResult r = kv::data::CSV2DBF(dir / "q.csv", dir / "q.dbf", 1);
    ASSERT_TRUE(r.ok) << r.cDetail;
    const std::vector<std::string> stored = Stored(dir / "q.dbf", 1);
    if (c.cell.empty()) {
      EXPECT_EQ(stored.size(), 2u) << c.text;
      continue;
    }
    ASSERT_EQ(stored.size(), 1u) << c.text;
    EXPECT_EQ(x::TRIM(stored[0]), c.cell) << c.text;
  }
}

// A number without a digit before its point (".5", "-.5", a cell of points) is stored with a "0" there, and its
// column is made wide enough for it also where the column is only as wide as its values need (past 20 with the
// usual slack): each such file comes in, its values stored as they read.
TEST(TextImport, NumbersWithoutADigitBeforeThePointFitTheirColumn) {
  TempDir dir;
  const std::vector<std::string> files = {
      "N\n-.123456789012345\n",
      "N\n.0000000000000001\n",
      "N\n-.5\n.0000000000000001\n-.\n",
      "N\n.................\n",
      "N\n.5\n-1.25\n",
  };
  for (const std::string& text : files) {
    SCOPED_TRACE(text);
    kvdata::WriteAll(dir / "p.csv", text);
    const kv::data::TImportResult r = kv::data::CSV2DBF(dir / "p.csv", dir / "p.dbf", 1);
    ASSERT_TRUE(r.ok) << r.cDetail;
    ASSERT_EQ(r.aStruct[0].type, 'N');
    const int len = r.aStruct[0].len, dec = r.aStruct[0].dec;
    EXPECT_LE(len, 20);
    std::size_t i = 0;
    const std::vector<std::string> stored = Stored(dir / "p.dbf", 1);
    for (std::size_t from = 2, to; (to = text.find('\n', from)) != std::string::npos; from = to + 1, ++i) {
      ASSERT_LT(i, stored.size());
      EXPECT_EQ(stored[i], x::NumberFieldText(x::VAL(text.substr(from, to - from)).Num(), len, dec));
    }
  }
}

// A UTF-8 text's characters that CP949 has no code for come in as "?", one each, and the import says how many in
// its closing note: those of the records alone (a first line of names is made of what it keeps), in the text
// import and the spreadsheet's text alike, over line ends in a quoted text too; a text in CP949 is taken as it
// stands. The same text laid out in memory (the fuzz target's way) is typed and counted as the import does.
TEST(TextImport, ItSaysHowManyCharactersCp949CouldNotKeep) {
  TempDir dir;
  const struct {
    const char* what;
    std::string text;
    int firstLine;
    bool spreadsheet;
    int64_t unkept;
    std::string firstValue;  // the first record's first field (CP949)
  } cases[] = {
      {"names and records", "NAME,CITY\nM\u00fcller,K\u00f6ln\n\ud55c\uae00,\uc11c\uc6b8\n", 1, false, 2, "M?ller"},
      {"a mark and names of its own", "\xEF\xBB\xBFN\u00c4ME,B\nx,1\n", 1, false, 0, "x"},
      {"the first line as data", "M\u00fcller,1\nx,2\n", 2, false, 1, "M?ller"},
      {"a first line that is no names", "M\u00fcller,2004\nx,2\n", 1, false, 1, "M?ller"},
      {"tabs, an emoji, a real question mark", "A\tB\nwhy? \U0001F600\t1\n", 1, false, 1, "why? ?"},
      {"over line ends", "A,B\n\"\u00e9\n\u00e9\",1\n", 1, true, 2, "?\n?"},
      {"a spreadsheet's text", "A,B\n\"K\u00f6ln, West\",\u00fc\n", 1, true, 2, "K?ln, West"},
      {"CP949 as it stands", "A\n\xC7\xD1\xB1\xDB?\n", 1, false, 0, "\xC7\xD1\xB1\xDB?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto rule = c.spreadsheet ? kv::data::TSplitRule::Excel : kv::data::TSplitRule::Text;
    kvdata::WriteAll(dir / "u.csv", c.text);
    const kv::data::TImportResult r = c.spreadsheet ? kv::data::TXT2DBF(dir / "u.csv", dir / "u.dbf", c.firstLine)
                                                    : kv::data::CSV2DBF(dir / "u.csv", dir / "u.dbf", c.firstLine);
    ASSERT_TRUE(r.ok) << r.cDetail;
    EXPECT_EQ(r.cNotice, kv::data::UnkeptNotice(c.unkept));
    const std::vector<std::string> stored = Stored(dir / "u.dbf", 1);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(x::TRIM(stored[0]), c.firstValue);
    const kv::data::TImportResult m = kv::data::LayOutText(c.text, c.firstLine, rule);
    ASSERT_TRUE(m.ok) << m.cDetail;
    EXPECT_EQ(m.cNotice, r.cNotice);
    EXPECT_EQ(m.nRecords, r.nRecords);
    ASSERT_EQ(m.aStruct.size(), r.aStruct.size());
    for (std::size_t i = 0; i < m.aStruct.size(); ++i) {
      EXPECT_EQ(m.aStruct[i].name, r.aStruct[i].name);
      EXPECT_EQ(m.aStruct[i].type, r.aStruct[i].type);
      EXPECT_EQ(m.aStruct[i].len, r.aStruct[i].len);
      EXPECT_EQ(m.aStruct[i].dec, r.aStruct[i].dec);
    }
  }
}

// The note in both languages, as the exports word their counts.
TEST(TextImport, TheNoteOfCharactersNotKeptInBothLanguages) {
  const struct {
    int64_t n;
    int lang;
    const char* text;
  } cases[] = {
      {0, kv::common::kLangEnglish, ""},
      {1, kv::common::kLangEnglish, "1 character is not in the table's code page (CP949), which cannot hold it: stored as \"?\"."},
      {3, kv::common::kLangEnglish, "3 characters are not in the table's code page (CP949), which cannot hold them: stored as \"?\"."},
      {3, kv::common::kLangKorean, "테이블의 코드 페이지(CP949)에 없는 문자 3개는 테이블에 담을 수 없어 \"?\"로 저장했습니다."},
  };
  for (const auto& c : cases) {
    kv::common::NOW_LANG = c.lang;
    EXPECT_EQ(kv::sys::Cp949ToUtf8(kv::data::UnkeptNotice(c.n)), c.text);
  }
  kv::common::NOW_LANG = kv::common::kLangEnglish;
}

}  // namespace
