// The grid's cell painter and row arithmetic: every call selects the font and reads its metrics again.
#include "controls/grid/cellpaint.h"

#include <algorithm>
#include <vector>

#include "controls/draw/gradient.h"
#include "platform/gdi/drawhelpers.h"
#include "platform/gdi/image.h"

namespace kv::controls {

namespace {

int gRowPlus = 1;

// The window's DC when none was given, with the font selected; both undone on leaving.
class TCellDC {
 public:
  TCellDC(HWND hWnd, HDC hDC, HFONT hFont) : hWnd_(hWnd), hDC_(hDC) {
    if (!hDC_) {
      hDC_ = win::GetDC(hWnd_);
      taken_ = true;
    }
    if (hDC_ && hFont) oldFont_ = gdi::SelectObject(hDC_, hFont), selected_ = true;
  }
  ~TCellDC() {
    if (hDC_ && selected_) gdi::SelectObject(hDC_, oldFont_);
    if (taken_ && hDC_) win::ReleaseDC(hWnd_, hDC_);
  }
  TCellDC(const TCellDC&) = delete;
  TCellDC& operator=(const TCellDC&) = delete;
  HDC dc() const { return hDC_; }
  int RowHeight() const {
    gdi::TEXTMETRIC tm{};
    if (!hDC_ || !gdi::GetTextMetrics(hDC_, tm)) return 0;
    return tm.tmHeight + gRowPlus;
  }

 private:
  HWND hWnd_;
  HDC hDC_;
  bool taken_ = false, selected_ = false;
  HFONT oldFont_{};
};

void Line(HDC dc, gdi::HPEN pen, int x0, int y0, int x1, int y1, int x2, int y2) {
  gdi::HPEN old = gdi::SelectObject(dc, pen);
  gdi::MoveToEx(dc, x0, y0);
  gdi::LineTo(dc, x1, y1);
  gdi::LineTo(dc, x2, y2);
  gdi::SelectObject(dc, old);
}

// A bitmap drawn with every pixel of its top-left pixel's colour left out, through the mask-and-paint pair
// of the drawing layer: a metafile or PDF page gets two bitmap records, not one record per pixel.
void DrawKeyed(HDC dc, HBITMAP hBmp, int x, int y) {
  const gdi::Image img = gdi::GetBitmapImage(hBmp);
  if (img.width <= 0 || img.height <= 0) return;
  // TRANBITMAP blackens the see-through colour in the bitmap it is given: a copy, the cell's own stays.
  HBITMAP copy = gdi::CreateBitmapFromImage(img);
  if (!copy) return;
  if (HBITMAP mask = gdi::TRANBITMAP(copy, gdi::ToColor(img.At(0, 0)))) {
    gdi::DRAWTRBMP(dc, copy, mask, x, y, img.width, img.height, 0, 0);
    gdi::DeleteObject(gdi::HGDIOBJ(mask));
  }
  gdi::DeleteObject(gdi::HGDIOBJ(copy));
}

// Copies a bitmap (or the part of it that fits) onto the DC at (x, y), no wider or higher than w x h.
void Blit(HDC dc, HBITMAP hBmp, int x, int y, int w, int h) {
  HDC mem = gdi::CreateCompatibleDC(dc);
  if (!mem) return;
  gdi::HGDIOBJ old = gdi::SelectObject(mem, gdi::HGDIOBJ(hBmp));
  gdi::BitBlt(dc, x, y, w, h, mem, 0, 0, gdi::SRCCOPY);
  gdi::SelectObject(mem, old);
  gdi::DeleteDC(mem);
}

// The decorations of a text cell over its text area; true when a tile or a gradient was painted.
bool Decorate(HDC dc, const TCellDecor& d, int nRow, const RECT& area) {
  int w = area.right - area.left, h = area.bottom - area.top;
  if (w <= 0 || h <= 0) return false;
  bool painted = false;
  if (nRow == 0 && d.hTile) {
    gdi::Image tile = gdi::GetBitmapImage(d.hTile);
    if (tile.width > 0 && tile.height > 0) {
      // Edge to edge from one pixel left of the text area; the last tiles are cut at its edges.
      int x0 = area.left - 1;
      for (int y = area.top; y < area.bottom; y += tile.height)
        for (int x = x0; x < area.right; x += tile.width)
          Blit(dc, d.hTile, x, y, std::min(tile.width, area.right - x), std::min(tile.height, area.bottom - y));
      painted = true;
    }
  }
  if ((nRow == 0 && d.nClrGrad1 != d.nClrGrad2) || d.lGradient) {
    // A step below 1 would divide by nothing: the gradient core takes 1 then.
    HBITMAP g = KvGradientFill(dc, d.nGradStyle, d.nClrGrad1, d.nClrGrad2, std::max(1, d.nGradStep), 0, 0, h, w,
                               false);
    if (g) {
      Blit(dc, g, area.left - 1, area.top - 1, w, h);
      gdi::DeleteObject(gdi::HGDIOBJ(g));
      painted = true;
    }
  }
  return painted;
}

}  // namespace

int BrwTextWidth(HWND hWnd, HFONT hFont, const std::string& cText) {
  TCellDC c(hWnd, HDC{}, hFont);
  gdi::SIZE size{0, 0};
  if (!c.dc() || !gdi::GetTextExtentPoint32(c.dc(), cText, size)) return 0;
  return size.cx;
}

std::string RightAlignedShown(HDC dc, const std::string& cText, int nRoom) {
  gdi::SIZE size{0, 0};
  std::size_t end = cText.find_last_not_of(' ');
  if (end == std::string::npos) return cText;
  // Blanks on the left only pad the figure out; it fits when what follows them does.
  const std::size_t begin = cText.find_first_not_of(' ');
  const std::string figure = cText.substr(begin, end + 1 - begin);
  if (!gdi::GetTextExtentPoint32(dc, figure, size) || size.cx <= nRoom) return cText;
  // Right-aligned in too little room it would lose its leading digits and read as another number: the cell
  // shows marks that the figure is cut instead, as many as fit.
  gdi::SIZE mark{0, 0};
  if (!gdi::GetTextExtentPoint32(dc, "#", mark) || mark.cx <= 0) return std::string();
  return std::string(static_cast<std::size_t>(std::max(0, nRoom / static_cast<int>(mark.cx))), '#');
}

int nBrwRowPlus() { return gRowPlus; }
void SETHPLUS(int nPlus) { gRowPlus = nPlus; }

int BrwRowHeight(HWND hWnd, HDC hDC, HFONT hFont) {
  TCellDC c(hWnd, hDC, hFont);
  return c.RowHeight();
}

void TCDRAWCELL(HWND hWnd, HDC hDC, int nRow, int nX, int nWidth, const TCellContent& content, int nAlign,
                COLORREF nClrText, COLORREF nClrBack, HFONT hFont, int nBmpMode, int nLineStyle,
                const TCellDecor* pDecor) {
  // The pens of the line style: top-left edge, bottom-right edge and black.
  gdi::HPEN penTL{}, penBR{}, penBlack = gdi::HPEN(gdi::GetStockObject(gdi::BLACK_PEN));
  std::vector<gdi::HPEN> made;
  if (nLineStyle == kLineBlack) {
    penTL = penBR = penBlack;
  } else if (nLineStyle == kLineGrey) {
    penTL = penBR = gdi::CreatePen(gdi::PS_SOLID, 1, gdi::GetSysColor(gdi::COLOR_BTNSHADOW));
    made.push_back(penTL);
  } else if (nLineStyle == kLine3D) {
    penTL = gdi::CreatePen(gdi::PS_SOLID, 1, gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT));
    penBR = gdi::CreatePen(gdi::PS_SOLID, 1, gdi::GetSysColor(gdi::COLOR_BTNSHADOW));
    penBlack = gdi::CreatePen(gdi::PS_SOLID, 1, 0);
    made = {penTL, penBR, penBlack};
  }
  {
    TCellDC c(hWnd, hDC, hFont);
    HDC dc = c.dc();
    RECT client{};
    win::GetClientRect(hWnd, client);
    int h = c.RowHeight();
    if (dc && h > 0) {
      gdi::SetTextColor(dc, nClrText);
      gdi::SetBkColor(dc, nClrBack);
      int top = nRow * h;
      // A cell that would end below the client area (or starts right of it) is not painted at all.
      if (top + h <= client.bottom && nX <= client.right) {
        int bottom = top + h, left = nX;
        int right = (nWidth != -1 && nX + nWidth <= client.right) ? nX + nWidth : client.right;
        right += 2;
        RECT cell{left, top, right, bottom};
        gdi::ExtTextOut(dc, left, top + 1, gdi::ETO_OPAQUE | gdi::ETO_CLIPPED, &cell, "");
        left += 2, right -= 4;
        if (nBmpMode != 0) {
          RECT area{left, top, right, bottom};
          gdi::HBRUSH br = gdi::CreateSolidBrush(nClrBack);
          gdi::FillRect(dc, area, br);
          gdi::DeleteObject(gdi::HGDIOBJ(br));
          if (content.hBitmap) DrawKeyed(dc, content.hBitmap, left, top);
        } else {
          int textTop = nRow > 0 ? top + 1 : top;
          // A heading's raised edge takes two pixels inside the cell: its text stops short of them.
          const bool raised = nRow == 0 && nLineStyle >= kLineBlack && nLineStyle <= kLine3D;
          RECT area{left, textTop, raised ? right - 2 : right, bottom};
          unsigned align = nAlign == 1 ? gdi::DT_CENTER : nAlign == 2 ? gdi::DT_RIGHT : gdi::DT_LEFT;
          unsigned flags = align | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX;
          const std::string shown = nAlign == 2 ? RightAlignedShown(dc, content.cText, area.right - area.left)
                                                : content.cText;
          if (pDecor && Decorate(dc, *pDecor, nRow, area)) {
            // Over a tile or a gradient: the text twice on a transparent background, with its shadow.
            int oldMode = gdi::SetBkMode(dc, gdi::TRANSPARENT);
            RECT shadow{area.left + 1, area.top + 1, area.right + 1, area.bottom + 1};
            gdi::SetTextColor(dc, pDecor->nClrShadow);
            gdi::DrawText(dc, shown, shadow, flags);
            gdi::SetTextColor(dc, nClrText);
            gdi::DrawText(dc, shown, area, flags);
            gdi::SetBkMode(dc, oldMode);
          } else {
            int oldMode = gdi::SetBkMode(dc, gdi::OPAQUE);
            gdi::DrawText(dc, shown, area, flags);
            gdi::SetBkMode(dc, oldMode);
          }
        }
        left -= 2, right += 1, bottom -= 1;
        if (nLineStyle == kLineBlack || nLineStyle == kLineGrey || nLineStyle == kLineDotted) {
          bottom += 1;
          if (left > 0) left -= 1;  // neighbouring cells share their lines
        }
        if (nLineStyle == kLineDotted) {
          std::uint16_t bits[8];
          for (int i = 0; i < 8; ++i) bits[i] = (i % 2) ? 0x55 : 0xAA;
          gdi::HBITMAP pat = gdi::CreateBitmap(8, 8, 1, 1, bits);
          gdi::HBRUSH br = gdi::CreatePatternBrush(pat);
          RECT frame{left, top, right + 1, bottom + 1};
          gdi::FrameRect(dc, frame, br);
          gdi::DeleteObject(gdi::HGDIOBJ(br));
          gdi::DeleteObject(gdi::HGDIOBJ(pat));
        } else if (nLineStyle >= kLineBlack && nLineStyle <= kLine3D) {
          Line(dc, penTL, left, bottom, left, top, right, top);
          Line(dc, penBR, left, bottom, right, bottom, right, top - 1);
          if (nRow == 0) {
            // Headers get a second, inner edge: a raised, button-like look.
            gdi::HPEN innerBR = nLineStyle == kLine3D ? penBR : penBlack;
            Line(dc, penTL, left, bottom, left, top, right, top);
            Line(dc, innerBR, left, bottom, right, bottom, right, top - 1);
            gdi::HPEN edge = nLineStyle == kLine3D ? penBlack : penBR;
            Line(dc, edge, left, bottom - 1, right, bottom - 1, right, bottom - 1);
            Line(dc, edge, right - 1, bottom - 1, right - 1, top - 1, right - 1, top - 1);
          }
        }
      }
    }
  }
  for (gdi::HPEN p : made) gdi::DeleteObject(gdi::HGDIOBJ(p));
}

void TCBRWSCROLL(HWND hWnd, int nRows, HFONT hFont, int nExtra) {
  TCellDC c(hWnd, HDC{}, hFont);
  int h = c.RowHeight();
  if (h <= 0) return;
  RECT r{};
  win::GetClientRect(hWnd, r);
  r.top += h;
  r.bottom -= (r.bottom - r.top - nExtra) % h;
  if (r.bottom <= r.top) return;
  win::ScrollWindowEx(hWnd, 0, -(nRows * h), &r, &r, false);
}

std::uint16_t NTCWROW(HWND hWnd, HDC hDC, int nY, HFONT hFont) {
  TCellDC c(hWnd, hDC, hFont);
  int h = c.RowHeight();
  if (h <= 0) return 0;
  return static_cast<std::uint16_t>(nY / h);
}

std::array<int, 4> ATCBRWPOSR(HWND hWnd, int nRow, int nX, int nWidth, HFONT hFont) {
  TCellDC c(hWnd, HDC{}, hFont);
  int h = c.RowHeight();
  RECT w{};
  win::GetWindowRect(hWnd, w);
  int top = w.top + nRow * h + 1, bottom = top + h, left = w.left + nX, right = left + nWidth;
  if (right >= w.right) right = w.right - 18;
  return {top, left, bottom, right};
}

std::uint16_t KV_NWROWS(HWND hWnd, HDC hDC, HFONT hFont) {
  TCellDC c(hWnd, hDC, hFont);
  int h = c.RowHeight();
  if (h <= 0) return 0;
  RECT r{};
  win::GetClientRect(hWnd, r);
  return static_cast<std::uint16_t>((r.bottom - r.top) / h);
}

}  // namespace kv::controls
