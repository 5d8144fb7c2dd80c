// The printer object: every page of a print job is recorded as an enhanced metafile (a page file) in a
// spool folder of the job's own, then either shown in the print preview (preview.h) or played to the
// printer, one page after the other, when the job ends. PRINTBEGIN, PAGEBEGIN, PAGEEND and PRINTEND keep one
// current job for code that prints page by page.
//
// Positions are device pixels of the printer, row first; the "Cm" and "Inch" forms take centimetres and
// inches. The object keeps to plain drawing (text, lines, boxes, fills, pictures) so that anything that
// can draw on a device context (reports, page layouts, charts) can print through it: draw on hDCOut
// between StartPage and EndPage.
//
// Each job spools into a new private folder (made with mkdtemp under the spool folder), so two jobs, two
// programs or two users never share or remove each other's page files; the job's folder goes when the job
// ends. A printer that is missing or fails never ends the program: the job is reported and dropped.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/print/printers.h"

namespace kv::results {

using gdi::COLORREF;
using gdi::HBITMAP;
using gdi::HBRUSH;
using gdi::HDC;
using gdi::HFONT;
using gdi::HPEN;

class TPrinter : public std::enable_shared_from_this<TPrinter> {
 public:
  int nCounter = 0;                 // pages closed so far
  HFONT hFont{};                    // current font (Arial of 12 points made for the device when first needed)
  HDC hDC{}, hDCOut{};              // the printer's context; the recording context of the open page
  std::vector<std::string> aMeta;   // the job's page files, in page order
  std::string cDir, cDocument, cModel;
  int nPage = 0, nXOffset = 0, nYOffset = 0, nPad = 0, nOrient = 1;
  bool lMeta = false, lStarted = false, lModified = false, lPrvModal = false;
  double nPrnRatio = 1;
  std::function<void(const std::string& cFile)> bSaveFile;
  std::function<void()> bEnd;
  bool lNoPrint = false;
  int nStartFacter = 0;
  int nPageRatio = 0;
  std::string cWall = "B_WALL2";
  bool lNoMenu = false, lNoTitle = false, lNoPreview = false, lLandScape = false;
  std::string cPrnHeader;
  std::function<void(const std::string& cFile)> bAfterEndPage;
  // The file the printed job goes to (the PDF printer's output, moved there when the job is printed); ""
  // the printer's own choice.
  std::string cOutFile;
  // When the job cannot be moved to cOutFile: true keeps it where the printer wrote it (and says where),
  // false removes it (and says only that cOutFile could not be written).
  bool lKeepUnmoved = true;
  // The printer and settings the context was made with.
  std::string cPrinter;
  print::PrinterSettings oSettings;
  // Set when a page could not be spooled or the job could not be printed (told once per job).
  bool lFailed = false;

  // A job named cDocument ("KvPrint"); lUser asks for the printer first (the print-setup dialog), lPreview
  // ends the job in the preview; cModel names the printer ("name,driver,port" or the name; "" the chosen one).
  static std::shared_ptr<TPrinter> New(const std::string& cDocument = {}, bool lUser = false, bool lPreview = false,
                                       const std::string& cModel = {}, bool lModal = false);
  ~TPrinter();

  void StartPage();
  void EndPage();
  // Ends the job: prints every page (unless lNoPrint is passed or set), removes the page files and the job's
  // spool folder, releases the context. Safe to call twice.
  void End(bool lNoPrintNow = false);
  // The preview when the job ends in one and has pages; else End().
  void Preview();

  // Drawing on the open page.
  void Say(int nRow, int nCol, const std::string& cText, HFONT hUse = {}, int nWidth = 0,
           std::optional<COLORREF> nClrText = std::nullopt, int nBkMode = 1, int nPadUse = -1);
  void CmSay(double nRow, double nCol, const std::string& cText, HFONT hUse = {});
  void InchSay(double nRow, double nCol, const std::string& cText, HFONT hUse = {});
  void SayBitmap(int nRow, int nCol, HBITMAP hBitmap, int nWidth = 0, int nHeight = 0);
  void SetPos(int nRow, int nCol);
  void Line(int nTop, int nLeft, int nBottom, int nRight, HPEN hPen = {});
  void Box(int nTop, int nLeft, int nBottom, int nRight, HPEN hPen = {});
  void FillRect(int nTop, int nLeft, int nBottom, int nRight, HBRUSH hBrush);

  // Units. Cmtr2Pix and Inch2Pix update both arguments and answer them as a pair.
  std::pair<double, double> Cmtr2Pix(double& nRow, double& nCol) const;
  std::pair<double, double> Inch2Pix(double& nRow, double& nCol) const;
  double Pix2Mmtr(int nPixels, bool lVertical = true) const;
  double Pix2Inch(int nPixels, bool lVertical = true) const;

  // The device's capabilities.
  int nVertRes() const;
  int nHorzRes() const;
  int nVertSize() const;
  int nHorzSize() const;
  int nLogPixelX() const;
  int nLogPixelY() const;
  std::pair<double, double> GetPhySize() const;  // paper width and height in millimetres

  int GetTextWidth(const std::string& cText, HFONT hUse = {}) const;
  int GetTextHeight(const std::string& cText, HFONT hUse = {}) const;
  // The current font, made when first needed.
  HFONT Font();
  void SetFont(HFONT h) { hFont = h; }
  // Text by character cells of the current font: a cell is as wide as "B" and as high as the font; rows and
  // columns count from 1.
  void CharSay(int nRow, int nCol, const std::string& cText);
  int CharWidth();
  int CharHeight();

  // Text placed by its base line instead of its top (this page and the next ones), or back by its top.
  void SETBASEROW(bool lOn = true);
  // Centimetres on the paper to device pixels (less the unprintable offsets) and back, through 2.54 / pixels
  // per inch; P2CMFACX and P2CMFACY are the centimetres of one pixel across and down.
  int CM2P_VPOS(double nCm) const;
  int CM2P_HPOS(double nCm) const;
  double P2CM_VPOS(int nPixels) const;
  double P2CM_HPOS(int nPixels) const;
  double P2CMFACX() const;
  double P2CMFACY() const;
  // Boxes and lines in centimetres; a rule across the page at row nRowCm and a frame round the page, each
  // from the margins given (centimetres from the paper's edges) and 0.1 cm outside them.
  void BOXCM(double nTop, double nLeft, double nBottom, double nRight, HPEN hPen = {});
  void LINECM(double nTop, double nLeft, double nBottom, double nRight, HPEN hPen = {});
  void FRAMEROW(double nRowCm, double nLeftMargin, double nRightMargin, HPEN hPen = {});
  void FRAMECM(double nTopMargin, double nLeftMargin, double nBottomMargin, double nRightMargin, HPEN hPen = {});
  // The paper's width and height in centimetres.
  double PaperWidthCm() const;
  double PaperHeightCm() const;

  // Pictures played over the whole open page: a Windows metafile file (with its placeable header unless
  // lPlaceable is false), or a metafile file without one (enhanced or standard). False, after telling the
  // user which file and why, when there is no open page or the file is no such picture.
  bool ImportWMF(const std::string& cFile, bool lPlaceable = true);
  bool ImportRAW(const std::string& cFile);

  // Page files made elsewhere, copied into the job's spool as kv0001.<ext>, kv0002.<ext> ... (the job's own
  // pages follow them) and shown in the preview (FileView) or printed (FilePrint). A file that cannot be
  // copied is named to the user and left out; the others go on.
  void FileView(const std::vector<std::string>& aFiles);
  void FilePrint(const std::vector<std::string>& aFiles);

  // Printer settings; every setter ends with Rebuild.
  int GetOrientation() const { return oSettings.nOrientation; }
  void SetLandscape();
  void SetPortrait();
  void SetCopies(int n);
  void SetSize(int nPaperCode);
  void SetBin(int nBin);
  bool Setup();
  std::string GetModel() const { return cPrinter; }
  // The printer's driver and port: the parts of a model given as "name,driver,port"; otherwise "PDF" and
  // the folder the PDF printer writes to, or "CUPS" and the print server's address of the queue.
  std::string GetDriver() const;
  std::string GetPort() const;
  // Draft quality (asked of the print server) on or off.
  void DraftMode(bool lOn = true);
  // Deletes the pages recorded so far, remakes the context with the current settings.
  void Rebuild();

  // The job's prefix "NN_": the first NN from 01 to 99 with no NN_*.ext in the spool folder.
  std::string GenPrnHeader() const;
  // Deletes this job's page files.
  void ClearMeta();

  // The print pass: mode 1 every page, 2 the first, 3 pages nFrom..nTo; each page nCopies times. With a
  // placement, each page is played into the rectangle it answers for the page file (the preview's margins
  // and proportion); else at its recorded place scaled by nPrnRatio. False (after telling the user) when
  // the printer refused the job.
  bool PrintPass(int nMode = 1, int nFrom = 1, int nTo = 0, int nCopies = 1,
                 std::function<gdi::RECT(const std::string& cFile)> placement = {});

 private:
  bool lEnded_ = false;
  bool lBaseRow_ = false;
  bool lOwnFont_ = false;
  void MakeDC();
  bool MakeSpool();
  bool ImportPicture(const std::string& cFile, gdi::HENHMETAFILE h, const std::string& cWhy);
  void CopyPages(const std::vector<std::string>& aFiles);
  void Alert(const std::string& cText, const std::string& cTitle);
};
using PPrinter = std::shared_ptr<TPrinter>;

// Page-header masking (off unless switched on): a page closed while it is on has its first 48 bytes kept
// in memory and replaced by the mask, so the spooled file is no metafile other programs can read; the
// printer and the preview restore it only while they read it (OPENPAGE). KV_SETENCRYPTEMF switches (no
// argument: only answers) and answers the switch as it was; KV_SETEMFMASK sets the 48 bytes written over
// the header (padded with zero bytes; "" only answers) and answers the previous ones. Failures to read or
// write a file leave it as it is.
bool KV_SETENCRYPTEMF(std::optional<bool> lOn = std::nullopt);
std::string KV_SETEMFMASK(const std::string& cHeader = {});
void ENCRYPTEMF(const std::string& cFile);
void DECRYPTEMF(const std::string& cFile);
// A page file of a job loaded for reading (its header restored for the read when masked); 0 when none.
gdi::HENHMETAFILE OPENPAGE(const std::string& cFile);

// The playback rectangle of a page file for the ratio: {left x r, top x r, width x r + left, height x r + top}.
gdi::RECT METASIZE(const std::string& cFile, double nRatio = 1);

// The current job.
PPrinter PRINTBEGIN(const std::string& cDocument = {}, bool lUser = false, bool lPreview = false,
                    const std::variant<std::monostate, int, std::string>& xModel = {}, bool lModal = false);
void PAGEBEGIN();
void PAGEEND();
// A job that ends in the preview shows it; otherwise the pages are printed and the job ends. The current job
// is forgotten.
void PRINTEND();
PPrinter CURRENTPRINTER();

// The spool folder under which each job makes its own (KV_SETPRINTDIR; else $TEMP, $TMP, the system's
// temporary folder). An empty argument only answers it.
std::string KV_SETPRINTDIR(const std::string& cFolder = {});
std::string KV_GETPRNEXT();
void KV_SETPRNEXT(const std::string& cExt);

// The preview seam: shows a finished job (the print preview installs it; without it a preview job prints).
void SETPREVIEWER(std::function<void(const PPrinter&)> fn);

}  // namespace kv::results
