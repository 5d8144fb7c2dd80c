// What the table operations' results say on the screen, and the short message that closes itself.
#include "data/table_alerts.h"

#include <algorithm>
#include <utility>

#include "common/globals.h"
#include "common/lang.h"
#include "data/shared_use.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"

namespace kv::data {

namespace w = kv::win;
using kv::common::SETLANG;

namespace {
TMomentMsg& MomentFn() {
  static TMomentMsg fn;
  return fn;
}
}  // namespace

TMomentMsg SETMOMENTMSG(TMomentMsg fn) { return std::exchange(MomentFn(), std::move(fn)); }

void MOMENT(const std::string& cText) {
  if (MomentFn()) {
    MomentFn()(cText);
    return;
  }
  // A small box with the text that closes itself after a second (Enter or Esc close it sooner).
  w::DlgTemplate t;
  t.name = "MOMENT";
  t.style = w::WS_POPUP | w::WS_BORDER | w::DS_MODALFRAME | w::DS_CENTER;
  // One line of text, or as many as it holds (lines end in CR LF), each as wide as the box.
  int lines = 0;
  size_t longest = 0;
  for (size_t from = 0; from <= cText.size(); ++lines) {
    const size_t end = std::min(cText.find('\n', from), cText.size());
    longest = std::max(longest, end - from);
    from = end + 1;
  }
  t.cx = static_cast<int>(std::clamp<size_t>(longest * 4 + 16, 170, 320)), t.cy = 22 + 12 * lines;
  t.fontSize = 9;
  t.fontFace = kv::common::CP949TEXT("굴림");
  w::DlgItemTemplate text;
  text.className = "STATIC";
  text.text = cText;
  text.id = 101;
  text.style = w::WS_CHILD | w::WS_VISIBLE | w::SS_CENTER;
  text.x = 4, text.y = 12, text.cx = t.cx - 8, text.cy = 12 * lines;
  t.items.push_back(text);
  auto proc = [](w::HWND h, w::UINT msg, w::WPARAM, w::LPARAM) -> w::LRESULT {
    switch (msg) {
      case w::WM_INITDIALOG: w::SetTimer(h, 1, 1000, nullptr); return 1;
      case w::WM_TIMER:
      case w::WM_COMMAND:
        w::KillTimer(h, 1);
        w::EndDialog(h, 1);
        return 1;
      default: return 0;
    }
  };
  w::DialogBoxIndirectParam(t, w::GetActiveWindow(), proc, 0);
}

void TABLEALERT(const ops::TOpResult& r) {
  switch (r.status) {
    case ops::TOpStatus::Done:
      if (r.refused > 0) {
        w::MessageBox(0, ops::LOCKEDTEXT(r.refused, r.deed), ops::LOCKEDTEXT(), w::MB_OK | w::MB_ICONEXCLAMATION);
      }
      return;
    case ops::TOpStatus::NoTable: return;
    case ops::TOpStatus::NotExclusive:
      w::MessageBox(0, ops::INUSETEXT(r.subject, {}), SETLANG("파일 열기 오류", "File open error"),
                    w::MB_OK | w::MB_ICONEXCLAMATION);
      return;
    case ops::TOpStatus::Locked: MOMENT(ops::LOCKEDTEXT()); return;
    case ops::TOpStatus::AppendFailed: MOMENT(SETLANG("자료 추가 오류", "Record append error")); return;
    case ops::TOpStatus::AtEof: w::MessageBeep(0); return;
    case ops::TOpStatus::NotFound:
      MOMENT(SETLANG("조건에 맞는 자료가 없습니다.", "No records found meeting the condition"));
      return;
    case ops::TOpStatus::BadExpression:
      w::MessageBox(0, r.subject + "\r\n" + SETLANG("잘못된 표현식입니다.", "Not a valid expression"),
                    SETLANG("표현식 오류", "Attention"), w::MB_OK | w::MB_ICONEXCLAMATION);
      return;
    case ops::TOpStatus::BadField: w::MessageBeep(0); return;
    case ops::TOpStatus::Failed:
      if (r.error) DBFALERT(*r.error);
      // What was done before the error is told too.
      if (r.refused > 0)
        w::MessageBox(0, ops::LOCKEDTEXT(r.refused, r.deed), ops::LOCKEDTEXT(), w::MB_OK | w::MB_ICONEXCLAMATION);
      return;
  }
}

}  // namespace kv::data
