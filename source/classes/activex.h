// TKvActiveX: a control that hosts a control class named by its ProgID (a control of the platform's
// automation layer, see platform/activex/activex.h) and gives the interface code its automation object: its
// methods and properties called by name through oActiveX, or the short forms Do, GetProp and SetProp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ole/oleauto.h"
#include "source/classes/control.h"

namespace kv::classes {

class TKvActiveX : public TControl {
 public:
  HWND hActiveX{};             // the hosted control's window
  std::string cProgID;
  kv::ole::TOleAuto oActiveX;  // the hosted control's automation object
  kv::ole::HRESULT nError = 0; // why the control could not be made (0 while none failed)

  std::string ClassName() const override { return "TKVACTIVEX"; }

  // At 0, 0 to 200, 200 in oWnd. Made at once when the owner has its window, else when the owner makes
  // its controls.
  static std::shared_ptr<TKvActiveX> New(const PWindow& oWnd, const std::string& cProgID);
  // The control item nId of a dialog.
  static std::shared_ptr<TKvActiveX> ReDefine(int nId, const std::shared_ptr<TDialog>& oDlg, const std::string& cProgID);
  void Initiate(HWND hDlg) override;

  // The hosted control's method with up to three arguments, and its properties. Without a hosted control
  // they raise the automation error that says why it is missing.
  kv::ole::TOleValue Do(const std::string& cMethod, const std::vector<kv::ole::TOleValue>& aArgs = {});
  kv::ole::TOleValue GetProp(const std::string& cName);
  void SetProp(const std::string& cName, const kv::ole::TOleValue& uValue);

  // The hosted control fills the client area.
  Reply ReSize(int nType, int nWidth, int nHeight) override;
  Reply Display() override { return PaintSelf(); }
  Reply EraseBkGnd(HDC) override { return Reply::Num(1); }

 private:
  void MakeActiveX();
  void Check() const;
};

}  // namespace kv::classes
