// The edit buffer of an entry field: a value's text under a picture (function letters and a template),
// the cursor in it, which positions are editable and what each accepts, insert and overstrike, and the
// way back from the text to a value. The entry field (controls/kvget.h) draws Buffer itself and moves Pos.
//
// Pictures: "@" + function letters up to the first blank, then the template. Functions: ! upper case,
// B left-justified (shown only without focus), C and X credit/debit suffixes, D date template, E day and
// month swapped / "," as the decimal point, K first key clears, R literals inserted (not stored), S<n>
// display width, Z zero shown blank (only without focus), ( and ) negative numbers in parentheses,
// 9 a character value edited as digits. Templates: 9 # $ * . , for numbers, ! A N X 9 # L Y for texts,
// L Y for logicals; any other template character is a literal that the cursor skips.
//
// Positions are 1-based byte positions (a Hangul syllable takes two); 0 means nothing is editable.
// Not built: the console output of Display/ColorDisp (the window draws the text), and the public-variable
// block made from a name alone (the runtime has no public variables; give the block).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace kv::classes {

// The language's yes and no letters, as logical buffers take them.
inline constexpr char kGetYes = 'Y';
inline constexpr char kGetNo = 'N';

class Get {
 public:
  using GetSetBlock = std::function<xbase::Value(const xbase::Value* pNew)>;

  virtual ~Get() = default;
  static Get New(int nRow = 0, int nCol = 0, GetSetBlock bVarBlock = {}, std::string cVarName = "",
                 std::string_view cPicture = "", std::string_view cColorSpec = "");

  // --- the value --------------------------------------------------------------------------------------
  xbase::Value VarGet();
  void VarPut(const xbase::Value& x, bool lUpdate = true);
  void Assign();
  void SetFocus();
  void KillFocus();
  void Reset();
  void Undo();
  void UpdateBuffer();

  // --- moves (over editable positions; running past an end sets TypeOut) ------------------------------
  void Home();
  void End();
  void Left();
  void Right();
  void WordLeft();
  void WordRight();
  void ToDecPos();

  // --- typing and deleting ---------------------------------------------------------------------------
  void Insert(std::string_view cChar);
  void OverStrike(std::string_view cChar);
  void BackSpace();
  void Delete();
  void DelLeft();
  void DelRight();
  void DelEnd();
  void DelWordLeft();
  void DelWordRight();
  void DeleteAll();

  // --- conversions and positions ---------------------------------------------------------------------
  // The value the text stands for (default: Buffer).
  xbase::Value UnTransform(std::optional<std::string> cText = std::nullopt);
  // The buffer text of a value (default: the variable's) in editing form (default: while focused).
  std::string PutMask(std::optional<xbase::Value> xValue = std::nullopt, std::optional<bool> lEdit = std::nullopt);
  bool IsEditable(int nPos) const;
  int FirstEditable() const;
  int LastEditable() const;
  // The character a typed key adds at the cursor, or "" when it is refused.
  std::string Input(std::string_view cChar);

  // --- picture and display ---------------------------------------------------------------------------
  const std::string& Picture() const { return cPicture; }
  void Picture(std::string_view cNew);
  const std::string& ColorSpec() const { return cColorSpec; }
  void ColorSpec(std::string_view cSpec);
  void Display(bool lForce = false);
  void ColorDisp(std::string_view cSpec) { ColorSpec(cSpec), Display(); }
  int HitTest(int nRow, int nCol) const;
  bool HasScroll() const { return nDispLen != nMaxLen; }
  void ParsePict(std::string_view cPicture);

  // --- state the entry field reads ---------------------------------------------------------------------
  bool BadDate = false;
  std::string Buffer;
  xbase::Value Cargo;
  bool Changed = false;
  bool Clear = false;
  int Col = 0;
  int DecPos = 0;
  int ExitState = 0;
  bool HasFocus = false;
  bool Minus = false;
  std::string Name;
  xbase::Value Original;
  int Pos = 0;
  bool Rejected = false;
  int Row = 0;
  char Type = 'U';
  bool TypeOut = false;
  std::string Caption;
  std::string Message;
  std::string cColorSpec;
  std::string cPicture;
  GetSetBlock Block;
  std::function<bool(Get&)> PreBlock, PostBlock;

  // Internal state, public for the entry field and the tests.
  std::string cPicMask;   // the template
  std::string cPicFunc;   // the function letters with their "@" ("" without functions)
  int nMaxLen = 0;        // buffer length
  bool lEdit = false;     // edited since the focus came
  bool lDecRev = false;   // "," is the decimal point
  bool lPicComplex = false;
  int nDispLen = 0;       // display width (the "S" function, else the buffer length)
  int nDispPos = 1;       // first shown position of a scrolling buffer
  int nOldPos = 0;
  bool lCleanZero = false;
  std::string cDelimit;
  int nMaxEdit = 0;       // editable length (the buffer without the sign and credit suffixes)
  bool lMinusPrinted = false;
  xbase::Value xVarGet;
  bool lDispLen = false;  // the "S" function gave the display width
  bool lWidened = false;  // a decimal point typed into a template without decimals gave it two
  bool lNoRoom = false;   // the last typed character was refused for want of room (no place left for it)

 private:
  bool HasFunc(char c) const;
  char DecimalChar() const { return lDecRev ? ',' : '.'; }
  int RunEnd(int nPos) const;  // last position of the editable run that holds nPos
  void Reject() { Rejected = true; }
  void NoRoom() { Rejected = lNoRoom = true; }
  void Type1(std::string_view cChar, bool lInsert);
  bool WidenForDecimals();
  void SetValueType(const xbase::Value& v);
};

// The Get of the entry field; it adds nothing.
class TKvWin32GuiGet : public Get {
 public:
  static TKvWin32GuiGet New(int nRow = 0, int nCol = 0, GetSetBlock bVarBlock = {}, std::string cVarName = "",
                            std::string_view cPicture = "", std::string_view cColorSpec = "") {
    TKvWin32GuiGet g;
    static_cast<Get&>(g) = Get::New(nRow, nCol, std::move(bVarBlock), std::move(cVarName), cPicture, cColorSpec);
    return g;
  }
};

// Whether a date text is bad: with the "E" function day and month are swapped first; a text that reads as
// a date is good; otherwise it is bad when it holds any digit (a blank date is not bad).
bool ISBADDATE(std::string_view cText, std::string_view cPicFunc);

}  // namespace kv::classes
