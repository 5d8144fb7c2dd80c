// The quick list: the popup under an entry field, its browse of one field, and the hand-over of keys
// between the field and the list.
#include "controls/quicklist.h"

#include "controls/kvget.h"
#include "platform/sys/cp949.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/error.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "source/classes/natives.h"

namespace kv::controls {

namespace {

constexpr COLORREF kFrame = 0x808000;  // blue-green: red 0, green 128, blue 128

// Runs f with the list's table selected, then selects the area that was selected before.
template <class F>
auto InArea(const std::string& alias, F f) {
  // The previous selection is restored by Back's destructor, so it comes back even when f throws.
  int before = xbase::WorkAreas().Selected();
  xbase::WorkAreas().Select(alias);
  struct Back {
    int n;
    ~Back() { xbase::WorkAreas().Select(n); }
  } back{before};
  // f receives the area found by alias, which may be null; callers check it.
  return f(xbase::WorkAreas().ByAlias(alias));
}

}  // namespace

std::shared_ptr<TQuickList> TQuickList::New(const Args& a) {
  auto q = std::make_shared<TQuickList>();
  q->oObj = a.oObj;
  q->cAlias = a.cAlias, q->cField = a.cField, q->cTitle = a.cTitle;
  q->bChange = a.bChange;
  q->lFromGet = a.lFromGet;
  q->bAppend = a.bAppend;
  q->nHPlus = a.nHPlus, q->nWPlus = a.nWPlus;
  q->lUpset = a.lUpset;
  q->bColumns = a.bColumns;
  // An empty tag means the list seeks in the order named after the field.
  q->cTag = a.cTag.empty() ? a.cField : a.cTag;
  q->nLeft = a.nLeft;
  q->cPlusData = a.cPlusData;
  if (a.oObj) a.oObj->oQuick = q;
  return q;
}

bool TQuickList::IsOpen() const { return oDlg && oDlg->hWnd; }

// Example: field rect {100, 50, 120, 250} with no extra width or height gives width 200 and height
// 310, so {120, 50, 430, 250}. With lUpset the top is 100 - 310 = -210.
std::vector<int> TQuickList::PopupRect() const {
  auto g = oObj.lock();
  if (!g || !g->hWnd) return {0, 0, 0, 0};
  std::vector<int> r = g->GetRect2();
  int width = r[3] - r[1] + nWPlus, height = 310 + nHPlus;
  int top = lUpset ? r[0] - height : r[2];
  int left = r[1] + nLeft;
  return {top, left, top + height, left + width};
}

bool KV_QUICKLIST(TQuickList& q) { return q.QuickList(); }

bool TQuickList::QuickList() {
  auto g = oObj.lock();
  // An open list answers true without being rebuilt; a missing or closed field answers false.
  if (!g || !g->hWnd || IsOpen()) return IsOpen();
  xbase::TWorkArea* wa = xbase::WorkAreas().ByAlias(cAlias);
  // FieldPos 0 means the table has no such field.
  if (!wa || !wa->Used() || wa->FieldPos(cField) == 0) return false;
  std::vector<int> r = PopupRect();
  classes::TWindow::Args w;
  w.nTop = r[0], w.nLeft = r[1], w.nBottom = r[2] - 1, w.nRight = r[3] - 1;
  w.lPixel = true;
  w.cBorder = "NONE";
  w.lCaption = w.lSysMenu = w.lMin = w.lMax = false;
  w.nClrBack = static_cast<int>(kFrame);
  // Creating the window changes the default window, so the old default is put back; otherwise
  // later parentless controls would land in the popup.
  classes::PWindow keepDefault = classes::GETWNDDEFAULT();
  oDlg = classes::TWindow::New(w);
  classes::SETWNDDEFAULT(keepDefault);

  TCBrowse::Args b;
  // The browse is inset by 2 pixels on every side, so the frame colour shows as a border: its
  // width is the popup width minus 4.
  b.nRow = 2, b.nCol = 2, b.nWidth = r[3] - r[1] - 4, b.nHeight = r[2] - r[0] - 4, b.lPixel = true;
  b.oWnd = oDlg;
  b.cAlias = cAlias;
  b.nClrFore = 0;
  b.nClrBack = 16777215;
  b.oFont = g->oFont;
  // Callbacks hold only a weak reference, so the hooks left on the field and browse do not keep
  // the list alive.
  std::weak_ptr<TQuickList> self = weak_from_this();
  b.bChange = [self](TWBrowse&) {
    if (auto q = self.lock()) q->QBrwChange();
  };
  oBrw = TCBrowse::New(b);
  oBrw->nClrBackFocus = 0;
  oBrw->nClrForeFocus = 16777215;
  oBrw->lNoHScroll = true;
  TCColumn::Args c;
  c.cHeading = cTitle.empty() ? cField : cTitle;
  std::string alias = cAlias, field = cField;
  // The column reads the field by alias at each paint and shows an empty value when the table is
  // closed.
  c.bData = [alias, field](const Value*) -> Value {
    xbase::TWorkArea* a = xbase::WorkAreas().ByAlias(alias);
    return a && a->Used() ? a->FieldGetByName(field) : Value();
  };
  c.nWidth = b.nWidth - 20;
  oBrw->AddColumn(TCColumn::New(c));
  if (bColumns) bColumns(*oBrw);
  oBrw->Create();
  // The field keeps the focus and drives the list, which shows its highlight as the active list does.
  oBrw->lFocused = true;
  oBrw->bLDblClick = [self](int, int, int) {
    if (auto q = self.lock()) q->TakeValue();
    return Reply::Num(0);
  };
  // SW_SHOWNA shows the popup without activating it, so the entry field keeps the focus.
  win::ShowWindow(oDlg->hWnd, win::SW_SHOWNA);

  // The field's keys drive the list while it is open.
  cLastSeek_ = xbase::ALLTRIM(g->cText());
  prevUp_ = g->bVKUP, prevDown_ = g->bVKDOWN, prevKeyChar_ = g->bGetKeyChar;
  g->bVKUP = [self] {
    if (auto q = self.lock(); q && q->oBrw) q->oBrw->GoUp();
  };
  g->bVKDOWN = [self] {
    if (auto q = self.lock(); q && q->oBrw) q->oBrw->GoDown();
  };
  g->bGetKeyChar = [self](const std::string& cText) {
    auto q = self.lock();
    if (!q || !q->oBrw) return;
    // The field's earlier key handler runs first, so its behaviour is kept.
    if (q->prevKeyChar_) q->prevKeyChar_(cText);
    // Only a change of the text seeks (a key that only moved the list leaves it where it is).
    std::string typed = xbase::ALLTRIM(cText);
    if (typed == q->cLastSeek_) return;
    q->cLastSeek_ = typed;
    if (typed.empty()) return;
    // Example: cPlusData "A" and typed "kim" seek "Akim".
    std::string seek = q->cPlusData + typed;
    InArea(q->cAlias, [&](xbase::TWorkArea*) { return KV_HYSEARCH(seek, q->cField, q->cTag); });
    // The found record is put at the top row before the browse is redrawn.
    q->oBrw->nRowPos = 1;
    q->oBrw->Refresh();
  };
  return true;
}

void TQuickList::QBrwChange() {
  if (bChange) bChange(*this);
}

std::string TQuickList::ShownValue() {
  xbase::TWorkArea* wa = xbase::WorkAreas().ByAlias(cAlias);
  if (!wa || !wa->Used() || wa->Eof()) return "";
  Value v = wa->FieldGetByName(cField);
  return bEncrypt ? bEncrypt(v) : xbase::TRIM(classes::CVALTOCHAR(v));
}

void TQuickList::TakeValue() {
  auto g = oObj.lock();
  if (g && IsOpen()) {
    std::string v = ShownValue();
    Value old = g->oGet.HasFocus ? g->oGet.UnTransform() : g->oGet.VarGet();
    // The value is padded with spaces to the old length: old "ABC  " (5 characters) and new "X"
    // give "X    ".
    if (old.IsChar() && old.Str().size() > v.size()) v.resize(old.Str().size(), ' ');
    g->cText(Value::Char(v));
  }
  Close();
}

void TQuickList::mQCheckIt() {
  auto g = oObj.lock();
  if (g && IsOpen() && bAppend) {
    std::string typed = xbase::ALLTRIM(g->cText());
    // Held is true when the text is empty, the table is not available, the seek finds it, or the
    // seek throws. Only a clean miss offers to append.
    bool held = typed.empty() || InArea(cAlias, [&](xbase::TWorkArea* wa) {
                  if (!wa || !wa->Used()) return true;
                  long long rec = wa->RecNo();
                  // The active order and the record are both restored after the seek, so the check
                  // leaves the table where it was.
                  std::string old = xbase::OrdSetFocus(*wa, cTag);
                  bool found = false;
                  try {
                    found = wa->Seek(Value::Char(typed), false);
                  } catch (const xbase::KvError&) {
                    found = true;  // a table that cannot be sought is left alone
                  }
                  xbase::OrdSetFocus(*wa, old);
                  wa->GoTo(rec);
                  return found;
                });
    if (!held) {
      std::string text = "[ " + typed + " ]" + sys::KO("는 없는 자료입니다.") + "\r\n" + sys::KO("자료를 추가 하겠습니까?");
      if (win::MessageBox(g->hWnd, text, sys::KO("자료추가"), win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES)
        bAppend(typed);
    }
  }
  // The popup closes whether or not anything was offered or added.
  Close();
}

void TQuickList::Close() {
  // Hooks are given back only when a popup was opened, since only QuickList saved them. Moving
  // them leaves the saved copies empty.
  if (auto g = oObj.lock(); g && oDlg) {
    g->bVKUP = std::move(prevUp_);
    g->bVKDOWN = std::move(prevDown_);
    g->bGetKeyChar = std::move(prevKeyChar_);
  }
  oBrw.reset();
  if (oDlg && oDlg->hWnd) win::DestroyWindow(oDlg->hWnd);
  oDlg.reset();
}

}  // namespace kv::controls
