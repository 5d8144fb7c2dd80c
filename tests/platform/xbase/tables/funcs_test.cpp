// The common functions over tables: aliases, table checks and driver choice, field lists and checks,
// whole-record copies, appends with retries, reopen, scratch-table removal and the complete-case
// conditions.
#include <gtest/gtest.h>

#include "platform/sys/cp949.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/error.h"
#include "platform/xbase/settings.h"
#include "table_test_util.h"

using namespace kv::xbase;
using kv::sys::KO;
using kvtest::TempDir;

namespace {

class Funcs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda captures this; restoring the handler in TearDown keeps it from outliving alerts_.
    previous_ = SetTableAlertHandler([this](const TTableAlert& a) { alerts_.push_back(a); });
    DbCreate(dir_ / "T.DBF", {{"NAME", 'C', 8, 0}, {"AGE", 'N', 3, 0}, {"BORN", 'D', 8, 0}, {"NOTE", 'M', 10, 0}},
             "DBFNTX");
  }
  void TearDown() override { SetTableAlertHandler(previous_); }
  TempDir dir_;
  TableAlertFn previous_;
  std::vector<TTableAlert> alerts_;
  ScopedSettings keep_;
};

TEST_F(Funcs, ValidAliasFromFileNames) {
  TWorkAreas areas;
  // A leading digit gets "_" first and the space becomes "_": "_2004_data", which is cut to 8
  // characters, "_2004_da".
  EXPECT_EQ(VALIDALIAS(areas, "2004 data"), "_2004_da");
  // Trimmed, the extension dropped and "-" turned into "_" gives "sales_2024", cut to "sales_20".
  EXPECT_EQ(VALIDALIAS(areas, "  sales-2024.dbf "), "sales_20");
  EXPECT_EQ(VALIDALIAS(areas, "0abc"), "_0abc");  // a leading digit always gets "_", even when VAL() is 0
  // Each byte of the two CP949 characters becomes "_", which gives four.
  EXPECT_EQ(VALIDALIAS(areas, KO("자료")), "____");
  areas.Use(dir_ / "T.DBF", "_2004_da", true);
  areas.Use(dir_ / "T.DBF", "_2004_da1", true);
  areas.Select(1);
  // With "_2004_da" and "_2004_da1" both taken, the suffix counts up to 2; the selected area stays
  // where it was.
  EXPECT_EQ(VALIDALIAS(areas, "2004 data"), "_2004_da2");
  EXPECT_EQ(areas.Selected(), 1);
}

TEST_F(Funcs, IsDbfAndDriverChoice) {
  EXPECT_TRUE(IS_DBF(dir_ / "T.DBF"));
  // ISMEMO gives 1 for a table with a memo field, 0 without one, and -1 when the file is not a
  // table.
  EXPECT_EQ(ISMEMO(dir_ / "T"), 1);
  EXPECT_EQ(GETFILETYPE(dir_ / "T.DBF"), "DBFNTX");
  EXPECT_TRUE(alerts_.empty());

  EXPECT_FALSE(IS_DBF(dir_ / "NONE.DBF"));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(alerts_[0].textEn, dir_ / "NONE.DBF" + " can not be opened.");
  EXPECT_EQ(alerts_[0].titleEn, "File Error #2");

  kvtest::WriteFile(dir_ / "J.DBF", "junk");
  EXPECT_FALSE(IS_DBF(dir_ / "J.DBF"));
  EXPECT_EQ(alerts_.back().textEn, dir_ / "J.DBF" + " is corrupted or is not a valid database file.");
  EXPECT_EQ(alerts_.back().textKo, KO("파일이 깨졌거나 데이터베이스 파일이 아닙니다."));
  EXPECT_EQ(ISMEMO(dir_ / "J.DBF"), -1);

  // With its memo file gone, an intact DBF still fails IS_DBF, yet its driver is still chosen from
  // the header.
  std::remove((dir_ / "T.DBT").c_str());
  EXPECT_FALSE(IS_DBF(dir_ / "T.DBF"));
  EXPECT_EQ(alerts_.back().textEn, "Could not read memo file!");
  EXPECT_EQ(GETFILETYPE(dir_ / "T.DBF"), "DBFNTX");  // by the first byte, 131

  DbCreate(dir_ / "P.DBF", {{"A", 'C', 1, 0}});
  EXPECT_EQ(ISMEMO(dir_ / "P.DBF"), 0);
  // With no side file, the default driver decides; a .cdx found next to the table switches the
  // choice to COMIX.
  Settings().defaultDriver = "DBFCDX";
  EXPECT_EQ(GETFILETYPE(dir_ / "P.DBF"), "DBFCDX");
  kvtest::WriteFile(dir_ / "p.cdx", "");
  EXPECT_EQ(GETFILETYPE(dir_ / "P.DBF"), "COMIX");  // side files found whatever their case

  EXPECT_EQ(MEMOEXTENSION("DBFCDX"), ".FPT");
  EXPECT_EQ(MEMOEXTENSION("comix"), ".FPT");
  EXPECT_EQ(MEMOEXTENSION("SIXNSX"), ".SMT");
  EXPECT_EQ(MEMOEXTENSION("DBFNTX"), ".DBT");
  EXPECT_EQ(MEMOEXTENSION(), ".FPT");
}

TEST_F(Funcs, FieldChecksAndLists) {
  TWorkAreas areas;
  areas.Use(dir_ / "T.DBF");
  TWorkArea* a = areas.Current();
  EXPECT_TRUE(ISFIELDS(*a, "name, age born"));
  EXPECT_FALSE(ISFIELDS(*a, ""));
  // WEIGHTINKILOS does not exist; the alert's title carries the name cut to 10 characters.
  EXPECT_FALSE(ISFIELDS(*a, "NAME,WEIGHTINKILOS", "C"));
  EXPECT_EQ(alerts_.back().textEn, "Field doesn't exist!");
  EXPECT_EQ(alerts_.back().titleEn, "WEIGHTINKI");
  // AGE passes as N, so the alert names NAME, which is C.
  EXPECT_FALSE(ISFIELDS(*a, "AGE NAME", "N"));
  EXPECT_EQ(alerts_.back().textEn, "Incorrect field type!");
  EXPECT_EQ(alerts_.back().titleEn, "NAME");

  EXPECT_EQ(FIELDLIST(*a), (std::vector<std::string>{"NAME", "AGE", "BORN", "NOTE"}));
  // The type filter takes lowercase letters and keeps the fields whose type is in it, in table
  // order.
  EXPECT_EQ(FIELDLIST(*a, "nd"), (std::vector<std::string>{"AGE", "BORN"}));
  EXPECT_EQ(FIELDLIST(*a, "C", false), (std::vector<std::string>{"NAME               C            8"}));
  // The labels replace field names by position, so NOTE, the only memo field, shows as "Remarks".
  EXPECT_EQ(FIELDLIST(*a, "M", true, {"Name", "Age", "Born", "Remarks"}), (std::vector<std::string>{"Remarks"}));
}

TEST_F(Funcs, ScatterGatherAndAppendWithRetries) {
  TWorkAreas areas;
  areas.Use(dir_ / "T.DBF", "A", true, true);
  areas.Use(dir_ / "T.DBF", "B", true, true);
  TWorkArea* b = areas.Current();
  ASSERT_TRUE(KV_APPEND(areas));
  // Two values fill only the first two fields; SCATTER still returns all four, with NAME padded to
  // 8.
  GATHER(*b, Value::Array({Value::Char("KIM"), Value::Int(33)}));
  Value rec = SCATTER(*b);
  ASSERT_EQ(rec.Items().size(), 4u);
  EXPECT_EQ(rec.Items()[0].Str(), "KIM     ");
  EXPECT_EQ(rec.Items()[1].Num(), 33);
  EXPECT_EQ(SCATTER(*b, 2, 2).Items().size(), 1u);
  b->Unlock();

  int waits = 0;
  // The hook replaces the real sleep, so the retries cost no time; the test expects each wait to
  // be 2.
  SleepFn old = SetAppendSleep([&](int s) {
    EXPECT_EQ(s, 2);
    if (++waits == 3) areas.ByAlias("A")->Unlock();  // the other user lets go after three waits
  });
  ASSERT_TRUE(areas.ByAlias("A")->FLock());
  EXPECT_TRUE(KV_APPEND(areas, 2));
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(b->RecNo(), 2);
  b->Unlock();
  ASSERT_TRUE(areas.ByAlias("A")->FLock());
  waits = 0;
  SetAppendSleep([&](int) { ++waits; });
  // While A keeps the file lock, the default append gives up after 19 waits and returns false.
  EXPECT_FALSE(KV_APPEND(areas));
  EXPECT_EQ(waits, 19);
  SetAppendSleep(old);
}

TEST_F(Funcs, CloseReopenPackAndScratchRemoval) {
  TWorkAreas areas;
  areas.Use(dir_ / "T.DBF", "ONE", true);
  areas.Use(dir_ / "T.DBF", "TWO", true);
  EXPECT_FALSE(NETCLOSE(areas, "ONE"));
  EXPECT_EQ(areas.Selected(), 2);
  EXPECT_EQ(areas.AreaOf("ONE"), 0);
  EXPECT_FALSE(NETCLOSE(areas));
  EXPECT_FALSE(areas.Used());

  EXPECT_TRUE(REOPEN(areas, dir_ / "T.DBF", "AGAIN", true));
  TWorkArea* a = areas.Current();
  EXPECT_EQ(a->Alias(), "AGAIN");
  EXPECT_EQ(a->Driver(), "DBFNTX");
  a->AppendBlank();
  a->AppendBlank();
  a->Delete();
  // Of the two blank records, the deleted second one is removed, which leaves one.
  DBPACK(areas);
  EXPECT_EQ(a->LastRec(), 1);
  EXPECT_FALSE(REOPEN(areas, dir_ / "T.DBF", "THIRD", true));  // held exclusively
  areas.CloseAll();

  // DELTEMPDBF deletes the .DBF, the .FPT and even a lowercase .dbt of the same name; each reads
  // back empty afterwards.
  DbCreate(dir_ / "_TMP_001", {{"N", 'M', 10, 0}}, "DBFCDX");
  kvtest::WriteFile(dir_ / "_tmp_001.dbt", "x");
  DELTEMPDBF("_TMP_001", dir_.Path());
  EXPECT_EQ(kvtest::ReadFile(dir_ / "_TMP_001.DBF"), "");
  EXPECT_EQ(kvtest::ReadFile(dir_ / "_TMP_001.FPT"), "");
  EXPECT_EQ(kvtest::ReadFile(dir_ / "_tmp_001.dbt"), "");
}

TEST_F(Funcs, CompleteCaseConditionsAndQueryFile) {
  // Names are trimmed and only the first n are used, joined with .AND.; n = 1 gives just "A<>-9",
  // and n = 0 gives an empty string.
  EXPECT_EQ(SETMISVAL({"A", " B "}, 2, Value::Int(-9)), "A<>-9 .AND. B<>-9");
  EXPECT_EQ(SETMISVAL({"A", " B "}, 1, Value::Int(-9)), "A<>-9");
  EXPECT_EQ(SETMISVAL({"AGE", "WEIGHT"}, 2, Value::Int(0)), "AGE<>0 .AND. WEIGHT<>0");
  EXPECT_EQ(SETMISVAL({}, 0, Value::Int(0)), "");
  EXPECT_EQ(SETMISNUL({"SEX", "GROUP"}, 2), "!Empty(SEX) .AND. !Empty(GROUP)");
  // CR_QFILE creates a three-field table whose first field is FILENAME and whose other two fields
  // are 80 and 255 wide.
  CR_QFILE(dir_ / "Q.DBQ");
  TWorkAreas areas;
  areas.Use(dir_ / "Q.DBQ");
  auto st = areas.Current()->Struct();
  ASSERT_EQ(st.size(), 3u);
  EXPECT_EQ(st[0].name, "FILENAME");
  EXPECT_EQ(st[1].len, 80);
  EXPECT_EQ(st[2].len, 255);
}

}  // namespace
