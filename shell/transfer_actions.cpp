// File > Save As and File > Import in the menu's table of calls.
#include "shell/transfer_actions.h"

#include <string>

#include "data/dbwindow.h"
#include "data/transfer/dialogs/transfer_dialogs.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "shell/frame.h"
#include "shell/menu_actions.h"

namespace kv::shell {

void WIRETRANSFERACTIONS() {
  using namespace kv::data;
  auto onTable = [](void (*fn)(TDBFOpen&)) {
    return [fn](const TMenuCall& c) {
      if (c.oSelf && !c.oSelf->cAlias.empty()) fn(*c.oSelf);
      return std::string();
    };
  };
  SETMENUACTION("DBF2DBF", [](const TMenuCall& c) {
    if (!c.oSelf || c.oSelf->cAlias.empty()) return std::string();
    const std::string copy = DBF2DBF(*c.oSelf);
    if (!copy.empty() && kv::sys::FileExists(kv::sys::NativeName(copy))) FBROWSE(copy);
    return std::string();
  });
  // A workbook chosen in File > Open: the checks of the export dialogs, the conversion, then its window.
  SETWORKBOOKOPEN([](const std::string& cWorkbook, const std::string& cTarget) {
    const std::string table = OPENWORKBOOK(cWorkbook, cTarget);
    if (!table.empty() && kv::sys::FileExists(kv::sys::NativeName(table))) FBROWSE(table);
  });
  // After a filter the same dialog offers to keep the filtered records as a table of their own.
  SETFILTERSAVEASK([](TDBFOpen& o) { return DBF2DBF(o); });
  SETMENUACTION("DBF2TXT", onTable(DBF2TXT));
  SETMENUACTION("DBF2HTML", onTable(DBF2HTML));
  SETMENUACTION("DBF2XLS", onTable(DBF2XLS));
  SETMENUACTION("TEXT2DBF", [](const TMenuCall& c) {
    const std::string folder = c.oSelf && !c.oSelf->cDBFName.empty() ? kv::sys::FolderOf(c.oSelf->cDBFName) : std::string();
    const std::string table = TEXT2DBF(folder);
    if (!table.empty()) FBROWSE(table);
    return std::string();
  });
  SETMENUACTION("XLS2DBF", [](const TMenuCall&) {
    const std::string table = XLS2DBF();
    if (!table.empty() && kv::sys::FileExists(kv::sys::NativeName(table))) FBROWSE(table);
    return std::string();
  });
}

}  // namespace kv::shell
