// kvrun: runs one statistics key headlessly on a table, as the dispatcher runs it from a menu, with the
// variables and the selection dialog's extra answer given on the command line.
//
// --vars fills the dialog's field list (its entry, or its field combos in order); --answer its extra
// entry (group field, group values, option, dependent field, ...) as the keyword defines it. The
// regression dialog ("AskLogit") takes the character fields of --vars as its character predictors.
//
//   kvrun --table FILE.DBF --key KEY --vars NAME[,NAME...] [--answer TEXT] [--lang 1|2] [--mis CODE]
//   kvrun --help [KEY]    the usage; with a key, what --vars and --answer mean for it
//
// With --print FILE.pdf the finished page is also printed as the result window's Print prints it to the
// printer (through the printer object, onto the PDF printer), into FILE.pdf.
//
// The finished page goes to standard output (UTF-8), each message box shown to standard error as
// "title: text". Exit 0 when a page was produced, 3 when the run ended without one, 4 when --print could
// not print it, 2 for bad arguments, 5 when the module that draws and prints (kvrun.h) did not load.
// The run works in $KORVEX_HOME (program and current folder) or, without it, in a private temporary
// folder removed at the end, so it never writes beside the binary or into the caller's folder.
#include "tests/tools/kvrun/kvrun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "common/lifecycle.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "shell/headless/dispatcher.h"
#include "shell/headless/headless_wiring.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/page.h"
#include "stats/core/select_checks.h"
#include "stats/core/select_keywords.h"

namespace kvrun {

namespace {

namespace fs = std::filesystem;
namespace xb = kv::xbase;

constexpr const char* kUsage =
    "usage: kvrun --table FILE.DBF --key KEY --vars NAME[,NAME...] [--answer TEXT] [--lang 1|2] [--mis CODE]\n"
    "             [--print FILE.pdf] [--charts DIR]\n"
    "       kvrun --help [KEY]\n";

}  // namespace

int Usage(const std::string& why) {
  std::cerr << "kvrun: " << why << "\n" << kUsage;
  return kBadArgs;
}

namespace {

// What --vars and --answer hold for each key: the selection dialog's field list or combos in the order it
// shows them, then its other entries, blank-separated, in their order.
struct TKeyHelp {
  std::vector<const char*> aKeys;
  const char* cVars;
  const char* cAnswer;
};
const std::vector<TKeyHelp>& KeyHelp() {
  static const std::vector<TKeyHelp> help = {
      {{"Desc-Num", "Desc2", "Med-Num", "CI-Num", "One Way 1", "Two Way 0", "KW 1", "JK 1", "FM", "KDW",
        "RANOVA1"},
       "numeric fields", "-"},
      {{"Desc-Group", "Med-Group", "CI-Group"}, "numeric field, group field",
       "the group values to use, one or more (the dialog starts with none chosen, which is refused)"},
      {{"One Way 2"}, "numeric field, group field",
       "the group values to use, three or more (the dialog starts with none chosen, which is refused)"},
      {{"GroupDesc"}, "numeric fields", "the group field"},
      {{"GroupDes2"}, "numeric field, factor A, factor B (character fields)", "-"},
      {{"One t", "One WXS", "One Sign"}, "numeric field", "the hypothesised value"},
      {{"One z"}, "numeric field", "the hypothesised mean, the known standard deviation"},
      {{"Cox Stuart"}, "numeric field", "-"},
      {{"Two Ind", "Two Pair", "Two WXS", "Two Sign"}, "first field, second field", "-"},
      {{"Two t", "Two MW"}, "numeric field, group field",
       "the two group values to compare (none when the field has two groups)"},
      {{"Freq"}, "fields", "-"},
      {{"Freq2"}, "row, column", "the option position the dialog shows (e.g. 5)"},
      {{"Freq3"}, "row, column, layer", "option position"},
      {{"FreqClass"}, "field", "class count, width, start (none: the dialog's initial values)"},
      {{"Normal", "Outlier", "Variance", "Symmetry"}, "numeric fields", "-"},
      {{"KS"}, "numeric field", "-"},
      {{"Random", "Runs"}, "character field of two groups", "-"},
      {{"YCorr"}, "field 1, field 2, field 3 (r13 against r23)", "-"},
      {{"Normal2", "Outlier2", "Variance2", "KW 2", "JK 2"}, "numeric field, group field", "group values"},
      {{"Fit", "One Chi"}, "field", "the expected counts, in ascending order of the field's values"},
      {{"MH"}, "stratum, exposure, outcome", "exposure-positive value, outcome-positive value"},
      {{"MHT"}, "\"\"", "a b c d of each typed table, table after table"},
      {{"Cochran"}, "fields", "the success value"},
      {{"Chi-Square", "G Test", "X2 Trend", "MH Trend", "Fisher", "McNemar", "Binomial"}, "row field, column field",
       "-"},
      {{"Two Way 1", "NANOVA", "MANOVA"}, "numeric fields, then the group field", "-"},
      {{"MANOVA2"}, "factor 1, factor 2, then the numeric fields", "-"},
      {{"ANCOVA"}, "covariate, response, group field", "-"},
      {{"Comp"}, "any fields",
       "the option dialog's entries: radio positions (1, 2) and typed values in the dialog's order"},
      {{"RANOVA2"}, "numeric fields, then the group field", "layout position"},
      {{"Two Way 2"}, "numeric, factor A, factor B", "-"},
      {{"NANOVA2"}, "numeric, groups, subgroups", "-"},
      {{"Corr"}, "fields", "1 Pearson, 2 Spearman"},
      {{"Corr_K"}, "numeric fields", "-"},
      {{"SM", "KD"}, "first field, second field", "-"},
      {{"Corr_P"}, "first field, second field, the control field", "-"},
      {{"Kappa"}, "the raters' character fields (two: Cohen's kappa, more: Fleiss' kappa)", "-"},
      {{"ConCorr", "BA Method"}, "first method, second method", "-"},
      {{"IntCorr", "Reliability"}, "numeric fields (raters or items)", "-"},
      {{"Pearson", "Regr", "RegDx"}, "dependent, independent", "-"},
      {{"MRegr", "MRegDx"}, "predictors (character ones go to the character list)", "dependent field"},
      {{"Logistic", "MLRDx"}, "covariates (character ones go to the character list)", "outcome field"},
      {{"Dscr"}, "numeric fields", "group field"},
      {{"Life"}, "time, status[, group]", "interval span, interval width, event value"},
      {{"KM", "Hazard", "CoxDx"}, "time, status[, group]", "time limit, event value"},
      {{"LogRank"}, "time, status, group", "event value"},
      {{"Cox"}, "time, status, then covariates (numeric to the numeric list, character to the character list)",
       "event value"},
      {{"HCluster"}, "fields", "linkage position, number of clusters"},
      {{"KCluster"}, "fields", "number of clusters[, seed record numbers]"},
      {{"PCA"}, "fields", "1 correlation, 2 covariance"},
      {{"Factor"}, "fields", "method position, rotation position, number of factors"},
      {{"DXN"}, "disease, test", "positive value, comparison position (1 >=, 2 >, 3 <=, 4 <), cut-off"},
      {{"DX"}, "disease, test", "disease-positive value, test-positive value"},
      {{"PD"}, "disease, test", "disease-positive value, test-positive value, prevalence"},
      {{"DXSS"}, "disease, test 1, test 2", "the values and the choice, as the dialog lists them"},
      {{"DXT", "Odds", "RR"}, "\"\"", "a b c d"},
      {{"PDT"}, "\"\"", "a b c d, prevalence"},
      {{"ROC"}, "tests, then the disease field", "positive value, direction position"},
      {{"ROC2"}, "test 1, test 2, disease", "positive value, correlation method (1 Kendall, 2 Pearson)"},
      {{"ROC3"}, "test 1, test 2, field A, field B", "value A, value B"},
      {{"GRAPHICS"}, "first field[, second field[, group field]] of the chart wizard",
       "the chart type's position on the wizard's type page (1-8; none: 6, 3D bars); --charts DIR keeps each "
       "data set's chart as graphics-N.gsp and graphics-N.png"},
      {{"N-Table"}, "\"\"", "z"},
      {{"T-Table", "X-Table"}, "\"\"", "the statistic, the degrees of freedom"},
      {{"F-Table"}, "\"\"", "F, numerator df, denominator df"},
      {{"Sample Mean Two", "Sample Mean Pair", "Sample Percent", "Sample Corr", "Sample LogRank", "Sample Dx"}, "\"\"",
       "the dialog's entries in the order it shows them (radio groups by position)"},
  };
  return help;
}

}  // namespace

int Help(const std::string& cKey) {
  if (cKey.empty()) {
    std::cout << "kvrun: runs one statistics key on a table without a window, as the Statistics menu does.\n"
              << kUsage
              << "  --vars    the selection dialog's fields, in the order the dialog shows them (\"\" for none)\n"
                 "  --answer  the dialog's other entries, blank-separated, in their order (none: as the dialog opens);\n"
                 "            a value that holds a blank or a comma goes in double quotes: --answer '\"alive now\"'\n"
                 "  --lang    1 Korean, 2 English (default)\n"
                 "  --mis     the missing-value code (default 0)\n"
                 "  --print   also prints the page to the PDF printer into this file, as the result window's Print\n"
                 "  --charts  a folder: each chart workbook the run makes, and a PNG of each of its charts\n"
                 "The page goes to standard output, each message box to standard error as \"title: text\".\n"
                 "Exit 0 with a page, 3 without one, 4 when --print could not print it, 2 for bad arguments, 5 when the\n"
                 "module that draws and prints (libkvrunmore.so beside kvrun) did not load. `kvrun --help KEY` explains a key.\n";
    return kPage;
  }
  bool known = false;
  for (const kv::shell::TStatKey& k : kv::shell::STATKEYS()) known |= cKey == k.cKey;
  if (!known) return Usage("unknown key " + cKey);
  for (const TKeyHelp& h : KeyHelp()) {
    for (const char* k : h.aKeys) {
      if (cKey != k) continue;
      std::cout << cKey << "\n  --vars    " << h.cVars << "\n  --answer  " << h.cAnswer << "\n";
      return kPage;
    }
  }
  std::cout << cKey << "\n  --vars    the dialog's fields, in the order it shows them (\"\" for none)\n"
            << "  --answer  the dialog's other entries, blank-separated, in their order\n";
  return kPage;
}

std::optional<double> ParseNumber(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (!end || *end != '\0') return std::nullopt;
  return v;
}

std::string Parse(int argc, char** argv, TOptions& o) {
  bool haveVars = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return "option " + a + " needs a value";
    const std::string v = argv[++i];
    if (a == "--table") o.cTable = v;
    else if (a == "--key") o.cKey = v;
    else if (a == "--vars") o.cVars = v, haveVars = true;
    else if (a == "--answer") o.cAnswer = v;
    else if (a == "--print") o.cPrint = v;
    else if (a == "--charts") o.cCharts = v;
    else if (a == "--lang") {
      if (v != "1" && v != "2") return "--lang must be 1 or 2";
      o.nLang = v == "1" ? 1 : 2;
    } else if (a == "--mis") {
      o.nMis = ParseNumber(v);
      if (!o.nMis) return "--mis needs a number";
    } else {
      return "unknown option " + a;
    }
  }
  if (o.cTable.empty()) return "--table is missing";
  if (o.cKey.empty()) return "--key is missing";
  if (!haveVars) return "--vars is missing";
  return "";
}

namespace {

bool KnownKey(const std::string& key) {
  if (key == "GRAPHICS") return true;
  for (const kv::shell::TStatKey& k : kv::shell::STATKEYS()) {
    if (key == k.cKey) return true;
  }
  return false;
}

}  // namespace

bool NeedsDrawing(const TOptions& o) { return o.cKey == "GRAPHICS" || !o.cPrint.empty() || !o.cCharts.empty(); }

namespace {

// The folder the run works in, made when $KORVEX_HOME does not name one.
class TRunFolder {
 public:
  TRunFolder() {
    if (const char* home = std::getenv(kv::sys::kHomeVariable); home && *home) {
      folder_ = home;
      fs::create_directories(folder_);
      return;
    }
    std::string tmpl = (fs::temp_directory_path() / "kvrun_XXXXXX").string();
    if (::mkdtemp(tmpl.data())) {
      folder_ = tmpl;
      owned_ = true;
      ::setenv(kv::sys::kHomeVariable, folder_.c_str(), 1);
    }
  }
  ~TRunFolder() {
    if (!owned_) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  const std::string& Path() const { return folder_; }

 private:
  std::string folder_;
  bool owned_ = false;
};

}  // namespace

int Run(const TOptions& o, const TDrawing* drawing) {
  std::error_code ec;
  const fs::path table = fs::absolute(o.cTable, ec);
  if (ec || !fs::is_regular_file(table)) return Usage("no table " + o.cTable);
  const std::string chartsDir = o.cCharts.empty() ? std::string() : fs::absolute(o.cCharts, ec).string();
  // Every name the caller gives is taken from the caller's folder, before the run moves to its own.
  const std::string printFile = o.cPrint.empty() ? std::string() : fs::absolute(o.cPrint, ec).string();
  if (!KnownKey(o.cKey)) return Usage("unknown key " + o.cKey);

  TRunFolder folder;
  if (folder.Path().empty() || !kv::sys::ChangeFolder(folder.Path())) return Usage("no working folder");

  // What the start-up procedure sets before any procedure runs.
  kv::common::RESETGLOBALS();
  kv::common::NOW_LANG = o.nLang;
  kv::common::AMSG_ = kv::common::MESSAGE(o.nLang);
  if (o.nMis) kv::common::SYS_MIS = *o.nMis;
  kv::common::RUNTIMESETTINGS();
  // A korvex running in the same folder keeps its result log and work files through this run's sweep.
  kv::common::CLAIMWORKFOLDERS();

  xb::TWorkAreas& areas = xb::WorkAreas();
  try {
    // Read-only: a procedure never changes its table, and a test tool must not be able to either.
    // The runtime takes file names as the system's text (CP949); the command line gives UTF-8.
    const std::string cTable = kv::sys::SystemName(table.string());
    areas.Use(cTable, "", true, true, true, xb::GETFILETYPE(cTable));
  } catch (const xb::KvError& e) {
    return Usage("cannot open " + o.cTable + ": " + kv::sys::Cp949ToUtf8(e.description));
  }
  xb::TWorkArea* area = areas.Current();

  std::vector<std::string> vars;
  for (const std::string& v : kv::stats::CHAR2ARRAY(kv::sys::Utf8ToCp949(o.cVars))) {
    if (v.empty()) continue;
    if (area->FieldPos(v) <= 0) return Usage("no field " + v + " in " + o.cTable);
    vars.push_back(v);
  }
  const std::string answer = kv::sys::Utf8ToCp949(o.cAnswer);
  if (o.cKey == "GRAPHICS") {
    const int code = drawing ? drawing->graphics(*area, vars, answer, chartsDir) : kNoModule;
    areas.CloseAll();
    kv::common::SWEEPTEMPFILES();
    return code;
  }
  bool shown = false;
  kv::shell::THeadlessScreen screen;
  screen.ask = [&](const kv::stats::TAskRequest& r) {
    kv::stats::TAskReply reply;
    reply.aVar = vars;
    reply.cAnswer = answer;
    if (r.cDialog == "AskLogit") {
      // The regression dialog keeps numeric and character predictors in two lists: the character
      // fields of --vars go to the second.
      reply.aVar.clear();
      for (const std::string& v : vars) {
        (kv::stats::FIELDTYPE(*area, v) == 'C' ? reply.aVar2 : reply.aVar).push_back(v);
      }
    }
    return std::optional<kv::stats::TAskReply>(reply);
  };
  screen.msgBox = [](kv::stats::TMsgKind, const std::string& text, const std::string& title) {
    std::cerr << kv::sys::Cp949ToUtf8(title) << ": " << kv::sys::Cp949ToUtf8(text) << "\n";
  };
  screen.wait = [](const std::string& text) { std::cerr << kv::sys::Cp949ToUtf8(text) << "\n"; };
  bool printed = true;
  screen.viewStat = [&](const std::string& cPageFile) {
    const std::vector<std::string> lines = kv::stats::TTxtFile(cPageFile).ReadLines();
    for (const std::string& line : lines) std::cout << kv::sys::Cp949ToUtf8(line) << "\n";
    shown = true;
    if (!printFile.empty() && drawing) printed = drawing->print(lines, printFile);
  };
  // The spreadsheet server the charts are built with stays until the run ends.
  std::shared_ptr<void> charts;
  if (!o.cCharts.empty() && drawing) charts = drawing->charts(screen, chartsDir);
  kv::shell::WIREHEADLESS(std::move(screen));

  try {
    kv::shell::STATON(o.cKey, {area->Alias(), false, "", nullptr});
  } catch (const xb::KvError& e) {
    // The engine's texts are the system's (CP949); the terminal speaks UTF-8.
    std::cerr << "kvrun: error " << e.genCode << "/" << e.subCode << " " << kv::sys::Cp949ToUtf8(e.description) << " "
              << kv::sys::Cp949ToUtf8(e.operation) << "\n";
  }
  areas.CloseAll();
  // As at the program's exit: the run's own temporary files (the companion's exchange files among
  // them) go, so a caller's folder holds only what it put there.
  kv::common::SWEEPTEMPFILES();
  if (shown && !printed) return kNotPrinted;
  return shown ? kPage : kNoPage;
}

}  // namespace kvrun
