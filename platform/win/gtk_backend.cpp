// The desktop backend on GTK 3: native windows for our top-level windows, the display's events fed in as
// our input, the wait in the GLib main loop, the cursor, the desktop clipboard and dropped files. The
// common dialogs are in gtk_dialogs.cpp.
#include "platform/win/gtk_backend.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/sys/cp949.h"
#include "platform/win/dlg.h"
#include "platform/win/gtk_internal.h"
#include "platform/win/ime_imm.h"
#include "platform/win/window.h"

namespace kv::win::desktop {

namespace {

// ---- keys ----

// The virtual key of a key event: the key's unshifted symbol decides (so Shift+1 is the key '1'), except on
// the keypad, where Num Lock decides between digits and movement.
int VirtualKey(const GdkEventKey* e) {
  guint level0 = e->keyval;
  GdkKeymap* map = gdk_keymap_get_for_display(gdk_window_get_display(e->window));
  guint k = 0;
  if (gdk_keymap_translate_keyboard_state(map, e->hardware_keycode, static_cast<GdkModifierType>(0), e->group, &k,
                                          nullptr, nullptr, nullptr))
    level0 = k;
  guint sym = (level0 >= GDK_KEY_KP_Space && level0 <= GDK_KEY_KP_Equal) ? e->keyval : level0;
  if (sym >= 'a' && sym <= 'z') return static_cast<int>(sym - 'a' + 'A');
  if (sym >= 'A' && sym <= 'Z') return static_cast<int>(sym);
  if (sym >= '0' && sym <= '9') return static_cast<int>(sym);
  if (sym >= GDK_KEY_F1 && sym <= GDK_KEY_F12) return VK_F1 + static_cast<int>(sym - GDK_KEY_F1);
  if (sym >= GDK_KEY_F13 && sym <= GDK_KEY_F24) return VK_F13 + static_cast<int>(sym - GDK_KEY_F13);
  if (sym >= GDK_KEY_KP_0 && sym <= GDK_KEY_KP_9) return VK_NUMPAD0 + static_cast<int>(sym - GDK_KEY_KP_0);
  switch (sym) {
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter: return VK_RETURN;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: case GDK_KEY_KP_Tab: return VK_TAB;
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_space: case GDK_KEY_KP_Space: return VK_SPACE;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return VK_DELETE;
    case GDK_KEY_Insert: case GDK_KEY_KP_Insert: return VK_INSERT;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return VK_HOME;
    case GDK_KEY_End: case GDK_KEY_KP_End: return VK_END;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return VK_PRIOR;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return VK_NEXT;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return VK_LEFT;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return VK_RIGHT;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return VK_UP;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return VK_DOWN;
    case GDK_KEY_KP_Begin: case GDK_KEY_Clear: return VK_CLEAR;
    case GDK_KEY_KP_Multiply: return VK_MULTIPLY;
    case GDK_KEY_KP_Add: return VK_ADD;
    case GDK_KEY_KP_Subtract: return VK_SUBTRACT;
    case GDK_KEY_KP_Decimal: return VK_DECIMAL;
    case GDK_KEY_KP_Divide: return VK_DIVIDE;
    case GDK_KEY_KP_Separator: return VK_SEPARATOR;
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return VK_SHIFT;
    case GDK_KEY_Control_L: case GDK_KEY_Control_R: return VK_CONTROL;
    case GDK_KEY_Alt_L: case GDK_KEY_Meta_L: return VK_MENU;
    // Right Alt is the Hangul key where the layout does not make it one itself (a Korean layout sends
    // Hangul from it), as on Korean keyboards; Alt is the left one.
    case GDK_KEY_Alt_R: case GDK_KEY_Meta_R: case GDK_KEY_ISO_Level3_Shift: return VK_HANGUL;
    case GDK_KEY_Hangul: return VK_HANGUL;
    case GDK_KEY_Hangul_Hanja: return VK_HANJA;
    case GDK_KEY_Caps_Lock: return VK_CAPITAL;
    case GDK_KEY_Num_Lock: return VK_NUMLOCK;
    case GDK_KEY_Scroll_Lock: return VK_SCROLL;
    case GDK_KEY_Pause: case GDK_KEY_Break: return VK_PAUSE;
    case GDK_KEY_Print: case GDK_KEY_Sys_Req: return VK_SNAPSHOT;
    case GDK_KEY_Menu: return VK_APPS;
    case GDK_KEY_Super_L: return VK_LWIN;
    case GDK_KEY_Super_R: return VK_RWIN;
    case GDK_KEY_semicolon: return VK_OEM_1;
    case GDK_KEY_equal: return VK_OEM_PLUS;
    case GDK_KEY_comma: return VK_OEM_COMMA;
    case GDK_KEY_minus: return VK_OEM_MINUS;
    case GDK_KEY_period: return VK_OEM_PERIOD;
    case GDK_KEY_slash: return VK_OEM_2;
    case GDK_KEY_grave: return VK_OEM_3;
    case GDK_KEY_bracketleft: return VK_OEM_4;
    case GDK_KEY_backslash: return VK_OEM_5;
    case GDK_KEY_bracketright: return VK_OEM_6;
    case GDK_KEY_apostrophe: return VK_OEM_7;
    default: return 0;
  }
}

// Brings our keyboard state to the modifiers the display had when an event happened, before the event is
// taken. A press or release we never saw becomes one: made while another window had the keyboard, or as the
// keyboard moved from one of our windows to another (the window it left lets go of what was held there, and
// Shift held across the move still makes a capital). The modifier's own event (vk) says itself what it does.
// Alt is only ever let go here: the state does not tell the left Alt from the right one, our Hangul key.
void SyncModifiers(guint state, int vk) {
  const struct {
    int vk;
    guint mask;
    bool press;
  } mods[] = {{VK_SHIFT, GDK_SHIFT_MASK, true}, {VK_CONTROL, GDK_CONTROL_MASK, true}, {VK_MENU, GDK_MOD1_MASK, false}};
  for (const auto& m : mods) {
    if (m.vk == vk) continue;
    const bool held = state & m.mask;
    const bool ours = GetAsyncKeyState(m.vk) & 0x8000;
    if (held != ours && (!held || m.press)) InjectKey(m.vk, held);
  }
}

const char* CursorName(HCURSOR c) {
  constexpr UINT_PTR kStockCursorBase = 0x20000;  // LoadCursor's handles for the stock cursors
  switch (c.Number() >= kStockCursorBase ? c.Number() - kStockCursorBase : 0) {
    case IDC_IBEAM: return "text";
    case IDC_WAIT: return "wait";
    case IDC_CROSS: return "crosshair";
    case IDC_UPARROW: return "n-resize";
    case IDC_SIZENWSE: return "nwse-resize";
    case IDC_SIZENESW: return "nesw-resize";
    case IDC_SIZEWE: return "ew-resize";
    case IDC_SIZENS: return "ns-resize";
    case IDC_SIZEALL: return "move";
    case IDC_NO: return "not-allowed";
    case IDC_HAND: return "pointer";
    case IDC_APPSTARTING: return "progress";
    case IDC_HELP: return "help";
    default: return "default";
  }
}

// ---- the native windows ----

struct Native {
  HWND top = 0;
  GtkWidget* widget = nullptr;
  bool popup = false;
  RECT shown;          // where the native window is, as the display last told
  RECT requested;      // what we last asked of it
  bool awaiting = false;
  std::uint32_t askedAt = 0;
  bool visible = false;
  bool iconified = false;
  bool maximized = false;  // as the window manager has it
  std::string title;
};

// Brings a window up with the keyboard. The time is "now": a focus the server moved by itself (a focused
// window went away) is newer than the last input event, and a request stamped with that would be ignored.
void Raise(GtkWidget* w) {
  gtk_window_present(GTK_WINDOW(w));
  GdkWindow* gw = gtk_widget_get_window(w);
  if (gw && gdk_window_is_viewable(gw)) gdk_window_focus(gw, GDK_CURRENT_TIME);
  gdk_display_flush(gtk_widget_get_display(w));  // at the server before anything else happens
}

// A menu, a drop-down list or a tool tip: a tool window without a caption.
bool IsPopupKind(HWND top) {
  auto style = static_cast<DWORD>(GetWindowLongPtr(top, GWL_STYLE));
  auto ex = static_cast<DWORD>(GetWindowLongPtr(top, GWL_EXSTYLE));
  return (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION && (ex & WS_EX_TOOLWINDOW);
}

class GtkBackend : public Backend {
 public:
  explicit GtkBackend(GdkDisplay* display) : display_(display) {
    clipboard_ = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    im_ = gtk_im_multicontext_new();
    g_signal_connect(im_, "commit", G_CALLBACK(OnImCommit), this);
  }
  ~GtkBackend() override {
    if (settle_) g_source_remove(settle_);
    for (auto& [h, n] : natives_) gtk_widget_destroy(n->widget);
    if (ownsClipboard_) gtk_clipboard_clear(clipboard_);
    g_object_unref(im_);
    for (auto& [name, c] : cursors_) g_object_unref(c);
    for (auto& [h, c] : pictured_) g_object_unref(c);
  }

  const char* Name() const override { return "gtk"; }
  std::uint32_t TickCount() override { return static_cast<std::uint32_t>(g_get_monotonic_time() / 1000); }

  void Wait(std::optional<std::uint32_t> deadline) override {
    Sync();
    if (!pending_.empty()) {
      ApplyPending();
      return;
    }
    for (auto& script : scripts_)
      if (script()) return;
    // Scripts may wait on another process: they are asked again every few milliseconds.
    if (!scripts_.empty()) {
      std::uint32_t soon = TickCount() + 20;
      if (!deadline || static_cast<std::int32_t>(*deadline - soon) > 0) deadline = soon;
    }
    bool timedOut = false;
    guint source = 0;
    if (deadline) {
      auto left = static_cast<std::int32_t>(*deadline - TickCount());
      if (left <= 0) return;
      source = g_timeout_add(static_cast<guint>(left), [](gpointer p) -> gboolean {
        *static_cast<bool*>(p) = true;
        return G_SOURCE_REMOVE;
      }, &timedOut);
    }
    woke_ = false;
    while (!woke_ && !timedOut && pending_.empty()) g_main_context_iteration(nullptr, TRUE);
    if (source && !timedOut) g_source_remove(source);
    // What the display sent together is taken together: a window manager's maximize is a new size and a
    // new state, and the state decides what the size means.
    for (int i = 0; i < 64 && gdk_events_pending(); ++i) g_main_context_iteration(nullptr, FALSE);
    ApplyPending();
  }

  SIZE ScreenSize() override {
    GdkScreen* s = gdk_display_get_default_screen(display_);
    GdkWindow* root = gdk_screen_get_root_window(s);
    return SIZE{gdk_window_get_width(root), gdk_window_get_height(root)};
  }

  void TopLevelChanged(HWND top) override {
    if (!IsWindow(top)) {
      auto it = natives_.find(top);
      if (it != natives_.end()) {
        gtk_widget_destroy(it->second->widget);
        natives_.erase(it);
        // The keyboard it may have had goes back to the active window, not to the desktop; but while a menu
        // is still up (a submenu closed and its menu stays) the window stays under that menu.
        const bool menuUp = std::any_of(natives_.begin(), natives_.end(),
                                        [](const auto& e) { return e.second->popup && e.second->visible; });
        auto active = natives_.find(GetActiveWindow());
        if (!menuUp && active != natives_.end() && active->second->visible && !active->second->popup) {
          Raise(active->second->widget);
          activeShown_ = active->first;
        }
      }
      SyncGrab();
      return;
    }
    Native& n = NativeFor(top);
    RECT r;
    GetWindowRect(top, r);
    bool iconic = IsIconic(top);
    bool zoomed = IsZoomed(top);
    // A minimized window is the window manager's to hide: its native window keeps its place and size for
    // the restore, whatever place the window system gives the icon. A maximized one is the window
    // manager's to size where it maximizes windows, so that it keeps the size to restore to.
    bool managerSizes = zoomed && !n.popup && ManagerMaximizes();
    // The window manager now decides the size: whatever it says next is the size, not a stale answer to
    // an older request of ours.
    if (managerSizes) n.awaiting = false;
    if (!iconic && !managerSizes && r.Width() > 0 && r.Height() > 0 && !(r == n.requested)) {
      n.requested = r;
      n.awaiting = !(r == n.shown);
      n.askedAt = TickCount();
      GtkWindow* w = GTK_WINDOW(n.widget);
      gtk_window_move(w, r.left, r.top);
      gtk_window_resize(w, r.Width(), r.Height());
      if (n.popup) gtk_widget_set_size_request(n.widget, r.Width(), r.Height());
    }
    bool visible = IsWindowVisible(top);
    if (visible && !n.visible) {
      if (GetWindowLongPtr(top, GWL_EXSTYLE) & WS_EX_TOPMOST) gtk_window_set_keep_above(GTK_WINDOW(n.widget), TRUE);
      if (n.popup) gtk_widget_show(n.widget);
      else Raise(n.widget);
      n.visible = true;
    } else if (!visible && n.visible) {
      gtk_widget_hide(n.widget);
      n.visible = false;
    }
    if (visible && iconic != n.iconified) {
      n.iconified = iconic;
      if (iconic) gtk_window_iconify(GTK_WINDOW(n.widget));
      else gtk_window_deiconify(GTK_WINDOW(n.widget));
    }
    // Maximized by the program: the window manager is told, so that its own restore and maximize agree.
    if (visible && !n.popup && !iconic && zoomed != n.maximized) {
      n.maximized = zoomed;
      if (zoomed) gtk_window_maximize(GTK_WINDOW(n.widget));
      else gtk_window_unmaximize(GTK_WINDOW(n.widget));
    }
    gtk_widget_queue_draw(n.widget);
    SyncGrab();
  }

  void SurfaceChanged(HWND top, const RECT& dirty) override {
    auto it = natives_.find(top);
    if (it == natives_.end()) return;
    gtk_widget_queue_draw_area(it->second->widget, dirty.left, dirty.top, dirty.Width(), dirty.Height());
  }

  void CursorChanged(HCURSOR c) override {
    cursor_ = c;
    GdkCursor* gc = CursorFor(c);
    for (auto& [h, n] : natives_)
      if (GdkWindow* gw = gtk_widget_get_window(n->widget)) gdk_window_set_cursor(gw, gc);
    // Sent now: a wait cursor is shown before work that keeps the message loop from running.
    gdk_display_flush(display_);
  }

  int ShowMessageBox(const MessageBoxCall& call) override { return RunMessageBoxDialog(call); }
  void Beep(UINT) override { gdk_display_beep(display_); }

  bool ShowFileDialog(OpenFileName& ofn, bool save) override { return RunFileDialog(*this, ofn, save); }
  bool ShowFontDialog(ChooseFontData& cf) override { return RunFontDialog(*this, cf); }
  bool ShowColorDialog(ChooseColorData& cc) override { return RunColorDialog(*this, cc); }
  bool ShowPrintDialog(PrintDlgData& pd) override { return RunPrintDialog(*this, pd); }

  // ---- the clipboard: ours while we own the desktop's, else the desktop's ----
  void ClearClipboard() override {
    clipText_.reset();
    clipPicture_.reset();
    if (ownsClipboard_) {
      ownsClipboard_ = false;
      gtk_clipboard_clear(clipboard_);
    }
    Backend::ClearClipboard();
  }
  void PutClipboardText(std::string_view utf8) override {
    clipText_ = std::string(utf8);
    Announce();
  }
  std::optional<std::string> ClipboardText() override {
    if (ownsClipboard_) return clipText_;
    gchar* t = gtk_clipboard_wait_for_text(clipboard_);
    if (!t) return std::nullopt;
    std::string s(t);
    g_free(t);
    return s;
  }
  void PutClipboardPicture(const gdi::Image& picture) override {
    clipPicture_ = picture;
    Announce();
  }
  std::optional<gdi::Image> ClipboardPicture() override {
    if (ownsClipboard_) return clipPicture_;
    GdkPixbuf* pb = gtk_clipboard_wait_for_image(clipboard_);
    if (!pb) return std::nullopt;
    gdi::Image img = FromPixbuf(pb);
    g_object_unref(pb);
    return img;
  }

  // The keys follow the mode of the window they go to: a window left in Hangul mode (closed, or another
  // one taking the keyboard) does not keep the desktop's input method away from the next one.
  void FollowInputMode() {
    HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
    DWORD conversion = IME_CMODE_ALPHANUMERIC;
    if (HIMC imc = target ? ImmGetContext(target) : 0) {
      ImmGetConversionStatus(imc, &conversion, nullptr);
      ImmReleaseContext(target, imc);
    }
    if (((conversion & IME_CMODE_HANGUL) != 0) != hangul_) InputModeChanged(target, conversion);
  }

  void InputModeChanged(HWND top, DWORD conversion) override {
    // In Hangul mode keys go raw to our composition; the desktop's input method stays out of the way.
    hangul_ = (conversion & IME_CMODE_HANGUL) != 0;
    gtk_im_context_reset(im_);
    if (hangul_) gtk_im_context_focus_out(im_);
    else gtk_im_context_focus_in(im_);
  }

  // ---- for the dialogs and the test helpers ----
  GtkWindow* NativeOf(HWND h) {
    HWND top = h ? GetAncestorTopLevel(h) : 0;
    auto it = natives_.find(top);
    return it == natives_.end() ? nullptr : GTK_WINDOW(it->second->widget);
  }
  void Wake() { woke_ = true; }
  // Paints the whole window now, as an expose would, and waits until the X server has it.
  void PaintNow(HWND top) {
    GtkWindow* w = NativeOf(top);
    GdkWindow* gw = w ? gtk_widget_get_window(GTK_WIDGET(w)) : nullptr;
    if (!gw) return;
    cairo_rectangle_int_t all{0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw)};
    cairo_region_t* region = cairo_region_create_rectangle(&all);
    GdkDrawingContext* dc = gdk_window_begin_draw_frame(gw, region);
    OnDraw(GTK_WIDGET(w), gdk_drawing_context_get_cairo_context(dc), this);
    gdk_window_end_draw_frame(gw, dc);
    cairo_region_destroy(region);
    gdk_display_sync(display_);
  }
  void AddIdleScript(std::function<bool()> f) { scripts_.push_back(std::move(f)); }
  void ClearIdleScripts() { scripts_.clear(); }
  bool RunIdleScripts() {
    for (auto& script : scripts_)
      if (script()) return true;
    return false;
  }
  void PumpOnce() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    ApplyPending();
    Sync();
  }

 private:
  // What the display asked of a window, applied when our loop has the control (not inside a signal).
  struct Pending {
    enum Kind { Geometry, Command, Activate } kind;
    HWND top;
    RECT rect;
    WPARAM command = 0;
  };

  static GtkBackend* From(gpointer p) { return static_cast<GtkBackend*>(p); }

  Native& NativeFor(HWND top) {
    auto it = natives_.find(top);
    if (it != natives_.end()) return *it->second;
    auto n = std::make_unique<Native>();
    n->top = top;
    n->popup = IsPopupKind(top);
    GtkWidget* w = gtk_window_new(n->popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    n->widget = w;
    gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
    gtk_widget_set_app_paintable(w, TRUE);
    gtk_window_set_resizable(GTK_WINDOW(w), TRUE);
    HWND owner = GetParent(top);
    // A dialog made without an owner still belongs to the window the person works in: above it, never
    // lost behind it.
    GtkWindow* above = nullptr;
    if (!owner && !n->popup && IsDialogWindow(top)) {
      if (GtkWindow* chooser = RunningNativeDialog())
        above = chooser;
      else if (GetActiveWindow() != top && IsWindowVisible(GetActiveWindow()))
        owner = GetActiveWindow();
    }
    if (!above) above = NativeOf(owner);
    if (above) gtk_window_set_transient_for(GTK_WINDOW(w), above);
    if (n->popup) {
      gtk_window_set_type_hint(GTK_WINDOW(w), GDK_WINDOW_TYPE_HINT_POPUP_MENU);
    } else if (owner) {
      gtk_window_set_type_hint(GTK_WINDOW(w), GDK_WINDOW_TYPE_HINT_DIALOG);
      gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w), TRUE);
    }
    gtk_widget_add_events(w, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                 GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                 GDK_LEAVE_NOTIFY_MASK | GDK_STRUCTURE_MASK | GDK_FOCUS_CHANGE_MASK);
    g_object_set_data(G_OBJECT(w), "kv-top", reinterpret_cast<gpointer>(top.Number()));
    g_signal_connect(w, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(w, "configure-event", G_CALLBACK(OnConfigure), this);
    g_signal_connect(w, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(w, "window-state-event", G_CALLBACK(OnWindowState), this);
    g_signal_connect(w, "map-event", G_CALLBACK(OnMap), this);
    g_signal_connect(w, "focus-in-event", G_CALLBACK(OnFocusIn), this);
    g_signal_connect(w, "focus-out-event", G_CALLBACK(OnFocusOut), this);
    g_signal_connect(w, "button-press-event", G_CALLBACK(OnButton), this);
    g_signal_connect(w, "button-release-event", G_CALLBACK(OnButton), this);
    g_signal_connect(w, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(w, "scroll-event", G_CALLBACK(OnScroll), this);
    g_signal_connect(w, "leave-notify-event", G_CALLBACK(OnLeave), this);
    g_signal_connect(w, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(w, "key-release-event", G_CALLBACK(OnKey), this);
    // Every top-level window takes file drops; DropFilesAt refuses them where no window accepts files. The
    // drop itself is ours to answer: GTK's own answer would tell the file manager "taken" after a refusal.
    static GtkTargetEntry uris[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_drag_dest_set(w, static_cast<GtkDestDefaults>(GTK_DEST_DEFAULT_MOTION | GTK_DEST_DEFAULT_HIGHLIGHT), uris, 1,
                      GDK_ACTION_COPY);
    g_signal_connect(w, "drag-drop", G_CALLBACK(OnDragDrop), this);
    g_signal_connect(w, "drag-data-received", G_CALLBACK(OnDrop), this);
    gtk_widget_realize(w);
    gdk_window_set_cursor(gtk_widget_get_window(w), CursorFor(cursor_));
    Native& ref = *n;
    natives_[top] = std::move(n);
    ref.title = "\x01";  // set by the first Sync
    return ref;
  }

  bool ManagerMaximizes() {
    return gdk_x11_screen_supports_net_wm_hint(gdk_display_get_default_screen(display_),
                                               gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_HORZ"));
  }

  static HWND TopOf(GtkWidget* w) {
    return HandleFrom<HWND>(reinterpret_cast<UINT_PTR>(g_object_get_data(G_OBJECT(w), "kv-top")));
  }
  Native* Find(GtkWidget* w) {
    auto it = natives_.find(TopOf(w));
    return it == natives_.end() ? nullptr : it->second.get();
  }

  // A cursor with a picture of its own (from the resource file) is made from it; the standard ones are the
  // desktop's cursors of the same meaning.
  GdkCursor* CursorFor(HCURSOR c) {
    auto it = pictured_.find(c.Number());
    if (it != pictured_.end()) return it->second;
    gdi::Image picture;
    POINT hot{};
    if (!GetCursorPicture(c, picture, hot)) return Cursor(CursorName(c));
    GdkPixbuf* pb = ToPixbuf(picture);
    GdkCursor* gc = gdk_cursor_new_from_pixbuf(display_, pb, std::clamp(hot.x, 0, picture.width - 1),
                                               std::clamp(hot.y, 0, picture.height - 1));
    g_object_unref(pb);
    if (!gc) return Cursor(CursorName(c));
    pictured_[c.Number()] = gc;
    return gc;
  }

  GdkCursor* Cursor(const char* name) {
    auto it = cursors_.find(name);
    if (it != cursors_.end()) return it->second;
    GdkCursor* c = gdk_cursor_new_from_name(display_, name);
    if (!c) c = gdk_cursor_new_from_name(display_, "default");
    cursors_[name] = c;
    return c;
  }

  // Titles, the active window and the pointer grab follow our state whenever our loop is about to wait.
  void Sync() {
    for (auto& [h, n] : natives_) {
      std::string t = sys::Cp949ToUtf8(GetWindowText(h));
      if (t != n->title) {
        n->title = t;
        gtk_window_set_title(GTK_WINDOW(n->widget), t.c_str());
      }
    }
    // The caret is not in the image: where it was and where it is now are painted again.
    CaretInfo c = GetCaretInfo();
    if (!(c.owner == caret_.owner && c.visible == caret_.visible && c.pos.x == caret_.pos.x &&
          c.pos.y == caret_.pos.y && c.width == caret_.width && c.height == caret_.height)) {
      for (const CaretInfo& k : {caret_, c}) {
        if (!k.owner || !IsWindow(k.owner)) continue;
        auto it = natives_.find(GetAncestorTopLevel(k.owner));
        if (it == natives_.end()) continue;
        POINT at = k.pos;
        ClientToScreen(k.owner, at);
        RECT wr;
        GetWindowRect(it->first, wr);
        gtk_widget_queue_draw_area(it->second->widget, at.x - wr.left, at.y - wr.top, k.width, k.height);
      }
      caret_ = c;
    }
    HWND active = GetActiveWindow();
    if (active != activeShown_) {
      activeShown_ = active;
      auto it = natives_.find(active);
      if (it != natives_.end() && it->second->visible && !it->second->popup)
        Raise(it->second->widget);
    }
    SyncGrab();
  }

  // A visible popup holding our capture gets the pointer grab; nothing else does.
  void SyncGrab() {
    HWND want = 0;
    HWND cap = GetCapture();
    if (cap) {
      HWND top = GetAncestorTopLevel(cap);
      auto it = natives_.find(top);
      if (it != natives_.end() && it->second->popup && it->second->visible) want = top;
    }
    if (want == grabbed_) return;
    GdkSeat* seat = gdk_display_get_default_seat(display_);
    if (grabbed_) gdk_seat_ungrab(seat);
    grabbed_ = 0;
    if (want) {
      GdkWindow* gw = gtk_widget_get_window(natives_[want]->widget);
      if (gw && gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE, nullptr, nullptr, nullptr,
                              nullptr) == GDK_GRAB_SUCCESS)
        grabbed_ = want;
    }
  }

  // The new sizes and states only: a close or an activation waits for the loop.
  bool WaitBusy(std::uint32_t deadline) override {
    Sync();
    const auto left = static_cast<std::int32_t>(deadline - TickCount());
    if (left <= 0) return true;
    bool timedOut = false;
    const guint source = g_timeout_add(static_cast<guint>(left), [](gpointer p) -> gboolean {
      *static_cast<bool*>(p) = true;
      return G_SOURCE_REMOVE;
    }, &timedOut);
    g_main_context_iteration(nullptr, TRUE);
    if (!timedOut) g_source_remove(source);
    return true;
  }

  void TakeDisplayChanges() override {
    auto look = [](const Pending& p) {
      const bool state = p.command == SC_MINIMIZE || p.command == SC_MAXIMIZE || p.command == SC_RESTORE;
      return p.kind == Pending::Geometry || (p.kind == Pending::Command && state);
    };
    std::vector<Pending> taken, held;
    for (const Pending& p : pending_) (look(p) ? taken : held).push_back(p);
    if (taken.empty()) return;
    pending_ = std::move(taken);
    ApplyPending();
    pending_.insert(pending_.begin(), held.begin(), held.end());
  }

  void ApplyPending() {
    std::vector<Pending> todo;
    todo.swap(pending_);
    // Minimize, maximize and restore before the sizes that came with them: the size a maximize brings is
    // then already the window's, where applied first it would be taken for a plain resize.
    std::stable_partition(todo.begin(), todo.end(), [](const Pending& p) { return p.kind == Pending::Command; });
    for (const Pending& p : todo) {
      if (!IsWindow(p.top)) continue;
      switch (p.kind) {
        case Pending::Geometry: {
          RECT now;
          GetWindowRect(p.top, now);
          if (now == p.rect) break;
          SetWindowPos(p.top, 0, p.rect.left, p.rect.top, p.rect.Width(), p.rect.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE);
          break;
        }
        case Pending::Command: SendMessage(p.top, WM_SYSCOMMAND, p.command, 0); break;
        case Pending::Activate:
          if (IsWindowEnabled(p.top) && GetActiveWindow() != p.top) SetActiveWindow(p.top);
          activeShown_ = GetActiveWindow();
          break;
      }
    }
  }

  void Push(Pending p) {
    pending_.push_back(p);
    woke_ = true;
  }
  void DropPendingGeometry(HWND top) {
    std::erase_if(pending_, [top](const Pending& p) { return p.kind == Pending::Geometry && p.top == top; });
  }

  // A size the display reported while our own request was on its way is taken once the request has had
  // its time, unless a later report settled it: the window manager may answer a request with a size of
  // its own (a maximized frame filling the screen) and say nothing more.
  static constexpr std::uint32_t kSettleMs = 500;
  void SettleLater(HWND top) {
    unsettled_.push_back(top);
    if (!settle_) settle_ = g_timeout_add(kSettleMs + 20, OnSettle, this);
  }
  static gboolean OnSettle(gpointer p) {
    GtkBackend* b = From(p);
    b->settle_ = 0;
    std::vector<HWND> tops;
    tops.swap(b->unsettled_);
    for (HWND top : tops) {
      auto it = b->natives_.find(top);
      if (it == b->natives_.end() || !IsWindow(top)) continue;
      Native& n = *it->second;
      // A newer request of ours is still on its way: its own answer decides.
      if (n.iconified || IsIconic(top) || (n.awaiting && b->TickCount() - n.askedAt <= kSettleMs)) continue;
      n.awaiting = false;
      b->DropPendingGeometry(top);
      RECT ours;
      if (GetWindowRect(top, ours) && !(ours == n.shown) && n.shown.Width() > 0) {
        n.requested = n.shown;
        b->Push(Pending{Pending::Geometry, top, n.shown});
      }
    }
    return G_SOURCE_REMOVE;
  }

  // ---- the clipboard ----
  enum { kText = 1, kPng = 2 };
  void Announce() {
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    if (clipText_) gtk_target_list_add_text_targets(list, kText);
    if (clipPicture_) gtk_target_list_add_image_targets(list, kPng, TRUE);
    gint n = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &n);
    gtk_target_list_unref(list);
    ownsClipboard_ = gtk_clipboard_set_with_data(clipboard_, targets, static_cast<guint>(n), OnClipboardGet,
                                                 OnClipboardLost, this);
    gtk_target_table_free(targets, n);
  }
  static void OnClipboardGet(GtkClipboard*, GtkSelectionData* sel, guint info, gpointer p) {
    GtkBackend* b = From(p);
    if (info == kText && b->clipText_) {
      gtk_selection_data_set_text(sel, b->clipText_->c_str(), static_cast<gint>(b->clipText_->size()));
    } else if (info == kPng && b->clipPicture_) {
      GdkPixbuf* pb = ToPixbuf(*b->clipPicture_);
      gtk_selection_data_set_pixbuf(sel, pb);
      g_object_unref(pb);
    }
  }
  static void OnClipboardLost(GtkClipboard*, gpointer p) {
    GtkBackend* b = From(p);
    b->ownsClipboard_ = false;
    b->clipText_.reset();
    b->clipPicture_.reset();
  }

  // ---- events ----
  static gboolean OnDraw(GtkWidget* w, cairo_t* cr, gpointer p) {
    HWND top = TopOf(w);
    std::shared_ptr<gdi::Image> img = TopLevelSurface(top);
    GdkRGBA face{0.94, 0.94, 0.94, 1};
    gdk_cairo_set_source_rgba(cr, &face);
    cairo_paint(cr);
    if (!img || img->width <= 0 || img->height <= 0) return TRUE;
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(img->px.data()),
                                                            CAIRO_FORMAT_RGB24, img->width, img->height,
                                                            img->width * 4);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, 0, 0, img->width, img->height);
    cairo_fill(cr);
    cairo_surface_destroy(s);
    // The caret, inverted over its place, as the window system shows it.
    CaretInfo c = GetCaretInfo();
    if (c.owner && c.visible && GetAncestorTopLevel(c.owner) == top) {
      POINT at = c.pos;
      ClientToScreen(c.owner, at);
      RECT wr;
      GetWindowRect(top, wr);
      cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, at.x - wr.left, at.y - wr.top, c.width, c.height);
      cairo_fill(cr);
    }
    return TRUE;
  }

  static gboolean OnConfigure(GtkWidget* w, GdkEventConfigure* e, gpointer p) {
    GtkBackend* b = From(p);
    Native* n = b->Find(w);
    if (!n) return FALSE;
    int x = e->x, y = e->y;
    if (GdkWindow* gw = gtk_widget_get_window(w)) gdk_window_get_origin(gw, &x, &y);
    RECT r{x, y, x + e->width, y + e->height};
    n->shown = r;
    if (n->iconified || IsIconic(n->top)) return FALSE;  // the icon's place is the window system's
    if (n->awaiting) {
      // Our own request still on its way: what comes before it is stale. A window manager that changed
      // the request gets its way after a moment.
      if (r == n->requested || b->TickCount() - n->askedAt > kSettleMs) {
        n->awaiting = false;
      } else {
        // Perhaps the window manager's last word: looked at again once the request has had its time.
        b->SettleLater(n->top);
        return FALSE;
      }
    }
    // The display's latest word on the size is the one that counts: a size it reported earlier and not
    // yet applied is out of date (applied after this one, it would shrink a maximized frame back).
    b->DropPendingGeometry(n->top);
    RECT ours;
    if (GetWindowRect(n->top, ours) && !(ours == r)) {
      n->requested = r;
      b->Push(Pending{Pending::Geometry, n->top, r});
    }
    return FALSE;
  }

  static gboolean OnDelete(GtkWidget* w, GdkEvent*, gpointer p) {
    GtkBackend* b = From(p);
    if (Native* n = b->Find(w)) b->Push(Pending{Pending::Command, n->top, RECT{}, SC_CLOSE});
    return TRUE;  // the window stays until the program destroys it
  }

  static gboolean OnWindowState(GtkWidget* w, GdkEventWindowState* e, gpointer p) {
    GtkBackend* b = From(p);
    Native* n = b->Find(w);
    if (!n) return FALSE;
    bool iconified = e->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
    bool maximized = e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
    n->iconified = iconified;
    if (e->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) n->maximized = maximized;
    if ((e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && iconified != IsIconic(n->top))
      b->Push(Pending{Pending::Command, n->top, RECT{}, static_cast<WPARAM>(iconified ? SC_MINIMIZE : SC_RESTORE)});
    if ((e->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) && maximized != IsZoomed(n->top))
      b->Push(Pending{Pending::Command, n->top, RECT{}, static_cast<WPARAM>(maximized ? SC_MAXIMIZE : SC_RESTORE)});
    return FALSE;
  }

  // The active window takes the keyboard once it is on the screen (a window manager would give it then;
  // without one nobody else does).
  static gboolean OnMap(GtkWidget* w, GdkEvent*, gpointer p) {
    if (TopOf(w) == GetActiveWindow() && !From(p)->Find(w)->popup) Raise(w);
    return FALSE;
  }

  static gboolean OnFocusIn(GtkWidget* w, GdkEventFocus*, gpointer p) {
    GtkBackend* b = From(p);
    Native* n = b->Find(w);
    if (!n || n->popup) return FALSE;
    b->Push(Pending{Pending::Activate, n->top, RECT{}});
    // The lock keys as the keyboard has them now (they may have changed while we were away).
    GdkKeymap* map = gdk_keymap_get_for_display(b->display_);
    auto sync = [](int vk, bool on, bool& ours) {
      if (ours == on) return;
      InjectKey(vk, true);
      InjectKey(vk, false);
      ours = on;
    };
    sync(VK_CAPITAL, gdk_keymap_get_caps_lock_state(map), b->capsOn_);
    sync(VK_NUMLOCK, gdk_keymap_get_num_lock_state(map), b->numOn_);
    if (!b->hangul_) gtk_im_context_focus_in(b->im_);
    return FALSE;
  }

  static gboolean OnFocusOut(GtkWidget* w, GdkEventFocus*, gpointer p) {
    GtkBackend* b = From(p);
    // Keys held when the focus went elsewhere would never see their release.
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
      if (GetAsyncKeyState(vk) & 0x8000) InjectKey(vk, false);
    gtk_im_context_focus_out(b->im_);
    b->woke_ = true;
    return FALSE;
  }

  static POINT ScreenPoint(double x, double y) { return POINT{static_cast<int>(x), static_cast<int>(y)}; }

  static gboolean OnButton(GtkWidget*, GdkEventButton* e, gpointer p) {
    // Double clicks are ours to find (by our timing and the window class); the display's are ignored.
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
    MouseButton mb;
    switch (e->button) {
      case 1: mb = MouseButton::Left; break;
      case 2: mb = MouseButton::Middle; break;
      case 3: mb = MouseButton::Right; break;
      default: return TRUE;
    }
    POINT pt = ScreenPoint(e->x_root, e->y_root);
    SyncModifiers(e->state, 0);
    InjectMouseMove(pt);
    InjectMouseButton(mb, e->type == GDK_BUTTON_PRESS, pt);
    From(p)->woke_ = true;
    return TRUE;
  }

  static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer p) {
    InjectMouseMove(ScreenPoint(e->x_root, e->y_root));
    From(p)->woke_ = true;
    return TRUE;
  }

  static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer p) {
    GtkBackend* b = From(p);
    int delta = 0;
    switch (e->direction) {
      case GDK_SCROLL_UP: delta = WHEEL_DELTA; break;
      case GDK_SCROLL_DOWN: delta = -WHEEL_DELTA; break;
      case GDK_SCROLL_SMOOTH:
        b->smooth_ -= e->delta_y * WHEEL_DELTA;
        delta = static_cast<int>(b->smooth_);
        b->smooth_ -= delta;
        break;
      default: return TRUE;
    }
    if (delta) InjectMouseWheel(delta, ScreenPoint(e->x_root, e->y_root));
    b->woke_ = true;
    return TRUE;
  }

  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, gpointer p) {
    // The pointer left for a place outside this window: the windows under it (or the capture) hear so.
    if (e->detail == GDK_NOTIFY_INFERIOR || e->mode != GDK_CROSSING_NORMAL) return FALSE;
    InjectMouseMove(ScreenPoint(e->x_root, e->y_root));
    From(p)->woke_ = true;
    return FALSE;
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer p) {
    GtkBackend* b = From(p);
    bool down = e->type == GDK_KEY_PRESS;
    int vk = VirtualKey(e);
    SyncModifiers(e->state, vk);
    // Outside Hangul mode the desktop's input method sees the key first; what it commits that is not a
    // plain character of the key itself arrives as characters. In Hangul mode keys go raw to our composer.
    b->FollowInputMode();
    bool hangul = b->hangul_;
    if (!hangul && !(e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) && vk != VK_HANGUL) {
      b->inFilter_ = true;
      b->asciiCommitted_ = false;
      bool taken = gtk_im_context_filter_keypress(b->im_, e);
      b->inFilter_ = false;
      if (taken && !b->asciiCommitted_) {
        b->woke_ = true;
        return TRUE;
      }
    }
    bool wasDown = vk && (GetAsyncKeyState(vk) & 0x8000);
    if (vk) InjectKey(vk, down);
    // The lock states as our keyboard state has them: each press (not a repeat) toggles.
    if (down && !wasDown && vk == VK_CAPITAL) b->capsOn_ = !b->capsOn_;
    if (down && !wasDown && vk == VK_NUMLOCK) b->numOn_ = !b->numOn_;
    b->woke_ = true;
    return TRUE;
  }

  static void OnImCommit(GtkIMContext*, const gchar* text, gpointer p) {
    GtkBackend* b = From(p);
    std::string_view t(text);
    if (b->inFilter_ && t.size() == 1 && static_cast<unsigned char>(t[0]) < 0x80) {
      b->asciiCommitted_ = true;  // the key's own character: our keyboard makes it from the key
      return;
    }
    // Character by character, each kept only where CP949 holds it.
    const gchar* s = text;
    while (*s) {
      const gchar* next = g_utf8_next_char(s);
      std::string one(s, next);
      std::string cp = sys::Utf8ToCp949(one);
      if (sys::Cp949ToUtf8(cp) == one)
        for (unsigned char c : cp) InjectChar(c);
      s = next;
    }
    b->woke_ = true;
  }

  static gboolean OnDragDrop(GtkWidget* w, GdkDragContext* ctx, gint, gint, guint time, gpointer) {
    GdkAtom uris = gtk_drag_dest_find_target(w, ctx, nullptr);
    if (uris == GDK_NONE) gtk_drag_finish(ctx, FALSE, FALSE, time);
    else gtk_drag_get_data(w, ctx, uris, time);
    return TRUE;
  }
  static void OnDrop(GtkWidget* w, GdkDragContext* ctx, gint x, gint y, GtkSelectionData* data, guint,
                     guint time, gpointer p) {
    gchar** uris = gtk_selection_data_get_uris(data);
    std::vector<std::string> paths;
    for (gchar** u = uris; u && *u; ++u)
      if (gchar* f = g_filename_from_uri(*u, nullptr, nullptr)) {
        paths.emplace_back(f);
        g_free(f);
      }
    g_strfreev(uris);
    int ox = 0, oy = 0;
    if (GdkWindow* gw = gtk_widget_get_window(w)) gdk_window_get_origin(gw, &ox, &oy);
    bool ok = !paths.empty() && DropFilesAt(POINT{ox + x, oy + y}, paths);
    gtk_drag_finish(ctx, ok, FALSE, time);
    From(p)->woke_ = true;
  }

  // ---- pictures to and from the desktop ----
  static GdkPixbuf* ToPixbuf(const gdi::Image& img) {
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, img.width, img.height);
    guchar* px = gdk_pixbuf_get_pixels(pb);
    int stride = gdk_pixbuf_get_rowstride(pb);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        std::uint32_t v = img.At(x, y);
        guchar* d = px + y * stride + x * 3;
        d[0] = (v >> 16) & 0xFF;
        d[1] = (v >> 8) & 0xFF;
        d[2] = v & 0xFF;
      }
    return pb;
  }
  static gdi::Image FromPixbuf(GdkPixbuf* pb) {
    int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
    int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    const guchar* px = gdk_pixbuf_read_pixels(pb);
    gdi::Image img(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const guchar* s = px + y * stride + x * n;
        img.At(x, y) = (std::uint32_t(s[0]) << 16) | (std::uint32_t(s[1]) << 8) | s[2];
      }
    return img;
  }

  GdkDisplay* display_;
  std::unordered_map<HWND, std::unique_ptr<Native>> natives_;
  std::vector<Pending> pending_;
  std::vector<std::function<bool()>> scripts_;
  bool woke_ = false;
  HWND activeShown_ = 0;
  guint settle_ = 0;
  std::vector<HWND> unsettled_;
  CaretInfo caret_;
  HWND grabbed_ = 0;
  HCURSOR cursor_ = 0;
  std::map<std::string, GdkCursor*> cursors_;
  std::map<UINT_PTR, GdkCursor*> pictured_;
  double smooth_ = 0;
  GtkClipboard* clipboard_;
  bool ownsClipboard_ = false;
  std::optional<std::string> clipText_;
  std::optional<gdi::Image> clipPicture_;
  GtkIMContext* im_;
  bool hangul_ = false;
  bool capsOn_ = false, numOn_ = false;
  bool inFilter_ = false;
  bool asciiCommitted_ = false;

  friend GtkWindow* desktop::NativeWindowOf(Backend&, HWND);
  friend void desktop::WakeLoop(Backend&);
};

}  // namespace

GtkWindow* NativeWindowOf(Backend& b, HWND h) { return static_cast<GtkBackend&>(b).NativeOf(h); }
void WakeLoop(Backend& b) { static_cast<GtkBackend&>(b).Wake(); }

namespace {
GtkBackend* Current() { return dynamic_cast<GtkBackend*>(&CurrentBackend()); }

// Whether a session bus can be reached: named in the environment, or at the per-user place systemd and
// dbus-user-session put it.
bool SessionBusReachable() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return true;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  return run && *run && g_file_test((std::string(run) + "/bus").c_str(), G_FILE_TEST_EXISTS);
}

// GTK keeps its choosers' settings through GSettings, whose desktop store (dconf) writes over the session
// bus; the accessibility bridge looks for its bus there too. Without a session bus each write would try to
// start one and print a warning on the terminal, so the settings are kept for the run only and the bridge
// stays off. A store or bridge choice the user made stands.
void UseReachableSessionServices() {
  if (SessionBusReachable()) return;
  setenv("GSETTINGS_BACKEND", "memory", 0);
  setenv("NO_AT_BRIDGE", "1", 0);
}
}  // namespace

bool Install(std::string* why) {
  static bool opened = false;
  if (!opened) {
    // Our windows are placed at screen coordinates, which only X11 allows; pixels are ours, one to one.
    gdk_set_allowed_backends("x11");
    setenv("GDK_SCALE", "1", 1);
    UseReachableSessionServices();
    if (!gtk_init_check(nullptr, nullptr)) {
      if (why) *why = "no graphical display could be opened";
      return false;
    }
    // GTK takes the whole locale from the desktop. Numbers stay in the C form whatever it is: expressions,
    // tables, settings and pages read and write a decimal point, and a desktop that writes a decimal comma
    // (de_DE, fr_FR) would otherwise have 0.5 read as 0.
    std::setlocale(LC_NUMERIC, "C");
    opened = true;
  }
  SetBackend(std::make_unique<GtkBackend>(gdk_display_get_default()));
  return true;
}

bool Installed() { return Current() != nullptr; }

void Pump() {
  if (GtkBackend* b = Current()) b->PumpOnce();
  // As the program's loop does: modeless dialogs see their keys first.
  MSG m;
  while (PeekMessage(m, 0, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (IsModelessDialogMessage(m)) continue;
    TranslateMessage(m);
    DispatchMessage(m);
  }
  if (GtkBackend* b = Current()) b->PumpOnce();
}

void OnIdle(std::function<bool()> script) {
  if (GtkBackend* b = Current()) b->AddIdleScript(std::move(script));
}

void ClearIdleScripts() {
  if (GtkBackend* b = Current()) b->ClearIdleScripts();
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
  for (;;) {
    Pump();
    if (done()) return true;
    if (GtkBackend* b = Current(); b && b->RunIdleScripts()) continue;
    if (g_get_monotonic_time() >= end) return done();
    // Wait for the display, or a short tick, since the condition may depend on another process.
    bool ticked = false;
    guint src = g_timeout_add(10, [](gpointer f) -> gboolean {
      *static_cast<bool*>(f) = true;
      return G_SOURCE_REMOVE;
    }, &ticked);
    g_main_context_iteration(nullptr, TRUE);
    if (!ticked) g_source_remove(src);
  }
}

void PaintNow(HWND top) {
  if (GtkBackend* b = Current()) b->PaintNow(top);
}

unsigned long NativeWindowId(HWND top) {
  GtkBackend* b = Current();
  if (!b) return 0;
  GtkWindow* w = b->NativeOf(top);
  GdkWindow* gw = w ? gtk_widget_get_window(GTK_WIDGET(w)) : nullptr;
  return gw ? GDK_WINDOW_XID(gw) : 0;
}

bool PointerGrabbed() {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return false;
  return gdk_display_device_is_grabbed(d, gdk_seat_get_pointer(gdk_display_get_default_seat(d)));
}

bool KeyboardGrabbed() {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return false;
  return gdk_display_device_is_grabbed(d, gdk_seat_get_keyboard(gdk_display_get_default_seat(d)));
}

}  // namespace kv::win::desktop
