// The database window's message bar: its default text and the clickable items at its right end.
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

// --- the message bar -----------------------------------------------------------------------------------------

std::shared_ptr<TDbMsgBar> TDbMsgBar::New(const PWindow& oWnd, std::string_view cMsgDef,
                                          const std::shared_ptr<kv::classes::TFont>& oFont) {
  // The bar spans the bottom 22 pixels of the owner's client area, one pixel short of its right
  // and bottom edges: a client 600 high and 400 wide gives top 578, bottom 599, right 399.
  auto b = std::make_shared<TDbMsgBar>();
  b->oWnd = oWnd;
  b->cMsgDef = std::string(cMsgDef);
  // The text shown starts as the default text.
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
  // The bar becomes its owner's message bar, replacing any bar the owner held.
  if (oWnd) oWnd->oMsgBar = b;
  return b;
}

// The first item with that id, or nullptr when there is none.
TMsgItem* TDbMsgBar::Item(const std::string& cId) {
  for (auto& it : aItems)
    if (it.cId == cId) return &it;
  return nullptr;
}

// Any item with the same id is removed first, so ids stay unique and a re-added item moves to the
// end of the list, the leftmost place on the bar.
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

// Repaints only when the text really changes, so setting the same text again costs nothing.
void TDbMsgBar::SetItemText(const std::string& cId, const std::string& cText) {
  if (TMsgItem* it = Item(cId); it && it->cText != cText) {
    it->cText = cText;
    Refresh(false);
  }
}

// The base bar is painted first; the items are drawn over it.
Reply TDbMsgBar::Paint() {
  TMsgBar::Paint();
  w::RECT r = GetCliRect();
  int right = r.right - 2;
  g::HGDIOBJ old{};
  if (oFont && oFont->hFont) old = g::SelectObject(hDC, oFont->hFont);
  g::SetBkMode(hDC, g::TRANSPARENT);
  // Items stand from the right edge leftwards, the first item rightmost.
  for (auto& it : aItems) {
    // With a client right edge of 500, drawing starts at 498: a first item 80 wide fills 418 to
    // 498, and the next one ends at 416, two pixels further left.
    w::RECT c{right - it.nWidth, r.top + 2, right, r.bottom - 2};
    // A brush is made and deleted for each item on every paint.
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

// Items are walked in the same right-to-left layout as Paint, so each click zone matches the drawn
// box.
Reply TDbMsgBar::LButtonDown(int, int nCol, int) {
  w::RECT r = GetCliRect();
  int right = r.right - 2;
  for (auto& it : aItems) {
    // The left edge is inside and the right edge outside; a click in a two-pixel gap, or left of
    // the last item, reaches no item and answers kNil.
    if (nCol >= right - it.nWidth && nCol < right) {
      if (it.bAction) {
        // The action is copied before it runs: it may add or remove items, which would destroy the
        // stored function while it runs. The loop returns right after, never going on over a
        // changed list.
        auto act = it.bAction;
        act();
      }
      // A click on an item is answered as taken, even when the item has no action.
      return Reply::Num(0);
    }
    right -= it.nWidth + 2;
  }
  return kNil;
}

}  // namespace kv::data
