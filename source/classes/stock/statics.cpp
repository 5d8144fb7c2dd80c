// TSay, TGroup, TListBox, TComboBox.
#include "source/classes/stock/statics.h"

#include <algorithm>

#include "platform/win/controls.h"
#include "source/classes/buttons.h"
#include "source/classes/dialog.h"

namespace kv::classes {

namespace {
PWindow StaticParentOr(const PWindow& w) { return w ? w : GETWNDDEFAULT(); }
void TakeColours(TControl& c, int text, int back, const PWindow& parent) {
  // A negative colour means the parent's. With no parent, text falls back to 0 and the pane to the
  // button-face system colour.
  c.nClrText = text >= 0 ? static_cast<COLORREF>(text) : (parent ? parent->nClrText : 0);
  c.nClrPane = back >= 0 ? static_cast<COLORREF>(back) : (parent ? parent->nClrPane : gdi::GetSysColor(gdi::COLOR_BTNFACE));
  c.lColorsGiven = true;
}
void FontOf(TControl& c) {
  if (!c.hWnd) return;
  // A control with its own font pushes it to the window; otherwise GetFont shares the parent's
  // font or wraps the window's current one.
  if (c.oFont) c.SetFont(c.oFont);
  else c.GetFont();
}
}  // namespace

// ---- TSay ----

std::shared_ptr<TSay> TSay::New(const Args& a) {
  auto s = std::make_shared<TSay>();
  PWindow parent = StaticParentOr(a.oWnd);
  s->oFont = a.oFont;
  int w = a.nWidth, h = a.nHeight;
  // A negative size is measured from the text, in the given font or else the parent's. An empty
  // text is measured as one space, so the label still gets a height.
  if (w < 0 || h < 0) {
    std::shared_ptr<TFont> f = a.oFont ? a.oFont : (parent ? parent->oFont : nullptr);
    // A memory DC is enough for measuring. The previous font is put back before the DC is deleted.
    HDC dc = gdi::CreateCompatibleDC(HDC{});
    gdi::HGDIOBJ old{};
    if (f && f->hFont) old = gdi::SelectObject(dc, f->hFont);
    gdi::SIZE sz;
    gdi::GetTextExtentPoint32(dc, a.cText.empty() ? " " : a.cText, sz);
    if (old) gdi::SelectObject(dc, old);
    gdi::DeleteDC(dc);
    // Two pixels are added to the text width: text 50 wide gives w = 52.
    if (w < 0) w = sz.cx + 2;
    if (h < 0) h = sz.cy;
  }
  // Row 2 and column 5 give top 32 and left 40. With w 52 and h 16, bottom is 47 and right is 91:
  // the edges are inclusive.
  s->nTop = a.lPixel ? a.nRow : a.nRow * 16;
  s->nLeft = a.lPixel ? a.nCol : a.nCol * 8;
  s->nBottom = s->nTop + h - 1;
  s->nRight = s->nLeft + w - 1;
  s->nStyle = win::WS_CHILD | win::WS_VISIBLE | (a.lCentered ? win::SS_CENTER : a.lRight ? win::SS_RIGHT : win::SS_LEFT) |
              (a.lBorder ? win::WS_BORDER : 0);
  s->cCaption = a.cText;
  // The text is kept so Initiate can put it on a bound dialog item once its window exists.
  s->cCodeText_ = a.cText;
  TakeColours(*s, a.nClrText, a.nClrBack, parent);
  MakeOrDefine(s, parent, "STATIC");
  return s;
}

std::shared_ptr<TSay> TSay::ReDefine(int nIdItem, std::string_view cText, const std::shared_ptr<TDialog>& oDlg) {
  auto s = std::make_shared<TSay>();
  s->cCodeText_ = std::string(cText);
  // A redefined label takes the dialog's colours only when a dialog is given.
  if (oDlg) TakeColours(*s, -1, -1, oDlg);
  s->Redefine(nIdItem, oDlg);
  return s;
}

void TSay::Initiate(HWND hDlg) {
  TControl::Initiate(hDlg);
  // An empty code text leaves the text of the dialog resource in place.
  if (!cCodeText_.empty()) SetText(cCodeText_);
}

void TSay::Default() { FontOf(*this); }

// ---- TGroup ----

std::shared_ptr<TGroup> TGroup::New(const Args& a) {
  auto g = std::make_shared<TGroup>();
  PWindow parent = StaticParentOr(a.oWnd);
  // All four edges come from the args, rows scaled by 16 and columns by 8: top 1 and bottom 5 give
  // 16 and 80.
  g->nTop = a.lPixel ? a.nTop : a.nTop * 16;
  g->nLeft = a.lPixel ? a.nLeft : a.nLeft * 8;
  g->nBottom = a.lPixel ? a.nBottom : a.nBottom * 16;
  g->nRight = a.lPixel ? a.nRight : a.nRight * 8;
  g->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::BS_GROUPBOX;
  g->cCaption = a.cLabel;
  g->oFont = a.oFont;
  TakeColours(*g, a.nClrText, a.nClrBack, parent);
  MakeOrDefine(g, parent, "BUTTON");
  return g;
}

void TGroup::Default() { FontOf(*this); }

// ---- TListBox and TComboBox ----

UINT TComboBox::Msg(UINT lb) const {
  // Maps list-box messages to their combo-box twins, so TListBox's methods drive both. Any other
  // message passes unchanged.
  switch (lb) {
    case win::LB_ADDSTRING: return win::CB_ADDSTRING;
    case win::LB_RESETCONTENT: return win::CB_RESETCONTENT;
    case win::LB_GETCURSEL: return win::CB_GETCURSEL;
    case win::LB_SETCURSEL: return win::CB_SETCURSEL;
    case win::LB_GETCOUNT: return win::CB_GETCOUNT;
    default: return lb;
  }
}

Reply TComboBox::HandleEvent(UINT nMsg, WPARAM nWParam, LPARAM nLParam) {
  // The parent's Command turns notification code 8 into FM_NOTIFY8 and sends it here. Everything
  // else takes the list box's path.
  if (nMsg == FM_NOTIFY8) {  // the parent heard CBN_CLOSEUP
    if (bCloseUp) bCloseUp(*this);
    return Reply::Num(0);
  }
  return TListBox::HandleEvent(nMsg, nWParam, nLParam);
}

namespace {
template <class T>
std::shared_ptr<T> MakeList(const TListBox::Args& a, DWORD style, int rowUnit, int colUnit) {
  auto l = std::make_shared<T>();
  PWindow parent = StaticParentOr(a.oWnd);
  l->nTop = a.lPixel ? a.nRow : a.nRow * rowUnit;
  l->nLeft = a.lPixel ? a.nCol : a.nCol * colUnit;
  l->nBottom = l->nTop + a.nHeight - 1;
  l->nRight = l->nLeft + a.nWidth - 1;
  l->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | win::WS_BORDER | style;
  l->aItems = a.aItems;
  l->bSetGet = a.bSetGet;
  l->bChange = a.bChange;
  l->oFont = a.oFont;
  // TakeColours also sets lColorsGiven. Its colours are then replaced by the system's window text
  // and window colours.
  TakeColours(*l, -1, -1, parent);
  l->nClrText = gdi::GetSysColor(gdi::COLOR_WINDOWTEXT);
  l->nClrPane = gdi::GetSysColor(gdi::COLOR_WINDOW);
  // The window class is chosen at compile time from the type being made.
  MakeOrDefine(l, parent, std::is_same_v<T, TComboBox> ? "COMBOBOX" : "LISTBOX");
  return l;
}
}  // namespace

std::shared_ptr<TListBox> TListBox::New(const Args& a) {
  return MakeList<TListBox>(a, win::LBS_NOTIFY | win::WS_VSCROLL | (a.lSort ? win::LBS_SORT : 0), 16, 8);
}

std::shared_ptr<TComboBox> TComboBox::New(const Args& a) {
  return MakeList<TComboBox>(a, win::CBS_DROPDOWNLIST | win::WS_VSCROLL | (a.lSort ? win::CBS_SORT : 0), 16, 8);
}

std::shared_ptr<TListBox> TListBox::ReDefine(int nIdItem, std::function<xbase::Value(const xbase::Value*)> bSetGet,
                                             std::vector<std::string> items, const std::shared_ptr<TDialog>& oDlg) {
  auto l = std::make_shared<TListBox>();
  l->bSetGet = std::move(bSetGet);
  l->aItems = std::move(items);
  l->Redefine(nIdItem, oDlg);
  return l;
}

std::shared_ptr<TComboBox> TComboBox::ReDefine(int nIdItem, std::function<xbase::Value(const xbase::Value*)> bSetGet,
                                               std::vector<std::string> items, const std::shared_ptr<TDialog>& oDlg) {
  auto l = std::make_shared<TComboBox>();
  l->bSetGet = std::move(bSetGet);
  l->aItems = std::move(items);
  l->Redefine(nIdItem, oDlg);
  return l;
}

void TListBox::Fill() {
  if (!hWnd) return;
  // Rebuilds the window's contents from aItems, then selects the item equal to the bound
  // variable's text. With no match, nothing is selected.
  win::SendMessage(hWnd, Msg(win::LB_RESETCONTENT));
  for (const std::string& s : aItems)
    win::SendMessage(hWnd, Msg(win::LB_ADDSTRING), 0, reinterpret_cast<LPARAM>(s.c_str()));
  std::string current = bSetGet ? bSetGet(nullptr).Str() : std::string();
  auto it = std::find(aItems.begin(), aItems.end(), current);
  // Selection counts from 1: a match with aItems[2] calls Select(3), which sends index 2.
  if (it != aItems.end()) Select(static_cast<int>(it - aItems.begin()) + 1);
}

void TListBox::Default() {
  FontOf(*this);
  Fill();
}

void TListBox::Initiate(HWND hDlg) {
  TControl::Initiate(hDlg);
  Fill();
}

void TListBox::Add(std::string_view cItem) {
  aItems.emplace_back(cItem);
  // The item goes to the window only if it exists; otherwise Fill adds it from aItems later.
  if (hWnd) win::SendMessage(hWnd, Msg(win::LB_ADDSTRING), 0, reinterpret_cast<LPARAM>(aItems.back().c_str()));
}

void TListBox::Reset() {
  aItems.clear();
  if (hWnd) win::SendMessage(hWnd, Msg(win::LB_RESETCONTENT));
}

int TListBox::GetPos() const {
  if (!hWnd) return 0;
  LRESULT r = win::SendMessage(hWnd, Msg(win::LB_GETCURSEL));
  // The window's index counts from 0 and becomes 1-based here. A negative answer (no selection)
  // gives 0.
  return r < 0 ? 0 : static_cast<int>(r) + 1;
}

void TListBox::Select(int nPos) {
  // nPos counts from 1, so it is sent less one: Select(1) selects index 0.
  if (hWnd) win::SendMessage(hWnd, Msg(win::LB_SETCURSEL), static_cast<WPARAM>(nPos - 1));
}

std::string TListBox::GetItem(int nPos) const {
  // Out of range, including the 0 that GetPos gives with no selection, yields an empty string.
  return nPos >= 1 && nPos <= static_cast<int>(aItems.size()) ? aItems[static_cast<std::size_t>(nPos - 1)] : "";
}

int TListBox::Len() const { return static_cast<int>(aItems.size()); }

Reply TListBox::Change() {
  // The selected text is written into the variable before bChange hears it. With no selection, the
  // empty string is written.
  xbase::Value v = xbase::Value::Char(GetItem(GetPos()));
  VarPut(v);
  if (bChange) bChange(v, *this);
  return kNil;
}

}  // namespace kv::classes
