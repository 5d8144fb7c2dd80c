// The recent-tables list in korvex.ini and DELMRUITEM.
#include "common/mru.h"

#include <gtest/gtest.h>

#include "home.h"
#include "platform/sys/ini.h"

using namespace kv::common;

namespace {
class Mru : public kvtest::HomeTest {};

// Deleting b.dbf reports zero-based index 1 through onRemove. The remaining keys are renumbered 1
// and 2, and the [Path] section is left as it was.
TEST_F(Mru, DeleteTheSecondOfThree) {
  Write("korvex.ini", "[Path]\r\nDirectory=/d/\r\n\r\n[MRU-Databases]\r\n1=/d/a.dbf\r\n2=/d/b.dbf\r\n3=/d/c.dbf\r\n");
  TMru mru(Path("korvex.ini"));
  ASSERT_EQ(mru.Count(), 3u);
  std::vector<size_t> removed;
  mru.onRemove = [&](size_t i) { removed.push_back(i); };
  // The item is found by its file name, although the list stores it as /d/b.dbf.
  DELMRUITEM(mru, "b.dbf");
  EXPECT_EQ(removed, std::vector<size_t>{1});
  EXPECT_EQ(mru.Prompts(), (std::vector<std::string>{"&1 /d/a.dbf", "&2 /d/c.dbf"}));
  kv::sys::Profile p = kv::sys::Profile::Load(Path("korvex.ini"));
  EXPECT_EQ(p.Keys("MRU-Databases"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(p.Get("MRU-Databases", "2"), "/d/c.dbf");
  EXPECT_EQ(p.Get("Path", "Directory"), "/d/");
  DELMRUITEM(mru, "zzz");  // no such item: nothing changes
  EXPECT_EQ(mru.Count(), 2u);
}

// Twelve adds keep ten entries, newest first, so t1 and t2 drop out. Adding the same path in other
// case moves it to the top with the new spelling.
TEST_F(Mru, AddPutsNewestFirstAndKeepsTen) {
  TMru mru(Path("korvex.ini"));
  for (int i = 1; i <= 12; ++i) mru.Add("/d/t" + std::to_string(i) + ".dbf");
  EXPECT_EQ(mru.Count(), 10u);
  EXPECT_EQ(mru.Prompts().front(), "&1 /d/t12.dbf");
  EXPECT_EQ(mru.Prompts().back(), "&10 /d/t3.dbf");
  mru.Add("/D/T5.DBF");  // the same table: moves up, no duplicate
  EXPECT_EQ(mru.Count(), 10u);
  EXPECT_EQ(mru.Prompts()[0], "&1 /D/T5.DBF");
  // A second TMru reads the file, so this checks that the list was saved to korvex.ini.
  TMru again(Path("korvex.ini"));
  EXPECT_EQ(again.Prompts(), mru.Prompts());
  // NONUMBER strips the "&n " prefix and keeps the spaces inside the path.
  EXPECT_EQ(NONUMBER("&3 /my docs/a.dbf"), "/my docs/a.dbf");
}

}  // namespace
