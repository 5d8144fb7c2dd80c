// Printing in korvex (see print_actions.h).
#include "shell/print_actions.h"

#include "results/preview.h"
#include "results/print_dialogs.h"
#include "results/printer.h"
#include "results/result_window.h"
#include "source/classes/window.h"

namespace kv::shell {

void WIREPRINTACTIONS() {
  kv::results::SETPRINTSEAM(kv::results::PRINTOUT);
  kv::results::SETPREVIEWER(kv::results::KVPREVIEW);
  kv::classes::SetWindowPrinter(kv::results::NEWWINDOWPRINTER);
}

void UNWIREPRINTACTIONS() {
  kv::results::SETPRINTSEAM(nullptr);
  kv::results::SETPREVIEWER(nullptr);
  kv::classes::SetWindowPrinter(nullptr);
}

}  // namespace kv::shell
