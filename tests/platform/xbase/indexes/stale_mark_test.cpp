// A writer stopped between writing its record and placing its keys leaves the change mark on the index.
// Another writer that already had the table open finds that mark at its next write: it lays the orders
// out again from the table (with the rebuild notice) instead of clearing the mark on trust, so the next
// open finds every order true to the table. A record another user holds locked after its commit placed its
// keys stays in the orders laid out again: a GO BOTTOM lands on it, at its key.
#include <gtest/gtest.h>

#include <fstream>

#include "index_test_util.h"
#include "tests/platform/xbase/crash/crash_harness.h"
#include "platform/xbase/index_file.h"
#include "platform/xbase/order_list.h"

using namespace kv::xbase;

namespace {

using kvidx::BagOf;
using kvidx::Driver;

// Overwrites bytes of a file in place.
void Patch(const std::string& path, uint64_t at, const std::string& bytes) {
  std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
  io.seekp(static_cast<std::streamoff>(at));
  io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Where record `recno`'s first field starts in the table file (after its deletion flag).
uint64_t FieldAt(const std::string& table, uint32_t recno) {
  const std::string head = kvidx::ReadFile(table).substr(0, 12);
  const uint32_t headerLen = static_cast<uint8_t>(head[8]) | static_cast<uint8_t>(head[9]) << 8;
  const uint32_t recordLen = static_cast<uint8_t>(head[10]) | static_cast<uint8_t>(head[11]) << 8;
  return headerLen + (recno - 1) * uint64_t{recordLen} + 1;
}

TEST(StaleChangeMark, AWriterThatFindsAStoppedWritersMarkRebuildsTheOrders) {
  for (IndexFormat f : {IndexFormat::Ntx, IndexFormat::Cdx}) {
    SCOPED_TRACE(Driver(f));
    kvidx::TempDir tmp;
    const std::string dir = tmp.Path();
    kvidx::MakeNameTable(dir, f);
    TWorkAreas second;  // the other writer, open before the first one stops
    kvidx::UseNameShared(second, dir, f);
    TWorkArea& wa = *second.Current();
    wa.GoTop();

    // What the stopped writer left: record 7 holds its new name, its key is the old one, the mark is on.
    Patch(dir + "/T.DBF", FieldAt(dir + "/T.DBF", 7), "ZZZ       ");
    Patch(BagOf(dir, f), f == IndexFormat::Cdx ? kvhdr::kCdxOffMark : kvhdr::kNtxOffMark, std::string(1, '\1'));

    int notices = 0;
    SetIndexRebuildNotice([&](const std::string&) { ++notices; });
    wa.GoTo(3);
    ASSERT_TRUE(wa.RLock());
    wa.FieldPutByName("NAME", Value::Char("AAA"));
    wa.Unlock();
    SetIndexRebuildNotice(nullptr);
    EXPECT_EQ(notices, 1);
    second.CloseAll();

    TWorkAreas again;
    kvidx::UseNameShared(again, dir, f);
    TWorkArea& check = *again.Current();
    ASSERT_TRUE(check.Seek(Value::Char("ZZZ")));
    EXPECT_EQ(check.RecNo(), 7);
    EXPECT_FALSE(check.Seek(Value::Char("K107")));
    ASSERT_TRUE(check.Seek(Value::Char("AAA")));
    EXPECT_EQ(check.RecNo(), 3);
    std::vector<std::string> walk;
    for (check.GoTop(); !check.Eof(); check.Skip(1)) walk.push_back(check.FieldGetByName("NAME").Str());
    EXPECT_EQ(walk.size(), 40u);
    EXPECT_TRUE(std::is_sorted(walk.begin(), walk.end()));
  }
}

// A process that only reads (seeks and walks) and finds that records were appended catches the orders up
// itself; when the one who appended stopped before its keys and left the mark, the catch-up lays the orders
// out again instead of adding the missing keys to a tree it cannot trust.
TEST(StaleChangeMark, AReaderCatchingUpAfterAStoppedWriterRebuildsTheOrders) {
  for (IndexFormat f : {IndexFormat::Ntx, IndexFormat::Cdx}) {
    SCOPED_TRACE(Driver(f));
    kvidx::TempDir tmp;
    const std::string dir = tmp.Path();
    kvidx::MakeNameTable(dir, f);
    TWorkAreas reader;  // open before the other one stops
    kvidx::UseNameShared(reader, dir, f);
    TWorkArea& wa = *reader.Current();
    ASSERT_TRUE(wa.Seek(Value::Char("K107")));

    // What the stopped writer left: record 7 renamed (its key still the old one), record 41 appended
    // without its key, the mark on.
    Patch(dir + "/T.DBF", FieldAt(dir + "/T.DBF", 7), "ZZZ       ");
    Patch(dir + "/T.DBF", FieldAt(dir + "/T.DBF", 41) - 1, std::string(" AAB       ") + '\x1A');
    Patch(dir + "/T.DBF", 4, std::string("\x29\0\0\0", 4));
    Patch(BagOf(dir, f), f == IndexFormat::Cdx ? kvhdr::kCdxOffMark : kvhdr::kNtxOffMark, std::string(1, '\1'));

    int notices = 0;
    SetIndexRebuildNotice([&](const std::string&) { ++notices; });
    const bool found = wa.Seek(Value::Char("ZZZ"));
    SetIndexRebuildNotice(nullptr);
    EXPECT_EQ(notices, 1);
    ASSERT_TRUE(found) << "the renamed record is found under its new name";
    EXPECT_EQ(wa.RecNo(), 7);
    EXPECT_FALSE(wa.Seek(Value::Char("K107")));
    ASSERT_TRUE(wa.Seek(Value::Char("AAB")));
    EXPECT_EQ(wa.RecNo(), 41);
    std::vector<std::string> walk;
    for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) walk.push_back(wa.FieldGetByName("NAME").Str());
    EXPECT_EQ(walk.size(), 41u);
    EXPECT_TRUE(std::is_sorted(walk.begin(), walk.end()));
  }
}

TEST(StaleChangeMark, ALayoutAfterAStoppedWriterKeepsACommittedRecordAnotherUserHolds) {
  for (IndexFormat f : {IndexFormat::Ntx, IndexFormat::Cdx}) {
    SCOPED_TRACE(Driver(f));
    kvidx::TempDir tmp;
    const std::string dir = tmp.Path();
    kvidx::MakeNameTable(dir, f);
    TWorkAreas reader;
    kvidx::UseNameShared(reader, dir, f);
    TWorkArea& wa = *reader.Current();
    // Another user holds record 40 (K140, the last key) locked after its commit.
    int go[2], ready[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = kvtest::crash::ForkOperation([&] {
      TWorkAreas areas;
      kvidx::UseNameShared(areas, dir, f);
      areas.Current()->GoTo(40);
      char c;
      if (!areas.Current()->RLock() || ::write(ready[1], "r", 1) != 1 || ::read(go[0], &c, 1) != 1) throw std::runtime_error("holder");
      areas.CloseAll();
    });
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // A writer stopped in the middle of a change: the mark is on, and the reader lays the orders out again.
    Patch(BagOf(dir, f), f == IndexFormat::Cdx ? kvhdr::kCdxOffMark : kvhdr::kNtxOffMark, std::string(1, '\1'));
    wa.GoBottom();
    EXPECT_EQ(wa.RecNo(), 40);
    EXPECT_EQ(OrdKeyVal(wa).Str(), "K140      ");
    EXPECT_TRUE(wa.Seek(Value::Char("K140")));
    EXPECT_EQ(kvidx::Walk(wa).size(), 40u);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    EXPECT_EQ(kvtest::crash::WaitChild(holder).exitStatus, 0);
    for (int fd : {go[0], go[1], ready[0], ready[1]}) ::close(fd);
  }
}

}  // namespace
