// The spreadsheet server in korvex: registered (or left out) as korvex.ini says, its message box, and
// the exit's closing of the chart workbooks.
#pragma once

namespace kv::shell {

// [Excel] Server: 1 (default) registers the in-process "Excel.Application", 0 leaves it out, and the
// system then behaves as it does without a spreadsheet program ("Excel was not properly installed.").
// [Excel] Viewer: the program a workbook made visible opens in ("" the installed spreadsheet program,
// "none" no program).
void WIRESPREADSHEET();

// The exit's step for each chart copy: attach to the running server, close its workbooks, quit it and
// end what is left (KILLEXCEL); an automation error (no server running) ends the repetition.
bool CLOSECHARTWORKBOOKS();

}  // namespace kv::shell
