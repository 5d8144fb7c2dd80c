// The no-method help: one text, shown in the help dialog or, without one, in an information box.
#include "stats/core/method_help.h"

#include <string>

#include "stats/core/msg_box.h"
#include "stats/core/report_lines.h"
#include "stats/core/ui_hooks.h"

namespace kv::stats {

void SYSHELP() {
  const std::string text = L("통계 처리하고자 하는 필드(변수)의 수/형태, \r범주로 구분되는 자료들의 집단(범주)의 수가 \r"
                             "Korvex 4.0 버전에서는 통계처리할 수 없습니다. \r",
                             "Sorry, there is no appropriate  statistical \rmethod in Korvex for Windows to analyze the\r"
                             "data by hypothesis, no. of group, and scale.\r");
  const std::string title = L("통계검정 방법", "Statistical Method") + L(" 도움말", " Help");
  if (STATSUI().tone) STATSUI().tone(370, 2);
  if (STATSUI().msgDlg) {
    STATSUI().msgDlg(text, title);
    return;
  }
  MSGINFO(text, title);
}

}  // namespace kv::stats
