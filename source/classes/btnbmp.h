// TBtnBmp, the system's push button showing a bitmap (normal, pressed, disabled) with an optional caption,
// a flat look, toggling and a drop-down arrow with a popup menu; and TBar, the button bar docked to a side of
// its window, whose buttons are laid out in cells with 8-pixel gaps before each group.
// A bar also floats in a small tool window of its own (two buttons a row), whose system menu and right
// click dock it again. The source-text generators are not built (nothing in the system uses them).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "source/classes/control.h"
#include "source/classes/natives.h"

namespace kv::classes {

class TBar;

class TBtnBmp : public TControl {
 public:
  std::string ClassName() const override { return "TBTNBMP"; }
  std::function<void(TBtnBmp& self)> bAction;
  std::string cAction;
  bool lPressed = false, lAdjust = false, lGroup = false;
  bool lWorking = false, lBtnUp = false, lBtnDown = false;
  BmpPal aBmp[3];  // normal, pressed, disabled
  std::string cResName1, cResName2, cResName3, cBmpFile1, cBmpFile2, cBmpFile3;
  bool lProcessing = false, lBorder = true, l97Look = false;
  std::shared_ptr<class TMenu> oPopup;
  int nLayout = 0;  // 0 centre, 1 top, 2 left, 3 bottom, 4 right
  std::weak_ptr<TBar> oBar;

  // The caption position from its text ("TOP", "LEFT", "BOTTOM", "RIGHT"; anything else: centre).
  static int LayoutOf(const std::string& cText);

  struct BarArgs {
    std::string cResName1, cResName2, cBmpFile1, cBmpFile2;
    std::string cMsg;
    std::function<void(TBtnBmp&)> bAction;
    bool lGroup = false;
    std::shared_ptr<TBar> oBar;
    BLogical bWhen;
    std::string cToolTip;
    bool lPressed = false;
    int nPos = 0;  // insert before this 1-based position (0: append)
    std::string cCaption;
    bool lBorder = true;
    std::shared_ptr<class TMenu> oPopup;
  };
  static std::shared_ptr<TBtnBmp> NewBar(const BarArgs& a);
  // A button of a window or dialog made from code (pixels).
  struct Args {
    int nTop = 0, nLeft = 0, nWidth = 20, nHeight = 20;
    std::string cResName1, cResName2, cBmpFile1, cBmpFile2;
    std::function<void(TBtnBmp&)> bAction;
    PWindow oWnd;
    std::string cMsg = " ";
    BLogical bWhen;
    bool lAdjust = false, lUpdate = false;
    std::string cCaption;
    std::shared_ptr<TFont> oFont;
    std::string cResName3, cBmpFile3;
    bool lBorder = true;
    std::string cLayout = "CENTER";
  };
  static std::shared_ptr<TBtnBmp> New(const Args& a);
  // Binds a button to the item nId of a dialog (OK and Cancel are ids 1 and 2).
  static std::shared_ptr<TBtnBmp> ReDefine(int nId, const std::string& cResName1, const std::string& cResName2,
                                           std::function<void(TBtnBmp&)> bAction,
                                           const std::shared_ptr<TDialog>& oDlg, const std::string& cCaption = "",
                                           bool lBorder = true);
  void RunAction() override { Click(); }

  Reply Click() override;
  void LoadBitmaps(const std::string& cRes1, const std::string& cRes2, const std::string& cFile1,
                   const std::string& cFile2, const std::string& cRes3 = "", const std::string& cFile3 = "");
  void FreeBitmaps();
  void GoUp();
  void GoDown();
  void Toggle();
  Reply LButtonDown(int nRow, int nCol, int nKeyFlags) override;
  Reply LButtonUp(int nRow, int nCol, int nKeyFlags) override;
  // Over the button a flat one shows its border (holding the mouse meanwhile) and a held one is drawn
  // pressed; off it the border goes and a held button is drawn released.
  Reply MouseMove(int nRow, int nCol, int nKeyFlags) override;
  Reply KeyChar(int nKey, int nFlags) override;
  Reply KeyDown(int nKey, int nFlags) override;
  Reply GotFocus(HWND hPrev) override;
  Reply LostFocus(HWND hNext) override;
  Reply Paint() override;
  Reply Display() override { return PaintSelf(); }
  Reply EraseBkGnd(HDC) override { return Reply::Num(1); }
  void Destroy() override;
  bool HasPopup() const { return oPopup != nullptr; }
  void ResetBorder();
  // Frees the bitmaps, loads the two files and repaints.
  void SetFile(const std::string& cFile1, const std::string& cFile2);
  // The focus rectangle of a tab-stop button wider than 25 pixels (inside a dialog 2 pixels from each
  // edge, elsewhere 2 from the top and left and 4 from the right and bottom); empty for other buttons.
  RECT FocusRect() const;
  // Where the caption and the bitmap go in a client area of the given size: {text, bitmap} rectangles
  // (the text of width and height ts, the bitmap bs).
  static std::pair<RECT, RECT> CaptionLayout(int nLayout, int nWidth, int nHeight, SIZE ts, SIZE bs);

 private:
  bool lHover_ = false;  // a flat button holds the mouse while the pointer is over it
};

class TBar : public TControl {
 public:
  std::string ClassName() const override { return "TBAR"; }
  int nGroups = 0;
  int nMode = 1;  // 1 top, 2 left, 3 right, 4 bottom, 5 floating
  int nBtnWidth = 28, nBtnHeight = 28;
  bool l3D = false;
  std::vector<std::shared_ptr<TBtnBmp>> aButtons;

  static std::shared_ptr<TBar> New(const PWindow& oWnd, int nBtnWidth = 28, int nBtnHeight = 28, bool l3D = false,
                                   const std::string& cMode = "TOP");
  void Add(const std::shared_ptr<TBtnBmp>& oBtn, int nPos = 0);
  void AddGroup(int nPos);
  void DelGroup(int nPos);
  void Del(int nPos);
  void BtnAdjust();
  int GetBtnTop(bool lGroup);
  int GetBtnLeft(bool lGroup, int nPos = 0);
  void GoTop();
  void GoLeft();
  void GoRight();
  void GoDown();
  void Adjust() override;
  int BarMode() const override { return nMode; }
  // The bar in a tool window of its own; its system menu and right click offer the four sides again.
  void Float();
  // The floating bar's right click: the four sides.
  void FloatClick(int nRow, int nCol);
  // The sides a floating bar may go back to, in the order top, bottom, left, right: {text, enabled}.
  std::vector<std::pair<std::string, bool>> FloatItems() const;
  // Back from the tool window to side n (1 top, 2 left, 3 right, 4 bottom).
  void UnFloat(int nSide);
  PWindow oFloat;  // the tool window while floating
  // Writes the bar's buttons to an INI file: [ButtonBar] 1=cName,mode and [ButtonBar.cName] Button<n>=...
  void SaveIni(const std::string& cName, const std::string& cIniFile);
  // Without bLClicked a press inverts the bar until the button comes up (the drag look).
  Reply LButtonDown(int nRow, int nCol, int nKeyFlags) override;
  Reply LButtonUp(int nRow, int nCol, int nKeyFlags) override;
  Reply MouseMove(int nRow, int nCol, int nKeyFlags) override;
  bool lInverted = false;
  // The docking popup's items for a right click: {text, enabled}; empty when the popup is not allowed.
  std::vector<std::pair<std::string, bool>> DockItems() const;
  Reply RButtonDown(int nRow, int nCol, int nKeyFlags) override;
  // A flat bar paints nothing of its own; a 3D bar is raised, with separators before the groups of flat
  // buttons.
  Reply Paint() override;
  Reply Display() override { return l3D ? PaintSelf() : kNil; }
  static std::string MsgTop() { return LANGDRIVER(14); }
  static std::string MsgLeft() { return LANGDRIVER(15); }
  static std::string MsgRight() { return LANGDRIVER(16); }
  static std::string MsgBottom() { return LANGDRIVER(17); }
  static std::string MsgFloat() { return LANGDRIVER(18); }

 private:
  void Dock(int nNewMode);
};

// Inverts the bar's client area (the look of a bar held by the mouse).
void BARINVERT(HWND hWnd);
// Allows or forbids the bars' docking popup; answers the previous setting.
bool SETBARMOVE(bool lOn);

}  // namespace kv::classes
