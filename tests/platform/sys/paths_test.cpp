// Folders, wildcards and case-insensitive look-ups.
#include "platform/sys/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scratch.h"

using namespace kv::sys;

namespace {
// Sets or clears an environment variable for one test.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old, had_ = true;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvGuard() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};
}  // namespace

TEST(Paths, ExecutableFolderIsTheTestBinaryFolder) {
  EXPECT_EQ(ExecutableFolder(), std::string(KV_BIN_DIR).substr(0, std::string(KV_BIN_DIR).rfind('/')) + "/tests");
}

TEST(Paths, HomeVariableTakesTheProgramFolder) {
  kvtest::Scratch dir;
  std::string home = dir / "home/sub";
  EnvGuard g(kHomeVariable, (home + "/").c_str());
  EXPECT_EQ(ProgramFolder(), home);
  EXPECT_TRUE(IsDirectory(home));
}

TEST(Paths, PerUserFolderIsPrivate) {
  kvtest::Scratch dir;
  EnvGuard g(kHomeVariable, nullptr);
  EnvGuard x("XDG_DATA_HOME", (dir / "xdg").c_str());
  std::string user = PerUserFolder();
  EXPECT_EQ(user, dir / "xdg/korvex");
  struct stat st{};
  ASSERT_EQ(stat(user.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Paths, UnwritableBinaryFolderFallsBackToThePerUserFolder) {
  kvtest::Scratch dir;
  EnvGuard g(kHomeVariable, nullptr);
  EnvGuard x("XDG_DATA_HOME", (dir / "xdg").c_str());
  EXPECT_EQ(ProgramFolderFor(dir.path()), dir.path());           // writable: the binary's own folder
  EXPECT_EQ(ProgramFolderFor("/proc"), dir / "xdg/korvex");      // not writable, even for root
  EnvGuard h(kHomeVariable, (dir / "home").c_str());
  EXPECT_EQ(ProgramFolderFor("/proc"), dir / "home");            // the home variable wins
}

// Work files are the process's own: a private folder per process under the runtime folder, else TMPDIR,
// else the cache folder; never a shared parent someone else could have planted; a child makes its own; a dead
// process's folder is swept; the folder goes at RemoveWorkFolder and comes back on the next use.
TEST(Paths, WorkFolderIsPrivateAndPerProcess) {
  kvtest::Scratch dir;
  const std::string uid = std::to_string(getuid()), pid = std::to_string(getpid());
  auto mode = [](const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
  };
  {
    EnvGuard run("XDG_RUNTIME_DIR", (dir / "run").c_str());
    mkdir((dir / "run").c_str(), 0700);
    EXPECT_EQ(WorkFolder(), dir / "run/korvex/" + pid);
    EXPECT_EQ(mode(WorkFolder()), 0700u);
    RemoveWorkFolder();
    EXPECT_FALSE(IsDirectory(dir / "run/korvex/" + pid));
  }
  EnvGuard run("XDG_RUNTIME_DIR", nullptr);
  EnvGuard tmp("TMPDIR", (dir / "tmp").c_str());
  EnvGuard cache("XDG_CACHE_HOME", (dir / "cache").c_str());
  mkdir((dir / "tmp").c_str(), 0777);
  // A dead process's folder beside ours goes; a live one (this process's parent) stays.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  MakeFolders(dir / "tmp/korvex-" + uid + "/" + std::to_string(gone), 0700);
  MakeFolders(dir / "tmp/korvex-" + uid + "/" + std::to_string(getppid()), 0700);
  chmod((dir / "tmp/korvex-" + uid).c_str(), 0700);
  const std::string mine = WorkFolder();
  EXPECT_EQ(mine, dir / "tmp/korvex-" + uid + "/" + pid);
  EXPECT_FALSE(IsDirectory(dir / "tmp/korvex-" + uid + "/" + std::to_string(gone)));
  EXPECT_TRUE(IsDirectory(dir / "tmp/korvex-" + uid + "/" + std::to_string(getppid())));
  // A forked child works in a folder of its own.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  if (child == 0) {
    const std::string f = WorkFolder();
    (void)!write(fds[1], f.data(), f.size());
    _exit(0);
  }
  close(fds[1]);
  char buf[512];
  const ssize_t n = read(fds[0], buf, sizeof buf);
  close(fds[0]);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), dir / "tmp/korvex-" + uid + "/" + std::to_string(child));
  RemoveWorkFolder();
  // A parent folder others may write in is passed over for the cache folder.
  chmod((dir / "tmp/korvex-" + uid).c_str(), 0777);
  EXPECT_EQ(WorkFolder(), dir / "cache/korvex/" + pid);
  RemoveWorkFolder();
}

TEST(Paths, WritableFolderProbe) {
  kvtest::Scratch dir;
  EXPECT_TRUE(IsWritableFolder(dir.path()));
  EXPECT_FALSE(IsWritableFolder("/proc"));  // refuses new files even for root
  EXPECT_FALSE(IsWritableFolder(dir / "missing"));
  EXPECT_TRUE(ListFiles(dir.path(), "*").empty()) << "the probe file was left behind";
}

TEST(Paths, Wildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"_tmp_*.*", "_TMP_001.DBF", true}, {"_tmp_*.*", "_tmp_prn.OUT", true}, {"_tmp_*.*", "_tmp_rep", true},
      {"_tmp_*.*", "x_tmp_1.dbf", false}, {"*.dbf", "Data.DBF", true},        {"*.dbf", "data.dbf.bak", false},
      {"DATA???.DBF", "data001.dbf", true}, {"DATA???.DBF", "data01.dbf", false}, {"*", "anything", true},
  };
  for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Paths, SideFilesWhateverTheCase) {
  kvtest::Scratch dir;
  dir.Write("Sales.dbf", "");
  dir.Write("Sales.Cdx", "");
  dir.Write("SALES.FPT", "");
  dir.Write("other.ntx", "");
  EXPECT_EQ(FindSideFile(dir / "Sales.dbf", "CDX"), dir / "Sales.Cdx");
  EXPECT_EQ(FindSideFile(dir / "Sales.dbf", ".fpt"), dir / "SALES.FPT");  // as on Windows, the whole name
  EXPECT_EQ(FindSideFile(dir / "SALES.dbf", ".fpt"), dir / "SALES.FPT");
  EXPECT_EQ(FindSideFile(dir / "Sales.dbf", "NTX"), "");
  EXPECT_EQ(FindFileNoCase(dir.path(), "sales.DBF"), dir / "Sales.dbf");
  EXPECT_EQ(ListFiles(dir.path(), "*.DBF"), std::vector<std::string>{"Sales.dbf"});
}

TEST(Paths, Joins) {
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a", "/b"), "/a/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
  EXPECT_EQ(FolderOf("/a/b.dbf"), "/a");
  EXPECT_EQ(FolderOf("/b.dbf"), "/");
  EXPECT_EQ(FolderOf("b.dbf"), "");
  EXPECT_EQ(BaseName("/a/b.dbf"), "b.dbf");
}

TEST(Paths, NumberedNamesKeepEveryDigit) {
  const struct {
    const char* prefix;
    int n, width;
    const char* name;
  } cases[] = {{"_tmp_", 1, 3, "_tmp_001"}, {"_tmp_", 42, 3, "_tmp_042"}, {"_tmp_", 999, 3, "_tmp_999"},
               {"_tmp_", 1000, 3, "_tmp_1000"}, {"", 7, 3, "007"}, {"x", -5, 3, "x-005"},
               {"KV", 9, 2, "KV09"}, {"KV", 100, 2, "KV100"}};
  for (const auto& c : cases) EXPECT_EQ(NumberedName(c.prefix, c.n, c.width), c.name) << c.n;
}
