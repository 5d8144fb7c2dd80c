// The scope walk and the one-table record commands.
#include "platform/xbase/dbf_scope.h"

#include <optional>

#include "platform/xbase/dbf_error.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr_scan.h"

namespace kv::xbase {

int64_t DbEval(TWorkArea& area, const TScope& scope, const std::function<void(TWorkArea&)>& action) {
  if (!area.Used()) {
    KvError e(EG_NOTABLE, 2001, "Work area not in use", "DBEVAL", kDbfSubsystem);
    throw e;
  }
  std::optional<TExpr> forExpr, whileExpr;
  if (!scope.forText.empty()) forExpr.emplace(area.Compile(scope.forText, false));
  if (!scope.whileText.empty()) whileExpr.emplace(area.Compile(scope.whileText, false));
  TScope::Kind kind = scope.kind;
  if (kind == TScope::Kind::Default) kind = whileExpr ? TScope::Kind::Rest : TScope::Kind::All;

  int64_t done = 0;
  auto visit = [&]() -> bool {  // false: stop the walk
    if (scope.onRecord && !scope.onRecord(area)) return false;
    if (whileExpr && !whileExpr->EvalBool()) return false;
    if (!forExpr || forExpr->EvalBool()) {
      action(area);
      ++done;
    }
    return true;
  };

  switch (kind) {
    case TScope::Kind::Record:
      area.GoTo(scope.count);
      if (!area.Eof()) visit();
      return done;
    case TScope::Kind::Next: {
      // The pointer stays on the last record of the n (the classic runtimes do not skip past it).
      for (int64_t seen = 0; seen < scope.count && !area.Eof(); ++seen) {
        if (!visit()) break;
        if (seen + 1 < scope.count) area.Skip(1);
      }
      return done;
    }
    case TScope::Kind::All:
      area.GoTop();
      [[fallthrough]];
    default: {
      // FOR and WHILE bound to the table's records: tested on each record's bytes as the walk reads them.
      std::optional<TRecordCondition> forTest, whileTest;
      if (forExpr) forTest.emplace(*forExpr, area);
      if (whileExpr) whileTest.emplace(*whileExpr, area);
      if (!scope.onRecord && !whileTest && forTest) {
        // The commonest walk, a FOR condition alone, with nothing else to ask on each record.
        area.WalkForward([&](const uint8_t* rec) {
          if (forTest->Test(rec)) {
            action(area);
            ++done;
          }
          return true;
        });
        return done;
      }
      area.WalkForward([&](const uint8_t* rec) {
        if (scope.onRecord) {
          if (!scope.onRecord(area)) return false;
          rec = area.RecordBuffer().data();  // the callback may have read other records meanwhile
        }
        if (whileTest && !whileTest->Test(rec)) return false;
        if (!forTest || forTest->Test(rec)) {
          action(area);
          ++done;
        }
        return true;
      });
      return done;
    }
  }
}

int64_t DbCount(TWorkArea& area, const TScope& scope) {
  return DbEval(area, scope, [](TWorkArea&) {});
}

int64_t DbReplace(TWorkArea& area, const std::vector<std::pair<std::string, std::string>>& assignments,
                  const TScope& scope) {
  struct Item {
    int pos;
    TExpr expr;
  };
  std::vector<Item> items;
  for (const auto& [field, text] : assignments) {
    int pos = area.FieldPos(field);
    if (!pos) {
      KvError e(EG_NOVAR, 1003, "Variable does not exist: " + field, "REPLACE", kDbfSubsystem);
      throw e;
    }
    items.push_back({pos, area.Compile(text, false)});
  }
  std::vector<Value> values(items.size());
  return DbEval(area, scope, [&](TWorkArea& a) {
    // Every value is computed before any is stored, so one replace sees the record as it was.
    for (size_t i = 0; i < items.size(); ++i) values[i] = items[i].expr.Eval();
    for (size_t i = 0; i < items.size(); ++i) a.FieldPut(items[i].pos, values[i]);
  });
}

int64_t DbDelete(TWorkArea& area, const TScope& scope) {
  return DbEval(area, scope, [](TWorkArea& a) { a.Delete(); });
}

int64_t DbRecall(TWorkArea& area, const TScope& scope) {
  return DbEval(area, scope, [](TWorkArea& a) { a.Recall(); });
}

}  // namespace kv::xbase
