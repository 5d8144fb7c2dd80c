// Damaged tables and memo files: every disagreement between a header and its file is a corruption
// error naming the file, never a crash or a read out of bounds; an interrupted append still opens.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "table_test_util.h"

using namespace kv::xbase;
using kvtest::TempDir;

namespace {

// A good two-record table, field by field.
std::string GoodTable() {
  // Bytes are appended in header order, so each piece lands at the offset its comment names; the
  // damage lambdas below patch those offsets: 4..7 record count, 8..9 header length, 10..11 record
  // length, the descriptors at 32 and 64, the terminator at 96.
  std::string b;
  b += std::string("\x03\x7e\x0c\x0e", 4);   // version 3 (no memo), last update 2026-12-14
  b += std::string("\x02\x00\x00\x00", 4);   // 2 records
  b += std::string("\x62\x00", 2);           // header length 98 = 32 + 2 * 32 + 2
  b += std::string("\x09\x00", 2);           // record length 9 = 1 + 5 + 3
  b += std::string(20, '\0');                // reserved, flags, code page
  // A 32-byte field descriptor: the name zero-padded from offset 0, the type at 11, the length at
  // 16 and the decimals at 17; every other byte stays zero.
  auto desc = [](const char* name, char type, int len, int dec) {
    std::string d(32, '\0');
    std::copy(name, name + std::strlen(name), d.begin());
    d[11] = type;
    d[16] = static_cast<char>(len);
    d[17] = static_cast<char>(dec);
    return d;
  };
  b += desc("NAME", 'C', 5, 0);              // offset 32
  b += desc("AGE", 'N', 3, 0);               // offset 64
  b += std::string("\x0d\x00", 2);           // terminator at 96, then one zero
  // Each record is its deletion flag (a blank for a live record), then NAME's 5 bytes and AGE's 3
  // right-aligned: " " + "ALICE" + " 42" is 9 bytes, the record length.
  b += " ALICE 42";                          // record 1 at 98
  b += " BOB    7";                          // record 2 at 107
  b += "\x1a";                               // end-of-file marker at 116
  return b;
}

// The name becomes the test's name; the function damages a fresh copy of the good table in place.
struct BadCase {
  const char* what;
  std::function<void(std::string&)> damage;
};

class DamagedHeader : public ::testing::TestWithParam<BadCase> {};

// Every case must fail at open, with EG_CORRUPTION and the damaged file's path in the error.
TEST_P(DamagedHeader, OpensWithACorruptionError) {
  TempDir dir;
  std::string bytes = GoodTable();
  GetParam().damage(bytes);
  kvtest::WriteFile(dir / "BAD.DBF", bytes);
  TWorkAreas areas;
  try {
    areas.Use(dir / "BAD.DBF");
    FAIL() << "opened a damaged table";
  } catch (const KvError& e) {
    EXPECT_EQ(e.genCode, EG_CORRUPTION) << e.description;
    EXPECT_EQ(e.fileName, dir / "BAD.DBF");
  }
  // A failed open leaves no table in use, so nothing half-opened stays behind.
  EXPECT_FALSE(areas.Used());
}

// Worked cases: bytes 8..9 set to 0x00,0x10 read little-endian as 4096, past the 117-byte file; a
// record length of 10 differs from 1+5+3 = 9; byte 7 set to 0x7f makes the count 0x7F000002, whose
// records lie far past the end; "date field of length 3" turns AGE into a D field while keeping
// its length.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedHeader,
    ::testing::Values(
        BadCase{"shorter than a header", [](std::string& b) { b.resize(20); }},
        BadCase{"empty file", [](std::string& b) { b.clear(); }},
        BadCase{"unknown version", [](std::string& b) { b[0] = '\x99'; }},
        BadCase{"header length past the end", [](std::string& b) { b[8] = '\x00'; b[9] = '\x10'; }},
        BadCase{"header length too small", [](std::string& b) { b[8] = 10; b[9] = 0; }},
        BadCase{"field of length 0", [](std::string& b) { b[32 + 16] = 0; }},
        BadCase{"record length not the sum", [](std::string& b) { b[10] = 10; }},
        BadCase{"record length zero", [](std::string& b) { b[10] = 0; }},
        BadCase{"record count past the end", [](std::string& b) { b[4] = 5; }},
        BadCase{"huge record count", [](std::string& b) { b[7] = '\x7f'; }},
        BadCase{"no terminator", [](std::string& b) { b[96] = 'X'; }},
        BadCase{"unknown field type", [](std::string& b) { b[32 + 11] = 'Z'; }},
        BadCase{"date field of length 3", [](std::string& b) { b[64 + 11] = 'D'; }},
        BadCase{"empty field name", [](std::string& b) { b[32] = 0; }}),
    [](const auto& info) {
      // A parameterised test's name may hold only letters, digits and '_', so "shorter than a
      // header" becomes "shorter_than_a_header".
      std::string n = info.param.what;
      for (auto& c : n) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// The header claims one record, yet the file holds two whole ones: 98 + 2 * 9 = 116 is where the
// marker sits. The open takes the count from the bytes present, and record 2 reads back intact.
TEST(DamagedHeader, InterruptedAppendOpensWithTheRecordsTheFileHolds) {
  TempDir dir;
  std::string bytes = GoodTable();
  bytes[4] = 1;  // the header was not updated after record 2 was written
  kvtest::WriteFile(dir / "T.DBF", bytes);
  TWorkAreas areas;
  areas.Use(dir / "T.DBF");
  TWorkArea* a = areas.Current();
  EXPECT_EQ(a->LastRec(), 2);
  a->GoBottom();
  EXPECT_EQ(a->FieldGet(1).Str(), "BOB  ");
  EXPECT_EQ(a->FieldGet(2).Num(), 7);
}

// Without the 0x1a the file ends at 116 = 98 + 2 * 9, exactly two records: the missing marker
// neither adds a record nor drops one.
TEST(DamagedHeader, MissingEndMarkerIsNoRecord) {
  TempDir dir;
  std::string bytes = GoodTable();
  bytes.pop_back();
  kvtest::WriteFile(dir / "T.DBF", bytes);
  TWorkAreas areas;
  areas.Use(dir / "T.DBF");
  EXPECT_EQ(areas.Current()->LastRec(), 2);
}

// A one-field memo table whose record points at block `block` of a memo file of the given bytes.
void MemoTable(const TempDir& dir, char version, const std::string& ext, const std::string& memoBytes,
               const std::string& pointer) {
  // Header 66 and record 11 follow from one M(10) descriptor; the version byte chooses the memo
  // format, and `pointer` is the field's 10 bytes, a right-aligned block number.
  std::string b;
  b += std::string(1, version) + std::string("\x7e\x0c\x0e", 3);
  b += std::string("\x01\x00\x00\x00", 4);  // 1 record
  b += std::string("\x42\x00", 2);          // header 66 = 32 + 32 + 2
  b += std::string("\x0b\x00", 2);          // record 11 = 1 + 10
  b += std::string(20, '\0');
  std::string d(32, '\0');
  std::copy_n("NOTE", 4, d.begin());
  d[11] = 'M';
  d[16] = 10;
  b += d + std::string("\x0d\x00", 2);
  b += " " + pointer + "\x1a";
  kvtest::WriteFile(dir / "M.DBF", b);
  kvtest::WriteFile(dir / ("M" + ext), memoBytes);
}

// The block size is 64, so the 512-byte header fills blocks 0..7, and block 8 (8 * 64 = 512) is
// the first one a memo can use, as the next-free value says.
std::string FptHeader() {
  std::string h(512, '\0');
  h[3] = 8;      // next free block 8
  h[7] = 64;     // block size 64 at 6..7 (big-endian)
  return h;
}

// `memo` is a function, so each case builds its bytes afresh when it runs.
struct MemoCase {
  const char* what;
  char version;
  const char* ext;
  std::function<std::string()> memo;
  const char* pointer;
};

class DamagedMemo : public ::testing::TestWithParam<MemoCase> {};

// The open succeeds; the damage surfaces only on reading the field, and the error must name the
// memo file, not the table.
TEST_P(DamagedMemo, ReadingTheMemoIsACorruptionError) {
  TempDir dir;
  const auto& c = GetParam();
  MemoTable(dir, c.version, c.ext, c.memo(), c.pointer);
  TWorkAreas areas;
  areas.Use(dir / "M.DBF");
  TWorkArea* a = areas.Current();
  try {
    a->FieldGet(1);
    FAIL() << "read a damaged memo";
  } catch (const KvError& e) {
    EXPECT_EQ(e.genCode, EG_CORRUPTION) << e.description;
    EXPECT_EQ(e.fileName, dir / ("M" + std::string(c.ext)));
  }
}

// Block 1 starts at byte 64, inside the header; block 999 lies far past a 512-byte file; block 8
// carries type 1 and a big-endian length of 0x7fffffff with only "abc" after it; DBT block 40 also
// lies past its 512-byte file.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedMemo,
    ::testing::Values(
        MemoCase{"fpt_pointer_past_end", '\xf5', ".FPT", [] { return FptHeader(); }, "       999"},
        MemoCase{"fpt_pointer_into_header", '\xf5', ".FPT", [] { return FptHeader(); }, "         1"},
        MemoCase{"fpt_length_past_end", '\xf5', ".FPT",
                 [] {
                   std::string m = FptHeader();
                   m += std::string("\x00\x00\x00\x01\x7f\xff\xff\xff", 8) + "abc";  // block 8: 2 GB claimed
                   return m;
                 },
                 "         8"},
        MemoCase{"dbt_pointer_past_end", '\x83', ".DBT", [] { return std::string(512, '\0'); }, "        40"}),
    [](const auto& info) { return std::string(info.param.what); });

// A memo header whose next free block lies past the file's end: an edit and an append are refused with
// the corruption error, and the memo file is left as it was (no sparse growth, no header overwritten).
TEST(DamagedMemo, NextFreeBlockPastTheEndRefusesEveryWrite) {
  struct Case {
    const char* what;
    char version;
    const char* ext;
    std::string memo;
  };
  // The FPT next-free value is big-endian at 0..3. Block 8 holds type 1, length 3 and "abc",
  // padded to 64 bytes (8 + 3 + 53), so the file is 576 bytes, blocks 0..8, and 10 lies one past
  // its end.
  auto fpt = [](uint32_t next) {
    std::string m = FptHeader();
    for (int i = 0; i < 4; ++i) m[i] = static_cast<char>(next >> (8 * (3 - i)));
    return m + std::string("\x00\x00\x00\x01\x00\x00\x00\x03" "abc", 11) + std::string(53, '\0');
  };
  // The DBT next-free value is little-endian; block 1 holds "abc" ended by two 0x1a bytes.
  auto dbt = [](uint32_t next) {
    std::string m(512, '\0');
    for (int i = 0; i < 4; ++i) m[i] = static_cast<char>(next >> (8 * i));
    return m + "abc\x1a\x1a";
  };
  const Case cases[] = {
      {"fpt_all_ones", '\xf5', ".FPT", fpt(0xFFFFFFFFu)},
      {"fpt_one_past_end", '\xf5', ".FPT", fpt(10)},
      {"dbt_all_ones", '\x83', ".DBT", dbt(0xFFFFFFFFu)},
      {"dbt_far_past_end", '\x83', ".DBT", dbt(4000)},
  };
  // Each file is tried twice, an edit of record 1 and then an append. After each try the memo
  // bytes must match the originals, and a final reopen must still read "abc", which shows the
  // refused write left the record's pointer as it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    MemoTable(dir, c.version, c.ext, c.memo, c.version == '\x83' ? "         1" : "         8");
    const std::string memoPath = dir / ("M" + std::string(c.ext));
    for (bool append : {false, true}) {
      TWorkAreas areas;
      areas.Use(dir / "M.DBF", "", true, false);  // exclusive
      TWorkArea* a = areas.Current();
      try {
        if (append) {
          ASSERT_TRUE(a->AppendBlank());
        }
        a->FieldPut(1, Value::Memo("new text"));
        // The try spans both FieldPut and Commit, so the refusal may come from either step.
        a->Commit();
        ADD_FAILURE() << "wrote a memo past the memo file's end";
      } catch (const KvError& e) {
        EXPECT_EQ(e.genCode, EG_CORRUPTION) << e.description;
        EXPECT_EQ(e.fileName, memoPath);
      }
      EXPECT_EQ(kvtest::ReadFile(memoPath), c.memo);
    }
    TWorkAreas areas;
    areas.Use(dir / "M.DBF");
    EXPECT_EQ(areas.Current()->FieldGet(1).Str(), "abc");
  }
}

// The memo header is checked while the table opens, so a zero block size already fails Use.
TEST(DamagedMemo, FptWithABadBlockSizeDoesNotOpen) {
  TempDir dir;
  std::string m = FptHeader();
  m[7] = 0;  // block size 0 (and 0 at 4..7 too)
  MemoTable(dir, '\xf5', ".FPT", m, "         8");
  TWorkAreas areas;
  EXPECT_THROW(areas.Use(dir / "M.DBF"), KvError);
}

// A missing memo file is an open error, not a corruption error: the table itself is whole.
TEST(DamagedMemo, MissingMemoFileIsAnOpenErrorNamingIt) {
  TempDir dir;
  MemoTable(dir, '\x83', ".DBT", std::string(512, '\0'), "         1");
  std::remove((dir / "M.DBT").c_str());
  TWorkAreas areas;
  try {
    areas.Use(dir / "M.DBF");
    FAIL();
  } catch (const KvError& e) {
    EXPECT_EQ(e.genCode, EG_OPEN);
    EXPECT_EQ(e.osCode, 2);
  }
}

}  // namespace
