// Reading tables written by another xBase runtime: every record and memo of T1 (FPT), T2 (DBT) and T3
// against that runtime's own dump, the long character field of T4, and the Visual FoxPro types of T5.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/settings.h"
#include "table_test_util.h"

using namespace kv::xbase;
using kvtest::TempDir;

namespace {

// Checks our reader against tables another xBase runtime wrote, one fixture file per test, each
// copied into a fresh temporary directory before it is opened. ReadDump turns that runtime's CSV
// dump into DumpRow values, one per record in file order. The parameterized test then walks the
// whole table with Skip and compares each visited record with the dump row at the same position,
// so the walk and the dump have to stay in step. The remaining tests open T2, T4 or T5 on their
// own and check deletion filtering, a 300-byte character field and Visual FoxPro field types and
// nulls.
struct DumpRow {
  int recno;
  bool deleted;
  std::string name;
  double age, amt;
  std::string born;
  bool ok;
  size_t noteLen;
  std::string note;
};

std::vector<DumpRow> ReadDump(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::getline(in, line);  // header
  std::vector<DumpRow> rows;
  while (std::getline(in, line)) {
    auto f = kvtest::SplitDumpLine(line);
    // Short lines are dropped without a word; the 3000-row check below is what catches a lost row.
    if (f.size() < 10) continue;
    // Column 2 is never read; NAME comes hex-encoded in column 3 and NOTE escaped in column 9, so
    // neither loses its bytes in the CSV.
    rows.push_back({std::stoi(f[0]), f[1] == "1", kvtest::FromHex(f[3]), std::stod(f[4]), std::stod(f[5]), f[6],
                    f[7] == "T", std::stoul(f[8]), kvtest::Unescape(f[9])});
  }
  return rows;
}

class FixtureTables : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(FixtureTables, EveryRecordMatchesTheWritersDump) {
  TempDir dir;
  const auto& files = GetParam();
  for (const auto& f : files) ASSERT_TRUE(kvtest::CopyFixture(f, dir.Path())) << f;
  // All three parameters are checked against T1.csv, so T2 and T3 must hold the same records as
  // T1.
  auto rows = ReadDump(kvtest::SharedXbaseFixtures() + "/T1.csv");
  ASSERT_EQ(rows.size(), 3000u);

  ScopedSettings keep;
  // With deleted records shown, Skip visits every record, so the i-th record visited lines up with
  // dump row i.
  Settings().deleted = false;
  TWorkAreas areas;
  areas.Use(dir / files[0], "", true, true, true);
  TWorkArea* a = areas.Current();
  ASSERT_EQ(a->LastRec(), 3000);
  ASSERT_EQ(a->FieldCount(), 6);
  int name = a->FieldPos("name"), age = a->FieldPos("AGE"), amt = a->FieldPos("AMT"), born = a->FieldPos("BORN"),
      ok = a->FieldPos("OK"), note = a->FieldPos("NOTE");
  a->GoTop();
  size_t i = 0;
  // rows.at throws if more than 3000 records are visited; the check after the loop catches fewer.
  for (; !a->Eof(); a->Skip(1), ++i) {
    const DumpRow& r = rows.at(i);
    SCOPED_TRACE("record " + std::to_string(r.recno));
    // An assertion here ends the walk at the first misaligned record instead of reporting every
    // later one.
    ASSERT_EQ(a->RecNo(), r.recno);
    EXPECT_EQ(a->Deleted(), r.deleted);
    EXPECT_EQ(a->FieldGet(name).Str(), r.name);
    EXPECT_EQ(a->FieldGet(age).Num(), r.age);
    EXPECT_NEAR(a->FieldGet(amt).Num(), r.amt, 0.001);
    EXPECT_EQ(a->FieldGet(amt).Dec(), 2);
    // An empty date in the dump stands for eight spaces, the DTOS form of an empty date.
    EXPECT_EQ(DTOS(a->FieldGet(born)), r.born.empty() ? std::string(8, ' ') : r.born);
    EXPECT_EQ(a->FieldGet(ok).Bool(), r.ok);
    Value m = a->FieldGet(note);
    EXPECT_TRUE(m.IsMemo());
    // The length is checked on its own so a memo cut short shows as a size mismatch.
    EXPECT_EQ(m.Str().size(), r.noteLen);
    EXPECT_EQ(m.Str(), r.note);
  }
  EXPECT_EQ(i, 3000u);
}

INSTANTIATE_TEST_SUITE_P(BothMemoFormats, FixtureTables,
                         ::testing::Values(std::vector<std::string>{"T1.DBF", "T1.FPT"},
                                           std::vector<std::string>{"T2.DBF", "T2.DBT"},
                                           std::vector<std::string>{"T3.DBF", "T3.FPT"}));

TEST(FixtureTables, SetDeletedHidesTheDeletedRecords) {
  TempDir dir;
  ASSERT_TRUE(kvtest::CopyFixture("T2.DBF", dir.Path()));
  ASSERT_TRUE(kvtest::CopyFixture("T2.DBT", dir.Path()));
  ScopedSettings keep;
  Settings().deleted = true;
  TWorkAreas areas;
  areas.Use(dir / "T2.DBF", "", true, true, true);
  TWorkArea* a = areas.Current();
  int n = 0;
  for (a->GoTop(); !a->Eof(); a->Skip(1)) {
    EXPECT_FALSE(a->Deleted());
    ++n;
  }
  // 3000 records minus the deleted ones: 150 are skipped.
  EXPECT_EQ(n, 2850);
  a->GoTo(19);  // GOTO reaches a deleted record all the same
  EXPECT_TRUE(a->Deleted());
}

// A length byte can hold at most 255, so 300 is stored as 44 in the length byte and 1 in the
// decimals byte (1 × 256 + 44 = 300), and the decimals then read as 0.
TEST(FixtureTables, LongCharacterFieldUsesTheDecimalsByteAsHighByte) {
  TempDir dir;
  ASSERT_TRUE(kvtest::CopyFixture("T4.DBF", dir.Path()));
  TWorkAreas areas;
  areas.Use(dir / "T4.DBF", "", true, true, true);
  TWorkArea* a = areas.Current();
  auto st = a->Struct();
  ASSERT_EQ(st.size(), 3u);
  EXPECT_EQ(st[1].name, "LONGC");
  EXPECT_EQ(st[1].len, 300);
  EXPECT_EQ(st[1].dec, 0);
  for (int i = 1; i <= 3; ++i) {
    a->GoTo(i);
    // For i = 1 this is 250 'A's, then "END1", padded with 46 spaces to 300.
    std::string want = std::string(250, static_cast<char>('@' + i)) + "END" + std::to_string(i);
    want.resize(300, ' ');
    EXPECT_EQ(a->FieldGet(2).Str(), want);
    EXPECT_EQ(a->FieldGetByName("TAIL").Str(), "T" + std::to_string(i) + " ");
    EXPECT_EQ(a->FieldGet(1).Num(), i);
  }
}

TEST(FixtureTables, VisualFoxProTypesAndNulls) {
  TempDir dir;
  ASSERT_TRUE(kvtest::CopyFixture("T5.DBF", dir.Path()));
  ASSERT_TRUE(kvtest::CopyFixture("T5.FPT", dir.Path()));
  TWorkAreas areas;
  areas.Use(dir / "T5.DBF", "", true, true, true);
  TWorkArea* a = areas.Current();
  ASSERT_EQ(a->FieldCount(), 9);  // _NullFlags is a system field, not user data
  a->GoTo(1);
  EXPECT_EQ(a->FieldGetByName("ID").Num(), 1);
  // The fixed-width NAME comes back padded to 10, while the variable-length VNAME comes back
  // without padding.
  EXPECT_EQ(a->FieldGetByName("NAME").Str(), "first     ");
  EXPECT_EQ(a->FieldGetByName("VNAME").Str(), "abc");
  EXPECT_EQ(DTOS(a->FieldGetByName("STAMP")), "20240229");
  EXPECT_EQ(a->FieldGetByName("RATIO").Num(), -1.5);
  EXPECT_EQ(a->FieldGetByName("QTY").Num(), 7);
  EXPECT_EQ(a->FieldGetByName("BIN").Str(), std::string("\x00\xff\x10", 3));
  EXPECT_EQ(a->FieldGetByName("NOTE").Str(), "vfp memo text");
  EXPECT_EQ(a->FieldGetByName("PRICE").Num(), 0);
  a->GoTo(2);
  // Record 2 has its null flags set for NAME and QTY, so those read as NIL rather than as blanks.
  EXPECT_TRUE(a->FieldGetByName("NAME").IsNil());
  EXPECT_TRUE(a->FieldGetByName("QTY").IsNil());
  EXPECT_EQ(a->FieldGetByName("VNAME").Str(), "abcdefghij");
  EXPECT_EQ(a->FieldGetByName("BIN").Str(), "");
  a->GoTo(3);
  EXPECT_EQ(a->FieldGetByName("ID").Num(), -3);
  EXPECT_EQ(a->FieldGetByName("VNAME").Str(), "");
}

}  // namespace
