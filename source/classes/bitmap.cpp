// TBitmap and its text items; the wallpaper painter and the logo; the window's wallpaper and logo.
#include "source/classes/bitmap.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "platform/gdi/drawhelpers.h"
#include "platform/sys/cp949.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "source/classes/buttons.h"
#include "source/classes/dialog.h"
#include "source/classes/stock/clipboard.h"
#include "source/classes/stock/gdiobjects.h"
#include "source/classes/stock/scrollbar.h"

namespace kv::classes {

namespace {
// An empty name is false. The CP949 name is converted to UTF-8 for the filesystem, and the
// error_code makes a failure read as false instead of throwing.
bool FileExists(const std::string& cp949) {
  std::error_code ec;
  return !cp949.empty() && std::filesystem::is_regular_file(sys::Cp949ToUtf8(cp949), ec);
}
// Only spaces are trimmed. "  a b " gives "a b", and an all-space string gives an empty one.
std::string Trim(std::string_view s) {
  auto b = s.find_first_not_of(' ');
  auto e = s.find_last_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}
}  // namespace

// ---- text items ----

void TKvSayItems::Paint(HDC hDC) {
  // The background is left transparent. The item's font is selected only when it has one, and the
  // previous font is put back afterwards.
  gdi::SetTextColor(hDC, nColor);
  gdi::SetBkMode(hDC, gdi::TRANSPARENT);
  gdi::HGDIOBJ old{};
  if (oFont && oFont->hFont) old = gdi::SelectObject(hDC, oFont->hFont);
  gdi::TextOut(hDC, nCol, nRow, cPrompt);
  if (old) gdi::SelectObject(hDC, old);
}

void TKvSayItems::Refresh() {
  if (!oWnd || !oWnd->hWnd) return;
  // The invalidated band starts one pixel left of and above the text and runs to one pixel past
  // the owner's client right edge. Its height is the font height plus one, or 16 without a font.
  RECT r{nCol - 1, nRow - 1, oWnd->GetCliRect().right + 1, nRow + (oFont ? oFont->nHeight() + 1 : 16)};
  win::InvalidateRect(oWnd->hWnd, &r, true);
}

// ---- construction and loading ----

TBitmap::~TBitmap() { FreeBitmap(); }

// The handles are cleared after release, so the next load or destroy finds nothing left from
// before.
void TBitmap::FreeBitmap() {
  BmpPal p{hBitmap, hPalette};
  PALBMPFREE(p);
  hBitmap = HBITMAP{};
  hPalette = HPALETTE{};
}

// A resource name wins over a file, and the file is read only when it exists. On failure the
// current bitmap and both names stay as they were. On success the old handles are freed only after
// the new image loaded, and the unused source's name is cleared.
bool TBitmap::LoadImage(std::optional<std::string> cRes, std::optional<std::string> cFile) {
  std::string res = cRes.value_or(cResName), file = cFile.value_or(cBmpFile);
  BmpPal p;
  if (!res.empty()) p = PALBMPLOAD(res);
  else if (FileExists(file)) p = PALBMPREAD(HDC{}, file);
  if (!p.hBitmap) return false;
  if (!res.empty()) {
    cResName = res;
    cBmpFile.clear();
  } else {
    cBmpFile = file;
    cResName.clear();
  }
  FreeBitmap();
  hBitmap = p.hBitmap;
  hPalette = p.hPalette;
  return true;
}

// With a window, the scroll ranges are recomputed for the new size, both offsets go back to the
// origin, and the whole control is repainted.
bool TBitmap::ReLoad(std::optional<std::string> cRes, std::optional<std::string> cFile) {
  bool ok = LoadImage(std::move(cRes), std::move(cFile));
  if (ok && hWnd) {
    ScrollAdjust();
    nX = nY = 0;
    Refresh(true);
  }
  return ok;
}

// The empty resource string is passed on purpose. If nothing were passed, LoadImage would fall
// back to cResName and load the resource instead of the file.
bool TBitmap::LoadBMP(std::string_view cFile) { return ReLoad(std::string(), Trim(cFile)); }

// The closure holds only a weak pointer, so it does not keep the control alive. It returns false
// once the control is gone, when the dialog is cancelled, or when loading fails.
std::function<bool()> TBitmap::Inspect(std::string_view cProperty) {
  if (cProperty != "cBmpFile") return nullptr;
  std::weak_ptr<TWindow> weak = weak_from_this();
  return [weak] {
    auto self = std::static_pointer_cast<TBitmap>(weak.lock());
    if (!self) return false;
    win::OpenFileName ofn;
    ofn.owner = self->hWnd;
    ofn.title = "Select a BMP file";
    ofn.filters = {{"*.bmp", "*.bmp"}};
    if (!win::GetOpenFileName(ofn)) return false;
    return self->LoadBMP(ofn.file);
  };
}

bool TBitmap::CopyToClipboard() {
  if (!hBitmap) return false;
  TClipBoard clip(hWnd);
  return clip.SetBitmap(hBitmap);
}

// The clipboard bitmap replaces the image without a palette, because FreeBitmap cleared hPalette.
// cBmpFile and cResName keep their old values.
bool TBitmap::LoadFromClipboard() {
  TClipBoard clip(hWnd);
  if (!clip.IsBitmap()) return false;
  HBITMAP b = clip.GetBitmap();
  if (!b) return false;
  FreeBitmap();
  hBitmap = b;
  ScrollAdjust();
  nX = nY = 0;
  if (hWnd) Refresh(false);
  return true;
}

// A zero or negative n only reads the zoom, so the zoom never drops below 1 through this call.
int TBitmap::Zoom(int n) {
  if (n > 0) nZoom = n;
  return nZoom;
}

// No window is made and oWnd is unused. A resource name is preferred, and the file is trimmed and
// must exist. When neither loads, the object holds null handles.
std::shared_ptr<TBitmap> TBitmap::Define(std::string_view cRes, std::string_view cFile, const PWindow&) {
  auto b = std::make_shared<TBitmap>();
  BmpPal p;
  if (!cRes.empty()) {
    p = PALBMPLOAD(cRes);
    b->cResName = std::string(cRes);
  } else if (std::string f = Trim(cFile); FileExists(f)) {
    p = PALBMPREAD(HDC{}, f);
    b->cBmpFile = f;
  }
  b->hBitmap = p.hBitmap;
  b->hPalette = p.hPalette;
  return b;
}

std::shared_ptr<TBitmap> TBitmap::New(const Args& a) {
  auto b = std::make_shared<TBitmap>();
  b->Build(a);
  return b;
}

// Works on this object through a shared pointer, so it must be owned by a shared_ptr before the
// call, as New ensures.
void TBitmap::Build(const Args& a) {
  auto b = std::static_pointer_cast<TBitmap>(shared_from_this());
  PWindow parent = a.oWnd ? a.oWnd : GETWNDDEFAULT();
  b->nZoom = 1;
  b->lStretch = a.lStretch;
  // An empty a.cResName is passed as an empty string, not left out, so LoadImage does not fall
  // back to an earlier name.
  b->LoadImage(a.cResName, Trim(a.cBmpFile));
  int w = a.nWidth, h = a.nHeight;
  if (!a.cResName.empty() || !a.cBmpFile.empty()) {
    RECT pc = parent ? parent->GetCliRect() : RECT{};
    // With an image name, a zero size takes the bitmap's size, clipped to the parent's client size
    // when the parent has a window. 1 << 20 only stands in for "no clip". With no image names, a
    // zero size becomes 100.
    if (w == 0) w = std::min(NBMPWIDTH(b->hBitmap), parent && parent->hWnd ? pc.Width() : 1 << 20);
    if (h == 0) h = std::min(NBMPHEIGHT(b->hBitmap), parent && parent->hWnd ? pc.Height() : 1 << 20);
  } else {
    if (w == 0) w = 100;
    if (h == 0) h = 100;
  }
  // Without lPixel, positions are rows and columns: nTop 2 and nLeft 5 become 28 and 40 pixels.
  b->nTop = a.lPixel ? a.nTop : a.nTop * 14;
  b->nLeft = a.lPixel ? a.nLeft : a.nLeft * 8;
  b->nBottom = b->nTop + h - 1;
  b->nRight = b->nLeft + w - 1;
  b->nStyle = (a.lNoBorder ? 0 : win::WS_BORDER) | (a.lScroll ? win::WS_VSCROLL | win::WS_HSCROLL : 0) |
              win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN | win::WS_GROUP;
  b->nId = TControl::GetNewId();
  b->bLClickedNoArgs = a.bLClicked;
  b->bRClicked = a.bRClicked;
  b->lScroll = a.lScroll;
  b->lUpdate = a.lUpdate;
  b->bWhen = a.bWhen;
  b->bValid = a.bValid;
  b->oCursor = a.oCursor;
  b->nClrText = gdi::GetSysColor(gdi::COLOR_WINDOWTEXT);
  b->nClrPane = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  b->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  MakeOrDefine(b, parent, b->ClassName());
}

// The image loads before the item is bound. The scroll bars come later from Default, which
// Initiate calls once the dialog window exists.
std::shared_ptr<TBitmap> TBitmap::ReDefine(int nIdItem, std::string_view cRes, std::string_view cFile,
                                           const std::shared_ptr<TDialog>& oDlg, bool lScroll, bool lStretch,
                                           bool lTransparent) {
  auto b = std::make_shared<TBitmap>();
  b->lScroll = lScroll;
  b->lStretch = lStretch;
  b->lTransparent = lTransparent;
  b->LoadImage(std::string(cRes), Trim(cFile));
  b->nClrText = gdi::GetSysColor(gdi::COLOR_WINDOWTEXT);
  b->nClrPane = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  b->Redefine(nIdItem, oDlg);
  return b;
}

void TBitmap::Initiate(HWND hDlg) {
  TControl::Initiate(hDlg);
  Default();
}

// lScroll is also switched on when the window already has either scroll bar in its style, for
// example from a dialog template. Both bars are then made and sized.
void TBitmap::Default() {
  if (!hWnd) return;
  DWORD st = static_cast<DWORD>(win::GetWindowLongPtr(hWnd, win::GWL_STYLE));
  if (!lScroll) lScroll = (st & (win::WS_VSCROLL | win::WS_HSCROLL)) != 0;
  if (lScroll) {
    oVScroll = TScrollBar::WinNew(hWnd, true);
    oHScroll = TScrollBar::WinNew(hWnd, false);
    ScrollAdjust();
  }
}

// A windowless bitmap, such as one made by Define, only releases its handles and scroll objects.
bool TBitmap::End() {
  if (!hWnd) {
    Destroy();
    return true;
  }
  return TControl::End();
}

void TBitmap::Destroy() {
  FreeBitmap();
  oVScroll.reset();
  oHScroll.reset();
  if (hWnd) TControl::Destroy();
}

// The zoomed size, for example a 300-pixel bitmap at zoom 2 gives 600.
int TBitmap::nHeight() const { return hBitmap ? NBMPHEIGHT(hBitmap) * nZoom : 0; }
int TBitmap::nWidth() const { return hBitmap ? NBMPWIDTH(hBitmap) * nZoom : 0; }
// nXExtra is how far the zoomed height exceeds the window height, plus one: 600 in a 400-pixel
// window gives 201. nYExtra does the same for width, matching nX being the vertical offset and nY
// the horizontal one.
int TBitmap::nXExtra() const { return nHeight() - TWindow::nHeight() + 1; }
int TBitmap::nYExtra() const { return nWidth() - TWindow::nWidth() + 1; }

// A bitmap larger than the parent clamps to 0, so it lands at the top-left corner instead of
// off-screen.
void TBitmap::Center() {
  PWindow p = Parent();
  if (!p || !hWnd) return;
  RECT pc = p->GetCliRect();
  int top = std::max(0, (pc.bottom - nHeight()) / 2), left = std::max(0, (pc.right - nWidth()) / 2);
  win::SetWindowPos(hWnd, HWND{}, left, top, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
  CoorsUpdate();
}

// The id is the tick count plus 0 to 9999 from one generator with a fixed seed, shared by every
// call. The item keeps a plain pointer to this control.
std::shared_ptr<TKvSayItems> TBitmap::AddSay(int nRow, int nCol, std::string_view cPrompt, COLORREF nColor,
                                             const std::shared_ptr<TFont>& oFont) {
  auto s = std::make_shared<TKvSayItems>();
  static std::mt19937 rnd(12345);
  s->nRow = nRow, s->nCol = nCol, s->cPrompt = std::string(cPrompt), s->oWnd = this, s->nColor = nColor;
  s->oFont = oFont;
  s->nId = static_cast<long long>(win::GetTickCount()) + static_cast<long long>(rnd() % 10000);
  aSayItems.push_back(s);
  return s;
}

// ---- painting ----

Reply TBitmap::Paint() {
  // When the handle is missing but a file name is known, the file is loaded on first paint.
  // Without any bitmap only bPainted runs. nX and nY go in as row and column, so the offsets shift
  // the picture. Text items are drawn after bPainted, so they stay on top.
  if (!hBitmap && !cBmpFile.empty()) LoadBMP(cBmpFile);
  if (!hBitmap) {
    if (bPainted) return bPainted(hDC, *this);
    return kNil;
  }
  RECT cr = GetCliRect();
  if (lStretch) PALBMPDRAW(hDC, nX, nY, hBitmap, hPalette, cr.Width(), cr.Height(), 0, lTransparent);
  else if (nZoom > 0) PALBMPDRAW(hDC, nX, nY, hBitmap, hPalette, nWidth(), nHeight(), 0, lTransparent);
  Reply r;
  if (bPainted) r = bPainted(hDC, *this);
  for (auto& s : aSayItems) s->Paint(hDC);
  return r;
}

Reply TBitmap::Command(WPARAM nWParam, LPARAM nLParam) {
  // A command from a child control is passed back to that child as FM_CLICK.
  if (HWND h = WndFromL(nLParam)) win::SendMessage(h, FM_CLICK);
  return Reply::Num(0);
}

Reply TBitmap::LButtonDown(int, int, int) {
  if (bLClickedNoArgs) bLClickedNoArgs();
  return kNil;
}

// With a click action, the control shows the hand cursor and skips the base handling.
Reply TBitmap::MouseMove(int nRow, int nCol, int nKeyFlags) {
  if (bLClickedNoArgs) {
    win::SetCursor(win::LoadCursor(HINSTANCE{}, win::IDC_HAND));
    return Reply::Num(0);
  }
  return TControl::MouseMove(nRow, nCol, nKeyFlags);
}

Reply TBitmap::ReSize(int nSizeType, int width, int height) {
  ScrollAdjust();
  return TControl::ReSize(nSizeType, width, height);
}

// ---- scrolling ----

bool TBitmap::VerticalRange() const { return oVScroll && oVScroll->nMax > oVScroll->nMin; }
// A scroll bar counts only when its range is not empty; ScrollAdjust sets an unused bar to 0, 0.
bool TBitmap::HorizontalRange() const { return oHScroll && oHScroll->nMax > oHScroll->nMin; }
// The usable area leaves out the other bar's thickness whenever that bar has a range.
int TBitmap::UsableHeight() const {
  return TWindow::nHeight() - (HorizontalRange() ? win::GetSystemMetrics(win::SM_CYHSCROLL) : 0);
}
int TBitmap::UsableWidth() const {
  return TWindow::nWidth() - (VerticalRange() ? win::GetSystemMetrics(win::SM_CXVSCROLL) : 0);
}

// Moves the picture up by nVStep, but never past the bottom limit. Example: nXExtra 201 and no
// horizontal bar give a limit of -201, so from nX -200 with step 5 the move is min(5, 1), reaching
// -201.
void TBitmap::ScrollUp() {
  nOldX = nX;
  if (oVScroll) oVScroll->GoDown();
  int limit = -nXExtra() - (HorizontalRange() ? win::GetSystemMetrics(win::SM_CYHSCROLL) : 0);
  if (nHeight() > UsableHeight() && nX > limit) nX -= std::min(nVStep, nX - limit);
  Refresh(false);
  AdjControls();
}

// Moves the picture back toward the top, and never above 0.
void TBitmap::ScrollDown() {
  nOldX = nX;
  if (oVScroll) oVScroll->GoUp();
  nX = std::min(nX + nVStep, 0);
  Refresh(false);
  AdjControls(true);
}

// Horizontal scrolling moves the child controls by a fixed 10 pixels. AdjControls is not used here
// because it follows only nX.
void TBitmap::ScrollLeft() {
  nOldY = nY;
  if (oHScroll) oHScroll->GoDown();
  int limit = -nYExtra() - (VerticalRange() ? win::GetSystemMetrics(win::SM_CXVSCROLL) : 0);
  if (nWidth() > UsableWidth() - 1 && nY > limit) nY -= std::min(nHStep, nY - limit);
  Refresh(false);
  for (auto it = aControls.rbegin(); it != aControls.rend(); ++it)
    if ((*it)->hWnd) (*it)->Move((*it)->nTop, (*it)->nLeft - 10);
}

void TBitmap::ScrollRight() {
  nOldY = nY;
  if (oHScroll) oHScroll->GoUp();
  nY = std::min(nY + nHStep, 0);
  Refresh(false);
  for (auto it = aControls.rbegin(); it != aControls.rend(); ++it)
    if ((*it)->hWnd) (*it)->Move((*it)->nTop, (*it)->nLeft + 10);
}

// A page is the usable height less one. Example with page 299: nX -500 becomes -201, while nX -200
// goes straight to 0. The thumb is then placed at -nX divided by the step.
void TBitmap::PageUp() {
  int page = UsableHeight() - 1;
  nOldX = nX;
  nX = nX < -page ? nX + page : 0;
  Refresh(false);
  if (oVScroll) oVScroll->SetPos(-nX / std::max(1, nVStep));
  AdjControls(true);
}

// The move stops once the bitmap's bottom meets the page. Example: height 600, page 299, nX 0
// gives -299. The next call moves only min(299, 2), giving -301, and after that it moves 0.
void TBitmap::PageDown() {
  int page = UsableHeight() - 1;
  nOldX = nX;
  nX -= std::max(0, std::min(page, nHeight() + nX - page));
  Refresh(false);
  if (oVScroll) oVScroll->SetPos(-nX / std::max(1, nVStep));
  AdjControls();
}

void TBitmap::PageLeft() {
  int page = UsableWidth() - 1;
  nOldY = nY;
  nY = nY < -page ? nY + page : 0;
  Refresh(false);
  if (oHScroll) oHScroll->SetPos(-nY / std::max(1, nHStep));
}

void TBitmap::PageRight() {
  int page = UsableWidth() - 1;
  nOldY = nY;
  nY -= std::max(0, std::min(page, nWidth() + nY - page));
  Refresh(false);
  if (oHScroll) oHScroll->SetPos(-nY / std::max(1, nHStep));
}

// The codes are the standard scroll requests: 0 is line up, 1 line down, 2 page up, 3 page down, 6
// top and 7 bottom. Line up calls ScrollDown because it shows the upper part. Other codes, such as
// thumb tracking, are left unhandled (kNil).
Reply TBitmap::VScroll(WPARAM nWParam, LPARAM) {
  switch (win::LOWORD(nWParam)) {
    case 0: ScrollDown(); return Reply::Num(0);
    case 1: ScrollUp(); return Reply::Num(0);
    case 2: PageUp(); return Reply::Num(0);
    case 3: PageDown(); return Reply::Num(0);
    case 6:
      nX = 0;
      if (oVScroll) oVScroll->SetPos(oVScroll->nMin);
      Refresh(false);
      return Reply::Num(0);
    case 7:
      nX = -nXExtra();
      if (oVScroll) oVScroll->SetPos(oVScroll->nMax);
      Refresh(false);
      return Reply::Num(0);
    default: return kNil;
  }
}

Reply TBitmap::HScroll(WPARAM nWParam, LPARAM) {
  switch (win::LOWORD(nWParam)) {
    case 0: ScrollRight(); return Reply::Num(0);
    case 1: ScrollLeft(); return Reply::Num(0);
    case 2: PageLeft(); return Reply::Num(0);
    case 3: PageRight(); return Reply::Num(0);
    case 6:
      nY = 0;
      if (oHScroll) oHScroll->SetPos(oHScroll->nMin);
      Refresh(false);
      return Reply::Num(0);
    case 7:
      nY = -nYExtra();
      if (oHScroll) oHScroll->SetPos(oHScroll->nMax);
      Refresh(false);
      return Reply::Num(0);
    default: return kNil;
  }
}

// Only the four vertical keys scroll, and only when lScroll is set. Every other key goes to the
// base control.
Reply TBitmap::KeyDown(int nKey, int nFlags) {
  if (lScroll) {
    switch (nKey) {
      case win::VK_UP: ScrollDown(); return Reply::Num(0);
      case win::VK_DOWN: ScrollUp(); return Reply::Num(0);
      case win::VK_PRIOR: PageUp(); return Reply::Num(0);
      case win::VK_NEXT: PageDown(); return Reply::Num(0);
      default: break;
    }
  }
  return TControl::KeyDown(nKey, nFlags);
}

// Children shift by the same vertical amount as the picture. Example: nOldX -10 and nX -15 give
// -5, so each child moves up 5. Nothing moves when the offset did not change.
void TBitmap::AdjControls(bool lReverse) {
  if (aControls.empty() || nX == nOldX) return;
  int dy = nX - nOldX;
  auto move = [&](const PWindow& c) {
    if (c->hWnd) c->Move(c->nTop + dy, c->nLeft);
  };
  if (lReverse) std::for_each(aControls.rbegin(), aControls.rend(), move);
  else std::for_each(aControls.begin(), aControls.end(), move);
}

// This needs both bar objects. A direction needs no bar when the image fits or is stretched, and
// then its offset is reset. Ranges count steps: nXExtra 201 plus a 17-pixel horizontal bar at step
// 1 gives 218.
void TBitmap::ScrollAdjust() {
  if (!lScroll || !hBitmap || !oVScroll || !oHScroll) return;
  bool needV = !(nHeight() <= TWindow::nHeight() || lStretch);
  bool needH = !(nWidth() <= TWindow::nWidth() || lStretch);
  if (!needV) {
    oVScroll->SetRange(0, 0);
    nX = 0;
  }
  if (!needH) {
    oHScroll->SetRange(0, 0);
    nY = 0;
  }
  if (needV)
    oVScroll->SetRange(0, (nXExtra() + (needH ? win::GetSystemMetrics(win::SM_CYHSCROLL) : 0)) / std::max(1, nVStep));
  if (needH)
    oHScroll->SetRange(0, (nYExtra() + (needV ? win::GetSystemMetrics(win::SM_CXVSCROLL) : 0)) / std::max(1, nHStep));
  if (nX == 0) oVScroll->SetPos(0);
  if (nY == 0) oHScroll->SetPos(0);
}

// ---- wallpaper and logo ----

void KV_WALL(HDC hDC, const std::shared_ptr<TBitmap>& oBitmap, const TWindow& oWnd, int nStyle) {
  // Height and width come from the window's coordinates. Then 20 pixels are taken off for a menu,
  // the bar's thickness on the side where it sits (modes 1 and 4 take height, 2 and 3 take width),
  // and the message bar's height.
  if (!hDC || !oBitmap || !oBitmap->hBitmap) return;
  std::vector<int> r = oWnd.GetCoors();
  int height = r[2] - r[0], width = r[3] - r[1];
  if (oWnd.oMenu) height -= 20;
  if (oWnd.oBar) {
    switch (oWnd.oBar->BarMode()) {
      case 1: case 4: height -= oWnd.oBar->TWindow::nHeight(); break;
      case 2: case 3: width -= oWnd.oBar->TWindow::nWidth(); break;
      default: break;
    }
  }
  if (oWnd.oMsgBar) height -= oWnd.oMsgBar->TWindow::nHeight();
  int bw = NBMPWIDTH(oBitmap->hBitmap), bh = NBMPHEIGHT(oBitmap->hBitmap);
  // This guard also keeps the step loops below from never advancing on a zero size.
  if (bw <= 0 || bh <= 0) return;
  auto draw = [&](int row, int col) {
    PALBMPDRAW(hDC, row, col, oBitmap->hBitmap, oBitmap->hPalette, bw, bh, 0, oBitmap->lTransparent);
  };
  switch (nStyle) {
    case 1: for (int y = 0; y < height; y += bh) draw(y, 0); break;
    case 2: for (int x = 0; x < width; x += bw) draw(0, x); break;
    case 3: for (int y = 0; y < height; y += bh) draw(y, width - bw); break;
    case 4: for (int x = 0; x < width; x += bw) draw(height - bh, x); break;
    case 5: draw((height - bh) / 2, (width - bw) / 2); break;
    case 6:
      // <= adds a partial tile at the edge: height 100 with 30-pixel tiles draws rows at 0, 30, 60
      // and 90.
      for (int i = 0; i <= height / bh; ++i)
        for (int j = 0; j <= width / bw; ++j) draw(i * bh, j * bw);
      break;
    case 7: draw(0, 0); break;
    default: break;
  }
}

void __DRAWLOGO(const TWindow& oWnd, HDC hDC, const std::shared_ptr<TBitmap>& oLogo, HBITMAP hMask) {
  if (!oLogo || !oLogo->hBitmap) return;
  std::vector<int> r = oWnd.GetCoors();
  int h = r[2] - r[0], w = r[3] - r[1];
  int bw = NBMPWIDTH(oLogo->hBitmap), bh = NBMPHEIGHT(oLogo->hBitmap);
  int row = (h - bh) / 2, col = (w - bw) / 2;
  // DRAWTRBMP takes x, y (column, row) order, while PALBMPDRAW takes row, column.
  if (hMask) gdi::DRAWTRBMP(hDC, oLogo->hBitmap, hMask, col, row, bw, bh, 0, 0);
  else PALBMPDRAW(hDC, row, col, oLogo->hBitmap, oLogo->hPalette);
}

// A name containing a dot is read as a file and any other name as a resource. "back.bmp" is a file
// and "BACK" is a resource.
void TWindow::SetWall(std::string_view cName) {
  oWall.reset();
  std::string name(cName);
  if (name.find('.') != std::string::npos) oWall = TBitmap::Define({}, name);
  else oWall = TBitmap::Define(name);
}

void TWindow::DrawWall() {
  if (oWall) KV_WALL(hDC, oWall, *this, 6);
}

// The previous mask is deleted before a new logo replaces it. nTrans 0xFFFFFFFF leaves hMask
// empty, so the logo is drawn without a mask. Define always returns an object, so oLogo->hBitmap
// can be read.
void TWindow::SetLogo(std::string_view cName, COLORREF nTrans) {
  oLogo.reset();
  if (hMask) gdi::DeleteObject(hMask);
  hMask = HBITMAP{};
  std::string name(cName);
  oLogo = name.find('.') != std::string::npos ? TBitmap::Define({}, name) : TBitmap::Define(name);
  nTransClr = nTrans;
  if (nTrans != 0xFFFFFFFF && oLogo->hBitmap) hMask = gdi::TRANBITMAP(oLogo->hBitmap, nTrans);
}

void TWindow::DrawLogo() {
  if (!oLogo || !oLogo->hBitmap) return;
  std::vector<int> r = GetCoors();
  int h = r[2] - r[0], w = r[3] - r[1];
  int bw = NBMPWIDTH(oLogo->hBitmap), bh = NBMPHEIGHT(oLogo->hBitmap);
  int row = (h - bh) / 2, col = (w - bw) / 2;
  if (hMask) gdi::DRAWTRBMP(hDC, oLogo->hBitmap, hMask, col, row, bw, bh, 0, 0);
  else PALBMPDRAW(hDC, row, col, oLogo->hBitmap, oLogo->hPalette);
}

// The wallpaper is drawn first, always tiled (style 6), and then the logo over it.
void TWindow::PaintOver() {
  DrawWall();
  if (oLogo) DrawLogo();
}

}  // namespace kv::classes
