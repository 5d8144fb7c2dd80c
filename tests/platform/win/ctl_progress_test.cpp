// "msctls_progress32": range, position, delta and step with their answers, clamping, wrapping past the end,
// 32-bit ranges without overflow, and the filled share drawn, across or upwards, in the system's colours or
// the program's. Not covered: the sunken edge's pixels.
#include <climits>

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

TEST_F(Progress, WideRangesNeverOverflow) {
  HWND top = Top();
  HWND p = Make("msctls_progress32", top, 1, 0, "", 10, 10, 102, 12);
  struct Step {
    UINT msg;
    WPARAM w;
    LPARAM l;
    LRESULT posAfter;
  } steps[] = {
      {PBM_SETRANGE, 0, MAKELPARAM(0, 65535), 0},  // the words are unsigned: 0..65535
      {PBM_SETPOS, 65535, 0, 65535},
      {PBM_SETRANGE32, WPARAM(-5), 2000000000, 65535},
      {PBM_SETPOS, 1900000000, 0, 1900000000},
      {PBM_DELTAPOS, WPARAM(INT_MAX), 0, 2000000000},  // clamped, not wrapped round
      {PBM_SETSTEP, WPARAM(INT_MAX), 0, 2000000000},
      {PBM_STEPIT, 0, 0, 2000000000},  // past the end by more than the range: held at the end
      {PBM_SETPOS, WPARAM(INT_MIN), 0, -5},
  };
  for (const Step& s : steps) {
    SendMessage(p, s.msg, s.w, s.l);
    EXPECT_EQ(SendMessage(p, PBM_GETPOS), s.posAfter) << std::hex << s.msg;
  }
}

TEST_F(Progress, VerticalBarInTheProgramsColours) {
  HWND top = Top(10, 10, 200, 150);
  HWND p = Make("msctls_progress32", top, 1, PBS_VERTICAL | PBS_SMOOTH, "", 10, 10, 12, 102);
  const COLORREF red = gdi::RGB(255, 0, 0), blue = gdi::RGB(0, 0, 255);
  EXPECT_EQ(SendMessage(p, PBM_SETBARCOLOR, 0, red), LRESULT(CLR_DEFAULT));
  EXPECT_EQ(SendMessage(p, PBM_SETBKCOLOR, 0, blue), LRESULT(CLR_DEFAULT));
  EXPECT_EQ(SendMessage(p, PBM_GETBARCOLOR), LRESULT(red));
  SendMessage(p, PBM_SETPOS, 25);
  UpdateWindow(top);
  gdi::Image img = headless::WindowImage(p);
  // 100 inner pixels: a quarter filled from the bottom (rows 76 to 100), the rest in the background colour.
  EXPECT_EQ(img.At(6, 100) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(img.At(6, 76) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(img.At(6, 75) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(img.At(6, 20) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(SendMessage(p, PBM_SETBARCOLOR, 0, LPARAM(CLR_DEFAULT)), LRESULT(red));
  UpdateWindow(top);
  EXPECT_EQ(headless::WindowImage(p).At(6, 100) & 0xFFFFFF, gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_HIGHLIGHT)));
}

}  // namespace
}  // namespace kv::win::testing
