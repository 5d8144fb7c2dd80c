// The raster primitives: pixels, lines, shapes, fills and the block transfers with raster operations.
// Our own integer code, so that every pixel follows the Windows rules callers and tests rely on.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "platform/gdi/driver.h"
#include "platform/gdi/internal.h"

namespace kv::gdi {
using namespace detail;

namespace detail {

std::uint32_t Rop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(rop & (1u << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r & 0xFFFFFF;
}

std::uint32_t Rop2(int rop2, std::uint32_t p, std::uint32_t d) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) rop2 = R2_COPYPEN;
  unsigned table = static_cast<unsigned>(rop2 - 1);  // bit (P<<1 | D) of the code minus one
  std::uint32_t r = 0;
  for (int i = 0; i < 4; ++i) {
    if (!(table & (1u << i))) continue;
    r |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
  }
  return r & 0xFFFFFF;
}

std::uint32_t MonoFromColor(std::uint32_t px) {
  int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
  return (r * 30 + g * 59 + b * 11) / 100 >= 128 ? 0xFFFFFF : 0;
}

namespace {
// 8 x 8 hatch patterns, one byte a row, most significant bit leftmost; set bits are the hatch lines.
constexpr std::uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};
int Mod(int a, int m) { return ((a % m) + m) % m; }
}  // namespace

// Answers false where the brush leaves the destination alone (null brush, hatch gaps when transparent).
bool BrushAt(const DcObj& dc, const BrushObj& b, int x, int y, std::uint32_t& out) {
  int bx = x - dc.origin.x - dc.st.brushOrg.x, by = y - dc.origin.y - dc.st.brushOrg.y;
  switch (b.style) {
    case BS_SOLID: out = ToPixel(b.color); break;
    case BS_HATCHED: {
      bool line = kHatch[b.hatch][Mod(by, 8)] & (0x80 >> Mod(bx, 8));
      if (line) out = ToPixel(b.color);
      else if (dc.st.bkMode == OPAQUE) out = ToPixel(dc.st.bkColor);
      else return false;
      break;
    }
    case BS_PATTERN: {
      const Image& p = *b.pattern;
      std::uint32_t v = p.At(Mod(bx, p.width), Mod(by, p.height));
      if (p.mono) v = v ? ToPixel(dc.st.bkColor) : ToPixel(dc.st.textColor);
      out = v;
      break;
    }
    default: return false;
  }
  if (dc.target->mono) out = MonoFromColor(out);
  return true;
}

std::uint32_t BrushPixel(const DcObj& dc, const BrushObj& b, int x, int y) {
  std::uint32_t v = 0;
  BrushAt(dc, b, x, y, v);
  return v;
}

void FillRegionWithBrush(DcObj& dc, const Region& area, const BrushObj* b, int rop2) {
  if (!b || !dc.target || b->style == BS_NULL) return;
  Region a = area;
  a.Intersect(EffectiveClip(dc));
  Image& img = *dc.target;
  if (b->style == BS_SOLID) {
    // One colour everywhere: whole rows at a time (a window's background is most of what gets painted).
    std::uint32_t p = 0;
    BrushAt(dc, *b, 0, 0, p);
    for (const RECT& r : a.Rects())
      for (int y = r.top; y < r.bottom; ++y) {
        std::uint32_t* row = &img.At(r.left, y);
        if (rop2 == R2_COPYPEN) std::fill(row, row + (r.right - r.left), p);
        else
          for (int x = 0; x < r.right - r.left; ++x) row[x] = Rop2(rop2, p, row[x]);
      }
    return;
  }
  for (const RECT& r : a.Rects())
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        std::uint32_t p;
        if (!BrushAt(dc, *b, x, y, p)) continue;
        img.At(x, y) = rop2 == R2_COPYPEN ? p : Rop2(rop2, p, img.At(x, y));
      }
}

}  // namespace detail

namespace {
DcObj* RasterDc(HDC h) { return Get<DcObj>(h); }

RECT NormalDeviceRect(const DcObj& dc, int l, int t, int r, int b) {
  POINT a = ToDevice(dc, {l, t}), c = ToDevice(dc, {r, b});
  return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// Pixels drawn by the pen of a context: the raster operation, the monochrome mapping and the clip.
struct Plotter {
  DcObj& dc;
  Region clip;
  std::uint32_t color;
  int rop2;
  RECT box;  // the clip's bounding box, a quick reject
  Plotter(DcObj& d, COLORREF c) : dc(d), clip(EffectiveClip(d)), rop2(d.st.rop2), box(clip.Box()) {
    color = ToPixel(c);
    if (dc.target->mono) color = MonoFromColor(color);
  }
  void Put(int x, int y, std::uint32_t c) {
    if (!box.Contains(x, y) || !clip.Contains(x, y)) return;
    std::uint32_t& d = dc.target->At(x, y);
    d = rop2 == R2_COPYPEN ? c : Rop2(rop2, c, d);
  }
  void Put(int x, int y) { Put(x, y, color); }
  // The pixels [x0, x1) of row y, each once (the clip's rectangles do not overlap).
  void PutRun(int y, int x0, int x1) {
    if (y < box.top || y >= box.bottom) return;
    for (const RECT& r : clip.Rects()) {
      if (y < r.top || y >= r.bottom) continue;
      const int from = std::max(x0, r.left), to = std::min(x1, r.right);
      if (from >= to) continue;
      std::uint32_t* row = &dc.target->At(from, y);
      if (rop2 == R2_COPYPEN) std::fill(row, row + (to - from), color);
      else
        for (int x = 0; x < to - from; ++x) row[x] = Rop2(rop2, color, row[x]);
    }
  }
};

// Dash patterns of the styled 1-pixel pens, as runs of on and off pixels.
std::vector<int> DashPattern(int style) {
  switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

// The steps i of [lo, hi) whose coordinate `start + step * f(i)` lies in [boxLo, boxHi], where f(i) is
// i * num / den rounded half up (0 <= num <= den, den > 0): f grows with i, so the steps form one run.
void ClipSteps(long long start, int step, long long num, long long den, long long boxLo, long long boxHi,
               long long& lo, long long& hi) {
  // Offsets the coordinate may take: [offLo, offHi].
  long long offLo = step > 0 ? boxLo - start : start - boxHi, offHi = step > 0 ? boxHi - start : start - boxLo;
  if (num == 0) {
    if (offLo > 0 || offHi < 0) hi = lo;
    return;
  }
  // f(i) >= k  <=>  2 i num + den >= 2 den k  <=>  i >= ceil((2 den k - den) / (2 num)).
  auto firstAtLeast = [&](long long k) -> long long {
    __int128 t = static_cast<__int128>(2) * den * k - den, d = static_cast<__int128>(2) * num;
    __int128 q = t / d;
    if (q * d < t) ++q;  // towards plus infinity
    return static_cast<long long>(std::clamp<__int128>(q, -(static_cast<__int128>(1) << 62), static_cast<__int128>(1) << 62));
  };
  lo = std::max(lo, firstAtLeast(offLo));
  hi = std::min(hi, firstAtLeast(offHi + 1));
}

// Pens up to this wide are drawn stamp by stamp; wider ones by their outline.
constexpr int kStampedPenWidth = 64;

// One row of a wide pen's round stamp: the pixels [from, to) along x, as offsets from the point drawn.
struct Span {
  int from, to;
};

// The rows of the round stamp of a pen `width` pixels wide, from offset -width/2 down: the pixels whose
// centres lie within the pen's circle. Kept for the width last asked for (a picture draws with few pens).
const std::vector<Span>& PenStamp(int width) {
  thread_local int keptWidth = 0;
  thread_local std::vector<Span> kept;
  if (keptWidth == width) return kept;
  const int r = width / 2;
  const double c = 0.5 - width / 2.0 + r, rr = width * double(width) / 4.0;
  auto inside = [&](int ox, double fy) { return (ox + c) * (ox + c) + fy * fy <= rr; };
  kept.assign(static_cast<std::size_t>(width), Span{0, 0});
  for (int oy = -r; oy < width - r; ++oy) {
    const double fy = oy + c;
    // The row's pixels are those around the centre column -c: found from the circle, then settled on the
    // exact test at the ends (the square root may round either way).
    const double half = std::sqrt(std::max(0.0, rr - fy * fy));
    int from = std::max(-r, static_cast<int>(std::floor(-c - half)) - 1);
    int to = std::min(width - r, static_cast<int>(std::ceil(-c + half)) + 2);
    while (from < to && !inside(from, fy)) ++from;
    while (to > from && !inside(to - 1, fy)) --to;
    kept[static_cast<std::size_t>(oy + r)] = from < to ? Span{from, to} : Span{0, 0};
  }
  keptWidth = width;
  return kept;
}

// The pixels a wide pen lays down along the segments of one line or figure, gathered as runs per row of
// the area the figure can reach and drawn once each when the figure is done: the strokes along a polyline
// overlap at its joins, and a raster operation such as XOR sees each pixel a single time, as it does when
// the figure's outline is one shape. Once every row of the area is covered whole, further segments add
// nothing and are not laid out: a pen wider than the picture costs one fill of it, not one per segment.
class TWideStroke {
 public:
  explicit TWideStroke(const RECT& area) : area_(area), rows_(area.Empty() ? 0 : static_cast<std::size_t>(area.Height())) {}
  const RECT& Area() const { return area_; }
  bool Covered() const { return full_ == rows_.size(); }
  // The pixels [from, to) of row y, within the area; runs that meet or touch become one.
  void Add(int y, int from, int to) {
    if (y < area_.top || y >= area_.bottom) return;
    from = std::max(from, area_.left), to = std::min(to, area_.right);
    if (from >= to) return;
    std::vector<Span>& row = rows_[static_cast<std::size_t>(y - area_.top)];
    const bool wasFull = Full(row);
    auto first = std::lower_bound(row.begin(), row.end(), from, [](const Span& s, int x) { return s.to < x; });
    auto last = first;
    for (; last != row.end() && last->from <= to; ++last) from = std::min(from, last->from), to = std::max(to, last->to);
    if (first == last) {
      row.insert(first, Span{from, to});
    } else {
      *first = Span{from, to};
      row.erase(first + 1, last);
    }
    if (!wasFull && Full(row)) ++full_;
  }
  void Draw(Plotter& plot) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
      for (const Span& s : rows_[i]) plot.PutRun(area_.top + static_cast<int>(i), s.from, s.to);
  }

 private:
  bool Full(const std::vector<Span>& row) const {
    return row.size() == 1 && row[0].from <= area_.left && row[0].to >= area_.right;
  }
  RECT area_;
  std::vector<std::vector<Span>> rows_;
  std::size_t full_ = 0;
};

// The points of a segment from a to b in target coordinates, the end point left out: point i (0 <= i <
// the longer side) lies i steps along the major axis and, along the minor one, at i * minor / major rounded
// half up (Bresenham's choice). [lo, hi) are the steps whose point, with `reach` pixels around it, can meet
// the box, found along both axes, so that a segment to a wild coordinate costs no more than the part of it
// that shows. False when no step can.
struct TSteps {
  POINT a{};
  int sx = 1, sy = 1;
  bool xMajor = true;
  long long major = 0, minor = 0, lo = 0, hi = 0;
  POINT At(long long i) const {
    const long long off = (2 * i * minor + major) / (2 * major);
    const long long x = xMajor ? a.x + sx * i : a.x + sx * off;
    const long long y = xMajor ? a.y + sy * off : a.y + sy * i;
    return POINT{static_cast<int>(std::clamp<long long>(x, -(1LL << 30), 1LL << 30)),
                 static_cast<int>(std::clamp<long long>(y, -(1LL << 30), 1LL << 30))};
  }
};
bool ClippedSteps(POINT a, POINT b, const RECT& box, int reach, TSteps& s) {
  const long long dx = std::llabs(static_cast<long long>(b.x) - a.x), dy = std::llabs(static_cast<long long>(b.y) - a.y);
  s.a = a;
  s.sx = a.x < b.x ? 1 : -1, s.sy = a.y < b.y ? 1 : -1;
  s.xMajor = dx >= dy;
  s.major = s.xMajor ? dx : dy, s.minor = s.xMajor ? dy : dx;
  if (s.major == 0) return false;
  s.lo = 0, s.hi = s.major;
  const long long majorLo = (s.xMajor ? box.left : box.top) - reach, majorHi = (s.xMajor ? box.right : box.bottom) + reach;
  const long long minorLo = (s.xMajor ? box.top : box.left) - reach, minorHi = (s.xMajor ? box.bottom : box.right) + reach;
  ClipSteps(s.xMajor ? a.x : a.y, s.xMajor ? s.sx : s.sy, s.major, s.major, majorLo, majorHi, s.lo, s.hi);
  if (s.lo < s.hi) ClipSteps(s.xMajor ? a.y : a.x, s.xMajor ? s.sy : s.sx, s.minor, s.major, minorLo, minorHi, s.lo, s.hi);
  return s.lo < s.hi;
}

// A segment of a 1-pixel pen, its dashes counted from a.
void ThinSegment(DcObj& dc, Plotter& plot, const LOGPEN& pen, POINT a, POINT b) {
  TSteps s;
  if (!ClippedSteps(a, b, plot.box, 1, s)) return;
  const std::vector<int> dashes = DashPattern(pen.lopnStyle);
  long long dashTotal = 0;
  for (int d : dashes) dashTotal += d;
  std::uint32_t gap = ToPixel(dc.st.bkColor);
  if (dc.target->mono) gap = MonoFromColor(gap);
  for (long long i = s.lo; i < s.hi; ++i) {
    bool on = true;
    if (!dashes.empty()) {
      long long phase = i % dashTotal;
      std::size_t k = 0;
      while (phase >= dashes[k]) phase -= dashes[k++];
      on = k % 2 == 0;
    }
    const POINT p = s.At(i);
    if (on) plot.Put(p.x, p.y);
    else if (dc.st.bkMode == OPAQUE) plot.Put(p.x, p.y, gap);
  }
}

// A segment of a pen `width` pixels wide, added to the figure's stroke: a round stamp of the pen's width at
// every point of the centre line. Each row of the stamp is one run of pixels, and so is each row of the
// stamps' union along a segment (consecutive stamps lie one pixel apart and every row of a stamp holds its
// centre column), so the union is kept as one run per row of the clip box's reach: each point costs a step
// per row it reaches, not per pixel. Only the stamp's rows that reach the clip box are laid out, and once one
// stamp covers the whole reach the rest adds nothing.
void WideSegment(const RECT& box, int width, POINT a, POINT b, TWideStroke& stroke) {
  TSteps s;
  if (!ClippedSteps(a, b, box, width, s)) return;
  const int r = width / 2;
  const POINT p0 = s.At(s.lo), p1 = s.At(s.hi - 1);
  const RECT reach{std::min(p0.x, p1.x) - r, std::min(p0.y, p1.y) - r, std::max(p0.x, p1.x) + width - r,
                   std::max(p0.y, p1.y) + width - r};
  const RECT m = Intersect(reach, stroke.Area());
  if (m.Empty()) return;
  std::vector<Span> runs(static_cast<std::size_t>(m.Height()), Span{m.right, m.left});  // empty: from > to
  auto add = [&] {
    for (int y = m.top; y < m.bottom; ++y) {
      const Span& run = runs[static_cast<std::size_t>(y - m.top)];
      if (run.from < run.to) stroke.Add(y, run.from, run.to);
    }
  };
  if (width > kStampedPenWidth) {
    // A pen this wide (a damaged picture's, mostly) is laid out as its outline, the stamps' circle swept
    // along the clipped segment, cut row by row to the reach: a few steps per row of the page, however long
    // the segment and however wide the pen. Its edge may differ from the stamps' by a pixel.
    const double c = 0.5 - width / 2.0 + r, R = width / 2.0;
    const double px = p0.x - c, py = p0.y - c, qx = p1.x - c, qy = p1.y - c;
    const double ex = qx - px, ey = qy - py, len2 = ex * ex + ey * ey, len = std::sqrt(len2);
    for (int y = m.top; y < m.bottom; ++y) {
      double left = HUGE_VAL, right = -HUGE_VAL;
      auto disc = [&](double cx, double cy) {
        const double h2 = R * R - (y - cy) * (y - cy);
        if (h2 < 0) return;
        left = std::min(left, cx - std::sqrt(h2));
        right = std::max(right, cx + std::sqrt(h2));
      };
      disc(px, py);
      disc(qx, qy);
      if (len2 > 0) {
        // The band along the segment: within R of it across, between its ends along it; each a range of x.
        double bandLeft = -HUGE_VAL, bandRight = HUGE_VAL;
        auto slab = [&](double ka, double kb, double lo2, double hi2) {  // lo2 <= ka x + kb <= hi2
          if (ka == 0) {
            if (kb < lo2 || kb > hi2) bandLeft = HUGE_VAL, bandRight = -HUGE_VAL;
            return;
          }
          double x1 = (lo2 - kb) / ka, x2 = (hi2 - kb) / ka;
          if (x1 > x2) std::swap(x1, x2);
          bandLeft = std::max(bandLeft, x1);
          bandRight = std::min(bandRight, x2);
        };
        slab(-ey, ey * px + ex * (y - py), -R * len, R * len);
        slab(ex, -ex * px + ey * (y - py), 0, len2);
        if (bandLeft <= bandRight) left = std::min(left, bandLeft), right = std::max(right, bandRight);
      }
      if (left > right) continue;
      const double from = std::max<double>(std::ceil(left), m.left), to = std::min<double>(std::floor(right) + 1, m.right);
      if (from < to) runs[static_cast<std::size_t>(y - m.top)] = Span{static_cast<int>(from), static_cast<int>(to)};
    }
    return add();
  }
  const std::vector<Span>& stamp = PenStamp(width);
  auto covers = [&](POINT p) {
    // Whether the stamp at p holds every pixel of m: its four corners (the stamp is convex).
    for (int y : {m.top, m.bottom - 1}) {
      const int oy = y - p.y;
      if (oy < -r || oy >= width - r) return false;
      const Span& sp = stamp[static_cast<std::size_t>(oy + r)];
      if (p.x + sp.from > m.left || p.x + sp.to < m.right) return false;
    }
    return true;
  };
  for (long long i = s.lo; i < s.hi; ++i) {
    const POINT p = s.At(i);
    if (covers(p)) {
      for (Span& run : runs) run = Span{m.left, m.right};
      break;
    }
    const int oyFrom = std::max(-r, m.top - p.y), oyTo = std::min(width - r, m.bottom - p.y);
    for (int oy = oyFrom; oy < oyTo; ++oy) {
      const Span& sp = stamp[static_cast<std::size_t>(oy + r)];
      const int x0 = std::max(p.x + sp.from, m.left), x1 = std::min(p.x + sp.to, m.right);
      if (x0 >= x1) continue;
      Span& run = runs[static_cast<std::size_t>(p.y + oy - m.top)];
      run.from = std::min(run.from, x0);
      run.to = std::max(run.to, x1);
    }
  }
  add();
}

// The segments between consecutive points of d (target coordinates), and from the last back to the first
// when closed, with the context's pen; each segment's end point is left out. A 1-pixel pen draws segment by
// segment, its dashes starting again at each; a wider pen's strokes are gathered and drawn as one shape.
void PenFigure(DcObj& dc, const POINT* d, int n, bool closed) {
  const LOGPEN& pen = PenOf(dc).lp;
  if (pen.lopnStyle == PS_NULL || !dc.target || n < 2) return;
  Plotter plot(dc, pen.lopnColor);
  if (plot.box.Empty()) return;
  const int width = std::max(1, std::min(ScaleX(dc, pen.lopnWidth.x), 1024));
  const int segments = closed ? n : n - 1;
  if (width == 1) {
    for (int i = 0; i < segments; ++i) ThinSegment(dc, plot, pen, d[i], d[(i + 1) % n]);
    return;
  }
  // The reach of the whole figure: its points' bounds with the pen around them, within the clip box.
  long long left = d[0].x, top = d[0].y, right = d[0].x, bottom = d[0].y;
  for (int i = 1; i < n; ++i) {
    left = std::min<long long>(left, d[i].x), right = std::max<long long>(right, d[i].x);
    top = std::min<long long>(top, d[i].y), bottom = std::max<long long>(bottom, d[i].y);
  }
  const RECT& box = plot.box;
  const RECT area{static_cast<int>(std::max<long long>(left - width, box.left)),
                  static_cast<int>(std::max<long long>(top - width, box.top)),
                  static_cast<int>(std::min<long long>(right + width, box.right)),
                  static_cast<int>(std::min<long long>(bottom + width, box.bottom))};
  if (area.Empty()) return;
  TWideStroke stroke(area);
  for (int i = 0; i < segments && !stroke.Covered(); ++i) WideSegment(box, width, d[i], d[(i + 1) % n], stroke);
  stroke.Draw(plot);
}

void PenLine(DcObj& dc, POINT a, POINT b) {
  const POINT d[2] = {a, b};
  PenFigure(dc, d, 2, false);
}
}  // namespace

// The image driver: today's raster code, pixel for pixel.
class Raster final : public Driver {
 public:
  int Technology() const override { return DT_RASDISPLAY; }
  COLORREF SetPixel(DcObj& dc, int x, int y, COLORREF c) override;
  COLORREF GetPixel(DcObj& dc, int x, int y) override;
  bool Line(DcObj& dc, POINT from, POINT to) override;
  bool Polyline(DcObj& dc, const POINT* pts, int n) override;
  bool Polygon(DcObj& dc, const POINT* pts, int n) override;
  bool Rectangle(DcObj& dc, int l, int t, int r, int b) override;
  bool Ellipse(DcObj& dc, int l, int t, int r, int b) override;
  bool FillRect(DcObj& dc, const RECT& r, const BrushObj& brush) override;
  bool FrameRect(DcObj& dc, const RECT& r, const BrushObj& brush) override;
  bool FillRgn(DcObj& dc, const Region& device, const BrushObj& brush) override;
  bool PatBlt(DcObj& dc, int x, int y, int w, int h, std::uint32_t rop) override;
  bool BitBlt(DcObj& dst, int x, int y, int w, int h, DcObj* src, int sx, int sy, std::uint32_t rop) override;
  bool StretchBlt(DcObj& dst, int x, int y, int w, int h, DcObj* src, int sx, int sy, int sw, int sh,
                  std::uint32_t rop) override;
  bool DrawFocusRect(DcObj& dc, const RECT& r) override;
  bool FloodFill(DcObj& dc, int x, int y, COLORREF c, int type) override;
  bool TextRun(DcObj& dc, int x, int y, unsigned options, const RECT* rect, std::string_view text) override {
    return RasterTextRun(dc, x, y, options, rect, text);
  }
};

COLORREF Raster::SetPixel(DcObj& dc, int x, int y, COLORREF c) {
  if (!dc.target) return CLR_INVALID;
  POINT d = ToDevice(dc, {x, y});
  if (!EffectiveClip(dc).Contains(d.x, d.y)) return CLR_INVALID;
  std::uint32_t p = ToPixel(c);
  if (dc.target->mono) p = MonoFromColor(p);
  dc.target->At(d.x, d.y) = p;
  return ToColor(p);
}

COLORREF Raster::GetPixel(DcObj& dc, int x, int y) {
  if (!dc.target) return CLR_INVALID;
  POINT d = ToDevice(dc, {x, y});
  if (!EffectiveClip(dc).Contains(d.x, d.y)) return CLR_INVALID;
  return ToColor(dc.target->At(d.x, d.y));
}


bool Raster::Line(DcObj& dc, POINT from, POINT to) {
  PenLine(dc, ToDevice(dc, from), ToDevice(dc, to));
  return true;
}

bool Raster::Polyline(DcObj& dc, const POINT* pts, int n) {
  if (!pts || n < 2) return false;
  std::vector<POINT> d(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) d[static_cast<std::size_t>(i)] = ToDevice(dc, pts[i]);
  PenFigure(dc, d.data(), n, false);
  return true;
}

bool Raster::Polygon(DcObj& dc, const POINT* pts, int n) {
  if (!pts || n < 2 || !dc.target) return false;
  std::vector<POINT> d(n);
  for (int i = 0; i < n; ++i) d[i] = ToDevice(dc, pts[i]);
  // Even-odd fill sampled at pixel centres, which leaves out the right and bottom edges.
  int top = d[0].y, bottom = d[0].y;
  for (const POINT& p : d) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  // The runs of each scan line lie apart from one another and from every other line's: the area is taken
  // from them as they are, with no run compared with the others.
  std::vector<RECT> runs;
  RECT box = EffectiveClip(dc).Box();
  top = std::max(top, box.top);
  bottom = std::min(bottom, box.bottom);
  std::vector<double> xs;
  for (int y = top; y < bottom; ++y) {
    double cy = y + 0.5;
    xs.clear();
    for (int i = 0; i < n; ++i) {
      POINT a = d[i], b = d[(i + 1) % n];
      if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy))
        xs.push_back(a.x + (cy - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      double c0 = std::clamp(std::ceil(xs[i] - 0.5), double(box.left), double(box.right));
      double c1 = std::clamp(std::ceil(xs[i + 1] - 0.5), double(box.left), double(box.right));
      int x0 = static_cast<int>(c0), x1 = static_cast<int>(c1);
      if (x1 > x0) runs.push_back(RECT{x0, y, x1, y + 1});
    }
  }
  FillRegionWithBrush(dc, Region::OfDisjoint(std::move(runs)), BrushOf(dc), dc.st.rop2);
  PenFigure(dc, d.data(), n, true);
  return true;
}

bool Raster::Rectangle(DcObj& dc, int l, int t, int r, int b) {
  if (!dc.target) return false;
  RECT d = NormalDeviceRect(dc, l, t, r, b);
  const LOGPEN& pen = PenOf(dc).lp;
  if (pen.lopnStyle == PS_NULL) {
    // Without a pen Windows fills one pixel less on the right and at the bottom.
    FillRegionWithBrush(dc, Region(RECT{d.left, d.top, d.right - 1, d.bottom - 1}), BrushOf(dc), dc.st.rop2);
    return true;
  }
  if (d.Width() < 2 || d.Height() < 2) return true;
  int w = std::max(1, ScaleX(dc, pen.lopnWidth.x));
  int inset = pen.lopnStyle == PS_INSIDEFRAME ? w / 2 : 0;
  RECT o{d.left + inset, d.top + inset, d.right - inset, d.bottom - inset};
  FillRegionWithBrush(dc, Region(RECT{o.left + 1, o.top + 1, o.right - 1, o.bottom - 1}), BrushOf(dc),
                      dc.st.rop2);
  PenLine(dc, {o.left, o.top}, {o.right - 1, o.top});
  PenLine(dc, {o.right - 1, o.top}, {o.right - 1, o.bottom - 1});
  PenLine(dc, {o.right - 1, o.bottom - 1}, {o.left, o.bottom - 1});
  PenLine(dc, {o.left, o.bottom - 1}, {o.left, o.top});
  return true;
}

bool Raster::Ellipse(DcObj& dc, int l, int t, int r, int b) {
  if (!dc.target) return false;
  RECT d = NormalDeviceRect(dc, l, t, r, b);
  if (d.Width() < 1 || d.Height() < 1) return true;
  double cx = (d.left + d.right - 1) / 2.0, cy = (d.top + d.bottom - 1) / 2.0;
  double rx = d.Width() / 2.0, ry = d.Height() / 2.0;
  auto inside = [&](int x, int y) {
    double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1.0;
  };
  const LOGPEN& pen = PenOf(dc).lp;
  bool outline = pen.lopnStyle != PS_NULL;
  Region fill;
  Plotter plot(dc, pen.lopnColor);
  RECT walk = Intersect(d, plot.box);  // only what can show is computed
  if (walk.Empty()) return true;
  for (int y = walk.top; y < walk.bottom; ++y) {
    int runStart = -1;
    for (int x = walk.left; x <= walk.right; ++x) {
      bool in = x < walk.right && inside(x, y);
      bool edge = in && outline && (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1));
      bool interior = in && !edge;
      if (interior && runStart < 0) runStart = x;
      if (!interior && runStart >= 0) {
        fill.Union(RECT{runStart, y, x, y + 1});
        runStart = -1;
      }
    }
  }
  FillRegionWithBrush(dc, fill, BrushOf(dc), dc.st.rop2);
  if (outline)
    for (int y = walk.top; y < walk.bottom; ++y)
      for (int x = walk.left; x < walk.right; ++x)
        if (inside(x, y) && (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)))
          plot.Put(x, y);
  return true;
}

bool Raster::FillRect(DcObj& dc, const RECT& r, const BrushObj& b) {
  if (!dc.target) return false;
  POINT a = ToDevice(dc, {r.left, r.top}), c = ToDevice(dc, {r.right, r.bottom});
  FillRegionWithBrush(dc, Region(RECT{a.x, a.y, c.x, c.y}), &b, R2_COPYPEN);
  return true;
}

bool Raster::FrameRect(DcObj& dc, const RECT& r, const BrushObj& brush) {
  if (!dc.target) return false;
  const BrushObj* b = &brush;
  POINT a = ToDevice(dc, {r.left, r.top}), c = ToDevice(dc, {r.right, r.bottom});
  RECT d{a.x, a.y, c.x, c.y};
  if (d.Empty()) return true;
  Region frame(d);
  frame.Subtract(RECT{d.left + 1, d.top + 1, d.right - 1, d.bottom - 1});
  FillRegionWithBrush(dc, frame, b, R2_COPYPEN);
  return true;
}

bool Raster::FillRgn(DcObj& dc, const Region& d, const BrushObj& b) {
  if (!dc.target) return false;
  Region area = d;
  area.Offset(dc.origin.x, dc.origin.y);
  FillRegionWithBrush(dc, area, &b, R2_COPYPEN);
  return true;
}

bool Raster::PatBlt(DcObj& dc, int x, int y, int w, int hgt, std::uint32_t rop) {
  if (!dc.target) return false;
  RECT d = NormalDeviceRect(dc, x, y, x + w, y + hgt);
  Region area(d);
  area.Intersect(EffectiveClip(dc));
  const BrushObj* b = BrushOf(dc);
  std::uint8_t code = static_cast<std::uint8_t>(rop >> 16);
  Image& img = *dc.target;
  for (const RECT& r : area.Rects())
    for (int yy = r.top; yy < r.bottom; ++yy)
      for (int xx = r.left; xx < r.right; ++xx) {
        std::uint32_t p = 0;
        BrushAt(dc, *b, xx, yy, p);
        img.At(xx, yy) = Rop3(code, p, 0, img.At(xx, yy));
      }
  return true;
}


namespace {
bool RopUsesSource(std::uint8_t rop) { return ((rop >> 2) ^ rop) & 0x33; }
bool RopUsesPattern(std::uint8_t rop) { return ((rop >> 4) ^ rop) & 0x0F; }

// One transfer: destination rectangle (target coordinates) from a source sampled by the mapping.
template <class SourceX, class SourceY>
bool Transfer(DcObj& dst, RECT d, DcObj* src, SourceX sxOf, SourceY syOf, std::uint32_t rop) {
  std::uint8_t code = static_cast<std::uint8_t>(rop >> 16);
  bool useSrc = RopUsesSource(code), usePat = RopUsesPattern(code);
  if (useSrc && (!src || !src->target)) return false;
  Region area(d);
  area.Intersect(EffectiveClip(dst));
  if (area.Empty()) return true;
  // A private copy of the source, so that a transfer within one image reads the pixels as they were.
  Image srcCopy;
  if (useSrc) srcCopy = *src->target;
  const BrushObj* brush = usePat ? BrushOf(dst) : nullptr;
  Image& out = *dst.target;
  std::uint32_t srcBk = useSrc ? ToPixel(src->st.bkColor) : 0;
  std::uint32_t dstText = ToPixel(dst.st.textColor), dstBk = ToPixel(dst.st.bkColor);
  for (const RECT& r : area.Rects())
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        std::uint32_t s = 0;
        if (useSrc) {
          int sx = sxOf(x), sy = syOf(y);
          if (!srcCopy.Inside(sx, sy)) continue;  // pixels outside the source are left alone
          s = srcCopy.At(sx, sy);
          if (srcCopy.mono && !out.mono) s = s ? dstBk : dstText;
          else if (!srcCopy.mono && out.mono) s = s == srcBk ? 0xFFFFFF : 0;
        }
        std::uint32_t p = 0;
        if (brush) BrushAt(dst, *brush, x, y, p);
        std::uint32_t& dp = out.At(x, y);
        dp = code == 0xCC ? s : Rop3(code, p, s, dp);
      }
  return true;
}
}  // namespace

bool Raster::BitBlt(DcObj& dstObj, int x, int y, int w, int h, DcObj* src, int sx, int sy, std::uint32_t rop) {
  DcObj* dst = &dstObj;
  if (!dst->target) return false;
  if (w < 0) {
    x += w;
    sx += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    sy += h;
    h = -h;
  }
  POINT d0 = ToDevice(*dst, {x, y});
  RECT d{d0.x, d0.y, d0.x + ScaleX(*dst, w), d0.y + ScaleY(*dst, h)};
  POINT s0 = src ? ToDevice(*src, {sx, sy}) : POINT{};
  return Transfer(*dst, d, src, [&](int px) { return s0.x + (px - d.left); },
                  [&](int py) { return s0.y + (py - d.top); }, rop);
}

bool Raster::StretchBlt(DcObj& dstObj, int x, int y, int w, int h, DcObj* src, int sx, int sy, int sw, int sh,
                        std::uint32_t rop) {
  DcObj* dst = &dstObj;
  if (!dst || !dst->target || !src || w == 0 || h == 0 || sw == 0 || sh == 0) return false;
  // Nearest-neighbour sampling (COLORONCOLOR); opposite signs of the widths or heights mirror.
  POINT a = ToDevice(*dst, {x, y}), b = ToDevice(*dst, {x + w, y + h});
  POINT sa = ToDevice(*src, {sx, sy}), sb = ToDevice(*src, {sx + sw, sy + sh});
  RECT d{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  int sl = std::min(sa.x, sb.x), st = std::min(sa.y, sb.y);
  long long dw = d.Width(), dh = d.Height(), swa = std::abs(sb.x - sa.x), sha = std::abs(sb.y - sa.y);
  bool mirrorX = (b.x < a.x) != (sb.x < sa.x), mirrorY = (b.y < a.y) != (sb.y < sa.y);
  auto sxOf = [&](int px) {
    long long i = px - d.left;
    if (mirrorX) i = dw - 1 - i;
    return sl + static_cast<int>((2 * i + 1) * swa / (2 * dw));
  };
  auto syOf = [&](int py) {
    long long j = py - d.top;
    if (mirrorY) j = dh - 1 - j;
    return st + static_cast<int>((2 * j + 1) * sha / (2 * dh));
  };
  return Transfer(*dst, d, src, sxOf, syOf, rop);
}

bool Raster::DrawFocusRect(DcObj& dc, const RECT& r) {
  if (!dc.target) return false;
  POINT a = ToDevice(dc, {r.left, r.top}), c = ToDevice(dc, {r.right, r.bottom});
  RECT d{a.x, a.y, c.x, c.y};
  if (d.Empty()) return true;
  Region clip = EffectiveClip(dc);
  // Every other pixel of the border inverted: drawing it twice removes it.
  auto inv = [&](int x, int y) {
    if (((x + y) & 1) == 0 && clip.Contains(x, y)) dc.target->At(x, y) ^= 0xFFFFFF;
  };
  for (int x = d.left; x < d.right; ++x) {
    inv(x, d.top);
    if (d.bottom - 1 > d.top) inv(x, d.bottom - 1);
  }
  for (int y = d.top + 1; y < d.bottom - 1; ++y) {
    inv(d.left, y);
    if (d.right - 1 > d.left) inv(d.right - 1, y);
  }
  return true;
}


bool Raster::FloodFill(DcObj& dc, int x, int y, COLORREF c, int type) {
  if (!dc.target) return false;
  POINT s = ToDevice(dc, {x, y});
  Region clip = EffectiveClip(dc);
  if (!clip.Contains(s.x, s.y)) return false;
  Image& img = *dc.target;
  std::uint32_t key = ToPixel(c);
  if (img.mono) key = MonoFromColor(key);
  auto fillable = [&](std::uint32_t v) { return type == 0 ? v != key : v == key; };
  if (!fillable(img.At(s.x, s.y))) return false;
  std::vector<bool> seen(img.px.size(), false);
  std::deque<POINT> todo{s};
  Region area;
  std::vector<RECT> runs;
  while (!todo.empty()) {
    POINT p = todo.front();
    todo.pop_front();
    std::size_t i = static_cast<std::size_t>(p.y) * img.width + p.x;
    if (seen[i]) continue;
    seen[i] = true;
    runs.push_back(RECT{p.x, p.y, p.x + 1, p.y + 1});
    const POINT next[4] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
    for (const POINT& q : next)
      if (img.Inside(q.x, q.y) && clip.Contains(q.x, q.y) &&
          !seen[static_cast<std::size_t>(q.y) * img.width + q.x] && fillable(img.At(q.x, q.y)))
        todo.push_back(q);
  }
  const BrushObj* b = BrushOf(dc);
  for (const RECT& r : runs) {
    std::uint32_t p;
    if (BrushAt(dc, *b, r.left, r.top, p)) img.At(r.left, r.top) = Rop2(dc.st.rop2, p, img.At(r.left, r.top));
  }
  return true;
}


Driver& detail::ImageDriver() {
  static Raster raster;
  return raster;
}

// ---- the public functions: find the context, hand the call to its driver ----

COLORREF SetPixel(HDC h, int x, int y, COLORREF c) {
  DcObj* dc = RasterDc(h);
  return dc ? dc->driver->SetPixel(*dc, x, y, c) : CLR_INVALID;
}

COLORREF GetPixel(HDC h, int x, int y) {
  DcObj* dc = RasterDc(h);
  return dc ? dc->driver->GetPixel(*dc, x, y) : CLR_INVALID;
}

bool MoveToEx(HDC h, int x, int y, POINT* old) {
  DcObj* dc = RasterDc(h);
  if (!dc) return false;
  if (old) *old = dc->st.current;
  dc->st.current = {x, y};
  return true;
}


bool LineTo(HDC h, int x, int y) {
  DcObj* dc = RasterDc(h);
  if (!dc) return false;
  dc->driver->Line(*dc, dc->st.current, {x, y});
  dc->st.current = {x, y};
  return true;
}

bool Polyline(HDC h, const POINT* pts, int n) {
  DcObj* dc = RasterDc(h);
  return dc && dc->driver->Polyline(*dc, pts, n);
}

bool Polygon(HDC h, const POINT* pts, int n) {
  DcObj* dc = RasterDc(h);
  return dc && dc->driver->Polygon(*dc, pts, n);
}

bool Rectangle(HDC h, int l, int t, int r, int b) {
  DcObj* dc = RasterDc(h);
  return dc && dc->driver->Rectangle(*dc, l, t, r, b);
}

bool Ellipse(HDC h, int l, int t, int r, int b) {
  DcObj* dc = RasterDc(h);
  return dc && dc->driver->Ellipse(*dc, l, t, r, b);
}

int FillRect(HDC h, const RECT& r, HBRUSH brush) {
  DcObj* dc = RasterDc(h);
  if (!dc) return 0;
  // As on Windows, a system colour index plus one stands for that colour's brush.
  if (brush && brush.Number() <= COLOR_COUNT) brush = SysBrush(static_cast<int>(brush.Number()) - 1);
  const BrushObj* b = brush ? Get<BrushObj>(brush) : nullptr;
  return b && dc->driver->FillRect(*dc, r, *b) ? 1 : 0;
}

int FrameRect(HDC h, const RECT& r, HBRUSH brush) {
  DcObj* dc = RasterDc(h);
  const BrushObj* b = Get<BrushObj>(brush);
  return dc && b && dc->driver->FrameRect(*dc, r, *b) ? 1 : 0;
}

bool FillRgn(HDC h, HRGN rgn, HBRUSH brush) {
  DcObj* dc = RasterDc(h);
  const Region* r = RegionOf(rgn);
  const BrushObj* b = Get<BrushObj>(brush);
  if (!dc || !r || !b) return false;
  Region d = *r;
  POINT o = ToDevice(*dc, {0, 0});
  d.Offset(o.x - dc->origin.x, o.y - dc->origin.y);
  return dc->driver->FillRgn(*dc, d, *b);
}

bool PatBlt(HDC h, int x, int y, int w, int hgt, std::uint32_t rop) {
  DcObj* dc = RasterDc(h);
  return dc && dc->driver->PatBlt(*dc, x, y, w, hgt, rop);
}

bool InvertRect(HDC h, const RECT& r) { return PatBlt(h, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT); }

bool BitBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, std::uint32_t rop) {
  DcObj* dst = RasterDc(hdst);
  return dst && dst->driver->BitBlt(*dst, x, y, w, h, RasterDc(hsrc), sx, sy, rop);
}

bool StretchBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, std::uint32_t rop) {
  DcObj* dst = RasterDc(hdst);
  return dst && dst->driver->StretchBlt(*dst, x, y, w, h, RasterDc(hsrc), sx, sy, sw, sh, rop);
}

bool DrawFocusRect(HDC h, const RECT& r) {
  DcObj* dc = RasterDc(h);
  return dc && dc->driver->DrawFocusRect(*dc, r);
}

bool DrawEdge(HDC h, RECT& rc, unsigned edge, unsigned flags) {
  if (!RasterDc(h)) return false;
  struct Ring {
    unsigned bit;
    int topLeft, bottomRight;
  };
  const Ring outer[2] = {{BDR_RAISEDOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW},
                         {BDR_SUNKENOUTER, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT}};
  const Ring inner[2] = {{BDR_RAISEDINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
                         {BDR_SUNKENINNER, COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
  RECT r = rc;
  for (const Ring* rings : {outer, inner}) {
    const Ring* ring = nullptr;
    for (int i = 0; i < 2; ++i)
      if (edge & rings[i].bit) ring = &rings[i];
    if (!ring || r.Empty()) continue;
    HBRUSH tl = SysBrush(ring->topLeft), br = SysBrush(ring->bottomRight);
    if (flags & BF_LEFT) FillRect(h, RECT{r.left, r.top, r.left + 1, r.bottom}, tl);
    if (flags & BF_TOP) FillRect(h, RECT{r.left, r.top, r.right, r.top + 1}, tl);
    if (flags & BF_RIGHT) FillRect(h, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
    if (flags & BF_BOTTOM) FillRect(h, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_RIGHT) --r.right;
    if (flags & BF_BOTTOM) --r.bottom;
  }
  constexpr unsigned BF_MIDDLE = 0x800, BF_ADJUST = 0x2000;
  if (flags & BF_MIDDLE) FillRect(h, r, SysBrush(COLOR_BTNFACE));
  if (flags & BF_ADJUST) rc = r;
  return true;
}

bool ExtFloodFill(HDC h, int x, int y, COLORREF c, int type) {
  DcObj* dc = RasterDc(h);
  return dc && dc->driver->FloodFill(*dc, x, y, c, type);
}

bool FloodFill(HDC h, int x, int y, COLORREF border) { return ExtFloodFill(h, x, y, border, 0); }

}  // namespace kv::gdi
