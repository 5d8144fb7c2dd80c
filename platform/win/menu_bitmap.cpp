// Item pictures: bitmaps shown instead of an item's text (MF_BITMAP), the check-column bitmaps of
// SetMenuItemBitmaps, and the predefined pictures (HBMMENU_*) a maximized MDI child puts in the frame's bar:
// its system-menu icon and its minimize, restore and close buttons.
#include <algorithm>

#include "platform/win/menu_internal.h"

namespace kv::win::menu {

namespace {

void Fill(HDC dc, int l, int t, int r, int b, int color) {
  gdi::FillRect(dc, RECT{l, t, r, b}, gdi::GetSysColorBrush(color));
}

// A small window: frame, title stripe and white inside.
void DrawSystemIcon(HDC dc, const RECT& box) {
  int s = 14;
  int x = box.left + (box.Width() - s) / 2, y = box.top + (box.Height() - s) / 2;
  Fill(dc, x, y, x + s, y + s, gdi::COLOR_WINDOWTEXT);
  Fill(dc, x + 1, y + 1, x + s - 1, y + 4, gdi::COLOR_ACTIVECAPTION);
  Fill(dc, x + 1, y + 4, x + s - 1, y + s - 1, gdi::COLOR_WINDOW);
}

// A raised button with its glyph in the button-text colour.
void DrawCaptionButton(HDC dc, HBITMAP which, const RECT& box) {
  RECT r = box;
  Fill(dc, r.left, r.top, r.right, r.bottom, gdi::COLOR_BTNFACE);
  gdi::DrawEdge(dc, r, gdi::EDGE_RAISED, gdi::BF_RECT);
  int cx = box.left + box.Width() / 2, cy = box.top + box.Height() / 2;
  int t = gdi::COLOR_BTNTEXT;
  if (which == HBMMENU_MBAR_MINIMIZE) {
    Fill(dc, cx - 4, cy + 2, cx + 3, cy + 4, t);
  } else if (which == HBMMENU_MBAR_RESTORE) {
    // Two overlapping windows.
    Fill(dc, cx - 2, cy - 5, cx + 5, cy - 3, t);
    Fill(dc, cx - 2, cy - 3, cx - 1, cy - 1, t);
    Fill(dc, cx + 4, cy - 3, cx + 5, cy + 2, t);
    Fill(dc, cx + 1, cy + 1, cx + 5, cy + 2, t);
    Fill(dc, cx - 5, cy - 2, cx + 2, cy, t);
    Fill(dc, cx - 5, cy, cx - 4, cy + 5, t);
    Fill(dc, cx + 1, cy, cx + 2, cy + 5, t);
    Fill(dc, cx - 5, cy + 4, cx + 2, cy + 5, t);
  } else if (which == HBMMENU_MBAR_CLOSE) {
    for (int k = -3; k <= 3; ++k) {
      Fill(dc, cx + k - 1, cy + k, cx + k + 1, cy + k + 1, t);
      Fill(dc, cx + k - 1, cy - k, cx + k + 1, cy - k + 1, t);
    }
  }
}

void Blit(HDC dc, HBITMAP b, int x, int y, SIZE s, std::uint32_t rop) {
  HDC mem = gdi::CreateCompatibleDC(dc);
  gdi::HGDIOBJ old = gdi::SelectObject(mem, b);
  gdi::BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, rop);
  gdi::SelectObject(mem, old);
  gdi::DeleteDC(mem);
}

}  // namespace

bool IsPredefinedBitmap(HBITMAP b) { return b >= HBMMENU_SYSTEM && b <= HBMMENU_MBAR_CLOSE_D; }

SIZE ItemBitmapSize(HBITMAP b) {
  int cy = GetSystemMetrics(SM_CYMENU);
  if (b == HBMMENU_SYSTEM) return SIZE{cy, cy - 2};
  if (IsPredefinedBitmap(b)) return SIZE{cy - 3, cy - 4};
  return gdi::GetBitmapSize(b);
}

void DrawItemBitmap(HDC dc, HBITMAP b, const RECT& box, bool selected) {
  SIZE s = ItemBitmapSize(b);
  RECT at{box.left + (box.Width() - s.cx) / 2, box.top + (box.Height() - s.cy) / 2, 0, 0};
  at.right = at.left + s.cx;
  at.bottom = at.top + s.cy;
  if (b == HBMMENU_SYSTEM) return DrawSystemIcon(dc, at);
  if (IsPredefinedBitmap(b)) return DrawCaptionButton(dc, b, at);
  Blit(dc, b, at.left, at.top, s, selected ? gdi::NOTSRCCOPY : gdi::SRCCOPY);
}

void DrawCheckBitmap(HDC dc, HBITMAP b, const RECT& column) {
  SIZE s = gdi::GetBitmapSize(b);
  Blit(dc, b, column.left + std::max(0, (column.Width() - s.cx) / 2),
       column.top + std::max(0, (column.Height() - s.cy) / 2), s, gdi::SRCCOPY);
}

}  // namespace kv::win::menu
