// TSocket over the system's sockets, its events through the window system's socket messages.
#include "source/classes/stock/socket.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/win/sockets.h"

namespace kv::classes {

namespace {
std::map<int, std::weak_ptr<TSocket>>& Live() {
  static std::map<int, std::weak_ptr<TSocket>> live;
  return live;
}
}  // namespace

std::shared_ptr<TSocket> TSocket::New(const PWindow& oWnd) {
  auto s = std::make_shared<TSocket>();
  s->oWnd = oWnd ? oWnd : GETWNDDEFAULT();
  return s;
}

TSocket::~TSocket() { Close(); }

bool TSocket::Connect(const std::string& cAddr, int nPortTo) {
  Close();
  PWindow w = oWnd.lock();
  if (!w || !w->hWnd) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(cAddr.c_str(), std::to_string(nPortTo).c_str(), &hints, &found) != 0 || !found) {
    nLastError = EHOSTUNREACH;
    return false;
  }
  int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  if (fd < 0) {
    nLastError = errno;
    ::freeaddrinfo(found);
    return false;
  }
  win::WSAAsyncSelect(fd, w->hWnd, WM_ASYNCSELECT, win::FD_CONNECT | win::FD_READ | win::FD_WRITE | win::FD_CLOSE);
  int r = ::connect(fd, found->ai_addr, found->ai_addrlen);
  int err = errno;
  ::freeaddrinfo(found);
  if (r != 0 && err != EINPROGRESS) {
    win::WSAAsyncSelect(fd, w->hWnd, 0, 0);
    ::close(fd);
    nLastError = err;
    return false;
  }
  nSocket = fd;
  cIPAddr = cAddr;
  nPort = nPortTo;
  nLastError = 0;
  Live()[fd] = weak_from_this();
  return true;
}

int TSocket::SendData(std::string_view cData) {
  if (nSocket < 0) return -1;
  size_t sent = 0;
  int waited = 0;
  while (sent < cData.size()) {
    ssize_t n = ::send(nSocket, cData.data() + sent, cData.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waited < 5000) {
      pollfd p{nSocket, POLLOUT, 0};
      ::poll(&p, 1, 100);
      waited += 100;
      continue;
    }
    nLastError = n < 0 ? errno : EAGAIN;
    win::SocketReArm(nSocket, win::FD_WRITE);
    return -1;
  }
  return static_cast<int>(sent);
}

std::string TSocket::GetData() {
  std::string got;
  if (nSocket < 0) return got;
  char buf[4096];
  for (;;) {
    ssize_t n = ::recv(nSocket, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  win::SocketReArm(nSocket, win::FD_READ);
  return got;
}

void TSocket::Close() {
  if (nSocket < 0) return;
  if (PWindow w = oWnd.lock(); w && w->hWnd) win::WSAAsyncSelect(nSocket, w->hWnd, 0, 0);
  else win::WSAAsyncSelect(nSocket, win::HWND{}, 0, 0);
  Live().erase(nSocket);
  ::close(nSocket);
  nSocket = -1;
}

void TSocket::HandleEvent(long nEvent, int nError) {
  std::shared_ptr<TSocket> keep = shared_from_this();
  switch (nEvent) {
    case win::FD_CONNECT:
      if (nError) {
        nLastError = nError;
        if (bClose) bClose(*this);
      } else if (bConnect) {
        bConnect(*this);
      }
      break;
    case win::FD_READ:
      if (bRead) bRead(*this);
      else GetData();  // nobody reads: what came is dropped, so the next data is told again
      break;
    case win::FD_WRITE:
      if (bWrite) bWrite(*this);
      break;
    case win::FD_CLOSE:
      nLastError = nError;
      if (bClose) bClose(*this);
      break;
    default: break;
  }
}

bool TSocket::Dispatch(WPARAM nWParam, LPARAM nLParam) {
  auto it = Live().find(static_cast<int>(nWParam));
  if (it == Live().end()) return false;
  std::shared_ptr<TSocket> s = it->second.lock();
  if (!s) return false;
  auto l = static_cast<std::uintptr_t>(nLParam);
  s->HandleEvent(static_cast<long>(win::LOWORD(l)), static_cast<int>(win::HIWORD(l)));
  return true;
}

}  // namespace kv::classes
