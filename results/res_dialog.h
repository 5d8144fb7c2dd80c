// The small dialogs of the result window and the Report viewer: a dialog of the resource file addressed by
// control id, with closures for its start and its commands, and the language's texts set on its items.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "source/classes/dialog.h"

namespace kv::results {

using kv::win::HWND;

class TResDialog : public kv::classes::TDialog {
 public:
  // Runs when the dialog has started (its items exist).
  std::function<void(TResDialog&)> bFill;
  // A command (id, notification code); true when handled. Unhandled: Cancel (2) ends the dialog, the
  // rest take the dialog's own way.
  std::function<bool(TResDialog&, int nId, int nCode)> bCommand;
  // The items' texts in the current language ({id, text}; id 0 the caption), CP949.
  std::vector<std::pair<int, std::string>> aTexts;

  // A dialog of the resource file by name; lModal false makes it modeless, shown at once.
  static std::shared_ptr<TResDialog> Make(const std::string& cResName, const kv::classes::PWindow& oParent = nullptr);
  // Runs it modally; answers the end code (1 OK, 2 cancel).
  int Run();
  // Shows it modeless (it lives until it ends).
  void Open();

  bool Initiate(HWND hFocus, HWND hDlg) override;
  kv::classes::Reply Command(kv::win::WPARAM nWParam, kv::win::LPARAM nLParam) override;

  std::string Text(int nId) const;
  void SetText(int nId, const std::string& cText);
  void Enable(int nId, bool lOn);
  bool Checked(int nId) const;
  void Check(int nId, bool lOn);
  HWND Item(int nId) const;
  // The item's rectangle in the dialog's client pixels {left, top, right, bottom}; the item is destroyed
  // (a placeholder for a control made by code).
  kv::win::RECT TakePlace(int nId);
};

}  // namespace kv::results
