// The typed-table wizards over the database window's typed mode.
#include "data/typed_wizards.h"

#include "common/files.h"
#include "common/globals.h"
#include "data/dbwindow.h"
#include "data/dbwindow_internal.h"
#include "data/small_dialogs.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/number_format.h"

namespace kv::data {

using namespace detail;

// Means and Corr ignore nColumns. A cross table gets one N(8,0) field per column, named from A1:
// nColumns 3 gives A1, A2 and A3, and nColumns 0 gives no field at all.
std::vector<x::TFieldSpec> TYPEDFIELDS(TTyped kind, int nColumns) {
  if (kind == TTyped::Means) return {{"Number", 'N', 8, 0}, {"Mean", 'N', 12, 4}, {"SD", 'N', 12, 4}};
  if (kind == TTyped::Corr) return {{"Number", 'N', 8, 0}, {"Pearson_R", 'N', 12, 4}};
  std::vector<x::TFieldSpec> f;
  for (int j = 1; j <= nColumns; ++j) f.push_back({"A" + std::to_string(j), 'N', 8, 0});
  return f;
}

TTypedTable MKTYPEDTABLE(TTyped kind, int nRows, int nColumns) {
  TTypedTable t;
  const std::string file = kv::common::TEMPFILE("DBF");
  // If no temporary name can be had, the result has neither a file nor an error, so the wizard
  // stops without saying anything.
  if (file.empty()) return t;
  try {
    x::DbCreate(file, TYPEDFIELDS(kind, nColumns));
    x::TWorkArea wa(nullptr, 0);
    wa.Open(file, "__TYPED", x::TOpenOptions{false, false, {}});
    // One blank record per row: 4 rows give 4 empty records, which the typed window then fills.
    for (int i = 0; i < nRows; ++i) wa.AppendBlank();
    wa.Close();
  } catch (const x::KvError& e) {
    // cFile stays empty, so the wizard shows this error and then stops at its empty-file check.
    t.oError = e;
    return t;
  }
  // The file is named only once it has been created, filled and closed.
  t.cFile = file;
  return t;
}

namespace {

// The size dialog: rows (and columns for the cross table), each from 2 to 99, starting at 2.
void Wizard(TTyped kind) {
  const char* name = kind == TTyped::Cross ? "D_CROSS" : kind == TTyped::Means ? "D_MEANS" : "D_CORR";
  int rows = 0, cols = 0;
  TDialogRun run;
  run.init = [&](w::HWND h) {
    w::SetDlgItemText(h, 101, "2");
    if (kind == TTyped::Cross) w::SetDlgItemText(h, 102, "2");
    w::SetDlgItemText(h, 1, SETLANG("확인", "OK"));
    w::SetDlgItemText(h, 2, SETLANG("취소", "Cancel"));
  };
  run.command = [&](w::HWND h, int id, int) {
    if (id != 1) return false;
    const auto count = [&](int nId) {
      const double n = x::VAL(w::GetDlgItemText(h, nId)).Num();
      // Only 2 through 99 are accepted, and anything else becomes 0, which the check below
      // refuses. A fraction is cut, so 2.7 gives 2.
      return n >= 2 && n <= 99 ? static_cast<int>(n) : 0;
    };
    rows = count(101);
    // Means and Corr get a column count of 1 so that only their row count is tested; MKTYPEDTABLE
    // ignores it for them.
    cols = kind == TTyped::Cross ? count(102) : 1;
    if (rows == 0 || cols == 0) {
      const std::string msg = kind == TTyped::Cross ? SETLANG("열 또는 행의 수가 2 이상이어야 합니다.", "Cross information was invalid!")
                              : kind == TTyped::Means
                                  ? SETLANG("집단수가 2 이상이어야 합니다.", "Group number must be at least 2.")
                                  : SETLANG("비교 계수가 2개 이상이어야 합니다.", "Nnumbers of Correlation Coefficient must be at least 2.");
      w::MessageBox(h, msg, "", w::MB_OK | w::MB_ICONSTOP);
      // The dialog is not ended here, so it stays open and the user can correct the counts.
      return true;
    }
    w::EndDialog(h, 1);
    return true;
  };
  // Only EndDialog(h, 1) after valid counts leads to a table; any other result makes nothing.
  if (RUNDIALOG(name, run) != 1) return;
  const TTypedTable table = MKTYPEDTABLE(kind, rows, cols);
  if (table.oError) ShowError(*table.oError);
  const std::string& file = table.cFile;
  if (file.empty()) return;
  // Typed zeros of a cross table are counts, not missing values, while its window is up.
  const double keepMis = kv::common::SYS_MIS;
  // SYS_MIS changes only when it is 0, and it goes back to 0 after DBFOPEN returns. A value that
  // is already nonzero is left as it is.
  if (kind == TTyped::Cross && keepMis == 0) kv::common::SYS_MIS = -9999.9999;
  DBFOPEN(file, {}, false, true, kind == TTyped::Means, kind == TTyped::Corr);
  if (kind == TTyped::Cross && keepMis == 0) kv::common::SYS_MIS = 0;
}

}  // namespace

void TMKCROSS() { Wizard(TTyped::Cross); }
void TMKMEAN() { Wizard(TTyped::Means); }
void TMKCORR() { Wizard(TTyped::Corr); }

}  // namespace kv::data
