// TDialog: every dialog of the system, from a dialog resource of the resource file (by name) or from an
// in-memory template built from its controls, modal or modeless; click rectangles with actions, dragging by
// any free point of the client area, and proportional resizing of the controls.
//
// Event path: the dialog manager runs the dialog with the kit's dialog procedure, which finds the running
// object and hands it every message as HandleEvent; a true or non-zero answer means handled. A modeless
// dialog is also entered in the window table (so OWNDFROMHWND finds it), without subclassing: each message
// reaches the object once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "source/classes/control.h"

namespace kv::classes {

class TDialog : public TWindow {
 public:
  std::string ClassName() const override { return "TDIALOG"; }

  struct Rect {
    int nTop, nLeft, nBottom, nRight;
    std::function<void()> bAction;
  };
  std::vector<Rect> aRect;
  std::string cResName;
  std::optional<win::DlgTemplate> cResData;
  HINSTANCE hResources{};
  bool lCentered = false, lModal = true, lModify = false;
  std::function<void(TDialog&)> bStart;
  bool lHelpIcon = false, lMovement = false, lAutoResize = false;

  // TDialog():New's positional arguments.
  struct Args {
    int nTop = 0, nLeft = 0, nBottom = 10, nRight = 40;
    std::string cTitle;  // CP949
    std::string cResName;
    HINSTANCE hResources{};  // 0: the current resource module
    DWORD nStyle = 0;        // 0: DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
    COLORREF nClrText = 0;
    int nClrBack = -1;  // -1: the button face
    std::shared_ptr<TBrush> oBrush;
    PWindow oWnd;
    bool lPixel = false;
    std::shared_ptr<TIcon> oIcon;
    std::shared_ptr<TFont> oFont;
    int nHelpId = 0;
    int nWidth = 0, nHeight = 0;
    bool lVbx = false;  // VBX controls (none can be loaded here: the alerts of a missing library)
  };
  static std::shared_ptr<TDialog> New(const Args& a);
  // A dialog laid out in code on an object made without New: its pixel rectangle, caption, style (0: as
  // New's), VBX flag and colours (-1 back: the button face). Nothing is registered or created; no window yet.
  TDialog& Define(int nTop, int nLeft, int nBottom, int nRight, std::string_view cTitle = {}, DWORD nStyle = 0,
                  bool lVbxUse = false, COLORREF nClrFore = 0, int nClrBack = -1,
                  const std::shared_ptr<TBrush>& oNewBrush = nullptr);

  // Runs the dialog: modal returns when it closes (result in nResult), modeless returns once it is shown.
  struct ActivateArgs {
    BMouse bLClicked;
    std::function<Reply(int, int)> bMoved;
    BPainted bPainted;
    bool lCentered = false;
    BLogical bValid;
    bool lModal = true;
    BEvent bInit;  // its logical answer decides the focus: see bInitFocus
    std::function<bool(TDialog&)> bInitFocus;  // a bInit that answers false keeps the focus the program set
    BMouseSelf bRClicked;
    BLogical bWhen;
  };
  void Activate(const ActivateArgs& a);
  void Activate() { Activate(ActivateArgs{}); }

  bool End(int nResultOf = 2);
  bool End() override { return End(2); }
  Reply Close(WPARAM nResultOf) override;
  void Destroy() override;
  // The dialog takes a control of its own (Redefine, or a control made from code before the dialog starts).
  void DefControl(const PControl& oCtrl);
  // The in-memory template of the dialog and its controls.
  win::DlgTemplate cToChar(HWND hParent);
  HWND GetHotPos(int nChar, HWND hExclude = HWND{});
  HWND GetItem(int nIdItem) const;
  // The control fills the dialog's client area from now on (and at once).
  void SetControl(const PWindow& oCtrl);
  // The caption's "?" button: shown while a help file is set (SETHELPFILE) or lHelpIcon is on.
  void Help95();
  // A VBX control's event: none can exist here (no VBX library loads), so it is never handled (false).
  bool VbxFireEvent(HWND hCtl, int nEvent, const std::vector<std::string>& aParams = {});
  void AddRect(int nTop, int nLeft, int nBottom, int nRight, std::function<void()> bAction = nullptr);
  bool ThinkRect(int nRow, int nCol);
  void InitAutoResize();
  void ClientAutoResize();
  void SetFont(const std::shared_ptr<TFont>& oNewFont) override;

  Reply HandleEvent(UINT nMsg, WPARAM nWParam, LPARAM nLParam) override;
  virtual bool Initiate(HWND hFocus, HWND hDlg);
  Reply Display() override;
  Reply Command(WPARAM nWParam, LPARAM nLParam) override;
  Reply KeyChar(int nKey, int nFlags) override;
  Reply MouseMove(int nRow, int nCol, int nKeyFlags) override;
  Reply LButtonDown(int nRow, int nCol, int nKeyFlags) override;
  Reply ReSize(int nSizeType = 0, int nWidth = 0, int nHeight = 0) override;
  Reply GotFocus(HWND hPrev) override;
  Reply LostFocus(HWND hNext) override;
  Reply EraseBkGnd(HDC hDC) override;
  // The caption's "?" (SC_CONTEXTHELP) starts the context-help mode: the window system holds the mouse and
  // the next click asks the control under it for its help (WM_HELP), which ends the mode.
  Reply SysCommand(WPARAM nType, int nLo, int nHi) override;
  // WM_HELP: the control the request names answers with its HelpTopic(), else the dialog.
  Reply Help(HWND hFocus, const win::HELPINFO* pHelpInfo);
  Reply QueryEndSession() override;

  // The token the dialog procedure finds the object by (never a raw pointer, so a late message after the
  // object is gone finds nothing).
  LPARAM nToken = 0;
  bool lRunning = false;
  bool lStarted = false;  // between WM_INITDIALOG and the end

 private:
  std::function<bool(TDialog&)> bInitFocus_;
};

// The kit's dialog procedure.
LRESULT KvDlgProc(HWND hDlg, UINT nMsg, WPARAM nWParam, LPARAM nLParam);
// Raises the dialog-creation error (platform error 3).
[[noreturn]] void CREATEDLGERROR(const TDialog& oDlg);
// Dialogs being activated now.
int DialogsActivating();
// The alert the modeless limit shows (tests and the wiring may look at it).
inline constexpr const char* kModelessLimitText = "Not possible to create more non-modal Dialogs";
inline constexpr const char* kVbxMissingText = "VBX support not available";
inline constexpr const char* kVbxDialogText = "Error on VBX's initialization";
// The resource module dialogs come from when none is named: the current one.
HINSTANCE GETRESOURCES();
// The program's help file ("" none); dialogs show the caption's "?" while one is set.
void SETHELPFILE(const std::string& cFile);
const std::string& GETHELPFILE();

}  // namespace kv::classes
