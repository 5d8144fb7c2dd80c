// Free page layouts on a print job: text placed by character cells of a main font or by centimetres,
// centred titles with underlines, rules, boxes, filled areas, pictures and Code 39 bar codes. The object owns
// its printer object and its fonts and ends the job itself, in the preview or on the printer. Every text placed
// by cells can be mirrored into a spreadsheet file (KV_SETEXCELFILE).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "results/printer.h"

namespace kv::controls {
class TKvImage;
}

namespace kv::results {

class TKvXls;

// A font argument: none (the main font), a font, or a size (a font of that size made for the call).
using TKvFontArg = std::variant<std::monostate, HFONT, int>;

class TKvPrint {
 public:
  PPrinter oPrn;
  HFONT oFont{}, oFont2{};
  int nRowPlus = 0, nColPlus = 0;      // cell height and width in pixels
  double nMaxRow = 0, nMaxCol = 0;     // the page's height and width in millimetres
  bool lPreview = false;
  int nTopMargin = 0, nLeftMargin = 0;  // cells
  int nRowRatio = 100;
  int nDPI = 0;
  std::string cFontName;
  int nVertRes = 0, nVertSize = 0, nHorzRes = 0, nHorzSize = 0;
  int nXOffset = 0, nYOffset = 0;
  std::vector<HFONT> aFonts;            // fonts made by Kv_Font and Kv_Font2, released by End
  std::unique_ptr<TKvXls> oExcel;       // the spreadsheet mirror, or none
  int nLineDepthPlus = 0;

  // The constructors take (lPreview, nSize, cFace, nSize2, cDocument, cModel, nHeightPct, nWidthPct); cFace ""
  // is "굴림체", cModel "" the chosen printer, the percentages 0 leave the font's shape alone.
  // New: fonts nSize x dpi / 300 and nSize2 x dpi / 300 pixels high; the mirror when KV_SETEXCELFILE set a file.
  static std::unique_ptr<TKvPrint> New(bool lPreview = false, int nSize = 18, const std::string& cFace = {},
                                       int nSize2 = 60, const std::string& cDocument = " Kv.Print32",
                                       const std::string& cModel = {}, int nHeightPct = 0, int nWidthPct = 0);
  // KoinNew: fonts of nSize and nSize2 points, at their natural width.
  static std::unique_ptr<TKvPrint> KoinNew(bool lPreview = false, int nSize = 18, const std::string& cFace = {},
                                           int nSize2 = 60, const std::string& cDocument = " Kv.Print32",
                                           const std::string& cModel = {}, int nHeightPct = 0, int nWidthPct = 0);
  // CmNew: as KoinNew, the main font's height and width then scaled by the percentages.
  static std::unique_ptr<TKvPrint> CmNew(bool lPreview = false, int nSize = 18, const std::string& cFace = {},
                                         int nSize2 = 60, const std::string& cDocument = " Kv.Print32",
                                         const std::string& cModel = {}, int nHeightPct = 0, int nWidthPct = 0);
  ~TKvPrint();
  TKvPrint() = default;
  TKvPrint(const TKvPrint&) = delete;
  TKvPrint& operator=(const TKvPrint&) = delete;

  // Pages. A new page receives a blank at its corner while KV_SETEMFAUTOMARGIN is on, so that the page keeps
  // its place when it is shown or played.
  void StartPage();
  void NewPage() { StartPage(); }
  void EndPage();
  void Eject() { EndPage(); }
  void SetLandScape();
  void SetPortrait();
  bool lNoMenu() const { return oPrn && oPrn->lNoMenu; }
  void lNoMenu(bool l) {
    if (oPrn) oPrn->lNoMenu = l;
  }
  void SetPageRatio(int nPercent) {
    if (oPrn) oPrn->nPageRatio = nPercent;
  }
  // Ends the fonts and the mirror (writing the spreadsheet file), then the job: the preview, or the printer.
  void End();

  // Units: a cell (row, column) to pixels; centimetres and inches to pixels (updating both arguments).
  int Row(double nRow) const;
  int Col(double nCol) const;
  std::pair<double, double> Cmtr2Pix(double& nRow, double& nCol) const;
  std::pair<double, double> Inch2Pix(double& nRow, double& nCol) const;
  std::pair<int, int> GetXYInfo() const { return {nRowPlus, nColPlus}; }  // the main font's height, width
  int GetSize(int n) const { return n * nDPI / 300; }
  void SetRowRatio(int nPercent) { nRowRatio = nPercent; }
  // Lines per page and characters per line of the main font.
  int nGetHowY() const;
  int nGetHowX() const;

  // Text at a cell, struck nTimes times (each one pixel lower and further right), in the main font, the
  // second (lFont2) or the font given.
  void Say(double nRow, double nCol, const std::string& cText, int nTimes = 1, bool lFont2 = false,
           std::optional<COLORREF> nClrText = std::nullopt, const TKvFontArg& xFont = {}, const std::string& cFace = {});
  // Text centred on the page at a cell row, underlined (1 a rule, 2 a thin and a thick rule, 3 rules above
  // and below); answers the height used.
  int CenterSay(double nRow, const std::string& cText, int nUnderline = 0, const TKvFontArg& xFont = {},
                int nTimes = 1);
  // The same at a pixel row in the main font (3: four rules).
  int pCenterSay(int nRowPix, const std::string& cText, int nUnderline = 0);
  // Text centred on the page at a cell row (without the top margin), moved right nShift characters.
  void CSay(double nRow, const std::string& cText, int nTimes = 1, int nShift = 0, bool lFont2 = false);
  // The same in white on a black bar.
  void CISay(double nRow, const std::string& cText, int nTimes = 1, int nShift = 0, bool lFont2 = false);
  // Text at a position in centimetres; nSpace is extra letter spacing in percent of the font's width.
  void CmSay(double nRow, double nCol, const std::string& cText, int nTimes = 1, bool lFont2 = false,
             std::optional<COLORREF> nClrText = std::nullopt, const TKvFontArg& xFont = {},
             const std::string& cFace = {}, int nSpace = 0);
  void xCmSay(double nRow, double nCol, const std::string& cText, int nTimes = 1, bool lFont2 = false,
              std::optional<COLORREF> nClrText = std::nullopt, const TKvFontArg& xFont = {},
              const std::string& cFace = {}) {
    CmSay(nRow, nCol, cText, nTimes, lFont2, nClrText, xFont, cFace, 0);
  }
  // The centimetre primitive: written once, then nTimes further times one pixel lower and further right.
  void KvCmSay(double nRow, double nCol, const std::string& cText, HFONT hFont = {},
               std::optional<COLORREF> nClrText = std::nullopt, int nTimes = 1, int nSpace = 0);
  // Text one character at a time, each advancing the font's width plus nSpace percent of it.
  void SpaceSay(int nRowPix, int nColPix, const std::string& cText, HFONT hFont, int nSpace,
                std::optional<COLORREF> nClrText = std::nullopt);

  // Rules and areas; positions in cells, the "cm" forms in centimetres.
  void pHLine(int nRowPix, int nLeftPix, int nRightPix, int nStrokes = 1);
  void HLine(double nRow, double nLeft, double nRight, int nWidth = 1, int nStyle = 0, COLORREF nColor = 0,
             int nPlus = 0);
  void VLine(double nTop, double nCol, double nBottom, int nWidth = 1, int nStyle = 0, COLORREF nColor = 0);
  void cmHLine(double nRow, double nLeft, double nRight, int nWidth = 1, int nStyle = 0, COLORREF nColor = 0);
  void cmVLine(double nTop, double nCol, double nBottom, int nWidth = 1, int nStyle = 0, COLORREF nColor = 0);
  void Line(double nTop, double nLeft, double nBottom, double nRight, int nTimes = 1, int nStyle = 0,
            COLORREF nColor = 0);
  // Four rules; nType leaves sides out: 1 no left, 2 no top, 3 no right, 4 no bottom, 14 top and bottom
  // only, 16 left and right only, 20 nothing.
  void Box(double nTop, double nLeft, double nBottom, double nRight, int nWidth = 1, COLORREF nColor = 0,
           int nType = 0);
  void cmBox(double nTop, double nLeft, double nBottom, double nRight, int nWidth = 1, COLORREF nColor = 0);
  // A raised box: an optional fill, thin left and top rules, right and bottom ones nWidth + 3 thick.
  void SBox(double nTop, double nLeft, double nBottom, double nRight, int nWidth = 1,
            std::optional<COLORREF> nFillColor = std::nullopt);
  // {top, left, bottom, right} filled with the colour; no colour, nothing.
  void FillBox(const std::vector<double>& aRect, std::optional<COLORREF> nColor);
  void cmFillBox(const std::vector<double>& aRect, std::optional<COLORREF> nColor);

  // Pictures: a bitmap from a file (a name with ".") or the resources, at a cell or in centimetres; the size
  // is the bitmap's (or the one given) x dpi / 75, times nMul when given, else divided by nDiv. False (the
  // user told) when the picture cannot be loaded.
  bool SayBitmap(double nRow, double nCol, const std::string& cBitmap, int nDiv = 1, int nMul = 0, int nWidth = 0,
                 int nHeight = 0);
  bool cmSayBitmap(double nRow, double nCol, const std::string& cBitmap, int nDiv = 1, int nMul = 0,
                   double nWidth = 0, double nHeight = 0);
  bool SayImage(double nRow, double nCol, const kv::controls::TKvImage& oImage, int nDiv = 1, int nMul = 0,
                int nWidth = 0, int nHeight = 0);
  bool CmSayImage(double nRow, double nCol, const kv::controls::TKvImage& oImage, int nDiv = 1, int nMul = 0,
                  double nWidth = 0, double nHeight = 0);
  void Draw3of9(double nRow, double nCol, const std::string& cText, bool lCheck = false, COLORREF nColor = 0,
                bool lHorizontal = true, double nBarWidth = 0.025, double nHeight = 1.5);
  // Test sheets: rows of "123456789*" by cells, or millimetre marks every 5 mm down and 10 mm across.
  void DrawForm();
  void cmDrawForm();

  // Fonts of nSize points for the printer, kept until End (Kv_Font2 wider by 100/72).
  HFONT Kv_Font(int nSize, const std::string& cFace = {}, bool lBold = false, bool lItalic = false,
                bool lUnderline = false);
  HFONT Kv_Font2(int nSize, const std::string& cFace = {}, bool lBold = false, bool lItalic = false,
                 bool lUnderline = false);
  // A bold font of nSize points for the printer (an OCR face in its own character set); the caller's.
  HFONT Kv_EzFont(int nSize, const std::string& cFace = {});
  void ClearFonts();
  // Replaces the main font (nSize x dpi / 300 pixels; the faces "궁서체" and "바탕체" kept, others the
  // default) and reads the cell size again.
  void ReBuild(int nSize, const std::string& cFace = {});

 private:
  bool lEnded_ = false;
  void Rule(int nTop, int nLeft, int nBottom, int nRight, COLORREF nColor = 0);
  void StyledRule(int x1, int y1, int x2, int y2, int nWidth, int nStyle, COLORREF nColor);
  void Blank(int nRowPix, int nColPix);
  HFONT FontFor(const TKvFontArg& xFont, const std::string& cFace, bool& lOwned) const;
  bool Picture(int nRowPix, int nColPix, HBITMAP hBitmap, bool lOwned, const std::string& cName, int nDiv, int nMul,
               int nWidth, int nHeight, int nPer);
};

// The spreadsheet file every TKvPrint made by New mirrors its cell texts into ("" none, as at start); an
// empty argument only answers it.
std::string KV_SETEXCELFILE(const std::string& cFile = {}, bool lClear = false);
// Whether new pages receive a blank at their corner (on at start); answers the previous setting.
bool KV_SETEMFAUTOMARGIN(std::optional<bool> lOn = std::nullopt);

// The Report viewer's print of a text: lines under a centred title and the time, a page after every
// (lines per page - 10) lines, to the preview or the printer. nDest kToPreview or kToPrinter.
void PR_VIEW(const std::vector<std::string>& aLines, bool lPreview, PPrinter oDevice = nullptr);

}  // namespace kv::results
