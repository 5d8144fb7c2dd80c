// Dropped files: the drop records behind HDROP handles and the delivery of WM_DROPFILES.
#include "platform/win/dropfiles.h"

#include <cstring>
#include <map>

#include "platform/sys/cp949.h"
#include "platform/win/window.h"

namespace kv::win {
namespace {

// One drop as the target window will read it: the names already in CP949, the drop point in the
// target's client coordinates, and whether that point lay inside the client rectangle.
struct Drop {
  std::vector<std::string> names;  // CP949
  POINT client;
  bool inClient = false;
};
struct Drops {
  // Each new drop takes this value and then increments it, so drops made in one run get distinct
  // handles.
  HDROP next = 0xD000;
  std::map<HDROP, Drop> live;
};
// A function-local static, built on first use and shared by every function here.
Drops& D() {
  static Drops d;
  return d;
}

// The pointer stays valid only until DragFinish erases that handle.
const Drop* FindDrop(HDROP h) {
  auto it = D().live.find(h);
  return it == D().live.end() ? nullptr : &it->second;
}

}  // namespace

void DragAcceptFiles(HWND h, bool accept) {
  if (!IsWindow(h)) return;
  DWORD ex = static_cast<DWORD>(GetWindowLongPtr(h, GWL_EXSTYLE));
  SetWindowLongPtr(h, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES));
}

UINT DragQueryFile(HDROP drop, UINT index, char* buf, UINT size) {
  const Drop* d = FindDrop(drop);
  if (!d) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(d->names.size());
  if (index >= d->names.size()) return 0;
  const std::string& n = d->names[index];
  if (!buf) return static_cast<UINT>(n.size());
  if (size == 0) return 0;
  // size 0 returned earlier, so size - 1 cannot wrap. Example: a 10-byte name with size 4 copies 3
  // bytes plus the terminator and returns 3.
  std::size_t k = std::min<std::size_t>(n.size(), size - 1);
  std::memcpy(buf, n.data(), k);
  buf[k] = '\0';
  return static_cast<UINT>(k);
}

bool DragQueryPoint(HDROP drop, POINT* pt) {
  const Drop* d = FindDrop(drop);
  if (!d) return false;
  // The point is written even when the drop fell outside the client area; only the return value
  // tells the two apart.
  if (pt) *pt = d->client;
  return d->inClient;
}

// Erasing a handle that is unknown or already finished does nothing.
void DragFinish(HDROP drop) { D().live.erase(drop); }

bool DropFilesAt(POINT screen, const std::vector<std::string>& utf8Paths) {
  HWND target = WindowFromPoint(screen);
  // Climbs from the window under the point through its parents while they are child windows; a
  // top-level window without WS_EX_ACCEPTFILES ends the search with a refusal.
  while (target && !(GetWindowLongPtr(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) {
    if (!(GetWindowLongPtr(target, GWL_STYLE) & WS_CHILD)) return false;
    target = GetParent(target);
  }
  if (!target) return false;
  Drop d;
  for (const std::string& p : utf8Paths) {
    std::string name = sys::Utf8ToCp949(p);
    // Only paths that come back unchanged from UTF-8 to CP949 and back are kept; the rest are
    // silently left out.
    if (sys::Cp949ToUtf8(name) == p) d.names.push_back(std::move(name));
  }
  if (d.names.empty()) return false;
  d.client = screen;
  ScreenToClient(target, d.client);
  RECT rc;
  GetClientRect(target, rc);
  d.inClient = rc.Contains(d.client.x, d.client.y);
  HDROP h = D().next++;
  D().live.emplace(h, std::move(d));
  // The receiver now owns the handle and must call DragFinish; if the post fails the record is
  // removed here so it does not count as a live drop.
  if (!PostMessage(target, WM_DROPFILES, h, 0)) {
    D().live.erase(h);
    return false;
  }
  return true;
}

std::size_t LiveDropCount() { return D().live.size(); }

}  // namespace kv::win
