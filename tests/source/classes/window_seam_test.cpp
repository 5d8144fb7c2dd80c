// The event seam of TWindow: the window table and its slots, the reply table, re-entrant sends, lifetimes
// in either order, End() and bValid, the KeyDown precedence, Command and SysCommand routing, CtlColor, the
// docking order of ReSize, the window-creation error, and Activate of a child window.
#include <map>
#include <string>
#include <vector>

#include "classes_fixture.h"
#include "platform/xbase/error.h"
#include "source/classes/stock/menu.h"
#include "source/classes/stock/scrollbar.h"
#include "source/classes/stock/gdiobjects.h"
#include "source/classes/stock/statics.h"

namespace kv::classes {
namespace {

using testing::ClassesTest;
using namespace kv::win;

// A window whose HandleEvent answers a test message as told and records what else it sees.
class Probe : public TWindow {
 public:
  // Messages 0x7F00 to 0x7F0F belong to the probe; kAsk is answered with answer, and kInner only
  // by the hook.
  static constexpr UINT kAsk = 0x7F00;
  static constexpr UINT kInner = 0x7F01;
  Reply answer;
  std::vector<UINT> seen;
  // When set, hook answers first, and a non-nil reply from it wins over answer.
  std::function<Reply(UINT, WPARAM, LPARAM)> hook;
  Reply HandleEvent(UINT m, WPARAM w, LPARAM l) override {
    if (m >= 0x7F00 && m < 0x7F10) {
      seen.push_back(m);
      if (hook)
        if (Reply r = hook(m, w, l); !r.IsNil()) return r;
      // Any other probe message gives kNil, leaving the answer to the window procedure.
      return m == kAsk ? answer : kNil;
    }
    // Messages outside the probe range go to TWindow's own handling.
    return TWindow::HandleEvent(m, w, l);
  }
};

// Builds a 50 by 50 pixel probe at (0, 0) with no border, caption or style, under parent when one
// is given.
std::shared_ptr<Probe> NewProbe(const PWindow& parent = nullptr) {
  auto p = std::make_shared<Probe>();
  TWindow::Args a;
  a.nTop = 0, a.nLeft = 0, a.nBottom = 49, a.nRight = 49;
  a.lPixel = true;
  a.oWnd = parent;
  a.cBorder = "NONE";
  a.lCaption = false;
  p->cCaption = "probe";
  static_cast<TWindow&>(*p).nStyle = 0;
  // The window is opened by Init on the Probe already made, through a local subclass of TWindow,
  // so the object with the overrides is the one tied to the handle.
  struct Opener : TWindow {
    static void Open(TWindow& w, const Args& a) { static_cast<Opener&>(w).Init(a); }
  };
  Opener::Open(*p, a);
  return p;
}

TEST_F(ClassesTest, FreedSlotsAreReusedAndTheTableNeverShrinks) {
  PWindow a = Plain(), b = Plain();
  // Two windows fill the first two slots of the table in the order they were made.
  ASSERT_EQ(NWINDOWS(), 2u);
  EXPECT_EQ(GETALLWIN()[0], a);
  EXPECT_EQ(GETALLWIN()[1], b);
  // Destroying a window empties its slot and clears hWnd, but the table keeps its size of two.
  DestroyWindow(a->hWnd);
  EXPECT_EQ(a->hWnd, HWND{});
  EXPECT_EQ(NWINDOWS(), 2u);
  EXPECT_EQ(GETALLWIN()[0], nullptr);
  // The new window takes slot 0, the first free one, instead of growing the table to three.
  PWindow c = Plain();
  EXPECT_EQ(GETALLWIN()[0], c) << "the first free slot is taken again";
  EXPECT_EQ(NWINDOWS(), 2u);
  EXPECT_EQ(OWNDFROMHWND(c->hWnd), c);
  EXPECT_EQ(OWNDFROMHWND(b->hWnd), b);
  // Lookup by handle finds each live window's object; the null handle finds none.
  EXPECT_EQ(OWNDFROMHWND(HWND{}), nullptr);
}

// The previous procedure of the windows made from this class answers 77 to the test message.
LRESULT OldProc(HWND h, UINT m, WPARAM w, LPARAM l) { return m == Probe::kAsk ? 77 : DefWindowProc(h, m, w, l); }

TEST_F(ClassesTest, TheReplyDecidesWhoAnswers) {
  struct Case {
    const char* name;
    Reply reply;
    bool withOldProc;
    LRESULT expected;
  };
  // With nOldProc set and kNil, the class procedure answers 77; without it, the default procedure
  // gives 0. A number, even 0, is the answer itself, so Reply::Num(0) holds back OldProc's 77. A
  // logical is sent as 1 or 0, and -3 comes back as -3.
  const Case cases[] = {
      {"nothing, old procedure answers", kNil, true, 77},
      {"nothing, default procedure answers", kNil, false, 0},
      {"zero suppresses the old procedure", Reply::Num(0), true, 0},
      {"a number is the answer", Reply::Num(5), true, 5},
      {"true is sent as 1", Reply::Log(true), true, 1},
      {"false is sent as 0", Reply::Log(false), true, 0},
      {"a negative number unchanged", Reply::Num(-3), false, -3},
  };
  WNDCLASS wc;
  wc.lpfnWndProc = OldProc;
  wc.lpszClassName = "KvOldProc";
  ASSERT_NE(RegisterClass(wc), 0);
  for (const Case& c : cases) {
    auto p = std::make_shared<Probe>();
    // The window is made on the class directly; Link then attaches the probe and records the
    // class's procedure in nOldProc.
    p->hWnd = CreateWindowEx(0, "KvOldProc", "", WS_POPUP, 0, 0, 10, 10, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    p->Link();
    ASSERT_EQ(p->nOldProc, &OldProc) << c.name;
    // Clearing nOldProc makes the default procedure answer in place of OldProc.
    if (!c.withOldProc) p->nOldProc = nullptr;
    p->answer = c.reply;
    EXPECT_EQ(SendMessage(p->hWnd, Probe::kAsk), c.expected) << c.name;
    DestroyWindow(p->hWnd);
  }
}

TEST_F(ClassesTest, AMessageSentInsideAHandlerLeavesTheOuterReplyAlone) {
  auto p = NewProbe();
  // Handling kAsk sends kInner to the same window from inside the handler; the inner reply 9 must
  // not replace the outer 3.
  p->hook = [&](UINT m, WPARAM, LPARAM) -> Reply {
    if (m == Probe::kAsk) {
      EXPECT_EQ(SendMessage(p->hWnd, Probe::kInner), 9);
      return Reply::Num(3);
    }
    return Reply::Num(9);
  };
  EXPECT_EQ(SendMessage(p->hWnd, Probe::kAsk), 3);
  EXPECT_EQ(LastWndProcReply().result, Reply::Num(3)) << "the pair is the outer message's";
  // Both messages passed through HandleEvent, the outer one first.
  EXPECT_EQ(p->seen, (std::vector<UINT>{Probe::kAsk, Probe::kInner}));
}

TEST_F(ClassesTest, ObjectAndWindowDieTogetherInEitherOrder) {
  // The owners let the object go: the table keeps it while the window lives.
  std::weak_ptr<TWindow> weak;
  HWND h;
  {
    // Only this scope owns the object; after it ends, the window table is what keeps the object
    // alive.
    PWindow w = Plain();
    weak = w;
    h = w->hWnd;
  }
  ASSERT_FALSE(weak.expired());
  EXPECT_TRUE(IsWindow(h));
  // Destroying the window drops the table's hold, which was the last owner.
  DestroyWindow(h);
  EXPECT_TRUE(weak.expired()) << "the window's end frees the object";

  // The window destroyed from outside: the object stays usable, without a window.
  PWindow kept = Plain();
  HWND hk = kept->hWnd;
  // A window destroyed from outside clears hWnd, while the caller's pointer keeps the object.
  DestroyWindow(hk);
  EXPECT_EQ(kept->hWnd, HWND{});
  kept->Refresh();
  kept->SetText("still an object");
  // End on an object without a window must not bring a window back, whatever it answers.
  EXPECT_FALSE(kept->End() && IsWindow(hk));
  EXPECT_EQ(SendMessage(hk, WM_USER), 0) << "messages to the old handle reach nothing";

  // A handler that destroys its own window while it runs.
  std::weak_ptr<TWindow> self;
  {
    PWindow w = Plain();
    self = w;
    // The closure captures the handle, not w, so it holds no owning pointer that would keep the
    // object alive after the window is gone.
    w->bLClicked = [h = w->hWnd](int, int, int) {
      DestroyWindow(h);
      return Reply::Num(0);
    };
    headless::ClickWindow(w->hWnd, POINT{5, 5});
  }
  // Messages left from the destroy are run before the object is checked.
  headless::RunUntilIdle();
  EXPECT_TRUE(self.expired());

  // The object ends first (the table lets it go): its window goes with it.
  PWindow first = Plain();
  HWND hf = first->hWnd;
  // ResetWindowModule releases the table's hold, so dropping the last pointer ends the object, and
  // its window goes with it.
  ResetWindowModule();
  first.reset();
  EXPECT_FALSE(IsWindow(hf));
}

TEST_F(ClassesTest, EndAsksBValidAndClosesThroughWmClose) {
  PWindow w = Plain();
  HWND h = w->hWnd;
  int asked = 0;
  bool allow = false;
  w->bValid = [&](TWindow&) {
    ++asked;
    return allow;
  };
  // bValid is asked and refuses, so End answers false and posts nothing.
  EXPECT_FALSE(w->End());
  headless::RunUntilIdle();
  EXPECT_TRUE(IsWindow(h)) << "refused by bValid: the window stays";
  allow = true;
  // When allowed, End answers true but only posts WM_CLOSE; the window goes when the queue runs.
  // bValid is asked once per End, two times in all, and not again by the posted close.
  EXPECT_TRUE(w->End());
  EXPECT_TRUE(IsWindow(h)) << "the close is posted";
  headless::RunUntilIdle();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(w->hWnd, HWND{});
  EXPECT_EQ(asked, 2);
}

// Child windows of a recording class see the private messages Command sends them.
std::map<HWND, std::vector<UINT>>& Heard() {
  // The record is shared by every test of the fixture and cleared in SetUp.
  static std::map<HWND, std::vector<UINT>> m;
  return m;
}
LRESULT HearProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Only the private messages from 2048 to 2070 are recorded; FM_COLOR gets the reply 4242 that
  // the CtlColor test looks for.
  if (m >= 2048 && m <= 2070) Heard()[h].push_back(m);
  if (m == FM_COLOR) return 4242;
  return DefWindowProc(h, m, w, l);
}

class CommandTest : public ClassesTest {
 protected:
  void SetUp() override {
    ClassesTest::SetUp();
    Heard().clear();
    WNDCLASS wc;
    wc.lpfnWndProc = HearProc;
    wc.lpszClassName = "KvHear";
    ASSERT_NE(RegisterClass(wc), 0);
  }
  // Makes a visible 20 by 20 child of the recording class with the given control id.
  HWND Kid(HWND parent, int id) {
    return CreateWindowEx(0, "KvHear", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, parent, MenuOrId(id), HINSTANCE{},
                          nullptr);
  }
};

TEST_F(CommandTest, ControlNotificationsBecomePrivateMessages) {
  PWindow w = Plain();
  HWND kid = Kid(w->hWnd, 7);
  struct Case {
    int code;
    std::vector<UINT> expected;
  };
  // Notification code 0 becomes FM_CLICK, 1 becomes FM_CHANGE, 8 becomes FM_NOTIFY8, and 5 becomes
  // nothing.
  const Case cases[] = {{0, {FM_CLICK}}, {1, {FM_CHANGE}}, {8, {FM_NOTIFY8}}, {5, {}}};
  for (const Case& c : cases) {
    Heard().clear();
    // The control's id goes in the low word, the code in the high word, and the control's handle
    // in lParam.
    SendMessage(w->hWnd, WM_COMMAND, MAKEWPARAM(7, c.code), LFromWnd(kid));
    EXPECT_EQ(Heard()[kid], c.expected) << "notification " << c.code;
  }
}

TEST_F(CommandTest, MenusTakeCommandsWithoutAControlAndATrackedPopupComesFirst) {
  PWindow w = Plain();
  std::vector<std::string> ran;
  auto bar = std::make_shared<TMenu>();
  bar->aActions[40] = [&] { ran.push_back("bar 40"); };
  w->oMenu = bar;
  // lParam 0 means no control, so id 40 is looked up in the window's menu.
  SendMessage(w->hWnd, WM_COMMAND, MAKEWPARAM(40, 0), 0);
  auto popup = std::make_shared<TMenu>();
  popup->aActions[40] = [&] { ran.push_back("popup 40"); };
  w->oPopup = popup;
  // With a popup set, its action for id 40 runs instead of the bar's.
  SendMessage(w->hWnd, WM_COMMAND, MAKEWPARAM(40, 0), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"bar 40", "popup 40"}));
  // The menus are dropped while ran still exists, since their actions refer to it.
  w->oPopup.reset();
  w->oMenu.reset();
}

TEST_F(CommandTest, SysCommandClosesThroughEndAndRoutesKeysAndSystemMenuItems) {
  PWindow w = Plain();
  HWND h = w->hWnd;
  bool allow = false;
  w->bValid = [&](TWindow&) { return allow; };
  // SC_CLOSE goes through End; bValid refuses, so 0 is answered and the window stays.
  EXPECT_EQ(SendMessage(h, WM_SYSCOMMAND, SC_CLOSE), 0) << "End() refused: false is answered";
  headless::RunUntilIdle();
  EXPECT_TRUE(IsWindow(h));

  int f10 = 0;
  SETKEY(VK_F10, [&](const std::string&, int, TWindow*) { ++f10; });
  // SC_KEYMENU is handled as F10 and reaches the key set with SETKEY.
  EXPECT_EQ(SendMessage(h, WM_SYSCOMMAND, SC_KEYMENU, 'f'), 0);
  EXPECT_EQ(f10, 1);
  // The F10 key is cleared before f10, which its closure refers to, goes out of scope.
  SETKEY(VK_F10, nullptr);

  std::vector<int> items;
  struct SysMenu : TMenu {
    std::vector<int>* log;
    bool Command(int n) override {
      log->push_back(n);
      return true;
    }
  };
  auto sys = std::make_shared<SysMenu>();
  sys->log = &items;
  w->oSysMenu = sys;
  // An id that is not a known system command goes to oSysMenu's Command.
  SendMessage(h, WM_SYSCOMMAND, 1234);
  EXPECT_EQ(items, std::vector<int>{1234});
  w->oSysMenu.reset();

  allow = true;
  EXPECT_EQ(SendMessage(h, WM_SYSCOMMAND, 61539), 1) << "the close box's double-click code closes too";
  headless::RunUntilIdle();
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(CommandTest, ScrollCodesGoToTheWindowsBarsOrAsPrivateMessagesToABarControl) {
  TWindow::Args a;
  a.nTop = 0, a.nLeft = 0, a.nBottom = 99, a.nRight = 99, a.lPixel = true, a.lVScroll = true;
  PWindow w = TWindow::New(a);
  ASSERT_TRUE(w->oVScroll);
  // The range is 0 to 10, so the thumb position 7 used below is inside it.
  w->oVScroll->SetRange(0, 10);
  std::vector<std::string> ran;
  w->oVScroll->bGoDown = [&] { ran.push_back("down"); };
  w->oVScroll->bPos = [&](int p) { ran.push_back("pos " + std::to_string(p)); };
  // Without a control in lParam, codes go to the window's own vertical bar: SB_LINEDOWN goes to
  // bGoDown, SB_THUMBPOSITION with 7 in the high word goes to bPos and sets the position, and
  // SB_ENDSCROLL runs nothing.
  EXPECT_EQ(SendMessage(w->hWnd, WM_VSCROLL, SB_LINEDOWN), 0);
  SendMessage(w->hWnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7));
  EXPECT_EQ(SendMessage(w->hWnd, WM_VSCROLL, SB_ENDSCROLL), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"down", "pos 7"}));
  EXPECT_EQ(w->oVScroll->GetPos(), 7);

  HWND bar = Kid(w->hWnd, 9);
  struct Case {
    WPARAM code;
    UINT msg;
  };
  for (Case c : {Case{SB_LINEUP, FM_SCROLLUP}, Case{SB_LINEDOWN, FM_SCROLLDOWN}, Case{SB_PAGEUP, FM_SCROLLPGUP},
                 Case{SB_PAGEDOWN, FM_SCROLLPGDN}, Case{MAKEWPARAM(SB_THUMBPOSITION, 3), FM_THUMBPOS},
                 Case{MAKEWPARAM(SB_THUMBTRACK, 4), FM_THUMBTRACK}}) {
    Heard().clear();
    // With the bar control's handle in lParam, each code becomes a private message sent to that
    // control.
    SendMessage(w->hWnd, WM_VSCROLL, c.code, LFromWnd(bar));
    EXPECT_EQ(Heard()[bar], std::vector<UINT>{c.msg}) << "code " << LOWORD(c.code);
  }
}

TEST_F(CommandTest, DraggingAControlDropsOnTheWindowUnderTheMouse) {
  PWindow parent = Plain(nullptr, 0, 0, 199, 299);
  TSay::Args a;
  a.oWnd = parent, a.lPixel = true, a.nRow = 10, a.nCol = 10, a.nWidth = 60, a.nHeight = 20, a.cText = "drag";
  auto source = TSay::New(a);
  source->oDragCursor = TCursor::New("HAND");
  HWND target = CreateWindowEx(0, "KvHear", "", WS_CHILD | WS_VISIBLE, 150, 100, 50, 40, parent->hWnd, MenuOrId(3),
                               HINSTANCE{}, nullptr);
  int began = 0;
  source->bDragBegin = [&](int, int, int, TControl&) { ++began; };
  // The press at (2, 2) starts watching; the move to (2, 6) is 4 pixels away, under the threshold,
  // while (2, 12) is 10 away and begins the drag.
  SendMessage(source->hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessage(source->hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 6));
  EXPECT_EQ(began, 0) << "not yet 5 pixels";
  SendMessage(source->hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 12));
  // A further move while dragging does not begin the drag again.
  SendMessage(source->hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 40));
  EXPECT_EQ(began, 1) << "the drag begins once";
  // The source captures the mouse for as long as the drag lasts.
  EXPECT_EQ(GetCapture(), source->hWnd);
  // Released over the target: (160, 110) of the parent is (150, 100) of the source.
  SendMessage(source->hWnd, WM_LBUTTONUP, 0, MAKELPARAM(150, 100));
  // (160, 110) of the parent lies inside the target placed at 150 to 199 by 100 to 139, so the
  // target hears FM_DROPOVER, and the capture is released.
  EXPECT_EQ(Heard()[target], std::vector<UINT>{FM_DROPOVER});
  EXPECT_EQ(GetCapture(), HWND{});
}

TEST_F(CommandTest, CtlColorAsksOnlyTheWindowsOwnControlsWithAnId) {
  PWindow w = Plain();
  PWindow other = Plain();
  // Ids 7 and 8 are ordinary controls and 65535 is the label id; foreign belongs to the other
  // window.
  HWND own = Kid(w->hWnd, 7), label = Kid(w->hWnd, 65535), foreign = Kid(other->hWnd, 8);
  HDC dc = gdi::CreateCompatibleDC(HDC{});
  // The window's own control is asked with FM_COLOR, and HearProc's 4242 becomes the reply.
  EXPECT_EQ(w->CtlColor(own, dc), Reply::Num(4242));
  EXPECT_EQ(Heard()[own], std::vector<UINT>{FM_COLOR});
  EXPECT_TRUE(w->CtlColor(label, dc).IsNil()) << "labels (id 65535) keep the default colours";
  EXPECT_TRUE(w->CtlColor(foreign, dc).IsNil()) << "another window's control";
  EXPECT_TRUE(Heard()[label].empty());
  gdi::DeleteDC(dc);
}

// A docked child that records which fit its parent's ReSize asked of it.
class Docked : public TWindow {
 public:
  // log must be set before any fit is asked of the child; each override only records the name and
  // the fit.
  std::vector<std::string>* log = nullptr;
  std::string name;
  void AdjTop() override { log->push_back(name + ":AdjTop"); }
  void AdjBottom() override { log->push_back(name + ":AdjBottom"); }
  void AdjLeft() override { log->push_back(name + ":AdjLeft"); }
  void AdjRight() override { log->push_back(name + ":AdjRight"); }
  void AdjClient() override { log->push_back(name + ":AdjClient"); }
  void Adjust() override { log->push_back(name + ":Adjust"); }
};

TEST_F(ClassesTest, ReSizeFitsTheDockedChildrenInTheirOrder) {
  PWindow w = Plain();
  std::vector<std::string> log;
  auto dock = [&](const char* name) {
    auto d = std::make_shared<Docked>();
    d->log = &log;
    d->name = name;
    return d;
  };
  // Set on purpose in another order than ReSize uses.
  w->oClient = dock("client");
  w->oRight = dock("right");
  w->oLeft = dock("left");
  w->oBar = dock("bar");
  w->oMsgBar = dock("msgbar");
  w->oBottom = dock("bottom");
  w->oTop = dock("top");
  w->OnResize = [&](TWindow&) { log.push_back("OnResize"); };
  w->bResized = [&](int type, int width, int height) {
    log.push_back("bResized " + std::to_string(width) + "x" + std::to_string(height));
    return Reply::Num(0);
  };
  // Moving the window to 120 by 80 runs ReSize.
  MoveWindow(w->hWnd, 0, 0, 120, 80, true);
  // Top and bottom are fitted first, then the message bar and the bar through Adjust, then left,
  // right and last the client; OnResize and then bResized, with the new size, follow.
  EXPECT_EQ(log, (std::vector<std::string>{"top:AdjTop", "bottom:AdjBottom", "msgbar:Adjust", "bar:Adjust",
                                           "left:AdjLeft", "right:AdjRight", "client:AdjClient", "OnResize",
                                           "bResized 120x80"}));
  EXPECT_EQ(w->nRight - w->nLeft, 120) << "CoorsUpdate ran first";
}

TEST_F(ClassesTest, CreatingOnAnUnregisteredClassRaisesTheWindowCreationError) {
  auto w = std::make_shared<TWindow>();
  w->cCaption = "Hi";
  w->nRight = 20, w->nBottom = 20;
  try {
    w->Create("NoSuchClass");
    FAIL() << "no error raised";
  } catch (const xbase::KvError& e) {
    // A missing class raises subcode 6, with the class, the caption and the system's text in the
    // description.
    EXPECT_EQ(e.subCode, 6);
    EXPECT_EQ(e.description, "\r\nClass: TWINDOW\r\nCaption: Hi\r\nSystem Error: Cannot find window class.");
  }
  // The failure leaves no handle and nothing in the table.
  EXPECT_EQ(w->hWnd, HWND{});
  EXPECT_EQ(NWINDOWS(), 0u) << "a window without handle is never linked";
}

TEST_F(ClassesTest, KeyDownTakesTheFirstMatchInItsOrder) {
  PWindow parent = Plain();
  PWindow a = Plain(parent, 0, 0, 19, 49), b = Plain(parent, 20, 0, 39, 49);
  // aControls gives the order Tab follows: a, then b.
  parent->aControls = {a, b};
  std::vector<std::string> log;
  parent->bKeyDown = [&](int k, int) {
    log.push_back("parent " + std::to_string(k));
    return Reply::Num(0);
  };
  auto press = [&](const PWindow& w, int vk) { return SendMessage(w->hWnd, WM_KEYDOWN, vk, 0); };

  SetFocus(a->hWnd);
  EXPECT_EQ(press(a, VK_TAB), 0);
  EXPECT_EQ(GetFocus(), b->hWnd) << "Tab with a parent moves to the next control";

  // F5 is set both program-wide through KV_SETKEY and at runtime through SETKEY; the runtime key
  // is taken first, and once it is cleared the KV_SETKEY one answers.
  KV_SETKEY(VK_F5, [&] { log.push_back("kv F5"); });
  SETKEY(VK_F5, [&](const std::string&, int, TWindow*) { log.push_back("runtime F5"); });
  press(a, VK_F5);
  SETKEY(VK_F5, nullptr);
  press(a, VK_F5);
  a->bKeyDown = [&](int k, int) {
    log.push_back("own " + std::to_string(k));
    return Reply::Num(11);
  };
  // The program-wide F5 still comes before a's own bKeyDown, and the key is answered with 0.
  EXPECT_EQ(press(a, VK_F5), 0) << "the program-wide key comes before bKeyDown";
  // 'Q' has no key set, so bKeyDown answers 11 and logs own 81, the code of Q.
  EXPECT_EQ(press(a, 'Q'), 11) << "bKeyDown's result is the answer";
  a->bKeyDown = nullptr;
  press(a, 'Z');  // a child passes the key on to its parent
  // 'Z' is 90, and it is logged by the parent's bKeyDown after a passes it on.
  EXPECT_EQ(log, (std::vector<std::string>{"runtime F5", "kv F5", "kv F5", "own 81", "parent 90"}));
}

TEST_F(ClassesTest, ActivateOfAChildShowsItWithoutASecondLoop) {
  PWindow parent = Plain();
  TWindow::Args a;
  a.nTop = 0, a.nLeft = 0, a.nBottom = 30, a.nRight = 30;
  a.lPixel = true;
  a.oWnd = parent;
  a.nStyle = WS_CHILD | WS_CAPTION | WS_MAXIMIZEBOX;
  PWindow child = TWindow::New(a);
  int inits = 0;
  child->bInit = [&](TWindow&) { ++inits; };
  child->Activate("MAXIMIZED");  // returns: no loop of its own
  // bInit ran once, and the maximize box lets MAXIMIZED zoom the child.
  EXPECT_EQ(inits, 1);
  EXPECT_TRUE(IsWindowVisible(child->hWnd));
  EXPECT_TRUE(IsZoomed(child->hWnd));
  EXPECT_FALSE(LoopRunning());
  EXPECT_EQ(GETWNDAPP(), child->hWnd) << "with no loop running it became the application window";
}

TEST_F(ClassesTest, TheFirstTopLevelWindowActivatedRunsTheLoopUntilItIsDestroyed) {
  PWindow w = Plain();
  bool sawLoop = false;
  // The idle closure runs inside the loop Activate started and ends the window, which lets
  // Activate return.
  headless::OnIdle([&] {
    sawLoop = LoopRunning();
    w->End();
    return true;
  });
  w->Activate("NORMAL");
  EXPECT_TRUE(sawLoop);
  EXPECT_FALSE(LoopRunning());
  // After the loop the object has no handle and is no longer visible.
  EXPECT_EQ(w->hWnd, HWND{});
  EXPECT_FALSE(w->lVisible);
}

TEST_F(ClassesTest, PrintingAWindowHandsItsPictureToAPrinter) {
  PWindow w = Plain(nullptr, 10, 10, 69, 109);
  w->SetText("Sales window");
  // The client is filled with one colour so the picture can be checked at its middle.
  w->bPainted = [](HDC dc, TWindow& self) {
    RECT r = self.GetCliRect();
    gdi::HBRUSH red = gdi::CreateSolidBrush(0x0000FF);
    gdi::FillRect(dc, r, red);
    gdi::DeleteObject(red);
    return Reply();
  };
  // The paint is run before printing so the picture shows the fill.
  w->Refresh();
  headless::RunUntilIdle();
  struct Case {
    bool given;
    int row, col, scale;
    const char* job;
    int pages;
  } cases[] = {{false, 0, 0, 4, "Sales window", 1}, {true, 7, 9, 2, "", 0}};
  for (const Case& c : cases) {
    size_t before = RecordedWindowPrints().size();
    if (c.given) {
      auto printer = NewRecordingWindowPrinter("");
      w->Print(printer.get(), c.row, c.col, c.scale);
      printer->End();
    } else {
      w->Print();
    }
    ASSERT_EQ(RecordedWindowPrints().size(), before + 1);
    const WindowPrintRecord& r = RecordedWindowPrints().back();
    EXPECT_EQ(r.cJob, c.job);
    EXPECT_EQ(r.nPages, c.pages) << "a job of its own has one page";
    EXPECT_EQ(std::vector<int>({r.nRow, r.nCol, r.nScale}), std::vector<int>({c.row, c.col, c.scale}));
    // The window spans rows 10 to 69 and columns 10 to 109, so the picture is 100 wide and 60
    // high, and (50, 30) is its middle.
    EXPECT_EQ(r.oPicture.width, 100);
    EXPECT_EQ(r.oPicture.height, 60);
    EXPECT_EQ(gdi::ToColor(r.oPicture.At(50, 30)), 0x0000FFu) << "the window as it shows";
  }
  int own = 0;
  // With bPrint set, Print calls it and records no job.
  w->bPrint = [&](TWindow&) { ++own; };
  size_t before = RecordedWindowPrints().size();
  w->Print();
  EXPECT_EQ(own, 1);
  EXPECT_EQ(RecordedWindowPrints().size(), before) << "bPrint and nothing else";
}

TEST_F(ClassesTest, SocketNotificationsReachBSocketAndDdeIsNeverAcknowledged) {
  PWindow w = Plain();
  std::vector<std::pair<WPARAM, LPARAM>> got;
  w->bSocket = [&](WPARAM s, LPARAM e) { got.push_back({s, e}); };
  // The socket is in wParam, and lParam holds the event in its low word and the error in its high
  // word; bSocket gets both unchanged.
  SendMessage(w->hWnd, WM_ASYNCSELECT, 7, MAKELPARAM(FD_READ, 0));
  SendMessage(w->hWnd, WM_ASYNCSELECT, 7, MAKELPARAM(FD_CLOSE, 10054));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::make_pair(WPARAM{7}, LPARAM{MAKELPARAM(FD_READ, 0)}));
  EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(got[1].second)), 10054);
  PWindow client = Plain();
  // A DDE_INITIATE is answered with 0, and no WM_DDE_ACK is posted to the client.
  EXPECT_EQ(SendMessage(w->hWnd, WM_DDE_INITIATE, ToWParam(client->hWnd), MAKELPARAM(1, 2)), 0);
  MSG m;
  EXPECT_FALSE(PeekMessage(m, client->hWnd, WM_DDE_ACK, WM_DDE_ACK, PM_NOREMOVE)) << "no conversation starts";
}

TEST_F(ClassesTest, NoticeHooksCallTheirClosuresWithTheMessagesValues) {
  PWindow w = Plain();
  // Without closures the window's own procedure answers.
  EXPECT_TRUE(w->CommNotify(1, 2).IsNil());
  EXPECT_TRUE(w->TaskBar(1, 2).IsNil());
  EXPECT_TRUE(w->Zip(1).IsNil());
  std::vector<std::string> got;
  w->bCommNotify = [&](WPARAM a, LPARAM b) {
    got.push_back("comm " + std::to_string(a) + " " + std::to_string(b));
    return Reply::Num(7);
  };
  w->bTaskBar = [&](WPARAM a, LPARAM b) {
    got.push_back("bar " + std::to_string(a) + " " + std::to_string(b));
    return Reply::Num(0);
  };
  w->bZip = [&](WPARAM a) {
    got.push_back("zip " + std::to_string(a));
    return Reply::Num(0);
  };
  w->bUnZip = [&](WPARAM a) {
    got.push_back("unzip " + std::to_string(a));
    return Reply::Num(0);
  };
  std::vector<std::shared_ptr<void>> infos;
  w->bDropOver = [&](const std::shared_ptr<void>& info, WPARAM a, LPARAM b, LPARAM c) {
    infos.push_back(info);
    got.push_back("over " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    return Reply::Num(0);
  };
  EXPECT_EQ(SendMessage(w->hWnd, WM_COMMNOTIFY, 3, 4), 7) << "bCommNotify's answer is the window's";
  SendMessage(w->hWnd, WM_TASKBAR, 5, 513);
  // Zip and UnZip called directly reach their closures just as the messages do.
  w->Zip(9);
  w->UnZip(10);
  auto dropped = std::make_shared<int>(42);
  // The drop information is set once; the first WM_DROPOVER hands it over and clears it, so the
  // second gets none. The closure's last value is 0 both times.
  SETDROPINFO(dropped);
  SendMessage(w->hWnd, WM_DROPOVER, 11, 12);
  SendMessage(w->hWnd, WM_DROPOVER, 13, 14);
  EXPECT_EQ(got, (std::vector<std::string>{"comm 3 4", "bar 5 513", "zip 9", "unzip 10", "over 11 12 0", "over 13 14 0"}));
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0], dropped) << "the drop information handed over";
  EXPECT_FALSE(infos[1]) << "reading it cleared it";
}

TEST_F(ClassesTest, BoundsCoorsAndRectMoveAndReadTheSameRectangle) {
  PWindow parent = Plain(nullptr, 0, 0, 299, 399);
  PWindow child = Plain(parent, 10, 20, 59, 119);
  RECT r = child->GetRect();
  // Given rows 10 to 59 and columns 20 to 119, GetRect reads back bottom 60 and right 120, one
  // past the last row and column.
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}), (std::vector<int>{10, 20, 60, 120}));
  child->SetBounds(30, 40, 79, 139);  // bottom and right inside the window
  r = child->GetRect();
  // SetBounds takes the same inclusive form: bottom 79 and right 139 become 80 and 140, both in
  // the rectangle and in the n fields.
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}), (std::vector<int>{30, 40, 80, 140}));
  EXPECT_EQ((std::vector<int>{child->nTop, child->nLeft, child->nBottom, child->nRight}),
            (std::vector<int>{30, 40, 80, 140}));
  child->SetCoors(RECT{5, 6, 105, 56});  // a rectangle read back is the one given
  // RECT lists left, top, right and bottom, so the child is now 100 wide and 50 high.
  r = child->GetRect();
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{5, 6, 105, 56}));
  child->SetCoors(child->GetRect());
  EXPECT_EQ(child->GetRect().Width(), 100) << "moving to its own rectangle keeps the size";

  // The default window under its second name.
  _SETWNDDEFAUL(child);
  EXPECT_EQ(GETWNDDEFAULT(), child);
}

TEST_F(ClassesTest, SetIconShowsTheNewIconAndLetsTheOldOneGo) {
  PWindow w = Plain();
  auto a = std::make_shared<TIcon>();
  a->hIcon = gdi::CreateBitmap(16, 16, 1, 32);
  auto b = std::make_shared<TIcon>();
  b->hIcon = gdi::CreateBitmap(16, 16, 1, 32);
  // The icon that was set is what WM_GETICON returns.
  w->SetIcon(a);
  EXPECT_EQ(SendMessage(w->hWnd, WM_GETICON, 0, 0), ToLParam(a->hIcon));
  w->SetIcon(b);
  EXPECT_EQ(SendMessage(w->hWnd, WM_GETICON, 0, 0), ToLParam(b->hIcon));
  EXPECT_FALSE(a->hIcon) << "the icon replaced was ended";
  // Setting no icon clears WM_GETICON's answer to 0 and ends the last icon too.
  w->SetIcon(nullptr);
  EXPECT_EQ(SendMessage(w->hWnd, WM_GETICON, 0, 0), 0);
  EXPECT_FALSE(b->hIcon);
}

}  // namespace
}  // namespace kv::classes
