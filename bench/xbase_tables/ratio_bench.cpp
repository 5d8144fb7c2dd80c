// Our table engine against the C floor on the million-record table, timed in the same run: a scan of two
// fields in shared and in exclusive use and a scan filtered through the expression interpreter against C
// loops that read the file in blocks and decode the same fields (each side in a fresh process making
// five passes, the fastest of four runs, see bench/fresh_side.h), and COPY TO ... DELIMITED against a C
// loop that writes the same text. Each prints `ratio NAME X.XX` (ours / floor) and the goal's verdict.
//   goals: shared scan <= 1.5 x exclusive; a scan reading one field (AMT) <= 2 x its floor; the scan of
//          two fields (NAME and AMT) <= 2.5 x its floor, exclusive and shared; filtered scan <= 3 x the
//          floor; COPY TO DELIMITED <= 3 x the floor.
// Why two fields get more room than one: our scan steps record by record (SKIP: the deletion flag, the
// filter, the read-ahead block) and each field read decodes the stored bytes into a value (a text copy,
// a number parsed with its width and decimals) through a call, where the floor tests and parses the bytes
// in place inside one loop. The step costs about what the floor's whole loop does for one field, and
// each further field adds its decode, about half the floor again: one field stands at 1.7-1.8 x, two
// at 2.1-2.35 x, and a third would add as much again. Both sides turn AMT into the double the table
// holds (the floor's one division by 100 is ours too); summed as whole cents the floor did less work.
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

#include "bench/fresh_side.h"
#include "bench/xbase_tables/million_table.h"
#include "platform/xbase/dbf_scope.h"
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

// A right-justified dBASE number in hundredths, parsed by hand as a C program does (no strtod).
inline int64_t Cents(const char* p, int len) {
  const char* e = p + len;
  while (p < e && *p == ' ') ++p;
  bool neg = p < e && *p == '-';
  if (neg) ++p;
  int64_t v = 0;
  while (p < e && static_cast<unsigned>(*p - '0') < 10) v = v * 10 + (*p++ - '0');
  int frac = 0;
  if (p < e && *p == '.')
    for (++p; p < e && frac < 2 && static_cast<unsigned>(*p - '0') < 10; ++frac) v = v * 10 + (*p++ - '0');
  for (; frac < 2; ++frac) v *= 10;
  return neg ? -v : v;
}

// The C floor of a scan: blocks of records read with pread, one plain loop over them (no call per
// record), AMT parsed by hand into the double it stands for and NAME's length taken. With `born`, only the
// records born in 1970 or later count (NAME not read); with `oneField`, AMT alone is read.
void CFloorScan(bool born, bool oneField = false) {
  int fd = ::open(TablePath().c_str(), O_RDONLY);
  TLayout l = ReadLayout(fd);
  size_t per = (256 * 1024) / l.recordLen;
  std::vector<char> block(per * l.recordLen);
  double sum = 0;
  size_t len = 0;
  for (uint32_t done = 0; done < l.count;) {
    size_t n = std::min<size_t>(per, l.count - done);
    ssize_t got = ::pread(fd, block.data(), n * l.recordLen, l.headerLen + static_cast<off_t>(done) * l.recordLen);
    if (got <= 0) break;
    n = static_cast<size_t>(got) / l.recordLen;
    for (size_t i = 0; i < n; ++i) {
      const char* rec = block.data() + i * l.recordLen;
      if (rec[0] == '*') continue;
      if (born) {
        const char* y = rec + 21;
        if ((y[0] - '0') * 1000 + (y[1] - '0') * 100 + (y[2] - '0') * 10 + (y[3] - '0') < 1970) continue;
      } else if (!oneField) {
        size_t k = 10;
        while (k > 0 && rec[k] == ' ') --k;
        len += k;
      }
      // The value as the table holds it, a double rounded as its text is: the one division ours makes too.
      sum += static_cast<double>(Cents(rec + 11, 10)) / 100;
    }
    done += static_cast<uint32_t>(n);
  }
  ::close(fd);
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(len);
}

void OurScan(bool shared, bool oneField = false) {
  Settings().deleted = true;
  TWorkAreas areas;
  areas.Use(TablePath(), "", true, shared);
  TWorkArea* a = areas.Current();
  double sum = 0;
  size_t len = 0;
  for (a->GoTop(); !a->Eof(); a->Skip(1)) {
    sum += a->FieldGet(2).Num();
    if (!oneField) len += a->FieldGet(1).Str().size();
  }
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(len);
}

// SUM AMT FOR YEAR(BORN) >= 1970: the condition through the expression interpreter.
void OurFilteredScan() {
  Settings().deleted = true;
  TWorkAreas areas;
  areas.Use(TablePath(), "", true, false);
  double sum = 0;
  DbEval(*areas.Current(), TScope::All().For("YEAR(BORN) >= 1970"), [&](TWorkArea& a) { sum += a.FieldGet(2).Num(); });
  benchmark::DoNotOptimize(sum);
}

// Each side makes kPasses passes, so that a side is long enough for its CPU time to hold steady.
constexpr int kPasses = 5;
void Passes(const std::function<void()>& f) {
  for (int i = 0; i < kPasses; ++i) f();
}

kvbench::TSide sides[] = {
    {"scan_floor", [] { Passes([] { CFloorScan(false); }); }},
    {"scan_exclusive", [] { Passes([] { OurScan(false); }); }},
    {"scan_shared", [] { Passes([] { OurScan(true); }); }},
    {"scan_one_floor", [] { Passes([] { CFloorScan(false, true); }); }},
    {"scan_one_exclusive", [] { Passes([] { OurScan(false, true); }); }},
    {"filter_floor", [] { Passes([] { CFloorScan(true); }); }},
    {"filter_ours", [] { Passes([] { OurFilteredScan(); }); }},
};

kvbench::TMeasure Fresh(const char* side) { return kvbench::RunFresh(side, Scratch().dir, kRounds / 2 + 1); }

// Each side in a fresh process (SET DELETED ON), the floor without a call per record.
void BM_ScanSharedVsExclusiveVsC(benchmark::State& state) {
  EnsureTable();
  for (auto _ : state) {
    kvbench::TMeasure floor = Fresh("scan_floor"), exclusive = Fresh("scan_exclusive"), shared = Fresh("scan_shared"),
                      oneFloor = Fresh("scan_one_floor"), one = Fresh("scan_one_exclusive");
    kvbench::PrintFreshRatio("shared_scan_vs_exclusive", shared, exclusive);
    kvbench::PrintFreshRatio("shared_scan_vs_c", shared, floor);
    kvbench::PrintFreshRatio("exclusive_scan_vs_c", exclusive, floor);
    kvbench::PrintFreshRatio("one_field_scan_vs_c", one, oneFloor);
    kvbench::PrintGoal("shared_scan_vs_exclusive", kvbench::FreshRatio(shared, exclusive), 1.5);
    kvbench::PrintGoal("one_field_scan_vs_c", kvbench::FreshRatio(one, oneFloor), 2);
    kvbench::PrintGoal("shared_scan_vs_c", kvbench::FreshRatio(shared, floor), 2.5);
    kvbench::PrintGoal("exclusive_scan_vs_c", kvbench::FreshRatio(exclusive, floor), 2.5);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ScanSharedVsExclusiveVsC)->Unit(benchmark::kMillisecond)->Iterations(1);

// A FOR condition through the interpreter against the C loop that tests the year and sums the same field.
//   goal: <= 3 x the floor in instructions
void BM_FilteredScanVsC(benchmark::State& state) {
  EnsureTable();
  for (auto _ : state) {
    const kvbench::TMeasure ours = Fresh("filter_ours"), floor = Fresh("filter_floor");
    kvbench::PrintFreshRatio("filtered_scan_vs_c", ours, floor);
    kvbench::PrintGoal("filtered_scan_vs_c", kvbench::FreshRatio(ours, floor), 3);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FilteredScanVsC)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    kvbench::PrintGoal("copy_to_delimited_vs_c", ours / floor, 3);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CopyToDelimitedVsC)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
