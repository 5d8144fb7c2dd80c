// The memo editor: the text of a memo field of the current record, edited in dialog "MEMO" under a tool bar
// (cut, copy, paste, select all, print, save, discard); an empty memo first offers to start empty or to
// read a text file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"
#include "platform/win/window.h"

namespace kv::data {

// Edits cMemo: when it is empty a pop-up menu at ptMenu (client coordinates of hOwner, where the grid's cell
// is) offers "&Create Memo" and "&Import Text File"; dismissing it answers false. Then MEMOEDITOR with the
// title "Memo Field : " + the field name, over hOwner's window. True when saved (cMemo then holds the new
// text).
bool EDITMEMO(std::string& cMemo, std::string_view cFieldName, kv::win::HWND hOwner, kv::win::POINT ptMenu);

// The editor dialog on a copy of cText, in KV_FONT(9, "굴림체"), not centred; the text opens at its start.
// A NUL byte inside the text shows as a blank (the NULs padding its end not at all); closed without an edit
// the text is left as it was, NULs and all.
// Saving (the bar's Save) writes the copy back and answers true; the bar's Discard leaves without it.
// Closing otherwise (Esc, the close box) with the text changed asks MEMOCLOSEASK first: Yes saves, No
// discards, Cancel keeps the editor open. hOwner is the window the memo was opened from: its top-level
// window takes no input while the editor is up (nothing: the window the user is in).
bool MEMOEDITOR(std::string& cText, std::string_view cTitle, kv::win::HWND hOwner = {});
// The question before changes are lost on closing an editor (the memo editor, the record window):
// Yes / No / Cancel, Yes (saving) the default.
int MEMOCLOSEASK(kv::win::HWND hOwner);

// The bar's buttons in order: bitmap names, tooltips in the current language, and whether a group starts.
struct TMemoButton {
  std::string cBitmap, cTooltip;
  bool lGroup = false;
};
std::vector<TMemoButton> MEMOBUTTONS();

// Reads a text file the user picks ("Text File (*.txt)", titled "File selection") into cText; cancelled, a
// missing file or a name with "*" leaves cText as it was. True when read.
bool IMPORTTXT(std::string& cText);

// The pages of a printed memo: the text wrapped at 80 columns; the first line of a page 5 line heights from
// its top, the left margin 5 character widths; a page ends when the row passes (page height - 5 line
// heights) and more lines follow. Each line with its row.
struct TMemoLine {
  int nPage, nRow;
  std::string cText;
};
std::vector<TMemoLine> MEMOPAGES(std::string_view cText, int nLineHeight, int nPageHeight);
// The lines of a text wrapped at nWidth columns, a double-byte character never split.
std::vector<std::string> MEMOLINES(std::string_view cText, int nWidth = 80);

// Prints the memo (font "굴림체" height -12) through the print seam; without a printer the user is told.
using TMemoPrinter = std::function<void(const std::vector<std::string>& aLines)>;
TMemoPrinter SETMEMOPRINTER(TMemoPrinter fn);
void MEMOPRINT(std::string_view cText);

}  // namespace kv::data
