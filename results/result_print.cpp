// Printing a result page (see result_print.h).
#include "results/result_print.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "common/globals.h"
#include "common/lang.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/strings.h"
#include "results/report.h"

namespace kv::results {

namespace xb = kv::xbase;
using kv::common::SETLANG;

// Reads the local clock through localtime_r, so there is no shared static buffer. The 16-byte
// buffer holds the eight characters of "hh:mm:ss" and the terminator.
std::string TIMETEXT() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// The column's data, bWhile and bSkip lambdas hold references to aLines and to the local index at.
// They are valid only while this call runs, so the report must be built and finished within
// Activate below.
std::string PR_REPORT(const std::vector<std::string>& aLines, int nDest, const std::string& cFile, PPrinter oDevice) {
  const std::string title = SETLANG("통계 결과", "Statistical Result");
  TReportArgs a;
  const bool korean = kv::common::NOW_LANG != kv::common::kLangEnglish;
  const std::string date = xb::DTOC(xb::DATE()), time = TIMETEXT();
  a.aTitle = {[title] { return title; }};
  // The preview always gets English wording with a wider gap before the time; the printer and the
  // text file get the current language.
  if (nDest == kToPreview) {
    a.aHead = {[date] { return "Date: " + date; }, [time] { return "Time:   " + time; }};
  } else {
    a.aHead = {[date] { return SETLANG("날짜: ", "Date: ") + date; },
               [time] { return SETLANG("시간: ", "Time: ") + "  " + time; }};
  }
  a.aFont = {TRFont{kv::sys::KO("굴림체"), 10}};
  a.cHeadAlign = "RIGHT";
  a.cTitleAlign = "CENTER";
  a.cFootAlign = "CENTER";
  // In Korean the name is the bare title. In English it is "Report of Statistical Result". Any
  // language other than English counts as Korean here.
  a.cName = (korean ? "" : "Report of ") + title;
  if (nDest == kToTextFile) {
    a.cFile = cFile;
  } else {
    // A device passed in is reused as it is. Otherwise a new job is begun under the title, with
    // its last argument telling it whether this is a preview.
    a.oDevice = oDevice ? oDevice : PRINTBEGIN(title, false, nDest == kToPreview);
  }
  PReport r = TReport::New(a);
  r->oFooter.aLine = {PAGEFOOTER(*r, korean ? "" : "Page: ")};
  // One column: the page's first line is its title, the lines after it its data.
  auto c = std::make_shared<TRColumn>();
  // With no lines the heading is empty, bWhile is false from the start and no data row prints.
  const std::string heading = aLines.empty() ? std::string() : xb::ALLTRIM(aLines[0]);
  c->aTitle = {[heading] { return heading; }};
  std::size_t at = 1;
  c->aData = {[&aLines, &at] { return xb::Value::Char(at < aLines.size() ? aLines[at] : std::string()); }};
  int width = 1;
  // The width is the longest trimmed data line, never less than 1, and the title line is not
  // counted. Lines "Head", "ab", "abcd" give a width of 4.
  for (std::size_t i = 1; i < aLines.size(); ++i) width = std::max(width, static_cast<int>(xb::TRIM(aLines[i]).size()));
  c->nSize = width;
  r->AddColumn(c);
  r->bWhile = [&aLines, &at] { return at < aLines.size(); };
  // A negative skip moves nothing. The skip always reports success; the end is found only by
  // bWhile.
  r->bSkip = [&at](int n) {
    at += static_cast<std::size_t>(std::max(0, n));
    return true;
  };
  r->Activate();
  // A failed device wins over any report error. Next, a report that was never created gives its
  // own error or a stock text. Otherwise cError is returned, and it is empty when the report
  // printed.
  if (a.oDevice && a.oDevice->lFailed) return SETLANG("출력하지 못했습니다.", "The report was not printed.");
  if (!r->lCreated) return r->cError.empty() ? SETLANG("출력할 수 없습니다.", "The report could not be printed.") : r->cError;
  return r->cError;
}

}  // namespace kv::results
