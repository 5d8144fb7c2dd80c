// The alerts of the procedures' statuses.
#include "stats/core/run_status.h"

#include "stats/core/proc_run.h"
#include "stats/core/report_lines.h"

namespace kv::stats {

bool ALERTSTATUS(TStatus status) {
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
  }
  return false;
}

}  // namespace kv::stats
