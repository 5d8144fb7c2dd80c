// Conditions bound to a table's records: the tree lowered once into nodes that read the stored bytes.
#include "platform/xbase/expr_scan.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/xbase/dates.h"
#include "platform/xbase/expr_internal.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"

namespace kv::xbase {

// What one test needs: the record's bytes and the interpreter's state for the parts it evaluates.
struct ScanState {
  const uint8_t* rec;
  EvalState& st;
};

// A node of a bound condition. Each typed answer is true with the result set, or false when this node
// has no answer of that type for the record at hand; the whole condition then goes to the interpreter.
// A date is a key ordered as the day number: 0 for the empty date, else year * 512 + month * 32 + day.
struct ScanNode {
  virtual ~ScanNode() = default;
  virtual bool Logical(ScanState&, bool&) const { return false; }
  virtual bool Num(ScanState&, double&) const { return false; }
  virtual bool DateKey(ScanState&, int32_t&) const { return false; }
  virtual bool Ymd(ScanState&, int&, int&, int&) const { return false; }
  virtual bool Text(ScanState&, std::string_view&) const { return false; }
};

namespace {

using ScanPtr = std::unique_ptr<ScanNode>;

int32_t KeyOfYmd(int y, int m, int d) { return y * 512 + m * 32 + d; }

bool KeyOfJulian(int64_t julian, int32_t& key) {
  if (julian == 0) {
    key = 0;
    return true;
  }
  int y = 0, m = 0, d = 0;
  YmdFromJulian(julian, &y, &m, &d);
  key = KeyOfYmd(y, m, d);
  return true;
}

// A constant, or a part without fields computed when the condition was bound.
struct ScanConst final : ScanNode {
  explicit ScanConst(Value v) : value(std::move(v)) {
    if (value.IsDate()) KeyOfJulian(value.Julian(), key);
  }
  bool Logical(ScanState&, bool& b) const override {
    b = value.Bool();
    return value.IsLogical();
  }
  bool Num(ScanState&, double& x) const override {
    x = value.Num();
    return value.IsNum();
  }
  bool DateKey(ScanState&, int32_t& k) const override {
    k = key;
    return value.IsDate();
  }
  bool Text(ScanState&, std::string_view& s) const override {
    if (!value.IsText()) return false;
    s = value.Str();
    return true;
  }
  Value value;
  int32_t key = 0;
};

// A field of the table at its offset in the record, decoded as FieldGet decodes it.
struct ScanField final : ScanNode {
  ScanField(uint32_t o, uint32_t l, char t) : offset(o), len(l), type(t) {}
  bool Logical(ScanState& s, bool& b) const override {
    if (type != 'L') return false;
    const uint8_t c = s.rec[offset];
    b = c == 'T' || c == 't' || c == 'Y' || c == 'y';
    return true;
  }
  bool Num(ScanState& s, double& x) const override {
    if (type != 'N' && type != 'F') return false;
    x = ParseNumberField(s.rec + offset, len);
    return true;
  }
  bool Ymd(ScanState& s, int& y, int& m, int& d) const override {
    return type == 'D' && StoredYmd(reinterpret_cast<const char*>(s.rec + offset), y, m, d) > 0;
  }
  bool DateKey(ScanState& s, int32_t& k) const override {
    if (type != 'D') return false;
    int y = 0, m = 0, d = 0;
    const int got = StoredYmd(reinterpret_cast<const char*>(s.rec + offset), y, m, d);
    if (got < 0) return false;  // digits that name no day: the interpreter's reading decides
    k = got ? KeyOfYmd(y, m, d) : 0;
    return true;
  }
  bool Text(ScanState& s, std::string_view& t) const override {
    if (type != 'C') return false;
    t = std::string_view(reinterpret_cast<const char*>(s.rec + offset), len);
    return true;
  }
  uint32_t offset, len;
  char type;
};

// YEAR, MONTH or DAY of a real day.
struct ScanDatePart final : ScanNode {
  ScanDatePart(int p, ScanPtr a) : part(p), arg(std::move(a)) {
    if (auto* f = dynamic_cast<ScanField*>(arg.get()); f && f->type == 'D') fieldAt = static_cast<int64_t>(f->offset);
  }
  bool Num(ScanState& s, double& x) const override {
    if (fieldAt >= 0) {
      int v = 0;
      if (!StoredDatePart(s.rec + fieldAt, part, v)) return false;
      x = v;
      return true;
    }
    int y = 0, m = 0, d = 0;
    if (!arg->Ymd(s, y, m, d)) return false;
    x = part == 1 ? y : part == 2 ? m : d;
    return true;
  }
  int part;
  ScanPtr arg;
  int64_t fieldAt = -1;  // the date field's offset when the argument is one
};

// Whether a comparison holds, from the sign of the comparison.
inline bool Holds(BinOp op, int cmp) {
  switch (op) {
    case BinOp::Ne: return cmp != 0;
    case BinOp::Lt: return cmp < 0;
    case BinOp::Gt: return cmp > 0;
    case BinOp::Le: return cmp <= 0;
    case BinOp::Ge: return cmp >= 0;
    default: return cmp == 0;
  }
}

// + - * of numbers and the sign (the value the interpreter computes; its display shape plays no part
// in a condition).
struct ScanArith final : ScanNode {
  ScanArith(char o, ScanPtr a, ScanPtr b) : op(o), lhs(std::move(a)), rhs(std::move(b)) {}
  bool Num(ScanState& s, double& x) const override {
    double a = 0, b = 0;
    if (!lhs->Num(s, a)) return false;
    if (op == 'n') {
      x = -a;
      return true;
    }
    if (!rhs->Num(s, b)) return false;
    x = op == '+' ? a + b : op == '-' ? a - b : a * b;
    return true;
  }
  char op;  // + - * or n (negation)
  ScanPtr lhs, rhs;
};

// A comparison of two numbers, dates, logicals or texts.
struct ScanCompare final : ScanNode {
  ScanCompare(BinOp o, char k, ScanPtr a, ScanPtr b) : op(o), kind(k), lhs(std::move(a)), rhs(std::move(b)) {
    if (auto* c = dynamic_cast<ScanConst*>(rhs.get()); c && kind == 'N' && c->value.IsNum()) {
      numRight = true;
      right = c->value.Num();
    }
  }
  bool Logical(ScanState& s, bool& b) const override {
    int cmp = 0;
    switch (kind) {
      case 'N': {
        double x = 0, y = right;
        if (!lhs->Num(s, x) || (!numRight && !rhs->Num(s, y))) return false;
        cmp = x < y ? -1 : x > y ? 1 : 0;
        break;
      }
      case 'D': {
        int32_t x = 0, y = 0;
        if (!lhs->DateKey(s, x) || !rhs->DateKey(s, y)) return false;
        cmp = x < y ? -1 : x > y ? 1 : 0;
        break;
      }
      case 'L': {
        bool x = false, y = false;
        if (!lhs->Logical(s, x) || !rhs->Logical(s, y)) return false;
        cmp = static_cast<int>(x) - static_cast<int>(y);
        break;
      }
      default: {
        std::string_view x, y;
        if (!lhs->Text(s, x) || !rhs->Text(s, y)) return false;
        if (op == BinOp::ExactEq) {
          b = x == y;
          return true;
        }
        cmp = StrCompare(x, y, s.st.exact);
        break;
      }
    }
    b = Holds(op, cmp);
    return true;
  }
  BinOp op;
  char kind;
  ScanPtr lhs, rhs;
  bool numRight = false;  // the right side a constant number: `right`
  double right = 0;
};

}  // namespace

TDatePartRange::TDatePartRange(BinOp op, int p, uint32_t at, double right) : offset(at), part(p) {
  // Bounds held to -1 and 10000, just outside every part, so that any constant fits an int.
  auto clamp = [](double x) { return static_cast<int>(x < -1 ? -1 : x > 10000 ? 10000 : x); };
  const int below = clamp(std::floor(right)), above = clamp(std::ceil(right));
  switch (op) {
    case BinOp::Lt: hi = above - 1; break;
    case BinOp::Le: hi = below; break;
    case BinOp::Gt: lo = below + 1; break;
    case BinOp::Ge: lo = above; break;
    default:  // = == <>: the one whole number equal to the constant, if there is one
      lo = above;
      hi = below;
      outside = op == BinOp::Ne;
      break;
  }
}

namespace {

// A date field's part against a constant as a node (inside .AND., .OR. and .NOT.).
struct ScanFieldPartCompare final : ScanNode {
  explicit ScanFieldPartCompare(const TDatePartRange& r) : range(r) {}
  // Only a constant that is a number compares so (NaN equals everything in the general comparison).
  static bool Takes(double right) { return !std::isnan(right); }
  bool Logical(ScanState& s, bool& b) const override { return range.Test(s.rec, b); }
  TDatePartRange range;
};

// .AND., .OR. (short-circuit, left first) and .NOT.
struct ScanLogic final : ScanNode {
  ScanLogic(char o, ScanPtr a, ScanPtr b) : op(o), lhs(std::move(a)), rhs(std::move(b)) {}
  bool Logical(ScanState& s, bool& b) const override {
    bool l = false;
    if (!lhs->Logical(s, l)) return false;
    if (op == '!') {
      b = !l;
      return true;
    }
    if (op == '&' ? !l : l) {
      b = l;
      return true;
    }
    return rhs->Logical(s, b);
  }
  char op;  // & | !
  ScanPtr lhs, rhs;
};

// A part the interpreter evaluates on the area's current record.
struct ScanInterpreted final : ScanNode {
  explicit ScanInterpreted(const ExprNode* n) : node(n) {}
  bool Logical(ScanState& s, bool& b) const override {
    if (node->EvalLogical(s.st, b)) return true;
    const Value v = node->Eval(s.st);
    b = v.Bool();
    return v.IsLogical();
  }
  bool Num(ScanState& s, double& x) const override {
    if (node->EvalNum(s.st, x)) return true;
    const Value v = node->Eval(s.st);
    x = v.Num();
    return v.IsNum();
  }
  bool Ymd(ScanState& s, int& y, int& m, int& d) const override {
    if (node->EvalYmd(s.st, y, m, d)) return true;
    const Value v = node->Eval(s.st);
    if (!v.IsDate() || v.Julian() == 0) return false;
    YmdFromJulian(v.Julian(), &y, &m, &d);
    return true;
  }
  bool DateKey(ScanState& s, int32_t& k) const override {
    const Value v = node->Eval(s.st);
    return v.IsDate() && KeyOfJulian(v.Julian(), k);
  }
  bool Text(ScanState& s, std::string_view& t) const override {
    Value v = node->Eval(s.st);
    if (!v.IsText()) return false;
    text = v.Str();
    t = text;
    return true;
  }
  const ExprNode* node;
  mutable std::string text;
};

// Functions whose value may change from one call to the next with the same arguments, or that may call
// the error handler: never computed ahead.
bool Volatile(const FuncDef* f) {
  static const char* const kNames[] = {"DATE", "SECONDS", "RECNO", "DELETED", "LASTREC", "RECCOUNT",
                                       "ACUM", "RESETACUM", "MOD", "LOG", "SQRT", "EXP"};
  for (const char* n : kNames)
    if (std::strcmp(f->name, n) == 0) return true;
  return false;
}

// A part without fields, record functions or error handler calls.
bool Constant(const ExprNode* n) {
  if (dynamic_cast<const ConstNode*>(n)) return true;
  if (auto* u = dynamic_cast<const UnaryNode*>(n)) return Constant(u->arg.get());
  if (auto* b = dynamic_cast<const BinaryNode*>(n))
    return b->op != BinOp::Div && b->op != BinOp::Mod && Constant(b->lhs.get()) && Constant(b->rhs.get());
  if (auto* i = dynamic_cast<const IifNode*>(n)) return Constant(i->cond.get()) && Constant(i->yes.get()) && Constant(i->no.get());
  if (auto* f = dynamic_cast<const FuncCall*>(n)) {
    if (Volatile(f->def)) return false;
    for (const NodePtr& a : f->args)
      if (!Constant(a.get())) return false;
    return true;
  }
  return false;
}

class Binder {
 public:
  Binder(TRecordSource& area, EvalState& st) : area_(area), st_(st) {}
  bool readsExact = false;

  ScanPtr Bind(const ExprNode* n) {
    if (auto* c = dynamic_cast<const ConstNode*>(n)) return std::make_unique<ScanConst>(c->value);
    if (Constant(n)) {
      try {
        return std::make_unique<ScanConst>(n->Eval(st_));
      } catch (const KvError&) {
        return Interpreted(n);  // the error comes at the first record, as it would
      }
    }
    if (auto* f = dynamic_cast<const FieldNode*>(n)) return BindField(f);
    if (auto* f = dynamic_cast<const FuncCall*>(n)) {
      if (f->def->datePart && f->args.size() == 1 && f->args[0]->type == 'D')
        return std::make_unique<ScanDatePart>(f->def->datePart, Bind(f->args[0].get()));
      return Interpreted(n);
    }
    if (auto* u = dynamic_cast<const UnaryNode*>(n)) {
      if (u->op == UnOp::Not && u->arg->type == 'L') return std::make_unique<ScanLogic>('!', Bind(u->arg.get()), nullptr);
      if (u->op == UnOp::Neg && u->arg->type == 'N') return std::make_unique<ScanArith>('n', Bind(u->arg.get()), nullptr);
      if (u->op == UnOp::Plus && u->arg->type == 'N') return Bind(u->arg.get());
      return Interpreted(n);
    }
    if (auto* b = dynamic_cast<const BinaryNode*>(n)) return BindBinary(b);
    return Interpreted(n);
  }

 private:
  ScanPtr Interpreted(const ExprNode* n) { return std::make_unique<ScanInterpreted>(n); }

  // A comparison of a date field's part with a constant number, made one node.
  static ScanPtr FieldPartCompare(std::unique_ptr<ScanCompare> c) {
    auto* part = dynamic_cast<ScanDatePart*>(c->lhs.get());
    if (!c->numRight || !part || part->fieldAt < 0 || !ScanFieldPartCompare::Takes(c->right)) return c;
    return std::make_unique<ScanFieldPartCompare>(
        TDatePartRange(c->op, part->part, static_cast<uint32_t>(part->fieldAt), c->right));
  }

  ScanPtr BindField(const FieldNode* f) {
    TRecordSource* src = nullptr;
    if (st_.ctx) src = f->alias.empty() ? st_.ctx->CurrentArea() : st_.ctx->AreaByAlias(f->alias);
    const int pos = src == &area_ ? area_.FieldPos(f->name) : 0;
    uint32_t offset = 0, len = 0;
    char stored = 0;
    if (pos <= 0 || !area_.FieldSlot(pos, offset, len, stored)) return Interpreted(f);
    const bool plain = ((stored == 'N' || stored == 'F') && f->type == 'N') || (stored == 'D' && len == 8) ||
                       (stored == 'L' && len >= 1) || stored == 'C';
    if (!plain) return Interpreted(f);
    return std::make_unique<ScanField>(offset, len, stored);
  }

  ScanPtr BindBinary(const BinaryNode* b) {
    const char l = b->lhs->type, r = b->rhs->type;
    switch (b->op) {
      case BinOp::And:
      case BinOp::Or:
        if (l != 'L' || r != 'L') break;
        return std::make_unique<ScanLogic>(b->op == BinOp::And ? '&' : '|', Bind(b->lhs.get()), Bind(b->rhs.get()));
      case BinOp::Add:
      case BinOp::Sub:
      case BinOp::Mul:
        if (l != 'N' || r != 'N') break;
        return std::make_unique<ScanArith>(b->op == BinOp::Add ? '+' : b->op == BinOp::Sub ? '-' : '*', Bind(b->lhs.get()),
                                           Bind(b->rhs.get()));
      case BinOp::Eq:
      case BinOp::ExactEq:
      case BinOp::Ne:
      case BinOp::Lt:
      case BinOp::Gt:
      case BinOp::Le:
      case BinOp::Ge:
        if (l != r || (l != 'N' && l != 'D' && l != 'L' && l != 'C')) break;
        if (l == 'C' && b->op != BinOp::ExactEq) readsExact = true;
        return FieldPartCompare(std::make_unique<ScanCompare>(b->op, l, Bind(b->lhs.get()), Bind(b->rhs.get())));
      default:
        break;
    }
    return Interpreted(b);
  }

  TRecordSource& area_;
  EvalState& st_;
};

}  // namespace

TRecordCondition::TRecordCondition(const TExpr& expr, TRecordSource& area) : expr_(&expr) {
  if (expr.type_ != 'L' || !expr.root_) return;
  EvalState st;
  st.ctx = expr.ctx_;
  st.exact = expr.exact_ ? *expr.exact_ : Settings().exact;
  Binder binder(area, st);
  ScanPtr root = binder.Bind(expr.root_.get());
  // A condition the interpreter takes whole gains nothing from the bytes.
  if (dynamic_cast<ScanInterpreted*>(root.get())) return;
  if (auto* plain = dynamic_cast<ScanFieldPartCompare*>(root.get())) datePart_ = plain->range;
  root_ = std::move(root);
  readsExact_ = binder.readsExact && !expr.exact_;
}

TRecordCondition::~TRecordCondition() = default;
TRecordCondition::TRecordCondition(TRecordCondition&&) noexcept = default;
TRecordCondition& TRecordCondition::operator=(TRecordCondition&&) noexcept = default;

bool TRecordCondition::TestBound(const uint8_t* rec) const {
  if (root_) {
    EvalState st;
    st.ctx = expr_->ctx_;
    st.exact = expr_->exact_ ? *expr_->exact_ : readsExact_ && Settings().exact;
    ScanState s{rec, st};
    bool b = false;
    if (root_->Logical(s, b)) return b;
  }
  return expr_->EvalBool();
}

}  // namespace kv::xbase
