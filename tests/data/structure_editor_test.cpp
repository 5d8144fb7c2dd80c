// The structure editor and the rebuilds on the headless window system: the comparison's decisions and
// questions, a rebuild that keeps every value that fits (and lists those that do not) on NTX and CDX
// tables with memos and indexes, the Field menu's dialogs refusing bad values, a table held by another
// process or in a folder that can not be written left as it was, and a new table made in the editor.
#include "data/structure_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/lang.h"
#include "controls/grid/browse.h"
#include "data/dbwindow.h"
#include "data/field_menu.h"
#include "data_test_util.h"
#include "frame_fixture.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "source/classes/stock/mdi.h"
#include "tests/ordinary_user.h"

namespace x = kv::xbase;
namespace w = kv::win;
namespace ops = kv::data::ops;
using namespace kv::data;
using kvdata::ReadAll;
using kvdata::TempDir;
using x::Value;

namespace {

// ID C(3) indexed, NAME C(10), AGE N(3), PRICE C(6) holding numbers as text, CODE C(4), NOTE memo.
struct TItemRow {
  const char *id, *name;
  int age;
  const char *price, *code;
};
const std::vector<TItemRow> kItemRows = {{"A01", "Kim", 5, "12.50", "X1"},
                                 {"B02", "Lee", 20, "7.125", "X2"},
                                 {"C03", "Park", 99, "abc", "X3"},
                                 {"D04", "Choi", 40, "", "X4"}};

void MakeTable(const std::string& path, const std::string& driver) {
  x::DbCreate(path,
              std::vector<x::TFieldSpec>{{"ID", 'C', 3, 0}, {"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0},
                                         {"PRICE", 'C', 6, 0}, {"CODE", 'C', 4, 0}, {"NOTE", 'M', 10, 0}},
              driver);
  x::TWorkAreas areas;
  areas.Use(path, "MK", false, false, false, driver);
  x::TWorkArea* wa = areas.Current();
  for (const TItemRow& r : kItemRows) {
    wa->AppendBlank();
    wa->FieldPut(1, Value::Char(r.id));
    wa->FieldPut(2, Value::Char(r.name));
    wa->FieldPut(3, Value::Int(r.age));
    wa->FieldPut(4, Value::Char(r.price));
    wa->FieldPut(5, Value::Char(r.code));
    wa->FieldPut(6, Value::Char(std::string("memo of ") + r.name));
  }
  if (x::IsCdxFamily(driver)) {
    x::TIndexCreate spec;
    spec.bag = path.substr(0, path.size() - 4) + ".CDX";
    spec.tag = "ID";
    spec.key = "ID";
    x::OrdCreate(*wa, spec);
  }
  areas.CloseAll();
}

// Every file of the table (table, memo, index) as bytes: a refused change leaves them all alike.
std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) out.push_back(e.path().filename().string() + "=" + ReadAll(e.path().string()));
  std::sort(out.begin(), out.end());
  return out;
}

class StructureEditor : public kvdata::FrameFixture {
 protected:
  void SetUp() override {
    res = w::LoadResourceFile(std::string(KV_BIN_DIR) + "/korvex.res");
    ASSERT_NE(res, w::HINSTANCE{});
    w::SetCurrentResources(res);
    FrameFixture::SetUp();
  }
  TDbfWindowHooks Hooks() override {
    TDbfWindowHooks h;
    h.bBrowse = [this](const std::string& f) { browsed.push_back(f); };
    return h;
  }
  void TearDown() override {
    w::headless::ClearIdleScripts();
    FrameFixture::TearDown();
    w::SetCurrentResources(w::HINSTANCE{});
    w::FreeResourceModule(res);
  }
  // The dialogs that open are answered in turn: each step acts on the active dialog and answers whether
  // it is done with it (true presses nothing; the step itself pressed a button or a key).
  void Script(std::vector<std::function<void(w::HWND)>> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    w::headless::OnIdle([this] {
      w::HWND d = w::GetActiveWindow();
      if (!d || next_ >= steps_.size() || d == frame->hWnd) return false;
      for (const auto& o : windows)
        if (o->oDbfWnd && d == o->oDbfWnd->hWnd) return false;
      steps_[next_++](d);
      return true;
    });
  }
  size_t StepsRun() const { return next_; }
  static void Press(w::HWND d, int id) { w::SendMessage(d, w::WM_COMMAND, static_cast<w::WPARAM>(id)); }
  static std::shared_ptr<kv::controls::TCBrowse> Grid(w::HWND d) {
    return std::dynamic_pointer_cast<kv::controls::TCBrowse>(kv::classes::OWNDFROMHWND(w::GetDlgItem(d, 110)));
  }

  w::HINSTANCE res{};
  std::vector<std::shared_ptr<TDBFOpen>> windows;
  std::vector<std::string> browsed;

 private:
  std::vector<std::function<void(w::HWND)>> steps_;
  size_t next_ = 0;
};

// The comparison of a new structure with the table's: what it decides, what it says and asks, and the
// decimals a character field switched to numeric takes from its values.
TEST_F(StructureEditor, ComparisonDecidesAndAsks) {
  using M = ops::TStruMode;
  struct Case {
    const char* name;
    std::function<void(std::vector<ops::TNewField>&)> change;
    std::vector<bool> answers;  // the questions' answers in turn
    M mode;
    std::vector<std::string> said;  // moments, alerts and questions in turn
    int priceDec = -1;              // PRICE's decimals afterwards (-1: not looked at)
  } cases[] = {
      {"nothing changed", [](auto&) {}, {}, M::Cancel, {"alert: No modification in the structure"}},
      {"a name shorter than the longest value", [](auto& f) { f[1].spec.len = 3; }, {}, M::Cancel,
       {"moment: The length can not be less than 4"}},
      {"a name made as long as its longest value", [](auto& f) { f[1].spec.len = 4; }, {true}, M::Append,
       {"ask: Continue with the modification?"}},
      {"shorter and retyped", [](auto& f) { f[2].spec = {"AGE", 'C', 2, 0}; }, {}, M::Cancel,
       {"moment: Field width error!"}},
      {"names only, confirmed", [](auto& f) { f[1].spec.name = "FULLNAME"; }, {true}, M::RenameOnly,
       {"ask: It is just a change on field names?"}},
      {"names only, declined", [](auto& f) { f[1].spec.name = "FULLNAME"; }, {false}, M::Cancel,
       {"ask: It is just a change on field names?"}},
      {"a numeric field made character", [](auto& f) { f[2].spec.type = 'C'; }, {}, M::Retype, {}},
      // "abc" is no number: asked; the decimals are the most any value shows (7.125), not the first's.
      {"text with a word made numeric", [](auto& f) { f[3].spec.type = 'N'; }, {true}, M::Retype,
       {"ask, No first: Data types are not matched......\rDo you want to continue the job?"}, 3},
      {"text with a word made numeric, declined", [](auto& f) { f[3].spec.type = 'N'; }, {false}, M::Cancel,
       {"ask, No first: Data types are not matched......\rDo you want to continue the job?"}},
      {"a field renamed while another is added", [](auto& f) {
         f[1].spec.name = "FULLNAME";
         f.push_back({{"CITY", 'C', 8, 0}, 0});
       }, {true}, M::Append, {"ask: Continue with the modification?"}},
      {"a field moved", [](auto& f) { std::swap(f[0], f[1]); }, {false}, M::Cancel,
       {"ask: Continue with the modification?"}},
      // Its values go: the question's default is No.
      {"a field dropped", [](auto& f) { f.erase(f.begin() + 4); }, {true}, M::Append,
       {"ask, No first: Continue with the modification?"}},
  };
  const std::string path = dir / "CMP.DBF";
  MakeTable(path, "DBFCDX");
  x::TWorkAreas areas;
  areas.Use(path, "CMP", false, false, false, "DBFCDX");
  x::TWorkArea& wa = *areas.Current();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> said;
    size_t answer = 0;
    ops::TStruAsk ask;
    ask.bMoment = [&](const std::string& t) { said.push_back("moment: " + t); };
    ask.bAlert = [&](const std::string& t) { said.push_back("alert: " + t); };
    ask.bYesNo = [&](const std::string& t) {
      said.push_back("ask: " + t);
      return answer < c.answers.size() && c.answers[answer++];
    };
    ask.bNoYes = [&](const std::string& t) {
      said.push_back("ask, No first: " + t);
      return answer < c.answers.size() && c.answers[answer++];
    };
    std::vector<ops::TNewField> fields = ops::CurrentFields(wa);
    c.change(fields);
    EXPECT_EQ(ops::CheckStru(wa, fields, ask), c.mode);
    EXPECT_EQ(said, c.said);
    if (c.priceDec >= 0) {
      EXPECT_EQ(fields[3].spec.dec, c.priceDec);
    }
  }
}

// One rebuild through the window on each driver: a field renamed and widened, one inserted, one moved to
// the front (the memo), one dropped, a numeric one narrowed to its widest value and a text one made
// numeric. Every value that fits is kept, memos and the index agree, the value that is no number is
// listed, the heading file is dropped, and the window is closed for the table to be shown again.
class StructureRebuild : public StructureEditor, public ::testing::WithParamInterface<const char*> {};

TEST_P(StructureRebuild, KeepsEveryValueThatFitsAndListsTheOthers) {
  const std::string driver = GetParam();
  const std::string path = dir / "R.DBF";
  MakeTable(path, driver);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  if (driver == "DBFNTX") {
    // The index the index builder would open beside the table.
    x::TIndexCreate spec;
    spec.bag = dir / "R_ID.NTX";
    spec.key = "ID";
    x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
    ASSERT_TRUE(x::OrdCreate(*wa, spec));
    o->lIsIndexed = true;
    o->cIdxFile = spec.bag;
  }
  kvdata::WriteAll(dir / "R.DBH", "stale headings\r\n");
  std::vector<ops::TNewField> fields = {
      {{"NOTE", 'M', 10, 0}, 6},     {{"ID", 'C', 3, 0}, 1},   {{"FULLNAME", 'C', 12, 0}, 2},
      {{"CITY", 'C', 8, 0}, 0},      {{"AGE", 'N', 2, 0}, 3},  {{"PRICE", 'N', 6, 0}, 4},
  };
  // CODE is left out and PRICE holds a word: both questions lose data, so Yes is answered to each.
  w::script::AnswerMessageBox(w::IDYES);
  w::script::AnswerMessageBox(w::IDYES);
  const std::optional<std::string> file = DBFMODIF(*o, fields);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, path);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], "Data types are not matched......\rDo you want to continue the job?");
  EXPECT_EQ(boxes[1], "Continue with the modification?");
  EXPECT_NE(boxes[2].find("PRICE, record 3: abc"), std::string::npos) << boxes[2];
  EXPECT_FALSE(x::WorkAreas().ByAlias("R")) << "the window and its work area are closed";
  EXPECT_FALSE(std::filesystem::exists(dir / "R.DBH")) << "the stale heading file is dropped";
  EXPECT_FALSE(std::filesystem::exists(dir / "R.HDM"));
  for (const char* scratch : {"_tmp____.DBF", "_tmp____.SDF"}) EXPECT_FALSE(std::filesystem::exists(dir / scratch));

  x::TWorkAreas areas;
  areas.Use(path, "BACK", false, true, true, driver);
  x::TWorkArea* wa = areas.Current();
  if (driver == "DBFNTX") x::OrdListAdd(*wa, dir / "R_ID.NTX");
  std::vector<std::string> got;
  for (const auto& f : wa->Struct())
    got.push_back(f.name + " " + f.type + std::to_string(f.len) + "," + std::to_string(f.dec));
  EXPECT_EQ(got, (std::vector<std::string>{"NOTE M10,0", "ID C3,0", "FULLNAME C12,0", "CITY C8,0", "AGE N2,0",
                                           "PRICE N6,3"}));
  ASSERT_EQ(x::OrdCount(*wa), 1);
  x::OrdSetFocus(*wa, 1);
  EXPECT_EQ(x::OrdKeyCount(*wa), static_cast<int64_t>(kItemRows.size()));
  size_t i = 0;
  for (wa->GoTop(); !wa->Eof(); wa->Skip(1), ++i) {
    ASSERT_LT(i, kItemRows.size());
    const TItemRow& r = kItemRows[i];  // the rows are in ID order
    SCOPED_TRACE(r.id);
    EXPECT_EQ(wa->FieldGet(1).Str(), std::string("memo of ") + r.name);
    EXPECT_EQ(x::ALLTRIM(wa->FieldGet(2).Str()), r.id);
    EXPECT_EQ(x::ALLTRIM(wa->FieldGet(3).Str()), r.name);
    EXPECT_EQ(x::ALLTRIM(wa->FieldGet(4).Str()), "");
    EXPECT_EQ(wa->FieldGet(5).Num(), r.age);
    const std::string price = r.price;
    EXPECT_EQ(wa->FieldGet(6).Num(), price == "abc" || price.empty() ? 0.0 : std::stod(price));
  }
  EXPECT_EQ(i, kItemRows.size());
  areas.CloseAll();
  // Shown again, the grid has the new fields' headings.
  auto again = Open(path);
  ASSERT_TRUE(again && again->Brw());
  EXPECT_EQ(again->Brw()->aColumns[0]->cHeading, "NOTE");
  EXPECT_EQ(again->Brw()->aColumns[2]->cHeading, "FULLNAME");
}

INSTANTIATE_TEST_SUITE_P(Drivers, StructureRebuild, ::testing::Values("DBFNTX", "DBFCDX"));

// The Field menu's dialogs refuse values that can not be: the message, the dialog staying, and after
// Cancel every file as it was.
TEST_F(StructureEditor, FieldDialogsRefuseBadValuesAndChangeNothing) {
  const std::string path = dir / "BAD.DBF";
  MakeTable(path, "DBFCDX");
  struct Case {
    const char* name;
    std::function<std::string(TDBFOpen&)> run;
    std::function<void(w::HWND)> fill;
    const char* said;
  } cases[] = {
      {"a name with a blank", [](TDBFOpen& o) { return FIELDNEW(o); },
       [](w::HWND d) { w::SetDlgItemText(d, 110, "A B"); }, "Character not valid: <space>"},
      {"a name that is not a name", [](TDBFOpen& o) { return FIELDINS(o); },
       [](w::HWND d) { w::SetDlgItemText(d, 110, "9LIVES"); }, "The first character can not be a number"},
      {"a name the table has", [](TDBFOpen& o) { return FIELDINS(o); },
       [](w::HWND d) { w::SetDlgItemText(d, 110, "name"); }, "Field name duplicated"},
      {"a copy under a name the table has", [](TDBFOpen& o) { return FIELDCOPY(o).first; },
       [](w::HWND d) { w::SetDlgItemText(d, 120, "AGE"); }, "Field name duplicated"},
      {"a copy without a name", [](TDBFOpen& o) { return FIELDCOPY(o).first; },
       [](w::HWND d) { w::SetDlgItemText(d, 120, ""); }, "Empty names not allowed"},
      {"a number wider than 19", [](TDBFOpen& o) { return FIELDNEW(o); },
       [](w::HWND d) {
         w::SetDlgItemText(d, 110, "BIG");
         w::SendMessage(w::GetDlgItem(d, 120), w::CB_SETCURSEL, 1);
         w::SetDlgItemText(d, 130, "20");
       },
       "The length can not be greater than 19"},
      {"text longer than a field holds", [](TDBFOpen& o) { return _FIELDLEN(o); },
       [](w::HWND d) { w::SetDlgItemText(d, 130, "70000"); }, "The length can not be greater than 65,536"},
      {"decimals beyond the length", [](TDBFOpen& o) { return FIELDNEW(o); },
       [](w::HWND d) {
         w::SetDlgItemText(d, 110, "RATE");
         w::SendMessage(w::GetDlgItem(d, 120), w::CB_SETCURSEL, 1);
         w::SetDlgItemText(d, 130, "4");
         w::SetDlgItemText(d, 140, "3");
       },
       "Excessive length"},
  };
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  windows = {o};
  x::WorkAreas().ByAlias(o->cAlias)->Commit();
  const std::vector<std::string> before = Files(dir.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    moments.clear();
    Script({[&](w::HWND d) {
              c.fill(d);
              Press(d, 1);
            },
            [](w::HWND d) { Press(d, 2); }});
    EXPECT_EQ(c.run(*o), "");
    EXPECT_EQ(StepsRun(), 2u) << "the dialog stayed after the refusal";
    EXPECT_EQ(moments, std::vector<std::string>{c.said});
    EXPECT_TRUE(Boxes().empty());
  }
  w::headless::ClearIdleScripts();
  EXPECT_EQ(Files(dir.Path()), before);
}

// A rebuild the user declines leaves the field dialog open on the table as it is; said Yes to, the table is
// rebuilt and the dialog closes. The meters hear every record a rebuild or a copy carries over.
TEST_F(StructureEditor, ADeclinedRebuildKeepsTheFieldDialogOpenAndMetersHearTheRecords) {
  const std::string path = dir / "NO.DBF";
  MakeTable(path, "DBFNTX");
  auto o = Open(path);
  windows = {o};
  const std::vector<std::string> before = Files(dir.Path());
  w::script::AnswerMessageBox(w::IDNO);
  w::script::AnswerMessageBox(w::IDYES);
  Script({[](w::HWND d) {
            w::SetDlgItemText(d, 110, "CITY");
            Press(d, 1);  // No to the question: the dialog stays
          },
          [&](w::HWND d) {
            EXPECT_EQ(w::GetDlgItemText(d, 110), "CITY");
            EXPECT_EQ(Files(dir.Path()), before) << "a declined rebuild changed a file";
            Press(d, 1);  // Yes
          },
          [](w::HWND d) { Press(d, 2); }});
  EXPECT_EQ(FIELDNEW(*o), path);
  w::headless::ClearIdleScripts();
  EXPECT_EQ(StepsRun(), 2u) << "the dialog closed after the No, or stayed after the Yes";
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Continue with the modification?", "Continue with the modification?"}));

  // 2,500 records: the rebuild tells every thousand, the copy every record.
  x::WorkAreas().CloseAll();
  x::TWorkAreas areas;
  areas.Use(path, "M", true, false, false);
  x::TWorkArea* wa = areas.Current();
  while (wa->LastRec() < 2500) wa->AppendBlank();
  std::vector<uint32_t> heard;
  std::vector<ops::TNewField> fields = ops::CurrentFields(*wa);
  fields.push_back({{"MORE", 'N', 5, 0}, 0});
  ASSERT_TRUE(ops::Restructure(*wa, fields, nullptr, [&](uint32_t n) { heard.push_back(n); }).Ok());
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), 1000u);
  EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
  EXPECT_LE(heard.back(), 2500u);
  heard.clear();
  ASSERT_TRUE(ops::CopyFieldValues(*wa, 3, wa->FieldCount(), [&](uint32_t n) { heard.push_back(n); }).Ok());
  ASSERT_EQ(heard.size(), 2500u);
  EXPECT_EQ(heard.back(), 2500u);
}

// Field > Move Field, Insert Field, Copy Field (with the copied values) and Select Fields, one after the
// other on the table shown again each time.
TEST_F(StructureEditor, FieldOperationsRebuildAndKeepTheValues) {
  const std::string path = dir / "OPS.DBF";
  MakeTable(path, "DBFCDX");
  auto run = [&](std::function<std::string(TDBFOpen&)> op, std::function<void(w::HWND)> fill) {
    auto o = Open(path);
    windows = {o};
    Script({[fill](w::HWND d) {
      fill(d);
      Press(d, 1);
    }});
    const std::string file = op(*o);
    w::headless::ClearIdleScripts();
    EXPECT_EQ(file, path);
    return file;
  };
  auto names = [&] {
    x::TWorkAreas areas;
    areas.Use(path, "N", false, true, true);
    std::string out;
    for (const auto& f : areas.Current()->Struct()) out += f.name + " ";
    return out;
  };
  // NOTE to the place of ID; CITY before NAME; a copy of AGE; all but CODE.
  run([](TDBFOpen& o) { return FIELDMOVE(o); }, [](w::HWND d) {
    w::SendMessage(w::GetDlgItem(d, 110), w::CB_SETCURSEL, 5);
    w::SendMessage(w::GetDlgItem(d, 120), w::CB_SETCURSEL, 0);
  });
  EXPECT_EQ(names(), "NOTE ID NAME AGE PRICE CODE ");
  EXPECT_TRUE(Boxes().empty()) << "a move asks nothing";
  run([](TDBFOpen& o) { return FIELDINS(o, "NAME"); }, [](w::HWND d) { w::SetDlgItemText(d, 110, "CITY"); });
  EXPECT_EQ(names(), "NOTE ID CITY NAME AGE PRICE CODE ");
  auto o = Open(path);
  windows = {o};
  Script({[](w::HWND d) {
    w::SendMessage(w::GetDlgItem(d, 110), w::CB_SETCURSEL, 4);
    w::SetDlgItemText(d, 120, "AGE2");
    Press(d, 1);
  }});
  const auto [copied, source] = FIELDCOPY(*o);
  EXPECT_EQ(copied, path);
  EXPECT_EQ(source, 5);
  o = Open(path);
  windows = {o};
  Script({[](w::HWND d) {
    EXPECT_EQ(w::GetWindowText(d), "Replace Field AGE2 with AGE");
    Press(d, 1);
  }});
  EXPECT_TRUE(FIELDREP(*o, source));
  w::headless::ClearIdleScripts();
  x::WorkAreas().CloseAll();
  // Leaving CODE out drops its values: the question's default is No, so Yes is answered.
  w::script::TakeMessageBoxes();
  w::script::AnswerMessageBox(w::IDYES);
  run([](TDBFOpen& o) { return FIELDSET(o); }, [](w::HWND d) {
    w::SendMessage(w::GetDlgItem(d, 101), w::LB_SETSEL, 1, -1);
    w::SendMessage(w::GetDlgItem(d, 101), w::LB_SETSEL, 0, 6);  // CODE out
  });
  EXPECT_EQ(names(), "NOTE ID CITY NAME AGE PRICE AGE2 ");
  const auto asked = w::script::TakeMessageBoxes();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(w::MessageBoxDefaultAnswer(asked.back().type), w::IDNO);
  x::TWorkAreas areas;
  areas.Use(path, "V", false, true, true);
  x::TWorkArea* wa = areas.Current();
  for (size_t i = 0; i < kItemRows.size(); ++i) {
    wa->GoTo(static_cast<int64_t>(i) + 1);
    EXPECT_EQ(wa->FieldGetByName("AGE2").Num(), kItemRows[i].age);
    EXPECT_EQ(wa->FieldGetByName("NOTE").Str(), std::string("memo of ") + kItemRows[i].name);
  }
}

// A table another process has open can not be taken alone: the message, and every file as it was.
TEST_F(StructureEditor, TableOpenInAnotherProcessIsLeftAsItWas) {
  const std::string path = dir / "HELD.DBF";
  MakeTable(path, "DBFCDX");
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(toParent[0]);
    ::close(toChild[1]);
    try {
      x::TWorkAreas areas;
      areas.Use(path, "OTHER", true, true, false, "DBFCDX");
      (void)!::write(toParent[1], "y", 1);
      char c;
      (void)!::read(toChild[0], &c, 1);  // open until the parent is done
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  ::close(toParent[1]);
  ::close(toChild[0]);
  char c = 0;
  ASSERT_EQ(::read(toParent[0], &c, 1), 1);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  const std::vector<std::string> before = Files(dir.Path());
  std::vector<ops::TNewField> fields = ops::CurrentFields(*x::WorkAreas().ByAlias(o->cAlias));
  fields.push_back({{"CITY", 'C', 8, 0}, 0});
  EXPECT_EQ(DBFMODIF(*o, fields), std::optional<std::string>(""));
  EXPECT_EQ(Boxes(), std::vector<std::string>{path + " can not open exclusively\r\nAnother window or another user has "
                                              "the table open.\r\nThe structure was not changed.\r\n"
                                              "Try again when it has been closed there."});
  EXPECT_EQ(Files(dir.Path()), before);
  ::close(toChild[1]);
  ::close(toParent[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

// A table in a folder that can not be written (as an ordinary user: root writes anyway): the rebuild
// fails with the runtime's message and every file stays as it was.
TEST_F(StructureEditor, ReadOnlyFolderIsLeftAsItWas) {
  kv::test::TReachableFolder reach;
  const std::string folder = reach / "ro";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/RO.DBF";
  MakeTable(path, "DBFCDX");
  for (const auto& e : std::filesystem::directory_iterator(folder)) ::chmod(e.path().c_str(), 0666);
  ::chmod(folder.c_str(), 0555);
  const std::vector<std::string> before = Files(folder);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(out[0]);
    if (!kv::test::DropRoot()) ::_exit(3);
    std::string said;
    bool ok = false;
    try {
      auto o = DBFOPEN(path);
      w::headless::RunUntilIdle();
      if (!o || !o->oDbfWnd) ::_exit(4);
      w::script::TakeMessageBoxes();
      windows = {o};
      // The error box: its texts kept, then its Details asked for.
      w::headless::OnIdle([&] {
        w::HWND d = w::GetActiveWindow();
        if (!d || d == frame->hWnd || d == o->oDbfWnd->hWnd) return false;
        for (w::HWND c = w::GetWindow(d, w::GW_CHILD); c; c = w::GetWindow(c, w::GW_HWNDNEXT))
          said += w::GetWindowText(c) + "\n";
        w::SendMessage(d, w::WM_COMMAND, 102, 0);
        return true;
      });
      std::vector<ops::TNewField> fields = ops::CurrentFields(*x::WorkAreas().ByAlias(o->cAlias));
      fields.push_back({{"CITY", 'C', 8, 0}, 0});
      const std::optional<std::string> r = DBFMODIF(*o, fields);
      for (const auto& b : w::script::TakeMessageBoxes()) said += b.text + "\n";
      ok = r && r->empty();
    } catch (const std::exception& e) {
      said += std::string("exception: ") + e.what();
    }
    (void)!::write(out[1], said.data(), said.size());
    ::_exit(ok ? 0 : 1);
  }
  ::close(out[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  ::chmod(folder.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0) << said;
  EXPECT_NE(said.find("Continue with the modification?\n"), std::string::npos) << said;
  EXPECT_NE(said.find("The table operation could not be completed."), std::string::npos) << said;
  EXPECT_NE(said.find("Permission denied"), std::string::npos) << "the reason in the details: " << said;
  EXPECT_EQ(Files(folder), before);
}

// File > New: the editor over an empty structure. A field is added and named in the grid's cell editors
// (name, type from the list, length; Esc on the decimals), refused while unnamed, printed, and Create
// writes the table where the save dialog says; Modify is off without a table.
TEST_F(StructureEditor, NewTableIsMadeInTheEditor) {
  const std::string path = dir / "MADE";
  w::script::AnswerFileDialog(path);
  std::vector<std::string> printed;
  SETSTRUPRINTER([&](const std::string& cTitle, const std::vector<x::TFieldSpec>& aStruct) {
    printed.push_back(cTitle);
    for (const auto& f : aStruct) printed.push_back(f.name + " " + f.type + std::to_string(f.len));
  });
  Script({
      [](w::HWND d) {
        EXPECT_EQ(w::GetWindowText(d), "New DBF file structure");
        EXPECT_FALSE(w::IsWindowEnabled(w::GetDlgItem(d, 106))) << "Modify without a table";
        Press(d, 107);  // Print an empty structure
        Press(d, 105);  // Create an empty structure
        Press(d, 101);  // Add: the name cell opens
      },
      [](w::HWND d) {
        auto b = Grid(d);
        ASSERT_TRUE(b && b->oGet);
        Press(d, 101);  // refused while the row has no name
        w::headless::TypeText("1x");
        w::headless::PressKey(w::VK_RETURN);  // refused: the editor opens again
      },
      [](w::HWND) {
        w::headless::TypeText("AGE");
        w::headless::PressKey(w::VK_RETURN);  // on to the type
      },
      [](w::HWND d) {
        auto b = Grid(d);
        ASSERT_TRUE(b && b->oCombo);
        b->oCombo->Select(2);  // "N"
        w::headless::PressKey(w::VK_RETURN);  // on to the length
      },
      [](w::HWND) {
        w::headless::TypeText("3");
        w::headless::PressKey(w::VK_RETURN);  // on to the decimals
      },
      [](w::HWND) { w::headless::PressKey(w::VK_ESCAPE); },
      [](w::HWND d) {
        auto b = Grid(d);
        EXPECT_EQ(b->nLen, 1);
        w::headless::DumpPng(d, "structure_editor_new.png");
        Press(d, 107);
        Press(d, 105);
      },
  });
  EXPECT_EQ(DBFBUILD(), path + ".dbf");
  SETSTRUPRINTER(nullptr);
  EXPECT_EQ(printed, (std::vector<std::string>{"New DBF file structure", "AGE N3"}));
  EXPECT_EQ(StepsRun(), 7u);
  EXPECT_EQ(moments, (std::vector<std::string>{"Empty names not allowed", "The first character can not be a number"}));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Empty file, nothing to print", "Empty structure, impossible to create file"}));
  x::TWorkAreas areas;
  areas.Use(path + ".dbf", "M", false, true, true);
  const auto st = areas.Current()->Struct();
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].name, "AGE");
  EXPECT_EQ(st[0].type, 'N');
  EXPECT_EQ(st[0].len, 3);
}

}  // namespace

namespace {

// Field > New Field (OK, then Yes) on the table R wrote (foreign::write.dbf of survival::lung, its NA
// numbers stored as asterisks; tests/fixtures/lung): every old field keeps its bytes, so no missing
// value turns into 0, and the new field is blank.
TEST_F(StructureEditor, NewFieldKeepsEveryStoredByteOfATableRWrote) {
  const std::string path = dir / "LUNGNA.DBF";
  std::filesystem::copy_file(std::string(KV_FIXTURES_DIR) + "/lung/LUNGNA.dbf", path);
  const std::string before = ReadAll(path);
  auto o = Open(path);
  windows = {o};
  Script({[](w::HWND d) {
    w::SetDlgItemText(d, 110, "NEWF");
    Press(d, 1);
  }});
  EXPECT_EQ(FIELDNEW(*o), path);
  w::headless::ClearIdleScripts();
  x::WorkAreas().CloseAll();
  const std::string after = ReadAll(path);
  auto u16 = [](const std::string& b, size_t at) { return static_cast<size_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8); };
  const size_t oldHead = u16(before, 8), oldRec = u16(before, 10), newHead = u16(after, 8), newRec = u16(after, 10);
  ASSERT_EQ(newRec, oldRec + 10);
  for (size_t r = 0; r < 14; ++r) {
    EXPECT_EQ(after.substr(newHead + r * newRec, oldRec), before.substr(oldHead + r * oldRec, oldRec)) << "record " << r + 1;
    EXPECT_EQ(after.substr(newHead + r * newRec + oldRec, 10), std::string(10, ' ')) << "record " << r + 1;
  }
}

}  // namespace
