// The column class's block evaluator, one of the native helpers of the drawing layer of the controls (the
// transparent-bitmap helpers it ships with need no xBase values and stay in platform/gdi/drawhelpers.h).
#pragma once

#include <vector>

#include "platform/xbase/value.h"

namespace kv::controls {

// The system's __KV_EVAL: the block evaluated with the arguments that follow it, in order. A first argument
// that is not a block raises error 13/1004 "EVAL", as evaluating a non-block does.
inline xbase::Value KV_EVAL(const xbase::Value& block, const std::vector<xbase::Value>& args = {}) {
  return block.Eval(args);
}

}  // namespace kv::controls
