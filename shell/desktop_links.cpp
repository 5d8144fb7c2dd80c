// Links handed to the desktop's default applications.
#include "shell/desktop_links.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/config.h"
#include "common/lang.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "platform/sys/system_reason.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"

namespace kv::shell {

using kv::common::KORVEXINI;
using kv::common::SETLANG;

namespace {

std::string& Opener() {
  static std::string program = "/usr/bin/xdg-open";
  return program;
}
int& OpenerRuns() {
  static int n = 0;
  return n;
}

void Tell(const std::string& cText) {
  kv::win::MessageBox(kv::win::GetActiveWindow(), cText, "Korvex for Windows",
                      kv::win::MB_OK | kv::win::MB_ICONEXCLAMATION);
}

// A link is handed over only when it is one argument of printable characters without blanks.
bool Plain(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char ch : s)
    if (ch <= ' ' || ch == 0x7F || ch == '"' || ch == '\'' || ch == '\\') return false;
  return true;
}

// The links handed over whose opener still runs, and those whose opener has ended and is not yet told.
// The opener (xdg-open) may find no program for the link only after it has started, or run the program
// it found until the user closes it: each is waited for on a thread of its own, and the window system's
// timer tells the user, on the program's own thread, when one gave up.
struct TEnded {
  std::string cSay;    // what is missing, in the interface's language
  std::string cLink;
  int nExit = 0;
  std::string cWords;  // the opener's last line of errors
};
struct TWatches {
  std::mutex m;
  int nRunning = 0;
  std::vector<TEnded> aEnded;
  kv::win::UINT_PTR nTimer = 0;  // only touched on the program's thread
};
TWatches& Watches() {
  static TWatches* w = new TWatches;  // never destroyed: a watching thread may end after the program's exit began
  return *w;
}

std::string LastLine(const std::string& cFile) {
  std::ifstream in(cFile, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

void TellEnded(kv::win::HWND, kv::win::UINT, kv::win::UINT_PTR, kv::win::DWORD) {
  TWatches& w = Watches();
  std::vector<TEnded> ended;
  {
    std::lock_guard<std::mutex> lock(w.m);
    ended.swap(w.aEnded);
    if (w.nRunning == 0 && w.nTimer) {
      kv::win::KillTimer(0, w.nTimer);
      w.nTimer = 0;
    }
  }
  for (const TEnded& e : ended) {
    if (e.nExit == 0) continue;
    std::string text = e.cSay + "\r\n" + e.cLink;
    if (!e.cWords.empty()) text += "\r\n(" + e.cWords + ")";
    Tell(text);
  }
}

// cMissing: what to say when the opener finds nothing to open the link with.
bool Open(const std::string& cLink, const std::string& cMissing) {
  const std::string program = Opener();
  if (program.empty() || program.front() != '/' || ::access(program.c_str(), X_OK) != 0) {
    const int e = program.empty() || program.front() != '/' ? ENOENT : errno;
    Tell(SETLANG("웹 페이지와 메일을 여는 데스크톱 프로그램(xdg-open)을 시작할 수 없습니다: ",
                 "The desktop's program for web pages and mail (xdg-open, of the package xdg-utils) cannot be "
                 "started: ") +
         program + ": " + kv::sys::SystemReason(e));
    return false;
  }
  TWatches& w = Watches();
  {
    std::lock_guard<std::mutex> lock(w.m);
    ++w.nRunning;
  }
  // One timer for all watches, set afresh (a window system started anew has forgotten an older one).
  if (w.nTimer) kv::win::KillTimer(0, w.nTimer);
  w.nTimer = kv::win::SetTimer(0, 0, 200, TellEnded);
  const std::string errors = kv::sys::JoinPath(kv::sys::WorkFolder(), "opener-" + std::to_string(++OpenerRuns()) + ".err");
  std::thread([program, cLink, cMissing, errors] {
    kv::sys::ProcessOptions options;
    options.stderrFile = errors;
    const kv::sys::ProcessResult r = kv::sys::RunProcess(program, {cLink}, options);
    TEnded e{cMissing, cLink, r.started ? (r.exitCode == 0 ? 0 : r.exitCode == -1 ? 128 + r.signal : r.exitCode) : 127,
             r.started ? LastLine(errors) : r.error};
    std::remove(errors.c_str());
    TWatches& all = Watches();
    std::lock_guard<std::mutex> lock(all.m);
    --all.nRunning;
    all.aEnded.push_back(std::move(e));
  }).detach();
  return true;
}

}  // namespace

std::string SETDESKTOPOPENER(std::string cProgram) { return std::exchange(Opener(), std::move(cProgram)); }

std::string URLOFSHORTCUT(const std::string& cFile) {
  std::ifstream in(cFile, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("URL=", 0) == 0) return line.substr(4);
  }
  return {};
}

bool WEBPAGE(const std::string& cUrlFile) {
  const std::string url = URLOFSHORTCUT(cUrlFile);
  const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
  if (!web || !Plain(url)) {
    Tell(SETLANG("프로그램의 웹 페이지가 설정되어 있지 않습니다: 프로그램 폴더의 korvex.url에 http 또는 https 주소(URL=...)가 "
                 "없습니다.",
                 "The program's web page is not set: korvex.url in the program folder holds no http or https "
                 "address (URL=...)."));
    return false;
  }
  return Open(url, SETLANG("이 주소를 열 웹 브라우저가 없습니다: 웹 브라우저를 설치하고 데스크톱의 기본 브라우저로 지정하십시오.",
                           "No web browser could open this address: install one and make it the desktop's default "
                           "browser."));
}

bool MAILTO(const std::string& cLink) {
  if (cLink.rfind("mailto:", 0) != 0 || cLink.size() <= 7 || !Plain(cLink)) {
    // The file korvex reads: the program folder's, or the user's own when that folder cannot be written.
    const std::string ini = kv::sys::SystemName(KORVEXINI());
    Tell(SETLANG("지원 메일 주소가 설정되어 있지 않습니다: " + ini + " 파일의 [Configuration] 절에 Support Mail=주소 를 "
                 "적으십시오.",
                 "No support mail address is set: add Support Mail=<address> to the [Configuration] section of " +
                     ini + "."));
    return false;
  }
  return Open(cLink, SETLANG("지원 메일을 보낼 메일 프로그램이 없습니다: 메일 프로그램을 설치하고 데스크톱의 기본 메일 "
                             "프로그램으로 지정하십시오.",
                             "No mail program could open this mail link: install one and make it the desktop's "
                             "default mail program."));
}

}  // namespace kv::shell
