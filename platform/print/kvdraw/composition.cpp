// The exported metafile composition: a new metafile file holding one element (a bitmap file, a text, a
// rectangle, a line), or a copy of an existing file with such an element drawn on top, after all its records.
//
// The element is kept in one process-wide record between the call and the end of the copy, so these calls
// are not reentrant (one thread, as the whole program). A copied source's records are played unchanged into
// the source's own bounds, and the element is drawn once, at the end.
#include "platform/gdi/drawhelpers.h"
#include "platform/gdi/emf.h"
#include "platform/print/kvdraw/kvdraw_internal.h"

namespace kv::kvdraw {

namespace {

enum Kind { kBitmap = 1, kText = 2, kBox = 3, kLine = 4 };

// The element to draw.
struct Element {
  Kind kind = kBox;
  int top = 0, left = 0, bottom = 0, right = 0;  // row and column for bitmaps and texts
  std::string bitmapFile;
  int width = 0, height = 0, gray = 0;
  std::uint32_t rop = 0;
  std::string text;
  gdi::COLORREF color = 0;
  gdi::HFONT font = 0;
  gdi::HPEN pen = 0;
  gdi::HBRUSH brush = 0;  // 0: the null brush
  bool transparentText = false;
};

Element& Current() {
  static Element e;
  return e;
}

int U16(std::int32_t v) { return v & 0xFFFF; }

void Draw(gdi::HDC dc, const Element& e) {
  using namespace gdi;
  switch (e.kind) {
    case kBitmap: DrawBmpFile(dc, e.top, e.left, e.bitmapFile.c_str(), e.width, e.height, e.rop, e.gray); break;
    case kText: {
      HGDIOBJ oldFont = SelectObject(dc, e.font);
      COLORREF oldColor = SetTextColor(dc, e.color);
      int oldMode = e.transparentText ? SetBkMode(dc, TRANSPARENT) : 0;
      TextOut(dc, e.left, e.top, e.text);
      if (oldMode) SetBkMode(dc, oldMode);
      SetTextColor(dc, oldColor);
      if (oldFont) SelectObject(dc, oldFont);
      break;
    }
    case kBox: {
      HGDIOBJ oldPen = SelectObject(dc, e.pen);
      HGDIOBJ oldBrush = SelectObject(dc, e.brush ? HGDIOBJ(e.brush) : GetStockObject(NULL_BRUSH));
      Rectangle(dc, e.left, e.top, e.right, e.bottom);
      if (oldBrush) SelectObject(dc, oldBrush);
      if (oldPen) SelectObject(dc, oldPen);
      break;
    }
    case kLine: {
      HGDIOBJ oldPen = SelectObject(dc, e.pen);
      int oldMode = SetBkMode(dc, TRANSPARENT);
      MoveToEx(dc, e.left, e.top);
      LineTo(dc, e.right, e.bottom);
      SetBkMode(dc, oldMode);
      if (oldPen) SelectObject(dc, oldPen);
      break;
    }
  }
}

void Forget(Element& e) {
  if (e.font) gdi::DeleteObject(e.font);
  if (e.pen) gdi::DeleteObject(e.pen);
  if (e.brush) gdi::DeleteObject(e.brush);
  e = Element{};
}

// Records the element alone into cNew.
std::intptr_t Record(const char* cNew) {
  Element& e = Current();
  gdi::HDC rec = cNew ? gdi::CreateEnhMetaFile(0, cNew) : gdi::HDC();
  if (!rec) {
    Forget(e);
    return 0;
  }
  Draw(rec, e);
  gdi::HENHMETAFILE mf = gdi::CloseEnhMetaFile(rec);
  Forget(e);
  std::intptr_t number = static_cast<std::intptr_t>(mf.Number());
  gdi::DeleteEnhMetaFile(mf);
  return number;
}

// cSource copied into cNew with the element on top. A source that does not open makes nothing and
// answers 0: an empty file in its place would only hide the failure.
std::intptr_t Copy(const char* cSource, const char* cNew) {
  Element& e = Current();
  gdi::HENHMETAFILE src = cSource ? gdi::GetEnhMetaFile(cSource) : gdi::HENHMETAFILE();
  if (!src) {
    Forget(e);
    return 0;
  }
  gdi::ENHMETAHEADER h;
  gdi::GetEnhMetaFileHeader(src, h);
  gdi::HDC rec = cNew ? gdi::CreateEnhMetaFile(0, cNew) : gdi::HDC();
  if (!rec) {
    gdi::DeleteEnhMetaFile(src);
    Forget(e);
    return 0;
  }
  gdi::PlayEnhMetaFile(rec, src, h.bounds);
  Draw(rec, e);
  gdi::HENHMETAFILE mf = gdi::CloseEnhMetaFile(rec);
  gdi::DeleteEnhMetaFile(src);
  Forget(e);
  std::intptr_t number = static_cast<std::intptr_t>(mf.Number());
  gdi::DeleteEnhMetaFile(mf);
  return number;
}

void SetBitmap(const char* cBmp, int row, int col, int w, int h, std::uint32_t rop, int gray) {
  Element& e = Current();
  e.kind = kBitmap;
  e.bitmapFile = cBmp ? cBmp : "";
  e.top = U16(row);
  e.left = U16(col);
  e.width = w;
  e.height = h;
  e.rop = rop;
  e.gray = gray;
}

void SetText(const char* cText, int row, int col, std::uint32_t clr, const char* cFace, int size, int bold,
             int italic, int underline, int vertical, bool transparent) {
  Element& e = Current();
  e.kind = kText;
  e.text = cText ? cText : "";
  e.top = U16(row);
  e.left = U16(col);
  e.color = clr & 0xFFFFFF;
  e.font = gdi::MAKEFONT(size, cFace ? cFace : "", bold, italic, underline, vertical);
  e.transparentText = transparent;
}

void SetBox(int top, int left, int right, int bottom, std::uint32_t clr, int width, int style, bool fill,
            std::uint32_t fillClr) {
  Element& e = Current();
  e.kind = kBox;
  e.top = U16(top);
  e.left = U16(left);
  e.right = U16(right);
  e.bottom = U16(bottom);
  e.pen = gdi::CreatePen(style, width, clr & 0xFFFFFF);
  e.brush = fill ? gdi::CreateSolidBrush(fillClr & 0xFFFFFF) : gdi::HBRUSH();
}

void SetLine(int top, int left, int bottom, int right, std::uint32_t clr, int width, int style) {
  Element& e = Current();
  e.kind = kLine;
  e.top = U16(top);
  e.left = U16(left);
  e.bottom = U16(bottom);
  e.right = U16(right);
  e.pen = gdi::CreatePen(style, width, clr & 0xFFFFFF);
}

}  // namespace
}  // namespace kv::kvdraw

using namespace kv::kvdraw;

extern "C" {

std::intptr_t Kv_MetaBmp(const char* cNew, const char* cBmp, std::int32_t nRow, std::int32_t nCol,
                         std::int32_t nWidth, std::int32_t nHeight, std::uint32_t nRop, std::int32_t nGray) {
  SetBitmap(cBmp, nRow, nCol, nWidth, nHeight, nRop, nGray);
  return Record(cNew);
}

std::intptr_t Kv_AddBmp(const char* cSource, const char* cNew, const char* cBmp, std::int32_t nRow,
                        std::int32_t nCol, std::int32_t nWidth, std::int32_t nHeight, std::uint32_t nRop,
                        std::int32_t nGray) {
  SetBitmap(cBmp, nRow, nCol, nWidth, nHeight, nRop, nGray);
  return Copy(cSource, cNew);
}

std::intptr_t Kv_MetaSay(const char* cNew, const char* cText, std::int32_t nRow, std::int32_t nCol,
                         std::uint32_t nClr, const char* cFace, std::int32_t nSize, std::int32_t nBold,
                         std::int32_t nItalic, std::int32_t nUnderline, std::int32_t nVertical) {
  // The new metafile's default background stays: opaque.
  SetText(cText, nRow, nCol, nClr, cFace, nSize, nBold, nItalic, nUnderline, nVertical, false);
  return Record(cNew);
}

std::intptr_t Kv_AddSay(const char* cSource, const char* cNew, const char* cText, std::int32_t nRow,
                        std::int32_t nCol, std::uint32_t nClr, const char* cFace, std::int32_t nSize,
                        std::int32_t nBold, std::int32_t nItalic, std::int32_t nUnderline, std::int32_t nVertical) {
  SetText(cText, nRow, nCol, nClr, cFace, nSize, nBold, nItalic, nUnderline, nVertical, true);
  return Copy(cSource, cNew);
}

std::intptr_t Kv_MetaBox(const char* cNew, std::int32_t nTop, std::int32_t nLeft, std::int32_t nRight,
                         std::int32_t nBottom, std::uint32_t nClr, std::int32_t nWidth, std::int32_t nStyle,
                         std::int32_t nFill, std::uint32_t nFillClr) {
  SetBox(nTop, nLeft, nRight, nBottom, nClr, nWidth, nStyle, nFill != 0, nFillClr);
  return Record(cNew);
}

std::intptr_t Kv_AddBox(const char* cSource, const char* cNew, std::int32_t nTop, std::int32_t nLeft,
                        std::int32_t nRight, std::int32_t nBottom, std::uint32_t nClr, std::int32_t nWidth,
                        std::int32_t nStyle, std::int32_t nFill, std::uint32_t nFillClr) {
  SetBox(nTop, nLeft, nRight, nBottom, nClr, nWidth, nStyle, nFill == 1, nFillClr);
  return Copy(cSource, cNew);
}

std::intptr_t Kv_MetaLin(const char* cNew, std::int32_t nTop, std::int32_t nLeft, std::int32_t nBottom,
                         std::int32_t nRight, std::uint32_t nClr, std::int32_t nWidth, std::int32_t nStyle) {
  SetLine(nTop, nLeft, nBottom, nRight, nClr, nWidth, nStyle);
  return Record(cNew);
}

std::intptr_t Kv_AddLine(const char* cSource, const char* cNew, std::int32_t nTop, std::int32_t nLeft,
                         std::int32_t nBottom, std::int32_t nRight, std::uint32_t nClr, std::int32_t nWidth,
                         std::int32_t nStyle) {
  SetLine(nTop, nLeft, nBottom, nRight, nClr, nWidth, nStyle);
  return Copy(cSource, cNew);
}

}  // extern "C"
