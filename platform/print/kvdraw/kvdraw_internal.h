// Inside the exported library: the DIB object and the helpers the three groups of exports share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/print/kvdraw/kvdraw.h"

namespace kv::kvdraw {

// A DIB object: a .bmp file's picture in its own format (see dib_library.cpp).
struct DibObject {
  char signature[4] = {};               // "Dib " while the object is alive
  std::vector<std::uint8_t*> rows;      // row 0 is the top row
  gdi::HBITMAP bitmap = 0;              // the picture as a bitmap of the drawing layer
  std::vector<std::uint8_t> bits;       // the pixel bits as stored
  // The information header's fields.
  int width = 0, height = 0, bitCount = 0;
  std::uint32_t compression = 0, sizeImage = 0, colorsUsed = 0, colorsImportant = 0;
  std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
  std::uint32_t masks[3] = {0, 0, 0};
  int rightShift[3] = {0, 0, 0}, leftShift[3] = {0, 0, 0};
  std::vector<std::uint32_t> colorTable;  // 0x00RRGGBB

  std::uint32_t RowLength() const;
  std::uint32_t Colors() const;
  std::uint32_t BitsSize() const;
  std::uint32_t InfoSize() const;
  void MakeRows();                       // the row table, masks and shifts from the fields
  std::uint32_t Pixel(int x, int y) const;  // 0x00RRGGBB
  gdi::Image Picture() const;
};

DibObject* Valid(KVDIB p);
DibObject* Register(std::unique_ptr<DibObject> d);
bool Release(KVDIB p);
std::unique_ptr<DibObject> ParseBmp(const std::vector<std::uint8_t>& file);
std::unique_ptr<DibObject> ReadDibFile(const char* cFile);
std::vector<std::uint8_t> EncodeDibObject(const DibObject& d);
// Draws a .bmp file as xKvPalBmpDraw does; the number of the (deleted) palette used, 0 when none.
std::uintptr_t DrawBmpFile(gdi::HDC hDC, int nRow, int nCol, const char* cFile, int nWidth, int nHeight,
                           std::uint32_t nRop, int nGray);

}  // namespace kv::kvdraw
