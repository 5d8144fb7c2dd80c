// The goodness-of-fit grid window: the groups of the chosen field with their observed counts, and the
// expected counts the user types into the grid's last column (Enter or a double click edits a cell; Enter
// goes on to the next row); Execute hands them to the test's check, which keeps the window open while the
// totals differ; Exit (or Escape, or the close box) answers nothing.
#pragma once

#include <optional>

#include "stats/core/select_keywords.h"

namespace kv::stats::dialogs {

// The request "OneChiGrid": aOffered the group values, cShown their observed counts.
std::optional<TAskReply> ONECHIGRID(const TAskRequest& req);

}  // namespace kv::stats::dialogs
