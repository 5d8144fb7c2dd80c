// File > Import > MySql and File > Save as > MySQL in korvex on a virtual X server the test starts itself,
// against the private server named by KV_TEST_MYSQL on its own port (skipped without it): the menu by the
// keyboard, the connection typed into its dialog as host:port, the server's table chosen from the list, a
// file name typed into the save dialog without its extension, the count told, a new database window on the
// table that came in, and that window's table exported back through the export dialog, which starts with
// the import's fields. Screenshots stay under the build's testwork folder
// (testwork/korvex_mysql_test/shots/mysql-*.png).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/mysql/server_fixture.h"
#include "platform/gdi/image.h"
#include "tests/shell/korvex_fixture.h"
#include "tests/shell/korvex_x.h"

bool XKEYREPEATOFF(const std::string& cDisplay);  // korvex_x_keys.cpp

namespace {

namespace fs = std::filesystem;
using kvx::Shell;

// On a 1024x768 screen, in the first database window at its start-up size: a point of the grid right of the
// table's three columns, in the third record's row and in the row below it.
constexpr int kBlankX = 600, kRow3Y = 235, kRow4Y = 266;
constexpr std::uint32_t kWhite = 0xFFFFFF;

class KorvexMySql : public kvx::OnDisplay {
 protected:
  void SetUp() override {
    auto l = kvmysqltest::ServerLogin();
    if (!l) GTEST_SKIP() << "KV_TEST_MYSQL is not set";
    if (const std::string m = kvx::Missing({"Xvfb", "xdotool", "import"}); !m.empty()) GTEST_SKIP() << "needs " << m;
    db_ = std::make_unique<kvmysqltest::TOwnDatabase>(*l);
    ASSERT_TRUE(db_->Ready()) << "cannot make a database on the test server";
    home_ = fs::current_path() / "korvex-mysql";
    fs::create_directories(home_);
    shots_ = kvx::ShotsFolder();
    ASSERT_NO_FATAL_FAILURE(StartDisplay());
    // A loaded machine may hold a typed key down long enough for the server to repeat it into the name.
    ASSERT_TRUE(XKEYREPEATOFF(std::getenv("DISPLAY")));
  }
  void TearDown() override {
    OnDisplay::TearDown();
    db_.reset();
  }

  void Start() { korvex_ = kvx::StartKorvex(home_.string()); }
  void Key(const std::string& k) { ASSERT_TRUE(kvx::Keys(korvex_, k)) << "korvex stayed busy after " << k; }
  // Text typed into the focused field; given on standard input, so no command line shows it.
  // Text typed once korvex has settled the window that just came up (its entry holding the focus).
  void Type(const std::string& text) {
    ASSERT_TRUE(kvx::WaitIdle(korvex_)) << "korvex stayed busy before typing";
    if (FILE* p = popen("xdotool type --delay 40 --file - 2>/dev/null", "w")) {
      std::fputs(text.c_str(), p);
      pclose(p);
    }
    ASSERT_TRUE(kvx::WaitIdle(korvex_)) << "korvex stayed busy after typing";
  }
  void Screen(const std::string& name) { kvx::Screen("mysql-" + name + ".png", shots_); }

  std::unique_ptr<kvmysqltest::TOwnDatabase> db_;
  fs::path home_, shots_;
};

TEST_F(KorvexMySql, ImportBringsAServerTableIntoADatabaseWindow) {
  {
    auto c = kv::data::KV_MYSQLCONNECT(db_->login, nullptr);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->CreateTable("people", {{"NAME", 'C', 12, 0}, {"AGE", 'N', 3, 0}, {"BORN", 'D', 8, 0}}));
    ASSERT_TRUE(c->CommandQuery("INSERT INTO people VALUES ('Kim', 41, '1984-03-07'), ('Lee', 9, NULL), ('Park', 27, '1998-11-30')"));
    c->Close();
  }
  Start();
  // The frame and the start dialog come up after the splash; Esc closes the start dialog.
  ASSERT_TRUE(kvx::WaitFor([] { return kvx::Shown("^Korvex for Windows$"); })) << "korvex did not show its frame";
  ASSERT_TRUE(kvx::WaitIdle(korvex_));
  Key("Escape");
  // File > Import > MySql.
  Key("F10");
  Key("i");
  Key("m");
  ASSERT_TRUE(kvx::WaitFor([] { return kvx::Shown("MySQL 가져오기"); })) << "File > Import > MySql opened no dialog";
  const auto& l = db_->login;
  const std::string server = l.cServer + ":" + std::to_string(l.nPort);  // the server on its own port
  Type(server);
  Key("Tab");
  Type(l.cDatabase);
  Key("Tab");
  Type(l.cUser);
  Key("Tab");
  Type(l.cPassword);
  Screen("1-connect");
  Key("Return");
  ASSERT_TRUE(kvx::WaitFor([] { return kvx::Shown("MySQL 테이블"); })) << "no list of the server's tables";
  Key("Home");
  Screen("2-tables");
  Key("Return");
  ASSERT_TRUE(kvx::WaitFor([] { return kvx::Shown("Select File"); })) << "no dialog asking for the file";
  Type("fromserver");
  const fs::path file = home_ / "fromserver.dbf";
  const bool written = kvx::EnterInChooser("Select File", [&] { return fs::exists(file); });
  if (!written) Screen("9-nofile");
  ASSERT_TRUE(written) << "no file written (see mysql-9-nofile.png)";
  // The end is told: how many records went to which file.
  ASSERT_TRUE(kvx::WaitFor([] { return kvx::Shown("^MySQL$"); })) << "no word on what was imported";
  Screen("2b-imported");
  Key("Return");
  // A database window on it (inside the frame, so seen by its pixels): the third row white across, the
  // fourth, where no record is, not.
  const bool lWindow = kvx::WaitFor([&] {
    const kv::gdi::Image img = kv::gdi::ReadPng(kvx::Screen("mysql-now.png"));
    return img.width == 1024 && img.At(kBlankX, kRow3Y) == kWhite && img.At(kBlankX, kRow4Y) != kWhite;
  });
  ASSERT_TRUE(kvx::WaitIdle(korvex_));
  Screen("3-window");
  ASSERT_TRUE(lWindow) << "no database window with the table's three records (see mysql-3-window.png)";
  // The file holds the server's rows.
  const std::string dump = Shell("'" + kvx::Bin("kvdbf") + "' dump '" + file.string() + "'");
  for (const char* want : {"Kim,41,19840307", "Lee,9,", "Park,27,19981130"})
    EXPECT_NE(dump.find(want), std::string::npos) << want << " in\n" << dump;

  // File > Save as > MySQL of that window back to the server: the dialog starts with the server, database
  // and user the import was given; the password and the table are typed.
  Key("F10");
  Key("s");
  Key("m");
  ASSERT_TRUE(kvx::WaitFor([] { return kvx::Shown("MySQL로 저장"); })) << "File > Save as > MySQL opened no dialog";
  Key("Tab");
  Key("Tab");
  Key("Tab");
  Type(l.cPassword);
  Key("Tab");
  Type("roundtrip");
  Screen("4-export");
  Key("Return");
  ASSERT_TRUE(kvx::WaitFor([] { return kvx::Shown("^MySQL$"); })) << "no word on what was exported";
  Screen("5-exported");
  Key("Return");
  auto c = kv::data::KV_MYSQLCONNECT(l, nullptr);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->USE("roundtrip"));
  EXPECT_EQ(c->RecCount(), 3);
  c->Close();
}

}  // namespace
