// kvrun's run, shared by the program and its module.
//
// The program runs a statistics key without the window system and the drawing libraries: the chart wizard
// (GRAPHICS), --print and --charts need them, so they live in a module (libkvrunmore.so beside the program)
// that the program loads only when a run asks for one of them. The module then runs the whole run itself,
// with its own copy of the run below and the parts that draw hooked in, so that a run with or without the
// module answers alike.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv::xbase {
class TWorkArea;
}
namespace kv::shell {
struct THeadlessScreen;
}

namespace kvrun {

// The exit codes: a page, no page, bad arguments, --print did not print, the module did not load.
inline constexpr int kPage = 0, kNoPage = 3, kBadArgs = 2, kNotPrinted = 4, kNoModule = 5;

struct TOptions {
  std::string cTable, cKey, cVars, cAnswer, cPrint;
  int nLang = 2;
  std::optional<double> nMis;
  std::string cCharts;  // where the chart workbooks and their pictures go ("" none)
};

// The parts of a run that draw (the module's).
struct TDrawing {
  // The chart wizard's data for the fields given, and with a chart folder each set's chart; the exit code.
  int (*graphics)(kv::xbase::TWorkArea& area, const std::vector<std::string>& vars, const std::string& answer,
                  const std::string& chartsDir) = nullptr;
  // Prints the page's lines (the system's text) into the PDF file; false (said on stderr) when it did not.
  bool (*print)(const std::vector<std::string>& lines, const std::string& printFile) = nullptr;
  // Hooks the chart drawing into the screen: each chart workbook kept in the folder with its pictures. What
  // it answers holds the spreadsheet server the charts are built with, for as long as the run keeps it.
  std::shared_ptr<void> (*charts)(kv::shell::THeadlessScreen& screen, const std::string& chartsDir) = nullptr;
};

// Prints why and the usage on stderr; answers kBadArgs.
int Usage(const std::string& why);
// --help [KEY]: the usage on stdout, or what --vars and --answer mean for the key.
int Help(const std::string& cKey);
// Answers an error text, or "" when the arguments parse.
std::string Parse(int argc, char** argv, TOptions& o);
// Whether the run needs the module's drawing parts.
bool NeedsDrawing(const TOptions& o);
std::optional<double> ParseNumber(const std::string& s);
// Runs the key; drawing null for a run that needs none of it.
int Run(const TOptions& o, const TDrawing* drawing);

// The module's file (beside the program) and its entry: int KvrunMoreRun(int argc, char** argv), the
// program's own arguments.
inline constexpr const char* kMoreModule = "libkvrunmore.so";
inline constexpr const char* kMoreEntry = "KvrunMoreRun";

}  // namespace kvrun
