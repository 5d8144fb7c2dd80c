// The module of kvdbf's heavier commands (print, export, import, mysql-export, mysql-import), which the
// program loads only when one of them runs (see kvdbf.h).
#include <cstdio>
#include <string>
#include <vector>

#include "tests/tools/kvdbf/kvdbf.h"

extern "C" __attribute__((visibility("default"))) int KvdbfMoreRun(int argc, char** argv) {
  if (argc < 1) return 2;
  const auto it = kvdbf::Commands().find(argv[0]);
  if (it == kvdbf::Commands().end()) {
    std::fprintf(stderr, "kvdbf: unknown command %s\n", argv[0]);
    return 2;
  }
  return kvdbf::RunCommand(it->second.fn, std::vector<std::string>(argv + 1, argv + argc));
}
