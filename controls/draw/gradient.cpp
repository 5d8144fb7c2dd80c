// Gradients, frames, snapshots, cuts and tiles of the drawing layer.
#include "controls/draw/gradient.h"

#include <algorithm>

#include "platform/win/window.h"

namespace kv::controls {

namespace {

// Per channel: from + (to - from) x k / n, the division truncating towards zero.
COLORREF Mix(COLORREF from, COLORREF to, int k, int n) {
  // n of 0 returns the start colour instead of dividing by zero; for example a channel from 0 to
  // 255 with k 1 and n 4 gives 0 + 255*1/4 = 63.
  if (n == 0) return from;
  auto ch = [&](int a, int b) { return a + (b - a) * k / n; };
  return gdi::RGB(ch(gdi::GetRValue(from), gdi::GetRValue(to)), ch(gdi::GetGValue(from), gdi::GetGValue(to)),
                  ch(gdi::GetBValue(from), gdi::GetBValue(to)));
}

enum class Dir { LeftRight, RightLeft, TopBottom, BottomTop };

// A brush is created and deleted for each box, and nothing is left selected in dc.
void FillBox(HDC dc, int l, int t, int r, int b, COLORREF c) {
  gdi::HBRUSH br = gdi::CreateSolidBrush(c);
  gdi::FillRect(dc, gdi::RECT{l, t, r, b}, br);
  gdi::DeleteObject(br);
}

// The extent is split into count bands of s pixels, rounded up, coloured Mix(k, count); extent 10
// with s 4 gives 3 bands at offsets 0, 4 and 8 with k 0, 1 and 2, so the last band reaches 12 and
// the to colour itself is never painted.
void BandFill(HDC dc, Dir d, int top, int left, int bottom, int right, COLORREF from, COLORREF to, int s) {
  bool horizontal = d == Dir::LeftRight || d == Dir::RightLeft;
  int extent = horizontal ? right - left : bottom - top;
  // An empty or inverted extent paints nothing.
  if (extent <= 0) return;
  int count = (extent + s - 1) / s;
  for (int k = 0; k < count; ++k) {
    COLORREF c = Mix(from, to, k, count);
    switch (d) {
      case Dir::LeftRight: FillBox(dc, left + k * s, top, left + (k + 1) * s, bottom, c); break;
      case Dir::RightLeft: FillBox(dc, right - (k + 1) * s, top, right - k * s, bottom, c); break;
      case Dir::TopBottom: FillBox(dc, left, top + k * s, right, top + (k + 1) * s, c); break;
      case Dir::BottomTop: FillBox(dc, left, bottom - (k + 1) * s, right, bottom - k * s, c); break;
    }
  }
}

// One-pixel outlines shrink by one pixel per step on the longer side and proportionally on the
// shorter; with W 100 and H 40, half is 50, and at k 10 the ring is inset 10 horizontally and
// 40*10/100 = 4 vertically.
void ConcentricFill(HDC dc, int top, int left, int bottom, int right, COLORREF from, COLORREF to) {
  int W = right - left, H = bottom - top;
  int half = H > W ? H / 2 : W / 2;
  for (int k = 0; k <= half; ++k) {
    int l, r, t, b;
    if (H > W) {
      t = top + k, b = bottom - k, l = left + (H ? W * k / H : 0), r = right - (H ? W * k / H : 0);
    } else {
      l = left + k, r = right - k, t = top + (W ? H * k / W : 0), b = bottom - (W ? H * k / W : 0);
    }
    // The outer ring gets from and the innermost ring (k equal to half) gets exactly to; when half
    // is 0 the one ring drawn is in to.
    COLORREF c = half ? Mix(from, to, k, half) : to;
    gdi::HPEN pen = gdi::CreatePen(gdi::PS_SOLID, 1, c);
    gdi::HGDIOBJ old = gdi::SelectObject(dc, pen);
    // Both corners included: the closing point is drawn apart, since a line leaves out its end.
    gdi::MoveToEx(dc, l, t);
    gdi::LineTo(dc, r, t);
    gdi::LineTo(dc, r, b);
    gdi::LineTo(dc, l, b);
    gdi::LineTo(dc, l, t);
    gdi::SetPixel(dc, l, t, c);
    gdi::SelectObject(dc, old);
    gdi::DeleteObject(pen);
  }
}

// A colour bitmap of w x h for the context (a memory one of 1 bit is never what a gradient wants).
HBITMAP NewBitmap(int w, int h) { return gdi::CreateBitmap(std::max(1, w), std::max(1, h), 1, 32); }

}  // namespace

// Paints into a new 32-bit bitmap in a memory context, copies it to hDC only when lDraw is set,
// and deselects it before deleting the context so the returned bitmap is free for the caller.
HBITMAP KvGradientFill(HDC hDC, int nStyle, COLORREF from, COLORREF to, int nStep, int top, int left, int bottom,
                       int right, bool lDraw) {
  HDC mem = gdi::CreateCompatibleDC(hDC);
  HBITMAP bmp = NewBitmap(right - left, bottom - top);
  gdi::HGDIOBJ old = gdi::SelectObject(mem, bmp);
  // Styles above 10 become style 1; zero and negative styles reach the default and paint nothing.
  if (nStyle > 10) nStyle = 1;
  // A step below 1 is raised to one pixel.
  int s = std::max(1, nStep);
  switch (nStyle) {
    case 1: BandFill(mem, Dir::LeftRight, top, left, bottom, right, from, to, s); break;
    case 2: BandFill(mem, Dir::RightLeft, top, left, bottom, right, from, to, s); break;
    case 3: BandFill(mem, Dir::TopBottom, top, left, bottom, right, from, to, s); break;
    case 4: BandFill(mem, Dir::BottomTop, top, left, bottom, right, from, to, s); break;
    case 5:
    case 6: {
      COLORREF a = nStyle == 5 ? from : to, b = nStyle == 5 ? to : from;
      // The left half takes the odd pixel: left 0 and right 11 give midX 6, so both halves run
      // from colour a at their outer edge to b at the centre line.
      int midX = left + (right - left + 1) / 2;
      BandFill(mem, Dir::LeftRight, top, left, bottom, midX, a, b, s);
      BandFill(mem, Dir::RightLeft, top, midX, bottom, right, a, b, s);
      break;
    }
    case 7:
    case 8: {
      COLORREF a = nStyle == 7 ? from : to, b = nStyle == 7 ? to : from;
      // The halves overlap around midY (the top half ends at midY+2, the bottom half starts at
      // midY-1), and the bottom half, painted second, covers the seam.
      int midY = top + (bottom - top) / 2;
      BandFill(mem, Dir::TopBottom, top, left, midY + 2, right, a, b, s);
      BandFill(mem, Dir::BottomTop, midY - 1, left, bottom, right, a, b, s);
      break;
    }
    case 9: ConcentricFill(mem, top, left, bottom, right, from, to); break;
    // The colours are swapped, so the outer ring is to and the centre from.
    case 10: ConcentricFill(mem, top, left, bottom, right, to, from); break;
    default: break;
  }
  // The bitmap is returned whether or not it was drawn; only the memory context is deleted.
  if (lDraw) gdi::BitBlt(hDC, left, top, right - left, bottom - top, mem, 0, 0, gdi::SRCCOPY);
  gdi::SelectObject(mem, old);
  gdi::DeleteDC(mem);
  return bmp;
}

HBITMAP KV_BACK(HDC hDC, int nStyle, COLORREF from, COLORREF to, int nStep, int top, int left, int bottom, int right,
                std::optional<bool> lDraw) {
  return KvGradientFill(hDC, nStyle, from, to, nStep, top, left, bottom, right, lDraw.value_or(true));
}

// With nStep absent the step passed is 0, which KvGradientFill raises to 1.
HBITMAP KVBACK(HWND hWnd, HDC hDC, int nStyle, COLORREF from, COLORREF to, std::optional<int> nStep,
               std::optional<bool> lDraw) {
  gdi::RECT r;
  win::GetClientRect(hWnd, r);
  // An explicit lDraw always wins; otherwise drawing is on only when nStep was left out.
  bool draw = lDraw.value_or(!nStep.has_value());
  return KvGradientFill(hDC, nStyle, from, to, nStep.value_or(0), r.top, r.left, r.bottom, r.right, draw);
}

namespace {
void GradientLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF c) {
  gdi::HPEN pen = gdi::CreatePen(gdi::PS_SOLID, 1, c);
  gdi::HGDIOBJ old = gdi::SelectObject(dc, pen);
  gdi::MoveToEx(dc, x1, y1);
  gdi::LineTo(dc, x2, y2);
  gdi::SelectObject(dc, old);
  gdi::DeleteObject(pen);
}
}  // namespace

// Draws nRings nested rings onto hBitmap itself, each inset one pixel from the last, top and left
// in one colour and bottom and right in the other, swapped by lRaised; the same bitmap is
// returned.
HBITMAP KVBORDER(HWND hWnd, HDC hDC, HBITMAP hBitmap, COLORREF c1, COLORREF c2, int nRings, bool lRaised) {
  gdi::RECT r;
  win::GetClientRect(hWnd, r);
  HDC mem = gdi::CreateCompatibleDC(hDC);
  gdi::HGDIOBJ old = gdi::SelectObject(mem, hBitmap);
  COLORREF tl = lRaised ? c1 : c2, br = lRaised ? c2 : c1;
  int left = r.left, top = r.top, right = r.right, bottom = r.bottom;
  for (int i = 1; i <= nRings; ++i) {
    // With more than one ring, the innermost ring draws only its bottom and right edges.
    bool skipTopLeft = nRings > 1 && i == nRings;
    if (!skipTopLeft) {
      GradientLine(mem, left, top, right, top, tl);
      GradientLine(mem, left, bottom - 1, left, top, tl);
    }
    GradientLine(mem, left, bottom - 1, right - 1, bottom - 1, br);
    // The right edge runs up to top-1 because LineTo leaves out its end point, so the pixel at top
    // is still painted.
    GradientLine(mem, right - 1, bottom - 1, right - 1, top - 1, br);
    ++left, ++top, --right, --bottom;
  }
  // A raised frame gets one more top and left line in c1 inside the last ring.
  if (lRaised) {
    GradientLine(mem, left, top, right, top, c1);
    GradientLine(mem, left, bottom - 1, left, top, c1);
  }
  gdi::SelectObject(mem, old);
  gdi::DeleteDC(mem);
  return hBitmap;
}

// Draws a fixed two-pixel frame onto hBitmap: black outside and white inside along the top and
// left, white outside and black inside along the bottom and right.
HBITMAP KVBORDER2(HWND hWnd, HDC hDC, HBITMAP hBitmap) {
  gdi::RECT r;
  win::GetClientRect(hWnd, r);
  HDC mem = gdi::CreateCompatibleDC(hDC);
  gdi::HGDIOBJ old = gdi::SelectObject(mem, hBitmap);
  const COLORREF black = 0, white = gdi::RGB(255, 255, 255);
  int l = r.left, t = r.top, rt = r.right, b = r.bottom;
  GradientLine(mem, l, t, rt - 1, t, black);
  GradientLine(mem, l + 1, t + 1, rt - 2, t + 1, white);
  GradientLine(mem, l, t, l, b, black);
  GradientLine(mem, l + 1, t + 1, l + 1, b - 1, white);
  GradientLine(mem, l, b - 1, rt, b - 1, white);
  GradientLine(mem, l, b - 2, rt, b - 2, black);
  GradientLine(mem, rt - 1, t, rt - 1, b - 1, white);
  GradientLine(mem, rt - 2, t, rt - 2, b - 1, black);
  gdi::SelectObject(mem, old);
  gdi::DeleteDC(mem);
  return hBitmap;
}

// Copies the whole window, non-client area included, from the window context into a new bitmap of
// the window rectangle's size, releasing that context before returning.
HBITMAP KVSCRBMP(HWND hWnd) {
  HDC dc = win::GetWindowDC(hWnd);
  gdi::RECT r;
  win::GetWindowRect(hWnd, r);
  HBITMAP bmp = NewBitmap(r.Width(), r.Height());
  HDC mem = gdi::CreateCompatibleDC(dc);
  gdi::HGDIOBJ old = gdi::SelectObject(mem, bmp);
  gdi::BitBlt(mem, 0, 0, r.Width(), r.Height(), dc, 0, 0, gdi::SRCCOPY);
  gdi::SelectObject(mem, old);
  gdi::DeleteDC(mem);
  win::ReleaseDC(hWnd, dc);
  return bmp;
}

HBITMAP KVBMPCUT(HWND hWnd, HDC hDC, int nRow, int nCol, HBITMAP hBitmap, int nTop, int nLeft, int nBottom,
                 int nRight, int nMode) {
  gdi::SIZE bs = gdi::GetBitmapSize(hBitmap);
  // Only the low 16 bits of each coordinate are used, so -1 becomes 65535.
  int top = nTop & 0xFFFF, left = nLeft & 0xFFFF, bottom = nBottom & 0xFFFF, right = nRight & 0xFFFF;
  int w = right - left, h = bottom - top;
  // A cut that reaches the bitmap's right or bottom edge is trimmed to it.
  if (right >= bs.cx) w = bs.cx - left;
  if (bottom >= bs.cy) h = bs.cy - top;
  // A cut of zero width and zero height means the whole bitmap.
  if (w == 0 && h == 0) {
    left = top = 0;
    w = bs.cx, h = bs.cy;
  }
  HDC src = gdi::CreateCompatibleDC(hDC);
  gdi::HGDIOBJ oldSrc = gdi::SelectObject(src, hBitmap);
  HBITMAP result{};
  gdi::RECT client;
  if (hWnd) win::GetClientRect(hWnd, client);
  switch (nMode) {
    // nCol is the destination x and nRow the destination y.
    case 1: gdi::BitBlt(hDC, nCol, nRow, w, h, src, left, top, gdi::SRCCOPY); break;
    case 2:
    case 4: {
      // Mode 2 makes a bitmap the cut's size and copies into it; mode 4 stretches the cut over a
      // bitmap the size of the client area.
      int rw = nMode == 2 ? w : client.Width(), rh = nMode == 2 ? h : client.Height();
      result = NewBitmap(rw, rh);
      HDC dst = gdi::CreateCompatibleDC(hDC);
      gdi::HGDIOBJ oldDst = gdi::SelectObject(dst, result);
      if (nMode == 2) gdi::BitBlt(dst, 0, 0, w, h, src, left, top, gdi::SRCCOPY);
      else gdi::StretchBlt(dst, 0, 0, rw, rh, src, left, top, w, h, gdi::SRCCOPY);
      gdi::SelectObject(dst, oldDst);
      gdi::DeleteDC(dst);
      break;
    }
    // Mode 3 stretches the cut over the client area on hDC and returns no bitmap.
    case 3: gdi::StretchBlt(hDC, 0, 0, client.Width(), client.Height(), src, left, top, w, h, gdi::SRCCOPY); break;
    default: break;
  }
  gdi::SelectObject(src, oldSrc);
  gdi::DeleteDC(src);
  return result;
}

// Tiles hTile from the top-left corner over a new client-sized bitmap; tiles at the right and
// bottom edges are cut off by the bitmap's bounds.
HBITMAP KV_BMPWALL(HWND hWnd, HDC hDC, HBITMAP hTile, bool lDraw) {
  gdi::RECT r;
  win::GetClientRect(hWnd, r);
  int W = r.Width(), H = r.Height();
  HBITMAP bmp = NewBitmap(W, H);
  HDC dst = gdi::CreateCompatibleDC(hDC), src = gdi::CreateCompatibleDC(hDC);
  gdi::HGDIOBJ oldDst = gdi::SelectObject(dst, bmp), oldSrc = gdi::SelectObject(src, hTile);
  gdi::SIZE ts = gdi::GetBitmapSize(hTile);
  // A tile larger than the client area is cut to it; an empty tile leaves the new bitmap
  // unpainted.
  int tw = std::min(ts.cx, W), th = std::min(ts.cy, H);
  if (tw > 0 && th > 0) {
    for (int y = 0; y < H; y += th)
      for (int x = 0; x < W; x += tw) gdi::BitBlt(dst, x, y, tw, th, src, 0, 0, gdi::SRCCOPY);
  }
  if (lDraw) gdi::BitBlt(hDC, 0, 0, W, H, dst, 0, 0, gdi::SRCCOPY);
  gdi::SelectObject(dst, oldDst);
  gdi::SelectObject(src, oldSrc);
  gdi::DeleteDC(dst);
  gdi::DeleteDC(src);
  return bmp;
}

}  // namespace kv::controls
