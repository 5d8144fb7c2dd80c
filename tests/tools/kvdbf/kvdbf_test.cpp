// kvdbf from the command line: create, load and dump round trips with Korean text and memos, --for and
// --deleted, one-line errors with a non-zero exit for every bad input, and a table the user may only read.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/ordinary_user.h"
#include "tests/tools/kvdbf/kvdbf_cli.h"

namespace {

using kvdbftest::TRun;

class Kvdbf : public kvdbftest::KvdbfCli {
 protected:
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(P(name), std::ios::binary) << text;
  }
  std::string Bytes(const std::string& name) {
    std::ifstream in(P(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

const char* kCsv =
    "NAME,AGE,AMT,BORN,OK,NOTE\n"
    "김철수,46,-0.01,19811018,T,\"첫 줄\r\n둘째 줄, \"\"따옴표\"\"\"\n"
    "davis,5,9999.99,,F,\n"
    "박지훈,120,0,20000229,T,memo\n"
    "blank,,,,,\n";

TEST_F(Kvdbf, CreateLoadDumpRoundTrip) {
  for (bool dbt : {false, true}) {
    SCOPED_TRACE(dbt ? "DBT" : "FPT");
    std::filesystem::remove(P("T.DBF"));
    std::vector<std::string> create = {"create", P("T.DBF"), "NAME:C:12,AGE:N:3:0,AMT:N:10:2,BORN:D,OK:L,NOTE:M"};
    if (dbt) create.push_back("--dbt");
    ASSERT_EQ(Run(create).code, 0);
    EXPECT_TRUE(std::filesystem::exists(P(dbt ? "T.DBT" : "T.FPT")));
    Write("in.csv", kCsv);
    TRun load = Run({"load", P("T.DBF"), P("in.csv")});
    ASSERT_EQ(load.code, 0) << load.err;
    TRun dump = Run({"dump", P("T.DBF")});
    ASSERT_EQ(dump.code, 0) << dump.err;
    EXPECT_EQ(dump.out,
              "NAME,AGE,AMT,BORN,OK,NOTE\n"
              "김철수,46,-0.01,19811018,T,\"첫 줄\r\n둘째 줄, \"\"따옴표\"\"\"\n"
              "davis,5,9999.99,,F,\n"
              "박지훈,120,0.00,20000229,T,memo\n"
              "blank,,,,,\n");  // never-assigned fields stay blank (a blank logical shows no value)
  }
}

// A number loaded is stored with the digits the file gives, padded to the field's decimals: never the
// binary fraction's noise (99.9 in an N(19,14) field was 99.90000000000001), and every digit of a value at
// the field's full width; one that does not fit is refused with the line and field named.
TEST_F(Kvdbf, LoadedDecimalsKeepTheirDigits) {
  ASSERT_EQ(Run({"create", P("T.DBF"), "W14:N:19:14,W15:N:19:15,S18:N:20:18"}).code, 0);
  Write("in.csv",
        "W14,W15,S18\n"
        "99.9,17.12,0.000123\n"
        "-99.9,-17.12,0.123\n"
        "1234.56789012345678,999.999999999999999,0.123456789012345678\n"
        "-234.56789012345678,-99.999999999999999,0.12345678901234567\n");
  TRun load = Run({"load", P("T.DBF"), P("in.csv")});
  ASSERT_EQ(load.code, 0) << load.err;
  EXPECT_EQ(Run({"dump", P("T.DBF")}).out,
            "W14,W15,S18\n"
            "99.90000000000000,17.120000000000000,0.000123000000000000\n"
            "-99.90000000000000,-17.120000000000000,0.123000000000000000\n"
            "1234.56789012345678,999.999999999999999,0.123456789012345678\n"
            "-234.56789012345678,-99.999999999999999,0.123456789012345670\n");
  Write("wide.csv", "W14,W15,S18\n12345.6,1,1\n");
  TRun wide = Run({"load", P("T.DBF"), P("wide.csv")});
  EXPECT_NE(wide.code, 0);
  EXPECT_NE(wide.err.find("number too wide for the field at line 2, field W14"), std::string::npos) << wide.err;
}

TEST_F(Kvdbf, ForConditionAndDeletedRecords) {
  ASSERT_EQ(Run({"create", P("T.DBF"), "NAME:C:12,AGE:N:3:0,AMT:N:10:2,BORN:D,OK:L,NOTE:M"}).code, 0);
  Write("in.csv", kCsv);
  ASSERT_EQ(Run({"load", P("T.DBF"), P("in.csv")}).code, 0);
  TRun r = Run({"dump", P("T.DBF"), "--for", "\"김\" $ NAME .OR. AGE > 100"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "NAME,AGE,AMT,BORN,OK,NOTE\n김철수,46,-0.01,19811018,T,\"첫 줄\r\n둘째 줄, \"\"따옴표\"\"\"\n박지훈,120,0.00,20000229,T,memo\n");
  // Mark record 2 deleted (byte 0 of record 2) as another program would.
  {
    std::fstream f(P("T.DBF"), std::ios::in | std::ios::out | std::ios::binary);
    unsigned char h[12];
    f.read(reinterpret_cast<char*>(h), 12);
    long hdr = h[8] | (h[9] << 8), rec = h[10] | (h[11] << 8);
    f.seekp(hdr + rec);
    f.put('*');
  }
  r = Run({"dump", P("T.DBF"), "--for", "AGE < 50 .AND. !EMPTY(AGE)"});
  EXPECT_EQ(r.out, "NAME,AGE,AMT,BORN,OK,NOTE\n김철수,46,-0.01,19811018,T,\"첫 줄\r\n둘째 줄, \"\"따옴표\"\"\"\n");
  r = Run({"dump", P("T.DBF"), "--deleted", "--for", "AGE < 50 .AND. !EMPTY(AGE)"});
  EXPECT_EQ(r.out,
            "_DELETED,NAME,AGE,AMT,BORN,OK,NOTE\nF,김철수,46,-0.01,19811018,T,\"첫 줄\r\n둘째 줄, \"\"따옴표\"\"\"\n"
            "T,davis,5,9999.99,,F,\n");
}

TEST_F(Kvdbf, ErrorsAreOneLineAndNonZero) {
  ASSERT_EQ(Run({"create", P("T.DBF"), "NAME:C:5,AGE:N:3"}).code, 0);
  Write("bad_num.csv", "NAME,AGE\nx,abc\n");
  Write("bad_field.csv", "NAME,WEIGHT\nx,1\n");
  Write("too_wide.csv", "NAME,AGE\nok,1\nx,1234\n");
  Write("short.csv", "NAME,AGE\nx\n");
  Write("junk.dbf", "not a table at all, long enough to be a header though");
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{}},
      {{"frobnicate"}},
      {{"create", P("X.DBF"), "NAME:Q:5"}},
      {{"create", P("X.DBF"), "NAME:C:x"}},
      {{"create", P("X.DBF")}},
      {{"load", P("T.DBF"), P("bad_num.csv")}},
      {{"load", P("T.DBF"), P("bad_field.csv")}},
      {{"load", P("T.DBF"), P("too_wide.csv")}},
      {{"load", P("T.DBF"), P("short.csv")}},
      {{"load", P("T.DBF"), P("missing.csv")}},
      {{"dump", P("missing.dbf")}},
      {{"dump", P("junk.dbf")}},
      {{"dump", P("T.DBF"), "--for", "AGE >"}},
      {{"dump", P("T.DBF"), "--for"}},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    TRun r = Run(c.args);
    EXPECT_NE(r.code, 0);
    EXPECT_FALSE(r.err.empty());
    if (r.code == 1) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  // A load that failed part-way left nothing behind: the rows are checked before any is appended.
  EXPECT_EQ(Run({"dump", P("T.DBF")}).out, "NAME,AGE\n");
}

// A load that cannot write (a file grown past the process's size limit, as a full disk does) part-way leaves
// the table, its memo file and its index byte for byte as they were, and says why and that nothing came in.
// The load runs in a child under a small RLIMIT_FSIZE with SIGXFSZ ignored, so a write past it fails.
TEST_F(Kvdbf, ALoadThatCannotWriteLeavesTheTableAsItWas) {
  ASSERT_EQ(Run({"create", P("T.DBF"), "NAME:C:20,AGE:N:5,NOTE:M"}).code, 0);
  Write("in.csv", "NAME,AGE,NOTE\nann,30,first\nbob,40,second\n");
  ASSERT_EQ(Run({"load", P("T.DBF"), P("in.csv")}).code, 0);
  ASSERT_EQ(Run({"index", P("T.DBF"), P("T.CDX") + ":NAME", "NAME"}).code, 0);
  std::string many = "NAME,AGE,NOTE\n";
  for (int i = 0; i < 4000; ++i) many += "name" + std::to_string(i) + "," + std::to_string(i % 1000) + ",note " + std::to_string(i) + "\n";
  Write("many.csv", many);
  const std::vector<std::string> files = {"T.DBF", "T.FPT", "T.CDX"};
  std::vector<std::string> before;
  std::uintmax_t largest = 0;
  for (const auto& f : files) {
    before.push_back(Bytes(f));
    largest = std::max<std::uintmax_t>(largest, before.back().size());
  }
  // Room for part of the 4000 records (about 110 KB of them and their memos), not for all.
  const pid_t child = fork();
  if (child == 0) {
    const rlimit lim{static_cast<rlim_t>(largest + 20000), static_cast<rlim_t>(largest + 20000)};
    std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(120);
    const int err = ::open(P("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || dup2(err, 2) < 0) _exit(121);
    const std::string exe = std::string(KV_BIN_DIR) + "/kvdbf";
    execl(exe.c_str(), exe.c_str(), "load", P("T.DBF").c_str(), P("many.csv").c_str(), static_cast<char*>(nullptr));
    _exit(122);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "kvdbf ended by signal " << WTERMSIG(status);
  const std::string err = Bytes("err.txt");
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_NE(err.find("the load stopped at record "), std::string::npos) << err;
  EXPECT_NE(err.find("nothing was appended, the table is as it was"), std::string::npos) << err;
  for (size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(Bytes(files[i]) == before[i]) << files[i] << " changed";
  // The table is whole: the order finds its records, and a load with room appends them all.
  EXPECT_EQ(Run({"seek", P("T.DBF"), P("T.CDX") + ":NAME", "bob"}).out, "2\n");
  ASSERT_EQ(Run({"load", P("T.DBF"), P("many.csv")}).code, 0);
  EXPECT_EQ(Run({"seek", P("T.DBF"), P("T.CDX") + ":NAME", "name3999"}).out, "4002\n");
}

// A table written elsewhere may hold bytes that are no CP949 character (a field ending in A2 E8): dump
// shows each bad byte as '?' and goes on.
TEST_F(Kvdbf, DumpShowsBytesThatAreNoCharacterAsQuestionMarks) {
  ASSERT_EQ(Run({"create", P("T.DBF"), "NAME:C:4,AGE:N:3"}).code, 0);
  Write("in.csv", "NAME,AGE\nabQZ,1\nQZ,2\n");
  ASSERT_EQ(Run({"load", P("T.DBF"), P("in.csv")}).code, 0);
  std::string bytes = Bytes("T.DBF");
  for (size_t at = bytes.find("QZ"); at != std::string::npos; at = bytes.find("QZ", at)) bytes.replace(at, 2, "\xA2\xE8");
  Write("T.DBF", bytes);
  TRun r = Run({"dump", P("T.DBF")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "NAME,AGE\nab??,1\n??,2\n");
}

// Stored forms other writers leave: a number with a plus sign or an exponent shows as stored, an
// impossible or broken date as empty, a logical '?' as no value (empty) and 'y' as T; text with a comma, a quote or a
// leading blank is quoted.
TEST_F(Kvdbf, DumpShowsStoredFormsAsTheirValues) {
  ASSERT_EQ(Run({"create", P("T.DBF"), "NAME:C:6,AMT:N:6:1,BORN:D,OK:L"}).code, 0);
  Write("in.csv", "NAME,AMT,BORN,OK\na,1,,T\nb,2,,T\nc,3,,T\n");
  ASSERT_EQ(Run({"load", P("T.DBF"), P("in.csv")}).code, 0);
  std::string bytes = Bytes("T.DBF");
  const size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  const char* records[] = {" a,b   +12.520230230?", "x\"y      1E32024 101y", "plain       20000229T"};
  for (size_t i = 0; i < 3; ++i) bytes.replace(header + i * 22 + 1, 21, records[i]);
  Write("T.DBF", bytes);
  TRun r = Run({"dump", P("T.DBF")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "NAME,AMT,BORN,OK\n\" a,b\",+12.5,,\n\"x\"\"y\",1E3,,T\nplain,,20000229,T\n");
}

// Text that is not UTF-8 (or that CP949 cannot hold) is refused with its line, and nothing is stored.
TEST_F(Kvdbf, LoadReportsTextItCannotStoreWithItsLine) {
  ASSERT_EQ(Run({"create", P("T.DBF"), "NAME:C:8,AGE:N:3"}).code, 0);
  struct Case {
    const char* csv;
    const char* says;
  } cases[] = {
      {"NAME,AGE\nok,1\nb\xff,2\n", "invalid UTF-8 at line 3, field NAME"},
      {"NAME,AGE\nok,1\n\xc3\x28,2\n", "invalid UTF-8 at line 3"},           // a broken two-byte sequence
      {"NAME,AGE\n\xed\xa0\x80,1\n", "invalid UTF-8 at line 2"},             // a surrogate
      {"NAME,AGE\n\xc0\xaf,1\n", "invalid UTF-8 at line 2"},                  // an overlong "/"
      {"NA\x80ME,AGE\nok,1\n", "invalid UTF-8 at line 1"},
      {"NAME,AGE\nok,1\n\xf0\x9f\x98\x80,2\n", "(CP949) cannot hold at line 3"},  // an emoji
  };
  for (const Case& c : cases) {
    Write("in.csv", c.csv);
    TRun r = Run({"load", P("T.DBF"), P("in.csv")});
    EXPECT_EQ(r.code, 1) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(Run({"dump", P("T.DBF")}).out, "NAME,AGE\n");
}

// load takes the date forms the import takes (YYYYMMDD, year first, year last in the date format's order);
// a text that names no day is refused with its line and the table stays as it was.
TEST_F(Kvdbf, LoadTakesTheImportsDateForms) {
  ASSERT_EQ(Run({"create", P("T.DBF"), "N:N:2,D:D"}).code, 0);
  Write("in.csv", "N,D\n1,20261216\n2,2026-12-16\n3,2026/1/5\n4,12/16/2026\n5,12-16-26\n6,\n");
  TRun r = Run({"load", P("T.DBF"), P("in.csv")});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string loaded = "N,D\n1,20261216\n2,20261216\n3,20260105\n4,20261216\n5,20261216\n6,\n";
  EXPECT_EQ(Run({"dump", P("T.DBF")}).out, loaded);
  for (const char* bad : {"2026-02-30", "2026-13-01", "16.12.2026", "2026-1-5-7x"}) {
    Write("in.csv", std::string("N,D\n7,2026-01-01\n8,") + bad + "\n");
    r = Run({"load", P("T.DBF"), P("in.csv")});
    EXPECT_EQ(r.code, 1) << bad;
    EXPECT_NE(r.err.find("not a date"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("at line 3, field D"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Run({"dump", P("T.DBF")}).out, loaded);
}

// The engine's messages name Korean files in UTF-8, as the terminal shows them.
TEST_F(Kvdbf, MessagesNameKoreanFilesInUtf8) {
  Write("자료.DBF", "not a table at all, long enough to be a header though");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"dump", P("없는표.DBF")}, {"dump", P("자료.DBF")}}) {
    TRun r = Run(args);
    EXPECT_EQ(r.code, 1);
    const std::string name = args[1].substr(args[1].rfind('/') + 1);
    EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
  }
}

// A table whose name is no alias (Korean letters, a hyphen) is created, loaded and dumped; two fields of
// one name each show their own values.
TEST_F(Kvdbf, TablesOfAnyNameAndDuplicateFieldNames) {
  for (const char* name : {"자료.DBF", "FYLK-VAL.DBF"}) {
    ASSERT_EQ(Run({"create", P(name), "A:N:3,B:N:3"}).code, 0) << name;
    Write("in.csv", "A,B\n1,2\n");
    TRun load = Run({"load", P(name), P("in.csv")});
    ASSERT_EQ(load.code, 0) << load.err;
    std::string path = P(name);
    // The second descriptor's name becomes "A" too (byte 32 + 32 = its name).
    {
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(64);
      f.put('A');
    }
    TRun dump = Run({"dump", path});
    ASSERT_EQ(dump.code, 0) << dump.err;
    EXPECT_EQ(dump.out, "A,A\n1,2\n") << name;
  }
}

TEST_F(Kvdbf, HelpShowsUsageOnStandardOutput) {
  const struct {
    std::vector<std::string> args;
    std::string expected;  // a line the usage holds
  } cases[] = {
      {{"--help"}, "usage: kvdbf COMMAND"},
      {{"-h"}, "usage: kvdbf COMMAND"},
      {{"help"}, "usage: kvdbf COMMAND"},
      {{"dump", "--help"}, "usage: kvdbf dump"},
      {{"create", P("H.DBF"), "--help"}, "usage: kvdbf create"},
      // The module's commands are listed, and tell their usage, like the program's own.
      {{"--help"}, "  kvdbf print FILE.DBF OUT.pdf"},
      {{"--help"}, "  kvdbf mysql-import TABLE FILE.DBF"},
      {{"print", P("H.DBF"), "--help"}, "usage: kvdbf print FILE.DBF OUT.pdf"},
      {{"export", "--help"}, "usage: kvdbf export FILE.DBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args.back() : c.args[0]);
    const TRun r = Run(c.args);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_FALSE(std::filesystem::exists(P("H.DBF")));  // a command asked for help does not run
}

// The table commands need nothing beside the program; a command of the module that cannot be loaded says
// which file is missing, writes nothing and fails.
TEST_F(Kvdbf, WithoutItsModuleTheTableCommandsRunAndTheOthersSaySoAndFail) {
  const std::string alone = P("kvdbf");
  std::filesystem::copy_file(std::string(KV_BIN_DIR) + "/kvdbf", alone);
  ASSERT_EQ(Run({"create", P("A.DBF"), "N:N:3:0"}, alone).code, 0);
  std::ofstream(P("a.csv")) << "N\n7\n";
  ASSERT_EQ(Run({"load", P("A.DBF"), P("a.csv")}, alone).code, 0);
  const TRun dump = Run({"dump", P("A.DBF")}, alone);
  EXPECT_EQ(dump.code, 0) << dump.err;
  EXPECT_EQ(dump.out, "N\n7\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"print", P("A.DBF"), P("a.pdf")},
                                               std::vector<std::string>{"export", P("A.DBF"), P("a.csv2")}}) {
    SCOPED_TRACE(args[0]);
    const TRun r = Run(args, alone);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("kvdbf: the " + args[0] + " command cannot run: its module ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("/libkvdbfmore.so did not load"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(args[2]));
  }
}

}  // namespace

namespace {

// A table the user may only read (mode 444 in a folder of mode 555): kvdbf run as an ordinary user (root
// reads and writes anyway, so the run gives up its groups, group and user first) dumps and exports it, and a
// command that would write it says that the table is read-only.
TEST_F(Kvdbf, AReadOnlyTableIsReadAndACommandThatWouldWriteItSaysItIsReadOnly) {
  kv::test::TReachableFolder reach;
  const std::string ro = reach / "ro", out = reach / "out", csv = reach / "in.csv";
  std::filesystem::create_directories(ro);
  std::filesystem::create_directories(out);
  ASSERT_EQ(Run({"create", ro + "/T.DBF", "NAME:C:5,AGE:N:3"}).code, 0);
  std::ofstream(csv, std::ios::binary) << "NAME,AGE\nann,7\nbob,9\n";
  ASSERT_EQ(Run({"load", ro + "/T.DBF", csv}).code, 0);
  ::chmod((ro + "/T.DBF").c_str(), 0444);
  ::chmod(ro.c_str(), 0555);
  ::chmod(out.c_str(), 0777);
  const std::string kvdbf = reach.Programs() + "/kvdbf";
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* said;  // on stderr
  } cases[] = {
      {{"dump", ro + "/T.DBF"}, 0, ""},
      {{"export", ro + "/T.DBF", out + "/T.csv"}, 0, ""},
      {{"load", ro + "/T.DBF", csv}, 1, "kvdbf: the table is read-only: Permission denied"},
  };
  for (const Case& c : cases) {
    std::string cmd = "'" + kvdbf + "'";
    for (const auto& a : c.args) cmd += " '" + a + "'";
    cmd += " >'" + out + "/o.txt' 2>'" + out + "/e.txt'";
    const std::optional<std::string> said = kv::test::AsOrdinaryUser([&] {
      const int st = std::system(cmd.c_str());
      std::ifstream e(out + "/e.txt");
      return std::to_string(WIFEXITED(st) ? WEXITSTATUS(st) : -1) + "|" + std::string((std::istreambuf_iterator<char>(e)), {});
    });
    if (!said) GTEST_SKIP() << "could not become an ordinary user";
    EXPECT_EQ(said->substr(0, said->find('|')), std::to_string(c.code)) << c.args[0] << ": " << *said;
    const std::string err = said->substr(said->find('|') + 1);
    EXPECT_EQ(err.substr(0, std::string(c.said).size()), c.said) << c.args[0] << ": " << err;
  }
  std::ifstream in(out + "/T.csv");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "\"NAME\",\"AGE\"\r\n\"ann\",7\r\n\"bob\",9\r\n");
  ::chmod(ro.c_str(), 0755);
}

}  // namespace
