// What the tests of the database window and the dialogs it opens share: the headless screen with the message
// boxes collected, English texts, a scratch folder as the data drive with the program folder in it, no work
// area open, the one-second messages collected, and an MDI frame the database windows open in.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/dbwindow.h"
#include "data/table_alerts.h"
#include "data/ops/tableops.h"
#include "data_test_util.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_workarea.h"
#include "source/classes/stock/mdi.h"

namespace kvdata {

// A frame of 900 by 650 pixels that the database windows open in: the window hooks name it, beside the
// test's own hooks in `h`.
inline std::shared_ptr<kv::classes::TMdiFrame> HookedFrame(kv::data::TDbfWindowHooks h = {}) {
  kv::classes::TMdiFrame::Args fa;
  fa.nRight = 900, fa.nBottom = 650;
  static std::shared_ptr<kv::classes::TMdiFrame> frame;
  frame = kv::classes::TMdiFrame::New(fa);
  h.frame = [] { return frame; };
  kv::data::SETDBFWINDOWHOOKS(h);
  kv::data::DBWINDOWRESET();
  return frame;
}

class FrameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::win::headless::Install();
    kv::win::script::ResetMessageBoxes();
    kv::common::NOW_LANG = kv::common::kLangEnglish;
    kv::common::NOW_DRIVE = dir.Path() + "/";
    kv::xbase::WorkAreas().CloseAll();
    std::filesystem::create_directories(dir / "prog");
    ::setenv("KORVEX_HOME", (dir / "prog").c_str(), 1);
    kv::data::ops::SETALERTSEAM(kv::data::TABLEALERT);  // as korvex wires it
    kv::data::SETMOMENTMSG([this](const std::string& t) { moments.push_back(t); });
    frame = HookedFrame(Hooks());
  }
  // The test's own window hooks (the frame is set beside them).
  virtual kv::data::TDbfWindowHooks Hooks() { return {}; }
  void TearDown() override {
    kv::data::ops::SETALERTSEAM(nullptr);
    kv::data::SETMOMENTMSG(nullptr);
    kv::data::SETDBFWINDOWHOOKS({});
    if (frame && frame->hWnd) kv::win::DestroyWindow(frame->hWnd);
    // The frame's end posts the quit message; the next test's dialogs must not take it for theirs.
    kv::win::MSG m;
    while (kv::win::PeekMessage(m, 0, 0, 0, kv::win::PM_REMOVE)) {
    }
    kv::xbase::WorkAreas().CloseAll();
    ::unsetenv("KORVEX_HOME");
    kv::common::NOW_LANG = kv::common::kLangKorean;
  }
  // A database window on the table, once it has settled.
  std::shared_ptr<kv::data::TDBFOpen> Open(const std::string& path) {
    auto o = kv::data::DBFOPEN(path);
    kv::win::headless::RunUntilIdle();
    return o;
  }
  // The texts of the message boxes shown since the last call.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : kv::win::script::TakeMessageBoxes()) out.push_back(b.text);
    return out;
  }
  TempDir dir;
  std::shared_ptr<kv::classes::TMdiFrame> frame;
  std::vector<std::string> moments;
};

}  // namespace kvdata
