// A shared index file read without a lock while its counters stand still: two opens of one file (each
// its own open file description, as two users have) show that the unlocked read is refused once another
// writer moved the counters or left its change mark, and that a page read from the file inside such a
// read, after a change it did not see, sends the reader back (TIndexMoved) with the lock let go.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "index_test_util.h"
#include "platform/xbase/error.h"
#include "platform/xbase/index_file.h"
#include "platform/xbase/ntx_file.h"
#include "platform/xbase/order_list.h"

using namespace kv::xbase;

namespace {

struct TCase {
  const char* name;
  IndexFormat fmt;
};

class TrustedReadTest : public ::testing::TestWithParam<TCase> {
 protected:
  // The bag built, a reader that has looked at it under the lock, and a writer beside it.
  void SetUp() override {
    const std::string bag = MakeBag();
    reader_ = std::make_unique<TIndexFile>(bag, GetParam().fmt, false, false);
    writer_ = std::make_unique<TIndexFile>(bag, GetParam().fmt, false, false);
    Look(*reader_);
  }
  // T.DBF with NAME C(10) holding 40 keys and an order on NAME, built and closed; the bag's path.
  std::string MakeBag() {
    const IndexFormat f = GetParam().fmt;
    const std::string driver = f == IndexFormat::Cdx ? "DBFCDX" : "DBFNTX";
    const std::string bag = dir_.Path() + (f == IndexFormat::Cdx ? "/T.CDX" : "/NAME.NTX");
    DbCreate(dir_.Path() + "/T.DBF", {{"NAME", 'C', 10, 0}}, driver);
    TWorkAreas areas;
    areas.Use(dir_.Path() + "/T.DBF", "T", true, false, false, driver);
    TWorkArea& wa = *areas.Current();
    for (int r = 1; r <= 40; ++r) {
      wa.AppendBlank();
      wa.FieldPutByName("NAME", Value::Char("K" + std::to_string(100 + r)));
    }
    TIndexCreate c;
    c.bag = bag;
    c.tag = "NAME";
    c.key = "NAME";
    c.format = f;
    OrdCreate(wa, c);
    return bag;
  }
  // A page past the first header: its bytes, written back unchanged, make a write section of their own.
  static uint64_t APage() { return static_cast<uint64_t>(ntx::kPageSize); }
  static void RewritePage(TIndexFile& w) {
    w.BeginWrite();
    w.Write(APage(), w.Read(APage(), 512));
    w.EndWrite({});
  }
  // The reader's counters as they are on disk now, seen under the lock.
  static void Look(TIndexFile& r) {
    r.BeginRead();
    r.EndRead();
  }

  kvidx::TempDir dir_;
  std::unique_ptr<TIndexFile> reader_, writer_;
};

TEST_P(TrustedReadTest, AnUnlockedReadIsTakenOnlyWhileNothingMoved) {
  TIndexFile &reader = *reader_, &writer = *writer_;

  // Nothing changed: trusted without a lock; a nested section changes nothing.
  ASSERT_TRUE(reader.BeginTrusted());
  reader.BeginRead();
  reader.EndRead();
  EXPECT_FALSE(reader.BeginTrusted());  // one section at a time
  reader.EndRead();

  // Another writer's finished change moves the counters: refused until the reader looked under the lock.
  RewritePage(writer);
  EXPECT_FALSE(reader.BeginTrusted());
  Look(reader);
  EXPECT_TRUE(reader.BeginTrusted());
  reader.EndRead();

  // A writer that stopped with its mark on: refused, also after a look (the mark is no state to trust).
  writer.BeginWrite();
  writer.AbandonWrite(false);
  EXPECT_FALSE(reader.BeginTrusted());
  Look(reader);
  EXPECT_FALSE(reader.BeginTrusted());
}

TEST_P(TrustedReadTest, AReadFromTheFileAfterAnUnseenChangeSendsTheReaderBack) {
  TIndexFile &reader = *reader_, &writer = *writer_;

  // Unchanged: the page comes from the file under the lock, which the section's end lets go.
  ASSERT_TRUE(reader.BeginTrusted());
  EXPECT_EQ(reader.Read(APage(), 512).size(), 512u);
  reader.EndRead();
  RewritePage(writer);  // would wait two seconds and fail while the reader held the lock

  // Changed after the section began: the read throws, the reader has seen the new counters, and the
  // lock goes with the section.
  Look(reader);
  ASSERT_TRUE(reader.BeginTrusted());
  RewritePage(writer);
  const uint64_t foreign = reader.Foreign();
  EXPECT_THROW(reader.Read(APage(), 512), TIndexMoved);
  reader.EndRead();
  EXPECT_GT(reader.Foreign(), foreign);
  EXPECT_TRUE(reader.BeginTrusted());
  reader.EndRead();
  RewritePage(writer);
}

// The NTX format's counter wraps at 16 bits: after 65,536 changes by another writer it stands where the
// reader saw it, and every byte it reads beside it too when the changes left the order as it was. The
// reader must still see that the file moved (it would trust pages some of those changes rewrote).
TEST_P(TrustedReadTest, AsManyChangesAsTheFormatsCounterHoldsStillMoveTheFile) {
  TIndexFile &reader = *reader_, &writer = *writer_;
  for (int i = 0; i < 65536; ++i) RewritePage(writer);
  EXPECT_FALSE(reader.BeginTrusted());
  Look(reader);
  EXPECT_TRUE(reader.BeginTrusted());
  reader.EndRead();
}

// A page wanted from the file is copied without the lock: one copied while another writer's change is
// under way (its mark on, the counters not yet moved) is never taken, whatever the copy holds; the reader
// is sent back and has seen the change once it looked.
TEST_P(TrustedReadTest, APageCopiedWhileAnotherWriterChangesTheFileIsNotTaken) {
  TIndexFile &reader = *reader_, &writer = *writer_;
  ASSERT_TRUE(reader.BeginTrusted());
  const std::string was = reader.Read(APage(), 512);
  reader.EndRead();

  ASSERT_TRUE(reader.BeginTrusted());
  writer.BeginWrite();
  std::string changed = was;
  for (char& c : changed) c = static_cast<char>(c ^ 0x5A);
  writer.Write(APage(), changed);
  writer.AbandonWrite(false);  // stopped inside its change: the mark stays, the counters never moved
  const uint64_t foreign = reader.Foreign();
  try {
    const std::string got = reader.Read(APage(), 512);
    ADD_FAILURE() << (got == changed ? "took the page another writer was changing" : "took a page without looking");
  } catch (const TIndexMoved&) {
  }
  reader.EndRead();
  EXPECT_GT(reader.Foreign(), foreign);
  EXPECT_FALSE(reader.BeginTrusted());  // the mark is no state to trust
}

// A write section given up with the table unchanged (a lock refused, a key that did not fit) after it
// had already changed a page (a catch-up of records another user appended): a reader that holds the
// old page must not go on trusting it, although the counters never moved.
TEST_P(TrustedReadTest, APageChangedBeforeTheWriterGaveUpIsNotTrustedFromMemory) {
  TIndexFile &reader = *reader_, &writer = *writer_;
  ASSERT_TRUE(reader.BeginTrusted());
  const std::string was = reader.Read(APage(), 512);
  reader.EndRead();

  writer.BeginWrite();
  std::string changed = was;
  for (char& c : changed) c = static_cast<char>(c ^ 0x5A);
  writer.Write(APage(), changed);
  writer.AbandonWrite(true);

  EXPECT_FALSE(reader.BeginTrusted()) << "the page held from before the change would be served";
  const uint64_t foreign = reader.Foreign();
  reader.BeginRead();
  EXPECT_GT(reader.Foreign(), foreign);  // the orders drop the pages they hold
  EXPECT_EQ(reader.Read(APage(), 512), changed);
  reader.EndRead();
}

// The counters of an unlocked read come through a mapping of the file; another program that empties
// the file under it must cost the reader an error naming the file, never the process.
TEST_P(TrustedReadTest, AFileEmptiedUnderTheReaderIsAnErrorNotACrash) {
  TIndexFile& reader = *reader_;
  ASSERT_TRUE(reader.BeginTrusted());
  reader.EndRead();
  ASSERT_EQ(::truncate(reader.Path().c_str(), 0), 0);
  try {
    EXPECT_FALSE(reader.BeginTrusted());
  } catch (const KvError& e) {
    EXPECT_NE(std::string(e.what()).find(reader.Path()), std::string::npos) << e.what();
  }
  EXPECT_THROW(Look(reader), KvError);
}

INSTANTIATE_TEST_SUITE_P(Formats, TrustedReadTest,
                         ::testing::Values(TCase{"Ntx", IndexFormat::Ntx}, TCase{"Cdx", IndexFormat::Cdx}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
