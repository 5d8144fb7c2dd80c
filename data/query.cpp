// The query builder's work without windows (see query.h).
#include "data/query.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "common/reason_text.h"
#include "data/shared_use.h"
#include "data/table_alerts.h"
#include "data/ops/tableops.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/file_replace.h"
#include "platform/xbase/kept_digits.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"

namespace kv::data {
namespace {

namespace w = kv::win;
namespace x = kv::xbase;
using kv::common::SETLANG;
using x::Value;

// A memo value is reported as 'C', so an expression giving a memo passes a check for character
// type.
char TypeOf(const Value& v) {
  const char t = v.TypeLetter();
  return t == 'M' ? 'C' : t;
}

// The value as a literal between quotes that can not end inside it.
std::optional<std::string> Quoted(const std::string& s) {
  // Double quotes come first, single quotes if the value holds a double quote; a value holding
  // both gets no literal, and callers refuse it. Example: He said "hi" becomes 'He said "hi"'.
  if (s.find('"') == std::string::npos) return "\"" + s + "\"";
  if (s.find('\'') == std::string::npos) return "'" + s + "'";
  return std::nullopt;
}

std::string BaseName(const std::string& path) {
  // Both slash kinds count as separators; a path with neither is its own base name.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string>& History() {
  // A function-local static list, newest first, since EXPRHISTORYADD inserts at the front.
  static std::vector<std::string> h;
  return h;
}

// The query file open alone under its alias, closed (and the area selected before selected again) when
// the object goes.
class TQueryFileUse {
 public:
  // The selected area is saved before the open so the destructor can select it again; the work
  // area is looked up by its alias only when the open succeeded.
  explicit TQueryFileUse(const std::string& file) : before_(x::WorkAreas().Selected()) {
    opened_ = NETUSE(file + " ALIAS _DBQ_F", true);
    if (opened_) wa_ = x::WorkAreas().ByAlias("_DBQ_F");
  }
  // Close errors are swallowed because a destructor must not throw; the earlier area is selected
  // again either way.
  ~TQueryFileUse() {
    if (wa_) {
      try {
        wa_->Close();
      } catch (const x::KvError&) {
      }
    }
    x::WorkAreas().Select(before_);
  }
  TQueryFileUse(const TQueryFileUse&) = delete;
  TQueryFileUse& operator=(const TQueryFileUse&) = delete;
  bool Opened() const { return opened_ && wa_; }
  // Dereferences wa_, so it holds only after Opened() is true; each caller here checks Opened()
  // first. The three fields must exist, and other fields are allowed.
  bool IsQueryFile() const {
    return wa_->FieldPos("FILENAME") > 0 && wa_->FieldPos("DESC") > 0 && wa_->FieldPos("EXPR") > 0;
  }
  x::TWorkArea& Area() { return *wa_; }

 private:
  int before_;
  bool opened_ = false;
  x::TWorkArea* wa_ = nullptr;
};

TQueryFileResult Status(TQueryFileStatus s) {
  TQueryFileResult r;
  r.status = s;
  return r;
}

// Four C strings per entry: the name with its parentheses, the parameter names, and the Korean and
// English descriptions.
struct TFuncDef {
  const char *name, *params, *kor, *eng;
};
// The functions of the expression language, with what they do and their parameters.
const TFuncDef kFuncs[] = {
    {"ABS()", "nNumber", "절대값", "Absolute value"},
    {"ACUM()", "nNumber", "누적 합계", "Running total"},
    {"ALLTRIM()", "cText", "앞뒤 공백 제거", "Text without leading and trailing blanks"},
    {"ASC()", "cText", "첫 문자의 코드", "Code of the first character"},
    {"AT()", "cSearch, cText", "문자열의 위치", "Position of a text in another"},
    {"CDOW()", "dDate", "요일 이름", "Name of the weekday"},
    {"CHR()", "nCode", "코드의 문자", "Character of a code"},
    {"CMONTH()", "dDate", "월 이름", "Name of the month"},
    {"CTOD()", "cDate", "문자를 날짜로", "Text to date"},
    {"DATE()", "", "오늘 날짜", "Today's date"},
    {"DAY()", "dDate", "일", "Day of the month"},
    {"DELETED()", "", "삭제 표시 여부", "Whether the record is marked deleted"},
    {"DOW()", "dDate", "요일 번호", "Number of the weekday"},
    {"DTOC()", "dDate", "날짜를 문자로", "Date to text"},
    {"DTOS()", "dDate", "날짜를 YYYYMMDD로", "Date to YYYYMMDD"},
    {"EMPTY()", "xValue", "빈 값 여부", "Whether a value is empty"},
    {"EXP()", "nNumber", "지수 함수", "Exponential"},
    {"IIF()", "lCondition, xTrue, xFalse", "조건에 따른 값", "Value by a condition"},
    {"INT()", "nNumber", "정수 부분", "Integer part"},
    {"ISALPHA()", "cText", "첫 문자가 영문자인가", "Whether the first character is a letter"},
    {"ISDIGIT()", "cText", "첫 문자가 숫자인가", "Whether the first character is a digit"},
    {"ISLOWER()", "cText", "첫 문자가 소문자인가", "Whether the first character is lower case"},
    {"ISUPPER()", "cText", "첫 문자가 대문자인가", "Whether the first character is upper case"},
    {"LASTREC()", "", "레코드 수", "Number of records"},
    {"LEFT()", "cText, nCount", "왼쪽 문자열", "Leftmost characters"},
    {"LEN()", "xValue", "길이", "Length"},
    {"LOG()", "nNumber", "자연 로그", "Natural logarithm"},
    {"LOWER()", "cText", "소문자로", "Text in lower case"},
    {"LTRIM()", "cText", "앞 공백 제거", "Text without leading blanks"},
    {"MAX()", "xValue1, xValue2", "큰 값", "Larger value"},
    {"MIN()", "xValue1, xValue2", "작은 값", "Smaller value"},
    {"MOD()", "nNumber, nDivisor", "나머지", "Remainder"},
    {"MONTH()", "dDate", "월", "Month"},
    {"PADC()", "xValue, nLength, cFill", "가운데 맞춤", "Centred in a length"},
    {"PADL()", "xValue, nLength, cFill", "오른쪽 맞춤", "Right-aligned in a length"},
    {"PADR()", "xValue, nLength, cFill", "왼쪽 맞춤", "Left-aligned in a length"},
    {"RAT()", "cSearch, cText", "문자열의 마지막 위치", "Last position of a text in another"},
    {"RECCOUNT()", "", "레코드 수", "Number of records"},
    {"RECNO()", "", "레코드 번호", "Record number"},
    {"REPLICATE()", "cText, nCount", "문자열 반복", "Text repeated"},
    {"RESETACUM()", "", "누적 합계 초기화", "Running total back to 0"},
    {"RIGHT()", "cText, nCount", "오른쪽 문자열", "Rightmost characters"},
    {"ROUND()", "nNumber, nDecimals", "반올림", "Rounded number"},
    {"RTRIM()", "cText", "뒤 공백 제거", "Text without trailing blanks"},
    {"SECONDS()", "", "자정부터의 초", "Seconds since midnight"},
    {"SPACE()", "nCount", "공백 문자열", "Blanks"},
    {"SQRT()", "nNumber", "제곱근", "Square root"},
    {"STOD()", "cYYYYMMDD", "YYYYMMDD를 날짜로", "YYYYMMDD to date"},
    {"STR()", "nNumber, nLength, nDecimals", "숫자를 문자로", "Number to text"},
    {"STRTRAN()", "cText, cSearch, cReplace", "문자열 바꾸기", "Text with a part replaced"},
    {"STRZERO()", "nNumber, nLength, nDecimals", "0으로 채운 숫자 문자", "Number to text with leading zeros"},
    {"STUFF()", "cText, nStart, nDelete, cInsert", "문자열 끼워넣기", "Text with a part put in"},
    {"SUBSTR()", "cText, nStart, nCount", "부분 문자열", "Part of a text"},
    {"TRANSFORM()", "xValue, cPicture", "서식 문자열", "Value formatted by a picture"},
    {"TRIM()", "cText", "뒤 공백 제거", "Text without trailing blanks"},
    {"UPPER()", "cText", "대문자로", "Text in upper case"},
    {"VAL()", "cText", "문자를 숫자로", "Text to number"},
    {"YEAR()", "dDate", "연도", "Year"},
};

}  // namespace

// --- the expression check --------------------------------------------------------------------------------

TExprCheck CHECKEXPRESSION(const std::string& cText, const std::string& cType, x::TWorkArea* wa) {
  // A blank expression counts as valid, since there is nothing to check.
  if (x::ALLTRIM(cText).empty()) return TExprCheck::Valid;
  Value v;
  try {
    if (wa && wa->Used()) {
      // Evaluated on the current record of the area, so an expression that compiles but fails on
      // that record is Invalid too.
      v = wa->Compile(cText).Eval();
    } else {
      v = x::CompileExpr(cText, &x::WorkAreas(), x::CompileOptions{false}).Eval();
    }
  } catch (const x::KvError&) {
    return TExprCheck::Invalid;
  }
  // Only the first letter of the upper-cased type is compared. Example: cType "l" with a logical
  // value is Valid, while a number gives WrongType; an empty cType skips the type check.
  if (!cType.empty() && TypeOf(v) != x::UPPER(cType).front()) return TExprCheck::WrongType;
  return TExprCheck::Valid;
}

bool CHKEXPR(const std::string& cText, bool lShow, const std::string& cType, x::TWorkArea* wa) {
  const TExprCheck c = CHECKEXPRESSION(cText, cType, wa);
  // A wrong type always shows its box, whatever lShow is; valid and invalid results show only with
  // lShow.
  if (c == TExprCheck::WrongType) {
    w::MessageBox(0, SETLANG("올바른 표현값 형태: ", "The expression should return a value of type") + "[" + x::UPPER(cType) + "]",
                  SETLANG("표현식 오류", "Expression Error"), w::MB_OK | w::MB_ICONEXCLAMATION);
    return false;
  }
  if (lShow) MOMENT(c == TExprCheck::Valid ? SETLANG("표현식 맞음", "Correct expression") : SETLANG("표현식 오류", "Incorrect expression"));
  return c == TExprCheck::Valid;
}

// Evaluates the expression on every record, stopping at the first that fails, and answers that
// record's number with the error; 0 means the expression did not compile. Both the filter and the
// current record are restored afterwards.
std::optional<TExprFailure> EXPRFAILURE(x::TWorkArea& wa, const std::string& cText, const std::string& cType) {
  if (!wa.Used() || x::ALLTRIM(cText).empty()) return std::nullopt;
  const std::string filter = wa.FilterText();
  const int64_t rec = wa.RecNo();
  std::optional<TExprFailure> failed;
  try {
    const x::TExpr e = wa.Compile(cText);
    const bool logical = x::UPPER(cType) == "L";
    // The filter is cleared so that records it hides are evaluated too.
    wa.SetFilter("");
    for (wa.GoTop(); !wa.Eof() && !failed; wa.Skip(1)) {
      try {
        // For a logical type EvalBool is used, so a record where the value is not logical also
        // counts as a failure.
        if (logical) e.EvalBool();
        else e.Eval();
      } catch (const x::KvError& err) {
        failed = TExprFailure{wa.RecNo(), err};
      }
    }
  } catch (const x::KvError& err) {
    failed = TExprFailure{0, err};  // it does not compile: on no record
  }
  try {
    wa.SetFilter(filter);
  } catch (const x::KvError&) {
    // The filter was set from this text before: it compiles again.
  }
  wa.GoTo(rec);
  return failed;
}

namespace {

// The reasons the expression runtime gives (the whole text), and their Korean.
const kv::common::TReasonBook& ExprReasons() {
  static const kv::common::TReasonBook book = {
      {R"(The condition is not a logical expression)", "조건이 논리식이 아닙니다"},
      {R"(Filter is not a logical expression)", "필터가 논리식이 아닙니다"},
      {R"(Argument error: the condition of IIF must be logical)", "인수 오류: IIF의 조건은 논리값이어야 합니다"},
      {R"(Argument error: incompatible types (\S+) (.+) (\S+))", "인수 오류: {1} {2} {3}은(는) 형이 맞지 않습니다"},
      {R"(Argument error: \.NOT\. of type (\S+))", "인수 오류: {1}형에는 .NOT.을 쓸 수 없습니다"},
      {R"(Argument error: sign of type (\S+))", "인수 오류: {1}형에는 부호를 붙일 수 없습니다"},
      {R"(Argument error: argument (\d+) of (.+) must be of type (\S+), not (\S+))",
       "인수 오류: {2}의 {1}번째 인수는 {4}형이 아니라 {3}형이어야 합니다"},
      {R"(Argument error: width or decimals out of range)", "인수 오류: 길이나 소수 자릿수가 범위를 벗어났습니다"},
      {R"(Argument error: not an array)", "인수 오류: 배열이 아닙니다"},
      {R"(Argument error)", "인수 오류"},
      {R"(Wrong number of arguments to (.+))", "{1}의 인수 개수가 맞지 않습니다"},
      {R"(Undefined function: (.+))", "정의되지 않은 함수: {1}"},
      {R"(Variable does not exist: (.+))", "없는 변수: {1}"},
      {R"(Alias does not exist: (.+))", "없는 별칭: {1}"},
      {R"(Zero divisor)", "0으로 나누었습니다"},
      {R"(String overflow)", "문자열이 너무 깁니다"},
      {R"(Data type error: (.+))", "데이터 형 오류: {1}"},
      {R"(Data width error: (.+))", "데이터 폭 오류: {1}"},
      {R"(Work area not in use)", "사용 중인 작업 영역이 아닙니다"},
      {R"(Expression too complex)", "표현식이 너무 복잡합니다"},
      {R"(Empty expression)", "표현식이 비어 있습니다"},
      {R"(Syntax error: unexpected '(.+)' after the end of the expression)", "구문 오류: 표현식이 끝난 뒤에 '{1}'이(가) 있습니다"},
      {R"(Syntax error: unexpected '(.+)' in the arguments of (.+))", "구문 오류: {2}의 인수에 뜻밖의 '{1}'이(가) 있습니다"},
      {R"(Syntax error: unexpected character '(.+)')", "구문 오류: 쓸 수 없는 문자 '{1}'"},
      {R"(Syntax error: unexpected '(.+)')", "구문 오류: 뜻밖의 '{1}'"},
      {R"(Syntax error: unterminated string)", "구문 오류: 문자열이 닫히지 않았습니다"},
      {R"(Syntax error: malformed number)", "구문 오류: 잘못된 숫자입니다"},
      {R"(Syntax error: the expression ends too early)", "구문 오류: 표현식이 너무 일찍 끝납니다"},
      {R"(Syntax error: ',' inside parentheses)", "구문 오류: 괄호 안에 ','가 있습니다"},
      {R"(Syntax error: a field name must follow '->')", "구문 오류: '->' 뒤에는 필드 이름이 와야 합니다"},
      {R"(Syntax error: only a field may follow '->')", "구문 오류: '->' 뒤에는 필드만 올 수 있습니다"},
      {R"(Syntax error: missing argument of (.+))", "구문 오류: {1}의 인수가 빠졌습니다"},
      {R"(Unbalanced parentheses: '\(' of (.+) is not closed)", "괄호 짝이 맞지 않습니다: {1}의 '('가 닫히지 않았습니다"},
      {R"(Unbalanced parentheses: '\(' is not closed)", "괄호 짝이 맞지 않습니다: '('가 닫히지 않았습니다"},
      {R"(Unbalanced parentheses: '\)' without '\(')", "괄호 짝이 맞지 않습니다: '(' 없이 ')'가 있습니다"},
      {R"(Assignment '(.+)' is not allowed in an expression)", "표현식에는 대입 '{1}'을(를) 쓸 수 없습니다"},
      {R"(Macro operator '&' is not allowed in an expression)", "표현식에는 매크로 연산자 '&'를 쓸 수 없습니다"},
      {R"(Object send ':' is not allowed in an expression)", "표현식에는 객체 메시지 ':'를 쓸 수 없습니다"},
      {R"(Memory variables are not allowed in an expression)", "표현식에는 메모리 변수를 쓸 수 없습니다"},
      {R"(Code blocks and array literals are not allowed in an expression)", "표현식에는 코드 블록과 배열을 쓸 수 없습니다"},
  };
  return book;
}

// The name of a key type in the reasons the user reads.
std::string KeyTypeName(x::VType t) {
  // Any type outside the four, NIL for example, is named undefined.
  switch (t) {
    case x::VType::Char: return SETLANG("문자", "character");
    case x::VType::Num: return SETLANG("숫자", "numeric");
    case x::VType::Date: return SETLANG("날짜", "date");
    case x::VType::Logic: return SETLANG("논리", "logical");
    default: return SETLANG("정의되지 않음", "undefined");
  }
}

}  // namespace

std::optional<TExprFailure> KEYTYPEFAILURE(x::TWorkArea& wa, const std::string& cKey, const std::string& cFor) {
  if (!wa.Used() || x::ALLTRIM(cKey).empty()) return std::nullopt;
  const int64_t rec = wa.RecNo();
  std::optional<TExprFailure> failed;
  try {
    // Keys are compiled as the index compiles them; only one whose type is open can change it.
    const x::TExpr key = wa.Compile(cKey, std::nullopt);
    // A key whose compiled type is fixed (not 'U') can not change type, so there is nothing to
    // walk.
    if (key.Type() != 'U') return std::nullopt;
    std::optional<x::TExpr> cond;
    if (!x::ALLTRIM(cFor).empty()) cond.emplace(wa.Compile(cFor, false));
    // The reference type is the key's type on the current record, not on the first record walked.
    // Example: a date key on the current record and a character key on record 1 gives a failure at
    // record 1, "from date to character".
    const x::VType first = key.Eval().Type();
    // Every record in its place in the file, as the build reads them: filter, order and deleted marks aside.
    for (int64_t r = 1, last = wa.LastRec(); r <= last && !failed; ++r) {
      wa.GoTo(r);
      if (cond && !cond->EvalBool()) continue;
      const x::VType t = key.Eval().Type();
      if (t != first) {
        // One sentence per language, the two type names put in after it is picked.
        std::string why = SETLANG("색인 키의 형식이 %1에서 %2(으)로 바뀜", "the index key changes type from %1 to %2");
        // Both language variants hold %1 and %2, so each replace finds its marker.
        why.replace(why.find("%1"), 2, KeyTypeName(first));
        why.replace(why.find("%2"), 2, KeyTypeName(t));
        failed = TExprFailure{r, x::KvError(x::EG_DATATYPE, 0, why, {}, "INDEX")};
      }
    }
  } catch (const x::KvError&) {
    failed.reset();  // a key or condition that fails is the build's to tell
  }
  // The starting record is restored on every path after the walk.
  wa.GoTo(rec);
  return failed;
}

std::string EXPRFAILURETEXT(const std::string& cText, const TExprFailure& f) {
  // The runtime's description is translated through the reason book. The operation is added in
  // parentheses when it is not empty, differs from the expression and is not already in the
  // description. Example: "Zero divisor" with operation "/" gives "Zero divisor (/)".
  std::string reason = ExprReasons().Say(f.error.description);
  if (!f.error.operation.empty() && f.error.operation != cText &&
      f.error.description.find(f.error.operation) == std::string::npos)
    reason += " (" + f.error.operation + ")";
  // Record 0 means the expression did not compile; otherwise the record number is named, leading
  // the English sentence and preceding the other language's words.
  if (f.nRecord == 0) return x::ALLTRIM(cText) + "\r\n" + SETLANG("잘못된 표현식입니다.", "Not a valid expression") + ": " + reason;
  const std::string n = std::to_string(f.nRecord);
  return x::ALLTRIM(cText) + "\r\n" + (kv::common::NOW_LANG == kv::common::kLangEnglish ? "Fails on record " + n + ": "
                                                                                       : n + SETLANG("번 레코드에서 오류: ", "")) +
         reason;
}

void EXPRFAILUREBOX(const std::string& cText, const TExprFailure& f) {
  w::MessageBox(0, EXPRFAILURETEXT(cText, f), SETLANG("표현식 오류", "Expression Error"), w::MB_OK | w::MB_ICONEXCLAMATION);
}

// --- clauses ---------------------------------------------------------------------------------------------

std::vector<TComparison> QUERYCOMPARISONS() {
  // Pairs of a comparison code and its label; the English labels are padded to one width so they
  // line up in a list.
  return {{"==", SETLANG("== 정확히 일치     ", "== Exactly equal   ")},
          {"=", SETLANG("=  동일하다        ", "=  Equal           ")},
          {"<>", SETLANG("<> 같지않다        ", "<> Not equal       ")},
          {"<", SETLANG("<  작다            ", "<  Less than       ")},
          {">", SETLANG(">  크다            ", ">  Greater than    ")},
          {"<=", SETLANG("<= 작거나 같다     ", "<= Less or equal   ")},
          {">=", SETLANG(">= 크거나 같다     ", ">= Greater or equal")},
          {"()", SETLANG("() 문자열 포함     ", "() Contains        ")},
          {"$", SETLANG("$  문자열 포함     ", "$  Is contained in ")},
          {"\"", "\"" + SETLANG(" 공백 문자열     ", " Is empty (blank)")}};
}

// Number and date fields refuse the two containment codes; logical fields allow only ==, =, <> and
// the blank test; every other type allows every code.
bool QUERYCOMPARISONOK(char cFieldType, const std::string& cCode) {
  switch (cFieldType) {
    case 'N':
    case 'D': return cCode != "$" && cCode != "()";
    case 'L': return cCode == "==" || cCode == "=" || cCode == "<>" || cCode == "\"";
    default: return true;
  }
}

std::string QUERYCOMPARISONERROR() {
  return SETLANG("비교하려는 자료 형태가 틀립니다.", "Invalid comparison for selected data type.");
}
std::string QUERYERRORCAPTION() { return SETLANG("검색 오류", "Query Error"); }

std::string DATEMASKTEXT(const std::string& cTyped) {
  // The mask is the text of an empty date: blanks where the digits go, separators between.
  const std::string mask = x::DTOC(Value::Date(0));  // blanks where the digits go, the separators between
  std::string digits;
  for (const char c : cTyped)
    if (c >= '0' && c <= '9') digits.push_back(c);
  // Text that already has the mask's length, with every separator in its place, is taken as typed.
  const bool placed = cTyped.size() == mask.size() && [&] {
    for (std::size_t i = 0; i < mask.size(); ++i)
      if (mask[i] != ' ' && cTyped[i] != mask[i]) return false;
    return true;
  }();
  // Text without a digit is also returned unchanged.
  if (digits.empty() || placed) return cTyped;
  std::string out = mask;
  std::size_t k = 0;
  for (char& c : out)
    if (c == ' ' && k < digits.size()) c = digits[k++];
  // Digits fill the mask's blanks from the left; more digits than blanks leaves the typed text as
  // it was. Example: "1234" in the mask "  /  /  " gives "12/34/  ".
  return k < digits.size() ? cTyped : out;
}

// Answers the clause text, ending in a blank; a refusal answers an empty string and writes the
// reason to pError when one is given.
std::string QUERYCLAUSE(const TQueryField& f, const std::string& cCode, const std::string& cValue, std::string* pError) {
  auto refuse = [&](const std::string& why) {
    if (pError) *pError = why;
    return std::string();
  };
  if (!QUERYCOMPARISONOK(f.cType, cCode)) return refuse(QUERYCOMPARISONERROR());
  // The blank test ignores the value.
  if (cCode == "\"") return "empty(" + f.cName + ") ";
  const std::string bothQuotes =
      SETLANG("값에 \" 와 ' 를 함께 쓸 수 없습니다.", "A value can not hold both \" and '.");
  if (cCode == "()" || cCode == "$") {
    // For containment only the trailing blanks are cut. "()" becomes at(value, field) > 0, and "$"
    // becomes value $ field.
    const auto q = Quoted(x::TRIM(cValue));
    if (!q) return refuse(bothQuotes);
    return cCode == "()" ? "at(" + *q + ", " + f.cName + ") > 0 " : *q + " $ " + f.cName + " ";
  }
  std::string literal;
  switch (f.cType) {
    case 'N': {
      const std::string t = x::ALLTRIM(cValue);
      // An empty number compares against 0.
      if (t.empty()) {
        literal = "0";
        break;
      }
      char* end = nullptr;
      // strtod must take the whole trimmed text, so "12abc" is refused; the literal is the text
      // exactly as typed.
      std::strtod(t.c_str(), &end);
      if (end == t.c_str() || *end != '\0') return refuse(SETLANG("숫자가 아닙니다: ", "Not a number: ") + t);
      literal = t;
      break;
    }
    case 'D': {
      // CTOD gives Julian 0 for an empty date and for text it can not read; a refusal comes only
      // when the text holds a digit, so a blank or digit-free value compares against the empty
      // date.
      const Value d = x::CTOD(cValue);
      if (d.Julian() == 0 && !x::ALLTRIM(cValue).empty() && x::ALLTRIM(cValue).find_first_of("0123456789") != std::string::npos)
        return refuse(SETLANG("날짜가 아닙니다: ", "Not a date: ") + x::ALLTRIM(cValue));
      // The literal is written back through DTOC, so it follows the date format in force.
      literal = "ctod(\"" + x::DTOC(d) + "\")";
      break;
    }
    // Any value that, trimmed, starts with T in either case is .T.; anything else, an empty value
    // included, is .F.
    case 'L': literal = x::UPPER(x::ALLTRIM(cValue)).rfind("T", 0) == 0 ? ".T." : ".F."; break;
    default: {
      // Character values are padded to the field's length, so they compare against stored values
      // with their trailing blanks. Example: "ABC" in a 10-character field becomes "ABC" followed
      // by 7 blanks.
      const auto q = Quoted(x::PADR(cValue, f.nLen));
      if (!q) return refuse(bothQuotes);
      literal = *q;
    }
  }
  return f.cName + " " + cCode + " " + literal + " ";
}

void TQueryText::Append(const std::string& cPiece) {
  // A blank goes between pieces only when the text does not already end in one; the piece is also
  // kept so Undo can remove it.
  if (!cText_.empty() && cText_.back() != ' ') cText_ += ' ';
  cText_ += cPiece;
  aPieces_.push_back(cPiece);
}

void TQueryText::Undo() {
  if (aPieces_.empty()) return;
  const std::string piece = aPieces_.back();
  aPieces_.pop_back();
  // The last occurrence of the piece is erased, but the blank Append put before it stays. Example:
  // "A" then "B" gives "A B", and Undo leaves "A ". A piece no longer found in the text is popped
  // without changing the text.
  if (const size_t at = cText_.rfind(piece); at != std::string::npos) cText_.erase(at, piece.size());
}

void TQueryText::Set(const std::string& cText, bool lKeepUndo) {
  cText_ = cText;
  // With lKeepUndo the pieces stay, so Undo can still remove them from the new text wherever they
  // are found.
  if (!lKeepUndo) aPieces_.clear();
}

// --- query files -----------------------------------------------------------------------------------------

std::string QUERYFILENAME(const std::string& cFile) {
  // Only a dot in the base name counts, so a dot in a folder name still gets .DBQ added. Example:
  // "C:\q.d\X" becomes "C:\q.d\X.DBQ".
  return BaseName(cFile).find('.') == std::string::npos ? cFile + ".DBQ" : cFile;
}

TQueryFileResult QUERYSAVE(const std::string& cQueryFile, const std::string& cTableFile, const std::string& cDesc,
                           const std::string& cExpr, const std::function<int()>& pick) {
  const std::string expr = x::TRIM(cExpr);
  // The file's field holds 255 characters: a longer expression would be kept cut off.
  if (expr.size() > 255) return Status(TQueryFileStatus::TooLong);
  // A file that does not exist is created as a query file; an existing file that is not a DBF is
  // refused before any open.
  if (!std::filesystem::exists(cQueryFile)) {
    try {
      x::CR_QFILE(cQueryFile);
    } catch (const x::KvError& e) {
      DBFALERT(e);
      return Status(TQueryFileStatus::NotOpened);
    }
  } else if (!x::IS_DBF(cQueryFile)) {
    return Status(TQueryFileStatus::NotQueryFile);
  }
  TQueryFileUse use(cQueryFile);
  if (!use.Opened()) return Status(TQueryFileStatus::NotOpened);
  if (!use.IsQueryFile()) return Status(TQueryFileStatus::NotQueryFile);
  x::TWorkArea& q = use.Area();
  // The table name loses its folder, is cut to 12 characters and loses trailing blanks, so it
  // compares with the stored field trimmed the same way; the description is cut to 80.
  const std::string table = x::TRIM(x::PADR(BaseName(cTableFile), 12));
  const std::string desc = x::TRIM(x::PADR(cDesc, 80));
  int64_t same = 0;
  try {
    // The search stops at the first record with the same table and description.
    for (q.GoTop(); !q.Eof() && !same; q.Skip(1))
      if (x::TRIM(q.FieldGetByName("FILENAME").Str()) == table && x::TRIM(q.FieldGetByName("DESC").Str()) == desc)
        same = q.RecNo();
    if (same) {
      // pick answers 1 to overwrite that record and 3 to cancel; any other answer adds a new
      // record. With no pick the save is cancelled.
      const int answer = pick ? pick() : 3;
      if (answer == 3) return Status(TQueryFileStatus::Cancelled);
      if (answer == 1) q.GoTo(same);
      else same = 0;
    }
    if (!same && !ADDREC()) return Status(TQueryFileStatus::NotOpened);
    // Stored padded to the field widths; the expression keeps the length it has.
    q.FieldPutByName("FILENAME", Value::Char(x::PADR(table, 12)));
    q.FieldPutByName("DESC", Value::Char(x::PADR(desc, 80)));
    q.FieldPutByName("EXPR", Value::Char(expr));
    q.Commit();
  } catch (const x::KvError& e) {
    DBFALERT(e);
    return Status(TQueryFileStatus::NotOpened);
  }
  return {};
}

TQueryFileResult QUERYREAD(const std::string& cQueryFile) {
  // A file that is not a DBF is refused, and a missing file is never created here.
  if (!x::IS_DBF(cQueryFile)) return Status(TQueryFileStatus::NotQueryFile);
  TQueryFileUse use(cQueryFile);
  if (!use.Opened()) return Status(TQueryFileStatus::NotOpened);
  if (!use.IsQueryFile()) return Status(TQueryFileStatus::NotQueryFile);
  TQueryFileResult r;
  x::TWorkArea& q = use.Area();
  try {
    for (q.GoTop(); !q.Eof(); q.Skip(1)) {
      if (q.Deleted()) continue;
      // The record number is kept with each query so that QUERYDELETE can name the record later.
      r.aQueries.push_back({x::ALLTRIM(q.FieldGetByName("FILENAME").Str()), x::ALLTRIM(q.FieldGetByName("DESC").Str()),
                            x::ALLTRIM(q.FieldGetByName("EXPR").Str()), q.RecNo()});
    }
  } catch (const x::KvError& e) {
    DBFALERT(e);
    return Status(TQueryFileStatus::NotOpened);
  }
  // A file without live queries answers Empty, with no queries in the result.
  if (r.aQueries.empty()) r.status = TQueryFileStatus::Empty;
  return r;
}

TQueryFileResult QUERYDELETE(const std::string& cQueryFile, int64_t nRec) {
  {
    TQueryFileUse use(cQueryFile);
    if (!use.Opened()) return Status(TQueryFileStatus::NotOpened);
    if (!use.IsQueryFile()) return Status(TQueryFileStatus::NotQueryFile);
    // The query file is open alone: the record goes with the pack of the table operations.
    std::vector<long long> one;
    // A number outside the file leaves `one` empty, so DeleteRecords removes none of the queries.
    if (nRec >= 1 && nRec <= use.Area().LastRec()) one.push_back(nRec);
    if (const ops::TOpResult gone = ops::DeleteRecords(use.Area(), one); !gone.Ok()) {
      // A failed delete is told through the table operations' alert seam and answered as
      // NotOpened.
      ops::Alert(gone);
      return Status(TQueryFileStatus::NotOpened);
    }
  }
  // The list read afresh, so the caller sees the file as it now is.
  return QUERYREAD(cQueryFile);
}

void QUERYALERT(const TQueryFileResult& r, const std::string& cQueryFile) {
  const std::string name = BaseName(cQueryFile);
  const std::string confirm = SETLANG("확인", "Confirm");
  switch (r.status) {
    case TQueryFileStatus::NotQueryFile:
      w::MessageBox(0, name + SETLANG(" 검색 파일이 아닙니다.", " is not a query file."), confirm, w::MB_OK | w::MB_ICONEXCLAMATION);
      break;
    case TQueryFileStatus::Empty:
      w::MessageBox(0, name + SETLANG(" 검색 조건이 없습니다.", " does not contain any queries!"), confirm,
                    w::MB_OK | w::MB_ICONINFORMATION);
      break;
    case TQueryFileStatus::TooLong:
      w::MessageBox(0, SETLANG("검색 내용이 255자보다 깁니다. 저장하지 않았습니다.",
                               "The query expression is longer than 255 characters; it was not saved."),
                    SETLANG("파일 저장 오류", "Save Query Error"), w::MB_OK | w::MB_ICONEXCLAMATION);
      break;
    default: break;  // the open said why; a cancel needs no word
  }
}

// --- the expression history ------------------------------------------------------------------------------

const std::vector<std::string>& EXPRHISTORY() { return History(); }

void EXPRHISTORYADD(const std::string& cExpr) {
  // Only an expression equal to the newest entry is skipped; one equal to an older entry is added
  // again at the front. Example: [A, B] plus B gives [B, A, B].
  if (!History().empty() && History().front() == cExpr) return;
  History().insert(History().begin(), cExpr);
}

void EXPRHISTORYRESET() { History().clear(); }

// --- the function list -----------------------------------------------------------------------------------

std::string FUNCTIONLISTFILE(int nLang) { return nLang == kv::common::kLangEnglish ? "FuncE.DAT" : "Func.DAT"; }

void WRITEFUNCTIONLIST(const std::string& cFile, int nLang) {
  // The list is built in a scratch file and renamed over cFile, so an error while building leaves
  // cFile untouched.
  const std::string scratch = cFile + ".new";
  x::DbCreate(scratch, std::vector<x::TFieldSpec>{{"NAME", 'C', 16, 0}, {"DESCRIP", 'C', 60, 0}, {"PARAMS", 'C', 40, 0}},
              "DBFNTX");
  {
    // A separate set of work areas, so the program's own areas and their selection are not
    // touched; CloseAll closes the scratch file before the rename.
    x::TWorkAreas areas;
    areas.Use(scratch, "_FUN", false, false, false, "DBFNTX");
    x::TWorkArea& wa = *areas.Current();
    for (const auto& f : kFuncs) {
      wa.AppendBlank();
      wa.FieldPutByName("NAME", Value::Char(f.name));
      // Korean descriptions are converted with CP949TEXT before they are stored.
      wa.FieldPutByName("DESCRIP", Value::Char(nLang == kv::common::kLangEnglish ? f.eng : kv::common::CP949TEXT(f.kor)));
      wa.FieldPutByName("PARAMS", Value::Char(f.params));
    }
    areas.CloseAll();
  }
  kv::xbase::ReplaceByRename(scratch, cFile);
}

std::string FUNCTIONLISTPATH() {
  // The copy in the program folder comes first, then the one beside the executable; when neither
  // exists the program-folder path is answered, and FUNCTIONLIST then finds no file.
  const std::string name = FUNCTIONLISTFILE(kv::common::NOW_LANG);
  const std::string own = kv::common::DIRPRG() + "/" + name;
  if (std::filesystem::exists(own)) return own;
  const std::string shipped = kv::sys::SystemName(kv::sys::JoinPath(kv::sys::ExecutableFolder(), name));
  return std::filesystem::exists(shipped) ? shipped : own;
}

std::optional<std::vector<TFuncEntry>> FUNCTIONLIST() {
  const std::string file = FUNCTIONLISTPATH();
  if (!std::filesystem::exists(file)) return std::nullopt;
  std::vector<TFuncEntry> out;
  try {
    x::TWorkAreas areas;
    areas.Use(file, "_FUN", false, true, true, "DBFNTX");
    x::TWorkArea& wa = *areas.Current();
    // A file missing any of the three fields is treated like a missing file: no list.
    if (wa.FieldPos("NAME") == 0 || wa.FieldPos("DESCRIP") == 0 || wa.FieldPos("PARAMS") == 0) return std::nullopt;
    for (wa.GoTop(); !wa.Eof(); wa.Skip(1))
      out.push_back({x::ALLTRIM(wa.FieldGetByName("NAME").Str()), x::ALLTRIM(wa.FieldGetByName("DESCRIP").Str()),
                     x::ALLTRIM(wa.FieldGetByName("PARAMS").Str())});
    areas.CloseAll();
  } catch (const x::KvError&) {
    return std::nullopt;
  }
  return out;
}

// --- the field summary -----------------------------------------------------------------------------------

std::vector<TFieldSummary> SUMMARYFIELDS(x::TWorkArea& wa) {
  // Only fields of type 'N' are summarised, each with its structure's decimals.
  std::vector<TFieldSummary> out;
  for (int i = 1; i <= wa.FieldCount(); ++i)
    if (wa.FieldInfoAt(i).type == 'N') {
      TFieldSummary s;
      s.cName = wa.FieldName(i);
      s.nField = i;
      s.nDec = wa.FieldInfoAt(i).dec;
      out.push_back(s);
    }
  return out;
}

int64_t SUMCALC(x::TWorkArea& wa, const std::string& cCond, std::vector<TFieldSummary>& aFields,
                const std::function<void(int64_t, int64_t)>& progress) {
  // An empty condition becomes ".T.", which every record meets.
  const std::string cond = x::ALLTRIM(cCond).empty() ? ".T." : x::ALLTRIM(cCond);
  const int64_t rec = wa.RecNo();
  // Per field: the running mean and sum of squared deviations (updated record by record, so that large
  // values with a small spread keep their digits) and a compensated sum. The running mean and squared
  // deviations are kept in extended precision: in a double each record's step to the mean of values of
  // twelve digits before the point lost its last digits, and over a few thousand records the mean and the
  // S.D. drifted in the digits they print. A sum of values of n decimals has n decimals: it is rounded to
  // the most any value holds (KEPTSUM), so that the binary rounding of the values and the additions shows
  // in no digit of the sum nor of the mean taken from it (-29511.009999999835 for -29511.01).
  struct TRun {
    long double mean = 0, m2 = 0;
    double sum = 0, carry = 0;
    int decimals = 0;
  };
  std::vector<TRun> run(aFields.size());
  // Resets every statistic, keeping only the name, the field number and the decimals.
  for (auto& f : aFields) f = TFieldSummary{f.cName, f.nField, 0, 0, 0, 0, 0, 0, f.nDec};
  int64_t met = 0, done = 0;
  // The progress total is LastRec, while the walk moves with Skip, so it may visit fewer records
  // than that.
  const int64_t total = wa.LastRec();
  try {
    x::TExpr e = wa.Compile(cond);
    for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) {
      // Progress is reported for every record visited, before the condition is tested.
      if (progress) progress(++done, total);
      if (!e.EvalBool()) continue;
      ++met;
      for (size_t i = 0; i < aFields.size(); ++i) {
        const Value v = wa.FieldGet(aFields[i].nField);
        // Values that are not numbers, or that equal SYS_MIS, are skipped and do not count in n.
        if (!v.IsNum() || v.Num() == kv::common::SYS_MIS) continue;
        const double xv = v.Num();
        TFieldSummary& f = aFields[i];
        TRun& r = run[i];
        if (f.n == 0 || xv < f.nMin) f.nMin = xv;
        if (f.n == 0 || xv > f.nMax) f.nMax = xv;
        ++f.n;
        // Running update of mean and squared deviations. Example: values 10 and 12 give mean 10
        // and m2 0 after the first; then d = 2, mean 11, m2 = 2·(12 − 11) = 2, so the S.D. is
        // √(2/1) ≈ 1.414.
        const long double d = xv - r.mean;
        r.mean += d / static_cast<long double>(f.n);
        r.m2 += d * (xv - r.mean);
        const double t = r.sum + xv;
        // The low-order part that t loses in the addition goes into carry, taken from whichever
        // operand has the larger magnitude.
        r.carry += std::fabs(r.sum) >= std::fabs(xv) ? (r.sum - t) + xv : (xv - t) + r.sum;
        r.sum = t;
        r.decimals = std::max(r.decimals, x::KEPTDECIMALS(xv));
      }
    }
  } catch (...) {
    // The starting record is restored before the error goes on to the caller.
    wa.GoTo(rec);
    throw;
  }
  wa.GoTo(rec);
  for (size_t i = 0; i < aFields.size(); ++i) {
    TFieldSummary& f = aFields[i];
    if (f.n == 0) continue;
    // Sum and carry are added, then rounded to the fewer of the decimals any value held and the
    // field's decimals.
    const long double sum = x::KEPTSUM(static_cast<long double>(run[i].sum) + run[i].carry, std::min(run[i].decimals, f.nDec));
    f.nSum = static_cast<double>(sum);
    // The mean is taken from the rounded sum, not from the running mean.
    f.nMean = static_cast<double>(sum / static_cast<long double>(f.n));
    // Sample S.D. (divisor n − 1), 0 for a single value; max with 0 keeps a tiny negative
    // round-off from reaching sqrt.
    f.nSD = f.n > 1 ? std::sqrt(std::max(0.0, static_cast<double>(run[i].m2 / static_cast<long double>(f.n - 1)))) : 0.0;
  }
  return met;
}

// Grouped with thousands separators through the picture, then trimmed.
std::string SUMMARYCOUNT(int64_t n) { return x::ALLTRIM(x::TRANSFORM(Value::Int(n), "999,999,999")); }
std::string SUMMARYNUMBER(double v, int nDec) {
  // Every digit the double keeps and none it does not (a field of many decimals showed the binary value's
  // last digits), with thousands separators before the point.
  std::string t = x::KEPTDIGITS(v, std::clamp(nDec, 2, 15));
  const std::size_t sign = !t.empty() && t[0] == '-' ? 1 : 0;
  // Separators go in every three digits to the left of the point (or of the end) and never before
  // the sign. Example: "-1234567.50" becomes "-1,234,567.50".
  for (std::size_t at = std::min(t.find('.'), t.size()); at > sign + 3;) {
    at -= 3;
    t.insert(at, 1, ',');
  }
  return t;
}

}  // namespace kv::data
