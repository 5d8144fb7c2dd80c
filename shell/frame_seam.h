// The seam between korvex's life cycle and its main frame. The wiring (shell/wiring.cpp) registers the
// frame's main procedure (build the MDI frame, run the message loop until the frame closes) once at start:
//
//   SETFRAMEMAIN(&MAIN);
//
// KORVEXMAIN runs the initialisation procedure, the frame (when one is registered) and the exit procedure.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

namespace kv::shell {

// cFile: the command-line table (system text, "" when none); cRecentFile: the recent-tables pick of the
// start-up. Returns when the frame has closed.
using TFrameMain = std::function<void(const std::string& cFile, const std::string& cRecentFile)>;

// Registers the frame's main procedure; returns true.
bool SETFRAMEMAIN(TFrameMain frameMain);
const TFrameMain& GETFRAMEMAIN();

// The whole program: with $KORVEX_HOME set, korvex starts in that folder; then start-up, the frame
// (or, while none is registered, one line on `out` saying so), and the exit procedure. An error escaping
// the frame is reported on `err` after the exit procedure has run, and gives exit code 1.
int KORVEXMAIN(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace kv::shell
