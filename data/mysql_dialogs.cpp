// The MySQL import and export dialogs over the transfers of data/mysql_transfer.h: the connection texts,
// the table choice, the file choice, the question before a table is replaced, and the boxes that tell the end.
#include "data/mysql_dialogs.h"

#include <filesystem>

#include "common/globals.h"
#include "common/lang.h"
#include "data/dbwindow.h"
#include "data/small_dialogs.h"
#include "platform/sys/cp949.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/strings.h"

namespace kv::data {

namespace x = kv::xbase;
namespace w = kv::win;
using kv::common::SETLANG;

namespace {

void ShowOutcome(const TMySqlOutcome& o) {
  if (!o.cText.empty()) w::MessageBox(0, o.cText, o.cTitle, w::MB_OK | w::MB_ICONSTOP);
}

// The connect step both dialogs share: the four texts read into l (the server as host or host:port); a
// beep when the server or the database is missing; the message when the port or the connect fails.
// Answers the connected cursor or nothing. What was typed, but the password, is kept for the next dialog.
std::shared_ptr<TKvMySQL> ConnectFromDialog(w::HWND h, TMySqlLogin& l) {
  const std::string cTyped = w::GetDlgItemText(h, 101);
  l.cDatabase = w::GetDlgItemText(h, 102);
  l.cUser = w::GetDlgItemText(h, 103);
  l.cPassword = w::GetDlgItemText(h, 104);
  TMySqlLogin& last = KV_MYSQLLASTLOGIN();
  last.cServer = x::ALLTRIM(cTyped), last.cDatabase = x::ALLTRIM(l.cDatabase), last.cUser = x::ALLTRIM(l.cUser);
  if (x::ALLTRIM(cTyped).empty() || x::ALLTRIM(l.cDatabase).empty()) {
    w::MessageBeep(0);
    return nullptr;
  }
  if (!KV_MYSQLSERVER(cTyped, &l.cServer, &l.nPort)) {
    w::MessageBox(h, SETLANG("포트는 1에서 65535 사이의 숫자여야 합니다: ", "The port must be a number from 1 to 65535: ") + x::ALLTRIM(cTyped),
                  KV_MYSQLCONNECTTITLE, w::MB_OK | w::MB_ICONSTOP);
    return nullptr;
  }
  TMySqlOutcome out;
  auto c = KV_MYSQLCONNECT(l, &out);
  if (!c) ShowOutcome(out);
  return c;
}

// The fields the dialog starts with: what was typed last into either dialog.
void FillFromLast(w::HWND h) {
  const TMySqlLogin& last = KV_MYSQLLASTLOGIN();
  w::SetDlgItemText(h, 101, last.cServer);
  w::SetDlgItemText(h, 102, last.cDatabase);
  w::SetDlgItemText(h, 103, last.cUser);
}

void Told(const std::string& cText) { w::MessageBox(0, cText, "MySQL", w::MB_OK | w::MB_ICONINFORMATION); }

}  // namespace

TMySqlLogin& KV_MYSQLLASTLOGIN() {
  static TMySqlLogin last;
  return last;
}

// --- the import dialogs ------------------------------------------------------------------------------------

std::unique_ptr<TMySQLImport> TMySQLImport::New(const TOpenTable& bOpen) {
  auto o = std::make_unique<TMySQLImport>();
  TDialogRun run;
  run.init = [&](w::HWND h) {
    APPLYDIALOGFONT(h);
    FillFromLast(h);
  };
  run.command = [&](w::HWND h, int id, int code) {
    if (code != 0) return false;
    if (id == 201) {
      o->Connect(h);
      return true;
    }
    if (id == 202 || id == 2) {
      w::EndDialog(h, 2);
      return true;
    }
    return false;
  };
  RUNDIALOG("D_MYSQL", run);
  if (!o->aTables.empty()) o->ShowTables();
  if (!o->cImported.empty()) {
    w::MSG m;  // the choice dialog is gone from the screen before the window opens
    while (w::PeekMessage(m, 0, 0, 0, w::PM_REMOVE)) {
      w::TranslateMessage(m);
      w::DispatchMessage(m);
    }
    o->oOpened = bOpen ? bOpen(o->cImported) : DBFOPEN(o->cImported);
  }
  return o;
}

bool TMySQLImport::Connect(w::HWND hDlg) {
  TMySqlLogin l;
  oKvMySql = ConnectFromDialog(hDlg, l);
  cServer = l.cServer, cDatabase = l.cDatabase, cUser = l.cUser, cPassword = l.cPassword;
  if (!oKvMySql) return false;
  if (!GetTables()) {
    w::MessageBox(0, "Your selected database does not include any tables", "No Tables", w::MB_OK | w::MB_ICONSTOP);
    oKvMySql->Close();
    return false;
  }
  w::EndDialog(hDlg, 1);  // the table choice follows once this dialog is gone
  return true;
}

bool TMySQLImport::GetTables() {
  aTables = oKvMySql->GetTables();
  return !aTables.empty();
}

void TMySQLImport::ShowTables() {
  TDialogRun run;
  run.init = [&](w::HWND h) {
    APPLYDIALOGFONT(h);
    const w::HWND hList = w::GetDlgItem(h, 301);
    for (const auto& t : aTables) w::SendMessage(hList, w::LB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(t.c_str()));
    w::SendMessage(hList, w::LB_SETCURSEL, 0, 0);
  };
  run.command = [&](w::HWND h, int id, int code) {
    if (id == 201 || (id == 301 && code == w::LBN_DBLCLK)) {
      const auto n = w::SendMessage(w::GetDlgItem(h, 301), w::LB_GETCURSEL, 0, 0);
      if (n >= 0 && static_cast<size_t>(n) < aTables.size() && Import(h, aTables[static_cast<size_t>(n)])) w::EndDialog(h, 1);
      return true;
    }
    if (code == 0 && (id == 202 || id == 2)) {
      w::EndDialog(h, 2);
      return true;
    }
    return false;
  };
  RUNDIALOG("D_MYSQL_SELECT_TABLE", run);
  if (oKvMySql) oKvMySql->Close();
}

bool TMySQLImport::Import(w::HWND hDlg, const std::string& cTable) {
  w::OpenFileName ofn;
  ofn.owner = hDlg;
  ofn.filters = {{"Database file (*.dbf) ", "*.dbf"}};
  ofn.title = "Select File";
  if (!w::GetSaveFileName(ofn)) return false;
  // The extension is added before the question, so that the file asked about is the file written.
  const std::string cFile = KV_MYSQLIMPORTFILE(ofn.file);
  if (cFile.empty()) return false;
  if (std::filesystem::exists(kv::sys::Cp949ToUtf8(cFile)) &&
      w::MessageBox(hDlg, kv::common::CP949TEXT("이미 존재하는 파일입니다. 덮어 씌우겠습니까?"), "", w::MB_YESNO | w::MB_DEFBUTTON2 | w::MB_ICONQUESTION) !=
          w::IDYES)
    return false;
  const TMySqlOutcome o = KV_MYSQLIMPORT(*oKvMySql, cTable, cFile);
  if (o.nStatus != TMySqlOutcome::kDone) {
    ShowOutcome(o);
    return false;
  }
  if (o.cText.empty()) Told(KV_MYSQLIMPORTED(o.nRows, cTable, cFile));
  else w::MessageBox(0, KV_MYSQLIMPORTED(o.nRows, cTable, cFile) + "\r\n" + o.cText, "MySQL", w::MB_OK | w::MB_ICONEXCLAMATION);
  cImported = cFile;
  return true;
}

// --- the export dialog -------------------------------------------------------------------------------------

std::unique_ptr<TMySQLExport> TMySQLExport::New(const std::shared_ptr<TDBFOpen>& oWindow) {
  auto o = std::make_unique<TMySQLExport>();
  o->oBrw = oWindow;
  TDialogRun run;
  run.init = [&](w::HWND h) {
    APPLYDIALOGFONT(h);
    FillFromLast(h);
  };
  run.command = [&](w::HWND h, int id, int code) {
    if (code != 0) return false;
    if (id == 201) {
      if (o->Connect(h)) {
        // The end is told: how many records went to which table on which server.
        Told(KV_MYSQLEXPORTED(o->nExported, o->cStoredAs, x::ALLTRIM(w::GetDlgItemText(h, 101))));
        w::EndDialog(h, 1);
      }
      return true;
    }
    if (id == 202 || id == 2) {
      w::EndDialog(h, 2);
      return true;
    }
    return false;
  };
  RUNDIALOG("D_MYSQL_export", run);
  if (oWindow) oWindow->Refresh();
  return o;
}

bool TMySQLExport::Connect(w::HWND hDlg) {
  x::TWorkArea* wa = oBrw ? x::WorkAreas().ByAlias(oBrw->cAlias) : nullptr;
  cTable = w::GetDlgItemText(hDlg, 105);
  if (!wa || x::ALLTRIM(cTable).empty()) return false;
  TMySqlLogin l;
  oKvMySql = ConnectFromDialog(hDlg, l);
  cServer = l.cServer, cDatabase = l.cDatabase, cUser = l.cUser, cPassword = l.cPassword;
  if (!oKvMySql) return false;
  TMySqlOutcome out;
  const w::HCURSOR hOld = w::SetCursor(w::LoadCursor(w::HINSTANCE{}, w::IDC_WAIT));
  out = KV_MYSQLEXPORT(*oKvMySql, *wa, cTable, [this] { return AskThree(); });
  w::SetCursor(hOld);
  oKvMySql->Close();
  nExported = out.nRows;
  cStoredAs = out.cTable;
  if (out.nStatus == TMySqlOutcome::kKept) return false;
  if (out.nStatus == TMySqlOutcome::kFailed) {
    ShowOutcome(out);
    return false;
  }
  if (!out.cText.empty()) w::MessageBox(0, out.cText, out.cTitle, w::MB_OK | w::MB_ICONINFORMATION);
  return true;
}

int TMySQLExport::AskThree() {
  TDialogRun run;
  run.init = [](w::HWND h) { APPLYDIALOGFONT(h); };
  run.command = [](w::HWND h, int id, int code) {
    if (code != 0) return false;
    if (id == 102) w::EndDialog(h, 1);
    else if (id == 103 || id == 2) w::EndDialog(h, 3);
    else return false;
    return true;
  };
  return RUNDIALOG("d_already_exist_table", run) == 1 ? 1 : 3;
}

}  // namespace kv::data
