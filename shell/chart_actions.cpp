// The Graphs menu's charts in the menu's table of calls.
#include "shell/chart_actions.h"

#include <string>

#include "shell/menu_actions.h"
#include "stats/compare/entries.h"
#include "stats/descriptive/descriptive.h"
#include "stats/descriptive/freq.h"
#include "stats/model/model.h"

namespace kv::shell {

// Every action runs its procedure with false and answers an empty string.
void WIRECHARTACTIONS() {
  SETMENUACTION("FREQ", [](const TMenuCall& c) {
    // cArg "1" gives 1 and "2" gives 2; any other text, including "", gives 0.
    kv::stats::descriptive::FREQ(false, c.cArg == "1" ? 1 : c.cArg == "2" ? 2 : 0);
    return std::string();
  });
  SETMENUACTION("PEARSON", [](const TMenuCall&) {
    kv::stats::model::PEARSON(false);
    return std::string();
  });
  SETMENUACTION("DESC", [](const TMenuCall& c) {
    kv::stats::DESC(c.cArg, false);
    return std::string();
  });
  SETMENUACTION("RANOVA1", [](const TMenuCall&) {
    kv::stats::compare::EBARCHART();
    return std::string();
  });
}

}  // namespace kv::shell
