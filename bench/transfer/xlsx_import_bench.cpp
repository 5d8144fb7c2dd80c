// `kvdbf import` of a workbook against `kvdbf import` of the same data as CSV, each in a fresh process:
// 100,000 and 400,000 rows of NAME (text), AMT (a number with decimals), BORN (a date) and N (a whole
// number), written as .xlsx by libxlsxwriter and as the CSV text a spreadsheet saves of that sheet. Both
// sides are measured alike, each run a fresh `kvdbf import`: its instructions where the kernel counts them,
// else its CPU time (user + system), the fastest of three runs; and its peak memory (the highest).
//   goal: the workbook import within 3 x the CSV import at 400,000 rows (at 100,000 the start of the
//         program weighs more; printed for comparison)
//   goal: the workbook import's peak memory at 400,000 rows within 1.25 x its peak at 100,000 (a row's
//         worth is held, not the sheet)
// KVBENCH_KVDBF names another kvdbf to measure (an older build), the same way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/fresh_side.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() {
  static const std::string dir = [] {
    const fs::path d = fs::temp_directory_path() / ("kv_xlsx_import_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d.string();
  }();
  return dir;
}

std::string Kvdbf() {
  const char* other = std::getenv("KVBENCH_KVDBF");
  return other ? other : std::string(KV_BIN_DIR) + "/kvdbf";
}

struct TRun {
  kvbench::TMeasure m;
  long maxRssKb = 0;
};

// A `kvdbf import IN OUT` in a fresh process; its peak memory (from wait4).
long SpawnImport(const std::string& in, const std::string& out) {
  fs::remove(out);
  const std::string kvdbf = Kvdbf();
  std::vector<std::string> args = {kvdbf, "import", in, out};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"KORVEX_HOME=" + Folder()};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("KORVEX_HOME=", 0) != 0) env.push_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, kvdbf.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) std::abort();
  int status = 0;
  rusage u{};
  ::wait4(pid, &status, 0, &u);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "kvdbf import %s failed\n", in.c_str());
    std::abort();
  }
  return u.ru_maxrss;
}

// One fresh `kvdbf import IN OUT`: its instructions and CPU seconds (counted from this process, the child
// inheriting the counter) and its peak memory (from wait4).
TRun ImportOnce(const std::string& in, const std::string& out) {
  TRun run;
  run.m = kvbench::MeasureHere([&] { run.maxRssKb = SpawnImport(in, out); });
  return run;
}

TRun Fastest(const std::string& in, const std::string& out) {
  TRun best;
  for (int i = 0; i < 3; ++i) {
    const TRun r = ImportOnce(in, out);
    best.m.cpu = std::min(best.m.cpu, r.m.cpu);
    best.m.wall = std::min(best.m.wall, r.m.wall);
    best.m.instructions = best.m.instructions < 0 ? r.m.instructions : std::min(best.m.instructions, r.m.instructions);
    best.maxRssKb = std::max(best.maxRssKb, r.maxRssKb);
  }
  return best;
}

// The rows, as a workbook and as the CSV a spreadsheet saves of it.
void MakeData(int rows, const std::string& xlsx, const std::string& csv) {
  lxw_workbook_options opt = {};
  opt.constant_memory = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(xlsx.c_str(), &opt);
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  lxw_format* date = workbook_add_format(book);
  format_set_num_format(date, "yyyy-mm-dd");
  std::FILE* out = std::fopen(csv.c_str(), "wb");
  const char* head[] = {"NAME", "AMT", "BORN", "N"};
  for (int c = 0; c < 4; ++c) worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), head[c], nullptr);
  std::fprintf(out, "NAME,AMT,BORN,N\r\n");
  for (int r = 1; r <= rows; ++r) {
    char name[16];
    std::snprintf(name, sizeof name, "name%06d", r % 100000);
    const double amt = (r * 37 % 100000) / 100.0 - 250.0;
    const int serial = 36526 + r % 9000;  // 2000-01-01 onwards
    lxw_datetime when = {};
    {
      // The serial day back to a calendar date (1899-12-30 is day 0).
      long j = serial + 2415019 + 32044;
      long b = (4 * j + 3) / 146097, cc = j - 146097 * b / 4, d = (4 * cc + 3) / 1461, e = cc - 1461 * d / 4,
           m = (5 * e + 2) / 153;
      when.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
      when.month = static_cast<int>(m + 3 - 12 * (m / 10));
      when.year = static_cast<int>(100 * b + d - 4800 + m / 10);
    }
    worksheet_write_string(sheet, static_cast<lxw_row_t>(r), 0, name, nullptr);
    worksheet_write_number(sheet, static_cast<lxw_row_t>(r), 1, amt, nullptr);
    worksheet_write_datetime(sheet, static_cast<lxw_row_t>(r), 2, &when, date);
    worksheet_write_number(sheet, static_cast<lxw_row_t>(r), 3, r, nullptr);
    std::fprintf(out, "%s,%.15g,%04d-%02d-%02d,%d\r\n", name, amt, when.year, when.month, when.day, r);
  }
  std::fclose(out);
  workbook_close(book);
}

void BM_XlsxImportVsCsvImport(benchmark::State& state) {
  for (auto _ : state) {
    const std::string dir = Folder();
    MakeData(100000, dir + "/rows.xlsx", dir + "/rows.csv");
    MakeData(400000, dir + "/rows4.xlsx", dir + "/rows4.csv");
    const TRun csv = Fastest(dir + "/rows.csv", dir + "/c.dbf");
    const TRun xlsx = Fastest(dir + "/rows.xlsx", dir + "/x.dbf");
    const TRun csv4 = Fastest(dir + "/rows4.csv", dir + "/c4.dbf");
    const TRun xlsx4 = Fastest(dir + "/rows4.xlsx", dir + "/x4.dbf");
    std::printf("  (%s)\n", Kvdbf().c_str());
    kvbench::PrintFreshRatio("xlsx_import_vs_csv_import_100k", xlsx.m, csv.m);
    kvbench::PrintFreshRatio("xlsx_import_vs_csv_import_400k", xlsx4.m, csv4.m);
    kvbench::PrintGoal("xlsx_import_vs_csv_import_400k", kvbench::FreshRatio(xlsx4.m, csv4.m), 3);
    std::printf("  peak memory: workbook %ld KB at 100,000 rows, %ld KB at 400,000; CSV %ld KB, %ld KB\n",
                xlsx.maxRssKb, xlsx4.maxRssKb, csv.maxRssKb, csv4.maxRssKb);
    kvbench::PrintGoal("xlsx_import_peak_400k_vs_100k",
                       static_cast<double>(xlsx4.maxRssKb) / static_cast<double>(xlsx.maxRssKb), 1.25);
  }
  fs::remove_all(Folder());
}
BENCHMARK(BM_XlsxImportVsCsvImport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
