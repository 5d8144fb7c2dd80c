// The menu's table of calls: a name without a handler does nothing, a registered handler gets the active
// grid and window object and the item's argument, and replacing or removing a handler works.
#include "shell/menu_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using namespace kv::shell;

TEST(MenuActions, UnregisteredNameDoesNothingAndRegisteredOneRunsWithItsArgument) {
  SETMENUACTION("LOCATE", nullptr);
  EXPECT_FALSE(RUNMENUACTION("LOCATE", "CONTINUE").has_value());
  EXPECT_FALSE(RUNMENUACTION("NO SUCH CALL").has_value());

  std::string seen;
  SETMENUACTION("LOCATE", [&](const TMenuCall& c) {
    seen = c.cArg;
    return c.oBrw ? std::string("grid") : std::string("none");
  });
  // No database window is registered: the handler still runs, with no grid.
  EXPECT_EQ(RUNMENUACTION("LOCATE", "CONTINUE"), "none");
  EXPECT_EQ(seen, "CONTINUE");

  auto old = SETMENUACTION("LOCATE", [](const TMenuCall&) { return std::string("second"); });
  EXPECT_TRUE(old);
  EXPECT_EQ(RUNMENUACTION("LOCATE"), "second");
  SETMENUACTION("LOCATE", nullptr);
  EXPECT_FALSE(HASMENUACTION("LOCATE"));
}

TEST(MenuActions, NamesAreDistinctAndMissingOnesFollowTheTable) {
  const auto& names = MENUACTIONNAMES();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  SETMENUACTION("VIEWLOG", nullptr);
  auto missing = MENUACTIONSMISSING();
  EXPECT_NE(std::find(missing.begin(), missing.end(), "VIEWLOG"), missing.end());
  SETMENUACTION("VIEWLOG", [](const TMenuCall&) { return std::string(); });
  missing = MENUACTIONSMISSING();
  EXPECT_EQ(std::find(missing.begin(), missing.end(), "VIEWLOG"), missing.end());
  SETMENUACTION("VIEWLOG", nullptr);
}

}  // namespace
