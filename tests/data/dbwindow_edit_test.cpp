// Editing in the database window's grid: the record operations on NTX and CDX tables (each checked by reading
// the file back after the window closed), cells typed by key in every edit direction, values that do not fit
// their field, blank numbers kept blank through edits, copies and pastes, and memo cells.
#include "dbwindow_fixture.h"
#include "platform/win/clipboard.h"

namespace kvdata::dbwin {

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

// Insert in the data grid inserts a blank record after the current one; Shift+Insert pastes the clipboard's
// text from the current cell on, as the context menu's Clipboard Paste does, and inserts nothing.
TEST_F(DbWindow, ShiftInsertInTheGridPastesTheClipboard) {
  const std::string path = dir / "SI.DBF";
  MakeTable(path, "DBFCDX", kFive);
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  ASSERT_TRUE(w::OpenClipboard(o->oDbfWnd->hWnd));
  w::EmptyClipboard();
  ASSERT_TRUE(w::SetClipboardText("Zed\t77\r\nYan\t66"));
  w::CloseClipboard();
  w::SetFocus(o->Brw()->hWnd);
  w::headless::PressKey(w::VK_DOWN);
  w::headless::PressKeyWith(w::VK_SHIFT, w::VK_INSERT);
  w::headless::RunUntilIdle();
  EXPECT_FALSE(o->Brw()->lEditNow);
  EXPECT_EQ(x::WorkAreas().ByAlias(o->cAlias)->LastRec(), 5) << "no record inserted";
  w::headless::PressKey(w::VK_INSERT);
  w::headless::RunUntilIdle();
  EXPECT_EQ(x::WorkAreas().ByAlias(o->cAlias)->LastRec(), 6) << "Insert alone inserts a record";
  Close(o);
  const auto rows = ReadBack(path, "DBFCDX");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[1], "Zed|77|memo bob");
  EXPECT_EQ(rows[2], "|0|");
  EXPECT_EQ(rows[3], "Yan|66|memo Eve");
}

TEST_F(DbWindow, KeysEditACellAndEnterWritesIt) {
  const std::string path = dir / "E.DBF";
  MakeTable(path, "DBFCDX", kFive);
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  kv::common::NEDITDIR = 1;  // by cell: Enter ends the edit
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

// Edit by columns: Enter goes on to the next column, and past the last one of the last record to the first
// column of a new record.
TEST_F(DbWindow, EnterByColumnsAppendsAndContinuesPastTheLastCell) {
  const std::string path = dir / "C.DBF";
  MakeAnnTable(path);
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  kv::common::NEDITDIR = 2;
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
    kv::common::NEDITDIR = dir;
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

// Korean text typed on a cell (double-byte characters as the input method delivers them) opens the editor
// and ends up whole in the field.
TEST_F(DbWindow, KoreanTypedOnACellIsWrittenWhole) {
  const std::string path = dir / "KT.DBF";
  MakeTable(path, "DBFCDX", kFive);
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  kv::common::NEDITDIR = 1;
  w::SetFocus(o->Brw()->hWnd);
  w::headless::TypeChars(K("김하나"));
  w::headless::RunUntilIdle();
  ASSERT_TRUE(o->Brw()->lEditNow);
  w::headless::PressKey(w::VK_RETURN);
  w::headless::RunUntilIdle();
  Close(o);
  EXPECT_EQ(ReadBack(path, "DBFCDX")[0], K("김하나") + "|50|memo Dan");
}

// Values typed into a cell, per field type: what fits is stored (a digit typed past a number's decimals is kept
// out, so the number shown is stored); what does not fit (too wide, an impossible date, a text longer than the
// field) is refused with a message naming the field, the editor stays open with the text as the user sees it
// there (to be mended, or given up with Esc, which closes it) and the old value stays. Dates in the form
// korvex starts with.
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
      {"AMT", "1.234", "    1.23", 0, ""},                 // the 4 kept out: the 1.23 shown is stored, never 1.24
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
    const bool ko = kv::common::NOW_LANG == kv::common::kLangKorean;
    if (said == 'd') return kv::sys::Utf8ToCp949(ko ? "날짜가 올바르지 않습니다: " : "Not a valid date: ") + field;
    return ko ? kv::sys::Utf8ToCp949("데이터 폭 오류: " + field + " 필드에 들어가지 않는 값입니다.")
              : "Data width error: " + field + " (the value does not fit the field).";
  };
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  kv::common::NEDITDIR = 1;
  for (const int lang : {kv::common::kLangEnglish, kv::common::kLangKorean})
    for (const Case& c : cases) {
      kv::common::NOW_LANG = lang;
      SCOPED_TRACE(std::string(c.field) + " typed " + c.typed + (lang == kv::common::kLangKorean ? " (Korean)" : ""));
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

// The stored text of a field of record 1, as the file holds it.
static std::string StoredText(const std::string& path, const std::string& field) {
  x::TWorkAreas areas;
  areas.Use(path, "ST", false, true, true, "DBFCDX");
  x::TWorkArea* wa = areas.Current();
  wa->GoTo(1);
  const x::TFieldDesc& d = wa->FieldDescAt(wa->FieldPos(field));
  return std::string(reinterpret_cast<const char*>(wa->RecordBuffer().data()) + d.offset, d.len);
}

// A character typed after the text fills its cell is refused whatever the script of the text before it, as
// the letter past an ASCII text is: Enter says the value does not fit and the cell keeps its old value; the
// last syllable is never dropped to make room (바나다라마가 then A was stored as 바나다라마A).
TEST_F(DbWindow, ACharacterTypedPastAFullCellIsRefusedWhateverTheScript) {
  const std::string path = dir / "KF.DBF";
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 12, 0}}, "DBFCDX");
  struct Case {
    std::string typed;
    std::string kept;  // the editor's text after Enter ("" : closed, the text stored)
  } cases[] = {
      {K("바나다라마가") + "A", K("바나다라마가")},
      {K("바나다라마가") + K("하"), K("바나다라마가")},
      {"abcdefghijkl" + K("가"), "abcdefghijkl"},
      {"abcdefghij" + K("가") + "A", "abcdefghij" + K("가")},
      {"abcdefghijk" + K("가"), "abcdefghijk"},  // one place left: the syllable does not fit whole
      {"abcdefghijklA", "abcdefghijkl"},
      {K("바나다라마가"), ""},
  };
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  kv::common::NEDITDIR = 1;
  for (const int lang : {kv::common::kLangEnglish, kv::common::kLangKorean})
    for (const Case& c : cases) {
      kv::common::NOW_LANG = lang;
      SCOPED_TRACE(kv::sys::Cp949ToUtf8(c.typed) + (lang == kv::common::kLangKorean ? " (Korean)" : ""));
      {
        x::TWorkAreas areas;
        areas.Use(path, "MK", false, false, false, "DBFCDX");
        if (areas.Current()->LastRec() == 0) areas.Current()->AppendBlank();
        areas.Current()->GoTo(1);
        areas.Current()->FieldPutByName("NAME", Value::Char("Ann"));
        areas.CloseAll();
      }
      auto o = Open(path);
      ASSERT_TRUE(o && o->oDbfWnd);
      w::SetFocus(o->Brw()->hWnd);
      w::script::ResetMessageBoxes();
      w::headless::TypeChars(c.typed);
      w::headless::RunUntilIdle();
      w::headless::PressKey(w::VK_RETURN);
      w::headless::RunUntilIdle();
      std::string said;
      for (const auto& b : w::script::TakeMessageBoxes()) said += b.text;
      const auto b = o->Brw();
      EXPECT_EQ(b->lEditNow && b->oGet ? x::TRIM(b->oGet->oGet.Buffer) : std::string(), c.kept);
      const bool ko = lang == kv::common::kLangKorean;
      EXPECT_EQ(said, c.kept.empty() ? std::string()
                                     : ko ? kv::sys::Utf8ToCp949("데이터 폭 오류: NAME 필드에 들어가지 않는 값입니다.")
                                          : std::string("Data width error: NAME (the value does not fit the field)."));
      w::headless::PressKey(w::VK_ESCAPE);
      w::headless::RunUntilIdle();
      Close(o);
      EXPECT_EQ(StoredText(path, "NAME"), c.kept.empty() ? c.typed : x::PADR("Ann", 12));
    }
}

// A decimal typed into a cell of the grid, or into a row of the record window, is stored with the digits
// typed, padded to the field's decimals, in every width: never the binary fraction's noise (99.9 in an
// N(19,14) field was 99.90000000000001), and every digit of a value at the field's full width. The grid
// shows it so after the edit. A value that does not fit is refused with the message, the old value kept.
TEST_F(DbWindow, TypedDecimalsAreStoredWithTheDigitsTyped) {
  const std::string path = dir / "TD.DBF";
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"W14", 'N', 19, 14}, {"W15", 'N', 19, 15}, {"S18", 'N', 20, 18}},
              "DBFCDX");
  struct Case {
    const char* field;
    const char* typed;
    const char* stored;  // the field's text afterwards
    bool said;           // refused with the data-width message (the field keeps 1)
  } cases[] = {
      {"W14", "99.9", "  99.90000000000000", false},
      {"W15", "17.12", " 17.120000000000000", false},
      {"S18", "0.000123", "0.000123000000000000", false},
      {"S18", "0.123", "0.123000000000000000", false},
      {"W14", "-99.9", " -99.90000000000000", false},
      {"W15", "-17.12", "-17.120000000000000", false},
      {"W14", "1234.56789012345678", "1234.56789012345678", false},
      {"W14", "-234.56789012345678", "-234.56789012345678", false},
      {"W15", "999.999999999999999", "999.999999999999999", false},
      {"S18", "0.123456789012345678", "0.123456789012345678", false},
      {"W14", "12345.6", "   1.00000000000000", true},  // five whole digits in four places
      {"S18", "12.5", "1.000000000000000000", true},     // two in one: never 1.5
  };
  const auto reset = [&] {
    x::TWorkAreas areas;
    areas.Use(path, "MK", false, false, false, "DBFCDX");
    x::TWorkArea* wa = areas.Current();
    if (wa->LastRec() == 0) wa->AppendBlank();
    wa->GoTo(1);
    for (const char* f : {"W14", "W15", "S18"}) wa->FieldPutByName(f, Value::Int(1));
    areas.CloseAll();
  };
  const auto refusal = [](const std::string& field) { return "Data width error: " + field + " (the value does not fit the field)."; };
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  kv::common::NEDITDIR = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " typed " + c.typed);
    // In the grid: the keys typed on the cell, then Enter.
    reset();
    {
      auto o = Open(path);
      ASSERT_TRUE(o && o->oDbfWnd);
      const int col = x::WorkAreas().ByAlias(o->cAlias)->FieldPos(c.field);
      o->Brw()->nColAct = col;
      w::SetFocus(o->Brw()->hWnd);
      w::script::ResetMessageBoxes();
      w::headless::TypeChars(c.typed);
      w::headless::RunUntilIdle();
      w::headless::PressKey(w::VK_RETURN);
      w::headless::RunUntilIdle();
      std::string said;
      for (const auto& b : w::script::TakeMessageBoxes()) said += b.text;
      EXPECT_EQ(said, c.said ? refusal(c.field) : "") << "in the grid";
      if (c.said) {
        w::headless::PressKey(w::VK_ESCAPE);
        w::headless::RunUntilIdle();
      } else {
        // Shown as stored.
        EXPECT_EQ(o->Brw()->CellTextOf(col), x::ALLTRIM(c.stored));
      }
      Close(o);
    }
    EXPECT_EQ(StoredText(path, c.field), c.stored) << "in the grid";
    // In the record window: typed into the field's row, then Save.
    reset();
    {
      auto o = Open(path);
      ASSERT_TRUE(o && o->oDbfWnd);
      const int row = x::WorkAreas().ByAlias(o->cAlias)->FieldPos(c.field);
      std::function<void(TRecordEdit&)> step;
      OnRecordWindow(step);
      w::script::ResetMessageBoxes();
      step = [&](TRecordEdit& r) {
        TypeInRow(r, row, c.typed);
        if (r.oList->lEditNow) r.oList->oGet->KeyDown(w::VK_ESCAPE, 0);
        r.Save(false);
      };
      EXPECT_FALSE(EditRec(*o));
      w::headless::ClearIdleScripts();
      std::string said;
      for (const auto& b : w::script::TakeMessageBoxes()) said += b.text;
      EXPECT_EQ(said, c.said ? refusal(c.field) : "") << "in the record window";
      Close(o);
    }
    EXPECT_EQ(StoredText(path, c.field), c.stored) << "in the record window";
  }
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
  kv::common::NEDITDIR = 1;
  {
    // The grid shows the blank C empty and the values as they are, with a missing-value code other than 0.
    const double code = kv::common::SYS_MIS;
    kv::common::SYS_MIS = -99;
    make();
    auto o = Open(path);
    ASSERT_TRUE(o && o->oDbfWnd);
    std::string shown;
    for (int c = 1; c <= 3; ++c) shown += x::ALLTRIM(o->Brw()->CellTextOf(c)) + "|";
    EXPECT_EQ(shown, "7|1.50||");
    Close(o);
    kv::common::SYS_MIS = code;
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

}  // namespace kvdata::dbwin
