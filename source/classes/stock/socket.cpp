// TSocket over the system's sockets, its events through the window system's socket messages.
#include "source/classes/stock/socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <chrono>
#include <map>

#include "platform/win/sockets.h"

namespace kv::classes {

namespace {
// Maps each connected descriptor to its socket, so Dispatch can route a window message by the
// descriptor in wParam. Weak entries do not keep a socket alive, and Close erases the entry.
std::map<int, std::weak_ptr<TSocket>>& Live() {
  static std::map<int, std::weak_ptr<TSocket>> live;
  return live;
}
}  // namespace

std::shared_ptr<TSocket> TSocket::New(const PWindow& oWnd) {
  auto s = std::make_shared<TSocket>();
  // A null window falls back to whatever is the default window at the time the socket is made.
  s->oWnd = oWnd ? oWnd : GETWNDDEFAULT();
  return s;
}

TSocket::~TSocket() { Close(); }

bool TSocket::Connect(const std::string& cAddr, int nPortTo) {
  // A reused object first drops its earlier connection, and any TLS session, before starting a new
  // one.
  Close();
  PWindow w = oWnd.lock();
  // Events are posted to a window handle, so without a live window nothing starts.
  if (!w || !w->hWnd) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(cAddr.c_str(), std::to_string(nPortTo).c_str(), &hints, &found) != 0 || !found) {
    // Any resolver failure, including an empty result, is reported as EHOSTUNREACH rather than the
    // resolver's own code.
    nLastError = EHOSTUNREACH;
    return false;
  }
  int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  if (fd < 0) {
    nLastError = errno;
    ::freeaddrinfo(found);
    return false;
  }
  // The window is registered for this descriptor before connect, so the FD_CONNECT of this very
  // attempt can reach it.
  win::WSAAsyncSelect(fd, w->hWnd, WM_ASYNCSELECT, win::FD_CONNECT | win::FD_READ | win::FD_WRITE | win::FD_CLOSE);
  int r = ::connect(fd, found->ai_addr, found->ai_addrlen);
  // errno is captured before freeaddrinfo, which could change it.
  int err = errno;
  ::freeaddrinfo(found);
  // EINPROGRESS counts as a connect under way. Its outcome arrives later as FD_CONNECT, and a
  // failure then goes to bClose.
  if (r != 0 && err != EINPROGRESS) {
    // The event registration is withdrawn before the descriptor is closed, so no message names a
    // closed descriptor.
    win::WSAAsyncSelect(fd, w->hWnd, 0, 0);
    ::close(fd);
    nLastError = err;
    return false;
  }
  nSocket = fd;
  cIPAddr = cAddr;
  nPort = nPortTo;
  nLastError = 0;
  // Only a started connect is entered in Live, so messages for a failed attempt find no socket.
  Live()[fd] = weak_from_this();
  return true;
}

int TSocket::SendData(std::string_view cData) {
  if (nSocket < 0) return -1;
  size_t sent = 0;
  int waited = 0;
  while (sent < cData.size()) {
    ssize_t n;
    if (pTls) {
      // Each pass writes what is still unsent. A partial write advances sent and loops again.
      const int w = SSL_write(static_cast<SSL*>(pTls), cData.data() + sent, static_cast<int>(cData.size() - sent));
      if (w <= 0) {
        const int e = SSL_get_error(static_cast<SSL*>(pTls), w);
        // OpenSSL's want-read and want-write become EAGAIN, so the shared wait below handles them.
        // Any other TLS error becomes EPROTO.
        errno = (e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ) ? EAGAIN : EPROTO;
      }
      n = w;
    } else {
      n = ::send(nSocket, cData.data() + sent, cData.size() - sent, MSG_NOSIGNAL);
    }
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    // A full buffer is waited on in 100 ms polls, counted rather than timed. After 50 waits (about
    // 5 seconds) the send gives up.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waited < 5000) {
      pollfd p{nSocket, POLLOUT, 0};
      ::poll(&p, 1, 100);
      waited += 100;
      continue;
    }
    // A return of 0 carries no errno, so EAGAIN is recorded. FD_WRITE is re-armed so the owner
    // hears when room returns. Bytes already sent are not reported: the result is -1.
    nLastError = n < 0 ? errno : EAGAIN;
    win::SocketReArm(nSocket, win::FD_WRITE);
    return -1;
  }
  return static_cast<int>(sent);
}

std::string TSocket::GetData(std::size_t nMax) {
  std::string got;
  if (nSocket < 0) return got;
  char buf[4096];
  // A TLS session may hold decrypted bytes the socket no longer signals, so it is read to its end.
  while (pTls || got.size() < nMax) {
    // Reads come in 4096-byte chunks. On a plain socket the loop stops at nMax or when recv gives
    // 0 or -1: with nMax 100, one read of up to 4096 bytes ends it. With TLS it reads until
    // SSL_read gives nothing.
    ssize_t n = pTls ? SSL_read(static_cast<SSL*>(pTls), buf, sizeof buf) : ::recv(nSocket, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  // Re-arming FD_READ makes the window hear again about bytes still waiting.
  win::SocketReArm(nSocket, win::FD_READ);
  return got;
}

void TSocket::Close() {
  if (nSocket < 0) return;
  // Registration is withdrawn through the window if it still lives, otherwise with a null window,
  // before the descriptor is closed.
  if (PWindow w = oWnd.lock(); w && w->hWnd) win::WSAAsyncSelect(nSocket, w->hWnd, 0, 0);
  else win::WSAAsyncSelect(nSocket, win::HWND{}, 0, 0);
  Live().erase(nSocket);
  if (pTls) {
    // The session is shut down and freed before its context, and both go before the descriptor
    // closes.
    SSL_shutdown(static_cast<SSL*>(pTls));
    SSL_free(static_cast<SSL*>(pTls));
    pTls = nullptr;
  }
  if (pTlsCtx) {
    SSL_CTX_free(static_cast<SSL_CTX*>(pTlsCtx));
    pTlsCtx = nullptr;
  }
  ::close(nSocket);
  nSocket = -1;
}

bool TSocket::StartTls(const std::string& cHost, const std::string& cCaFile, std::string& cWhy) {
  // Refuses when nothing is connected or the connection is already secured.
  if (nSocket < 0 || pTls) {
    cWhy = "no connection to secure";
    return false;
  }
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) {
    cWhy = "TLS is not available";
    return false;
  }
  // The context is stored at once, so Close frees it even when a later step fails.
  pTlsCtx = ctx;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  // An empty cCaFile means the system's default trust store; otherwise only that file's
  // certificates are trusted.
  if (cCaFile.empty() ? SSL_CTX_set_default_verify_paths(ctx) != 1
                      : SSL_CTX_load_verify_locations(ctx, cCaFile.c_str(), nullptr) != 1) {
    cWhy = "no trusted certificates to check the server with";
    return false;
  }
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, nSocket);
  SSL_set_tlsext_host_name(ssl, cHost.c_str());
  // The certificate must name the server we meant, by host name or by address.
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  in_addr probe{};
  // A dotted IPv4 address is checked against the certificate's address entries; anything else is
  // checked as a host name.
  if (::inet_pton(AF_INET, cHost.c_str(), &probe) == 1) X509_VERIFY_PARAM_set1_ip_asc(param, cHost.c_str());
  else X509_VERIFY_PARAM_set1_host(param, cHost.c_str(), 0);
  // Each want-read or want-write polls for that readiness with the time left. When the 10 seconds
  // run out, or another error comes, the handshake fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const int r = SSL_connect(ssl);
    if (r == 1) break;
    const int e = SSL_get_error(ssl, r);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if ((e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) && left.count() > 0) {
      pollfd p{nSocket, static_cast<short>(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
      continue;
    }
    // A failed certificate check reports the verify error's text; other failures give a general
    // message. The session is freed, but the context stays for Close.
    const long verify = SSL_get_verify_result(ssl);
    cWhy = verify != X509_V_OK ? std::string("server certificate: ") + X509_verify_cert_error_string(verify)
                               : std::string("TLS handshake failed");
    SSL_free(ssl);
    return false;
  }
  pTls = ssl;
  // FD_READ is re-armed, since the handshake may have taken notifications and decrypted data may
  // already wait in the session.
  win::SocketReArm(nSocket, win::FD_READ);
  return true;
}

void TSocket::HandleEvent(long nEvent, int nError) {
  // Holds the object while a callback runs, because a callback may drop the owner's last
  // reference, for instance by closing.
  std::shared_ptr<TSocket> keep = shared_from_this();
  switch (nEvent) {
    case win::FD_CONNECT:
      // A failed connect is reported through bClose with its error, never through bConnect.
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
  // wParam is the descriptor; lParam carries the event in its low word and the error in its high
  // word.
  s->HandleEvent(static_cast<long>(win::LOWORD(l)), static_cast<int>(win::HIWORD(l)));
  return true;
}

}  // namespace kv::classes
