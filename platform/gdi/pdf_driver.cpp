// The printer driver: primitives drawn with cairo on PDF pages. Callers draw in device pixels of the
// printer's resolution; the page's cairo context is scaled from those pixels to PDF points.
//
// A job's states:  idle --StartDoc--> in job --StartPage--> on page --EndPage--> in job --EndDoc--> idle
// In job or on a page the PDF surface is open on the sink's file; EndDoc finishes it and hands it to the
// sink; AbortDoc (or deleting the context in a job) finishes it and tells the sink to drop it. Drawing
// outside a page opens one, as printers do.
//
// What paper cannot show is approximated: raster operations other than copies (a mask's AND and its OR
// paint only the pixels that are not white, respectively not black), inversions draw nothing, flood fills
// and reading pixels fail.
#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/gdi/driver.h"
#include "platform/gdi/printer.h"
#include "platform/sys/cp949.h"

namespace kv::gdi {
using namespace detail;

namespace {

// Maps each 0–255 channel of the colour to cairo's 0–1 range; for example, a red of 255 becomes
// 1.0 and 128 becomes about 0.502.
void SetColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// An image as a cairo surface (RGB24 shares our pixel layout); alpha 0 where `drop` says so.
cairo_surface_t* SurfaceOf(const Image& img, int dropKind) {
  // dropKind 1 drops white pixels, 2 drops black ones, and 0 drops none. Only a dropping kind
  // needs an alpha channel, so kind 0 gets RGB24, whose top byte cairo ignores.
  cairo_surface_t* s = cairo_image_surface_create(dropKind ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, img.width, img.height);
  // Cairo requires a flush before its pixel data is written directly, and a mark_dirty afterwards.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < img.height; ++y) {
    // Rows are addressed through the stride, which cairo may pad beyond width * 4 bytes.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < img.width; ++x) {
      // Only the colour bits are compared, so whatever the image keeps in the top byte cannot stop
      // white or black from matching.
      std::uint32_t v = img.At(x, y) & 0xFFFFFF;
      bool drop = (dropKind == 1 && v == 0xFFFFFF) || (dropKind == 2 && v == 0);
      // A dropped pixel becomes 0, fully transparent in ARGB32; every other pixel gets an opaque
      // alpha.
      row[x] = drop ? 0 : (v | 0xFF000000u);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// A job is open exactly while surface_ is non-null, and cr_ lives alongside it. onPage_ says
// whether the current page has anything that EndPage or EndDoc must emit.
class PdfPrinter final : public Driver {
 public:
  PdfPrinter(PrinterPage page, PrintJobSink sink) : page_(page), sink_(std::move(sink)) {}
  ~PdfPrinter() override {
    // Deleting the context during a job finishes the surface and has the sink drop the file, just
    // as AbortDoc does.
    if (surface_) Abandon();
  }
  int Technology() const override { return DT_RASPRINTER; }

  // ---- jobs ----
  int StartDoc(DcObj& dc, const std::string& docName) override {
    // A second StartDoc while a job is open fails, and so does a sink that cannot begin jobs.
    if (surface_ || !sink_.begin) return SP_ERROR;
    // The sink chooses the file; an empty path is its refusal.
    std::string path = sink_.begin(docName);
    if (path.empty()) return SP_ERROR;
    // Tenths of a millimetre become points: dividing by 254 gives inches, and multiplying by 72
    // gives points. For example, a width of 2100 gives about 595.3 pt.
    double wPt = page_.widthTenthMm / 254.0 * 72, hPt = page_.heightTenthMm / 254.0 * 72;
    cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), wPt, hPt);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      // The path that begin handed out goes back to abort, so the sink can clean up after a
      // surface that never opened.
      if (sink_.abort) sink_.abort(path);
      return SP_ERROR;
    }
    // Cairo takes the title as UTF-8; the job's name is CP949 (a Korean name otherwise breaks the document).
    cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_TITLE, sys::Cp949ToUtf8(docName).c_str());
    cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATOR, "Korvex");
    surface_ = s;
    cr_ = cairo_create(s);
    // After this scale one user unit is one printer pixel; at 300 dpi that is 72 / 300 = 0.24 pt.
    cairo_scale(cr_, 72.0 / page_.dpi, 72.0 / page_.dpi);
    // This border in pixels matches the one CreatePrinterDC computes, which truncates the same
    // product. A margin of 100 at 300 dpi gives 118.11, floored to 118, so coordinate 0 falls on
    // the printable area's corner.
    const double border = 1.0 * page_.marginTenthMm * page_.dpi / 254;
    cairo_translate(cr_, std::floor(border), std::floor(border));
    path_ = path;
    doc_ = docName;
    pages_ = 0;
    onPage_ = false;
    // A single count is shared by every printer context and returned as the job number; successive
    // jobs get 1, 2, 3 and so on.
    static int jobs = 0;
    return ++jobs;
  }
  int StartPage(DcObj&) override {
    // StartPage only marks the page open. Calling it twice still yields one page, and drawing
    // without it opens the page through Draw.
    if (!surface_) return SP_ERROR;
    onPage_ = true;
    return 1;
  }
  int EndPage(DcObj&) override {
    if (!surface_ || !onPage_) return SP_ERROR;
    // show_page emits the page and leaves a blank one on the same surface. pages_ counts the
    // emitted page even when cairo reports an error.
    cairo_show_page(cr_);
    onPage_ = false;
    ++pages_;
    // The context's status reports any cairo error so far, not just one from this page.
    return cairo_status(cr_) == CAIRO_STATUS_SUCCESS ? 1 : SP_ERROR;
  }
  int EndDoc(DcObj&) override {
    if (!surface_) return SP_ERROR;
    // An open page, including one opened only by drawing, is emitted rather than lost.
    if (onPage_) {
      cairo_show_page(cr_);
      ++pages_;
      onPage_ = false;
    }
    // The context goes before the surface is finished. Finishing writes the PDF out, so write
    // errors show in the status read only after it.
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    bool ok = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (!ok) {
      if (sink_.abort) sink_.abort(path_);
      return SP_ERROR;
    }
    // The sink's end receives the file, the name and the page count, and its return becomes
    // EndDoc's result. Without an end callback the result is 1.
    return sink_.end ? sink_.end(path_, doc_, pages_) : 1;
  }
  int AbortDoc(DcObj&) override {
    if (!surface_) return SP_ERROR;
    Abandon();
    return 1;
  }

  // ---- drawing ----
  COLORREF SetPixel(DcObj& dc, int x, int y, COLORREF c) override {
    Draw d(*this, dc);
    // Outside a job Draw fails, and the pixel reports CLR_INVALID.
    if (!d) return CLR_INVALID;
    POINT p = Dev(dc, {x, y});
    SetColor(cr_, c);
    // The pixel is filled as a one-pixel square at its device position. The returned colour is the
    // requested one with its top byte cleared.
    cairo_rectangle(cr_, p.x, p.y, 1, 1);
    cairo_fill(cr_);
    return c & 0xFFFFFF;
  }
  bool Line(DcObj& dc, POINT from, POINT to) override {
    POINT pts[2] = {from, to};
    return Polyline(dc, pts, 2);
  }
  bool Polyline(DcObj& dc, const POINT* pts, int n) override {
    // Fewer than two points draw nothing and fail.
    if (!pts || n < 2) return false;
    Draw d(*this, dc);
    if (!d) return false;
    Path(dc, pts, n, false);
    Stroke(dc);
    return true;
  }
  bool Polygon(DcObj& dc, const POINT* pts, int n) override {
    if (!pts || n < 2) return false;
    Draw d(*this, dc);
    if (!d) return false;
    // The fill runs along pixel corners, unlike the outline that Path places at pixel centres.
    std::vector<POINT> dev(n);
    for (int i = 0; i < n; ++i) dev[i] = Dev(dc, pts[i]);
    // With even-odd, the overlapping parts of a self-crossing polygon stay unfilled. Fill puts the
    // winding rule back afterwards.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_move_to(cr_, dev[0].x, dev[0].y);
    for (int i = 1; i < n; ++i) cairo_line_to(cr_, dev[i].x, dev[i].y);
    cairo_close_path(cr_);
    Fill(dc, BrushOf(dc), true);
    Path(dc, pts, n, true);
    Stroke(dc);
    return true;
  }
  bool Rectangle(DcObj& dc, int l, int t, int r, int b) override {
    Draw d(*this, dc);
    if (!d) return false;
    RECT box = Offset(DeviceBox(dc, l, t, r, b), -dc.origin.x, -dc.origin.y);
    // With a null pen the fill ends one pixel short. A box from 10 to 20 fills pixels 10–18, while
    // with a pen the outline through centres 10.5 and 19.5 covers pixels 10–19.
    if (PenOf(dc).lp.lopnStyle == PS_NULL) {
      cairo_rectangle(cr_, box.left, box.top, box.Width() - 1, box.Height() - 1);
      Fill(dc, BrushOf(dc), false);
      return true;
    }
    cairo_rectangle(cr_, box.left + 0.5, box.top + 0.5, box.Width() - 1, box.Height() - 1);
    Fill(dc, BrushOf(dc), true);
    Stroke(dc);
    return true;
  }
  bool Ellipse(DcObj& dc, int l, int t, int r, int b) override {
    Draw d(*this, dc);
    if (!d) return false;
    RECT box = Offset(DeviceBox(dc, l, t, r, b), -dc.origin.x, -dc.origin.y);
    // An empty box draws nothing but counts as success.
    if (box.Width() < 1 || box.Height() < 1) return true;
    // The unit circle is drawn in a translated and scaled space, then the matrix is restored.
    // Cairo keeps the path's shape but strokes with the unscaled matrix, so the pen's width is not
    // stretched with the box.
    cairo_save(cr_);
    cairo_translate(cr_, (box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0);
    cairo_scale(cr_, box.Width() / 2.0, box.Height() / 2.0);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr_);
    Fill(dc, BrushOf(dc), true);
    Stroke(dc);
    return true;
  }
  bool FillRect(DcObj& dc, const RECT& r, const BrushObj& brush) override {
    Draw d(*this, dc);
    if (!d) return false;
    POINT a = Dev(dc, {r.left, r.top}), c = Dev(dc, {r.right, r.bottom});
    // The right and bottom edges are exclusive, so a rectangle from 10 to 20 covers 10 pixels.
    // Empty or inverted rectangles succeed without drawing.
    if (c.x <= a.x || c.y <= a.y) return true;
    cairo_rectangle(cr_, a.x, a.y, c.x - a.x, c.y - a.y);
    Fill(dc, &brush, false);
    return true;
  }
  bool FrameRect(DcObj& dc, const RECT& r, const BrushObj& brush) override {
    Draw d(*this, dc);
    if (!d) return false;
    POINT a = Dev(dc, {r.left, r.top}), c = Dev(dc, {r.right, r.bottom});
    if (c.x <= a.x || c.y <= a.y) return true;
    cairo_rectangle(cr_, a.x, a.y, c.x - a.x, c.y - a.y);
    // Under even-odd, the inner rectangle inset by one pixel cuts a hole, leaving a one-pixel
    // frame. For a box 1 or 2 pixels wide the inner size clamps to 0 and the whole box is painted.
    cairo_rectangle(cr_, a.x + 1, a.y + 1, std::max(0, c.x - a.x - 2), std::max(0, c.y - a.y - 2));
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    Fill(dc, &brush, false);
    return true;
  }
  bool FillRgn(DcObj& dc, const Region& device, const BrushObj& brush) override {
    Draw d(*this, dc);
    if (!d) return false;
    // The region's rectangles are used as given, without the origin shift that the other
    // primitives apply.
    for (const RECT& r : device.Rects()) cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    Fill(dc, &brush, false);
    return true;
  }
  bool PatBlt(DcObj& dc, int x, int y, int w, int h, std::uint32_t rop) override {
    Draw d(*this, dc);
    if (!d) return false;
    RECT box = Offset(DeviceBox(dc, x, y, x + w, y + h), -dc.origin.x, -dc.origin.y);
    cairo_rectangle(cr_, box.left, box.top, box.Width(), box.Height());
    BrushObj solid{BS_SOLID, 0, 0, nullptr};
    switch (rop) {
      case BLACKNESS: Fill(dc, &solid, false); break;
      case WHITENESS: solid.color = RGB(255, 255, 255); Fill(dc, &solid, false); break;
      case DSTINVERT:
      // Inversions drop the path, so it cannot join the next primitive's.
      case PATINVERT: cairo_new_path(cr_); break;  // paper cannot invert
      // Every other raster operation paints the selected brush as a plain copy.
      default: Fill(dc, BrushOf(dc), false); break;
    }
    return true;
  }
  bool BitBlt(DcObj& dst, int x, int y, int w, int h, DcObj* src, int sx, int sy, std::uint32_t rop) override {
    // A negative extent flips to the same rectangle with a positive one. For example, x = 10 with
    // w = -5 becomes x = 5 with w = 5, and the source moves by the same amount.
    if (w < 0) x += w, sx += w, w = -w;
    if (h < 0) y += h, sy += h, h = -h;
    // Without a source bitmap, the call is a pattern fill with the same operation.
    if (!src || !src->target) return PatBlt(dst, x, y, w, h, rop);
    POINT d0 = Dev(dst, {x, y});
    // The source point is mapped without the origin shift, because it indexes the source's own
    // image.
    POINT s0 = ToDevice(*src, {sx, sy});
    // The source takes as many pixels as the destination's device extent, so BitBlt never
    // stretches in device space.
    int dw = ScaleX(dst, w), dh = ScaleY(dst, h);
    return Blit(dst, RECT{d0.x, d0.y, d0.x + dw, d0.y + dh}, *src, RECT{s0.x, s0.y, s0.x + dw, s0.y + dh}, rop);
  }
  bool StretchBlt(DcObj& dst, int x, int y, int w, int h, DcObj* src, int sx, int sy, int sw, int sh,
                  std::uint32_t rop) override {
    if (!src || !src->target || w == 0 || h == 0 || sw == 0 || sh == 0) return false;
    StretchRects g = StretchGeometry(dst, *src, x, y, w, h, sx, sy, sw, sh);
    return Blit(dst, g.dst, *src, g.src, rop);
  }
  bool TextRun(DcObj& dc, int x, int y, unsigned options, const RECT* rect, std::string_view text) override {
    // The text's width (a layout of its own) is wanted only to align it right or centred, to move the
    // current position, or to paint its background; a report's plain left-aligned texts skip it.
    const bool needWidth = (dc.st.textAlign & (TA_RIGHT | TA_CENTER | TA_UPDATECP)) || dc.st.bkMode == OPAQUE;
    int width = 0;
    POINT p;
    if (needWidth) {
      // TextReference lays out the text to find the reference point for the alignment, and writes
      // the width.
      p = TextReference(dc, x, y, text, width);
    } else {
      const POINT d = ToDevice(dc, {x, y});
      p = {d.x - dc.origin.x, d.y - dc.origin.y};
    }
    Draw d(*this, dc);
    if (!d) return false;
    if (rect) {
      RECT r = Offset(DeviceBox(dc, rect->left, rect->top, rect->right, rect->bottom), -dc.origin.x, -dc.origin.y);
      // The opaque rectangle is painted even when the text is empty, because the empty check comes
      // after it.
      if (options & ETO_OPAQUE) {
        cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
        SetColor(cr_, dc.st.bkColor);
        cairo_fill(cr_);
      }
      if (options & ETO_CLIPPED) {
        cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
        // This clip lasts until Draw's restore at return, so it bounds only this text.
        cairo_clip(cr_);
      }
    }
    if (text.empty()) return true;
    int ascent = 0, descent = 0;
    FontCell(FontOf(dc).lf, ascent, descent);
    POINT tl = TextTopLeft(dc, p, width, ascent, descent);
    // Only unrotated text gets the background box, where the escapement is a whole multiple of
    // 3600 tenths of a degree. The width is known here because OPAQUE made needWidth true.
    if (dc.st.bkMode == OPAQUE && FontOf(dc).lf.lfEscapement % 3600 == 0) {
      cairo_rectangle(cr_, tl.x, tl.y, width, ascent + descent);
      SetColor(cr_, dc.st.bkColor);
      cairo_fill(cr_);
    }
    VectorTextRun(cr_, dc, p, tl, text);
    return true;
  }

 private:
  // One primitive: the page opened if needed, the context's clip applied, everything undone after.
  class Draw {
   public:
    Draw(PdfPrinter& p, const DcObj& dc) : p_(p) {
      // Without a job there is no context, so ok_ stays false and every primitive fails.
      if (!p.cr_) return;
      // Any drawing marks the page open, so EndPage and EndDoc emit it even without a StartPage.
      p.onPage_ = true;
      cairo_save(p.cr_);
      Region clip = EffectiveClip(dc);
      for (const RECT& r : clip.Rects())
        cairo_rectangle(p.cr_, r.left - dc.origin.x, r.top - dc.origin.y, r.Width(), r.Height());
      // The clip is the union of the region's rectangles; an empty region clips everything out.
      cairo_clip(p.cr_);
      ok_ = true;
    }
    ~Draw() {
      // The restore undoes the clip, colours, dashes and line settings. Cairo does not save the
      // path, so each primitive must use up or drop its own.
      if (ok_) cairo_restore(p_.cr_);
    }
    explicit operator bool() const { return ok_; }

   private:
    PdfPrinter& p_;
    bool ok_ = false;
  };

  // The logical point is mapped to device pixels and then shifted by the context's origin, into
  // the coordinates the page's context uses.
  static POINT Dev(const DcObj& dc, POINT p) {
    POINT d = ToDevice(dc, p);
    return {d.x - dc.origin.x, d.y - dc.origin.y};
  }

  void Path(const DcObj& dc, const POINT* pts, int n, bool close) {
    // Pixel centres, so that a 1-pixel line covers the pixels the image driver would.
    for (int i = 0; i < n; ++i) {
      POINT p = Dev(dc, pts[i]);
      if (i == 0) cairo_move_to(cr_, p.x + 0.5, p.y + 0.5);
      else cairo_line_to(cr_, p.x + 0.5, p.y + 0.5);
    }
    if (close) cairo_close_path(cr_);
  }

  void Stroke(const DcObj& dc) {
    const LOGPEN& pen = PenOf(dc).lp;
    // With a null pen the path is discarded, so it cannot leak into a later fill.
    if (pen.lopnStyle == PS_NULL) {
      cairo_new_path(cr_);
      return;
    }
    // The pen's width is scaled to device pixels with a minimum of one, so a zero-width pen still
    // draws one pixel.
    double w = std::max(1, ScaleX(dc, pen.lopnWidth.x));
    cairo_set_line_width(cr_, w);
    // Wide lines get round caps and joins; one-pixel lines get butt caps and miter joins.
    cairo_set_line_cap(cr_, w > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, w > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    // Dashes sized as on a screen of 96 pixels per inch.
    double k = page_.dpi / 96.0;
    std::vector<double> dashes;
    // Wide pens are always drawn solid. At 300 dpi k is 3.125, so a dash is 56.25 pixels on and
    // 18.75 off.
    switch (w > 1 ? PS_SOLID : pen.lopnStyle) {
      case PS_DASH: dashes = {18 * k, 6 * k}; break;
      case PS_DOT: dashes = {3 * k, 3 * k}; break;
      case PS_DASHDOT: dashes = {9 * k, 6 * k, 3 * k, 6 * k}; break;
      case PS_DASHDOTDOT: dashes = {9 * k, 3 * k, 3 * k, 3 * k, 3 * k, 3 * k}; break;
      default: break;
    }
    // In OPAQUE mode a solid stroke in the background colour fills the gaps first, and
    // stroke_preserve keeps the path for the dashed stroke on top.
    if (!dashes.empty() && dc.st.bkMode == OPAQUE) {
      cairo_set_dash(cr_, nullptr, 0, 0);
      SetColor(cr_, dc.st.bkColor);
      cairo_stroke_preserve(cr_);
    }
    // An empty list, with a count of 0, turns dashing off.
    cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
    SetColor(cr_, pen.lopnColor);
    cairo_stroke(cr_);
  }

  // Fills the current path with a brush; keeps the path when asked (an outline follows).
  void Fill(const DcObj& dc, const BrushObj* b, bool keep) {
    // Without a brush nothing is filled. The path stays only when an outline will follow it.
    if (!b || b->style == BS_NULL) {
      if (!keep) cairo_new_path(cr_);
      return;
    }
    cairo_pattern_t* pattern = nullptr;
    if (b->style == BS_SOLID) {
      SetColor(cr_, b->color);
    } else {
      // Hatches and patterns tile their 8 x 8 (or the pattern's) pixels at screen size.
      Image tile;
      if (b->style == BS_HATCHED) {
        tile = Image(8, 8);
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            // Sampling with the origin and the brush origin zeroed starts the tile at the
            // pattern's phase 0. The repeated tile is then anchored at the page's user-space
            // origin.
            DcObj probe = dc;
            probe.origin = POINT{};
            probe.st.brushOrg = POINT{};
            tile.At(x, y) = BrushPixel(probe, *b, x, y);
          }
        if (dc.st.bkMode != OPAQUE) {
          // Transparent gaps: draw the lines only.
          for (auto& v : tile.px) v = v == ToPixel(b->color) ? v : 0xFFFFFFFFu;
        }
      } else if (b->pattern) {
        // In a copied monochrome pattern, nonzero bits take the background colour and zero bits
        // take the text colour.
        tile = *b->pattern;
        if (tile.mono)
          for (auto& v : tile.px) v = v ? ToPixel(dc.st.bkColor) : ToPixel(dc.st.textColor);
      }
      // When no tile exists, such as a pattern brush without a bitmap, the brush's colour is used
      // as a solid fill.
      if (tile.width <= 0) {
        SetColor(cr_, b->color);
      } else {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tile.width, tile.height);
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < tile.height; ++y)
          for (int x = 0; x < tile.width; ++x) {
            std::uint32_t v = tile.At(x, y);
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = v == 0xFFFFFFFFu ? 0 : (v | 0xFF000000u);
          }
        cairo_surface_mark_dirty(s);
        // The pattern holds its own reference to the surface, so the surface is released right
        // away.
        pattern = cairo_pattern_create_for_surface(s);
        cairo_surface_destroy(s);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        // Nearest-neighbour sampling keeps hatch lines sharp when they are scaled up.
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        cairo_matrix_t m;
        // The pattern matrix maps user space to pattern space, so k = 96 / dpi makes each tile
        // pixel span dpi / 96 printer pixels. At 300 dpi an 8-pixel hatch repeats every 25 printer
        // pixels, the size it has on screen.
        double k = 96.0 / page_.dpi;
        cairo_matrix_init_scale(&m, k, k);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_set_source(cr_, pattern);
      }
    }
    if (keep) cairo_fill_preserve(cr_);
    else cairo_fill(cr_);
    if (pattern) cairo_pattern_destroy(pattern);
    // Every fill leaves the default winding rule behind, including after the even-odd fills of
    // Polygon and FrameRect.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  }

  bool Blit(DcObj& dst, RECT d, const DcObj& src, RECT s, std::uint32_t rop) {
    // The source rectangle is cut to the bitmap, and parts outside it draw nothing. If nothing is
    // left, the call succeeds without drawing.
    RECT inside = Intersect(s, RECT{0, 0, src.target->width, src.target->height});
    if (inside.Empty() || d.Empty()) return true;
    Draw guard(*this, dst);
    if (!guard) return false;
    Image part(inside.Width(), inside.Height());
    std::uint32_t text = ToPixel(dst.st.textColor), bk = ToPixel(dst.st.bkColor);
    for (int y = 0; y < part.height; ++y)
      for (int x = 0; x < part.width; ++x) {
        std::uint32_t v = src.target->At(inside.left + x, inside.top + y);
        // Monochrome sources map nonzero bits to the background colour and zero bits to the text
        // colour, as patterns do.
        if (src.target->mono) v = v ? bk : text;
        // NOTSRCCOPY inverts the colour bits; every other operation copies them.
        if (rop == NOTSRCCOPY) v = ~v & 0xFFFFFF;
        part.At(x, y) = v;
      }
    // SRCAND becomes drop kind 1 and SRCPAINT drop kind 2; the other operations keep every pixel.
    int drop = rop == SRCAND ? 1 : (rop == SRCPAINT ? 2 : 0);
    cairo_surface_t* surface = SurfaceOf(part, drop);
    // The scale runs from source pixels to destination pixels. For example, with s 100 wide and d
    // 200 wide, kx is 2, and an inside part starting 10 pixels into s lands 20 pixels into d.
    double kx = double(d.Width()) / s.Width(), ky = double(d.Height()) / s.Height();
    cairo_save(cr_);
    // The clip stops the scaled image from spilling past the destination rectangle.
    cairo_rectangle(cr_, d.left, d.top, d.Width(), d.Height());
    cairo_clip(cr_);
    cairo_translate(cr_, d.left + (inside.left - s.left) * kx, d.top + (inside.top - s.top) * ky);
    cairo_scale(cr_, kx, ky);
    cairo_set_source_surface(cr_, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(surface);
    return true;
  }

  void Abandon() {
    if (cr_) cairo_destroy(cr_);
    cr_ = nullptr;
    // The surface is finished before the sink's abort, so the file is closed by the time the sink
    // drops it.
    cairo_surface_finish(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    onPage_ = false;
    if (sink_.abort) sink_.abort(path_);
  }

  PrinterPage page_;
  PrintJobSink sink_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::string path_, doc_;
  int pages_ = 0;
  bool onPage_ = false;
};

}  // namespace

HDC CreatePrinterDC(PrinterPage page, PrintJobSink sink) {
  // Paper sizes that are not positive, and resolutions outside 72 to 2400 dpi, yield no context.
  if (page.widthTenthMm <= 0 || page.heightTenthMm <= 0 || page.dpi < 72 || page.dpi > 2400) return 0;
  // The margin is clamped to between 0 and a quarter of the shorter side, so the printable area
  // keeps at least half of each side.
  const int margin = std::clamp(page.marginTenthMm, 0, std::min(page.widthTenthMm, page.heightTenthMm) / 4);
  // The products are computed in 64 bits and truncated. A4 at 300 dpi gives 2100 * 300 / 254 =
  // 2480 by 2970 * 300 / 254 = 3507 pixels.
  const int paperW = static_cast<int>(1LL * page.widthTenthMm * page.dpi / 254);
  const int paperH = static_cast<int>(1LL * page.heightTenthMm * page.dpi / 254);
  const int border = static_cast<int>(1LL * margin * page.dpi / 254);
  // A 100 margin gives a border of 118, so that A4 page has a printable area of 2244 by 3271
  // pixels.
  const int w = paperW - 2 * border, h = paperH - 2 * border;
  // The clamped margin is written back before the driver is built, so StartDoc's border uses the
  // same value.
  page.marginTenthMm = margin;
  DcObj dc;
  dc.driver = std::make_shared<PdfPrinter>(page, std::move(sink));
  dc.visible = Region(RECT{0, 0, w, h});
  dc.deviceSize = SIZE{w, h};
  dc.physicalSize = SIZE{paperW, paperH};
  dc.physicalOffset = POINT{border, border};
  dc.dpiX = dc.dpiY = page.dpi;
  // The printable size is in whole millimetres; for example, (2100 - 200) / 10 = 190.
  dc.widthMm = (page.widthTenthMm - 2 * margin) / 10;
  dc.heightMm = (page.heightTenthMm - 2 * margin) / 10;
  SelectDefaults(dc.st);
  // The context is registered in the object table, and its handle is returned.
  return HandleFrom<HDC>(Add(OBJ_DC, std::move(dc)));
}

namespace {
template <class Call>
int Job(HDC h, Call call) {
  DcObj* dc = Get<DcObj>(h);
  // An unknown handle yields SP_ERROR for every job call.
  if (!dc) return SP_ERROR;
  // The driver may end up deleting nothing, but keep it alive through the call all the same.
  std::shared_ptr<Driver> keep = dc->driver;
  return call(*keep, *dc);
}
}  // namespace

int StartDoc(HDC h, std::string_view name) {
  // The name is copied into a std::string because the driver's StartDoc takes one.
  return Job(h, [&](Driver& d, DcObj& dc) { return d.StartDoc(dc, std::string(name)); });
}
int StartPage(HDC h) {
  return Job(h, [](Driver& d, DcObj& dc) { return d.StartPage(dc); });
}
int EndPage(HDC h) {
  return Job(h, [](Driver& d, DcObj& dc) { return d.EndPage(dc); });
}
int EndDoc(HDC h) {
  return Job(h, [](Driver& d, DcObj& dc) { return d.EndDoc(dc); });
}
int AbortDoc(HDC h) {
  return Job(h, [](Driver& d, DcObj& dc) { return d.AbortDoc(dc); });
}

}  // namespace kv::gdi
