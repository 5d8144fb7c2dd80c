// Table ranges as clipboard text and pasted text back: the exact text of a range (no final line end,
// characters untrimmed, Korean kept), the parse of pasted lines, and the paste's placement, conversions,
// appended records and the numbers that do not fit (refused, never cut).
#include "data/ops/clip_ranges.h"

#include <gtest/gtest.h>

#include "common/globals.h"
#include "data/transfer/import.h"
#include "tests/data/data_test_util.h"
#include "platform/sys/cp949.h"
#include "platform/win/headless.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"

namespace x = kv::xbase;
namespace ops = kv::data::ops;
using x::Value;

namespace {

class ClipRanges : public ::testing::Test {
 protected:
  void SetUp() override { kv::common::NOW_LANG = kv::common::kLangEnglish; }
  void TearDown() override {
    areas.CloseAll();
    kv::common::NOW_LANG = 1;
  }
  // NAME C(6), N N(6,2), K N(3), D date, L logical, M memo; `rows` records. Dates show as MM/DD/YY.
  x::TWorkArea& Table(int rows) {
    x::DbCreate(dir / "C.DBF",
                std::vector<x::TFieldSpec>{{"NAME", 'C', 6, 0}, {"N", 'N', 6, 2}, {"K", 'N', 3, 0}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0}, {"M", 'M', 10, 0}},
                "DBFCDX");
    areas.Use(dir / "C.DBF", "C", true, true, false, "DBFCDX");
    x::TWorkArea& wa = *areas.Current();
    for (int i = 1; i <= rows; ++i) {
      wa.AppendBlank();
      wa.FieldPut(1, Value::Char(i == 2 ? kv::sys::Utf8ToCp949("한글") : "r" + std::to_string(i)));
      wa.FieldPut(2, Value::Num(i + 0.25, 2));
      wa.FieldPut(3, Value::Int(i));
      wa.FieldPut(4, x::CTOD("03/0" + std::to_string(i % 10) + "/2024"));
      wa.FieldPut(5, Value::Logical(i % 2 == 1));
      wa.FieldPut(6, Value::Memo("memo " + std::to_string(i)));
      wa.Unlock();
    }
    wa.GoTop();
    return wa;
  }
  std::string Row(x::TWorkArea& wa, int64_t rec) {
    wa.GoTo(rec);
    return kv::sys::Cp949ToUtf8(ops::RangeText(wa, 1, 6, rec, rec));
  }
  kvdata::TempDir dir;
  x::TWorkAreas areas;
};

TEST_F(ClipRanges, ARangeIsTabSeparatedLinesWithoutAFinalLineEnd) {
  x::TWorkArea& wa = Table(12);
  wa.GoTo(7);
  // An empty date is an empty cell (never "  /  /  "); a name goes without its trailing blanks.
  EXPECT_EQ(ops::RangeText(wa, 2, 4, 10, 12), "10.25\t10\t\r\n11.25\t11\t03/01/24\r\n12.25\t12\t03/02/24");
  EXPECT_EQ(wa.RecNo(), 7) << "the pointer returns";
  EXPECT_EQ(kv::sys::Cp949ToUtf8(ops::RangeText(wa, 1, 6, 2, 3)),
            "한글\t2.25\t2\t03/02/24\t.F.\tmemo 2\r\nr3\t3.25\t3\t03/03/24\t.T.\tmemo 3");
  wa.GoTo(3);
  ASSERT_TRUE(wa.RLock());
  wa.FieldPut(1, Value::Char("  lead"));
  wa.Unlock();
  EXPECT_EQ(ops::RangeText(wa, 1, 1, 3, 3), "  lead") << "leading blanks stay";
}

// A range that is not one is refused with what to correct, in the language in force, and names the entry
// to correct; a range inside the table passes.
TEST(ClipRangeRefusal, SaysWhatToCorrect) {
  struct Case {
    int64_t r1, r2;
    int lang;
    bool first;
    const char* text;  // "" passes
  } cases[] = {
      {61, 6, kv::common::kLangEnglish, false, "The last record (6) comes before the first (61): enter a last record from 61 to 80."},
      {61, 6, 1, false, "마지막 레코드 번호(6)가 첫 레코드 번호(61)보다 작습니다. 61에서 80 사이의 번호를 넣으십시오."},
      {0, 6, kv::common::kLangEnglish, true, "The first record must be from 1 to 80 (it is 0)."},
      {81, 90, 1, true, "첫 레코드 번호는 1에서 80 사이여야 합니다 (입력: 81)."},
      {5, 81, kv::common::kLangEnglish, false, "The last record must be from 5 to 80 (it is 81)."},
      {6, 61, kv::common::kLangEnglish, false, ""},
      {80, 80, 1, false, ""},
  };
  for (const Case& c : cases) {
    kv::common::NOW_LANG = c.lang;
    bool first = !c.first;
    EXPECT_EQ(kv::sys::Cp949ToUtf8(ops::RangeRefusal(c.r1, c.r2, 80, &first)), c.text) << c.r1 << ".." << c.r2;
    EXPECT_EQ(first, c.first) << c.r1 << ".." << c.r2;
  }
  kv::common::NOW_LANG = 1;
}

TEST_F(ClipRanges, PastedLinesAreSplitOnTabsOrBlanks) {
  const struct {
    const char* text;
    std::vector<std::vector<std::string>> lines;
  } cases[] = {
      {"a\tb\tc\r\nd\te", {{"a", "b", "c"}, {"d", "e"}}},
      {"a\tb\n", {{"a", "b"}}},                     // a spreadsheet's final line end
      {"  x y \r\n", {{"x", "y"}}},                 // a blank separates without a Tab
      {"x  y", {{"x", "", "y"}}},                   // each blank ends a cell
      {"x\t\tz", {{"x", "", "z"}}},                 // an empty cell between keeps its place
      {"x\t y \t", {{"x", "y"}}},                   // an empty last cell is dropped
      {"a b\tc d", {{"a b", "c d"}}},               // with a Tab, blanks are part of the cell
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ops::ParseClipText(c.text), c.lines);
  }
}

TEST_F(ClipRanges, APasteFillsFromTheCurrentCellAndAppendsPastTheEnd) {
  x::TWorkArea& wa = Table(3);
  // From the last record, field N on: the first line there, two records appended; cells past the last
  // field dropped. What does not fit its field is refused and listed, the field keeping its value: a number
  // too wide, one with more decimals than the field (12.9 for N(3), -1.239 for N(6,2); 7.50 fits), an
  // impossible date.
  wa.GoTo(3);
  const auto r = ops::PasteCells(
      wa, 2,
      ops::ParseClipText(kv::sys::Utf8ToCp949(
          "7.50\t12.9\t01/02/2020\t.t.\t메모\textra\r\n1234.567\t-5\t13/01/2021\r\n-1.239\t1000\t\t.F.\r\n2.5\t7\t02/30/2021")));
  EXPECT_EQ(r.nWritten, 4);
  EXPECT_EQ(r.nAppended, 3);
  EXPECT_EQ(Row(wa, 3), "r3\t7.50\t3\t01/02/20\t.T.\t메모");
  // Refused numbers of a new record: no value; a logical no cell reached: no value either.
  EXPECT_EQ(Row(wa, 4), "\t\t-5\t\t\t");
  EXPECT_EQ(Row(wa, 5), "\t\t\t\t.F.\t");
  EXPECT_EQ(Row(wa, 6), "\t2.50\t7\t\t\t");
  std::string lost;
  for (const auto& l : r.aLost) lost += l.cField + " " + std::to_string(l.nRec) + " " + l.cText + "|";
  EXPECT_EQ(lost, "K 3 12.9|N 4 1234.567|D 4 13/01/2021|N 5 -1.239|K 5 1000|D 6 02/30/2021|");
  EXPECT_EQ(ops::PasteProblems(r).substr(0, 44), "K, record 3: 12.9 (does not fit the field)\r\n");
  // Text longer than the field is refused too, not cut; an empty table takes one record per line; Korean
  // stays whole.
  areas.CloseAll();
  x::TWorkArea& empty = Table(0);
  const auto e = ops::PasteCells(empty, 1, ops::ParseClipText(kv::sys::Utf8ToCp949("abcdefgh\t1\r\n한글\t2")));
  EXPECT_EQ(e.nAppended, 2);
  EXPECT_EQ(Row(empty, 1).substr(0, 3), "\t1.");
  EXPECT_EQ(Row(empty, 2).substr(0, 9), "한글\t2.");
  ASSERT_EQ(e.aLost.size(), 1u);
  EXPECT_EQ(e.aLost[0].cField + " " + e.aLost[0].cText, "NAME abcdefgh");
}

// An empty cell pasted into a number leaves it without a value, never 0, while a pasted 0 is 0; a number
// without a value copies as an empty cell, so a range copied and pasted back is what it was.
TEST_F(ClipRanges, AnEmptyCellPastesNoValueAndNoValueCopiesEmpty) {
  x::TWorkArea& wa = Table(2);
  wa.GoTo(1);
  const auto r = ops::PasteCells(wa, 2, ops::ParseClipText("\t0\r\n0\t"));
  EXPECT_EQ(r.nWritten, 2);
  EXPECT_TRUE(r.aLost.empty());
  wa.GoTo(1);
  EXPECT_TRUE(wa.FieldBlank(2));
  EXPECT_FALSE(wa.FieldBlank(3));
  const std::string copied = ops::RangeText(wa, 2, 3, 1, 2);
  EXPECT_EQ(copied, "\t0\r\n0.00\t2");
  wa.GoTo(2);
  ASSERT_TRUE(wa.RLock());
  wa.FieldPut(2, Value::Num(9, 2));
  wa.Unlock();
  ops::PasteCells(wa, 2, ops::ParseClipText(copied.substr(0, copied.find('\r'))));
  EXPECT_TRUE(wa.FieldBlank(2)) << "pasted back over a value, the empty cell is no value again";
  EXPECT_EQ(x::STR(wa.FieldGet(3)), "  0");
}

// A text R wrote for NA (NUL bytes) copies as blanks, its stored bytes untouched; a logical stored neither
// true nor false copies as an empty cell, and an empty cell pasted into a logical leaves it so (never .F.).
TEST_F(ClipRanges, NulPaddingCopiesAsBlanksAndABlankLogicalStaysEmpty) {
  x::TWorkArea& wa = Table(2);
  wa.GoTo(1);
  ASSERT_TRUE(wa.RLock());
  wa.FieldPutStored(1, std::string(6, '\0'));
  wa.FieldPutStored(5, "?");
  wa.Unlock();
  EXPECT_EQ(ops::RangeText(wa, 1, 5, 1, 1), "\t1.25\t1\t03/01/24\t");  // blanks, which a name copies without
  std::string_view stored;
  char type = 0;
  ASSERT_TRUE(wa.FieldBytes(1, stored, type));
  EXPECT_EQ(stored, std::string(6, '\0')) << "stored unchanged";
  wa.GoTo(2);
  ops::PasteCells(wa, 4, ops::ParseClipText(ops::RangeText(wa, 4, 6, 1, 1)));
  EXPECT_EQ(ops::RangeText(wa, 4, 6, 2, 2), "03/01/24\t\tmemo 1") << "the empty logical pasted is no value";
}

// Text from the desktop (UTF-8) splits as its CP949 form would, each cell converted alone; the characters CP949 has
// no code for are counted in the cells a paste stores (as "?"), not in cells dropped past the last field nor in
// cells refused, and the paste's note says how many.
TEST_F(ClipRanges, APasteCountsTheCharactersCp949CouldNotKeep) {
  const std::string text =
      "M\u00fc\t1.5\t\t\t\tm\u00e9m\u00f6 \U0001F600 \ud55c\textra\u00fc\r\n"  // 1 + 3 stored, 1 dropped past M
      "abcdefg\u00fc\t2\r\n"                                       // too long for NAME: refused, not counted
      "\u00fc\u00fc";                                                // 2, into a new record
  const ops::TClipCells cells = ops::ParseClipUtf8(text);
  EXPECT_EQ(cells.aLines, ops::ParseClipText(kv::sys::Utf8ToCp949(text)));
  EXPECT_EQ(cells.aUnkept, (std::vector<std::vector<size_t>>{{1, 0, 0, 0, 0, 3, 1}, {1, 0}, {2}}));
  x::TWorkArea& wa = Table(1);
  wa.GoTo(1);
  const auto r = ops::PasteCells(wa, 1, cells);
  EXPECT_EQ(r.nWritten, 3);
  EXPECT_EQ(r.nUnkept, 6);
  EXPECT_EQ(Row(wa, 1), "M?\t1.50\t\t\t\tm?m? ? \ud55c");
  EXPECT_EQ(Row(wa, 3).substr(0, 3), "??\t");
  ASSERT_EQ(r.aLost.size(), 1u);
  EXPECT_EQ(ops::PasteProblems(r), "NAME, record 2: abcdefg? (does not fit the field)\r\n" + kv::data::UnkeptNotice(6) + "\r\n");
  // Text pasted as CP949 counts nothing.
  EXPECT_EQ(ops::PasteCells(wa, 1, ops::ParseClipText("x")).nUnkept, 0);
}

}  // namespace
