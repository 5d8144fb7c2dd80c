// The main frame's decisions: what start-up opens from the command line or the recent list, which
// dropped files open, the ready-made table's bytes, and the close question only while tables are open.
#include "shell/wiring.h"
#include "shell/frame.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "controls/grid/browse.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/dbf_file.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "shell/registry.h"
#include "source/classes/font.h"
#include "tests/shell/test_home.h"

namespace {

namespace fs = std::filesystem;
namespace w = kv::win;
using namespace kv::shell;

class Frame : public ::testing::Test, public kvshell::TestHome {
 protected:
  void SetUp() override {
    w::headless::Install();
    w::script::ResetMessageBoxes();
    kv::xbase::WorkAreas().CloseAll();
    MakeHome("kvframe_");
    RecordTableOpens();
  }
  void TearDown() override {
    RemoveHome();
    // The grid fonts of the windows these tests opened go with them, not into the next suite's count.
    kv::classes::ResetFontCache();
  }
  std::string Touch(const fs::path& p) {
    std::ofstream(p) << "x";
    return p.string();
  }
};

TEST_F(Frame, CommandLineTableIsTakenFromTheDataFolderAndAMissingOneOpensNothing) {
  const std::string inData = Touch(home / "data" / "DATA.DBF");
  const std::string elsewhere = Touch(home / "other.dbf");
  // A folder named like a table reaches the open, which says that it is a folder.
  fs::create_directories(home / "data" / "DIR.DBF");
  const std::string folder = (home / "data" / "DIR.DBF").string();
  struct Case {
    std::string arg;
    std::vector<std::string> opens;
  } cases[] = {
      {"DATA.DBF", {inData}},
      {"  DATA.DBF  ", {inData}},
      {elsewhere, {elsewhere}},
      {"DIR.DBF", {folder}},
      {folder, {folder}},
      {"MISSING.DBF", {}},
      {(home / "nowhere" / "x.dbf").string(), {}},
  };
  for (const auto& c : cases) {
    opened.clear();
    KORVEXINIT("/recent/never.dbf", c.arg);  // a command-line name wins over the recent table
    EXPECT_EQ(opened, c.opens) << c.arg;
  }
  EXPECT_TRUE(w::script::TakeMessageBoxes().empty()) << "a missing file is ignored silently";

  // A name the data folder does not hold is taken from the folder the program was started in, made absolute.
  const fs::path before = fs::current_path();
  fs::create_directories(home / "cwd" / "sub");
  const std::string here = Touch(home / "cwd" / "HERE.DBF"), below = Touch(home / "cwd" / "sub" / "b.dbf");
  fs::current_path(home / "cwd");
  for (const auto& [arg, want] : std::vector<std::pair<std::string, std::string>>{
           {"HERE.DBF", here}, {"sub/b.dbf", below}, {"./sub/../HERE.DBF", here}, {"DATA.DBF", inData}}) {
    opened.clear();
    KORVEXINIT("", arg);
    EXPECT_EQ(opened, std::vector<std::string>{want}) << arg;
  }
  fs::current_path(before);

  opened.clear();
  KORVEXINIT(inData, "");
  EXPECT_EQ(opened, std::vector<std::string>{inData}) << "without an argument the recent table opens";
}

TEST_F(Frame, OnlyDroppedTablesOpen) {
  struct Case {
    std::vector<std::string> dropped, open;
  } cases[] = {
      {{"A.DBF", "B.TXT", "c.dbf"}, {"A.DBF", "c.dbf"}},
      {{"B.TXT"}, {}},
      {{"noext", "a.dbf.bak", "/x.dbf/readme"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(DROPPEDTABLES(c.dropped), c.open);

  const std::string a = Touch(home / "A.DBF"), c = Touch(home / "c.dbf");
  EXPECT_EQ(FILEOPEN({a, Touch(home / "B.TXT"), c}), 2);
  EXPECT_EQ(opened, (std::vector<std::string>{a, c}));
  opened.clear();
  EXPECT_EQ(FILEOPEN({(home / "B.TXT").string()}), 0);
  EXPECT_TRUE(opened.empty());
}

TEST_F(Frame, MissingFileIsNamedAndNothingOpens) {
  EXPECT_EQ(FBROWSE((home / "gone.dbf").string()), nullptr);
  auto boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Open file error");
  EXPECT_EQ(boxes[0].text, (home / "gone.dbf").string() + " not found, impossible to continue.")
      << "a Linux name keeps its case";
  EXPECT_EQ(FBROWSE("/a/b*.dbf"), nullptr);
  EXPECT_TRUE(opened.empty());
  // A folder is not missing: the open says what it is.
  fs::create_directories(home / "DIR.DBF");
  FBROWSE((home / "DIR.DBF").string());
  EXPECT_TRUE(w::script::TakeMessageBoxes().empty());
  EXPECT_EQ(opened, std::vector<std::string>{(home / "DIR.DBF").string()});
}

// A table whose name holds Korean letters, chosen in the open dialog (which hands the program the name as
// its CP949 text), is found and opens with its memo file and structural index found beside it.
TEST_F(Frame, TableWithAKoreanNameOpensThroughTheFileDialog) {
  namespace x = kv::xbase;
  const fs::path folder = home / "자료 모음";
  fs::create_directories(folder);
  const std::string utf8 = (folder / "한글자료.dbf").string();
  const std::string name = kv::sys::Utf8ToCp949(utf8);
  x::DbCreate(name, std::vector<x::TFieldSpec>{{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}}, "DBFCDX");
  {
    x::TWorkAreas areas;
    areas.Use(name, "MK", false, false, false, "DBFCDX");
    areas.Current()->AppendBlank();
    areas.Current()->FieldPutByName("NAME", x::Value::Char(kv::sys::KO("가나")));
    areas.Current()->FieldPutByName("NOTE", x::Value::Char("memo"));
    x::TIndexCreate spec;
    spec.bag = x::ReplaceExtension(name, ".cdx");
    spec.tag = "NAME";
    spec.key = "NAME";
    x::OrdCreate(*areas.Current(), spec);
    areas.CloseAll();
  }
  // On disk the names are UTF-8, as every other program of the desktop writes and reads them.
  EXPECT_TRUE(fs::exists(utf8));
  EXPECT_TRUE(fs::exists(folder / "한글자료.fpt") || fs::exists(folder / "한글자료.FPT"));
  EXPECT_TRUE(fs::exists(folder / "한글자료.cdx"));

  w::script::AnswerFileDialog(name);
  FBROWSE();
  EXPECT_TRUE(w::script::TakeMessageBoxes().empty());
  ASSERT_EQ(opened, std::vector<std::string>{name});
  x::TWorkAreas areas;
  areas.Use(opened[0], "", false, true, true, "DBFCDX");
  x::TWorkArea* wa = areas.Current();
  ASSERT_TRUE(wa && wa->Used());
  EXPECT_EQ(x::OrdCount(*wa), 1) << "the structural index opens with its table";
  wa->GoTop();
  EXPECT_EQ(x::ALLTRIM(wa->FieldGetByName("NAME").Str()), kv::sys::KO("가나"));
  EXPECT_EQ(wa->FieldGetByName("NOTE").Str(), "memo");
  areas.CloseAll();
}

TEST_F(Frame, ReadyMadeTableHasTenNumericFieldsAndAHundredBlankRecords) {
  const std::string name = NEWDBFFILE();
  EXPECT_EQ(fs::path(name).filename(), "DATA001.DBF");
  EXPECT_EQ(fs::path(name).parent_path(), home);
  std::ifstream in(name, std::ios::binary);
  const std::string b{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(b.size(), 354u + 100u * 81u + 1u);
  auto le16 = [&](size_t o) { return static_cast<unsigned char>(b[o]) | static_cast<unsigned char>(b[o + 1]) << 8; };
  EXPECT_EQ(b[0], 3);                       // dBASE III, no memo
  EXPECT_EQ(le16(4), 100);                  // records
  EXPECT_EQ(le16(8), 354);                  // header length 32 + 10 * 32 + terminator and one zero
  EXPECT_EQ(le16(10), 81);                  // record length 1 + 10 * 8
  for (int i = 0; i < 10; ++i) {
    const size_t d = 32 + 32 * i;
    EXPECT_EQ(b[d], 'A' + i);
    EXPECT_EQ(b[d + 1], '\0');
    EXPECT_EQ(b[d + 11], 'N');
    EXPECT_EQ(b[d + 16], 8);
    EXPECT_EQ(b[d + 17], 0);
  }
  EXPECT_EQ(b.substr(352, 2), std::string("\x0d\0", 2));
  EXPECT_EQ(b.substr(354, 8100), std::string(8100, ' '));
  EXPECT_EQ(b.back(), '\x1a');
  EXPECT_EQ(fs::path(NEWDBFFILE()).filename(), "DATA002.DBF");
}

TEST_F(Frame, ClosingAsksOnlyWhileTablesAreOpen) {
  kv::classes::TMdiFrame::Args fa;
  auto frame = kv::classes::TMdiFrame::New(fa);
  SETWNDMAIN(frame);
  WIREDATABASEWINDOWS();
  EXPECT_TRUE(SHUTDOWN());
  EXPECT_TRUE(w::script::TakeMessageBoxes().empty());

  SETDBFOPENER(nullptr);  // the frame's own window on a real table
  const std::string t = (home / "t.dbf").string();
  kv::xbase::DbCreate(t, std::vector<kv::xbase::TFieldSpec>{{"A", 'N', 8, 0}});
  ASSERT_NE(DBFOPEN(t), nullptr);
  ASSERT_EQ(COUNTAREAS(), 1);
  w::script::AnswerMessageBox(w::IDNO);
  EXPECT_FALSE(SHUTDOWN());
  auto boxes = w::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Are you sure to exit?");
  EXPECT_EQ(boxes[0].caption, "Quit Korvex for Windows");
  EXPECT_EQ(COUNTAREAS(), 1) << "No keeps everything open";

  w::script::AnswerMessageBox(w::IDYES);
  EXPECT_TRUE(SHUTDOWN());
  w::headless::RunUntilIdle();
  EXPECT_EQ(COUNTAREAS(), 0);
  EXPECT_FALSE(kv::xbase::WorkAreas().Used());
  w::DestroyWindow(frame->hWnd);
  SETWNDMAIN(nullptr);
}

// While the grid's cell editor holds a text its field can not hold (refused on Enter, kept open to be mended),
// a close stays without storing it and says the refusal again: Ctrl+F4 and the window's closing check
// (which closed nothing and said nothing) and File > Close (which closed the table under the window, leaving
// a window on no table), and File > Exit. After Esc gives the text up, File > Close closes window and table, the
// value as it was.
TEST_F(Frame, AClosingWhileTheCellEditorHoldsARefusedTextSaysTheRefusalAndKeepsTheTable) {
  kv::classes::TMdiFrame::Args fa;
  auto frame = kv::classes::TMdiFrame::New(fa);
  SETWNDMAIN(frame);
  WIREDATABASEWINDOWS();
  w::ShowWindow(frame->hWnd, w::SW_SHOW);
  SETDBFOPENER(nullptr);
  const std::string t = (home / "t.dbf").string();
  kv::xbase::DbCreate(t, std::vector<kv::xbase::TFieldSpec>{{"NAME", 'C', 5, 0}});
  {
    kv::xbase::TWorkAreas areas;
    areas.Use(t, "MK", false, false, false, "DBFCDX");
    areas.Current()->AppendBlank();
    areas.Current()->FieldPutByName("NAME", kv::xbase::Value::Char("Ann"));
    areas.CloseAll();
  }
  auto o = DBFOPEN(t);
  ASSERT_TRUE(o && o->oDbfWnd && o->Brw());
  const std::string refusal = "Data width error: NAME (the value does not fit the field).";
  w::SetFocus(o->Brw()->hWnd);
  w::headless::TypeChars("abcdefg");
  w::headless::RunUntilIdle();
  w::headless::PressKey(w::VK_RETURN);
  w::headless::RunUntilIdle();
  auto said = [] {
    std::vector<std::string> out;
    for (const auto& b : w::script::TakeMessageBoxes()) out.push_back(b.text);
    return out;
  };
  ASSERT_EQ(said(), std::vector<std::string>{refusal});
  ASSERT_TRUE(o->Brw()->lEditNow);
  const w::HWND window = o->oDbfWnd->hWnd;
  struct Close {
    const char* how;
    std::function<void()> run;
  } closes[] = {
      // What the MDI client does on Ctrl+F4 (and the window's close box)
      {"Ctrl+F4", [window] { w::SendMessage(window, w::WM_SYSCOMMAND, w::SC_CLOSE, 0); }},
      {"File > Close", [] { CLOSEACTWND(); }},
  };
  for (const Close& c : closes) {
    SCOPED_TRACE(c.how);
    c.run();
    w::headless::RunUntilIdle();
    EXPECT_EQ(said(), std::vector<std::string>{refusal});
    EXPECT_TRUE(w::IsWindow(window) && w::IsWindowVisible(window)) << "the window stays";
    EXPECT_EQ(COUNTAREAS(), 1) << "its table stays open";
    EXPECT_TRUE(o->Brw()->lEditNow) << "the text stays in the editor to be mended";
  }
  // File > Exit, answered Yes: the refusal is said while the frame is there (it was said after the frame had
  // gone, and the program ended), and everything stays.
  w::script::AnswerMessageBox(w::IDYES);
  EXPECT_FALSE(SHUTDOWN());
  w::headless::RunUntilIdle();
  EXPECT_EQ(said(), (std::vector<std::string>{"Are you sure to exit?", refusal}));
  EXPECT_TRUE(w::IsWindowVisible(frame->hWnd) && w::IsWindow(window));
  EXPECT_EQ(COUNTAREAS(), 1);
  EXPECT_TRUE(o->Brw()->lEditNow);
  w::headless::PressKey(w::VK_ESCAPE);
  w::headless::RunUntilIdle();
  EXPECT_FALSE(o->Brw()->lEditNow);
  CLOSEACTWND();
  w::headless::RunUntilIdle();
  EXPECT_TRUE(said().empty());
  EXPECT_EQ(COUNTAREAS(), 0);
  EXPECT_FALSE(w::IsWindow(window));
  kv::xbase::TWorkAreas areas;
  areas.Use(t, "RB", false, true, true, "DBFCDX");
  EXPECT_EQ(areas.Current()->FieldGetByName("NAME").Str(), "Ann  ");
  areas.CloseAll();
  w::DestroyWindow(frame->hWnd);
  SETWNDMAIN(nullptr);
}

}  // namespace
