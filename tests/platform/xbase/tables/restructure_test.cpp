// Restructuring a table (DbRestructure) on NTX and CDX tables with memos and an index on NAME: each change
// keeps every value that fits its new field and lists those that do not, memos stay with their records,
// the index agrees with the new table, and a refused structure leaves the files as they were.
#include "platform/xbase/dbf_restructure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/xbase/error.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "table_test_util.h"

using namespace kv::xbase;

namespace {

// Reads the whole file as raw bytes, so a refused restructure can be checked against the file
// exactly as it was before.
std::string Bytes(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// T: NAME C(6), AMT C(8) holding numbers as text (one holds a word), QTY N(6,2), NOTE memo; an index on
// NAME (the structural CDX, or NAME.NTX).
std::string MakeTable(const std::string& dir, const std::string& driver) {
  const std::string path = dir + "/T.DBF";
  DbCreate(path, std::vector<TFieldSpec>{{"NAME", 'C', 6, 0}, {"AMT", 'C', 8, 0}, {"QTY", 'N', 6, 2}, {"NOTE", 'M', 10, 0}},
           driver);
  TWorkAreas areas;
  // The table is filled and indexed while open in this one area; destroying `areas` at the end of
  // the function closes it before the tests reopen it.
  areas.Use(path, "T", false, false, false, driver);
  TWorkArea* a = areas.Current();
  const struct {
    const char* name;
    const char* amt;
    double qty;
  } rows[] = {{"pear", "12.50", 1.5}, {"apple", "7", 123.25}, {"fig", "n/a", 2}, {"date", "", 999.99}};
  for (const auto& r : rows) {
    a->AppendBlank();
    a->FieldPut(1, Value::Char(r.name));
    a->FieldPut(2, Value::Char(r.amt));
    a->FieldPut(3, Value::Num(r.qty, 2));
    // Rows with QTY over 100 (apple, date) get 600 dots appended, so their memos are far longer
    // than 12 characters and cannot become C(12).
    a->FieldPut(4, Value::Memo(std::string("memo of ") + r.name + std::string(r.qty > 100 ? 600 : 0, '.')));
  }
  TIndexCreate spec;
  // DBFNTX keeps the NAME order in its own NAME.NTX; DBFCDX puts it in the structural T.CDX beside
  // the table.
  spec.bag = driver == "DBFNTX" ? dir + "/NAME.NTX" : dir + "/T.CDX";
  spec.key = "NAME";
  OrdCreate(*a, spec);
  return path;
}

// Every record as "FIELD=value;..." (values trimmed, memos by their first 12 characters) in natural order,
// then the names in index order.
std::vector<std::string> Rows(TWorkArea& a) {
  std::vector<std::string> out;
  // The focused order's name is saved before switching to order 0, so the first walk runs in
  // record-number order and the index walk below can restore the focus; an area with no focus
  // gives an empty name and no order line.
  const std::string focus = OrdName(a, 0);
  OrdSetFocus(a, 0);
  for (a.GoTop(); !a.Eof(); a.Skip(1)) {
    std::string row;
    for (int i = 1; i <= a.FieldCount(); ++i) {
      Value v = a.FieldGet(i);
      // Numbers go through STR and are trimmed, logicals become T or F, and everything else is
      // trimmed text; the later substr(0, 12) cuts long memos to their first 12 characters.
      std::string t = v.IsNum() ? ALLTRIM(STR(v)) : v.IsLogical() ? std::string(v.Bool() ? "T" : "F") : ALLTRIM(v.Str());
      row += a.FieldName(i) + "=" + t.substr(0, 12) + ";";
    }
    out.push_back(row);
  }
  if (!focus.empty()) {
    OrdSetFocus(a, focus);
    std::string order;
    // NAME is looked up by name because its position varies with the case; the renaming case moves
    // it to field 2.
    for (a.GoTop(); !a.Eof(); a.Skip(1)) order += ALLTRIM(a.FieldGet(a.FieldPos("NAME")).Str()) + " ";
    out.push_back(order);
  }
  return out;
}

// `from` gives, for each new field, the 1-based position of the old field it is filled from, or 0
// for a new blank field; in the renaming case {4, 1, 0, 2} fills MEMO from NOTE, NEW blank and
// PRICE from AMT.
struct Case {
  const char* what;
  std::vector<TFieldSpec> fields;
  std::vector<int> from;
  std::vector<std::string> rows;
  std::vector<std::string> lost;  // "FIELD#rec=text"
};

// Every case keeps NAME, so the index order is the same sorted list each time.
const std::string kOrder = "apple date fig pear ";

std::vector<Case> Cases() {
  const TFieldSpec name{"NAME", 'C', 6, 0}, amt{"AMT", 'C', 8, 0}, qty{"QTY", 'N', 6, 2}, note{"NOTE", 'M', 10, 0};
  return {
      {"C to N: numbers kept, the word listed",
       {name, {"AMT", 'N', 8, 2}, qty, note},
       {1, 2, 3, 4},
       {"NAME=pear;AMT=12.50;QTY=1.50;NOTE=memo of pear;", "NAME=apple;AMT=7.00;QTY=123.25;NOTE=memo of appl;",
        "NAME=fig;AMT=0.00;QTY=2.00;NOTE=memo of fig;", "NAME=date;AMT=0.00;QTY=999.99;NOTE=memo of date;", kOrder},
       {"AMT#3=n/a"}},
      {"N widened",
       {name, amt, {"QTY", 'N', 10, 3}, note},
       {1, 2, 3, 4},
       {"NAME=pear;AMT=12.50;QTY=1.500;NOTE=memo of pear;", "NAME=apple;AMT=7;QTY=123.250;NOTE=memo of appl;",
        "NAME=fig;AMT=n/a;QTY=2.000;NOTE=memo of fig;", "NAME=date;AMT=;QTY=999.990;NOTE=memo of date;", kOrder},
       {}},
      {"N narrowed: what no longer fits is listed",
       {name, amt, {"QTY", 'N', 5, 2}, note},
       {1, 2, 3, 4},
       {"NAME=pear;AMT=12.50;QTY=1.50;NOTE=memo of pear;", "NAME=apple;AMT=7;QTY=0.00;NOTE=memo of appl;",
        "NAME=fig;AMT=n/a;QTY=2.00;NOTE=memo of fig;", "NAME=date;AMT=;QTY=0.00;NOTE=memo of date;", kOrder},
       {"QTY#2=123.25", "QTY#4=999.99"}},
      {"renamed, inserted, moved and dropped at once",
       {{"MEMO", 'M', 10, 0}, name, {"NEW", 'L', 1, 0}, {"PRICE", 'C', 8, 0}},
       {4, 1, 0, 2},
       {"MEMO=memo of pear;NAME=pear;NEW=F;PRICE=12.50;", "MEMO=memo of appl;NAME=apple;NEW=F;PRICE=7;",
        "MEMO=memo of fig;NAME=fig;NEW=F;PRICE=n/a;", "MEMO=memo of date;NAME=date;NEW=F;PRICE=;", kOrder},
       {}},
      {"N to C, memo to C: texts that fit",
       {name, {"QTY", 'C', 6, 0}, {"NOTE", 'C', 12, 0}},
       {1, 3, 4},
       {"NAME=pear;QTY=1.50;NOTE=memo of pear;", "NAME=apple;QTY=123.25;NOTE=;", "NAME=fig;QTY=2.00;NOTE=memo of fig;",
        "NAME=date;QTY=999.99;NOTE=;", kOrder},
       {"NOTE#2=memo of apple" + std::string(600, '.'), "NOTE#4=memo of date" + std::string(600, '.')}},
  };
}

class Restructure : public ::testing::TestWithParam<const char*> {};

TEST_P(Restructure, KeepsWhatFitsAndListsTheRest) {
  const std::string driver = GetParam();
  // Each case gets a fresh directory and table, so no case sees what an earlier restructure left
  // behind.
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    kvtest::TempDir dir;
    const std::string path = MakeTable(dir.Path(), driver);
    TWorkAreas areas;
    areas.Use(path, "T", false, false, false, driver);
    // Only the NTX order is added by hand; for DBFCDX the test relies on the structural T.CDX
    // opening with the table.
    if (driver == "DBFNTX") OrdListAdd(*areas.Current(), dir.Path() + "/NAME.NTX");
    // Order 1 is focused so the restructure runs with an open index, which must match the new
    // table afterwards.
    OrdSetFocus(*areas.Current(), 1);
    TRestructured r = DbRestructure(*areas.Current(), c.fields, c.from);
    EXPECT_EQ(r.records, 4u);
    std::vector<std::string> lost;
    for (const auto& l : r.lost) lost.push_back(l.field + "#" + std::to_string(l.recno) + "=" + l.text);
    EXPECT_EQ(lost, c.lost);
    // DbRestructure leaves the area open on the new table, and it must read the same as the files
    // read afresh below.
    EXPECT_EQ(Rows(*areas.Current()), c.rows) << "in the area left open";
    areas.CloseAll();
    // Read again from the files, as another program would open them.
    TWorkAreas again;
    again.Use(path, "T", false, true, true, driver);
    if (driver == "DBFNTX") OrdListAdd(*again.Current(), dir.Path() + "/NAME.NTX");
    OrdSetFocus(*again.Current(), 1);
    EXPECT_EQ(Rows(*again.Current()), c.rows) << "from the files";
    // No scratch file with "_kvtmp_" in its name may remain, whether the restructure succeeds or
    // fails.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      EXPECT_EQ(e.path().filename().string().find("_kvtmp_"), std::string::npos) << e.path();
  }
}

TEST_P(Restructure, ARefusedStructureOrASharedTableChangesNothing) {
  const std::string driver = GetParam();
  kvtest::TempDir dir;
  const std::string path = MakeTable(dir.Path(), driver);
  const std::string before = Bytes(path);
  const struct {
    std::vector<TFieldSpec> fields;
    const char* why;
  } bad[] = {
      {{{"1ST", 'C', 5, 0}}, "a digit first"},
      {{{"NAME", 'C', 5, 0}, {"name", 'N', 3, 0}}, "a duplicate name"},
      {{{"BIG", 'N', 300, 0}}, "a width beyond the type's limit"},
      {{{"LONG", 'C', 70000, 0}}, "a width beyond the type's limit"},
      {{}, "no field"},
  };
  TWorkAreas areas;
  areas.Use(path, "T", false, false, false, driver);
  for (const auto& b : bad) {
    SCOPED_TRACE(b.why);
    // Every `from` entry is 0, so no old data is involved; the structure alone must be refused,
    // and the area must stay in use.
    EXPECT_THROW(DbRestructure(*areas.Current(), b.fields, std::vector<int>(b.fields.size(), 0)), KvError);
    EXPECT_TRUE(areas.Current()->Used());
  }
  areas.CloseAll();
  // Reopened in the mode whose refusal below is labelled shared use; even a valid one-field
  // structure must throw there.
  areas.Use(path, "T", false, true, false, driver);
  EXPECT_THROW(DbRestructure(*areas.Current(), {{"X", 'C', 1, 0}}, {1}), KvError) << "shared use";
  areas.CloseAll();
  // Neither the refused structures nor the shared-use refusal may change a byte of T.DBF.
  EXPECT_EQ(Bytes(path), before);
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(e.path().filename().string().find("_kvtmp_"), std::string::npos) << e.path();
}

// Each TEST_P above runs once for DBFNTX and once for DBFCDX.
INSTANTIATE_TEST_SUITE_P(Drivers, Restructure, ::testing::Values("DBFNTX", "DBFCDX"));

}  // namespace
