// Save As and Import dialogs (see transfer_dialogs.h).
#include "data/transfer/dialogs/transfer_dialogs.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "data/shared_use.h"
#include "data/window_helpers.h"
#include "data/transfer/export.h"
#include "data/transfer/import.h"
#include "data/transfer/import_reason.h"
#include "platform/ole/oleauto.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/sys/restrict_alarm.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_file.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/strings.h"
#include "results/res_dialog.h"
#include "results/txt2txt.h"

namespace kv::data {

namespace win = kv::win;
namespace xb = kv::xbase;
using kv::results::TResDialog;
using kv::common::SETLANG;

namespace {

std::string Trim(const std::string& s) { return xb::ALLTRIM(s); }

// The canonical absolute path of a file, with relative parts and links resolved; it is empty when
// realpath fails, as it does for a file that does not exist. Callers compare two of these to learn
// whether two names reach the same file.
std::string RealPath(const std::string& f) {
  char buf[PATH_MAX];
  const char* p = ::realpath(kv::sys::NativeName(f).c_str(), buf);
  return p ? std::string(p) : std::string();
}

// The English texts of OK and Cancel, and the caption, on every dialog here.
void Texts(TResDialog& d, const std::string& cCaption) {
  d.aTexts = {{0, cCaption}};
  // The buttons are retitled only in English; in any other language OK and Cancel keep the texts
  // the dialog was made with, while the caption is always set.
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) {
    d.aTexts.push_back({1, "OK"});
    d.aTexts.push_back({2, "Cancel"});
  }
}

void Alert(const std::string& cText, const std::string& cTitle) {
  win::MessageBox(0, cText, cTitle, win::MB_OK | win::MB_ICONEXCLAMATION);
}

// The meter of a dialog (a progress bar item) over nTotal steps.
std::function<void(int64_t)> Meter(TResDialog& d, int nId, int64_t nTotal) {
  // The returned function holds the dialog by reference, so it may be called only while that
  // dialog is alive, that is, from inside the export the dialog runs.
  return [&d, nId, nTotal](int64_t n) {
    win::HWND m = d.Item(nId);
    if (!m) return;
    // The range is set again on each step, with nTotal raised to at least 1 so an empty table
    // (LastRec 0) still gives the bar a range.
    win::SendMessage(m, win::PBM_SETRANGE32, 0, static_cast<win::LPARAM>(std::max<int64_t>(nTotal, 1)));
    win::SendMessage(m, win::PBM_SETPOS, static_cast<win::WPARAM>(n));
  };
}

// An alias with no work area gives 0 and so null; every entry point below returns at once on null.
xb::TWorkArea* AreaOf(TDBFOpen& o) {
  auto& areas = xb::WorkAreas();
  const int n = areas.AreaOf(o.cAlias);
  return n ? areas.Area(n) : nullptr;
}

// For "dir/sales.dbf" with ".csv": the base name is "sales.dbf", its dot is at 5, so 4 characters
// are cut and "dir/sales.csv" results. The dot is looked for only in the base name, so
// "old.d/file" becomes "old.d/file.csv".
std::string ReplaceExt(const std::string& cFile, const std::string& cExt) {
  const std::string base = kv::sys::BaseName(cFile);
  const size_t dot = base.rfind('.');
  return (dot == std::string::npos ? cFile : cFile.substr(0, cFile.size() - (base.size() - dot))) + cExt;
}

// A failed export says why; a finished one says how many records went to which file.
bool Report(const TExportResult& r, const std::string& cFile) {
  if (!r.ok) {
    Alert(r.cMessage, r.cCaption);
    return false;
  }
  // A finished export with a notice still counts as success; the notice goes on the next line of
  // the same box and turns its icon into an exclamation mark.
  const std::string notice = EXPORTNOTICE(r);
  win::MessageBox(0, EXPORTWRITTEN(r.nRecords, cFile) + (notice.empty() ? "" : "\r\n" + notice),
                  SETLANG("파일 변환", "Export Output File"),
                  win::MB_OK | (notice.empty() ? win::MB_ICONINFORMATION : win::MB_ICONEXCLAMATION));
  return true;
}

// Runs bWork on a new spreadsheet server; without one, "Excel was not properly installed."; a failure
// inside shows the server's own text (the table and any file already written stay as they are).
void WithSpreadsheet(const std::function<void(kv::ole::TOleAuto&)>& bWork) {
  kv::ole::TOleAuto xl;
  // Two separate tries keep the two failures apart: no server gives the installation message,
  // while an error raised in bWork shows the server's own description.
  try {
    xl = kv::ole::CREATEOBJECT("Excel.Application");
  } catch (const xb::KvError&) {
    Alert(SETLANG("Excel 설치가 올바르지 않습니다.", "Excel was not properly installed."), "Excel");
    return;
  }
  try {
    bWork(xl);
  } catch (const xb::KvError& e) {
    Alert(e.description, "Excel");
  }
}

// Shows a workbook in the spreadsheet server: opened and made visible.
void ShowInSpreadsheet(const std::string& cFile) {
  WithSpreadsheet([&](kv::ole::TOleAuto& xl) {
    // The workbook is opened before the application is made visible, so the user sees it with the
    // file already loaded.
    xl.O("Workbooks").Invoke("Open", {cFile});
    xl.Put("Visible", xb::Value::Logical(true));
  });
}

// Why a new table cannot be written under cTarget (its folder missing or closed to writing), in the
// interface's language; empty when it can.
std::string TargetProblem(const std::string& cTarget) {
  const std::string folder = kv::sys::FolderOf(cTarget);
  // A bare name with no folder part reports no problem; only a named folder is checked.
  if (folder.empty()) return {};
  std::error_code ec;
  if (!std::filesystem::is_directory(kv::sys::NativeName(folder), ec))
    return SETLANG("폴더가 없습니다: ", "The folder does not exist: ") + folder;
  // The folder must exist and be writable by this process; a target file that already exists is
  // not looked at here.
  if (::access(kv::sys::NativeName(folder).c_str(), W_OK) != 0)
    return SETLANG("이 폴더에는 파일을 만들 수 없습니다: ", "No file can be written in the folder ") + folder;
  return {};
}

// A failed import's message with what went wrong: a failed conversion's own text in English, in Korean its
// Korean headline, followed by the reason the conversion gave (the line, cell or part it names) in the
// interface's language; the other failures' texts say it already.
std::string ImportFailure(const TImportResult& r) {
  // Only the two conversion failures are rebuilt; any other message is answered unchanged. In
  // English the conversion's own text is used, so the empty English halves of the SETLANG calls
  // are never shown.
  const bool text = r.cMessage == TEXTIMPORTERROR();
  if (!text && r.cMessage != EXCELIMPORTERROR()) return r.cMessage;
  std::string out = kv::common::NOW_LANG == kv::common::kLangEnglish ? r.cMessage
                    : text ? SETLANG("파일을 변환하는 중에 오류가 생겼습니다.\r\n원래의 가져올 파일을 확인하십시오.", "")
                           : SETLANG("Excel 파일을 변환하는 중에 오류가 생겼습니다.\r\n원래의 Excel 파일과 만들어진 데이터베이스 파일을 확인하십시오.", "");
  // For example, a Korean interface with a text conversion failure gives the Korean headline, a
  // blank line, then "원인: " and the reason IMPORTREASON gives for cDetail.
  if (!r.cDetail.empty()) out += "\r\n\r\n" + SETLANG("원인: ", "Reason: ") + IMPORTREASON(r.cDetail);
  return out;
}
// Its title, in the interface's language too.
std::string ImportCaption(const TImportResult& r) {
  // Only these two English captions are translated; any other caption is shown as given.
  if (r.cCaption == "Excel Import Problem") return SETLANG("Excel 가져오기 문제", "Excel Import Problem");
  if (r.cCaption == "File Import Problem") return SETLANG("파일 가져오기 문제", "File Import Problem");
  return r.cCaption;
}

}  // namespace

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
bool CHECKALL(std::string& cFile, const std::string& cExt, bool lNoAsk) {
  // Blanks around the typed name are cut before any test, so a name of spaces alone counts as
  // empty.
  std::string name = Trim(cFile);
  if (name.empty()) {
    Alert(SETLANG("파일명을 입력하십시오.", "Please enter a File Name!"), SETLANG("확인", "Confirm"));
    return false;
  }
  // The extension is added only when the base name has no dot, and in upper case: "out" with "dbf"
  // becomes "out.DBF", while "out.txt" is kept.
  if (kv::sys::BaseName(name).find('.') == std::string::npos) name += "." + xb::UPPER(cExt);
  // The name keeps the case the user gave it: file names differ by case here.
  if (name.find('/') == std::string::npos) name = kv::common::NOW_DRIVE + name;
  // A table's name means the table of that name in any case, as the runtime opens and writes tables: one
  // that differs only by case is the file that would be replaced.
  if (xb::UPPER(cExt) == "DBF")
    if (const std::string found = xb::FindFileAnyCase(name); !found.empty()) name = found;
  // The caller's name is completed here even when the checks below refuse it.
  cFile = name;
  // A file that does not exist needs no in-use test and no overwrite question.
  if (!kv::sys::FileExists(kv::sys::NativeName(name))) return true;
  const std::string real = RealPath(name);
  auto& areas = xb::WorkAreas();
  // Every work area from 1 to kMaxAreas is compared by real path, so a table open under another
  // spelling or through a link is still refused.
  for (int i = 1; i <= xb::TWorkAreas::kMaxAreas; ++i) {
    xb::TWorkArea* a = areas.Area(i);
    if (a && a->Used() && RealPath(a->FileName()) == real) {
      Alert(name + SETLANG(" 사용 중입니다.", " already in use!"), SETLANG("확인", "Confirm"));
      return false;
    }
  }
  // lNoAsk lets an existing file be replaced without a question, though a file in use is still
  // refused.
  if (lNoAsk) return true;
  // No is the default button, so Enter declines the overwrite.
  return win::MessageBox(0, name + SETLANG(" 이미 존재합니다.", " already exists!") + "\r\n" + SETLANG("겹쳐 쓰시겠습니까?", "Overwrite?"),
                         SETLANG("파일 변환", "Export Output File"), win::MB_YESNO | win::MB_DEFBUTTON2 | win::MB_ICONQUESTION) == win::IDYES;
}
KV_RESTRICT_ALARM_ON

bool NOTSAMEDBF(const std::string& cTarget, const std::string& cSource) {
  std::string t = Trim(cTarget);
  // An empty target is not judged here; the checks that follow report it.
  if (t.empty()) return true;
  // ".DBF" is looked for anywhere in the upper-cased name, so "a.dbf.bak" gets no extension added.
  if (xb::UPPER(t).find(".DBF") == std::string::npos) t += ".DBF";
  if (t.find('/') == std::string::npos) t = kv::common::NOW_DRIVE + t;
  const std::string a = RealPath(t), b = RealPath(cSource);
  // A target that does not exist yet resolves to "" and so never matches the source.
  if (!a.empty() && a == b) {
    Alert(SETLANG("현재 사용중인 데이터베이스 파일입니다.", "Output file can not overwrite the current database!"),
          SETLANG("파일 변환", "Export Output File"));
    return false;
  }
  return true;
}

std::string GETDIRFILE(const std::string& cFolder, const std::string& cExtIn) {
  // Any extension other than dbf, csv, txt, prn and sdf takes the HTML mask and title.
  const std::string ext = xb::LOWER(cExtIn);
  const std::string files = SETLANG("파일", "Files"), all = SETLANG("모든 파일", "All Files") + "(*.*) |*.*";
  std::string mask, title = SETLANG("Text 파일로 저장", "Export Text File");
  if (ext == "dbf") {
    mask = SETLANG("DBF 파일", "Database Files") + " (*.dbf) |*.dbf";
    title = SETLANG("다른 이름으로 저장", "Save As Other Name");
  } else if (ext == "csv") {
    mask = "CSV " + files + "(*.csv) |*.csv|" + all;
  } else if (ext == "txt" || ext == "prn") {
    mask = "Text " + files + "(*." + ext + ") |*." + ext + "|" + all;
  } else if (ext == "sdf") {
    mask = "SDF " + files + " (*.sdf) |*.sdf|Text " + files + " (*.txt) |*.txt|" + all;
  } else {
    mask = SETLANG("HTML 파일", "HTML File") + " (*.htm) |*.html";
    title = SETLANG("HTML 파일로 저장", "Save As HTML");
  }
  std::string c = kv::results::CGETFILE(mask, title, cFolder, true);
  // A cancelled choice or a name with a wildcard gives "".
  if (c.empty() || c.find_first_of("*?") != std::string::npos) return {};
  // An extension is added only when the base name has none: "page" with "html" becomes "page.htm",
  // and "report" with "csv" becomes "report.csv".
  if (kv::sys::BaseName(c).find('.') == std::string::npos) c += "." + (ext == "html" ? std::string("htm") : ext);
  // A name ISVALIDNAME refuses also gives "".
  if (!ISVALIDNAME(c, false)) return {};
  return c;
}

namespace {

// The "Dbf2Dbf" dialog both the DBF copy and the HTML table use: 110 the table (read-only), 120 the
// target (preset), 121 the save dialog for cExt; OK hands the target to bAccept, which checks and writes
// and answers whether the dialog may close.
void SaveAsDialog(xb::TWorkArea& area, const std::string& cCaption, const std::string& cPreset, const std::string& cExt,
                  const std::function<bool(TResDialog&, std::string&)>& bAccept) {
  auto d = TResDialog::Make("Dbf2Dbf");
  Texts(*d, cCaption);
  d->bFill = [&](TResDialog& dlg) {
    dlg.SetText(110, area.FileName());
    dlg.SetText(120, cPreset);
  };
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    // Notifications (a non-zero code) are left to the dialog's default handling.
    if (code != 0) return false;
    if (id == 121) {
      const std::string c = GETDIRFILE(kv::common::NOW_DRIVE, cExt);
      if (!c.empty()) dlg.SetText(120, c);
      return true;
    }
    // Every other command, Cancel included, is left to the dialog's default handling.
    if (id != 1) return false;
    std::string target = dlg.Text(120);
    // bAccept may rewrite the target (CHECKALL completes it); when it answers false the dialog
    // stays open for another name.
    if (bAccept(dlg, target)) dlg.End(1);
    return true;
  };
  d->Run();
}

}  // namespace

std::string DBF2DBF(TDBFOpen& oSelf) {
  xb::TWorkArea* area = AreaOf(oSelf);
  if (!area) return {};
  std::string done;
  SaveAsDialog(*area, SETLANG("DBF File 저장", "Save as DBF"), {}, "dbf", [&](TResDialog& dlg, std::string& target) {
    // The first sameness test works on the name as typed. The second runs after CHECKALL has added
    // the folder and extension and taken the case of an existing file.
    if (!NOTSAMEDBF(target, area->FileName()) || !ISVALIDNAME(Trim(target), false)) return false;
    if (!CHECKALL(target, "DBF") || !NOTSAMEDBF(target, area->FileName())) return false;
    // done is set only when the export succeeded; the dialog closes either way, after a failed
    // export's alert.
    if (Report(COPY2DBF(*area, target, Meter(dlg, 10, area->LastRec())), target)) done = target;
    return true;
  });
  return done;
}

void DBF2TXT(TDBFOpen& oSelf) {
  xb::TWorkArea* area = AreaOf(oSelf);
  if (!area) return;
  // The radio buttons 101 to 104 map in order to these extensions through kind(dlg) - 1.
  static const char* kExt[] = {"csv", "txt", "prn", "sdf"};
  auto d = TResDialog::Make("Dbf2Txt");
  Texts(*d, SETLANG("텍스트 파일로 저장", "Export Text"));
  auto kind = [](TResDialog& dlg) {
    for (int k = 1; k <= 4; ++k)
      if (dlg.Checked(100 + k)) return k;
    // With no radio button checked, the first kind (CSV) is taken.
    return 1;
  };
  d->bFill = [&](TResDialog& dlg) {
    dlg.Check(101, true);
    dlg.SetText(110, ReplaceExt(area->FileName(), ".csv"));
  };
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (code != 0) return false;
    if (id >= 101 && id <= 104) {
      // The name follows the kind chosen.
      const std::string cur = Trim(dlg.Text(110));
      // Choosing a kind changes only the extension: "data/x.csv" with the third button becomes
      // "data/x.prn". Answering false lets the button's own handling go on.
      if (!cur.empty()) dlg.SetText(110, ReplaceExt(cur, std::string(".") + kExt[id - 101]));
      return false;
    }
    if (id == 112) {
      const std::string c = GETDIRFILE(kv::common::NOW_DRIVE, kExt[kind(dlg) - 1]);
      if (!c.empty()) dlg.SetText(110, c);
      return true;
    }
    if (id != 1) return false;
    std::string target = dlg.Text(110);
    const int k = kind(dlg);
    // A name that is refused keeps the dialog open.
    if (!CHECKALL(target, kExt[k - 1]) || !ISVALIDNAME(target, false)) return true;
    // The export is told the kind k and a meter on item 111; a success beeps after its report.
    if (Report(COPYTXT(*area, target, k, Meter(dlg, 111, area->LastRec())), target)) win::MessageBeep(0);
    // The dialog closes after any export attempt, failed or not.
    dlg.End(1);
    return true;
  };
  d->Run();
}

void DBF2HTML(TDBFOpen& oSelf) {
  xb::TWorkArea* area = AreaOf(oSelf);
  if (!area) return;
  // The preset extension is upper case; CHECKALL below also adds ".HTM" in upper case to a name
  // without a dot.
  SaveAsDialog(*area, SETLANG("HTML 파일로 저장", "Save as HTML"), ReplaceExt(area->FileName(), ".HTM"), "html",
               [&](TResDialog&, std::string& target) {
                 if (!ISVALIDNAME(Trim(target), false) || !CHECKALL(target, "htm")) return false;
                 // The report's answer is not used: the dialog closes after any attempt.
                 Report(KV_DBF2HTML(*area, target, "Database Table"), target);
                 return true;
               });
  // The window is refreshed after the dialog closes, whatever was chosen.
  oSelf.Refresh();
}

void DBF2XLS(TDBFOpen& oSelf) {
  xb::TWorkArea* area = AreaOf(oSelf);
  if (!area) return;
  auto d = TResDialog::Make("Dbf2Xls");
  Texts(*d, SETLANG("Excel File 저장", "Save as Excel"));
  std::string written;
  d->bFill = [&](TResDialog& dlg) {
    dlg.SetText(110, area->FileName());
    dlg.SetText(120, ReplaceExt(area->FileName(), ".xls"));
  };
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (code != 0) return false;
    if (id == 121) {
      // Both the .xls and the .xlsx masks are offered for the target.
      const std::string c = kv::results::CGETFILE("Excel File (*.xls) |*.xls|Excel File (*.xlsx) |*.xlsx",
                                                  SETLANG("데이터베이스 선택", "Select a DBF"), kv::common::NOW_DRIVE, true);
      if (!c.empty() && c.find_first_of("*?") == std::string::npos) dlg.SetText(120, c);
      return true;
    }
    if (id != 1) return false;
    std::string target = Trim(dlg.Text(120));
    // An empty target does nothing and leaves the dialog open.
    if (target.empty()) return true;
    if (!ISVALIDNAME(target, false) || !CHECKALL(target, "xls")) return true;
    // written is set only on success, so a failed export opens no spreadsheet.
    if (Report(DBF2SHEET(*area, target), target)) written = target;
    dlg.End(1);
    return true;
  };
  d->Run();
  // The file is written before the spreadsheet is tried: without one it stays, unshown.
  if (!written.empty()) ShowInSpreadsheet(written);
}

std::string IMPORTTXT(const std::string& cFile, int nFirstLine) {
  // The table is made next to the source, with the source's extension replaced: "d/sales.txt"
  // gives "d/sales.DBF".
  std::string target = ReplaceExt(cFile, ".DBF");
  // As for CHECKALL: the table of that name in any case is the one the import would replace.
  if (const std::string found = xb::FindFileAnyCase(target); !found.empty()) target = found;
  // An existing table is refused when any work area has it open; otherwise the user must confirm,
  // with No as the default.
  if (kv::sys::FileExists(kv::sys::NativeName(target))) {
    const std::string real = RealPath(target);
    auto& areas = xb::WorkAreas();
    for (int i = 1; i <= xb::TWorkAreas::kMaxAreas; ++i) {
      xb::TWorkArea* a = areas.Area(i);
      if (a && a->Used() && RealPath(a->FileName()) == real) {
        Alert("Database File is already in use!", SETLANG("확인", "Confirm"));
        return {};
      }
    }
    if (win::MessageBox(0, SETLANG("동일한 파일명이 존재합니다. 겹쳐쓰시겠습니까?", "That File already exists - Overwrite it?"),
                        SETLANG("확인", "Confirm"), win::MB_YESNO | win::MB_DEFBUTTON2 | win::MB_ICONQUESTION) != win::IDYES)
      return {};
  }
  // The wait cursor lives only inside the lambda, so it is gone before any alert below appears.
  const TImportResult r = [&] {
    TWaitCursor wait;
    return CSV2DBF(cFile, target, nFirstLine);
  }();
  if (!r.ok) {
    // A failure shows two boxes, the reason first and then the general open error.
    Alert(ImportFailure(r), ImportCaption(r));
    Alert("File Open error occurred!", "File Import");
    return {};
  }
  if (!r.cNotice.empty()) Alert(r.cNotice, "File Import");
  return target;
}

std::string TEXT2DBF(const std::string& cStartFolder) {
  std::string opened;
  auto d = TResDialog::Make("Txt2Dbf");
  Texts(*d, "Import Text File");
  d->bFill = [&](TResDialog& dlg) {
    // The dialog opens with buttons 101 and 103 checked.
    dlg.Check(101, true);
    dlg.Check(103, true);
  };
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (code != 0) return false;
    if (id == 112) {
      const std::string all = SETLANG("모든 파일", "All  Files") + "(*.*) |*.*";
      // With 101 checked the CSV mask comes first; otherwise only the text and all-files masks are
      // offered.
      const std::string mask = dlg.Checked(101) ? "CSV Files (*.csv)    |*.csv|Text Files (*.txt)    |*.txt|" + all
                                                : "Text Files (*.txt)    |*.txt|" + all;
      const std::string c = kv::results::CGETFILE(mask, "Import CSV File",
                                                  cStartFolder.empty() ? kv::common::NOW_DRIVE : cStartFolder, false);
      if (!c.empty()) dlg.SetText(110, c);
      return true;
    }
    if (id != 1) return false;
    const std::string file = Trim(dlg.Text(110));
    // A folder is caught before the existence test, so it gets its own message rather than "does
    // not exist".
    if (!file.empty() && kv::sys::IsDirectory(kv::sys::NativeName(file))) {
      Alert(kv::common::FOLDERNOTFILE(file, false), "File Import");
      return true;
    }
    if (file.empty() || !kv::sys::FileExists(kv::sys::NativeName(file))) {
      Alert(SETLANG("파일을 열 수 없습니다.", "Import file does not exist!"), "File Import");
      return true;
    }
    // nFirstLine is 2 when button 104 is checked, else 1. The dialog closes after any import;
    // opened stays "" when it failed.
    opened = IMPORTTXT(file, dlg.Checked(104) ? 2 : 1);
    dlg.End(1);
    return true;
  };
  d->Run();
  return opened;
}

std::string OPENWORKBOOK(const std::string& cWorkbook, const std::string& cTarget) {
  std::string target = cTarget;
  // CHECKALL completes the target and may ask about an overwrite; a refusal gives "" before the
  // workbook is read.
  if (!CHECKALL(target, "DBF")) return {};
  const TImportResult r = EXCEL2DBF(cWorkbook, target);
  if (!r.ok) {
    Alert(ImportFailure(r), ImportCaption(r));
    return {};
  }
  if (!r.cNotice.empty()) Alert(r.cNotice, "Excel");
  return target;
}

std::string XLS2DBF() {
  std::string opened;
  auto d = TResDialog::Make("Xls2Dbf");
  Texts(*d, SETLANG("Excel 파일 가져오기", "Import Excel File"));
  d->bFill = [&](TResDialog& dlg) { dlg.Check(122, true); };
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    // When the workbook field loses focus, the target follows it: "book.xlsx" becomes "book.dbf".
    // This notification is handled before the code test below, which would drop it.
    if (id == 110 && code == win::EN_KILLFOCUS) {
      const std::string book = Trim(dlg.Text(110));
      if (!book.empty()) dlg.SetText(120, ReplaceExt(book, ".dbf"));
      return true;
    }
    if (code != 0) return false;
    if (id == 111) {
      const std::string c = kv::results::CGETFILE("Excel File (*.xls) |*.xl*|" + SETLANG("모든 파일", "All files") + " (*.*) |*.*",
                                                  SETLANG("Database 선택", "Select a DBF"), kv::common::NOW_DRIVE, false);
      if (!c.empty()) {
        dlg.SetText(110, c);
        dlg.SetText(120, ReplaceExt(c, ".dbf"));
      }
      return true;
    }
    if (id == 121) {
      const std::string c = kv::results::CGETFILE("Database File (*.dbf) |*.dbf", SETLANG("Database 선택", "Select a DBF"),
                                                  kv::common::NOW_DRIVE, true);
      if (!c.empty()) dlg.SetText(120, c);
      return true;
    }
    if (id != 1) return false;
    std::string target = Trim(dlg.Text(120));
    // lNoAsk is true here, so an existing table not in use is replaced without a question.
    if (!ISVALIDNAME(target, false) || !CHECKALL(target, "dbf", true)) return true;
    // A failure says what went wrong and leaves the dialog open for another try.
    if (const std::string why = TargetProblem(target); !why.empty()) {
      Alert(why, SETLANG("Excel 가져오기", "Excel Import Problem"));
      return true;
    }
    const TImportResult r = [&] {
      TWaitCursor wait;
      // The third argument is 2 when button 123 is checked, else 1.
      return EXCEL2DBF(Trim(dlg.Text(110)), target, dlg.Checked(123) ? 2 : 1);
    }();
    // A failed import keeps the dialog open, so the user can change a name and try again.
    if (!r.ok) {
      Alert(ImportFailure(r), ImportCaption(r));
      return true;
    }
    opened = target;
    if (!r.cNotice.empty()) Alert(r.cNotice, "Excel");
    dlg.End(1);
    return true;
  };
  d->Run();
  return opened;
}

void SUMM2WKS(const TSummary& s) {
  WithSpreadsheet([&](kv::ole::TOleAuto& xl) {
    xl.O("Workbooks").Invoke("Add");
    kv::ole::TOleAuto sheet = xl.O("ActiveSheet");
    sheet.O("Cells").O("Font").Put("Name", "Arial");
    sheet.O("Cells").O("Font").Put("Size", 12);
    sheet.O("Range", {"A1"}).Put("Value", s.cTitle);
    sheet.O("Range", {"A1"}).O("Font").Put("Size", 16);
    // The column titles fill row 3 from column B; the row titles fill column A from row 4.
    for (size_t i = 0; i < s.aCols.size(); ++i) sheet.O("Cells", {3, static_cast<int>(i) + 2}).Put("Value", s.aCols[i]);
    for (size_t j = 0; j < s.aRows.size(); ++j) sheet.O("Cells", {static_cast<int>(j) + 4, 1}).Put("Value", s.aRows[j]);
    // The values are indexed column first: aValues[i][j] goes to row j + 4, column i + 2, so
    // aValues[0][0] lands in B4 under the first column title.
    for (size_t i = 0; i < s.aValues.size(); ++i) {
      for (size_t j = 0; j < s.aValues[i].size(); ++j) {
        const xb::Value& v = s.aValues[i][j];
        // A NaN number counts as no number, so it is left blank like any value that is neither
        // numeric nor character.
        const bool number = v.IsNum() && !std::isnan(v.Num());
        if (!number && !v.IsChar()) continue;  // blank stays blank
        kv::ole::TOleAuto cell = sheet.O("Cells", {static_cast<int>(j) + 4, static_cast<int>(i) + 2});
        if (!number) {
          cell.Put("Value", v.Str());
          continue;
        }
        cell.Put("Value", v.Num());
        // Thousands grouped, two decimals.
        cell.Put("NumberFormat", "#,##0.00");
      }
    }
    // A3, the corner above the row titles and left of the column titles, is selected before the
    // workbook is saved.
    sheet.O("Range", {"A3"}).Invoke("Select");
    // An unsaved workbook has no file for a viewer: it is saved as a scratch copy in the program folder.
    xl.O("ActiveWorkbook").Invoke("SaveAs", {kv::sys::JoinPath(kv::common::DIRPRG(), "_tmp_summary.xlsx")});
    xl.Put("Visible", xb::Value::Logical(true));
  });
}

}  // namespace kv::data
