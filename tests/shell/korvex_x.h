// What the tests of korvex on a virtual X server share: the server, started as the desktop tests start
// theirs (DISPLAY then names it, for this process and the programs it starts), the X tools run as shell
// commands, and waiting for what the program shows.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "tests/platform/win/desktop/x_session.h"

namespace kvx {

using kv::win::xsession::StartVirtualDisplay;
using kv::win::xsession::Stop;

// The output of a shell command.
inline std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Polls until the condition holds, at most ms milliseconds.
inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  for (int t = 0; t < ms; t += 100) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

}  // namespace kvx
