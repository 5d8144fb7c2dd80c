// The SMTP dialogue of the error mail, as a state machine fed by the socket's read events.
//
//   0 idle --Send--> connect --220--> 1 --(helo)--> 2 --250--> 3 (mail from) --250--> 4 (rcpt to) --250-->
//   5 (data) --354--> body sent, 6 --250--> quit, 0, bDone
// With authentication the helo is followed at once by AUTH LOGIN: 11 (250) -> 12 (334, account) -> 13 (334,
// password) -> 14 (235) -> 3. When the greeting's server offers STARTTLS we ask with "ehlo" first (20), upgrade
// the connection (21) and then go on with the helo above over TLS; a refused upgrade ends the dialogue.
// Every refusal sends QUIT, closes, and reports the step's message with the server's reply; the status stays.
// A read may hold several replies (a server answering the helo and AUTH LOGIN together): each complete reply
// (its last line "ddd " rather than "ddd-") is taken in turn.
#include "shell/smtp.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <unistd.h>
#include <netdb.h>
#include <sys/socket.h>

#include "common/lang.h"
#include "platform/sys/dns.h"
#include "platform/sys/system_reason.h"
#include "platform/win/window.h"

namespace kv::shell {

using kv::common::SETLANG;

namespace {

// GETHOSTBYNAME: the first IPv4 address of a host name as dotted text, "" when it has none.
std::string HostAddress(const std::string& cHost) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (cHost.empty() || ::getaddrinfo(cHost.c_str(), nullptr, &hints, &found) != 0 || !found) return {};
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
  ::freeaddrinfo(found);
  return text;
}

// The host name of an address, "" when it is unknown; looked up once per domain.
std::string AddressOf(std::vector<std::pair<std::string, std::string>>& aIps, const std::string& cHost) {
  for (const auto& [d, ip] : aIps)
    if (d == cHost) return ip;
  std::string ip = HostAddress(cHost);
  if (!ip.empty() && ip != "0.0.0.0") aIps.emplace_back(cHost, ip);
  return ip;
}

// The reply's code and whether it is the reply's last line.
bool ReplyEnds(const std::string& line) { return line.size() < 4 || line[3] != '-'; }

std::string FileName(const std::string& cPath) {
  const std::size_t slash = cPath.find_last_of('/');
  return slash == std::string::npos ? cPath : cPath.substr(slash + 1);
}

// The standard base64 alphabet.
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string BASE64(std::string_view cData, int nLine) {
  std::string out;
  out.reserve(cData.size() * 4 / 3 + 4 + (nLine ? cData.size() / nLine * 2 : 0));
  int col = 0;
  auto put = [&](char c) {
    out.push_back(c);
    if (nLine && ++col == nLine) {
      out += "\r\n";
      col = 0;
    }
  };
  std::size_t i = 0;
  for (; i + 2 < cData.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(cData[i]) << 16 | static_cast<unsigned char>(cData[i + 1]) << 8 |
                       static_cast<unsigned char>(cData[i + 2]);
    put(kB64[v >> 18 & 63]);
    put(kB64[v >> 12 & 63]);
    put(kB64[v >> 6 & 63]);
    put(kB64[v & 63]);
  }
  if (i < cData.size()) {
    unsigned v = static_cast<unsigned char>(cData[i]) << 16;
    if (i + 1 < cData.size()) v |= static_cast<unsigned char>(cData[i + 1]) << 8;
    put(kB64[v >> 18 & 63]);
    put(kB64[v >> 12 & 63]);
    put(i + 1 < cData.size() ? kB64[v >> 6 & 63] : '=');
    put('=');
  }
  if (nLine && col) out += "\r\n";
  return out;
}

std::string KV_MXQUERY(const std::string& cDns, const std::string& cDomain, int nTimeoutMs, std::string* cWhy) {
  std::string name = kv::sys::MXQUERY(cDns, cDomain, nTimeoutMs, cWhy);
  return name.find('@') != std::string::npos ? std::string() : name;
}

std::shared_ptr<TKvSmtpServer> TKvSmtpServer::New(kv::classes::PWindow oWnd, std::string cDns, std::string cFrom,
                                                  std::string cTo, std::string cSubject, std::string cBody,
                                                  std::vector<std::string> aAttachment, bool lAuth,
                                                  std::string cServer, std::string cId, std::string cPasswd) {
  auto s = std::make_shared<TKvSmtpServer>();
  s->oWnd = std::move(oWnd);
  s->cDns = std::move(cDns);
  s->cFromEmail = std::move(cFrom);
  s->cToEmail = std::move(cTo);
  s->cSubject = std::move(cSubject);
  s->cBody = std::move(cBody);
  s->aAttachment = std::move(aAttachment);
  s->lAuthServer = lAuth;
  s->cServerAddress = std::move(cServer);
  s->cId = std::move(cId);
  s->cPasswd = std::move(cPasswd);
  return s;
}

TKvSmtpServer::~TKvSmtpServer() {
  if (oTimer) oTimer->End();
  if (oSocket) oSocket->End();
}

std::string TKvSmtpServer::GetDomain() const {
  if (lAuthServer) return cServerAddress;
  const std::size_t at = cToEmail.find('@');
  if (at == std::string::npos) return {};
  std::string d = cToEmail.substr(at + 1);
  const std::size_t b = d.find_first_not_of(" \t"), e = d.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : d.substr(b, e - b + 1);
}

std::string TKvSmtpServer::GetMx() {
  const std::string host = KV_MXQUERY(cDns, cDomain, std::min(nTimeoutMs, 30000), &cLookupWhy);
  cHost = host;
  return host.empty() ? std::string() : AddressOf(aIps, host);
}

std::string NEWMESSAGEID() {
  static unsigned long nCount = 0;
  char host[256] = {};
  std::string domain;
  if (::gethostname(host, sizeof host - 1) == 0)
    for (const char* p = host; *p; ++p)
      if (std::isalnum(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.') domain += *p;
  while (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
  while (!domain.empty() && domain.back() == '.') domain.pop_back();
  if (domain.empty()) domain = "localhost";
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  return "<" + std::to_string(micros) + "." + std::to_string(::getpid()) + "." + std::to_string(++nCount) +
         ".korvex@" + domain + ">";
}

void TKvSmtpServer::Send() {
  cMessageId.clear();  // a new message
  if (oSocket) oSocket->End();
  nStatus = ST_IDLE;
  lTls = false;
  cPending.clear();
  nScanned = 0;
  oSocket = kv::classes::TSocket::New(oWnd);
  cDomain = GetDomain();
  if (cDomain.empty()) {
    OnError("0000 Domain name empty");
    return;
  }
  cHost = cDomain;
  cLookupWhy.clear();
  cIp = lAuthServer ? AddressOf(aIps, cDomain) : GetMx();
  if (cIp.empty() || cIp == "0.0.0.0") {
    OnError("0001 Domain Server not found", cLookupWhy);
    return;
  }
  Connect();
}

void TKvSmtpServer::Await() {
  tDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(nTimeoutMs, 1));
  if (!oTimer) {
    std::weak_ptr<TKvSmtpServer> self = weak_from_this();
    kv::classes::PWindow owner = oSocket ? oSocket->oWnd.lock() : nullptr;
    oTimer = kv::classes::TTimer::New(std::clamp(nTimeoutMs / 4, 1, 250), [self] {
      if (auto s = self.lock()) s->Tick();
    }, owner ? owner : oWnd);
  }
  oTimer->Activate();
}

void TKvSmtpServer::Tick() {
  if (lSending) return;  // the body is on its way: its reply is awaited once it has gone
  if (nStatus == ST_IDLE && !lConnecting) {
    oTimer->DeActivate();
    return;
  }
  if (std::chrono::steady_clock::now() < tDeadline) return;
  oTimer->DeActivate();
  const std::string why = NoAnswerWithin();
  if (std::exchange(lConnecting, false)) {
    if (oSocket) oSocket->End();
    return OnError("0002 Connect Error", why);
  }
  Refuse(StepMessage(), why);
}

std::string TKvSmtpServer::NoAnswerWithin() const {
  return "no answer from the server within " + std::to_string((nTimeoutMs + 999) / 1000) + " seconds";
}

std::string TKvSmtpServer::StepMessage() const {
  switch (nStatus) {
    case ST_AUTH1:
    case ST_AUTH2: return "0001 This Server is not Auth Server";
    case ST_AUTH3: return "0001 User not found";
    case ST_AUTH4: return "0001 incorrect password";
    case ST_HELO: return "0003 helo error";
    case ST_FROM: return "0004 mail from  Error";
    case ST_RCPT: return "0005 RCPT TO Error";
    case ST_DATA: return "0006 DATA Error";
    case ST_BODY: return "0007 BODY Error";
    default: return "0002 Connect Error";
  }
}

void TKvSmtpServer::Connect() {
  std::weak_ptr<TKvSmtpServer> self = weak_from_this();
  oSocket->bConnect = [self](kv::classes::TSocket&) {
    if (auto s = self.lock()) s->OnConnect();
  };
  oSocket->bRead = [self](kv::classes::TSocket&) {
    if (auto s = self.lock()) s->OnRead();
  };
  oSocket->bClose = [self](kv::classes::TSocket&) {
    if (auto s = self.lock()) s->OnClose();
  };
  if (bConnect) bConnect();
  lConnecting = true;
  if (!oSocket->Connect(cIp, nPort)) {
    lConnecting = false;
    OnError("0002 Connect Error");
    return;
  }
  Await();
}

void TKvSmtpServer::OnConnect() {
  lConnecting = false;
  nStatus = ST_CONNECTED;
  Await();  // for the greeting
}

void TKvSmtpServer::OnClose() {
  // A connection that fails or ends before the dialogue does is a failure the person must hear of.
  const int was = nStatus;
  if (oTimer) oTimer->DeActivate();
  if (oSocket) oSocket->End();
  if (std::exchange(lConnecting, false)) return OnError("0002 Connect Error", kv::sys::SystemReason(oSocket ? oSocket->nLastError : 0));
  if (was == ST_IDLE) return;
  nStatus = ST_IDLE;
  OnError(was == ST_CONNECTED ? "0002 Connect Error" : "0007 BODY Error");
}

void TKvSmtpServer::OnError(const std::string& cMsg, const std::string& cReply) {
  if (bError) bError(cMsg, cReply);
}

bool TKvSmtpServer::SendLine(const std::string& cLine) { return oSocket && oSocket->SendData(cLine + "\r\n") >= 0; }

void TKvSmtpServer::Refuse(const std::string& cMsg, const std::string& cReply) {
  if (oTimer) oTimer->DeActivate();
  SendLine("QUIT");
  const int keep = nStatus;
  nStatus = ST_IDLE;  // the close that follows is ours, not the server's
  oSocket->End();
  nStatus = keep;
  OnError(cMsg, cReply);
}

void TKvSmtpServer::OnRead() {
  if (!oSocket) return;
  cPending += oSocket->GetData(kMaxReplyLine + 2);
  // A step is bounded as a whole, however the server deals its reply out: lines that keep coming (each
  // "220-" a continuation) neither stretch the step's time nor grow the reply past kMaxReply. The clock
  // is read here too, as a window busy with arriving data may see its timer late.
  if (nStatus != ST_IDLE && !lSending && std::chrono::steady_clock::now() >= tDeadline)
    return Refuse(StepMessage(), NoAnswerWithin());
  auto tooLong = [this] {
    Refuse(StepMessage(), "the server's reply has a line longer than " + std::to_string(kMaxReplyLine) + " bytes");
  };
  // Take each complete reply in turn; a reply of several lines ends at its line "ddd text". nScanned: the
  // start of the first line not yet looked at (the lines before it continue the reply).
  for (;;) {
    std::size_t from = nScanned, end = std::string::npos;
    for (;;) {
      const std::size_t nl = cPending.find("\r\n", from);
      if (nl == std::string::npos) {
        if (cPending.size() - from > kMaxReplyLine) return tooLong();
        break;
      }
      if (nl - from > kMaxReplyLine) return tooLong();
      if (ReplyEnds(cPending.substr(from, nl - from))) {
        end = nl + 2;
        break;
      }
      from = nl + 2;
    }
    nScanned = from;
    if (end == std::string::npos) {
      if (cPending.size() > kMaxReply)
        return Refuse(StepMessage(), "the server's reply is longer than " + std::to_string(kMaxReply) + " bytes");
      return;
    }
    const std::string reply = cPending.substr(0, end);
    cPending.erase(0, end);
    nScanned = 0;
    if (reply.size() > kMaxReply)
      return Refuse(StepMessage(), "the server's reply is longer than " + std::to_string(kMaxReply) + " bytes");
    Reply(reply);
    if (!oSocket || oSocket->nSocket < 0) return;
    if (nStatus != ST_IDLE) Await();  // the next step's reply
  }
}

void TKvSmtpServer::HeloOrLogin() {
  if (lAuthServer && !lTls && !lAllowPlainText)
    return Refuse(SETLANG("0001 메일을 보내지 않았습니다: 서버가 암호화(STARTTLS)를 제공하지 않으며, 암호는 암호화되지 않은 "
                          "연결로 보내지 않습니다.\r\nkorvex.ini의 [Error Mail] Allow Plain Text=1 로 허용할 수 있습니다.",
                          "0001 The mail was not sent: the server offers no encryption (STARTTLS), and the password is "
                          "not sent over a connection that is not encrypted.\r\n[Error Mail] Allow Plain Text=1 in korvex.ini "
                          "allows it."),
                  SETLANG("암호화 없음 (STARTTLS)", "no STARTTLS"));
  // AUTH is an extension: a server offers it only after the extended hello, so a login starts with "ehlo".
  SendLine((lAuthServer ? "ehlo " : "helo ") + cDomain);
  if (!lAuthServer) {
    nStatus = ST_HELO;
    return;
  }
  SendLine("AUTH LOGIN");
  nStatus = ST_AUTH1;
}

void TKvSmtpServer::Reply(const std::string& cReply) {
  const std::string code = cReply.substr(0, 3);
  // The last line of the reply: what an ehlo says it offers is on its lines.
  switch (nStatus) {
    case ST_IDLE:
      return;
    case ST_CONNECTED:
      if (code != "220") return Refuse("0002 Connect Error", cReply);
      if (lStartTls && !lTls) {
        SendLine("ehlo " + cDomain);
        nStatus = ST_EHLO;
        return;
      }
      return HeloOrLogin();
    case ST_EHLO: {
      if (code != "250") return HeloOrLogin();  // a server without ehlo: the plain dialogue
      std::string upper = cReply;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (upper.find("STARTTLS") == std::string::npos) return HeloOrLogin();
      SendLine("STARTTLS");
      nStatus = ST_TLS;
      return;
    }
    case ST_TLS: {
      if (code != "220") return Refuse("0002 Connect Error", cReply);
      std::string why;
      if (!oSocket->StartTls(cHost, cCaFile, why))
        return Refuse("0002 Connect Error", why);
      lTls = true;
      return HeloOrLogin();
    }
    case ST_AUTH1:
      if (code != "250") return Refuse("0001 This Server is not Auth Server", cReply);
      nStatus = ST_AUTH2;
      return;
    case ST_AUTH2:
      if (code != "334") return Refuse("0001 This Server is not Auth Server", cReply);
      SendLine(BASE64(cId));
      nStatus = ST_AUTH3;
      return;
    case ST_AUTH3:
      if (code != "334") return Refuse("0001 User not found", cReply);
      SendLine(BASE64(cPasswd));
      nStatus = ST_AUTH4;
      return;
    case ST_AUTH4:
      if (code != "235") return Refuse("0001 incorrect password", cReply);
      SendLine("mail from:<" + cFromEmail + ">");
      nStatus = ST_FROM;
      return;
    case ST_HELO:
      if (code != "250") return Refuse("0003 helo error", cReply);
      SendLine("mail from:<" + cFromEmail + ">");
      nStatus = ST_FROM;
      return;
    case ST_FROM:
      if (code != "250") return Refuse("0004 mail from  Error", cReply);
      SendLine("RCPT TO:<" + cToEmail + ">");
      nStatus = ST_RCPT;
      return;
    case ST_RCPT:
      if (code != "250") return Refuse("0005 RCPT TO Error", cReply);
      SendLine("DATA");
      nStatus = ST_DATA;
      return;
    case ST_DATA:
      if (code != "354") return Refuse("0006 DATA Error", cReply);
      nStatus = ST_BODY;
      lSending = true;
      SendEMail();
      lSending = false;
      return;
    case ST_BODY:
      if (code != "250") return Refuse("0007 BODY Error", cReply);
      SendLine("QUIT");
      nStatus = ST_IDLE;
      if (oTimer) oTimer->DeActivate();
      oSocket->End();
      kv::classes::SYSREFRESH();
      if (bDone) bDone();
      return;
    default:
      return;
  }
}

std::string TKvSmtpServer::MakeInfo() const {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  // The local time with its own zone: a fixed zone would date the mail wrongly outside Korea.
  // A zone lies within a day of UTC; the bound also tells the formatter the field is two digits.
  const long off = t.tm_gmtoff / 60;
  const int minutes = static_cast<int>(std::labs(off) % (24 * 60));
  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02d%02d", off < 0 ? '-' : '+', minutes / 60, minutes % 60);
  char when[64];
  std::snprintf(when, sizeof when, "%s, %d %s %d %02d:%02d:%02d %s", kDays[t.tm_wday], t.tm_mday, kMonths[t.tm_mon],
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, zone);
  const bool parts = !aAttachment.empty();
  std::string m;
  auto line = [&m](const std::string& s) { m += s + "\r\n"; };
  line("From: " + cFromEmail);
  line("To: " + cToEmail);
  line("Subject: " + cSubject);
  line(std::string("Date: ") + when);
  if (cMessageId.empty()) cMessageId = NEWMESSAGEID();
  line("Message-ID: " + cMessageId);
  line("MIME-Version: 1.0");
  if (parts) {
    line("Content-Type: multipart/mixed;");
    line("\tboundary=\"NextPart\"");
  }
  line("x-Priority: 3 (Normal)");
  line("X-MSMail-Priority: Normal");
  line("X-Mailer: KvSmtp Outlook, Build 10.0.2627");
  line("X-MimeOLE: Produced By Korvex");
  line("Importance: Normal");
  if (parts) {
    line("");
    line("This is a multi-part message in MIME format.");
    line("");
    line("--NextPart");
  }
  line(nBodyType == 1 ? "Content-Type: text/plain;" : "Content-Type: text/html;");
  line("\tcharset=\"EUC-KR\"");
  // A body with Hangul carries 8-bit EUC-KR bytes: its part says so, as a plain ASCII body says 7bit.
  const bool eightBit = std::any_of(cBody.begin(), cBody.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
  line(eightBit ? "Content-Transfer-Encoding: 8bit" : "Content-Transfer-Encoding: 7bit");
  line("");
  m += cBody;
  // Dot-stuffing: a line that begins with "." gets a second one, so the end of data stays unambiguous.
  std::string out;
  out.reserve(m.size() + 8);
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (m[i] == '.' && (i == 0 || (i >= 2 && m[i - 1] == '\n' && m[i - 2] == '\r'))) out.push_back('.');
    out.push_back(m[i]);
  }
  return out;
}

void TKvSmtpServer::WaitWait(int nMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
  do {
    kv::classes::SYSREFRESH();
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (true);
}

std::string TKvSmtpServer::SendFile(const std::string& cFile) {
  std::ifstream in(cFile, std::ios::binary);
  if (!in) return {};
  std::stringstream all;
  all << in.rdbuf();
  const std::string encoded = BASE64(all.str(), 76);
  const long total = static_cast<long>(encoded.size());
  long sent = 0;
  while (sent < total && oSocket && oSocket->nSocket >= 0) {
    const long n = std::min<long>(nBlockSize, total - sent);
    if (oSocket->SendData(std::string_view(encoded).substr(static_cast<std::size_t>(sent), static_cast<std::size_t>(n))) < 0)
      return encoded.substr(0, static_cast<std::size_t>(sent));
    sent += n;
    if (bAttachBlock) bAttachBlock(total, sent);
    WaitWait(nTimeWait);
  }
  return encoded;
}

std::string TKvSmtpServer::SendEMail() {
  std::string head = MakeInfo();
  oSocket->SendData(head);
  bool any = false;
  for (const std::string& f : aAttachment) {
    std::ifstream probe(f, std::ios::binary | std::ios::ate);
    if (f.empty() || !probe || probe.tellg() <= 0) continue;
    any = true;
    const std::string name = FileName(f);
    std::string part = "\r\n\r\n--NextPart\r\n";
    part += "Content-Type: application/octet-stream;\r\n\tname=\"" + name + "\"\r\n";
    part += "Content-Transfer-Encoding: base64\r\n";
    part += "Content-Disposition: ATTACHMENT;\r\n\tfilename=\"" + name + "\"\r\n\r\n";
    oSocket->SendData(part);
    head += part;
    WaitWait(nTimeWait);
    head += SendFile(f);
    WaitWait(nTimeWait);
  }
  std::string end = "\r\n";
  if (!aAttachment.empty()) end += "--NextPart--\r\n\r\n";
  end += ".\r\n";
  if (oSocket && oSocket->nSocket >= 0) oSocket->SendData(end);
  (void)any;
  return head + end;
}

}  // namespace kv::shell
