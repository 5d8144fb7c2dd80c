// What the tests of the table operations share: the headless screen, English texts, a scratch folder and a
// set of work areas of the test's own, closed after each test with the program's.
#pragma once

#include <gtest/gtest.h>

#include "common/globals.h"
#include "tests/data/data_test_util.h"
#include "platform/win/headless.h"
#include "platform/xbase/dbf_workarea.h"

namespace kvdata {

class OpsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::win::headless::Install();
    kv::common::NOW_LANG = kv::common::kLangEnglish;
  }
  void TearDown() override {
    areas.CloseAll();
    kv::xbase::WorkAreas().CloseAll();
    kv::common::NOW_LANG = 1;
  }
  TempDir dir;
  kv::xbase::TWorkAreas areas;
};

}  // namespace kvdata
