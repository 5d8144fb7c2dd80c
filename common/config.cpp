// korvex.ini: typed reads with write-back, the settings' load and save, the [FONT] group and GETINI.
#include "common/config.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/xbase/settings.h"
#include "common/globals.h"
#include "common/lang.h"
#include "common/lifecycle.h"

namespace kv::common {
namespace {

using kv::sys::NativeName;

// Upper-cases ASCII letters only; any byte outside a–z, including every byte above 127, passes
// unchanged. It serves the ".T." test and the date format handed to the runtime.
std::string ConfigUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// ASCII-only lower-casing, so a date format such as "YYYY-MM-DD" in the file becomes "yyyy-mm-dd".
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// xBase VAL on a text: leading blanks, sign, digits, one point; 0 when no number starts the text.
double LeadingNumber(std::string_view text, double fallback, bool* found = nullptr) {
  std::string t = kv::sys::Trim(text);
  size_t i = 0;
  // Only one sign is taken, so "--5" has no digit after it and yields the fallback.
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  size_t digits = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  }
  // A lone sign or point counts as no number: "+." scans zero digits.
  if (found) *found = digits > 0;
  if (digits == 0) return fallback;
  // Only the scanned prefix reaches strtod, so an exponent or trailing letters are ignored: "1e5"
  // stops at i=1 and yields 1, not 100000.
  return std::strtod(t.substr(0, i).c_str(), nullptr);
}

// Drivers the data runtime implements.
bool IsDriver(const std::string& name) { return name == "DBFCDX" || name == "DBFNTX"; }

// Section of the recent-table list; RECENTFILE reads its keys "1" to "19".
constexpr const char* kMru = "MRU-Databases";

}  // namespace

std::string KORVEXINI() {
  std::string folder = kv::sys::ProgramFolder();
  std::string found = kv::sys::FindFileNoCase(folder, "korvex.ini");
  // When no file exists yet, the lower-case name is returned, so the first Flush writes korvex.ini
  // there.
  return found.empty() ? kv::sys::JoinPath(folder, "korvex.ini") : found;
}

std::string NUMTEXT(double value) {
  // Without this branch to_chars would write "-0".
  if (value == 0) return "0";  // also for -0
  char buf[64];
  // to_chars without a precision gives the shortest round-trip form: 16777215.0 gives "16777215",
  // -9.5 gives "-9.5". 64 bytes hold any double.
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// The whole file is loaded once; reads and writes work on this copy until Flush.
TKorvexIni::TKorvexIni(std::string file) : file_(std::move(file)), profile_(kv::sys::Profile::Load(file_)) {}

// A missing key is stored with its default in the in-memory profile, so the next Flush adds it. A
// present key, even an empty one, is returned as it stands.
std::string TKorvexIni::Get(std::string_view section, std::string_view key, std::string_view defaultValue) {
  auto v = profile_.Get(section, key);
  if (!v) profile_.Set(section, key, defaultValue);  // a value equal to its default is written back
  return v ? *v : std::string(defaultValue);
}

long TKorvexIni::Get(std::string_view section, std::string_view key, long defaultValue) {
  auto v = profile_.Get(section, key);
  // The value is settled before the write-back; a missing key with default 2 stores the text "2".
  long value = v ? kv::sys::ProfileTextToInt(*v) : defaultValue;
  if (!v) profile_.Set(section, key, std::to_string(defaultValue));
  return value;
}

bool TKorvexIni::Get(std::string_view section, std::string_view key, bool defaultValue) {
  auto v = profile_.Get(section, key);
  // Only ".T." in either case reads true; "T", "yes" or ".Y." read false.
  bool value = v ? ConfigUpper(*v) == ".T." : defaultValue;
  if (!v) profile_.Set(section, key, defaultValue ? ".T." : ".F.");
  return value;
}

// Unlike the long overload, the fraction is kept: "-9.5" gives -9.5. A missing key stores
// NUMTEXT(default), so 0.0 is written as "0".
double TKorvexIni::GetNumber(std::string_view section, std::string_view key, double defaultValue) {
  auto v = profile_.Get(section, key);
  // A text holding no number reads as 0, as VAL does.
  double value = v ? LeadingNumber(*v, 0) : defaultValue;
  if (!v) profile_.Set(section, key, NUMTEXT(defaultValue));
  return value;
}

void TKorvexIni::Set(std::string_view section, std::string_view key, std::string_view value) {
  auto v = profile_.Get(section, key);
  // When the text is already there, the profile is not touched at all.
  if (!v || *v != value) profile_.Set(section, key, value);
}
// All typed Sets compare in text form: long 12 against a stored "012" differs, so the key is
// rewritten as "12".
void TKorvexIni::Set(std::string_view section, std::string_view key, long value) { Set(section, key, std::to_string(value)); }
void TKorvexIni::Set(std::string_view section, std::string_view key, bool value) { Set(section, key, value ? ".T." : ".F."); }
void TKorvexIni::SetNumber(std::string_view section, std::string_view key, double value) { Set(section, key, NUMTEXT(value)); }

bool TKorvexIni::Flush() {
  // With nothing changed the file is not written and the call counts as success.
  if (!profile_.Changed()) return true;
  bool ok = profile_.Save(file_);
  // After a good save the copy is reloaded to match the file just written. After a failed save
  // profile_ is left as it was, pending changes included.
  if (ok) profile_ = kv::sys::Profile::Load(file_);
  return ok;
}

// d supplies the struct defaults. Each field's type picks the overload: long fields read as
// integers, bool fields as ".T."/".F.", the face name as text. Nothing is flushed here; the caller
// must flush.
TFontInfo READFONTGROUP(TKorvexIni& ini) {
  TFontInfo d, f;
  f.nHeight = ini.Get("FONT", "HEIGHT", d.nHeight);
  f.nWidth = ini.Get("FONT", "WIDTH", d.nWidth);
  f.nEscapement = ini.Get("FONT", "ESCAPEMENT", d.nEscapement);
  f.nOrientation = ini.Get("FONT", "ORIENTATION", d.nOrientation);
  f.nWeight = ini.Get("FONT", "WEIGHT", d.nWeight);
  f.lItalic = ini.Get("FONT", "ITALIC", d.lItalic);
  f.lUnderline = ini.Get("FONT", "UNDERLINE", d.lUnderline);
  f.lStrikeOut = ini.Get("FONT", "STRIKEOUT", d.lStrikeOut);
  f.nCharSet = ini.Get("FONT", "CHARSET", d.nCharSet);
  f.nOutPrecision = ini.Get("FONT", "OUTPRECISION", d.nOutPrecision);
  f.nClipPrecision = ini.Get("FONT", "CLIPPRECISION", d.nClipPrecision);
  f.nQuality = ini.Get("FONT", "QUALITY", d.nQuality);
  f.nPitchFamily = ini.Get("FONT", "PITCHFAMILY", d.nPitchFamily);
  f.cFaceName = ini.Get("FONT", "FACENAME", std::string_view(d.cFaceName));
  f.lBold = ini.Get("FONT", "BOLD", d.lBold);
  return f;
}

TFontInfo READFONTGROUP() {
  TKorvexIni ini;
  TFontInfo f = READFONTGROUP(ini);
  // The Flush result is ignored, so an unwritable file still yields the values read.
  ini.Flush();
  return f;
}

// All fifteen keys go to memory first and then one Flush writes them. Keys whose text is unchanged
// are not set again.
bool WRITEFONTGROUP(const TFontInfo& f) {
  TKorvexIni ini;
  ini.Set("FONT", "HEIGHT", f.nHeight);
  ini.Set("FONT", "WIDTH", f.nWidth);
  ini.Set("FONT", "ESCAPEMENT", f.nEscapement);
  ini.Set("FONT", "ORIENTATION", f.nOrientation);
  ini.Set("FONT", "WEIGHT", f.nWeight);
  ini.Set("FONT", "ITALIC", f.lItalic);
  ini.Set("FONT", "UNDERLINE", f.lUnderline);
  ini.Set("FONT", "STRIKEOUT", f.lStrikeOut);
  ini.Set("FONT", "CHARSET", f.nCharSet);
  ini.Set("FONT", "OUTPRECISION", f.nOutPrecision);
  ini.Set("FONT", "CLIPPRECISION", f.nClipPrecision);
  ini.Set("FONT", "QUALITY", f.nQuality);
  ini.Set("FONT", "PITCHFAMILY", f.nPitchFamily);
  ini.Set("FONT", "FACENAME", std::string_view(f.cFaceName));
  ini.Set("FONT", "BOLD", f.lBold);
  return ini.Flush();
}

std::string RECENTFILE(TKorvexIni& ini) {
  std::string last;
  for (int i = 1; i <= 19; ++i) {
    last = ini.Get(kMru, std::to_string(i), "");
    // Each stored name is converted with NativeName before the existence test. A missing key is
    // read as "" and also stored empty, which ends the list. Example: "1" names a deleted file and
    // "2" an existing one, so "2"'s name is returned.
    if (last.empty() || kv::sys::FileExists(NativeName(last))) break;
  }
  return last;
}

std::string STARTFOLDER() {
  // On Linux a person keeps tables where they work, not beside the program: the folder korvex was started
  // from, or the home folder when that one cannot take files (a launcher may start programs in "/").
  const std::string current = kv::sys::CurrentFolder();
  if (kv::sys::IsWritableFolder(current)) return current;
  if (const char* home = std::getenv("HOME"); home && *home == '/' && kv::sys::IsDirectory(home)) {
    std::string h = home;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    return h;
  }
  // Reached when HOME is unset, relative or not a folder; the current folder is returned even
  // though it cannot take files.
  return current;
}

std::string LOADSETTINGS(TKorvexIni& ini) {
  // The MRU keys are read before the others, through the same ini, so they are written back by the
  // same Flush.
  std::string recent = RECENTFILE(ini);

  // The start folder, in system form with its "/", is both the default written back and the
  // fallback below.
  const std::string startFolder = kv::sys::SystemName(STARTFOLDER()) + "/";
  NOW_DRIVE = ini.Get("Path", "Directory", std::string_view(startFolder));
  std::string native = NativeName(NOW_DRIVE);
  // A stored folder that no longer exists only changes NOW_DRIVE; the file keeps its old text,
  // because Get never overwrites a present key.
  if (!kv::sys::IsDirectory(native)) NOW_DRIVE = startFolder;
  else if (NOW_DRIVE.back() != '/') NOW_DRIVE += '/';  // a hand-written folder without its slash

  CRDDDRIVER = ini.Get("Configuration", "Driver RDD", "DBFCDX");
  CFORMATDATE = ini.Get("Configuration", "Date Format", "yyyy-mm-dd");
  NEDITDIR = static_cast<int>(ini.Get("Configuration", "Edit by", 2L));
  CYESLOGIC = ini.Get("Configuration", "True", ".T.");
  CNOLOGIC = ini.Get("Configuration", "False", ".F.");
  CFONTNAME = ini.Get("Font", "Font Name", "Arial");
  NFONTSIZE = static_cast<int>(ini.Get("Font", "Font Size", 12L));
  LFONTBOLD = ini.Get("Font", "Font Bold", true);
  // The colours are read as text and turned into numbers below, after the other keys.
  std::string back = ini.Get("Font", "Back Color", "16777215");
  std::string fore = ini.Get("Font", "Fore Color", "0");
  NOW_LANG = static_cast<int>(ini.Get("Language", "Lang Type", 1L));
  // Read with its fraction, so that a code such as -9.5 survives a save and a start.
  SYS_MIS = ini.GetNumber("Missing", "Miss Value", 0.0);

  // The message table follows NOW_LANG, so it has to come after the [Language] read.
  AMSG_ = MESSAGE(NOW_LANG);

  // Leading number, truncated, kept to 32 bits. "16777215" gives 16777215; "-1" gives 4294967295;
  // text with no digit gives 0.
  NBACKCOLOR = static_cast<std::uint32_t>(static_cast<long long>(LeadingNumber(back, 0)) & 0xFFFFFFFF);
  NFORECOLOR = static_cast<std::uint32_t>(static_cast<long long>(LeadingNumber(fore, 0)) & 0xFFFFFFFF);
  CFORMATDATE = Lower(CFORMATDATE);
  // After lower-casing, every 'a' turns into 'y': "AAAA-MM-DD" becomes "yyyy-mm-dd".
  std::replace(CFORMATDATE.begin(), CFORMATDATE.end(), 'a', 'y');
  return recent;
}

bool SAVESETTINGS() {
  // A fresh load from the file, so keys not set here, such as the MRU list and [FONT], keep their
  // file values.
  TKorvexIni ini;
  ini.Set("Path", "Directory", std::string_view(NOW_DRIVE));
  ini.Set("Configuration", "Driver RDD", std::string_view(CRDDDRIVER));
  ini.Set("Configuration", "Date Format", std::string_view(CFORMATDATE));
  ini.Set("Configuration", "Edit by", NEDITDIR);
  ini.Set("Configuration", "True", std::string_view(CYESLOGIC));
  ini.Set("Configuration", "False", std::string_view(CNOLOGIC));
  ini.Set("Font", "Font Name", std::string_view(CFONTNAME));
  ini.Set("Font", "Font Size", NFONTSIZE);
  ini.Set("Font", "Font Bold", LFONTBOLD);
  // Written as unsigned decimal text, which LOADSETTINGS reads back unchanged.
  ini.Set("Font", "Back Color", std::to_string(NBACKCOLOR));
  ini.Set("Font", "Fore Color", std::to_string(NFORECOLOR));
  ini.Set("Language", "Lang Type", NOW_LANG);
  ini.SetNumber("Missing", "Miss Value", SYS_MIS);
  return ini.Flush();
}

bool SAVEGLOBALS() {
  TKorvexIni ini;
  ini.Set("Configuration", "Driver RDD", std::string_view(CRDDDRIVER));
  ini.Set("Configuration", "Date Format", std::string_view(CFORMATDATE));
  ini.Set("Configuration", "Edit by", NEDITDIR);
  ini.Set("Configuration", "True", std::string_view(CYESLOGIC));
  ini.Set("Configuration", "False", std::string_view(CNOLOGIC));
  return ini.Flush();
}

void SETGLOBALS() {
  auto& rt = kv::xbase::Settings();
  // The runtime gets the upper-cased form: "yyyy-mm-dd" becomes "YYYY-MM-DD".
  kv::xbase::SetDateFormat(ConfigUpper(CFORMATDATE));
  // The test is case-sensitive, so "dbfcdx" is also replaced. The global is corrected too, so the
  // next save writes "DBFCDX".
  if (!IsDriver(CRDDDRIVER)) CRDDDRIVER = "DBFCDX";
  rt.defaultDriver = CRDDDRIVER;
  if (auto& refresh = LIFECYCLEHOOKS().refreshWindows) refresh();
}

const std::vector<std::string>& DATEFORMATS() {
  // Built once, on the first call; the index matches the combo box entry.
  static const std::vector<std::string> formats = {
      "yyyy-mm-dd", "yyyy/mm/dd", "yyyy.mm.dd", "mm/dd/yyyy", "mm-dd-yyyy", "mm.dd.yyyy",
      "dd/mm/yyyy", "dd.mm.yyyy", "dd-mm-yyyy", "yy.mm.dd",   "yy/mm/dd",   "mm/dd/yy",
      "mm-dd-yy",   "mm.dd.yy",   "dd/mm/yy",   "dd.mm.yy",   "dd-mm-yy"};
  return formats;
}

TConfigAnswer CONFIGANSWER() {
  TConfigAnswer a;
  // Every NOW_LANG other than kLangEnglish shows as "Korean".
  a.cLanguage = NOW_LANG == kLangEnglish ? "English" : "Korean";
  a.cDateFormat = CFORMATDATE;
  a.cYes = CYESLOGIC;
  a.cNo = CNOLOGIC;
  a.nEditDir = NEDITDIR;
  return a;
}

void APPCONFIGAPPLY(const TConfigAnswer& a) {
  CYESLOGIC = kv::sys::Trim(a.cYes);
  CNOLOGIC = kv::sys::Trim(a.cNo);
  CFORMATDATE = a.cDateFormat;
  NEDITDIR = a.nEditDir;
  // Only the exact text "English" maps to English; the date format is taken untrimmed.
  int lang = a.cLanguage == "English" ? kLangEnglish : kLangKorean;
  if (a.lDefault) {
    lang = kLangKorean;
    CFORMATDATE = "yyyy-mm-dd";
    NEDITDIR = 1;
    CYESLOGIC = ".T.";
    CNOLOGIC = ".F.";
  }
  NOW_LANG = lang;
  // Saving first means the file gets the driver text before SETGLOBALS may replace an unknown one.
  SAVEGLOBALS();
  SETGLOBALS();
}

long GETINI(std::string_view cSection, std::string_view cKey, long nDefault) {
  // Each call loads the file anew and never writes back. Changes held by an unflushed TKorvexIni
  // are not seen here.
  auto v = kv::sys::Profile::Load(KORVEXINI()).Get(cSection, cKey);
  return v ? kv::sys::ProfileTextToInt(*v) : nDefault;
}

std::string GETINI(std::string_view cSection, std::string_view cKey, std::string_view cDefault) {
  auto v = kv::sys::Profile::Load(KORVEXINI()).Get(cSection, cKey);
  return v ? *v : std::string(cDefault);
}

}  // namespace kv::common
