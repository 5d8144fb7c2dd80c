// The Print buttons' dialogs (see print_dialogs.h).
#include "results/print_dialogs.h"

#include <fstream>

#include "common/globals.h"
#include "common/lang.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/sys/user_file.h"
#include "platform/win/dlg.h"
#include "platform/gdi/drawhelpers.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/strings.h"
#include "results/kvprint.h"
#include "results/report.h"
#include "results/result_log.h"
#include "results/result_print.h"
#include "results/txt2txt.h"

namespace kv::results {

namespace win = kv::win;
using kv::common::SETLANG;

namespace {

// Asks for the text file to print into: "" when the user gave none, a wild card, or refused to overwrite.
std::string AskTextFile(const std::string& cFolder) {
  const std::string file =
      CGETFILE("Text File (*.txt) |*.txt|" + SETLANG("모든 파일", "Any file") + " (*.*) |*.*",
               SETLANG("파일 선택", "Select text file"), cFolder, true, "");
  // A name holding "*" or "?" is a pattern rather than one file, so it is refused with a beep, the
  // same as no name at all.
  if (file.empty() || file.find_first_of("*?") != std::string::npos) {
    win::MessageBeep(0);
    return "";
  }
  // An existing file needs a Yes before it is replaced; MB_DEFBUTTON2 makes No the default, so
  // pressing Enter keeps the old file.
  if (kv::sys::FileExists(kv::sys::NativeName(file))) {
    const int a = win::MessageBox(win::HWND{},
                                  file + SETLANG(" 이미 존재합니다.", " already exists!") + "\r\n" +
                                      SETLANG("겹쳐 쓰시겠습니까?", "Overwrite?"),
                                  SETLANG("파일 저장", "Output File Exists"), win::MB_YESNO | win::MB_DEFBUTTON2 | win::MB_ICONQUESTION);
    if (a != win::IDYES) return "";
  }
  return file;
}

// The dialog's destination (1 preview, 2 printer, 3 text file) and the all-results box; 0 when cancelled.
int AskDestination(const std::string& cDialog, bool* pAll) {
  // Item 0 is the dialog's caption. Only the English setting relabels the controls; any other
  // language keeps the resource's own labels.
  auto d = TResDialog::Make(cDialog);
  d->aTexts = {{0, SETLANG("출력", "Print")}};
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) {
    d->aTexts.insert(d->aTexts.end(), {{101, "Pre&view"}, {102, "&Printer"}, {103, "&Text file"}, {104, "&All results"},
                                       {1, "OK"}, {2, "Cancel"}});
  }
  int dest = 0;
  // Preview starts checked, so OK with no other choice made answers kToPreview.
  d->bFill = [](TResDialog& dlg) { dlg.Check(101, true); };
  // Only OK's click (id 1, notification 0) is handled here; returning false leaves every other
  // command to the dialog's default handling. A checked Text file outranks Printer, and Printer
  // outranks Preview.
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (id != 1 || code != 0) return false;
    dest = dlg.Checked(103) ? kToTextFile : dlg.Checked(102) ? kToPrinter : kToPreview;
    if (pAll) *pAll = dlg.Checked(104);
    dlg.End(1);
    return true;
  };
  // Run answers 1 only through End(1) in the OK handler above; Cancel or closing the window yields
  // another value and so 0.
  return d->Run() == 1 ? dest : 0;
}

// An empty reason shows nothing, so callers can pass PR_REPORT's answer straight through when it
// succeeded.
void Tell(const std::string& cWhy) {
  if (!cWhy.empty())
    win::MessageBox(win::HWND{}, cWhy, SETLANG("출력", "Print"), win::MB_OK | win::MB_ICONEXCLAMATION);
}

}  // namespace

void PRINTOUT(const TPrintJob& oJob) {
  // The Report viewer's job: its own dialog adds the all-results box; every other source takes the
  // result-window path below.
  if (oJob.cSource == "log") {
    bool all = false;
    const int dest = AskDestination("DLG_PRINTOUT_2", &all);
    if (dest == 0) return;
    std::vector<std::string> lines;
    // With the box checked, every logged result is printed in READLOG's order. Only a text file
    // gets a "TITLE : " line and a blank line before each one.
    if (all) {
      for (const TLogEntry& e : READLOG()) {
        if (dest == kToTextFile) {
          lines.push_back("TITLE : " + e.cTitle);
          lines.push_back("");
        }
        for (const std::string& l : TEXTLINES(e.cText)) lines.push_back(l);
      }
    } else {
      lines = oJob.aLines;
    }
    if (dest != kToTextFile) {
      // The second argument picks preview (true) or printer (false).
      PR_VIEW(lines, dest == kToPreview);
      return;
    }
    const std::string file = AskTextFile(kv::common::NOW_DRIVE);
    if (file.empty()) return;
    std::string text;
    // Every line, the last one included, ends in CR LF.
    for (const std::string& l : lines) text += l + "\r\n";
    // A non-zero answer from WriteUserFile means the text was not written; the user is told the
    // file's name.
    if (kv::sys::WriteUserFile(kv::sys::NativeName(file), text) != 0)
      Tell(SETLANG("파일을 쓸 수 없습니다: ", "The file cannot be written: ") + file);
    return;
  }
  // DLG_PRINTOUT has no all-results box, so no flag is read.
  const int dest = AskDestination("DLG_PRINTOUT", nullptr);
  if (dest == 0) return;
  std::string file;
  if (dest == kToTextFile) {
    file = AskTextFile(kv::common::NOW_DRIVE);
    if (file.empty()) return;
  }
  // A printer's faults were told by the printer object; a text file's are told here.
  const std::string why = PR_REPORT(oJob.aLines, dest, file);
  if (dest == kToTextFile) Tell(why);
}

}  // namespace kv::results

namespace kv::results {

namespace {

// Adapts the window printer's calls to a printer job created in the constructor, named "KvPrint"
// when the window gives no name.
class TJobWindowPrinter : public kv::classes::TWindowPrinter {
 public:
  explicit TJobWindowPrinter(const std::string& cJob) : oPrn_(PRINTBEGIN(cJob.empty() ? "KvPrint" : cJob)) {}
  void StartPage() override { oPrn_->StartPage(); }
  void SayBitmap(int nRow, int nCol, int nScale, kv::gdi::HBITMAP hBitmap) override {
    const kv::gdi::SIZE sz = kv::gdi::GetBitmapSize(hBitmap);
    // A scale below 1 counts as 1. The bitmap is stretched to its own size times the scale: a 100
    // x 40 bitmap at scale 2 fills 200 x 80 pixels.
    oPrn_->SayBitmap(nRow, nCol, hBitmap, sz.cx * std::max(1, nScale), sz.cy * std::max(1, nScale));
  }
  void EndPage() override { oPrn_->EndPage(); }
  void End() override { oPrn_->End(); }

 private:
  PPrinter oPrn_;
};

}  // namespace

std::unique_ptr<kv::classes::TWindowPrinter> NEWWINDOWPRINTER(const std::string& cJob) {
  return std::make_unique<TJobWindowPrinter>(cJob);
}

namespace {

// A column report of rows of texts: one column per heading, nSizes[c] characters wide.
struct TRows {
  // The rows to print, one vector of cell texts per row.
  std::vector<std::vector<std::string>> aLines;
  // The current row's index, shared by every column's data reader and by the report's loop
  // callbacks.
  std::size_t nAt = 0;
};

PReport RowsReport(TReportArgs a, const std::vector<std::string>& aHeadings, const std::vector<int>& aSizes,
                   const std::vector<bool>& aRight, std::vector<std::vector<std::string>> aLines) {
  // Held by shared pointer because the report's callbacks capture it and outlive this function.
  auto rows = std::make_shared<TRows>();
  rows->aLines = std::move(aLines);
  PReport r = TReport::New(a);
  r->oFooter.aLine = {PAGEFOOTER(*r, "Page: ")};
  for (std::size_t c = 0; c < aHeadings.size(); ++c) {
    auto col = std::make_shared<TRColumn>();
    col->aTitle = {GENHEAD(aHeadings[c])};
    // Column c reads cell c of the current row; a row with fewer cells gives empty text.
    col->aData = {[rows, c] {
      const auto& line = rows->aLines[rows->nAt];
      return kv::xbase::Value::Char(c < line.size() ? line[c] : std::string());
    }};
    // A width is at least 1; a column past the end of aSizes is 10 wide.
    col->nSize = std::max(1, c < aSizes.size() ? aSizes[c] : 10);
    // Columns flagged in aRight get pad 2; all others get 1, including columns past the end of
    // aRight.
    col->nPad = c < aRight.size() && aRight[c] ? 2 : 1;
    r->AddColumn(col);
  }
  // The report runs while nAt points at a row. bSkip moves forward by n, and a negative n counts
  // as 0, so the cursor never moves back.
  r->bWhile = [rows] { return rows->nAt < rows->aLines.size(); };
  r->bSkip = [rows](int n) {
    rows->nAt += static_cast<std::size_t>(std::max(0, n));
    return true;
  };
  // Activated only after the footer, columns and loop callbacks are all in place.
  r->Activate();
  return r;
}

}  // namespace

PReport GRIDREPORT(const kv::controls::TBrowseReport& o, PPrinter oDevice) {
  TReportArgs a;
  a.aTitle = {[t = o.cTitle] { return t; }};
  a.aHead = {[h = o.cHeader] { return h; }};
  a.aFont = {TRFont{"Arial", 10}};
  a.cName = o.cTitle;
  // Without a device, a new job is named after the title, shows no setup dialog, and previews as
  // the grid asks. A device that is given gets its preview flag set from the grid.
  a.oDevice = oDevice ? oDevice : PRINTBEGIN(o.cTitle, false, o.lPreview);
  if (oDevice) a.oDevice->lMeta = o.lPreview;
  std::vector<int> sizes;
  // Each column is as wide as the longest of its heading and its TRIM-ed cells. Heading "Name"
  // with cells "Kim" and "Park" gives 4.
  for (std::size_t c = 0; c < o.aHeadings.size(); ++c) {
    std::size_t w = o.aHeadings[c].size();
    for (const auto& line : o.aLines)
      if (c < line.size()) w = std::max(w, kv::xbase::TRIM(line[c]).size());
    sizes.push_back(static_cast<int>(w));
  }
  std::vector<std::vector<std::string>> lines = o.aLines;
  for (auto& line : lines)
    for (std::string& t : line) t = kv::xbase::ALLTRIM(t);
  return RowsReport(a, o.aHeadings, sizes, o.aRight, std::move(lines));
}

PReport PRINTRECORD(const std::vector<std::string>& aHeadings, const std::vector<kv::xbase::Value>& aValues,
                    const std::string& cTable, long long nRec, PPrinter oDevice) {
  // For table CUST, record 12: "*** Record Printing: CUST  No.: 12 ***".
  const std::string title = "*** Record Printing: " + cTable + "  No.: " + std::to_string(nRec) + " ***";
  TReportArgs a;
  a.aTitle = {[title] { return title; }};
  a.aFont = {TRFont{"ARIAL", 10}};
  a.cName = title;
  // The record always goes to the preview: a new job is made with lPreview true, or a given device
  // is switched to metafiles.
  a.oDevice = oDevice ? oDevice : PRINTBEGIN(title, false, true);
  if (oDevice) a.oDevice->lMeta = true;
  std::vector<std::vector<std::string>> lines;
  for (std::size_t i = 0; i < aHeadings.size(); ++i) {
    // Headings beyond the last value get empty data.
    std::string value = i < aValues.size() ? kv::xbase::ALLTRIM(TRColumn::Text(aValues[i])) : std::string();
    // Cut to 60 bytes without splitting a double-byte letter.
    if (value.size() > 60) value = value.substr(0, kv::gdi::KV_HANCHK(value, 60) == 1 ? 59 : 60);
    lines.push_back({kv::xbase::ALLTRIM(aHeadings[i]), value});
  }
  // Field names go in a 10-wide column and data in a 60-wide one, neither right-aligned.
  return RowsReport(a, {SETLANG("필드명", "Field Name"), SETLANG("자료", "Data")}, {10, 60}, {false, false},
                    std::move(lines));
}

namespace {
class TKvMultiGetPrinter : public kv::classes::TMultiGetPrinter {
 public:
  // Each call below is passed straight on to the page-layout object made here.
  TKvMultiGetPrinter() : p_(TKvPrint::CmNew(true, 10)) {}
  void StartPage() override { p_->StartPage(); }
  void Say(int nRow, int nCol, const std::string& cText) override { p_->Say(nRow, nCol, cText); }
  void EndPage() override { p_->EndPage(); }
  void End() override { p_->End(); }

 private:
  std::unique_ptr<TKvPrint> p_;
};
}  // namespace

std::unique_ptr<kv::classes::TMultiGetPrinter> NEWMULTIGETPRINTER() { return std::make_unique<TKvMultiGetPrinter>(); }

}  // namespace kv::results
