// The spreadsheet server in korvex: the exit's closing of the chart workbooks. The server itself is
// registered (or left out) as korvex.ini says, with its message box, by the alert wiring both korvex and
// the headless runs install (WIREALERTS, shell/headless/headless_wiring.h).
#pragma once

namespace kv::shell {

// korvex's exit step of the spreadsheet server (LIFECYCLEHOOKS().closeChartWorkbooks).
void WIRESPREADSHEET();

// The exit's step for each chart copy: attach to the running server, close its workbooks, quit it and
// end what is left (KILLEXCEL); an automation error (no server running) ends the repetition.
bool CLOSECHARTWORKBOOKS();

}  // namespace kv::shell
