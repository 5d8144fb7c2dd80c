// Hosting controls in windows: a control is a dispatch object that also draws itself. A class of control is
// registered by ProgID like any automation class; CreateActiveX makes one inside a window (a child window
// of the class "KvAxWin" that fills the given place), and the control is then driven by name through its
// dispatch interface (ActiveXDispatch) and painted whenever its window is.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/ole/dispatch.h"
#include "platform/win/types.h"

namespace kv::ole {

class TActiveXControl : public TDispatchObject {
 public:
  // Draws the control into rc of hDC (its window's client area, or any other context asked of it).
  virtual void Draw(kv::gdi::HDC hDC, const kv::gdi::RECT& rc) = 0;
  // The window that hosts the control (0 while it is not hosted).
  kv::win::HWND hSite{};
  // Asks the hosting window to paint the control again.
  void Invalidate();

 protected:
  using TDispatchObject::TDispatchObject;
};
using PActiveXControl = std::shared_ptr<TActiveXControl>;

// The window class of the control sites.
inline constexpr const char* kActiveXWindowClass = "KvAxWin";

// Registers a class of control under a ProgID and class identifier (a null factory removes it).
void RegisterControl(const std::string& progId, const std::string& clsid, std::function<PActiveXControl()> factory);

// Creates the control of a ProgID (or "{CLSID}") in a new child window of hParent at (x, y) of size w x h
// with the control id nId. Answers the site window, or 0 with the reason in hr: CO_E_CLASSSTRING (unknown
// name), REGDB_E_CLASSNOTREG, CO_E_SERVER_EXEC_FAILURE, or DISP_E_UNKNOWNINTERFACE when
// the class is a server, not a control; E_INVALIDARG when hParent is no window.
kv::win::HWND CreateActiveX(kv::win::HWND hParent, const std::string& cProgId, int x, int y, int w, int h, int nId,
                            HRESULT& hr);
// The dispatch interface of the control hosted by a site window (null for any other window).
PDispatch ActiveXDispatch(kv::win::HWND hActiveX);
PActiveXControl ActiveXControl(kv::win::HWND hActiveX);
// Places the site window (and so the control) in its parent's client area.
bool SetActiveXLocation(kv::win::HWND hActiveX, int x, int y, int w, int h);

}  // namespace kv::ole
