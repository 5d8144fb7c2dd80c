// The Print buttons' dialogs (see print_dialogs.h).
#include "results/print_dialogs.h"

#include <fstream>

#include "common/globals.h"
#include "common/lang.h"
#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/win/dlg.h"
#include "platform/win/msgbox.h"
#include "results/kvprint.h"
#include "results/report.h"
#include "results/result_log.h"
#include "results/result_print.h"
#include "results/txt2txt.h"

namespace kv::results {

namespace win = kv::win;
using kv::shell::SETLANG;

namespace {

// Asks for the text file to print into: "" when the user gave none, a wild card, or refused to overwrite.
std::string AskTextFile(const std::string& cFolder) {
  const std::string file =
      CGETFILE("Text File (*.txt) |*.txt|" + SETLANG("모든 파일", "Any file") + " (*.*) |*.*",
               SETLANG("파일 선택", "Select text file"), cFolder, true, "");
  if (file.empty() || file.find_first_of("*?") != std::string::npos) {
    win::MessageBeep(0);
    return "";
  }
  if (kv::sys::FileExists(kv::sys::NativeName(file))) {
    const int a = win::MessageBox(win::HWND{},
                                  file + SETLANG(" 이미 존재합니다.", " already exists!") + "\r\n" +
                                      SETLANG("겹쳐 쓰시겠습니까?", "Overwrite?"),
                                  SETLANG("파일 저장", "Output File Exists"), win::MB_YESNO | win::MB_ICONQUESTION);
    if (a != win::IDYES) return "";
  }
  return file;
}

// The dialog's destination (1 preview, 2 printer, 3 text file) and the all-results box; 0 when cancelled.
int AskDestination(const std::string& cDialog, bool* pAll) {
  auto d = TResDialog::Make(cDialog);
  d->aTexts = {{0, SETLANG("출력", "Print")}};
  if (kv::shell::NOW_LANG == kv::shell::kLangEnglish) {
    d->aTexts.insert(d->aTexts.end(), {{101, "Pre&view"}, {102, "&Printer"}, {103, "&Text file"}, {104, "&All results"},
                                       {1, "OK"}, {2, "Cancel"}});
  }
  int dest = 0;
  d->bFill = [](TResDialog& dlg) { dlg.Check(101, true); };
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (id != 1 || code != 0) return false;
    dest = dlg.Checked(103) ? kToTextFile : dlg.Checked(102) ? kToPrinter : kToPreview;
    if (pAll) *pAll = dlg.Checked(104);
    dlg.End(1);
    return true;
  };
  return d->Run() == 1 ? dest : 0;
}

void Tell(const std::string& cWhy) {
  if (!cWhy.empty())
    win::MessageBox(win::HWND{}, cWhy, SETLANG("출력", "Print"), win::MB_OK | win::MB_ICONEXCLAMATION);
}

}  // namespace

void PRINTOUT(const TPrintJob& oJob) {
  if (oJob.cSource == "log") {
    bool all = false;
    const int dest = AskDestination("DLG_PRINTOUT_2", &all);
    if (dest == 0) return;
    std::vector<std::string> lines;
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
      PR_VIEW(lines, dest == kToPreview);
      return;
    }
    const std::string file = AskTextFile(kv::shell::NOW_DRIVE);
    if (file.empty()) return;
    std::ofstream out(kv::sys::NativeName(file), std::ios::binary | std::ios::trunc);
    for (const std::string& l : lines) out << l << "\r\n";
    out.flush();
    if (!out) Tell(SETLANG("파일을 쓸 수 없습니다: ", "The file cannot be written: ") + file);
    return;
  }
  const int dest = AskDestination("DLG_PRINTOUT", nullptr);
  if (dest == 0) return;
  std::string file;
  if (dest == kToTextFile) {
    file = AskTextFile(kv::shell::NOW_DRIVE);
    if (file.empty()) return;
  }
  // A printer's faults were told by the printer object; a text file's are told here.
  const std::string why = PR_REPORT(oJob.aLines, dest, file);
  if (dest == kToTextFile) Tell(why);
}

}  // namespace kv::results

namespace kv::results {

namespace {

class TJobWindowPrinter : public kv::classes::TWindowPrinter {
 public:
  explicit TJobWindowPrinter(const std::string& cJob) : oPrn_(PRINTBEGIN(cJob.empty() ? "KvPrint" : cJob)) {}
  void StartPage() override { oPrn_->StartPage(); }
  void SayBitmap(int nRow, int nCol, int nScale, kv::gdi::HBITMAP hBitmap) override {
    const kv::gdi::SIZE sz = kv::gdi::GetBitmapSize(hBitmap);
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

}  // namespace kv::results
