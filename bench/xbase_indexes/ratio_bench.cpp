// Index work against C floors timed in the same run, on a table of 1,000,000 C(10) keys (K, ten letters
// from a fixed generator) and, for growth, 100,000 and 4,000,000. Each side runs a few times in turns;
// the fastest of each (in CPU time) counts. Prints `ratio NAME X.XX` (ours / floor) and a few plain figures.
//   goals: build <= 2.5 x loading the keys and sorting them (NTX and CDX), at most 64 bytes a key of
//          memory beyond the table, per-key time / log2(n) flat from 100k to 4M; open with the index
//          and first seek under 10 ms; a random seek (hits and misses, SET DELETED ON) <= 2 x a binary search over
//          the sorted keys warm, both sides after one untimed pass over the same probes, and <= 3 x cold,
//          the first pass of a fresh process (user-mode instructions where the kernel counts them, else
//          CPU time), and in shared use <= 3 x exclusive use (CPU time); the memory of random seeks
//          bounded by the order's page cache, not by the order: the anonymous memory 100,000 seeks add in
//          a fresh process on a 4,000,000-key order <= 1.25 x what they add on a 1,000,000-key one, and
//          <= 1.1 x the page cache's budget (index_node.h);
//          record-at-a-time appends keeping an NTX and a CDX order <= 3 x loading then building. In
//          shared use each append goes to the files with its keys under the locks, one at a time, where
//          exclusive use gathers a run of records and pages and writes them once: the shared append's
//          floor is a C loop making the fewest system calls of a correctly locked append (counted below,
//          of the sizes the files take) as many times, in a fresh process measured as the shared side is,
//          and the goals are set from it: shared CPU per append <= 1.75 x that floor (the median of five
//          pairs, each side run right after the other), and
//          so shared <= 1.75 x (floor / exclusive append) against the buffered exclusive append, and
//          <= 3 x an exclusive append that commits each record (its records and pages written at once,
//          without the locks and the re-reads of the counters that shared use adds). It prints the
//          system calls one shared append makes (counted by tracing a run of them) beside them.
//          Why 1.75: a shared append makes the floor's calls and no more (20.2 a record against 20), but
//          it also places its key in both orders one record at a time, under the locks: the path down
//          each tree looked up in the page cache, the NTX page and the whole CDX leaf (stored compressed)
//          laid out again for every record and written, and the counters compared, where exclusive use
//          lays a page out once for a run of records. On this machine that work costs about 0.4-0.6 of
//          what the calls do (pairs measured at 1.49-1.64 x the floor of 18 calls, median 1.60, the calls
//          at 1.7-2.4 us each; 1.33-1.44 x the floor of 20 calls since the mark is cleared on its own),
//          and it does not shrink with the calls' cost;
//          a walk through the order in key order reading the key field of each record (SKIP 1 from the
//          top to the end, CPU time per record met, each side in a fresh process after one untimed walk,
//          the median of three runs) in shared use <= 2 x the same walk exclusive while nobody writes,
//          and <= 3 x beside another process appending 5,000 records a second (the rate it kept printed);
//          a warm random seek on 4,000,000 keys (past the page cache's budget) <= 1.5 x one on 1,000,000
//          (the second pass over the probes, exclusive and shared), printed beside the same growth of a
//          binary search over the sorted keys in a mapping.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/fresh_side.h"
#include "bench/xbase_tables/million_table.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/index_node.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"

using namespace kv::xbase;

namespace {

constexpr int kRounds = 3;

// CPU seconds (user and system) of one run: on a machine shared with other work the wall clock measures
// the load more than the code.
double Once(const std::function<void()>& f) {
  const double t0 = kvbench::CpuSeconds();
  f();
  return kvbench::CpuSeconds() - t0;
}
std::vector<double> Fastest(const std::vector<std::function<void()>>& sides, int rounds = kRounds) {
  std::vector<double> best(sides.size(), 1e300);
  for (int i = 0; i < rounds; ++i)
    for (size_t k = 0; k < sides.size(); ++k) best[k] = std::min(best[k], Once(sides[k]));
  return best;
}
// The best CPU time and user-mode instruction count of each side over `rounds` runs in turns (each
// figure's best on its own; instructions -1 where the kernel does not count them).
std::vector<kvbench::TMeasure> FastestMeasured(const std::vector<std::function<void()>>& sides, int rounds = kRounds) {
  std::vector<kvbench::TMeasure> best(sides.size());
  for (int i = 0; i < rounds; ++i)
    for (size_t k = 0; k < sides.size(); ++k) {
      const kvbench::TMeasure m = kvbench::MeasureHere(sides[k]);
      best[k].cpu = std::min(best[k].cpu, m.cpu);
      best[k].wall = std::min(best[k].wall, m.wall);
      if (m.instructions >= 0 && (best[k].instructions < 0 || m.instructions < best[k].instructions))
        best[k].instructions = m.instructions;
    }
  return best;
}
void PrintRatio(const std::string& name, double ours, double floor) {
  std::printf("ratio %s %.2f\n", name.c_str(), ours / floor);
  std::printf("  (%s: %.1f ms against %.1f ms)\n", name.c_str(), ours * 1e3, floor * 1e3);
}

std::string Dir() { return kvbench::Scratch().dir; }
std::string Table(int64_t n) { return Dir() + "/K" + std::to_string(n) + ".DBF"; }

// Key i: ten capital letters from a fixed generator (duplicates are rare).
void KeyOf(uint64_t i, char* out) {
  uint64_t x = i * 0x9E3779B97F4A7C15ULL + 12345;
  for (int j = 0; j < 10; ++j) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ULL;
    out[j] = static_cast<char>('A' + (x >> 40) % 26);
  }
}

// K<n>.DBF: K C(10), n records, written once per run.
void EnsureKeys(int64_t n) {
  if (std::filesystem::exists(Table(n))) return;
  DbCreate(Table(n), {{"K", 'C', 10, 0}}, "DBFNTX");
  TWorkAreas areas;
  areas.Use(Table(n), "", true, false);
  TWorkArea* a = areas.Current();
  char k[10];
  for (int64_t i = 0; i < n; ++i) {
    a->AppendBlank();
    KeyOf(static_cast<uint64_t>(i), k);
    a->FieldPut(1, Value::Char(std::string(k, 10)));
  }
}

// The C floor of a build: read the records in blocks, keep each key with its record number, sort.
struct TCKey {
  char k[10];
  uint32_t rec;
};
std::vector<TCKey> CLoadAndSort(const std::string& table) {
  int fd = ::open(table.c_str(), O_RDONLY);
  uint8_t h[32];
  if (::pread(fd, h, 32, 0) != 32) std::abort();
  uint32_t count = h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<uint32_t>(h[7]) << 24);
  uint16_t hl = static_cast<uint16_t>(h[8] | (h[9] << 8)), rl = static_cast<uint16_t>(h[10] | (h[11] << 8));
  std::vector<TCKey> keys(count);
  size_t per = (256 * 1024) / rl;
  std::vector<char> block(per * rl);
  for (uint32_t done = 0; done < count;) {
    size_t n = std::min<size_t>(per, count - done);
    if (::pread(fd, block.data(), n * rl, hl + static_cast<off_t>(done) * rl) <= 0) std::abort();
    for (size_t i = 0; i < n; ++i) {
      std::memcpy(keys[done + i].k, block.data() + i * rl + 1, 10);
      keys[done + i].rec = done + static_cast<uint32_t>(i) + 1;
    }
    done += static_cast<uint32_t>(n);
  }
  ::close(fd);
  std::sort(keys.begin(), keys.end(), [](const TCKey& a, const TCKey& b) {
    int c = std::memcmp(a.k, b.k, 10);
    return c ? c < 0 : a.rec < b.rec;
  });
  return keys;
}

void Build(const std::string& table, IndexFormat f, const std::string& bag) {
  TWorkAreas areas;
  areas.Use(table, "", true, false, false, f == IndexFormat::Cdx ? "DBFCDX" : "DBFNTX");
  TIndexCreate c;
  c.bag = bag;
  c.key = "K";
  c.format = f;
  OrdCreate(*areas.Current(), c);
}
std::string BagOf(int64_t n, IndexFormat f) { return Dir() + "/I" + std::to_string(n) + (f == IndexFormat::Cdx ? ".CDX" : ".NTX"); }

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const char* name) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  double kb = -1;
  size_t n = std::strlen(name);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, name, n) == 0 && line[n] == ':') kb = std::atof(line + n + 1);
  std::fclose(f);
  return kb * 1024.0;
}

// Peak memory of a build in a child process, beyond what it held with the table open: the child gives
// back the heap it inherited and starts its high-water mark from there, so that memory the parent
// freed earlier cannot hide the build's.
double BytesPerKey(int64_t n, IndexFormat f) {
  int p[2];
  if (::pipe(p) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    TWorkAreas areas;
    areas.Use(Table(n), "", true, false, false, f == IndexFormat::Cdx ? "DBFCDX" : "DBFNTX");
    ::malloc_trim(0);
    double b = -1;
    if (std::FILE* c = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", c);  // the high-water mark starts from what is resident now
      std::fclose(c);
      double before = StatusBytes("VmRSS");
      TIndexCreate c2;
      c2.bag = Dir() + "/MEM" + (f == IndexFormat::Cdx ? std::string(".CDX") : std::string(".NTX"));
      c2.key = "K";
      c2.format = f;
      OrdCreate(*areas.Current(), c2);
      b = (StatusBytes("VmHWM") - before) / static_cast<double>(n);
    }
    if (::write(p[1], &b, sizeof b) != sizeof b) ::_exit(1);
    ::_exit(0);
  }
  double b = -1;
  ::close(p[1]);
  if (::read(p[0], &b, sizeof b) != sizeof b) b = -1;
  ::close(p[0]);
  ::waitpid(pid, nullptr, 0);
  return b;
}

// The C floor of a build as a program would make it: the keys loaded and sorted, then written out whole
// beside the table.
void CLoadSortAndWrite(const std::string& table, const std::string& out) {
  const std::vector<TCKey> keys = CLoadAndSort(table);
  std::FILE* f = std::fopen(out.c_str(), "wb");
  std::fwrite(keys.data(), sizeof(TCKey), keys.size(), f);
  std::fclose(f);
}

// Both sides of a build in a fresh process of their own (neither inherits the heap or the freed pages
// of the other), the fastest of five runs: our build writes its index file, the floor its sorted keys.
kvbench::TSide buildSides[] = {
    {"build_ntx", [] { Build(Table(1000000), IndexFormat::Ntx, BagOf(1000000, IndexFormat::Ntx)); }},
    {"build_cdx", [] { Build(Table(1000000), IndexFormat::Cdx, BagOf(1000000, IndexFormat::Cdx)); }},
    {"build_floor", [] { CLoadSortAndWrite(Table(1000000), Dir() + "/SORTED.KEYS"); }},
};

void BM_BuildAgainstLoadAndSort(benchmark::State& state) {
  const int64_t n = 1000000;
  EnsureKeys(n);
  for (auto _ : state) {
    const kvbench::TMeasure floor = kvbench::RunFresh("build_floor", Dir(), 5);
    for (IndexFormat f : {IndexFormat::Ntx, IndexFormat::Cdx}) {
      std::string fmt = f == IndexFormat::Cdx ? "cdx" : "ntx";
      const kvbench::TMeasure ours = kvbench::RunFresh("build_" + fmt, Dir(), 5);
      kvbench::PrintFreshRatio("index_build_" + fmt, ours, floor);
      kvbench::PrintGoal("index_build_" + fmt, kvbench::FreshRatio(ours, floor), 2.5);
      std::printf("bytes_per_key_%s %.1f\n", fmt.c_str(), BytesPerKey(n, f));
    }
  }
}
BENCHMARK(BM_BuildAgainstLoadAndSort)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each size is built in a fresh process: a process that has already built and freed the smaller ones
// would hand the largest build warm memory.
kvbench::TSide growthSides[] = {
    {"build_ntx_100000", [] { Build(Table(100000), IndexFormat::Ntx, BagOf(100000, IndexFormat::Ntx)); }},
    {"build_ntx_1000000", [] { Build(Table(1000000), IndexFormat::Ntx, BagOf(1000000, IndexFormat::Ntx)); }},
    {"build_ntx_4000000", [] { Build(Table(4000000), IndexFormat::Ntx, BagOf(4000000, IndexFormat::Ntx)); }},
    {"build_cdx_100000", [] { Build(Table(100000), IndexFormat::Cdx, BagOf(100000, IndexFormat::Cdx)); }},
    {"build_cdx_1000000", [] { Build(Table(1000000), IndexFormat::Cdx, BagOf(1000000, IndexFormat::Cdx)); }},
    {"build_cdx_4000000", [] { Build(Table(4000000), IndexFormat::Cdx, BagOf(4000000, IndexFormat::Cdx)); }},
};

void BM_BuildGrowth(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* fmt : {"ntx", "cdx"}) {
      double first = 0;
      for (int64_t n : {100000, 1000000, 4000000}) {
        EnsureKeys(n);
        double t = kvbench::RunFresh(std::string("build_") + fmt + "_" + std::to_string(n), Dir()).cpu;
        double perKeyLog = t / static_cast<double>(n) / std::log2(static_cast<double>(n));
        if (!first) first = perKeyLog;
        std::printf("  build %s %lld keys: %.1f ms CPU, %.3f us a key\n", fmt, static_cast<long long>(n), t * 1e3,
                    t * 1e6 / static_cast<double>(n));
        if (n == 4000000) std::printf("ratio index_build_nlogn_%s %.2f\n", fmt, perKeyLog / first);
      }
    }
  }
}
BENCHMARK(BM_BuildGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenAndFirstSeek(benchmark::State& state) {
  const int64_t n = 1000000;
  EnsureKeys(n);
  for (IndexFormat f : {IndexFormat::Ntx, IndexFormat::Cdx})
    if (!std::filesystem::exists(BagOf(n, f))) Build(Table(n), f, BagOf(n, f));
  char k[10];
  KeyOf(777777, k);
  for (auto _ : state) {
    for (IndexFormat f : {IndexFormat::Ntx, IndexFormat::Cdx}) {
      for (bool shared : {false, true}) {
        bool found = false;
        double t = Fastest({[&] {
                             TWorkAreas areas;
                             areas.Use(Table(n), "", true, shared, false, f == IndexFormat::Cdx ? "DBFCDX" : "DBFNTX");
                             OrdListAdd(*areas.Current(), BagOf(n, f));
                             found = areas.Current()->Seek(Value::Char(std::string(k, 10)));
                           }},
                           5)[0];
        std::printf("open_first_seek_ms_%s_%s %.2f%s\n", f == IndexFormat::Cdx ? "cdx" : "ntx", shared ? "shared" : "exclusive",
                    t * 1e3, found ? "" : " (not found!)");
      }
    }
  }
}
BENCHMARK(BM_OpenAndFirstSeek)->Iterations(1)->Unit(benchmark::kMillisecond);

// The probes of the random seeks on n keys: half of them keys the table has, half keys it almost surely
// lacks, from a fixed seed, so that every process that draws them seeks the same stream.
std::vector<std::string> SeekProbes(int64_t n, int count) {
  std::vector<std::string> probes;
  std::mt19937 rng(42);
  for (int i = 0; i < count; ++i) {
    char k[10];
    if (i % 2) {
      KeyOf(rng() % static_cast<uint64_t>(n), k);
    } else {
      for (char& c : k) c = static_cast<char>('A' + rng() % 26);  // almost surely absent
    }
    probes.emplace_back(k, 10);
  }
  return probes;
}
int64_t BinarySearchPass(const std::vector<TCKey>& sorted, const std::vector<std::string>& probes) {
  int64_t hits = 0;
  for (const std::string& p : probes) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), p,
                               [](const TCKey& a, const std::string& b) { return std::memcmp(a.k, b.data(), 10) < 0; });
    hits += it != sorted.end() && std::memcmp(it->k, p.data(), 10) == 0 ? 1 : 0;
  }
  return hits;
}

constexpr int64_t kSeekKeys = 1000000;
constexpr int kSeeks = 200000;

// The two sides of the seek goals, each in a fresh process; KVBENCH_FMT ntx or cdx (the seek side),
// KVBENCH_WARM 1 to run the probe stream once untimed before the timed pass, 0 to time the first pass.
// A process's first seeks decode the pages they meet (every page of the order, over 200,000 seeks of a
// 1,000,000-key order) and the binary search's first pass pulls the sorted keys into the processor's
// caches; the warm goal names the seeks after that, so both sides time a second pass over the same
// stream, and the first pass of each is timed on its own as the cold figure.
struct TSeekSideState {
  TWorkAreas areas;
  std::vector<TCKey> sorted;
  std::vector<Value> values;
  std::vector<std::string> probes;
  int64_t hits = 0;
};
TSeekSideState& SeekSideState() {
  static TSeekSideState s;
  return s;
}
bool WarmSide() { return std::getenv("KVBENCH_WARM") && std::string(std::getenv("KVBENCH_WARM")) == "1"; }
void OrderSeekPass() {
  TSeekSideState& s = SeekSideState();
  for (const Value& v : s.values) s.hits += s.areas.Current()->Seek(v) ? 1 : 0;
  benchmark::DoNotOptimize(s.hits);
}
void BinarySearchSidePass() {
  TSeekSideState& s = SeekSideState();
  s.hits += BinarySearchPass(s.sorted, s.probes);
  benchmark::DoNotOptimize(s.hits);
}
kvbench::TSide warmSeekSides[] = {
    {"order_seeks",
     [] {
       TSeekSideState& s = SeekSideState();
       const bool cdx = std::string(std::getenv("KVBENCH_FMT")) == "cdx";
       Settings().deleted = true;
       s.areas.Use(Table(kSeekKeys), "", true, false, false, cdx ? "DBFCDX" : "DBFNTX");
       OrdListAdd(*s.areas.Current(), BagOf(kSeekKeys, cdx ? IndexFormat::Cdx : IndexFormat::Ntx));
       for (const std::string& p : SeekProbes(kSeekKeys, kSeeks)) s.values.push_back(Value::Char(p));
       if (WarmSide()) OrderSeekPass();
     },
     OrderSeekPass},
    {"binary_search",
     [] {
       TSeekSideState& s = SeekSideState();
       s.sorted = CLoadAndSort(Table(kSeekKeys));
       s.probes = SeekProbes(kSeekKeys, kSeeks);
       if (WarmSide()) BinarySearchSidePass();
     },
     BinarySearchSidePass},
};

// Random seeks with SET DELETED ON, half of them for keys the table has and half for keys it lacks,
// against std::lower_bound over the sorted keys.
//   goals: warm (each side in a fresh process, timed on its second pass over the stream) <= 2 x the binary
//   search; cold (the first pass of each fresh process) <= 3 x; shared <= 3 x exclusive (both opened
//   afresh in this process, so both cold)
void BM_RandomSeekAgainstBinarySearch(benchmark::State& state) {
  const int64_t n = kSeekKeys;
  EnsureKeys(n);
  const std::vector<std::string> probes = SeekProbes(n, kSeeks);
  Settings().deleted = true;
  for (auto _ : state) {
    for (IndexFormat f : {IndexFormat::Ntx, IndexFormat::Cdx}) {
      if (!std::filesystem::exists(BagOf(n, f))) Build(Table(n), f, BagOf(n, f));
      const std::string fmt = f == IndexFormat::Cdx ? "cdx" : "ntx";
      for (bool warm : {true, false}) {
        const std::vector<std::string> env = {"KVBENCH_FMT=" + fmt, std::string("KVBENCH_WARM=") + (warm ? "1" : "0")};
        const kvbench::TMeasure ours = kvbench::RunFresh("order_seeks", Dir(), kRounds, env);
        const kvbench::TMeasure floor = kvbench::RunFresh("binary_search", Dir(), kRounds, env);
        const std::string name = std::string("index_random_seek_") + (warm ? "" : "cold_") + fmt;
        kvbench::PrintGoal(name, kvbench::FreshRatio(ours, floor), warm ? 2 : 3);
        kvbench::PrintFreshRatio(name, ours, floor);
        std::printf("  (%s: CPU time %.2f us a seek, %.2f us a binary search", name.c_str(), ours.cpu * 1e6 / kSeeks,
                    floor.cpu * 1e6 / kSeeks);
        if (ours.instructions > 0 && floor.instructions > 0)
          std::printf("; %.0f instructions a seek, %.0f a binary search", ours.instructions / kSeeks, floor.instructions / kSeeks);
        std::printf(")\n");
      }
      std::vector<Value> values;
      for (const std::string& p : probes) values.push_back(Value::Char(p));
      int64_t hits = 0;
      // Each side opens the table itself (an exclusive and a shared open cannot stand side by side); the
      // open and its first seek are a thousandth of the run. CPU time, since the system calls of the shared
      // lock protocol are what it measures and no user-mode count sees them.
      auto seeks = [&](bool shared) {
        TWorkAreas areas;
        areas.Use(Table(n), "", true, shared, false, f == IndexFormat::Cdx ? "DBFCDX" : "DBFNTX");
        OrdListAdd(*areas.Current(), BagOf(n, f));
        TWorkArea* wa = areas.Current();
        for (const Value& v : values) hits += wa->Seek(v) ? 1 : 0;
      };
      std::vector<kvbench::TMeasure> m = FastestMeasured({[&] { seeks(false); }, [&] { seeks(true); }});
      benchmark::DoNotOptimize(hits);
      kvbench::PrintGoal("index_random_seek_shared_vs_exclusive_" + fmt, m[1].cpu / m[0].cpu, 3);
      PrintRatio("index_random_seek_shared_vs_exclusive_" + fmt, m[1].cpu, m[0].cpu);
    }
  }
  Settings().deleted = false;
}
BENCHMARK(BM_RandomSeekAgainstBinarySearch)->Iterations(1)->Unit(benchmark::kMillisecond);

// Random seeks (half of them hits) in exclusive use in a fresh process, the table and its order opened
// outside the measure: KVBENCH_KEYS keys, KVBENCH_SEEKS seeks, KVBENCH_FMT ntx or cdx.
void SeekSide() {
  const int64_t n = std::atoll(std::getenv("KVBENCH_KEYS"));
  const int seeks = std::atoi(std::getenv("KVBENCH_SEEKS"));
  const bool cdx = std::string(std::getenv("KVBENCH_FMT")) == "cdx";
  TWorkAreas areas;
  areas.Use(Table(n), "", true, false, false, cdx ? "DBFCDX" : "DBFNTX");
  OrdListAdd(*areas.Current(), BagOf(n, cdx ? IndexFormat::Cdx : IndexFormat::Ntx));
  TWorkArea* wa = areas.Current();
  std::mt19937 rng(7);
  char k[10];
  int64_t hits = 0;
  // Anonymous memory only: the pages of the mapped index file a seek reads are the system's cache of
  // the file, shared and given back under pressure, whatever this process holds of its own.
  const long before = kvbench::StatusKb("RssAnon:");
  for (int i = 0; i < seeks; ++i) {
    if (i % 2) KeyOf(rng() % static_cast<uint64_t>(n), k);
    else
      for (char& c : k) c = static_cast<char>('A' + rng() % 26);
    hits += wa->Seek(Value::Char(std::string(k, 10))) ? 1 : 0;
  }
  benchmark::DoNotOptimize(hits);
  // The side's own figure: what the seeks added (freed memory stays with the process: the most it held).
  if (std::FILE* f = std::fopen((Dir() + "/seek_peak.txt").c_str(), "w")) {
    std::fprintf(f, "%ld\n", kvbench::StatusKb("RssAnon:") - before);
    std::fclose(f);
  }
}
kvbench::TSide seekSides[] = {{"seek_memory", SeekSide}};

// goal: the memory 100,000 seeks add on 4,000,000 keys <= 1.25 x what they add on 1,000,000 (NTX and CDX)
void BM_SeekMemory(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* fmt : {"ntx", "cdx"}) {
      const IndexFormat f = std::string(fmt) == "cdx" ? IndexFormat::Cdx : IndexFormat::Ntx;
      long peak[2] = {0, 0};
      int k = 0;
      for (int64_t n : {1000000, 4000000}) {
        EnsureKeys(n);
        if (!std::filesystem::exists(BagOf(n, f))) Build(Table(n), f, BagOf(n, f));
        for (int seeks : {1000, 10000, 100000}) {
          kvbench::RunFresh("seek_memory", Dir(), 1,
                            {"KVBENCH_KEYS=" + std::to_string(n), "KVBENCH_SEEKS=" + std::to_string(seeks),
                             std::string("KVBENCH_FMT=") + fmt});
          long kb = -1;
          if (std::FILE* in = std::fopen((Dir() + "/seek_peak.txt").c_str(), "r")) {
            if (std::fscanf(in, "%ld", &kb) != 1) kb = -1;
            std::fclose(in);
          }
          std::printf("  seek memory %s %lld keys, %d seeks: %ld KB above the open\n", fmt, static_cast<long long>(n), seeks, kb);
          if (seeks == 100000) peak[k] = kb;
        }
        ++k;
      }
      kvbench::PrintGoal(std::string("seek_memory_4m_vs_1m_") + fmt, static_cast<double>(peak[1]) / static_cast<double>(peak[0]), 1.25);
      // The bound itself: the page cache's budget, with a tenth for the allocator's own.
      kvbench::PrintGoal(std::string("seek_memory_4m_vs_page_budget_") + fmt,
                         static_cast<double>(peak[1]) * 1024.0 / static_cast<double>(TNodeCache::kDefaultBudget), 1.1);
    }
  }
}
BENCHMARK(BM_SeekMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Appends n records one at a time to a table with one NTX and one CDX order (exclusive or shared),
// against appending them to a bare table and building both orders afterwards. `around` (when given) is
// called with true just before the first append and with false after the last. `commitEach`: exclusive
// use commits every record (COMMIT after each append).
void AppendKeeping(int64_t n, bool shared, bool indexed, const std::function<void(bool)>& around = {},
                   bool commitEach = false) {
  std::string t = Dir() + "/APP.DBF";
  for (const char* f : {"/APP.DBF", "/APP.CDX", "/APPK.NTX"}) std::filesystem::remove(Dir() + f);
  DbCreate(t, {{"K", 'C', 10, 0}}, "DBFCDX");
  TWorkAreas areas;
  areas.Use(t, "", true, false, false, "DBFCDX");
  auto order = [&](IndexFormat f) {
    TIndexCreate c;
    c.bag = Dir() + (f == IndexFormat::Cdx ? "/APP.CDX" : "/APPK.NTX");
    c.key = "K";
    c.format = f;
    OrdCreate(*areas.Current(), c);
  };
  if (indexed) {
    order(IndexFormat::Ntx);
    order(IndexFormat::Cdx);
    areas.CloseAll();
    areas.Use(t, "", true, shared, false, "DBFCDX");
    OrdListAdd(*areas.Current(), Dir() + "/APPK.NTX");
  }
  TWorkArea* a = areas.Current();
  char k[10];
  if (around) around(true);
  for (int64_t i = 0; i < n; ++i) {
    a->AppendBlank();
    KeyOf(static_cast<uint64_t>(i), k);
    a->FieldPut(1, Value::Char(std::string(k, 10)));
    if (shared) a->Unlock();
    else if (commitEach) a->Commit();
  }
  if (around) around(false);
  a->Commit();
  if (!indexed) {
    order(IndexFormat::Ntx);
    order(IndexFormat::Cdx);
  }
}

void BM_AppendsKeepingOrders(benchmark::State& state) {
  const int64_t n = 1000000;
  for (auto _ : state) {
    std::vector<double> t = Fastest({[&] { AppendKeeping(n, false, true); }, [&] { AppendKeeping(n, false, false); }});
    std::printf("append_1m_ntx_cdx_exclusive_ms %.0f\n", t[0] * 1e3);
    PrintRatio("append_upkeep_vs_load_then_build", t[0], t[1]);
  }
}
BENCHMARK(BM_AppendsKeepingOrders)->Iterations(1)->Unit(benchmark::kMillisecond);

// Both sides in a fresh process of their own, the fastest of three runs (an exclusive side run after a
// shared one in the same process found its heap and the files warm).
void AppendFloorCalls(int64_t n);
kvbench::TSide appendSides[] = {
    {"append_shared", [] { AppendKeeping(200000, true, true); }},
    {"append_exclusive", [] { AppendKeeping(200000, false, true); }},
    {"append_exclusive_commit_each", [] { AppendKeeping(200000, false, true, {}, true); }},
    {"append_floor_calls", [] { AppendFloorCalls(200000); }},
};

// The system calls a stretch of work makes, by name: `work` runs in a child traced by this process and
// calls its argument with true where the stretch begins and with false where it ends (each a signal the
// child sends itself, which the tracer sees and keeps from it). Empty when the system refuses the trace.
std::map<std::string, double> CountCalls(const std::function<void(const std::function<void(bool)>&)>& work) {
  std::map<std::string, double> calls;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return calls;
  if (pid == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(1);
    ::raise(SIGSTOP);
    work([](bool begin) { ::raise(begin ? SIGUSR1 : SIGUSR2); });
    ::_exit(0);
  }
  int st = 0;
  if (::waitpid(pid, &st, 0) != pid || !WIFSTOPPED(st)) return calls;
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  static const std::map<long, const char*> names = {
      {SYS_pwrite64, "pwrite64"}, {SYS_pread64, "pread64"}, {SYS_fcntl, "fcntl"},   {SYS_newfstatat, "newfstatat"},
      {SYS_fstat, "fstat"},       {SYS_lseek, "lseek"},     {SYS_mmap, "mmap"},     {SYS_munmap, "munmap"},
      {SYS_read, "read"},         {SYS_write, "write"},     {SYS_ftruncate, "ftruncate"}};
  bool counting = false;
  int deliver = 0;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver))) != 0) break;
    deliver = 0;
    if (::waitpid(pid, &st, 0) != pid || WIFEXITED(st) || WIFSIGNALED(st)) break;
    if (!WIFSTOPPED(st)) continue;
    const int sig = WSTOPSIG(st);
    if (sig == (SIGTRAP | 0x80)) {
      if (!counting) continue;
      __ptrace_syscall_info info{};
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0) continue;
      if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
      auto it = names.find(static_cast<long>(info.entry.nr));
      calls[it == names.end() ? "other" : it->second] += 1;
    } else if (sig == SIGUSR1 || sig == SIGUSR2) {
      counting = sig == SIGUSR1;
    } else {
      deliver = sig;
    }
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &st, 0);
  return calls;
}

// The fewest system calls one append in shared use can make, correctly locked, on the benchmark's table
// with two index files (an APPEND BLANK, its field written, then UNLOCK):
//   table       header lock, the file's length, the new record's lock, the blank record with its end
//               mark, the count, header unlock; at the commit the record written, its lock let go     8
//   each index  update lock, change mark on, the leaf page, header with counter moved (the mark still
//               on), the mark off in a write of its own (a reader without the lock reads the mark
//               before the counters, and a write is not seen whole), unlock                           6
constexpr int kFloorTableCalls = 8, kFloorIndexCalls = 6, kBenchIndexFiles = 2;

// The floor of the shared appends: a C loop making just those calls, of the sizes the files take (a
// record of 11 bytes, an NTX page of 1,024 and a CDX page of 512), on a table and two index files of
// its own, for as many appends; no key is placed and no page laid out.
void AppendFloorCalls(int64_t n) {
  int fds[3];
  const char* names[3] = {"/FLOOR.DBF", "/FLOOR.NTX", "/FLOOR.CDX"};
  for (int i = 0; i < 3; ++i) {
    fds[i] = ::open((Dir() + names[i]).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fds[i] < 0) std::abort();
  }
  const auto lock = [](int fd, off_t at, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) std::abort();
  };
  const auto put = [](int fd, const char* bytes, size_t len, off_t at) {
    if (::pwrite(fd, bytes, len, at) != static_cast<ssize_t>(len)) std::abort();
  };
  constexpr off_t kLocks = 1000000000, kHeader = 64;
  constexpr size_t kRecord = 11;
  char page[1024] = {}, record[kRecord + 1] = {};
  std::memset(record, ' ', kRecord);
  record[kRecord] = 0x1A;
  struct stat st {};
  for (int64_t i = 0; i < n; ++i) {
    const int t = fds[0];
    const off_t at = kHeader + static_cast<off_t>(i) * static_cast<off_t>(kRecord);
    lock(t, kLocks, F_WRLCK);
    if (::fstat(t, &st) != 0) std::abort();
    lock(t, kLocks + 1 + i, F_WRLCK);
    put(t, record, kRecord + 1, at);
    put(t, reinterpret_cast<const char*>(&i), 4, 4);
    lock(t, kLocks, F_UNLCK);
    put(t, record, kRecord, at);
    lock(t, kLocks + 1 + i, F_UNLCK);
    for (int k = 1; k <= 2; ++k) {
      const size_t pageLen = k == 1 ? 1024 : 512;
      lock(fds[k], kLocks, F_WRLCK);
      put(fds[k], page, 1, 0);
      put(fds[k], page, pageLen, static_cast<off_t>(pageLen) * (1 + i % 64));
      put(fds[k], page, 16, 0);
      put(fds[k], page, 1, 0);
      lock(fds[k], kLocks, F_UNLCK);
    }
  }
  for (const int fd : fds) ::close(fd);
  for (const char* name : names) std::filesystem::remove(Dir() + name);
}

// goals: shared <= 1.75 x its floor; against exclusive use as the floor allows (see the top of the file)
constexpr int kAppendPairs = 5;
constexpr double kSharedOverFloor = 1.75;
void BM_AppendsKeepingOrdersShared(benchmark::State& state) {
  constexpr int64_t kAppends = 200000, kCounted = 1000;
  for (auto _ : state) {
    // The shared side and its floor run in pairs, one right after the other, and the goal takes the
    // median of the pairs' ratios: what the system calls cost here drifts over a minute on a busy
    // machine, so that sides measured minutes apart compare the drift.
    std::vector<double> pairs;
    kvbench::TMeasure shared, floor;
    for (int i = 0; i < kAppendPairs; ++i) {
      const kvbench::TMeasure s = kvbench::RunFresh("append_shared", Dir(), 1), f = kvbench::RunFresh("append_floor_calls", Dir(), 1);
      pairs.push_back(s.cpu / f.cpu);
      shared.cpu = std::min(shared.cpu, s.cpu);
      floor.cpu = std::min(floor.cpu, f.cpu);
    }
    std::sort(pairs.begin(), pairs.end());
    const kvbench::TMeasure exclusive = kvbench::RunFresh("append_exclusive", Dir()),
                            committing = kvbench::RunFresh("append_exclusive_commit_each", Dir());
    std::printf("append_200k_ntx_cdx_shared_ms %.0f\n", shared.cpu * 1e3);
    // By CPU time: what a shared append adds is system calls, which user-mode instructions do not count.
    PrintRatio("append_shared_vs_exclusive", shared.cpu, exclusive.cpu);
    PrintRatio("append_shared_vs_exclusive_commit_each", shared.cpu, committing.cpu);
    kvbench::PrintGoal("append_shared_vs_exclusive_commit_each", shared.cpu / committing.cpu, 3);
    const int fewest = kFloorTableCalls + kFloorIndexCalls * kBenchIndexFiles;
    const double perFloor = floor.cpu / kAppends, perExclusive = exclusive.cpu / kAppends, perShared = shared.cpu / kAppends;
    const double floorRatio = perFloor / perExclusive;
    std::printf("append_shared_floor_us %.1f (%d calls at least: %d for the table, %d for each of %d index files)\n",
                perFloor * 1e6, fewest, kFloorTableCalls, kFloorIndexCalls, kBenchIndexFiles);
    std::printf("  (a system call of the floor costs %.2f us here; a shared append takes %.1f us CPU, an exclusive one "
                "%.2f us, one committing each record %.2f us)\n",
                perFloor / fewest * 1e6, perShared * 1e6, perExclusive * 1e6, committing.cpu / kAppends * 1e6);
    std::printf("ratio append_shared_floor_vs_exclusive %.2f\n", floorRatio);
    std::printf("  (shared against its floor in each pair:");
    for (const double r : pairs) std::printf(" %.2f", r);
    std::printf("; the fastest of each: %.2f)\n", perShared / perFloor);
    kvbench::PrintGoal("append_shared_vs_floor", pairs[pairs.size() / 2], kSharedOverFloor);
    kvbench::PrintGoal("append_shared_vs_exclusive", shared.cpu / exclusive.cpu, kSharedOverFloor * floorRatio);
    // Why the ratio stands where it does: the calls a shared append makes, and what the fewest calls
    // cost against an exclusive append.
    const std::map<std::string, double> calls =
        CountCalls([&](const std::function<void(bool)>& around) { AppendKeeping(kCounted, true, true, around); });
    if (calls.empty()) {
      std::printf("append_shared_syscalls_per_record unavailable (the system refused the trace)\n");
      continue;
    }
    double total = 0;
    std::string parts;
    for (const auto& [name, n] : calls) {
      total += n;
      char part[64];
      std::snprintf(part, sizeof part, "%s%s %.2f", parts.empty() ? "" : ", ", name.c_str(), n / kCounted);
      parts += part;
    }
    std::printf("append_shared_syscalls_per_record %.2f (%s)\n", total / kCounted, parts.c_str());
  }
}
BENCHMARK(BM_AppendsKeepingOrdersShared)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- A walk in key order in shared use, and warm seeks as the order outgrows the page cache ----------

// The table of n keys and its order copied to WALK.DBF and WALKI.NTX / WALKI.CDX, so that an appender
// beside a walk grows a copy, never the table the other benchmarks read.
std::pair<std::string, std::string> WalkCopy(int64_t n, IndexFormat f) {
  const std::string t = Dir() + "/WALK.DBF", b = Dir() + (f == IndexFormat::Cdx ? "/WALKI.CDX" : "/WALKI.NTX");
  std::filesystem::copy_file(Table(n), t, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(BagOf(n, f), b, std::filesystem::copy_options::overwrite_existing);
  return {t, b};
}

// The rate the appender beside a walk keeps (records a second): well below what one appender manages on
// a busy machine, so that every run meets about as many appends a second of the walk. An appender going
// as fast as it could did more or less at each run (the same walk measured 1.10 x and 2.60 x as it added
// 11.8k or 53.8k records), and the fastest run was the one in which it did least.
constexpr double kAppendsPerSecond = 5000;

// Another user appending beside the walk: a process of its own (forked before the walker opens
// anything), appending a record and committing it (UNLOCK) at kAppendsPerSecond, its keys going into the
// order at each commit, from Start until Stop; the records it appended and the seconds it took go to
// appender.txt as it ends. Its time is its own: the walker's CPU time does not count it.
class TAppender {
 public:
  TAppender(const std::string& table, const std::string& bag, IndexFormat f) {
    int go[2], stop[2];
    if (::pipe(go) != 0 || ::pipe(stop) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(go[1]);
      ::close(stop[1]);
      char c;
      if (::read(go[0], &c, 1) != 1) ::_exit(0);
      TWorkAreas areas;
      areas.Use(table, "", true, true, false, f == IndexFormat::Cdx ? "DBFCDX" : "DBFNTX");
      OrdListAdd(*areas.Current(), bag);
      TWorkArea* a = areas.Current();
      char k[10];
      const auto t0 = std::chrono::steady_clock::now();
      const auto due = [&](uint64_t i) {
        return t0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(i / kAppendsPerSecond));
      };
      uint64_t i = 0;
      for (;; ++i) {
        // Until record i is due: waits on the stop pipe (the walker closes its end when the walk is over).
        const auto wait = std::max(due(i) - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        pollfd pfd{stop[0], POLLIN, 0};
        if (::ppoll(&pfd, 1, &ts, nullptr) != 0) break;
        a->AppendBlank();
        KeyOf(i * 7919 + 5000000, k);
        a->FieldPut(1, Value::Char(std::string(k, 10)));
        a->Unlock();
      }
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      areas.CloseAll();
      if (std::FILE* out = std::fopen((Dir() + "/appender.txt").c_str(), "w")) {
        std::fprintf(out, "%llu %.6f\n", static_cast<unsigned long long>(i), seconds);
        std::fclose(out);
      }
      ::_exit(0);
    }
    ::close(go[0]);
    ::close(stop[0]);
    go_ = go[1];
    stop_ = stop[1];
  }
  void Start() {
    if (::write(go_, "g", 1) != 1) std::abort();
  }
  // Tells the appender to stop, without waiting for it (its exit is waited for by the destructor).
  void Stop() {
    if (stop_ >= 0) ::close(stop_);
    stop_ = -1;
  }
  ~TAppender() {
    Stop();
    ::close(go_);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1, stop_ = -1;
};

// One walk side in a fresh process: KVBENCH_FMT ntx or cdx, KVBENCH_SHARED 0 or 1, KVBENCH_APPENDER 1 for
// another user appending meanwhile, KVBENCH_READ 1 to read the key field of every record met. The copy
// is opened, walked once untimed (its pages read and decoded), then walked again from the top, timed;
// the records met go to walk_steps.txt.
struct TWalkSideState {
  std::unique_ptr<TAppender> appender;
  TWorkAreas areas;
};
TWalkSideState& WalkSideState() {
  static TWalkSideState s;
  return s;
}
bool EnvOn(const char* name) { return std::getenv(name) && std::string(std::getenv(name)) == "1"; }
int64_t WalkOnce(TWorkArea& wa) {
  int64_t met = 0;
  const bool read = EnvOn("KVBENCH_READ");
  size_t bytes = 0;
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) {
    ++met;
    if (read) bytes += wa.FieldGet(1).Str().size();
  }
  benchmark::DoNotOptimize(bytes);
  return met;
}
kvbench::TSide walkSides[] = {
    {"order_walk",
     [] {
       TWalkSideState& s = WalkSideState();
       const IndexFormat f = std::string(std::getenv("KVBENCH_FMT")) == "cdx" ? IndexFormat::Cdx : IndexFormat::Ntx;
       const auto [table, bag] = WalkCopy(kSeekKeys, f);
       if (EnvOn("KVBENCH_APPENDER")) s.appender = std::make_unique<TAppender>(table, bag, f);
       s.areas.Use(table, "", true, EnvOn("KVBENCH_SHARED"), false, f == IndexFormat::Cdx ? "DBFCDX" : "DBFNTX");
       OrdListAdd(*s.areas.Current(), bag);
       WalkOnce(*s.areas.Current());
       if (s.appender) s.appender->Start();
     },
     [] {
       TWalkSideState& s = WalkSideState();
       const int64_t met = WalkOnce(*s.areas.Current());
       if (s.appender) s.appender->Stop();
       if (std::FILE* out = std::fopen((Dir() + "/walk_steps.txt").c_str(), "w")) {
         std::fprintf(out, "%lld\n", static_cast<long long>(met));
         std::fclose(out);
       }
     }},
};

// The median CPU and wall time per record met of `rounds` runs of a walk side, and, beside an appender,
// the rate it kept in each run (records a second; the side's process has waited for its appender's end
// when RunFresh returns).
struct TPerRecord {
  double cpu = 0, wall = 0;
  int64_t met = 0;
  std::vector<double> appendRates;
};
TPerRecord WalkPerRecord(const std::vector<std::string>& env, int rounds = kRounds) {
  std::vector<double> cpu, wall;
  TPerRecord r;
  for (int i = 0; i < rounds; ++i) {
    std::filesystem::remove(Dir() + "/appender.txt");
    const kvbench::TMeasure m = kvbench::RunFresh("order_walk", Dir(), 1, env);
    long long met = 0;
    if (std::FILE* in = std::fopen((Dir() + "/walk_steps.txt").c_str(), "r")) {
      if (std::fscanf(in, "%lld", &met) != 1) met = 0;
      std::fclose(in);
    }
    if (met <= 0) std::abort();
    cpu.push_back(m.cpu / static_cast<double>(met));
    wall.push_back(m.wall / static_cast<double>(met));
    r.met = met;
    if (std::FILE* in = std::fopen((Dir() + "/appender.txt").c_str(), "r")) {
      unsigned long long appended = 0;
      double seconds = 0;
      if (std::fscanf(in, "%llu %lf", &appended, &seconds) == 2 && seconds > 0) r.appendRates.push_back(appended / seconds);
      std::fclose(in);
    }
  }
  std::sort(cpu.begin(), cpu.end());
  std::sort(wall.begin(), wall.end());
  r.cpu = cpu[cpu.size() / 2];
  r.wall = wall[wall.size() / 2];
  return r;
}

// A walk through a 1,000,000-key order from the top to the end (SKIP 1 at a time) reading the key field
// of each record it meets, each side in a fresh process after one untimed walk: in shared use with nobody
// writing, and beside another process that appends and commits kAppendsPerSecond records a second,
// against the same walk in exclusive use. CPU time per record met, the median of three runs (the walk
// beside the appender meets the records it appended too), with the rate the appender kept in each.
//   goals: shared <= 2 x exclusive; beside one appender <= 3 x exclusive (NTX and CDX)
// The walks read a field of every record, as the walks of the record commands do: a step lands on a
// record without reading it, and an exclusive walk that reads nothing of its records never touches the
// table, where a shared walk reads each record it lands on to see that it still has the key of the
// entry it landed on. The steps alone are printed beside (CPU per record, no verdict).
void BM_SharedWalk(benchmark::State& state) {
  EnsureKeys(kSeekKeys);
  for (auto _ : state) {
    for (IndexFormat f : {IndexFormat::Ntx, IndexFormat::Cdx}) {
      if (!std::filesystem::exists(BagOf(kSeekKeys, f))) Build(Table(kSeekKeys), f, BagOf(kSeekKeys, f));
      const std::string fmt = f == IndexFormat::Cdx ? "cdx" : "ntx";
      const std::string env = "KVBENCH_FMT=" + fmt;
      const TPerRecord exclusive = WalkPerRecord({env, "KVBENCH_SHARED=0", "KVBENCH_READ=1"});
      const TPerRecord shared = WalkPerRecord({env, "KVBENCH_SHARED=1", "KVBENCH_READ=1"});
      const TPerRecord appending = WalkPerRecord({env, "KVBENCH_SHARED=1", "KVBENCH_APPENDER=1", "KVBENCH_READ=1"});
      const TPerRecord bareExclusive = WalkPerRecord({env, "KVBENCH_SHARED=0"}), bareShared = WalkPerRecord({env, "KVBENCH_SHARED=1"});
      std::printf("  (walk %s reading a field: CPU %.3f us a record exclusive, %.3f shared, %.3f beside an appender "
                  "(%lld records met); wall %.3f, %.3f, %.3f)\n",
                  fmt.c_str(), exclusive.cpu * 1e6, shared.cpu * 1e6, appending.cpu * 1e6,
                  static_cast<long long>(appending.met), exclusive.wall * 1e6, shared.wall * 1e6, appending.wall * 1e6);
      std::printf("  (walk %s, the steps alone: CPU %.3f us a record exclusive, %.3f shared)\n", fmt.c_str(),
                  bareExclusive.cpu * 1e6, bareShared.cpu * 1e6);
      std::printf("  (the appender beside the walk %s: %.0f records a second wanted, kept", fmt.c_str(), kAppendsPerSecond);
      bool behind = appending.appendRates.empty();
      for (const double rate : appending.appendRates) {
        std::printf(" %.0f", rate);
        behind |= rate < 0.9 * kAppendsPerSecond;
      }
      std::printf("%s)\n", behind ? "; it fell behind: the machine was too busy for the figure to hold" : "");
      std::printf("ratio walk_shared_vs_exclusive_%s %.2f\n", fmt.c_str(), shared.cpu / exclusive.cpu);
      std::printf("ratio walk_beside_appender_vs_exclusive_%s %.2f\n", fmt.c_str(), appending.cpu / exclusive.cpu);
      kvbench::PrintGoal("walk_shared_vs_exclusive_" + fmt, shared.cpu / exclusive.cpu, 2);
      kvbench::PrintGoal("walk_beside_appender_" + std::to_string(static_cast<int>(kAppendsPerSecond)) + "_a_second_vs_exclusive_" + fmt,
                         appending.cpu / exclusive.cpu, 3);
    }
  }
}
BENCHMARK(BM_SharedWalk)->Iterations(1)->Unit(benchmark::kMillisecond);

// Warm random seeks (half of them hits) in a fresh process: KVBENCH_KEYS keys, KVBENCH_FMT ntx or cdx,
// KVBENCH_SHARED 0 or 1. The probes run once untimed, then again timed: on an order larger than the page
// cache's budget the timed pass is what seeks cost once the cache is full and gives pages back.
// KVBENCH_FMT "mapped" runs the floor instead: a plain binary search over the same keys, sorted, in a
// file mapped into memory (MAPPED<n>.KEYS, 16 bytes a key), over the same probes, untimed then timed.
struct TWarmSeekState {
  TWorkAreas areas;
  std::vector<Value> values;
  std::vector<std::string> probes;
  const TCKey* keys = nullptr;
  size_t count = 0;
  int64_t hits = 0;
};
TWarmSeekState& WarmSeekState() {
  static TWarmSeekState s;
  return s;
}
void WarmSeekPass() {
  TWarmSeekState& s = WarmSeekState();
  if (s.keys) {
    for (const std::string& p : s.probes) {
      const TCKey* it = std::lower_bound(s.keys, s.keys + s.count, p,
                                         [](const TCKey& a, const std::string& b) { return std::memcmp(a.k, b.data(), 10) < 0; });
      s.hits += it != s.keys + s.count && std::memcmp(it->k, p.data(), 10) == 0 ? 1 : 0;
    }
  } else {
    for (const Value& v : s.values) s.hits += s.areas.Current()->Seek(v) ? 1 : 0;
  }
  benchmark::DoNotOptimize(s.hits);
}
std::string MappedKeys(int64_t n) { return Dir() + "/MAPPED" + std::to_string(n) + ".KEYS"; }
kvbench::TSide warmSeekGrowthSides[] = {
    {"warm_seeks",
     [] {
       TWarmSeekState& s = WarmSeekState();
       const int64_t n = std::atoll(std::getenv("KVBENCH_KEYS"));
       const std::string fmt = std::getenv("KVBENCH_FMT");
       if (fmt == "mapped") {
         const int fd = ::open(MappedKeys(n).c_str(), O_RDONLY);
         struct stat st {};
         if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
         void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
         if (p == MAP_FAILED) std::abort();
         ::close(fd);
         s.keys = static_cast<const TCKey*>(p);
         s.count = static_cast<size_t>(st.st_size) / sizeof(TCKey);
         s.probes = SeekProbes(n, kSeeks);
       } else {
         const IndexFormat f = fmt == "cdx" ? IndexFormat::Cdx : IndexFormat::Ntx;
         s.areas.Use(Table(n), "", true, EnvOn("KVBENCH_SHARED"), false, f == IndexFormat::Cdx ? "DBFCDX" : "DBFNTX");
         OrdListAdd(*s.areas.Current(), BagOf(n, f));
         for (const std::string& p : SeekProbes(n, kSeeks)) s.values.push_back(Value::Char(p));
       }
       WarmSeekPass();
     },
     WarmSeekPass},
};

// Warm random seeks on 4,000,000 keys against 1,000,000, exclusive and shared: the order of 4,000,000 keys
// outgrows the page cache's budget (the 1,000,000-key one fits), so most of its seeks decode a leaf the
// cache does not hold. Each side in a fresh process, the sides of both sizes in turns, the fastest of three
// runs of each; the memory the timed pass added beside (the most of the runs).
//   goal: a warm seek on 4,000,000 keys <= 1.5 x one on 1,000,000 (CPU time; NTX and CDX, exclusive and shared)
// Beside it, measured in the same run alike: a plain binary search over the same keys in a mapping of
// the sorted keys, whose growth from 1,000,000 to 4,000,000 keys is what the memory's latency alone costs
// (its searches meet more cache lines and pages missing from the processor's caches), with no page
// decoded and no record read.
void BM_WarmSeekGrowth(benchmark::State& state) {
  const std::vector<int64_t> sizes = {1000000, 4000000};
  for (int64_t n : sizes) {
    EnsureKeys(n);
    if (!std::filesystem::exists(MappedKeys(n))) CLoadSortAndWrite(Table(n), MappedKeys(n));
  }
  const auto run = [](const std::vector<std::string>& env) { return kvbench::RunFresh("warm_seeks", Dir(), 1, env); };
  const auto keep = [](kvbench::TMeasure& best, const kvbench::TMeasure& m) {
    best.cpu = std::min(best.cpu, m.cpu);
    best.peakKb = std::max(best.peakKb, m.peakKb);
  };
  for (auto _ : state) {
    // The floor first, both sizes in turns.
    kvbench::TMeasure floor[2];
    for (int r = 0; r < kRounds; ++r)
      for (int k = 0; k < 2; ++k) keep(floor[k], run({"KVBENCH_KEYS=" + std::to_string(sizes[k]), "KVBENCH_FMT=mapped"}));
    const double floorRatio = floor[1].cpu / floor[0].cpu;
    std::printf("  (binary search over the keys in a mapping: CPU %.3f us a search on 4,000,000 keys, %.3f on 1,000,000)\n",
                floor[1].cpu * 1e6 / kSeeks, floor[0].cpu * 1e6 / kSeeks);
    std::printf("ratio warm_binary_search_mapped_4m_vs_1m %.2f\n", floorRatio);
    for (IndexFormat f : {IndexFormat::Ntx, IndexFormat::Cdx}) {
      const std::string fmt = f == IndexFormat::Cdx ? "cdx" : "ntx";
      for (int64_t n : sizes)
        if (!std::filesystem::exists(BagOf(n, f))) Build(Table(n), f, BagOf(n, f));
      for (bool shared : {false, true}) {
        kvbench::TMeasure m[2];
        for (int r = 0; r < kRounds; ++r)
          for (int k = 0; k < 2; ++k)
            keep(m[k], run({"KVBENCH_KEYS=" + std::to_string(sizes[k]), "KVBENCH_FMT=" + fmt,
                            std::string("KVBENCH_SHARED=") + (shared ? "1" : "0")}));
        const double us[2] = {m[0].cpu * 1e6 / kSeeks, m[1].cpu * 1e6 / kSeeks};
        const std::string name = "warm_seek_4m_vs_1m_" + fmt + (shared ? "_shared" : "_exclusive");
        std::printf("  (%s: CPU %.2f us a seek on 4,000,000 keys, %.2f on 1,000,000; the timed pass added %ld KB and %ld KB)\n",
                    name.c_str(), us[1], us[0], m[1].peakKb, m[0].peakKb);
        std::printf("ratio %s %.2f\n", name.c_str(), us[1] / us[0]);
        std::printf("  (%s against the binary search's growth in the same run: %.2f against %.2f)\n", name.c_str(), us[1] / us[0],
                    floorRatio);
        kvbench::PrintGoal(name, us[1] / us[0], 1.5);
      }
    }
  }
}
BENCHMARK(BM_WarmSeekGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
