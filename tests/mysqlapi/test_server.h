// The test server the kvmysql tests talk to, read from KV_TEST_MYSQL
// ("host=...;port=...;user=...;password=...;database=..."), and the client environment they run in.
#pragma once

#include <optional>
#include <string>

namespace kvtest {

struct TServer {
  std::string cHost, cPort, cUser, cPassword, cDatabase;
};

// The server named by KV_TEST_MYSQL; empty when the variable is unset. Its database is one of this run's own,
// the variable's name followed by "_api_" and the process id (so it starts with "kvtest"): the tests drop and
// re-create it at will, and it is dropped when the run ends.
const std::optional<TServer>& TestServer();

// A socket path where nothing listens; host "localhost" with port 0 goes there.
const std::string& NoServerSocket();

// Why server tests are skipped when no server is named.
inline constexpr const char* NO_SERVER =
    "KV_TEST_MYSQL is not set; run `eval \"$(.ci/services/mariadb start)\"` to test against a real server";

}  // namespace kvtest
