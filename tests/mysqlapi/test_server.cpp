// kvmysql connects with port 0 and no socket, as its callers do, so the client library takes the port and the
// socket from MYSQL_TCP_PORT and MYSQL_UNIX_PORT. It reads them once, when the first client object is made: this
// environment sets them before any test runs.
#include "mysqlapi/test_server.h"

#include "mysqlapi/kvmysql.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace kvtest {
namespace {

std::optional<TServer> ReadServer() {
  const char* cSpec = std::getenv("KV_TEST_MYSQL");
  if (!cSpec || !*cSpec) return std::nullopt;
  TServer oServer;
  std::stringstream oIn(cSpec);
  std::string cPair;
  while (std::getline(oIn, cPair, ';')) {
    auto nEq = cPair.find('=');
    if (nEq == std::string::npos) continue;
    std::string cKey = cPair.substr(0, nEq), cValue = cPair.substr(nEq + 1);
    if (cKey == "host") oServer.cHost = cValue;
    else if (cKey == "port") oServer.cPort = cValue;
    else if (cKey == "user") oServer.cUser = cValue;
    else if (cKey == "password") oServer.cPassword = cValue;
    else if (cKey == "database") oServer.cDatabase = cValue;
  }
  // The tests drop and re-create their database: one of this run's own, so that a run beside this one (or
  // another program's tests on the same server) keeps its tables.
  oServer.cDatabase += "_api_" + std::to_string(::getpid());
  return oServer;
}

class TClientEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (TestServer() && !TestServer()->cPort.empty()) setenv("MYSQL_TCP_PORT", TestServer()->cPort.c_str(), 1);
    setenv("MYSQL_UNIX_PORT", NoServerSocket().c_str(), 1);
  }
  void TearDown() override {
    if (!TestServer()) return;
    const TServer& s = *TestServer();
    if (KVHANDLE h = SQLCONNECT(s.cHost.c_str(), s.cUser.c_str(), s.cPassword.c_str())) {
      SQLQUERY(h, ("DROP DATABASE IF EXISTS " + s.cDatabase).c_str());
      _SQLCLOSE(h);
    }
  }
};

[[maybe_unused]] auto* const pEnvironment = ::testing::AddGlobalTestEnvironment(new TClientEnvironment);

}  // namespace

const std::optional<TServer>& TestServer() {
  static const std::optional<TServer> oServer = ReadServer();
  return oServer;
}

const std::string& NoServerSocket() {
  // A short name of this run's own, never made, so nothing listens there: the client library cuts a socket
  // path at 64 characters in its messages (and a socket's path has room for 108), so the name must not
  // depend on where the build lies.
  static const std::string cPath = "/tmp/kvmysql-none-" + std::to_string(::getpid()) + ".sock";
  return cPath;
}

}  // namespace kvtest
