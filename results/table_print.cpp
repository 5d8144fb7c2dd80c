// Printing the table of a database window (see table_print.h).
#include "results/table_print.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/globals.h"
#include "common/lang.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "results/res_dialog.h"
#include "platform/win/commdlg.h"
#include "results/result_print.h"
#include "results/txt2txt.h"

namespace kv::results {

namespace xb = kv::xbase;
namespace win = kv::win;
using kv::common::SETLANG;

namespace {

std::string Pad(const std::string& s, std::size_t n, char with = ' ') {
  if (s.size() >= n) return s.substr(0, n);
  return s + std::string(n - s.size(), with);
}

std::string LeftPad(const std::string& s, std::size_t n) {
  return s.size() >= n ? s : std::string(n - s.size(), ' ') + s;
}

// A value as the grid shows it.
std::string Display(const xb::Value& v) {
  if (v.IsNum()) return xb::STR(v);
  if (v.IsDate()) return xb::DTOC(v);
  if (v.IsLogical()) return v.Bool() ? "T" : "F";
  return v.Str();
}

// A memo in the list form: up to its first line break, or its first 60 characters with " (...)".
std::string MemoLine(const std::string& text) {
  const std::size_t cr = text.find_first_of("\r\n");
  if (cr != std::string::npos) return text.substr(0, cr);
  if (text.size() <= 60) return text;
  std::size_t n = 60;
  // Never half of a double-byte character.
  std::size_t i = 0;
  while (i < n) i += kv::sys::IsCp949LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
  if (i > n) n = i - 2;
  return text.substr(0, n) + " (...)";
}

// A text in pieces of at most nRoom bytes (at least one piece), a double-byte character never split.
std::vector<std::string> PagePieces(const std::string& text, std::size_t nRoom) {
  const std::size_t room = std::max<std::size_t>(2, nRoom);
  std::vector<std::string> pieces;
  std::size_t from = 0;
  do {
    std::size_t n = 0;
    while (from + n < text.size()) {
      const std::size_t c =
          kv::sys::IsCp949LeadByte(static_cast<unsigned char>(text[from + n])) && from + n + 1 < text.size() ? 2 : 1;
      if (n + c > room) break;
      n += c;
    }
    pieces.push_back(text.substr(from, n));
    from += n;
  } while (from < text.size());
  return pieces;
}

// The lines of a field in the list form: the name padded with "." to 12 characters, then the value (without
// its trailing blanks), which goes on under itself, as far in, a page's width at a time when it is wider than
// the page: nothing of it is left beyond the page's border. A double-byte character is never split.
std::vector<std::string> ListLines(const std::string& cName, const std::string& cText, int nPageChars) {
  constexpr std::size_t kName = 12;
  std::vector<std::string> lines;
  for (const std::string& piece : PagePieces(xb::TRIM(cText), static_cast<std::size_t>(std::max(0, nPageChars - static_cast<int>(kName)))))
    lines.push_back((lines.empty() ? Pad(cName, kName, '.') : std::string(kName, ' ')) + piece);
  return lines;
}

constexpr int kRunPrint = 0x7F02;  // posted by the meter to itself once it is up

// nWidth bytes of a padded text from byte nFrom. A double-byte character whose first byte is the slice's
// last prints whole, its second byte one place past the slice (the place a column cut into pieces keeps free
// for it); the next slice shows a blank where that second byte is. No character is lost at a page's border.
std::string SliceText(const std::string& text, int nFrom, int nWidth) {
  const std::size_t from = static_cast<std::size_t>(std::max(0, nFrom)), width = static_cast<std::size_t>(std::max(0, nWidth));
  std::string out = text.substr(std::min(text.size(), from), width);
  out.resize(width, ' ');
  if (from == 0 && width >= text.size()) return out;
  auto next = [&](std::size_t i) { return i + (kv::sys::IsCp949LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1); };
  std::size_t i = 0;
  while (i < from && i < text.size()) i = next(i);
  if (i > from && !out.empty()) out[0] = ' ';
  while (i < from + width && i < text.size()) i = next(i);
  if (i > from + width && i <= text.size()) out += text[from + width];
  return out;
}

}  // namespace

std::vector<std::vector<TColumnPiece>> TABLECOLUMNGROUPS(const xb::TWorkArea& oArea, const std::vector<int>& aFields,
                                                         int nPageChars) {
  const int page = std::max(1, nPageChars);
  std::vector<std::vector<TColumnPiece>> groups(1);
  int used = 0;  // characters of the current group, the blank after each column included
  for (int f : aFields) {
    const int w = TABLECOLUMNWIDTH(oArea, f);
    if (w > page) {
      // A column wider than the page: its own pages, a piece on each.
      if (!groups.back().empty()) groups.emplace_back();
      // Each piece leaves the page's last place free for the second half of a double-byte character that
      // starts on the piece's last place.
      const int step = std::max(1, page - 1);
      for (int from = 0; from < w; from += step) {
        if (!groups.back().empty()) groups.emplace_back();
        groups.back().push_back({f, from, std::min(step, w - from)});
      }
      groups.emplace_back();
      used = 0;
      continue;
    }
    if (!groups.back().empty() && used + w > page) {
      groups.emplace_back();
      used = 0;
    }
    groups.back().push_back({f, 0, w});
    used += w + 1;
  }
  if (groups.size() > 1 && groups.back().empty()) groups.pop_back();
  return groups;
}

int TABLECOLUMNWIDTH(const xb::TWorkArea& oArea, int nField) {
  const xb::FieldInfo f = oArea.FieldInfoAt(nField);
  int w = f.len;
  if (f.type == 'L') w = 3;
  if (f.type == 'D') w = static_cast<int>(xb::DTOC(xb::DATE()).size());
  if (f.type == 'M') w = 6;
  return std::max<int>(w, static_cast<int>(xb::TRIM(oArea.FieldName(nField)).size()));
}

int WBPRINT(xb::TWorkArea& oArea, const TTablePrint& o, PPrinter oDevice,
            const std::function<bool(long long, long long)>& bStep) {
  const std::string title = xb::ALLTRIM(o.cTitle);
  // The spooler and the PDF printer name the job after the table's file, not its whole path.
  PPrinter p = oDevice ? oDevice : PRINTBEGIN(kv::sys::BaseName(title), false, o.nDest == 1);
  p->lMeta = o.nDest == 1;
  if (o.nOrient == 2 && p->GetOrientation() != 2) p->SetLandscape();
  const bool landscape = o.nOrient == 2;
  const int dpi = std::max(1, p->nLogPixelY());
  gdi::HFONT font;
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) {
    const int points = o.nPitch == 1 ? 10 : o.nPitch == 2 ? 8 : 12;
    font = gdi::CreateFont(-points * dpi / 72, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 49, "Courier New");
  } else {
    // The fixed-pitch printer font: 34, 32 or 30 units of a 300-dot page, on this page's dots.
    const int h = (22 + (o.nPitch == 1 ? 10 : o.nPitch == 2 ? 8 : 12)) * dpi / 300;
    font = gdi::CreateFont(h, static_cast<int>(h * 0.44), 0, 0, 400, false, false, false, 129, 3, 2, 1, 50,
                           kv::sys::KO("굴림체"));
  }
  const bool list = o.nForm == 1;
  const int h = p->nVertRes() / (list ? (landscape ? 48 : 66) : (landscape ? 50 : 66));
  const int capacity = list ? (landscape ? 45 : 60) : (landscape ? 46 : 55);
  const int charW = std::max(1, p->GetTextWidth("B", font));
  const int left = (landscape ? 5 : 0) * charW;
  int line = 0, page = 0;
  auto say = [&](const std::string& text) {
    p->Say(line * h, left, text, font);
    ++line;
  };

  const long long total = oArea.LastRec();
  int numWidth = 1;
  for (long long n = total; n >= 10; n /= 10) ++numWidth;
  const int pageChars = (p->nHorzRes() - left) / charW;
  // The column form lays the marked fields side by side as far as the page is wide; the fields that do not
  // fit go on the pages that follow (every record again, with the record numbers again), and a field wider
  // than a whole page on as many pages as its width takes. Nothing is cut at the page's border.
  const std::vector<std::vector<TColumnPiece>> groups =
      list ? std::vector<std::vector<TColumnPiece>>{{}}
           : TABLECOLUMNGROUPS(oArea, o.aFields, pageChars - (o.lRecNo ? numWidth + 1 : 0));
  // Each cell of a line is drawn at its column's own place (characters from the left), so that a text whose
  // characters are not as wide as the font's (Korean in a font that has none) never pushes the columns after it.
  std::vector<int> places;
  std::vector<std::string> heading;
  std::string rule;
  auto sayCells = [&](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size() && i < places.size(); ++i)
      p->Say(line * h, left + places[i] * charW, cells[i], font);
    ++line;
  };
  auto setHeading = [&](const std::vector<TColumnPiece>& group) {
    places.clear();
    heading.clear();
    int at = 0;
    if (o.lRecNo) {
      places.push_back(0);
      heading.push_back("#");
      at = numWidth + 1;
    }
    bool cut = false;  // a piece of a column wider than the page: the place after it may hold a character's half
    for (const TColumnPiece& c : group) {
      const int width = TABLECOLUMNWIDTH(oArea, c.nField);
      places.push_back(at);
      heading.push_back(SliceText(Pad(xb::TRIM(oArea.FieldName(c.nField)), static_cast<std::size_t>(width)), c.nFrom, c.nWidth));
      at += c.nWidth + 1;
      cut = cut || c.nFrom + c.nWidth < width;
    }
    rule = std::string(static_cast<std::size_t>(std::max(0, at - 1 + (cut ? 1 : 0))), '-');
  };
  const std::string date = xb::DTOC(xb::DATE());
  auto startPage = [&] {
    p->StartPage();
    ++page;
    line = landscape ? 1 : 0;
    // A title wider than the page (a long folder) goes on under itself rather than past the page's border.
    for (const std::string& piece : PagePieces(title, static_cast<std::size_t>(pageChars))) say(piece);
    say(date + "  " + TIMETEXT() + "  Page " + std::to_string(page));
    say("");
    if (!list) {
      sayCells(heading);
      say(rule);
    }
  };

  long long done = 0;
  const long long steps = total * static_cast<long long>(groups.size());
  bool stopped = false;
  for (std::size_t gi = 0; gi < groups.size() && !stopped; ++gi) {
    const std::vector<TColumnPiece>& group = groups[gi];
    if (!list) setHeading(group);
    if (gi > 0) p->EndPage();
    oArea.GoTop();
    startPage();
    while (!oArea.Eof()) {
      if (list) {
        if (o.lRecNo) say(SETLANG("번호 #", "Record #") + std::to_string(oArea.RecNo()));
        for (int f : o.aFields) {
          const xb::Value v = oArea.FieldGet(f);
          // A number that holds no value prints blank, as the grid shows it, not as 0.
          std::string text = v.IsMemo() ? MemoLine(v.Str()) : oArea.FieldBlank(f) ? std::string() : Display(v);
          for (const std::string& l : ListLines(xb::TRIM(oArea.FieldName(f)), text, pageChars)) {
            say(l);
            if (line > capacity) {
              p->EndPage();
              startPage();
            }
          }
        }
        say("");
      } else {
        std::vector<std::string> row;
        if (o.lRecNo) row.push_back(LeftPad(std::to_string(oArea.RecNo()), static_cast<std::size_t>(numWidth)));
        for (const TColumnPiece& c : group) {
          const xb::Value v = oArea.FieldGet(c.nField);
          const std::string text = Pad(v.IsMemo() ? SETLANG("(메모)", "(memo)") : oArea.FieldBlank(c.nField) ? std::string() : Display(v),
                                       static_cast<std::size_t>(TABLECOLUMNWIDTH(oArea, c.nField)));
          row.push_back(SliceText(text, c.nFrom, c.nWidth));
        }
        sayCells(row);
      }
      ++done;
      oArea.Skip(1);
      const bool more = !oArea.Eof();
      if (bStep && !bStep(done, steps)) {
        stopped = true;
        break;
      }
      if (!more) break;
      const int limit = list ? capacity - static_cast<int>(o.aFields.size()) - (o.lRecNo ? 2 : 1) : capacity;
      if (line >= limit) {
        if (!list) say(rule);
        p->EndPage();
        startPage();
      }
    }
    if (!list) say(rule);
  }
  p->EndPage();
  gdi::DeleteObject(font);
  if (!oDevice) PRINTEND();
  return page;
}

void WBREPORT(xb::TWorkArea& oArea, const std::string& cWindowTitle) {
  const long long recno = oArea.RecNo();
  auto d = TResDialog::Make("DLG_PRINT");
  d->aTexts = {{0, SETLANG("자료인쇄", "Print")}};
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) {
    d->aTexts.insert(d->aTexts.end(),
                     {{113, "Fields"}, {102, "Select &All"}, {103, "&Clear All"}, {114, "Output"}, {104, "Preview"},
                      {105, "Printer"}, {115, "Orientation"}, {106, "Portrait"}, {107, "Landscape"}, {116, "Form"},
                      {108, "List"}, {109, "Columns"}, {110, "Record numbers"}, {117, "Pitch"}, {1, "OK"},
                      {2, "Cancel"}});
  }
  TTablePrint o;
  o.cTitle = cWindowTitle.size() > 9 ? cWindowTitle.substr(9) : cWindowTitle;
  bool ok = false;
  d->bFill = [&](TResDialog& dlg) {
    const win::HWND list = dlg.Item(101);
    for (int f = 1; f <= oArea.FieldCount(); ++f) {
      const std::string name = oArea.FieldName(f);
      win::SendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name.c_str()));
    }
    dlg.Check(104, true);
    dlg.Check(106, true);
    dlg.Check(109, true);
    const win::HWND pitch = dlg.Item(112);
    for (const char* t : {"10 cpi", "12 cpi", "15 cpi"})
      win::SendMessage(pitch, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(t));
    win::SendMessage(pitch, win::CB_SETCURSEL, 0);
  };
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (code != 0) return false;
    const win::HWND list = dlg.Item(101);
    if (id == 102 || id == 103) {
      win::SendMessage(list, win::LB_SETSEL, id == 102 ? 1 : 0, static_cast<win::LPARAM>(-1));
      return true;
    }
    if (id != 1) return false;
    o.aFields.clear();
    for (int f = 1; f <= oArea.FieldCount(); ++f)
      if (win::SendMessage(list, win::LB_GETSEL, static_cast<win::WPARAM>(f - 1)) > 0) o.aFields.push_back(f);
    if (o.aFields.empty()) {
      win::MessageBeep(0);
      win::MessageBox(dlg.hWnd, SETLANG("선택된 필드가 없습니다.", "No fields have been selected!"),
                      SETLANG("보고서 오류", "Report Error"), win::MB_OK | win::MB_ICONEXCLAMATION);
      return true;
    }
    o.nDest = dlg.Checked(105) ? 2 : 1;
    o.nOrient = dlg.Checked(107) ? 2 : 1;
    o.nForm = dlg.Checked(108) ? 1 : 2;
    o.lRecNo = dlg.Checked(110);
    o.nPitch = std::max(0, static_cast<int>(win::SendMessage(dlg.Item(112), win::CB_GETCURSEL)));
    ok = true;
    dlg.End(1);
    return true;
  };
  d->Run();
  if (!ok) return;
  // The meter runs the printing and its Cancel stops it after the record being printed; the preview is
  // shown once the meter has closed, so that it comes up over the frame.
  PPrinter p = PRINTBEGIN(kv::sys::BaseName(xb::ALLTRIM(o.cTitle)), false, o.nDest == 1);
  bool cancelled = false, printed = false;
  auto m = TResDialog::Make("PRINT_METER");
  m->aTexts = {{0, SETLANG("자료인쇄", "Printing")}, {101, SETLANG("자료 인쇄 중...", "Please wait...")},
               {2, SETLANG("취소", "Cancel")}};
  auto print = [&](win::HWND bar) {
    printed = true;
    WBPRINT(oArea, o, p, [&](long long done, long long total) {
      if (bar) {
        win::SendMessage(bar, win::PBM_SETRANGE32, 0, static_cast<win::LPARAM>(total));
        win::SendMessage(bar, win::PBM_SETPOS, static_cast<win::WPARAM>(done));
        win::PumpPending();
      }
      return !cancelled;
    });
  };
  m->bFill = [](TResDialog& dlg) { win::PostMessage(dlg.hWnd, win::WM_COMMAND, kRunPrint, 0); };
  m->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (id == kRunPrint) {
      if (!printed) print(dlg.Item(111));
      dlg.End(1);
      return true;
    }
    if (id == 2 && code == 0) {
      cancelled = true;
      return true;
    }
    return false;
  };
  m->Run();
  if (!printed) print({});
  PRINTEND();
  oArea.GoTo(recno);
}

int MSG_PICK3(const std::string& cTitle, const std::string& cText, const std::string& cButton1,
              const std::string& cButton2, const std::string& cButton3, bool lSmall) {
  auto d = TResDialog::Make(lSmall ? "MSG_PICK3S" : "MSG_PICK3");
  d->aTexts = {{0, cTitle.empty() ? SETLANG("선택", "Select") : cTitle},
               {101, cText.empty() ? SETLANG("항목을 선택하십시오:", "Select one of the following:") : cText},
               {1, cButton1.empty() ? SETLANG("재시도", "Retry") : cButton1},
               {3, cButton2.empty() ? SETLANG("무시(&I)", "Ignore") : cButton2},
               {2, cButton3.empty() ? SETLANG("취소(&C)", "Cancel") : cButton3},
               {9, SETLANG("도움(&H)", "&Help")}};
  int answer = 3;
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (code != 0) return false;
    if (id == 9) {
      win::MessageBox(dlg.hWnd, SETLANG("도움말 파일이 없습니다.", "No help file is available."), SETLANG("도움", "Help"),
                      win::MB_OK | win::MB_ICONINFORMATION);
      return true;
    }
    if (id == 1 || id == 3 || id == 2) {
      answer = id == 1 ? 1 : id == 3 ? 2 : 3;
      dlg.End(id == 2 ? 2 : 1);
      return true;
    }
    return false;
  };
  d->Run();
  return answer;
}

}  // namespace kv::results

namespace kv::results {

void DBREPORT(xb::TWorkArea& oArea, const std::vector<TGridColumn>& aColumns, const std::string& cFileName) {
  const long long recno = oArea.RecNo();
  oArea.GoTop();
  TRFont font{"Times New Roman", 10};
  std::string title = "Report : " + cFileName;
  std::string group;
  bool eject = false, summary = false, cells = false;
  int dest = 0;
  auto d = TResDialog::Make("REPORT");
  d->aTexts = {{0, title}};
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) {
    d->aTexts.insert(d->aTexts.end(), {{110, "Title"}, {111, "Sub-total expression"}, {103, "New page per group"}, {108, "Summary only"}, {104, "Preview"},
                                       {105, "Printer"}, {106, "Text file"}, {109, "Cell lines"}, {107, "&Font..."},
                                       {1, "OK"}, {2, "Cancel"}});
  }
  d->bFill = [&](TResDialog& dlg) {
    dlg.SetText(101, title);
    dlg.Enable(103, false);
    dlg.Enable(108, false);
  };
  // An invalid sub-total expression is reported and keeps the focus; false when it was.
  auto checkGroup = [](TResDialog& dlg) {
    const std::string expr = xb::ALLTRIM(dlg.Text(102));
    if (expr.empty() || !xb::CheckExpr(expr, &xb::WorkAreas())) return true;
    win::MessageBox(dlg.hWnd, SETLANG("표현식 오류", "Incorrect expression"), SETLANG("보고서", "Report"),
                    win::MB_OK | win::MB_ICONEXCLAMATION);
    win::SetFocus(dlg.Item(102));
    return false;
  };
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (id == 102 && code == win::EN_KILLFOCUS) {
      const bool empty = xb::ALLTRIM(dlg.Text(102)).empty();
      dlg.Enable(103, !empty);
      dlg.Enable(108, !empty);
      // OK checks the expression itself; one message is enough.
      if (win::GetFocus() != dlg.Item(1)) checkGroup(dlg);
      return true;
    }
    if (code != 0) return false;
    if (id == 107) {
      win::ChooseFontData cf;
      cf.owner = dlg.hWnd;
      cf.font.lfFaceName = font.cFace;
      cf.font.lfHeight = -std::abs(font.nHeight);
      if (win::ChooseFont(cf))
        font = TRFont{cf.font.lfFaceName, std::max(1, cf.pointSize / 10), cf.font.lfWeight >= 700, cf.font.lfItalic != 0};
      return true;
    }
    if (id != 1) return false;
    // Enter in the expression presses OK without the field losing the focus first.
    if (!checkGroup(dlg)) return true;
    title = xb::ALLTRIM(dlg.Text(101));
    group = xb::ALLTRIM(dlg.Text(102));
    eject = dlg.Checked(103);
    summary = dlg.Checked(108);
    cells = dlg.Checked(109);
    dest = dlg.Checked(104) ? 1 : dlg.Checked(105) ? 2 : dlg.Checked(106) ? 3 : 0;
    dlg.End(1);
    return true;
  };
  if (d->Run() != 1 || dest == 0) {
    oArea.GoTo(recno);
    return;
  }
  std::string file;
  if (dest == 3) {
    file = CGETFILE(SETLANG("텍스트", "Text") + " (*.txt) |*.txt |" + SETLANG("모든 파일", "Any file") + " (*.*) |*.* |",
                    SETLANG("파일 선택", "Select text file"), kv::common::NOW_DRIVE, true, "");
    if (file.empty() || file.find_first_of("*?") != std::string::npos) {
      win::MessageBeep(0);
      oArea.GoTo(recno);
      return;
    }
  }
  TTableReport r{oArea, aColumns, title, group, eject, summary, cells, font};
  RUNTABLEREPORT(r, dest, file);
  oArea.GoTo(recno);
}

PReport RUNTABLEREPORT(const TTableReport& o, int nDest, const std::string& cFile, PPrinter oDevice) {
  TReportArgs a;
  const std::string date = xb::DTOC(xb::DATE()), time = TIMETEXT();
  a.aTitle = {[t = o.cTitle] { return t; }};
  a.aHead = {[date] { return "Date: " + date; }, [time] { return "Time: " + time + "  "; }};
  a.cHeadAlign = "RIGHT";
  a.cFootAlign = "CENTER";
  a.aFont = {o.oFont};
  a.cName = o.cTitle;
  if (nDest == 3) a.cFile = cFile;
  else a.oDevice = oDevice ? oDevice : PRINTBEGIN(o.cTitle, false, nDest == 1);
  PReport r = TReport::New(a);
  TReport* rp = r.get();
  r->oFooter.aLine = {PAGEFOOTER(*r)};
  xb::TWorkArea& area = o.oArea;
  // The width of "B" in the report's font, in screen pixels: the grid's pixel widths become characters.
  const int bWidth = std::max(1, std::abs(o.oFont.nHeight) * 96 / 72 * 2 / 3);
  for (const TGridColumn& g : o.aColumns) {
    auto c = std::make_shared<TRColumn>();
    c->aTitle = {GENHEAD(g.cHeading)};
    c->aData = {GENDATA(area, g.nField)};
    c->nSize = std::max(1, static_cast<int>(std::lround(static_cast<double>(g.nPixelWidth) / bWidth)));
    const bool numeric = area.FieldInfoAt(g.nField).type == 'N';
    c->lTotal = numeric;
    c->nPad = numeric ? 2 : 1;
    r->AddColumn(c);
  }
  if (!o.cGroup.empty()) {
    auto g = std::make_shared<TRGroup>();
    auto expr = std::make_shared<xb::TExpr>(xb::CompileExpr(o.cGroup, &xb::WorkAreas()));
    g->bGroup = [expr] { return expr->Eval(); };
    g->bFooter = [](const TRGroup& grp) {
      return "Total " + xb::ALLTRIM(TRColumn::Text(grp.oValue)) + " (" + std::to_string(grp.nCounter) + ")";
    };
    g->lEject = o.lEject;
    r->AddGroup(g);
    r->bStartGroup = [rp](TRGroup&) { rp->NewLine(); };
  }
  r->lSummary = o.lSummary;
  if (o.lCells) r->CellView();
  area.GoTop();
  r->Activate();
  return r;
}

}  // namespace kv::results
