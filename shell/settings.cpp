// The settings dialogs of the Options and Data menus.
#include "shell/settings.h"

#include <vector>

#include "data/small_dialogs.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "common/config.h"
#include "common/drive.h"
#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "common/mru.h"
#include "shell/registry.h"
#include "source/classes/font.h"
#include "source/classes/stock/mdi.h"

namespace kv::shell {

using kv::common::AMSG_;
using kv::common::APPCONFIGAPPLY;
using kv::common::CONFIGANSWER;
using kv::common::CPATHNOSLASH;
using kv::common::DATEFORMATS;
using kv::common::DISKERRORMSG;
using kv::common::ERRORLEVEL;
using kv::common::FILEPARTS;
using kv::common::ISDRIVECHECK;
using kv::common::KORVEXINI;
using kv::common::NBACKCOLOR;
using kv::common::NOW_LANG;
using kv::common::SETLANG;
using kv::common::TConfigAnswer;
using kv::common::TFontInfo;
using kv::common::TMru;
using kv::common::WORKDIRAPPLY;
using kv::common::WORKDIRPROPOSAL;
using kv::common::WRITEFONTGROUP;

namespace {

namespace w = kv::win;

// Shows an OK-only exclamation box with no owner window, so it does not wait on any one window of
// the program.
void Alert(const std::string& cText, const std::string& cTitle) {
  w::MessageBox(0, cText, cTitle, w::MB_OK | w::MB_ICONEXCLAMATION);
}

// Refills the combo from scratch and selects the entry equal to current. When nothing matches, the
// first entry is selected; when two match, the later one is. For example, items {"Korean",
// "English"} with current "English" select index 1, and current "French" selects index 0.
void ComboFill(w::HWND h, int id, const std::vector<std::string>& items, const std::string& current) {
  w::HWND c = w::GetDlgItem(h, id);
  w::SendMessage(c, w::CB_RESETCONTENT);
  int sel = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    w::SendMessage(c, w::CB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(items[i].c_str()));
    if (items[i] == current) sel = static_cast<int>(i);
  }
  w::SendMessage(c, w::CB_SETCURSEL, static_cast<w::WPARAM>(sel));
}

// Returns the selected entry's text, or "" when nothing is selected (CB_GETCURSEL gives a negative
// index).
std::string ComboText(w::HWND h, int id) {
  w::HWND c = w::GetDlgItem(h, id);
  const w::LRESULT i = w::SendMessage(c, w::CB_GETCURSEL);
  if (i < 0) return {};
  std::string s(static_cast<size_t>(w::SendMessage(c, w::CB_GETLBTEXTLEN, static_cast<w::WPARAM>(i))) + 1, '\0');
  w::SendMessage(c, w::CB_GETLBTEXT, static_cast<w::WPARAM>(i), reinterpret_cast<w::LPARAM>(s.data()));
  s.resize(s.size() - 1);
  return s;
}

// The radio buttons for the move after a cell edit, in the order Cell, Columns, Rows: button i
// stands for nEditDir i + 1.
constexpr int kEditDirIds[] = {105, 119, 120};

}  // namespace

// Runs the OPTION dialog on the current configuration, then applies what it shows. If the language
// changed, it tells the user about the next start, and it refreshes every MDI child.
void APPCONFIG() {
  TConfigAnswer answer = CONFIGANSWER();
  w::HBITMAP picture = w::LoadResBitmap(w::HINSTANCE{}, "CONFIG");
  kv::data::TDialogRun run;
  run.init = [&](w::HWND h) {
    w::SetWindowText(h, SETLANG("환경 설정", "Configuration"));
    w::SetDlgItemText(h, 201, SETLANG("언어", "Language"));
    w::SetDlgItemText(h, 202, SETLANG("날짜 형식", "Date format"));
    w::SetDlgItemText(h, 203, SETLANG("참 표시", "Text for true"));
    w::SetDlgItemText(h, 204, SETLANG("거짓 표시", "Text for false"));
    w::SetDlgItemText(h, 205, SETLANG("셀 편집 후 이동", "After a cell is entered, move by"));
    w::SetDlgItemText(h, 105, SETLANG("셀", "Cell"));
    w::SetDlgItemText(h, 119, SETLANG("열", "Columns"));
    w::SetDlgItemText(h, 120, SETLANG("행", "Rows"));
    w::SetDlgItemText(h, 1, SETLANG("확인", "OK"));
    w::SetDlgItemText(h, 102, SETLANG("기본값", "Default"));
    if (picture)
      w::SendDlgItemMessage(h, 130, w::STM_SETIMAGE, w::IMAGE_BITMAP, static_cast<w::LPARAM>(picture.Number()));
    ComboFill(h, 104, {"Korean", "English"}, answer.cLanguage);
    ComboFill(h, 114, DATEFORMATS(), answer.cDateFormat);
    w::SetDlgItemText(h, 117, answer.cYes);
    w::SetDlgItemText(h, 118, answer.cNo);
    // A stored direction outside 1..3 shows Columns (2) checked; for example, 0 or 7 both show 2.
    const int dir = answer.nEditDir >= 1 && answer.nEditDir <= 3 ? answer.nEditDir : 2;
    for (int i = 0; i < 3; ++i)
      w::SendDlgItemMessage(h, kEditDirIds[i], w::BM_SETCHECK, i + 1 == dir ? w::BST_CHECKED : w::BST_UNCHECKED);
  };
  run.command = [&](w::HWND h, int id, int code) {
    // Only a click (notification 0) on OK (1), Cancel or close (2) or Default (102) is handled
    // here; any other command returns false.
    if (code != 0 || (id != 1 && id != 2 && id != 102)) return false;
    // However the dialog closes, the values shown apply.
    answer.cLanguage = ComboText(h, 104);
    answer.cDateFormat = ComboText(h, 114);
    answer.cYes = w::GetDlgItemText(h, 117);
    answer.cNo = w::GetDlgItemText(h, 118);
    for (int i = 0; i < 3; ++i)
      if (w::SendDlgItemMessage(h, kEditDirIds[i], w::BM_GETCHECK) == w::BST_CHECKED) answer.nEditDir = i + 1;
    answer.lDefault = id == 102;
    w::EndDialog(h, id);
    return true;
  };
  const w::LRESULT end = kv::data::RUNDIALOG("OPTION", run);
  // The bitmap is freed whatever the dialog's end, so it outlives the dialog but not this call.
  if (picture) kv::gdi::DeleteObject(picture);
  // Only a dialog that could not run applies nothing; Cancel (2) still reaches APPCONFIGAPPLY with
  // the values shown.
  if (end == w::kDialogFailed) return;
  // The language is read before applying so that a change can be seen afterwards.
  const int langBefore = NOW_LANG;
  APPCONFIGAPPLY(answer);
  if (NOW_LANG != langBefore) {
    // Dialogs follow the new language at once; the menus, the tool bar and the report labels were built at
    // start-up and follow it only at the next start: the user hears so in the language just chosen.
    auto frame = GETWNDMAIN();
    w::MessageBox(frame ? frame->hWnd : w::HWND{},
                  SETLANG("메뉴와 도구 모음, 통계 결과의 문구는 Korvex를 다음에 시작할 때 한국어로 바뀝니다.",
                          "The menus, the tool bar and the labels of the statistical reports change to English "
                          "the next time Korvex starts."),
                  SETLANG("언어", "Language"), w::MB_OK | w::MB_ICONINFORMATION);
  }
  // Every database window shows the new texts and date format.
  if (auto frame = GETWNDMAIN(); frame && frame->oWndClient) {
    // Walks the client's children from the first (GW_CHILD) through each next sibling; a child
    // with no window object is skipped.
    for (w::HWND c = w::GetWindow(frame->oWndClient->hWnd, w::GW_CHILD); c; c = w::GetWindow(c, w::GW_HWNDNEXT))
      if (auto o = kv::classes::OWNDFROMHWND(c)) o->Refresh();
  }
}

// Opens the font chooser on the frame's font and sets a different chosen font on the frame. It
// then writes the frame's font as it is now, so a cancelled or unchanged choice saves the current
// font again.
void SELECTFONT() {
  auto frame = GETWNDMAIN();
  if (!frame) return;
  std::shared_ptr<kv::classes::TFont> font = frame->GetFont();
  if (!font) return;
  auto chosen = font->Choose();
  // A null choice, or the same font object back, leaves the frame's font unchanged.
  if (chosen && chosen != font) frame->SetFont(chosen);
  font = frame->oFont;
  if (!font) return;
  TFontInfo info;
  info.nHeight = font->nInpHeight;
  info.nWidth = font->nInpWidth;
  info.nEscapement = font->nEscapement;
  info.nOrientation = font->nOrientation;
  info.nWeight = font->nWeight;
  info.lItalic = font->lItalic;
  info.lUnderline = font->lUnderline;
  info.lStrikeOut = font->lStrikeOut;
  info.nCharSet = font->nCharSet;
  info.nOutPrecision = font->nOutPrecision;
  info.nClipPrecision = font->nClipPrecision;
  info.nQuality = font->nQuality;
  info.nPitchFamily = font->nPitchFamily;
  info.cFaceName = font->cFaceName;
  info.lBold = font->lBold;
  WRITEFONTGROUP(info);
}

// The colour dialog opens on NBACKCOLOR; only a confirmed choice replaces it, and nothing is saved
// or repainted here.
void SCREENCOLOR() {
  w::ChooseColorData cc;
  cc.rgb = NBACKCOLOR;
  cc.flags = w::CC_RGBINIT;
  if (auto frame = GETWNDMAIN()) cc.owner = frame->hWnd;
  if (w::ChooseColor(cc)) NBACKCOLOR = cc.rgb;
}

void DISKERROR(int nCode) {
  // DISKERRORMSG gives an index into AMSG_; 0 means there is no message, and nothing is shown.
  const int n = DISKERRORMSG(nCode);
  if (n) Alert(AMSG_[n], SETLANG("드라이브 오류", "Driver error"));
}

// True when ISDRIVECHECK returns 0; otherwise the user is told why and the result is false.
bool ISDRIVE(std::string& cFolder) {
  if (ISDRIVECHECK(cFolder) == 0) return true;
  // A folder that is not an absolute path names no drive; otherwise no file could be made there.
  if (cFolder.empty() || cFolder.front() != '/') Alert(AMSG_[50], SETLANG("경고", "Alert"));
  else DISKERROR(ERRORLEVEL());
  return false;
}

bool WORKDIR(const TMru* oMru) {
  // The list is read from the configuration file even when oMru is given; it is used only when
  // oMru is null.
  const TMru fromFile(KORVEXINI());
  auto frame = GETWNDMAIN();
  // Whether an MDI child is active is passed to WORKDIRPROPOSAL along with the list.
  const bool childActive = frame && frame->GetActive() != nullptr;
  const std::string proposal = WORKDIRPROPOSAL(childActive, oMru ? *oMru : fromFile);
  std::string folder;
  kv::data::TDialogRun run;
  run.init = [&](w::HWND h) {
    w::SetWindowText(h, SETLANG("작업 폴더", "Data Directory"));
    w::SetDlgItemText(h, 201, SETLANG("자료 파일이 있는 폴더", "Folder of the tables"));
    w::SetDlgItemText(h, 101, proposal);
    w::SetDlgItemText(h, 1, SETLANG("확인", "OK"));
    w::SetDlgItemText(h, 2, SETLANG("취소", "Cancel"));
  };
  run.command = [&](w::HWND h, int id, int code) {
    if (code != 0) return false;
    // 102 is the browse button; it only rewrites the edit box, and the dialog stays open.
    if (id == 102) {
      // The folder is picked by one of its files, starting in the folder shown.
      w::OpenFileName ofn;
      ofn.owner = h;
      ofn.title = SETLANG("Folder 선택", "Select Folder");
      ofn.initialDir = w::GetDlgItemText(h, 101);
      ofn.filters = {{SETLANG("모든 파일", "Any file") + " (*.*)", "*.*"}};
      // Only a non-empty pick replaces the edit box's text, so a cancelled file dialog leaves the
      // folder shown.
      if (w::GetOpenFileName(ofn) && !ofn.file.empty()) w::SetDlgItemText(h, 101, CPATHNOSLASH(FILEPARTS(ofn.file, 3)));
      return true;
    }
    if (id == 1) {
      std::string f = w::GetDlgItemText(h, 101);
      if (!ISDRIVE(f)) return true;  // refused: the dialog stays open
      // The folder is taken only after ISDRIVE accepted it, because ISDRIVE receives the text by
      // reference.
      folder = f;
      w::EndDialog(h, 1);
      return true;
    }
    return false;
  };
  // Any end but OK (Cancel, or a dialog that failed) leaves the working folder as it was and
  // returns false.
  if (kv::data::RUNDIALOG("DIRECTORY", run) != 1) return false;
  WORKDIRAPPLY(folder);
  return true;
}

}  // namespace kv::shell
