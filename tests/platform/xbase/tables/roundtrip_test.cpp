// Round trips through our own writer: every field type, both memo formats, Korean text and binary memos,
// and the bytes other xBase programs expect in a new table.
#include <gtest/gtest.h>

#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/memo_file.h"
#include "platform/xbase/error.h"
#include "platform/xbase/strings.h"
#include "table_test_util.h"

using namespace kv::xbase;
using kv::sys::KO;
using kvtest::TempDir;

namespace {

// One field of each type the tests write, including a C field wider than 255 bytes.
const std::vector<TFieldSpec> kAllTypes = {
    {"NAME", 'C', 12, 0}, {"AGE", 'N', 3, 0}, {"AMT", 'N', 10, 2}, {"RATE", 'F', 8, 3},
    {"BORN", 'D', 8, 0},  {"OK", 'L', 1, 0},  {"NOTE", 'M', 10, 0}, {"LONGC", 'C', 300, 0}};

class RoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(RoundTrip, EveryFieldTypeComesBackAsWritten) {
  TempDir dir;
  const std::string driver = GetParam();
  // Created without an extension; the test later opens it as both RT.dbf and RT.DBF and expects
  // the memo file RT.DBT for DBFNTX or RT.FPT for DBFCDX.
  DbCreate(dir / "RT", kAllTypes, driver);
  const std::string memoExt = driver == "DBFNTX" ? "RT.DBT" : "RT.FPT";
  ASSERT_TRUE(kvtest::ReadFile(dir / memoExt).size() > 0);

  // The explicit length 8 keeps the embedded NUL; because the string holds a Ctrl-Z, it is written
  // only to the FPT memo, since a DBT memo refuses that byte (see
  // WrongTypesAndWidthsLeaveTheFieldAsItWas).
  std::string binary("a\0b\x1a" "c\r\n\xff", 8);
  std::string korean = KO("한글 메모입니다. 김철수");
  std::string longMemo(5000, 'x');
  {
    TWorkAreas areas;
    // The inner block's end destroys these areas, closing the table before it is reopened below.
    areas.Use(dir / "RT.dbf", "", true, false);  // exclusive
    TWorkArea* a = areas.Current();
    ASSERT_TRUE(a->AppendBlank());
    a->FieldPutByName("NAME", Value::Char(KO("박지훈")));
    a->FieldPutByName("AGE", Value::Int(46));
    a->FieldPutByName("AMT", Value::Num(-0.01, 2));
    a->FieldPutByName("RATE", Value::Num(3.14159, 5));
    a->FieldPutByName("BORN", STOD("20000229"));
    a->FieldPutByName("OK", Value::Logical(true));
    a->FieldPutByName("NOTE", Value::Memo(korean));
    a->FieldPutByName("LONGC", Value::Char(std::string(299, 'L') + "Z"));
    ASSERT_TRUE(a->AppendBlank());  // record 2 stays blank
    ASSERT_TRUE(a->AppendBlank());
    a->FieldPutByName("NOTE", Value::Memo(driver == "DBFNTX" ? longMemo : binary));
    // 9999999.99 takes all 10 bytes of N(10,2), so it is the widest value the field holds.
    a->FieldPutByName("AMT", Value::Num(9999999.99, 2));
  }
  TWorkAreas areas;
  areas.Use(dir / "RT.DBF", "", true, true, true);
  TWorkArea* a = areas.Current();
  ASSERT_EQ(a->LastRec(), 3);
  a->GoTo(1);
  // KO gives the CP949 bytes, where each of the three Hangul syllables takes two bytes; 6 bytes of
  // text leave 6 blanks in C(12).
  EXPECT_EQ(a->FieldGetByName("NAME").Str(), KO("박지훈") + std::string(6, ' '));
  EXPECT_EQ(a->FieldGetByName("AGE").Num(), 46);
  EXPECT_EQ(a->FieldGetByName("AMT").Num(), -0.01);
  // 3.14159 comes back rounded to 3.142, because RATE is F(8,3).
  EXPECT_EQ(a->FieldGetByName("RATE").Num(), 3.142);  // stored to the field's 3 decimals
  EXPECT_EQ(DTOS(a->FieldGetByName("BORN")), "20000229");
  EXPECT_TRUE(a->FieldGetByName("OK").Bool());
  EXPECT_EQ(a->FieldGetByName("NOTE").Str(), korean);
  EXPECT_EQ(a->FieldGetByName("LONGC").Str(), std::string(299, 'L') + "Z");
  a->GoTo(2);
  EXPECT_EQ(a->FieldGetByName("NAME").Str(), std::string(12, ' '));
  EXPECT_EQ(a->FieldGetByName("AGE").Num(), 0);
  // An appended blank date reads as Julian day 0, the empty date.
  EXPECT_EQ(a->FieldGetByName("BORN").Julian(), 0);
  EXPECT_FALSE(a->FieldGetByName("OK").Bool());
  EXPECT_EQ(a->FieldGetByName("NOTE").Str(), "");
  a->GoTo(3);
  EXPECT_EQ(a->FieldGetByName("NOTE").Str(), driver == "DBFNTX" ? longMemo : binary);
  EXPECT_EQ(a->FieldGetByName("AMT").Num(), 9999999.99);
}

INSTANTIATE_TEST_SUITE_P(Drivers, RoundTrip, ::testing::Values("DBFCDX", "DBFNTX"));

TEST(RoundTripBytes, NewTableHasTheClassicLayout) {
  TempDir dir;
  DbCreate(dir / "T.DBF", {{"NAME", 'C', 5, 0}, {"AGE", 'N', 3, 0}}, "DBFNTX");
  {
    TWorkAreas areas;
    areas.Use(dir / "T.DBF", "", true, false);
    TWorkArea* a = areas.Current();
    a->AppendBlank();
    a->FieldPut(1, Value::Char("ALICE"));
    a->FieldPut(2, Value::Int(42));
    a->AppendBlank();
    a->FieldPut(1, Value::Char("BOB"));
    a->FieldPut(2, Value::Int(7));
    a->Delete();
  }
  std::string b = kvtest::ReadFile(dir / "T.DBF");
  // 98 header bytes (32 + 2 descriptors of 32 + 0x0D + 0x00), two records of 9 bytes (flag 1 +
  // NAME 5 + AGE 3) and one closing 0x1A: 117 in all.
  ASSERT_EQ(b.size(), 98u + 2 * 9 + 1);
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0x03);          // no memo
  EXPECT_EQ(b.substr(4, 4), std::string("\x02\0\0\0", 4));  // 2 records
  // Header length 0x62 = 98 and record length 9, each a 16-bit little-endian value.
  EXPECT_EQ(b.substr(8, 4), std::string("\x62\x00\x09\x00", 4));
  EXPECT_EQ(b.substr(32, 4), std::string("NAME"));
  // The first descriptor starts at byte 32: its type is at offset 11 (byte 43) and its width at
  // offset 16 (byte 48).
  EXPECT_EQ(b[43], 'C');
  EXPECT_EQ(b[48], 5);
  EXPECT_EQ(b.substr(96, 2), std::string("\x0d\x00", 2));
  // A blank flag marks a live record; C is padded on the right and N is right-aligned, so 42 is
  // stored as " 42".
  EXPECT_EQ(b.substr(98, 9), " ALICE 42");
  // The deleted record's flag is '*', and its name is padded to "BOB  ".
  EXPECT_EQ(b.substr(107, 9), "*BOB    7");
  EXPECT_EQ(b.back(), '\x1a');
}

TEST(RoundTripBytes, VersionByteFollowsTheMemoFormat) {
  TempDir dir;
  DbCreate(dir / "F.DBF", {{"NOTE", 'M', 10, 0}}, "DBFCDX");
  DbCreate(dir / "D.DBF", {{"NOTE", 'M', 10, 0}}, "DBFNTX");
  EXPECT_EQ(static_cast<uint8_t>(kvtest::ReadFile(dir / "F.DBF")[0]), 0xF5);
  EXPECT_EQ(static_cast<uint8_t>(kvtest::ReadFile(dir / "D.DBF")[0]), 0x83);
  // An FPT header: next free block 8 (big-endian), block size 64 at 6..7.
  std::string fpt = kvtest::ReadFile(dir / "F.FPT");
  // With 64-byte blocks, the 512-byte header fills blocks 0 to 7, which is why the next free block
  // is 8.
  ASSERT_EQ(fpt.size(), 512u);
  EXPECT_EQ(fpt.substr(0, 8), std::string("\0\0\0\x08\0\0\0\x40", 8));
  std::string dbt = kvtest::ReadFile(dir / "D.DBT");
  // The DBT header begins with next free block 1, stored as 32-bit little-endian.
  EXPECT_EQ(dbt.substr(0, 4), std::string("\x01\0\0\0", 4));
}

// A changed memo goes to new blocks, even when it would fit the old ones: until the record is written
// it points at its old memo, which stays as it was (a writer stopped in between leaves a record and its
// own memo, never the old record with the new text).
TEST(RoundTripBytes, FptMemoRewriteLeavesTheOldMemoUntilTheRecordIsWritten) {
  TempDir dir;
  DbCreate(dir / "F.DBF", {{"NOTE", 'M', 10, 0}}, "DBFCDX");
  TWorkAreas areas;
  areas.Use(dir / "F.DBF", "", true, false);
  TWorkArea* a = areas.Current();
  a->AppendBlank();
  a->FieldPut(1, Value::Memo(std::string(100, 'a')));  // 2 blocks of 64
  a->Commit();
  const std::string table = kvtest::ReadFile(dir / "F.DBF");
  a->FieldPut(1, Value::Memo(std::string(50, 'b')));  // fits the old blocks; the record is not written yet
  auto fpt = TMemoFile::Open(dir / "F.FPT", MemoKind::Fpt, true, false);
  // Header length comes from bytes 8 and 9 (little-endian); the first record starts there, and + 1
  // skips its deletion flag to reach the 10-byte memo block number, which stoul reads past its
  // leading blanks.
  size_t headerLen = static_cast<uint8_t>(table[8]) | static_cast<uint8_t>(table[9]) << 8;
  uint32_t oldBlock = static_cast<uint32_t>(std::stoul(table.substr(headerLen + 1, 10)));
  // Before the commit, the old block must still hold the 100 'a's.
  EXPECT_EQ(fpt->Read(oldBlock), std::string(100, 'a'));
  a->Commit();
  a->GoTo(1);
  EXPECT_EQ(a->FieldGet(1).Str(), std::string(50, 'b'));
  // After the commit the record reads the new text, and the old blocks are still as they were.
  EXPECT_EQ(fpt->Read(oldBlock), std::string(100, 'a'));
}

TEST(RoundTripErrors, WrongTypesAndWidthsLeaveTheFieldAsItWas) {
  TempDir dir;
  DbCreate(dir / "T.DBF", {{"AGE", 'N', 3, 0}, {"BORN", 'D', 8, 0}, {"NOTE", 'M', 10, 0}}, "DBFNTX");
  TWorkAreas areas;
  areas.Use(dir / "T.DBF", "", true, false);
  TWorkArea* a = areas.Current();
  a->AppendBlank();
  // Field 1 holds 12 before the bad writes; each write must throw and leave that value in place.
  a->FieldPut(1, Value::Int(12));
  struct Case {
    int field;
    Value v;
    int code;
  } cases[] = {
      {1, Value::Int(1000), EG_DATAWIDTH},
      {1, Value::Char("12"), EG_DATATYPE},
      {2, Value::Int(3), EG_DATATYPE},
      {3, Value::Memo(std::string("a\x1a" "b")), EG_DATATYPE},  // a DBT memo cannot hold Ctrl-Z
      {1, Value::Nil(), EG_DATATYPE},
  };
  for (const auto& c : cases) {
    try {
      a->FieldPut(c.field, c.v);
      ADD_FAILURE() << "field " << c.field << " took a bad value";
    } catch (const KvError& e) {
      EXPECT_EQ(e.genCode, c.code) << e.description;
    }
  }
  a->GoTo(1);
  // Reading the record back proves none of the refused writes reached field 1.
  EXPECT_EQ(a->FieldGet(1).Num(), 12);
}

TEST(RoundTripErrors, BadStructuresAreRefused) {
  TempDir dir;
  // In order: no field, a 12-character name, width 0, width 70000, unknown type X, 4 decimals in
  // width 5, a name repeated in another case, and a name starting with a digit.
  std::vector<std::vector<TFieldSpec>> bad = {
      {},
      {{"TOOLONGNAME1", 'C', 5, 0}},
      {{"A", 'C', 0, 0}},
      {{"A", 'C', 70000, 0}},
      {{"A", 'X', 5, 0}},
      {{"A", 'N', 5, 4}},
      {{"A", 'C', 5, 0}, {"a", 'N', 3, 0}},
      {{"1A", 'C', 5, 0}},
  };
  for (const auto& s : bad) EXPECT_THROW(DbCreate(dir / "B.DBF", s), KvError);
  // After every refusal, B.DBF must be absent or empty.
  EXPECT_FALSE(kvtest::ReadFile(dir / "B.DBF").size());
}

// A table that cannot be made where it was asked for is refused by its own name, not by the scratch file
// written beside it first; nothing is left there.
TEST(RoundTripErrors, ACreateThatCannotBeMadeNamesTheTable) {
  TempDir dir;
  // "plain" is a regular file, so "plain/T.DBF" cannot be made, just as "no/such/T.DBF" has no
  // parent folder.
  kvtest::WriteFile(dir / "plain", "a file, not a folder");
  const std::string targets[] = {dir / "no/such/T.DBF", dir / "plain/T.DBF"};
  for (const std::string& target : targets)
    for (const char* driver : {"DBFCDX", "DBFNTX"}) {
      try {
        DbCreate(target, {{"A", 'C', 5, 0}, {"M", 'M', 10, 0}}, driver);
        ADD_FAILURE() << target << " was made";
      } catch (const KvError& e) {
        EXPECT_EQ(e.genCode, EG_CREATE) << e.what();
        // The error must name the table that was asked for, not the scratch file written before
        // it.
        EXPECT_EQ(e.fileName, target) << e.what();
      }
    }
}

TEST(RoundTripErrors, StructureArrayCreatesLikeDbStruct) {
  TempDir dir;
  Value st = Value::Array({Value::Array({Value::Char("FILENAME"), Value::Char("C"), Value::Int(12), Value::Int(0)}),
                           Value::Array({Value::Char("N"), Value::Char("n"), Value::Int(10), Value::Int(2)})});
  DbCreate(dir / "S.DBF", st);
  TWorkAreas areas;
  areas.Use(dir / "S.DBF");
  Value back = areas.Current()->StructArray();
  ASSERT_EQ(back.Items().size(), 2u);
  EXPECT_EQ(back.Items()[0].Items()[0].Str(), "FILENAME");
  // The second field was given type "n"; the structure array reports it as "N".
  EXPECT_EQ(back.Items()[1].Items()[1].Str(), "N");
  EXPECT_EQ(back.Items()[1].Items()[2].Num(), 10);
  EXPECT_EQ(back.Items()[1].Items()[3].Num(), 2);
}

}  // namespace

namespace {

TEST(RoundTripBytes, BulkAppendsInExclusiveUseReachTheFileWhole) {
  // More records than one write-behind run holds, with reads and rewrites of buffered records between.
  TempDir dir;
  DbCreate(dir / "B.DBF", {{"N", 'N', 7, 0}, {"S", 'C', 100, 0}}, "DBFNTX");
  constexpr int kRecords = 6000;  // 108 bytes each: about 650 KB
  {
    TWorkAreas areas;
    areas.Use(dir / "B.DBF", "", true, false);
    TWorkArea* a = areas.Current();
    for (int i = 1; i <= kRecords; ++i) {
      ASSERT_TRUE(a->AppendBlank());
      a->FieldPut(1, Value::Int(i));
      if (i % 1000 == 0) {
        // Every 1000th append goes back to the previous record, still in memory, and rewrites S
        // there, so records 999, 1999 and so on end up holding "rewritten".
        a->GoTo(i - 1);  // a record still in memory is read and rewritten
        EXPECT_EQ(a->FieldGet(1).Num(), i - 1);
        a->FieldPut(2, Value::Char("rewritten"));
        // GoBottom returns to the newest record before the next append.
        a->GoBottom();
      }
    }
  }
  std::string bytes = kvtest::ReadFile(dir / "B.DBF");
  EXPECT_EQ(bytes.size(), 98u + 108u * kRecords + 1);  // header 32 + 2 * 32 + 2, records 1 + 7 + 100
  EXPECT_EQ(bytes.back(), '\x1a');
  TWorkAreas areas;
  areas.Use(dir / "B.DBF");
  TWorkArea* a = areas.Current();
  ASSERT_EQ(a->LastRec(), kRecords);
  for (a->GoTop(); !a->Eof(); a->Skip(1)) {
    ASSERT_EQ(a->FieldGet(1).Num(), a->RecNo());
    // The records rewritten above are those whose RecNo() + 1 is a multiple of 1000; every other S
    // stays blank.
    EXPECT_EQ(TRIM(a->FieldGet(2).Str()), (a->RecNo() + 1) % 1000 == 0 ? "rewritten" : "");
  }
}

}  // namespace
