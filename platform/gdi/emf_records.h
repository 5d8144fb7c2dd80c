// One EMF record drawn through a sink: the Playback of a device context, or the writer of an old-style
// metafile. Each record is checked for its own fields first: one too short for what it claims, or whose
// counts and offsets reach past it, is skipped; so are the kinds nothing here draws.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/driver.h"
#include "platform/gdi/emf_format.h"

namespace kv::gdi::detail {
using namespace emf;

// The part (x, y, w, h) of a decoded DIB whose rows were stored bottom-up when `bottomUp`: the source
// rectangle of the DIB records counts rows from the bottom for those.
// A rectangle from a corner and an extent as a record gives them. A file may hold any numbers there: the
// sums are taken wide and kept within a range where a width or a height still fits an int.
inline int ClampCoord(std::int64_t v) {
  constexpr std::int64_t kMax = std::int64_t{1} << 29;
  return static_cast<int>(std::clamp(v, -kMax, kMax));
}
inline RECT Extent(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  return RECT{ClampCoord(x), ClampCoord(y), ClampCoord(x + w), ClampCoord(y + h)};
}

inline Image SourcePart(const Image& img, int x, int y, int w, int h) {
  RECT in = Intersect(Extent(x, y, w, h), RECT{0, 0, img.width, img.height});
  if (in.Empty()) return Image{};
  Image part(in.Width(), in.Height());
  for (int yy = 0; yy < part.height; ++yy)
    for (int xx = 0; xx < part.width; ++xx) part.At(xx, yy) = img.At(in.left + xx, in.top + yy);
  return part;
}

template <class Sink>
void PlayEmfRecord(Sink& pb, std::span<const std::uint8_t> r, std::uint32_t type) {
  const std::size_t n = r.size();
  auto has = [&](std::size_t bytes) { return n >= bytes; };
  auto pt = [&](std::size_t at) { return POINT{GetI32(r, at), GetI32(r, at + 4)}; };
  auto rect = [&](std::size_t at) { return RECT{GetI32(r, at), GetI32(r, at + 4), GetI32(r, at + 8), GetI32(r, at + 12)}; };
  switch (type) {
    case EMR_SETMAPMODE: if (has(12)) pb.SetMapMode(GetI32(r, 8)); break;
    case EMR_SETWINDOWEXTEX: if (has(16)) pb.SetWindowExt(GetI32(r, 8), GetI32(r, 12)); break;
    case EMR_SETWINDOWORGEX: if (has(16)) pb.SetWindowOrg(GetI32(r, 8), GetI32(r, 12)); break;
    case EMR_SETVIEWPORTEXTEX: if (has(16)) pb.SetViewportExt(GetI32(r, 8), GetI32(r, 12)); break;
    case EMR_SETVIEWPORTORGEX: if (has(16)) pb.SetViewportOrg(GetI32(r, 8), GetI32(r, 12)); break;
    case EMR_SAVEDC: pb.Save(); break;
    case EMR_RESTOREDC: if (has(12)) pb.Restore(GetI32(r, 8)); break;
    case EMR_SETBKMODE: if (has(12)) pb.SetBkMode(GetI32(r, 8)); break;
    case EMR_SETROP2: if (has(12)) pb.SetRop2(GetI32(r, 8)); break;
    case EMR_SETSTRETCHBLTMODE: if (has(12)) pb.SetStretchMode(GetI32(r, 8)); break;
    case EMR_SETTEXTALIGN: if (has(12)) pb.SetTextAlign(Get32(r, 8)); break;
    case EMR_SETTEXTCOLOR: if (has(12)) pb.SetTextColor(Get32(r, 8)); break;
    case EMR_SETBKCOLOR: if (has(12)) pb.SetBkColor(Get32(r, 8)); break;
    case EMR_MOVETOEX: if (has(16)) pb.MoveTo(pt(8)); break;
    case EMR_LINETO: if (has(16)) pb.LineTo(pt(8)); break;
    case EMR_SETPIXELV: if (has(20)) pb.SetPixel(pt(8), Get32(r, 16)); break;
    case EMR_RECTANGLE: if (has(24)) pb.Rectangle(rect(8)); break;
    case EMR_ELLIPSE: if (has(24)) pb.Ellipse(rect(8)); break;
    case EMR_INTERSECTCLIPRECT: if (has(24)) pb.IntersectClip(rect(8)); break;
    case EMR_SELECTOBJECT: if (has(12)) pb.Select(Get32(r, 8)); break;
    case EMR_DELETEOBJECT: if (has(12)) pb.Delete(Get32(r, 8)); break;
    case EMR_CREATEPEN:
      if (has(28)) pb.CreatePen(Get32(r, 8), GetI32(r, 12), GetI32(r, 16), Get32(r, 24));
      break;
    case EMR_CREATEBRUSHINDIRECT:
      if (has(24)) pb.CreateBrush(Get32(r, 8), GetI32(r, 12), Get32(r, 16), GetI32(r, 20));
      break;
    case EMR_CREATEDIBPATTERNBRUSHPT: {
      if (!has(32)) break;
      Image img;
      if (RecordDib(r, Get32(r, 16), Get32(r, 20), Get32(r, 24), Get32(r, 28), img)) pb.CreatePatternBrush(Get32(r, 8), img);
      else pb.CreateBrush(Get32(r, 8), BS_SOLID, 0, 0);
      break;
    }
    case EMR_CREATEPALETTE: if (has(12)) pb.CreateOther(Get32(r, 8)); break;
    case EMR_EXTCREATEFONTINDIRECTW: {
      if (!has(12 + 92)) break;
      LOGFONT lf;
      lf.lfHeight = GetI32(r, 12);
      lf.lfWidth = GetI32(r, 16);
      lf.lfEscapement = GetI32(r, 20);
      lf.lfOrientation = GetI32(r, 24);
      lf.lfWeight = GetI32(r, 28);
      lf.lfItalic = r[32];
      lf.lfUnderline = r[33];
      lf.lfStrikeOut = r[34];
      lf.lfCharSet = r[35];
      lf.lfOutPrecision = r[36];
      lf.lfClipPrecision = r[37];
      lf.lfQuality = r[38];
      lf.lfPitchAndFamily = r[39];
      lf.lfFaceName = Utf16ToCp949(r, 40, LF_FACESIZE);
      pb.CreateFont(Get32(r, 8), lf);
      break;
    }
    case EMR_POLYLINE16:
    case EMR_POLYGON16:
    case EMR_POLYLINE:
    case EMR_POLYGON: {
      if (!has(28)) break;
      bool wide = type == EMR_POLYLINE || type == EMR_POLYGON;
      std::uint32_t count = Get32(r, 24), each = wide ? 8 : 4;
      if (count > (n - 28) / each) break;
      std::vector<POINT> pts(count);
      for (std::uint32_t i = 0; i < count; ++i)
        pts[i] = wide ? pt(28 + 8 * i) : POINT{GetI16(r, 28 + 4 * i), GetI16(r, 30 + 4 * i)};
      if (type == EMR_POLYLINE16 || type == EMR_POLYLINE) pb.Polyline(pts);
      else pb.Polygon(pts);
      break;
    }
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: {
      // 8 bounds, 24 number of polygons, 28 total points, 32 counts, then the points.
      if (!has(32)) break;
      std::uint32_t polys = Get32(r, 24), total = Get32(r, 28);
      if (polys > (n - 32) / 4 || total > (n - 32 - 4 * polys) / 4) break;
      std::size_t at = 32 + 4 * std::size_t(polys);
      std::uint64_t used = 0;
      for (std::uint32_t k = 0; k < polys; ++k) {
        std::uint32_t c = Get32(r, 32 + 4 * k);
        if (used + c > total) break;
        std::vector<POINT> pts(c);
        for (std::uint32_t i = 0; i < c; ++i) pts[i] = POINT{GetI16(r, at + 4 * (used + i)), GetI16(r, at + 4 * (used + i) + 2)};
        used += c;
        if (type == EMR_POLYPOLYLINE16) pb.Polyline(pts);
        else pb.Polygon(pts);
      }
      break;
    }
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA: {
      if (!has(kTextRecordFixed)) break;
      std::uint32_t chars = Get32(r, 44), off = Get32(r, 48), options = Get32(r, 52);
      std::size_t unit = type == EMR_EXTTEXTOUTW ? 2 : 1;
      if (off > n || chars > (n - off) / unit) break;
      std::string text = type == EMR_EXTTEXTOUTW ? Utf16ToCp949(r, off, chars)
                                                 : std::string(r.begin() + off, r.begin() + off + chars);
      RECT clip = rect(56);
      bool useRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
      // The characters' advances, when the record has them whole: the width the text was laid out at.
      long advance = 0;
      if (std::uint32_t offDx = Get32(r, 72); offDx >= kTextRecordFixed && offDx <= n && chars <= (n - offDx) / 4)
        for (std::uint32_t i = 0; i < chars; ++i) advance += GetI32(r, offDx + 4 * i);
      pb.Text(pt(36), options, useRect ? &clip : nullptr, text, advance);
      break;
    }
    case EMR_EXTSELECTCLIPRGN: {
      if (!has(16)) break;
      std::uint32_t cb = Get32(r, 8);
      if (cb == 0) {
        pb.SelectClip(std::nullopt);
        break;
      }
      if (cb > n - 16 || cb < 32) break;
      std::uint32_t count = Get32(r, 16 + 8);
      if (count > (cb - 32) / 16) break;
      std::vector<RECT> rects(count);
      for (std::uint32_t i = 0; i < count; ++i) rects[i] = rect(16 + 32 + 16 * i);
      pb.SelectClip(rects);
      break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
      std::size_t fixed = type == EMR_BITBLT ? 100 : 108;
      if (!has(fixed)) break;
      RECT d = Extent(GetI32(r, 24), GetI32(r, 28), GetI32(r, 32), GetI32(r, 36));
      std::uint32_t rop = Get32(r, 40);
      std::uint32_t offBmi = Get32(r, 84), cbBmi = Get32(r, 88), offBits = Get32(r, 92), cbBits = Get32(r, 96);
      if (cbBmi == 0) {
        pb.PatBlt(d, rop);
        break;
      }
      Image img;
      if (!RecordDib(r, offBmi, cbBmi, offBits, cbBits, img)) break;
      int sx = GetI32(r, 44), sy = GetI32(r, 48);
      int sw = type == EMR_STRETCHBLT ? GetI32(r, 100) : d.Width();
      int sh = type == EMR_STRETCHBLT ? GetI32(r, 104) : d.Height();
      Image part = SourcePart(img, sx, sy, sw, sh);
      if (part.width) pb.Picture(d, part, rop);
      break;
    }
    case EMR_STRETCHDIBITS: {
      if (!has(80)) break;
      Image img;
      if (!RecordDib(r, Get32(r, 48), Get32(r, 52), Get32(r, 56), Get32(r, 60), img)) break;
      int sx = GetI32(r, 32), sy = GetI32(r, 36), sw = GetI32(r, 40), sh = GetI32(r, 44);
      // The source rectangle's y counts from the bottom row of the DIB.
      int top = ClampCoord(std::int64_t{img.height} - sy - sh);
      Image part = SourcePart(img, sx, top, sw, sh);
      RECT d = Extent(GetI32(r, 24), GetI32(r, 28), GetI32(r, 72), GetI32(r, 76));
      if (part.width) pb.Picture(d, part, Get32(r, 68));
      break;
    }
    default: break;  // kinds that draw nothing here
  }
}


}  // namespace kv::gdi::detail
