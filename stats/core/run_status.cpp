// The alerts of the procedures' statuses.
#include "stats/core/run_status.h"

#include "common/globals.h"
#include "stats/core/method_help.h"
#include "stats/core/msg_box.h"
#include "stats/core/report_lines.h"

namespace kv::stats {

// Every status but Ok shows one message box or the help and then falls through to the final false,
// so a caller stops on any failure.
bool ALERTSTATUS(TStatus status, const std::string& cField) {
  switch (status) {
    case TStatus::Ok:
      return true;
    case TStatus::NoRecord:
      MSGINFO(L("통계처리할 자료가 없습니다.", "No record for statistics"), MSG(57));
      break;
    case TStatus::TooSmall:
      ALERTSTAT(42);
      break;
    case TStatus::TooLarge:
      ALERTSTAT(43);
      break;
    case TStatus::ZeroDivide:
      MSGALERT(L("분모의 수가 0으로 분석이 곤란합니다.", "Zero divided error occurred!"), MSG(57));
      break;
    case TStatus::UnequalSubjects:
      MSGALERT(L("반복집단의 수가 동일하지 않습니다.", "Subject numbers of each group are not equal."), MSG(57));
      break;
    case TStatus::NoLambda:
      MSGALERT(L("Lamda 값을 산출할 수 없습니다.", "Can't calculate Lamda."), MSG(57));
      break;
    case TStatus::SampleSize:
      MSGALERT(L("표본크기가  충분하지 못합니다.", "Sample size is too small."), MSG(57));
      break;
    case TStatus::FewGroups:
      // Only when NOW_LANG is 1 does the message begin with cField; the English text names no
      // field. Both go out with an empty title instead of MSG(57).
      MSGINFO(kv::common::NOW_LANG == 1 ? cField + U(" 집단수가 너무 적습니다.") : "Too small groups to make dummy variables", "");
      break;
    case TStatus::ManyGroups:
      MSGINFO(kv::common::NOW_LANG == 1 ? cField + U(" 집단수가 너무 많습니다.") : "Too many groups to make dummy variables", "");
      break;
    case TStatus::NoMethod:
      // No message box here: SYSHELP opens the no-method help in place of an alert.
      SYSHELP();
      break;
  }
  return false;
}

}  // namespace kv::stats
