// Folder checks of the data-directory dialog and the messages its refusals show.
#include "common/drive.h"

#include <gtest/gtest.h>

#include "home.h"
#include "common/globals.h"
#include "common/mru.h"

using namespace kv::common;

namespace {
class Drive : public kvtest::HomeTest {};

TEST_F(Drive, UsableFolders) {
  std::filesystem::create_directories(Path("my data"));
  std::string folder = "  " + home_ + "/my data  ";
  EXPECT_EQ(ISDRIVECHECK(folder), 0);
  EXPECT_EQ(folder, home_ + "/my data/");  // trimmed, slash added, inner blank kept
  EXPECT_EQ(ERRORLEVEL(), 0);
  EXPECT_FALSE(Exists("my data/TEMP____.$$$"));  // the probe is gone
  Write("TEMP____.$$$", "user's file");
  EXPECT_TRUE(VALIDDRIVE(home_ + "/"));
  EXPECT_EQ(Read("TEMP____.$$$"), "user's file");  // never overwritten nor deleted
}

TEST_F(Drive, Refusals) {
  for (std::string bad : {std::string("data"), std::string("d"), std::string(""), std::string("C:\\DATA")}) {
    EXPECT_EQ(ISDRIVECHECK(bad), 50) << bad;
  }
  std::string missing = home_ + "/none";
  EXPECT_EQ(ISDRIVECHECK(missing), 52);  // path not found: "Drive is not ready"
  EXPECT_EQ(ERRORLEVEL(), 3);
  std::string proc = "/proc";
  EXPECT_NE(ISDRIVECHECK(proc), 0);  // takes no files, even for root
  EXPECT_NE(ERRORLEVEL(), 0);
}

TEST(DiskError, MessageForEachCode) {
  struct Case {
    int code, msg;
  } cases[] = {{0, 0}, {5, 51}, {19, 51}, {3, 52}, {21, 52}, {29, 53}, {15, 50}, {32, 50}};
  for (const auto& c : cases) EXPECT_EQ(DISKERRORMSG(c.code), c.msg) << c.code;
}

TEST_F(Drive, ProposedFolderAndTheAnswer) {
  NOW_DRIVE = "/data/";
  TMru empty(Path("korvex.ini"));
  EXPECT_EQ(WORKDIRPROPOSAL(false, empty), "/data");
  Write("korvex.ini", "[MRU-Databases]\n1=/work/sales/q1.dbf\n2=/other/x.dbf\n");
  TMru mru(Path("korvex.ini"));
  EXPECT_EQ(WORKDIRPROPOSAL(false, mru), "/work/sales");  // the newest table's folder
  EXPECT_EQ(WORKDIRPROPOSAL(true, mru), "/data");         // a database window is active
  WORKDIRAPPLY("/work/sales");
  EXPECT_EQ(NOW_DRIVE, "/work/sales/");
}

}  // namespace
