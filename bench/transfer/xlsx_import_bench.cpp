// `kvdbf import` of a workbook against `kvdbf import` of the same data as CSV, each in a fresh process:
// rows of NAME (text), AMT (a number with decimals), BORN (a date) and N (a whole number), written as .xlsx
// by libxlsxwriter (100,000 and 400,000 rows), as .xls (a BIFF 8 workbook in a compound file, its texts
// shared, as spreadsheet programs write one: 16,250 and 65,000 rows, near the most a sheet of the format
// holds; and the same with its rows' records in reverse, out of order), as a BIFF 2 sheet (as korvex's own .xls
// export writes one, at the same sizes) and as the CSV text a spreadsheet saves of that sheet. Both sides are measured alike, each run a
// fresh `kvdbf import`: its instructions where the kernel counts them, else its CPU time (user + system), the
// fastest of three runs; and its peak memory (the highest).
//   goal: each workbook import within 2 x the CSV import at its larger size (at the smaller the start of
//         the program weighs more; printed for comparison); the out-of-order .xls printed only
//   goal: each workbook import's peak memory at its larger size within 1.25 x its peak at the smaller (a
//         row's worth is held, not the sheet)
// KVBENCH_KVDBF names another kvdbf to measure (an older build), the same way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// Runs `make` in a forked process of its own. A spawned import shares this process's memory until it starts
// the program, and the peak the kernel reports for it counts this process's highest memory until then: the
// workbooks, made here (an .xls is laid out whole), would stand in for the import's own peak.
void InChild(const std::function<void()>& make) {
  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    make();
    std::fflush(nullptr);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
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
    InChild([&] { MakeData(100000, dir + "/rows.xlsx", dir + "/rows.csv"); });
    InChild([&] { MakeData(400000, dir + "/rows4.xlsx", dir + "/rows4.csv"); });
    const TRun csv = Fastest(dir + "/rows.csv", dir + "/c.dbf");
    const TRun xlsx = Fastest(dir + "/rows.xlsx", dir + "/x.dbf");
    const TRun csv4 = Fastest(dir + "/rows4.csv", dir + "/c4.dbf");
    const TRun xlsx4 = Fastest(dir + "/rows4.xlsx", dir + "/x4.dbf");
    std::printf("  (%s)\n", Kvdbf().c_str());
    kvbench::PrintFreshRatio("xlsx_import_vs_csv_import_100k", xlsx.m, csv.m);
    kvbench::PrintFreshRatio("xlsx_import_vs_csv_import_400k", xlsx4.m, csv4.m);
    kvbench::PrintGoal("xlsx_import_vs_csv_import_400k", kvbench::FreshRatio(xlsx4.m, csv4.m), 2);
    std::printf("  peak memory: workbook %ld KB at 100,000 rows, %ld KB at 400,000; CSV %ld KB, %ld KB\n",
                xlsx.maxRssKb, xlsx4.maxRssKb, csv.maxRssKb, csv4.maxRssKb);
    kvbench::PrintGoal("xlsx_import_peak_400k_vs_100k",
                       static_cast<double>(xlsx4.maxRssKb) / static_cast<double>(xlsx.maxRssKb), 1.25);
  }
  fs::remove_all(Folder());
}
BENCHMARK(BM_XlsxImportVsCsvImport)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- .xls --------------------------------------------------------------------------------------------------

std::string U16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
std::string Rec(unsigned id, const std::string& data) { return U16(id) + U16(static_cast<unsigned>(data.size())) + data; }
std::string Text8(const std::string& s) { return U16(static_cast<unsigned>(s.size())) + '\0' + s; }
std::string Num(unsigned r, unsigned c, unsigned xf, double v) {
  std::string d(8, '\0');
  std::memcpy(d.data(), &v, 8);
  return Rec(0x0203, U16(r) + U16(c) + U16(xf) + d);
}

// A compound file (512-byte sectors) holding `stream` as its "Workbook": the stream's sectors, the directory's,
// then the allocation table's, listed in the header.
std::string Compound(const std::string& stream) {
  const uint32_t n = static_cast<uint32_t>((stream.size() + 511) / 512);
  uint32_t fat = 1;
  while (128 * fat < n + 1 + fat) ++fat;
  if (fat > 109) std::abort();
  std::string h(512, '\0');
  const char sig[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  std::memcpy(h.data(), sig, 8);
  auto put = [&](std::string& b, size_t at, const std::string& v) { b.replace(at, v.size(), v); };
  put(h, 24, U16(0x3E) + U16(3) + U16(0xFFFE) + U16(9) + U16(6));
  put(h, 44, U32(fat) + U32(n) + U32(0) + U32(4096) + U32(0xFFFFFFFE) + U32(0) + U32(0xFFFFFFFE) + U32(0));
  for (uint32_t i = 0; i < 109; ++i) put(h, 76 + 4 * i, U32(i < fat ? n + 1 + i : 0xFFFFFFFF));
  std::string body = stream;
  body.resize(512 * n, '\0');
  std::string dir(512, '\0');
  auto entry = [&](int i, const std::u16string& name, int type, uint32_t child, uint32_t start, uint32_t size) {
    std::string e(128, '\0');
    for (size_t k = 0; k < name.size(); ++k) put(e, 2 * k, U16(name[k]));
    put(e, 64, U16(static_cast<unsigned>(2 * (name.size() + 1))));
    e[66] = static_cast<char>(type);
    e[67] = 1;
    put(e, 68, U32(0xFFFFFFFF) + U32(0xFFFFFFFF) + U32(child));
    put(e, 116, U32(start) + U32(size));
    put(dir, 128 * static_cast<size_t>(i), e);
  };
  entry(0, u"Root Entry", 5, 1, 0xFFFFFFFE, 0);
  entry(1, u"Workbook", 2, 0xFFFFFFFF, 0, static_cast<uint32_t>(stream.size()));
  std::string table;
  for (uint32_t i = 0; i < 128 * fat; ++i)
    table += U32(i + 1 < n ? i + 1 : i < n || i == n ? 0xFFFFFFFE : i <= n + fat ? 0xFFFFFFFD : 0xFFFFFFFF);
  return h + body + dir + table;
}

// The rows as an .xls (names shared, numbers as NUMBER and RK records, the dates by a date format) and as CSV.
// Row r of the workbook benchmarks' data (its name, amount and date serial), written to the CSV twin.
void CsvRow(std::FILE* out, int r, char (&name)[16], double& amt, int& serial) {
  std::snprintf(name, sizeof name, "name%06d", r % 100000);
  amt = (r * 37 % 100000) / 100.0 - 250.0;
  serial = 36526 + r % 9000;
  long j = serial + 2415019 + 32044;
  long b = (4 * j + 3) / 146097, cc = j - 146097 * b / 4, d = (4 * cc + 3) / 1461, e = cc - 1461 * d / 4,
       m = (5 * e + 2) / 153;
  std::fprintf(out, "%s,%.15g,%04ld-%02ld-%02ld,%d\r\n", name, amt, 100 * b + d - 4800 + m / 10, m + 3 - 12 * (m / 10),
               e - (153 * m + 2) / 5 + 1, r);
}

// reversed: the rows' records from the last row to the first (no writer we know does it; the import then
// walks the sheet a band of rows at a time).
void MakeXlsIn(int rows, const std::string& xls, const std::string& csv, bool reversed) {
  std::FILE* out = std::fopen(csv.c_str(), "wb");
  std::fprintf(out, "NAME,AMT,BORN,N\r\n");
  std::vector<std::string> texts = {"NAME", "AMT", "BORN", "N"};
  std::vector<std::string> rowRecords(static_cast<size_t>(rows) + 1);
  for (unsigned c = 0; c < 4; ++c) rowRecords[0] += Rec(0x00FD, U16(0) + U16(c) + U16(15) + U32(c));
  for (int r = 1; r <= rows; ++r) {
    char name[16];
    double amt;
    int serial;
    CsvRow(out, r, name, amt, serial);
    texts.push_back(name);
    const unsigned row = static_cast<unsigned>(r);
    std::string& cells = rowRecords[static_cast<size_t>(r)];
    cells += Rec(0x00FD, U16(row) + U16(0) + U16(15) + U32(static_cast<uint32_t>(texts.size() - 1)));
    cells += Num(row, 1, 15, amt) + Num(row, 2, 16, serial);
    cells += Rec(0x027E, U16(row) + U16(3) + U16(15) + U32(static_cast<uint32_t>(r) << 2 | 2));
  }
  std::fclose(out);
  if (reversed) std::reverse(rowRecords.begin(), rowRecords.end());
  std::string cells;
  for (const std::string& r : rowRecords) cells += r;
  // The globals: a date format on XF 16, the shared texts (continued past a record's 8,224 bytes), the sheet.
  std::string g = Rec(0x0809, U16(0x0600) + U16(5) + std::string(12, '\0')) + Rec(0x041E, U16(164) + Text8("yyyy-mm-dd"));
  for (int i = 0; i < 17; ++i) g += Rec(0x00E0, U16(0) + U16(i == 16 ? 164 : 0) + std::string(16, '\0'));
  std::string piece = U32(static_cast<uint32_t>(texts.size())) + U32(static_cast<uint32_t>(texts.size()));
  unsigned id = 0x00FC;
  for (const std::string& t : texts) {
    if (piece.size() + 3 + t.size() > 8224) {
      g += Rec(id, piece);
      piece.clear();
      id = 0x003C;
    }
    piece += Text8(t);
  }
  g += Rec(id, piece);
  const uint32_t sheetAt = static_cast<uint32_t>(g.size() + 14 + 4);
  g += Rec(0x0085, U32(sheetAt) + '\0' + '\0' + U16(2) + "S1") + Rec(0x000A, "");
  const std::string stream = g + Rec(0x0809, U16(0x0600) + U16(0x10) + std::string(12, '\0')) + cells + Rec(0x000A, "");
  std::FILE* x = std::fopen(xls.c_str(), "wb");
  const std::string file = Compound(stream);
  std::fwrite(file.data(), 1, file.size(), x);
  std::fclose(x);
}

void MakeXls(int rows, const std::string& xls, const std::string& csv) { MakeXlsIn(rows, xls, csv, false); }
void MakeXlsReversed(int rows, const std::string& xls, const std::string& csv) { MakeXlsIn(rows, xls, csv, true); }

// One kind of workbook against the CSV of the same rows at 16,250 and 65,000 rows: CPU (with a verdict where
// the kind has a CPU goal) and peak memory, whose growth is held to 1.25.
void WorkbookVsCsv(const std::string& kind, void (*make)(int, const std::string&, const std::string&), bool cpuGoal) {
  const std::string dir = Folder();
  fs::create_directories(dir);
  InChild([&] { make(16250, dir + "/" + kind + ".xls", dir + "/" + kind + ".csv"); });
  InChild([&] { make(65000, dir + "/" + kind + "4.xls", dir + "/" + kind + "4.csv"); });
  const TRun csv = Fastest(dir + "/" + kind + ".csv", dir + "/c.dbf");
  const TRun xls = Fastest(dir + "/" + kind + ".xls", dir + "/x.dbf");
  const TRun csv4 = Fastest(dir + "/" + kind + "4.csv", dir + "/c4.dbf");
  const TRun xls4 = Fastest(dir + "/" + kind + "4.xls", dir + "/x4.dbf");
  std::printf("  (%s)\n", Kvdbf().c_str());
  kvbench::PrintFreshRatio(kind + "_import_vs_csv_import_16k", xls.m, csv.m);
  kvbench::PrintFreshRatio(kind + "_import_vs_csv_import_65k", xls4.m, csv4.m);
  if (cpuGoal) kvbench::PrintGoal(kind + "_import_vs_csv_import_65k", kvbench::FreshRatio(xls4.m, csv4.m), 2);
  std::printf("  peak memory: workbook %ld KB at 16,250 rows, %ld KB at 65,000; CSV %ld KB, %ld KB\n",
              xls.maxRssKb, xls4.maxRssKb, csv.maxRssKb, csv4.maxRssKb);
  kvbench::PrintGoal(kind + "_import_peak_65k_vs_16k",
                     static_cast<double>(xls4.maxRssKb) / static_cast<double>(xls.maxRssKb), 1.25);
  fs::remove_all(dir);
}

void BM_XlsImportVsCsvImport(benchmark::State& state) {
  for (auto _ : state) WorkbookVsCsv("xls", MakeXls, true);
}
BENCHMARK(BM_XlsImportVsCsvImport)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same .xls with its rows' records in reverse: its cells are out of order, and its import walks the sheet
// a band of rows at a time instead of holding it whole.
//   goal: its import's peak memory at 65,000 rows within 1.25 x its peak at 16,250
void BM_XlsRowsReversedImportVsCsvImport(benchmark::State& state) {
  for (auto _ : state) WorkbookVsCsv("xls_reversed", MakeXlsReversed, false);
}
BENCHMARK(BM_XlsRowsReversedImportVsCsvImport)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- BIFF 2 -------------------------------------------------------------------------------------------------

// The rows as a BIFF 2 sheet, as korvex's own .xls export writes one (a bare record stream: LABEL texts in the
// code page, NUMBER values, the dates by a date format, INTEGER counts), and as CSV.
void MakeBiff2(int rows, const std::string& xls, const std::string& csv) {
  std::FILE* out = std::fopen(csv.c_str(), "wb");
  std::FILE* x = std::fopen(xls.c_str(), "wb");
  std::fprintf(out, "NAME,AMT,BORN,N\r\n");
  auto put = [&](const std::string& r) { std::fwrite(r.data(), 1, r.size(), x); };
  auto cell = [](unsigned r, unsigned c, unsigned fmt) { return U16(r) + U16(c) + '\0' + static_cast<char>(fmt) + '\0'; };
  auto label = [&](unsigned r, unsigned c, const std::string& t) {
    put(Rec(0x0004, cell(r, c, 0) + static_cast<char>(t.size()) + t));
  };
  auto number = [&](unsigned r, unsigned c, unsigned fmt, double v) {
    std::string d(8, '\0');
    std::memcpy(d.data(), &v, 8);
    put(Rec(0x0003, cell(r, c, fmt) + d));
  };
  put(Rec(0x0009, U16(2) + U16(0x10)) + Rec(0x001E, std::string(1, '\x0A') + "yyyy-mm-dd"));
  const char* head[] = {"NAME", "AMT", "BORN", "N"};
  for (unsigned c = 0; c < 4; ++c) label(0, c, head[c]);
  for (int r = 1; r <= rows; ++r) {
    char name[16];
    double amt;
    int serial;
    CsvRow(out, r, name, amt, serial);
    const unsigned row = static_cast<unsigned>(r);
    label(row, 0, name);
    number(row, 1, 0, amt);
    number(row, 2, 1, serial);
    put(Rec(0x0002, cell(row, 3, 0) + U16(static_cast<unsigned>(r % 65536))));
  }
  put(Rec(0x000A, ""));
  std::fclose(out);
  std::fclose(x);
}

// A BIFF 2 sheet comes a record at a time, as the other workbooks do.
//   goal: its import's peak memory at 65,000 rows within 1.25 x its peak at 16,250
void BM_Biff2ImportVsCsvImport(benchmark::State& state) {
  for (auto _ : state) WorkbookVsCsv("biff2", MakeBiff2, false);
}
BENCHMARK(BM_Biff2ImportVsCsvImport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
