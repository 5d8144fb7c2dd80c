// The mail client that sends the error report: a small SMTP dialogue over the kit's socket, its events
// carried by a window's message loop (no threads), with AUTH LOGIN, STARTTLS where the server offers it, one
// message with base64 attachments, and the recipient's mail exchanger found by our own MX query.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "source/classes/stock/meter.h"
#include "source/classes/stock/socket.h"
#include "source/classes/window.h"

namespace kv::shell {

class TKvSmtpServer : public std::enable_shared_from_this<TKvSmtpServer> {
 public:
  // Dialogue states: 0 idle, 1 connected; with authentication 11 (helo answered?), 12, 13, 14 (the 1.1 to 1.4
  // of the login); 2 helo answered, 3 mail from, 4 rcpt to, 5 data, 6 body sent. Two more of our own come
  // before the helo when the server offers STARTTLS: 20 (ehlo answered?) and 21 (ready for the handshake?).
  enum : int { ST_IDLE = 0, ST_CONNECTED = 1, ST_AUTH1 = 11, ST_AUTH2 = 12, ST_AUTH3 = 13, ST_AUTH4 = 14,
               ST_HELO = 2, ST_FROM = 3, ST_RCPT = 4, ST_DATA = 5, ST_BODY = 6, ST_EHLO = 20, ST_TLS = 21 };

  kv::classes::PWindow oWnd;
  std::string cFromEmail, cToEmail, cSubject, cBody;
  std::vector<std::string> aAttachment;
  std::string cDomain, cIp;
  std::shared_ptr<kv::classes::TSocket> oSocket;
  int nStatus = ST_IDLE;
  std::string cDns;
  std::function<void()> bDone;
  std::function<void(const std::string& cMsg, const std::string& cReply)> bError;
  int nBodyType = 1;
  int nBlockSize = 1024;
  std::function<void(long nTotal, long nSent)> bAttachBlock;
  int nTimeWait = 2000;
  bool lAuthServer = false;
  std::string cServerAddress, cId, cPasswd;
  std::vector<std::pair<std::string, std::string>> aIps;
  std::function<void()> bConnect;
  int nPort = 25;           // the server's port (25 unless a setting says otherwise)
  bool lStartTls = true;    // upgrade to TLS when the server offers STARTTLS
  std::string cCaFile;      // trusted certificates for the server's ("" = the system's)
  std::string cHost;        // the host the connection goes to (its certificate must name it)
  // A login over a connection that is not encrypted would show the password to anyone on the way: it is
  // refused unless the person has allowed it ([Error Mail] Allow Plain Text).
  bool lAllowPlainText = false;
  // How long each step may take as a whole: the mail exchanger's look-up, the connect and every reply of
  // the server, from the command to the reply's last line.
  int nTimeoutMs = 30000;
  // The longest reply line taken (the protocol's own limit is 512 bytes); a longer one ends the dialogue.
  static constexpr std::size_t kMaxReplyLine = 4096;
  // The longest reply of all its lines (an extended hello lists a few dozen); a longer one ends it too.
  static constexpr std::size_t kMaxReply = 64 * 1024;

  static std::shared_ptr<TKvSmtpServer> New(kv::classes::PWindow oWnd, std::string cDns, std::string cFrom,
                                            std::string cTo, std::string cSubject, std::string cBody,
                                            std::vector<std::string> aAttachment = {}, bool lAuth = false,
                                            std::string cServer = {}, std::string cId = {},
                                            std::string cPasswd = {});
  ~TKvSmtpServer();

  void Send();
  std::string GetMx();
  std::string GetDomain() const;
  void Connect();
  void OnConnect();
  void OnClose();
  void OnRead();
  // The message text from its headers to the body, dot-stuffed, before the attachments.
  std::string MakeInfo() const;
  void OnError(const std::string& cMsg, const std::string& cReply = {});
  // Sends the file base64-encoded in chunks of nBlockSize, waiting nTimeWait after each; returns what it sent.
  std::string SendFile(const std::string& cFile);
  void WaitWait(int nMs);
  // The whole message after DATA: MakeInfo, the attachments and the end of data.
  std::string SendEMail();

 private:
  void Reply(const std::string& cReply);
  bool SendLine(const std::string& cLine);
  void Refuse(const std::string& cMsg, const std::string& cReply);
  void HeloOrLogin();
  // Each step waits until its deadline; a tick of the timer ends a step that has waited too long.
  void Await();
  void Tick();
  // The message of a failure at the step now under way.
  std::string StepMessage() const;
  // Why a step that took too long ended.
  std::string NoAnswerWithin() const;
  std::shared_ptr<kv::classes::TTimer> oTimer;
  std::chrono::steady_clock::time_point tDeadline{};
  std::string cPending;  // received text that does not yet end a reply
  std::size_t nScanned = 0;  // where in cPending the first line not yet looked at starts
  bool lTls = false;
  bool lConnecting = false;
  bool lSending = false;
  std::string cLookupWhy;  // why the mail exchanger's look-up found nothing
  // The message's own id, made when its text is first built and afresh at every Send: mail systems drop a
  // message whose id they have seen, so no two messages may share one.
  mutable std::string cMessageId;
};

// A Message-ID no other message has: "<" + the time to the microsecond, the process id and a count of this
// process's ids, "@" + the host's name (or "localhost") + ">".
std::string NEWMESSAGEID();

// Base64 (RFC 2045), lines of 76 characters ending in CR LF when nLine is not 0.
std::string BASE64(std::string_view cData, int nLine = 0);

// KV_MXQUERY(cDns, cDomain): the mail exchanger's host name, "" when none (a start-of-authority mailbox,
// which holds "@", means the domain has no MX record).
std::string KV_MXQUERY(const std::string& cDns, const std::string& cDomain, int nTimeoutMs = 3000,
                       std::string* cWhy = nullptr);

}  // namespace kv::shell
