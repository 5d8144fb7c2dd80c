// Free page layouts on a print job: text placed by character cells of a main font or by centimetres,
// centred titles with underlines, rules, boxes, filled areas and Code 39 bar codes. The object owns its
// printer object and its fonts and ends the job itself, in the preview or on the printer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "results/printer.h"

namespace kv::results {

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
  int nLineDepthPlus = 0;

  // The main font is nSize x dpi / 300 pixels high (cFace, "굴림체" when empty), the second nSize2 likewise.
  static std::unique_ptr<TKvPrint> New(bool lPreview = false, int nSize = 18, const std::string& cFace = {},
                                       int nSize2 = 60, const std::string& cDocument = " Kv.Print32");
  // The fonts are nSize and nSize2 points.
  static std::unique_ptr<TKvPrint> CmNew(bool lPreview = false, int nSize = 18, const std::string& cFace = {},
                                         int nSize2 = 60, const std::string& cDocument = " Kv.Print32");
  ~TKvPrint();

  void StartPage();
  void EndPage();
  // Ends the job: the preview, or the printer.
  void End();

  int Row(double nRow) const;  // cell row to pixels
  int Col(double nCol) const;  // cell column to pixels
  // Text at a cell, struck nTimes times (each one pixel lower and further right).
  void Say(double nRow, double nCol, const std::string& cText, int nTimes = 1, bool lFont2 = false);
  // Text centred on the page at a cell row; answers the height used.
  int CenterSay(double nRow, const std::string& cText, int nUnderline = 0, int nTimes = 1);
  // Text at a position in centimetres.
  void CmSay(double nRow, double nCol, const std::string& cText, HFONT hFont = {});
  // A horizontal rule at a cell row from column nLeft to nRight, nWidth pixels thick.
  void HLine(double nRow, double nLeft, double nRight, int nWidth = 1);
  void VLine(double nTop, double nCol, double nBottom, int nWidth = 1);
  // Four rules; nType leaves sides out: 1 no left, 2 no top, 3 no right, 4 no bottom, 14 top and bottom
  // only, 16 left and right only, 20 nothing.
  void Box(double nTop, double nLeft, double nBottom, double nRight, int nWidth = 1, int nType = 0);
  void Draw3of9(double nRow, double nCol, const std::string& cText, bool lCheck = false);
  // Lines per page and characters per line of the main font.
  int nGetHowY() const;
  int nGetHowX() const;

 private:
  bool lEnded_ = false;
  void Rule(int nTop, int nLeft, int nBottom, int nRight);
};

// The Report viewer's print of a text: lines under a centred title and the time, a page after every
// (lines per page - 10) lines, to the preview or the printer. nDest kToPreview or kToPrinter.
void PR_VIEW(const std::vector<std::string>& aLines, bool lPreview, PPrinter oDevice = nullptr);

}  // namespace kv::results
