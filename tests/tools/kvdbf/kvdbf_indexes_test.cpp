// kvdbf's index commands from the command line: index (NTX and CDX, FOR, UNIQUE, DESCENDING), dump
// --order and seek, on fixture files of another runtime and on a table made by the tool itself.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/tools/kvdbf/kvdbf_cli.h"

// GCC 12 at -O1 reports the paths these tests join from long folder texts (P(...) + ":TAG", the fixtures'
// folder + name) as copies past a short string's inline buffer (-Warray-bounds or -Wstringop-overflow in
// char_traits.h); each string has grown to hold its text first.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"

namespace {

using kvdbftest::TRun;

class KvdbfIndexes : public kvdbftest::KvdbfCli {
 protected:
  void Copy(const std::string& name) {
    const char* e = std::getenv("KV_SHARED_FIXTURES");
    std::string from = (e ? std::string(e) : std::string(KV_FIXTURES_DIR)) + "/xbase/" + name;
    std::filesystem::copy_file(from, P(name));
    std::filesystem::permissions(P(name), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  }
};

TEST_F(KvdbfIndexes, SeekInFixtureOrdersOfAnotherRuntime) {
  for (const char* f : {"T2.DBF", "T2.DBT", "T2NAME.NTX", "T1.DBF", "T1.FPT", "T1.CDX"}) Copy(f);
  // SET DELETED ON results of the fixtures' SEEK dumps.
  EXPECT_EQ(Run({"seek", P("T2.DBF"), P("T2NAME.NTX"), "SMITH JR"}).out, "83\n");
  EXPECT_EQ(Run({"seek", P("T2.DBF"), P("T2NAME.NTX"), "SMI"}).out, "29\n");
  EXPECT_EQ(Run({"seek", P("T1.DBF"), P("T1.CDX") + ":BYAGE", "50"}).out, "2941\n");
  EXPECT_EQ(Run({"seek", P("T1.DBF"), P("T1.CDX") + ":BYAGE", "51"}).out, "0\n");
  EXPECT_EQ(Run({"seek", P("T1.DBF"), P("T1.CDX") + ":BYAGE", "51", "--soft"}).out, "2941\n");
}

TEST_F(KvdbfIndexes, IndexDumpInOrderAndSeek) {
  ASSERT_EQ(Run({"create", P("T.DBF"), "NAME:C:8,AGE:N:3:0"}).code, 0);
  std::ofstream(P("in.csv")) << "NAME,AGE\nkim,46\nlee,5\n박,120\nan,46\n";
  ASSERT_EQ(Run({"load", P("T.DBF"), P("in.csv")}).code, 0);
  TRun r = Run({"index", P("T.DBF"), P("T.CDX") + ":BYAGE", "AGE", "--descend"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "4 keys\n");
  r = Run({"index", P("T.DBF"), P("OLD.NTX"), "NAME", "--for", "AGE > 10", "--unique"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "3 keys\n");
  r = Run({"dump", P("T.DBF"), "--order", P("T.CDX") + ":BYAGE"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "NAME,AGE\n박,120\nan,46\nkim,46\nlee,5\n");  // equal CDX keys: descending record order
  r = Run({"dump", P("T.DBF"), "--order", P("OLD.NTX")});
  EXPECT_EQ(r.out, "NAME,AGE\nan,46\nkim,46\n박,120\n");
  EXPECT_EQ(Run({"seek", P("T.DBF"), P("OLD.NTX"), "박"}).out, "3\n");
  EXPECT_EQ(Run({"seek", P("T.DBF"), P("OLD.NTX"), "lee"}).out, "0\n");
  EXPECT_EQ(Run({"seek", P("T.DBF"), P("OLD.NTX"), "b", "--soft"}).out, "1\n");
}

// A structural index that a stopped writer left marked must be rebuilt before it can be trusted; dump,
// which opens read-only, reads the table without it and says so on standard error.
TEST_F(KvdbfIndexes, DumpReadsATableWithoutAStructuralIndexItCannotRebuild) {
  ASSERT_EQ(Run({"create", P("T.DBF"), "NAME:C:8,AGE:N:3:0"}).code, 0);
  std::ofstream(P("in.csv")) << "NAME,AGE\nkim,46\nlee,5\n";
  ASSERT_EQ(Run({"load", P("T.DBF"), P("in.csv")}).code, 0);
  ASSERT_EQ(Run({"index", P("T.DBF"), P("T.CDX") + ":BYAGE", "AGE"}).code, 0);
  {
    std::fstream io(P("T.CDX"), std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(24);  // the change mark of the directory header
    io.put('\1');
  }
  TRun r = Run({"dump", P("T.DBF")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "NAME,AGE\nkim,46\nlee,5\n");
  EXPECT_NE(r.err.find("T.CDX"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("read without this index"), std::string::npos) << r.err;
}

TEST_F(KvdbfIndexes, BadInputIsOneLineAndExitCodeOne) {
  ASSERT_EQ(Run({"create", P("T.DBF"), "NAME:C:8"}).code, 0);
  TRun r = Run({"index", P("T.DBF"), P("X.NTX"), "NOSUCH"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("kvdbf:"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(P("X.NTX")));
  std::ofstream(P("BAD.NTX")) << std::string(2048, 'x');
  r = Run({"dump", P("T.DBF"), "--order", P("BAD.NTX")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Corruption detected on auto-open index file"), std::string::npos) << r.err;
  // A fresh CDX whose root lies past the end of the file: the line says what is wrong with it.
  ASSERT_EQ(Run({"index", P("T.DBF"), P("T.CDX:BYNAME"), "NAME"}).code, 0);
  {
    std::fstream cdx(P("T.CDX"), std::ios::in | std::ios::out | std::ios::binary);
    const char root[4] = {0, 0, 1, 0};  // 65536, little-endian
    cdx.write(root, 4);
  }
  r = Run({"dump", P("T.DBF"), "--order", P("T.CDX:BYNAME")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Corruption detected on auto-open index file: node pointer out of range (byte 65536)"), std::string::npos)
      << r.err;
}

}  // namespace
