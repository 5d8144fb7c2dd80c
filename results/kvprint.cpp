// The page-layout print class (see kvprint.h).
#include "results/kvprint.h"

#include <algorithm>
#include <cmath>

#include "common/globals.h"
#include "common/lang.h"
#include "platform/sys/cp949.h"
#include "results/barcode.h"
#include "results/result_print.h"

namespace kv::results {

namespace {

HFONT MakeFont(int nHeightPx, const std::string& cFace) {
  return gdi::CreateFont(-std::max(1, nHeightPx), 0, 0, 0, 400, false, false, false, 129, 0, 0, 0, 49,
                         cFace.empty() ? kv::sys::KO("굴림체") : cFace);
}

std::unique_ptr<TKvPrint> Make(bool lPreview, const std::string& cFace, const std::string& cDocument) {
  auto p = std::make_unique<TKvPrint>();
  p->lPreview = lPreview;
  p->cFontName = cFace.empty() ? kv::sys::KO("굴림체") : cFace;
  p->oPrn = PRINTBEGIN(cDocument, false, lPreview);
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
  if (!p.oPrn->hDC) return;
  gdi::HDC dc = p.oPrn->hDC;
  gdi::HFONT old = gdi::SelectObject(dc, p.oFont);
  gdi::TEXTMETRIC tm;
  gdi::GetTextMetrics(dc, tm);
  gdi::SelectObject(dc, old);
  p.nRowPlus = std::max(1, tm.tmHeight);
  p.nColPlus = std::max(1, tm.tmAveCharWidth);
  p.oPrn->SetFont(p.oFont);
}

}  // namespace

std::unique_ptr<TKvPrint> TKvPrint::New(bool lPreview, int nSize, const std::string& cFace, int nSize2,
                                        const std::string& cDocument) {
  auto p = Make(lPreview, cFace, cDocument);
  p->oFont = MakeFont(nSize * p->nDPI / 300, p->cFontName);
  p->oFont2 = MakeFont(nSize2 * p->nDPI / 300, p->cFontName);
  Measure(*p);
  return p;
}

std::unique_ptr<TKvPrint> TKvPrint::CmNew(bool lPreview, int nSize, const std::string& cFace, int nSize2,
                                          const std::string& cDocument) {
  auto p = Make(lPreview, cFace, cDocument);
  p->oFont = MakeFont(static_cast<int>(std::lround(nSize * p->nDPI / 72.0)), p->cFontName);
  p->oFont2 = MakeFont(static_cast<int>(std::lround(nSize2 * p->nDPI / 72.0)), p->cFontName);
  Measure(*p);
  return p;
}

TKvPrint::~TKvPrint() { End(); }

void TKvPrint::StartPage() { oPrn->StartPage(); }
void TKvPrint::EndPage() { oPrn->EndPage(); }

void TKvPrint::End() {
  if (lEnded_) return;
  lEnded_ = true;
  if (lPreview) oPrn->Preview();
  else oPrn->End();
  if (oFont) gdi::DeleteObject(oFont);
  if (oFont2) gdi::DeleteObject(oFont2);
  oFont = oFont2 = HFONT{};
}

int TKvPrint::Row(double nRow) const {
  return static_cast<int>((nRow + nTopMargin) * nRowPlus * nRowRatio / 100.0);
}
int TKvPrint::Col(double nCol) const { return static_cast<int>((nCol + nLeftMargin) * nColPlus); }

void TKvPrint::Say(double nRow, double nCol, const std::string& cText, int nTimes, bool lFont2) {
  const int y = Row(nRow), x = Col(nCol);
  for (int k = 0; k < std::max(1, nTimes); ++k) oPrn->Say(y + k, x + k, cText, lFont2 ? oFont2 : oFont, 0, 0);
}

int TKvPrint::CenterSay(double nRow, const std::string& cText, int nUnderline, int nTimes) {
  const int y = Row(nRow);
  const int w = oPrn->GetTextWidth(cText, oFont);
  const int x = std::max(0, (nHorzRes - w) / 2);
  for (int k = 0; k < std::max(1, nTimes); ++k) oPrn->Say(y + k, x + k, cText, oFont, 0, 0);
  const int foot = y + nRowPlus;
  if (nUnderline == 1) Rule(foot, x - 10, foot + 5, x + w + 10);
  if (nUnderline == 2) {
    Rule(foot + 10, x - nColPlus, foot + 12, x + w + nColPlus);
    Rule(foot + 28, x - nColPlus, foot + 33, x + w + nColPlus);
  }
  if (nUnderline == 3) {
    Rule(y - 11, x - 10, y - 6, x + w + 10);
    Rule(foot + 11, x - 10, foot + 16, x + w + 10);
  }
  return nRowPlus * nRowRatio / 100 + (nUnderline == 2 ? 10 : 5);
}

void TKvPrint::CmSay(double nRow, double nCol, const std::string& cText, HFONT hFont) {
  double r = nRow + nTopMargin, c = nCol + nLeftMargin;
  oPrn->Cmtr2Pix(r, c);
  oPrn->Say(static_cast<int>(r), static_cast<int>(c), cText, hFont ? hFont : oFont, 0, 0);
}

void TKvPrint::Rule(int nTop, int nLeft, int nBottom, int nRight) {
  oPrn->FillRect(nTop, nLeft, nBottom, nRight, HBRUSH(gdi::GetStockObject(gdi::BLACK_BRUSH)));
}

void TKvPrint::HLine(double nRow, double nLeft, double nRight, int nWidth) {
  const int y = Row(nRow), w = std::max(1, nWidth + nLineDepthPlus);
  Rule(y, Col(nLeft), y + w, Col(nRight));
}

void TKvPrint::VLine(double nTop, double nCol, double nBottom, int nWidth) {
  const int x = Col(nCol), w = std::max(1, nWidth + nLineDepthPlus);
  Rule(Row(nTop), x, Row(nBottom), x + w);
}

void TKvPrint::Box(double nTop, double nLeft, double nBottom, double nRight, int nWidth, int nType) {
  if (nType == 20) return;
  const bool left = nType != 1 && nType != 14, top = nType != 2 && nType != 16, right = nType != 3 && nType != 14,
             bottom = nType != 4 && nType != 16;
  if (top) HLine(nTop, nLeft, nRight, nWidth);
  if (bottom) HLine(nBottom, nLeft, nRight, nWidth);
  if (left) VLine(nTop, nLeft, nBottom, nWidth);
  if (right) VLine(nTop, nRight, nBottom, nWidth);
}

void TKvPrint::Draw3of9(double nRow, double nCol, const std::string& cText, bool lCheck) {
  KV_3OF9(Row(nRow), Col(nCol), cText, *oPrn, lCheck);
}

int TKvPrint::nGetHowY() const { return nRowPlus > 0 ? nVertRes / nRowPlus : 0; }
int TKvPrint::nGetHowX() const { return nColPlus > 0 ? nHorzRes / nColPlus : 0; }

void PR_VIEW(const std::vector<std::string>& aLines, bool lPreview, PPrinter oDevice) {
  const bool english = kv::shell::NOW_LANG == kv::shell::kLangEnglish;
  std::unique_ptr<TKvPrint> p = TKvPrint::New(lPreview, 45, english ? "Courier New" : kv::sys::KO("굴림"));
  if (oDevice) {
    // A job given (a file to print into): the fonts and geometry of the object stay, the job is the caller's.
    oDevice->lMeta = lPreview;
    p->oPrn->End(true);
    p->oPrn = oDevice;
  }
  const int perPage = std::max(1, p->nGetHowY() - 10);
  const int right = p->nGetHowX() - 2;
  const std::string time = kv::shell::SETLANG("시간: ", "Time: ") + TIMETEXT();
  int onPage = 0;
  for (const std::string& line : aLines) {
    if (onPage == 0) {
      p->StartPage();
      p->CenterSay(3, kv::shell::SETLANG("통계결과", "Statistical Result"));
      p->Say(3, right - static_cast<int>(time.size()), time);
      p->HLine(5, 4, right, 5);
      p->HLine(5.2, 4, right, 2);
    }
    p->Say(onPage + 6, 4, line);
    if (++onPage == perPage) {
      p->EndPage();
      onPage = 0;
    }
  }
  if (onPage > 0) p->EndPage();
  p->End();
}

}  // namespace kv::results
