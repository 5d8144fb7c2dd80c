// The expression compiler: user text (filters, index keys, FOR conditions, replace values, query files)
// to a tree that is evaluated once per record against the work areas.
//
// The language is closed on purpose. It has literals, field names and `alias->field`, the operators
// + - * / % ^ ** = == != <> # < > <= >= $ .AND. .OR. .NOT. ! and calls of a fixed list of functions
// (string, number, date, IIF, EMPTY, RECNO, DELETED, LASTREC, ACUM, ...). It has no macro operator, no
// assignment, no object sends, no variables and no function that reaches files, processes or settings,
// so that an expression read from a query file or built from table values can do no harm.
//
// Compile errors and run-time errors are KvError objects (subsystem "EXPR" for compile errors) naming
// the problem; compile errors carry the 1-based position in the text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/error.h"
#include "platform/xbase/expr_source.h"
#include "platform/xbase/value.h"

namespace kv::xbase {

struct ExprNode;

struct CompileOptions {
  // String comparison mode compiled into the expression (a filter or a bulk command runs non-exact
  // while the global setting stays on); empty: SET EXACT at evaluation time.
  std::optional<bool> exact;
};

// A compiled expression. Cheap to evaluate many times; not thread-safe (a single-threaded runtime).
class TExpr {
 public:
  TExpr(TExpr&&) noexcept;
  TExpr& operator=(TExpr&&) noexcept;
  ~TExpr();

  // The type of the result, known after compilation: 'C', 'N', 'D', 'L', 'M' (a memo field alone),
  // or 'U' when it depends on run-time values (IIF with branches of different types).
  char Type() const { return type_; }
  const std::string& Text() const { return text_; }

  // Evaluates against the context bound at compilation (or `ctx` when given) and its current record.
  Value Eval() const;
  Value Eval(TExprContext* ctx) const;
  // For conditions: the logical result (a non-logical result raises EG_DATATYPE).
  bool EvalBool() const;

 private:
  friend TExpr CompileExpr(std::string_view, TExprContext*, const CompileOptions&);
  friend class TRecordCondition;
  TExpr() = default;
  std::string text_;
  char type_ = 'U';
  TExprContext* ctx_ = nullptr;
  std::optional<bool> exact_;
  std::unique_ptr<ExprNode> root_;
};

// Compiles `text` against the work areas of `ctx` (field names are checked and typed against its
// current area and the aliases named; ctx may be null for expressions without fields). Throws KvError
// on a syntax error, an unknown function, field or alias, a forbidden construct (":=", "&", an object
// send, "->" onto something that is no alias) or a type clash that can be seen without data.
TExpr CompileExpr(std::string_view text, TExprContext* ctx, const CompileOptions& options = {});

// The compiled text as an action block ("{|| text }"): evaluating the block evaluates the expression
// against the context bound here. The block keeps the compiled tree alive.
Value CompileBlock(std::string_view text, TExprContext* ctx, const CompileOptions& options = {});

// Convenience for checks: compile and report the error instead of throwing (nullopt when it compiles).
std::optional<KvError> CheckExpr(std::string_view text, TExprContext* ctx, char* type = nullptr);

// The names of the functions an expression may call, upper case, in alphabetical order (the
// expression builder's function list is made from this).
const std::vector<std::string>& ExprFunctionNames();

// The running total of ACUM()/RESETACUM() (one per process, as in the original).
void ResetAcum();

}  // namespace kv::xbase
