// A fresh headless window system and empty class module per test; at the end every window, object of the
// window table, font of the cache and drawing object is gone.
#pragma once

#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/headless.h"
#include "platform/win/window.h"
#include "source/classes/font.h"
#include "source/classes/natives.h"
#include "source/classes/window.h"

namespace kv::classes::testing {

class ClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::headless::Install(800, 600);
    win::RegisterControlClasses();
    win::RegisterDialogClass();
    gdiStart_ = gdi::LiveObjectCount();
  }
  void TearDown() override {
    win::headless::ClearIdleScripts();
    win::ShutdownWindowSystem();
    ResetWindowModule();
    ResetFontCache();
    ResetNativeServices();
    EXPECT_EQ(win::LiveWindowCount(), 0);
    EXPECT_EQ(gdi::LiveObjectCount(), gdiStart_) << "drawing objects leaked";
  }
  // A plain window in pixels, without caption, of the given parent.
  static PWindow Plain(const PWindow& parent = nullptr, int top = 10, int left = 10, int bottom = 109,
                       int right = 159) {
    TWindow::Args a;
    a.nTop = top, a.nLeft = left, a.nBottom = bottom, a.nRight = right;
    a.lPixel = true;
    a.oWnd = parent;
    if (parent) a.nStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP;
    else a.cBorder = "NONE", a.lCaption = false;
    PWindow w = TWindow::New(a);
    win::ShowWindow(w->hWnd, win::SW_SHOWNA);
    return w;
  }
  long gdiStart_ = 0;
};

}  // namespace kv::classes::testing
