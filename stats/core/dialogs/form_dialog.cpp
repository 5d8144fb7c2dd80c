// The resource dialog addressed by control id.
#include "stats/core/dialogs/form_dialog.h"

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/window.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"

namespace kv::stats::dialogs {

namespace win = kv::win;
using kv::classes::Reply;

void TFormDialog::Setup(const std::string& cName) {
  cResName = cName;
  lModify = true;
  lVisible = false;
  nResult = 0;
  lResultSet = true;
  nStyle = win::DS_MODALFRAME | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU;
  SetColor(0, gdi::GetSysColor(gdi::COLOR_BTNFACE));
  Register(win::CS_VREDRAW | win::CS_HREDRAW);
  kv::classes::SETWNDDEFAULT(shared_from_this());
}

int TFormDialog::Run() {
  Activate();
  return nResult;
}

bool TFormDialog::Initiate(HWND hFocus, HWND hDlg) {
  const bool focus = TDialog::Initiate(hFocus, hDlg);
  Fill();
  return focus;
}

void TFormDialog::Fill() {
  if (bFill) bFill(*this);
}

bool TFormDialog::OnCommand(int nId, int nCode) { return bCommand && bCommand(*this, nId, nCode); }

Reply TFormDialog::Command(WPARAM w, LPARAM l) {
  const int code = win::HIWORD(w), id = win::LOWORD(w);
  if (OnCommand(id, code)) return Reply::Log(true);
  if (code == 0 && id == 2) {  // Cancel, Escape and the close box
    End(2);
    return Reply::Log(true);
  }
  return TDialog::Command(w, l);
}

LRESULT TFormDialog::Send(int nId, UINT nMsg, WPARAM w, LPARAM l) { return win::SendDlgItemMessage(hWnd, nId, nMsg, w, l); }
std::string TFormDialog::Text(int nId) { return win::GetDlgItemText(hWnd, nId); }
double TFormDialog::Number(int nId) { return kv::xbase::VAL(kv::xbase::ALLTRIM(Text(nId))).Num(); }
void TFormDialog::SetText(int nId, const std::string& cText) { win::SetDlgItemText(hWnd, nId, cText); }
void TFormDialog::Enable(int nId, bool lOn) {
  if (HWND h = win::GetDlgItem(hWnd, nId)) win::EnableWindow(h, lOn);
}

void TFormDialog::Items(int nId, const std::vector<std::string>& aItems, int nSel) {
  Send(nId, win::CB_RESETCONTENT);
  for (const std::string& s : aItems) Send(nId, win::CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  Send(nId, win::CB_SETCURSEL, static_cast<WPARAM>(nSel >= 0 && nSel < static_cast<int>(aItems.size()) ? nSel : -1));
}

std::string TFormDialog::Combo(int nId) {
  const LRESULT i = Send(nId, win::CB_GETCURSEL);
  if (i < 0) return {};
  const LRESULT n = Send(nId, win::CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
  if (n < 0) return {};
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  Send(nId, win::CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(n));
  return s;
}

int TFormDialog::ComboPos(int nId) { return static_cast<int>(Send(nId, win::CB_GETCURSEL)) + 1; }

void TFormDialog::ListItems(int nId, const std::vector<std::string>& aItems) {
  Send(nId, win::LB_RESETCONTENT);
  for (const std::string& s : aItems) Send(nId, win::LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
}

std::vector<std::string> TFormDialog::ListTexts(int nId) {
  std::vector<std::string> out;
  const LRESULT n = Send(nId, win::LB_GETCOUNT);
  for (LRESULT i = 0; i < n; ++i) {
    const LRESULT len = std::max<LRESULT>(Send(nId, win::LB_GETTEXTLEN, static_cast<WPARAM>(i)), 0);
    std::string s(static_cast<std::size_t>(len) + 1, '\0');
    Send(nId, win::LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<std::size_t>(len));
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> TFormDialog::Marked(int nId) {
  std::vector<std::string> out;
  const std::vector<std::string> all = ListTexts(nId);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (Send(nId, win::LB_GETSEL, static_cast<WPARAM>(i)) > 0) out.push_back(all[i]);
  return out;
}

void TFormDialog::MarkAll(int nId, bool lOn) {
  const LRESULT n = Send(nId, win::LB_GETCOUNT);
  for (LRESULT i = 0; i < n; ++i) Send(nId, win::LB_SETSEL, lOn ? 1 : 0, static_cast<LPARAM>(i));
}

void TFormDialog::Check(std::initializer_list<int> aIds, int nChecked) {
  for (int id : aIds) Send(id, win::BM_SETCHECK, id == nChecked ? win::BST_CHECKED : win::BST_UNCHECKED);
}

int TFormDialog::Radio(std::initializer_list<int> aIds) {
  int pos = 1;
  for (int id : aIds) {
    if (Send(id, win::BM_GETCHECK) == win::BST_CHECKED) return pos;
    ++pos;
  }
  return 1;
}

}  // namespace kv::stats::dialogs
