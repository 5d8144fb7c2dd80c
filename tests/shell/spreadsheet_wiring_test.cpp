// The spreadsheet server at exit: each chart copy's step reaches the running server, closes its
// workbooks and quits it; with no server running the step is an automation error, which ends the
// repetition quietly.
#include <gtest/gtest.h>

#include "platform/ole/oleauto.h"
#include "platform/ole/xl_server.h"
#include "platform/xbase/error.h"
#include "shell/frame.h"
#include "shell/spreadsheet_wiring.h"

namespace kv::shell {
namespace {

TEST(SpreadsheetWiring, TheExitClosesTheRunningServerAndThenFindsNone) {
  kv::ole::xl::RegisterSpreadsheetServer(true);
  kv::ole::xl::SetSpreadsheetViewer("none");
  {
    kv::ole::TOleAuto xl = kv::ole::CREATEOBJECT("Excel.Application");
    xl.O("Workbooks").Invoke("Add");
  }
  EXPECT_TRUE(CLOSECHARTWORKBOOKS());
  EXPECT_THROW(kv::ole::GETACTIVEOBJECT("Excel.Application"), kv::xbase::KvError);
  EXPECT_THROW(CLOSECHARTWORKBOOKS(), kv::xbase::KvError);
  // KILLEXCEL ends servers still running (their workbooks unsaved), and nothing else.
  kv::ole::TOleAuto again = kv::ole::CREATEOBJECT("Excel.Application");
  KILLEXCEL();
  EXPECT_THROW(kv::ole::GETACTIVEOBJECT("Excel.Application"), kv::xbase::KvError);
}

}  // namespace
}  // namespace kv::shell
