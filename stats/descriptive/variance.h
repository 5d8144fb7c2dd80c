// Homogeneity of variances of two or more samples (several numeric variables, or one variable split by a
// group field): the F test of the variance ratio for two samples, Bartlett's test for more, Levene's test
// for both, each sample's descriptive statistics and a 95 % confidence interval of its SD.
#pragma once

#include <string>
#include <vector>

#include "stats/core/report_lines.h"
#include "stats/core/shared_tests.h"

namespace kv::stats::descriptive {

struct TVarSample {
  std::string cName;        // the variable, or the group value (report rows)
  std::string cLabel;       // the refusal's title: the variable, or "X, G = v"
  std::string cChartLabel;  // the variable, or "G = v"
  std::vector<double> aValues;
};

enum class TVarStatus { Ok, TooFewSamples, TooSmall, ZeroVariance };
struct TVarianceResult {
  TVarStatus status = TVarStatus::Ok;
  std::size_t nRefused = 0;  // the sample a TooSmall refers to
  std::vector<TMoments> aMoments;
  std::vector<double> aUpper, aLower;  // 95 % limits of each SD
  // Two samples: F = the larger variance over the smaller on (n - 1) of each; two-sided, so that the
  // printed 2.5 % critical value and the decision agree (P = twice the upper tail).
  double nF = 0, nFDF1 = 0, nFDF2 = 0, nFCrit = 0, nFP = 1;
  // Three or more: Bartlett, left out when a sample's variance is 0.
  bool lBartlett = false;
  TBartlett bartlett;
  double nChiCrit = 0;
  // Levene's F (one-sided, judged at 5 %: the critical value printed is the 5 % point).
  TLevene levene;
  double nWCrit = 0;
};
// CI4SD: df = n - 1; upper = sqrt(df s^2 / chi2 lower 2.5 % point), lower = sqrt(df s^2 / chi2 upper 2.5 % point).
void CI4SD(const std::vector<double>& aVariances, const std::vector<double>& aCounts, std::vector<double>& aUpper,
           std::vector<double>& aLower);
TVarianceResult VARIANCECOMPUTE(const std::vector<std::vector<double>>& aSamples);

// cNumField and cGroupField are given for a grouped run (the page's variable and group line).
TLines VARIANCEWRITE(const TVarianceResult& r, const std::vector<TVarSample>& aSamples, const std::string& cNumField,
                     const std::string& cGroupField);

// VARIANCE_K(xVars, cGroupField, aGroupValues): the entry; answers whether a page was shown.
bool VARIANCE_K(const std::vector<std::string>& aVars, const std::string& cGroupField = "",
                const std::vector<std::string>& aGroupValues = {});

}  // namespace kv::stats::descriptive
