// Edit rectangle, client rectangle, scroll-bar and error-mode helpers.
#include "controls/wndhelpers.h"

#include <dlfcn.h>

#include <cstdint>

#include "platform/win/controls.h"
#include "platform/win/window.h"

namespace kv::controls {

namespace {

// Keeps the low 16 bits as a signed value: 65535 becomes -1, and 70000 becomes 4464.
int Int16(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// Only SETERRORMODE writes this and only ERRORMODE reads it.
int g_errorMode = 0;

// The scroll-information record: size 28, mask, minimum, maximum, page, position, track position.
constexpr unsigned kInfoSize = 28, kRange = 1, kPage = 2, kPos = 4, kDisableNoScroll = 8;
struct ScrollInfoRecord {
  std::uint32_t cbSize = kInfoSize, fMask = 0;
  std::int32_t nMin = 0, nMax = 0;
  std::uint32_t nPage = 0;
  std::int32_t nPos = 0, nTrackPos = 0;
};
// Seven 4-byte fields make the 28 bytes that cbSize announces.
static_assert(sizeof(ScrollInfoRecord) == kInfoSize);

// The information call, found by name in the loaded module "USER"; skipped (false) when either is missing.
bool CallScrollInfo(HWND hWnd, int nBar, ScrollInfoRecord& r, bool lRedraw) {
  // RTLD_NOLOAD only finds a module that is already loaded and never loads it. The handle is
  // closed after the call.
  void* user = dlopen("USER", RTLD_NOW | RTLD_NOLOAD);
  if (!user) return false;
  using Fn = int (*)(HWND, int, ScrollInfoRecord*, int);
  auto fn = reinterpret_cast<Fn>(dlsym(user, "SetScrollInfo"));
  // True only when the function is found and answers non-zero.
  bool ok = fn && fn(hWnd, nBar, &r, lRedraw ? 1 : 0) != 0;
  dlclose(user);
  return ok;
}

}  // namespace

void KV_SGRECT(HWND hWnd, int nTop, int nRightMargin) {
  win::RECT r{};
  if (!win::GetClientRect(hWnd, r)) return;
  r.top = Int16(nTop);
  // The top is replaced, and the margin is taken off the client's right edge.
  r.right -= Int16(nRightMargin);
  win::SendMessage(hWnd, win::EM_SETRECTNP, 0, reinterpret_cast<win::LPARAM>(&r));
}

std::array<int, 4> OGETRECT(HWND hWnd) {
  win::RECT r{};
  if (!win::GetClientRect(hWnd, r)) return {0, 0, 0, 0};
  // Answers in the order top, left, bottom, right, and all zeros when the client rectangle cannot
  // be read.
  return {r.top, r.left, r.bottom, r.right};
}

std::optional<bool> SETSCROLLRANGE(HWND hWnd, int nBar, int nMin, int nMax, bool lRedraw, bool lDisableNoScroll,
                                   bool lUseInfo) {
  if (!lUseInfo) {
    win::SetScrollRange(hWnd, nBar, nMin, nMax, lRedraw);
    // The plain call gives no result, hence nullopt, which differs from the true or false of the
    // info path.
    return std::nullopt;
  }
  ScrollInfoRecord r;
  r.fMask = kRange | (lDisableNoScroll ? kDisableNoScroll : 0);
  r.nMin = nMin, r.nMax = nMax;
  return CallScrollInfo(hWnd, nBar, r, lRedraw);
}

int SETSCROLLPOS(HWND hWnd, int nBar, int nPos, bool lRedraw, bool lDisableNoScroll, bool lUseInfo) {
  // The plain path answers what SetScrollPos returns; the info path answers 1 or 0.
  if (!lUseInfo) return win::SetScrollPos(hWnd, nBar, nPos, lRedraw);
  ScrollInfoRecord r;
  r.fMask = kPos | (lDisableNoScroll ? kDisableNoScroll : 0);
  r.nPos = nPos;
  return CallScrollInfo(hWnd, nBar, r, lRedraw) ? 1 : 0;
}

std::array<int, 2> GETSCROLLRANGE(HWND hWnd, int nBar) {
  int lo = 0, hi = 0;
  win::GetScrollRange(hWnd, nBar, &lo, &hi);
  return {lo, hi};
}

int GETSCROLLPOS(HWND hWnd, int nBar) { return win::GetScrollPos(hWnd, nBar); }

bool SETSCROLLINFO(HWND hWnd, int nBar, int nPage, bool lRedraw, bool lDisableNoScroll) {
  ScrollInfoRecord r;
  r.fMask = kPage | (lDisableNoScroll ? kDisableNoScroll : 0);
  // A negative page becomes a large unsigned value.
  r.nPage = static_cast<std::uint32_t>(nPage);
  return CallScrollInfo(hWnd, nBar, r, lRedraw);
}

void SETERRORMODE(int nMode) { g_errorMode = nMode; }
int ERRORMODE() { return g_errorMode; }

}  // namespace kv::controls
