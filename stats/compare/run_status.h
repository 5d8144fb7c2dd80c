// How a computation of the many-sample procedures ended: the entry turns anything but Ok into the alert
// the procedure names, and writes no page.
#pragma once

namespace kv::stats::compare {

enum class TStatus {
  Ok,
  NoRecord,         // "No record for statistics"
  TooSmall,         // AMSG_[42] "Sample number is too small!"
  TooLarge,         // AMSG_[43] "Sample number is too large!"
  ZeroDivide,       // "Zero divided error occurred!" (Cochran's Q of records all alike)
  UnequalSubjects,  // "Subject numbers of each group are not equal." (repeated measures, both within)
  NoLambda,         // "Can't calculate Lamda." (a singular total matrix)
};

}  // namespace kv::stats::compare

namespace kv::stats::compare {

// Shows the alert (or information) a status calls for, titled "Statistical Error"; nothing for Ok.
// Answers whether the run may go on.
bool ALERTSTATUS(TStatus status);

}  // namespace kv::stats::compare
