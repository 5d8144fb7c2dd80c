// The headless backend and the helpers tests use to drive it.
#include "platform/win/headless.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/win/internal.h"

namespace kv::win {

void HeadlessBackend::Wait(std::optional<std::uint32_t> deadline) {
  for (auto& script : scripts_)
    if (script()) return;
  if (deadline) {
    // The signed difference lets the clock cross the 32-bit wrap: with now_ 0xFFFFFFF0 and
    // deadline 0x10 the difference is 0x20, so the clock moves on. A deadline already passed
    // leaves the clock where it is, so it never runs backwards.
    if (static_cast<std::int32_t>(*deadline - now_) > 0) now_ = *deadline;
    return;
  }
  throw headless::Stalled("a message loop waits for input that no script or timer will send");
}

namespace {

std::unique_ptr<Backend>& Slot() {
  // The slot object is never deleted, so the backend it holds stays reachable even while other
  // statics are being destroyed.
  static std::unique_ptr<Backend>* slot = new std::unique_ptr<Backend>;
  return *slot;
}

// nullptr when the installed backend is not headless or derived from it, so the clock and script
// helpers below then do nothing.
HeadlessBackend* Headless() { return dynamic_cast<HeadlessBackend*>(&CurrentBackend()); }

}  // namespace

void SetBackend(std::unique_ptr<Backend> backend) { Slot() = std::move(backend); }

Backend& CurrentBackend() {
  auto& slot = Slot();
  // The first use without an installed backend creates a 1024x768 headless one.
  if (!slot) slot = std::make_unique<HeadlessBackend>(1024, 768);
  return *slot;
}

namespace headless {

void Install(int w, int h) { SetBackend(std::make_unique<HeadlessBackend>(w, h)); }

int RunUntilIdle(int limit) {
  int n = 0;
  MSG m;
  while (PeekMessage(m, 0, 0, 0, PM_REMOVE)) {
    // Pumping stops at the quit message, and anything queued after it stays queued.
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));  // kept for the loop that owns it
      break;
    }
    TranslateMessage(m);
    DispatchMessage(m);
    // The count is checked after dispatch, so with limit 100000 the throw comes on the 100001st
    // message.
    if (++n > limit) throw Stalled("messages keep coming: a window feeds itself");
  }
  return n;
}

void AdvanceTime(std::uint32_t ms) {
  if (auto* h = Headless()) h->Advance(ms);
}

void OnIdle(std::function<bool()> script) {
  if (auto* h = Headless()) h->AddIdleScript(std::move(script));
}

void ClearIdleScripts() {
  if (auto* h = Headless()) h->ClearIdleScripts();
}

void MouseMove(POINT p) { InjectMouseMove(p); }

// The pointer is moved first, so the button events land where the pointer already is.
void Click(POINT p, MouseButton b) {
  InjectMouseMove(p);
  InjectMouseButton(b, true, p);
  InjectMouseButton(b, false, p);
}

// Both clicks go to the same point, and the virtual clock does not move between them.
void DoubleClick(POINT p) {
  Click(p);
  Click(p);
}

// Converts the client point to screen coordinates, then clicks there.
void ClickWindow(HWND h, POINT c, MouseButton b) {
  ClientToScreen(h, c);
  Click(c, b);
}

void Wheel(int delta, POINT p) { InjectMouseWheel(delta, p); }

void PressKey(int vk) {
  InjectKey(vk, true);
  InjectKey(vk, false);
}

// The modifier stays down across both the down and the up of vk.
void PressKeyWith(int mod, int vk) {
  InjectKey(mod, true);
  PressKey(vk);
  InjectKey(mod, false);
}

namespace {
// The key (and whether Shift is needed) that types an ASCII character; vk 0 for none.
std::pair<int, bool> KeyFor(char c) {
  // A lowercase letter uses its uppercase code without Shift: 'a' (97) gives 65.
  if (c >= 'a' && c <= 'z') return {c - 32, false};
  if (c >= 'A' && c <= 'Z') return {c, true};
  if (c >= '0' && c <= '9') return {c, false};
  // Index i holds what Shift plus digit i types on a US layout, so ')' gives '0' with Shift.
  static const char shifted[] = ")!@#$%^&*(";
  for (int i = 0; i < 10; ++i)
    if (c == shifted[i]) return {'0' + i, true};
  struct P {
    char c;
    int vk;
    bool shift;
  } table[] = {{' ', VK_SPACE, false},       {'\r', VK_RETURN, false},     {'\n', VK_RETURN, false},
               {'\t', VK_TAB, false},        {';', VK_OEM_1, false},       {':', VK_OEM_1, true},
               {'=', VK_OEM_PLUS, false},    {'+', VK_OEM_PLUS, true},     {',', VK_OEM_COMMA, false},
               {'<', VK_OEM_COMMA, true},    {'-', VK_OEM_MINUS, false},   {'_', VK_OEM_MINUS, true},
               {'.', VK_OEM_PERIOD, false},  {'>', VK_OEM_PERIOD, true},   {'/', VK_OEM_2, false},
               {'?', VK_OEM_2, true},        {'`', VK_OEM_3, false},       {'~', VK_OEM_3, true},
               {'[', VK_OEM_4, false},       {'{', VK_OEM_4, true},        {'\\', VK_OEM_5, false},
               {'|', VK_OEM_5, true},        {']', VK_OEM_6, false},       {'}', VK_OEM_6, true},
               {'\'', VK_OEM_7, false},      {'"', VK_OEM_7, true}};
  for (const P& p : table)
    if (p.c == c) return {p.vk, p.shift};
  return {0, false};
}
}  // namespace

void TypeText(std::string_view text) {
  for (char c : text) {
    auto [vk, shift] = KeyFor(c);
    // Characters that KeyFor cannot map are skipped without notice.
    if (!vk) continue;
    if (shift) PressKeyWith(VK_SHIFT, vk);
    else PressKey(vk);
  }
}

void TypeChars(std::string_view cp949) {
  // Each byte is cast to unsigned first, so bytes of 0x80 and above arrive as 128 to 255, not as
  // negative values.
  for (char c : cp949) InjectChar(static_cast<unsigned char>(c));
}

gdi::Image WindowImage(HWND h) {
  using namespace detail;
  Window* w = Find(h);
  if (!w) return {};
  Window* top = Find(TopLevelOf(h));
  // The pixels are copied from the top-level window's surface, so a window whose top level has no
  // surface yields an empty image.
  if (!top || !top->surface) return {};
  POINT o = WindowOriginInTop(*w);
  int W = w->rect.Width(), H = w->rect.Height();
  // A negative width or height becomes 0.
  gdi::Image img(std::max(W, 0), std::max(H, 0));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (top->surface->Inside(o.x + x, o.y + y)) img.At(x, y) = top->surface->At(o.x + x, o.y + y);
  // The caret, inverted over its place, when it shows in this window or one inside it.
  CaretInfo c = GetCaretInfo();
  if (c.owner && c.visible && (c.owner == h || IsChild(h, c.owner))) {
    Window* cw = Find(c.owner);
    // The caret position is relative to the owner's client area. With client origin (10,30), caret
    // (5,2) and window origin (0,0), the caret lands at image pixel (15,32).
    POINT co = ClientOriginInTop(*cw);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        int ix = co.x + c.pos.x + x - o.x, iy = co.y + c.pos.y + y - o.y;
        // XOR with 0xFFFFFF inverts each RGB channel, and caret pixels outside the window are
        // dropped.
        if (img.Inside(ix, iy)) img.At(ix, iy) ^= 0xFFFFFF;
      }
  }
  return img;
}

gdi::Image ScreenImage() {
  using namespace detail;
  SIZE sz = CurrentBackend().ScreenSize();
  gdi::Image screen(sz.cx, sz.cy, false, gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_BACKGROUND)));
  const auto& tops = S().topLevels;
  // Windows are painted from the back of topLevels to its front, so entries nearer the front end
  // up on top.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window* w = Find(*it);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    gdi::Image img = WindowImage(*it);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (screen.Inside(w->rect.left + x, w->rect.top + y)) screen.At(w->rect.left + x, w->rect.top + y) = img.At(x, y);
  }
  return screen;
}

bool DumpPng(HWND h, const std::string& path) {
  gdi::Image img = h ? WindowImage(h) : ScreenImage();
  // An empty picture returns false and no file is written.
  if (img.width <= 0 || img.height <= 0) return false;
  return gdi::WritePng(img, path);
}

}  // namespace headless
}  // namespace kv::win
