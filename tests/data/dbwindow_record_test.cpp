// The record window: it writes only on Save and under the record's lock, asks before a change is lost,
// refuses what does not fit its field, and prints its rows.
#include "dbwindow_fixture.h"

namespace kvdata::dbwin {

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

// The texts korvex.ini gives logicals (True= and False=) for a test, the empty ones back afterwards.
struct TLogicTexts {
  TLogicTexts() { kv::common::CYESLOGIC = "Yes", kv::common::CNOLOGIC = "No"; }
  ~TLogicTexts() { kv::common::CYESLOGIC.clear(), kv::common::CNOLOGIC.clear(); }
};

// The record window writes only the fields whose value the user changed: every other keeps its bytes,
// whether Save is pressed with nothing touched or after another field was edited. By the kind of value an
// untouched field holds (the first case is the table the fault was found on: x, 1.50 and a blank logical,
// whose blank became F).
TEST_F(DbWindow, TheRecordWindowLeavesEveryFieldTheUserDidNotChangeAsStored) {
  struct Case {
    const char* what;
    x::TFieldSpec field;
    std::string stored;  // the field's bytes as another writer left them (a memo: its text)
    std::string shown;   // what the record window shows for it
  };
  const Case cases[] = {
      {"a blank logical", {"F", 'L', 1, 0}, " ", ""},
      {"a logical stored as ?", {"F", 'L', 1, 0}, "?", ""},
      {"a logical stored as y", {"F", 'L', 1, 0}, "y", "Yes"},
      {"a blank number", {"S", 'N', 6, 2}, "      ", ""},
      {"a number stored as asterisks", {"S", 'N', 6, 2}, "******", ""},
      {"a number with more decimals than its field", {"S", 'N', 7, 2}, "  1.234", "1.23"},
      {"a number with leading zeros", {"S", 'N', 6, 2}, "001.50", "1.50"},
      {"a blank date", {"D", 'D', 8, 0}, "        ", "/  /"},
      {"a text padded with NULs", {"T", 'C', 5, 0}, std::string("ab\0\0\0", 5), std::string("ab\0\0\0", 5)},
      {"a memo", {"M", 'M', 10, 0}, "memo text", "memo text"},
  };
  const TLogicTexts texts;
  int n = 0;
  for (const Case& c : cases) {
    for (const bool typeA : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (typeA ? ", A edited" : ", nothing touched"));
      const std::string path = dir / ("U" + std::to_string(++n) + ".DBF");
      x::DbCreate(path, std::vector<x::TFieldSpec>{{"A", 'C', 5, 0}, {"N", 'N', 6, 2}, c.field}, "DBFCDX");
      {
        x::TWorkAreas areas;
        areas.Use(path, "MK", false, false, false, "DBFCDX");
        x::TWorkArea* wa = areas.Current();
        wa->AppendBlank();
        wa->FieldPutByName("A", Value::Char("x"));
        wa->FieldPutByName("N", x::VAL("1.50"));
        if (c.field.type == 'M') wa->FieldPut(3, Value::Char(c.stored));
        else wa->FieldPutStored(3, c.stored);
        areas.CloseAll();
      }
      const std::string memo = dir / ("U" + std::to_string(n) + ".FPT");
      const std::string before = ReadAll(path), memoBefore = ReadAll(memo);
      auto o = Open(path);
      ASSERT_TRUE(o && o->oDbfWnd);
      x::WorkAreas().ByAlias(o->cAlias)->GoTo(1);
      std::function<void(TRecordEdit&)> step;
      OnRecordWindow(step);
      std::string shown = "(no window)";
      step = [&](TRecordEdit& r) {
        shown = x::ALLTRIM(r.oList->aArray[2][2].Str());
        if (typeA) TypeInRow(r, 1, "y");
        EXPECT_TRUE(r.Save(false));
      };
      EXPECT_FALSE(EditRec(*o));
      w::headless::ClearIdleScripts();
      Close(o);
      EXPECT_EQ(shown, c.shown);
      const std::string after = ReadAll(path);
      // The record: its deletion flag, A (5 bytes), N (6) and the field of the case.
      const size_t header = static_cast<unsigned char>(before[8]) | static_cast<unsigned char>(before[9]) << 8;
      const size_t length = 1 + 5 + 6 + static_cast<size_t>(c.field.len);
      ASSERT_GE(after.size(), header + length);
      EXPECT_EQ(after.substr(header, 1), " ");
      EXPECT_EQ(after.substr(header + 1, 5), typeA ? "y    " : "x    ");
      EXPECT_EQ(after.substr(header + 6, length - 6), before.substr(header + 6, length - 6)) << "N and the field";
      if (!typeA) {
        EXPECT_EQ(after, before) << "nothing changed, nothing written";
      }
      EXPECT_EQ(ReadAll(memo), memoBefore);
    }
  }
}

// A field edited in the record window is written, and one edited and set back is not: a blank logical given
// a value by a choice takes it, a number typed over takes the digits typed.
TEST_F(DbWindow, TheRecordWindowWritesWhatWasChangedAndNotWhatWasSetBack) {
  const std::string path = dir / "W.DBF";
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"A", 'C', 5, 0}, {"N", 'N', 7, 2}, {"F", 'L', 1, 0}}, "DBFCDX");
  {
    x::TWorkAreas areas;
    areas.Use(path, "MK", false, false, false, "DBFCDX");
    areas.Current()->AppendBlank();
    areas.Current()->FieldPutByName("A", Value::Char("x"));
    areas.Current()->FieldPutStored(2, "  1.234");
    areas.CloseAll();
  }
  const TLogicTexts texts;
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  std::function<void(TRecordEdit&)> step;
  OnRecordWindow(step);
  step = [&](TRecordEdit& r) {
    TypeInRow(r, 1, "q");
    TypeInRow(r, 1, "x");  // set back: not written
    TypeInRow(r, 2, "2.5");
    // The blank logical's list offers both texts with neither chosen; Yes chosen.
    r.EditRow(3);
    ASSERT_TRUE(r.oList->oCombo);
    EXPECT_EQ(w::SendMessage(r.oList->oCombo->hWnd, w::CB_GETCURSEL), w::CB_ERR);
    w::SendMessage(r.oList->oCombo->hWnd, w::CB_SETCURSEL, 0);
    r.oList->EditKey(13);
    EXPECT_TRUE(r.Changed());
    EXPECT_TRUE(r.Save(false));
  };
  EXPECT_FALSE(EditRec(*o));
  w::headless::ClearIdleScripts();
  Close(o);
  const std::string bytes = ReadAll(path);
  const size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  EXPECT_EQ(bytes.substr(header, 14), " x       2.50T");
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

// The record window holds its record by number until Save: while it is open the database window does not
// pack the table under it (a record deleted before it would move every later record up one, and Save
// would then write this record over the next one, whose own values and memo would be lost). The deletion
// is refused as another window's, and Save writes the record it was opened on.
TEST_F(DbWindowDialogs, NoPackUnderAnOpenRecordWindow) {
  const std::string path = dir / "P.DBF";
  MakeTable(path, "DBFNTX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  auto b = o->Brw();
  ASSERT_TRUE(b);
  x::WorkAreas().ByAlias(o->cAlias)->GoTo(3);
  std::function<void(TRecordEdit&)> step;
  OnRecordWindow(step);
  w::script::ResetMessageBoxes();
  bool refused = false;
  step = [&](TRecordEdit& r) {
    TypeInRow(r, 1, "Kim");
    // Dan deleted in the grid (its Delete key, Yes): the table would be packed. Then the record window's Save.
    b->GoTop();
    w::script::AnswerMessageBox(w::IDYES);
    // Behind the refusal the grid shows Dan where he was, unmarked, as the box says he stays.
    w::script::WhileMessageBoxUp([&](const w::MessageBoxCall& call) {
      if (call.caption != "File open error") return;
      refused = true;
      x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
      ASSERT_TRUE(wa);
      EXPECT_FALSE(wa->Deleted());
      EXPECT_EQ(b->aColumns[0]->Get().Str(), "Dan       ");
    });
    o->oFriend->AccBrw(w::VK_DELETE, 0);
    w::script::WhileMessageBoxUp(nullptr);
    r.Save(false);
  };
  EditRec(*o);
  w::headless::ClearIdleScripts();
  EXPECT_TRUE(refused);
  const auto boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0], "Delete this record ?");
  EXPECT_TRUE(boxes.size() == 2 && boxes[1].find("Another window") != std::string::npos) << boxes.back();
  Close(o);
  EXPECT_EQ(ReadBack(path, "DBFNTX"),
            (std::vector<std::string>{Row("Dan", 50), Row("bob", 20), "Kim|40|memo Eve", Row("Al", 10), Row("Cy", 30)}));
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

// A number typed into the record window's editor as a user types it, key by key: a digit past the field's
// last decimal place is kept out with a beep, the entry shows the number the field will store, and Enter
// takes it (no refusal of a value the field holds); a number too wide for the field is refused. Typed over
// from Home, the digits before the point join those already there (33.14), as the entry shows them.
TEST_F(DbWindow, TheRecordWindowsNumberEntryShowsWhatItStoresAndTakesIt) {
  struct Case {
    std::vector<std::string> keys;  // typed text, or "<Home>"
    const char* shown;              // the entry before Enter
    const char* stored;             // SCORE afterwards
    bool refused;
  } cases[] = {
      {{"3.149"}, "3.14", "   3.14", false},
      {{"3.14", "<Home>", "3.14"}, "33.14", "  33.14", false},
      {{"1234.5"}, "1234.50", "1234.50", false},
      {{"12345.6"}, "12345.60", "   1.50", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys[0] + (c.keys.size() > 1 ? " ..." : ""));
    const std::string path = dir / "SC.DBF";
    std::filesystem::remove(path);
    x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 5, 0}, {"SCORE", 'N', 7, 2}}, "DBFCDX");
    {
      x::TWorkAreas areas;
      areas.Use(path, "MK", false, false, false, "DBFCDX");
      areas.Current()->AppendBlank();
      areas.Current()->FieldPutByName("SCORE", x::VAL("1.50"));
      areas.CloseAll();
    }
    w::ShowWindow(frame->hWnd, w::SW_SHOW);
    auto o = Open(path);
    ASSERT_TRUE(o && o->oDbfWnd);
    std::function<void(TRecordEdit&)> step;
    OnRecordWindow(step);
    w::script::ResetMessageBoxes();
    std::string shown = "(no editor)";
    step = [&](TRecordEdit& r) {
      r.oList->GoDown();
      r.EditRow(2);
      for (const std::string& k : c.keys) {
        if (k == "<Home>") w::headless::PressKey(w::VK_HOME);
        else w::headless::TypeText(k);
      }
      w::headless::RunUntilIdle();
      if (r.oList->lEditNow) shown = x::ALLTRIM(r.oList->oGet->oGet.Buffer);
      w::headless::PressKey(w::VK_RETURN);
      w::headless::RunUntilIdle();
      // A refused text stays in the editor to be mended; Esc gives it up.
      if (r.oList->lEditNow) r.oList->oGet->KeyDown(w::VK_ESCAPE, 0);
      r.Save(false);
    };
    EXPECT_FALSE(EditRec(*o));
    w::headless::ClearIdleScripts();
    Close(o);
    EXPECT_EQ(shown, c.shown);
    std::string said;
    for (const auto& b : w::script::TakeMessageBoxes()) said += b.text + "|";
    EXPECT_EQ(said, c.refused ? "Data width error: SCORE (the value does not fit the field).|" : "");
    x::TWorkAreas areas;
    areas.Use(path, "RB", false, true, true, "DBFCDX");
    EXPECT_EQ(x::STR(areas.Current()->FieldGetByName("SCORE"), 7, 2), c.stored);
    areas.CloseAll();
  }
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

}  // namespace kvdata::dbwin
