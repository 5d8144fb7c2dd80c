// The driver seam inside the drawing layer: every device context draws through one Driver. Three exist:
//   image    the in-memory raster of windows, memory contexts and tests (raster.cpp, text.cpp);
//   metafile the enhanced-metafile recorder, which turns each primitive into EMF records (emf_record.cpp);
//   printer  a cairo page per printed page, written as a PDF (pdf_driver.cpp).
// The public functions of gdi.h find the context and hand the call to its driver, so nothing above this
// folder knows which one it draws on. Coordinates arrive logical, as the caller gave them; a driver maps
// them with detail::ToDevice. State (pens, colours, modes, mapping, clip) lives in the DcObj, not here.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>
#include <string>
#include <string_view>

#include "platform/gdi/internal.h"

namespace kv::gdi::detail {

class Driver {
 public:
  virtual ~Driver() = default;
  // GetDeviceCaps(TECHNOLOGY): DT_RASDISPLAY, DT_METAFILE or DT_RASPRINTER.
  virtual int Technology() const = 0;

  virtual COLORREF SetPixel(DcObj& dc, int x, int y, COLORREF c) = 0;
  virtual COLORREF GetPixel(DcObj& dc, int x, int y) { return CLR_INVALID; }
  virtual bool Line(DcObj& dc, POINT from, POINT to) = 0;
  virtual bool Polyline(DcObj& dc, const POINT* pts, int n) = 0;
  virtual bool Polygon(DcObj& dc, const POINT* pts, int n) = 0;
  virtual bool Rectangle(DcObj& dc, int l, int t, int r, int b) = 0;
  virtual bool Ellipse(DcObj& dc, int l, int t, int r, int b) = 0;
  // A rectangle (logical) filled with the brush, right column and bottom row left out, raster op copy.
  virtual bool FillRect(DcObj& dc, const RECT& r, const BrushObj& brush) = 0;
  virtual bool FrameRect(DcObj& dc, const RECT& r, const BrushObj& brush) = 0;
  // A region in device coordinates (the region object's own coordinates offset by the mapping origin).
  virtual bool FillRgn(DcObj& dc, const Region& device, const BrushObj& brush) = 0;
  virtual bool PatBlt(DcObj& dc, int x, int y, int w, int h, std::uint32_t rop) = 0;
  virtual bool BitBlt(DcObj& dst, int x, int y, int w, int h, DcObj* src, int sx, int sy, std::uint32_t rop) = 0;
  virtual bool StretchBlt(DcObj& dst, int x, int y, int w, int h, DcObj* src, int sx, int sy, int sw, int sh,
                          std::uint32_t rop) = 0;
  virtual bool DrawFocusRect(DcObj& dc, const RECT& r) { return true; }  // an on-screen mark only
  virtual bool FloodFill(DcObj& dc, int x, int y, COLORREF c, int type) { return false; }  // needs pixels
  // TextOut and ExtTextOut; moves the current position when the alignment says TA_UPDATECP.
  virtual bool TextRun(DcObj& dc, int x, int y, unsigned options, const RECT* rect, std::string_view text) = 0;

  // Print jobs and pages; only the printer driver has them (the others answer SP_ERROR).
  virtual int StartDoc(DcObj& dc, const std::string& docName) { return -1; }
  virtual int StartPage(DcObj& dc) { return -1; }
  virtual int EndPage(DcObj& dc) { return -1; }
  virtual int EndDoc(DcObj& dc) { return -1; }
  virtual int AbortDoc(DcObj& dc) { return -1; }
};

// The raster driver, shared by every image context (it keeps no state of its own).
Driver& ImageDriver();

// The image driver's text (text.cpp).
bool RasterTextRun(DcObj& dc, int x, int y, unsigned options, const RECT* rect, std::string_view text);

// The printer driver's text: the same layout as the image driver's, shown as vectors on cairo, its
// top-left corner at topLeft (device units) before the escapement turns it about the reference point.
void VectorTextRun(cairo_t* cr, const DcObj& dc, POINT reference, POINT topLeft, std::string_view text);

// Helpers the drivers share.
// The advance of a text in the context's font (device pixels), and its cell height and ascent.
int TextAdvance(const DcObj& dc, std::string_view text);
void FontCell(const LOGFONT& lf, int& ascent, int& descent);
// A copy of a font drawn `stretch` times as wide (a new object, deleted as any font is).
HFONT StretchedFont(const FontObj& font, double stretch);
// Where a text drawn at device point `dev` with the context's alignment has its top-left corner.
POINT TextTopLeft(const DcObj& dc, POINT dev, int width, int ascent, int descent);
// Device rectangle (target coordinates) of two logical corners, normalised.
RECT DeviceBox(const DcObj& dc, int l, int t, int r, int b);
// A new context's objects: the black pen, the white brush, the system font and the default palette.
void SelectDefaults(DcState& st);
// StretchBlt's two rectangles in device units (each without its context's origin), normalised, and
// whether the copy mirrors across or down.
struct StretchRects {
  RECT dst, src;
  bool mirrorX = false, mirrorY = false;
};
StretchRects StretchGeometry(const DcObj& dst, const DcObj& src, int x, int y, int w, int h, int sx, int sy, int sw,
                             int sh);
// Where a text goes: the device point (without the origin) of (x, y), or of the current position when the
// alignment says TA_UPDATECP (which then moves on by the text's width); its width comes back too.
POINT TextReference(DcObj& dc, int x, int y, std::string_view text, int& width);

// Pictures and texts as the metafile formats hold them.
std::vector<std::uint8_t> PackedDib24(const Image& img);  // header and bottom-up rows, no colour table
std::u16string Cp949ToUtf16(std::string_view cp949);
std::string Utf16ToCp949(std::span<const std::uint8_t> d, std::size_t at, std::size_t units);
bool RecordDib(std::span<const std::uint8_t> rec, std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
               std::uint32_t cbBits, Image& out);

}  // namespace kv::gdi::detail
