// kvmulti's process entry: the request is served by MAIN; the program always exits with 0.
#include <cstdio>
#include <exception>

#include "companion/kvmulti.h"

int main(int argc, char** argv) {
  try {
    kv::companion::MAIN(argc, argv, [](const std::string& text, const std::string& title) {
      std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    });
  } catch (const std::exception&) {
    // Out of memory or the like: the result file stays empty, which korvex reports as a failure.
  }
  return 0;
}
