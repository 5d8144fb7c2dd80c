// Where a dBASE III memo ends: at its 0x1A, at the NULs that pad its last block, or where another record's
// memo starts; never inside another record's text, never before its own text has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/xbase/dbf_workarea.h"
#include "table_test_util.h"

using namespace kv::xbase;
using kvtest::TempDir;

namespace {

constexpr size_t kBlock = 512;

// A dBASE III table (version 0x83) with one memo field NOTE M(10); record i points at blocks[i] (0: none).
std::string DbtTable(const std::vector<uint32_t>& blocks) {
  std::string b;
  b += std::string("\x83\x7e\x0c\x0e", 4);                // version 0x83, last update 2026-12-14
  b += static_cast<char>(blocks.size()) + std::string(3, '\0');  // record count (u32 LE, under 256 here)
  b += std::string("\x42\x00", 2);                        // header 66 = 32 + 32 + 2
  b += std::string("\x0b\x00", 2);                        // record 11 = flag + 10
  b += std::string(20, '\0');
  std::string d(32, '\0');                                // field descriptor: NOTE, M, length 10
  std::copy_n("NOTE", 4, d.begin());
  d[11] = 'M';
  d[16] = 10;
  b += d + std::string("\x0d\x00", 2);                    // descriptor end, pad
  for (uint32_t block : blocks) {
    const std::string n = block ? std::to_string(block) : "";
    b += " " + std::string(10 - n.size(), ' ') + n;       // live record, pointer right-aligned
  }
  return b + "\x1a";
}

// A DBT file: header block (next free block after the last one given, block size 512), then each memo
// given as its bytes padded with `pad` to whole blocks.
struct TBlock {
  std::string bytes;
  char pad = '\0';
};
std::string DbtFile(const std::vector<TBlock>& blocks) {
  std::string m(kBlock, '\0');
  m[5] = 2;  // 512 at 4..7
  for (const TBlock& b : blocks) {
    std::string one = b.bytes;
    one.resize(std::max<size_t>(1, (one.size() + kBlock - 1) / kBlock) * kBlock, b.pad);
    m += one;
  }
  m[0] = static_cast<char>(m.size() / kBlock);  // next free block (u32 LE, under 256 here)
  return m;
}

std::string Text(size_t n, char first) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(first + i % 26);
  return s;
}

std::vector<std::string> Memos(const std::string& dbf) {
  TWorkAreas areas;
  areas.Use(dbf);
  TWorkArea* a = areas.Current();
  std::vector<std::string> out;
  for (int64_t r = 1; r <= a->LastRec(); ++r) {
    a->GoTo(r);
    out.push_back(a->FieldGet(1).Str());
  }
  return out;
}

struct Case {
  const char* what;
  std::vector<TBlock> memo;
  std::vector<uint32_t> pointers;
  std::vector<std::string> want;
};

TEST(DbaseIiiMemo, EachRecordReadsItsOwnTextWhole) {
  const std::string fill512 = Text(kBlock, 'a');
  const std::string fill1024 = Text(2 * kBlock, 'A');
  const std::string long1200 = Text(1200, 'a');
  const std::string long700 = Text(700, 'A');
  const std::vector<Case> cases = {
      // Writers that leave no 0x1A pad the rest of the block with NULs: each memo stops there.
      {"padded single blocks in a row", {{"Seoul"}, {"Busan"}, {"Daegu"}}, {1, 2, 3}, {"Seoul", "Busan", "Daegu"}},
      // Text over several blocks with no NUL before its last block reads whole.
      {"several blocks, padded at the end", {{long1200}, {"next"}}, {1, 4}, {long1200, "next"}},
      {"several blocks, ended by 0x1A", {{long700 + "\x1a\x1a"}, {"x\x1a\x1a"}}, {1, 3}, {long700, "x"}},
      // A memo filling its blocks exactly has neither marker nor padding: it ends where a record's memo
      // starts, whichever record points there, and not at a boundary inside itself.
      {"exactly one block, then another memo", {{fill512}, {"Incheon"}}, {2, 1}, {"Incheon", fill512}},
      {"exactly two blocks, then another memo", {{fill1024}, {"Gwangju\x1a\x1a"}}, {1, 3}, {fill1024, "Gwangju"}},
      {"exactly one block, last in the file", {{"Ulsan"}, {fill512}}, {1, 2}, {"Ulsan", fill512}},
      // 0x1A ends a memo whatever follows it in the block.
      {"ended by 0x1A, junk after it", {{"Suwon\x1a\x1a", 'z'}, {"Jeju\x1a", 'q'}}, {1, 2}, {"Suwon", "Jeju"}},
      // A NUL with text after it in its block is not padding: the memo keeps both (nothing is cut).
      {"a lone NUL inside the text", {{std::string("Mokpo\0Yeosu", 11)}, {"Andong"}}, {1, 2},
       {std::string("Mokpo\0Yeosu", 11), "Andong"}},
      {"NULs then text, then padding", {{std::string("ab\0\0\0cd", 7)}}, {1}, {std::string("ab\0\0\0cd", 7)}},
      {"no memo and an empty one", {{""}}, {0, 1}, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    kvtest::WriteFile(dir / "M.DBF", DbtTable(c.pointers));
    kvtest::WriteFile(dir / "M.DBT", DbtFile(c.memo));
    EXPECT_EQ(Memos(dir / "M.DBF"), c.want);
  }
}

// The places where memos start follow the writes: ours, and another user's on the same table, after the
// first reading. A memo filling the file's last block reads to the file's end until a new memo is put
// after it; from then on it ends where that one starts.
TEST(DbaseIiiMemo, AMemoPutAfterAnExactlyFullOneIsNotReadIntoIt) {
  const std::string fill512 = Text(kBlock, 'a');
  enum class Who { UsAlone, UsShared, AnotherUser };
  for (Who who : {Who::UsAlone, Who::UsShared, Who::AnotherUser}) {
    SCOPED_TRACE(static_cast<int>(who));
    TempDir dir;
    kvtest::WriteFile(dir / "M.DBF", DbtTable({1}));
    kvtest::WriteFile(dir / "M.DBT", DbtFile({{fill512}}));
    TWorkAreas areas;
    areas.Use(dir / "M.DBF", "ONE", true, who != Who::UsAlone);
    TWorkArea* one = areas.Current();
    one->GoTo(1);
    ASSERT_EQ(one->FieldGet(1).Str(), fill512);
    if (who == Who::AnotherUser) areas.Use(dir / "M.DBF", "TWO", true, true);
    TWorkArea* writer = areas.Current();
    ASSERT_TRUE(writer->AppendBlank());
    writer->FieldPut(1, Value::Memo("Chuncheon"));
    writer->Commit();
    writer->Unlock();
    one->GoTo(1);
    EXPECT_EQ(one->FieldGet(1).Str(), fill512);
    one->GoTo(2);
    EXPECT_EQ(one->FieldGet(1).Str(), "Chuncheon");
  }
}

}  // namespace
