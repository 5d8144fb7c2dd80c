// Input-mode switching: KV_ISHAN32 after KV_HAN32 and KV_ENG32, the active window's context shared by a
// field, no input method, the full-shape mode read as its whole low byte, the composition hand-over through
// the wrappers, the alert of a failed library load, and KV_CHANGETXT on the object and on screen.
#include "controls/kv_han.h"
#include "platform/sys/cp949.h"
#include "platform/win/ctl_fixture.h"
#include "platform/win/msgbox.h"

namespace kv::win::testing {
namespace {

using namespace kv::controls;
using sys::KO;

class KvHan : public CtlTest {
 protected:
  void SetUp() override {
    CtlTest::SetUp();
    script::ResetMessageBoxes();
    SetImmLoader({});
    SetDefaultWindowSource({});
  }
  void TearDown() override {
    SetImmLoader({});
    SetDefaultWindowSource({});
    CtlTest::TearDown();
  }
};

TEST_F(KvHan, HanThenEngOnAFocusedField) {
  HWND top = Top();
  HWND field = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20,
                             top, HandleFrom<HMENU>(1), 0, nullptr);
  SetActiveWindow(top);
  SetFocus(field);
  EXPECT_EQ(KV_ISHAN32(field), 0);
  KV_HAN32(field);
  EXPECT_EQ(KV_ISHAN32(field), 1);
  KV_ENG32(field);
  EXPECT_EQ(KV_ISHAN32(field), 0);
  KV_HAN(0);
  EXPECT_EQ(KV_ISHAN32(field), 1);
  KV_ENG(0);  // 0: the active window, whose context the field shares
  EXPECT_EQ(KV_ISHAN32(field), 0);
  EXPECT_TRUE(script::TakeMessageBoxes().empty());
}

TEST_F(KvHan, HanSwitchesTheActiveWindowWhateverItIsGiven) {
  HWND active = Top(), other = Top(300, 10);
  HWND field = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20,
                             other, HandleFrom<HMENU>(1), 0, nullptr);
  SetActiveWindow(active);
  KV_HAN32(field);
  EXPECT_EQ(KV_ISHAN32(active), 1);
  EXPECT_EQ(KV_ISHAN32(field), 0);
}

TEST_F(KvHan, FullShapeHangulReadsItsWholeLowByte) {
  HWND top = Top();
  HIMC imc = ImmGetContext(top);
  ImmSetConversionStatus(imc, IME_CMODE_HANGUL | IME_CMODE_FULLSHAPE, 0);
  EXPECT_EQ(KV_ISHAN32(top), 9);
}

TEST_F(KvHan, NoInputMethodOrNoWindowReadsAlphanumeric) {
  HWND top = Top();
  SetActiveWindow(top);
  ImeSetInstalled(false);
  KV_HAN32(top);
  EXPECT_EQ(KV_ISHAN32(top), 0);
  ImeSetInstalled(true);
  EXPECT_EQ(KV_ISHAN32(top), 0);  // the switch did nothing
  EXPECT_EQ(KV_ISHAN32(), 0);     // no default window
  SetDefaultWindowSource([top] { return top; });
  KV_HAN32(0);
  EXPECT_EQ(KV_ISHAN32(), 1);
}

TEST_F(KvHan, CompositionHandOverCopiesTheBytes) {
  HWND top = Top();
  HWND from = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20,
                             top, HandleFrom<HMENU>(1), 0, nullptr);
  HWND to = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 40, 100, 20,
                             top, HandleFrom<HMENU>(2), 0, nullptr);
  SetActiveWindow(top);
  SetFocus(from);
  KV_HAN32(from);
  headless::TypeText("gks");
  headless::RunUntilIdle();
  // Length first (index 8, empty buffer, length 0), then the bytes.
  HIMC imc = *IMMGCONTXT(from);
  std::string empty;
  std::intptr_t n = *IMMGCOMSTR(imc, 8, empty, 0);
  ASSERT_EQ(n, 2);
  std::string buf(static_cast<std::size_t>(n), ' ');
  IMMGCOMSTR(imc, 8, buf, static_cast<DWORD>(n));
  IMMRESCONTXT(from, imc);
  EXPECT_EQ(buf, KO("한"));
  // A length larger than the buffer reads no further than the buffer.
  std::string one(1, ' ');
  EXPECT_EQ(*IMMGCOMSTR(imc, 8, one, 50), 1);
  ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
  SetFocus(to);
  imc = *IMMGCONTXT(to);
  std::string reading;
  EXPECT_TRUE(*IMMSCOMSTR(imc, 9, buf, static_cast<DWORD>(buf.size()), reading, 0));
  IMMRESCONTXT(to, imc);
  EXPECT_EQ(GetWindowText(to), KO("한"));
}

TEST_F(KvHan, FailedLoadAlertsAndAnswersNothing) {
  HWND top = Top();
  SetActiveWindow(top);
  KV_HAN32(top);
  SetImmLoader([](std::string_view) { return std::intptr_t{2}; });
  EXPECT_FALSE(IMMGCONTXT(top).has_value());
  EXPECT_EQ(KV_ISHAN32(top), 0);  // reads as alphanumeric although the mode is Hangul
  auto boxes = script::TakeMessageBoxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.front().text, "Error code: 2 loading IMM32.DLL");
  EXPECT_EQ(boxes.size(), 4u);  // one per call: the first, then context, status and release in KV_ISHAN32
}

// A window object as far as its caption goes.
class FakeWindow : public TCaptionHolder {
 public:
  explicit FakeWindow(HWND h) : h_(h) {}
  HWND CaptionWindow() const override { return h_; }
  void SetCaptionText(std::string_view cText) override { cCaption = std::string(cText); }
  std::string cCaption = "old";

 private:
  HWND h_;
};

TEST_F(KvHan, ChangeTxtSetsTheCaptionOnTheObjectAndOnScreen) {
  HWND top = Top();
  FakeWindow oWnd(top);
  std::string caption = KO("인쇄 미리보기") + " 2/5";
  EXPECT_TRUE(KV_CHANGETXT(oWnd, caption));
  EXPECT_EQ(oWnd.cCaption, caption);
  EXPECT_EQ(GetWindowText(top), caption);
  // A window known by its handle alone.
  EXPECT_TRUE(KV_CHANGETXT(top, "Wait please..."));
  EXPECT_EQ(GetWindowText(top), "Wait please...");
  // An object whose window is not there keeps the caption for when it is made; nothing else happens.
  FakeWindow notYet(0);
  EXPECT_FALSE(KV_CHANGETXT(notYet, caption));
  EXPECT_EQ(notYet.cCaption, caption);
  DestroyWindow(top);
  FakeWindow gone(top);
  EXPECT_FALSE(KV_CHANGETXT(gone, "x"));
  EXPECT_EQ(gone.cCaption, "x");
}

}  // namespace
}  // namespace kv::win::testing
