// File > Connect Network Drive and Disconnect Network Drive on the session's mount service.
#include "shell/network_drives.h"

#include <string>
#include <vector>

#include "data/small_dialogs.h"
#include "data/window_helpers.h"
#include "platform/sys/cp949.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "common/lang.h"
#include "shell/network_mounts.h"

namespace kv::shell {

using kv::common::SETLANG;

namespace {

namespace w = kv::win;
using kv::sys::Cp949ToUtf8;
using kv::sys::Utf8ToCp949;

// The titles are built on each call, so SETLANG picks the Korean or English text of the language
// current when a box or dialog opens.
std::string NetConnectTitle() { return SETLANG("네트워크 드라이브 연결", "Connect Network Drive"); }
std::string NetDisconnectTitle() { return SETLANG("네트워크 드라이브 연결끊기", "Disconnect Network Drive"); }

void NetAlert(w::HWND owner, const std::string& cText, const std::string& cTitle) {
  w::MessageBox(owner, cText, cTitle, w::MB_OK | w::MB_ICONEXCLAMATION);
}

// " (the system's words)" when it gave some.
std::string NetDetail(const std::string& cUtf8) {
  // The mount layer reports in UTF-8 and the boxes show CP949, hence the conversion. An empty
  // detail adds nothing: "" gives "", while "No route" gives " (No route)".
  return cUtf8.empty() ? std::string() : " (" + Utf8ToCp949(cUtf8) + ")";
}

// Why no drive can be connected or listed here, or "" when the mount service answers.
std::string NetServiceProblem() {
  // The service is probed afresh on every call. Only the NoSession text shows st.cDetail, the
  // bus's own error message.
  const TNetServiceState st = NETMOUNTSERVICE();
  switch (st.nState) {
    case TNetService::Ready:
      return {};
    case TNetService::NoSession:
      return SETLANG("네트워크 드라이브는 데스크톱 세션의 마운트 서비스(GVfs)가 연결하는데, 이 서비스는 세션의 "
                     "D-Bus에서 동작합니다. korvex는 D-Bus 세션 없이 실행 중입니다",
                     "Network drives are mounted by the desktop session's mount service (GVfs), which works on "
                     "the session's D-Bus, and korvex runs without a D-Bus session") +
             NetDetail(st.cDetail) + "." +
             SETLANG(" 데스크톱 세션에서 korvex를 시작하거나, 데스크톱이 없으면 dbus-run-session korvex 처럼 "
                     "D-Bus 세션 안에서 시작하십시오.",
                     " Start korvex from a desktop session, or without a desktop inside a D-Bus session of its "
                     "own: dbus-run-session korvex.");
    case TNetService::NoGvfs:
      return SETLANG("네트워크 드라이브를 연결할 마운트 서비스(GVfs)가 설치되어 있지 않습니다(데비안 패키지 gvfs, "
                     "gvfs-backends). 설치한 뒤 korvex를 다시 시작하십시오.",
                     "The mount service that connects network drives (GVfs) is not installed here (Debian "
                     "packages gvfs and gvfs-backends); install it and start korvex again.");
    case TNetService::NoDaemon:
      return SETLANG("이 D-Bus 세션에는 마운트 서비스(gvfsd)가 실행 중이 아니고 시작할 수도 없습니다(데비안 패키지 "
                     "gvfs-daemons).",
                     "No mount service (gvfsd) runs in this D-Bus session, and the session cannot start one "
                     "(Debian package gvfs-daemons).");
  }
  // This is reached only by a state outside the listed enumerators; it is treated as no problem.
  return {};
}

// This maps NETLOCATION's verdict to the text of a box. Ok gives "", which lets the Connect
// handler go on to mount.
std::string NetLocationProblem(const TNetLocationCheck& c) {
  switch (c.nState) {
    case TNetLocation::Ok:
      return {};
    case TNetLocation::NotALocation:
      return SETLANG("네트워크 위치를 smb://서버/공유 또는 sftp://사용자@서버/폴더 처럼 입력하십시오.",
                     "Type a network location such as smb://server/share or sftp://user@server/folder.");
    case TNetLocation::LocalFolder:
      return SETLANG("file:// 위치는 이 컴퓨터의 폴더이므로 연결할 필요가 없습니다.",
                     "A file:// location is a folder of this computer: it needs no connecting.");
    case TNetLocation::PasswordInLocation:
      return SETLANG("암호는 위치에 쓰지 말고 암호 칸에 입력하십시오(위치는 화면과 목록에 보입니다).",
                     "Type the password in the Password box, not in the location (the location is shown and "
                     "listed).");
  }
  return {};
}

// The words for an outcome that is not a success.
std::string NetRefusal(const TNetOutcome& o, const std::string& cScheme, bool lMounting) {
  // Done and AlreadyMounted give "", so the callers treat both as success and report the folder.
  switch (o.nResult) {
    case TNetResult::Done:
    case TNetResult::AlreadyMounted:
      return {};
    case TNetResult::Unsupported:
      return SETLANG("마운트 서비스가 이 종류의 위치를 연결하지 못합니다: ", "The mount service cannot mount locations of the kind ") +
             Utf8ToCp949(cScheme) + "://" +
             SETLANG(" (smb와 sftp는 데비안 패키지 gvfs-backends가 더합니다).",
                     " here (the Debian package gvfs-backends adds smb and sftp).");
    case TNetResult::LoginRefused:
      return SETLANG("서버가 사용자 이름과 암호를 받아들이지 않았습니다",
                     "The server did not accept the user name and password") +
             NetDetail(o.cDetail) + ".";
    case TNetResult::PasswordNeeded:
      return SETLANG("서버가 암호를 요구합니다: 암호 칸에 입력하십시오.",
                     "The server asks for a password: type it in the Password box.");
    case TNetResult::Cancelled:
      return lMounting ? SETLANG("연결을 취소했습니다.", "Connecting was cancelled.")
                       : SETLANG("연결 해제를 취소했습니다.", "Disconnecting was cancelled.");
    case TNetResult::TimedOut:
      // The same kNetWaitSeconds is passed as the deadline to NETMOUNT and NETUNMOUNT, so the
      // number in this message matches the wait that ran out.
      return SETLANG("서버가 " + std::to_string(kNetWaitSeconds) + "초 안에 응답하지 않았습니다.",
                     "The server did not answer within " + std::to_string(kNetWaitSeconds) + " seconds.");
    case TNetResult::Failed:
      return (lMounting ? SETLANG("연결하지 못했습니다", "Cannot connect")
                        : SETLANG("연결을 끊지 못했습니다", "Cannot disconnect")) +
             NetDetail(o.cDetail) + ".";
  }
  return {};
}

// A question of the mount service (an unknown host key, files still open) as a Yes/No box: Yes takes its
// first choice, No gives up.
TNetAsk NetAskUser(w::HWND owner, const std::string& cTitle) {
  // owner and cTitle are captured by value because the function runs later, from inside the mount
  // wait. Yes returns 0 (the first choice) and No returns -1. GioQuestion aborts on any index
  // outside the choices, so with an empty choice list even Yes gives up.
  return [owner, cTitle](const std::string& cMessage, const std::vector<std::string>& aChoices) {
    std::string text = Utf8ToCp949(cMessage);
    if (!aChoices.empty())
      text += "\r\n\r\n" + SETLANG("예: ", "Yes: ") + Utf8ToCp949(aChoices.front()) + "\r\n" +
              SETLANG("아니오: 취소", "No: cancel");
    return w::MessageBox(owner, text, cTitle, w::MB_YESNO | w::MB_ICONQUESTION) == w::IDYES ? 0 : -1;
  };
}

// While the mount service waits for the server (up to kNetWaitSeconds): the windows are drawn again when
// uncovered or resized, under the wait cursor; what is typed or clicked meanwhile is dropped, so that it
// neither reaches the menus or a grid half-way through the mount nor answers the box that tells the outcome.
TNetWaiting NetWaiting() {
  return [] {
    // This runs once per wait round. It restores the wait cursor, which a question's box may have
    // replaced.
    w::SetCursor(w::LoadCursor(w::HINSTANCE{}, w::IDC_WAIT));  // again after a question's box
    w::PumpBusy();
  };
}

}  // namespace

// The service is checked before the dialog opens, so the alert is owned by the window active at
// that moment.
bool WNETCONNECT() {
  const w::HWND active = w::GetActiveWindow();
  if (const std::string why = NetServiceProblem(); !why.empty()) {
    NetAlert(active, why, NetConnectTitle());
    return false;
  }
  // connected is captured by reference in run.command and is set only on a successful mount, so
  // closing the dialog leaves it false.
  bool connected = false;
  kv::data::TDialogRun run;
  run.init = [](w::HWND h) {
    w::SetWindowText(h, NetConnectTitle());
    w::SetDlgItemText(h, 201, SETLANG("위치 (예: smb://서버/공유, sftp://사용자@서버/폴더)",
                                      "Location (e.g. smb://server/share, sftp://user@server/folder)"));
    w::SetDlgItemText(h, 202, SETLANG("사용자", "User"));
    w::SetDlgItemText(h, 203, SETLANG("암호", "Password"));
    w::SetDlgItemText(h, 204, SETLANG("암호는 마운트 서비스에만 전달되고 저장되지 않습니다.",
                                      "The password goes to the mount service only and is not saved."));
    w::SetDlgItemText(h, 1, SETLANG("연결", "Connect"));
    w::SetDlgItemText(h, 2, SETLANG("닫기", "Close"));
  };
  run.command = [&](w::HWND h, int id, int code) {
    // Only a click (code 0) on Connect (1) is handled here. Everything else, Close (2) included,
    // returns false.
    if (code != 0 || id != 1) return false;
    const std::string user = Cp949ToUtf8(w::GetDlgItemText(h, 102));
    const TNetLocationCheck where = NETLOCATION(Cp949ToUtf8(w::GetDlgItemText(h, 101)), user);
    if (const std::string why = NetLocationProblem(where); !why.empty()) {
      NetAlert(h, why, NetConnectTitle());
      // The dialog stays open, with focus back on the location box so it can be corrected.
      w::SetFocus(w::GetDlgItem(h, 101));
      return true;
    }
    // The raw CP949 copy is zeroed as soon as it is converted, so only the UTF-8 copy remains.
    // WIPESECRET overwrites the bytes before clearing the string.
    std::string typed = w::GetDlgItemText(h, 103);
    std::string password = Cp949ToUtf8(typed);
    WIPESECRET(typed);
    TNetOutcome o;
    {
      // The wait cursor is scoped to the mount alone, so it is gone before any outcome box
      // appears.
      const kv::data::TWaitCursor busy;
      o = NETMOUNT(where.cUri, user, password, NetAskUser(h, NetConnectTitle()), kNetWaitSeconds, NetWaiting());
    }
    // NETMOUNT wipes its own copy in GioAsking; this wipes the caller's copy.
    WIPESECRET(password);
    // true marks a mount, so an already mounted location is reported with its folder like a new
    // one.
    if (const std::string why = NetRefusal(o, where.cScheme, true); !why.empty()) {
      NetAlert(h, why, NetConnectTitle());
      return true;  // the dialog stays with what was typed
    }
    // cUri is NETLOCATION's rebuilt URI. It can carry a user but never a password, because
    // PasswordInLocation is refused earlier.
    std::string text = Utf8ToCp949(where.cUri);
    // cFolder is empty when GIO gives the mount no local path.
    if (!o.cFolder.empty())
      text += SETLANG("에 연결되었습니다. 파일은 다음 폴더에 있습니다:", " is connected. Its files are in the folder:") +
              "\r\n" + kv::sys::SystemName(o.cFolder);
    else
      text += SETLANG("에 연결되었지만 마운트 서비스가 폴더로 보여 주지 않아(gvfsd-fuse, 데비안 패키지 gvfs-fuse가 "
                      "실행 중이 아님) korvex가 그 안의 파일을 열 수 없습니다.",
                      " is connected, but the mount service shows it as no folder (gvfsd-fuse of the Debian "
                      "package gvfs-fuse is not running), so korvex cannot open files there.");
    w::MessageBox(h, text, NetConnectTitle(), w::MB_OK | w::MB_ICONINFORMATION);
    // connected is set before EndDialog, so RUNDIALOG returns with it already true.
    connected = true;
    w::EndDialog(h, 1);
    return true;
  };
  kv::data::RUNDIALOG("NETCONNECT", run);
  return connected;
}

bool WNETDISCONNECTDIALOG() {
  const w::HWND active = w::GetActiveWindow();
  if (const std::string why = NetServiceProblem(); !why.empty()) {
    NetAlert(active, why, NetDisconnectTitle());
    return false;
  }
  // The list is a snapshot taken once. Its indices line up with the list box items, which are
  // added in the same order, and it is not read again after a failed disconnect.
  std::vector<TNetMount> mounts = NETMOUNTS();
  bool disconnected = false;
  auto show = [&](w::HWND h) {
    // With no selection the index falls outside the vector, so m is null and the location and
    // folder boxes are blanked.
    const w::LRESULT i = w::SendDlgItemMessage(h, 101, w::LB_GETCURSEL);
    const bool chosen = i >= 0 && i < static_cast<w::LRESULT>(mounts.size());
    const TNetMount* m = chosen ? &mounts[static_cast<size_t>(i)] : nullptr;
    w::SetDlgItemText(h, 202, m ? Utf8ToCp949(m->cUri) : std::string());
    w::SetDlgItemText(h, 203, !m ? std::string()
                              : m->cFolder.empty() ? SETLANG("(폴더로 보이지 않음)", "(not shown as a folder)")
                                                   : kv::sys::SystemName(m->cFolder));
    // Box 206 shows a note only when nothing is mounted; otherwise it is emptied.
    w::SetDlgItemText(h, 206, mounts.empty() ? SETLANG("연결된 네트워크 드라이브가 없습니다.",
                                                       "No network drive is connected.")
                                             : std::string());
  };
  kv::data::TDialogRun run;
  run.init = [&](w::HWND h) {
    w::SetWindowText(h, NetDisconnectTitle());
    w::SetDlgItemText(h, 201, SETLANG("연결된 네트워크 드라이브", "Connected network drives"));
    w::SetDlgItemText(h, 204, SETLANG("위치", "Location"));
    w::SetDlgItemText(h, 205, SETLANG("폴더", "Folder"));
    w::SetDlgItemText(h, 1, SETLANG("연결 해제", "Disconnect"));
    w::SetDlgItemText(h, 2, SETLANG("닫기", "Close"));
    for (const TNetMount& m : mounts) {
      const std::string line = Utf8ToCp949(m.cName);
      w::SendDlgItemMessage(h, 101, w::LB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(line.c_str()));
    }
    // The first drive is preselected so Disconnect works without a click. With an empty list, the
    // button is disabled instead.
    if (!mounts.empty()) w::SendDlgItemMessage(h, 101, w::LB_SETCURSEL, 0);
    w::EnableWindow(w::GetDlgItem(h, 1), !mounts.empty());
    show(h);
  };
  run.command = [&](w::HWND h, int id, int code) {
    // A selection change refreshes the location and folder boxes. It is handled here rather than
    // passed on.
    if (id == 101 && code == w::LBN_SELCHANGE) {
      show(h);
      return true;
    }
    if (code != 0 || id != 1) return false;
    // The selection is checked again because the list box may have none. The alert then asks for a
    // choice.
    const w::LRESULT i = w::SendDlgItemMessage(h, 101, w::LB_GETCURSEL);
    if (i < 0 || i >= static_cast<w::LRESULT>(mounts.size())) {
      NetAlert(h, SETLANG("연결을 끊을 드라이브를 고르십시오.", "Choose the drive to disconnect."), NetDisconnectTitle());
      return true;
    }
    const TNetMount& m = mounts[static_cast<size_t>(i)];
    TNetOutcome o;
    {
      const kv::data::TWaitCursor busy;
      o = NETUNMOUNT(m.cUri, NetAskUser(h, NetDisconnectTitle()), kNetWaitSeconds, NetWaiting());
    }
    // An empty scheme is passed because the disconnect text never names a scheme, and false picks
    // the disconnect wording. The failing URI is put before the reason.
    if (const std::string why = NetRefusal(o, "", false); !why.empty()) {
      NetAlert(h, Utf8ToCp949(m.cUri) + ": " + why, NetDisconnectTitle());
      return true;
    }
    // disconnected is set before EndDialog, so the caller learns that a drive went away.
    disconnected = true;
    w::EndDialog(h, 1);
    return true;
  };
  kv::data::RUNDIALOG("NETDISCONNECT", run);
  return disconnected;
}

}  // namespace kv::shell
