// The active database window registry.
#include "shell/registry.h"

#include <vector>

#include "platform/win/mdi.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/strings.h"
#include "controls/grid/browse.h"
#include "data/dbwindow.h"

namespace kv::shell {
namespace {

using kv::classes::PWindow;
using kv::data::TDBFOpen;

// The registration, made on one frame's client. It is kept typed here rather than in the client's
// untyped cargo, and weakly, so that neither a closed window nor another frame's client is ever reached.
struct TRegistration {
  std::weak_ptr<kv::classes::TWindow> oClient;
  std::weak_ptr<kv::classes::TWindow> oChild;
  std::weak_ptr<TDBFOpen> oSelf;
};

TRegistration& Current() {
  static TRegistration reg;
  return reg;
}

// Every database window registered, so that each one's object is found from its MDI child.
std::vector<TRegistration>& All() {
  static std::vector<TRegistration> all;
  return all;
}

std::weak_ptr<kv::classes::TMdiFrame>& Frame() {
  static std::weak_ptr<kv::classes::TMdiFrame> frame;
  return frame;
}

// The registration, when it was made on the client of the frame that exists now.
const TRegistration* Registration() {
  auto frame = GETWNDMAIN();
  if (!frame || !frame->oWndClient) return nullptr;
  const TRegistration& reg = Current();
  auto client = reg.oClient.lock();
  return client && client == frame->oWndClient ? &reg : nullptr;
}

}  // namespace

void SETWNDMAIN(std::shared_ptr<kv::classes::TMdiFrame> oFrame) { Frame() = oFrame; }
std::shared_ptr<kv::classes::TMdiFrame> GETWNDMAIN() { return Frame().lock(); }

void DBFREGISTER(const PWindow& oChild, const std::shared_ptr<TDBFOpen>& oSelf) {
  if (!oChild) return;
  oChild->Cargo = oSelf;
  auto frame = GETWNDMAIN();
  if (!frame || !frame->oWndClient) return;
  Current() = {frame->oWndClient, oChild, oSelf};
  auto& all = All();
  std::erase_if(all, [](const TRegistration& r) { return r.oChild.expired() || r.oSelf.expired(); });
  all.push_back(Current());
}

void REFRESHWINDOWS() {
  auto frame = GETWNDMAIN();
  if (!frame || !frame->oWndClient || !frame->oWndClient->hWnd) return;
  for (kv::win::HWND h = kv::win::GetWindow(frame->oWndClient->hWnd, kv::win::GW_CHILD); h;
       h = kv::win::GetWindow(h, kv::win::GW_HWNDNEXT)) {
    PWindow child = kv::classes::OWNDFROMHWND(h);
    if (!child) continue;
    std::shared_ptr<TDBFOpen> self;
    for (const TRegistration& r : All())
      if (r.oChild.lock() == child) self = r.oSelf.lock();
    if (self) self->Refresh();
    else child->Refresh();
  }
}

PWindow XGETACTIVE() {
  const TRegistration* reg = Registration();
  if (!reg) return nullptr;
  PWindow child = reg->oChild.lock();
  return child && child->hWnd && kv::win::IsWindow(child->hWnd) ? child : nullptr;
}

std::shared_ptr<TDBFOpen> GETOSELF() {
  const TRegistration* reg = Registration();
  if (!reg || !XGETACTIVE()) return nullptr;
  return reg->oSelf.lock();
}

PWindow GETWNDBRW() {
  auto self = GETOSELF();
  return self ? self->oBrw : nullptr;
}

int COUNTAREAS() {
  auto self = GETOSELF();
  if (!self || !self->oBrw || self->lError) return 0;
  auto& areas = kv::xbase::WorkAreas();
  int n = 0;
  for (int i = 1; i <= kv::xbase::TWorkAreas::kMaxAreas; ++i)
    if (auto* a = areas.Area(i); a && a->Used()) ++n;
  return n;
}

std::optional<std::string> GETWNDDBF() {
  auto frame = GETWNDMAIN();
  PWindow active = frame ? frame->GetActive() : nullptr;
  if (!active || !active->hWnd) return std::nullopt;
  const std::string caption = kv::win::GetWindowText(active->hWnd);
  return caption.size() >= 10 ? caption.substr(9) : std::string();
}

std::vector<std::string> GETWNDLIST() {
  std::vector<std::string> out;
  auto frame = GETWNDMAIN();
  if (!frame || !frame->oWndClient || !frame->oWndClient->hWnd) return out;
  for (kv::win::HWND h = kv::win::GetWindow(frame->oWndClient->hWnd, kv::win::GW_CHILD); h;
       h = kv::win::GetWindow(h, kv::win::GW_HWNDNEXT)) {
    const std::string caption = kv::win::GetWindowText(h);
    out.push_back(kv::xbase::ALLTRIM(caption.size() > 10 ? caption.substr(10) : std::string()));
  }
  return out;
}

bool EDITSREFUSED() {
  for (const TRegistration& r : All()) {
    auto self = r.oSelf.lock();
    if (r.oChild.expired() || !self) continue;
    if (auto b = self->Brw(); b && b->lEditNow && b->EditRefused(kv::win::VK_RETURN)) return true;
  }
  return false;
}

void CLOSEACTWND() {
  PWindow child = XGETACTIVE();
  auto self = GETOSELF();
  if (!child || !self) return;
  // A window whose grid has a cell editor open stays (its closing check says why): its table stays open too.
  if (auto b = self->Brw(); b && b->lEditNow) {
    child->End();
    return;
  }
  if (self->oBrw) self->oBrw->Disable();
  auto& areas = kv::xbase::WorkAreas();
  if (int n = areas.AreaOf(self->cAlias)) areas.CloseArea(n);
  child->End();
}

void APPREC() {
  if (auto o = GETOSELF(); o && !o->cAlias.empty()) kv::data::AppRec(*o);
}

void DELREC() {
  if (auto o = GETOSELF(); o && !o->cAlias.empty() && o->oFriend) o->oFriend->DelRec();
}

}  // namespace kv::shell
