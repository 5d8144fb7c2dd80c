// The picture-to-destination mapping and the object table of a playback (playback.h).
#include "platform/gdi/playback.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/driver.h"

namespace kv::gdi::detail {

namespace {
DcObj* DcOf(HDC h) { return Get<DcObj>(h); }
int Round(double v) { return static_cast<int>(std::floor(std::clamp(v, -1e9, 1e9) + 0.5)); }
}  // namespace

Playback::Playback(HDC dst, const RECT& bounds, const RECT& target, SIZE refDevice, SIZE refMm)
    : dst_(dst), bounds_(bounds), target_(target), refDevice_(refDevice), refMm_(refMm) {
  baseLevel_ = SaveDC(dst_);
  if (DcObj* dc = DcOf(dst_)) baseClip_ = dc->st.clip;
  // A metafile starts from the defaults of a new context, whatever the destination had selected.
  SelectObject(dst_, GetStockObject(BLACK_PEN));
  SelectObject(dst_, GetStockObject(WHITE_BRUSH));
  SelectObject(dst_, GetStockObject(SYSTEM_FONT));
  kv::gdi::SetBkMode(dst_, OPAQUE);
  kv::gdi::SetBkColor(dst_, RGB(255, 255, 255));
  kv::gdi::SetTextColor(dst_, RGB(0, 0, 0));
  kv::gdi::SetTextAlign(dst_, 0);
  SetROP2(dst_, R2_COPYPEN);
}

Playback::~Playback() {
  if (baseLevel_ > 0) RestoreDC(dst_, baseLevel_);
  for (HGDIOBJ o : table_)
    if (o) DeleteObject(o);
}

// ---- mapping ----

double Playback::MapX(double x) const {
  const Mapping& m = map_;
  double dev = m.mode == MM_TEXT ? x - m.wOrg.x + m.vOrg.x
                                 : (x - m.wOrg.x) * double(m.vExt.cx) / m.wExt.cx + m.vOrg.x;
  // In double: a damaged header's bounds may lie 2^32 apart, beyond what an int difference holds.
  double bw = double(bounds_.right) - bounds_.left, tw = double(target_.right) - target_.left;
  double s = bw > 0 ? tw / bw : 1.0;
  return target_.left + (dev - bounds_.left) * s;
}

double Playback::MapY(double y) const {
  const Mapping& m = map_;
  double dev = m.mode == MM_TEXT ? y - m.wOrg.y + m.vOrg.y
                                 : (y - m.wOrg.y) * double(m.vExt.cy) / m.wExt.cy + m.vOrg.y;
  double bh = double(bounds_.bottom) - bounds_.top, th = double(target_.bottom) - target_.top;
  double s = bh > 0 ? th / bh : 1.0;
  return target_.top + (dev - bounds_.top) * s;
}

POINT Playback::Map(POINT p) const { return POINT{Round(MapX(p.x)), Round(MapY(p.y))}; }

RECT Playback::MapRect(const RECT& r) const {
  return RECT{Round(MapX(r.left)), Round(MapY(r.top)), Round(MapX(r.right)), Round(MapY(r.bottom))};
}

double Playback::LengthScale() const { return std::abs(MapY(1) - MapY(0)); }

void Playback::SetMapMode(int mode) {
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
  map_.mode = mode;
  // The metric modes: window units of a fixed size on the reference device, y growing upwards.
  double perMm = 0;
  switch (mode) {
    case MM_LOMETRIC: perMm = 10; break;
    case MM_HIMETRIC: perMm = 100; break;
    case MM_LOENGLISH: perMm = 100 / 25.4; break;
    case MM_HIENGLISH: perMm = 1000 / 25.4; break;
    case MM_TWIPS: perMm = 1440 / 25.4; break;
    default: return;
  }
  if (refMm_.cx <= 0 || refMm_.cy <= 0) return;
  map_.wExt = SIZE{Round(refMm_.cx * perMm), Round(refMm_.cy * perMm)};
  map_.vExt = SIZE{refDevice_.cx, -refDevice_.cy};
  if (map_.wExt.cx == 0 || map_.wExt.cy == 0) map_.wExt = SIZE{1, 1};
}
void Playback::SetWindowOrg(int x, int y) { map_.wOrg = POINT{x, y}; }
void Playback::SetViewportOrg(int x, int y) { map_.vOrg = POINT{x, y}; }
void Playback::SetWindowExt(int cx, int cy) {
  if (cx && cy && (map_.mode == MM_ANISOTROPIC || map_.mode == MM_ISOTROPIC)) map_.wExt = SIZE{cx, cy};
}
void Playback::SetViewportExt(int cx, int cy) {
  if (!cx || !cy || (map_.mode != MM_ANISOTROPIC && map_.mode != MM_ISOTROPIC)) return;
  if (map_.mode == MM_ISOTROPIC) {
    // The same scale both ways: the smaller one wins, signs kept.
    double sx = double(cx) / map_.wExt.cx, sy = double(cy) / map_.wExt.cy;
    double s = std::min(std::abs(sx), std::abs(sy));
    cx = Round(s * map_.wExt.cx * (sx < 0 ? -1 : 1));
    cy = Round(s * map_.wExt.cy * (sy < 0 ? -1 : 1));
    if (!cx || !cy) return;
  }
  map_.vExt = SIZE{cx, cy};
}

void Playback::Save() {
  saved_.push_back(map_);
  SaveDC(dst_);
  ++depth_;
}

void Playback::Restore(int level) {
  // Relative levels only reach states this picture saved; an absolute level counts from its first save.
  int target = level < 0 ? depth_ + level + 1 : level;
  if (target < 1 || target > depth_) return;
  map_ = saved_[target - 1];
  saved_.resize(target - 1);
  RestoreDC(dst_, baseLevel_ + target);
  depth_ = target - 1;
}

// ---- objects ----

HGDIOBJ& Playback::Slot(std::uint32_t ix) {
  static HGDIOBJ none;
  none = HGDIOBJ();
  // A picture with an absurd index gets nothing rather than a huge table.
  if (ix == 0 || ix > 65535) return none;
  if (table_.size() < ix) table_.resize(ix);
  return table_[ix - 1];
}

std::uint32_t Playback::FreeIndex() const {
  for (std::size_t i = 0; i < table_.size(); ++i)
    if (!table_[i]) return static_cast<std::uint32_t>(i + 1);
  return static_cast<std::uint32_t>(table_.size() + 1);
}

void Playback::CreatePen(std::uint32_t ix, int style, int width, COLORREF color) {
  HGDIOBJ& s = Slot(ix);
  if (ix == 0 || ix > 65535) return;
  if (s) DeleteObject(s);
  int w = width <= 0 ? 0 : std::max(1, Round(width * std::abs(MapX(1) - MapX(0))));
  s = kv::gdi::CreatePen(style & 0xFF, w, color);
  // An invented style number falls back to solid inside CreatePen.
}

void Playback::CreateBrush(std::uint32_t ix, int style, COLORREF color, int hatch) {
  HGDIOBJ& s = Slot(ix);
  if (ix == 0 || ix > 65535) return;
  if (s) DeleteObject(s);
  LOGBRUSH lb{style, color & 0xFFFFFF, static_cast<std::uintptr_t>(hatch)};
  if (style == BS_PATTERN) lb.lbStyle = BS_SOLID;  // a pattern without its bitmap
  HBRUSH b = CreateBrushIndirect(lb);
  s = b ? HGDIOBJ(b) : HGDIOBJ(kv::gdi::CreateSolidBrush(color));
}

void Playback::CreatePatternBrush(std::uint32_t ix, const Image& pattern) {
  HGDIOBJ& s = Slot(ix);
  if (ix == 0 || ix > 65535) return;
  if (s) DeleteObject(s);
  HBITMAP bmp = CreateBitmapFromImage(pattern);
  s = bmp ? HGDIOBJ(kv::gdi::CreatePatternBrush(bmp)) : HGDIOBJ(kv::gdi::CreateSolidBrush(0));
  if (bmp) DeleteObject(bmp);
}

void Playback::CreateFont(std::uint32_t ix, LOGFONT lf) {
  HGDIOBJ& s = Slot(ix);
  if (ix == 0 || ix > 65535) return;
  if (s) DeleteObject(s);
  // The height is in picture units; the destination's text is sized in its device pixels.
  double scale = LengthScale();
  if (DcObj* dc = DcOf(dst_); dc && dc->st.mapMode != MM_TEXT)
    scale *= std::abs(double(dc->st.viewportExt.cy) / dc->st.windowExt.cy);
  if (lf.lfHeight) {
    int h = std::max(1, Round(std::abs(lf.lfHeight) * scale));
    lf.lfHeight = lf.lfHeight < 0 ? -h : h;
  }
  if (lf.lfWidth) lf.lfWidth = std::max(1, Round(std::abs(lf.lfWidth) * scale));
  s = CreateFontIndirect(lf);
}

void Playback::CreateOther(std::uint32_t ix) {
  HGDIOBJ& s = Slot(ix);
  if (ix == 0 || ix > 65535) return;
  if (s) DeleteObject(s);
  // Something that takes the index but draws nothing: a null brush of our own.
  s = CreateBrushIndirect(LOGBRUSH{BS_NULL, 0, 0});
}

void Playback::Select(std::uint32_t ix) {
  if (ix & kStock) {
    int which = static_cast<int>(ix & ~kStock);
    if (HGDIOBJ o = GetStockObject(which)) SelectObject(dst_, o);
    return;
  }
  if (ix == 0 || ix > table_.size() || !table_[ix - 1]) return;
  if (GetObjectType(table_[ix - 1]) == OBJ_BRUSH || GetObjectType(table_[ix - 1]) == OBJ_PEN ||
      GetObjectType(table_[ix - 1]) == OBJ_FONT)
    SelectObject(dst_, table_[ix - 1]);
}

void Playback::Delete(std::uint32_t ix) {
  if (ix == 0 || ix > table_.size() || !table_[ix - 1]) return;
  HGDIOBJ o = table_[ix - 1];
  // An object still selected stays alive until the end; only the index is freed.
  DcObj* dc = DcOf(dst_);
  bool selected = dc && (HGDIOBJ(dc->st.pen) == o || HGDIOBJ(dc->st.brush) == o || HGDIOBJ(dc->st.font) == o);
  if (selected) {
    // Keep it for the destructor: move it to a hidden slot past the picture's indices.
    table_.push_back(o);
  } else {
    DeleteObject(o);
  }
  table_[ix - 1] = HGDIOBJ();
}

// ---- state ----

void Playback::SetBkMode(int m) {
  if (m == TRANSPARENT || m == OPAQUE) kv::gdi::SetBkMode(dst_, m);
}
void Playback::SetBkColor(COLORREF c) { kv::gdi::SetBkColor(dst_, c & 0xFFFFFF); }
void Playback::SetTextColor(COLORREF c) { kv::gdi::SetTextColor(dst_, c & 0xFFFFFF); }
void Playback::SetTextAlign(unsigned a) { kv::gdi::SetTextAlign(dst_, a & (TA_UPDATECP | TA_CENTER | TA_BASELINE)); }
void Playback::SetRop2(int r) {
  if (r >= R2_BLACK && r <= R2_WHITE) SetROP2(dst_, r);
}
void Playback::SetStretchMode(int m) { kv::gdi::SetStretchBltMode(dst_, m); }

// ---- drawing ----

void Playback::MoveTo(POINT p) {
  POINT d = Map(p);
  MoveToEx(dst_, d.x, d.y);
}
void Playback::LineTo(POINT p) {
  POINT d = Map(p);
  kv::gdi::LineTo(dst_, d.x, d.y);
}
void Playback::Polyline(const std::vector<POINT>& pts) {
  std::vector<POINT> d;
  d.reserve(pts.size());
  for (const POINT& p : pts) d.push_back(Map(p));
  kv::gdi::Polyline(dst_, d.data(), static_cast<int>(d.size()));
}
void Playback::Polygon(const std::vector<POINT>& pts) {
  std::vector<POINT> d;
  d.reserve(pts.size());
  for (const POINT& p : pts) d.push_back(Map(p));
  kv::gdi::Polygon(dst_, d.data(), static_cast<int>(d.size()));
}
void Playback::Rectangle(const RECT& r) {
  RECT d = MapRect(r);
  kv::gdi::Rectangle(dst_, d.left, d.top, d.right, d.bottom);
}
void Playback::Ellipse(const RECT& r) {
  RECT d = MapRect(r);
  kv::gdi::Ellipse(dst_, d.left, d.top, d.right, d.bottom);
}
void Playback::SetPixel(POINT p, COLORREF c) {
  POINT d = Map(p);
  kv::gdi::SetPixel(dst_, d.x, d.y, c & 0xFFFFFF);
}
void Playback::Text(POINT p, unsigned options, const RECT* rect, const std::string& cp949, long advance) {
  POINT d = Map(p);
  // A font's glyphs are sized to whole pixels: shown small, a line of text can come out wider than the
  // picture's scale gives it, and run past the box or page it was laid out in. It is drawn narrower.
  HFONT fitted{};
  HGDIOBJ before{};
  DcObj* dc = DcOf(dst_);
  if (dc && advance > 0 && !cp949.empty() && FontOf(*dc).lf.lfEscapement % 3600 == 0) {
    double room = std::abs(MapX(double(p.x) + advance) - MapX(p.x));
    if (dc->st.mapMode != MM_TEXT && dc->st.windowExt.cx)
      room *= std::abs(double(dc->st.viewportExt.cx) / dc->st.windowExt.cx);
    const int laid = TextAdvance(*dc, cp949);
    if (laid > room + 1 && laid > 0) {
      fitted = StretchedFont(FontOf(*dc), room / laid);
      before = SelectObject(dst_, fitted);
    }
  }
  if (rect) {
    RECT r = MapRect(*rect);
    ExtTextOut(dst_, d.x, d.y, options & (ETO_OPAQUE | ETO_CLIPPED), &r, cp949);
  } else {
    kv::gdi::TextOut(dst_, d.x, d.y, cp949);
  }
  if (fitted) {
    SelectObject(dst_, before);
    DeleteObject(fitted);
  }
}
void Playback::PatBlt(const RECT& r, std::uint32_t rop) {
  RECT d = MapRect(r);
  // A fill shrunk below one pixel (a table's rule on a page shown small) keeps one, as a pen keeps its
  // pixel: otherwise the rules of a page come and go with the rounding of each one's place.
  if (r.right != r.left && d.right == d.left) ++d.right;
  if (r.bottom != r.top && d.bottom == d.top) ++d.bottom;
  kv::gdi::PatBlt(dst_, d.left, d.top, d.right - d.left, d.bottom - d.top, rop);
}
void Playback::Picture(const RECT& r, const Image& img, std::uint32_t rop) {
  RECT d = MapRect(r);
  HBITMAP bmp = CreateBitmapFromImage(img);
  if (!bmp) return;
  HDC mem = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(mem, bmp);
  int w = d.right - d.left, h = d.bottom - d.top;
  if (w == img.width && h == img.height) kv::gdi::BitBlt(dst_, d.left, d.top, w, h, mem, 0, 0, rop);
  else kv::gdi::StretchBlt(dst_, d.left, d.top, w, h, mem, 0, 0, img.width, img.height, rop);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
}

void Playback::SelectClip(const std::optional<std::vector<RECT>>& deviceRects) {
  DcObj* dc = DcOf(dst_);
  if (!dc) return;
  if (!deviceRects) {
    dc->st.clip = baseClip_;
    return;
  }
  // Picture device units -> destination logical (the picture's mapping is not applied to device units)
  // -> destination device.
  Mapping keep = map_;
  map_ = Mapping{};
  Region area;
  for (const RECT& r : *deviceRects) {
    RECT l = MapRect(r);
    area.Union(Offset(DeviceBox(*dc, l.left, l.top, l.right, l.bottom), -dc->origin.x, -dc->origin.y));
  }
  map_ = keep;
  if (baseClip_) area.Intersect(*baseClip_);
  dc->st.clip = area;
}

void Playback::IntersectClip(const RECT& logical) {
  RECT d = MapRect(logical);
  IntersectClipRect(dst_, d.left, d.top, d.right, d.bottom);
}

}  // namespace kv::gdi::detail
