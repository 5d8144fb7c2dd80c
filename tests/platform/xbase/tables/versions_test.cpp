// Table versions and header upkeep: every first byte the system accepts opens, dBASE IV memo blocks
// read, long character fields and the date of last update are written as other programs expect, and
// a read-only open refuses writes.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "table_test_util.h"

using namespace kv::xbase;
using kvtest::TempDir;

namespace {

// One record, one field NAME C(3) holding "abc"; the version byte is the parameter.
std::string OneRecordTable(unsigned char version) {
  std::string b;
  b += static_cast<char>(version);
  b += std::string("\x7e\x0c\x0e", 3);        // 2026-12-14
  b += std::string("\x01\x00\x00\x00", 4);    // 1 record
  b += std::string("\x42\x00\x04\x00", 4);    // header 66, record 4
  b += std::string(20, '\0');
  std::string d(32, '\0');
  std::copy_n("NAME", 4, d.begin());
  d[11] = 'C';
  d[16] = 3;
  return b + d + std::string("\x0d\x00", 2) + " abc\x1a";
}

class Versions : public ::testing::TestWithParam<int> {};

TEST_P(Versions, OpensAndReads) {
  TempDir dir;
  kvtest::WriteFile(dir / "V.DBF", OneRecordTable(static_cast<unsigned char>(GetParam())));
  TWorkAreas areas;
  areas.Use(dir / "V.DBF", "", true, true, true);
  EXPECT_EQ(areas.Current()->FieldGet(1).Str(), "abc");
}

INSTANTIATE_TEST_SUITE_P(FirstBytes, Versions, ::testing::Values(0x02, 0x03, 0x04, 0xFB, 0x30));

TEST(Versions, DbaseIvMemoBlocksCarryTheirLength) {
  TempDir dir;
  // 0x8B table, one memo field NOTE pointing at block 1.
  std::string b;
  b += std::string("\x8b\x7e\x0c\x0e", 4);
  b += std::string("\x01\x00\x00\x00", 4);
  b += std::string("\x42\x00\x0b\x00", 4);  // header 66, record 11
  b += std::string(20, '\0');
  std::string d(32, '\0');
  std::copy_n("NOTE", 4, d.begin());
  d[11] = 'M';
  d[16] = 10;
  b += d + std::string("\x0d\x00", 2) + " " + "         1" + "\x1a";  // live record, block 1
  kvtest::WriteFile(dir / "M.DBF", b);
  // DBT header: next free 2, block size 512 at 20..21; block 1: FF FF 08 00, length 8 + 5, "a\x1a" "bcd".
  std::string m(512, '\0');
  m[0] = 2;
  m[20] = 0x00;
  m[21] = 0x02;
  m += std::string("\xff\xff\x08\x00\x0d\x00\x00\x00", 8) + std::string("a\x1a" "bcd", 5);
  kvtest::WriteFile(dir / "M.DBT", m);
  TWorkAreas areas;
  areas.Use(dir / "M.DBF");
  EXPECT_EQ(areas.Current()->FieldGet(1).Str(), std::string("a\x1a" "bcd", 5));
}

TEST(Versions, LongCharacterFieldAndLastUpdateDate) {
  TempDir dir;
  DbCreate(dir / "L.DBF", {{"LONGC", 'C', 300, 0}});
  {
    TWorkAreas areas;
    areas.Use(dir / "L.DBF", "", true, false);
    areas.Current()->AppendBlank();
  }
  std::string b = kvtest::ReadFile(dir / "L.DBF");
  EXPECT_EQ(static_cast<uint8_t>(b[32 + 16]), 0x2C);  // 300 = 0x2C + 256 * 0x01
  EXPECT_EQ(static_cast<uint8_t>(b[32 + 17]), 0x01);
  EXPECT_EQ(b.substr(10, 2), std::string("\x2d\x01", 2));  // record length 301
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  EXPECT_EQ(static_cast<uint8_t>(b[1]), tm.tm_year);  // year - 1900
  EXPECT_EQ(static_cast<uint8_t>(b[2]), tm.tm_mon + 1);
  EXPECT_EQ(static_cast<uint8_t>(b[3]), tm.tm_mday);
}

TEST(Versions, ReadOnlyOpenRefusesWrites) {
  TempDir dir;
  DbCreate(dir / "R.DBF", {{"N", 'N', 3, 0}});
  {
    TWorkAreas areas;
    areas.Use(dir / "R.DBF", "", true, false);
    areas.Current()->AppendBlank();
  }
  TWorkAreas areas;
  areas.Use(dir / "R.DBF", "", true, true, true);
  TWorkArea* a = areas.Current();
  ASSERT_TRUE(a->RLock());
  for (auto op : std::vector<std::function<void()>>{[&] { a->FieldPut(1, Value::Int(1)); }, [&] { a->Delete(); },
                                                    [&] { a->AppendBlank(); }, [&] { a->Pack(); }}) {
    try {
      op();
      ADD_FAILURE() << "a read-only table took a write";
    } catch (const KvError& e) {
      EXPECT_EQ(e.genCode, EG_READONLY);
    }
  }
  EXPECT_EQ(a->LastRec(), 1);
}

}  // namespace

namespace {

TEST(Versions, StructuralIndexFlagIsStoredInByte28) {
  TempDir dir;
  DbCreate(dir / "S.DBF", {{"N", 'N', 3, 0}}, "DBFCDX");
  {
    TWorkAreas areas;
    areas.Use(dir / "S.DBF", "", true, false, false, "DBFCDX");
    areas.Current()->Table()->SetStructuralFlag(true);
  }
  EXPECT_EQ(kvtest::ReadFile(dir / "S.DBF")[28], '\x01');
  TWorkAreas areas;
  areas.Use(dir / "S.DBF", "", true, true, false, "DBFCDX");
  EXPECT_EQ(areas.Current()->Table()->Scheme(), LockScheme::VfpStructural);
  areas.Current()->Table()->SetStructuralFlag(false);
  EXPECT_EQ(kvtest::ReadFile(dir / "S.DBF")[28], '\x00');
}

}  // namespace
