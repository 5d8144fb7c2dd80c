// Printing in korvex (see print_actions.h).
#include "shell/print_actions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/dbfopen.h"
#include "data/dbwindow.h"
#include "data/memo_editor.h"
#include "data/structure_editor.h"
#include "data/window_fields.h"
#include "platform/sys/cp949.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/dbf_workarea.h"
#include "results/freq_print.h"
#include "results/kvprint.h"
#include "results/preview.h"
#include "results/print_dialogs.h"
#include "results/printer.h"
#include "results/result_window.h"
#include "results/structure_print.h"
#include "results/table_print.h"
#include "results/winexec.h"
#include "common/globals.h"
#include "shell/menu_actions.h"
#include "source/classes/mget.h"
#include "source/classes/window.h"

namespace kv::shell {

using kv::common::NOW_DRIVE;

namespace xb = kv::xbase;

namespace {

// The work area of a database window, selected; nothing when its table is gone.
xb::TWorkArea* AreaOf(kv::data::TDBFOpen& o) {
  if (!xb::WorkAreas().Select(o.cAlias)) return nullptr;
  return xb::WorkAreas().Current();
}

// The report button and Data > Report: the grid's columns as they were laid out, one per field.
void DbReport(kv::data::TDBFOpen& o) {
  xb::TWorkArea* area = AreaOf(o);
  if (!area) return;
  std::vector<kv::results::TGridColumn> cols;
  for (int f = 1; f <= area->FieldCount(); ++f) {
    kv::results::TGridColumn c;
    c.nField = f;
    const std::size_t i = static_cast<std::size_t>(f - 1);
    c.cHeading = i < o.aHeader.size() ? o.aHeader[i].first : area->FieldName(f);
    c.nPixelWidth = i < o.aHeader.size() ? o.aHeader[i].second : 80;
    cols.push_back(c);
  }
  const std::string name = o.cDBFName.substr(o.cDBFName.find_last_of("/\\") + 1);
  kv::results::DBREPORT(*area, cols, name);
  o.Refresh();
}

// The memo editor's Print: the memo's lines on pages of the page-layout class (10-point cells), previewed.
void MemoPrint(const std::vector<std::string>& aLines) {
  std::unique_ptr<kv::results::TKvPrint> p = kv::results::TKvPrint::CmNew(true, 10);
  const int perPage = std::max(1, p->nGetHowY() - 6);
  int onPage = 0;
  for (const std::string& line : aLines) {
    if (onPage == 0) p->StartPage();
    p->Say(onPage + 3, 6, line);
    if (++onPage == perPage) {
      p->EndPage();
      onPage = 0;
    }
  }
  if (onPage > 0 || aLines.empty()) {
    if (aLines.empty()) p->StartPage();
    p->EndPage();
  }
  p->End();
}

}  // namespace

void WIREPRINTACTIONS() {
  kv::results::SETPRINTSEAM(kv::results::PRINTOUT);
  kv::results::SETPREVIEWER(kv::results::KVPREVIEW);
  kv::classes::SetWindowPrinter(kv::results::NEWWINDOWPRINTER);
  kv::data::SETMEMOPRINTER(MemoPrint);
  kv::data::SETDBREPORTER(DbReport);
  kv::data::SETFREQPRINTER([](const std::vector<std::string>& aLines, const std::string& cTitle, const std::string& cField,
                              const std::string& cDate, const std::string& cTime) {
    kv::results::FREQPRINT(aLines, cTitle, cField, cDate, cTime);
  });
  kv::data::SETSTRUPRINTER([](const std::string& cTitle, const std::vector<xb::TFieldSpec>& aStruct) {
    kv::results::STRUREPORT(cTitle, aStruct);
  });
  kv::data::SETRECORDPRINTER([](const std::vector<std::string>& aHeadings, const std::vector<xb::Value>& aValues,
                                const std::string& cTable, long long nRec) {
    kv::results::PRINTRECORD(aHeadings, aValues, cTable, nRec);
  });
  kv::classes::SetMultiGetPrinter(kv::results::NEWMULTIGETPRINTER);
  kv::controls::SetReportSeam([](const kv::controls::TBrowseReport& r) { kv::results::GRIDREPORT(r); });
  // File > Print and Data > Report on the active database window.
  SETMENUACTION("WBREPORT", [](const TMenuCall& c) {
    if (!c.oSelf) return std::string();
    if (xb::TWorkArea* area = AreaOf(*c.oSelf)) {
      const std::string title = c.oSelf->oDbfWnd ? c.oSelf->oDbfWnd->GetText() : c.oSelf->cDBFName;
      kv::results::WBREPORT(*area, title);
      c.oSelf->Refresh();
    }
    return std::string();
  });
  SETMENUACTION("DBREPORT", [](const TMenuCall& c) {
    if (c.oSelf) DbReport(*c.oSelf);
    return std::string();
  });
  // Tools > Explorer, Wordpad and Calculator (and the tool bar's Editor and Calculator): the desktop's file
  // manager on the data folder, its text editor and its calculator.
  SETMENUACTION("WINEXEC", [](const TMenuCall& c) {
    kv::results::TOOLSEXEC(c.cArg, NOW_DRIVE);
    return std::string();
  });
}

void UNWIREPRINTACTIONS() {
  kv::results::SETPRINTSEAM(nullptr);
  kv::results::SETPREVIEWER(nullptr);
  kv::classes::SetWindowPrinter(nullptr);
  kv::data::SETMEMOPRINTER(nullptr);
  kv::data::SETDBREPORTER(nullptr);
  kv::data::SETSTRUPRINTER(nullptr);
  kv::data::SETFREQPRINTER(nullptr);
  kv::data::SETRECORDPRINTER(nullptr);
  kv::classes::SetMultiGetPrinter(nullptr);
  kv::controls::SetReportSeam(nullptr);
  SETMENUACTION("WBREPORT", nullptr);
  SETMENUACTION("DBREPORT", nullptr);
  SETMENUACTION("WINEXEC", nullptr);
}

}  // namespace kv::shell
