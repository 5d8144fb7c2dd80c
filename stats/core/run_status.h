// How a procedure's computation ended. The compute step answers a status and shows nothing; the entry
// turns anything but Ok into the alert the status names (ALERTSTATUS), and writes no page.
#pragma once

#include <string>

namespace kv::stats {

enum class TStatus {
  Ok,
  NoRecord,         // "No record for statistics"
  TooSmall,         // AMSG_[42] "Sample number is too small!"
  TooLarge,         // AMSG_[43] "Sample number is too large!"
  ZeroDivide,       // "Zero divided error occurred!" (Cochran's Q of records all alike)
  UnequalSubjects,  // "Subject numbers of each group are not equal." (repeated measures, both within)
  NoLambda,         // "Can't calculate Lamda." (a singular total matrix)
  SampleSize,       // "Sample size is too small." (fewer complete records than fields)
  FewGroups,        // "Too small groups to make dummy variables" (the field's name in Korean)
  ManyGroups,       // "Too many groups to make dummy variables"
  NoMethod,         // no procedure fits the data: the no-method help (SYSHELP)
};

// The largest sample the procedures that cap it take; more records answer TooLarge.
inline constexpr int kMaxSample = 4096;

// Shows the alert (or information) a status calls for, titled "Statistical Error"; nothing for Ok.
// cField names the field a dummy coding refused. Answers whether the run may go on.
bool ALERTSTATUS(TStatus status, const std::string& cField = "");

}  // namespace kv::stats
