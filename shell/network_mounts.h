// Network locations mounted for the user by the desktop session's own mount service (GVfs over the session
// D-Bus): is the service there, mount a location (smb://server/share, sftp://user@server/folder, ...), list
// what is mounted, unmount one. No window code: the answers are statuses with the service's own reason, and
// the dialogs of shell/network_drives.h turn them into words. Texts in and out are UTF-8.
//
// The password goes to the service through its own asking (the mount operation's ask-password), never on a
// command line or into a file, and the service is told never to save it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kv::shell {

// Why no location can be mounted here, or Ready.
enum class TNetService {
  Ready,
  NoSession,  // no D-Bus session bus for this program: the mount service lives on one
  NoGvfs,     // the bus is there but GIO has no GVfs to speak to it (GVfs is not installed)
  NoDaemon,   // nothing on the session bus provides the mount service (gvfsd) or can start it
};
struct TNetServiceState {
  TNetService nState = TNetService::Ready;
  std::string cDetail;  // the system's own message, when it gave one
};
TNetServiceState NETMOUNTSERVICE();

// The location the user typed, with the user name of its own box put in (that box wins over a name in the
// location). Empty with the reason when it is no network location.
enum class TNetLocation { Ok, NotALocation, LocalFolder, PasswordInLocation };
struct TNetLocationCheck {
  TNetLocation nState = TNetLocation::Ok;
  std::string cUri;     // the location to mount
  std::string cScheme;  // "smb", "sftp", ...
};
TNetLocationCheck NETLOCATION(const std::string& cLocation, const std::string& cUser);

// A question of the service while mounting or unmounting (an unknown host key, files still open): the
// message and its choices; the answer is the index of the choice, or -1 to give up.
using TNetAsk = std::function<int(const std::string& cMessage, const std::vector<std::string>& aChoices)>;

enum class TNetResult {
  Done,
  AlreadyMounted,  // mounted before: the location is reachable as it was
  Unsupported,     // the service mounts no location of this kind (its scheme)
  LoginRefused,    // the server did not take the user name and password
  PasswordNeeded,  // the server asks for a password and none was given
  Cancelled,       // a question of the service was answered with giving up
  TimedOut,        // no answer within the wait
  Failed,          // anything else: cDetail says what
};
struct TNetOutcome {
  TNetResult nResult = TNetResult::Failed;
  std::string cDetail;  // the service's message
  std::string cFolder;  // where the files are reachable as a folder (the service's FUSE view), "" without one
};

// What the caller does while a mount or an unmount waits, before each round of the program's main loop
// (the global default main context, where the display's events arrive too): the windows' paint work. The
// wait is not the caller's message loop, so it must take no input.
using TNetWaiting = std::function<void()>;

// How long a mount or an unmount may take before it is given up.
inline constexpr int kNetWaitSeconds = 60;

// Mounts the checked location (NETLOCATION's cUri). The password is answered only once: when the server asks
// again, the first was refused.
TNetOutcome NETMOUNT(const std::string& cUri, const std::string& cUser, const std::string& cPassword,
                     const TNetAsk& ask, int nWaitSeconds = kNetWaitSeconds, const TNetWaiting& waiting = {});

// What the service has mounted for this session (local disks are not listed).
struct TNetMount {
  std::string cName;    // the service's name for it ("user on host")
  std::string cUri;     // its root
  std::string cFolder;  // the same as a folder, "" without one
};
std::vector<TNetMount> NETMOUNTS();

// Unmounts the mount whose root is cUri (Failed with a reason when none is).
TNetOutcome NETUNMOUNT(const std::string& cUri, const TNetAsk& ask, int nWaitSeconds = kNetWaitSeconds,
                       const TNetWaiting& waiting = {});

// Overwrites a copy of a password before its memory is let go.
void WIPESECRET(std::string& s);

}  // namespace kv::shell
