// One side of a ratio benchmark (our code or its floor) run in a fresh copy of the benchmark program, so
// that no side inherits the heap, the freed pages or the warm allocator of another: the parent starts
// /proc/self/exe with KVBENCH_SIDE=name and reads back the side's wall time, CPU time, user-mode
// instruction count (perf events; -1 where the kernel refuses them) and resident peak above what the
// child held when the measured part began (its set-up, when it has one, runs before and is not counted). Instruction counts hold steady on a
// loaded machine where times do not, so ratios are printed from them when both sides have one.
//   KVBENCH_SIDE  the side to run (the child registers one benchmark, KvSide, that runs it)
//   KVBENCH_OUT   the file the child writes "wall cpu instructions" to
//   KVBENCH_DIR   the parent's scratch folder, which the child uses and leaves in place
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/perf_event.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace kvbench {

struct TMeasure {
  double wall = 1e300, cpu = 1e300, instructions = -1;
  long peakKb = -1;  // VmHWM above VmRSS at the start of the measured part; -1 where unread
};

// A figure of this process's status in KB ("VmHWM:", "VmRSS:"); -1 when absent.
inline long StatusKb(const char* name) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  const size_t n = std::strlen(name);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, name, n) == 0) kb = std::atol(line + n);
  std::fclose(f);
  return kb;
}

// Restarts the resident peak (VmHWM) from what the process holds now.
inline void ResetPeak() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// This process's user-mode instructions between Start and Stop.
class TInstructionCounter {
 public:
  TInstructionCounter() {
    perf_event_attr a{};
    a.type = PERF_TYPE_HARDWARE;
    a.size = sizeof a;
    a.config = PERF_COUNT_HW_INSTRUCTIONS;
    a.disabled = 1;
    a.exclude_kernel = 1;
    a.exclude_hv = 1;
    a.inherit = 1;  // programs the side starts count too
    fd_ = static_cast<int>(::syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
  }
  ~TInstructionCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  void Start() {
    if (fd_ < 0) return;
    ::ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
    ::ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
  }
  double Stop() {
    if (fd_ < 0) return -1;
    ::ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
    long long n = 0;
    return ::read(fd_, &n, sizeof n) == static_cast<ssize_t>(sizeof n) ? static_cast<double>(n) : -1;
  }

 private:
  int fd_ = -1;
};

// CPU seconds of this process (its scheduler clock, not the tick-sampled rusage: a side of a few tens of
// milliseconds is measured to the microsecond) and of the programs it started and waited for.
inline double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9 +
         static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs f once in this process and measures it.
inline TMeasure MeasureHere(const std::function<void()>& f) {
  TInstructionCounter counter;
  const double cpu0 = CpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  counter.Start();
  f();
  TMeasure m;
  m.instructions = counter.Stop();
  m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  m.cpu = CpuSeconds() - cpu0;
  return m;
}

struct TSideWork {
  std::function<void()> setup, measured;
};
inline std::map<std::string, TSideWork>& Sides() {
  static std::map<std::string, TSideWork> sides;
  return sides;
}

inline bool InSideChild() { return std::getenv("KVBENCH_SIDE") != nullptr; }

// In a child: the one benchmark that runs the side named in the environment and writes its figures.
inline void RegisterSideRunner() {
  static bool done = false;
  if (done || !InSideChild()) return;
  done = true;
  benchmark::RegisterBenchmark("KvSide", [](benchmark::State& state) {
    for (auto _ : state) {
      auto it = Sides().find(std::getenv("KVBENCH_SIDE"));
      if (it == Sides().end()) {
        state.SkipWithError("no such side");
        return;
      }
      if (it->second.setup) it->second.setup();
      ResetPeak();
      const long before = StatusKb("VmRSS:");
      TMeasure m = MeasureHere(it->second.measured);
      const long peak = StatusKb("VmHWM:");
      m.peakKb = peak >= 0 && before >= 0 ? std::max(0L, peak - before) : -1;
      if (std::FILE* f = std::fopen(std::getenv("KVBENCH_OUT"), "w")) {
        std::fprintf(f, "%.9f %.9f %.0f %ld\n", m.wall, m.cpu, m.instructions, m.peakKb);
        std::fclose(f);
      }
    }
  })->Iterations(1);
}

// Registers a side under a name (at namespace scope: `kvbench::TSide s("name", [] { ... });`); with two
// functions the first sets up (a fresh copy of a table, its orders) outside the measure.
struct TSide {
  TSide(const char* name, std::function<void()> f) : TSide(name, {}, std::move(f)) {}
  TSide(const char* name, std::function<void()> setup, std::function<void()> f) {
    Sides()[name] = {std::move(setup), std::move(f)};
    RegisterSideRunner();
  }
};

// Runs side `name` in a fresh copy of this program `rounds` times; keeps the best of each figure. The
// parent's scratch folder is handed down, and `env` adds settings the side reads (NAME=VALUE).
inline TMeasure RunFresh(const std::string& name, const std::string& scratchDir, int rounds = 3,
                         const std::vector<std::string>& env = {}) {
  TMeasure best;
  const std::string out = scratchDir + "/side." + std::to_string(::getpid()) + ".txt";
  for (int i = 0; i < rounds; ++i) {
    std::vector<std::string> vars = {"KVBENCH_SIDE=" + name, "KVBENCH_OUT=" + out, "KVBENCH_DIR=" + scratchDir};
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("KVBENCH_", 0) != 0) envp.push_back(*e);
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--benchmark_filter=^KvSide", fmt = "--benchmark_format=json";
    char* argv[] = {self.data(), filter.data(), fmt.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    std::remove(out.c_str());
    if (posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, envp.data()) != 0) std::abort();
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    ::waitpid(pid, &status, 0);
    TMeasure m;
    std::FILE* f = std::fopen(out.c_str(), "r");
    if (!f || std::fscanf(f, "%lf %lf %lf %ld", &m.wall, &m.cpu, &m.instructions, &m.peakKb) != 4) {
      std::fprintf(stderr, "side %s gave no figures (exit status %d)\n", name.c_str(), status);
      std::abort();
    }
    std::fclose(f);
    std::remove(out.c_str());
    best.wall = std::min(best.wall, m.wall);
    best.cpu = std::min(best.cpu, m.cpu);
    best.instructions = best.instructions < 0 ? m.instructions : std::min(best.instructions, m.instructions);
    best.peakKb = std::max(best.peakKb, m.peakKb);  // memory: the highest of the runs
  }
  return best;
}

// The verdict on a ratio's goal, one line: "goal NAME <= G MET (X.XX)", or "... MISSED (X.XX)". The ratio
// is the fastest of several runs of each side, measured alike, so a miss is a gap in the code.
inline void PrintGoal(const std::string& name, double ratio, double goal) {
  std::printf("goal %s <= %.2f %s (%.2f)\n", name.c_str(), goal, ratio <= goal ? "MET" : "MISSED", ratio);
}

// The ratio PrintFreshRatio prints.
inline double FreshRatio(const TMeasure& ours, const TMeasure& floor) {
  const bool byInstr = ours.instructions > 0 && floor.instructions > 0;
  return byInstr ? ours.instructions / floor.instructions : ours.cpu / floor.cpu;
}

// Prints `ratio NAME X.XX` for ours against the floor: by instructions when both sides counted them, by
// CPU time otherwise; the other figures follow in parentheses.
inline void PrintFreshRatio(const std::string& name, const TMeasure& ours, const TMeasure& floor) {
  const bool byInstr = ours.instructions > 0 && floor.instructions > 0;
  std::printf("ratio %s %.2f\n", name.c_str(), byInstr ? ours.instructions / floor.instructions : ours.cpu / floor.cpu);
  std::printf("  (%s: %s; CPU %.1f ms against %.1f ms, wall %.1f ms against %.1f ms", name.c_str(),
              byInstr ? "instructions" : "CPU time", ours.cpu * 1e3, floor.cpu * 1e3, ours.wall * 1e3, floor.wall * 1e3);
  if (byInstr) std::printf(", %.3g against %.3g instructions", ours.instructions, floor.instructions);
  std::printf(")\n");
}


}  // namespace kvbench
