// The edit buffer: picture parsing, editable positions, typing, deleting and the conversions between the
// buffer text and the value, over the runtime's TRANSFORM, VAL and date rules.
#include "source/classes/get.h"

#include <algorithm>
#include <cctype>

#include "platform/xbase/dates.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"

namespace kv::classes {

using xbase::Value;

namespace {

constexpr const char* kRuntimeColors = "W/N,N/W";

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// A letter of a typed text: an ASCII letter, or a byte of a double-byte character.
bool IsLetter(unsigned char c) { return std::isalpha(c) || c >= 128; }
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// A lead byte followed by a trail byte: one double-byte character of the Korean code page.
bool IsDoubleByte(std::string_view s) {
  if (s.size() < 2) return false;
  unsigned char a = s[0], b = s[1];
  return a >= 129 && a <= 254 && ((b >= 64 && b <= 126) || b >= 161);
}

// The template of a date: the date format with its letters turned into digit places.
std::string DateTemplate() {
  std::string t = xbase::EffectiveDateFormat();
  for (char& c : t) {
    char u = Upper(c);
    if (u == 'Y' || u == 'M' || u == 'D') c = '9';
  }
  return t;
}

// Day and month exchanged in a date text written mm/dd/... (or dd/mm/...).
std::string SwapDayMonth(std::string_view s) {
  if (s.size() < 6) return std::string(s);
  return std::string(s.substr(3, 3)) + std::string(s.substr(0, 3)) + std::string(s.substr(6));
}

char TypeOf(const Value& v) { return v.IsMemo() ? 'C' : v.TypeLetter(); }

// Where the characters of a text begin, walking from its start over whole characters: the 1-based
// position of the character that holds byte nPos; whether nPos holds the first byte of a double-byte
// character (Lead) or its second (Trail).
int CharStartBefore(const std::string& s, int nPos) {
  int i = 1;
  int last = 1;
  while (i <= nPos && i <= static_cast<int>(s.size())) {
    last = i;
    i += IsDoubleByte(std::string_view(s).substr(static_cast<size_t>(i) - 1)) ? 2 : 1;
  }
  return last;
}
bool Lead(const std::string& s, int nPos) {
  return nPos >= 1 && nPos <= static_cast<int>(s.size()) && CharStartBefore(s, nPos) == nPos &&
         IsDoubleByte(std::string_view(s).substr(static_cast<size_t>(nPos) - 1));
}
bool Trail(const std::string& s, int nPos) { return Lead(s, nPos - 1); }

}  // namespace

// A date text is bad only when CTOD makes no date of it (Julian 0) and it holds at least one
// digit, so an all-blank date such as "  /  /  " is not bad. Under the E function the day and
// month are exchanged first.
bool ISBADDATE(std::string_view cText, std::string_view cPicFunc) {
  std::string t(cText);
  if (cPicFunc.find('E') != std::string_view::npos) t = SwapDayMonth(t);
  if (xbase::CTOD(t).Julian() != 0) return false;
  return std::any_of(t.begin(), t.end(), [](char c) { return IsDigit(c); });
}

// The picture is only upper-cased here. ParsePict runs later, in SetFocus or in VarPut with
// lUpdate, because the default template depends on the value's type.
Get Get::New(int nRow, int nCol, GetSetBlock bVarBlock, std::string cVarName, std::string_view cPicture,
             std::string_view cColorSpec) {
  Get g;
  g.Row = nRow, g.Col = nCol;
  g.Block = std::move(bVarBlock);
  g.Name = std::move(cVarName);
  g.cPicture = xbase::UPPER(cPicture);
  g.ColorSpec(cColorSpec);
  return g;
}

bool Get::HasFunc(char c) const { return cPicFunc.find(c) != std::string::npos; }

void Get::SetValueType(const Value& v) { Type = TypeOf(v); }

// --- the value -----------------------------------------------------------------------------------------

Value Get::VarGet() {
  // With no block the value is empty. The value is kept in xVarGet, which ParsePict and Picture
  // read for the default template and the buffer.
  Value v = Block ? Block(nullptr) : Value();
  xVarGet = v;
  SetValueType(v);
  return v;
}

// The block is always written. With lUpdate false (Assign, Undo) the cached value, type and
// picture stay as they were. Original is replaced only when the field has no focus.
void Get::VarPut(const Value& x, bool lUpdate) {
  if (Block) Block(&x);
  if (!lUpdate) return;
  xVarGet = x;
  if (!HasFocus) Original = x;
  SetValueType(x);
  ParsePict(cPicture);
}

void Get::Assign() {
  if (HasFocus && Block) VarPut(UnTransform(), false);
}

// The order matters. VarGet sets Type before ParsePict builds the template, and PutMask sets
// nMaxEdit before FirstEditable, which IsEditable bounds by it.
void Get::SetFocus() {
  Value v = VarGet();
  HasFocus = true;
  Rejected = false;
  Original = v;
  lWidened = false;
  ParsePict(cPicture);
  BadDate = false;
  Buffer = PutMask(v, true);
  Changed = false;
  lEdit = false;
  // Clear makes the first keystroke on a number, or under the K function, wipe the buffer.
  Clear = Type == 'N' || HasFunc('K');
  Pos = FirstEditable();
  TypeOut = Pos == 0;
  if (Type == 'N') {
    size_t p = cPicMask.find('.');
    // DecPos is the 1-based place of the point in the template: "999.99" gives 4. 0 means there
    // are no decimals.
    DecPos = p == std::string::npos ? 0 : static_cast<int>(p) + 1;
    Minus = v.Num() < 0;
  } else {
    DecPos = 0, Minus = false;
  }
  if (Type == 'D') BadDate = ISBADDATE(Buffer, cPicFunc);
  nDispPos = 1;
  Display();
}

void Get::KillFocus() {
  // The variable is written only when the buffer was edited.
  if (lEdit) Assign();
  HasFocus = false;
  Buffer.clear();
  Original = Value();
  Pos = 0;
  Display();
}

void Get::Reset() {
  if (!HasFocus) return;
  BadDate = false;
  Buffer = PutMask(VarGet(), true);
  Pos = FirstEditable();
  TypeOut = Pos == 0;
  lEdit = false;
  if (Type == 'D') BadDate = ISBADDATE(Buffer, cPicFunc);
  Display();
}

void Get::Undo() {
  if (!HasFocus) return;
  // The original value goes back to the variable first, so that Reset reads it from there and
  // rebuilds the buffer.
  VarPut(Original, false);
  Reset();
  Changed = false;
}

void Get::UpdateBuffer() {
  if (!HasFocus) return;
  BadDate = false;
  Buffer = PutMask(VarGet(), true);
  Display();
}

// --- the picture -----------------------------------------------------------------------------------------

void Get::Picture(std::string_view cNew) {
  cPicture = xbase::UPPER(cNew);
  ParsePict(cPicture);
  if (HasFocus) {
    Buffer = PutMask(xVarGet, true);
    // A narrower picture can leave the cursor past the last editable place, so it is moved to the
    // first one.
    if (Pos > nMaxEdit) Pos = FirstEditable();
  }
}

void Get::ParsePict(std::string_view pic) {
  cPicFunc.clear();
  cPicMask.clear();
  lCleanZero = false;
  lDispLen = false;
  nDispLen = 0;
  // A function picture has the form "@funcs template". For "@S5R 999-99" the functions are "@S5R"
  // and the template is "999-99". Removing "S5" leaves "@R" with a display width of 5.
  if (!pic.empty() && pic[0] == '@') {
    size_t sp = pic.find(' ');
    std::string f(pic.substr(0, sp));
    if (sp != std::string_view::npos) cPicMask = std::string(pic.substr(sp + 1));
    size_t s = f.find('S');
    if (s != std::string::npos) {
      size_t e = s + 1;
      int n = 0;
      while (e < f.size() && IsDigit(f[e])) n = std::min(n * 10 + (f[e++] - '0'), 1 << 20);
      f.erase(s, e - s);
      if (n > 0) nDispLen = n, lDispLen = true;
    }
    // A bare "@" leaves no functions at all.
    cPicFunc = f == "@" ? "" : f;
    if (HasFunc('D')) cPicMask = DateTemplate();
    lCleanZero = HasFunc('Z');
  } else {
    cPicMask = std::string(pic);
  }
  if (Type == 'D') cPicMask = xbase::ALLTRIM(cPicMask);
  // An empty template is filled in by type. For a number, each character of STR of the value
  // becomes '9' except the point, so "   12.50" gives "99999.99". For a text under the 9 function,
  // the template gets one '9' per byte of the value.
  if (cPicMask.empty()) {
    if (Type == 'D') {
      cPicMask = DateTemplate();
    } else if (Type == 'N') {
      for (char c : xbase::STR(xVarGet)) cPicMask += c == '.' ? '.' : '9';
    } else if (Type == 'C' && HasFunc('9')) {
      cPicMask = std::string(xVarGet.Str().size(), '9');
    }
  }
  // The decimal point is "," when the runtime writes 1.1 as "1,1", or under the "E" function.
  lDecRev = HasFunc('E') || xbase::TRANSFORM(Value::Num(1.1, 1), "9.9").find(',') != std::string::npos;
  // lPicComplex is set when the template holds any character outside "!ANX9#". Insert and Delete
  // then shift only within a run of editable places (RunEnd), not over the whole field. An empty
  // template is never complex.
  lPicComplex = std::any_of(cPicMask.begin(), cPicMask.end(),
                            [](char c) { return std::string_view("!ANX9#").find(c) == std::string_view::npos; });
}

// Missing parts come from the runtime pair. "R/W" gives "R/W,N/W", ",B/W" gives "B/W,B/W", and ""
// gives the runtime pair itself.
void Get::ColorSpec(std::string_view cSpec) {
  std::string first, second;
  std::string_view s = cSpec.empty() ? std::string_view(kRuntimeColors) : cSpec;
  size_t comma = s.find(',');
  first = std::string(s.substr(0, comma));
  if (comma != std::string_view::npos) {
    std::string_view rest = s.substr(comma + 1);
    second = std::string(rest.substr(0, rest.find(',')));
  }
  if (second.empty()) {
    std::string_view rt(kRuntimeColors);
    second = std::string(rt.substr(rt.find(',') + 1));
  }
  if (first.empty()) first = second;
  cColorSpec = first + "," + second;
}

void Get::Display(bool /*lForce*/) {
  // The window draws the buffer; what stays here is which part of a scrolling buffer shows.
  int width = lDispLen ? nDispLen : nMaxLen;
  // With no width or no cursor, the display starts at place 1.
  if (width <= 0 || Pos <= 0) {
    nDispPos = 1;
    return;
  }
  // The window scrolls to keep Pos inside it. With width 5, nDispPos 1 and Pos 7, nDispPos becomes
  // 3.
  if (Pos < nDispPos) nDispPos = Pos;
  if (Pos >= nDispPos + width) nDispPos = Pos - width + 1;
  if (nDispPos < 1) nDispPos = 1;
}

int Get::HitTest(int nRow, int nCol) const {
  int width = lDispLen ? nDispLen : nMaxLen;
  // The code is nonzero only for a point on the field's row within its display width, and 0
  // otherwise.
  return nRow == Row && nCol >= Col && nCol < Col + width ? -2049 : 0;
}

// --- conversions -----------------------------------------------------------------------------------------

std::string Get::PutMask(std::optional<Value> xValue, std::optional<bool> lEditArg) {
  // With no value given, the variable is read, which also sets Type.
  Value v = xValue ? *xValue : VarGet();
  bool edit = lEditArg.value_or(HasFocus);
  // While a date is bad, the buffer is kept as typed, so the user's text is not replaced by the
  // empty date CTOD gives.
  if (Type == 'D' && edit && BadDate) return Buffer;
  std::string funcs = cPicFunc.empty() ? "" : cPicFunc.substr(1);
  std::string tmpl = cPicMask;
  if (edit) {
    std::erase(funcs, 'B');
    std::erase(funcs, 'Z');
    if (TypeOf(v) == 'N') {
      // Separators are put in below, after the digits, so that the swap is done once.
      std::erase(funcs, 'E');
      // While editing, '*' and '$' places are formatted as plain digits.
      for (char& c : tmpl)
        if (c == '*' || c == '$') c = '9';
    }
  } else if (!lCleanZero) {
    std::erase(funcs, 'Z');
  }
  // The picture is rebuilt from what is left. Functions "R" with template "999" give "@R 999".
  // With no functions left, the template alone is used.
  std::string pic = funcs.empty() ? tmpl : "@" + funcs + (tmpl.empty() ? "" : " " + tmpl);
  std::string buf = xbase::TRANSFORM(v, pic);
  if (TypeOf(v) == 'N') {
    double d = v.Num();
    bool paren = HasFunc('(') || HasFunc(')');
    // A non-negative number gets one blank in the column where a negative one shows its closing
    // parenthesis.
    if (paren && d >= 0) buf += ' ';
    // The credit and debit suffixes are three characters; the other sign gets three blanks, so every
    // value has one length.
    if ((HasFunc('C') && !(d > 0)) || (HasFunc('X') && !(d < 0))) buf += "   ";
    if (edit) {
      if (!HasFunc('(')) {
        // The template's ',' and '.' are written back into the buffer at their own places, because
        // the E function was dropped above.
        for (size_t i = 0; i < tmpl.size() && i < buf.size(); ++i)
          if (tmpl[i] == ',' || tmpl[i] == '.') buf[i] = tmpl[i];
      }
      // A zero value is edited as blanks: "  0.00" becomes "   .  ".
      if (d == 0) std::replace(buf.begin(), buf.end(), '0', ' ');
      if (lDecRev) {
        for (char& c : buf) c = c == '.' ? ',' : c == ',' ? '.' : c;
      }
    }
    if (edit) {
      nMaxLen = static_cast<int>(buf.size());
      // The paren column and the three suffix columns are not editable. A 10-byte buffer under C
      // gives nMaxEdit 7.
      nMaxEdit = nMaxLen - (paren ? 1 : 0) - (HasFunc('C') || HasFunc('X') ? 3 : 0);
    }
  } else if (edit) {
    nMaxLen = nMaxEdit = static_cast<int>(buf.size());
  }
  // Unless the S function set a width, the display width follows the field's length.
  if (edit && !lDispLen) nDispLen = nMaxLen;
  return buf;
}

Value Get::UnTransform(std::optional<std::string> cText) {
  std::string text = cText ? *cText : Buffer;
  switch (Type) {
    case 'C': {
      std::string out;
      // Under R only the bytes at editable places are kept. With template "999-99", the text
      // "123-45" gives "12345". The result is then padded with the tail of Original when it is
      // shorter.
      if (HasFunc('R') && !cPicMask.empty()) {
        for (size_t i = 0; i < text.size(); ++i)
          if (i >= cPicMask.size() || IsEditable(static_cast<int>(i) + 1)) out += text[i];
      } else {
        out = text;
      }
      const std::string& orig = Original.Str();
      if (orig.size() > out.size()) out += orig.substr(out.size());
      return Value::Char(out);
    }
    case 'N': {
      bool neg = HasFunc('X') && xbase::TRIM(text).ends_with("DB");
      // Only the editable part is read, so the suffix and paren columns are skipped. The DB suffix
      // was already checked above.
      std::string part = text.substr(0, std::min<size_t>(text.size(), std::max(nMaxEdit, 0)));
      std::string num;
      bool point = false;
      for (size_t i = 0; i < part.size(); ++i) {
        char c = part[i];
        char m = i < cPicMask.size() ? cPicMask[i] : ' ';
        // A '-' or '(' that the template does not put there marks the number negative.
        if ((c == '-' && m != '-') || (c == '(' && m != '(')) neg = true;
        bool literal = !IsEditable(static_cast<int>(i) + 1) || HasFunc('D');
        // Only the first decimal character at a literal or '#' place (or under no template)
        // becomes the point. Separators are dropped, so "1,234.50" under "9,999.99" gives
        // "1234.50".
        if (c == DecimalChar() && !point && (literal || m == '#' || cPicMask.empty())) {
          num += '.', point = true;
        } else if (IsDigit(c)) {
          num += c;
        }
        // Everything else goes: "$", "*", signs, parentheses, blanks and the thousands separators.
      }
      // The digits typed are the number: VAL keeps those a double cannot hold, and the field takes them
      // as they stand.
      Value n = xbase::VAL((neg ? "-" : "") + num);
      // A template widened for typing has its decimals rounded away. 12.5 typed for a whole number
      // gives 13.
      if (lWidened && Original.IsNum()) n = xbase::ROUND(n, Original.Dec());
      if (Original.IsNum()) return n.Reshaped(Original.IntWidth(), Original.Dec());
      return n.Reshaped(n.IntWidth(), n.Dec());
    }
    case 'L': {
      std::string u = xbase::UPPER(text);
      // The value is true when the text holds T, Y or kGetYes anywhere.
      return Value::Logical(u.find_first_of(std::string("TY") + kGetYes) != std::string::npos);
    }
    case 'D':
      return xbase::CTOD(HasFunc('E') ? SwapDayMonth(text) : text);
    default:
      return Value();
  }
}

// Editable places lie in 1..nMaxEdit. With no template every place is editable, and places past
// the template are never editable.
bool Get::IsEditable(int nPos) const {
  if (nPos < 1 || nPos > nMaxEdit) return false;
  if (cPicMask.empty()) return true;
  if (nPos > static_cast<int>(cPicMask.size())) return false;
  char m = Upper(cPicMask[nPos - 1]);
  switch (Type) {
    case 'C':
      return std::string_view("!ANXLY9#").find(m) != std::string_view::npos;
    case 'N':
      return std::string_view("9#$*").find(m) != std::string_view::npos;
    case 'D':
      return m == '9';
    case 'L':
      return m == 'L' || m == 'Y';
    default:
      return false;
  }
}

int Get::FirstEditable() const {
  for (int i = 1; i <= nMaxEdit; ++i)
    if (IsEditable(i)) return i;
  return 0;
}

int Get::LastEditable() const {
  for (int i = nMaxEdit; i >= 1; --i)
    if (IsEditable(i)) return i;
  return 0;
}

// RunEnd gives the last place of the run of editable places from nPos. Under "999-99", RunEnd(1)
// is 3.
int Get::RunEnd(int nPos) const {
  int p = nPos;
  while (p + 1 <= nMaxEdit && IsEditable(p + 1)) ++p;
  return p;
}

std::string Get::Input(std::string_view cChar) {
  if (cChar.empty()) return "";
  // Only the first character is taken, two bytes when it is double-byte. An empty result tells
  // Type1 to refuse the key.
  std::string c = IsDoubleByte(cChar) ? std::string(cChar.substr(0, 2)) : std::string(cChar.substr(0, 1));
  unsigned char b = c[0];
  bool dbcs = c.size() == 2;
  auto logical = [&](bool yesNoOnly) -> std::string {
    char u = Upper(c[0]);
    if (dbcs) return "";
    if (u == kGetYes) return "Y";
    if (u == kGetNo) return "N";
    if (!yesNoOnly && (u == 'T' || u == 'F')) return std::string(1, u);
    return "";
  };
  switch (Type) {
    case 'N':
      // A '-' sets Minus and still goes through the template check below.
      if (c == "-") {
        Minus = true;
      } else if (c == "." || c == ",") {
        ToDecPos();
        return "";
      } else if (!IsDigit(b)) {
        return "";
      }
      break;
    case 'D':
      if (!IsDigit(b)) return "";
      break;
    case 'L':
      c = logical(false);
      if (c.empty()) return "";
      break;
    default:
      break;
  }
  if (!cPicFunc.empty()) {
    std::string t = xbase::TRANSFORM(Value::Char(c), cPicFunc);
    // The functions apply only when they leave the character's length unchanged.
    if (t.size() == c.size()) c = t;
  }
  if (!cPicMask.empty() && Pos >= 1 && Pos <= static_cast<int>(cPicMask.size())) {
    char m = Upper(cPicMask[Pos - 1]);
    b = c[0];
    switch (m) {
      case 'A':
        if (!IsLetter(b)) return "";
        break;
      case 'N':
        if (!IsLetter(b) && !IsDigit(b)) return "";
        break;
      case '9':
        if (!IsDigit(b) && c != "-") return "";
        break;
      case '#':
        if (!IsDigit(b) && std::string_view(" .+-").find(static_cast<char>(b)) == std::string_view::npos) return "";
        break;
      case 'L':
        c = logical(false);
        // L and Y places turn the key into Y, N, T or F (Y only Y or N). Any other key becomes
        // empty and is refused.
        break;
      case 'Y':
        c = logical(true);
        break;
      case '$':
      case '*':
        // '$' and '*' are digit places only for numbers. For other types they fall to the default
        // below.
        if (Type == 'N') {
          if (!IsDigit(b) && c != "-") return "";
          break;
        }
        [[fallthrough]];
      default:
        if (m == '!') {
          c = xbase::UPPER(c);
        } else if (m != 'X' && !dbcs) {
          // Any other template letter is applied to this one character through TRANSFORM, keeping
          // its first byte.
          std::string t = xbase::TRANSFORM(Value::Char(c), std::string(1, m));
          if (!t.empty()) c = t.substr(0, 1);
        }
    }
  }
  return c;
}

// --- moves -------------------------------------------------------------------------------------------------

void Get::Home() {
  if (!HasFocus) return;
  TypeOut = false;
  Pos = FirstEditable();
  Display();
}

void Get::End() {
  if (!HasFocus) return;
  TypeOut = false;
  // The first press goes one past the trimmed text (at most nMaxEdit). A second press from there
  // goes to the last editable place. For "ab   " with nMaxEdit 5, the first press gives 3 and the
  // second gives 5.
  int last = std::min(static_cast<int>(xbase::TRIM(Buffer).size()) + 1, nMaxEdit);
  int target = Pos == last ? LastEditable() : last;
  while (target > 0 && !IsEditable(target)) --target;
  if (target == 0) target = FirstEditable();
  Pos = target;
  Display();
}

void Get::Left() {
  if (!HasFocus) return;
  TypeOut = false;
  int p = Pos - 1;
  while (p >= 1 && !IsEditable(p)) --p;
  // With no editable place to the left, Pos stays and TypeOut is set, as in the other moves.
  if (p >= 1)
    Pos = p;
  else
    TypeOut = true;
  Display();
}

void Get::Right() {
  if (!HasFocus) return;
  TypeOut = false;
  int p = Pos + 1;
  while (p <= nMaxEdit && !IsEditable(p)) ++p;
  if (p <= nMaxEdit)
    Pos = p;
  else
    TypeOut = true;
  Display();
}

void Get::WordLeft() {
  if (!HasFocus) return;
  TypeOut = false;
  int p = Pos - 1;
  while (p >= 1 && Buffer[p - 1] == ' ') --p;
  while (p > 1 && Buffer[p - 2] != ' ') --p;
  while (p >= 1 && !IsEditable(p)) --p;
  if (p >= 1)
    Pos = p;
  else
    TypeOut = true;
  Display();
}

void Get::WordRight() {
  if (!HasFocus) return;
  TypeOut = false;
  int p = Pos;
  while (p <= nMaxEdit && Buffer[p - 1] != ' ') ++p;
  while (p <= nMaxEdit && Buffer[p - 1] == ' ') ++p;
  while (p <= nMaxEdit && !IsEditable(p)) ++p;
  if (p <= nMaxEdit)
    Pos = p;
  else
    TypeOut = true;
  Display();
}

void Get::ToDecPos() {
  if (!HasFocus || Type != 'N' || DecPos == 0) return;
  // A number not yet typed into is blanked first, so its old digits do not stay. UnTransform and
  // PutMask then realign the typed digits left of the point before the cursor moves to the first
  // decimal place.
  if (Clear && Pos == FirstEditable()) DelEnd();
  Clear = false;
  lEdit = true;
  Buffer = PutMask(UnTransform(), true);
  Pos = std::min(DecPos + 1, nMaxEdit);
  if (!IsEditable(Pos)) Pos = LastEditable();
  TypeOut = false;
  Display();
}

// --- typing ------------------------------------------------------------------------------------------------

bool Get::WidenForDecimals() {
  // Only a plain template of digits takes decimals it was not given; the credit and parenthesis forms
  // keep their own layout.
  if (cPicMask.empty() || cPicMask.find_first_not_of("9#") != std::string::npos || HasFunc('(') ||
      HasFunc(')') || HasFunc('C') || HasFunc('X'))
    return false;
  // The value is read before the template grows, since UnTransform reads the buffer by the
  // template. "999" becomes "999.99", so DecPos is 4.
  const Value typed = UnTransform();
  cPicMask += ".99";
  lPicComplex = true;
  lWidened = true;
  DecPos = static_cast<int>(cPicMask.find('.')) + 1;
  Buffer = PutMask(typed, true);
  return true;
}

void Get::Insert(std::string_view cChar) { Type1(cChar, true); }
void Get::OverStrike(std::string_view cChar) { Type1(cChar, false); }

void Get::Type1(std::string_view cChar, bool lInsert) {
  if (!HasFocus) return;
  Rejected = lNoRoom = false;
  // The first key on a number that is still to be cleared goes to the first editable place.
  if (Type == 'N' && !lEdit && Clear) Pos = FirstEditable();
  if (Pos < 1 || Pos > nMaxEdit) return NoRoom();
  if (Type == 'N' && (cChar == "." || cChar == ",")) {
    // The separator is a move to the decimals, nothing typed. A template without decimals gets two for
    // the typing, and the value is rounded to the variable's decimals when it is taken: 12.5 typed for
    // a whole number is 13, never 125 with its digits shifted.
    if (DecPos == 0 && !WidenForDecimals()) return Reject();
    ToDecPos();
    return;
  }
  int p = Pos;
  while (p <= nMaxEdit && !IsEditable(p)) ++p;
  if (p > nMaxEdit) p = FirstEditable();
  if (p == 0) return Reject();
  Pos = p;
  std::string c = Input(cChar);
  if (c.empty()) return Reject();
  int n = static_cast<int>(c.size());
  // A double-byte character takes two editable places next to each other, or is refused whole.
  if (n == 2 && (Pos + 1 > nMaxEdit || !IsEditable(Pos + 1))) return NoRoom();
  // An inserted double-byte character needs two free places within its run, or within the field
  // for a simple template.
  if (lInsert && n == 2 && (lPicComplex ? RunEnd(Pos) : nMaxEdit) < Pos + 1) return NoRoom();
  // Typing over a field still to be cleared wipes it first. Pos is restored because DeleteAll
  // moves it.
  if (Clear && Pos == FirstEditable()) {
    DeleteAll();
    Pos = p;
  }
  Clear = false;
  lEdit = true;
  // No double-byte character is ever left in half: one the typing cuts or partly covers goes whole, a
  // blank taking the byte that is left of it.
  const std::string old = Buffer;
  if (lInsert) {
    int end = lPicComplex ? RunEnd(Pos) : nMaxEdit;
    // Insert shifts the run right by the typed bytes, and those past its end drop out. Typing "x"
    // at 1 over "abc" in a run of three gives "xab".
    std::string run = c + Buffer.substr(Pos - 1, end - Pos + 1);
    Buffer.replace(Pos - 1, end - Pos + 1, run.substr(0, end - Pos + 1));
    if (end - n >= Pos && Lead(old, end - n)) Buffer[end - 1] = ' ';  // its second byte was pushed out
  } else {
    Buffer.replace(Pos - 1, n, c);
    if (Trail(old, Pos)) Buffer[Pos - 2] = ' ';
    if (Lead(old, Pos + n - 1) && Pos + n <= static_cast<int>(Buffer.size())) Buffer[Pos + n - 1] = ' ';
  }
  Changed = true;
  // Minus follows whatever '-' is left in the editable part.
  if (Type == 'N') Minus = Buffer.substr(0, nMaxEdit).find('-') != std::string::npos;
  // One move right per byte typed. Past the last editable place this sets TypeOut.
  for (int i = 0; i < n; ++i) Right();
  if (Type == 'D') BadDate = ISBADDATE(Buffer, cPicFunc);
  Display();
}

// --- deleting ----------------------------------------------------------------------------------------------

void Get::Delete() {
  if (!HasFocus || Pos < 1 || Pos > nMaxEdit) return;
  int end = lPicComplex ? RunEnd(Pos) : nMaxEdit;
  // Delete shifts the run left by one and puts a blank at its end: "abc" at 1 becomes "bc ".
  std::string run = Buffer.substr(Pos, end - Pos) + " ";
  Buffer.replace(Pos - 1, end - Pos + 1, run);
  lEdit = true;
  Changed = true;
  if (Type == 'D') BadDate = ISBADDATE(Buffer, cPicFunc);
  if (Type == 'N') Minus = Buffer.substr(0, nMaxEdit).find('-') != std::string::npos;
  Display();
}

void Get::BackSpace() {
  if (!HasFocus) return;
  int p = Pos;
  Left();
  TypeOut = false;
  // Deleting happens only when Left actually moved, so at the first place nothing is deleted.
  if (Pos < p) Delete();
}

void Get::DelLeft() { BackSpace(); }

void Get::DelRight() {
  if (!HasFocus) return;
  int p = Pos;
  Right();
  bool moved = Pos > p;
  TypeOut = false;
  if (moved) {
    Delete();
    // The cursor goes back, so the following text closes up under it.
    Pos = p;
  }
}

void Get::DelEnd() {
  if (!HasFocus || Pos < 1) return;
  // Only editable places are blanked, and literals stay in place.
  for (int i = Pos; i <= nMaxEdit; ++i)
    if (IsEditable(i)) Buffer[i - 1] = ' ';
  lEdit = true;
  Changed = true;
  if (Type == 'D') BadDate = ISBADDATE(Buffer, cPicFunc);
  Display();
}

void Get::DelWordRight() {
  if (!HasFocus || Pos < 1 || Pos > nMaxEdit) return;
  int end = lPicComplex ? RunEnd(Pos) : nMaxEdit;
  int n = 0, p = Pos;
  while (p <= end && Buffer[p - 1] != ' ') ++p, ++n;
  while (p <= end && Buffer[p - 1] == ' ') ++p, ++n;
  // The word and its following blanks are counted, then deleted one at a time at the same Pos.
  for (int i = 0; i < n; ++i) Delete();
}

void Get::DelWordLeft() {
  if (!HasFocus) return;
  int p = Pos;
  WordLeft();
  TypeOut = false;
  // One delete per place moved; each deletes at the new Pos.
  for (int i = Pos; i < p; ++i) Delete();
}

void Get::DeleteAll() {
  if (!HasFocus) return;
  lEdit = true;
  Changed = true;
  BadDate = false;
  Value v;
  switch (Type) {
    case 'C':
      v = Value::Char(std::string(std::max<size_t>(nMaxLen, Original.Str().size()), ' '));
      break;
    case 'N':
      // A number is zeroed in the shape of the variable, so the buffer keeps its layout.
      v = Original.IsNum() ? Value::NumShaped(0, Original.IntWidth(), Original.Dec()) : Value::Int(0);
      Minus = false;
      break;
    case 'D':
      v = Value::Date(0);
      break;
    case 'L':
      v = Value::Logical(false);
      break;
    default:
      return;
  }
  Buffer = PutMask(v, true);
  if (Type == 'C' && cPicMask.empty() && static_cast<int>(Buffer.size()) > nMaxLen) Buffer.resize(nMaxLen);
  Pos = FirstEditable();
  Display();
}

}  // namespace kv::classes
