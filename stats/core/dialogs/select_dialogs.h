// The variable-selection dialogs on the screen: the desktop's answer to the selection seam
// (stats/core/select_keywords.h). Each request shows its dialog from the resource file by name, fills its
// combos and lists with the fields the keyword offers (and with the group values of a chosen group field),
// keeps the entry above a list in step with the list's marks, and on OK hands what its controls hold to the
// request's check: a refused choice shows the check's message and the dialog stays open. Cancel, the close
// box and Escape answer nothing.
#pragma once

#include <optional>

#include "stats/core/select_keywords.h"

namespace kv::stats::dialogs {

std::optional<TAskReply> ASKWINDOW(const TAskRequest& req);

}  // namespace kv::stats::dialogs
