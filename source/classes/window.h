// TWindow, the root of the system's window classes, and the seam between the window system and the objects.
//
// The seam: while its window exists an object sits in the window table (aWndSlots, slots from 1, a free
// slot holds nothing, the first free slot is reused, the table never shrinks). Link() puts it there and
// subclasses the window with the kit's procedure, which finds the object through the slot number kept in
// the window's user data and asks its HandleEvent for the answer: nothing lets the previous procedure (or
// the default one) answer, a logical is sent as 1 or 0, a number unchanged.
//
// Lifetime: the table holds the object while its window lives, so an object whose owners all let it go
// lives on until its window is destroyed; the dispatch holds it while one of its handlers runs, so a handler
// that destroys its own window never runs on a freed object. The window and the object die together in
// either order: destroying the window (DestroyWindow, the parent's destruction, End()) runs Destroy(), which
// frees what the object owns, unlinks it and sets hWnd to 0; an object destroyed while its window still
// exists (only possible once the table has let it go, at shutdown) destroys the window first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/image.h"
#include "platform/win/controls.h"
#include "platform/win/sockets.h"
#include "source/classes/font.h"
#include "source/classes/reply.h"

namespace kv::classes {

class TWindow;
class TBrush;
class TCursor;
class TIcon;
class TMenu;
class TMenuItem;
class TScrollBar;
class TBitmap;
[[noreturn]] void WNDCREATEERROR(const TWindow& oWnd);
using PWindow = std::shared_ptr<TWindow>;

// The kit's closures. Results follow the event they answer (Reply: nothing, a logical or a number).
using BMouse = std::function<Reply(int nRow, int nCol, int nKeyFlags)>;
using BMouseSelf = std::function<Reply(int nRow, int nCol, int nKeyFlags, TWindow& self)>;
using BKey = std::function<Reply(int nKey, int nFlags)>;
using BSelf = std::function<Reply(TWindow& self)>;
using BLogical = std::function<bool(TWindow& self)>;  // bWhen, bValid
using BPainted = std::function<Reply(HDC hDC, TWindow& self)>;
using BResized = std::function<Reply(int nSizeType, int nWidth, int nHeight)>;
using BFocus = std::function<Reply(HWND hOther)>;
using BDropFiles = std::function<void(int nRow, int nCol, const std::vector<std::string>& aFiles)>;
using BEvent = std::function<void(TWindow& self)>;
using BHotKey = std::function<void()>;

class TWindow : public std::enable_shared_from_this<TWindow> {
 public:
  // TWindow():New's 21 positional arguments.
  struct Args {
    int nTop = 2, nLeft = 2, nBottom = 20, nRight = 70;
    std::string cTitle;  // CP949
    DWORD nStyle = 0;    // 0: computed from the flags below
    std::shared_ptr<TMenu> oMenu;
    std::shared_ptr<TBrush> oBrush;
    std::shared_ptr<TIcon> oIcon;  // or cIcon, a file or resource name
    std::string cIcon;
    PWindow oWnd;
    bool lVScroll = false, lHScroll = false;
    COLORREF nClrFore = 16777215;
    int nClrBack = -1;  // -1: the system window colour
    std::shared_ptr<TCursor> oCursor;
    std::string cBorder = "SINGLE";
    bool lSysMenu = true, lCaption = true, lMin = true, lMax = true;
    bool lPixel = false;
  };
  static std::shared_ptr<TWindow> New(const Args& a);

  TWindow();
  virtual ~TWindow();
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  // The class name the object reports and registers its window class under (upper case).
  virtual std::string ClassName() const { return "TWINDOW"; }

  // ---- handles, blocks and state ----
  HWND hWnd{};
  WNDPROC nOldProc = nullptr;
  BMouse bLClicked, bLButtonUp, bLDblClick, bMMoved;
  BMouseSelf bRClicked, bRButtonUp, bMButtonDown, bMButtonUp;
  BKey bKeyDown, bKeyChar;
  BPainted bPainted;
  BResized bResized;
  std::function<Reply(int nRow, int nCol)> bMoved;
  BEvent bInit;
  BLogical bWhen, bValid;
  BFocus bGotFocus, bLostFocus;
  BDropFiles bDropFiles;
  std::function<Reply(HDC hDC)> bEraseBkGnd;
  std::function<void(WPARAM nSocket, LPARAM nEventError)> bSocket;
  // Communication-port notices, the task bar's notices (an icon of the window clicked), the packing pair
  // (Zip/UnZip, the dialog's commands 15001 and 15000) and a drag held over the window (with the drop
  // information SETDROPINFO handed over).
  std::function<Reply(WPARAM nWParam, LPARAM nLParam)> bCommNotify, bTaskBar;
  std::function<Reply(WPARAM nWParam)> bZip, bUnZip;
  std::function<Reply(const std::shared_ptr<void>& oInfo, WPARAM a, LPARAM b, LPARAM c)> bDropOver;
  std::function<void(TWindow& self)> bCopy, bCut, bDelete, bFind, bFindNext, bPaste, bReDo, bUnDo, bReplace,
      bSelectAll, bProperties, bPrint;
  // After a move in an open menu: the item under the mouse (nothing when the menu closed).
  std::function<void(const std::shared_ptr<TMenuItem>& oItem, int nFlags, HMENU hMenu)> bMenuSelect;
  // Second set of events, receiving the window first.
  std::function<void(TWindow&, int nRow, int nCol)> OnClick;
  std::function<void(TWindow&, int nRow, int nCol, int nKeyFlags)> OnMouseMove;
  std::function<void(TWindow&, int nKey, int nFlags)> OnKeyDown;
  std::function<void(TWindow&)> OnResize;
  // Field navigation read by the entry field.
  BEvent bNext, bPrev, bKvEnter;

  std::string cCaption, cMsg, cVarName;
  std::function<std::string()> bToolTip;  // a tooltip text given by a closure
  std::string cToolTip;                    // a tooltip text (empty: none unless bToolTip)
  std::string cToolBitmap;
  int nToolLeft = 10;
  COLORREF nTransColor = 16777215, nToolClr = 0;
  int nPaintCount = 0;
  HDC hDC{};
  int nId = 0;
  bool lActive = true, lCancel = false, lFocused = false, lVisible = false, lDesign = false, lValidating = false;
  bool lVbx = false;  // uses VBX controls (a dialog's; none can be loaded here)
  int nTop = 0, nLeft = 0, nBottom = 0, nRight = 0;
  DWORD nStyle = 0;
  int nChrHeight = 0, nChrWidth = 0, nLastKey = 0;
  COLORREF nClrPane = 0, nClrText = 0;
  int nResult = 0;           // a dialog's result (see TDialog)
  bool lResultSet = false;   // nResult holds a value (NIL otherwise)
  std::weak_ptr<TWindow> oResultCtrl;  // the control that had the focus (what nResult holds then)
  int nHelpId = 0;
  HWND hCtlFocus{};
  std::vector<PWindow> aControls;
  std::shared_ptr<TBrush> oBrush;
  std::shared_ptr<TCursor> oCursor, oDragCursor;
  std::shared_ptr<TFont> oFont;
  std::shared_ptr<TIcon> oIcon;
  std::shared_ptr<TMenu> oMenu, oSysMenu, oPopup;
  std::shared_ptr<TMenuItem> oMItemSelect;  // the item under the mouse while a menu is open
  std::shared_ptr<TScrollBar> oVScroll, oHScroll;
  std::weak_ptr<TWindow> oWnd;  // the parent object (not owned)
  std::weak_ptr<TWindow> oCtlFocus;
  PWindow oBar, oMsgBar, oTop, oLeft, oBottom, oRight, oClient;
  std::shared_ptr<TBitmap> oWall, oLogo;
  COLORREF nTransClr = 0;
  HBITMAP hMask{};
  std::shared_ptr<void> Cargo;

  PWindow Parent() const { return oWnd.lock(); }
  PWindow Self() { return shared_from_this(); }

  // ---- construction and the seam ----
  bool Register(UINT nClassStyle = 0);
  virtual void Create(std::string_view cClassName = {});
  void Link(bool lSubclass = true);
  void UnLink();
  // The event handler behind the window procedure.
  virtual Reply HandleEvent(UINT nMsg, WPARAM nWParam, LPARAM nLParam);

  void Activate(std::string_view cShow = "NORMAL");
  // Activate with the closures it may take: painted and right click (to the MDI client for a frame),
  // the window's scroll-bar closures, bValid and bDropFiles.
  struct ActivateArgs {
    std::string cShow = "NORMAL";
    BMouseSelf bRClicked;
    BPainted bPainted;
    std::function<void()> bUp, bDown, bPgUp, bPgDown, bLeft, bRight, bPgLeft, bPgRight;
    BLogical bValid;
    BDropFiles bDropFiles;
  };
  void Activate(const ActivateArgs& a);
  virtual bool End();
  virtual void Destroy();
  virtual bool lValid();

  // ---- appearance ----
  std::shared_ptr<TFont> GetFont();
  virtual void SetFont(const std::shared_ptr<TFont>& oNewFont);
  void SetColor(COLORREF nText, COLORREF nPane, const std::shared_ptr<TBrush>& oNewBrush = nullptr);
  void SetColor(std::string_view cColorPair);
  void SetBrush(const std::shared_ptr<TBrush>& oNewBrush);
  void SetMsg(std::string_view cText = {}, bool lDefault = false);
  void SetText(std::string_view cText);
  // The window's icon: the old one is let go, the new one shown in the caption.
  void SetIcon(const std::shared_ptr<TIcon>& oNewIcon);
  std::string GetText() const;
  std::string cTitle() const { return GetText(); }
  void cTitle(std::string_view cText) { SetText(cText); }

  // ---- geometry ----
  virtual void CoorsUpdate();
  virtual void Move(int nTop, int nLeft, int nWidth = 0, int nHeight = 0, bool lRepaint = true);
  void SetSize(int nWidth, int nHeight, bool lRepaint = true);
  int nWidth() const;
  int nHeight() const;
  RECT GetCliRect() const;
  // The window's rectangle in its parent's client pixels (the screen's for a top-level window).
  RECT GetRect() const;
  // Moves the window to a rectangle: edges given (bottom and right included in the window) or a rectangle.
  void SetBounds(int nTop, int nLeft, int nBottom, int nRight);
  void SetCoors(const RECT& oRect);
  std::vector<int> GetRect2() const;  // window rectangle in screen coordinates {top, left, bottom, right}
  virtual Reply ReSize(int nSizeType = 0, int nWidth = 0, int nHeight = 0);

  // ---- focus ----
  virtual void SetFocus();
  virtual Reply GotFocus(HWND hPrev);
  virtual Reply LostFocus(HWND hNext);
  virtual void GoNextCtrl(HWND hCtrl);
  virtual void GoPrevCtrl(HWND hCtrl);
  HWND FirstActiveCtrl();
  HWND LastActiveCtrl();
  void AEvalWhen();

  // ---- showing ----
  void Show();
  void Hide();
  void Maximize();
  void Minimize();
  void Iconize() { Minimize(); }
  void Normal();
  void Restore();
  void GoTop();
  void ToolWindow();
  void ClientEdge();
  // With bPrint set, bPrint(self) and nothing else. Otherwise the window's picture (frame included) goes
  // to (nRow, nCol) of a page, nScale times its size: on the printer given, or on the one page of a new job
  // named after the window's text (the job and its page opened and closed around it).
  void Print(class TWindowPrinter* oPrinter = nullptr, int nRow = 0, int nCol = 0, int nScale = 4);
  virtual void Enable();
  virtual void Disable();
  void Refresh(bool lErase = true);
  void Center(const PWindow& oOver = nullptr);
  LRESULT SendMsg(UINT nMsg, WPARAM w = 0, LPARAM l = 0);
  bool PostMsg(UINT nMsg, WPARAM w = 0, LPARAM l = 0);

  // ---- events (the methods HandleEvent calls) ----
  virtual Reply LButtonDown(int nRow, int nCol, int nKeyFlags);
  virtual Reply LButtonUp(int nRow, int nCol, int nKeyFlags);
  virtual Reply LDblClick(int nRow, int nCol, int nKeyFlags);
  virtual Reply RButtonDown(int nRow, int nCol, int nKeyFlags);
  virtual Reply RButtonUp(int nRow, int nCol, int nKeyFlags);
  virtual Reply MButtonDown(int nRow, int nCol, int nKeyFlags);
  virtual Reply MButtonUp(int nRow, int nCol, int nKeyFlags);
  virtual Reply MouseMove(int nRow, int nCol, int nKeyFlags);
  virtual Reply KeyDown(int nKey, int nFlags);
  virtual Reply KeyUp(int nKey, int nFlags) { return kNil; }
  virtual Reply KeyChar(int nKey, int nFlags);
  virtual Reply Command(WPARAM nWParam, LPARAM nLParam);
  virtual Reply SysCommand(WPARAM nType, int nLo, int nHi);
  virtual Reply CtlColor(HWND hCtl, HDC hDC);
  virtual Reply VScroll(WPARAM nWParam, LPARAM nLParam);
  virtual Reply HScroll(WPARAM nWParam, LPARAM nLParam);
  virtual Reply Notify(WPARAM nIdCtrl, LPARAM pNMHDR);
  virtual Reply DropFiles(WPARAM hDrop);
  // Socket notifications (TSocket's messages): bSocket(socket, event and error).
  virtual Reply AsyncSelect(WPARAM nWParam, LPARAM nLParam);
  // A DDE conversation asked for: this desktop has no DDE, so no conversation is ever acknowledged (NIL).
  virtual Reply DdeInitiate(HWND hClient, int nAppAtom, int nTopicAtom);
  // bCommNotify's answer (no serial-port driver posts these here; a program may post WM_COMMNOTIFY itself).
  virtual Reply CommNotify(WPARAM nWParam, LPARAM nLParam);
  // bDropOver(GETDROPINFO(), a, b, c): the drop information is read once and cleared.
  virtual Reply DropOver(WPARAM a, LPARAM b, LPARAM c);
  Reply Zip(WPARAM nWParam);
  Reply UnZip(WPARAM nWParam);
  Reply TaskBar(WPARAM nWParam, LPARAM nLParam);
  virtual Reply QueryEndSession();
  virtual Reply Moved(int nRow, int nCol);
  virtual Reply EraseBkGnd(HDC hDC);
  virtual Reply Display();
  virtual Reply Paint();
  virtual Reply Close(WPARAM nResult) { return kNil; }
  virtual void HelpTopic();
  // Menus (window_menu.cpp): before a popup opens, a move in an open menu, an unclaimed letter, and the
  // measuring and painting of owner-drawn menu items and controls.
  virtual Reply InitMenuPopup(HMENU hMenu, int nPos, bool lSystem);
  virtual Reply MenuSelect(int nId, int nFlags, HMENU hMenu);
  virtual Reply MenuChar(int nChar, int nFlags, HMENU hMenu);
  virtual Reply MeasureItem(int nIdCtl, win::MEASUREITEMSTRUCT* pMeasureItem);
  virtual Reply DrawItem(int nIdCtl, win::DRAWITEMSTRUCT* pDrawItem);
  // An owner-drawn control's size, asked by its parent's MeasureItem.
  virtual Reply FillMeasure(win::MEASUREITEMSTRUCT* pMeasureItem) { return kNil; }
  // Click, change, colours (the private messages), for controls.
  virtual Reply Click() { return kNil; }
  virtual Reply Change() { return kNil; }
  virtual Reply SelChanged() { return kNil; }
  virtual Reply Changed() { return kNil; }

  // Docking fits called by the parent's ReSize (controls), and Adjust (bars).
  virtual void AdjTop() {}
  virtual void AdjBottom() {}
  virtual void AdjLeft() {}
  virtual void AdjRight() {}
  virtual void AdjClient() {}
  virtual void Adjust() {}
  // The message bar's text (TMsgBar).
  virtual void SetMsgText(std::string_view cText, bool lDefault) {}

  // Painting (5.113): device context sharing, buffered painting, wallpaper and logo.
  HDC BeginPaint();
  void EndPaint();
  HDC GetDC();
  void ReleaseDC();
  // Buffered painting: DispBegin makes hDC an off-screen copy of the client area (the state it answers
  // holds the window's context and the buffer's), DispEnd copies the buffer to the window in one go and
  // gives hDC back.
  struct DispState {
    HDC hWindowDC{};
    HDC hBufferDC{};
    HBITMAP hBuffer{};
    gdi::HGDIOBJ hOld{};
  };
  DispState DispBegin();
  void DispEnd(const DispState& aState);
  void SetWall(std::string_view cName);
  void DrawWall();
  void SetLogo(std::string_view cName, COLORREF nTransColor = 0xFFFFFFFF);
  void DrawLogo();
  void Say(int nRow, int nCol, std::string_view cText, int nClrText = -1, int nClrBack = -1,
           const std::shared_ptr<TFont>& oSayFont = nullptr, bool lPixel = false, bool lTransparent = false);
  COLORREF nClrText_() const { return nClrText; }
  // What lies over the painted closure's drawing: the wallpaper and the logo.
  void PaintOver();
  // The window's rectangle in its parent's client coordinates (screen for top-level), {top, left, bottom,
  // right}: GETCOORS.
  std::vector<int> GetCoors() const;
  // A button bar's docking mode (1 top, 2 left, 3 right, 4 bottom, 5 floating); 0 for other windows.
  virtual int BarMode() const { return 0; }
  void CheckToolTip();
  void ShowToolTip(std::string_view cText = {});
  void DestroyToolTip();
  void NcMouseMove();
  void TimerRun(const std::shared_ptr<class TTimer>& oTimer, HWND hActive);
  void SayBitmap(int nRow, int nCol, const std::shared_ptr<TBitmap>& oBmp, int nWidth = 0, int nHeight = 0);
  void SayBitmap(int nRow, int nCol, std::string_view cBmpFile, int nWidth = 0, int nHeight = 0);
  void Box(int nTop, int nLeft, int nBottom, int nRight);
  void Line(int nTop, int nLeft, int nBottom, int nRight);
  void Circle(int nRow, int nCol, int nSize);
  void SetPixel(int nX, int nY, COLORREF nColor);
  void FloodFill(int nX, int nY, COLORREF nColor, int nFillType = 0);

  // Editing hooks: each calls its closure with the window when set.
  void Copy() { if (bCopy) bCopy(*this); }
  void Cut() { if (bCut) bCut(*this); }
  void Delete() { if (bDelete) bDelete(*this); }
  void Find() { if (bFind) bFind(*this); }
  void FindNext() { if (bFindNext) bFindNext(*this); }
  void Paste() { if (bPaste) bPaste(*this); }
  void ReDo() { if (bReDo) bReDo(*this); }
  void UnDo() { if (bUnDo) bUnDo(*this); }
  void Replace() { if (bReplace) bReplace(*this); }
  void SelectAll() { if (bSelectAll) bSelectAll(*this); }
  void Properties() { if (bProperties) bProperties(*this); }
  // The window that takes the painted and right-click closures of Activate (the MDI frame: its client).
  virtual TWindow* ActivateTarget() { return this; }

  // A radio item answers its group (FirstActiveCtrl and LastActiveCtrl treat a group as one control).
  virtual class TRadMenu* RadioGroup() { return nullptr; }
  virtual bool lIsChecked() { return false; }
  // A bitmap button's action (Enter in a dialog without a default push button runs the one of id 1).
  virtual void RunAction() {}

 protected:
  // Apply New's arguments (also used by subclasses that build a plain window).
  void Init(const Args& a);
  bool IsDialogClass() const;
  friend void WNDCREATEERROR(const TWindow&);
  std::string cCreateClass_;  // the window class Create last asked for
  win::PAINTSTRUCT ps_;
  HDC hWndDC_{};      // the window's own device context while a buffered paint draws elsewhere
  HBITMAP hBuffer_{};  // DispBegin's off-screen picture
  HDC hBufferDC_{};
};

// ---- the window module ----

// The platform's window procedure of every linked window.
LRESULT KvWndProc(HWND hWnd, UINT nMsg, WPARAM nWParam, LPARAM nLParam);
// The dispatch the procedure calls: the slot's object's HandleEvent, or nothing when the slot is free.
// The answer pair {result, previous procedure} is filled after HandleEvent has returned, so messages sent
// while a handler runs never disturb the pair of the outer message.
struct WndProcReply {
  Reply result;
  WNDPROC nOldProc = nullptr;
};
const WndProcReply* _FWH(HWND hWnd, UINT nMsg, WPARAM nWParam, LPARAM nLParam, unsigned nSlot);
const WndProcReply& LastWndProcReply();

// The window table: slot i (from 1) holds a live object or nothing.
const std::vector<PWindow>& GETALLWIN();
std::size_t NWINDOWS();
PWindow OWNDFROMHWND(HWND hWnd);
void SETWNDDEFAULT(const PWindow& oWnd);
// The same, under its second name.
void _SETWNDDEFAUL(const PWindow& oWnd);
PWindow GETWNDDEFAULT();
PWindow WNDMAIN();
HWND GETWNDAPP();
void SETWNDAPP(HWND hWnd);
std::vector<HWND> SCANPARENTS(HWND hWnd);
bool WNDPARENTS(HWND h1, HWND h2);
// Hot keys of the whole program (KV_SETKEY) and of the runtime (SETKEY); NIL when none.
BHotKey KV_SETKEY(int nKey);
BHotKey KV_SETKEY(int nKey, BHotKey bAction);
using BRuntimeKey = std::function<void(const std::string& cProc, int nLine, TWindow* oWnd)>;
BRuntimeKey SETKEY(int nKey);
BRuntimeKey SETKEY(int nKey, BRuntimeKey bAction);
// Raises the window-creation error (platform error 6) for the object.
[[noreturn]] void WNDCREATEERROR(const TWindow& oWnd);
std::string KV_VER();
bool KV_ISUNICODE();
// Once nSeconds have passed, bAction(period in milliseconds, start tick) runs once, from a 2000-millisecond
// timer of oWnd (nothing in the system calls it).
void SETSAVETIME(int nSeconds, std::function<void(int nPeriodMs, std::uint32_t nStartTick)> bAction,
                 const PWindow& oWnd);
// Runs the message loop until the program quits; answers the exit code.
int WINRUN(HWND hWnd);
// The program's keys, taken before a message of a loop is dispatched: the menu's accelerators, a modeless
// dialog's keyboard, the MDI keys (Ctrl+F4, Ctrl+F6). True when m was taken. A loop of its own that waits for
// a window while the others work (the record window) takes them too.
bool WINKEYS(win::MSG& m);
// Lets every pending message run.
void SYSREFRESH();
bool LoopRunning();

// Raises one of the platform's numbered errors with a description (errors 1, 2, 3, 6 of the classes).
[[noreturn]] void PlatformError(int nError, const std::string& cDescription, const std::string& cOperation);

// One value handed from the drag-over support to DropOver; reading it clears it.
void SETDROPINFO(std::shared_ptr<void> x);
std::shared_ptr<void> GETDROPINFO();

// The part of a printer object a window's Print uses. The printer classes install the maker of print jobs
// (SetWindowPrinter); until then the jobs are recorded (RecordedWindowPrints).
class TWindowPrinter {
 public:
  virtual ~TWindowPrinter() = default;
  virtual void StartPage() = 0;
  // The picture at (nRow, nCol) of the page, nScale times its size in pixels.
  virtual void SayBitmap(int nRow, int nCol, int nScale, HBITMAP hBitmap) = 0;
  virtual void EndPage() = 0;
  virtual void End() = 0;
};
void SetWindowPrinter(std::function<std::unique_ptr<TWindowPrinter>(const std::string& cJob)> make);
struct WindowPrintRecord {
  std::string cJob;      // the job's name ("" when printed on a printer given)
  int nPages = 0;        // pages opened and closed around the picture
  int nRow = 0, nCol = 0, nScale = 0;
  gdi::Image oPicture;   // what was printed
};
// What the recording printer was given, oldest first (emptied by ResetWindowModule).
const std::vector<WindowPrintRecord>& RecordedWindowPrints();
// The recording printer itself, to hand to Print as a printer object.
std::unique_ptr<TWindowPrinter> NewRecordingWindowPrinter(const std::string& cJob);

// The message a socket's events arrive with (wParam the socket, lParam the event and error), and its
// events (low word of lParam) and error (high word).
constexpr UINT WM_ASYNCSELECT = win::WM_USER + 0x100;
// The notices the window table turns into CommNotify, TaskBar and DropOver (wParam and lParam passed on;
// DropOver's third value is 0 when posted).
constexpr UINT WM_COMMNOTIFY = 0x0044;
constexpr UINT WM_TASKBAR = win::WM_USER + 0x101;
constexpr UINT WM_DROPOVER = win::WM_USER + 0x102;
using win::FD_CLOSE;
using win::FD_CONNECT;
using win::FD_READ;
using win::FD_WRITE;

// VBX controls cannot be loaded on this system: each call fails as a missing library does, with the alert
// "Error code: 0 loading BIVBX10.DLL" (VBXINIT, VBXINITDIALOG); VBXTERM does nothing.
bool VBXINIT(HINSTANCE hInstance, const std::string& cText);
bool VBXINITDIALOG(HWND hDlg, HINSTANCE hResources, const std::string& cResName);
void VBXTERM();

// The tooltip window now shown (0 when none).
HWND CurrentToolTip();
// A bitmap tooltip's picture: a file when one of that name exists, else the resource.
std::shared_ptr<TBitmap> TipPicture(const std::string& cName);

// Forgets every object of the window table and the module state (tests, program exit).
void ResetWindowModule();


}  // namespace kv::classes
