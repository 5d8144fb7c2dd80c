// The error mail's client against real servers on loopback: the private SMTP server (.ci/services/smtp:
// STARTTLS, AUTH LOGIN, each message kept as a file) and the private DNS server (.ci/services/dns: MX for
// korvex.test). Without KV_TEST_SMTP / KV_TEST_DNS those cases skip. The DNS answer's walk and the failures
// of each step are checked against answers and a scripted peer of the test.
#include "shell/smtp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "common/globals.h"
#include "platform/sys/cp949.h"
#include "platform/sys/dns.h"
#include "platform/win/headless.h"
#include "tests/source/classes/classes_fixture.h"

namespace {

namespace fs = std::filesystem;
using kv::shell::TKvSmtpServer;

std::map<std::string, std::string> Settings(const char* var) {
  std::map<std::string, std::string> m;
  const char* v = std::getenv(var);
  if (!v) return m;
  std::stringstream in(v);
  std::string kv;
  while (std::getline(in, kv, ';'))
    if (auto eq = kv.find('='); eq != std::string::npos) m[kv.substr(0, eq)] = kv.substr(eq + 1);
  return m;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Smtp : public kv::classes::testing::ClassesTest {
 protected:
  void SetUp() override {
    ClassesTest::SetUp();
    wnd = Plain();
    scratch = fs::temp_directory_path() / ("kvsmtp_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(scratch);
  }
  void TearDown() override {
    fs::remove_all(scratch);
    ClassesTest::TearDown();
  }
  // Lets the window's messages run until the mail is done or has failed (a generous deadline: servers load).
  void Run(const std::shared_ptr<TKvSmtpServer>& m) {
    done = false;
    error.clear();
    m->bDone = [this] { done = true; };
    m->bError = [this](const std::string& msg, const std::string& reply) {
      error = msg;
      errorReply = reply;
    };
    m->nTimeWait = 1;
    m->Send();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && error.empty() && std::chrono::steady_clock::now() < until) {
      kv::classes::SYSREFRESH();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      kv::win::headless::AdvanceTime(2);  // the windows' clock (their timers) follows the real one
    }
  }
  // The newest message the server kept, waiting for it to be written.
  std::string Received(const std::string& folder, std::size_t before) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      std::vector<fs::path> mails;
      for (auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".eml") mails.push_back(e.path());
      if (mails.size() > before) {
        std::sort(mails.begin(), mails.end());
        return Slurp(mails.back());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }
  static std::size_t Count(const std::string& folder) {
    std::size_t n = 0;
    for (auto& e : fs::directory_iterator(folder)) n += e.path().extension() == ".eml";
    return n;
  }
  kv::classes::PWindow wnd;
  fs::path scratch;
  bool done = false;
  std::string error, errorReply;
};

// What the server keeps is the message from its headers on, with the dot-stuffing undone; the client's own
// text (SendEMail) is the same bytes before the end-of-data line, with its dots doubled.
std::string Unstuffed(std::string wire) {
  const std::string end = "\r\n.\r\n";
  if (wire.size() >= end.size() && wire.compare(wire.size() - end.size(), end.size(), end) == 0)
    wire.erase(wire.size() - 3);  // not resize, whose growing path GCC 12 would take a wrapped length into
  std::string out;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    if (wire[i] == '.' && i + 1 < wire.size() && wire[i + 1] == '.' && (i == 0 || (i >= 2 && wire[i - 1] == '\n')))
      continue;
    out.push_back(wire[i]);
  }
  return out;
}

TEST_F(Smtp, TheReportArrivesByteForByteThroughTheServerAndByItsMailExchanger) {
  auto smtp = Settings("KV_TEST_SMTP");
  auto dns = std::getenv("KV_TEST_DNS");
  if (smtp.empty()) GTEST_SKIP() << "KV_TEST_SMTP not set (.ci/services/smtp start)";
  // A CP949 report (Hangul "오류" is B F8 B7 F9) with a line that starts with a dot, attached as Error.txt.
  const fs::path report = scratch / "Error.txt";
  std::string reportText = "Version   : Korvex for Windows Version 5.0\r\n\xBF\xC0\xB7\xF9\r\n.hidden line\r\n";
  for (int i = 0; i < 60; ++i) reportText += "   Called from PROC" + std::to_string(i) + "(12)\r\n";
  std::ofstream(report, std::ios::binary) << reportText;
  const std::string body = "Error Report 2026.12.15\r\n.starts with a dot\r\n\xBF\xC0\xB7\xF9";

  struct Case { const char* name; bool auth; };
  for (Case c : {Case{"by the server with AUTH LOGIN over STARTTLS", true},
                 Case{"by the domain's mail exchanger", false}}) {
    SCOPED_TRACE(c.name);
    if (!c.auth && !dns) {
      std::cout << "[  SKIPPED ] the MX case: KV_TEST_DNS not set (.ci/services/dns start)\n";
      continue;
    }
    auto m = TKvSmtpServer::New(wnd, dns ? dns : "", "korvex@korvex.test", "support@korvex.test",
                                "[Error] Error.txt", body, {report.string()}, c.auth, c.auth ? smtp["host"] : "",
                                c.auth ? smtp["user"] : "", c.auth ? smtp["password"] : "");
    m->nPort = std::stoi(smtp["port"]);
    m->cCaFile = smtp["ca"];
    const std::size_t before = Count(smtp["dir"]);
    Run(m);
    ASSERT_TRUE(done) << "failed: " << error << " / " << errorReply;
    const std::string got = Received(smtp["dir"], before);
    // The client's own message, built again for the comparison (the Date line is the same second or the next).
    const std::string sent = Unstuffed(m->SendEMail().substr(0));
    auto dateless = [](std::string s) {
      const auto a = s.find("Date: ");
      return a == std::string::npos ? s : s.erase(a, s.find("\r\n", a) - a);
    };
    EXPECT_EQ(dateless(got), dateless(sent));
    EXPECT_NE(got.find("\r\n.starts with a dot\r\n"), std::string::npos) << "the dot line arrives unchanged";
    EXPECT_NE(got.find("Content-Type: multipart/mixed;\r\n\tboundary=\"NextPart\""), std::string::npos);
    EXPECT_NE(got.find("\tcharset=\"EUC-KR\""), std::string::npos);
    EXPECT_NE(got.find("\r\n--NextPart--\r\n"), std::string::npos);
    // The attachment decodes to the report's bytes.
    const auto at = got.find("filename=\"Error.txt\"\r\n\r\n");
    ASSERT_NE(at, std::string::npos);
    std::string b64 = got.substr(at + 24, got.find("\r\n--NextPart--") - at - 24);
    const fs::path enc = scratch / "att.b64", dec = scratch / "att.bin";
    std::ofstream(enc, std::ios::binary) << b64;
    ASSERT_EQ(std::system(("tr -d '\\r' < " + enc.string() + " | base64 -d > " + dec.string()).c_str()), 0);
    EXPECT_EQ(Slurp(dec), reportText);
  }
}

// A socket of the kind given bound to a free port on loopback (listening, for a stream); `port` takes the port.
int LoopbackSocket(int type, int& port) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  if (type == SOCK_STREAM) ::listen(fd, 1);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

// The text part says how its bytes travel: a body with Hangul (8-bit EUC-KR bytes) is declared 8bit, a body
// of ASCII alone 7bit.
TEST_F(Smtp, TheTextPartIsDeclaredAsItsBytesAre) {
  struct Case {
    std::string body;
    const char* encoding;
  } cases[] = {{"Error Report 2026.12.15\r\n\xBF\xC0\xB7\xF9", "8bit"}, {"Error Report 2026.12.15", "7bit"}};
  for (const Case& c : cases) {
    auto m = TKvSmtpServer::New(wnd, "", "korvex@korvex.test", "support@korvex.test", "[Error] Error.txt", c.body, {},
                                false, "", "", "");
    const std::string mail = m->MakeInfo();
    EXPECT_NE(mail.find(std::string("\tcharset=\"EUC-KR\"\r\nContent-Transfer-Encoding: ") + c.encoding + "\r\n"),
              std::string::npos)
        << mail;
  }
}

// Every message carries an id of its own (a mail system drops a message whose id it has seen before), made
// of the time, the process and the host, kept while the same message is built again; no empty header.
TEST_F(Smtp, EveryMessageHasAnIdOfItsOwnAndNoEmptyHeader) {
  std::set<std::string> ids;
  for (int i = 0; i < 3; ++i) {
    auto m = TKvSmtpServer::New(wnd, "", "korvex@korvex.test", "support@korvex.test", "[Error] Error.txt", "Error Report",
                                {(scratch / "Error.txt").string()}, false, "", "", "");
    const auto idOf = [](const std::string& mail) {
      const auto a = mail.find("\r\nMessage-ID: ");
      return a == std::string::npos ? std::string() : mail.substr(a + 14, mail.find("\r\n", a + 2) - a - 14);
    };
    const std::string mail = m->MakeInfo();
    const std::string id = idOf(mail);
    EXPECT_TRUE(std::regex_match(id, std::regex(R"(<\d+\.)" + std::to_string(::getpid()) + R"(\.\d+\.korvex@[A-Za-z0-9.-]+>)")))
        << id;
    EXPECT_EQ(idOf(m->MakeInfo()), id) << "the same message keeps its id";
    EXPECT_EQ(mail.find("\r\nStatus:"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Importance: Normal\r\n\r\nThis is a multi-part message in MIME format."), std::string::npos) << mail;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 3u);
}

// A scripted server of the test: answers each command with the next reply; a refusal at every step gives
// that step's message, and the client says QUIT and closes.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
    fd_ = LoopbackSocket(SOCK_STREAM, port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedServer() { Finish(); }
  // Ends the server (once the client has closed or said QUIT, or at once when nobody came) and answers what
  // it heard.
  const std::string& Finish() {
    if (thread_.joinable()) {
      ::shutdown(fd_, SHUT_RDWR);
      thread_.join();
      ::close(fd_);
    }
    return heard;
  }
  int port = 0;
  std::string heard;

 private:
  void Serve() {
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    std::size_t next = 0;
    auto say = [&] {
      if (next < replies_.size()) ::send(c, replies_[next].data(), replies_[next].size(), MSG_NOSIGNAL), ++next;
    };
    say();  // the greeting
    char buf[4096];
    std::string line;
    for (;;) {
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      heard.append(buf, static_cast<std::size_t>(n));
      line.append(buf, static_cast<std::size_t>(n));
      std::size_t nl;
      while ((nl = line.find("\r\n")) != std::string::npos) {
        const std::string cmd = line.substr(0, nl);
        line.erase(0, nl + 2);
        if (cmd == "QUIT") { ::close(c); return; }
        say();
      }
    }
    ::close(c);
  }
  std::vector<std::string> replies_;
  int fd_ = -1;
  std::thread thread_;
};

TEST_F(Smtp, EachRefusalEndsTheDialogueWithItsStepsMessage) {
  struct Case { std::vector<std::string> replies; const char* message; };
  // With a login: the greeting, the ehlo that asks for STARTTLS (none offered here), then ehlo and AUTH LOGIN.
  const std::string hi = "220 hi\r\n", ok = "250 ok\r\n";
  const Case cases[] = {
      {{"554 go away\r\n"}, "0002 Connect Error"},
      {{hi, ok, "530 no\r\n"}, "0001 This Server is not Auth Server"},
      {{hi, ok, ok, "503 no login\r\n"}, "0001 This Server is not Auth Server"},
      {{hi, ok, ok, "334 VXNlcm5hbWU6\r\n", "535 who\r\n"}, "0001 User not found"},
      {{hi, ok, ok, "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n", "535 bad\r\n"}, "0001 incorrect password"},
      {{hi, ok, ok, "334 a\r\n", "334 b\r\n", "235 in\r\n", "550 sender\r\n"}, "0004 mail from  Error"},
      {{hi, ok, ok, "334 a\r\n", "334 b\r\n", "235 in\r\n", ok, "550 nobody\r\n"}, "0005 RCPT TO Error"},
      {{hi, ok, ok, "334 a\r\n", "334 b\r\n", "235 in\r\n", ok, ok, "554 no data\r\n"}, "0006 DATA Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ScriptedServer server(c.replies);
    auto m = TKvSmtpServer::New(wnd, "", "a@b", "c@d", "s", "body", {}, true, "127.0.0.1", "id", "pw");
    m->nPort = server.port;
    m->lAllowPlainText = true;  // the steps of the login are what these cases follow
    Run(m);
    EXPECT_FALSE(done);
    EXPECT_EQ(error, c.message);
  }
  // Without a login the server is the recipient's mail exchanger; a refused helo is the helo error.
  if (const char* dns = std::getenv("KV_TEST_DNS")) {
    ScriptedServer server({hi, ok, "530 no\r\n"});
    auto m = TKvSmtpServer::New(wnd, dns, "a@b", "c@korvex.test", "s", "body");
    m->nPort = server.port;
    Run(m);
    EXPECT_EQ(error, "0003 helo error");
  }
  // Nobody listening: the connect fails and says so.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(probe);
  auto m = TKvSmtpServer::New(wnd, "", "a@b", "c@d", "s", "body", {}, true, "127.0.0.1", "id", "pw");
  m->nPort = ntohs(a.sin_port);
  Run(m);
  EXPECT_EQ(error, "0002 Connect Error");
}

// A server that offers no STARTTLS never hears the login, unless plain text is allowed; the person is told why.
TEST_F(Smtp, NoLoginOverAConnectionThatIsNotEncrypted) {
  const std::string hi = "220 hi\r\n", offers = "250-mail\r\n250 AUTH LOGIN PLAIN\r\n";
  struct TCase {
    bool allowed;
    int lang;
    const char *says, *setting, *title;  // the refusal's text (its start), the setting it names and its title
  } cases[] = {
      {false, kv::common::kLangEnglish, "0001 The mail was not sent: the server offers no encryption (STARTTLS)",
       "[Error Mail] Allow Plain Text=1", "no STARTTLS"},
      {false, kv::common::kLangKorean, "0001 메일을 보내지 않았습니다: 서버가 암호화(STARTTLS)를 제공하지 않으며",
       "[Error Mail] Allow Plain Text=1", "암호화 없음 (STARTTLS)"},
      {true, kv::common::kLangEnglish, "", "", ""},
  };
  for (const TCase& c : cases) {
    const bool allowed = c.allowed;
    kv::common::NOW_LANG = c.lang;
    SCOPED_TRACE(allowed ? "plain text allowed" : "plain text not allowed");
    ScriptedServer server({hi, offers, offers, "334 VXNlcm5hbWU6\r\n", "535 no\r\n"});
    auto m = TKvSmtpServer::New(wnd, "", "a@b", "c@d", "s", "body", {}, true, "127.0.0.1", "id", "pw");
    m->nPort = server.port;
    m->lAllowPlainText = allowed;
    Run(m);
    const std::string heard = server.Finish();
    EXPECT_FALSE(done);
    if (allowed) {
      EXPECT_NE(heard.find("AUTH LOGIN"), std::string::npos) << heard;
      EXPECT_EQ(error, "0001 User not found");
    } else {
      EXPECT_EQ(heard.find("AUTH"), std::string::npos) << heard;
      EXPECT_EQ(heard.find(kv::shell::BASE64("id")), std::string::npos) << heard;
      const std::string text = kv::sys::Cp949ToUtf8(error);
      EXPECT_EQ(text.rfind(c.says, 0), 0u) << text;
      EXPECT_NE(text.find(c.setting), std::string::npos) << text;
      EXPECT_EQ(kv::sys::Cp949ToUtf8(errorReply), c.title);
    }
  }
  kv::common::NOW_LANG = kv::common::kLangKorean;
}

// A server that stays silent at any step, or sends a line without end, ends the dialogue within the bound
// with that step's message; a DNS server that never answers likewise.
TEST_F(Smtp, SilentOrEndlessServersEndTheDialogueWithinTheBound) {
  const std::string hi = "220 hi\r\n", ok = "250 ok\r\n";
  struct Case {
    const char* what;
    std::vector<std::string> replies;
    const char* message;
    const char* reply;
  };
  const Case cases[] = {
      {"never greets", {}, "0002 Connect Error", "no answer"},
      {"silent after the ehlo", {hi}, "0002 Connect Error", "no answer"},
      {"silent after AUTH LOGIN", {hi, ok, ok}, "0001 This Server is not Auth Server", "no answer"},
      {"silent after the sender", {hi, ok, ok, "334 a\r\n", "334 b\r\n", "235 in\r\n"}, "0004 mail from  Error",
       "no answer"},
      {"a greeting of 10 MB without a line end", {"220 " + std::string(10 << 20, 'x')}, "0002 Connect Error",
       "longer than 4096"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server(c.replies);
    auto m = TKvSmtpServer::New(wnd, "", "a@b", "c@d", "s", "body", {}, true, "127.0.0.1", "id", "pw");
    m->nPort = server.port;
    m->lAllowPlainText = true;
    m->nTimeoutMs = 300;
    Run(m);
    EXPECT_FALSE(done);
    EXPECT_EQ(error, c.message);
    EXPECT_NE(errorReply.find(c.reply), std::string::npos) << errorReply;
  }
  // A DNS server that takes the question and never answers.
  int dnsPort = 0;
  const int udp = LoopbackSocket(SOCK_DGRAM, dnsPort);
  ASSERT_GE(udp, 0);
  auto m = TKvSmtpServer::New(wnd, "127.0.0.1:" + std::to_string(dnsPort), "a@b", "c@korvex.test", "s", "body");
  m->nTimeoutMs = 300;
  Run(m);
  ::close(udp);
  EXPECT_EQ(error, "0001 Domain Server not found");
  EXPECT_NE(errorReply.find("gave no answer within 300 ms"), std::string::npos) << errorReply;
}

// A hostile server that greets with "220-" continuation lines and never ends the reply: fast (a flood) or
// slowly (each line well within the step's time). The step ends as a whole either way: at the reply's size
// bound or at the step's time, never held line by line. The server stops by itself after a bounded count.
class EndlessGreeting {
 public:
  explicit EndlessGreeting(std::chrono::milliseconds pause) : pause_(pause) {
    fd_ = LoopbackSocket(SOCK_STREAM, port);
    thread_ = std::thread([this] {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      const std::string line = "220-still greeting you " + std::string(40, '.') + "\r\n";
      for (int i = 0; i < 4'000'000 && !stop_; ++i) {
        if (::send(c, line.data(), line.size(), MSG_NOSIGNAL) < 0) break;
        if (pause_.count()) std::this_thread::sleep_for(pause_);
      }
      ::close(c);
    });
  }
  ~EndlessGreeting() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  int port = 0;

 private:
  std::chrono::milliseconds pause_;
  std::atomic<bool> stop_{false};
  int fd_ = -1;
  std::thread thread_;
};

TEST_F(Smtp, AGreetingThatNeverEndsEndsTheStepAtItsSizeOrTime) {
  struct Case {
    const char* what;
    std::chrono::milliseconds pause;
    int timeoutMs;
    const char* reply;
  } cases[] = {
      {"a flood of continuation lines", std::chrono::milliseconds(0), 30000, "the server's reply is longer than 65536 bytes"},
      {"a continuation line every 20 ms", std::chrono::milliseconds(20), 300, "no answer from the server within 1 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndlessGreeting server(c.pause);
    auto m = TKvSmtpServer::New(wnd, "", "a@b", "c@d", "s", "body", {}, true, "127.0.0.1", "id", "pw");
    m->nPort = server.port;
    m->nTimeoutMs = c.timeoutMs;
    Run(m);
    EXPECT_FALSE(done);
    EXPECT_EQ(error, "0002 Connect Error");
    EXPECT_EQ(errorReply, c.reply);
  }
}

// A DNS server that answers every question with a stream of datagrams that are not its answer (another
// question's id): the look-up still ends at its bound as a whole.
TEST_F(Smtp, ADnsServerThatFloodsWithStrayAnswersEndsAtTheLookUpsBound) {
  int dnsPort = 0;
  const int udp = LoopbackSocket(SOCK_DGRAM, dnsPort);
  ASSERT_GE(udp, 0);
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    char q[512];
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    if (::recvfrom(udp, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &fl) <= 0) return;
    const std::string stray = std::string("\x00\x01\x81\x80", 4) + std::string(508, 'x');
    for (int i = 0; i < 2'000'000 && !stop; ++i)
      ::sendto(udp, stray.data(), stray.size(), 0, reinterpret_cast<sockaddr*>(&from), fl);
  });
  auto m = TKvSmtpServer::New(wnd, "127.0.0.1:" + std::to_string(dnsPort), "a@b", "c@korvex.test", "s", "body");
  m->nTimeoutMs = 300;
  Run(m);
  stop = true;
  ::shutdown(udp, SHUT_RDWR);
  flood.join();
  ::close(udp);
  EXPECT_EQ(error, "0001 Domain Server not found");
  EXPECT_NE(errorReply.find("gave no answer within 300 ms"), std::string::npos) << errorReply;
}

TEST_F(Smtp, AddressesWithoutADomainOrAMailExchangerAreRefusedBeforeAnyConnection) {
  auto m = TKvSmtpServer::New(wnd, "127.0.0.1:9", "a@b", "nobody", "s", "body");
  Run(m);
  EXPECT_EQ(error, "0000 Domain name empty");
  if (const char* dns = std::getenv("KV_TEST_DNS")) {
    auto n = TKvSmtpServer::New(wnd, dns, "a@b", "x@nomx.korvex.test", "s", "body");
    Run(n);
    EXPECT_EQ(error, "0001 Domain Server not found");
    EXPECT_EQ(kv::shell::KV_MXQUERY(dns, "korvex.test"), "localhost");
  }
}

// Answers built byte by byte: header (id 4575), the question, then records.
std::string Answer(const std::string& records, int an, int ns = 0) {
  std::string a = {char(0x11), char(0xDF), char(0x81), char(0x80), 0, 1, 0, char(an), 0, char(ns), 0, 0};
  a += std::string("\x06korvex\x04test\x00", 13) + std::string("\x00\x0f\x00\x01", 4);
  return a + records;
}

TEST(Dns, TheAnswersWalkTakesTheExchangeTheSoaMailboxAndSurvivesDamage) {
  // The query for korvex.test: id 4575, RD, one question, MX, IN.
  EXPECT_EQ(kv::sys::DnsMxQuery("korvex.test"),
            std::string("\x11\xDF\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00\x06korvex\x04test\x00\x00\x0f\x00\x01", 29));
  EXPECT_EQ(kv::sys::DnsMxQuery("10.0.0.1").substr(12, 5), std::string("\x01" "1\x01" "0\x01", 5))
      << "an address is asked for by its reverse name";
  // An MX record whose exchange points back at the question's name (compression): "mail" + pointer to 12.
  const std::string mx = std::string("\xC0\x0C\x00\x0F\x00\x01\x00\x00\x0E\x10\x00\x09\x00\x0A\x04mail\xC0\x0C", 23);
  EXPECT_EQ(kv::sys::DnsLastName(Answer(mx, 1)), "mail.korvex.test");
  // SOA only: its mailbox with the first dot as "@" (so KV_MXQUERY answers "").
  const std::string soa = std::string("\xC0\x0C\x00\x06\x00\x01\x00\x00\x0E\x10\x00\x1A", 12) +
                          std::string("\x02ns\xC0\x0C\x05" "admin\xC0\x0C", 13) + std::string(20, '\0');
  std::string s = soa;
  s[11] = static_cast<char>(13 + 20);
  EXPECT_EQ(kv::sys::DnsLastName(Answer(s, 0, 1)), "admin@korvex.test");
  // Damage: a pointer to itself, a name past the end, a record longer than the packet, counts without records.
  // The record starts at 29 (header 12, question 17), its exchange at 43 is a pointer to itself.
  const std::string loop = std::string("\xC0\x0C\x00\x0F\x00\x01\x00\x00\x0E\x10\x00\x04\x00\x0A\xC0\x2B", 16);
  EXPECT_EQ(kv::sys::DnsLastName(Answer(loop, 1)), "");
  EXPECT_EQ(kv::sys::DnsLastName(Answer(mx.substr(0, 15), 1)), "");
  EXPECT_EQ(kv::sys::DnsLastName(Answer("", 5)), "");
  EXPECT_EQ(kv::sys::DnsLastName(std::string("\x11\xDF", 2)), "");
}

}  // namespace
