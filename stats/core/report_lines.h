// The procedure kit's page side: the one page builder every procedure writes its report into (TLines,
// shown through TProcPage or SHOWLINES), and the one set of cells, padding, rules and titles its lines
// are made of. Every number on a page goes through the xBase number formatter (platform/xbase's
// FormatNum: half away from zero on the decimal value, no minus sign on a value that rounds to zero),
// so that reports agree with STR and the exchange files.
//
// How a procedure uses it: its page writer takes the computed result and returns a TLines, never
// computing and never showing a message box:
//   TLines o;
//   o.Add(CenterTitle(L("기 술 통 계", "Descriptive Statistics")));
//   o.Blank();
//   o.Add(ALIGN(MSG(7), 8, r.nMean, 4, 19) + CELL(r.nSD, 2, 12));
//   o.Add("P = " + NUM(r.nP, 4));
// and its entry hands the finished TLines to SHOWLINES, which writes the run's page file and shows it.
//
// A cell never cuts a number: a number wider than its column pushes the rest of the line to the right
// (CELL, ALIGN, PADTO and PADLEFT keep the whole text). Only labels are cut, with xBase's PADR.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::stats {

// ---- the page builder ----------------------------------------------------------------------------------
// One result page while it is being written: CP949 lines, none ending in CR LF. The three blank lines
// that close every page are added when it is shown, so a page can be checked whole before it is shown.
struct TLines {
  std::vector<std::string> a;
  void Add(std::string s) { a.push_back(std::move(s)); }
  void Blank(int n = 1) { a.insert(a.end(), static_cast<std::size_t>(n > 0 ? n : 0), std::string()); }
  void Append(const TLines& o) { a.insert(a.end(), o.a.begin(), o.a.end()); }
};
// Writes the lines to the run's page, ends it with three blank lines, optionally copies it into the
// cumulative result file, and hands it to SHOWPAGEFILE (see TProcPage in proc_run.h).
void SHOWLINES(const TLines& oLines, bool lCumulative = false);

// ---- texts of the current language ----------------------------------------------------------------------
// The Korean or English member in the current language, as CP949 (the literals are UTF-8 in source).
std::string L(std::string_view cKorean, std::string_view cEnglish);
// A UTF-8 literal that prints the same in both languages ("(α= 0.05)", "x²="), as CP949.
const std::string& U(std::string_view cUtf8);
// AMSG_[n] of the current message table ("Statistic:", "P Value:", "Decision:", ...).
const std::string& MSG(int n);

// ---- numbers -------------------------------------------------------------------------------------------
// x rounded to nDec decimals with exactly nDec decimals, no blanks ("-0.00" prints as "0.00"); a value
// that is not finite prints as 0.
std::string NUM(double x, int nDec);
// The value cell: two blanks and NUM(x, nDec) right-aligned in nWidth; a longer text gets one blank and
// is kept whole (the line grows).
std::string CELL(double x, int nDec, int nWidth);
// A count or other whole number as text.
std::string INUM(long long n);
// A number the user typed, as written: no decimals when whole ("3", "2.5", at most 8 decimals).
std::string TYPEDNUM(double x);

// ---- padding, rules and titles --------------------------------------------------------------------------
// The label padded on the right to nWidth bytes (cut when longer: labels are cut, numbers never), then
// CELL(nValue, nDec, nLen), then nSpaces blanks. ALIGN("", 0, x, d, w) is CELL(x, d, w).
inline constexpr int kAlignWidth = 10;
std::string ALIGN(std::string_view cLabel, int nWidth, double nValue, int nDec = 4, int nLen = 15, int nSpaces = 0);
// Pads on the right / left to n bytes; a longer text is kept whole, so no digit is ever cut.
std::string PADTO(std::string_view s, int n);
std::string PADLEFT(std::string_view s, int n);
// A rule of n dashes (74 is the page's width).
std::string RULE(int n = 74);
// A title centred in the 74 columns of a page: INT((74 - length) / 2) blanks in front.
std::string CenterTitle(std::string_view cTitle);

// ---- the sample table of the two- and k-sample pages ------------------------------------------------------
// Its head ("Group  Number  Mean  S.D.  S.E.") and the blank line under it; one row: the label cut to 10,
// n, then mean, SD and SE to two decimals.
void SAMPLEHEAD(TLines& o);
std::string SAMPLEROW(std::string_view cLabel, double n, double nMean, double nSD, double nSE);

}  // namespace kv::stats
