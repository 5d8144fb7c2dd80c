// File > Import > MySql and File > Save As > MySQL as a user meets them on the headless screen: the connection
// dialog (the server on its own port), the list of the server's tables, the save dialog, the table opened in a
// new database window, the counts told at the end, the fields kept from one dialog to the next and the
// server's reason for a failed connection. Pictures of each step are kept in the test's working folder
// (mysql_*.png).
#include <cstdlib>
#include <filesystem>

#include "data/dbwindow.h"
#include "data/dialog_script.h"
#include "data/mysql/server_fixture.h"
#include "data/mysql_dialogs.h"
#include "common/globals.h"
#include "common/lang.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/strings.h"
#include "source/classes/stock/mdi.h"

namespace kvmysqltest {
namespace {

namespace x = kv::xbase;
namespace w = kv::win;

// The server field as a user types it: host, or host:port for a server on its own port.
std::string Typed(const kv::data::TMySqlLogin& l) { return l.cServer + ":" + std::to_string(l.nPort); }

class MySqlImportDialog : public kvdlg::DialogScript {
 protected:
  void SetUp() override {
    auto l = ServerLogin();
    if (!l) GTEST_SKIP() << "KV_TEST_MYSQL is not set";
    DialogScript::SetUp();
    db = std::make_unique<TOwnDatabase>(*l);
    ASSERT_TRUE(db->Ready());
    kv::common::NOW_LANG = kv::common::kLangEnglish;
    kv::common::NBACKCOLOR = 16777215;  // the configuration's defaults: black on white
    kv::common::NFORECOLOR = 0;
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
    kv::data::KV_MYSQLLASTLOGIN() = {};
  }
  void TearDown() override {
    if (!db) return;
    kv::data::SETDBFWINDOWHOOKS({});
    if (frame && frame->hWnd) w::DestroyWindow(frame->hWnd);
    w::MSG m;
    while (w::PeekMessage(m, 0, 0, 0, w::PM_REMOVE)) {
    }
    x::WorkAreas().CloseAll();
    kv::common::NOW_LANG = 1;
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
  Script({Type(101, Typed(l)), Type(102, l.cDatabase), Type(103, l.cUser), Type(104, l.cPassword),
          Picture("mysql_connect.png"), Press(201),
          Look([](w::HWND dlg) {
            EXPECT_EQ(w::SendMessage(w::GetDlgItem(dlg, 301), w::LB_GETCOUNT, 0, 0), 1);
          }),
          Picture("mysql_tables.png"), Press(201)});
  auto o = kv::data::TMySQLImport::New();
  w::headless::RunUntilIdle();
  EXPECT_TRUE(Done());
  const auto told = w::script::TakeMessageBoxes();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].text, "2 records of the table people written to " + cFile + ".dbf");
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

// A failed connection gives the server's own reason and keeps the dialog open; a port that is no port is
// refused before any connection is tried.
TEST_F(MySqlImportDialog, AFailedConnectionSaysWhyAndKeepsTheDialogOpen) {
  const auto& l = db->login;
  struct TCase {
    std::string server, password, reason;
  } cases[] = {
      {Typed(l), l.cPassword + "x", "Access denied for user"},
      {l.cServer + ":99999", l.cPassword, "The port must be a number from 1 to 65535: " + l.cServer + ":99999"},
      {l.cServer, l.cPassword, "Can't connect"},  // no port: the client's default, where no server is
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.server);
    Script({Type(101, c.server), Type(102, l.cDatabase), Type(103, l.cUser), Type(104, c.password), Press(201),
            Look([](w::HWND dlg) { EXPECT_TRUE(w::IsWindow(dlg)); }), Press(202)});
    auto o = kv::data::TMySQLImport::New();
    EXPECT_TRUE(Done());
    const auto boxes = w::script::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(c.reason), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, "Connection failed");
    EXPECT_TRUE(o->cImported.empty());
  }
}

// Save As > MySQL with the fields the import dialog was given: the export dialog starts with the server,
// database and user (never the password), writes every record and says how many went where.
TEST_F(MySqlImportDialog, ExportStartsWithTheImportsFieldsAndTellsTheCount) {
  const auto& l = db->login;
  const std::string table = (std::filesystem::current_path() / ("export_" + std::to_string(::getpid()) + ".dbf")).string();
  x::DbCreate(table, std::vector<x::TFieldSpec>{{"NAME", 'C', 6, 0}, {"AGE", 'N', 3, 0}});
  x::WorkAreas().Use(table, "EXPT", true);
  for (int i = 1; i <= 3; ++i) {
    x::WorkAreas().Current()->AppendBlank();
    x::WorkAreas().Current()->FieldPutByName("AGE", x::Value::Int(i));
  }
  // The import dialog given up after its connection: what was typed stays for the next dialog.
  Script({Type(101, Typed(l)), Type(102, l.cDatabase), Type(103, l.cUser), Type(104, l.cPassword), Press(201),
          Press(202)});
  kv::data::TMySQLImport::New();
  EXPECT_TRUE(Done());
  w::script::TakeMessageBoxes();
  auto win = std::make_shared<kv::data::TDBFOpen>();
  win->cAlias = "EXPT";
  Script({Look([&](w::HWND dlg) {
            EXPECT_EQ(w::GetDlgItemText(dlg, 101), Typed(l));
            EXPECT_EQ(w::GetDlgItemText(dlg, 102), l.cDatabase);
            EXPECT_EQ(w::GetDlgItemText(dlg, 103), l.cUser);
            EXPECT_EQ(w::GetDlgItemText(dlg, 104), "");
          }),
          Type(104, l.cPassword), Type(105, "Ages"), Picture("mysql_export.png"), Press(201)});
  kv::data::TMySQLExport::New(win);
  EXPECT_TRUE(Done());
  const auto boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "3 records written to the table ages on " + Typed(l));
  auto c = kv::data::KV_MYSQLCONNECT(l, nullptr);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->USE("ages"));
  EXPECT_EQ(c->RecCount(), 3);
  c->Close();
  x::WorkAreas().CloseAll();
  std::filesystem::remove(table);
}

}  // namespace
}  // namespace kvmysqltest
