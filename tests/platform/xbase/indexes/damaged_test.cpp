// Damaged index files: each gives the error object "Corruption detected on auto-open index file" (OS
// code 1012) naming the file, never a crash or an endless walk; a damaged structural CDX fails the open
// of its table and leaves the area unused. Random byte damage of small files ends the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "index_test_util.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/error.h"
#include "platform/xbase/ntx_file.h"
#include "platform/xbase/order_list.h"

using namespace kv::xbase;

namespace {

void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
using kvidx::U16;
using kvidx::U32;

void ExpectCorruption(const std::function<void()>& fn, const std::string& file, const std::string& what) {
  try {
    fn();
    ADD_FAILURE() << what << ": no error";
  } catch (const KvError& e) {
    EXPECT_EQ(e.genCode, EG_CORRUPTION) << what << ": " << e.description;
    EXPECT_EQ(e.description, "Corruption detected on auto-open index file") << what;
    EXPECT_EQ(e.osCode, 1012) << what;
    EXPECT_NE(e.fileName.find(file), std::string::npos) << what;
  }
}

struct TDamage {
  const char* what;
  std::function<void(std::string&)> apply;
};

TEST(DamagedNtx, EachDamageIsTheCorruptionError) {
  const std::string fixture = kvidx::ReadFile(kvidx::Fixtures() + "/T2NAME.NTX");
  const uint32_t root = U32(fixture, 4);
  const TDamage cases[] = {
      {"bad signature", [](std::string& b) { Put16(b, 0, 0x1234); }},
      {"root beyond the file", [](std::string& b) { Put32(b, 4, 0x7FFFFC00); }},
      {"root not on a page", [](std::string& b) { Put32(b, 4, 1025); }},
      {"root is the header", [](std::string& b) { Put32(b, 4, 0); }},
      {"a cycle", [&](std::string& b) { Put32(b, root + U16(b, root + 2), root); }},
      {"key longer than the header says", [](std::string& b) { Put16(b, 14, 200); }},
      {"more keys than a page holds", [&](std::string& b) { Put16(b, root, 60000); }},
      {"item outside its page", [&](std::string& b) { Put16(b, root + 2, 1020); }},
      {"truncated", [](std::string& b) { b.resize(500); }},
      {"truncated inside the tree", [](std::string& b) { b.resize(b.size() / 2); }},
  };
  for (const TDamage& d : cases) {
    kvidx::TempDir dir;
    kvidx::Copy("T2.DBF", dir);
    kvidx::Copy("T2.DBT", dir);
    std::string bytes = fixture;
    d.apply(bytes);
    kvidx::WriteFile(dir / "T2NAME.NTX", bytes);
    TWorkAreas areas;
    areas.Use(dir / "T2.DBF", {}, false, true, false, "DBFNTX");
    ExpectCorruption([&] { OrdListAdd(*areas.Current(), dir / "T2NAME.NTX"); }, "T2NAME.NTX", d.what);
    EXPECT_EQ(OrdCount(*areas.Current()), 0) << d.what;
    EXPECT_EQ(areas.Current()->LastRec(), 3000) << d.what;  // the table is untouched and still usable
  }
}

TEST(DamagedCdx, EachDamageFailsTheOpenOfItsTable) {
  const std::string fixture = kvidx::ReadFile(kvidx::Fixtures() + "/T1.CDX");
  const uint32_t byname = 0x600, nameRoot = U32(fixture, byname);
  const TDamage cases[] = {
      {"not a compound index", [](std::string& b) { b[14] = 0; }},
      {"directory root beyond the file", [](std::string& b) { Put32(b, 0, 0x7FFFFE00); }},
      {"tag root beyond the file", [&](std::string& b) { Put32(b, byname, 0xFFFFFE00); }},
      {"a cycle", [&](std::string& b) {
         // the root's first child pointer (big-endian, after the 12-byte key and the record number)
         size_t at = nameRoot + 12 + 12 + 4;
         for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((nameRoot >> (24 - 8 * i)) & 0xFF);
       }},
      {"key longer than the tag's key length", [&](std::string& b) { Put16(b, byname + 12, 200); }},
      {"leaf bit widths", [](std::string& b) { b[0xA00 + 23] = 0; }},
      {"expression outside the pool", [&](std::string& b) { Put16(b, byname + 508, 600); }},
      {"truncated", [](std::string& b) { b.resize(b.size() / 3); }},
  };
  ASSERT_EQ(static_cast<uint8_t>(fixture[nameRoot]) & 2, 0) << "BYNAME's root is an interior node";
  for (const TDamage& d : cases) {
    kvidx::TempDir dir;
    kvidx::Copy("T1.DBF", dir);
    kvidx::Copy("T1.FPT", dir);
    std::string bytes = fixture;
    d.apply(bytes);
    kvidx::WriteFile(dir / "T1.CDX", bytes);
    TWorkAreas areas;
    ExpectCorruption([&] { areas.Use(dir / "T1.DBF", {}, false, true, false, "DBFCDX"); }, "T1.CDX", d.what);
    EXPECT_FALSE(areas.Used()) << d.what;
  }
}

// Random damage of small files we wrote: every outcome is a decoded file or the corruption error.
TEST(DamagedFiles, RandomByteDamageNeverCrashes) {
  TOrderImage o;
  o.tagName = "K";
  o.keyExpr = "K";
  o.keySize = 6;
  for (uint32_t i = 1; i <= 400; ++i) o.entries.push_back({std::string(6, static_cast<char>('A' + i % 26)), i});
  TCdxImage img;
  img.tags.push_back(o);
  const std::string ntx = WriteNtx(o), cdx = WriteCdx(img, {' '});
  std::mt19937 rng(12345);
  for (int round = 0; round < 400; ++round) {
    for (const std::string* file : {&ntx, &cdx}) {
      std::string b = *file;
      for (int k = 0; k < 1 + static_cast<int>(rng() % 8); ++k) b[rng() % b.size()] = static_cast<char>(rng());
      try {
        if (file == &ntx) ReadNtx(b, "K.NTX");
        else ReadCdx(b, "K.CDX", [](const TOrderImage&) { return uint8_t{' '}; });
      } catch (const KvError& e) {
        ASSERT_EQ(e.osCode, 1012) << e.description;
      }
    }
  }
}

}  // namespace

namespace {

// A table of our own writer with a structural CDX of two tags (NAME, AGE), `n` records.
void MakeCdxTable(const std::string& dbf, uint32_t n) {
  DbCreate(dbf, {{"NAME", 'C', 12, 0}, {"AGE", 'N', 3, 0}}, "DBFCDX");
  TWorkAreas areas;
  areas.Use(dbf, {}, false, false, false, "DBFCDX");
  TWorkArea& wa = *areas.Current();
  for (uint32_t r = 1; r <= n; ++r) {
    wa.AppendBlank();
    wa.FieldPutByName("NAME", Value::Char("N" + std::to_string(1000000 + (r * 7919u) % 100003u)));
    wa.FieldPutByName("AGE", Value::FieldNum(r % 90, 3, 0));
  }
  for (const char* key : {"NAME", "AGE"}) {
    TIndexCreate c;
    c.bag = dbf.substr(0, dbf.size() - 4) + ".CDX";
    c.tag = key;
    c.key = key;
    OrdCreate(wa, c);
  }
}

// Offset of the header of the tag whose key is `key`: a header page (header length 1024 at 16) whose
// expression pool opens with the key text.
uint32_t TagHeader(const std::string& cdx, const std::string& key) {
  for (size_t at = 1024; at + 1024 <= cdx.size(); at += 512)
    if (U16(cdx, at + 16) == 1024 && cdx.compare(at + 512, key.size() + 1, key + std::string(1, '\0')) == 0)
      return static_cast<uint32_t>(at);
  ADD_FAILURE() << "no tag of key " << key;
  return 0;
}

// Walking or seeking an order of a file whose pages loop is the corruption error at the first
// step, never an empty order.
TEST(DamagedCdx, ARootThatIsItsOwnHeaderIsTheCorruptionErrorAtTheFirstStep) {
  kvidx::TempDir dir;
  MakeCdxTable(dir / "T.DBF", 300);
  std::string bytes = kvidx::ReadFile(dir / "T.CDX");
  const uint32_t name = TagHeader(bytes, "NAME");
  Put32(bytes, name, name);  // the tag's root is its own header
  kvidx::WriteFile(dir / "T.CDX", bytes);
  const std::function<void(TWorkArea&)> steps[] = {
      [](TWorkArea& wa) { wa.GoTop(); },
      [](TWorkArea& wa) { wa.GoBottom(); },
      [](TWorkArea& wa) { wa.Seek(Value::Char("N1")); },
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    ExpectCorruption(
        [&] {
          TWorkAreas areas;
          areas.Use(dir / "T.DBF", {}, false, true, false, "DBFCDX");
          OrdSetFocus(*areas.Current(), std::string("NAME"));
          steps[i](*areas.Current());
        },
        "T.CDX", "step " + std::to_string(i));
  }
}

// A free list that names a page in use: the append that would take it for a split is refused with the
// corruption error; no key of any order is lost silently.
TEST(DamagedCdx, AFreeListNamingALivePageRefusesTheSplitThatWouldReuseIt) {
  for (const char* live : {"NAME", "AGE"}) {
    SCOPED_TRACE(live);
    kvidx::TempDir dir;
    MakeCdxTable(dir / "T.DBF", 430);
    std::string bytes = kvidx::ReadFile(dir / "T.CDX");
    const uint32_t header = TagHeader(bytes, live);
    const uint32_t root = U32(bytes, header);
    ASSERT_EQ(static_cast<uint8_t>(bytes[root]) & 2, 0) << "the tag's root is an interior page";
    uint32_t leaf = 0;  // the root's first child (big-endian after the key and the record number)
    const uint32_t keyLen = U16(bytes, header + 12);
    for (int i = 0; i < 4; ++i) leaf = leaf << 8 | static_cast<uint8_t>(bytes[root + 12 + keyLen + 4 + i]);
    Put32(bytes, 4, leaf);  // the directory's free list
    kvidx::WriteFile(dir / "T.CDX", bytes);
    for (bool shared : {false, true}) {
      std::string copy = dir / (shared ? "S" : "X");
      std::filesystem::create_directory(copy);
      for (const char* f : {"T.DBF", "T.CDX"}) std::filesystem::copy_file(dir / f, copy + "/" + f);
      TWorkAreas areas;
      areas.Use(copy + "/T.DBF", {}, false, shared, false, "DBFCDX");
      TWorkArea& wa = *areas.Current();
      bool refused = false;
      try {
        for (uint32_t r = 0; r < 400; ++r) {
          ASSERT_TRUE(wa.AppendBlank());
          wa.FieldPutByName("NAME", Value::Char("M" + std::to_string(1000000 + r)));
          wa.FieldPutByName("AGE", Value::FieldNum(r % 90, 3, 0));
          wa.Commit();
          if (shared) wa.Unlock();
        }
      } catch (const KvError& e) {
        EXPECT_EQ(e.genCode, EG_CORRUPTION) << e.description << " " << e.operation;
        refused = true;
      }
      EXPECT_TRUE(refused) << (shared ? "shared" : "exclusive") << ": appends went on over a page in use";
    }
  }
}

}  // namespace
