// The active database window registry on headless MDI windows: the last focused database window is the
// active table even while a result window has the focus, a closed one is never reached, a table that
// failed to open counts no areas, and korvex's dispatcher finds its table through it.
#include "shell/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <memory>
#include <string>

#include "platform/win/headless.h"
#include "platform/win/mdi.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_workarea.h"
#include "shell/headless/dispatcher.h"
#include "shell/wiring.h"
#include "source/classes/stock/mdi.h"

namespace {

namespace fs = std::filesystem;
namespace c = kv::classes;
using namespace kv::shell;

// A database window object that counts its redraws.
struct TCountingDbf : kv::data::TDBFOpen {
  int refreshed = 0;
  void Refresh() override { ++refreshed; }
};

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::win::headless::Install();
    kv::xbase::WorkAreas().CloseAll();
    c::TMdiFrame::Args fa;
    fa.nRight = 799, fa.nBottom = 599, fa.cTitle = "Korvex for Windows";
    frame = c::TMdiFrame::New(fa);
    SETWNDMAIN(frame);
    WIREDATABASEWINDOWS();
    dir = fs::temp_directory_path() / ("kvreg_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    kv::xbase::WorkAreas().CloseAll();
    if (frame && frame->hWnd) kv::win::DestroyWindow(frame->hWnd);
    SETWNDMAIN(nullptr);
    fs::remove_all(dir);
  }
  std::shared_ptr<c::TMdiChild> Child(const std::string& caption) {
    c::TMdiChild::Args a;
    a.oWnd = frame, a.cTitle = caption;
    return c::TMdiChild::New(a);
  }
  // A database window on a fresh table: its child, its object (grid set), its area opened.
  std::pair<std::shared_ptr<c::TMdiChild>, std::shared_ptr<TCountingDbf>> DbfWindow(const std::string& name) {
    const std::string path = (dir / name).string();
    kv::xbase::DbCreate(path, std::vector<kv::xbase::TFieldSpec>{{"A", 'N', 8, 0}});
    auto child = Child("Database: " + path);
    auto self = std::make_shared<TCountingDbf>();
    kv::xbase::WorkAreas().Use(path, "", true);
    self->cAlias = kv::xbase::WorkAreas().Current()->Alias();
    self->oBrw = child;  // the grid stands in: the registry only asks whether there is one
    self->oDbfWnd = child;
    self->cDBFName = path;
    DBFREGISTER(child, self);
    return {child, self};
  }
  std::shared_ptr<c::TMdiFrame> frame;
  fs::path dir;
};

TEST_F(Registry, NothingIsActiveWithoutARegisteredWindow) {
  EXPECT_EQ(XGETACTIVE(), nullptr);
  EXPECT_EQ(GETOSELF(), nullptr);
  EXPECT_EQ(GETWNDBRW(), nullptr);
  EXPECT_EQ(COUNTAREAS(), 0);
  EXPECT_EQ(GETWNDDBF(), std::nullopt);
  EXPECT_TRUE(GETWNDLIST().empty());
}

TEST_F(Registry, ResultWindowInFrontKeepsTheDatabaseWindowActive) {
  auto [child, self] = DbfWindow("sales.dbf");
  auto result = Child("Result:   /tmp/page.txt");
  kv::win::SendMessage(frame->oWndClient->hWnd, kv::win::WM_MDIACTIVATE, kv::win::ToWParam(result->hWnd));
  kv::win::headless::RunUntilIdle();
  EXPECT_EQ(XGETACTIVE(), child);
  EXPECT_EQ(GETOSELF(), self);
  EXPECT_EQ(GETWNDBRW(), child);
  EXPECT_EQ(GETWNDDBF(), " /tmp/page.txt");  // from the tenth character on
  EXPECT_EQ(COUNTAREAS(), 1);
}

TEST_F(Registry, CountsEveryAreaInUseUnlessTheTableFailedToOpen) {
  auto [one, a] = DbfWindow("one.dbf");
  auto [two, b] = DbfWindow("two.dbf");
  EXPECT_EQ(COUNTAREAS(), 2);
  EXPECT_EQ(GETWNDDBF(), " " + (dir / "two.dbf").string());
  auto list = GETWNDLIST();
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (std::vector<std::string>{(dir / "one.dbf").string(), (dir / "two.dbf").string()}));
  b->lError = true;
  EXPECT_EQ(COUNTAREAS(), 0) << "other areas in use do not count for a table that failed to open";
}

TEST_F(Registry, ClosingTheOnlyDatabaseWindowLeavesNothingActive) {
  auto [child, self] = DbfWindow("only.dbf");
  ASSERT_EQ(COUNTAREAS(), 1);
  CLOSEACTWND();
  kv::win::headless::RunUntilIdle();
  EXPECT_FALSE(kv::xbase::WorkAreas().Used());
  EXPECT_EQ(XGETACTIVE(), nullptr);
  EXPECT_EQ(GETOSELF(), nullptr);
  EXPECT_EQ(GETWNDBRW(), nullptr);
  EXPECT_EQ(COUNTAREAS(), 0);
}

TEST_F(Registry, DispatcherRunsOnTheActiveTableAndRedrawsItsWindow) {
  ASSERT_TRUE(WIREKORVEX(std::cerr));  // KORVEX_BACKEND=headless in the tests
  // The selection dialogs have their own tests; here the procedure's question is cancelled.
  kv::stats::SetAskSeam(nullptr);
  // The wiring put a fresh backend in place: a frame on it.
  c::TMdiFrame::Args fa;
  fa.nRight = 799, fa.nBottom = 599;
  frame = c::TMdiFrame::New(fa);
  SETWNDMAIN(frame);
  WIREDATABASEWINDOWS();
  auto [child, self] = DbfWindow("data.dbf");
  const std::string key = STATKEYS().front().cKey;
  STAT(key);
  EXPECT_EQ(self->refreshed, 1);
  self->lError = true;
  STAT(key);
  EXPECT_EQ(self->refreshed, 1) << "no active table: nothing runs";
  UNWIRE();
}

}  // namespace
