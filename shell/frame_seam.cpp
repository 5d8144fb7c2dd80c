// korvex's top level: start-up, the registered frame, exit.
#include "shell/frame_seam.h"

#include <cstdlib>
#include <exception>
#include <ostream>

#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "common/lang.h"
#include "common/lifecycle.h"

namespace kv::shell {

using kv::common::APP_INIT;
using kv::common::KORVEXEXITPROC;
using kv::common::SETLANG;

namespace {

// A function-local static holds the one registered frame procedure. It is built on first use and
// stays an empty std::function until SETFRAMEMAIN assigns one.
TFrameMain& FrameMain() {
  static TFrameMain main;
  return main;
}

}  // namespace

bool SETFRAMEMAIN(TFrameMain frameMain) {
  FrameMain() = std::move(frameMain);
  return true;
}

const TFrameMain& GETFRAMEMAIN() { return FrameMain(); }

int KORVEXMAIN(int argc, char** argv, std::ostream& out, std::ostream& err) {
  // Only a set, non-empty home variable moves the working folder. If changing into it fails, the
  // function returns 1 before APP_INIT, so the exit procedure never runs.
  if (const char* home = std::getenv(kv::sys::kHomeVariable); home && *home) {
    kv::sys::MakeFolders(home, 0700);
    if (!kv::sys::ChangeFolder(home)) {
      err << "korvex: cannot use " << kv::sys::kHomeVariable << " folder " << home << "\n";
      return 1;
    }
  }
  std::string recent = APP_INIT();
  // With no first argument, or a null one, the command-line table is "".
  std::string cFile = argc > 1 && argv[1] ? kv::sys::SystemName(argv[1]) : std::string();

  int rc = 0;
  // An empty std::function tests false, which selects the branch that only prints the notice.
  if (const TFrameMain& frame = GETFRAMEMAIN()) {
    try {
      frame(cFile, recent);
    } catch (const std::exception& e) {
      err << "korvex: " << e.what() << "\n";
      rc = 1;
    }
  } else {
    out << kv::sys::Cp949ToUtf8(SETLANG("Korvex: 주 창을 사용할 수 없습니다 (창 시스템이 이 빌드에 없습니다).",
                                        "Korvex: the main frame is not available (no window system in this build)."))
        << std::endl;
  }
  // This runs after a normal return and after a caught std::exception. Other exception types pass
  // it by.
  KORVEXEXITPROC();
  return rc;
}

}  // namespace kv::shell
