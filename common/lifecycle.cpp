// Start-up and exit procedures, in the order the system relies on.
#include "common/lifecycle.h"

#include <cstdio>

#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/xbase/scratch_files.h"
#include "platform/xbase/settings.h"
#include "common/config.h"
#include "common/files.h"
#include "common/globals.h"

namespace kv::common {
namespace {

std::string LifecycleUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Deletes the files of a folder whose names equal one of `names` whatever the case.
void EraseNoCase(const std::string& folder, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    for (std::string f; !(f = kv::sys::FindFileNoCase(folder, n)).empty();)
      if (std::remove(f.c_str()) != 0) break;
  }
}

std::string ChartFolder() {
  std::string prg = kv::sys::ProgramFolder();
  std::string exact = kv::sys::JoinPath(prg, "Chart");
  if (kv::sys::IsDirectory(exact)) return exact;
  for (const char* alt : {"chart", "CHART"})
    if (kv::sys::IsDirectory(kv::sys::JoinPath(prg, alt))) return kv::sys::JoinPath(prg, alt);
  return exact;
}

}  // namespace

TLifecycleHooks& LIFECYCLEHOOKS() {
  static TLifecycleHooks hooks;
  return hooks;
}

void RUNTIMESETTINGS() {
  auto& rt = kv::xbase::Settings();
  rt.deleted = true;
  rt.century = LCENTURY;
  kv::xbase::SetDateFormat(LifecycleUpper(CFORMATDATE.empty() ? "yyyy-mm-dd" : CFORMATDATE));
  rt.exact = true;
}

std::string APP_INIT() {
  RESETGLOBALS();  // step 1
  TKorvexIni ini;  // step 2
  std::string recent = LOADSETTINGS(ini);  // steps 3-7
  ini.Flush();     // the keys read and missing are written back; a read-only file is left as it is

  if (auto& h = LIFECYCLEHOOKS().loadResources) h();  // steps 8-9

  if (CRDDDRIVER.empty()) CRDDDRIVER = "DBFCDX";  // step 10
  kv::xbase::Settings().defaultDriver = CRDDDRIVER;
  RUNTIMESETTINGS();  // step 11

  // From here on this run works in its folders; a copy already running there keeps its work files.
  CLAIMWORKFOLDERS();
  const bool shared = FOLDERINUSE(kv::sys::ProgramFolder());

  // Step 12: the previous run's cumulative result file and result log (with the log's memo and index,
  // which would otherwise pair a new log with old memo blocks). While another copy runs they are its
  // own and stay.
  if (!shared)
    EraseNoCase(kv::sys::ProgramFolder(), {"_tmp_prn.OUT", "_tmp_log.LOG", "_tmp_log.FPT", "_tmp_log.CDX"});

  // Scratch files that copies, sorts and packs of killed earlier runs left beside their targets, in the
  // folders this program works in (only those whose process no longer runs).
  const std::string dataFolder = kv::sys::NativeName(CPATHNOSLASH(NOW_DRIVE));
  for (const std::string& folder : {kv::sys::ProgramFolder(), dataFolder, kv::sys::CurrentFolder()})
    if (!folder.empty()) kv::xbase::SweepDeadScratchFiles(folder);

  if (auto& h = LIFECYCLEHOOKS().setGridRows) h();  // step 13

  std::string chart = ChartFolder();  // step 14 (a running copy's chart copies may be open in the spreadsheet)
  if (!shared)
    for (const auto& name : kv::sys::ListFiles(chart, "_tmp_*.*")) std::remove(kv::sys::JoinPath(chart, name).c_str());
  return recent;
}

int CHARTCOPIES() {
  const std::string chart = kv::sys::WorkFolder();  // where this run's filled chart workbooks are
  if (!kv::sys::IsDirectory(chart)) return 0;
  int copies = 0;
  for (int n = 1; n <= 999; ++n) {
    const std::string base = kv::sys::NumberedName("_tmp_", n);
    for (const char* ext : {".xlsx", ".XLSX", ".xls", ".XLS"}) {
      if (kv::sys::FileExists(kv::sys::JoinPath(chart, base + ext))) {
        ++copies;
        break;
      }
    }
  }
  return copies;
}

void KORVEXEXITPROC() {
  if (auto& h = LIFECYCLEHOOKS().freeResources) h();   // 1
  SAVESETTINGS();                                      // 2
  if (auto& h = LIFECYCLEHOOKS().closeAllTables) h();  // 3
  int copies = CHARTCOPIES();                          // 4
  if (auto& h = LIFECYCLEHOOKS().closeChartWorkbooks) {  // 5
    for (int i = 0; i < copies; ++i) {
      bool ok = false;
      try {
        ok = h();
      } catch (...) {
        ok = false;  // an automation error ends the step quietly; the exit goes on
      }
      if (!ok) break;
    }
  }
  SWEEPTEMPFILES();  // 6
  kv::sys::RemoveWorkFolder();  // with the run's chart copies
}

}  // namespace kv::common
