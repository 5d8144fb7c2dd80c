// What the table operations' results say on the screen: TABLEALERT, which korvex puts in the operations'
// alert seam (data/ops/tableops.h SETALERTSEAM, shell/wiring.cpp), and the short message that closes itself
// after a second (MOMENT), which the database window's commands use for their own notices too.
#pragma once

#include <functional>
#include <string>

#include "data/ops/tableops.h"

namespace kv::data {

// A result's alert: a lock refusal and a condition that finds nothing as the one-second message, a table
// another user has open and records another user held in a box, a runtime error in the common database
// error box (DBFALERT), a current record missing or a field refused with the beep. Done says nothing
// unless records were refused.
void TABLEALERT(const ops::TOpResult& r);

// The short messages that close by themselves after a second (a seam: tests collect them).
using TMomentMsg = std::function<void(const std::string& cText)>;
TMomentMsg SETMOMENTMSG(TMomentMsg fn);
void MOMENT(const std::string& cText);

}  // namespace kv::data
