// The host of a control class named by ProgID (see activex.h).
#include "source/classes/activex.h"

#include "platform/activex/activex.h"
#include "platform/xbase/error.h"
#include "source/classes/buttons.h"
#include "source/classes/dialog.h"

namespace kv::classes {

namespace ole = kv::ole;

// The hosted control is made here only when MakeOrDefine gives the control a window at once.
// Otherwise Initiate makes it later.
std::shared_ptr<TKvActiveX> TKvActiveX::New(const PWindow& oWnd, const std::string& cProgID) {
  auto a = std::make_shared<TKvActiveX>();
  a->cProgID = cProgID;
  a->nTop = 0;
  a->nLeft = 0;
  a->nBottom = 200;
  a->nRight = 200;
  a->nStyle = win::WS_CHILD | win::WS_VISIBLE;
  a->nId = GetNewId();
  a->Register();
  MakeOrDefine(a, oWnd, a->ClassName());
  if (a->hWnd) a->MakeActiveX();
  return a;
}

// Only the ProgID and the dialog item are recorded here. The hosted control needs the item's
// window, so Initiate makes it.
std::shared_ptr<TKvActiveX> TKvActiveX::ReDefine(int nId, const std::shared_ptr<TDialog>& oDlg, const std::string& cProgID) {
  auto a = std::make_shared<TKvActiveX>();
  a->cProgID = cProgID;
  a->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  a->Redefine(nId, oDlg);
  return a;
}

void TKvActiveX::Initiate(HWND hDlg) {
  TControl::Initiate(hDlg);
  MakeActiveX();
}

// The hosted control starts at the current client size, and ReSize keeps it in step after that.
// nError keeps the HRESULT whether creation worked or not. oActiveX is set only when a window came
// back, and that is what Check tests.
void TKvActiveX::MakeActiveX() {
  win::RECT r;
  win::GetClientRect(hWnd, r);
  ole::HRESULT hr = ole::S_OK;
  hActiveX = ole::CreateActiveX(hWnd, cProgID, 0, 0, r.right, r.bottom, 1, hr);
  nError = hr;
  if (hActiveX) oActiveX = ole::TOleAuto::New(ole::ActiveXDispatch(hActiveX), cProgID);
}

// When nError is 0, the error still names E_UNEXPECTED, so the message always carries a reason.
void TKvActiveX::Check() const {
  if (oActiveX.Valid()) return;
  // The control could not be made: its ProgID and the reason, as an automation error.
  kv::xbase::KvError e(ole::EG_OLEEXCEPTION, -1, cProgID + ": " + ole::ResultName(nError ? nError : ole::E_UNEXPECTED),
                       "CREATE", "TKvActiveX");
  throw e;
}

ole::TOleValue TKvActiveX::Do(const std::string& cMethod, const std::vector<ole::TOleValue>& aArgs) {
  Check();
  // Arguments past the third are dropped. Five arguments call the method with only the first
  // three.
  std::vector<ole::TOleValue> args(aArgs.begin(), aArgs.begin() + static_cast<long>(std::min<size_t>(3, aArgs.size())));
  return oActiveX.Invoke(cMethod, args);
}

ole::TOleValue TKvActiveX::GetProp(const std::string& cName) {
  Check();
  return oActiveX.Get(cName);
}

void TKvActiveX::SetProp(const std::string& cName, const ole::TOleValue& uValue) {
  Check();
  oActiveX.Put(cName, uValue);
}

Reply TKvActiveX::ReSize(int nType, int nWidth, int nHeight) {
  if (hActiveX) ole::SetActiveXLocation(hActiveX, 0, 0, nWidth, nHeight);
  return TControl::ReSize(nType, nWidth, nHeight);
}

}  // namespace kv::classes
