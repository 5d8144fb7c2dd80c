// Save as Text (see txt2txt.h).
#include "results/txt2txt.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "data/shared_use.h"
#include "platform/sys/cp949.h"
#include "platform/sys/durable_rename.h"
#include "platform/sys/paths.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/error.h"
#include "platform/xbase/strings.h"
#include "results/res_dialog.h"
#include "common/globals.h"
#include "common/lang.h"

namespace kv::results {

namespace win = kv::win;
using kv::common::SETLANG;

namespace {

std::string Trim(const std::string& s) { return kv::xbase::ALLTRIM(s); }

// A missing first file answers false before any path is resolved; otherwise both names go through
// realpath, so links and relative parts are followed, and a second name that cannot be resolved
// also answers false.
bool SameFile(const std::string& a, const std::string& b) {
  std::FILE* fa = std::fopen(kv::sys::NativeName(a).c_str(), "rb");
  if (!fa) return false;
  std::fclose(fa);
  char ra[4096], rb[4096];
  const char* pa = realpath(kv::sys::NativeName(a).c_str(), ra);
  const char* pb = realpath(kv::sys::NativeName(b).c_str(), rb);
  return pa && pb && std::string(pa) == std::string(pb);
}

}  // namespace

// The mask is cut at each '|' into trimmed pieces taken in pairs as (label, pattern): "Text
// Files(*.txt) |*.txt|All Files(*.*) |*.*" gives the two filters ("Text Files(*.txt)", "*.txt")
// and ("All Files(*.*)", "*.*").
std::string CGETFILE(const std::string& cMask, const std::string& cTitle, const std::string& cInitDir, bool lSave,
                     const std::string& cFile) {
  win::OpenFileName ofn;
  std::vector<std::string> parts;
  std::string cur;
  for (char c : cMask) {
    if (c == '|') {
      parts.push_back(Trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The piece after the last bar is kept only when not blank, so a mask ending in '|' adds no
  // empty piece that would shift the pairs.
  if (!Trim(cur).empty()) parts.push_back(Trim(cur));
  // A last piece without a partner (an odd count) is dropped.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) ofn.filters.push_back({parts[i], parts[i + 1]});
  ofn.title = cTitle;
  ofn.initialDir = cInitDir;
  ofn.file = cFile;
  const bool ok = lSave ? win::GetSaveFileName(ofn) : win::GetOpenFileName(ofn);
  return ok ? ofn.file : std::string();
}

bool CHECKTARGET(std::string& cFile, const std::string& cExt) {
  std::string name = Trim(cFile);
  if (name.empty()) {
    win::MessageBox(0, SETLANG("파일명을 입력하십시오.", "Please enter a File Name!"), SETLANG("확인", "Confirm"),
                    win::MB_OK | win::MB_ICONEXCLAMATION);
    return false;
  }
  const std::string base = kv::sys::BaseName(name);
  if (base.find('.') == std::string::npos) name += "." + kv::xbase::UPPER(cExt);
  // The name keeps the case the user gave it: file names differ by case here.
  if (name.find('/') == std::string::npos) name = kv::common::NOW_DRIVE + name;
  // cFile takes the completed name before the overwrite question, so the caller sees it even when
  // the user declines.
  cFile = name;
  if (kv::sys::FileExists(kv::sys::NativeName(name))) {
    // MB_DEFBUTTON2 makes No the default, so pressing Enter does not overwrite.
    const int a = win::MessageBox(0,
                                  name + SETLANG(" 이미 존재합니다.", " already exists!") + "\r\n" +
                                      SETLANG("겹쳐 쓰시겠습니까?", "Overwrite?"),
                                  SETLANG("파일 변환", "Export Output File"), win::MB_YESNO | win::MB_DEFBUTTON2 | win::MB_ICONQUESTION);
    return a == win::IDYES;
  }
  return true;
}

// The whole source is read into memory first; nLines counts its '\n' bytes for the meter's total,
// and each write step below is one line up to and including its '\n', or the rest of the text.
bool COPY2TXT(const std::string& cSource, const std::string& cTarget, const std::function<void(int, int)>& bMeter) {
  std::ifstream in(kv::sys::NativeName(cSource), std::ios::binary);
  std::ostringstream s;
  if (in) s << in.rdbuf();
  const std::string text = s.str();
  int nLines = 0;
  for (char c : text) nLines += c == '\n';
  const std::string target = kv::sys::NativeName(cTarget);
  const std::string part = target + ".part";
  // A source that could not be opened skips the writing and goes straight to the error report.
  bool ok = static_cast<bool>(in);
  if (ok) {
    // not in place: the scratch part, renamed over the target
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    ok = static_cast<bool>(out);
    int done = 0;
    std::size_t from = 0;
    while (ok && from < text.size()) {
      std::size_t to = text.find('\n', from);
      to = to == std::string::npos ? text.size() : to + 1;
      out.write(text.data() + from, static_cast<std::streamsize>(to - from));
      from = to;
      if (bMeter) bMeter(++done, nLines);
      ok = static_cast<bool>(out);
    }
    out.close();
    // Success needs the closed stream still good and DurableRename answering zero; only then does
    // the part file replace the target.
    ok = ok && static_cast<bool>(out) && !kv::sys::DurableRename(part, target);
  }
  if (!ok) {
    // On any failure the part file is removed and the target is left as it was.
    std::remove(part.c_str());
    kv::data::DBFALERT(kv::xbase::ES_ERROR, errno, "BASE", kv::xbase::EG_CREATE, "Create error", cTarget);
  }
  return ok;
}

std::string TXT2TXT(const std::string& cTextFile) {
  std::string saved;
  auto d = TResDialog::Make("Txt2Txt");
  d->aTexts = {{0, SETLANG("Text File 저장", "Save as Text")}};
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) {
    d->aTexts.push_back({119, "File &name"});
    d->aTexts.push_back({1, "OK"});
    d->aTexts.push_back({2, "Cancel"});
  }
  // The range is at least 1, so a file with no line ends does not get an empty range; without the
  // control the meter does nothing.
  auto meter = [&](int n, int total) {
    HWND m = d->Item(10);
    if (!m) return;
    win::SendMessage(m, win::PBM_SETRANGE32, 0, std::max(total, 1));
    win::SendMessage(m, win::PBM_SETPOS, static_cast<win::WPARAM>(n));
  };
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    // Only notification code 0 is handled; answering false leaves every other command to the
    // dialog.
    if (code != 0) return false;
    if (id == 121) {
      const std::string files = SETLANG("파일", "Files");
      const std::string c = CGETFILE("Text " + files + "(*.txt) |*.txt|" + SETLANG("모든 파일", "All Files") + "(*.*) |*.*",
                                     SETLANG("Text 파일로 저장", "Export Text File"), kv::common::NOW_DRIVE, true);
      // An empty answer (cancelled) or a name with wildcards leaves the name entry unchanged.
      if (c.empty() || c.find_first_of("*?") != std::string::npos) return true;
      std::string name = c;
      // A lower-case ".txt" is added here, so CHECKTARGET later finds a dot and adds nothing more.
      if (kv::sys::BaseName(name).find('.') == std::string::npos) name += ".txt";
      dlg.SetText(120, name);
      return true;
    }
    if (id == 1) {
      std::string target = dlg.Text(120);
      // A target that resolves to the source file itself is refused and the dialog stays open.
      if (!Trim(target).empty() && SameFile(Trim(target), cTextFile)) {
        win::MessageBox(0,
                        SETLANG("현재 사용중인 데이터베이스 파일입니다.",
                                "Output file can not overwrite the current database!"),
                        SETLANG("파일 변환", "Export Output File"), win::MB_OK | win::MB_ICONEXCLAMATION);
        return true;
      }
      // An empty name or a declined overwrite keeps the dialog open for another name.
      if (!CHECKTARGET(target, "txt")) return true;
      // After a good copy the meter is set back to 0; the dialog closes after the attempt whether
      // or not the copy worked.
      if (COPY2TXT(cTextFile, target, meter)) {
        saved = target;
        win::MessageBeep(0);
        meter(0, 1);
      }
      dlg.End(1);
      return true;
    }
    return false;
  };
  d->Run();
  return saved;
}

}  // namespace kv::results
