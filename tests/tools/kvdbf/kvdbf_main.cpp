// kvdbf: a command-line tool over the xBase tables for tests and for checking tables by hand.
// Texts on the command line and in CSV files are UTF-8; tables hold CP949.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sys/dynlib.h"
#include "platform/sys/paths.h"
#include "tests/tools/kvdbf/kvdbf.h"

namespace {

// Runs a command of the module, loaded now from beside the program. It stays loaded until the process
// ends: what its commands leave behind (printers, server connections) goes with the process, not mid-exit.
int RunMoreCommand(int argc, char** argv) {
  static auto* more = new kv::sys::DynamicLibrary;
  const std::string path = kv::sys::JoinPath(kv::sys::ExecutableFolder(), kvdbf::kMoreModule);
  using Entry = int (*)(int, char**);
  Entry run = more->Open(path) ? more->Function<Entry>(kvdbf::kMoreEntry) : nullptr;
  if (!run) {
    std::fprintf(stderr, "kvdbf: the %s command cannot run: its module %s did not load (%s)\n", argv[0], path.c_str(),
                 more->Error().c_str());
    return 1;
  }
  return run(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kvdbf;
  auto usage = [](FILE* to) {
    std::map<std::string, std::string> lines;
    for (const auto& [name, e] : Commands()) lines[name] = e.usage;
    for (const TMoreCommand& c : kMoreCommands) lines[c.name] = c.usage;
    std::fprintf(to, "usage: kvdbf COMMAND ...   (kvdbf COMMAND --help: that command's usage)\n");
    for (const auto& [name, line] : lines) std::fprintf(to, "  kvdbf %s\n", line.c_str());
  };
  auto isHelp = [](const std::string& a) { return a == "--help" || a == "-h" || a == "help"; };
  if (argc < 2) {
    usage(stderr);
    return 2;
  }
  if (isHelp(argv[1])) {
    usage(stdout);
    return 0;
  }
  const std::string name = argv[1];
  const auto it = Commands().find(name);
  const std::string commandUsage = it != Commands().end() ? it->second.usage : MoreUsage(name);
  if (commandUsage.empty()) {
    std::fprintf(stderr, "kvdbf: unknown command %s\n", argv[1]);
    usage(stderr);
    return 2;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  // Asked for help, a command shows its usage instead of running (some would read standard input).
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::printf("usage: kvdbf %s\n", commandUsage.c_str());
      return 0;
    }
  }
  if (it == Commands().end()) return RunMoreCommand(argc - 1, argv + 1);
  return RunCommand(it->second.fn, args);
}
