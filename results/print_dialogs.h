// The Print buttons' dialogs: the result window's (preview, printer or text file) and the Report viewer's
// (the same, for the result shown or for every result of the run), and the field statistics' ruled list.
// korvex installs PRINTOUT as the result windows' printer (SETPRINTSEAM).
#pragma once

#include <memory>
#include <string>

#include "results/result_window.h"
#include "source/classes/window.h"

namespace kv::results {

void PRINTOUT(const TPrintJob& oJob);

// A window's hard copy printed through the printer object (the windows' Print: the record window, the grids).
std::unique_ptr<kv::classes::TWindowPrinter> NEWWINDOWPRINTER(const std::string& cJob);

}  // namespace kv::results
