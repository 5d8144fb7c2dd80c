// The socket class on a real connection to a listening socket of the test: connect, the server's greeting
// read through bRead, a line sent back, the server closing; a refused connect and an unknown host.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "classes_fixture.h"
#include "source/classes/stock/socket.h"

namespace kv::classes {
namespace {

using namespace win;

// Each test gets a plain window for the socket and a listening socket on the loopback address;
// peer_ is the accepted end, or -1 when none is open.
class SocketTest : public testing::ClassesTest {
 protected:
  void SetUp() override {
    ClassesTest::SetUp();
    wnd_ = Plain();
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays 0 from the value-initialisation, so bind takes any free port, and getsockname
    // reads the chosen one into port_.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listen_, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  void TearDown() override {
    if (peer_ >= 0) ::close(peer_);
    ::close(listen_);
    ClassesTest::TearDown();
  }
  // Pumps the messages until the condition holds (at most a second of real time).
  template <class F>
  bool PumpUntil(F done) {
    // 200 rounds with a 5 ms sleep give about one second; the condition is checked again before
    // sleeping, so a condition that is already met costs no wait.
    for (int i = 0; i < 200 && !done(); ++i) {
      headless::RunUntilIdle();
      if (!done()) ::usleep(5000);
    }
    return done();
  }
  PWindow wnd_;
  int listen_ = -1, peer_ = -1, port_ = 0;
};

TEST_F(SocketTest, ConnectReadSendAndThePeerClosing) {
  auto s = TSocket::New(wnd_);
  std::vector<std::string> events;
  std::string got;
  s->bConnect = [&](TSocket&) { events.push_back("connect"); };
  s->bRead = [&](TSocket& self) {
    events.push_back("read");
    got += self.GetData();
  };
  s->bClose = [&](TSocket&) { events.push_back("close"); };
  ASSERT_TRUE(s->Connect("127.0.0.1", port_));
  peer_ = ::accept(listen_, nullptr, nullptr);
  ASSERT_GE(peer_, 0);
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events[0], "connect");
  const char greeting[] = "220 ready\r\n";
  ::send(peer_, greeting, sizeof greeting - 1, 0);
  // The 11 bytes of the greeting (the array's size minus its terminator) must all be collected
  // through bRead.
  ASSERT_TRUE(PumpUntil([&] { return got.size() == sizeof greeting - 1; }));
  EXPECT_EQ(got, greeting);
  // SendData answers the count sent: 13 bytes, which the peer must receive in one recv.
  EXPECT_EQ(s->SendData("HELO korvex\r\n"), 13);
  char buf[64] = {};
  EXPECT_EQ(::recv(peer_, buf, sizeof buf, 0), 13);
  EXPECT_STREQ(buf, "HELO korvex\r\n");
  ::close(peer_);
  // peer_ is reset so TearDown does not close it a second time.
  peer_ = -1;
  ASSERT_TRUE(PumpUntil([&] { return events.back() == "close"; }));
  EXPECT_EQ(s->nLastError, 0);
  EXPECT_EQ(std::count(events.begin(), events.end(), std::string("read")), 1) << "one read per arrival";
  s->End();
  // End closes the socket, leaving nSocket at -1.
  EXPECT_EQ(s->nSocket, -1);
  EXPECT_EQ(s->SendData("x"), -1) << "a closed socket sends nothing";
}

TEST_F(SocketTest, ARefusedConnectAndAnUnknownHostFailCleanly) {
  ::close(listen_);
  listen_ = ::socket(AF_INET, SOCK_STREAM, 0);  // the port now has no listener
  auto s = TSocket::New(wnd_);
  int closes = 0, connects = 0;
  s->bClose = [&](TSocket&) { ++closes; };
  s->bConnect = [&](TSocket&) { ++connects; };
  // A refused connect may fail at once or be reported later through bClose; either way bConnect
  // must not run, and nLastError holds ECONNREFUSED.
  if (s->Connect("127.0.0.1", port_)) {
    ASSERT_TRUE(PumpUntil([&] { return closes == 1; }));
  }
  EXPECT_EQ(connects, 0);
  EXPECT_EQ(s->nLastError, ECONNREFUSED);
  // A name under .invalid never resolves, so Connect fails at once and no socket stays open.
  EXPECT_FALSE(s->Connect("no-such-host.invalid", 25));
  EXPECT_EQ(s->nSocket, -1);
}

}  // namespace
}  // namespace kv::classes
