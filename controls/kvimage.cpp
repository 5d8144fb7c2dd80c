// TKvImage, the progress bar wrapper and TKvMeta.
#include "controls/kvimage.h"

#include <filesystem>

#include "platform/gdi/dib.h"
#include "platform/sys/cp949.h"
#include "platform/win/controls.h"
#include "platform/win/msgbox.h"
#include "source/classes/buttons.h"

namespace kv::controls {

namespace {
// The loader lives in a function-local static, so it exists on first use; SetImageLibLoader
// overwrites it and NVIEWLIBLOAD calls it on every load.
ImageLibLoader& ImageLoader() {
  static ImageLibLoader l;
  return l;
}
// True only for a non-empty name that, converted from CP949 to UTF-8, names a regular file. The
// error_code overload turns a filesystem error into false instead of an exception.
bool Exists(std::string_view cp949) {
  std::error_code ec;
  return !cp949.empty() && std::filesystem::is_regular_file(sys::Cp949ToUtf8(cp949), ec);
}
}  // namespace

// Assigning an empty function makes NVIEWLIBLOAD treat the library as present, because an empty
// loader yields code 33.
void SetImageLibLoader(ImageLibLoader loader) { ImageLoader() = std::move(loader); }

HBITMAP NVIEWLIBLOAD(std::string_view cp949File, int) {
  // With no loader the code is 33, just above the failure limit of 32, so loading goes on. A
  // loader that answers 2 gives the alert and a null bitmap.
  long code = ImageLoader() ? ImageLoader()(kImageLibrary) : 33;
  if (code <= 32) {
    win::MessageBox(win::HWND{}, "Error code: " + std::to_string(code) + " loading " + kImageLibrary, "Alert",
                    win::MB_ICONEXCLAMATION);
    return HBITMAP{};
  }
  // The converted path is needed only by the PNG reader; the BMP reader takes the CP949 name as it
  // is.
  std::string utf8 = sys::Cp949ToUtf8(cp949File);
  gdi::Dib dib;
  // The file is read as BMP first and is tried as PNG only when that read fails.
  if (gdi::ReadBmpFile(cp949File, dib)) return gdi::CreateBitmapFromImage(dib.image);
  gdi::Image png = gdi::ReadPng(utf8);
  // The pixel count is multiplied in long long, so 100000 by 100000 is compared with
  // kMaxBitmapPixels without int overflow. A width of zero or less, or either side above
  // kMaxBitmapSide, gives a null bitmap.
  if (png.width <= 0 || png.width > gdi::kMaxBitmapSide || png.height > gdi::kMaxBitmapSide ||
      static_cast<long long>(png.width) * png.height > gdi::kMaxBitmapPixels)
    return HBITMAP{};
  return gdi::CreateBitmapFromImage(png);
}

int PBMPHEIGHT(HBITMAP h) { return classes::NBMPHEIGHT(h); }
int PBMPWIDTH(HBITMAP h) { return classes::NBMPWIDTH(h); }

// ---- TKvImage ----

std::shared_ptr<TKvImage> TKvImage::New(const classes::TBitmap::Args& a) {
  auto img = std::make_shared<TKvImage>();
  img->nProgress = 1;
  img->Build(a);
  return img;
}

std::shared_ptr<TKvImage> TKvImage::Define(std::string_view cResName, std::string_view cFile, const PWindow&) {
  auto img = std::make_shared<TKvImage>();
  img->nZoom = 1;
  // A resource name takes precedence over the file. The file is tried only when no name is given
  // and it exists; otherwise the image keeps a null bitmap and no stored source.
  if (!cResName.empty()) {
    classes::BmpPal p = classes::PALBMPLOAD(cResName);
    img->hBitmap = p.hBitmap;
    img->hPalette = p.hPalette;
    img->cResName = std::string(cResName);
  } else if (Exists(cFile)) {
    img->hBitmap = NVIEWLIBLOAD(cFile, img->nProgress);
    // The file name is stored even when the load returned null, so Paint retries it later.
    img->cBmpFile = std::string(cFile);
  }
  return img;
}

bool TKvImage::LoadImage(std::string_view cRes, std::string_view cFile) {
  // When both arguments are empty, the stored resource and file are reused, as Paint does.
  // Otherwise the given pair replaces them, so passing only a file drops the stored resource name.
  std::string res = cRes.empty() && cFile.empty() ? cResName : std::string(cRes);
  std::string file = cRes.empty() && cFile.empty() ? cBmpFile : std::string(cFile);
  classes::BmpPal p;
  if (!res.empty()) p = classes::PALBMPLOAD(res);
  else if (Exists(file)) p.hBitmap = NVIEWLIBLOAD(file, nProgress);
  // On a failed load the current bitmap, palette and names stay as they were. The old bitmap is
  // freed only once a new one is in hand.
  if (!p.hBitmap) return false;
  FreeBitmap();
  hBitmap = p.hBitmap;
  hPalette = p.hPalette;
  cResName = res;
  // At most one source is kept: a resource load clears the file name, so Paint never falls back to
  // an old file.
  cBmpFile = res.empty() ? file : "";
  return true;
}

Reply TKvImage::Paint() {
  // A file that has not produced a bitmap yet is tried again on every paint until it loads.
  if (!hBitmap && !cBmpFile.empty()) LoadImage({}, cBmpFile);
  return classes::TBitmap::Paint();
}

// ---- msctls_progress32 ----

std::shared_ptr<msctls_progress32> msctls_progress32::New(const Args& a) {
  auto p = std::make_shared<msctls_progress32>();
  PWindow parent = a.oWnd ? a.oWnd : classes::GETWNDDEFAULT();
  // Non-pixel positions are scaled by 13: row 2 gives top 26, and with a height of 21 the
  // inclusive bottom is 26 + 21 - 1 = 46.
  p->nTop = a.lPixel ? a.nRow : a.nRow * 13;
  p->nLeft = a.lPixel ? a.nCol : a.nCol * 13;
  p->nBottom = p->nTop + a.nHeight - 1;
  p->nRight = p->nLeft + a.nWidth - 1;
  p->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | (a.lDesign ? win::WS_CLIPSIBLINGS : 0);
  // A negative color means "not given". The text color then comes from the parent, or 0 without
  // one, and the back color from the button-face system color.
  p->nClrText = a.nClrFore >= 0 ? static_cast<COLORREF>(a.nClrFore) : (parent ? parent->nClrText : 0);
  p->nClrPane = a.nClrBack >= 0 ? static_cast<COLORREF>(a.nClrBack) : gdi::GetSysColor(gdi::COLOR_BTNFACE);
  p->cMsg = a.cMsg;
  classes::MakeOrDefine(p, parent, "msctls_progress32");
  return p;
}

std::shared_ptr<msctls_progress32> msctls_progress32::ReDefine(int nIdItem,
                                                               const std::shared_ptr<classes::TDialog>& oDlg) {
  auto p = std::make_shared<msctls_progress32>();
  p->Redefine(nIdItem, oDlg);
  return p;
}

void msctls_progress32::SetRange(int lo, int hi) {
  // The bounds are cached, then packed into one LPARAM with lo in the low word and hi in the high
  // word.
  nMin = lo, nMax = hi;
  SendMsg(win::PBM_SETRANGE, 0, win::MAKELPARAM(lo, hi));
}
void msctls_progress32::SetPos(int n) {
  nPos = n;
  SendMsg(win::PBM_SETPOS, static_cast<win::WPARAM>(n));
}
void msctls_progress32::DeltaPos(int n) {
  // nPos follows the delta locally. StepIt only sends its message, so nPos does not follow a step.
  nPos += n;
  SendMsg(win::PBM_DELTAPOS, static_cast<win::WPARAM>(n));
}
void msctls_progress32::SetStep(int n) {
  nStep = n;
  SendMsg(win::PBM_SETSTEP, static_cast<win::WPARAM>(n));
}
void msctls_progress32::StepIt() { SendMsg(win::PBM_STEPIT); }

// ---- TKvMeta ----

namespace {
// Lets the pending messages run (the dialog shows and paints).
void Wait() { classes::SYSREFRESH(); }
}  // namespace

std::unique_ptr<TKvMeta> TKvMeta::New(const Args& a) {
  auto m = std::make_unique<TKvMeta>();
  m->nType = a.nType;
  m->nTotal = a.nTotal;
  m->oFont = classes::KV_FONT(9);
  classes::TDialog::Args d;
  d.nTop = 5, d.nLeft = 5, d.nRight = 45;
  // The dialog spans rows 5 to 11 with a Cancel button and rows 5 to 8 without one. The title is
  // set only when no row is given, that is, when the dialog is centred.
  d.nBottom = a.lCancel ? 11 : 8;
  d.oFont = m->oFont;
  d.cTitle = a.nRow ? std::string() : a.cTitle;
  // 8.4 rows: the dialog class takes whole rows and columns, so its pixels are set here.
  auto dlg = classes::TDialog::New(d);
  // 8.4 * 15.1 = 126.84, which truncates to a bottom of 126 pixels.
  if (!a.lCancel) dlg->nBottom = static_cast<int>(8.4 * 15.1);
  m->oDlg = dlg;
  // Converts fractional rows and columns to pixels, truncating: (1.3, 0.5) gives (19, 3), and
  // (3.3, 16.7) gives (49, 131).
  auto px = [](double row, double col) { return std::pair<int, int>{int(row * 15.1), int(col * 7.9)}; };
  classes::TSay::Args say;
  auto [sr, sc] = px(0.19, 0.5);
  say.nRow = sr, say.nCol = sc, say.lPixel = true, say.nWidth = 130, say.nHeight = 10, say.cText = a.cText;
  say.oWnd = dlg, say.oFont = m->oFont;
  m->oTxt = classes::TSay::New(say);
  // Type 2 builds the common-control bar; any other type builds the meter.
  if (a.nType == 2) {
    msctls_progress32::Args pa;
    auto [pr, pc] = px(1.3, 0.5);
    pa.nRow = pr, pa.nCol = pc, pa.lPixel = true, pa.nWidth = 148, pa.nHeight = 10, pa.oWnd = dlg;
    m->oProgress = msctls_progress32::New(pa);
  } else {
    classes::TMeter::Args ma;
    auto [mr, mc] = px(1, 0.5);
    ma.nRow = mr, ma.nCol = mc, ma.lPixel = true, ma.nWidth = 150, ma.nHeight = 10, ma.nTotal = a.nTotal;
    ma.oWnd = dlg, ma.nClrBar = 16776960, ma.nClrBarText = 0, ma.oFont = m->oFont;
    m->oMeter = classes::TMeter::New(ma);
  }
  if (a.lCancel) {
    classes::TButton::Args b;
    auto [br, bc] = px(3.3, 16.7);
    b.nRow = br, b.nCol = bc, b.lPixel = true, b.nWidth = 100, b.nHeight = 26, b.cCaption = "&Cancel";
    // Without a cancel block, an empty action is installed so the button always has something
    // callable.
    b.oWnd = dlg, b.bAction = a.bCancel ? a.bCancel : [] {};
    classes::TButton::New(b);
  }
  classes::TDialog::ActivateArgs act;
  act.lModal = false;
  act.bValid = [](classes::TWindow&) { return false; };  // the user cannot close it
  std::optional<int> row = a.nRow, col = a.nCol;
  // Centred only when no row is given. Otherwise bInit moves the window to the row and the column,
  // or column 0 when none is given.
  act.lCentered = !row;
  act.bInit = [row, col](classes::TWindow& w) {
    if (row) w.Move(*row, col.value_or(0));
  };
  dlg->Activate(act);
  // The range and start value are applied after Activate. A start of 0 skips SetData, so neither
  // display is touched.
  if (m->oProgress) m->oProgress->SetRange(1, a.nTotal);
  if (a.nStart) m->SetData(a.nStart);
  dlg->Show();
  Wait();
  return m;
}

void TKvMeta::SetTotal(int n) {
  nTotal = n;
  if (oMeter) oMeter->SetTotal(n);
  if (oProgress) oProgress->SetRange(1, n);
}

void TKvMeta::SetData(int n) {
  // Each update puts the focus back on the live dialog and then lets pending messages run, so the
  // new value is painted at once.
  if (oDlg && oDlg->hWnd) oDlg->SetFocus();
  if (oMeter) oMeter->Set(n);
  if (oProgress) oProgress->SetPos(n);
  classes::SYSREFRESH();
}

void TKvMeta::End() {
  if (!oDlg) return;
  // Clearing bValid, which refuses every close, lets End(2) close the dialog. The font is ended
  // before the dialog.
  oDlg->bValid = nullptr;
  if (oFont) oFont->End();
  oFont.reset();
  oDlg->End(2);
  Wait();
  oDlg.reset();
}

TKvMeta::~TKvMeta() {
  // Ends only a dialog whose window still exists; after End, oDlg is null, so a second End does
  // nothing.
  if (oDlg && oDlg->hWnd) End();
}

}  // namespace kv::controls
