// The page-layout print class (see kvprint.h).
#include "results/kvprint.h"

#include <algorithm>
#include <cmath>

#include "common/globals.h"
#include "common/lang.h"
#include "platform/sys/cp949.h"
#include "results/barcode.h"
#include "results/result_print.h"
#include "results/xls/kvxls.h"
#include "controls/kvimage.h"
#include "platform/gdi/drawhelpers.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "platform/xbase/value.h"

namespace kv::results {

namespace {

// Settings that outlive any one job and are shared by all of them; cExcelFile starts empty, so no
// job mirrors into a spreadsheet until KV_SETEXCELFILE names one.
struct Settings {
  std::string cExcelFile;
  bool lAutoMargin = true;
};
// A function-local static, made on first use, so KV_SETEXCELFILE and KV_SETEMFAUTOMARGIN can run
// before any job exists.
Settings& S() {
  static Settings s;
  return s;
}

// An empty face name falls back to the default face, so every font made here has a face.
std::string Face(const std::string& cFace) { return cFace.empty() ? kv::sys::KO("굴림체") : cFace; }

HFONT MakeFont(int nHeightPx, const std::string& cFace, int nWidthPx = 0, bool lBold = false, bool lItalic = false,
               bool lUnderline = false, int nCharSet = 129) {
  // The height is negated, which the Windows CreateFont convention reads as the character height
  // rather than the cell height, and it is kept at least 1 pixel whatever sign the caller gave; a
  // width of 0 keeps the face's natural width, and the weight is 700 for bold, 400 otherwise.
  return gdi::CreateFont(-std::max(1, std::abs(nHeightPx)), std::max(0, nWidthPx), 0, 0, lBold ? 700 : 400, lItalic,
                         lUnderline, false, static_cast<std::uint8_t>(nCharSet), 0, 0, 0, 49, Face(cFace));
}

// Points to device pixels, rounded: 10 points at 600 pixels per inch is 10 x 600 / 72 = 83.3,
// giving 83.
int Points(int nSize, int nPerInch) { return static_cast<int>(std::lround(nSize * nPerInch / 72.0)); }

// Opens the printer job and copies its resolution, physical size in millimetres and vertical
// pixels per inch into the object; the fonts are made afterwards by the caller, which is why
// Measure is not called here.
std::unique_ptr<TKvPrint> Make(bool lPreview, const std::string& cFace, const std::string& cDocument,
                               const std::string& cModel) {
  auto p = std::make_unique<TKvPrint>();
  p->lPreview = lPreview;
  p->cFontName = Face(cFace);
  // The model is passed only when one is given, so an empty cModel leaves the choice of printer to
  // PRINTBEGIN.
  p->oPrn = cModel.empty() ? PRINTBEGIN(cDocument, false, lPreview) : PRINTBEGIN(cDocument, false, lPreview, cModel);
  p->nVertRes = p->oPrn->nVertRes();
  p->nHorzRes = p->oPrn->nHorzRes();
  p->nVertSize = p->oPrn->nVertSize();
  p->nHorzSize = p->oPrn->nHorzSize();
  p->nDPI = p->oPrn->nLogPixelY();
  const auto [w, h] = p->oPrn->GetPhySize();
  p->nMaxCol = w;
  p->nMaxRow = h;
  return p;
}

void Measure(TKvPrint& p) {
  // Without a device context the cell size keeps its old value (0 on a new object), so nGetHowY
  // and nGetHowX then answer 0.
  if (!p.oPrn->hDC) return;
  gdi::HDC dc = p.oPrn->hDC;
  // The main font is selected only to read its metrics, and the previous font is put back straight
  // after.
  gdi::HFONT old = gdi::SelectObject(dc, p.oFont);
  gdi::TEXTMETRIC tm;
  gdi::GetTextMetrics(dc, tm);
  gdi::SelectObject(dc, old);
  // A cell is at least 1 pixel each way, so the divisions in nGetHowY and nGetHowX and the cell
  // conversions never work on a zero cell.
  p.nRowPlus = std::max(1, tm.tmHeight);
  p.nColPlus = std::max(1, tm.tmAveCharWidth);
  p.oPrn->SetFont(p.oFont);
}

// The average character width of a font on the printer.
int AveWidth(const TKvPrint& p, HFONT f) {
  // Answers 0 when there is no device context or no font; callers that divide by this width clamp
  // it to at least 1.
  if (!p.oPrn->hDC || !f) return 0;
  gdi::HFONT old = gdi::SelectObject(p.oPrn->hDC, f);
  gdi::TEXTMETRIC tm;
  gdi::GetTextMetrics(p.oPrn->hDC, tm);
  gdi::SelectObject(p.oPrn->hDC, old);
  return tm.tmAveCharWidth;
}

// A font nHeightPx high in the job's face, its height and average width then scaled by the percentages.
HFONT Shaped(const TKvPrint& p, int nHeightPx, int nHeightPct, int nWidthPct) {
  HFONT plain = MakeFont(nHeightPx, p.cFontName);
  // With neither percentage set the plain font is the result and no second font is made.
  if (nHeightPct <= 0 && nWidthPct <= 0) return plain;
  // The width is read from the unscaled font: height 36 px, nHeightPct 50 and nWidthPct 0 give a
  // font 18 px high at its natural width.
  const int w = AveWidth(p, plain);
  gdi::DeleteObject(plain);
  return MakeFont(nHeightPct > 0 ? nHeightPx * nHeightPct / 100 : nHeightPx, p.cFontName,
                  nWidthPct > 0 ? w * nWidthPct / 100 : 0);
}

// Every text of a job ends with an empty one in the second font and colour 0, as the printer's state after a
// call is the same whatever the call did.
void ResetText(TKvPrint& p, int y, int x) { p.oPrn->Say(y, x, "", p.oFont2, 0, COLORREF{0}, 1, 0); }

}  // namespace

std::string KV_SETEXCELFILE(const std::string& cFile, bool lClear) {
  // Answers the previous file name; lClear takes precedence over cFile, and an empty cFile without
  // lClear changes nothing.
  const std::string was = S().cExcelFile;
  if (lClear) S().cExcelFile.clear();
  else if (!cFile.empty()) S().cExcelFile = cFile;
  return was;
}

bool KV_SETEMFAUTOMARGIN(std::optional<bool> lOn) {
  // An empty optional only reads the setting.
  const bool was = S().lAutoMargin;
  if (lOn) S().lAutoMargin = *lOn;
  return was;
}

std::unique_ptr<TKvPrint> TKvPrint::New(bool lPreview, int nSize, const std::string& cFace, int nSize2,
                                        const std::string& cDocument, const std::string& cModel, int nHeightPct,
                                        int nWidthPct) {
  auto p = Make(lPreview, cFace, cDocument, cModel);
  // Font heights scale with the printer's resolution: nSize 18 at 600 dpi gives 18 x 600 / 300 =
  // 36 pixels.
  p->oFont = Shaped(*p, nSize * p->nDPI / 300, nHeightPct, nWidthPct);
  p->oFont2 = Shaped(*p, nSize2 * p->nDPI / 300, nHeightPct, nWidthPct);
  Measure(*p);
  // A job without preview is still recorded first, page by page.
  if (!lPreview) p->oPrn->lMeta = false;
  // Only New makes the mirror; if the file cannot be made the user is told and the job goes on
  // without oExcel, so later texts are not mirrored.
  if (!S().cExcelFile.empty()) {
    p->oExcel = TKvXls::New(S().cExcelFile);
    if (!p->oExcel)
      win::MessageBox(win::HWND{}, kv::common::SETLANG("엑셀 파일을 만들 수 없습니다: ", "The spreadsheet file could not be created: ") +
                                       S().cExcelFile,
                      kv::common::SETLANG("출력오류", "Print Error"), win::MB_OK | win::MB_ICONEXCLAMATION);
  }
  return p;
}

std::unique_ptr<TKvPrint> TKvPrint::KoinNew(bool lPreview, int nSize, const std::string& cFace, int nSize2,
                                            const std::string& cDocument, const std::string& cModel, int nHeightPct,
                                            int nWidthPct) {
  auto p = Make(lPreview, cFace, cDocument, cModel);
  const int py = p->oPrn->nLogPixelY();
  // The main font keeps both its natural height and width; only the second font takes nHeightPct.
  p->oFont = MakeFont(Points(nSize, py), p->cFontName);
  const int h2 = Points(nSize2, py);
  p->oFont2 = MakeFont(nHeightPct > 0 ? h2 * nHeightPct / 100 : h2, p->cFontName);
  (void)nWidthPct;  // the second font keeps its natural width
  Measure(*p);
  return p;
}

std::unique_ptr<TKvPrint> TKvPrint::CmNew(bool lPreview, int nSize, const std::string& cFace, int nSize2,
                                          const std::string& cDocument, const std::string& cModel, int nHeightPct,
                                          int nWidthPct) {
  auto p = Make(lPreview, cFace, cDocument, cModel);
  const int py = p->oPrn->nLogPixelY();
  // Unlike KoinNew, both fonts are passed through Shaped with the same percentages.
  p->oFont = Shaped(*p, Points(nSize, py), nHeightPct, nWidthPct);
  p->oFont2 = Shaped(*p, Points(nSize2, py), nHeightPct, nWidthPct);
  Measure(*p);
  return p;
}

// End is guarded by lEnded_, so a job already ended by the caller is not ended a second time here.
TKvPrint::~TKvPrint() { End(); }

void TKvPrint::Blank(int nRowPix, int nColPix) { oPrn->Say(nRowPix, nColPix, " ", oFont, 0, std::nullopt, 1, 0); }

void TKvPrint::StartPage() {
  oPrn->StartPage();
  // The blank at the page's corner is in the main font with no colour.
  if (S().lAutoMargin) Blank(0, 0);
}

void TKvPrint::EndPage() { oPrn->EndPage(); }

void TKvPrint::SetLandScape() {
  oPrn->SetLandscape();
  // The orientation changes the page, so the cell size and the resolutions are read again;
  // nGetHowY, nGetHowX and every centred text use the new values.
  Measure(*this);
  nVertRes = oPrn->nVertRes();
  nHorzRes = oPrn->nHorzRes();
}

void TKvPrint::SetPortrait() {
  oPrn->SetPortrait();
  Measure(*this);
  nVertRes = oPrn->nVertRes();
  nHorzRes = oPrn->nHorzRes();
}

void TKvPrint::End() {
  if (lEnded_) return;
  lEnded_ = true;
  // The mirror is written first; a failed write is reported with the file name but does not stop
  // the printer job from ending.
  if (oExcel) {
    const std::string name = oExcel->cName;
    if (!oExcel->END())
      win::MessageBox(win::HWND{}, kv::common::SETLANG("엑셀 파일을 끝까지 쓰지 못했습니다: ", "The spreadsheet file could not be written whole: ") + name,
                      kv::common::SETLANG("출력오류", "Print Error"), win::MB_OK | win::MB_ICONEXCLAMATION);
    oExcel.reset();
  }
  // The printer's current font is cleared before the fonts are deleted, and the fonts are deleted
  // only after the preview or printing has run, so nothing left to draw still needs them.
  if (oPrn) oPrn->SetFont(HFONT{});
  if (lPreview) oPrn->Preview();
  else oPrn->End();
  if (oFont) gdi::DeleteObject(oFont);
  if (oFont2) gdi::DeleteObject(oFont2);
  oFont = oFont2 = HFONT{};
  ClearFonts();
}

// ---- units -----------------------------------------------------------------------------------------------------

int TKvPrint::Row(double nRow) const {
  // Cells to pixels with the top margin and row ratio: row 3, margin 2, cell height 50 and ratio
  // 100 give (3 + 2) x 50 = 250; the column form has no ratio.
  return static_cast<int>((nRow + nTopMargin) * nRowPlus * nRowRatio / 100.0);
}
int TKvPrint::Col(double nCol) const { return static_cast<int>((nCol + nLeftMargin) * nColPlus); }

std::pair<double, double> TKvPrint::Cmtr2Pix(double& nRow, double& nCol) const {
  // Centimetres to millimetres times pixels per millimetre, less the offset, clamped at 0 and
  // truncated: 2 cm with 6600 pixels over 280 mm gives 2 x 10 x 6600 / 280 = 471.4, so 471; a size
  // of 0 answers 0.
  nRow = nVertSize > 0 ? std::trunc(std::max(0.0, nRow * 10 * nVertRes / nVertSize - nYOffset)) : 0;
  nCol = nHorzSize > 0 ? std::trunc(std::max(0.0, nCol * 10 * nHorzRes / nHorzSize - nXOffset)) : 0;
  return {nRow, nCol};
}

std::pair<double, double> TKvPrint::Inch2Pix(double& nRow, double& nCol) const {
  // The size in millimetres divided by 25.4 is the size in inches, so this multiplies by pixels
  // per inch; unlike Cmtr2Pix the result is not truncated.
  nRow = nVertSize > 0 ? std::max(0.0, nRow * nVertRes / (nVertSize / 25.4) - nYOffset) : 0;
  nCol = nHorzSize > 0 ? std::max(0.0, nCol * nHorzRes / (nHorzSize / 25.4) - nXOffset) : 0;
  return {nRow, nCol};
}

int TKvPrint::nGetHowY() const { return nRowPlus > 0 ? nVertRes / nRowPlus : 0; }
int TKvPrint::nGetHowX() const { return nColPlus > 0 ? nHorzRes / nColPlus : 0; }

// ---- text ------------------------------------------------------------------------------------------------------

HFONT TKvPrint::FontFor(const TKvFontArg& xFont, const std::string& cFace, bool& lOwned) const {
  lOwned = false;
  // Order of choice: a non-null font given is used and stays the caller's; a positive size makes a
  // new font that the caller must delete (lOwned); anything else is the main font.
  if (const HFONT* h = std::get_if<HFONT>(&xFont); h && *h) return *h;
  if (const int* n = std::get_if<int>(&xFont); n && *n > 0) {
    lOwned = true;
    return MakeFont(*n * nDPI / 300, cFace.empty() ? cFontName : cFace);
  }
  return oFont;
}

void TKvPrint::Say(double nRow, double nCol, const std::string& cText, int nTimes, bool lFont2,
                   std::optional<COLORREF> nClrText, const TKvFontArg& xFont, const std::string& cFace) {
  // The mirror gets the cell truncated to whole numbers and the text as a character value, before
  // and whatever the printer draws.
  if (oExcel) oExcel->Say(static_cast<int>(nRow), static_cast<int>(nCol), kv::xbase::Value::Char(cText));
  bool owned = false;
  // lFont2 wins over xFont and cFace, which are then not looked at.
  HFONT font = lFont2 ? oFont2 : FontFor(xFont, cFace, owned);
  const int y = Row(nRow), x = Col(nCol);
  const int times = std::max(1, nTimes);
  for (int k = 0; k < times; ++k) oPrn->Say(y + k, x + k, cText, font, 0, nClrText.value_or(0), 1, 0);
  // The closing empty text goes at the last strike's position.
  ResetText(*this, y + times - 1, x + times - 1);
  if (owned) gdi::DeleteObject(font);
}

int TKvPrint::CenterSay(double nRow, const std::string& cText, int nUnderline, const TKvFontArg& xFont, int nTimes) {
  bool owned = false;
  HFONT font = FontFor(xFont, {}, owned);
  const int y = Row(nRow);
  // Centring uses the measured width; the average character width only pads the type 2 rules.
  const int w = oPrn->GetTextWidth(cText, font), cw = std::max(1, AveWidth(*this, font));
  const int h = oPrn->GetTextHeight(cText, font);
  // Centred on the full page width without the left margin; a text wider than the page starts at
  // 0.
  const int x = std::max(0, (nHorzRes - w) / 2);
  const int times = std::max(1, nTimes);
  for (int k = 0; k < times; ++k) oPrn->Say(y + k, x + k, cText, font, 0, 0, 1, 0);
  const int foot = y + times - 1 + h, top = y + times - 1;
  // Type 1 is a 5-pixel rule at the text's foot reaching 10 pixels past each end.
  if (nUnderline == 1) Rule(foot, x - 10, foot + 5, x + w + 10);
  if (nUnderline == 2) {
    Rule(foot + 10, x - cw, foot + 12, x + w + cw);
    Rule(foot + 28, x - cw, foot + 33, x + w + cw);
  }
  if (nUnderline == 3) {
    Rule(top - 11, x - 10, top - 6, x + w + 10);
    Rule(foot + 11, x - 10, foot + 16, x + w + 10);
  }
  if (owned) gdi::DeleteObject(font);
  // The height used is the text's height scaled by the row ratio plus the underline's space: 40
  // pixels at ratio 150 with type 1 give 60 + 5 = 65.
  return h * nRowRatio / 100 + (nUnderline == 2 ? 10 : 5);
}

int TKvPrint::pCenterSay(int nRowPix, const std::string& cText, int nUnderline) {
  const int w = oPrn->GetTextWidth(cText, oFont), h = oPrn->GetTextHeight(cText, oFont);
  const int x = std::max(0, (nHorzRes - w) / 2), foot = nRowPix + h;
  oPrn->Say(nRowPix, x, cText, oFont, 0, 0, 1, 0);
  if (nUnderline == 1) Rule(foot, x - 10, foot + 5, x + w + 10);
  // In this form type 2 is a single 2-pixel rule, not the pair CenterSay draws.
  if (nUnderline == 2) Rule(foot, x - 10, foot + 2, x + w + 10);
  if (nUnderline == 3) {
    Rule(nRowPix - 12, x - 10, nRowPix - 7, x + w + 10);
    Rule(nRowPix - 7, x - 10, nRowPix - 2, x + w + 10);
    Rule(foot, x - 10, foot + 5, x + w + 10);
    Rule(foot + 5, x - 10, foot + 10, x + w + 10);
  }
  return h * nRowRatio / 100 + (nUnderline == 2 ? 10 : 5);
}

void TKvPrint::CSay(double nRow, const std::string& cText, int nTimes, int nShift, bool lFont2) {
  HFONT font = lFont2 ? oFont2 : oFont;
  const int cw = std::max(1, AveWidth(*this, font));
  const int chars = static_cast<int>(cText.size());  // a double-byte letter is two cells
  // The width is estimated as bytes times the average width, not measured: 10 bytes at 20 pixels
  // on a 4800-pixel page start at (4800 - 200) / 2 = 2300, and nShift 2 moves that to 2340; the
  // second font ignores nShift.
  const int x = std::max(0, (nHorzRes - chars * cw) / 2 + (lFont2 ? 0 : nShift * cw));
  // The row uses no top margin, unlike Row.
  const int y = static_cast<int>(nRow * nRowPlus * nRowRatio / 100.0);
  const int times = std::max(1, nTimes);
  for (int k = 0; k < times; ++k) oPrn->Say(y + k, x + k, cText, font, 0, 0, 1, 0);
}

void TKvPrint::CISay(double nRow, const std::string& cText, int nTimes, int nShift, bool lFont2) {
  HFONT font = lFont2 ? oFont2 : oFont;
  const int cw = std::max(1, AveWidth(*this, font));
  const int w = oPrn->GetTextWidth(cText, font), h = oPrn->GetTextHeight(cText, font);
  const int chars = static_cast<int>(cText.size());  // a double-byte letter is two cells
  const int x = std::max(0, (nHorzRes - chars * cw) / 2 + (lFont2 ? 0 : nShift * cw));
  const int y = static_cast<int>(nRow * nRowPlus * nRowRatio / 100.0);
  const int times = std::max(1, nTimes);
  // The bar is drawn first (colour 0 is the stock black brush) with the measured text size, grown
  // by the extra strikes, and the white text goes over it.
  Rule(y, x, y + h + times - 1, x + w + times - 1);
  for (int k = 0; k < times; ++k) oPrn->Say(y + k, x + k, cText, font, 0, gdi::RGB(255, 255, 255), 1, 0);
  ResetText(*this, y, x);
}

void TKvPrint::SpaceSay(int nRowPix, int nColPix, const std::string& cText, HFONT hFont, int nSpace,
                        std::optional<COLORREF> nClrText) {
  HFONT font = hFont ? hFont : oFont;
  const int cw = std::max(1, AveWidth(*this, font));
  // The advance per byte: width 20 and nSpace 50 give a step of 30.
  const int step = cw + cw * nSpace / 100;
  int x = nColPix;
  // One character at a time: a double-byte character is one letter.
  for (std::size_t i = 0; i < cText.size();) {
    // A byte of 0x80 or more with a byte after it starts a two-byte letter; a lone high byte at
    // the end is written as one.
    const std::size_t n = static_cast<unsigned char>(cText[i]) >= 0x80 && i + 1 < cText.size() ? 2 : 1;
    oPrn->Say(nRowPix, x, cText.substr(i, n), font, 0, nClrText, 1, 0);
    // A two-byte letter advances two steps, so "A" then a two-byte letter puts the second at x +
    // 30 and the next letter at x + 90.
    x += step * static_cast<int>(n);
    i += n;
  }
}

void TKvPrint::KvCmSay(double nRow, double nCol, const std::string& cText, HFONT hFont,
                       std::optional<COLORREF> nClrText, int nTimes, int nSpace) {
  // Both coordinates are converted in place, with the offsets subtracted; the margins are not
  // added here but by CmSay.
  Cmtr2Pix(nRow, nCol);
  const int y = static_cast<int>(nRow), x = static_cast<int>(nCol);
  HFONT font = hFont ? hFont : oFont;
  const auto once = [&](int dy) {
    if (nSpace != 0) SpaceSay(y + dy, x + dy, cText, font, nSpace, nClrText);
    else oPrn->Say(y + dy, x + dy, cText, font, 0, nClrText, 1, 0);
  };
  once(0);
  // With nTimes above 1 there are nTimes strikes after the first, so nTimes 3 writes at offsets 0,
  // 1, 2 and 3.
  if (nTimes > 1)
    for (int k = 1; k <= nTimes; ++k) once(k);
}

void TKvPrint::CmSay(double nRow, double nCol, const std::string& cText, int nTimes, bool lFont2,
                     std::optional<COLORREF> nClrText, const TKvFontArg& xFont, const std::string& cFace, int nSpace) {
  HFONT font = lFont2 ? oFont2 : oFont;
  bool owned = false;
  // A non-null font given replaces the main or second font; a positive size in points makes one
  // for this call, deleted afterwards.
  if (const HFONT* h = std::get_if<HFONT>(&xFont); h && *h) font = *h;
  if (const int* n = std::get_if<int>(&xFont); n && *n > 0) {
    font = MakeFont(Points(*n, oPrn->nLogPixelY()), cFace.empty() ? cFontName : cFace);
    owned = true;
  }
  // The margins are added to the centimetre values before conversion, and nTimes is at least 1 so
  // a single text is written once.
  KvCmSay(nRow + nTopMargin, nCol + nLeftMargin, cText, font, nClrText, std::max(1, nTimes), nSpace);
  if (owned) gdi::DeleteObject(font);
}

// ---- rules and areas -------------------------------------------------------------------------------------------

void TKvPrint::Rule(int nTop, int nLeft, int nBottom, int nRight, COLORREF nColor) {
  // Colour 0 uses the stock black brush, which is neither made nor deleted; any other colour gets
  // a brush made and deleted on each call.
  if (nColor == 0) {
    oPrn->FillRect(nTop, nLeft, nBottom, nRight, HBRUSH(gdi::GetStockObject(gdi::BLACK_BRUSH)));
    return;
  }
  HBRUSH b = gdi::CreateSolidBrush(nColor);
  oPrn->FillRect(nTop, nLeft, nBottom, nRight, b);
  gdi::DeleteObject(b);
}

void TKvPrint::StyledRule(int x1, int y1, int x2, int y2, int nWidth, int nStyle, COLORREF nColor) {
  if (nStyle <= 0) {
    // A solid rule: a filled band nWidth thick along the line.
    if (y1 == y2) Rule(y1, std::min(x1, x2), y1 + nWidth, std::max(x1, x2), nColor);
    else Rule(std::min(y1, y2), x1, std::max(y1, y2), x1 + nWidth, nColor);
    return;
  }
  // Styled rules are 1-pixel pen lines; nWidth is not used for them.
  HPEN pen = gdi::CreatePen(nStyle, 1, nColor);
  oPrn->Line(y1, x1, y2, x2, pen);
  // The stock black pen is selected back before the styled pen is deleted, so the output context
  // is not left holding a deleted pen.
  if (oPrn->hDCOut) gdi::SelectObject(oPrn->hDCOut, HPEN(gdi::GetStockObject(gdi::BLACK_PEN)));
  gdi::DeleteObject(pen);
}

void TKvPrint::pHLine(int nRowPix, int nLeftPix, int nRightPix, int nStrokes) {
  // Each stroke is a 1-pixel rule one pixel below the last; nStrokes under 1 still draws one.
  for (int k = 0; k < std::max(1, nStrokes); ++k) Rule(nRowPix + k, nLeftPix, nRowPix + k + 1, nRightPix);
}

void TKvPrint::HLine(double nRow, double nLeft, double nRight, int nWidth, int nStyle, COLORREF nColor, int nPlus) {
  // The thickness includes nLineDepthPlus and is at least 1 pixel; nPlus lengthens the right end
  // in pixels.
  const int y = Row(nRow), w = std::max(1, nWidth + nLineDepthPlus);
  const int right = Col(nRight) + nPlus;
  StyledRule(Col(nLeft), y, right, y, w, nStyle, nColor);
  Blank(y, right + 2);
}

void TKvPrint::VLine(double nTop, double nCol, double nBottom, int nWidth, int nStyle, COLORREF nColor) {
  const int x = Col(nCol), w = std::max(1, nWidth + nLineDepthPlus);
  const int bottom = Row(nBottom);
  StyledRule(x, Row(nTop), x, bottom, w, nStyle, nColor);
  Blank(bottom + 2, x);
}

void TKvPrint::cmHLine(double nRow, double nLeft, double nRight, int nWidth, int nStyle, COLORREF nColor) {
  // Both ends use the same row; the second conversion is made only for the right end's column.
  double r = nRow + nTopMargin, l = nLeft + nLeftMargin, r2 = nRow + nTopMargin, rt = nRight + nLeftMargin;
  Cmtr2Pix(r, l);
  Cmtr2Pix(r2, rt);
  StyledRule(static_cast<int>(l), static_cast<int>(r), static_cast<int>(rt), static_cast<int>(r),
             std::max(1, nWidth + nLineDepthPlus), nStyle, nColor);
}

void TKvPrint::cmVLine(double nTop, double nCol, double nBottom, int nWidth, int nStyle, COLORREF nColor) {
  // Only the bottom is scaled by the row ratio; the top is not.
  double t = nTop + nTopMargin, c = nCol + nLeftMargin, b = (nBottom + nTopMargin) * nRowRatio / 100.0,
         c2 = nCol + nLeftMargin;
  Cmtr2Pix(t, c);
  Cmtr2Pix(b, c2);
  StyledRule(static_cast<int>(c), static_cast<int>(t), static_cast<int>(c), static_cast<int>(b),
             std::max(1, nWidth + nLineDepthPlus), nStyle, nColor);
}

void TKvPrint::Line(double nTop, double nLeft, double nBottom, double nRight, int nTimes, int nStyle,
                    COLORREF nColor) {
  HPEN pen = gdi::CreatePen(std::max(0, nStyle), 1, nColor);
  // Each stroke is moved one pixel right; nStyle below 0 becomes 0.
  for (int k = 0; k < std::max(1, nTimes); ++k) oPrn->Line(Row(nTop), Col(nLeft) + k, Row(nBottom), Col(nRight) + k, pen);
  if (oPrn->hDCOut) gdi::SelectObject(oPrn->hDCOut, HPEN(gdi::GetStockObject(gdi::BLACK_PEN)));
  gdi::DeleteObject(pen);
}

void TKvPrint::Box(double nTop, double nLeft, double nBottom, double nRight, int nWidth, COLORREF nColor, int nType) {
  // Type 20 draws nothing; every other type draws each side as a solid band through HLine or VLine
  // unless the type leaves it out.
  if (nType == 20) return;
  const bool left = nType != 1 && nType != 14, top = nType != 2 && nType != 16, right = nType != 3 && nType != 14,
             bottom = nType != 4 && nType != 16;
  if (top) HLine(nTop, nLeft, nRight, nWidth, 0, nColor);
  if (bottom) HLine(nBottom, nLeft, nRight, nWidth, 0, nColor);
  if (left) VLine(nTop, nLeft, nBottom, nWidth, 0, nColor);
  if (right) VLine(nTop, nRight, nBottom, nWidth, 0, nColor);
}

void TKvPrint::cmBox(double nTop, double nLeft, double nBottom, double nRight, int nWidth, COLORREF nColor) {
  cmHLine(nTop, nLeft, nRight, nWidth, 0, nColor);
  cmHLine(nBottom, nLeft, nRight, nWidth, 0, nColor);
  // The bottom is divided by the row ratio here because cmVLine multiplies it back: bottom 10 at
  // ratio 150 becomes 6.67 and again 10, so with no top margin the vertical rules end at the
  // bottom rule; a ratio below 1 is treated as 1.
  cmVLine(nTop, nLeft, nBottom * 100.0 / std::max(1, nRowRatio), nWidth, 0, nColor);
  cmVLine(nTop, nRight, nBottom * 100.0 / std::max(1, nRowRatio), nWidth, 0, nColor);
}

void TKvPrint::SBox(double nTop, double nLeft, double nBottom, double nRight, int nWidth,
                    std::optional<COLORREF> nFillColor) {
  const int t = Row(nTop), l = Col(nLeft), b = Row(nBottom), r = Col(nRight);
  const int thin = std::max(1, nWidth), thick = thin + 3;
  // The fill is drawn before the rules so it cannot cover them.
  if (nFillColor) {
    HBRUSH brush = gdi::CreateSolidBrush(*nFillColor);
    oPrn->FillRect(t, l, b, r, brush);
    gdi::DeleteObject(brush);
  }
  Rule(t, l, b, l + thin);               // left
  Rule(t, l, t + thin, r);               // top
  Rule(t, r, b, r + thick);              // right
  Rule(b, l, b + thick, r + thick);      // bottom, under the right one's foot
}

void TKvPrint::FillBox(const std::vector<double>& aRect, std::optional<COLORREF> nColor) {
  // Without a colour or with fewer than four values nothing is drawn; values past the fourth are
  // ignored.
  if (!nColor || aRect.size() < 4) return;
  HBRUSH brush = gdi::CreateSolidBrush(*nColor);
  oPrn->FillRect(Row(aRect[0]), Col(aRect[1]), Row(aRect[2]), Col(aRect[3]), brush);
  gdi::DeleteObject(brush);
}

void TKvPrint::cmFillBox(const std::vector<double>& aRect, std::optional<COLORREF> nColor) {
  if (!nColor || aRect.size() < 4) return;
  // The bottom is scaled by the row ratio as in cmVLine.
  double t = aRect[0] + nTopMargin, l = aRect[1] + nLeftMargin, b = (aRect[2] + nTopMargin) * nRowRatio / 100.0,
         r = aRect[3] + nLeftMargin;
  Cmtr2Pix(t, l);
  Cmtr2Pix(b, r);
  HBRUSH brush = gdi::CreateSolidBrush(*nColor);
  oPrn->FillRect(static_cast<int>(t), static_cast<int>(l), static_cast<int>(b), static_cast<int>(r), brush);
  gdi::DeleteObject(brush);
}

// ---- pictures and bar codes ------------------------------------------------------------------------------------

bool TKvPrint::Picture(int nRowPix, int nColPix, HBITMAP hBitmap, bool lOwned, const std::string& cName, int nDiv,
                       int nMul, int nWidth, int nHeight, int nPer) {
  // A missing bitmap is reported with the name given and nothing is drawn or deleted.
  if (!hBitmap) {
    win::MessageBox(win::HWND{}, kv::common::SETLANG("그림을 읽을 수 없습니다: ", "The picture could not be read: ") + cName,
                    kv::common::SETLANG("출력오류", "Print Error"), win::MB_OK | win::MB_ICONEXCLAMATION);
    return false;
  }
  const gdi::SIZE sz = gdi::GetBitmapSize(hBitmap);
  int w = nWidth > 0 ? nWidth : sz.cx, h = nHeight > 0 ? nHeight : sz.cy;
  // Scaling applies only when nPer is above 0: a 150-pixel bitmap at 600 dpi with nPer 75 is 1200
  // pixels, then 600 with nDiv 2; nMul above 0 wins over nDiv.
  if (nPer > 0) {
    w = w * nDPI / nPer;
    h = h * nDPI / nPer;
    if (nMul > 0) w *= nMul, h *= nMul;
    else if (nDiv > 1) w /= nDiv, h /= nDiv;
  }
  oPrn->SayBitmap(nRowPix, nColPix, hBitmap, std::max(1, w), std::max(1, h));
  // Only an owned bitmap is deleted after drawing; an image's bitmap stays with its owner.
  if (lOwned) gdi::DeleteObject(hBitmap);
  return true;
}

namespace {
HBITMAP LoadPicture(const std::string& cBitmap) {
  // A name containing a dot is read as a file; any other name is looked up in the current
  // resources.
  if (cBitmap.find('.') != std::string::npos) return kv::controls::NVIEWLIBLOAD(cBitmap, 0);
  return win::LoadResBitmap(win::GetCurrentResources(), cBitmap);
}
}  // namespace

bool TKvPrint::SayBitmap(double nRow, double nCol, const std::string& cBitmap, int nDiv, int nMul, int nWidth,
                         int nHeight) {
  return Picture(Row(nRow), Col(nCol), LoadPicture(cBitmap), true, cBitmap, nDiv, nMul, nWidth, nHeight, 75);
}

bool TKvPrint::cmSayBitmap(double nRow, double nCol, const std::string& cBitmap, int nDiv, int nMul, double nWidth,
                           double nHeight) {
  double r = nRow + nTopMargin, c = nCol + nLeftMargin;
  Cmtr2Pix(r, c);
  HBITMAP h = LoadPicture(cBitmap);
  // With both sizes given, they are converted from centimetres and drawn as they are (nPer 0);
  // otherwise the bitmap's own size is scaled by dpi / 76 and by nMul or nDiv.
  if (nWidth > 0 && nHeight > 0) {
    double hh = nHeight, ww = nWidth;
    Cmtr2Pix(hh, ww);
    return Picture(static_cast<int>(r), static_cast<int>(c), h, true, cBitmap, 1, 0, static_cast<int>(ww),
                   static_cast<int>(hh), 0);
  }
  return Picture(static_cast<int>(r), static_cast<int>(c), h, true, cBitmap, nDiv, nMul, 0, 0, 76);
}

bool TKvPrint::SayImage(double nRow, double nCol, const kv::controls::TKvImage& oImage, int nDiv, int nMul,
                        int nWidth, int nHeight) {
  return Picture(Row(nRow), Col(nCol), oImage.hBitmap, false, oImage.cBmpFile, nDiv, nMul, nWidth, nHeight, 75);
}

bool TKvPrint::CmSayImage(double nRow, double nCol, const kv::controls::TKvImage& oImage, int nDiv, int nMul,
                          double nWidth, double nHeight) {
  double r = nRow + nTopMargin, c = nCol + nLeftMargin;
  Cmtr2Pix(r, c);
  if (nWidth > 0 && nHeight > 0) {
    double hh = nHeight, ww = nWidth;
    Cmtr2Pix(hh, ww);
    return Picture(static_cast<int>(r), static_cast<int>(c), oImage.hBitmap, false, oImage.cBmpFile, 1, 0,
                   static_cast<int>(ww), static_cast<int>(hh), 0);
  }
  return Picture(static_cast<int>(r), static_cast<int>(c), oImage.hBitmap, false, oImage.cBmpFile, nDiv, nMul, 0, 0,
                 76);
}

void TKvPrint::Draw3of9(double nRow, double nCol, const std::string& cText, bool lCheck, COLORREF nColor,
                        bool lHorizontal, double nBarWidth, double nHeight) {
  // Only the position is converted from cells; the rest goes to the bar code routine unchanged.
  KV_3OF9(Row(nRow), Col(nCol), cText, *oPrn, lCheck, nColor, lHorizontal, nBarWidth, nHeight);
}

void TKvPrint::DrawForm() {
  std::string first, other;
  // Eighteen groups of ten characters: the first row marks every tenth column with a star, the
  // others number each column 1 to 9 with a star on the tenth.
  for (int k = 0; k < 18; ++k) first += "         *", other += "123456789*";
  Say(1, 0, first);
  for (int row = 2; row <= 90; ++row) Say(row, 0, other);
}

void TKvPrint::cmDrawForm() {
  // Every 5 mm down to 297 and every 10 mm across to 210, in the second font and without the
  // margins; the first column shows the distance down, the others the distance across.
  for (int mm = 0; mm <= 297; mm += 5) {
    for (int across = 0; across <= 210; across += 10) {
      const int value = across == 0 ? mm : across;
      KvCmSay(mm / 10.0, across / 10.0, std::to_string(value), oFont2);
    }
  }
}

// ---- fonts -----------------------------------------------------------------------------------------------------

HFONT TKvPrint::Kv_Font(int nSize, const std::string& cFace, bool lBold, bool lItalic, bool lUnderline) {
  HFONT plain = MakeFont(Points(nSize, oPrn->nLogPixelY()), cFace.empty() ? cFontName : cFace, 0, lBold, lItalic, lUnderline);
  // Kept so End or ClearFonts can delete it; the caller must not delete it.
  aFonts.push_back(plain);
  return plain;
}

HFONT TKvPrint::Kv_Font2(int nSize, const std::string& cFace, bool lBold, bool lItalic, bool lUnderline) {
  const std::string face = cFace.empty() ? cFontName : cFace;
  const int h = Points(nSize, oPrn->nLogPixelY());
  HFONT plain = MakeFont(h, face, 0, lBold, lItalic, lUnderline);
  const int w = AveWidth(*this, plain);
  gdi::DeleteObject(plain);
  // The width is the natural average width times 100 / 72, rounded: 30 pixels become 41.7, so 42.
  HFONT wide = MakeFont(h, face, static_cast<int>(std::lround(w * 100.0 / 72)), lBold, lItalic, lUnderline);
  aFonts.push_back(wide);
  return wide;
}

HFONT TKvPrint::Kv_EzFont(int nSize, const std::string& cFace) {
  const std::string face = cFace.empty() ? cFontName : cFace;
  std::string upper = face;
  // The face is upper-cased so the "OCR" test ignores case.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const int charset = upper.find("OCR") != std::string::npos ? 49 : 129;
  // Without a device context no font is made and a null font is answered; the font made is not
  // kept in aFonts.
  if (!oPrn->hDC) return HFONT{};
  return gdi::EZCREATEFONT(oPrn->hDC, face, nSize * 10, 0, 1, true, charset);
}

void TKvPrint::ClearFonts() {
  // The list is emptied after the deletes, so a second call deletes nothing.
  for (HFONT f : aFonts)
    if (f) gdi::DeleteObject(f);
  aFonts.clear();
}

void TKvPrint::ReBuild(int nSize, const std::string& cFace) {
  // Only these two faces are kept; any other is passed as empty, which MakeFont turns into the
  // default face, not cFontName.
  const bool kept = cFace == kv::sys::KO("궁서체") || cFace == kv::sys::KO("바탕체");
  if (oFont) gdi::DeleteObject(oFont);
  // Only the main font is replaced; the second font is left as it was.
  oFont = MakeFont(nSize * nDPI / 300, kept ? cFace : std::string());
  nVertRes = oPrn->nVertRes();
  nHorzRes = oPrn->nHorzRes();
  Measure(*this);
}

void PR_VIEW(const std::vector<std::string>& aLines, bool lPreview, PPrinter oDevice) {
  const bool english = kv::common::NOW_LANG == kv::common::kLangEnglish;
  // Main font size 45, that is 45 x dpi / 300 pixels, in a fixed-pitch face when the language is
  // English.
  std::unique_ptr<TKvPrint> p = TKvPrint::New(lPreview, 45, english ? "Courier New" : kv::sys::KO("굴림"));
  if (oDevice) {
    // A job given (a file to print into): the fonts and geometry of the object stay, the job is the caller's.
    oDevice->lMeta = lPreview;
    // The object's own job is ended and replaced by the caller's; the fonts and the cell size
    // measured on the first printer stay in use.
    p->oPrn->End(true);
    p->oPrn = oDevice;
  }
  // Ten lines are kept for the header; a page holds at least one line.
  const int perPage = std::max(1, p->nGetHowY() - 10);
  const int right = p->nGetHowX() - 2;
  const std::string time = kv::common::SETLANG("시간: ", "Time: ") + TIMETEXT();
  int onPage = 0;
  for (const std::string& line : aLines) {
    if (onPage == 0) {
      p->StartPage();
      p->CenterSay(3, kv::common::SETLANG("통계결과", "Statistical Result"));
      // The time is right-aligned by its byte count, two cells short of the line's end.
      p->Say(3, right - static_cast<int>(time.size()), time);
      // A 5-pixel rule at row 5 and a 2-pixel one just below form the header's double rule.
      p->HLine(5, 4, right, 5);
      p->HLine(5.2, 4, right, 2);
    }
    p->Say(onPage + 6, 4, line);
    // A full page is closed here, and the next line opens a new page with its header.
    if (++onPage == perPage) {
      p->EndPage();
      onPage = 0;
    }
  }
  // A last partial page is closed; with no lines no page is started and the job is only ended.
  if (onPage > 0) p->EndPage();
  p->End();
}

}  // namespace kv::results
