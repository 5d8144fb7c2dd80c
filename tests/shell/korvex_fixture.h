// A test of korvex on a virtual X server of its own: StartDisplay brings the server up (DISPLAY then names it,
// for this process and the programs it starts), and korvex and the server end after the test.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include "tests/shell/korvex_x.h"

namespace kvx {

class OnDisplay : public ::testing::Test {
 protected:
  // In SetUp, through ASSERT_NO_FATAL_FAILURE: the set-up stops where the server did not start.
  void StartDisplay(const char* geometry = "1024x768x24") {
    xvfb_ = StartVirtualDisplay(geometry);
    ASSERT_GT(xvfb_, 0) << "Xvfb did not start";
  }
  void TearDown() override {
    KillKorvex(korvex_);
    Stop(xvfb_);
  }
  pid_t xvfb_ = -1, korvex_ = -1;
};

}  // namespace kvx
