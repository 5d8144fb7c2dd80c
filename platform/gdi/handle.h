// Handles: one distinct type per kind of object (window, menu, device context, pen, brush, font, bitmap,
// region, palette, icon, cursor), so that passing one kind where another is expected does not compile.
//
// A handle holds the number its table gave the object; 0 is "none". What a handle can do:
//   HWND h = 0;  HWND h = nullptr;  if (h) ...;  h == 0;  h != other;  std::map<HWND, ...>;  unordered_map
//   h.Number()                the number, for a numeric variable or a window long
//   ToWParam(h), ToLParam(h)  the number as it travels in a message
//   HandleFrom<HWND>(n)       back from any integer (wParam, lParam, a window long, a stored number)
// Pens, brushes, fonts, bitmaps, regions and palettes convert by themselves to HGDIOBJ (what DeleteObject and
// SelectObject's generic form take); the way back is explicit: HBRUSH(GetStockObject(WHITE_BRUSH)).
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>

namespace kv::gdi {

template <class Kind>
class Handle {
 public:
  constexpr Handle() noexcept = default;
  constexpr Handle(std::nullptr_t) noexcept {}  // also takes the literal 0
  // A kind of drawing object widens to the generic object handle ...
  template <class Other>
    requires(std::derived_from<Other, Kind> && !std::same_as<Other, Kind>)
  constexpr Handle(Handle<Other> h) noexcept : n_(h.Number()) {}
  // ... and narrows back only when asked.
  template <class Other>
    requires(std::derived_from<Kind, Other> && !std::same_as<Other, Kind>)
  constexpr explicit Handle(Handle<Other> h) noexcept : n_(h.Number()) {}

  static constexpr Handle FromNumber(std::uintptr_t n) noexcept {
    Handle h;
    h.n_ = n;
    return h;
  }
  constexpr std::uintptr_t Number() const noexcept { return n_; }
  constexpr explicit operator bool() const noexcept { return n_ != 0; }

  friend constexpr bool operator==(Handle, Handle) noexcept = default;
  friend constexpr auto operator<=>(Handle, Handle) noexcept = default;
  friend constexpr bool operator==(Handle h, std::nullptr_t) noexcept { return h.n_ == 0; }
  friend std::ostream& operator<<(std::ostream& os, Handle h) { return os << h.n_; }

 private:
  std::uintptr_t n_ = 0;
};

// A handle of kind H from the number it travels as.
template <class H, std::integral N>
constexpr H HandleFrom(N n) noexcept {
  return H::FromNumber(static_cast<std::uintptr_t>(n));
}

// The kinds. Drawing objects share a base so that they widen to HGDIOBJ; device contexts do not.
struct GdiObjectKind {};
struct PenKind : GdiObjectKind {};
struct BrushKind : GdiObjectKind {};
struct FontKind : GdiObjectKind {};
struct BitmapKind : GdiObjectKind {};
struct RegionKind : GdiObjectKind {};
struct PaletteKind : GdiObjectKind {};
struct EnhMetaKind : GdiObjectKind {};
struct DcKind {};

using HGDIOBJ = Handle<GdiObjectKind>;
using HDC = Handle<DcKind>;
using HPEN = Handle<PenKind>;
using HBRUSH = Handle<BrushKind>;
using HFONT = Handle<FontKind>;
using HBITMAP = Handle<BitmapKind>;
using HRGN = Handle<RegionKind>;
using HPALETTE = Handle<PaletteKind>;
using HENHMETAFILE = Handle<EnhMetaKind>;

}  // namespace kv::gdi

template <class Kind>
struct std::hash<kv::gdi::Handle<Kind>> {
  std::size_t operator()(kv::gdi::Handle<Kind> h) const noexcept { return std::hash<std::uintptr_t>{}(h.Number()); }
};
