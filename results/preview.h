// The print preview: the pages of a finished job in a maximized window of their own, one page or two side by
// side, fitted to the window or zoomed in nine steps (50 % to 450 %), with page moves, a page setup (margins
// and proportion), and a print dialog that prints every page, the page shown or a range, in copies. Closing
// it deletes the job's pages without printing. One preview runs at a time; it does not block its caller.
//
// The pages are drawn by page view controls (class "KvMetaFile"), each showing one page file.
#pragma once

#include <string>
#include <vector>

#include "platform/win/types.h"
#include "results/printer.h"

namespace kv::results {

// Command ids of the preview's tool bar and menu.
enum : int {
  kPvFirst = 201, kPvPrev, kPvNext, kPvLast, kPvZoom, kPvTwo, kPvSetup, kPvReduce, kPvEnlarge, kPvPrint, kPvExit,
  kPvNormal, kPvOne, kPvLeft, kPvRight, kPvUp, kPvDown, kPvCombo, kPvFactor1 = 301  // .. kPvFactor1 + 8
};

// The preview's settings, [General] of KVPRINT.INI in the current folder, read each time a preview opens
// (nothing writes the file). BackgroundColor and DefaultFormat are read and kept but change nothing.
struct TPreviewSettings {
  std::string cBackgroundColor;
  std::string cFont;            // the face of the preview's font; "": the language's own
  int nFontSize = 9;            // its size in points, with cFont
  bool lNoBorderMenubar = false;  // "1": flat tool-bar buttons
  bool lShowMsgBar = true;      // "0": no message bar
  std::string cDefaultFormat = "1";
};
TPreviewSettings READPREVIEWINI(const std::string& cFile = "KVPRINT.INI");

// Opens the preview of a finished job (nothing when the job asks for none); answers when the window is up.
void KVPREVIEW(const PPrinter& oPrinter);
bool ISPREVIEW();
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
