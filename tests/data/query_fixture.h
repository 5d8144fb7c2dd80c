// What the query builder's tests share: the headless screen, English texts, the one-second messages and the
// message boxes collected, a scratch folder, no work area open and an empty expression history.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/globals.h"
#include "data/query.h"
#include "data/table_alerts.h"
#include "data/ops/tableops.h"
#include "data_test_util.h"
#include "platform/win/headless.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dbf_workarea.h"

namespace kvdata {

class QueryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::win::headless::Install(nScreenWidth, nScreenHeight);
    kv::win::script::ResetMessageBoxes();
    kv::common::NOW_LANG = kv::common::kLangEnglish;
    kv::data::ops::SETALERTSEAM(kv::data::TABLEALERT);  // as korvex wires it
    kv::data::SETMOMENTMSG([this](const std::string& t) { moments.push_back(t); });
    kv::xbase::WorkAreas().CloseAll();
    kv::data::EXPRHISTORYRESET();
  }
  void TearDown() override {
    kv::data::ops::SETALERTSEAM(nullptr);
    kv::data::SETMOMENTMSG(nullptr);
    kv::xbase::WorkAreas().CloseAll();
    kv::common::NOW_LANG = kv::common::kLangKorean;
  }
  // The message boxes shown since the last call, as "caption: text".
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (auto& b : kv::win::script::TakeMessageBoxes()) out.push_back(b.caption + ": " + b.text);
    return out;
  }
  TempDir dir;
  std::vector<std::string> moments;
  int nScreenWidth = 1024, nScreenHeight = 768;  // the headless screen's size, set before SetUp
};

}  // namespace kvdata
