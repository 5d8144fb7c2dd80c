// The column class's block evaluator, kept with the drawing helpers it was shipped with. Header-only, so that
// the drawing layer itself does not depend on the xBase runtime; callers link kv_xbase.
#pragma once

#include <vector>

#include "platform/xbase/value.h"

namespace kv::gdi {

// The system's __KV_EVAL: the block evaluated with the arguments that follow it, in order. A first argument
// that is not a block raises error 13/1004 "EVAL", as evaluating a non-block does.
inline xbase::Value KV_EVAL(const xbase::Value& block, const std::vector<xbase::Value>& args = {}) {
  return block.Eval(args);
}

}  // namespace kv::gdi
