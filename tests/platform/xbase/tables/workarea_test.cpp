// Work areas: numbers and aliases, navigation and the phantom record, changes, PACK and ZAP, filters
// and LOCATE / CONTINUE.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/settings.h"
#include "table_test_util.h"

using namespace kv::xbase;
using kv::sys::KO;
using kvtest::TempDir;

namespace {

// PEOPLE.DBF: NAME C(10), AGE N(3), AMT N(8,2), BORN D, OK L, NOTE M; 6 records, record 3 deleted.
class People : public ::testing::Test {
 protected:
  // Every test gets a fresh PEOPLE.DBF in its own scratch folder, so a PACK, ZAP or Recall in one
  // test never reaches the next.
  void SetUp() override {
    DbCreate(dir_ / "PEOPLE.DBF",
             {{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}, {"AMT", 'N', 8, 2}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0},
              {"NOTE", 'M', 10, 0}});
    TWorkAreas areas;
    // The fourth argument false opens the table for this process alone; the PACK test shows that
    // the shared form (true) is refused PACK and ZAP.
    areas.Use(dir_ / "PEOPLE.DBF", "", true, false);
    TWorkArea* a = areas.Current();
    // The rows serve later tests: NAME = "KIM" must miss lowercase "kim" (4) but match "KIMURA"
    // (6) as a prefix, and PARK, kim and KIMURA are the only ages over 50.
    struct Row {
      const char* name;
      int age;
      double amt;
      const char* born;
      bool ok;
    } rows[] = {{"KIM", 30, 10.5, "19960101", true},  {"LEE", 45, -2.25, "19810505", false},
                {"PARK", 51, 0, "19750303", true},    {"kim", 60, 100, "", true},
                {"CHOI", 22, 7.75, "20040229", false}, {"KIMURA", 70, 1, "19560606", true}};
    for (const auto& r : rows) {
      // AppendBlank leaves the area on the new record, so the puts below fill it; ASSERT ends
      // SetUp at the first failed append.
      ASSERT_TRUE(a->AppendBlank());
      a->FieldPutByName("NAME", Value::Char(r.name));
      a->FieldPutByName("AGE", Value::Int(r.age));
      a->FieldPutByName("AMT", Value::Num(r.amt, 2));
      a->FieldPutByName("BORN", STOD(r.born));
      a->FieldPutByName("OK", Value::Logical(r.ok));
    }
    a->GoTo(3);
    a->Delete();
  }
  // Walk goes GoTop, then Skip(1) until Eof, so it lists exactly the records the filter and SET
  // DELETED let through, e.g. 1, 2, 4, 5, 6 with deleted on.
  std::vector<int64_t> Walk(TWorkArea* a) {
    std::vector<int64_t> out;
    for (a->GoTop(); !a->Eof(); a->Skip(1)) out.push_back(a->RecNo());
    return out;
  }
  TempDir dir_;
  ScopedSettings keep_;
};

TEST_F(People, AreasAliasesAndSelection) {
  TWorkAreas areas;
  EXPECT_FALSE(areas.Used());
  areas.Use(dir_ / "people", "", true);  // no extension, any case
  EXPECT_EQ(areas.Selected(), 1);
  EXPECT_EQ(areas.Current()->Alias(), "PEOPLE");
  areas.Use(dir_ / "PEOPLE.DBF", "p2", true);  // the same file again, in a second area
  EXPECT_EQ(areas.Selected(), 2);
  EXPECT_EQ(areas.AreaOf("P2"), 2);
  EXPECT_TRUE(areas.Select("people"));
  EXPECT_EQ(areas.Selected(), 1);
  EXPECT_FALSE(areas.Select("nothere"));
  EXPECT_EQ(areas.Selected(), 1);
  EXPECT_EQ(areas.Select(0), 3);  // the lowest free area
  EXPECT_FALSE(areas.Used());
  EXPECT_THROW(areas.Use(dir_ / "PEOPLE.DBF", "P2"), KvError);      // alias taken
  EXPECT_THROW(areas.Use(dir_ / "PEOPLE.DBF", "2BAD"), KvError);    // not an alias
  EXPECT_THROW(areas.Use(dir_ / "NONE.DBF", "X"), KvError);
  EXPECT_FALSE(areas.Used());
  // Closing area 1 frees its alias and makes it the lowest free area again while area 2 stays
  // open.
  areas.CloseArea(1);
  EXPECT_EQ(areas.AreaOf("PEOPLE"), 0);
  EXPECT_EQ(areas.FreeArea(), 1);
  areas.CloseAll();
  EXPECT_EQ(areas.FreeArea(), 1);
  EXPECT_EQ(areas.AreaOf("P2"), 0);
}

TEST_F(People, NavigationBofEofAndThePhantomRecord) {
  // With SET DELETED off, deleted record 3 counts in every move below.
  Settings().deleted = false;
  TWorkAreas areas;
  areas.Use(dir_ / "PEOPLE.DBF");
  TWorkArea* a = areas.Current();
  EXPECT_EQ(a->RecNo(), 1);
  EXPECT_FALSE(a->Bof());
  a->Skip(-1);
  EXPECT_TRUE(a->Bof());
  EXPECT_EQ(a->RecNo(), 1);
  a->GoBottom();
  EXPECT_EQ(a->RecNo(), 6);
  // One step past the last record lands on the phantom record, number LastRec() + 1 = 7.
  a->Skip(1);
  EXPECT_TRUE(a->Eof());
  EXPECT_EQ(a->RecNo(), 7);
  a->Skip(-1);
  EXPECT_EQ(a->RecNo(), 6);
  a->Skip(-3);
  EXPECT_EQ(a->RecNo(), 3);
  a->Skip(10);
  EXPECT_TRUE(a->Eof());
  a->GoTo(0);
  EXPECT_TRUE(a->Eof());
  EXPECT_EQ(a->RecNo(), 7);
  // The phantom record gives each field its empty value: a blank C(10), zero, N(8,2) still with 2
  // decimals, Julian day 0, false and an empty memo.
  EXPECT_EQ(a->FieldGetByName("NAME").Str(), std::string(10, ' '));
  EXPECT_EQ(a->FieldGetByName("AGE").Num(), 0);
  EXPECT_EQ(a->FieldGetByName("AMT").Dec(), 2);
  EXPECT_EQ(a->FieldGetByName("BORN").Julian(), 0);
  EXPECT_FALSE(a->FieldGetByName("OK").Bool());
  EXPECT_EQ(a->FieldGetByName("NOTE").Str(), "");
  EXPECT_FALSE(a->Deleted());
  a->GoTo(4);
  EXPECT_EQ(a->FieldGetByName("NAME").Str(), "kim       ");
  EXPECT_EQ(a->FieldName(2), "AGE");
  EXPECT_EQ(a->FieldName(9), "");
  EXPECT_EQ(a->FieldPos(" born "), 4);
  EXPECT_EQ(a->FieldCount(), 6);
  EXPECT_THROW(a->FieldGetByName("NOPE"), KvError);
}

TEST_F(People, SetDeletedHidesAndRecallShows) {
  TWorkAreas areas;
  areas.Use(dir_ / "PEOPLE.DBF", "", true, false);
  TWorkArea* a = areas.Current();
  Settings().deleted = false;
  EXPECT_EQ(Walk(a), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
  Settings().deleted = true;
  EXPECT_EQ(Walk(a), (std::vector<int64_t>{1, 2, 4, 5, 6}));
  a->GoTo(3);
  EXPECT_TRUE(a->Deleted());
  a->Recall();
  EXPECT_EQ(Walk(a), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
  // With records 1 and 6 deleted and hidden, GoTop and GoBottom both move inward, to 2 and 5.
  a->GoTo(1);
  a->Delete();
  a->GoTo(6);
  a->Delete();
  a->GoTop();
  EXPECT_EQ(a->RecNo(), 2);
  a->GoBottom();
  EXPECT_EQ(a->RecNo(), 5);
}

TEST_F(People, PackKeepsLiveRecordsAndReplacesTheFileWhole) {
  TWorkAreas areas;
  areas.Use(dir_ / "PEOPLE.DBF", "", true, true);  // shared: refused
  EXPECT_THROW(areas.Current()->Pack(), KvError);
  EXPECT_THROW(areas.Current()->Zap(), KvError);
  areas.CloseAll();
  struct stat before {};
  ::stat((dir_ / "PEOPLE.DBF").c_str(), &before);
  areas.Use(dir_ / "PEOPLE.DBF", "", true, false);
  TWorkArea* a = areas.Current();
  // A memo on record 4 must follow it when PACK moves it up to number 3.
  a->GoTo(4);
  a->FieldPutByName("NOTE", Value::Memo("memo of kim"));
  a->Pack();
  // Only deleted record 3 is dropped: 6 - 1 = 5 records, and the area is left on record 1.
  EXPECT_EQ(a->LastRec(), 5);
  EXPECT_EQ(a->RecNo(), 1);
  a->GoTo(3);
  EXPECT_EQ(a->FieldGetByName("NAME").Str(), "kim       ");
  EXPECT_EQ(a->FieldGetByName("NOTE").Str(), "memo of kim");
  struct stat after {};
  ::stat((dir_ / "PEOPLE.DBF").c_str(), &after);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old one
  TWorkAreas other;
  EXPECT_THROW(other.Use(dir_ / "PEOPLE.DBF", "X", true, true), KvError);  // still ours alone
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_.Path())) (void)e, ++files;
  EXPECT_EQ(files, 2u);  // PEOPLE.DBF and PEOPLE.FPT, no scratch file left behind
  // ZAP empties the table: Eof and Bof are both set, and the next append is record 1 again.
  a->Zap();
  EXPECT_EQ(a->LastRec(), 0);
  EXPECT_TRUE(a->Eof());
  EXPECT_TRUE(a->Bof());
  EXPECT_TRUE(a->AppendBlank());
  EXPECT_EQ(a->RecNo(), 1);
}

TEST_F(People, FilterWithNonExactComparison) {
  Settings().deleted = true;
  Settings().exact = true;  // the global setting stays on; the filter compares non-exactly
  TWorkAreas areas;
  areas.Use(dir_ / "PEOPLE.DBF");
  TWorkArea* a = areas.Current();
  a->SetFilter("NAME = \"KIM\"");
  // Non-exact comparison matches "KIM" against the start of the field: records 1 and 6 pass,
  // lowercase 4 does not, and deleted 3 is hidden.
  EXPECT_EQ(Walk(a), (std::vector<int64_t>{1, 6}));
  a->GoBottom();
  EXPECT_EQ(a->RecNo(), 6);
  // Skipping back from 6 jumps over every record the filter rejects, straight to 1.
  a->Skip(-1);
  EXPECT_EQ(a->RecNo(), 1);
  a->SetFilter("AGE > 100");
  a->GoTop();
  EXPECT_TRUE(a->Eof());
  EXPECT_TRUE(a->Bof());
  // Bad text is rejected when SetFilter is called, both for syntax and for an unknown field.
  EXPECT_THROW(a->SetFilter("AGE >"), KvError);
  EXPECT_EQ(a->FilterText(), "AGE > 100");  // the old filter stays
  EXPECT_THROW(a->SetFilter("NOSUCHFIELD = 1"), KvError);
  // An empty text clears the filter; the deleted record stays hidden, leaving five.
  a->SetFilter("");
  EXPECT_EQ(Walk(a).size(), 5u);
}

TEST_F(People, LocateAndContinueAreKeptPerArea) {
  Settings().deleted = true;
  TWorkAreas areas;
  areas.Use(dir_ / "PEOPLE.DBF", "A1", true);
  areas.Use(dir_ / "PEOPLE.DBF", "A2", true);
  TWorkArea* a1 = areas.Area(1);
  TWorkArea* a2 = areas.Area(2);
  // OK is true for records 1, 3, 4 and 6; with 3 deleted, a1 finds 1 and CONTINUE then finds 4,
  // while a2 keeps its own AGE > 50 search.
  EXPECT_TRUE(a1->Locate("OK"));
  EXPECT_EQ(a1->RecNo(), 1);
  EXPECT_TRUE(a2->Locate("AGE > 50"));
  EXPECT_EQ(a2->RecNo(), 4);  // 3 (PARK, 51) is deleted
  EXPECT_TRUE(a1->Continue());
  EXPECT_EQ(a1->RecNo(), 4);
  EXPECT_TRUE(a2->Continue());
  EXPECT_EQ(a2->RecNo(), 6);
  // After record 6 no live record has AGE > 50, so a2 ends at Eof with Found false, while a1's
  // Found is unchanged.
  EXPECT_FALSE(a2->Continue());
  EXPECT_TRUE(a2->Eof());
  EXPECT_FALSE(a2->Found());
  EXPECT_TRUE(a1->Found());
  a1->GoTo(2);
  // From record 2: record 2 (45) passes WHILE but not FOR, deleted 3 is skipped, and 4 (60) fails
  // AGE < 55, ending the search unfound.
  EXPECT_FALSE(a1->Locate("AGE > 50", "AGE < 55", true));  // WHILE stops at record 4
  EXPECT_EQ(a1->RecNo(), 4);
  // $ tests containment; the first live NAME containing CHO is CHOI, record 5.
  EXPECT_TRUE(a1->Locate("\"" + KO("김").substr(0, 0) + "CHO\" $ NAME"));
  EXPECT_EQ(a1->RecNo(), 5);
}

}  // namespace
