// Old-style Windows metafiles (WMF): read into an enhanced metafile, and written from one.
//
// Layout, little-endian, sizes in 16-bit words where the format says so:
//   Placeable header (optional, 22 bytes):
//     offset size meaning
//          0    4 key 0x9AC6CDD7
//          4    2 handle (0)
//          6    8 bounding box: left, top, right, bottom (int16, logical units)
//         14    2 logical units per inch
//         16    4 reserved, 20 2 checksum (XOR of the ten words before it)
//   METAHEADER (18 bytes):
//          0    2 type (1 in memory, 2 on disk)
//          2    2 header size in words (9)
//          4    2 version (0x0300)
//          6    4 file size in words
//         10    2 number of objects, 12 4 largest record in words, 16 2 unused (0)
//   Records: 0 4 size in words (at least 3), 4 2 function, 6 the parameters as 16-bit words, usually last
//   argument first (META_LINETO is y, then x). META_EOF (0x0000, size 3) ends the file.
// Worked example: META_RECTANGLE drawing (10, 20)-(110, 70) is 7 words: 07 00 00 00 1B 04 46 00 6E 00 14 00 0A 00
// (bottom 70, right 110, top 20, left 10).
//
// Reading draws each record through a Playback onto an EMF recording context, so the result is an ordinary
// enhanced metafile. A placeable file's box maps at 96 pixels per inch; a file without one is taken at one
// logical unit per pixel. Objects take the lowest free index, as the format wants.
#include <algorithm>
#include <map>

#include "platform/gdi/dib.h"
#include "platform/gdi/emf.h"
#include "platform/gdi/emf_records.h"
#include "platform/gdi/playback.h"
#include "platform/sys/cp949.h"

namespace kv::gdi {
using namespace detail;

namespace {

// The key that marks a placeable header in the first four bytes; without it the data must begin
// with the METAHEADER.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
// kPlaceableSize is also where the METAHEADER starts when the key is present; kMetaHeaderSize is
// the nine-word header used both when reading and when writing.
constexpr std::size_t kPlaceableSize = 22, kMetaHeaderSize = 18;

// Function numbers of the records this file reads or writes; any other number read from a file
// falls to the default case and is skipped.
enum : std::uint16_t {
  META_EOF = 0x0000, META_SAVEDC = 0x001E, META_REALIZEPALETTE = 0x0035, META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104, META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107,
  META_RESTOREDC = 0x0127, META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E, META_DELETEOBJECT = 0x01F0,
  META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D, META_SETVIEWPORTEXT = 0x020E, META_LINETO = 0x0213, META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F, META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538,
  META_PATBLT = 0x061D, META_DIBBITBLT = 0x0940, META_EXTTEXTOUT = 0x0A32, META_DIBSTRETCHBLT = 0x0B41,
  META_SETDIBTODEV = 0x0D33, META_STRETCHDIB = 0x0F43, META_CREATEPALETTE = 0x00F7, META_SELECTPALETTE = 0x0234,
  META_DIBCREATEPATTERNBRUSH = 0x0142, META_CREATEREGION = 0x06FF,
};

// The parameters of one record as 16-bit words, read safely.
struct Params {
  std::span<const std::uint8_t> d;  // the parameter bytes
  // words() rounds down, so an odd trailing byte is never read as a word; the accessors take word
  // indexes, so I(3) reads bytes 6 and 7 as signed and U(3) reads the same bytes unsigned.
  std::size_t words() const { return d.size() / 2; }
  int I(std::size_t w) const { return static_cast<std::int16_t>(emf::Get16(d, 2 * w)); }
  unsigned U(std::size_t w) const { return emf::Get16(d, 2 * w); }
  std::uint32_t U32(std::size_t w) const { return emf::Get32(d, 2 * w); }
  // A colour spans two words, low word first; the top byte is masked off to leave a plain
  // 0x00BBGGRR value.
  COLORREF Color(std::size_t w) const { return U32(w) & 0xFFFFFF; }
};

// A DIB carried inside a record, from word w to the end of the record.
bool ParamDib(const Params& p, std::size_t w, Image& out) {
  // The DIB must start inside the parameters; DecodeDib then decides whether the rest is usable,
  // and out is left untouched on failure.
  if (w * 2 >= p.d.size()) return false;
  Dib dib;
  if (!DecodeDib(p.d.subspan(w * 2), dib)) return false;
  out = std::move(dib.image);
  return true;
}

// viewportSet and mapMode live in the caller across records. viewportSet tells later window-extent
// records whether a viewport extent was already given.
void PlayWmfRecord(Playback& pb, std::uint16_t fn, const Params& p, bool& viewportSet, int& mapMode) {
  // has(w) is true when the record carries at least w parameter words; every case checks it before
  // reading, so short records are dropped rather than read past their end.
  auto has = [&](std::size_t w) { return p.words() >= w; };
  // Reads a count at word countAt, then that many x, y pairs; a count larger than the words left
  // gives an empty list. Example: words 3, 1, 2, 3, 4, 5, 6 read from countAt 0 give (1,2), (3,4)
  // and (5,6).
  auto points = [&](std::size_t countAt) {
    std::vector<POINT> pts;
    if (!has(countAt + 1)) return pts;
    std::size_t n = p.U(countAt);
    if (n > (p.words() - countAt - 1) / 2) return pts;
    for (std::size_t i = 0; i < n; ++i) pts.push_back(POINT{p.I(countAt + 1 + 2 * i), p.I(countAt + 2 + 2 * i)});
    return pts;
  };
  switch (fn) {
    case META_SAVEDC: pb.Save(); break;
    case META_RESTOREDC: if (has(1)) pb.Restore(p.I(0)); break;
    case META_SETBKMODE: if (has(1)) pb.SetBkMode(p.I(0)); break;
    case META_SETMAPMODE:
      if (has(1)) {
        mapMode = p.I(0);
        pb.SetMapMode(mapMode);
      }
      break;
    case META_SETROP2: if (has(1)) pb.SetRop2(p.I(0)); break;
    case META_SETSTRETCHBLTMODE: if (has(1)) pb.SetStretchMode(p.I(0)); break;
    case META_SETTEXTALIGN: if (has(1)) pb.SetTextAlign(p.U(0)); break;
    case META_SETBKCOLOR: if (has(2)) pb.SetBkColor(p.Color(0)); break;
    case META_SETTEXTCOLOR: if (has(2)) pb.SetTextColor(p.Color(0)); break;
    // Coordinate pairs are stored y first, so word 1 is x and word 0 is y.
    case META_SETWINDOWORG: if (has(2)) pb.SetWindowOrg(p.I(1), p.I(0)); break;
    case META_SETWINDOWEXT:
      if (has(2)) {
        pb.SetWindowExt(p.I(1), p.I(0));
        // Without a viewport of its own, a logical unit is a pixel.
        if (!viewportSet) pb.SetViewportExt(p.I(1), p.I(0));
      }
      break;
    case META_SETVIEWPORTORG: if (has(2)) pb.SetViewportOrg(p.I(1), p.I(0)); break;
    case META_SETVIEWPORTEXT:
      if (has(2)) {
        // Recorded first so that later window-extent records stop copying their size into the
        // viewport.
        viewportSet = true;
        pb.SetViewportExt(p.I(1), p.I(0));
      }
      break;
    case META_MOVETO: if (has(2)) pb.MoveTo(POINT{p.I(1), p.I(0)}); break;
    case META_LINETO: if (has(2)) pb.LineTo(POINT{p.I(1), p.I(0)}); break;
    // The four words are read in reverse so that RECT receives left, top, right, bottom.
    case META_RECTANGLE: if (has(4)) pb.Rectangle(RECT{p.I(3), p.I(2), p.I(1), p.I(0)}); break;
    case META_ELLIPSE: if (has(4)) pb.Ellipse(RECT{p.I(3), p.I(2), p.I(1), p.I(0)}); break;
    case META_INTERSECTCLIPRECT: if (has(4)) pb.IntersectClip(RECT{p.I(3), p.I(2), p.I(1), p.I(0)}); break;
    // The colour sits in words 0 and 1, then y, then x.
    case META_SETPIXEL: if (has(4)) pb.SetPixel(POINT{p.I(3), p.I(2)}, p.Color(0)); break;
    case META_POLYLINE: {
      auto pts = points(0);
      // Fewer than two points draw nothing and are not passed on.
      if (pts.size() >= 2) pb.Polyline(pts);
      break;
    }
    case META_POLYGON: {
      auto pts = points(0);
      if (pts.size() >= 2) pb.Polygon(pts);
      break;
    }
    // Word 0 is the polygon count, then one point count per polygon, then all the points in order.
    // Example: two polygons of 3 and 4 points put the counts in words 1 and 2, the first polygon
    // in words 3 to 8 and the second from word 9.
    case META_POLYPOLYGON: {
      if (!has(1)) break;
      std::size_t polys = p.U(0);
      // Guards the count table; a polygon whose points run past the record ends the loop, and the
      // polygons already drawn stay drawn.
      if (polys > p.words() - 1) break;
      std::size_t at = 1 + polys;
      for (std::size_t k = 0; k < polys; ++k) {
        std::size_t n = p.U(1 + k);
        if (n > (p.words() - at) / 2) break;
        std::vector<POINT> pts;
        for (std::size_t i = 0; i < n; ++i) pts.push_back(POINT{p.I(at + 2 * i), p.I(at + 2 * i + 1)});
        at += 2 * n;
        if (pts.size() >= 2) pb.Polygon(pts);
      }
      break;
    }
    case META_TEXTOUT: {
      if (!has(1)) break;
      // Word 0 is the byte length, and the string is padded to whole words before y and x. With n
      // = 5 the text fills words 1 to 3, y is word 4 and x is word 5, so six words are needed.
      std::size_t n = p.U(0), words = (n + 1) / 2;
      if (!has(1 + words + 2)) break;
      std::string text(p.d.begin() + 2, p.d.begin() + 2 + n);
      pb.Text(POINT{p.I(1 + words + 1), p.I(1 + words)}, 0, nullptr, text);
      break;
    }
    case META_EXTTEXTOUT: {
      if (!has(4)) break;
      int y = p.I(0), x = p.I(1);
      std::size_t n = p.U(2);
      unsigned options = p.U(3);
      std::size_t at = 4;
      RECT r{};
      // Only opaque or clipped text carries a rectangle, read here as left, top, right, bottom;
      // the string then starts at word 8 instead of word 4.
      bool useRect = options & (ETO_OPAQUE | ETO_CLIPPED);
      if (useRect) {
        if (!has(8)) break;
        r = RECT{p.I(4), p.I(5), p.I(6), p.I(7)};
        at = 8;
      }
      // The string must fit in the words left; anything after it in the record is not read.
      if (n > (p.words() - at) * 2) break;
      std::string text(p.d.begin() + 2 * at, p.d.begin() + 2 * at + n);
      pb.Text(POINT{x, y}, options, useRect ? &r : nullptr, text);
      break;
    }
    case META_CREATEPENINDIRECT:
      // Style, width, a word that is not read, then the colour in words 3 and 4. A short record
      // still takes an object index, so later numbers line up.
      if (has(5)) pb.CreatePen(pb.FreeIndex(), p.I(0), p.I(1), p.Color(3));
      else pb.CreateOther(pb.FreeIndex());
      break;
    case META_CREATEBRUSHINDIRECT:
      // Style, colour in words 1 and 2, hatch in word 3.
      if (has(4)) pb.CreateBrush(pb.FreeIndex(), p.I(0), p.Color(1), p.I(3));
      else pb.CreateOther(pb.FreeIndex());
      break;
    case META_CREATEFONTINDIRECT: {
      // Nine words hold the five size fields and the eight one-byte fields at bytes 10 to 17; the
      // face name starts at byte 18.
      if (!has(9)) {
        pb.CreateOther(pb.FreeIndex());
        break;
      }
      LOGFONT lf;
      lf.lfHeight = p.I(0);
      lf.lfWidth = p.I(1);
      lf.lfEscapement = p.I(2);
      lf.lfOrientation = p.I(3);
      lf.lfWeight = p.I(4);
      const std::uint8_t* b = p.d.data() + 10;
      lf.lfItalic = b[0];
      lf.lfUnderline = b[1];
      lf.lfStrikeOut = b[2];
      lf.lfCharSet = b[3];
      lf.lfOutPrecision = b[4];
      lf.lfClipPrecision = b[5];
      lf.lfQuality = b[6];
      lf.lfPitchAndFamily = b[7];
      std::string face;
      // Stops at the first zero byte, at the end of the record or after LF_FACESIZE bytes,
      // whichever comes first.
      for (std::size_t i = 18; i < p.d.size() && i < 18 + LF_FACESIZE && p.d[i]; ++i)
        face += static_cast<char>(p.d[i]);
      lf.lfFaceName = face;
      pb.CreateFont(pb.FreeIndex(), lf);
      break;
    }
    case META_CREATEPALETTE:
    case META_CREATEREGION:
    // These objects are not rebuilt, but each still takes an index, so select and delete records
    // for later objects reach the right ones.
    case META_DIBCREATEPATTERNBRUSH: pb.CreateOther(pb.FreeIndex()); break;
    // The record's object number is passed on one higher, for select and delete alike.
    case META_SELECTOBJECT: if (has(1)) pb.Select(p.U(0) + 1); break;
    case META_DELETEOBJECT: if (has(1)) pb.Delete(p.U(0) + 1); break;
    case META_PATBLT:
      // The raster operation spans words 0 and 1, then come height, width, y and x. A width of 50
      // and height of 30 at (10, 20) fill (10, 20)-(60, 50).
      if (has(6)) pb.PatBlt(RECT{p.I(5), p.I(4), p.I(5) + p.I(3), p.I(4) + p.I(2)}, p.U32(0));
      break;
    case META_STRETCHDIB: {
      // rop, usage, srcH, srcW, srcY, srcX, destH, destW, destY, destX, DIB
      Image img;
      if (!has(11) || !ParamDib(p, 11, img)) break;
      int sx = p.I(6), sy = p.I(5), sw = p.I(4), sh = p.I(3);
      // The source y counts from the bottom of the DIB and is turned into a row from the top. An
      // image 100 high with srcY 10 and srcH 20 gives row 70. Nothing is drawn when SourcePart
      // returns zero width.
      Image part = SourcePart(img, sx, img.height - sy - sh, sw, sh);
      if (part.width) pb.Picture(RECT{p.I(10), p.I(9), p.I(10) + p.I(8), p.I(9) + p.I(7)}, part, p.U32(0));
      break;
    }
    case META_DIBSTRETCHBLT: {
      // rop, srcH, srcW, srcY, srcX, destH, destW, destY, destX, DIB
      Image img;
      if (!has(10) || !ParamDib(p, 10, img)) break;
      Image part = SourcePart(img, p.I(5), p.I(4), p.I(3), p.I(2));
      if (part.width) pb.Picture(RECT{p.I(9), p.I(8), p.I(9) + p.I(7), p.I(8) + p.I(6)}, part, p.U32(0));
      break;
    }
    case META_DIBBITBLT: {
      // rop, srcY, srcX, height, width, destY, destX, DIB
      Image img;
      if (!has(8) || !ParamDib(p, 8, img)) break;
      int w = p.I(4), h = p.I(3);
      Image part = SourcePart(img, p.I(2), p.I(1), w, h);
      if (part.width) pb.Picture(RECT{p.I(6), p.I(5), p.I(6) + w, p.I(5) + h}, part, p.U32(0));
      break;
    }
    case META_SETDIBTODEV: {
      // usage, scan count, start scan, srcY, srcX, height, width, destY, destX, DIB
      Image img;
      if (!has(9) || !ParamDib(p, 9, img)) break;
      int w = p.I(6), h = p.I(5);
      Image part = SourcePart(img, p.I(4), img.height - p.I(3) - h, w, h);
      // This record carries no raster operation, so the pixels are copied.
      if (part.width) pb.Picture(RECT{p.I(8), p.I(7), p.I(8) + w, p.I(7) + h}, part, SRCCOPY);
      break;
    }
    default: break;
  }
}

}  // namespace

HENHMETAFILE SetWinMetaFileBits(std::span<const std::uint8_t> d, HDC ref) {
  std::size_t at = 0;
  // The placeable header is recognised only by its key; data too short for it is read as starting
  // with the METAHEADER.
  bool placeable = d.size() >= kPlaceableSize && emf::Get32(d, 0) == kPlaceableKey;
  RECT box{};
  int inch = 0;
  if (placeable) {
    box = RECT{emf::GetI16(d, 6), emf::GetI16(d, 8), emf::GetI16(d, 10), emf::GetI16(d, 12)};
    inch = static_cast<int>(emf::Get16(d, 14));
    at = kPlaceableSize;
  }
  if (d.size() < at + kMetaHeaderSize) return 0;
  unsigned type = emf::Get16(d, at), headerWords = emf::Get16(d, at + 2);
  // Only the two known type values and a nine-word header are accepted; anything else returns 0
  // before a recording context is made.
  if ((type != 1 && type != 2) || headerWords != 9) return 0;
  std::size_t end = d.size();
  std::uint64_t declared = 2ULL * emf::Get32(d, at + 6);
  // The header's file size can only shorten the range read, and only when it is at least the
  // header size and below the bytes left; otherwise the whole span is used.
  if (declared >= kMetaHeaderSize && declared < end - at) end = at + declared;
  // Returns 0 if no recording context can be made; once one exists it is always closed, even when
  // no record plays.
  HDC rec = CreateEnhMetaFile(ref, "");
  if (!rec) return 0;
  {
    // The inner block ends the Playback's life before CloseEnhMetaFile runs.
    Playback pb(rec, RECT{0, 0, 0, 0}, RECT{0, 0, 0, 0}, SIZE{1280, 1024}, SIZE{339, 271});
    bool viewportSet = false;
    int mapMode = MM_TEXT;
    // The box is mapped at 96 pixels per inch: a box 1440 units wide at 1440 units per inch gives
    // a viewport 96 wide. A zero extent or zero units per inch would divide by zero or give
    // nothing, so such files keep one unit per pixel.
    if (placeable && inch > 0 && box.right != box.left && box.bottom != box.top) {
      pb.SetMapMode(MM_ANISOTROPIC);
      pb.SetWindowOrg(box.left, box.top);
      pb.SetWindowExt(box.right - box.left, box.bottom - box.top);
      pb.SetViewportExt(std::max(1, (box.right - box.left) * 96 / inch), std::max(1, (box.bottom - box.top) * 96 / inch));
      viewportSet = true;
    }
    bool ended = false;
    // Records start right after the header, headerWords words in; each pass needs at least the six
    // bytes of size and function.
    for (std::size_t p = at + 2 * headerWords; p + 6 <= end;) {
      std::uint64_t bytes = 2ULL * emf::Get32(d, p);
      std::uint16_t fn = static_cast<std::uint16_t>(emf::Get16(d, p + 4));
      // Sizes are in words and are doubled to bytes; under 6 bytes a record cannot hold even its
      // own size and function.
      if (bytes < 6 || bytes > end - p) break;  // a damaged record ends the picture here
      // META_EOF stops playback even when more bytes follow.
      if (fn == META_EOF) {
        ended = true;
        break;
      }
      PlayWmfRecord(pb, fn, Params{d.subspan(p + 6, bytes - 6)}, viewportSet, mapMode);
      p += bytes;
    }
    (void)ended;
  }
  return CloseEnhMetaFile(rec);
}

// ---- writing ----

namespace {

// Writes old-style records for what an EMF's records draw, in the picture's device units (MM_TEXT).
class WmfWriter {
 public:
  // An object index with this bit set names a stock object instead of one the enhanced file
  // created.
  static constexpr std::uint32_t kStock = 0x80000000;
  explicit WmfWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  // The mapping calls only change map_ and write no record, because every coordinate is converted
  // to device units before it is written.
  void SetMapMode(int mode) { map_.mode = mode; }
  void SetWindowOrg(int x, int y) { map_.wOrg = POINT{x, y}; }
  // A zero extent is ignored, so Map and Len never divide by zero.
  void SetWindowExt(int cx, int cy) {
    if (cx && cy) map_.wExt = SIZE{cx, cy};
  }
  void SetViewportOrg(int x, int y) { map_.vOrg = POINT{x, y}; }
  void SetViewportExt(int cx, int cy) {
    if (cx && cy) map_.vExt = SIZE{cx, cy};
  }
  void Save() { Rec(META_SAVEDC, {}); }
  void Restore(int level) { Rec(META_RESTOREDC, {level}); }

  void CreatePen(std::uint32_t ix, int style, int width, COLORREF c) {
    int w = std::max(0, Len(width));
    // The pen width is scaled like a vertical length and never goes below 0; the colour splits
    // into a low word for red and green and a high word for blue.
    Create(ix, META_CREATEPENINDIRECT, {style, w, 0, int(c & 0xFFFF), int((c >> 16) & 0xFF)});
  }
  void CreateBrush(std::uint32_t ix, int style, COLORREF c, int hatch) {
    // Pattern brushes carry no bitmap here, so they are written as solid.
    if (style == BS_PATTERN) style = BS_SOLID;
    Create(ix, META_CREATEBRUSHINDIRECT, {style, int(c & 0xFFFF), int((c >> 16) & 0xFF), hatch});
  }
  void CreatePatternBrush(std::uint32_t ix, const Image& img) {
    // The pattern's average colour stands in for it.
    long long r = 0, g = 0, b = 0, n = std::max<long long>(1, img.px.size());
    for (std::uint32_t v : img.px) r += (v >> 16) & 0xFF, g += (v >> 8) & 0xFF, b += v & 0xFF;
    CreateBrush(ix, BS_SOLID, RGB(int(r / n), int(g / n), int(b / n)), 0);
  }
  void CreateFont(std::uint32_t ix, const LOGFONT& lf) {
    // Height and width are scaled and the other fields written as they are; the one-byte fields
    // are packed two to a word, low byte first.
    std::vector<int> w = {Len(lf.lfHeight), Len(lf.lfWidth), lf.lfEscapement, lf.lfOrientation, lf.lfWeight,
                          lf.lfItalic | (lf.lfUnderline << 8), lf.lfStrikeOut | (lf.lfCharSet << 8),
                          lf.lfOutPrecision | (lf.lfClipPrecision << 8), lf.lfQuality | (lf.lfPitchAndFamily << 8)};
    // The face is cut to 31 bytes and padded with zeros to 32, so it always ends in a zero and
    // fills exactly 16 words, making 25 parameter words in all.
    std::string face = lf.lfFaceName.substr(0, LF_FACESIZE - 1);
    face.resize(LF_FACESIZE, '\0');
    for (std::size_t i = 0; i < face.size(); i += 2)
      w.push_back(static_cast<unsigned char>(face[i]) | (static_cast<unsigned char>(face[i + 1]) << 8));
    Create(ix, META_CREATEFONTINDIRECT, w);
  }
  // Objects that cannot be written still take a slot, as a hollow brush, so later select and
  // delete indexes match.
  void CreateOther(std::uint32_t ix) { CreateBrush(ix, BS_NULL, 0, 0); }
  std::uint32_t FreeIndex() const { return 1; }
  // Selecting an index that was never created writes nothing.
  void Select(std::uint32_t ix) {
    if (ix & kStock) {
      // The old format has no stock objects: one of the same look is made once and kept.
      int which = static_cast<int>(ix & ~kStock);
      auto it = stock_.find(which);
      if (it == stock_.end()) {
        // The key under which the made object is filed in slots_; a stock object that is neither
        // pen, brush nor font makes nothing and returns without writing a record.
        std::uint32_t key = 0x40000000u | static_cast<std::uint32_t>(which);
        LOGPEN lp;
        LOGBRUSH lb;
        LOGFONT lf;
        HGDIOBJ o = GetStockObject(which);
        // GetObject is tried as a pen, then as a brush, then as a font; the first that succeeds
        // decides which record is written.
        if (GetObject(HPEN(o), lp)) CreatePen(key, lp.lopnStyle, lp.lopnWidth.x, lp.lopnColor);
        else if (GetObject(HBRUSH(o), lb)) CreateBrush(key, lb.lbStyle, lb.lbColor, int(lb.lbHatch));
        else if (GetObject(HFONT(o), lf)) CreateFont(key, lf);
        else return;
        it = stock_.emplace(which, key).first;
      }
      ix = it->second;
    }
    auto it = slots_.find(ix);
    if (it != slots_.end()) Rec(META_SELECTOBJECT, {int(it->second)});
  }
  // Freeing the slot lets the next Create reuse it; an unknown index writes nothing.
  void Delete(std::uint32_t ix) {
    auto it = slots_.find(ix);
    if (it == slots_.end()) return;
    Rec(META_DELETEOBJECT, {int(it->second)});
    used_[it->second] = false;
    slots_.erase(it);
  }
  void SetBkMode(int m) { Rec(META_SETBKMODE, {m}); }
  // Colours go out low word first, matching the reader's Color.
  void SetBkColor(COLORREF c) { Rec(META_SETBKCOLOR, {int(c & 0xFFFF), int((c >> 16) & 0xFF)}); }
  void SetTextColor(COLORREF c) { Rec(META_SETTEXTCOLOR, {int(c & 0xFFFF), int((c >> 16) & 0xFF)}); }
  void SetTextAlign(unsigned a) { Rec(META_SETTEXTALIGN, {int(a)}); }
  void SetRop2(int r) { Rec(META_SETROP2, {r}); }
  void SetStretchMode(int m) { Rec(META_SETSTRETCHBLTMODE, {m}); }

  void MoveTo(POINT p) {
    POINT d = Map(p);
    // Written y first, matching how the reader takes coordinate pairs.
    Rec(META_MOVETO, {d.y, d.x});
  }
  void LineTo(POINT p) {
    POINT d = Map(p);
    Rec(META_LINETO, {d.y, d.x});
  }
  void Polyline(const std::vector<POINT>& pts) { Poly(META_POLYLINE, pts); }
  void Polygon(const std::vector<POINT>& pts) { Poly(META_POLYGON, pts); }
  void Rectangle(const RECT& r) {
    RECT d = MapRect(r);
    Rec(META_RECTANGLE, {d.bottom, d.right, d.top, d.left});
  }
  void Ellipse(const RECT& r) {
    RECT d = MapRect(r);
    Rec(META_ELLIPSE, {d.bottom, d.right, d.top, d.left});
  }
  void SetPixel(POINT p, COLORREF c) {
    POINT d = Map(p);
    Rec(META_SETPIXEL, {int(c & 0xFFFF), int((c >> 16) & 0xFF), d.y, d.x});
  }
  // Always writes an extended text record. The count is the byte length, and an odd string gets
  // one zero byte of padding: three bytes give a count of 3 and two words.
  void Text(POINT p, unsigned options, const RECT* rect, const std::string& cp949, long /*advance*/ = 0) {
    POINT d = Map(p);
    // Options are written only together with a rectangle, since the reader expects a rectangle
    // whenever opaque or clipped is set.
    std::vector<int> w = {d.y, d.x, int(cp949.size()), int(rect ? options : 0)};
    if (rect) {
      RECT r = MapRect(*rect);
      w.insert(w.end(), {r.left, r.top, r.right, r.bottom});
    }
    std::string s = cp949;
    if (s.size() % 2) s += '\0';
    for (std::size_t i = 0; i < s.size(); i += 2)
      w.push_back(static_cast<unsigned char>(s[i]) | (static_cast<unsigned char>(s[i + 1]) << 8));
    Rec(META_EXTTEXTOUT, w);
  }
  void PatBlt(const RECT& r, std::uint32_t rop) {
    RECT d = MapRect(r);
    // The raster operation splits into low and high words, and the rectangle becomes height,
    // width, y, x.
    Rec(META_PATBLT, {int(rop & 0xFFFF), int(rop >> 16), d.bottom - d.top, d.right - d.left, d.top, d.left});
  }
  void Picture(const RECT& r, const Image& img, std::uint32_t rop) {
    RECT d = MapRect(r);
    // These are the reader's STRETCHDIB fields in word order: the raster operation, usage 0, the
    // whole image as source from (0, 0), then the destination size and corner.
    std::vector<int> w = {int(rop & 0xFFFF), int(rop >> 16), 0, img.height, img.width, 0, 0,
                          d.bottom - d.top, d.right - d.left, d.top, d.left};
    std::vector<std::uint8_t> dib = PackedDib24(img);
    // An odd byte count is padded so the DIB fills whole words.
    if (dib.size() % 2) dib.push_back(0);
    for (std::size_t i = 0; i < dib.size(); i += 2) w.push_back(dib[i] | (dib[i + 1] << 8));
    Rec(META_STRETCHDIB, w);
  }
  // A set-bits-to-device record: the packed DIB as it is, at (0, 0) in its own size.
  void SetDibToDevice(std::span<const std::uint8_t> packed, int width, int height) {
    // Usage 0, a scan count of height starting at scan 0, source at (0, 0), the size, then the
    // destination at (0, 0).
    std::vector<int> w = {0, height, 0, 0, 0, height, width, 0, 0};
    std::vector<std::uint8_t> dib(packed.begin(), packed.end());
    if (dib.size() % 2) dib.push_back(0);
    for (std::size_t i = 0; i < dib.size(); i += 2) w.push_back(dib[i] | (dib[i + 1] << 8));
    Rec(META_SETDIBTODEV, w);
  }
  // Clip regions of the enhanced file have no simple old-style form; rectangles do.
  void SelectClip(const std::optional<std::vector<RECT>>&) {}
  void IntersectClip(const RECT& logical) {
    RECT d = MapRect(logical);
    Rec(META_INTERSECTCLIPRECT, {d.bottom, d.right, d.top, d.left});
  }

  // Call it once, after every other call. It appends EOF, then builds the header, whose file size
  // and largest record are known only now, and replaces out_ with the header followed by the body.
  void Finish() {
    Rec(META_EOF, {});
    std::vector<std::uint8_t> h;
    auto put16 = [&](unsigned v) {
      h.push_back(v & 0xFF);
      h.push_back((v >> 8) & 0xFF);
    };
    // Counts words over header and body: with only the EOF record the body is 6 bytes, so the size
    // is 12 words.
    std::uint32_t words = static_cast<std::uint32_t>((kMetaHeaderSize + body_.size()) / 2);
    put16(1);
    put16(9);
    put16(0x0300);
    put16(words & 0xFFFF);
    put16(words >> 16);
    // The object count is the number of slots ever used; slots are reused lowest first, so this is
    // the most objects alive at once.
    put16(static_cast<unsigned>(used_.size()));
    put16(maxRecord_ & 0xFFFF);
    put16(maxRecord_ >> 16);
    put16(0);
    out_ = std::move(h);
    out_.insert(out_.end(), body_.begin(), body_.end());
  }

 private:
  struct Mapping {
    int mode = MM_TEXT;
    POINT wOrg, vOrg;
    SIZE wExt{1, 1}, vExt{1, 1};
  } map_;
  // Old records hold 16-bit values, so every mapped value is clamped: 40000 becomes 32767.
  static int Clamp16(long long v) { return static_cast<int>(std::clamp<long long>(v, -32768, 32767)); }
  POINT Map(POINT p) const {
    // MM_TEXT only shifts by the origins; any other mode also scales by viewport over window
    // extent in 64-bit arithmetic. Example: window extent 1000, viewport extent 500, origins 0 and
    // x 200 give 100.
    if (map_.mode == MM_TEXT) return POINT{Clamp16(p.x - map_.wOrg.x + map_.vOrg.x), Clamp16(p.y - map_.wOrg.y + map_.vOrg.y)};
    return POINT{Clamp16((p.x - map_.wOrg.x) * 1LL * map_.vExt.cx / map_.wExt.cx + map_.vOrg.x),
                 Clamp16((p.y - map_.wOrg.y) * 1LL * map_.vExt.cy / map_.wExt.cy + map_.vOrg.y)};
  }
  RECT MapRect(const RECT& r) const {
    POINT a = Map({r.left, r.top}), b = Map({r.right, r.bottom});
    return RECT{a.x, a.y, b.x, b.y};
  }
  int Len(int v) const {
    if (map_.mode == MM_TEXT) return Clamp16(v);
    // Lengths scale by the vertical extents with their signs dropped, so a flipped y axis still
    // gives positive sizes.
    return Clamp16(v * 1LL * std::abs(map_.vExt.cy) / std::abs(map_.wExt.cy));
  }
  void Poly(std::uint16_t fn, const std::vector<POINT>& pts) {
    // At most 16000 points are written, and the count word matches the points actually written.
    std::vector<int> w = {int(std::min<std::size_t>(pts.size(), 16000))};
    for (std::size_t i = 0; i < pts.size() && i < 16000; ++i) {
      POINT d = Map(pts[i]);
      w.push_back(d.x);
      w.push_back(d.y);
    }
    Rec(fn, w);
  }
  void Create(std::uint32_t ix, std::uint16_t fn, const std::vector<int>& w) {
    // Re-creating an index first deletes its old object, which writes a delete record and frees
    // its slot.
    if (auto it = slots_.find(ix); it != slots_.end()) Delete(ix);
    std::size_t slot = 0;
    while (slot < used_.size() && used_[slot]) ++slot;
    // The lowest free slot is taken: with used_ true, false, true the new object gets slot 1, and
    // when all are full a new slot is appended.
    if (slot == used_.size()) used_.push_back(false);
    used_[slot] = true;
    slots_[ix] = static_cast<std::uint32_t>(slot);
    Rec(fn, w);
  }
  void Rec(std::uint16_t fn, const std::vector<int>& words) {
    // The size in words is three for size and function plus one per parameter; the largest seen
    // goes into the header.
    std::uint32_t size = static_cast<std::uint32_t>(3 + words.size());
    maxRecord_ = std::max(maxRecord_, size);
    auto put16 = [&](unsigned v) {
      body_.push_back(v & 0xFF);
      body_.push_back((v >> 8) & 0xFF);
    };
    put16(size & 0xFFFF);
    put16(size >> 16);
    put16(fn);
    // Each value is cut to 16 bits, so negative numbers go out in two's complement.
    for (int v : words) put16(static_cast<unsigned>(v) & 0xFFFF);
  }

  std::vector<std::uint8_t>& out_;
  std::vector<std::uint8_t> body_;
  std::map<std::uint32_t, std::uint32_t> slots_;  // the EMF's index -> our slot
  // Maps a stock number to the key its made object was created under.
  std::map<int, std::uint32_t> stock_;
  // One flag per old-style slot; its length is the object count written to the header.
  std::vector<bool> used_;
  // Starts at 3, the size of the EOF record that ends every file.
  std::uint32_t maxRecord_ = 3;
};

}  // namespace

std::vector<std::uint8_t> GetWinMetaFileBits(HENHMETAFILE h) {
  std::vector<std::uint8_t> out;
  // A handle that names no file gives empty output.
  auto file = EnhMetaFileOf(h);
  if (!file) return out;
  WmfWriter w(out);
  std::span<const std::uint8_t> all(file->bytes);
  for (const EnhMetaFile::Record& rec : file->records) {
    // The header and EOF are skipped because Finish writes the old-style ones.
    if (rec.type == emf::EMR_HEADER || rec.type == emf::EMR_EOF) continue;
    // Each remaining record goes to PlayEmfRecord with the writer as its target, as the byte range
    // it occupies within the file.
    PlayEmfRecord(w, all.subspan(rec.at, rec.size), rec.type);
  }
  w.Finish();
  return out;
}

// Wraps a packed DIB as a single-record metafile that draws it at (0, 0) at the given size; the
// DIB bytes are copied unchanged.
std::vector<std::uint8_t> WinMetaFileOfDib(std::span<const std::uint8_t> packedDib, int width, int height) {
  std::vector<std::uint8_t> out;
  WmfWriter w(out);
  w.SetDibToDevice(packedDib, width, height);
  w.Finish();
  return out;
}

}  // namespace kv::gdi
