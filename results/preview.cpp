// The print preview (see preview.h).
#include "results/preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/lang.h"
#include "platform/gdi/emf.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/menu.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "results/res_dialog.h"

namespace kv::results {

namespace win = kv::win;
using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

namespace {

constexpr int kBarHeight = 34;  // the tool bar across the top

struct TPreview {
  HWND hWnd{}, hPage1{}, hPage2{}, hCombo{}, hLabel{}, hFactor{};
  win::HMENU hMenu{};
  PPrinter oPrinter;
  int nPage = 1;
  int nZoom = 1, nLastZoom = 1;
  bool lZoomed = false, lTwo = false;
  int nCopies = 1;
  int nLeftMargin = 0, nTopMargin = 0;  // page pixels
  double nRatio = 1;                    // size ratio of the pages
  int nScrollX = 0, nScrollY = 0;       // scroll positions (0 .. 20 x step)
  bool lScroll = false;
};
TPreview*& P() {
  static TPreview* p = nullptr;
  return p;
}

int Pages() { return P() && P()->oPrinter ? static_cast<int>(P()->oPrinter->aMeta.size()) : 0; }

std::string PageFile(int n) {
  if (!P() || n < 1 || n > Pages()) return "";
  return P()->oPrinter->aMeta[static_cast<std::size_t>(n - 1)];
}

// The printer page in its pixels.
win::SIZE PaperPixels() {
  if (!P() || !P()->oPrinter || !P()->oPrinter->hDC) return {2480, 3508};
  return {std::max(1, P()->oPrinter->nHorzRes()), std::max(1, P()->oPrinter->nVertRes())};
}

// The page rectangles of the layout for the window's client size.
void Layout() {
  TPreview& p = *P();
  win::RECT rc;
  win::GetClientRect(p.hWnd, rc);
  const int w = rc.right - (p.lZoomed ? 20 : 0), h = rc.bottom - kBarHeight - (p.lZoomed ? 20 : 0);
  const win::SIZE paper = PaperPixels();
  const double r = static_cast<double>(paper.cy) / paper.cx;
  int pw = static_cast<int>(0.4 * w), ph = static_cast<int>(pw * r);
  if (h - 40 < ph) {
    ph = std::max(10, h - 40);
    pw = static_cast<int>(ph / r);
  }
  if (p.lZoomed) {
    pw = static_cast<int>(0.4 * w * p.nZoom);
    ph = static_cast<int>(pw * r);
  }
  const int top = kBarHeight + (p.lZoomed ? 10 : std::max(10, h / 2 - ph / 2));
  const bool two = p.lTwo && !p.lZoomed && Pages() > 1;
  if (two) {
    win::MoveWindow(p.hPage1, w / 4 - pw / 2, top, pw, ph, true);
    win::MoveWindow(p.hPage2, 3 * w / 4 - pw / 2, top, pw, ph, true);
  } else {
    // Zoomed and larger than the window, the page moves with the scroll bars.
    const int overX = std::max(0, pw - w + 20), overY = std::max(0, ph - h + 20);
    p.lScroll = p.lZoomed && (overX > 0 || overY > 0);
    const int range = 20 * p.nZoom;
    win::SetScrollRange(p.hWnd, win::SB_HORZ, 0, p.lScroll && overX > 0 ? range : 0, true);
    win::SetScrollRange(p.hWnd, win::SB_VERT, 0, p.lScroll && overY > 0 ? range : 0, true);
    const int left = p.lScroll && overX > 0 ? 10 - overX * p.nScrollX / range : w / 2 - pw / 2 - 3;
    const int y = p.lScroll && overY > 0 ? kBarHeight + 10 - overY * p.nScrollY / range : top;
    win::MoveWindow(p.hPage1, left, y, pw, ph, true);
  }
  win::ShowWindow(p.hPage2, two ? win::SW_SHOW : win::SW_HIDE);
  win::InvalidateRect(p.hWnd, nullptr, true);
}

void ShowPages() {
  TPreview& p = *P();
  win::SetWindowText(p.hPage1, PageFile(p.nPage));
  win::SetWindowText(p.hPage2, PageFile(p.nPage + 1));
  char label[64];
  std::snprintf(label, sizeof label, "%d / %d", p.nPage, Pages());
  win::SetWindowText(p.hLabel, kv::shell::SETLANG("쪽 번호", "Page number: ") + " " + label);
  win::SendMessage(p.hCombo, win::CB_SETCURSEL, static_cast<WPARAM>(p.nZoom - 1));
  for (int k = 1; k <= 9; ++k)
    win::CheckMenuItem(p.hMenu, static_cast<UINT>(kPvFactor1 + k - 1), k == p.nZoom ? win::MF_CHECKED : win::MF_UNCHECKED);
  win::EnableMenuItem(p.hMenu, kPvZoom, p.lZoomed ? win::MF_GRAYED : win::MF_ENABLED);
  win::EnableMenuItem(p.hMenu, kPvNormal, p.lZoomed ? win::MF_ENABLED : win::MF_GRAYED);
  win::SetWindowText(win::GetDlgItem(p.hWnd, kPvZoom), p.lZoomed ? kv::shell::SETLANG("줄여보기", "Unzoom")
                                                                  : kv::shell::SETLANG("확대보기", "Zoom"));
  Layout();
  win::InvalidateRect(p.hPage1, nullptr, true);
  win::InvalidateRect(p.hPage2, nullptr, true);
}

void GoPage(int nCmd) {
  TPreview& p = *P();
  // In two-page mode the pair on the last two pages is as far as it goes.
  const int last = p.lTwo ? std::max(1, Pages() - 1) : Pages();
  int to = p.nPage;
  if (nCmd == kPvFirst) to = 1;
  if (nCmd == kPvPrev) to = p.nPage - 1;
  if (nCmd == kPvNext) to = p.nPage + 1;
  if (nCmd == kPvLast) to = last;
  if (to < 1 || to > last || to == p.nPage) {
    win::MessageBeep(0);
    return;
  }
  p.nPage = to;
  ShowPages();
}

void SetZoom(bool lOn, int nStep = 0) {
  TPreview& p = *P();
  if (nStep > 0) p.nZoom = nStep;
  if (lOn && !p.lZoomed && p.nZoom == 1) p.nZoom = 2;  // from the 50 % whole page
  p.lZoomed = lOn;
  if (lOn) p.lTwo = false;
  p.nScrollX = p.nScrollY = 0;
  ShowPages();
}

void PageSetup() {
  TPreview& p = *P();
  auto d = TResDialog::Make("PRINT_SET");
  d->aTexts = {{0, kv::shell::SETLANG("출력 설정", "Page Setup")}};
  d->bFill = [&p](TResDialog& dlg) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(p.nTopMargin));
    dlg.SetText(103, buf);
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(p.nLeftMargin));
    dlg.SetText(104, buf);
    std::snprintf(buf, sizeof buf, "%.1f", p.nRatio * 100);
    dlg.SetText(105, buf);
  };
  double top = 0, left = 0, ratio = 100;
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (id != 1 || code != 0) return false;
    top = std::atof(dlg.Text(103).c_str());
    left = std::atof(dlg.Text(104).c_str());
    ratio = std::max(1.0, std::atof(dlg.Text(105).c_str()));
    dlg.End(1);
    return true;
  };
  if (d->Run() != 1) return;
  p.nTopMargin = static_cast<int>(top);
  p.nLeftMargin = static_cast<int>(left);
  p.nRatio = ratio / 100;
  p.lTwo = false;
  ShowPages();
}

void PrintDialog() {
  TPreview& p = *P();
  auto d = TResDialog::Make("PRINT");
  d->aTexts = {{0, kv::shell::SETLANG("출력중", "Printing")}};
  int mode = 1, from = 1, to = Pages(), copies = p.nCopies;
  d->bFill = [&](TResDialog& dlg) {
    dlg.Check(301, true);
    dlg.SetText(401, "1");
    dlg.SetText(402, std::to_string(Pages()));
    dlg.SetText(501, std::to_string(p.nCopies));
    dlg.Enable(401, false);
    dlg.Enable(402, false);
  };
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    if ((id == 301 || id == 302 || id == 303) && code == 0) {
      dlg.Enable(401, id == 303);
      dlg.Enable(402, id == 303);
      return false;
    }
    if (id != 1 || code != 0) return false;
    mode = dlg.Checked(303) ? 3 : dlg.Checked(302) ? 2 : 1;
    from = std::atoi(dlg.Text(401).c_str());
    to = std::atoi(dlg.Text(402).c_str());
    copies = std::atoi(dlg.Text(501).c_str());
    if (mode == 3 && (from < 1 || from > Pages() || to < from || to > Pages())) {
      win::MessageBeep(0);
      win::SetFocus(dlg.Item(from < 1 || from > Pages() ? 401 : 402));
      return true;
    }
    if (copies < 1) {
      win::MessageBeep(0);
      win::SetFocus(dlg.Item(501));
      return true;
    }
    dlg.End(1);
    return true;
  };
  if (d->Run() != 1) return;
  p.nCopies = copies;
  if (mode == 2) from = to = p.nPage, mode = 3;
  // Each page at its own place with this preview's margins and proportion.
  const double ratio = p.nRatio;
  const int left = p.nLeftMargin, top = p.nTopMargin;
  p.oPrinter->PrintPass(mode, from, to, copies, [ratio, left, top](const std::string& f) {
    gdi::RECT r = METASIZE(f, ratio);
    return gdi::RECT{r.left + left, r.top + top, r.right + left, r.bottom + top};
  });
}

void Close() {
  TPreview* p = P();
  if (!p) return;
  P() = nullptr;
  if (p->oPrinter) p->oPrinter->End(true);
  delete p;
}

LRESULT CALLBACK_Preview(HWND h, UINT msg, WPARAM w, LPARAM l);

void Key(int vk) {
  TPreview& p = *P();
  if (vk == win::VK_ESCAPE) {
    win::DestroyWindow(p.hWnd);
    return;
  }
  if (vk == win::VK_RETURN) {
    PrintDialog();
    return;
  }
  if (!p.lScroll) {
    if (vk == win::VK_HOME) GoPage(kPvFirst);
    if (vk == win::VK_END) GoPage(kPvLast);
    if (vk == win::VK_PRIOR) GoPage(kPvPrev);
    if (vk == win::VK_NEXT) GoPage(kPvNext);
    return;
  }
  const int range = 20 * p.nZoom;
  if (vk == win::VK_UP) p.nScrollY = std::max(0, p.nScrollY - 1);
  if (vk == win::VK_DOWN) p.nScrollY = std::min(range, p.nScrollY + 1);
  if (vk == win::VK_PRIOR) p.nScrollY = std::max(0, p.nScrollY - 5);
  if (vk == win::VK_NEXT) p.nScrollY = std::min(range, p.nScrollY + 5);
  if (vk == win::VK_LEFT) p.nScrollX = std::max(0, p.nScrollX - 1);
  if (vk == win::VK_RIGHT) p.nScrollX = std::min(range, p.nScrollX + 1);
  if (vk == win::VK_HOME) p.nScrollX = p.nScrollY = 0;
  if (vk == win::VK_END) p.nScrollX = p.nScrollY = static_cast<int>(0.8 * range);
  win::SetScrollPos(p.hWnd, win::SB_HORZ, p.nScrollX, true);
  win::SetScrollPos(p.hWnd, win::SB_VERT, p.nScrollY, true);
  Layout();
}

void Command(int id, int code) {
  TPreview& p = *P();
  switch (id) {
    case kPvFirst: case kPvPrev: case kPvNext: case kPvLast: GoPage(id); break;
    case kPvZoom: SetZoom(!p.lZoomed); break;
    case kPvNormal: SetZoom(false); break;
    case kPvTwo:
      if (Pages() < 2) {
        win::MessageBeep(0);
        break;
      }
      p.lTwo = !p.lTwo;
      if (p.lTwo) p.lZoomed = false, p.nPage = std::min(p.nPage, Pages() - 1);
      ShowPages();
      break;
    case kPvOne: p.lTwo = false; ShowPages(); break;
    case kPvSetup: PageSetup(); break;
    case kPvReduce: p.nRatio = std::max(0.02, p.nRatio - 0.02); ShowPages(); break;
    case kPvEnlarge: p.nRatio += 0.02; ShowPages(); break;
    case kPvLeft: --p.nLeftMargin; ShowPages(); break;
    case kPvRight: ++p.nLeftMargin; ShowPages(); break;
    case kPvUp: --p.nTopMargin; ShowPages(); break;
    case kPvDown: ++p.nTopMargin; ShowPages(); break;
    case kPvPrint: PrintDialog(); break;
    case kPvExit: win::DestroyWindow(p.hWnd); break;
    case kPvCombo:
      if (code == win::CBN_SELCHANGE) {
        const int step = static_cast<int>(win::SendMessage(p.hCombo, win::CB_GETCURSEL)) + 1;
        SetZoom(step > 1, step);
      }
      break;
    default:
      if (id >= kPvFactor1 && id < kPvFactor1 + 9) SetZoom(id > kPvFactor1, id - kPvFactor1 + 1);
      break;
  }
  if (P() && id != kPvCombo) win::SetFocus(P()->hWnd);
}

LRESULT CALLBACK_Preview(HWND h, UINT msg, WPARAM w, LPARAM l) {
  TPreview* p = P();
  if (!p || p->hWnd != h) return win::DefWindowProc(h, msg, w, l);
  switch (msg) {
    case win::WM_SIZE:
      Layout();
      return 0;
    case win::WM_COMMAND:
      Command(static_cast<int>(w & 0xFFFF), static_cast<int>((w >> 16) & 0xFFFF));
      return 0;
    case win::WM_KEYDOWN:
      Key(static_cast<int>(w));
      return 0;
    case win::WM_HSCROLL:
    case win::WM_VSCROLL: {
      int& pos = msg == win::WM_HSCROLL ? p->nScrollX : p->nScrollY;
      const int range = 20 * p->nZoom, code = static_cast<int>(w & 0xFFFF);
      if (code == win::SB_LINEUP) pos = std::max(0, pos - 1);
      if (code == win::SB_LINEDOWN) pos = std::min(range, pos + 1);
      if (code == win::SB_PAGEUP) pos = std::max(0, pos - 5);
      if (code == win::SB_PAGEDOWN) pos = std::min(range, pos + 5);
      if (code == win::SB_THUMBPOSITION || code == win::SB_THUMBTRACK) pos = static_cast<int>((w >> 16) & 0xFFFF);
      win::SetScrollPos(h, msg == win::WM_HSCROLL ? win::SB_HORZ : win::SB_VERT, pos, true);
      Layout();
      return 0;
    }
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps;
      gdi::HDC dc = win::BeginPaint(h, ps);
      win::RECT rc;
      win::GetClientRect(h, rc);
      gdi::HBRUSH grey = gdi::CreateSolidBrush(gdi::RGB(128, 128, 128));
      gdi::FillRect(dc, gdi::RECT{0, kBarHeight, rc.right, rc.bottom}, grey);
      gdi::DeleteObject(grey);
      // A 5-pixel shadow along the bottom and the right of each page shown.
      gdi::HBRUSH dark = gdi::CreateSolidBrush(gdi::RGB(40, 40, 40));
      for (HWND page : {p->hPage1, p->hPage2}) {
        if (!win::IsWindowVisible(page)) continue;
        win::RECT r;
        win::GetWindowRect(page, r);
        win::POINT a{r.left, r.top}, b{r.right, r.bottom};
        win::ScreenToClient(h, a);
        win::ScreenToClient(h, b);
        gdi::FillRect(dc, gdi::RECT{a.x + 5, b.y, b.x + 5, b.y + 5}, dark);
        gdi::FillRect(dc, gdi::RECT{b.x, a.y + 5, b.x + 5, b.y + 5}, dark);
      }
      gdi::DeleteObject(dark);
      win::EndPaint(h, ps);
      return 0;
    }
    case win::WM_DESTROY:
      Close();
      return 0;
    default:
      return win::DefWindowProc(h, msg, w, l);
  }
}

// The page view control: white paper, the page file played scaled to the control, with the preview's size
// ratio and margins.
LRESULT CALLBACK_Page(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps;
      gdi::HDC dc = win::BeginPaint(h, ps);
      win::RECT rc;
      win::GetClientRect(h, rc);
      gdi::FillRect(dc, gdi::RECT{0, 0, rc.right, rc.bottom}, gdi::HBRUSH(gdi::GetStockObject(gdi::WHITE_BRUSH)));
      const std::string file = win::GetWindowText(h);
      if (!file.empty() && P()) {
        if (gdi::HENHMETAFILE mf = gdi::GetEnhMetaFile(file)) {
          gdi::ENHMETAHEADER hd;
          gdi::GetEnhMetaFileHeader(mf, hd);
          const win::SIZE paper = PaperPixels();
          const double sx = static_cast<double>(rc.right) / paper.cx, sy = static_cast<double>(rc.bottom) / paper.cy;
          const double r = P()->nRatio;
          const int ml = P()->nLeftMargin, mt = P()->nTopMargin;
          gdi::RECT t{static_cast<int>((hd.bounds.left * r + ml) * sx), static_cast<int>((hd.bounds.top * r + mt) * sy),
                      static_cast<int>((hd.bounds.right * r + ml) * sx), static_cast<int>((hd.bounds.bottom * r + mt) * sy)};
          if (hd.bounds.right >= hd.bounds.left) gdi::PlayEnhMetaFile(dc, mf, t);
          gdi::DeleteEnhMetaFile(mf);
        }
      }
      win::EndPaint(h, ps);
      return 0;
    }
    case win::WM_SETTEXT: {
      const LRESULT r = win::DefWindowProc(h, msg, w, l);
      win::InvalidateRect(h, nullptr, true);
      return r;
    }
    case win::WM_LBUTTONDOWN:
      if (P()) {
        // A click on the second page makes it the current one; any click zooms in on the page or back out.
        if (h == P()->hPage2) P()->nPage = std::min(Pages(), P()->nPage + 1);
        if (!P()->lZoomed) {
          win::RECT rc;
          win::GetClientRect(h, rc);
          const int x = static_cast<short>(l & 0xFFFF), y = static_cast<short>((l >> 16) & 0xFFFF);
          SetZoom(true);
          const int range = 20 * P()->nZoom;
          P()->nScrollX = rc.right > 0 ? std::clamp(x * range / rc.right, 0, range) : 0;
          P()->nScrollY = rc.bottom > 0 ? std::clamp(y * range / rc.bottom, 0, range) : 0;
          Layout();
        } else {
          SetZoom(false);
        }
      }
      return 0;
    default:
      return win::DefWindowProc(h, msg, w, l);
  }
}

}  // namespace

void REGISTERMETAFILECLASS() {
  win::WNDCLASS wc;
  if (win::GetClassInfo("KvMetaFile", wc)) return;
  wc.lpfnWndProc = CALLBACK_Page;
  wc.lpszClassName = "KvMetaFile";
  wc.hCursor = win::LoadCursor(win::HINSTANCE{}, win::IDC_CROSS);
  win::RegisterClass(wc);
}

void KVPREVIEW(const PPrinter& oPrinter) {
  if (!oPrinter || oPrinter->lNoPreview) return;
  if (P()) {
    win::MessageBox(win::HWND{}, kv::shell::SETLANG("미리보기가 이미 동작중입니다.", "A window preview is already running."),
                    "", win::MB_OK | win::MB_ICONSTOP);
    oPrinter->End(true);
    return;
  }
  if (oPrinter->aMeta.empty()) {
    oPrinter->End(true);
    return;
  }
  REGISTERMETAFILECLASS();
  win::WNDCLASS wc;
  if (!win::GetClassInfo("KvPreview", wc)) {
    wc.lpfnWndProc = CALLBACK_Preview;
    wc.lpszClassName = "KvPreview";
    wc.hbrBackground = gdi::HBRUSH(gdi::GetStockObject(gdi::LTGRAY_BRUSH));
    win::RegisterClass(wc);
  }
  auto* p = new TPreview;
  P() = p;
  p->oPrinter = oPrinter;
  p->nRatio = oPrinter->nPageRatio > 0 ? oPrinter->nPageRatio / 100.0 : oPrinter->nPrnRatio;
  const win::SIZE paper = PaperPixels();
  p->nZoom = paper.cx > paper.cy ? 2 : 1;
  using kv::shell::SETLANG;
  // The menu.
  p->hMenu = win::CreateMenu();
  win::HMENU file = win::CreatePopupMenu(), page = win::CreatePopupMenu(), factor = win::CreatePopupMenu(),
             move = win::CreatePopupMenu();
  win::AppendMenu(file, win::MF_STRING, kPvPrint, SETLANG("출력", "&Print"));
  win::AppendMenu(file, win::MF_STRING, kPvExit, SETLANG("종료", "&Exit"));
  win::AppendMenu(page, win::MF_STRING, kPvFirst, SETLANG("처음", "&First"));
  win::AppendMenu(page, win::MF_STRING, kPvPrev, SETLANG("이전", "&Previous"));
  win::AppendMenu(page, win::MF_STRING, kPvNext, SETLANG("다음", "&Next"));
  win::AppendMenu(page, win::MF_STRING, kPvLast, SETLANG("마지막", "&Last"));
  win::AppendMenu(page, win::MF_SEPARATOR, 0, "");
  win::AppendMenu(page, win::MF_STRING, kPvZoom, SETLANG("확대보기", "&Zoom"));
  win::AppendMenu(page, win::MF_STRING | win::MF_GRAYED, kPvNormal, SETLANG("원상태로", "Nor&mal"));
  for (int k = 1; k <= 9; ++k) {
    char t[16];
    std::snprintf(t, sizeof t, "%s%d%%", k == 1 ? " &" : "&", k * 50);
    win::AppendMenu(factor, win::MF_STRING, static_cast<win::UINT_PTR>(kPvFactor1 + k - 1), t);
  }
  win::AppendMenu(page, win::MF_POPUP, reinterpret_cast<win::UINT_PTR>(factor.Number()), SETLANG("확대배율", "Zoom &Factor"));
  win::AppendMenu(page, win::MF_SEPARATOR, 0, "");
  win::AppendMenu(move, win::MF_STRING, kPvLeft, SETLANG("왼쪽으로 이동", "left") + "\tF5");
  win::AppendMenu(move, win::MF_STRING, kPvRight, SETLANG("오른쪽으로 이동 ", "right") + "\tF6");
  win::AppendMenu(move, win::MF_STRING, kPvUp, SETLANG("위로이동", "top") + "\tF7");
  win::AppendMenu(move, win::MF_STRING, kPvDown, SETLANG("아래로 이동", "bottom") + "\tF8");
  win::AppendMenu(page, win::MF_POPUP, reinterpret_cast<win::UINT_PTR>(move.Number()), SETLANG("이동", "Move to"));
  win::AppendMenu(page, win::MF_SEPARATOR, 0, "");
  win::AppendMenu(page, win::MF_STRING, kPvReduce, SETLANG("줄이기", "Reduce proportion"));
  win::AppendMenu(page, win::MF_STRING, kPvEnlarge, SETLANG("늘리기", "Enlarge proportion"));
  win::AppendMenu(page, win::MF_SEPARATOR, 0, "");
  win::AppendMenu(page, win::MF_STRING, kPvTwo, SETLANG("맞쪽보기", "&Two Pages"));
  win::AppendMenu(page, win::MF_STRING, kPvOne, SETLANG("한쪽보기", "&One Page"));
  win::AppendMenu(page, win::MF_SEPARATOR, 0, "");
  win::AppendMenu(page, win::MF_STRING, kPvSetup, SETLANG("쪽 설정", "Page Setup"));
  win::AppendMenu(p->hMenu, win::MF_POPUP, reinterpret_cast<win::UINT_PTR>(file.Number()), SETLANG("파일", "&File"));
  win::AppendMenu(p->hMenu, win::MF_POPUP, reinterpret_cast<win::UINT_PTR>(page.Number()), SETLANG("쪽", "&Page"));

  const win::SIZE screen{win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  const std::string title = SETLANG("미리보기", "Preview") + " - " + oPrinter->cDocument;
  p->hWnd = win::CreateWindowEx(0, "KvPreview", title,
                                win::WS_OVERLAPPEDWINDOW | win::WS_HSCROLL | win::WS_VSCROLL | win::WS_CLIPCHILDREN, 0,
                                0, screen.cx, screen.cy, HWND{}, oPrinter->lNoMenu ? win::HMENU{} : p->hMenu,
                                win::HINSTANCE{}, nullptr);
  if (!p->hWnd) {
    Close();
    return;
  }
  if (!oPrinter->lNoMenu) win::SetMenu(p->hWnd, p->hMenu);
  // The tool bar: a row of buttons, the zoom factor and the page number.
  const struct {
    int id;
    const char *ko, *en;
    int width;
  } buttons[] = {{kPvFirst, "처음", "First", 46},    {kPvPrev, "이전", "Previous", 62},   {kPvNext, "다음", "Next", 46},
                 {kPvLast, "마지막", "Last", 46},    {kPvZoom, "확대보기", "Zoom", 62},  {kPvTwo, "맞쪽보기", "Two Pages", 76},
                 {kPvSetup, "쪽 설정", "Page Setup", 80}, {kPvReduce, "줄이기", "Reduce", 56}, {kPvEnlarge, "늘이기", "Enlarge", 60},
                 {kPvPrint, "출력", "Print", 46},    {kPvExit, "종료", "Exit", 46}};
  int x = 4;
  for (const auto& b : buttons) {
    win::CreateWindowEx(0, "BUTTON", SETLANG(b.ko, b.en), win::WS_CHILD | win::WS_VISIBLE | win::BS_PUSHBUTTON, x, 4,
                        b.width, 26, p->hWnd, win::HMENU::FromNumber(static_cast<win::UINT_PTR>(b.id)), win::HINSTANCE{}, nullptr);
    x += b.width + 2;
  }
  p->hFactor = win::CreateWindowEx(0, "STATIC", SETLANG("비율", "Factor") + ":", win::WS_CHILD | win::WS_VISIBLE, x + 8, 9,
                                   50, 18, p->hWnd, win::HMENU{}, win::HINSTANCE{}, nullptr);
  p->hCombo = win::CreateWindowEx(0, "COMBOBOX", "", win::WS_CHILD | win::WS_VISIBLE | win::CBS_DROPDOWNLIST,
                                  x + 60, 5, 70, 200, p->hWnd, win::HMENU::FromNumber(static_cast<win::UINT_PTR>(kPvCombo)),
                                  win::HINSTANCE{}, nullptr);
  for (int k = 1; k <= 9; ++k) {
    char t[8];
    std::snprintf(t, sizeof t, "%3d%%", k * 50);
    win::SendMessage(p->hCombo, win::CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  }
  p->hLabel = win::CreateWindowEx(0, "STATIC", "", win::WS_CHILD | win::WS_VISIBLE, x + 140, 9, 180, 18, p->hWnd,
                                  win::HMENU{}, win::HINSTANCE{}, nullptr);
  p->hPage1 = win::CreateWindowEx(0, "KvMetaFile", "", win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER, 0, 0, 100, 100,
                                  p->hWnd, win::HMENU::FromNumber(static_cast<win::UINT_PTR>(1)), win::HINSTANCE{}, nullptr);
  p->hPage2 = win::CreateWindowEx(0, "KvMetaFile", "", win::WS_CHILD | win::WS_BORDER, 0, 0, 100, 100, p->hWnd,
                                  win::HMENU::FromNumber(static_cast<win::UINT_PTR>(2)), win::HINSTANCE{}, nullptr);
  if (oPrinter->nStartFacter > 0) p->nZoom = std::clamp(oPrinter->nStartFacter, 1, 9);
  ShowPages();
  win::ShowWindow(p->hWnd, win::SW_SHOWMAXIMIZED);
  win::SetFocus(p->hWnd);
}

bool ISPREVIEW() { return P() != nullptr; }

HWND GETPRNWND() { return P() ? P()->hWnd : HWND{}; }

TPreviewState PREVIEWSTATE() {
  TPreviewState s;
  TPreview* p = P();
  if (!p) return s;
  s.nPage = p->nPage;
  s.nPages = Pages();
  s.nZoom = p->nZoom;
  s.lZoomed = p->lZoomed;
  s.lTwoPages = p->lTwo;
  for (auto [page, out] : {std::pair{p->hPage1, &s.rcPage1}, std::pair{p->hPage2, &s.rcPage2}}) {
    win::RECT r;
    win::GetWindowRect(page, r);
    win::POINT a{r.left, r.top}, b{r.right, r.bottom};
    win::ScreenToClient(p->hWnd, a);
    win::ScreenToClient(p->hWnd, b);
    *out = {a.x, a.y, b.x, b.y};
  }
  s.lPage2Shown = win::IsWindowVisible(p->hPage2);
  s.cPageLabel = win::GetWindowText(p->hLabel);
  return s;
}

}  // namespace kv::results
