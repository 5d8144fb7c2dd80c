// The common dialogs: open and save a file, font, colour, print settings. The backend shows them
// (Backend::ShowFileDialog ...): a desktop its own choosers; the headless backend takes the next answer a
// test or script queued (headless.h; none queued: Cancel) and records what the program asked.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/types.h"
#include "platform/win/types.h"

namespace kv::win {

// Flags (Windows values) the system's calls use.
constexpr DWORD OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_NOCHANGEDIR = 0x8,
                OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000, OFN_CREATEPROMPT = 0x2000,
                OFN_EXPLORER = 0x80000;
constexpr DWORD CF_SCREENFONTS = 0x1, CF_PRINTERFONTS = 0x2, CF_INITTOLOGFONTSTRUCT = 0x40, CF_EFFECTS = 0x100;
constexpr DWORD CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2;
constexpr DWORD PD_ALLPAGES = 0x0, PD_SELECTION = 0x1, PD_PAGENUMS = 0x2, PD_NOSELECTION = 0x4,
                PD_NOPAGENUMS = 0x8, PD_PRINTSETUP = 0x40, PD_RETURNDC = 0x100;

// File names are CP949 system text, as everywhere inside the system.
struct OpenFileName {
  HWND owner = 0;
  std::vector<std::pair<std::string, std::string>> filters;  // {"Tables (*.dbf)", "*.dbf"}
  int filterIndex = 1;    // 1-based, as Windows counts
  std::string file;       // in: the proposed name; out: the chosen path
  std::string initialDir;
  std::string title;
  std::string defExt;
  DWORD flags = 0;
};
bool GetOpenFileName(OpenFileName& ofn);
bool GetSaveFileName(OpenFileName& ofn);

struct ChooseFontData {
  HWND owner = 0;
  gdi::LOGFONT font;        // in with CF_INITTOLOGFONTSTRUCT; out: the choice
  gdi::COLORREF color = 0;  // with CF_EFFECTS
  int pointSize = 0;        // out: tenths of a point
  DWORD flags = 0;
};
bool ChooseFont(ChooseFontData& cf);

struct ChooseColorData {
  HWND owner = 0;
  gdi::COLORREF rgb = 0;  // in with CC_RGBINIT; out: the choice
  gdi::COLORREF custom[16] = {};
  DWORD flags = 0;
};
bool ChooseColor(ChooseColorData& cc);

struct PrintDlgData {
  HWND owner = 0;
  std::string printer;  // in: the current printer; out: the chosen one
  int copies = 1;
  int fromPage = 0, toPage = 0, minPage = 1, maxPage = 0xFFFF;
  bool landscape = false;
  std::string paper;    // the paper's PWG media name ("iso_a4_210x297mm"); "" leaves the dialog's own
  DWORD flags = 0;      // out: PD_SELECTION / PD_PAGENUMS as chosen
  // Print setup with the program's own printers: when `printers` is not empty the setup dialog offers them
  // (not the desktop's list), with `papers` (PWG name, label) and, for the printer named `filePrinter`, the
  // file or folder it writes to (`file`, in and out). `texts`: caption, "Printer", "File or folder",
  // "Browse...", "Paper", "Orientation", "Portrait", "Landscape", "Copies", "OK", "Cancel" (CP949).
  std::vector<std::string> printers;
  std::vector<std::pair<std::string, std::string>> papers;
  std::string filePrinter, file;
  std::vector<std::string> texts;
};
bool PrintDlg(PrintDlgData& pd);

// 0 after a Cancel; an error code (Windows' CDERR_* numbers) when the dialog could not run.
DWORD CommDlgExtendedError();

}  // namespace kv::win
