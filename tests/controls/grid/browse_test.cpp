// The column browse over an array and over a table with a CDX order: moves and hit flags, the thumb and
// wheel, the seek with its tone, DATESEEK, the missing-value code, an edit under another's lock, the Korean
// quick search, and a closed or empty table.
#include <unistd.h>

#include <filesystem>

#include "controls/grid/browse.h"
#include "grid_fixture.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"
#include "tests/other_process_lock.h"

namespace kv::controls {
namespace {

namespace fs = std::filesystem;
using xbase::Value;

class BrowseTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    SetToneHook([this](int f, int t) { tones_.push_back(f * 100 + t); });
    dir_ = fs::temp_directory_path() / ("kvgrid-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    brw_.reset();
    xbase::WorkAreas().CloseAll();
    SetToneHook(nullptr);
    GridFixture::TearDown();
    fs::remove_all(dir_);
  }
  // A browse 300 x 200 pixels over what New finds.
  std::shared_ptr<TCBrowse> Make(const std::string& alias = {}) {
    TCBrowse::Args a;
    a.nRow = 0, a.nCol = 0, a.nWidth = 300, a.nHeight = 200, a.lPixel = true, a.oWnd = wnd_, a.oFont = font_;
    a.cAlias = alias;
    brw_ = TCBrowse::New(a);
    return brw_;
  }
  // NAME C(10), N N(5), D D with names "A01".."Annn", N = record number, a CDX tag NAME.
  void Table(int records, const std::string& driver = "DBFCDX", bool reversed = false) {
    std::string path = (dir_ / "T.DBF").string();
    xbase::DbCreate(path, {{"NAME", 'C', 10, 0}, {"N", 'N', 5, 0}}, driver);
    xbase::WorkAreas().Use(path, "T", true, true, false, driver);
    auto* wa = xbase::WorkAreas().ByAlias("T");
    for (int i = 1; i <= records; ++i) {
      wa->AppendBlank();
      char name[16];
      std::snprintf(name, sizeof name, "A%03d", reversed ? records + 1 - i : i);
      wa->FieldPut(1, Value::Char(name));
      wa->FieldPut(2, Value::Int(i));
    }
    wa->Commit();
    wa->Unlock();
    xbase::TIndexCreate ix;
    ix.bag = (dir_ / (driver == "DBFCDX" ? "T.CDX" : "T.NTX")).string();
    ix.tag = "NAME";
    ix.key = "NAME";
    xbase::OrdCreate(*wa, ix);
    // Opened again with its structural index beside it, as every other user opens it.
    xbase::WorkAreas().CloseArea(wa->Number());
    xbase::WorkAreas().Use(path, "T", true, true, false, driver);
    wa = xbase::WorkAreas().ByAlias("T");
    if (driver != "DBFCDX") xbase::OrdListAdd(*wa, ix.bag);
    xbase::OrdSetFocus(*wa, 0);
    wa->GoTop();
  }
  // A shown browse over a table of `records` records whose NAME runs backwards, in its NAME order, at the top.
  std::shared_ptr<TCBrowse> OrderedBrowse(int records, const std::string& driver) {
    Table(records, driver, true);
    xbase::OrdSetFocus(*T(), 1);
    T()->GoTop();
    auto b = Make("T");
    b->LoadFields();
    b->Create();
    win::headless::RunUntilIdle();
    return b;
  }
  // Ends the browse and the table, leaving the folder empty for the next driver.
  void ForgetTable() {
    brw_->End();
    brw_.reset();
    xbase::WorkAreas().CloseAll();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  xbase::TWorkArea* T() { return xbase::WorkAreas().ByAlias("T"); }
  static PColumn NumberColumn() {
    TCColumn::Args c;
    c.cHeading = "N";
    c.nWidth = 60;
    return TCColumn::New(c);
  }
  std::shared_ptr<TCBrowse> brw_;
  std::vector<int> tones_;
  fs::path dir_;
};

TEST_F(BrowseTest, MovesOverAnArrayKeepTheHighlightAndTheHitFlags) {
  auto b = Make();
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 50; ++i) rows.push_back({Value::Int(i)});
  TCColumn::Args c;
  c.cHeading = "N";
  c.nWidth = 60;
  b->AddColumn(TCColumn::New(c));
  b->SetArray(rows);
  b->Create();
  win::headless::RunUntilIdle();
  int rows_ = b->nRowCount();
  ASSERT_GT(rows_, 3);
  struct Step {
    std::function<void()> move;
    long long at;
    int row;
    bool top, bottom;
  } steps[] = {
      {[&] { b->GoUp(); }, 1, 1, true, false},
      {[&] { b->GoDown(); }, 2, 2, false, false},
      {[&] { b->PageDown(); }, 2 + rows_, 2, false, false},
      {[&] { b->GoBottom(); }, 50, rows_, false, true},
      {[&] { b->GoDown(); }, 50, rows_, false, true},
      {[&] { b->PageUp(); }, 50 - rows_, rows_, false, false},
      {[&] { b->GoTop(); }, 1, 1, true, false},
      {[&] { b->PageUp(); }, 1, 1, true, false},
  };
  int i = 0;
  for (auto& s : steps) {
    s.move();
    win::headless::RunUntilIdle();
    EXPECT_EQ(b->nAt, s.at) << "step " << i;
    EXPECT_EQ(b->nRowPos, s.row) << "step " << i;
    EXPECT_EQ(b->lHitTop, s.top) << "step " << i;
    EXPECT_EQ(b->lHitBottom, s.bottom) << "step " << i;
    ++i;
  }
}

TEST_F(BrowseTest, ThumbAndWheelFollowTheirRules) {
  auto b = Make();
  std::vector<std::vector<Value>> rows(100, {Value::Int(1)});
  b->AddColumn(NumberColumn());
  b->SetArray(rows);
  b->Create();
  win::headless::RunUntilIdle();
  b->VScrollCode(4, 100);
  EXPECT_EQ(b->nAt, 100) << "thumb at the maximum: the last record";
  b->VScrollCode(4, 0);
  EXPECT_EQ(b->nAt, 1) << "thumb at 0: the first record";
  b->MouseWheel(0, -120, 0, 0);
  EXPECT_EQ(b->nAt, 2) << "a wheel step moves one row";
  b->MouseWheel(16, -120, 0, 0);
  EXPECT_EQ(b->nAt, 2 + b->nRowCount()) << "with the middle button the wheel pages";
}

TEST_F(BrowseTest, TheThumbPlacesTheHighlightByItsDistanceFromEitherEnd) {
  auto b = Make();
  std::vector<std::vector<Value>> rows(100, {Value::Int(1)});
  b->AddColumn(NumberColumn());
  b->SetArray(rows);
  b->Create();
  win::headless::RunUntilIdle();
  int r = b->nRowCount();
  ASSERT_GE(r, 4);
  struct Case {
    int pos;
    long long at;
    int row;
  } cases[] = {
      {50, 50, 1},            // from the top: nAt follows the bar; the row stays
      {3, 3, 1},              // near the top: the first row
      {100 - 2, 98, r - 2},   // near the bottom: m - (max - pos)
      {100, 100, r},          // at the maximum: GoBottom
      {0, 1, 1},              // at 0: GoTop
  };
  for (const Case& c : cases) {
    b->VScrollCode(4, c.pos);
    EXPECT_EQ(b->nAt, c.at) << "thumb at " << c.pos;
    EXPECT_EQ(b->nRowPos, c.row) << "thumb at " << c.pos;
  }
}

TEST_F(BrowseTest, OverMoreThan65535RowsTheBarMovesInItsOwnStepsAndTheThumbLandsInProportion) {
  auto b = Make();
  b->AddColumn(NumberColumn());
  b->TWBrowse::SetArray(200000);
  b->Create();
  win::headless::RunUntilIdle();
  // The scroll messages carry 16 bits: the bar runs to 65535 and stands for the rows in proportion.
  ASSERT_EQ(b->oVScroll->nMax, 65535);
  EXPECT_EQ(b->BarMax(), 200000);
  win::SendMessage(b->hWnd, win::WM_VSCROLL, win::MAKEWPARAM(win::SB_THUMBPOSITION, 49152), 0);
  EXPECT_EQ(b->nAt, 150002) << "three quarters down: 49152 / 65535 of the rows";
  EXPECT_EQ(b->BarPos(), 150002);
  b->GoDown();
  EXPECT_EQ(b->BarPos(), 150003) << "the browse keeps the exact place";
  EXPECT_EQ(b->oVScroll->GetPos(), 49152) << "while the bar stays in its step";
  win::SendMessage(b->hWnd, win::WM_VSCROLL, win::MAKEWPARAM(win::SB_THUMBPOSITION, 65535), 0);
  EXPECT_EQ(b->nAt, 200000) << "the bar's end: the last row";
  win::SendMessage(b->hWnd, win::WM_VSCROLL, win::MAKEWPARAM(win::SB_THUMBPOSITION, 1), 0);
  EXPECT_EQ(b->nAt, 3);
}

TEST_F(BrowseTest, ACompositionInTheGridGoesToTheOwnerFirst) {
  auto b = Make();
  b->AddColumn(NumberColumn());
  b->SetArray({{Value::Int(1)}});
  b->Create();
  std::vector<int> keys;
  b->bKeyChar = [&](int k, int) {
    keys.push_back(k);
    return classes::Reply::Num(0);
  };
  win::SendMessage(b->hWnd, 271, 0, 0);
  EXPECT_EQ(keys, std::vector<int>{-999});
}

TEST_F(BrowseTest, ATableWithACdxOrderSeeksWithTheToneAndRestoresOnNoMatch) {
  Table(30);
  auto b = Make("T");
  b->LoadFields();
  b->aColumns[0]->cOrder = "NAME";
  b->Create();
  win::headless::RunUntilIdle();
  EXPECT_EQ(b->nColOrder, 1) << "the first tagged column becomes the active order";
  EXPECT_EQ(b->cOrderType, "C");
  for (int k : {'a', '0', '2'}) b->KeyChar(k, 0);
  EXPECT_EQ(T()->RecNo(), 20);
  EXPECT_EQ(b->cSeek, "A02");
  b->KeyChar('X', 0);  // "A02X" matches nothing
  EXPECT_EQ(T()->RecNo(), 20) << "no match keeps the record";
  EXPECT_EQ(b->cSeek, "A02") << "and drops the typed character";
  EXPECT_EQ(tones_, std::vector<int>{50001});
  b->GoBottom();
  EXPECT_EQ(T()->RecNo(), 30);
  EXPECT_TRUE(b->lHitBottom);
  b->GoTop();
  EXPECT_EQ(T()->RecNo(), 1);
}

TEST_F(BrowseTest, MovesOverATableInNtxAndCdxOrdersAndTheBarPosition) {
  for (std::string driver : {"DBFNTX", "DBFCDX"}) {
    SCOPED_TRACE(driver);
    auto b = OrderedBrowse(40, driver);  // NAME runs backwards: record 40 comes first in its order
    int rows = b->nRowCount();
    auto pos = [](long long rec) { return 41 - rec; };  // the record's place in the order
    struct Step {
      std::function<void()> move;
      long long place;
      bool top, bottom;
    } steps[] = {
        {[&] { b->GoDown(); }, 2, false, false},
        {[&] { b->PageDown(); }, 2 + rows, false, false},
        {[&] { b->GoBottom(); }, 40, false, true},
        {[&] { b->PageDown(); }, 40, false, true},
        {[&] { b->GoUp(); }, 39, false, false},
        {[&] { b->KeyDown(win::VK_HOME, 0); }, 1, true, false},
        {[&] { b->GoUp(); }, 1, true, false},
    };
    for (auto& s : steps) {
      s.move();
      win::headless::RunUntilIdle();
      EXPECT_EQ(pos(T()->RecNo()), s.place);
      EXPECT_EQ(b->lHitTop, s.top);
      EXPECT_EQ(b->lHitBottom, s.bottom);
    }
    T()->GoTo(38);  // third in the order
    b->ResetBarPos();
    EXPECT_EQ(b->oVScroll->GetPos(), 3) << "the bar shows the key position under either driver";
    // The thumb lands on the record of its place in the order, also when a seek moved the record last.
    struct Thumb {
      int pos;
      long long place;
    } thumbs[] = {{10, 10}, {25, 25}, {12, 12}, {40, 40}, {0, 1}, {33, 33}};
    for (const Thumb& t : thumbs) {
      b->VScrollCode(4, t.pos);
      EXPECT_EQ(pos(T()->RecNo()), t.place) << "thumb at " << t.pos;
    }
    T()->Seek(Value::Char("A030"), true);  // place 11; the bar still shows 33
    b->VScrollCode(4, 20);
    EXPECT_EQ(pos(T()->RecNo()), 20) << "the thumb counts from where the record is";
    ForgetTable();
  }
}

TEST_F(BrowseTest, AFarThumbInAnOrderLandsOnTheRowOfItsPlace) {
  for (std::string driver : {"DBFNTX", "DBFCDX"}) {
    SCOPED_TRACE(driver);
    auto b = OrderedBrowse(500, driver);  // NAME runs backwards: record 500 comes first in its order
    for (int place : {400, 77, 499, 250, 3, 333}) {
      b->VScrollCode(4, place);
      EXPECT_EQ(501 - T()->RecNo(), place) << "thumb at " << place;
    }
    ForgetTable();
  }
}

TEST_F(BrowseTest, HomeAndEndMoveBetweenColumnsInTheDatabaseLook) {
  Table(20);
  auto b = Make("T");
  b->LoadFields();
  b->Create();
  win::headless::RunUntilIdle();
  b->lKorvex = true;
  b->KeyDown(win::VK_END, 0);
  EXPECT_EQ(b->nColAct, 2) << "End: the last column";
  EXPECT_EQ(T()->RecNo(), 1) << "not the last record";
  b->KeyDown(win::VK_HOME, 0);
  EXPECT_EQ(b->nColAct, 1);
  b->lKorvex = false;
  b->KeyDown(win::VK_END, 0);
  EXPECT_EQ(T()->RecNo(), 20) << "without the look End goes to the last record";
}

TEST_F(BrowseTest, AFailingColumnOrFilterGivesOneClearAlertAndNoCrash) {
  Table(5);
  auto b = Make("T");
  b->LoadFields();
  TCColumn::Args c;
  c.cHeading = "BAD";
  c.bData = [](const Value*) -> Value { throw xbase::KvError(xbase::EG_NOVAR, 1003, "Variable does not exist: ZZ"); };
  c.nWidth = 40;
  b->AddColumn(TCColumn::New(c));
  b->Create();
  win::headless::RunUntilIdle();
  b->GoDown();
  win::headless::RunUntilIdle();
  auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u) << "one alert, not one per cell";
  EXPECT_EQ(boxes[0].text, "Column BAD: Variable does not exist: ZZ");
  EXPECT_EQ(b->CellTextOf(3), "***");

  auto s = Make("T");
  s->LoadFields();
  s->Create();
  xbase::OrdSetFocus(*T(), 1);
  s->SetFilter("NAME", Value::Int(3));  // a number against a text key
  boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "TWBrowse SetFilter() types don't match with current Index Key type!");
}

// The key scope helpers: the last record up to a key, steps that stop at the scope's ends, and a scope
// whose bounds hold a quote (compared as values: nothing of them is read as expression text).
TEST_F(BrowseTest, KeyScopeHelpersStayInsideTheScope) {
  Table(9);
  xbase::OrdSetFocus(*T(), 1);
  BRWGOBOTTOM(*T(), Value::Char("A004"));
  EXPECT_EQ(T()->RecNo(), 4);
  BRWGOBOTTOM(*T(), Value::Char("A0045"));  // between keys: the last one below
  EXPECT_EQ(T()->RecNo(), 4);
  auto skip = BUILDSKIP("T", "NAME", Value::Char("A003"), Value::Char("A006"));
  T()->Seek(Value::Char("A003"));
  EXPECT_EQ(skip(10), 3);  // A004, A005, A006; the step onto A007 is undone
  EXPECT_EQ(T()->RecNo(), 6);
  EXPECT_EQ(skip(-10), -3);
  EXPECT_EQ(T()->RecNo(), 3);
  EXPECT_EQ(skip(0), 0);
  T()->GoBottom();
  EXPECT_EQ(BRWGOTO(*T(), 5, [] { return true; }), 0);  // the step past the end is undone
  EXPECT_EQ(T()->RecNo(), 9);
  T()->GoTop();
  EXPECT_EQ(BRWGOTO(*T(), -1, [] { return true; }), 0);  // the beginning of the file
  EXPECT_EQ(T()->RecNo(), 1);
  auto quoted = BUILDSKIP("T", "NAME", Value::Char("A' .OR. .T. .OR. '"), Value::Char("A002"));
  T()->GoTop();
  EXPECT_EQ(quoted(5), 1);  // only A002 lies between the bounds after A001
  EXPECT_EQ(BUILDSKIP("NONE", "NAME", Value::Char("A"), Value::Char("B"))(3), 0);
}

TEST_F(BrowseTest, TheReportReachesItsSeamWithEveryRowAndKeepsTheRecord) {
  Table(3);
  auto b = Make("T");
  b->LoadFields();
  b->Create();
  T()->GoTo(2);
  TBrowseReport got;
  SetReportSeam([&](const TBrowseReport& r) { got = r; });
  b->Report("People");
  SetReportSeam(nullptr);
  EXPECT_EQ(got.cTitle, "People");
  EXPECT_EQ(got.aHeadings, (std::vector<std::string>{"NAME", "N"}));
  EXPECT_EQ(got.aRight, (std::vector<bool>{false, true}));
  ASSERT_EQ(got.aLines.size(), 3u);
  EXPECT_EQ(got.aLines[2][0], "A003      ");
  EXPECT_EQ(got.cHeader.rfind("Date: ", 0), 0u);
  EXPECT_EQ(T()->RecNo(), 2);
}

TEST_F(BrowseTest, DateSeekTextFillsItsBlanks) {
  struct Case {
    std::string in;
    int key;
    std::string out;
  } cases[] = {
      {"  /  /    ", '1', "1 /  /    "}, {"12/  /    ", '3', "12/3 /    "}, {"12/3 /    ", 8, "12/  /    "},
      {"12/  /    ", 8, "1 /  /    "}, {"  /  /    ", 8, "  /  /    "}, {"12/31/2020", 8, "12/31/202 "},
      {"12/31/2020", '5', "12/31/2020"},
  };
  for (const Case& c : cases) EXPECT_EQ(DATESEEK(c.in, c.key), c.out) << c.in << " " << c.key;
}

TEST_F(BrowseTest, AnEditUnderAnotherProcesssLockWritesNothing) {
  Table(5);
  kv::test::TOtherProcessLock lock(T()->FileName(), 1, "DBFCDX");
  ASSERT_TRUE(lock.Held());
  auto b = Make("T");
  b->LoadFields();
  b->Create();
  T()->GoTo(1);
  bool written = b->PutCell(1, Value::Char("CHANGED"));
  // The list browse's double-click edit asks for the same lock before it opens anything.
  TWBrowse::Args la;
  la.nWidth = 200, la.nHeight = 100, la.lPixel = true, la.oWnd = wnd_, la.oFont = font_, la.cAlias = "T";
  la.aColSizes = {100};
  auto list = TWBrowse::New(la);
  list->bLine = [this] { return std::vector<std::string>{T()->FieldGet(1).Str()}; };
  list->Edit(1);
  list->End();
  lock.Release();
  EXPECT_FALSE(written);
  auto boxes = win::script::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.text, "Record locked!");
    EXPECT_EQ(box.caption, "Please, try again");
  }
  T()->Skip(0);
  EXPECT_EQ(T()->FieldGet(1).Str(), "A001      ");
}

TEST_F(BrowseTest, AnEmptyOrClosedTablePaintsOnlyItsHeader) {
  Table(0);
  auto b = Make("T");
  b->LoadFields();
  b->Create();
  win::headless::RunUntilIdle();
  b->GoDown();
  b->PageDown();
  b->GoBottom();
  EXPECT_EQ(b->nRowPos, 1);
  xbase::WorkAreas().CloseArea(xbase::WorkAreas().AreaOf("T"));
  b->Refresh();
  win::headless::RunUntilIdle();  // nothing to read: only the header, no crash
  b->GoDown();
  EXPECT_EQ(b->LogicLen(), 0);
}

TEST_F(BrowseTest, QuickSearchJumpsOnAnInitialConsonant) {
  std::string path = (dir_ / "K.DBF").string();
  xbase::DbCreate(path, {{"NAME", 'C', 10, 0}}, "DBFCDX");
  xbase::WorkAreas().Use(path, "K", true, true, false, "DBFCDX");
  auto* wa = xbase::WorkAreas().ByAlias("K");
  // 가방, 나무, 차, 하늘 in CP949
  for (const char* s : {"\xB0\xA1\xB9\xE6", "\xB3\xAA\xB9\xAB", "\xC2\xF7", "\xC7\xCF\xB4\xC3"}) {
    wa->AppendBlank();
    wa->FieldPut(1, Value::Char(s));
  }
  wa->Commit();
  wa->Unlock();
  xbase::TIndexCreate ix;
  ix.bag = (dir_ / "K.CDX").string();
  ix.tag = "NAME";
  ix.key = "NAME";
  xbase::OrdCreate(*wa, ix);
  xbase::OrdSetFocus(*wa, 0);
  wa->GoTo(1);
  EXPECT_TRUE(KV_HYSEARCH("\xA4\xBA", "NAME"));  // ㅊ
  EXPECT_EQ(wa->RecNo(), 3) << "seeks 차";
  EXPECT_EQ(xbase::OrdNumber(*wa), 0) << "the order is restored";
  EXPECT_FALSE(KV_HYSEARCH("XYZ", "NAME"));
  EXPECT_EQ(wa->RecNo(), 3) << "no match restores the record";
  wa->GoTo(1);
  EXPECT_FALSE(KV_HYSEARCH("\xA4\xA1", "NAME")) << "ㄱ finds 가방, the record it is on";
}

}  // namespace
}  // namespace kv::controls

namespace kv::controls {
namespace {

TEST_F(BrowseTest, AListBrowsePaintsRowsOfTheTextHeightPlusOne) {
  std::vector<std::string> items = {"alpha", "beta", "gamma"};
  TWBrowse::Args a;
  a.nWidth = 200, a.nHeight = 150, a.lPixel = true, a.oWnd = wnd_, a.oFont = font_;
  a.aHeaders = {"Query"};
  a.aColSizes = {150};
  auto b = TWBrowse::New(a);
  b->SetArray(static_cast<long long>(items.size()));
  b->bLine = [&] { return std::vector<std::string>{items[static_cast<std::size_t>(b->nAt - 1)]}; };
  b->nLen = 3;
  b->Refresh();
  win::headless::RunUntilIdle();
  b->GoDown();
  win::headless::RunUntilIdle();
  EXPECT_EQ(b->nAt, 2);
  EXPECT_EQ(b->nRowPos, 2);
  gdi::COLORREF sel = b->lFocused ? b->nClrBackFocus : 8421504;
  EXPECT_EQ(At(b->hWnd, 120, 2 * 17 + 8), sel) << "the highlighted second row, 17 pixels a row";
  EXPECT_NE(At(b->hWnd, 120, 17 + 8), sel);
  // The tree look: texts 4 pixels in and no cell boxes (the picture has the 1-pixel border around).
  gdi::COLORREF back = b->nClrPane;
  EXPECT_NE(At(b->hWnd, 1, 17 + 8), back) << "a boxed cell's left edge";
  EXPECT_NE(At(b->hWnd, 3, 17 + 8), back) << "the text from 2 pixels in";
  b->SetTree();
  win::headless::RunUntilIdle();
  EXPECT_EQ(At(b->hWnd, 1, 17 + 8), back) << "no box";
  EXPECT_EQ(At(b->hWnd, 3, 17 + 8), back);
  EXPECT_NE(At(b->hWnd, 5, 17 + 8), back) << "the text from 4 pixels in";
  b->End();
}

TEST_F(BrowseTest, TheListBrowsesDoubleClickEditsInPlaceAndSkipsOn) {
  Table(3);
  TWBrowse::Args a;
  a.nWidth = 300, a.nHeight = 150, a.lPixel = true, a.oWnd = wnd_, a.oFont = font_, a.cAlias = "T";
  a.aHeaders = {"NAME", "N"};
  a.aColSizes = {120, 80};
  auto b = TWBrowse::New(a);
  b->bLine = [this] {
    char n[16];
    std::snprintf(n, sizeof n, "%5.0f", T()->FieldGet(2).Num());
    return std::vector<std::string>{T()->FieldGet(1).Str(), n};
  };
  b->lAutoEdit = b->lAutoSkip = true;
  win::headless::RunUntilIdle();
  // The name typed over and Enter, then the number (the next cell) typed over and Enter, then Esc on the
  // next row's first cell.
  std::vector<std::string> keys = {"ZZ", "7", ""};
  std::size_t step = 0;
  win::headless::OnIdle([&] {
    if (!classes::DialogsActivating() || step >= keys.size()) return false;
    if (keys[step].empty()) {
      win::headless::PressKey(win::VK_ESCAPE);
    } else {
      win::headless::TypeText(keys[step]);
      win::headless::PressKey(win::VK_RETURN);
    }
    ++step;
    return true;
  });
  b->LDblClick(17 + 5, 10, 0);  // row 1 on the list's rows of 17 pixels
  win::headless::ClearIdleScripts();
  EXPECT_EQ(step, 3u);
  T()->GoTo(1);
  EXPECT_EQ(T()->FieldGet(1).Str().substr(0, 2), "ZZ");
  EXPECT_EQ(T()->FieldGet(2).Num(), 7) << "\"7   1\" read as a number";
  T()->GoTo(2);
  EXPECT_EQ(T()->FieldGet(1).Str(), "A002      ") << "Esc writes nothing";
  b->End();
}

}  // namespace
}  // namespace kv::controls
