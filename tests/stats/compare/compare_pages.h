// Pieces of expected pages that recur across whole pages, in English (En) and Korean (Ko): the heads of
// the variance and normality sections (the blank lines that close a page: run_fixture.h). Each page concatenates
// them in the order it prints them, so its shape stays visible where it is expected.
#pragma once

#include <string>

namespace kv::stats::compare::testing {

// Two blank lines, then the head of the variance tests and its blank line.
inline const std::string kVariancesEn =
    "\n"
    "\n"
    "[Test of Homogeneity of Variances]\n"
    "\n";
inline const std::string kVariancesKo =
    "\n"
    "\n"
    "[등분산성 검정]\n"
    "\n";
// Two blank lines, then the head of the normality tests and its blank line.
inline const std::string kNormalityEn =
    "\n"
    "\n"
    "[Normality Test]\n"
    "\n";
inline const std::string kNormalityKo =
    "\n"
    "\n"
    "[정규분포 검정]\n"
    "\n";
// The decision under a Shapiro-Wilk line whose P is 0.05 or more.
inline const std::string kNormalEn = "Decision: The sample distribution is normal.\n";
inline const std::string kNormalKo = "결  론: 정규분포를 이룹니다.\n";

}  // namespace kv::stats::compare::testing
