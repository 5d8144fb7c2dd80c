// Comparing a picture with a PNG golden kept in tests/fixtures/png. With KV_UPDATE_GOLDENS=1 in the
// environment the golden is (re)written from the picture instead, to be looked at and committed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gdi/image.h"
#include "platform/win/window.h"

namespace kv::testing {

inline std::string GoldenPath(const std::string& name) { return std::string(KV_FIXTURES_DIR) + "/png/" + name; }

// The picture matches the golden when at most `maxPixels` pixels differ by more than `tolerance` in a
// channel (text drawn with an installed face may differ slightly between machines; the fake face never does).
inline void ExpectMatchesGolden(const gdi::Image& img, const std::string& name, int tolerance = 0,
                                long long maxPixels = 0) {
  std::string path = GoldenPath(name);
  if (const char* u = std::getenv("KV_UPDATE_GOLDENS"); u && std::string(u) == "1") {
    std::string err;
    ASSERT_TRUE(gdi::WritePng(img, path, &err)) << err;
    return;
  }
  gdi::Image want = gdi::ReadPng(path);
  ASSERT_GT(want.width, 0) << "no golden " << path << " (run with KV_UPDATE_GOLDENS=1 to make it)";
  long long diff = gdi::CountDifferentPixels(img, want, tolerance);
  if (diff > maxPixels) {
    std::string actual = (std::filesystem::temp_directory_path() / ("actual-" + name)).string();
    gdi::WritePng(img, actual);
    ADD_FAILURE() << name << ": " << diff << " pixels differ (at most " << maxPixels << " allowed); actual picture in "
                  << actual;
  }
}

// The caption is drawn by the window system with an installed face: blanked, so that the fake-face goldens
// hold on any machine.
inline gdi::Image WithoutCaption(gdi::Image img) {
  const int rows = win::GetSystemMetrics(win::SM_CYCAPTION) + win::GetSystemMetrics(win::SM_CYFRAME) + 2;
  for (int y = 0; y < rows && y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.At(x, y) = 0;
  return img;
}

}  // namespace kv::testing
