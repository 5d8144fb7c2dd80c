// The grid's in-place cell editors: the entry field laid over a cell (TCellGet) and the pieces of the modal
// cell dialog. The browse owns the editor it opens and ends it when the next one opens or when it ends.
#pragma once

#include <memory>
#include <string>

#include "controls/kvget.h"

namespace kv::controls {

class TCBrowse;

// The entry field of a cell. Enter, Esc, Up and Down end the edit (the browse's key block records the key
// and hides the field); Left and Right move the cursor within the field, as in any entry field. Losing the
// focus commits the buffer and tells the browse, which calls the end block; while the field holds a text
// the browse's owner refused (TCBrowse::EditRefused), it keeps the text and the edit goes on.
class TCellGet : public TGet {
 public:
  // An entry field at (nTop, nLeft) of oWnd's client area (the browse's for the modeless editor, the cell
  // dialog's for the modal one), nWidth x nHeight, over bSetGet, with the picture, colours and font given.
  // With oBrw it is the browse's modeless editor and ends as described above.
  static std::shared_ptr<TCellGet> Make(const classes::PWindow& oWnd, TCBrowse* oBrw, classes::Get::GetSetBlock bSetGet,
                                        int nTop, int nLeft, int nWidth, int nHeight, const std::string& cPicture,
                                        gdi::COLORREF nClrFore, gdi::COLORREF nClrBack,
                                        const std::shared_ptr<classes::TFont>& oFont);
  classes::Reply KeyDown(int nKey, int nFlags) override;
  classes::Reply KeyChar(int nKey, int nFlags) override;
  classes::Reply GotFocus(classes::HWND hPrev) override;
  classes::Reply KillFocus(classes::HWND hNext) override;
  classes::Reply LostFocus(classes::HWND hNext) override;

  TCBrowse* oBrw = nullptr;  // the browse that opened the field (it outlives the field)
  // Tells the browse how a number's edit ends (lEditChanged, lEditEmptied) while its text is still there.
  void NoteEnd();

 protected:
  // A character typed with no place for it is kept out and the edit marked as not fitting, so that Enter
  // refuses it instead of storing something the user did not type.
  void TypedPastEnd() override;
};

}  // namespace kv::controls
