// Fonts and text: LOGFONT to pango (with the face map), the fake-metrics test face, metrics and extents,
// TextOut, ExtTextOut and DrawText. Texts arrive as CP949 and are converted to UTF-8 only here, at the edge.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/gdi/driver.h"
#include "platform/gdi/internal.h"
#include "platform/sys/cp949.h"

namespace kv::gdi {
using namespace detail;

namespace {

bool IsFake(const LOGFONT& lf) { return lf.lfFaceName == kFakeFace; }

// Character height (em) in pixels asked by a LOGFONT height: negative is the em size, positive the cell
// height (ascent + descent), 0 the default.
struct Metrics {
  int ascent = 0, descent = 0, aveWidth = 0, maxWidth = 0;
  double emPx = 0, xScale = 1;
};

// ---- pango ----

PangoContext* Context() {
  static PangoContext* ctx = [] {
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* c = pango_font_map_create_context(map);
    g_object_unref(map);  // the context keeps it
    cairo_font_options_t* opt = cairo_font_options_create();
    cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(c, opt);
    cairo_font_options_destroy(opt);
    pango_cairo_context_set_resolution(c, 96);
    return c;
  }();
  return ctx;
}

PangoFontDescription* Describe(const LOGFONT& lf, double emPx) {
  PangoFontDescription* d = pango_font_description_new();
  std::string family = MapFaceName(sys::Cp949ToUtf8(lf.lfFaceName), lf.lfPitchAndFamily);
  pango_font_description_set_family(d, family.c_str());
  pango_font_description_set_weight(d, lf.lfWeight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(d, emPx * PANGO_SCALE);
  return d;
}

struct PangoMetrics {
  double ascent, descent, ave;
};
PangoMetrics RawMetrics(const LOGFONT& lf, double emPx) {
  PangoFontDescription* d = Describe(lf, emPx);
  PangoFontMetrics* m = pango_context_get_metrics(Context(), d, pango_language_from_string("ko"));
  PangoMetrics r{pango_font_metrics_get_ascent(m) / double(PANGO_SCALE),
                 pango_font_metrics_get_descent(m) / double(PANGO_SCALE),
                 pango_font_metrics_get_approximate_char_width(m) / double(PANGO_SCALE)};
  pango_font_metrics_unref(m);
  pango_font_description_free(d);
  return r;
}

std::string CacheKey(const LOGFONT& lf) {
  return lf.lfFaceName + '|' + std::to_string(lf.lfHeight) + '|' + std::to_string(lf.lfWidth) + '|' +
         std::to_string(lf.lfWeight) + '|' + std::to_string(lf.lfItalic) + '|' + std::to_string(lf.lfPitchAndFamily);
}

Metrics MetricsOf(const LOGFONT& lf) {
  static std::map<std::string, Metrics> cache;
  std::string key = CacheKey(lf);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  Metrics m;
  // Heights beyond a few thousand pixels mean nothing on a page or a screen; bounding them keeps a wild
  // LOGFONT from asking for gigantic pictures.
  constexpr int kMaxFontPx = 4096;
  int h = lf.lfHeight == 0 ? -13 : std::clamp(lf.lfHeight, -kMaxFontPx, kMaxFontPx);
  if (IsFake(lf)) {
    int cell = std::abs(h);
    m.ascent = cell * 4 / 5;
    m.descent = cell - m.ascent;
    m.aveWidth = lf.lfWidth > 0 ? std::min(lf.lfWidth, kMaxFontPx) : std::max(1, cell / 2);
    m.maxWidth = 2 * m.aveWidth;
    m.emPx = cell;
  } else {
    double em = std::abs(h);
    if (h > 0) {
      PangoMetrics probe = RawMetrics(lf, 100);
      double cell = probe.ascent + probe.descent;
      if (cell > 0) em = h * 100 / cell;
    }
    PangoMetrics pm = RawMetrics(lf, em);
    m.emPx = em;
    m.ascent = static_cast<int>(std::ceil(pm.ascent));
    m.descent = static_cast<int>(std::ceil(pm.descent));
    m.aveWidth = std::max(1, static_cast<int>(pm.ave + 0.5));
    if (lf.lfWidth > 0) {
      m.xScale = double(std::min(lf.lfWidth, kMaxFontPx)) / m.aveWidth;
      m.aveWidth = std::min(lf.lfWidth, kMaxFontPx);
    }
    m.maxWidth = 2 * m.aveWidth;
  }
  cache.emplace(key, m);
  return m;
}

// The metrics of a font object: its LOGFONT's, drawn its stretch times as wide.
Metrics MetricsOf(const FontObj& f) {
  Metrics m = MetricsOf(f.lf);
  if (f.stretch != 1.0) {
    m.xScale *= f.stretch;
    m.aveWidth = std::max(1, static_cast<int>(m.aveWidth * f.stretch + 0.5));
    m.maxWidth = 2 * m.aveWidth;
  }
  return m;
}

// A text as an alpha mask one line high, with its advance.
struct Mask {
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
};

// The test face's picture: a box per character cell, or the part `area` of it (in the picture's own
// coordinates) when given, so that a text far larger than what shows costs no more than what shows.
Mask FakeMask(const LOGFONT& lf, const Metrics& m, std::string_view text, const RECT* area = nullptr) {
  Mask k;
  const RECT whole{0, 0, static_cast<int>(text.size()) * m.aveWidth, m.ascent + m.descent};
  const RECT part = area ? Intersect(*area, whole) : whole;
  if (part.Empty()) return k;
  k.width = part.Width();
  k.height = part.Height();
  k.alpha.assign(static_cast<std::size_t>(k.width) * k.height, 0);
  auto box = [&](int x0, int x1, int y0, int y1) {
    for (int y = std::max(part.top, y0); y < std::min(part.bottom, y1); ++y)
      for (int x = std::max(part.left, x0); x < std::min(part.right, x1); ++x)
        k.alpha[static_cast<std::size_t>(y - part.top) * k.width + (x - part.left)] = 255;
  };
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int cells = (sys::IsCp949LeadByte(c) && i + 1 < text.size()) ? 2 : 1;
    int x = static_cast<int>(i) * m.aveWidth;
    if (c > ' ' && x < part.right && x + cells * m.aveWidth > part.left) box(x, x + cells * m.aveWidth - 1, 1, m.ascent);
    i += cells;
  }
  if (lf.lfUnderline) box(0, whole.right, m.ascent, m.ascent + 1);
  if (lf.lfStrikeOut) box(0, whole.right, m.ascent / 2, m.ascent / 2 + 1);
  return k;
}

PangoLayout* MakeLayout(const LOGFONT& lf, const Metrics& m, const std::string& utf8) {
  PangoLayout* layout = pango_layout_new(Context());
  PangoFontDescription* d = Describe(lf, m.emPx);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  PangoAttrList* attrs = pango_attr_list_new();
  if (lf.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (lf.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  return layout;
}

// Laying a text out with pango dominates the drawing of a window full of controls, and a window draws the
// same labels and values again on every paint: the widths and the pictures of texts drawn lately are kept,
// by font and text, the least recently used going first once the pictures pass a few megabytes. What is
// kept is exactly what would be made again, so a kept picture draws the same pixels.
class TextCache {
 public:
  static TextCache& Get() {
    static TextCache c;
    return c;
  }
  static std::string Key(const LOGFONT& lf, const Metrics& m, std::string_view text) {
    std::string k = CacheKey(lf);
    k += '|';
    k += std::to_string(m.xScale);
    k += '|';
    k += lf.lfUnderline ? 'u' : '-';
    k += lf.lfStrikeOut ? 's' : '-';
    k += '|';
    k.append(text);
    return k;
  }
  const int* Width(const std::string& key) {
    auto it = widths_.find(key);
    if (it == widths_.end()) return nullptr;
    widthOrder_.splice(widthOrder_.begin(), widthOrder_, it->second.at);
    return &it->second.width;
  }
  void KeepWidth(const std::string& key, int width) {
    if (widths_.size() >= kMaxWidths) {
      widths_.erase(widthOrder_.back());
      widthOrder_.pop_back();
    }
    widthOrder_.push_front(key);
    widths_[key] = WidthEntry{width, widthOrder_.begin()};
  }
  std::shared_ptr<const Mask> Picture(const std::string& key) {
    auto it = masks_.find(key);
    if (it == masks_.end()) return nullptr;
    maskOrder_.splice(maskOrder_.begin(), maskOrder_, it->second.at);
    return it->second.mask;
  }
  void KeepPicture(const std::string& key, std::shared_ptr<const Mask> mask) {
    std::size_t bytes = mask->alpha.size() + key.size();
    if (bytes > kMaxMaskBytes / 16) return;  // a huge text is drawn once, not kept
    while (!maskOrder_.empty() && maskBytes_ + bytes > kMaxMaskBytes) {
      auto last = masks_.find(maskOrder_.back());
      maskBytes_ -= last->second.mask->alpha.size() + last->first.size();
      masks_.erase(last);
      maskOrder_.pop_back();
    }
    maskOrder_.push_front(key);
    maskBytes_ += bytes;
    masks_[key] = MaskEntry{std::move(mask), maskOrder_.begin()};
  }
  void Clear() {
    widths_.clear();
    widthOrder_.clear();
    masks_.clear();
    maskOrder_.clear();
    maskBytes_ = 0;
  }

 private:
  static constexpr std::size_t kMaxWidths = 16384;
  static constexpr std::size_t kMaxMaskBytes = 8u << 20;
  struct WidthEntry {
    int width;
    std::list<std::string>::iterator at;
  };
  struct MaskEntry {
    std::shared_ptr<const Mask> mask;
    std::list<std::string>::iterator at;
  };
  std::unordered_map<std::string, WidthEntry> widths_;
  std::list<std::string> widthOrder_;
  std::unordered_map<std::string, MaskEntry> masks_;
  std::list<std::string> maskOrder_;
  std::size_t maskBytes_ = 0;
};

int RealWidth(const LOGFONT& lf, const Metrics& m, std::string_view text) {
  if (text.empty()) return 0;
  std::string key = TextCache::Key(lf, m, text);
  if (const int* kept = TextCache::Get().Width(key)) return *kept;
  PangoLayout* layout = MakeLayout(lf, m, sys::Cp949ToUtf8(text));
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  int width = static_cast<int>(logical.width * m.xScale + 0.5);
  TextCache::Get().KeepWidth(key, width);
  return width;
}

// A text's picture, or the part `area` of it (in the picture's own coordinates) when given.
Mask RealMask(const LOGFONT& lf, const Metrics& m, std::string_view text, const RECT* area = nullptr) {
  Mask k;
  const RECT whole{0, 0, RealWidth(lf, m, text), m.ascent + m.descent};
  const RECT part = area ? Intersect(*area, whole) : whole;
  if (part.Empty()) return k;
  k.width = part.Width();
  k.height = part.Height();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, k.width, k.height);
  cairo_t* cr = cairo_create(s);
  PangoLayout* layout = MakeLayout(lf, m, sys::Cp949ToUtf8(text));
  double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
  cairo_translate(cr, -part.left, -part.top);
  cairo_scale(cr, m.xScale, 1.0);
  cairo_move_to(cr, 0, m.ascent - baseline);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || !data) {
    // A text too large for any surface (a damaged metafile's font height): nothing is drawn.
    cairo_surface_destroy(s);
    k.width = k.height = 0;
    return k;
  }
  k.alpha.resize(static_cast<std::size_t>(k.width) * k.height);
  for (int y = 0; y < k.height; ++y)
    for (int x = 0; x < k.width; ++x) k.alpha[y * k.width + x] = data[y * stride + x];
  cairo_surface_destroy(s);
  return k;
}

int TextWidth(const LOGFONT& lf, const Metrics& m, std::string_view text) {
  return IsFake(lf) ? static_cast<int>(text.size()) * m.aveWidth : RealWidth(lf, m, text);
}

std::shared_ptr<const Mask> MakeMask(const LOGFONT& lf, const Metrics& m, std::string_view text) {
  if (IsFake(lf)) return std::make_shared<const Mask>(FakeMask(lf, m, text));
  std::string key = TextCache::Key(lf, m, text);
  if (std::shared_ptr<const Mask> kept = TextCache::Get().Picture(key)) return kept;
  auto made = std::make_shared<const Mask>(RealMask(lf, m, text));
  TextCache::Get().KeepPicture(key, made);
  return made;
}

// Quarter turns of an escapement (tenths of a degree, counter-clockwise); other angles round to the nearest.
int QuarterTurns(int escapement) {
  int e = ((escapement % 3600) + 3600) % 3600;
  return ((e + 450) / 900) % 4;
}

Mask Rotate(const Mask& in, int turns) {
  Mask out = in;
  for (int t = 0; t < turns; ++t) {
    Mask r;
    r.width = out.height;
    r.height = out.width;
    r.alpha.assign(out.alpha.size(), 0);
    // A quarter turn counter-clockwise: (x, y) -> (y, W - 1 - x).
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) r.alpha[(out.width - 1 - x) * r.width + y] = out.alpha[y * out.width + x];
    out = std::move(r);
  }
  return out;
}

// Texts whose whole picture is at most this many pixels are laid out whole (and kept for the next paint);
// larger ones only as far as they show.
constexpr long long kWholeTextPixels = 1LL << 20;

// Where pixel p of a picture w x h lies once the picture is turned a quarter counter-clockwise `turns`
// times, as Rotate turns it.
POINT TurnPoint(POINT p, int w, int h, int turns) {
  for (int t = 0; t < turns; ++t) {
    p = POINT{p.y, w - 1 - p.x};
    std::swap(w, h);
  }
  return p;
}

// Draws a mask at (left, top) in target coordinates in the text colour, within clip.
void Composite(DcObj& dc, const Mask& k, int left, int top, const Region& clip) {
  Image& img = *dc.target;
  std::uint32_t color = ToPixel(dc.st.textColor);
  if (img.mono) color = MonoFromColor(color);
  RECT box = clip.Box();
  for (int y = 0; y < k.height; ++y)
    for (int x = 0; x < k.width; ++x) {
      std::uint8_t a = k.alpha[y * k.width + x];
      int tx = left + x, ty = top + y;
      if (!a || !box.Contains(tx, ty) || !clip.Contains(tx, ty)) continue;
      std::uint32_t& d = img.At(tx, ty);
      if (img.mono) {
        if (a >= 128) d = color;
        continue;
      }
      if (a == 255) {
        d = color;
        continue;
      }
      std::uint32_t out = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        int c = (color >> shift) & 0xFF, o = (d >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>((c * a + o * (255 - a) + 127) / 255) << shift;
      }
      d = out;
    }
}

DcObj* TextDc(HDC h) { return Get<DcObj>(h); }

// The box a text of this size occupies when drawn at (x, y) with the context's alignment, in target
// coordinates, before rotation: left, top of the unrotated text.
POINT AlignedOrigin(const DcObj& dc, POINT dev, int width, const Metrics& m) {
  unsigned a = dc.st.textAlign;
  int left = dev.x, top = dev.y;
  if ((a & TA_CENTER) == TA_CENTER) left -= width / 2;
  else if (a & TA_RIGHT) left -= width;
  if ((a & TA_BASELINE) == TA_BASELINE) top -= m.ascent;
  else if (a & TA_BOTTOM) top -= m.ascent + m.descent;
  return {left, top};
}


}  // namespace

bool detail::RasterTextRun(DcObj& dc, int x, int y, unsigned options, const RECT* rect, std::string_view text) {
  if (!dc.target) return false;
  const LOGFONT& lf = FontOf(dc).lf;
  Metrics m = MetricsOf(FontOf(dc));
  Region clip = EffectiveClip(dc);
  if (rect) {
    POINT a = ToDevice(dc, {rect->left, rect->top}), b = ToDevice(dc, {rect->right, rect->bottom});
    RECT r{a.x, a.y, b.x, b.y};
    if (options & ETO_OPAQUE) {
      BrushObj bk{BS_SOLID, dc.st.bkColor, 0, nullptr};
      FillRegionWithBrush(dc, Region(r), &bk, R2_COPYPEN);
    }
    if (options & ETO_CLIPPED) clip.Intersect(r);
  }
  bool updateCp = dc.st.textAlign & TA_UPDATECP;
  POINT logical = updateCp ? dc.st.current : POINT{x, y};
  int width = TextWidth(lf, m, text);
  if (updateCp) dc.st.current.x += width;
  if (text.empty()) return true;
  // A text whose picture would be absurdly large (a wild font size) draws nothing rather than exhaust memory.
  if (static_cast<long long>(width) * (m.ascent + m.descent) > kMaxBitmapPixels) return true;
  const int w = width, h = m.ascent + m.descent;
  POINT dev = ToDevice(dc, logical);
  POINT origin = AlignedOrigin(dc, dev, w, m);
  int turns = QuarterTurns(lf.lfEscapement);
  long long left = origin.x, top = origin.y;
  if (turns) {
    // Rotation about the reference point.
    long long dx = origin.x - dev.x, dy = origin.y - dev.y;
    switch (turns) {
      case 1: left = dev.x + dy; top = dev.y - dx - w; break;
      case 2: left = dev.x - dx - w; top = dev.y - dy - h; break;
      default: left = dev.x - dy - h; top = dev.y + dx; break;
    }
  }
  const int shownW = turns % 2 ? h : w, shownH = turns % 2 ? w : h;
  auto inRange = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30)); };
  const RECT whole{inRange(left), inRange(top), inRange(left + shownW), inRange(top + shownH)};
  if (dc.st.bkMode == OPAQUE) {
    BrushObj bk{BS_SOLID, dc.st.bkColor, 0, nullptr};
    Region area(whole);
    area.Intersect(clip);
    FillRegionWithBrush(dc, area, &bk, R2_COPYPEN);
  }
  // Only the part of the text that can show is laid out: a text of a wild size or far off the page costs
  // what the page shows of it, not what it would cover.
  const RECT seen = Intersect(whole, clip.Box());
  if (seen.Empty()) return true;
  if (static_cast<long long>(w) * h <= kWholeTextPixels) {
    std::shared_ptr<const Mask> picture = MakeMask(lf, m, text);
    const Mask* shown = picture.get();
    Mask turned;
    if (turns) {
      turned = Rotate(*shown, turns);
      shown = &turned;
    }
    Composite(dc, *shown, whole.left, whole.top, clip);
    return true;
  }
  // The part seen, in the unturned picture's coordinates: its corners turned back.
  const int partTurns = (4 - turns) % 4;
  const POINT c0 = TurnPoint({seen.left - whole.left, seen.top - whole.top}, shownW, shownH, partTurns);
  const POINT c1 = TurnPoint({seen.right - 1 - whole.left, seen.bottom - 1 - whole.top}, shownW, shownH, partTurns);
  const RECT part{std::min(c0.x, c1.x), std::min(c0.y, c1.y), std::max(c0.x, c1.x) + 1, std::max(c0.y, c1.y) + 1};
  Mask k = IsFake(lf) ? FakeMask(lf, m, text, &part) : RealMask(lf, m, text, &part);
  if (turns) k = Rotate(k, turns);
  Composite(dc, k, seen.left, seen.top, clip);
  return true;
}

int detail::TextAdvance(const DcObj& dc, std::string_view text) {
  const LOGFONT& lf = FontOf(dc).lf;
  return TextWidth(lf, MetricsOf(FontOf(dc)), text);
}

HFONT detail::StretchedFont(const FontObj& font, double stretch) {
  FontObj f = font;
  // To the thousandth below: a text fitted to a width never passes it, and pictures drawn at nearly the same
  // size share their kept layouts.
  f.stretch = std::max(0.001, std::floor(font.stretch * stretch * 1000) / 1000);
  return HandleFrom<HFONT>(Add(OBJ_FONT, f));
}

void detail::FontCell(const LOGFONT& lf, int& ascent, int& descent) {
  Metrics m = MetricsOf(lf);
  ascent = m.ascent;
  descent = m.descent;
}

POINT detail::TextTopLeft(const DcObj& dc, POINT dev, int width, int ascent, int descent) {
  Metrics m;
  m.ascent = ascent;
  m.descent = descent;
  return AlignedOrigin(dc, dev, width, m);
}

void detail::VectorTextRun(cairo_t* cr, const DcObj& dc, POINT reference, POINT topLeft, std::string_view text) {
  const LOGFONT& lf = FontOf(dc).lf;
  Metrics m = MetricsOf(FontOf(dc));
  int turns = QuarterTurns(lf.lfEscapement);
  cairo_save(cr);
  cairo_translate(cr, reference.x, reference.y);
  cairo_rotate(cr, -turns * M_PI / 2);
  cairo_translate(cr, topLeft.x - reference.x, topLeft.y - reference.y);
  COLORREF c = dc.st.textColor;
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  if (IsFake(lf)) {
    // Only the part inside the page's clip: a text of a wild size costs what shows of it.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    auto at = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
    const RECT seen{at(std::floor(x1)), at(std::floor(y1)), at(std::ceil(x2)), at(std::ceil(y2))};
    Mask k = FakeMask(lf, m, text, &seen);
    const RECT part = Intersect(seen, RECT{0, 0, static_cast<int>(text.size()) * m.aveWidth, m.ascent + m.descent});
    for (int y = 0; y < k.height; ++y)
      for (int x = 0; x < k.width; ++x)
        if (k.alpha[y * k.width + x]) cairo_rectangle(cr, part.left + x, part.top + y, 1, 1);
    cairo_fill(cr);
  } else {
    PangoLayout* layout = MakeLayout(lf, m, sys::Cp949ToUtf8(text));
    double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
    cairo_scale(cr, m.xScale, 1.0);
    cairo_move_to(cr, 0, m.ascent - baseline);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
  }
  cairo_restore(cr);
}

void ForgetTextLayouts() { TextCache::Get().Clear(); }

std::string MapFaceName(std::string_view face, int pitchAndFamily) {
  struct Alias {
    const char* windows;
    const char* installed;
  };
  // Korean names compared exactly, Latin ones without regard to case.
  static const Alias aliases[] = {
      {"굴림체", "NanumGothicCoding"}, {"돋움체", "NanumGothicCoding"}, {"굴림", "NanumGothic"},
      {"돋움", "NanumGothic"},         {"바탕", "NanumMyeongjo"},       {"바탕체", "NanumGothicCoding"},
      {"궁서", "NanumMyeongjo"},       {"궁서체", "NanumGothicCoding"}, {"맑은 고딕", "NanumGothic"},
      {"ARIAL", "Liberation Sans"},    {"MS SANS SERIF", "Liberation Sans"}, {"SYSTEM", "NanumGothic"},
      {"TIMES NEW ROMAN", "Liberation Serif"}, {"TIMES", "Liberation Serif"}, {"타임스", "Liberation Serif"},
      {"COURIER NEW", "Liberation Mono"}, {"COURIER", "Liberation Mono"}, {"커리어", "Liberation Mono"},
      {"FIXEDSYS", "NanumGothicCoding"}, {"TERMINAL", "NanumGothicCoding"},
  };
  std::string up = kv::sys::UpperLatin(face);
  for (const Alias& a : aliases)
    if (up == a.windows) return a.installed;
  if (!face.empty()) return std::string(face);  // an installed face, or fontconfig's nearest
  return (pitchAndFamily & 3) == FIXED_PITCH ? "NanumGothicCoding" : "NanumGothic";
}

HFONT CreateFontIndirect(const LOGFONT& lf) {
  LOGFONT copy = lf;
  // The face field holds at most 31 bytes; never cut a double-byte character in two.
  if (copy.lfFaceName.size() > LF_FACESIZE - 1) {
    std::size_t n = 0;
    while (n < copy.lfFaceName.size()) {
      std::size_t step = sys::IsCp949LeadByte(static_cast<unsigned char>(copy.lfFaceName[n])) ? 2 : 1;
      if (n + step > LF_FACESIZE - 1) break;
      n += step;
    }
    copy.lfFaceName.resize(n);
  }
  return HandleFrom<HFONT>(Add(OBJ_FONT, FontObj{copy}));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic, bool underline,
                 bool strikeOut, int charSet, int outPrecision, int clipPrecision, int quality, int pitchAndFamily,
                 std::string_view face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = static_cast<std::uint8_t>(charSet);
  lf.lfOutPrecision = static_cast<std::uint8_t>(outPrecision);
  lf.lfClipPrecision = static_cast<std::uint8_t>(clipPrecision);
  lf.lfQuality = static_cast<std::uint8_t>(quality);
  lf.lfPitchAndFamily = static_cast<std::uint8_t>(pitchAndFamily);
  lf.lfFaceName = std::string(face);
  return CreateFontIndirect(lf);
}

bool GetTextMetrics(HDC h, TEXTMETRIC& tm) {
  DcObj* dc = TextDc(h);
  if (!dc) return false;
  const LOGFONT& lf = FontOf(*dc).lf;
  Metrics m = MetricsOf(FontOf(*dc));
  tm = TEXTMETRIC{};
  tm.tmAscent = m.ascent;
  tm.tmDescent = m.descent;
  tm.tmHeight = m.ascent + m.descent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - static_cast<int>(m.emPx + 0.5));
  tm.tmAveCharWidth = m.aveWidth;
  tm.tmMaxCharWidth = m.maxWidth;
  tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  tm.tmItalic = lf.lfItalic;
  tm.tmUnderlined = lf.lfUnderline;
  tm.tmStruckOut = lf.lfStrikeOut;
  tm.tmCharSet = lf.lfCharSet;
  // Windows' quirk: the low bit is set for a *variable* pitch font.
  bool fixed = IsFake(lf) || (lf.lfPitchAndFamily & 3) == FIXED_PITCH;
  tm.tmPitchAndFamily = static_cast<std::uint8_t>((lf.lfPitchAndFamily & 0xF0) | (fixed ? 0 : 1));
  return true;
}

bool GetTextExtentPoint32(HDC h, std::string_view text, SIZE& out) {
  DcObj* dc = TextDc(h);
  if (!dc) return false;
  const LOGFONT& lf = FontOf(*dc).lf;
  Metrics m = MetricsOf(FontOf(*dc));
  out = SIZE{TextWidth(lf, m, text), m.ascent + m.descent};
  return true;
}

bool TextOut(HDC h, int x, int y, std::string_view text) {
  DcObj* dc = TextDc(h);
  return dc && dc->driver->TextRun(*dc, x, y, 0, nullptr, text);
}

bool ExtTextOut(HDC h, int x, int y, unsigned options, const RECT* rect, std::string_view text) {
  DcObj* dc = TextDc(h);
  return dc && dc->driver->TextRun(*dc, x, y, options, rect, text);
}

namespace {

struct Line {
  std::string text;
  int prefixAt = -1;  // byte index of the character to underline, -1 none
};

// Splits a text into the lines DrawText draws, with '&' prefixes taken out.
std::vector<Line> LayoutLines(DcObj& dc, std::string_view text, unsigned fmt, int maxWidth) {
  std::vector<Line> lines(1);
  const LOGFONT& lf = FontOf(dc).lf;
  Metrics m = MetricsOf(FontOf(dc));
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (fmt & DT_SINGLELINE) continue;
      lines.emplace_back();
      continue;
    }
    if (c == '&' && !(fmt & DT_NOPREFIX)) {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        lines.back().text += '&';
        ++i;
      } else if (i + 1 < text.size()) {
        lines.back().prefixAt = static_cast<int>(lines.back().text.size());
      }
      continue;
    }
    if (c == '\t' && (fmt & DT_EXPANDTABS)) {
      std::size_t col = lines.back().text.size();
      lines.back().text.append(8 - col % 8, ' ');
      continue;
    }
    lines.back().text += c;
    if (sys::IsCp949LeadByte(static_cast<unsigned char>(c)) && i + 1 < text.size()) lines.back().text += text[++i];
  }
  if (!(fmt & DT_WORDBREAK) || (fmt & DT_SINGLELINE)) return lines;
  // Word breaking at blanks, keeping a word longer than the line whole.
  std::vector<Line> out;
  for (const Line& l : lines) {
    std::string cur;
    std::size_t pos = 0;
    int prefix = l.prefixAt;
    Line acc;
    while (pos <= l.text.size()) {
      std::size_t sp = l.text.find(' ', pos);
      if (sp == std::string::npos) sp = l.text.size();
      std::string word = l.text.substr(pos, sp - pos);
      std::string trial = acc.text.empty() ? word : acc.text + ' ' + word;
      if (!acc.text.empty() && TextWidth(lf, m, trial) > maxWidth) {
        out.push_back(acc);
        acc = Line{};
        trial = word;
      }
      if (prefix >= static_cast<int>(pos) && prefix < static_cast<int>(sp))
        acc.prefixAt = static_cast<int>(trial.size() - word.size()) + (prefix - static_cast<int>(pos));
      acc.text = trial;
      pos = sp + 1;
    }
    out.push_back(acc);
  }
  return out;
}

}  // namespace

int DrawText(HDC h, std::string_view text, RECT& r, unsigned fmt) {
  DcObj* dc = TextDc(h);
  if (!dc) return 0;
  const LOGFONT& lf = FontOf(*dc).lf;
  Metrics m = MetricsOf(FontOf(*dc));
  int lineHeight = m.ascent + m.descent;
  std::vector<Line> lines = LayoutLines(*dc, text, fmt, r.right - r.left);
  int total = lineHeight * static_cast<int>(lines.size());
  if (fmt & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, TextWidth(lf, m, l.text));
    r.right = r.left + widest;
    r.bottom = r.top + total;
    return total;
  }
  int y = r.top;
  if (fmt & DT_SINGLELINE) {
    if (fmt & DT_BOTTOM) y = r.bottom - lineHeight;
    else if (fmt & DT_VCENTER) y = r.top + (r.bottom - r.top - lineHeight) / 2;
  }
  int firstY = y;
  DcState saved = dc->st;
  dc->st.textAlign = TA_LEFT | TA_TOP;
  if (!(fmt & DT_NOCLIP)) {
    POINT a = ToDevice(*dc, {r.left, r.top}), b = ToDevice(*dc, {r.right, r.bottom});
    Region c = dc->st.clip ? *dc->st.clip : [&] {
      Region all = dc->visible;
      all.Offset(-dc->origin.x, -dc->origin.y);
      return all;
    }();
    c.Intersect(RECT{a.x - dc->origin.x, a.y - dc->origin.y, b.x - dc->origin.x, b.y - dc->origin.y});
    dc->st.clip = c;
  }
  for (const Line& l : lines) {
    int w = TextWidth(lf, m, l.text);
    int x = r.left;
    if (fmt & DT_CENTER) x = r.left + (r.right - r.left - w) / 2;
    else if (fmt & DT_RIGHT) x = r.right - w;
    dc->driver->TextRun(*dc, x, y, 0, nullptr, l.text);
    if (l.prefixAt >= 0 && l.prefixAt < static_cast<int>(l.text.size())) {
      int x0 = x + TextWidth(lf, m, std::string_view(l.text).substr(0, l.prefixAt));
      int len = sys::IsCp949LeadByte(static_cast<unsigned char>(l.text[l.prefixAt])) ? 2 : 1;
      int x1 = x + TextWidth(lf, m, std::string_view(l.text).substr(0, l.prefixAt + len));
      HPEN pen = CreatePen(PS_SOLID, 1, dc->st.textColor);
      HPEN oldPen = dc->st.pen;
      dc->st.pen = pen;
      int rop = dc->st.rop2;
      dc->st.rop2 = R2_COPYPEN;
      POINT cur = dc->st.current;
      MoveToEx(h, x0, y + m.ascent + 1);
      LineTo(h, x1, y + m.ascent + 1);
      dc->st.current = cur;
      dc->st.rop2 = rop;
      dc->st.pen = oldPen;
      DeleteObject(pen);
    }
    y += lineHeight;
  }
  POINT current = dc->st.current;
  dc->st = saved;
  dc->st.current = current;
  if (fmt & (DT_VCENTER | DT_BOTTOM) && (fmt & DT_SINGLELINE)) return firstY - r.top + lineHeight;
  return total;
}

}  // namespace kv::gdi

// fontconfig keeps its configuration and caches for the life of the process and frees nothing at exit; the
// leak checker of sanitizer builds is told so here, next to the only code that reaches fontconfig.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
