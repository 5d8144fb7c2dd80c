// Files the user owns: exports killed at random moments (fixed seeds) leave the file the user named old or
// whole and new, never half of one, and the scratch file a killed export leaves beside it is gone after the
// next export into that folder; an import over a table the user may not write refuses and leaves the table
// and its memo file as they were.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "tests/tools/kvdbf/kvdbf_cli.h"

extern char** environ;

namespace kvdbftest {
namespace {

namespace fs = std::filesystem;

class KvdbfUserFiles : public KvdbfCli {
 protected:
  void SetUp() override {
    KvdbfCli::SetUp();
    ::setenv("KORVEX_HOME", dir_.c_str(), 1);
    fs::create_directories(P("out"));
  }
  // A table of n records with text, numbers, dates and a memo: big enough that an export takes a while.
  void MakeTable(int n) {
    ASSERT_EQ(Run({"create", P("t.dbf"), "NAME:C:20,AGE:N:5,SCORE:N:9:3,BORN:D,NOTE:M"}).code, 0);
    std::ofstream csv(P("t.csv"));
    csv << "NAME,AGE,SCORE,BORN,NOTE\n";
    for (int i = 0; i < n; ++i)
      csv << "name " << i << "," << i % 90 << "," << i * 0.125 << ",2001" << (10 + i % 3) << (10 + i % 18) << ",memo " << i
          << "\n";
    csv.close();
    const TRun r = Run({"load", P("t.dbf"), P("t.csv")});
    ASSERT_EQ(r.code, 0) << r.err;
  }
  // Starts kvdbf export into out/NAME and kills it after `delay`; answers whether it was still running.
  bool ExportKilledAfter(const std::string& name, std::chrono::microseconds delay) {
    const std::string program = std::string(KV_BIN_DIR) + "/kvdbf";
    const std::string table = P("t.dbf"), target = P("out/" + name);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("export"),
                               const_cast<char*>(table.c_str()), const_cast<char*>(target.c_str()), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    std::this_thread::sleep_for(delay);
    int status = 0;
    const bool running = ::waitpid(pid, &status, WNOHANG) == 0;
    if (running) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    return running;
  }
  int ScratchFiles() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(P("out")))
      if (e.path().filename().string().rfind("_kvtmp_", 0) == 0) ++n;
    return n;
  }
};

// A whole file of each kind: the complete export's bytes (CSV, text), or a workbook that ends with its
// central directory (a killed zip writer never gets that far).
bool Whole(const std::string& kind, const std::string& bytes, const std::string& complete) {
  if (kind == "xlsx") {
    const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    return bytes.rfind("PK", 0) == 0 && end != std::string::npos && end + 22 <= bytes.size();
  }
  return bytes == complete;
}

TEST_F(KvdbfUserFiles, AKilledExportLeavesTheOldFileOrTheNewAndNoScratchAfterTheNextRun) {
  MakeTable(20000);
  const std::string old = "the user's old file\n";
  for (const std::string kind : {"csv", "xlsx", "txt", "html", "xls"}) {
    SCOPED_TRACE(kind);
    // The complete export, for the kinds whose bytes do not hold the time they were made.
    ASSERT_EQ(Run({"export", P("t.dbf"), P("complete." + kind)}).code, 0);
    const std::string complete = Slurp(P("complete." + kind));
    std::mt19937 rng(61);  // fixed: the same moments on every run
    // How long one export takes here, so that the kills fall inside it.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(Run({"export", P("t.dbf"), P("timed." + kind)}).code, 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    std::uniform_int_distribution<long> moment(0, std::max<long>(1000, took.count()));
    int killed = 0, left = 0, kept = 0;
    for (int trial = 0; trial < 8; ++trial) {
      const std::string target = "mine." + kind;
      std::ofstream(P("out/" + target), std::ios::binary) << old;
      killed += ExportKilledAfter(target, std::chrono::microseconds(moment(rng)));
      const std::string now = Slurp(P("out/" + target));
      EXPECT_TRUE(now == old || (kind == "html" || kind == "xls" ? now.size() == complete.size() : Whole(kind, now, complete)))
          << "trial " << trial << ": " << now.size() << " bytes";
      kept += now == old;
      left += ScratchFiles();
      // The next export into the folder sweeps what the killed one left.
      ASSERT_EQ(Run({"export", P("t.dbf"), P("out/next." + kind)}).code, 0);
      EXPECT_EQ(ScratchFiles(), 0) << "trial " << trial;
    }
    std::cout << kind << ": " << killed << " of 8 exports killed while running, " << kept << " left the old file, "
              << left << " scratch files left and swept\n";
  }
}

// kvdbf import over a table of mode 444 in a folder the user may write: refused, the table, its mode and
// its memo file as they were (the import once renamed a new table over it and deleted the memo file).
TEST_F(KvdbfUserFiles, AnImportRefusesATableTheUserMayNotWrite) {
  ASSERT_EQ(Run({"create", P("T.DBF"), "NAME:C:10,NOTE:M"}).code, 0);
  std::ofstream(P("one.csv")) << "NAME,NOTE\nold,a memo\n";
  ASSERT_EQ(Run({"load", P("T.DBF"), P("one.csv")}).code, 0);
  ASSERT_TRUE(fs::exists(P("T.FPT")));
  const std::string table = Slurp(P("T.DBF")), memo = Slurp(P("T.FPT"));
  fs::permissions(P("T.DBF"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::ofstream(P("new.csv")) << "A,B\n1,2\n";
  // As an ordinary user (root writes any file): the folder is the user's, the table read-only.
  std::string as;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
    for (const char* f : {"T.DBF", "T.FPT", "new.csv"}) ASSERT_EQ(::chown(P(f).c_str(), 65534, 65534), 0);
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  const std::string cmd = as + Q(std::string(KV_BIN_DIR) + "/kvdbf") + " import " + Q(P("new.csv")) + " " +
                          Q(P("T.DBF")) + " 2>" + Q(P("import.err"));
  const int st = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
  EXPECT_NE(Slurp(P("import.err")).find("T.DBF is read-only: it is not replaced"), std::string::npos)
      << Slurp(P("import.err"));
  EXPECT_EQ(Slurp(P("T.DBF")), table);
  EXPECT_EQ(Slurp(P("T.FPT")), memo);
  EXPECT_EQ(fs::status(P("T.DBF")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

}  // namespace
}  // namespace kvdbftest
