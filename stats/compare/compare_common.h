// What the comparison procedures share: the text helpers of their report lines, the page as a list of
// lines (so a page can be checked whole before it is shown), the data passes over the active work area,
// and the normality check of a sample.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/dbf_workarea.h"

namespace kv::stats::compare {

// The Korean or English member in the current language, as CP949.
std::string L(std::string_view cKorean, std::string_view cEnglish);
// The value part of ALIGN: x rounded to d decimals, right-aligned in w after two blanks.
std::string V(double x, int nDec, int nWidth);
// x rounded to d decimals with exactly d decimals, no blanks ("-0.00" prints as "0.00").
std::string FIX(double x, int nDec);
// The sum of the values, and the sum of their squared deviations from m. Variances are computed from
// deviations about the mean, never as sum x^2 - (sum x)^2 / n: that difference of two huge numbers loses
// every digit of the spread when the values are large (a mean of 1e9 with a spread of a few units).
double SUMOF(const std::vector<double>& a);
double SSDEV(const std::vector<double>& a, double m);
// A whole number as text.
std::string INUM(long long n);
// A typed-in number as the user wrote it: no decimals when whole ("3", "2.5").
std::string NUMTEXT(double x);
// Pads on the right to n bytes; a longer text is kept whole, so no digit is ever cut.
std::string PADTO(std::string_view s, int n);
std::string PADLEFT(std::string_view s, int n);
std::string RULE(int n = 74);
// AMSG_[n] of the current message table.
const std::string& MSG(int n);

// One result page while it is being written.
struct TLines {
  std::vector<std::string> a;
  void Add(std::string s) { a.push_back(std::move(s)); }
  void Blank(int n = 1) { a.insert(a.end(), static_cast<std::size_t>(n), std::string()); }
};
// Writes the lines to the run's page, ends it and hands it to VIEWSTAT.
void SHOWLINES(const TLines& oLines);

// The Shapiro-Wilk test of a sample, computed by the companion program kvmulti through a pair of exchange
// files of the program folder. Nothing when it gives no answer (fewer than 3 values, all equal, kvmulti
// missing), after the alert "Sample is not appropriate."; both exchange files are then erased, while a
// successful run's files stay for the exit sweep.
struct TNormal {
  double nW = 0, nP = 0;
};
std::optional<TNormal> SHAPIRO(const std::vector<double>& aValues);

// ---- data passes over the selected work area (complete cases; the area is restored by the caller) ----
// The temporary index of a pass lies in cFolder ("" the program folder, where TEMPFILE puts it) and is
// erased when the pass ends, whichever way it ends.
// The field's values in record order over the records where it differs from SYS_MIS.
std::vector<double> FIELDVALUES(kv::xbase::TWorkArea& area, const std::string& cField, const std::string& cFolder = "");
// Rows of the fields' values over the records where every field of aAll differs from SYS_MIS (aAll
// empty: the fields themselves), in record order.
std::vector<std::vector<double>> COMPLETEROWS(kv::xbase::TWorkArea& area, const std::vector<std::string>& aFields,
                                              const std::vector<std::string>& aAll = {},
                                              const std::string& cFolder = "");
// Per group value, the numeric field's values (record order) over the records whose right-trimmed group
// field equals the value and whose number differs from SYS_MIS. The values are matched as data.
std::vector<std::vector<double>> GROUPVALUES(kv::xbase::TWorkArea& area, const std::string& cNum,
                                             const std::string& cGroup, const std::vector<std::string>& aValues);

}  // namespace kv::stats::compare
