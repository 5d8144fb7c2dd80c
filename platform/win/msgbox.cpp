// Message boxes: the button sets of the type word, the owner kept disabled while a box is up, and the
// hand-over to the backend that shows it.
#include "platform/win/msgbox.h"

#include "platform/win/backend.h"
#include "platform/win/dlg.h"
#include "platform/win/window.h"

namespace kv::win {

std::vector<int> MessageBoxButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {};
  }
}

int MessageBoxDefaultAnswer(UINT type) {
  std::vector<int> b = MessageBoxButtons(type);
  if (b.empty()) return 0;
  std::size_t i = (type & MB_DEFMASK) >> 8;
  return i < b.size() ? b[i] : b[0];
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
  MessageBoxCall call{owner, std::string(text), std::string(caption), type, 0};
  if (MessageBoxButtons(type).empty()) return 0;
  // The box is modal to the owner's top-level window.
  HWND top = owner && IsWindow(owner) ? GetAncestorTopLevel(owner) : 0;
  bool reenable = top && IsWindowEnabled(top);
  if (reenable) EnableWindow(top, false);
  int answer = CurrentBackend().ShowMessageBox(call);
  if (reenable && IsWindow(top)) EnableWindow(top, true);
  return answer;
}

bool MessageBeep(UINT type) {
  CurrentBackend().Beep(type);
  return true;
}

}  // namespace kv::win
