// A small colour canvas in a memory context, with the live-object count checked at the end of each test; and
// a white page of any size to draw or play pictures on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/gdi.h"

namespace kv::gdi::testing {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

class Canvas : public ::testing::Test {
 protected:
  void SetUp() override {
    startCount_ = LiveObjectCount();
    dc_ = CreateCompatibleDC(0);
    bmp_ = CreateBitmap(kW, kH, 1, 32);
    old_ = SelectObject(dc_, bmp_);
    FillRect(dc_, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(WHITE_BRUSH)));
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bmp_);
    EXPECT_EQ(LiveObjectCount(), startCount_) << "drawing objects leaked";
  }
  // The canvas as text rows, '#' for pixels that are not white, to compare with a picture in the test.
  std::string Picture(int w, int h) const {
    std::string s;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) s += GetPixel(dc_, x, y) == kWhite ? '.' : '#';
      s += '\n';
    }
    return s;
  }
  long CountNotWhite() const {
    long n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += GetPixel(dc_, x, y) != kWhite;
    return n;
  }
  static constexpr int kW = 32, kH = 24;
  HDC dc_ = 0;
  HBITMAP bmp_ = 0;
  HGDIOBJ old_ = 0;
  long startCount_ = 0;
};

// A white w x h page in a memory context of its own.
struct WhitePage {
  HDC dc = 0;
  HBITMAP bmp = 0;
  HGDIOBJ old = 0;
  WhitePage(int w, int h) {
    dc = CreateCompatibleDC(0);
    bmp = CreateBitmap(w, h, 1, 32);
    old = SelectObject(dc, bmp);
    FillRect(dc, RECT{0, 0, w, h}, HBRUSH(GetStockObject(WHITE_BRUSH)));
  }
  ~WhitePage() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  WhitePage(const WhitePage&) = delete;
  WhitePage& operator=(const WhitePage&) = delete;
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  bool Black(int x, int y) const { return At(x, y) == kBlack; }
  Image Picture() const { return GetBitmapImage(bmp); }
};

}  // namespace kv::gdi::testing
