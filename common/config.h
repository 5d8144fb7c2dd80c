// korvex.ini: the one configuration file of the program folder, its keys and defaults, typed reads in the
// manner of the GUI kit's INI object, and the load/save of the application-wide settings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/ini.h"

namespace kv::common {

// Full path of korvex.ini in the program folder (an existing file of that name in any case is used),
// whatever the current folder is. A native (file-system) path.
std::string KORVEXINI();

// Typed reads over one profile file. A read names section, key and default; the default's type decides how
// the value is read:
//   integer default  the value's leading integer (GetPrivateProfileInt: "-9.5" reads -9)
//   logical default  true exactly when the value upper-cased is ".T."
//   text default     the value as it is
// When the value read equals the default, the default is written back, so a fresh file fills itself with
// every key read. Writes store text: numbers without leading blanks, logicals ".T."/".F.".
// Changes stay in memory until Flush(), which writes the file once (a failed write is silent, as the
// profile calls are on a read-only file, and reported by the return value).
class TKorvexIni {
 public:
  explicit TKorvexIni(std::string file = KORVEXINI());

  std::string Get(std::string_view section, std::string_view key, std::string_view defaultValue);
  std::string Get(std::string_view section, std::string_view key, const char* defaultValue) {
    return Get(section, key, std::string_view(defaultValue));
  }
  long Get(std::string_view section, std::string_view key, long defaultValue);
  long Get(std::string_view section, std::string_view key, int defaultValue) {
    return Get(section, key, static_cast<long>(defaultValue));
  }
  bool Get(std::string_view section, std::string_view key, bool defaultValue);
  // A decimal number with its fraction (the missing-value code): text read, its leading number taken.
  double GetNumber(std::string_view section, std::string_view key, double defaultValue);

  void Set(std::string_view section, std::string_view key, std::string_view value);
  void Set(std::string_view section, std::string_view key, const char* value) { Set(section, key, std::string_view(value)); }
  void Set(std::string_view section, std::string_view key, long value);
  void Set(std::string_view section, std::string_view key, int value) { Set(section, key, static_cast<long>(value)); }
  void Set(std::string_view section, std::string_view key, bool value);
  void SetNumber(std::string_view section, std::string_view key, double value);

  bool Flush();
  const std::string& File() const { return file_; }
  kv::sys::Profile& Profile() { return profile_; }

 private:
  std::string file_;
  kv::sys::Profile profile_;
};

// A number as the configuration stores it: shortest text that reads back to the same double, no leading
// blanks ("-9.5", "0", "16777215").
std::string NUMTEXT(double value);

// The [FONT] group: the frame font's LOGFONT fields, written by Options > Fonts, read at start-up.
struct TFontInfo {
  long nHeight = -21;
  long nWidth = -9;
  long nEscapement = 0;
  long nOrientation = 0;
  long nWeight = 400;
  bool lItalic = false;
  bool lUnderline = false;
  bool lStrikeOut = false;
  long nCharSet = 0;
  long nOutPrecision = 3;
  long nClipPrecision = 2;
  long nQuality = 1;
  long nPitchFamily = 34;
  std::string cFaceName = "Arial";
  bool lBold = false;
};
// Reads the fifteen keys (each with its default, written back when missing).
TFontInfo READFONTGROUP(TKorvexIni& ini);
TFontInfo READFONTGROUP();
// Writes the fifteen keys into korvex.ini at once (the data side of Options > Fonts).
bool WRITEFONTGROUP(const TFontInfo& font);

// Initialisation steps 2-7 on the publics (after RESETGLOBALS): recent table, data folder, the
// [Configuration], [Font], [Language] and [Missing] keys, the message table, the colours and the date
// format. Returns the recent file (see RECENTFILE). Every key read is written back when missing.
std::string LOADSETTINGS(TKorvexIni& ini);
// The data folder when korvex.ini names none, or names one that is not a folder: the folder korvex was
// started from, else the user's home folder (native name, no trailing slash).
std::string STARTFOLDER();

// Keys "1" to "19" of [MRU-Databases] in turn, stopping at the first that is empty or names an existing
// file; the last value read (a missing file when all 19 name missing files).
std::string RECENTFILE(TKorvexIni& ini);

// Exit step 2: [Path] Directory, the [Configuration], [Font], [Language] and [Missing] keys.
bool SAVESETTINGS();
// The five [Configuration] keys (Options dialog).
bool SAVEGLOBALS();
// Applies the settings to the data runtime: date format (upper-cased), the default driver ("DBFCDX"
// when empty or not a driver of the runtime).
void SETGLOBALS();

// Options > Configuration, data side. The date formats of combo box 114, in their order.
const std::vector<std::string>& DATEFORMATS();
// What the dialog shows when it closes (there is no cancel: however it closes, the values apply).
struct TConfigAnswer {
  std::string cLanguage;    // combo 104: "Korean" or "English"
  std::string cDateFormat;  // combo 114
  std::string cYes, cNo;    // edits 117 and 118
  int nEditDir = 2;         // radios 105/119/120: 1-3
  bool lDefault = false;    // closed with "Btn_Default"
};
// The values the dialog opens with, from the current settings.
TConfigAnswer CONFIGANSWER();
// Applies the answer: the two texts trimmed, the language mapped (1 Korean, 2 English); Default resets
// language 1, "yyyy-mm-dd", edit direction 1 and ".T."/".F."; then SAVEGLOBALS and SETGLOBALS. The
// language itself is written by the exit procedure, and the message table takes it at the next start.
void APPCONFIGAPPLY(const TConfigAnswer& answer);

// A key of korvex.ini: an integer when the default is a number, else text. Reads only.
long GETINI(std::string_view cSection, std::string_view cKey, long nDefault);
std::string GETINI(std::string_view cSection, std::string_view cKey, std::string_view cDefault);
inline std::string GETINI(std::string_view s, std::string_view k, const char* d) { return GETINI(s, k, std::string_view(d)); }
inline long GETINI(std::string_view s, std::string_view k, int d) { return GETINI(s, k, static_cast<long>(d)); }

}  // namespace kv::common
