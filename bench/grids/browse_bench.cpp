// A column browse over generated tables of 10,000 and 1,000,000 records (NAME C(10) in a scattered order,
// N N(8)) with a CDX tag on NAME in control. Each benchmark reports the resident memory after it as
// `rss_mb`; the figures of the large table should stay within twice those of the small one, since a grid
// reads only the rows it shows. The tables are written straight as DBF bytes (no record-by-record
// appends) and indexed once, in a scratch folder removed at exit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "controls/grid/browse.h"
#include "platform/win/controls.h"
#include "platform/win/headless.h"
#include "platform/xbase/order_list.h"
#include "source/classes/font.h"
#include "source/classes/window.h"

using namespace kv;

namespace {

struct TScratch {
  std::string dir;
  TScratch() {
    std::string t = (std::filesystem::temp_directory_path() / "kvbrowse.XXXXXX").string();
    dir = ::mkdtemp(t.data());
  }
  ~TScratch() { std::filesystem::remove_all(dir); }
};
TScratch& Scratch() {
  static TScratch s;
  return s;
}

double RssMb() {
  long pages = 0, rss = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
    std::fclose(f);
  }
  return static_cast<double>(rss) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The key of record i: a scattered permutation spread over the same key space whatever the size, so that
// the order differs from the records' own and a typed key moves the grid as often on either table.
std::string KeyOf(long long i, long long n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "N%09lld", ((i * 7919) % n) * (1000000000LL / n));
  return std::string(buf).substr(0, 10);
}

// Writes the records as bytes after the header DbCreate wrote: the record count at offset 4, the header
// length at 8 and the record length at 10 (little-endian), one blank deletion flag a record, 0x1A last.
std::string MakeTable(long long n) {
  std::string path = Scratch().dir + "/G" + std::to_string(n) + ".DBF";
  xbase::DbCreate(path, {{"NAME", 'C', 10, 0}, {"N", 'N', 8, 0}}, "DBFCDX");
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char h[12];
  f.read(reinterpret_cast<char*>(h), 12);
  unsigned headerLen = h[8] | (h[9] << 8), recLen = h[10] | (h[11] << 8);
  f.seekp(headerLen);
  std::string chunk;
  chunk.reserve(static_cast<std::size_t>(recLen) * 65536);
  char num[32];
  for (long long i = 0; i < n; ++i) {
    chunk += ' ';
    chunk += KeyOf(i, n);
    std::snprintf(num, sizeof num, "%8lld", i + 1);
    chunk += num;
    if (chunk.size() >= static_cast<std::size_t>(recLen) * 65536) {
      f.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      chunk.clear();
    }
  }
  chunk += '\x1A';
  f.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  unsigned char c[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                        static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
  f.seekp(4);
  f.write(reinterpret_cast<char*>(c), 4);
  f.close();
  xbase::TWorkAreas areas;
  areas.Use(path, "G", true, false, false, "DBFCDX");
  xbase::TIndexCreate ix;
  ix.bag = Scratch().dir + "/G" + std::to_string(n) + ".CDX";
  ix.tag = "NAME";
  ix.key = "NAME";
  xbase::OrdCreate(*areas.Current(), ix);
  return path;
}

// Both tables are made before the first measurement, so that the memory figures of the two sizes start
// from the same ground (what generating and indexing them left in the process).
std::string TableOf(long long n) {
  static std::map<long long, std::string> made;
  if (made.empty())
    for (long long size : {10000LL, 1000000LL}) made.emplace(size, MakeTable(size));
  auto it = made.find(n);
  if (it == made.end()) it = made.emplace(n, MakeTable(n)).first;
  return it->second;
}

// One window with a 40-row grid over the table.
struct TGridRig {
  classes::PWindow wnd;
  std::shared_ptr<classes::TFont> font;
  std::shared_ptr<controls::TCBrowse> brw;
  explicit TGridRig(long long n) {
    static bool installed = false;
    if (!installed) {
      win::headless::Install(1024, 1200);
      win::RegisterControlClasses();
      controls::SETHPLUS(6);
      installed = true;
    }
    std::string path = TableOf(n);
    xbase::WorkAreas().CloseAll();
    xbase::WorkAreas().Use(path, "G", true, true, false, "DBFCDX");
    classes::TWindow::Args a;
    a.nTop = 0, a.nLeft = 0, a.nBottom = 999, a.nRight = 599, a.lPixel = true, a.cBorder = "NONE";
    a.lCaption = false, a.nStyle = win::WS_POPUP;
    wnd = classes::TWindow::New(a);
    win::ShowWindow(wnd->hWnd, win::SW_SHOWNA);
    classes::TFont::Args f;
    f.cFaceName = gdi::kFakeFace;
    f.nHeight = -16;
    font = classes::TFont::New(f);
    controls::TCBrowse::Args b;
    b.nWidth = 500, b.nHeight = 22 * 41 + 20, b.lPixel = true, b.oWnd = wnd, b.oFont = font, b.cAlias = "G";
    brw = controls::TCBrowse::New(b);
    brw->LoadFields();
    brw->aColumns[0]->cOrder = "NAME";
    brw->Create();
    win::headless::RunUntilIdle();
  }
  ~TGridRig() {
    brw->End();
    wnd->End();
    font->End();
    xbase::WorkAreas().CloseAll();
    win::headless::RunUntilIdle();
  }
};

void BM_OpenAndPaintFirstPage(benchmark::State& state) {
  TableOf(state.range(0));
  for (auto _ : state) TGridRig rig(state.range(0));
  state.counters["rss_mb"] = RssMb();
}

void BM_GoBottom(benchmark::State& state) {
  TGridRig rig(state.range(0));
  for (auto _ : state) {
    rig.brw->GoTop();
    win::headless::RunUntilIdle();
    rig.brw->GoBottom();
    win::headless::RunUntilIdle();
  }
  state.counters["rss_mb"] = RssMb();
}

void BM_HundredPageDowns(benchmark::State& state) {
  TGridRig rig(state.range(0));
  for (auto _ : state) {
    rig.brw->GoTop();
    for (int i = 0; i < 100; ++i) {
      rig.brw->PageDown();
      win::headless::RunUntilIdle();
    }
  }
  state.counters["rss_mb"] = RssMb();
}

void BM_Seek(benchmark::State& state) {
  TGridRig rig(state.range(0));
  long long n = state.range(0);
  long long i = 0;
  for (auto _ : state) {
    rig.brw->ResetSeek();
    std::string key = KeyOf(i++ * 31 % n, n);
    for (char c : key) rig.brw->Seek(c);
    win::headless::RunUntilIdle();
  }
  state.counters["rss_mb"] = RssMb();
}

// A thumb let go in the middle of the bar and then at a quarter, in the CDX order.
void BM_ThumbDrag(benchmark::State& state) {
  TGridRig rig(state.range(0));
  for (auto _ : state) {
    rig.brw->VScrollCode(4, rig.brw->oVScroll->nMax / 2);
    win::headless::RunUntilIdle();
    rig.brw->VScrollCode(4, rig.brw->oVScroll->nMax / 4);
    win::headless::RunUntilIdle();
  }
  state.counters["rss_mb"] = RssMb();
}

void BM_PaintFortyRows(benchmark::State& state) {
  TGridRig rig(state.range(0));
  rig.brw->PageDown();
  win::headless::RunUntilIdle();
  for (auto _ : state) {
    rig.brw->Refresh();
    win::headless::RunUntilIdle();
  }
  state.counters["rows"] = rig.brw->nRowCount();
  state.counters["rss_mb"] = RssMb();
}

}  // namespace

BENCHMARK(BM_OpenAndPaintFirstPage)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoBottom)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredPageDowns)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Seek)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThumbDrag)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFortyRows)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
