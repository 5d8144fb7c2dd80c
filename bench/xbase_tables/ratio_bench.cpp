// Our table engine against the C floor on the million-record table, timed in the same run: a scan of two
// fields in shared and in exclusive use against a C loop that reads the file in blocks and decodes the
// same fields, and COPY TO ... DELIMITED against a C loop that writes the same text. Each benchmark runs
// the sides in turns a few times, keeps the fastest of each and prints `ratio NAME X.XX` (ours / floor).
//   goals: shared scan <= 1.5 x exclusive and <= 2 x the floor; COPY TO DELIMITED <= 3 x the floor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/xbase_tables/million_table.h"
#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/settings.h"

using namespace kv::xbase;

namespace {

using kvbench::EnsureTable;
using kvbench::kRecords;
using kvbench::Scratch;
using kvbench::TablePath;

constexpr int kRounds = 7;

double Once(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The fastest of kRounds runs of each side, the sides taking turns, so that both meet the same load of a
// shared machine.
std::vector<double> Fastest(const std::vector<std::function<void()>>& sides) {
  std::vector<double> best(sides.size(), 1e300);
  for (int i = 0; i < kRounds; ++i)
    for (size_t k = 0; k < sides.size(); ++k) best[k] = std::min(best[k], Once(sides[k]));
  return best;
}

void PrintRatio(const char* name, double ours, double floor) {
  std::printf("ratio %s %.2f\n", name, ours / floor);
  std::printf("  (%s: %.1f ms against %.1f ms)\n", name, ours * 1e3, floor * 1e3);
}

// The file's layout, read from its header the way a C program would: header length at 8, record length
// at 10 (little-endian u16), record count at 4 (u32).
struct TLayout {
  uint32_t count = 0;
  uint16_t headerLen = 0, recordLen = 0;
};
TLayout ReadLayout(int fd) {
  uint8_t h[32];
  if (::pread(fd, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) std::abort();
  TLayout l;
  l.count = h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<uint32_t>(h[7]) << 24);
  l.headerLen = static_cast<uint16_t>(h[8] | (h[9] << 8));
  l.recordLen = static_cast<uint16_t>(h[10] | (h[11] << 8));
  return l;
}

// Reads every record of the table in 256 KB blocks and hands each to f (NAME at 1..10, AMT at 11..20,
// BORN at 21..28, OK at 29).
void CFloorRecords(const std::function<void(const char*)>& f) {
  int fd = ::open(TablePath().c_str(), O_RDONLY);
  TLayout l = ReadLayout(fd);
  size_t per = (256 * 1024) / l.recordLen;
  std::vector<char> block(per * l.recordLen);
  for (uint32_t done = 0; done < l.count;) {
    size_t n = std::min<size_t>(per, l.count - done);
    ssize_t got = ::pread(fd, block.data(), n * l.recordLen, l.headerLen + static_cast<off_t>(done) * l.recordLen);
    if (got <= 0) break;
    n = static_cast<size_t>(got) / l.recordLen;
    for (size_t i = 0; i < n; ++i) f(block.data() + i * l.recordLen);
    done += static_cast<uint32_t>(n);
  }
  ::close(fd);
}

// The C floor of the scan: the same sum of AMT (strtod) and lengths of NAME.
void CFloorScan() {
  double sum = 0;
  size_t len = 0;
  CFloorRecords([&](const char* rec) {
    if (rec[0] == '*') return;
    char num[11];
    std::memcpy(num, rec + 11, 10);
    num[10] = 0;
    sum += std::strtod(num, nullptr);
    char name[11];
    std::memcpy(name, rec + 1, 10);
    name[10] = 0;
    len += std::strlen(name);
  });
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(len);
}

void OurScan(bool shared) {
  TWorkAreas areas;
  areas.Use(TablePath(), "", true, shared);
  TWorkArea* a = areas.Current();
  double sum = 0;
  size_t len = 0;
  for (a->GoTop(); !a->Eof(); a->Skip(1)) {
    sum += a->FieldGet(2).Num();
    len += a->FieldGet(1).Str().size();
  }
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(len);
}

void BM_ScanSharedVsExclusiveVsC(benchmark::State& state) {
  EnsureTable();
  Settings().deleted = true;
  for (auto _ : state) {
    auto t = Fastest({CFloorScan, [] { OurScan(false); }, [] { OurScan(true); }});
    double floor = t[0], exclusive = t[1], shared = t[2];
    PrintRatio("shared_scan_vs_exclusive", shared, exclusive);
    PrintRatio("shared_scan_vs_c", shared, floor);
    PrintRatio("exclusive_scan_vs_c", exclusive, floor);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ScanSharedVsExclusiveVsC)->Unit(benchmark::kMillisecond)->Iterations(1);

// The C floor of COPY TO DELIMITED: each field's stored text without its blanks ("NAME",AMT,BORN,OK),
// gathered in a 1 MB buffer and written with write().
void CFloorDelimited(const std::string& out) {
  int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string buf;
  buf.reserve(1 << 21);
  auto trimmed = [&](const char* p, size_t n) {
    size_t a = 0, b = n;
    while (a < b && p[a] == ' ') ++a;
    while (b > a && p[b - 1] == ' ') --b;
    buf.append(p + a, b - a);
  };
  CFloorRecords([&](const char* rec) {
    buf.push_back('"');
    trimmed(rec + 1, 10);
    buf += "\",";
    trimmed(rec + 11, 10);
    buf.push_back(',');
    buf.append(rec + 21, 8);
    buf.push_back(',');
    buf.push_back(rec[29] == 'T' ? 'T' : 'F');
    buf += "\r\n";
    if (buf.size() >= (1u << 20)) {
      if (::write(fd, buf.data(), buf.size()) < 0) std::abort();
      buf.clear();
    }
  });
  buf.push_back('\x1a');
  if (::write(fd, buf.data(), buf.size()) < 0) std::abort();
  ::close(fd);
}

void BM_CopyToDelimitedVsC(benchmark::State& state) {
  EnsureTable();
  Settings().deleted = true;
  std::string out = Scratch().dir + "/BIG.TXT";
  for (auto _ : state) {
    auto t = Fastest({[&] { CFloorDelimited(out); },
                      [&] {
                        TWorkAreas areas;
                        areas.Use(TablePath(), "", true, true);
                        DbCopyTo(*areas.Current(), out, {}, TScope::All(), TTextOptions::Delimited());
                      }});
    double floor = t[0], ours = t[1];
    PrintRatio("copy_to_delimited_vs_c", ours, floor);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CopyToDelimitedVsC)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
