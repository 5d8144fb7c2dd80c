// "msctls_progress32": range, position, delta and step with their answers, clamping, wrapping past the end,
// and the filled share drawn. Not covered: colours other than the highlight.
#include "ctl_fixture.h"

namespace kv::win::testing {
namespace {

using Progress = CtlTest;

TEST_F(Progress, MessagesAnswerTheOldValuesAndClamp) {
  HWND top = Top();
  HWND p = Make("msctls_progress32", top, 1, 0, "", 10, 10, 102, 12);
  struct Step {
    UINT msg;
    WPARAM w;
    LPARAM l;
    LRESULT answer;
    LRESULT posAfter;
  } steps[] = {
      {PBM_SETRANGE, 0, MAKELPARAM(0, 200), MAKELPARAM(0, 100), 0},
      {PBM_SETPOS, 50, 0, 0, 50},
      {PBM_DELTAPOS, 30, 0, 50, 80},
      {PBM_SETPOS, 999, 0, 80, 200},  // clamped to the top
      {PBM_SETSTEP, 25, 0, 10, 200},
      {PBM_STEPIT, 0, 0, 200, 25},    // past the end: starts over
      {PBM_STEPIT, 0, 0, 25, 50},
      {PBM_SETRANGE32, 60, 70, MAKELPARAM(0, 200), 60},  // the position follows a new range
      {PBM_GETRANGE, 1, 0, 60, 60},
      {PBM_GETRANGE, 0, 0, 70, 60},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(SendMessage(p, s.msg, s.w, s.l), s.answer) << std::hex << s.msg;
    EXPECT_EQ(SendMessage(p, PBM_GETPOS), s.posAfter) << std::hex << s.msg;
  }
}

TEST_F(Progress, DrawsTheFilledShare) {
  HWND top = Top(10, 10, 200, 100);
  HWND p = Make("msctls_progress32", top, 1, 0, "", 10, 10, 102, 12);
  SendMessage(p, PBM_SETPOS, 25);
  UpdateWindow(top);
  gdi::Image img = headless::WindowImage(p);
  const std::uint32_t hi = gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_HIGHLIGHT));
  EXPECT_EQ(img.At(1, 6) & 0xFFFFFF, hi);
  EXPECT_EQ(img.At(25, 6) & 0xFFFFFF, hi);
  EXPECT_NE(img.At(27, 6) & 0xFFFFFF, hi);
  DestroyWindow(p);
  EXPECT_EQ(SendMessage(p, PBM_GETPOS), 0);
}

}  // namespace
}  // namespace kv::win::testing
