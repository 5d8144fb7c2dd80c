// The database window beside other users and rights: another process's record lock, a table the user may
// only read, exclusive use given and refused, and two windows on one table.
#include "dbwindow_fixture.h"
#include "tests/other_process_lock.h"

namespace kvdata::dbwin {

TEST_F(DbWindow, ACellEditUnderAnotherProcesssLockWritesNothing) {
  const std::string path = dir / "L.DBF";
  MakeTable(path, "DBFCDX", kFive);
  kv::test::TOtherProcessLock lock(path, 1, "DBFCDX");
  ASSERT_TRUE(lock.Held());

  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::WorkAreas().ByAlias(o->cAlias)->GoTo(1);
  o->Brw()->nColAct = 1;
  EXPECT_FALSE(o->oFriend->EditFld(0));
  EXPECT_FALSE(o->Brw()->lEditNow);
  EXPECT_EQ(moments, std::vector<std::string>{"Record lock error"});

  // Once the other process is gone the same edit goes through.
  lock.Release();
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

// A table the user may only read (files of mode 444 in a folder of mode 555, opened by an ordinary user)
// opens in its window read-only: its records show, a filter and a copy into another folder work, and a cell
// edit, an appended record, Delete For and Zap each say that the table is read-only and change nothing.
TEST_F(DbWindow, AReadOnlyTableBrowsesFiltersAndCopiesButRefusesEveryChange) {
  kv::test::TReachableFolder reach;
  const std::string folder = reach / "ro", out = reach / "out";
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
  kv::test::TReachableFolder reach;
  for (const int mode : {0555, 0777}) {
    SCOPED_TRACE(mode == 0555 ? "folder not writable" : "folder writable");
    const std::string folder = reach / ("ro" + std::to_string(mode));
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/RO.DBF";
    MakeTable(path, "DBFCDX", kFive);
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      ::chmod(e.path().c_str(), 0444);
      before[e.path().string()] = ReadAll(e.path());
    }
    ::chmod(folder.c_str(), mode);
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

// Reopening the table exclusively keeps what was in force: the index the index builder opened, the filter
// and the record.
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

// A deletion refused because another user has the table: while the refusal is up the table is open again
// behind it and the record is there, unmarked, in the grid's row (a closed table drew the grid blank, and
// the record drawn as gone belied the box); afterwards the table is as it was.
TEST_F(DbWindow, TheGridShowsTheTableAsItIsBehindARefusedDeletion) {
  const std::string path = dir / "RD.DBF";
  MakeTable(path, "DBFNTX", kFive);
  const std::string before = ReadAll(path);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  auto b = o->Brw();
  ASSERT_TRUE(b);
  x::TWorkAreas other;
  other.Use(path, "OTHER", false, true, false, "DBFNTX");
  x::WorkAreas().ByAlias(o->cAlias)->GoTo(3);
  b->UpStable();
  bool seen = false;
  w::script::WhileMessageBoxUp([&](const w::MessageBoxCall& call) {
    if (call.caption != "File open error") return;
    seen = true;
    x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
    ASSERT_TRUE(wa && wa->Used()) << "the table is open behind the box";
    EXPECT_EQ(wa->RecNo(), 3);
    EXPECT_FALSE(wa->Deleted()) << "the record stays as the box says";
    EXPECT_EQ(b->aColumns[0]->Get().Str(), "Eve       ");
    EXPECT_EQ(b->LogicLen(), 5);
  });
  w::script::AnswerMessageBox(w::IDYES);  // "Delete this record ?"
  o->oFriend->AccBrw(w::VK_DELETE, 0);
  w::script::WhileMessageBoxUp(nullptr);
  EXPECT_TRUE(seen);
  other.CloseAll();
  Close(o);
  EXPECT_EQ(ReadAll(path), before);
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

}  // namespace kvdata::dbwin
