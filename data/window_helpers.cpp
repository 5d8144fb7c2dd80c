// KV_KEYBOARD, KV_SETFOCUS, WAITMSG, KV_GETIP, KV_BRWSTABLE.
#include "data/window_helpers.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <map>
#include <memory>

#include "controls/grid/browse.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/order_list.h"
#include "source/classes/stock/meter.h"

namespace kv::data {
namespace {

namespace w = kv::win;

int& WaitDepth() {
  static int n = 0;
  return n;
}

// The one-shot timers of KV_SETFOCUS, kept until they ran.
std::map<unsigned, std::shared_ptr<kv::classes::TTimer>>& FocusTimers() {
  // The map is allocated and never freed, so it outlives static destruction, and a timer that runs
  // late still finds it.
  static auto* m = new std::map<unsigned, std::shared_ptr<kv::classes::TTimer>>;
  return *m;
}

}  // namespace

void KV_KEYBOARD(const kv::classes::PWindow& oControl, int nKey) {
  if (oControl && oControl->hWnd) w::PostMessage(oControl->hWnd, w::WM_KEYDOWN, static_cast<w::WPARAM>(nKey), 0);
}

void KV_SETFOCUS(const kv::classes::PWindow& oControl) {
  if (!oControl || !oControl->hWnd) return;
  // The timer holds only a weak reference, so a pending focus does not keep a closed control
  // alive.
  std::weak_ptr<kv::classes::TWindow> weak = oControl;
  auto timer = kv::classes::TTimer::New(300, nullptr, oControl);
  const unsigned id = timer->nId;
  timer->bAction = [weak, id] {
    auto it = FocusTimers().find(id);
    if (it == FocusTimers().end()) return;
    // Erasing the entry could drop the timer's last owner, and with it this action, while the
    // action is still running.
    const auto keep = it->second;  // the timer outlives its own action
    keep->DeActivate();
    FocusTimers().erase(it);
    if (auto c = weak.lock(); c && c->hWnd && w::IsWindow(c->hWnd)) c->SetFocus();
  };
  FocusTimers()[id] = timer;
  timer->Activate();
}

int WAITMSG(bool lOn) {
  int& n = WaitDepth();
  if (lOn) {
    // Only the step from 0 to 1 changes the cursor. An "off" at depth 0 is ignored and returns 0.
    if (n++ == 0) w::SetCursor(w::LoadCursor(0, w::IDC_WAIT));
  } else if (n > 0 && --n == 0) {
    w::SetCursor(w::LoadCursor(0, w::IDC_ARROW));
  }
  return n;
}

std::string KV_GETIP() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::string out;
  // The loop stops at the first IPv4 address that is up and is not loopback, in the order
  // getifaddrs gives. IPv6 addresses are skipped.
  for (ifaddrs* a = list; a && out.empty(); a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP))
      continue;
    char buf[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, buf, sizeof buf)) out = buf;
  }
  freeifaddrs(list);
  return out;
}

void KV_BRWSTABLE(kv::controls::TWBrowse& oGrid, bool lLast, int nRow) {
  const int rows = std::max(1, oGrid.nRowCount());
  // With 20 visible rows, an nRow of 0 or 25 becomes 20.
  if (nRow <= 0 || nRow > rows) nRow = rows;
  long long pos = 0;
  if (kv::xbase::TWorkArea* wa = oGrid.Area()) pos = kv::xbase::OrdKeyNo(*wa);
  // For a key position of 35 with 20 rows, the highlight goes to row 20 when lLast is set, else to
  // nRow. A position of 0 becomes row 1.
  if (pos > rows) oGrid.nRowPos = lLast ? rows : nRow;
  else oGrid.nRowPos = static_cast<int>(std::max(1LL, pos));
  oGrid.lHitTop = oGrid.lHitBottom = false;
}

}  // namespace kv::data
