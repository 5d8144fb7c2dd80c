// What the column browse paints and what its mouse does: frozen columns before the scrolled ones, header
// colours of tagged and active orders, the missing-value code, the selected block, header clicks released
// on the same pixel, resizing by a border, the swap rules; PNG goldens of a grid in Korean and in English.
#include <unistd.h>

#include <filesystem>
#include <set>

#include "controls/grid/browse.h"
#include "golden_png.h"
#include "grid_fixture.h"
#include "platform/xbase/order_list.h"

namespace kv::controls {
namespace {

namespace fs = std::filesystem;
using gdi::RGB;
using xbase::Value;

// One row of the people table; PeopleGrid writes the name, age and city as given and derives a
// fourth field, SCORE, from the age.
struct Person {
  const char* name;  // CP949
  int age;
  const char* city;
};

// Every test gets its own folder, named with the process id, so test processes running at once
// never share the P files.
class ColumnBrowseTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    dir_ = fs::temp_directory_path() / ("kvcbrw-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  // The browse is released and every work area closed before the folder is removed, so no open
  // table still holds the files being deleted.
  void TearDown() override {
    brw_.reset();
    xbase::WorkAreas().CloseAll();
    GridFixture::TearDown();
    fs::remove_all(dir_);
  }
  // A table of people with a CDX tag on NAME and one on AGE; a column browse of it with the given headings.
  std::shared_ptr<TCBrowse> PeopleGrid(const std::vector<Person>& people, const std::vector<std::string>& heads,
                                       bool lNoHScroll = false) {
    // SCORE is N(6,1), wide enough for the one-decimal halves of the ages and for the -9 written
    // below.
    std::string path = (dir_ / "P.DBF").string();
    xbase::DbCreate(path, {{"NAME", 'C', 12, 0}, {"AGE", 'N', 3, 0}, {"CITY", 'C', 10, 0}, {"SCORE", 'N', 6, 1}},
                    "DBFCDX");
    xbase::WorkAreas().Use(path, "P", true, true, false, "DBFCDX");
    auto* wa = xbase::WorkAreas().ByAlias("P");
    for (const Person& p : people) {
      wa->AppendBlank();
      wa->FieldPut(1, Value::Char(p.name));
      wa->FieldPut(2, Value::Int(p.age));
      wa->FieldPut(3, Value::Char(p.city));
      // Age 0 stands for an unknown age: its score is -9, the code set in nExcept below; otherwise
      // the score is half the age, so Kim at 31 scores 15.5 and Lee at 0 scores -9.
      wa->FieldPut(4, Value::Num(p.age == 0 ? -9 : p.age / 2.0, 1));
    }
    wa->Commit();
    wa->Unlock();
    // Both tags go into the one bag P.CDX; the tests later find them through the order names NAME
    // and AGE.
    for (const char* tag : {"NAME", "AGE"}) {
      xbase::TIndexCreate ix;
      ix.bag = (dir_ / "P.CDX").string();
      ix.tag = tag;
      ix.key = tag;
      xbase::OrdCreate(*wa, ix);
    }
    // Order 0 is the natural record order, so the grid is built over records 1, 2, ... from the
    // top; the tagged columns set below may then make one of the tags the active order.
    xbase::OrdSetFocus(*wa, 0);
    wa->GoTop();
    TCBrowse::Args a;
    a.nWidth = 330, a.nHeight = 170, a.lPixel = true, a.oWnd = wnd_, a.oFont = font_, a.cAlias = "P";
    a.nRow = 10, a.nCol = 10;
    brw_ = TCBrowse::New(a);
    brw_->LoadFields();
    // Headings are applied only up to the shorter of the two lists; with an empty list every
    // column keeps the field name LoadFields gave it.
    for (std::size_t i = 0; i < heads.size() && i < brw_->aColumns.size(); ++i) brw_->aColumns[i]->cHeading = heads[i];
    // Only the first two columns carry tags; CITY and SCORE stay untagged, which the double-click
    // and swap tests rely on.
    brw_->aColumns[0]->cOrder = "NAME";
    brw_->aColumns[1]->cOrder = "AGE";
    brw_->nExcept = -9;
    brw_->lNoHScroll = lNoHScroll;
    brw_->Create();
    win::headless::RunUntilIdle();
    return brw_;
  }
  std::vector<Person> People() {
    return {{"Kim", 31, "Seoul"}, {"Lee", 0, "Busan"}, {"Park", 45, "Daegu"}, {"Choi", 28, "Incheon"},
            {"Jung", 52, "Gwangju"}};
  }
  // A pixel of the browse window at (x, y).
  gdi::COLORREF B(int x, int y) { return At(brw_->hWnd, x, y); }
  std::shared_ptr<TCBrowse> brw_;
  fs::path dir_;
};

// The mouse and paint calls take the row's pixel first and then the column's, so each point below
// reads as (y, x).
TEST_F(ColumnBrowseTest, FrozenColumnsPaintFirstAndHeadersShowTheOrders) {
  auto b = PeopleGrid(People(), {});
  b->nFreeze = 1;
  // With column 1 frozen and the scrolled part starting at column 3, column 2 is skipped: column 3
  // begins right at the frozen column's width, and one pixel past that lands in column 3.
  b->nColPos = 3;
  EXPECT_EQ(b->VisibleCols(), (std::vector<int>{1, 3, 4})) << "the frozen column, then from the first shown";
  EXPECT_EQ(b->ColX(3), b->aColSizes[0]);
  EXPECT_EQ(b->nAtCol(b->aColSizes[0] + 1), 3);
  b->Refresh();
  win::headless::RunUntilIdle();
  // Header of the active order: blue background; other tagged column: red text (not shown here).
  EXPECT_EQ(B(b->aColSizes[0] / 2, 2), RGB(0, 0, 255)) << "the active order's header";
  EXPECT_EQ(b->nColOrder, 1);
}

// A y of 5 falls in the header row, so the double-click lands on column 2's heading rather than on
// a record.
TEST_F(ColumnBrowseTest, ADoubleClickedHeaderActivatesItsOrderAndANumericOrderTakesDigitsOnly) {
  auto b = PeopleGrid(People(), {});
  std::vector<int> tones;
  SetToneHook([&](int f, int t) { tones.push_back(f * 100 + t); });
  b->LDblClick(5, b->ColX(2) + 3, 0);
  EXPECT_EQ(b->nColOrder, 2);
  EXPECT_EQ(b->cOrderType, "N");
  EXPECT_EQ(xbase::OrdName(*xbase::WorkAreas().ByAlias("P")), "AGE");
  // In the AGE order a letter only sounds the tone and leaves cSeek empty; the digits 4 and 5 then
  // build the key 45, which is Park, record 3.
  b->KeyChar('x', 0);
  EXPECT_EQ(tones, std::vector<int>{50001}) << "a letter in a numeric order";
  EXPECT_EQ(b->cSeek, "");
  b->KeyChar('4', 0);
  b->KeyChar('5', 0);
  EXPECT_EQ(xbase::WorkAreas().ByAlias("P")->RecNo(), 3) << "Park is 45";
  b->LDblClick(5, b->ColX(3) + 3, 0);  // a column without a tag leaves the order alone
  EXPECT_EQ(b->nColOrder, 2);
  SetToneHook(nullptr);
}

// Record 2 is Lee, whose score of -9 equals nExcept and shows as empty text; without the code the
// same value is formatted with its one decimal.
TEST_F(ColumnBrowseTest, TheMissingValueCodeBlanksNumbersOnly) {
  auto b = PeopleGrid(People(), {});
  xbase::WorkAreas().ByAlias("P")->GoTo(2);
  EXPECT_EQ(b->CellTextOf(4), "") << "the score -9 equals nExcept";
  xbase::WorkAreas().ByAlias("P")->GoTo(1);
  EXPECT_EQ(b->CellTextOf(4), "15.5");
  b->nExcept.reset();
  xbase::WorkAreas().ByAlias("P")->GoTo(2);
  EXPECT_EQ(b->CellTextOf(4), "-9.0");
}

TEST_F(ColumnBrowseTest, HeaderClicksResizeAndSwapFollowTheirRules) {
  auto b = PeopleGrid(People(), {});
  std::vector<int> clicked;
  b->bHeadActions = [&](TCBrowse&, int, int, int c) { clicked.push_back(c); };
  // The press and the release at the same pixel give one header action for column 2; the second
  // click, released one pixel to the right, gives none.
  int x2 = b->ColX(2) + 5;
  b->LButtonDown(5, x2, 0);
  b->LButtonUp(5, x2, 0);
  b->LButtonDown(5, x2, 0);
  b->LButtonUp(5, x2 + 1, 0);  // released one pixel away: no action
  EXPECT_EQ(clicked, std::vector<int>{2});

  // The right edge of column 3; pressing one pixel past it grabs the border instead of the
  // heading.
  int border = b->ColX(3) + b->aColSizes[2];
  int before = b->aColSizes[2];
  b->LButtonDown(5, border + 1, 0);
  EXPECT_TRUE(b->lLineDrag);
  b->MouseMove(5, border + 21, 0);
  b->LButtonUp(5, border + 21, 0);
  // The press was at border + 1 and the release at border + 21, yet the width grows by 21, not 20:
  // the new width follows the release point measured from the column's left edge, not the distance
  // dragged.
  EXPECT_EQ(b->aColSizes[2], before + 21) << "the border goes where the button was released";
  EXPECT_EQ(b->aColumns[2]->nWidth, before + 21);

  // Plain columns 2 and 3 swap. None of the others does: column 1 while it is frozen, any pair
  // while lNoSwap is on, a pair with column 3 in aNoSwapCol, or column 9, which lies beyond the
  // four columns.
  struct Case {
    int freeze;
    bool noSwap;
    std::vector<int> noSwapCols;
    int a, b;
    bool swapped;
  } cases[] = {
      {0, false, {}, 2, 3, true},  {1, false, {}, 1, 3, false}, {0, true, {}, 2, 3, false},
      {0, false, {3}, 2, 3, false}, {0, false, {}, 2, 9, false},
  };
  for (const Case& c : cases) {
    b->nFreeze = c.freeze;
    b->lNoSwap = c.noSwap;
    b->aNoSwapCol = c.noSwapCols;
    std::string first = b->aColumns[c.a - 1]->cHeading;
    b->SwitchCols(c.a, c.b);
    EXPECT_EQ(b->aColumns[c.a - 1]->cHeading != first, c.swapped) << c.a << "<->" << c.b;
    // A successful swap is undone at once, so every case starts from the same column order.
    if (c.swapped) b->SwitchCols(c.a, c.b);
  }
}

TEST_F(ColumnBrowseTest, ADraggedBlockSelectsEveryRecordBetween) {
  auto b = PeopleGrid(People(), {});
  b->lBlock = true;
  xbase::OrdSetFocus(*xbase::WorkAreas().ByAlias("P"), 0);  // natural order: rows are records 1, 2, ...
  b->nColOrder = 0;
  b->GoTop();
  win::headless::RunUntilIdle();
  int rowH = BrwRowHeight(b->hWnd, {}, hFont());
  // Row 0 is the header, so y(n) is the middle of the nth record row.
  auto y = [&](int row) { return row * rowH + rowH / 2; };
  b->LButtonDown(y(4), 20, win::MK_LBUTTON);
  b->MouseMove(y(2), 20, win::MK_LBUTTON);
  // The drag runs upwards from row 4 to row 2, yet aSelected lists the records in ascending order.
  b->LButtonUp(y(2), 20, 0);
  EXPECT_EQ(b->aSelected, (std::vector<long long>{2, 3, 4}));
  win::headless::RunUntilIdle();
  EXPECT_EQ(B(60, y(3)), b->nClrBackFocus - 200) << "white on the focus colour less 200";
}

TEST_F(ColumnBrowseTest, DraggingASelectionBelowTheRowsScrollsItOn) {
  std::vector<Person> many;
  // Twelve records, more than the grid's rows, so a drag can carry the selection past the last
  // shown row.
  for (int i = 0; i < 12; ++i) many.push_back({"P", 20 + i, "C"});
  auto b = PeopleGrid(many, {});
  b->lBlock = true;
  xbase::OrdSetFocus(*xbase::WorkAreas().ByAlias("P"), 0);
  b->nColOrder = 0;
  b->GoTop();
  win::headless::RunUntilIdle();
  int rows = b->nRowCount();
  ASSERT_LT(rows, 9);
  int rowH = BrwRowHeight(b->hWnd, {}, hFont());
  b->LButtonDown(2 * rowH + rowH / 2, 20, win::MK_LBUTTON);  // record 2
  win::RECT w{};
  win::GetWindowRect(b->hWnd, w);
  auto below = win::MAKELPARAM(w.left + 30, w.bottom - 3);  // over the horizontal bar
  // Each move over the horizontal bar while the button is held steps one record down: starting
  // from record 2, eight moves reach record 10, and every record passed joins the selection.
  for (int i = 0; i < 8; ++i) win::SendMessage(b->hWnd, win::WM_NCMOUSEMOVE, 0, below);
  EXPECT_EQ(b->CurrentRec(), 10);
  EXPECT_EQ(b->nRowPos, rows) << "the grid scrolled with it";
  EXPECT_EQ(b->aSelected, (std::vector<long long>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Once the button is released outside the client area, the pointer below the grid no longer
  // drives the selection.
  win::SendMessage(b->hWnd, win::WM_NCLBUTTONUP, 0, below);
  win::SendMessage(b->hWnd, win::WM_NCMOUSEMOVE, 0, below);
  EXPECT_EQ(b->CurrentRec(), 10) << "released: the pointer below moves nothing";
  auto above = win::MAKELPARAM(w.left + 30, w.top - 20);
  b->LButtonDown(2 * rowH + rowH / 2, 20, win::MK_LBUTTON);
  long long held = b->CurrentRec();
  // A pointer above the grid must never scroll it downwards.
  win::SendMessage(b->hWnd, win::WM_NCMOUSEMOVE, 0, above);
  EXPECT_EQ(b->CurrentRec(), held) << "above the grid nothing scrolls down";
}

TEST_F(ColumnBrowseTest, RowsBelowTheLastRecordAreClearedWhenTheRecordsEndAbove) {
  // The record-number grid follows its data grid's row: at the end of the table the last record may sit
  // above the grid's last row, and what that row showed before must go (the grid erases no background).
  std::vector<Person> many(40, Person{"Kim", 31, "Seoul"});
  // The horizontal bar is turned off, so the client area below the last full row holds the partial
  // row used as a blank reference.
  auto b = PeopleGrid(many, {}, true);
  const int rows = b->nRowCount();
  ASSERT_GT(rows, 2);
  const int h = BrwRowHeight(b->hWnd, HDC{}, font_->hFont);
  RECT c{};
  win::GetClientRect(b->hWnd, c);
  // The grid's last row against the part row below it, which no record ever reaches: alike only when blank.
  // (Window pixels: a few lines and columns of the edge stay out.)
  const int lines = std::min(h - 2, static_cast<int>(c.bottom) - (rows + 1) * h - 4);
  ASSERT_GT(lines, 4);
  auto blank = [&] {
    for (int y = 0; y < lines; ++y)
      for (int x = 4; x < c.right - 4; ++x)
        if (B(x, rows * h + 1 + y) != B(x, (rows + 1) * h + 1 + y)) return false;
    return true;
  };
  b->GoBottom();
  win::headless::RunUntilIdle();
  ASSERT_FALSE(blank()) << "the last record shows in the last row";
  // Moving the highlight up one row while staying on the last record leaves the grid's last row
  // with no record to draw.
  b->nRowPos = rows - 1;
  b->Refresh();
  win::headless::RunUntilIdle();
  EXPECT_TRUE(blank()) << "with the last record one row up, the row below it is blank";
}

TEST_F(ColumnBrowseTest, GoldenGridsInBothLanguages) {
  struct Lang {
    std::string name;
    std::vector<Person> people;
    std::vector<std::string> heads;
  } langs[] = {
      {"en", People(), {"Name", "Age", "City", "Score"}},
      // 김민수, 이지은, 박서준, 최유리, 정하늘; 서울, 부산, 대구, 인천, 광주; 이름, 나이, 도시, 점수
      {"ko",
       {{"\xB1\xE8\xB9\xCE\xBC\xF6", 31, "\xBC\xAD\xBF\xEF"},
        {"\xC0\xCC\xC1\xF6\xC0\xBA", 0, "\xBA\xCE\xBB\xEA"},
        {"\xB9\xDA\xBC\xAD\xC1\xD8", 45, "\xB4\xEB\xB1\xB8"},
        {"\xC3\xD6\xC0\xAF\xB8\xAE", 28, "\xC0\xCE\xC3\xB5"},
        {"\xC1\xA4\xC7\xCF\xB4\xC3", 52, "\xB1\xA4\xC1\xD6"}},
       {"\xC0\xCC\xB8\xA7", "\xB3\xAA\xC0\xCC", "\xB5\xB5\xBD\xC3", "\xC1\xA1\xBC\xF6"}},
  };
  // Each language builds the table afresh; the cleanup at the end of the loop recreates the
  // emptied folder, so the next PeopleGrid can create P.DBF again.
  for (const Lang& l : langs) {
    // A fresh fake-metrics font for each picture: ending the grid before ended the font it was given, and
    // the next grid then drew with whatever face the machine has for Hangul.
    classes::TFont::Args f;
    f.cFaceName = gdi::kFakeFace;
    f.nHeight = -16;
    font_ = classes::TFont::New(f);
    auto b = PeopleGrid(l.people, l.heads);
    b->nFreeze = 1;
    b->nColPos = 3;
    b->lBlock = true;
    // Records 3 and 4 are drawn as the selected block in the golden picture.
    b->aSelected = {3, 4};
    b->GoTop();
    win::headless::RunUntilIdle();
    kv::testing::ExpectMatchesGolden(win::headless::WindowImage(wnd_->hWnd), "grid_column_browse_" + l.name + ".png");
    brw_->End();
    brw_.reset();
    xbase::WorkAreas().CloseAll();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
}

// Save writes only the properties that differ from a fresh column, and Load must give each of them
// back unchanged.
TEST_F(ColumnBrowseTest, AColumnSavesWhatDiffersFromAFreshOneAndLoadsItBack) {
  using namespace std::string_literals;
  auto fresh = TCColumn::New({});
  EXPECT_EQ(fresh->Save(), "O\x0C\x00\x08\x00TCCOLUMN\x00\x00"s) << "nothing differs: no properties";
  auto age = TCColumn::New({});
  age->cHeading = "Age";
  EXPECT_EQ(age->Save(), "O\x1C\x00\x08\x00TCCOLUMN\x01\x00\x08\x00" "cHeading" "C\x03\x00" "Age"s);
  struct Case {
    std::string heading, picture, onEdit;
    int width;
  } cases[] = {{"Name", "@!", "", 120}, {"\xC0\xCC\xB8\xA7", "", "EditName()", 33}, {"", "999.9", "", 5}};
  for (const Case& c : cases) {
    auto col = TCColumn::New({});
    col->cHeading = c.heading, col->cPicture = c.picture, col->OnEdit = c.onEdit, col->nWidth = c.width;
    auto back = TCColumn::New({});
    ASSERT_TRUE(back->Load(col->Save())) << c.heading;
    EXPECT_EQ(back->cHeading, c.heading);
    EXPECT_EQ(back->cPicture, c.picture);
    EXPECT_EQ(back->OnEdit, c.onEdit);
    EXPECT_EQ(back->nWidth, c.width);
  }
  // Load refuses a record made for another class and input that is not a saved record at all.
  EXPECT_FALSE(fresh->Load("O\x0D\x00\x09\x00TMENUITEM\x00\x00"s)) << "another class's record";
  EXPECT_FALSE(fresh->Load("junk"));
}

TEST_F(ColumnBrowseTest, ABitmapColumnPaintsTheBitmapItsValueNames) {
  auto b = PeopleGrid(People(), {});
  gdi::Image red(16, 16, false, 0xFF0000);
  for (int i = 0; i < 16; ++i) red.At(i, 0) = 0xFFFFFF;  // the key colour: the top-left pixel's
  gdi::HBITMAP icon = gdi::CreateBitmapFromImage(red);
  TCColumn::Args c;
  c.cHeading = "T";
  c.lBitmap = true;
  // A bitmap column's value is the handle's number; the grid draws the bitmap that number names.
  c.bData = [icon](const Value*) { return Value::Int(static_cast<int64_t>(icon.Number())); };
  // This replaces the third column, CITY, so its pixels are checked at ColX(3).
  b->aColumns[2] = TCColumn::New(c);
  b->Refresh();
  win::headless::RunUntilIdle();
  const int rowH = BrwRowHeight(b->hWnd, {}, hFont());
  EXPECT_EQ(B(b->ColX(3) + 5, 2 * rowH + 8), RGB(255, 0, 0)) << "the second row's bitmap";
  gdi::DeleteObject(gdi::HGDIOBJ(icon));
}

TEST_F(ColumnBrowseTest, TheIconViewShowsTheRecordsAsIconsAndHighlightsTheOneUnderThePointer) {
  auto b = PeopleGrid(People(), {});
  gdi::Image red(16, 16, false, 0xFF0000);
  for (int i = 0; i < 16; ++i) red.At(i, 0) = 0xFFFFFF;  // the key colour: the top-left pixel's
  gdi::HBITMAP icon = gdi::CreateBitmapFromImage(red);
  b->aIcons = {icon};
  // bIconText returns the name cut at its first space, so the padding of the C(12) field never
  // shows under an icon.
  b->bIconText = [&] {
    std::string name = xbase::WorkAreas().ByAlias("P")->FieldGet(1).Str();
    return name.substr(0, name.find(' '));
  };
  b->lIconView = true;
  long long rec = xbase::WorkAreas().ByAlias("P")->RecNo();
  b->Refresh();
  win::headless::RunUntilIdle();
  constexpr int s = TWBrowse::kIconSlot;
  EXPECT_EQ(B(s / 2, 10), RGB(255, 0, 0)) << "the first record's icon";
  EXPECT_EQ(B(s + s / 2, 10), RGB(255, 0, 0)) << "the second one's beside it";
  // Painting the icons walks the records but leaves the table on the record it was on.
  EXPECT_EQ(xbase::WorkAreas().ByAlias("P")->RecNo(), rec) << "the record stays";
  EXPECT_EQ(b->nAtIcon(10, s + 5), 2);
  // A point in the fifth slot position across returns 0, so fewer than five slots fit in one line
  // across this grid.
  EXPECT_EQ(b->nAtIcon(10, 4 * s + 5), 0) << "right of the last slot across";
  b->MouseMove(10, s + 5, 0);
  win::headless::RunUntilIdle();
  EXPECT_EQ(b->nIconPos, 2);
  EXPECT_NE(B(s + 3, s - 5), b->nClrPane) << "the slot under the pointer is highlighted";
  EXPECT_EQ(B(3, s - 5), b->nClrPane);
  // The icon view's picture is only written out for inspection; unlike the two grids above, it is
  // not compared with a golden.
  win::headless::DumpPng(wnd_->hWnd, "grid_icon_view.png");
  gdi::DeleteObject(gdi::HGDIOBJ(icon));
}

}  // namespace
}  // namespace kv::controls
