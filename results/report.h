// The column report: the records of a work area (or any sequence the caller steps through with its own
// skip action) as a paged report with header, title and footer lines, column titles, one or more data lines
// per record, groups with headers, footers and subtotals, page totals and a grand total, and rules, grid
// lines, shading and separators. It draws on a printer object (printer.h; for the printer or the preview)
// or on a text file (TRFile), where rules are drawn with characters.
//
// Declare a report with TReport::New, its columns (TRColumn) and groups (TRGroup), set its options and call
// Activate. Positions are device units (pixels of the printer, or characters and lines of a text file).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "platform/xbase/value.h"
#include "results/printer.h"

namespace kv::xbase {
class TWorkArea;
}

namespace kv::results {

class TReport;
using Block = std::function<std::string()>;
using DataBlock = std::function<xbase::Value()>;

// A font of the report, in points (negative heights are points too, as the font dialogs give them).
struct TRFont {
  std::string cFace = "Arial";  // CP949
  int nHeight = -10;
  bool lBold = false, lItalic = false;
};

// Lines of text: the header, the title, the footer. Alignment 1 left, 2 right, 3 centre.
struct TRLine {
  std::vector<Block> aLine;
  int nAlign = 1;
  int nFont = 1;
  int nHeight = 0, nWidth = 0, nCol = 0;
};

class TRColumn {
 public:
  std::vector<Block> aTitle;
  std::vector<DataBlock> aData;
  int nSize = 10;               // width in characters of the standard font's "B"
  std::vector<std::string> aFit;  // texts the column holds whole (measured in its font), when wider
  int nWidth = 0;               // in device units (Stabilize)
  int nPad = 1;                 // 1 left, 2 right, 3 centre
  int nFont = 1, nPen = 1;
  int nCol = 0, nCalCol = 0;    // a fixed position (0: automatic); the position used
  bool lTotal = false, lShadow = false, lGrid = false;
  std::function<bool()> bTotalExpr;  // counts a record into the total only when it answers true
  double nTotal = 0;
  int nDec = 0;                 // decimals of the totals: the most any value had
  int nTitleHeight = 0, nDataHeight = 0;

  // The text a value prints as: numbers as their field shape, dates by the date format, logicals by the
  // texts of the settings, memos as "<Memo>".
  static std::string Text(const xbase::Value& v);
};

class TRGroup {
 public:
  DataBlock bGroup;                                       // the value the records are grouped on
  std::function<std::string(const TRGroup&)> bHeader;     // none: no header
  std::function<std::string(const TRGroup&)> bFooter;     // none: no footer
  bool lEject = false;
  std::vector<double> aTotal;   // one running total per column
  long long nCounter = 0;       // records since the group started
  bool lNeedStart = true;
  xbase::Value oValue;          // the value of the records counted

  bool lHeader() const { return static_cast<bool>(bHeader); }
  bool lFooter() const { return static_cast<bool>(bFooter); }
  void Reset(std::size_t nColumns);
  // True when the value of the current record differs from the group's.
  bool Check() const;
  void Evaluate();
};

// The text-file device: a page of nPageLines lines as wide as the report asks; pages separated by a form
// feed. Characters are the units; a Hangul syllable is two wide, as it is two bytes.
class TRFile {
 public:
  std::string cFile;
  int nWidth = 80;
  int nPageLines = 60;
  bool lOk = false;
  std::string cError;
  explicit TRFile(const std::string& cFileName);
  void StartPage();
  void EndPage();
  void Say(int nRow, int nCol, const std::string& cText);
  // Writes the file (through a temporary name); false with cError when it cannot.
  bool End();
  int nPages = 0;

 private:
  std::vector<std::string> aPage_;
  std::string cOut_;
};

struct TReportArgs {
  std::vector<Block> aTitle, aHead, aFoot;
  std::vector<TRFont> aFont;
  std::vector<double> aPen;     // pen widths in points (1 when none given)
  bool lSummary = false;
  bool lPrinter = false, lScreen = false;
  std::string cFile;            // a text file as the device
  PPrinter oDevice;             // a device given
  std::string cName;
  std::string cTitleAlign = "CENTER", cHeadAlign = "LEFT", cFootAlign = "LEFT";
};

class TReport {
 public:
  PPrinter oDevice;
  std::shared_ptr<TRFile> oFile;
  TRLine oTitle, oHeader, oFooter;
  std::vector<std::shared_ptr<TRGroup>> aGroups;
  std::vector<std::shared_ptr<TRColumn>> aColumns;
  std::vector<TRFont> aFontSpec;
  std::vector<HFONT> aFont;
  std::vector<int> aPen;                 // pen widths in device units
  std::vector<COLORREF> aClrText;        // text colour of each font (0 at creation)
  int nPenHorz = 1;                      // the horizontal rules' pen: width in device units and colour
  COLORREF nClrPenHorz = 0;
  std::function<bool()> bFor, bWhile;
  std::function<void(TReport&)> bInit, bEnd, bStartLine, bEndLine, bStartPage, bEndPage, bChange, bPostEnd,
      bPostPage, bStartRecord;
  std::function<void(TRGroup&)> bStartGroup, bEndGroup, bPostGroup;
  std::function<bool(int)> bSkip;        // steps n records; false when the sequence has ended
  std::function<void(const PPrinter&)> bPreview;
  std::string cFile, cName, cPageTotal, cGrandTotal, cCharPattern = "B";
  int nWidth = 0, nHeight = 0, nMargin = 0, nRow = 0, nPage = 0, nMaxTitle = 0, nMaxData = 0, nSeparator = 0;
  int nLeftMargin = 0, nRightMargin = 0, nTopMargin = 0, nDnMargin = 0;
  int nTitleRow = 0, nBottomRow = 0, nFirstdrow = 0, nLastdrow = 0, nTitleHeight = 0, nStdLineHeight = 0;
  int nDataHeight = 0;  // a data line: as high as the tallest font of the columns
  int nRptWidth = 0, nLogPixX = 0, nLogPixY = 0;
  long long nCounter = 0;
  int nTotalLine = 2, nGroupLine = 1, nTitleUpLine = 2, nTitleDnLine = 2;
  COLORREF nClrShadow = 12632256;
  int nDataLine = 0;
  bool lSummary = false, lTotal = false, lShadow = false, lGrid = false, lGroup = false;
  bool lFinish = false, lStable = false, lCreated = false, lBreak = false, lFirstRow = true;
  bool lPrinter = false, lScreen = false, lJoin = false, lSeparator = false, lBoxOnTotal = false;
  bool lAutoLand = true, lIsNarrow = false, lNoCancel = false, lPageTotal = true;
  // What the run asked of the user and why it printed nothing, for callers and tests.
  std::string cError;

  static std::shared_ptr<TReport> New(const TReportArgs& a);
  ~TReport();

  void AddColumn(std::shared_ptr<TRColumn> c) { aColumns.push_back(std::move(c)); }
  // Removes column n (from 1); another n changes nothing.
  void DelColumn(int n);
  // Puts a column in place n (from 1), moving the ones from there right; past the end it is appended.
  void InsColumn(std::shared_ptr<TRColumn> c, int n);
  void AddGroup(std::shared_ptr<TRGroup> g) { aGroups.push_back(std::move(g)); }
  void DelGroup(int n);
  // Sets one margin (1 left, 2 right, 4 top, 5 bottom) in inches, or centimetres with unit 2.
  void Margin(double nValue = 0.2, int nWhich = 1, int nUnit = 1);
  // A fully ruled table.
  void CellView();
  // Runs the report over the current work area (or through bSkip).
  void Activate();

  // The steps of a run (public for the callers' blocks).
  bool Stabilize();
  void StartPage();
  void EndPage();
  // Whether a line of that height (after a separator) fits above the page's bottom row.
  bool Fits(int nLineHeight = -1, bool lSep = false) const;
  // Starts a line, on a new page when it does not fit.
  void StartLine(int nLineHeight = -1, bool lSep = false);
  void EndLine(int nLineHeight = -1);
  void NewLine(int nLineHeight = -1);
  void BackLine(int nLines = 1);
  bool NeedNewPage() const { return nRow + nStdLineHeight >= nBottomRow; }
  void Say(int nCol, const std::string& cText, int nFont = 1, int nPad = 1, int nAtRow = -1);
  // Free drawing on the page now open, at positions in inches (unit 1) or centimetres (unit 2) from the
  // paper's corner: a picture (a .bmp file, else a resource of that name) nWidth by nHeight; a rectangle
  // and a line with pen nPen of the report. Nothing on a text file.
  void SayBitmap(double nRow = 0.2, double nCol = 0.2, const std::string& cBitmap = {}, double nWidth = 1,
                 double nHeight = 1, int nUnit = 1);
  void Box(double nTop = 0.2, double nLeft = 0.2, double nBottom = 5, double nRight = 5, int nPen = 1, int nUnit = 1);
  void Line(double nTop = 0.2, double nLeft = 0.2, double nBottom = 5, double nRight = 5, int nPen = 1, int nUnit = 1);
  // The shading of the shaded columns over nHeight from the current row.
  void Shadow(int nLineHeight);
  // The paper's width and height: inches (unit 1), else centimetres; 0 on a text file.
  double PhyWidth(int nUnit = 1) const;
  double PhyHeight(int nUnit = 1) const;
  // Text colour of font nFont (from 1); an index out of range changes nothing.
  void SetTxtColor(COLORREF nColor, int nFont = 1);
  // The shading colour; once shading has been drawn the colour stays for the report.
  void SetShdColor(COLORREF nColor);
  // Horizontal rules in this colour, 1/72 inch wide.
  void SetPenColor(COLORREF nColor);
  void End();

 private:
  bool Skip(int n);
  void Play();
  // The progress dialog (the page counter and Cancel) around Play; Play alone where no dialog can show.
  void PlayWithProgress();
  void StartGroup(std::size_t n);
  void EndGroup(std::size_t n);
  void ColTitle();
  void PageTotal();
  void TotalLine(int nLines, int nPos);
  void Grid(int nLineHeight, int nAtRow);
  void Separator();
  void SayLine(TRLine& l, int nAtRow);
  void SayText(int nAtRow, int nCol, const std::string& cText, int nFont, bool lOpaque = false);
  void HRule(int nAtRow, int nLeft, int nRight);
  // A position in inches or centimetres to device pixels (rows, columns).
  std::pair<int, int> ToPixels(double nRowIn, double nColIn, int nUnit) const;
  void DrawShape(bool lBox, double nTop, double nLeft, double nBottom, double nRight, int nPen, int nUnit);
  void VRule(int nCol, int nTop, int nBottom, int nPen);
  int TextWidth(const std::string& cText, int nFont) const;
  int FontHeight(int nFont) const;
  bool AtEnd() const;
  void MakeFonts();
  void ReleaseFonts();
  HBRUSH hShdBrush_{};
  kv::win::HWND hCounter_{};  // the progress dialog's page counter while it runs
  bool lEnded_ = false;
};
using PReport = std::shared_ptr<TReport>;

// A footer line: the label and the report's page number in three places ("Page:   2").
Block PAGEFOOTER(const TReport& oReport, const std::string& cLabel = {});

// Column blocks over a work area: a field's display value (GENDATA), a heading (GENHEAD, GENLOCAL).
DataBlock GENDATA(xbase::TWorkArea& oArea, int nField);
Block GENHEAD(const std::string& cText);
Block GENLOCAL(const std::vector<std::string>& aTexts, std::size_t n);

}  // namespace kv::results
