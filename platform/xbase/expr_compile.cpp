// The expression compiler: a hand-written lexer and a precedence-climbing parser that build the tree,
// checking names against the work areas and types as far as they are known without data.
//
// Precedence, lowest first (left-associative unless said):
//   .OR.   .AND.   .NOT. !  (prefix)   = == != <> # < > <= >= $   + -   * / %   ** ^ (right)
//   unary + -   calls, alias->field, literals, ( )
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/sys/cp949.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/expr_internal.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"

namespace kv::xbase {

namespace {

// Deeper nesting than this is refused (it would only exhaust the stack).
constexpr int kExprMaxDepth = 256;
// Bounds the height of the built tree (see Deep), as kExprMaxDepth bounds the parser's own
// recursion. A flat chain such as "1+1+1" deepens the tree but not the recursion, so both limits
// are needed.
constexpr int kMaxTreeDepth = 1000;

// Compile errors carry subsystem EXPR and a 1-based position. Callers pass EG_COMPLEXITY for the
// nesting limits; otherwise the error is a syntax error.
[[noreturn]] void SyntaxError(const std::string& what, std::size_t pos, int gen = EG_SYNTAX, int sub = 1449) {
  KvError e(gen, sub, what, "", "EXPR");
  e.position = pos;
  throw e;
}

// --- lexer --------------------------------------------------------------------------------------------

enum class Tok { End, Number, String, Ident, True, False, Op, LParen, RParen, Comma, Arrow };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier (upper case), string contents, operator spelling, number text
  std::size_t pos = 0;
};

class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  // Skips blanks, tabs and line ends, then reads one token. pos is the index plus one, so an error
  // at the first character reports position 1. At the end of the text it answers Tok::End, and
  // again on every later call.
  Token Next() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
    Token t;
    t.pos = i_ + 1;
    if (i_ >= s_.size()) return t;
    char c = s_[i_];
    // Matches a dotted word case-insensitively against an upper-case word, so ".and." and ".And."
    // both lex as .AND.
    auto startsDot = [&](const char* word) {
      std::size_t n = std::char_traits<char>::length(word);
      if (i_ + n > s_.size()) return false;
      for (std::size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(s_[i_ + k])) != word[k]) return false;
      return true;
    };
    if (c == '.') {
      if (startsDot(".AND.")) return Word(t, Tok::Op, ".AND.", 5);
      if (startsDot(".OR.")) return Word(t, Tok::Op, ".OR.", 4);
      if (startsDot(".NOT.")) return Word(t, Tok::Op, ".NOT.", 5);
      // .Y. and .N. are read as .T. and .F., and the token text is normalised, so later code looks
      // only at the kind.
      if (startsDot(".T.") || startsDot(".Y.")) return Word(t, Tok::True, ".T.", 3);
      if (startsDot(".F.") || startsDot(".N.")) return Word(t, Tok::False, ".F.", 3);
      // A point followed by a digit starts a number such as ".5"; any other point that begins no
      // dotted word is refused here.
      if (i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1]))) return NumberTok(t);
      SyntaxError("Syntax error: unexpected '.'", t.pos);
    }
    if (std::isdigit(static_cast<unsigned char>(c))) return NumberTok(t);
    if (c == '"' || c == '\'') {
      // A string ends at the next quote of the same kind and has no escapes. So "it's" is one
      // string, and a quote of the opening kind can never appear inside it.
      std::size_t end = s_.find(c, i_ + 1);
      if (end == std::string_view::npos) SyntaxError("Syntax error: unterminated string", t.pos);
      t.kind = Tok::String;
      t.text = std::string(s_.substr(i_ + 1, end - i_ - 1));
      i_ = end + 1;
      return t;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || DoubleByteAt(i_)) {
      // Names are letters, digits, "_" and double-byte (Hangul) characters: tables made by other
      // tools may have Korean field names.
      std::size_t j = i_;
      while (j < s_.size()) {
        if (DoubleByteAt(j))
          j += 2;
        else if (std::isalnum(static_cast<unsigned char>(s_[j])) || s_[j] == '_')
          ++j;
        else
          break;
      }
      t.kind = Tok::Ident;
      // Identifiers are upper-cased once here, so field, alias and function lookups compare upper
      // case and names are case-insensitive.
      t.text = UPPER(s_.substr(i_, j - i_));
      i_ = j;
      return t;
    }
    // Operators and punctuation; the forbidden ones are named so that the message says what was refused.
    auto two = [&](const char* op) { return s_.substr(i_, 2) == op; };
    // Two-character forms are tested before the single-character switch. So ":=" is refused before
    // ':' is looked at, and "->" is not split into a minus and a greater-than.
    if (two(":=")) SyntaxError("Assignment ':=' is not allowed in an expression", t.pos);
    if (two("->")) return Word(t, Tok::Arrow, "->", 2);
    if (two("==") || two("!=") || two("<>") || two("<=") || two(">=") || two("**")) {
      std::string op(s_.substr(i_, 2));
      // "**" becomes "^", so the parser sees one spelling of the power operator.
      if (op == "**") op = "^";
      return Word(t, Tok::Op, op, 2);
    }
    // Because these pairs are refused, a doubled sign such as "--1" must be written with a space,
    // "- -1", to mean negation twice.
    if (two("++") || two("--") || two("+=") || two("-=") || two("*=") || two("/=") || two("^=") || two("%="))
      SyntaxError("Assignment '" + std::string(s_.substr(i_, 2)) + "' is not allowed in an expression", t.pos);
    // SyntaxError never returns, so the refusing cases below do not fall through.
    switch (c) {
      case '+': case '-': case '*': case '/': case '%': case '^': case '=': case '<': case '>': case '$':
      case '!': case '#':
        return Word(t, Tok::Op, std::string(1, c), 1);
      case '(': return Word(t, Tok::LParen, "(", 1);
      case ')': return Word(t, Tok::RParen, ")", 1);
      case ',': return Word(t, Tok::Comma, ",", 1);
      case '&': SyntaxError("Macro operator '&' is not allowed in an expression", t.pos);
      case ':': SyntaxError("Object send ':' is not allowed in an expression", t.pos);
      case '{': case '}': SyntaxError("Code blocks and array literals are not allowed in an expression", t.pos);
      case '[': case ']': SyntaxError("'[' is not allowed in an expression", t.pos);
      case '@': SyntaxError("'@' is not allowed in an expression", t.pos);
      default: break;
    }
    SyntaxError(std::string("Syntax error: unexpected character '") + c + "'", t.pos);
  }

 private:
  // A double-byte character is a CP949 lead byte plus one more byte inside the text that meets the
  // trail bound. A lead byte that ends the text is therefore no name character.
  bool DoubleByteAt(std::size_t i) const {
    return i + 1 < s_.size() && kv::sys::IsCp949LeadByte(static_cast<unsigned char>(s_[i])) &&
           static_cast<unsigned char>(s_[i + 1]) >= 0x41;
  }
  // Fills the kind and text of a token whose pos is already set, and moves past len characters of
  // the source.
  Token Word(Token t, Tok k, std::string text, std::size_t len) {
    t.kind = k;
    t.text = std::move(text);
    i_ += len;
    return t;
  }
  // Reads digits, an optional point and more digits. "12.50" gives "12.50"; "1.AND.x" gives "1"
  // and leaves ".AND." for the next token; "1." at the end of the text is the number "1.".
  Token NumberTok(Token t) {
    std::size_t j = i_;
    while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
    // A point followed by a digit continues the number; "1.AND." style text keeps the operator.
    if (j < s_.size() && s_[j] == '.' && !(j + 1 < s_.size() && std::isalpha(static_cast<unsigned char>(s_[j + 1])))) {
      ++j;
      while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
    }
    t.kind = Tok::Number;
    t.text = std::string(s_.substr(i_, j - i_));
    i_ = j;
    // A letter or "_" straight after the digits, as in "12ab", is refused rather than lexed as a
    // number followed by a name.
    if (i_ < s_.size() && (std::isalpha(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
      SyntaxError("Syntax error: malformed number", t.pos);
    return t;
  }
  std::string_view s_;
  std::size_t i_ = 0;
};

// The text's shape sets the decimals. "12.50" has its point at 2, giving 2 integer digits and 2
// decimals. ".5" gives the minimum of 1 integer digit and 1 decimal. "1." gives 1 and 0. Text
// without a point takes DefaultIntWidth of its value.
Value NumberLiteral(const std::string& text) {
  std::size_t point = text.find('.');
  // VAL reads the digits whatever the locale, and keeps them when a double cannot hold them all.
  const Value n = VAL(text);
  if (point == std::string::npos) return n.Reshaped(DefaultIntWidth(n.Num()), 0);
  int dec = static_cast<int>(text.size() - point - 1);
  int intDigits = static_cast<int>(point);
  return n.Reshaped(intDigits < 1 ? 1 : intDigits, dec);
}

// --- parser -------------------------------------------------------------------------------------------

class Parser {
 public:
  // Reads the first token at once, so every parse function starts with cur_ on the token it must
  // look at.
  Parser(std::string_view text, TExprContext* ctx) : lex_(text), ctx_(ctx) { Advance(); }

  // The whole text must be one expression. An empty text fails at position 1, and a token left
  // over, such as the last ")" of "(a))", is reported at that token.
  NodePtr ParseAll() {
    if (cur_.kind == Tok::End) SyntaxError("Empty expression", 1);
    NodePtr n = ParseOr();
    if (cur_.kind != Tok::End) {
      if (cur_.kind == Tok::RParen) SyntaxError("Unbalanced parentheses: ')' without '('", cur_.pos);
      SyntaxError("Syntax error: unexpected '" + cur_.text + "' after the end of the expression", cur_.pos);
    }
    return n;
  }

 private:
  void Advance() { cur_ = lex_.Next(); }
  bool IsOp(const char* op) const { return cur_.kind == Tok::Op && cur_.text == op; }

  // Counts the nesting of the recursive paths: parentheses and call arguments come back through
  // ParseOr, while prefix operators and powers recurse on themselves. The destructor also runs
  // during unwinding, so the count stays right after an error.
  struct DepthGuard {
    explicit DepthGuard(Parser& p) : p_(p) {
      if (++p_.depth_ > kExprMaxDepth) SyntaxError("Expression too complex", p_.cur_.pos, EG_COMPLEXITY, 1450);
    }
    ~DepthGuard() { --p_.depth_; }
    Parser& p_;
  };

  // The operands of .OR. are .AND. chains, so "a .OR. b .AND. c" groups as a .OR. (b .AND. c).
  // BinaryType checks and types each pair as it is joined.
  NodePtr ParseOr() {
    DepthGuard g(*this);
    NodePtr l = ParseAnd();
    while (IsOp(".OR.")) {
      std::size_t pos = cur_.pos;
      Advance();
      NodePtr r = ParseAnd();
      char t = BinaryType(BinOp::Or, l->type, r->type, pos);
      l = Deep(std::make_unique<BinaryNode>(BinOp::Or, std::move(l), std::move(r), t, pos));
    }
    return l;
  }

  NodePtr ParseAnd() {
    NodePtr l = ParseNot();
    while (IsOp(".AND.")) {
      std::size_t pos = cur_.pos;
      Advance();
      NodePtr r = ParseNot();
      char t = BinaryType(BinOp::And, l->type, r->type, pos);
      l = Deep(std::make_unique<BinaryNode>(BinOp::And, std::move(l), std::move(r), t, pos));
    }
    return l;
  }

  // Prefix .NOT. and ! apply to a whole comparison, so ".NOT. a = b" means .NOT. (a = b). The
  // recursion lets them repeat, as in "!!x".
  NodePtr ParseNot() {
    if (IsOp(".NOT.") || IsOp("!")) {
      DepthGuard g(*this);
      std::size_t pos = cur_.pos;
      Advance();
      NodePtr a = ParseNot();
      char t = UnaryType(UnOp::Not, a->type, pos);
      return std::make_unique<UnaryNode>(UnOp::Not, std::move(a), t, pos);
    }
    return ParseRel();
  }

  // Comparisons chain left to right: "a < b = .T." is (a < b) = .T., type-checked like any other
  // pair. An operator that is no comparison ends the loop and is left to the caller.
  NodePtr ParseRel() {
    NodePtr l = ParseAdd();
    while (cur_.kind == Tok::Op) {
      BinOp op;
      const std::string& o = cur_.text;
      if (o == "=") op = BinOp::Eq;
      else if (o == "==") op = BinOp::ExactEq;
      else if (o == "!=" || o == "<>" || o == "#") op = BinOp::Ne;
      else if (o == "<") op = BinOp::Lt;
      else if (o == ">") op = BinOp::Gt;
      else if (o == "<=") op = BinOp::Le;
      else if (o == ">=") op = BinOp::Ge;
      else if (o == "$") op = BinOp::Contains;
      else break;
      std::size_t pos = cur_.pos;
      Advance();
      NodePtr r = ParseAdd();
      char t = BinaryType(op, l->type, r->type, pos);
      l = Deep(std::make_unique<BinaryNode>(op, std::move(l), std::move(r), t, pos));
    }
    return l;
  }

  // Left-associative: "10 - 3 - 2" builds (10 - 3) - 2, which is 5.
  NodePtr ParseAdd() {
    NodePtr l = ParseMul();
    while (IsOp("+") || IsOp("-")) {
      BinOp op = cur_.text == "+" ? BinOp::Add : BinOp::Sub;
      std::size_t pos = cur_.pos;
      Advance();
      NodePtr r = ParseMul();
      char t = BinaryType(op, l->type, r->type, pos);
      l = Deep(std::make_unique<BinaryNode>(op, std::move(l), std::move(r), t, pos));
    }
    return l;
  }

  NodePtr ParseMul() {
    NodePtr l = ParsePow();
    while (IsOp("*") || IsOp("/") || IsOp("%")) {
      BinOp op = cur_.text == "*" ? BinOp::Mul : cur_.text == "/" ? BinOp::Div : BinOp::Mod;
      std::size_t pos = cur_.pos;
      Advance();
      NodePtr r = ParsePow();
      char t = BinaryType(op, l->type, r->type, pos);
      l = Deep(std::make_unique<BinaryNode>(op, std::move(l), std::move(r), t, pos));
    }
    return l;
  }

  // Power is right-associative through the recursion on ParsePow, so "2^3^2" is 2^(3^2) = 512. Its
  // operands come from ParseUnary, so "-2^2" is (-2)^2 = 4.
  NodePtr ParsePow() {
    NodePtr l = ParseUnary();
    if (IsOp("^")) {
      DepthGuard g(*this);
      std::size_t pos = cur_.pos;
      Advance();
      NodePtr r = ParsePow();
      char t = BinaryType(BinOp::Pow, l->type, r->type, pos);
      return Deep(std::make_unique<BinaryNode>(BinOp::Pow, std::move(l), std::move(r), t, pos));
    }
    return l;
  }

  NodePtr ParseUnary() {
    if (IsOp("-") || IsOp("+")) {
      DepthGuard g(*this);
      UnOp op = cur_.text == "-" ? UnOp::Neg : UnOp::Plus;
      std::size_t pos = cur_.pos;
      Advance();
      NodePtr a = ParseUnary();
      char t = UnaryType(op, a->type, pos);
      // A signed number literal stays a literal with its written decimals.
      if (auto* c = dynamic_cast<ConstNode*>(a.get()); c && c->value.IsNum()) {
        // Unary plus returns the literal unchanged. Only a numeric constant is folded, so "-x" or
        // "-(1+2)" keeps a UnaryNode, while "-(5)" folds because the parentheses add no node.
        if (op == UnOp::Plus) return a;
        Value v = c->value;
        double d = -v.Num();
        // Negating 0 gives -0.0; the assignment turns it into plain 0.
        if (d == 0.0) d = 0.0;
        // The folded literal keeps its decimals, and its width counts the point only when there
        // are decimals.
        const int width = v.IntWidth() + (v.Dec() > 0 ? 1 : 0);
        // Digits a double does not hold stay with the literal, the sign put before them.
        const std::string& numeral = v.Numeral();
        // When the literal carries its own digit text, the sign is toggled in that text too: a
        // leading "-" is removed, otherwise one is put in front.
        if (!numeral.empty())
          return std::make_unique<ConstNode>(
              Value::NumWithNumeral(d, width, v.Dec(), numeral[0] == '-' ? numeral.substr(1) : "-" + numeral), pos);
        return std::make_unique<ConstNode>(Value::NumShaped(d, width, v.Dec()), pos);
      }
      return std::make_unique<UnaryNode>(op, std::move(a), t, pos);
    }
    return ParsePrimary();
  }

  // Parentheses return the inner node itself with no node of their own, so "(a)" and "a" build the
  // same tree.
  NodePtr ParsePrimary() {
    Token t = cur_;
    switch (t.kind) {
      case Tok::End:
        SyntaxError("Syntax error: the expression ends too early", t.pos);
      case Tok::Number:
        Advance();
        return std::make_unique<ConstNode>(NumberLiteral(t.text), t.pos);
      case Tok::String:
        Advance();
        return std::make_unique<ConstNode>(Value::Char(t.text), t.pos);
      case Tok::True:
      case Tok::False:
        Advance();
        return std::make_unique<ConstNode>(Value::Logical(t.kind == Tok::True), t.pos);
      case Tok::LParen: {
        Advance();
        NodePtr n = ParseOr();
        // A comma here means a list such as "(1, 2)", which the language does not have.
        if (cur_.kind == Tok::Comma) SyntaxError("Syntax error: ',' inside parentheses", cur_.pos);
        if (cur_.kind != Tok::RParen) SyntaxError("Unbalanced parentheses: '(' is not closed", t.pos);
        Advance();
        return n;
      }
      case Tok::Ident:
        return ParseName();
      case Tok::RParen:
        SyntaxError("Unbalanced parentheses: ')' without '('", t.pos);
      default:
        SyntaxError("Syntax error: unexpected '" + t.text + "'", t.pos);
    }
  }

  // An identifier is a call when "(" follows, an alias when "->" follows, and otherwise a field of
  // the current area.
  NodePtr ParseName() {
    Token name = cur_;
    Advance();
    if (cur_.kind == Tok::LParen) return ParseCall(name);
    if (cur_.kind == Tok::Arrow) {
      Advance();
      if (cur_.kind != Tok::Ident) SyntaxError("Syntax error: a field name must follow '->'", cur_.pos);
      Token field = cur_;
      Advance();
      if (cur_.kind == Tok::LParen || cur_.kind == Tok::Arrow)
        SyntaxError("Syntax error: only a field may follow '->'", cur_.pos);
      // M-> and MEMVAR-> are refused only after the field name was read, and the error points at
      // the alias.
      if (name.text == "M" || name.text == "MEMVAR")
        SyntaxError("Memory variables are not allowed in an expression", name.pos);
      // FIELD-> and _FIELD-> name the current area exactly as an unqualified name does, so
      // aliasPos is 0.
      if (name.text == "FIELD" || name.text == "_FIELD") return BindField("", field, 0);
      return BindField(name.text, field, name.pos);
    }
    return BindField("", name, 0);
  }

  // Fields are looked up at compile time, so a misspelt name fails here and not at the first
  // record. With no context, or an alias no area has, the error names the alias when one was
  // given, otherwise the field.
  NodePtr BindField(const std::string& alias, const Token& name, std::size_t aliasPos) {
    TRecordSource* src = nullptr;
    if (ctx_) src = alias.empty() ? ctx_->CurrentArea() : ctx_->AreaByAlias(alias);
    if (!src) {
      if (!alias.empty()) {
        KvError e(EG_NOALIAS, 1002, "Alias does not exist: " + alias, alias, "EXPR");
        e.position = aliasPos;
        throw e;
      }
      KvError e(EG_NOVAR, 1003, "Variable does not exist: " + name.text, name.text, "EXPR");
      e.position = name.pos;
      throw e;
    }
    int pos = src->FieldPos(name.text);
    if (pos <= 0) {
      KvError e(EG_NOVAR, 1003, "Variable does not exist: " + name.text, name.text, "EXPR");
      e.position = name.pos;
      throw e;
    }
    FieldInfo fi = src->FieldInfoAt(pos);
    char t = fi.type;
    // Numeric storage types collapse to 'N', and any letter outside C, N, D, L, M becomes 'U',
    // which leaves type checks to run time.
    if (t == 'F' || t == 'B' || t == 'I' || t == 'Y') t = 'N';
    if (t != 'C' && t != 'N' && t != 'D' && t != 'L' && t != 'M') t = 'U';
    // The node keeps the alias and the name, not the position found here.
    return std::make_unique<FieldNode>(alias, name.text, t, name.pos);
  }

  // Arguments are parsed before the function is looked up, so a syntax error inside them is
  // reported before an unknown function name.
  NodePtr ParseCall(const Token& name) {
    Advance();  // (
    std::vector<NodePtr> args;
    if (cur_.kind != Tok::RParen) {
      while (true) {
        // An empty slot, as in "F(,x)" or "F(x,)", is refused. "F()" skips this loop and is
        // checked against minArgs.
        if (cur_.kind == Tok::Comma || cur_.kind == Tok::RParen)
          SyntaxError("Syntax error: missing argument of " + name.text, cur_.pos);
        args.push_back(ParseOr());
        if (cur_.kind == Tok::Comma) {
          Advance();
          continue;
        }
        break;
      }
    }
    if (cur_.kind != Tok::RParen) {
      if (cur_.kind == Tok::End) SyntaxError("Unbalanced parentheses: '(' of " + name.text + " is not closed", name.pos);
      SyntaxError("Syntax error: unexpected '" + cur_.text + "' in the arguments of " + name.text, cur_.pos);
    }
    Advance();
    // "IF(" is taken as another spelling of IIF; later messages name IIF.
    std::string fname = name.text == "IF" ? "IIF" : name.text;
    const FuncDef* def = FindFunction(fname);
    if (!def) {
      KvError e(EG_NOFUNC, 1001, "Undefined function: " + name.text, name.text, "EXPR");
      e.position = name.pos;
      throw e;
    }
    int n = static_cast<int>(args.size());
    if (n < def->minArgs || n > def->maxArgs) {
      KvError e(EG_ARG, 1099, "Wrong number of arguments to " + fname, fname, "EXPR");
      e.position = name.pos;
      throw e;
    }
    std::vector<char> types;
    for (std::size_t i = 0; i < args.size(); ++i) {
      char want = def->argTypes[i];
      char have = args[i]->type;
      types.push_back(have);
      // An argument of unknown type 'U' passes and is left to run time. A memo goes where a
      // character argument is wanted, and '*' in the definition takes any type.
      bool ok = want == '*' || have == 'U' || have == want || (want == 'C' && have == 'M');
      if (!ok) {
        KvError e(EG_ARG, 1099,
                  "Argument error: argument " + std::to_string(i + 1) + " of " + fname + " must be of type " + want +
                      ", not " + have,
                  fname, "EXPR");
        e.position = args[i]->pos;
        throw e;
      }
    }
    // The result type comes from the definition's rule over the argument types. IIF gets its own
    // node, and its condition must be logical or unknown.
    char rt = def->resultType(types);
    if (fname == "IIF") {
      if (types[0] != 'L' && types[0] != 'U') {
        KvError e(EG_ARG, 1066, "Argument error: the condition of IIF must be logical", "IIF", "EXPR");
        e.position = args[0]->pos;
        throw e;
      }
      return std::make_unique<IifNode>(std::move(args[0]), std::move(args[1]), std::move(args[2]), rt, name.pos);
    }
    return std::make_unique<FuncCall>(def, std::move(args), rt, name.pos);
  }

  // A long chain of operators builds a deep tree even without parentheses; evaluation and clean-up
  // recurse through it, so its height is bounded like the nesting.
  static NodePtr Deep(NodePtr n) {
    // The check runs as each node is built, so the error points at the operator that made the tree
    // too tall.
    if (n->depth > kMaxTreeDepth) SyntaxError("Expression too complex", n->pos, EG_COMPLEXITY, 1450);
    return n;
  }

  Lexer lex_;
  TExprContext* ctx_;
  Token cur_;
  int depth_ = 0;
};

}  // namespace

// --- TExpr --------------------------------------------------------------------------------------------

TExpr::TExpr(TExpr&&) noexcept = default;
TExpr& TExpr::operator=(TExpr&&) noexcept = default;
TExpr::~TExpr() = default;

Value TExpr::Eval() const { return Eval(ctx_); }

// String comparisons use the mode fixed at compile time when one was given, otherwise SET EXACT as
// it stands at this evaluation.
Value TExpr::Eval(TExprContext* ctx) const {
  EvalState st;
  st.ctx = ctx;
  st.exact = exact_ ? *exact_ : Settings().exact;
  return root_->Eval(st);
}

// EvalLogical is tried first; when it answers true, the result is already in b. Otherwise the
// value is computed in full and must be logical. It always uses the context bound at compilation.
bool TExpr::EvalBool() const {
  EvalState st;
  st.ctx = ctx_;
  st.exact = exact_ ? *exact_ : Settings().exact;
  bool b = false;
  if (root_->EvalLogical(st, b)) return b;
  const Value v = root_->Eval(st);
  if (!v.IsLogical()) {
    KvError e(EG_DATATYPE, 1066, "The condition is not a logical expression", text_);
    e.args = {v};
    throw e;
  }
  return v.Bool();
}

// The parser throws before any TExpr exists, so a failed compile leaves nothing behind. The
// context is kept by pointer for Eval, so it has to outlive every evaluation.
TExpr CompileExpr(std::string_view text, TExprContext* ctx, const CompileOptions& options) {
  Parser p(text, ctx);
  TExpr e;
  e.root_ = p.ParseAll();
  e.type_ = e.root_->type;
  e.text_ = std::string(text);
  e.ctx_ = ctx;
  e.exact_ = options.exact;
  return e;
}

Value CompileBlock(std::string_view text, TExprContext* ctx, const CompileOptions& options) {
  // The tree sits in a shared_ptr the block captures, so every copy of the block shares one tree;
  // the block ignores its arguments.
  auto expr = std::make_shared<TExpr>(CompileExpr(text, ctx, options));
  return Value::Block([expr](const std::vector<Value>&) { return expr->Eval(); });
}

// Compiles with default options and catches only KvError; type is written only when the text
// compiles.
std::optional<KvError> CheckExpr(std::string_view text, TExprContext* ctx, char* type) {
  try {
    TExpr e = CompileExpr(text, ctx);
    if (type) *type = e.Type();
    return std::nullopt;
  } catch (const KvError& err) {
    return err;
  }
}

}  // namespace kv::xbase
