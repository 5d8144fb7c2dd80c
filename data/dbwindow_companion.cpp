// The record editing companion (TDb2): the data grid's columns, the layout of the two grids, the heading
// file, cell editing under the record lock, deleting a record and the grids' keys.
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
#include "common/error_report.h"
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

// --- the companion ---------------------------------------------------------------------------------------------

std::shared_ptr<TDb2> TDb2::New(TDBFOpen* oOwner) {
  auto f = std::make_shared<TDb2>();
  f->o = oOwner;
  return f;
}

std::string TDb2::FieldOf(int nColumn) const {
  auto b = o->Brw();
  if (!b || nColumn < 1 || nColumn > b->ColCount()) return {};
  auto it = aCargo.find(b->aColumns[nColumn - 1].get());
  return it == aCargo.end() ? std::string() : it->second;
}

int TDb2::NCOL2NFLD(int nColumn) const {
  const std::string f = FieldOf(nColumn);
  x::TWorkArea* wa = AreaOf(*o);
  return f.empty() || !wa ? 0 : wa->FieldPos(f);
}

namespace {

// The data of a field column: the field through the alias; logical fields shown as their texts, memo
// fields as their marker.
std::function<Value(const Value*)> FieldBlock(const std::string& alias, const std::string& field, char type) {
  return [alias, field, type](const Value* p) -> Value {
    x::TWorkArea* wa = x::WorkAreas().ByAlias(alias);
    if (!wa || !wa->Used()) throw x::KvError(x::EG_NOTABLE, 0, "the table is closed", "FIELDGET", "DBFCDX");
    const int pos = wa->FieldPos(field);
    if (p) {
      if (type == 'L' && p->IsChar()) wa->FieldPut(pos, Value::Logical(p->Str() == SHOWLOGIC(true)));
      else wa->FieldPut(pos, *p);
    }
    // A number that holds no value shows empty, whatever the missing-value code (0 would read as a value).
    if ((type == 'N' || type == 'F') && wa->FieldBlank(pos)) return Value::Char("");
    if (type == 'M') {
      // A memo whose pointer or block is damaged shows as a cell that failed, drawn among the others; what
      // is wrong (and with which file) is said once, when the user asks for the memo (Enter on the cell),
      // never in the middle of drawing the grid.
      std::string m;
      try {
        m = wa->FieldGet(pos).Str();
      } catch (const x::KvError& e) {
        if (!ISDATADAMAGE(e)) throw;
        return Value::Char("***");
      }
      if (m.empty()) return Value::Char("[Memo]");
      if (m.size() >= 3 && m[0] == 27 && m[1] == 'i' && m[2] == 27) return Value::Char("<Image>");
      return Value::Char("<Memo>");
    }
    Value v = wa->FieldGet(pos);
    if (type == 'L') return Value::Char(SHOWLOGIC(v.Bool()));
    return v;
  };
}

}  // namespace

void TDb2::SetField(const std::string& cAlias, TCBrowse& b) {
  x::TWorkArea* wa = x::WorkAreas().ByAlias(cAlias);
  if (!wa || wa->FieldCount() == 0) return;
  for (const auto& f : wa->Struct()) {
    TCColumn::Args a;
    a.cHeading = f.name;
    a.bData = FieldBlock(cAlias, f.name, f.type);
    a.lEdit = true;
    switch (f.type) {
      case 'M':
        a.nWidth = 8 * AvgCharWidth(b.oFont);
        a.uAlign = Value::Int(1);
        break;
      case 'L':
        a.nWidth = std::max(6 * static_cast<int>(f.name.size()), 60);
        a.uAlign = Value::Int(1);
        break;
      default:
        a.nWidth = BWidth(b.oFont, std::max(static_cast<int>(f.name.size()), f.len) + 1);
        a.uAlign = Value::Int(f.type == 'N' || f.type == 'F' ? 2 : f.type == 'D' ? 1 : 0);
    }
    auto c = TCColumn::New(a);
    aCargo[c.get()] = f.name;
    b.AddColumn(c);
  }
  TCColumn::Args last;
  last.cHeading = "";
  last.bData = [](const Value*) { return Value::Char(""); };
  last.nWidth = 1;
  auto c = TCColumn::New(last);
  aCargo[c.get()] = "";
  b.AddColumn(c);
}

void TDb2::BrwJustify(TCBrowse& b) {
  for (int c = 1; c <= b.ColCount(); ++c) {
    x::TWorkArea* wa = AreaOf(*o);
    const int pos = NCOL2NFLD(c);
    if (wa && pos && (wa->FieldInfoAt(pos).type == 'N' || wa->FieldInfoAt(pos).type == 'F'))
      b.aColumns[c - 1]->nAlign = 2;
  }
}

std::string TDb2::cGetHDRName() const { return CGETHDRNAME(o->cDBFName); }

void TDb2::LoadHd() {
  auto b = o->Brw();
  x::TWorkArea* wa = AreaOf(*o);
  if (!b || !wa) return;
  std::vector<std::string> names;
  for (int i = 1; i <= wa->FieldCount(); ++i) names.push_back(wa->FieldName(i));
  THeadingLoad load = LOADHD(o->cDBFName, names);
  if (load.aColumns.empty()) return;
  // Line k applies to column k: its heading, width and field (the column is rebound to that field).
  const auto specs = wa->Struct();
  for (size_t k = 0; k < load.aColumns.size() && k < b->aColumns.size(); ++k) {
    const THeadingColumn& h = load.aColumns[k];
    auto& col = b->aColumns[k];
    col->cHeading = h.cHeading;
    col->nWidth = h.nWidth;
    b->aColSizes[k] = h.nWidth;
    aCargo[col.get()] = h.cField;
    if (!h.cField.empty()) {
      auto it = std::find_if(specs.begin(), specs.end(), [&](const x::TFieldSpec& f) { return f.name == h.cField; });
      const char type = it == specs.end() ? 'C' : it->type;
      col->bData = FieldBlock(o->cAlias, h.cField, type);
      col->nAlign = type == 'N' || type == 'F' ? 2 : type == 'C' ? 0 : 1;
      if (!h.cPicture.empty()) col->cPicture = h.cPicture;
    } else {
      col->bData = [](const Value*) { return Value::Char(""); };
    }
  }
  b->Refresh();
  std::vector<THeadingColumn> cols;
  for (size_t k = 0; k < b->aColumns.size(); ++k)
    cols.push_back({b->aColumns[k]->cHeading, b->aColSizes[k], b->aColumns[k]->cPicture, FieldOf(static_cast<int>(k) + 1)});
  try {
    HDR2DBF(kv::common::DIRPRG(), o->cAlias, specs, cols);
  } catch (const x::KvError&) {
    // The dictionary is written for other programs only; a folder we cannot write keeps none.
  }
}

namespace {
std::vector<THeadingColumn> HeadingColumns(TDb2& d, const std::shared_ptr<TCBrowse>& b) {
  std::vector<THeadingColumn> cols;
  for (size_t k = 0; k < b->aColumns.size(); ++k)
    cols.push_back({b->aColumns[k]->cHeading, k < b->aColSizes.size() ? b->aColSizes[k] : b->aColumns[k]->nWidth,
                    b->aColumns[k]->cPicture, d.FieldOf(static_cast<int>(k) + 1)});
  return cols;
}
}  // namespace

bool TDb2::SaveHeader() {
  auto b = o->Brw();
  if (!b) return false;
  return SAVEHEADER(o->cDBFName, HeadingColumns(*this, b), o->aHeader);
}

bool TDb2::HeaderChanged() {
  auto b = o->Brw();
  return b && HEADERCHANGED(HeadingColumns(*this, b), o->aHeader);
}

void TDb2::Optimize() {
  auto b = o->Brw();
  if (!b || !AreaOf(*o) || !o->oDbfWnd || !o->oDbfWnd->hWnd) return;
  w::RECT rc = o->oDbfWnd->GetCliRect();
  const int bar = o->oDbfWnd->oBar ? o->oDbfWnd->oBar->nHeight() : 0;
  const int msg = o->oMsgBar && o->oMsgBar->lVisible ? o->oMsgBar->nHeight() : (o->oMsgBar ? o->oMsgBar->nHeight() : 0);
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top - bar - msg - (o->lCross ? 0 : 4);
  const int recW = RECNOWIDTH(o->oRecBrw ? o->oRecBrw->oFont : b->oFont, AreaOf(*o)->LastRec());
  if (o->oRecBrw && o->oRecBrw->hWnd) {
    o->oRecBrw->Move(bar, 0, recW, std::max(height, 20));
    if (!o->oRecBrw->aColSizes.empty()) o->oRecBrw->aColSizes[0] = recW;
  }
  if (b->hWnd) b->Move(bar, recW, std::max(width - recW - 7, 20), std::max(height, 20));
  if (b->lEditNow) b->EditKey(27);
  Harmony();
  b->CoorsUpdate();
}

void TDb2::Harmony(int nMode) {
  auto b = o->Brw();
  if (!b || !o->oRecBrw) return;
  if (nMode == 1) {
    o->oRecBrw->nRowPos = b->nRowPos;
    o->oRecBrw->Refresh();
  }
  if (b->nBlockCol != 0 && b->nBlockCol != b->nColAct) {
    b->nBlockCol = 0;
    b->Refresh();
  }
}

void TDb2::OptDataBrw() {
  auto b = o->Brw();
  if (!b || !o->oRecBrw) return;
  b->nRowPos = o->oRecBrw->nRowPos;
  b->Refresh();
}

std::string TDb2::BrwSeq() {
  x::TWorkArea* wa = AreaOf(*o);
  if (!wa) return {};
  long long n = wa->RecNo();
  if (wa->Eof()) n = 0;
  if (x::OrdNumber(*wa) != 0) {
    if (x::OrdIsUnique(*wa)) return {};
    if (!x::IsCdxFamily(wa->Driver())) n = wa->RecNo();
    else n = x::OrdKeyNo(*wa);
  }
  if (n == 0) return {};
  return x::PADL(std::to_string(n), static_cast<size_t>(Digits(wa->LastRec())));
}

void TDb2::OptColSize() {
  auto b = o->Brw();
  x::TWorkArea* wa = AreaOf(*o);
  if (!b || !wa) return;
  for (int c = 1; c <= b->ColCount(); ++c) {
    const int pos = NCOL2NFLD(c);
    if (!pos) continue;
    const auto info = wa->FieldInfoAt(pos);
    int n = std::max<int>(static_cast<int>(x::ALLTRIM(b->aColumns[c - 1]->cHeading).size()), info.len);
    n = std::max<int>(n, static_cast<int>(b->aColumns[c - 1]->cPicture.size()));
    if (info.type == 'M') n = 7;
    int wdt = BWidth(b->oFont, n + 1);
    if (info.type == 'L') wdt = std::max(wdt, 60);
    b->aColSizes[c - 1] = wdt;
    b->aColumns[c - 1]->nWidth = wdt;
  }
  b->Refresh();
}

void TDb2::HeadClrSet() {
  auto b = o->Brw();
  if (!b || b->nColAct < 1) return;
  const kv::classes::COLORREF fore = o->oRecBrw ? o->oRecBrw->nClrForeHead : 0, back = o->oRecBrw ? o->oRecBrw->nClrBackHead : 10461087;
  b->aHeadClr.assign(b->aColumns.size(), {fore, back});
  if (b->nColAct <= static_cast<int>(b->aHeadClr.size())) b->aHeadClr[b->nColAct - 1] = {16777215, 8421504};
  if (b->hWnd) b->DrawHeaders();
}

void TDb2::oBrwLClick(int, int) {
  auto b = o->Brw();
  if (!b) return;
  if (FieldOf(b->nColAct).empty() && b->nColAct > 1) b->GoLeft();
  if (b->nBlockCol != 0 && b->nBlockCol != b->nColAct) b->nBlockCol = 0;
  if (o->lTempRowEdit) {
    o->lTempRowEdit = false;
    b->lCellStyle = true;
  }
}

bool TDb2::EditFld(int nColumn, int nKey) {
  KV_TRACE("TDB2:EDITFLD");
  auto b = o->Brw();
  x::TWorkArea* wa = AreaOf(*o);
  if (!b || !wa) return false;
  if (EditRefused(*o)) return false;
  if (wa->LastRec() == 0) {
    AppRec(*o);
    return b->lEditNow;
  }
  int col = nColumn > 0 ? nColumn : b->nColAct;
  if (FieldOf(col).empty()) return false;
  if (lInEditEnd && b->hWnd) {
    b->nColAct = col;
    w::PostMessage(b->hWnd, w::WM_KEYDOWN, w::VK_RETURN, 0);
    return true;
  }
  const int pos = NCOL2NFLD(col);
  if (!pos) {
    w::MessageBeep(0);
    return false;
  }
  if (wa->Eof()) return false;
  // A shared table locks the record from the start of the edit until its value is written.
  if (wa->Shared()) {
    if (!wa->RLock()) {
      Moment(SETLANG("자료 잠금 오류", "Record lock error"));
      return false;
    }
    nLockedRec = wa->RecNo();
  }
  if (b->nBlockCol != 0 && b->nBlockCol == col) kv::common::NEDITDIR = 3;
  const auto info = wa->FieldInfoAt(pos);
  if (info.type == 'M') {
    // The memo editor, its menu at the cell; the memo is written when it was saved there. A memo that
    // cannot be read (its file damaged) is said with the file's name and opens no editor: saving over it
    // would lose what is left of it.
    std::string memo;
    try {
      memo = wa->FieldGet(pos).Str();
    } catch (const x::KvError& e) {
      if (!ISDATADAMAGE(e)) throw;
      if (wa->Shared()) wa->Unlock();
      nLockedRec = 0;
      DAMAGEALERT(e);
      return false;
    }
    const w::HFONT hFont = b->oFont ? b->oFont->hFont : w::HFONT{};
    const auto r = kv::controls::ATCBRWPOSR(b->hWnd, b->nRowPos, b->ColX(col), 10, hFont);
    const int h = r[2] - r[0];
    const w::POINT pt{b->ColX(col), b->nRowPos * h + h};
    // The memo goes back to the record it was read from, wherever the table stands when the editor ends
    // (a repaint of the grid behind it walks the records), and the user stays where that left them.
    const int64_t memoRec = wa->RecNo();
    if (EDITMEMO(memo, wa->FieldName(pos), b->hWnd, pt)) {
      const int64_t now = wa->RecNo();
      if (now != memoRec) wa->GoTo(memoRec);
      ops::Alert(ops::WriteField(*wa, pos, Value::Char(memo), true));
      if (now != memoRec) wa->GoTo(now);
      b->DrawSelect();
    } else {
      b->nLastCol = 0;
      if (wa->Shared()) wa->Unlock();
    }
    nLockedRec = 0;
    return false;
  }
  Value v = wa->FieldGet(pos);
  if (info.type == 'N' || info.type == 'F') v = WIDEEDITNUMBER(v, info.dec);
  std::string picture = b->aColumns[col - 1]->cPicture;
  std::vector<std::string> items;
  if (info.type == 'L') {
    items = GETCOMBOITEM();
    v = Value::Char(SHOWLOGIC(v.Bool()));
    picture = "@K";
  }
  TDBFOpen* owner = o;
  // A value the field cannot hold is refused as Enter (or an arrow) would take it, the text kept in the
  // editor to be mended.
  b->EditCol(col, v, picture, [owner, col](const Value& uNew, int nLast) {
    if (owner->oFriend) owner->oFriend->UpdBrwFld(uNew, nLast, col);
  }, items, nKey, [owner, pos](const Value& uNew) {
    const x::TWorkArea* a = AreaOf(*owner);
    const auto grid = owner->Brw();
    return a && grid && TYPEDREFUSED(*a, pos, *grid, uNew);
  });
  return true;
}

void TDb2::UpdBrwFld(const Value& uValue, int nKey, int nColumn) {
  struct TInEnd {
    bool& flag;
    explicit TInEnd(bool& f) : flag(f) { flag = true; }
    ~TInEnd() { flag = false; }
  } inEnd(lInEditEnd);
  auto b = o->Brw();
  x::TWorkArea* wa = AreaOf(*o);
  auto release = [&] {
    if (wa && wa->Shared() && nLockedRec) wa->Unlock();
    nLockedRec = 0;
  };
  if (!b || !wa) return;
  const bool fresh = nFreshRec != 0 && nFreshRec == wa->RecNo();
  nFreshRec = 0;
  // A record Enter appended and the user left at once (Esc, or the editor left empty for another cell),
  // nothing typed in it, is not kept.
  if (nKey == 27 || uValue.IsNil() || (fresh && nKey != 13 && uValue.Empty())) {
    release();
    if (fresh) DropBlankRecord();
    if (o->lTempRowEdit) {
      o->lTempRowEdit = false;
      b->lCellStyle = true;
    }
    return;
  }
  // The record must still be locked (shared use) by this edit.
  if (wa->Shared() && (nLockedRec != wa->RecNo() || !wa->IsLocked(static_cast<uint32_t>(wa->RecNo())))) {
    release();
    return;
  }
  const int pos = NCOL2NFLD(nColumn);
  if (!pos) {
    release();
    return;
  }
  // Taken on a click elsewhere: a value the field cannot hold is refused here, the field as it was.
  if (TYPEDREFUSED(*wa, pos, *b, uValue)) {
    release();
    return;
  }
  Value v = uValue;
  const char type = wa->FieldInfoAt(pos).type;
  if (type == 'L' && v.IsChar()) v = Value::Logical(x::ALLTRIM(v.Str()) == x::ALLTRIM(SHOWLOGIC(true)));
  // A number emptied in its editor, or a blank one left as it was, stays without a value: its editor
  // hands over 0 either way, which would turn a missing value into a stored 0.
  const bool blank = type == 'N' && (b->lEditEmptied || (!b->lEditChanged && wa->FieldBlank(pos)));
  const ops::TOpResult written = blank ? ops::WriteRecord(*wa, [&] { ops::PutBlankNumber(*wa, pos); }, nLockedRec != 0)
                                       : ops::WriteField(*wa, pos, v, nLockedRec != 0);
  nLockedRec = 0;
  if (!written.Ok()) {
    ops::Alert(written);
    return;
  }
  if (o->oRecBrw) o->oRecBrw->Refresh();
  if (o->lIsIndexed) {
    if (wa->RecNo() == wa->LastRec()) b->GoTop();
    b->UpStable();
  }
  b->Refresh();
  if (nKey != 13) return;
  const bool shift = w::GetKeyState(w::VK_SHIFT) < 0;
  const int dir = kv::common::NEDITDIR;
  auto nextRecord = [&](bool append) -> bool {
    wa->Skip(1);
    if (wa->Eof()) {
      if (!append || o->lCross) {
        wa->GoBottom();
        return false;
      }
      const long long before = wa->LastRec();
      AppRec(*o);
      if (x::TWorkArea* a = AreaOf(*o); a && a->LastRec() > before) nFreshRec = a->LastRec();
      return false;  // AppRec opened the editor of the new record
    }
    b->UpStable();
    return true;
  };
  // The column the edit goes on in becomes the current one, its heading marked as the current column's.
  auto toColumn = [&](int c) {
    b->nColAct = c;
    HeadClrSet();
  };
  if ((dir == 1 || dir == 2) && shift) {
    toColumn(1);
    if (nextRecord(true)) EditFld(1);
  } else if (dir == 2) {
    int next = nColumn + 1;
    if (next <= b->ColCount() && !FieldOf(next).empty()) {
      toColumn(next);
      EditFld(next);
    } else {
      toColumn(1);
      // nextRecord has put the grid's row on the next record already.
      if (nextRecord(true)) EditFld(1);
    }
  } else if (dir == 3) {
    wa->Skip(1);
    if (wa->Eof()) {
      wa->GoBottom();
      if (o->lCross) return;
      w::MessageBeep(0);
      const long long before = wa->LastRec();
      AppRec(*o);
      if (x::TWorkArea* a = AreaOf(*o); a && a->LastRec() > before) nFreshRec = a->LastRec();
      return;
    }
    b->UpStable();
    EditFld(nColumn);
  }
}

void TDb2::DropBlankRecord() {
  x::TWorkArea* wa = AreaOf(*o);
  if (!wa || wa->Eof() || wa->RecNo() != wa->LastRec()) return;
  // Only a record whose every byte is still blank: a value typed (a 0 too) keeps it.
  std::vector<uint8_t> rec(wa->Table()->RecordLen());
  wa->Commit();
  wa->Table()->ReadRecord(static_cast<uint32_t>(wa->RecNo()), rec.data());
  if (std::any_of(rec.begin() + 1, rec.end(), [](uint8_t c) { return c != ' '; })) return;
  DelRec(true, true);
}

bool TDb2::DelRec(bool lNoAsk, bool lPack) {
  auto b = o->Brw();
  x::TWorkArea* wa = AreaOf(*o);
  if (!b || !wa || wa->Eof() || wa->LastRec() == 0) return false;
  if (!lNoAsk && Box(SETLANG("자료를 삭제하시겠습니까?", "Delete this record ?"), SETLANG("자료삭제", "Please, confirm"),
                     w::MB_YESNO | w::MB_DEFBUTTON2 | w::MB_ICONQUESTION) != w::IDYES)
    return false;
  const long long before = wa->LastRec();
  const long long rec = wa->RecNo();
  {
    // Packing writes the table anew and renames it over the old one: the table alone for it, and shared
    // again afterwards when the window had it shared. It is taken before the record is marked: when it is
    // refused (another window or user has the table) the record stays as it was, drawn in its place
    // behind the box that says so, and there is no mark to take back.
    std::optional<TAloneForCommand> alone;
    if (lPack && !o->lIsIndexed) {
      alone.emplace(*o, SETLANG("자료는 삭제되지 않고 그대로 남습니다.", "The record stays as it was."));
      if (!alone->Held()) return false;
      wa = AreaOf(*o);
      if (!wa) return false;
      wa->GoTo(rec);
    }
    if (const ops::TOpResult del = ops::WriteRecord(*wa, [wa] { wa->Delete(); }); !del.Ok()) {
      ops::Alert(del);
      return false;
    }
    if (alone) {
      if (const ops::TOpResult packed = ops::Pack(*wa); !packed.Ok()) {
        ops::Alert(packed);
        return false;
      }
    }
  }
  wa = AreaOf(*o);
  if (rec == 1 || wa->LastRec() == 0) {
    wa->GoTop();
    b->GoTop();
  } else {
    wa->GoTo(rec - 1);
    b->UpStable();
  }
  ResizeIfDigits(*o, before);
  RunChange(*o);
  Harmony();
  REFRESH(*o);
  return true;
}

Reply TDb2::AccBrw(int nKey, int) {
  KV_TRACE("TDB2:ACCBRW");
  auto b = o->Brw();
  x::TWorkArea* wa = AreaOf(*o);
  if (!b) return kNil;
  const bool ctrl = w::GetKeyState(w::VK_CONTROL) < 0, shift = w::GetKeyState(w::VK_SHIFT) < 0;
  // The open cell editor has the keys: the grid acts on none of them meanwhile.
  if (b->lEditNow) return Reply::Num(0);
  switch (nKey) {
    case w::VK_RETURN:
      if (EditRefused(*o)) return Reply::Num(0);
      if (ctrl && !o->lCross) {
        // The record window, again on the next record while the user chooses Continue.
        while (EditRec(*o)) {
          x::TWorkArea* a = AreaOf(*o);
          if (!a) break;
          a->Skip(1);
          if (a->Eof()) {
            AppRec(*o);
            if (b->lEditNow) b->EditKey(27);
          }
          b->UpStable();
          b->Refresh();
        }
        return Reply::Num(0);
      }
      EditFld(0);
      return Reply::Num(0);
    case w::VK_INSERT:
      if (EditRefused(*o) || o->lCross) return Reply::Num(0);
      // Shift+Insert pastes the clipboard's text from the current cell on, as the menu's Clipboard Paste.
      if (shift) CLIPPASTE(*o);
      else InsRec(*o);
      return Reply::Num(0);
    case w::VK_DELETE:
      if (EditRefused(*o) || o->lCross) return Reply::Num(0);
      DelRec(false, true);
      return Reply::Num(0);
    case w::VK_DOWN:
      if (o->lError || o->lCross || !wa) return kNil;
      if (b->lHitBottom && (wa->Eof() || wa->RecNo() == wa->LastRec())) {
        if (FilteredOrIndexed(*o)) {
          Box(SETLANG("선택 상태에서는 자료를 추가 할수 없습니다.", "Can't add new record in filtered or indexed"),
              SETLANG("자료추가", "Add Record"), w::MB_OK | w::MB_ICONEXCLAMATION);
        } else if (Box(SETLANG("자료를 추가할까요?", "Add new record?"), SETLANG("자료추가", "Add Record"),
                       w::MB_YESNO | w::MB_ICONQUESTION) == w::IDYES) {
          AppRec(*o);
        }
      }
      return kNil;
    case w::VK_HOME:
      if (ctrl) b->GoTop();
      HeadClrSet();
      return kNil;
    case w::VK_END:
      if (ctrl) b->GoBottom();
      if (FieldOf(b->nColAct).empty() && b->nColAct > 1) b->GoLeft();
      HeadClrSet();
      return kNil;
    case w::VK_RIGHT:
      if (FieldOf(b->nColAct).empty() && b->nColAct > 1) b->GoLeft();
      HeadClrSet();
      return kNil;
    case w::VK_LEFT:
      HeadClrSet();
      return kNil;
    case 'F':
      if (!ctrl) return kNil;
      DOSEARCH(*o, 0);
      return Reply::Num(0);
    default: return kNil;
  }
}

Reply TDb2::RecBrwKeyDown(int nKey) {
  auto b = o->Brw();
  if (!b) return kNil;
  switch (nKey) {
    case w::VK_RETURN:
      kv::common::NEDITDIR = 2;
      o->lTempRowEdit = true;
      b->lCellStyle = false;
      b->nColAct = 1;
      if (b->hWnd) b->SetFocus();
      return AccBrw(nKey, 0);
    case w::VK_INSERT:
    case w::VK_DELETE:
    case w::VK_DOWN: return AccBrw(nKey, 0);
    case w::VK_UP:
      if (o->oRecBrw) o->oRecBrw->Refresh();
      return kNil;
    default: return kNil;
  }
}

Reply TDb2::BrwKeyChar(int nKey) {
  auto b = o->Brw();
  if (!b) return kNil;
  if (nKey == -999) {
    HanCheck();
    return Reply::Num(0);
  }
  if (nKey >= 1 && nKey <= 26) return Reply::Num(0);
  if (b->lEditNow) return Reply::Num(0);
  // The character goes on to the editor it opens.
  EditFld(0, nKey);
  return Reply::Num(0);
}

void TDb2::HanCheck() {
  auto b = o->Brw();
  if (!b || b->lEditNow) return;
  x::TWorkArea* wa = AreaOf(*o);
  const int pos = NCOL2NFLD(b->nColAct);
  if (!wa || !pos || wa->FieldInfoAt(pos).type == 'N') return;
  if (EditFld(0) && b->oEditGet) b->oEditGet->DeleteAll();
}

}  // namespace kv::data
