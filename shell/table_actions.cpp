// The database window's operations in the menu's table of calls.
#include "shell/table_actions.h"

#include <functional>
#include <string>

#include "data/dbwindow.h"
#include "shell/menu_actions.h"

namespace kv::shell {
namespace {

// A call that acts on the active database window object, when there is one with its table open.
void OnWindow(const char* cName, std::function<void(kv::data::TDBFOpen&, const std::string& cArg)> fn) {
  SETMENUACTION(cName, [fn](const TMenuCall& c) {
    if (c.oSelf && !c.oSelf->cAlias.empty()) fn(*c.oSelf, c.cArg);
    return std::string();
  });
}

}  // namespace

void WIRETABLEACTIONS() {
  using namespace kv::data;
  OnWindow("COPYREC", [](TDBFOpen& o, const std::string&) { COPYREC(o); });
  OnWindow("PASTEREC", [](TDBFOpen& o, const std::string&) { PASTEREC(o); });
  OnWindow("APPREC", [](TDBFOpen& o, const std::string&) { AppRec(o); });
  OnWindow("InsRec", [](TDBFOpen& o, const std::string&) { InsRec(o); });
  OnWindow("EditRec", [](TDBFOpen& o, const std::string&) { EditRec(o); });
  OnWindow("DELREC", [](TDBFOpen& o, const std::string&) {
    if (o.oFriend) o.oFriend->DelRec();
  });
  OnWindow("ZAP", [](TDBFOpen& o, const std::string&) { ZAP(o); });
  OnWindow("FILTER", [](TDBFOpen& o, const std::string&) { FILTER(o); });
  OnWindow("FILTEROFF", [](TDBFOpen& o, const std::string&) { FILTEROFF(o); });
  OnWindow("JUMPTO", [](TDBFOpen& o, const std::string&) { JUMPTO(o); });
  OnWindow("LOCATE", [](TDBFOpen& o, const std::string& cArg) { LOCATE(o, cArg == "CONTINUE"); });
}

}  // namespace kv::shell
