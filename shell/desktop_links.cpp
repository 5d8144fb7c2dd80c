// Links handed to the desktop's default applications.
#include "shell/desktop_links.h"

#include <fstream>
#include <utility>

#include "common/config.h"
#include "common/lang.h"
#include "platform/sys/cp949.h"
#include "platform/sys/process.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"

namespace kv::shell {
namespace {

std::string& Opener() {
  static std::string program = "/usr/bin/xdg-open";
  return program;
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

bool Open(const std::string& cLink) {
  std::string why;
  if (kv::sys::StartDetached(Opener(), {cLink}, &why)) return true;
  Tell(SETLANG("웹 페이지와 메일을 여는 데스크톱 프로그램(xdg-open)을 시작할 수 없습니다: ",
               "The desktop's program for web pages and mail (xdg-open, of the package xdg-utils) cannot be "
               "started: ") +
       why);
  return false;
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
  return Open(url);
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
  return Open(cLink);
}

}  // namespace kv::shell
