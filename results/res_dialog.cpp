// The resource dialogs of the result window and the viewer.
#include "results/res_dialog.h"

#include "platform/gdi/gdi.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/window.h"

namespace kv::results {

namespace win = kv::win;
using kv::classes::Reply;

// Each dialog starts with nResult 0 as a modal-frame popup with caption and system menu, on the
// button-face colour, with its window class registered before the window defaults are applied.
std::shared_ptr<TResDialog> TResDialog::Make(const std::string& cResName, const kv::classes::PWindow& oParent) {
  auto d = std::make_shared<TResDialog>();
  d->cResName = cResName;
  d->lModify = true;
  d->lVisible = false;
  d->nResult = 0;
  d->lResultSet = true;
  d->oWnd = oParent;
  d->nStyle = win::DS_MODALFRAME | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU;
  d->SetColor(0, kv::gdi::GetSysColor(kv::gdi::COLOR_BTNFACE));
  d->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  kv::classes::SETWNDDEFAULT(d);
  return d;
}

// Answers nResult as the dialog left it, which is still the 0 set by Make if nothing set another
// code.
int TResDialog::Run() {
  Activate();
  return nResult;
}

void TResDialog::Open() {
  ActivateArgs a;
  a.lModal = false;
  Activate(a);
}

// The base start runs first so that the items exist before their texts are set; bFill runs after
// the texts, so it can overwrite any of them.
bool TResDialog::Initiate(HWND hFocus, HWND hDlg) {
  const bool focus = TDialog::Initiate(hFocus, hDlg);
  for (const auto& [id, text] : aTexts) {
    if (id == 0) win::SetWindowText(hWnd, text);
    else SetText(id, text);
  }
  if (bFill) bFill(*this);
  return focus;
}

// The high word is the notification code and the low word the id; bCommand gets the first say, and
// an unhandled click of id 2 ends the dialog with 2.
Reply TResDialog::Command(win::WPARAM w, win::LPARAM l) {
  const int code = win::HIWORD(w), id = win::LOWORD(w);
  if (bCommand && bCommand(*this, id, code)) return Reply::Log(true);
  if (code == 0 && id == 2) {
    End(2);
    return Reply::Log(true);
  }
  return TDialog::Command(w, l);
}

// Before the window exists, or after it is gone, these helpers do nothing or answer empty or
// false.
HWND TResDialog::Item(int nId) const { return hWnd ? win::GetDlgItem(hWnd, nId) : HWND{}; }
std::string TResDialog::Text(int nId) const { return hWnd ? win::GetDlgItemText(hWnd, nId) : std::string(); }
void TResDialog::SetText(int nId, const std::string& cText) {
  if (hWnd) win::SetDlgItemText(hWnd, nId, cText);
}
void TResDialog::Enable(int nId, bool lOn) {
  if (HWND h = Item(nId)) win::EnableWindow(h, lOn);
}
bool TResDialog::Checked(int nId) const {
  HWND h = Item(nId);
  return h && win::SendMessage(h, win::BM_GETCHECK) == win::BST_CHECKED;
}
void TResDialog::Check(int nId, bool lOn) {
  if (HWND h = Item(nId)) win::SendMessage(h, win::BM_SETCHECK, lOn ? win::BST_CHECKED : win::BST_UNCHECKED);
}

win::RECT TResDialog::TakePlace(int nId) {
  win::RECT r{};
  HWND h = Item(nId);
  if (!h) return r;
  // The screen rectangle is turned into client coordinates one corner at a time, then the item is
  // destroyed; a missing item gives an all-zero rectangle.
  win::GetWindowRect(h, r);
  win::POINT tl{r.left, r.top}, br{r.right, r.bottom};
  win::ScreenToClient(hWnd, tl);
  win::ScreenToClient(hWnd, br);
  win::DestroyWindow(h);
  return {tl.x, tl.y, br.x, br.y};
}

}  // namespace kv::results
