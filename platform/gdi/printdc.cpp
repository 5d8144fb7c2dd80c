// The metafile and printer-context functions of the printing classes (printdc.h).
#include "platform/gdi/printdc.h"

#include "platform/gdi/printer.h"

namespace kv::gdi {

void KVSETWORG(HDC hDC, int nX, int nY) { SetWindowOrgEx(hDC, nX, nY); }
void KVSETWEXT(HDC hDC, int nX, int nY) { SetWindowExtEx(hDC, nX, nY); }
void KVSETVEXT(HDC hDC, int nX, int nY) { SetViewportExtEx(hDC, nX, nY); }

int STARTDOC32(HDC hDC, const std::string& cDocName) { return StartDoc(hDC, cDocName); }
int ENDDOC32(HDC hDC) { return EndDoc(hDC); }
int STPAGE32(HDC hDC) { return StartPage(hDC); }
int _ENDPAGE32(HDC hDC) { return EndPage(hDC); }

namespace {
// Step 2 of the playing rule: a right or bottom of 0 is the bounds' own.
RECT Target(const ENHMETAHEADER& h, int l, int t, int r, int b) {
  // If either right or bottom is 0, both come from the bounds, e.g. (10, 20, 0, 300) with bounds
  // right 500 and bottom 400 gives (10, 20, 500, 400).
  return RECT{l, t, r == 0 || b == 0 ? h.bounds.right : r, r == 0 || b == 0 ? h.bounds.bottom : b};
}

// The handle is released before pick runs, so only the copied header is read.
int Measure(const std::string& cFile, int nFlag, int (*pick)(const RECT&)) {
  HENHMETAFILE mf = GetEnhMetaFile(cFile);
  if (!mf) return 0;
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(mf, h);
  DeleteEnhMetaFile(mf);
  return pick(nFlag == 1 ? h.bounds : h.frame);
}
}  // namespace

std::vector<PALETTEENTRY> DefaultMetafilePalette() {
  std::vector<PALETTEENTRY> p;
  // Greys in steps of 9 and 8 in turn: 0, 9, 17, 26, ... 247, 255.
  int v = 0;
  // The steps alternate 9 then 8, so after 30 of them the sum is 15 * 9 + 15 * 8 = 255. The 31
  // greys and the 216 cube colours make 247 entries.
  for (int i = 0; i < 31; ++i) {
    auto c = static_cast<std::uint8_t>(v);
    p.push_back(PALETTEENTRY{c, c, c, 0});
    v += i % 2 == 0 ? 9 : 8;
  }
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p.push_back(PALETTEENTRY{static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                                 static_cast<std::uint8_t>(b * 51), 0});
  return p;
}

std::vector<PALETTEENTRY> MetafilePlayPalette(HDC hDC, HENHMETAFILE hMeta) {
  if (GetDeviceCaps(hDC, BITSPIXEL) > 8) return {};
  std::vector<PALETTEENTRY> own = GetEnhMetaFilePaletteEntries(hMeta);
  // An empty palette, or one of more than 255 entries, falls back to the default.
  if (!own.empty() && own.size() <= 255) return own;
  return DefaultMetafilePalette();
}

std::uintptr_t KVPLAYMETA(HDC hDC, const std::string& cFile, int nLeft, int nTop, int nRight, int nBottom) {
  HENHMETAFILE mf = GetEnhMetaFile(cFile);
  if (!mf) return 0;
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(mf, h);
  HPALETTE pal = 0;
  std::vector<PALETTEENTRY> entries = MetafilePlayPalette(hDC, mf);
  if (!entries.empty()) {
    pal = CreatePalette(entries);
    // The earlier palette goes back only when SelectPalette returned one. The new palette is still
    // deleted after playing.
    HPALETTE old = SelectPalette(hDC, pal, false);
    RealizePalette(hDC);  // no system-palette entry changes on our surfaces, so no colours to update
    if (old) SelectPalette(hDC, old, false);
  }
  PlayEnhMetaFile(hDC, mf, Target(h, nLeft, nTop, nRight, nBottom));
  if (pal) DeleteObject(pal);
  // The number is read before the handle is released, so callers get a value that no longer names
  // a live metafile.
  std::uintptr_t number = mf.Number();
  DeleteEnhMetaFile(mf);
  return number;
}

int METAVSIZE(const std::string& cFile, int nFlag) {
  return Measure(cFile, nFlag, [](const RECT& r) { return r.bottom - r.top; });
}
int METAHSIZE(const std::string& cFile, int nFlag) {
  return Measure(cFile, nFlag, [](const RECT& r) { return r.right - r.left; });
}
int METATOP(const std::string& cFile, int nFlag) {
  return Measure(cFile, nFlag, [](const RECT& r) { return r.top; });
}
int METALEFT(const std::string& cFile, int nFlag) {
  return Measure(cFile, nFlag, [](const RECT& r) { return r.left; });
}

std::uintptr_t KVMCHANGE(HDC hDC, const std::string& cWmfFile, const std::string& cEmfFile) {
  std::vector<std::uint8_t> bits;
  if (!ReadWholeFile(cWmfFile, bits)) return 0;
  HENHMETAFILE mf = SetWinMetaFileBits(bits, hDC);
  if (!mf) return 0;
  // The converted handle is released whether or not the copy succeeded. The number is reported
  // only on success.
  bool ok = CopyEnhMetaFile(mf, cEmfFile);
  std::uintptr_t number = mf.Number();
  DeleteEnhMetaFile(mf);
  return ok ? number : 0;
}

HDC CREATEENHMETAFILE(HDC hDCRef, const std::string& cFile) { return CreateEnhMetaFile(hDCRef, cFile); }
HENHMETAFILE CLOSEENHMETAFILE(HDC hDC) { return CloseEnhMetaFile(hDC); }
bool DELETEENHMETAFILE(HENHMETAFILE hMeta) { return DeleteEnhMetaFile(hMeta); }
HENHMETAFILE GETENHMETAFILE(const std::string& cFile) { return GetEnhMetaFile(cFile); }

void PLAYENHMETAFILE(HDC hDC, HENHMETAFILE hMeta, int nLeft, int nTop, int nRight, int nBottom) {
  ENHMETAHEADER h;
  // Without a readable header nothing is drawn. Unlike KVPLAYMETA, this path applies no palette
  // care.
  if (!GetEnhMetaFileHeader(hMeta, h)) return;
  PlayEnhMetaFile(hDC, hMeta, Target(h, nLeft, nTop, nRight, nBottom));
}

void KVMOVETO(HDC hDC, int nX, int nY) { MoveToEx(hDC, nX, nY); }

void KVLINETO(HDC hDC, int nX, int nY, COLORREF nClr, int nWidth, int nStyle) {
  // The mode and pen are restored before the new pen is deleted, so the pen is never deleted while
  // selected. LineTo also moves the current position to (nX, nY).
  int oldMode = SetBkMode(hDC, TRANSPARENT);
  HPEN pen = CreatePen(nStyle, nWidth, nClr);
  HGDIOBJ oldPen = SelectObject(hDC, pen);
  LineTo(hDC, nX, nY);
  if (oldMode) SetBkMode(hDC, oldMode);
  if (oldPen) SelectObject(hDC, oldPen);
  DeleteObject(pen);
}

}  // namespace kv::gdi
