// Inside the drawing layer: the object table and the state of a device context. Not for other folders.
#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/gdi/gdi.h"

namespace kv::gdi {
struct EnhMetaFile;  // emf.h
}

namespace kv::gdi::detail {

struct PenObj {
  LOGPEN lp;
};
struct BrushObj {
  int style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  std::shared_ptr<const Image> pattern;  // BS_PATTERN: a private copy
};
struct FontObj {
  LOGFONT lf;
  // Drawn this many times its own width (a picture's text fitted to the width it was recorded at).
  double stretch = 1.0;
};
struct BitmapObj {
  std::shared_ptr<Image> image;
  HDC selectedIn = 0;
};
struct RegionObj {
  Region rgn;
};
struct PaletteObj {
  std::vector<PALETTEENTRY> entries;
};
struct EnhMetaObj {
  std::shared_ptr<const kv::gdi::EnhMetaFile> file;
};
class Driver;  // driver.h

struct DcState {
  HPEN pen = 0;
  HBRUSH brush = 0;
  HFONT font = 0;
  HPALETTE palette = 0;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  unsigned textAlign = 0;
  int stretchMode = BLACKONWHITE;
  int mapMode = MM_TEXT;
  int graphicsMode = GM_COMPATIBLE;
  POINT current;
  POINT windowOrg, viewportOrg, brushOrg;
  SIZE windowExt{1, 1}, viewportExt{1, 1};
  std::optional<Region> clip;  // device coordinates
};

struct DcObj {
  bool memory = false;
  HBITMAP bitmap = 0;  // memory contexts: the selected bitmap
  std::shared_ptr<Image> target;
  POINT origin;     // where device (0,0) lies in the target
  Region visible;   // target coordinates; for memory contexts the whole bitmap
  DcState st;
  std::vector<DcState> saved;
  int dpiX = 96, dpiY = 96, widthMm = 0, heightMm = 0;
  // What draws: the image driver for contexts with a target, a recorder or a printer page otherwise.
  std::shared_ptr<Driver> driver;
  SIZE deviceSize;  // contexts without a target image: the device's size in pixels
  // Printers: the paper and the unprintable border in device pixels (0: the device area is the paper).
  SIZE physicalSize;
  POINT physicalOffset;
  int bitsPixel = 0;  // the depth the device reports, when told (a palette device in tests)
};

struct Object {
  int type = 0;
  bool stock = false;
  std::variant<PenObj, BrushObj, FontObj, BitmapObj, RegionObj, PaletteObj, DcObj, EnhMetaObj> data;
};

// The table holds device contexts beside the drawing objects, so it is keyed by the handles' numbers.
Object* Find(std::uintptr_t number);
template <class Kind>
Object* Find(Handle<Kind> h) {
  return Find(h.Number());
}
// A new object; its handle is HandleFrom<HPEN>(Add(OBJ_PEN, ...)) and so on.
std::uintptr_t Add(int type, decltype(Object::data) data, bool stock = false);
HBITMAP DefaultBitmap();  // the 1 x 1 monochrome bitmap a new memory context starts with
bool RemoveObject(std::uintptr_t number);
long Live();
HGDIOBJ Stock(int which);
HBRUSH SysBrush(int i);
COLORREF& SysColor(int i);

template <class T, class Kind>
T* Get(Handle<Kind> h) {
  Object* o = Find(h);
  return o ? std::get_if<T>(&o->data) : nullptr;
}

// Pens, brushes and fonts of a context, falling back to the stock defaults when the handle was deleted.
const PenObj& PenOf(const DcObj& dc);
const BrushObj* BrushOf(const DcObj& dc, HBRUSH explicitBrush = 0);
const FontObj& FontOf(const DcObj& dc);

// The pixels a drawing operation of dc may touch, in target coordinates.
Region EffectiveClip(const DcObj& dc);
POINT ToDevice(const DcObj& dc, POINT p);    // logical -> target coordinates
int ScaleX(const DcObj& dc, int lengthLogical);  // a logical length in target pixels
int ScaleY(const DcObj& dc, int lengthLogical);

// Raster helpers shared by the primitive and text files.
std::uint32_t Rop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d);
std::uint32_t Rop2(int rop2, std::uint32_t pen, std::uint32_t d);
std::uint32_t MonoFromColor(std::uint32_t px);  // nearest of black and white, for drawing on mono images
// The brush pixel at target position (x, y).
std::uint32_t BrushPixel(const DcObj& dc, const BrushObj& b, int x, int y);
void FillRegionWithBrush(DcObj& dc, const Region& area, const BrushObj* b, int rop2);

}  // namespace kv::gdi::detail
