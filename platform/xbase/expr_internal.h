// Inside the expression compiler: the tree's nodes, the evaluation state and the function table.
// Only expr_*.cpp include this.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_fields.h"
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

// --- the nodes of the tree ----------------------------------------------------------------------------

inline bool FieldNameIs(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

struct ConstNode : ExprNode {
  ConstNode(Value v, std::size_t p) : ExprNode(v.TypeLetter(), p), value(std::move(v)) {}
  Value Eval(EvalState&) const override { return value; }
  bool EvalNum(EvalState&, double& num) const override {
    num = value.Num();
    return value.IsNum();
  }
  bool EvalLogical(EvalState&, bool& b) const override {
    b = value.Bool();
    return value.IsLogical();
  }
  Value value;
};

struct FieldNode : ExprNode {
  FieldNode(std::string a, std::string n, char t, std::size_t p) : ExprNode(t, p), alias(std::move(a)), name(std::move(n)) {}
  Value Eval(EvalState& st) const override {
    TRecordSource* src = Source(st);
    return src->FieldGet(cachedPos);
  }
  // A number or a date read from the stored bytes, as FieldGet would decode them.
  bool EvalNum(EvalState& st, double& num) const override {
    std::string_view b;
    char stored = 0;
    if (!Bytes(st, b, stored) || (stored != 'N' && stored != 'F')) return false;
    num = ParseNumberField(reinterpret_cast<const uint8_t*>(b.data()), b.size());
    return true;
  }
  // Eight digits naming a real day; anything else (the empty date) goes through FieldGet.
  bool EvalYmd(EvalState& st, int& y, int& m, int& d) const override {
    std::string_view b;
    char stored = 0;
    return Bytes(st, b, stored) && stored == 'D' && b.size() == 8 && StoredYmd(b.data(), y, m, d) > 0;
  }
  // The field's stored bytes in the current record (false: the source keeps none, EOF, NULL).
  bool Bytes(EvalState& st, std::string_view& b, char& stored) const { return Source(st)->FieldBytes(cachedPos, b, stored); }
  // The area, with the field's position looked up once per open table: an area object can be closed
  // and reopened on another table, so without the area's layout stamp the position is trusted only
  // while it still names this field.
  TRecordSource* Source(EvalState& st) const {
    TRecordSource* src = nullptr;
    if (st.ctx) src = alias.empty() ? st.ctx->CurrentArea() : st.ctx->AreaByAlias(alias);
    if (src && src == cachedSrc && cachedStamp != 0 && src->LayoutStamp() == cachedStamp) return src;
    return Looked(src);
  }
  // The field looked up again in `src` (another area, another open, or a source without stamps).
  [[gnu::noinline]] TRecordSource* Looked(TRecordSource* src) const {
    if (!src) {
      KvError e(alias.empty() ? EG_NOTABLE : EG_NOALIAS, alias.empty() ? 1003 : 1002,
                alias.empty() ? "No table in use" : "Alias does not exist", alias.empty() ? name : alias);
      e.position = pos;
      throw e;
    }
    const uint64_t stamp = src->LayoutStamp();
    if (src == cachedSrc && stamp != 0 && stamp == cachedStamp) return src;
    if (src != cachedSrc || cachedPos > src->FieldCount() || !FieldNameIs(src->FieldInfoAt(cachedPos).name, name)) {
      cachedPos = src->FieldPos(name);
      cachedSrc = src;
    }
    if (cachedPos <= 0) {
      cachedSrc = nullptr;
      KvError e(EG_NOVAR, 1003, "Variable does not exist", name);
      e.position = pos;
      throw e;
    }
    cachedStamp = stamp;
    return src;
  }
  std::string alias, name;
  mutable TRecordSource* cachedSrc = nullptr;
  mutable int cachedPos = 0;
  mutable uint64_t cachedStamp = 0;
};

struct UnaryNode : ExprNode {
  UnaryNode(UnOp o, NodePtr a, char t, std::size_t p) : ExprNode(t, p), op(o), arg(std::move(a)) {
    depth = arg->depth + 1;
  }
  Value Eval(EvalState& st) const override {
    Value v = arg->Eval(st);
    try {
      return ApplyUnary(op, v);
    } catch (KvError& e) {
      if (e.position == 0) e.position = pos;
      throw;
    }
  }
  bool EvalLogical(EvalState& st, bool& b) const override {
    bool x = false;
    if (op != UnOp::Not || !arg->EvalLogical(st, x)) return false;
    b = !x;
    return true;
  }
  UnOp op;
  NodePtr arg;
};

struct BinaryNode : ExprNode {
  BinaryNode(BinOp o, NodePtr a, NodePtr b, char t, std::size_t p)
      : ExprNode(t, p), op(o), lhs(std::move(a)), rhs(std::move(b)) {
    depth = std::max(lhs->depth, rhs->depth) + 1;
  }
  Value Eval(EvalState& st) const override {
    if (op == BinOp::And || op == BinOp::Or) {
      Value l = lhs->Eval(st);
      if (!l.IsLogical()) ThrowArgError(BinOpText(op), op == BinOp::And ? 1078 : 1079, {l}, pos);
      if (op == BinOp::And ? !l.Bool() : l.Bool()) return l;
      Value r = rhs->Eval(st);
      if (!r.IsLogical()) ThrowArgError(BinOpText(op), op == BinOp::And ? 1078 : 1079, {l, r}, pos);
      return r;
    }
    Value l = lhs->Eval(st);
    Value r = rhs->Eval(st);
    try {
      return ApplyBinary(op, l, r, st.exact);
    } catch (KvError& e) {
      if (e.position == 0) e.position = pos;
      throw;
    }
  }
  // Conditions: .AND./.OR. and comparisons of numbers without building values on the way.
  bool EvalLogical(EvalState& st, bool& b) const override {
    if (op == BinOp::And || op == BinOp::Or) {
      bool l = false, r = false;
      if (!lhs->EvalLogical(st, l)) {
        Value lv = lhs->Eval(st);
        if (!lv.IsLogical()) ThrowArgError(BinOpText(op), op == BinOp::And ? 1078 : 1079, {lv}, pos);
        l = lv.Bool();
      }
      if (op == BinOp::And ? !l : l) {
        b = l;
        return true;
      }
      if (!rhs->EvalLogical(st, r)) {
        Value rv = rhs->Eval(st);
        if (!rv.IsLogical()) ThrowArgError(BinOpText(op), op == BinOp::And ? 1078 : 1079, {Value::Logical(l), rv}, pos);
        r = rv.Bool();
      }
      b = r;
      return true;
    }
    double x = 0, y = 0;
    // A side that gives no plain number has done nothing with an effect: Eval takes the whole node.
    if (!numCompare || !lhs->EvalNum(st, x) || !rhs->EvalNum(st, y)) return false;
    switch (op) {
      case BinOp::Ne: b = x < y || x > y; break;
      case BinOp::Lt: b = x < y; break;
      case BinOp::Gt: b = x > y; break;
      case BinOp::Le: b = !(x > y); break;
      case BinOp::Ge: b = !(x < y); break;
      default: b = !(x < y || x > y); break;
    }
    return true;
  }
  BinOp op;
  NodePtr lhs, rhs;
  // Both sides numbers and the operator a comparison: the number fast path applies.
  bool numCompare = lhs->type == 'N' && rhs->type == 'N' &&
                    (op == BinOp::Eq || op == BinOp::ExactEq || op == BinOp::Ne || op == BinOp::Lt || op == BinOp::Gt ||
                     op == BinOp::Le || op == BinOp::Ge);
};

// IIF(cond, a, b): only the chosen branch is evaluated.
struct IifNode : ExprNode {
  IifNode(NodePtr c, NodePtr a, NodePtr b, char t, std::size_t p)
      : ExprNode(t, p), cond(std::move(c)), yes(std::move(a)), no(std::move(b)) {
    depth = std::max({cond->depth, yes->depth, no->depth}) + 1;
  }
  Value Eval(EvalState& st) const override {
    Value c = cond->Eval(st);
    if (!c.IsLogical()) ThrowArgError("IIF", 1066, {c}, pos);
    return c.Bool() ? yes->Eval(st) : no->Eval(st);
  }
  NodePtr cond, yes, no;
};

}  // namespace kv::xbase
