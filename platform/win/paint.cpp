// Painting: update regions, WM_PAINT and BeginPaint/EndPaint, device contexts of windows clipped to what
// shows of them, scrolling, and the default frame.
#include <algorithm>

#include "platform/sys/cp949.h"
#include "platform/win/controls.h"
#include "platform/win/internal.h"

namespace kv::win {
using namespace detail;

namespace detail {

// Border thickness is chosen in a fixed order: thick frame, then dialog frame, then WS_BORDER. The
// caption needs every WS_CAPTION bit. Only a window without WS_CHILD that has a menu and a
// menuBarHeight hook gets a menu bar, measured for the width inside both borders. A scroll bar's
// space is reserved only while that bar is not hidden.
FrameParts FrameOf(const Window& w) {
  FrameParts f;
  DWORD st = w.style, ex = w.exStyle;
  bool caption = (st & WS_CAPTION) == WS_CAPTION;
  if (st & WS_THICKFRAME) f.border = GetSystemMetrics(SM_CXFRAME);
  else if ((st & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME) || (st & DS_MODALFRAME && !(st & WS_CHILD)))
    f.border = GetSystemMetrics(SM_CXDLGFRAME);
  else if (st & WS_BORDER) f.border = 1;
  if (caption) f.caption = (ex & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  if (!(st & WS_CHILD) && w.menu && S().ncHooks.menuBarHeight)
    f.menuBar = S().ncHooks.menuBarHeight(w.hwnd, w.rect.Width() - 2 * f.border);
  if (ex & WS_EX_CLIENTEDGE) f.clientEdge = GetSystemMetrics(SM_CXEDGE);
  else if (ex & WS_EX_STATICEDGE) f.clientEdge = 1;
  if ((st & WS_VSCROLL) && !w.barHidden[SB_VERT]) f.vscroll = GetSystemMetrics(SM_CXVSCROLL);
  if ((st & WS_HSCROLL) && !w.barHidden[SB_HORZ]) f.hscroll = GetSystemMetrics(SM_CYHSCROLL);
  return f;
}

RECT IconicClientBox(const Window& w, int width, int height) {
  FrameParts f = FrameOf(w);
  // The icon box is a square whose side is the smaller of the width and height left inside both
  // borders and a one-pixel gap, never below 0: for 160×24 with border 4, min(24-8-2, 160-8-2) =
  // 14, giving {5,5,19,19}.
  int side = std::max(0, std::min(height - 2 * f.border - 2, width - 2 * f.border - 2));
  return RECT{f.border + 1, f.border + 1, f.border + 1 + side, f.border + 1 + side};
}

bool NeedsPaint(const Window& w) { return !w.update.Empty() || w.frameDirty; }

// Parts are drawn in window coordinates from the outside in: border, caption, menu bar, client
// edge, scroll bars. Each step moves `inner` so that the next part lies inside the previous ones.
void PaintFrame(HWND h) {
  Window* w = Find(h);
  if (!w) return;
  FrameParts f = FrameOf(*w);
  HDC dc = GetWindowDC(h);
  if (!dc) return;
  // The frame only: the client area and the children in it keep their pixels, as nothing repaints them.
  gdi::ExcludeClipRect(dc, w->client.left, w->client.top, w->client.right, w->client.bottom);
  int W = w->rect.Width(), H = w->rect.Height();
  RECT r{0, 0, W, H};
  // A border of two pixels or more is drawn as a raised edge over button face; a one-pixel border
  // is a black line.
  if (f.border >= 2) {
    gdi::FillRect(dc, r, gdi::GetSysColorBrush(gdi::COLOR_BTNFACE));
    gdi::DrawEdge(dc, r, gdi::EDGE_RAISED, gdi::BF_RECT);
  } else if (f.border == 1) {
    gdi::FrameRect(dc, r, gdi::HBRUSH(gdi::GetStockObject(gdi::BLACK_BRUSH)));
  }
  RECT inner{f.border, f.border, W - f.border, H - f.border};
  if (f.caption) {
    // Top-level windows follow the activation; a child's caption (an MDI child's) follows WM_NCACTIVATE.
    bool active = w->parent ? w->ncActive : S().active == h;
    // The caption fill stops one pixel short of f.caption, while inner.top later moves by the full
    // height.
    RECT cap{inner.left, inner.top, inner.right, inner.top + f.caption - 1};
    gdi::FillRect(dc, cap, gdi::GetSysColorBrush(active ? gdi::COLOR_ACTIVECAPTION : gdi::COLOR_INACTIVECAPTION));
    HFONT font = gdi::CreateFont(-12, 0, 0, 0, gdi::FW_BOLD, false, false, false, gdi::HANGUL_CHARSET, 0, 0, 0, 0,
                                 sys::KO("굴림"));
    gdi::HGDIOBJ old = gdi::SelectObject(dc, font);
    gdi::SetBkMode(dc, gdi::TRANSPARENT);
    gdi::SetTextColor(dc, gdi::GetSysColor(active ? gdi::COLOR_CAPTIONTEXT : gdi::COLOR_INACTIVECAPTIONTEXT));
    RECT text{cap.left + 4, cap.top, cap.right - 4, cap.bottom};
    // In an iconic window the client box holds the icon, so the title starts three pixels to its
    // right.
    if (w->iconic) text.left = w->client.right + 3;  // after the icon
    gdi::DrawText(dc, w->text, text, gdi::DT_SINGLELINE | gdi::DT_VCENTER | gdi::DT_NOPREFIX);
    gdi::SelectObject(dc, old);
    gdi::DeleteObject(font);
    inner.top += f.caption;
  }
  if (f.menuBar) {
    RECT bar{inner.left, inner.top, inner.right, inner.top + f.menuBar};
    if (S().ncHooks.paintMenuBar) S().ncHooks.paintMenuBar(h, dc, bar);
    inner.top += f.menuBar;
  }
  if (f.clientEdge) {
    RECT e = inner;
    gdi::DrawEdge(dc, e, f.clientEdge == 1 ? gdi::BDR_SUNKENOUTER : gdi::EDGE_SUNKEN, gdi::BF_RECT);
    inner = RECT{inner.left + f.clientEdge, inner.top + f.clientEdge, inner.right - f.clientEdge,
                 inner.bottom - f.clientEdge};
  }
  if (f.vscroll || f.hscroll) {
    // The vertical bar stops above the horizontal one, so the corner where both meet belongs to
    // neither and is filled with button face below.
    RECT v{inner.right - f.vscroll, inner.top, inner.right, inner.bottom - f.hscroll};
    RECT hz{inner.left, inner.bottom - f.hscroll, inner.right - f.vscroll, inner.bottom};
    // An absent bar becomes an empty rectangle, so the hook or the fill receives nothing to draw
    // for it.
    if (!f.vscroll) v = RECT{};
    if (!f.hscroll) hz = RECT{};
    if (S().ncHooks.paintScrollBars) S().ncHooks.paintScrollBars(h, dc, v, hz);
    else {
      gdi::FillRect(dc, v, gdi::GetSysColorBrush(gdi::COLOR_SCROLLBAR));
      gdi::FillRect(dc, hz, gdi::GetSysColorBrush(gdi::COLOR_SCROLLBAR));
    }
    if (f.vscroll && f.hscroll)
      gdi::FillRect(dc, RECT{v.left, hz.top, v.right, hz.bottom}, gdi::GetSysColorBrush(gdi::COLOR_BTNFACE));
  }
  ReleaseDC(h, dc);
}

}  // namespace detail

void SetNonClientHooks(const NonClientHooks& hooks) { S().ncHooks = hooks; }

std::shared_ptr<gdi::Image> TopLevelSurface(HWND top) {
  Window* w = Find(top);
  return (w && !w->parent) ? w->surface : nullptr;
}

bool InvalidateRect(HWND h, const RECT* r, bool erase) {
  // A null window invalidates the whole client area of every top-level window.
  if (!h) {
    for (HWND t : S().topLevels) InvalidateRect(t, nullptr, erase);
    return true;
  }
  Window* w = Find(h);
  if (!w) return false;
  // A hidden window records nothing, yet the call still succeeds.
  if (!IsWindowVisible(h)) return true;
  RECT all{0, 0, w->client.Width(), w->client.Height()};
  RECT area = r ? gdi::Intersect(*r, all) : all;
  if (!area.Empty()) {
    w->update.Union(area);
    if (erase) w->erase = true;
  }
  // The children's rectangles are compared with `area` in the parent's client coordinates.
  if (!(w->style & WS_CLIPCHILDREN)) {
    // Without WS_CLIPCHILDREN the parent paints over its children, so they paint again after it.
    for (HWND c : w->children) {
      Window* cw = Find(c);
      if (!cw || !(cw->style & WS_VISIBLE)) continue;
      RECT i = gdi::Intersect(area, cw->rect);
      if (i.Empty()) continue;
      // The part is moved into the child's client coordinates: a child at (10,20) whose client
      // starts at (2,2) sees parent point (15,30) as (3,8).
      RECT inChild = gdi::Offset(i, -cw->rect.left - cw->client.left, -cw->rect.top - cw->client.top);
      RECT childClient{cw->rect.left + cw->client.left, cw->rect.top + cw->client.top,
                       cw->rect.left + cw->client.right, cw->rect.top + cw->client.bottom};
      // When the part reaches past the child's client area into its frame, the frame is marked to
      // be painted again as well.
      if (!(RECT{i} == gdi::Intersect(i, childClient))) cw->frameDirty = true;
      InvalidateRect(c, &inChild, erase);
    }
  }
  return true;
}

bool InvalidateRgn(HWND h, const gdi::Region* r, bool erase) {
  if (!r) return InvalidateRect(h, nullptr, erase);
  if (!Find(h)) return false;
  // A region is invalidated one rectangle at a time, each clipped as InvalidateRect does.
  for (const RECT& rc : r->Rects()) InvalidateRect(h, &rc, erase);
  return true;
}

bool ValidateRect(HWND h, const RECT* r) {
  Window* w = Find(h);
  if (!w) return false;
  if (r) w->update.Subtract(*r);
  else w->update.Clear();
  // The erase flag is dropped only once nothing is left invalid.
  if (w->update.Empty()) w->erase = false;
  return true;
}

// The third argument is ignored, and the rectangle given back is the bounding box of the update
// region, not the region itself.
bool GetUpdateRect(HWND h, RECT* r, bool) {
  Window* w = Find(h);
  if (!w) return false;
  if (r) *r = w->update.Box();
  return !w->update.Empty();
}

namespace detail {
void FinishPaint(HWND h) {
  // What a WM_PAINT handler left invalid or unframed is settled, or it would be asked for again forever.
  Window* w = Find(h);
  if (!w) return;
  if (w->frameDirty) {
    w->frameDirty = false;
    SendMessage(h, WM_NCPAINT, 1, 0);
  }
  // WM_NCPAINT may destroy the window, so it is looked up again before its state is touched.
  if ((w = Find(h))) {
    w->update.Clear();
    w->erase = false;
  }
}
}  // namespace detail

// Paints this window if it needs it, then each child the same way, depth first. The last child in
// the list is done first.
bool UpdateWindow(HWND h) {
  Window* w = Find(h);
  if (!w) return false;
  if (!IsWindowVisible(h)) return true;
  if (NeedsPaint(*w)) {
    SendMessage(h, WM_PAINT);
    FinishPaint(h);
  }
  // A paint handler may destroy the window or change its children, so the window is found again
  // and its child list is copied before recursing.
  if (!(w = Find(h))) return true;
  std::vector<HWND> kids(w->children.rbegin(), w->children.rend());
  for (HWND c : kids) UpdateWindow(c);
  return true;
}

// Marks the frame and the whole client area for painting with erase, also invalidates the area
// under each child, then paints at once through UpdateWindow.
bool RedrawWindow(HWND h) {
  Window* w = Find(h);
  if (!w) return false;
  w->frameDirty = true;
  InvalidateRect(h, nullptr, true);
  for (HWND c : w->children)
    if (Window* cw = Find(c)) InvalidateExposed(h, cw->rect);
  return UpdateWindow(h);
}

// The update region and the erase flag are taken and cleared before any drawing, so invalidations
// made during the handler wait for the next paint. The DC draws on the top-level surface, clipped
// to the update region moved into surface coordinates and intersected with what shows of the
// window.
HDC BeginPaint(HWND h, PAINTSTRUCT& ps) {
  ps = PAINTSTRUCT{};
  Window* w = Find(h);
  if (!w) return 0;
  std::shared_ptr<Window> keep = Hold(h);
  if (w->frameDirty) {
    w->frameDirty = false;
    SendMessage(h, WM_NCPAINT, 1, 0);
    // WM_NCPAINT may destroy the window; then no DC is made.
    if (!Find(h)) return 0;
  }
  gdi::Region update = w->update;
  bool erase = w->erase;
  w->update.Clear();
  w->erase = false;
  // rcPaint stays in client coordinates, because it is taken before the region is offset.
  ps.rcPaint = update.Box();
  Window* top = Find(TopLevelOf(h));
  // Without a top-level surface the update is already cleared, so that paint is lost.
  if (!top || !top->surface) return 0;
  POINT origin = ClientOriginInTop(*w);
  gdi::Region vis = VisibleRegion(*w, true);
  update.Offset(origin.x, origin.y);
  vis.Intersect(update);
  HDC dc = gdi::CreateSurfaceDC(top->surface, origin, vis);
  if (S().caret.owner == h) HideCaret(h);
  ps.hdc = dc;
  // fErase is true when the handler returns 0 for WM_ERASEBKGND, meaning the background was not
  // erased.
  if (erase) ps.fErase = SendMessage(h, WM_ERASEBKGND, ToWParam(dc), 0) == 0;
  return dc;
}

bool EndPaint(HWND h, const PAINTSTRUCT& ps) {
  if (ps.hdc) gdi::DeleteDC(ps.hdc);
  if (S().caret.owner == h && Find(h)) ShowCaret(h);
  if (HWND top = TopLevelOf(h)) {
    Window* t = Find(top);
    // The whole top-level surface is reported as changed, not only the painted part.
    CurrentBackend().SurfaceChanged(top, RECT{0, 0, t->rect.Width(), t->rect.Height()});
  }
  return true;
}

namespace {
// One image the size of the screen is kept between calls; it is made again, filled with the
// desktop colour, only when the screen size changes, so drawing on it lasts until then.
std::shared_ptr<gdi::Image> ScreenImage() {
  static std::shared_ptr<gdi::Image> screen;
  SIZE sz = CurrentBackend().ScreenSize();
  if (!screen || screen->width != sz.cx || screen->height != sz.cy)
    screen = std::make_shared<gdi::Image>(sz.cx, sz.cy, false, gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_BACKGROUND)));
  return screen;
}

// Window 0 gives a DC over the whole screen image. Any other window gets a DC on its top-level
// surface, placed at its client or window origin and clipped to what shows of it.
HDC WindowDc(HWND h, bool clientOnly) {
  if (!h) {
    auto screen = ScreenImage();
    return gdi::CreateSurfaceDC(screen, POINT{0, 0}, gdi::Region(RECT{0, 0, screen->width, screen->height}));
  }
  Window* w = Find(h);
  if (!w) return 0;
  Window* top = Find(TopLevelOf(h));
  if (!top || !top->surface) return 0;
  POINT origin = clientOnly ? ClientOriginInTop(*w) : WindowOriginInTop(*w);
  return gdi::CreateSurfaceDC(top->surface, origin, VisibleRegion(*w, clientOnly));
}
}  // namespace

HDC GetDC(HWND h) { return WindowDc(h, true); }
HDC GetWindowDC(HWND h) { return WindowDc(h, false); }

int ReleaseDC(HWND h, HDC dc) {
  // When the DC cannot be deleted, nothing is reported to the backend and 0 is returned.
  if (!gdi::DeleteDC(dc)) return 0;
  if (HWND top = TopLevelOf(h)) {
    Window* t = Find(top);
    CurrentBackend().SurfaceChanged(top, RECT{0, 0, t->rect.Width(), t->rect.Height()});
  }
  return 1;
}

// The moved area is the client area cut down to `scroll` and then to `clip`. The copy is clipped
// to that area, so pixels moved outside it are dropped.
bool ScrollWindowEx(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip, bool invalidate) {
  Window* w = Find(h);
  if (!w) return false;
  RECT all{0, 0, w->client.Width(), w->client.Height()};
  RECT area = scroll ? gdi::Intersect(*scroll, all) : all;
  if (clip) area = gdi::Intersect(area, *clip);
  if (area.Empty()) return true;
  HDC dc = GetDC(h);
  if (dc) {
    gdi::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    gdi::BitBlt(dc, area.left + dx, area.top + dy, area.Width(), area.Height(), dc, area.left, area.top, gdi::SRCCOPY);
    ReleaseDC(h, dc);
  }
  // What was invalid moves with the pixels; the strip uncovered needs painting.
  gdi::Region moved = w->update;
  moved.Intersect(area);
  w->update.Subtract(area);
  moved.Offset(dx, dy);
  moved.Intersect(area);
  w->update.Union(moved);
  if (invalidate) {
    // The uncovered strip is the area minus its moved copy: with dy = -10 that is {0,90,100,100}.
    gdi::Region uncovered(area);
    uncovered.Subtract(gdi::Offset(area, dx, dy));
    for (const RECT& r : uncovered.Rects()) InvalidateRect(h, &r, true);
  }
  return true;
}

}  // namespace kv::win
