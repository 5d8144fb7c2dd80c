// The print preview: the pages of a finished job in a maximized window of their own, one page or two side by
// side, fitted to the window or zoomed in nine steps (50 % to 450 %), with page moves, a page setup (margins
// and proportion), and a print dialog that prints every page, the page shown or a range, in copies. Closing
// it deletes the job's pages without printing. One preview runs at a time; it does not block its caller.
//
// The pages are drawn by page view controls (class "KvMetaFile"), each showing one page file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "results/printer.h"

namespace kv::results {

// Command ids of the preview's tool bar and menu.
enum : int {
  kPvFirst = 201, kPvPrev, kPvNext, kPvLast, kPvZoom, kPvTwo, kPvSetup, kPvReduce, kPvEnlarge, kPvPrint, kPvExit,
  kPvNormal, kPvOne, kPvLeft, kPvRight, kPvUp, kPvDown, kPvCombo, kPvWord, kPvFax, kPvEmail, kPvSaveAs,
  kPvFactor1 = 301  // .. kPvFactor1 + 8
};

// The preview's settings, [General] of KVPRINT.INI in the current folder, read each time a preview opens
// (nothing writes the file). BackgroundColor is read and kept but changes nothing; DefaultFormat is the
// format the save-as dialog starts with ("2" Word, else EMF).
struct TPreviewSettings {
  std::string cBackgroundColor;
  std::string cFont;            // the face of the preview's font; "": the language's own
  int nFontSize = 9;            // its size in points, with cFont
  bool lNoBorderMenubar = false;  // "1": flat tool-bar buttons
  bool lShowMsgBar = true;      // "0": no message bar
  std::string cDefaultFormat = "1";
};
TPreviewSettings READPREVIEWINI(const std::string& cFile = "KVPRINT.INI");

// The preview's switches, for every preview opened after the call; each setter answers the value it
// replaced. As the program starts: message bar shown, not kept on top, menu shown, background picture
// drawn, the window titled after the job, no Word, fax or mail button, no start zoom step, nothing run
// after closing, texts in the program's language.
bool RSETMSGBAR(bool lOn);
bool RSETSHOWTOP(bool lOn);
bool SETPREVIEWMENUSHOW(bool lOn);
bool SETDRAWWALL(bool lOn);
std::string SETPREVIEWTITLE(const std::string& cTitle);  // "": the job's name
// The tool bar's "Export to Microsoft Word" button: the pages as a .docx document (word_export.h) where
// the user chooses.
bool KV_SETWORDEXPORT(bool lOn);
// The "Save as" button and File menu item: the save-as dialog "SAVETOFILE" (file name, folder, format) writes
// the pages as metafiles, one per page named file name + page number + ".emf", or as one Word document.
bool SETPREVIEWSAVEAS(bool lOn);
// The "Send to Fax" button and the fax's recipient (number, name). No fax service exists on this system:
// the button tells the user so, naming the recipient, and sends nothing.
bool SETSENDFAX(bool lOn);
struct TFaxInfo {
  std::string cNumber, cName;
};
TFaxInfo SETFAXINFO(const TFaxInfo& oInfo);
// The e-mail action behind the "Send via email" button (none: no button). PREVIEWMAIL is the one this
// system offers: the pages as a PDF handed to the desktop's mail composer.
using TPreviewAction = std::function<void(const PPrinter&)>;
TPreviewAction SETEMAILBLOCK(TPreviewAction bAction);
// The zoom step a preview opens at (1..9; 0 none) when the job names none.
int SETSTARTFACTOR(int nStep);
// Run when a preview has closed.
std::function<void()> SETPRVVALID(std::function<void()> bAction);
// Texts: in the program's language (on) or English (off).
bool SETKVPRN32(bool lOn);
// The text of a pair as the switch above and the program's language choose.
std::string KV_GL(const std::string& cEnglish, const std::string& cKorean);
// Hands the job's pages to the desktop's mail composer (xdg-email) as a PDF named after the job, in a
// folder of the program's own that outlives the preview; tells the user what went wrong when it cannot.
void PREVIEWMAIL(const PPrinter& oPrinter);

// Opens the preview of a finished job (nothing when the job asks for none); answers when the window is up.
void KVPREVIEW(const PPrinter& oPrinter);
bool ISPREVIEW();
// The display's number of colours: 2 ^ (bits per pixel x planes).
double COLORSQTY();
kv::win::HWND GETPRNWND();

// What the preview shows now, for tests and the message bar.
struct TPreviewState {
  int nPage = 0, nPages = 0;
  int nZoom = 0;          // 1..9: 50 % .. 450 %
  int nLeftMargin = 0, nTopMargin = 0;  // page pixels, from the page setup and the Move to items
  bool lZoomed = false, lTwoPages = false;
  kv::win::RECT rcPage1{}, rcPage2{};  // the page controls in the window's client pixels
  bool lPage2Shown = false;
  std::string cPageLabel;
  std::string cMsg;                  // the message bar's text ("" without one)
  bool lMsgBar = false, lWall = false, lFlat = false;
  std::vector<std::string> aPictures;  // the tool bar's pictures, left to right ("" for one not found)
  std::vector<std::string> aTips;      // and their tips
  std::string cFontFace;
};
TPreviewState PREVIEWSTATE();

// The page view control: "KvMetaFile" windows show the page file named by their text, scaled to their size
// with the size ratio and margins given.
void REGISTERMETAFILECLASS();

}  // namespace kv::results
