// The private MariaDB named by KV_TEST_MYSQL for the cursor's server tests: each run makes a database of its
// own (kvtest_my_<pid>) and drops it at the end, so runs side by side never meet. A cutting proxy on loopback
// stands between the cursor and the server where a test needs the server to vanish mid-transfer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/mysql/server_login.h"
#include "data/mysql_transfer.h"

namespace kvmysqltest {

// A database of this run's own on the private server (kvtest_my_<pid>), dropped at the end.
class TOwnDatabase {
 public:
  explicit TOwnDatabase(kv::data::TMySqlLogin l) : login(std::move(l)) {
    login.cDatabase = "information_schema";
    auto admin = kv::data::KV_MYSQLCONNECT(login, nullptr);
    if (!admin) return;
    cDb = "kvtest_my_" + std::to_string(::getpid());
    admin->CommandQuery("DROP DATABASE IF EXISTS `" + cDb + "`");
    lReady = admin->CommandQuery("CREATE DATABASE `" + cDb + "` CHARACTER SET utf8mb4");
    admin->Close();
    login.cDatabase = cDb;
  }
  ~TOwnDatabase() {
    kv::data::TMySqlLogin l = login;
    l.cDatabase = "information_schema";
    if (auto admin = kv::data::KV_MYSQLCONNECT(l, nullptr)) {
      admin->CommandQuery("DROP DATABASE IF EXISTS `" + cDb + "`");
      admin->Close();
    }
    kv::data::KV_MYSQLRESET();
  }
  bool Ready() const { return lReady; }

  kv::data::TMySqlLogin login;
  std::string cDb;

 private:
  bool lReady = false;
};

// A test that owns a database of its own on the private server.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto l = ServerLogin();
    if (!l) GTEST_SKIP() << "KV_TEST_MYSQL is not set; run `eval \"$(.ci/services/mariadb start)\"` to test against a real server";
    db = std::make_unique<TOwnDatabase>(*l);
    ASSERT_TRUE(db->Ready()) << "cannot make a database on the test server";
    login = db->login;
  }
  void TearDown() override { db.reset(); }
  std::shared_ptr<kv::data::TKvMySQL> Connect() {
    auto c = kv::data::KV_MYSQLCONNECT(login, nullptr);
    EXPECT_TRUE(c);
    return c;
  }
  std::vector<std::string> Tables() {
    auto c = Connect();
    auto t = c ? c->GetTables() : std::vector<std::string>();
    if (c) c->Close();
    return t;
  }

  std::unique_ptr<TOwnDatabase> db;
  kv::data::TMySqlLogin login;
};

// Forwards a loopback port to the server and cuts every connection once more than nCut bytes have gone the
// chosen way (client to server, or server to client).
class TCutProxy {
 public:
  TCutProxy(unsigned nServerPort, size_t nCut, bool lClientToServer)
      : nServerPort_(nServerPort), nCut_(nCut), lUp_(lClientToServer) {
    fdListen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fdListen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fdListen_, reinterpret_cast<sockaddr*>(&a), &n);
    nPort_ = ntohs(a.sin_port);
    ::listen(fdListen_, 8);
    thread_ = std::thread([this] { Run(); });
  }
  ~TCutProxy() {
    lStop_ = true;
    ::shutdown(fdListen_, SHUT_RDWR);
    thread_.join();
    for (auto& t : pairs_) t.join();
    ::close(fdListen_);
  }
  unsigned Port() const { return nPort_; }
  bool Cut() const { return lCut_; }

 private:
  void Run() {
    while (!lStop_) {
      pollfd p{fdListen_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int fdClient = ::accept(fdListen_, nullptr, nullptr);
      if (fdClient < 0) continue;
      const int fdServer = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(nServerPort_));
      if (::connect(fdServer, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fdClient);
        ::close(fdServer);
        continue;
      }
      pairs_.emplace_back([this, fdClient, fdServer] { Pump(fdClient, fdServer); });
    }
  }
  void Pump(int fdClient, int fdServer) {
    size_t nSent = 0;
    char buf[16384];
    while (!lStop_) {
      pollfd p[2] = {{fdClient, POLLIN, 0}, {fdServer, POLLIN, 0}};
      if (::poll(p, 2, 100) <= 0) continue;
      bool lEnd = false;
      for (int i = 0; i < 2 && !lEnd; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
        if (n <= 0) {
          lEnd = true;
          break;
        }
        const bool lUp = i == 0;
        size_t nPass = static_cast<size_t>(n);
        if (lUp == lUp_) {
          if (nSent + nPass > nCut_) nPass = nCut_ > nSent ? nCut_ - nSent : 0, lEnd = true, lCut_ = true;
          nSent += nPass;
        }
        if (nPass && ::write(lUp ? fdServer : fdClient, buf, nPass) < 0) lEnd = true;
      }
      if (lEnd) break;
    }
    ::shutdown(fdClient, SHUT_RDWR);
    ::shutdown(fdServer, SHUT_RDWR);
    ::close(fdClient);
    ::close(fdServer);
  }

  unsigned nServerPort_;
  size_t nCut_;
  bool lUp_;
  int fdListen_ = -1;
  unsigned nPort_ = 0;
  std::atomic<bool> lStop_{false}, lCut_{false};
  std::thread thread_;
  std::vector<std::thread> pairs_;
};

}  // namespace kvmysqltest
