// The database window's dialogs from the program's resource file: the grid's context menu, sort and jump,
// the field dialogs that rebuild the table, and Data > Build Index with the texts typed into it.
#include "dbwindow_fixture.h"
#include "controls/grid/cellpaint.h"
#include "data/small_dialogs.h"

namespace kvdata::dbwin {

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
  kv::common::NEDITDIR = 3;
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

// A small dialog opened after a dialog of the program's own classes has been closed (as Missing Value is,
// F8 then Esc) is owned by the window the user was in: while it is up the frame takes no input, and a click
// on another row of the grid and a key there leave the record where it was.
TEST_F(DbWindowDialogs, ASmallDialogAfterAClassDialogKeepsTheTableClosed) {
  const std::string path = dir / "O.DBF";
  MakeTable(path, "DBFNTX", kFive);
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  auto b = o->Brw();
  ASSERT_TRUE(b);
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
  const std::vector<std::pair<std::string, std::function<void()>>> openers = {
      {"Go To Field", [&] { GOTOFIELD(*o); }},
      {"one line of text", [] { GETMISC("Title", "Prompt"); }},
  };
  for (const auto& [name, open] : openers) {
    SCOPED_TRACE(name);
    OpenAndCloseAClassDialog();
    b->GoTop();
    ASSERT_EQ(wa->RecNo(), 1);
    bool seen = false;
    w::headless::OnIdle([&] {
      w::HWND d = w::GetActiveWindow();
      if (seen || !d || d == frame->hWnd || d == o->oDbfWnd->hWnd) return false;
      seen = true;
      EXPECT_FALSE(w::IsWindowEnabled(frame->hWnd)) << "the frame behind the dialog is closed to the user";
      // The grid's third row, then a key down.
      const auto r = kv::controls::ATCBRWPOSR(b->hWnd, 1, b->ColX(1), 10, b->oFont ? b->oFont->hFont : w::HFONT{});
      const int h = r[2] - r[0];
      w::RECT client;
      w::GetClientRect(b->hWnd, client);
      w::headless::ClickWindow(b->hWnd, {client.right - 30, 3 * h + h / 2});
      w::headless::PressKey(w::VK_DOWN);
      w::headless::RunUntilIdle();
      EXPECT_EQ(wa->RecNo(), 1) << "the grid took input behind the dialog";
      w::EndDialog(d, 2);
      return true;
    });
    open();
    w::headless::ClearIdleScripts();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(w::IsWindowEnabled(frame->hWnd)) << "the frame is given back after the dialog";
  }
  Close(o);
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

// Data > Build Index through its dialog: the proposed folder and name, the picker and the expression
// builders filling their entries, a missing key refused with its message (the dialog staying), the index
// ordering the grid and the "Indexed" item; Close Index returns to natural order; a FOR condition that
// selects nothing closes the new index again with the message.
TEST_F(DbWindowDialogs, BuildIndexOrdersTheGridAndCloseIndexReturnsToNaturalOrder) {
  const std::string path = dir / "B.DBF";
  MakeTable(path, "DBFCDX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  kv::common::CRDDDRIVER = "DBFCDX";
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
  kv::common::NOW_LANG = kv::common::kLangKorean;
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
  kv::common::NOW_LANG = kv::common::kLangEnglish;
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
    kv::common::CRDDDRIVER = driver;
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

}  // namespace kvdata::dbwin
