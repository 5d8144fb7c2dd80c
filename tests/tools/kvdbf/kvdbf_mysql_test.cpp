// kvdbf mysql-export / mysql-import through the private MariaDB named by KV_TEST_MYSQL (skipped without it):
// a table goes to the server and comes back with every value, an existing table or file is kept unless
// --replace says otherwise, and a server that is not there is reported with nothing left behind.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "data/mysql_transfer.h"
#include "tests/data/mysql/server_fixture.h"
#include "tests/tools/kvdbf/kvdbf_cli.h"

namespace kvdbftest {
namespace {

namespace fs = std::filesystem;

class KvdbfMySql : public KvdbfCli {
 protected:
  void SetUp() override {
    KvdbfCli::SetUp();
    auto l = kvmysqltest::ServerLogin();
    if (!l) GTEST_SKIP() << "KV_TEST_MYSQL is not set";
    ::setenv("KORVEX_HOME", dir_.c_str(), 1);
    // A database of this run's own, named to kvdbf through the variable it reads: a run beside this one, or
    // another suite that drops and re-creates its database on the same server, never meets these tables.
    db_ = std::make_unique<kvmysqltest::TOwnDatabase>(*l);
    ASSERT_TRUE(db_->Ready()) << "cannot make a database on the test server";
    saved_ = ::getenv("KV_TEST_MYSQL");
    ::setenv("KV_TEST_MYSQL", WithDatabase(saved_, db_->cDb).c_str(), 1);
  }
  void TearDown() override {
    if (!saved_.empty()) ::setenv("KV_TEST_MYSQL", saved_.c_str(), 1);
    db_.reset();
    ::unsetenv("KORVEX_HOME");
    KvdbfCli::TearDown();
  }
  // The login text with its database replaced.
  static std::string WithDatabase(const std::string& login, const std::string& db) {
    std::string out;
    std::istringstream in(login);
    for (std::string pair; std::getline(in, pair, ';');)
      if (pair.rfind("database=", 0) != 0) out += pair + ";";
    return out + "database=" + db;
  }
  // The records of a dump, without the structure lines the server's wider types change.
  std::string Records(const std::string& file) {
    TRun r = Run({"dump", file});
    EXPECT_EQ(r.code, 0) << r.err;
    std::string out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("#", 0) != 0 && line.find(':') == std::string::npos) out += line + "\n";
    return out;
  }
  std::unique_ptr<kvmysqltest::TOwnDatabase> db_;
  std::string saved_;
  const std::string table_ = "people";
};

TEST_F(KvdbfMySql, TableGoesToTheServerAndBackWithEveryValue) {
  ASSERT_EQ(Run({"create", P("t.dbf"), "NAME:C:10,AGE:N:3,SCORE:N:6:2,BORN:D,OK:L"}).code, 0);
  std::ofstream(P("t.csv")) << "NAME,AGE,SCORE,BORN,OK\n"
                               "김철수,30,12.5,20000101,T\n"
                               "\"O'Brien \\\\\",0,-3.25,,F\n"
                               "A B,7,100,19991231,T\n";
  ASSERT_EQ(Run({"load", P("t.dbf"), P("t.csv")}).code, 0);
  struct TStep {
    std::vector<std::string> args;
    int code;
    std::string says;  // in standard output (done) or standard error (kept, refused)
  };
  const std::vector<TStep> steps = {
      {{"mysql-export", P("t.dbf"), table_}, 0, "exported: 3 records"},
      {{"mysql-export", P("t.dbf"), table_}, 1, "the table exists and was kept"},
      {{"mysql-export", P("t.dbf"), table_, "--replace"}, 0, "exported: 3 records"},
      {{"mysql-import", table_, P("back.dbf")}, 0, "imported: 3 records"},
      {{"mysql-import", table_, P("back.dbf")}, 1, "exists and was kept"},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.args[0] + " " + (s.args.size() > 3 ? s.args[3] : ""));
    TRun r = Run(s.args);
    EXPECT_EQ(r.code, s.code) << r.out << r.err;
    EXPECT_NE((s.code == 0 ? r.out : r.err).find(s.says), std::string::npos) << r.out << r.err;
  }
  const std::string back = Records(P("back.dbf"));
  EXPECT_EQ(back, Records(P("t.dbf")));
  EXPECT_NE(back.find("O'Brien \\"), std::string::npos) << back;
}

// Blank numbers go to the server as NULL and come back blank; zeros stay 0. On a table korvex wrote and on
// one R wrote (foreign::write.dbf of survival::lung, NA stored as asterisks; tests/fixtures/lung).
TEST_F(KvdbfMySql, BlanksGoAsNullAndComeBackBlank) {
  ASSERT_EQ(Run({"create", P("b.dbf"), "ID:N:2,A:N:3,B:N:6:2,C:N:12"}).code, 0);
  std::ofstream(P("b.csv")) << "ID,A,B,C\n1,0,,5\n2,,0,\n3,7,1.5,0\n";
  ASSERT_EQ(Run({"load", P("b.dbf"), P("b.csv")}).code, 0);
  fs::copy_file(std::string(KV_FIXTURES_DIR) + "/lung/LUNGNA.dbf", P("lung.dbf"));
  // R (make_lungna.R): NA INST 1, PH_ECOG 1, PH_KARNO 1, PAT_KARNO 3, MEAL_CAL 4, WT_LOSS 2; zeros
  // PH_ECOG 4, WT_LOSS 2.
  const std::pair<const char*, std::string> tables[] = {
      {"b", "A 1/1 B 1/1 C 1/1 "},
      {"lung", "INST 1/0 PH_ECOG 1/4 PH_KARNO 1/0 PAT_KARNO 3/0 MEAL_CAL 4/0 WT_LOSS 2/2 "}};
  for (const auto& [table, expected] : tables) {
    SCOPED_TRACE(table);
    ASSERT_EQ(BlanksAndZeros(P(std::string(table) + ".dbf")), expected);
    TRun r = Run({"mysql-export", P(std::string(table) + ".dbf"), table});
    ASSERT_EQ(r.code, 0) << r.err;
    auto c = kv::data::KV_MYSQLCONNECT(db_->login, nullptr);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->Query(std::string("select count(*) from ") + table + " where " +
                         (std::string(table) == "b" ? "A is null or B is null or C is null" : "MEAL_CAL is null")));
    EXPECT_EQ(c->FieldGet(1).Num(), std::string(table) == "b" ? 2 : 4) << "sent as NULL";
    c->Close();
    r = Run({"mysql-import", table, P(std::string("back_") + table + ".dbf")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(BlanksAndZeros(P(std::string("back_") + table + ".dbf")), expected);
  }
}

// Bytes that start no CP949 character (here a lead byte cut off at the end of a value) go as '?', the
// export goes through, and what was mended is named: record and field, not the connection.
TEST_F(KvdbfMySql, BadCp949BytesGoAsQuestionMarksAndAreNamed) {
  ASSERT_EQ(Run({"create", P("t.dbf"), "ID:N:2,NAME:C:8"}).code, 0);
  std::ofstream(P("t.csv")) << "ID,NAME\n1,ok\n2,x\n";
  ASSERT_EQ(Run({"load", P("t.dbf"), P("t.csv")}).code, 0);
  std::string bytes = Slurp(P("t.dbf"));
  const size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  const size_t record = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
  bytes.replace(header + record + 3, 8, "\xB0\xA1\xB3\xAA" "ab\xBE ");  // record 2: Korean, then a lone lead byte
  std::ofstream(P("t.dbf"), std::ios::binary) << bytes;
  TRun r = Run({"mysql-export", P("t.dbf"), table_});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("exported: 2 records"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("'?'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" 2, NAME"), std::string::npos) << "record and field named: " << r.err;
  EXPECT_EQ(r.err.find("Server"), std::string::npos) << "not about the connection: " << r.err;
  ASSERT_EQ(Run({"mysql-import", table_, P("back.dbf")}).code, 0);
  EXPECT_NE(Records(P("back.dbf")).find("2,가나ab?"), std::string::npos) << Records(P("back.dbf"));
}

// An export killed while it fills its scratch table leaves the table on the server; the server lets the
// export's lock go with its connection, and the next export (from any process) drops the table.
TEST_F(KvdbfMySql, AKilledExportsScratchTableIsSweptByTheNextExport) {
  ASSERT_EQ(Run({"create", P("small.dbf"), "N:N:3"}).code, 0);
  auto server = kv::data::KV_MYSQLCONNECT(db_->login, nullptr);
  ASSERT_TRUE(server);
  const auto scratchOf = [&](pid_t pid) {
    const std::string prefix = "kvtmp_" + std::to_string(pid) + "_";
    for (const std::string& t : server->GetTables())
      if (t.rfind(prefix, 0) == 0) return t;
    return std::string();
  };
  // A table that takes the export a while (its records go in batches); killed once its scratch table shows.
  // Should a loaded machine let the export end first, a larger table is tried.
  std::string left;
  for (int records = 100000; left.empty() && records <= 800000; records *= 2) {
    ASSERT_EQ(Run({"create", P("big.dbf"), "N:N:8,T:C:20"}).code, 0);
    {
      std::ofstream csv(P("big.csv"));
      csv << "N,T\n";
      for (int i = 0; i < records; ++i) csv << i << ",text of record " << i << "\n";
    }
    ASSERT_EQ(Run({"load", P("big.dbf"), P("big.csv")}).code, 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string exe = std::string(KV_BIN_DIR) + "/kvdbf", in = P("big.dbf");
      ::freopen("/dev/null", "w", stdout);
      execl(exe.c_str(), exe.c_str(), "mysql-export", in.c_str(), "bigtable", "--replace", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    for (;;) {
      if (waitpid(pid, &status, WNOHANG) == pid) break;  // ended by itself: too quick
      if (const std::string t = scratchOf(pid); !t.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        left = scratchOf(pid);
        break;
      }
      usleep(5000);
    }
  }
  ASSERT_FALSE(left.empty()) << "no export could be killed while it filled its scratch table";
  // The server ends the killed connection's session (and its lock) once it sees the connection gone.
  const std::string lock = kv::data::KV_MYSQLSCRATCHLOCK(db_->login.cDatabase, left);
  bool freed = false;
  for (int i = 0; i < 3000 && !freed; ++i) {
    if (server->Query("SELECT IS_USED_LOCK('" + lock + "') IS NULL") && server->RecCount() == 1) {
      const kv::xbase::Value v = server->FieldGet(1);
      freed = v.IsNum() ? v.Num() == 1 : v.Str().find('1') != std::string::npos;
    }
    if (!freed) usleep(10000);
  }
  ASSERT_TRUE(freed) << "the killed export's lock stayed held";
  TRun r = Run({"mysql-export", P("small.dbf"), "small"});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const std::string& t : server->GetTables()) EXPECT_NE(t.rfind("kvtmp_", 0), 0u) << t << " was left";
  server->Close();
}

// A server table's name is stored in lower case: the export says the name it stored the table under, and
// an import of a name the database has no table of says so, naming the table that differs only in case,
// rather than blaming the connection; nothing is written.
TEST_F(KvdbfMySql, TheStoredNameIsSaidAndAMissingTableIsSaidToBeMissing) {
  ASSERT_EQ(Run({"create", P("t.dbf"), "NAME:C:10"}).code, 0);
  std::ofstream(P("t.csv")) << "NAME\nKim\n";
  ASSERT_EQ(Run({"load", P("t.dbf"), P("t.csv")}).code, 0);
  TRun r = Run({"mysql-export", P("t.dbf"), "People"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("exported: 1 record to the table people"), std::string::npos) << r.out;
  r = Run({"mysql-import", "People", P("back.dbf")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("People"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(": people"), std::string::npos) << "the table of the name in other case: " << r.err;
  EXPECT_EQ(r.err.find("internet line"), std::string::npos) << "not about the connection: " << r.err;
  EXPECT_FALSE(fs::exists(P("back.dbf")));
  r = Run({"mysql-import", "people", P("back.dbf")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Records(P("back.dbf")), Records(P("t.dbf")));
}

TEST_F(KvdbfMySql, ServerNotThereIsReportedAndNothingIsWritten) {
  ASSERT_EQ(Run({"create", P("t.dbf"), "NAME:C:10"}).code, 0);
  // Port 1 on loopback, where no server listens: the connection is refused at once.
  const std::string saved = ::getenv("KV_TEST_MYSQL");
  std::string login = saved;
  const auto at = login.find("port=");
  ASSERT_NE(at, std::string::npos);
  login.replace(at, login.find(';', at) - at, "port=1");
  ::setenv("KV_TEST_MYSQL", login.c_str(), 1);
  TRun ex = Run({"mysql-export", P("t.dbf"), table_});
  TRun im = Run({"mysql-import", table_, P("back.dbf")});
  ::setenv("KV_TEST_MYSQL", saved.c_str(), 1);
  for (const TRun& r : {ex, im}) {
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_FALSE(fs::exists(P("back.dbf")));
}

// R's table with the values kept at the edges (tests/fixtures/lung/make_lungedge.R: NA numbers and zeros,
// NA strings as NUL bytes, leading blanks, Hangul, dates of 1899, 1900 and 2000-02-29, blank logicals,
// memos of 1,005 characters with line breaks) to the server and back: every cell as it was. A blank logical
// goes as NULL, NUL padding as blanks; deleted records are left out and counted.
TEST_F(KvdbfMySql, RWrittenEdgesGoToTheServerAndComeBackAsTheyWere) {
  for (const char* ext : {"dbf", "dbt"})
    fs::copy_file(std::string(KV_FIXTURES_DIR) + "/lung/LUNGEDGE." + ext, P(std::string("edge.") + ext));
  TRun r = Run({"mysql-export", P("edge.dbf"), "edge"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("exported: 14 records"), std::string::npos) << r.out;
  auto c = kv::data::KV_MYSQLCONNECT(db_->login, nullptr);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->Query("select count(*) from edge where ALIVE is null"));
  EXPECT_EQ(c->FieldGet(1).Num(), 4) << "a blank logical goes as NULL";
  ASSERT_TRUE(c->Query("select count(*) from edge where instr(NAME, char(0)) > 0"));
  EXPECT_EQ(c->FieldGet(1).Num(), 0) << "no NUL byte goes to the server";
  c->Close();
  r = Run({"mysql-import", "edge", P("back.dbf")});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto before = DumpCells(Run({"dump", P("edge.dbf")}).out);
  const auto after = DumpCells(Run({"dump", P("back.dbf")}).out);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << "record " << i;

  // Records 2 and 5 deleted: left out, whatever SET DELETED says, and the export says how many.
  std::string bytes = Slurp(P("edge.dbf"));
  const size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  const size_t record = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
  bytes[header + 1 * record] = '*';
  bytes[header + 4 * record] = '*';
  std::ofstream(P("edge.dbf"), std::ios::binary) << bytes;
  r = Run({"mysql-export", P("edge.dbf"), "edge", "--replace"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("exported: 12 records"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("삭제 표시된 레코드 2개는"), std::string::npos) << r.err;
  r = Run({"mysql-import", "edge", P("back2.dbf")});
  ASSERT_EQ(r.code, 0) << r.err;
  auto live = before;
  live.erase(live.begin() + 5);
  live.erase(live.begin() + 2);
  EXPECT_EQ(DumpCells(Run({"dump", P("back2.dbf")}).out), live);
}

}  // namespace
}  // namespace kvdbftest
