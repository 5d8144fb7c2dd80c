// The registered sockets and their polling.
#include "platform/win/sockets.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/win/window.h"

namespace kv::win {

namespace {
// Per-socket registration. nEvents is the mask the caller asked for, and nArmed is the subset
// still allowed to post. Posting an event clears its bit, and SocketReArm sets it again, so each
// event is posted at most once until re-armed.
struct Entry {
  HWND hWnd{};
  UINT nMsg = 0;
  long nEvents = 0;
  long nArmed = 0;  // events that may be posted now
};
// Function-local static, so the map exists on first use whatever the order of static
// initialisation; it is keyed by descriptor.
std::map<int, Entry>& Sockets() {
  static std::map<int, Entry> s;
  return s;
}
// Both halves are cut to 16 bits, so an errno above 0xFFFF would lose its high bits.
void Post(int fd, const Entry& e, long event, int error) {
  PostMessage(e.hWnd, e.nMsg, static_cast<WPARAM>(fd),
              static_cast<LPARAM>(MAKELPARAM(static_cast<std::uint16_t>(event), static_cast<std::uint16_t>(error))));
}
}  // namespace

bool WSAAsyncSelect(int nSocket, HWND hWnd, UINT nMsg, long nEvents) {
  // A closed or invalid descriptor makes F_GETFL return -1, which the next line rejects.
  int flags = ::fcntl(nSocket, F_GETFL);
  if (nSocket < 0 || flags < 0) return false;
  if (nEvents == 0) {
    Sockets().erase(nSocket);
    return true;
  }
  ::fcntl(nSocket, F_SETFL, flags | O_NONBLOCK);
  // Registering again replaces the old entry and arms every requested event afresh.
  Sockets()[nSocket] = Entry{hWnd, nMsg, nEvents, nEvents};
  return true;
}

void SocketReArm(int nSocket, long nEvent) {
  auto it = Sockets().find(nSocket);
  // Only events that were registered can be armed; an unknown socket is ignored.
  if (it != Sockets().end()) it->second.nArmed |= nEvent & it->second.nEvents;
}

bool PollSockets() {
  auto& all = Sockets();
  // erase returns the next iterator, so entries for destroyed windows are dropped in a single
  // pass.
  for (auto it = all.begin(); it != all.end();) it = IsWindow(it->second.hWnd) ? std::next(it) : all.erase(it);
  if (all.empty()) return false;
  std::vector<pollfd> fds;
  for (auto& [fd, e] : all) {
    short want = 0;
    if (e.nArmed & (FD_READ | FD_CLOSE)) want |= POLLIN;
    if (e.nArmed & (FD_WRITE | FD_CONNECT)) want |= POLLOUT;
    if (want) fds.push_back(pollfd{fd, want, 0});
  }
  // Timeout 0: the poll never blocks. Nothing ready, or a poll error, still answers true because
  // sockets remain registered.
  if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0) return true;
  for (const pollfd& p : fds) {
    if (!p.revents) continue;
    auto it = all.find(p.fd);
    if (it == all.end()) continue;
    Entry& e = it->second;
    // While a connect is armed, only its outcome is handled this round; SO_ERROR gives the result,
    // 0 on success.
    if (e.nArmed & FD_CONNECT) {
      // A connect under way has ended, well or not.
      if (!(p.revents & (POLLOUT | POLLERR | POLLHUP))) continue;
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &err, &len);
      e.nArmed &= ~FD_CONNECT;
      Post(p.fd, e, FD_CONNECT, err);
      if (err) e.nArmed = 0;  // nothing more happens on a socket that could not connect
      else e.nArmed &= ~FD_WRITE;  // connected: writable from now on, as FD_CONNECT tells
      continue;
    }
    if ((p.revents & POLLOUT) && (e.nArmed & FD_WRITE)) {
      e.nArmed &= ~FD_WRITE;
      Post(p.fd, e, FD_WRITE, 0);
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char c;
      // Peeking one byte tells data (n > 0) from an orderly close (n == 0) without consuming
      // anything. errno is read only when n < 0.
      ssize_t n = ::recv(p.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n > 0) {
        if (e.nArmed & FD_READ) {
          e.nArmed &= ~FD_READ;
          Post(p.fd, e, FD_READ, 0);
        }
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        if (e.nArmed & FD_CLOSE) Post(p.fd, e, FD_CLOSE, n == 0 ? 0 : errno);
        // After a close or error, no event stays armed for this socket.
        e.nArmed = 0;
      }
    }
  }
  return true;
}

}  // namespace kv::win
