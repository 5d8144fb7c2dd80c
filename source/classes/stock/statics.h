// The GUI kit's label (TSay), group box (TGroup), list box (TListBox) and combo box (TComboBox): controls
// over the standard window classes STATIC, BUTTON (group box), LISTBOX and COMBOBOX, made from code or bound
// to a dialog item, with the parts of the kit's classes that the window classes use.
// Rows and columns are 16 by 8 pixels unless pixels are asked for.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "source/classes/control.h"

namespace kv::classes {

class TSay : public TControl {
 public:
  std::string ClassName() const override { return "TSAY"; }
  struct Args {
    int nRow = 0, nCol = 0;
    std::string cText;
    PWindow oWnd;
    std::shared_ptr<TFont> oFont;
    bool lCentered = false, lRight = false, lBorder = false, lPixel = false;
    int nClrText = -1, nClrBack = -1;  // -1: the parent's
    int nWidth = -1, nHeight = -1;     // -1: from the text in the font
  };
  static std::shared_ptr<TSay> New(const Args& a);
  static std::shared_ptr<TSay> ReDefine(int nIdItem, std::string_view cText, const std::shared_ptr<TDialog>& oDlg);
  void SetText(std::string_view cText) { TWindow::SetText(cText); }
  void Initiate(HWND hDlg) override;
  void Default() override;
  win::DlgItemTemplate cToChar(std::string_view = {}) override { return TControl::cToChar("STATIC"); }

 private:
  std::string cCodeText_;
};

class TGroup : public TControl {
 public:
  std::string ClassName() const override { return "TGROUP"; }
  struct Args {
    int nTop = 0, nLeft = 0, nBottom = 0, nRight = 0;
    std::string cLabel;
    PWindow oWnd;
    int nClrText = -1, nClrBack = -1;
    bool lPixel = false;
    std::shared_ptr<TFont> oFont;
  };
  static std::shared_ptr<TGroup> New(const Args& a);
  void Default() override;
  win::DlgItemTemplate cToChar(std::string_view = {}) override { return TControl::cToChar("BUTTON"); }
};

// A list of texts with one selected item; the value (bSetGet) is the selected text, and a change of the
// selection calls bChange.
class TListBox : public TControl {
 public:
  std::string ClassName() const override { return "TLISTBOX"; }
  std::vector<std::string> aItems;
  struct Args {
    int nRow = 0, nCol = 0;
    std::function<xbase::Value(const xbase::Value*)> bSetGet;
    std::vector<std::string> aItems;
    int nWidth = 40, nHeight = 40;
    std::function<void(const xbase::Value&, TControl&)> bChange;
    PWindow oWnd;
    std::shared_ptr<TFont> oFont;
    bool lPixel = false, lSort = false;
  };
  static std::shared_ptr<TListBox> New(const Args& a);
  static std::shared_ptr<TListBox> ReDefine(int nIdItem, std::function<xbase::Value(const xbase::Value*)> bSetGet,
                                            std::vector<std::string> aItems, const std::shared_ptr<TDialog>& oDlg);
  void Add(std::string_view cItem);
  void Reset();
  int GetPos() const;  // the selected item from 1, 0 when none
  void Select(int nPos);
  std::string GetItem(int nPos) const;
  int Len() const;
  Reply Change() override;
  void Initiate(HWND hDlg) override;
  void Default() override;
  win::DlgItemTemplate cToChar(std::string_view = {}) override { return TControl::cToChar(Window()); }

 protected:
  virtual const char* Window() const { return "LISTBOX"; }
  virtual UINT Msg(UINT lb) const { return lb; }
  void Fill();
};

class TComboBox : public TListBox {
 public:
  std::string ClassName() const override { return "TCOMBOBOX"; }
  // Called when the dropped list closes (chosen by a click or a key, or given up); bChange already heard
  // every selection made while it was open.
  std::function<void(TComboBox& self)> bCloseUp;
  Reply HandleEvent(UINT nMsg, WPARAM nWParam, LPARAM nLParam) override;
  static std::shared_ptr<TComboBox> New(const Args& a);
  static std::shared_ptr<TComboBox> ReDefine(int nIdItem, std::function<xbase::Value(const xbase::Value*)> bSetGet,
                                             std::vector<std::string> aItems, const std::shared_ptr<TDialog>& oDlg);

 protected:
  const char* Window() const override { return "COMBOBOX"; }
  UINT Msg(UINT lb) const override;
};

}  // namespace kv::classes
