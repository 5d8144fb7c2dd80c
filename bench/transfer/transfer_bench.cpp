// Export and import against their C floors on the million-record table (NAME C10, AMT N10.2, BORN D,
// OK L), timed in the same run in CPU time, the fastest of a few turns of each side:
//   .xlsx export (DBF2SHEET) against a C loop that reads the records in blocks and writes the same cells
//     with libxlsxwriter in constant-memory mode            goal <= 1.5 x
//   CSV export (COPYTXT) against a C loop writing the same text   goal <= 2 x
//   `kvdbf dump` against the C loop that dumps the same CSV, each in a fresh process   goal <= 3 x
//   CSV import (CSV2DBF) of a million lines against a C loop that splits the same lines and writes the
//     same table (the structure the import chose, read from its header), each in a fresh process, the
//     fastest of a few runs                                        goal <= 3 x
// Peak memory (maxrss) is printed after the 100,000-record and the 1,000,000-record exports and imports:
// flat in the row count means the two agree.
//   `kvdbf load` of 100,000 and of 1,000,000 CSV lines into an empty table, each in a fresh process: the
//     load reads a row at a time     goal: peak at 1,000,000 <= 1.25 x the peak at 100,000
//     and its CPU at 1,000,000 against `kvdbf import` of the same file    goal <= 2.5 x
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "bench/fresh_side.h"
#include "bench/xbase_tables/million_table.h"
#include "data/transfer/export.h"
#include "data/transfer/import.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/settings.h"

using namespace kv::xbase;

namespace {

using kvbench::EnsureTable;
using kvbench::kRecords;
using kvbench::Scratch;
using kvbench::TablePath;

constexpr int kRounds = 3;

// CPU seconds (user + system, this process and the children it waited for): on a machine shared with
// other work the wall clock measures the load more than the code.
double CpuNow() {
  rusage self{}, kids{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &kids);
  auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return sec(self.ru_utime) + sec(self.ru_stime) + sec(kids.ru_utime) + sec(kids.ru_stime);
}

double Once(const std::function<void()>& f) {
  const double t0 = CpuNow();
  f();
  return CpuNow() - t0;
}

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

long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Every record's raw bytes, read in 256 KB blocks: NAME at 1..10, AMT at 11..20, BORN at 21..28, OK at 29.
void CFloorRecords(const std::function<void(const char*)>& f) {
  int fd = ::open(TablePath().c_str(), O_RDONLY);
  uint8_t h[32];
  if (::pread(fd, h, sizeof h, 0) != 32) std::abort();
  const uint32_t count = h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<uint32_t>(h[7]) << 24);
  const uint16_t headerLen = static_cast<uint16_t>(h[8] | (h[9] << 8)), recordLen = static_cast<uint16_t>(h[10] | (h[11] << 8));
  const size_t per = (256 * 1024) / recordLen;
  std::vector<char> block(per * recordLen);
  for (uint32_t done = 0; done < count;) {
    size_t n = std::min<size_t>(per, count - done);
    ssize_t got = ::pread(fd, block.data(), n * recordLen, headerLen + static_cast<off_t>(done) * recordLen);
    if (got <= 0) break;
    n = static_cast<size_t>(got) / recordLen;
    for (size_t i = 0; i < n; ++i) f(block.data() + i * recordLen);
    done += static_cast<uint32_t>(n);
  }
  ::close(fd);
}

// The serial day of a stored YYYYMMDD date (days since 1899-12-30), as a C program would compute it.
double SerialOf(const char* ymd) {
  auto num = [&](int at, int len) {
    int v = 0;
    for (int i = 0; i < len; ++i) v = v * 10 + (ymd[at + i] - '0');
    return v;
  };
  int y = num(0, 4), m = num(4, 2), d = num(6, 2);
  const int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  const long jd = d + (153 * mm + 2) / 5 + 365L * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
  return static_cast<double>(jd - 2415019);
}

void CFloorXlsx(const std::string& out) {
  lxw_workbook_options opt = {};
  opt.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(out.c_str(), &opt);
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy-mm-dd");
  const char* names[] = {"NAME", "AMT", "BORN", "OK"};
  for (int c = 0; c < 4; ++c) worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), names[c], nullptr);
  lxw_row_t row = 0;
  CFloorRecords([&](const char* rec) {
    if (rec[0] == '*') return;
    ++row;
    char name[11];
    std::memcpy(name, rec + 1, 10);
    int n = 10;
    while (n > 0 && name[n - 1] == ' ') --n;
    name[n] = 0;
    if (n) worksheet_write_string(ws, row, 0, name, nullptr);
    char num[11];
    std::memcpy(num, rec + 11, 10);
    num[10] = 0;
    worksheet_write_number(ws, row, 1, std::strtod(num, nullptr), nullptr);
    if (rec[21] != ' ') worksheet_write_number(ws, row, 2, SerialOf(rec + 21), date);
    worksheet_write_boolean(ws, row, 3, rec[29] == 'T', nullptr);
  });
  workbook_close(wb);
}

void CFloorCsv(const std::string& out) {
  std::FILE* f = std::fopen(out.c_str(), "wb");
  std::fputs("\"NAME\",\"AMT\",\"BORN\",\"OK\"\r\n", f);
  CFloorRecords([&](const char* rec) {
    if (rec[0] == '*') return;
    char name[11];
    std::memcpy(name, rec + 1, 10);
    int n = 10;
    while (n > 0 && name[n - 1] == ' ') --n;
    name[n] = 0;
    const char* amt = rec + 11;
    int s = 0;
    while (s < 10 && amt[s] == ' ') ++s;
    std::fprintf(f, "\"%s\",%.*s,\"%.2s-%.2s-%.2s\",\"%c\"\r\n", name, 10 - s, amt + s, rec + 25, rec + 27, rec + 23,
                 rec[29] == 'T' ? 'Y' : 'N');
  });
  std::fclose(f);
}

void Export(const std::string& out, int kind) {
  TWorkAreas areas;
  areas.Use(TablePath(), "", true, true, true);
  if (kind == 0) kv::data::DBF2SHEET(*areas.Current(), out);
  else kv::data::COPYTXT(*areas.Current(), out, kv::data::kTextCsv);
}

void BM_XlsxExportVsC(benchmark::State& state) {
  EnsureTable();
  Settings().deleted = true;
  const std::string ours = Scratch().dir + "/ours.xlsx", floor = Scratch().dir + "/floor.xlsx";
  for (auto _ : state) {
    auto t = Fastest({[&] { CFloorXlsx(floor); }, [&] { Export(ours, 0); }});
    PrintRatio("xlsx_export_vs_c", t[1], t[0]);
    kvbench::PrintGoal("xlsx_export_vs_c", t[1] / t[0], 1.5);
    std::printf("  maxrss after the xlsx export: %ld KB\n", MaxRssKb());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_XlsxExportVsC)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CsvExportVsC(benchmark::State& state) {
  EnsureTable();
  Settings().deleted = true;
  const std::string ours = Scratch().dir + "/ours.csv", floor = Scratch().dir + "/floor.csv";
  for (auto _ : state) {
    auto t = Fastest({[&] { CFloorCsv(floor); }, [&] { Export(ours, 1); }});
    PrintRatio("csv_export_vs_c", t[1], t[0]);
    kvbench::PrintGoal("csv_export_vs_c", t[1] / t[0], 2);
    std::printf("  maxrss after the CSV export: %ld KB\n", MaxRssKb());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CsvExportVsC)->Unit(benchmark::kMillisecond)->Iterations(1);

// The C floor of `kvdbf dump`: blocks of records in, one 1 MB output buffer written with write(2), the
// header line of names, then per live record C trimmed of trailing blanks (quoted when it holds a comma or
// a quote), N trimmed of leading blanks, D as stored, L as T or F.
void CFloorDump(const std::string& out) {
  int ofd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  static char obuf[(1u << 20) + 4096];
  size_t olen = 0;
  auto flush = [&] {
    if (::write(ofd, obuf, olen) != static_cast<ssize_t>(olen)) std::abort();
    olen = 0;
  };
  std::memcpy(obuf, "NAME,AMT,BORN,OK\n", 17);
  olen = 17;
  CFloorRecords([&](const char* rec) {
    if (rec[0] == '*') return;
    if (olen + 64 > (1u << 20)) flush();
    char* o = obuf + olen;
    const char *p = rec + 1, *e = rec + 11;
    while (e > p && e[-1] == ' ') --e;
    if (std::memchr(p, ',', e - p) || std::memchr(p, '"', e - p)) {
      *o++ = '"';
      for (; p < e; ++p) {
        if (*p == '"') *o++ = '"';
        *o++ = *p;
      }
      *o++ = '"';
    } else {
      std::memcpy(o, p, e - p);
      o += e - p;
    }
    *o++ = ',';
    p = rec + 11;
    e = rec + 21;
    while (p < e && *p == ' ') ++p;
    std::memcpy(o, p, e - p);
    o += e - p;
    *o++ = ',';
    if (rec[21] != ' ') {
      std::memcpy(o, rec + 21, 8);
      o += 8;
    }
    *o++ = ',';
    *o++ = rec[29] == 'T' || rec[29] == 't' || rec[29] == 'Y' || rec[29] == 'y' ? 'T' : 'F';
    *o++ = '\n';
    olen = static_cast<size_t>(o - obuf);
  });
  flush();
  ::close(ofd);
}

// Runs kvdbf with the arguments, its output to `out`.
void RunKvdbf(std::vector<std::string> args, const std::string& out) {
  const std::string kvdbf = std::string(KV_BIN_DIR) + "/kvdbf";
  std::vector<char*> argv = {const_cast<char*>(kvdbf.c_str())};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  if (posix_spawn(&pid, kvdbf.c_str(), &fa, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (status != 0) std::abort();
}

kvbench::TSide dumpSides[] = {
    {"dump_floor", [] { CFloorDump(Scratch().dir + "/floor_dump.csv"); }},
    {"dump_kvdbf", [] { RunKvdbf({"dump", TablePath()}, Scratch().dir + "/kvdbf_dump.csv"); }},
    {"start_kvdbf", [] { RunKvdbf({"--help"}, "/dev/null"); }},
};

// `kvdbf dump` of the table against its C floor, each in a fresh process (the tool's start counted), and
// the tool's start alone (`kvdbf --help`): the program loads only the C and C++ runtimes; the libraries of
// its print, MySQL and spreadsheet commands come with their module, when one of them runs. Where
// instructions are counted, the dump's ratio past its start follows (a difference of CPU times on a loaded
// machine says nothing).
//   goal: <= 3 x the floor
void BM_KvdbfDumpVsC(benchmark::State& state) {
  EnsureTable();
  for (auto _ : state) {
    const kvbench::TMeasure dump = kvbench::RunFresh("dump_kvdbf", Scratch().dir),
                            floor = kvbench::RunFresh("dump_floor", Scratch().dir),
                            start = kvbench::RunFresh("start_kvdbf", Scratch().dir);
    kvbench::PrintFreshRatio("kvdbf_dump_vs_c", dump, floor);
    kvbench::PrintGoal("kvdbf_dump_vs_c", kvbench::FreshRatio(dump, floor), 3);
    std::printf("  (kvdbf's start: CPU %.1f ms, %.3g instructions)\n", start.cpu * 1e3, start.instructions);
    if (dump.instructions > 0 && start.instructions > 0 && floor.instructions > 0)
      std::printf("ratio kvdbf_dump_past_start_vs_c %.2f\n", (dump.instructions - start.instructions) / floor.instructions);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_KvdbfDumpVsC)->Unit(benchmark::kMillisecond)->Iterations(1);

// A CSV of `lines` records the way a user's file looks: NAME,AMT,BORN,OK, the dates as YYYY-MM-DD.
std::string MakeCsv(int64_t lines) {
  const std::string path = Scratch().dir + "/in" + std::to_string(lines) + ".csv";
  if (std::filesystem::exists(path)) return path;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("NAME,AMT,BORN,OK\n", f);
  const char* names[] = {"KIM", "LEE", "PARK", "CHOI"};
  for (int64_t i = 0; i < lines; ++i)
    std::fprintf(f, "%s,%.2f,%04d-%02d-%02d,%c\n", names[i % 4], static_cast<double>(i % 100000) / 100.0 - 250.0,
                 1970 + static_cast<int>(i % 50), 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28),
                 i % 3 == 0 ? 'T' : 'F');
  std::fclose(f);
  return path;
}

std::string ImportedPath() { return Scratch().dir + "/imported.dbf"; }
std::string FloorPath() { return Scratch().dir + "/floor.dbf"; }

// The C floor of the import: the header of the table the import wrote (its structure) copied, then each
// line split at its commas and laid into a record: NAME blank-padded, AMT's digits right-aligned with the
// field's decimals, BORN's YYYY-MM-DD as YYYYMMDD, OK as it is; records written through one buffer and
// the count stored at the end.
void CFloorImport(const std::string& csv) {
  int in = ::open(ImportedPath().c_str(), O_RDONLY);
  uint8_t h[32];
  if (::pread(in, h, sizeof h, 0) != 32) std::abort();
  const uint16_t headerLen = static_cast<uint16_t>(h[8] | (h[9] << 8)), recordLen = static_cast<uint16_t>(h[10] | (h[11] << 8));
  std::vector<uint8_t> head(headerLen);
  if (::pread(in, head.data(), headerLen, 0) != headerLen) std::abort();
  ::close(in);
  struct TField {
    int offset, len, dec;
  } fields[4];
  for (int i = 0, off = 1; i < 4; ++i) {
    const uint8_t* d = head.data() + 32 + 32 * i;
    fields[i] = {off, d[16], d[17]};
    off += d[16];
  }
  std::FILE* out = std::fopen(FloorPath().c_str(), "wb");
  std::fwrite(head.data(), 1, head.size(), out);
  std::FILE* f = std::fopen(csv.c_str(), "rb");
  std::vector<char> line(1 << 16);
  std::vector<char> rec(recordLen);
  uint32_t count = 0;
  std::fgets(line.data(), static_cast<int>(line.size()), f);  // the names
  while (std::fgets(line.data(), static_cast<int>(line.size()), f)) {
    std::memset(rec.data(), ' ', recordLen);
    char* p = line.data();
    for (int i = 0; i < 4; ++i) {
      char* e = p + std::strcspn(p, ",\r\n");
      const int n = static_cast<int>(e - p);
      char* at = rec.data() + fields[i].offset;
      if (i == 1) {
        const char* dot = static_cast<const char*>(std::memchr(p, '.', n));
        const int whole = dot ? static_cast<int>(dot - p) : n, frac = dot ? n - whole - 1 : 0;
        const int width = whole + (fields[i].dec ? fields[i].dec + 1 : 0);
        char* q = at + fields[i].len - width;
        std::memcpy(q, p, whole);
        if (fields[i].dec) {
          q[whole] = '.';
          std::memcpy(q + whole + 1, p + whole + 1, frac);
          std::memset(q + whole + 1 + frac, '0', fields[i].dec - frac);
        }
      } else if (i == 2) {
        std::memcpy(at, p, 4);
        std::memcpy(at + 4, p + 5, 2);
        std::memcpy(at + 6, p + 8, 2);
      } else {
        std::memcpy(at, p, std::min(n, fields[i].len));
      }
      p = *e == ',' ? e + 1 : e;
    }
    std::fwrite(rec.data(), 1, recordLen, out);
    ++count;
  }
  std::fputc(0x1A, out);
  std::fclose(f);
  uint8_t n4[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count >> 16),
                   static_cast<uint8_t>(count >> 24)};
  std::fseek(out, 4, SEEK_SET);
  std::fwrite(n4, 1, 4, out);
  std::fclose(out);
}

// kvdbf with `args` in a fresh process: its CPU seconds and peak KB.
std::pair<double, long> KvdbfMeasured(const std::vector<std::string>& args) {
  const std::string kvdbf = std::string(KV_BIN_DIR) + "/kvdbf";
  std::vector<char*> argv = {const_cast<char*>(kvdbf.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, kvdbf.c_str(), &fa, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  rusage u{};
  ::wait4(pid, &status, 0, &u);
  if (status != 0) std::abort();
  return {static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6, u.ru_maxrss};
}

// kvdbf load of `lines` CSV lines into a new empty table in a fresh process: its CPU seconds and peak KB.
std::pair<double, long> KvdbfLoad(int64_t lines) {
  const std::string table = Scratch().dir + "/LOAD" + std::to_string(lines) + ".DBF";
  std::filesystem::remove(table);
  RunKvdbf({"create", table, "NAME:C:10,AMT:N:10:2,BORN:D,OK:L"}, "/dev/null");
  const std::pair<double, long> m = KvdbfMeasured({"load", table, MakeCsv(lines)});
  std::filesystem::remove(table);
  return m;
}

// kvdbf import of the same lines into a table it makes, in a fresh process.
std::pair<double, long> KvdbfImport(int64_t lines) {
  const std::string table = Scratch().dir + "/IMPORT" + std::to_string(lines) + ".DBF";
  std::filesystem::remove(table);
  const std::pair<double, long> m = KvdbfMeasured({"import", MakeCsv(lines), table});
  std::filesystem::remove(table);
  return m;
}

// goal: the load's peak at a million lines <= 1.25 x at a tenth of them (the fewest KB of three runs).
// goal: the load of a million lines <= 2.5 x the CPU of `kvdbf import` of the same file (each the fastest
// of three fresh processes). Both read the lines and lay out the same records; the load also puts each
// value through the field's checks into a table that exists (a value that does not fit stops the load
// and leaves the table as it was), where the import lays out the text it already judged.
void BM_KvdbfLoadMemory(benchmark::State& state) {
  for (auto _ : state) {
    long peak[2] = {LONG_MAX, LONG_MAX};
    double cpu[2] = {1e300, 1e300}, import = 1e300;
    const int64_t lines[2] = {kRecords / 10, kRecords};
    for (int i = 0; i < kRounds; ++i) {
      for (int k = 0; k < 2; ++k) {
        const auto [c, kb] = KvdbfLoad(lines[k]);
        cpu[k] = std::min(cpu[k], c);
        peak[k] = std::min(peak[k], kb);
      }
      import = std::min(import, KvdbfImport(kRecords).first);
    }
    for (int k = 0; k < 2; ++k)
      std::printf("  kvdbf load %lld lines: %.0f ms CPU, peak %ld KB\n", static_cast<long long>(lines[k]), cpu[k] * 1e3, peak[k]);
    std::printf("  kvdbf import %lld lines: %.0f ms CPU\n", static_cast<long long>(kRecords), import * 1e3);
    kvbench::PrintGoal("kvdbf_load_peak_1m_vs_100k", static_cast<double>(peak[1]) / static_cast<double>(peak[0]), 1.25);
    kvbench::PrintGoal("kvdbf_load_vs_import_1m", cpu[1] / import, 2.5);
  }
}
BENCHMARK(BM_KvdbfLoadMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

kvbench::TSide importSides[] = {
    {"import_ours", [] { kv::data::CSV2DBF(MakeCsv(kRecords), ImportedPath(), 1); }},
    {"import_floor", [] { CFloorImport(MakeCsv(kRecords)); }},
};

// Whether two tables hold the same records byte for byte (the headers differ in their dates).
bool SameRecords(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::string da((std::istreambuf_iterator<char>(fa)), {}), db((std::istreambuf_iterator<char>(fb)), {});
  return da.size() == db.size() && da.size() > 32 && da.compare(4, std::string::npos, db, 4, std::string::npos) == 0;
}

// The fields of a table as "NAME T(len,dec)", read from its header.
std::string StructureOf(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string head(4096, '\0');
  f.read(head.data(), static_cast<std::streamsize>(head.size()));
  std::string out;
  for (size_t at = 32; at + 32 <= static_cast<size_t>(f.gcount()) && head[at] != '\r'; at += 32) {
    char part[48];
    std::snprintf(part, sizeof part, "%s%.11s %c(%u,%u)", out.empty() ? "" : ", ", head.c_str() + at, head[at + 11],
                  static_cast<uint8_t>(head[at + 16]), static_cast<uint8_t>(head[at + 17]));
    out += part;
  }
  return out;
}

// goal: <= 3 x the floor; and the fields the import chose are those the cells are written as: AMT's
// values all have two decimals (N with 2), OK holds T and F (a logical), BORN dates.
void BM_CsvImportVsC(benchmark::State& state) {
  MakeCsv(kRecords);
  for (auto _ : state) {
    const kvbench::TMeasure ours = kvbench::RunFresh("import_ours", Scratch().dir),
                            floor = kvbench::RunFresh("import_floor", Scratch().dir);
    if (!SameRecords(ImportedPath(), FloorPath())) std::printf("  (the C loop's table differs from the import's)\n");
    kvbench::PrintFreshRatio("csv_import_vs_c", ours, floor);
    kvbench::PrintGoal("csv_import_vs_c", kvbench::FreshRatio(ours, floor), 3);
    const std::string chose = StructureOf(ImportedPath());
    const size_t amt = chose.find("AMT N(");
    const bool asWritten = amt != std::string::npos && chose.compare(chose.find(')', amt) - 2, 2, ",2") == 0 &&
                           chose.find("BORN D(8,0)") != std::string::npos && chose.find("OK L(1,0)") != std::string::npos;
    std::printf("  the import chose %s\n", chose.c_str());
    std::printf("goal csv_import_types_as_written (AMT N with 2 decimals, BORN D, OK L) %s\n", asWritten ? "MET" : "MISSED");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CsvImportVsC)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
