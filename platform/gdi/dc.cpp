// Device contexts: creation, the state they keep (objects, colours, modes, mapping, clipping) and its
// save stack.
#include <algorithm>
#include <cstdlib>

#include "platform/gdi/driver.h"
#include "platform/gdi/internal.h"

namespace kv::gdi {
using namespace detail;

namespace detail {

// Falls back to the stock black pen when the selected handle no longer yields a pen, so drawing
// code always has a pen.
const PenObj& PenOf(const DcObj& dc) {
  if (auto* p = Get<PenObj>(dc.st.pen)) return *p;
  return *Get<PenObj>(Stock(BLACK_PEN));
}

const BrushObj* BrushOf(const DcObj& dc, HBRUSH explicitBrush) {
  if (explicitBrush) return Get<BrushObj>(explicitBrush);
  if (auto* b = Get<BrushObj>(dc.st.brush)) return b;
  return Get<BrushObj>(Stock(WHITE_BRUSH));
}

const FontObj& FontOf(const DcObj& dc) {
  if (auto* f = Get<FontObj>(dc.st.font)) return *f;
  return *Get<FontObj>(Stock(SYSTEM_FONT));
}

// The result is in target-image coordinates: the visible area is kept that way, while the selected
// clip is relative to the context's origin and is shifted by it first.
Region EffectiveClip(const DcObj& dc) {
  Region r = dc.visible;
  // Contexts without an image (a recording, a printer page) are limited by their visible area alone.
  if (dc.target) r.Intersect(RECT{0, 0, dc.target->width, dc.target->height});
  if (dc.st.clip) {
    Region c = *dc.st.clip;
    c.Offset(dc.origin.x, dc.origin.y);
    r.Intersect(c);
  }
  return r;
}

namespace {
// The product is formed in 64 bits before dividing and truncates toward zero, e.g. v 7, num 3, den
// 2 gives 10; a zero denominator gives 0 instead of a fault.
int MulDivTrunc(long long v, long long num, long long den) { return den == 0 ? 0 : static_cast<int>(v * num / den); }
}  // namespace

void SelectDefaults(DcState& st) {
  st.pen = HPEN(Stock(BLACK_PEN));
  st.brush = HBRUSH(Stock(WHITE_BRUSH));
  st.font = HFONT(Stock(SYSTEM_FONT));
  st.palette = HPALETTE(Stock(DEFAULT_PALETTE));
}

// The destination box is made origin-relative and the source box is not. Each mirror flag is set
// when exactly one side runs backwards: a negative w alone mirrors, while negative w and sw
// together cancel out.
StretchRects StretchGeometry(const DcObj& dst, const DcObj& src, int x, int y, int w, int h, int sx, int sy, int sw,
                             int sh) {
  POINT a = ToDevice(dst, {x, y}), b = ToDevice(dst, {x + w, y + h});
  POINT sa = ToDevice(src, {sx, sy}), sb = ToDevice(src, {sx + sw, sy + sh});
  StretchRects g;
  g.dst = Offset(RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}, -dst.origin.x,
                 -dst.origin.y);
  g.src = RECT{std::min(sa.x, sb.x), std::min(sa.y, sb.y), std::max(sa.x, sb.x), std::max(sa.y, sb.y)};
  g.mirrorX = (b.x < a.x) != (sb.x < sa.x);
  g.mirrorY = (b.y < a.y) != (sb.y < sa.y);
  return g;
}

// With TA_UPDATECP the text starts at the current position, which then advances by the text's
// width; otherwise x, y are used and the current position stays put.
POINT TextReference(DcObj& dc, int x, int y, std::string_view text, int& width) {
  bool updateCp = dc.st.textAlign & TA_UPDATECP;
  POINT logical = updateCp ? dc.st.current : POINT{x, y};
  width = TextAdvance(dc, text);
  if (updateCp) dc.st.current.x += width;
  POINT d = ToDevice(dc, logical);
  return {d.x - dc.origin.x, d.y - dc.origin.y};
}

RECT DeviceBox(const DcObj& dc, int l, int t, int r, int b) {
  POINT a = ToDevice(dc, {l, t}), c = ToDevice(dc, {r, b});
  return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// In MM_TEXT the extents are ignored; otherwise the offset from the window origin is scaled, e.g.
// window extent 1000 and viewport extent 96 map x 500 to 48, before the viewport origin is added.
// The context origin is added last, which gives target-image coordinates.
POINT ToDevice(const DcObj& dc, POINT p) {
  const DcState& s = dc.st;
  POINT d;
  if (s.mapMode == MM_TEXT) {
    d = {p.x - s.windowOrg.x + s.viewportOrg.x, p.y - s.windowOrg.y + s.viewportOrg.y};
  } else {
    d = {MulDivTrunc(p.x - s.windowOrg.x, s.viewportExt.cx, s.windowExt.cx) + s.viewportOrg.x,
         MulDivTrunc(p.y - s.windowOrg.y, s.viewportExt.cy, s.windowExt.cy) + s.viewportOrg.y};
  }
  return {d.x + dc.origin.x, d.y + dc.origin.y};
}

// The absolute value keeps lengths positive when an extent is negative and flips the axis.
int ScaleX(const DcObj& dc, int len) {
  if (dc.st.mapMode == MM_TEXT) return len;
  return std::abs(MulDivTrunc(len, dc.st.viewportExt.cx, dc.st.windowExt.cx));
}
int ScaleY(const DcObj& dc, int len) {
  if (dc.st.mapMode == MM_TEXT) return len;
  return std::abs(MulDivTrunc(len, dc.st.viewportExt.cy, dc.st.windowExt.cy));
}

}  // namespace detail

namespace {
DcObj* Dc(HDC h) { return Get<DcObj>(h); }

// The bitmap is dereferenced without a check, so bmp must name a bitmap. The previous bitmap is
// released first, stock bitmaps never record an owner so several contexts may hold them, and the
// visible area becomes the whole new bitmap.
void SelectBitmapInto(DcObj& dc, HDC self, HBITMAP bmp) {
  if (auto* old = Get<BitmapObj>(dc.bitmap)) old->selectedIn = 0;
  auto* b = Get<BitmapObj>(bmp);
  dc.bitmap = bmp;
  dc.target = b->image;
  if (!Find(bmp)->stock) b->selectedIn = self;
  dc.visible = Region(RECT{0, 0, b->image->width, b->image->height});
}
}  // namespace

HDC CreateCompatibleDC(HDC) {
  DcObj dc;
  dc.memory = true;
  // The driver is one shared instance: the empty deleter keeps the context from ever destroying
  // it.
  dc.driver = std::shared_ptr<Driver>(&ImageDriver(), [](Driver*) {});
  SelectDefaults(dc.st);
  // The bitmap is selected only after the context has a handle, because the bitmap records that
  // handle as its owner.
  HDC h = HandleFrom<HDC>(Add(OBJ_DC, std::move(dc)));
  SelectBitmapInto(*Dc(h), h, DefaultBitmap());
  return h;
}

// The visible area is given in target coordinates, and EffectiveClip later also limits it to the
// image. A null target is refused with 0.
HDC CreateSurfaceDC(std::shared_ptr<Image> target, POINT origin, const Region& visible) {
  if (!target) return 0;
  DcObj dc;
  dc.driver = std::shared_ptr<Driver>(&ImageDriver(), [](Driver*) {});
  dc.target = std::move(target);
  dc.origin = origin;
  dc.visible = visible;
  SelectDefaults(dc.st);
  return HandleFrom<HDC>(Add(OBJ_DC, std::move(dc)));
}

bool DeleteDC(HDC h) {
  DcObj* dc = Dc(h);
  if (!dc) return false;
  // The bitmap is released only when this context is the one that holds it.
  if (auto* b = Get<BitmapObj>(dc->bitmap); b && b->selectedIn == h) b->selectedIn = 0;
  return RemoveObject(h.Number());
}

std::shared_ptr<Image> GetTargetImage(HDC h, POINT* origin) {
  DcObj* dc = Dc(h);
  if (!dc) return nullptr;
  if (origin) *origin = dc->origin;
  return dc->target;
}

// The previous handle of the same kind is returned, or 0 on failure, so the caller can select it
// back later.
HGDIOBJ SelectObject(HDC h, HGDIOBJ obj) {
  DcObj* dc = Dc(h);
  Object* o = Find(obj);
  if (!dc || !o) return 0;
  HGDIOBJ old = 0;
  switch (o->type) {
    case OBJ_PEN: old = dc->st.pen; dc->st.pen = HPEN(obj); return old;
    case OBJ_BRUSH: old = dc->st.brush; dc->st.brush = HBRUSH(obj); return old;
    case OBJ_FONT: old = dc->st.font; dc->st.font = HFONT(obj); return old;
    case OBJ_BITMAP: {
      if (!dc->memory) return 0;
      auto& b = std::get<BitmapObj>(o->data);
      // A bitmap draws into one context at a time.
      if (!o->stock && b.selectedIn && b.selectedIn != h && Find(b.selectedIn)) return 0;
      old = dc->bitmap;
      SelectBitmapInto(*dc, h, HBITMAP(obj));
      return old;
    }
    case OBJ_REGION: {
      // For a region the answer is its complexity, as a number in the handle.
      int k = SelectClipRgn(h, HRGN(obj));
      return HandleFrom<HGDIOBJ>(k);
    }
    default: return 0;
  }
}

HGDIOBJ GetCurrentObject(HDC h, int type) {
  DcObj* dc = Dc(h);
  if (!dc) return 0;
  switch (type) {
    case OBJ_PEN: return dc->st.pen;
    case OBJ_BRUSH: return dc->st.brush;
    case OBJ_FONT: return dc->st.font;
    case OBJ_BITMAP: return dc->bitmap;
    case OBJ_PAL: return dc->st.palette;
    default: return 0;
  }
}

// Generates a Set/Get pair per field; Set returns the old value, and both return the bad value for
// a handle that is not a context.
#define KV_DC_SETTER(Name, field, Type, bad)       \
  Type Set##Name(HDC h, Type v) {                  \
    DcObj* dc = Dc(h);                             \
    if (!dc) return bad;                           \
    Type old = dc->st.field;                       \
    dc->st.field = v;                              \
    return old;                                    \
  }                                                \
  Type Get##Name(HDC h) {                          \
    DcObj* dc = Dc(h);                             \
    return dc ? dc->st.field : bad;                \
  }
KV_DC_SETTER(TextColor, textColor, COLORREF, CLR_INVALID)
KV_DC_SETTER(BkColor, bkColor, COLORREF, CLR_INVALID)
KV_DC_SETTER(BkMode, bkMode, int, 0)
KV_DC_SETTER(ROP2, rop2, int, 0)
KV_DC_SETTER(TextAlign, textAlign, unsigned, 0xFFFFFFFFu)
KV_DC_SETTER(MapMode, mapMode, int, 0)
#undef KV_DC_SETTER

int SetStretchBltMode(HDC h, int mode) {
  DcObj* dc = Dc(h);
  if (!dc) return 0;
  int old = dc->st.stretchMode;
  dc->st.stretchMode = mode;
  return old;
}

int SetGraphicsMode(HDC h, int mode) {
  DcObj* dc = Dc(h);
  if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  int old = dc->st.graphicsMode;
  dc->st.graphicsMode = mode;
  return old;
}

// No world transform is kept, so only a reset to identity is accepted, and it has nothing to
// change.
bool ModifyWorldTransform(HDC h, int mode) { return Dc(h) && mode == MWT_IDENTITY; }

namespace {
// The old value is written out before it is overwritten; T{a, b} builds either a POINT or a SIZE.
template <class T>
bool SetPair(HDC h, T DcState::*field, int a, int b, T* old) {
  DcObj* dc = Dc(h);
  if (!dc) return false;
  if (old) *old = dc->st.*field;
  dc->st.*field = T{a, b};
  return true;
}
}  // namespace

bool SetWindowOrgEx(HDC h, int x, int y, POINT* old) { return SetPair(h, &DcState::windowOrg, x, y, old); }
bool SetViewportOrgEx(HDC h, int x, int y, POINT* old) { return SetPair(h, &DcState::viewportOrg, x, y, old); }
bool SetBrushOrgEx(HDC h, int x, int y, POINT* old) { return SetPair(h, &DcState::brushOrg, x, y, old); }
bool SetWindowExtEx(HDC h, int cx, int cy, SIZE* old) {
  // Extents only count in the scaling modes; a zero extent would divide by zero.
  if (cx == 0 || cy == 0) return false;
  return SetPair(h, &DcState::windowExt, cx, cy, old);
}
bool SetViewportExtEx(HDC h, int cx, int cy, SIZE* old) {
  if (cx == 0 || cy == 0) return false;
  return SetPair(h, &DcState::viewportExt, cx, cy, old);
}

// The context origin is taken off again, so the results are relative to the context rather than to
// the target image.
bool LPtoDP(HDC h, POINT* pts, int n) {
  DcObj* dc = Dc(h);
  if (!dc || !pts) return false;
  for (int i = 0; i < n; ++i) {
    POINT d = ToDevice(*dc, pts[i]);
    pts[i] = {d.x - dc->origin.x, d.y - dc->origin.y};
  }
  return true;
}

// This is the inverse of ToDevice without the origin. It divides by the viewport extent, which the
// extent setters never let become zero. Truncation can make a round trip land one unit off.
bool DPtoLP(HDC h, POINT* pts, int n) {
  DcObj* dc = Dc(h);
  if (!dc || !pts) return false;
  const DcState& s = dc->st;
  for (int i = 0; i < n; ++i) {
    POINT p = pts[i];
    if (s.mapMode == MM_TEXT) {
      pts[i] = {p.x - s.viewportOrg.x + s.windowOrg.x, p.y - s.viewportOrg.y + s.windowOrg.y};
    } else {
      pts[i] = {static_cast<int>(1LL * (p.x - s.viewportOrg.x) * s.windowExt.cx / s.viewportExt.cx) + s.windowOrg.x,
                static_cast<int>(1LL * (p.y - s.viewportOrg.y) * s.windowExt.cy / s.viewportExt.cy) + s.windowOrg.y};
    }
  }
  return true;
}

// Returns the new depth, so the first save answers 1.
int SaveDC(HDC h) {
  DcObj* dc = Dc(h);
  if (!dc) return 0;
  dc->saved.push_back(dc->st);
  return static_cast<int>(dc->saved.size());
}

// A negative level counts back from the top: with depth 3, -1 restores save 3 and -2 restores save
// 2. That save and every save above it are dropped. A level of 0, or a level beyond the depth,
// fails.
bool RestoreDC(HDC h, int level) {
  DcObj* dc = Dc(h);
  if (!dc || dc->saved.empty()) return false;
  int depth = static_cast<int>(dc->saved.size());
  int target = level < 0 ? depth + level + 1 : level;
  if (target < 1 || target > depth) return false;
  dc->st = dc->saved[target - 1];
  dc->saved.resize(target - 1);
  return true;
}

void SetDeviceBitsPerPixel(HDC h, int bits) {
  // A non-positive depth stores 0, which makes GetDeviceCaps fall back to the target's format.
  if (DcObj* dc = Dc(h)) dc->bitsPixel = bits > 0 ? bits : 0;
}

void SetDeviceResolution(HDC h, int dpiX, int dpiY, int widthMm, int heightMm) {
  if (DcObj* dc = Dc(h)) {
    // A missing resolution becomes 96, which also keeps the millimetre division in GetDeviceCaps
    // away from zero.
    dc->dpiX = dpiX > 0 ? dpiX : 96;
    dc->dpiY = dpiY > 0 ? dpiY : 96;
    dc->widthMm = widthMm;
    dc->heightMm = heightMm;
  }
}

int GetDeviceCaps(HDC h, int index) {
  DcObj* dc = Dc(h);
  if (!dc) return 0;
  // A context without an image (a printer page) answers the device size it was given.
  int w = dc->target ? dc->target->width : dc->deviceSize.cx, hh = dc->target ? dc->target->height : dc->deviceSize.cy;
  switch (index) {
    case TECHNOLOGY: return dc->driver->Technology();
    case HORZRES: return w;
    case VERTRES: return hh;
    // Without a given size, the size is derived from the pixels as pixels × 25.4 / dpi, e.g. 960
    // pixels at 96 dpi give 254 mm.
    case HORZSIZE: return dc->widthMm ? dc->widthMm : static_cast<int>(w * 254LL / (dc->dpiX * 10));
    case VERTSIZE: return dc->heightMm ? dc->heightMm : static_cast<int>(hh * 254LL / (dc->dpiY * 10));
    // A depth set explicitly wins; otherwise a monochrome target answers 1 and anything else 32.
    case BITSPIXEL: return dc->bitsPixel ? dc->bitsPixel : dc->target && dc->target->mono ? 1 : 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX: return dc->dpiX;
    case LOGPIXELSY: return dc->dpiY;
    case SIZEPALETTE: return 0;
    case PHYSICALWIDTH: return dc->physicalSize.cx > 0 ? dc->physicalSize.cx : w;
    case PHYSICALHEIGHT: return dc->physicalSize.cy > 0 ? dc->physicalSize.cy : hh;
    case PHYSICALOFFSETX: return dc->physicalOffset.x;
    case PHYSICALOFFSETY: return dc->physicalOffset.y;
    default: return 0;
  }
}

// ---- clipping ----

int SelectClipRgn(HDC h, HRGN rgn) {
  // The region is copied, so later changes to rgn do not move the clip; a null rgn removes the
  // clip. The answer is the complexity of the effective clip, not of rgn alone.
  DcObj* dc = Dc(h);
  if (!dc) return RGN_ERROR;
  if (rgn == 0) {
    dc->st.clip.reset();
  } else {
    const Region* r = RegionOf(rgn);
    if (!r) return RGN_ERROR;
    dc->st.clip = *r;
  }
  return EffectiveClip(*dc).Kind();
}

namespace {
// Unlike DeviceBox, the box is origin-relative, which is the form the stored clip is kept in.
RECT DeviceRect(const DcObj& dc, int l, int t, int r, int b) {
  POINT a = ToDevice(dc, {l, t}), c = ToDevice(dc, {r, b});
  a = {a.x - dc.origin.x, a.y - dc.origin.y};
  c = {c.x - dc.origin.x, c.y - dc.origin.y};
  return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}
Region CurrentClipDevice(const DcObj& dc) {
  if (dc.st.clip) return *dc.st.clip;
  // No clip yet: everything the context can draw on.
  Region all = dc.visible;
  all.Offset(-dc.origin.x, -dc.origin.y);
  return all;
}
}  // namespace

// Narrows the current clip, or the whole visible area when no clip is set yet, and stores the
// result as the new clip.
int IntersectClipRect(HDC h, int l, int t, int r, int b) {
  DcObj* dc = Dc(h);
  if (!dc) return RGN_ERROR;
  Region c = CurrentClipDevice(*dc);
  c.Intersect(DeviceRect(*dc, l, t, r, b));
  dc->st.clip = c;
  return EffectiveClip(*dc).Kind();
}

int ExcludeClipRect(HDC h, int l, int t, int r, int b) {
  DcObj* dc = Dc(h);
  if (!dc) return RGN_ERROR;
  Region c = CurrentClipDevice(*dc);
  c.Subtract(DeviceRect(*dc, l, t, r, b));
  dc->st.clip = c;
  return EffectiveClip(*dc).Kind();
}

// The bounding box is converted back to logical units. The two corners are converted as they stand
// and are not reordered afterwards.
int GetClipBox(HDC h, RECT& out) {
  DcObj* dc = Dc(h);
  if (!dc) return RGN_ERROR;
  Region e = EffectiveClip(*dc);
  RECT b = e.Box();
  POINT pts[2] = {{b.left - dc->origin.x, b.top - dc->origin.y}, {b.right - dc->origin.x, b.bottom - dc->origin.y}};
  DPtoLP(h, pts, 2);
  out = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
  return e.Kind();
}

// ToDevice includes the origin, which matches the target-image coordinates that EffectiveClip
// uses.
bool PtVisible(HDC h, int x, int y) {
  DcObj* dc = Dc(h);
  if (!dc) return false;
  POINT d = ToDevice(*dc, {x, y});
  return EffectiveClip(*dc).Contains(d.x, d.y);
}

// ---- palettes selected into contexts ----

HPALETTE SelectPalette(HDC h, HPALETTE pal, bool) {
  // The background flag is ignored; only a handle that names a palette is accepted.
  DcObj* dc = Dc(h);
  if (!dc || !Get<PaletteObj>(pal)) return 0;
  HPALETTE old = dc->st.palette;
  dc->st.palette = pal;
  return old;
}

// Answers 0 for any context and -1 for a handle that is not one.
int RealizePalette(HDC h) { return Dc(h) ? 0 : -1; }

}  // namespace kv::gdi

namespace kv::gdi {
using namespace detail;

HBITMAP CreateCompatibleBitmap(HDC h, int w, int hgt) {
  DcObj* dc = Get<DcObj>(h);
  if (!dc) return 0;
  // Windows' rule: the format of what the context draws on, so a fresh memory context gives monochrome.
  bool mono = dc->target && dc->target->mono;
  // A single plane is used, at depth 1 for monochrome and 32 otherwise.
  return CreateBitmap(w, hgt, 1, mono ? 1 : 32);
}

}  // namespace kv::gdi
