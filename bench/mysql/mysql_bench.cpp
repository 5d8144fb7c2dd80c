// Export and import of 100,000 records (NAME C(20), AGE N(5), W N(8,2), BORN D, OK L) through the private
// server named by KV_TEST_MYSQL, each beside what the server and its own client do with the same rows:
//   BM_ExportKorvex       File > Save As > MySQL's work on the DBF file
//   BM_LoadDataInfile     mariadb --local-infile: LOAD DATA LOCAL INFILE of the same rows as CSV
//   BM_ImportKorvex       File > Import > MySql's work into a new DBF file
//   BM_ClientToFile       mariadb -B -e "SELECT * ..." into a file
// The goal: each korvex figure within three times the figure below it. Run by hand:
//   . /work/tools/mysql.env && build/bench/mysql_bench
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/mysql_transfer.h"
#include "tests/data/mysql/server_login.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_workarea.h"

namespace {

namespace x = kv::xbase;
constexpr int kRecords = 100000;

struct TSetup {
  std::string dir, db;
  kv::data::TMySqlLogin login;
  bool ok = false;
  TSetup() {
    auto l = kvmysqltest::ServerLogin();
    if (!l) return;
    login = *l;
    std::string t = (std::filesystem::temp_directory_path() / "kvmysqlbench.XXXXXX").string();
    dir = ::mkdtemp(t.data());
    db = "kvtest_bench_" + std::to_string(::getpid());
    kv::data::TMySqlLogin a = login;
    a.cDatabase = "information_schema";
    auto admin = kv::data::KV_MYSQLCONNECT(a, nullptr);
    if (!admin) return;
    // A database left by an earlier run that ended early under a process id now ours.
    admin->CommandQuery("DROP DATABASE IF EXISTS `" + db + "`");
    if (!admin->CommandQuery("CREATE DATABASE `" + db + "` CHARACTER SET utf8mb4")) return;
    admin->Close();
    login.cDatabase = db;
    // The client's options, password included, in a file only we can read (never on a command line).
    {
      std::ofstream f(dir + "/client.cnf");
      f << "[client]\nhost=" << login.cServer << "\nport=" << login.nPort << "\nuser=" << login.cUser
        << "\npassword=" << login.cPassword << "\ndatabase=" << db << "\n";
    }
    ::chmod((dir + "/client.cnf").c_str(), 0600);
    // The table and the same rows as CSV.
    x::DbCreate(dir + "/big.dbf", {{"NAME", 'C', 20, 0}, {"AGE", 'N', 5, 0}, {"W", 'N', 8, 2}, {"BORN", 'D', 8, 0},
                                   {"OK", 'L', 1, 0}}, "DBFNTX");
    x::TWorkArea wa(nullptr, 0);
    x::TOpenOptions o;
    o.shared = false;
    wa.Open(dir + "/big.dbf", "BIG", o);
    std::ofstream csv(dir + "/big.csv");
    for (int i = 0; i < kRecords; ++i) {
      wa.AppendBlank();
      const std::string name = "name" + std::to_string(i);
      wa.FieldPut(1, x::Value::Char(name));
      wa.FieldPut(2, x::Value::FieldNum(i % 100, 5, 0));
      wa.FieldPut(3, x::Value::FieldNum((i % 1000) / 7.0, 8, 2));
      wa.FieldPut(4, x::Value::Date(x::JulianFromYmd(2000, 1 + i % 12, 1 + i % 28)));
      wa.FieldPut(5, x::Value::Logical(i % 2));
      char w[32];
      std::snprintf(w, sizeof w, "%.2f", (i % 1000) / 7.0);
      csv << name << "," << i % 100 << "," << w << ",2000-" << 1 + i % 12 << "-" << 1 + i % 28 << "," << i % 2 << "\n";
    }
    wa.Close();
    ok = true;
  }
  ~TSetup() {
    kv::data::TMySqlLogin a = login;
    a.cDatabase = "information_schema";
    if (auto admin = kv::data::KV_MYSQLCONNECT(a, nullptr)) admin->CommandQuery("DROP DATABASE IF EXISTS `" + db + "`");
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  int Client(const std::string& args) const {
    return std::system(("mariadb --defaults-extra-file=" + dir + "/client.cnf " + args).c_str());
  }
};

TSetup& Setup() {
  static TSetup s;
  return s;
}

void BM_ExportKorvex(benchmark::State& st) {
  if (!Setup().ok) return st.SkipWithError("KV_TEST_MYSQL is not set or the server refused");
  for (auto _ : st) {
    auto c = kv::data::KV_MYSQLCONNECT(Setup().login, nullptr);
    x::TWorkArea wa(nullptr, 0);
    wa.Open(Setup().dir + "/big.dbf", "BIG", {});
    auto o = kv::data::KV_MYSQLEXPORT(*c, wa, "big", [] { return 1; });
    if (o.nStatus != kv::data::TMySqlOutcome::kDone) st.SkipWithError("export failed");
    c->Close();
  }
}

void BM_LoadDataInfile(benchmark::State& st) {
  if (!Setup().ok) return st.SkipWithError("KV_TEST_MYSQL is not set or the server refused");
  for (auto _ : st) {
    const std::string sql = "DROP TABLE IF EXISTS csv; CREATE TABLE csv (NAME char(20), AGE int(5), W real(8,2), "
                            "BORN date, OK tinyint); LOAD DATA LOCAL INFILE '" + Setup().dir +
                            "/big.csv' INTO TABLE csv FIELDS TERMINATED BY ','";
    if (Setup().Client("--local-infile=1 -e \"" + sql + "\"") != 0) st.SkipWithError("mariadb client failed");
  }
}

void BM_ImportKorvex(benchmark::State& st) {
  if (!Setup().ok) return st.SkipWithError("KV_TEST_MYSQL is not set or the server refused");
  for (auto _ : st) {
    auto c = kv::data::KV_MYSQLCONNECT(Setup().login, nullptr);
    auto o = kv::data::KV_MYSQLIMPORT(*c, "big", Setup().dir + "/back.dbf");
    if (o.nStatus != kv::data::TMySqlOutcome::kDone) st.SkipWithError("import failed");
    c->Close();
  }
}

void BM_ClientToFile(benchmark::State& st) {
  if (!Setup().ok) return st.SkipWithError("KV_TEST_MYSQL is not set or the server refused");
  for (auto _ : st)
    if (Setup().Client("-B -e \"SELECT * FROM big\" > " + Setup().dir + "/client.txt") != 0)
      st.SkipWithError("mariadb client failed");
}

BENCHMARK(BM_ExportKorvex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadDataInfile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportKorvex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClientToFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
