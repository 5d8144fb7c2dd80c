// REPLACE ALL and DELETE FOR of the Data menu (one whole-table rewrite each) on the million-record table,
// with two orders open (NTX files on NAME and on AMT, or two tags of one CDX file) against the same pass
// without orders, and REPLACE ALL AMT WITH AMT + 1 with the two NTX orders against a C loop doing the same
// work: the records read in blocks, AMT parsed, raised and written back in its field into a new file, and
// the two orders' keys (NAME, AMT with the record numbers) sorted and written out. Every side runs in a
// fresh process (bench/fresh_side.h) on a fresh copy of the table made outside the measure, the fastest
// of three runs by instructions (CPU time where the kernel does not count them):
//   goal: with two orders <= 3 x without; REPLACE ALL with two orders <= 3 x the C loop.
// Memory: the command's resident peak above what its process held before it, in a fresh process that
// only copied the table and its orders' files (no build ran in it), at a tenth of the records and at all
// of them. A REPLACE keeps every record where it was: each order's keys are read from the new table into
// one array (the key's length a record, taken only while a bag's keys fit half the build's budget; a key
// that is a field alone straight from the field's stored text, and the array one order is done with
// serves the next), an order whose keys all stayed keeps its file, and one whose old sequence of records still comes out in
// key order is written from that sequence with the new keys, without a sort (AMT + 1 here). Otherwise,
// and beyond half the budget, the order is laid out from a sort of its keys (about 26 bytes a key), held
// in memory up to the build's budget (Settings().indexBuildMemory, 256 MB: about ten million keys) and
// beyond it written in sorted runs to scratch files, merged into one run file that is read through a
// mapping (14 bytes a key of the system's file cache, given back under pressure). So the peak grows with
// the records up to that budget and no further in memory of the process's own; the benchmark shows it
// with the budget lowered to B = 8 MB, where the million records already spill:
//   goal: peak with a budget of B <= B + the mapped run (14 bytes a key) + 8 MB.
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

#include "bench/fresh_side.h"
#include "bench/xbase_tables/million_table.h"
#include "data/ops/bulk_ops.h"
#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"

namespace {

namespace x = kv::xbase;
namespace ops = kv::data::ops;
namespace fs = std::filesystem;

constexpr int kRounds = 3;

enum class TOrders { None, Ntx, Cdx };

// The table a side works on: the first KVBENCH_RECORDS records of the million (all when unset), made once
// by the parent before the sides run.
int64_t SideRecords() {
  const char* n = std::getenv("KVBENCH_RECORDS");
  return n ? std::atoll(n) : kvbench::kRecords;
}
std::string TableOf(int64_t n) {
  if (n >= kvbench::kRecords) return kvbench::TablePath();
  const std::string path = kvbench::Scratch().dir + "/PART" + std::to_string(n) + ".DBF";
  if (fs::exists(path)) return path;
  x::TWorkAreas areas;
  areas.Use(kvbench::TablePath(), "BIG", true, true);
  x::DbCopyTo(*areas.Current(), path, {}, x::TScope::Next(n), {});
  return path;
}

// The orders' files of the first n records' table, built once by the parent (the side's process never
// builds, so that no side inherits the freed memory of a build): NTX files on NAME and AMT, and one CDX
// bag (not the table's structural one) with both as tags.
std::vector<std::string> OrderFiles(int64_t n, TOrders orders) {
  const std::string base = kvbench::Scratch().dir + "/ORD" + std::to_string(n);
  if (orders == TOrders::None) return {};
  if (orders == TOrders::Cdx) return {base + "_TAGS.CDX"};
  return {base + "_NAME.NTX", base + "_AMT.NTX"};
}
void EnsureOrders(int64_t n) {
  const std::string table = kvbench::Scratch().dir + "/ORD" + std::to_string(n) + ".DBF";
  if (fs::exists(table)) return;
  fs::copy_file(TableOf(n), table);
  x::TWorkAreas areas;
  areas.Use(table, "ORD", true, false);
  for (TOrders orders : {TOrders::Ntx, TOrders::Cdx}) {
    const std::vector<std::string> files = OrderFiles(n, orders);
    int i = 0;
    for (const char* key : {"NAME", "AMT"}) {
      x::TIndexCreate spec;
      spec.bag = files[orders == TOrders::Ntx ? static_cast<size_t>(i++) : 0];
      spec.tag = key;
      spec.key = key;
      x::OrdCreate(*areas.Current(), spec);
    }
  }
}

// What a side's set-up leaves for its measured part: the fresh copy open with its orders.
x::TWorkAreas* gAreas = nullptr;

// A fresh copy of the side's table at RUN.DBF with copies of the two orders' files (NTX files or tags of
// one CDX bag), AMT the controlling order, or none; KVBENCH_BUDGET (MB) sets the build's memory budget.
void FreshCopy(TOrders orders) {
  if (const char* mb = std::getenv("KVBENCH_BUDGET")) x::Settings().indexBuildMemory = static_cast<size_t>(std::atoll(mb)) << 20;
  const std::string dir = kvbench::Scratch().dir, copy = dir + "/RUN.DBF";
  fs::copy_file(TableOf(SideRecords()), copy, fs::copy_options::overwrite_existing);
  gAreas = new x::TWorkAreas;
  gAreas->Use(copy, "RUN", true, false);
  x::TWorkArea& wa = *gAreas->Current();
  int i = 0;
  for (const std::string& f : OrderFiles(SideRecords(), orders)) {
    const std::string bag = dir + "/RUN" + std::to_string(i++) + fs::path(f).extension().string();
    fs::copy_file(f, bag, fs::copy_options::overwrite_existing);
    x::OrdListAdd(wa, bag);
  }
  if (orders != TOrders::None) x::OrdSetFocus(wa, 2);
}

void Run(const std::function<ops::TBulkResult(x::TWorkArea&)>& cmd) {
  const ops::TBulkResult r = cmd(*gAreas->Current());
  if (!r.Ok()) std::fprintf(stderr, "the command failed: %s\n", r.cMsg.c_str());
  gAreas->CloseAll();
}

ops::TBulkResult ReplaceAll(x::TWorkArea& wa) { return ops::ReplaceFor(wa, "AMT", "AMT + 1", ops::BulkScope(1, 0, "")); }
ops::TBulkResult DeleteFor(x::TWorkArea& wa) { return ops::DeleteFor(wa, ops::BulkScope(1, 0, "OK")); }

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

kvbench::TSide sides[] = {
    {"replace_none", [] { FreshCopy(TOrders::None); }, [] { Run(ReplaceAll); }},
    {"replace_ntx", [] { FreshCopy(TOrders::Ntx); }, [] { Run(ReplaceAll); }},
    {"replace_cdx", [] { FreshCopy(TOrders::Cdx); }, [] { Run(ReplaceAll); }},
    {"delete_none", [] { FreshCopy(TOrders::None); }, [] { Run(DeleteFor); }},
    {"delete_ntx", [] { FreshCopy(TOrders::Ntx); }, [] { Run(DeleteFor); }},
    {"delete_cdx", [] { FreshCopy(TOrders::Cdx); }, [] { Run(DeleteFor); }},
    {"replace_c_floor",
     [] { fs::copy_file(kvbench::TablePath(), kvbench::Scratch().dir + "/RUNC.DBF", fs::copy_options::overwrite_existing); },
     [] { CFloorReplace(kvbench::Scratch().dir + "/RUNC.DBF"); }},
};

kvbench::TMeasure Fresh(const char* side, const std::vector<std::string>& env = {}) {
  return kvbench::RunFresh(side, kvbench::Scratch().dir, kRounds, env);
}

// goal: with two orders <= 3 x without
void Compare(benchmark::State& state, const char* name, const char* without, const char* with) {
  kvbench::EnsureTable();
  EnsureOrders(kvbench::kRecords);
  for (auto _ : state) {
    const kvbench::TMeasure bare = Fresh(without), ordered = Fresh(with);
    kvbench::PrintFreshRatio(name, ordered, bare);
    kvbench::PrintGoal(name, kvbench::FreshRatio(ordered, bare), 3);
  }
}

void BM_ReplaceAll(benchmark::State& state) { Compare(state, "replace_all_two_orders", "replace_none", "replace_ntx"); }
void BM_DeleteFor(benchmark::State& state) { Compare(state, "delete_for_two_orders", "delete_none", "delete_ntx"); }
void BM_ReplaceAllCdx(benchmark::State& state) { Compare(state, "replace_all_two_cdx_tags", "replace_none", "replace_cdx"); }
void BM_DeleteForCdx(benchmark::State& state) { Compare(state, "delete_for_two_cdx_tags", "delete_none", "delete_cdx"); }

// goal: <= 3 x the C loop; the peak bounded by the build's budget (see the top of the file)
void BM_ReplaceAllVsC(benchmark::State& state) {
  kvbench::EnsureTable();
  const int64_t tenth = kvbench::kRecords / 10;
  EnsureOrders(tenth);
  EnsureOrders(kvbench::kRecords);
  for (auto _ : state) {
    const kvbench::TMeasure ours = Fresh("replace_ntx"), floor = Fresh("replace_c_floor");
    kvbench::PrintFreshRatio("replace_all_two_orders_vs_c", ours, floor);
    kvbench::PrintGoal("replace_all_two_orders_vs_c", kvbench::FreshRatio(ours, floor), 3);
    const std::string n = "KVBENCH_RECORDS=";
    const kvbench::TMeasure small = Fresh("replace_ntx", {n + std::to_string(tenth)}),
                            smallBare = Fresh("replace_none", {n + std::to_string(tenth)}), bare = Fresh("replace_none");
    std::printf("  peak memory of the command, %lld records: %ld KB with the two orders, %ld KB without orders\n",
                static_cast<long long>(tenth), small.peakKb, smallBare.peakKb);
    std::printf("  peak memory of the command, %lld records: %ld KB with the two orders, %ld KB without orders\n",
                static_cast<long long>(kvbench::kRecords), ours.peakKb, bare.peakKb);
    constexpr long kBudgetMb = 8;
    for (const int64_t records : {tenth, kvbench::kRecords}) {
      const kvbench::TMeasure bounded =
          Fresh("replace_ntx", {n + std::to_string(records), "KVBENCH_BUDGET=" + std::to_string(kBudgetMb)});
      std::printf("  peak memory with a build budget of %ld MB, %lld records: %ld KB\n", kBudgetMb,
                  static_cast<long long>(records), bounded.peakKb);
      const double mappedMb = 14.0 * static_cast<double>(records) / (1 << 20);
      kvbench::PrintGoal("replace_all_peak_mb_over_budget_and_run_" + std::to_string(records),
                         static_cast<double>(bounded.peakKb) / 1024.0 - kBudgetMb - mappedMb, 8);
    }
  }
}

BENCHMARK(BM_ReplaceAll)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReplaceAllVsC)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DeleteFor)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReplaceAllCdx)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DeleteForCdx)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
