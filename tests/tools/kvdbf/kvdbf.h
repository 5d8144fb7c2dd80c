// kvdbf's command registry and the helpers its commands share. A command file registers its commands
// with a static TKvdbfCommand; main() dispatches on the first argument.
//
// The commands that print, talk to MySQL or write and read workbooks live in a module of their own
// (libkvdbfmore.so beside the program), loaded only when one of them runs: the libraries they need (the
// printing system, the MySQL client, the window toolkit) would otherwise be loaded at every start of the
// program, and loading them costs far more than dumping a table. The program and the module each hold a
// registry of their own commands.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kvdbf {

// A usage or input error: printed as one line on stderr, exit code 1.
struct TFail : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct TKvdbfCommand {
  TKvdbfCommand(std::string name, std::string usage, CommandFn fn);
};

struct TCommandEntry {
  std::string usage;
  CommandFn fn;
};
// The commands registered in this program (or in the module), by name.
const std::map<std::string, TCommandEntry>& Commands();

// Runs a command as every kvdbf command runs: a table read without a structural index it has outgrown says so
// on stderr; a failure prints one line ("kvdbf: ...") on stderr and answers 1.
int RunCommand(const CommandFn& fn, const std::vector<std::string>& args);

// The module's commands with their usage lines: the program lists them and dispatches to the module without
// loading it first.
struct TMoreCommand {
  const char* name;
  const char* usage;
};
inline constexpr TMoreCommand kMoreCommands[] = {
    {"export", "export FILE.DBF OUT.(dbf|xls|xlsx|csv|txt|prn|sdf|html)"},
    {"import", "import IN.(csv|txt|prn|xls|xlsx) FILE.DBF [--data] [--no-excel]"},
    {"mysql-export", "mysql-export FILE.DBF TABLE [--replace]   (server: KV_TEST_MYSQL)"},
    {"mysql-import", "mysql-import TABLE FILE.DBF [--replace]   (server: KV_TEST_MYSQL)"},
    {"print", "print FILE.DBF OUT.pdf [--list] [--landscape] [--recno] [--lang 1|2]"},
};
// The usage line of a module command ("" for a name that is none).
const char* MoreUsage(std::string_view name);
// The module's file (beside the program) and its entry: int KvdbfMoreRun(int argc, char** argv), argv[0]
// the command's name and the rest its arguments; 2 for a command the module does not hold.
inline constexpr const char* kMoreModule = "libkvdbfmore.so";
inline constexpr const char* kMoreEntry = "KvdbfMoreRun";

// Parsed command line: positional arguments and --options (with a value when the option takes one).
struct TArgs {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
  bool Has(const std::string& opt) const;
  std::string Get(const std::string& opt) const;
};
// valueOptions: the options that take a value ("--for").
TArgs ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions);

// CSV (RFC 4180): one record from a stream (fields may hold quoted line breaks); false at the end.
bool ReadCsvRecord(std::istream& in, std::vector<std::string>& fields);
std::string CsvField(const std::string& s);

}  // namespace kvdbf
