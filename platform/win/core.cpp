// Window classes, window records and the tree: creation and destruction, window longs and properties,
// geometry, show and enable.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/win/internal.h"
#include "platform/sys/cp949.h"

namespace kv::win {
namespace detail {

// Returns the one State that every function in this file shares. It is built on the first call, so
// it already exists when any other static first asks for it.
State& S() {
  static State* s = new State;  // never destroyed: windows may go away from static destructors elsewhere
  return *s;
}

// The pointer points into the record held by the map and is only good while that record stays
// there. Any SendMessage can run a handler that destroys the window, which is why callers here
// call Find again after each send instead of keeping the old pointer.
Window* Find(HWND h) {
  if (!h) return nullptr;
  auto& ws = S().windows;
  auto it = ws.find(h);
  return it == ws.end() ? nullptr : it->second.get();
}

// Shares ownership of the record, so the Window object outlives its removal from the map for as
// long as the returned pointer lives. Returns null for 0 or an unknown handle.
std::shared_ptr<Window> Hold(HWND h) {
  if (!h) return nullptr;
  auto& ws = S().windows;
  auto it = ws.find(h);
  return it == ws.end() ? nullptr : it->second;
}

// Walks parent links upward. If h is unknown, or some ancestor's handle is no longer in the map,
// the walk ends on null and the result is 0.
HWND TopLevelOf(HWND h) {
  Window* w = Find(h);
  while (w && w->parent) w = Find(w->parent);
  return w ? w->hwnd : 0;
}

// Sums each level's rect offset plus the parent's client offset, and stops below the top-level
// window, whose own screen position is not added. For example, a child at rect.left 10 in a
// top-level whose client area starts 4 pixels in gives x = 14, relative to the top-level's window
// rect.
POINT WindowOriginInTop(const Window& w) {
  POINT p{0, 0};
  const Window* cur = &w;
  while (cur->parent) {
    const Window* par = Find(cur->parent);
    if (!par) break;
    p.x += cur->rect.left + par->client.left;
    p.y += cur->rect.top + par->client.top;
    cur = par;
  }
  return p;
}

POINT ClientOriginInTop(const Window& w) {
  POINT p = WindowOriginInTop(w);
  return {p.x + w.client.left, p.y + w.client.top};
}

// Top-level rects are held in screen coordinates, so adding the top-level's rect moves the point
// onto the screen. If the top-level cannot be found, the result stays relative to it.
POINT ClientOriginOnScreen(const Window& w) {
  POINT p = ClientOriginInTop(w);
  Window* top = Find(TopLevelOf(w.hwnd));
  if (top) {
    p.x += top->rect.left;
    p.y += top->rect.top;
  }
  return p;
}

namespace {

RECT WindowRectInTop(const Window& w) {
  POINT o = WindowOriginInTop(w);
  return RECT{o.x, o.y, o.x + w.rect.Width(), o.y + w.rect.Height()};
}

// Checks the window's own flag only. IsWindowVisible also checks every ancestor.
bool SelfVisible(const Window& w) { return w.style & WS_VISIBLE; }

}  // namespace

// The result is in the top-level's coordinates. With clientOnly set, the start is the client area
// instead of the whole window rect.
gdi::Region VisibleRegion(const Window& w, bool clientOnly) {
  RECT own = WindowRectInTop(w);
  if (clientOnly) {
    POINT c = ClientOriginInTop(w);
    own = RECT{c.x, c.y, c.x + w.client.Width(), c.y + w.client.Height()};
  }
  gdi::Region r(own);
  // The window's own flag and every ancestor's flag must be set, or the region is empty.
  if (!IsWindowVisible(w.hwnd)) return gdi::Region{};
  // Within every ancestor's client area, and clear of the siblings above where the styles ask it.
  const Window* cur = &w;
  while (cur->parent) {
    const Window* par = Find(cur->parent);
    if (!par) break;
    POINT pc = ClientOriginInTop(*par);
    r.Intersect(RECT{pc.x, pc.y, pc.x + par->client.Width(), pc.y + par->client.Height()});
    // Earlier entries in the children list are higher in the z-order, so only the siblings before
    // this window can cover it.
    if (cur->style & WS_CLIPSIBLINGS) {
      for (HWND sib : par->children) {
        if (sib == cur->hwnd) break;  // the rest lie below
        const Window* s = Find(sib);
        if (s && SelfVisible(*s)) r.Subtract(WindowRectInTop(*s));
      }
    }
    cur = par;
  }
  // Every visible child is cut out, whatever its place in the z-order. Only the child's own flag
  // needs checking here, because w itself has already been found visible.
  if (w.style & WS_CLIPCHILDREN)
    for (HWND ch : w.children)
      if (const Window* c = Find(ch); c && SelfVisible(*c)) r.Subtract(WindowRectInTop(*c));
  return r;
}

void TopChanged(HWND h) {
  // Does nothing when h, or one of its ancestors, cannot be found.
  if (HWND top = TopLevelOf(h)) CurrentBackend().TopLevelChanged(top);
}

void ResizeSurface(Window& w) {
  // Only top-level windows hold a surface.
  if (w.parent) return;
  // A window far larger than any screen keeps an image of at most 8192 x 8192 pixels.
  constexpr int kMaxSide = 8192;
  // Each side is kept between 1 and 8192. A 0 x 0 window gets a 1 x 1 image, and a 10000 x 300
  // window gets 8192 x 300.
  int cw = std::clamp(w.rect.Width(), 1, kMaxSide), ch = std::clamp(w.rect.Height(), 1, kMaxSide);
  // When the size is unchanged, the image and its pixels are kept as they are.
  if (w.surface && w.surface->width == cw && w.surface->height == ch) return;
  auto img = std::make_shared<gdi::Image>(cw, ch, false, gdi::ToPixel(gdi::GetSysColor(gdi::COLOR_BTNFACE)));
  // The overlapping top-left part is copied, so the old content stays until a repaint. Any newly
  // added area starts in the button-face colour.
  if (w.surface)
    for (int y = 0; y < std::min(ch, w.surface->height); ++y)
      for (int x = 0; x < std::min(cw, w.surface->width); ++x) img->At(x, y) = w.surface->At(x, y);
  w.surface = std::move(img);
}

RECT ComputeClientRect(Window& w) {
  // Starts with the whole window in its own coordinates. The WM_NCCALCSIZE handler shrinks the
  // rect to the client area.
  RECT r{0, 0, w.rect.Width(), w.rect.Height()};
  SendMessage(w.hwnd, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
  // The handler may have destroyed the window, so the record is looked up again. A rect of
  // negative width or height is stored with zero size. The rect is returned even when no record is
  // left to store it in.
  if (Window* again = Find(w.hwnd)) {
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    again->client = r;
  }
  return r;
}

// area is in the parent's client coordinates, the same space as its children's rects.
void InvalidateExposed(HWND parent, const RECT& area) {
  Window* p = Find(parent);
  if (!p) return;
  InvalidateRect(parent, &area, true);
  // The children under the area show again too, whatever the parent's clipping style.
  for (HWND ch : p->children) {
    Window* c = Find(ch);
    if (!c || !SelfVisible(*c)) continue;
    RECT i = gdi::Intersect(area, c->rect);
    if (i.Empty()) continue;
    c->frameDirty = true;
    // Moves the overlap into the child's client coordinates, which can give negative values over
    // the child's frame. For example, area {0,0,50,50} and a child at {20,20,...} with a client
    // offset of 2 give {-2,-2,28,28}.
    RECT inChild = gdi::Offset(i, -c->rect.left - c->client.left, -c->rect.top - c->client.top);
    InvalidateExposed(ch, inChild);
  }
}

}  // namespace detail

using namespace detail;

// ---- classes ----

ATOM RegisterClass(const WNDCLASS& wc) {
  // A null or empty name, or one already registered, returns 0.
  if (!wc.lpszClassName || !*wc.lpszClassName) return 0;
  // Keys are folded with UpperLatin, so names that differ only in Latin letter case are the same
  // class.
  std::string key = kv::sys::UpperLatin(wc.lpszClassName);
  auto& cls = S().classes;
  if (cls.count(key)) return 0;
  auto c = std::make_shared<WndClass>();
  c->wc = wc;
  // The original spelling is kept for GetClassName and GetClassInfo. The copied wc still holds the
  // caller's name pointers.
  c->name = wc.lpszClassName;
  c->menuName = wc.lpszMenuName ? wc.lpszMenuName : "";
  cls.emplace(key, c);
  // Atoms count up from 0xC000 across all successful registrations. The counter is not reset when
  // classes are cleared, and the atom is not stored: every lookup in this file goes by name.
  static ATOM nextAtom = 0xC000;
  return nextAtom++;
}

bool UnregisterClass(std::string_view name) {
  auto& cls = S().classes;
  auto it = cls.find(kv::sys::UpperLatin(name));
  if (it == cls.end()) return false;
  // Compares class records, so a window that is still in the map during its destruction also keeps
  // the class registered.
  for (auto& [h, w] : S().windows)
    if (w->cls == it->second) return false;  // still in use
  cls.erase(it);
  return true;
}

bool GetClassInfo(std::string_view name, WNDCLASS& out) {
  auto& cls = S().classes;
  auto it = cls.find(kv::sys::UpperLatin(name));
  if (it == cls.end()) return false;
  out = it->second->wc;
  // The name pointers point into the class record and stay valid only while the class stays
  // registered. An empty menu name comes back as null.
  out.lpszClassName = it->second->name.c_str();
  out.lpszMenuName = it->second->menuName.empty() ? nullptr : it->second->menuName.c_str();
  return true;
}

std::string GetClassName(HWND h) {
  Window* w = Find(h);
  return w ? w->cls->name : std::string();
}

// Reads the class's copy of WNDCLASS. An unknown window or index gives 0.
LONG_PTR GetClassLongPtr(HWND h, int index) {
  Window* w = Find(h);
  if (!w) return 0;
  const WNDCLASS& wc = w->cls->wc;
  switch (index) {
    case GCLP_HBRBACKGROUND: return ToLParam(wc.hbrBackground);
    case GCLP_HCURSOR: return ToLParam(wc.hCursor);
    case GCLP_HICON: return ToLParam(wc.hIcon);
    case GCLP_WNDPROC: return reinterpret_cast<LONG_PTR>(wc.lpfnWndProc);
    case GCL_STYLE: return wc.style;
    default: return 0;
  }
}

// ---- creation and destruction ----

HWND CreateWindowEx(DWORD exStyle, std::string_view className, std::string_view windowName, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param) {
  State& s = S();
  // Looks up the class the same case-insensitive way RegisterClass stores it.
  auto cit = s.classes.find(kv::sys::UpperLatin(className));
  if (cit == s.classes.end()) return 0;
  bool child = style & WS_CHILD;
  // A child needs an existing parent. For a top-level window, any non-zero parent must also exist,
  // because it becomes the owner.
  if (child && !Find(parent)) return 0;
  if (parent && !Find(parent)) return 0;
  SIZE screen = CurrentBackend().ScreenSize();
  // A default x replaces y as well, ignoring the y passed in. Children start at 0,0 and top-level
  // windows at 32,32.
  if (x == CW_USEDEFAULT) x = y = child ? 0 : 32;
  if (width == CW_USEDEFAULT) {
    // Default size is zero for a child and three quarters of the screen for a top-level window. A
    // 1024 x 768 screen gives 768 x 576.
    width = child ? 0 : screen.cx * 3 / 4;
    height = child ? 0 : screen.cy * 3 / 4;
  }
  auto w = std::make_shared<Window>();
  // Handles come from a counter that grows by 2 per window. Nothing in this file moves the counter
  // back.
  w->hwnd = HandleFrom<HWND>(s.nextHandle);
  s.nextHandle += 2;
  w->cls = cit->second;
  w->style = style & ~WS_VISIBLE;  // shown below, after creation
  w->exStyle = exStyle;
  // Negative sizes become 0, and the unclamped x and y are kept.
  w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  // restore is the rect that ShowWindow goes back to when leaving the minimized or maximized
  // state.
  w->restore = w->rect;
  w->proc = w->cls->wc.lpfnWndProc;
  w->instance = instance;
  // Extra bytes are rounded up to 8-byte slots, and a negative count counts as 0. For example,
  // cbWndExtra 12 gives 2 slots, read at byte offsets 0 and 8.
  w->extra.assign((std::max(0, w->cls->wc.cbWndExtra) + 7) / 8, 0);
  if (child) {
    w->parent = parent;
    w->id = menuOrId.Number();  // a child's menu argument is its id
  } else {
    // The owner is always the top-level window of the handle given, never a child.
    w->owner = parent ? TopLevelOf(parent) : 0;
    w->menu = menuOrId;
  }
  HWND h = w->hwnd;
  // The record is in the map before the first message, so handlers of WM_NCCREATE can already use
  // handle-based calls.
  s.windows.emplace(h, w);
  // New children go to the bottom of their siblings (so creation order is tab order), top-level windows to
  // the top.
  if (child) Find(parent)->children.push_back(h);
  else s.topLevels.insert(s.topLevels.begin(), h);
  // Does nothing for a child.
  ResizeSurface(*w);

  // The copies give lpszName and lpszClass NUL-terminated storage that lives through every send
  // below, which a string_view alone does not promise.
  std::string name(windowName), cname(className);
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menuOrId;
  cs.hwndParent = parent;
  cs.cx = w->rect.Width();
  cs.cy = w->rect.Height();
  cs.x = x;
  cs.y = y;
  cs.style = style;
  cs.lpszName = name.c_str();
  cs.lpszClass = cname.c_str();
  cs.dwExStyle = exStyle;
  // A zero from WM_NCCREATE aborts creation through the full DestroyWindow teardown.
  if (!SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(h);
    return 0;
  }
  if (!Find(h)) return 0;
  // The client rect is set before WM_CREATE, so the create handler sees its real client size.
  ComputeClientRect(*Find(h));
  // Either a result of -1 or a window destroyed by its own handler fails creation.
  if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || !Find(h)) {
    DestroyWindow(h);
    return 0;
  }
  Window* cw = Find(h);
  if (!cw) return 0;
  SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cw->client.Width(), cw->client.Height()));
  if ((cw = Find(h)) == nullptr) return 0;
  // The point sent is the client-area origin in the parent's client coordinates, or on the screen
  // for a top-level window.
  SendMessage(h, WM_MOVE, 0, MAKELPARAM(cw->rect.left + cw->client.left, cw->rect.top + cw->client.top));
  if ((cw = Find(h)) == nullptr) return 0;
  if (child && !(exStyle & WS_EX_NOPARENTNOTIFY))
    SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<int>(cw->id)), ToLParam(h));
  if (!Find(h)) return 0;
  // WS_VISIBLE was removed from the stored style above, so the show happens here and sends the
  // usual show messages. WS_MAXIMIZE takes priority over WS_MINIMIZE.
  if (style & WS_VISIBLE) {
    int cmd = (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
    ShowWindow(h, cmd);
  }
  TopChanged(h);
  // A window destroyed while being shown makes creation return 0.
  return Find(h) ? h : 0;
}

namespace {

// Depth-first: the parent hears WM_DESTROY before its children.
void SendDestroy(HWND h) {
  if (!Find(h)) return;
  SendMessage(h, WM_DESTROY);
  Window* w = Find(h);
  if (!w) return;
  // The children list is copied because handlers may change it. Each child is marked as destroying
  // first, so a DestroyWindow call on it from a handler returns false instead of starting a second
  // teardown.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids)
    if (Window* cw = Find(c); cw && !cw->destroying) {
      cw->destroying = true;
      SendDestroy(c);
    }
}

// Runs in the opposite order to SendDestroy: every child gets WM_NCDESTROY and is unlinked before
// its parent.
void SendNcDestroyAndUnlink(HWND h) {
  Window* w = Find(h);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) SendNcDestroyAndUnlink(c);
  std::shared_ptr<Window> keep = Hold(h);  // alive until this frame ends, whatever handlers do
  SendMessage(h, WM_NCDESTROY);
  DropWindowState(h);
  State& s = S();
  // The record has already been dropped from its state, so the parent is read through keep.
  if (Window* par = Find(keep->parent)) std::erase(par->children, h);
  std::erase(s.topLevels, h);
  s.windows.erase(h);
}

}  // namespace

bool DestroyWindow(HWND h) {
  Window* w = Find(h);
  // A second call on a window already being destroyed returns false, which stops recursion through
  // handlers.
  if (!w || w->destroying) return false;
  w->destroying = true;
  std::shared_ptr<Window> keep = Hold(h);
  State& s = S();
  // Owned windows go first.
  std::vector<HWND> owned;
  // Only top-level windows carry an owner, so only that list is searched. Each owned window goes
  // through the same call and so takes its own owned windows with it.
  for (HWND t : s.topLevels)
    if (Window* o = Find(t); o && o->owner == h) owned.push_back(t);
  for (HWND o : owned) DestroyWindow(o);

  // Visibility, rect and parent are read before unlinking, because afterwards the parent has to be
  // repainted over the old area.
  bool wasVisible = IsWindowVisible(h);
  RECT where = keep->rect;
  HWND parent = keep->parent;
  if (parent && !(keep->exStyle & WS_EX_NOPARENTNOTIFY))
    SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<int>(keep->id)), ToLParam(h));
  // The focus leaves for the parent, the capture is released.
  if (s.focus && (s.focus == h || IsChild(h, s.focus))) SetFocus(parent);
  if (s.capture && (s.capture == h || IsChild(h, s.capture))) ReleaseCapture();
  // Whether the window was the active one is read before it is unlinked: unlinking forgets it as active,
  // and the program would be left with no active window (a dialog opened next would find no owner).
  const bool wasActive = s.active == h;
  SendDestroy(h);
  SendNcDestroyAndUnlink(h);
  // If a handler has already made another window active, it stays active. Otherwise the first
  // visible, enabled top-level window in z-order is activated.
  if (wasActive && (s.active == h || !s.active)) {
    s.active = 0;
    for (HWND t : s.topLevels)
      if (Window* o = Find(t); o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) {
        SetActiveWindow(t);
        break;
      }
  }
  // Repaints what the window covered, including the siblings under it.
  if (wasVisible && parent) InvalidateExposed(parent, where);
  // A top-level window's backend is told using the destroyed handle itself.
  if (!parent) CurrentBackend().TopLevelChanged(h);
  return true;
}

bool IsWindow(HWND h) { return Find(h) != nullptr; }

bool IsWindowVisible(HWND h) {
  Window* w = Find(h);
  if (!w) return false;
  // An ancestor missing from the map ends the walk as if it were visible.
  for (; w; w = Find(w->parent))
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

bool IsWindowEnabled(HWND h) {
  Window* w = Find(h);
  return w && !(w->style & WS_DISABLED);
}

bool IsIconic(HWND h) {
  Window* w = Find(h);
  return w && w->iconic;
}

bool IsZoomed(HWND h) {
  Window* w = Find(h);
  return w && w->zoomed;
}

// True only for a proper descendant: h is never its own child, and a zero parent never matches.
bool IsChild(HWND parent, HWND h) {
  Window* w = Find(h);
  if (!w || !parent) return false;
  for (w = Find(w->parent); w; w = Find(w->parent))
    if (w->hwnd == parent) return true;
  return false;
}

HWND GetParent(HWND h) {
  Window* w = Find(h);
  if (!w) return 0;
  // A top-level window answers with its owner.
  return w->parent ? w->parent : w->owner;
}

HWND SetParent(HWND h, HWND parent) {
  Window* w = Find(h);
  // Refuses to make h its own parent or a child of its own descendant, since either would make a
  // cycle in the tree.
  if (!w || (parent && !Find(parent)) || parent == h || IsChild(h, parent)) return 0;
  HWND old = w->parent;
  bool visible = IsWindowVisible(h);
  RECT where = w->rect;
  if (old) {
    std::erase(Find(old)->children, h);
    // The old parent is repainted where the window was, while it is still listed as that parent's
    // child.
    if (visible) InvalidateExposed(old, where);
  } else {
    std::erase(S().topLevels, h);
  }
  w->parent = parent;
  if (parent) {
    // A reparented window goes to the top of its new siblings, whereas CreateWindowEx appends new
    // children at the bottom. Its rect is kept unchanged and is now read in the new parent's
    // client coordinates.
    Find(parent)->children.insert(Find(parent)->children.begin(), h);
    w->style = (w->style & ~WS_POPUP) | WS_CHILD;
    // Only top-level windows keep a surface, as in ResizeSurface.
    w->surface.reset();
  } else {
    S().topLevels.insert(S().topLevels.begin(), h);
    w->style &= ~WS_CHILD;
    ResizeSurface(*w);
  }
  InvalidateRect(h, nullptr, true);
  w->frameDirty = true;
  // Returns 0 when the window was top-level, the same value a refusal gives.
  return old;
}

namespace {
// Null when the parent record cannot be found. A top-level window's siblings are the top-level
// list.
const std::vector<HWND>* Siblings(const Window& w) {
  if (w.parent) {
    Window* p = Find(w.parent);
    return p ? &p->children : nullptr;
  }
  return &S().topLevels;
}
}  // namespace

HWND GetWindow(HWND h, UINT cmd) {
  Window* w = Find(h);
  if (!w) return 0;
  // The front of a list is the top of the z-order, so GW_CHILD gives the topmost child and
  // GW_HWNDNEXT moves downward.
  if (cmd == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  const std::vector<HWND>* sib = Siblings(*w);
  if (!sib || sib->empty()) return 0;
  auto it = std::find(sib->begin(), sib->end(), h);
  switch (cmd) {
    case GW_HWNDFIRST: return sib->front();
    case GW_HWNDLAST: return sib->back();
    case GW_HWNDNEXT: return (it == sib->end() || it + 1 == sib->end()) ? 0 : *(it + 1);
    case GW_HWNDPREV: return (it == sib->end() || it == sib->begin()) ? 0 : *(it - 1);
    default: return 0;
  }
}

HWND GetTopWindow(HWND h) {
  // A zero handle gives the topmost top-level window.
  if (!h) return S().topLevels.empty() ? 0 : S().topLevels.front();
  return GetWindow(h, GW_CHILD);
}

HWND GetAncestorTopLevel(HWND h) { return TopLevelOf(h); }

HWND GetDlgItem(HWND parent, int id) {
  Window* p = Find(parent);
  if (!p) return 0;
  // Searches direct children only and returns the first match in z-order. Ids are compared after a
  // cast to int.
  for (HWND c : p->children)
    if (Window* w = Find(c); w && static_cast<int>(w->id) == id) return c;
  return 0;
}

int GetDlgCtrlID(HWND h) {
  Window* w = Find(h);
  return w ? static_cast<int>(w->id) : 0;
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, bool previous) {
  Window* d = Find(dlg);
  if (!d || d->children.empty()) return 0;
  // Searching a reversed copy makes the same forward walk find the previous item.
  std::vector<HWND> order = d->children;
  if (previous) std::reverse(order.begin(), order.end());
  auto start = std::find(order.begin(), order.end(), ctl);
  std::size_t n = order.size();
  // The search starts just after ctl and wraps around, so ctl itself is tested last. With children
  // A, B, C and ctl B, the order is C, A, B. If ctl is not a child, the search starts at the first
  // child.
  std::size_t first = start == order.end() ? 0 : static_cast<std::size_t>(start - order.begin()) + 1;
  for (std::size_t k = 0; k < n; ++k) {
    HWND c = order[(first + k) % n];
    Window* w = Find(c);
    // Only the child's own flags count, not its ancestors'.
    if (w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) return c;
  }
  // When no child qualifies, ctl is returned unchanged.
  return ctl;
}

LONG_PTR GetWindowLongPtr(HWND h, int index) {
  Window* w = Find(h);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return static_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return ToLParam(GetParent(h));
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default:
      // Any other index is a byte offset into the extra slots and must be a non-negative multiple
      // of 8 inside them. Index 8 reads slot 1, while index 4 or an offset past the end gives 0.
      if (index >= 0 && index % 8 == 0 && static_cast<std::size_t>(index / 8) < w->extra.size()) return w->extra[index / 8];
      return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND h, int index, LONG_PTR v) {
  Window* w = Find(h);
  if (!w) return 0;
  // The old value is read first so it can be returned. An index that cannot be written returns 0
  // and changes nothing.
  LONG_PTR old = GetWindowLongPtr(h, index);
  switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(v); break;
    case GWLP_HINSTANCE: w->instance = static_cast<HINSTANCE>(v); break;
    case GWLP_ID: w->id = static_cast<UINT_PTR>(v); break;
    case GWLP_USERDATA: w->userData = v; break;
    case GWLP_HWNDPARENT:
      // Only a top-level window takes a new owner, and the handle is stored as given, without the
      // top-level lookup that CreateWindowEx does.
      if (!w->parent) w->owner = HandleFrom<HWND>(v);
      break;
    case GWL_STYLE: {
      // Visibility and enabling have their own calls, as on Windows a style change alone moves nothing.
      w->style = static_cast<DWORD>(v);
      break;
    }
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(v); break;
    default:
      if (index >= 0 && index % 8 == 0 && static_cast<std::size_t>(index / 8) < w->extra.size()) w->extra[index / 8] = v;
      else return 0;
  }
  return old;
}

WNDPROC GetWindowProc(HWND h) {
  Window* w = Find(h);
  return w ? w->proc : nullptr;
}

WNDPROC SetWindowProc(HWND h, WNDPROC proc) {
  Window* w = Find(h);
  if (!w) return nullptr;
  WNDPROC old = w->proc;
  w->proc = proc;
  return old;
}

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc || !Find(h)) return 0;
  // Keeps the record alive for the whole call, even if the procedure destroys the window.
  std::shared_ptr<Window> keep = Hold(h);
  return proc(h, msg, wp, lp);
}

bool SetProp(HWND h, std::string_view name, UINT_PTR value) {
  Window* w = Find(h);
  if (!w) return false;
  // Property names are folded like class names, so names that differ only in Latin letter case
  // share one entry.
  w->props[kv::sys::UpperLatin(name)] = value;
  return true;
}

UINT_PTR GetProp(HWND h, std::string_view name) {
  Window* w = Find(h);
  if (!w) return 0;
  auto it = w->props.find(kv::sys::UpperLatin(name));
  // A missing property and a stored 0 both read as 0.
  return it == w->props.end() ? 0 : it->second;
}

UINT_PTR RemoveProp(HWND h, std::string_view name) {
  Window* w = Find(h);
  if (!w) return 0;
  auto it = w->props.find(kv::sys::UpperLatin(name));
  if (it == w->props.end()) return 0;
  UINT_PTR v = it->second;
  w->props.erase(it);
  return v;
}

bool SetWindowText(HWND h, std::string_view text) {
  std::string copy(text);
  // Returns true only if the window exists and the WM_SETTEXT handler returns non-zero.
  return Find(h) && SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str()));
}

std::string GetWindowText(HWND h) {
  int n = GetWindowTextLength(h);
  if (n <= 0) return {};
  // One extra byte leaves room for the terminator the handler writes.
  std::string buf(static_cast<std::size_t>(n) + 1, '\0');
  LRESULT got = SendMessage(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
  // The result is clamped to 0..n, so a handler that reports more than the length asked for cannot
  // make the string longer. Resizing also drops the terminator.
  buf.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, n)));
  return buf;
}

int GetWindowTextLength(HWND h) { return Find(h) ? static_cast<int>(SendMessage(h, WM_GETTEXTLENGTH)) : 0; }

// ---- geometry ----

bool GetWindowRect(HWND h, RECT& out) {
  Window* w = Find(h);
  if (!w) return false;
  // A top-level rect is already in screen coordinates. A child's rect is moved by its parent's
  // client origin on the screen.
  if (!w->parent) {
    out = w->rect;
    return true;
  }
  Window* p = Find(w->parent);
  POINT o = ClientOriginOnScreen(*p);
  out = gdi::Offset(w->rect, o.x, o.y);
  return true;
}

bool GetClientRect(HWND h, RECT& out) {
  Window* w = Find(h);
  if (!w) return false;
  // The client rect always starts at 0,0, whatever frame lies around it.
  out = RECT{0, 0, w->client.Width(), w->client.Height()};
  return true;
}

bool ClientToScreen(HWND h, POINT& p) {
  Window* w = Find(h);
  if (!w) return false;
  POINT o = ClientOriginOnScreen(*w);
  p.x += o.x;
  p.y += o.y;
  return true;
}

bool ScreenToClient(HWND h, POINT& p) {
  Window* w = Find(h);
  if (!w) return false;
  POINT o = ClientOriginOnScreen(*w);
  p.x -= o.x;
  p.y -= o.y;
  return true;
}

int MapWindowPoints(HWND from, HWND to, POINT* pts, int n) {
  POINT a{0, 0}, b{0, 0};
  // A zero handle stands for the screen, whose origin is 0,0.
  if (from && !ClientToScreen(from, a)) return 0;
  if (to && !ClientToScreen(to, b)) return 0;
  int dx = a.x - b.x, dy = a.y - b.y;
  for (int i = 0; i < n; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  // Packs dx into the low 16 bits and dy into the high 16 bits. dx = -1 and dy = 2 give
  // 0x0002FFFF. A failure also returns 0, which is the same as a zero offset.
  return static_cast<int>(static_cast<std::uint16_t>(dx) | (static_cast<std::uint16_t>(dy) << 16));
}

bool SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(h);
  if (!w) return false;
  // Keeps w valid through the sends below.
  std::shared_ptr<Window> keep = Hold(h);
  WINDOWPOS wp{h, after, x, y, std::max(0, cx), std::max(0, cy), flags};
  if (flags & SWP_NOMOVE) wp.x = w->rect.left, wp.y = w->rect.top;
  if (flags & SWP_NOSIZE) wp.cx = w->rect.Width(), wp.cy = w->rect.Height();
  // The handler may rewrite wp, and the final rect is taken from wp afterwards.
  SendMessage(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if (!Find(h)) return false;
  RECT old = w->rect;
  RECT now{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  bool moved = now.left != old.left || now.top != old.top;
  bool sized = now.Width() != old.Width() || now.Height() != old.Height();
  bool visible = IsWindowVisible(h);
  w->rect = now;
  // HWND_BOTTOM appends the window. HWND_TOP, or an after handle that is not a sibling, puts it at
  // the front. Otherwise it goes just below after.
  if (!(flags & SWP_NOZORDER)) {
    if (auto* sib = const_cast<std::vector<HWND>*>(Siblings(*w))) {
      std::erase(*sib, h);
      if (after == HWND_BOTTOM) sib->push_back(h);
      else if (after == HWND_TOP || std::find(sib->begin(), sib->end(), after) == sib->end()) sib->insert(sib->begin(), h);
      else sib->insert(std::find(sib->begin(), sib->end(), after) + 1, h);
    }
  }
  const RECT oldClient = w->client;
  // The client rect and surface are recomputed only when the size changes or the frame is flagged
  // as changed.
  if (sized || (flags & SWP_FRAMECHANGED)) {
    ComputeClientRect(*w);
    if (!Find(h)) return false;
    ResizeSurface(*w);
  }
  // A new frame (a menu bar, a scroll bar shown or hidden) can change the client area of a window whose
  // size stays: it hears WM_SIZE all the same.
  const bool clientSized = w->client.Width() != oldClient.Width() || w->client.Height() != oldClient.Height();
  if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  if (!(flags & SWP_NOREDRAW)) {
    // Uses the rect before the move, so the parent and the siblings under it repaint what was
    // uncovered.
    if (w->parent && visible && (moved || sized || (flags & SWP_HIDEWINDOW))) InvalidateExposed(w->parent, old);
    if (IsWindowVisible(h) && (moved || sized || (flags & (SWP_FRAMECHANGED | SWP_SHOWWINDOW)) || !(flags & SWP_NOZORDER))) {
      w->frameDirty = true;
      InvalidateRect(h, nullptr, true);
      // Each child's area is passed in this window's client coordinates, which invalidates that
      // child's subtree as well.
      for (HWND c : w->children) InvalidateExposed(h, Find(c) ? Find(c)->rect : RECT{});
    }
  }
  // WM_WINDOWPOSCHANGED is sent only when something changed. Its flags add NOMOVE, NOSIZE and
  // NOCLIENTSIZE for the parts that stayed the same.
  if (moved || sized || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED))) {
    wp.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE) | (clientSized ? 0 : SWP_NOCLIENTSIZE);
    SendMessage(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  }
  TopChanged(h);
  return true;
}

bool MoveWindow(HWND h, int x, int y, int w, int hgt, bool repaint) {
  // Never changes the z-order, and never activates the window.
  return SetWindowPos(h, 0, x, y, w, hgt, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Because the z-order flag is not suppressed, the window is also repainted when it is visible.
bool BringWindowToTop(HWND h) { return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

bool ShowWindow(HWND h, int cmd) {
  Window* w = Find(h);
  if (!w) return false;
  std::shared_ptr<Window> keep = Hold(h);
  State& s = S();
  // Only the window's own flag is read, and the function returns it.
  bool wasVisible = w->style & WS_VISIBLE;
  bool show = cmd != SW_HIDE;
  // Only top-level windows are activated, and never for the no-activate, hide or minimize
  // commands.
  bool activate = !w->parent && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE &&
                  cmd != SW_HIDE && cmd != SW_MINIMIZE;
  // WM_SHOWWINDOW is sent only when visibility really changes.
  if (show && !wasVisible) {
    SendMessage(h, WM_SHOWWINDOW, 1, 0);
    if (!Find(h)) return false;
  }
  if (!show) {
    // Hiding a hidden window sends nothing and returns false.
    if (!wasVisible) return false;
    SendMessage(h, WM_SHOWWINDOW, 0, 0);
    if (!Find(h)) return false;
    // The focus cannot stay in a hidden window.
    if (s.focus && (s.focus == h || IsChild(h, s.focus))) SetFocus(w->parent);
    SetWindowPos(h, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Activation passes to the first other visible top-level window in z-order.
    if (s.active == h) {
      s.active = 0;
      for (HWND t : s.topLevels)
        if (t != h && IsWindowVisible(t)) {
          SetActiveWindow(t);
          break;
        }
    }
    return wasVisible;
  }
  RECT target = w->rect;
  WPARAM sizeType = SIZE_RESTORED;
  bool stateChange = false;
  if (cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE) {
    if (!w->iconic) {
      // The rect is saved only when the window is not maximized, so after minimize-from-maximize a
      // restore returns to the size before maximizing.
      if (!w->zoomed) w->restore = w->rect;
      RECT area;
      if (w->parent) GetClientRect(w->parent, area);
      else area = RECT{0, 0, CurrentBackend().ScreenSize().cx, CurrentBackend().ScreenSize().cy};
      int mw = GetSystemMetrics(SM_CXMINIMIZED), mh = GetSystemMetrics(SM_CYMINIMIZED);
      // The first icon slot, left to right from the bottom row up, that no minimized sibling holds, so
      // that minimizing one child after another leaves every icon in sight.
      auto held = [&](int x, int y) {
        const Window* p = w->parent ? Find(w->parent) : nullptr;
        if (!p) return false;
        for (HWND s : p->children) {
          const Window* o = s == h ? nullptr : Find(s);
          if (o && o->iconic && o->rect.left == x && o->rect.top == y) return true;
        }
        return false;
      };
      // Starts at bottom-left and moves right, then one row up. In a 640 x 480 area with 160 x 24
      // icons the slots are (0,456), (160,456), (320,456), (480,456), then (0,432). When all rows
      // are taken, the icon falls back to bottom-left. A top-level window has no siblings to
      // check, so it always gets bottom-left.
      int x = area.left, y = area.bottom - mh;
      while (held(x, y)) {
        x += mw;
        if (x + mw > area.right) {
          x = area.left;
          y -= mh;
          if (y < area.top) {
            y = area.bottom - mh;
            break;
          }
        }
      }
      target = RECT{x, y, x + mw, y + mh};
      w->iconic = true;
      w->zoomed = false;
      stateChange = true;
    }
    sizeType = SIZE_MINIMIZED;
  } else if (cmd == SW_SHOWMAXIMIZED) {
    if (!w->zoomed) {
      if (!w->iconic) w->restore = w->rect;
      RECT area;
      if (w->parent) GetClientRect(w->parent, area);
      else area = RECT{0, 0, CurrentBackend().ScreenSize().cx, CurrentBackend().ScreenSize().cy};
      // Maximizing fills the parent's client area, or the whole screen for a top-level window.
      target = area;
      w->zoomed = true;
      w->iconic = false;
      stateChange = true;
    }
    sizeType = SIZE_MAXIMIZED;
  } else if (cmd == SW_SHOWNORMAL || cmd == SW_RESTORE) {
    if (w->iconic || w->zoomed) {
      // Only SW_SHOWNORMAL and SW_RESTORE leave the minimized or maximized state. Other show
      // commands keep the current rect.
      target = w->restore;
      w->iconic = w->zoomed = false;
      stateChange = true;
    }
  }
  // The style bits are made to match the iconic and zoomed state.
  w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | (w->iconic ? WS_MINIMIZE : 0) | (w->zoomed ? WS_MAXIMIZE : 0);
  UINT flags = SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE;
  // Without a state change, the call only shows the window and leaves its rect alone.
  if (!stateChange) flags |= SWP_NOMOVE | SWP_NOSIZE;
  bool sameSize = target.Width() == w->rect.Width() && target.Height() == w->rect.Height();
  SetWindowPos(h, 0, target.left, target.top, target.Width(), target.Height(), flags);
  if (!Find(h)) return wasVisible;
  if (stateChange && sameSize) {
    // Same size: WM_SIZE still tells the new state.
    SendMessage(h, WM_SIZE, sizeType, MAKELPARAM(w->client.Width(), w->client.Height()));
  }
  if (activate && Find(h)) SetActiveWindow(h);
  return wasVisible;
}

bool EnableWindow(HWND h, bool enable) {
  Window* w = Find(h);
  if (!w) return false;
  bool wasDisabled = w->style & WS_DISABLED;
  // Returns the previous disabled state. When nothing changes, no message is sent.
  if (enable == !wasDisabled) return wasDisabled;
  State& s = S();
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    // WM_CANCELMODE goes out while the window is still enabled, and the handler may destroy it.
    SendMessage(h, WM_CANCELMODE);
    if (!(w = Find(h))) return wasDisabled;
    w->style |= WS_DISABLED;
    // A disabled window cannot keep the focus or the mouse.
    if (s.focus && (s.focus == h || IsChild(h, s.focus))) SetFocus(0);
    if (s.capture && (s.capture == h || IsChild(h, s.capture))) ReleaseCapture();
  }
  // WM_ENABLE is sent only after the style, focus and capture are updated.
  SendMessage(h, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

HWND ChildWindowFromPoint(HWND parent, POINT p) {
  Window* w = Find(parent);
  if (!w) return 0;
  // p and the child rects are both in the parent's client coordinates. The first visible, enabled
  // child in z-order wins. Otherwise the parent itself is returned, even when p lies outside it.
  for (HWND c : w->children) {
    Window* cw = Find(c);
    if (cw && (cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED) && cw->rect.Contains(p.x, p.y)) return c;
  }
  return parent;
}

HWND WindowFromPoint(POINT screen) {
  for (HWND t : S().topLevels) {
    Window* w = Find(t);
    // Top-level windows are tried from the top of the z-order down, using their screen rects.
    if (!w || !(w->style & WS_VISIBLE) || !w->rect.Contains(screen.x, screen.y)) continue;
    HWND cur = t;
    for (;;) {
      POINT c = screen;
      ScreenToClient(cur, c);
      Window* cw = Find(cur);
      // Adds the client offset back so the point is in window coordinates, the space the client
      // rect is held in. A point on a window's frame returns that window.
      if (!cw->client.Contains(c.x + cw->client.left, c.y + cw->client.top)) return cur;
      // Disabled or hidden children are passed over, so a point on them resolves to their parent.
      HWND next = ChildWindowFromPoint(cur, c);
      if (next == cur) return cur;
      cur = next;
    }
  }
  return 0;
}

int GetSystemMetrics(int index) {
  SIZE screen = CurrentBackend().ScreenSize();
  switch (index) {
    // Only the screen size comes from the backend. Every other metric is a fixed number, and an
    // unknown index gives 0.
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXMAXIMIZED: return screen.cx;
    case SM_CYSCREEN: case SM_CYFULLSCREEN: case SM_CYMAXIMIZED: return screen.cy;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVTHUMB: case SM_CXHTHUMB: case SM_CYVSCROLL: case SM_CXHSCROLL:
      return 16;
    case SM_CYCAPTION: case SM_CYMENU: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CYSMCAPTION: return 15;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    default: return 0;
  }
}

// Counts every record still in the map, including windows in the middle of destruction.
long LiveWindowCount() { return static_cast<long>(S().windows.size()); }

void ShutdownWindowSystem() {
  State& s = S();
  while (!s.topLevels.empty()) {
    // Destroys from the bottom of the z-order upward.
    HWND t = s.topLevels.back();
    if (!DestroyWindow(t)) std::erase(s.topLevels, t);  // never loop on a window that refuses
  }
  // Drops any records the destruction above did not remove.
  for (auto it = s.windows.begin(); it != s.windows.end();) it = s.windows.erase(it);
  s.posted.clear();
  s.input.clear();
  s.quit = false;
  s.quitCode = 0;
  s.focus = s.active = s.capture = 0;
  s.timers.clear();
  s.caret = CaretInfo{};
  s.caretHide = 0;
  // The atom counter in RegisterClass keeps running after the classes are cleared.
  s.classes.clear();
  std::fill(std::begin(s.keys), std::end(s.keys), 0);
  std::fill(std::begin(s.asyncKeys), std::end(s.asyncKeys), 0);
  s.lastDownWnd = 0;
  s.sendDepth = 0;
  // Cursors from the resource file are registered again on their next load (under new handles).
  for (auto& [h, c] : s.cursorPictures) gdi::DeleteObject(HGDIOBJ(c.picture));
  s.cursorPictures.clear();
  s.namedCursors.clear();
}

}  // namespace kv::win
