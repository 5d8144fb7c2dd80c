// kvdbf mysql-export / mysql-import through the private MariaDB named by KV_TEST_MYSQL (skipped without it):
// a table goes to the server and comes back with every value, an existing table or file is kept unless
// --replace says otherwise, and a server that is not there is reported with nothing left behind.
#include <unistd.h>

#include <filesystem>

#include "data/mysql_dialogs.h"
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

}  // namespace
}  // namespace kvdbftest
