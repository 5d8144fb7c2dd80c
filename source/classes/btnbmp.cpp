// Bitmap buttons and button bars.
#include "source/classes/btnbmp.h"

#include <algorithm>
#include <filesystem>

#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "platform/sys/ini.h"
#include "platform/win/msgbox.h"
#include "source/classes/buttons.h"
#include "source/classes/dialog.h"
#include "source/classes/menuitem.h"
#include "source/classes/stock/menu.h"
#include "source/classes/stock/meter.h"

namespace kv::classes {

namespace {
// When false, DockItems returns nothing, so right-clicking a bar shows no menu.
bool g_barMove = true;
}  // namespace

// Returns the previous setting so a caller can put it back.
bool SETBARMOVE(bool lOn) {
  bool old = g_barMove;
  g_barMove = lOn;
  return old;
}

// ---- TBtnBmp ----

int TBtnBmp::LayoutOf(const std::string& c) {
  // Any other text, including an empty one, gives 0, which draws the caption over the middle of
  // the bitmap.
  if (c == "TOP") return 1;
  if (c == "LEFT") return 2;
  if (c == "BOTTOM") return 3;
  if (c == "RIGHT") return 4;
  return 0;
}

// The position must be computed before Add. GetBtnLeft reads the buttons already present, may
// shift those from nPos on, and may count a new group, which GetBtnTop anticipates. A 3D bar makes
// the button 7 pixels shorter and 2 narrower, and a popup adds the 13-pixel arrow area. Without a
// bar window the button is neither created nor added. If bWhen fails at creation, the button
// starts disabled.
std::shared_ptr<TBtnBmp> TBtnBmp::NewBar(const BarArgs& a) {
  auto b = std::make_shared<TBtnBmp>();
  std::shared_ptr<TBar> bar = a.oBar;
  b->bAction = a.bAction;
  b->cMsg = a.cMsg;
  b->lGroup = a.lGroup;
  b->bWhen = a.bWhen;
  b->cToolTip = a.cToolTip;
  b->lPressed = b->lBtnDown = a.lPressed;
  b->cCaption = a.cCaption;
  b->lBorder = a.lBorder;
  b->l97Look = !a.lBorder;
  b->oPopup = a.oPopup;
  b->oBar = bar;
  b->nClrPane = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  b->nStyle = win::WS_CHILD | win::WS_VISIBLE | (a.lBorder ? win::WS_BORDER : 0);
  if (bar) {
    b->nTop = bar->GetBtnTop(a.lGroup);
    b->nLeft = bar->GetBtnLeft(a.lGroup, a.nPos);
    b->nBottom = b->nTop + bar->nBtnHeight + 1 - (bar->l3D ? 7 : 0);
    b->nRight = b->nLeft + bar->nBtnWidth - (bar->l3D ? 2 : 0) + (a.oPopup ? 13 : 0);
  }
  b->nId = TControl::GetNewId();
  b->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  b->oWnd = bar;
  if (bar && bar->hWnd) {
    b->Create("TBTNBMP");
    bar->Add(b, a.nPos);
  }
  b->LoadBitmaps(a.cResName1, a.cResName2, a.cBmpFile1, a.cBmpFile2);
  if (a.bWhen && !a.bWhen(*b)) b->Disable();
  return b;
}

std::shared_ptr<TBtnBmp> TBtnBmp::New(const Args& a) {
  auto b = std::make_shared<TBtnBmp>();
  PWindow parent = a.oWnd ? a.oWnd : GETWNDDEFAULT();
  std::string parentClass = parent ? parent->ClassName() : "";
  b->nStyle = win::WS_CHILD | win::WS_VISIBLE | (a.lBorder ? win::WS_BORDER : 0);
  // This is a substring search of the list, so a button with a border gets a tab stop unless its
  // parent's class name appears in that text. A missing parent counts as not in the list.
  if (a.lBorder && (parentClass.empty() || std::string("TBAR;TOUTLOOK;TXBROWSE").find(parentClass) == std::string::npos))
    b->nStyle |= win::WS_TABSTOP;
  b->nId = TControl::GetNewId();
  b->bAction = a.bAction;
  b->cMsg = a.cMsg;
  b->nTop = a.nTop, b->nLeft = a.nLeft;
  b->nBottom = a.nTop + a.nHeight - 1, b->nRight = a.nLeft + a.nWidth - 1;
  b->nClrPane = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  b->lBorder = a.lBorder, b->l97Look = !a.lBorder;
  b->nLayout = LayoutOf(a.cLayout);
  b->bWhen = a.bWhen;
  b->lAdjust = a.lAdjust;
  b->lUpdate = a.lUpdate;
  b->cCaption = a.cCaption;
  b->oFont = a.oFont;
  if (parentClass != "TBAR") b->nDlgCode = 4;  // the button takes every key
  b->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  MakeOrDefine(b, parent, "TBTNBMP");
  b->LoadBitmaps(a.cResName1, a.cResName2, a.cBmpFile1, a.cBmpFile2, a.cResName3, a.cBmpFile3);
  return b;
}

// Only resource images are used. They load after the item is bound to the dialog.
std::shared_ptr<TBtnBmp> TBtnBmp::ReDefine(int nId, const std::string& cRes1, const std::string& cRes2,
                                           std::function<void(TBtnBmp&)> bAction, const std::shared_ptr<TDialog>& oDlg,
                                           const std::string& cCaption, bool lBorder) {
  auto b = std::make_shared<TBtnBmp>();
  b->bAction = std::move(bAction);
  b->cCaption = cCaption;
  b->lBorder = lBorder, b->l97Look = !lBorder;
  b->nClrPane = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  b->nDlgCode = 4;
  b->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  b->Redefine(nId, oDlg);
  b->LoadBitmaps(cRes1, cRes2, "", "");
  return b;
}

// The three slots are the normal, pressed and disabled images, as Paint picks them. An existing
// file replaces the slot's resource image only when it actually loads, and only then is its name
// recorded. A slot with neither name keeps what it had.
void TBtnBmp::LoadBitmaps(const std::string& r1, const std::string& r2, const std::string& f1, const std::string& f2,
                          const std::string& r3, const std::string& f3) {
  const std::string* res[3] = {&r1, &r2, &r3};
  const std::string* files[3] = {&f1, &f2, &f3};
  std::string* names[3] = {&cBmpFile1, &cBmpFile2, &cBmpFile3};
  cResName1 = r1, cResName2 = r2, cResName3 = r3;
  for (int i = 0; i < 3; ++i) {
    if (!res[i]->empty()) aBmp[i] = PALBMPLOAD(*res[i]);
    std::error_code ec;
    if (!files[i]->empty() && std::filesystem::exists(sys::Cp949ToUtf8(*files[i]), ec)) {
      BmpPal f = PALBMPREAD(HDC{}, *files[i]);
      if (f.hBitmap) {
        PALBMPFREE(aBmp[i]);
        aBmp[i] = f;
        *names[i] = *files[i];
      }
    }
  }
}

void TBtnBmp::FreeBitmaps() {
  for (BmpPal& b : aBmp) PALBMPFREE(b);
}

// When bWhen refuses, the click only beeps. The message bar's text is taken before the action,
// which may change it, and is restored after. The base Click runs last.
Reply TBtnBmp::Click() {
  if (bWhen && !bWhen(*this)) {
    win::MessageBeep(0);
    return kNil;
  }
  if (lProcessing) return kNil;  // a click while the previous one's action runs is ignored
  lProcessing = true;
  const std::shared_ptr<TMsgBar> bar = MSGBAROF(weak_from_this().lock());
  const std::string shown = bar ? bar->cMsg : std::string();
  if (bAction) bAction(*this);
  lProcessing = false;
  // The button's text on the bar described the command about to run; once it ran, the bar is idle again.
  RESTOREMSG(bar, shown);
  return TControl::Click();
}

// lBtnDown is the latched state and lPressed is the drawn state. GoUp and GoDown set both, and
// Toggle flips the latch and draws to match.
void TBtnBmp::GoUp() {
  lPressed = lBtnDown = false;
  Refresh(false);
}
void TBtnBmp::GoDown() {
  lPressed = lBtnDown = true;
  Refresh(false);
}
void TBtnBmp::Toggle() {
  lBtnDown = !lBtnDown;
  lPressed = lBtnDown;
  Refresh(false);
}

// lWorking covers the repaint. A button-up that arrives during Refresh only sets lBtnUp, and that
// release is then handled here once the press is complete.
Reply TBtnBmp::LButtonDown(int nRow, int nCol, int nKeyFlags) {
  lHover_ = false;  // the press holds the mouse from now on
  lWorking = true;
  lBtnUp = false;
  lCaptured = lPressed = true;
  win::SetCapture(hWnd);
  Refresh(false);
  lWorking = false;
  if (lBtnUp) return LButtonUp(nRow, nCol, nKeyFlags);
  return Reply::Num(0);
}

// bLButtonUp always runs first. A latched button (lBtnDown) stays drawn pressed. Only a release
// inside the client area acts: with a popup, the right 13 pixels open it just below the button,
// and anywhere else clicks.
Reply TBtnBmp::LButtonUp(int nRow, int nCol, int nKeyFlags) {
  if (bLButtonUp) bLButtonUp(nRow, nCol, nKeyFlags);
  lBtnUp = true;
  if (lWorking || !lCaptured) return Reply::Num(0);
  lCaptured = false;
  win::ReleaseCapture();
  if (!lBtnDown) lPressed = false;
  Refresh(false);
  RECT rc = GetCliRect();
  if (nRow >= 0 && nCol >= 0 && nRow < rc.bottom && nCol < rc.right) {
    if (oPopup && nCol >= rc.right - 13) {
      // The arrow part opens the popup below the button, on behalf of its bar.
      PWindow owner = oBar.lock() ? PWindow(oBar.lock()) : Parent();
      DestroyToolTip();
      oPopup->Activate(nTop + (nBottom - nTop + 1), nLeft, owner);
    } else {
      Click();
    }
  }
  return Reply::Num(0);
}

// Enter and space click the button. Other characters go to the base control.
Reply TBtnBmp::KeyChar(int nKey, int nFlags) {
  if (nKey == win::VK_RETURN || nKey == win::VK_SPACE) {
    Click();
    return Reply::Num(0);
  }
  return TControl::KeyChar(nKey, nFlags);
}

// Centres caption and bitmap together, 2 pixels apart stacked or 4 side by side, with no gap when
// one has zero size. Layout 1 example: text 14 high, bitmap 16, h 40 gives total 32 and y 4, so
// the text runs from 4 to 18 and the bitmap from 20 to 36.
std::pair<RECT, RECT> TBtnBmp::CaptionLayout(int nLayout, int w, int h, SIZE ts, SIZE bs) {
  constexpr int kGap = 2;
  auto centred = [](int inside, int size) { return (inside - size) / 2; };
  RECT text{}, bmp{};
  switch (nLayout) {
    case 1:    // caption above the bitmap
    case 3: {  // below it
      int total = ts.cy + (bs.cy ? kGap + bs.cy : 0), y = centred(h, total);
      int ty = nLayout == 1 ? y : y + bs.cy + (bs.cy ? kGap : 0), by = nLayout == 1 ? y + ts.cy + kGap : y;
      text = RECT{centred(w, ts.cx), ty, centred(w, ts.cx) + ts.cx, ty + ts.cy};
      bmp = RECT{centred(w, bs.cx), by, centred(w, bs.cx) + bs.cx, by + bs.cy};
      break;
    }
    case 2:    // caption left of the bitmap
    case 4: {  // right of it
      int total = ts.cx + (bs.cx ? 2 * kGap + bs.cx : 0), x = centred(w, total);
      int tx = nLayout == 2 ? x : x + bs.cx + (bs.cx ? 2 * kGap : 0), bx = nLayout == 2 ? x + ts.cx + 2 * kGap : x;
      text = RECT{tx, centred(h, ts.cy), tx + ts.cx, centred(h, ts.cy) + ts.cy};
      bmp = RECT{bx, centred(h, bs.cy), bx + bs.cx, centred(h, bs.cy) + bs.cy};
      break;
    }
    default:  // the caption over the middle of the bitmap
      text = RECT{centred(w, ts.cx), centred(h, ts.cy), centred(w, ts.cx) + ts.cx, centred(h, ts.cy) + ts.cy};
      bmp = RECT{centred(w, bs.cx), centred(h, bs.cy), centred(w, bs.cx) + bs.cx, centred(h, bs.cy) + bs.cy};
  }
  return {text, bmp};
}

// Only a tab-stop button wider than 25 pixels gets a focus rectangle. It is inset 2 pixels at the
// top-left, and 2 or 4 at the bottom-right depending on whether a dialog is the parent. An empty
// rectangle means none is drawn.
RECT TBtnBmp::FocusRect() const {
  if (!hWnd || !(nStyle & win::WS_TABSTOP)) return RECT{};
  RECT rc = GetCliRect();
  if (rc.right <= 25) return RECT{};
  bool inDialog = std::dynamic_pointer_cast<TDialog>(Parent()) != nullptr;
  int far = inDialog ? 2 : 4;
  return RECT{2, 2, rc.right - far, rc.bottom - far};
}

Reply TBtnBmp::Paint() {
  RECT rc = GetCliRect();
  gdi::HBRUSH face = gdi::CreateSolidBrush(nClrPane);
  gdi::FillRect(hDC, rc, face);
  gdi::DeleteObject(face);
  // The disabled image is used when inactive and present, otherwise the pressed image when pressed
  // and present, otherwise the normal one. An inactive button without a disabled image is embossed
  // further down instead.
  int state = !lActive && aBmp[2].hBitmap ? 2 : (lPressed && aBmp[1].hBitmap ? 1 : 0);
  // avail leaves out the popup's 13-pixel arrow area. A pressed button draws everything one pixel
  // down and right.
  int avail = rc.right - (oPopup ? 13 : 0), off = lPressed ? 1 : 0;
  HBITMAP b = aBmp[state].hBitmap;
  SIZE bs{b ? NBMPWIDTH(b) : 0, b ? NBMPHEIGHT(b) : 0}, ts{0, 0};
  // A caption without a font of its own is written in the parent's font, or the grandparent's.
  std::shared_ptr<TFont> font = oFont;
  if (!cCaption.empty() && !font) {
    PWindow p = Parent();
    font = p && p->oFont ? p->oFont : (p && p->Parent() ? p->Parent()->oFont : nullptr);
  }
  gdi::HGDIOBJ oldFont{};
  if (!cCaption.empty()) {
    if (font && font->hFont) oldFont = gdi::SelectObject(hDC, font->hFont);
    std::string shown;
    // Measures the caption as DrawText will show it: a single '&' is left out, and "&&" counts as
    // one '&'. "Save && &Quit" is measured as "Save & Quit".
    for (size_t i = 0; i < cCaption.size(); ++i)
      if (cCaption[i] != '&' || (i + 1 < cCaption.size() && cCaption[i + 1] == '&' && ++i)) shown += cCaption[i];
    gdi::GetTextExtentPoint32(hDC, shown, ts);
  }
  // With lAdjust, the bitmap is stretched over the whole face, and the layout gets a zero bitmap
  // size so the caption is centred alone.
  auto [text, bmp] = CaptionLayout(nLayout, avail, rc.bottom, ts, lAdjust ? SIZE{0, 0} : bs);
  if (b) {
    if (lAdjust) PALBMPDRAW(hDC, 0, 0, b, aBmp[state].hPalette, avail, rc.bottom);
    else PALBMPDRAW(hDC, bmp.top + off, bmp.left + off, b, aBmp[state].hPalette);
  }
  if (!cCaption.empty()) {
    gdi::SetBkMode(hDC, gdi::TRANSPARENT);
    gdi::SetTextColor(hDC, nClrText);
    RECT t = gdi::Offset(text, off, off);
    t.right += 1;  // room for the last pixel of the measured text
    gdi::DrawText(hDC, cCaption, t, gdi::DT_SINGLELINE | gdi::DT_LEFT | gdi::DT_TOP);
    if (oldFont) gdi::SelectObject(hDC, oldFont);
  }
  // A flat button shows an edge only while hovered (lBorder set by MouseMove) or pressed, and the
  // edge is sunken when pressed.
  bool border = lBorder || lPressed;
  if (border) {
    RECT e = rc;
    gdi::DrawEdge(hDC, e, lPressed ? gdi::BDR_SUNKENOUTER : gdi::BDR_RAISEDINNER, gdi::BF_RECT);
  }
  // The arrow is three pixel rows 5, 3 and 1 wide, forming a small downward triangle. With a
  // border, an etched line separates the arrow area.
  if (oPopup) {
    int d = lPressed ? 1 : 0, cx = rc.right, cy = rc.bottom / 2;
    for (int k = 0; k < 3; ++k)
      for (int x = cx - 9 + k; x <= cx - 5 - k; ++x) gdi::SetPixel(hDC, x + d, cy - 1 + k + d, 0);
    if (border) {
      for (int y = 1; y < rc.bottom - 1; ++y) {
        gdi::SetPixel(hDC, cx - 13 + d, y, gdi::GetSysColor(gdi::COLOR_BTNSHADOW));
        gdi::SetPixel(hDC, cx - 12 + d, y, gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT));
      }
    }
  }
  if (!lActive && !aBmp[2].hBitmap) DrawEmbossed(hDC, rc);
  if (RECT f = FocusRect(); !f.Empty() && lFocused) gdi::DrawFocusRect(hDC, f);
  return Reply::Num(0);
}

// During a drag only the base handling runs. keep holds the control while the base call runs,
// after which hWnd may be gone. A flat button takes the capture to notice the mouse leaving;
// lHover_ marks that capture as a hover, not a press. While pressing, leaving the button undraws
// it unless it is latched, and re-entering draws it pressed again.
Reply TBtnBmp::MouseMove(int nRow, int nCol, int nKeyFlags) {
  if (lDrag || oDragCursor) return TControl::MouseMove(nRow, nCol, nKeyFlags);
  PWindow keep = Self();
  TControl::MouseMove(nRow, nCol, nKeyFlags);
  if (!hWnd) return Reply::Num(0);
  RECT rc = GetCliRect();
  bool over = nRow >= 0 && nCol >= 0 && nRow < rc.bottom && nCol < rc.right;
  bool repaint = false;
  if (over) {
    if (l97Look && !lBorder) {
      if (!lCaptured) win::SetCapture(hWnd), lHover_ = true;
      lBorder = true, repaint = true;
    }
    if (lCaptured && !lPressed) lPressed = true, repaint = true;
  } else {
    if (l97Look && lBorder) {
      if (lHover_ && !lCaptured) win::ReleaseCapture();
      lHover_ = false;
      lBorder = false, repaint = true;
    }
    if (lCaptured && lPressed && !lBtnDown) lPressed = false, repaint = true;
  }
  if (repaint) Refresh(false);
  return Reply::Num(0);
}

// The arrow keys move focus to the parent's previous or next control, and the base control still
// sees the key.
Reply TBtnBmp::KeyDown(int nKey, int nFlags) {
  if (PWindow p = Parent()) {
    if (nKey == win::VK_UP || nKey == win::VK_LEFT) p->GoPrevCtrl(hWnd);
    else if (nKey == win::VK_DOWN || nKey == win::VK_RIGHT) p->GoNextCtrl(hWnd);
  }
  return TControl::KeyDown(nKey, nFlags);
}

// A repaint is needed only when there is a focus rectangle to show.
Reply TBtnBmp::GotFocus(HWND hPrev) {
  Reply r = TControl::GotFocus(hPrev);
  if (!FocusRect().Empty()) Refresh(false);
  return r;
}

// Losing focus also drops a hover border and its capture, so a flat button does not stay raised.
Reply TBtnBmp::LostFocus(HWND hNext) {
  PWindow keep = Self();
  Reply r = TControl::LostFocus(hNext);
  if (l97Look && lBorder) {
    if (lHover_ && win::GetCapture() == hWnd) win::ReleaseCapture();
    lHover_ = false;
    lBorder = false;
    Refresh(false);
  } else if (!FocusRect().Empty()) {
    Refresh(false);
  }
  return r;
}

void TBtnBmp::ResetBorder() {
  lBorder = false;
  Refresh(false);
}

// The old images are freed first, and both resource names become empty.
void TBtnBmp::SetFile(const std::string& cFile1, const std::string& cFile2) {
  FreeBitmaps();
  LoadBitmaps("", "", cFile1, cFile2);
  Refresh(false);
}

// The popup menu is ended together with the button.
void TBtnBmp::Destroy() {
  FreeBitmaps();
  if (oPopup) oPopup->End();
  TControl::Destroy();
}

// ---- TBar ----

std::shared_ptr<TBar> TBar::New(const PWindow& oWnd, int nBtnWidth, int nBtnHeight, bool l3D, const std::string& cMode) {
  auto b = std::make_shared<TBar>();
  const char* modes[] = {"TOP", "LEFT", "RIGHT", "BOTTOM", "FLOAT"};
  // An unknown mode text leaves mode 1 (top). The modes are 1 top, 2 left, 3 right, 4 bottom and 5
  // float.
  b->nMode = 1;
  for (int i = 0; i < 5; ++i)
    if (cMode == modes[i]) b->nMode = i + 1;
  b->nBtnWidth = nBtnWidth, b->nBtnHeight = nBtnHeight, b->l3D = l3D;
  // Without a parent, a 100 by 100 client area is assumed. A top bar spans the width with
  // nBtnHeight as its bottom; left and right bars span the height, one cell wide plus 3 in 3D.
  RECT pr = oWnd ? oWnd->GetCliRect() : RECT{0, 0, 100, 100};
  int pb = pr.bottom, prt = pr.right;
  b->nTop = b->nMode == 4 ? pb - nBtnHeight : -1;
  b->nLeft = b->nMode == 3 ? prt - nBtnWidth - (l3D ? 3 : 0) : -1;
  b->nBottom = b->nMode == 1 ? nBtnHeight : pb + 1;
  b->nRight = (b->nMode == 1 || b->nMode == 4) ? prt : b->nMode == 2 ? nBtnWidth + (l3D ? 3 : 0) : prt + 1;
  b->nStyle = win::WS_BORDER | win::WS_CHILD | win::WS_VISIBLE;
  b->nId = TControl::GetNewId();
  b->nClrPane = l3D ? gdi::GetSysColor(gdi::COLOR_BTNFACE) : 8421504;
  b->Register();
  b->oWnd = oWnd;
  b->Create("TBAR");
  // A top bar fills both oBar and oTop. Every bar is added to the parent's controls.
  if (oWnd) {
    switch (b->nMode) {
      case 1: oWnd->oBar = b, oWnd->oTop = b; break;
      case 2: oWnd->oLeft = b; break;
      case 3: oWnd->oRight = b; break;
      case 4: oWnd->oBottom = b; break;
      default: break;
    }
    oWnd->aControls.push_back(b);
  }
  return b;
}

// Horizontal bars use a fixed top. Vertical bars stack: in 3D it is 2 + count × (height − 3) +
// groups × 8, counting a new group. For example a height of 28, two buttons and one group plus a
// new one gives 2 + 50 + 16 = 68.
int TBar::GetBtnTop(bool lGroup) {
  if (nMode == 1 || nMode == 4) return l3D ? 3 : -1;
  int groups = nGroups + (lGroup ? 1 : 0);
  return (l3D ? 2 : 0) + static_cast<int>(aButtons.size()) * (nBtnHeight - (l3D ? 3 : 0)) + groups * 8;
}

// This is called once per new button, because it also counts a new group here. A floating bar
// returns -1 for its first button or when no room is left. A horizontal bar appends after the last
// button's right edge, or inserts at nPos after the previous one's right edge, then adds 8 for a
// group and 2 in 3D. Example: right edge 60, group, 3D gives 70.
int TBar::GetBtnLeft(bool lGroup, int nPos) {
  if (nMode == 2 || nMode == 3) {
    if (lGroup) ++nGroups;
    return l3D ? 2 : 0;
  }
  if (nMode == 5) {
    if (aButtons.empty()) return -1;
    if (aButtons.back()->nRight + nBtnWidth > nRight - nLeft) return -1;
    return static_cast<int>(aButtons.size()) * nBtnWidth - 1;
  }
  int x;
  if (aButtons.empty()) {
    x = l3D ? 9 : 0;
  } else if (nPos >= 2 && nPos <= static_cast<int>(aButtons.size())) {
    x = aButtons[static_cast<size_t>(nPos) - 2]->nRight;
    // The buttons from nPos on make room: one cell, and 8 more where the new one starts a group.
    for (size_t i = static_cast<size_t>(nPos) - 1; i < aButtons.size(); ++i) {
      auto& o = aButtons[i];
      int dx = nBtnWidth + (lGroup ? 8 : 0);
      o->nLeft += dx, o->nRight += dx;
      if (o->hWnd) o->Move(o->nTop, o->nLeft, 0, 0, false);
    }
  } else {
    x = aButtons.back()->nRight;
  }
  if (lGroup) x += 8, ++nGroups;
  if (l3D) x += 2;
  return x;
}

// nPos is 1-based, and anything out of range appends. The parent's control list always gets the
// button at its end.
void TBar::Add(const std::shared_ptr<TBtnBmp>& o, int nPos) {
  if (nPos >= 1 && nPos <= static_cast<int>(aButtons.size()))
    aButtons.insert(aButtons.begin() + (nPos - 1), o);
  else
    aButtons.push_back(o);
  aControls.push_back(o);
}

// Buttons from nPos on move 8 pixels along the bar to open the gap. An out-of-range position, or
// one that already starts a group, changes nothing.
void TBar::AddGroup(int nPos) {
  if (nPos < 1 || nPos > static_cast<int>(aButtons.size()) || aButtons[static_cast<size_t>(nPos) - 1]->lGroup) return;
  bool horizontal = nMode == 1 || nMode == 4;
  for (size_t i = static_cast<size_t>(nPos) - 1; i < aButtons.size(); ++i) {
    auto& o = aButtons[i];
    if (horizontal) o->nLeft += 8, o->nRight += 8;
    else o->nTop += 8, o->nBottom += 8;
    if (o->hWnd) o->Move(o->nTop, o->nLeft, 0, 0, false);
  }
  aButtons[static_cast<size_t>(nPos) - 1]->lGroup = true;
  ++nGroups;
}

// The reverse of AddGroup, closing the 8-pixel gap.
void TBar::DelGroup(int nPos) {
  if (nPos < 1 || nPos > static_cast<int>(aButtons.size()) || !aButtons[static_cast<size_t>(nPos) - 1]->lGroup) return;
  bool horizontal = nMode == 1 || nMode == 4;
  for (size_t i = static_cast<size_t>(nPos) - 1; i < aButtons.size(); ++i) {
    auto& o = aButtons[i];
    if (horizontal) o->nLeft -= 8, o->nRight -= 8;
    else o->nTop -= 8, o->nBottom -= 8;
    if (o->hWnd) o->Move(o->nTop, o->nLeft, 0, 0, false);
  }
  aButtons[static_cast<size_t>(nPos) - 1]->lGroup = false;
  --nGroups;
}

// A group start passes to the next button. If that button already started a group, the two merge
// into one group. The button also leaves the control list and is ended before the rest are laid
// out again.
void TBar::Del(int nPos) {
  if (nPos < 1 || nPos > static_cast<int>(aButtons.size())) return;
  auto gone = aButtons[static_cast<size_t>(nPos) - 1];
  if (gone->lGroup && static_cast<size_t>(nPos) < aButtons.size()) {
    if (aButtons[static_cast<size_t>(nPos)]->lGroup) --nGroups;
    aButtons[static_cast<size_t>(nPos)]->lGroup = true;  // the next one inherits the group start
  } else if (gone->lGroup) {
    --nGroups;
  }
  aButtons.erase(aButtons.begin() + (nPos - 1));
  std::erase_if(aControls, [&](const PWindow& w) { return w.get() == gone.get(); });
  gone->End();
  BtnAdjust();
  Refresh(true);
}

// Each button keeps its size and gets a fresh position. Horizontally, left = c + groups × 8 + 9 +
// popups-before × 13, with c starting at 2 (3D) or -1 and growing by a cell each. For example, the
// third 25-pixel button in 3D with one group so far gets 52 + 8 + 9 = 69. Vertically the same is
// done downward without the popup term. A floating bar gets two buttons a row.
void TBar::BtnAdjust() {
  int g = 0, p = 0;
  if (nMode == 1 || nMode == 4) {
    int c = l3D ? 2 : -1;
    for (auto& o : aButtons) {
      if (o->lGroup) ++g;
      int w = o->nRight - o->nLeft, h = o->nBottom - o->nTop;
      o->nTop = (l3D ? 4 : 0) - 1;
      o->nLeft = c + g * 8 + 9 + p * 13;
      o->nRight = o->nLeft + w, o->nBottom = o->nTop + h;
      if (o->hWnd) o->Move(o->nTop, o->nLeft, 0, 0, false);
      if (o->HasPopup()) ++p;
      c += nBtnWidth;
    }
  } else if (nMode == 2 || nMode == 3) {
    int r = l3D ? 2 : -1;
    for (auto& o : aButtons) {
      if (o->lGroup) ++g;
      int w = o->nRight - o->nLeft, h = o->nBottom - o->nTop;
      o->nTop = r + g * 8 + 8;
      o->nLeft = (l3D ? 3 : 0) - 1;
      o->nRight = o->nLeft + w, o->nBottom = o->nTop + h;
      if (o->hWnd) o->Move(o->nTop, o->nLeft, 0, 0, false);
      r += l3D ? nBtnHeight - 3 : nBtnHeight + 1;
    }
  } else if (nMode == 5) {
    // Two buttons a row in the tool window.
    int row = 0;
    for (size_t i = 0; i < aButtons.size(); ++i) {
      auto& o = aButtons[i];
      int w = o->nRight - o->nLeft, h = o->nBottom - o->nTop;
      bool second = i % 2 == 1;
      o->nTop = row;
      o->nLeft = second ? nBtnWidth - (l3D ? 2 : 0) + (aButtons[i - 1]->HasPopup() ? 13 : 0) : 0;
      o->nRight = o->nLeft + w, o->nBottom = o->nTop + h;
      if (o->hWnd) o->Move(o->nTop, o->nLeft, 0, 0, false);
      if (second) row += l3D ? nBtnHeight - 5 : nBtnHeight + 1;
    }
  }
}

// Inverts the whole client area; a second call restores it. An invalid window is skipped.
void BARINVERT(HWND hWnd) {
  if (!win::IsWindow(hWnd)) return;
  HDC dc = win::GetDC(hWnd);
  RECT rc;
  win::GetClientRect(hWnd, rc);
  gdi::InvertRect(dc, rc);
  win::ReleaseDC(hWnd, dc);
}

// With no click action, the bar inverts and takes the capture while the button is held, and
// LButtonUp inverts it back.
Reply TBar::LButtonDown(int nRow, int nCol, int nKeyFlags) {
  if (bLClicked) return TControl::LButtonDown(nRow, nCol, nKeyFlags);
  BARINVERT(hWnd);
  lInverted = true;
  win::SetCapture(hWnd);
  return Reply::Num(0);
}

Reply TBar::LButtonUp(int nRow, int nCol, int nKeyFlags) {
  if (!lInverted) return TControl::LButtonUp(nRow, nCol, nKeyFlags);
  BARINVERT(hWnd);
  lInverted = false;
  win::ReleaseCapture();
  return Reply::Num(0);
}

Reply TBar::MouseMove(int nRow, int nCol, int nKeyFlags) {
  SetMsg(cMsg);
  return TControl::MouseMove(nRow, nCol, nKeyFlags);
}

// Listed as top, bottom, left and right. A side is offered when the parent's slot is free; top
// also needs no oBar, and bottom needs no message bar.
std::vector<std::pair<std::string, bool>> TBar::FloatItems() const {
  PWindow parent = Parent();
  auto free = [&](int side) {
    if (!parent) return true;
    switch (side) {
      case 1: return !parent->oTop && !parent->oBar;
      case 2: return !parent->oLeft;
      case 3: return !parent->oRight;
      default: return !parent->oBottom && !parent->oMsgBar;
    }
  };
  return {{MsgTop(), free(1)}, {MsgBottom(), free(4)}, {MsgLeft(), free(2)}, {MsgRight(), free(3)}};
}

void TBar::Float() {
  PWindow parent = Parent();
  if (!parent || nMode == 5 || !hWnd) return;
  PWindow self = Self();
  // Where the tool window goes: the bar's client point (30, 30), in the host's client coordinates.
  POINT at{30, 30};
  // The point is taken in screen coordinates before the bar is hidden and unregistered, then
  // mapped into the host.
  win::ClientToScreen(hWnd, at);
  for (PWindow* slot : {&parent->oBar, &parent->oTop, &parent->oLeft, &parent->oRight, &parent->oBottom})
    if (*slot == self) slot->reset();
  nMode = 5;
  PWindow host = parent->ActivateTarget() ? parent->ActivateTarget()->Self() : parent;
  win::ScreenToClient(host->hWnd, at);
  // Its size: two cells a row, 14 more for each popup button met while pairs are scanned (no further pair
  // once two are found), and the rows under the caption.
  int popups = 0;
  for (size_t i = 0; i < aButtons.size() && popups < 2; i += 2) {
    popups += aButtons[i]->HasPopup() ? 1 : 0;
    if (i + 1 < aButtons.size()) popups += aButtons[i + 1]->HasPopup() ? 1 : 0;
  }
  int rows = static_cast<int>((aButtons.size() + 1) / 2);
  // Example: cells 25 wide in 3D with one popup give 50 − 2 + 14 = 62. The height is the caption,
  // plus one, plus each row's height, plus 10.
  int width = 2 * nBtnWidth - (l3D ? 2 : -2) + 14 * popups;
  int height = win::GetSystemMetrics(win::SM_CYCAPTION) + 1 + (l3D ? nBtnHeight - 5 : nBtnHeight + 1) * rows + 10;
  TWindow::Args a;
  a.nTop = at.y, a.nLeft = at.x, a.nBottom = at.y + height - 1, a.nRight = at.x + width - 1;
  a.lPixel = true;
  a.oWnd = host;
  a.nStyle = win::WS_CHILD | win::WS_CAPTION | win::WS_SYSMENU | win::WS_CLIPCHILDREN;
  a.nClrBack = static_cast<int>(gdi::GetSysColor(gdi::COLOR_BTNFACE));
  a.cTitle = cCaption;
  // Making the tool window would change the default window, so it is saved first and restored
  // after.
  PWindow keepDefault = GETWNDDEFAULT();
  oFloat = TWindow::New(a);
  SETWNDDEFAULT(keepDefault);
  oFloat->ToolWindow();
  // Its system menu and its right click offer the four sides.
  std::weak_ptr<TBar> weak = std::static_pointer_cast<TBar>(self);
  oFloat->oSysMenu = TMenu::NewSys(oFloat);
  oFloat->oSysMenu->AddSeparator();
  const int sides[] = {1, 4, 2, 3};
  auto items = FloatItems();
  for (size_t i = 0; i < items.size(); ++i) {
    TMenuItem::Args m;
    m.cPrompt = items[i].first;
    m.lActive = items[i].second;
    int side = sides[i];
    m.bAction = [weak, side](TMenuItem&) {
      if (auto b = weak.lock()) b->UnFloat(side);
    };
    oFloat->oSysMenu->Add(TMenuItem::New(m));
  }
  oFloat->bRClicked = [weak](int nRow, int nCol, int, TWindow&) {
    if (auto b = weak.lock()) b->FloatClick(nRow, nCol);
    return Reply::Num(0);
  };
  // The buttons move into the tool window. The bar is hidden and the parent resized so the freed
  // side is reclaimed.
  for (auto& o : aButtons)
    if (o->hWnd) win::SetParent(o->hWnd, oFloat->hWnd);
  Hide();
  parent->ReSize();
  win::ShowWindow(oFloat->hWnd, win::SW_SHOW);
  win::SetFocus(oFloat->hWnd);
  BtnAdjust();
}

// A new menu is built on each right click and ended once Activate returns.
void TBar::FloatClick(int nRow, int nCol) {
  if (!oFloat) return;
  std::weak_ptr<TBar> weak = std::static_pointer_cast<TBar>(Self());
  PMenu pop = MENUBEGIN(true, false, oFloat);
  const int sides[] = {1, 4, 2, 3};
  auto items = FloatItems();
  for (size_t i = 0; i < items.size(); ++i) {
    TMenuItem::Args m;
    m.cPrompt = items[i].first;
    m.lActive = items[i].second;
    int side = sides[i];
    m.bAction = [weak, side](TMenuItem&) {
      if (auto b = weak.lock()) b->UnFloat(side);
    };
    MENUADDITEM(m);
  }
  MENUEND();
  pop->Activate(nRow, nCol, oFloat);
  pop->End();
}

// The buttons return to the bar before the tool window is destroyed, since destroying a window
// destroys its child windows. Dock always proceeds here because mode 5 never equals a side.
void TBar::UnFloat(int nSide) {
  if (nMode != 5 || !hWnd) return;
  for (auto& o : aButtons)
    if (o->hWnd) win::SetParent(o->hWnd, hWnd);
  if (oFloat) {
    PWindow tool = oFloat;
    oFloat.reset();
    if (tool->hWnd) win::DestroyWindow(tool->hWnd);
  }
  Show();
  Dock(nSide);
}

// Writes nothing for an empty bar. Section "ButtonBar" key "1" holds the name and mode, and
// "ButtonBar.<name>" holds Button1, Button2 and so on as ten comma-separated fields, with flags as
// T or F.
void TBar::SaveIni(const std::string& cName, const std::string& cIniFile) {
  if (aButtons.empty()) return;
  auto tf = [](bool b) { return std::string(b ? "T" : "F"); };
  sys::WriteProfileString(cIniFile, "ButtonBar", "1", cName + "," + std::to_string(nMode));
  int n = 0;
  for (const auto& o : aButtons) {
    std::string line = o->cResName1 + "," + o->cResName2 + "," + o->cBmpFile1 + "," + o->cBmpFile2 + "," + o->cMsg +
                       "," + o->cAction + "," + tf(o->lGroup) + "," + tf(o->lAdjust) + "," + o->cToolTip + "," +
                       tf(o->lPressed);
    sys::WriteProfileString(cIniFile, "ButtonBar." + cName, "Button" + std::to_string(++n), line);
  }
}

// Docking to the current side does nothing. Horizontal bars take the full width and one cell
// height plus 2 (3D) or 1. Vertical bars take one cell width plus 5 or 3, plus 12 when any button
// has a popup. The parent is resized before the buttons are laid out.
void TBar::Dock(int nNew) {
  PWindow parent = Parent();
  if (!parent || nMode == nNew) return;
  PWindow self = Self();
  auto clear = [&](PWindow& slot) {
    if (slot == self) slot.reset();
  };
  clear(parent->oBar), clear(parent->oTop), clear(parent->oLeft), clear(parent->oRight), clear(parent->oBottom);
  nMode = nNew;
  switch (nNew) {
    case 1: parent->oBar = self, parent->oTop = self; break;
    case 2: parent->oLeft = self; break;
    case 3: parent->oRight = self; break;
    case 4: parent->oBottom = self; break;
    default: break;
  }
  bool popups = std::any_of(aButtons.begin(), aButtons.end(), [](const auto& o) { return o->HasPopup(); });
  RECT pr = parent->GetCliRect();
  if (nNew == 1 || nNew == 4) SetSize(pr.right, nBtnHeight + (l3D ? 2 : 1));
  else SetSize(nBtnWidth + (l3D ? 5 : 3) + (popups ? 12 : 0), pr.bottom);
  parent->ReSize(0, pr.right, pr.bottom);
  BtnAdjust();
  if (nNew == 1) Refresh(true);
}

void TBar::GoTop() { Dock(1); }
void TBar::GoLeft() { Dock(2); }
void TBar::GoRight() { Dock(3); }
void TBar::GoDown() { Dock(4); }

// The message bar's height is passed so a bar can sit above it.
void TBar::Adjust() {
  PWindow parent = Parent();
  bool msg = parent && parent->oMsgBar;
  BARADJUST(hWnd, nMode, msg, msg ? parent->oMsgBar->nHeight() : 0);
}

Reply TBar::Paint() {
  RECT rc = GetCliRect();
  gdi::FillRect(hDC, rc, gdi::GetSysColorBrush(gdi::COLOR_BTNFACE));
  RECT e = rc;
  gdi::DrawEdge(hDC, e, gdi::BDR_RAISEDINNER, gdi::BF_RECT);
  if (!aButtons.empty() && !aButtons.front()->lBorder) {
    COLORREF shadow = gdi::GetSysColor(gdi::COLOR_BTNSHADOW), light = gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT);
    bool horizontal = nMode == 1 || nMode == 4;
    for (const auto& b : aButtons) {
      if (!b->lGroup) continue;
      for (int k = 0; k < 2; ++k) {
        COLORREF c = k == 0 ? shadow : light;
        if (horizontal)
          for (int y = 2; y < rc.bottom - 3; ++y) gdi::SetPixel(hDC, b->nLeft - 5 + k, y, c);
        else
          for (int x = 2; x < rc.right - 3; ++x) gdi::SetPixel(hDC, x, b->nTop - 5 + k, c);
      }
    }
  }
  return Reply::Num(0);
}

// The current side is left out, and the others follow in the order top, left, right, bottom, then
// a separator and the float entry.
std::vector<std::pair<std::string, bool>> TBar::DockItems() const {
  std::vector<std::pair<std::string, bool>> items;
  if (!g_barMove) return items;
  PWindow parent = Parent();
  auto free = [&](int side) {
    if (!parent) return true;
    switch (side) {
      case 1: return !parent->oTop && !parent->oBar;
      case 2: return !parent->oLeft;
      case 3: return !parent->oRight;
      default: return !parent->oBottom && !parent->oMsgBar;
    }
  };
  const int order[] = {1, 2, 3, 4};
  for (int side : order) {
    if (side == nMode) continue;
    std::string text = side == 1 ? MsgTop() : side == 2 ? MsgLeft() : side == 3 ? MsgRight() : MsgBottom();
    items.push_back({text, free(side)});
  }
  items.push_back({"-", true});
  items.push_back({MsgFloat(), true});
  return items;
}

Reply TBar::RButtonDown(int nRow, int nCol, int nKeyFlags) {
  if (bRClicked) return bRClicked(nRow, nCol, nKeyFlags, *this);
  auto items = DockItems();
  if (items.empty()) return Reply::Num(0);
  PMenu pop = MENUBEGIN(true, false, Self());
  for (const auto& [text, enabled] : items) {
    if (text == "-") {
      MENUSEPARATOR();
      continue;
    }
    TMenuItem::Args a;
    a.cPrompt = text;
    a.lActive = enabled;
    std::weak_ptr<TBar> self = std::static_pointer_cast<TBar>(Self());
    // The side is found by matching the text back to the side captions. Any other entry, which is
    // the float entry, gives 5 and floats the bar.
    int side = text == MsgTop() ? 1 : text == MsgLeft() ? 2 : text == MsgRight() ? 3 : text == MsgBottom() ? 4 : 5;
    a.bAction = [self, side](TMenuItem&) {
      if (auto b = self.lock()) side <= 4 ? b->Dock(side) : b->Float();
    };
    MENUADDITEM(a);
  }
  MENUEND();
  pop->Activate(nRow, nCol, Self());
  pop->End();
  return Reply::Num(0);
}

}  // namespace kv::classes
