// The recent-tables list, data side: the items with their menu prompts ("&1 /data/sales.dbf"), kept in the
// [MRU-Databases] section of korvex.ini, keys "1" (newest) to "10". The File menu shows the items; it
// listens through the two hooks to add and remove its menu items.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::common {

class TMru {
 public:
  // Reads keys "1".."nMax" of the section (stopping at the first empty one).
  explicit TMru(std::string iniFile, std::string section = "MRU-Databases", int nMax = 10);

  // Puts the table first (an entry of the same name, compared without regard to case, moves up), drops
  // what passes nMax, renumbers and rewrites the section.
  void Add(std::string_view cName);
  // Removes item i (0-based): the menu hook first, then the item; the section is not rewritten.
  void Remove(size_t i);
  // Deletes the section, then writes key i = name for every item and renumbers the prompts.
  bool Save();

  const std::vector<std::string>& Prompts() const { return prompts_; }
  std::string Name(size_t i) const;  // the prompt without its number
  size_t Count() const { return prompts_.size(); }
  const std::string& IniFile() const { return iniFile_; }
  const std::string& Section() const { return section_; }
  void SetPrompt(size_t i, std::string prompt) { prompts_.at(i) = std::move(prompt); }

  // The menu's part: clear and destroy the menu item of item i; refresh the items after a change.
  std::function<void(size_t)> onRemove;
  std::function<void()> onChange;

 private:
  void Renumber();
  std::string iniFile_, section_;
  int max_;
  std::vector<std::string> prompts_;
};

// The text after the first blank of a prompt ("&2 /data/a.dbf" -> "/data/a.dbf").
std::string NONUMBER(std::string_view cPrompt);

// Removes a table from the recent-tables list: the first item whose prompt contains cName; none, nothing.
// Deletes the list's whole section from its file, removes the item (and its menu item), then writes key
// i = NONUMBER(prompt) for each remaining item i = 1, 2, ... and sets its prompt to "&" + i + " " + name.
void DELMRUITEM(TMru& oMru, std::string_view cName);

}  // namespace kv::common
