// The common dialogs: the owner kept disabled while a chooser is up, and the hand-over to the backend that
// shows it.
#include "platform/win/commdlg.h"

#include "platform/win/backend.h"
#include "platform/win/window.h"

namespace kv::win {

namespace {

DWORD g_lastError = 0;

// The owner's top-level window is disabled while a chooser is up, as for any modal dialog.
class OwnerDisabled {
 public:
  explicit OwnerDisabled(HWND owner) {
    top_ = owner && IsWindow(owner) ? GetAncestorTopLevel(owner) : 0;
    if (top_ && IsWindowEnabled(top_)) EnableWindow(top_, false);
    else top_ = 0;
  }
  ~OwnerDisabled() {
    if (top_ && IsWindow(top_)) EnableWindow(top_, true);
  }
  OwnerDisabled(const OwnerDisabled&) = delete;
  OwnerDisabled& operator=(const OwnerDisabled&) = delete;

 private:
  HWND top_ = 0;
};

// Every chooser runs the same way: no error yet, the owner disabled, the backend's answer.
template <class Data, class Show>
bool Run(Data& data, Show show) {
  g_lastError = 0;
  OwnerDisabled guard(data.owner);
  return show(CurrentBackend(), data);
}

}  // namespace

bool GetOpenFileName(OpenFileName& ofn) {
  return Run(ofn, [](Backend& b, OpenFileName& d) { return b.ShowFileDialog(d, false); });
}
bool GetSaveFileName(OpenFileName& ofn) {
  return Run(ofn, [](Backend& b, OpenFileName& d) { return b.ShowFileDialog(d, true); });
}
bool ChooseFont(ChooseFontData& cf) {
  return Run(cf, [](Backend& b, ChooseFontData& d) { return b.ShowFontDialog(d); });
}
bool ChooseColor(ChooseColorData& cc) {
  return Run(cc, [](Backend& b, ChooseColorData& d) { return b.ShowColorDialog(d); });
}
bool PrintDlg(PrintDlgData& pd) {
  return Run(pd, [](Backend& b, PrintDlgData& d) { return b.ShowPrintDialog(d); });
}

DWORD CommDlgExtendedError() { return g_lastError; }

}  // namespace kv::win
