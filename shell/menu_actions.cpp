// The menu's table of calls into the other parts of the program.
#include "shell/menu_actions.h"

#include <map>
#include <utility>

#include "common/error_report.h"
#include "shell/registry.h"

namespace kv::shell {
namespace {

std::map<std::string, TMenuAction>& Table() {
  static std::map<std::string, TMenuAction> table;
  return table;
}

}  // namespace

TMenuAction SETMENUACTION(const std::string& cName, TMenuAction fn) {
  auto& t = Table();
  TMenuAction old;
  if (auto it = t.find(cName); it != t.end()) {
    old = std::move(it->second);
    t.erase(it);
  }
  if (fn) t.emplace(cName, std::move(fn));
  return old;
}

bool HASMENUACTION(const std::string& cName) { return Table().count(cName) != 0; }

std::optional<std::string> RUNMENUACTION(const std::string& cName, const TMenuCall& oCall) {
  auto it = Table().find(cName);
  if (it == Table().end()) return std::nullopt;
  // A copy: the handler may register or remove handlers while it runs.
  const TMenuAction fn = it->second;
  KV_TRACE(cName);
  return fn(oCall);
}

std::optional<std::string> RUNMENUACTION(const std::string& cName, const std::string& cArg) {
  if (!HASMENUACTION(cName)) return std::nullopt;
  TMenuCall call;
  call.oSelf = GETOSELF();
  call.oBrw = GETWNDBRW();
  call.cArg = cArg;
  return RUNMENUACTION(cName, call);
}

const std::vector<std::string>& MENUACTIONNAMES() {
  static const std::vector<std::string> names = {
      // File
      "DBFBUILD", "DBFOPEN", "DBF2DBF", "DBF2XLS", "DBF2TXT", "DBF2HTML", "TMySQLExport", "XLS2DBF", "TEXT2DBF",
      "TMySQLImport", "WBREPORT", "PRINTERSETUP", "WNETCONNECT", "WNETDISCONNECTDIALOG",
      // Edit
      "COPYREC", "PASTEREC", "APPREC", "InsRec", "DELREC", "EditRec",
      // Data
      "WORKDIR", "FILTER", "FILTEROFF", "BUILDINDEX", "CLOSEINDEX", "REPLACEFOR", "APPENDFROM", "COPYTO",
      "DELETEFOR", "ZAP", "DUMMY", "ZSCORE", "MISSVAL", "DBREPORT",
      // Field
      "COLINFO", "FIELDNEW", "FIELDINS", "FIELDCOPY", "FIELDREP", "FIELDMOVE", "FIELDDEL", "_FIELDLEN",
      "_FIELDTYPE", "FIELDSET", "SUMMARY",
      // Navigation
      "JUMPTO", "LOCATE",
      // Statistics
      "TMkMean", "TMkCorr", "TMkCross", "VIEWLOG",
      // Graphs
      "CHARTWIZ", "GETXLCHART", "FREQ", "PEARSON", "DESC", "RANOVA1",
      // Tools and the tool bar's Editor and Calculator
      "WINEXEC",
      // Options
      "SELECTFONT", "APPCONFIG",
      // Help and the tool bar's Help
      "WINHELP", "HELPINDEX", "WEBPAGE", "MAILTO", "MSGLOGO"};
  return names;
}

std::vector<std::string> MENUACTIONSMISSING() {
  std::vector<std::string> out;
  for (const auto& n : MENUACTIONNAMES())
    if (!HASMENUACTION(n)) out.push_back(n);
  return out;
}

}  // namespace kv::shell
