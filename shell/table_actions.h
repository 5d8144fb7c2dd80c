// The menu's and tool bar's calls on the active database window (record copy and paste, append, insert,
// delete, zap, filter, jump and locate), registered in the menu's table of calls at start.
#pragma once

namespace kv::shell {

void WIRETABLEACTIONS();

}  // namespace kv::shell
