// TBtnBmp, the system's push button showing a bitmap (normal, pressed, disabled) with an optional caption,
// a flat look, toggling and a drop-down arrow with a popup menu; and TBar, the button bar docked to a side of
// its window, whose buttons are laid out in cells with 8-pixel gaps before each group.
// Not built yet: the floating bar in its own tool window, the bar's saving to an INI file, the source-text
// generators (nothing in the system uses them).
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
  Reply KeyChar(int nKey, int nFlags) override;
  Reply Paint() override;
  Reply Display() override { return PaintSelf(); }
  Reply EraseBkGnd(HDC) override { return Reply::Num(1); }
  void Destroy() override;
  bool HasPopup() const { return oPopup != nullptr; }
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

// Allows or forbids the bars' docking popup; answers the previous setting.
bool SETBARMOVE(bool lOn);

}  // namespace kv::classes
