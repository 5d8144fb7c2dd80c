// The edit buffer: one table of (picture, value, keys) -> (buffer, cursor, flags, value) over the typing,
// moving and deleting rules, and smaller tables for picture parsing, the display form, the conversion
// back to a value and the bad-date test. Dates are mm/dd/yy throughout.
#include "source/classes/get.h"

#include <gtest/gtest.h>

#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"

namespace kv::classes {
namespace {

using sys::KO;
using xbase::Value;

Value N(double d, int len, int dec) { return Value::FieldNum(d, len, dec); }
Value C(const std::string& s) { return Value::Char(s); }
Value D(const char* ymd) { return xbase::STOD(ymd); }
Value L(bool b) { return Value::Logical(b); }

std::string Show(const Value& v) {
  switch (v.Type()) {
    case xbase::VType::Num:
      return xbase::ALLTRIM(xbase::STR(v));
    case xbase::VType::Date:
      return xbase::TRIM(xbase::DTOS(v));
    case xbase::VType::Logic:
      return v.Bool() ? "T" : "F";
    default:
      return v.Str();
  }
}

// The flags that are set, as letters: C changed, R rejected, T type-out, B bad date, M minus, X clear.
std::string Flags(const Get& g) {
  std::string f;
  if (g.Changed) f += 'C';
  if (g.Rejected) f += 'R';
  if (g.TypeOut) f += 'T';
  if (g.BadDate) f += 'B';
  if (g.Minus) f += 'M';
  if (g.Clear) f += 'X';
  return f;
}

// Keys: plain characters are typed (overstrike, or insert after {I}); {K:...} types one Korean character
// (UTF-8 in the table, CP949 to the buffer); the other braces are moves and deletions.
void Press(Get& g, const std::string& keys) {
  bool insert = false;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '{') {
      std::string c(1, keys[i]);
      insert ? g.Insert(c) : g.OverStrike(c);
      continue;
    }
    size_t e = keys.find('}', i);
    std::string k = keys.substr(i + 1, e - i - 1);
    i = e;
    if (k.starts_with("K:")) {
      std::string c = KO(k.substr(2));
      insert ? g.Insert(c) : g.OverStrike(c);
    } else if (k == "I") insert = !insert;
    else if (k == "L") g.Left();
    else if (k == "R") g.Right();
    else if (k == "H") g.Home();
    else if (k == "E") g.End();
    else if (k == "WL") g.WordLeft();
    else if (k == "WR") g.WordRight();
    else if (k == "BS") g.BackSpace();
    else if (k == "DEL") g.Delete();
    else if (k == "DE") g.DelEnd();
    else if (k == "DR") g.DelRight();
    else if (k == "DWL") g.DelWordLeft();
    else if (k == "DWR") g.DelWordRight();
    else if (k == "DA") g.DeleteAll();
    else if (k == "DP") g.ToDecPos();
    else ADD_FAILURE() << "unknown key " << k;
  }
}

class GetBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xbase::SetDateFormat("mm/dd/yy");
    xbase::Settings().century = false;
  }
  // A get over a variable holding v, focused.
  Get Focused(const char* pic, const Value& v) {
    var_ = v;
    Get g = Get::New(0, 0, [this](const Value* p) { return p ? (var_ = *p) : var_; }, "", pic);
    g.SetFocus();
    return g;
  }
  xbase::ScopedSettings restore_;
  Value var_;
};

TEST_F(GetBufferTest, TypingMovingAndDeleting) {
  struct Case {
    const char* pic;
    Value init;
    std::string keys, buffer;
    int pos;
    const char* flags;
    std::string value;
  } cases[] = {
      // Numbers: the first digit clears; the decimal point jumps; "-" anywhere makes the value negative.
      {"999.99", N(12.5, 6, 2), "", " 12.50", 1, "X", "12.50"},
      {"999.99", N(12.5, 6, 2), "3", "3  .  ", 2, "C", "3.00"},
      {"999.99", N(12.5, 6, 2), "{R}{R}{R}7", "7  .  ", 2, "C", "7.00"},  // still not edited: back to the start
      {"999.99", N(12.5, 6, 2), ".", "   .  ", 5, "C", "0.00"},
      {"999.99", N(12.5, 6, 2), "1.5", "  1.50", 6, "C", "1.50"},
      {"999.99", N(12.5, 6, 2), "-5", "-5 .  ", 3, "CM", "-5.00"},
      {"999.99", N(-12.5, 6, 2), "", "-12.50", 1, "MX", "-12.50"},
      // No decimals: the point gives the typing two, and the value is rounded to the variable's
      // decimals, never taken with its digits shifted (12.5 is 13, not 125).
      {"9999", N(7, 4, 0), ".", "    .  ", 6, "C", "0"},
      {"99999999", N(0, 8, 0), "12.5", "      12.50", 11, "C", "13"},
      {"99999999", N(0, 8, 0), "12.4", "      12.40", 11, "C", "12"},
      {"99999999", N(0, 8, 0), "-12.5", "     -12.50", 11, "CM", "-13"},
      // Rounded past the field's eight digits: taken as typed and rounded, never cut or shifted, so it
      // shows as STR's overflow and the field's write refuses it (data width error), keeping the old value.
      {"99999999", N(0, 8, 0), "99999999.5", "99999999.50", 11, "C", "********"},
      {"", N(3, 8, 0), "7.49", "       7.49", 11, "CT", "7"},  // no picture: the template follows STR
      {"999", N(5, 3, 0), "a", "  5", 1, "RX", "5"},           // refused before anything is cleared
      {"99", N(0, 2, 0), "123", "13", 2, "CT", "13"},          // ran past the end: the last place is typed over
      {"@E 999,999.99", N(1234.5, 9, 2), "", "  1.234,50", 1, "X", "1234.50"},
      {"@E 999,999.99", N(1234.5, 9, 2), "9,5", "   .  9,50", 10, "C", "9.50"},  // separators stay put
      {"@X 999.99", N(-12.5, 6, 2), "", "-12.50 DB", 1, "MX", "-12.50"},
      {"@X 999.99", N(12.5, 6, 2), "", " 12.50   ", 1, "X", "12.50"},
      {"@C 999.99", N(12.5, 6, 2), "", " 12.50 CR", 1, "X", "12.50"},
      {"@C 999.99", N(12.5, 6, 2), "12345678", "123.48   ", 6, "CT", "123.48"},  // the suffix is not editable
      {"@) 9999", N(5, 4, 0), "", "   5 ", 1, "X", "5"},
      {"$$$$$", N(42, 5, 0), "", "   42", 1, "X", "42"},      // "$" and "*" edit as digits
      {"*****", N(42, 5, 0), "7", "7    ", 2, "C", "7"},
      {"@B 9999", N(42, 4, 0), "", "  42", 1, "X", "42"},      // left-justified only without focus
      {"@Z 999", N(0, 3, 0), "", "   ", 1, "X", "0"},
      {"", N(3.5, 6, 2), "", "  3.50", 1, "X", "3.50"},        // no picture: the template follows STR
      {"@QW 999", N(5, 3, 0), "6", "6  ", 2, "C", "6"},        // unknown function letters are ignored
      // Characters.
      {"", C("abc"), "", "abc", 1, "", "abc"},
      {"", C("abc"), "xy", "xyc", 3, "C", "xyc"},
      {"", C("abc"), "{I}x", "xab", 2, "C", "xab"},
      {"", C("abc"), "xyz", "xyz", 3, "CT", "xyz"},
      {"@!", C("abc"), "d", "DBC", 2, "C", "DBC"},
      {"@K", C("abc"), "z", "z  ", 2, "C", "z  "},
      {"@R 999-999", C("123456"), "", "123-456", 1, "", "123456"},
      {"@R 999-999", C("123456"), "789", "789-456", 5, "C", "789456"},  // the cursor skips the dash
      {"@R 999-999", C("123456"), "{E}", "123-456", 7, "", "123456"},
      {"@R 999-999", C("12    "), "{E}{E}", "12 -   ", 7, "", "12    "},  // again: the last place
      {"@R 999-999", C("12    "), "{E}", "12 -   ", 5, "", "12    "},  // after the last non-blank
      {"AAA", C("abc"), "1", "abc", 1, "R", "abc"},
      {"AAA", C("abc"), "{K:한}", KO("한") + "c", 3, "C", KO("한") + "c"},
      {"NNN", C("abc"), "1", "1bc", 2, "C", "1bc"},
      {"999", C("123"), "a", "123", 1, "R", "123"},
      {"999", C("123"), "-", "-23", 2, "C", "-23"},
      {"###", C("abc"), " ", " bc", 2, "C", " bc"},
      {"###", C("abc"), "x", "abc", 1, "R", "abc"},
      {"!!!", C("abc"), "d", "DBC", 2, "C", "DBC"},
      {"XXX", C("abcdef"), "z", "zbc", 2, "C", "zbcdef"},     // the value past the template is kept
      {"@9", C("12"), "a", "12", 1, "R", "12"},
      {"@9", C("12"), "3", "32", 2, "C", "32"},
      {"L", C("T"), "n", "N", 1, "CT", "N"},
      {"L", C("T"), "x", "T", 1, "R", "T"},
      {"Y", C("Y"), "t", "Y", 1, "R", "Y"},
      {"@R AA-AA", C("abcd"), "{I}x", "xa-cd", 2, "C", "xacd"},  // insert stays inside the run
      {"@! AAAA", C("abcd"), "{I}x", "XABC", 2, "C", "XABC"},    // a plain template pushes to its end
      {"@R AA-AA", C("abcd"), "{DEL}", "b -cd", 1, "C", "b cd"},
      {"", C("abc"), "{R}{R}{BS}", "ac ", 2, "C", "ac "},
      {"", C("abc"), "{BS}", "abc", 1, "", "abc"},
      {"", C("abc"), "{DR}", "ac ", 1, "C", "ac "},
      {"", C("abcdef"), "{R}{R}{DE}", "ab    ", 3, "C", "ab    "},
      {"", C("ab cd ef"), "{WR}", "ab cd ef", 4, "", "ab cd ef"},
      {"", C("ab cd ef"), "{WR}{WR}{WR}", "ab cd ef", 7, "T", "ab cd ef"},
      {"", C("ab cd ef"), "{E}{WL}{WL}", "ab cd ef", 4, "", "ab cd ef"},
      {"", C("ab cd ef"), "{L}", "ab cd ef", 1, "T", "ab cd ef"},
      {"", C("ab cd ef"), "{DWR}", "cd ef   ", 1, "C", "cd ef   "},
      {"", C("ab cd ef"), "{R}{R}{R}{DWL}", "cd ef   ", 1, "C", "cd ef   "},
      {"", C("abc"), "{DA}", "   ", 1, "C", "   "},
      {"", C(KO("가나") + "  "), "{K:한}", KO("한나") + "  ", 3, "C", KO("한나") + "  "},
      {"", C("ab  "), "{I}{K:한}", KO("한") + "ab", 3, "C", KO("한") + "ab"},
      {"", C("abc"), "{R}{R}{K:한}", "abc", 3, "R", "abc"},  // one place left: the syllable is not split
      // No double-byte character is left in half: one pushed out by an insert, or partly covered by an
      // overwrite, goes whole (a blank takes its other byte).
      {"", C(KO("가나다")), "{I}x", "x" + KO("가나") + " ", 2, "C", "x" + KO("가나") + " "},
      {"", C("ab" + KO("가나")), "{R}{I}x", "ax" + KO("b가") + " ", 3, "C", "ax" + KO("b가") + " "},
      {"", C(KO("가나")), "x", "x " + KO("나"), 2, "C", "x " + KO("나")},
      {"", C("a" + KO("가")), "{K:한}", KO("한") + " ", 3, "C", KO("한") + " "},
      {"", C(KO("가나")), "{K:바}{K:다}z", KO("바") + " z", 4, "CT", KO("바") + " z"},  // the cursor left on a second byte
      // Dates.
      {"", D("19990315"), "", "03/15/99", 1, "", "19990315"},
      {"", D("19990315"), "04", "04/15/99", 4, "C", "19990415"},
      {"", Value::Date(0), "", "  /  /  ", 1, "", ""},
      {"", Value::Date(0), "1", "1 /  /  ", 2, "CB", ""},      // a partly typed date keeps its text
      {"", D("19990315"), "13", "13/15/99", 4, "CB", ""},
      {"", D("19990315"), "a", "03/15/99", 1, "R", "19990315"},
      {"", D("19990315"), "{DA}", "  /  /  ", 1, "C", ""},
      {"@E", D("19990315"), "", "15/03/99", 1, "", "19990315"},
      {"@E", D("19990315"), "16", "16/03/99", 4, "C", "19990316"},
      // Logicals.
      {"", L(true), "", "T", 1, "", "T"},
      {"", L(true), "n", "N", 1, "CT", "F"},
      {"", L(false), "y", "Y", 1, "CT", "T"},
      {"", L(true), "x", "T", 1, "R", "T"},
      {"", L(true), "{K:한}", "T", 1, "R", "T"},
      {"Y", L(false), "", "N", 1, "", "F"},
      {"Y", L(false), "t", "N", 1, "R", "F"},
      {"Y", L(false), "y", "Y", 1, "CT", "T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("picture \"") + c.pic + "\" value " + Show(c.init) + " keys " + c.keys);
    Get g = Focused(c.pic, c.init);
    Press(g, c.keys);
    EXPECT_EQ(g.Buffer, c.buffer);
    EXPECT_EQ(g.Pos, c.pos);
    EXPECT_EQ(Flags(g), c.flags);
    EXPECT_EQ(Show(g.UnTransform()), c.value);
  }
}

// A decimal typed into a number's buffer (the template a wide field's value gives, as the grid and the
// record window edit it) is the number with the digits typed: in the field it is those digits padded to the
// decimals, never the binary fraction's noise, and all of them at the field's full width.
TEST_F(GetBufferTest, TypedDecimalsKeepTheirDigits) {
  struct Case {
    int len, dec;
    const char* keys;
    const char* stored;  // the field's text
  } cases[] = {
      {19, 14, "99.9", "  99.90000000000000"},
      {19, 15, "17.12", " 17.120000000000000"},
      {19, 14, "-99.9", " -99.90000000000000"},
      {19, 15, "-17.12", "-17.120000000000000"},
      {20, 18, "0.123", "0.123000000000000000"},
      {20, 18, ".000123", "0.000123000000000000"},
      {20, 18, "0.123456789012345678", "0.123456789012345678"},
      {19, 14, "1234.56789012345678", "1234.56789012345678"},
      {19, 14, "9999.99999999999999", "9999.99999999999999"},
      {19, 14, "-234.56789012345678", "-234.56789012345678"},
      {19, 15, "999.999999999999999", "999.999999999999999"},
      {8, 2, "12345.67", "12345.67"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " in N(" + std::to_string(c.len) + "," + std::to_string(c.dec) + ")");
    Get g = Focused("", N(0, c.len, c.dec));
    Press(g, c.keys);
    EXPECT_FALSE(g.Rejected);
    EXPECT_EQ(xbase::NumberFieldText(g.UnTransform(), c.len, c.dec), c.stored);
    g.Assign();
    EXPECT_EQ(xbase::NumberFieldText(var_, c.len, c.dec), c.stored) << "assigned";
  }
}

TEST_F(GetBufferTest, PictureParsing) {
  struct Case {
    const char* pic;
    Value v;
    const char* func;
    const char* mask;
    bool complex;
    int dispLen, decPos;
    bool decRev;
  } cases[] = {
      {"@! AAA", C("abc"), "@!", "AAA", false, 3, 0, false},
      {"@R 999-999", C("123456"), "@R", "999-999", true, 7, 0, false},
      {"@S4", C("abcdefgh"), "", "", false, 4, 0, false},
      {"@!S4 XXXXXXXX", C("abcdefgh"), "@!", "XXXXXXXX", false, 4, 0, false},
      {"@", C("abc"), "", "", false, 3, 0, false},               // a bare "@" clears the functions
      {"@9", C("12345"), "@9", "99999", false, 5, 0, false},
      {"", N(12.5, 6, 2), "", "999.99", true, 6, 4, false},
      {"", N(7, 4, 0), "", "9999", false, 4, 0, false},
      {"@E 999,999.99", N(1, 9, 2), "@E", "999,999.99", true, 10, 8, true},
      {"@Z 999", N(0, 3, 0), "@Z", "999", false, 3, 0, false},
      {"", D("19990315"), "", "99/99/99", true, 8, 0, false},
      {"@D", D("19990315"), "@D", "99/99/99", true, 8, 0, false},
      {"  99/99/99  ", D("19990315"), "", "99/99/99", true, 8, 0, false},  // dates take the trimmed template
      {"@d", C("abcdef"), "@D", "99/99/99", true, 8, 0, false},  // stored upper case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pic);
    Get g = Focused(c.pic, c.v);
    EXPECT_EQ(g.cPicFunc, c.func);
    EXPECT_EQ(g.cPicMask, c.mask);
    EXPECT_EQ(g.lPicComplex, c.complex);
    EXPECT_EQ(g.nDispLen, c.dispLen);
    EXPECT_EQ(g.DecPos, c.decPos);
    EXPECT_EQ(g.lDecRev, c.decRev);
  }
  // A date format of another shape gives its own template.
  xbase::SetDateFormat("yyyy.mm.dd");
  xbase::Settings().century = true;
  EXPECT_EQ(Focused("@D", D("19990315")).cPicMask, "9999.99.99");
  EXPECT_EQ(Focused("", D("19990315")).Buffer, "1999.03.15");
}

TEST_F(GetBufferTest, EditableLengthAndPositions) {
  struct Case {
    const char* pic;
    Value v;
    int maxLen, maxEdit, first, last;
    const char* editable;  // one letter per buffer position: e editable, - not
  } cases[] = {
      {"@R 999-999", C("123456"), 7, 7, 1, 7, "eee-eee"},
      {"999,999.99", N(1, 9, 2), 10, 10, 1, 10, "eee-eee-ee"},
      {"@C 999.99", N(1, 6, 2), 9, 6, 1, 6, "eee-ee---"},
      {"@( 9999", N(1, 4, 0), 5, 4, 1, 4, "eeee-"},
      {"", D("19990315"), 8, 8, 1, 8, "ee-ee-ee"},
      {"", L(true), 1, 1, 1, 1, "e"},
      {"@R (999)", C("123"), 5, 5, 2, 4, "-eee-"},
      {"@R --", C(""), 2, 2, 0, 0, "--"},                        // nothing editable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pic);
    Get g = Focused(c.pic, c.v);
    EXPECT_EQ(g.nMaxLen, c.maxLen);
    EXPECT_EQ(g.nMaxEdit, c.maxEdit);
    EXPECT_EQ(g.FirstEditable(), c.first);
    EXPECT_EQ(g.LastEditable(), c.last);
    std::string e;
    for (int i = 1; i <= g.nMaxLen; ++i) e += g.IsEditable(i) ? 'e' : '-';
    EXPECT_EQ(e, c.editable);
    EXPECT_EQ(g.Pos, c.first);
    EXPECT_EQ(g.TypeOut, c.first == 0);
  }
}

TEST_F(GetBufferTest, DisplayFormWithoutFocus) {
  struct Case {
    const char* pic;
    Value v;
    const char* display;
    const char* editing;
  } cases[] = {
      {"@B 9999", N(42, 4, 0), "42  ", "  42"},
      {"@Z 999", N(0, 3, 0), "   ", "   "},
      {"999", N(0, 3, 0), "  0", "   "},
      {"$$$$$", N(42, 5, 0), "$$$42", "   42"},
      {"*****", N(42, 5, 0), "***42", "   42"},
      {"999,999.99", N(1234.5, 9, 2), "  1,234.50", "  1,234.50"},
      {"999,999.99", N(0, 9, 2), "      0.00", "   ,   .  "},
      {"@E 999,999.99", N(1234.5, 9, 2), "  1.234,50", "  1.234,50"},
      {"@X 999.99", N(-1, 6, 2), " -1.00 DB", " -1.00 DB"},
      {"@! AAA", C("abc"), "ABC", "ABC"},
      {"@R 999-999", C("123456"), "123-456", "123-456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pic);
    Get g = Focused(c.pic, c.v);
    EXPECT_EQ(g.PutMask(c.v, false), c.display);
    EXPECT_EQ(g.PutMask(c.v, true), c.editing);
  }
}

TEST_F(GetBufferTest, TextBackToValue) {
  struct Case {
    const char* pic;
    Value v;
    const char* text;
    const char* value;
  } cases[] = {
      {"999.99", N(1, 6, 2), " 12.50", "12.50"},
      {"999.99", N(1, 6, 2), "1 2.5 ", "12.50"},
      {"999.99", N(1, 6, 2), "-12.50", "-12.50"},
      {"999.99", N(1, 6, 2), " 1-.  ", "-1.00"},                // a minus typed anywhere
      {"@X 999.99", N(1, 6, 2), " 12.50 DB", "-12.50"},
      {"@X 999.99", N(1, 6, 2), " 12.50   ", "12.50"},
      {"@( 9999", N(1, 4, 0), "(  5)", "-5"},
      {"999,999.99", N(1, 9, 2), "  1,234.50", "1234.50"},
      {"@E 999,999.99", N(1, 9, 2), "  1.234,50", "1234.50"},
      {"$$$$$", N(1, 5, 0), "$$$42", "42"},
      {"*****", N(1, 5, 0), "***42", "42"},
      {"@R 999-999", C("123456"), "98 -765", "98 765"},
      {"@R 99-99", C("123456"), "98-76", "987656"},              // the value past the text is kept
      {"XXX", C("abcdef"), "xyz", "xyzdef"},
      {"", L(false), "t", "T"},
      {"", L(false), "Y", "T"},
      {"", L(true), "N", "F"},
      {"", L(true), " ", "F"},
      {"", D("19990315"), "12/31/99", "19991231"},
      {"@E", D("19990315"), "31/12/99", "19991231"},
      {"", D("19990315"), "02/30/99", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pic) + " " + c.text);
    Get g = Focused(c.pic, c.v);
    EXPECT_EQ(Show(g.UnTransform(std::string(c.text))), c.value);
  }
}

TEST_F(GetBufferTest, BadDates) {
  struct Case {
    const char* text;
    const char* func;
    bool bad;
  } cases[] = {
      {"03/15/99", "", false}, {"  /  /  ", "", false}, {"1 /  /  ", "", true}, {"13/15/99", "", true},
      {"02/29/99", "", true},  {"02/29/96", "", false}, {"15/03/99", "@E", false}, {"03/15/99", "@E", true},
      {"ab/cd/ef", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ISBADDATE(c.text, c.func), c.bad) << c.text << " " << c.func;
}

TEST_F(GetBufferTest, FocusCycleAssignsOnlyWhatWasEdited) {
  Get g = Focused("@!", C("abc"));
  EXPECT_EQ(g.Original.Str(), "abc");
  EXPECT_TRUE(g.HasFocus);
  g.KillFocus();  // nothing typed: the variable is left alone
  EXPECT_EQ(var_.Str(), "abc");
  EXPECT_FALSE(g.HasFocus);
  EXPECT_EQ(g.Buffer, "");
  EXPECT_EQ(g.Pos, 0);

  g.SetFocus();
  g.OverStrike("x");
  EXPECT_EQ(var_.Str(), "abc");  // typing leaves the variable until the buffer is assigned
  g.Assign();
  EXPECT_EQ(var_.Str(), "XBC");
  g.Undo();  // the value back to what it was at focus, the buffer with it
  EXPECT_EQ(var_.Str(), "abc");
  EXPECT_EQ(g.Buffer, "ABC");
  EXPECT_FALSE(g.Changed);
  g.OverStrike("q");
  g.KillFocus();
  EXPECT_EQ(var_.Str(), "QBC");

  // A number edited and left: the value keeps the variable's shape.
  Get n = Focused("999.99", N(12.5, 6, 2));
  Press(n, "7.25");
  n.KillFocus();
  EXPECT_EQ(xbase::STR(var_), "  7.25");

  // UpdateBuffer and Reset take the variable again after it changed from outside.
  Get r = Focused("", C("abc"));
  r.OverStrike("z");
  var_ = C("uvw");
  r.UpdateBuffer();
  EXPECT_EQ(r.Buffer, "uvw");
  EXPECT_EQ(r.Pos, 2);
  r.Reset();
  EXPECT_EQ(r.Pos, 1);
  EXPECT_FALSE(r.lEdit);

  // VarPut refreshes the type and the picture when asked to.
  Get t = Focused("", C("abc"));
  t.KillFocus();
  t.VarPut(N(3, 2, 0));
  EXPECT_EQ(t.Type, 'N');
  EXPECT_EQ(t.Original.Num(), 3);
  EXPECT_EQ(t.cPicMask, "99");
}

TEST_F(GetBufferTest, ScrollingDisplayAndHitTest) {
  Get g = Focused("@S3", C("abcdef"));
  g.Row = 2, g.Col = 10;
  EXPECT_TRUE(g.HasScroll());
  EXPECT_EQ(g.nDispLen, 3);
  Press(g, "{R}{R}{R}");
  EXPECT_EQ(g.Pos, 4);
  EXPECT_EQ(g.nDispPos, 2);
  Press(g, "{E}");
  EXPECT_EQ(g.Pos, 6);
  EXPECT_EQ(g.nDispPos, 4);
  Press(g, "{H}");
  EXPECT_EQ(g.nDispPos, 1);
  EXPECT_EQ(g.HitTest(2, 12), -2049);
  EXPECT_EQ(g.HitTest(2, 13), 0);
  EXPECT_EQ(g.HitTest(3, 10), 0);
  EXPECT_FALSE(Focused("", C("abc")).HasScroll());
}

TEST_F(GetBufferTest, BadInput) {
  // Typing where the cursor stands past the editable length (a caret after the last character) is refused.
  Get g = Focused("", C("abc"));
  g.Pos = 4;
  g.OverStrike("x");
  EXPECT_TRUE(g.Rejected);
  EXPECT_EQ(g.Buffer, "abc");
  g.Insert("x");
  EXPECT_TRUE(g.Rejected);

  // Without focus nothing is typed.
  Get off = Get::New(0, 0, [](const Value*) { return C("abc"); });
  off.OverStrike("x");
  EXPECT_EQ(off.Buffer, "");

  // No variable: an empty buffer that takes nothing.
  Get none = Get::New();
  none.SetFocus();
  EXPECT_EQ(none.Type, 'U');
  EXPECT_EQ(none.Buffer, "");
  EXPECT_EQ(none.Pos, 0);
  EXPECT_TRUE(none.TypeOut);
  none.OverStrike("x");
  EXPECT_TRUE(none.Rejected);
  none.DeleteAll();
  none.Delete();
  none.End();
  EXPECT_TRUE(none.UnTransform().IsNil());

  // An empty picture on each type: every position of the value's text is editable.
  Get e = Focused("", C("ab"));
  EXPECT_EQ(e.cPicMask, "");
  EXPECT_TRUE(e.IsEditable(2));
  EXPECT_FALSE(e.IsEditable(3));
}

TEST_F(GetBufferTest, ColorSpecKeepsTwoColours) {
  EXPECT_EQ(Get::New().cColorSpec, "W/N,N/W");
  EXPECT_EQ(Get::New(0, 0, {}, "", "", "R/B").cColorSpec, "R/B,N/W");
  EXPECT_EQ(Get::New(0, 0, {}, "", "", "R/B,G/N,W/R").cColorSpec, "R/B,G/N");
  EXPECT_EQ(Get::New(0, 0, {}, "", "", ",G/N").cColorSpec, "G/N,G/N");
}

}  // namespace
}  // namespace kv::classes
