// TMultiGet: the multi-line text control (memo editor, error window, query texts, the result viewer's
// text) on the multi-line edit window. It keeps a variable in step with the text through its get-set block,
// offers a right-click menu (undo, cut, copy, paste, delete, print, select all), prints its lines through
// the page-layout print object, and shapes its caret after the input mode (wide in Hangul, thin in English;
// narrower in overwrite mode).
//
// Printing: each line at row 3, 4, ... of a page; when the next row reaches a multiple of 90 a new page
// starts at row 3 (87 lines a page). The print object comes from SetMultiGetPrinter (the page-layout print
// class installs itself there); until one is installed the pages are recorded (RecordedPrintPages).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "source/classes/control.h"

namespace kv::classes {

// The part of the page-layout print object the multi-line edit uses.
class TMultiGetPrinter {
 public:
  virtual ~TMultiGetPrinter() = default;
  virtual void StartPage() = 0;
  virtual void Say(int nRow, int nCol, const std::string& cText) = 0;
  virtual void EndPage() = 0;
  virtual void End() = 0;
};
// Makes the print object of one Print() (the page-layout class made with CmNew(.T., 10)); empty: record.
void SetMultiGetPrinter(std::function<std::unique_ptr<TMultiGetPrinter>()> make);
// The pages the recording print object was given (each a list of {row, col, text}), the last job only.
struct PrintedLine {
  int nRow = 0, nCol = 0;
  std::string cText;
};
const std::vector<std::vector<PrintedLine>>& RecordedPrintPages();

// The find dialog on an edit control: "Find what", "Match case", Find Next (the next match after the
// selection, selected; none: "Cannot find" and the text) and Cancel. Answers the text last sought.
std::string DLGFINDTEXT(HWND hEdit, const std::string& cText = "");
// The first match of cWhat in cText from byte nFrom on, at the start of a character (CP949), -1 when none.
int FindInText(const std::string& cText, const std::string& cWhat, int nFrom, bool lMatchCase);

// Insert (true) or overwrite typing for the whole process (the runtime's insert setting).
bool GetInsertMode();
void SetInsertMode(bool lInsert);

class TMultiGet : public TControl {
 public:
  std::string ClassName() const override { return "TMULTIGET"; }
  bool lReadOnly = false;
  int nPos = 0;
  int hHeap = 0;
  std::function<bool(int nKey, int nFlags, TMultiGet& self)> bKeyChange;  // bChange: false swallows a key

  struct Args {
    int nRow = 0, nCol = 0;
    std::function<xbase::Value(const xbase::Value*)> bSetGet;
    PWindow oWnd;
    int nWidth = 0, nHeight = 0;
    std::shared_ptr<TFont> oFont;
    bool lHScroll = false;
    COLORREF nClrFore = 0;
    int nClrBack = -1;
    bool lPixel = false;
    std::string cMsg;
    bool lCenter = false, lRight = false, lReadOnly = false;
    bool lNoBorder = false, lNoVScroll = false;
  };
  static std::shared_ptr<TMultiGet> New(const Args& a);
  static std::shared_ptr<TMultiGet> ReDefine(int nId, std::function<xbase::Value(const xbase::Value*)> bSetGet,
                                             const std::shared_ptr<TDialog>& oDlg, bool lReadOnly = false);
  void Initiate(HWND hDlg) override;

  std::string cText() const;
  std::string cText(std::string_view cNew);
  void Refresh();
  std::string GetSel() const;
  void SetSel(int nStart = 1, std::optional<int> nEnd = std::nullopt);
  void SetPos(int nStart, std::optional<int> nEnd = std::nullopt);
  void SelectAll();
  void HideSel();
  int GetRow() const;
  int GetCol() const;
  int GetLineCount() const;
  std::string GetLine(int nLine) const;  // 1-based
  int LineIndex(int nLine) const;        // 1-based line, 0-based character index
  void GoTo(int nLine);
  void GoBottom();
  int Len() const;
  void Append(std::string_view cText);
  void Replace(std::string_view cText);
  void UnDo();
  bool Copy();
  bool Cut();
  bool Del();
  bool Paste(std::optional<std::string> cText = std::nullopt);
  void DelLine(std::optional<int> nLine = std::nullopt);
  void Print();
  // The find dialog on this control (DLGFINDTEXT): answers the text last sought.
  std::string Find(const std::string& cText = "");
  void Kv_Han();
  void Kv_Eng();
  void ThinkCaret();
  int CaretWidth() const;  // what ThinkCaret makes now (0: hidden)
  void KvRefresh();

  Reply GotFocus(HWND hPrev) override;
  Reply LostFocus(HWND hNext) override;
  Reply KeyDown(int nKey, int nFlags) override;
  Reply KeyChar(int nKey, int nFlags) override;
  Reply LButtonDown(int nRow, int nCol, int nKeyFlags) override;
  Reply RButtonDown(int nRow, int nCol, int nKeyFlags) override;
  Reply HandleEvent(UINT nMsg, WPARAM w, LPARAM l) override;
  void Destroy() override;

  // The popup's items as built for the last right click: {prompt, enabled} ("-" a separator).
  std::vector<std::pair<std::string, bool>> aLastPopup;

 private:
  void WriteBack();
  void NotifyChange(int nKey, int nFlags);
};

}  // namespace kv::classes
