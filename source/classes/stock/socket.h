// TSocket: the kit's TCP client socket. Its events come as window messages on the window given (the message
// loop carries them, no threads): bConnect once connected, bRead when data has arrived (GetData takes it),
// bWrite when more can be sent, bClose when the peer closed or the connect failed (nLastError tells why).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "source/classes/window.h"

namespace kv::classes {

class TSocket : public std::enable_shared_from_this<TSocket> {
 public:
  int nSocket = -1;
  int nPort = 0;
  std::string cIPAddr;
  int nLastError = 0;  // errno of the last failure (a refused connect, a failed send), 0 when none
  std::weak_ptr<TWindow> oWnd;
  std::function<void(TSocket&)> bConnect, bRead, bWrite, bClose;

  // A socket whose events come to oWnd (default: the default window).
  static std::shared_ptr<TSocket> New(const PWindow& oWnd = nullptr);
  ~TSocket();
  // Starts connecting to a host (name or dotted address); false at once when the name is unknown or the
  // connect cannot start.
  bool Connect(const std::string& cAddr, int nPort);
  // Sends all of cData (waiting up to 5 seconds for room); the bytes sent, -1 on a failure.
  int SendData(std::string_view cData);
  // What has arrived so far; on a plain connection at most about nMax bytes a call (the rest is told again).
  std::string GetData(std::size_t nMax = std::string::npos);
  void Close();
  void End() { Close(); }
  // Upgrades the connection to TLS (a mail server's STARTTLS): the handshake runs here, waiting up to 10
  // seconds, and the server's certificate must be valid for cHost under the system's trusted certificates (or
  // those of cCaFile). False with the reason in cWhy; then the socket is unusable and should be closed.
  bool StartTls(const std::string& cHost, const std::string& cCaFile, std::string& cWhy);
  bool IsTls() const { return pTls != nullptr; }
  // A socket event for this socket (the window's AsyncSelect hands it over).
  void HandleEvent(long nEvent, int nError);
  // Hands a window's socket message to its socket; false when no live socket has that number.
  static bool Dispatch(WPARAM nWParam, LPARAM nLParam);

 private:
  void* pTls = nullptr;     // the TLS session once StartTls succeeded (SSL*)
  void* pTlsCtx = nullptr;  // its context (SSL_CTX*)
};

}  // namespace kv::classes
