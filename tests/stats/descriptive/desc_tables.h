// The fixture tables of the descriptive tests, each a few records written out here, and the dispatcher
// run the menus make.
//   T7   X N(8,2): 1 2 3 4 5 0 7 9        (0 is the missing-value code: seven values, a tie-free sample)
//   T10  X N(8,2): 3 1 4 1 5 9 2 6 5 3    (ties)
//   TG   X N(8,2), Y N(8,2), G C(6): groups a (4), b (3 for X: one X missing), "O'K" (3), "한" (3),
//        and one record with an empty group field
//   T2W  X N(8,2), A C(4), B C(4): cells (f,p) 5 6; (f,q) 4 9 and a missing X; (m,p) 1 3; (m,q) 2 7;
//        one record with an empty A
#pragma once

#include "shell/headless/dispatcher.h"
#include "tests/stats/core/run_fixture.h"

namespace kv::stats::testing {

class DescTables : public RunFixture {
 protected:
  kv::xbase::TWorkArea& Open(const std::string& name) {
    if (name == "T7") return Table("X:N:8:2", {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"0"}, {"7"}, {"9"}});
    if (name == "T10") return Table("X:N:8:2", {{"3"}, {"1"}, {"4"}, {"1"}, {"5"}, {"9"}, {"2"}, {"6"}, {"5"}, {"3"}});
    if (name == "T2W") {
      return Table("X:N:8:2,A:C:4:0,B:C:4:0", {{"1", "m", "p"}, {"2", "m", "q"}, {"3", "m", "p"}, {"4", "f", "q"},
                                                {"5", "f", "p"}, {"0", "f", "q"}, {"7", "m", "q"}, {"9", "f", "q"},
                                                {"4", "", "p"}, {"6", "f", "p"}});
    }
    return Table("X:N:8:2,Y:N:8:2,G:C:6:0",
                 {{"1", "10", "a"},   {"2", "20", "a"},   {"3", "11", "b"},   {"4", "12", "b"},
                  {"5", "15", "a"},   {"0", "9", "b"},    {"7", "16", "b"},   {"9", "18", "a"},
                  {"4", "1", ""},     {"2.5", "30", "O'K"}, {"6", "31", "O'K"}, {"8", "29", "O'K"},
                  {"3.5", "5", "한"}, {"4.5", "6", "한"}, {"1.5", "0", "한"}});
  }
  // The dispatcher on the open table, as a menu item calls it.
  bool Dispatch(const std::string& key) {
    kv::shell::TStatTable t;
    t.cAlias = "T";
    const bool ran = kv::shell::STATON(key, t);
    return ran && !pages_.empty();
  }
};

}  // namespace kv::stats::testing
