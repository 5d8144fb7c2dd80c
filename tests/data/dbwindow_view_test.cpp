// The database window itself: what it opens (damaged tables open none, Korean names do), what it shows
// (headings kept in the heading file, the message bar's language, the record numbers, the missing-value
// code, a picture), what closing it saves, the typed tables of the entry wizards, and the statistics and
// charts of a column.
#include "dbwindow_fixture.h"

namespace kvdata::dbwin {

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

// The message bar's idle text is in the interface language: no English words in Korean, no Hangul in English;
// the database window's and the record window's alike.
TEST_F(DbWindow, TheMessageBarSpeaksTheInterfaceLanguage) {
  const std::string path = dir / "M.DBF";
  MakeTable(path, "DBFNTX", kFive);
  for (int lang : {kv::common::kLangKorean, kv::common::kLangEnglish}) {
    kv::common::NOW_LANG = lang;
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
      if (lang == kv::common::kLangKorean) EXPECT_FALSE(latin) << t;
      else EXPECT_FALSE(other) << t;
    }
  }
  kv::common::NOW_LANG = kv::common::kLangEnglish;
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

// A procedure that changed the missing-value code has the grid show the new code blank after it ran.
TEST_F(DbWindow, RefreshShowsTheMissingValueCodeInForce) {
  const std::string path = dir / "M.DBF";
  MakeTable(path, "DBFCDX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  const double old = kv::common::SYS_MIS;
  kv::common::SYS_MIS = -99.99;
  o->Refresh();
  ASSERT_TRUE(o->Brw()->nExcept.has_value());
  EXPECT_EQ(*o->Brw()->nExcept, -99.99);
  kv::common::SYS_MIS = old;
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
    kv::common::NEDITDIR = 1;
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

}  // namespace kvdata::dbwin
