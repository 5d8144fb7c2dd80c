// TWindow: the seam (window table, kit procedure, _FWH), construction, lifetime, the event methods and the
// focus movement between the controls of a window.
#include "source/classes/window.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <map>

#include "platform/win/controls.h"
#include "platform/win/dropfiles.h"
#include "platform/win/mdi.h"
#include "platform/win/dlg.h"
#include "platform/win/menu.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/error.h"
#include "source/classes/bitmap.h"
#include "source/classes/dialog.h"
#include "source/classes/folder.h"
#include "source/classes/stock/gdiobjects.h"
#include "source/classes/stock/mdi.h"
#include "source/classes/stock/meter.h"
#include "source/classes/stock/menu.h"
#include "source/classes/stock/scrollbar.h"
#include "source/classes/stock/socket.h"

namespace kv::classes {

namespace {

// Holds the kit's shared window state: the window table, the default and application windows, the
// last reply, both key tables and the message-loop depth.
struct Module {
  // A window's slot number is stored in its user data by Link and read back by KvWndProc.
  std::vector<PWindow> slots;  // slot n is slots[n - 1]; nullptr: free
  std::weak_ptr<TWindow> defaultWnd;
  WndProcReply reply;
  std::map<int, BHotKey> hotKeys;
  std::map<int, BRuntimeKey> runtimeKeys;
  HWND appWnd{};
  int loopDepth = 0;
};
Module& M() {
  // Made once and never freed, so it stays usable while static objects are destroyed.
  static auto* m = new Module;
  return *m;
}

std::string WindowUpper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string ClassOf(HWND h) { return WindowUpper(win::GetClassName(h)); }

bool WindowKeyHeld(int vk) { return win::GetKeyState(vk) < 0; }

}  // namespace

// ---- module functions ----

const std::vector<PWindow>& GETALLWIN() { return M().slots; }
std::size_t NWINDOWS() { return M().slots.size(); }

PWindow OWNDFROMHWND(HWND hWnd) {
  if (!hWnd) return nullptr;
  // A linear search of the table; windows that were unlinked or never linked give null.
  for (const PWindow& w : M().slots)
    if (w && w->hWnd == hWnd) return w;
  return nullptr;
}

void SETWNDDEFAULT(const PWindow& oWnd) { M().defaultWnd = oWnd; }
void _SETWNDDEFAUL(const PWindow& oWnd) { SETWNDDEFAULT(oWnd); }
PWindow GETWNDDEFAULT() { return M().defaultWnd.lock(); }
HWND GETWNDAPP() { return M().appWnd; }
void SETWNDAPP(HWND hWnd) { M().appWnd = hWnd; }
PWindow WNDMAIN() { return OWNDFROMHWND(M().appWnd); }
bool LoopRunning() { return M().loopDepth > 0; }

// Collects hWnd and its ancestors. It stops before a window whose class contains BROWSE, and after
// a top-level dialog (#32770 without WS_CHILD), a TMDICHILD or a TWINDOW.
std::vector<HWND> SCANPARENTS(HWND hWnd) {
  std::vector<HWND> chain;
  for (HWND h = hWnd; h && win::IsWindow(h); h = win::GetParent(h)) {
    std::string cls = ClassOf(h);
    if (cls.find("BROWSE") != std::string::npos) break;
    chain.push_back(h);
    DWORD st = static_cast<DWORD>(win::GetWindowLongPtr(h, win::GWL_STYLE));
    if (cls == "#32770" && !(st & win::WS_CHILD)) break;
    if (cls == "TMDICHILD" || cls == "TWINDOW") break;
  }
  return chain;
}

// Two windows count as related when their parent chains share any handle, including either window
// itself.
bool WNDPARENTS(HWND h1, HWND h2) {
  std::vector<HWND> a = SCANPARENTS(h1), b = SCANPARENTS(h2);
  for (HWND x : a)
    if (std::find(b.begin(), b.end(), x) != b.end()) return true;
  return false;
}

BHotKey KV_SETKEY(int nKey) {
  auto it = M().hotKeys.find(nKey);
  // An unset key gives an empty action.
  return it == M().hotKeys.end() ? BHotKey{} : it->second;
}
BHotKey KV_SETKEY(int nKey, BHotKey bAction) {
  M().hotKeys[nKey] = bAction;
  return bAction;
}
BRuntimeKey SETKEY(int nKey) {
  auto it = M().runtimeKeys.find(nKey);
  return it == M().runtimeKeys.end() ? BRuntimeKey{} : it->second;
}
BRuntimeKey SETKEY(int nKey, BRuntimeKey bAction) {
  // An empty action removes the key, so SETKEY(nKey) afterwards gives an empty action. KV_SETKEY
  // instead stores whatever it is given.
  if (bAction) M().runtimeKeys[nKey] = bAction;
  else M().runtimeKeys.erase(nKey);
  return bAction;
}

void PlatformError(int nError, const std::string& cDescription, const std::string& cOperation) {
  xbase::KvError e(nError, nError, cDescription, cOperation, "KVWIN");
  xbase::ThrowError(e);
}

void WNDCREATEERROR(const TWindow& oWnd) {
  win::WNDCLASS wc;
  std::string tried = oWnd.cCreateClass_.empty() ? oWnd.ClassName() : oWnd.cCreateClass_;
  // Looks the class up to tell a missing class from a window that failed to be created.
  std::string lastError = win::GetClassInfo(tried, wc) ? "The window could not be created."
                                                       : "Cannot find window class.";
  PlatformError(6,
                "\r\nClass: " + oWnd.ClassName() + "\r\n" + "Caption: " + oWnd.cCaption + "\r\nSystem Error: " +
                    lastError,
                "WNDCREATEERROR");
}

std::string KV_VER() { return "Kv.Library32 V0.1 Rev.2"; }
bool KV_ISUNICODE() { return false; }

bool WINKEYS(win::MSG& m) {
  // The menu's accelerators come before a modeless dialog's keyboard interface (a result window is one),
  // except for the keys the dialog and its items use themselves.
  if (!win::ModelessDialogKeepsKey(m) && MenuAccelerator(m)) return true;
  if (win::IsModelessDialogMessage(m)) return true;
  // The MDI keys (Ctrl+F4, Ctrl+F6) of a frame that is the application window.
  auto frame = std::dynamic_pointer_cast<TMdiFrame>(WNDMAIN());
  return frame && frame->oWndClient && win::TranslateMDISysAccel(frame->oWndClient->hWnd, m);
}

int WINRUN(HWND hWnd) {
  ++M().loopDepth;
  win::MSG m;
  int code = 0;
  // GetMessage gives 0 on WM_QUIT and -1 on failure; both end the loop. Keys the kit handles skip
  // translation and dispatch.
  while (win::GetMessage(m, HWND{}, 0, 0) > 0) {
    if (WINKEYS(m)) continue;
    win::TranslateMessage(m);
    win::DispatchMessage(m);
    // Whatever the message did (a tool-bar button, a dropped file, a closed window), the bar shows what works.
    if (PWindow main = WNDMAIN(); main && main->hWnd && main->oMenu && main->oMenu->hMenu &&
                                  win::GetMenu(main->hWnd) == main->oMenu->hMenu)
      main->oMenu->RefreshBar(main->hWnd);
  }
  // The quit message's wParam is the exit code; Destroy posts 0 for the application window.
  code = static_cast<int>(m.wParam);
  // loopDepth counts nested loops. Activate starts one only when none runs.
  --M().loopDepth;
  return code;
}

void SYSREFRESH() { win::PumpPending(); }

void SETSAVETIME(int nSeconds, std::function<void(int, std::uint32_t)> bAction, const PWindow& oWnd) {
  std::uint32_t start = win::GetTickCount();
  // The callback reaches its own timer through a shared holder, since the lambda is made before
  // the timer exists. The holder and timer keep each other alive until the callback resets the
  // holder.
  auto holder = std::make_shared<std::shared_ptr<TTimer>>();
  *holder = TTimer::New(2000, [holder, start, nSeconds, bAction] {
    // The difference is taken in 32-bit unsigned arithmetic, so a wrapped tick counter still gives
    // the elapsed time. With nSeconds 30, the action runs at the first 2-second tick at or after
    // 30000 ms.
    if (static_cast<std::int64_t>(win::GetTickCount() - start) < static_cast<std::int64_t>(nSeconds) * 1000) return;
    // A local copy keeps the timer alive through End and the reset of the holder.
    auto keep = *holder;
    keep->End();
    holder->reset();  // the timer's object goes once its last turn is over
    if (bAction) bAction(2000, start);
  }, oWnd);
  (*holder)->Activate();
}

namespace {
std::vector<WindowPrintRecord>& WindowPrints();
}  // namespace

// Clears every piece of module state. Each window's nOldProc is dropped first, so a destructor run
// by the release below does not restore a procedure.
void ResetWindowModule() {
  WindowPrints().clear();
  Module& m = M();
  std::vector<PWindow> slots;
  // The table is swapped out, so it is already empty while the objects are released.
  slots.swap(m.slots);
  for (PWindow& w : slots)
    if (w) w->nOldProc = nullptr;
  slots.clear();
  m.defaultWnd.reset();
  m.reply = WndProcReply{};
  m.hotKeys.clear();
  m.runtimeKeys.clear();
  m.appWnd = HWND{};
  m.loopDepth = 0;
}

// ---- the seam ----

const WndProcReply* _FWH(HWND, UINT nMsg, WPARAM nWParam, LPARAM nLParam, unsigned nSlot) {
  Module& m = M();
  // Slots count from 1. Slot 0, a number past the table or a freed slot gives null, and KvWndProc
  // then falls back to DefWindowProc.
  if (nSlot == 0 || nSlot > m.slots.size() || !m.slots[nSlot - 1]) return nullptr;
  PWindow keep = m.slots[nSlot - 1];  // alive while its handler runs, even when it unlinks itself
  Reply r = keep->HandleEvent(nMsg, nWParam, nLParam);
  // The reply lives in the module and is overwritten by the next message, including one sent from
  // inside this handler.
  m.reply.result = r;
  m.reply.nOldProc = keep->nOldProc;
  return &m.reply;
}

const WndProcReply& LastWndProcReply() { return M().reply; }

LRESULT KvWndProc(HWND hWnd, UINT nMsg, WPARAM nWParam, LPARAM nLParam) {
  // The slot number sits in the low word of the user data, where Link put it.
  unsigned slot = win::LOWORD(static_cast<std::uintptr_t>(win::GetWindowLongPtr(hWnd, win::GWLP_USERDATA)));
  const WndProcReply* r = _FWH(hWnd, nMsg, nWParam, nLParam, slot);
  // A non-nil result answers the message. A nil result passes it on to the window's previous
  // procedure, or else to the default one.
  if (r && !r->result.IsNil()) return r->result.Answer();
  if (r && r->nOldProc) return win::CallWindowProc(r->nOldProc, hWnd, nMsg, nWParam, nLParam);
  return win::DefWindowProc(hWnd, nMsg, nWParam, nLParam);
}

void TWindow::Link(bool lSubclass) {
  if (!hWnd) return;
  Module& m = M();
  std::size_t slot = 0;
  // Reuses the first freed slot, else appends one. With slots {A, null, B}, a new window takes
  // slot 2.
  for (std::size_t i = 0; i < m.slots.size(); ++i)
    if (!m.slots[i]) {
      slot = i + 1;
      break;
    }
  if (slot == 0) {
    m.slots.push_back(nullptr);
    slot = m.slots.size();
  }
  // The table holds a strong reference, keeping the object alive while it is linked.
  // shared_from_this requires the object to be owned by a shared_ptr already.
  m.slots[slot - 1] = shared_from_this();
  // Without subclassing, the window is only entered in the table, and its messages do not pass
  // through KvWndProc.
  if (lSubclass) {
    // XCHANGEPROC: the slot in the user data, the kit's procedure in place of the window's own.
    win::SetWindowLongPtr(hWnd, win::GWLP_USERDATA, static_cast<win::LONG_PTR>(slot));
    nOldProc = win::SetWindowProc(hWnd, KvWndProc);
  }
}

void TWindow::UnLink() {
  Module& m = M();
  // The window's own procedure is restored before its slot is cleared.
  if (nOldProc && hWnd) {
    win::SetWindowProc(hWnd, nOldProc);  // RESTPROC
    nOldProc = nullptr;
  }
  for (PWindow& s : m.slots)
    if (s && s.get() == this) {
      s = nullptr;  // may free this object once the caller's hold goes
      break;
    }
}

// ---- construction ----

TWindow::TWindow() = default;

TWindow::~TWindow() {
  // Only reachable while the window lives when the table has let the object go (shutdown): the window
  // follows the object, and no message can reach the object any more.
  if (hWnd && win::IsWindow(hWnd)) {
    // The original procedure comes back and hWnd is cleared first, so the messages of
    // DestroyWindow never reach this dying object.
    if (nOldProc) win::SetWindowProc(hWnd, nOldProc);
    HWND h = hWnd;
    hWnd = HWND{};
    win::DestroyWindow(h);
  }
}

std::shared_ptr<TWindow> TWindow::New(const Args& a) {
  auto w = std::make_shared<TWindow>();
  w->Init(a);
  return w;
}

void TWindow::Init(const Args& a) {
  DWORD style = a.nStyle;
  // A zero style is built from the args; an explicit style is used as it is.
  if (style == 0) {
    style = win::WS_CLIPCHILDREN;
    if (WindowUpper(a.cBorder) == "NONE") style |= win::WS_POPUP;
    if (WindowUpper(a.cBorder) == "SINGLE") style |= win::WS_THICKFRAME;
    if (a.lCaption) style |= win::WS_CAPTION;
    // The system menu, minimize and maximize boxes are only added with a caption.
    if (a.lSysMenu && a.lCaption) style |= win::WS_SYSMENU;
    if (a.lMin && a.lCaption) style |= win::WS_MINIMIZEBOX;
    if (a.lMax && a.lCaption) style |= win::WS_MAXIMIZEBOX;
    if (a.lVScroll) style |= win::WS_VSCROLL;
    if (a.lHScroll) style |= win::WS_HSCROLL;
  }
  if (a.lPixel) {
    nTop = a.nTop, nLeft = a.nLeft, nBottom = a.nBottom, nRight = a.nRight;
  } else {
    // Rows are 16 pixels and columns 8: top 2 and left 10 give 32 and 80.
    nTop = a.nTop * 16, nLeft = a.nLeft * 8, nBottom = a.nBottom * 16, nRight = a.nRight * 8;
  }
  nStyle = style;
  cCaption = a.cTitle;
  oCursor = a.oCursor;
  oMenu = a.oMenu;
  oWnd = a.oWnd;
  oIcon = a.oIcon;
  if (!oIcon && !a.cIcon.empty()) oIcon = TIcon::New(a.cIcon);
  lVisible = true;
  aControls.clear();
  nLastKey = 0;
  lValidating = false;
  COLORREF pane = a.nClrBack < 0 ? gdi::GetSysColor(gdi::COLOR_WINDOW) : static_cast<COLORREF>(a.nClrBack);
  nClrPane = pane;
  // Register reads nClrPane for the class brush, so the pane colour is set first. Create follows,
  // and SetColor runs only once the window exists.
  Register();
  Create();
  SetColor(a.nClrFore, pane, a.oBrush);
  if (oMenu && oMenu->hMenu) win::SetMenu(hWnd, oMenu->hMenu);
  if (a.lVScroll) oVScroll = TScrollBar::WinNew(hWnd, true);
  if (a.lHScroll) oHScroll = TScrollBar::WinNew(hWnd, false);
  GetFont();
  // Each new window becomes the default window for controls and sockets made afterwards.
  SETWNDDEFAULT(shared_from_this());
}

bool TWindow::Register(UINT nClassStyle) {
  if (nClassStyle == 0) nClassStyle = win::CS_VREDRAW | win::CS_HREDRAW;
  if (!oBrush) oBrush = TBrush::New(nClrPane);
  nClassStyle |= win::CS_GLOBALCLASS | win::CS_DBLCLKS;
  std::string cls = ClassName();
  win::WNDCLASS known;
  // A class already registered is reused as it is, keeping the brush of its first registration.
  if (win::GetClassInfo(cls, known)) return true;
  win::WNDCLASS wc;
  wc.style = nClassStyle;
  // The class uses the default procedure; Create's Link then subclasses each window to KvWndProc.
  wc.lpfnWndProc = win::DefWindowProc;
  wc.hbrBackground = oBrush ? oBrush->hBrush : HBRUSH{};
  wc.lpszClassName = cls.c_str();
  return win::RegisterClass(wc) != 0;
}

void TWindow::Create(std::string_view cClassName) {
  std::string cls = cClassName.empty() ? ClassName() : std::string(cClassName);
  cCreateClass_ = cls;
  DWORD style = nStyle ? nStyle : win::WS_OVERLAPPEDWINDOW;
  PWindow parent = Parent();
  if (parent) style |= win::WS_CHILD;
  int w, h;
  // When nBottom is 32768, nRight and nBottom are taken as the width and height themselves.
  // Otherwise the edges are inclusive: top 0 and bottom 99 give a height of 100.
  if (nBottom == 32768) {
    w = nRight;
    h = nBottom;
  } else {
    w = nRight - nLeft + 1;
    h = nBottom - nTop + 1;
  }
  hWnd = win::CreateWindowEx(0, cls, cCaption, style, nLeft, nTop, w, h, parent ? parent->hWnd : HWND{},
                             MenuOrId(nId), HINSTANCE{}, nullptr);
  // A failed creation throws through PlatformError; otherwise the window is linked and subclassed.
  if (!hWnd) WNDCREATEERROR(*this);
  Link();
}

void TWindow::Activate(const ActivateArgs& a) {
  if (a.bValid) bValid = a.bValid;
  if (a.bDropFiles) bDropFiles = a.bDropFiles;
  // bValid and bDropFiles go to this window. Paint, right-click and scroll closures go to
  // ActivateTarget's window, and only to bars it has.
  TWindow* target = ActivateTarget();
  if (a.bPainted) target->bPainted = a.bPainted;
  if (a.bRClicked) target->bRClicked = a.bRClicked;
  if (auto v = target->oVScroll) {
    if (a.bUp) v->bGoUp = a.bUp;
    if (a.bDown) v->bGoDown = a.bDown;
    if (a.bPgUp) v->bPageUp = a.bPgUp;
    if (a.bPgDown) v->bPageDown = a.bPgDown;
  }
  if (auto h = target->oHScroll) {
    // The horizontal bar stores left, right and its page moves in the same fields the vertical one
    // uses for up and down.
    if (a.bLeft) h->bGoUp = a.bLeft;
    if (a.bRight) h->bGoDown = a.bRight;
    if (a.bPgLeft) h->bPageUp = a.bPgLeft;
    if (a.bPgRight) h->bPageDown = a.bPgRight;
  }
  Activate(a.cShow);
}

void TWindow::Activate(std::string_view cShow) {
  std::string show = WindowUpper(cShow.empty() ? "NORMAL" : cShow);
  lResultSet = false;
  lValidating = false;
  if (bDropFiles) win::DragAcceptFiles(hWnd, true);
  AEvalWhen();
  // Any show name other than the three known ones gives 0.
  int cmd = show == "NORMAL" ? 1 : show == "ICONIZED" ? 2 : show == "MAXIMIZED" ? 3 : 0;
  win::ShowWindow(hWnd, cmd);
  win::UpdateWindow(hWnd);
  lVisible = true;
  bool loop = LoopRunning();
  // The first window shown while no loop runs becomes the application window, whose destruction
  // posts the quit message.
  if (!loop) SETWNDAPP(hWnd);
  // Keeps the object alive while bInit runs, because bInit may close the window.
  PWindow keep = shared_from_this();
  if (bInit) bInit(*this);
  ReSize();
  // A top-level window shown outside any loop runs the message loop here, so Activate returns only
  // when that loop ends.
  if (!Parent() && !loop && hWnd) {
    WINRUN(hWnd);
    lVisible = false;
  }
}

bool TWindow::lValid() { return bValid ? bValid(*this) : true; }

bool TWindow::End() {
  bool ok = lValid();
  // The close is posted, so it happens after the current message. A false bValid keeps the window
  // open.
  if (ok && hWnd) win::PostMessage(hWnd, win::WM_CLOSE);
  return ok;
}

void TWindow::Destroy() {
  // Keeps the object alive, since UnLink may drop the table's last reference before this method
  // ends.
  PWindow keep = shared_from_this();
  if (oBrush) oBrush->End();
  if (oCursor) oCursor->End();
  if (oDragCursor) oDragCursor->End();
  if (oIcon) oIcon->End();
  if (oFont) {
    oFont->End();
    oFont.reset();
  }
  if (oMenu) oMenu->Destroy();
  if (oSysMenu) oSysMenu->End();
  if (oVScroll) oVScroll->End();
  if (oHScroll) oHScroll->End();
  oVScroll.reset();
  oHScroll.reset();
  if (hWnd) UnLink();
  // Destroying the application window ends WINRUN with code 0.
  if (hWnd && hWnd == M().appWnd) win::PostQuitMessage(0);
  if (IsDialogClass()) win::DeregDialog(hWnd);
  if (M().defaultWnd.lock().get() == this) M().defaultWnd.reset();
  oWall.reset();
  oLogo.reset();
  if (hMask) gdi::DeleteObject(hMask);
  hMask = HBITMAP{};
  hWnd = HWND{};
}

bool TWindow::IsDialogClass() const { return hWnd && win::IsDialogWindow(hWnd); }

// ---- appearance ----

std::shared_ptr<TFont> TWindow::GetFont() {
  PWindow parent = Parent();
  // A window without a font of its own shares its parent's, counting one more user.
  if (!oFont && parent && parent->oFont) {
    oFont = parent->oFont;
    if (hWnd) win::SendMessage(hWnd, win::WM_SETFONT, WFromFont(oFont->hFont));
    ++oFont->nCount;
    return oFont;
  }
  if (!oFont) {
    // Otherwise the font the window already uses is wrapped. lDestroy is false, so this wrapper
    // does not own the handle.
    HFONT h = hWnd ? FontFromAnswer(win::SendMessage(hWnd, win::WM_GETFONT)) : HFONT{};
    if (h) {
      auto f = std::make_shared<TFont>();
      f->hFont = h;
      f->nCount = 1;
      f->lDestroy = false;
      gdi::LOGFONT lf;
      if (gdi::GetObject(h, lf)) {
        f->nInpHeight = lf.lfHeight;
        f->nWeight = lf.lfWeight;
        // A weight of 700 or more counts as bold.
        f->lBold = lf.lfWeight >= 700;
        f->cFaceName = lf.lfFaceName;
      }
      oFont = f;
      auto [height, width] = GETFONTINFO(h);
      nChrHeight = height;
      HDC dc = gdi::CreateCompatibleDC(HDC{});
      gdi::HGDIOBJ old = gdi::SelectObject(dc, h);
      gdi::SIZE sz;
      // The character width is taken from the width of "B" in the font.
      gdi::GetTextExtentPoint32(dc, "B", sz);
      gdi::SelectObject(dc, old);
      gdi::DeleteDC(dc);
      nChrWidth = sz.cx;
    } else {
      TFont::Args a;
      a.cFaceName = "SYSTEM_FONT";
      a.nHeight = -12;
      oFont = TFont::New(a);
      if (oFont->lNew) --oFont->nCount;
    }
  }
  return oFont;
}

void TWindow::SetFont(const std::shared_ptr<TFont>& oNewFont) {
  // The old font is released only when the handle differs. The same handle just gains one user,
  // and a null new font changes nothing.
  if (oFont && oNewFont && oFont->hFont != oNewFont->hFont) oFont->End();
  if (oNewFont) {
    oFont = oNewFont;
    ++oFont->nCount;
    if (hWnd) win::SendMessage(hWnd, win::WM_SETFONT, WFromFont(oFont->hFont), 1);
  }
}

void TWindow::SetColor(COLORREF nText, COLORREF nPane, const std::shared_ptr<TBrush>& oNewBrush) {
  nClrText = nText;
  nClrPane = nPane;
  if (oBrush) oBrush->End();
  oBrush = oNewBrush ? oNewBrush : TBrush::New(nPane);
}

void TWindow::SetColor(std::string_view cColorPair) {
  // The runtime's colour notation: "text/background" with the sixteen colour letters.
  auto colour = [](std::string c) -> COLORREF {
    c = WindowUpper(c);
    // A trailing + or * picks the bright table.
    bool bright = !c.empty() && (c.back() == '+' || c.back() == '*');
    if (bright) c.pop_back();
    static const std::map<std::string, COLORREF> dark = {
        {"N", 0x000000}, {"B", 0x800000}, {"G", 0x008000}, {"BG", 0x808000}, {"R", 0x000080},
        {"RB", 0x800080}, {"GR", 0x008080}, {"W", 0xC0C0C0}};
    static const std::map<std::string, COLORREF> light = {
        {"N", 0x808080}, {"B", 0xFF0000}, {"G", 0x00FF00}, {"BG", 0xFFFF00}, {"R", 0x0000FF},
        {"RB", 0xFF00FF}, {"GR", 0x00FFFF}, {"W", 0xFFFFFF}};
    const auto& t = bright ? light : dark;
    auto it = t.find(c);
    // Any letter not in the tables gives 0.
    return it == t.end() ? 0 : it->second;
  };
  std::string s(cColorPair);
  auto slash = s.find('/');
  // Without a slash, the background is W. "R+" gives text 0x0000FF on 0xC0C0C0; "GR/B" gives
  // 0x008080 on 0x800000.
  SetColor(colour(s.substr(0, slash)), colour(slash == std::string::npos ? "W" : s.substr(slash + 1)));
}

void TWindow::SetBrush(const std::shared_ptr<TBrush>& oNewBrush) {
  if (oBrush && oBrush != oNewBrush) oBrush->End();
  oBrush = oNewBrush;
  if (hWnd) win::InvalidateRect(hWnd, nullptr, true);
}

void TWindow::SetMsg(std::string_view cText, bool lDefault) {
  PWindow bar = oMsgBar;
  if (!bar && oBottom) {
    std::string cls = oBottom->ClassName();
    // The bottom bar serves as the message bar when its class name occurs in that list.
    if (std::string("TMSGBAR,TSTATUSBAR").find(cls) != std::string::npos) bar = oBottom;
  }
  if (bar) bar->SetMsgText(cText, lDefault);
  else if (PWindow p = Parent()) p->SetMsg(cText);
}

void TWindow::SetText(std::string_view cText) {
  cCaption = std::string(cText);
  if (hWnd) win::SetWindowText(hWnd, cText);
}

// While the window exists, its live text is read; otherwise the stored caption is returned.
std::string TWindow::GetText() const { return hWnd ? win::GetWindowText(hWnd) : cCaption; }

// ---- geometry ----

void TWindow::CoorsUpdate() {
  if (!hWnd) return;
  RECT r;
  win::GetWindowRect(hWnd, r);
  // For a child window, screen coordinates become the parent's client coordinates. nBottom and
  // nRight then hold the rectangle's bottom and right as given.
  if (HWND p = win::GetParent(hWnd); p && (nStyle & win::WS_CHILD)) {
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    win::ScreenToClient(p, a);
    win::ScreenToClient(p, b);
    r = RECT{a.x, a.y, b.x, b.y};
  }
  nTop = r.top;
  nLeft = r.left;
  nBottom = r.bottom;
  nRight = r.right;
}

void TWindow::Move(int top, int left, int width, int height, bool lRepaint) {
  if (!hWnd) return;
  // A zero width or height keeps the current one.
  if (width == 0) width = nWidth();
  if (height == 0) height = nHeight();
  win::MoveWindow(hWnd, left, top, width, height, lRepaint);
  CoorsUpdate();
}

void TWindow::SetSize(int width, int height, bool lRepaint) {
  if (!hWnd) return;
  win::SetWindowPos(hWnd, HWND{}, 0, 0, width, height, win::SWP_NOMOVE | win::SWP_NOZORDER);
  CoorsUpdate();
}

int TWindow::nWidth() const {
  RECT r;
  if (hWnd && win::GetWindowRect(hWnd, r)) return r.Width();
  // Without a window, the size comes from the inclusive edges: left 0 and right 79 give 80.
  return nRight - nLeft + 1;
}
int TWindow::nHeight() const {
  RECT r;
  if (hWnd && win::GetWindowRect(hWnd, r)) return r.Height();
  return nBottom - nTop + 1;
}

RECT TWindow::GetCliRect() const {
  RECT r;
  if (hWnd) win::GetClientRect(hWnd, r);
  return r;
}

std::vector<int> TWindow::GetCoors() const {
  RECT r;
  // Coordinates come in the order top, left, bottom, right. GetRect reorders them into RECT's
  // left, top, right, bottom.
  if (!hWnd || !win::GetWindowRect(hWnd, r)) return {nTop, nLeft, nBottom, nRight};
  if (HWND p = win::GetParent(hWnd); p && (static_cast<DWORD>(win::GetWindowLongPtr(hWnd, win::GWL_STYLE)) & win::WS_CHILD)) {
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    win::ScreenToClient(p, a);
    win::ScreenToClient(p, b);
    return {a.y, a.x, b.y, b.x};
  }
  return {r.top, r.left, r.bottom, r.right};
}

RECT TWindow::GetRect() const {
  const std::vector<int> c = GetCoors();
  return RECT{c[1], c[0], c[3], c[2]};
}

void TWindow::SetBounds(int top, int left, int bottom, int right) {
  if (!hWnd) {
    nTop = top, nLeft = left, nBottom = bottom, nRight = right;
    return;
  }
  // The edges are inclusive here, hence +1. SetCoors treats its RECT's right and bottom as
  // exclusive.
  win::MoveWindow(hWnd, left, top, right - left + 1, bottom - top + 1, true);
  CoorsUpdate();
}

void TWindow::SetCoors(const RECT& r) {
  if (!hWnd) {
    nTop = r.top, nLeft = r.left, nBottom = r.bottom, nRight = r.right;
    return;
  }
  win::MoveWindow(hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, true);
  CoorsUpdate();
}

std::vector<int> TWindow::GetRect2() const {
  RECT r;
  if (hWnd) win::GetWindowRect(hWnd, r);
  return {r.top, r.left, r.bottom, r.right};
}

Reply TWindow::ReSize(int nSizeType, int width, int height) {
  PWindow keep = shared_from_this();
  // Coordinates are refreshed first. Then the bars adjust in order: top, bottom, message bar, bar,
  // left, right; the client takes what remains.
  CoorsUpdate();
  if (oTop) oTop->AdjTop();
  if (oBottom) oBottom->AdjBottom();
  if (oMsgBar) oMsgBar->Adjust();
  if (oBar) oBar->Adjust();
  if (oLeft) oLeft->AdjLeft();
  if (oRight) oRight->AdjRight();
  if (oClient) oClient->AdjClient();
  if (OnResize) OnResize(*this);
  // bResized's reply, if there is one, is the answer to WM_SIZE.
  if (bResized) return bResized(nSizeType, width, height);
  return kNil;
}

// ---- focus ----

void TWindow::SetFocus() {
  if (hWnd) win::SetFocus(hWnd);
}

Reply TWindow::GotFocus(HWND) {
  lFocused = true;
  if (bGotFocus) bGotFocus(HWND{});
  // Focus goes back to the remembered control. A tab control or pages window gets its own GotFocus
  // instead, passing focus to its page.
  if (hCtlFocus && win::IsWindow(hCtlFocus)) {
    std::string cls = ClassOf(hCtlFocus);
    if (!cls.empty() && std::string("SYSTABCONTROL32,TPAGES").find(cls) != std::string::npos) {
      if (PWindow pages = OWNDFROMHWND(hCtlFocus)) {
        pages->GotFocus(HWND{});
        return Reply::Num(0);
      }
    }
    win::SetFocus(hCtlFocus);
  } else if (!aControls.empty()) {
    // With no remembered control, focus goes to the first tab stop.
    hCtlFocus = win::GetNextDlgTabItem(hWnd, HWND{}, false);
    if (hCtlFocus) win::SetFocus(hCtlFocus);
  }
  return Reply::Num(0);
}

Reply TWindow::LostFocus(HWND hNext) {
  lFocused = false;
  DestroyToolTip();
  if (bLostFocus) return bLostFocus(hNext);
  return kNil;
}

namespace {
bool IsFolderOrPages(const PWindow& w) {
  if (!w) return false;
  std::string c = w->ClassName();
  return c == "TFOLDER" || c == "TPAGES";
}
}  // namespace

void TWindow::GoNextCtrl(HWND hCtrl) {
  HWND hNext = win::GetNextDlgTabItem(hWnd, hCtrl, false);
  hCtlFocus = hNext;
  PWindow parent = Parent();
  // Tabbing past the last control of a page inside a folder or pages window moves to the next item
  // after that folder in the grandparent. hCtlFocus keeps hCtrl for the return.
  if (!aControls.empty() && hCtrl == LastActiveCtrl() && IsFolderOrPages(parent)) {
    if (PWindow grand = parent->Parent()) hNext = win::GetNextDlgTabItem(grand->hWnd, parent->hWnd, false);
    hCtlFocus = hCtrl;
  }
  // When an EDIT is this window's only tab stop, the search returns it again, so focus moves to
  // the item after this window in its parent.
  if (hNext == hCtrl && ClassOf(hCtrl) == "EDIT") {
    if (HWND up = win::GetParent(hWnd)) hNext = win::GetNextDlgTabItem(up, hWnd, false);
  }
  if (hNext && hNext != hCtrl) win::SetFocus(hNext);
}

void TWindow::GoPrevCtrl(HWND hCtrl) {
  HWND hPrev = win::GetNextDlgTabItem(hWnd, hCtrl, true);
  hCtlFocus = hPrev;
  PWindow parent = Parent();
  if (!aControls.empty() && hCtrl == FirstActiveCtrl() && IsFolderOrPages(parent)) {
    if (PWindow grand = parent->Parent()) hPrev = win::GetNextDlgTabItem(grand->hWnd, parent->hWnd, true);
    hCtlFocus = hCtrl;
  }
  if (!hPrev || hPrev == hCtrl) return;
  PWindow prevObj = OWNDFROMHWND(hPrev);
  std::string cls = ClassOf(hPrev);
  // Shift+Tab into a folder lands on the last active control of its current page rather than on
  // the folder itself.
  if (prevObj && (cls == "SYSTABCONTROL32" || IsFolderOrPages(prevObj))) {
    // The last active control of the folder's current page.
    PWindow page = prevObj->oCtlFocus.lock();
    // The current page is nOption, counting from 1, in aDialogs. An out-of-range option keeps the
    // remembered control's page.
    if (auto f = std::dynamic_pointer_cast<TFolder>(prevObj); f && f->nOption >= 1 &&
                                                              f->nOption <= static_cast<int>(f->aDialogs.size()))
      page = f->aDialogs[static_cast<std::size_t>(f->nOption - 1)];
    else if (auto pg = std::dynamic_pointer_cast<TPages>(prevObj); pg && pg->nOption >= 1 &&
                                                                 pg->nOption <= static_cast<int>(pg->aDialogs.size()))
      page = pg->aDialogs[static_cast<std::size_t>(pg->nOption - 1)];
    if (page && !page->aControls.empty()) {
      if (HWND last = page->LastActiveCtrl()) {
        win::SetFocus(last);
        return;
      }
    }
  }
  win::SetFocus(hPrev);
}

HWND TWindow::FirstActiveCtrl() {
  // A single control is returned whatever its state.
  if (aControls.size() == 1) return aControls[0]->hWnd;
  for (const PWindow& c : aControls) {
    // In a radio group only the checked, active button counts, so tabbing lands on the selected
    // button.
    if (c->RadioGroup()) {
      if (c->lIsChecked() && c->lActive) return c->hWnd;
      continue;
    }
    if (c->lActive && (win::GetWindowLongPtr(c->hWnd, win::GWL_STYLE) & win::WS_TABSTOP)) return c->hWnd;
  }
  // When nothing qualifies, the first control is the fallback; with no controls, a null handle.
  return aControls.empty() ? HWND{} : aControls[0]->hWnd;
}

HWND TWindow::LastActiveCtrl() {
  if (aControls.size() == 1) return aControls[0]->hWnd;
  for (auto it = aControls.rbegin(); it != aControls.rend(); ++it) {
    const PWindow& c = *it;
    if (c->RadioGroup()) {
      if (c->lIsChecked() && c->lActive) return c->hWnd;
      continue;
    }
    if (c->lActive && (win::GetWindowLongPtr(c->hWnd, win::GWL_STYLE) & win::WS_TABSTOP)) return c->hWnd;
  }
  return aControls.empty() ? HWND{} : aControls[0]->hWnd;
}

void TWindow::AEvalWhen() {
  // Works on a copy, because enabling or disabling may run code that changes aControls.
  std::vector<PWindow> controls = aControls;
  for (const PWindow& c : controls) {
    if (!c->bWhen) continue;
    if (c->bWhen(*c)) c->Enable();
    else c->Disable();
  }
}

// ---- showing ----

void TWindow::Show() {
  if (hWnd) win::ShowWindow(hWnd, win::SW_SHOWNA);
  lVisible = true;
}
void TWindow::Hide() {
  if (hWnd) win::ShowWindow(hWnd, win::SW_HIDE);
  lVisible = false;
}
void TWindow::Maximize() { win::ShowWindow(hWnd, win::SW_MAXIMIZE); }
void TWindow::Minimize() { win::ShowWindow(hWnd, win::SW_MINIMIZE); }
void TWindow::Normal() { win::ShowWindow(hWnd, win::SW_SHOWNORMAL); }
void TWindow::Restore() { win::ShowWindow(hWnd, win::SW_RESTORE); }
void TWindow::GoTop() {
  if (hWnd) win::BringWindowToTop(hWnd);
}
void TWindow::ToolWindow() {
  if (!hWnd) return;
  // An extended-style change takes effect only after SWP_FRAMECHANGED.
  win::SetWindowLongPtr(hWnd, win::GWL_EXSTYLE, win::GetWindowLongPtr(hWnd, win::GWL_EXSTYLE) | win::WS_EX_TOOLWINDOW);
  win::SetWindowPos(hWnd, HWND{}, 0, 0, 0, 0,
                    win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_FRAMECHANGED);
}
void TWindow::ClientEdge() {
  if (!hWnd) return;
  win::SetWindowLongPtr(hWnd, win::GWL_EXSTYLE, win::GetWindowLongPtr(hWnd, win::GWL_EXSTYLE) | win::WS_EX_CLIENTEDGE);
  win::SetWindowPos(hWnd, HWND{}, 0, 0, 0, 0,
                    win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_FRAMECHANGED);
}
namespace {
// Set by SetWindowPrinter. When empty, Print uses a recording printer.
std::function<std::unique_ptr<TWindowPrinter>(const std::string&)>& WindowPrinterMaker() {
  static std::function<std::unique_ptr<TWindowPrinter>(const std::string&)> make;
  return make;
}
std::vector<WindowPrintRecord>& WindowPrints() {
  static std::vector<WindowPrintRecord> prints;
  return prints;
}

// Keeps what it is given, one record per job.
class RecordingWindowPrinter : public TWindowPrinter {
 public:
  explicit RecordingWindowPrinter(std::string cJob) { rec_.cJob = std::move(cJob); }
  void StartPage() override {}
  void SayBitmap(int nRow, int nCol, int nScale, HBITMAP hBitmap) override {
    rec_.nRow = nRow, rec_.nCol = nCol, rec_.nScale = nScale;
    rec_.oPicture = gdi::GetBitmapImage(hBitmap);
  }
  void EndPage() override { ++rec_.nPages; }
  // The record is stored only at End, so a job that never ends leaves nothing.
  void End() override { WindowPrints().push_back(rec_); }

 private:
  WindowPrintRecord rec_;
};
}  // namespace

void SetWindowPrinter(std::function<std::unique_ptr<TWindowPrinter>(const std::string& cJob)> make) {
  WindowPrinterMaker() = std::move(make);
}
const std::vector<WindowPrintRecord>& RecordedWindowPrints() { return WindowPrints(); }
std::unique_ptr<TWindowPrinter> NewRecordingWindowPrinter(const std::string& cJob) {
  return std::make_unique<RecordingWindowPrinter>(cJob);
}

void TWindow::Print(TWindowPrinter* oPrinter, int nRow, int nCol, int nScale) {
  // bPrint replaces the whole default printing.
  if (bPrint) {
    bPrint(*this);
    return;
  }
  if (!hWnd) return;
  // The window's picture as it shows now, frame included.
  RECT r{};
  win::GetWindowRect(hWnd, r);
  // Copies the window as shown, frame included, from its window DC into a bitmap of the same size.
  HDC wdc = win::GetWindowDC(hWnd);
  HDC mem = gdi::CreateCompatibleDC(wdc);
  HBITMAP pic = gdi::CreateCompatibleBitmap(wdc, r.Width(), r.Height());
  gdi::HGDIOBJ old = gdi::SelectObject(mem, pic);
  gdi::BitBlt(mem, 0, 0, r.Width(), r.Height(), wdc, 0, 0, gdi::SRCCOPY);
  gdi::SelectObject(mem, old);
  gdi::DeleteDC(mem);
  win::ReleaseDC(hWnd, wdc);
  std::unique_ptr<TWindowPrinter> job;
  // Without a printer given, a job named after the window text is made, started and ended here. A
  // given printer only receives the bitmap, and its pages stay the caller's.
  if (!oPrinter) {
    std::string name = GetText();
    job = WindowPrinterMaker() ? WindowPrinterMaker()(name) : NewRecordingWindowPrinter(name);
    if (job) job->StartPage();
  }
  if (TWindowPrinter* to = oPrinter ? oPrinter : job.get()) to->SayBitmap(nRow, nCol, nScale, pic);
  if (job) {
    job->EndPage();
    job->End();
  }
  // The bitmap is deleted after printing; the recording printer keeps its own image of it.
  gdi::DeleteObject(pic);
}

Reply TWindow::AsyncSelect(WPARAM nWParam, LPARAM nLParam) {
  // Socket messages go to their TSocket first, then bSocket sees every one of them.
  TSocket::Dispatch(nWParam, nLParam);
  if (bSocket) bSocket(nWParam, nLParam);
  return kNil;
}

Reply TWindow::DdeInitiate(HWND, int, int) { return kNil; }

Reply TWindow::CommNotify(WPARAM w, LPARAM l) { return bCommNotify ? bCommNotify(w, l) : kNil; }

Reply TWindow::DropOver(WPARAM a, LPARAM b, LPARAM c) {
  // GETDROPINFO hands the stored info over once and leaves nothing behind.
  std::shared_ptr<void> info = GETDROPINFO();
  return bDropOver ? bDropOver(info, a, b, c) : kNil;
}

Reply TWindow::Zip(WPARAM w) { return bZip ? bZip(w) : kNil; }
Reply TWindow::UnZip(WPARAM w) { return bUnZip ? bUnZip(w) : kNil; }
Reply TWindow::TaskBar(WPARAM w, LPARAM l) { return bTaskBar ? bTaskBar(w, l) : kNil; }

void TWindow::SetIcon(const std::shared_ptr<TIcon>& oNewIcon) {
  if (oIcon && oIcon != oNewIcon) oIcon->End();
  oIcon = oNewIcon;
  if (hWnd) win::SendMessage(hWnd, win::WM_SETICON, 0, oIcon && oIcon->hIcon ? win::ToLParam(oIcon->hIcon) : 0);
}

bool VBXINIT(HINSTANCE, const std::string&) {
  // Always fails after showing the alert.
  win::MessageBox(HWND{}, "Error code: 0 loading BIVBX10.DLL", "Alert", win::MB_ICONEXCLAMATION);
  return false;
}
bool VBXINITDIALOG(HWND, HINSTANCE, const std::string&) {
  win::MessageBox(HWND{}, "Error code: 0 loading BIVBX10.DLL", "Alert", win::MB_ICONEXCLAMATION);
  return false;
}
void VBXTERM() {}
void TWindow::Enable() {
  lActive = true;
  if (hWnd) win::EnableWindow(hWnd, true);
}
void TWindow::Disable() {
  lActive = false;
  if (hWnd) win::EnableWindow(hWnd, false);
}
void TWindow::Refresh(bool lErase) {
  if (hWnd) win::InvalidateRect(hWnd, nullptr, lErase);
}
void TWindow::Center(const PWindow& oOver) {
  if (!hWnd) return;
  RECT r, over;
  win::GetWindowRect(hWnd, r);
  HWND overH = oOver ? oOver->hWnd : win::GetParent(hWnd);
  if (overH) win::GetWindowRect(overH, over);
  else over = RECT{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  // Centres over the given window, else the parent, else the screen. A 200-wide window over 0..800
  // gets left 300.
  POINT at{over.left + (over.Width() - r.Width()) / 2, over.top + (over.Height() - r.Height()) / 2};
  // A child's position is converted to its parent's client coordinates.
  if (nStyle & win::WS_CHILD)
    if (HWND p = win::GetParent(hWnd)) win::ScreenToClient(p, at);
  win::SetWindowPos(hWnd, HWND{}, at.x, at.y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
  CoorsUpdate();
}
LRESULT TWindow::SendMsg(UINT nMsg, WPARAM w, LPARAM l) { return hWnd ? win::SendMessage(hWnd, nMsg, w, l) : 0; }
bool TWindow::PostMsg(UINT nMsg, WPARAM w, LPARAM l) { return hWnd && win::PostMessage(hWnd, nMsg, w, l); }

// ---- the event methods ----

Reply TWindow::LButtonDown(int r, int c, int f) { return bLClicked ? bLClicked(r, c, f) : kNil; }
Reply TWindow::LButtonUp(int r, int c, int f) {
  if (OnClick) OnClick(*this, r, c);
  return bLButtonUp ? bLButtonUp(r, c, f) : kNil;
}
Reply TWindow::LDblClick(int r, int c, int f) { return bLDblClick ? bLDblClick(r, c, f) : kNil; }
Reply TWindow::RButtonDown(int r, int c, int f) {
  // Ctrl+Shift shows a dialog's resource name, and Ctrl alone prints the click's row and column to
  // stderr. Either way, bRClicked still runs.
  bool ctrl = f & win::MK_CONTROL, shift = f & win::MK_SHIFT;
  if (ctrl && shift) {
    // The dialog's resource name, for whoever builds the resource file.
    if (auto* d = dynamic_cast<TDialog*>(this)) win::MessageBox(hWnd, d->cResName, "Information", win::MB_ICONINFORMATION);
  } else if (ctrl) {
    std::fprintf(stderr, "{%d, %d}\n", r, c);
  }
  return bRClicked ? bRClicked(r, c, f, *this) : kNil;
}
Reply TWindow::RButtonUp(int r, int c, int f) { return bRButtonUp ? bRButtonUp(r, c, f, *this) : kNil; }
Reply TWindow::MButtonDown(int r, int c, int f) { return bMButtonDown ? bMButtonDown(r, c, f, *this) : kNil; }
Reply TWindow::MButtonUp(int r, int c, int f) { return bMButtonUp ? bMButtonUp(r, c, f, *this) : kNil; }

Reply TWindow::MouseMove(int r, int c, int f) {
  // Each move sets the cursor and the bar's message, and checks the tooltip. Without bMMoved it
  // answers 0.
  win::SetCursor(oCursor ? oCursor->hCursor : win::LoadCursor(HINSTANCE{}, win::IDC_ARROW));
  SetMsg(cMsg);
  CheckToolTip();
  if (OnMouseMove) OnMouseMove(*this, r, c, f);
  if (bMMoved) return bMMoved(r, c, f);
  return Reply::Num(0);
}

Reply TWindow::KeyDown(int nKey, int nFlags) {
  BRuntimeKey runtimeKey = SETKEY(nKey);
  BHotKey hotKey = KV_SETKEY(nKey);
  PWindow parent = Parent();
  // Tab in a control moves focus through its parent, with Shift going backwards.
  if (nKey == win::VK_TAB && parent) {
    if (WindowKeyHeld(win::VK_SHIFT)) parent->GoPrevCtrl(hWnd);
    else parent->GoNextCtrl(hWnd);
    return Reply::Num(0);
  }
  // Ctrl+F4 and Ctrl+F6 inside an MDI child are passed up to the parent.
  if ((nKey == win::VK_F4 || nKey == win::VK_F6) && WindowKeyHeld(win::VK_CONTROL) && parent) {
    bool inMdiChild = false;
    for (HWND h = parent->hWnd; h; h = win::GetParent(h))
      if (ClassOf(h) == "TMDICHILD") inMdiChild = true;
    if (inMdiChild) {
      parent->KeyDown(nKey, nFlags);
      return Reply::Num(0);
    }
  }
  // The order is: runtime key, then hot key, then F1, then OnKeyDown and bKeyDown. A child's key
  // that none of these took goes on to its parent.
  if (runtimeKey) {
    runtimeKey("", 0, this);
    return Reply::Num(0);
  }
  if (hotKey) {
    hotKey();
    return Reply::Num(0);
  }
  if (nKey == win::VK_F1) {
    HelpTopic();
    return Reply::Num(0);
  }
  if (OnKeyDown) OnKeyDown(*this, nKey, nFlags);
  if (bKeyDown) return bKeyDown(nKey, nFlags);
  if (parent && (nStyle & win::WS_CHILD)) parent->KeyDown(nKey, nFlags);
  return kNil;
}

Reply TWindow::KeyChar(int nKey, int nFlags) {
  // Bit 24 of the character message's flags marks an extended key; only then is a runtime key
  // tried.
  if (nFlags & (1 << 24)) {
    if (BRuntimeKey k = SETKEY(nKey)) {
      k("", 0, this);
      return Reply::Num(0);
    }
  }
  if (bKeyChar) return bKeyChar(nKey, nFlags);
  // An Escape this window does not take is offered to its parent.
  if (nKey == win::VK_ESCAPE)
    if (PWindow p = Parent()) return p->KeyChar(nKey, nFlags);
  return kNil;
}

Reply TWindow::Command(WPARAM nWParam, LPARAM nLParam) {
  int code = win::HIWORD(nWParam), id = win::LOWORD(nWParam);
  HWND hCtl = WndFromL(nLParam);
  // A popup takes every command while it is set.
  if (oPopup) {
    oPopup->Command(id);
    return Reply::Num(0);
  }
  // A command without a control handle is a menu command.
  if (!hCtl && oMenu) {
    // An id no item of the menu claims (an MDI frame's window list) is the default procedure's.
    return oMenu->Command(id) ? Reply::Num(0) : kNil;
  }
  // A tool bar's command is handed to the tool bar's own object.
  if (hCtl && ClassOf(hCtl) == "TOOLBARWINDOW32") {
    if (PWindow o = OWNDFROMHWND(hCtl)) return o->Command(nWParam, nLParam);
    return kNil;
  }
  if (hCtl) {
    // The notification code becomes the control's own message: 0 is FM_CLICK, 8 is FM_NOTIFY8 and
    // 1 is FM_CHANGE. Other codes go nowhere.
    if (code == 0) win::SendMessage(hCtl, FM_CLICK);
    else if (code == 8) win::SendMessage(hCtl, FM_NOTIFY8);
    else if (code == 1) win::SendMessage(hCtl, FM_CHANGE);
  }
  return kNil;
}

Reply TWindow::SysCommand(WPARAM nType, int, int) {
  if (nType == win::SC_KEYMENU) {
    // The menu key runs a runtime F10 key first, if one is set.
    if (BRuntimeKey k = SETKEY(win::VK_F10)) {
      k("", 0, this);
      return Reply::Num(0);
    }
  }
  // System-menu items below 61440 belong to oSysMenu. Standard system commands start at 61440.
  if (nType < 61440 && oSysMenu) {
    oSysMenu->Command(static_cast<int>(nType));
    return kNil;
  }
  // Closing goes through End, so bValid decides; the answer is End's result.
  if (nType == win::SC_CLOSE || nType == 61539) return Reply::Log(End());
  return kNil;
}

Reply TWindow::CtlColor(HWND hCtl, HDC hDC) {
  // Only direct children are coloured, and children whose id is 65535 are skipped. The child
  // answers FM_COLOR with the brush to use.
  if (!hCtl || win::GetDlgCtrlID(hCtl) == 65535 || win::GetParent(hCtl) != hWnd) return kNil;
  return Reply::Num(win::SendMessage(hCtl, FM_COLOR, WFromDC(hDC)));
}

namespace {
Reply Scroll(const std::shared_ptr<TScrollBar>& bar, WPARAM nWParam, LPARAM nLParam) {
  // The position is sign-extended from its 16 bits.
  int code = win::LOWORD(nWParam), pos = static_cast<std::int16_t>(win::HIWORD(nWParam));
  // An lParam of 0 means the window's own bar. Otherwise the control whose handle is in lParam
  // gets the matching FM message.
  if (nLParam == 0) {
    if (code == 8) return Reply::Num(0);
    if (bar) {
      switch (code) {
        case 0: bar->GoUp(); break;
        case 1: bar->GoDown(); break;
        case 2: bar->PageUp(); break;
        case 3: bar->PageDown(); break;
        case 4: bar->ThumbPos(pos); break;
        case 5: bar->ThumbTrack(pos); break;
        default: break;
      }
    }
  } else {
    HWND h = WndFromL(nLParam);
    static const UINT kMsg[] = {FM_SCROLLUP, FM_SCROLLDOWN, FM_SCROLLPGUP, FM_SCROLLPGDN, FM_THUMBPOS, FM_THUMBTRACK};
    // Only the thumb codes carry the position.
    if (code >= 0 && code <= 5) win::SendMessage(h, kMsg[code], code >= 4 ? static_cast<WPARAM>(pos) : 0);
  }
  return Reply::Num(0);
}
}  // namespace

Reply TWindow::VScroll(WPARAM w, LPARAM l) { return Scroll(oVScroll, w, l); }
Reply TWindow::HScroll(WPARAM w, LPARAM l) { return Scroll(oHScroll, w, l); }

Reply TWindow::Notify(WPARAM nIdCtrl, LPARAM pNMHDR) {
  if (!pNMHDR) return kNil;
  const auto* hdr = reinterpret_cast<const win::NMHDR*>(pNMHDR);
  PWindow o = OWNDFROMHWND(hdr->hwndFrom);
  if (!o) return kNil;
  int code = static_cast<int>(hdr->code);
  // Three notification codes are routed to the sender's SelChanged or Changed; all others go to
  // its own Notify.
  if (code == 103 || code == -402) return o->SelChanged();
  if (code == -759) return o->Changed();
  return o->Notify(nIdCtrl, pNMHDR);
}

Reply TWindow::DropFiles(WPARAM hDrop) {
  win::HDROP drop = static_cast<win::HDROP>(hDrop);
  if (bDropFiles) {
    POINT pt;
    win::DragQueryPoint(drop, &pt);
    std::vector<std::string> files;
    // Index 0xFFFFFFFF asks for the count of files.
    UINT n = win::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
      UINT len = win::DragQueryFile(drop, i, nullptr, 0);
      // The buffer is one character longer for the terminator and is trimmed afterwards.
      std::string name(len + 1, '\0');
      win::DragQueryFile(drop, i, name.data(), len + 1);
      name.resize(len);
      files.push_back(name);
    }
    bDropFiles(pt.y, pt.x, files);
  }
  // The drop handle is released whether or not anyone listens.
  win::DragFinish(drop);
  return Reply::Num(0);
}

namespace {
std::shared_ptr<void>& DropInfo() {
  static auto* p = new std::shared_ptr<void>;
  return *p;
}
}  // namespace

void SETDROPINFO(std::shared_ptr<void> x) { DropInfo() = std::move(x); }
std::shared_ptr<void> GETDROPINFO() {
  // Moving out the info leaves the storage empty, so each drop info is taken only once.
  std::shared_ptr<void> x = std::move(DropInfo());
  DropInfo().reset();
  return x;
}

Reply TWindow::QueryEndSession() { return Reply::Num(End() ? 1 : 0); }

Reply TWindow::Moved(int nRow, int nCol) { return bMoved ? bMoved(nRow, nCol) : kNil; }

void TWindow::HelpTopic() {
  // No help files exist here: F1 asks nothing of the platform.
}

// ---- HandleEvent: the message to method table ----

Reply TWindow::HandleEvent(UINT nMsg, WPARAM w, LPARAM l) {
  using namespace win;
  // Mouse positions arrive as row (y) and column (x), with the key flags from wParam.
  int row = GET_Y_LPARAM(l), col = GET_X_LPARAM(l), flags = static_cast<int>(w);
  switch (nMsg) {
    // Destroy answers nil, so the previous or default procedure still sees WM_DESTROY.
    case WM_DESTROY: Destroy(); return kNil;
    case WM_MOVE: return Moved(row, col);
    case WM_SIZE: return ReSize(static_cast<int>(w), LOWORD(static_cast<std::uintptr_t>(l)),
                                HIWORD(static_cast<std::uintptr_t>(l)));
    case WM_SETFOCUS: return GotFocus(WndFromW(w));
    case WM_KILLFOCUS: return LostFocus(WndFromW(w));
    case WM_PAINT: return Display();
    case WM_CLOSE: return Close(w);
    case WM_QUERYENDSESSION: return QueryEndSession();
    case WM_ERASEBKGND: return EraseBkGnd(DCFromW(w));
    case WM_CTLCOLOR:
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
      return CtlColor(WndFromL(l), DCFromW(w));
    case WM_NOTIFY: return Notify(w, l);
    case WM_KEYDOWN: return KeyDown(static_cast<int>(w), static_cast<int>(l));
    case WM_KEYUP: return KeyUp(static_cast<int>(w), static_cast<int>(l));
    case WM_CHAR: return KeyChar(static_cast<int>(w), static_cast<int>(l));
    case WM_COMMAND: return Command(w, l);
    case WM_ASYNCSELECT: return AsyncSelect(w, l);
    case WM_COMMNOTIFY: return CommNotify(w, l);
    case WM_TASKBAR: return TaskBar(w, l);
    case WM_DROPOVER: return DropOver(w, l, 0);
    case WM_DDE_INITIATE: return DdeInitiate(WndFromW(w), LOWORD(static_cast<std::uintptr_t>(l)),
                                             HIWORD(static_cast<std::uintptr_t>(l)));
    case WM_SYSCOMMAND: return SysCommand(w, LOWORD(static_cast<std::uintptr_t>(l)),
                                          HIWORD(static_cast<std::uintptr_t>(l)));
    case WM_VSCROLL: return VScroll(w, l);
    case WM_HSCROLL: return HScroll(w, l);
    case WM_MOUSEMOVE: return MouseMove(row, col, flags);
    case WM_LBUTTONDOWN: return LButtonDown(row, col, flags);
    case WM_LBUTTONUP: return LButtonUp(row, col, flags);
    case WM_LBUTTONDBLCLK: return LDblClick(row, col, flags);
    case WM_RBUTTONDOWN: return RButtonDown(row, col, flags);
    case WM_RBUTTONUP: return RButtonUp(row, col, flags);
    case WM_MBUTTONDOWN: return MButtonDown(row, col, flags);
    case WM_MBUTTONUP: return MButtonUp(row, col, flags);
    case WM_DROPFILES: return DropFiles(w);
    case WM_NCMOUSEMOVE: NcMouseMove(); return kNil;
    case WM_INITMENU:
      // The bar's own items follow their rules before the user picks one of them.
      if (oMenu && oMenu->hMenu && HandleFrom<HMENU>(w) == oMenu->hMenu) oMenu->Initiate();
      return kNil;
    case WM_INITMENUPOPUP:
      return InitMenuPopup(HandleFrom<HMENU>(w), LOWORD(static_cast<std::uintptr_t>(l)),
                           HIWORD(static_cast<std::uintptr_t>(l)) != 0);
    case WM_MENUSELECT:
      return MenuSelect(LOWORD(static_cast<std::uintptr_t>(w)), HIWORD(static_cast<std::uintptr_t>(w)),
                        HandleFrom<HMENU>(l));
    case WM_MENUCHAR:
      return MenuChar(LOWORD(static_cast<std::uintptr_t>(w)), HIWORD(static_cast<std::uintptr_t>(w)),
                      HandleFrom<HMENU>(l));
    case WM_MEASUREITEM: return MeasureItem(static_cast<int>(w), reinterpret_cast<MEASUREITEMSTRUCT*>(l));
    case WM_DRAWITEM: return DrawItem(static_cast<int>(w), reinterpret_cast<DRAWITEMSTRUCT*>(l));
    default: return kNil;
  }
}

}  // namespace kv::classes
