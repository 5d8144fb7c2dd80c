// The record window: one row per field column of the current record, written back by Save or Continue
// under the record lock.
#include "data/dbwindow.h"


#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "data/dbwindow_internal.h"
#include "data/field_menu.h"
#include "data/heading_file.h"
#include "data/memo_editor.h"
#include "data/shared_use.h"
#include "data/ops/tableops.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/paths.h"
#include "platform/win/clipboard.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/res.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/dbf_funcs.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "platform/xbase/file_replace.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/scratch_files.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/text_out.h"
#include "platform/xbase/valuefuncs.h"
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

// --- the record window ----------------------------------------------------------------------------------

namespace {

TRecordPrinter& RecordPrinter() {
  static TRecordPrinter fn;
  return fn;
}

std::weak_ptr<TRecordEdit>& ActiveRecEdit() {
  static std::weak_ptr<TRecordEdit> r;
  return r;
}

// Every record window open now (a record window may be opened again from the grid while one is open).
std::vector<std::weak_ptr<TRecordEdit>>& OpenRecEdits() {
  static std::vector<std::weak_ptr<TRecordEdit>> all;
  return all;
}

std::string RecValueText(const Value& v, char type) {
  if (type == 'L') return v.Bool() ? kv::common::CYESLOGIC : kv::common::CNOLOGIC;
  if (type == 'M') {
    // The memo's first line stands for it in the list.
    const std::string m = x::MEMO2TXT(v, kv::common::CYESLOGIC, kv::common::CNOLOGIC);
    const size_t end = m.find_first_of("\r\n");
    return end == std::string::npos ? m : m.substr(0, end);
  }
  return kv::classes::CVALTOCHAR(v);
}

// The picture of a field's type for the record window's first column, as the number of its bitmap handle.
// The five pictures are loaded once and kept for the rest of the run, like the frame's own type pictures.
Value TypeIcon(char type) {
  const char* name = "Chain";
  switch (type) {
    case 'D': name = "Date"; break;
    case 'L': name = "Logic"; break;
    case 'N':
    case 'F': name = "Number"; break;
    case 'M': name = "Memo"; break;
    default: break;
  }
  static std::map<std::string, w::HBITMAP> loaded;
  w::HBITMAP& h = loaded[name];
  if (!h) h = w::LoadResBitmap(w::HINSTANCE{}, name);
  return Value::Int(static_cast<int64_t>(h.Number()));
}

}  // namespace

std::shared_ptr<TRecordEdit> ACTIVERECEDIT() { return ActiveRecEdit().lock(); }

bool RECORDWINDOWOPEN(const TDBFOpen& o) {
  for (const auto& weak : OpenRecEdits())
    if (auto r = weak.lock(); r && r->o == &o && r->oWnd && w::IsWindow(r->oWnd->hWnd)) return true;
  return false;
}

std::string TRecordEdit::RowText(size_t i, char type) const {
  return i < aBlank.size() && aBlank[i] ? std::string() : RecValueText(aValues[i], type);
}

bool TRecordEdit::Edited(size_t i) const {
  if (i >= aValues.size() || i >= aOrig.size()) return false;
  if (aBlank[i] != aOrigBlank[i]) return true;
  if (aBlank[i]) return false;
  const Value& now = aValues[i];
  const Value& was = aOrig[i];
  switch (aTypes[i]) {
    case 'M': return now.Str() != was.Str();
    case 'L': return now.Bool() != was.Bool();
    // A text is stored padded with blanks: blanks typed or taken off at its end change nothing.
    case 'C': return x::TRIM(now.Str()) != x::TRIM(was.Str());
    // A number or date as its text: the value shown when nothing was typed over it (a number stored with
    // more decimals than its field has reads back as its text shows it) is no change.
    default: return x::ALLTRIM(kv::classes::CVALTOCHAR(now)) != x::ALLTRIM(kv::classes::CVALTOCHAR(was));
  }
}

bool TRecordEdit::Changed() const {
  for (size_t i = 0; i < aValues.size(); ++i)
    if (Edited(i)) return true;
  return false;
}

void TRecordEdit::EditRow(int nRow) {
  if (!oList || nRow < 1 || nRow > static_cast<int>(aValues.size())) return;
  x::TWorkArea* wa = AreaOf(*o);
  if (!wa) {
    Box(SETLANG("테이블이 닫혀 자료를 편집할 수 없습니다.", "Record not updated because its owner Browse is closed"),
        SETLANG("자료편집", "Edit Record"), w::MB_OK | w::MB_ICONEXCLAMATION);
    if (oWnd) oWnd->End();
    return;
  }
  const char type = wa->FieldInfoAt(aFields[nRow - 1]).type;
  if (type == 'M') {
    // A memo in the memo editor, titled with its heading; kept in the list until Save.
    std::string memo = aValues[nRow - 1].Str();
    if (MEMOEDITOR(memo, oList->aArray[nRow - 1][1].Str(), oWnd ? oWnd->hWnd : w::HWND{})) {
      aValues[nRow - 1] = Value::Char(memo);
      oList->aArray[nRow - 1][2] = Value::Char(RecValueText(aValues[nRow - 1], type));
      oList->Refresh();
    }
    return;
  }
  oList->nAt = nRow;
  Value v = aValues[nRow - 1];
  if (type == 'N' || type == 'F') v = WIDEEDITNUMBER(v, wa->FieldInfoAt(aFields[nRow - 1]).dec);
  std::string picture = "@K";
  std::vector<std::string> items;
  if (type == 'L') {
    // A logical that holds no value offers both texts, neither chosen: only a choice gives it one.
    items = {kv::common::CYESLOGIC, kv::common::CNOLOGIC};
    v = Value::Char(aBlank[nRow - 1] ? std::string() : v.Bool() ? kv::common::CYESLOGIC : kv::common::CNOLOGIC);
  }
  std::weak_ptr<TRecordEdit> weak = ActiveRecEdit();
  oList->EditCol(3, v, type == 'L' ? std::string() : picture, [weak, nRow, type](Value uNew, int nKey) {
    auto self = weak.lock();
    if (!self || uNew.IsNil() || nKey == 27) return;
    // Taken on a click elsewhere: a value the field cannot hold is refused here, the row as it was.
    if (const x::TWorkArea* a = AreaOf(*self->o);
        a && self->oList && TYPEDREFUSED(*a, self->aFields[nRow - 1], *self->oList, uNew))
      return;
    const size_t i = static_cast<size_t>(nRow - 1);
    if (type == 'L') self->aBlank[i] = false;
    if (type == 'N' || type == 'F') {
      // Emptied: no value (never 0); left as it was: a blank number stays blank.
      if (self->oList && self->oList->lEditEmptied) self->aBlank[i] = true;
      else if (self->oList && self->oList->lEditChanged) self->aBlank[i] = false;
      if (self->aBlank[i]) uNew = Value::Int(0);
    }
    self->aValues[i] = type == 'L' && uNew.IsChar() ? Value::Logical(uNew.Str() == kv::common::CYESLOGIC) : uNew;
    if (self->oList) {
      self->oList->aArray[nRow - 1][2] = Value::Char(self->RowText(i, type));
      self->oList->Refresh();
    }
    if (nKey == 13 && nRow < static_cast<int>(self->aValues.size())) {
      // The next row's editor opens once this one is gone.
      self->oList->GoDown();
      if (self->oList->hWnd) w::PostMessage(self->oList->hWnd, w::WM_KEYDOWN, w::VK_RETURN, 0);
    }
  }, items, 0, [weak, nRow](const Value& uNew) {
    // Enter or an arrow on a value the field cannot hold: refused, the text kept in the editor.
    auto self = weak.lock();
    const x::TWorkArea* a = self ? AreaOf(*self->o) : nullptr;
    return a && self->oList && TYPEDREFUSED(*a, self->aFields[nRow - 1], *self->oList, uNew);
  });
}

bool TRecordEdit::Save(bool lCont) {
  x::TWorkArea* wa = AreaOf(*o);
  if (!wa) {
    Box(SETLANG("테이블이 닫혀 자료를 편집할 수 없습니다.", "Record not updated because its owner Browse is closed"),
        SETLANG("자료편집", "Edit Record"), w::MB_OK | w::MB_ICONEXCLAMATION);
    if (oWnd) oWnd->End();
    return false;
  }
  if (oList && oList->lEditNow) oList->EditKey(13);
  x::WorkAreas().Select(o->cAlias);
  wa->GoTo(nRec);
  // Only the fields the user changed are written: every other keeps its bytes (a blank logical, number or
  // date, a number stored with more digits than its text shows, a memo, whatever another writer left).
  std::vector<size_t> edited;
  for (size_t i = 0; i < aFields.size(); ++i)
    if (Edited(i)) edited.push_back(i);
  if (!edited.empty()) {
    // A refused lock writes nothing and says so: the window stays, with the values as edited.
    const ops::TOpResult written = ops::WriteRecord(*wa, [&] {
      for (size_t i : edited) {
        if (aBlank[i]) ops::PutBlankNumber(*wa, aFields[i]);
        else wa->FieldPut(aFields[i], aValues[i]);
      }
    });
    if (!written.Ok()) {
      ops::Alert(written);
      return false;
    }
  }
  lContinue = lCont;
  if (auto b = o->Brw()) b->Refresh();
  lLeaving = true;
  if (oWnd) oWnd->End();
  return true;
}

bool TRecordEdit::CloseAsk() {
  if (lLeaving) return true;
  if (oList && oList->lEditNow) {
    // A value still in its editor counts as typed: one its field can not hold is said again, as Enter says
    // it, and the window stays with the text to be mended (Esc gives it up).
    if (oList->EditRefused(w::VK_RETURN)) return false;
    oList->EditKey(13);
  }
  if (!Changed()) return true;
  switch (MEMOCLOSEASK(oWnd ? oWnd->hWnd : w::HWND{})) {
    case w::IDYES: Save(false); return false;  // Save closed the window itself, or it stays when it could not write
    case w::IDNO: lLeaving = true; return true;
    default: return false;
  }
}

TRecordPrinter SETRECORDPRINTER(TRecordPrinter fn) { return std::exchange(RecordPrinter(), std::move(fn)); }

void TRecordEdit::Print() {
  if (!RecordPrinter()) {
    w::MessageBox(oWnd ? oWnd->hWnd : w::HWND{},
                  SETLANG("이 프로그램에서는 출력할 수 없습니다.", "Printing is not available in this program."),
                  SETLANG("출력", "Print"), w::MB_OK | w::MB_ICONINFORMATION);
    return;
  }
  // The rows as they are shown, edits included: the heading and the value of each field.
  std::vector<std::string> headings;
  std::vector<Value> values;
  if (oList)
    for (const auto& row : oList->aArray) {
      headings.push_back(row.size() > 1 ? row[1].Str() : std::string());
      values.push_back(row.size() > 2 ? row[2] : Value::Char(""));
    }
  const std::string table = o ? kv::common::TAKEOFFEXT(kv::common::FILEPARTS(o->cDBFName, 0)) : std::string();
  RecordPrinter()(headings, values, table, nRec);
}

void TRecordEdit::Discard() {
  if (oList && oList->lEditNow) oList->EditKey(27);
  lLeaving = true;
  if (oWnd) oWnd->End();
}

bool EditRec(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  auto b = o.Brw();
  if (!wa || !b || wa->Eof()) return false;
  auto r = std::make_shared<TRecordEdit>();
  r->o = &o;
  r->nRec = wa->RecNo();
  std::vector<std::vector<Value>> rows;
  for (int c = 1; c <= b->ColCount(); ++c) {
    const int pos = o.oFriend->NCOL2NFLD(c);
    if (!pos) continue;
    const char type = wa->FieldInfoAt(pos).type;
    r->aFields.push_back(pos);
    r->aTypes.push_back(type);
    r->aValues.push_back(wa->FieldGet(pos));
    r->aBlank.push_back(x::FieldNoValue(*wa, pos));
    r->aOrig.push_back(r->aValues.back());
    r->aOrigBlank.push_back(r->aBlank.back());
    rows.push_back({TypeIcon(type), Value::Char(b->aColumns[c - 1]->cHeading),
                    Value::Char(r->RowText(r->aValues.size() - 1, type))});
  }
  if (r->aFields.empty()) {
    Box(SETLANG("편집할 필드가 없습니다.", "No fields to edit"), SETLANG("자료편집", "Edit Record"),
        w::MB_OK | w::MB_ICONEXCLAMATION);
    return false;
  }
  std::shared_ptr<kv::classes::TMdiFrame> frame = Hooks().frame ? Hooks().frame() : nullptr;
  if (!frame) return false;
  ActiveRecEdit() = r;
  OpenRecEdits().push_back(r);
  const w::RECT fr = frame->oWndClient ? frame->oWndClient->GetCliRect() : frame->GetCliRect();
  kv::classes::TMdiChild::Args a;
  a.oWnd = frame;
  a.nTop = 10, a.nLeft = 10;
  a.nRight = 10 + std::max(300, static_cast<int>(fr.right - fr.left) - 300);
  a.nBottom = 10 + std::max(100, static_cast<int>(fr.bottom - fr.top) - 120);
  a.cTitle = "Record: " + kv::common::TAKEOFFEXT(kv::common::FILEPARTS(o.cDBFName, 0)) + "  No.: " + std::to_string(r->nRec);
  auto child = kv::classes::TMdiChild::New(a);
  child->SetColor(0, 12632256);
  r->oWnd = child;
  std::weak_ptr<TRecordEdit> weak = r;
  child->bValid = [weak](kv::classes::TWindow&) {
    auto self = weak.lock();
    return !self || self->CloseAsk();
  };
  auto bar = kv::classes::TBar::New(child, 28, 28, true);
  auto button = [&](const char* res, const std::string& tip, std::function<void(TRecordEdit&)> act, bool group = false) {
    kv::classes::TBtnBmp::BarArgs ba;
    ba.cResName1 = res;
    ba.cToolTip = tip;
    ba.lGroup = group;
    ba.oBar = bar;
    ba.bAction = [weak, act](kv::classes::TBtnBmp&) {
      if (auto self = weak.lock(); self && act) act(*self);
    };
    kv::classes::TBtnBmp::NewBar(ba);
  };
  button("B16_First2", SETLANG("처음 필드", "First field"), [](TRecordEdit& e) { e.oList->GoTop(); });
  button("B16_Prev2", SETLANG("이전 필드", "Previous field"), [](TRecordEdit& e) { e.oList->GoUp(); });
  button("B16_Next2", SETLANG("다음 필드", "Next field"), [](TRecordEdit& e) { e.oList->GoDown(); });
  button("B16_Last2", SETLANG("최종 필드", "Last field"), [](TRecordEdit& e) { e.oList->GoBottom(); });
  button("M_Printer", SETLANG("출력", "Print"), [](TRecordEdit& e) { e.Print(); }, true);
  button("B16_Save", SETLANG("저장", "Save"), [](TRecordEdit& e) { e.Save(false); });
  button("B16_Save2", SETLANG("계속", "Continue"), [](TRecordEdit& e) { e.Save(true); });
  button("M_Exit", SETLANG("마침", "Discard changes"), [](TRecordEdit& e) { e.Discard(); }, true);
  TDbMsgBar::New(child, SETLANG("레코드 편집", "Record Edit"), kv::classes::KV_FONT(9));

  TCBrowse::Args la;
  la.oWnd = child;
  la.lPixel = true;
  la.nRow = bar->nHeight();
  la.nWidth = 600;
  la.nHeight = 200;
  la.oFont = b->oFont ? kv::classes::KV_CLONEFONT(b->oFont) : nullptr;
  la.nClrFore = kv::common::NFORECOLOR;
  la.nClrBack = static_cast<int>(kv::common::NBACKCOLOR);
  la.cAlias = "ARRAY";
  auto list = TCBrowse::New(la);
  const char* heads[3] = {"", "Field", "Value"};
  const int widths[3] = {18, 150, 400};
  for (int k = 0; k < 3; ++k) {
    TCColumn::Args c;
    c.cHeading = heads[k];
    c.nWidth = widths[k];
    std::weak_ptr<TCBrowse> wl = list;
    c.bData = [wl, k](const Value*) -> Value {
      auto l = wl.lock();
      if (!l || l->nAt < 1 || l->nAt > static_cast<long long>(l->aArray.size())) return Value::Char("");
      return l->aArray[l->nAt - 1][k];
    };
    c.lBitmap = k == 0;
    if (k == 1) {
      c.bClrFore = [](int, int) -> kv::classes::COLORREF { return 0; };
      c.bClrBack = [](int, int) -> kv::classes::COLORREF { return 12632256; };
    }
    list->AddColumn(TCColumn::New(c));
  }
  list->SetArray(rows);
  list->bLDblClick = [weak](int, int, int) {
    if (auto self = weak.lock()) self->EditRow(static_cast<int>(self->oList->nAt));
    return kNil;
  };
  list->bKeyDown = [weak](int nKey, int) {
    auto self = weak.lock();
    if (!self) return kNil;
    if (nKey == w::VK_RETURN) {
      if (w::GetKeyState(w::VK_CONTROL) < 0) self->Save(false);
      else self->EditRow(static_cast<int>(self->oList->nAt));
      return Reply::Num(0);
    }
    if (nKey == w::VK_ESCAPE) {
      if (self->oWnd) self->oWnd->End();
      return Reply::Num(0);
    }
    return kNil;
  };
  list->Create();
  r->oList = list;
  child->oClient = list;
  kv::classes::TWindow::ActivateArgs act;
  // A window of the frame is never the program's main window, whose end ends the program.
  const w::HWND app = kv::classes::GETWNDAPP();
  child->Activate(act);
  kv::classes::SETWNDAPP(app);
  list->SetFocus();
  // The caller waits for the window, while window messages keep running.
  const w::HWND h = child->hWnd;
  w::MSG m;
  while (w::IsWindow(h)) {
    if (!w::GetMessage(m, 0, 0, 0)) {
      w::PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (kv::classes::WINKEYS(m)) continue;
    w::TranslateMessage(m);
    w::DispatchMessage(m);
  }
  ActiveRecEdit().reset();
  std::erase_if(OpenRecEdits(), [&r](const std::weak_ptr<TRecordEdit>& e) { return e.expired() || e.lock() == r; });
  return r->lContinue;
}

}  // namespace kv::data
