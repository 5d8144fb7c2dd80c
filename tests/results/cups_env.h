// The loopback print server the tests may use (.ci/services/cups): KV_TEST_CUPS read into its parts.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

namespace kv::results::testing {

struct TCupsEnv {
  std::string server, queue, spool;  // "host:port", the queue's name, the folder its documents stay in
  bool Set() const { return !server.empty() && !queue.empty(); }
};

// Empty when KV_TEST_CUPS is not set.
inline TCupsEnv CupsEnv() {
  TCupsEnv e;
  const char* v = std::getenv("KV_TEST_CUPS");
  std::istringstream in(v ? v : "");
  for (std::string part; std::getline(in, part, ';');) {
    if (part.rfind("server=", 0) == 0) e.server = part.substr(7);
    if (part.rfind("queue=", 0) == 0) e.queue = part.substr(6);
    if (part.rfind("spool=", 0) == 0) e.spool = part.substr(6);
  }
  return e;
}

}  // namespace kv::results::testing
