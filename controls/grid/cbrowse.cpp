// The column browse: columns, painting through the cell painter, orders and the incremental seek, the
// mouse on headers and rows, the cell editor protocol and the report seam.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "controls/grid/browse.h"
#include "platform/win/controls.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "source/classes/natives.h"
#include "source/classes/objsave.h"
#include "source/classes/stock/gdiobjects.h"

namespace kv::controls {

namespace {
// A single process-wide report handler, held in a function-local static so it exists before first
// use; Report hands its finished TBrowseReport to it only when one has been set, and until then a
// report is built and dropped.
std::function<void(const TBrowseReport&)>& ReportSeam() {
  static std::function<void(const TBrowseReport&)> s;
  return s;
}
}  // namespace

// Replaces any earlier handler; passing an empty function turns reporting off again, because
// Report tests the handler before calling it.
void SetReportSeam(std::function<void(const TBrowseReport&)> seam) { ReportSeam() = std::move(seam); }

namespace {
// Same pattern as the report handler: one static record seam, and CurrentRecordSeam returns a
// reference to it, so callers holding that reference see later SetRecordSeam calls.
TRecordSeam& RecordSeam() {
  static TRecordSeam seam;
  return seam;
}
}  // namespace
void SetRecordSeam(TRecordSeam seam) { RecordSeam() = std::move(seam); }
const TRecordSeam& CurrentRecordSeam() { return RecordSeam(); }

// ---- TCColumn -------------------------------------------------------------------------------------------

int TCColumn::AlignOf(const Value& u) {
  // Numbers 0 to 2 pass through and any other number gives 0. A string is matched as a
  // case-sensitive substring of LEFT, CENTER and RIGHT in that order, so the first name containing
  // it wins: "N" gives 1, "R" also gives 1 because CENTER ends in R, "G" or "RIGHT" gives 2, and
  // "right" gives 0.
  if (u.IsNum()) {
    int n = static_cast<int>(u.Num());
    return n >= 0 && n <= 2 ? n : 0;
  }
  if (!u.IsChar() || u.Str().empty()) return 0;
  const char* names[] = {"LEFT", "CENTER", "RIGHT"};
  for (int i = 0; i < 3; ++i)
    if (std::string(names[i]).find(u.Str()) != std::string::npos) return i;
  return 0;
}

// Missing blocks get defaults: a data block that returns an empty Value and a validator that
// accepts everything. The width is chosen in this order: an explicit positive width, then 16 for a
// bitmap column, then an estimate from the longer of the heading and the current data text.
std::shared_ptr<TCColumn> TCColumn::New(const Args& a) {
  auto c = std::make_shared<TCColumn>();
  c->cHeading = a.cHeading;
  c->bData = a.bData ? a.bData : [](const Value*) { return Value(); };
  c->cPicture = a.cPicture;
  c->bClrFore = a.bClrFore;
  c->bClrBack = a.bClrBack;
  c->nAlign = AlignOf(a.uAlign);
  c->lBitMap = a.lBitmap;
  c->lEdit = a.lEdit;
  // The edit prompt always ends with the Esc hint, appended to the caller's message when one is
  // given.
  c->cMsg = a.cMsg ? *a.cMsg + ",   press Esc to cancel" : "Press Esc to cancel";
  c->bValid = a.bValid ? a.bValid : [](const Value&) { return true; };
  c->cError = a.cError;
  c->lNoLite = a.lNoLite;
  c->cOrder = a.cOrder;
  if (a.nWidth > 0) {
    c->nWidth = a.nWidth;
  } else if (a.lBitmap) {
    c->nWidth = 16;
  } else {
    std::size_t n = a.cHeading.size();
    // A data block that throws a KvError, such as one reading a closed table, leaves the heading
    // length as the only basis for the width.
    try {
      n = std::max(n, classes::CVALTOCHAR(c->Get()).size());
    } catch (const xbase::KvError&) {
    }
    // 0.67 of the width of "B" repeated in the default GUI font (8 pixels a letter).
    c->nWidth = static_cast<int>(0.67 * 8.0 * static_cast<double>(n + 1));
  }
  return c;
}

// Writes only the heading, picture and width when they differ from a column made with no
// arguments, plus OnEdit when it is not empty; blocks and colours are not written. The default
// column is built once, on the first call, and a failed OBJSAVE yields an empty string.
std::string TCColumn::Save() const {
  static const TCColumn fresh = *TCColumn::New({});
  classes::SavedObject o;
  o.cClassName = "TCCOLUMN";
  if (cHeading != fresh.cHeading) o.aProperties.push_back({"cHeading", 'C', cHeading});
  if (cPicture != fresh.cPicture) o.aProperties.push_back({"cPicture", 'C', cPicture});
  if (nWidth != fresh.nWidth) o.aProperties.push_back({"nWidth", 'N', std::to_string(nWidth)});
  if (!OnEdit.empty()) o.aProperties.push_back({"OnEdit", 'C', OnEdit});
  return classes::OBJSAVE(o).value_or(std::string());
}

// Returns false for a record that does not parse or belongs to another class. Unknown names and
// names with an unexpected type letter are skipped. A non-numeric nWidth returns false, but
// properties applied before it in the record stay applied.
bool TCColumn::Load(std::string_view cRecord) {
  auto o = classes::OBJLOAD(cRecord);
  if (!o || o->cClassName != "TCCOLUMN") return false;
  for (const classes::SavedProperty& p : o->aProperties) {
    if (p.cName == "cHeading" && p.cType == 'C') {
      cHeading = p.cValue;
    } else if (p.cName == "cPicture" && p.cType == 'C') {
      cPicture = p.cValue;
    } else if (p.cName == "OnEdit" && p.cType == 'C') {
      OnEdit = p.cValue;
    } else if (p.cName == "nWidth" && p.cType == 'N') {
      try {
        nWidth = std::stoi(p.cValue);
      } catch (const std::exception&) {
        return false;
      }
    }
  }
  return true;
}

// ---- DATESEEK -------------------------------------------------------------------------------------------

std::string DATESEEK(const std::string& cText, int nKey) {
  // Edits a fixed 10-character date mask in place. The text is padded or cut to 10. A digit fills
  // the first blank, so "  /  /    " plus '1' then '2' gives "12/  /    ", and a full mask sounds
  // a tone and stays unchanged. Key 8 blanks the character before the first blank, stepping back
  // over a slash: "12/  /    " becomes "1 /  /    ". A full mask loses its last character.
  std::string t = cText;
  t.resize(10, ' ');
  if (nKey == 8) {
    // A blank first position means nothing is typed, so there is nothing to remove; this also
    // keeps blank - 1 from wrapping below zero.
    if (t[0] == ' ') return t;
    std::size_t blank = t.find(' ');
    if (blank == std::string::npos) {
      t[9] = ' ';
    } else {
      std::size_t p = blank - 1;
      if (blank == 3 || blank == 6) p = blank - 2;  // the first blank follows a slash
      t[p] = ' ';
    }
    return t;
  }
  if (nKey >= '0' && nKey <= '9') {
    std::size_t blank = t.find(' ');
    if (blank == std::string::npos) {
      TONE(500, 1);
      return t;
    }
    t[blank] = static_cast<char>(nKey);
    return t;
  }
  TONE(500, 1);
  return t;
}

// ---- TCBrowse: making it ----------------------------------------------------------------------------------

std::shared_ptr<TCBrowse> TCBrowse::New(const Args& a) {
  // Row and column are character cells of 14 by 8 pixels unless lPixel is set, so nRow 2 and nCol
  // 3 put the top-left corner at (24, 28); a height of 100 then gives nBottom 127, because the
  // bounds are inclusive. A negative background means the system window colour.
  auto b = std::make_shared<TCBrowse>();
  PWindow parent = a.oWnd ? a.oWnd : classes::GETWNDDEFAULT();
  b->oWnd = parent;
  b->nTop = a.lPixel ? a.nRow : a.nRow * 14;
  b->nLeft = a.lPixel ? a.nCol : a.nCol * 8;
  b->nBottom = b->nTop + a.nHeight - 1;
  b->nRight = b->nLeft + a.nWidth - 1;
  b->oFont = a.oFont;
  b->nClrText = a.nClrFore;
  b->nClrPane = a.nClrBack >= 0 ? static_cast<COLORREF>(a.nClrBack) : gdi::GetSysColor(gdi::COLOR_WINDOW);
  b->lColorsGiven = true;
  b->nClrBackHead = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  b->nClrForeHead = gdi::GetSysColor(gdi::COLOR_BTNTEXT);
  b->nClrBackFocus = gdi::GetSysColor(gdi::COLOR_HIGHLIGHT);
  b->nClrForeFocus = 16777215;
  b->lNoVScroll = a.lNoVScroll;
  b->bChange = a.bChange;
  b->cAlias = a.cAlias;
  if (b->cAlias.empty()) {
    // With no alias given, the grid binds to the current work area's alias, but only when that
    // area has a table open.
    if (auto* wa = xbase::WorkAreas().Current(); wa && wa->Used()) b->cAlias = wa->Alias();
  }
  b->SetAreaBlocks();
  b->nId = classes::TControl::GetNewId();
  b->nStyle = win::WS_CHILD | win::WS_BORDER | win::WS_VISIBLE | win::WS_TABSTOP | win::WS_HSCROLL |
              (a.lNoVScroll ? 0 : win::WS_VSCROLL);
  // CS_DBLCLKS is what lets the window receive the double clicks that LDblClick turns into order
  // changes and cell edits.
  b->Register(win::CS_VREDRAW | win::CS_HREDRAW | win::CS_DBLCLKS);
  return b;
}

// Takes the rectangle of a dialog placeholder control, converts it from screen to dialog client
// coordinates while the control still exists, destroys it, and builds a pixel-positioned array
// grid that reuses the placeholder's id.
std::shared_ptr<TCBrowse> TCBrowse::NewOnPlace(const PWindow& oDlg, int nId, Args a) {
  HWND place = win::GetDlgItem(oDlg->hWnd, nId);
  win::RECT r{};
  win::GetWindowRect(place, r);
  win::POINT tl{r.left, r.top}, br{r.right, r.bottom};
  win::ScreenToClient(oDlg->hWnd, tl);
  win::ScreenToClient(oDlg->hWnd, br);
  win::DestroyWindow(place);
  a.oWnd = oDlg;
  a.lPixel = true;
  a.nRow = tl.y, a.nCol = tl.x, a.nWidth = br.x - tl.x, a.nHeight = br.y - tl.y;
  a.cAlias = "ARRAY";
  auto b = New(a);
  b->nId = nId;
  return b;
}

// Joins the parent's control list only when the window was really made, and takes the parent's
// font when none was given. Default then sizes the columns and makes the scroll bars, so columns
// added before Create are laid out and the bars need hWnd.
void TCBrowse::Create(std::string_view) {
  classes::TControl::Create("TCBROWSE");
  PWindow parent = Parent();
  if (parent && hWnd) parent->aControls.push_back(Self());
  if (!oFont && parent) oFont = parent->oFont;
  Default();
}

// Keeps aColSizes parallel to aColumns: index i of both describes column i + 1, which every pixel
// and hit-test routine relies on.
PColumn TCBrowse::AddColumn(const PColumn& oCol) {
  aColumns.push_back(oCol);
  aColSizes.push_back(oCol->nWidth);
  return oCol;
}

// Makes one editable column per field of the bound area.
void TCBrowse::LoadFields() {
  xbase::TWorkArea* wa = Area();
  if (!wa) return;
  for (int i = 1; i <= wa->FieldCount(); ++i) {
    TCColumn::Args a;
    a.cHeading = wa->FieldName(i);
    std::string alias = cAlias;
    // The block finds the area by alias on every call rather than keeping a pointer, so it follows
    // the table being reopened. It throws a KvError when the table is closed, which CellValue
    // turns into "***". Given a value, it writes that value before reading the field back.
    a.bData = [alias, i](const Value* p) -> Value {
      xbase::TWorkArea* w = xbase::WorkAreas().ByAlias(alias);
      if (!w || !w->Used()) {
        throw xbase::KvError(xbase::EG_NOTABLE, 0, "the table is closed", "FIELDGET", "DBFCDX");
      }
      if (p) w->FieldPut(i, *p);
      return w->FieldGet(i);
    };
    a.lEdit = true;
    auto info = wa->FieldInfoAt(i);
    a.uAlign = Value::Int(info.type == 'N' || info.type == 'F' ? 2 : 0);
    // Width is 8 pixels per character of the longer of heading and field length, plus 8, and never
    // below 24: a 10-character field under "NAME" gives 88, and a 1-character field under "A"
    // gives 24.
    a.nWidth = std::max<int>(static_cast<int>(std::max<std::size_t>(a.cHeading.size(), info.len)) * 8 + 8, 24);
    auto c = TCColumn::New(a);
    c->cData = alias + "->" + a.cHeading;
    AddColumn(c);
  }
}

// The base class is told only the row count; the bar range is rebuilt and the position returns to
// the first row.
void TCBrowse::SetArray(std::vector<std::vector<Value>> aRows) {
  aArray = std::move(aRows);
  TWBrowse::SetArray(static_cast<long long>(aArray.size()));
  BarRange();
  BarSet(1);
}

// All navigation goes through the table object. The blocks capture this and read oDbf at each
// call, so with no table they do nothing and report 0 records and 0 moves.
void TCBrowse::SetoDBF(std::shared_ptr<TBrowseTable> oTable) {
  oDbf = std::move(oTable);
  cAlias = "DBFOBJECT";
  bLogicLen = [this]() -> long long { return oDbf ? oDbf->RecCount() : 0; };
  bGoTop = [this] {
    if (oDbf) oDbf->GoTop();
  };
  bGoBottom = [this] {
    if (oDbf) oDbf->GoBottom();
  };
  bSkip = [this](long long n) -> long long { return oDbf ? oDbf->Skipper(n) : 0; };
  if (oDbf) {
    // A context supplied by the table replaces the current one; when none is supplied, the
    // existing one is kept.
    if (auto ctx = oDbf->Context()) oCtx = ctx;
    oDbf->ClearEofBlocks();
  }
  lHitTop = lHitBottom = false;
  nLen = LogicLen();
  // The bar is reset only once the window exists, because Default does the same after Create.
  if (hWnd) ResetBarPos();
}

// A null context switches automatic context handling off but keeps the current context. A non-null
// one replaces it and leaves lAutoCtx as it was.
void TCBrowse::SetContext(std::shared_ptr<TBrowseContext> oContext) {
  if (!oContext) {
    lAutoCtx = false;
    return;
  }
  oCtx = std::move(oContext);
}

Reply TCBrowse::GotFocus(HWND hPrev) {
  // An entry field that holds a refused text takes the focus back from whatever handed it to the grid.
  if (lEditNow && lEditHeld_ && oGet && oGet->hWnd && win::IsWindowVisible(oGet->hWnd)) {
    win::SetFocus(oGet->hWnd);
    return Reply::Num(0);
  }
  // The context saved by LostFocus is restored before the base class reacts to the focus.
  if (oCtx && lAutoCtx) oCtx->Restore();
  return TWBrowse::GotFocus(hPrev);
}

Reply TCBrowse::LostFocus(HWND hNext) {
  Reply r = TWBrowse::LostFocus(hNext);
  // The context is saved after the base class has finished losing focus, so it records the final
  // position.
  if (oCtx && lAutoCtx) oCtx->Save();
  return r;
}

void TCBrowse::Destroy() {
  // The context is released before the base class tears the window down.
  oCtx.reset();
  TWBrowse::Destroy();
}

// Clears the remembered header click, copies column widths into aColSizes, and lets nAdjColumn
// absorb the space left in the client width minus 16. Example: with usable width 400 and widths
// 100, 150, 200 with nAdjColumn 2, column 3 overflows (250 + 200 > 400), so column 2 gets the
// remaining 150 and becomes 300. When the overflow comes at or before the adjust column, nothing
// is stretched and nAdjColumn is cleared.
void TCBrowse::Default() {
  nHRowPix = nHColPix = 0;
  aColSizes.resize(aColumns.size());
  int usable = nWidth() - 16, total = 0;
  for (std::size_t i = 0; i < aColumns.size(); ++i) {
    int c = static_cast<int>(i) + 1;
    aColSizes[i] = aColumns[i]->nWidth;
    if (nAdjColumn > 0 && total + aColSizes[i] > usable) {
      if (nAdjColumn < c) {
        int add = usable - total;
        aColSizes[nAdjColumn - 1] += std::max(0, add);
        aColumns[nAdjColumn - 1]->nWidth = aColSizes[nAdjColumn - 1];
      }
      nAdjColumn = 0;
    }
    total += aColSizes[i];
    // The first column that carries a tag sets the order, and only when no order is set and the
    // grid is not an array.
    if (nColOrder == 0 && !IsArray() && !aColumns[i]->cOrder.empty()) SetOrder(c);
  }
  // Without any overflow, the adjust column takes all the leftover space: widths 100 and 150 with
  // nAdjColumn 1 and usable width 400 make column 1 250 wide.
  if (nAdjColumn > 0 && total < usable) {
    aColSizes[nAdjColumn - 1] += usable - total;
    aColumns[nAdjColumn - 1]->nWidth = aColSizes[nAdjColumn - 1];
  }
  nLen = LogicLen();
  if (!lNoVScroll && hWnd) {
    oVScroll = classes::TScrollBar::WinNew(hWnd, true, 0, 0);
    BarRange();
  }
  if (!lNoHScroll && hWnd) oHScroll = classes::TScrollBar::WinNew(hWnd, false, std::min(1, ColCount()), ColCount());
  ResetBarPos();
}

// ---- positions -------------------------------------------------------------------------------------------

long long TCBrowse::CurrentRec() {
  // The value used as the key in aSelected: the array row index, the table object's record number,
  // or the work area's record number, and 0 when there is no data source.
  if (IsArray()) return nAt;
  if (oDbf) return oDbf->RecNo();
  auto* wa = Area();
  return wa ? wa->RecNo() : 0;
}

// Left pixel of a column: the frozen columns before it, then the scrolled columns from nColPos.
// With nFreeze 1, sizes 50, 60, 70, 80 and nColPos 3, ColX(4) = 50 + 70 = 120.
int TCBrowse::ColX(int nCol) {
  int x = 0;
  for (int c = 1; c <= std::min(nFreeze, nCol - 1); ++c) x += aColSizes[c - 1];
  for (int c = std::max(nColPos, nFreeze + 1); c < nCol; ++c) x += aColSizes[c - 1];
  return x;
}

std::vector<int> TCBrowse::VisibleCols() {
  // nColPos is forced past the frozen columns, so the scrolled part never repeats a frozen column.
  if (nColPos <= nFreeze) nColPos = nFreeze + 1;
  std::vector<int> cols;
  int x = 0, width = nWidth();
  auto add = [&](int c) {
    // A column is listed while the columns before it end at or before the client width, so the
    // last one listed may be only partly shown.
    if (x > width) return false;
    cols.push_back(c);
    x += aColSizes[c - 1];
    return true;
  };
  for (int c = 1; c <= std::min(nFreeze, ColCount()); ++c)
    if (!add(c)) return cols;
  for (int c = nColPos; c <= ColCount(); ++c)
    if (!add(c)) break;
  return cols;
}

// Column under pixel nX, counting frozen columns first unless lNoFreeze, and 0 past the last
// column. With nFreeze 1, sizes 50, 60, 70, 80 and nColPos 3, x = 130 passes 50 and 120 and lands
// in column 4.
int TCBrowse::nAtCol(int nX, bool lNoFreeze) {
  int x = 0;
  if (!lNoFreeze) {
    for (int c = 1; c <= std::min(nFreeze, ColCount()); ++c) {
      x += aColSizes[c - 1];
      if (nX < x) return c;
    }
  }
  for (int c = std::max(nColPos, nFreeze + 1); c <= ColCount(); ++c) {
    x += aColSizes[c - 1];
    if (nX < x) return c;
  }
  return 0;
}

// ---- painting ----------------------------------------------------------------------------------------------

Value TCBrowse::CellValue(int nCol) {
  // In array mode the column's data block is asked first, read-only with nullptr, and a non-nil
  // result wins over the row element; a missing element gives an empty Value. Any failure is
  // reported through BlockFailed and shown as "***", so one bad column does not stop painting.
  try {
    if (IsArray()) {
      if (nAt < 1 || nAt > static_cast<long long>(aArray.size())) return Value();
      const auto& row = aArray[static_cast<std::size_t>(nAt - 1)];
      if (aColumns[nCol - 1]->bData) {
        Value v = aColumns[nCol - 1]->bData(nullptr);
        if (!v.IsNil()) return v;
      }
      return nCol <= static_cast<int>(row.size()) ? row[nCol - 1] : Value();
    }
    return aColumns[nCol - 1]->Get();
  } catch (const xbase::KvError& e) {
    BlockFailed("Column " + aColumns[nCol - 1]->cHeading, e.description.empty() ? "the column failed" : e.description);
    return Value::Char("***");
  } catch (const std::exception& e) {
    BlockFailed("Column " + aColumns[nCol - 1]->cHeading, e.what());
    return Value::Char("***");
  }
}

std::string TCBrowse::CellText(int nCol, const Value& v) {
  const PColumn& c = aColumns[nCol - 1];
  // A number equal to nExcept is shown blank; a picture, when set, formats through TRANSFORM.
  if (v.IsNum() && nExcept && v.Num() == *nExcept) return "";
  if (!c->cPicture.empty()) return xbase::TRANSFORM(v, c->cPicture);
  return classes::CVALTOCHAR(v);
}

// Colour priority, lowest first: column blocks or grid defaults, then the block-column colours,
// then the selected-row highlight (the whole row, or only the active cell in cell style; grey when
// unfocused), and last the colours for records in aSelected. Columns with lNoLite never take the
// row highlight.
void TCBrowse::PaintCell(int nRow, int nCol, int x, bool lLast, bool lSelectRow) {
  const PColumn& c = aColumns[nCol - 1];
  COLORREF fore = c->bClrFore ? c->bClrFore(nRow, nCol) : nClrText;
  COLORREF back = c->bClrBack ? c->bClrBack(nRow, nCol) : nClrPane;
  if (nBlockCol == nCol) fore = nCBlockTxt, back = nCBlockBack;
  bool focus = lFocused;
  if (lSelectRow && !c->lNoLite) {
    if (!lCellStyle || nCol == nColAct) {
      fore = nClrForeFocus;
      back = focus ? nClrBackFocus : (nCol == nColAct ? 8421504 : nClrGray);
    } else if (!focus) {
      // cell style, unfocused: the other cells keep their colours
    }
  }
  if (lBlock && std::find(aSelected.begin(), aSelected.end(), CurrentRec()) != aSelected.end()) {
    fore = 16777215;
    back = nClrBackFocus - 200;
  }
  Value v = CellValue(nCol);
  TCellContent content;
  int bmpMode = 0;
  if (c->lBitMap) {
    bmpMode = c->lNoLite ? 1 : 2;
    // In a bitmap column the cell's numeric value is taken as the bitmap handle, and non-numeric
    // values draw no bitmap.
    if (v.IsNum()) content.hBitmap = gdi::HandleFrom<HBITMAP>(static_cast<std::uintptr_t>(v.Num()));
  } else {
    content.cText = CellText(nCol, v);
  }
  // The last column is passed -1 instead of its width.
  TCDRAWCELL(hWnd, hPaintDC_, nRow, x, lLast ? -1 : aColSizes[nCol - 1], content, c->nAlign, fore, back, Font(),
             bmpMode, nLineStyle);
}

void TCBrowse::DrawHeaders() {
  // Sizes are rebuilt from the column widths when columns were added without AddColumn and the
  // parallel list fell short.
  if (aColSizes.size() < aColumns.size()) {
    aColSizes.clear();
    for (auto& c : aColumns) aColSizes.push_back(c->nWidth);
  }
  // Header style 0 means no header row is drawn at all.
  if (nHeadStyle == 0) return;
  for (int c : VisibleCols()) {
    const PColumn& col = aColumns[c - 1];
    int align = lCenterHD ? 1 : col->nAlign;
    COLORREF fore = nClrForeHead, back = nClrBackHead;
    // Per-column header colours in aHeadClr override the defaults; a column with a tag then takes
    // the order foreground, and the column holding the current order takes the order background.
    if (c <= static_cast<int>(aHeadClr.size())) fore = aHeadClr[c - 1].first, back = aHeadClr[c - 1].second;
    if (!col->cOrder.empty()) fore = nOClrForeHead;
    if (c == nColOrder) back = nOClrBackHead;
    TCDRAWCELL(hWnd, hPaintDC_, 0, ColX(c), c == ColCount() ? -1 : aColSizes[c - 1], TCellContent{col->cHeading},
               align, fore, back, Font(), 0, nHeadStyle);
  }
}

void TCBrowse::DrawLine(int nRow) {
  // Zero or a negative row means the row of the current record.
  if (nRow <= 0) nRow = nRowPos;
  if (LogicLen() == 0 || aColumns.empty()) return;
  for (int c : VisibleCols()) PaintCell(nRow, c, ColX(c), c == ColCount(), false);
}

void TCBrowse::DrawSelect() {
  if (!IsArray() && !Area() && !oDbf) return;
  if (aColumns.empty() || LogicLen() <= 0) return;
  // The active column moves off a first column that may not be highlighted, to column 2, or stays
  // at 1 when there is only one column.
  if (nColAct == 1 && aColumns[0]->lNoLite) nColAct = std::min(2, ColCount());
  if (lNoLiteBar || (lNoGrayBar && !lFocused)) {
    DrawLine(nRowPos);
    return;
  }
  for (int c : VisibleCols()) PaintCell(nRowPos, c, ColX(c), c == ColCount(), true);
}

void TCBrowse::ClearBelow(int nRow) {
  // Uses the paint DC when called from Paint, otherwise takes its own and releases it at the end.
  HDC dc = hPaintDC_ ? hPaintDC_ : win::GetDC(hWnd);
  if (!dc) return;
  RECT r{};
  win::GetClientRect(hWnd, r);
  // Row 0 is the header, so data row n ends at (n + 1) row heights: after 3 drawn rows of 18
  // pixels, clearing starts at y = 72.
  r.top = (nRow + 1) * BrwRowHeight(hWnd, dc, Font());
  // The colour of the window behind, as it shows where a short table leaves the grid without rows.
  const classes::PWindow parent = Parent();
  const gdi::HBRUSH brush = parent && parent->oBrush && parent->oBrush->hBrush
                                ? parent->oBrush->hBrush
                                : gdi::GetSysColorBrush(gdi::COLOR_BTNFACE);
  if (r.bottom > r.top) gdi::FillRect(dc, r, brush);
  if (!hPaintDC_) win::ReleaseDC(hWnd, dc);
}

// Moves the record back to the first visible row, paints downward until the rows are full or the
// records end, then moves back to the selected record. Example: with nRowPos 5 but only two
// records above, Skip(-4) returns -2, so nRowPos becomes 3. Drawing 6 rows then leaves the record
// 3 rows past it, and Skip(3 - 6) returns to it.
Reply TCBrowse::Paint() {
  if (lIconView) return TWBrowse::Paint();
  hPaintDC_ = hDC;
  if (nRowPos == 1 && Area()) {
    if (Skip(-1) == -1) Skip(1);
  }
  DrawHeaders();
  // The shared context is restored only while unfocused, because GotFocus already restored it for
  // a focused grid; it is saved again when painting ends.
  bool ctx = oCtx && lAutoCtx && !lFocused;
  if (ctx) oCtx->Restore();
  long long len = LogicLen();
  if (len > 0 && !aColumns.empty()) {
    // Without a horizontal bar, one more row fits.
    int rows = nRowCount() + (lNoHScroll ? 1 : 0);
    long long back = -Skip(1 - nRowPos);
    nRowPos = static_cast<int>(back) + 1;
    int drawn = 1;
    DrawLine(1);
    while (drawn < rows && Skip(1) == 1) {
      ++drawn;
      DrawLine(drawn);
    }
    // Rows the records ran out before: nothing else clears them (the grid erases no background), so a
    // row drawn there before a move to the end would stay on screen.
    if (drawn < rows) ClearBelow(drawn);
    Skip(nRowPos - drawn);
    nRowPos = static_cast<int>(std::min<long long>(nRowPos, len));
    DrawSelect();
  }
  if (ctx) oCtx->Save();
  hPaintDC_ = HDC{};
  return Reply::Num(0);
}

// ---- moving ------------------------------------------------------------------------------------------------

void TCBrowse::GoDown() {
  // Every move clears the typed seek text. When dragging a block selection, the record being left
  // is added to the selection before moving.
  if (LogicLen() < 1) return;
  lHitTop = false;
  ResetSeek();
  if (bSeekChange) bSeekChange(*this);
  if (lBlock && lLButtonDown) {
    long long r = CurrentRec();
    if (std::find(aSelected.begin(), aSelected.end(), r) == aSelected.end()) aSelected.push_back(r);
  }
  TWBrowse::GoDown();
}

void TCBrowse::GoUp() {
  if (LogicLen() < 1) return;
  ResetSeek();
  if (bSeekChange) bSeekChange(*this);
  TWBrowse::GoUp();
}

void TCBrowse::PageUp(int n) {
  ResetSeek();
  if (bSeekChange) bSeekChange(*this);
  TWBrowse::PageUp(n);
}

void TCBrowse::PageDown(int n) {
  ResetSeek();
  if (bSeekChange) bSeekChange(*this);
  TWBrowse::PageDown(n);
}

void TCBrowse::BrwGoBottom(int nOffset) {
  // bChange is taken out while jumping, so the intermediate moves do not fire it, and it is put
  // back at the end. The grid moves to the last record, steps back nRowCount - 1 - nOffset records
  // to find where the page starts, places the bar that far down, and returns to the last record.
  // Example: 10 rows, offset 0 and 4 records give back = 3 and nRowPos 4.
  auto keep = std::move(bChange);
  bChange = nullptr;
  if (bGoBottom) bGoBottom();
  lHitBottom = true;
  lHitTop = false;
  long long back = -Skip(-(nRowCount() - 1 - nOffset));
  nRowPos = static_cast<int>(back) + 1;
  Skip(back);
  Refresh();
  BarSet(BarMax());
  bChange = std::move(keep);
}

void TCBrowse::Reset() {
  nRowPos = 1;
  nColPos = 1;
  nLen = LogicLen();
  BarRange();
  BarSet(1);
  Refresh();
}

// ---- orders and seek ----------------------------------------------------------------------------------------

void TCBrowse::ResetBarPos() {
  // Bar position from the work area, the array index, or the table's key number (its record count
  // at end of file). nRowPos is lowered to the position, since record 2 cannot sit on row 5.
  long long pos = 0;
  if (Area()) pos = RecordBarPos();
  else if (IsArray()) pos = nAt;
  else if (oDbf) pos = oDbf->Eof() ? oDbf->RecCount() : oDbf->KeyNo();
  nLen = LogicLen();
  BarRange();
  BarSet(pos);
  if (pos > 0 && pos < nRowPos) nRowPos = static_cast<int>(pos);
}

std::string TCBrowse::ResetSeek() {
  // Only with an active order: a date order gets the empty mask that DATESEEK fills, and any other
  // type gets empty text.
  if (nColOrder > 0) cSeek = cOrderType == "D" ? "  /  /    " : "";
  return cSeek;
}

// Refused for arrays, out-of-range columns, columns without a tag, and grids with no data source.
// cOrderType becomes the type letter of the evaluated key, or stays empty when no order is active
// after the focus change. A failure is reported and leaves nColOrder unchanged.
bool TCBrowse::SetOrder(int nCol) {
  if (nCol <= 0 || nCol > ColCount() || IsArray()) return false;
  auto* wa = Area();
  const std::string& tag = aColumns[nCol - 1]->cOrder;
  if (tag.empty() || (!wa && !oDbf)) return false;
  if (oDbf) {
    cOrderType = oDbf->SetOrder(tag);
    if (oCtx && lAutoCtx) oCtx->Save();
  } else {
    try {
      xbase::OrdSetFocus(*wa, tag);
      cOrderType.clear();
      if (xbase::OrdNumber(*wa) != 0)
        cOrderType = std::string(1, wa->Compile(xbase::OrdKey(*wa), std::nullopt).Eval().TypeLetter());
    } catch (const xbase::KvError& e) {
      BlockFailed("Order " + tag, e.description);
      return false;
    }
  }
  ResetBarPos();
  Refresh();
  // nColOrder and cOrderType must both be set before ResetSeek, which picks the mask from them.
  nColOrder = nCol;
  ResetSeek();
  if (hWnd) win::SetFocus(hWnd);
  if (bSeekChange) bSeekChange(*this);
  return true;
}

// Builds the next seek text by order type: dates through DATESEEK; numbers accept digits only;
// other types are uppercased and limited to the key's length. maxLen stays 0 for types other than
// C, or when the key cannot be evaluated, so every character is then refused with a tone.
void TCBrowse::Seek(int nKey) {
  auto* wa = Area();
  if (nColOrder <= 0 || (!wa && !oDbf)) return;
  std::string text = cSeek;
  bool allowed = true;
  std::size_t maxLen = 0;
  try {
    if (cOrderType == "C")
      maxLen = wa ? wa->Compile(xbase::OrdKey(*wa), std::nullopt).Eval().Str().size() : oDbf->KeyText().size();
  } catch (const xbase::KvError&) {
  }
  if (nKey == 8) {
    if (cOrderType == "D") text = DATESEEK(text, 8);
    else if (!text.empty()) text.pop_back();
  } else if (cOrderType == "D") {
    text = DATESEEK(text, nKey);
  } else if (cOrderType == "N") {
    if (nKey >= '0' && nKey <= '9') text += static_cast<char>(nKey);
    else TONE(500, 1), allowed = false;
  } else {
    if (text.size() < maxLen) text += static_cast<char>(std::toupper(nKey));
    else TONE(500, 1), allowed = false;
  }
  if (!allowed) return;
  Value key;
  if (cOrderType == "N") key = Value::Num(std::atof(text.c_str()), 0);
  else if (cOrderType == "D") key = xbase::CTOD(text);
  else key = Value::Char(text);
  std::string trimmed = text.substr(0, text.find_last_not_of(' ') + 1);
  // A date is sought only once the trimmed text is as long as today's date text, that is, fully
  // typed.
  bool doSeek = cOrderType != "D" || trimmed.size() >= xbase::DTOC(xbase::DATE()).size();
  if (doSeek && !(nKey == 8 && text.empty())) {
    long long old = wa ? wa->RecNo() : oDbf->RecNo();
    bool found = false;
    try {
      found = wa ? wa->Seek(key, true) : oDbf->Seek(key);
    } catch (const xbase::KvError& e) {
      BlockFailed("Seek", e.description);
    }
    bool eof = wa ? wa->Eof() : oDbf->Eof();
    // A miss for a character order, or running off the end, returns to the old record, sounds a
    // tone and drops the character just typed. For example, with "AB" typed and no key starting
    // "ABC", the text stays "AB".
    if (eof || (!found && cOrderType == "C")) {
      if (wa) wa->GoTo(old);
      else oDbf->GoTo(old);
      TONE(500, 1);
      if (cOrderType == "D") text = DATESEEK(text, 8);
      else if (!text.empty()) text.pop_back();
    } else if ((wa ? wa->RecNo() : oDbf->RecNo()) != old) {
      ResetBarPos();
      Refresh();
    }
  }
  cSeek = text;
  if (oCtx && lAutoCtx) oCtx->Save();
  if (bSeekChange) bSeekChange(*this);
}

Reply TCBrowse::HandleEvent(UINT nMsg, WPARAM w, LPARAM l) {
  if (nMsg == 271 && bKeyChar) bKeyChar(-999, 0);
  // The low word of lParam is x and the high word is y, both signed 16-bit screen coordinates;
  // they are passed as row y and column x. Every message still goes on to the base handler.
  if (nMsg == win::WM_NCMOUSEMOVE)
    ncMouseMove(static_cast<std::int16_t>((l >> 16) & 0xFFFF), static_cast<std::int16_t>(l & 0xFFFF));
  else if (nMsg == win::WM_NCLBUTTONUP)
    ncLButtonUp();
  return TWBrowse::HandleEvent(nMsg, w, l);
}

void TCBrowse::ncMouseMove(int nRow, int nCol) {
  // Dragging a selection past the bottom (over the horizontal bar or the border) scrolls the grid on.
  if (!lLButtonDown || !hWnd) return;
  // The point arrives in screen coordinates and is compared with the client rectangle, so it is
  // converted first.
  win::POINT p{nCol, nRow};
  win::ScreenToClient(hWnd, p);
  RECT client{};
  win::GetClientRect(hWnd, client);
  if (p.y >= client.bottom) GoDown();
  if (lBlock) {
    SelectRange();
    Refresh();
  }
}

void TCBrowse::ncLButtonUp() { lLButtonDown = false; }

Reply TCBrowse::KeyChar(int nKey, int nFlags) {
  if (!bKeyChar) {
    // Without bKeyChar, characters 33 to 126 and key 8 feed the incremental seek (never for
    // arrays), and no key reaches the base handler. Space is not included.
    if (((nKey >= 33 && nKey <= 126) || nKey == 8) && !IsArray()) Seek(nKey);
    return Reply::Num(0);
  }
  return TWBrowse::KeyChar(nKey, nFlags);
}

// ---- columns ----------------------------------------------------------------------------------------------

void TCBrowse::SwitchCols(int nFirst, int nSecond) {
  // Refused while swapping is off, for listed no-swap columns, frozen or out-of-range columns, and
  // a column with itself. The column, its size and its header action move together, and the action
  // list grows when it covers only the first of the two.
  if (lNoSwap) return;
  if (std::find(aNoSwapCol.begin(), aNoSwapCol.end(), nFirst) != aNoSwapCol.end() ||
      std::find(aNoSwapCol.begin(), aNoSwapCol.end(), nSecond) != aNoSwapCol.end())
    return;
  if (nFirst <= nFreeze || nSecond <= nFreeze || nFirst > ColCount() || nSecond > ColCount() || nFirst == nSecond)
    return;
  std::swap(aColumns[nFirst - 1], aColumns[nSecond - 1]);
  std::swap(aColSizes[nFirst - 1], aColSizes[nSecond - 1]);
  if (static_cast<int>(aHeadActions.size()) >= nFirst) {
    if (static_cast<int>(aHeadActions.size()) < nSecond) aHeadActions.resize(nSecond);
    std::swap(aHeadActions[nFirst - 1], aHeadActions[nSecond - 1]);
  }
  // The order marker follows the column that was at nFirst.
  if (nColOrder == nFirst) nColOrder = nSecond;
  if (bSwapBlock) bSwapBlock(nFirst, nSecond);
}

void TCBrowse::Exchange(int nFirst, int nSecond) {
  SwitchCols(nFirst, nSecond);
  Refresh();
  if (hWnd) win::SetFocus(hWnd);
}

// ---- mouse --------------------------------------------------------------------------------------------------

void TCBrowse::SelectRange() {
  // Selection works on record numbers, not on display order: a start at 7 and a current record of
  // 4 select 4, 5, 6 and 7.
  long long a = std::min(nStartRec, CurrentRec()), b = std::max(nStartRec, CurrentRec());
  aSelected.clear();
  for (long long r = a; r <= b; ++r) aSelected.push_back(r);
}

Reply TCBrowse::LButtonDown(int nRow, int nCol, int nKeyFlags) {
  // Closing the editor comes before anything else, so the click acts on the committed value.
  EndEditor(13);  // a click in the grid commits an open editor as Enter would
  if (lDrag) return TWBrowse::LButtonDown(nRow, nCol, nKeyFlags);
  int row = NTCWROW(hWnd, {}, nRow, Font());
  if (hWnd && !lFocused) win::SetFocus(hWnd);
  if (row == 0) {
    // The press position is kept so that LButtonUp can tell a header click, where release is at
    // the same pixel, from a drag.
    nHRowPix = nRow, nHColPix = nCol;
    if (lMChange) {
      // Within 2 pixels of a border: resize that column; elsewhere: drag the column.
      for (int c : VisibleCols()) {
        int border = ColX(c) + aColSizes[c - 1];
        // A press within 2 pixels of a non-frozen column's right border starts a resize: with the
        // border at 150, presses from 148 to 152 grab it. Any other header press starts a column
        // drag. Both capture the mouse until release.
        if (c > nFreeze && std::abs(nCol - border) <= 2) {
          lLineDrag = true;
          nDragCol = c;
          nDragX_ = nDragStartX_ = border;
          win::SetCapture(hWnd);
          return Reply::Num(0);
        }
      }
      lColDrag = true;
      nDragCol = nAtCol(nCol);
      win::SetCapture(hWnd);
    }
    return Reply::Num(0);
  }
  long long len = LogicLen();
  if (len > 0 && row <= nRowCount() && row != nRowPos) {
    DrawLine(nRowPos);
    // The bar moves by the number of records actually skipped, so a click below the last record
    // stops at the last one.
    long long moved = Skip(row - nRowPos);
    nRowPos += static_cast<int>(moved);
    BarSet(BarPos() + moved);
    if (lCellStyle && nAtCol(nCol) > 0) nColAct = nAtCol(nCol);
    DrawSelect();
    lHitTop = lHitBottom = false;
    CallChange();
  } else if (row == nRowPos && lCellStyle && nAtCol(nCol) > 0) {
    nColAct = nAtCol(nCol);
    DrawSelect();
  }
  if (bLClicked) bLClicked(nRow, nCol, nKeyFlags);
  // Only the first press starts a selection: the old one is cleared and the anchor for SelectRange
  // is set.
  if (!lLButtonDown) {
    if (!aSelected.empty()) {
      aSelected.clear();
      Refresh();
    }
    nStartRec = CurrentRec();
    lLButtonDown = true;
  }
  return Reply::Num(0);
}

Reply TCBrowse::MouseMove(int nRow, int nCol, int nKeyFlags) {
  if (lIconView) {
    // The icon under the pointer is highlighted, with the hand cursor.
    int at = nAtIcon(nRow, nCol);
    if (at != 0 && at != nIconPos) {
      int was = nIconPos;
      nIconPos = at;
      Refresh();
      (void)was;
    }
    if (at != 0) win::SetCursor(win::LoadCursor(win::HINSTANCE{}, win::IDC_HAND));
    return Reply::Num(0);
  }
  int row = NTCWROW(hWnd, {}, nRow, Font());
  if (lLineDrag) {
    // While resizing, the border follows the pointer but stays at least 5 pixels right of the
    // column's left edge.
    nDragX_ = std::max(nCol, ColX(nDragCol) + 5);
    return Reply::Num(0);
  }
  if (lBlock && lLButtonDown && !lColDrag) {
    // Dragging a selection over the header scrolls up. Over another row, LButtonDown is reused to
    // move the bar there, with lLButtonDown put back afterwards so the drag continues from the
    // same anchor.
    if (row == 0) {
      GoUp();
    } else if (row != nRowPos || aSelected.empty()) {
      bool keep = lLButtonDown;
      LButtonDown(nRow, nCol, nKeyFlags);
      lLButtonDown = keep;
    }
    SelectRange();
    Refresh();
    return Reply::Num(0);
  }
  return TWBrowse::MouseMove(nRow, nCol, nKeyFlags);
}

Reply TCBrowse::LButtonUp(int nRow, int nCol, int nKeyFlags) {
  lLButtonDown = false;
  bool captured = lLineDrag || lColDrag;
  if (captured) win::ReleaseCapture();
  if (lLineDrag) {
    lLineDrag = false;
    // The width changes by how far the border moved: a border grabbed at 150 and released at 180
    // adds 30. A release left of the 5-pixel minimum is clamped the same way as in MouseMove.
    int delta = nDragX_ - nDragStartX_;
    if (nCol != nDragStartX_) delta = std::max(nCol, ColX(nDragCol) + 5) - nDragStartX_;
    aColSizes[nDragCol - 1] += delta;
    aColumns[nDragCol - 1]->nWidth = aColSizes[nDragCol - 1];
    Refresh();
    return Reply::Num(0);
  }
  int row = NTCWROW(hWnd, {}, nRow, Font());
  if (lColDrag) {
    lColDrag = false;
    int to = nAtCol(nCol);
    // A column dropped on a different header column is exchanged with it; dropping it anywhere
    // else ends the drag without change.
    if (row == 0 && to != 0 && to != nDragCol) {
      Exchange(nDragCol, to);
      return Reply::Num(0);
    }
  }
  // A header click runs bHeadActions when set, otherwise the column's own action from
  // aHeadActions, otherwise beeps. Any other release forgets the press position.
  if (row == 0 && nRow == nHRowPix && nCol == nHColPix) {
    int c = nAtCol(nCol);
    if (c > 0) {
      if (bHeadActions) bHeadActions(*this, nRow, nCol, c);
      else if (c <= static_cast<int>(aHeadActions.size()) && aHeadActions[c - 1]) aHeadActions[c - 1](*this, nRow, nCol, c);
      else win::MessageBeep(0);
    }
  } else {
    nHRowPix = nHColPix = 0;
  }
  return Reply::Num(0);
}

Reply TCBrowse::LDblClick(int nRow, int nCol, int nKeyFlags) {
  int row = NTCWROW(hWnd, {}, nRow, Font());
  if (row == 0) {
    // A double click on a header sets that column's order; a click past the last column gives 0,
    // which SetOrder refuses.
    SetOrder(nAtCol(nCol));
    return Reply::Num(0);
  }
  int c = nAtCol(nCol);
  // Editing starts only on the current row, for an editable column, with lAutoEdit and at least
  // one record. The cell is written back only when lEditCol accepts the edit.
  if (row == nRowPos && lAutoEdit && c > 0 && aColumns[c - 1]->lEdit && LogicLen() > 0) {
    const PColumn& col = aColumns[c - 1];
    Value v = CellValue(c);
    if (lEditCol(c, v, col->cPicture, col->bValid, std::nullopt, std::nullopt, col->cMsg, col->cError))
      PutCell(c, v, "Record in use");
    DrawSelect();
  }
  if (bLDblClick) bLDblClick(nRow, nCol, nKeyFlags);
  return Reply::Num(0);
}

// ---- report --------------------------------------------------------------------------------------------------

void TCBrowse::Report(const std::string& cTitle, bool lPreview) {
  // With no title, the parent window's text is used. The header carries the current date and time.
  TBrowseReport r;
  PWindow parent = Parent();
  r.cTitle = cTitle.empty() && parent ? parent->GetText() : cTitle;
  char clock[16] = "";
  std::time_t now = std::time(nullptr);
  // The 16-byte buffer holds the 8 characters of "HH:MM:SS" and the terminating null.
  std::strftime(clock, sizeof clock, "%H:%M:%S", std::localtime(&now));
  r.cHeader = "Date: " + xbase::DTOC(xbase::DATE()) + ", Time: " + clock;
  r.cFooter = "Page: ";
  r.lPreview = lPreview;
  std::vector<int> cols;
  for (int c = 1; c <= ColCount(); ++c) {
    // Bitmap columns are left out. Right alignment is decided by the type of each column's value
    // in the current record.
    if (aColumns[c - 1]->lBitMap) continue;
    cols.push_back(c);
    r.aHeadings.push_back(aColumns[c - 1]->cHeading);
    Value v = CellValue(c);
    r.aRight.push_back(v.IsNum() || v.IsDate());
  }
  long long keepAt = nAt;
  auto* wa = Area();
  long long keepRec = wa ? wa->RecNo() : 0, keepObj = oDbf ? oDbf->RecNo() : 0;
  // The walk starts from the top when bGoTop is set, otherwise from the current record. It takes
  // at most LogicLen lines and stops early when a skip fails.
  if (bGoTop) bGoTop();
  long long len = LogicLen();
  for (long long i = 0; i < len; ++i) {
    std::vector<std::string> line;
    for (int c : cols) line.push_back(CellText(c, CellValue(c)));
    r.aLines.push_back(std::move(line));
    if (Skip(1) != 1) break;
  }
  // The record, or the array row, in place before the report is restored before the handler runs.
  if (wa) wa->GoTo(keepRec);
  else if (oDbf) oDbf->GoTo(keepObj);
  nAt = keepAt;
  if (ReportSeam()) ReportSeam()(r);
}

// ---- the Korean quick search ---------------------------------------------------------------------------------

bool KV_HYSEARCH(const std::string& cText, const std::string& cField, const std::string& cTag) {
  // Works on the current work area: it focuses the order named by cTag, or by cField when cTag is
  // empty, and the Restore guard puts the previous order back on every return path, including the
  // early ones after a failed seek.
  xbase::TWorkArea* wa = xbase::WorkAreas().Current();
  if (!wa || !wa->Used()) return false;
  std::string text = xbase::ALLTRIM(cText);
  std::string old = xbase::OrdSetFocus(*wa, cTag.empty() ? cField : cTag);
  struct Restore {
    xbase::TWorkArea* wa;
    std::string tag;
    ~Restore() { xbase::OrdSetFocus(*wa, tag); }
  } restore{wa, old};
  // The 19 initial consonants and the first syllable of each, in CP949.
  static const char* const kJamo[19][2] = {
      {"\xA4\xA1", "\xB0\xA1"}, {"\xA4\xA2", "\xB1\xEE"}, {"\xA4\xA4", "\xB3\xAA"}, {"\xA4\xA7", "\xB4\xD9"},
      {"\xA4\xA8", "\xB5\xFB"}, {"\xA4\xA9", "\xB6\xF3"}, {"\xA4\xB1", "\xB8\xB6"}, {"\xA4\xB2", "\xB9\xD9"},
      {"\xA4\xB3", "\xBA\xFC"}, {"\xA4\xB5", "\xBB\xE7"}, {"\xA4\xB6", "\xBD\xCE"}, {"\xA4\xB7", "\xBE\xC6"},
      {"\xA4\xB8", "\xC0\xDA"}, {"\xA4\xB9", "\xC2\xA5"}, {"\xA4\xBA", "\xC2\xF7"}, {"\xA4\xBB", "\xC4\xAB"},
      {"\xA4\xBC", "\xC5\xB8"}, {"\xA4\xBD", "\xC6\xC4"}, {"\xA4\xBE", "\xC7\xCF"}};
  long long before = wa->RecNo();
  bool jamo = false;
  // A text equal to a first entry of the table is replaced by its paired second entry. The seek
  // then need not match exactly: any position short of end of file is accepted.
  for (const auto& j : kJamo) {
    if (text == j[0]) {
      text = j[1];
      jamo = true;
      break;
    }
  }
  try {
    bool found = wa->Seek(Value::Char(text), true);
    // Otherwise a miss, like end of file or a seek error, puts the record back and returns false.
    if (!jamo && !found) {
      wa->GoTo(before);
      return false;
    }
    if (wa->Eof()) {
      wa->GoTo(before);
      return false;
    }
  } catch (const xbase::KvError&) {
    wa->GoTo(before);
    return false;
  }
  // A seek that lands on the record already current returns false without a tone; true means the
  // record really moved.
  if (wa->RecNo() == before) return false;
  TONE(500, 1);
  return true;
}

}  // namespace kv::controls
