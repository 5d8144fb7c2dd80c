// The database window's operations in the menu's table of calls.
#include "shell/table_actions.h"

#include <cstdlib>
#include <functional>
#include <string>

#include "data/bulk_dialogs.h"
#include "data/dbwindow.h"
#include "data/field_menu.h"
#include "data/index_builder.h"
#include "data/typed_wizards.h"
#include "data/window_fields.h"
#include "data/mysql_dialogs.h"
#include "data/query_dialogs.h"
#include "data/structure_editor.h"
#include "results/table_print.h"
#include "results/statbrow.h"
#include "shell/frame.h"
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

// A field operation that rebuilds the table: its answer is the file the menu shows again (CallBrowse).
void OnWindowFile(const char* cName, std::function<std::string(kv::data::TDBFOpen&)> fn) {
  SETMENUACTION(cName, [fn](const TMenuCall& c) {
    return c.oSelf && !c.oSelf->cAlias.empty() ? fn(*c.oSelf) : std::string();
  });
}
// The same for a menu item that does not show the table again itself (Call): shown here.
void OnWindowShow(const char* cName, std::function<std::string(kv::data::TDBFOpen&)> fn) {
  SETMENUACTION(cName, [fn](const TMenuCall& c) {
    if (c.oSelf && !c.oSelf->cAlias.empty())
      if (const std::string file = fn(*c.oSelf); !file.empty()) FBROWSE(file, true);
    return std::string();
  });
}

}  // namespace

void WIRETABLEACTIONS() {
  using namespace kv::data;
  // File > Open (tables and workbooks) and an entry of the recent-tables list (a table that is gone is
  // offered for removal from the list) open as the database window opens a table.
  SETMENUACTION("DBFOPEN", [](const TMenuCall& c) {
    if (auto self = kv::shell::DBFOPEN(c.cArg, !c.cArg.empty()); self && self->oBrw) self->oBrw->SetFocus();
    return std::string();
  });
  // A numeric field's summary (Statistics of the grid's menu) in the statistics grid.
  SETSUMMARYSHOW([](const TFieldSummary& s, const std::string& cTitle) {
    kv::results::STATBROW({{s.cName, static_cast<double>(s.n), s.nMin, s.nMax, s.nSum, s.nMean, s.nSD, s.nDec}}, cTitle);
  });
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
  OnWindow("BUILDINDEX", [](TDBFOpen& o, const std::string&) { BUILDINDEX(o); });
  OnWindow("CLOSEINDEX", [](TDBFOpen& o, const std::string&) { CLOSEINDEX(o); });
  OnWindow("SUMMARY", [](TDBFOpen& o, const std::string&) { SUMMARY(o); });
  // Field > Field Head: the current column.
  OnWindow("COLINFO", [](TDBFOpen& o, const std::string&) { COLINFO(o, 0); });
  // A query saved again asks with the three-button question.
  SETQUERYPICK3([](const std::string& t, const std::string& x, const std::string& b1, const std::string& b2,
                   const std::string& b3) { return kv::results::MSG_PICK3(t, x, b1, b2, b3); });
  OnWindowFile("FIELDNEW", [](TDBFOpen& o) { return FIELDNEW(o); });
  OnWindowFile("FIELDDEL", [](TDBFOpen& o) { return FIELDDEL(o); });
  OnWindowFile("FIELDINS", [](TDBFOpen& o) { return FIELDINS(o); });
  OnWindowFile("FIELDMOVE", [](TDBFOpen& o) { return FIELDMOVE(o); });
  OnWindowFile("FIELDSET", [](TDBFOpen& o) { return FIELDSET(o); });
  OnWindowFile("_FIELDLEN", [](TDBFOpen& o) { return _FIELDLEN(o); });
  OnWindowFile("_FIELDTYPE", [](TDBFOpen& o) { return _FIELDTYPE(o); });
  OnWindowFile("FIELDCOPY", [](TDBFOpen& o) {
    const auto [file, field] = FIELDCOPY(o);
    return file.empty() ? std::string() : file + "\t" + std::to_string(field);
  });
  OnWindow("FIELDREP", [](TDBFOpen& o, const std::string& cArg) { FIELDREP(o, std::atoi(cArg.c_str())); });
  // The structure editor: a new table ("NEW"), or the active window's table.
  SETMENUACTION("DBFBUILD", [](const TMenuCall& c) {
    if (c.cArg == "NEW") return DBFBUILD();
    return c.oSelf && !c.oSelf->cAlias.empty() ? DBFBUILD(c.oSelf) : std::string();
  });
  OnWindowShow("DUMMY", [](TDBFOpen& o) { return DUMMY(o); });
  // The typed-table wizards need no table of their own.
  SETMENUACTION("TMkCross", [](const TMenuCall&) { return TMKCROSS(), std::string(); });
  SETMENUACTION("TMkMean", [](const TMenuCall&) { return TMKMEAN(), std::string(); });
  SETMENUACTION("TMkCorr", [](const TMenuCall&) { return TMKCORR(), std::string(); });
  OnWindow("APPENDFROM", [](TDBFOpen& o, const std::string&) { APPENDFROM(o); });
  OnWindow("COPYTO", [](TDBFOpen& o, const std::string&) { COPYTO(o); });
  OnWindow("DELETEFOR", [](TDBFOpen& o, const std::string&) { DELETEFOR(o); });
  OnWindowShow("REPLACEFOR", [](TDBFOpen& o) { return REPLACEFOR(o); });
  OnWindowShow("ZSCORE", [](TDBFOpen& o) { return ZSCORE(o); });
  // File > Save As > MySQL on the active table; File > Import > MySql opens what it brings in a new window.
  OnWindow("TMySQLExport", [](TDBFOpen& o, const std::string&) { TMySQLExport::New(o.shared_from_this()); });
  SETMENUACTION("TMySQLImport", [](const TMenuCall&) {
    TMySQLImport::New([](const std::string& cFile) { return FBROWSE(cFile, true); });
    return std::string();
  });
}

}  // namespace kv::shell
