// The X server's key repeat switched off (kept apart from the tests: the X headers' macros clash with the
// test framework's names). A heavily loaded machine may hold a synthetic key down long enough for the
// server to repeat it into whatever window has the focus next.
#include <X11/Xlib.h>

#include <string>

bool XKEYREPEATOFF(const std::string& cDisplay) {
  Display* d = XOpenDisplay(cDisplay.c_str());
  if (!d) return false;
  XAutoRepeatOff(d);
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}
