// The database window's operations on one field and on row blocks: the dialogs over field_stats.h and
// clip_ranges.h.
#include "data/window_fields.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "common/globals.h"
#include "common/files.h"
#include "data/ops/clip_ranges.h"
#include "data/dbwindow_internal.h"
#include "data/ops/field_stats.h"
#include "data/ops/group_replace.h"
#include "data/query_dialogs.h"
#include "data/small_dialogs.h"
#include "data/ops/tableops.h"
#include "platform/sys/user_file.h"
#include "platform/win/clipboard.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/valuefuncs.h"
#include "platform/xbase/strings.h"
#include "source/classes/font.h"

namespace kv::data {

using namespace detail;

namespace {

// Each accessor keeps one function-local object, built on its first call; the SET functions below
// replace it, and the operations call it only when it is non-empty.
TSummaryShow& SummaryShow() {
  static TSummaryShow fn;
  return fn;
}
TFreqPrinter& FreqPrinter() {
  static TFreqPrinter fn;
  return fn;
}
TFieldCharter& FieldCharter() {
  static TFieldCharter fn;
  return fn;
}
// Holds the trimmed text of the last search that found a record. DOSEARCH sets it on success and
// clears it when a Locate or a Find Next fails; DORESEARCH does nothing while it is empty.
std::string& LastSearch() {
  static std::string s;
  return s;
}

// Resets the combo before adding, so repeated calls never pile up entries; nSel is a zero-based
// index into items.
void SetCombo(w::HWND h, int id, const std::vector<std::string>& items, int nSel) {
  w::HWND c = w::GetDlgItem(h, id);
  w::SendMessage(c, w::CB_RESETCONTENT);
  for (const std::string& s : items) w::SendMessage(c, w::CB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(s.c_str()));
  w::SendMessage(c, w::CB_SETCURSEL, static_cast<w::WPARAM>(nSel));
}
// Zero-based index, or CB_ERR (-1) when nothing is selected, which is why every caller checks sel
// >= 0.
int ComboSel(w::HWND h, int id) { return static_cast<int>(w::SendMessage(w::GetDlgItem(h, id), w::CB_GETCURSEL)); }
// Field numbers run from 1, so entry i of the result is field i + 1; CLIPCOPY adds that 1 back.
std::vector<std::string> FieldNames(x::TWorkArea& wa) {
  std::vector<std::string> out;
  for (int i = 1; i <= wa.FieldCount(); ++i) out.push_back(wa.FieldName(i));
  return out;
}
void Tone() { w::MessageBeep(0); }
// Back to an entry whose value was refused as the keyboard puts the focus there: what it holds selected, so
// the value typed next replaces it.
void FocusEntry(w::HWND hDlg, int nId) {
  if (w::HWND e = w::GetDlgItem(hDlg, nId)) w::SendMessage(hDlg, w::WM_NEXTDLGCTL, w::ToWParam(e), 1);
}
void NoField(const std::string& cCaption) {
  Box(SETLANG("사용 필드가 없습니다.", "No field available."), cCaption, w::MB_OK | w::MB_ICONEXCLAMATION);
}
// The grid follows the record the area stands on.
void Follow(TDBFOpen& o) {
  if (auto b = o.Brw()) b->UpStable();
  REFRESH(o);
}

}  // namespace

// Installs fn and returns the callback it replaces, so a caller can put the old one back later.
TSummaryShow SETSUMMARYSHOW(TSummaryShow fn) {
  TSummaryShow old = std::move(SummaryShow());
  SummaryShow() = std::move(fn);
  return old;
}

// Same swap as SETSUMMARYSHOW, done with std::exchange.
TFreqPrinter SETFREQPRINTER(TFreqPrinter fn) { return std::exchange(FreqPrinter(), std::move(fn)); }

// nColumn 0 means the active column. Columns up to nAddedCol show no field and give an empty name,
// and a larger number is clamped to ColCount. For example, with 5 columns and nColumn 9, column 5
// is used; if it has no field, column 4's field is returned. The result is empty when there is no
// grid or no oFriend.
std::string BRWFLD(TDBFOpen& o, int nColumn) {
  auto b = o.Brw();
  if (!b || !o.oFriend) return {};
  int col = nColumn == 0 ? b->nColAct : nColumn;
  if (col <= o.nAddedCol) return {};
  col = std::min(col, b->ColCount());
  std::string f = o.oFriend->FieldOf(col);
  // The empty last column stands for the last field.
  if (f.empty() && col == b->ColCount() && col > 1) f = o.oFriend->FieldOf(col - 1);
  return f;
}

// --- column information and go to column ------------------------------------------------------------------

void COLINFO(TDBFOpen& o, int nColumn) {
  // OK writes the heading, picture and width back to the column. The dialog returns 1 only on that
  // path, and only then is the grid redrawn.
  auto b = o.Brw();
  x::TWorkArea* wa = AreaOf(o);
  const std::string field = BRWFLD(o, nColumn);
  if (!b || !wa || field.empty()) return;
  const int col = nColumn == 0 ? b->nColAct : nColumn;
  // aColumns is zero-based while columns are numbered from 1; BRWFLD returned a field, so col is
  // past the added columns.
  auto& column = *b->aColumns[static_cast<std::size_t>(col - 1)];
  const x::FieldInfo f = wa->FieldInfoAt(wa->FieldPos(field));
  const char* words[] = {"CHARACTER", "NUMERIC", "DATE", "LOGICAL", "MEMO"};
  const std::string types = "CNDLM";
  // The type letter's position in "CNDLM" picks its word: 'D' gives 2, "DATE". A letter not in the
  // list is shown as the letter itself.
  const auto t = types.find(f.type);
  std::string len = std::to_string(f.len);
  // Only numeric fields show decimals; N with length 10 and 2 decimals reads "10  Decimals: 2".
  if (f.type == 'N') len += SETLANG("  소수점: ", "  Decimals: ") + std::to_string(f.dec);
  TDialogRun run;
  run.init = [&](w::HWND h) {
    w::SetDlgItemText(h, 101, field);
    w::SetDlgItemText(h, 102, t == std::string::npos ? std::string(1, f.type) : words[t]);
    w::SetDlgItemText(h, 103, len);
    w::SetDlgItemText(h, 104, column.cHeading);
    w::SetDlgItemText(h, 105, column.cPicture);
    // The width comes from aColSizes when it has an entry for this column, else from the column's
    // own nWidth.
    w::SetDlgItemText(h, 106, std::to_string(col <= static_cast<int>(b->aColSizes.size()) ? b->aColSizes[static_cast<std::size_t>(col - 1)] : column.nWidth));
  };
  run.command = [&](w::HWND h, int id, int) {
    if (id != 1) return false;
    // A width outside 10..999 keeps the dialog open, since it returns true without EndDialog, and
    // puts the focus on the width entry.
    const int width = static_cast<int>(x::VAL(w::GetDlgItemText(h, 106)).Num());
    if (width < 10 || width > 999) {
      Moment(x::ISRANGE_MESSAGE(10, 999, kv::common::NOW_LANG != kv::common::kLangEnglish));
      if (w::HWND e = w::GetDlgItem(h, 106)) w::SetFocus(e);
      return true;
    }
    column.cHeading = w::GetDlgItemText(h, 104);
    column.cPicture = w::GetDlgItemText(h, 105);
    column.nWidth = width;
    // The size table is updated along with nWidth so the two agree for this column.
    if (col <= static_cast<int>(b->aColSizes.size())) b->aColSizes[static_cast<std::size_t>(col - 1)] = width;
    w::EndDialog(h, 1);
    return true;
  };
  if (RUNDIALOG("COLINFO", run) == 1) {
    if (b->hWnd) b->DrawHeaders();
    b->Refresh();
  }
}

// Makes the first column whose field name matches exactly the active and block column. It returns
// false when no column shows the field. The loop stops at the smaller of the grid's column count
// and aColumns' size.
bool GOTOBRWFLD(TDBFOpen& o, const std::string& cField) {
  auto b = o.Brw();
  if (!b || !o.oFriend) return false;
  for (int c = 1; c <= b->ColCount() && c <= static_cast<int>(b->aColumns.size()); ++c) {
    if (o.oFriend->FieldOf(c) != cField) continue;
    b->nColAct = c;
    b->nBlockCol = c;
    o.oFriend->HeadClrSet();
    RedrawBoth(o);
    return true;
  }
  return false;
}

// The combo lists every field of the table, not only the shown ones; choosing a field that has no
// column leaves the grid as it is.
void GOTOFIELD(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return;
  const std::vector<std::string> fields = FieldNames(*wa);
  std::string chosen;
  TDialogRun run;
  run.init = [&](w::HWND h) { SetCombo(h, 110, fields, 0); };
  run.command = [&](w::HWND h, int id, int) {
    if (id != 1) return false;
    const int sel = ComboSel(h, 110);
    if (sel >= 0 && sel < static_cast<int>(fields.size())) chosen = fields[static_cast<std::size_t>(sel)];
    w::EndDialog(h, 1);
    return true;
  };
  if (RUNDIALOG("GoToField", run) == 1 && !chosen.empty()) GOTOBRWFLD(o, chosen);
}

// --- search -----------------------------------------------------------------------------------------------

bool DORESEARCH(TDBFOpen& o) {
  // Continues the area's last Locate from the current record. When nothing more matches, the
  // record pointer goes back to where it was, and the grid follows in both cases.
  x::TWorkArea* wa = AreaOf(o);
  if (!wa || LastSearch().empty()) return false;
  const int64_t keep = wa->RecNo();
  bool found = false;
  try {
    // An error is shown and found stays false, so it is handled like "not found".
    found = wa->Continue();
  } catch (const x::KvError& e) {
    ShowError(e);
  }
  if (!found) {
    Tone();
    Moment(SETLANG("더 이상 검색되지 않습니다!", "No more records found!"));
    wa->GoTo(keep);
  }
  Follow(o);
  return found;
}

// Find (id 1) builds a condition on this column's field from the typed text and locates it. Find
// Next (id 102) hands over to DORESEARCH, which continues the area's previous Locate. Cancelling
// returns false with nothing moved.
bool DOSEARCH(TDBFOpen& o, int nColumn) {
  x::TWorkArea* wa = AreaOf(o);
  const std::string field = BRWFLD(o, nColumn);
  if (!wa) return false;
  if (field.empty()) {
    NoField(SETLANG("필드 통계", "Confirm"));
    return false;
  }
  const x::FieldInfo f = wa->FieldInfoAt(wa->FieldPos(field));
  int action = 0;  // 1 search, 2 find next
  std::string text;
  TDialogRun run;
  run.init = [&](w::HWND h) {
    w::SetWindowText(h, SETLANG("검색", "Find"));
    // The search entry accepts at most 20 characters.
    w::SendMessage(w::GetDlgItem(h, 101), w::EM_LIMITTEXT, 20);
    w::SetDlgItemText(h, 101, LastSearch());
    // Find Next starts enabled only when an earlier search is remembered.
    w::EnableWindow(w::GetDlgItem(h, 102), !LastSearch().empty());
  };
  run.command = [&](w::HWND h, int id, int code) {
    if (id == 101 && code == w::EN_CHANGE) {
      w::EnableWindow(w::GetDlgItem(h, 102), !x::ALLTRIM(w::GetDlgItemText(h, 101)).empty());
      return true;
    }
    if (id != 1 && id != 102) return false;
    text = w::GetDlgItemText(h, 101);
    action = id == 1 ? 1 : 2;
    w::EndDialog(h, 1);
    return true;
  };
  if (RUNDIALOG("FindText", run) != 1) return false;
  if (action == 2) {
    // A failed continuation forgets the saved text, so the next dialog opens with Find Next
    // disabled.
    if (!DORESEARCH(o)) LastSearch().clear();
    return true;
  }
  // SEARCHCOND turns the field and text into a condition; an empty result means nothing usable was
  // typed, and the function returns without a message.
  const std::string cond = ops::SEARCHCOND(f, text);
  if (cond.empty()) return false;
  // The record is kept so a failed Locate can return to it.
  const int64_t keep = wa->RecNo();
  bool found = false;
  try {
    found = wa->Locate(cond);
  } catch (const x::KvError& e) {
    ShowError(e);
  }
  if (!found) {
    LastSearch().clear();
    Tone();
    Moment(SETLANG("조건에 맞는 자료가 없습니다.", "No records found meeting the condition"));
    wa->GoTo(keep);
    return false;
  }
  LastSearch() = x::ALLTRIM(text);
  Follow(o);
  // After a hit the keyboard focus goes back to the grid on the found record.
  if (auto b = o.Brw()) b->SetFocus();
  return true;
}

// --- statistics of a field --------------------------------------------------------------------------------

void STAT2LIST(const std::vector<std::string>& aLines, const std::string& cTitle, const std::string& cField,
               const std::string& cTable) {
  // Seconds since midnight become HH:MM:SS. For example, 45296.7 gives 45296/3600 = 12, (45296/60)
  // % 60 = 34 and 45296 % 60 = 56, so "12:34:56". Date and clock are taken once, so every output
  // of this list carries the same moment.
  const double secs = x::SECONDS().Num();
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", static_cast<int>(secs / 3600), static_cast<int>(secs / 60) % 60,
                static_cast<int>(secs) % 60);
  const std::string today = x::DTOC(x::DATE());
  // The list to a text file the user names; never over the open table itself.
  auto toFile = [&](w::HWND h) {
    w::OpenFileName ofn;
    ofn.owner = h;
    ofn.filters = {{"Text Files (*.txt) ", "*.txt"}, {SETLANG("모든 파일 (*.*)", "All Files (*.*)"), "*.*"}};
    ofn.title = SETLANG("빈도분석 파일", "Frequency Output File");
    // The save dialog opens in the table's folder, taken up to its last '/', or else in the
    // current drive's path.
    const std::size_t slash = cTable.find_last_of('/');
    ofn.initialDir = slash != std::string::npos ? cTable.substr(0, slash) : kv::common::CPATHNOSLASH(kv::common::NOW_DRIVE);
    // A refused name or a declined overwrite shows the save dialog again; cancelling it ends the
    // loop with nothing written.
    while (w::GetSaveFileName(ofn)) {
      const std::string file = ofn.file;
      std::error_code ec;
      // With an error_code, equivalent returns false when a path does not exist, so a new file
      // name is never taken for the table.
      const bool isTable = !cTable.empty() && std::filesystem::equivalent(file, cTable, ec);
      // A name equal to cTitle, the table's bare file name, is refused without regard to case as
      // well.
      if (isTable || x::UPPER(file) == x::UPPER(cTitle)) {
        Box(SETLANG("현재 사용 중인 파일명입니다.", "You can not output to the currently open database!"), "", w::MB_OK);
        continue;
      }
      // The file's existence is tested by opening it for reading; only an existing file asks for
      // overwrite.
      if (FILE* f = std::fopen(file.c_str(), "rb")) {
        std::fclose(f);
        if (Box(SETLANG("동일한 파일명이 존재합니다.", file + " already exists.") + "\r\n" +
                    SETLANG("겹쳐 쓰시겠습니까?", "Overwrite existing file?"),
                SETLANG("파일 출력", "Output File Exists"), w::MB_YESNO | w::MB_DEFBUTTON2 | w::MB_ICONQUESTION) != w::IDYES) {
          continue;
        }
      }
      // WriteUserFile returns a nonzero code on failure, which is reported. The loop ends after
      // the attempt either way.
      if (const int err = kv::sys::WriteUserFile(file, ops::FREQFILETEXT(aLines, cTitle, cField, today, clock)))
        Box("DOS Error #" + std::to_string(err) + " creating " + file, "", w::MB_OK | w::MB_ICONSTOP);
      break;
    }
  };
  // "DLG_PRSTRUC": the printer (checked when it opens) or a file.
  auto askOutput = [&](w::HWND owner) {
    // dest stays 0 when cancelled; 1 is the printer and 2 is a file. The printer radio (101)
    // starts checked.
    int dest = 0;
    TDialogRun ask;
    ask.owner = owner;
    ask.init = [](w::HWND h) { w::SendMessage(w::GetDlgItem(h, 101), w::BM_SETCHECK, w::BST_CHECKED); };
    ask.command = [&](w::HWND h, int id, int) {
      if (id != 1) return false;
      const bool file = w::SendMessage(w::GetDlgItem(h, 102), w::BM_GETCHECK) == static_cast<w::LRESULT>(w::BST_CHECKED);
      dest = file ? 2 : 1;
      w::EndDialog(h, 1);
      return true;
    };
    if (RUNDIALOG("DLG_PRSTRUC", ask) != 1) return;
    if (dest == 2) toFile(owner);
    else if (FreqPrinter()) FreqPrinter()(aLines, cTitle, cField, today, clock);
  };
  // The lines are laid out in columns of characters: the list shows them in a font of one width.
  const auto font = kv::common::NOW_LANG == kv::common::kLangEnglish ? kv::classes::KV_FONT(12, "Courier New")
                                                                   : kv::classes::KV_FONT(12);
  // Button 102 opens the output choice; the list stays open afterwards so it can be sent again.
  TDialogRun run;
  run.init = [&](w::HWND h) {
    w::SetWindowText(h, SETLANG("빈도분석", "Frequency Analysis"));
    w::HWND l = w::GetDlgItem(h, 101);
    w::SendMessage(l, w::WM_SETFONT, static_cast<w::WPARAM>(font->hFont.Number()), 0);
    // Hangul ("결측값") is drawn from a face taller than this font's own lines: each line leaves it room.
    const w::HDC dc = w::GetDC(l);
    const auto old = kv::gdi::SelectObject(dc, font->hFont);
    kv::gdi::TEXTMETRIC tm;
    kv::gdi::GetTextMetrics(dc, tm);
    kv::gdi::SelectObject(dc, old);
    w::ReleaseDC(l, dc);
    // Each item is a quarter taller plus one pixel: a 16-pixel font gives 16 + 4 + 1 = 21.
    w::SendMessage(l, w::LB_SETITEMHEIGHT, 0, tm.tmHeight + tm.tmHeight / 4 + 1);
    for (const std::string& s : aLines) w::SendMessage(l, w::LB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(s.c_str()));
  };
  run.command = [&](w::HWND h, int id, int) {
    if (id != 102) return false;
    askOutput(h);
    return true;
  };
  RUNDIALOG("Stat2List", run);
  // The font is ended only after the dialog has closed, because the list uses it while it is
  // shown.
  font->End();
}

// Numeric fields get FLDDESC's summary through the installed callback. Character and logical
// fields get a frequency list. Every other type is refused.
void STATFLD(TDBFOpen& o, int nColumn) {
  x::TWorkArea* wa = AreaOf(o);
  const std::string field = BRWFLD(o, nColumn);
  if (!wa) return;
  const std::string caption = SETLANG("필드 통계", "Confirm");
  if (field.empty()) return NoField(caption);
  const int pos = wa->FieldPos(field);
  const char type = wa->FieldInfoAt(pos).type;
  if (type == 'N') {
    const ops::TFieldDesc d = ops::FLDDESC(*wa, pos, kv::common::SYS_MIS);
    if (d.status == ops::TFieldDesc::Status::NoData) {
      Box(SETLANG("통계처리할 자료가 없습니다.", "No record for statistics"), field, w::MB_OK | w::MB_ICONEXCLAMATION);
    } else if (d.status == ops::TFieldDesc::Status::TooSmall) {
      Box(kv::common::AMSG_[42], field, w::MB_OK | w::MB_ICONEXCLAMATION);
    } else if (SummaryShow()) {
      // The field's decimals go along so the callback can format the figures as the field does.
      SummaryShow()({field, pos, d.n, d.nMin, d.nMax, d.nSum, d.nMean, d.nSD, wa->FieldInfoAt(pos).dec}, SETLANG("기 술 통 계", "Descriptive Statistics"));
    }
  } else if (type == 'C' || type == 'L') {
    // The bare file name follows the last '/' or '\\'; with neither, npos + 1 wraps to 0 and the
    // whole name is kept.
    const std::string table = o.cDBFName.substr(o.cDBFName.find_last_of("/\\") + 1);
    STAT2LIST(ops::FLDFREQ(*wa, pos), table, field, o.cDBFName);
  } else {
    Box(SETLANG("통계처리가 안되는 필드입니다.", "Not available for statistics."), caption, w::MB_OK | w::MB_ICONEXCLAMATION);
  }
  REFRESH(o);
}

// --- group replace ----------------------------------------------------------------------------------------

std::string CHANGEFLD(TDBFOpen& o, int nColumn) {
  const TOpenOrder order = OPENORDER(o);  // as the user sees it, for a window made again
  x::TWorkArea* wa = AreaOf(o);
  const std::string field = BRWFLD(o, nColumn);
  if (!wa) return {};
  const std::string caption = SETLANG("필드 변환", "Confirm");
  if (field.empty()) {
    Box(SETLANG("대상 필드가 없습니다.", "No field available"), caption, w::MB_OK | w::MB_ICONEXCLAMATION);
    return {};
  }
  const x::FieldInfo f = wa->FieldInfoAt(wa->FieldPos(field));
  // Only character, numeric, date and logical fields can be replaced.
  if (f.type != 'C' && f.type != 'N' && f.type != 'D' && f.type != 'L') {
    Box(SETLANG("변환할 수 없는 필드입니다.", "Not available type to replace."), caption, w::MB_OK | w::MB_ICONEXCLAMATION);
    return {};
  }
  // As Data > Replace: alone, one rewrite; shared, in place under the file lock (RUNHELD).
  if (EditRefused(o)) return {};
  const int64_t keep = wa->RecNo();
  // Collects the field's distinct values as the groups to choose from; too many values, or none,
  // end the function with a message.
  const ops::TGroupValues groups = ops::GROUPVALUES(*wa, wa->FieldPos(field));
  if (groups.status == ops::TGroupValues::Status::TooMany) {
    Box(kv::common::AMSG_[43], kv::common::AMSG_[57], w::MB_OK | w::MB_ICONSTOP);
    return {};
  }
  if (groups.status == ops::TGroupValues::Status::None) {
    Box(SETLANG("대상 집단이 없습니다.", "No group to replace."), SETLANG("필드 변환", "Attention"), w::MB_OK | w::MB_ICONEXCLAMATION);
    return {};
  }
  // Condition fields may be of any of the four types C, N, L and D.
  const std::vector<std::string> condFields = x::FIELDLIST(*wa, "CNLD");
  const std::vector<std::string>& comparisons = ops::GROUPCOMPARISONS();
  // Gives the chosen condition field's info, or nullopt while nothing is selected.
  const auto condField = [&](w::HWND h) -> std::optional<x::FieldInfo> {
    const int sel = ComboSel(h, 105);
    if (sel < 0 || sel >= static_cast<int>(condFields.size())) return std::nullopt;
    return wa->FieldInfoAt(wa->FieldPos(condFields[static_cast<std::size_t>(sel)]));
  };
  // The comparison must suit the condition field's type; else the message, and back to the combo.
  const auto comparisonFits = [&](w::HWND h) {
    const auto cf = condField(h);
    const int sel = ComboSel(h, 106);
    // The check passes when no field or no comparison is chosen; the OK path then finds the
    // condition empty.
    if (!cf || sel < 0 || ops::CHECKCOMP(cf->type, comparisons[static_cast<std::size_t>(sel)])) return true;
    Tone();
    Box(SETLANG("자료 형태가 서로 다릅니다.", "Invalid comparison for selected data type."),
        SETLANG("표현식 오류", "Expression Error"), w::MB_OK | w::MB_ICONEXCLAMATION);
    if (w::HWND c = w::GetDlgItem(h, 106)) w::SetFocus(c);
    return false;
  };
  // The condition controls 105 to 107 are usable only while the condition choice (103) is checked;
  // 104, checked at start, turns them off.
  const auto thinkChoice = [](w::HWND h) {
    const bool cond = w::SendMessage(w::GetDlgItem(h, 103), w::BM_GETCHECK) == w::BST_CHECKED;
    for (int id : {105, 106, 107}) w::EnableWindow(w::GetDlgItem(h, id), cond);
  };
  ops::TBulkResult result;
  bool lBusy = false;
  TDialogRun run;
  run.init = [&](w::HWND h) {
    w::SetDlgItemText(h, 110, field);
    SetCombo(h, 101, groups.aValues, 0);
    // A date's entry holds the date mask from the start, which the digits typed go into.
    w::SetDlgItemText(h, 102, f.type == 'D' ? x::DTOC(x::Value::Date(0)) : ops::EMPTYTEXT(f));
    w::SendMessage(w::GetDlgItem(h, 104), w::BM_SETCHECK, w::BST_CHECKED);
    SetCombo(h, 105, condFields, 0);
    SetCombo(h, 106, comparisons, 0);
    w::SetDlgItemText(h, 107, ops::EMPTYTEXT(f));
    w::SendMessage(w::GetDlgItem(h, 107), w::EM_LIMITTEXT, 40);
    thinkChoice(h);
  };
  run.message = [&](w::HWND, w::UINT m, w::WPARAM, w::LPARAM) -> std::optional<w::LRESULT> {
    // The dialog stays while the table is rewritten.
    if (m == w::WM_CLOSE && lBusy) return 1;
    return std::nullopt;
  };
  run.command = [&](w::HWND h, int id, int code) {
    if ((id == 103 || id == 104) && code == w::BN_CLICKED) {
      thinkChoice(h);
      return true;
    }
    if (id == 105 && code == w::CBN_SELCHANGE) {
      if (const auto cf = condField(h)) w::SetDlgItemText(h, 107, ops::EMPTYTEXT(*cf));
      return true;
    }
    if (id == 106 && code == w::CBN_KILLFOCUS) {
      comparisonFits(h);
      return true;
    }
    if (id == 102 && f.type == 'D' && (code == w::EN_CHANGE || code == w::EN_KILLFOCUS)) {
      DATEENTRYMASK(w::GetDlgItem(h, 102));
      return true;
    }
    // The condition's value of a date field is typed into the date's mask as well.
    if (id == 107 && (code == w::EN_CHANGE || code == w::EN_KILLFOCUS)) {
      if (const auto cf = condField(h); cf && cf->type == 'D') {
        DATEENTRYMASK(w::GetDlgItem(h, 107));
        return true;
      }
    }
    // While busy, Cancel is taken as handled so the dialog stays; otherwise it falls through to
    // the default close.
    if (id == 2) return lBusy;
    if (id != 1) return false;
    const int sel = ComboSel(h, 101);
    if (sel < 0 || sel >= static_cast<int>(groups.aValues.size())) return true;
    // XTOFOR gives the condition matching records whose field equals the chosen group value.
    std::string cFor = ops::XTOFOR(f, groups.aValues[static_cast<std::size_t>(sel)]);
    if (w::SendMessage(w::GetDlgItem(h, 103), w::BM_GETCHECK) == w::BST_CHECKED) {
      if (!comparisonFits(h)) return true;
      const auto cf = condField(h);
      const int op = ComboSel(h, 106);
      const std::string cond =
          cf && op >= 0
              ? ops::XTOFOR1(*cf, comparisons[static_cast<std::size_t>(op)], w::GetDlgItemText(h, 107), kv::common::SYS_MIS)
              : std::string();
      // An empty condition means the value typed did not fit the condition field's type.
      if (x::ALLTRIM(cond).empty()) {
        Box(SETLANG("자료 형태가 틀립니다.", "Invalid data type."), SETLANG("표현식 오류", "Expression Error"),
            w::MB_OK | w::MB_ICONEXCLAMATION);
        FocusEntry(h, 107);
        return true;
      }
      // Joined with .AND., so only records in the group that also meet the condition are replaced.
      cFor += " .AND. " + cond;
    }
    w::HWND meter = w::GetDlgItem(h, 111);
    lBusy = true;
    // Every child control is disabled, and lBusy blocks close and Cancel, until the replace
    // returns.
    for (w::HWND c = w::GetWindow(h, w::GW_CHILD); c; c = w::GetWindow(c, w::GW_HWNDNEXT)) w::EnableWindow(c, false);
    const std::string value = w::GetDlgItemText(h, 102);
    // RUNHELD runs the replace with the table held and shows the given message when nothing
    // changed. METERSTEP moves the meter in steps out of LastRec.
    result = RUNHELD(o, [&](x::TWorkArea& a) {
      return ops::GROUPREPLACE(a, a.FieldPos(field), value, cFor, METERSTEP(meter, a.LastRec()));
    }, SETLANG("바꾼 자료가 없습니다.", "Nothing was replaced."));
    // The area pointer is fetched anew rather than kept across the run.
    wa = AreaOf(o);
    lBusy = false;
    for (w::HWND c = w::GetWindow(h, w::GW_CHILD); c; c = w::GetWindow(c, w::GW_HWNDNEXT)) w::EnableWindow(c, true);
    thinkChoice(h);
    // The meter is shown full for the beep, then reset to 0 for a next try.
    w::SendMessage(meter, w::PBM_SETPOS, 100);
    Tone();
    w::SendMessage(meter, w::PBM_SETPOS, 0);
    if (result.status == ops::TBulkStatus::Failed && result.error) {
      ShowError(*result.error);
    } else if (result.status == ops::TBulkStatus::Refused) {
      Box(result.cMsg, SETLANG("필드 변환", "Attention"), w::MB_OK | w::MB_ICONEXCLAMATION);
      // Focus goes to the value entry when the refusal names 102, else to the condition's value.
      FocusEntry(h, result.nFocus == 102 ? 102 : 107);
    }
    // Only success closes the dialog; a failure or refusal leaves it open for another try.
    if (result.Ok()) w::EndDialog(h, 1);
    return true;
  };
  const bool done = RUNDIALOG("FldChgFor", run) == 1;
  // A widened field closes the window and returns the file name to reopen, with the order kept by
  // KEEPORDERFORREOPEN.
  if (done && !result.cWidened.empty()) {
    // The field is wider now: the window is made again on the rebuilt table.
    const std::string file = o.cDBFName;
    KEEPORDERFORREOPEN(order);
    if (o.oDbfWnd) o.oDbfWnd->End();
    return file;
  }
  if ((wa = AreaOf(o))) {
    // The kept record is restored only if it still lies within the table.
    if (keep >= 1 && keep <= wa->LastRec()) wa->GoTo(keep);
    if (done) RunChange(o);
  }
  Follow(o);
  return {};
}

// Installs fn and returns the charter it replaces.
TFieldCharter SETFIELDCHARTER(TFieldCharter fn) {
  TFieldCharter old = std::move(FieldCharter());
  FieldCharter() = std::move(fn);
  return old;
}

// Logical fields are refused for charts, and other types besides N and C are refused as
// statistics. Character fields get value and count arrays from FREQDATA; numeric ones go with
// empty arrays.
void DBF2CHART(TDBFOpen& o, int nColumn) {
  x::TWorkArea* wa = AreaOf(o);
  const std::string field = BRWFLD(o, nColumn);
  if (!wa) return;
  if (field.empty()) return NoField(SETLANG("필드 통계", "Confirm"));
  const int pos = wa->FieldPos(field);
  TFieldChart c{field, wa->FieldInfoAt(pos).type, {}, {}};
  if (c.cType == 'L') {
    Box(SETLANG("그래프 작성이 불가합니다.", "Not available for chart."), SETLANG("그래프 작성", "Confirm"),
        w::MB_OK | w::MB_ICONEXCLAMATION);
    return;
  }
  if (c.cType != 'N' && c.cType != 'C') {
    Box(SETLANG("통계처리가 안되는 필드입니다.", "Not available for statistics."), SETLANG("필드 통계", "Confirm"),
        w::MB_OK | w::MB_ICONEXCLAMATION);
    return;
  }
  if (c.cType == 'C') {
    ops::TFreqData d = ops::FREQDATA(*wa, pos);
    if (d.aValues.empty()) {
      Box(SETLANG("자료가 없습니다.", "No data available."), "Chart", w::MB_OK | w::MB_ICONEXCLAMATION);
      return;
    }
    c.aCounts = std::move(d.aCounts);
    c.aValues = std::move(d.aValues);
  }
  // The charter may move the record or the selected area. The record is restored only while o
  // still maps to the same area, and the area that Select reports as selected before is chosen
  // again.
  if (FieldCharter()) {
    auto& areas = x::WorkAreas();
    const int64_t keepRec = wa->RecNo();
    const int keepArea = areas.Select(areas.AreaOf(o.cAlias));
    FieldCharter()(c);
    if (AreaOf(o) == wa) wa->GoTo(keepRec);
    areas.Select(keepArea);
  }
  REFRESH(o);
}

// --- clipboard ranges -------------------------------------------------------------------------------------

bool CLIPCOPY(TDBFOpen& o) {
  // Nothing is offered for an empty table.
  x::TWorkArea* wa = AreaOf(o);
  if (!wa || wa->LastRec() == 0) return false;
  const std::vector<std::string> fields = FieldNames(*wa);
  const int64_t last = wa->LastRec();
  std::string text;
  TDialogRun run;
  run.init = [&](w::HWND h) {
    SetCombo(h, 101, fields, 0);
    // The last-field combo starts on the table's last field.
    SetCombo(h, 103, fields, static_cast<int>(fields.size()) - 1);
    // The first record starts at the current one, or at 1 when the area stands past the last
    // record.
    w::SetDlgItemText(h, 102, std::to_string(std::max<int64_t>(1, wa->RecNo() <= last ? wa->RecNo() : 1)));
    w::SetDlgItemText(h, 104, std::to_string(last));
  };
  run.command = [&](w::HWND h, int id, int code) {
    if (id == 101 && code == w::CBN_SELCHANGE) {
      // The last field is one of the fields from the first on, the last of them chosen.
      const int first = std::max(0, ComboSel(h, 101));
      // For example, with 6 fields and first index 2, the list becomes fields 3..6 and selection 3
      // is field 6.
      SetCombo(h, 103, std::vector<std::string>(fields.begin() + first, fields.end()), static_cast<int>(fields.size()) - first - 1);
      return true;
    }
    if (id != 1) return false;
    const int64_t r1 = static_cast<int64_t>(x::VAL(w::GetDlgItemText(h, 102)).Num());
    const int64_t r2 = static_cast<int64_t>(x::VAL(w::GetDlgItemText(h, 104)).Num());
    // A range that is not one is refused with what to correct, and the entry to correct gets the focus.
    bool first = false;
    // RangeRefusal tells through first which entry is wrong: the first record's when set, else the
    // last's.
    if (const std::string refusal = ops::RangeRefusal(r1, r2, last, &first); !refusal.empty()) {
      w::MessageBox(h, refusal, SETLANG("클립보드 복사", "Clipboard Copy"), w::MB_OK | w::MB_ICONEXCLAMATION);
      if (w::HWND e = w::GetDlgItem(h, first ? 102 : 104)) w::SetFocus(e);
      return true;
    }
    // f2 adds the index within the shortened list to f1. With first index 2 (f1 = 3) and last
    // index 3, f2 = 6.
    const int f1 = ComboSel(h, 101) + 1, f2 = f1 + ComboSel(h, 103);
    text = ops::RangeText(*wa, f1, f2, r1, r2);
    w::EndDialog(h, 1);
    return true;
  };
  if (RUNDIALOG("D_COPYTOCLIP", run) != 1) return false;
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  // The clipboard is owned by the table window and emptied before the text is set; if it can't be
  // opened, the copy is dropped and false is returned.
  if (!w::OpenClipboard(owner)) return false;
  w::EmptyClipboard();
  const bool ok = w::SetClipboardText(text);
  w::CloseClipboard();
  return ok;
}

// Cells are written from the active column's field and the current record down, and rows beyond
// the end are appended.
bool CLIPPASTE(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  auto b = o.Brw();
  if (!wa || !b || EditRefused(o)) return false;
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  if (!w::OpenClipboard(owner)) return false;
  // As the desktop holds it: what CP949 can not keep of it is counted cell by cell and told.
  const std::optional<std::string> text = w::GetClipboardUtf8();
  w::CloseClipboard();
  if (!text) return false;
  // The active column is turned into its field number, and never below 1.
  const int field = std::max(1, o.oFriend ? o.oFriend->NCOL2NFLD(b->nColAct) : 1);
  const long long before = wa->LastRec();
  const int64_t rec = wa->RecNo();
  ops::TPasteResult r;
  try {
    // On an error r keeps its default counts, so nothing is treated as appended.
    r = ops::PasteCells(*wa, field, ops::ParseClipUtf8(*text));
  } catch (const x::KvError& e) {
    ShowError(e);
  }
  // Without appended rows the record goes back to where the paste began; with them, the grid
  // length is updated first so GoBottom reaches the new rows.
  if (r.nAppended == 0) wa->GoTo(rec);
  b->nLen = wa->LastRec();
  if (r.nAppended > 0) b->GoBottom();
  RunChange(o);
  // The record count before the paste is passed so the grid can be resized if its digits changed.
  ResizeIfDigits(o, before);
  RedrawBoth(o);
  if (const std::string problems = ops::PasteProblems(r); !problems.empty())
    Box(problems, SETLANG("클립보드 붙임", "Clipboard Paste"), w::MB_OK | w::MB_ICONEXCLAMATION);
  // Success means at least one cell was written.
  return r.nWritten > 0;
}

// --- row blocks -------------------------------------------------------------------------------------------

void RECCLICK(TDBFOpen& o) {
  // GetKeyState is negative while a key is down. BLOCKCLICK extends or toggles the row block from
  // the last clicked record to this one.
  x::TWorkArea* wa = AreaOf(o);
  if (!wa || wa->Eof()) return;
  const bool shift = w::GetKeyState(w::VK_SHIFT) < 0, ctrl = w::GetKeyState(w::VK_CONTROL) < 0;
  ops::BLOCKCLICK(o.aBlockInfo, o.nOldRec, wa->RecNo(), shift, ctrl);
  // A shift-click clears the block column so the block covers whole rows.
  if (auto b = o.Brw(); b && shift) b->nBlockCol = 0;
  RedrawBoth(o);
}

void COPYBLOCK(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa || wa->LastRec() == 0) return;
  // The selection, or the current record when there is none, is sorted so the rows are copied in
  // record order.
  std::vector<long long> recs = o.aBlockInfo;
  if (recs.empty()) recs = {wa->RecNo()};
  std::sort(recs.begin(), recs.end());
  const int64_t keep = wa->RecNo();
  o.aCopyBlock.clear();
  for (long long r : recs) {
    wa->GoTo(r);
    std::vector<Value> row;
    // Every field's value is kept, so a row fits any record of this table.
    for (int f = 1; f <= wa->FieldCount(); ++f) row.push_back(ops::KeptValue(*wa, f));
    o.aCopyBlock.push_back(std::move(row));
  }
  // The record pointer goes back, and the selection is cleared once copied.
  wa->GoTo(keep);
  o.aBlockInfo.clear();
  RedrawBoth(o);
}

namespace {

// Writes the copied rows from the current record down; insert: each row into a blank record inserted
// after the current one (the table alone for it, shared again afterwards). The records another user holds
// are counted and told.
void WriteBlock(TDBFOpen& o, bool lInsert) {
  // Inserting is refused while the view is filtered or indexed. The table is held alone for the
  // insert, and the optional keeps that hold until WriteBlock returns. Without a hold or an area
  // nothing is written.
  x::TWorkArea* wa = AreaOf(o);
  if (!wa || o.aCopyBlock.empty() || EditRefused(o)) return;
  if (lInsert && FilteredOrIndexed(o)) return;
  std::optional<TAloneForCommand> alone;
  if (lInsert) {
    alone.emplace(o);
    if (!alone->Held() || !(wa = AreaOf(o))) return;
  } else {
    // An overwrite first commits a pending cell edit so it is not lost under the pasted rows.
    COMMITCELLEDIT(o);
  }
  const long long before = wa->LastRec();
  const ops::TOpResult r = ops::WriteRows(*wa, o.aCopyBlock, lInsert);
  if (auto b = o.Brw()) b->nLen = wa->LastRec();
  RunChange(o);
  ResizeIfDigits(o, before);
  // The copied rows are emptied, so each copy can be pasted or inserted once.
  o.aCopyBlock.clear();
  RedrawBoth(o);
  ops::Alert(r);
}

}  // namespace

void PASTEBLOCK(TDBFOpen& o) { WriteBlock(o, false); }
void INSERTBLOCK(TDBFOpen& o) { WriteBlock(o, true); }

// A single record or none goes to DelRec, which asks first. Several need a confirmation showing
// their count, with No as the default.
void DELBLOCK(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa || wa->LastRec() == 0 || EditRefused(o)) return;
  std::vector<long long> recs = o.aBlockInfo;
  if (recs.size() <= 1) {
    // One record too is deleted only when the user says so.
    if (!recs.empty()) wa->GoTo(recs[0]);
    if (o.oFriend) o.oFriend->DelRec(false);
  } else {
    std::sort(recs.begin(), recs.end());
    const std::string count = std::to_string(recs.size());
    if (Box(SETLANG("선택된 자료들을 삭제하시겠습니까?", "Delete the selected records?") + "\r\n" +
                SETLANG("(자료 " + count + "개)", "(" + count + " records)"),
            SETLANG("자료 삭제", "Please, Confirm"), w::MB_YESNO | w::MB_DEFBUTTON2 | w::MB_ICONQUESTION) != w::IDYES) {
      return;
    }
    COMMITCELLEDIT(o);
    const long long before = wa->LastRec();
    // Each record is marked under its lock (shared) or all go in one rewrite (alone); the records another
    // user holds stay and are told.
    const ops::TOpResult deleted = ops::DeleteRecords(*wa, recs);
    // A pack follows only a full delete that marked records, did not pack them already and had
    // none refused.
    if (deleted.status == ops::TOpStatus::Done && !deleted.packed && deleted.count > 0 && deleted.refused == 0) {
      // The marked records leave the file when the table can be had alone for the pack; else they stay
      // marked (the grid hides them) until a later delete packs them.
      PACKMARKED(o);
    }
    ops::Alert(deleted);
    if ((wa = AreaOf(o))) {
      // After a block delete the area and the grid both start at the top, with the grid's length
      // updated.
      wa->GoTop();
      if (auto b = o.Brw()) {
        b->nLen = wa->LastRec();
        b->GoTop();
      }
      ResizeIfDigits(o, before);
    }
  }
  RunChange(o);
  // Both paths end with the row block and the copied rows cleared.
  o.aBlockInfo.clear();
  o.aCopyBlock.clear();
  RedrawBoth(o);
}

}  // namespace kv::data
