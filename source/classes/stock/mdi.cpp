// TMdiFrame, TMdiClient, TMdiChild.
#include "source/classes/stock/mdi.h"

#include <algorithm>

#include "platform/win/mdi.h"
#include "platform/win/menu.h"
#include "source/classes/stock/menu.h"
#include "source/classes/stock/gdiobjects.h"

namespace kv::classes {

namespace {

// The frame window's property that holds its MDI client's handle, so that the class procedure can
// find it.
constexpr const char* kClientProp = "KvMdiClient";

win::LRESULT FrameClassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Until New stores the property, during the frame's own creation, the client read here is 0.
  HWND client = gdi::HandleFrom<HWND>(win::GetProp(h, kClientProp));
  return win::DefFrameProc(h, client, m, w, l);
}

// Each class is registered only when it is not known yet, so any number of frames and children can
// be made. The background is a system colour index plus 1 given as a brush.
void RegisterMdiClasses() {
  win::WNDCLASS known;
  if (!win::GetClassInfo("TMDIFRAME", known)) {
    win::WNDCLASS wc;
    wc.style = win::CS_DBLCLKS;
    wc.lpfnWndProc = FrameClassProc;
    wc.hbrBackground = gdi::HandleFrom<HBRUSH>(gdi::COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "TMDIFRAME";
    win::RegisterClass(wc);
  }
  if (!win::GetClassInfo("TMDICHILD", known)) {
    win::WNDCLASS wc;
    wc.style = win::CS_DBLCLKS;
    wc.lpfnWndProc = win::DefMDIChildProc;
    wc.hbrBackground = gdi::HandleFrom<HBRUSH>(gdi::COLOR_WINDOW + 1);
    wc.lpszClassName = "TMDICHILD";
    win::RegisterClass(wc);
  }
}

}  // namespace

Reply TMdiClient::Display() {
  // Without a wallpaper or a painted block, NIL leaves the painting to the client's own procedure.
  if (!oWall && !bPainted) return kNil;
  BeginPaint();
  RECT r = GetCliRect();
  gdi::FillRect(hDC, r, gdi::GetSysColorBrush(gdi::COLOR_APPWORKSPACE));
  if (bPainted) bPainted(hDC, *this);
  DrawWall();
  EndPaint();
  return Reply::Num(0);
}

// The order matters: the classes exist before Create, the menu is set before the client is made
// with the window menu, and the property is stored before TMdiClient wraps the client. The frame
// then becomes the default window.
std::shared_ptr<TMdiFrame> TMdiFrame::New(const Args& a) {
  RegisterMdiClasses();
  auto f = std::make_shared<TMdiFrame>();
  f->nTop = a.nTop, f->nLeft = a.nLeft, f->nBottom = a.nBottom, f->nRight = a.nRight;
  f->cCaption = a.cTitle;
  f->nStyle = win::WS_OVERLAPPEDWINDOW | win::WS_CLIPCHILDREN;
  f->oMenu = a.oMenu;
  f->nClrPane = gdi::GetSysColor(gdi::COLOR_APPWORKSPACE);
  f->oBrush = TBrush::New(f->nClrPane);
  f->Create("TMDIFRAME");
  if (f->oMenu && f->oMenu->hMenu) win::SetMenu(f->hWnd, f->oMenu->hMenu);
  // The window menu gets the list of child windows, and the children's ids count up from 1000.
  win::CLIENTCREATESTRUCT ccs{a.hWindowMenu, 1000};
  HWND client = win::CreateMdiClient(f->hWnd, ccs);
  win::SetProp(f->hWnd, kClientProp, client.Number());
  f->oWndClient = std::make_shared<TMdiClient>();
  f->oWndClient->hWnd = client;
  f->oWndClient->oWnd = f;
  f->oWndClient->Link();
  SETWNDDEFAULT(f);
  return f;
}

// Focus goes on to the active child when there is one and it is neither minimized nor disabled;
// bGotFocus then sees 0 as the window that had the focus.
Reply TMdiFrame::GotFocus(HWND hPrev) {
  const PWindow active = GetActive();
  if (!active || !active->hWnd || win::IsIconic(active->hWnd) || !win::IsWindowEnabled(active->hWnd))
    return TWindow::GotFocus(hPrev);
  lFocused = true;
  if (bGotFocus) bGotFocus(HWND{});
  if (win::GetFocus() == hWnd) win::SetFocus(active->hWnd);
  return Reply::Num(0);
}

PWindow TMdiFrame::GetActive() const {
  if (!oWndClient || !oWndClient->hWnd) return nullptr;
  // The client names its active child in answer to WM_MDIGETACTIVE, and that handle is mapped back
  // to its object.
  return OWNDFROMHWND(gdi::HandleFrom<HWND>(win::SendMessage(oWndClient->hWnd, win::WM_MDIGETACTIVE)));
}

Reply TMdiFrame::ReSize(int nSizeType, int nWidth, int nHeight) {
  Reply r = TWindow::ReSize(nSizeType, nWidth, nHeight);
  AdjClient();
  // Answered here: the frame procedure would stretch the client over the whole frame again.
  return r.IsNil() ? Reply::Num(0) : r;
}

void TMdiFrame::AdjClient() {
  if (!hWnd || !oWndClient || !oWndClient->hWnd) return;
  // Starts from the whole client area and shrinks it by each visible bar: a 800 x 600 area with a
  // top bar ending at y 30 and a message bar starting at y 580 leaves the client at (0, 30), 800 x
  // 550.
  const RECT rc = GetCliRect();
  int top = 0, bottom = rc.Height(), left = 0, right = rc.Width();
  // The side a bar takes: 1 top, 2 left, 3 right, 4 bottom.
  auto take = [&](const PWindow& bar, int nSide) {
    if (!bar || !bar->hWnd || !win::IsWindowVisible(bar->hWnd)) return;
    RECT br;
    win::GetWindowRect(bar->hWnd, br);
    POINT a{br.left, br.top}, z{br.right, br.bottom};
    win::ScreenToClient(hWnd, a);
    win::ScreenToClient(hWnd, z);
    if (nSide == 1) top = std::max(top, static_cast<int>(z.y));
    else if (nSide == 2) left = std::max(left, static_cast<int>(z.x));
    else if (nSide == 3) right = std::min(right, static_cast<int>(a.x));
    else if (nSide == 4) bottom = std::min(bottom, static_cast<int>(a.y));
  };
  take(oTop, 1);
  take(oBottom, 4);
  take(oMsgBar, 4);
  // A bar that does not say where it is docked sits at the top; a floating one takes no side.
  if (oBar) take(oBar, oBar->BarMode() == 0 ? 1 : oBar->BarMode() <= 4 ? oBar->BarMode() : 0);
  take(oLeft, 2);
  take(oRight, 3);
  // Bars that overlap could make right below left or bottom above top, so the sizes stop at 0.
  win::MoveWindow(oWndClient->hWnd, left, top, std::max(0, right - left), std::max(0, bottom - top), true);
}

void TMdiFrame::Cascade() {
  if (oWndClient) win::SendMessage(oWndClient->hWnd, win::WM_MDICASCADE);
}

void TMdiFrame::Tile(bool lHorizontal) {
  if (oWndClient)
    win::SendMessage(oWndClient->hWnd, win::WM_MDITILE, lHorizontal ? win::MDITILE_HORIZONTAL : win::MDITILE_VERTICAL);
}

std::shared_ptr<TMdiChild> TMdiChild::New(const Args& a) {
  RegisterMdiClasses();
  auto c = std::make_shared<TMdiChild>();
  c->cCaption = a.cTitle;
  c->oWnd = a.oWnd;
  c->nTop = a.nTop, c->nLeft = a.nLeft, c->nBottom = a.nBottom, c->nRight = a.nRight;
  c->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_OVERLAPPEDWINDOW;
  c->nClrPane = gdi::GetSysColor(gdi::COLOR_WINDOW);
  c->oBrush = TBrush::New(c->nClrPane);
  // A child needs a frame that has an MDI client.
  if (!a.oWnd || !a.oWnd->oWndClient) WNDCREATEERROR(*c);
  win::MDICREATESTRUCT mcs;
  mcs.szClass = "TMDICHILD";
  mcs.szTitle = c->cCaption.c_str();
  // 32768 as nBottom asks for the MDI client's own placement; otherwise the corners are inclusive,
  // so left 10 and right 209 give a width of 200.
  if (a.nBottom != 32768) {
    mcs.x = a.nLeft, mcs.y = a.nTop, mcs.cx = a.nRight - a.nLeft + 1, mcs.cy = a.nBottom - a.nTop + 1;
  }
  mcs.style = win::WS_VISIBLE;
  // The client creates the child in answer to WM_MDICREATE and answers its handle, 0 when it could
  // not.
  c->hWnd = gdi::HandleFrom<HWND>(
      win::SendMessage(a.oWnd->oWndClient->hWnd, win::WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  if (!c->hWnd) WNDCREATEERROR(*c);
  c->Link();
  c->lVisible = true;
  return c;
}

Reply TMdiChild::KeyDown(int nKey, int nFlags) {
  // Ctrl+F4 and Ctrl+F6 are the MDI client's.
  if ((nKey == win::VK_F4 || nKey == win::VK_F6) && win::GetKeyState(win::VK_CONTROL) < 0) return kNil;
  return TWindow::KeyDown(nKey, nFlags);
}

}  // namespace kv::classes
