// The text effects of the drawing layer.
#include "controls/draw/text_effects.h"

#include "platform/win/window.h"
#include "platform/xbase/error.h"

namespace kv::controls {

namespace {

// A memory context with bmp selected for the length of a scope; the destructor puts the previous
// object back before deleting the context, so the bitmap is no longer selected anywhere
// afterwards.
struct WorkDC {
  HDC dc{};
  gdi::HGDIOBJ oldBmp{};
  WorkDC(HDC like, HBITMAP bmp) : dc(gdi::CreateCompatibleDC(like)), oldBmp(gdi::SelectObject(dc, bmp)) {}
  ~WorkDC() {
    gdi::SelectObject(dc, oldBmp);
    gdi::DeleteDC(dc);
  }
};

// A new colour bitmap of `src`'s size holding a copy of it.
HBITMAP CopyOf(HDC like, HBITMAP src, int w = -1, int h = -1) {
  // A negative width or height takes the source's own size.
  gdi::SIZE s = gdi::GetBitmapSize(src);
  if (w < 0) w = s.cx;
  if (h < 0) h = s.cy;
  HBITMAP copy = gdi::CreateBitmap(std::max(1, w), std::max(1, h), 1, 32);
  WorkDC from(like, src), to(like, copy);
  gdi::BitBlt(to.dc, 0, 0, w, h, from.dc, 0, 0, gdi::SRCCOPY);
  return copy;
}

gdi::SIZE SizeOf(HBITMAP b) { return gdi::GetBitmapSize(b); }

// The shadow copies are drawn first, one per offset in the shadow colour, then the text in its own
// colour on top of them.
void DrawLine(HDC dc, std::string_view text, gdi::RECT r, unsigned fmt, int nStyle, bool l3D, COLORREF shadow,
              COLORREF colour, bool gradient) {
  if (l3D) {
    gdi::SetTextColor(dc, shadow);
    for (gdi::POINT o : ShadowOffsets(nStyle, gradient)) {
      gdi::RECT m = gdi::Offset(r, o.x, o.y);
      gdi::DrawText(dc, text, m, fmt);
    }
  }
  gdi::SetTextColor(dc, colour);
  gdi::DrawText(dc, text, r, fmt);
}

}  // namespace

// Style 0 gives four diagonal copies that form an outline, 2 one copy up-left and 3 one
// down-right; styles 1 and 4 differ for gradient text, and any other style gives no shadow.
std::vector<gdi::POINT> ShadowOffsets(int nStyle, bool lGradientText) {
  switch (nStyle) {
    case 0: return {{-1, -1}, {+1, -1}, {-1, +1}, {+1, +1}};
    case 1: return lGradientText ? std::vector<gdi::POINT>{{-1, -1}, {-2, -2}} : std::vector<gdi::POINT>{{-1, -1}, {-2, -1}};
    case 2: return {{-1, -1}};
    case 3: return {{+1, +1}};
    case 4: return lGradientText ? std::vector<gdi::POINT>{{+1, +1}} : std::vector<gdi::POINT>{{+3, +3}};
    default: return {};
  }
}

// 0 and unknown values give left and vertically centred; 1 and 2 centred and right, both
// vertically centred; 3 to 5 top left, centre and right; 6 to 8 bottom left, centre and right.
unsigned AlignFormat(int nAlign) {
  using namespace gdi;
  switch (nAlign) {
    case 1: return DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    case 2: return DT_SINGLELINE | DT_VCENTER | DT_RIGHT;
    case 3: return DT_SINGLELINE;
    case 4: return DT_SINGLELINE | DT_CENTER;
    case 5: return DT_SINGLELINE | DT_RIGHT;
    case 6: return DT_SINGLELINE | DT_BOTTOM;
    case 7: return DT_SINGLELINE | DT_BOTTOM | DT_CENTER;
    case 8: return DT_SINGLELINE | DT_BOTTOM | DT_RIGHT;
    default: return DT_SINGLELINE | DT_VCENTER;
  }
}

// Uses its own shorter mapping than AlignFormat: here 3 means bottom-left, and any value other
// than 1 to 3 means left and vertically centred.
void KVTEXT(HDC hDC, int nTop, int nLeft, int nBottom, int nRight, std::string_view cText, int nAlign) {
  using namespace gdi;
  unsigned fmt = nAlign == 1   ? DT_SINGLELINE | DT_VCENTER | DT_CENTER
                 : nAlign == 2 ? DT_SINGLELINE | DT_VCENTER | DT_RIGHT
                 : nAlign == 3 ? DT_SINGLELINE | DT_BOTTOM
                               : DT_SINGLELINE | DT_VCENTER;
  // The rectangle starts two pixels left of nLeft.
  RECT r{nLeft - 2, nTop, nRight, nBottom};
  DrawText(hDC, cText, r, fmt);
}

namespace {
// Draws onto a copy of hBack, so the background bitmap stays unchanged; the copy is returned and
// belongs to the caller.
HBITMAP Text3D(HDC hDC, int nTop, int nLeft, int nBottom, int nRight, const std::vector<std::string>& lines,
               int inset, int nAlign, HBITMAP hBack, COLORREF shadow, COLORREF colour, HFONT hFont, int nStyle,
               bool l3D, bool lDraw, int nGap) {
  HBITMAP work = CopyOf(hDC, hBack);
  {
    WorkDC w(hDC, work);
    // The clip margins (4 pixels at the sides, 2 at top and bottom) are measured from the bitmap's
    // origin, not from nLeft and nTop.
    gdi::IntersectClipRect(w.dc, 4, 2, (nRight - nLeft) - 4, (nBottom - nTop) - 2);
    gdi::HGDIOBJ oldFont = gdi::SelectObject(w.dc, hFont);
    gdi::SetBkMode(w.dc, gdi::TRANSPARENT);
    gdi::RECT r{nLeft + inset, nTop + 2, nRight - inset, nBottom - 2};
    unsigned fmt = AlignFormat(nAlign);
    for (const std::string& line : lines) {
      DrawLine(w.dc, line, r, fmt, nStyle, l3D, shadow, colour, false);
      // Each line moves down by nGap; with a gap of 0 every line shares one rectangle.
      r.top += nGap;
      r.bottom += nGap;
    }
    if (oldFont) gdi::SelectObject(w.dc, oldFont);
    if (lDraw) {
      gdi::SIZE s = SizeOf(hBack);
      // Clipping is removed before the copy so the whole bitmap, margins included, reaches hDC.
      gdi::SelectClipRgn(w.dc, gdi::HRGN{});
      gdi::BitBlt(hDC, 0, 0, s.cx, s.cy, w.dc, 0, 0, gdi::SRCCOPY);
    }
  }
  return work;
}
}  // namespace

HBITMAP KV3DTEXT(HDC hDC, int nTop, int nLeft, int nBottom, int nRight, std::string_view cText, int nAlign,
                 HBITMAP hBackBmp, COLORREF nShadowClr, COLORREF nTextClr, HFONT hFont, int nStyle, bool l3D,
                 bool lDraw) {
  // A single line with a 4-pixel inset on each side.
  return Text3D(hDC, nTop, nLeft, nBottom, nRight, {std::string(cText)}, 4, nAlign, hBackBmp, nShadowClr, nTextClr,
                hFont, nStyle, l3D, lDraw, 0);
}

HBITMAP KV3DMULTI(HDC hDC, int nTop, int nLeft, int nBottom, int nRight, const std::vector<std::string>& aLines,
                  int nAlign, HBITMAP hBackBmp, COLORREF nShadowClr, COLORREF nTextClr, HFONT hFont, int nStyle,
                  bool l3D, bool lDraw, int nGap, int nLines) {
  // The requested count is clamped to the lines given, so asking for 5 of 3 lines draws 3.
  std::vector<std::string> lines(aLines.begin(), aLines.begin() + std::clamp<std::size_t>(nLines, 0, aLines.size()));
  return Text3D(hDC, nTop, nLeft, nBottom, nRight, lines, 8, nAlign, hBackBmp, nShadowClr, nTextClr, hFont, nStyle,
                l3D, lDraw, nGap);
}

namespace {

// Positions 0, 3 and 6 shift 8 right and 2, 5 and 8 shift 8 left; with moveY, 4 and 5 move 2 down
// and 6 to 8 move 2 up.
void MovedByPos(int nPos, bool moveY, int& x, int& y) {
  if (nPos == 0 || nPos == 3 || nPos == 6) x += 8;
  else if (nPos == 2 || nPos == 5 || nPos == 8) x -= 8;
  if (moveY) {
    if (nPos == 4 || nPos == 5) y += 2;
    else if (nPos == 6 || nPos == 7 || nPos == 8) y -= 2;
  }
}

struct Line {
  std::string text;
  int x, y;
};

// The mask receives the text in white, then the gradient ANDed in, which leaves gradient colour
// only inside the glyphs; shadows and black text go onto a copy of hBack, and ORing the mask over
// that copy fills each black glyph with the gradient.
HBITMAP GradientText(HWND hWnd, HDC hDC, const std::vector<Line>& lines, HBITMAP hGrad, HBITMAP hBack, HFONT hFont,
                     int nStyle, COLORREF shadow, bool lDraw, bool multi, int orX, int orY) {
  gdi::RECT cr;
  win::GetClientRect(hWnd, cr);
  int cw = cr.Width(), ch = cr.Height();
  gdi::SIZE gs = SizeOf(hGrad);
  bool clientSized = gs.cx == cw && gs.cy == ch;
  HBITMAP result = multi ? CopyOf(hDC, hBack, gs.cx, gs.cy) : CopyOf(hDC, hBack);
  HBITMAP mask = gdi::CreateBitmap(std::max(1, gs.cx), std::max(1, gs.cy), 1, 32);
  {
    WorkDC m(hDC, mask);
    gdi::HGDIOBJ oldFont = gdi::SelectObject(m.dc, hFont);
    gdi::SetBkMode(m.dc, gdi::TRANSPARENT);
    gdi::SetTextColor(m.dc, gdi::RGB(255, 255, 255));
    for (const Line& l : lines) {
      // When the gradient is not client-sized and there is a single line, the text sits at the
      // mask's origin so the gradient lines up with the glyphs; the mask is then placed at orX,
      // orY.
      int x = clientSized || multi ? l.x : 0, y = clientSized || multi ? l.y : 0;
      gdi::TextOut(m.dc, x, y, l.text);
    }
    WorkDC g(hDC, hGrad);
    gdi::BitBlt(m.dc, 0, 0, gs.cx, gs.cy, g.dc, 0, 0, gdi::SRCAND);
    if (oldFont) gdi::SelectObject(m.dc, oldFont);
  }
  {
    WorkDC r(hDC, result);
    gdi::HGDIOBJ oldFont = gdi::SelectObject(r.dc, hFont);
    gdi::SetBkMode(r.dc, gdi::TRANSPARENT);
    gdi::IntersectClipRect(r.dc, 4, 2, cw - 4, ch - 2);
    for (const Line& l : lines) {
      gdi::SetTextColor(r.dc, shadow);
      for (gdi::POINT o : ShadowOffsets(nStyle, true)) gdi::TextOut(r.dc, l.x + o.x, l.y + o.y, l.text);
      // Black text means the OR with the mask yields exactly the gradient pixels inside the
      // glyphs.
      gdi::SetTextColor(r.dc, 0);
      gdi::TextOut(r.dc, l.x, l.y, l.text);
    }
    gdi::SelectClipRgn(r.dc, gdi::HRGN{});
    WorkDC m(hDC, mask);
    gdi::BitBlt(r.dc, orX, orY, gs.cx, gs.cy, m.dc, 0, 0, gdi::SRCPAINT);
    if (lDraw) gdi::BitBlt(hDC, 0, 0, cw, ch, r.dc, 0, 0, gdi::SRCCOPY);
    if (oldFont) gdi::SelectObject(r.dc, oldFont);
  }
  gdi::DeleteObject(mask);
  return result;
}

}  // namespace

// A client-sized gradient is laid at 0,0 with the text at its own position; any other gradient is
// laid at the text's position.
HBITMAP KVGRDTXT(HWND hWnd, HDC hDC, std::string_view cText, int nPos, int nX, int nY, HBITMAP hGradBmp,
                 HBITMAP hBackBmp, HFONT hFont, int nStyle, COLORREF nShadowClr, std::optional<bool> lDraw) {
  int x = nX, y = nY;
  MovedByPos(nPos, true, x, y);
  gdi::RECT cr;
  win::GetClientRect(hWnd, cr);
  gdi::SIZE gs = SizeOf(hGradBmp);
  bool clientSized = gs.cx == cr.Width() && gs.cy == cr.Height();
  return GradientText(hWnd, hDC, {Line{std::string(cText), x, y}}, hGradBmp, hBackBmp, hFont, nStyle, nShadowClr,
                      lDraw.value_or(true), false, clientSized ? 0 : x, clientSized ? 0 : y);
}

// Lines beyond aX get x 0, each line sits nGap below the one before, and only the horizontal shift
// of nPos applies.
HBITMAP MULGRDTXT(HWND hWnd, HDC hDC, const std::vector<std::string>& aLines, int nPos, const std::vector<int>& aX,
                  int nY, HBITMAP hGradBmp, HBITMAP hBackBmp, HFONT hFont, int nStyle, COLORREF nShadowClr, bool lDraw,
                  int nGap, int nLines) {
  std::vector<Line> lines;
  for (int i = 0; i < nLines && i < static_cast<int>(aLines.size()); ++i) {
    int x = i < static_cast<int>(aX.size()) ? aX[static_cast<std::size_t>(i)] : 0, y = nY + i * nGap;
    MovedByPos(nPos, false, x, y);
    lines.push_back(Line{aLines[static_cast<std::size_t>(i)], x, y});
  }
  return GradientText(hWnd, hDC, lines, hGradBmp, hBackBmp, hFont, nStyle, nShadowClr, lDraw, true, 0, 0);
}

// Calls bAction once, with the face's description or with an all-zero one when none is found; a
// missing action raises an error instead.
void KVENUMFONTFAMILIES(HWND, std::string_view cFace, const std::function<void(const classes::FontDesc&)>& bAction) {
  classes::FontDesc d = classes::_GETFONT_(cFace);
  if (d.empty())
    d = classes::FontDesc{0LL, 0LL, 0LL, 0LL, 0LL, false, false, false, 0LL, 0LL, 0LL, 0LL, 0LL, std::string()};
  if (!bAction) xbase::ThrowError(xbase::KvError(xbase::EG_NOMETHOD, 1004, "No exported method", "EVAL"));
  bAction(d);
}

}  // namespace kv::controls
