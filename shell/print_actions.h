// Printing in korvex: the result windows' and the Report viewer's Print through the print dialogs, the
// print preview for jobs that end in one, and the windows' hard copies through the printer object.
#pragma once

namespace kv::shell {

void WIREPRINTACTIONS();
void UNWIREPRINTACTIONS();

}  // namespace kv::shell
