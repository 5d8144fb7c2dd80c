// Folders with tabs, pages without, the tab painter and SYSWAIT.
#include "source/classes/folder.h"

#include <algorithm>
#include <chrono>

#include "platform/gdi/gdi.h"
#include "source/classes/buttons.h"
#include "source/classes/menuitem.h"

namespace kv::classes {

namespace {

// Selects f into the screen DC only when a handle is given; otherwise the DC's current font
// measures the text. The previous font is put back and the DC released before the extent's cx, in
// pixels, is returned.
int TextWidth(HFONT f, const std::string& s) {
  HDC dc = win::GetDC(HWND{});
  gdi::HGDIOBJ old = f ? gdi::SelectObject(dc, gdi::HGDIOBJ(f)) : gdi::HGDIOBJ{};
  gdi::SIZE sz{0, 0};
  gdi::GetTextExtentPoint32(dc, s, sz);
  if (f) gdi::SelectObject(dc, old);
  win::ReleaseDC(HWND{}, dc);
  return sz.cx;
}

// A page made in memory: a child dialog of the container that refuses to close while `closing` is false.
std::shared_ptr<TDialog> PageDialog(const PWindow& owner, int width, int height, const std::shared_ptr<TFont>& font) {
  TDialog::Args a;
  // std::max keeps each side at least 1 pixel, so a container whose client area is still smaller
  // than its margins still gets a usable page rectangle. WS_CHILD replaces New's default popup
  // style, so the page lives inside the owner.
  a.nTop = 0, a.nLeft = 0, a.nBottom = std::max(height, 1), a.nRight = std::max(width, 1);
  a.lPixel = true;
  a.nStyle = win::WS_CHILD;
  a.oWnd = owner;
  a.oFont = font;
  return TDialog::New(a);
}

}  // namespace

// Tabs are laid end to end from x 0. Example: with lWin95Look off and nTabSize 80, three prompts
// give {0,80},{80,160},{160,240}. With it on, a prompt measuring 50 pixels without its "&" gives a
// tab 63 wide.
std::vector<std::pair<int, int>> FolderTabRects(HFONT hFont, const std::vector<std::string>& aPrompts, int nTabSize,
                                                bool lWin95Look) {
  std::vector<std::pair<int, int>> r;
  int x = 0;
  for (const std::string& p : aPrompts) {
    int w = lWin95Look ? TextWidth(hFont, MenuPromptText(p)) + 13 : nTabSize;
    r.push_back({x, x + w});
    x += w;
  }
  return r;
}

void FOLDPAINT(HWND hWnd, HDC hDC, const std::vector<std::string>& aPrompts, HFONT hFont, HFONT hBold, COLORREF nBack,
               int nOption, const std::vector<bool>& aEnable, int nTabSize, bool lWin95Look, int nFdHeight) {
  RECT rc{};
  win::GetClientRect(hWnd, rc);
  COLORREF light = gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT), shadow = gdi::GetSysColor(gdi::COLOR_BTNSHADOW);
  HBRUSH back = gdi::CreateSolidBrush(nBack);
  // Only the strip (nFdHeight + 2 rows) is filled; the pages below paint themselves.
  gdi::FillRect(hDC, RECT{0, 0, rc.right, nFdHeight + 2}, back);
  gdi::DeleteObject(back);
  // Each segment creates its own pen and selects the old one back before deleting it, so no pen
  // stays selected in hDC.
  auto line = [&](int x0, int y0, int x1, int y1, COLORREF c) {
    gdi::HPEN pen = gdi::CreatePen(0, 1, c);
    gdi::HPEN old = gdi::SelectObject(hDC, pen);
    gdi::MoveToEx(hDC, x0, y0);
    gdi::LineTo(hDC, x1, y1);
    gdi::SelectObject(hDC, old);
    gdi::DeleteObject(pen);
  };
  auto tabs = FolderTabRects(hFont, aPrompts, nTabSize, lWin95Look);
  // The page's top edge, open under the selected tab.
  int selL = -1, selR = -1;
  // nOption is 1-based. A value of 0 or one past the tab count leaves selL and selR at -1, so the
  // top line runs unbroken across the width.
  if (nOption >= 1 && nOption <= static_cast<int>(tabs.size())) selL = tabs[nOption - 1].first, selR = tabs[nOption - 1].second;
  // The light line stops at the selected tab's left edge and resumes at its right edge, leaving an
  // opening under that tab. Example: with tab {80,160} on a 300-wide client, the lines run 0–80
  // and 160–300.
  line(0, nFdHeight, selL < 0 ? rc.right : selL, nFdHeight, light);
  if (selR >= 0) line(selR, nFdHeight, rc.right, nFdHeight, light);
  // SaveDC/RestoreDC undo the background mode, text colour and font the loop changes, so the
  // caller gets hDC back as it was.
  int saved = gdi::SaveDC(hDC);
  gdi::SetBkMode(hDC, gdi::TRANSPARENT);
  for (size_t i = 0; i < tabs.size(); ++i) {
    bool sel = static_cast<int>(i) + 1 == nOption;
    auto [l, r] = tabs[i];
    // The selected tab starts at row 0 and the others at row 2, so the selected tab stands two
    // rows higher.
    int top = sel ? 0 : 2;
    line(l, nFdHeight, l, top + 2, light);        // left edge
    line(l + 2, top, r - 2, top, light);          // top edge
    line(l, top + 2, l + 2, top, light);
    line(r - 1, top + 2, r - 1, nFdHeight, shadow);  // right edge
    line(r - 2, top, r, top + 2, shadow);
    // A tab with no aEnable entry counts as enabled, so a shorter aEnable is never read past its
    // end.
    bool enabled = i >= aEnable.size() || aEnable[i];
    // The bold handle is used only for the selected tab and only when one was given; otherwise the
    // regular font is used.
    gdi::SelectObject(hDC, sel && hBold ? hBold : hFont);
    gdi::SetTextColor(hDC, enabled ? gdi::GetSysColor(gdi::COLOR_BTNTEXT) : gdi::GetSysColor(gdi::COLOR_GRAYTEXT));
    RECT tr{l + 1, top + 2, r - 1, nFdHeight};
    gdi::DrawText(hDC, aPrompts[i], tr, gdi::DT_CENTER | gdi::DT_SINGLELINE | gdi::DT_VCENTER);
  }
  gdi::RestoreDC(hDC, saved);
}

void SYSWAIT(double nSeconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(nSeconds);
  // do-while runs SYSREFRESH at least once, even for 0 or negative seconds. The steady clock's
  // deadline is unaffected by changes to the wall clock.
  do {
    SYSREFRESH();
  } while (std::chrono::steady_clock::now() < until);
}

// ---- TFolder ----

std::shared_ptr<TFolder> TFolder::New(const Args& a) {
  auto f = std::make_shared<TFolder>();
  PWindow parent = a.oWnd ? a.oWnd : GETWNDDEFAULT();
  f->aPrompts = a.aPrompts;
  f->aEnable.assign(a.aPrompts.size(), true);
  f->nOption = a.nOption;
  f->lAllWidth = a.lAllWidth;
  f->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP;
  f->nId = TControl::GetNewId();
  // Without lPixel, the position is scaled by 15 per row and 6 per column, while width and height
  // are taken as pixels. Bottom and right are inclusive. Example: nTop 2, nLeft 3, 100x100 gives
  // 30, 18, 129, 117.
  f->nTop = a.lPixel ? a.nTop : a.nTop * 15;
  f->nLeft = a.lPixel ? a.nLeft : a.nLeft * 6;
  f->nBottom = f->nTop + a.nHeight - 1;
  f->nRight = f->nLeft + a.nWidth - 1;
  // Without its own font the folder takes its parent's, or none when there is no parent.
  f->oFont = a.oFont ? a.oFont : (parent ? parent->oFont : nullptr);
  f->oFont2 = KV_FONT(9, "", true);
  f->nFdHeight = 22;
  f->lWin95Look = true;
  f->nClrPane = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  f->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  MakeOrDefine(f, parent, "TFOLDER");
  // Pages are built only when a window exists now. The order matters: make every page, size the
  // tabs, start each page (shown then hidden), then show the selected one.
  if (f->hWnd) {
    if (f->oFont) f->SetFont(f->oFont);
    for (size_t i = 0; i < f->aPrompts.size(); ++i) f->aDialogs.push_back(f->MakePage(static_cast<int>(i) + 1));
    f->TabSize(false);
    for (auto& d : f->aDialogs) f->StartPage(d);
    if (f->nOption >= 1 && f->nOption <= static_cast<int>(f->aDialogs.size())) f->aDialogs[f->nOption - 1]->Show();
  }
  SETWNDDEFAULT(parent);
  return f;
}

std::shared_ptr<TFolder> TFolder::ReDefine(int nId, std::vector<std::string> aPrompts,
                                           std::vector<std::string> aDialogNames, const std::shared_ptr<TDialog>& oDlg,
                                           int nOption) {
  auto f = std::make_shared<TFolder>();
  f->aPrompts = std::move(aPrompts);
  f->aDialogNames = std::move(aDialogNames);
  // The names are resized to the prompt count: a missing name becomes empty, so that tab's page is
  // built in memory by MakePage, and extra names are dropped.
  f->aDialogNames.resize(f->aPrompts.size());
  f->aEnable.assign(f->aPrompts.size(), true);
  f->nOption = nOption;
  // lAllWidth off makes TabSize size tabs from the widest prompt instead of splitting the width
  // evenly.
  f->lAllWidth = false;
  f->oFont = oDlg && oDlg->oFont ? oDlg->oFont : KV_FONT(9);
  f->oFont2 = KV_FONT(9, "", true);
  f->nClrPane = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  f->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  // No page exists yet; Initiate builds them once the dialog's item has a window.
  f->Redefine(nId, oDlg);
  return f;
}

void TFolder::Initiate(HWND hDlg) {
  TControl::Initiate(hDlg);
  for (size_t i = 0; i < aPrompts.size(); ++i) aDialogs.push_back(MakePage(static_cast<int>(i) + 1));
  TabSize(false);
  for (auto& d : aDialogs) StartPage(d);
  RECT rc = GetCliRect();
  // Pages take the client area less 6 pixels of width and less nFdHeight + 5 of height. Example: a
  // 300x200 client with nFdHeight 22 gives 294x173 pages.
  for (auto& d : aDialogs) d->SetSize(rc.right - 6, rc.bottom - nFdHeight - 5);
  if (nOption >= 1 && nOption <= static_cast<int>(aDialogs.size())) aDialogs[nOption - 1]->Show();
}

void TFolder::LoadPages(const std::vector<std::string>& aNames, std::function<void(TFolder&, int)> bPageInit) {
  // Every current page is ended first, so no old page survives under the new tabs.
  DelPages();
  aPrompts = aNames;
  aDialogNames = aNames;
  aEnable.assign(aNames.size(), true);
  for (size_t i = 0; i < aNames.size(); ++i) {
    auto d = MakePage(static_cast<int>(i) + 1);
    aDialogs.push_back(d);
    // bPageInit runs after the page object exists but before it is started, so it can define the
    // page's controls. It receives the 1-based page number.
    if (bPageInit) bPageInit(*this, static_cast<int>(i) + 1);
    StartPage(d);
  }
  TabSize(false);
  // The first page is selected, or none (0) when no names were given.
  nOption = aDialogs.empty() ? 0 : 1;
  if (!aDialogs.empty()) aDialogs[0]->Show();
  Refresh();
}

std::shared_ptr<TDialog> TFolder::MakePage(int n) {
  RECT rc = GetCliRect();
  size_t i = static_cast<size_t>(n) - 1;
  // n is 1-based. A non-empty name at its index loads that dialog resource, owned by the folder.
  // Otherwise an in-memory page is sized to the client area with the same margins as Initiate.
  // Both get cVarName "Page<n>".
  if (i < aDialogNames.size() && !aDialogNames[i].empty()) {
    TDialog::Args a;
    a.cResName = aDialogNames[i];
    a.oWnd = Self();
    a.oFont = oFont;
    auto d = TDialog::New(a);
    d->cVarName = "Page" + std::to_string(n);
    return d;
  }
  auto d = PageDialog(Self(), rc.right - 6, rc.bottom - nFdHeight - 5, oFont);
  d->cVarName = "Page" + std::to_string(n);
  return d;
}

void TFolder::StartPage(const std::shared_ptr<TDialog>& d) {
  TDialog::ActivateArgs act;
  act.lModal = false;
  // A weak reference, so the page's bValid never keeps the folder alive. The page may close only
  // once the folder is gone or has no window.
  std::weak_ptr<TFolder> self = std::static_pointer_cast<TFolder>(Self());
  act.bValid = [self](TWindow&) {
    auto f = self.lock();
    return !f || !f->hWnd;  // a page closes only with its folder
  };
  // top is captured by value when the page starts, so a later change to nFdHeight does not move
  // pages already started.
  int top = nFdHeight + 2;
  act.bInit = [top](TWindow& w) {
    SYSREFRESH();
    w.Move(top, 3, 0, 0, false);
  };
  // A modeless Activate returns once the page is shown, so it is hidden right away; SetOption
  // shows it later.
  d->Activate(act);
  d->Hide();
}

void TFolder::TabSize(bool lNoTabs) {
  int w = GetCliRect().right, n = static_cast<int>(aPrompts.size());
  // With no prompts, nTabSize is the full width, or one more when lNoTabs is off.
  if (n == 0) {
    nTabSize = lNoTabs ? w : w + 1;
    return;
  }
  if (lAllWidth) {
    // Integer division: a 301-pixel width with 3 tabs gives 100 each.
    nTabSize = w / n;
    return;
  }
  int widest = 0;
  for (const std::string& p : aPrompts)
    widest = std::max(widest, TextWidth(oFont ? oFont->hFont : HFONT{}, MenuPromptText(p)) + 40);
  // The widest prompt plus 40, capped at an even share. Example: prompts measuring 30 and 70 on a
  // 300 width with 2 tabs give min(110, 150) = 110. FolderTabRects uses nTabSize only when
  // lWin95Look is off.
  nTabSize = std::min(widest, w / n);
}

std::vector<std::pair<int, int>> TFolder::TabRects() const {
  return FolderTabRects(oFont ? oFont->hFont : HFONT{}, aPrompts, nTabSize, lWin95Look);
}

Reply TFolder::Paint() {
  FOLDPAINT(hWnd, hDC, aPrompts, oFont ? oFont->hFont : HFONT{}, oFont2 ? oFont2->hFont : HFONT{}, nClrPane, nOption,
            aEnable, nTabSize, lWin95Look, nFdHeight);
  return Reply::Num(0);
}

Reply TFolder::LButtonDown(int nRow, int nCol, int nKeyFlags) {
  // Rows below the strip belong to the control proper and go to the base handler.
  if (nRow > nFdHeight) return TControl::LButtonDown(nRow, nCol, nKeyFlags);
  auto tabs = TabRects();
  if (tabs.empty()) return Reply::Num(0);
  // From tab 1: while the point lies beyond the tab and a next tab exists, go on.
  size_t i = 0;
  while (nCol >= tabs[i].second && i + 1 < tabs.size()) ++i;
  SetOption(static_cast<int>(i) + 1);
  return Reply::Num(0);
}

void TFolder::SetOption(int n) {
  // Ignores 0, negative, current and out-of-range numbers, and does nothing for a disabled tab.
  if (n <= 0 || n == nOption || n > static_cast<int>(aPrompts.size())) return;
  if (n - 1 < static_cast<int>(aEnable.size()) && !aEnable[n - 1]) return;
  int old = nOption;
  // The old page is hidden before nOption changes, so only one page is ever visible.
  // bFolderChange(new, old) runs before the new page's when-conditions are evaluated and it is
  // shown and focused.
  if (old >= 1 && old <= static_cast<int>(aDialogs.size()) && aDialogs[old - 1]) aDialogs[old - 1]->Hide();
  nOption = n;
  Refresh();
  if (n <= static_cast<int>(aDialogs.size()) && aDialogs[n - 1]) {
    if (bFolderChange) bFolderChange(n, old);
    aDialogs[n - 1]->AEvalWhen();
    aDialogs[n - 1]->Show();
    aDialogs[n - 1]->SetFocus();
  }
}

int TFolder::GetHotPos(int nChar) const {
  // Only the low byte is compared, case-insensitively, with the character after the first "&" in
  // each prompt. Example: "T&hree" matches 'H' and gives 3. No match gives 0.
  int c = std::tolower(nChar & 0xFF);
  for (size_t i = 0; i < aPrompts.size(); ++i) {
    size_t amp = aPrompts[i].find('&');
    if (amp != std::string::npos && amp + 1 < aPrompts[i].size() &&
        std::tolower(static_cast<unsigned char>(aPrompts[i][amp + 1])) == c)
      return static_cast<int>(i) + 1;
  }
  return 0;
}

void TFolder::Refresh() {
  if (!hWnd) return;
  // Only the strip's rows are invalidated, with erasing, so the pages are not repainted.
  RECT r{0, 0, GetCliRect().right, nFdHeight + 2};
  win::InvalidateRect(hWnd, &r, true);
}

void TFolder::AddItem(const std::string& cPrompt) {
  aPrompts.push_back(cPrompt);
  aEnable.push_back(true);
  // The new page takes the next number. MakePage uses a resource only if aDialogNames already
  // holds a name at that index; otherwise it builds the page in memory.
  auto d = MakePage(static_cast<int>(aPrompts.size()));
  aDialogs.push_back(d);
  StartPage(d);
  TabSize(false);
  Refresh();
}

void TFolder::DelItem() {
  if (aPrompts.empty()) return;
  // The current tab is removed, with nOption clamped to 1..count, so 0 removes the first tab.
  size_t i = static_cast<size_t>(std::clamp(nOption, 1, static_cast<int>(aPrompts.size()))) - 1;
  aPrompts.erase(aPrompts.begin() + static_cast<long>(i));
  if (i < aEnable.size()) aEnable.erase(aEnable.begin() + static_cast<long>(i));
  if (i < aDialogs.size()) {
    auto d = aDialogs[i];
    aDialogs.erase(aDialogs.begin() + static_cast<long>(i));
    if (d) {
      // The page's bValid is replaced by one that always allows closing; otherwise End(2) would be
      // refused while the folder lives.
      d->bValid = [](TWindow&) { return true; };
      d->End(2);
    }
  }
  // nOption is capped at the new count. Deleting tab 3 of 3 selects tab 2. Deleting tab 2 of 3
  // keeps 2, which is now the old third tab.
  nOption = std::min(nOption, static_cast<int>(aPrompts.size()));
  TabSize(false);
  Refresh();
  if (nOption >= 1 && nOption <= static_cast<int>(aDialogs.size())) aDialogs[nOption - 1]->Show();
}

void TFolder::DelPages() {
  while (!aPrompts.empty()) DelItem();
}

Reply TFolder::GotFocus(HWND hPrev) {
  TControl::GotFocus(hPrev);
  if (nOption >= 1 && nOption <= static_cast<int>(aDialogs.size()) && aDialogs[nOption - 1]) {
    // Focus goes on to the visible page after its when-conditions are evaluated.
    aDialogs[nOption - 1]->AEvalWhen();
    aDialogs[nOption - 1]->SetFocus();
  }
  return Reply::Num(0);
}

Reply TFolder::ReSize(int nSizeType, int nWidth, int nHeight) {
  TabSize(false);
  // Pages take the new size with the same 6 and nFdHeight + 5 margins as Initiate.
  for (auto& d : aDialogs)
    if (d) d->SetSize(nWidth - 6, nHeight - nFdHeight - 5);
  return TControl::ReSize(nSizeType, nWidth, nHeight);
}

void TFolder::Destroy() {
  // The bold font is released and each live page is allowed to close and ended before the base
  // control is destroyed.
  if (oFont2) oFont2->End();
  oFont2.reset();
  for (auto& d : aDialogs)
    if (d && d->hWnd) {
      d->bValid = [](TWindow&) { return true; };
      d->End(2);
    }
  aDialogs.clear();
  TControl::Destroy();
}

// ---- TPages ----

std::shared_ptr<TPages> TPages::New(int nTop, int nLeft, int nBottom, int nRight, const PWindow& oWnd) {
  auto p = std::make_shared<TPages>();
  // Coordinates are taken as given, without the row and column scaling TFolder::New applies.
  p->nTop = nTop, p->nLeft = nLeft, p->nBottom = nBottom, p->nRight = nRight;
  p->nStyle = win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP;
  p->nId = TControl::GetNewId();
  p->nClrPane = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  p->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  MakeOrDefine(p, oWnd ? oWnd : GETWNDDEFAULT(), "TPAGES");
  return p;
}

std::shared_ptr<TPages> TPages::Redefine(int nId, const std::shared_ptr<TDialog>& oDlg,
                                         std::vector<std::string> aDialogNames, int nOption,
                                         std::function<void(int nNew, int nOld)> bChange,
                                         const std::shared_ptr<TFont>& oPageFont) {
  auto p = std::make_shared<TPages>();
  p->aDialogNames = std::move(aDialogNames);
  p->nOption = nOption;
  p->bPagesChange = std::move(bChange);
  p->oFont = KV_FONT(9);
  p->nClrText = 0;
  p->nClrPane = gdi::GetSysColor(gdi::COLOR_BTNFACE);
  p->lColorsGiven = true;
  p->Register(win::CS_VREDRAW | win::CS_HREDRAW);
  p->TControl::Redefine(nId, oDlg);
  // The page font is stored after TControl::Redefine; the pages themselves are made in Initiate.
  p->pageFont_ = oPageFont;
  return p;
}

void TPages::Initiate(HWND hDlg) {
  TControl::Initiate(hDlg);
  PWindow self = Self();
  // One resource dialog per name, owned by this container. A null pageFont_ leaves the font to the
  // resource.
  for (const std::string& name : aDialogNames) {
    TDialog::Args a;
    a.cResName = name;
    a.oWnd = self;
    a.oFont = pageFont_;
    aDialogs.push_back(TDialog::New(a));
  }
  Default();
}

void TPages::Default() {
  std::weak_ptr<TPages> self = std::static_pointer_cast<TPages>(Self());
  for (auto& d : aDialogs) {
    // Pages that already have a window are skipped, so calling Default again starts only pages not
    // yet started.
    if (d->hWnd) continue;
    TDialog::ActivateArgs act;
    act.lModal = false;
    act.bValid = [self](TWindow&) {
      auto p = self.lock();
      return !p || !p->hWnd;  // a page closes only with its container
    };
    // TPages has no strip, so each page sits at the container's origin.
    act.bInit = [](TWindow& w) { w.Move(0, 0, 0, 0, false); };
    d->Activate(act);
    d->Hide();
  }
  if (nOption >= 1 && nOption <= static_cast<int>(aDialogs.size())) aDialogs[nOption - 1]->Show();
}

void TPages::AddPage(const std::shared_ptr<TDialog>& oDlg) {
  if (!oDlg) return;
  TDialog::ActivateArgs act;
  act.lModal = false;
  std::weak_ptr<TPages> self = std::static_pointer_cast<TPages>(Self());
  act.bValid = [self](TWindow&) {
    auto p = self.lock();
    return !p || !p->hWnd;
  };
  act.bInit = [](TWindow& w) { w.Move(0, 0, 0, 0, false); };
  oDlg->Activate(act);
  RECT rc = GetCliRect();
  // The page takes the whole client area, with no margins.
  oDlg->SetSize(rc.right, rc.bottom);
  oDlg->Hide();
  aDialogs.push_back(oDlg);
  int n = static_cast<int>(aDialogs.size());
  // Resetting nOption to 0 means SetOption's equality check never skips the new page, and the
  // change callbacks receive 0 as the old number.
  nOption = 0;  // the new page is selected
  SetOption(n);
}

void TPages::SetOption(int n) {
  // Ignores 0, negative and current numbers. bPagesChange(new, old) runs only when the page
  // exists, before it is shown. bSetOption runs for every accepted number.
  if (n <= 0 || n == nOption) return;
  int old = nOption;
  if (old >= 1 && old <= static_cast<int>(aDialogs.size())) aDialogs[old - 1]->Hide();
  nOption = n;
  if (n <= static_cast<int>(aDialogs.size())) {
    if (bPagesChange) bPagesChange(n, old);
    aDialogs[n - 1]->Show();
    aDialogs[n - 1]->SetFocus();
  }
  if (bSetOption) bSetOption(n);
}

void TPages::DelPage(int n) {
  // 0 means the current page; numbers out of range are ignored.
  if (n == 0) n = nOption;
  if (n < 1 || n > static_cast<int>(aDialogs.size())) return;
  auto d = aDialogs[n - 1];
  // The page is allowed to close before End(2); its own bValid would refuse while the container
  // lives.
  d->bValid = [](TWindow&) { return true; };
  d->End(2);
  aDialogs.erase(aDialogs.begin() + (n - 1));
  if (aDialogs.empty()) return;
  // The page before the deleted one is selected, or page 1 when page 1 was deleted. Example with 3
  // pages: deleting 3 selects 2; deleting 1 selects the former page 2, now number 1.
  int now = std::max(n - 1, 1);
  if (bPagesChange) bPagesChange(now, n);
  nOption = now;
  aDialogs[now - 1]->Show();
  aDialogs[now - 1]->SetFocus();
}

Reply TPages::GotFocus(HWND hPrev) {
  TControl::GotFocus(hPrev);
  // Focus goes straight on to the current page.
  if (nOption >= 1 && nOption <= static_cast<int>(aDialogs.size())) aDialogs[nOption - 1]->SetFocus();
  return Reply::Num(0);
}

void TPages::Destroy() {
  // The count is taken before the loop. bClose(count, i + 1) runs after each page is ended and its
  // control list cleared, numbering pages from 1.
  int count = static_cast<int>(aDialogs.size());
  for (int i = 0; i < count; ++i) {
    auto& d = aDialogs[static_cast<size_t>(i)];
    if (d && d->hWnd) {
      d->bValid = [](TWindow&) { return true; };
      d->End(2);
    }
    if (d) d->aControls.clear();
    if (bClose) bClose(count, i + 1);
  }
  aDialogs.clear();
  TControl::Destroy();
}

}  // namespace kv::classes
