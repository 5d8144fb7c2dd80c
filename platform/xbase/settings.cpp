// Settings of the xBase runtime.
#include "platform/xbase/settings.h"

#include <cctype>

namespace kv::xbase {

RuntimeSettings& Settings() {
  // One function-local instance made on first use, so every caller reads and changes the same
  // settings.
  static RuntimeSettings settings;
  return settings;
}

std::string EffectiveDateFormat() {
  const std::string& f = Settings().dateFormat;
  std::string out;
  for (size_t i = 0; i < f.size();) {
    // Each run of y or Y letters, whatever its length, becomes one year group: "dd.mm.yyyy" with
    // century off gives "dd.mm.yy", and "yy/mm/dd" with it on gives "yyyy/mm/dd".
    if (std::tolower(static_cast<unsigned char>(f[i])) == 'y') {
      size_t j = i;
      while (j < f.size() && std::tolower(static_cast<unsigned char>(f[j])) == 'y') ++j;
      out += Settings().century ? "yyyy" : "yy";
      i = j;
    } else {
      out += f[i++];
    }
  }
  return out;
}

void SetDateFormat(const std::string& nameOrFormat) {
  std::string up;
  for (char c : nameOrFormat) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Named {
    const char* name;
    const char* format;
  };
  static const Named kNamed[] = {
      {"AMERICAN", "mm/dd/yy"}, {"ANSI", "yy.mm.dd"},    {"BRITISH", "dd/mm/yy"}, {"FRENCH", "dd/mm/yy"},
      {"GERMAN", "dd.mm.yy"},   {"ITALIAN", "dd-mm-yy"}, {"JAPANESE", "yy/mm/dd"}, {"USA", "mm-dd-yy"},
  };
  // Names match without regard to case; any other text is kept as given, in its own case, as the
  // format.
  for (const auto& n : kNamed) {
    if (up == n.name) {
      Settings().dateFormat = n.format;
      return;
    }
  }
  Settings().dateFormat = nameOrFormat;
}

}  // namespace kv::xbase
