// REPLACE ALL and DELETE FOR of the Data menu (one whole-table rewrite each) on the million-record table,
// with two orders open (NTX files on NAME and on AMT, or two tags of one CDX file) against the same pass
// without orders, timed in the same run; each side runs a few turns on a fresh copy and keeps the fastest.
// The ratio is of the process's CPU time, which a busy machine does not stretch as it does the wall time.
//   goal: with two orders <= 3 x without.
// REPLACE ALL AMT WITH AMT + 1 with the two NTX orders against a C loop doing the same work on the same
// fresh copy: the records read in blocks, AMT parsed, raised and written back in its field into a new
// file, and the two orders' keys (NAME, AMT with the record numbers) sorted and written out. Both sides
// run in this process on a fresh copy of the table, the fastest of a few turns by CPU time; the
// command's peak memory above what the process held before it (VmHWM after the peak was reset) is
// printed for the million records and for a tenth of them:
//   goal: <= 3 x the C loop; memory independent of the record count.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>
#include <functional>
#include <string>
#include <tuple>

#include "bench/xbase_tables/million_table.h"
#include "data/bulk_ops.h"
#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/order_list.h"

namespace {

namespace x = kv::xbase;
namespace ops = kv::data::ops;
namespace fs = std::filesystem;

constexpr int kRounds = 3;

double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct TTimes {
  double cpu = 1e9, wall = 1e9;
  void Keep(const TTimes& t) {
    cpu = std::min(cpu, t.cpu);
    wall = std::min(wall, t.wall);
  }
};

enum class TOrders { None, Ntx, Cdx };

// One pass of the command on a fresh copy of the table, with or without the two orders; CPU and wall seconds.
TTimes Pass(TOrders orders, const std::function<ops::TBulkResult(x::TWorkArea&)>& cmd) {
  const std::string copy = kvbench::Scratch().dir + "/RUN.DBF";
  fs::copy_file(kvbench::TablePath(), copy, fs::copy_options::overwrite_existing);
  x::TWorkAreas areas;
  areas.Use(copy, "RUN", true, false);
  x::TWorkArea& wa = *areas.Current();
  const std::string cdxBag = kvbench::Scratch().dir + "/RUN_TAGS.CDX";  // not the table's own (structural) bag
  fs::remove(cdxBag);
  if (orders != TOrders::None) {
    for (const char* key : {"NAME", "AMT"}) {
      x::TIndexCreate spec;
      spec.bag = orders == TOrders::Ntx ? kvbench::Scratch().dir + "/RUN_" + key + ".NTX" : cdxBag;
      spec.tag = key;
      spec.key = key;
      x::OrdCreate(wa, spec);
    }
  }
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = CpuSeconds();
  const ops::TBulkResult r = cmd(wa);
  TTimes t;
  t.cpu = CpuSeconds() - c0;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!r.Ok()) std::fprintf(stderr, "the command failed: %s\n", r.cMsg.c_str());
  return t;
}

void Compare(benchmark::State& state, const char* name, const std::function<ops::TBulkResult(x::TWorkArea&)>& cmd,
             TOrders orders = TOrders::Ntx) {
  kvbench::EnsureTable();
  TTimes with, without;
  for (auto _ : state) {
    for (int i = 0; i < kRounds; ++i) {
      without.Keep(Pass(TOrders::None, cmd));
      with.Keep(Pass(orders, cmd));
    }
  }
  state.counters["without_cpu_s"] = without.cpu;
  state.counters["with_two_orders_cpu_s"] = with.cpu;
  state.counters["without_wall_s"] = without.wall;
  state.counters["with_two_orders_wall_s"] = with.wall;
  std::printf("ratio %s %.2f (CPU time; wall time %.2f)\n", name, with.cpu / without.cpu, with.wall / without.wall);
}

void BM_ReplaceAll(benchmark::State& state) {
  Compare(state, "replace_all_two_orders", [](x::TWorkArea& wa) {
    return ops::ReplaceFor(wa, "AMT", "AMT + 1", ops::BulkScope(1, 0, ""));
  });
}
void BM_DeleteFor(benchmark::State& state) {
  Compare(state, "delete_for_two_orders", [](x::TWorkArea& wa) {
    return ops::DeleteFor(wa, ops::BulkScope(1, 0, "OK"));
  });
}

void BM_ReplaceAllCdx(benchmark::State& state) {
  Compare(state, "replace_all_two_cdx_tags", [](x::TWorkArea& wa) {
    return ops::ReplaceFor(wa, "AMT", "AMT + 1", ops::BulkScope(1, 0, ""));
  }, TOrders::Cdx);
}

void BM_DeleteForCdx(benchmark::State& state) {
  Compare(state, "delete_for_two_cdx_tags", [](x::TWorkArea& wa) {
    return ops::DeleteFor(wa, ops::BulkScope(1, 0, "OK"));
  }, TOrders::Cdx);
}

// The process's resident peak (VmHWM) restarted from what it holds now, and a figure of its status in KB
// ("VmHWM:", "VmRSS:").
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
long StatusKb(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + std::strlen(name));
  return -1;
}
long PeakKb() { return StatusKb("VmHWM:"); }
long RssKb() { return StatusKb("VmRSS:"); }

// A fresh copy of `table` at RUN.DBF with the two NTX orders on NAME and AMT, or none (untimed).
std::string FreshWithOrders(const std::string& table, x::TWorkAreas& areas, bool orders = true) {
  const std::string copy = kvbench::Scratch().dir + "/RUN.DBF";
  fs::copy_file(table, copy, fs::copy_options::overwrite_existing);
  areas.Use(copy, "RUN", true, false);
  x::TWorkArea& wa = *areas.Current();
  for (const char* key : {"NAME", "AMT"}) {
    if (!orders) break;
    x::TIndexCreate spec;
    spec.bag = kvbench::Scratch().dir + "/RUN_" + key + ".NTX";
    spec.tag = key;
    spec.key = key;
    x::OrdCreate(wa, spec);
  }
  return copy;
}

// The C loop: NAME at 1..10, AMT N(10,2) at 11..20; the table rewritten into a new file with AMT + 1 and
// renamed over it, and each order's (key, record) pairs sorted and written to its own file.
void CFloorReplace(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  uint8_t h[32];
  if (::pread(fd, h, sizeof h, 0) != 32) std::abort();
  const uint32_t count = h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<uint32_t>(h[7]) << 24);
  const uint16_t headerLen = static_cast<uint16_t>(h[8] | (h[9] << 8)), recordLen = static_cast<uint16_t>(h[10] | (h[11] << 8));
  std::vector<char> head(headerLen);
  if (::pread(fd, head.data(), headerLen, 0) != headerLen) std::abort();
  const std::string tmp = path + ".new";
  std::FILE* out = std::fopen(tmp.c_str(), "wb");
  std::fwrite(head.data(), 1, head.size(), out);
  struct TName {
    char key[10];
    uint32_t rec;
  };
  struct TAmt {
    double key;
    uint32_t rec;
  };
  std::vector<TName> names;
  std::vector<TAmt> amts;
  names.reserve(count);
  amts.reserve(count);
  const size_t per = (256 * 1024) / recordLen;
  std::vector<char> block(per * recordLen);
  for (uint32_t done = 0; done < count;) {
    size_t n = std::min<size_t>(per, count - done);
    const ssize_t got = ::pread(fd, block.data(), n * recordLen, headerLen + static_cast<off_t>(done) * recordLen);
    if (got <= 0) break;
    n = static_cast<size_t>(got) / recordLen;
    for (size_t i = 0; i < n; ++i) {
      char* rec = block.data() + i * recordLen;
      char num[11];
      std::memcpy(num, rec + 11, 10);
      num[10] = 0;
      const double v = std::strtod(num, nullptr) + 1;
      char text[32];
      std::snprintf(text, sizeof text, "%10.2f", v);
      std::memcpy(rec + 11, text, 10);
      const uint32_t r = done + static_cast<uint32_t>(i) + 1;
      TName k{{}, r};
      std::memcpy(k.key, rec + 1, 10);
      names.push_back(k);
      amts.push_back({v, r});
    }
    std::fwrite(block.data(), 1, n * recordLen, out);
    done += static_cast<uint32_t>(n);
  }
  std::fputc(0x1A, out);
  std::fclose(out);
  ::close(fd);
  std::rename(tmp.c_str(), path.c_str());
  std::stable_sort(names.begin(), names.end(), [](const TName& a, const TName& b) { return std::memcmp(a.key, b.key, 10) < 0; });
  std::stable_sort(amts.begin(), amts.end(), [](const TAmt& a, const TAmt& b) { return a.key < b.key; });
  for (const auto& [file, data, size] : {std::tuple{path + ".K1", static_cast<const void*>(names.data()), names.size() * sizeof(TName)},
                                         std::tuple{path + ".K2", static_cast<const void*>(amts.data()), amts.size() * sizeof(TAmt)}}) {
    std::FILE* k = std::fopen(file.c_str(), "wb");
    std::fwrite(data, 1, size, k);
    std::fclose(k);
  }
}

// A table of the first `n` records of the million (untimed, made once).
std::string TableOf(int64_t n) {
  if (n >= kvbench::kRecords) return kvbench::TablePath();
  const std::string path = kvbench::Scratch().dir + "/PART" + std::to_string(n) + ".DBF";
  if (fs::exists(path)) return path;
  x::TWorkAreas areas;
  areas.Use(kvbench::TablePath(), "BIG", true, true);
  x::DbCopyTo(*areas.Current(), path, {}, x::TScope::Next(n), {});
  return path;
}

void BM_ReplaceAllVsC(benchmark::State& state) {
  kvbench::EnsureTable();
  for (auto _ : state) {
    double ours = 1e9, floor = 1e9;
    long peak[2] = {0, 0}, bare[2] = {0, 0};  // with the two orders, and without orders
    const int64_t sizes[2] = {kvbench::kRecords / 10, kvbench::kRecords};
    for (int k = 0; k < 2; ++k) {
      const std::string table = TableOf(sizes[k]);
      for (int i = 0; i < kRounds; ++i) {
        {
          x::TWorkAreas areas;
          FreshWithOrders(table, areas);
          const long before = RssKb();
          ResetPeak();
          const double c0 = CpuSeconds();
          const ops::TBulkResult r = ops::ReplaceFor(*areas.Current(), "AMT", "AMT + 1", ops::BulkScope(1, 0, ""));
          const double c = CpuSeconds() - c0;
          peak[k] = std::max(peak[k], PeakKb() - before);
          if (!r.Ok() || r.count != sizes[k]) std::fprintf(stderr, "the command failed: %s\n", r.cMsg.c_str());
          if (k == 1) ours = std::min(ours, c);
        }
        {
          x::TWorkAreas areas;
          FreshWithOrders(table, areas, false);
          const long before = RssKb();
          ResetPeak();
          ops::ReplaceFor(*areas.Current(), "AMT", "AMT + 1", ops::BulkScope(1, 0, ""));
          bare[k] = std::max(bare[k], PeakKb() - before);
        }
        if (k == 1) {
          const std::string copy = kvbench::Scratch().dir + "/RUNC.DBF";
          fs::copy_file(table, copy, fs::copy_options::overwrite_existing);
          const double c0 = CpuSeconds();
          CFloorReplace(copy);
          floor = std::min(floor, CpuSeconds() - c0);
        }
      }
    }
    state.counters["replace_cpu_s"] = ours;
    state.counters["c_loop_cpu_s"] = floor;
    std::printf("ratio replace_all_two_orders_vs_c %.2f\n", ours / floor);
    std::printf("  (CPU %.1f ms against %.1f ms)\n", ours * 1e3, floor * 1e3);
    for (int k = 0; k < 2; ++k)
      std::printf("  peak memory of the command, %lld records: %ld KB with the two orders, %ld KB without orders\n",
                  static_cast<long long>(sizes[k]), peak[k], bare[k]);
  }
}

BENCHMARK(BM_ReplaceAll)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReplaceAllVsC)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DeleteFor)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReplaceAllCdx)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DeleteForCdx)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
