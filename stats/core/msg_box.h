// The message boxes of the statistics: the one seam through which a procedure, a check or a dialog of the
// kit shows an alert or an information box. The wiring (shell/wiring.h, shell/headless/headless_wiring.h)
// installs what shows them; without one a box is dropped.
#pragma once

#include <functional>
#include <string>

namespace kv::stats {

enum class TMsgKind { Info, Alert, Stop };
using MsgBoxFn = std::function<void(TMsgKind, const std::string& cText, const std::string& cTitle)>;
// Installs the message-box seam and answers the previous one.
MsgBoxFn SetMsgBox(MsgBoxFn fn);
void MSGINFO(const std::string& cText, const std::string& cTitle);
void MSGALERT(const std::string& cText, const std::string& cTitle);
// The whole-sample alerts: AMSG_[nMsg] ("Sample number is too small!" 42, "... too large!" 43) titled
// AMSG_[57] "Statistical Error".
void ALERTSTAT(int nMsg);

}  // namespace kv::stats
