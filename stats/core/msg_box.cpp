// The statistics' message-box seam.
#include "stats/core/msg_box.h"

#include "common/globals.h"

namespace kv::stats {

namespace {

// The function-local static exists before any SetMsgBox call and stays empty until something is
// installed.
MsgBoxFn& MsgBoxSlot() {
  static MsgBoxFn fn;
  return fn;
}

void ShowBox(TMsgKind kind, const std::string& text, const std::string& title) {
  // With no installed function, the box is dropped without a trace.
  if (MsgBoxSlot()) MsgBoxSlot()(kind, text, title);
}

}  // namespace

// The previous function is returned so that a caller can put it back later.
MsgBoxFn SetMsgBox(MsgBoxFn fn) {
  MsgBoxFn old = std::move(MsgBoxSlot());
  MsgBoxSlot() = std::move(fn);
  return old;
}

void MSGINFO(const std::string& cText, const std::string& cTitle) { ShowBox(TMsgKind::Info, cText, cTitle); }
void MSGALERT(const std::string& cText, const std::string& cTitle) { ShowBox(TMsgKind::Alert, cText, cTitle); }
// The title is always message 57, whatever nMsg is.
void ALERTSTAT(int nMsg) { MSGALERT(kv::common::AMSG_[nMsg], kv::common::AMSG_[57]); }

}  // namespace kv::stats
