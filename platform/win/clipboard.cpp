// The clipboard: who has it open, what was placed in which order, the text converted between CP949 and the
// backend's UTF-8 store at the edge, and pictures kept as pixels and handed out as bitmaps or packed DIBs.
// Also the backends' default store, in the process.
#include "platform/win/clipboard.h"

#include <algorithm>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"

namespace kv::win {
namespace {

constexpr std::size_t kBmpFileHeaderSize = 14;  // what a packed DIB lacks of a .bmp file

struct Clipboard {
  bool open = false;
  HWND owner = 0;
  std::optional<std::string> localText;  // the in-process store (UTF-8)
  std::optional<gdi::Image> localPicture;
  std::vector<UINT> placed;  // formats placed by the program since it emptied the clipboard, in order
};
Clipboard& C() {
  static Clipboard c;
  return c;
}

void StoreSet(std::string_view utf8) { CurrentBackend().PutClipboardText(utf8); }
std::optional<std::string> StoreGet() { return CurrentBackend().ClipboardText(); }
void StoreSetPicture(const gdi::Image& img) { CurrentBackend().PutClipboardPicture(img); }
std::optional<gdi::Image> StoreGetPicture() { return CurrentBackend().ClipboardPicture(); }
void StoreClear() { CurrentBackend().ClearClipboard(); }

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

void Placed(UINT format) {
  auto& p = C().placed;
  if (std::find(p.begin(), p.end(), format) == p.end()) p.push_back(format);
}

bool HasPicture() {
  auto p = StoreGetPicture();
  return p && p->width > 0 && p->height > 0;
}

// Every format available now: those placed, in their order, then what is made from them. Data that came
// from outside (the desktop) counts as placed.
std::vector<UINT> Formats() {
  std::vector<UINT> native;
  bool text = StoreGet().has_value(), picture = HasPicture();
  for (UINT f : C().placed)
    if ((f == CF_TEXT && text) || ((f == CF_BITMAP || f == CF_DIB) && picture)) native.push_back(f);
  auto has = [&](UINT f) { return std::find(native.begin(), native.end(), f) != native.end(); };
  if (text && !has(CF_TEXT)) native.push_back(CF_TEXT);
  if (picture && !has(CF_BITMAP) && !has(CF_DIB)) native.push_back(CF_DIB);
  std::vector<UINT> all = native;
  if (has(CF_BITMAP) != has(CF_DIB)) all.push_back(has(CF_BITMAP) ? CF_DIB : CF_BITMAP);
  return all;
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
  C().placed.clear();
  return true;
}

bool IsClipboardFormatAvailable(UINT format) {
  switch (format) {
    case CF_TEXT: return StoreGet().has_value();
    case CF_BITMAP: case CF_DIB: return HasPicture();
    default: return false;
  }
}

UINT EnumClipboardFormats(UINT format) {
  if (!C().open) return 0;
  std::vector<UINT> all = Formats();
  if (format == 0) return all.empty() ? 0 : all.front();
  auto it = std::find(all.begin(), all.end(), format);
  return it == all.end() || std::next(it) == all.end() ? 0 : *std::next(it);
}

HWND GetOpenClipboardWindow() { return C().open ? C().owner : 0; }

bool SetClipboardText(std::string_view cp949) {
  if (!C().open) return false;
  if (auto nul = cp949.find('\0'); nul != std::string_view::npos) cp949 = cp949.substr(0, nul);
  StoreSet(sys::Cp949ToUtf8(cp949));
  Placed(CF_TEXT);
  return true;
}

std::optional<std::string> GetClipboardText() {
  if (!C().open) return std::nullopt;
  auto t = StoreGet();
  if (!t) return std::nullopt;
  return sys::Utf8ToCp949(*t);
}

std::optional<std::string> GetClipboardUtf8() {
  if (!C().open) return std::nullopt;
  return StoreGet();
}

bool SetClipboardBitmap(HBITMAP bitmap) {
  if (!C().open) return false;
  gdi::Image img = gdi::GetBitmapImage(bitmap);
  if (img.width <= 0 || img.height <= 0) return false;
  StoreSetPicture(img);
  Placed(CF_BITMAP);
  return true;
}

HBITMAP GetClipboardBitmap() {
  if (!C().open) return 0;
  auto img = StoreGetPicture();
  if (!img || img->width <= 0 || img->height <= 0) return 0;
  return gdi::CreateBitmapFromImage(*img);
}

bool SetClipboardDib(std::span<const std::uint8_t> packed) {
  if (!C().open) return false;
  gdi::Dib dib;
  if (!gdi::DecodeDib(packed, dib) || dib.image.width <= 0 || dib.image.height <= 0) return false;
  StoreSetPicture(dib.image);
  Placed(CF_DIB);
  return true;
}

std::optional<std::vector<std::uint8_t>> GetClipboardDib() {
  if (!C().open) return std::nullopt;
  auto img = StoreGetPicture();
  if (!img || img->width <= 0 || img->height <= 0) return std::nullopt;
  std::vector<std::uint8_t> file = gdi::EncodeBmp(*img);
  return std::vector<std::uint8_t>(file.begin() + kBmpFileHeaderSize, file.end());
}

// ---- the backends' default store: in the process ----

void Backend::ClearClipboard() {
  C().localText.reset();
  C().localPicture.reset();
}
void Backend::PutClipboardText(std::string_view utf8) { C().localText = std::string(utf8); }
std::optional<std::string> Backend::ClipboardText() { return C().localText; }
void Backend::PutClipboardPicture(const gdi::Image& picture) { C().localPicture = picture; }
std::optional<gdi::Image> Backend::ClipboardPicture() { return C().localPicture; }

}  // namespace kv::win
