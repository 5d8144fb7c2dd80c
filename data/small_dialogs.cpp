// The shared small dialogs: error box and details, one-line question, blank refusals, help notice, splash
// and wait box.
#include "data/small_dialogs.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "common/error_report.h"
#include "common/lang.h"
#include "common/table_error_text.h"
#include "source/classes/font.h"
#include "source/classes/window.h"

namespace kv::data {
namespace {

namespace w = kv::win;
using kv::common::SETLANG;

w::HFONT& FontOverride() {
  static w::HFONT f{};
  return f;
}

// The window a dialog opened without one belongs to: the window the user is in, which the dialog closes to
// input while it runs. The default window alone can not tell: a dialog of the program's own classes is
// the default window while it lives and leaves none behind when it closes, so every dialog after it
// would run unowned, with the frame and its grid taking clicks and keys behind it. The default window
// stands when it belongs to the active window (the dialog keeps its place at that window's corner);
// else the active window; else, with none active, the default window or the program's main window.
w::HWND Owner() {
  const kv::classes::PWindow o = kv::classes::GETWNDDEFAULT();
  const w::HWND byDefault = o && w::IsWindow(o->hWnd) ? o->hWnd : w::HWND{};
  const w::HWND active = w::GetActiveWindow();
  if (active && w::IsWindow(active) && w::IsWindowVisible(active)) {
    if (byDefault && w::GetAncestorTopLevel(byDefault) == active) return byDefault;
    return active;
  }
  if (byDefault) return byDefault;
  const w::HWND app = kv::classes::GETWNDAPP();
  return app && w::IsWindow(app) ? app : w::HWND{};
}

int LoWord(w::WPARAM v) { return static_cast<int>(v & 0xFFFF); }
int HiWord(w::WPARAM v) { return static_cast<int>((v >> 16) & 0xFFFF); }

// What the dialog procedure gets: the caller's run and the dialog's name (its OK names it in the trace).
struct TRunNamed {
  const TDialogRun* run;
  std::string cName;
};

w::LRESULT RunProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) {
  const auto* named = reinterpret_cast<const TRunNamed*>(w::GetDialogParam(h));
  const TDialogRun* run = named ? named->run : nullptr;
  if (run && run->message && msg != w::WM_INITDIALOG && msg != w::WM_COMMAND)
    if (auto r = run->message(h, msg, wp, lp)) return *r;
  if (msg == w::WM_INITDIALOG) {
    if (FontOverride()) APPLYDIALOGFONT(h);
    if (run && run->init) run->init(h);
    return 1;
  }
  if (msg == w::WM_COMMAND) {
    const int id = LoWord(wp), code = HiWord(wp);
    std::optional<kv::common::TProcFrame> ok;
    if (named && id == w::IDOK && code == 0) ok.emplace(named->cName + ":OK", __LINE__);
    if (run && run->command && run->command(h, id, code)) return 1;
    if (code == 0 && (id == w::IDOK || id == w::IDCANCEL)) {
      w::EndDialog(h, id == w::IDOK ? 1 : 2);
      return 1;
    }
  }
  return 0;
}

// The width of a text in the font a window uses.
int TextWidthIn(w::HWND h, std::string_view cText) {
  w::HDC dc = w::GetDC(h);
  const w::HFONT f = kv::gdi::HandleFrom<w::HFONT>(w::SendMessage(h, w::WM_GETFONT));
  kv::gdi::HGDIOBJ old{};
  if (f) old = kv::gdi::SelectObject(dc, f);
  kv::gdi::SIZE sz;
  kv::gdi::GetTextExtentPoint32(dc, cText, sz);
  if (old) kv::gdi::SelectObject(dc, old);
  w::ReleaseDC(h, dc);
  return sz.cx;
}

void CentreOnScreen(w::HWND h) {
  w::RECT r;
  w::GetWindowRect(h, r);
  const kv::gdi::SIZE s{w::GetSystemMetrics(w::SM_CXSCREEN), w::GetSystemMetrics(w::SM_CYSCREEN)};
  w::MoveWindow(h, std::max(0, (s.cx - r.Width()) / 2), std::max(0, (s.cy - r.Height()) / 2), r.Width(), r.Height(),
                true);
}

}  // namespace

void SETSMALLDIALOGFONT(w::HFONT hFont) { FontOverride() = hFont; }
w::HFONT SMALLDIALOGFONT() { return FontOverride(); }

void APPLYDIALOGFONT(w::HWND hDlg, w::HFONT hFont) {
  const w::HFONT f = FontOverride() ? FontOverride() : hFont;
  if (!f) return;
  const w::WPARAM wf = static_cast<w::WPARAM>(f.Number());
  w::SendMessage(hDlg, w::WM_SETFONT, wf, 0);
  for (w::HWND c = w::GetWindow(hDlg, w::GW_CHILD); c; c = w::GetWindow(c, w::GW_HWNDNEXT))
    w::SendMessage(c, w::WM_SETFONT, wf, 1);
}

w::LRESULT RUNDIALOG(std::string_view cName, const TDialogRun& run) {
  TRunNamed named{&run, kv::sys::UpperLatin(std::string(cName))};
  return w::DialogBoxParam(w::HINSTANCE{}, cName, run.owner ? run.owner : Owner(), RunProc, reinterpret_cast<w::LPARAM>(&named));
}

void MSGERROR(int severity, int osCode, std::string_view subSystem, int subCode, std::string_view description,
              std::string_view fileOrOperation) {
  w::MessageBox(0, kv::common::MSGERRORTEXT(severity, osCode, subSystem, subCode, description, fileOrOperation),
                "Korvex for Windows: " + SETLANG("오류 내용", "Error description"), w::MB_OK | w::MB_ICONINFORMATION);
}

std::string GETMISC(std::string_view cTitle, std::string_view cPrompt, std::string_view cDefault) {
  const std::string title = cTitle.empty() ? SETLANG("정보 입력", "Please Enter Information") : std::string(cTitle);
  const std::string prompt = cPrompt.empty() ? SETLANG("하단 입력:", "Enter a value below:") : std::string(cPrompt);
  auto font = kv::classes::KV_FONT(9);
  std::string answer;
  TDialogRun run;
  run.init = [&](w::HWND h) {
    APPLYDIALOGFONT(h, font->hFont);
    w::SetWindowText(h, title);
    w::SetDlgItemText(h, 101, prompt);
    w::SetDlgItemText(h, 102, cDefault);
    w::SetDlgItemText(h, 1, SETLANG("확인", "OK"));
    w::SetDlgItemText(h, 2, SETLANG("취소", "Cancel"));
  };
  run.command = [&](w::HWND h, int id, int code) {
    if (code != 0 || (id != 1 && id != 2)) return false;
    answer = id == 1 ? w::GetDlgItemText(h, 102) : std::string();
    w::EndDialog(h, id);
    return true;
  };
  RUNDIALOG("DLG_GETMISC", run);
  font->End();
  return kv::xbase::ALLTRIM(answer);
}

bool BLANKEDIT(std::string_view cValue) {
  if (!kv::xbase::ALLTRIM(cValue).empty()) return true;
  w::MessageBox(0, SETLANG("입력을 하십시오", "Entry may not be blank"), SETLANG("확인", "Confirm"),
                w::MB_OK | w::MB_ICONINFORMATION);
  return false;
}

bool BLANKFILE(std::string_view cPath) {
  if (kv::xbase::ALLTRIM(cPath).empty()) {
    w::MessageBox(0, SETLANG("입력을 하십시오", "Entry may not be blank"), SETLANG("확인", "Confirm"),
                  w::MB_OK | w::MB_ICONEXCLAMATION);
    return false;
  }
  const size_t cut = cPath.find_last_of("/\\");
  if (cut != std::string_view::npos && kv::xbase::ALLTRIM(cPath.substr(cut + 1)).empty()) {
    w::MessageBox(0, SETLANG("파일명을 입력하십시오", "The Filename is blank"), SETLANG("파일명", "Confirm"),
                  w::MB_OK | w::MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

void SHOWHELP() {
  w::MessageBox(0, SETLANG("도움말 파일이 없습니다.", "No help file defined"), SETLANG("도움말", "Help"),
                w::MB_OK | w::MB_ICONINFORMATION);
}

bool MSGLOGO(std::string_view cPicture, int nSeconds) {
  // A file of that name first, else a bitmap of the resource file.
  w::HBITMAP bmp{};
  const std::string pic(cPicture);
  if (kv::sys::FileExists(pic)) {
    kv::gdi::Dib dib;
    if (kv::gdi::ReadBmpFile(pic, dib)) bmp = kv::gdi::CreateBitmapFromImage(dib.image);
  } else {
    bmp = w::LoadResBitmap(w::HINSTANCE{}, pic);
  }
  if (!bmp) return false;
  const kv::gdi::SIZE size = kv::gdi::GetBitmapSize(bmp);
  w::DlgTemplate t;
  t.name = "MSGLOGO";
  t.style = w::WS_POPUP;
  t.cx = 10, t.cy = 10;
  w::DlgItemTemplate pict;
  pict.className = "STATIC";
  pict.id = 101;
  pict.style = w::WS_CHILD | w::WS_VISIBLE | w::SS_BITMAP | w::SS_NOTIFY;
  pict.cx = 8, pict.cy = 8;
  t.items.push_back(pict);
  struct State {
    w::HBITMAP bmp;
    kv::gdi::SIZE size;
    int seconds;
  } state{bmp, size, nSeconds};
  auto proc = [](w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM) -> w::LRESULT {
    const auto* s = reinterpret_cast<const State*>(w::GetDialogParam(h));
    switch (msg) {
      case w::WM_INITDIALOG: {
        w::HWND p = w::GetDlgItem(h, 101);
        w::SendMessage(p, w::STM_SETIMAGE, w::IMAGE_BITMAP, static_cast<w::LPARAM>(s->bmp.Number()));
        w::MoveWindow(p, 1, 1, s->size.cx, s->size.cy, true);
        w::MoveWindow(h, 0, 0, s->size.cx + 2, s->size.cy + 2, true);
        CentreOnScreen(h);
        if (s->seconds) w::SetTimer(h, 1, static_cast<w::UINT>(s->seconds * 1000), nullptr);
        return 1;
      }
      case w::WM_TIMER:
        w::KillTimer(h, 1);
        w::EndDialog(h, 1);
        return 1;
      case w::WM_COMMAND:
        // A click on the picture, Esc or Enter.
        w::KillTimer(h, 1);
        w::EndDialog(h, LoWord(wp) == 101 ? 1 : 2);
        return 1;
      default: return 0;
    }
  };
  w::DialogBoxIndirectParam(t, Owner(), proc, reinterpret_cast<w::LPARAM>(&state));
  kv::gdi::DeleteObject(bmp);
  return true;
}

int ADJUSTDLG(w::HWND hDlg, std::string_view cText) {
  // Measured in the font of the text control that shows it.
  const w::HWND shows = w::GetDlgItem(hDlg, 101);
  const int tw = TextWidthIn(shows ? shows : hDlg, cText);
  w::RECT r;
  w::GetWindowRect(hDlg, r);
  const int width = 65 + tw;
  w::MoveWindow(hDlg, r.left, r.top, width, r.Height(), true);
  // The text control reaches to the new right edge.
  if (w::HWND t = w::GetDlgItem(hDlg, 101)) {
    w::RECT tr;
    w::GetWindowRect(t, tr);
    w::POINT p{tr.left, tr.top};
    w::ScreenToClient(hDlg, p);
    w::MoveWindow(t, p.x, p.y, std::max(tw + 4, static_cast<int>(w::RECT(tr).Width())), tr.Height(), true);
  }
  CentreOnScreen(hDlg);
  return width;
}

void MSGBRUN(const std::function<void(w::HWND)>& bAction, std::string_view cText) {
  const std::string text = cText.empty() ? SETLANG("진행 중입니다...", "Wait please...") : std::string(cText);
  std::shared_ptr<kv::classes::TFont> font;
  if (kv::common::NOW_LANG == kv::common::kLangKorean) {
    font = kv::classes::KV_FONT(9);
  } else {
    kv::classes::TFont::Args fa;
    fa.cFaceName = "MS Sans Serif";
    fa.nHeight = -12;
    font = kv::classes::TFont::New(fa);
  }
  struct State {
    const std::function<void(w::HWND)>* action;
    std::string text;
    w::HFONT font;
    w::HBITMAP info;
  } state{&bAction, text, font->hFont, w::LoadResBitmap(w::HINSTANCE{}, "INFO95")};
  auto proc = [](w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM) -> w::LRESULT {
    auto* s = reinterpret_cast<State*>(w::GetDialogParam(h));
    switch (msg) {
      case w::WM_INITDIALOG:
        APPLYDIALOGFONT(h, s->font);
        w::SetDlgItemText(h, 101, s->text);
        if (s->info)
          w::SendDlgItemMessage(h, 102, w::STM_SETIMAGE, w::IMAGE_BITMAP, static_cast<w::LPARAM>(s->info.Number()));
        ADJUSTDLG(h, s->text);
        // The action starts once the box is up and pending messages have run.
        w::SetTimer(h, 1, 100, nullptr);
        return 1;
      case w::WM_TIMER:
        if (static_cast<int>(wp) != 1) return 0;
        w::KillTimer(h, 1);
        if (s->action && *s->action) (*s->action)(h);
        w::EndDialog(h, 1);
        return 1;
      case w::WM_COMMAND: return 1;  // neither Esc nor the close box stops the action
      default: return 0;
    }
  };
  if (w::DialogBoxParam(w::HINSTANCE{}, "MSGRUN", Owner(), proc, reinterpret_cast<w::LPARAM>(&state)) ==
      w::kDialogFailed) {
    // Without the resource file the action still runs.
    if (bAction) bAction(w::HWND{});
  }
  if (state.info) kv::gdi::DeleteObject(state.info);
  font->End();
}

}  // namespace kv::data
