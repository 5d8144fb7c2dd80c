// The grid's cell editors: the entry field over a cell (keys that end it, the value or NIL handed to the end
// block, a key that opened it), the drop lists of logical and listed values, the modal cell dialog of a
// double click and its write under a record lock.
#include <unistd.h>

#include <filesystem>

#include "controls/grid/browse.h"
#include "controls/grid/celledit.h"
#include "grid_fixture.h"
#include "platform/xbase/order_list.h"
#include "tests/other_process_lock.h"

namespace kv::controls {
namespace {

namespace fs = std::filesystem;
using xbase::Value;
namespace headless = win::headless;

// Holds the grid that CellEditOpen checks. Only ArrayGrid sets it, so the capture-less case
// lambdas can ask whether the editor is still open.
TCBrowse* g_open = nullptr;
// Reads as closed when no grid has been registered; otherwise it follows that grid's lEditNow.
bool CellEditOpen() { return g_open && g_open->lEditNow; }

class CellEditTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    ResetGetModule();
    // The directory is named after the process id, so test processes running side by side never
    // share table files. TearDown removes it again.
    dir_ = fs::temp_directory_path() / ("kvcell-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Idle scripts go first, so none left over by a case can fire while the grid is ended.
    headless::ClearIdleScripts();
    // The grid is ended before CloseAll, because the TableGrid browse works on alias T.
    if (brw_) brw_->End();
    brw_.reset();
    xbase::WorkAreas().CloseAll();
    GridFixture::TearDown();
    // The directory is removed last, after CloseAll has closed the table files inside it.
    fs::remove_all(dir_);
  }
  // A grid over rows of {text, number, logical} with the columns T (100), N (60) and L (60).
  std::shared_ptr<TCBrowse> ArrayGrid() {
    TCBrowse::Args a;
    a.nWidth = 300, a.nHeight = 200, a.lPixel = true, a.oWnd = wnd_, a.oFont = font_;
    a.cAlias = "ARRAY";
    brw_ = TCBrowse::New(a);
    const char* heads[] = {"T", "N", "L"};
    int widths[] = {100, 60, 60};
    for (int i = 0; i < 3; ++i) {
      TCColumn::Args c;
      c.cHeading = heads[i];
      c.nWidth = widths[i];
      brw_->AddColumn(TCColumn::New(c));
    }
    // There are two rows, and every editing case starts on the first. The loop checks that nAt is
    // still 1 afterwards.
    brw_->SetArray({{Value::Char("ab"), Value::Int(2), Value::Logical(true)},
                    {Value::Char("cd"), Value::Int(3), Value::Logical(false)}});
    brw_->Create();
    // The grid is focused and idled before any EditCol, since the cases check that the focus comes
    // back to b->hWnd.
    win::SetFocus(brw_->hWnd);
    headless::RunUntilIdle();
    g_open = brw_.get();
    return brw_;
  }
  // A table T with NAME C(10) of "A001".."A005", browsed with its fields as columns.
  std::shared_ptr<TCBrowse> TableGrid() {
    std::string path = (dir_ / "T.DBF").string();
    // NAME C(10) and N(5) are filled with "A001".."A005" and 1..5, so record 1 starts as "A001".
    xbase::DbCreate(path, {{"NAME", 'C', 10, 0}, {"N", 'N', 5, 0}}, "DBFCDX");
    xbase::WorkAreas().Use(path, "T", true, true, false, "DBFCDX");
    auto* wa = xbase::WorkAreas().ByAlias("T");
    for (int i = 1; i <= 5; ++i) {
      wa->AppendBlank();
      wa->FieldPut(1, Value::Char("A00" + std::to_string(i)));
      wa->FieldPut(2, Value::Int(i));
    }
    // Commit and Unlock release the appends. The tests that take record 1 from another process
    // assert that the lock is held, so nothing here may still hold it.
    wa->Commit();
    wa->Unlock();
    // GoTop leaves the pointer on record 1, which both the double-click row and PutCell write to.
    wa->GoTop();
    TCBrowse::Args a;
    a.nWidth = 300, a.nHeight = 200, a.lPixel = true, a.oWnd = wnd_, a.oFont = font_, a.cAlias = "T";
    brw_ = TCBrowse::New(a);
    // The columns come from the table's fields, so column 1 is NAME.
    brw_->LoadFields();
    brw_->Create();
    win::SetFocus(brw_->hWnd);
    headless::RunUntilIdle();
    return brw_;
  }
  // One call of the end block: the value as text and the key code that ended the edit.
  struct End {
    std::string value;  // "NIL", or the value's text
    // Key 13 for Enter, 27 for Esc, 38 and 40 for Up and Down, and 0 when losing the focus ended
    // the edit.
    int key;
    bool operator==(const End&) const = default;
    // Makes gtest print a mismatched End as {value, key} rather than as raw bytes.
    friend void PrintTo(const End& e, std::ostream* os) { *os << "{" << e.value << ", " << e.key << "}"; }
  };
  // Each call appends exactly one End, so a case can check that the block ran once. A number keeps
  // its integer part, so Int(42) gives "42". A date gives its Julian number, so Date(2450000)
  // gives "2450000". Anything else gives its Str().
  std::function<void(const Value&, int)> Recorder() {
    return [this](const Value& v, int key) {
      std::string t = v.IsNil()    ? "NIL"
                      : v.IsNum()  ? std::to_string(static_cast<long long>(v.Num()))
                      : v.IsDate() ? std::to_string(v.Julian())
                                   : v.Str();
      ends_.push_back({t, key});
    };
  }
  std::shared_ptr<TCBrowse> brw_;
  std::vector<End> ends_;
  fs::path dir_;
};

TEST_F(CellEditTest, TheFieldOverTheCellEndsOnItsKeysWithTheValueOrNil) {
  auto b = ArrayGrid();
  struct Case {
    const char* name;
    Value value;
    std::string picture;
    std::function<void()> act;
    End want;
  } cases[] = {
      {"typed over and Enter", Value::Char("ab"), "", [] { headless::TypeText("x"); headless::PressKey(win::VK_RETURN); },
       {"xb", 13}},
      {"a full field stays open", Value::Char("ab"), "",
       [] {
         headless::TypeText("xy");
         headless::RunUntilIdle();
         // Two typed characters fill the two-wide "ab", yet the field stays open until Enter.
         EXPECT_TRUE(kv::controls::CellEditOpen());
         headless::PressKey(win::VK_RETURN);
       },
       {"xy", 13}},
      {"Esc gives up", Value::Char("ab"), "", [] { headless::TypeText("zz"); headless::PressKey(win::VK_ESCAPE); },
       {"NIL", 27}},
      {"Down commits", Value::Char("ab"), "", [] { headless::TypeText("q"); headless::PressKey(win::VK_DOWN); },
       {"qb", 40}},
      {"Up commits", Value::Char("ab"), "", [] { headless::PressKey(win::VK_UP); }, {"ab", 38}},
      {"Left moves the cursor, then Enter",
       Value::Char("ab"), "",
       [] {
         // Right then Left puts the cursor back on the first character, so "k" overwrites "a" and
         // the result is "kb".
         headless::PressKey(win::VK_RIGHT);
         headless::PressKey(win::VK_LEFT);
         headless::TypeText("k");
         headless::PressKey(win::VK_RETURN);
       },
       {"kb", 13}},
      {"a date that is no date keeps the old one", Value::Date(2450000), "",
       [] { headless::TypeText("99999999"); headless::PressKey(win::VK_RETURN); }, {"2450000", 13}},
      {"a number under its picture", Value::Int(2), "999",
       [] { headless::TypeText("42"); headless::PressKey(win::VK_RETURN); }, {"42", 13}},
      {"the wheel commits and does not move", Value::Char("ab"), "",
       [this] {
         headless::TypeText("w");
         headless::RunUntilIdle();
         // A wheel turn of -120 ends the edit with Enter's 13, but the row must not change. The
         // loop checks nAt == 1.
         brw_->MouseWheel(0, -120, 0, 0);
       },
       {"wb", 13}},
      {"a click on the grid commits as Enter", Value::Char("ab"), "",
       [this] {
         headless::TypeText("c");
         // The point x 200 lies past column T (0..100). A click on another cell of the grid still
         // commits with 13.
         headless::ClickWindow(brw_->hWnd, {200, 30});
       },
       {"cb", 13}},
      {"the scroll bar gives up", Value::Char("ab"), "",
       [this] {
         headless::TypeText("s");
         headless::RunUntilIdle();
         win::SendMessage(brw_->hWnd, win::WM_VSCROLL, win::SB_LINEDOWN, 0);
         // GoUp takes the cursor back should the line-down have moved it, so the loop's nAt check
         // also holds here.
         brw_->GoUp();
       },
       {"NIL", 27}},
      {"losing the focus elsewhere commits with key 0", Value::Char("ab"), "",
       [this] {
         headless::TypeText("f");
         headless::RunUntilIdle();
         // Giving the focus to the owning window commits the typed "fb" with key 0.
         win::SetFocus(wnd_->hWnd);
       },
       {"fb", 0}},
  };
  // Every case reuses one grid and its oGet. Clearing ends_ first makes the size check count only
  // this case's calls.
  for (const Case& c : cases) {
    ends_.clear();
    b->EditCol(1, c.value, c.picture, Recorder());
    headless::RunUntilIdle();
    // These are ASSERTs, so a field that did not open or take the focus stops the case before act
    // types into some other window.
    ASSERT_TRUE(b->lEditNow) << c.name;
    ASSERT_TRUE(b->oGet && win::GetFocus() == b->oGet->hWnd) << c.name;
    c.act();
    headless::RunUntilIdle();
    EXPECT_FALSE(b->lEditNow) << c.name;
    ASSERT_EQ(ends_.size(), 1u) << c.name;
    EXPECT_EQ(ends_[0], c.want) << c.name;
    // oGet outlives the edit: the field is hidden rather than destroyed, so its handle can still
    // be checked.
    EXPECT_FALSE(win::IsWindowVisible(b->oGet->hWnd)) << c.name << ": the field hides";
    EXPECT_EQ(win::GetFocus(), b->hWnd) << c.name << ": the grid has the focus again";
    EXPECT_EQ(b->nAt, 1) << c.name;
  }
}

TEST_F(CellEditTest, TheFieldLiesOverTheCellInTheGridsFontAndTakesTheKeyThatOpenedIt) {
  auto b = ArrayGrid();
  b->GoDown();
  headless::RunUntilIdle();
  // The opening key '7' replaces the cell's 3 in the field. Enter alone then hands back "7".
  b->EditCol(2, Value::Int(3), "999", Recorder(), {}, '7');
  headless::RunUntilIdle();
  ASSERT_TRUE(b->oGet);
  win::RECT cell{}, grid{};
  win::GetWindowRect(b->oGet->hWnd, cell);
  win::GetWindowRect(b->hWnd, grid);
  int h = BrwRowHeight(b->hWnd, {}, hFont());
  // The header and row 1 each take h pixels, so row 2's field starts at 2*h, plus 1.
  EXPECT_EQ(cell.top, grid.top + 2 * h + 1) << "row 2";
  // Column T is 100 wide, so column 2 starts at 100. The field sits one pixel inside, at 101, and
  // is exactly column N's 60 wide.
  EXPECT_EQ(cell.left, grid.left + 101) << "column 2, one pixel in";
  EXPECT_EQ(cell.right - cell.left, 60);
  EXPECT_EQ(cell.bottom - cell.top, h);
  EXPECT_EQ(b->oGet->oFont, font_);
  headless::DumpPng(wnd_->hWnd, "grid_cell_editor.png");
  headless::PressKey(win::VK_RETURN);
  headless::RunUntilIdle();
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(ends_[0], (End{"7", 13})) << "the opening key typed into the field";
}

TEST_F(CellEditTest, DropListsChooseALogicalOrAListedValue) {
  auto b = ArrayGrid();
  struct Case {
    const char* name;
    Value value;
    std::vector<std::string> items;
    std::vector<std::string> shown;  // the list's items
    std::function<void(classes::TComboBox&)> act;
    End want;
    int item;
  } cases[] = {
      {"a logical shows .T. and .F.; a click on one in the open list takes it", Value::Logical(true), {},
       {".T.", ".F."},
       [](classes::TComboBox& c) {
         win::RECT list{};
         win::SendMessage(c.hWnd, win::CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<win::LPARAM>(&list));
         // The dropped rectangle holds the selection field, then the list's items.
         const int field = static_cast<int>(win::SendMessage(c.hWnd, win::CB_GETITEMHEIGHT, static_cast<win::WPARAM>(-1)));
         const int item = static_cast<int>(win::SendMessage(c.hWnd, win::CB_GETITEMHEIGHT, 0));
         // The y point adds the field's height, one item and half an item, which hits the middle
         // of the second item, ".F.". A click ends the edit with key 0.
         headless::Click(win::POINT{list.left + 5, list.top + field + item + item / 2});
       },
       {".F.", 0}, 2},
      // The letter moves the selection in the open list and the editor stays until Enter.
      {"a typed letter picks its item, Enter takes it", Value::Char("C"), {"C", "N", "D", "L", "M"},
       {"C", "N", "D", "L", "M"},
       [&b](classes::TComboBox& c) {
         headless::TypeText("N");
         headless::RunUntilIdle();
         EXPECT_TRUE(b->lEditNow) << "a typed letter ended the edit";
         // "N" is the second item of C, N, D, L, M, so typing it moves the selection to position
         // 2.
         EXPECT_EQ(c.GetPos(), 2);
         headless::PressKey(win::VK_RETURN);
       },
       {"N", 13}, 2},
      {"listed values, Enter takes the shown one", Value::Char("B"), {"A", "B", "C"}, {"A", "B", "C"},
       [](classes::TComboBox&) { headless::PressKey(win::VK_RETURN); }, {"B", 13}, 2},
      {"Esc chooses nothing", Value::Logical(false), {"Yes", "No"}, {"Yes", "No"},
       [](classes::TComboBox&) { headless::PressKey(win::VK_ESCAPE); }, {"NIL", 27}, 2},
  };
  for (const Case& c : cases) {
    ends_.clear();
    // With no items, a logical value is offered as .T. and .F. Listed items are shown as given.
    b->EditCol(3, c.value, {}, Recorder(), c.items);
    headless::RunUntilIdle();
    ASSERT_TRUE(b->oCombo) << c.name;
    EXPECT_EQ(b->oCombo->aItems, c.shown) << c.name;
    EXPECT_EQ(win::GetFocus(), b->oCombo->hWnd) << c.name;
    c.act(*b->oCombo);
    headless::RunUntilIdle();
    EXPECT_FALSE(b->lEditNow) << c.name;
    ASSERT_EQ(ends_.size(), 1u) << c.name;
    EXPECT_EQ(ends_[0], c.want) << c.name;
    EXPECT_EQ(b->nEditItem, c.item) << c.name;
  }
}

TEST_F(CellEditTest, ADoubleClickEditsInTheCellDialogAndWritesUnderTheLock) {
  auto b = TableGrid();
  b->lAutoEdit = true;
  int h = BrwRowHeight(b->hWnd, {}, hFont());
  int dblClicks = 0;
  // Counts every double click, so the test can show that the block still runs when lAutoEdit opens
  // the dialog.
  b->bLDblClick = [&](int, int, int) { ++dblClicks; return classes::kNil; };
  // Waits until a dialog is activating, types the text and presses Enter. It then clears every
  // idle script, this one and the rectangle recorder included, and returns true.
  auto typeAndEnter = [](const std::string& text) {
    headless::OnIdle([text] {
      if (!classes::DialogsActivating()) return false;
      headless::TypeText(text);
      headless::PressKey(win::VK_RETURN);
      headless::ClearIdleScripts();
      return true;
    });
  };
  // Accepted: written through the column into the record.
  win::RECT dialog{};
  headless::OnIdle([&] {
    if (!classes::DialogsActivating()) return false;
    // The dialog is taken to be the parent of the focused control. This script returns false so it
    // stays until typeAndEnter clears it.
    win::GetWindowRect(win::GetParent(win::GetFocus()), dialog);
    headless::DumpPng(HWND{}, "grid_cell_dialog.png");
    return false;
  });
  typeAndEnter("ZED");
  // y h+5 is just below the header, in the first data row. x 20 is in NAME. Typing "ZED"
  // overwrites the start of "A001", which gives "ZED1" padded to 10.
  b->LDblClick(h + 5, 20, 0);
  // Asks for the screen rectangle of row 1 from x 0 across column 0's width. [0] is its top and
  // [1] its left.
  auto cell = ATCBRWPOSR(b->hWnd, 1, 0, b->aColSizes[0], hFont());
  EXPECT_EQ(dialog.top, cell[0]) << "the cell dialog lies over the cell";
  EXPECT_EQ(dialog.left, cell[1] + 1) << "one pixel to its right";
  headless::RunUntilIdle();
  EXPECT_EQ(xbase::WorkAreas().ByAlias("T")->FieldGet(1).Str(), "ZED1      ");
  EXPECT_FALSE(b->lEditNow);
  EXPECT_EQ(dblClicks, 1);
  // Esc: nothing written.
  headless::OnIdle([] {
    if (!classes::DialogsActivating()) return false;
    headless::TypeText("QQ");
    headless::PressKey(win::VK_ESCAPE);
    headless::ClearIdleScripts();
    return true;
  });
  // "QQ" is typed and then dropped by Esc, so the field still reads "ZED1".
  b->LDblClick(h + 5, 20, 0);
  headless::RunUntilIdle();
  EXPECT_EQ(xbase::WorkAreas().ByAlias("T")->FieldGet(1).Str(), "ZED1      ");
  // Under another process's lock: "Record in use" and nothing written.
  {
    // Another process locks record 1 for the length of this block. The dialog's Enter must then
    // fail with "Record in use".
    kv::test::TOtherProcessLock lock(xbase::WorkAreas().ByAlias("T")->FileName(), 1, "DBFCDX");
    ASSERT_TRUE(lock.Held());
    typeAndEnter("NEW");
    b->LDblClick(h + 5, 20, 0);
    headless::RunUntilIdle();
  }
  auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Record in use");
  EXPECT_EQ(boxes[0].caption, "Please, try again");
  auto* wa = xbase::WorkAreas().ByAlias("T");
  // Skip(0) rereads the current record, so the check sees what is in the file.
  wa->Skip(0);
  EXPECT_EQ(wa->FieldGet(1).Str(), "ZED1      ");
  // Without lAutoEdit a double click only calls the block.
  b->lAutoEdit = false;
  b->LDblClick(h + 5, 20, 0);
  // Three double clicks above plus this one make 4. Without lAutoEdit no dialog opens, so no
  // script is needed.
  EXPECT_EQ(dblClicks, 4);
}

TEST_F(CellEditTest, AnEditUnderAnotherProcesssLockWritesNothing) {
  auto b = TableGrid();
  auto* wa = xbase::WorkAreas().ByAlias("T");
  bool written = true;
  {
    kv::test::TOtherProcessLock lock(wa->FileName(), 1, "DBFCDX");
    ASSERT_TRUE(lock.Held());
    // Writing straight through PutCell under the lock returns false and shows "Record locked!", a
    // different text from the dialog's "Record in use".
    written = b->PutCell(1, Value::Char("CHANGED"));
  }
  EXPECT_FALSE(written);
  auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Record locked!");
  EXPECT_EQ(boxes[0].caption, "Please, try again");
  wa->Skip(0);
  EXPECT_EQ(wa->FieldGet(1).Str(), "A001      ");
  // Once the lock is gone, the same write succeeds and pads "CHANGED" to the field's 10.
  EXPECT_TRUE(b->PutCell(1, Value::Char("CHANGED")));
  EXPECT_EQ(wa->FieldGet(1).Str(), "CHANGED   ");
}

// The memo editor gets the grid's window as its owner, so the grid is closed to the user while it is up.
TEST_F(CellEditTest, AMemoGoesToTheMemoEditorWithTheColumnsHeading) {
  auto b = ArrayGrid();
  std::string title;
  HWND owner{};
  bool save = true;
  // The editor receives the text by reference, the title and the owner. Its return decides whether
  // lEditCol saves and reports true.
  TCBrowse::SetMemoEditor([&](std::string& text, const std::string& t, HWND hOwner) {
    title = t;
    owner = hOwner;
    text += " more";
    return save;
  });
  Value memo = Value::Memo("notes");
  EXPECT_TRUE(b->lEditCol(1, memo));
  // The title is "Editing: " followed by the heading of column 1, "T".
  EXPECT_EQ(title, "Editing: T");
  EXPECT_EQ(owner, b->hWnd);
  EXPECT_TRUE(memo.IsMemo());
  EXPECT_EQ(memo.Str(), "notes more");
  save = false;
  EXPECT_FALSE(b->lEditCol(1, memo));
  EXPECT_EQ(memo.Str(), "notes more") << "not saved: unchanged";
  // The hook is static and captures this test's locals by reference, so it is cleared before they
  // go out of scope. Once cleared, lEditCol edits nothing.
  TCBrowse::SetMemoEditor(nullptr);
  EXPECT_FALSE(b->lEditCol(1, memo)) << "no memo editor: nothing edited";
}

}  // namespace
}  // namespace kv::controls
