// The object table: stock objects, pens, brushes, bitmaps, regions, palettes and the live-object count.
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "platform/gdi/driver.h"
#include "platform/gdi/internal.h"

namespace kv::gdi {
namespace detail {
namespace {

// Every object lives in this one table, keyed by its handle's number. `live` counts only non-stock
// objects, and `ready` records whether the stock objects have been made, which happens on the
// first call to T().
struct Table {
  std::unordered_map<std::uintptr_t, Object> objects;
  // Numbers start at 0x1000 and only ever increase, so none is 0 (which Find reads as "none") and
  // a deleted object's number is never given to a newer object.
  std::uintptr_t next = 0x1000;
  long live = 0;
  // Indexed by the stock constant itself; Stock() checks the same 0..DEFAULT_GUI_FONT range before
  // reading it.
  std::array<HGDIOBJ, DEFAULT_GUI_FONT + 1> stock{};
  std::array<HBRUSH, COLOR_COUNT> sysBrushes{};
  HBITMAP defaultBitmap = 0;
  std::array<COLORREF, COLOR_COUNT> sysColors{};
  bool ready = false;
};

// Only height, weight, pitch and face are set; the other fields keep LOGFONT's own defaults, and
// the character set is always HANGUL_CHARSET.
LOGFONT StockFont(int height, int weight, int pitch, const char* face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = HANGUL_CHARSET;
  lf.lfPitchAndFamily = static_cast<std::uint8_t>(pitch);
  lf.lfFaceName = face;
  return lf;
}

Table& T();

// Every object made here is flagged stock, so it is left out of the live count and RemoveObject
// refuses it. Add reaches the table through Raw(), so making them does not call back into T().
void MakeStock(Table& t) {
  auto stock = [&](int which, int type, decltype(Object::data) d) {
    t.stock[which] = HandleFrom<HGDIOBJ>(Add(type, std::move(d), true));
  };
  stock(WHITE_BRUSH, OBJ_BRUSH, BrushObj{BS_SOLID, RGB(255, 255, 255), 0, nullptr});
  stock(LTGRAY_BRUSH, OBJ_BRUSH, BrushObj{BS_SOLID, RGB(192, 192, 192), 0, nullptr});
  stock(GRAY_BRUSH, OBJ_BRUSH, BrushObj{BS_SOLID, RGB(128, 128, 128), 0, nullptr});
  stock(DKGRAY_BRUSH, OBJ_BRUSH, BrushObj{BS_SOLID, RGB(64, 64, 64), 0, nullptr});
  stock(BLACK_BRUSH, OBJ_BRUSH, BrushObj{BS_SOLID, RGB(0, 0, 0), 0, nullptr});
  stock(NULL_BRUSH, OBJ_BRUSH, BrushObj{BS_NULL, 0, 0, nullptr});
  stock(WHITE_PEN, OBJ_PEN, PenObj{LOGPEN{PS_SOLID, {1, 0}, RGB(255, 255, 255)}});
  stock(BLACK_PEN, OBJ_PEN, PenObj{LOGPEN{PS_SOLID, {1, 0}, RGB(0, 0, 0)}});
  stock(NULL_PEN, OBJ_PEN, PenObj{LOGPEN{PS_NULL, {1, 0}, 0}});
  // "굴림체" and "굴림" are the faces of a Korean Windows; MapFaceName finds installed stand-ins.
  const char* fixedFace = "\xB1\xBC\xB8\xB2\xC3\xBC";  // 굴림체 in CP949
  const char* varFace = "\xB1\xBC\xB8\xB2";            // 굴림
  stock(OEM_FIXED_FONT, OBJ_FONT, FontObj{StockFont(-13, FW_NORMAL, FIXED_PITCH | FF_MODERN, fixedFace)});
  stock(ANSI_FIXED_FONT, OBJ_FONT, FontObj{StockFont(-13, FW_NORMAL, FIXED_PITCH | FF_MODERN, fixedFace)});
  stock(ANSI_VAR_FONT, OBJ_FONT, FontObj{StockFont(-12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, varFace)});
  stock(SYSTEM_FONT, OBJ_FONT, FontObj{StockFont(-13, FW_BOLD, VARIABLE_PITCH | FF_SWISS, varFace)});
  stock(DEVICE_DEFAULT_FONT, OBJ_FONT, FontObj{StockFont(-13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, varFace)});
  stock(SYSTEM_FIXED_FONT, OBJ_FONT, FontObj{StockFont(-13, FW_NORMAL, FIXED_PITCH | FF_MODERN, fixedFace)});
  stock(DEFAULT_GUI_FONT, OBJ_FONT, FontObj{StockFont(-12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, varFace)});
  stock(DEFAULT_PALETTE, OBJ_PAL, PaletteObj{{{0, 0, 0, 0}, {255, 255, 255, 0}}});
  // The 1 x 1 monochrome bitmap every new memory context starts with, filled with 0xFFFFFF (bit 1,
  // white).
  t.defaultBitmap =
      HandleFrom<HBITMAP>(Add(OBJ_BITMAP, BitmapObj{std::make_shared<Image>(1, 1, true, 0xFFFFFF), 0}, true));

  // The classic Windows 9x/2000 scheme, which the system's pictures were drawn against.
  const COLORREF colors[COLOR_COUNT] = {
      RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
      RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
      RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225)};
  // Each system colour gets its own stock solid brush, which SetSysColor later recolours in place.
  for (int i = 0; i < COLOR_COUNT; ++i) {
    t.sysColors[i] = colors[i];
    t.sysBrushes[i] = HandleFrom<HBRUSH>(Add(OBJ_BRUSH, BrushObj{BS_SOLID, colors[i], 0, nullptr}, true));
  }
}

// Never destroyed: objects may be released from static destructors elsewhere.
Table& Raw() {
  static Table* table = new Table;
  return *table;
}

Table& T() {
  Table& t = Raw();
  // `ready` is set before the stock is made, so any call back into T() while MakeStock runs gets
  // the partly filled table rather than making the stock objects twice.
  if (!t.ready) {
    t.ready = true;
    MakeStock(t);
  }
  return t;
}

}  // namespace

// 0 returns nullptr without touching the table; any other number goes through T(), so the first
// lookup also creates the stock objects.
Object* Find(std::uintptr_t h) {
  if (h == 0) return nullptr;
  Table& t = T();
  auto it = t.objects.find(h);
  return it == t.objects.end() ? nullptr : &it->second;
}

// Does not check that `type` matches the kind held in `data`. The first object ever added gets
// 0x1000, the next 0x1001, and so on.
std::uintptr_t Add(int type, decltype(Object::data) data, bool stock) {
  // Called while the stock objects are made, so it reaches the table without T().
  Table* table = &Raw();
  std::uintptr_t h = table->next++;
  table->objects.emplace(h, Object{type, stock, std::move(data)});
  if (!stock) ++table->live;
  return h;
}

HBITMAP DefaultBitmap() { return T().defaultBitmap; }

// False for an unknown number or a stock object; only a successful erase lowers the live count.
bool RemoveObject(std::uintptr_t h) {
  Table& t = T();
  auto it = t.objects.find(h);
  if (it == t.objects.end() || it->second.stock) return false;
  t.objects.erase(it);
  --t.live;
  return true;
}

long Live() { return T().live; }
// Out-of-range values give the null handle rather than reading past the array.
HGDIOBJ Stock(int which) { return (which >= 0 && which <= DEFAULT_GUI_FONT) ? T().stock[which] : HGDIOBJ(); }
HBRUSH SysBrush(int i) { return (i >= 0 && i < COLOR_COUNT) ? T().sysBrushes[i] : HBRUSH(); }
// No range check here: GetSysColor and SetSysColor check the index before calling.
COLORREF& SysColor(int i) { return T().sysColors[i]; }

}  // namespace detail

using namespace detail;

HGDIOBJ GetStockObject(int which) { return Stock(which); }
long LiveObjectCount() { return Live(); }

// Contexts are stored under one type and reported as one of three, chosen first by a metafile
// driver and then by the memory flag.
int GetObjectType(HGDIOBJ h) {
  Object* o = Find(h);
  if (!o) return 0;
  if (o->type == OBJ_DC) {
    const DcObj& dc = std::get<DcObj>(o->data);
    if (dc.driver && dc.driver->Technology() == DT_METAFILE) return OBJ_ENHMETADC;
    return dc.memory ? OBJ_MEMDC : OBJ_DC;
  }
  return o->type;
}

bool DeleteObject(HGDIOBJ h) {
  Object* o = Find(h);
  // Device contexts go with DeleteDC, metafiles with DeleteEnhMetaFile.
  if (!o || o->stock || o->type == OBJ_DC || o->type == OBJ_ENHMETAFILE) return false;
  // Windows refuses to delete a bitmap that a context still draws into.
  if (auto* b = std::get_if<BitmapObj>(&o->data); b && b->selectedIn && Find(b->selectedIn)) return false;
  return RemoveObject(h.Number());
}

COLORREF GetSysColor(int index) { return (index >= 0 && index < COLOR_COUNT) ? SysColor(index) : 0; }
void SetSysColor(int index, COLORREF c) {
  if (index < 0 || index >= COLOR_COUNT) return;
  SysColor(index) = c;
  // Also recolours the matching stock brush, so brushes already handed out by GetSysColorBrush
  // draw the new colour.
  if (auto* b = Get<BrushObj>(SysBrush(index))) b->color = c;
}
HBRUSH GetSysColorBrush(int index) { return SysBrush(index); }

HPEN CreatePen(int style, int width, COLORREF color) {
  // An out-of-range style becomes PS_SOLID, a negative width becomes 0, and the colour's top byte
  // is dropped.
  if (style < PS_SOLID || style > PS_INSIDEFRAME) style = PS_SOLID;
  return HandleFrom<HPEN>(Add(OBJ_PEN, PenObj{LOGPEN{style, {std::max(width, 0), 0}, color & 0xFFFFFF}}));
}
// Only lopnWidth.x is used; the y part is ignored.
HPEN CreatePenIndirect(const LOGPEN& lp) { return CreatePen(lp.lopnStyle, lp.lopnWidth.x, lp.lopnColor); }

HBRUSH CreateSolidBrush(COLORREF color) {
  return HandleFrom<HBRUSH>(Add(OBJ_BRUSH, BrushObj{BS_SOLID, color & 0xFFFFFF, 0, nullptr}));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // A hatch outside HS_HORIZONTAL..HS_DIAGCROSS creates nothing and returns 0.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return 0;
  return HandleFrom<HBRUSH>(Add(OBJ_BRUSH, BrushObj{BS_HATCHED, color & 0xFFFFFF, hatch, nullptr}));
}

HBRUSH CreatePatternBrush(HBITMAP pattern) {
  auto* b = Get<BitmapObj>(pattern);
  if (!b) return 0;
  // The brush holds its own copy of the pixels, so later changes to the bitmap, or deleting it,
  // leave the brush as it was.
  return HandleFrom<HBRUSH>(Add(OBJ_BRUSH, BrushObj{BS_PATTERN, 0, 0, std::make_shared<const Image>(*b->image)}));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH& lb) {
  // For BS_PATTERN, lbHatch carries the bitmap's handle number; any style not listed returns 0.
  switch (lb.lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb.lbColor);
    case BS_NULL: return HandleFrom<HBRUSH>(Add(OBJ_BRUSH, BrushObj{BS_NULL, 0, 0, nullptr}));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb.lbHatch), lb.lbColor);
    case BS_PATTERN: return CreatePatternBrush(HandleFrom<HBITMAP>(lb.lbHatch));
    default: return 0;
  }
}

bool GetObject(HPEN h, LOGPEN& out) {
  Object* o = Find(h);
  if (!o || o->type != OBJ_PEN) return false;
  out = std::get<PenObj>(o->data).lp;
  return true;
}

bool GetObject(HBRUSH h, LOGBRUSH& out) {
  Object* o = Find(h);
  if (!o || o->type != OBJ_BRUSH) return false;
  const auto& b = std::get<BrushObj>(o->data);
  // A pattern brush reports hatch 0 here: the brush keeps the copied image, not the bitmap handle.
  out = LOGBRUSH{b.style, b.color, static_cast<std::uintptr_t>(b.hatch)};
  return true;
}

bool GetObject(HBITMAP h, BITMAP& out) {
  Object* o = Find(h);
  if (!o || o->type != OBJ_BITMAP) return false;
  const Image& img = *std::get<BitmapObj>(o->data).image;
  out.bmType = 0;
  out.bmWidth = img.width;
  out.bmHeight = img.height;
  out.bmPlanes = 1;
  out.bmBitsPixel = img.mono ? 1 : 32;
  // Monochrome rows round up to whole 16-bit words (width 17 gives 4 bytes); colour bitmaps report
  // 32 bits per pixel, 4 bytes each.
  out.bmWidthBytes = img.mono ? ((img.width + 15) / 16) * 2 : img.width * 4;
  return true;
}

bool GetObject(HFONT h, LOGFONT& out) {
  Object* o = Find(h);
  if (!o || o->type != OBJ_FONT) return false;
  out = std::get<FontObj>(o->data).lf;
  return true;
}

// ---- bitmaps ----

namespace {
// The pixel limit is inclusive: 8192 x 8192 is exactly kMaxBitmapPixels and is allowed, while 8193
// x 8192 is refused.
bool SizeAllowed(int w, int h) {
  return w > 0 && h > 0 && w <= kMaxBitmapSide && h <= kMaxBitmapSide && 1LL * w * h <= kMaxBitmapPixels;
}
}  // namespace

HBITMAP CreateBitmap(int w, int h, int planes, int bitsPerPixel, const void* bits) {
  if (!SizeAllowed(w, h) || planes != 1) return 0;
  bool mono = bitsPerPixel == 1;
  auto img = std::make_shared<Image>(w, h, mono, 0);
  if (bits) {
    if (mono) {
      const auto* p = static_cast<const std::uint8_t*>(bits);
      // Each row holds `stride` bytes, with the most significant bit leftmost and a set bit
      // meaning white. For w = 10, stride is 2 and pixel x = 9 is read from byte 1 with mask 0x40.
      int stride = ((w + 15) / 16) * 2;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          img->At(x, y) = (p[y * stride + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
    } else {
      // `bits` is read as exactly w * h 32-bit values, and each one's top byte is then cleared.
      std::memcpy(img->px.data(), bits, img->px.size() * 4);
      for (auto& v : img->px) v &= 0xFFFFFF;
    }
  }
  return HandleFrom<HBITMAP>(Add(OBJ_BITMAP, BitmapObj{img, 0}));
}

HBITMAP CreateBitmapFromImage(const Image& src) {
  // Refuses an image whose pixel vector does not match its stated size, so the copy below never
  // indexes past it.
  if (!SizeAllowed(src.width, src.height) || src.px.size() != static_cast<std::size_t>(src.width) * src.height)
    return 0;
  auto img = std::make_shared<Image>(src);
  // For monochrome, any nonzero pixel becomes white, keeping the two-value rule that Image sets.
  for (auto& v : img->px) v = img->mono ? (v ? 0xFFFFFF : 0) : (v & 0xFFFFFF);
  return HandleFrom<HBITMAP>(Add(OBJ_BITMAP, BitmapObj{img, 0}));
}

Image GetBitmapImage(HBITMAP h) {
  auto* b = Get<BitmapObj>(h);
  return b ? *b->image : Image{};
}

bool SetBitmapImage(HBITMAP h, const Image& img) {
  auto* b = Get<BitmapObj>(h);
  if (!b || b->image->width != img.width || b->image->height != img.height || b->image->mono != img.mono ||
      img.px.size() != b->image->px.size())
    return false;
  // Replaces the pixels inside the existing shared Image object rather than swapping in a new one.
  b->image->px = img.px;
  return true;
}

SIZE GetBitmapSize(HBITMAP h) {
  auto* b = Get<BitmapObj>(h);
  return b ? SIZE{b->image->width, b->image->height} : SIZE{};
}

// ---- palettes ----

HPALETTE CreatePalette(const std::vector<PALETTEENTRY>& entries) {
  // Both an empty list and one of more than 65535 entries are refused with 0.
  if (entries.empty() || entries.size() > 65535) return 0;
  return HandleFrom<HPALETTE>(Add(OBJ_PAL, PaletteObj{entries}));
}

std::vector<PALETTEENTRY> GetPaletteEntries(HPALETTE h) {
  auto* p = Get<PaletteObj>(h);
  return p ? p->entries : std::vector<PALETTEENTRY>{};
}

// Picks the entry with the smallest squared RGB distance. Because the test is strict, a tie keeps
// the lower index: for entries black and white and the colour RGB(128,128,128), the distances are
// 49152 and 48387, so index 1 is chosen.
int GetNearestPaletteIndex(HPALETTE h, COLORREF c) {
  auto* p = Get<PaletteObj>(h);
  if (!p || p->entries.empty()) return -1;
  int best = 0;
  long bestDist = -1;
  for (std::size_t i = 0; i < p->entries.size(); ++i) {
    const auto& e = p->entries[i];
    long dr = e.peRed - GetRValue(c), dg = e.peGreen - GetGValue(c), db = e.peBlue - GetBValue(c);
    long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// ---- regions ----

HRGN CreateRegionObject(const Region& r) { return HandleFrom<HRGN>(Add(OBJ_REGION, RegionObj{r})); }
HRGN CreateRectRgn(int l, int t, int r, int b) {
  // Windows accepts the corners in either order.
  return CreateRegionObject(Region(RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}));
}
HRGN CreateRectRgnIndirect(const RECT& r) { return CreateRectRgn(r.left, r.top, r.right, r.bottom); }

const Region* RegionOf(HRGN h) {
  auto* r = Get<RegionObj>(h);
  return r ? &r->rgn : nullptr;
}

// The result is built in a copy and only then stored, so `dest` may be the same region as `a` or
// `b`. RGN_COPY never looks at `b`, and an unknown mode returns RGN_ERROR with `dest` unchanged.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  auto* d = Get<RegionObj>(dest);
  auto* ra = Get<RegionObj>(a);
  if (!d || !ra) return RGN_ERROR;
  Region res = ra->rgn;
  if (mode != RGN_COPY) {
    auto* rb = Get<RegionObj>(b);
    if (!rb) return RGN_ERROR;
    switch (mode) {
      case RGN_AND: res.Intersect(rb->rgn); break;
      case RGN_OR: res.Union(rb->rgn); break;
      case RGN_XOR: res.Xor(rb->rgn); break;
      case RGN_DIFF: res.Subtract(rb->rgn); break;
      default: return RGN_ERROR;
    }
  }
  d->rgn = std::move(res);
  return d->rgn.Kind();
}

// Like CombineRgn and GetRgnBox, this returns the region's complexity from Kind() on success.
int OffsetRgn(HRGN h, int dx, int dy) {
  auto* r = Get<RegionObj>(h);
  if (!r) return RGN_ERROR;
  r->rgn.Offset(dx, dy);
  return r->rgn.Kind();
}

int GetRgnBox(HRGN h, RECT& out) {
  auto* r = Get<RegionObj>(h);
  if (!r) return RGN_ERROR;
  out = r->rgn.Box();
  return r->rgn.Kind();
}

bool PtInRegion(HRGN h, int x, int y) {
  auto* r = Get<RegionObj>(h);
  return r && r->rgn.Contains(x, y);
}

bool EqualRgn(HRGN a, HRGN b) {
  auto* ra = Get<RegionObj>(a);
  auto* rb = Get<RegionObj>(b);
  // Compares the covered area, not how it is stored internally; false when either handle is bad.
  return ra && rb && ra->rgn.SameArea(rb->rgn);
}

bool SetRectRgn(HRGN h, int l, int t, int r, int b) {
  auto* rg = Get<RegionObj>(h);
  if (!rg) return false;
  // Normalises the corners as CreateRectRgn does, but reports only success, not the complexity.
  rg->rgn = Region(RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)});
  return true;
}

}  // namespace kv::gdi
