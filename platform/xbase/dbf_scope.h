// Scopes of the record commands (ALL, NEXT n, RECORD n, REST with FOR and WHILE) and the commands that
// only walk one table: COUNT, REPLACE, DELETE and RECALL.
//
// The walk follows the area's order, filter and SET DELETED. FOR and WHILE are compiled for the area
// with non-exact string comparison (the global SET EXACT stays as it is). Where the walk starts:
//   ALL      GO TOP, to the end                 NEXT n   the current record and the n-1 after it
//   RECORD n that one record (GOTO n)           REST     the current record to the end
// A WHILE without a scope word means REST. The walk stops at the first record failing WHILE, and the
// record pointer stays where it stopped (EOF after a full walk).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/dbf_workarea.h"

namespace kv::xbase {

struct TScope {
  enum class Kind { Default, All, Next, Record, Rest };
  Kind kind = Kind::Default;  // Default: ALL, or REST when a WHILE is given
  int64_t count = 0;          // n of NEXT n and RECORD n
  std::string forText;
  std::string whileText;
  // Called for every record the walk reaches, before FOR is tested (a meter step, pending messages);
  // answering false cancels the command there.
  std::function<bool(TWorkArea&)> onRecord;

  static TScope All() { return Of(Kind::All, 0); }
  static TScope Next(int64_t n) { return Of(Kind::Next, n); }
  static TScope Record(int64_t n) { return Of(Kind::Record, n); }
  static TScope Rest() { return Of(Kind::Rest, 0); }
  TScope& For(std::string t) { forText = std::move(t); return *this; }
  TScope& While(std::string t) { whileText = std::move(t); return *this; }

 private:
  static TScope Of(Kind k, int64_t n) {
    TScope s;
    s.kind = k;
    s.count = n;
    return s;
  }
};

// Runs action on every record of the scope that satisfies FOR; answers how many it ran on. The action
// runs with the area on that record. Errors (a bad FOR, a refused write) stop the walk and are thrown.
int64_t DbEval(TWorkArea& area, const TScope& scope, const std::function<void(TWorkArea&)>& action);

// COUNT [scope] FOR ...
int64_t DbCount(TWorkArea& area, const TScope& scope);

// REPLACE field WITH expr [, field WITH expr ...] [scope]: the expressions are compiled first (a bad
// field or expression changes nothing), evaluated per record, then written. In shared use every record
// must be locked (or the file): a refused write stops the command with EG_UNLOCKED. Answers the count.
int64_t DbReplace(TWorkArea& area, const std::vector<std::pair<std::string, std::string>>& assignments,
                  const TScope& scope);

// DELETE [scope] and RECALL [scope].
int64_t DbDelete(TWorkArea& area, const TScope& scope);
int64_t DbRecall(TWorkArea& area, const TScope& scope);

}  // namespace kv::xbase
