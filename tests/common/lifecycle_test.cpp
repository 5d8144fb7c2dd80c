// Start-up and exit procedures over a program folder of the test's own.
#include "common/lifecycle.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "home.h"
#include "platform/sys/ini.h"
#include "platform/sys/paths.h"
#include "platform/sys/instances.h"
#include "platform/xbase/settings.h"
#include "common/files.h"
#include "common/globals.h"
#include "tests/running_copy.h"

using namespace kv::common;

namespace {
class Lifecycle : public kvtest::HomeTest {
 protected:
  void TearDown() override {
    LIFECYCLEHOOKS() = TLifecycleHooks();
    kv::sys::ReleaseFolders();
    HomeTest::TearDown();
  }
};

TEST_F(Lifecycle, StartUpReadsSettingsAppliesThemAndClearsThePreviousRun) {
  Write("korvex.ini", "[Configuration]\nDate Format=DD.MM.AAAA\nDriver RDD=\n[Language]\nLang Type=2\n");
  Write("_tmp_prn.OUT", "old results");
  Write("_TMP_LOG.LOG", "old log");
  Write("_tmp_log.fpt", "old memo");
  Write("Chart/_tmp_001.XLS", "");
  Write("Chart/_TMP_002.xlsx", "");
  Write("Chart/Template.xls", "");
  Write("DATA001.DBF", "");
  // Scratch files of a copy killed in an earlier run (its process is gone) and of this process.
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string deadScratch = "_kvtmp_" + std::to_string(gone) + "_1.dbf";
  const std::string ownScratch = "_kvtmp_" + std::to_string(::getpid()) + "_1.dbf";
  Write(deadScratch, "half a table");
  Write(ownScratch, "a table being written");
  std::vector<std::string> order;
  LIFECYCLEHOOKS().loadResources = [&] { order.push_back("resources"); };
  LIFECYCLEHOOKS().setGridRows = [&] { order.push_back("rows"); };

  EXPECT_EQ(APP_INIT(), "");
  EXPECT_EQ(order, (std::vector<std::string>{"resources", "rows"}));
  EXPECT_EQ(NOW_LANG, 2);
  EXPECT_EQ(AMSG_[42], "Sample number is too small!");
  EXPECT_EQ(CFORMATDATE, "dd.mm.yyyy");
  EXPECT_EQ(CRDDDRIVER, "DBFCDX");  // empty in the file
  const auto& rt = kv::xbase::Settings();
  EXPECT_TRUE(rt.deleted);
  EXPECT_TRUE(rt.exact);
  EXPECT_TRUE(rt.century);
  EXPECT_EQ(rt.dateFormat, "DD.MM.YYYY");
  EXPECT_EQ(rt.defaultDriver, "DBFCDX");
  for (const char* gone : {"_tmp_prn.OUT", "_TMP_LOG.LOG", "_tmp_log.fpt", "Chart/_tmp_001.XLS", "Chart/_TMP_002.xlsx"})
    EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_TRUE(Exists("Chart/Template.xls"));
  EXPECT_TRUE(Exists("DATA001.DBF"));
  EXPECT_FALSE(Exists(deadScratch));
  EXPECT_TRUE(Exists(ownScratch));
  // Keys that were missing were written back; the hand-written ones kept.
  kv::sys::Profile p = kv::sys::Profile::Load(Path("korvex.ini"));
  EXPECT_EQ(p.Get("Configuration", "Date Format"), "DD.MM.AAAA");
  EXPECT_EQ(p.Get("Missing", "Miss Value"), "0");
}

TEST_F(Lifecycle, ExitSavesClosesAndSweeps) {
  APP_INIT();
  SYS_MIS = -99.99;
  NOW_LANG = 2;
  // This run's chart copies lie in its work folder; a program folder's old ones are no copies of the run.
  const std::string work = kv::sys::WorkFolder();
  ASSERT_FALSE(work.empty());
  for (const char* f : {"_tmp_001.xls", "_tmp_002.XLSX", "_tmp_005.xls"}) std::ofstream(work + "/" + f) << "";
  Write("Chart/_tmp_001.xls", "");
  std::string temp = TEMPFILE("NTX");
  std::vector<std::string> order;
  int closes = 0;
  LIFECYCLEHOOKS().freeResources = [&] { order.push_back("bitmaps"); };
  LIFECYCLEHOOKS().closeAllTables = [&] {
    order.push_back("tables");
    // Settings are already written when the tables close.
    EXPECT_EQ(kv::sys::Profile::Load(Path("korvex.ini")).Get("Missing", "Miss Value"), "-99.99");
  };
  LIFECYCLEHOOKS().closeChartWorkbooks = [&] { return ++closes < 2; };  // the second attempt fails

  EXPECT_EQ(CHARTCOPIES(), 3);
  KORVEXEXITPROC();
  EXPECT_EQ(order, (std::vector<std::string>{"bitmaps", "tables"}));
  EXPECT_EQ(closes, 2);  // stopped at the first failure
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_FALSE(std::filesystem::exists(work)) << "the work folder goes with the run";
  EXPECT_TRUE(Exists("Chart/_tmp_001.xls"));  // a program folder's old copies go at the next start
  kv::sys::Profile p = kv::sys::Profile::Load(Path("korvex.ini"));
  EXPECT_EQ(p.Get("Language", "Lang Type"), "2");
}

TEST_F(Lifecycle, ExitGoesOnWhenTheChartStepThrows) {
  APP_INIT();
  Write("Chart/_tmp_001.xls", "");
  std::string temp = TEMPFILE();
  LIFECYCLEHOOKS().closeChartWorkbooks = []() -> bool { throw std::runtime_error("no spreadsheet server"); };
  KORVEXEXITPROC();
  EXPECT_FALSE(std::filesystem::exists(temp));
}

// A copy started from a folder of the user's (neither its program folder nor its data folder) leaves no
// claim marker there: its markers lie beside the folders it works in, and go at exit.
TEST_F(Lifecycle, NoMarkerInTheFolderStartedFrom) {
  std::filesystem::create_directories(Path("data"));
  std::filesystem::create_directories(Path("elsewhere"));
  Write("korvex.ini", "[Path]\nDirectory=" + home_ + "/data/\n");
  std::filesystem::current_path(Path("elsewhere"));
  APP_INIT();
  const std::string marker = ".kvlive-" + std::to_string(::getpid());
  EXPECT_FALSE(Exists("elsewhere/" + marker));
  EXPECT_TRUE(Exists(marker)) << "the program folder";
  EXPECT_TRUE(Exists("data/" + marker)) << "the data folder";
  KORVEXEXITPROC();
  kv::sys::ReleaseFolders();
  for (const char* folder : {"", "data/", "elsewhere/"}) EXPECT_FALSE(Exists(folder + marker)) << folder;
}

// Two copies in one program folder: the second one's start-up and exit leave the running first one's
// work files as they are; once the first is killed, the next copy's sweeps take them.
TEST_F(Lifecycle, SweepsLeaveARunningCopysWorkFilesAndTakeAKilledOnes) {
  std::filesystem::create_directories(Path("data"));
  Write("korvex.ini", "[Path]\nDirectory=" + home_ + "/data/\n");
  const std::vector<std::string> work = {"_tmp_prn.OUT",       "_tmp_log.LOG",      "_tmp_log.FPT", "_tmp_log.CDX",
                                         "Chart/_tmp_001.xls", "data/_tmp____.DBF", "_tmp__.txt"};
  kvtest::TRunningCopy first([&] {
    APP_INIT();
    for (const auto& f : work) Write(f, "first copy's " + f);
    return true;
  });
  ASSERT_TRUE(first.Started());
  const pid_t firstPid = first.Pid();

  APP_INIT();
  std::string own = TEMPFILE("DBF");
  Write("data/_tmp_888.ntx", "");
  KORVEXEXITPROC();
  EXPECT_FALSE(std::filesystem::exists(own));
  for (const auto& f : work) EXPECT_EQ(Read(f), "first copy's " + f) << f;

  first.Kill();
  kv::sys::ReleaseFolders();  // the second copy has ended too
  APP_INIT();
  EXPECT_FALSE(Exists("_tmp_log.LOG"));
  EXPECT_FALSE(Exists("Chart/_tmp_001.xls"));
  KORVEXEXITPROC();
  for (const auto& f : work) EXPECT_FALSE(Exists(f)) << f;
  EXPECT_TRUE(Exists("data/_tmp_888.ntx"));  // not a fixed name, not this run's: never swept
  for (const char* folder : {"", "data/"})
    EXPECT_FALSE(Exists(std::string(folder) + ".kvlive-" + std::to_string(firstPid))) << folder;
  kv::sys::ReleaseFolders();
}

}  // namespace
