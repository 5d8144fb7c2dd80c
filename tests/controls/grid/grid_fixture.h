// A headless window with a fake-metrics font (16 pixels high) for the grid suites.
#pragma once

#include <gtest/gtest.h>

#include "controls/grid/cellpaint.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/image.h"
#include "platform/win/controls.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "source/classes/font.h"
#include "source/classes/window.h"

namespace kv::controls {

// Each test gets a fresh headless 800 x 600 screen with one shown popup and one fake-face font.
// TearDown resets each module SetUp touched, so no test sees another's windows, fonts or settings.
class GridFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    win::headless::Install(800, 600);
    win::RegisterControlClasses();
    win::script::ResetMessageBoxes();
    SETHPLUS(6);
    classes::TWindow::Args a;
    // The corners are the last pixel row and column, so 0 to kHeight - 1 gives a popup exactly
    // kWidth x kHeight pixels.
    a.nTop = 0, a.nLeft = 0, a.nBottom = kHeight - 1, a.nRight = kWidth - 1, a.lPixel = true;
    a.cBorder = "NONE", a.lCaption = false, a.nStyle = win::WS_POPUP;
    a.nClrBack = 0xFFFFFF;
    wnd_ = classes::TWindow::New(a);
    win::ShowWindow(wnd_->hWnd, win::SW_SHOWNA);
    classes::TFont::Args f;
    f.cFaceName = gdi::kFakeFace;
    f.nHeight = -16;
    font_ = classes::TFont::New(f);
    // The popup's first paint runs here, before any test reads pixels.
    win::headless::RunUntilIdle();
  }
  void TearDown() override {
    font_->End();
    win::ShutdownWindowSystem();
    classes::ResetWindowModule();
    classes::ResetFontCache();
    // Puts back the SETHPLUS value that SetUp changed.
    SETHPLUS(1);
  }
  gdi::HFONT hFont() const { return font_->hFont; }
  // Takes a new snapshot on every call, so a read after RunUntilIdle sees the latest paint.
  gdi::COLORREF At(win::HWND h, int x, int y) { return gdi::ToColor(win::headless::WindowImage(h).At(x, y)); }
  static constexpr int kWidth = 400, kHeight = 300;
  classes::PWindow wnd_;
  std::shared_ptr<classes::TFont> font_;
};

}  // namespace kv::controls
