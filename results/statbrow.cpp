// The field statistics dialog (see statbrow.h).
#include "results/statbrow.h"

#include "controls/grid/browse.h"
#include "platform/sys/cp949.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/value.h"
#include "results/res_dialog.h"
#include "results/result_window.h"
#include "common/globals.h"
#include "common/lang.h"
#include "source/classes/font.h"

namespace kv::results {

namespace win = kv::win;
namespace cls = kv::classes;
using kv::shell::SETLANG;
using kv::xbase::Value;

std::vector<std::string> STATHEADINGS() {
  return {SETLANG("번호", "N."),       SETLANG("변수", "Name"),    SETLANG("자료수", "Number"),
          SETLANG("최소값", "Minimum"), SETLANG("최대값", "Maximum"), SETLANG("합  계", "Sum"),
          SETLANG("평  균", "Average"), SETLANG("표준편차", "S.D."),  ""};
}

std::vector<std::string> STATROW(int nRow, const TFieldStat& s) {
  auto value = [](double x) { return kv::xbase::TRANSFORM(Value::Num(x, 2), "9,999,999,999.99"); };
  return {std::to_string(nRow), s.cName, kv::xbase::TRANSFORM(Value::Num(s.nCount, 0), "999,999,999"),
          value(s.nMin), value(s.nMax), value(s.nSum), value(s.nAvg), value(s.nSD), ""};
}

void STATBROW(const std::vector<TFieldStat>& aStats, const std::string& cTitle) {
  auto oFont = kv::shell::NOW_LANG == kv::shell::kLangEnglish ? cls::KV_FONT(-10, "Arial")
                                                              : cls::KV_FONT(12, kv::sys::KO("굴림"));
  auto d = TResDialog::Make("STATRESULT");
  d->oFont = oFont;
  d->lCentered = true;
  d->aTexts = {{0, cTitle}};
  if (kv::shell::NOW_LANG == kv::shell::kLangEnglish) d->aTexts.insert(d->aTexts.end(), {{210, "&Print"}, {240, "E&xit"}});
  std::shared_ptr<kv::controls::TWBrowse> list;
  d->bFill = [&](TResDialog& dlg) {
    const win::RECT r = dlg.TakePlace(108);
    kv::controls::TWBrowse::Args a;
    a.oWnd = dlg.Self();
    a.lPixel = true;
    a.nRow = r.top, a.nCol = r.left, a.nWidth = r.right - r.left, a.nHeight = r.bottom - r.top;
    a.aHeaders = STATHEADINGS();
    a.aColSizes = {55, 80, 80, 100, 100, 100, 100, 100, 1};
    a.oFont = oFont;
    a.nClrFore = 0;
    a.nClrBack = 0xC0C0C0;
    a.cAlias = "ARRAY";
    a.bLine = [&aStats, &list]() -> std::vector<std::string> {
      const long long at = list ? list->nAt : 0;
      if (at < 1 || at > static_cast<long long>(aStats.size())) return std::vector<std::string>(9);
      return STATROW(static_cast<int>(at), aStats[static_cast<std::size_t>(at - 1)]);
    };
    list = kv::controls::TWBrowse::New(a);
    list->nId = 108;
    list->SetArray(static_cast<long long>(aStats.size()));
  };
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    if (code != 0) return false;
    if (id == 240) {
      dlg.End(2);
      return true;
    }
    if (id != 210) return false;
    if (aStats.empty()) {
      win::MessageBeep(0);
      NOTICE(SETLANG("출력 자료가 없습니다.", "Empty file, nothing to print"));
      return true;
    }
    TPrintJob job;
    job.cSource = "statbrow";
    job.cTitle = cTitle;
    for (std::size_t i = 0; i < aStats.size(); ++i) {
      std::string line;
      for (const std::string& c : STATROW(static_cast<int>(i) + 1, aStats[i])) line += c + " ";
      job.aLines.push_back(line);
    }
    PRINTPAGE(job);
    return true;
  };
  d->Run();
  oFont->End();
}

}  // namespace kv::results
