// Temporary and exchange names (atomic, case-blind), path parts, folders, small file helpers and the
// exit sweep that removes only this run's files and the system's fixed-name ones.
#include "common/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "home.h"
#include "platform/sys/paths.h"
#include "common/globals.h"

using namespace kv::common;

namespace {
// Fixture with no members of its own: each test inherits HomeTest's fresh folder as program folder
// and current folder, plus the Path, Write, Read and Exists helpers that take names relative to
// home_.
class Files : public kvtest::HomeTest {};

// TEMPFILE returns the lowest free three-digit number for the extension and creates the file, so
// the name stays reserved. Numbering runs per extension: DBF starts at 002 because 001 is taken,
// while "$$$", no extension and NTX each start again at 001.
TEST_F(Files, TempFileNames) {
  Write("_TMP_001.DBF", "taken");
  EXPECT_EQ(TEMPFILE("dbf"), home_ + "/_TMP_002.DBF");
  EXPECT_TRUE(Exists("_TMP_002.DBF"));
  // The taken file's content is left as it was.
  EXPECT_EQ(Read("_TMP_001.DBF"), "taken");
  EXPECT_EQ(TEMPFILE(), home_ + "/_TMP_001.$$$");
  EXPECT_EQ(TEMPFILE(""), home_ + "/_TMP_001");       // empty extension: no dot
  EXPECT_EQ(TEMPFILE("ntxx"), home_ + "/_TMP_001.NTX");  // three letters, upper case
  std::filesystem::create_directories(Path("sub"));
  // The third argument replaces the "_TMP_" prefix, and a folder given without a trailing slash
  // gets one.
  EXPECT_EQ(TEMPFILE("DBF", home_ + "/sub", "DATA"), home_ + "/sub/DATA001.DBF");  // slash added
  // A name differing only in case from an existing file is taken.
  Write("_tmp_001.txt", "");
  // The lower-case _tmp_001.txt blocks _TMP_001.TXT, so 002 is chosen: the name check ignores
  // case.
  EXPECT_EQ(TEMPFILE("TXT"), home_ + "/_TMP_002.TXT");
  // A folder that does not exist gives an empty string rather than a path.
  EXPECT_EQ(TEMPFILE("DBF", home_ + "/no/such/folder"), "");
}

// With 001 to 999 all taken for DBF, no number is left and TEMPFILE returns empty. NTX still gets
// 001, because the count is kept per extension.
TEST_F(Files, TempFileWithEveryNumberTaken) {
  for (int n = 1; n <= 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "_TMP_%03d.DBF", n);
    Write(name, "");
  }
  EXPECT_EQ(TEMPFILE("DBF"), "");
  EXPECT_EQ(TEMPFILE("NTX"), home_ + "/_TMP_001.NTX");
}

// The 400 (4×4×25) names are distinct only if reserving a name is atomic between threads and
// between processes.
TEST_F(Files, ProcessesAskingAtOnceGetDistinctNames) {
  // Four processes and, inside each, four threads ask for 25 names each at the same moment.
  constexpr int kProcs = 4, kThreads = 4, kEach = 25;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // Child branch. It leaves through _exit, so the atexit handlers and stdio buffers copied from
    // the parent are not run or flushed a second time.
    if (pid == 0) {
      std::vector<std::thread> threads;
      // Each thread has its own vector, so the threads share no container and need no lock.
      std::vector<std::string> got[kThreads];
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&got, t] {
          for (int i = 0; i < kEach; ++i) got[t].push_back(TEMPFILE("DBF"));
        });
      for (auto& th : threads) th.join();
      // The child's memory is not shared with the parent, so it hands back its names through a
      // file in the shared current folder, one name per line.
      int fd = open(("names." + std::to_string(p)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      for (auto& g : got)
        for (auto& n : g) (void)!write(fd, (n + "\n").data(), n.size() + 1);
      close(fd);
      _exit(0);
    }
    kids.push_back(pid);
  }
  // All children must end before their files are read, or names would be missing from the count.
  for (pid_t k : kids) waitpid(k, nullptr, 0);
  std::set<std::string> names;
  size_t total = 0;
  for (int p = 0; p < kProcs; ++p) {
    std::istringstream in(Read("names." + std::to_string(p)));
    // total counts every line, duplicates included, while the set keeps distinct names, so equal
    // sizes below mean no name was handed out twice.
    for (std::string line; std::getline(in, line); ++total) {
      EXPECT_FALSE(line.empty());
      names.insert(line);
    }
  }
  EXPECT_EQ(total, size_t{kProcs * kThreads * kEach});
  EXPECT_EQ(names.size(), total);
}

TEST_F(Files, ExchangeFileNames) {
  Write("_TMP_01.DAT", "");
  Write("_tmp_02.dat", "");
  EXPECT_EQ(CGETNEWFILENAME("_TMP_", "DAT"), "_TMP_03.DAT");
  EXPECT_TRUE(Exists("_TMP_03.DAT"));  // reserved at once
  EXPECT_EQ(CGETNEWFILENAME("_TMP_", "DAT"), "_TMP_04.DAT");
  // A new extension starts again at 01.
  EXPECT_EQ(CGETNEWFILENAME("_TMP_", "OUT"), "_TMP_01.OUT");
  // This loop uses 05 to 99, so every two-digit number for DAT is taken.
  for (int n = 5; n <= 99; ++n) CGETNEWFILENAME("_TMP_", "DAT");
  EXPECT_EQ(CGETNEWFILENAME("_TMP_", "DAT"), "");  // two digits no longer fit
}

// TEMP_NAME gives "_" plus seven digits. Without an extension it follows CRDDDRIVER (CDX for
// DBFCDX, NTX for DBFNTX). Without a folder the name is bare, and Exists finds it because the
// current folder is home_.
TEST_F(Files, TempName) {
  CRDDDRIVER = "DBFCDX";
  std::string a = TEMP_NAME(), b = TEMP_NAME(".DBF", home_);
  EXPECT_TRUE(std::regex_match(a, std::regex("_[0-9]{7}\\.CDX"))) << a;
  EXPECT_TRUE(std::regex_match(b, std::regex(home_ + "/_[0-9]{7}\\.DBF"))) << b;
  EXPECT_TRUE(Exists(a));
  std::string c = TEMP_NAME("CDX");
  // a is already reserved on disk, so asking again with the same extension must give another name.
  EXPECT_NE(a, c);
  CRDDDRIVER = "DBFNTX";
  EXPECT_TRUE(std::regex_match(TEMP_NAME(), std::regex("_[0-9]{7}\\.NTX")));
}

// As the cases show: part 0 is the name with extension, 1 the name without it, 2 the extension, 3
// the folder with its separator, 4 the drive and 5 the path without extension. The extension is
// cut at the first dot in the whole path, so "x.y" changes parts 1, 2 and 5. Parts -3 and 9 show
// how out-of-range numbers behave.
TEST_F(Files, PathParts) {
  struct Case {
    const char* path;
    int part;
    const char* expected;
  } cases[] = {
      {"/data/x.y/file.dbf", 0, "file.dbf"},   {"/data/x.y/file.dbf", 1, ""},
      {"/data/x.y/file.dbf", 2, "y/file.dbf"}, {"/data/x.y/file.dbf", 3, "/data/x.y/"},
      {"/data/x.y/file.dbf", 5, "/data/x"},    {"/data/sales.dbf", 1, "sales"},
      {"/data/sales.dbf", 2, "dbf"},           {"/data/sales.dbf", -3, "sales.dbf"},
      {"/data/sales.dbf", 4, ""},              {"sales", 2, ""},
      {"sales", 3, ""},                        {"sales", 5, "sales"},
      {"C:\\DATA\\X.Y\\FILE.DBF", 2, "Y\\FILE.DBF"}, {"C:\\DATA\\X.Y\\FILE.DBF", 3, "C:\\DATA\\X.Y\\"},
      {"C:FILE.DBF", 0, "FILE.DBF"},           {"C:FILE.DBF", 3, "C:/"},
      {"C:FILE.DBF", 4, "C:"},                 {"/data/sales.dbf", 9, ""},
  };
  // A failure prints the path and part, so the failing row can be found.
  for (const auto& c : cases) EXPECT_EQ(FILEPARTS(c.path, c.part), c.expected) << c.path << " part " << c.part;
}

// DIRPRG follows KORVEX_HOME. CPATHNOSLASH drops only one trailing slash, so "//" keeps one.
// TAKEOFFEXT trims spaces and cuts at the last dot, unlike FILEPARTS.
TEST_F(Files, SmallPathHelpers) {
  EXPECT_EQ(DIRPRG(), home_);
  EXPECT_EQ(CPATHNOSLASH("/data/"), "/data");
  EXPECT_EQ(CPATHNOSLASH("/data//"), "/data/");
  EXPECT_EQ(CPATHNOSLASH("/data"), "/data");
  EXPECT_EQ(TAKEOFFEXT("  /data/x.y/file.dbf  "), "/data/x.y/file");
  EXPECT_EQ(TAKEOFFEXT("noext"), "noext");
  // GETTMPDIR checks TEMP first, then TMPDIR, then falls back to /tmp/. It adds a missing trailing
  // slash and does not double one that is already there.
  setenv("TEMP", (home_ + "/t").c_str(), 1);
  EXPECT_EQ(GETTMPDIR(), home_ + "/t/");
  unsetenv("TEMP");
  // The value is copied, because the pointer from getenv may no longer be valid after setenv or
  // unsetenv change the same variable.
  const char* runTmp = std::getenv("TMPDIR");  // the test run's own folder, given back below
  const std::string keptTmp = runTmp ? runTmp : "";
  setenv("TMPDIR", "/var/tmp/", 1);
  EXPECT_EQ(GETTMPDIR(), "/var/tmp/");
  unsetenv("TMPDIR");
  EXPECT_EQ(GETTMPDIR(), "/tmp/");
  if (runTmp) setenv("TMPDIR", keptTmp.c_str(), 1);
  EXPECT_FALSE(KV_ISDISK(1));
}

// FWRITELN ends each line with CR LF, so "first" plus two line ends is 5+2+2 = 9 bytes. KV_FOPEN
// opens read-only, so writing through it fails. Both FILESIZE and KV_FOPEN give -1 for a missing
// file.
TEST_F(Files, FileHelpers) {
  int h = KV_FCREATE(Path("out.txt"));
  ASSERT_GE(h, 0);
  EXPECT_TRUE(FWRITELN(h, "first"));
  EXPECT_TRUE(FWRITELN(h, ""));
  close(h);
  EXPECT_EQ(Read("out.txt"), "first\r\n\r\n");
  EXPECT_EQ(FILESIZE(Path("out.txt")), 9);
  EXPECT_EQ(FILESIZE(Path("none")), -1);
  EXPECT_EQ(KV_FOPEN(Path("none")), -1);
  h = KV_FOPEN(Path("out.txt"));
  ASSERT_GE(h, 0);
  EXPECT_FALSE(FWRITELN(h, "read-only handle"));
  close(h);
  h = KV_FCREATE(Path("out.txt"));  // empties it
  close(h);
  EXPECT_EQ(FILESIZE(Path("out.txt")), 0);
}

// Eight files go: the four this run made (in the program, data and temporary folders, plus the
// exchange file) and four fixed names. The DATA-prefixed table, the other instances' numbers and
// names that merely contain "_tmp" stay.
TEST_F(Files, ExitSweepTakesOnlyThisRunsFilesAndTheFixedNames) {
  std::filesystem::create_directories(Path("data"));
  std::filesystem::create_directories(Path("tmp"));
  // NOW_DRIVE ends in a slash. TEMP points GETTMPDIR at the test's tmp folder, and it must stay
  // set until the sweep has run.
  NOW_DRIVE = home_ + "/data/";
  setenv("TEMP", (home_ + "/tmp").c_str(), 1);

  std::string ours = TEMPFILE("DBF");                               // program folder
  std::string oursData = TEMPFILE("NTX", NOW_DRIVE);                // data folder
  std::string oursTmp = TEMPFILE("TXT", GETTMPDIR());               // system temporary folder
  // CGETNEWFILENAME gives a bare name, so the program folder is put in front to check the file
  // later.
  std::string exchange = DIRPRG() + "/" + CGETNEWFILENAME("_TMP_", "DAT");
  // Made this run by TEMPFILE, but with the DATA prefix, so the sweep keeps it.
  std::string ready = TEMPFILE("DBF", "", "DATA");                  // a ready-made table: kept
  Write("tmp/_tmp_other.tmp", "another program's");                 // never ours
  Write("_TMP_777.DBF", "another instance's");
  Write("data/_tmp_888.ntx", "another instance's");
  Write("_tmp_prn.OUT", "");
  Write("_TMP_LOG.log", "");
  Write("data/_tmp____.DBF", "");
  Write("_TMP____.$$$", "");
  Write("my_tmp_notes.txt", "user's");

  // 8 = 4 files of this run + 4 fixed names.
  EXPECT_EQ(SWEEPTEMPFILES(), 8);
  unsetenv("TEMP");
  for (const auto& gone : {ours, oursData, oursTmp, exchange}) EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
  for (const char* gone : {"_tmp_prn.OUT", "_TMP_LOG.log", "data/_tmp____.DBF", "_TMP____.$$$"})
    EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_TRUE(std::filesystem::exists(ready));
  for (const char* kept : {"tmp/_tmp_other.tmp", "_TMP_777.DBF", "data/_tmp_888.ntx", "my_tmp_notes.txt"})
    EXPECT_TRUE(Exists(kept)) << kept;
  // The sweep also empties the run's list of its own files.
  EXPECT_TRUE(RUNTEMPFILES().empty());
}

}  // namespace
