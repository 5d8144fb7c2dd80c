// The chart renderer: layout (title, legend, axes with round ticks), then the plot by kind.
#include "results/charts/chart_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "platform/gdi/emf.h"
#include "platform/gdi/image.h"
#include "platform/gdi/printer.h"
#include "platform/ole/xl_chart.h"
#include "common/lang.h"
#include "platform/sys/cp949.h"

namespace kv::charts {

namespace gdi = kv::gdi;
namespace xl = kv::ole::xl;
using gdi::HDC;
using gdi::RECT;
using gdi::RGB;

bool TChartData::Empty() const {
  for (const TSeriesData& s : series)
    for (double v : s.y)
      if (std::isfinite(v)) return false;
  return true;
}

// ---- reading a workbook chart ------------------------------------------------------------------------------

namespace {

// The cells of a range in order (a row range walks its columns, any other its rows).
std::vector<const xl::TCell*> Cells(const xl::TSheet& s, const xl::TArea& a) {
  std::vector<const xl::TCell*> out;
  if (!a.Valid()) return out;
  const bool byRows = a.r2 > a.r1 || a.c2 == a.c1;
  const int n = byRows ? a.r2 - a.r1 + 1 : a.c2 - a.c1 + 1;
  for (int i = 0; i < n; ++i) out.push_back(s.Find(byRows ? a.r1 + i : a.r1, byRows ? a.c1 : a.c1 + i));
  return out;
}

std::string CellText(const xl::TSheet& s, const xl::TArea& a) {
  if (!a.Valid()) return {};
  const xl::TCell* c = s.Find(a.r1, a.c1);
  return c ? kv::sys::Utf8ToCp949(xl::CellText(*c)) : std::string();
}

double CellNum(const xl::TCell* c) {
  return c && c->kind == xl::TCell::Number ? c->num : std::numeric_limits<double>::quiet_NaN();
}

std::vector<double> Numbers(const xl::TSheet& s, const xl::TArea& a) {
  std::vector<double> out;
  for (const xl::TCell* c : Cells(s, a)) out.push_back(CellNum(c));
  return out;
}

// The fixed title a chart template carries, in the interface's language.
std::string TemplateTitle(const std::string& cTitle) {
  static const std::map<std::string, std::string> kKorean = {
      {"Box Plot", "상자 그림"},          {"Means and Error Bars", "평균과 오차 막대"}, {"Error Bar", "오차 막대"},
      {"Mean Line", "평균 선"},           {"Forest Plot", "숲 그림"},                   {"Diagnostic Test", "진단 검사"},
      {"Cumulative Bar", "누적 막대"},    {"Survival Function", "생존 함수"},           {"Hazard Function", "위험 함수"},
      {"Paired Observations", "짝지은 관측값"}, {"Odds Ratio", "오즈비"},             {"Relative Risk", "상대 위험도"},
      {"Histogram", "히스토그램"}};
  const auto it = kKorean.find(cTitle);
  return it == kKorean.end() ? kv::sys::Utf8ToCp949(cTitle) : kv::common::SETLANG(it->second, cTitle);
}

}  // namespace

TChartData RESOLVECHART(const xl::TChart& ch, const xl::TSheet& s) {
  TChartData d;
  d.type = ch.type;
  d.title = ch.titleRef.Valid() ? CellText(s, ch.titleRef) : TemplateTitle(ch.title);
  if (d.title.empty() && !ch.titleRef.Valid()) d.title = TemplateTitle(ch.title);
  d.xTitle = ch.xTitleRef.Valid() ? CellText(s, ch.xTitleRef) : kv::sys::Utf8ToCp949(ch.xTitle);
  d.yTitle = ch.yTitleRef.Valid() ? CellText(s, ch.yTitleRef) : kv::sys::Utf8ToCp949(ch.yTitle);
  d.upDownBars = ch.upDownBars;
  d.highLowLines = ch.highLowLines;
  d.legend = ch.legend;
  d.gap = ch.gap;
  const bool scatter = ch.type == TChartType::Scatter || ch.type == TChartType::ScatterLine;
  bool haveCats = false;
  for (const xl::TChartSeries& cs : ch.series) {
    const xl::TArea val = xl::TrimTrailingEmpty(s, cs.val, {cs.cat});
    if (!val.Valid()) continue;
    TSeriesData sd;
    sd.name = cs.name.Valid() ? CellText(s, cs.name) : kv::sys::Utf8ToCp949(cs.nameText);
    sd.y = Numbers(s, val);
    if (!std::any_of(sd.y.begin(), sd.y.end(), [](double v) { return std::isfinite(v); })) continue;
    xl::TArea cat = cs.cat;
    if (cat.Valid()) {
      // The categories run as long as the values.
      if (cat.r2 > cat.r1 || cat.c2 == cat.c1) cat.r2 = cat.r1 + static_cast<int>(sd.y.size()) - 1;
      else cat.c2 = cat.c1 + static_cast<int>(sd.y.size()) - 1;
    }
    if (scatter) {
      sd.x = cat.Valid() ? Numbers(s, cat) : std::vector<double>{};
      if (sd.x.empty())
        for (size_t i = 0; i < sd.y.size(); ++i) sd.x.push_back(static_cast<double>(i + 1));
    } else if (cat.Valid() && !haveCats) {
      for (const xl::TCell* c : Cells(s, cat)) d.categories.push_back(c ? kv::sys::Utf8ToCp949(xl::CellText(*c)) : "");
      haveCats = true;
    }
    if (cs.errKind == xl::TErrorKind::Custom) {
      auto fit = [&](xl::TArea a) {
        if (!a.Valid()) return std::vector<double>{};
        if (a.r2 > a.r1 || a.c2 == a.c1) a.r2 = a.r1 + static_cast<int>(sd.y.size()) - 1;
        else a.c2 = a.c1 + static_cast<int>(sd.y.size()) - 1;
        return Numbers(s, a);
      };
      sd.plus = fit(cs.plus);
      sd.minus = fit(cs.minus.Valid() ? cs.minus : cs.plus);
    } else if (cs.errKind == xl::TErrorKind::Fixed || cs.errKind == xl::TErrorKind::Percent) {
      for (double v : sd.y) {
        const double e = cs.errKind == xl::TErrorKind::Fixed ? cs.errValue : std::fabs(v) * cs.errValue / 100;
        sd.plus.push_back(e);
        sd.minus.push_back(e);
      }
    }
    sd.marker = cs.marker;
    sd.line = !cs.noLine && ch.type != TChartType::Scatter;
    sd.trend = cs.trend;
    d.series.push_back(std::move(sd));
  }
  if (!scatter) {
    size_t n = d.categories.size();
    for (const TSeriesData& sd : d.series) n = std::max(n, sd.y.size());
    while (d.categories.size() < n) d.categories.push_back(std::to_string(d.categories.size() + 1));
  }
  return d;
}

bool WORKBOOKCHARTS(const std::string& cFile, std::vector<TChartData>& out, std::string& why) {
  auto book = std::make_shared<xl::TBook>();
  if (!xl::ReadBook(cFile, *book, why)) return false;
  return BOOKCHARTS(xl::THeldBook(book), out, why);
}

bool BOOKCHARTS(const xl::THeldBook& book, std::vector<TChartData>& out, std::string& why) {
  if (!book) return true;
  if (!book.Load(why)) return false;
  for (const auto& s : book.Sheets())
    for (const xl::TChart& c : s->charts) {
      TChartData d = RESOLVECHART(c, *s);
      if (!d.series.empty()) out.push_back(std::move(d));
    }
  return true;
}

// ---- drawing ------------------------------------------------------------------------------------------------

namespace {

constexpr gdi::COLORREF kPalette[] = {RGB(0x44, 0x72, 0xC4), RGB(0xED, 0x7D, 0x31), RGB(0xA5, 0xA5, 0xA5),
                                      RGB(0xFF, 0xC0, 0x00), RGB(0x5B, 0x9B, 0xD5), RGB(0x70, 0xAD, 0x47),
                                      RGB(0x26, 0x44, 0x78), RGB(0x9E, 0x48, 0x0E), RGB(0x63, 0x63, 0x63),
                                      RGB(0x99, 0x73, 0x00)};
gdi::COLORREF Colour(size_t i) { return kPalette[i % (sizeof kPalette / sizeof kPalette[0])]; }

// Objects made for one drawing, released when it ends, and the context's selection put back.
class TPainter {
 public:
  gdi::COLORREF ink_ = RGB(0, 0, 0);  // the texts' colour unless one is given
  bool grey_ = false;                 // every colour drawn as its grey (black-and-white printing)
  gdi::COLORREF Ink(gdi::COLORREF c) const {
    if (!grey_) return c;
    const int y = (299 * gdi::GetRValue(c) + 587 * gdi::GetGValue(c) + 114 * gdi::GetBValue(c)) / 1000;
    return RGB(y, y, y);
  }
  TPainter(HDC dc, double unit) : dc_(dc), u_(unit) {
    saved_ = gdi::SaveDC(dc);
    gdi::SetBkMode(dc, gdi::TRANSPARENT);
  }
  ~TPainter() {
    gdi::RestoreDC(dc_, saved_);
    for (gdi::HGDIOBJ o : made_) gdi::DeleteObject(o);
  }
  int U(double v) const { return static_cast<int>(std::lround(v * u_)); }
  // A pen or brush like the one selected is not made again (a scatter's points ask for theirs each time).
  void Pen(gdi::COLORREF c, double width = 1, int style = gdi::PS_SOLID) {
    const std::array<long, 3> key{style, std::max(1, U(width)), static_cast<long>(Ink(c))};
    if (pen_ == key) return;
    gdi::HPEN p = gdi::CreatePen(style, std::max(1, U(width)), Ink(c));
    made_.push_back(gdi::HGDIOBJ(p));
    gdi::SelectObject(dc_, p);
    pen_ = key;
  }
  void NoPen() {
    gdi::SelectObject(dc_, gdi::HPEN(gdi::GetStockObject(gdi::NULL_PEN)));
    pen_.reset();
  }
  void Brush(gdi::COLORREF c) {
    if (brush_ == Ink(c)) return;
    gdi::HBRUSH b = gdi::CreateSolidBrush(Ink(c));
    made_.push_back(gdi::HGDIOBJ(b));
    gdi::SelectObject(dc_, b);
    brush_ = Ink(c);
  }
  void NoBrush() {
    gdi::SelectObject(dc_, gdi::HBRUSH(gdi::GetStockObject(gdi::NULL_BRUSH)));
    brush_.reset();
  }
  // A text of `size` points on a 640 x 400 chart, scaled with the chart, but never below that size on a
  // 96-dpi screen: a small chart keeps texts a person can read and gives the plot less room instead.
  void Font(double size, bool bold = false, int escapement = 0) {
    static const std::string face = kv::sys::Utf8ToCp949("굴림");
    const int px = std::max(U(size), static_cast<int>(std::lround(size * 4 / 3)));
    gdi::HFONT f = gdi::CreateFont(-px, 0, escapement, escapement, bold ? gdi::FW_BOLD : gdi::FW_NORMAL,
                                   false, false, false, 129, 0, 0, 0, 0, face);
    made_.push_back(gdi::HGDIOBJ(f));
    gdi::SelectObject(dc_, f);
  }
  gdi::SIZE Measure(const std::string& t) {
    gdi::SIZE sz{0, 0};
    gdi::GetTextExtentPoint32(dc_, t, sz);
    return sz;
  }
  void Text(int x, int y, const std::string& t, unsigned align, std::optional<gdi::COLORREF> c = std::nullopt) {
    if (t.empty()) return;
    gdi::SetTextColor(dc_, Ink(c ? *c : ink_));
    gdi::SetTextAlign(dc_, align);
    gdi::TextOut(dc_, x, y, t);
  }
  void Line(int x1, int y1, int x2, int y2) {
    gdi::MoveToEx(dc_, x1, y1);
    gdi::LineTo(dc_, x2, y2);
  }
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  double u_;
  int saved_ = 0;
  std::vector<gdi::HGDIOBJ> made_;
  std::optional<std::array<long, 3>> pen_;  // style, width and colour of the pen selected
  std::optional<gdi::COLORREF> brush_;
};

struct TAxis {
  double lo = 0, hi = 1, step = 1;
};

// Round ticks over [lo, hi]: a step of 1, 2 or 5 times a power of ten giving about `want` intervals.
TAxis NiceAxis(double lo, double hi, int want, bool fromZero) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0, hi = 1;
  if (fromZero) lo = std::min(lo, 0.0), hi = std::max(hi, 0.0);
  if (hi - lo < 1e-12) {
    const double pad = std::fabs(hi) > 0 ? std::fabs(hi) * 0.1 : 1;
    lo -= pad, hi += pad;
  }
  const double raw = (hi - lo) / std::max(1, want);
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  double step = p;
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= raw) {
      step = m * p;
      break;
    }
  TAxis a;
  a.step = step;
  a.lo = std::floor(lo / step + 1e-9) * step;
  a.hi = std::ceil(hi / step - 1e-9) * step;
  return a;
}

std::string TickText(double v, double step) {
  char buf[64];
  const int dec = step >= 1 ? 0 : std::min(10, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  std::snprintf(buf, sizeof buf, "%.*f", dec, std::fabs(v) < step * 1e-9 ? 0.0 : v);
  return buf;
}

// The room a value axis along the bottom needs beyond the plot's right edge: its texts are centred on their
// ticks, so the last one reaches half its width past the edge (in the current font).
int HalfLastTick(TPainter& p, const TAxis& a) { return (p.Measure(TickText(a.hi, a.step)).cx + 1) / 2; }

// A text cut at a character boundary, with "..." at its end, to at most `width` pixels.
std::string FitText(TPainter& p, const std::string& t, int width) {
  if (p.Measure(t).cx <= width) return t;
  std::string cut;
  for (size_t i = 0; i < t.size();) {
    const size_t n = kv::sys::IsCp949LeadByte(static_cast<unsigned char>(t[i])) && i + 1 < t.size() ? 2 : 1;
    if (p.Measure(cut + t.substr(i, n) + "...").cx > width) break;
    cut += t.substr(i, n);
    i += n;
  }
  return cut + "...";
}

// How the category texts under a plot are laid: level while the widest fits its slot, else turned upright
// (reading upwards, ending at the axis) to at most maxDepth pixels; when even upright texts are taller than
// a slot, every k-th category from the first gets its text and the chart says so (ThinningNote).
struct TCategoryLabels {
  bool rotated = false;
  int depth = 0;     // the room the upright texts take below the axis
  size_t every = 1;
};

TCategoryLabels CategoryLabels(TPainter& p, const std::vector<std::string>& cats, double slot, int textH, int maxDepth) {
  TCategoryLabels l;
  int wmax = 0;
  for (const std::string& t : cats) wmax = std::max<int>(wmax, p.Measure(t).cx);
  if (cats.empty() || wmax + p.U(6) <= slot) return l;
  l.rotated = true;
  l.depth = std::min(wmax, std::max(textH, maxDepth));
  l.every = std::max<size_t>(1, static_cast<size_t>(std::ceil((textH + p.U(2)) / std::max(1.0, slot))));
  return l;
}

template <class TCx>
void DrawCategoryLabels(TPainter& p, const std::vector<std::string>& cats, const TCategoryLabels& l, const TCx& cx, int top,
                        int textH) {
  if (!l.rotated) {
    for (size_t i = 0; i < cats.size(); ++i) p.Text(cx(i), top, cats[i], gdi::TA_CENTER | gdi::TA_TOP, RGB(89, 89, 89));
    return;
  }
  p.Font(9, false, 900);
  for (size_t i = 0; i < cats.size(); i += l.every)
    p.Text(cx(i) - textH / 2, top + std::max(2, p.U(3)), FitText(p, cats[i], l.depth), gdi::TA_RIGHT | gdi::TA_TOP,
           RGB(89, 89, 89));
  p.Font(9);
}

// The chart's word that only every k-th category is labelled.
std::string ThinningNote(size_t every) {
  const std::string k = std::to_string(every);
  return kv::common::SETLANG("(범주 " + k + "개마다 하나씩 이름 표시)", "(one category in " + k + " labelled)");
}

void Marker(TPainter& p, TMarker m, int x, int y, int r, gdi::COLORREF c) {
  switch (m) {
    case TMarker::None: return;
    case TMarker::ShortDash:
    case TMarker::LongDash:
      p.Pen(c, 2);
      p.Line(x - r * 2, y, x + r * 2 + 1, y);
      return;
    case TMarker::X:
      p.Pen(c, 1.5);
      p.Line(x - r, y - r, x + r + 1, y + r + 1);
      p.Line(x - r, y + r, x + r + 1, y - r - 1);
      return;
    case TMarker::Triangle: {
      p.Pen(c);
      p.Brush(c);
      const gdi::POINT t[3] = {{x, y - r}, {x + r, y + r}, {x - r, y + r}};
      gdi::Polygon(p.dc(), t, 3);
      return;
    }
    case TMarker::Diamond: {
      p.Pen(c);
      p.Brush(c);
      const gdi::POINT t[4] = {{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}};
      gdi::Polygon(p.dc(), t, 4);
      return;
    }
    case TMarker::Square:
      p.Pen(c);
      p.Brush(c);
      gdi::Rectangle(p.dc(), x - r, y - r, x + r + 1, y + r + 1);
      return;
    default:
      p.Pen(c);
      p.Brush(c);
      gdi::Ellipse(p.dc(), x - r, y - r, x + r + 1, y + r + 1);
  }
}

TMarker AutoMarker(size_t i) {
  static const TMarker k[] = {TMarker::Diamond, TMarker::Square, TMarker::Triangle, TMarker::X, TMarker::Circle};
  return k[i % 5];
}

// The texts of a legend: one per series, or per category for a pie.
std::vector<std::string> LegendTexts(const TChartData& c) {
  std::vector<std::string> out;
  if (c.type == TChartType::Pie) return c.categories;
  for (const TSeriesData& s : c.series) out.push_back(s.name);
  return out;
}

void DrawPie(TPainter& p, const TChartData& c, RECT area) {
  if (c.series.empty()) return;
  const TSeriesData& s = c.series[0];
  double total = 0;
  for (double v : s.y)
    if (std::isfinite(v) && v > 0) total += v;
  const int cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
  const int r = std::max(4, std::min(area.right - area.left, area.bottom - area.top) / 2 - p.U(20));
  if (total <= 0) {
    p.Pen(RGB(128, 128, 128));
    p.NoBrush();
    gdi::Ellipse(p.dc(), cx - r, cy - r, cx + r, cy + r);
    return;
  }
  double angle = -M_PI / 2;
  p.Font(9);
  for (size_t i = 0; i < s.y.size(); ++i) {
    if (!std::isfinite(s.y[i]) || s.y[i] <= 0) continue;
    const double sweep = 2 * M_PI * s.y[i] / total;
    // The slice as a polygon of short chords, so every device draws it alike.
    std::vector<gdi::POINT> pts{{cx, cy}};
    const int steps = std::max(2, static_cast<int>(sweep * 40));
    for (int k = 0; k <= steps; ++k) {
      const double a = angle + sweep * k / steps;
      pts.push_back({cx + static_cast<int>(std::lround(r * std::cos(a))), cy + static_cast<int>(std::lround(r * std::sin(a)))});
    }
    p.Pen(RGB(255, 255, 255));
    p.Brush(Colour(i));
    gdi::Polygon(p.dc(), pts.data(), static_cast<int>(pts.size()));
    const double mid = angle + sweep / 2;
    char pct[32];
    std::snprintf(pct, sizeof pct, "%.1f%%", 100 * s.y[i] / total);
    if (sweep > 0.15)
      p.Text(cx + static_cast<int>(r * 0.65 * std::cos(mid)), cy + static_cast<int>(r * 0.65 * std::sin(mid)) - p.U(5), pct,
             gdi::TA_CENTER | gdi::TA_TOP, RGB(255, 255, 255));
    angle += sweep;
  }
}

// The axes' titles, one below the plot and one upright at the left, then drawing kept to the plot (with room
// for markers on its edges).
void AxisTitles(TPainter& p, const RECT& rc, const RECT& plot, int textH, const std::string& below, const std::string& beside) {
  if (!below.empty()) {
    p.Font(10, true);
    p.Text((plot.left + plot.right) / 2, rc.bottom - p.U(10) - textH - p.U(2), below, gdi::TA_CENTER | gdi::TA_TOP);
  }
  if (!beside.empty()) {
    p.Font(10, true, 900);
    p.Text(rc.left + p.U(12), (plot.top + plot.bottom) / 2 + p.Measure(beside).cx / 2, beside, gdi::TA_LEFT | gdi::TA_TOP);
  }
  gdi::IntersectClipRect(p.dc(), plot.left - p.U(6), plot.top - p.U(6), plot.right + p.U(7), plot.bottom + p.U(7));
}

// Bars lying across (a bar chart, as against columns): the categories down the left side, the first at the
// bottom as the spreadsheet draws them, the values along the bottom, the category title upright on the left
// and the value title below, error bars across.
void DrawBarsAcross(TPainter& p, const TChartData& c, RECT plot, const RECT& rc) {
  HDC dc = p.dc();
  size_t nCat = c.categories.size();
  double lo = INFINITY, hi = -INFINITY;
  for (const TSeriesData& s : c.series) {
    nCat = std::max(nCat, s.y.size());
    for (size_t i = 0; i < s.y.size(); ++i) {
      if (!std::isfinite(s.y[i])) continue;
      const double up = i < s.plus.size() && std::isfinite(s.plus[i]) ? s.plus[i] : 0;
      const double dn = i < s.minus.size() && std::isfinite(s.minus[i]) ? s.minus[i] : 0;
      lo = std::min(lo, s.y[i] - dn), hi = std::max(hi, s.y[i] + up);
    }
  }
  if (std::isfinite(c.yMin)) lo = c.yMin;
  if (std::isfinite(c.yMax)) hi = c.yMax;
  p.Font(9);
  const int textH = p.Measure("0").cy;
  // The category texts' room: the widest of them (a long list is thinned below), at most a third.
  int catW = 0;
  for (size_t i = 0; i < std::min<size_t>(c.categories.size(), 200); ++i) catW = std::max<int>(catW, p.Measure(c.categories[i]).cx);
  catW = std::min<int>(catW, (plot.right - plot.left) / 3);
  if (!c.xTitle.empty()) plot.left += textH + p.U(6);
  plot.left += catW + p.U(8);
  plot.bottom -= textH + p.U(8);
  if (!c.yTitle.empty()) plot.bottom -= textH + p.U(6);
  if (plot.right - plot.left < 10 || plot.bottom - plot.top < 10) return;
  const TAxis va = NiceAxis(lo, hi, std::max(2, (plot.right - plot.left) / p.U(70)), true);
  plot.right -= HalfLastTick(p, va);
  const double pw = plot.right - plot.left, ph = plot.bottom - plot.top;
  auto X = [&](double v) { return plot.left + static_cast<int>(std::lround((v - va.lo) / (va.hi - va.lo) * pw)); };
  const double slot = nCat ? ph / static_cast<double>(nCat) : ph;
  auto CY = [&](size_t i) { return plot.bottom - static_cast<int>(std::lround((static_cast<double>(i) + 0.5) * slot)); };

  // Grid at the value ticks (upright here), the value texts below, the category texts at the left.
  for (double v = va.lo; v <= va.hi + va.step / 2; v += va.step) {
    p.Pen(RGB(217, 217, 217));
    if (c.grid & 1) p.Line(X(v), plot.top, X(v), plot.bottom);
    p.Text(X(v), plot.bottom + p.U(4), TickText(v, va.step), gdi::TA_CENTER | gdi::TA_TOP, RGB(89, 89, 89));
  }
  if (c.grid & 2) {
    p.Pen(RGB(217, 217, 217));
    for (size_t i = 1; i < nCat; ++i) {
      const int y = plot.bottom - static_cast<int>(std::lround(static_cast<double>(i) * slot));
      p.Line(plot.left, y, plot.right, y);
    }
  }
  p.Pen(RGB(128, 128, 128));
  const int base = X(std::clamp(0.0, va.lo, va.hi));
  p.Line(base, plot.top, base, plot.bottom);
  p.Line(plot.left, plot.bottom, plot.right, plot.bottom);
  // Too many categories for a text each: every k-th, from the first, and the chart says so.
  const size_t every = std::max<size_t>(1, static_cast<size_t>(std::ceil((textH + p.U(2)) / std::max(1.0, slot))));
  for (size_t i = 0; i < c.categories.size(); i += every)
    p.Text(plot.left - p.U(5), CY(i) - textH / 2, FitText(p, c.categories[i], catW), gdi::TA_RIGHT | gdi::TA_TOP, RGB(89, 89, 89));
  if (every > 1) p.Text(rc.right - p.U(4), rc.bottom - textH - p.U(2), ThinningNote(every), gdi::TA_RIGHT | gdi::TA_TOP, RGB(89, 89, 89));
  AxisTitles(p, rc, plot, textH, c.yTitle, c.xTitle);

  // The series side by side within a category, the first series lowest (nearest the axis), as the
  // spreadsheet stacks them.
  const size_t ns = c.series.size();
  const double gap = (c.gap >= 0 ? c.gap : 150) / 100.0;
  const double groupH = slot / (1 + gap);
  const double barH = groupH / static_cast<double>(std::max<size_t>(1, ns));
  for (size_t k = 0; k < ns; ++k) {
    const TSeriesData& s = c.series[k];
    for (size_t i = 0; i < s.y.size(); ++i) {
      const double v = s.y[i];
      if (!std::isfinite(v)) continue;
      const double bottom = plot.bottom - (static_cast<double>(i) + 0.5) * slot + groupH / 2 - barH * static_cast<double>(k);
      const int b = static_cast<int>(std::lround(bottom)), t = std::min(b - 1, static_cast<int>(std::lround(bottom - barH)));
      p.NoPen();
      p.Brush(Colour(k));
      gdi::Rectangle(dc, std::min(base, X(v)), t, std::max(base, X(v)) + 1, b + 1);
      const double up = i < s.plus.size() && std::isfinite(s.plus[i]) ? s.plus[i] : 0;
      const double dn = i < s.minus.size() && std::isfinite(s.minus[i]) ? s.minus[i] : 0;
      if (up == 0 && dn == 0) continue;
      const int y = (t + b) / 2, cap = std::max(2, std::min(p.U(5), static_cast<int>(slot / 4)));
      p.Pen(RGB(0, 0, 0), 1.2);
      p.Line(X(v - dn), y, X(v + up), y);
      p.Line(X(v + up), y - cap, X(v + up), y + cap + 1);
      p.Line(X(v - dn), y - cap, X(v - dn), y + cap + 1);
    }
  }
}

// The ground and the title; answers the room left for the plot.
RECT DrawGround(TPainter& p, const RECT& rc, const TChartData& c) {
  p.Pen(RGB(191, 191, 191));
  p.Brush(c.back);
  gdi::Rectangle(p.dc(), rc.left, rc.top, rc.right, rc.bottom);
  RECT plot{rc.left + p.U(12), rc.top + p.U(10), rc.right - p.U(12), rc.bottom - p.U(10)};
  if (!c.title.empty()) {
    p.Font(14, true);
    p.Text((rc.left + rc.right) / 2, plot.top, c.title, gdi::TA_CENTER | gdi::TA_TOP);
    plot.top += p.Measure(c.title).cy + p.U(8);
  }
  return plot;
}

// The legend on the right (a pie's slices, or the series when there are several), taken off the plot.
void DrawLegend(TPainter& p, const TChartData& c, RECT& plot, int nWidth) {
  const std::vector<std::string> legend = LegendTexts(c);
  const bool showLegend = c.legend && (c.type == TChartType::Pie || c.series.size() > 1) && !legend.empty();
  if (!showLegend) return;
  p.Font(9);
  int wmax = 0;
  const size_t shown = std::min<size_t>(legend.size(), 30);
  for (size_t i = 0; i < shown; ++i) wmax = std::max<int>(wmax, p.Measure(legend[i]).cx);
  wmax = std::min(wmax, nWidth / 3);
  const int lineH = p.U(16);
  const int left = plot.right - wmax - p.U(22);
  int y = std::max<int>(plot.top, (plot.top + plot.bottom) / 2 - static_cast<int>(shown) * lineH / 2);
  for (size_t i = 0; i < shown; ++i, y += lineH) {
    p.Pen(Colour(i));
    p.Brush(Colour(i));
    gdi::Rectangle(p.dc(), left, y + p.U(3), left + p.U(10), y + p.U(13));
    p.Text(left + p.U(14), y + p.U(1), legend[i], gdi::TA_LEFT | gdi::TA_TOP);
  }
  plot.right = left - p.U(10);
}

// A plot with its values up the left: columns, lines, areas or a scatter. Its scales, its place and where a
// value, an x or a category falls in it.
struct TPlot {
  bool scatter = false, bars = false, stacked = false;
  RECT plot{};
  TAxis ya, xa;                         // the value axis; the x axis of a scatter
  double xlo = INFINITY, xhi = -INFINITY;  // the points' x range (a scatter)
  size_t nCat = 0;
  double slot = 0;  // the width of a category
  int textH = 0;    // the height of an axis text
  int Y(double v) const {
    return plot.bottom - static_cast<int>(std::lround((v - ya.lo) / (ya.hi - ya.lo) * (plot.bottom - plot.top)));
  }
  int X(double v) const {
    return plot.left + static_cast<int>(std::lround((v - xa.lo) / (xa.hi - xa.lo) * (plot.right - plot.left)));
  }
  int CX(size_t i) const { return plot.left + static_cast<int>(std::lround((static_cast<double>(i) + 0.5) * slot)); }
};

// The value and x ranges of the data (stacked columns: of their sums), or the chart's fixed ends, as round
// axes for the plot's room.
TPlot ScalePlot(TPainter& p, const TChartData& c, const RECT& plot) {
  TPlot t;
  t.plot = plot;
  t.scatter = c.type == TChartType::Scatter || c.type == TChartType::ScatterLine;
  t.bars = c.type == TChartType::Column || c.type == TChartType::ColumnStacked;
  t.stacked = c.type == TChartType::ColumnStacked;
  double ylo = INFINITY, yhi = -INFINITY;
  t.nCat = c.categories.size();
  std::vector<double> stackPos, stackNeg;
  for (const TSeriesData& s : c.series) {
    t.nCat = std::max(t.nCat, s.y.size());
    for (size_t i = 0; i < s.y.size(); ++i) {
      const double v = s.y[i];
      if (!std::isfinite(v)) continue;
      const double up = i < s.plus.size() && std::isfinite(s.plus[i]) ? s.plus[i] : 0;
      const double dn = i < s.minus.size() && std::isfinite(s.minus[i]) ? s.minus[i] : 0;
      ylo = std::min(ylo, v - dn), yhi = std::max(yhi, v + up);
      if (t.scatter && i < s.x.size() && std::isfinite(s.x[i])) t.xlo = std::min(t.xlo, s.x[i]), t.xhi = std::max(t.xhi, s.x[i]);
      if (t.stacked) {
        if (stackPos.size() <= i) stackPos.resize(i + 1, 0), stackNeg.resize(i + 1, 0);
        (v >= 0 ? stackPos[i] : stackNeg[i]) += v;
      }
    }
  }
  for (size_t i = 0; i < stackPos.size(); ++i) ylo = std::min(ylo, stackNeg[i]), yhi = std::max(yhi, stackPos[i]);
  if (std::isfinite(c.yMin)) ylo = c.yMin;
  if (std::isfinite(c.yMax)) yhi = c.yMax;
  t.ya = NiceAxis(ylo, yhi, std::max(2, (plot.bottom - plot.top) / p.U(45)), t.bars || c.type == TChartType::Area);
  t.xa = t.scatter ? NiceAxis(t.xlo, t.xhi, std::max(2, (plot.right - plot.left) / p.U(70)), false) : TAxis{};
  return t;
}

// Room for the axis texts and titles, taken off the plot; false when too little is left to draw in.
bool LayOutAxes(TPainter& p, const TChartData& c, const RECT& rc, TPlot& t, TCategoryLabels& cats) {
  RECT& plot = t.plot;
  p.Font(9);
  int tickW = 0;
  for (double v = t.ya.lo; v <= t.ya.hi + t.ya.step / 2; v += t.ya.step)
    tickW = std::max<int>(tickW, p.Measure(TickText(v, t.ya.step)).cx);
  t.textH = p.Measure("0").cy;
  const int textH = t.textH;
  if (!c.yTitle.empty()) plot.left += textH + p.U(6);
  plot.left += tickW + p.U(8);
  if (t.scatter) plot.right -= HalfLastTick(p, t.xa);
  cats = t.scatter ? TCategoryLabels{}
                   : CategoryLabels(p, c.categories, t.nCat ? (plot.right - plot.left) / static_cast<double>(t.nCat) : 0,
                                    textH, (rc.bottom - rc.top) / 3);
  plot.bottom -= (cats.rotated ? cats.depth : textH) + p.U(8);
  if (cats.every > 1) plot.bottom -= textH + p.U(2);
  if (!c.xTitle.empty()) plot.bottom -= textH + p.U(6);
  if (plot.right - plot.left < 10 || plot.bottom - plot.top < 10) return false;
  const double pw = plot.right - plot.left;
  t.slot = t.nCat ? pw / static_cast<double>(t.nCat) : pw;
  return true;
}

// Grid, axes, ticks and their texts, and the axes' titles.
void DrawAxes(TPainter& p, const TChartData& c, const RECT& rc, const TPlot& t, const TCategoryLabels& cats) {
  const RECT& plot = t.plot;
  const TAxis &ya = t.ya, &xa = t.xa;
  const int textH = t.textH;
  p.Font(9);
  for (double v = ya.lo; v <= ya.hi + ya.step / 2; v += ya.step) {
    const int y = t.Y(v);
    p.Pen(RGB(217, 217, 217));
    if (c.grid & 1) p.Line(plot.left, y, plot.right, y);
    p.Text(plot.left - p.U(5), y - textH / 2, TickText(v, ya.step), gdi::TA_RIGHT | gdi::TA_TOP, RGB(89, 89, 89));
  }
  if (c.grid & 2) {
    p.Pen(RGB(217, 217, 217));
    if (t.scatter)
      for (double v = xa.lo; v <= xa.hi + xa.step / 2; v += xa.step) p.Line(t.X(v), plot.top, t.X(v), plot.bottom);
    else
      for (size_t i = 1; i < t.nCat; ++i) {
        const int x = plot.left + static_cast<int>(std::lround(static_cast<double>(i) * t.slot));
        p.Line(x, plot.top, x, plot.bottom);
      }
  }
  p.Pen(RGB(128, 128, 128));
  p.Line(plot.left, plot.top, plot.left, plot.bottom);
  const int base = t.bars ? t.Y(std::clamp(0.0, ya.lo, ya.hi)) : plot.bottom;
  p.Line(plot.left, base, plot.right, base);
  if (t.scatter) {
    for (double v = xa.lo; v <= xa.hi + xa.step / 2; v += xa.step)
      p.Text(t.X(v), plot.bottom + p.U(4), TickText(v, xa.step), gdi::TA_CENTER | gdi::TA_TOP, RGB(89, 89, 89));
  } else {
    DrawCategoryLabels(p, c.categories, cats, [&t](size_t i) { return t.CX(i); }, plot.bottom + p.U(4), textH);
    if (cats.every > 1)
      p.Text(plot.right, plot.bottom + p.U(8) + (cats.rotated ? cats.depth : textH), ThinningNote(cats.every),
             gdi::TA_RIGHT | gdi::TA_TOP, RGB(89, 89, 89));
  }
  AxisTitles(p, rc, plot, textH, c.xTitle, c.yTitle);
}

// A point's error bar, upright with caps at its ends.
void ErrorBar(TPainter& p, const TPlot& t, const TSeriesData& s, size_t i, int x, double v, gdi::COLORREF col) {
  const double up = i < s.plus.size() && std::isfinite(s.plus[i]) ? s.plus[i] : 0;
  const double dn = i < s.minus.size() && std::isfinite(s.minus[i]) ? s.minus[i] : 0;
  if (up == 0 && dn == 0) return;
  p.Pen(col, 1.2);
  const int cap = std::max(2, std::min(p.U(5), static_cast<int>(t.slot / 4)));
  p.Line(x, t.Y(v + up), x, t.Y(v - dn));
  p.Line(x - cap, t.Y(v + up), x + cap + 1, t.Y(v + up));
  p.Line(x - cap, t.Y(v - dn), x + cap + 1, t.Y(v - dn));
}

// Columns side by side in each category (stacked: on one another, from the axis out), with their error bars.
void DrawColumns(TPainter& p, const TChartData& c, const TPlot& t) {
  const size_t ns = c.series.size();
  const double gap = (c.gap >= 0 ? c.gap : 150) / 100.0;
  const double groupW = t.slot / (1 + gap);
  const double barW = t.stacked ? groupW : groupW / static_cast<double>(std::max<size_t>(1, ns));
  std::vector<double> pos(t.nCat, 0), neg(t.nCat, 0);
  for (size_t k = 0; k < ns; ++k) {
    const TSeriesData& s = c.series[k];
    for (size_t i = 0; i < s.y.size(); ++i) {
      const double v = s.y[i];
      if (!std::isfinite(v)) continue;
      const double left =
          t.plot.left + (static_cast<double>(i) + 0.5) * t.slot - groupW / 2 + (t.stacked ? 0 : barW * static_cast<double>(k));
      double from = 0, to = v;
      if (t.stacked) {
        double& acc = v >= 0 ? pos[i] : neg[i];
        from = acc, to = acc + v, acc = to;
      }
      const int l = static_cast<int>(std::lround(left)), rr = std::max(l + 1, static_cast<int>(std::lround(left + barW)));
      p.NoPen();
      p.Brush(Colour(k));
      gdi::Rectangle(p.dc(), l, std::min(t.Y(from), t.Y(to)), rr + 1, std::max(t.Y(from), t.Y(to)) + 1);
      if (!t.stacked) ErrorBar(p, t, s, i, (l + rr) / 2, v, RGB(0, 0, 0));
    }
  }
}

// Boxes and whiskers (line charts with up-down bars and high-low lines).
void DrawBoxes(TPainter& p, const TChartData& c, const TPlot& t) {
  for (size_t i = 0; i < t.nCat; ++i) {
    double lo = INFINITY, hi = -INFINITY;
    for (const TSeriesData& s : c.series)
      if (i < s.y.size() && std::isfinite(s.y[i])) lo = std::min(lo, s.y[i]), hi = std::max(hi, s.y[i]);
    if (!std::isfinite(lo)) continue;
    const int x = t.CX(i);
    if (c.highLowLines) {
      p.Pen(RGB(0, 0, 0), 1.2);
      p.Line(x, t.Y(hi), x, t.Y(lo));
    }
    const TSeriesData& first = c.series.front();
    const TSeriesData& last = c.series.back();
    if (c.upDownBars && i < first.y.size() && i < last.y.size() && std::isfinite(first.y[i]) && std::isfinite(last.y[i])) {
      const int half = std::max(2, static_cast<int>(t.slot * 0.3));
      p.Pen(RGB(0, 0, 0));
      p.Brush(first.y[i] <= last.y[i] ? RGB(255, 255, 255) : RGB(0, 0, 0));
      gdi::Rectangle(p.dc(), x - half, std::min(t.Y(first.y[i]), t.Y(last.y[i])), x + half + 1,
                     std::max(t.Y(first.y[i]), t.Y(last.y[i])) + 1);
    }
  }
}

// A series' line through its points, broken where a point is missing; an area chart's series filled down
// to the axis.
void DrawSeriesLine(TPainter& p, const TChartData& c, const TPlot& t, const TSeriesData& s, gdi::COLORREF col, int shift) {
  std::vector<gdi::POINT> pts;
  auto flush = [&] {
    if (pts.size() > 1) {
      p.Pen(col, 2);
      gdi::Polyline(p.dc(), pts.data(), static_cast<int>(pts.size()));
    }
    pts.clear();
  };
  for (size_t i = 0; i < s.y.size(); ++i) {
    const bool ok = std::isfinite(s.y[i]) && (!t.scatter || (i < s.x.size() && std::isfinite(s.x[i])));
    if (!ok) {
      flush();
      continue;
    }
    pts.push_back({t.scatter ? t.X(s.x[i]) : t.CX(i) + shift, t.Y(s.y[i])});
  }
  if (s.line) flush();
  if (c.type != TChartType::Area) return;
  std::vector<gdi::POINT> poly;
  for (size_t i = 0; i < s.y.size(); ++i)
    if (std::isfinite(s.y[i])) poly.push_back({t.CX(i), t.Y(s.y[i])});
  if (poly.size() > 1) {
    poly.push_back({poly.back().x, t.plot.bottom});
    poly.push_back({poly.front().x, t.plot.bottom});
    p.NoPen();
    p.Brush(col);
    gdi::Polygon(p.dc(), poly.data(), static_cast<int>(poly.size()));
  }
}

// The k-th series' markers with their error bars.
void DrawMarkers(TPainter& p, const TChartData& c, const TPlot& t, size_t k, int shift) {
  const TSeriesData& s = c.series[k];
  const gdi::COLORREF col = Colour(k);
  const RECT& plot = t.plot;
  const int r = std::max(2, p.U(3.5));
  const TMarker m = s.marker == TMarker::Automatic ? (t.scatter ? TMarker::Circle : AutoMarker(k)) : s.marker;
  const bool box = c.highLowLines || c.upDownBars;
  // A point of a long series falling on a pixel its series has marked already would draw the same shape in
  // the same colour again: it is drawn once (a scatter of many points marks far fewer pixels).
  const long across = plot.right - plot.left + 1, down = plot.bottom - plot.top + 1;
  const bool once = s.y.size() > 1000 && s.plus.empty() && s.minus.empty() && across > 0 && down > 0;
  std::vector<bool> marked(once ? static_cast<size_t>(across * down) : 0);
  for (size_t i = 0; i < s.y.size(); ++i) {
    if (!std::isfinite(s.y[i]) || (t.scatter && (i >= s.x.size() || !std::isfinite(s.x[i])))) continue;
    const int x = t.scatter ? t.X(s.x[i]) : t.CX(i) + shift, y = t.Y(s.y[i]);
    if (once && x >= plot.left && x <= plot.right && y >= plot.top && y <= plot.bottom) {
      const size_t at = static_cast<size_t>((y - plot.top) * across + (x - plot.left));
      if (marked[at]) continue;
      marked[at] = true;
    }
    ErrorBar(p, t, s, i, x, s.y[i], col);
    Marker(p, m, x, y, box && m == TMarker::ShortDash ? std::max(2, static_cast<int>(t.slot * 0.15)) : r,
           box ? RGB(0, 0, 0) : col);
  }
}

// A scatter's least-squares line across the points' x range.
void DrawTrend(TPainter& p, const TPlot& t, const TSeriesData& s) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < s.y.size() && i < s.x.size(); ++i)
    if (std::isfinite(s.x[i]) && std::isfinite(s.y[i]))
      n += 1, sx += s.x[i], sy += s.y[i], sxx += s.x[i] * s.x[i], sxy += s.x[i] * s.y[i];
  const double den = n * sxx - sx * sx;
  if (n >= 2 && std::fabs(den) > 0) {
    const double b = (n * sxy - sx * sy) / den, a = (sy - b * sx) / n;
    p.Pen(RGB(0, 0, 0), 1.5);
    p.Line(t.X(t.xlo), t.Y(a + b * t.xlo), t.X(t.xhi), t.Y(a + b * t.xhi));
  }
}

// The series as lines, areas or points.
void DrawSeries(TPainter& p, const TChartData& c, const TPlot& t) {
  // Several series with error bars over the same categories stand a little apart, so that no group's bar
  // hides another's.
  size_t withBars = 0;
  for (const TSeriesData& s : c.series) withBars += !s.plus.empty() || !s.minus.empty();
  const double dodge =
      !t.scatter && withBars > 1 ? std::min(t.slot * 0.3 / static_cast<double>(c.series.size()), p.U(10) * 1.0) : 0;
  for (size_t k = 0; k < c.series.size(); ++k) {
    const TSeriesData& s = c.series[k];
    const int shift = static_cast<int>(std::lround(dodge * (static_cast<double>(k) - (static_cast<double>(c.series.size()) - 1) / 2)));
    DrawSeriesLine(p, c, t, s, Colour(k), shift);
    DrawMarkers(p, c, t, k, shift);
    if (s.trend && t.scatter) DrawTrend(p, t, s);
  }
}

}  // namespace

void DRAWCHART(HDC dc, const RECT& rc, const TChartData& c) {
  const int W = rc.right - rc.left, H = rc.bottom - rc.top;
  if (W < 20 || H < 20) return;
  TPainter p(dc, std::max(0.5, std::min(W / 640.0, H / 400.0)));
  p.ink_ = c.fore;
  p.grey_ = c.grey;
  RECT plot = DrawGround(p, rc, c);
  DrawLegend(p, c, plot, W);
  if (c.type == TChartType::Pie) {
    DrawPie(p, c, plot);
    return;
  }
  if (c.type == TChartType::Bar) {
    DrawBarsAcross(p, c, plot, rc);
    return;
  }
  TPlot t = ScalePlot(p, c, plot);
  TCategoryLabels cats;
  if (!LayOutAxes(p, c, rc, t, cats)) return;
  DrawAxes(p, c, rc, t, cats);
  if (t.bars) {
    DrawColumns(p, c, t);
    return;
  }
  if (!t.scatter && (c.highLowLines || c.upDownBars) && !c.series.empty()) DrawBoxes(p, c, t);
  DrawSeries(p, c, t);
}

// ---- files --------------------------------------------------------------------------------------------------

bool CHARTPNG(const TChartData& chart, const std::string& cFile, int nWidth, int nHeight, std::string& why) {
  auto img = std::make_shared<gdi::Image>(nWidth, nHeight, false, 0xFFFFFF);
  const gdi::Region all(RECT{0, 0, nWidth, nHeight});
  HDC dc = gdi::CreateSurfaceDC(img, {0, 0}, all);
  DRAWCHART(dc, RECT{0, 0, nWidth, nHeight}, chart);
  gdi::DeleteDC(dc);
  return gdi::WritePng(*img, kv::sys::Cp949ToUtf8(cFile), &why);
}

bool CHARTEMF(const TChartData& chart, const std::string& cFile, int nWidth, int nHeight, std::string& why) {
  HDC dc = gdi::CreateEnhMetaFile(0, cFile);
  if (!dc) {
    why = "cannot create the metafile";
    return false;
  }
  DRAWCHART(dc, RECT{0, 0, nWidth, nHeight}, chart);
  gdi::HENHMETAFILE h = gdi::CloseEnhMetaFile(dc);
  if (!h) {
    why = "cannot write the metafile";
    return false;
  }
  gdi::DeleteEnhMetaFile(h);
  return true;
}

bool CHARTPDF(const TChartData& chart, const std::string& cFile, std::string& why) {
  gdi::PrinterPage page;
  page.widthTenthMm = 2970, page.heightTenthMm = 2100, page.dpi = 300;
  bool done = false;
  gdi::PrintJobSink sink;
  sink.begin = [&](const std::string&) { return cFile; };
  sink.end = [&](const std::string&, const std::string&, int) {
    done = true;
    return 1;
  };
  sink.abort = [](const std::string&) {};
  HDC dc = gdi::CreatePrinterDC(page, sink);
  if (!dc || gdi::StartDoc(dc, "Korvex Chart") <= 0) {
    if (dc) gdi::DeleteDC(dc);
    why = "cannot create the PDF file";
    return false;
  }
  gdi::StartPage(dc);
  const int w = gdi::GetDeviceCaps(dc, gdi::HORZRES), h = gdi::GetDeviceCaps(dc, gdi::VERTRES);
  DRAWCHART(dc, RECT{w / 20, h / 20, w - w / 20, h - h / 20}, chart);
  gdi::EndPage(dc);
  gdi::EndDoc(dc);
  gdi::DeleteDC(dc);
  if (!done) why = "cannot write the PDF file";
  return done;
}

}  // namespace kv::charts
