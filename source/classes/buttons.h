// The three standard button controls: TButton (push button), TCheckBox (two states, bound to a logical
// variable) and TRadio (one item of a radio group, TRadMenu). Each is a TControl over the window class
// "BUTTON", made from code (New) or bound to a dialog item (ReDefine / Redefine).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "source/classes/control.h"
#include "source/classes/stock/radmenu.h"

namespace kv::classes {

using BSetGet = std::function<xbase::Value(const xbase::Value* pNew)>;

class TButton : public TControl {
 public:
  std::string ClassName() const override { return "TBUTTON"; }
  std::function<void()> bAction;
  bool lDefault = false, lProcessing = false;
  std::function<void()> bPgDown;

  struct Args {
    int nRow = 0, nCol = 0;
    std::string cCaption = "&Button";
    PWindow oWnd;  // default: GETWNDDEFAULT()
    std::function<void()> bAction;
    int nWidth = -1, nHeight = 13;  // -1: max(6 x caption length, 30)
    int nHelpId = 100;
    std::shared_ptr<TFont> oFont;
    bool lDefault = false, lPixel = false, lDesign = false;
    std::string cMsg;
    bool lUpdate = false;
    BLogical bWhen, bValid;
    bool lCancel = false;
  };
  static std::shared_ptr<TButton> New(const Args& a);
  static std::shared_ptr<TButton> ReDefine(int nIdItem, std::function<void()> bAction,
                                           const std::shared_ptr<TDialog>& oDlg, bool lCancel = false,
                                           std::string cCaption = {});
  Reply Click() override;
  Reply GotFocus(HWND hPrev) override;
  Reply LostFocus(HWND hNext) override;
  Reply KeyDown(int nKey, int nFlags) override;
  Reply MouseMove(int nRow, int nCol, int nKeyFlags) override;
  Reply Colors(HDC) override { return Reply::Num(0); }
  void Initiate(HWND hDlg) override;
  win::DlgItemTemplate cToChar(std::string_view = {}) override { return TControl::cToChar("BUTTON"); }
  void RunAction() override { Click(); }

 private:
  std::string cCodeCaption_;  // a caption given in code replaces the resource's
};

class TCheckBox : public TControl {
 public:
  std::string ClassName() const override { return "TCHECKBOX"; }
  bool lPainted = false;
  std::function<void()> bPgDown;

  struct Args {
    int nRow = 0, nCol = 0;
    std::string cCaption = "&CheckBox";
    BSetGet bSetGet;  // default: a private logical, false
    PWindow oWnd;
    int nWidth = -1;  // -1: 7 x caption length
    int nHeight = 19;
    int nHelpId = 100;
    std::function<void(const xbase::Value&, TControl&)> bChange;
    std::shared_ptr<TFont> oFont;
    BLogical bValid;
    int nClrFore = -1, nClrBack = -1;  // -1: the parent's
    bool lDesign = false, lPixel = false;
    std::string cMsg;
    bool lUpdate = false;
    BLogical bWhen;
  };
  static std::shared_ptr<TCheckBox> New(const Args& a);
  static std::shared_ptr<TCheckBox> ReDefine(int nIdItem, BSetGet bSetGet, const std::shared_ptr<TDialog>& oDlg);
  Reply Click() override;
  void Default() override;
  void Initiate(HWND hDlg) override;
  void Refresh();
  Reply KeyDown(int nKey, int nFlags) override;
  Reply MouseMove(int nRow, int nCol, int nKeyFlags) override;
  win::DlgItemTemplate cToChar(std::string_view = {}) override { return TControl::cToChar("BUTTON"); }
};

class TRadio : public TControl {
 public:
  std::string ClassName() const override { return "TRADIO"; }
  bool lChecked = false;
  std::shared_ptr<TRadMenu> oRadMenu;
  int nPos = 1;
  std::function<void()> bPgDown;

  struct Args {
    int nRow = 0, nCol = 0;
    std::string cCaption;
    bool lGroup = false, lChecked = false;
    int nPos = 1;
    PWindow oWnd;
    std::shared_ptr<TRadMenu> oRadMenu;
    int nHelpId = 100;
    int nClrFore = -1, nClrBack = -1;
    std::string cMsg;
    bool lUpdate = false;
    BLogical bWhen;
    int nWidth = -1, nHeight = -1;
    BLogical bValid;
    bool lDesign = false, lPixel = false;
  };
  static std::shared_ptr<TRadio> New(const Args& a);
  static std::shared_ptr<TRadio> Redefine(int nIdItem, bool lChecked, int nPos, const std::shared_ptr<TDialog>& oDlg,
                                          const std::shared_ptr<TRadMenu>& oRadMenu);
  Reply Click() override;
  void Initiate(HWND hDlg) override;
  void Default() override;
  void SetCheck(bool lOn);
  bool lIsChecked() override;
  void Refresh();
  Reply KeyDown(int nKey, int nFlags) override;
  Reply MouseMove(int nRow, int nCol, int nKeyFlags) override;
  TRadMenu* RadioGroup() override { return oRadMenu.get(); }
  win::DlgItemTemplate cToChar(std::string_view = {}) override { return TControl::cToChar("BUTTON"); }
};

// Makes a control's window of class cClass inside an existing parent window, or hands the control to the
// parent dialog to be made with it (shared by the control classes made from code).
void MakeOrDefine(const std::shared_ptr<TControl>& oCtrl, const PWindow& oParent, std::string_view cClass);

}  // namespace kv::classes
