// File > Import > MySql as a user meets it on the headless screen: the connection dialog, the list of the
// server's tables, the save dialog, and the table opened in a new database window. Pictures of each step are
// kept in the test's working folder (mysql_*.png).
#include <cstdlib>
#include <filesystem>

#include "data/dbwindow.h"
#include "data/dialog_script.h"
#include "data/mysql/server_fixture.h"
#include "common/globals.h"
#include "common/lang.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/strings.h"
#include "source/classes/stock/mdi.h"

namespace kvmysqltest {
namespace {

namespace x = kv::xbase;
namespace w = kv::win;

// The dialogs connect on the client's default port, which the client library takes from MYSQL_TCP_PORT when
// it starts: point it at the test server before any client object is made.
class TDefaultPort : public ::testing::Environment {
 public:
  void SetUp() override {
    if (auto l = ServerLogin(); l && l->nPort) setenv("MYSQL_TCP_PORT", std::to_string(l->nPort).c_str(), 1);
  }
};
[[maybe_unused]] auto* const pDefaultPort = ::testing::AddGlobalTestEnvironment(new TDefaultPort);

class MySqlImportDialog : public kvdlg::DialogScript {
 protected:
  void SetUp() override {
    auto l = ServerLogin();
    if (!l) GTEST_SKIP() << "KV_TEST_MYSQL is not set";
    DialogScript::SetUp();
    db = std::make_unique<TOwnDatabase>(*l);
    ASSERT_TRUE(db->Ready());
    kv::shell::NOW_LANG = kv::shell::kLangEnglish;
    kv::shell::NBACKCOLOR = 16777215;  // the configuration's defaults: black on white
    kv::shell::NFORECOLOR = 0;
    x::WorkAreas().CloseAll();
    kv::classes::TMdiFrame::Args fa;
    fa.nRight = 900, fa.nBottom = 650;
    frame = kv::classes::TMdiFrame::New(fa);
    w::ShowWindow(frame->hWnd, w::SW_SHOW);
    static std::shared_ptr<kv::classes::TMdiFrame> gFrame;
    gFrame = frame;
    kv::data::TDbfWindowHooks h;
    h.frame = [] { return gFrame; };
    kv::data::SETDBFWINDOWHOOKS(h);
    kv::data::DBWINDOWRESET();
  }
  void TearDown() override {
    if (!db) return;
    kv::data::SETDBFWINDOWHOOKS({});
    if (frame && frame->hWnd) w::DestroyWindow(frame->hWnd);
    w::MSG m;
    while (w::PeekMessage(m, 0, 0, 0, w::PM_REMOVE)) {
    }
    x::WorkAreas().CloseAll();
    kv::shell::NOW_LANG = 1;
    for (const char* e : {".dbf", ".dbt"}) std::filesystem::remove("imported_" + std::to_string(::getpid()) + e);
    db.reset();
    DialogScript::TearDown();
  }
  static Step Picture(const std::string& name) {
    return Look([name](w::HWND dlg) { w::headless::DumpPng(dlg, name); });
  }

  std::unique_ptr<TOwnDatabase> db;
  std::shared_ptr<kv::classes::TMdiFrame> frame;
};

TEST_F(MySqlImportDialog, BringsAServerTableIntoADatabaseWindow) {
  auto c = kv::data::KV_MYSQLCONNECT(db->login, nullptr);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->CreateTable("people", {{"NAME", 'C', 12, 0}, {"AGE", 'N', 3, 0}, {"BORN", 'D', 8, 0}}));
  ASSERT_TRUE(c->CommandQuery("INSERT INTO people VALUES ('Kim', 41, '1984-03-07'), ('Lee', 9, NULL)"));
  c->Close();
  const std::string cFile = (std::filesystem::current_path() / ("imported_" + std::to_string(::getpid()))).string();
  std::filesystem::remove(cFile + ".dbf");
  w::script::AnswerFileDialog(cFile);  // typed without extension: ".dbf" is added
  const auto& l = db->login;
  Script({Type(101, l.cServer), Type(102, l.cDatabase), Type(103, l.cUser), Type(104, l.cPassword),
          Picture("mysql_connect.png"), Press(201),
          Look([](w::HWND dlg) {
            EXPECT_EQ(w::SendMessage(w::GetDlgItem(dlg, 301), w::LB_GETCOUNT, 0, 0), 1);
          }),
          Picture("mysql_tables.png"), Press(201)});
  auto o = kv::data::TMySQLImport::New();
  w::headless::RunUntilIdle();
  EXPECT_TRUE(Done());
  EXPECT_TRUE(w::script::TakeMessageBoxes().empty());
  ASSERT_EQ(o->cImported, cFile + ".dbf");
  // The new window holds the table.
  x::TWorkArea* wa = nullptr;
  for (int n = 1; n <= x::TWorkAreas::kMaxAreas && !wa; ++n)
    if (x::WorkAreas().Area(n)->Used()) wa = x::WorkAreas().Area(n);
  ASSERT_TRUE(wa);
  EXPECT_EQ(wa->LastRec(), 2);
  wa->GoTop();
  EXPECT_EQ(x::TRIM(wa->FieldGetByName("NAME").Str()), "Kim");
  EXPECT_EQ(wa->FieldGetByName("AGE").Num(), 41);
  ASSERT_TRUE(o->oOpened && o->oOpened->oDbfWnd);
  o->oOpened->oDbfWnd->Maximize();
  w::headless::RunUntilIdle();
  w::headless::DumpPng(frame->hWnd, "mysql_window.png");
}

TEST_F(MySqlImportDialog, WrongPasswordKeepsTheDialogOpen) {
  const auto& l = db->login;
  Script({Type(101, l.cServer), Type(102, l.cDatabase), Type(103, l.cUser), Type(104, l.cPassword + "x"), Press(201),
          Look([](w::HWND dlg) { EXPECT_TRUE(w::IsWindow(dlg)); }), Press(202)});
  auto o = kv::data::TMySQLImport::New();
  EXPECT_TRUE(Done());
  const auto boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Please check your internet line or user information for MySQL Access");
  EXPECT_EQ(boxes[0].caption, "Connection failed");
  EXPECT_TRUE(o->cImported.empty());
}

}  // namespace
}  // namespace kvmysqltest
