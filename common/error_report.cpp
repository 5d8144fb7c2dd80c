// The error report's text and the call trace it lists.
#include "common/error_report.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/sys/paths.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/valuefuncs.h"
#include "common/files.h"

namespace kv::shell {

using kv::xbase::KvError;
using kv::xbase::Value;

namespace {

std::vector<std::pair<std::string, int>>& Frames() {
  static std::vector<std::pair<std::string, int>> frames;  // outermost first
  return frames;
}

// An argument's value as the report shows it: texts as they are, other values as their display text.
std::string ArgText(const Value& v) {
  if (v.IsText()) return v.Str();
  if (v.IsNil()) return "NIL";
  return kv::xbase::KV_ALLTRIM(v);
}

// TRANSFORM(size, "9,999,999 bytes"), widened when the size has more digits than the picture (a
// binary of 10 MB or more would otherwise print as asterisks).
std::string SizeText(long long size) {
  for (int digits = 7;; ++digits) {
    std::string picture;
    for (int i = digits; i > 0; --i) {
      picture += '9';
      if (i > 1 && (i - 1) % 3 == 0) picture += ',';
    }
    const std::string t = kv::xbase::TRANSFORM(Value::Int(size), picture + " bytes");
    if (t.find('*') == std::string::npos || digits >= 19) return t;
  }
}

}  // namespace

std::string ERRORMESSAGE(const KvError& e) {
  std::string m;
  if (e.severity > kv::xbase::ES_WARNING) m = "Error ";
  else if (e.osCode == 0) m = "Warning ";
  else m = "(DOS Error " + std::to_string(e.osCode) + ") ";
  m += e.subSystem.empty() ? "???" : e.subSystem;
  m += "/" + std::to_string(e.subCode);
  if (!e.description.empty()) m += "  " + e.description;
  if (!e.fileName.empty()) m += ": " + e.fileName;
  else if (!e.operation.empty()) m += ": " + e.operation;
  return m;
}

TProcFrame::TProcFrame(const char* cName, int nLine) { Frames().emplace_back(cName, nLine); }
TProcFrame::~TProcFrame() { Frames().pop_back(); }

std::vector<std::pair<std::string, int>> CALLTRACE() {
  const auto& f = Frames();
  return {f.rbegin(), f.rend()};
}

TErrorReportInfo COLLECTERRORINFO() {
  TErrorReportInfo info;
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) info.cProgramPath.assign(buf, static_cast<std::size_t>(n));
  info.nProgramSize = info.cProgramPath.empty() ? 0 : FILESIZE(info.cProgramPath);
  if (info.nProgramSize < 0) info.nProgramSize = 0;
  try {
    if (kv::xbase::TWorkArea* area = kv::xbase::WorkAreas().Current()) info.cAlias = area->Alias();
  } catch (...) {
  }
  struct rlimit rl {};
  if (::getrlimit(RLIMIT_NOFILE, &rl) == 0) info.nHandles = static_cast<long long>(rl.rlim_cur);
  info.cDate = kv::xbase::DTOC(kv::xbase::DATE());
  const std::time_t now = std::time(nullptr);
  std::tm tm {};
  ::localtime_r(&now, &tm);
  char t[16];
  std::snprintf(t, sizeof t, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  info.cTime = t;
  info.aTrace = CALLTRACE();
  return info;
}

std::string ERRORREPORT(const KvError& e, const TErrorReportInfo& info) {
  std::vector<std::string> lines;
  lines.push_back("Version   : Korvex for Windows Version 5.0");
  lines.push_back("");
  lines.push_back(" " + std::string(52, '-') + " ");
  lines.push_back("   Path and name: " + info.cProgramPath);
  lines.push_back("   Size: " + SizeText(info.nProgramSize));
  lines.push_back("Last Alias : " + info.cAlias);
  // Three characters as a rule; a count above 999 prints in full rather than as asterisks.
  std::string handles = std::to_string(info.nHandles);
  if (handles.size() < 3) handles.insert(0, 3 - handles.size(), ' ');
  lines.push_back("   Max files handles permited: ( SetHandleCount() ) " + handles);
  lines.push_back("   Error ocurred at: " + info.cDate + ", " + info.cTime);
  lines.push_back("   Error description: " + ERRORMESSAGE(e));
  if (!e.args.empty()) {
    lines.push_back("   Args:");
    for (std::size_t i = 0; i < e.args.size(); ++i) {
      char num[32];
      std::snprintf(num, sizeof num, "%4zu", i + 1);
      lines.push_back(std::string("     [") + num + "] = " + e.args[i].TypeLetter() + "   " + ArgText(e.args[i]));
    }
  }
  lines.push_back("");
  lines.push_back("Stack Calls");
  lines.push_back("===========");
  // The levels 2 to 73 of the classic trace: at most 72 procedures.
  for (std::size_t i = 0; i < info.aTrace.size() && i < 72; ++i)
    if (!info.aTrace[i].first.empty())
      lines.push_back("   Called from " + info.aTrace[i].first + "(" + std::to_string(info.aTrace[i].second) + ")");
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  return text;
}

}  // namespace kv::shell
