// The comparison procedures' statuses are the kit's (stats/core/run_status.h).
#pragma once

#include "stats/core/run_status.h"

namespace kv::stats::compare {

using kv::stats::ALERTSTATUS;
using kv::stats::TStatus;

}  // namespace kv::stats::compare
