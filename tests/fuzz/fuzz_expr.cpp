// kv-fuzz-libs: kv_xbase kv_sys
// Feeds arbitrary text to the expression compiler and evaluates what compiles over a small table
// (including the phantom record at EOF). Errors must come out as KvError; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/settings.h"
#include "tests/platform/xbase/values/stub_table.h"

namespace {

using namespace kv::xbase;

test::StubTable& Table() {
  static test::StubTable* t = [] {
    auto* table = new test::StubTable(
        {{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}, {"AMT", 'N', 12, 3}, {"SEX", 'C', 1, 0}, {"OK", 'L', 1, 0},
         {"BORN", 'D', 8, 0}, {"NOTE", 'M', 10, 0}});
    table->Add({Value::Char("KIM"), Value::Int(42), Value::Num(-1234.567, 3), Value::Char("M"),
                Value::Logical(true), Value::Date(2451545), Value::Memo("memo text")});
    table->Add({Value::Char(""), Value::Int(0), Value::Num(0, 3), Value::Char(""), Value::Logical(false),
                Value::Date(0), Value::Memo("")});
    return table;
  }();
  return *t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  test::StubTable& table = Table();
  TSingleAreaContext ctx(&table, "PEOPLE");
  try {
    TExpr e = CompileExpr(text, &ctx);
    for (int rec : {1, 2, 3}) {
      table.Go(rec);
      try {
        Value v = e.Eval();
        (void)v.Empty();
      } catch (const KvError&) {
      }
    }
  } catch (const KvError&) {
  }
  return 0;
}
