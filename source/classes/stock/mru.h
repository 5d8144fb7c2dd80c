// The GUI kit's recent-files list in a menu: the list of common/mru.h (kept in korvex.ini) shown as
// items at the end of a menu, after a separator, each running the list's action with its file name. The
// items follow the list: a file added comes first, a file removed takes its item with it, and the prompts
// are renumbered ("&1 /data/a.dbf").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/mru.h"
#include "source/classes/stock/menu.h"

namespace kv::classes {

class TMru : public common::TMru, public std::enable_shared_from_this<TMru> {
 public:
  using BAction = std::function<void(const std::string& cFile, TMru& oMru)>;
  PMenu oMenu;
  std::string cMsg;
  BAction bAction;
  PMenuItem oSeparator;
  std::vector<PMenuItem> aItems;

  // Reads the list and, when it holds entries, appends a separator and its items to oMenu.
  static std::shared_ptr<TMru> New(std::string cIniFile, std::string cSection, int nMaxItems, std::string cMsg,
                                   BAction bAction, PMenu oMenu);
  TMru(std::string cIniFile, std::string cSection, int nMaxItems) : common::TMru(cIniFile, cSection, nMaxItems) {}
  // Puts a file first in the list (and the menu).
  void Save(std::string_view cFile) { Add(cFile); }
  using common::TMru::Save;
  // Takes the menu items out and puts them in again from the list.
  void Refresh();

 private:
  void Clear();
};

}  // namespace kv::classes
