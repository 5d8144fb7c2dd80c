// The frequency list on the printer.
#include "results/freq_print.h"

#include <algorithm>

#include "common/globals.h"
#include "common/lang.h"
#include "data/ops/field_stats.h"
#include "platform/sys/cp949.h"

namespace kv::results {

using kv::common::SETLANG;

int FREQPRINT(const std::vector<std::string>& aLines, const std::string& cTitle, const std::string& cField,
              const std::string& cDate, const std::string& cTime, PPrinter oDevice) {
  // Without a given job one is begun here, titled in the current language, and it is ended before
  // returning.
  PPrinter p = oDevice ? oDevice : PRINTBEGIN(SETLANG("빈도분석", "Frequency Analysis"));
  // Kept at least 1 so the point-based size below never collapses to zero; -12 * dpi / 72 asks for
  // a 12-point character height.
  const int dpi = std::max(1, p->nLogPixelY());
  // The list's columns line up only in a fixed-pitch face, as in the dialog's list.
  const gdi::HFONT font =
      kv::common::NOW_LANG == kv::common::kLangEnglish
          ? gdi::CreateFont(-12 * dpi / 72, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 49, "Courier New")
          : gdi::CreateFont(-12 * dpi / 72, 0, 0, 0, 400, false, false, false, 129, 3, 2, 1, 50, kv::sys::KO("굴림체"));
  // One row is a sixty-sixth of the page height, e.g. 6600 device rows give 100; at least 1 on
  // tiny resolutions.
  const int h = std::max(1, p->nVertRes() / 66);
  const auto pages = kv::data::ops::FREQPAGES(aLines, cTitle, cField, cDate, cTime);
  for (const auto& page : pages) {
    p->StartPage();
    // Line i lands on row i + 1, so the top row stays blank.
    for (std::size_t i = 0; i < page.size(); ++i) p->Say(static_cast<int>(i + 1) * h, 0, page[i], font);
    p->EndPage();
  }
  gdi::DeleteObject(font);
  // A caller's job stays open for its further pages.
  if (!oDevice) PRINTEND();
  return static_cast<int>(pages.size());
}

}  // namespace kv::results
