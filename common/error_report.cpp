// The error report's text and the call trace it lists.
#include "common/error_report.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>

#include "platform/sys/paths.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/valuefuncs.h"
#include "common/files.h"

namespace kv::common {

using kv::xbase::KvError;
using kv::xbase::Value;

namespace {

std::vector<std::pair<std::string, int>>& Frames() {
  static std::vector<std::pair<std::string, int>> frames;  // outermost first
  return frames;
}

// The frames as they stood when an error began to leave them (outermost first), and the depth of the last
// frame it left: the error unwinds one frame after the other, outward, and is caught where the handler
// runs, after they have all closed. A frame opened or closed in the ordinary way forgets it: an error
// caught and settled on the way is not the one a later report is about.
struct TUnwound {
  std::vector<std::pair<std::string, int>> frames;
  std::size_t depth = 0;
};
TUnwound& Unwound() {
  static TUnwound u;
  return u;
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

// The file-handle count in the line's three characters: as it is up to 999, above that rounded in
// thousands, millions, ... with the unit's letter (20000 is "20K", 524288 ".5M"), never asterisks.
std::string HandleCountText(long long n) {
  std::string t;
  if (n < 0) n = 0;
  if (n <= 999) {
    t = std::to_string(n);
  } else {
    double v = static_cast<double>(n);
    for (const char unit : std::string("KMGTPE")) {
      v /= 1000.0;
      if (v < 0.95) {
        t = "." + std::to_string(std::max(1LL, std::llround(v * 10))) + unit;
        break;
      }
      if (const long long whole = std::llround(v); whole <= 99) {
        t = std::to_string(whole) + unit;
        break;
      }
    }
  }
  if (t.size() < 3) t.insert(0, 3 - t.size(), ' ');
  return t;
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

TProcFrame::TProcFrame(std::string cName, int nLine) : nUnwinding_(std::uncaught_exceptions()) {
  Unwound().frames.clear();
  Frames().emplace_back(std::move(cName), nLine);
}

TProcFrame::~TProcFrame() {
  auto& f = Frames();
  TUnwound& u = Unwound();
  const std::size_t depth = f.size() - 1;
  if (std::uncaught_exceptions() > nUnwinding_) {
    // Left by an error: the first frame it leaves keeps the whole trace; the next ones outward belong to it.
    if (u.frames.empty() || u.depth != depth + 1) u.frames = f;
    u.depth = depth;
  } else {
    u.frames.clear();
  }
  f.pop_back();
}

std::vector<std::pair<std::string, int>> CALLTRACE() {
  const auto& f = Frames();
  const TUnwound& u = Unwound();
  const bool within = !u.frames.empty() && u.frames.size() >= f.size() && std::equal(f.begin(), f.end(), u.frames.begin());
  const auto& trace = within ? u.frames : f;
  return {trace.rbegin(), trace.rend()};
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
  lines.push_back("   Max files handles permited: ( SetHandleCount() ) " + HandleCountText(info.nHandles));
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

}  // namespace kv::common
