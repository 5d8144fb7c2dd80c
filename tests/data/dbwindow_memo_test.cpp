// Memo cells of the database window as the user meets them: a memo only looked at leaves its files byte for
// byte as they were, whatever its block holds after the text; a NUL inside a memo's text shows as a blank
// and is stored so only when an edit is saved; a saved memo goes to the record it was opened on, and the table's window takes no clicks or keys while the editor is up; a memo the file can
// not give (a pointer past its end or into its header) is drawn as a failed cell among the others and said
// once, naming the file, when the user asks for it.
#include "dbwindow_fixture.h"
#include "controls/grid/cellpaint.h"
#include "drawn_texts.h"

namespace kvdata::dbwin {

namespace {

// The memo editor's next step, run once it is the active window (titled "Memo Field : " and the field's
// name from the grid, the row's heading from the record window).
void OnMemoEditor(std::function<void(w::HWND)> step, const std::string& title = "Memo Field") {
  w::headless::OnIdle([step = std::move(step), title, done = false]() mutable {
    w::HWND d = w::GetActiveWindow();
    if (done || !d || w::GetWindowText(d).rfind(title, 0) != 0) return false;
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

// The texts the grid draws in a paint of its whole window (its headings and its rows' cells, trimmed), read
// back from a recorded page it paints on.
std::vector<std::string> DrawnTexts(kv::controls::TCBrowse& b) {
  std::vector<std::string> out;
  for (std::string t : kvtest::DrawnTexts([&](kv::gdi::HDC dc) {
         b.hDC = dc;
         b.Paint();
         b.hDC = {};
       })) {
    t = x::ALLTRIM(t);
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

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

// The last memo of a table made by MakeTable (records 1 to 5 in blocks 1 to 5 of the memo file, "memo " +
// name), left with more in its block than the editor shows, as other writers leave a memo.
void PadLastDbtMemo(const std::string& memo) {
  // dBASE III: the end marker made NUL and the block padded with NULs to its 512 bytes.
  std::string dbt = ReadAll(memo);
  const std::size_t end = dbt.rfind("memo Cy");
  ASSERT_NE(end, std::string::npos);
  const std::size_t block = end - end % 512;
  dbt.resize(block + 512, '\0');
  std::fill(dbt.begin() + static_cast<std::ptrdiff_t>(end + 7), dbt.end(), '\0');
  WriteAll(memo, dbt);
}

// dBASE IV: the table's version byte 0x8B and each block opening with FF FF 08 00 and its length (8 + the
// text); the last record's memo (Cy's) holds cyText. The header keeps its pair mark.
void MakeDbase4Memos(const std::string& dbf, const std::string& memo, const std::string& cyText) {
  std::string table = ReadAll(dbf);
  table[0] = static_cast<char>(0x8B);
  WriteAll(dbf, table);
  std::string dbt = ReadAll(memo).substr(0, 512);
  std::fill(dbt.begin() + 4, dbt.begin() + 8, '\0');
  dbt[20] = 0x00, dbt[21] = 0x02;  // blocks of 512
  for (const auto& [name, age] : kFive) {
    const std::string text = name == "Cy" ? cyText : "memo " + name;
    const auto len = static_cast<uint32_t>(text.size() + 8);
    std::string block = std::string("\xff\xff\x08\x00", 4);
    for (int i = 0; i < 4; ++i) block += static_cast<char>(len >> (8 * i) & 0xFF);
    block += text;
    block.resize(512, '\0');
    dbt += block;
  }
  WriteAll(memo, dbt);
}

// The last memo counting 20 NUL bytes after its text.
void MakeDbase4WithPaddedMemo(const std::string& dbf, const std::string& memo) {
  MakeDbase4Memos(dbf, memo, "memo Cy" + std::string(20, '\0'));
}

void PadLastFptMemo(const std::string& memo) {
  // FoxPro: the memo's length counting 20 NUL bytes after its text (its block of 64 holds them).
  std::string fpt = ReadAll(memo);
  const std::size_t text = fpt.rfind("memo Cy");
  ASSERT_NE(text, std::string::npos);
  ASSERT_EQ(fpt.substr(text - 4, 4), std::string("\0\0\0\x07", 4));
  fpt[text - 1] = 7 + 20;
  ASSERT_GE(fpt.size(), text + 27);
  WriteAll(memo, fpt);
}

}  // namespace

// A memo only looked at is never written, whatever its file holds after the text the editor shows: opened
// in the editor (from the grid or the record window) and closed without typing, by Esc, the bar's Exit or
// the close box, nothing is asked and neither file changes.
TEST_F(DbWindowDialogs, AMemoOnlyLookedAtIsNeverWritten) {
  const struct {
    const char* what;
    const char* driver;
    const char* table;
    const char* memo;
    std::function<void(const std::string& dbf, const std::string& memo)> leave;
    std::string shown;
  } files[] = {
      {"dBASE III, NUL padding and no end marker", "DBFNTX", "U3.DBF", "U3.DBT",
       [](const std::string&, const std::string& m) { PadLastDbtMemo(m); }, "memo Cy"},
      {"dBASE IV, NULs inside the memo's length", "DBFNTX", "U4.DBF", "U4.DBT", MakeDbase4WithPaddedMemo, "memo Cy"},
      {"FoxPro, NULs inside the memo's length", "DBFCDX", "UF.DBF", "UF.FPT",
       [](const std::string&, const std::string& m) { PadLastFptMemo(m); }, "memo Cy"},
      {"FoxPro, lines ended by a line feed alone", "DBFCDX", "UL.DBF", "UL.FPT",
       [](const std::string& d, const std::string&) {
         x::TWorkAreas areas;
         areas.Use(d, "LF", false, false, false, "DBFCDX");
         areas.Current()->GoTo(5);
         areas.Current()->FieldPutByName("NOTE", Value::Char("memo\nCy\n"));
         areas.CloseAll();
       },
       "memo\r\nCy\r\n"},
  };
  // Each way to look: the memo opened in the editor (from the grid, or from the record window, which is
  // then closed by its close box) and the editor closed; it gives the text the editor showed.
  const auto fromGrid = [](std::function<void(w::HWND)> close) {
    return [close](TDBFOpen& o) {
      std::string shown;
      OnMemoEditor([&](w::HWND d) {
        shown = w::GetDlgItemText(d, 101);
        close(d);
      });
      o.oFriend->EditFld(3);
      return shown;
    };
  };
  const struct {
    const char* what;
    std::function<std::string(TDBFOpen&)> look;
  } looks[] = {
      {"Esc", fromGrid([](w::HWND) { w::headless::PressKey(w::VK_ESCAPE); })},
      {"the bar's Exit", fromGrid([](w::HWND d) { PressBar(d, "M_Exit"); })},
      {"the close box", fromGrid([](w::HWND d) { w::SendMessage(d, w::WM_SYSCOMMAND, w::SC_CLOSE, 0); })},
      {"the record window",
       [](TDBFOpen& o) {
         std::string shown;
         OnMemoEditor([&](w::HWND d) {
           shown = w::GetDlgItemText(d, 101);
           w::headless::PressKey(w::VK_ESCAPE);
         }, "NOTE");
         std::function<void(TRecordEdit&)> step = [&](TRecordEdit& r) {
           r.EditRow(3);
           w::SendMessage(r.oWnd->hWnd, w::WM_SYSCOMMAND, w::SC_CLOSE, 0);
         };
         OnRecordWindow(step);
         EXPECT_FALSE(EditRec(o));
         EXPECT_FALSE(step) << "the record window came up";
         return shown;
       }},
  };
  for (const auto& f : files) {
    for (const auto& l : looks) {
      SCOPED_TRACE(std::string(f.what) + ", " + l.what);
      const std::string path = dir / f.table, memo = dir / f.memo;
      for (const char* ext : {".DBF", ".DBT", ".FPT", ".CDX"})
        std::filesystem::remove(dir / (std::string(f.table, 2) + ext));
      MakeTable(path, f.driver, kFive);
      f.leave(path, memo);
      const std::string dbfBefore = ReadAll(path), memoBefore = ReadAll(memo);
      auto o = Open(path);
      ASSERT_TRUE(o && o->oDbfWnd);
      w::script::ResetMessageBoxes();
      x::WorkAreas().ByAlias(o->cAlias)->GoTo(5);
      EXPECT_EQ(l.look(*o), f.shown);
      w::headless::RunUntilIdle();
      w::headless::ClearIdleScripts();
      EXPECT_EQ(Boxes(), std::vector<std::string>{}) << "nothing was changed, so nothing is asked";
      Close(o);
      EXPECT_TRUE(ReadAll(path) == dbfBefore) << "the table is as it was";
      EXPECT_TRUE(ReadAll(memo) == memoBefore) << "the memo file is as it was";
    }
  }
}

// A NUL byte inside a memo's text, in each kind of memo file: the editor shows it as a blank with all the
// text after it, from the grid and from the record window. Only looked at, neither file changes; an edit
// saved stores what the user saw and typed, the NUL as the blank they saw, and keeps the text after it.
TEST_F(DbWindowDialogs, AMemoWithANulInsideShowsWholeAndOnlyASavedEditChangesIt) {
  const struct {
    const char* what;
    std::string memo, shown;
  } texts[] = {
      {"one NUL in the middle", std::string("Mokpo\0Yeosu", 11), "Mokpo Yeosu"},
      {"two NULs in the middle", std::string("Mokpo\0\0Yeosu", 12), "Mokpo  Yeosu"},
      {"a NUL at the start", std::string("\0Mokpo", 6), " Mokpo"},
  };
  // The last record's memo (Cy's) made to hold the text.
  const auto putCy = [](const char* driver) {
    return [driver](const std::string& dbf, const std::string&, const std::string& text) {
      x::TWorkAreas areas;
      areas.Use(dbf, "NUL", false, false, false, driver);
      areas.Current()->GoTo(5);
      areas.Current()->FieldPutByName("NOTE", Value::Char(text));
      areas.CloseAll();
    };
  };
  const struct {
    const char* what;
    const char* driver;
    const char* table;
    const char* memo;
    std::function<void(const std::string& dbf, const std::string& memo, const std::string& text)> put;
  } files[] = {
      {"FoxPro", "DBFCDX", "NF.DBF", "NF.FPT", putCy("DBFCDX")},
      {"dBASE III", "DBFNTX", "N3.DBF", "N3.DBT", putCy("DBFNTX")},
      {"dBASE IV", "DBFNTX", "N4.DBF", "N4.DBT", MakeDbase4Memos},
  };
  // In the editor: closed by Esc, or "!" typed at the end of the text and the bar's Save. It gives the text
  // the editor showed.
  const auto inEditor = [](bool edit, std::string& shown) {
    return [edit, &shown](w::HWND d) {
      w::HWND e = w::GetDlgItem(d, 101);
      shown = w::GetWindowText(e);
      if (!edit) {
        w::headless::PressKey(w::VK_ESCAPE);
        return;
      }
      w::SetFocus(e);
      const auto end = static_cast<w::WPARAM>(shown.size());
      w::SendMessage(e, w::EM_SETSEL, end, static_cast<w::LPARAM>(end));
      w::headless::TypeChars("!");
      PressBar(d, "B16_Save");
    };
  };
  const struct {
    const char* what;
    std::function<std::string(TDBFOpen&, bool edit)> open;
  } routes[] = {
      {"the grid",
       [&](TDBFOpen& o, bool edit) {
         std::string shown;
         OnMemoEditor(inEditor(edit, shown));
         o.oFriend->EditFld(3);
         return shown;
       }},
      {"the record window",
       [&](TDBFOpen& o, bool edit) {
         std::string shown;
         OnMemoEditor(inEditor(edit, shown), "NOTE");
         std::function<void(TRecordEdit&)> step = [&](TRecordEdit& r) {
           r.EditRow(3);
           if (edit) r.Save(false);
           else w::SendMessage(r.oWnd->hWnd, w::WM_SYSCOMMAND, w::SC_CLOSE, 0);
         };
         OnRecordWindow(step);
         EditRec(o);
         EXPECT_FALSE(step) << "the record window came up";
         return shown;
       }},
      // The grid's own cell dialog, which hands a memo value to the memo editor and writes what it saved.
      {"the memo cell's dialog",
       [&](TDBFOpen& o, bool edit) {
         std::string shown;
         kv::controls::TCBrowse::SetMemoEditor(
             [](std::string& cText, const std::string& cTitle, w::HWND hOwner) { return MEMOEDITOR(cText, cTitle, hOwner); });
         OnMemoEditor(inEditor(edit, shown), "Editing: NOTE");
         const auto b = o.Brw();
         Value v = Value::Memo(x::WorkAreas().ByAlias(o.cAlias)->FieldGet(3).Str());
         if (b->lEditCol(3, v)) b->PutCell(3, v);
         kv::controls::TCBrowse::SetMemoEditor(nullptr);
         return shown;
       }},
  };
  for (const auto& f : files) {
    for (const auto& t : texts) {
      for (const auto& route : routes) {
        SCOPED_TRACE(std::string(f.what) + ", " + t.what + ", " + route.what);
        const std::string path = dir / f.table, memo = dir / f.memo;
        for (const char* ext : {".DBF", ".DBT", ".FPT", ".CDX"})
          std::filesystem::remove(dir / (std::string(f.table, 2) + ext));
        MakeTable(path, f.driver, kFive);
        f.put(path, memo, t.memo);
        ASSERT_EQ(ReadBack(path, f.driver)[4], "Cy|30|" + t.memo) << "the memo file holds the NUL";
        const std::string dbfBefore = ReadAll(path), memoBefore = ReadAll(memo);
        w::script::ResetMessageBoxes();
        auto o = Open(path);
        ASSERT_TRUE(o && o->oDbfWnd);
        x::WorkAreas().ByAlias(o->cAlias)->GoTo(5);
        EXPECT_EQ(route.open(*o, false), t.shown);
        w::headless::RunUntilIdle();
        w::headless::ClearIdleScripts();
        EXPECT_EQ(Boxes(), std::vector<std::string>{}) << "nothing was changed, so nothing is asked";
        EXPECT_TRUE(ReadAll(path) == dbfBefore) << "the table is as it was";
        EXPECT_TRUE(ReadAll(memo) == memoBefore) << "the memo file is as it was";
        x::WorkAreas().ByAlias(o->cAlias)->GoTo(5);
        EXPECT_EQ(route.open(*o, true), t.shown);
        w::headless::RunUntilIdle();
        w::headless::ClearIdleScripts();
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        Close(o);
        EXPECT_EQ(ReadBack(path, f.driver)[4], "Cy|30|" + t.shown + "!");
      }
    }
  }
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
  // Drawn: the headings and every cell, the two memos as failed cells among the others (the current row,
  // Dan's, is drawn once more as the selection).
  wa->GoTo(1);
  b->Refresh();
  w::headless::RunUntilIdle();
  const std::vector<std::string> drawn = DrawnTexts(*b);
  for (const char* t : {"NAME", "AGE", "NOTE", "bob", "Eve", "Al", "Cy", "20", "40", "10", "30"})
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), t), 1) << t;
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "Dan"), 2);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "<Memo>"), 2 + 2);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "***"), 2);
  EXPECT_EQ(Boxes(), std::vector<std::string>{}) << "no box while the grid is drawn";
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
