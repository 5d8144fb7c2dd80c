// The STATIC class: labels, rectangles and frames, bitmaps and icons.
//
// Implemented:
//   styles    SS_LEFT, SS_CENTER, SS_RIGHT, SS_SIMPLE, SS_LEFTNOWORDWRAP, SS_BLACKRECT, SS_GRAYRECT,
//             SS_WHITERECT, SS_BLACKFRAME, SS_GRAYFRAME, SS_WHITEFRAME, SS_ETCHEDHORZ, SS_ETCHEDVERT,
//             SS_ETCHEDFRAME, SS_BITMAP, SS_ICON, SS_OWNERDRAW, SS_NOPREFIX, SS_NOTIFY, SS_CENTERIMAGE,
//             SS_SUNKEN
//   icons     SS_ICON's text names an icon of the window's resource module, loaded at creation and on
//             WM_SETTEXT; the control takes the icon's size, or with SS_CENTERIMAGE keeps its own and
//             centres the icon. Icons are pictures without a mask here: drawn opaque.
//   messages  STM_SETIMAGE, STM_GETIMAGE, STM_SETICON, STM_GETICON, WM_GETDLGCODE, WM_NCHITTEST, WM_SETTEXT,
//             WM_SETFONT, WM_GETFONT, WM_ENABLE, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_PAINT, WM_ERASEBKGND
//   notices   with SS_NOTIFY: STN_CLICKED, STN_DBLCLK, STN_ENABLE, STN_DISABLE
// Not yet:    SS_ENHMETAFILE, SS_ENDELLIPSIS/SS_PATHELLIPSIS/SS_WORDELLIPSIS (the text drawer has no
//             ellipses), SS_REALSIZEIMAGE, SS_REALSIZECONTROL.
#include "platform/win/ctl_internal.h"
#include "platform/win/res.h"

namespace kv::win::ctl {
namespace {

struct Static {
  gdi::HFONT font = 0;
  HBITMAP bitmap = 0;  // not owned
  HICON icon = 0;      // the icon drawn
  HBITMAP ownIcon = 0; // the icon loaded from the resource module by name, deleted with the control
};
StateTable<Static> staticStates;

DWORD StaticTypeOf(HWND h) { return StyleOf(h) & SS_TYPEMASK; }

void PaintText(HWND h, HDC dc, const Static& s, const RECT& rc) {
  DWORD st = StyleOf(h), type = st & SS_TYPEMASK;
  unsigned fmt = 0;
  switch (type) {
    case SS_CENTER: fmt = gdi::DT_CENTER | gdi::DT_WORDBREAK; break;
    case SS_RIGHT: fmt = gdi::DT_RIGHT | gdi::DT_WORDBREAK; break;
    case SS_SIMPLE: case SS_LEFTNOWORDWRAP: fmt = gdi::DT_LEFT | gdi::DT_SINGLELINE; break;
    default: fmt = gdi::DT_LEFT | gdi::DT_WORDBREAK; break;
  }
  if (st & SS_NOPREFIX) fmt |= gdi::DT_NOPREFIX;
  if (st & SS_CENTERIMAGE) fmt = (fmt & ~gdi::DT_WORDBREAK) | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
  gdi::HGDIOBJ old = gdi::SelectObject(dc, FontOr(s.font));
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  if (!IsWindowEnabled(h)) gdi::SetTextColor(dc, gdi::GetSysColor(gdi::COLOR_GRAYTEXT));
  RECT r = rc;
  gdi::DrawText(dc, GetWindowText(h), r, fmt);
  gdi::SelectObject(dc, old);
}

// A bitmap or icon at its own size: at the top left, or centred with SS_CENTERIMAGE.
void DrawPicture(HWND h, HDC dc, const RECT& rc, HBITMAP picture) {
  if (!picture) return;
  gdi::SIZE sz = gdi::GetBitmapSize(picture);
  HDC mem = gdi::CreateCompatibleDC(dc);
  gdi::HGDIOBJ old = gdi::SelectObject(mem, picture);
  int x = 0, y = 0;
  if (StyleOf(h) & SS_CENTERIMAGE) {
    x = (rc.Width() - sz.cx) / 2;
    y = (rc.Height() - sz.cy) / 2;
  }
  gdi::BitBlt(dc, x, y, sz.cx, sz.cy, mem, 0, 0, gdi::SRCCOPY);
  gdi::SelectObject(mem, old);
  gdi::DeleteDC(mem);
}

// An icon is a picture from the resource file, kept as a bitmap under the icon's handle.
HBITMAP IconPicture(HICON icon) { return HandleFrom<HBITMAP>(icon.Number()); }

// The control takes the icon's size unless it centres the icon in its own.
void FitToIcon(HWND h, const Static& s) {
  if (!s.icon || (StyleOf(h) & SS_CENTERIMAGE)) return;
  gdi::SIZE sz = gdi::GetBitmapSize(IconPicture(s.icon));
  if (sz.cx > 0 && sz.cy > 0) SetWindowPos(h, 0, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// SS_ICON: the icon the text names, from the window's resource module (the current one for 0). A missing
// icon leaves the control empty.
void LoadNamedIcon(HWND h, Static& s, const std::string& name) {
  HBITMAP loaded = name.empty() ? 0 : LoadResIcon(static_cast<HINSTANCE>(GetWindowLongPtr(h, GWLP_HINSTANCE)), name);
  if (s.ownIcon) gdi::DeleteObject(s.ownIcon);
  s.ownIcon = loaded;
  s.icon = HandleFrom<HICON>(loaded.Number());
  FitToIcon(h, s);
  InvalidateRect(h, nullptr, true);
}

void Paint(HWND h, Static& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, ps);
  if (!dc) {
    EndPaint(h, ps);
    return;
  }
  RECT rc;
  GetClientRect(h, rc);
  DWORD type = StaticTypeOf(h);
  auto sys = [](int index) { return gdi::GetSysColorBrush(index); };
  switch (type) {
    case SS_BLACKRECT: gdi::FillRect(dc, rc, sys(gdi::COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: gdi::FillRect(dc, rc, sys(gdi::COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: gdi::FillRect(dc, rc, sys(gdi::COLOR_BTNHIGHLIGHT)); break;
    case SS_BLACKFRAME: gdi::FrameRect(dc, rc, sys(gdi::COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: gdi::FrameRect(dc, rc, sys(gdi::COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: gdi::FrameRect(dc, rc, sys(gdi::COLOR_BTNHIGHLIGHT)); break;
    case SS_ETCHEDHORZ: {
      RECT r{rc.left, rc.top, rc.right, rc.top + 2};
      gdi::DrawEdge(dc, r, (gdi::BDR_SUNKENOUTER | gdi::BDR_RAISEDINNER), gdi::BF_TOP | gdi::BF_BOTTOM);
      break;
    }
    case SS_ETCHEDVERT: {
      RECT r{rc.left, rc.top, rc.left + 2, rc.bottom};
      gdi::DrawEdge(dc, r, (gdi::BDR_SUNKENOUTER | gdi::BDR_RAISEDINNER), gdi::BF_LEFT | gdi::BF_RIGHT);
      break;
    }
    case SS_ETCHEDFRAME: {
      RECT r = rc;
      gdi::DrawEdge(dc, r, (gdi::BDR_SUNKENOUTER | gdi::BDR_RAISEDINNER), gdi::BF_RECT);
      break;
    }
    case SS_OWNERDRAW: {
      DRAWITEMSTRUCT di;
      di.CtlType = ODT_STATIC;
      di.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = IsWindowEnabled(h) ? 0u : UINT(ODS_DISABLED);
      di.hwndItem = h;
      di.hDC = dc;
      di.rcItem = rc;
      if (HWND parent = GetParent(h)) SendMessage(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
      break;
    }
    case SS_BITMAP: {
      gdi::HBRUSH bg = ControlColors(h, dc, WM_CTLCOLORSTATIC);
      if (bg) gdi::FillRect(dc, rc, bg);
      DrawPicture(h, dc, rc, s.bitmap);
      break;
    }
    case SS_ICON: {
      gdi::HBRUSH bg = ControlColors(h, dc, WM_CTLCOLORSTATIC);
      if (bg) gdi::FillRect(dc, rc, bg);
      DrawPicture(h, dc, rc, IconPicture(s.icon));
      break;
    }
    default: {
      gdi::HBRUSH bg = ControlColors(h, dc, WM_CTLCOLORSTATIC);
      if (bg) gdi::FillRect(dc, rc, bg);
      PaintText(h, dc, s, rc);
      break;
    }
  }
  if (StyleOf(h) & SS_SUNKEN) {
    RECT r = rc;
    gdi::DrawEdge(dc, r, gdi::BDR_SUNKENOUTER, gdi::BF_RECT);
  }
  EndPaint(h, ps);
}

LRESULT StaticProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Static* s = staticStates.Find(h);
  if (!s && msg != WM_NCCREATE) return msg == WM_NCDESTROY ? 0 : DefWindowProc(h, msg, w, l);
  switch (msg) {
    case WM_NCCREATE:
      staticStates.Make(h);
      return DefWindowProc(h, msg, w, l);
    case WM_NCDESTROY:
      if (s->ownIcon) gdi::DeleteObject(s->ownIcon);
      staticStates.Drop(h);
      return 0;
    case WM_CREATE:
      if (StaticTypeOf(h) == SS_ICON) LoadNamedIcon(h, *s, GetWindowText(h));
      return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST:
      // Without SS_NOTIFY a label lets the mouse through to what lies under it.
      return (StyleOf(h) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case STM_SETIMAGE: {
      if (w == IMAGE_BITMAP) {
        LRESULT old = ToLParam(s->bitmap);
        s->bitmap = HandleFrom<HBITMAP>(l);
        InvalidateRect(h, nullptr, true);
        return old;
      }
      if (w == IMAGE_ICON) return SendMessage(h, STM_SETICON, static_cast<WPARAM>(l));
      return 0;
    }
    case STM_GETIMAGE:
      return w == IMAGE_BITMAP ? ToLParam(s->bitmap) : w == IMAGE_ICON ? ToLParam(s->icon) : 0;
    case STM_SETICON: {
      LRESULT old = ToLParam(s->icon);
      s->icon = HandleFrom<HICON>(w);
      if (StaticTypeOf(h) == SS_ICON) FitToIcon(h, *s);
      InvalidateRect(h, nullptr, true);
      return old;
    }
    case STM_GETICON: return ToLParam(s->icon);
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(h, msg, w, l);
      if (StaticTypeOf(h) == SS_ICON && (s = staticStates.Find(h))) LoadNamedIcon(h, *s, GetWindowText(h));
      InvalidateRect(h, nullptr, true);
      return r;
    }
    case WM_SETFONT:
      s->font = HandleFrom<gdi::HFONT>(w);
      if (l) InvalidateRect(h, nullptr, true);
      return 0;
    case WM_GETFONT: return ToLParam(s->font);
    case WM_ENABLE:
      InvalidateRect(h, nullptr, true);
      if (StyleOf(h) & SS_NOTIFY) NotifyParent(h, w ? STN_ENABLE : STN_DISABLE);
      return 0;
    case WM_LBUTTONDOWN:
      if (StyleOf(h) & SS_NOTIFY) NotifyParent(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(h) & SS_NOTIFY) NotifyParent(h, STN_DBLCLK);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      Paint(h, *s);
      return 0;
    default: return DefWindowProc(h, msg, w, l);
  }
}

}  // namespace

void RegisterStatic() { RegisterOne("STATIC", StaticProc, CS_DBLCLKS, 0, LoadCursor(0, IDC_ARROW)); }

}  // namespace kv::win::ctl
