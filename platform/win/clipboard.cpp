// The clipboard: who has it open, and the text converted between CP949 and the UTF-8 store at the edge.
#include "platform/win/clipboard.h"

#include "platform/sys/cp949.h"
#include "platform/win/window.h"

namespace kv::win {
namespace {

struct Clipboard {
  bool open = false;
  HWND owner = 0;
  std::optional<std::string> local;  // the in-process store (UTF-8)
  ClipboardStore store;
};
Clipboard& C() {
  static Clipboard c;
  return c;
}

void StoreSet(std::string_view utf8) {
  Clipboard& c = C();
  if (c.store.set) c.store.set(utf8);
  else c.local = std::string(utf8);
}
std::optional<std::string> StoreGet() {
  Clipboard& c = C();
  return c.store.get ? c.store.get() : c.local;
}
void StoreClear() {
  Clipboard& c = C();
  if (c.store.clear) c.store.clear();
  else c.local.reset();
}

// A window that was destroyed while holding the clipboard open no longer blocks it.
bool HeldByOther(HWND owner) {
  Clipboard& c = C();
  if (!c.open || c.owner == owner) return false;
  if (c.owner && !IsWindow(c.owner)) {
    c.open = false;
    return false;
  }
  return true;
}

}  // namespace

bool OpenClipboard(HWND owner) {
  if (owner && !IsWindow(owner)) return false;
  if (HeldByOther(owner)) return false;
  C().open = true;
  C().owner = owner;
  return true;
}

bool CloseClipboard() {
  if (!C().open) return false;
  C().open = false;
  C().owner = 0;
  return true;
}

bool EmptyClipboard() {
  if (!C().open) return false;
  StoreClear();
  return true;
}

bool IsClipboardFormatAvailable(UINT format) { return format == CF_TEXT && StoreGet().has_value(); }

HWND GetOpenClipboardWindow() { return C().open ? C().owner : 0; }

bool SetClipboardText(std::string_view cp949) {
  if (!C().open) return false;
  if (auto nul = cp949.find('\0'); nul != std::string_view::npos) cp949 = cp949.substr(0, nul);
  StoreSet(sys::Cp949ToUtf8(cp949));
  return true;
}

std::optional<std::string> GetClipboardText() {
  if (!C().open) return std::nullopt;
  auto t = StoreGet();
  if (!t) return std::nullopt;
  return sys::Utf8ToCp949(*t);
}

void SetClipboardStore(ClipboardStore store) { C().store = std::move(store); }

}  // namespace kv::win
