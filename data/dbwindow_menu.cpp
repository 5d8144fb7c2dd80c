// The data grid's context menu: its items as the table's state allows them, and the right click.
#include "data/dbwindow.h"


#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "data/dbwindow_internal.h"
#include "data/field_menu.h"
#include "data/heading_file.h"
#include "data/memo_editor.h"
#include "data/shared_use.h"
#include "data/ops/tableops.h"
#include "data/window_fields.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/paths.h"
#include "platform/win/clipboard.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/file_replace.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/scratch_files.h"
#include "platform/xbase/strings.h"
#include "common/config.h"
#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "source/classes/btnbmp.h"
#include "source/classes/font.h"
#include "source/classes/natives.h"
#include "source/classes/stock/clipboard.h"
#include "source/classes/stock/mdi.h"
#include "source/classes/stock/menu.h"

namespace kv::data {
using namespace detail;

// --- the context menu --------------------------------------------------------------------------------------

std::vector<TPopupItem> BRWMENUITEMS(TDBFOpen& o, int nColumn) {
  // The items for a right click on grid column nColumn. A closed table counts as one without
  // records, so Edit, Edit by, Insert, Delete and Copy are greyed, as they are on an empty table.
  x::TWorkArea* wa = AreaOf(o);
  const bool hasRecords = wa && wa->LastRec() > 0;
  // Each action keeps a pointer to the window, not a copy, and runs only when its item is chosen,
  // so the window must still exist then.
  TDBFOpen* self = &o;
  // An item without an action serves as a separator or as the head of a submenu (aSub); an item is
  // active unless told otherwise.
  auto item = [](std::string prompt, std::string res, std::function<void()> act = nullptr, bool active = true) {
    TPopupItem i;
    i.cPrompt = std::move(prompt);
    i.cResName = std::move(res);
    i.bAction = std::move(act);
    i.lActive = active;
    return i;
  };
  // A separator is an item whose prompt is "-", with no resource and no action; the same one is
  // pushed wherever a line is wanted.
  const TPopupItem sep = item("-", "");
  std::vector<TPopupItem> m;
  // A cross window's menu holds only the three edit-direction choices and returns at once, with
  // none of the record commands below.
  if (o.lCross) {
    // Menu order against the value set: cell 1, rows 3, columns 2. A choice only sets the global
    // NEDITDIR; the check mark shows the value it had when the menu was built.
    const int dirs[3] = {1, 3, 2};
    const char* ko[3] = {"셀(&E)", "행(&R)", "열(&C)"};
    const char* en[3] = {"C&ell", "&Rows", "&Columns"};
    for (int k = 0; k < 3; ++k) {
      const int d = dirs[k];
      TPopupItem i = item(SETLANG(ko[k], en[k]), "", [d] { kv::common::NEDITDIR = d; });
      i.lChecked = kv::common::NEDITDIR == d;
      m.push_back(i);
    }
    return m;
  }
  m.push_back(item(SETLANG("정보(&I)", "&Info"), "M_INFO", [self, nColumn] { COLINFO(*self, nColumn); }));
  m.push_back(sep);
  // Go To has no action of its own; its subitems jump to a record number, go to a field, or search
  // in the clicked column.
  TPopupItem go = item(SETLANG("이동(&G)", "&Go To"), "B16_TableFind");
  go.aSub = {item(SETLANG("행(&R)", "&Row"), "", [self] { JUMPTO(*self); }),
             item(SETLANG("열(&C)", "&Column"), "", [self] { GOTOFIELD(*self); }),
             item(SETLANG("검색(&F)", "&Find"), "", [self, nColumn] { DOSEARCH(*self, nColumn); })};
  m.push_back(go);
  m.push_back(sep);
  m.push_back(item(SETLANG("편집(&E)", "&Edit"), "M_TEXTBOX", [self, nColumn] { self->oFriend->EditFld(nColumn); },
                   hasRecords));
  // The same three direction choices as the cross window's menu, here as a submenu, greyed when
  // there are no records.
  TPopupItem by = item(SETLANG("편집방식(&B)", "Edit &by"), "M_EDIT", nullptr, hasRecords);
  const int dirs[3] = {1, 3, 2};
  const char* ko[3] = {"셀(&E)", "행(&R)", "열(&C)"};
  const char* en[3] = {"C&ell", "&Rows", "&Columns"};
  for (int k = 0; k < 3; ++k) {
    const int d = dirs[k];
    TPopupItem i = item(SETLANG(ko[k], en[k]), "", [d] { kv::common::NEDITDIR = d; });
    i.lChecked = kv::common::NEDITDIR == d;
    by.aSub.push_back(i);
  }
  m.push_back(by);
  m.push_back(sep);
  // Insert is left out of a filtered or indexed grid: InsRec moves records by their position in
  // the file, which only the natural unfiltered order shows.
  if (!FilteredOrIndexed(o)) {
    TPopupItem ins = item(SETLANG("삽입(&I)", "&Insert"), "B16_Insert", nullptr, hasRecords);
    ins.aSub = {item(SETLANG("행(&R)", "&Row"), "", [self] { InsRec(*self); }),
                item(SETLANG("열(&C)", "&Column"), "", [self, nColumn] {
                  // FIELDINS answers a file name when the table was rebuilt with the new field;
                  // that file is opened through the installed browse hook, if there is one. An
                  // empty answer opens nothing.
                  const std::string file = FIELDINS(*self, self->oFriend->FieldOf(nColumn));
                  if (!file.empty() && Hooks().bBrowse) Hooks().bBrowse(file);
                })};
    m.push_back(ins);
  }
  // Delete, unlike Insert, is offered whatever the filter or index.
  TPopupItem del = item(SETLANG("삭제(&D)", "&Delete"), "M_DEL", nullptr, hasRecords);
  del.aSub = {item(SETLANG("행(&R)", "&Row"), "", [self] { self->oFriend->DelRec(); }),
              item(SETLANG("열(&C)", "&Column"), "", [self, nColumn] {
                // The rebuild closes this window (and its object): only the answer is used afterwards.
                const std::string file = FIELDDEL(*self, self->oFriend->FieldOf(nColumn));
                if (!file.empty() && Hooks().bBrowse) Hooks().bBrowse(file);
              })};
  m.push_back(del);
  m.push_back(sep);
  m.push_back(item(SETLANG("복사(&C)", "&Copy"), "M_COPY", [self] { COPYREC(*self); }, hasRecords));
  // Paste is active only while a record is kept; COPYREC of selected rows empties the kept record,
  // so Paste is greyed after it.
  m.push_back(item(SETLANG("붙임(&P)", "&Paste"), "M_PASTE", [self] { PASTEREC(*self); }, !CopiedRecord().empty()));
  m.push_back(sep);
  m.push_back(item(SETLANG("변환(&R)", "&Replace"), "M_SCRIPT", [self, nColumn] {
    // A widened field closes this window (and its object): only the answer is used afterwards.
    const std::string file = CHANGEFLD(*self, nColumn);
    if (!file.empty() && Hooks().bBrowse) Hooks().bBrowse(file);
  }));
  m.push_back(sep);
  m.push_back(item(SETLANG("열 크기(&O)", "&Optimize"), "SIZE", [self] { self->oFriend->OptColSize(); }));
  m.push_back(sep);
  m.push_back(item(SETLANG("클립보드 복사", "Clipboard Copy"), "B16_COPY3", [self] { CLIPCOPY(*self); }));
  // Clipboard Paste is active only if the clipboard holds text when the menu is built.
  m.push_back(item(SETLANG("클립보드 붙임", "Clipboard Paste"), "B16_PASTE3", [self] { CLIPPASTE(*self); },
                   w::IsClipboardFormatAvailable(w::CF_TEXT)));
  m.push_back(sep);
  m.push_back(item(SETLANG("통계(&S)", "&Statistics"), "M_STATICS", [self, nColumn] { STATFLD(*self, nColumn); }));
  m.push_back(item(SETLANG("그래프(&G)", "&Graphics"), "M_CHART", [self, nColumn] { DBF2CHART(*self, nColumn); }));
  return m;
}

void BrwMenu(TDBFOpen& o, int nRow, int nCol) {
  auto b = o.Brw();
  if (!b || !b->hWnd) return;
  // The pixel column nCol turned into the grid's column number.
  const int col = b->nAtCol(nCol);
  // A click on the heading row is the column information's (not a menu).
  if (kv::controls::NTCWROW(b->hWnd, {}, nRow, b->oFont ? b->oFont->hFont : w::HFONT{}) == 0) {
    // A heading click on a column numbered nAddedCol or lower does nothing.
    if (col > o.nAddedCol) COLINFO(o, col);
    return;
  }
  // The menu is a click elsewhere for an open cell editor: it ends, its value written, before any item runs.
  COMMITCELLEDIT(o);
  // Items added between MENUBEGIN and MENUEND go into this popup; Activate shows it at the click,
  // and End is called once Activate returns.
  auto pop = kv::classes::MENUBEGIN(true, false, b);
  AddPopupItems(BRWMENUITEMS(o, col));
  kv::classes::MENUEND();
  pop->Activate(nRow, nCol, b);
  pop->End();
}

}  // namespace kv::data
