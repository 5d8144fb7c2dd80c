// The print preview (see preview.h).
#include "results/preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/emf.h"
#include "platform/print/printers.h"
#include "platform/sys/cp949.h"
#include "platform/sys/ini.h"
#include "platform/sys/paths.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/menu.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "platform/xbase/strings.h"
#include "results/res_dialog.h"
#include "results/txt2txt.h"
#include "results/winexec.h"
#include "results/word_export.h"
#include "source/classes/font.h"

namespace kv::results {

namespace win = kv::win;
using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

namespace {

// The switches of every preview (preview.h).
struct TSwitches {
  // Defaults that hold until a setter at the end of the file swaps them: message bar, menu,
  // wallpaper and Korean texts on; topmost window, Word export, fax and Save as off. KVPREVIEW,
  // PreviewMenu and MakeToolBar read them when a preview opens, so a change there shows in the
  // next preview. lKorean is read again by every PvLang call.
  bool lMsgBar = true, lShowTop = false, lMenu = true, lWall = true, lWord = false, lFax = false, lKorean = true;
  bool lSaveAs = false;
  std::string cTitle;
  TFaxInfo oFax;
  TPreviewAction bEmail;
  // The zoom step a preview starts at when its job names none; 0 means no step. SETSTARTFACTOR
  // keeps it within 0..9.
  int nStartFactor = 0;
  // Called by Close after the preview's state has been freed, so it runs with no preview open.
  std::function<void()> bAfterClose;
};
// One set of switches shared by every preview, built on first use as a function-local static.
TSwitches& Sw() {
  static TSwitches s;
  return s;
}

// Puts value into slot and hands back what was there, so a caller can restore it later. For
// example, RSETMSGBAR(false) returns true the first time and false after that.
template <class T>
T Swap(T& slot, T value) {
  T old = std::move(slot);
  slot = std::move(value);
  return old;
}

// Korean texts need both the switch and a program language other than English; either one alone
// gives English.
bool PvKorean() { return Sw().lKorean && kv::common::NOW_LANG != kv::common::kLangEnglish; }
// Korean first here, while KV_GL takes English first; the arguments are swapped on the way
// through.
std::string PvLang(const std::string& cKorean, const std::string& cEnglish) { return KV_GL(cEnglish, cKorean); }

// The heights are in window pixels. LayoutOnce places the pages in the room between the tool bar
// and the message bar.
constexpr int kBarHeight = 34;  // the tool bar across the top
constexpr int kBtnSize = 26;    // its buttons
constexpr int kMsgHeight = 22;  // the message bar along the bottom

// A picture button of the tool bar.
struct TPvButton {
  // A handle of 0 means the window or tool tip was not made; the painting and SetZoomButton check
  // for that.
  HWND h{}, hTip{};
  int id = 0;
  std::string cPicture, cTip, cMsg;
  gdi::HBITMAP hBitmap{};
  bool lDown = false, lHover = false;
};

// The state of the one open preview. KVPREVIEW creates it with new and points P() at it, and Close
// clears P() and deletes it. Every window procedure reaches it through P() rather than through
// window data.
struct TPreview {
  HWND hWnd{}, hPage1{}, hPage2{}, hCombo{}, hLabel{}, hFactor{}, hMsgBar{};
  TPreviewSettings oIni;
  std::vector<TPvButton> aButtons;
  gdi::HBITMAP hWall{};
  gdi::HFONT hFont{};
  std::shared_ptr<kv::classes::TFont> oFont;  // keeps hFont when the kit made it
  bool lOwnFont = false;
  std::string cMsg;
  win::HMENU hMenu{};
  PPrinter oPrinter;
  int nPage = 1;
  // nZoom is the zoom step, 1 to 9, each step being 50 %. lZoomed says whether that step is drawn
  // at all; when it is off the whole page is drawn as step 1.
  int nZoom = 1, nLastZoom = 1;
  bool lZoomed = false, lTwo = false;
  int nCopies = 1;
  int nLeftMargin = 0, nTopMargin = 0;  // page pixels
  // A multiplier, so 1 is 100 %. It scales the metafile bounds both on screen (CALLBACK_Page) and
  // on paper (PrintDialog).
  double nRatio = 1;                    // size ratio of the pages
  // Each position runs from 0 to 20 times nZoom. LayoutOnce turns it into the page's offset inside
  // the view.
  int nScrollX = 0, nScrollY = 0;       // scroll positions (0 .. 20 x step)
  bool lScroll = false;
  // Each page as drawn, in the window's client pixels. A zoomed page can be larger than the window: its
  // control then covers only the part in view, and the page is drawn offset inside it.
  win::RECT aSheet[2]{};
  // lInLayout stops Layout from running inside itself. lLayoutAgain records that a nested call
  // asked for another pass.
  bool lInLayout = false, lLayoutAgain = false;
};
// Null while no preview is open. This is also how ISPREVIEW, GETPRNWND and PREVIEWSTATE find out
// whether a preview exists.
TPreview*& P() {
  static TPreview* p = nullptr;
  return p;
}

// The number of page files of the job; 0 when there is no preview or no printer, which makes
// GoPage beep for every move.
int Pages() { return P() && P()->oPrinter ? static_cast<int>(P()->oPrinter->aMeta.size()) : 0; }

// n counts from 1. A number out of range gives an empty name, and an empty name leaves a page
// control plain white; for example, PageFile(nPage + 1) on the last page.
std::string PageFile(int n) {
  if (!P() || n < 1 || n > Pages()) return "";
  return P()->oPrinter->aMeta[static_cast<std::size_t>(n - 1)];
}

// Paints window h: draw gets the paint context and the client rectangle between BeginPaint and EndPaint.
template <class Draw>
void PaintClient(HWND h, Draw&& draw) {
  // The client rectangle is read inside the paint bracket, so draw always gets the current size.
  win::PAINTSTRUCT ps;
  gdi::HDC dc = win::BeginPaint(h, ps);
  win::RECT rc;
  win::GetClientRect(h, rc);
  draw(dc, rc);
  win::EndPaint(h, ps);
}

// The printer page in its pixels.
win::SIZE PaperPixels() {
  // Without a printer context, a fixed page size in pixels stands in. Both sides are kept at 1 or
  // more so the aspect ratios worked out from them never divide by zero.
  if (!P() || !P()->oPrinter || !P()->oPrinter->hDC) return {2480, 3508};
  return {std::max(1, P()->oPrinter->nHorzRes()), std::max(1, P()->oPrinter->nVertRes())};
}

// The control's rectangle in its parent's client pixels.
win::RECT RectInParent(HWND h) {
  // Both corners go from screen pixels to the parent's client pixels, so the result can be
  // compared with aSheet.
  win::RECT r;
  win::GetWindowRect(h, r);
  win::POINT a{r.left, r.top}, b{r.right, r.bottom};
  win::ScreenToClient(win::GetParent(h), a);
  win::ScreenToClient(win::GetParent(h), b);
  return {a.x, a.y, b.x, b.y};
}

// Places page control n (0 or 1) over the part of the page rectangle `sheet` inside `view`.
void PlaceSheet(int n, const win::RECT& sheet, const win::RECT& view) {
  // The whole sheet is recorded so that CALLBACK_Page can shift its drawing. When no part of it is
  // in view, the control shrinks to one pixel at the view's corner instead of getting an empty
  // size.
  TPreview& p = *P();
  p.aSheet[n] = sheet;
  win::RECT shown = gdi::Intersect(sheet, view);
  if (shown.Empty()) shown = {view.left, view.top, view.left + 1, view.top + 1};
  win::MoveWindow(n == 0 ? p.hPage1 : p.hPage2, shown.left, shown.top, shown.Width(), shown.Height(), true);
}

// The page rectangles of the layout for the window's client size.
void LayoutOnce() {
  // One layout pass: the message bar, the size and place of the page (or pages), and the scroll
  // bars. It reads lZoomed, nZoom, lTwo and the scroll positions, and redraws the whole window.
  TPreview& p = *P();
  win::RECT rc;
  win::GetClientRect(p.hWnd, rc);
  const int msg = p.hMsgBar ? kMsgHeight : 0;
  if (p.hMsgBar) win::MoveWindow(p.hMsgBar, 0, rc.bottom - kMsgHeight, rc.right, kMsgHeight, true);
  const int bottom = rc.bottom - msg;  // the pages' room lies between the tool bar and the message bar
  const int w = rc.right, h = bottom - kBarHeight;
  const win::SIZE paper = PaperPixels();
  const double r = static_cast<double>(paper.cy) / paper.cx;
  // The whole page is 40 % of the client width, with its height taken from the paper's aspect. For
  // example, w = 1000 on 2480 x 3508 paper gives 400 x 565; with h = 500, the height is cut to 460
  // and the width becomes 325.
  int pw = static_cast<int>(0.4 * w), ph = static_cast<int>(pw * r);
  if (h - 40 < ph) {
    ph = std::max(10, h - 40);
    pw = static_cast<int>(ph / r);
  }
  // Zoomed, the width grows with the step and the height is no longer capped: at step 2 with w =
  // 1000 the page is 800 x 1131.
  if (p.lZoomed) {
    pw = static_cast<int>(0.4 * w * p.nZoom);
    ph = static_cast<int>(pw * r);
  }
  // A zoomed page starts 10 pixels under the tool bar. A whole page is centred in the room between
  // the bars, but never closer than 10 pixels to the tool bar.
  const int top = kBarHeight + (p.lZoomed ? 10 : std::max(10, h / 2 - ph / 2));
  // Two pages are shown only when two-page mode is on, nothing is zoomed and the job has at least
  // two pages.
  const bool two = p.lTwo && !p.lZoomed && Pages() > 1;
  // A zoomed page is seen with a margin of 10 pixels around it. Larger than that, it scrolls: the scroll
  // bars move where it is drawn inside its control, which stays in the room between the bars. A whole page
  // (or two) has nothing to scroll, so both ranges are empty and the bars give their room to the pages.
  const win::RECT view = p.lZoomed ? win::RECT{10, kBarHeight + 10, w - 10, bottom - 10} : win::RECT{0, kBarHeight, w, bottom};
  // How far the page is larger than the view on each axis. Only an axis with some excess gets a
  // scroll range, so a bar stays hidden on an axis that fits.
  const int overX = std::max(0, pw - view.Width()), overY = std::max(0, ph - view.Height());
  p.lScroll = p.lZoomed && (overX > 0 || overY > 0);
  // Setting a range of 0 hides a bar. Hiding or showing one resizes the client area, which is why
  // Layout runs more than one pass.
  const int range = 20 * p.nZoom;
  win::SetScrollRange(p.hWnd, win::SB_HORZ, 0, p.lScroll && overX > 0 ? range : 0, false);
  win::SetScrollRange(p.hWnd, win::SB_VERT, 0, p.lScroll && overY > 0 ? range : 0, false);
  // The thumbs show where the page is, however it got there (keys, a click on the page, a new step).
  win::SetScrollPos(p.hWnd, win::SB_HORZ, p.nScrollX, true);
  win::SetScrollPos(p.hWnd, win::SB_VERT, p.nScrollY, true);
  if (two) {
    // In two-page mode each page is centred on a quarter of the width: at the first quarter and at
    // three quarters.
    PlaceSheet(0, {w / 4 - pw / 2, top, w / 4 - pw / 2 + pw, top + ph}, view);
    PlaceSheet(1, {3 * w / 4 - pw / 2, top, 3 * w / 4 - pw / 2 + pw, top + ph}, view);
  } else {
    // Scrolled, the page moves left by its part of the excess. For example, overX = 400, range =
    // 40 and nScrollX = 10 give left = 10 - 100 = -90. Unscrolled, it is centred, 3 pixels to the
    // left of the middle.
    const int left = overX > 0 ? view.left - overX * p.nScrollX / range : w / 2 - pw / 2 - 3;
    const int y = overY > 0 ? view.top - overY * p.nScrollY / range : top;
    PlaceSheet(0, {left, y, left + pw, y + ph}, view);
  }
  // The second control is hidden unless two pages are shown, so its old contents do not remain on
  // screen in one-page mode.
  win::ShowWindow(p.hPage2, two ? win::SW_SHOW : win::SW_HIDE);
  win::InvalidateRect(p.hWnd, nullptr, true);
}

// Showing or hiding a scroll bar resizes the client area, which lays out again (WM_SIZE): the outer call
// repeats until the bars stand still.
void Layout() {
  // A call made while a layout is running (from the WM_SIZE a scroll bar causes) only asks for
  // another pass. The outer call runs at most three passes, so a bar that keeps toggling cannot
  // loop forever.
  TPreview& p = *P();
  if (p.lInLayout) {
    p.lLayoutAgain = true;
    return;
  }
  p.lInLayout = true;
  for (int pass = 0; pass < 3; ++pass) {
    p.lLayoutAgain = false;
    LayoutOnce();
    if (!p.lLayoutAgain) break;
  }
  p.lInLayout = false;
}

// ---- the tool bar, the message bar and the wallpaper ----

TPvButton* ButtonOf(HWND h) {
  // A linear search of the tool bar's buttons by handle; it gives null before the preview exists
  // or for an unknown window.
  if (!P()) return nullptr;
  for (TPvButton& b : P()->aButtons)
    if (b.h == h) return &b;
  return nullptr;
}

// Nothing is redrawn when the text is the same. Mouse moves call this for every movement, so
// without the check the bar would repaint all the time.
void SetMsg(const std::string& cText) {
  TPreview* p = P();
  if (!p || !p->hMsgBar || p->cMsg == cText) return;
  p->cMsg = cText;
  win::InvalidateRect(p->hMsgBar, nullptr, true);
}

// The message the bar shows when the mouse is over no button.
std::string DefaultMsg() { return PvLang("미리보기", "Preview"); }

// A tool-bar picture from the resources, its background (the top-left pixel's colour) in the button face.
gdi::HBITMAP LoadButtonPicture(const std::string& cName) {
  // A name the resources do not hold, or an image with no size, gives no bitmap. The button then
  // paints only its face and edge.
  gdi::HBITMAP res = win::LoadResBitmap(win::GetCurrentResources(), cName);
  if (!res) return {};
  gdi::Image img = gdi::GetBitmapImage(res);
  if (img.width <= 0 || img.height <= 0) return {};
  const std::uint32_t face = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  // The system colour keeps red in its low byte. This swaps the low and high bytes and keeps
  // green, so the face colour is in the same byte order as the image's pixel values it is written
  // over.
  const std::uint32_t faceRgb = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
  // Every pixel that exactly matches the top-left pixel's colour becomes the button face. Nearly
  // equal colours stay as they are.
  const std::uint32_t back = img.At(0, 0);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.At(x, y) == back) img.At(x, y) = faceRgb;
  return gdi::CreateBitmapFromImage(img);
}

// The background picture: a file when one of that name exists, else the resource of that name.
gdi::HBITMAP LoadWall(const std::string& cWall) {
  // An empty name means no wallpaper, and the window paints plain grey.
  if (cWall.empty()) return {};
  std::error_code ec;
  // The existence test uses the UTF-8 form of the name, while ReadBmpFile is given the name as it
  // came (CP949).
  if (std::filesystem::is_regular_file(kv::sys::Cp949ToUtf8(cWall), ec)) {
    gdi::Dib dib;
    // A file that exists but cannot be read as a BMP gives no wallpaper. It does not fall back to
    // a resource of the same name.
    if (gdi::ReadBmpFile(cWall, dib)) return gdi::CreateBitmapFromImage(dib.image);
    return {};
  }
  gdi::HBITMAP res = win::LoadResBitmap(win::GetCurrentResources(), cWall);
  return res ? gdi::CreateBitmapFromImage(gdi::GetBitmapImage(res)) : gdi::HBITMAP{};
}

// The memory context's original bitmap is selected back in before the context is deleted, so the
// bitmap is never deleted while it is still selected.
void DrawBitmap(gdi::HDC dc, gdi::HBITMAP bmp, int x, int y) {
  const win::SIZE sz = gdi::GetBitmapSize(bmp);
  gdi::HDC mem = gdi::CreateCompatibleDC(dc);
  gdi::HBITMAP old = gdi::SelectObject(mem, bmp);
  gdi::BitBlt(dc, x, y, sz.cx, sz.cy, mem, 0, 0, gdi::SRCCOPY);
  gdi::SelectObject(mem, old);
  gdi::DeleteDC(mem);
}

// The zoom button shows what a press does: zoom in, or back to the whole page.
void SetZoomButton() {
  // Called from every ShowPages. The picture and tip are changed only when the zoom state has
  // changed since the last call.
  TPreview& p = *P();
  for (TPvButton& b : p.aButtons) {
    if (b.id != kPvZoom) continue;
    const std::string pic = p.lZoomed ? "Unzoom" : "Zoom";
    // The picture already matches, so the bitmap is not loaded again and the button is not
    // repainted.
    if (b.cPicture == pic) return;
    b.cPicture = pic;
    if (b.hBitmap) gdi::DeleteObject(b.hBitmap);
    b.hBitmap = LoadButtonPicture(pic);
    b.cTip = p.lZoomed ? PvLang("줄여보기", "Page unzoom") : PvLang("확대보기", "Page zoom");
    b.cMsg = b.cTip;
    if (b.hTip) {
      win::TOOLINFO ti;
      ti.uFlags = win::TTF_IDISHWND;
      ti.hwnd = p.hWnd;
      // The tip was registered under the button's handle (TTF_IDISHWND), so it is updated under
      // that same id.
      ti.uId = win::ToWParam(b.h);
      ti.lpszText = b.cTip.c_str();
      win::SendMessage(b.hTip, win::TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    }
    win::InvalidateRect(b.h, nullptr, true);
  }
}

// A picture button: raised (flat ones only while the mouse is over them), sunk while held; the command
// goes to the preview when the button is let go over itself. The mouse over it shows its message.
LRESULT CALLBACK_Button(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Messages for a window that is not one of the tool bar's buttons go to the default procedure.
  TPvButton* b = ButtonOf(h);
  if (!b) return win::DefWindowProc(h, msg, w, l);
  switch (msg) {
    case win::WM_PAINT:
      PaintClient(h, [&](gdi::HDC dc, win::RECT rc) {
        gdi::FillRect(dc, rc, gdi::GetSysColorBrush(gdi::COLOR_BTNFACE));
        // NoBorderMenubar=1 in the settings gives flat buttons. They show a thin raised edge only
        // while hovered, and always show the sunk edge while pressed.
        const bool flat = P()->oIni.lNoBorderMenubar;
        if (b->lDown) gdi::DrawEdge(dc, rc, gdi::EDGE_SUNKEN, gdi::BF_RECT);
        else if (!flat) gdi::DrawEdge(dc, rc, gdi::EDGE_RAISED, gdi::BF_RECT);
        else if (b->lHover) gdi::DrawEdge(dc, rc, gdi::BDR_RAISEDINNER, gdi::BF_RECT);
        if (b->hBitmap) {
          const win::SIZE sz = gdi::GetBitmapSize(b->hBitmap);
          // A pressed picture shifts one pixel right and down, so it looks pushed in.
          const int shift = b->lDown ? 1 : 0;
          DrawBitmap(dc, b->hBitmap, (rc.right - sz.cx) / 2 + shift, (rc.bottom - sz.cy) / 2 + shift);
        }
      });
      return 0;
    case win::WM_LBUTTONDOWN:
      b->lDown = true;
      // Capturing the mouse makes the release come here even when it happens off the button.
      win::SetCapture(h);
      win::InvalidateRect(h, nullptr, true);
      return 0;
    case win::WM_MOUSEMOVE:
      SetMsg(b->cMsg);
      // Only one button is hovered at a time: the others lose their hover and repaint.
      if (!b->lHover) {
        for (TPvButton& o : P()->aButtons)
          if (o.lHover && o.h != h) o.lHover = false, win::InvalidateRect(o.h, nullptr, true);
        b->lHover = true;
        win::InvalidateRect(h, nullptr, true);
      }
      return 0;
    case win::WM_LBUTTONUP: {
      // A release with no press on this button (for example, a press that started elsewhere) does
      // nothing.
      if (!b->lDown) return 0;
      b->lDown = false;
      win::ReleaseCapture();
      win::InvalidateRect(h, nullptr, true);
      win::RECT rc;
      win::GetClientRect(h, rc);
      // The coordinates are signed 16-bit values. With the mouse captured, a release left of or
      // above the button gives negative numbers, which fail the test below, so no command is sent.
      const int x = static_cast<short>(l & 0xFFFF), y = static_cast<short>((l >> 16) & 0xFFFF);
      // Posted: Exit ends the window this button lives in.
      if (x >= 0 && y >= 0 && x < rc.right && y < rc.bottom)
        win::PostMessage(P()->hWnd, win::WM_COMMAND, static_cast<WPARAM>(b->id), win::ToLParam(h));
      return 0;
    }
    default:
      return win::DefWindowProc(h, msg, w, l);
  }
}

// The message bar: one sunken field across the bottom with the message.
LRESULT CALLBACK_MsgBar(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Only painting is handled here; every other message, and any message while no preview exists,
  // goes to the default procedure.
  if (msg != win::WM_PAINT || !P()) return win::DefWindowProc(h, msg, w, l);
  PaintClient(h, [](gdi::HDC dc, win::RECT rc) {
    gdi::FillRect(dc, rc, gdi::GetSysColorBrush(gdi::COLOR_BTNFACE));
    // The sunk field is inset 2 pixels, leaving a strip of button face around it.
    win::RECT field{2, 2, rc.right - 2, rc.bottom - 1};
    gdi::DrawEdge(dc, field, gdi::BDR_SUNKENOUTER, gdi::BF_RECT);
    gdi::HGDIOBJ old = gdi::SelectObject(dc, gdi::HGDIOBJ(P()->hFont));
    gdi::SetBkMode(dc, gdi::TRANSPARENT);
    gdi::SetTextColor(dc, gdi::GetSysColor(gdi::COLOR_BTNTEXT));
    win::RECT text{field.left + 6, field.top, field.right - 4, field.bottom};
    gdi::DrawText(dc, P()->cMsg, text, gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
    gdi::SelectObject(dc, old);
  });
  return 0;
}

// Brings every display of the preview up to date with its state: page controls, page label, zoom
// box, menu checks, zoom button, layout.
void ShowPages() {
  TPreview& p = *P();
  // A page control's window text is the name of its page file. CALLBACK_Page reads it back to know
  // what to play, and repaints on WM_SETTEXT.
  win::SetWindowText(p.hPage1, PageFile(p.nPage));
  win::SetWindowText(p.hPage2, PageFile(p.nPage + 1));
  char label[64];
  // For example, "3 / 12" on the third of twelve pages.
  std::snprintf(label, sizeof label, "%d / %d", p.nPage, Pages());
  win::SetWindowText(p.hLabel, kv::common::SETLANG("쪽 번호", "Page number: ") + " " + label);
  // The box and the menu say the zoom the page is drawn at: the whole page is the 50 % step.
  const int drawn = p.lZoomed ? p.nZoom : 1;
  // The combo box lists steps from 50 %, so step 1 (the whole page) is index 0.
  win::SendMessage(p.hCombo, win::CB_SETCURSEL, static_cast<WPARAM>(drawn - 1));
  for (int k = 1; k <= 9; ++k)
    win::CheckMenuItem(p.hMenu, static_cast<UINT>(kPvFactor1 + k - 1), k == drawn ? win::MF_CHECKED : win::MF_UNCHECKED);
  // Zoom can be chosen only while unzoomed, and Normal only while zoomed.
  win::EnableMenuItem(p.hMenu, kPvZoom, p.lZoomed ? win::MF_GRAYED : win::MF_ENABLED);
  win::EnableMenuItem(p.hMenu, kPvNormal, p.lZoomed ? win::MF_ENABLED : win::MF_GRAYED);
  SetZoomButton();
  Layout();
  win::InvalidateRect(p.hPage1, nullptr, true);
  win::InvalidateRect(p.hPage2, nullptr, true);
}

void GoPage(int nCmd) {
  TPreview& p = *P();
  // In two-page mode the pair on the last two pages is as far as it goes.
  const int last = p.lTwo ? std::max(1, Pages() - 1) : Pages();
  int to = p.nPage;
  if (nCmd == kPvFirst) to = 1;
  if (nCmd == kPvPrev) to = p.nPage - 1;
  if (nCmd == kPvNext) to = p.nPage + 1;
  if (nCmd == kPvLast) to = last;
  // A target off either end, or the page already shown, beeps and changes nothing.
  if (to < 1 || to > last || to == p.nPage) {
    win::MessageBeep(0);
    return;
  }
  p.nPage = to;
  ShowPages();
}

// Sets the zoom on or off and, with nStep > 0, the step. It always returns the scroll to the
// page's top-left corner and redraws.
void SetZoom(bool lOn, int nStep = 0) {
  TPreview& p = *P();
  if (nStep > 0) p.nZoom = nStep;
  // Turning zoom on from the whole page at step 1 would draw nothing larger, so it goes to step 2
  // (100 %).
  if (lOn && !p.lZoomed && p.nZoom == 1) p.nZoom = 2;  // from the 50 % whole page
  p.lZoomed = lOn;
  // Zoom and two pages exclude each other; LayoutOnce also never shows two pages while zoomed.
  if (lOn) p.lTwo = false;
  p.nScrollX = p.nScrollY = 0;
  ShowPages();
}

void PageSetup() {
  TPreview& p = *P();
  auto d = TResDialog::Make("PRINT_SET");
  d->aTexts = {{0, PvLang("출력 설정", "Page Setup")}};
  if (!PvKorean()) {
    d->aTexts.insert(d->aTexts.end(), {{201, "Top margin:"}, {202, "Pixel"}, {203, "Left margin:"}, {204, "Pixel"},
                                       {205, "Proportion:"}, {1, "&OK"}, {2, "&Cancel"}});
  }
  // The dialog opens with the current margins in printer pixels and the proportion as a
  // percentage, each with one decimal.
  d->bFill = [&p](TResDialog& dlg) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(p.nTopMargin));
    dlg.SetText(103, buf);
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(p.nLeftMargin));
    dlg.SetText(104, buf);
    std::snprintf(buf, sizeof buf, "%.1f", p.nRatio * 100);
    dlg.SetText(105, buf);
  };
  // These keep their defaults unless OK is pressed, and the dialog's result decides whether they
  // are used.
  double top = 0, left = 0, ratio = 100;
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (id != 1 || code != 0) return false;
    top = std::atof(dlg.Text(103).c_str());
    left = std::atof(dlg.Text(104).c_str());
    // A proportion below 1 % is raised to 1 %, so the fitting below never works with zero or a
    // negative size.
    ratio = std::max(1.0, std::atof(dlg.Text(105).c_str()));
    dlg.End(1);
    return true;
  };
  if (d->Run() != 1) return;
  // A proportion that carries the pages past the paper says how much would be cut, and offers to fit.
  const win::SIZE paper = PaperPixels();
  // The widest right edge and the lowest bottom of all pages at 100 %. Their offsets are included
  // because METASIZE gives rectangles, not sizes.
  int wide = 0, high = 0;  // the pages' extent at 100 %, their offsets included
  for (int n = 1; n <= Pages(); ++n) {
    const gdi::RECT r = METASIZE(PageFile(n), 1);
    wide = std::max(wide, r.right), high = std::max(high, r.bottom);
  }
  // For example, wide = 2400 at ratio 110 with no margin gives w = 2640 on paper 2480 wide. The
  // cut is ceil(160 x 100 / 2640) = 7 %, and the fit is floor(103.33 x 10) / 10 = 103.3 %.
  const double w = wide * ratio / 100 + left, h = high * ratio / 100 + top;
  if (wide > 0 && high > 0 && (w > paper.cx || h > paper.cy)) {
    const int cutX = static_cast<int>(std::ceil(std::max(0.0, w - paper.cx) * 100 / (wide * ratio / 100)));
    const int cutY = static_cast<int>(std::ceil(std::max(0.0, h - paper.cy) * 100 / (high * ratio / 100)));
    const double fit = std::floor(std::min((paper.cx - left) * 100.0 / wide, (paper.cy - top) * 100.0 / high) * 10) / 10;
    char text[512];
    std::snprintf(text, sizeof text,
                  kv::common::SETLANG("비율 %.1f%%에서는 쪽이 용지를 넘어 오른쪽 %d%%와 아래쪽 %d%%가 잘립니다.\n"
                                     "용지에 맞게 %.1f%%로 줄이시겠습니까?",
                                     "At %.1f %% the pages run past the paper: the right %d %% and the bottom %d %% of "
                                     "them would be cut.\nFit them to the paper at %.1f %%?").c_str(),
                  ratio, cutX, cutY, fit);
    const int a = win::MessageBox(p.hWnd, text, kv::common::SETLANG("출력 설정", "Page Setup"),
                                  win::MB_YESNOCANCEL | win::MB_ICONQUESTION);
    // Cancel keeps all the old settings. No keeps the entered proportion even though it runs past
    // the paper. Yes takes the fitted value, when that is above 0.
    if (a == win::IDCANCEL) return;
    if (a == win::IDYES && fit > 0) ratio = fit;
  }
  // The margins are cut to whole pixels, and two-page mode ends after a setup.
  p.nTopMargin = static_cast<int>(top);
  p.nLeftMargin = static_cast<int>(left);
  p.nRatio = ratio / 100;
  p.lTwo = false;
  ShowPages();
}

// The print dialog: mode 1 is all pages, 2 is the current page, 3 is a range from/to. The copies
// entered are remembered for the next time the dialog opens.
void PrintDialog() {
  TPreview& p = *P();
  auto d = TResDialog::Make("PRINT");
  d->aTexts = {{0, PvLang("출력중", "Printing")}};
  if (!PvKorean()) {
    d->aTexts.insert(d->aTexts.end(), {{601, "Print range"}, {301, "All pages"}, {302, "Current page"},
                                       {303, "Pages"}, {602, "to"}, {603, "Copies"}, {1, "&Print"}, {2, "&Cancel"}});
  }
  int mode = 1, from = 1, to = Pages(), copies = p.nCopies;
  d->bFill = [&](TResDialog& dlg) {
    dlg.Check(301, true);
    dlg.SetText(401, "1");
    dlg.SetText(402, std::to_string(Pages()));
    dlg.SetText(501, std::to_string(p.nCopies));
    dlg.Enable(401, false);
    dlg.Enable(402, false);
  };
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    // Choosing a range button only switches the from/to fields on or off. Returning false leaves
    // the click to the dialog's own handling.
    if ((id == 301 || id == 302 || id == 303) && code == 0) {
      dlg.Enable(401, id == 303);
      dlg.Enable(402, id == 303);
      return false;
    }
    if (id != 1 || code != 0) return false;
    mode = dlg.Checked(303) ? 3 : dlg.Checked(302) ? 2 : 1;
    from = std::atoi(dlg.Text(401).c_str());
    to = std::atoi(dlg.Text(402).c_str());
    copies = std::atoi(dlg.Text(501).c_str());
    // A bad range, or fewer than one copy, keeps the dialog open with a beep and puts the focus on
    // the field at fault.
    if (mode == 3 && (from < 1 || from > Pages() || to < from || to > Pages())) {
      win::MessageBeep(0);
      win::SetFocus(dlg.Item(from < 1 || from > Pages() ? 401 : 402));
      return true;
    }
    if (copies < 1) {
      win::MessageBeep(0);
      win::SetFocus(dlg.Item(501));
      return true;
    }
    dlg.End(1);
    return true;
  };
  if (d->Run() != 1) return;
  p.nCopies = copies;
  // The current page is printed as a range of one page.
  if (mode == 2) from = to = p.nPage, mode = 3;
  // Each page at its own place with this preview's margins and proportion.
  const double ratio = p.nRatio;
  const int left = p.nLeftMargin, top = p.nTopMargin;
  // The placement is captured by value, so the print pass uses the settings as they were when
  // Print was pressed: each page's size at the proportion, moved by the margins.
  p.oPrinter->PrintPass(mode, from, to, copies, [ratio, left, top](const std::string& f) {
    gdi::RECT r = METASIZE(f, ratio);
    return gdi::RECT{r.left + left, r.top + top, r.right + left, r.bottom + top};
  });
}

// P() is cleared before the printer job ends and the state is deleted, so any handler run during
// the cleanup sees no preview. After that, the after-close action runs.
void Close() {
  TPreview* p = P();
  if (!p) return;
  P() = nullptr;
  if (p->oPrinter) p->oPrinter->End(true);
  for (TPvButton& b : p->aButtons)
    if (b.hBitmap) gdi::DeleteObject(b.hBitmap);
  if (p->hWall) gdi::DeleteObject(p->hWall);
  // Only a font made here is deleted; one from the font kit is kept by oFont.
  if (p->lOwnFont && p->hFont) gdi::DeleteObject(p->hFont);
  delete p;
  if (Sw().bAfterClose) {
    // A copy is called, so the action may replace itself through SETPRVVALID while it runs.
    const std::function<void()> after = Sw().bAfterClose;
    after();
  }
}

// The Word export: the pages as a .docx where the user chooses, named after the job to start with.
void WordExport() {
  TPreview& p = *P();
  // The job's name, with characters a file name cannot hold turned into underscores, becomes the
  // suggested name.
  std::string name = p.oPrinter->cDocument;
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?') c = '_';
  std::string file = CGETFILE("Word (*.docx) |*.docx|" + PvLang("모든 파일", "All files") + " (*.*) |*.*",
                              PvLang("워드문서로 내보내기", "Export to Microsoft Word"), kv::common::NOW_DRIVE, true,
                              name + ".docx");
  if (file.empty()) return;
  // ".docx" is added only when the chosen name has no extension at all.
  if (std::filesystem::path(kv::sys::Cp949ToUtf8(file)).extension().empty()) file += ".docx";
  std::string why;
  // On failure WORDEXPORT fills why, and the message box shows that text instead of the saved
  // file's name.
  const bool ok = WORDEXPORT(*p.oPrinter, file, why);
  win::MessageBox(p.hWnd, ok ? PvLang("워드 문서로 저장했습니다: ", "The pages were saved as a Word document: ") + file : why,
                  PvLang("워드문서로 내보내기", "Export to Microsoft Word"),
                  win::MB_OK | (ok ? win::MB_ICONINFORMATION : win::MB_ICONEXCLAMATION));
}

// The pages saved where the user says: as metafiles, one per page named file name + page number + ".emf",
// or as one Word document file name + ".docx". The dialog starts with the job's name in the current folder
// and the format KVPRINT.INI's DefaultFormat names ("2": Word, else EMF).
void SaveToFile() {
  // The save dialog shows the job's name, the current drive and the default format. It checks the
  // name, then writes either one Word file or one metafile per page, asking before it overwrites.
  TPreview& p = *P();
  std::string name = p.oPrinter->cDocument;
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') c = '_';
  auto d = TResDialog::Make("SAVETOFILE");
  d->aTexts = {{0, PvLang("다른이름으로 저장", "Save as")}};
  if (!PvKorean()) {
    d->aTexts.insert(d->aTexts.end(), {{201, "File name:"}, {202, "Folder:"}, {103, "&Browse..."}, {203, "Format:"},
                                       {104, "EMF (a file per page)"}, {105, "Word document"}, {1, "&Save"},
                                       {2, "&Cancel"}});
  }
  // Any DefaultFormat other than exactly "2", the empty one included, starts the dialog on EMF.
  const bool word = p.oIni.cDefaultFormat == "2";
  d->bFill = [&](TResDialog& dlg) {
    dlg.SetText(101, name);
    dlg.SetText(102, kv::common::NOW_DRIVE);
    dlg.Check(word ? 105 : 104, true);
  };
  std::string folder, file;
  bool asWord = word;
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (code != 0) return false;
    // Browse only fills the folder and name fields from the chosen path (the extension is
    // dropped); the dialog stays open.
    if (id == 103) {
      // The folder (and a name) through the file chooser.
      const std::string chosen = CGETFILE(PvLang("모든 파일", "All files") + " (*.*) |*.*", PvLang("다른이름으로 저장", "Save as"),
                                          dlg.Text(102), true, dlg.Text(101));
      if (!chosen.empty()) {
        const std::filesystem::path c(kv::sys::NativeName(chosen));
        dlg.SetText(102, kv::sys::SystemName(c.parent_path().string()));
        dlg.SetText(101, kv::sys::SystemName(c.stem().string()));
      }
      return true;
    }
    if (id != 1) return false;
    file = kv::xbase::ALLTRIM(dlg.Text(101));
    folder = kv::xbase::ALLTRIM(dlg.Text(102));
    asWord = dlg.Checked(105);
    // An empty name, or one holding a path separator or wildcard, beeps and keeps the dialog open.
    if (file.empty() || file.find_first_of("/\\*?") != std::string::npos) {
      win::MessageBeep(0);
      return true;
    }
    dlg.End(1);
    return true;
  };
  if (d->Run() != 1) return;
  std::error_code ec;
  // An empty folder means the current one ("."). The file names are then used without a folder.
  if (!std::filesystem::is_directory(kv::sys::NativeName(folder.empty() ? "." : folder), ec)) {
    win::MessageBox(p.hWnd, PvLang("폴더가 없습니다: ", "The folder does not exist: ") + folder,
                    PvLang("다른이름으로 저장", "Save as"), win::MB_OK | win::MB_ICONEXCLAMATION);
    return;
  }
  const std::string base = folder.empty() ? file : kv::sys::JoinPath(folder, file);
  std::vector<std::string> targets;
  // Metafiles get the page number after the name: with base "rep" and 3 pages, the files are
  // rep1.emf, rep2.emf and rep3.emf.
  if (asWord) targets.push_back(base + ".docx");
  else
    for (int n = 1; n <= Pages(); ++n) targets.push_back(base + std::to_string(n) + ".emf");
  const bool any = std::any_of(targets.begin(), targets.end(),
                               [](const std::string& t) { return std::filesystem::exists(kv::sys::NativeName(t)); });
  // One existing target is enough to ask, and No is the default button. Any answer other than Yes
  // saves nothing.
  if (any && win::MessageBox(p.hWnd,
                             (targets.size() == 1 ? targets[0] : base + "*.emf") + PvLang(" 이미 존재합니다.", " already exists!") +
                                 "\r\n" + PvLang("겹쳐 쓰시겠습니까?", "Overwrite?"),
                             PvLang("다른이름으로 저장", "Save as"), win::MB_YESNO | win::MB_DEFBUTTON2 | win::MB_ICONQUESTION) !=
                 win::IDYES)
    return;
  std::string why;
  bool ok = true;
  if (asWord) {
    ok = WORDEXPORT(*p.oPrinter, targets[0], why);
  } else {
    // The loop stops at the first page that cannot be opened or copied. Pages written before it
    // stay, and why names the file that failed.
    for (int n = 1; ok && n <= Pages(); ++n) {
      const gdi::HENHMETAFILE h = OPENPAGE(PageFile(n));
      ok = h && gdi::CopyEnhMetaFile(h, targets[static_cast<std::size_t>(n - 1)]);
      if (h) gdi::DeleteEnhMetaFile(h);
      if (!ok) why = PvLang("파일을 쓸 수 없습니다: ", "The file cannot be written: ") + targets[static_cast<std::size_t>(n - 1)];
    }
  }
  // Several files are reported as the first path and the last file's base name, for example
  // "C:\out\rep1.emf .. rep3.emf".
  const std::string saved = targets.size() == 1 ? targets[0] : targets.front() + " .. " + kv::sys::BaseName(targets.back());
  win::MessageBox(p.hWnd, ok ? PvLang("저장했습니다: ", "Saved: ") + saved : why, PvLang("다른이름으로 저장", "Save as"),
                  win::MB_OK | (ok ? win::MB_ICONINFORMATION : win::MB_ICONEXCLAMATION));
}

// No fax service exists here: the user is told so, with the recipient, and nothing is sent.
void SendFax() {
  // The recipient reads "Name (Number)". Either part may be missing, and with neither the
  // recipient line is left out.
  const TFaxInfo& f = Sw().oFax;
  std::string to = f.cName;
  if (!f.cNumber.empty()) to += (to.empty() ? "" : " ") + std::string("(") + f.cNumber + ")";
  std::string text = PvLang("팩스를 보낼 수 없습니다: 이 시스템에는 팩스 서비스(팩스 모뎀과 그 프로그램)가 설치되어 있지 않습니다.",
                            "The fax cannot be sent: no fax service (a fax modem and its program) is installed on this system.");
  if (!to.empty()) text += "\r\n" + PvLang("받는 곳: ", "Recipient: ") + to;
  text += "\r\n" + PvLang("쪽을 PDF로 인쇄하거나 Email로 보내십시오.", "Print the pages to PDF or send them by e-mail instead.");
  win::MessageBox(P()->hWnd, text, PvLang("팩스보내기", "Send to Fax"), win::MB_OK | win::MB_ICONINFORMATION);
}

LRESULT CALLBACK_Preview(HWND h, UINT msg, WPARAM w, LPARAM l);
void Command(int id, int code);

// Keys of the preview window. Escape closes it, Enter opens the print dialog, F5 to F8 move the
// page, and the remaining keys either change pages or scroll a zoomed page.
void Key(int vk) {
  TPreview& p = *P();
  if (vk == win::VK_ESCAPE) {
    win::DestroyWindow(p.hWnd);
    return;
  }
  if (vk == win::VK_RETURN) {
    PrintDialog();
    return;
  }
  // The keys the Page menu's "Move to" items show beside them.
  const int moves[] = {kPvLeft, kPvRight, kPvUp, kPvDown};
  // F5, F6, F7 and F8 index the array in order, giving left, right, up and down, the same commands
  // as the menu's Move to items.
  if (vk >= win::VK_F5 && vk <= win::VK_F8) {
    Command(moves[vk - win::VK_F5], 0);
    return;
  }
  // With nothing to scroll, Home, End, Page Up and Page Down move between pages, and the arrow
  // keys do nothing.
  if (!p.lScroll) {
    if (vk == win::VK_HOME) GoPage(kPvFirst);
    if (vk == win::VK_END) GoPage(kPvLast);
    if (vk == win::VK_PRIOR) GoPage(kPvPrev);
    if (vk == win::VK_NEXT) GoPage(kPvNext);
    return;
  }
  // Arrows move one step and Page Up/Down five, all kept within 0..range. Home goes to the
  // top-left corner, End to 80 % on both axes: at step 2 (range 40), that is 32.
  const int range = 20 * p.nZoom;
  if (vk == win::VK_UP) p.nScrollY = std::max(0, p.nScrollY - 1);
  if (vk == win::VK_DOWN) p.nScrollY = std::min(range, p.nScrollY + 1);
  if (vk == win::VK_PRIOR) p.nScrollY = std::max(0, p.nScrollY - 5);
  if (vk == win::VK_NEXT) p.nScrollY = std::min(range, p.nScrollY + 5);
  if (vk == win::VK_LEFT) p.nScrollX = std::max(0, p.nScrollX - 1);
  if (vk == win::VK_RIGHT) p.nScrollX = std::min(range, p.nScrollX + 1);
  if (vk == win::VK_HOME) p.nScrollX = p.nScrollY = 0;
  if (vk == win::VK_END) p.nScrollX = p.nScrollY = static_cast<int>(0.8 * range);
  Layout();
}

void Command(int id, int code) {
  TPreview& p = *P();
  switch (id) {
    case kPvFirst: case kPvPrev: case kPvNext: case kPvLast: GoPage(id); break;
    // The zoom command toggles: it zooms in from the whole page and goes back from a zoomed one.
    case kPvZoom: SetZoom(!p.lZoomed); break;
    case kPvNormal: SetZoom(false); break;
    case kPvTwo:
      if (Pages() < 2) {
        win::MessageBeep(0);
        break;
      }
      p.lTwo = !p.lTwo;
      // Turning two pages on leaves zoom and keeps the pair inside the job: on page 5 of 5 the
      // view goes to page 4, showing 4 and 5.
      if (p.lTwo) p.lZoomed = false, p.nPage = std::min(p.nPage, Pages() - 1);
      ShowPages();
      break;
    case kPvOne: p.lTwo = false; ShowPages(); break;
    case kPvSetup: PageSetup(); break;
    // The proportion moves in steps of 2 %, never going below 2 %.
    case kPvReduce: p.nRatio = std::max(0.02, p.nRatio - 0.02); ShowPages(); break;
    case kPvEnlarge: p.nRatio += 0.02; ShowPages(); break;
    // The margins move one printer pixel per command, and may go negative.
    case kPvLeft: --p.nLeftMargin; ShowPages(); break;
    case kPvRight: ++p.nLeftMargin; ShowPages(); break;
    case kPvUp: --p.nTopMargin; ShowPages(); break;
    case kPvDown: ++p.nTopMargin; ShowPages(); break;
    case kPvPrint: PrintDialog(); break;
    case kPvWord: WordExport(); break;
    case kPvSaveAs: SaveToFile(); break;
    case kPvFax: SendFax(); break;
    case kPvEmail:
      if (Sw().bEmail) {
        // The e-mail action is called on a copy, so it may replace itself through SETEMAILBLOCK
        // while it runs.
        const TPreviewAction mail = Sw().bEmail;
        mail(p.oPrinter);
      }
      break;
    case kPvExit: win::DestroyWindow(p.hWnd); break;
    case kPvCombo:
      if (code == win::CBN_SELCHANGE) {
        const int step = static_cast<int>(win::SendMessage(p.hCombo, win::CB_GETCURSEL)) + 1;
        // The box's index plus one is the step, so choosing 50 % (index 0) goes back to the whole
        // page.
        SetZoom(step > 1, step);
      }
      break;
    default:
      // The nine zoom-factor menu items follow kPvFactor1 in order, so the item's offset plus one
      // is the step.
      if (id >= kPvFactor1 && id < kPvFactor1 + 9) SetZoom(id > kPvFactor1, id - kPvFactor1 + 1);
      break;
  }
  // The focus goes back to the preview so its keys keep working. Exit has already closed it by now
  // (P() is null), and the combo box keeps its own focus while it is in use.
  if (P() && id != kPvCombo) win::SetFocus(P()->hWnd);
}

// P() is set before the window is created but hWnd only after that, so messages sent during
// creation go to the default procedure.
LRESULT CALLBACK_Preview(HWND h, UINT msg, WPARAM w, LPARAM l) {
  TPreview* p = P();
  if (!p || p->hWnd != h) return win::DefWindowProc(h, msg, w, l);
  switch (msg) {
    case win::WM_SIZE:
      Layout();
      return 0;
    case win::WM_COMMAND:
      Command(static_cast<int>(w & 0xFFFF), static_cast<int>((w >> 16) & 0xFFFF));
      return 0;
    case win::WM_KEYDOWN:
      Key(static_cast<int>(w));
      return 0;
    case win::WM_HSCROLL:
    case win::WM_VSCROLL: {
      // One handler for both bars: pos refers to the scroll position of the bar that sent the
      // message.
      int& pos = msg == win::WM_HSCROLL ? p->nScrollX : p->nScrollY;
      const int range = 20 * p->nZoom, code = static_cast<int>(w & 0xFFFF);
      if (code == win::SB_LINEUP) pos = std::max(0, pos - 1);
      if (code == win::SB_LINEDOWN) pos = std::min(range, pos + 1);
      if (code == win::SB_PAGEUP) pos = std::max(0, pos - 5);
      if (code == win::SB_PAGEDOWN) pos = std::min(range, pos + 5);
      // Dragging the thumb sets the position directly from the message. The range set in
      // LayoutOnce keeps it within 0..20 x nZoom.
      if (code == win::SB_THUMBPOSITION || code == win::SB_THUMBTRACK) pos = static_cast<int>((w >> 16) & 0xFFFF);
      Layout();
      return 0;
    }
    case win::WM_PAINT:
      PaintClient(h, [&](gdi::HDC dc, win::RECT rc) {
        const int bottom = rc.bottom - (p->hMsgBar ? kMsgHeight : 0);
        if (p->hWall) {
          // The background picture tiled from the corner under the tool bar.
          const win::SIZE sz = gdi::GetBitmapSize(p->hWall);
          // The clip keeps the tiles off the tool bar and the message bar; the saved context
          // removes the clip again.
          const int saved = gdi::SaveDC(dc);
          gdi::IntersectClipRect(dc, 0, kBarHeight, rc.right, bottom);
          for (int y = kBarHeight; sz.cy > 0 && y < bottom; y += sz.cy)
            for (int x = 0; sz.cx > 0 && x < rc.right; x += sz.cx) DrawBitmap(dc, p->hWall, x, y);
          gdi::RestoreDC(dc, saved);
        } else {
          gdi::HBRUSH grey = gdi::CreateSolidBrush(gdi::RGB(128, 128, 128));
          gdi::FillRect(dc, gdi::RECT{0, kBarHeight, rc.right, bottom}, grey);
          gdi::DeleteObject(grey);
        }
        // A 5-pixel shadow along the bottom and the right of each page shown, where those edges are in view.
        gdi::HBRUSH dark = gdi::CreateSolidBrush(gdi::RGB(40, 40, 40));
        for (int n = 0; n < 2; ++n) {
          const HWND page = n == 0 ? p->hPage1 : p->hPage2;
          if (!win::IsWindowVisible(page)) continue;
          const win::RECT shown = RectInParent(page), sheet = p->aSheet[n];
          // A shadow is drawn only along an edge the control really ends at. A zoomed page cut off
          // by the view gets none on that side.
          const bool right = sheet.right <= shown.right, low = sheet.bottom <= shown.bottom;
          const int from = std::max(shown.left, sheet.left + 5), upFrom = std::max(shown.top, sheet.top + 5);
          if (low) gdi::FillRect(dc, gdi::RECT{from, shown.bottom, shown.right + (right ? 5 : 0), shown.bottom + 5}, dark);
          if (right) gdi::FillRect(dc, gdi::RECT{shown.right, upFrom, shown.right + 5, shown.bottom + (low ? 5 : 0)}, dark);
        }
        gdi::DeleteObject(dark);
      });
      return 0;
    case win::WM_MOUSEMOVE:
      // The mouse over the background gives back the default message and ends any button's hover.
      SetMsg(DefaultMsg());
      for (TPvButton& b : p->aButtons)
        if (b.lHover) b.lHover = false, win::InvalidateRect(b.h, nullptr, true);
      return 0;
    case win::WM_DESTROY:
      Close();
      return 0;
    default: {
      // The menu bar: a click on it, Alt, F10 and Alt+letter open its menus.
      LRESULT r = 0;
      // Menu keys and clicks that DefMenuMessage handles return its result; everything else goes
      // to the default procedure.
      if (win::DefMenuMessage(h, msg, w, l, r)) return r;
      return win::DefWindowProc(h, msg, w, l);
    }
  }
}

// The page view control: white paper, the page file played scaled to the control, with the preview's size
// ratio and margins.
LRESULT CALLBACK_Page(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case win::WM_PAINT:
      PaintClient(h, [&](gdi::HDC dc, win::RECT rc) {
        gdi::FillRect(dc, gdi::RECT{0, 0, rc.right, rc.bottom}, gdi::HBRUSH(gdi::GetStockObject(gdi::WHITE_BRUSH)));
        // The page file is whatever ShowPages put into this control's text; an empty text leaves
        // the paper white.
        const std::string file = win::GetWindowText(h);
        if (!file.empty() && P()) {
          if (gdi::HENHMETAFILE mf = OPENPAGE(file)) {
            gdi::ENHMETAHEADER hd;
            gdi::GetEnhMetaFileHeader(mf, hd);
            // The whole page's paper in this control's client pixels (inside the border): the control shows
            // the part of it in view, so a scrolled page starts above or left of the control.
            const win::RECT shown = RectInParent(h), sheet = P()->aSheet[h == P()->hPage2 ? 1 : 0];
            // Where the whole sheet starts relative to this control. The values are negative when
            // the page is scrolled past the control's top or left.
            const int ox = sheet.left - shown.left, oy = sheet.top - shown.top;
            // The 2 pixels taken off are the control's border. Each size stays at least 1, so the
            // scale factors are never 0.
            const int cx = std::max(1, sheet.Width() - 2), cy = std::max(1, sheet.Height() - 2);
            const win::SIZE paper = PaperPixels();
            // Printer pixels to control pixels. For example, a sheet 802 wide on paper 2480 wide
            // gives cx = 800 and sx = 0.32; a page left edge of 100 at ratio 1 with no margin
            // lands 32 pixels in.
            const double sx = static_cast<double>(cx) / paper.cx, sy = static_cast<double>(cy) / paper.cy;
            const double r = P()->nRatio;
            const int ml = P()->nLeftMargin, mt = P()->nTopMargin;
            gdi::RECT t{ox + static_cast<int>((hd.bounds.left * r + ml) * sx), oy + static_cast<int>((hd.bounds.top * r + mt) * sy),
                        ox + static_cast<int>((hd.bounds.right * r + ml) * sx), oy + static_cast<int>((hd.bounds.bottom * r + mt) * sy)};
            // A header with right < left is taken as an empty page, and nothing is played.
            if (hd.bounds.right >= hd.bounds.left) gdi::PlayEnhMetaFile(dc, mf, t);
            gdi::DeleteEnhMetaFile(mf);
          }
        }
      });
      return 0;
    // A new file name repaints the control. ShowPages relies on this when it only sets the text.
    case win::WM_SETTEXT: {
      const LRESULT r = win::DefWindowProc(h, msg, w, l);
      win::InvalidateRect(h, nullptr, true);
      return r;
    }
    case win::WM_MOUSEMOVE:
      // Mouse moves over a page are passed to the preview, which gives back the default message
      // and ends any button's hover.
      if (P()) win::SendMessage(P()->hWnd, win::WM_MOUSEMOVE, 0, 0);
      return 0;
    case win::WM_LBUTTONDOWN:
      if (P()) {
        // A click on the second page makes it the current one; any click zooms in on the page or back out.
        if (h == P()->hPage2) P()->nPage = std::min(Pages(), P()->nPage + 1);
        if (!P()->lZoomed) {
          win::RECT rc;
          win::GetClientRect(h, rc);
          const int x = static_cast<short>(l & 0xFFFF), y = static_cast<short>((l >> 16) & 0xFFFF);
          SetZoom(true);
          const int range = 20 * P()->nZoom;
          // The click's place becomes the scroll position. For example, x = 100 on a control 400
          // wide at range 40 gives 10. SetZoom runs first so that the range uses the new step.
          P()->nScrollX = rc.right > 0 ? std::clamp(x * range / rc.right, 0, range) : 0;
          P()->nScrollY = rc.bottom > 0 ? std::clamp(y * range / rc.bottom, 0, range) : 0;
          Layout();
        } else {
          SetZoom(false);
        }
      }
      return 0;
    default:
      return win::DefWindowProc(h, msg, w, l);
  }
}

}  // namespace

// The page control's class is registered once; a class already registered is left as it is.
void REGISTERMETAFILECLASS() {
  win::WNDCLASS wc;
  if (win::GetClassInfo("KvMetaFile", wc)) return;
  wc.lpfnWndProc = CALLBACK_Page;
  wc.lpszClassName = "KvMetaFile";
  // The magnifier: a click zooms in on the page.
  wc.hCursor = win::LoadResCursor(win::GetCurrentResources(), "Lupa");
  // Without the resource cursor, the standard cross cursor is used.
  if (!wc.hCursor) wc.hCursor = win::LoadCursor(win::HINSTANCE{}, win::IDC_CROSS);
  win::RegisterClass(wc);
}

// Reads the [General] section of the settings file. Each key has its own default when it is
// missing.
TPreviewSettings READPREVIEWINI(const std::string& cFile) {
  namespace sys = kv::sys;
  TPreviewSettings s;
  s.cBackgroundColor = sys::GetProfileString(cFile, "General", "BackgroundColor", "");
  s.cFont = sys::Trim(sys::GetProfileString(cFile, "General", "Font", ""));
  const long size = sys::ProfileTextToInt(sys::GetProfileString(cFile, "General", "FontSize", "9"));
  // A font size outside 1..199, or one that is not a number, becomes 9.
  s.nFontSize = size > 0 && size < 200 ? static_cast<int>(size) : 9;
  // Only exactly "1" gives flat buttons, while any message-bar value other than "0" shows the bar;
  // the two keys are read in opposite ways.
  s.lNoBorderMenubar = sys::Trim(sys::GetProfileString(cFile, "General", "NoBorderMenubar", "")) == "1";
  s.lShowMsgBar = sys::Trim(sys::GetProfileString(cFile, "General", "ShowMsgBar", "1")) != "0";
  s.cDefaultFormat = sys::GetProfileString(cFile, "General", "DefaultFormat", "1");
  return s;
}

namespace {

// Registers the preview's window classes, each only when it is not yet known. Calling this once
// per preview is harmless.
void RegisterPreviewClasses() {
  REGISTERMETAFILECLASS();
  win::WNDCLASS wc;
  if (!win::GetClassInfo("KvPreview", wc)) {
    wc.lpfnWndProc = CALLBACK_Preview;
    wc.lpszClassName = "KvPreview";
    wc.hbrBackground = gdi::HBRUSH(gdi::GetStockObject(gdi::LTGRAY_BRUSH));
    win::RegisterClass(wc);
  }
  for (const char* cls : {"KvPrvButton", "KvPrvMsgBar"}) {
    win::WNDCLASS bc;
    if (win::GetClassInfo(cls, bc)) continue;
    // The class name picks the procedure, so a single loop registers both classes.
    bc.lpfnWndProc = std::string(cls) == "KvPrvButton" ? CALLBACK_Button : CALLBACK_MsgBar;
    bc.lpszClassName = cls;
    bc.hCursor = win::LoadCursor(win::HINSTANCE{}, win::IDC_ARROW);
    win::RegisterClass(bc);
  }
}

// The menu: File, and Page with its zoom factors and moves.
win::HMENU PreviewMenu() {
  win::HMENU bar = win::CreateMenu();
  win::HMENU file = win::CreatePopupMenu(), page = win::CreatePopupMenu(), factor = win::CreatePopupMenu(),
             move = win::CreatePopupMenu();
  win::AppendMenu(file, win::MF_STRING, kPvPrint, PvLang("출력", "&Print"));
  // Save as is offered in the menu only when its switch is on; the tool bar's Floppy button
  // follows the same switch.
  if (Sw().lSaveAs) win::AppendMenu(file, win::MF_STRING, kPvSaveAs, PvLang("다른이름으로 저장", "Save &as"));
  win::AppendMenu(file, win::MF_STRING, kPvExit, PvLang("종료", "&Exit"));
  win::AppendMenu(page, win::MF_STRING, kPvFirst, PvLang("처음", "&First"));
  win::AppendMenu(page, win::MF_STRING, kPvPrev, PvLang("이전", "&Previous"));
  win::AppendMenu(page, win::MF_STRING, kPvNext, PvLang("다음", "&Next"));
  win::AppendMenu(page, win::MF_STRING, kPvLast, PvLang("마지막", "&Last"));
  win::AppendMenu(page, win::MF_SEPARATOR, 0, "");
  win::AppendMenu(page, win::MF_STRING, kPvZoom, PvLang("확대보기", "&Zoom"));
  // Normal starts grayed, since a preview opens unzoomed until ShowPages says otherwise.
  win::AppendMenu(page, win::MF_STRING | win::MF_GRAYED, kPvNormal, PvLang("원상태로", "Nor&mal"));
  for (int k = 1; k <= 9; ++k) {
    char t[16];
    // The nine labels run from 50 % to 450 % in steps of 50. The first has a leading space, so its
    // width lines up with the three-digit ones.
    std::snprintf(t, sizeof t, "%s%d%%", k == 1 ? " &" : "&", k * 50);
    win::AppendMenu(factor, win::MF_STRING, static_cast<win::UINT_PTR>(kPvFactor1 + k - 1), t);
  }
  win::AppendMenu(page, win::MF_POPUP, reinterpret_cast<win::UINT_PTR>(factor.Number()), PvLang("확대배율", "Zoom &Factor"));
  win::AppendMenu(page, win::MF_SEPARATOR, 0, "");
  // The key names after the tab are only shown; Key maps F5 to F8 to these commands itself.
  win::AppendMenu(move, win::MF_STRING, kPvLeft, PvLang("왼쪽으로 이동", "left") + "\tF5");
  win::AppendMenu(move, win::MF_STRING, kPvRight, PvLang("오른쪽으로 이동 ", "right") + "\tF6");
  win::AppendMenu(move, win::MF_STRING, kPvUp, PvLang("위로이동", "top") + "\tF7");
  win::AppendMenu(move, win::MF_STRING, kPvDown, PvLang("아래로 이동", "bottom") + "\tF8");
  win::AppendMenu(page, win::MF_POPUP, reinterpret_cast<win::UINT_PTR>(move.Number()), PvLang("이동", "Move to"));
  win::AppendMenu(page, win::MF_SEPARATOR, 0, "");
  win::AppendMenu(page, win::MF_STRING, kPvReduce, PvLang("줄이기", "Reduce proportion"));
  win::AppendMenu(page, win::MF_STRING, kPvEnlarge, PvLang("늘리기", "Enlarge proportion"));
  win::AppendMenu(page, win::MF_SEPARATOR, 0, "");
  win::AppendMenu(page, win::MF_STRING, kPvTwo, PvLang("맞쪽보기", "&Two Pages"));
  win::AppendMenu(page, win::MF_STRING, kPvOne, PvLang("한쪽보기", "&One Page"));
  win::AppendMenu(page, win::MF_SEPARATOR, 0, "");
  win::AppendMenu(page, win::MF_STRING, kPvSetup, PvLang("쪽 설정", "Page Setup"));
  win::AppendMenu(bar, win::MF_POPUP, reinterpret_cast<win::UINT_PTR>(file.Number()), PvLang("파일", "&File"));
  win::AppendMenu(bar, win::MF_POPUP, reinterpret_cast<win::UINT_PTR>(page.Number()), PvLang("쪽", "&Page"));
  return bar;
}

// The tool bar: picture buttons in groups (those switched off left out), then the zoom factor and the page
// number.
void MakeToolBar(TPreview* p) {
  // Buttons in this order. A group flag puts an 8-pixel gap in front of the button; Word, Save as,
  // fax and e-mail are left out unless their switch or action is set.
  const struct {
    int id;
    const char* picture;
    const char *tipKo, *tipEn;
    bool group;
  } buttons[] = {{kPvFirst, "Top", "처음쪽으로 이동", "Go to first page", false},
                 {kPvPrev, "Previous", "이전쪽으로 이동", "Go to previous page", false},
                 {kPvNext, "Next", "다음쪽으로 이동", "Go to next page", false},
                 {kPvLast, "Bottom", "마지막쪽으로 이동", "Go to last page", false},
                 {kPvZoom, "Zoom", "확대보기", "Page zoom", true},
                 {kPvTwo, "Two_Pages", "맞쪽보기", "Preview on two pages", false},
                 {kPvSetup, "B_SETUP", "쪽 설정", "Page Setup", true},
                 {kPvReduce, "B_REDUCE", "줄이기", "Reduce", false},
                 {kPvEnlarge, "B_ENLARGE", "늘이기", "Enlarge", false},
                 {kPvPrint, "Printer", "현재면 인쇄", "Print current page", true},
                 {kPvSaveAs, "Floppy", "다른이름으로 저장", "Save as", false},
                 {kPvWord, "WORD", "워드문서로 내보내기", "Export to Microsoft Word", false},
                 {kPvFax, "B_FAX", "팩스보내기", "Send to Fax", false},
                 {kPvEmail, "EMAIL", "Email보내기", "Send via email", false},
                 {kPvExit, "Exit", "미리보기를 종료", "Exit from preview", true}};
  // Buttons are 26 pixels wide and placed side by side from x = 2, each centred in the bar's
  // height.
  int x = 2;
  for (const auto& b : buttons) {
    if ((b.id == kPvSaveAs && !Sw().lSaveAs) || (b.id == kPvWord && !Sw().lWord) || (b.id == kPvFax && !Sw().lFax) || (b.id == kPvEmail && !Sw().bEmail)) continue;
    if (b.group) x += 8;
    TPvButton& t = p->aButtons.emplace_back();
    t.id = b.id;
    t.cPicture = b.picture;
    t.cTip = t.cMsg = PvLang(b.tipKo, b.tipEn);
    t.hBitmap = LoadButtonPicture(b.picture);
    t.h = win::CreateWindowEx(0, "KvPrvButton", "", win::WS_CHILD | win::WS_VISIBLE, x, (kBarHeight - kBtnSize) / 2,
                              kBtnSize, kBtnSize, p->hWnd, win::HMENU::FromNumber(static_cast<win::UINT_PTR>(b.id)),
                              win::HINSTANCE{}, nullptr);
    t.hTip = win::CreateToolTip(t.h, t.cTip);
    x += kBtnSize;
  }
  // The zoom box and page label start at x = 412 or further right, so their place does not move
  // when buttons are left out.
  x = std::max(x, 412);
  p->hFactor = win::CreateWindowEx(0, "STATIC", PvLang("비율", "Factor") + ":", win::WS_CHILD | win::WS_VISIBLE, x + 8, 9,
                                   44, 18, p->hWnd, win::HMENU{}, win::HINSTANCE{}, nullptr);
  p->hCombo = win::CreateWindowEx(0, "COMBOBOX", "", win::WS_CHILD | win::WS_VISIBLE | win::CBS_DROPDOWNLIST,
                                  x + 53, 5, 70, 200, p->hWnd, win::HMENU::FromNumber(static_cast<win::UINT_PTR>(kPvCombo)),
                                  win::HINSTANCE{}, nullptr);
  // The box's entries 50 % .. 450 % match the menu's factors, and ShowPages selects index step -
  // 1.
  for (int k = 1; k <= 9; ++k) {
    char t[8];
    std::snprintf(t, sizeof t, "%3d%%", k * 50);
    win::SendMessage(p->hCombo, win::CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  }
  p->hLabel = win::CreateWindowEx(0, "STATIC", "", win::WS_CHILD | win::WS_VISIBLE, x + 125, 9, 180, 18, p->hWnd,
                                  win::HMENU{}, win::HINSTANCE{}, nullptr);
}

// The font of the bar's texts: the settings' font, else the interface language's.
void ChooseBarFont(TPreview* p) {
  // A font named in the settings wins, at its size. Otherwise Korean texts get a Korean font at
  // size 10, and English ones a font made here.
  if (!p->oIni.cFont.empty()) {
    p->oFont = kv::classes::KV_FONT(p->oIni.nFontSize, p->oIni.cFont);
  } else if (PvKorean()) {
    p->oFont = kv::classes::KV_FONT(10, kv::common::CP949TEXT("굴림체"));
  } else {
    p->hFont = gdi::CreateFont(-12, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 0, "Ms Sans Serif");
    // Only a font actually made here is marked as owned, so Close deletes it and nothing else.
    p->lOwnFont = p->hFont != gdi::HFONT{};
  }
  if (p->oFont) p->hFont = p->oFont->hFont;
}

}  // namespace

// Opens the preview of a printer job. The job is ended here when it cannot be shown (a preview
// already open, or no pages); otherwise Close ends it when the window goes.
void KVPREVIEW(const PPrinter& oPrinter) {
  const TPreviewSettings ini = READPREVIEWINI();
  // With no job, or a job marked to skip the preview, this returns at once without ending the job.
  if (!oPrinter || oPrinter->lNoPreview) return;
  if (P()) {
    win::MessageBox(win::HWND{}, PvLang("미리보기가 이미 동작중입니다.", "A window preview is already running."),
                    "", win::MB_OK | win::MB_ICONSTOP);
    oPrinter->End(true);
    return;
  }
  if (oPrinter->aMeta.empty()) {
    oPrinter->End(true);
    return;
  }
  RegisterPreviewClasses();
  auto* p = new TPreview;
  P() = p;
  p->oIni = ini;
  p->oPrinter = oPrinter;
  // A page proportion set on the job, in percent, wins over the printer's own ratio.
  p->nRatio = oPrinter->nPageRatio > 0 ? oPrinter->nPageRatio / 100.0 : oPrinter->nPrnRatio;
  const win::SIZE paper = PaperPixels();
  // Landscape paper opens at step 2, which then counts as zoomed (see below).
  p->nZoom = paper.cx > paper.cy ? 2 : 1;
  p->hMenu = PreviewMenu();

  const win::SIZE screen{win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  const std::string title =
      Sw().cTitle.empty() ? PvLang("미리보기", "Preview") + " - " + oPrinter->cDocument : Sw().cTitle;
  const bool menu = !oPrinter->lNoMenu && Sw().lMenu;
  p->hWnd = win::CreateWindowEx(Sw().lShowTop ? win::WS_EX_TOPMOST : 0, "KvPreview", title,
                                win::WS_OVERLAPPEDWINDOW | win::WS_HSCROLL | win::WS_VSCROLL | win::WS_CLIPCHILDREN, 0,
                                0, screen.cx, screen.cy, HWND{}, menu ? p->hMenu : win::HMENU{},
                                win::HINSTANCE{}, nullptr);
  // A window that cannot be made still goes through Close, which ends the job, frees the state and
  // runs the after-close action.
  if (!p->hWnd) {
    Close();
    return;
  }
  // Without a menu, the menu made earlier is destroyed and its handle cleared, so ShowPages' menu
  // calls get no menu.
  if (menu) win::SetMenu(p->hWnd, p->hMenu);
  else win::DestroyMenu(p->hMenu), p->hMenu = {};
  MakeToolBar(p);
  p->hPage1 = win::CreateWindowEx(0, "KvMetaFile", "", win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER, 0, 0, 100, 100,
                                  p->hWnd, win::HMENU::FromNumber(static_cast<win::UINT_PTR>(1)), win::HINSTANCE{}, nullptr);
  p->hPage2 = win::CreateWindowEx(0, "KvMetaFile", "", win::WS_CHILD | win::WS_BORDER, 0, 0, 100, 100, p->hWnd,
                                  win::HMENU::FromNumber(static_cast<win::UINT_PTR>(2)), win::HINSTANCE{}, nullptr);
  // The message bar, the font of the bar's texts and the background picture.
  if (p->oIni.lShowMsgBar && Sw().lMsgBar) {
    p->hMsgBar = win::CreateWindowEx(0, "KvPrvMsgBar", "", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 100, kMsgHeight,
                                     p->hWnd, win::HMENU{}, win::HINSTANCE{}, nullptr);
    p->cMsg = DefaultMsg();
  }
  ChooseBarFont(p);
  // The switches: no background picture; the start step when the job names none.
  if (!Sw().lWall) oPrinter->cWall.clear();
  // The switch's start step applies only to a job that names none.
  if (oPrinter->nStartFacter <= 0) oPrinter->nStartFacter = Sw().nStartFactor;

  // The three static and combo controls of the tool bar use the bar's font; the buttons draw only
  // pictures.
  for (HWND c : {p->hFactor, p->hCombo, p->hLabel})
    win::SendMessage(c, win::WM_SETFONT, static_cast<WPARAM>(p->hFont.Number()), 1);
  p->hWall = LoadWall(oPrinter->cWall);
  // A start step is kept within 1..9 whatever the job says.
  if (oPrinter->nStartFacter > 0) p->nZoom = std::clamp(oPrinter->nStartFacter, 1, 9);
  p->lZoomed = p->nZoom > 1;  // a job that opens above 50 % is drawn so
  ShowPages();
  // The window was created at screen size, and is shown maximized only after the first layout.
  win::ShowWindow(p->hWnd, win::SW_SHOWMAXIMIZED);
  win::SetFocus(p->hWnd);
}

// Each setter returns the previous value, so a caller can set a switch for one preview and restore
// it afterwards.
bool RSETMSGBAR(bool lOn) { return Swap(Sw().lMsgBar, lOn); }
bool RSETSHOWTOP(bool lOn) { return Swap(Sw().lShowTop, lOn); }
bool SETPREVIEWMENUSHOW(bool lOn) { return Swap(Sw().lMenu, lOn); }
bool SETDRAWWALL(bool lOn) { return Swap(Sw().lWall, lOn); }
std::string SETPREVIEWTITLE(const std::string& cTitle) { return Swap(Sw().cTitle, cTitle); }
bool KV_SETWORDEXPORT(bool lOn) { return Swap(Sw().lWord, lOn); }
bool SETPREVIEWSAVEAS(bool lOn) { return Swap(Sw().lSaveAs, lOn); }
bool SETSENDFAX(bool lOn) { return Swap(Sw().lFax, lOn); }
TFaxInfo SETFAXINFO(const TFaxInfo& oInfo) { return Swap(Sw().oFax, oInfo); }
TPreviewAction SETEMAILBLOCK(TPreviewAction bAction) { return Swap(Sw().bEmail, std::move(bAction)); }
// A step outside 0..9 is clamped first; 0 means the job's own start step, or none.
int SETSTARTFACTOR(int nStep) { return Swap(Sw().nStartFactor, std::clamp(nStep, 0, 9)); }
std::function<void()> SETPRVVALID(std::function<void()> bAction) { return Swap(Sw().bAfterClose, std::move(bAction)); }
bool SETKVPRN32(bool lOn) { return Swap(Sw().lKorean, lOn); }

// Two to the power of bits per pixel times planes, for the screen. For example, 24 bits in one
// plane gives 16777216.
double COLORSQTY() {
  const win::HDC dc = win::GetDC(HWND{});
  const int bits = gdi::GetDeviceCaps(dc, gdi::BITSPIXEL) * gdi::GetDeviceCaps(dc, gdi::PLANES);
  win::ReleaseDC(HWND{}, dc);
  return std::ldexp(1.0, bits);
}

// The Korean member is source text (UTF-8) or CP949 already; the answer is CP949, as SETLANG gives.
std::string KV_GL(const std::string& cEnglish, const std::string& cKorean) {
  // The language follows the preview's Korean switch, not only the program's language, so
  // SETKVPRN32(false) gives English texts.
  return kv::common::SETLANG(cKorean, cEnglish, PvKorean() ? kv::common::kLangKorean : kv::common::kLangEnglish);
}

// The pages are printed into a PDF in a temporary file by a second printer job, and the desktop's
// mail program is started with that PDF attached. Each failure is told in a message box.
void PREVIEWMAIL(const PPrinter& oPrinter) {
  if (!oPrinter || oPrinter->aMeta.empty()) return;
  const win::HWND owner = GETPRNWND();
  const std::string title = PvLang("Email보내기", "Send via email");
  const std::string pdfName = kv::common::TEMPFILE("PDF");
  bool made = false;
  if (!pdfName.empty()) {
    PPrinter pdf = TPrinter::New(oPrinter->cDocument, false, false, print::kPdfPrinter);
    if (pdf->hDC) {
      // The PDF job takes the preview job's paper settings only when its orientation or paper size
      // differs, and is rebuilt with them.
      if (pdf->oSettings.nOrientation != oPrinter->oSettings.nOrientation ||
          pdf->oSettings.nPaperSize != oPrinter->oSettings.nPaperSize) {
        pdf->oSettings = oPrinter->oSettings;
        pdf->Rebuild();
      }
      pdf->cOutFile = pdfName;
      pdf->aMeta = oPrinter->aMeta;  // played from where they are; this job owns none of them
      made = pdf->PrintPass(1);
      // The page list is emptied again before the job ends, so the PDF job ends with no pages of
      // its own.
      pdf->aMeta.clear();
    }
    pdf->End(true);
  }
  if (!made) {
    win::MessageBox(owner, PvLang("쪽을 PDF로 만들 수 없어 Email을 보내지 못했습니다.", "The pages could not be made into a PDF, so no e-mail was started."),
                    title, win::MB_OK | win::MB_ICONEXCLAMATION);
    return;
  }
  std::string why;
  // The subject and the attachment are passed as UTF-8 arguments; the names are held in CP949.
  if (!KV_WINEXEC({"xdg-email", "--subject", kv::sys::Cp949ToUtf8(oPrinter->cDocument), "--attach", kv::sys::Cp949ToUtf8(pdfName)}, &why))
    win::MessageBox(owner,
                    PvLang("Email을 쓸 데스크톱 프로그램(xdg-email, xdg-utils 꾸러미)을 시작할 수 없습니다: ",
                           "The desktop's program for writing e-mail (xdg-email, of the package xdg-utils) cannot be started: ") +
                        why + "\r\n" + PvLang("PDF는 여기 있습니다: ", "The PDF is here: ") + pdfName,
                    title, win::MB_OK | win::MB_ICONEXCLAMATION);
}

bool ISPREVIEW() { return P() != nullptr; }

HWND GETPRNWND() { return P() ? P()->hWnd : HWND{}; }

// A snapshot of the open preview for inspection. All its fields are left at their defaults when no
// preview is open.
TPreviewState PREVIEWSTATE() {
  TPreviewState s;
  TPreview* p = P();
  if (!p) return s;
  s.nPage = p->nPage;
  s.nPages = Pages();
  s.nZoom = p->nZoom;
  s.nLeftMargin = p->nLeftMargin;
  s.nTopMargin = p->nTopMargin;
  s.lZoomed = p->lZoomed;
  s.lTwoPages = p->lTwo;
  // Page rectangles are in the preview's client pixels, as RectInParent would give them.
  for (auto [page, out] : {std::pair{p->hPage1, &s.rcPage1}, std::pair{p->hPage2, &s.rcPage2}}) {
    win::RECT r;
    win::GetWindowRect(page, r);
    win::POINT a{r.left, r.top}, b{r.right, r.bottom};
    win::ScreenToClient(p->hWnd, a);
    win::ScreenToClient(p->hWnd, b);
    *out = {a.x, a.y, b.x, b.y};
  }
  s.lPage2Shown = win::IsWindowVisible(p->hPage2);
  s.cPageLabel = win::GetWindowText(p->hLabel);
  s.lMsgBar = p->hMsgBar != HWND{};
  s.cMsg = p->hMsgBar ? p->cMsg : "";
  s.lWall = p->hWall != gdi::HBITMAP{};
  s.lFlat = p->oIni.lNoBorderMenubar;
  for (const TPvButton& b : p->aButtons) {
    // A button whose picture could not be loaded is listed with an empty name.
    s.aPictures.push_back(b.hBitmap ? b.cPicture : "");
    s.aTips.push_back(b.cTip);
  }
  // A font from the kit reports its own face name; a font made here reports the name it was
  // created with.
  if (p->oFont) s.cFontFace = p->oFont->cFaceName;
  else if (p->hFont) s.cFontFace = "Ms Sans Serif";
  return s;
}

}  // namespace kv::results
