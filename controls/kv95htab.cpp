// The slanted tab strip: geometry, painting and selection.
#include "controls/kv95htab.h"

#include <algorithm>
#include <filesystem>

#include "platform/gdi/drawhelpers.h"
#include "platform/sys/cp949.h"
#include "platform/win/controls.h"
#include "source/classes/dialog.h"
#include "source/classes/font.h"
#include "source/classes/natives.h"

namespace kv::controls {

using classes::COLORREF;
using classes::HDC;
using classes::kNil;
using classes::Reply;
using classes::PWindow;
using gdi::RECT;

namespace {

// kHotKey is the text colour KvSay gives a hot-key character; white, black and grey draw the base
// line and the outer edges.
constexpr COLORREF kBlack = 0, kWhite = 0xFFFFFF, kGrey = 0x808080, kHotKey = 128;
constexpr double kCell = 8.9;  // the width of one character cell of a prompt

// Only the presence of an '&' counts: Geometry takes one character off the width however many '&'
// the prompt holds.
bool HasAmp(const std::string& s) { return s.find('&') != std::string::npos; }

}  // namespace

// Stops at the end of the vector, so an n past the number of tabs gives the sum of all widths, and
// an n of 0 or less gives 0.
int NGETTABLEN(const std::vector<int>& aTabLen, int n) {
  int s = 0;
  for (int i = 0; i < n && i < static_cast<int>(aTabLen.size()); ++i) s += aTabLen[static_cast<size_t>(i)];
  return s;
}

int ISHAN(int nCode) { return (nCode & 0x80) ? 1 : 0; }

// An empty aPrompt keeps the two default prompts. aTransparent gets one true per prompt, so every
// picture draws transparent unless a caller changes it. Both fonts are made here; Destroy frees
// only the hot-key font.
std::shared_ptr<Kv95HTab> Kv95HTab::Redefine(int nId, const std::shared_ptr<classes::TDialog>& oWnd,
                                             std::function<void(int, int)> bLDblClick,
                                             std::function<void(Kv95HTab&)> bChange, std::vector<std::string> aPrompt,
                                             std::vector<std::string> aBmp, std::string cStyle, int nPopSize) {
  auto t = std::make_shared<Kv95HTab>();
  if (!aPrompt.empty()) t->aPrompt = std::move(aPrompt);
  t->aBmp = std::move(aBmp);
  t->aTransparent.assign(t->aPrompt.size(), true);
  t->nTabStyle = cStyle == "UP" ? 0 : 1;
  t->nPopSize = nPopSize;
  t->bChange = std::move(bChange);
  t->bLDblClick = std::move(bLDblClick);
  std::string face = classes::LANGDRIVER(1);
  t->oFont = classes::KV_FONT(12, face, true);
  t->oUFont = classes::KV_FONT(12, face, true, false, true);
  t->nClrPane = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  t->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  t->classes::TControl::Redefine(nId, oWnd);
  return t;
}

std::array<int, 2> Kv95HTab::Rows() const {
  // Before the window exists, the height comes from the stored bounds, counted inclusively. Style
  // 0 puts the unselected row from 27 to 2 pixels above the bottom, so a 40-pixel client gives
  // rows 13 to 38; style 1 always uses rows 1 to 26.
  int h = hWnd ? GetCliRect().bottom : nBottom - nTop + 1;
  return nTabStyle == 0 ? std::array<int, 2>{h - 27, h - 2} : std::array<int, 2>{1, 26};
}

// Rebuilds hot keys, widths and click areas from scratch. Paint, LButtonDown and KeyDown call it
// while lStarted is true, and it clears lStarted, so it runs once unless lStarted is set again
// after the prompts change.
void Kv95HTab::Geometry() {
  aHotKey.clear();
  aTabLen.clear();
  aArea.clear();
  // The average character width of the prompt font, or 8 without a font.
  int ave = oFont ? classes::GETFONTINFO(oFont->hFont).second : 8;
  int h = hWnd ? GetCliRect().bottom : nBottom - nTop + 1;
  for (size_t i = 0; i < aPrompt.size(); ++i) {
    const std::string& p = aPrompt[i];
    // Only the first '&' counts, and only when a character follows it; the letter is stored
    // upper-cased so KeyDown can match it against a virtual-key code.
    size_t amp = p.find('&');
    if (amp != std::string::npos && amp + 1 < p.size())
      aHotKey.push_back({std::toupper(static_cast<unsigned char>(p[amp + 1])), static_cast<int>(i) + 1});
    bool bmp = i < aBmp.size() && !aBmp[i].empty();
    // With the picture's two extra cells: "&File" with a picture and an average width of 7 gives 5
    // - 1 + 2 = 6 cells, 42 pixels.
    int chars = static_cast<int>(p.size()) - (HasAmp(p) ? 1 : 0) + (bmp ? 2 : 0);
    aTabLen.push_back(chars * ave);
  }
  for (int n = 1; n <= static_cast<int>(aPrompt.size()); ++n) {
    // With widths 42 and 56, tab 1 takes columns 0..72 and tab 2 takes 72..158. Neighbours share
    // their boundary column, and LButtonDown stops at the first match, so the lower-numbered tab
    // wins it.
    int left = (n - 1) * 30 + NGETTABLEN(aTabLen, n - 1), right = n * 30 + NGETTABLEN(aTabLen, n);
    aArea.push_back(nTabStyle == 0 ? std::array<int, 4>{h - 25, left, h - 1, right}
                                   : std::array<int, 4>{1, left, 25, right});
  }
  lStarted = false;
}

std::array<int, 2> Kv95HTab::TabSpan(int n) const {
  // With widths 42 and 56, tab 1 spans 15..57 and tab 2 spans 87..143. Adding the 15-pixel slants
  // gives 0..72 and 72..158, the click areas Geometry builds.
  return {(2 * n - 1) * 15 + NGETTABLEN(aTabLen, n - 1), (2 * n - 1) * 15 + NGETTABLEN(aTabLen, n)};
}

Reply Kv95HTab::Paint() {
  // While lStarted is set, the widths are worked out from the current font and client height
  // before anything is drawn.
  if (lStarted) Geometry();
  RECT rc = GetCliRect();
  int w = rc.right, h = rc.bottom;
  gdi::FILLBOX(hDC, 0, 0, h, w - 1, nClrPane);
  // The base line across the whole width.
  if (nTabStyle == 0) {
    gdi::DRAWLINE(hDC, h - 1, 0, h - 1, w, kWhite);
    gdi::DRAWLINE(hDC, h - 2, 0, h - 2, w, kBlack);
  } else {
    gdi::DRAWLINE(hDC, 0, 0, 0, w, kGrey);
    gdi::DRAWLINE(hDC, 1, 0, 1, w, kBlack);
  }
  auto [top, bottom] = Rows();
  // The unselected tabs are drawn first and the selected one again on top, so its popped shape and
  // cleared base line cover its neighbours' slants.
  for (int n = 1; n <= static_cast<int>(aPrompt.size()); ++n) {
    auto [l, r] = TabSpan(n);
    DrawTab95(hDC, top, l, bottom, r, aPrompt[static_cast<size_t>(n) - 1], false, n);
  }
  // An nOption outside 1..count leaves every tab drawn unselected.
  if (nOption >= 1 && nOption <= static_cast<int>(aPrompt.size())) {
    auto [l, r] = TabSpan(nOption);
    DrawTab95(hDC, top, l, bottom, r, aPrompt[static_cast<size_t>(nOption) - 1], true, nOption);
  }
  return Reply::Num(0);
}

void Kv95HTab::DrawTab95(HDC dc, int nTop, int nLeft, int nBottom, int nRight, const std::string& cPrompt,
                         bool lSelected, int nTab) {
  COLORREF face = gdi::GetSysColor(gdi::COLOR_BTNFACE), light = gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT),
           shadow = gdi::GetSysColor(gdi::COLOR_BTNSHADOW);
  // The selected tab moves nPopSize pixels away from the base line: up for style 0, down for style
  // 1.
  int shift = lSelected ? (nTabStyle == 0 ? -nPopSize : nPopSize) : 0;
  int top = nTop + shift, bottom = nBottom + shift;
  int span = bottom - top;
  // The narrow edge is the top for style 0 and the bottom for style 1: at distance d from it, the row reaches
  // 15 * d / span further out on both sides.
  auto out = [&](int y) { return 15 * (nTabStyle == 0 ? y - top : bottom - y) / std::max(span, 1); };
  for (int y = top; y <= bottom; ++y) gdi::DRAWLINE(dc, y, nLeft - out(y), y, nRight + out(y) + 1, face);
  if (lSelected) {
    // The popped tab clears the base line and the rows it left, between its wide corners.
    int y0 = nTabStyle == 0 ? bottom + 1 : 0, y1 = nTabStyle == 0 ? nBottom + 1 : top - 1;
    for (int y = y0; y <= y1; ++y) gdi::DRAWLINE(dc, y, nLeft - 15, y, nRight + 16, face);
  }
  int narrow = nTabStyle == 0 ? top : bottom, wide = nTabStyle == 0 ? bottom : top;
  int inward = nTabStyle == 0 ? 1 : -1;
  // Outer edge: the two slanted ends and the narrow edge in black.
  gdi::DRAWLINE(dc, wide, nLeft - 15, narrow, nLeft, kBlack);
  gdi::DRAWLINE(dc, narrow, nLeft, narrow, nRight + 1, kBlack);
  gdi::DRAWLINE(dc, narrow, nRight, wide, nRight + 15, kBlack);
  gdi::SetPixel(dc, nRight + 15, wide, kBlack);
  // Inside it: highlight along the left end and the narrow edge (twice for the selected tab), shadow along
  // the right end.
  for (int k = 1; k <= (lSelected ? 2 : 1); ++k) {
    gdi::DRAWLINE(dc, wide, nLeft - 15 + k, narrow + inward * k, nLeft + k, light);
    gdi::DRAWLINE(dc, narrow + inward * k, nLeft + k, narrow + inward * k, nRight - k + 1, light);
  }
  gdi::DRAWLINE(dc, narrow + inward, nRight - 1, wide, nRight + 14, shadow);
  int textLeft = nLeft + 2;
  size_t i = static_cast<size_t>(nTab) - 1;
  // A picture takes 22 pixels before the text; for style 1 it sits 2 pixels higher.
  if (i < aBmp.size() && !aBmp[i].empty()) {
    TabBmp(dc, top + 3 - (nTabStyle == 1 ? 2 : 0), nLeft - 3, aBmp[i], nTab);
    textLeft += 22;
  }
  // The text is drawn 5 pixels below the shifted top; only the selected tab's prompt is embossed.
  KvSay(dc, top + 5, textLeft, cPrompt, kBlack, lSelected, true, false);
}

void Kv95HTab::TabBmp(HDC dc, int nTop, int nLeft, const std::string& cBitmap, int nTab) {
  std::error_code ec;
  // A name that exists as a file, after conversion from CP949 to UTF-8 for the file system, is
  // read from disk; any other name is loaded by name.
  classes::BmpPal b = std::filesystem::exists(sys::Cp949ToUtf8(cBitmap), ec) ? classes::PALBMPREAD(dc, cBitmap)
                                                                              : classes::PALBMPLOAD(cBitmap);
  // When neither gives a bitmap, it returns without drawing or calling PALBMPFREE.
  if (!b.hBitmap) return;
  int bw = classes::NBMPWIDTH(b.hBitmap), bh = classes::NBMPHEIGHT(b.hBitmap);
  if (bw > 0 && bh > 0) {
    // Scaled into a 22 x 22 box keeping its proportions, centred in it.
    double f = std::min(22.0 / bw, 22.0 / bh);
    int w = std::max(1, static_cast<int>(bw * f)), h = std::max(1, static_cast<int>(bh * f));
    size_t i = static_cast<size_t>(nTab) - 1;
    // Tabs past the end of aTransparent draw transparent.
    bool transparent = i < aTransparent.size() ? aTransparent[i] : true;
    classes::PALBMPDRAW(dc, nTop + (22 - h) / 2, nLeft + (22 - w) / 2, b.hBitmap, b.hPalette, w, h, 0, transparent);
  }
  classes::PALBMPFREE(b);
}

void Kv95HTab::KvSay(HDC dc, int nTop, int nLeft, const std::string& cText, COLORREF nColour, bool lEmboss,
                     bool lTransparent, bool /*lUnderline*/) {
  // SaveDC and RestoreDC put back the font, colours and background mode changed below.
  int saved = gdi::SaveDC(dc);
  gdi::SetBkMode(dc, lTransparent ? gdi::TRANSPARENT : gdi::OPAQUE);
  // Places each character in a fixed 8.9-pixel cell instead of measuring it, and a double-byte
  // character takes two cells. The third cell starts at nLeft + 17 (2 * 8.9 truncated).
  auto draw = [&](int dx, int dy, bool colourPass, COLORREF passColour) {
    int cell = 0;
    bool hot = false;
    for (size_t k = 0; k < cText.size(); ++k) {
      unsigned char c = static_cast<unsigned char>(cText[k]);
      // An '&' is not drawn and marks the next character hot. "&&" therefore draws one '&' in the
      // hot-key font and colour.
      if (c == '&' && !hot) {
        hot = true;
        continue;
      }
      bool isHot = hot;
      hot = false;
      // A lead byte that ends the text is drawn alone.
      size_t n = ISHAN(c) && k + 1 < cText.size() ? 2 : 1;
      std::string ch = cText.substr(k, n);
      k += n - 1;
      gdi::SelectObject(dc, isHot && oUFont ? oUFont->hFont : (oFont ? oFont->hFont : gdi::HFONT{}));
      // The emboss passes draw every character, hot ones too, in their own pass colour.
      gdi::SetTextColor(dc, colourPass ? passColour : (isHot ? kHotKey : nColour));
      gdi::TextOut(dc, nLeft + dx + static_cast<int>(cell * kCell), nTop + dy, ch);
      cell += static_cast<int>(n);
    }
  };
  // Embossing draws the text twice, offset by one pixel (highlight down and right, face colour up
  // and left), before the normal pass. These passes are always transparent so they can overlap.
  if (lEmboss) {
    gdi::SetBkMode(dc, gdi::TRANSPARENT);
    draw(1, 1, true, gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT));
    draw(-1, -1, true, gdi::GetSysColor(gdi::COLOR_BTNFACE));
  }
  draw(0, 0, false, 0);
  gdi::RestoreDC(dc, saved);
}

void Kv95HTab::DrawOption(int nNew) {
  // Before the window exists, nOption is left unchanged.
  if (!hWnd) return;
  nOption = nNew;
  // The whole strip is painted again: the previous tab goes back into the row, the new one pops out.
  Refresh(false);
  win::UpdateWindow(hWnd);
}

void Kv95HTab::Select(int n) {
  // Reselecting the current tab, or asking for a number out of range, does nothing. The change
  // block runs only on a real change, after the repaint, and nOldOption keeps the tab that was
  // left.
  if (n == nOption || n < 1 || n > static_cast<int>(aPrompt.size())) return;
  nOldOption = nOption;
  DrawOption(n);
  ExcuteChange();
}

void Kv95HTab::ExcuteChange() {
  if (bChange) bChange(*this);
}

Reply Kv95HTab::LButtonDown(int nRow, int nCol, int nKeyFlags) {
  SetFocus();
  if (lStarted) Geometry();
  for (size_t i = 0; i < aArea.size(); ++i) {
    const auto& a = aArea[i];
    if (nRow >= a[0] && nRow <= a[2] && nCol >= a[1] && nCol <= a[3]) {
      Select(static_cast<int>(i) + 1);
      break;
    }
  }
  return classes::TControl::LButtonDown(nRow, nCol, nKeyFlags);
}

Reply Kv95HTab::LDblClick(int nRow, int nCol, int nKeyFlags) {
  if (bLDblClick) bLDblClick(nRow, nCol);
  return classes::TControl::LDblClick(nRow, nCol, nKeyFlags);
}

Reply Kv95HTab::KeyDown(int nKey, int nFlags) {
  if (lStarted) Geometry();
  // The arrows wrap around: Left on tab 1 goes to the last tab, and Right on the last goes to tab
  // 1. A letter is looked up among the hot keys; when two tabs share one, the later tab wins.
  int n = static_cast<int>(aPrompt.size()), next = 0;
  if (n == 0) return kNil;
  switch (nKey) {
    case win::VK_UP:
    case win::VK_LEFT:
      next = nOption <= 1 ? n : nOption - 1;
      break;
    case win::VK_DOWN:
    case win::VK_RIGHT:
      next = nOption >= n ? 1 : nOption + 1;
      break;
    default:
      for (const auto& hk : aHotKey)
        if (hk[0] == nKey) next = hk[1];
  }
  // A key that changes nothing answers kNil without calling the base KeyDown.
  if (next == 0 || next == nOption) return kNil;
  Select(next);
  return classes::TControl::KeyDown(nKey, nFlags);
}

Reply Kv95HTab::GetDlgCode(int) {
  // While the parent is not validating, its last key is reset, then set to Return when this strip
  // is active and Return is held down.
  if (PWindow p = Parent(); p && !p->lValidating) {
    p->nLastKey = 0;
    if (lActive && win::GetKeyState(win::VK_RETURN) < 0) p->nLastKey = win::VK_RETURN;
  }
  return Reply::Num(4);
}

void Kv95HTab::Destroy() {
  // The prompt font goes with the window (TWindow::Destroy); the hot-key font is the strip's own.
  if (oUFont) oUFont->End();
  oUFont.reset();
  classes::TControl::Destroy();
}

}  // namespace kv::controls
