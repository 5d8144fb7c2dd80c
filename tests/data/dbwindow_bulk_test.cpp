// The commands over many records from the database window: deleting the selected records, beside another
// user's lock too, and the expression builders of Delete For and Replace For.
#include "dbwindow_fixture.h"

namespace kvdata::dbwin {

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

}  // namespace kvdata::dbwin
