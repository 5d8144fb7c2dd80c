// Runs a fuzz target's entry once over each file of its kept corpus, as libFuzzer runs a corpus before it
// mutates: the sanitizer build (gcc, without libFuzzer) replays every corpus under AddressSanitizer and
// UBSan this way. Each input is held to the fuzzer's own limits, -timeout (seconds) and -rss_limit_mb (the
// process's peak resident size), and one past them fails the run naming the input, as libFuzzer does.
//   replay_NAME [-timeout=S] [-rss_limit_mb=M] FILE_OR_FOLDER...
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

const char* current = "";  // the input running, for the time-out's report

void TimedOut(int) {
  const char head[] = "replay: ";
  const char tail[] = " ran past the time limit (-timeout)\n";
  (void)!::write(2, head, sizeof head - 1);
  (void)!::write(2, current, std::strlen(current));
  (void)!::write(2, tail, sizeof tail - 1);
  ::_exit(70);
}

long PeakMb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  unsigned timeout = 1200;
  long rssLimit = 2048;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("-timeout=", 0) == 0) timeout = static_cast<unsigned>(std::atoi(a.c_str() + 9));
    else if (a.rfind("-rss_limit_mb=", 0) == 0) rssLimit = std::atol(a.c_str() + 14);
    else if (fs::is_directory(a)) {
      for (const auto& e : fs::directory_iterator(a))
        if (e.is_regular_file()) files.push_back(e.path().string());
    } else {
      files.push_back(a);
    }
  }
  std::sort(files.begin(), files.end());
  ::signal(SIGALRM, TimedOut);
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    current = f.c_str();
    ::alarm(timeout);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ::alarm(0);
    if (PeakMb() > rssLimit) {
      std::fprintf(stderr, "replay: %s took the peak resident size to %ld MB, past the limit of %ld MB (-rss_limit_mb)\n",
                   f.c_str(), PeakMb(), rssLimit);
      return 71;
    }
  }
  std::printf("replay: %zu inputs within %u s and %ld MB each\n", files.size(), timeout, rssLimit);
  return files.empty() ? 1 : 0;
}
