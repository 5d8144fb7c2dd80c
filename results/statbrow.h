// The field statistics dialog of the database window: one row per numeric field with its count, minimum,
// maximum, sum, average and standard deviation, in the modal dialog "STATRESULT" with Print and Exit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "results/report.h"

namespace kv::results {

struct TFieldStat {
  std::string cName;  // CP949
  double nCount = 0, nMin = 0, nMax = 0, nSum = 0, nAvg = 0, nSD = 0;
  int nDec = 0;  // the field's decimals: each figure shows at least these
};

// The dialog titled cTitle (CP949).
void STATBROW(const std::vector<TFieldStat>& aStats, const std::string& cTitle);
// The texts of one row of the list: number, name, the count ("999,999,999") and the five values (as the
// field summary shows them: "9,999,999,999.99", with the field's decimals when it has more and the digits a
// larger figure needs), and the empty last column.
std::vector<std::string> STATROW(int nRow, const TFieldStat& s);
// The list's headings in the current language.
std::vector<std::string> STATHEADINGS();
// The dialog's Print: a fully ruled column report titled cTitle, one line per entry (number, variable, count,
// minimum, maximum, total, mean, S.D.), in the preview. oDevice, when given, is the job.
std::shared_ptr<TReport> STATPRINT(const std::vector<TFieldStat>& aStats, const std::string& cTitle,
                                   PPrinter oDevice = nullptr);

}  // namespace kv::results
