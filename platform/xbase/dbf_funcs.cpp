// The common functions over tables and work areas.
#include "platform/xbase/dbf_file.h"
#include "platform/xbase/dbf_funcs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/sys/cp949.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/error.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"

namespace kv::xbase {

using kv::sys::KO;

namespace {
// Kept in a function-local static so the handler exists before its first use; it stays empty until
// SetTableAlertHandler sets it, and Alert then does nothing.
TableAlertFn& AlertHandler() {
  static TableAlertFn fn;
  return fn;
}
// Both the English and the Korean texts go to the handler, which chooses what to show; with no
// handler set, the alert is dropped and the caller still returns its result.
void Alert(TTableAlert::Kind kind, std::string en, std::string ko, std::string titleEn, std::string titleKo) {
  if (AlertHandler()) AlertHandler()({kind, std::move(en), std::move(ko), std::move(titleEn), std::move(titleKo)});
}
// By default it blocks the thread for s whole seconds; SetAppendSleep swaps it, and KV_APPEND
// calls it between its tries.
SleepFn& AppendSleep() {
  static SleepFn fn = [](int s) { std::this_thread::sleep_for(std::chrono::seconds(s)); };
  return fn;
}
// Empty unless SetReopenHandler sets one; REOPEN then opens the table through areas.Use itself.
ReopenFn& Reopener() {
  static ReopenFn fn;
  return fn;
}
// The first byte of a file, -1 when it cannot be read; err gets errno.
int FirstByte(const std::string& file, int* err) {
  int fd = ::open(OsName(file).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (err) *err = errno;
    return -1;
  }
  unsigned char b = 0;
  ssize_t n = ::read(fd, &b, 1);
  ::close(fd);
  // An empty file or a failed read answers -2 with err 0, apart from -1 (cannot open), so IS_DBF
  // reports such a file as corrupted and not as a file it cannot open.
  if (n != 1) {
    if (err) *err = 0;
    return -2;
  }
  return b;
}
std::string WithoutExtension(const std::string& path) { return ReplaceExtension(path, ""); }
// For "STAFF.DBF" and ".DBT" it looks for "STAFF.DBT" in any case of the name.
bool SideFileExists(const std::string& file, const char* ext) {
  return !FindFileAnyCase(WithoutExtension(file) + ext).empty();
}
}  // namespace

// The previous handler is handed back so that the caller can put it back later.
TableAlertFn SetTableAlertHandler(TableAlertFn fn) {
  TableAlertFn old = std::move(AlertHandler());
  AlertHandler() = std::move(fn);
  return old;
}

std::string VALIDALIAS(TWorkAreas& areas, const std::string& name) {
  // Only the first 8 characters of the trimmed name count; "9lives" becomes "_9lives", cut again
  // to 8.
  std::string base = ALLTRIM(name).substr(0, 8);
  // A leading digit cannot start an alias: "_" goes in front (also for "0..." names, which VAL reads as 0).
  if (!base.empty() && std::isdigit(static_cast<unsigned char>(base[0]))) base = ("_" + base).substr(0, 8);
  for (auto& c : base) {
    unsigned char u = static_cast<unsigned char>(c);
    // Each byte that is not an ASCII letter, digit or "_" becomes "_", so a two-byte CP949
    // character becomes "__".
    if (!(u < 0x80 && (std::isalnum(u) || c == '_'))) c = '_';
  }
  if (base.empty()) base = "_";
  if (!areas.AreaOf(base)) return base;
  std::string tried;
  // Suffixes 1 to 251 are added to the 8-character base without cutting it again, so such an alias
  // may be longer than 8 characters. When all are taken, the last name tried is returned as it
  // stands.
  for (int i = 1; i <= 251; ++i) {
    tried = base + std::to_string(i);
    if (!areas.AreaOf(tried)) return tried;
  }
  return tried;
}

bool IS_DBF(const std::string& file) {
  int err = 0;
  int b = FirstByte(file, &err);
  if (b == -1) {
    Alert(TTableAlert::Kind::Alert, file + " can not be opened.", KO("파일을 열 수 없습니다."),
          "File Error #" + std::to_string(err), KO("파일 오류") + " #" + std::to_string(err));
    return false;
  }
  // Only these six first-byte values are accepted; anything else, including the -2 of an empty
  // file, is reported as corrupted.
  if (b != 2 && b != 3 && b != 4 && b != 131 && b != 139 && b != 245) {
    Alert(TTableAlert::Kind::Alert, file + " is corrupted or is not a valid database file.",
          KO("파일이 깨졌거나 데이터베이스 파일이 아닙니다."), "File Open Error", KO("파일 열기"));
    return false;
  }
  // A first byte of 131 also needs a .DBT side file of the same name, in any case.
  if (b == 131 && !SideFileExists(file, ".DBT")) {
    Alert(TTableAlert::Kind::Alert, "Could not read memo file!", KO("메모 파일이 없습니다."), "File Open Error",
          KO("파일 열기"));
    return false;
  }
  return true;
}

std::string GETFILETYPE(const std::string& file) {
  // Side files decide first, and .CDX or .FPT wins over .NTX or .DBT. The first byte is read only
  // when no side file exists, and the configured default driver answers for any other byte.
  if (SideFileExists(file, ".CDX") || SideFileExists(file, ".FPT")) return "COMIX";
  if (SideFileExists(file, ".NTX") || SideFileExists(file, ".DBT")) return "DBFNTX";
  int b = FirstByte(file, nullptr);
  if (b == 131) return "DBFNTX";
  if (b == 245 || b == 139) return "COMIX";
  return Settings().defaultDriver;
}

std::string MEMOEXTENSION(const std::string& driver) {
  std::string d = kv::sys::UpperLatin(driver.empty() ? Settings().defaultDriver : driver);
  // The driver name is compared in upper case, so "comix" maps to ".FPT" as well.
  if (d == "SIXCDX" || d == "COMIX" || d == "DBFCDX") return ".FPT";
  if (d == "SIXNSX") return ".SMT";
  return ".DBT";
}

int ISMEMO(const std::string& file) {
  auto slash = file.find_last_of('/');
  // Only a dot after the last slash counts, so a dot in a directory name still gets ".DBF" added.
  bool hasDot = file.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
  std::string path = hasDot ? file : ResolveFilePath(file, ".DBF");
  int b = FirstByte(path, nullptr);
  // 1 for a first byte of 131, 0 for 3; any other byte, or a file that cannot be read, gives -1.
  return b == 131 ? 1 : b == 3 ? 0 : -1;
}

bool ISFIELDS(TWorkArea& area, const std::string& list, const std::string& types) {
  std::vector<std::string> names;
  std::string cur;
  // The added "," flushes the last name; commas and blanks both separate names, and empty pieces
  // are skipped, so "NAME, AGE" gives NAME and AGE.
  for (char c : list + ",") {
    if (c == ',' || c == ' ') {
      if (!cur.empty()) names.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (names.empty()) return false;
  std::string allowed = kv::sys::UpperLatin(types);
  for (const auto& n : names) {
    int pos = area.FieldPos(n);
    if (!pos) {
      std::string t = n.substr(0, 10);
      Alert(TTableAlert::Kind::Alert, "Field doesn't exist!", KO("필드가 없습니다."), t, t);
      return false;
    }
    char type = area.FieldInfoAt(pos).type;
    // The field's type letter is matched against the upper-cased list, so "nc" allows N and C
    // fields.
    if (allowed.find(type) == std::string::npos) {
      Alert(TTableAlert::Kind::Alert, "Incorrect field type!", KO("필드 형태가 틀립니다."), n, n);
      return false;
    }
  }
  return true;
}

Value SCATTER(TWorkArea& area, int first, int last) {
  // With first 0 and last 0 on a table of 5 fields, this reads fields 1 to 5; a last past the
  // field count stops at the last field.
  if (last <= 0) last = area.FieldCount();
  ValueArray out;
  for (int i = std::max(first, 1); i <= last && i <= area.FieldCount(); ++i) out.push_back(area.FieldGet(i));
  return Value::Array(std::move(out));
}

void GATHER(TWorkArea& area, const Value& values, int first) {
  // A value that is not an array changes nothing, and items past the last field are dropped.
  if (!values.IsArray()) return;
  int pos = std::max(first, 1);
  for (const auto& v : values.Items()) {
    if (pos > area.FieldCount()) break;
    area.FieldPut(pos++, v);
  }
}

SleepFn SetAppendSleep(SleepFn fn) {
  SleepFn old = AppendSleep();
  AppendSleep() = std::move(fn);
  return old;
}

bool KV_APPEND(TWorkAreas& areas, int wait) {
  TWorkArea* a = areas.Current();
  if (!a->Used()) return false;
  // After each failed try it sleeps wait seconds, the 19th included, so a table that stays locked
  // costs 19 sleeps.
  for (int tryNo = 1; tryNo <= 19; ++tryNo) {
    if (a->AppendBlank()) return true;
    AppendSleep()(wait);
  }
  return false;
}

bool NETCLOSE(TWorkAreas& areas, const std::string& alias) {
  // An alias that names no area (0) closes nothing; the selection returns to the area selected
  // before. The result is false in every case.
  int previous = areas.Selected();
  int target = alias.empty() ? previous : areas.AreaOf(alias);
  if (target) areas.CloseArea(target);
  if (target && target != previous) areas.Select(previous);
  return false;
}

void DBPACK(TWorkAreas& areas) {
  TWorkArea* a = areas.Current();
  a->Pack();
}

ReopenFn SetReopenHandler(ReopenFn fn) {
  ReopenFn old = Reopener();
  Reopener() = std::move(fn);
  return old;
}

bool REOPEN(TWorkAreas& areas, const std::string& file, const std::string& alias, bool exclusive) {
  // The driver is chosen from the side files before any handler runs, so a reopen handler gets it
  // ready-made.
  std::string driver = GETFILETYPE(file);
  if (Reopener()) return Reopener()(areas, file, alias, driver, exclusive);
  try {
    areas.Use(file, alias, true, !exclusive, false, driver);
    return true;
  } catch (const KvError&) {
    return false;
  }
}

void DELTEMPDBF(const std::string& name, const std::string& folder) {
  // The name is first removed as given, relative to the working directory, before the table is
  // looked for under folder.
  std::remove(OsName(name).c_str());
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  std::string path = dir + name;
  if (kv::sys::UpperLatin(ExtensionOf(path)) != ".DBF") path += ".DBF";
  std::string found = FindFileAnyCase(path);
  if (!found.empty()) path = found;
  // Both memo extensions are tried, since the table's driver is not known here.
  for (const char* ext : {".DBT", ".FPT"})
    if (std::string memo = FindFileAnyCase(ReplaceExtension(path, ext)); !memo.empty()) std::remove(OsName(memo).c_str());
  std::remove(OsName(path).c_str());
}

std::vector<std::string> FIELDLIST(TWorkArea& area, const std::string& types, bool namesOnly,
                                   const std::vector<std::string>& headings) {
  std::vector<std::string> out;
  std::string want = kv::sys::UpperLatin(types);
  auto st = area.Struct();
  for (size_t i = 0; i < st.size(); ++i) {
    const auto& f = st[i];
    if (!want.empty() && want.find(f.type) == std::string::npos) continue;
    // Headings replace names by position in the whole structure, not in the list left after the
    // type filter.
    std::string name = i < headings.size() ? headings[i] : f.name;
    if (namesOnly) {
      out.push_back(name);
    } else {
      out.push_back(PADR(name, 15) + PADL(std::string(1, f.type), 5) + PADL(std::to_string(f.len), 13));
    }
  }
  return out;
}

std::string SETMISVAL(const std::vector<std::string>& names, int count, const Value& sysMis) {
  // "A" and "B" with count 2 give "A<>" + code + " .AND. B<>" + code, with code the NSTR text of
  // sysMis.
  std::string out, code = NSTR(sysMis);
  for (int i = 0; i < count && i < static_cast<int>(names.size()); ++i) {
    if (!out.empty()) out += " .AND. ";
    out += ALLTRIM(names[i]) + "<>" + code;
  }
  return out;
}

// "A" and "B" with count 2 give "!Empty(A) .AND. !Empty(B)".
std::string SETMISNUL(const std::vector<std::string>& names, int count) {
  std::string out;
  for (int i = 0; i < count && i < static_cast<int>(names.size()); ++i) {
    if (!out.empty()) out += " .AND. ";
    out += "!Empty(" + ALLTRIM(names[i]) + ")";
  }
  return out;
}

void CR_QFILE(const std::string& file) {
  // Three character fields of widths 12, 80 and 255.
  DbCreate(file, std::vector<TFieldSpec>{{"FILENAME", 'C', 12, 0}, {"DESC", 'C', 80, 0}, {"EXPR", 'C', 255, 0}});
}

}  // namespace kv::xbase
