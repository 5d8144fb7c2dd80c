// The system's native drawing helpers: shapes, transparent bitmaps, fonts by size and face, file helpers.
#include "platform/gdi/drawhelpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "platform/sys/cp949.h"

namespace kv::gdi {

// The corners run from (left, top) to (right, bottom); the old pen goes back before the new one is
// deleted, so that a pen still selected into the context is never deleted.
void DRAWLINE(HDC dc, int top, int left, int bottom, int right, COLORREF clr) {
  HPEN pen = CreatePen(PS_SOLID, 1, clr);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, left, top);
  LineTo(dc, right, bottom);
  if (old) SelectObject(dc, old);
  DeleteObject(pen);
}

// The bottom and right edges sit at bottom - 1 and right - 1, so the outline stays inside the
// half-open box. Each line leaves out its end point, and the next edge covers it: the left edge
// stops above row bottom, and the bottom edge fills that row.
void DRAWRECT2(HDC dc, int top, int left, int bottom, int right, COLORREF clr) {
  DRAWLINE(dc, top, left, top, right, clr);
  DRAWLINE(dc, top, left, bottom, left, clr);
  DRAWLINE(dc, bottom - 1, left, bottom - 1, right, clr);
  DRAWLINE(dc, top, right - 1, bottom, right - 1, clr);
}

void FILLBOX(HDC dc, int top, int left, int bottom, int right, COLORREF clr) {
  HBRUSH brush = CreateSolidBrush(clr);
  HGDIOBJ old = SelectObject(dc, brush);
  // FillRect leaves out its right column, so right + 1 fills column `right` as well; row `bottom`
  // stays unfilled.
  FillRect(dc, RECT{left, top, right + 1, bottom}, brush);
  if (old) SelectObject(dc, old);
  DeleteObject(brush);
}

// The caller owns the returned mask and deletes it with DeleteObject.
HBITMAP TRANBITMAP(HBITMAP hBitmap, COLORREF transparent) {
  SIZE size = GetBitmapSize(hBitmap);
  if (size.cx <= 0) return 0;
  HDC colorDc = CreateCompatibleDC(0);
  HDC maskDc = CreateCompatibleDC(0);
  HBITMAP mask = CreateBitmap(size.cx, size.cy, 1, 1);
  HGDIOBJ oldColor = SelectObject(colorDc, hBitmap);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  if (!oldColor || !oldMask) {  // the bitmap is drawn into by another context
    SelectObject(maskDc, oldMask);
    DeleteDC(colorDc);
    DeleteDC(maskDc);
    DeleteObject(mask);
    return 0;
  }
  // Colour to monochrome: pixels of the transparent colour become 1.
  SetBkColor(colorDc, transparent);
  // The mask must be built before the next blit, because that blit reads the mask to blacken
  // hBitmap in place.
  BitBlt(maskDc, 0, 0, size.cx, size.cy, colorDc, 0, 0, SRCCOPY);
  // Monochrome to colour with white text and black background: 1 -> black, 0 -> white; AND blackens.
  SetBkColor(colorDc, RGB(0, 0, 0));
  SetTextColor(colorDc, RGB(255, 255, 255));
  // A monochrome source maps 1 to the background colour and 0 to the text colour. Transparent
  // pixels AND with black, and opaque ones AND with white and keep their colour.
  BitBlt(colorDc, 0, 0, size.cx, size.cy, maskDc, 0, 0, SRCAND);
  SelectObject(colorDc, oldColor);
  SelectObject(maskDc, oldMask);
  DeleteDC(colorDc);
  DeleteDC(maskDc);
  return mask;
}

void DRAWTRBMP(HDC dc, HBITMAP hBitmap, HBITMAP hMask, int x, int y, int w, int h, int srcX, int srcY) {
  HDC bmpDc = CreateCompatibleDC(dc);
  HDC maskDc = CreateCompatibleDC(dc);
  HGDIOBJ oldBmp = SelectObject(bmpDc, hBitmap);
  HGDIOBJ oldMask = SelectObject(maskDc, hMask);
  // For the monochrome mask, 1 (transparent) turns white and 0 turns black, so the SRCAND below
  // leaves the destination unchanged only where the bitmap is transparent.
  COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
  if (oldMask) BitBlt(dc, x, y, w, h, maskDc, srcX, srcY, SRCAND);    // opaque pixels turn black
  // TRANBITMAP left the transparent pixels black, so ORing the bitmap changes only the opaque
  // ones, which the mask had already made black.
  if (oldBmp) BitBlt(dc, x, y, w, h, bmpDc, srcX, srcY, SRCPAINT);    // and take the bitmap's colours
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
  if (oldBmp) SelectObject(bmpDc, oldBmp);
  if (oldMask) SelectObject(maskDc, oldMask);
  DeleteDC(bmpDc);
  DeleteDC(maskDc);
}

void KVSETMMODE(HDC dc, int mode) { SetMapMode(dc, mode); }

namespace {
// b must be upper case; only a is folded. The lengths must match exactly, so "TIMES" does not
// match "TIMES NEW ROMAN".
bool SameLatin(std::string_view a, const char* b) {
  std::size_t n = 0;
  for (; b[n]; ++n)
    if (n >= a.size() || std::toupper(static_cast<unsigned char>(a[n])) != b[n]) return false;
  return n == a.size();
}
}  // namespace

LOGFONT MAKEFONTSPEC(int size, std::string_view face, int bold, int italic, int underline, int vertical) {
  using sys::KO;
  LOGFONT lf;
  // A negative LOGFONT height asks for the character height; size 12 gives -15.
  lf.lfHeight = -(size + 3);
  lf.lfItalic = italic ? 1 : 0;
  lf.lfUnderline = underline ? 1 : 0;
  lf.lfCharSet = HANGUL_CHARSET;
  lf.lfOutPrecision = 3;
  lf.lfClipPrecision = 2;
  lf.lfQuality = 1;
  lf.lfPitchAndFamily = 0x31;
  // An empty face gets this default name but matches none of the rules below, so the pitch stays
  // 0x31.
  lf.lfFaceName = face.empty() ? KO("굴림체") : std::string(face);
  if (bold) lf.lfWeight = FW_BOLD;
  std::string f(face);
  auto set = [&](int pitch, int charSet = -1) {
    lf.lfPitchAndFamily = static_cast<std::uint8_t>(pitch);
    if (charSet >= 0) lf.lfCharSet = static_cast<std::uint8_t>(charSet);
  };
  // The rules apply one after the other: Korean names exactly, Latin names without regard to case.
  if (f == KO("굴림") || f == KO("돋움")) set(0x32);
  if (f == KO("굴림체") || f == KO("돋움체")) set(0x31);
  if (f == KO("궁서") || f == KO("바탕")) set(0x12);
  if (f == KO("궁서체") || f == KO("바탕체")) set(0x11);
  if (SameLatin(f, "SYSTEM")) {
    set(0x12);
    lf.lfOutPrecision = 1;
    lf.lfWeight = FW_BOLD;
  }
  if (SameLatin(f, "ARIAL")) set(0x22, ANSI_CHARSET);
  if (f == KO("타임스") || SameLatin(f, "TIMES") || SameLatin(f, "TIMES NEW ROMAN")) set(0x12, ANSI_CHARSET);
  if (f == KO("커리어") || SameLatin(f, "COURIER") || SameLatin(f, "COURIER NEW")) set(0x31, ANSI_CHARSET);
  if (f == KO("코믹") || SameLatin(f, "COMIC") || SameLatin(f, "COMIC SANS MS")) set(0x42, ANSI_CHARSET);
  if (SameLatin(f, "MINGLIU")) {
    set(0x31, CHINESEBIG5_CHARSET);
    lf.lfFaceName = "MingLiU";
  }
  if (SameLatin(f, "PMINGLIU")) {
    set(0x12, CHINESEBIG5_CHARSET);
    lf.lfFaceName = "PMingLiU";
  }
  if (SameLatin(f, "SIMSUN")) {
    set(0x02, GB2312_CHARSET);
    lf.lfFaceName = "SimSun";
  }
  // Escapement and orientation are in tenths of a degree, so 900 turns the text a quarter turn.
  if (vertical) lf.lfEscapement = lf.lfOrientation = 900;
  return lf;
}

HFONT MAKEFONT(int size, std::string_view face, int bold, int italic, int underline, int vertical) {
  return CreateFontIndirect(MAKEFONTSPEC(size, face, bold, italic, underline, vertical));
}

void DELFONT(HFONT font) { DeleteObject(font); }

HFONT EZCREATEFONT(HDC dc, std::string_view face, int deciPtHeight, int deciPtWidth, int attributes, bool logRes,
                   int charSet) {
  // The identity transform and zero origins leave only the mapping mode for DPtoLP to apply.
  // RestoreDC puts the caller's state back.
  SaveDC(dc);
  SetGraphicsMode(dc, GM_ADVANCED);
  ModifyWorldTransform(dc, MWT_IDENTITY);
  SetViewportOrgEx(dc, 0, 0);
  SetWindowOrgEx(dc, 0, 0);
  double resX = GetDeviceCaps(dc, LOGPIXELSX), resY = GetDeviceCaps(dc, LOGPIXELSY);
  if (!logRes) {
    int hs = GetDeviceCaps(dc, HORZSIZE), vs = GetDeviceCaps(dc, VERTSIZE);
    // A device without a physical size falls back on its logical resolution.
    if (hs > 0) resX = GetDeviceCaps(dc, HORZRES) * 25.4 / hs;
    if (vs > 0) resY = GetDeviceCaps(dc, VERTRES) * 25.4 / vs;
  }
  // Tenths of a point times pixels per inch over 72 gives tenths of a device pixel. For example,
  // 120 at 96 dpi gives 160, which becomes a height of -16.
  POINT pt{static_cast<int>(deciPtWidth * resX / 72), static_cast<int>(deciPtHeight * resY / 72)};
  DPtoLP(dc, &pt, 1);
  LOGFONT lf;
  lf.lfHeight = -static_cast<int>(std::abs(pt.y) / 10.0 + 0.5);
  lf.lfWeight = (attributes & 1) ? FW_BOLD : 0;
  lf.lfItalic = (attributes & 2) ? 1 : 0;
  lf.lfUnderline = (attributes & 4) ? 1 : 0;
  lf.lfStrikeOut = (attributes & 8) ? 1 : 0;
  lf.lfCharSet = static_cast<std::uint8_t>(charSet);
  lf.lfFaceName = std::string(face);
  HFONT font = CreateFontIndirect(lf);
  // This is a second pass. The natural font's average character width is scaled by the
  // width-to-height ratio; for example, an average of 7 with pt.x 80 and pt.y 160 gives lfWidth 4.
  // A width of 0 keeps the first font.
  if (deciPtWidth != 0 && pt.y != 0) {
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, tm);
    SelectObject(dc, old);
    DeleteObject(font);
    lf.lfWidth = static_cast<int>(tm.tmAveCharWidth * double(std::abs(pt.x)) / std::abs(pt.y) + 0.5);
    font = CreateFontIndirect(lf);
  }
  RestoreDC(dc, -1);
  return font;
}

int KV_HANCHK(std::string_view text, int nLen) {
  if (nLen <= 0) return 0;
  int count = 0;
  // The loop counts the run of bytes of 128 or more that ends at position nLen, walking back. It
  // stops at the start, at a byte below 128, or at once when nLen lies past the text, which gives
  // 0.
  for (int pos = nLen; pos >= 1 && count < nLen; --pos) {
    if (pos > static_cast<int>(text.size()) || static_cast<unsigned char>(text[pos - 1]) < 128) break;
    ++count;
  }
  if (count == 0) return 0;
  // For example, "A" followed by three high bytes with nLen 4 gives a count of 3, so 1.
  return count % 2 ? 1 : 2;
}

void KV_FERASE(std::string_view cp949File) { ::unlink(sys::Cp949ToUtf8(cp949File).c_str()); }

bool KV_SETFILEATTRIBUTES(std::string_view cp949File, int attributes) {
  std::string path = sys::Cp949ToUtf8(cp949File);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  constexpr int FILE_ATTRIBUTE_READONLY = 1;
  // The mask 07777 keeps only the permission bits, which chmod takes. Read-only clears every write
  // bit (0644 becomes 0444); otherwise only the owner's write bit is added (0444 becomes 0644).
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  return ::chmod(path.c_str(), mode) == 0;
}

}  // namespace kv::gdi
