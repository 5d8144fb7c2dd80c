// The private test server named by KV_TEST_MYSQL ("host=...;port=...;user=...;password=...;database=..."), as
// a login for the MySQL dialogs' work. Shared by the tests, kvdbf's mysql commands and the benchmark.
#pragma once

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "data/mysql_transfer.h"

namespace kvmysqltest {

// The login of KV_TEST_MYSQL; nothing when it is unset.
inline std::optional<kv::data::TMySqlLogin> ServerLogin() {
  const char* c = std::getenv("KV_TEST_MYSQL");
  if (!c || !*c) return std::nullopt;
  kv::data::TMySqlLogin l;
  std::stringstream in(c);
  std::string pair;
  while (std::getline(in, pair, ';')) {
    const auto eq = pair.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = pair.substr(0, eq), v = pair.substr(eq + 1);
    if (k == "host") l.cServer = v;
    else if (k == "port") l.nPort = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
    else if (k == "user") l.cUser = v;
    else if (k == "password") l.cPassword = v;
    else if (k == "database") l.cDatabase = v;
  }
  return l;
}

}  // namespace kvmysqltest
