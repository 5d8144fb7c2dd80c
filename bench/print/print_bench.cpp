// A column report of numbered rows (four columns, one of them totalled) printed to the PDF printer through
// the printer object: every page recorded as a metafile in the spool, then played into the PDF. Counters:
// pages a second (goal: at least 100) and the growth of the resident memory over the run (goal: the same for
// 100 and 1,000 pages).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/print/printers.h"
#include "platform/print/setup.h"
#include "platform/sys/paths.h"
#include "results/report.h"

namespace {

namespace fs = std::filesystem;
using namespace kv::results;

long ResidentKb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct TScratch {
  fs::path dir;
  TScratch() {
    std::string tmpl = (fs::temp_directory_path() / "kv_print_bench_XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    fs::create_directories(dir / "pdf");
    std::ofstream(dir / "korvex.ini") << "[Printer]\r\nFolder=" << (dir / "pdf").string() << "\r\n";
    ::setenv(kv::sys::kHomeVariable, dir.c_str(), 1);
    KV_SETPRINTDIR(dir.string());
    kv::print::ResetPrintSetup();
    kv::print::PrintSetup().cPrinter = kv::print::kPdfPrinter;
  }
  ~TScratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void PrintReport(int nPages) {
  TReportArgs a;
  a.lPrinter = true;
  a.cName = "Benchmark";
  a.aTitle = {[] { return std::string("Benchmark report"); }};
  a.aHead = {[] { return std::string("Date: 12/15/2026"); }};
  a.aFont = {TRFont{"Courier New", 10}};
  PReport r = TReport::New(a);
  TReport* rp = r.get();
  r->oFooter.aLine = {[rp] { return std::to_string(rp->nPage); }};
  long long row = 1;
  const char* names[] = {"N", "NAME", "X", "NOTE"};
  for (int c = 0; c < 4; ++c) {
    auto col = std::make_shared<TRColumn>();
    col->aTitle = {[t = std::string(names[c])] { return t; }};
    col->aData = {[&row, c] {
      switch (c) {
        case 0: return kv::xbase::Value::Int(row);
        case 1: return kv::xbase::Value::Char("row " + std::to_string(row));
        case 2: return kv::xbase::Value::NumShaped(static_cast<double>(row % 1000) / 10, 8, 1);
        default: return kv::xbase::Value::Char("a line of text for the benchmark");
      }
    }};
    col->nSize = c == 3 ? 34 : 10;
    col->lTotal = c == 2;
    col->nPad = c == 2 || c == 0 ? 2 : 1;
    r->AddColumn(col);
  }
  r->bWhile = [rp, nPages] { return rp->nPage < nPages; };
  r->bSkip = [&row](int n) {
    row += n;
    return true;
  };
  r->Activate();
}

void BM_ReportToPdfPrinter(benchmark::State& state) {
  TScratch scratch;
  const int pages = static_cast<int>(state.range(0));
  const long before = ResidentKb();
  for (auto _ : state) {
    PrintReport(pages);
    for (const auto& e : fs::directory_iterator(scratch.dir / "pdf")) fs::remove(e.path());
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["rss_growth_kb"] = static_cast<double>(ResidentKb() - before);
}
BENCHMARK(BM_ReportToPdfPrinter)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
