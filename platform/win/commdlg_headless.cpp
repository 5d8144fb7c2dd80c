// The common dialogs' scripted answers on the headless backend, and the hand-over to a display's choosers.
#include <cstdio>
#include <deque>

#include "platform/win/commdlg.h"
#include "platform/win/window.h"

namespace kv::win {

namespace {

struct FileAnswer {
  std::optional<std::string> path;
  int filterIndex = 0;
};

// Answers queue per dialog and are taken front first; `shown` records every call in order; a
// shower set for a dialog is asked instead of its queue.
struct Scripted {
  std::deque<FileAnswer> files;
  std::deque<std::optional<ChooseFontData>> fonts;
  std::deque<std::optional<gdi::COLORREF>> colors;
  std::deque<std::optional<PrintDlgData>> prints;
  std::vector<script::CommonDialogCall> shown;
  CommonDialogShowers showers;
  DWORD lastError = 0;
};
// Created on first use and never deleted.
Scripted& St() {
  static auto* s = new Scripted;
  return *s;
}

// An empty queue answers nothing, just as a queued nullopt does, so both mean Cancel.
template <class T>
std::optional<T> Take(std::deque<std::optional<T>>& q) {
  if (q.empty()) return std::nullopt;
  std::optional<T> v = std::move(q.front());
  q.pop_front();
  return v;
}

// The owner's top-level window is disabled while a chooser is up, as for any modal dialog.
class OwnerDisabled {
 public:
  // Only a top-level window that was enabled is disabled and remembered, so one already disabled
  // stays disabled when the guard ends.
  explicit OwnerDisabled(HWND owner) {
    top_ = owner && IsWindow(owner) ? GetAncestorTopLevel(owner) : 0;
    if (top_ && IsWindowEnabled(top_)) EnableWindow(top_, false);
    else top_ = 0;
  }
  ~OwnerDisabled() {
    if (top_ && IsWindow(top_)) EnableWindow(top_, true);
  }

 private:
  HWND top_ = 0;
};

// With no shower and an empty queue, the default answer has no path: Cancel, with ofn left
// unchanged.
bool FileDialog(OpenFileName& ofn, bool save) {
  Scripted& s = St();
  s.lastError = 0;
  OwnerDisabled guard(ofn.owner);
  bool ok;
  if (s.showers.file) {
    ok = s.showers.file(ofn, save);
  } else {
    FileAnswer a;
    if (!s.files.empty()) {
      a = s.files.front();
      s.files.pop_front();
    }
    ok = a.path.has_value();
    if (ok) {
      ofn.file = *a.path;
      // A filter index outside 1..filters.size(), such as the default 0, keeps the program's own.
      if (a.filterIndex > 0 && a.filterIndex <= static_cast<int>(ofn.filters.size())) ofn.filterIndex = a.filterIndex;
    }
  }
  // Recorded after the choice: on success ofn.file is the chosen path, on Cancel the proposed
  // name.
  s.shown.push_back({save ? "save" : "open", ofn.title, ofn.file, ok});
  return ok;
}

}  // namespace

bool GetOpenFileName(OpenFileName& ofn) { return FileDialog(ofn, false); }
bool GetSaveFileName(OpenFileName& ofn) { return FileDialog(ofn, true); }

bool ChooseFont(ChooseFontData& cf) {
  Scripted& s = St();
  s.lastError = 0;
  OwnerDisabled guard(cf.owner);
  // Taken before the scripted answer overwrites cf.
  std::string proposed = cf.font.lfFaceName;
  bool ok;
  if (s.showers.font) {
    ok = s.showers.font(cf);
  } else {
    std::optional<ChooseFontData> a = Take(s.fonts);
    ok = a.has_value();
    // For example, a height of -16 with no point size gives (16*720+48)/96 = 120, that is 12
    // points.
    if (ok) {
      // The scripted answer replaces everything but the caller's owner and flags.
      HWND owner = cf.owner;
      DWORD flags = cf.flags;
      cf = *a;
      cf.owner = owner;
      cf.flags = flags;
      // The size in tenths of a point follows from the height at 96 dots per inch when not given.
      if (cf.pointSize == 0 && cf.font.lfHeight != 0)
        cf.pointSize = (std::abs(cf.font.lfHeight) * 720 + 48) / 96;
    }
  }
  s.shown.push_back({"font", "", proposed, ok});
  return ok;
}

bool ChooseColor(ChooseColorData& cc) {
  Scripted& s = St();
  s.lastError = 0;
  OwnerDisabled guard(cc.owner);
  char hex[16];
  // Formatted before the choice replaces rgb: six upper-case hex digits of the low 24 bits, e.g.
  // 0x00FF8000 gives "FF8000".
  std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(cc.rgb & 0xFFFFFF));
  bool ok;
  if (s.showers.color) {
    ok = s.showers.color(cc);
  } else {
    std::optional<gdi::COLORREF> a = Take(s.colors);
    ok = a.has_value();
    if (ok) cc.rgb = *a;
  }
  s.shown.push_back({"color", "", hex, ok});
  return ok;
}

bool PrintDlg(PrintDlgData& pd) {
  Scripted& s = St();
  s.lastError = 0;
  OwnerDisabled guard(pd.owner);
  std::string proposed = pd.printer;
  bool ok;
  if (s.showers.print) {
    ok = s.showers.print(pd);
  } else {
    std::optional<PrintDlgData> a = Take(s.prints);
    ok = a.has_value();
    if (ok) {
      HWND owner = pd.owner;
      // With the program's range 1..10, a scripted 0..20 becomes 1..10, and copies of 0 become 1.
      int minPage = pd.minPage, maxPage = pd.maxPage;
      pd = *a;
      pd.owner = owner;
      // A page range outside what the program allows is not a choice the dialog lets through.
      pd.minPage = minPage;
      pd.maxPage = maxPage;
      if (pd.fromPage < minPage) pd.fromPage = minPage;
      if (pd.toPage > maxPage) pd.toPage = maxPage;
      if (pd.copies < 1) pd.copies = 1;
    }
  }
  s.shown.push_back({"print", "", proposed, ok});
  return ok;
}

DWORD CommDlgExtendedError() { return St().lastError; }

// Holds for all later calls; an empty member leaves that dialog to its queue.
void SetCommonDialogShowers(CommonDialogShowers showers) { St().showers = std::move(showers); }

namespace script {
// A nullopt path queues a Cancel; filterIndex 0 keeps the program's index.
void AnswerFileDialog(std::optional<std::string> path, int filterIndex) {
  St().files.push_back({std::move(path), filterIndex});
}
void AnswerFontDialog(std::optional<ChooseFontData> choice) { St().fonts.push_back(std::move(choice)); }
void AnswerColorDialog(std::optional<gdi::COLORREF> choice) { St().colors.push_back(choice); }
void AnswerPrintDialog(std::optional<PrintDlgData> choice) { St().prints.push_back(std::move(choice)); }
// The swap empties the record, so each call answers only what was shown since the last one.
std::vector<CommonDialogCall> TakeCommonDialogs() {
  std::vector<CommonDialogCall> v;
  v.swap(St().shown);
  return v;
}
// Clears the queues, the record and the error but keeps the installed showers.
void ResetCommonDialogs() {
  CommonDialogShowers keep = std::move(St().showers);
  St() = Scripted{};
  St().showers = std::move(keep);
}
}  // namespace script

}  // namespace kv::win
