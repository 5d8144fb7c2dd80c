// The column class's block evaluator.
#include <gtest/gtest.h>

#include "controls/kv_eval.h"
#include "platform/xbase/error.h"

namespace kv::controls {
namespace {

// KV_EVAL calls the block with the given arguments (none when they are omitted) and returns its
// value, here 0 and then 2 as counted by the block. Passing a text instead throws KvError 13/1004
// from operation EVAL.
TEST(KvEval, EvaluatesTheBlockWithItsArgumentsAndRefusesANonBlock) {
  using xbase::Value;
  int calls = 0;
  Value block = Value::Block([&](const std::vector<Value>& args) {
    ++calls;
    return Value::Int(static_cast<std::int64_t>(args.size()));
  });
  EXPECT_EQ(KV_EVAL(block).Num(), 0);  // only a block: no arguments
  EXPECT_EQ(KV_EVAL(block, {Value::Int(1), Value::Char("a")}).Num(), 2);
  EXPECT_EQ(calls, 2);
  try {
    KV_EVAL(Value::Char("not a block"));
    FAIL() << "a text evaluated";
  } catch (const xbase::KvError& e) {
    EXPECT_EQ(e.genCode, 13);
    EXPECT_EQ(e.subCode, 1004);
    EXPECT_EQ(e.operation, "EVAL");
  }
}

}  // namespace
}  // namespace kv::controls
