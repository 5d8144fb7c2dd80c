// The database window on the headless window system: its record operations on NTX and CDX tables (each
// checked by reading the file back after the window closed), cell edits under another process's lock,
// the heading file through closing and reopening, jump, locate and filter with Korean values, and
// damaged tables that open no window and stay as they were.
#include "data/dbwindow.h"

#include <gtest/gtest.h>

#include "platform/sys/cp949.h"
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "controls/grid/browse.h"
#include "data/bulk_dialogs.h"
#include "data/bulk_ops.h"
#include "data/field_menu.h"
#include "data/heading_file.h"
#include "data/index_builder.h"
#include "data/memo_editor.h"
#include "data/window_fields.h"
#include "source/classes/btnbmp.h"
#include "data_test_util.h"
#include "tests/ordinary_user.h"
#include "frame_fixture.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "source/classes/natives.h"
#include "common/globals.h"
#include "common/lang.h"
#include "source/classes/stock/clipboard.h"
#include "source/classes/stock/mdi.h"

namespace x = kv::xbase;
namespace w = kv::win;
using namespace kv::data;
using kvdata::ReadAll;
using kvdata::TempDir;
using kvdata::WriteAll;
using x::Value;

namespace {

std::string K(const char* utf8) { return kv::shell::CP949TEXT(utf8); }

// The names of the files in a folder.
std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// A table of NAME C(10), AGE N(3), NOTE memo with the given names and ages; the memo of each record is
// "memo " + its name. The driver decides the memo file (DBT for DBFNTX, FPT for DBFCDX); with
// lStructural the CDX family table gets a structural index on NAME.
void MakeTable(const std::string& path, const std::string& driver, const std::vector<std::pair<std::string, int>>& rows,
               bool lStructural = false) {
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}, {"NOTE", 'M', 10, 0}}, driver);
  x::TWorkAreas areas;
  areas.Use(path, "MK", false, false, false, driver);
  x::TWorkArea* wa = areas.Current();
  for (const auto& [name, age] : rows) {
    wa->AppendBlank();
    wa->FieldPutByName("NAME", Value::Char(name));
    wa->FieldPutByName("AGE", Value::Int(age));
    wa->FieldPutByName("NOTE", Value::Char("memo " + name));
  }
  if (lStructural) {
    x::TIndexCreate spec;
    spec.bag = path.substr(0, path.size() - 4) + ".CDX";
    spec.tag = "NAME";
    spec.key = "NAME";
    x::OrdCreate(*wa, spec);
  }
  areas.CloseAll();
}

// The records of a table as "NAME|AGE|NOTE" (trimmed), read in a work-area set of its own; with a
// structural index its order is walked too and must hold every record in key order.
std::vector<std::string> ReadBack(const std::string& path, const std::string& driver) {
  x::TWorkAreas areas;
  areas.Use(path, "RB", false, true, true, driver);
  x::TWorkArea* wa = areas.Current();
  std::vector<std::string> out;
  for (wa->GoTop(); !wa->Eof(); wa->Skip(1))
    out.push_back(x::ALLTRIM(wa->FieldGetByName("NAME").Str()) + "|" + x::ALLTRIM(x::STR(wa->FieldGetByName("AGE"))) +
                  "|" + wa->FieldGetByName("NOTE").Str());
  if (x::OrdCount(*wa) > 0) {
    x::OrdSetFocus(*wa, 1);
    EXPECT_EQ(x::OrdKeyCount(*wa), wa->LastRec()) << "the index holds every record";
    std::string prev;
    for (wa->GoTop(); !wa->Eof(); wa->Skip(1)) {
      const std::string name = wa->FieldGetByName("NAME").Str();
      EXPECT_LE(prev, name) << "the index is in key order";
      prev = name;
    }
  }
  areas.CloseAll();
  return out;
}

// A table NAME C(6), AGE N(3) with one record, its name Ann.
void MakeAnnTable(const std::string& path) {
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 6, 0}, {"AGE", 'N', 3, 0}}, "DBFCDX");
  x::TWorkAreas areas;
  areas.Use(path, "MK", false, false, false, "DBFCDX");
  areas.Current()->AppendBlank();
  areas.Current()->FieldPutByName("NAME", Value::Char("Ann"));
  areas.CloseAll();
}

// Text typed into row nRow of the record window, then Enter.
void TypeInRow(TRecordEdit& r, int nRow, const char* text) {
  r.EditRow(nRow);
  r.oList->oEditGet->DeleteAll();
  for (const char* c = text; *c; ++c) r.oList->oEditGet->Insert(std::string(1, *c));
  r.oList->EditKey(13);
}

// The record window's next step: run by the loop EditRec waits in, once the window is up.
void OnRecordWindow(std::function<void(TRecordEdit&)>& step) {
  w::headless::OnIdle([&step] {
    auto r = ACTIVERECEDIT();
    if (!r || !step) return false;
    std::exchange(step, nullptr)(*r);
    return true;
  });
}

class DbWindow : public kvdata::FrameFixture {
 protected:
  void SetUp() override {
    kv::shell::NBACKCOLOR = 16777215;  // the configuration's defaults: black on white
    kv::shell::NFORECOLOR = 0;
    FrameFixture::SetUp();
  }
  void TearDown() override {
    SETCONDITIONASK(nullptr);
    SETFILTERSAVEASK(nullptr);
    FrameFixture::TearDown();
  }
  static void Close(const std::shared_ptr<TDBFOpen>& o) {
    ASSERT_TRUE(o->oDbfWnd);
    o->oDbfWnd->End();
    w::headless::RunUntilIdle();
  }
};

// The tests whose windows show dialogs and pictures of the program's resource file.
class DbWindowDialogs : public DbWindow {
 protected:
  void SetUp() override {
    DbWindow::SetUp();
    res_ = w::LoadResourceFile(std::string(KV_BIN_DIR) + "/korvex.res");
    ASSERT_NE(res_, w::HINSTANCE{});
    w::SetCurrentResources(res_);
  }
  void TearDown() override {
    w::SetCurrentResources(w::HINSTANCE{});
    if (res_ != w::HINSTANCE{}) w::FreeResourceModule(res_);
    DbWindow::TearDown();
  }
  w::HINSTANCE res_{};
};

const std::vector<std::pair<std::string, int>> kFive = {{"Dan", 50}, {"bob", 20}, {"Eve", 40}, {"Al", 10}, {"Cy", 30}};

std::string Row(const std::string& name, int age) { return name + "|" + std::to_string(age) + "|memo " + name; }

class RecordOps : public DbWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(RecordOps, EachOperationIsInTheFileAfterTheWindowCloses) {
  const std::string driver = GetParam();
  const bool cdx = driver == "DBFCDX";
  struct Case {
    const char* what;
    std::function<void(TDBFOpen&)> op;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"append a blank record at the end",
       [](TDBFOpen& o) {
         AppRec(o);
         ASSERT_TRUE(o.Brw()->lEditNow) << "the new record's cell is opened for editing";
         o.Brw()->EditKey(27);
       },
       {Row("Dan", 50), Row("bob", 20), Row("Eve", 40), Row("Al", 10), Row("Cy", 30), "|0|"}},
      {"insert a blank record after the second",
       [](TDBFOpen& o) {
         x::WorkAreas().ByAlias(o.cAlias)->GoTo(2);
         ASSERT_TRUE(InsRec(o));
         EXPECT_EQ(x::WorkAreas().ByAlias(o.cAlias)->RecNo(), 3) << "the new record is current";
       },
       {Row("Dan", 50), Row("bob", 20), "|0|", Row("Eve", 40), Row("Al", 10), Row("Cy", 30)}},
      {"insert after the last record appends",
       [](TDBFOpen& o) {
         x::WorkAreas().ByAlias(o.cAlias)->GoTo(5);
         ASSERT_TRUE(InsRec(o));
       },
       {Row("Dan", 50), Row("bob", 20), Row("Eve", 40), Row("Al", 10), Row("Cy", 30), "|0|"}},
      {"copy the first record and paste it over the fourth",
       [](TDBFOpen& o) {
         x::WorkAreas().ByAlias(o.cAlias)->GoTo(1);
         COPYREC(o);
         x::WorkAreas().ByAlias(o.cAlias)->GoTo(4);
         PASTEREC(o);
       },
       {Row("Dan", 50), Row("bob", 20), Row("Eve", 40), Row("Dan", 50), Row("Cy", 30)}},
      {"delete the second record",
       [](TDBFOpen& o) {
         x::WorkAreas().ByAlias(o.cAlias)->GoTo(2);
         ASSERT_TRUE(o.oFriend->DelRec(true));
         EXPECT_EQ(x::WorkAreas().ByAlias(o.cAlias)->RecNo(), 1) << "the record before it is current";
       },
       {Row("Dan", 50), Row("Eve", 40), Row("Al", 10), Row("Cy", 30)}},
      {"zap", [](TDBFOpen& o) { ASSERT_TRUE(ZAP(o, false)); }, {}},
      {"sort on AGE descending",
       [](TDBFOpen& o) { ASSERT_TRUE(SORTTABLE(o, "AGE", 2)); },
       {Row("Dan", 50), Row("Eve", 40), Row("Cy", 30), Row("bob", 20), Row("Al", 10)}},
      {"sort on NAME ignoring case",
       [](TDBFOpen& o) { ASSERT_TRUE(SORTTABLE(o, "NAME", 3)); },
       {Row("Al", 10), Row("bob", 20), Row("Cy", 30), Row("Dan", 50), Row("Eve", 40)}},
      {"sort on NAME with case",
       [](TDBFOpen& o) { ASSERT_TRUE(SORTTABLE(o, "NAME", 1)); },
       {Row("Al", 10), Row("Cy", 30), Row("Dan", 50), Row("Eve", 40), Row("bob", 20)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / (std::string("T") + std::to_string(&c - cases.data()) + ".DBF");
    MakeTable(path, driver, kFive, cdx);
    auto o = Open(path);
    ASSERT_TRUE(o && o->oDbfWnd);
    EXPECT_EQ(o->cDriver, driver);
    c.op(*o);
    Close(o);
    EXPECT_FALSE(x::WorkAreas().ByAlias(o->cAlias)) << "closing closes the work area";
    EXPECT_EQ(ReadBack(path, driver), c.expected);
    // The header's date of last update counts years since 1900 (2026 is 126), as dBASE and Clipper write it.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    EXPECT_EQ(static_cast<unsigned char>(ReadAll(path).at(1)), tm.tm_year);
    EXPECT_TRUE(Boxes().empty());
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      EXPECT_EQ(e.path().filename().string().find("_kvtmp_"), std::string::npos) << "no scratch file is left";
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, RecordOps, ::testing::Values("DBFNTX", "DBFCDX"));

TEST_F(DbWindow, ACellEditUnderAnotherProcesssLockWritesNothing) {
  const std::string path = dir / "L.DBF";
  MakeTable(path, "DBFCDX", kFive);
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    x::TWorkAreas areas;
    areas.Use(path, "OTHER", false, true, false, "DBFCDX");
    areas.Current()->GoTo(1);
    const char ok = areas.Current()->RLock() ? 'y' : 'n';
    (void)!::write(ready[1], &ok, 1);
    char c;
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char locked = 0;
  ASSERT_EQ(::read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');

  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::WorkAreas().ByAlias(o->cAlias)->GoTo(1);
  o->Brw()->nColAct = 1;
  EXPECT_FALSE(o->oFriend->EditFld(0));
  EXPECT_FALSE(o->Brw()->lEditNow);
  EXPECT_EQ(moments, std::vector<std::string>{"Record lock error"});

  // Once the other process is gone the same edit goes through.
  (void)!::write(done[1], "x", 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(o->oFriend->EditFld(0));
  o->Brw()->oEditGet->DeleteAll();
  for (const char* c : {"Z", "e", "d"}) o->Brw()->oEditGet->Insert(c);
  o->Brw()->EditKey(13);
  Close(o);
  const auto rows = ReadBack(path, "DBFCDX");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], "Zed|50|memo Dan");
  EXPECT_EQ(rows[1], Row("bob", 20));
}

// A record inserted while the window's own cell editor is still open (the grid's menu leaves it open): the
// editor is no other user, so the insert goes through, what was typed goes to the record it was typed on
// and the new record stays blank; the same after the table is already the window's alone.
TEST_F(DbWindow, InsertWithTheWindowsOwnCellEditorOpenWritesTheEditFirst) {
  const std::string path = dir / "IE.DBF";
  MakeTable(path, "DBFCDX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  ASSERT_FALSE(o->lExclusive) << "opened shared";
  for (int rec : {2, 4}) {
    SCOPED_TRACE(rec);
    x::WorkAreas().ByAlias(o->cAlias)->GoTo(rec);
    o->Brw()->nColAct = 1;
    ASSERT_TRUE(o->oFriend->EditFld(0));
    o->Brw()->oEditGet->DeleteAll();
    for (const char* c : {"Z", "e", "d"}) o->Brw()->oEditGet->Insert(c);
    EXPECT_TRUE(InsRec(*o));
    w::headless::RunUntilIdle();
    EXPECT_FALSE(o->Brw()->lEditNow);
    EXPECT_TRUE(Boxes().empty());
  }
  Close(o);
  EXPECT_EQ(ReadBack(path, "DBFCDX"),
            (std::vector<std::string>{Row("Dan", 50), "Zed|20|memo bob", "|0|", "Zed|40|memo Eve", "|0|", Row("Al", 10),
                                      Row("Cy", 30)}));
}

TEST_F(DbWindow, TypingALetterOpensTheEditorWithItAndEnterWritesIt) {
  const std::string path = dir / "K.DBF";
  MakeTable(path, "DBFNTX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::WorkAreas().ByAlias(o->cAlias)->GoTo(3);
  o->Brw()->nColAct = 2;
  o->oFriend->BrwKeyChar('7');
  w::headless::RunUntilIdle();
  ASSERT_TRUE(o->Brw()->lEditNow);
  o->Brw()->EditKey(13);
  Close(o);
  EXPECT_EQ(ReadBack(path, "DBFNTX")[2], "Eve|7|memo Eve");
}

TEST_F(DbWindow, KeysEditACellAndEnterWritesIt) {
  const std::string path = dir / "E.DBF";
  MakeTable(path, "DBFCDX", kFive);
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  kv::shell::NEDITDIR = 1;  // by cell: Enter ends the edit
  w::SetFocus(o->Brw()->hWnd);
  w::headless::PressKey(w::VK_DOWN);
  w::headless::PressKey(w::VK_RETURN);
  w::headless::RunUntilIdle();
  ASSERT_TRUE(o->Brw()->lEditNow);
  w::headless::TypeText("Zed");
  w::headless::PressKey(w::VK_RETURN);
  w::headless::RunUntilIdle();
  EXPECT_FALSE(o->Brw()->lEditNow);
  Close(o);
  const auto rows = ReadBack(path, "DBFCDX");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1], "Zed|20|memo bob");
}

// The data grid's context menu: its items by state (records or none, a record copied, filtered) and
// their pictures.
TEST_F(DbWindowDialogs, ContextMenuItemsFollowTheTablesState) {
  auto summary = [](const std::vector<TPopupItem>& items) {
    std::string out;
    for (const auto& i : items) {
      if (i.cPrompt == "-") continue;
      out += i.cPrompt + (i.lActive ? "" : "(off)") + (i.lChecked ? "(on)" : "");
      if (!i.aSub.empty()) {
        out += "[";
        for (const auto& c : i.aSub) out += c.cPrompt + (c.lChecked ? "(on)" : "") + ",";
        out += "]";
      }
      out += " ";
    }
    return out;
  };
  const std::string empty = dir / "E0.DBF", full = dir / "F.DBF";
  MakeTable(empty, "DBFCDX", {});
  MakeTable(full, "DBFCDX", kFive);
  kv::shell::NEDITDIR = 3;
  {
    kv::classes::TClipBoard clip;
    ASSERT_TRUE(clip.Open());
    clip.Empty();
  }
  auto o = Open(empty);
  ASSERT_TRUE(o && o->oDbfWnd);
  // Every item that names a picture finds it among the program's pictures.
  for (const auto& i : BRWMENUITEMS(*o, 1)) {
    if (i.cResName.empty()) continue;
    kv::classes::BmpPal pic = kv::classes::PALBMPLOAD(i.cResName);
    EXPECT_TRUE(pic.hBitmap) << "no picture " << i.cResName << " for " << i.cPrompt;
    kv::classes::PALBMPFREE(pic);
  }
  EXPECT_EQ(summary(BRWMENUITEMS(*o, 1)),
            "&Info &Go To[&Row,&Column,&Find,] &Edit(off) Edit &by(off)[C&ell,&Rows(on),&Columns,] "
            "&Insert(off)[&Row,&Column,] &Delete(off)[&Row,&Column,] &Copy(off) &Paste(off) &Replace &Optimize "
            "Clipboard Copy Clipboard Paste(off) &Statistics &Graphics ");
  Close(o);
  o = Open(full);
  x::WorkAreas().ByAlias(o->cAlias)->GoTo(2);
  COPYREC(*o);
  ASSERT_TRUE(FILTER(*o, "AGE > 15"));
  EXPECT_EQ(summary(BRWMENUITEMS(*o, 1)),
            "&Info &Go To[&Row,&Column,&Find,] &Edit Edit &by[C&ell,&Rows(on),&Columns,] "
            "&Delete[&Row,&Column,] &Copy &Paste &Replace &Optimize Clipboard Copy Clipboard Paste &Statistics "
            "&Graphics ")
      << "no Insert while filtered; Paste once a record was copied";
  Close(o);
}

// Edit by columns: Enter goes on to the next column, and past the last one of the last record to the first
// column of a new record.
TEST_F(DbWindow, EnterByColumnsAppendsAndContinuesPastTheLastCell) {
  const std::string path = dir / "C.DBF";
  MakeAnnTable(path);
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  kv::shell::NEDITDIR = 2;
  w::SetFocus(o->Brw()->hWnd);
  auto enterText = [&](const char* text) {
    ASSERT_TRUE(o->Brw()->lEditNow);
    o->Brw()->oEditGet->DeleteAll();
    for (const char* c = text; *c; ++c) o->Brw()->oEditGet->Insert(std::string(1, *c));
    w::headless::PressKey(w::VK_RETURN);
    w::headless::RunUntilIdle();
  };
  w::headless::PressKey(w::VK_RETURN);
  w::headless::RunUntilIdle();
  auto marked = [&] {  // the columns whose heading is white on dark grey, the current column's colours
    std::vector<int> cols;
    for (std::size_t c = 0; c < o->Brw()->aHeadClr.size(); ++c)
      if (o->Brw()->aHeadClr[c].first == 16777215 && o->Brw()->aHeadClr[c].second == 8421504)
        cols.push_back(static_cast<int>(c) + 1);
    return cols;
  };
  EXPECT_EQ(marked(), std::vector<int>{1});
  enterText("Bo");
  EXPECT_EQ(o->Brw()->nColAct, 2) << "on to the next column";
  EXPECT_EQ(marked(), std::vector<int>{2}) << "its heading is the marked one";
  enterText("7");
  EXPECT_EQ(x::WorkAreas().ByAlias(o->cAlias)->LastRec(), 2) << "a new record past the last cell";
  EXPECT_EQ(o->Brw()->nColAct, 1);
  enterText("Cy");
  ASSERT_TRUE(o->Brw()->lEditNow);
  w::headless::PressKey(w::VK_ESCAPE);
  w::headless::RunUntilIdle();
  Close(o);
  x::TWorkAreas areas;
  areas.Use(path, "RB", false, true, true, "DBFCDX");
  x::TWorkArea* wa = areas.Current();
  ASSERT_EQ(wa->LastRec(), 2);
  wa->GoTo(1);
  EXPECT_EQ(x::ALLTRIM(wa->FieldGetByName("NAME").Str()), "Bo");
  EXPECT_EQ(wa->FieldGetByName("AGE").Num(), 7);
  wa->GoTo(2);
  EXPECT_EQ(x::ALLTRIM(wa->FieldGetByName("NAME").Str()), "Cy");
}

// Enter past the last cell appends a blank record (by columns: on to its first column; by rows: the beep and
// the same column); left at once with Esc, nothing typed in it, the blank record is not kept.
TEST_F(DbWindow, ABlankRecordEnterAppendedAndLeftAtOnceIsNotKept) {
  const std::string path = dir / "B.DBF";
  MakeAnnTable(path);
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  for (int dir : {2, 3}) {
    SCOPED_TRACE(dir == 2 ? "by columns" : "by rows");
    auto o = Open(path);
    ASSERT_TRUE(o && o->oDbfWnd);
    kv::shell::NEDITDIR = dir;
    o->Brw()->nColAct = 2;
    w::SetFocus(o->Brw()->hWnd);
    w::headless::PressKey(w::VK_RETURN);  // the editor of the last cell
    w::headless::RunUntilIdle();
    ASSERT_TRUE(o->Brw()->lEditNow);
    w::headless::PressKey(w::VK_RETURN);  // past it: a new record, its editor open
    w::headless::RunUntilIdle();
    ASSERT_EQ(x::WorkAreas().ByAlias(o->cAlias)->LastRec(), 2) << "a record appended past the last cell";
    ASSERT_TRUE(o->Brw()->lEditNow);
    w::headless::PressKey(w::VK_ESCAPE);
    w::headless::RunUntilIdle();
    EXPECT_EQ(x::WorkAreas().ByAlias(o->cAlias)->LastRec(), 1) << "left at once, it went";
    Close(o);
  }
  x::TWorkAreas areas;
  areas.Use(path, "RB", false, true, true, "DBFCDX");
  EXPECT_EQ(areas.Current()->LastRec(), 1);
}

// Reopening the table exclusively keeps what was in force: the index the index builder opened, the filter
// and the record.
// Korean text typed on a cell (double-byte characters as the input method delivers them) opens the editor
// and ends up whole in the field.
TEST_F(DbWindow, KoreanTypedOnACellIsWrittenWhole) {
  const std::string path = dir / "KT.DBF";
  MakeTable(path, "DBFCDX", kFive);
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  kv::shell::NEDITDIR = 1;
  w::SetFocus(o->Brw()->hWnd);
  w::headless::TypeChars(K("김하나"));
  w::headless::RunUntilIdle();
  ASSERT_TRUE(o->Brw()->lEditNow);
  w::headless::PressKey(w::VK_RETURN);
  w::headless::RunUntilIdle();
  Close(o);
  EXPECT_EQ(ReadBack(path, "DBFCDX")[0], K("김하나") + "|50|memo Dan");
}

// A table the user may only read (files of mode 444 in a folder of mode 555, opened by an ordinary user)
// opens in its window read-only: its records show, a filter and a copy into another folder work, and a cell
// edit, an appended record, Delete For and Zap each say that the table is read-only and change nothing.
TEST_F(DbWindow, AReadOnlyTableBrowsesFiltersAndCopiesButRefusesEveryChange) {
  const std::string folder = dir / "ro", out = dir / "out";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(out);
  const std::string path = folder + "/RO.DBF";
  MakeTable(path, "DBFCDX", kFive);
  std::vector<std::pair<std::string, std::string>> before;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    ::chmod(e.path().c_str(), 0444);
    before.push_back({e.path().string(), ReadAll(e.path())});
  }
  ::chmod(folder.c_str(), 0555);
  ::chmod(out.c_str(), 0777);
  ::chmod(dir.Path().c_str(), 0755);
  const std::optional<std::string> said = kv::test::AsOrdinaryUser([&] {
    std::string r;
    auto o = Open(path);
    if (!o || !o->oDbfWnd) return std::string("no window");
    x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
    r += std::string(wa->ReadOnly() ? "read-only " : "writable ") + std::to_string(wa->LastRec()) + " records|";
    // The window says so before anything is refused: its message bar and an item beside the record count.
    const TMsgItem* ro = o->oMsgBar ? o->oMsgBar->Item("RO") : nullptr;
    r += (o->oMsgBar ? o->oMsgBar->cMsgDef : std::string("no bar")) + " [" + (ro ? ro->cText : "") + "]|";
    w::script::TakeMessageBoxes();
    o->oFriend->EditFld(1);
    AppRec(*o);
    DELETEFOR(*o);
    ZAP(*o);
    for (const auto& b : w::script::TakeMessageBoxes()) r += b.text + "|";
    r += FILTER(*o, "AGE > 25") ? "filtered|" : "not filtered|";
    x::TScope all;
    const ops::TBulkResult copied = ops::CopyTo(*wa, out + "/COPY.DBF", 1, "", all);
    r += "copied " + std::to_string(copied.count) + "|";
    return r;
  });
  ::chmod(folder.c_str(), 0755);
  if (!said) GTEST_SKIP() << "could not become an ordinary user";
  const std::string refused = "The table is read-only: it can not be changed.|";
  EXPECT_EQ(*said, "read-only 5 records|Read-only table: it can be browsed, not changed [Read-only]|" + refused + refused +
                       refused + refused + "filtered|copied 3|");
  for (const auto& [file, bytes] : before) EXPECT_EQ(ReadAll(file), bytes) << file << " changed";
  EXPECT_EQ(ReadBack(out + "/COPY.DBF", "DBFCDX").size(), 3u);
}

// On a table the user may only read (files of mode 444, in a folder the user may not write and in one the
// user may), Index > Build says that the table is read-only and a window closed after its column widths
// changed says so too; nothing is written beside the table (no index, no heading file), and a window closed
// as it opened says nothing.
TEST_F(DbWindowDialogs, AReadOnlyTableGetsNoIndexAndNoHeadingFileAndSaysWhy) {
  for (const int mode : {0555, 0777}) {
    SCOPED_TRACE(mode == 0555 ? "folder not writable" : "folder writable");
    const std::string folder = dir / ("ro" + std::to_string(mode));
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/RO.DBF";
    MakeTable(path, "DBFCDX", kFive);
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      ::chmod(e.path().c_str(), 0444);
      before[e.path().string()] = ReadAll(e.path());
    }
    ::chmod(folder.c_str(), mode);
    ::chmod(dir.Path().c_str(), 0755);
    const std::optional<std::string> said = kv::test::AsOrdinaryUser([&] {
      std::string r;
      auto heard = [&r](const char* step) {
        r += std::string(step) + ":";
        for (const auto& b : w::script::TakeMessageBoxes()) r += " " + b.text;
        r += "|";
      };
      auto o = Open(path);
      if (!o || !o->oDbfWnd) return std::string("no window");
      w::script::TakeMessageBoxes();
      // Should the index dialog show, it is answered with a key and OK.
      w::headless::OnIdle([&] {
        w::HWND d = w::GetActiveWindow();
        if (!d || d == frame->hWnd || d == o->oDbfWnd->hWnd) return false;
        w::SetDlgItemText(d, 106, "AGE");
        w::SendMessage(d, w::WM_COMMAND, 1);
        return true;
      });
      r += BUILDINDEX(*o) ? "built|" : "not built|";
      w::headless::ClearIdleScripts();
      heard("index");
      Close(o);
      heard("closed as opened");
      o = Open(path);
      if (!o || !o->oDbfWnd) return r + "no window";
      o->Brw()->aColSizes[0] += 30;
      Close(o);
      heard("closed with a wider column");
      return r;
    });
    ::chmod(folder.c_str(), 0755);
    if (!said) GTEST_SKIP() << "could not become an ordinary user";
    const std::string refused = " The table is read-only: it can not be changed.";
    EXPECT_EQ(*said, "not built|index:" + refused + "|closed as opened:|closed with a wider column:" + refused + "|");
    std::vector<std::string> held, holds;
    for (const auto& [file, bytes] : before) held.push_back(std::filesystem::path(file).filename());
    for (const auto& e : std::filesystem::directory_iterator(folder)) holds.push_back(e.path().filename());
    std::sort(holds.begin(), holds.end());
    EXPECT_EQ(holds, held) << "nothing written beside the table";
    for (const auto& [file, bytes] : before) EXPECT_TRUE(ReadAll(file) == bytes) << file << " changed";
  }
}

// Values typed into a cell, per field type: what fits is stored; what does not fit (too wide, too many
// decimals, an impossible date, a text longer than the field) is refused with a message naming the field,
// the editor stays open with the text as the user sees it there (to be mended, or given up with Esc, which
// closes it) and the old value stays. Dates in the form korvex starts with.
TEST_F(DbWindow, TypedValuesThatDoNotFitAreRefusedAndTheOldValueKept) {
  const x::ScopedSettings keep;
  x::SetDateFormat("YYYY-MM-DD");
  x::Settings().century = true;
  const std::string path = dir / "TV.DBF";
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 5, 0}, {"AMT", 'N', 8, 2}, {"CNT", 'N', 8, 0}, {"DAY", 'D', 8, 0}},
              "DBFCDX");
  struct Case {
    const char* field;
    const char* typed;   // keys typed on the cell ("" : the cell emptied), then Enter
    const char* stored;  // the field's text afterwards
    char said;           // the refusal said: 'w' the value does not fit, 'd' no date, 0 none
    const char* kept;    // the text the editor keeps open after a refusal, blanks around it trimmed: the
                         // picture takes no more than the field holds (a character past it is refused)
  } cases[] = {
      {"AMT", "12345.67", "12345.67", 0, ""},
      {"AMT", "123456.78", "    1.50", 'w', "123456.78"},  // too wide: refused, never 12345.78
      {"AMT", "1.234", "    1.50", 'w', "1.23"},           // too many decimals: refused, never 1.24
      {"CNT", "123456789", "       7", 'w', "123456789"},
      {"CNT", "99999999", "99999999", 0, ""},
      {"DAY", "20260230", "20240131", 'd', "2026-02-30"},  // February 30th
      {"DAY", "02302026", "20240131", 'd', "0230-20-26"},  // typed month first: month 20
      {"DAY", "20241225", "20241225", 0, ""},
      {"NAME", "abcdefg", "Ann  ", 'w', "abcde"},        // longer than the field: refused, not cut
      {"NAME", "abcde", "abcde", 0, ""},
      {"AMT", "", "(no value)", 0, ""},                  // emptied: no value, never 0
      {"AMT", "0", "    0.00", 0, ""},                    // a typed 0 is the number 0
  };
  // The refusal in the interface's language.
  auto refusal = [](char said, const std::string& field) -> std::string {
    const bool ko = kv::shell::NOW_LANG == kv::shell::kLangKorean;
    if (said == 'd') return kv::sys::Utf8ToCp949(ko ? "날짜가 올바르지 않습니다: " : "Not a valid date: ") + field;
    return ko ? kv::sys::Utf8ToCp949("데이터 폭 오류: " + field + " 필드에 들어가지 않는 값입니다.")
              : "Data width error: " + field + " (the value does not fit the field).";
  };
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  kv::shell::NEDITDIR = 1;
  for (const int lang : {kv::shell::kLangEnglish, kv::shell::kLangKorean})
    for (const Case& c : cases) {
      kv::shell::NOW_LANG = lang;
      SCOPED_TRACE(std::string(c.field) + " typed " + c.typed + (lang == kv::shell::kLangKorean ? " (Korean)" : ""));
      {
        x::TWorkAreas areas;
        areas.Use(path, "MK", false, false, false, "DBFCDX");
        x::TWorkArea* wa = areas.Current();
        if (wa->LastRec() == 0) wa->AppendBlank();
        wa->GoTo(1);
        wa->FieldPutByName("NAME", Value::Char("Ann"));
        wa->FieldPutByName("AMT", x::VAL("1.50"));
        wa->FieldPutByName("CNT", Value::Int(7));
        wa->FieldPutByName("DAY", x::STOD("20240131"));
        areas.CloseAll();
      }
      auto o = Open(path);
      ASSERT_TRUE(o && o->oDbfWnd);
      x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
      o->Brw()->nColAct = wa->FieldPos(c.field);
      w::SetFocus(o->Brw()->hWnd);
      w::script::ResetMessageBoxes();
      if (*c.typed) {
        w::headless::TypeChars(c.typed);
      } else {
        w::headless::PressKey(w::VK_RETURN);
        w::headless::RunUntilIdle();
        ASSERT_TRUE(o->Brw()->lEditNow);
        o->Brw()->oEditGet->DeleteAll();
      }
      w::headless::RunUntilIdle();
      ASSERT_TRUE(o->Brw()->lEditNow);
      w::headless::PressKey(w::VK_RETURN);
      w::headless::RunUntilIdle();
      std::string said;
      for (const auto& b : w::script::TakeMessageBoxes()) said += b.text + "|";
      for (const auto& m : moments) said += m + "|";
      moments.clear();
      const auto b = o->Brw();
      EXPECT_EQ(b->lEditNow && b->oGet ? x::ALLTRIM(b->oGet->oGet.Buffer) : std::string(), c.kept);
      // Esc gives the refused text up: the editor closes (a window does not close under an open editor).
      w::headless::PressKey(w::VK_ESCAPE);
      w::headless::RunUntilIdle();
      EXPECT_FALSE(b->lEditNow);
      Close(o);
      x::TWorkAreas areas;
      areas.Use(path, "RB", false, true, true, "DBFCDX");
      const x::Value v = areas.Current()->FieldGetByName(c.field);
      std::string stored = v.IsDate() ? x::DTOS(v) : v.IsChar() ? v.Str() : x::STR(v, 8, std::string(c.field) == "AMT" ? 2 : 0);
      if (areas.Current()->FieldBlank(areas.Current()->FieldPos(c.field))) stored = "(no value)";
      areas.CloseAll();
      EXPECT_EQ(stored, c.stored);
      EXPECT_EQ(said, c.said ? refusal(c.said, c.field) + "|" : "");
    }
}

// The record grid's Delete asks before records go, one record too, saying how many when there are several;
// Enter (the default, No) deletes nothing.
TEST_F(DbWindow, DeletingSelectedRecordsAsksWithTheCountAndNoAsItsDefault) {
  const std::string path = dir / "DB.DBF";
  MakeTable(path, "DBFCDX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  w::script::ResetMessageBoxes();
  o->aBlockInfo = {4, 2};
  DELBLOCK(*o);
  o->aBlockInfo = {1};
  DELBLOCK(*o);
  auto boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Delete the selected records?\r\n(2 records)");
  EXPECT_EQ(boxes[1].text, "Delete this record ?");
  for (const auto& b : boxes) EXPECT_EQ(w::MessageBoxDefaultAnswer(b.type), w::IDNO) << b.text;
  EXPECT_EQ(x::WorkAreas().ByAlias(o->cAlias)->LastRec(), 5) << "No deletes nothing";
  w::script::AnswerMessageBox(w::IDYES);
  o->aBlockInfo = {4, 2};
  DELBLOCK(*o);
  Close(o);
  EXPECT_EQ(ReadBack(path, "DBFCDX"), (std::vector<std::string>{Row("Dan", 50), Row("Eve", 40), Row("Cy", 30)}));
}

// A block delete has the table alone only for its pack: the window holds it shared again afterwards. Beside
// another user's record lock the records are marked under their own locks, the one held stays, and the
// user is told how many were not deleted.
TEST_F(DbWindow, ABlockDeleteGivesTheTableBackAndTellsTheRecordsAnotherUserHolds) {
  const std::string path = dir / "BL.DBF";
  MakeTable(path, "DBFCDX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  w::script::ResetMessageBoxes();
  w::script::AnswerMessageBox(w::IDYES);
  o->aBlockInfo = {4, 2};
  DELBLOCK(*o);
  EXPECT_FALSE(o->lExclusive) << "shared again after the pack";
  EXPECT_EQ(x::WorkAreas().ByAlias(o->cAlias)->LastRec(), 3) << "packed";
  x::TWorkAreas other;
  ASSERT_NO_THROW(other.Use(path, "OTHER", true, true, false, "DBFCDX")) << "another user opens the table";
  other.Current()->GoTo(1);
  ASSERT_TRUE(other.Current()->RLock());
  (void)Boxes();
  w::script::AnswerMessageBox(w::IDYES);
  o->aBlockInfo = {1, 3};
  DELBLOCK(*o);
  const std::vector<std::string> said = Boxes();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[1], "1 record(s) locked by another user were not deleted.");
  EXPECT_FALSE(o->lExclusive);
  x::TWorkArea& theirs = *other.Current();
  theirs.GoTo(1);
  EXPECT_FALSE(theirs.Deleted()) << "the record held stays";
  theirs.GoTo(3);
  EXPECT_TRUE(theirs.Deleted());
  other.CloseAll();
  Close(o);
}

TEST_F(DbWindow, ExclusiveReopenKeepsTheIndexTheFilterAndTheRecord) {
  const std::string path = dir / "XI.DBF";
  MakeTable(path, "DBFNTX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
  x::TIndexCreate spec;
  spec.bag = dir / "XI_AGE.NTX";
  spec.key = "AGE";
  x::OrdCreate(*wa, spec);
  o->lIsIndexed = true;
  o->cIdxFile = spec.bag;
  wa->SetFilter("AGE > 15");
  wa->GoTo(3);
  ASSERT_TRUE(EXCLUSIVE(*o));
  wa = x::WorkAreas().ByAlias(o->cAlias);
  ASSERT_TRUE(wa);
  EXPECT_FALSE(wa->Shared());
  EXPECT_EQ(wa->FilterText(), "AGE > 15");
  EXPECT_EQ(x::OrdBagName(*wa), spec.bag);
  EXPECT_EQ(wa->RecNo(), 3);
  std::vector<std::string> names;
  for (wa->GoTop(); !wa->Eof(); wa->Skip(1)) names.push_back(x::ALLTRIM(wa->FieldGetByName("NAME").Str()));
  EXPECT_EQ(names, (std::vector<std::string>{"bob", "Cy", "Eve", "Dan"})) << "in AGE order, AGE > 15 only";
  Close(o);
}

TEST_F(DbWindow, ExclusiveUseRefusedWhileAnotherUserHasTheTable) {
  const std::string path = dir / "X.DBF";
  MakeTable(path, "DBFCDX", kFive);
  const std::string before = ReadAll(path);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::TWorkAreas other;
  other.Use(path, "OTHER", false, true, false, "DBFCDX");
  EXPECT_FALSE(ZAP(*o, false));
  EXPECT_FALSE(SORTTABLE(*o, "AGE", 1));
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], path + " can not open exclusively\r\nAnother window or another user has the table open.\r\n"
                      "Try again when it has been closed there.");
  EXPECT_FALSE(o->lExclusive);
  ASSERT_TRUE(x::WorkAreas().ByAlias(o->cAlias)) << "the table stays open shared";
  other.CloseAll();
  Close(o);
  EXPECT_EQ(ReadAll(path), before);
}

TEST_F(DbWindow, HeadingFileRoundTripThroughTheWindow) {
  const std::string path = dir / "H.DBF";
  MakeTable(path, "DBFCDX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  Close(o);
  EXPECT_FALSE(std::filesystem::exists(dir / "H.DBH")) << "nothing changed, nothing written";

  o = Open(path);
  auto b = o->Brw();
  ASSERT_EQ(b->ColCount(), 4) << "three fields and the empty last column";
  b->aColumns[0]->cHeading = K("이름");
  b->aColSizes[0] = 123;
  b->SwitchCols(1, 2);
  Close(o);
  const std::string dbh = ReadAll(dir / "H.DBH");
  EXPECT_EQ(dbh.substr(0, 13), "Korvex File \x1a");
  EXPECT_NE(dbh.find(K("이름") + "\x03" "123\x03 \x03NAME\r\n"), std::string::npos) << dbh;

  o = Open(path);
  b = o->Brw();
  EXPECT_EQ(b->aColumns[0]->cHeading, "AGE");
  EXPECT_EQ(b->aColumns[1]->cHeading, K("이름"));
  EXPECT_EQ(b->aColSizes[1], 123);
  EXPECT_EQ(o->oFriend->FieldOf(1), "AGE");
  EXPECT_EQ(o->oFriend->FieldOf(2), "NAME");
  x::WorkAreas().ByAlias(o->cAlias)->GoTo(2);
  EXPECT_EQ(x::ALLTRIM(b->aColumns[1]->Get().Str()), "bob") << "the moved column shows its own field";
  // The field dictionary keeps the heading with its field.
  {
    x::TWorkAreas areas;
    areas.Use(dir / "prog" + "/" + o->cAlias + ".HDF", "HD", false, true, true);
    x::TWorkArea* hd = areas.Current();
    hd->GoTo(1);
    EXPECT_EQ(x::ALLTRIM(hd->FieldGetByName("NAME").Str()), "NAME");
    EXPECT_EQ(x::ALLTRIM(hd->FieldGetByName("LABEL").Str()), K("이름"));
  }
  Close(o);
}

// Locate searches from the current record (the next one when the current one meets the condition) to the
// end, without coming round to the top; a search that ends without a match keeps the record and says so,
// adding that it searched from the current record when records above it went unsearched.
TEST_F(DbWindow, LocateRunsFromTheCurrentRecordToTheEndAndSaysWhenNothingIsFound) {
  const std::string path = dir / "LO.DBF";
  MakeTable(path, "DBFCDX", kFive);  // Dan 50, bob 20, Eve 40, Al 10, Cy 30
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
  const std::string none = "No records found meeting the condition";
  const std::string below = none + "\r\n(searched from the current record to the end)";
  struct Case {
    int from;
    const char* cond;
    int at;  // the record found, 0: none
    std::string said;
  } cases[] = {
      {3, "AGE < 25", 4, ""},      // bob (2) is above: not come round to
      {1, "AGE > 45", 0, below},   // only the current record meets
      {5, "AGE = 20", 0, below},
      {1, "AGE > 99", 0, none},    // the whole table searched
      {2, "AGE > 25", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cond);
    wa->GoTo(c.from);
    moments.clear();
    EXPECT_EQ(LOCATE(*o, false, c.cond), c.at != 0);
    EXPECT_EQ(wa->RecNo(), c.at ? c.at : c.from);
    EXPECT_EQ(moments, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
  }
  kv::shell::NOW_LANG = kv::shell::kLangKorean;
  wa->GoTo(5);
  moments.clear();
  EXPECT_FALSE(LOCATE(*o, false, "AGE = 20"));
  EXPECT_EQ(moments, std::vector<std::string>{K("조건에 맞는 자료가 없습니다.\r\n(현재 레코드부터 끝까지 찾음)")});
  kv::shell::NOW_LANG = kv::shell::kLangEnglish;
  Close(o);
}

TEST_F(DbWindow, LocateAndFilterWithKoreanValues) {
  const std::string path = dir / "KO.DBF";
  MakeTable(path, "DBFCDX", {{K("김철수"), 31}, {K("이영희"), 25}, {K("박민수"), 40}, {K("이순신"), 52}});
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);

  EXPECT_TRUE(LOCATE(*o, false, "NAME = '" + K("이") + "'"));
  EXPECT_EQ(wa->RecNo(), 2);
  EXPECT_TRUE(LOCATE(*o, true)) << "continue finds the next one";
  EXPECT_EQ(wa->RecNo(), 4);
  EXPECT_FALSE(LOCATE(*o, true)) << "no third one";
  EXPECT_EQ(wa->RecNo(), 4) << "the record pointer is restored";
  EXPECT_EQ(moments, std::vector<std::string>{
                         "No records found meeting the condition\r\n(searched from the current record to the end)"});
  EXPECT_FALSE(LOCATE(*o, true)) << "the condition was forgotten";
  EXPECT_FALSE(LOCATE(*o, false, "NAME +"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"NAME +\r\nNot a valid expression"});

  moments.clear();
  EXPECT_TRUE(FILTER(*o, "NAME = '" + K("이") + "'"));
  EXPECT_TRUE(o->lFiltered);
  ASSERT_TRUE(o->oMsgBar->Item("FILTER"));
  EXPECT_EQ(o->oMsgBar->Item("FILTER")->cText, "Filtered");
  std::vector<long long> seen;
  for (wa->GoTop(); !wa->Eof(); wa->Skip(1)) seen.push_back(wa->RecNo());
  EXPECT_EQ(seen, (std::vector<long long>{2, 4}));
  AppRec(*o);
  EXPECT_EQ(Boxes(), std::vector<std::string>{K("선택 상태에서는 추가 할수 없습니다.")}) << "no append while filtered";
  FILTEROFF(*o);
  EXPECT_FALSE(o->oMsgBar->Item("FILTER"));
  EXPECT_EQ(wa->FilterText(), "");

  EXPECT_FALSE(FILTER(*o, "NAME = '" + K("최") + "'"));
  EXPECT_EQ(moments, std::vector<std::string>{"No records found meeting the condition"});
  EXPECT_EQ(wa->FilterText(), "") << "a filter matching nothing is cleared";
  EXPECT_FALSE(o->oMsgBar->Item("FILTER"));
  Close(o);
}

// The message bar's idle text is in the interface language: no English words in Korean, no Hangul in English;
// the database window's and the record window's alike.
TEST_F(DbWindow, TheMessageBarSpeaksTheInterfaceLanguage) {
  const std::string path = dir / "M.DBF";
  MakeTable(path, "DBFNTX", kFive);
  for (int lang : {kv::shell::kLangKorean, kv::shell::kLangEnglish}) {
    kv::shell::NOW_LANG = lang;
    auto o = Open(path);
    ASSERT_TRUE(o && o->oMsgBar);
    std::vector<std::string> idle = {kv::sys::Cp949ToUtf8(o->oMsgBar->cMsgDef)};
    bool read = false;
    w::headless::OnIdle([&] {
      auto r = ACTIVERECEDIT();
      if (!r || read) return false;
      if (const auto bar = kv::classes::MSGBAROF(r->oWnd)) idle.push_back(kv::sys::Cp949ToUtf8(bar->cMsgDef));
      read = true;
      r->Discard();
      return true;
    });
    EXPECT_FALSE(EditRec(*o));
    w::headless::ClearIdleScripts();
    Close(o);
    EXPECT_EQ(idle.size(), 2u);
    for (const std::string& t : idle) {
      const auto has = [&](auto pred) { return std::any_of(t.begin(), t.end(), pred); };
      const bool latin = has([](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
      const bool other = has([](char c) { return static_cast<unsigned char>(c) >= 0x80; });
      if (lang == kv::shell::kLangKorean) EXPECT_FALSE(latin) << t;
      else EXPECT_FALSE(other) << t;
    }
  }
  kv::shell::NOW_LANG = kv::shell::kLangEnglish;
}

TEST_F(DbWindow, JumpRefusesNumbersOutOfRangeAndWhileFiltered) {
  const std::string path = dir / "J.DBF";
  MakeTable(path, "DBFNTX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
  EXPECT_TRUE(JUMPTOREC(*o, 3, 4));
  EXPECT_EQ(wa->RecNo(), 4);
  EXPECT_EQ(o->oMsgBar->Item("REC")->cText, "4/5");
  for (long long n : {0LL, 6LL}) {
    EXPECT_FALSE(JUMPTOREC(*o, 3, n));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Maximum Record No.: 5"});
  }
  EXPECT_TRUE(JUMPTOREC(*o, 1, 0));
  EXPECT_EQ(wa->RecNo(), 1);
  ASSERT_TRUE(FILTER(*o, "AGE > 25"));
  EXPECT_FALSE(JUMPTOREC(*o, 3, 2));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Not available in filtered or indexed mode"});
  Close(o);
}

TEST_F(DbWindow, DamagedTablesOpenNoWindowAndStayAsTheyWere) {
  struct Case {
    const char* what;
    std::function<void(const std::string& base)> damage;
  };
  const std::vector<Case> cases = {
      {"a record count beyond the file",
       [](const std::string& base) {
         std::string b = ReadAll(base + ".DBF");
         b[4] = 99;
         WriteAll(base + ".DBF", b);
       }},
      {"a memo file cut short",
       [](const std::string& base) { WriteAll(base + ".FPT", "xx"); }},
      {"a structural index of garbage",
       [](const std::string& base) { WriteAll(base + ".CDX", std::string(1024, '\x5a')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = dir / ("D" + std::to_string(&c - cases.data()));
    MakeTable(base + ".DBF", "DBFCDX", kFive, true);
    c.damage(base);
    std::vector<std::pair<std::string, std::string>> before;
    for (const char* ext : {".DBF", ".FPT", ".CDX"}) before.emplace_back(ext, ReadAll(base + ext));
    auto o = Open(base + ".DBF");
    EXPECT_TRUE(!o || !o->oDbfWnd) << "no window";
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << "the runtime's error is shown";
    EXPECT_NE(boxes[0].find(base), std::string::npos) << boxes[0];
    for (const auto& [ext, bytes] : before) EXPECT_EQ(ReadAll(base + ext), bytes) << ext << " unchanged";
    EXPECT_EQ(x::WorkAreas().ByAlias("D" + std::to_string(&c - cases.data())), nullptr);
  }
}

TEST_F(DbWindow, TheWizardsScratchTableIsSavedOrDeletedAtClosing) {
  struct Case {
    const char* what;
    std::vector<int> answers;              // the boxes' answers in order
    std::optional<std::string> saveAs;     // the save dialog's answer (nothing: cancelled)
    bool scratchStays, copied;
  };
  const std::vector<Case> cases = {
      {"not saved", {w::IDNO}, std::nullopt, false, false},
      {"saved under a new name", {w::IDYES}, "NEW", false, true},
      {"saved over an existing file after the question", {w::IDYES, w::IDYES}, "OLD.DBF", false, true},
      {"overwrite refused: not saved", {w::IDYES, w::IDNO}, "OLD.DBF", false, false},
      {"save dialog cancelled", {w::IDYES}, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string scratch = dir / "DATA001.DBF";
    MakeTable(scratch, "DBFCDX", kFive);
    WriteAll(dir / "OLD.DBF", "old");
    std::filesystem::remove(dir / "NEW.dbf");
    auto o = Open(scratch);
    ASSERT_TRUE(o && o->oDbfWnd);
    o->lFromWizard = true;
    for (int a : c.answers) w::script::AnswerMessageBox(a);
    w::script::AnswerFileDialog(c.saveAs ? std::optional<std::string>(dir / *c.saveAs) : std::nullopt);
    Close(o);
    auto boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], "Save contents of data table?");
    if (c.answers.size() == 2) {
      EXPECT_EQ(boxes[1], dir / "OLD.DBF" + " already exists!\r\nOverwrite?");
    }
    EXPECT_EQ(std::filesystem::exists(scratch), c.scratchStays);
    if (c.copied) {
      const std::string target = c.saveAs == "NEW" ? dir / "NEW.dbf" : dir / "OLD.DBF";
      EXPECT_EQ(ReadBack(target, "DBFCDX").size(), 5u);
    } else {
      EXPECT_EQ(ReadAll(dir / "OLD.DBF"), "old");
    }
    w::script::ResetCommonDialogs();
  }
}

TEST_F(DbWindowDialogs, RecordWindowWritesOnlyOnSaveAndUnderTheLock) {
  const std::string path = dir / "R.DBF";
  MakeTable(path, "DBFCDX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::WorkAreas().ByAlias(o->cAlias)->GoTo(2);
  // The record window's script: type a name into the first row's value, then the next step.
  std::vector<std::function<bool(TRecordEdit&)>> steps;
  size_t next = 0;
  std::vector<std::string> titles;
  w::headless::OnIdle([&] {
    auto r = ACTIVERECEDIT();
    if (!r || next >= steps.size()) return false;
    titles.push_back(r->oWnd->GetText());
    return steps[next++](*r);
  });
  auto typeName = [](TRecordEdit& r, const char* text) { TypeInRow(r, 1, text); };
  // Discard: nothing is written. The first column shows each field's type as a picture.
  steps.push_back([&](TRecordEdit& r) {
    EXPECT_TRUE(r.oList->aColumns[0]->lBitMap);
    for (const auto& row : r.oList->aArray) EXPECT_TRUE(row[0].IsNum() && row[0].Num() != 0) << row[1].Str();
    typeName(r, "Gone");
    r.Discard();
    return true;
  });
  EXPECT_FALSE(EditRec(*o));
  // Save while another user holds the record: nothing is written and the window stays; then Continue.
  x::TWorkAreas other;
  other.Use(path, "OTHER", false, true, false, "DBFCDX");
  other.Current()->GoTo(2);
  ASSERT_TRUE(other.Current()->RLock());
  steps.push_back([&](TRecordEdit& r) {
    typeName(r, "Kim");
    EXPECT_FALSE(r.Save());
    EXPECT_TRUE(w::IsWindow(r.oWnd->hWnd));
    other.Current()->Unlock();
    EXPECT_TRUE(r.Save(true));
    return true;
  });
  EXPECT_TRUE(EditRec(*o)) << "Continue";
  w::headless::ClearIdleScripts();
  other.CloseAll();
  EXPECT_EQ(next, 2u);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], "Record: R  No.: 2");
  EXPECT_EQ(moments, std::vector<std::string>{"Record lock error"});
  Close(o);
  const auto rows = ReadBack(path, "DBFCDX");
  EXPECT_EQ(rows[1], "Kim|20|memo bob");
  EXPECT_EQ(rows[0], Row("Dan", 50));
}

// Closing the record window (Esc, the close box) with a value typed asks whether to save it: Cancel keeps
// the window and the typing, No discards, Yes (the default) writes the record; unchanged, it just closes.
TEST_F(DbWindowDialogs, ClosingAChangedRecordWindowAsksWhetherToSave) {
  const std::string path = dir / "Q.DBF";
  MakeTable(path, "DBFCDX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::WorkAreas().ByAlias(o->cAlias)->GoTo(2);
  std::function<void(TRecordEdit&)> step;
  OnRecordWindow(step);
  auto typeName = [](TRecordEdit& r, const char* text) { TypeInRow(r, 1, text); };
  auto closeBox = [](TRecordEdit& r) { w::SendMessage(r.oWnd->hWnd, w::WM_SYSCOMMAND, w::SC_CLOSE, 0); };
  auto esc = [](TRecordEdit& r) { r.oList->bKeyDown(w::VK_ESCAPE, 0); };
  w::script::ResetMessageBoxes();
  step = closeBox;
  EXPECT_FALSE(EditRec(*o));
  EXPECT_TRUE(w::script::TakeMessageBoxes().empty()) << "nothing typed, nothing asked";
  step = [&](TRecordEdit& r) {
    typeName(r, "Kim");
    w::script::AnswerMessageBox(w::IDCANCEL);
    esc(r);
    EXPECT_TRUE(w::IsWindow(r.oWnd->hWnd)) << "Cancel keeps the window";
    w::script::AnswerMessageBox(w::IDNO);
    closeBox(r);
  };
  EXPECT_FALSE(EditRec(*o));
  step = [&](TRecordEdit& r) {
    typeName(r, "Lee");
    closeBox(r);  // answered by its default
  };
  EXPECT_FALSE(EditRec(*o));
  w::headless::ClearIdleScripts();
  const auto boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  for (const auto& b : boxes) EXPECT_EQ(b.text, "The text has been changed.\r\nSave the changes?");
  EXPECT_EQ(w::MessageBoxDefaultAnswer(boxes[2].type), w::IDYES);
  Close(o);
  EXPECT_EQ(ReadBack(path, "DBFCDX")[1], "Lee|20|memo bob");
}

// In the record window too a value that does not fit its field is refused at once, naming the field (an
// impossible date, a number too wide): Enter on it leaves the editor open on the text as typed, Esc gives it
// up, and Save writes the record with the old values.
TEST_F(DbWindow, TheRecordWindowRefusesValuesThatDoNotFit) {
  const x::ScopedSettings keep;
  x::SetDateFormat("YYYY-MM-DD");
  x::Settings().century = true;
  const std::string path = dir / "RV.DBF";
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"AMT", 'N', 8, 2}, {"DAY", 'D', 8, 0}}, "DBFCDX");
  {
    x::TWorkAreas areas;
    areas.Use(path, "MK", false, false, false, "DBFCDX");
    areas.Current()->AppendBlank();
    areas.Current()->FieldPutByName("AMT", x::VAL("1.50"));
    areas.Current()->FieldPutByName("DAY", x::STOD("20240131"));
    areas.CloseAll();
  }
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  std::function<void(TRecordEdit&)> step;
  OnRecordWindow(step);
  const auto type = TypeInRow;
  w::script::ResetMessageBoxes();
  std::vector<std::string> kept;
  step = [&](TRecordEdit& r) {
    // Enter pressed in the row's editor, as the user does.
    for (const auto& [row, text] : {std::pair{1, "123456.78"}, std::pair{2, "20240230"}}) {
      r.EditRow(row);
      r.oList->oEditGet->DeleteAll();
      for (const char* c = text; *c; ++c) r.oList->oEditGet->Insert(std::string(1, *c));
      r.oList->oGet->KeyDown(w::VK_RETURN, 0);
      kept.push_back(r.oList->lEditNow ? x::ALLTRIM(r.oList->oGet->oGet.Buffer) : std::string("(closed)"));
      r.oList->oGet->KeyDown(w::VK_ESCAPE, 0);
      kept.push_back(r.oList->lEditNow ? std::string("(open)") : std::string("(closed)"));
    }
    // Taken as a click elsewhere takes them.
    type(r, 1, "123456.78");
    type(r, 2, "20240230");
    r.Save(false);
  };
  EXPECT_FALSE(EditRec(*o));
  w::headless::ClearIdleScripts();
  EXPECT_EQ(kept, (std::vector<std::string>{"123456.78", "(closed)", "2024-02-30", "(closed)"}));
  std::string said;
  for (const auto& b : w::script::TakeMessageBoxes()) said += b.text + "|";
  EXPECT_EQ(said, "Data width error: AMT (the value does not fit the field).|Not a valid date: DAY|"
                  "Data width error: AMT (the value does not fit the field).|Not a valid date: DAY|");
  Close(o);
  x::TWorkAreas areas;
  areas.Use(path, "RB", false, true, true, "DBFCDX");
  EXPECT_EQ(x::STR(areas.Current()->FieldGetByName("AMT"), 8, 2), "    1.50");
  EXPECT_EQ(x::DTOS(areas.Current()->FieldGetByName("DAY")), "20240131");
  areas.CloseAll();
}

// Ctrl+F4 closes the record window (its own loop passed the key by), and while the window's editor holds a text
// the field can not hold, a close takes the text as Enter does: the refusal said again and the window stays with
// the text to be mended; nothing is stored. After Esc, Ctrl+F4 closes it.
TEST_F(DbWindow, TheRecordWindowAskedToCloseOverARefusedTextSaysTheRefusalAndStays) {
  const std::string path = dir / "RC.DBF";
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"AMT", 'N', 8, 2}}, "DBFCDX");
  {
    x::TWorkAreas areas;
    areas.Use(path, "MK", false, false, false, "DBFCDX");
    areas.Current()->AppendBlank();
    areas.Current()->FieldPutByName("AMT", x::VAL("1.50"));
    areas.CloseAll();
  }
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  // The frame is the program's window, whose MDI keys every loop takes.
  const w::HWND app = kv::classes::GETWNDAPP();
  kv::classes::SETWNDAPP(frame->hWnd);
  std::function<void(TRecordEdit&)> step;
  OnRecordWindow(step);
  w::script::ResetMessageBoxes();
  std::vector<std::string> seen;
  step = [&](TRecordEdit& r) {
    r.EditRow(1);
    for (const char* c = "123456.78"; *c; ++c) r.oList->oEditGet->Insert(std::string(1, *c));
    r.oList->oGet->KeyDown(w::VK_RETURN, 0);
    // Ctrl+F4 as the window's loop reads it, then what it left.
    w::headless::PressKeyWith(w::VK_CONTROL, w::VK_F4);
    step = [&](TRecordEdit& r) {
      seen.push_back(r.oList->lEditNow ? x::ALLTRIM(r.oList->oGet->oGet.Buffer) : std::string("(closed)"));
      if (r.oList->lEditNow) r.oList->oGet->KeyDown(w::VK_ESCAPE, 0);
      w::headless::PressKeyWith(w::VK_CONTROL, w::VK_F4);
    };
    OnRecordWindow(step);
  };
  EXPECT_FALSE(EditRec(*o));
  w::headless::ClearIdleScripts();
  kv::classes::SETWNDAPP(app);
  EXPECT_EQ(seen, std::vector<std::string>{"123456.78"});
  std::string said;
  for (const auto& b : w::script::TakeMessageBoxes()) said += b.text + "|";
  EXPECT_EQ(said, "Data width error: AMT (the value does not fit the field).|"
                  "Data width error: AMT (the value does not fit the field).|");
  EXPECT_EQ(ACTIVERECEDIT(), nullptr) << "closed after Esc";
  Close(o);
  x::TWorkAreas areas;
  areas.Use(path, "RB", false, true, true, "DBFCDX");
  EXPECT_EQ(x::STR(areas.Current()->FieldGetByName("AMT"), 8, 2), "    1.50");
  areas.CloseAll();
}

// A number left without a value stays blank and a typed 0 is 0, in the grid and in the record window: a
// cell emptied in its editor, and a blank cell confirmed as it was, store no value (the editor hands over 0
// for both); a field the record window saves untouched keeps its blank.
TEST_F(DbWindow, AnEmptiedNumberStaysBlankAndATypedZeroIsZero) {
  const std::string path = dir / "BZ.DBF";
  auto make = [&] {
    x::DbCreate(path, std::vector<x::TFieldSpec>{{"A", 'N', 5, 0}, {"B", 'N', 6, 2}, {"C", 'N', 4, 0}}, "DBFCDX");
    x::TWorkAreas areas;
    areas.Use(path, "MK", false, false, false, "DBFCDX");
    areas.Current()->AppendBlank();
    areas.Current()->FieldPutByName("A", Value::Int(7));
    areas.Current()->FieldPutByName("B", x::VAL("1.50"));  // C stays blank
    areas.CloseAll();
  };
  auto stored = [&] {  // each field as stored: its text, or "_" for no value
    x::TWorkAreas areas;
    areas.Use(path, "RB", false, true, true, "DBFCDX");
    x::TWorkArea* wa = areas.Current();
    std::string out;
    for (int i = 1; i <= 3; ++i) {
      std::string_view b;
      char t;
      out += (i > 1 ? "|" : "") + (wa->FieldBlank(i) ? std::string("_") : (wa->FieldBytes(i, b, t), x::ALLTRIM(b)));
    }
    areas.CloseAll();
    return out;
  };
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  kv::shell::NEDITDIR = 1;
  {
    // The grid shows the blank C empty and the values as they are, with a missing-value code other than 0.
    const double code = kv::shell::SYS_MIS;
    kv::shell::SYS_MIS = -99;
    make();
    auto o = Open(path);
    ASSERT_TRUE(o && o->oDbfWnd);
    std::string shown;
    for (int c = 1; c <= 3; ++c) shown += x::ALLTRIM(o->Brw()->CellTextOf(c)) + "|";
    EXPECT_EQ(shown, "7|1.50||");
    Close(o);
    kv::shell::SYS_MIS = code;
  }
  struct Case {
    const char* field;
    const char* typed;  // nullptr: Enter on the cell, nothing typed; "": the cell emptied
    const char* stored;
  } cases[] = {
      {"A", "", "_|1.50|_"},
      {"B", "", "7|_|_"},
      {"A", "0", "0|1.50|_"},
      {"C", "0", "7|1.50|0"},
      {"C", nullptr, "7|1.50|_"},
      {"A", nullptr, "7|1.50|_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " typed " + (c.typed ? c.typed : "nothing"));
    make();
    auto o = Open(path);
    ASSERT_TRUE(o && o->oDbfWnd);
    o->Brw()->nColAct = x::WorkAreas().ByAlias(o->cAlias)->FieldPos(c.field);
    w::SetFocus(o->Brw()->hWnd);
    w::headless::PressKey(w::VK_RETURN);
    w::headless::RunUntilIdle();
    ASSERT_TRUE(o->Brw()->lEditNow);
    if (c.typed) {
      o->Brw()->oEditGet->DeleteAll();
      for (const char* k = c.typed; *k; ++k) o->Brw()->oEditGet->Insert(std::string(1, *k));
    }
    w::headless::PressKey(w::VK_RETURN);
    w::headless::RunUntilIdle();
    Close(o);
    EXPECT_EQ(stored(), c.stored);
  }
  // The record window: A emptied, B given 0, C left alone; Save.
  make();
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  std::function<void(TRecordEdit&)> step;
  OnRecordWindow(step);
  std::string shown;
  step = [&](TRecordEdit& r) {
    TypeInRow(r, 1, "");
    TypeInRow(r, 2, "0");
    for (const auto& row : r.oList->aArray) shown += x::ALLTRIM(row[2].Str()) + "|";
    r.Save(false);
  };
  EXPECT_FALSE(EditRec(*o));
  w::headless::ClearIdleScripts();
  EXPECT_EQ(shown, "|0.00||") << "a value-less number shows blank";
  Close(o);
  EXPECT_EQ(stored(), "_|0.00|_");
}

// A record copied (Edit > Copy, or the grid's selected rows) and pasted over another brings its numbers
// without a value as no value, never 0, and its zeros as 0; the clipboard text has an empty cell for them.
TEST_F(DbWindow, CopiedRecordsPasteTheirBlankNumbersBlank) {
  const std::string path = dir / "CP.DBF";
  auto stored = [&](int64_t rec) {  // the fields of a record: "_" for no value
    x::TWorkAreas areas;
    areas.Use(path, "RB", false, true, true, "DBFCDX");
    x::TWorkArea* wa = areas.Current();
    wa->GoTo(rec);
    std::string out;
    for (int i = 1; i <= 3; ++i)
      out += (i > 1 ? "|" : "") + (wa->FieldBlank(i) ? std::string("_") : x::ALLTRIM(x::STR(wa->FieldGet(i))));
    areas.CloseAll();
    return out;
  };
  for (const bool block : {false, true}) {
    SCOPED_TRACE(block ? "selected rows" : "Edit > Copy");
    x::DbCreate(path, std::vector<x::TFieldSpec>{{"A", 'N', 5, 0}, {"B", 'N', 6, 2}, {"C", 'N', 4, 0}}, "DBFCDX");
    {
      x::TWorkAreas areas;
      areas.Use(path, "MK", false, false, false, "DBFCDX");
      x::TWorkArea* wa = areas.Current();
      wa->AppendBlank();
      wa->FieldPut(1, Value::Int(7));
      wa->FieldPut(2, x::VAL("1.50"));
      wa->FieldPut(3, Value::Int(5));
      wa->AppendBlank();  // A and C without a value
      wa->FieldPut(2, Value::Int(0));
      areas.CloseAll();
    }
    auto o = Open(path);
    ASSERT_TRUE(o && o->oDbfWnd);
    x::WorkAreas().ByAlias(o->cAlias)->GoTo(2);
    block ? COPYBLOCK(*o) : COPYREC(*o);
    x::WorkAreas().ByAlias(o->cAlias)->GoTo(1);
    block ? PASTEBLOCK(*o) : (void)PASTEREC(*o);
    if (!block) {
      kv::classes::TClipBoard clip(o->oDbfWnd->hWnd);
      ASSERT_TRUE(clip.Open());
      EXPECT_EQ(clip.GetText().value_or("(no text)"), "\t0.00\t");
      clip.Close();
    }
    Close(o);
    EXPECT_EQ(stored(1), "_|0.00|_");
  }
}

// Edit > Copy puts a record on the clipboard as a spreadsheet takes it: an empty date is an empty cell (not
// "  /  /  "), a name goes without the blanks that pad its field, its leading blanks stay.
TEST_F(DbWindow, EditCopyGivesAnEmptyDateAsAnEmptyCellAndNamesWithoutPadding) {
  const std::string path = dir / "CD.DBF";
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 8, 0}, {"DAY", 'D', 8, 0}, {"N", 'N', 4, 0}}, "DBFCDX");
  {
    x::TWorkAreas areas;
    areas.Use(path, "MK", false, false, false, "DBFCDX");
    x::TWorkArea* wa = areas.Current();
    wa->AppendBlank();
    wa->FieldPut(1, Value::Char(" Ann"));
    wa->FieldPut(3, Value::Int(3));
    areas.CloseAll();
  }
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::WorkAreas().ByAlias(o->cAlias)->GoTo(1);
  COPYREC(*o);
  kv::classes::TClipBoard clip(o->oDbfWnd->hWnd);
  ASSERT_TRUE(clip.Open());
  EXPECT_EQ(clip.GetText().value_or("(no text)"), " Ann\t\t3");
  clip.Close();
  Close(o);
}

// The record window's Print hands the rows as shown (an edit not yet saved included) to the installed record
// printer; without one it says that printing is not available.
TEST_F(DbWindow, RecordWindowPrintsItsRowsOrSaysWhyNot) {
  const std::string path = dir / "P.DBF";
  MakeTable(path, "DBFCDX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::WorkAreas().ByAlias(o->cAlias)->GoTo(3);
  std::vector<std::string> headings, values, tables;
  std::vector<long long> recs;
  int printed = 0;
  bool done = false;
  w::headless::OnIdle([&] {
    auto r = ACTIVERECEDIT();
    if (!r || done) return false;
    r->EditRow(1);
    r->oList->oEditGet->DeleteAll();
    for (const char c : std::string("Zed")) r->oList->oEditGet->Insert(std::string(1, c));
    r->oList->EditKey(13);
    SETRECORDPRINTER(nullptr);
    r->Print();
    SETRECORDPRINTER([&](const std::vector<std::string>& h, const std::vector<x::Value>& v, const std::string& t,
                         long long n) {
      ++printed;
      headings = h;
      for (const x::Value& e : v) values.push_back(x::TRIM(e.Str()));
      tables.push_back(t);
      recs.push_back(n);
    });
    r->Print();
    SETRECORDPRINTER(nullptr);
    r->Discard();
    done = true;
    return true;
  });
  EXPECT_FALSE(EditRec(*o));
  w::headless::ClearIdleScripts();
  const auto boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Printing is not available in this program.");
  ASSERT_EQ(printed, 1);
  EXPECT_EQ(tables, std::vector<std::string>{"P"});
  EXPECT_EQ(recs, std::vector<long long>{3});
  ASSERT_GE(headings.size(), 2u);
  ASSERT_EQ(values.size(), headings.size());
  EXPECT_EQ(values[0], "Zed");
  EXPECT_EQ(values[1], "40");
  Close(o);
}

// The sort and jump dialogs from the resource file, answered as a user would.
TEST_F(DbWindowDialogs, SortAndJumpDialogs) {
  const std::string path = dir / "S.DBF";
  MakeTable(path, "DBFNTX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  // DLG_SORT: the second field (AGE), descending.
  std::vector<std::function<void(w::HWND)>> answers = {
      [](w::HWND d) {
        w::SendMessage(w::GetDlgItem(d, 101), w::LB_SETCURSEL, 1);
        w::SendMessage(w::GetDlgItem(d, 102), w::BM_SETCHECK, w::BST_UNCHECKED);
        w::SendMessage(w::GetDlgItem(d, 103), w::BM_SETCHECK, w::BST_CHECKED);
      },
      [](w::HWND d) {
        EXPECT_EQ(w::GetWindowText(d), "Jump to...");
        EXPECT_EQ(w::GetDlgItemText(d, 104), "1") << "the current record is preset";
        EXPECT_EQ(w::GetFocus(), w::GetDlgItem(d, 104)) << "the record number takes the typing";
        w::SetDlgItemText(d, 104, "4");
      }};
  size_t next = 0;
  w::headless::OnIdle([&] {
    w::HWND d = w::GetActiveWindow();
    if (!d || next >= answers.size() || d == frame->hWnd || d == o->oDbfWnd->hWnd) return false;
    answers[next++](d);
    w::SendMessage(d, w::WM_COMMAND, 1);
    return true;
  });
  DBSORT(*o);
  JUMPTO(*o);
  w::headless::ClearIdleScripts();
  EXPECT_EQ(next, 2u);
  EXPECT_EQ(x::WorkAreas().ByAlias(o->cAlias)->RecNo(), 4);
  Close(o);
  EXPECT_EQ(ReadBack(path, "DBFNTX"),
            (std::vector<std::string>{Row("Dan", 50), Row("Eve", 40), Row("Cy", 30), Row("bob", 20), Row("Al", 10)}));
}

// Field > New Field, Data > Z score and the context menu's Delete > Column through their dialogs from the
// resource file: each rebuild closes the window, and the table shown again has the new structure with
// every record and memo, its index agreeing. A bad name is refused with its message, the dialog staying.
TEST_F(DbWindowDialogs, FieldDialogsRebuildTheTableAndShowItAgain) {
  const std::string path = dir / "F.DBF";
  MakeTable(path, "DBFCDX", kFive, true);
  std::vector<std::function<void(w::HWND)>> answers;
  size_t next = 0;
  std::shared_ptr<TDBFOpen> o;
  w::headless::OnIdle([&] {
    w::HWND d = w::GetActiveWindow();
    if (!d || next >= answers.size() || d == frame->hWnd || (o && o->oDbfWnd && d == o->oDbfWnd->hWnd)) return false;
    answers[next++](d);
    w::SendMessage(d, w::WM_COMMAND, 1);
    return true;
  });
  // New field: first a name that is no name (refused, the dialog stays), then CITY C(12).
  o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  answers = {[](w::HWND d) { w::SetDlgItemText(d, 110, "1ST"); },
             [&](w::HWND d) {
               EXPECT_EQ(w::GetDlgItemText(d, 101), path) << "the table's file";
               w::SetDlgItemText(d, 110, "CITY");
               w::SetDlgItemText(d, 130, "12");
             }};
  EXPECT_EQ(FIELDNEW(*o), path);
  EXPECT_EQ(next, 2u);
  EXPECT_EQ(moments, std::vector<std::string>{"The first character can not be a number"});
  EXPECT_FALSE(x::WorkAreas().ByAlias("F")) << "the rebuild closed the window and its work area";
  o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  EXPECT_EQ(o->Brw()->aColumns[3]->cHeading, "CITY") << "the new field shows in the grid";
  // Data > Z score of AGE (the only numeric field).
  answers = {[](w::HWND d) { EXPECT_EQ(w::GetWindowText(d), "Z Score"); }};
  next = 0;
  EXPECT_EQ(ZSCORE(*o), path);
  o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
  ASSERT_GT(wa->FieldPos("AGE_Z"), 0);
  wa->GoTo(1);
  // R: round(as.vector(scale(c(50, 20, 40, 10, 30))), 5)[1] = 1.26491
  EXPECT_NEAR(wa->FieldGet(wa->FieldPos("AGE_Z")).Num(), 1.26491, 0.6e-5);
  // The context menu's Delete > Column on CITY (its values go: Yes answered to the question, whose default
  // is No).
  w::script::AnswerMessageBox(w::IDYES);
  const int cityColumn = 4;
  answers = {[](w::HWND d) { EXPECT_EQ(w::GetDlgItemText(d, 120), "C"); }};
  next = 0;
  std::string shown;
  TDbfWindowHooks h;
  static std::shared_ptr<kv::classes::TMdiFrame> gFrame;
  gFrame = frame;
  h.frame = [] { return gFrame; };
  h.bBrowse = [&](const std::string& f) { shown = f; };
  SETDBFWINDOWHOOKS(h);
  for (auto& item : BRWMENUITEMS(*o, cityColumn))
    if (item.cResName == "M_DEL") item.aSub[1].bAction();
  EXPECT_EQ(shown, path);
  w::headless::ClearIdleScripts();
  EXPECT_EQ(ReadBack(path, "DBFCDX"), (std::vector<std::string>{Row("Dan", 50), Row("bob", 20), Row("Eve", 40),
                                                                Row("Al", 10), Row("Cy", 30)}))
      << "every record and memo, the structural index agreeing";
  x::TWorkAreas check;
  check.Use(path, "C", false, true, true);
  EXPECT_EQ(check.Current()->FieldCount(), 4);
  EXPECT_EQ(check.Current()->FieldName(4), "AGE_Z");
}

// The expression-builder buttons of Delete For (condition) and Replace For (replacement, condition) open the
// builder titled for them on the entry's text, and what it accepts goes back into the entry.
TEST_F(DbWindowDialogs, BulkDialogsBuilderButtonsOpenTheBuilderOnTheEntrysText) {
  const std::string path = dir / "E.DBF";
  MakeTable(path, "DBFNTX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  struct Case {
    std::function<void()> run;
    int entry, button;
    const char* title;
  } cases[] = {
      {[&] { DELETEFOR(*o); }, 101, 102, "Delete records FOR condition"},
      {[&] { REPLACEFOR(*o); }, 102, 112, "Replace Expression"},
      {[&] { REPLACEFOR(*o); }, 103, 104, "Replace records FOR condition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    int step = 0;
    w::HWND bulk{}, builder{};
    w::headless::OnIdle([&] {
      // Back from the builder the bulk dialog is acted on whichever window the test's screen made active.
      w::HWND d = step == 2 ? (w::IsWindow(builder) ? w::HWND{} : bulk) : w::GetActiveWindow();
      if (!d || d == frame->hWnd || (o->oDbfWnd && d == o->oDbfWnd->hWnd)) return false;
      switch (step++) {
        case 0:  // the bulk dialog: a text, then its builder button
          bulk = d;
          w::SetDlgItemText(d, c.entry, "AGE > 1");
          w::headless::ClickWindow(w::GetDlgItem(d, c.button), {3, 3});
          return true;
        case 1:  // the builder, preset with the entry's text
          builder = d;
          EXPECT_EQ(w::GetWindowText(d), c.title);
          EXPECT_EQ(w::GetDlgItemText(d, 101), "AGE > 1");
          w::SetDlgItemText(d, 101, "AGE > 30");
          w::headless::ClickWindow(w::GetDlgItem(d, 1), {3, 3});
          return true;
        case 2:  // back in the bulk dialog with the builder's answer
          EXPECT_EQ(d, bulk);
          EXPECT_EQ(w::GetDlgItemText(d, c.entry), "AGE > 30");
          w::SendMessage(d, w::WM_COMMAND, 2);
          return true;
        default: return false;
      }
    });
    c.run();
    w::headless::ClearIdleScripts();
    EXPECT_EQ(step, 3);
  }
  Close(o);
}

// Data > Build Index through its dialog: the proposed folder and name, the picker and the expression
// builders filling their entries, a missing key refused with its message (the dialog staying), the index
// ordering the grid and the "Indexed" item; Close Index returns to natural order; a FOR condition that
// selects nothing closes the new index again with the message.
TEST_F(DbWindowDialogs, BuildIndexOrdersTheGridAndCloseIndexReturnsToNaturalOrder) {
  const std::string path = dir / "B.DBF";
  MakeTable(path, "DBFCDX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  kv::shell::CRDDDRIVER = "DBFCDX";
  std::vector<std::function<void(w::HWND)>> answers = {
      [&](w::HWND d) {
        EXPECT_EQ(w::GetDlgItemText(d, 101), dir.Path());
        EXPECT_EQ(w::GetDlgItemText(d, 102), "B.NTX") << "DBFCDX proposes .NTX";
      },
      [&](w::HWND d) {
        // The picker fills the folder and the name; the two builder buttons fill the key and the condition.
        w::SetDlgItemText(d, 102, "OTHER.NTX");
        w::script::AnswerFileDialog(dir / "B.NTX");
        w::SendMessage(d, w::WM_COMMAND, 103);
        EXPECT_EQ(w::GetDlgItemText(d, 101), dir.Path());
        EXPECT_EQ(w::GetDlgItemText(d, 102), "B.NTX");
        SETCONDITIONASK([](const std::string& cTitle) {
          return cTitle == "Index expression" ? std::string("AGE")
                 : cTitle == "FOR condition for the index" ? std::string("AGE > -1")
                                                            : std::string("unasked: " + cTitle);
        });
        w::SendMessage(d, w::WM_COMMAND, 107);
        w::SendMessage(d, w::WM_COMMAND, 109);
        EXPECT_EQ(w::GetDlgItemText(d, 106), "AGE");
        EXPECT_EQ(w::GetDlgItemText(d, 108), "AGE > -1");
        w::SendMessage(w::GetDlgItem(d, 111), w::BM_SETCHECK, w::BST_CHECKED);
      }};
  size_t next = 0;
  w::headless::OnIdle([&] {
    w::HWND d = w::GetActiveWindow();
    if (!d || next >= answers.size() || d == frame->hWnd || d == o->oDbfWnd->hWnd) return false;
    answers[next++](d);
    w::SendMessage(d, w::WM_COMMAND, 1);
    return true;
  });
  EXPECT_TRUE(BUILDINDEX(*o));
  w::headless::ClearIdleScripts();
  EXPECT_EQ(next, 2u);
  EXPECT_EQ(moments, std::vector<std::string>{"Not a valid key-expression"});
  EXPECT_TRUE(o->lIsIndexed);
  EXPECT_EQ(o->cIdxFile, dir / "B.NTX");
  EXPECT_TRUE(std::filesystem::exists(dir / "B.NTX"));
  EXPECT_TRUE(o->oMsgBar->Item("INDEX"));
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
  std::string order;
  for (wa->GoTop(); !wa->Eof(); wa->Skip(1)) order += x::TRIM(wa->FieldGet(1).Str()) + " ";
  EXPECT_EQ(order, "Dan Eve Cy bob Al ") << "the grid goes by AGE, descending";
  // The "Indexed" item's dialog on a Korean screen has a Korean title; Keep keeps the index.
  kv::shell::NOW_LANG = kv::shell::kLangKorean;
  std::string modeTitle;
  w::headless::OnIdle([&] {
    w::HWND d = w::GetActiveWindow();
    if (!d || d == frame->hWnd || d == o->oDbfWnd->hWnd) return false;
    modeTitle = kv::sys::Cp949ToUtf8(w::GetWindowText(d));
    w::SendMessage(d, w::WM_COMMAND, 1);
    return true;
  });
  o->oMsgBar->Item("INDEX")->bAction();
  w::headless::ClearIdleScripts();
  kv::shell::NOW_LANG = kv::shell::kLangEnglish;
  EXPECT_EQ(modeTitle, "인덱스 상태");
  EXPECT_TRUE(o->lIsIndexed);
  CLOSEINDEX(*o);
  EXPECT_FALSE(o->lIsIndexed);
  EXPECT_EQ(x::OrdNumber(*wa), 0);
  EXPECT_FALSE(o->oMsgBar->Item("INDEX"));
  moments.clear();
  TIndexAnswer none{dir.Path(), "N.NTX", "NAME", "AGE > 99"};
  EXPECT_FALSE(BUILDIDX(*o, none));
  EXPECT_FALSE(o->lIsIndexed);
  EXPECT_EQ(moments, std::vector<std::string>{"No records found meeting the condition"});
  struct {
    const char *name, *driver, *out, *message;
  } names[] = {{"SALES", "DBFCDX", "SALES.NTX", ""},   {"SALES", "SIXCDX", "SALES.CDX", ""},
               {"SALES", "DBFNDX", "SALES.NDX", ""},   {"LONGNAME1", "DBFCDX", "", "8 characters maximum before the dot"},
               {"LONGNAME1.IDX", "DBFCDX", "LONGNAME1.IDX", ""}};
  for (const auto& c : names) {
    std::string message;
    EXPECT_EQ(PUTEXT(c.name, c.driver, &message), c.out) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
  }
  Close(o);
}

// The file name offered is typed over after a click into it, at its start or in its middle: entering it
// selects the name, so what is typed replaces it (typed before it, it gave k.ntxB.NTX, written without a word).
TEST_F(DbWindowDialogs, AFileNameTypedAfterAClickReplacesTheOneOffered) {
  const std::string path = dir / "B.DBF";
  MakeTable(path, "DBFCDX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  std::vector<std::string> seen;
  int step = 0;
  w::headless::OnIdle([&] {
    w::HWND d = w::GetActiveWindow();
    if (!d || step >= 5 || d == frame->hWnd || d == o->oDbfWnd->hWnd) return false;
    w::HWND name = w::GetDlgItem(d, 102);
    switch (step++) {
      case 0: w::headless::ClickWindow(name, {3, 3}); break;
      case 1: w::headless::TypeText("k.ntx"); break;
      case 2:
        seen.push_back(w::GetDlgItemText(d, 102));
        w::SetFocus(w::GetDlgItem(d, 101));
        w::headless::ClickWindow(name, {12, 3});  // inside the name, past its first two letters
        break;
      case 3: w::headless::TypeText("m.ntx"); break;
      case 4:
        seen.push_back(w::GetDlgItemText(d, 102));
        w::SendMessage(d, w::WM_COMMAND, 2);
        break;
    }
    return true;
  });
  EXPECT_FALSE(BUILDINDEX(*o));
  w::headless::ClearIdleScripts();
  EXPECT_EQ(seen, (std::vector<std::string>{"k.ntx", "m.ntx"}));
  Close(o);
}

// A key or FOR condition the runtime can not build an index from keeps the Index dialog up with what was
// typed, and a box says what is wrong: the expression, the record it fails on and the runtime's reason. A key
// whose type changes from record to record is told the same way, naming the first record of another type,
// for either index format, and leaves no index file behind.
TEST_F(DbWindowDialogs, AnInvalidIndexKeyKeepsTheDialogAndItsText) {
  for (const char* driver : {"DBFCDX", "DBFNTX"}) {
    SCOPED_TRACE(driver);
    const std::string path = dir / (std::string("IK") + driver[3] + ".DBF");
    MakeTable(path, driver, kFive);
    auto o = Open(path);
    ASSERT_TRUE(o && o->oDbfWnd);
    kv::shell::CRDDDRIVER = driver;
    const auto before = FilesIn(dir.Path());
    struct Case {
      const char *key, *cond, *said, *why;
    } cases[] = {
        {"AGE +", "", "AGE +\r\nNot a valid expression: ", ""},
        {"NAME + AGE", "", "NAME + AGE\r\nNot a valid expression: ", ""},
        {"NAME", "IIF(RECNO()>1, NAME + 1 > 0, .T.)", "IIF(RECNO()>1, NAME + 1 > 0, .T.)\r\nNot a valid expression: ", ""},
        {"NAME", "IIF(RECNO()>2, AGE, .T.)", "IIF(RECNO()>2, AGE, .T.)\r\nFails on record 3: ", ""},
        {"IIF(RECNO()>2, AGE, NAME)", "", "IIF(RECNO()>2, AGE, NAME)\r\nFails on record 3: ", "numeric"},
        {"IIF(RECNO()>3, DATE(), NAME)", "", "IIF(RECNO()>3, DATE(), NAME)\r\nFails on record 4: ", "date"},
        {"IIF(RECNO()=5, .T., AGE)", "", "IIF(RECNO()=5, .T., AGE)\r\nFails on record 5: ", "logical"},
    };
    w::script::TakeMessageBoxes();
    size_t next = 0;
    w::headless::OnIdle([&] {
      w::HWND d = w::GetActiveWindow();
      if (!d || d == frame->hWnd || d == o->oDbfWnd->hWnd) return false;
      if (next > 0) {
        const Case& c = cases[next - 1];
        EXPECT_EQ(w::GetDlgItemText(d, 106), c.key) << "the dialog stays with the key typed";
        EXPECT_EQ(w::GetDlgItemText(d, 108), c.cond);
        const auto boxes = w::script::TakeMessageBoxes();
        EXPECT_EQ(boxes.size(), 1u) << c.key;
        for (const auto& b : boxes) {
          EXPECT_EQ(b.text.rfind(c.said, 0), 0u) << b.text;
          EXPECT_GT(b.text.size(), std::string(c.said).size()) << "the runtime's reason follows";
          EXPECT_NE(b.text.find(c.why, std::string(c.said).size()), std::string::npos) << b.text;
          EXPECT_EQ(b.caption, "Expression Error");
        }
        EXPECT_EQ(FilesIn(dir.Path()), before) << "no index file is left";
      }
      if (next == std::size(cases)) {
        w::SendMessage(d, w::WM_COMMAND, 2);
        return true;
      }
      w::SetDlgItemText(d, 106, cases[next].key);
      w::SetDlgItemText(d, 108, cases[next].cond);
      ++next;
      w::SendMessage(d, w::WM_COMMAND, 1);
      return true;
    });
    EXPECT_FALSE(BUILDINDEX(*o));
    w::headless::ClearIdleScripts();
    EXPECT_EQ(next, std::size(cases));
    EXPECT_FALSE(o->lIsIndexed);
    EXPECT_EQ(x::OrdNumber(*x::WorkAreas().ByAlias(o->cAlias)), 0);
    Close(o);
  }
}

TEST_F(DbWindow, AHeadingFileOfAnotherStructureIsIgnoredAndDeleted) {
  const std::string path = dir / "HS.DBF";
  MakeTable(path, "DBFCDX", kFive);
  // Made for a table of one field: three lines where this table needs five.
  WriteAll(dir / "HS.DBH", "Korvex File \x1a\r\nName\x03" "90\x03 \x03NAME\r\n \x03" "1\x03 \x03 \r\n");
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  EXPECT_EQ(o->Brw()->aColumns[0]->cHeading, "NAME");
  EXPECT_EQ(o->Brw()->aColumns[1]->cHeading, "AGE");
  EXPECT_FALSE(std::filesystem::exists(dir / "HS.DBH"));
  Close(o);
}

TEST_F(DbWindow, TheRecordNumberGridWidensWithTheDigitsOfTheCount) {
  const std::string path = dir / "W.DBF";
  std::vector<std::pair<std::string, int>> nine;
  for (int i = 1; i <= 9; ++i) nine.emplace_back("R" + std::to_string(i), i);
  MakeTable(path, "DBFCDX", nine);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  const int before = o->oRecBrw->nWidth();
  const int gridLeft = o->Brw()->nLeft;
  AppRec(*o);
  o->Brw()->EditKey(27);
  EXPECT_GT(o->oRecBrw->nWidth(), before) << "the tenth record needs two digits";
  EXPECT_GT(o->Brw()->nLeft, gridLeft) << "the data grid moves right with it";
  EXPECT_EQ(o->oMsgBar->Item("REC")->cText, "10/10");
  // Every count's widest number fits whole in the grid's font, margins included.
  w::HDC dc = w::GetDC(0);
  kv::gdi::SelectObject(dc, o->oRecBrw->oFont->hFont);
  for (long long n : {9LL, 99999LL, 1000000LL, 999999999LL}) {
    kv::gdi::SIZE sz{};
    kv::gdi::GetTextExtentPoint32(dc, std::to_string(n), sz);
    EXPECT_GE(RECNOWIDTH(o->oRecBrw->oFont, n), sz.cx + 4) << n;
    kv::gdi::GetTextExtentPoint32(dc, std::string(std::to_string(n).size(), '8'), sz);
    EXPECT_GE(RECNOWIDTH(o->oRecBrw->oFont, n), sz.cx + 4) << n;
  }
  w::ReleaseDC(0, dc);
  Close(o);
}

// A table whose folder and name hold Korean letters (UTF-8 on disk, CP949 inside the program) opens in a
// window with its memo file, and its name keeps its case.
TEST_F(DbWindow, ATableWithAKoreanNameOpensInAWindow) {
  const std::filesystem::path folder = std::filesystem::path(dir.Path()) / "자료";
  std::filesystem::create_directories(folder);
  const std::string path = kv::sys::Utf8ToCp949((folder / "한글자료.dbf").string());
  MakeTable(path, "DBFCDX", kFive, true);
  EXPECT_TRUE(std::filesystem::exists(folder / "한글자료.FPT") || std::filesystem::exists(folder / "한글자료.fpt"));
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  EXPECT_EQ(o->cDBFName, path);
  Close(o);
  EXPECT_EQ(ReadBack(path, "DBFCDX").size(), kFive.size());
}

// The same table twice: two windows on two work areas; the one whose grid has the focus is the active one.
TEST_F(DbWindow, TwoWindowsOnOneTableAndTheFocusedOneIsActive) {
  const std::string path = dir / "TWO.DBF";
  MakeTable(path, "DBFCDX", kFive);
  std::shared_ptr<TDBFOpen> active;
  TDbfWindowHooks h;
  static std::shared_ptr<kv::classes::TMdiFrame> gFrame;
  gFrame = frame;
  h.frame = [] { return gFrame; };
  h.bRegister = [&](const std::shared_ptr<TDBFOpen>& o) { active = o; };
  SETDBFWINDOWHOOKS(h);
  auto a = Open(path);
  auto b = Open(path);
  ASSERT_TRUE(a && a->oDbfWnd && b && b->oDbfWnd);
  EXPECT_EQ(a->cAlias, "TWO");
  EXPECT_EQ(b->cAlias, "TWO1");
  EXPECT_EQ(active, b);
  w::SetFocus(a->Brw()->hWnd);
  EXPECT_EQ(active, a);
  w::SetFocus(b->oRecBrw->hWnd);
  EXPECT_EQ(active, b);
  Close(a);
  Close(b);
  gFrame.reset();
}

TEST_F(DbWindow, ATableHeldExclusivelyElsewhereOpensNoWindow) {
  const std::string path = dir / "HX.DBF";
  MakeTable(path, "DBFCDX", kFive);
  x::TWorkAreas other;
  other.Use(path, "OTHER", false, false, false, "DBFCDX");
  auto o = Open(path);
  EXPECT_TRUE(!o || !o->oDbfWnd);
  EXPECT_EQ(Boxes(), std::vector<std::string>{path + " can not open exclusively\r\nAnother window or another user has "
                                              "the table open.\r\nTry again when it has been closed there."});
  other.CloseAll();
}

// A procedure that changed the missing-value code has the grid show the new code blank after it ran.
TEST_F(DbWindow, RefreshShowsTheMissingValueCodeInForce) {
  const std::string path = dir / "M.DBF";
  MakeTable(path, "DBFCDX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  const double old = kv::shell::SYS_MIS;
  kv::shell::SYS_MIS = -99.99;
  o->Refresh();
  ASSERT_TRUE(o->Brw()->nExcept.has_value());
  EXPECT_EQ(*o->Brw()->nExcept, -99.99);
  kv::shell::SYS_MIS = old;
  Close(o);
}

// A typed table of an entry wizard: a pop-up window over the waiting frame, no record editing, Execute
// runs the wizard's test and closes the table, Exit only closes it.
TEST_F(DbWindow, TypedTablesRunTheirTestAndClose) {
  const std::string path = dir / "TY.DBF";
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"NUMBER", 'N', 8, 0}, {"MEAN", 'N', 12, 4}, {"SD", 'N', 12, 4}}, "DBFCDX");
  {
    x::TWorkAreas areas;
    areas.Use(path, "MK", false, false, false, "DBFCDX");
    areas.Current()->AppendBlank();
    areas.Current()->AppendBlank();
    areas.CloseAll();
  }
  int executed = 0;
  TDbfWindowHooks h;
  static std::shared_ptr<kv::classes::TMdiFrame> gFrame;
  gFrame = frame;
  h.frame = [] { return gFrame; };
  h.bTypedExecute = [&](TDBFOpen& o) {
    ++executed;
    EXPECT_TRUE(o.lMeans);
    EXPECT_TRUE(x::WorkAreas().ByAlias(o.cAlias)) << "the test runs on the open table";
  };
  SETDBFWINDOWHOOKS(h);
  for (bool execute : {true, false}) {
    SCOPED_TRACE(execute ? "Execute" : "Exit");
    auto o = DBFOPEN(path, {}, false, true, true);
    w::headless::RunUntilIdle();
    ASSERT_TRUE(o && o->oDbfWnd);
    EXPECT_EQ(o->oDbfWnd->GetText(), "Group Means Comparison");
    EXPECT_FALSE(w::IsWindowEnabled(frame->hWnd)) << "the frame waits";
    EXPECT_FALSE(o->oMsgBar);
    kv::shell::NEDITDIR = 1;
    EXPECT_EQ(BRWMENUITEMS(*o, 1).size(), 3u) << "only the Edit-by items";
    x::WorkAreas().ByAlias(o->cAlias)->GoTo(2);
    w::headless::PressKey(w::VK_DELETE);
    w::headless::PressKey(w::VK_INSERT);
    w::headless::RunUntilIdle();
    EXPECT_EQ(x::WorkAreas().ByAlias(o->cAlias)->LastRec(), 2) << "no record added or deleted";
    const std::string alias = o->cAlias;
    if (execute) TYPEDEXECUTE(*o);
    else o->oDbfWnd->End();
    w::headless::RunUntilIdle();
    EXPECT_FALSE(x::WorkAreas().ByAlias(alias));
    EXPECT_TRUE(w::IsWindowEnabled(frame->hWnd));
  }
  EXPECT_EQ(executed, 1);
  EXPECT_TRUE(Boxes().empty());
  gFrame.reset();
}

// A memo cell opens the memo editor; what it saves is the record's memo.
TEST_F(DbWindowDialogs, AMemoCellIsEditedInTheMemoEditor) {
  const std::string path = dir / "MM.DBF";
  MakeTable(path, "DBFNTX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::WorkAreas().ByAlias(o->cAlias)->GoTo(2);
  std::string title;
  bool typed = false, saved = false;
  w::headless::OnIdle([&] {
    w::HWND d = w::GetActiveWindow();
    const std::string t = d ? w::GetWindowText(d) : std::string();
    if (!d || saved || (t.rfind("Memo Field", 0) != 0 && t != "NOTE")) return false;
    title = w::GetWindowText(d);
    if (!typed) {
      w::HWND e = w::GetDlgItem(d, 101);
      w::SetFocus(e);
      w::SendMessage(e, w::EM_SETSEL, 0, -1);
      w::headless::TypeChars("new note");
      typed = true;
      return true;
    }
    const auto buttons = MEMOBUTTONS();
    for (size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i].cBitmap == "B16_Save") w::headless::ClickWindow(w::GetDlgItem(d, 301 + static_cast<int>(i)), {4, 4});
    saved = true;
    return true;
  });
  EXPECT_FALSE(o->oFriend->EditFld(3)) << "no cell editor: the memo editor edits it";
  EXPECT_EQ(title, "Memo Field : NOTE");
  // The record window's memo row: the editor titled with the heading, the memo written by Save.
  title.clear();
  typed = saved = false;
  x::WorkAreas().ByAlias(o->cAlias)->GoTo(3);
  bool asked = false;
  w::headless::OnIdle([&] {
    auto r = ACTIVERECEDIT();
    if (!r || asked || !saved) return false;
    asked = true;
    return r->Save(), true;
  });
  w::headless::OnIdle([&] {
    auto r = ACTIVERECEDIT();
    if (!r || typed) return false;
    // The memo editor runs inside this call, answered by the first script.
    saved = false;
    r->EditRow(3);
    return true;
  });
  EXPECT_FALSE(EditRec(*o));
  w::headless::ClearIdleScripts();
  EXPECT_EQ(title, "NOTE");
  Close(o);
  EXPECT_EQ(ReadBack(path, "DBFNTX")[1], "bob|20|new note");
  EXPECT_EQ(ReadBack(path, "DBFNTX")[2], "Eve|40|new note");
}

TEST_F(DbWindow, PictureOfTheWindow) {
  const std::string path = dir / "P.DBF";
  MakeTable(path, "DBFCDX", {{K("김철수"), 31}, {K("이영희"), 25}, {"Smith", 40}});
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  o->oDbfWnd->Maximize();
  w::headless::RunUntilIdle();
  // Kept in the build folder, to be looked at.
  const std::string png = (std::filesystem::path(KV_BIN_DIR).parent_path() / "dbwindow.png").string();
  EXPECT_TRUE(w::headless::DumpPng(frame->hWnd, png));
  Close(o);
}

// The Graphics item of a column: a number or a text field goes to the charter (a text field with the
// counts of its non-empty values) with the window's work area selected and its record kept; a logical or a
// date field, a text field without a value and a column without a field are told and draw nothing.
TEST_F(DbWindow, TheChartOfAColumnGoesByTheFieldsType) {
  const std::string path = dir / "CH.DBF", blank = dir / "BL.DBF";
  for (const std::string& p : {path, blank})
    x::DbCreate(p, std::vector<x::TFieldSpec>{{"G", 'C', 8, 0}, {"X", 'N', 6, 2}, {"L", 'L', 1, 0}, {"D", 'D', 8, 0}}, "DBFCDX");
  {
    x::TWorkAreas areas;
    areas.Use(path, "MK", false, false, false, "DBFCDX");
    x::TWorkArea* wa = areas.Current();
    for (const char* g : {"b", "a", "", "b", "가나", "a", "b"}) {
      wa->AppendBlank();
      wa->FieldPutByName("G", Value::Char(K(g)));
      wa->FieldPutByName("X", Value::Num(1.5, 2));
    }
    areas.Use(blank, "BL", false, false, false, "DBFCDX");
    areas.Current()->AppendBlank();
    areas.CloseAll();
  }
  std::vector<TFieldChart> drawn;
  std::string selected;
  SETFIELDCHARTER([&](const TFieldChart& c) {
    drawn.push_back(c);
    selected = x::WorkAreas().Current() ? x::WorkAreas().Current()->Alias() : "";
  });
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  auto column = [&](const std::string& field) {
    for (int c = 1; c <= 8; ++c)
      if (BRWFLD(*o, c) == field) return c;
    return 0;
  };
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
  wa->GoTo(4);
  x::WorkAreas().Select(0);
  struct Case {
    const char* field;
    std::vector<std::string> told;  // the message box, if any
    std::string type;               // the chart drawn, if any
  };
  const Case cases[] = {
      {"G", {}, "C"},
      {"X", {}, "N"},
      {"L", {"Not available for chart."}, ""},
      {"D", {"Not available for statistics."}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    drawn.clear();
    DBF2CHART(*o, column(c.field));
    EXPECT_EQ(Boxes(), c.told);
    ASSERT_EQ(drawn.size(), c.type.empty() ? 0u : 1u);
    EXPECT_EQ(wa->RecNo(), 4);
    if (drawn.empty()) continue;
    EXPECT_EQ(drawn[0].cField, c.field);
    EXPECT_EQ(std::string(1, drawn[0].cType), c.type);
    EXPECT_EQ(selected, o->cAlias);
  }
  drawn.clear();
  DBF2CHART(*o, column("G"));
  ASSERT_EQ(drawn.size(), 1u);
  // R: g <- c("b","a","","b","가나","a","b"); table(g[g != ""]) -> a 2, b 3, 가나 1 (in byte order)
  EXPECT_EQ(drawn[0].aValues, (std::vector<std::string>{"a", "b", K("가나")}));
  EXPECT_EQ(drawn[0].aCounts, (std::vector<double>{2, 3, 1}));
  Close(o);
  o = Open(blank);
  drawn.clear();
  DBF2CHART(*o, column("G"));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"No data available."}));
  EXPECT_TRUE(drawn.empty());
  Close(o);
  SETFIELDCHARTER(nullptr);
}

// The tool bar's Statistics and Graphics buttons act on the field of the grid's current column.
TEST_F(DbWindow, TheBarsStatisticsAndGraphicsButtonsTakeTheCurrentColumn) {
  const std::string path = dir / "SB.DBF";
  MakeTable(path, "DBFCDX", kFive);
  std::vector<TFieldSummary> shown;
  std::vector<std::string> charted;
  SETSUMMARYSHOW([&](const TFieldSummary& f, const std::string&) { shown.push_back(f); });
  SETFIELDCHARTER([&](const TFieldChart& c) { charted.push_back(c.cField); });
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  auto bar = std::dynamic_pointer_cast<kv::classes::TBar>(o->oDbfWnd->oBar);
  ASSERT_TRUE(bar);
  auto press = [&](const std::string& res) {
    for (const auto& b : bar->aButtons)
      if (b->cResName1 == res) {
        b->Click();
        w::headless::RunUntilIdle();
        return true;
      }
    return false;
  };
  o->Brw()->nColAct = 2;  // AGE
  ASSERT_TRUE(press("STAT_Table"));
  ASSERT_TRUE(press("M_CHART"));
  ASSERT_EQ(shown.size(), 1u);
  // R: x <- c(50, 20, 40, 10, 30); length(x); min(x); max(x); sum(x); mean(x); sd(x)  (sd 15.81139)
  EXPECT_EQ(shown[0].cName, "AGE");
  EXPECT_EQ(shown[0].n, 5);
  EXPECT_EQ(shown[0].nMin, 10);
  EXPECT_EQ(shown[0].nMax, 50);
  EXPECT_EQ(shown[0].nSum, 150);
  EXPECT_NEAR(shown[0].nMean, 30, 1e-9);
  EXPECT_NEAR(shown[0].nSD, 15.81139, 1e-5);
  EXPECT_EQ(charted, (std::vector<std::string>{"AGE"}));
  Close(o);
  SETSUMMARYSHOW(nullptr);
  SETFIELDCHARTER(nullptr);
}

}  // namespace
