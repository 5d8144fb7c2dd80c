// Recent-tables list over korvex.ini.
#include "common/mru.h"

#include "platform/sys/ini.h"
#include "platform/sys/restrict_alarm.h"

namespace kv::common {

// Takes everything after the first blank, so a name that itself holds blanks survives whole ("&10
// /data/my file.dbf" gives "/data/my file.dbf"). A prompt with no blank gives an empty string, not
// the prompt.
std::string NONUMBER(std::string_view cPrompt) {
  size_t blank = cPrompt.find(' ');
  return blank == std::string_view::npos ? std::string() : std::string(cPrompt.substr(blank + 1));
}

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
TMru::TMru(std::string iniFile, std::string section, int nMax)
    : iniFile_(std::move(iniFile)), section_(std::move(section)), max_(nMax) {
  // Keys are read in order "1", "2", ... and reading stops at the first missing or empty one. With
  // keys 1, 2 and 4 set, only two items load and key 4 is ignored.
  kv::sys::Profile p = kv::sys::Profile::Load(iniFile_);
  for (int i = 1; i <= max_; ++i) {
    auto v = p.Get(section_, std::to_string(i));
    if (!v || v->empty()) break;
    prompts_.push_back("&" + std::to_string(i) + " " + *v);
  }
}
KV_RESTRICT_ALARM_ON

std::string TMru::Name(size_t i) const { return NONUMBER(prompts_.at(i)); }

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
void TMru::Renumber() {
  for (size_t i = 0; i < prompts_.size(); ++i) prompts_[i] = "&" + std::to_string(i + 1) + " " + NONUMBER(prompts_[i]);
}
KV_RESTRICT_ALARM_ON

void TMru::Add(std::string_view cName) {
  for (size_t i = 0; i < prompts_.size(); ++i) {
    // Names are compared without regard to case, so "/DATA/A.DBF" replaces "/data/a.dbf". Only the
    // first equal entry is removed before the new one goes in front.
    if (kv::sys::EqualNoCase(Name(i), cName)) {
      prompts_.erase(prompts_.begin() + static_cast<long>(i));
      break;
    }
  }
  prompts_.insert(prompts_.begin(), "&1 " + std::string(cName));
  // The insert comes before the trim. A full list of 10 plus a new name grows to 11, and the
  // oldest is dropped back to 10.
  if (prompts_.size() > static_cast<size_t>(max_)) prompts_.resize(static_cast<size_t>(max_));
  Renumber();
  // The section is rewritten before onChange runs, so the menu's refresh sees the file already up
  // to date.
  Save();
  if (onChange) onChange();
}

void TMru::Remove(size_t i) {
  if (i >= prompts_.size()) return;
  // The hook runs while item i still exists, so the menu can still find and destroy the item at
  // that index.
  if (onRemove) onRemove(i);
  prompts_.erase(prompts_.begin() + static_cast<long>(i));
}

bool TMru::Save() {
  // The whole file is reloaded so other sections are kept. Deleting the section first removes keys
  // beyond the new count, e.g. a stale "10" after the list shrank to 9.
  kv::sys::Profile p = kv::sys::Profile::Load(iniFile_);
  p.DeleteSection(section_);
  for (size_t i = 0; i < prompts_.size(); ++i) p.Set(section_, std::to_string(i + 1), Name(i));
  return p.Save(iniFile_);
}

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
void DELMRUITEM(TMru& oMru, std::string_view cName) {
  size_t found = oMru.Count();
  for (size_t i = 0; i < oMru.Count(); ++i) {
    // The match is a substring test against the whole prompt, including its "&n " prefix, and the
    // first hit wins.
    if (oMru.Prompts()[i].find(cName) != std::string::npos) {
      found = i;
      break;
    }
  }
  if (found == oMru.Count()) return;
  // The section is deleted on disk before the profile is reloaded below, so the rewrite starts
  // from an empty section and keeps no stale higher keys.
  kv::sys::DeleteProfileSection(oMru.IniFile(), oMru.Section());
  oMru.Remove(found);
  kv::sys::Profile p = kv::sys::Profile::Load(oMru.IniFile());
  for (size_t i = 0; i < oMru.Count(); ++i) {
    std::string name = oMru.Name(i);
    p.Set(oMru.Section(), std::to_string(i + 1), name);
    // Prompts are renumbered together with the keys, so prompt i+1 and key i+1 name the same
    // table.
    oMru.SetPrompt(i, "&" + std::to_string(i + 1) + " " + name);
  }
  p.Save(oMru.IniFile());
  if (oMru.onChange) oMru.onChange();
}
KV_RESTRICT_ALARM_ON

}  // namespace kv::common
