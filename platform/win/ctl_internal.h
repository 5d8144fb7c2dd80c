// What the standard control procedures share: per-window state kept beside the window, parent notification,
// the font a control draws with, and the registration of one control class. Not for other folders.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/win/controls.h"
#include "platform/win/window.h"

namespace kv::win::ctl {

// Each control keeps its state here from WM_NCCREATE to WM_NCDESTROY. Handles are never reused, so a lookup
// after destruction finds nothing and the procedure answers 0.
template <class T>
class StateTable {
 public:
  T* Find(HWND h) {
    auto it = states_.find(h);
    return it == states_.end() ? nullptr : it->second.get();
  }
  T& Make(HWND h) {
    auto& p = states_[h];
    p = std::make_unique<T>();
    return *p;
  }
  void Drop(HWND h) { states_.erase(h); }
  // The lifetime messages a control procedure starts with: WM_NCCREATE makes the state, WM_NCDESTROY drops
  // it, and a window without state gets the default answer. Answers the result when the message ends here;
  // otherwise nothing, with `state` the window's own.
  std::optional<LRESULT> Lifetime(HWND h, UINT msg, WPARAM w, LPARAM l, T*& state) {
    state = Find(h);
    if (msg == WM_NCCREATE) {
      state = &Make(h);
      return DefWindowProc(h, msg, w, l);
    }
    if (msg == WM_NCDESTROY) {
      Drop(h);
      state = nullptr;
      return 0;
    }
    if (!state) return DefWindowProc(h, msg, w, l);
    return std::nullopt;
  }

 private:
  std::map<HWND, std::unique_ptr<T>> states_;
};

inline DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)); }

// A control whose notices go elsewhere than its parent (a combo box's drop-down list, a popup whose owner
// is the top-level window) names the receiver in this property.
constexpr const char* kNotifyProp = "KvNotify";
inline HWND NotifyTarget(HWND h) {
  if (UINT_PTR t = GetProp(h, kNotifyProp)) return HandleFrom<HWND>(t);
  return GetParent(h);
}

// WM_COMMAND(id, code, h) to the parent (the owner of a popup).
inline void NotifyParent(HWND h, UINT code) {
  HWND parent = NotifyTarget(h);
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), static_cast<int>(code)), ToLParam(h));
}

// The font set by WM_SETFONT, else the stock GUI font.
inline gdi::HFONT FontOr(gdi::HFONT f) {
  return f ? f : static_cast<gdi::HFONT>(gdi::GetStockObject(gdi::DEFAULT_GUI_FONT));
}

// Asks the parent for the colours and brush of a control (WM_CTLCOLOR*); the default procedure answers
// the system's, also when the parent answers no brush (a combo box's dropped list would stay unpainted).
inline gdi::HBRUSH ControlColors(HWND h, HDC dc, UINT ctlColorMsg) {
  HWND parent = GetParent(h);
  LRESULT b = parent ? SendMessage(parent, ctlColorMsg, ToWParam(dc), ToLParam(h)) : 0;
  if (!b) b = DefWindowProc(parent ? parent : h, ctlColorMsg, ToWParam(dc), ToLParam(h));
  return HandleFrom<gdi::HBRUSH>(b);
}

// Registers one class when it is missing.
inline void RegisterOne(const char* name, WNDPROC proc, UINT style, gdi::HBRUSH background, HCURSOR cursor = 0) {
  WNDCLASS probe;
  if (GetClassInfo(name, probe)) return;
  WNDCLASS wc;
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.hbrBackground = background;
  wc.hCursor = cursor;
  wc.lpszClassName = name;
  RegisterClass(wc);
}

// The range of a window's own bar (SB_HORZ or SB_VERT). An empty range hides the bar and gives its room to
// the client area, as SetScrollRange does; with keepWhenEmpty it stays, without thumb and with grey arrows
// (Windows' "disable no scroll", which edit controls use).
bool SetWindowBarRange(HWND h, int bar, int minPos, int maxPos, bool redraw, bool keepWhenEmpty);

void RegisterButton();
void RegisterEdit();
void RegisterStatic();
void RegisterListBox();
void RegisterComboBox();
void RegisterScrollBar();
void RegisterProgress();
void RegisterToolTip();

}  // namespace kv::win::ctl
