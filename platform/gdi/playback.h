// Drawing a picture's records onto a device context, shared by the EMF and WMF players. A picture has its
// own coordinates: logical units, mapped by its own mapping records to its device units, whose bounds map
// onto the target rectangle of the destination. Objects the records create live in the picture's own table
// and are deleted at the end; the destination's objects, colours, modes and clip are restored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/internal.h"

namespace kv::gdi::detail {

class Playback {
 public:
  // bounds: the picture's inclusive bounds in its device units; target: inclusive, destination logical units.
  Playback(HDC dst, const RECT& bounds, const RECT& target, SIZE refDevice, SIZE refMm);
  ~Playback();
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // The picture's mapping.
  void SetMapMode(int mode);
  void SetWindowOrg(int x, int y);
  void SetWindowExt(int cx, int cy);
  void SetViewportOrg(int x, int y);
  void SetViewportExt(int cx, int cy);
  void Save();
  void Restore(int level);

  // The object table (index 0 unused; stock objects by kStock | n).
  static constexpr std::uint32_t kStock = 0x80000000;
  void CreatePen(std::uint32_t ix, int style, int width, COLORREF color);
  void CreateBrush(std::uint32_t ix, int style, COLORREF color, int hatch);
  void CreatePatternBrush(std::uint32_t ix, const Image& pattern);
  void CreateFont(std::uint32_t ix, LOGFONT lf);  // face in CP949, height in picture logical units
  // A placeholder in the table for objects that draw nothing here (palettes, regions).
  void CreateOther(std::uint32_t ix);
  // The lowest free index, as the old-style metafile numbers its objects.
  std::uint32_t FreeIndex() const;
  void Select(std::uint32_t ix);
  void Delete(std::uint32_t ix);

  void SetBkMode(int m);
  void SetBkColor(COLORREF c);
  void SetTextColor(COLORREF c);
  void SetTextAlign(unsigned a);
  void SetRop2(int r);
  void SetStretchMode(int m);

  // Drawing, in picture logical units.
  void MoveTo(POINT p);
  void LineTo(POINT p);
  void Polyline(const std::vector<POINT>& pts);
  void Polygon(const std::vector<POINT>& pts);
  void Rectangle(const RECT& r);
  void Ellipse(const RECT& r);
  void SetPixel(POINT p, COLORREF c);
  // advance: the text's width as recorded (picture logical units; 0 unknown): a text laid out wider here
  // than its recorded width maps to is drawn narrower to fit it, as the page around it scales.
  void Text(POINT p, unsigned options, const RECT* rect, const std::string& cp949, long advance = 0);
  void PatBlt(const RECT& r, std::uint32_t rop);  // r: left, top, right, bottom exclusive
  void Picture(const RECT& r, const Image& img, std::uint32_t rop);
  // Clipping: a region in picture device units (nullopt: none), or a logical rectangle to intersect.
  void SelectClip(const std::optional<std::vector<RECT>>& deviceRects);
  void IntersectClip(const RECT& logical);

 private:
  double MapX(double x) const;  // picture logical -> destination logical
  double MapY(double y) const;
  POINT Map(POINT p) const;
  RECT MapRect(const RECT& r) const;
  double LengthScale() const;   // picture logical length -> destination logical length (along y)
  HGDIOBJ& Slot(std::uint32_t ix);

  HDC dst_;
  int baseLevel_ = 0;
  int depth_ = 0;
  std::optional<Region> baseClip_;
  RECT bounds_, target_;
  SIZE refDevice_, refMm_;
  struct Mapping {
    int mode = MM_TEXT;
    POINT wOrg, vOrg;
    SIZE wExt{1, 1}, vExt{1, 1};
  };
  Mapping map_;
  std::vector<Mapping> saved_;
  std::vector<HGDIOBJ> table_;
};

}  // namespace kv::gdi::detail
