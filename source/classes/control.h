// TControl: the base of every control, made from code (a subclass's New) or bound to an item of a dialog
// resource (Redefine, then Initiate when the dialog starts). It adds control ids, keyboard moves between
// controls with validation (bValid) and enabling (bWhen), the colour answer to the parent, docking on a
// side of the parent, proportional resizing when the parent dialog is resized, and a design mode (lDrag) in
// which a control is moved with the mouse, or sized by one of eight handles, on a grid.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/res.h"
#include "platform/xbase/value.h"
#include "source/classes/window.h"

namespace kv::classes {

class TDialog;

class TControl : public TWindow {
 public:
  std::string ClassName() const override { return "TCONTROL"; }

  // Reads (no argument) and writes (one argument) the edited value.
  std::function<xbase::Value(const xbase::Value* pNew)> bSetGet;
  std::function<void(const xbase::Value& xNew, TControl& self)> bChange;
  // Called when a drag starts: (nRow, nCol, nKeyFlags, control).
  std::function<void(int nRow, int nCol, int nKeyFlags, TControl& self)> bDragBegin;
  int nLastRow = 0, nLastCol = 0;
  bool lCaptured = false, lDrag = false, lMouseDown = false, lUpdate = false;
  bool l3DLook = false;
  int nMResize = 0;  // the design handle being dragged (1-8: top-left, top, top-right, right, bottom-right,
                     // bottom, bottom-left, left); 0 when the whole control moves
  std::optional<LRESULT> nDlgCode;
  std::weak_ptr<TWindow> oJump;
  std::vector<int> aWndInfo, aSelfInfo;
  int nSelfTop = 0, nSelfLeft = 0;
  bool lAutoHeight = true, lAutoWidth = true;
  int nClientBevel = 0;
  bool lFromCode = false;
  bool lColorsGiven = false;  // nClrText and nClrPane were given; Colors() takes them, not the context's  // made from code inside a dialog's template (placed in pixels when it starts)

  xbase::Value VarGet() { return bSetGet ? bSetGet(nullptr) : xbase::Value(); }
  void VarPut(const xbase::Value& x) {
    if (bSetGet) bSetGet(&x);
  }

  // The next control id: 101, 102, ... 30000, then 100 again.
  static int GetNewId();
  static void ResetIds();  // tests

  // Binds the object to item nId of the dialog.
  void Redefine(int nIdItem, const std::shared_ptr<TDialog>& oDlg);
  // Takes the dialog item's window when its dialog starts.
  virtual void Initiate(HWND hDlg);
  // The control's item of an in-memory dialog template (pixels in the item's rectangle fields).
  virtual win::DlgItemTemplate cToChar(std::string_view cClassName = {});

  Reply HandleEvent(UINT nMsg, WPARAM nWParam, LPARAM nLParam) override;
  Reply KeyChar(int nKey, int nFlags) override;
  Reply KeyDown(int nKey, int nFlags) override;
  Reply GotFocus(HWND hPrev) override;
  Reply LostFocus(HWND hNext) override;
  virtual Reply KillFocus(HWND hNext);
  virtual Reply FWLostFocus(HWND hNext);
  virtual Reply GetDlgCode(int nKey);
  virtual Reply Colors(HDC hDC);
  Reply EraseBkGnd(HDC hDC) override;
  // A control leaves its painting to its window class (standard controls paint themselves); the classes
  // that paint on their own call PaintSelf.
  Reply Display() override { return kNil; }
  Reply PaintSelf() { return TWindow::Display(); }
  Reply Click() override;
  Reply SysCommand(WPARAM nType, int nLo, int nHi) override;
  bool End() override;
  // Drag and drop between controls: with oDragCursor set, moving more than 5 pixels with the left button
  // held starts a drag; on release the window under the mouse is sent the drop message 2063 (wParam the key
  // flags, lParam the release point of the source control, column low and row high).
  // Design mode: the control snapped to the grid and its handles made; shown around it, hidden.
  void CheckDots();
  void ShowDots();
  void HideDots();
  // Starts dragging handle k from the point (row, col) of the control.
  void MResize(int k, int nRow, int nCol);
  // A press on the handle window hHandle (handle k): the drag starts from its bottom-right corner.
  void MResize(int k, HWND hHandle);
  // Where the control would go if the mouse were released at (row, col) of the control now.
  RECT DragRect(int nRow, int nCol) const;
  // The focus outline a design drag shows now, in the parent's client coordinates (empty: none).
  static RECT DesignOutline();
  static std::vector<HWND>& aDots();  // the eight handles, shared by every control
  void Move(int nTop, int nLeft, int nWidth = 0, int nHeight = 0, bool lRepaint = true) override;
  Reply LButtonDown(int nRow, int nCol, int nKeyFlags) override;
  Reply LButtonUp(int nRow, int nCol, int nKeyFlags) override;
  Reply MouseMove(int nRow, int nCol, int nKeyFlags) override;
  void DragBegin(int nRow, int nCol, int nKeyFlags);
  virtual void ForWhen();
  void ChangeFocus();
  // The focus, when bWhen allows; otherwise to the next sibling (or, when that belongs to another parent,
  // to the parent's first child).
  void SetFocus() override;
  bool lWhen() { return bWhen ? bWhen(*this) : true; }

  // Docking: 0 no parent, 1 none, 2 top, 3 left, 4 bottom, 5 right, 6 client.
  int nAlign();
  void nAlign(int n);
  void AdjTop() override;
  void AdjBottom() override;
  void AdjLeft() override;
  void AdjRight() override;
  void AdjClient() override;

  void InitAutoResize();
  void ThinkSize(const std::vector<int>& aNewRect);

  // Default(): what a subclass sets up once its window exists (fonts, check states, ...).
  virtual void Default() {}
  // The dialog that holds the control (a weak view of the parent as a dialog).
  std::shared_ptr<TDialog> Dialog() const;
};

using PControl = std::shared_ptr<TControl>;

// The design grid, 8 by 8 pixels until changed.
void SETGRIDSIZE(int nWidth, int nHeight);
std::vector<int> GETGRIDSIZE();

}  // namespace kv::classes
