// kvdbf's command registry and the helpers its commands share. A command file registers its commands
// with a static TKvdbfCommand; main() dispatches on the first argument.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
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
