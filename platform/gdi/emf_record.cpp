// The metafile driver: a recording context turns each primitive into EMF records (emf_format.h).
//
// Points are written in device units of the recording context (its mapping already applied), so a file
// needs no mapping records and plays back the same on any reader. State is written lazily: before each
// primitive the recorder compares the pen, brush, font, colours, modes and clip the primitive uses with
// what it last wrote, and writes only what changed (a pen change is create, select, delete the old one).
// The bounds grow with every primitive's device box, pen width included.
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/gdi/dib.h"
#include "platform/gdi/driver.h"
#include "platform/gdi/emf.h"
#include "platform/gdi/emf_format.h"
#include "platform/sys/cp949.h"

namespace kv::gdi {
using namespace detail;
using namespace emf;

namespace detail {
// A 24-bit bottom-up packed DIB (header, no colour table, rows) of an image.
std::vector<std::uint8_t> PackedDib24(const Image& img) {
  // Each row is padded to a multiple of 4 bytes. Example: width 5 is 120 bits, and (120 + 31) / 32
  // * 4 = 16 bytes, that is 15 of pixels and 1 of padding.
  std::uint32_t stride = ((static_cast<std::uint32_t>(img.width) * 24 + 31) / 32) * 4;
  // The buffer is a 40-byte info header followed by the rows. Zero-filling leaves compression,
  // colour counts and row padding at 0.
  std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(stride) * img.height, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) dib[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(img.width));
  // A positive height marks the rows as stored bottom-up.
  put32(8, static_cast<std::uint32_t>(img.height));
  dib[12] = 1;   // planes
  dib[14] = 24;  // bits per pixel
  put32(20, stride * img.height);
  put32(24, 3780);  // 96 pixels per inch
  put32(28, 3780);
  // Image row y is written to DIB row height - 1 - y, so the top image row ends up last in the
  // buffer.
  for (int y = 0; y < img.height; ++y) {
    std::uint8_t* row = dib.data() + 40 + static_cast<std::size_t>(img.height - 1 - y) * stride;
    const std::uint32_t* src = &img.px[static_cast<std::size_t>(y) * img.width];
    for (int x = 0; x < img.width; ++x) {
      std::uint32_t v = src[x];
      // Bytes go out as blue, green, red, taken from the low byte upward; the pixel's top byte is
      // dropped.
      row[x * 3] = v & 0xFF;
      row[x * 3 + 1] = (v >> 8) & 0xFF;
      row[x * 3 + 2] = (v >> 16) & 0xFF;
    }
  }
  return dib;
}

std::u16string Cp949ToUtf16(std::string_view cp949) {
  // Most texts of a page are plain ASCII, which needs no conversion.
  bool ascii = true;
  for (char c : cp949) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // Each ASCII byte is already its UTF-16 unit, so it is widened directly.
  if (ascii) return std::u16string(cp949.begin(), cp949.end());
  std::string u8 = sys::Cp949ToUtf8(cp949);
  std::u16string out;
  for (std::size_t i = 0; i < u8.size();) {
    unsigned char c = static_cast<unsigned char>(u8[i]);
    char32_t cp;
    // The sequence length comes from the lead byte alone; continuation bytes are only masked.
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence cut off at the end of the string stops the conversion; what came before is kept.
    if (i + n > u8.size()) break;
    if (n == 1) cp = c;
    else if (n == 2) cp = ((c & 0x1F) << 6) | (u8[i + 1] & 0x3F);
    else if (n == 3) cp = ((c & 0x0F) << 12) | ((u8[i + 1] & 0x3F) << 6) | (u8[i + 2] & 0x3F);
    else cp = ((c & 0x07) << 18) | ((u8[i + 1] & 0x3F) << 12) | ((u8[i + 2] & 0x3F) << 6) | (u8[i + 3] & 0x3F);
    i += n;
    // Code points above U+FFFF become a surrogate pair. Example: U+1F600 minus 0x10000 is 0xF600,
    // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}
}  // namespace detail

namespace {

constexpr int kFar = 1 << 24;  // a recording has no edges; this is only a bound for the arithmetic

// Identifies the brush last written. The pattern is compared by pointer. text and bk stay 0 unless
// the pattern is monochrome, so colour changes force a new brush only for such patterns.
struct BrushKey {
  int style = -1;
  COLORREF color = 0;
  int hatch = 0;
  const Image* pattern = nullptr;
  COLORREF text = 0, bk = 0;  // a monochrome pattern takes these
  bool operator==(const BrushKey&) const = default;
};

// A driver that turns drawing calls into records appended to w_. Finish later puts a header in
// front and closes the file with an end record.
class Recorder final : public Driver {
 public:
  Recorder(std::string path, SIZE device, SIZE mm) : path_(std::move(path)), device_(device), mm_(mm) {}
  int Technology() const override { return DT_METAFILE; }

  // The colour is masked to 24 bits both in the record and in the value returned as the colour
  // set.
  COLORREF SetPixel(DcObj& dc, int x, int y, COLORREF c) override {
    SyncClip(dc);
    POINT p = Dev(dc, {x, y});
    Begin(EMR_SETPIXELV);
    w_.I32(p.x);
    w_.I32(p.y);
    w_.U32(c & 0xFFFFFF);
    End();
    Grow(RECT{p.x, p.y, p.x + 1, p.y + 1});
    return c & 0xFFFFFF;
  }

  // The line is written as a move record then a line-to record. The bounds grow by a pen-width
  // square around each end.
  bool Line(DcObj& dc, POINT from, POINT to) override {
    SyncPen(dc);
    SyncClip(dc);
    POINT a = Dev(dc, from), b = Dev(dc, to);
    Point(EMR_MOVETOEX, a);
    Point(EMR_LINETO, b);
    GrowLine(dc, &a, 1);
    GrowLine(dc, &b, 1);
    return true;
  }

  bool Polyline(DcObj& dc, const POINT* pts, int n) override {
    // Fewer than two points, or no points, are refused before anything is written.
    if (!pts || n < 2) return false;
    SyncPen(dc);
    SyncClip(dc);
    Points(dc, EMR_POLYLINE16, EMR_POLYLINE, pts, n);
    return true;
  }

  bool Polygon(DcObj& dc, const POINT* pts, int n) override {
    if (!pts || n < 2) return false;
    SyncPen(dc);
    SyncBrush(dc, BrushOf(dc));
    SyncClip(dc);
    Points(dc, EMR_POLYGON16, EMR_POLYGON, pts, n);
    return true;
  }

  bool Rectangle(DcObj& dc, int l, int t, int r, int b) override { return Box(dc, EMR_RECTANGLE, l, t, r, b); }
  bool Ellipse(DcObj& dc, int l, int t, int r, int b) override { return Box(dc, EMR_ELLIPSE, l, t, r, b); }

  // Maps both corners to recording-device space and fills through FillDevice, so no pen state is
  // written.
  bool FillRect(DcObj& dc, const RECT& r, const BrushObj& brush) override {
    POINT a = Dev(dc, {r.left, r.top}), c = Dev(dc, {r.right, r.bottom});
    FillDevice(dc, RECT{a.x, a.y, c.x, c.y}, brush);
    return true;
  }

  // Draws the frame as four one-pixel strips. The top and bottom strips span the full width; the
  // sides cover only the rows between them, so no corner is drawn twice. Example: d {0,0,4,3}
  // gives rows 0 and 2 over x 0..3, plus columns 0 and 3 at y 1.
  bool FrameRect(DcObj& dc, const RECT& r, const BrushObj& brush) override {
    POINT a = Dev(dc, {r.left, r.top}), c = Dev(dc, {r.right, r.bottom});
    RECT d{a.x, a.y, c.x, c.y};
    if (d.Empty()) return true;
    FillDevice(dc, RECT{d.left, d.top, d.right, d.top + 1}, brush);
    FillDevice(dc, RECT{d.left, d.bottom - 1, d.right, d.bottom}, brush);
    FillDevice(dc, RECT{d.left, d.top + 1, d.left + 1, d.bottom - 1}, brush);
    FillDevice(dc, RECT{d.right - 1, d.top + 1, d.right, d.bottom - 1}, brush);
    return true;
  }

  bool FillRgn(DcObj& dc, const Region& device, const BrushObj& brush) override {
    for (const RECT& r : device.Rects()) FillDevice(dc, r, brush);
    return true;
  }

  bool PatBlt(DcObj& dc, int x, int y, int w, int h, std::uint32_t rop) override {
    SyncBrush(dc, BrushOf(dc));
    SyncClip(dc);
    // Subtracting dc.origin matches what Dev does for points.
    RECT d = Offset(DeviceBox(dc, x, y, x + w, y + h), -dc.origin.x, -dc.origin.y);
    if (d.Empty()) return true;
    PatRecord(d, rop);
    return true;
  }

  bool BitBlt(DcObj& dst, int x, int y, int w, int h, DcObj* src, int sx, int sy, std::uint32_t rop) override {
    // A negative extent moves the origin back and flips the sign. Example: x 10, w -4 becomes x 6,
    // w 4; sx moves the same way.
    if (w < 0) x += w, sx += w, w = -w;
    if (h < 0) y += h, sy += h, h = -h;
    POINT d0 = Dev(dst, {x, y});
    int dw = ScaleX(dst, w), dh = ScaleY(dst, h);
    // Without a source image, a raster operation that reads the source fails. Any other operation
    // is recorded as a pattern blit.
    if (!src || !src->target) return UsesSource(rop) ? false : PatBlt(dst, x, y, w, h, rop);
    POINT s0 = ToDevice(*src, {sx, sy});
    // Only the part of the source that exists is copied: the rest of the destination is left alone.
    RECT s{s0.x, s0.y, s0.x + dw, s0.y + dh};
    RECT inside = Intersect(s, RECT{0, 0, src->target->width, src->target->height});
    if (inside.Empty()) return true;
    // The destination moves by as much as the source was clipped. Example: s.left -3 and
    // inside.left 0 give d.left = d0.x + 3.
    RECT d{d0.x + inside.left - s.left, d0.y + inside.top - s.top, 0, 0};
    d.right = d.left + inside.Width();
    d.bottom = d.top + inside.Height();
    Image part = Crop(dst, *src, inside, false, false);
    Dib(dst, d, part, rop);
    return true;
  }

  bool StretchBlt(DcObj& dst, int x, int y, int w, int h, DcObj* src, int sx, int sy, int sw, int sh,
                  std::uint32_t rop) override {
    // Zero extents and sources without an image are refused.
    if (!src || !src->target || w == 0 || h == 0 || sw == 0 || sh == 0) return false;
    StretchRects g = StretchGeometry(dst, *src, x, y, w, h, sx, sy, sw, sh);
    RECT d = g.dst, s = g.src;
    if (Intersect(s, RECT{0, 0, src->target->width, src->target->height}) != s) {
      // A source reaching past its image: cut both rectangles in proportion to what exists.
      RECT in = Intersect(s, RECT{0, 0, src->target->width, src->target->height});
      if (in.Empty()) return true;
      // Maps the part of the source that exists onto the destination in proportion, using 64-bit
      // products. Example: d 0..100, s -50..50, in 0..50 gives ol 0 + 50 * 100 / 100 = 50 and orr
      // 100.
      auto cut = [](int dl, int dlen, int sl, int slen, int il, int ir, int& ol, int& orr) {
        ol = dl + static_cast<int>(1LL * (il - sl) * dlen / slen);
        orr = dl + static_cast<int>(1LL * (ir - sl) * dlen / slen);
      };
      RECT nd;
      cut(d.left, d.Width(), s.left, s.Width(), in.left, in.right, nd.left, nd.right);
      cut(d.top, d.Height(), s.top, s.Height(), in.top, in.bottom, nd.top, nd.bottom);
      d = nd;
      s = in;
      if (d.Empty()) return true;
    }
    Image part = Crop(dst, *src, s, g.mirrorX, g.mirrorY);
    SyncStretch(dst);
    Dib(dst, d, part, rop);
    return true;
  }

  bool TextRun(DcObj& dc, int x, int y, unsigned options, const RECT* rect, std::string_view text) override {
    int width = 0;
    // Resolves the reference point and fills width with the text's width; the record is written at
    // that resolved point.
    POINT p = TextReference(dc, x, y, text, width);
    SyncFont(dc);
    SyncText(dc);
    SyncClip(dc);
    std::u16string u = Cp949ToUtf16(text);
    // {0,0,-1,-1} is the empty rectangle written when no rectangle is given.
    RECT opaque{0, 0, -1, -1};
    if (rect) opaque = DeviceBox(dc, rect->left, rect->top, rect->right, rect->bottom);
    int ascent = 0, descent = 0;
    FontCell(FontOf(dc).lf, ascent, descent);
    POINT tl = TextTopLeft(dc, p, width, ascent, descent);
    RECT box{tl.x, tl.y, tl.x + width, tl.y + ascent + descent};
    // For rotated text, a square around the reference point with half-side max(width, height)
    // covers the text at any angle.
    if (FontOf(dc).lf.lfEscapement % 3600 != 0) {
      int r = std::max(width, ascent + descent);
      box = RECT{p.x - r, p.y - r, p.x + r, p.y + r};
    }
    // An empty text adds nothing to the bounds. ETO_OPAQUE adds the rectangle and ETO_CLIPPED cuts
    // down to it; both apply only when a rectangle is given.
    RECT shown = text.empty() ? RECT{} : box;
    if (rect && (options & ETO_OPAQUE)) shown = shown.Empty() ? opaque : Union(shown, opaque);
    if (rect && (options & ETO_CLIPPED)) shown = Intersect(shown, opaque);

    Begin(EMR_EXTTEXTOUTW);
    Rect(shown.Empty() ? RECT{0, 0, -1, -1} : Inclusive(shown));
    // Writes the graphics mode and two zero scale factors, followed by the reference point.
    w_.U32(GM_COMPATIBLE);
    w_.F32(0);
    w_.F32(0);
    w_.I32(p.x);
    w_.I32(p.y);
    // Writes the character count, then the string's offset: the string starts right after the
    // fixed part of the record.
    w_.U32(static_cast<std::uint32_t>(u.size()));
    w_.U32(kTextRecordFixed);
    w_.U32(rect ? (options & (ETO_OPAQUE | ETO_CLIPPED)) : 0);
    Rect(rect ? opaque : RECT{0, 0, -1, -1});
    // The advance offset is a placeholder. It is patched once the string and its padding are
    // written, measured from the record's start.
    std::size_t offDxAt = w_.bytes.size();
    w_.U32(0);
    for (char16_t c : u) w_.U16(c);
    w_.Pad4();
    w_.Put32(offDxAt, static_cast<std::uint32_t>(w_.bytes.size() - recordStart_));
    // Advances for readers that place each character: the text's width shared by character cells
    // (a character beyond U+0800, Hangul among them, takes two), the last taking what division leaves.
    int cells = 0;
    for (char16_t c : u) cells += c >= 0x800 ? 2 : 1;
    int given = 0;
    for (std::size_t i = 0; i < u.size(); ++i) {
      // Example: width 30, text "A가" gives 3 cells. "A" gets 30 * 1 / 3 = 10, and "가", being last,
      // gets 30 - 10 = 20, so the advances always add up to width.
      int adv = cells ? width * (u[i] >= 0x800 ? 2 : 1) / cells : 0;
      if (i + 1 == u.size()) adv = width - given;
      given += adv;
      w_.I32(adv);
    }
    End();
    if (!shown.Empty()) Grow(shown);
    return true;
  }

  // Ends the recording: the whole file's bytes.
  std::vector<std::uint8_t> Finish() {
    // The end record carries no palette entries, and its last field repeats its own size of 20
    // bytes.
    Begin(EMR_EOF);
    w_.U32(0);
    w_.U32(16);
    w_.U32(20);
    End();
    // The header is built last because it needs the total size, the record count, the bounds and
    // the handle count. The body is then appended after it.
    Writer h;
    RECT b = any_ ? Inclusive(bounds_) : RECT{0, 0, -1, -1};
    // The frame is in hundredths of a millimetre: a device value times millimetres per device
    // pixel times 100. Example: 1280 px across 339 mm, v 1280 gives 33900.
    auto frameX = [&](int v) { return static_cast<int>(std::lround(double(v) * mm_.cx * 100 / device_.cx)); };
    auto frameY = [&](int v) { return static_cast<int>(std::lround(double(v) * mm_.cy * 100 / device_.cy)); };
    RECT f = any_ ? RECT{frameX(b.left), frameY(b.top), frameX(b.right), frameY(b.bottom)} : b;
    h.U32(EMR_HEADER);
    h.U32(kHeaderSize);
    for (int v : {b.left, b.top, b.right, b.bottom}) h.I32(v);
    for (int v : {f.left, f.top, f.right, f.bottom}) h.I32(v);
    h.U32(kSignature);
    h.U32(0x10000);
    // The total counts the header plus every record in w_.
    h.U32(static_cast<std::uint32_t>(kHeaderSize + w_.bytes.size()));
    // The +1 counts the header itself.
    h.U32(records_ + 1);
    // The handle count is the object slots plus the reserved index 0, capped to 16 bits.
    h.U16(static_cast<std::uint32_t>(std::min<std::size_t>(slots_.size() + 1, 0xFFFF)));
    h.U16(0);
    h.U32(0);  // no description
    h.U32(0);
    h.U32(0);  // no palette
    h.I32(device_.cx);
    h.I32(device_.cy);
    h.I32(mm_.cx);
    h.I32(mm_.cy);
    // Three zero fields for the pixel format size, its offset and the OpenGL flag, then the size
    // in micrometres.
    h.U32(0);
    h.U32(0);
    h.U32(0);
    h.I32(mm_.cx * 1000);
    h.I32(mm_.cy * 1000);
    h.Append(w_.bytes);
    return std::move(h.bytes);
  }
  const std::string& Path() const { return path_; }

 private:
  // ---- records ----
  void Begin(std::uint32_t type) {
    // Only one record can be open at a time, since recordStart_ is shared. The size field is
    // written as 0 and patched by End.
    recordStart_ = w_.bytes.size();
    w_.U32(type);
    w_.U32(0);
  }
  void End() {
    w_.Pad4();
    // The size is patched after padding, so every record length is a multiple of 4, as the reader
    // requires.
    w_.Put32(recordStart_ + 4, static_cast<std::uint32_t>(w_.bytes.size() - recordStart_));
    ++records_;
  }
  void Value(std::uint32_t type, std::uint32_t v) {
    Begin(type);
    w_.U32(v);
    End();
  }
  void Point(std::uint32_t type, POINT p) {
    Begin(type);
    w_.I32(p.x);
    w_.I32(p.y);
    End();
  }
  void Rect(const RECT& r) {
    for (int v : {r.left, r.top, r.right, r.bottom}) w_.I32(v);
  }
  // Record bounds are inclusive. Example: {0,0,10,10} becomes {0,0,9,9}; an empty rectangle
  // becomes one with right below left.
  static RECT Inclusive(const RECT& r) { return RECT{r.left, r.top, r.right - 1, r.bottom - 1}; }
  static RECT Union(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
  }
  // The ternary operation index sits in bits 16–23. The source matters when flipping it changes
  // some output bit. Example: PATCOPY 0xF0 gives (0x3C ^ 0xF0) & 0x33 = 0; SRCCOPY 0xCC gives
  // (0x33 ^ 0xCC) & 0x33, which is non-zero.
  static bool UsesSource(std::uint32_t rop) {
    std::uint8_t c = static_cast<std::uint8_t>(rop >> 16);
    return ((c >> 2) ^ c) & 0x33;
  }
  // Device points are taken relative to dc.origin, so records are placed relative to the recording
  // surface.
  static POINT Dev(const DcObj& dc, POINT p) {
    POINT d = ToDevice(dc, p);
    return {d.x - dc.origin.x, d.y - dc.origin.y};
  }

  void Grow(RECT r) {
    if (r.Empty()) return;
    // Clamping to ±kFar keeps later unions and frame arithmetic within range.
    r = Intersect(r, RECT{-kFar, -kFar, kFar, kFar});
    bounds_ = any_ ? Union(bounds_, r) : r;
    any_ = true;
    // bounds_ is kept exclusive while recording and written inclusive.
  }
  void GrowLine(const DcObj& dc, const POINT* pts, int n) {
    int w = std::max(1, ScaleX(dc, PenOf(dc).lp.lopnWidth.x));
    // The pen width is split around each point. Example: w 3 gives lo 1 and hi 2, a 3-pixel
    // square; even the thinnest pen counts as 1.
    int lo = w / 2, hi = w - w / 2;
    for (int i = 0; i < n; ++i) Grow(RECT{pts[i].x - lo, pts[i].y - lo, pts[i].x + hi, pts[i].y + hi});
  }

  void Points(DcObj& dc, std::uint32_t small, std::uint32_t wide, const POINT* pts, int n) {
    std::vector<POINT> d(n);
    bool fits = true;
    // The box starts inverted so that the first point sets it. It holds the points' inclusive
    // minimum and maximum, without pen width.
    RECT box{kFar, kFar, -kFar, -kFar};
    for (int i = 0; i < n; ++i) {
      d[i] = Dev(dc, pts[i]);
      // The 16-bit record form is used only when every point fits in a signed 16-bit value;
      // otherwise every point goes out as 32 bits.
      fits = fits && d[i].x >= -32768 && d[i].x <= 32767 && d[i].y >= -32768 && d[i].y <= 32767;
      box = RECT{std::min(box.left, d[i].x), std::min(box.top, d[i].y), std::max(box.right, d[i].x),
                 std::max(box.bottom, d[i].y)};
    }
    Begin(fits ? small : wide);
    Rect(box);
    w_.U32(static_cast<std::uint32_t>(n));
    for (const POINT& p : d) {
      if (fits) {
        w_.U16(static_cast<std::uint16_t>(p.x));
        w_.U16(static_cast<std::uint16_t>(p.y));
      } else {
        w_.I32(p.x);
        w_.I32(p.y);
      }
    }
    End();
    GrowLine(dc, d.data(), n);
  }

  bool Box(DcObj& dc, std::uint32_t type, int l, int t, int r, int b) {
    SyncPen(dc);
    SyncBrush(dc, BrushOf(dc));
    SyncClip(dc);
    RECT d = DeviceBox(dc, l, t, r, b);
    d = Offset(d, -dc.origin.x, -dc.origin.y);
    Begin(type);
    Rect(d);
    End();
    // A null pen adds nothing. Otherwise half the scaled pen width is added on each side, rounded
    // down.
    int w = PenOf(dc).lp.lopnStyle == PS_NULL ? 0 : std::max(1, ScaleX(dc, PenOf(dc).lp.lopnWidth.x));
    Grow(RECT{d.left - w / 2, d.top - w / 2, d.right + w / 2, d.bottom + w / 2});
    return true;
  }

  // A device rectangle filled with a brush, as a pattern copy: it scales exactly when played into another size.
  void FillDevice(DcObj& dc, const RECT& r, const BrushObj& brush) {
    if (r.Empty()) return;
    SyncBrush(dc, &brush);
    SyncClip(dc);
    PatRecord(r, PATCOPY);
  }
  // A blit with no source: zero source origin, identity transform, and zero for every bitmap
  // field.
  void PatRecord(const RECT& d, std::uint32_t rop) {
    Begin(EMR_BITBLT);
    Rect(Inclusive(d));
    w_.I32(d.left);
    w_.I32(d.top);
    w_.I32(d.Width());
    w_.I32(d.Height());
    w_.U32(rop);
    w_.I32(0);
    w_.I32(0);
    for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) w_.F32(f);
    w_.U32(0);  // background colour of the source
    for (int i = 0; i < 5; ++i) w_.U32(0);  // usage, offBmi, cbBmi, offBits, cbBits: no source
    End();
    Grow(d);
  }

  Image Crop(const DcObj& dst, const DcObj& src, const RECT& s, bool mirrorX, bool mirrorY) {
    Image part(s.Width(), s.Height());
    const Image& img = *src.target;
    std::uint32_t text = ToPixel(dst.st.textColor), bk = ToPixel(dst.st.bkColor);
    for (int y = 0; y < part.height; ++y)
      for (int x = 0; x < part.width; ++x) {
        // Mirroring reads from the far edge. Example: s.left 0, s.right 4 with mirrorX maps x 0 to
        // source column 3.
        int ix = mirrorX ? s.right - 1 - x : s.left + x, iy = mirrorY ? s.bottom - 1 - y : s.top + y;
        std::uint32_t v = img.At(ix, iy);
        // A monochrome source takes the destination's text colour for 0 and its background for 1.
        if (img.mono) v = v ? bk : text;
        part.At(x, y) = v;
      }
    return part;
  }

  // The brush is synced only when the raster operation reads the pattern.
  void Dib(DcObj& dc, const RECT& d, const Image& part, std::uint32_t rop) {
    if (RopUsesPattern(rop)) SyncBrush(dc, BrushOf(dc));
    SyncClip(dc);
    std::vector<std::uint8_t> dib = PackedDib24(part);
    Begin(EMR_STRETCHDIBITS);
    Rect(Inclusive(d));
    w_.I32(d.left);
    w_.I32(d.top);
    w_.I32(0);
    w_.I32(0);
    w_.I32(part.width);
    w_.I32(part.height);
    // The fixed part of the record is 80 bytes, so the 40-byte header sits at 80 and the pixels at
    // 120. The source rectangle is the whole part; the destination size is d's.
    w_.U32(80);
    w_.U32(40);
    w_.U32(120);
    w_.U32(static_cast<std::uint32_t>(dib.size() - 40));
    w_.U32(0);  // DIB_RGB_COLORS
    w_.U32(rop);
    w_.I32(d.Width());
    w_.I32(d.Height());
    w_.Append(dib);
    End();
    Grow(d);
  }
  // Same test as UsesSource, for the pattern bits. Example: SRCCOPY 0xCC gives (0x0C ^ 0xCC) &
  // 0x0F = 0; PATCOPY 0xF0 gives a non-zero value.
  static bool RopUsesPattern(std::uint32_t rop) {
    std::uint8_t c = static_cast<std::uint8_t>(rop >> 16);
    return ((c >> 4) ^ c) & 0x0F;
  }

  // ---- objects and state ----
  std::uint32_t NewSlot() {
    // The first free slot is reused. Slot i is object index i + 1, so index 0 is never handed out.
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (!slots_[i]) {
        slots_[i] = true;
        return static_cast<std::uint32_t>(i + 1);
      }
    slots_.push_back(true);
    return static_cast<std::uint32_t>(slots_.size());
  }
  // Selects the new object, then deletes the one it replaces (never the stock ones).
  void Replace(std::uint32_t& current, std::uint32_t next) {
    // Selecting first means the deleted object is never the one selected. Freeing its slot lets
    // NewSlot reuse its index.
    Value(EMR_SELECTOBJECT, next);
    if (current && !(current & kStockFlag)) {
      Value(EMR_DELETEOBJECT, current);
      slots_[current - 1] = false;
    }
    current = next;
  }
  void SelectStockPen(int which) {
    std::uint32_t ix = kStockFlag | static_cast<std::uint32_t>(which);
    // Returns early when that stock pen is already selected.
    if (pen_ && penIx_ == ix) return;
    pen_ = LOGPEN{PS_NULL, {0, 0}, 0};
    Replace(penIx_, ix);
  }
  void SyncPen(const DcObj& dc) {
    // The pen width is scaled to device units. A new pen is written only when its style, width or
    // colour differs from the last one written.
    SyncRop2(dc.st.rop2);
    LOGPEN lp = PenOf(dc).lp;
    if (lp.lopnStyle == PS_NULL) return SelectStockPen(NULL_PEN);
    lp.lopnWidth.x = ScaleX(dc, lp.lopnWidth.x);
    if (lp.lopnStyle != PS_SOLID && lp.lopnStyle != PS_INSIDEFRAME && lp.lopnWidth.x <= 1) {
      // Dashed 1-pixel pens show the background between dashes when it is opaque.
      SyncBk(dc);
    }
    if (pen_ && penIx_ && !(penIx_ & kStockFlag) && pen_->lopnStyle == lp.lopnStyle &&
        pen_->lopnWidth.x == lp.lopnWidth.x && pen_->lopnColor == lp.lopnColor)
      return;
    std::uint32_t ix = NewSlot();
    Begin(EMR_CREATEPEN);
    w_.U32(ix);
    w_.U32(static_cast<std::uint32_t>(lp.lopnStyle));
    w_.I32(lp.lopnWidth.x);
    w_.I32(0);
    w_.U32(lp.lopnColor & 0xFFFFFF);
    End();
    pen_ = lp;
    Replace(penIx_, ix);
  }
  void SyncBrush(const DcObj& dc, const BrushObj* b) {
    if (!b) return;
    BrushKey key{b->style, b->color, b->hatch, b->pattern.get(), 0, 0};
    // Hatched brushes show the background between hatch lines, so the background mode and colour
    // are synced first.
    if (b->style == BS_HATCHED) SyncBk(dc);
    if (b->style == BS_PATTERN && b->pattern && b->pattern->mono) key.text = dc.st.textColor, key.bk = dc.st.bkColor;
    if (brush_ && *brush_ == key) return;
    if (b->style == BS_NULL) {
      brush_ = key;
      Replace(brushIx_, kStockFlag | NULL_BRUSH);
      return;
    }
    std::uint32_t ix = NewSlot();
    if (b->style == BS_PATTERN && b->pattern) {
      // Monochrome patterns are resolved here: 1 becomes the background colour and 0 the text
      // colour, matching Crop. The brush is then written as a 24-bit DIB.
      Image pat = *b->pattern;
      if (pat.mono)
        for (auto& v : pat.px) v = v ? ToPixel(dc.st.bkColor) : ToPixel(dc.st.textColor);
      pat.mono = false;
      std::vector<std::uint8_t> dib = PackedDib24(pat);
      Begin(EMR_CREATEDIBPATTERNBRUSHPT);
      w_.U32(ix);
      w_.U32(0);
      // The fixed part is 32 bytes, so the 40-byte header sits at 32 and the pixels at 72.
      w_.U32(32);
      w_.U32(40);
      w_.U32(72);
      w_.U32(static_cast<std::uint32_t>(dib.size() - 40));
      w_.Append(dib);
      End();
    } else {
      Begin(EMR_CREATEBRUSHINDIRECT);
      w_.U32(ix);
      w_.U32(static_cast<std::uint32_t>(b->style));
      w_.U32(b->color & 0xFFFFFF);
      w_.U32(static_cast<std::uint32_t>(b->hatch));
      End();
    }
    brush_ = key;
    Replace(brushIx_, ix);
  }
  void SyncFont(const DcObj& dc) {
    const LOGFONT& lf = FontOf(dc).lf;
    // A new font is written only when the whole LOGFONT differs from the last one written.
    if (font_ && *font_ == lf) return;
    std::uint32_t ix = NewSlot();
    Begin(EMR_EXTCREATEFONTINDIRECTW);
    w_.U32(ix);
    for (int v : {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight}) w_.I32(v);
    for (std::uint8_t v : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision,
                           lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily})
      w_.U8(v);
    std::u16string face = Cp949ToUtf16(lf.lfFaceName);
    // The face is cut to LF_FACESIZE - 1 characters and zero-filled to LF_FACESIZE, so it always
    // ends in a zero. The record is then zero-padded to kFontRecordSize.
    face.resize(std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
    face.resize(LF_FACESIZE, u'\0');
    for (char16_t c : face) w_.U16(c);
    while (w_.bytes.size() - recordStart_ < kFontRecordSize) w_.U8(0);
    End();
    font_ = lf;
    Replace(fontIx_, ix);
  }
  void SyncRop2(int rop2) {
    // This and the following Sync methods write a value only when it differs from the shadow
    // field, which starts at the playback defaults.
    if (rop2_ != rop2) Value(EMR_SETROP2, static_cast<std::uint32_t>(rop2_ = rop2));
  }
  void SyncBk(const DcObj& dc) {
    if (bkMode_ != dc.st.bkMode) Value(EMR_SETBKMODE, static_cast<std::uint32_t>(bkMode_ = dc.st.bkMode));
    if (bkColor_ != dc.st.bkColor) Value(EMR_SETBKCOLOR, bkColor_ = dc.st.bkColor);
  }
  void SyncText(const DcObj& dc) {
    SyncBk(dc);
    if (textColor_ != dc.st.textColor) Value(EMR_SETTEXTCOLOR, textColor_ = dc.st.textColor);
    unsigned align = dc.st.textAlign & ~TA_UPDATECP;  // the position is written resolved
    if (align_ != align) Value(EMR_SETTEXTALIGN, align_ = align);
  }
  void SyncStretch(const DcObj& dc) {
    if (stretch_ != dc.st.stretchMode)
      Value(EMR_SETSTRETCHBLTMODE, static_cast<std::uint32_t>(stretch_ = dc.st.stretchMode));
  }
  void SyncClip(const DcObj& dc) {
    // Nothing is written when the context and the last record are both unclipped, or both clipped
    // to the same area.
    if (clip_ == dc.st.clip.has_value() && (!clip_ || clipArea_.SameArea(*dc.st.clip))) return;
    clip_ = dc.st.clip.has_value();
    Begin(EMR_EXTSELECTCLIPRGN);
    if (!clip_) {
      // A zero-length region with RGN_COPY removes the clip.
      w_.U32(0);
      w_.U32(RGN_COPY);
    } else {
      clipArea_ = *dc.st.clip;
      const auto& rects = clipArea_.Rects();
      std::uint32_t n = static_cast<std::uint32_t>(rects.size());
      // The region data is a 32-byte header (size 32, type 1, count, bytes of rectangles, bounding
      // box) followed by 16 bytes per rectangle.
      w_.U32(32 + 16 * n);
      w_.U32(RGN_COPY);
      w_.U32(32);
      w_.U32(1);
      w_.U32(n);
      w_.U32(16 * n);
      RECT box = clipArea_.Box();
      Rect(box);
      for (const RECT& r : rects) Rect(r);
    }
    End();
  }

  // path_ is the file to write on close, and device_ and mm_ feed the header. w_ holds every
  // record except the header.
  std::string path_;
  SIZE device_, mm_;
  Writer w_;
  std::size_t recordStart_ = 0;
  std::uint32_t records_ = 0;
  RECT bounds_{};
  bool any_ = false;
  std::vector<bool> slots_;
  std::optional<LOGPEN> pen_;
  std::optional<BrushKey> brush_;
  std::optional<LOGFONT> font_;
  // Object indices currently selected, with 0 before any has been written; stock objects carry
  // kStockFlag.
  std::uint32_t penIx_ = 0, brushIx_ = 0, fontIx_ = 0;
  // What a new playback context starts with, as every reader assumes.
  int rop2_ = R2_COPYPEN, bkMode_ = OPAQUE, stretch_ = BLACKONWHITE;
  COLORREF textColor_ = RGB(0, 0, 0), bkColor_ = RGB(255, 255, 255);
  unsigned align_ = 0;
  bool clip_ = false;
  Region clipArea_;
};

}  // namespace

HDC CreateEnhMetaFile(HDC ref, std::string_view cp949Path) {
  // The defaults are used without a reference context, or when it reports a non-positive size; in
  // that case the DPI is still taken from it. A handle that is not a device context gives 0.
  SIZE device{1280, 1024}, mm{339, 271};
  int dpiX = 96, dpiY = 96;
  if (ref) {
    if (!Get<DcObj>(ref)) return 0;
    device = SIZE{GetDeviceCaps(ref, HORZRES), GetDeviceCaps(ref, VERTRES)};
    mm = SIZE{GetDeviceCaps(ref, HORZSIZE), GetDeviceCaps(ref, VERTSIZE)};
    dpiX = GetDeviceCaps(ref, LOGPIXELSX);
    dpiY = GetDeviceCaps(ref, LOGPIXELSY);
    if (device.cx <= 0 || device.cy <= 0 || mm.cx <= 0 || mm.cy <= 0) device = {1280, 1024}, mm = {339, 271};
  }
  DcObj dc;
  dc.driver = std::make_shared<Recorder>(std::string(cp949Path), device, mm);
  // The visible region spans ±kFar, so drawing is never clipped by a surface edge.
  dc.visible = Region(RECT{-kFar, -kFar, kFar, kFar});
  dc.deviceSize = device;
  dc.dpiX = dpiX;
  dc.dpiY = dpiY;
  dc.widthMm = mm.cx;
  dc.heightMm = mm.cy;
  SelectDefaults(dc.st);
  return HandleFrom<HDC>(Add(OBJ_DC, std::move(dc)));
}

HENHMETAFILE CloseEnhMetaFile(HDC h) {
  DcObj* dc = Get<DcObj>(h);
  auto* rec = dc ? dynamic_cast<Recorder*>(dc->driver.get()) : nullptr;
  if (!rec) return 0;
  // The path is copied before DeleteDC, since the recorder is owned by the context. An empty path
  // writes no file.
  std::vector<std::uint8_t> bytes = rec->Finish();
  std::string path = rec->Path();
  DeleteDC(h);
  if (!path.empty() && !WriteWholeFile(path, bytes)) return 0;
  // A failed write gives 0. Otherwise the recorded bytes are parsed again into a new metafile
  // handle.
  return SetEnhMetaFileBits(bytes);
}

}  // namespace kv::gdi
