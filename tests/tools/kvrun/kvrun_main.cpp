// kvrun's program: the run itself (kvrun_run.cpp) without the window system; a run that draws or prints
// goes to the module beside the program (kvrun.h).
#include <cstdio>
#include <string>

#include "platform/sys/dynlib.h"
#include "platform/sys/paths.h"
#include "tests/tools/kvrun/kvrun.h"

namespace {

// Hands the whole run to the module, loaded now from beside the program. It stays loaded until the process
// ends: what the run leaves behind (printers, the spreadsheet server) goes with the process, not mid-exit.
int RunInModule(int argc, char** argv, const kvrun::TOptions& o) {
  static auto* more = new kv::sys::DynamicLibrary;
  const std::string path = kv::sys::JoinPath(kv::sys::ExecutableFolder(), kvrun::kMoreModule);
  using Entry = int (*)(int, char**);
  Entry run = more->Open(path) ? more->Function<Entry>(kvrun::kMoreEntry) : nullptr;
  if (!run) {
    const std::string what = o.cKey == "GRAPHICS" ? "the GRAPHICS key" : !o.cPrint.empty() ? "--print" : "--charts";
    std::fprintf(stderr, "kvrun: %s cannot run: its module %s did not load (%s)\n", what.c_str(), path.c_str(),
                 more->Error().c_str());
    return kvrun::kNoModule;
  }
  return run(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    if (argc > 3) return kvrun::Usage("--help takes at most one key");
    return kvrun::Help(argc == 3 ? argv[2] : "");
  }
  kvrun::TOptions o;
  if (const std::string why = kvrun::Parse(argc, argv, o); !why.empty()) return kvrun::Usage(why);
  if (kvrun::NeedsDrawing(o)) return RunInModule(argc, argv, o);
  return kvrun::Run(o, nullptr);
}
