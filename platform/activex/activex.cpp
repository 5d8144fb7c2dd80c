// Hosting controls in windows (see activex.h).
#include "platform/activex/activex.h"

#include <map>

#include "platform/gdi/handle.h"
#include "platform/win/window.h"

namespace kv::ole {

namespace win = kv::win;
namespace gdi = kv::gdi;

namespace {

// The control of each site window, from its creation to WM_NCDESTROY.
std::map<win::HWND, PActiveXControl>& Sites() {
  // Built on first use; CreateActiveX adds an entry and only WM_NCDESTROY removes it, so the map's
  // shared pointer keeps each control alive for as long as its site window exists.
  static std::map<win::HWND, PActiveXControl> m;
  return m;
}

win::LRESULT SiteProc(win::HWND h, win::UINT msg, win::WPARAM w, win::LPARAM l) {
  switch (msg) {
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps;
      // EndPaint runs even when no control is mapped or no context was obtained, so the update
      // region is still validated and the window does not keep receiving WM_PAINT.
      gdi::HDC dc = win::BeginPaint(h, ps);
      const auto it = Sites().find(h);
      if (dc && it != Sites().end()) {
        win::RECT r;
        win::GetClientRect(h, r);
        it->second->Draw(dc, gdi::RECT{r.left, r.top, r.right, r.bottom});
      }
      win::EndPaint(h, ps);
      return 0;
    }
    case win::WM_ERASEBKGND: return 1;  // the control paints its whole area
    // Invalidating the whole client area makes the control draw itself again at its new size.
    case win::WM_SIZE: win::InvalidateRect(h, nullptr, false); return 0;
    case win::WM_NCDESTROY: {
      const auto it = Sites().find(h);
      if (it != Sites().end()) {
        // Clearing hSite before the entry goes means that anyone still holding the control finds
        // it unhosted, and its Invalidate no longer reaches the destroyed window.
        it->second->hSite = {};
        Sites().erase(it);
      }
      break;
    }
    default: break;
  }
  return win::DefWindowProc(h, msg, w, l);
}

void RegisterSiteClass() {
  win::WNDCLASS wc;
  // GetClassInfo succeeds once the class exists, so the class is registered only on the first
  // call.
  if (win::GetClassInfo(kActiveXWindowClass, wc)) return;
  wc = {};
  wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
  wc.lpfnWndProc = SiteProc;
  wc.lpszClassName = kActiveXWindowClass;
  win::RegisterClass(wc);
}

}  // namespace

void TActiveXControl::Invalidate() {
  if (hSite && win::IsWindow(hSite)) win::InvalidateRect(hSite, nullptr, false);
}

void RegisterControl(const std::string& progId, const std::string& clsid, std::function<PActiveXControl()> factory) {
  if (!factory) {
    RegisterClass(progId, clsid, nullptr);
    return;
  }
  // The factory is wrapped so that the class registry receives a plain dispatch object.
  RegisterClass(progId, clsid, [factory]() -> PDispatch { return factory(); });
}

win::HWND CreateActiveX(win::HWND hParent, const std::string& cProgId, int x, int y, int w, int h, int nId,
                        HRESULT& hr) {
  if (!win::IsWindow(hParent)) {
    hr = E_INVALIDARG;
    return {};
  }
  std::string clsid;
  hr = CLSIDFromProgID(cProgId, clsid);
  if (FAILED(hr)) return {};
  PDispatch obj;
  hr = CoCreateInstance(clsid, obj);
  if (FAILED(hr)) return {};
  // The cast yields null when the class makes a dispatch object that is not a TActiveXControl.
  PActiveXControl control = std::dynamic_pointer_cast<TActiveXControl>(obj);
  if (!control) {
    hr = DISP_E_UNKNOWNINTERFACE;
    return {};
  }
  RegisterSiteClass();
  const win::HWND site =
      win::CreateWindowEx(0, kActiveXWindowClass, "", win::WS_CHILD | win::WS_VISIBLE, x, y, w, h, hParent,
                          gdi::HandleFrom<win::HMENU>(static_cast<unsigned>(nId)), win::HINSTANCE{}, nullptr);
  if (!site) {
    hr = E_FAIL;
    return {};
  }
  // The site is recorded only after the window exists; a failed creation leaves the control
  // unhosted and unmapped.
  control->hSite = site;
  Sites()[site] = control;
  hr = S_OK;
  return site;
}

PActiveXControl ActiveXControl(win::HWND hActiveX) {
  const auto it = Sites().find(hActiveX);
  return it == Sites().end() ? nullptr : it->second;
}

PDispatch ActiveXDispatch(win::HWND hActiveX) { return ActiveXControl(hActiveX); }

bool SetActiveXLocation(win::HWND hActiveX, int x, int y, int w, int h) {
  if (!ActiveXControl(hActiveX)) return false;
  return win::MoveWindow(hActiveX, x, y, w, h, true);
}

}  // namespace kv::ole
