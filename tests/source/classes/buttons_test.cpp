// Buttons, check boxes and radios: the geometry of New, the values they bind, Enter on a push button,
// Cancel buttons and the parent's bWhen, radio groups by keys.
#include <string>
#include <vector>

#include "classes_fixture.h"
#include "source/classes/buttons.h"
#include "source/classes/dialog.h"

namespace kv::classes {
namespace {

using namespace kv::win;

// Exercises push buttons, check boxes and radios on a headless window system, each made as a child
// of one 300-by-400 pixel plain window built in SetUp. Tests drive them with simulated clicks, key
// messages and WM_COMMAND notifications. They check the results through the Values their
// getter-setter lambdas bind, the buttons' check states and the parent's control list. A click
// goes through the message queue, so a test runs the queue until idle before checking it, while a
// message sent with SendMessage acts at once.
class ButtonsTest : public testing::ClassesTest {
 protected:
  void SetUp() override {
    ClassesTest::SetUp();
    parent_ = Plain(nullptr, 0, 0, 299, 399);
  }
  PWindow parent_;
};

TEST_F(ButtonsTest, NewPlacesEachKindByItsOwnFactors) {
  struct Case {
    const char* what;
    PControl ctl;
    std::vector<int> rect;  // top, left, bottom, right
    DWORD styleBits;
  };
  TButton::Args b;
  b.nRow = 2, b.nCol = 3, b.cCaption = "&Ok", b.oWnd = parent_, b.lDefault = true;
  TButton::Args bp = b;
  bp.lPixel = true, bp.nRow = 5, bp.nCol = 7, bp.cCaption = "A long caption", bp.lDefault = false;
  TCheckBox::Args c;
  c.nRow = 2, c.nCol = 3, c.cCaption = "&Check me", c.oWnd = parent_;
  TCheckBox::Args cp = c;
  cp.lPixel = true, cp.nRow = 40, cp.nCol = 50, cp.nWidth = 80;
  TRadio::Args r;
  r.nRow = 2, r.nCol = 3, r.cCaption = "One", r.oWnd = parent_, r.lGroup = true;
  TRadio::Args rp = r;
  rp.lPixel = true, rp.nRow = 30, rp.nCol = 10, rp.nHeight = 16, rp.nWidth = 60, rp.lGroup = false;
  // Worked numbers: the pixel button's width is its 14-character caption times 6, 84, and the
  // pixel radio's top is 30 rows of its 16-pixel height, 480, with the bottom one height lower at
  // 496.
  std::vector<Case> cases = {
      {"button in rows", TButton::New(b), {36, 18, 49, 48}, WS_TABSTOP | BS_DEFPUSHBUTTON},
      {"button in pixels, 6 per character", TButton::New(bp), {5, 7, 18, 7 + 84}, WS_TABSTOP},
      {"check box in rows: 24 less", TCheckBox::New(c), {26, 21, 45, 21 + 63 - 24}, WS_TABSTOP | BS_AUTOCHECKBOX},
      {"check box in pixels", TCheckBox::New(cp), {40, 50, 59, 130}, WS_TABSTOP | BS_AUTOCHECKBOX},
      {"radio in rows", TRadio::New(r), {26, 25, 38, 40}, WS_GROUP | BS_AUTORADIOBUTTON},
      {"radio: the height is the row unit", TRadio::New(rp), {480, 14, 496, 74}, BS_AUTORADIOBUTTON},
  };
  for (const Case& k : cases) {
    // The rectangle is the object's fields, not the window's real placement.
    EXPECT_EQ((std::vector<int>{k.ctl->nTop, k.ctl->nLeft, k.ctl->nBottom, k.ctl->nRight}), k.rect) << k.what;
    ASSERT_NE(k.ctl->hWnd, HWND{}) << k.what;
    EXPECT_EQ(GetClassName(k.ctl->hWnd), "BUTTON");
    DWORD st = static_cast<DWORD>(GetWindowLongPtr(k.ctl->hWnd, GWL_STYLE));
    EXPECT_EQ(st & k.styleBits, k.styleBits) << k.what;
    // The window table must map the new handle back to the very object New returned.
    EXPECT_EQ(OWNDFROMHWND(k.ctl->hWnd), k.ctl);
  }
  // Each New adds itself to the parent's aControls, so the six cases leave six controls.
  EXPECT_EQ(parent_->aControls.size(), cases.size());
}

TEST_F(ButtonsTest, ACheckBoxBindsALogicalAndClickingInvertsIt) {
  xbase::Value var;  // NIL
  // Getter-setter: a null pointer reads the variable, a value assigns it, and both return what it
  // now holds.
  auto bind = [&](const xbase::Value* p) {
    if (p) var = *p;
    return var;
  };
  TCheckBox::Args a;
  a.oWnd = parent_;
  a.bSetGet = bind;
  std::vector<bool> changes;
  a.bChange = [&](const xbase::Value& v, TControl&) { changes.push_back(v.Bool()); };
  auto c = TCheckBox::New(a);
  // New writes the check box's initial state back through the binding, turning NIL into a logical.
  ASSERT_TRUE(var.IsLogical()) << "a variable holding NIL becomes false";
  EXPECT_FALSE(var.Bool());
  // The click is delivered through the queue, so the state changes only after RunUntilIdle.
  headless::ClickWindow(c->hWnd, POINT{4, 4});
  headless::RunUntilIdle();
  EXPECT_TRUE(var.Bool());
  EXPECT_EQ(SendMessage(c->hWnd, BM_GETCHECK), 1);
  headless::ClickWindow(c->hWnd, POINT{4, 4});
  headless::RunUntilIdle();
  EXPECT_FALSE(var.Bool());
  EXPECT_EQ(SendMessage(c->hWnd, BM_GETCHECK), 0);
  // bChange is called once per click with the new value.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(ButtonsTest, ARadioGroupKeepsItsOptionAndTheKeysMoveIt) {
  xbase::Value option = xbase::Value::Int(0);
  auto group = TRadMenu::New([&](const xbase::Value* p) {
    if (p) option = *p;
    return option;
  });
  std::vector<std::shared_ptr<TRadio>> items;
  for (int i = 1; i <= 3; ++i) {
    TRadio::Args a;
    // Only the first radio starts the group; nPos is the option number each radio stands for in
    // the TRadMenu.
    a.oWnd = parent_, a.nRow = i, a.cCaption = "item", a.nPos = i, a.oRadMenu = group, a.lGroup = i == 1;
    items.push_back(TRadio::New(a));
  }
  // Refresh reads the bound variable and checks the matching radio; 0 is out of range and is
  // written back as 1.
  group->Refresh();
  EXPECT_EQ(option.Num(), 1) << "a variable holding 0 selects option 1";
  EXPECT_TRUE(items[0]->lIsChecked());
  headless::ClickWindow(items[2]->hWnd, POINT{3, 3});
  headless::RunUntilIdle();
  EXPECT_EQ(option.Num(), 3);
  EXPECT_FALSE(items[0]->lIsChecked());
  EXPECT_TRUE(items[2]->lIsChecked());
  // Key messages act during SendMessage itself, so no RunUntilIdle is needed before the check.
  SendMessage(items[2]->hWnd, WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(option.Num(), 1) << "Down past the last item comes round to the first";
  EXPECT_EQ(GetFocus(), items[0]->hWnd);
  SendMessage(items[0]->hWnd, WM_KEYDOWN, VK_UP);
  EXPECT_EQ(option.Num(), 3);
  // A group counts as one control for the first and last active control: its checked member.
  EXPECT_EQ(parent_->FirstActiveCtrl(), items[2]->hWnd);
}

// The default and Cancel buttons get empty actions, so only the plain push button changes clicks.
TEST_F(ButtonsTest, EnterOnAPushButtonClicksItOnceAndCancelLeavesTheWhensAlone) {
  int clicks = 0, whens = 0;
  TButton::Args a;
  a.oWnd = parent_, a.bAction = [&] { ++clicks; };
  auto push = TButton::New(a);
  TButton::Args d = a;
  d.lDefault = true, d.nRow = 2, d.bAction = [] {};
  auto def = TButton::New(d);
  TButton::Args c = a;
  c.lCancel = true, c.nRow = 4, c.bAction = [] {};
  auto cancel = TButton::New(c);
  TCheckBox::Args w;
  // The check box's bWhen counts each re-evaluation of the parent's whens.
  w.oWnd = parent_, w.nRow = 8, w.bWhen = [&](TWindow&) {
    ++whens;
    return true;
  };
  TCheckBox::New(w);
  SetFocus(push->hWnd);
  SendMessage(push->hWnd, WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(clicks, 0) << "the click is posted";
  headless::RunUntilIdle();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(whens, 1) << "a push button's click re-evaluates the parent's bWhen";
  // The buttons' clicks as their parent hears them (no focus moves, whose validation would re-evaluate too).
  auto click = [&](const PControl& b) {
    // The same notification a button sends its parent: its id with BN_CLICKED, and its handle.
    SendMessage(parent_->hWnd, WM_COMMAND, MAKEWPARAM(b->nId, BN_CLICKED), LFromWnd(b->hWnd));
  };
  whens = 0;
  click(cancel);
  EXPECT_EQ(whens, 0) << "a Cancel button's click does not";
  // Sent straight to the parent, the click runs bAction at once, raising clicks to 2.
  click(push);
  EXPECT_EQ(whens, 1);
  EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonsTest, ARadioGroupWithNoCheckedMemberIsSkippedByFirstActiveCtrl) {
  auto group = TRadMenu::New(nullptr);
  // Option 0 leaves neither radio checked, so the group offers no control to FirstActiveCtrl.
  group->nOption = 0;  // nothing chosen
  for (int i = 1; i <= 2; ++i) {
    TRadio::Args a;
    a.oWnd = parent_, a.nRow = i, a.cCaption = "r", a.nPos = i, a.oRadMenu = group;
    TRadio::New(a);
  }
  TCheckBox::Args c;
  c.oWnd = parent_, c.nRow = 6, c.cCaption = "after";
  auto check = TCheckBox::New(c);
  EXPECT_EQ(parent_->FirstActiveCtrl(), check->hWnd);
  check->Disable();
  // With the group skipped and the check box disabled, nothing qualifies and the first control,
  // the first radio, is returned.
  EXPECT_EQ(parent_->FirstActiveCtrl(), parent_->aControls[0]->hWnd) << "nothing found: the first control";
}

}  // namespace
}  // namespace kv::classes
