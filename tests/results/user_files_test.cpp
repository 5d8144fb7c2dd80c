// The writers of a file the user named keep the old file when the write fails (a full disk, as the write
// sees it): the saved log, the report or print written to a text file, the picture written by the
// metafile writer, the HTML page and the BIFF workbook. Each once truncated the file and wrote it in place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/transfer/html.h"
#include "platform/gdi/emf.h"
#include "results/report.h"
#include "results/result_log.h"
#include "results/xls/kvxls.h"

namespace {

namespace fs = std::filesystem;

// Runs fn in a child whose files may not grow past `limit` bytes; answers whether fn said it wrote.
bool WroteWithin(rlim_t limit, const std::function<bool()>& fn) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(2);
    ::_exit(fn() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(UserFiles, AWriterThatFailsKeepsTheOldFile) {
  const fs::path dir = fs::current_path() / ("user-files-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string long_(3000, 'x');
  const struct {
    const char* what;
    std::function<bool(const std::string&)> write;
  } writers[] = {
      {"saved log", [&](const std::string& f) { return kv::results::WRITELOGTEXT(f, {{"T", long_, ""}}); }},
      {"text file",
       [&](const std::string& f) {
         kv::results::TRFile out(f);
         out.StartPage();
         for (int i = 0; i < 50; ++i) out.Say(i, 0, long_.substr(0, 70));
         out.EndPage();
         return out.End();
       }},
      {"metafile writer",
       [&](const std::string& f) {
         const std::vector<std::uint8_t> bytes(3000, 7);
         return kv::gdi::WriteWholeFile(f, bytes);
       }},
      {"html page",
       [&](const std::string& f) {
         auto h = kv::data::TKvHtml::New("T", f);
         if (!h) return false;
         h->W(long_);
         h->EndHtml();
         return h->Gen();
       }},
      {"workbook",
       [&](const std::string& f) {
         auto x = kv::results::TKvXls::New(f, false, 0, false, false);
         if (!x) return false;
         for (int r = 1; r <= 100; ++r) x->_String(r, 1, long_.substr(0, 200));
         return x->END();
       }},
  };
  for (const auto& w : writers) {
    const fs::path file = dir / "mine.out";
    std::ofstream(file, std::ios::binary) << "the old file";
    EXPECT_FALSE(WroteWithin(1000, [&] { return w.write(file.string()); })) << w.what;
    EXPECT_EQ(Read(file), "the old file") << w.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << w.what << ": a scratch file is left";
    EXPECT_TRUE(WroteWithin(RLIM_INFINITY, [&] { return w.write(file.string()); })) << w.what;
    EXPECT_GT(fs::file_size(file), 1000u) << w.what;
    fs::remove(file);
  }
  fs::remove_all(dir);
}

}  // namespace
