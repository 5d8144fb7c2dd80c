// The statistics dispatcher: the Statistics and Sample Size menus call STAT with a key; it selects the
// active table's work area, calls the key's procedure and afterwards puts back the area's index files,
// controlling order and record, and refreshes the window. Its key table is the one registry of the
// procedures: a key maps to exactly one call.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv::shell {

// What the dispatcher needs of the active database window: its alias, whether its table is indexed and
// with which file, and its refresh (lFull false: the grid alone without repositioning; true: the whole
// window redrawn).
struct TStatTable {
  std::string cAlias;
  bool lIsIndexed = false;
  std::string cIdxFile;
  std::function<void(bool lFull)> refresh;
};
// The active-window registry plugs in here (GETWNDBRW); without a provider there is no active grid.
using StatTableFn = std::function<std::optional<TStatTable>()>;
StatTableFn SetStatTable(StatTableFn fn);

// One key of the table. fn is empty for a procedure that is not part of this build: the key is known
// and does nothing. lStar marks the probability-table and sample-size keys (light refresh).
struct TStatKey {
  const char* cKey;
  const char* cCall;  // the call, as the menus' documentation names it
  std::function<void()> fn;
  bool lStar = false;
};
const std::vector<TStatKey>& STATKEYS();

// The calculators of the probability-table and sample-size keys (lStar) ask no table: the desktop wiring
// shows their dialogs here; without it those keys do nothing.
using CalcFn = std::function<void(const std::string& cKey)>;
CalcFn SetCalcSeam(CalcFn fn);

// The dispatcher on the active database window; nothing happens without one.
void STAT(const std::string& cKey);
// The same run on a given table (the active window's, or kvrun's). Answers false for an unknown key or a
// key whose procedure is not built; the area is restored either way.
bool STATON(const std::string& cKey, const TStatTable& table);

}  // namespace kv::shell
