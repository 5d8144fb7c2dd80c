// The headless backend's common dialogs: each takes the next answer a test or script queued (Cancel when
// none is), lets through only what the real chooser would, and is recorded with what the program asked.
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/win/headless.h"

namespace kv::win {

namespace {

struct FileAnswer {
  std::optional<std::string> path;
  int filterIndex = 0;
};

struct Scripted {
  std::deque<FileAnswer> files;
  std::deque<std::optional<ChooseFontData>> fonts;
  std::deque<std::optional<gdi::COLORREF>> colors;
  std::deque<std::optional<PrintDlgData>> prints;
  std::vector<script::CommonDialogCall> shown;
};
Scripted& St() {
  static auto* s = new Scripted;
  return *s;
}

template <class T>
std::optional<T> Take(std::deque<std::optional<T>>& q) {
  if (q.empty()) return std::nullopt;
  std::optional<T> v = std::move(q.front());
  q.pop_front();
  return v;
}

}  // namespace

bool HeadlessBackend::ShowFileDialog(OpenFileName& ofn, bool save) {
  Scripted& s = St();
  FileAnswer a;
  if (!s.files.empty()) {
    a = s.files.front();
    s.files.pop_front();
  }
  bool ok = a.path.has_value();
  if (ok) {
    ofn.file = *a.path;
    if (a.filterIndex > 0 && a.filterIndex <= static_cast<int>(ofn.filters.size())) ofn.filterIndex = a.filterIndex;
  }
  s.shown.push_back({save ? "save" : "open", ofn.title, ofn.file, ok, {}, ofn.initialDir});
  return ok;
}

bool HeadlessBackend::ShowFontDialog(ChooseFontData& cf) {
  Scripted& s = St();
  std::string proposed = cf.font.lfFaceName;
  std::optional<ChooseFontData> a = Take(s.fonts);
  bool ok = a.has_value();
  if (ok) {
    HWND owner = cf.owner;
    DWORD flags = cf.flags;
    cf = *a;
    cf.owner = owner;
    cf.flags = flags;
    // The size in tenths of a point follows from the height at 96 dots per inch when not given.
    if (cf.pointSize == 0 && cf.font.lfHeight != 0) cf.pointSize = (std::abs(cf.font.lfHeight) * 720 + 48) / 96;
  }
  s.shown.push_back({"font", "", proposed, ok, {}, {}});
  return ok;
}

bool HeadlessBackend::ShowColorDialog(ChooseColorData& cc) {
  Scripted& s = St();
  char hex[16];
  std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(cc.rgb & 0xFFFFFF));
  std::optional<gdi::COLORREF> a = Take(s.colors);
  bool ok = a.has_value();
  if (ok) cc.rgb = *a;
  s.shown.push_back({"color", "", hex, ok, {}, {}});
  return ok;
}

bool HeadlessBackend::ShowPrintDialog(PrintDlgData& pd) {
  Scripted& s = St();
  std::string proposed = pd.printer;
  std::vector<std::string> offered = pd.printers;
  if (!offered.empty()) offered.push_back(pd.file);
  std::optional<PrintDlgData> a = Take(s.prints);
  bool ok = a.has_value();
  if (ok) {
    HWND owner = pd.owner;
    // An answer that names no file keeps the one proposed, as the dialog would.
    if (a->file.empty()) a->file = pd.file;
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
  s.shown.push_back({"print", "", proposed, ok, offered, {}});
  return ok;
}

namespace script {
void AnswerFileDialog(std::optional<std::string> path, int filterIndex) {
  St().files.push_back({std::move(path), filterIndex});
}
void AnswerFontDialog(std::optional<ChooseFontData> choice) { St().fonts.push_back(std::move(choice)); }
void AnswerColorDialog(std::optional<gdi::COLORREF> choice) { St().colors.push_back(choice); }
void AnswerPrintDialog(std::optional<PrintDlgData> choice) { St().prints.push_back(std::move(choice)); }
std::vector<CommonDialogCall> TakeCommonDialogs() {
  std::vector<CommonDialogCall> v;
  v.swap(St().shown);
  return v;
}
void ResetCommonDialogs() { St() = Scripted{}; }
}  // namespace script

}  // namespace kv::win
