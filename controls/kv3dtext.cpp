// TKv3DText: the background is built once (snapshot or gradient, framed), the text drawn over a copy of it.
#include "controls/kv3dtext.h"

#include <algorithm>

#include "controls/draw/gradient.h"
#include "controls/draw/text_effects.h"
#include "platform/win/controls.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/number_format.h"
#include "source/classes/buttons.h"
#include "source/classes/dialog.h"
#include "source/classes/stock/gdiobjects.h"

namespace kv::controls {

// Numbers lose the leading blanks that STR pads them with, so the caption starts at the first
// digit; an all-blank result becomes an empty caption. Dates go through DTOC and logicals read
// "TRUE" or "FALSE".
std::string TKv3DText::CaptionOf(const xbase::Value& v) {
  switch (v.Type()) {
    case xbase::VType::Num: {
      std::string s = xbase::STR(v);
      auto b = s.find_first_not_of(' ');
      return b == std::string::npos ? "" : s.substr(b);
    }
    case xbase::VType::Date: return xbase::DTOC(v);
    case xbase::VType::Logic: return v.Bool() ? "TRUE" : "FALSE";
    default: return v.Str();
  }
}

// Background, gradient start and gradient end all begin as the button face, so with nFadeMode 0
// the gradient colours match the pane until SetBkGrdClr sets them.
void TKv3DText::KvInit() {
  nClrPane = nStClr = nEndClr = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  nClrText = 0;
  nLineDepth = 1, nTextMode = 2, nFadeMode = 0, nClrFade = 16777215;
  lText3D = lBorder = lCenter = true;
  nTextPos = 1, nBtClr = 16777215, nBbClr = 8421504;
  lColorsGiven = true;
}

std::shared_ptr<TKv3DText> TKv3DText::New(const Args& a) {
  auto t = std::make_shared<TKv3DText>();
  t->KvInit();
  PWindow parent = a.oWnd ? a.oWnd : classes::GETWNDDEFAULT();
  // Without lPixel, row and column count in 18-pixel units: nRow 2 gives nTop 36. nBottom and
  // nRight are inclusive, so a 20-pixel height from 36 ends at 55.
  t->nTop = a.lPixel ? a.nRow : a.nRow * 18;
  t->nLeft = a.lPixel ? a.nCol : a.nCol * 18;
  t->nBottom = t->nTop + a.nHeight - 1;
  t->nRight = t->nLeft + a.nWidth - 1;
  t->cCaptionText = CaptionOf(a.cCaption);
  t->cCaption = t->cCaptionText;
  t->oFont = a.oFont;
  t->nClrText = a.nClrText;
  // A negative nClrBack, such as the default -1, keeps the button face that KvInit set.
  if (a.nClrBack >= 0) t->nClrPane = t->nStClr = t->nEndClr = static_cast<COLORREF>(a.nClrBack);
  t->nLineDepth = a.nLineDepth;
  t->nStyle = win::WS_CHILD | win::WS_VISIBLE;
  t->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  classes::MakeOrDefine(t, parent, "TKV3DTEXT");
  if (t->hWnd && !t->oFont && parent) t->oFont = parent->oFont;
  return t;
}

std::shared_ptr<TKv3DText> TKv3DText::Redefine(int nIdItem, const std::shared_ptr<classes::TDialog>& oDlg,
                                               const xbase::Value& cCaption,
                                               const std::shared_ptr<classes::TFont>& oFont, COLORREF nClrText,
                                               int nClrBack, int nLineDepth) {
  auto t = std::make_shared<TKv3DText>();
  t->KvInit();
  // The caption may be empty here; Initiate then takes the dialog item's own window text.
  t->cCaptionText = CaptionOf(cCaption);
  t->oFont = oFont;
  t->nClrText = nClrText;
  if (nClrBack >= 0) t->nClrPane = t->nStClr = t->nEndClr = static_cast<COLORREF>(nClrBack);
  t->nLineDepth = nLineDepth;
  t->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  t->classes::TControl::Redefine(nIdItem, oDlg);
  return t;
}

TKv3DText::~TKv3DText() { Reset(); }

void TKv3DText::Initiate(HWND hDlg) {
  classes::TControl::Initiate(hDlg);
  if (cCaptionText.empty()) cCaptionText = win::GetWindowText(hWnd);
}

void TKv3DText::SetText(const xbase::Value& uText) {
  cCaptionText = CaptionOf(uText);
  Refresh(false);
}

void TKv3DText::Reset() {
  if (hBack_) gdi::DeleteObject(hBack_);
  hBack_ = HBITMAP{};
  lFirst_ = true;
}

void TKv3DText::SetBlink(bool lOn, int nSpeed) {
  lBlink = lOn;
  nBKspeed = nSpeed;
  lBlinkShown = true;
  // The timer is ended only when no caption style still needs it; with a moving caption it keeps
  // ticking.
  if (!lOn && nCapStyle == 0 && oTimer) {
    oTimer->End();
    oTimer.reset();
  }
  Refresh(false);
}

void TKv3DText::SetCapTionStyle(int nStyle, int nSpeed) {
  nCapStyle = nStyle;
  nTxtSpeed = nSpeed;
  nOffX = nOffY = nPasses = 0;
  nDirX = nDirY = 0;
  if (nStyle == 14) nOffY = 0;
  Refresh(false);
}

void TKv3DText::SetText(const std::vector<std::string>& aList, int nTryOf) {
  aCaption = aList;
  // nTry is at least 1, so Step turns the list over after at least one pass.
  nTry = std::max(1, nTryOf);
  nListPos = 0;
  nPasses = 0;
  if (!aCaption.empty()) cCaptionText = aCaption[0];
  Refresh(false);
}

gdi::SIZE TKv3DText::TextSize() const {
  gdi::SIZE text{0, 0};
  // A memory DC compatible with the screen measures the caption without the control's window, so
  // the size is known before the window exists.
  HDC dc = gdi::CreateCompatibleDC(HDC{});
  gdi::HGDIOBJ old = oFont ? gdi::SelectObject(dc, oFont->hFont) : gdi::HGDIOBJ{};
  gdi::GetTextExtentPoint32(dc, cCaptionText, text);
  if (old) gdi::SelectObject(dc, old);
  gdi::DeleteDC(dc);
  return text;
}

namespace {
// The directions of styles 1-8 (x, y steps).
constexpr int kDirs[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
}  // namespace

// One step of a moving caption; a pass ends when it comes back in from the other side or hits an edge.
void TKv3DText::Step(const RECT& r, gdi::SIZE text) {
  // A wrapping caption leaves the rectangle once its centre has moved half the rectangle plus half
  // the text. Width 100 and text 40 give spanX 70.
  int spanX = (r.Width() + text.cx) / 2, spanY = (r.Height() + text.cy) / 2;
  bool passed = false;
  if (nCapStyle == 14) {
    int lines = std::max<int>(1, static_cast<int>(aCaption.size()));
    nOffY -= nTxtSpeed;
    if (nOffY < -lines * nTextGap) nOffY = r.Height(), passed = true;
  } else if (nCapStyle >= 9 && nCapStyle <= 12) {
    if (nDirX == 0 && nDirY == 0) {
      static constexpr int start[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, -1}};
      nDirX = start[nCapStyle - 9][0], nDirY = start[nCapStyle - 9][1];
    }
    // Inside the control: the text's half-slack on each axis.
    int roomX = std::max(0, (r.Width() - text.cx) / 2), roomY = std::max(0, (r.Height() - text.cy) / 2);
    nOffX += nDirX * nTxtSpeed, nOffY += nDirY * nTxtSpeed;
    // Width 100 and text 40 give roomX 30. An offset of 32 is clamped back to 30 and the direction
    // flips, which counts as a pass.
    if (nOffX > roomX || nOffX < -roomX) nOffX = std::clamp(nOffX, -roomX, roomX), nDirX = -nDirX, passed = true;
    if (nOffY > roomY || nOffY < -roomY) nOffY = std::clamp(nOffY, -roomY, roomY), nDirY = -nDirY, passed = true;
  } else if (nCapStyle >= 1 && nCapStyle <= 13) {
    if (nCapStyle <= 8) nDirX = kDirs[nCapStyle - 1][0], nDirY = kDirs[nCapStyle - 1][1];
    else if (nDirX == 0 && nDirY == 0) {
      // A linear congruential step on the control's own seed; bits 16 and up choose one of the
      // eight directions.
      nRand_ = nRand_ * 1103515245u + 12345u;
      const int* d = kDirs[(nRand_ >> 16) % 8];
      nDirX = d[0], nDirY = d[1];
    }
    nOffX += nDirX * nTxtSpeed, nOffY += nDirY * nTxtSpeed;
    if (nOffX < -spanX) nOffX = spanX, passed = true;
    else if (nOffX > spanX) nOffX = -spanX, passed = true;
    if (nOffY < -spanY) nOffY = spanY, passed = true;
    else if (nOffY > spanY) nOffY = -spanY, passed = true;
    if (passed && nCapStyle == 13) {
      // A new direction for the next pass, from the centre.
      nOffX = nOffY = 0;
      nRand_ = nRand_ * 1103515245u + 12345u;
      const int* d = kDirs[(nRand_ >> 16) % 8];
      nDirX = d[0], nDirY = d[1];
    }
  }
  // Style 14 shows the whole list at once, so only the other styles turn the list over, wrapping
  // from the last caption to the first.
  if (passed && nCapStyle != 14 && !aCaption.empty() && ++nPasses >= nTry) {
    nPasses = 0;
    nListPos = (nListPos + 1) % static_cast<int>(aCaption.size());
    cCaptionText = aCaption[static_cast<std::size_t>(nListPos)];
  }
}

void TKv3DText::Tick() {
  // The blink phase flips before the step, so both effects share one timer tick.
  if (lBlink) lBlinkShown = !lBlinkShown;
  if (nCapStyle >= 1 && nCapStyle <= 14 && hWnd) Step(GetCliRect(), TextSize());
  Refresh(false);
}

void TKv3DText::SetTxtGrade(bool lOn, COLORREF nFrom, COLORREF nTo) {
  // Gradient letters and bitmap letters exclude each other; the last setter wins.
  lGradeTxt = lOn, lBmpTxt = false;
  nStClrTxt = nFrom, nEndClrTxt = nTo;
  Refresh(false);
}

void TKv3DText::SetTxtBmp(HBITMAP hFill) {
  hTxtBmp = hFill;
  lBmpTxt = hFill != HBITMAP{};
  if (lBmpTxt) lGradeTxt = false;
  Refresh(false);
}

void TKv3DText::SetBkGrdClr(int nStyle, COLORREF nFrom, COLORREF nTo) {
  // Style 0 means the snapshot background in Paint. Reset is needed because the cached background
  // would otherwise keep the old fill.
  nFadeMode = std::clamp(nStyle, 0, 10);
  nStClr = nFrom, nEndClr = nTo;
  Reset();
  Refresh(false);
}

void TKv3DText::SetHead(bool lBlack, bool lBlue, bool lRed, bool lGreen) {
  lBlackHead = lBlack, lBlueHead = lBlue, lRedHead = lRed, lGreenHead = lGreen;
  // Black takes precedence over blue, blue over red, and red over green. Without any flag the
  // colour is computed but unused.
  COLORREF from = lBlack ? 0u : lBlue ? gdi::RGB(0, 0, 255) : lRed ? gdi::RGB(255, 0, 0) : gdi::RGB(0, 128, 0);
  if (lBlack || lBlue || lRed || lGreen) {
    nClrText = 0;
    lCenter = false;
    nTextPos = 0;
    SetBkGrdClr(1, from, gdi::RGB(255, 255, 255));
  }
}

void TKv3DText::Transparent() {
  SetBrush(classes::TBrush::Stock("NULL"));
  // The cached snapshot is dropped so the next paint captures what now lies behind the control.
  Reset();
}

// A button redraws to show or hide its focus frame.
Reply TKv3DText::GotFocus(HWND hPrev) {
  if (lButtonLook || lPushButton) {
    // The frame depth is baked into the cached background, so it must be rebuilt to show the focus
    // change.
    Reset();
    Refresh(false);
  }
  return classes::TControl::GotFocus(hPrev);
}

Reply TKv3DText::LostFocus(HWND hNext) {
  if (lButtonLook || lPushButton) {
    Reset();
    Refresh(false);
  }
  return classes::TControl::LostFocus(hNext);
}

Reply TKv3DText::RButtonDown(int nRow, int nCol, int nKeyFlags) {
  // The right button stops a running effect and starts it again.
  if (oTimer) {
    // Toggles the effect timer; controls without a timer pass the click on.
    if (oTimer->lActive) oTimer->DeActivate();
    else oTimer->Activate();
    return Reply::Num(0);
  }
  return classes::TControl::RButtonDown(nRow, nCol, nKeyFlags);
}

void TKv3DText::Destroy() {
  // The timer is ended before the background is freed, so no tick paints with a deleted bitmap.
  if (oTimer) oTimer->End();
  oTimer.reset();
  Reset();
  classes::TControl::Destroy();
}

Reply TKv3DText::Paint() {
  if (cCaptionText.empty()) cCaptionText = win::GetWindowText(hWnd);
  if (!oFont)
    if (PWindow p = Parent()) oFont = p->oFont;
  RECT r = GetCliRect();
  // The background is built only after Reset or on the first paint. Later paints reuse it, which
  // keeps moving captions from recapturing their own text.
  if (!hBack_) {
    hBack_ = nFadeMode == 0 ? KVSCRBMP(hWnd)
                            : KVBACK(hWnd, hDC, nFadeMode, nStClr, nEndClr, 1, false);
    bool focused = win::GetFocus() == hWnd;
    if (lCheckOn) {
      KVBORDER2(hWnd, hDC, hBack_);
    } else if (lPushButton && focused) {
      KVBORDER(hWnd, hDC, hBack_, nBbClr, 16777215, 3);
    } else if (lBorder) {
      // Focus changes the frame by two pixels: with nLineDepth 1, a focused button-look control
      // gets depth 3, and an unfocused push button gets depth 3 too.
      int depth = nLineDepth + ((lButtonLook && focused) || (lPushButton && !focused) ? 2 : 0);
      KVBORDER(hWnd, hDC, hBack_, nBbClr, nBtClr, depth);
    }
    lFirst_ = false;
  }
  // In the blink's hidden phase an empty caption leaves only the background.
  std::string shown = lBlink && !lBlinkShown ? std::string() : cCaptionText;
  gdi::HFONT font = oFont ? oFont->hFont : gdi::HFONT{};
  HBITMAP work{};
  if (nCapStyle == 14) {
    // The list scrolls as lines from nOffY down.
    std::vector<std::string> lines = aCaption.empty() ? std::vector<std::string>{shown} : aCaption;
    if (lBlink && !lBlinkShown) lines.clear();
    work = KV3DMULTI(hDC, nOffY, 0, r.Height() + nOffY, r.Width(), lines, 4, hBack_, nClrFade, nClrText, font,
                     nTextMode, lText3D, true, nTextGap, static_cast<int>(lines.size()));
  } else if ((lGradeTxt || (lBmpTxt && hTxtBmp)) && !shown.empty()) {
    // Letters cut out of a client-sized fill: a gradient of the text colours, or the bitmap stretched.
    HBITMAP fill = lGradeTxt ? KvGradientFill(hDC, 1, nStClrTxt, nEndClrTxt, 1, 0, 0, r.Height() - 1,
                                              r.Width() - 1, false)
                             : gdi::CreateCompatibleBitmap(hDC, r.Width(), r.Height());
    if (!lGradeTxt) {
      HDC src = gdi::CreateCompatibleDC(hDC), dst = gdi::CreateCompatibleDC(hDC);
      gdi::HGDIOBJ o1 = gdi::SelectObject(src, hTxtBmp), o2 = gdi::SelectObject(dst, fill);
      gdi::BITMAP bm{};
      gdi::GetObject(hTxtBmp, bm);
      gdi::StretchBlt(dst, 0, 0, r.Width(), r.Height(), src, 0, 0, bm.bmWidth, bm.bmHeight, gdi::SRCCOPY);
      gdi::SelectObject(src, o1), gdi::SelectObject(dst, o2);
      gdi::DeleteDC(src), gdi::DeleteDC(dst);
    }
    gdi::SIZE ts = TextSize();
    int col = nTextPos % 3, row = nTextPos / 3;  // 0..2 left/centre/right; 0 middle, 1 top, 2 bottom
    // A position outside 0-8 falls back to the left column of the middle row. Position 5 in a
    // 100-pixel width with text 40 wide gives x 60, y 0.
    if (nTextPos < 0 || nTextPos > 8) col = 0, row = 0;
    int x = col == 0 ? 0 : col == 1 ? (r.Width() - ts.cx) / 2 : r.Width() - ts.cx;
    int y = row == 1 ? 0 : row == 2 ? r.Height() - ts.cy : (r.Height() - ts.cy) / 2;
    work = KVGRDTXT(hWnd, hDC, shown, nTextPos, x + nOffX, y + nOffY, fill, hBack_, font,
                    lText3D ? nTextMode : -1, nClrFade, true);
    gdi::DeleteObject(fill);
  } else {
    // A moving caption shifts the text rectangle; the clip stays on the control.
    work = KV3DTEXT(hDC, nOffY, nOffX, r.Height() + nOffY, r.Width() + nOffX, shown, nTextPos, hBack_, nClrFade,
                    nClrText, font, nTextMode, lText3D, true);
  }
  // The bitmap the drawing call returns is not kept; it is deleted straight away.
  gdi::DeleteObject(work);
  if ((lBlink || nCapStyle != 0) && !oTimer) {
    // The timer holds only a weak reference, so it does not keep a destroyed control alive. A tick
    // after destruction does nothing.
    std::weak_ptr<classes::TWindow> weak = weak_from_this();
    oTimer = classes::TTimer::New(nBKspeed, [weak] {
      if (auto self = std::static_pointer_cast<TKv3DText>(weak.lock())) self->Tick();
    }, shared_from_this());
    oTimer->Activate();
  }
  if (lBlackBorder) {
    gdi::FrameRect(hDC, r, static_cast<gdi::HBRUSH>(gdi::GetStockObject(gdi::BLACK_BRUSH)));
  }
  return classes::kNil;
}

Reply TKv3DText::MouseMove(int nRow, int nCol, int nKeyFlags) {
  if (lButtonLook || bAction) {
    // Clickable controls show the hand cursor and do not pass the move on.
    win::SetCursor(win::LoadCursor(0, win::IDC_HAND));
    return Reply::Num(0);
  }
  return classes::TControl::MouseMove(nRow, nCol, nKeyFlags);
}

Reply TKv3DText::LButtonDown(int nRow, int nCol, int) {
  if (lMovement) {
    if (PWindow p = Parent())
      win::PostMessage(p->hWnd, win::WM_NCLBUTTONDOWN, static_cast<WPARAM>(win::HTCAPTION), win::MAKELPARAM(nCol, nRow));
    return Reply::Num(0);
  }
  if (!lNoFocus) SetFocus();
  // Shift-click runs the shift action when one is set. Button-look controls run their action on
  // release instead, in LButtonUp.
  if (win::GetKeyState(win::VK_SHIFT) < 0 && bShiftAction) bShiftAction();
  else if (!lButtonLook && bAction) bAction();
  return Reply::Num(0);
}

Reply TKv3DText::LButtonUp(int nRow, int nCol, int nKeyFlags) {
  if (lButtonLook && bAction) bAction();
  return classes::TControl::LButtonUp(nRow, nCol, nKeyFlags);
}

// Enter runs the action; arrow keys move focus to the neighbouring control, as in a button group.
Reply TKv3DText::KeyDown(int nKey, int nFlags) {
  PWindow p = Parent();
  switch (nKey) {
    case win::VK_RETURN:
      if (bAction) bAction();
      return Reply::Num(0);
    case win::VK_RIGHT: case win::VK_DOWN:
      if (p) p->GoNextCtrl(hWnd);
      return Reply::Num(0);
    case win::VK_LEFT: case win::VK_UP:
      if (p) p->GoPrevCtrl(hWnd);
      return Reply::Num(0);
    default: return classes::TControl::KeyDown(nKey, nFlags);
  }
}

Reply TKv3DText::GetDlgCode(int nKey) {
  PWindow p = Parent();
  if (p && !p->lValidating) {
    p->nLastKey = 0;
    if (nKey == win::VK_RETURN) p->nLastKey = nKey;
  }
  // Asking for all keys makes the dialog manager deliver Enter and the arrows to KeyDown. The
  // parent records Enter as its last key unless it is validating.
  return Reply::Num(win::DLGC_WANTALLKEYS);
}

}  // namespace kv::controls
