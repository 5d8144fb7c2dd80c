// File > Save As and File > Import in the menu's table of calls.
#pragma once

namespace kv::shell {

// Registers DBF2DBF (the copy then opens in a window), DBF2XLS, DBF2TXT, DBF2HTML, TEXT2DBF and XLS2DBF
// (the new table opens in a window), and the Save as DBF dialog as the offer that follows a filter.
void WIRETRANSFERACTIONS();

}  // namespace kv::shell
