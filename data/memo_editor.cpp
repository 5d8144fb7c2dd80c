// The memo editor, its tool bar, the text-file import and the memo's pages.
#include "data/memo_editor.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include "data/small_dialogs.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/win/commdlg.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/menu.h"
#include "platform/win/res.h"
#include "platform/gdi/gdi.h"
#include "platform/win/msgbox.h"
#include "common/lang.h"
#include "source/classes/font.h"
#include "source/classes/stock/menu.h"
#include "source/classes/window.h"

namespace kv::data {
namespace {

namespace w = kv::win;
using kv::common::SETLANG;

constexpr int kFirstButton = 301;

// The edit breaks lines only at CR LF; a text from a file of this system may end its lines in a line feed
// alone, which the edit would draw as one line over and over itself. Such lines get their CR.
std::string CrLfLines(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
    out += s[i];
  }
  return out;
}

// What the edit is given of a memo. The edit's text ends at its first NUL byte, so a NUL inside the memo's
// text would hide all that follows it, and an edit saved would drop that text unseen: such a NUL is shown
// as a blank, as the text exports write it. The NULs that pad the memo's end (as some writers leave a
// block) are no part of its text and are not shown.
std::string ShownText(std::string s) {
  size_t end = s.size();
  while (end > 0 && s[end - 1] == '\0') --end;
  s.resize(end);
  std::replace(s.begin(), s.end(), '\0', ' ');
  return CrLfLines(s);
}

TMemoPrinter& Printer() {
  static TMemoPrinter fn;
  return fn;
}

bool LeadByte(unsigned char c) { return c >= 129 && c <= 254; }

}  // namespace

std::vector<TMemoButton> MEMOBUTTONS() {
  return {{"M_Cut", SETLANG("잘라내기", "Cut to Clipboard"), false},
          {"M_Copy", SETLANG("복사", "Copy to Clipboard"), false},
          {"M_Paste", SETLANG("붙여넣기", "Paste from Clipboard"), false},
          {"M_SelAll", SETLANG("모두 선택", "Select All"), false},
          {"M_Printer", SETLANG("메모 인쇄", "Print the memo field"), true},
          {"B16_Save", SETLANG("메모 저장", "Save Memo and Exit"), false},
          {"M_Exit", SETLANG("취소", "Discard changes and Exit"), true}};
}

bool IMPORTTXT(std::string& cText) {
  w::OpenFileName ofn;
  ofn.filters = {{"Text File (*.txt) ", "*.txt"}};
  ofn.title = SETLANG("Text File 선택", "File selection");
  if (!w::GetOpenFileName(ofn)) return false;
  const std::string f = ofn.file;
  if (f.empty() || f.find('*') != std::string::npos || !kv::sys::FileExists(kv::sys::NativeName(f))) return false;
  std::ifstream in(kv::sys::NativeName(f), std::ios::binary);
  if (!in) return false;
  cText.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

int MEMOCLOSEASK(w::HWND hOwner) {
  return w::MessageBox(hOwner, SETLANG("바뀐 내용이 있습니다.\r\n저장하시겠습니까?", "The text has been changed.\r\nSave the changes?"),
                       SETLANG("저장 확인", "Save Changes"), w::MB_YESNOCANCEL | w::MB_ICONQUESTION);
}

bool MEMOEDITOR(std::string& cText, std::string_view cTitle, w::HWND hOwner) {
  std::string copy = cText;
  bool saved = false;
  auto font = kv::classes::KV_FONT(9, kv::common::CP949TEXT("굴림체"));
  const std::vector<TMemoButton> buttons = MEMOBUTTONS();
  const std::string title(cTitle);
  // The bar's pictures (a button whose picture is missing shows its short name).
  std::vector<w::HBITMAP> pictures;
  for (const auto& b : buttons) pictures.push_back(w::LoadResBitmap(w::HINSTANCE{}, b.cBitmap));
  const std::vector<std::string> labels = {SETLANG("잘라", "Cut"),  SETLANG("복사", "Copy"), SETLANG("붙임", "Paste"),
                                           SETLANG("모두", "All"),  SETLANG("인쇄", "Print"), SETLANG("저장", "Save"),
                                           SETLANG("취소", "Exit")};
  std::string shown;
  TDialogRun run;
  // The window the memo came from stays closed to the user until the editor ends: the memo is saved to
  // the record it was read from, so no move, deletion or pack in the table may come between. The
  // program's default window can not stand for it: once a dialog of the program's own classes has been
  // closed there is none, and the editor would leave the table open to every click and key. Owned by the
  // top-level window, the editor stands where it always has, at that window's corner.
  run.owner = hOwner ? w::GetAncestorTopLevel(hOwner) : w::HWND{};
  run.init = [&](w::HWND h) {
    w::SetWindowText(h, title);
    w::HWND edit = w::GetDlgItem(h, 101);
    const w::HFONT f = SMALLDIALOGFONT() ? SMALLDIALOGFONT() : font->hFont;
    w::SendMessage(edit, w::WM_SETFONT, static_cast<w::WPARAM>(f.Number()), 1);
    w::SetWindowText(edit, ShownText(copy));
    // What the user sees is what an edit is measured against: a memo holding NUL bytes, line feeds without
    // their CR or padding is not changed by being looked at; saved, it holds what the user saw.
    shown = w::GetWindowText(edit);
    // The bar: buttons of 28 x 28 pixels from the left, 8 pixels more before each group.
    int x = 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i].lGroup) x += 8;
      w::HWND b = w::CreateWindowEx(0, "BUTTON", labels[i], w::WS_CHILD | w::WS_VISIBLE | w::BS_OWNERDRAW, x, 2, 28, 28,
                                    h, kv::gdi::HandleFrom<w::HMENU>(kFirstButton + static_cast<int>(i)),
                                    w::HINSTANCE{}, nullptr);
      w::SendMessage(b, w::WM_SETFONT, static_cast<w::WPARAM>(f.Number()), 1);
      w::CreateToolTip(b, buttons[i].cTooltip);
      x += 28;
    }
    // The text opens at its start: posted, so that it comes after the dialog manager's focus (which selects
    // the whole text).
    w::PostMessage(edit, w::EM_SETSEL, 0, 0);
    w::PostMessage(edit, w::WM_KEYDOWN, w::VK_HOME, 0);
  };
  run.message = [&](w::HWND, w::UINT msg, w::WPARAM, w::LPARAM lp) -> std::optional<w::LRESULT> {
    if (msg != w::WM_DRAWITEM) return std::nullopt;
    const auto* di = reinterpret_cast<const w::DRAWITEMSTRUCT*>(lp);
    const int i = static_cast<int>(di->CtlID) - kFirstButton;
    if (!di || i < 0 || i >= static_cast<int>(buttons.size())) return std::nullopt;
    w::RECT r = di->rcItem;
    kv::gdi::FillRect(di->hDC, r, kv::gdi::GetSysColorBrush(kv::gdi::COLOR_BTNFACE));
    const bool down = di->itemState & w::ODS_SELECTED;
    kv::gdi::DrawEdge(di->hDC, r, down ? kv::gdi::EDGE_SUNKEN : kv::gdi::EDGE_RAISED, kv::gdi::BF_RECT);
    const int shift = down ? 1 : 0;
    if (const w::HBITMAP bmp = pictures[static_cast<size_t>(i)]) {
      const kv::gdi::SIZE sz = kv::gdi::GetBitmapSize(bmp);
      w::HDC mem = kv::gdi::CreateCompatibleDC(di->hDC);
      const kv::gdi::HGDIOBJ old = kv::gdi::SelectObject(mem, bmp);
      kv::gdi::BitBlt(di->hDC, r.left + (r.Width() - sz.cx) / 2 + shift, r.top + (r.Height() - sz.cy) / 2 + shift,
                      sz.cx, sz.cy, mem, 0, 0, kv::gdi::SRCCOPY);
      kv::gdi::SelectObject(mem, old);
      kv::gdi::DeleteDC(mem);
    } else {
      kv::gdi::SetBkMode(di->hDC, kv::gdi::TRANSPARENT);
      w::RECT t{r.left + shift, r.top + shift, r.right + shift, r.bottom + shift};
      kv::gdi::DrawText(di->hDC, labels[static_cast<size_t>(i)], t,
                        kv::gdi::DT_SINGLELINE | kv::gdi::DT_CENTER | kv::gdi::DT_VCENTER | kv::gdi::DT_NOPREFIX);
    }
    return 1;
  };
  run.command = [&](w::HWND h, int id, int code) {
    w::HWND edit = w::GetDlgItem(h, 101);
    // Closing (Esc, the close box) with typed changes asks: Yes saves, No discards, Cancel goes on editing.
    if (id == w::IDCANCEL && w::GetWindowText(edit) != shown) {
      switch (MEMOCLOSEASK(h)) {
        case w::IDYES:
          copy = w::GetWindowText(edit);
          saved = true;
          w::EndDialog(h, 1);
          return true;
        case w::IDNO: return false;
        default: w::SetFocus(edit); return true;
      }
    }
    if (code != 0 || id < kFirstButton || id >= kFirstButton + static_cast<int>(buttons.size())) return false;
    switch (id - kFirstButton) {
      case 0: w::SetFocus(edit), w::SendMessage(edit, w::WM_CUT); break;
      case 1: w::SetFocus(edit), w::SendMessage(edit, w::WM_COPY); break;
      case 2: w::SetFocus(edit), w::SendMessage(edit, w::WM_PASTE); break;
      case 3: w::SetFocus(edit), w::SendMessage(edit, w::EM_SETSEL, 0, -1); break;
      case 4: w::SetFocus(edit), MEMOPRINT(w::GetWindowText(edit)); break;
      case 5:
        copy = w::GetWindowText(edit);
        saved = true;
        w::EndDialog(h, 1);
        break;
      default: w::EndDialog(h, 2); break;
    }
    return true;
  };
  RUNDIALOG("MEMO", run);
  for (w::HBITMAP b : pictures)
    if (b) kv::gdi::DeleteObject(b);
  font->End();
  if (saved) cText = copy;
  return saved;
}

bool EDITMEMO(std::string& cMemo, std::string_view cFieldName, w::HWND hOwner, w::POINT ptMenu) {
  std::string copy = cMemo;
  if (copy.empty()) {
    // The menu with its pictures, drawn by the grid's window object it drops from.
    const kv::classes::PWindow owner = kv::classes::OWNDFROMHWND(hOwner);
    if (!owner) return false;
    int choice = 0;
    const auto item = [&choice](const std::string& cPrompt, const char* cPicture, int nChoice) {
      kv::classes::TMenuItem::Args a;
      a.cPrompt = cPrompt;
      a.cResName = cPicture;
      a.bAction = [&choice, nChoice](kv::classes::TMenuItem&) { choice = nChoice; };
      kv::classes::MENUADDITEM(a);
    };
    auto pop = kv::classes::MENUBEGIN(true, false, owner);
    item(SETLANG("메모 생성", "&Create Memo"), "M_MEMO", 1);
    kv::classes::MENUSEPARATOR();
    item(SETLANG("텍스트 열기", "&Import Text File"), "M_IMPORT", 2);
    kv::classes::MENUEND();
    pop->Activate(ptMenu.y, ptMenu.x, owner);
    pop->End();
    if (choice == 0) return false;
    copy.clear();
    if (choice == 2) IMPORTTXT(copy);
  }
  if (!MEMOEDITOR(copy, SETLANG("메모 필드 : ", "Memo Field : ") + std::string(cFieldName), hOwner)) return false;
  cMemo = copy;
  return true;
}

std::vector<std::string> MEMOLINES(std::string_view cText, int nWidth) {
  std::vector<std::string> out;
  const size_t width = static_cast<size_t>(nWidth > 0 ? nWidth : 80);
  size_t start = 0;
  while (start <= cText.size()) {
    size_t end = cText.find('\n', start);
    if (end == std::string_view::npos) end = cText.size();
    std::string_view para = cText.substr(start, end - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    if (para.empty()) out.emplace_back();
    while (!para.empty()) {
      if (para.size() <= width) {
        out.emplace_back(para);
        break;
      }
      // The widest cut that splits no double-byte character, moved back to the last blank when there is one.
      size_t cut = 0;
      for (size_t i = 0; i < width;) {
        const size_t step = LeadByte(static_cast<unsigned char>(para[i])) && i + 1 < para.size() ? 2 : 1;
        if (i + step > width) break;
        i += step;
        cut = i;
      }
      const size_t blank = para.substr(0, cut + 1).find_last_of(' ');
      if (blank != std::string_view::npos && blank > 0) cut = blank + 1;
      std::string line(para.substr(0, cut));
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out.push_back(line);
      para.remove_prefix(cut);
    }
    if (end == cText.size()) break;
    start = end + 1;
  }
  return out;
}

std::vector<TMemoLine> MEMOPAGES(std::string_view cText, int nLineHeight, int nPageHeight) {
  std::vector<TMemoLine> out;
  const std::vector<std::string> lines = MEMOLINES(cText, 80);
  const int top = 5 * nLineHeight;
  int page = 1, row = top;
  for (size_t i = 0; i < lines.size(); ++i) {
    out.push_back({page, row, lines[i]});
    row += nLineHeight;
    if (row > nPageHeight - 5 * nLineHeight && i + 1 < lines.size()) {
      ++page;
      row = top;
    }
  }
  return out;
}

TMemoPrinter SETMEMOPRINTER(TMemoPrinter fn) { return std::exchange(Printer(), std::move(fn)); }

void MEMOPRINT(std::string_view cText) {
  if (Printer()) {
    Printer()(MEMOLINES(cText, 80));
    return;
  }
  w::MessageBox(0, SETLANG("인쇄할 프린터가 없습니다.", "No printer is set up for printing."),
                SETLANG("메모 인쇄", "Print the memo field"), w::MB_OK | w::MB_ICONINFORMATION);
}

}  // namespace kv::data
