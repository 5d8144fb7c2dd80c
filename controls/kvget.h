// TGet: the single-line entry field, an edit window whose value lives in an edit buffer (Get, source/classes/
// get.h) that applies the picture, holds the cursor and converts between the text and the value's type.
// Korean text: the cursor never stops inside a double-byte character, deletions and overwrites take the
// whole character, a finished syllable is typed whole or refused (never split at a field's end), an
// unfinished syllable is committed when the field loses the focus, the caret shows the input mode (Hangul or
// alphanumeric, insert or overwrite) and Shift+Space switches the mode.
//
// The edit window shows the buffer; the field types into the buffer and then shows it again with the caret
// at the buffer's position, so the window never holds what the buffer refused.
// A password field never gives its text to the clipboard (Copy and Cut refuse), as the edit window itself
// refuses it.
// Calculator-style numbers (lRightEdit, switched on by no window of the system): the first key clears the
// value, digits come in at the right of the whole part until the decimal point is typed, then fill the
// decimals from the left; "-" turns the sign; the arrows do nothing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"
#include "source/classes/btnbmp.h"
#include "source/classes/control.h"
#include "source/classes/get.h"
#include "controls/kv_han.h"

namespace kv::controls {

class TGet : public classes::TControl {
 public:
  std::string ClassName() const override { return "TGET"; }
  // In a dialog made from code the field is an edit window.
  win::DlgItemTemplate cToChar(std::string_view = {}) override { return TControl::cToChar("EDIT"); }

  classes::TKvWin32GuiGet oGet;
  std::function<xbase::Value()> bMin, bMax;
  classes::COLORREF nClrDef = 0;
  int nPos = 1;
  bool lReadOnly = false, lPassword = false;
  std::string cError;
  std::string cPicture;
  std::function<classes::Reply()> bVKeyUp, bVKeyDown;
  bool lKeyStroke = false;
  bool lWorking = false;
  std::function<void()> bVKDOWN, bVKUP;
  bool lKvChanged = false;
  std::function<void(const std::string& cText)> bGetKeyChar;
  // bChange(nKey, nFlags, field): false refuses a typed key.
  std::function<bool(int nKey, int nFlags, TGet& self)> bKeyChange;
  std::function<void()> bUp, bDown;  // spinner actions (default ++ and --)
  bool lGetStable = false;              // the text rectangle has been centred (first paint)
  bool lRightEdit = false;               // calculator-style numbers
  bool lFirstPress = true, lPressDot = false;
  std::shared_ptr<class TQuickList> oQuick;  // an attached quick list, ended with the field
  std::string cBitmap;                   // the field button's bitmap (file or resource name)
  std::function<void()> bBtnAction;      // its action (Ctrl+Down and F9 run it too)
  std::shared_ptr<classes::TBtnBmp> oBtn;
  // The popup's items as built for the last right click: {prompt, enabled}.
  std::vector<std::pair<std::string, bool>> aLastPopup;
  int nCalcDec_ = 0;  // decimals typed after the point in calculator-style entry

  struct Args {
    int nRow = 0, nCol = 0;
    classes::Get::GetSetBlock bSetGet;  // default: a 50-blank text
    classes::PWindow oWnd;
    int nWidth = 0, nHeight = 0;
    std::string cPict;
    std::shared_ptr<classes::TFont> oFont;
    bool lPixel = false;
    bool lReadOnly = false, lPassword = false, lNoBorder = false;
    bool lSpinner = false;
    std::function<void()> bUp, bDown;  // the spinner's actions (default ++ and --)
    std::function<xbase::Value()> bMin, bMax;
  };
  static std::shared_ptr<TGet> New(const Args& a);
  static std::shared_ptr<TGet> ReDefine(int nId, classes::Get::GetSetBlock bSetGet,
                                        const std::shared_ptr<classes::TDialog>& oDlg, std::string cPict = "",
                                        bool lReadOnly = false);

  // ---- editing ----
  std::string cText() const;  // the window text
  void cText(const xbase::Value& x);  // the value, then refresh
  xbase::Value Value() { return oGet.VarGet(); }
  void Assign();
  void UnDo();
  void Refresh();
  void DispText();  // the window shows the buffer, the caret at its position
  void EditUpdate();
  void SetPos(int nStart, int nEnd = -1);
  std::pair<int, int> GetSelPos() const;  // 0-based start and end
  std::string GetSel() const;
  void GetDelSel(int nStart, int nEnd);
  void SelectAll();
  bool Copy();
  bool Cut(bool lCopy = true);
  bool Paste(std::optional<std::string> cText = std::nullopt, bool lNoDisplay = false);
  void ClearAll(bool lKeepPos = false);
  bool lValid() override;

  // ---- Korean input ----
  void HanCheck();
  void ThinkCaret();
  void TurnHan();
  void Kv_Han();
  void Kv_Eng();
  int CaretWidth() const;  // what ThinkCaret makes now (0: hidden)

  // A file chosen in the open dialog (filter cMask, caption cTitle) becomes the field's value; answers the
  // chosen path, "" when cancelled.
  std::string SelFile(const std::string& cMask = "*.*", const std::string& cTitle = "");

  // ---- spinner and dates ----
  void Inc();  // ++
  void Dec();  // --
  // The field's vertical scroll bar as a spinner: its arrows focus the field and run bUp and bDown
  // (default ++ and --); the limits bMin and bMax when given.
  void Spinner(std::function<void()> bUpAction = {}, std::function<void()> bDownAction = {},
               std::function<xbase::Value()> bMinLimit = {}, std::function<xbase::Value()> bMaxLimit = {});
  // The text centred vertically in the field (at the first paint): nothing without a font.
  void GetStable();
  // One key of calculator-style entry (digits, "-", "."); false when the key is refused.
  bool ThinkNumeric(char c);
  // The caret to the right end of the text (calculator-style entry).
  void RightDown();
  void ForWhen() override;
  // The field as a line of design source text, with its position and size.
  std::string cGenPrg() const;
  // Ctrl+F9: the field's identifier to the debug output.
  void DebugIt();
  void AutoDate(int nKey);

  // ---- events ----
  classes::Reply HandleEvent(classes::UINT nMsg, classes::WPARAM w, classes::LPARAM l) override;
  classes::Reply KeyChar(int nKey, int nFlags) override;
  classes::Reply KeyDown(int nKey, int nFlags) override;
  classes::Reply GotFocus(classes::HWND hPrev) override;
  classes::Reply LostFocus(classes::HWND hNext) override;
  classes::Reply RButtonDown(int nRow, int nCol, int nKeyFlags) override;
  classes::Reply LButtonUp(int nRow, int nCol, int nKeyFlags) override;
  classes::Reply LDblClick(int nRow, int nCol, int nKeyFlags) override;
  classes::Reply Paint() override;
  // The button inside the field's right edge; made at the next paint.
  void SetButton(const std::string& cBitmap, std::function<void()> bAction = {});
  void DrawButton();
  void Destroy() override;
  classes::Reply GetDlgCode(int) override { return classes::Reply::Num(4); }
  void Initiate(classes::HWND hDlg) override;
  void GoNext();
  void GoPrev();
  // The text fills the field and the cursor stands at its end: a typed character has no place, whatever
  // the script of the text before it, until a move, a deletion or new text makes room.
  bool Full() const { return lFull_; }

 protected:
  // A typed character refused for want of room (the field full, or no two places left for a double-byte
  // character): a beep; the grid's cell editor also marks its edit as not fitting.
  virtual void TypedPastEnd();
  bool lFull_ = false;

 private:
  void TypeChar(const std::string& c, int nKey, int nFlags);
  void Step(int nDir);
  void AfterChange(int nKey, int nFlags);
  bool Composing() const;  // a syllable is being composed in the field's window
  unsigned char pendingLead_ = 0;
  bool quiet_ = false;  // the window is left as it is (a composition goes on in it)  // the lead byte of a double-byte character typed as two characters
};

// Whether the text starts with a double-byte character (lead 129-254, trail 64-126 or 161-255).
bool KV_TESTKOR(std::string_view cText);
// Whether the character next to the cursor is a double-byte one (nStart, nEnd: the 0-based selection).
bool KV_REKOREA(bool lLeft, int nStart, int nEnd, std::string_view cText);
// The module settings: set when given, answer the setting.
bool SETAUTOCLEAR(std::optional<bool> l = std::nullopt);
bool SETAUTODATE(std::optional<bool> l = std::nullopt);
bool SETDLBCLEAR(std::optional<bool> l = std::nullopt);
int SETGETLEFTBUTTON(std::optional<int> n = std::nullopt);
// The module's Page Down block: run after Page Down in any field (none: nothing); answers the previous one.
std::function<void()> SETFORTHPGDOWN(std::function<void()> bBlock);
// Input-mode and input-method shorthands of the entry field.
inline void KV_H(win::HWND hWnd) { KV_HAN32(hWnd); }
inline void KV_E(win::HWND hWnd) { KV_ENG32(hWnd); }
inline std::optional<bool> IMMRESCONTEXT(win::HWND hWnd, win::HIMC hImc) { return IMMRESCONTXT(hWnd, hImc); }
// Puts a two-byte composition into a field's input method: with an empty cChar the current composition is
// read; without one nothing happens; otherwise the composition becomes cChar, which is answered.
std::string KV_HANPUT(TGet& oGet, const std::string& cChar);
// Insert (true) or overwrite typing, for the whole process (the Insert key toggles it).
bool GETINSERTMODE();
void SETINSERTMODE(bool lInsert);
// Forgets the module settings (tests).
void ResetGetModule();
classes::Get GETNEW(int nRow, int nCol, classes::Get::GetSetBlock bSetGet, std::string cName = "",
                    std::string_view cPicture = "", std::string_view cColor = "");

}  // namespace kv::controls
