// Network locations mounted by the session's GVfs through GIO.
//
// Every wait runs the operation on the program's main loop (the global default main context, where the
// display's events arrive too) and waits through the display's backend (kv::win::WaitBusy), as every wait of
// a busy program does: what the display sends meanwhile is queued and only the caller's TNetWaiting acts on
// it (the windows' paint work), so the windows are not re-entered half-way through a mount. Without a
// display's loop (headless) the wait iterates the context itself. A question of the service is the one thing
// that reaches the user during the wait, through the caller's TNetAsk.
#include "shell/network_mounts.h"

#include <gio/gio.h>

#include <cstring>
#include <memory>

#include "platform/win/window.h"

namespace kv::shell {
namespace {

template <typename T>
struct GUnref {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GRef = std::unique_ptr<T, GUnref<T>>;

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

std::string GioText(char* s) {
  std::string r = s ? s : "";
  g_free(s);
  return r;
}

// The GVfs client module of GIO (GDaemonVfs) is the default GVfs only when it could reach the session bus
// when the program first used GIO; otherwise GIO falls back to its local-only GVfs.
bool GioDaemonVfs() {
  GVfs* vfs = g_vfs_get_default();
  return vfs && std::strcmp(G_OBJECT_TYPE_NAME(vfs), "GDaemonVfs") == 0;
}

constexpr const char* kDaemonName = "org.gtk.vfs.Daemon";

bool GioBusAnswers(GDBusConnection* bus, const char* method, const char* name, bool* out) {
  GError* e = nullptr;
  GVariant* r = name ? g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", method, g_variant_new("(s)", name),
                                                   G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &e)
                     : g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", method, nullptr, G_VARIANT_TYPE("(as)"),
                                                   G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &e);
  if (!r) {
    if (e) g_error_free(e);
    return false;
  }
  if (name) {
    gboolean b = FALSE;
    g_variant_get(r, "(b)", &b);
    *out = b;
  } else {
    // ListActivatableNames: is the mount service among the names the bus can start?
    GVariantIter* it = nullptr;
    const char* n = nullptr;
    *out = false;
    g_variant_get(r, "(as)", &it);
    while (g_variant_iter_next(it, "&s", &n))
      if (std::strcmp(n, kDaemonName) == 0) *out = true;
    g_variant_iter_free(it);
  }
  g_variant_unref(r);
  return true;
}

// One asynchronous operation waited for on the main loop, with a deadline.
class GioWait {
 public:
  GioWait(int nSeconds, const TNetWaiting& waiting)
      : ctx_(g_main_context_ref(g_main_context_default())), seconds_(nSeconds), waiting_(waiting) {
    g_main_context_push_thread_default(ctx_);
    cancel_ = g_cancellable_new();
    Arm();
  }
  ~GioWait() {
    Disarm();
    g_object_unref(cancel_);
    g_main_context_pop_thread_default(ctx_);
    g_main_context_unref(ctx_);
  }
  GioWait(const GioWait&) = delete;
  GioWait& operator=(const GioWait&) = delete;

  GCancellable* Cancellable() const { return cancel_; }
  // Waits until Finish is called, the caller's waiting work after each round: through the display's
  // backend, whose main loop the call's answer arrives on, or (headless) on the call's own loop.
  void Run() {
    while (!done_) {
      if (waiting_) waiting_();
      if (!done_ && !kv::win::WaitBusy(kv::win::GetTickCount() + kRoundMs)) g_main_context_iteration(ctx_, TRUE);
    }
  }
  void Finish() { done_ = true; }
  bool TimedOut() const { return timedOut_; }
  // A question to the user stops the clock (its box runs the same main loop): the wait starts afresh
  // after the answer.
  void StopClock() { Disarm(); }
  void RestartClock() {
    Disarm();
    Arm();
  }

 private:
  void Arm() {
    timer_ = g_timeout_source_new_seconds(static_cast<guint>(seconds_));
    g_source_set_callback(
        timer_,
        [](gpointer p) -> gboolean {
          auto* self = static_cast<GioWait*>(p);
          self->timedOut_ = true;
          g_cancellable_cancel(self->cancel_);
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(timer_, ctx_);
  }
  void Disarm() {
    if (!timer_) return;
    g_source_destroy(timer_);
    g_source_unref(timer_);
    timer_ = nullptr;
  }

  static constexpr kv::win::DWORD kRoundMs = 100;  // the windows are painted again at least this often
  GMainContext* ctx_;
  GCancellable* cancel_ = nullptr;
  GSource* timer_ = nullptr;
  int seconds_;
  const TNetWaiting& waiting_;
  bool done_ = false;
  bool timedOut_ = false;
};

// Starts an asynchronous call (start(callback, data)) on the wait's context and waits for its end;
// finish(source, result, &error) collects it. The error it ended with, or none.
template <typename Start, typename Finish>
GErrorPtr GioAwait(GioWait& wait, Start start, Finish finish) {
  struct Done {
    GioWait* w;
    Finish finish;
    GError* e = nullptr;
  } done{&wait, finish};
  start(
      [](GObject* src, GAsyncResult* res, gpointer p) {
        auto* d = static_cast<Done*>(p);
        d->finish(src, res, &d->e);
        d->w->Finish();
      },
      &done);
  wait.Run();
  return GErrorPtr(done.e);
}

// The mount operation: answers the password once from what the user typed, puts the service's questions
// to the user, and never lets the service save the password.
struct GioAsking {
  GioWait* wait = nullptr;
  const TNetAsk* ask = nullptr;
  std::string cUser;
  std::string cPassword;
  int nPasswordAsks = 0;
  bool lRefused = false;        // asked for the password a second time: the first was not taken
  bool lNoPassword = false;     // asked for a password and none was typed
  bool lUserGaveUp = false;     // a question was answered with giving up
};

void OnAskPassword(GMountOperation* op, const char* /*message*/, const char* defaultUser,
                   const char* defaultDomain, GAskPasswordFlags flags, gpointer data) {
  auto* a = static_cast<GioAsking*>(data);
  const bool anonymousOk = (flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED) != 0;
  if (++a->nPasswordAsks > 1) {
    a->lRefused = true;
    g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
    return;
  }
  if ((flags & G_ASK_PASSWORD_NEED_PASSWORD) && a->cPassword.empty() && !(anonymousOk && a->cUser.empty())) {
    a->lNoPassword = true;
    g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
    return;
  }
  if (anonymousOk && a->cUser.empty() && a->cPassword.empty()) {
    g_mount_operation_set_anonymous(op, TRUE);
  } else {
    if (flags & G_ASK_PASSWORD_NEED_USERNAME)
      g_mount_operation_set_username(op, a->cUser.empty() ? (defaultUser ? defaultUser : "") : a->cUser.c_str());
    if (flags & G_ASK_PASSWORD_NEED_DOMAIN) g_mount_operation_set_domain(op, defaultDomain ? defaultDomain : "");
    if (flags & G_ASK_PASSWORD_NEED_PASSWORD) g_mount_operation_set_password(op, a->cPassword.c_str());
  }
  g_mount_operation_set_password_save(op, G_PASSWORD_SAVE_NEVER);
  g_mount_operation_reply(op, G_MOUNT_OPERATION_HANDLED);
}

void GioQuestion(GMountOperation* op, GioAsking* a, const char* message, const char* const* choices) {
  std::vector<std::string> list;
  for (const char* const* c = choices; c && *c; ++c) list.emplace_back(*c);
  a->wait->StopClock();
  const int n = a->ask && *a->ask ? (*a->ask)(message ? message : "", list) : -1;
  a->wait->RestartClock();
  if (n < 0 || n >= static_cast<int>(list.size())) {
    a->lUserGaveUp = true;
    g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
    return;
  }
  g_mount_operation_set_choice(op, n);
  g_mount_operation_reply(op, G_MOUNT_OPERATION_HANDLED);
}

void OnAskQuestion(GMountOperation* op, const char* message, const char* const* choices, gpointer data) {
  GioQuestion(op, static_cast<GioAsking*>(data), message, choices);
}

void OnShowProcesses(GMountOperation* op, const char* message, GArray* /*pids*/, const char* const* choices,
                     gpointer data) {
  GioQuestion(op, static_cast<GioAsking*>(data), message, choices);
}

GRef<GMountOperation> GioMountOperation(GioAsking& a) {
  GRef<GMountOperation> op(g_mount_operation_new());
  g_signal_connect(op.get(), "ask-password", G_CALLBACK(OnAskPassword), &a);
  g_signal_connect(op.get(), "ask-question", G_CALLBACK(OnAskQuestion), &a);
  g_signal_connect(op.get(), "show-processes", G_CALLBACK(OnShowProcesses), &a);
  return op;
}

// The folder the service shows the file as (its FUSE view), or "" without one.
std::string GioFolderOf(GFile* f) { return GioText(g_file_get_path(f)); }

// The outcome of a finished operation from its error.
TNetOutcome GioOutcome(GError* e, const GioAsking& a, const GioWait& w) {
  TNetOutcome o;
  if (!e) {
    o.nResult = TNetResult::Done;
    return o;
  }
  o.cDetail = e->message ? e->message : "";
  if (a.lRefused) o.nResult = TNetResult::LoginRefused;
  else if (a.lNoPassword) o.nResult = TNetResult::PasswordNeeded;
  else if (a.lUserGaveUp) o.nResult = TNetResult::Cancelled;
  else if (w.TimedOut()) o.nResult = TNetResult::TimedOut;
  else if (g_error_matches(e, G_IO_ERROR, G_IO_ERROR_ALREADY_MOUNTED)) o.nResult = TNetResult::AlreadyMounted;
  else if (g_error_matches(e, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED)) o.nResult = TNetResult::Unsupported;
  else if (g_error_matches(e, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED)) o.nResult = TNetResult::LoginRefused;
  else o.nResult = TNetResult::Failed;
  return o;
}

}  // namespace

void WIPESECRET(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

TNetServiceState NETMOUNTSERVICE() {
  TNetServiceState st;
  // A connection of its own for the look: the shared one would end the program if the bus went away.
  GError* e = nullptr;
  char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &e);
  GDBusConnection* bus =
      address ? g_dbus_connection_new_for_address_sync(
                    address,
                    static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                    nullptr, nullptr, &e)
              : nullptr;
  g_free(address);
  if (!bus) {
    st.nState = TNetService::NoSession;
    if (e) st.cDetail = e->message ? e->message : "";
    if (e) g_error_free(e);
    return st;
  }
  GRef<GDBusConnection> hold(bus);
  // The service first: without it GIO falls back to its local-only client as well.
  bool owned = false, startable = false;
  GioBusAnswers(bus, "NameHasOwner", kDaemonName, &owned);
  if (!owned) GioBusAnswers(bus, "ListActivatableNames", nullptr, &startable);
  if (!owned && !startable) st.nState = TNetService::NoDaemon;
  else if (!GioDaemonVfs()) st.nState = TNetService::NoGvfs;
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  return st;
}

TNetLocationCheck NETLOCATION(const std::string& cLocation, const std::string& cUser) {
  TNetLocationCheck c;
  std::string text = cLocation;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(text.begin());
  GUri* uri = text.empty() ? nullptr
                           : g_uri_parse(text.c_str(),
                                         static_cast<GUriFlags>(G_URI_FLAGS_PARSE_RELAXED | G_URI_FLAGS_HAS_PASSWORD),
                                         nullptr);
  if (!uri) {
    c.nState = TNetLocation::NotALocation;
    return c;
  }
  c.cScheme = g_uri_get_scheme(uri);
  for (char& ch : c.cScheme) ch = static_cast<char>(g_ascii_tolower(ch));
  const char* host = g_uri_get_host(uri);
  if (c.cScheme == "file") c.nState = TNetLocation::LocalFolder;
  else if (!host || !*host) c.nState = TNetLocation::NotALocation;
  else if (g_uri_get_password(uri)) c.nState = TNetLocation::PasswordInLocation;
  if (c.nState != TNetLocation::Ok) {
    g_uri_unref(uri);
    return c;
  }
  const char* user = cUser.empty() ? g_uri_get_user(uri) : cUser.c_str();
  GUri* built = g_uri_build_with_user(G_URI_FLAGS_NONE, c.cScheme.c_str(), user, nullptr, nullptr, host,
                                      g_uri_get_port(uri), g_uri_get_path(uri), g_uri_get_query(uri),
                                      g_uri_get_fragment(uri));
  c.cUri = GioText(g_uri_to_string(built));
  g_uri_unref(built);
  g_uri_unref(uri);
  return c;
}

TNetOutcome NETMOUNT(const std::string& cUri, const std::string& cUser, const std::string& cPassword,
                     const TNetAsk& ask, int nWaitSeconds, const TNetWaiting& waiting) {
  TNetOutcome o;
  GRef<GFile> file(g_file_new_for_uri(cUri.c_str()));
  {
    GUri* u = g_uri_parse(cUri.c_str(), G_URI_FLAGS_NONE, nullptr);
    const std::string scheme = u ? g_uri_get_scheme(u) : "";
    if (u) g_uri_unref(u);
    bool known = false;
    for (const char* const* s = g_vfs_get_supported_uri_schemes(g_vfs_get_default()); s && *s; ++s)
      if (scheme == *s) known = true;
    if (!known) {
      o.nResult = TNetResult::Unsupported;
      return o;
    }
  }
  GioWait wait(nWaitSeconds, waiting);
  GioAsking a{&wait, &ask, cUser, cPassword};
  GRef<GMountOperation> op = GioMountOperation(a);
  GErrorPtr error = GioAwait(
      wait,
      [&](GAsyncReadyCallback cb, gpointer p) {
        g_file_mount_enclosing_volume(file.get(), G_MOUNT_MOUNT_NONE, op.get(), wait.Cancellable(), cb, p);
      },
      [](GObject* src, GAsyncResult* res, GError** e) { g_file_mount_enclosing_volume_finish(G_FILE(src), res, e); });
  WIPESECRET(a.cPassword);
  o = GioOutcome(error.get(), a, wait);
  if (o.nResult == TNetResult::Done || o.nResult == TNetResult::AlreadyMounted) o.cFolder = GioFolderOf(file.get());
  return o;
}

std::vector<TNetMount> NETMOUNTS() {
  std::vector<TNetMount> out;
  // A fresh look at the service each time: the monitor is let go at the end, so the next list asks anew.
  GRef<GVolumeMonitor> monitor(g_volume_monitor_get());
  GList* mounts = g_volume_monitor_get_mounts(monitor.get());
  for (GList* l = mounts; l; l = l->next) {
    GMount* m = G_MOUNT(l->data);
    GRef<GFile> root(g_mount_get_root(m));
    if (root && !g_file_is_native(root.get())) {
      TNetMount n;
      n.cName = GioText(g_mount_get_name(m));
      n.cUri = GioText(g_file_get_uri(root.get()));
      n.cFolder = GioFolderOf(root.get());
      out.push_back(std::move(n));
    }
  }
  g_list_free_full(mounts, g_object_unref);
  return out;
}

TNetOutcome NETUNMOUNT(const std::string& cUri, const TNetAsk& ask, int nWaitSeconds, const TNetWaiting& waiting) {
  TNetOutcome o;
  GRef<GFile> file(g_file_new_for_uri(cUri.c_str()));
  GError* e = nullptr;
  GRef<GMount> mount(g_file_find_enclosing_mount(file.get(), nullptr, &e));
  if (!mount) {
    o.nResult = TNetResult::Failed;
    if (e) o.cDetail = e->message ? e->message : "";
    if (e) g_error_free(e);
    return o;
  }
  GioWait wait(nWaitSeconds, waiting);
  GioAsking a{&wait, &ask, {}, {}};
  GRef<GMountOperation> op = GioMountOperation(a);
  GErrorPtr error = GioAwait(
      wait,
      [&](GAsyncReadyCallback cb, gpointer p) {
        g_mount_unmount_with_operation(mount.get(), G_MOUNT_UNMOUNT_NONE, op.get(), wait.Cancellable(), cb, p);
      },
      [](GObject* src, GAsyncResult* res, GError** e) { g_mount_unmount_with_operation_finish(G_MOUNT(src), res, e); });
  return GioOutcome(error.get(), a, wait);
}

}  // namespace kv::shell
