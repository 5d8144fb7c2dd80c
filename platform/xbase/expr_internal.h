// Inside the expression compiler: the tree's nodes, the evaluation state and the function table.
// Only expr_*.cpp include this.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/xbase/error.h"
#include "platform/xbase/expr_source.h"
#include "platform/xbase/value.h"

namespace kv::xbase {

// What one evaluation needs: the work areas and the comparison mode.
struct EvalState {
  TExprContext* ctx = nullptr;
  bool exact = false;
};

// A node of the tree. `type` is the static result type ('C' 'N' 'D' 'L' 'M', 'U' when only the data
// decide it); `pos` the 1-based position of the node's text, for error messages.
struct ExprNode {
  explicit ExprNode(char t, std::size_t p) : type(t), pos(p) {}
  virtual ~ExprNode() = default;
  virtual Value Eval(EvalState& st) const = 0;
  // Typed evaluation for the hot paths of filters and conditions, without building a Value: true with
  // the plain result set; false when the node has no such path for the value at hand, answered before
  // anything with an effect was evaluated (the caller then evaluates the node with Eval). Fields,
  // constants, the date parts of a date field, comparisons of numbers and the logical operators answer.
  virtual bool EvalNum(EvalState& st, double& num) const {
    (void)st, (void)num;
    return false;
  }
  virtual bool EvalLogical(EvalState& st, bool& b) const {
    (void)st, (void)b;
    return false;
  }
  // A date as year, month and day (valid, not empty).
  virtual bool EvalYmd(EvalState& st, int& y, int& m, int& d) const {
    (void)st, (void)y, (void)m, (void)d;
    return false;
  }
  char type;
  std::size_t pos;
  int depth = 1;  // height of the subtree (evaluation recurses this deep)
};
using NodePtr = std::unique_ptr<ExprNode>;

// Binary operators, unary operators and the typing and evaluation of each.
enum class BinOp { Add, Sub, Mul, Div, Mod, Pow, Eq, ExactEq, Ne, Lt, Gt, Le, Ge, Contains, And, Or };
enum class UnOp { Neg, Plus, Not };

// Static result type of an operator over operand types; throws KvError (EG_ARG) on a clash that the
// types alone show. 'U' operands pass.
char BinaryType(BinOp op, char a, char b, std::size_t pos);
char UnaryType(UnOp op, char a, std::size_t pos);
// The operation on values (run-time type errors raise KvError with the operator's subcode).
Value ApplyBinary(BinOp op, const Value& a, const Value& b, bool exact);
Value ApplyUnary(UnOp op, const Value& a);
const char* BinOpText(BinOp op);

// The function table.
struct FuncCall;
struct FuncDef {
  const char* name;
  int minArgs;
  int maxArgs;
  // Expected argument types, one letter per argument: C (text or memo), N, D, L, '*' anything.
  const char* argTypes;
  // Result type from the static argument types ('U' when unknown).
  char (*resultType)(const std::vector<char>& args);
  Value (*call)(EvalState& st, std::span<const Value> args, const FuncCall& node);
  // YEAR, MONTH and DAY (1, 2, 3): computed from the date's year, month and day without a day number.
  int datePart = 0;
};
const FuncDef* FindFunction(const std::string& upperName);

struct FuncCall : ExprNode {
  FuncCall(const FuncDef* d, std::vector<NodePtr> a, char t, std::size_t p)
      : ExprNode(t, p), def(d), args(std::move(a)) {
    for (const NodePtr& n : args) depth = std::max(depth, n->depth + 1);
  }
  Value Eval(EvalState& st) const override;
  bool EvalNum(EvalState& st, double& num) const override;
  const FuncDef* def;
  std::vector<NodePtr> args;
};

// Text results longer than this raise EG_STROVERFLOW instead of exhausting memory.
inline constexpr std::size_t kMaxStringResult = 16u * 1024u * 1024u;

// A run-time argument error of a function or operator.
[[noreturn]] void ThrowArgError(const char* op, int subCode, const std::vector<Value>& args, std::size_t pos);
[[noreturn]] void ThrowArgError(const char* op, int subCode, std::span<const Value> args, std::size_t pos);

}  // namespace kv::xbase
