// The column report (see report.h).
#include "results/report.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/globals.h"
#include "common/lang.h"
#include "platform/gdi/dib.h"
#include "platform/sys/cp949.h"
#include "platform/sys/user_file.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "results/res_dialog.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"

namespace kv::results {

namespace win = kv::win;
namespace xb = kv::xbase;
using kv::common::SETLANG;

namespace {

// Guards of the block families, held for the whole program: a block of a family never runs while another
// of the same family runs (a report printed from inside another report's block skips them).
struct Guards {
  // Each flag is true only while a block of its family runs. bEndPage, bPostPage and bPostEnd all
  // share endPage, so none of the three can start while another of them is running.
  bool change = false, startPage = false, endPage = false, startLine = false, endLine = false, startGroup = false,
       endGroup = false;
};
// A function-local static, built on first call and shared by every report in the program, so
// nesting is detected across reports.
Guards& G() {
  static Guards g;
  return g;
}

// Runs f only when the flag is clear. The flag is cleared both on a normal return and on an
// exception, which is rethrown, so a throwing block does not leave its family disabled for the
// rest of the program.
template <class F>
void Guarded(bool& flag, F&& f) {
  if (flag) return;
  flag = true;
  try {
    f();
  } catch (...) {
    flag = false;
    throw;
  }
  flag = false;
}

// Case and surrounding blanks are ignored, so " center " gives 3. Any other word, empty included,
// gives otherwise. SayLine reads 1 as left, 2 as right and 3 as centred.
int AlignOf(const std::string& word, int otherwise) {
  std::string w = kv::xbase::UPPER(kv::xbase::ALLTRIM(word));
  if (w == "LEFT") return 1;
  if (w == "RIGHT") return 2;
  if (w == "CENTER" || w == "CENTERED") return 3;
  return otherwise;
}

// A total at dec decimals. A sum of binary fractions is good to 15 significant digits; the places past
// them are its noise (the sum of 21.0, 22.8, ... is 237.90000000000003) and print as zeros.
std::string Fixed(double v, int dec) {
  // Traced with v = 237.90000000000003 and dec = 2: intDigits = 3 and kept = min(2, 12) = 2,
  // giving "237.90". With v = 1e14 (15 integer digits) and dec = 2, kept = 0, snprintf gives
  // "100000000000000" and the padding adds ".00".
  dec = std::clamp(dec, 0, 15);
  int intDigits = 1;
  // The count stops at 300 digits, and the 400-byte buffer holds that many digits plus a sign, a
  // point and up to 15 decimals.
  for (double a = std::fabs(v); a >= 10 && intDigits < 300; a /= 10) ++intDigits;
  const int kept = std::min(dec, std::max(0, 15 - intDigits));
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", kept, v);
  std::string out = buf;
  // A format with zero places prints no point, so one is added before the padding zeros.
  if (kept < dec) out += (kept == 0 ? "." : "") + std::string(static_cast<std::size_t>(dec - kept), '0');
  return out;
}

}  // namespace

// ---- columns and groups ----------------------------------------------------------------------------------------

std::string TRColumn::Text(const xb::Value& v) {
  // Numbers go through STR and are trimmed both ways. Character values are trimmed only on the
  // right, so leading blanks still indent. Kinds not listed give an empty string, which Play
  // counts as blank.
  if (v.IsNum()) return xb::ALLTRIM(xb::STR(v));
  if (v.IsDate()) return xb::DTOC(v);
  if (v.IsLogical()) return v.Bool() ? kv::common::CYESLOGIC : kv::common::CNOLOGIC;
  if (v.IsMemo()) return SETLANG("<메모>", "<Memo>");
  if (v.IsChar()) return xb::TRIM(v.Str());
  return "";
}

// Holds one total per column, indexed like aColumns. A zero counter tells Play that the group has
// seen no record yet, so it takes a fresh key on the next one.
void TRGroup::Reset(std::size_t nColumns) {
  aTotal.assign(nColumns, 0.0);
  nCounter = 0;
}

// Without bGroup the stored key is left as it was.
void TRGroup::Evaluate() {
  if (bGroup) oValue = bGroup();
}

// True when the key now differs from the one Evaluate stored. A group without bGroup never reports
// a change.
bool TRGroup::Check() const { return bGroup && !bGroup().SameAs(oValue); }

// ---- the text-file device --------------------------------------------------------------------------------------

TRFile::TRFile(const std::string& cFileName) : cFile(cFileName) {
  // Created at once, so that a name that cannot be written is known before the report runs.
  const int fd = ::open(kv::sys::Cp949ToUtf8(cFile).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // O_CREAT|O_APPEND creates the file without truncating it, and the descriptor is closed at once.
  // TReport::New copies lOk and cError to decide whether the report runs.
  lOk = fd >= 0;
  if (fd >= 0) ::close(fd);
  else cError = SETLANG("파일을 만들 수 없습니다: ", "The file cannot be created: ") + cFile;
}

// The page starts with at least one line even when nPageLines is zero or negative. Say grows it
// past that.
void TRFile::StartPage() { aPage_.assign(static_cast<std::size_t>(std::max(1, nPageLines)), std::string()); }

// Negative positions are dropped. The line is padded with blanks to reach the column, and the text
// overwrites whatever is there: "ab" with "xy" at column 4 becomes "ab  xy".
void TRFile::Say(int nRow, int nCol, const std::string& cText) {
  if (nRow < 0 || nCol < 0) return;
  if (static_cast<std::size_t>(nRow) >= aPage_.size()) aPage_.resize(static_cast<std::size_t>(nRow) + 1);
  std::string& line = aPage_[static_cast<std::size_t>(nRow)];
  const std::size_t at = static_cast<std::size_t>(nCol);
  if (line.size() < at + cText.size()) line.resize(at + cText.size(), ' ');
  line.replace(at, cText.size(), cText);
}

// Trailing blank lines are dropped and each line is right-trimmed before it gets CRLF. Every page
// after the first is preceded by a form feed. All pages collect in cOut_ until End writes them.
void TRFile::EndPage() {
  while (!aPage_.empty() && xb::TRIM(aPage_.back()).empty()) aPage_.pop_back();
  if (nPages > 0) cOut_ += "\f\r\n";
  for (const std::string& l : aPage_) cOut_ += xb::TRIM(l) + "\r\n";
  aPage_.clear();
  ++nPages;
}

// The whole text is written in one call. A nonzero result from WriteUserFile sets cError and
// returns false.
bool TRFile::End() {
  if (kv::sys::WriteUserFile(kv::sys::Cp949ToUtf8(cFile), cOut_) != 0) {
    cError = SETLANG("파일을 쓸 수 없습니다: ", "The file cannot be written: ") + cFile;
    return false;
  }
  return true;
}

// ---- creation -------------------------------------------------------------------------------------------------

PReport TReport::New(const TReportArgs& a) {
  // The device is chosen in this order: a given device (a screen preview when it records a
  // metafile), the printer, the screen preview, the text file, and otherwise the printer.
  auto r = std::make_shared<TReport>();
  r->lSummary = a.lSummary;
  r->cFile = a.cFile;
  r->cName = a.cName;
  if (a.oDevice) {
    r->oDevice = a.oDevice;
    r->lScreen = a.oDevice->lMeta;
    r->lPrinter = !r->lScreen;
  } else if (a.lPrinter) {
    r->oDevice = TPrinter::New(a.cName, false);
    r->lPrinter = true;
  } else if (a.lScreen) {
    r->oDevice = TPrinter::New(a.cName, false, true);
    r->lScreen = true;
  } else if (!a.cFile.empty()) {
    r->oFile = std::make_shared<TRFile>(a.cFile);
  } else {
    r->oDevice = TPrinter::New(a.cName, false);
    r->lPrinter = true;
  }
  // Without a name, the device's document name is used, or a fixed default when there is none.
  if (r->cName.empty()) r->cName = r->oDevice && !r->oDevice->cDocument.empty() ? r->oDevice->cDocument : "Printing report";
  // An empty title, header or footer list becomes one empty block, so Stabilize still reserves one
  // line of its font for it.
  r->oTitle.aLine = a.aTitle.empty() ? std::vector<Block>{[] { return std::string(); }} : a.aTitle;
  r->oHeader.aLine = a.aHead.empty() ? std::vector<Block>{[] { return std::string(); }} : a.aHead;
  r->oFooter.aLine = a.aFoot.empty() ? std::vector<Block>{[] { return std::string(); }} : a.aFoot;
  // Unless given, the title is centred and the header and footer are left-aligned.
  r->oTitle.nAlign = AlignOf(a.cTitleAlign, 3);
  r->oHeader.nAlign = AlignOf(a.cHeadAlign, 1);
  r->oFooter.nAlign = AlignOf(a.cFootAlign, 1);
  r->aFontSpec = a.aFont.empty() ? std::vector<TRFont>{TRFont{}} : a.aFont;
  std::vector<double> pens = a.aPen.empty() ? std::vector<double>{1} : a.aPen;
  // On a text file the units are characters and lines: one "pixel" per inch, every pen one unit
  // wide, null font handles, and text colours kept only so that indexing stays in range.
  if (r->oFile) {
    r->lCreated = r->oFile->lOk;
    r->cError = r->oFile->cError;
    r->nWidth = r->oFile->nWidth;
    r->nHeight = r->oFile->nPageLines;
    r->nLogPixX = r->nLogPixY = 1;
    r->aPen.assign(pens.size(), 1);
    r->aFont.assign(r->aFontSpec.size(), HFONT{});
    r->aClrText.assign(r->aFontSpec.size(), 0);
    return r;
  }
  // Without a device context, lCreated stays false.
  if (!r->oDevice || !r->oDevice->hDC) return r;  // not created: Activate ends it without output
  r->lCreated = true;
  r->nWidth = r->oDevice->nHorzRes();
  r->nHeight = r->oDevice->nVertRes();
  r->nLogPixX = r->oDevice->nLogPixelX();
  r->nLogPixY = r->oDevice->nLogPixelY();
  // Pen widths are given in points: points × vertical dpi / 72, at least 1. For example, 1 pt at
  // 600 dpi gives 8 pixels.
  for (double w : pens) r->aPen.push_back(std::max(1, static_cast<int>(w * r->nLogPixY / 72)));
  r->nPenHorz = r->aPen[0];
  r->aClrText.assign(r->aFontSpec.size(), 0);
  r->MakeFonts();
  // Sets 0.2-inch left (1), right (2), top (4) and bottom (5) margins at the device's resolution.
  for (int which : {1, 2, 4, 5}) r->Margin(0.2, which);
  return r;
}

TReport::~TReport() { ReleaseFonts(); }

// ReleaseFonts also drops the shadow brush, so Shadow rebuilds it from nClrShadow. The negative
// height asks GDI for a character height: 10 pt at 600 dpi gives -83. Weight 700 is bold and 400
// is normal.
void TReport::MakeFonts() {
  ReleaseFonts();
  for (const TRFont& f : aFontSpec) {
    const int h = -std::abs(f.nHeight) * nLogPixY / 72;
    aFont.push_back(gdi::CreateFont(h, 0, 0, 0, f.lBold ? 700 : 400, f.lItalic, false, false, 0, 0, 0, 0, 0, f.cFace));
  }
}

// Leaves aFont empty, so MakeFonts can append a fresh set.
void TReport::ReleaseFonts() {
  for (HFONT& h : aFont)
    if (h) gdi::DeleteObject(h);
  aFont.clear();
  if (hShdBrush_) gdi::DeleteObject(hShdBrush_);
  hShdBrush_ = HBRUSH{};
}

// nUnit 2 means centimetres, otherwise inches. Top (4) and bottom (5) use the vertical dpi. On a
// text file every margin becomes 0. For example, 0.2 in at 600 dpi gives 120 pixels. Clearing
// lStable marks the layout as stale.
void TReport::Margin(double nValue, int nWhich, int nUnit) {
  const double inches = nUnit == 2 ? nValue / 2.54 : nValue;
  const int ppi = (nWhich == 4 || nWhich == 5) ? nLogPixY : nLogPixX;
  const int px = oFile ? 0 : static_cast<int>(inches * ppi);
  switch (nWhich) {
    case 2: nRightMargin = px; break;
    case 4: nTopMargin = px; break;
    case 5: nDnMargin = px; break;
    default: nLeftMargin = px; break;
  }
  lStable = false;
}

// Positions are 1-based. Out-of-range numbers are ignored.
void TReport::DelColumn(int n) {
  if (n < 1 || n > static_cast<int>(aColumns.size())) return;
  aColumns.erase(aColumns.begin() + (n - 1));
  lStable = false;
}

// The position is clamped to 1..size+1, so 0 inserts first and any larger number appends. A null
// column is ignored.
void TReport::InsColumn(std::shared_ptr<TRColumn> c, int n) {
  if (!c) return;
  const int at = std::clamp(n, 1, static_cast<int>(aColumns.size()) + 1);
  aColumns.insert(aColumns.begin() + (at - 1), std::move(c));
  lStable = false;
}

// Positions are 1-based. Out-of-range numbers are ignored.
void TReport::DelGroup(int n) {
  if (n < 1 || n > static_cast<int>(aGroups.size())) return;
  aGroups.erase(aGroups.begin() + (n - 1));
  lStable = false;
}

// nFont is 1-based. Fonts without a colour slot are ignored.
void TReport::SetTxtColor(COLORREF nColor, int nFont) {
  if (nFont < 1 || nFont > static_cast<int>(aClrText.size())) return;
  aClrText[static_cast<std::size_t>(nFont - 1)] = nColor;
}

// Shadow creates the brush once from nClrShadow, so the colour only takes effect while no brush
// exists yet.
void TReport::SetShdColor(COLORREF nColor) {
  if (!hShdBrush_) nClrShadow = nColor;
}

// Also resets the horizontal pen to one point at the vertical resolution, never less than 1 pixel.
void TReport::SetPenColor(COLORREF nColor) {
  nClrPenHorz = nColor;
  nPenHorz = std::max(1, nLogPixY / 72);
}

// GetPhySize is read as millimetres. nUnit 1 returns inches, anything else centimetres. Without a
// printing device the result is 0.
double TReport::PhyWidth(int nUnit) const {
  if (oFile || !oDevice) return 0;
  const double mm = oDevice->GetPhySize().first;
  return nUnit == 1 ? mm / 25.4 : mm / 10;
}

double TReport::PhyHeight(int nUnit) const {
  if (oFile || !oDevice) return 0;
  const double mm = oDevice->GetPhySize().second;
  return nUnit == 1 ? mm / 25.4 : mm / 10;
}

// nUnit 2 converts from centimetres, anything else from inches, through the device. The results
// are truncated to whole pixels, and a device is required.
std::pair<int, int> TReport::ToPixels(double nRowIn, double nColIn, int nUnit) const {
  double row = nRowIn, col = nColIn;
  if (nUnit == 2) oDevice->Cmtr2Pix(row, col);
  else oDevice->Inch2Pix(row, col);
  return {static_cast<int>(row), static_cast<int>(col)};
}

// cBitmap is tried first as a file path (checked in UTF-8) and otherwise as a resource name. The
// size is converted with the dpi of each axis, and the bitmap made here is deleted after drawing.
void TReport::SayBitmap(double nRowIn, double nColIn, const std::string& cBitmap, double nWidthIn, double nHeightIn,
                        int nUnit) {
  if (oFile || !oDevice || !oDevice->hDCOut || cBitmap.empty()) return;
  HBITMAP h{};
  std::error_code ec;
  if (std::filesystem::is_regular_file(kv::sys::Cp949ToUtf8(cBitmap), ec)) {
    gdi::Dib dib;
    if (gdi::ReadBmpFile(cBitmap, dib)) h = gdi::CreateBitmapFromImage(dib.image);
  } else if (HBITMAP res = win::LoadResBitmap(win::GetCurrentResources(), cBitmap)) {
    h = gdi::CreateBitmapFromImage(gdi::GetBitmapImage(res));
  }
  if (!h) return;
  const auto [row, col] = ToPixels(nRowIn, nColIn, nUnit);
  const double inches = nUnit == 2 ? 1 / 2.54 : 1;
  oDevice->SayBitmap(row, col, h, static_cast<int>(nWidthIn * inches * nLogPixX),
                     static_cast<int>(nHeightIn * inches * nLogPixY));
  gdi::DeleteObject(h);
}

// The pen index is clamped to the available pens. A pen of colour 0 is made for each call and
// deleted after drawing.
void TReport::DrawShape(bool lBox, double nTopIn, double nLeftIn, double nBottomIn, double nRightIn, int nPen, int nUnit) {
  if (oFile || !oDevice || !oDevice->hDCOut || aPen.empty()) return;
  const auto [top, left] = ToPixels(nTopIn, nLeftIn, nUnit);
  const auto [bottom, right] = ToPixels(nBottomIn, nRightIn, nUnit);
  const int w = aPen[static_cast<std::size_t>(std::clamp(nPen, 1, static_cast<int>(aPen.size())) - 1)];
  HPEN pen = gdi::CreatePen(gdi::PS_SOLID, w, 0);
  if (lBox) oDevice->Box(top, left, bottom, right, pen);
  else oDevice->Line(top, left, bottom, right, pen);
  gdi::DeleteObject(pen);
}

void TReport::Box(double nTopIn, double nLeftIn, double nBottomIn, double nRightIn, int nPen, int nUnit) {
  DrawShape(true, nTopIn, nLeftIn, nBottomIn, nRightIn, nPen, nUnit);
}

void TReport::Line(double nTopIn, double nLeftIn, double nBottomIn, double nRightIn, int nPen, int nUnit) {
  DrawShape(false, nTopIn, nLeftIn, nBottomIn, nRightIn, nPen, nUnit);
}

// Shades every shadowed column over nLineHeight from nRow. A grid column is widened by twice its
// pen width on each side, so the shade reaches its rules.
void TReport::Shadow(int nLineHeight) {
  if (!lShadow || nLineHeight <= 0) return;
  if (!hShdBrush_) hShdBrush_ = gdi::CreateSolidBrush(nClrShadow);
  if (oFile || !oDevice->hDCOut) return;
  for (auto& c : aColumns) {
    if (!c->lShadow) continue;
    const int widen = c->lGrid ? 2 * aPen[static_cast<std::size_t>(std::clamp(c->nPen, 1, static_cast<int>(aPen.size())) - 1)] : 0;
    oDevice->FillRect(nRow, c->nCalCol - widen, nRow + nLineHeight, c->nCalCol + c->nWidth + widen, hShdBrush_);
  }
}

// Stabilize reads lSeparator and lBoxOnTotal when it reserves the page's bottom space, so this
// must come before Activate.
void TReport::CellView() {
  lJoin = lSeparator = lBoxOnTotal = true;
  for (auto& c : aColumns) c->lGrid = true;
}

// ---- measuring and drawing -------------------------------------------------------------------------------------

int TReport::TextWidth(const std::string& cText, int nFont) const {
  // On a text file the width is the byte count of the text.
  if (oFile) return static_cast<int>(cText.size());
  const std::size_t i = static_cast<std::size_t>(std::clamp(nFont, 1, static_cast<int>(aFont.size())) - 1);
  return oDevice->GetTextWidth(cText, aFont[i]);
}

// The height of "B" in that font serves as the line height. On a text file a line is one unit.
int TReport::FontHeight(int nFont) const {
  if (oFile) return 1;
  const std::size_t i = static_cast<std::size_t>(std::clamp(nFont, 1, static_cast<int>(aFont.size())) - 1);
  return oDevice->GetTextHeight("B", aFont[i]);
}

// The colour is looked up per font, with 0 when that font has no colour slot. lOpaque selects
// whether the text background is filled.
void TReport::SayText(int nAtRow, int nCol, const std::string& cText, int nFont, bool lOpaque) {
  if (oFile) {
    oFile->Say(nAtRow, nCol, cText);
    return;
  }
  const std::size_t i = static_cast<std::size_t>(std::clamp(nFont, 1, static_cast<int>(aFont.size())) - 1);
  const COLORREF clr = i < aClrText.size() ? aClrText[i] : 0;
  oDevice->Say(nAtRow, nCol, cText, aFont[i], 0, clr, lOpaque ? gdi::OPAQUE : gdi::TRANSPARENT, 0);
}

// A filled bar half the horizontal pen width thick, at least 1 pixel, in nClrPenHorz.
void TReport::HRule(int nAtRow, int nLeft, int nRight) {
  if (oFile || !oDevice->hDCOut) return;
  HBRUSH b = gdi::CreateSolidBrush(nClrPenHorz);
  oDevice->FillRect(nAtRow, nLeft, nAtRow + std::max(1, nPenHorz / 2), nRight, b);
  gdi::DeleteObject(b);
}

// The stock black brush is not created here, so it is not deleted.
void TReport::VRule(int nCol, int nTop, int nBottom, int nPen) {
  if (oFile || !oDevice->hDCOut) return;
  const int w = aPen[static_cast<std::size_t>(std::clamp(nPen, 1, static_cast<int>(aPen.size())) - 1)];
  oDevice->FillRect(nTop, nCol, nBottom, nCol + std::max(1, w / 2), HBRUSH(gdi::GetStockObject(gdi::BLACK_BRUSH)));
}

// nPad 2 ends the text at nCol, and 3 centres it on nCol. The column is floored at 0. A negative
// nAtRow means the current row.
void TReport::Say(int nCol, const std::string& cText, int nFont, int nPad, int nAtRow) {
  const int row = nAtRow < 0 ? nRow : nAtRow;
  int col = nCol;
  const int w = TextWidth(cText, nFont);
  if (nPad == 2) col -= w;
  if (nPad == 3) col -= w / 2;
  SayText(row, std::max(0, col), cText, nFont);
}

// Each block prints on its own line, aligned within the report width from nMargin. For example,
// with nMargin 100, nRptWidth 1000 and text width 200, a centred line starts at 100 + 400 = 500.
void TReport::SayLine(TRLine& l, int nAtRow) {
  const int lh = FontHeight(l.nFont);
  int row = nAtRow;
  for (const Block& b : l.aLine) {
    const std::string text = b ? b() : std::string();
    const int w = TextWidth(text, l.nFont);
    int col = nMargin;
    if (l.nAlign == 2) col = nMargin + nRptWidth - w;
    if (l.nAlign == 3) col = nMargin + (nRptWidth - w) / 2;
    SayText(row, std::max(0, col), text, l.nFont);
    row += lh;
  }
}

// ---- layout ----------------------------------------------------------------------------------------------------

bool TReport::Stabilize() {
  // With no columns, lCreated is cleared and Activate ends the report without output.
  if (aColumns.empty()) {
    lCreated = false;
    return false;
  }
  // The default gap between columns is the width of cCharPattern in font 1.
  if (nSeparator <= 0) nSeparator = TextWidth(cCharPattern, 1);
  nStdLineHeight = FontHeight(1);
  nMaxTitle = nMaxData = 0;
  for (auto& c : aColumns) {
    nMaxTitle = std::max<int>(nMaxTitle, static_cast<int>(c->aTitle.size()));
    nMaxData = std::max<int>(nMaxData, static_cast<int>(c->aData.size()));
  }
  // Pads every column to the same number of title and data blocks, because ColTitle and Play index
  // them by line without checks.
  for (auto& c : aColumns) {
    while (static_cast<int>(c->aTitle.size()) < nMaxTitle) c->aTitle.push_back([] { return std::string(); });
    while (static_cast<int>(c->aData.size()) < nMaxData) c->aData.push_back([] { return xb::Value::Char(""); });
  }
  lGroup = !aGroups.empty();
  for (TRLine* l : {&oHeader, &oTitle, &oFooter}) {
    // Header, title and footer heights are their line counts times their font height. Widths are
    // their widest line.
    l->nHeight = static_cast<int>(l->aLine.size()) * FontHeight(l->nFont);
    l->nWidth = 0;
    for (const Block& b : l->aLine) l->nWidth = std::max(l->nWidth, TextWidth(b ? b() : "", l->nFont));
  }
  lTotal = lShadow = lGrid = false;
  nRptWidth = 0;
  int maxTitleH = 0, maxDataH = 0;
  for (auto& c : aColumns) {
    // A column is nSize "B"s wide, widened to its widest title and each aFit sample. For example,
    // nSize 5 with a "B" 10 wide gives 50.
    int w = c->nSize * TextWidth("B", c->nFont);
    for (const Block& t : c->aTitle) w = std::max(w, TextWidth(t ? t() : "", c->nFont));
    for (const std::string& t : c->aFit) w = std::max(w, TextWidth(t, c->nFont));
    c->nWidth = w;
    c->nTitleHeight = c->nDataHeight = FontHeight(c->nFont);
    maxTitleH = std::max(maxTitleH, c->nTitleHeight);
    maxDataH = std::max(maxDataH, c->nDataHeight);
    // The report's total, shadow and grid flags are true when any column sets them.
    lTotal = lTotal || c->lTotal;
    lShadow = lShadow || c->lShadow;
    lGrid = lGrid || c->lGrid;
    nRptWidth += w;
  }
  // n columns have n-1 gaps between them.
  nRptWidth += nSeparator * (static_cast<int>(aColumns.size()) - 1);
  nRptWidth = std::max({nRptWidth, oTitle.nWidth, oHeader.nWidth, oFooter.nWidth});
  if (oFile) {
    // A text file's width is the report width plus ten separators.
    oFile->nWidth = nRptWidth + 10 * nSeparator;
    nWidth = oFile->nWidth;
  }
  const int avail = nWidth - nLeftMargin - nRightMargin;
  if (nRptWidth > avail && !oFile) {
    // The first too-wide pass on a portrait page with lAutoLand set only marks lIsNarrow and
    // fails, so Activate retries once in landscape. lIsNarrow stays set, so a second failure asks
    // the user.
    if (lAutoLand && !lIsNarrow && oDevice->GetOrientation() == 1) {
      lIsNarrow = true;
      return false;
    }
    const int a = win::MessageBox(win::HWND{},
                                  SETLANG("보고서가 용지보다 넓습니다. 용지 너비에 맞게 잘라서 인쇄하시겠습니까?",
                                          "The report is wider than the page. Print it cut to the page width?"),
                                  SETLANG("보고서", "Report"), win::MB_YESNO | win::MB_ICONQUESTION);
    if (a != win::IDYES) {
      cError = SETLANG("보고서가 용지보다 넓어 인쇄하지 않았습니다.", "The report is wider than the page: not printed.");
      return false;
    }
    // Cut at a column boundary: the columns that fit whole stay, the first that does not and those after it
    // are left out (never drawn half across the page's edge).
    int used = 0;
    std::size_t keep = 0;
    for (; keep < aColumns.size(); ++keep) {
      const int w = used + (keep > 0 ? nSeparator : 0) + aColumns[keep]->nWidth;
      if (w > avail && keep > 0) break;
      used = w;
    }
    aColumns.resize(keep);
    nRptWidth = std::max(used, std::max({oTitle.nWidth, oHeader.nWidth, oFooter.nWidth}));
  }
  // The report width never exceeds the usable width.
  nRptWidth = std::min(nRptWidth, oFile ? nWidth : avail);
  // Centres the report between the margins. For example, width 5000, margins 120 and 120, report
  // 3000: (4760 − 3000) / 2 + 120 = 1000.
  nMargin = std::max(0, (nWidth - nLeftMargin - nRightMargin - nRptWidth) / 2) + nLeftMargin;
  int pos = nMargin;
  for (auto& c : aColumns) {
    // A positive nCol fixes the column. Otherwise it follows the previous column's right edge plus
    // one separator.
    c->nCalCol = c->nCol > 0 ? c->nCol : pos;
    pos = c->nCalCol + c->nWidth + nSeparator;
  }
  oHeader.nCol = oTitle.nCol = oFooter.nCol = nMargin;
  // Column titles begin below the top margin, the header and the title.
  nTitleRow = oHeader.nHeight + oTitle.nHeight + nTopMargin;
  nDataHeight = maxDataH;
  // A footer that prints something keeps a blank line of its font between itself and the last line above
  // it: printed in the next line's place it read as a row of the table, and the preview's rounding drew the
  // two into each other.
  bool footed = false;
  for (const Block& b : oFooter.aLine) footed = footed || (b && !xb::TRIM(b()).empty());
  const int footGap = footed ? FontHeight(oFooter.nFont) : 0;
  const int penH = nPenHorz;
  // The bottom row leaves room for the footer, its gap and the bottom margin, plus the total line
  // (a standard line and a data line) or, without totals, a separator rule of ten pen widths, and
  // one more line for a boxed total.
  nBottomRow = nHeight - oFooter.nHeight - footGap - nDnMargin - (lTotal ? nStdLineHeight + maxDataH : 0) -
               (!lTotal && lSeparator ? 10 * penH : 0) - (lBoxOnTotal ? nStdLineHeight : 0);
  nTitleHeight = nMaxTitle * maxTitleH;
  // Two standard lines below the column titles.
  nFirstdrow = nTitleRow + nTitleHeight + 2 * nStdLineHeight;
  nLastdrow = nBottomRow - (lTotal ? nStdLineHeight / 2 : 0) - (!lTotal && lSeparator ? 10 * penH : 0) -
              (lBoxOnTotal ? nStdLineHeight : 0);
  lStable = true;
  // Cleared so that EndPage keeps starting new pages until End sets it again.
  lFinish = false;
  return true;
}

// ---- running ---------------------------------------------------------------------------------------------------

bool TReport::AtEnd() const {
  // bWhile, when given, decides the end. Otherwise the end comes with the current work area's EOF
  // or when no area is open.
  if (bWhile) return !bWhile();
  const xb::TWorkArea* a = xb::WorkAreas().Current();
  return !a || !xb::WorkAreas().Used() || a->Eof();
}

// bChange runs guarded before each move. bSkip replaces the default movement, and its result
// decides whether Play goes on. The default moves the current work area and returns true.
bool TReport::Skip(int n) {
  ++nCounter;
  if (bChange) Guarded(G().change, [&] { bChange(*this); });
  if (bSkip) return bSkip(n);
  if (xb::TWorkArea* a = xb::WorkAreas().Current(); a && xb::WorkAreas().Used()) a->Skip(n);
  return true;
}

// A report that was not created is ended at once, which releases its device without printing.
void TReport::Activate() {
  if (!lCreated) {
    End();
    return;
  }
  // With groups, records failing bFor are passed first, so StartGroup takes its first keys from a
  // record that prints.
  if (lGroup || !aGroups.empty()) {
    while (!AtEnd() && bFor && !bFor()) Skip(1);
  }
  bool stable = Stabilize();
  // Stabilize has asked for landscape. The size is read again from the device and the layout is
  // redone once.
  if (!stable && lIsNarrow && oDevice) {
    oDevice->SetLandscape();
    nWidth = oDevice->nHorzRes();
    nHeight = oDevice->nVertRes();
    stable = Stabilize();
  }
  if (!stable) {
    End();
    return;
  }
  PlayWithProgress();
  // After a cancel, the user is told how many pages were made and where they went.
  if (lBreak) {
    const std::string pages = std::to_string(nPage);
    const std::string where = oFile ? SETLANG(" 쪽만 파일에 남았습니다: ", " pages made so far are in ") + cFile
                              : lScreen ? SETLANG(" 쪽만 미리보기에 보입니다.", " pages made so far are shown in the preview.")
                                        : SETLANG(" 쪽만 프린터로 보냈습니다.", " pages made so far were sent to the printer.");
    win::MessageBox(win::HWND{}, SETLANG("출력을 취소했습니다. 지금까지 만든 ", "Printing was cancelled: only the ") + pages + where,
                    cName.empty() ? SETLANG("출력", "Print") : cName, win::MB_OK | win::MB_ICONINFORMATION);
  }
  // The preview opens after the run. bPreview, when given, replaces the device's own preview.
  if (lScreen && oDevice) {
    if (bPreview) bPreview(oDevice);
    else oDevice->Preview();
  }
}

namespace {
// A private command id, distinct from the dialog's own button ids.
constexpr int kRunReport = 0x7F01;  // posted by the progress dialog to itself once it is up
}  // namespace

// Runs Play inside the progress dialog, so Cancel can be pressed during printing.
void TReport::PlayWithProgress() {
  const char* name = lScreen ? "PREVIEW_PROC" : "PRINT_PROC";
  if (!win::FindDialogTemplate(win::HINSTANCE{}, name)) {
    Play();  // a run without the program's resources (a tool, a benchmark) prints without the dialog
    return;
  }
  // played makes Play run exactly once: from the posted command, or after the dialog closes if the
  // command never arrived.
  bool played = false;
  auto d = TResDialog::Make(name);
  d->aTexts = {{0, cName.empty() ? SETLANG("출력", "Print") : cName}, {101, ""}, {2, SETLANG("취소", "Cancel")},
               {102, lScreen ? SETLANG("미리보기를 만드는 중입니다...", "Preparing the preview...")
                             : SETLANG("출력하는 중입니다...", "Printing...")}};
  // Posting rather than calling lets the dialog appear before Play starts inside its message loop.
  // Cancel is disabled when lNoCancel is set.
  d->bFill = [&](TResDialog& dlg) {
    dlg.Enable(2, !lNoCancel);
    win::PostMessage(dlg.hWnd, win::WM_COMMAND, kRunReport, 0);
  };
  d->bCommand = [&](TResDialog& dlg, int nId, int nCode) {
    if (nId == kRunReport) {
      if (!played) {
        played = true;
        // While Play runs, hCounter_ lets StartPage show the page number and Play pump pending
        // messages. It is cleared afterwards.
        hCounter_ = dlg.Item(101);
        Play();
        hCounter_ = {};
      }
      dlg.End(1);
      return true;
    }
    // Only the button's click (code 0) sets lBreak.
    if (nId == 2 && nCode == 0) {
      // The record loop stops at the next record; the dialog closes when it has.
      if (!lNoCancel) lBreak = true;
      return true;
    }
    return false;
  };
  d->Run();
  if (!played) Play();
}

// StartPage runs before bInit, so the first page's header and titles are already laid out when it
// is called.
void TReport::Play() {
  StartPage();
  if (bInit) bInit(*this);
  // Groups are cleared and started outermost first.
  for (std::size_t g = 0; g < aGroups.size(); ++g) {
    aGroups[g]->Reset(aColumns.size());
    StartGroup(g);
  }
  while (!lBreak && !AtEnd()) {
    // Handles a pending Cancel, and lBreak is checked right after.
    if (hCounter_) win::PumpPending();  // the progress dialog's Cancel
    if (lBreak) break;
    // A record failing bFor prints nothing and adds to no total. Skip returning false ends the
    // loop.
    if (bFor && !bFor()) {
      if (!Skip(1)) break;
      continue;
    }
    // A group that ended on the last record takes the current record's key as its new one.
    for (auto& g : aGroups) {
      if (g->nCounter == 0) g->Evaluate();
      ++g->nCounter;
    }
    if (bStartRecord) bStartRecord(*this);
    // The values of a whole line are read before printing, so the blank test covers every column.
    for (int line = 1; line <= nMaxData; ++line) {
      nDataLine = line;
      std::vector<xb::Value> values;
      bool blank = true;
      for (const auto& c : aColumns) {
        values.push_back(c->aData[static_cast<std::size_t>(line - 1)]());
        blank = blank && TRColumn::Text(values.back()).empty();
      }
      // A blank line that does not fit where the page ends is left out: it would start a page of its own
      // (the blank lines a result page ends with made a last page of headings and footer alone), and at the
      // top of the next page it would separate nothing.
      const bool sep = line == 1 && lSeparator && !lFirstRow;
      // lSummary prints no detail lines, but the totals below still add up.
      const bool shown = !lSummary && !(blank && !Fits(nDataHeight, sep));
      if (shown) StartLine(nDataHeight, sep);
      for (std::size_t ci = 0; ci < aColumns.size(); ++ci) {
        TRColumn& c = *aColumns[ci];
        const xb::Value& v = values[ci];
        if (shown) {
          const std::string text = TRColumn::Text(v);
          int col = c.nCalCol;
          // Only a right-aligned or centred text needs its width.
          if (c.nPad == 2) col = c.nCalCol + c.nWidth - TextWidth(text, c.nFont);
          if (c.nPad == 3) col = c.nCalCol + (c.nWidth - TextWidth(text, c.nFont)) / 2;
          SayText(nRow, col, text, c.nFont);
        }
        // Only numeric values add to the totals, and only when bTotalExpr allows it. The decimals
        // shown are the most any added value had. Group totals add the same values.
        if (c.lTotal && (!c.bTotalExpr || c.bTotalExpr()) && v.IsNum()) {
          c.nTotal += v.Num();
          c.nDec = std::max(c.nDec, v.Dec());
          for (auto& g : aGroups) g->aTotal[ci] += v.Num();
        }
      }
      if (shown) EndLine(nDataHeight);
    }
    // Filtered records are passed before the break test, so the test sees the next record that
    // prints.
    if (!Skip(1)) break;
    if (!aGroups.empty()) {
      while (!AtEnd() && bFor && !bFor()) Skip(1);
      if (AtEnd()) break;  // the groups still open end below
      // The outermost group whose value changed ends, and every group inside it with it.
      std::size_t first = aGroups.size();
      for (std::size_t g = 0; g < aGroups.size(); ++g)
        if (aGroups[g]->Check()) {
          first = g;
          break;
        }
      for (std::size_t h = aGroups.size(); h-- > first;)
        if (aGroups[h]->nCounter > 0) EndGroup(h);
      for (std::size_t g = 0; g < aGroups.size(); ++g)
        if (aGroups[g]->lNeedStart) StartGroup(g);
    }
  }
  // Groups still open end innermost first before End prints the last page.
  for (std::size_t g = aGroups.size(); g-- > 0;)
    if (aGroups[g]->nCounter > 0) EndGroup(g);
  End();
}

// The page number grows before the header, title and column titles are drawn, and lFirstRow stops
// a separator under them.
void TReport::StartPage() {
  if (oFile) oFile->StartPage();
  else oDevice->StartPage();
  ++nPage;
  if (hCounter_) win::SetWindowText(hCounter_, SETLANG("쪽: ", "Page: ") + std::to_string(nPage));
  if (bStartPage) Guarded(G().startPage, [&] { bStartPage(*this); });
  SayLine(oHeader, nTopMargin);
  SayLine(oTitle, nTopMargin + oHeader.nHeight);
  ColTitle();
  lFirstRow = true;
}

// Order on each page: bEndPage, the page or grand total, the footer at the page bottom, bPostPage,
// then bPostEnd on the last page unless cancelled. A new page follows unless the report is
// finishing.
void TReport::EndPage() {
  if (bEndPage) Guarded(G().endPage, [&] { bEndPage(*this); });
  PageTotal();
  SayLine(oFooter, nHeight - nDnMargin - oFooter.nHeight);
  if (bPostPage) Guarded(G().endPage, [&] { bPostPage(*this); });
  if (lFinish && !lBreak && bPostEnd) Guarded(G().endPage, [&] { bPostEnd(*this); });
  if (oFile) oFile->EndPage();
  else oDevice->EndPage();
  if (!lFinish) StartPage();
}

// A page ends when the line to come does not fit above the bottom row (a separator before it counted), not
// when the last line that fitted has been printed: a report whose lines fill the page exactly ends on it
// instead of on a page of headings and footer alone.
bool TReport::Fits(int nLineHeight, bool lSep) const {
  // For example, nRow 900, a separator of 4 × 2 = 8 and a line of 40 give 948. That fits below a
  // bottom row of 950, but a line ending at 950 does not, since the comparison is strict.
  const int h = nLineHeight < 0 ? nStdLineHeight : nLineHeight;
  const int sep = lSep ? (oFile ? 1 : 4 * nPenHorz) : 0;
  return nRow + sep + h < nBottomRow;
}

// A zero-height line does nothing. When the line does not fit, the page break takes the
// separator's place, because a new page starts under its titles.
void TReport::StartLine(int nLineHeight, bool lSep) {
  const int h = nLineHeight < 0 ? nStdLineHeight : nLineHeight;
  if (h == 0) return;
  if (!Fits(nLineHeight, lSep)) {
    EndPage();
  } else if (lSep) {
    Separator();
  }
  Shadow(h);
  Grid(h, nRow);
  if (bStartLine) Guarded(G().startLine, [&] { bStartLine(*this); });
}

// nRow only advances here, after bEndLine has run at the line's row.
void TReport::EndLine(int nLineHeight) {
  const int h = nLineHeight < 0 ? nStdLineHeight : nLineHeight;
  if (bEndLine) Guarded(G().endLine, [&] { bEndLine(*this); });
  nRow += h;
  lFirstRow = false;
}

// EndLine is skipped while lFirstRow is set, so on a fresh page, including one StartLine just
// began, nRow stays at the first line.
void TReport::NewLine(int nLineHeight) {
  StartLine(nLineHeight);
  if (!lFirstRow) EndLine(nLineHeight);
}

// Moves nRow up by nLines standard line heights.
void TReport::BackLine(int nLines) { nRow -= nLines * nStdLineHeight; }

// lNeedStart is cleared even at the end of the data. The header prints as one standard line in
// font 1 at the margin.
void TReport::StartGroup(std::size_t n) {
  TRGroup& g = *aGroups[n];
  g.lNeedStart = false;
  if (AtEnd()) return;
  g.Evaluate();
  if (bStartGroup) Guarded(G().startGroup, [&] { bStartGroup(g); });
  if (g.lHeader()) {
    StartLine();
    SayText(nRow, nMargin, g.bHeader(g), 1);
    EndLine();
  }
}

// Order: bEndGroup, a half-line rule and a line with the footer and the group totals, then
// bPostGroup.
void TReport::EndGroup(std::size_t n) {
  TRGroup& g = *aGroups[n];
  if (bEndGroup) Guarded(G().endGroup, [&] { bEndGroup(g); });
  if (!lSummary && lTotal) {
    // A rule line half a standard line high, plus 1 so it is never 0.
    StartLine(nStdLineHeight / 2 + 1);
    TotalLine(nGroupLine, 0);
  }
  if (g.lFooter() || lTotal) {
    StartLine();
    if (g.lFooter()) SayText(nRow, nMargin, g.bFooter(g), 1);
    for (std::size_t ci = 0; ci < aColumns.size(); ++ci) {
      TRColumn& c = *aColumns[ci];
      if (!c.lTotal) continue;
      // Totals are right-aligned to the column's right edge.
      const std::string text = Fixed(g.aTotal[ci], c.nDec);
      SayText(nRow, c.nCalCol + c.nWidth - TextWidth(text, c.nFont), text, c.nFont);
    }
    EndLine();
  }
  if (bPostGroup) Guarded(G().endGroup, [&] { bPostGroup(g); });
  // Reset and lNeedStart make Play restart this group with the next record's key.
  g.Reset(aColumns.size());
  g.lNeedStart = true;
  // The page is ejected only when this page already has lines and another record that passes bFor
  // remains.
  if (g.lEject && !lFirstRow && !AtEnd() && (!bFor || bFor())) EndPage();
}

// Sets nRow to the title row, draws the rule above (grid stubs in its lower half), the title
// lines, then the rule below (full-height stubs).
void TReport::ColTitle() {
  nRow = nTitleRow;
  TotalLine(nTitleUpLine, 1);
  for (int line = 0; line < nMaxTitle; ++line) {
    int h = 0;
    for (auto& c : aColumns) {
      const std::string text = c->aTitle[static_cast<std::size_t>(line)]();
      const int w = TextWidth(text, c->nFont);
      int col = c->nCalCol;
      if (c->nPad == 2) col = c->nCalCol + c->nWidth - w;
      if (c->nPad == 3) col = c->nCalCol + (c->nWidth - w) / 2;
      SayText(nRow, col, text, c->nFont);
      h = std::max(h, c->nTitleHeight);
    }
    // Grid lines join title lines only when a rule is drawn above them.
    if (nTitleUpLine != 0) Grid(h, nRow);
    nRow += h;
  }
  TotalLine(nTitleDnLine, 2);
  lFirstRow = true;
}

// Without totals, or on a page that shows none, only the closing rule is drawn, and only with
// separators or joins.
void TReport::PageTotal() {
  if (!lTotal || (!lPageTotal && !lFinish)) {
    if (lSeparator || lJoin) TotalLine(nTotalLine, 0);
    return;
  }
  TotalLine(nTotalLine, lBoxOnTotal ? 2 : 0);
  const std::string label = lFinish ? cGrandTotal : cPageTotal;
  // The label prints opaque at the first column, over any rule in that line.
  if (!label.empty() && !aColumns.empty()) SayText(nRow, aColumns[0]->nCalCol, label, 1, true);
  if (lBoxOnTotal) Grid(nStdLineHeight, nRow);
  for (auto& c : aColumns) {
    if (!c->lTotal) continue;
    const std::string text = Fixed(c->nTotal, c->nDec);
    SayText(nRow, c->nCalCol + c->nWidth - TextWidth(text, c->nFont), text, c->nFont);
  }
  nRow += nStdLineHeight;
  // A boxed total is closed by a single rule below it.
  if (lBoxOnTotal) TotalLine(1, 0);
}

// Rules: text files draw them with ASCII characters ('-' single, '=' double, '+' where grid lines cross,
// '|' for grid lines), which read the same in every code page the text may be shown in.
void TReport::TotalLine(int nLines, int nPos) {
  // nLines 1 draws a single rule and 2 a double one. nPos places the grid stubs: 1 in the lower
  // half, 2 over the full height, 0 in the upper half. join stretches each rule half a separator
  // on each side so that neighbouring rules meet.
  if (nLines <= 0) return;
  const int join = lJoin ? nSeparator / 2 : 0;
  if (oFile) {
    const char h = nLines == 2 ? '=' : '-';
    for (std::size_t i = 0; i < aColumns.size(); ++i) {
      const TRColumn& c = *aColumns[i];
      oFile->Say(nRow, c.nCalCol, std::string(static_cast<std::size_t>(c.nWidth), h));
      // With lJoin the gap after each column except the last is filled too.
      if (lJoin && i + 1 < aColumns.size()) oFile->Say(nRow, c.nCalCol + c.nWidth, std::string(nSeparator, h));
      if (c.lGrid) {
        oFile->Say(nRow, c.nCalCol - 1, "+");
        oFile->Say(nRow, c.nCalCol + c.nWidth, "+");
      }
    }
    nRow += 1;
    return;
  }
  // A rule line is ten pen widths high. With nPenHorz 2, h is 20: a double rule sits at +8 and
  // +12, a single one at +10.
  const int h = 10 * nPenHorz;
  if (lGrid) {
    const int top = nPos == 1 ? nRow + h / 2 : nRow;
    const int len = nPos == 2 ? h : h / 2;
    for (auto& c : aColumns)
      if (c->lGrid) {
        VRule(c->nCalCol - nSeparator / 2, top, top + len, c->nPen);
        VRule(c->nCalCol + c->nWidth + nSeparator / 2, top, top + len, c->nPen);
      }
  }
  for (auto& c : aColumns) {
    const int left = c->nCalCol - join, right = c->nCalCol + c->nWidth + join;
    if (nLines == 2) {
      HRule(nRow + static_cast<int>(0.4 * h), left, right);
      HRule(nRow + static_cast<int>(0.6 * h), left, right);
    } else {
      HRule(nRow + h / 2, left, right);
    }
  }
  nRow += h;
}

// On a text file each grid column gets '|' one character outside each edge on every line it
// covers. On a device the rules sit half a separator outside.
void TReport::Grid(int nLineHeight, int nAtRow) {
  if (!lGrid || nLineHeight == 0) return;
  for (auto& c : aColumns) {
    if (!c->lGrid) continue;
    if (oFile) {
      for (int r = 0; r < nLineHeight; ++r) {
        oFile->Say(nAtRow + r, c->nCalCol - 1, "|");
        oFile->Say(nAtRow + r, c->nCalCol + c->nWidth, "|");
      }
    } else {
      VRule(c->nCalCol - nSeparator / 2, nAtRow, nAtRow + nLineHeight, c->nPen);
      VRule(c->nCalCol + c->nWidth + nSeparator / 2, nAtRow, nAtRow + nLineHeight, c->nPen);
    }
  }
}

// A text file uses one line of '+' and '-'. A device draws the rule two pen widths down and
// advances four, the same 4 × nPenHorz that Fits reserves.
void TReport::Separator() {
  if (oFile) {
    for (auto& c : aColumns) {
      oFile->Say(nRow, c->nCalCol - 1, "+");
      oFile->Say(nRow, c->nCalCol, std::string(static_cast<std::size_t>(c->nWidth), '-'));
    }
    if (!aColumns.empty()) oFile->Say(nRow, aColumns.back()->nCalCol + aColumns.back()->nWidth, "+");
    nRow += 1;
    return;
  }
  for (auto& c : aColumns) HRule(nRow + 2 * nPenHorz, c->nCalCol, c->nCalCol + c->nWidth);
  nRow += 4 * nPenHorz;
}

// lEnded_ makes End run once, including when reached again from Activate.
void TReport::End() {
  if (lEnded_) return;
  lEnded_ = true;
  lFinish = true;
  // A report that never ran frees its fonts and closes its device with End(true). A preview is
  // left for Activate to show.
  if (!lCreated || !lStable) {
    ReleaseFonts();
    if (oFile) oFile->End();
    else if (oDevice && !lScreen) oDevice->End(true);
    return;
  }
  // bEnd runs only when not cancelled. With lFinish set, EndPage prints the grand total and starts
  // no new page.
  if (!lBreak && bEnd) bEnd(*this);
  EndPage();
  if (oFile) {
    // A failed write's message is copied into the report's cError.
    if (!oFile->End()) cError = oFile->cError;
  } else if (!lScreen) {
    oDevice->End();
  }
}

// The report is captured by reference, so it must outlive the block. The page number is padded to
// three places: page 7 gives "  7".
Block PAGEFOOTER(const TReport& oReport, const std::string& cLabel) {
  return [&oReport, cLabel] {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", oReport.nPage);
    return cLabel + buf;
  };
}

// ---- column blocks ---------------------------------------------------------------------------------------------

DataBlock GENDATA(xb::TWorkArea& oArea, int nField) {
  // The work area is held by reference, and the field is read at each call, so every record gives
  // its own value.
  return [&oArea, nField] { return oArea.FieldGet(nField); };
}

Block GENHEAD(const std::string& cText) {
  // Trimmed once when the block is made.
  return [t = xb::ALLTRIM(cText)] { return t; };
}

Block GENLOCAL(const std::vector<std::string>& aTexts, std::size_t n) {
  // n is 1-based. An out-of-range n gives an empty text.
  const std::string t = n >= 1 && n <= aTexts.size() ? xb::ALLTRIM(aTexts[n - 1]) : std::string();
  return [t] { return t; };
}

}  // namespace kv::results
