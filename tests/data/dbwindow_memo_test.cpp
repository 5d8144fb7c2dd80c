// Memo cells of the database window as the user meets them: a memo only looked at leaves its files byte for
// byte as they were, whatever its block holds after the text; a saved memo goes to the record it was
// opened on, and the table's window takes no clicks or keys while the editor is up; a memo the file can
// not give (a pointer past its end or into its header) is drawn as a failed cell among the others and said
// once, naming the file, when the user asks for it.
#include "dbwindow_fixture.h"
#include "controls/grid/cellpaint.h"

namespace kvdata::dbwin {

namespace {

// The memo editor's next step, run once it is the active window.
void OnMemoEditor(std::function<void(w::HWND)> step) {
  w::headless::OnIdle([step = std::move(step), done = false]() mutable {
    w::HWND d = w::GetActiveWindow();
    if (done || !d || w::GetWindowText(d).rfind("Memo Field", 0) != 0) return false;
    done = true;
    step(d);
    return true;
  });
}

w::HWND BarButton(w::HWND editor, const std::string& bitmap) {
  const auto buttons = MEMOBUTTONS();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].cBitmap == bitmap) return w::GetDlgItem(editor, 301 + static_cast<int>(i));
  return w::HWND{};
}

void PressBar(w::HWND editor, const std::string& bitmap) { w::headless::ClickWindow(BarButton(editor, bitmap), {4, 4}); }

// The memo pointer field of record nRec (1-based) of a table of NAME C(10), AGE N(3), NOTE M(10), set to
// the text given (right-aligned in its 10 bytes), straight in the file.
void SetMemoPointer(const std::string& path, int nRec, const std::string& pointer) {
  std::string dbf = ReadAll(path);
  const auto header = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8;
  const auto record = static_cast<unsigned char>(dbf[10]) | static_cast<unsigned char>(dbf[11]) << 8;
  const std::size_t at = header + static_cast<std::size_t>(nRec - 1) * record + 1 + 10 + 3;
  dbf.replace(at, 10, std::string(10 - pointer.size(), ' ') + pointer);
  WriteAll(path, dbf);
}

}  // namespace

// A dBASE III memo whose block ends in NUL bytes and no end marker, as some writers leave it: opened in
// the editor and left with Esc or the bar's Exit, nothing is asked and neither file changes.
TEST_F(DbWindowDialogs, AMemoOnlyLookedAtIsNeverWritten) {
  const std::string path = dir / "UT.DBF", memo = dir / "UT.DBT";
  MakeTable(path, "DBFNTX", kFive);
  // The last record's memo: its end marker made NUL and the block padded with NULs to its 512 bytes.
  std::string dbt = ReadAll(memo);
  const std::size_t end = dbt.rfind("memo Cy");
  ASSERT_NE(end, std::string::npos);
  const std::size_t block = end - end % 512;
  dbt.resize(block + 512, '\0');
  std::fill(dbt.begin() + static_cast<std::ptrdiff_t>(end + 7), dbt.end(), '\0');
  WriteAll(memo, dbt);
  const std::string dbfBefore = ReadAll(path), dbtBefore = ReadAll(memo);
  const struct {
    const char* what;
    std::function<void(w::HWND)> close;
  } cases[] = {
      {"Esc", [](w::HWND) { w::headless::PressKey(w::VK_ESCAPE); }},
      {"the bar's Exit", [](w::HWND d) { PressBar(d, "M_Exit"); }},
  };
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    w::script::ResetMessageBoxes();
    x::WorkAreas().ByAlias(o->cAlias)->GoTo(5);
    std::string shown;
    OnMemoEditor([&](w::HWND d) {
      shown = w::GetDlgItemText(d, 101);
      c.close(d);
    });
    o->oFriend->EditFld(3);
    w::headless::RunUntilIdle();
    w::headless::ClearIdleScripts();
    EXPECT_EQ(shown, "memo Cy");
    EXPECT_EQ(Boxes(), std::vector<std::string>{}) << "nothing was changed, so nothing is asked";
  }
  Close(o);
  EXPECT_TRUE(ReadAll(path) == dbfBefore) << "the table is as it was";
  EXPECT_TRUE(ReadAll(memo) == dbtBefore) << "the memo file is as it was";
}

// Saved, the memo is the record's it was opened on, even when the table stands on another record by then;
// the other record keeps its memo and the user stays where the table was left.
TEST_F(DbWindowDialogs, ASavedMemoGoesToTheRecordItWasOpenedOn) {
  const std::string path = dir / "MR.DBF";
  MakeTable(path, "DBFCDX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
  wa->GoTo(2);
  OnMemoEditor([&](w::HWND d) {
    w::HWND e = w::GetDlgItem(d, 101);
    w::SetFocus(e);
    w::SendMessage(e, w::EM_SETSEL, 0, -1);
    w::headless::TypeChars("typed for bob");
    wa->GoTo(4);
    PressBar(d, "B16_Save");
  });
  o->oFriend->EditFld(3);
  w::headless::ClearIdleScripts();
  EXPECT_EQ(wa->RecNo(), 4);
  Close(o);
  const auto rows = ReadBack(path, "DBFCDX");
  EXPECT_EQ(rows[1], "bob|20|typed for bob");
  EXPECT_EQ(rows[3], Row("Al", 10));
}

// While the memo editor is up the table's window behind it is closed to the user, whatever dialog was open
// before: a click on another row and Delete there (which would pack the table and move every later
// record up one) reach neither the grid nor the table, and Save writes the memo to its own record alone.
TEST_F(DbWindowDialogs, TheTableTakesNothingWhileTheMemoEditorIsUp) {
  const std::string path = dir / "ME.DBF";
  MakeTable(path, "DBFNTX", kFive);
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  auto b = o->Brw();
  ASSERT_TRUE(b);
  OpenAndCloseAClassDialog();
  b->GoTop();
  b->GoDown();
  b->GoDown();
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
  ASSERT_EQ(wa->RecNo(), 3);
  w::script::AnswerMessageBox(w::IDYES);  // "Delete this record?", should it be asked
  std::string saved;
  OnMemoEditor([&](w::HWND d) {
    w::HWND e = w::GetDlgItem(d, 101);
    w::SetFocus(e);
    w::headless::TypeChars("typed ");
    // The grid's first row at its right end (the editor stands over its left), then Delete; rows are as
    // high as the heading.
    const auto r = kv::controls::ATCBRWPOSR(b->hWnd, 1, b->ColX(1), 10, b->oFont ? b->oFont->hFont : w::HFONT{});
    const int h = r[2] - r[0];
    w::RECT client;
    w::GetClientRect(b->hWnd, client);
    w::headless::ClickWindow(b->hWnd, {client.right - 30, h + h / 2});
    w::headless::PressKey(w::VK_DELETE);
    w::headless::RunUntilIdle();
    saved = w::GetDlgItemText(d, 101);
    w::SendMessage(BarButton(d, "B16_Save"), w::BM_CLICK);  // the bar's Save, wherever the editor stands
  });
  o->oFriend->EditFld(3);
  w::headless::ClearIdleScripts();
  EXPECT_EQ(Boxes(), std::vector<std::string>{}) << "nothing of the table's window was asked";
  Close(o);
  w::script::ResetMessageBoxes();
  EXPECT_EQ(ReadBack(path, "DBFNTX"),
            (std::vector<std::string>{Row("Dan", 50), Row("bob", 20), "Eve|40|" + saved, Row("Al", 10), Row("Cy", 30)}));
  EXPECT_EQ(saved.rfind("typed ", 0), 0u) << saved;
}

// A memo pointer past the end of the memo file, or into its header: the grid draws every cell (that one as
// a failed cell) without a box in the middle of drawing; Enter on it says once which file is damaged and
// opens no editor; the other memos open as before.
TEST_F(DbWindowDialogs, AMemoTheFileCanNotGiveIsSaidOnceAndTheGridStaysDrawn) {
  const std::string path = dir / "DM.DBF";
  MakeTable(path, "DBFCDX", kFive);
  SetMemoPointer(path, 2, "9999");  // past the end of DM.FPT
  SetMemoPointer(path, 3, "1");     // into its header
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  auto b = o->Brw();
  ASSERT_TRUE(b);
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
  std::vector<std::string> cells;
  for (int r = 1; r <= 5; ++r) {
    wa->GoTo(r);
    cells.push_back(b->aColumns[0]->Get().Str() + "|" + b->aColumns[2]->Get().Str());
  }
  EXPECT_EQ(cells, (std::vector<std::string>{"Dan       |<Memo>", "bob       |***", "Eve       |***", "Al        |<Memo>",
                                             "Cy        |<Memo>"}));
  for (int r : {2, 3}) {
    SCOPED_TRACE(r);
    wa->GoTo(r);
    b->Refresh();
    w::headless::RunUntilIdle();
    EXPECT_EQ(Boxes(), std::vector<std::string>{}) << "no box while the grid is drawn";
    bool editor = false;
    OnMemoEditor([&](w::HWND) { editor = true; });
    EXPECT_FALSE(o->oFriend->EditFld(3));
    w::headless::RunUntilIdle();
    w::headless::ClearIdleScripts();
    EXPECT_FALSE(editor) << "no editor over a memo that could not be read";
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("DM.FPT"), std::string::npos) << boxes[0];
  }
  // A readable memo still opens.
  wa->GoTo(4);
  std::string shown;
  OnMemoEditor([&](w::HWND d) {
    shown = w::GetDlgItemText(d, 101);
    w::headless::PressKey(w::VK_ESCAPE);
  });
  o->oFriend->EditFld(3);
  w::headless::ClearIdleScripts();
  EXPECT_EQ(shown, "memo Al");
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  Close(o);
}

}  // namespace kvdata::dbwin
