// The hostile inputs of the fuzz corpora that once cost without bound, each read as its fuzz target reads
// it, one benchmark each: the time of one read, and the process's peak resident size after it (counter
// peak_rss_MB; run one benchmark at a time, --benchmark_filter=NAME, for the figure of that input alone).
//   fuzz_xls/far-cell-65535x65535.xls   44 bytes, one value at row and column 65,536: was 120 s and more at
//                                       4.5 GB (the sheet laid out row x column); goal: microseconds, no growth
//   fuzz_emf/wide-pen-2e31.emf          163 KB of polygons outlined by a pen 2^31 units wide, on 64 x 48:
//                                       was past 120 s, then 0.31 s (each segment's stroke drawn over the
//                                       whole picture); goal: within 1 s a MB, 0.16 s
//   fuzz_emf/text-50-million-pixels.emf the test face at its largest, three characters (a picture of 50 million
//                                       pixels of which 3,072 show): was 2.25 s and 61 MB; goal: milliseconds,
//                                       a few MB
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/ole/xl_book.h"

namespace {
using namespace kv::gdi;

std::vector<std::uint8_t> Corpus(const std::string& name) {
  std::ifstream in(std::string(KV_CORPUS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PeakRss(benchmark::State& state) {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  state.counters["peak_rss_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

// As fuzz_emf plays it: onto a 64 x 48 picture, then at the picture's own bounds.
void BM_PlayHostilePicture(benchmark::State& state, const char* name) {
  const std::vector<std::uint8_t> bytes = Corpus(std::string("fuzz_emf/") + name);
  HENHMETAFILE mf = SetEnhMetaFileBits(bytes);
  if (!mf) {
    state.SkipWithError("the corpus picture is missing");
    return;
  }
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bmp = CreateBitmap(64, 48, 1, 32);
  HGDIOBJ old = SelectObject(dc, bmp);
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(mf, h);
  for (auto _ : state) {
    PlayEnhMetaFile(dc, mf, RECT{0, 0, 63, 47});
    PlayEnhMetaFile(dc, mf, h.bounds);
  }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  DeleteEnhMetaFile(mf);
  PeakRss(state);
}
BENCHMARK_CAPTURE(BM_PlayHostilePicture, wide_pen, "wide-pen-2e31.emf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayHostilePicture, big_text, "text-50-million-pixels.emf")->Unit(benchmark::kMillisecond);

// As the import reads a workbook: read, then its sheet saved as text within a table's limits.
void BM_ImportHostileXls(benchmark::State& state, const char* name) {
  namespace fs = std::filesystem;
  const std::string dir = (fs::temp_directory_path() / ("kv_hostile_bench_" + std::to_string(::getpid()))).string();
  fs::create_directories(dir);
  const std::string path = std::string(KV_CORPUS_DIR) + "/fuzz_xls/" + name, text = dir + "/out.txt";
  for (auto _ : state) {
    std::string why;
    kv::ole::xl::TBook book;
    if (kv::ole::xl::ReadXls(path, book, why) && !book.sheets.empty())
      kv::ole::xl::WriteCsv(*book.sheets[0], text, '\t', why, kv::ole::xl::TTextLimits{255, 65535});
  }
  fs::remove_all(dir);
  PeakRss(state);
}
BENCHMARK_CAPTURE(BM_ImportHostileXls, far_cell, "far-cell-65535x65535.xls")->Unit(benchmark::kMicrosecond);

}  // namespace
