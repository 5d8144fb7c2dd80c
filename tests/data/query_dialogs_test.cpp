// The query builder's dialogs played on the headless screen over a database window: a query built by
// clicks filters the grid; a query saved, loaded back and run; a query file naming a function outside the
// language refused; the expression builder's buttons, undo, history, function list and "all records"; the
// field summary's figures in its grid and its messages.
#include "data/query_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "controls/grid/browse.h"
#include "controls/grid/cellpaint.h"
#include "data/dbwindow.h"
#include "data/ops/tableops.h"
#include "query_fixture.h"
#include "data_test_util.h"
#include "frame_fixture.h"
#include "platform/sys/cp949.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/strings.h"
#include "source/classes/stock/mdi.h"
#include "source/classes/window.h"

namespace x = kv::xbase;
namespace w = kv::win;
using namespace kv::data;
using kvdata::TempDir;
using x::Value;

namespace {

// One step on the dialog that is up (true: done).
using Step = std::function<void(w::HWND)>;

// Each test drives its modal dialogs by a script: Script sets the steps, the headless idle hook
// calls Play, and Play runs the next step once a dialog whose caption starts with that step's name
// is active. The test then calls the dialog's function, which returns after the steps have closed
// the dialog.
class QueryDialogs : public kvdata::QueryFixture {
 protected:
  void SetUp() override {
    QueryFixture::SetUp();
    w::script::ResetCommonDialogs();
    // The dialogs are built from the resource file in the build folder; without it no dialog could
    // be created, so the setup stops.
    res = w::LoadResourceFile(std::string(KV_BIN_DIR) + "/korvex.res");
    ASSERT_NE(res, w::HINSTANCE{});
    w::SetCurrentResources(res);
    // NOW_DRIVE and the home variable both point into the scratch folder, so the program's drive
    // and home lie inside it for the test.
    kv::common::NOW_DRIVE = dir.Path() + "/";
    std::filesystem::create_directories(dir / "prog");
    ::setenv("KORVEX_HOME", (dir / "prog").c_str(), 1);
    frame = kvdata::HookedFrame();
    // The hook answers the filter-save question without a dialog.
    SETFILTERSAVEASK([](TDBFOpen&) { return std::string(); });
    // Play runs whenever the headless loop goes idle and returns true only when it ran a step.
    w::headless::OnIdle([this] { return Play(); });
  }
  void TearDown() override {
    // The idle script is removed first, so no step runs while the windows close.
    w::headless::ClearIdleScripts();
    SETFILTERSAVEASK(nullptr);
    // The database window is ended and the loop run until idle, so the window closes before the
    // hooks and its frame go.
    if (o && o->oDbfWnd) o->oDbfWnd->End();
    w::headless::RunUntilIdle();
    SETDBFWINDOWHOOKS({});
    if (frame && frame->hWnd) w::DestroyWindow(frame->hWnd);
    w::MSG m;
    // Messages left in the queue are dropped, so none reaches the next test's windows.
    while (w::PeekMessage(m, 0, 0, 0, w::PM_REMOVE)) {
    }
    // The resources are unset before the module is freed, so nothing looks them up afterwards.
    w::SetCurrentResources(w::HINSTANCE{});
    w::FreeResourceModule(res);
    ::unsetenv("KORVEX_HOME");
    QueryFixture::TearDown();
  }
  // NAME C10, AGE N3 with five people, opened in a database window.
  void Open() {
    const std::string path = dir / "PEOPLE.DBF";
    x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}});
    {
      x::TWorkAreas areas;
      areas.Use(path, "MK", false, false);
      x::TWorkArea& wa = *areas.Current();
      for (const auto& [n, a] : std::vector<std::pair<std::string, int>>{
               {"Dan", 50}, {"bob", 20}, {"Eve", 40}, {"Al", 10}, {"Cy", 30}}) {
        wa.AppendBlank();
        wa.FieldPutByName("NAME", Value::Char(n));
        wa.FieldPutByName("AGE", Value::Int(a));
      }
      areas.CloseAll();
    }
    o = DBFOPEN(path);
    w::headless::RunUntilIdle();
    ASSERT_TRUE(o && o->oDbfWnd);
  }
  // The window's work area is looked up by alias in the program's global set, not in the
  // fixture's.
  x::TWorkArea& Area() { return *x::WorkAreas().ByAlias(o->cAlias); }
  std::vector<std::string> Visible() {
    std::vector<std::string> out;
    // Walks the records the current filter lets through and leaves the pointer at the end.
    for (Area().GoTop(); !Area().Eof(); Area().Skip(1)) out.push_back(x::TRIM(Area().FieldGetByName("NAME").Str()));
    return out;
  }
  void Script(std::vector<std::pair<std::string, Step>> s) {
    // The new steps replace any left from an earlier script, and next starts again at the first;
    // Done is true only once every step has run.
    steps = std::move(s);
    next = 0;
  }
  bool Done() const { return next == steps.size(); }

  // Steps: each names the dialog caption it expects to be up.
  static void Select(w::HWND d, int id, int index, w::UINT notify, bool combo = false) {
    // Setting the selection by message sends no notification to the dialog, so the notify code is
    // then sent as a command, as a click would send it.
    const w::UINT select = combo ? w::UINT{w::CB_SETCURSEL} : w::UINT{w::LB_SETCURSEL};
    w::SendMessage(w::GetDlgItem(d, id), select, static_cast<w::WPARAM>(index));
    w::SendMessage(d, w::WM_COMMAND, w::MAKEWPARAM(id, notify), w::ToLParam(w::GetDlgItem(d, id)));
  }
  // A button pressed now (its command runs before the step goes on).
  static void Press(w::HWND d, int id) { w::SendMessage(w::GetDlgItem(d, id), w::BM_CLICK); }
  // A text put in an entry as typing puts it there (the change notice included).
  static void Set(w::HWND d, int id, const std::string& t) {
    w::SetDlgItemText(d, id, t);
    // The EN_CHANGE command is sent so the dialog reacts as it does to typing.
    w::SendMessage(d, w::WM_COMMAND, w::MAKEWPARAM(id, w::EN_CHANGE), w::ToLParam(w::GetDlgItem(d, id)));
  }
  static std::string Text(w::HWND d, int id) { return w::GetDlgItemText(d, id); }
  static bool Enabled(w::HWND d, int id) { return w::IsWindowEnabled(w::GetDlgItem(d, id)); }

  w::HINSTANCE res{};
  std::shared_ptr<kv::classes::TMdiFrame> frame;
  std::shared_ptr<TDBFOpen> o;
  std::vector<std::pair<std::string, Step>> steps;
  size_t next = 0;

 private:
  bool Play() {
    w::HWND d = w::GetActiveWindow();
    // With no dialog active or no step left, false lets the loop go idle.
    if (!d || next >= steps.size() || !w::IsDialogWindow(d)) return false;
    // Another dialog still up (one just opened may become active a moment later): wait for it.
    if (w::GetWindowText(d).rfind(steps[next].first, 0) != 0) return false;
    // next is advanced before the step runs: a step that opens another dialog runs a nested loop
    // in which Play is called again, and that call must take the following step.
    steps[next++].second(d);
    return true;
  }
};

TEST_F(QueryDialogs, AQueryBuiltByClicksFiltersTheGrid) {
  Open();
  const std::string clause1 = "AGE > 25 ", clause2 = "at(\"e\", NAME) > 0 ";
  Script({{"Query",
           [&](w::HWND d) {
             // List 101 has two entries, one for each field of PEOPLE.
             EXPECT_EQ(w::SendMessage(w::GetDlgItem(d, 101), w::LB_GETCOUNT), 2);
             EXPECT_FALSE(Enabled(d, 109)) << "nothing to undo yet";
             EXPECT_FALSE(Enabled(d, 116)) << "nothing to save yet";
             EXPECT_TRUE(Enabled(d, 103)) << "NAME, the first field, takes a text";
             EXPECT_FALSE(Enabled(d, 104));
             // AGE > 25
             Select(d, 101, 1, w::LBN_SELCHANGE);
             EXPECT_TRUE(Enabled(d, 104));
             EXPECT_FALSE(Enabled(d, 103));
             // Operator index 4 with 25, then control 108, appends AGE > 25 with its trailing
             // space.
             Select(d, 102, 4, w::LBN_SELCHANGE);
             Set(d, 104, "25");
             Press(d, 108);
             EXPECT_EQ(Text(d, 118), clause1);
             // A number is not "contained in": refused, nothing appended.
             Select(d, 102, 8, w::LBN_SELCHANGE);
             Press(d, 108);
             EXPECT_EQ(Text(d, 118), clause1);
             // .and. NAME contains "e", then undo and again.
             Press(d, 110);
             Select(d, 101, 0, w::LBN_SELCHANGE);
             Select(d, 102, 7, w::LBN_SELCHANGE);
             Set(d, 103, "e");
             Press(d, 108);
             EXPECT_EQ(Text(d, 118), clause1 + ".and. " + clause2);
             EXPECT_TRUE(Enabled(d, 109));
             Press(d, 109);
             EXPECT_EQ(Text(d, 118), clause1 + ".and. ");
             // Adding the clause again restores the full condition.
             Press(d, 108);
             EXPECT_EQ(Text(d, 118), clause1 + ".and. " + clause2);
             // Control 1 is OK, so the condition is applied.
             Press(d, 1);
           }}});
  EXPECT_TRUE(DBQUERY(*o));
  EXPECT_TRUE(Done());
  // The refused operator gave one error box and one beep.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Query Error: Invalid comparison for selected data type."});
  EXPECT_EQ(w::script::BeepCount(), 1);
  // AGE > 25 keeps Dan, Eve and Cy, and of those only Eve holds a lower-case e, so the grid shows
  // one record.
  EXPECT_EQ(Area().FilterText(), x::TRIM(clause1 + ".and. " + clause2));
  EXPECT_EQ(Visible(), std::vector<std::string>{"Eve"});
  ASSERT_TRUE(o->oMsgBar->Item("FILTER"));
  EXPECT_EQ(o->oMsgBar->Item("FILTER")->cText, "Filtered");
  EXPECT_EQ(o->Brw()->nLen, 1) << "the grid shows the one record";

  // A query that matches nothing leaves the table unfiltered; Filter off switches a filter off.
  moments.clear();
  Script({{"Query",
           [&](w::HWND d) {
             Set(d, 118, "AGE > 99");
             Press(d, 1);
           }}});
  // No record has AGE > 99: the check says Correct expression, the run finds nothing, the query
  // returns false and no filter is set.
  EXPECT_FALSE(DBQUERY(*o));
  EXPECT_EQ(moments, (std::vector<std::string>{"Correct expression", "No records found meeting the condition"}));
  EXPECT_EQ(Area().FilterText(), "");
  EXPECT_EQ(Visible().size(), 5u);
  // OK on an empty or invalid condition keeps the dialog.
  moments.clear();
  // Three rounds of one dialog: an empty condition gives no message, AGE > gives Incorrect
  // expression, and AGE < 15 sets the filter, leaving only Al (10).
  Script({{"Query", [&](w::HWND d) { Press(d, 1); }},
          {"Query",
           [&](w::HWND d) {
             Set(d, 118, "AGE >");
             Press(d, 1);
           }},
          {"Query",
           [&](w::HWND d) {
             Set(d, 118, "AGE < 15");
             Press(d, 1);
           }}});
  EXPECT_TRUE(DBQUERY(*o));
  EXPECT_TRUE(Done());
  EXPECT_EQ(moments, (std::vector<std::string>{"Incorrect expression", "Correct expression"}));
  EXPECT_EQ(Visible(), std::vector<std::string>{"Al"});
  // Control 119 switches the filter off and removes its mark from the message bar.
  Script({{"Query", [&](w::HWND d) { Press(d, 119); }}});
  EXPECT_FALSE(DBQUERY(*o));
  EXPECT_EQ(Area().FilterText(), "");
  EXPECT_FALSE(o->oMsgBar->Item("FILTER"));
}

// The number and date entries take what is typed as a user types it: entering one by a click selects what it
// holds, so typing 70 gives 70 (not 070 after the 0 it starts with), and the date's digits fill its mask as they come.
TEST_F(QueryDialogs, TheNumberAndDateEntriesTakeWhatIsTyped) {
  const std::string path = dir / "BORN.DBF";
  // SCORE N(5) and BIRTH D give the number and date entries; the table stays empty.
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 10, 0}, {"SCORE", 'N', 5, 0}, {"BIRTH", 'D', 8, 0}});
  o = DBFOPEN(path);
  w::headless::RunUntilIdle();
  ASSERT_TRUE(o && o->oDbfWnd);
  // The empty date's text is the entry's mask; the digits typed below assume month/day/year.
  const std::string mask = x::DTOC(Value::Date(0));
  ASSERT_EQ(mask, "  /  /  ") << "the test's digits follow the program's date format, month first";
  std::vector<std::string> seen;
  auto look = [&](w::HWND d, int id) { seen.push_back(Text(d, id)); };
  Script({{"Query",
           [&](w::HWND d) {
             Select(d, 101, 1, w::LBN_SELCHANGE);  // SCORE
             Select(d, 102, 4, w::LBN_SELCHANGE);  // >
             // The click and each piece of typing are separate steps, so every key is handled
             // before the next look.
             w::headless::ClickWindow(w::GetDlgItem(d, 104), {3, 3});
           }},
          {"Query", [&](w::HWND) { w::headless::TypeText("70"); }},
          {"Query",
           [&](w::HWND d) {
             // 70 alone shows the click selected what the entry held, so the typing replaced it.
             look(d, 104);
             Press(d, 108);
             Select(d, 101, 2, w::LBN_SELCHANGE);  // BIRTH
             // Before any typing, the date entry shows the bare mask.
             look(d, 105);
             w::headless::ClickWindow(w::GetDlgItem(d, 105), {3, 3});
           }},
          {"Query", [&](w::HWND) { w::headless::TypeText("12"); }},
          {"Query",
           [&](w::HWND d) {
             look(d, 105);
             // 12 filled the month; 3190 then fills day 31 and year 90.
             w::headless::TypeText("3190");
           }},
          {"Query",
           [&](w::HWND d) {
             look(d, 105);
             Press(d, 108);
             // No .and. was added between the clauses, so they stand side by side; the date goes
             // in as ctod of its text.
             look(d, 118);
             // Control 2 is Cancel, so nothing is filtered.
             Press(d, 2);
           }}});
  DBQUERY(*o);
  EXPECT_TRUE(Done());
  EXPECT_EQ(seen, (std::vector<std::string>{"70", mask, "12/  /  ", "12/31/90",
                                            "SCORE > 70 BIRTH > ctod(\"12/31/90\") "}));
}

TEST_F(QueryDialogs, AQuerySavedIsLoadedBackAndRun) {
  Open();
  const std::string file = dir / "saved";
  // Two file-dialog answers are queued in order: the save takes the name without extension and
  // .DBQ is added, and the load takes the full name.
  w::script::AnswerFileDialog(file);
  w::script::AnswerFileDialog(file + ".DBQ");
  Script({{"Query",
           [&](w::HWND d) {
             Set(d, 118, "AGE >= 40 ");
             EXPECT_TRUE(Enabled(d, 116)) << "a condition may be saved";
             // Control 116 saves, and the Query Description dialog asks for the description.
             Press(d, 116);
           }},
          {"Query Description",
           [&](w::HWND d) {
             Set(d, 102, "forty and over");
             Press(d, 1);
           }},
          {"Query",
           [&](w::HWND d) {
             Set(d, 118, "");
             // The entry is cleared before loading, so the check below sees only the loaded text.
             Press(d, 117);
           }},
          {"Load Query - " + file + ".DBQ",
           [&](w::HWND d) { Press(d, 1); }},
          {"Query",
           [&](w::HWND d) {
             EXPECT_EQ(Text(d, 118), "AGE >= 40 ");
             EXPECT_FALSE(Enabled(d, 109)) << "a loaded query has nothing to undo";
             Press(d, 1);
           }}});
  EXPECT_TRUE(DBQUERY(*o));
  EXPECT_TRUE(Done());
  const auto calls = w::script::TakeCommonDialogs();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, "save");
  EXPECT_EQ(calls[0].title, "Save Query");
  EXPECT_EQ(calls[1].title, "Select a Query to Load");
  // Correct expression comes once from the save's check and once from OK.
  EXPECT_EQ(moments, (std::vector<std::string>{"Correct expression", "Query Saved", "Correct expression"}));
  // AGE >= 40 keeps Dan (50) and Eve (40).
  EXPECT_EQ(Visible(), (std::vector<std::string>{"Dan", "Eve"}));
  const auto saved = QUERYREAD(file + ".DBQ");
  ASSERT_EQ(saved.aQueries.size(), 1u);
  // The saved query keeps the table's file name without its folder, along with the description
  // typed.
  EXPECT_EQ(saved.aQueries[0].cFile, "PEOPLE.DBF");
  EXPECT_EQ(saved.aQueries[0].cDesc, "forty and over");
  EXPECT_EQ(x::WorkAreas().Current(), &Area()) << "the table's area is selected again";

  // Saved again under the same description: the question, answered Overwrite; the table's own file refused.
  moments.clear();
  w::script::AnswerFileDialog(file + ".DBQ");
  w::script::AnswerFileDialog(dir / "PEOPLE.DBF");
  std::vector<std::string> asked;
  // Pick3 is answered 1, the first of its buttons, Overwrite.
  SETQUERYPICK3([&](const std::string& t, const std::string& x, const std::string& b1, const std::string& b2,
                    const std::string& b3) {
    asked = {t, x, b1, b2, b3};
    return 1;
  });
  // The first save has the same description, so the question comes and Overwrite replaces the
  // stored query; the second is answered with PEOPLE.DBF itself and refused with a box before
  // Cancel.
  Script({{"Query",
           [&](w::HWND d) {
             Set(d, 118, "AGE < 30");
             Press(d, 116);
           }},
          {"Query Description", [&](w::HWND d) { Set(d, 102, "forty and over"), Press(d, 1); }},
          {"Query", [&](w::HWND d) { Press(d, 116); }},
          {"Query Description", [&](w::HWND d) { Set(d, 102, "again"), Press(d, 1); }},
          {"Query", [&](w::HWND d) { Press(d, 2); }}});
  DBQUERY(*o);
  EXPECT_TRUE(Done());
  SETQUERYPICK3(nullptr);
  EXPECT_EQ(asked, (std::vector<std::string>{"Duplicate Query?",
                                             "A query with the same description was found for this database.\r\nDo "
                                             "you wish to overwrite the existing query or append a new one?",
                                             "Overwrite", "Append", "Cancel"}));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Save Query Error: You can not save to the currently open database!"});
  // One query remains, now AGE < 30: it was overwritten, not appended, and the refused save wrote
  // nothing.
  ASSERT_EQ(QUERYREAD(file + ".DBQ").aQueries.size(), 1u);
  EXPECT_EQ(QUERYREAD(file + ".DBQ").aQueries[0].cExpr, "AGE < 30");
}

TEST_F(QueryDialogs, AQueryFileNamingAFunctionOutsideTheLanguageIsRefused) {
  Open();
  // KEEP.TXT is the file that the stored expression would erase if it were evaluated.
  const std::string file = dir / "BAD.DBQ", victim = dir / "KEEP.TXT";
  kvdata::WriteAll(victim, "keep");
  // CR_QFILE creates an empty query table, and one record is written into it with another table's
  // name and the FERASE expression.
  x::CR_QFILE(file);
  {
    x::TWorkAreas areas;
    areas.Use(file, "W", false, false);
    areas.Current()->AppendBlank();
    areas.Current()->FieldPutByName("FILENAME", Value::Char("OTHER.DBF"));
    areas.Current()->FieldPutByName("EXPR", Value::Char("FERASE(\"" + victim + "\") == 0"));
    areas.CloseAll();
  }
  w::script::AnswerFileDialog(file);
  // The Yes answer goes to the Different Filename box.
  w::script::AnswerMessageBox(w::IDYES);  // load a query of another table anyway
  // OK with the loaded expression is refused and the dialog stays, so Cancel ends it.
  Script({{"Query", [&](w::HWND d) { Press(d, 117); }},
          {"Load Query", [&](w::HWND d) { Press(d, 1); }},
          {"Query", [&](w::HWND d) { Press(d, 1); }},
          {"Query", [&](w::HWND d) { Press(d, 2); }}});
  EXPECT_FALSE(DBQUERY(*o));
  EXPECT_TRUE(Done());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Different Filename: The query's filename does not match that of the "
                                              "currently loaded file.\r\nLoad it anyway?"});
  EXPECT_EQ(moments, std::vector<std::string>{"Incorrect expression"});
  EXPECT_EQ(Area().FilterText(), "");
  // The file is untouched, so the FERASE call never ran.
  EXPECT_EQ(kvdata::ReadAll(victim), "keep");
}

TEST_F(QueryDialogs, TheExpressionBuilder) {
  Open();
  // The English function list is written into the program folder, where the Functions dialog reads
  // it.
  WRITEFUNCTIONLIST(kv::common::DIRPRG() + "/" + FUNCTIONLISTFILE(kv::common::kLangEnglish), kv::common::kLangEnglish);
  // Reads the selection of entry 101 as a start and end pair.
  auto caret = [](w::HWND d) {
    w::DWORD from = 0, to = 0;
    w::SendMessage(w::GetDlgItem(d, 101), w::EM_GETSEL, reinterpret_cast<w::WPARAM>(&from), reinterpret_cast<w::LPARAM>(&to));
    return std::make_pair(static_cast<int>(from), static_cast<int>(to));
  };
  Script({{"Establish filter",
           [&](w::HWND d) {
             EXPECT_TRUE(w::IsWindowVisible(w::GetDlgItem(d, 130))) << "the English filter offers all records";
             // The initial text is passed with spaces around it and shown trimmed.
             EXPECT_EQ(Text(d, 101), "AGE");
             // A double-click on the first entry, NAME, inserts it at the caret, here the end.
             Select(d, 102, 0, w::LBN_DBLCLK);
             EXPECT_EQ(Text(d, 101), "AGENAME") << "inserted at the caret";
             // From AGENAME, the first press of 122 takes back NAME, and the next three presses
             // add .AND., > and a quote.
             Press(d, 122);
             Press(d, 118);
             Press(d, 109);
             Press(d, 124);
             EXPECT_EQ(Text(d, 101), "AGE .AND. >\"");
             // Three presses of 122 take back the three additions, one each.
             Press(d, 122);
             Press(d, 122);
             Press(d, 122);
             EXPECT_EQ(Text(d, 101), "AGE");
             Press(d, 122);
             EXPECT_EQ(w::script::BeepCount(), 1) << "nothing left to undo";
             Press(d, 109);
             Press(d, 1);  // "AGE>": refused, the text stays
             EXPECT_EQ(Text(d, 101), "AGE>");
             // The caret goes after AGE> and 30 is put there as typed text, giving AGE>30.
             w::SendMessage(w::GetDlgItem(d, 101), w::EM_SETSEL, 4, 4);
             w::SendMessage(w::GetDlgItem(d, 101), w::EM_REPLACESEL, 1, reinterpret_cast<w::LPARAM>("30"));
             // Control 121 checks the text (Correct expression); OK then returns it and adds it to
             // the history.
             Press(d, 121);
             Press(d, 1);
           }}});
  EXPECT_EQ(EXPBUILDER(o.get(), "Establish filter", " AGE ", "L"), "AGE>30");
  EXPECT_TRUE(Done());
  EXPECT_EQ(moments, (std::vector<std::string>{"Incorrect expression", "Correct expression"}));
  EXPECT_EQ(EXPRHISTORY(), std::vector<std::string>{"AGE>30"});

  // The history, the function list and all records.
  Script({{"Locate",
           [&](w::HWND d) {
             // Locate starts empty and shows no all-records control.
             EXPECT_FALSE(w::IsWindowVisible(w::GetDlgItem(d, 130)));
             EXPECT_EQ(Text(d, 101), "");
             // Choosing the first history entry puts AGE>30 in the entry with the caret after its
             // six characters.
             Select(d, 129, 0, w::CBN_SELCHANGE, true);
             EXPECT_EQ(Text(d, 101), "AGE>30");
             EXPECT_EQ(caret(d), std::make_pair(6, 6));
             Set(d, 101, "");
             // Control 123 opens the Functions dialog over the builder.
             Press(d, 123);
           }},
          {"Functions", [&](w::HWND) { w::headless::TypeText("s"); }},  // the first function with "s"
          {"Functions", [&](w::HWND d) { Press(d, 1); }},
          {"Locate",
           [&](w::HWND d) {
             // The chosen function is inserted with its parentheses.
             EXPECT_EQ(Text(d, 101), "SECONDS()");
             Set(d, 101, "");
             Press(d, 123);
           }},
          {"Functions",
           [&](w::HWND d) {
             // Typing r goes to the first function with r; three downs and Enter pick REPLICATE.
             w::headless::TypeText("r");
             for (int i = 0; i < 3; ++i) w::headless::PressKey(w::VK_DOWN);
             w::headless::PressKey(w::VK_RETURN);
           }},
          {"Locate",
           [&](w::HWND d) {
             // REPLICATE( is ten characters and cText five, so the selection runs from 10 to 15.
             EXPECT_EQ(Text(d, 101), "REPLICATE(cText, nCount)");
             EXPECT_EQ(caret(d), std::make_pair(10, 15)) << "the first parameter is selected";
             Press(d, 2);
           }}});
  // Cancel returns an empty text.
  EXPECT_EQ(EXPBUILDER(o.get(), "Locate...", "", "L"), "");
  EXPECT_TRUE(Done());
  // Control 130 takes all records: the result is .t. whatever the initial text, and it goes first
  // in the history.
  Script({{"Establish filter", [&](w::HWND d) { Press(d, 130); }}});
  EXPECT_EQ(EXPBUILDER(o.get(), "Establish filter", "AGE > 1", "L"), ".t.");
  EXPECT_EQ(EXPRHISTORY(), (std::vector<std::string>{".t.", "AGE>30"}));

  // Without the function file the list says so, naming the file, and the builder stays.
  std::filesystem::remove(kv::common::DIRPRG() + "/" + FUNCTIONLISTFILE(kv::common::kLangEnglish));
  // Control 123 finds no list: a box names the file, and the builder stays until Cancel.
  Script({{"Index", [&](w::HWND d) { Press(d, 123); }}, {"Index", [&](w::HWND d) { Press(d, 2); }}});
  EXPECT_EQ(EXPBUILDER(o.get(), "Index expression"), "");
  EXPECT_TRUE(Done());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Confirm: Can't find Function DBF\n" + kv::common::DIRPRG() + "/" +
                                              FUNCTIONLISTFILE(kv::common::kLangEnglish)});

  // The filter's builder in Korean has no "all records".
  kv::common::NOW_LANG = kv::common::kLangKorean;
  Script({{kv::common::CP949TEXT("자료선택"), [&](w::HWND d) {
             EXPECT_FALSE(w::IsWindowVisible(w::GetDlgItem(d, 130)));
             Press(d, 2);
           }}});
  // Cancelled, so FILTER returns false.
  EXPECT_FALSE(FILTER(*o));
  EXPECT_TRUE(Done());
}

// A filter the runtime refuses, at once (a type clash) or only on a later record (no logical value from
// record 2 on): Check and OK say what is wrong, the expression, the record it fails on and the runtime's
// reason, and the builder keeps its text; the same condition run as a query is told the same way and leaves
// the table unfiltered.
TEST_F(QueryDialogs, AFilterTheRuntimeRefusesIsToldAndTheBuilderStays) {
  Open();
  // The type clash is met only from record 2 on, yet it is told as an invalid expression; AGE
  // gives a number from record 2 on, which is told as a failure on that record.
  struct Case {
    std::string cond, said, reason;
  } cases[] = {
      {"IIF(RECNO()>1, NAME + 1 > 0, .T.)", "\r\nNot a valid expression: ", "incompatible types C + N"},
      {"IIF(RECNO()>1, AGE, .T.)", "\r\nFails on record 2: ", "not a logical expression"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cond);
    // Each case runs Check (121) and then OK (1); both fail the same way, the text stays, and
    // Cancel closes the dialog.
    Script({{"Establish filter",
             [&](w::HWND d) {
               Set(d, 101, c.cond);
               Press(d, 121);
               Press(d, 1);
               EXPECT_EQ(Text(d, 101), c.cond) << "the text stays to be mended";
               Press(d, 2);
             }}});
    EXPECT_FALSE(FILTER(*o));
    EXPECT_TRUE(Done());
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u) << "Check and OK each tell it";
    EXPECT_EQ(boxes[0], boxes[1]);
    // The box starts with the header, the condition and the part naming the kind of failure, and
    // the runtime's reason follows after them.
    EXPECT_EQ(boxes[0].rfind("Expression Error: " + c.cond + c.said, 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find(c.reason), std::string::npos) << "the runtime's reason: " << boxes[0];
    EXPECT_TRUE(moments.empty()) << "no \"Correct expression\" for it";
    EXPECT_EQ(Area().FilterText(), "");
  }
  // A query run on the same condition gives one box and sets no filter.
  EXPECT_FALSE(RUNQUERY(*o, cases[1].cond));
  const auto run = Boxes();
  ASSERT_EQ(run.size(), 1u);
  EXPECT_EQ(run[0].rfind("Expression Error: " + cases[1].cond + cases[1].said, 0), 0u) << run[0];
  EXPECT_EQ(Area().FilterText(), "");
  EXPECT_EQ(Visible().size(), 5u);

  kv::common::NOW_LANG = kv::common::kLangKorean;
  Area().GoTop();
  EXPECT_FALSE(RUNQUERY(*o, cases[1].cond));
  const auto korean = Boxes();
  ASSERT_EQ(korean.size(), 1u);
  EXPECT_NE(korean[0].find(kv::common::CP949TEXT("2번 레코드에서 오류: ")), std::string::npos)
      << kv::sys::Cp949ToUtf8(korean[0]);
}

// On a Korean screen the box gives the runtime's reason in Korean too, with the names and types it cites;
// a reason the runtime words some other way is shown as it is.
TEST_F(QueryDialogs, TheRuntimesReasonIsToldInKorean) {
  Open();
  kv::common::NOW_LANG = kv::common::kLangKorean;
  struct Case {
    std::string cond, said;  // UTF-8
  } cases[] = {
      {"IIF(RECNO()>1, AGE, .T.)", "\r\n2번 레코드에서 오류: 조건이 논리식이 아닙니다"},
      {"NAME + 1 > 0", "\r\n잘못된 표현식입니다.: 인수 오류: C + N은(는) 형이 맞지 않습니다"},
      {"NOSUCH(1)", "\r\n잘못된 표현식입니다.: 정의되지 않은 함수: NOSUCH"},
      {"(AGE > 1", "\r\n잘못된 표현식입니다.: 괄호 짝이 맞지 않습니다: '('가 닫히지 않았습니다"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cond);
    // EXPRFAILURE evaluates the condition for a logical result and gives the failure it meets,
    // which EXPRFAILURETEXT words with the condition in front.
    const std::optional<TExprFailure> f = EXPRFAILURE(Area(), c.cond, "L");
    ASSERT_TRUE(f);
    EXPECT_EQ(kv::sys::Cp949ToUtf8(EXPRFAILURETEXT(c.cond, *f)), c.cond + c.said);
  }
  // A reason the wording does not know is passed on as it is, after record number 3 taken from the
  // failure.
  const TExprFailure other{3, kv::xbase::KvError(0, 0, "a reason nobody words", "", "")};
  EXPECT_EQ(kv::sys::Cp949ToUtf8(EXPRFAILURETEXT("X", other)), "X\r\n3번 레코드에서 오류: a reason nobody words");
  kv::common::NOW_LANG = kv::common::kLangEnglish;
}

TEST_F(QueryDialogs, TheFieldSummaryShowsItsFigures) {
  Open();
  std::vector<std::vector<std::string>> shown;
  // Reads every row of the summary grid by moving its row pointer and taking each column's value
  // as text.
  auto grid = [&](w::HWND d) {
    shown.clear();
    // The grid is found through the window object of control 108; with no grid nothing is
    // recorded.
    auto b = std::dynamic_pointer_cast<kv::controls::TCBrowse>(kv::classes::OWNDFROMHWND(w::GetDlgItem(d, 108)));
    if (!b) return;
    for (long long r = 1; r <= static_cast<long long>(b->aArray.size()); ++r) {
      b->nAt = r;
      std::vector<std::string> row;
      for (const auto& c : b->aColumns) row.push_back(c->Get().Str());
      shown.push_back(row);
    }
  };
  // R: a <- c(50, 20, 40, 10, 30); f(a[a > 15]) -> n 4, min 20, max 50, sum 140, mean 35, sd 12.90994448735806
  Script({{"Descriptive Statistics",
           [&](w::HWND d) {
             // An invalid condition is refused: the entry is blanked to spaces and no figures are
             // computed.
             Set(d, 101, "AGE +");
             Press(d, 1);  // refused: the entry blanked, nothing computed
             EXPECT_EQ(Text(d, 101), "     ");
             // AGE > 15 leaves 50, 20, 40 and 30: n 4, sum 140, mean 35, SD sqrt(500/3) = 12.91,
             // shown with two decimals.
             Set(d, 101, "AGE > 15");
             Press(d, 1);
             grid(d);
             // No record meets AGE > 99, which gives one moment message.
             Set(d, 101, "AGE > 99");
             Press(d, 1);
             Press(d, 2);
           }}});
  SUMMARY(*o);
  EXPECT_TRUE(Done());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], (std::vector<std::string>{"1", "AGE", "4", "20.00", "50.00", "140.00", "35.00", "12.91", ""}));
  EXPECT_EQ(moments, std::vector<std::string>{"No record meet the condition"});

  // A table without numbers.
  o->oDbfWnd->End();
  w::headless::RunUntilIdle();
  const std::string path = dir / "TEXTS.DBF";
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"NAME", 'C', 10, 0}});
  o = DBFOPEN(path);
  w::headless::RunUntilIdle();
  // With no numeric field, the summary stops with a box.
  SUMMARY(*o);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Process aborted: No numeric fields on this database file"});
}

// On the screen of a 1280 x 800 desktop.
class QueryDialogsWide : public QueryDialogs {
 protected:
  // The screen size is set in the constructor, before SetUp opens anything on it.
  QueryDialogsWide() { nScreenWidth = 1280, nScreenHeight = 800; }
};

// Twelve digits before the point: in both languages every heading and every figure of the summary is whole
// and in sight (no column cut by its neighbour or by the grid's edge, where a figure would show marks); the
// dialog widens for them.
TEST_F(QueryDialogsWide, TheFieldSummaryShowsLargeFiguresAndEveryHeadingWhole) {
  const std::string path = dir / "BIG.DBF";
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"BIG", 'N', 16, 2}});
  {
    x::TWorkAreas areas;
    areas.Use(path, "MK", false, false);
    // Twelve digits before the point; the five sum to 2,148,146,913,814.78, thirteen digits and
    // the widest figure.
    for (double v : {123456789012.34, 234567890123.45, 345678901234.56, 456789012345.67, 987654321098.76}) {
      areas.Current()->AppendBlank();
      areas.Current()->FieldPutByName("BIG", Value::Num(v, 2));
    }
    areas.CloseAll();
  }
  o = DBFOPEN(path);
  w::headless::RunUntilIdle();
  ASSERT_TRUE(o && o->oDbfWnd);
  // R: x <- c(123456789012.34, 234567890123.45, 345678901234.56, 456789012345.67, 987654321098.76)
  //    sprintf("%.4f", c(sum(x), mean(x), sd(x))) -> 2148146913814.7800 429629382762.9560 335770682053.7379
  const std::vector<std::string> figures = {"5", "123,456,789,012.34", "987,654,321,098.76", "2,148,146,913,814.78",
                                            "429,629,382,762.96", "335,770,682,053.74"};
  // Each language runs the whole summary, since the headings differ in width between them.
  for (const int lang : {kv::common::kLangEnglish, kv::common::kLangKorean}) {
    SCOPED_TRACE(lang == kv::common::kLangEnglish ? "English" : "Korean");
    kv::common::NOW_LANG = lang;
    std::vector<std::string> shown;
    // SETLANG picks the caption for the current language.
    Script({{kv::common::SETLANG(kv::sys::KO("기술통계"), "Descriptive Statistics"), [&](w::HWND d) {
               Press(d, 1);
               auto b = std::dynamic_pointer_cast<kv::controls::TCBrowse>(kv::classes::OWNDFROMHWND(w::GetDlgItem(d, 108)));
               ASSERT_TRUE(b);
               // The grid is painted before its column sizes and positions are read.
               w::UpdateWindow(b->hWnd);
               w::RECT client{};
               w::GetClientRect(b->hWnd, client);
               // The table has one numeric field, so row 1 is its row.
               b->nAt = 1;
               for (int c = 1; c < static_cast<int>(b->aColumns.size()); ++c) {
                 const std::string text = b->aColumns[c - 1]->Get().Str(), head = b->aColumns[c - 1]->cHeading;
                 // Columns from 3 on are the figures; 1 and 2 hold the row number and field name,
                 // as in the AGE row of the earlier test.
                 if (c >= 3) shown.push_back(text);
                 // Each column must be at least 8 pixels wider than the wider of its heading and
                 // its text, and it must end within the grid's client area.
                 const int need = std::max(kv::controls::BrwTextWidth(b->hWnd, b->oFont ? b->oFont->hFont : kv::gdi::HFONT{}, text),
                                           kv::controls::BrwTextWidth(b->hWnd, b->oFont ? b->oFont->hFont : kv::gdi::HFONT{}, head));
                 EXPECT_GE(b->aColSizes[static_cast<size_t>(c - 1)], need + 8) << "column " << c << " holds " << head
                                                                                << " and " << text;
                 EXPECT_LE(b->ColX(c) + b->aColSizes[static_cast<size_t>(c - 1)], client.right)
                     << "column " << c << " (" << head << ") in sight";
               }
               Press(d, 2);
             }}});
    SUMMARY(*o);
    EXPECT_TRUE(Done());
    EXPECT_EQ(shown, figures);
  }
  kv::common::NOW_LANG = kv::common::kLangEnglish;
}

}  // namespace
