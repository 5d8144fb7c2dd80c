// A user's file written whole (user_file.h): a write that fails keeps the old file and leaves no scratch
// file, a read-only file is refused, the old file's permissions and a link stay, and the scratch files a
// killed writer left in the folder go with the next write there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "platform/sys/user_file.h"
#include "scratch.h"
#include "tests/ordinary_user.h"

namespace {

namespace fs = std::filesystem;
using kv::sys::TUserFileWrite;
using kv::sys::WriteUserFile;

// Runs fn in a child whose files may not grow past `limit` bytes (a full disk, as a write sees it);
// answers the child's exit code (fn's answer).
int WithFileSizeLimit(rlim_t limit, const std::function<int()>& fn) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(100);
    ::_exit(fn());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int FilesIn(const std::string& dir) {
  return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(UserFile, AWriteThatFailsKeepsTheOldFileAndLeavesNoScratch) {
  kvtest::Scratch dir;
  const std::string big(4096, 'x');
  const struct {
    const char* what;
    std::function<int(const std::string&)> write;
  } writers[] = {
      {"whole", [&](const std::string& path) { return WriteUserFile(path, big); }},
      {"stream",
       [&](const std::string& path) {
         TUserFileWrite w(path);
         if (const int err = w.Begin()) return err;
         std::fwrite(big.data(), 1, big.size(), w.Stream());
         return w.Commit();
       }},
  };
  for (const auto& w : writers) {
    dir.Write("mine.txt", "the old file");
    EXPECT_NE(WithFileSizeLimit(100, [&] { return w.write(dir / "mine.txt"); }), 0) << w.what;
    EXPECT_EQ(dir.Read("mine.txt"), "the old file") << w.what;
    EXPECT_EQ(FilesIn(dir.path()), 1) << w.what;
    EXPECT_EQ(WithFileSizeLimit(RLIM_INFINITY, [&] { return w.write(dir / "mine.txt"); }), 0) << w.what;
    EXPECT_EQ(dir.Read("mine.txt"), big) << w.what;
  }
}

TEST(UserFile, KeepsThePermissionsAndTheLinkAndSweepsDeadScratchFiles) {
  kvtest::Scratch dir;
  dir.Write("real.txt", "old");
  ASSERT_EQ(::chmod((dir / "real.txt").c_str(), 0640), 0);
  fs::create_symlink("real.txt", dir / "link.txt");
  // A scratch file of a process that is gone (a killed export), and one of a process that runs.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = "_kvtmp_" + std::to_string(gone) + "_1.xlsx";
  const std::string live = "_kvtmp_" + std::to_string(::getppid()) + "_1.tmp";
  dir.Write(dead, "half");
  dir.Write(live, "busy");
  // The sweep runs once per folder in a process: a child of its own writes.
  EXPECT_EQ(WithFileSizeLimit(RLIM_INFINITY, [&] { return WriteUserFile(dir / "link.txt", "new"); }), 0);
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(dir.Read("real.txt"), "new");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "real.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(fs::exists(dir / dead));
  EXPECT_TRUE(fs::exists(dir / live));
}

// A file its owner made read-only is refused, as writing it in place would be (root may write it: run as
// nobody, in a folder of nobody's own, so that the folder would let the write through).
TEST(UserFile, ARefusedReadOnlyFileStaysAsItWas) {
  kv::test::TReachableFolder dir;
  const std::string ro = dir / "ro.txt";
  std::ofstream(ro, std::ios::binary) << "keep me";
  ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.Path().c_str(), kv::test::kNobody, kv::test::kNoGroup), 0);
    ASSERT_EQ(::chown(ro.c_str(), kv::test::kNobody, kv::test::kNoGroup), 0);
  }
  const int answer = WithFileSizeLimit(RLIM_INFINITY, [&] {
    if (!kv::test::DropRoot()) return 100;
    return WriteUserFile(ro, "new");
  });
  EXPECT_EQ(answer, EACCES);
  std::ifstream in(ro, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  EXPECT_EQ(FilesIn(dir.Path()), 1);
}

}  // namespace
