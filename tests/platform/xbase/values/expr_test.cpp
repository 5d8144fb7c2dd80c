// The expression compiler: syntax, precedence, binding to the work areas, result types, the closed
// function list, errors with their positions, the zero-division rule and the running total.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/sys/cp949.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/settings.h"
#include "stub_table.h"

namespace kv::xbase {
namespace {

// PEOPLE holds three records, the second deleted with an empty NAME and memo and OK false; CITY
// holds one record with RATE 1.5.
class Expr : public ::testing::Test {
 protected:
  void SetUp() override {
    people_.Add({Value::Char("KIM"), Value::Int(42), Value::Char("M"), Value::Logical(true), STOD_("19820304"),
                 Value::Memo("note one")});
    people_.Add({Value::Char(""), Value::Int(25), Value::Char("F"), Value::Logical(false), STOD_("20000101"),
                 Value::Memo("")}, /*deleted=*/true);
    people_.Add({Value::Char("LEE"), Value::Int(31), Value::Char("F"), Value::Logical(true), STOD_(""),
                 Value::Memo("")});
    other_.Add({Value::Char("SEOUL"), Value::Num(1.5, 1)});
  }
  static Value STOD_(const char* s);
  // Two work areas: PEOPLE (current) and CITY.
  struct Areas : TExprContext {
    // Null after areas_{}; each test that compiles against areas_ first sets areas_.t = this,
    // since both lookups read the tables through it.
    Expr* t;
    TRecordSource* CurrentArea() override { return &t->people_; }
    // The alias is uppercased first, so city->RATE binds; any other alias gives nullptr, which
    // compilation reports as EG_NOALIAS.
    TRecordSource* AreaByAlias(std::string_view a) override {
      std::string up = UPPER(a);
      if (up == "PEOPLE") return &t->people_;
      if (up == "CITY") return &t->other_;
      return nullptr;
    }
  };
  // Compiles and evaluates in one call, so fields read whatever record people_ is on at that
  // moment.
  Value Eval(const std::string& text) { return CompileExpr(text, &areas_).Eval(); }
  // CheckExpr reports the error without throwing; if the text compiles, the expectation fails and
  // a default KvError comes back, so the caller's own checks fail instead of reading an empty
  // optional.
  KvError CompileError(const std::string& text) {
    std::optional<KvError> e = CheckExpr(text, &areas_);
    EXPECT_TRUE(e.has_value()) << text;
    return e.value_or(KvError());
  }

  ScopedSettings restore_;
  test::StubTable people_{{{"NAME", 'C', 10, 0},
                           {"AGE", 'N', 3, 0},
                           {"SEX", 'C', 1, 0},
                           {"OK", 'L', 1, 0},
                           {"BORN", 'D', 8, 0},
                           {"NOTE", 'M', 10, 0}}};
  test::StubTable other_{{{"CITY", 'C', 8, 0}, {"RATE", 'N', 5, 1}}};
  Areas areas_{};
};

}  // namespace
}  // namespace kv::xbase

#include "platform/xbase/dates.h"

namespace kv::xbase {
namespace {

// Defined after dates.h is included; SetUp above calls STOD only through this wrapper.
Value Expr::STOD_(const char* s) { return STOD(s); }

TEST_F(Expr, TypicalFilterOverRecords) {
  areas_.t = this;
  TExpr f = CompileExpr("AGE > 30 .AND. SEX = \"M\" .AND. !EMPTY(NAME)", &areas_);
  EXPECT_EQ(f.Type(), 'L');
  // Record 1 (KIM, 42, M) passes; record 2 fails AGE > 30 at 25, and record 3 (LEE) is F.
  bool expected[] = {true, false, false};
  for (int r = 1; r <= 3; ++r) {
    people_.Go(r);
    EXPECT_EQ(f.EvalBool(), expected[r - 1]) << r;
  }
}

TEST_F(Expr, OperatorsPrecedenceAndSpelling) {
  areas_.t = this;
  struct Case {
    const char* text;
    const char* str;  // STR()/text of the result, or ".T."/".F."
  } cases[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"2 ^ 3 ^ 2", "512.00"},          // right-associative
      {"2 ** 3", "8.00"},
      {"-2 ^ 2", "4.00"},               // the sign binds first
      {"10 - 4 - 3", "3"},
      {"7 % 4 + 1", "4.00"},
      {"'ab' + \"cd\"", "abcd"},        // both quote kinds
      {"'ab  ' - 'cd'", "abcd  "},      // "-" moves the left text's trailing blanks to the end
      {".t. .and. .F.", ".F."},
      {".T. .or. .f.", ".T."},
      {".NOT. .F.", ".T."},
      {"!.F. .AND. .F.", ".F."},        // ! binds tighter than .AND.
      {"! 1 = 2", ".T."},               // ...but looser than comparisons
      {"1 < 2 .And. 2 <= 2 .aNd. 3 >= 2 .AND. 3 > 2 .AND. 1 != 2 .AND. 1 <> 2 .AND. 1 # 2", ".T."},
      {"IIF(AGE > 40, 'old', 'young')", "old"},
      {"IF(OK, 1, 2)", "1"},
      {"UPPER(name) + Lower('X')", "KIM       x"},
      {"CITY->CITY", "SEOUL   "},
      {"city->RATE * 2", "3.0"},
      {"FIELD->AGE", "42"},
      {"ctod('') = CtoD('  /  /  ')", ".T."},
      {"AllTrim(Str(AGE))", "42"},
      {"DTOC(BORN)", "03/04/82"},
      {"NOTE", "note one"},
      {"RECNO()", "1"},
      {"LASTREC() + RECCOUNT()", "6"},
      {"DELETED()", ".F."},
      {"AGE>1.AND.AGE<50", ".T."},     // a number ends before ".AND."
      {"AGE<>-99.99", ".T."},
      {".5 + 1", "1.5"},
  };
  // Numbers are compared through ALLTRIM(STR()), so the decimals of a result show: 2 ^ 3 ^ 2 is 2
  // ^ 9 = 512.00, -2 ^ 2 is (-2) ^ 2 = 4.00, and LASTREC() + RECCOUNT() is 3 + 3 with the deleted
  // record counted.
  for (const auto& c : cases) {
    Value v = Eval(c.text);
    std::string got = v.IsNum() ? ALLTRIM(STR(v)) : v.IsLogical() ? (v.Bool() ? ".T." : ".F.") : v.Str();
    EXPECT_EQ(got, c.str) << c.text;
  }
}

TEST_F(Expr, CompiledTextAsABlock) {
  areas_.t = this;
  // The block looks up AGE on each Eval: 42 * 2 = 84 on record 1, 31 * 2 = 62 after moving to
  // record 3.
  Value block = CompileBlock("AGE * 2", &areas_);
  ASSERT_TRUE(block.IsBlock());
  EXPECT_EQ(block.Eval().Num(), 84);
  people_.Go(3);
  EXPECT_EQ(block.Eval().Num(), 62);
  EXPECT_THROW(Value::Int(1).Eval(), KvError);  // evaluating a non-block
}

TEST_F(Expr, ResultTypeIsKnownAfterCompilation) {
  areas_.t = this;
  struct Case {
    const char* text;
    char type;
  } cases[] = {
      {"NAME", 'C'}, {"AGE + 1", 'N'}, {"BORN + 1", 'D'}, {"BORN - BORN", 'N'}, {"OK", 'L'},
      {"NOTE", 'M'}, {"NOTE + 'x'", 'C'}, {"AGE > 1", 'L'}, {"DTOS(BORN)", 'C'}, {"CTOD('01/01/2000')", 'D'},
      {"IIF(OK, 1, 2)", 'N'}, {"IIF(OK, 1, 'x')", 'U'}, {"MAX(BORN, BORN)", 'D'}, {"CITY->RATE", 'N'},
  };
  // Types are fixed at compilation; an IIF whose branches differ gives 'U', and adding text to a
  // memo gives 'C'.
  for (const auto& c : cases) EXPECT_EQ(CompileExpr(c.text, &areas_).Type(), c.type) << c.text;
}

TEST_F(Expr, BadTextIsAnErrorNamingTheProblemAndItsPosition) {
  areas_.t = this;
  struct Case {
    const char* text;
    int genCode;
    size_t position;
    const char* says;
  } cases[] = {
      {"(AGE > 30", EG_SYNTAX, 1, "Unbalanced"},
      {"AGE > 30)", EG_SYNTAX, 9, "Unbalanced"},
      {"UPPER(NAME", EG_SYNTAX, 1, "not closed"},
      {"FOO(1)", EG_NOFUNC, 1, "FOO"},
      {"NOSUCH > 1", EG_NOVAR, 1, "NOSUCH"},
      {"AGE > 1 .AND. X->NAME = ''", EG_NOALIAS, 15, "X"},
      {"AGE := 1", EG_SYNTAX, 5, ":="},
      {"&cMacro", EG_SYNTAX, 1, "&"},
      {"oWnd:Close()", EG_SYNTAX, 5, "send"},
      {"AGE > 30 NAME", EG_SYNTAX, 10, "NAME"},
      {"\"A\" + 1", EG_ARG, 5, "+"},
      {"AGE + NAME", EG_ARG, 5, "+"},
      {"OK .AND. AGE", EG_ARG, 4, ".AND."},
      {"SUBSTR(AGE, 1)", EG_ARG, 8, "SUBSTR"},
      {"SUBSTR('x')", EG_ARG, 1, "SUBSTR"},
      {"'abc", EG_SYNTAX, 1, "unterminated"},
      {"", EG_SYNTAX, 1, "Empty"},
      {"AGE >", EG_SYNTAX, 6, "ends too early"},
      {"M->X", EG_SYNTAX, 1, "Memory variables"},
      {"{|| 1}", EG_SYNTAX, 1, "blocks"},
      {"AGE++", EG_SYNTAX, 4, "++"},
      {"MEMOREAD('/etc/passwd')", EG_NOFUNC, 1, "MEMOREAD"},
  };
  // Each bad text must give the expected code, a 1-based position and a message naming the
  // problem; "AGE >" reports position 6, one past its five characters, and the X alias sits at
  // character 15.
  for (const auto& c : cases) {
    KvError e = CompileError(c.text);
    EXPECT_EQ(e.genCode, c.genCode) << c.text << ": " << e.what();
    EXPECT_EQ(e.position, c.position) << c.text << ": " << e.what();
    EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.text << ": " << e.what();
  }
}

TEST_F(Expr, DeepNestingIsRefusedNotACrash) {
  areas_.t = this;
  std::string deep(5000, '(');
  // 5000 nested parentheses exceed the depth limit, while 50 compile and, with no field names,
  // need no context.
  KvError e = CompileError(deep + "1" + std::string(5000, ')'));
  EXPECT_EQ(e.genCode, EG_COMPLEXITY);
  EXPECT_EQ(CompileExpr(std::string(50, '(') + "1" + std::string(50, ')'), nullptr).Eval().Num(), 1);
  // A long operator chain without parentheses is just as deep a tree.
  std::string chain = "1";
  // 20000 additions without parentheses are refused the same way; 500 are accepted and sum to 1 +
  // 500 = 501.
  for (int i = 0; i < 20000; ++i) chain += "+1";
  EXPECT_EQ(CompileError(chain).genCode, EG_COMPLEXITY);
  std::string shortChain = "1";
  for (int i = 0; i < 500; ++i) shortChain += "+1";
  EXPECT_EQ(CompileExpr(shortChain, nullptr).Eval().Num(), 501);
}

TEST_F(Expr, FieldsAtEofGiveEmptyValues) {
  areas_.t = this;
  // With three records, position 4 is the phantom record; STR of the N(3) zero keeps the field
  // width, "  0".
  people_.Go(4);  // past the last record: the phantom record
  EXPECT_EQ(Eval("NAME").Str(), std::string(10, ' '));
  EXPECT_EQ(STR(Eval("AGE")), "  0");
  EXPECT_TRUE(Eval("EMPTY(BORN) .AND. !OK .AND. EMPTY(NOTE)").Bool());
}

TEST_F(Expr, UnqualifiedNamesFollowTheCurrentAreaAtEvaluation) {
  areas_.t = this;
  struct Swap : TExprContext {
    TRecordSource* cur;
    TRecordSource* CurrentArea() override { return cur; }
    TRecordSource* AreaByAlias(std::string_view) override { return nullptr; }
  } ctx;
  ctx.cur = &people_;
  // The text is compiled once; NAME is looked up in whatever CurrentArea returns at each Eval.
  TExpr e = CompileExpr("NAME", &ctx);
  EXPECT_EQ(e.Eval().Str(), "KIM       ");
  test::StubTable source{{{"X", 'N', 2, 0}, {"NAME", 'C', 4, 0}}};
  source.Add({Value::Int(1), Value::Char("PARK")});
  ctx.cur = &source;  // the same text in another area (APPEND FROM evaluates in the source)
  EXPECT_EQ(e.Eval().Str(), "PARK");
  // An area object reopened on another structure: the cached position must not name another field.
  test::StubTable reordered{{{"NAME", 'C', 3, 0}, {"X", 'N', 2, 0}}};
  reordered.Add({Value::Char("CHO"), Value::Int(1)});
  // Move-assigning keeps the object's address but puts NAME first; Eval must find NAME again
  // instead of reusing its old place, giving CHO.
  source = std::move(reordered);  // the same object as before, NAME now first
  EXPECT_EQ(e.Eval().Str(), "CHO");
  ctx.cur = &source;
  test::StubTable without{{{"X", 'N', 2, 0}}};
  without.Add({Value::Int(1)});
  // An area without NAME makes the same expression fail at evaluation.
  ctx.cur = &without;
  EXPECT_THROW(e.Eval(), KvError);
}

TEST_F(Expr, KoreanFieldNames) {
  using kv::sys::KO;
  test::StubTable t{{{KO("이름"), 'C', 6, 0}, {KO("나이2"), 'N', 3, 0}}};
  t.Add({Value::Char(KO("홍길동")), Value::Int(40)});
  // Non-ASCII field names bind like any others, and an unknown one is named in the error message.
  TSingleAreaContext ctx(&t, "T");
  EXPECT_TRUE(CompileExpr(KO("나이2") + " > 30 .AND. " + KO("이름") + " = '" + KO("홍") + "'", &ctx).EvalBool());
  KvError e = CheckExpr(KO("주소") + " = 'x'", &ctx).value_or(KvError());
  EXPECT_EQ(e.genCode, EG_NOVAR);
  EXPECT_NE(std::string(e.what()).find(KO("주소")), std::string::npos);
}

TEST_F(Expr, RunTimeTypeErrorsAreErrorObjects) {
  areas_.t = this;
  TExpr e = CompileExpr("IIF(OK, 1, 'x') + 1", &areas_);
  // On record 1 OK is true, so 1 + 1 = 2; on record 2 OK is false and 'x' + 1 raises EG_ARG for
  // the + operator.
  EXPECT_EQ(e.Eval().Num(), 2);
  people_.Go(2);
  try {
    e.Eval();
    FAIL() << "no error";
  } catch (const KvError& err) {
    EXPECT_EQ(err.genCode, EG_ARG);
    EXPECT_EQ(err.subCode, 1081);
    EXPECT_EQ(err.operation, "+");
  }
  EXPECT_THROW(CompileExpr("AGE", &areas_).EvalBool(), KvError);  // a condition must be logical
  // Only substitutable errors go to the handler's hook; the rest reach the nearest catch untouched.
  int asked = 0;
  // The hook would answer 0, yet the type error above is not substitutable, so it throws without
  // the hook being asked.
  ScopedErrorHandler h([&](const KvError&) -> std::optional<Value> {
    ++asked;
    return Value::Int(0);
  });
  EXPECT_THROW(e.Eval(), KvError);
  EXPECT_EQ(asked, 0);
  // A defaultable error (a refused open) is offered to the hook, which settles it.
  KvError refused(EG_OPEN, 1001, "Open error", "USE", "DBFCDX");
  refused.osCode = 32;
  refused.canDefault = true;
  // RaiseError offers a canDefault error to the hook and returns the hook's 0; ThrowError throws
  // it without asking.
  EXPECT_EQ(RaiseError(refused).Num(), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_THROW(ThrowError(refused), KvError);
  EXPECT_EQ(asked, 1);
}

TEST_F(Expr, DivisionByZeroYieldsZeroThroughTheHandler) {
  areas_.t = this;
  // With no handler installed, division by zero yields 0, and MOD or % by zero does too.
  EXPECT_EQ(STR(Eval("AGE / 0")), "         0.00");
  EXPECT_EQ(Eval("MOD(AGE, 0) + AGE % 0").Num(), 0);
  // A handler that refuses (a check that wants the error) sees the error object.
  int seen = 0;
  {
    // Returning nullopt refuses substitution, so the division is thrown; the hook still sees
    // EG_ZERODIV, the / operation and canSubstitute.
    ScopedErrorHandler h([&](const KvError& e) -> std::optional<Value> {
      ++seen;
      EXPECT_EQ(e.genCode, EG_ZERODIV);
      EXPECT_EQ(e.operation, "/");
      EXPECT_TRUE(e.canSubstitute);
      return std::nullopt;
    });
    EXPECT_THROW(Eval("AGE / (AGE - AGE)"), KvError);
    // A handler that answers with another value.
  }
  EXPECT_EQ(seen, 1);
  {
    ScopedErrorHandler h([](const KvError&) -> std::optional<Value> { return Value::Int(99); });
    // The handler's 99 replaces the result both in expressions and in KvDiv; once it leaves scope,
    // KvDiv falls back to 0, as do KvLog(0) and KvSqrt(-4).
    EXPECT_EQ(Eval("1 / 0").Num(), 99);
    EXPECT_EQ(KvDiv(1, 0), 99);
  }
  EXPECT_EQ(KvDiv(1, 0), 0);
  EXPECT_EQ(KvDiv(1, 4), 0.25);
  EXPECT_EQ(KvLog(0), 0);
  EXPECT_EQ(KvSqrt(-4), 0);
  EXPECT_EQ(KvSqrt(16), 4);
}

TEST_F(Expr, UnsafeFunctionsAreNotOffered) {
  // Each offered name is compared with every banned name, and the list must still hold more than
  // 50 functions.
  for (const std::string& name : ExprFunctionNames()) {
    for (const char* banned : {"MEMOREAD", "MEMOWRIT", "FOPEN", "FILE", "RUN", "EVAL", "TYPE", "SET", "ERASE", "DBEVAL"})
      EXPECT_NE(name, banned);
  }
  EXPECT_GT(ExprFunctionNames().size(), 50u);
}

TEST_F(Expr, RunningTotalCountsEachRecordOnce) {
  areas_.t = this;
  // ACUM adds a record's value only when its record number is above the last one added: 42, 42 +
  // 25 = 67 (deleted record 2 counts), then 67 + 31 = 98.
  TExpr acum = CompileExpr("ACUM(AGE)", &areas_);
  EXPECT_EQ(Eval("RESETACUM()").Num(), 0);
  double expected[] = {42, 67, 98};
  for (int r = 1; r <= 3; ++r) {
    people_.Go(r);
    EXPECT_EQ(acum.Eval().Num(), expected[r - 1]);
    EXPECT_EQ(acum.Eval().Num(), expected[r - 1]);  // a second pass over the same record adds nothing
  }
  people_.Go(1);
  EXPECT_EQ(acum.Eval().Num(), 98);  // a lower record number adds nothing either
  // After ResetAcum, record 1 starts the total again at 42.
  ResetAcum();
  EXPECT_EQ(acum.Eval().Num(), 42);
}

TEST_F(Expr, ErrorsLeaveLongInputsBounded) {
  areas_.t = this;
  // Each size near a billion is refused with an error instead of building the result; 1000 copies
  // of 'ab' are still built, 2000 characters.
  EXPECT_THROW(Eval("REPLICATE('x', 1000000000)"), KvError);
  EXPECT_THROW(Eval("SPACE(1000000000)"), KvError);
  EXPECT_THROW(Eval("STR(1, 1000000000)"), KvError);
  EXPECT_EQ(Eval("LEN(REPLICATE('ab', 1000))").Num(), 2000);
}

}  // namespace
}  // namespace kv::xbase
