// The quick list under an entry field: where the popup opens, the field's keys driving the list, the
// Korean initial-consonant jump while typing, Enter taking the highlighted value, Esc, and the question
// for a value the table does not hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "controls/kvget.h"
#include "controls/quicklist.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "platform/win/controls.h"
#include "platform/win/headless.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "source/classes/font.h"
#include "source/classes/window.h"

namespace kv::controls {
namespace {

namespace fs = std::filesystem;
using sys::KO;
using xbase::Value;
using namespace kv::win;

// The fixture builds a NAMES table of five Korean names with a CDX tag on NAME, then a parent
// window with two entry fields and a quick list bound to the first field. It then puts the focus
// in that field.
class QuickListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install(640, 480);
    RegisterControlClasses();
    ResetGetModule();
    script::ResetMessageBoxes();
    // An empty tone hook keeps beeps from sounding during the tests.
    SetToneHook([](int, int) {});
    dir_ = fs::temp_directory_path() / ("kvquick-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::string path = (dir_ / "NAMES.DBF").string();
    // The table has one character field, 10 wide, which matches the ten spaces the bound variable
    // starts with.
    xbase::DbCreate(path, {{"NAME", 'C', 10, 0}}, "DBFCDX");
    xbase::WorkAreas().Use(path, "NAMES", true, true, false, "DBFCDX");
    auto* wa = xbase::WorkAreas().ByAlias("NAMES");
    // The names are kept in CP949 through KO, so Current and the assertions compare like with
    // like.
    for (const char* n : {"가방", "나무", "다리", "차표", "하늘"}) {
      wa->AppendBlank();
      wa->FieldPut(1, Value::Char(KO(n)));
    }
    wa->Commit();
    wa->Unlock();
    xbase::TIndexCreate ix;
    ix.bag = (dir_ / "NAMES.CDX").string();
    ix.tag = "NAME";
    ix.key = "NAME";
    xbase::OrdCreate(*wa, ix);
    wa->GoTop();
    xbase::WorkAreas().Select(0);  // another area is selected: the list finds its own
    classes::TWindow::Args a;
    a.nTop = 0, a.nLeft = 0, a.nBottom = 399, a.nRight = 299, a.lPixel = true;
    parent_ = classes::TWindow::New(a);
    ShowWindow(parent_->hWnd, SW_SHOW);
    SetActiveWindow(parent_->hWnd);
    // The value is shared, so the set/get closure and the assertions see the same string.
    var_ = std::make_shared<Value>(Value::Char(std::string(10, ' ')));
    TGet::Args g;
    g.nRow = 20, g.nCol = 10, g.nWidth = 120, g.nHeight = 20, g.lPixel = true, g.oWnd = parent_;
    auto v = var_;
    // This is the set/get convention: a non-null pointer assigns and returns the new value, and
    // null returns the current one.
    g.bSetGet = [v](const Value* p) { return p ? (*v = *p) : *v; };
    get_ = TGet::New(g);
    // The second field is a copy placed at row 60; it gives Enter and leaving the first field
    // somewhere for the focus to go.
    TGet::Args n = g;
    n.nRow = 60;
    next_ = TGet::New(n);
    TQuickList::Args q;
    q.oObj = get_, q.cAlias = "NAMES", q.cField = "NAME", q.cTitle = "Name";
    // Every value the user agrees to add is recorded here, so the tests can count additions.
    q.bAppend = [this](const std::string& v) { appended_.push_back(v); };
    list_ = TQuickList::New(q);
    SetFocus(get_->hWnd);
    headless::RunUntilIdle();
  }
  void TearDown() override {
    // The list goes first, then the fields, all before the window system shuts down.
    list_.reset();
    get_.reset();
    next_.reset();
    headless::ClearIdleScripts();
    ShutdownWindowSystem();
    classes::ResetWindowModule();
    classes::ResetFontCache();
    xbase::WorkAreas().CloseAll();
    SetToneHook(nullptr);
    fs::remove_all(dir_);
  }
  // Current reads the NAMES record pointer, which is how the tests see the row the list
  // highlights.
  std::string Current() { return xbase::TRIM(xbase::WorkAreas().ByAlias("NAMES")->FieldGet(1).Str()); }
  fs::path dir_;
  classes::PWindow parent_;
  std::shared_ptr<Value> var_;
  std::shared_ptr<TGet> get_, next_;
  std::shared_ptr<TQuickList> list_;
  std::vector<std::string> appended_;
};

TEST_F(QuickListTest, ThePopupOpensUnderOrAboveTheField) {
  std::vector<int> f = get_->GetRect2();
  struct Case {
    bool upset;
    int nLeft, nWPlus, nHPlus;
    std::vector<int> want;
  } cases[] = {{false, 0, 0, 0, {f[2], f[1], f[2] + 310, f[3]}},
               {false, 5, 30, 10, {f[2], f[1] + 5, f[2] + 320, f[3] + 35}},
               {true, 0, 0, 0, {f[0] - 310, f[1], f[0], f[3]}}};
  for (const Case& c : cases) {
    list_->lUpset = c.upset, list_->nLeft = c.nLeft, list_->nWPlus = c.nWPlus, list_->nHPlus = c.nHPlus;
    EXPECT_EQ(list_->PopupRect(), c.want) << c.upset << " " << c.nLeft;
  }
  // The offsets go back to zero, so the real popup must match the first case.
  list_->lUpset = false, list_->nLeft = list_->nWPlus = list_->nHPlus = 0;
  ASSERT_TRUE(list_->QuickList());
  headless::RunUntilIdle();
  RECT r{};
  GetWindowRect(list_->oDlg->hWnd, r);
  EXPECT_EQ(r.top, f[2]);
  EXPECT_EQ(r.Height(), 310);
  EXPECT_EQ(GetFocus(), get_->hWnd) << "the field keeps the focus";
  headless::DumpPng(0, "quicklist.png");
}

TEST_F(QuickListTest, KeysOfTheFieldDriveTheList) {
  ASSERT_TRUE(list_->QuickList());
  headless::RunUntilIdle();
  EXPECT_EQ(Current(), KO("가방"));
  // Two presses of Down from the first row, 가방, pass 나무 and land on 다리.
  headless::PressKey(VK_DOWN);
  headless::PressKey(VK_DOWN);
  headless::RunUntilIdle();
  EXPECT_EQ(Current(), KO("다리")) << "Down moves the list, not the focus";
  EXPECT_EQ(GetFocus(), get_->hWnd);
  headless::PressKey(VK_UP);
  headless::RunUntilIdle();
  EXPECT_EQ(Current(), KO("나무"));
  // Typing ㅊ jumps to 차표, the first name whose syllable begins with that consonant.
  headless::TypeChars(KO("ㅊ"));
  headless::RunUntilIdle();
  EXPECT_EQ(Current(), KO("차표")) << "an initial consonant jumps to its first syllable";
  headless::PressKey(VK_RETURN);
  headless::RunUntilIdle();
  EXPECT_EQ(xbase::TRIM(var_->Str()), KO("차표")) << "Enter takes the highlighted value";
  EXPECT_FALSE(list_->IsOpen());
  EXPECT_EQ(GetFocus(), next_->hWnd) << "and moves on";
  EXPECT_TRUE(appended_.empty());
  EXPECT_FALSE(get_->bVKDOWN) << "the field's own keys are back";
}

TEST_F(QuickListTest, EscClosesAndAnUnknownValueIsOfferedForAdding) {
  struct Case {
    const char* typed;
    int answer;
    bool asked, added;
  } cases[] = {{"Zeta", IDYES, true, true}, {"Zeta", IDNO, true, false}, {"", IDYES, false, false}};
  for (const Case& c : cases) {
    appended_.clear();
    // Clearing the field keeps text typed in one case from carrying into the next.
    get_->ClearAll();
    ASSERT_TRUE(list_->QuickList());
    headless::TypeText(c.typed);
    headless::RunUntilIdle();
    // The answer is queued before the focus leaves, because leaving the field is what raises the
    // question.
    script::AnswerMessageBox(c.answer);
    SetFocus(next_->hWnd);
    headless::RunUntilIdle();
    auto boxes = script::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u) << c.typed;
    if (c.asked) {
      EXPECT_EQ(boxes[0].text, "[ Zeta ]" + KO("는 없는 자료입니다.") + "\r\n" + KO("자료를 추가 하겠습니까?"));
      EXPECT_EQ(boxes[0].caption, KO("자료추가"));
    }
    EXPECT_EQ(appended_.size(), c.added ? 1u : 0u);
    EXPECT_FALSE(list_->IsOpen());
    // The focus goes back to the first field so the next case opens the list from there.
    SetFocus(get_->hWnd);
    headless::RunUntilIdle();
  }
  ASSERT_TRUE(list_->QuickList());
  // Esc must close only the popup; the parent window stays.
  headless::PressKey(VK_ESCAPE);
  headless::RunUntilIdle();
  EXPECT_FALSE(list_->IsOpen());
  EXPECT_TRUE(IsWindow(parent_->hWnd)) << "Esc closes the list, not the window";
}

}  // namespace
}  // namespace kv::controls
