// The database window, its record operations and the record editing companion.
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

#include "data/field_menu.h"
#include "data/heading_file.h"
#include "data/memo_editor.h"
#include "data/shared_use.h"
#include "data/tableops.h"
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
namespace {

namespace w = kv::win;
namespace x = kv::xbase;
namespace g = kv::gdi;
using kv::classes::kNil;
using kv::classes::PWindow;
using kv::classes::Reply;
using kv::controls::TCBrowse;
using kv::controls::TCColumn;
using kv::shell::SETLANG;
using x::Value;

TDbfWindowHooks& Hooks() {
  static TDbfWindowHooks h;
  return h;
}

TConditionAsk& ConditionAsk() {
  static TConditionAsk fn;
  return fn;
}
TFilterSaveAsk& FilterSaveAsk() {
  static TFilterSaveAsk fn;
  return fn;
}

// The record kept by the record copy, and the last locate condition.
std::vector<Value>& CopiedRecord() {
  static std::vector<Value> rec;
  return rec;
}
std::string& LastLocate() {
  static std::string cond;
  return cond;
}

void Moment(const std::string& cText) { MOMENT(cText); }

int Box(const std::string& cText, const std::string& cCaption, w::UINT type) {
  return w::MessageBox(0, cText, cCaption, type);
}

x::TWorkArea* AreaOf(const TDBFOpen& o) {
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o.cAlias);
  return wa && wa->Used() ? wa : nullptr;
}

int Digits(long long n) { return static_cast<int>(std::to_string(std::max(0LL, n)).size()); }

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Width in pixels of "B" repeated n times in a font.
int BWidth(const std::shared_ptr<kv::classes::TFont>& oFont, int n) {
  if (n <= 0) return 0;
  w::HDC dc = w::GetDC(0);
  g::HGDIOBJ old{};
  if (oFont && oFont->hFont) old = g::SelectObject(dc, oFont->hFont);
  g::SIZE sz{};
  g::GetTextExtentPoint32(dc, std::string(static_cast<size_t>(n), 'B'), sz);
  if (old) g::SelectObject(dc, old);
  w::ReleaseDC(0, dc);
  return sz.cx > 0 ? sz.cx : n * 8;
}

int AvgCharWidth(const std::shared_ptr<kv::classes::TFont>& oFont) {
  if (oFont && oFont->hFont) {
    int wdt = kv::classes::GETFONTINFO(oFont->hFont).second;
    if (wdt > 0) return wdt;
  }
  return 8;
}

}  // namespace

// --- the message bar -----------------------------------------------------------------------------------------

std::shared_ptr<TDbMsgBar> TDbMsgBar::New(const PWindow& oWnd, std::string_view cMsgDef,
                                          const std::shared_ptr<kv::classes::TFont>& oFont) {
  auto b = std::make_shared<TDbMsgBar>();
  b->oWnd = oWnd;
  b->cMsgDef = std::string(cMsgDef);
  b->cMsg = b->cMsgDef;
  b->nClrPane = g::GetSysColor(g::COLOR_BTNFACE);
  b->nClrText = 0;
  b->oFont = oFont;
  w::RECT pc = oWnd ? oWnd->GetCliRect() : w::RECT{};
  b->nTop = pc.bottom - 22;
  b->nLeft = 0;
  b->nBottom = pc.bottom - 1;
  b->nRight = pc.right - 1;
  b->nStyle = w::WS_CHILD | w::WS_VISIBLE | w::WS_CLIPSIBLINGS;
  b->Register();
  b->Create();
  b->SetColor(b->nClrText, b->nClrPane);
  if (oWnd) oWnd->oMsgBar = b;
  return b;
}

TMsgItem* TDbMsgBar::Item(const std::string& cId) {
  for (auto& it : aItems)
    if (it.cId == cId) return &it;
  return nullptr;
}

void TDbMsgBar::AddItem(TMsgItem oItem) {
  DelItem(oItem.cId);
  aItems.push_back(std::move(oItem));
  Refresh(false);
}

void TDbMsgBar::DelItem(const std::string& cId) {
  aItems.erase(std::remove_if(aItems.begin(), aItems.end(), [&](const TMsgItem& i) { return i.cId == cId; }),
               aItems.end());
  Refresh(false);
}

void TDbMsgBar::SetItemText(const std::string& cId, const std::string& cText) {
  if (TMsgItem* it = Item(cId); it && it->cText != cText) {
    it->cText = cText;
    Refresh(false);
  }
}

Reply TDbMsgBar::Paint() {
  TMsgBar::Paint();
  w::RECT r = GetCliRect();
  int right = r.right - 2;
  g::HGDIOBJ old{};
  if (oFont && oFont->hFont) old = g::SelectObject(hDC, oFont->hFont);
  g::SetBkMode(hDC, g::TRANSPARENT);
  // Items stand from the right edge leftwards, the first item rightmost.
  for (auto& it : aItems) {
    w::RECT c{right - it.nWidth, r.top + 2, right, r.bottom - 2};
    g::HBRUSH br = g::CreateSolidBrush(it.nClrBack);
    g::FillRect(hDC, c, br);
    g::DeleteObject(br);
    g::DrawEdge(hDC, c, g::BDR_SUNKENOUTER, g::BF_RECT);
    g::SetTextColor(hDC, it.nClrFore);
    g::DrawText(hDC, it.cText, c, g::DT_SINGLELINE | g::DT_VCENTER | g::DT_CENTER | g::DT_NOPREFIX);
    right -= it.nWidth + 2;
  }
  if (old) g::SelectObject(hDC, old);
  return kNil;
}

Reply TDbMsgBar::LButtonDown(int, int nCol, int) {
  w::RECT r = GetCliRect();
  int right = r.right - 2;
  for (auto& it : aItems) {
    if (nCol >= right - it.nWidth && nCol < right) {
      if (it.bAction) {
        auto act = it.bAction;
        act();
      }
      return Reply::Num(0);
    }
    right -= it.nWidth + 2;
  }
  return kNil;
}

}  // namespace kv::data

namespace kv::data {
namespace {

void ShowError(const x::KvError& e) { DBFALERT(e); }

// Opens the table of the window again in its work area (exclusively or shared), with the index the
// index builder opened, the filter in force and the record it stood on. False when the open failed (the
// area is then closed).
bool ReopenArea(TDBFOpen& o, const std::string& path, bool lExclusive, const std::string& cDriver, bool lQuiet) {
  const ops::TOpResult r = ops::Reopen(x::WorkAreas(), o.cAlias, path, lExclusive, cDriver,
                                       o.lIsIndexed ? o.cIdxFile : std::string());
  if (!lQuiet) ops::Alert(r);
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  o.cDriver = wa->Driver();
  return true;
}

std::string TitleOf(const TDBFOpen& o) {
  return o.oDbfWnd && o.oDbfWnd->hWnd ? o.oDbfWnd->GetText() : "Database: " + o.cDBFName;
}

void RunChange(TDBFOpen& o) {
  if (auto b = o.Brw(); b && b->bChange) b->bChange(*b);
}

void RedrawBoth(TDBFOpen& o) {
  if (auto b = o.Brw()) {
    b->UpStable();
    b->Refresh();
  }
  if (o.oRecBrw) {
    o.oRecBrw->UpStable();
    o.oRecBrw->Refresh();
  }
}

void ResizeIfDigits(TDBFOpen& o, long long nBefore) {
  x::TWorkArea* wa = AreaOf(o);
  if (wa && Digits(wa->LastRec()) != Digits(nBefore) && o.oFriend) o.oFriend->Optimize();
}

bool EditRefused(TDBFOpen& o) {
  if (!o.lError) return false;
  Box(SETLANG("한글/특수문자 필드는 편집이 불가능합니다.", "Special character in field is invalid!"),
      SETLANG("자료편집", "Edit records"), w::MB_OK | w::MB_ICONEXCLAMATION);
  return true;
}

bool FilteredOrIndexed(TDBFOpen& o) { return o.lFiltered || o.lIsIndexed; }

std::shared_ptr<kv::classes::TFont> GridFont() {
  const kv::shell::TFontInfo f = kv::shell::READFONTGROUP();
  kv::classes::TFont::Args a;
  a.cFaceName = f.cFaceName;
  a.nWidth = static_cast<int>(f.nWidth);
  a.nHeight = static_cast<int>(f.nHeight);
  a.nEscapement = static_cast<int>(f.nEscapement);
  a.nOrientation = static_cast<int>(f.nOrientation);
  a.nWeight = static_cast<int>(f.nWeight);
  a.lItalic = f.lItalic, a.lUnderline = f.lUnderline, a.lStrikeOut = f.lStrikeOut;
  a.nCharSet = static_cast<int>(f.nCharSet);
  a.nOutPrecision = static_cast<int>(f.nOutPrecision);
  a.nClipPrecision = static_cast<int>(f.nClipPrecision);
  a.nQuality = static_cast<int>(f.nQuality);
  a.nPitchFamily = static_cast<int>(f.nPitchFamily);
  a.lBold = f.lBold;
  return kv::classes::TFont::New(a);
}

}  // namespace

// --- hooks and seams -----------------------------------------------------------------------------------------

void SETDBFWINDOWHOOKS(TDbfWindowHooks hooks) { Hooks() = std::move(hooks); }
TConditionAsk SETCONDITIONASK(TConditionAsk fn) { return std::exchange(ConditionAsk(), std::move(fn)); }
TFilterSaveAsk SETFILTERSAVEASK(TFilterSaveAsk fn) { return std::exchange(FilterSaveAsk(), std::move(fn)); }

void DBWINDOWRESET() {
  CopiedRecord().clear();
  LastLocate().clear();
}

std::vector<std::string> GETCOMBOITEM() {
  return {kv::shell::GETINI("Configuration", "TRUE", ".T."), kv::shell::GETINI("Configuration", "FALSE", ".F.")};
}
std::string SHOWLOGIC(bool lValue) { return GETCOMBOITEM()[lValue ? 0 : 1]; }

// --- the object --------------------------------------------------------------------------------------------------

std::shared_ptr<TCBrowse> TDBFOpen::Brw() const { return std::dynamic_pointer_cast<TCBrowse>(oBrw); }

void TDBFOpen::Refresh() {
  if (auto b = Brw()) {
    b->nExcept = kv::shell::SYS_MIS;
    REFRESH(*this);
    return;
  }
  if (oBrw) oBrw->Refresh();
  if (oDbfWnd) oDbfWnd->Refresh();
}

void REFRESH(TDBFOpen& o) {
  auto b = o.Brw();
  if (!b) return;
  b->nExcept = kv::shell::SYS_MIS;
  b->UpStable();
  b->Refresh();
  if (b->hWnd) b->SetFocus();
  if (o.oRecBrw) {
    o.oRecBrw->lHitTop = o.oRecBrw->lHitBottom = false;
    o.oRecBrw->nRowPos = b->nRowPos;
    o.oRecBrw->Refresh();
  }
  if (o.oDbfWnd) o.oDbfWnd->Refresh();
}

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
    Value v = wa->FieldGet(pos);
    if (type == 'L') return Value::Char(SHOWLOGIC(v.Bool()));
    if (type == 'M') {
      const std::string m = v.Str();
      if (m.empty()) return Value::Char("[Memo]");
      if (m.size() >= 3 && m[0] == 27 && m[1] == 'i' && m[2] == 27) return Value::Char("<Image>");
      return Value::Char("<Memo>");
    }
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
    HDR2DBF(kv::shell::DIRPRG(), o->cAlias, specs, cols);
  } catch (const x::KvError&) {
    // The dictionary is written for other programs only; a folder we cannot write keeps none.
  }
}

bool TDb2::SaveHeader() {
  auto b = o->Brw();
  if (!b) return false;
  std::vector<THeadingColumn> cols;
  for (size_t k = 0; k < b->aColumns.size(); ++k)
    cols.push_back({b->aColumns[k]->cHeading, k < b->aColSizes.size() ? b->aColSizes[k] : b->aColumns[k]->nWidth,
                    b->aColumns[k]->cPicture, FieldOf(static_cast<int>(k) + 1)});
  return SAVEHEADER(o->cDBFName, cols, o->aHeader);
}

void TDb2::Optimize() {
  auto b = o->Brw();
  if (!b || !AreaOf(*o) || !o->oDbfWnd || !o->oDbfWnd->hWnd) return;
  w::RECT rc = o->oDbfWnd->GetCliRect();
  const int bar = o->oDbfWnd->oBar ? o->oDbfWnd->oBar->nHeight() : 0;
  const int msg = o->oMsgBar && o->oMsgBar->lVisible ? o->oMsgBar->nHeight() : (o->oMsgBar ? o->oMsgBar->nHeight() : 0);
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top - bar - msg - (o->lCross ? 0 : 4);
  const int recW = (Digits(AreaOf(*o)->LastRec()) + 2) * AvgCharWidth(b->oFont);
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
  if (b->nBlockCol != 0 && b->nBlockCol == col) kv::shell::NEDITDIR = 3;
  const auto info = wa->FieldInfoAt(pos);
  if (info.type == 'M') {
    // The memo editor, its menu at the cell; the memo is written when it was saved there.
    std::string memo = wa->FieldGet(pos).Str();
    const w::HFONT hFont = b->oFont ? b->oFont->hFont : w::HFONT{};
    const auto r = kv::controls::ATCBRWPOSR(b->hWnd, b->nRowPos, b->ColX(col), 10, hFont);
    const int h = r[2] - r[0];
    const w::POINT pt{b->ColX(col), b->nRowPos * h + h};
    if (EDITMEMO(memo, wa->FieldName(pos), b->hWnd, pt)) {
      ops::Alert(ops::WriteField(*wa, pos, Value::Char(memo), true));
      b->DrawSelect();
    } else {
      b->nLastCol = 0;
      if (wa->Shared()) wa->Unlock();
    }
    nLockedRec = 0;
    return false;
  }
  Value v = wa->FieldGet(pos);
  std::string picture = b->aColumns[col - 1]->cPicture;
  std::vector<std::string> items;
  if (info.type == 'L') {
    items = GETCOMBOITEM();
    v = Value::Char(SHOWLOGIC(v.Bool()));
    picture = "@K";
  }
  TDBFOpen* owner = o;
  b->EditCol(col, v, picture, [owner, col](const Value& uNew, int nLast) {
    if (owner->oFriend) owner->oFriend->UpdBrwFld(uNew, nLast, col);
  }, items, nKey);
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
  if (nKey == 27 || uValue.IsNil()) {
    release();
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
  Value v = uValue;
  if (wa->FieldInfoAt(pos).type == 'L' && v.IsChar()) v = Value::Logical(x::ALLTRIM(v.Str()) == x::ALLTRIM(SHOWLOGIC(true)));
  const ops::TOpResult written = ops::WriteField(*wa, pos, v, nLockedRec != 0);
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
  const int dir = kv::shell::NEDITDIR;
  auto nextRecord = [&](bool append) -> bool {
    wa->Skip(1);
    if (wa->Eof()) {
      if (!append || o->lCross) {
        wa->GoBottom();
        return false;
      }
      AppRec(*o);
      return false;  // AppRec opened the editor of the new record
    }
    b->UpStable();
    return true;
  };
  if ((dir == 1 || dir == 2) && shift) {
    b->nColAct = 1;
    if (nextRecord(true)) EditFld(1);
  } else if (dir == 2) {
    int next = nColumn + 1;
    if (next <= b->ColCount() && !FieldOf(next).empty()) {
      b->nColAct = next;
      EditFld(next);
    } else {
      b->nColAct = 1;
      // nextRecord has put the grid's row on the next record already.
      if (nextRecord(true)) EditFld(1);
    }
  } else if (dir == 3) {
    wa->Skip(1);
    if (wa->Eof()) {
      wa->GoBottom();
      if (o->lCross) return;
      w::MessageBeep(0);
      AppRec(*o);
      return;
    }
    b->UpStable();
    EditFld(nColumn);
  }
}

bool TDb2::DelRec(bool lNoAsk, bool lPack) {
  auto b = o->Brw();
  x::TWorkArea* wa = AreaOf(*o);
  if (!b || !wa || wa->Eof() || wa->LastRec() == 0) return false;
  if (!lNoAsk && Box(SETLANG("자료를 삭제하시겠습니까?", "Delete this record ?"), SETLANG("자료삭제", "Please, confirm"),
                     w::MB_YESNO | w::MB_ICONQUESTION) != w::IDYES)
    return false;
  const long long before = wa->LastRec();
  const long long rec = wa->RecNo();
  if (const ops::TOpResult del = ops::WriteRecord(*wa, [wa] { wa->Delete(); }); !del.Ok()) {
    ops::Alert(del);
    return false;
  }
  if (lPack && !o->lIsIndexed) {
    if (!EXCLUSIVE(*o)) {
      wa = AreaOf(*o);
      if (wa) {
        wa->GoTo(rec);
        ops::WriteRecord(*wa, [wa] { wa->Recall(); });
      }
      return false;
    }
    // Packing writes the table anew and renames it over the old one.
    try {
      wa = AreaOf(*o);
      wa->Pack();
    } catch (const x::KvError& e) {
      ShowError(e);
      return false;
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
      if (!shift) InsRec(*o);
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
    default: return kNil;
  }
}

Reply TDb2::RecBrwKeyDown(int nKey) {
  auto b = o->Brw();
  if (!b) return kNil;
  switch (nKey) {
    case w::VK_RETURN:
      kv::shell::NEDITDIR = 2;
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

// --- record operations -----------------------------------------------------------------------------------

void BRWBOTTOM(TDBFOpen& o) {
  auto b = o.Brw();
  if (!b) return;
  auto change = std::exchange(b->bChange, nullptr);
  b->lHitBottom = true;
  b->lHitTop = false;
  b->BrwGoBottom();
  b->bChange = std::move(change);
}

void AppRec(TDBFOpen& o) {
  auto b = o.Brw();
  x::TWorkArea* wa = AreaOf(o);
  if (!b || !wa) return;
  if (FilteredOrIndexed(o)) {
    Box(SETLANG("선택 상태에서는 추가 할수 없습니다.", "선택 상태에서는 추가 할수 없습니다."), "",
        w::MB_OK | w::MB_ICONINFORMATION);
    return;
  }
  if (o.oRecBrw) {
    o.oRecBrw->Enable();
    o.oRecBrw->lHitTop = o.oRecBrw->lHitBottom = false;
  }
  const long long before = wa->LastRec();
  if (const ops::TOpResult added = ops::Append(*wa); !added.Ok()) {
    ops::Alert(added);
    return;
  }
  wa->Commit();
  if (wa->Shared()) wa->Unlock();
  if (before == 0 && o.oRecBrw) {
    o.oRecBrw->UpStable();
    o.oRecBrw->GoTop();
  }
  BRWBOTTOM(o);
  ResizeIfDigits(o, before);
  RunChange(o);
  if (b->hWnd) b->SetFocus();
  if (o.oFriend) o.oFriend->EditFld(b->nColAct);
}

bool EXCLUSIVE(TDBFOpen& o, const std::string& cDriver) {
  if (o.lExclusive) return true;
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  const std::string path = wa->FileName();
  const long long rec = wa->RecNo();
  wa->Commit();
  std::string driver = cDriver.empty() ? std::string("DBFCDX") : cDriver;
  if (OPENDBFDRIVER(path) == "DBFNTX") driver = "DBFNTX";
  o.lExclusive = true;
  if (!ReopenArea(o, path, true, driver, true)) {
    Box(UpperAscii(TitleOf(o)) + SETLANG(" 단독으로 열 수 없습니다.", " can not open exclusively"),
        SETLANG("파일 열기 오류", "File open error"), w::MB_OK | w::MB_ICONEXCLAMATION);
    ReopenArea(o, path, false, driver, false);
    o.lExclusive = false;
    if (auto b = o.Brw()) b->Refresh();
    return false;
  }
  x::WorkAreas().Select(o.cAlias);
  if (x::TWorkArea* a = AreaOf(o)) a->GoTo(rec);
  return true;
}

bool ISEXCLUSIVE(const TDBFOpen& o) { return o.lExclusive; }

bool InsRec(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  // The tail is moved by position in the file, which the grid shows only in natural order unfiltered.
  if (FilteredOrIndexed(o)) {
    Box(SETLANG("선택 상태에서는 추가 할수 없습니다.", "선택 상태에서는 추가 할수 없습니다."), "",
        w::MB_OK | w::MB_ICONINFORMATION);
    return false;
  }
  if (!EXCLUSIVE(o)) return false;
  wa = AreaOf(o);
  const long long before = wa->LastRec();
  const long long r = wa->Eof() ? before : wa->RecNo();
  if (const ops::TOpResult ins = ops::InsertBlank(*wa, r); !ins.Ok()) {
    ops::Alert(ins);
    return false;
  }
  if (auto b = o.Brw()) b->UpStable();
  ResizeIfDigits(o, before);
  RunChange(o);
  REFRESH(o);
  return true;
}

void COPYREC(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return;
  auto b = o.Brw();
  std::string text;
  if (b && !b->aSelected.empty()) {
    const long long rec = wa->RecNo();
    for (long long r : b->aSelected) {
      wa->GoTo(r);
      for (int i = 1; i <= wa->FieldCount(); ++i) text += kv::classes::CVALTOCHAR(wa->FieldGet(i)) + "\t";
      text += "\r\n";
    }
    wa->GoTo(rec);
    CopiedRecord().clear();
  } else {
    if (wa->Eof()) return;
    auto& kept = CopiedRecord();
    kept.clear();
    for (int i = 1; i <= wa->FieldCount(); ++i) {
      kept.push_back(wa->FieldGet(i));
      if (i > 1) text += "\t";
      text += kv::classes::CVALTOCHAR(kept.back());
    }
  }
  kv::classes::TClipBoard clip(o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{});
  if (clip.Open()) {
    clip.Empty();
    clip.SetText(text);
    clip.Close();
  }
}

bool PASTEREC(TDBFOpen& o) {
  const auto& kept = CopiedRecord();
  if (kept.empty() || !AreaOf(o)) return false;
  EXCLUSIVE(o);
  x::TWorkArea* wa = AreaOf(o);
  if (!wa || wa->Eof()) return o.lExclusive;
  ops::Alert(ops::WriteRecord(*wa, [&] {
    for (int i = 1; i <= wa->FieldCount() && i <= static_cast<int>(kept.size()); ++i) wa->FieldPut(i, kept[i - 1]);
  }));
  if (auto b = o.Brw()) b->DrawSelect();
  return o.lExclusive;
}

bool ZAP(TDBFOpen& o, bool lAsk) {
  if (!AreaOf(o) || !EXCLUSIVE(o)) return false;
  if (lAsk && Box(SETLANG("모든 자료가 삭제됩니다.\r\n계속하시겠습니까?",
                          "This process implies the full deletion of \r\nall the database file\r\nDo you want to continue?"),
                  SETLANG("자료 말소", "Zap"), w::MB_YESNO | w::MB_ICONQUESTION) != w::IDYES)
    return false;
  // The memo file keeps its blocks: no record points at them any more.
  if (const ops::TOpResult z = ops::Zap(*AreaOf(o)); !z.Ok()) {
    ops::Alert(z);
    return false;
  }
  w::MessageBeep(0);
  if (x::TWorkArea* wa = AreaOf(o)) wa->GoTop();
  if (auto b = o.Brw()) b->GoTop();
  REFRESH(o);
  return true;
}

bool SORTTABLE(TDBFOpen& o, const std::string& cField, int nMode) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  const int pos = wa->FieldPos(cField);
  if (!pos || wa->FieldInfoAt(pos).type == 'M') return false;
  // The whole file is replaced, so nobody else may have it open: a file lock would still leave other
  // users reading and writing the old file after the swap.
  if (!EXCLUSIVE(o)) return false;
  if (const ops::TOpResult sorted = ops::Sort(*AreaOf(o), cField, nMode); !sorted.Ok()) {
    ops::Alert(sorted);
    return false;
  }
  if (auto b = o.Brw()) b->GoTop();
  REFRESH(o);
  return true;
}

namespace {

struct TSortAnswer {
  std::vector<std::string> aFields;
  std::string cField;
  int nMode = 1;
};

w::LRESULT SortProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) {
  static TSortAnswer* ans = nullptr;
  if (msg == w::WM_INITDIALOG) {
    ans = reinterpret_cast<TSortAnswer*>(lp);
    w::HWND list = w::GetDlgItem(h, 101);
    for (const auto& f : ans->aFields) w::SendMessage(list, w::LB_ADDSTRING, 0, reinterpret_cast<w::LPARAM>(f.c_str()));
    w::SendMessage(list, w::LB_SETCURSEL, 0);
    w::SendMessage(w::GetDlgItem(h, 102), w::BM_SETCHECK, w::BST_CHECKED);
    return 1;
  }
  if (msg == w::WM_COMMAND) {
    const int id = static_cast<int>(wp & 0xFFFF);
    if (id == 1) {
      const auto sel = w::SendMessage(w::GetDlgItem(h, 101), w::LB_GETCURSEL);
      if (sel >= 0 && sel < static_cast<w::LRESULT>(ans->aFields.size())) ans->cField = ans->aFields[sel];
      for (int r = 102; r <= 104; ++r)
        if (w::SendMessage(w::GetDlgItem(h, r), w::BM_GETCHECK) == w::BST_CHECKED) ans->nMode = r - 101;
      w::EndDialog(h, 1);
      return 1;
    }
    if (id == 2) {
      w::EndDialog(h, 0);
      return 1;
    }
  }
  return 0;
}

struct TJumpAnswer {
  long long nRec = 1;
  int nChoice = 3;
};

w::LRESULT JumpProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) {
  static TJumpAnswer* ans = nullptr;
  if (msg == w::WM_INITDIALOG) {
    ans = reinterpret_cast<TJumpAnswer*>(lp);
    w::SetWindowText(h, SETLANG("이동", "Jump to..."));
    w::SendMessage(w::GetDlgItem(h, 103), w::BM_SETCHECK, w::BST_CHECKED);
    w::SetDlgItemText(h, 104, std::to_string(ans->nRec));
    return 1;
  }
  if (msg == w::WM_COMMAND) {
    const int id = static_cast<int>(wp & 0xFFFF);
    if (id >= 101 && id <= 103) w::EnableWindow(w::GetDlgItem(h, 104), id == 103);
    if (id == 1) {
      for (int r = 101; r <= 103; ++r)
        if (w::SendMessage(w::GetDlgItem(h, r), w::BM_GETCHECK) == w::BST_CHECKED) ans->nChoice = r - 100;
      ans->nRec = std::atoll(w::GetDlgItemText(h, 104).c_str());
      w::EndDialog(h, 1);
      return 1;
    }
    if (id == 2) {
      w::EndDialog(h, 0);
      return 1;
    }
  }
  return 0;
}

}  // namespace

namespace {

w::LRESULT HelpProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM) {
  if (msg == w::WM_INITDIALOG) return 1;
  if (msg == w::WM_COMMAND) {
    const int id = static_cast<int>(wp & 0xFFFF);
    if (id == 1 || id == 2) {
      w::EndDialog(h, id);
      return 1;
    }
    return 1;  // the key buttons only label the keys
  }
  return 0;
}

}  // namespace

void BRWHELP() { w::DialogBoxParam(0, "BrwHelp", 0, HelpProc, 0); }

void DBSORT(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return;
  TSortAnswer ans;
  for (int i = 1; i <= wa->FieldCount(); ++i) ans.aFields.push_back(wa->FieldName(i));
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  if (w::DialogBoxParam(0, "DLG_SORT", owner, SortProc, reinterpret_cast<w::LPARAM>(&ans)) != 1) return;
  if (!ans.cField.empty()) SORTTABLE(o, ans.cField, ans.nMode);
}

void JUMPTO(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return;
  TJumpAnswer ans;
  ans.nRec = wa->Eof() ? wa->LastRec() : wa->RecNo();
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  if (w::DialogBoxParam(0, "GOTO", owner, JumpProc, reinterpret_cast<w::LPARAM>(&ans)) != 1) return;
  JUMPTOREC(o, ans.nChoice, ans.nRec);
}

bool JUMPTOREC(TDBFOpen& o, int nChoice, long long nRec) {
  auto b = o.Brw();
  x::TWorkArea* wa = AreaOf(o);
  if (!b || !wa) return false;
  bool moved = false;
  if (nChoice == 1) {
    b->GoTop();
    moved = true;
  } else if (nChoice == 2) {
    b->GoBottom();
    moved = true;
  } else if (FilteredOrIndexed(o)) {
    Box(SETLANG("자료선택 상태에서는 번호 이동이 안됩니다.", "Not available in filtered or indexed mode"),
        SETLANG("이동오류", "Jump to..."), w::MB_OK | w::MB_ICONEXCLAMATION);
  } else if (nRec < 1 || nRec > wa->LastRec()) {
    Box(SETLANG("최대 번호: ", "Maximum Record No.: ") + std::to_string(wa->LastRec()), SETLANG("이동 오류", "Jump to..."),
        w::MB_OK | w::MB_ICONEXCLAMATION);
  } else {
    wa->GoTo(nRec);
    b->UpStable();
    moved = true;
  }
  RedrawBoth(o);
  if (b->hWnd) b->SetFocus();
  if (o.oMsgBar)
    o.oMsgBar->SetItemText("REC", std::to_string(std::min<long long>(wa->RecNo(), wa->LastRec())) + "/" +
                                      std::to_string(wa->LastRec()));
  return moved;
}

namespace {

struct TCondAnswer {
  std::string cTitle, cText;
};

w::LRESULT CondProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) {
  static TCondAnswer* ans = nullptr;
  if (msg == w::WM_INITDIALOG) {
    ans = reinterpret_cast<TCondAnswer*>(lp);
    w::SetWindowText(h, ans->cTitle);
    w::SetDlgItemText(h, 101, ans->cText);
    return 1;
  }
  if (msg == w::WM_COMMAND) {
    const int id = static_cast<int>(wp & 0xFFFF);
    if (id == 1 || id == 2) {
      if (id == 1) ans->cText = w::GetDlgItemText(h, 101);
      w::EndDialog(h, id);
      return 1;
    }
  }
  return 0;
}

std::string AskCondition(const std::string& cTitle) {
  if (ConditionAsk()) return ConditionAsk()(cTitle);
  TCondAnswer ans{cTitle, {}};
  if (w::DialogBoxParam(0, "KV_CONDITION", 0, CondProc, reinterpret_cast<w::LPARAM>(&ans)) != 1) return {};
  return ans.cText;
}

}  // namespace

bool LOCATE(TDBFOpen& o, bool lContinue, const std::string& cCondition) {
  x::TWorkArea* wa = AreaOf(o);
  if (!wa) return false;
  std::string cond;
  if (lContinue) {
    cond = LastLocate();
    if (cond.empty()) return false;
  } else {
    cond = cCondition.empty() ? AskCondition(SETLANG("검색...", "Locate...")) : cCondition;
    if (x::ALLTRIM(cond).empty()) return false;
  }
  const ops::TOpResult found = ops::Locate(*wa, cond);
  ops::Alert(found);
  if (found.status == ops::TOpStatus::BadExpression) return false;
  // Continue goes on from a record found; after a search that found nothing there is nothing to continue.
  LastLocate() = found.Ok() ? cond : std::string();
  if (auto b = o.Brw()) b->UpStable();
  REFRESH(o);
  return found.Ok();
}

bool FILTER(TDBFOpen& o, const std::string& cCondition) {
  x::TWorkArea* wa = AreaOf(o);
  auto b = o.Brw();
  if (!wa) return false;
  std::string cond = cCondition.empty() ? AskCondition(SETLANG("자료선택", "Establish filter")) : cCondition;
  cond = x::ALLTRIM(cond);
  if (cond.empty()) return false;
  const ops::TOpResult filtered = ops::Filter(*wa, cond);
  if (o.oMsgBar && filtered.status != ops::TOpStatus::BadExpression) o.oMsgBar->DelItem("FILTER");
  if (!filtered.Ok()) {
    ops::Alert(filtered);
    if (filtered.status == ops::TOpStatus::NotFound) {
      if (b) b->GoTop();
      RedrawBoth(o);
    }
    return false;
  }
  const long long count = filtered.count;
  if (x::LOWER(cond) != ".t.") {
    o.lFiltered = true;
    if (o.oMsgBar) {
      TMsgItem it;
      it.cId = "FILTER";
      it.cText = SETLANG("선택자료", "Filtered");
      it.nWidth = 60;
      it.nClrFore = 16777215;
      it.nClrBack = 128;  // RGB 128,0,0
      TDBFOpen* owner = &o;
      it.bAction = [owner] { FILTERMODE(*owner); };
      o.oMsgBar->AddItem(std::move(it));
    }
  }
  if (b) {
    b->nLen = count;
    b->GoTop();
  }
  if (o.oRecBrw) o.oRecBrw->GoTop();
  RedrawBoth(o);
  REFRESH(o);
  // The filtered records may be kept as a table of their own.
  const std::string target = FilterSaveAsk() ? FilterSaveAsk()() : std::string();
  if (!target.empty()) {
    std::string file = target;
    if (file.find('/') == std::string::npos) file = kv::shell::NOW_DRIVE + file;
    if (file.find('.', file.find_last_of('/') + 1) == std::string::npos) file += ".dbf";
    try {
      x::DbCopyTo(*wa, file, {}, x::TScope{});
    } catch (const x::KvError& e) {
      ShowError(e);
      return true;
    }
    FILTEROFF(o);
    if (Hooks().bBrowse) Hooks().bBrowse(file);
  }
  return true;
}

void FILTEROFF(TDBFOpen& o) {
  x::TWorkArea* wa = AreaOf(o);
  if (o.oMsgBar && o.oMsgBar->Item("FILTER")) o.oMsgBar->DelItem("FILTER");
  o.lFiltered = false;
  if (!wa) return;
  wa->SetFilter("");
  if (auto b = o.Brw()) {
    b->nLen = wa->LastRec();
    b->GoTop();
  }
  if (o.oRecBrw) o.oRecBrw->GoTop();
  REFRESH(o);
}

void ThinkMsg(TDBFOpen& o) {
  if (!o.oMsgBar) return;
  o.oMsgBar->DelItem("INDEX");
  x::TWorkArea* wa = AreaOf(o);
  if (!wa || x::OrdNumber(*wa) == 0) return;
  TMsgItem it;
  it.cId = "INDEX";
  it.cText = SETLANG("인덱스", "Indexed");
  it.nWidth = 60;
  it.nClrFore = 16777215;
  it.nClrBack = 255;
  TDBFOpen* owner = &o;
  it.bAction = [owner] { FILTERMODE(*owner, "Index Mode"); };
  o.oMsgBar->AddItem(std::move(it));
}

namespace {

w::LRESULT FilterModeProc(w::HWND h, w::UINT msg, w::WPARAM wp, w::LPARAM lp) {
  if (msg == w::WM_INITDIALOG) {
    w::SetWindowText(h, *reinterpret_cast<const std::string*>(lp));
    w::SendMessage(w::GetDlgItem(h, 101), w::BM_SETCHECK, w::BST_CHECKED);
    return 1;
  }
  if (msg == w::WM_COMMAND) {
    const int id = static_cast<int>(wp & 0xFFFF);
    if (id == 1) {
      w::EndDialog(h, w::SendMessage(w::GetDlgItem(h, 102), w::BM_GETCHECK) == w::BST_CHECKED ? 102 : 101);
      return 1;
    }
    if (id == 2) {
      w::EndDialog(h, 0);
      return 1;
    }
  }
  return 0;
}

}  // namespace

bool FILTERMODE(TDBFOpen& o, const std::string& cTitleIn) {
  const std::string filterTitle = SETLANG("자료선택 상태", "Filter Mode");
  const std::string title = cTitleIn.empty() ? filterTitle : cTitleIn;
  const w::HWND owner = o.oDbfWnd ? o.oDbfWnd->hWnd : w::HWND{};
  if (w::DialogBoxParam(0, "FilterOff", owner, FilterModeProc, reinterpret_cast<w::LPARAM>(&title)) != 102) return false;
  if (title == filterTitle) {
    FILTEROFF(o);
  } else if (x::TWorkArea* wa = AreaOf(o)) {
    // Closing the index: natural order again.
    x::OrdListClear(*wa);
    x::OrdSetFocus(*wa, 0);
    o.lIsIndexed = false;
    o.cIdxFile.clear();
    ThinkMsg(o);
    REFRESH(o);
  }
  return true;
}

// --- the record window ----------------------------------------------------------------------------------

namespace {

std::weak_ptr<TRecordEdit>& ActiveRecEdit() {
  static std::weak_ptr<TRecordEdit> r;
  return r;
}

std::string RecValueText(const Value& v, char type) {
  if (type == 'L') return v.Bool() ? kv::shell::CYESLOGIC : kv::shell::CNOLOGIC;
  if (type == 'M') {
    // The memo's first line stands for it in the list.
    const std::string m = v.Str();
    const size_t end = m.find_first_of("\r\n");
    return end == std::string::npos ? m : m.substr(0, end);
  }
  return kv::classes::CVALTOCHAR(v);
}

const char* TypeIcon(char type) {
  switch (type) {
    case 'D': return "Date";
    case 'L': return "Logic";
    case 'N':
    case 'F': return "Number";
    case 'M': return "Memo";
    default: return "Chain";
  }
}

}  // namespace

std::shared_ptr<TRecordEdit> ACTIVERECEDIT() { return ActiveRecEdit().lock(); }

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
    if (MEMOEDITOR(memo, oList->aArray[nRow - 1][1].Str())) {
      aValues[nRow - 1] = Value::Char(memo);
      oList->aArray[nRow - 1][2] = Value::Char(RecValueText(aValues[nRow - 1], type));
      oList->Refresh();
    }
    return;
  }
  oList->nAt = nRow;
  Value v = aValues[nRow - 1];
  std::string picture = "@K";
  std::vector<std::string> items;
  if (type == 'L') {
    items = {kv::shell::CYESLOGIC, kv::shell::CNOLOGIC};
    v = Value::Char(v.Bool() ? kv::shell::CYESLOGIC : kv::shell::CNOLOGIC);
  }
  std::weak_ptr<TRecordEdit> weak = ActiveRecEdit();
  oList->EditCol(3, v, type == 'L' ? std::string() : picture, [weak, nRow, type](const Value& uNew, int nKey) {
    auto self = weak.lock();
    if (!self || uNew.IsNil() || nKey == 27) return;
    self->aValues[nRow - 1] = type == 'L' && uNew.IsChar() ? Value::Logical(uNew.Str() == kv::shell::CYESLOGIC) : uNew;
    if (self->oList) {
      self->oList->aArray[nRow - 1][2] = Value::Char(RecValueText(self->aValues[nRow - 1], type));
      self->oList->Refresh();
    }
    if (nKey == 13 && nRow < static_cast<int>(self->aValues.size())) {
      // The next row's editor opens once this one is gone.
      self->oList->GoDown();
      if (self->oList->hWnd) w::PostMessage(self->oList->hWnd, w::WM_KEYDOWN, w::VK_RETURN, 0);
    }
  }, items);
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
  // A refused lock writes nothing and says so: the window stays, with the values as edited.
  const ops::TOpResult written = ops::WriteRecord(*wa, [&] {
    for (size_t i = 0; i < aFields.size(); ++i) wa->FieldPut(aFields[i], aValues[i]);
  });
  if (!written.Ok()) {
    ops::Alert(written);
    return false;
  }
  lContinue = lCont;
  if (auto b = o->Brw()) b->Refresh();
  if (oWnd) oWnd->End();
  return true;
}

void TRecordEdit::Discard() {
  if (oList && oList->lEditNow) oList->EditKey(27);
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
    r->aValues.push_back(wa->FieldGet(pos));
    rows.push_back({Value::Char(TypeIcon(type)), Value::Char(b->aColumns[c - 1]->cHeading),
                    Value::Char(RecValueText(r->aValues.back(), type))});
  }
  if (r->aFields.empty()) {
    Box(SETLANG("편집할 필드가 없습니다.", "No fields to edit"), SETLANG("자료편집", "Edit Record"),
        w::MB_OK | w::MB_ICONEXCLAMATION);
    return false;
  }
  std::shared_ptr<kv::classes::TMdiFrame> frame = Hooks().frame ? Hooks().frame() : nullptr;
  if (!frame) return false;
  ActiveRecEdit() = r;
  const w::RECT fr = frame->oWndClient ? frame->oWndClient->GetCliRect() : frame->GetCliRect();
  kv::classes::TMdiChild::Args a;
  a.oWnd = frame;
  a.nTop = 10, a.nLeft = 10;
  a.nRight = 10 + std::max(300, static_cast<int>(fr.right - fr.left) - 300);
  a.nBottom = 10 + std::max(100, static_cast<int>(fr.bottom - fr.top) - 120);
  a.cTitle = "Record: " + kv::shell::TAKEOFFEXT(kv::shell::FILEPARTS(o.cDBFName, 0)) + "  No.: " + std::to_string(r->nRec);
  auto child = kv::classes::TMdiChild::New(a);
  child->SetColor(0, 12632256);
  r->oWnd = child;
  std::weak_ptr<TRecordEdit> weak = r;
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
  button("M_Printer", SETLANG("출력", "Print"), nullptr, true);
  button("B16_Save", SETLANG("저장", "Save"), [](TRecordEdit& e) { e.Save(false); });
  button("B16_Save2", SETLANG("계속", "Continue"), [](TRecordEdit& e) { e.Save(true); });
  button("M_Exit", SETLANG("마침", "Discard changes"), [](TRecordEdit& e) { e.Discard(); }, true);
  TDbMsgBar::New(child, "Record Edit", kv::classes::KV_FONT(9));

  TCBrowse::Args la;
  la.oWnd = child;
  la.lPixel = true;
  la.nRow = bar->nHeight();
  la.nWidth = 600;
  la.nHeight = 200;
  la.oFont = b->oFont ? kv::classes::KV_CLONEFONT(b->oFont) : nullptr;
  la.nClrFore = kv::shell::NFORECOLOR;
  la.nClrBack = static_cast<int>(kv::shell::NBACKCOLOR);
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
      self->Discard();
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
    w::TranslateMessage(m);
    w::DispatchMessage(m);
  }
  ActiveRecEdit().reset();
  return r->lContinue;
}

void TYPEDEXECUTE(TDBFOpen& o) {
  if (auto b = o.Brw(); b && b->lEditNow) b->EditKey(13);
  if (x::TWorkArea* wa = AreaOf(o)) {
    wa->Commit();
    if (Hooks().bTypedExecute) Hooks().bTypedExecute(o);
  }
  if (o.oDbfWnd) o.oDbfWnd->End();
}

// --- the context menu --------------------------------------------------------------------------------------

std::vector<TPopupItem> BRWMENUITEMS(TDBFOpen& o, int nColumn) {
  x::TWorkArea* wa = AreaOf(o);
  const bool hasRecords = wa && wa->LastRec() > 0;
  TDBFOpen* self = &o;
  auto item = [](std::string prompt, std::string res, std::function<void()> act = nullptr, bool active = true) {
    TPopupItem i;
    i.cPrompt = std::move(prompt);
    i.cResName = std::move(res);
    i.bAction = std::move(act);
    i.lActive = active;
    return i;
  };
  const TPopupItem sep = item("-", "");
  std::vector<TPopupItem> m;
  if (o.lCross) {
    const int dirs[3] = {1, 3, 2};
    const char* ko[3] = {"셀(&E)", "행(&R)", "열(&C)"};
    const char* en[3] = {"C&ell", "&Rows", "&Columns"};
    for (int k = 0; k < 3; ++k) {
      const int d = dirs[k];
      TPopupItem i = item(SETLANG(ko[k], en[k]), "", [d] { kv::shell::NEDITDIR = d; });
      i.lChecked = kv::shell::NEDITDIR == d;
      m.push_back(i);
    }
    return m;
  }
  m.push_back(item(SETLANG("정보(&I)", "&Info"), "M_INFO"));
  m.push_back(sep);
  TPopupItem go = item(SETLANG("이동(&G)", "&Go To"), "B16_TableFind");
  go.aSub = {item(SETLANG("행(&R)", "&Row"), "", [self] { JUMPTO(*self); }), item(SETLANG("열(&C)", "&Column"), ""),
             item(SETLANG("검색(&F)", "&Find"), "")};
  m.push_back(go);
  m.push_back(sep);
  m.push_back(item(SETLANG("편집(&E)", "&Edit"), "M_TEXTBOX", [self, nColumn] { self->oFriend->EditFld(nColumn); },
                   hasRecords));
  TPopupItem by = item(SETLANG("편집방식(&B)", "Edit &by"), "M_EDIT", nullptr, hasRecords);
  const int dirs[3] = {1, 3, 2};
  const char* ko[3] = {"셀(&E)", "행(&R)", "열(&C)"};
  const char* en[3] = {"C&ell", "&Rows", "&Columns"};
  for (int k = 0; k < 3; ++k) {
    const int d = dirs[k];
    TPopupItem i = item(SETLANG(ko[k], en[k]), "", [d] { kv::shell::NEDITDIR = d; });
    i.lChecked = kv::shell::NEDITDIR == d;
    by.aSub.push_back(i);
  }
  m.push_back(by);
  m.push_back(sep);
  if (!FilteredOrIndexed(o)) {
    TPopupItem ins = item(SETLANG("삽입(&I)", "&Insert"), "B16_Insert", nullptr, hasRecords);
    ins.aSub = {item(SETLANG("행(&R)", "&Row"), "", [self] { InsRec(*self); }), item(SETLANG("열(&C)", "&Column"), "")};
    m.push_back(ins);
  }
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
  m.push_back(item(SETLANG("붙임(&P)", "&Paste"), "M_PASTE", [self] { PASTEREC(*self); }, !CopiedRecord().empty()));
  m.push_back(sep);
  m.push_back(item(SETLANG("변환(&R)", "&Replace"), "M_SCRIPT"));
  m.push_back(sep);
  m.push_back(item(SETLANG("열 크기(&O)", "&Optimize"), "SIZE", [self] { self->oFriend->OptColSize(); }));
  m.push_back(sep);
  m.push_back(item(SETLANG("클립보드 복사", "Clipboard Copy"), "B16_COPY3"));
  m.push_back(item(SETLANG("클립보드 붙임", "Clipboard Paste"), "B16_PASTE3", nullptr,
                   w::IsClipboardFormatAvailable(w::CF_TEXT)));
  m.push_back(sep);
  m.push_back(item(SETLANG("통계(&S)", "&Statistics"), "M_STATICS"));
  m.push_back(item(SETLANG("그래프(&G)", "&Graphics"), "M_CHART"));
  return m;
}

namespace {

void AddPopupItems(const std::vector<TPopupItem>& items) {
  for (const auto& i : items) {
    if (i.cPrompt == "-") {
      kv::classes::MENUSEPARATOR();
      continue;
    }
    kv::classes::TMenuItem::Args a;
    a.cPrompt = i.cPrompt;
    a.cResName = i.cResName;
    a.lActive = i.lActive;
    a.lChecked = i.lChecked;
    if (i.bAction) {
      auto act = i.bAction;
      a.bAction = [act](kv::classes::TMenuItem&) { act(); };
    }
    kv::classes::MENUADDITEM(a);
    if (!i.aSub.empty()) {
      kv::classes::MENUBEGIN();
      AddPopupItems(i.aSub);
      kv::classes::MENUEND();
    }
  }
}

}  // namespace

void BrwMenu(TDBFOpen& o, int nRow, int nCol) {
  auto b = o.Brw();
  if (!b || !b->hWnd) return;
  // A click on the heading row is the column information's (not a menu).
  if (kv::controls::NTCWROW(b->hWnd, {}, nRow, b->oFont ? b->oFont->hFont : w::HFONT{}) == 0) return;
  const int col = b->nAtCol(nCol);
  auto pop = kv::classes::MENUBEGIN(true, false, b);
  AddPopupItems(BRWMENUITEMS(o, col));
  kv::classes::MENUEND();
  pop->Activate(nRow, nCol, b);
  pop->End();
}

// --- closing -----------------------------------------------------------------------------------------------

namespace {

// Copies a file over a target through a scratch name beside it and a rename.
void CopyFileOver(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) x::ThrowOs(x::EG_OPEN, "open", from, errno);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  x::TScratchGuard scratch(x::ScratchPathBeside(to, ".dbf"));
  {
    std::ofstream out(scratch.Path(), std::ios::binary | std::ios::trunc);
    out << bytes;
    out.flush();
    if (!out) x::ThrowOs(x::EG_WRITE, "write", scratch.Path(), errno);
  }
  scratch.Commit(to);
}

// The save question of the new-table wizard's scratch table: the name to save it under, "" for the
// scratch table itself, nothing when it is not saved.
std::optional<std::string> AskWizardSave() {
  if (Box(SETLANG("파일을 저장하시겠습니까?", "Save contents of data table?"), "Korvex 5.0 for Windows",
          w::MB_YESNO | w::MB_ICONQUESTION) != w::IDYES)
    return std::nullopt;
  w::OpenFileName ofn;
  ofn.filters = {{"Dbase File (*.dbf) ", "*.dbf"}};
  ofn.title = SETLANG("파일 저장", "Save File");
  ofn.initialDir = kv::shell::CPATHNOSLASH(kv::shell::NOW_DRIVE);
  if (!w::GetSaveFileName(ofn)) return std::nullopt;
  std::string name = x::ALLTRIM(ofn.file);
  if (name.empty() || name.find_first_of("*?") != std::string::npos) return std::nullopt;
  if (name.find('.', name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1) == std::string::npos)
    name += ".dbf";
  if (kv::sys::FileExists(name) &&
      Box(name + SETLANG(" 이미 존재합니다.", " already exists!") + "\r\n" + SETLANG("겹쳐 쓰시겠습니까?", "Overwrite?"),
          SETLANG("파일 저장", "Output File Exists"), w::MB_YESNO | w::MB_ICONQUESTION) != w::IDYES)
    return std::nullopt;
  return name;
}

}  // namespace

bool dBrowseValid(TDBFOpen& o) {
  auto b = o.Brw();
  if (b && b->lEditNow) return false;
  bool saved = true;
  std::string newName;
  if (o.lFromWizard) {
    const auto answer = AskWizardSave();
    saved = answer.has_value();
    if (saved) newName = *answer;
  }
  if (o.oDbfWnd && o.oDbfWnd->hWnd) w::ShowWindow(o.oDbfWnd->hWnd, w::SW_HIDE);
  if (saved && Hooks().bRecent) Hooks().bRecent(newName.empty() ? o.cDBFName : newName);
  auto& areas = x::WorkAreas();
  if (int n = areas.AreaOf(o.cAlias)) areas.CloseArea(n);
  if (saved && o.oFriend) o.oFriend->SaveHeader();
  if (x::UPPER(newName) == x::UPPER(o.cDBFName)) newName.clear();
  // The memo file of the table (when it has one) goes with it.
  std::string memo, memoExt;
  for (auto kind : {x::MemoKind::Fpt, x::MemoKind::Dbt}) {
    memo = x::FindMemoFile(o.cDBFName, kind);
    if (!memo.empty()) {
      memoExt = x::MemoExtension(kind);
      break;
    }
  }
  if (!newName.empty()) {
    try {
      if (!memo.empty()) CopyFileOver(memo, x::ReplaceExtension(newName, memoExt));
      CopyFileOver(o.cDBFName, newName);
    } catch (const x::KvError& e) {
      // The scratch table stays where it is: nothing is lost.
      ShowError(e);
      return true;
    }
  }
  if (o.lFromWizard && (!saved || !newName.empty())) {
    std::remove(o.cDBFName.c_str());
    if (!memo.empty()) std::remove(memo.c_str());
  }
  return true;
}

// --- opening --------------------------------------------------------------------------------------------------

std::shared_ptr<TDBFOpen> DBFOPEN(const std::string& cFileIn, const std::string& cDriverIn, bool lFromList,
                                  bool lCross, bool lMeans, bool lCorr) {
  auto o = std::make_shared<TDBFOpen>();
  o->oFriend = TDb2::New(o.get());
  o->lCross = lCross;
  o->lMeans = lCross && lMeans;
  o->lCorr = lCross && lCorr;
  std::string cFile = cFileIn;
  if (cFile.empty()) {
    w::OpenFileName ofn;
    ofn.filters = {{"DBASE File (*.dbf) ", "*.dbf"}};
    ofn.title = SETLANG("파일 선택", "Select a File to use");
    ofn.initialDir = kv::shell::CPATHNOSLASH(kv::shell::NOW_DRIVE);
    if (!w::GetOpenFileName(ofn)) return o;
    cFile = ofn.file;
  }
  (void)cDriverIn;
  if (!kv::sys::FileExists(cFile)) {
    if (lFromList) {
      if (Box(SETLANG("해당 파일이 없습니다.\r메뉴에서 삭제하시겠습니까?", "Delete this file in the menu?"),
              SETLANG("파일명: ", "File Name: ") + cFile, w::MB_YESNO | w::MB_ICONQUESTION) == w::IDYES) {
        if (Hooks().bRecentMissing) Hooks().bRecentMissing(cFile);
        return o;
      }
      return nullptr;
    }
    return o;
  }
  if (!x::IS_DBF(cFile)) return o;
  o->cDBFName = cFile;
  auto& areas = x::WorkAreas();
  const std::string alias = x::VALIDALIAS(areas, x::AliasFromPath(cFile));
  TDbfOpenFlags flags;
  const bool ok = OPENDBF(cFile, {}, alias, true, &flags);
  x::TWorkArea* wa = areas.ByAlias(alias);
  if (!wa || !wa->Used()) return o;  // the error was shown; no window on a closed area
  o->lError = !ok;
  o->cAlias = alias;
  o->cDriver = wa->Driver();
  o->lIsIndexed = x::OrdNumber(*wa) != 0;
  kv::shell::CRDDDRIVER = wa->Driver();
  for (const auto& f : wa->Struct())
    o->aDbStruc.push_back({Value::Char(f.name), Value::Char(std::string(1, f.type)), Value::Int(f.len), Value::Int(f.dec)});

  std::shared_ptr<kv::classes::TMdiFrame> frame = Hooks().frame ? Hooks().frame() : nullptr;
  if (!frame) return o;  // no frame to show a window in

  // The window: an MDI child of the frame, or for a typed table a pop-up window of its own.
  PWindow child;
  if (lCross) {
    kv::classes::TWindow::Args a;
    a.lPixel = true;
    a.nTop = 0, a.nLeft = 0, a.nBottom = 360, a.nRight = 560;
    a.cTitle = o->lMeans  ? SETLANG("집단평균 비교", "Group Means Comparison")
               : o->lCorr ? SETLANG("상관계수 비교", "Comparing Correlation Coefficients")
                          : SETLANG("교차분할표", "Cross Tabulation");
    a.oWnd = frame;
    a.cBorder = "SIZEABLE";
    a.lMin = a.lMax = false;
    a.nClrFore = 12632256;
    a.nClrBack = 12632256;
    child = kv::classes::TWindow::New(a);
  } else {
    kv::classes::TMdiChild::Args a;
    a.oWnd = frame;
    a.nBottom = 32768;
    a.cTitle = "Database: " + cFile;
    auto mdi = kv::classes::TMdiChild::New(a);
    mdi->SetColor(12632256, 12632256);
    child = mdi;
  }
  o->oDbfWnd = child;
  TDBFOpen* self = o.get();

  // The tool bar.
  auto bar = kv::classes::TBar::New(child, 28, 28, true);
  auto button = [&](const char* res, const std::string& msg, const std::string& tip, std::function<void()> act,
                    bool group = false) {
    kv::classes::TBtnBmp::BarArgs ba;
    ba.cResName1 = res;
    ba.cMsg = msg;
    ba.cToolTip = tip;
    ba.lGroup = group;
    ba.oBar = bar;
    ba.bAction = [act](kv::classes::TBtnBmp&) {
      if (act) act();
    };
    kv::classes::TBtnBmp::NewBar(ba);
  };
  auto brw = [self] { return self->Brw(); };
  if (lCross) {
    button("B16_First2", SETLANG("처음 자료", "First record"), SETLANG("처음 자료", "First record"), [brw] {
      if (auto b = brw()) {
        b->GoTop();
        b->SetFocus();
      }
    });
    button("B16_Prev2", SETLANG("이전 자료", "Previous record"), SETLANG("이전 자료", "Previous record"), [brw] {
      if (auto b = brw()) b->GoUp();
    });
    button("B16_Next2", SETLANG("다음 자료", "Next record"), SETLANG("다음 자료", "Next record"), [brw] {
      if (auto b = brw()) b->GoDown();
    });
    button("B16_Last2", SETLANG("최종 자료", "Last record"), SETLANG("최종 자료", "Last record"), [brw] {
      if (auto b = brw()) b->GoBottom();
    });
    button("M_Exec", SETLANG("실행", "Execute"), SETLANG("실행", "Execute"), [self] { TYPEDEXECUTE(*self); }, true);
    button("M_Exit", SETLANG("마침", "Exit"), SETLANG("마침", "Exit"), [self] {
      if (self->oDbfWnd) self->oDbfWnd->End();
    }, true);
  } else {
  button("B16_NewTable", SETLANG("새로운 자료 추가", "Add a new record"), SETLANG("추가", "Add"), [self] { AppRec(*self); });
  button("M_Edit", SETLANG("현재 자료 편집", "Edit current record"), SETLANG("편집", "Edit"),
         [self] { EditRec(*self); });
  button("B16_Del", SETLANG("현재 자료 삭제", "Delete current record"), SETLANG("삭제", "Delete"),
         [self] { self->oFriend->DelRec(true, true); });
  button("M_Printer", SETLANG("보고서 출력", "Print report"), SETLANG("출력", "Report"), nullptr, true);
  button("B16_Search", SETLANG("검색 자료 선택", "Filter records"), SETLANG("검색", "Search"), [self] { FILTER(*self); });
  button("M_Index", SETLANG("자료를 순서대로 정렬", "Sort records"), SETLANG("정렬", "Sort"), [self] { DBSORT(*self); }, true);
  button("B16_SetCol", SETLANG("열 크기 조정", "Optimize column size"), SETLANG("열 크기", "Column Size"),
         [self] { self->oFriend->OptColSize(); });
  button("B16_Option", SETLANG("자료구조 보기", "Show database structure"), SETLANG("자료구조", "Show structure"), nullptr);
  button("STAT_Table", "", SETLANG("통계", "&Statistics"), nullptr, true);
  button("M_CHART", "", SETLANG("그래프", "&Graphics"), nullptr);
  button("B16_TextColor", SETLANG("글꼴 선택", "Select a new font"), SETLANG("글꼴", "New font"), [self] {
    auto b = self->Brw();
    if (!b || !b->oFont) return;
    auto f = b->oFont->Choose();
    if (f == b->oFont) return;
    b->SetFont(f);
    if (self->oRecBrw) self->oRecBrw->SetFont(f);
    self->oFriend->Harmony();
    self->oFriend->Optimize();
  }, true);
  button("B16_BackClr", SETLANG("배경색 선택", "Select a new backcolor"), SETLANG("배경색", "Backcolor"), [self] {
    auto b = self->Brw();
    if (!b) return;
    w::ChooseColorData cc;
    cc.rgb = b->nClrPane;
    if (w::ChooseColor(cc)) {
      b->SetColor(b->nClrText, cc.rgb);
      b->Refresh();
    }
  });
  button("B16_First", SETLANG("처음으로 이동", "Go to first record"), SETLANG("처음 자료", "First record"), [brw] {
    if (auto b = brw()) b->GoTop();
  }, true);
  button("B16_Prev", SETLANG("이전 화면으로 이동", "Go to previous page"), SETLANG("이전 화면", "Previous page"), [brw] {
    if (auto b = brw()) b->PageUp();
  });
  button("B16_Next", SETLANG("다음 화면으로 이동", "Go to next page"), SETLANG("다음 화면", "Next page"), [brw] {
    if (auto b = brw()) b->PageDown();
  });
  button("B16_Last", SETLANG("마지막 자료로 이동", "Go to last record"), SETLANG("최종 자료", "Last record"), [brw] {
    if (auto b = brw()) b->GoBottom();
  });
  button("B16_Help", SETLANG("테이블 도움말", "Table Help"), SETLANG("도움말", "Help"), [] { BRWHELP(); }, true);
  button("B22_Exit", SETLANG("테이블 닫기", "Close current database"), SETLANG("마침", "Close database"), [self] {
    if (self->oDbfWnd) self->oDbfWnd->End();
    // With no table open any more the start dialog offers the next step.
    auto& areas = x::WorkAreas();
    bool any = false;
    for (int n = 1; n <= x::TWorkAreas::kMaxAreas && !any; ++n)
      if (auto* a = areas.Area(n); a && a->Used()) any = true;
    if (!any && Hooks().bStartMenu) Hooks().bStartMenu();
  });
  }

  // The message bar and its record item (a typed table has none).
  if (!lCross) {
  o->oMsgBar = TDbMsgBar::New(child, SETLANG("Database Table", "Browsing Database"), kv::classes::KV_FONT(9));
    TMsgItem rec;
    rec.cId = "REC";
    rec.cText = "1/" + std::to_string(wa->LastRec());
    rec.nWidth = 100;
    rec.bAction = [self] { JUMPTO(*self); };
    o->oMsgBar->AddItem(std::move(rec));
  }

  auto font = GridFont();
  auto recText = [self] {
    x::TWorkArea* a = AreaOf(*self);
    if (self->oMsgBar && a)
      self->oMsgBar->SetItemText("REC", std::to_string(a->Eof() ? a->LastRec() : a->RecNo()) + "/" +
                                            std::to_string(a->LastRec()));
  };

  // The record-number grid.
  TCBrowse::Args ra;
  ra.oWnd = child;
  ra.lPixel = true;
  ra.nRow = bar->nHeight();
  ra.nWidth = 40;
  ra.nHeight = 100;
  ra.oFont = font;
  ra.cAlias = alias;
  ra.lNoVScroll = true;
  ra.bChange = [self, recText](kv::controls::TWBrowse&) {
    recText();
    self->oFriend->OptDataBrw();
  };
  auto rb = TCBrowse::New(ra);
  {
    TCColumn::Args c1;
    c1.bData = [self](const Value*) { return Value::Char(self->oFriend->BrwSeq() + "    "); };
    c1.nWidth = 40;
    c1.bClrBack = [](int, int) -> kv::classes::COLORREF { return 12632256; };
    rb->AddColumn(TCColumn::New(c1));
    TCColumn::Args c2;
    c2.bData = [](const Value*) { return Value::Char(""); };
    c2.nWidth = 1;
    rb->AddColumn(TCColumn::New(c2));
  }
  rb->nFreeze = 1;
  rb->lNoHScroll = true;
  rb->nStyle &= ~static_cast<w::DWORD>(w::WS_HSCROLL);
  rb->nClrForeHead = 0;
  rb->nClrBackHead = 10461087;  // RGB 159,159,159
  rb->bKeyDown = [self](int nKey, int) { return self->oFriend->RecBrwKeyDown(nKey); };
  // The record grid takes whole rows: the data grid shows the row while it has the focus.
  rb->bGotFocus = [self](w::HWND) {
    if (auto b = self->Brw()) {
      b->lCellStyle = false;
      b->nBlockCol = 0;
      b->Refresh();
    }
    return kNil;
  };
  rb->bLostFocus = [self](w::HWND) {
    if (auto b = self->Brw()) {
      b->lCellStyle = true;
      b->Refresh();
    }
    return kNil;
  };
  if (lCross) {
    // A typed table's record grid only hands the focus on.
    rb->bGotFocus = [self](w::HWND) {
      if (auto b = self->Brw(); b && b->hWnd) b->SetFocus();
      return kNil;
    };
    rb->bLostFocus = nullptr;
  } else
  rb->bRClicked = [self](int nRow, int nCol, int, kv::classes::TWindow&) {
    // The row blocks' menu: copy, paste, insert and delete of the rows chosen in the record grid.
    auto item = [](const std::string& prompt, const std::string& res, bool active) {
      TPopupItem i;
      i.cPrompt = prompt;
      i.cResName = res;
      i.lActive = active;
      return i;
    };
    const bool kept = !self->aCopyBlock.empty();
    std::vector<TPopupItem> items = {item(SETLANG("복사(&C)", "&Copy"), "M_COPY", true),
                                     item(SETLANG("붙임(&P)", "&Paste"), "M_PASTE", kept),
                                     item(SETLANG("삽입(&I)", "&Insert"), "M_FUNC", kept), item("-", "", true),
                                     item(SETLANG("삭제(&D)", "&Delete"), "M_DEL", true)};
    auto pop = kv::classes::MENUBEGIN(true, false, self->oRecBrw);
    AddPopupItems(items);
    kv::classes::MENUEND();
    pop->Activate(nRow, nCol, self->oRecBrw);
    pop->End();
    return Reply::Num(0);
  };
  rb->Create();
  o->oRecBrw = rb;

  // The data grid.
  TCBrowse::Args da;
  da.oWnd = child;
  da.lPixel = true;
  da.nRow = bar->nHeight();
  da.nCol = 40;
  da.nWidth = 400;
  da.nHeight = 100;
  da.oFont = font;
  da.nClrFore = lCross ? 0 : kv::shell::NFORECOLOR;
  da.nClrBack = lCross ? 16777195 : static_cast<int>(kv::shell::NBACKCOLOR);  // typed: RGB 235,255,255
  da.cAlias = alias;
  da.bChange = [self, recText](kv::controls::TWBrowse&) {
    recText();
    self->oFriend->Harmony();
    self->oFriend->HeadClrSet();
  };
  auto db = TCBrowse::New(da);
  db->lKorvex = true;
  db->nLineStyle = lCross ? 3 : 4;
  db->nExcept = kv::shell::SYS_MIS;
  o->oBrw = db;
  o->oFriend->SetField(alias, *db);
  db->lCellStyle = true;
  db->nBlockCol = 0;
  if (!lCross) {
    db->nClrForeHead = 0;
    db->nClrBackHead = 10461087;
  }
  db->nClrGray = 8388608;  // RGB 0,0,128
  db->lNoSwap = lCross;
  db->bKeyDown = [self](int nKey, int nFlags) { return self->oFriend->AccBrw(nKey, nFlags); };
  db->bKeyChar = [self](int nKey, int) { return self->oFriend->BrwKeyChar(nKey); };
  db->bLDblClick = [self](int, int, int) {
    self->oFriend->EditFld(0);
    return kNil;
  };
  db->bRClicked = [self](int nRow, int nCol, int, kv::classes::TWindow&) {
    BrwMenu(*self, nRow, nCol);
    return Reply::Num(0);
  };
  // A click on a column heading makes that column the current one and the block column.
  if (!lCross)
  db->bHeadActions = [self](TCBrowse& b, int, int, int nColumn) {
    if (self->oFriend->FieldOf(nColumn).empty()) return;
    b.nColAct = nColumn;
    b.nBlockCol = nColumn;
    b.aSelected.clear();
    self->oFriend->HeadClrSet();
    RedrawBoth(*self);
  };
  db->bLClicked = [self](int nRow, int nCol, int) {
    self->oFriend->oBrwLClick(nRow, nCol);
    self->oFriend->HeadClrSet();
    return kNil;
  };
  db->Create();
  o->oFriend->BrwJustify(*db);
  if (!db->aColumns.empty()) db->aNoSwapCol = {db->ColCount()};
  o->oFriend->LoadHd();
  for (size_t k = 0; k < db->aColumns.size(); ++k)
    o->aHeader.emplace_back(db->aColumns[k]->cHeading, k < db->aColSizes.size() ? db->aColSizes[k] : 0);
  db->lCenterHD = true;
  child->oClient = db;
  o->nOldRec = wa->RecNo();

  child->bResized = [self](int, int, int) {
    self->oFriend->Optimize();
    return kNil;
  };
  // Focus on the window or either grid makes it the active database window.
  std::weak_ptr<TDBFOpen> weak = o;
  auto registerSelf = [weak] {
    if (auto s = weak.lock(); s && Hooks().bRegister) Hooks().bRegister(s);
  };
  child->bGotFocus = [registerSelf](w::HWND) {
    registerSelf();
    return kNil;
  };
  db->bGotFocus = child->bGotFocus;
  rb->bGotFocus = [registerSelf, rbFocus = rb->bGotFocus](w::HWND h) {
    registerSelf();
    return rbFocus ? rbFocus(h) : kNil;
  };
  kv::classes::TWindow::ActivateArgs act;
  // The window keeps its object alive (as its cargo) until it closes; the object lets go of the window
  // when it closes.
  std::weak_ptr<TDBFOpen> keep = o;
  child->Cargo = o;
  if (lCross) {
    // The typed table keeps the frame waiting: it is closed by Execute or Exit, which close its work
    // area, and the frame is enabled again.
    std::weak_ptr<kv::classes::TMdiFrame> wf = frame;
    act.bValid = [keep, wf](kv::classes::TWindow&) {
      if (auto self = keep.lock()) {
        auto& areas = x::WorkAreas();
        if (int n = areas.AreaOf(self->cAlias)) areas.CloseArea(n);
        self->oDbfWnd.reset();
      }
      if (auto f = wf.lock()) f->Enable();
      return true;
    };
    frame->Disable();
    child->Center(frame);
    o->oFriend->Optimize();
    if (Hooks().bRegister) Hooks().bRegister(o);
    const w::HWND app = kv::classes::GETWNDAPP();
    child->bInit = [self](kv::classes::TWindow&) {
      if (auto b = self->Brw(); b && b->hWnd) b->SetFocus();
    };
    child->Activate(act);
    kv::classes::SETWNDAPP(app);
    return o;
  }
  act.bValid = [keep](kv::classes::TWindow&) {
    auto self = keep.lock();
    if (!self) return true;
    const bool close = dBrowseValid(*self);
    if (close) self->oDbfWnd.reset();
    return close;
  };
  const w::HWND app = kv::classes::GETWNDAPP();
  child->Activate(act);
  kv::classes::SETWNDAPP(app);
  o->oFriend->Optimize();
  o->oFriend->HeadClrSet();
  ThinkMsg(*o);
  if (Hooks().bRegister) Hooks().bRegister(o);
  if (db->hWnd) db->SetFocus();
  return o;
}

}  // namespace kv::data
