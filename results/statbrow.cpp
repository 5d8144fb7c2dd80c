// The field statistics dialog (see statbrow.h).
#include "results/statbrow.h"

#include <algorithm>

#include "controls/grid/browse.h"
#include "data/query.h"
#include "platform/sys/cp949.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/kept_digits.h"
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
using kv::common::SETLANG;
using kv::xbase::Value;

// Nine headings, matching the nine texts of STATROW and the nine column sizes the list is given
// below; the ninth is empty, a filler column only one pixel wide.
std::vector<std::string> STATHEADINGS() {
  return {SETLANG("번호", "N."),       SETLANG("변수", "Name"),    SETLANG("자료수", "Number"),
          SETLANG("최소값", "Minimum"), SETLANG("최대값", "Maximum"), SETLANG("합  계", "Sum"),
          SETLANG("평  균", "Average"), SETLANG("표준편차", "S.D."),  ""};
}

std::vector<std::string> STATROW(int nRow, const TFieldStat& s) {
  // Each value is formatted with the field's decimals by SUMMARYNUMBER and then right-aligned in
  // 16 characters. For example, a 5-character "12.50" gets 11 leading blanks. A text of 16
  // characters or more is left as it is.
  auto value = [&s](double x) {
    const std::string t = kv::data::SUMMARYNUMBER(x, s.nDec);
    return t.size() < 16 ? std::string(16 - t.size(), ' ') + t : t;
  };
  // The count is turned into a number with no decimals so that the "999,999,999" picture can group
  // its thousands.
  return {std::to_string(nRow), s.cName, kv::xbase::TRANSFORM(Value::Num(s.nCount, 0), "999,999,999"),
          value(s.nMin), value(s.nMax), value(s.nSum), value(s.nAvg), value(s.nSD), ""};
}

std::shared_ptr<TReport> STATPRINT(const std::vector<TFieldStat>& aStats, const std::string& cTitle,
                                   PPrinter oDevice) {
  TReportArgs a;
  a.aTitle = {[cTitle] { return cTitle; }};
  a.aFont = {TRFont{"ARIAL", 10}};
  a.aPen = {0.5};
  a.cName = cTitle;
  // Without a given device the report opens its own print job, and the third argument asks for the
  // preview.
  a.oDevice = oDevice ? oDevice : PRINTBEGIN(cTitle, false, true);
  a.oDevice->lMeta = true;
  PReport r = TReport::New(a);
  // The cursor is shared through a pointer, so every column block, bWhile and bSkip read and move
  // the same index. The stat block holds its own copy of aStats, so the returned report does not
  // depend on the caller's vector.
  auto at = std::make_shared<std::size_t>(0);
  const auto stat = [aStats, at]() -> const TFieldStat& { return aStats[*at]; };
  // A figure as its field's decimals (two at least) show it, with no digit the double does not keep.
  const auto figure = [](double x, int nDec) { return Value::Char(kv::xbase::KEPTDIGITS(x, std::max(2, nDec))); };
  const struct {
    std::string cHeading;
    int nSize;
    std::function<Value()> bData;
  } columns[] = {
      {SETLANG("번호", "N. "), 3, [at] { return Value::Int(static_cast<std::int64_t>(*at) + 1); }},
      {SETLANG("변수", "Variable"), 15, [stat] { return Value::Char(stat().cName); }},
      {SETLANG("자료수", "Number"), 6, [stat] { return Value::Num(stat().nCount, 0); }},
      {SETLANG("최소값", "Minimum"), 6, [stat, figure] { return figure(stat().nMin, stat().nDec); }},
      {SETLANG("최대값", "Maximum"), 8, [stat, figure] { return figure(stat().nMax, stat().nDec); }},
      {SETLANG("합  계", "Total"), 9, [stat, figure] { return figure(stat().nSum, stat().nDec); }},
      {SETLANG("평  균", "Mean"), 9, [stat, figure] { return figure(stat().nAvg, stat().nDec); }},
      {SETLANG("표준편차", "S.D."), 9, [stat, figure] { return figure(stat().nSD, stat().nDec); }},
  };
  // The fitting pass moves the shared cursor over every entry and sets it back to 0 before the
  // next column. The report therefore still starts at the first entry.
  for (const auto& c : columns) {
    auto col = std::make_shared<TRColumn>();
    col->aTitle = {GENHEAD(c.cHeading)};
    col->aData = {c.bData};
    col->nSize = c.nSize;
    // As wide as the widest figure it prints: a figure wider than its column was drawn over its neighbours.
    for (*at = 0; *at < aStats.size(); ++*at) col->aFit.push_back(TRColumn::Text(c.bData()));
    *at = 0;
    // Padding is chosen by size: the 15-wide Variable column is the only one padded by 1.
    col->nPad = c.nSize == 15 ? 1 : 2;
    r->AddColumn(col);
  }
  r->CellView();
  // The loop stops once the cursor reaches the count, so an empty list prints no rows.
  r->bWhile = [at, n = aStats.size()] { return *at < n; };
  // The cursor only moves forward: a negative step counts as 0, and the step always reports
  // success.
  r->bSkip = [at](int n) {
    *at += static_cast<std::size_t>(std::max(0, n));
    return true;
  };
  r->Activate();
  return r;
}

void STATBROW(const std::vector<TFieldStat>& aStats, const std::string& cTitle) {
  // English: Arial of character height 10 pixels (a font made, not KV_FONT's size, which would read -10 as
  // a 7-pixel cell). The list takes a smaller copy only where its columns can not fit otherwise.
  std::shared_ptr<cls::TFont> oFont;
  // The English font is made directly at height -10. The Korean one comes from KV_FONT at size 12.
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) {
    cls::TFont::Args fa;
    fa.cFaceName = "Arial";
    fa.nHeight = -10;
    oFont = cls::TFont::New(fa);
  } else {
    oFont = cls::KV_FONT(12, kv::sys::KO("굴림"));
  }
  auto d = TResDialog::Make("STATRESULT");
  d->oFont = oFont;
  d->lCentered = true;
  // Text 0 is the dialog's caption. In English, the Print (210) and Exit (240) buttons get English
  // labels.
  d->aTexts = {{0, cTitle}};
  if (kv::common::NOW_LANG == kv::common::kLangEnglish) d->aTexts.insert(d->aTexts.end(), {{210, "&Print"}, {240, "E&xit"}});
  std::shared_ptr<kv::controls::TWBrowse> list;
  std::shared_ptr<cls::TFont> fitted;
  // The fill and command blocks capture the locals by reference. Run returns only after the dialog
  // has ended, while those locals still exist.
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
    // The list's current row nAt is 1-based. Before the list is assigned, or outside 1 to the
    // count, the row is nine empty texts.
    a.bLine = [&aStats, &list]() -> std::vector<std::string> {
      const long long at = list ? list->nAt : 0;
      if (at < 1 || at > static_cast<long long>(aStats.size())) return std::vector<std::string>(9);
      return STATROW(static_cast<int>(at), aStats[static_cast<std::size_t>(at - 1)]);
    };
    list = kv::controls::TWBrowse::New(a);
    list->nId = 108;
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < aStats.size(); ++i) rows.push_back(STATROW(static_cast<int>(i + 1), aStats[i]));
    // Wider columns widen the dialog (as far as the screen allows, the list's font smaller beyond), so that
    // every column stays in sight.
    fitted = list->FitColumnsInSight(rows, dlg.hWnd, {210, 240});
    // The rows built above serve only to fit the columns; SetArray gives the list the entry count
    // it browses by.
    list->SetArray(static_cast<long long>(aStats.size()));
  };
  d->bCommand = [&](TResDialog& dlg, int id, int code) {
    // Only notifications with code 0 are handled. Exit ends with 2. Print on an empty list beeps
    // and shows the one-second notice instead of printing.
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
    STATPRINT(aStats, cTitle);
    return true;
  };
  d->Run();
  // The smaller font exists only when the columns needed it. It is ended after the dialog, like
  // the dialog's own font.
  if (fitted) fitted->End();
  oFont->End();
}

}  // namespace kv::results
