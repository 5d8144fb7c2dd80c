// The error window.
#include "shell/error_window.h"

#include <algorithm>
#include <new>
#include <fstream>
#include <utility>

#include "data/shared_use.h"
#include "data/small_dialogs.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/paths.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "common/config.h"
#include "common/error_handler.h"
#include "common/files.h"
#include "common/lang.h"
#include "shell/desktop_links.h"
#include "shell/registry.h"
#include "shell/smtp.h"
#include "source/classes/font.h"
#include "source/classes/stock/mdi.h"

#include <sys/stat.h>
#include <cstdlib>
#include <ctime>

namespace kv::shell {

using kv::common::DIRPRG;
using kv::common::ERRORDIALOG;
using kv::common::GETINI;
using kv::common::SETLANG;

namespace {

namespace w = kv::win;

// A function-local static holds the link opener, so SETURLOPENER can swap it before any dialog
// runs. The default hands the shortcut file to WEBPAGE and ignores its bool result.
TUrlOpener& UrlOpener() {
  static TUrlOpener fn = [](const std::string& cUrlFile) { WEBPAGE(cUrlFile); };
  return fn;
}

// The error mail's password: from KORVEX_MAIL_PASSWORD, else from the file [Error Mail] Password File names,
// which must be readable by its owner alone. It is never written to korvex.ini nor shown.
std::string MailPassword() {
  // The environment variable wins whenever it is set, even to an empty value. In that case "" is
  // returned without the file being read.
  if (const char* p = std::getenv("KORVEX_MAIL_PASSWORD")) return p;
  const std::string file = GETINI("Error Mail", "Password File", "");
  struct stat st{};
  // Any group or other permission bit refuses the file: mode 0600 passes, but 0640 fails because
  // 040 lies in 077. A missing name or a failed stat also yields "".
  if (file.empty() || ::stat(file.c_str(), &st) != 0 || (st.st_mode & 077) != 0) return {};
  std::ifstream in(file, std::ios::binary);
  std::string pw;
  // Only the first line is the password. A trailing '\r' left by a CRLF file is stripped below.
  std::getline(in, pw);
  if (!pw.empty() && pw.back() == '\r') pw.pop_back();
  return pw;
}

}  // namespace

std::shared_ptr<TKvSmtpServer> SMTP(const kv::classes::PWindow& oWnd, w::HWND hDialog) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  char today[16];
  // "%Y.%m.%d" makes ten characters plus the terminator, which fits the 16-byte buffer.
  std::strftime(today, sizeof today, "%Y.%m.%d", &t);
  auto m = TKvSmtpServer::New(oWnd, GETINI("Error Mail", "DNS", ""), GETINI("Error Mail", "From", ""),
                              GETINI("Error Mail", "To", ""), "[Error] Error.txt", std::string("Error Report ") + today,
                              {"Error.txt"}, true, GETINI("Error Mail", "Server", ""),
                              GETINI("Error Mail", "Account", ""), MailPassword());
  // Without a Port key the mail goes to port 25.
  m->nPort = static_cast<int>(GETINI("Error Mail", "Port", 25L));
  m->cCaFile = GETINI("Error Mail", "CA File", "");
  m->lAllowPlainText = GETINI("Error Mail", "Allow Plain Text", 0L) != 0;
  // The Timeout is clamped to 1..600 seconds before scaling to milliseconds. For example, 0
  // becomes 1000 ms, 900 becomes 600000 ms, and no key gives 30000.
  m->nTimeoutMs = static_cast<int>(std::clamp(GETINI("Error Mail", "Timeout", 30L), 1L, 600L) * 1000);
  m->nBodyType = 1;
  // Both callbacks capture the dialog handle by value, so the outcome is reported over the error
  // window that started the send.
  m->bError = [hDialog](const std::string& cMsg, const std::string& cReply) {
    w::MessageBox(hDialog, cMsg, cReply, w::MB_OK | w::MB_ICONSTOP);
  };
  m->bDone = [hDialog] { EMAILDONE(hDialog); };
  return m;
}

void EMAILDONE(w::HWND hDialog) {
  w::MessageBox(hDialog, "Email sent!", "Ok", w::MB_OK | w::MB_ICONINFORMATION);
}

void DISPATCHFAULT(std::exception_ptr oError) {
  // An alert is up for one damaged file: what its own loop meets of the same damage (a repaint reading the
  // record again) is not said twice.
  static bool alerting = false;
  try {
    std::rethrow_exception(oError);
  } catch (const kv::xbase::KvError& e) {
    if (kv::data::ISDATADAMAGE(e)) {
      if (alerting) return;
      alerting = true;
      // The guard's destructor clears the flag even when DAMAGEALERT throws, so a later damage
      // error is still alerted.
      struct TEnd {
        ~TEnd() { alerting = false; }
      } end;
      kv::data::DAMAGEALERT(e);
      return;
    }
    ERRORDIALOG(e);  // answers only the errors that have an answer; the message ends there
  } catch (const std::bad_alloc&) {
    ERRORDIALOG(kv::xbase::KvError(kv::xbase::EG_MEM, 0, "Out of memory", "", "KORVEX"));
  } catch (const std::exception& e) {
    ERRORDIALOG(kv::xbase::KvError(0, 0, e.what(), "", "KORVEX"));
  } catch (...) {
    ERRORDIALOG(kv::xbase::KvError(0, 0, "Unknown error", "", "KORVEX"));
  }
}

// Answers the opener that was installed before, so a test can restore it.
TUrlOpener SETURLOPENER(TUrlOpener fn) { return std::exchange(UrlOpener(), std::move(fn)); }

void ERRORWND(const std::string& cReportText) {
  kv::classes::TFont::Args ta;
  ta.cFaceName = "ARIAL";
  ta.nHeight = 20;
  auto titleFont = kv::classes::TFont::New(ta);
  auto linkFont = kv::classes::KV_FONT(9, "Arial", true, false, true);
  const std::string urlFile = kv::sys::JoinPath(DIRPRG(), "korvex.url");
  const std::string url = kv::sys::FileExists(urlFile) ? URLOFSHORTCUT(urlFile) : std::string();
  std::string text = cReportText;
  std::shared_ptr<TKvSmtpServer> mail;  // the mail under way, kept while the dialog lives
  kv::data::TDialogRun run;
  // The handlers capture locals by reference. That is sound only because RUNDIALOG returns before
  // ERRORWND's locals go out of scope.
  run.init = [&](w::HWND h) {
    w::SendDlgItemMessage(h, 100, w::WM_SETFONT, static_cast<w::WPARAM>(titleFont->hFont.Number()), 1);
    w::SendDlgItemMessage(h, 501, w::WM_SETFONT, static_cast<w::WPARAM>(linkFont->hFont.Number()), 1);
    w::SetDlgItemText(h, 100, "Korvex Version 5.0");
    w::SetDlgItemText(h, 101, text);
    w::SetDlgItemText(h, 501, url);
    if (url.empty()) w::ShowWindow(w::GetDlgItem(h, 501), w::SW_HIDE);
    w::SetDlgItemText(h, 201, SETLANG("확인", "Close"));
    w::SetDlgItemText(h, 202, SETLANG("메일", "Mail"));
    // The report opens at its first line.
    w::HWND edit = w::GetDlgItem(h, 101);
    w::PostMessage(edit, w::EM_SETSEL, 0, 0);
    w::PostMessage(edit, w::WM_KEYDOWN, w::VK_UP, 0);
  };
  run.message = [&](w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) -> std::optional<w::LRESULT> {
    if (msg == w::WM_CTLCOLORSTATIC) {
      // For WM_CTLCOLORSTATIC, lParam is the control and wParam its DC. Only the title (100) and
      // the link (501) are recoloured; every other static keeps the default.
      const w::HWND ctl = kv::gdi::HandleFrom<w::HWND>(static_cast<std::int64_t>(lp));
      const int id = w::GetDlgCtrlID(ctl);
      if (id != 100 && id != 501) return std::nullopt;
      const w::HDC dc = kv::gdi::HandleFrom<w::HDC>(static_cast<std::int64_t>(wp));
      kv::gdi::SetTextColor(dc, 16711680);  // blue
      kv::gdi::SetBkMode(dc, kv::gdi::TRANSPARENT);
      // Returning the button-face brush, with transparent text, paints the two statics on the
      // dialog's own background.
      return static_cast<w::LRESULT>(kv::gdi::GetSysColorBrush(kv::gdi::COLOR_BTNFACE).Number());
    }
    // Only the link shows the hand cursor; elsewhere the message falls through to the default.
    if (msg == w::WM_SETCURSOR && kv::gdi::HandleFrom<w::HWND>(static_cast<std::int64_t>(wp)) == w::GetDlgItem(h, 501)) {
      w::SetCursor(w::LoadCursor(0, w::IDC_HAND));
      return 1;
    }
    return std::nullopt;
  };
  run.command = [&](w::HWND h, int id, int code) {
    if (id == 501 && code == w::STN_CLICKED) {
      // The opener receives the shortcut file, not the URL read from it. A click does nothing when
      // no URL was found or no opener is installed.
      if (!url.empty() && UrlOpener()) UrlOpener()(urlFile);
      return true;
    }
    // Only notification code 0 goes on to the buttons below.
    if (code != 0) return false;
    if (id == 201 || id == w::IDCANCEL) {
      // Close and Escape both end the dialog with 201.
      w::EndDialog(h, 201);
      return true;
    }
    if (id == 202) {
      // The mail's socket events need a window's loop: the frame when there is one, else the dialog itself.
      kv::classes::PWindow carrier = GETWNDMAIN();
      if (!carrier) carrier = kv::classes::OWNDFROMHWND(h);
      // Each Mail press replaces the previous mail object. The dialog-lived pointer keeps the
      // current one alive while its socket events arrive.
      mail = SMTP(carrier, h);
      mail->Send();
      return true;
    }
    return id == w::IDOK;  // Enter does not close the report by accident
  };
  kv::data::RUNDIALOG("D_ERROR", run);
  // The fonts are ended only after the dialog is gone, because its controls used them until then.
  titleFont->End();
  linkFont->End();
}

}  // namespace kv::shell
