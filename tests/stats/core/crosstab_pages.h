// Pieces of cross-tabulation pages that recur across whole pages, in English (En) and Korean (Ko): the
// title and legend above every table and the sections of the tables that both the typed-in and the
// table-built pages print (the 3 x 3 table 10 5 3 / 6 12 7 / 4 8 15, the 2 x 2 table 9 3 / 2 6 and the
// paired table 20 4 / 12 30). Each page concatenates them in the order it prints them, so its shape stays
// visible where it is expected.
#pragma once

#include <string>

namespace kv::stats::testing {

// Above every cross table; a table built from a table's fields follows it with its column variable's name.
inline const std::string kCrossTitleEn =
    "                             Cross Tabulation\n"
    "\n"
    "Observed: Number / Total % / Row % / Column %\n"
    "\n";
inline const std::string kCrossTitleKo =
    "                              교 차 분 할 표\n"
    "\n"
    "관찰값: 수/퍼센트(총)/퍼센트(행)/퍼센트(열)\n"
    "\n";

// No expected count below 5 (nor below 1).
inline const std::string kNoSmallCellsEn =
    "Number of Cell (Expected N <5): 0 ( 0% )\n"
    "Number of Cell (Expected N <1): 0\n";
inline const std::string kNoSmallCellsKo =
    "기대빈도가 5미만인 난(cell) 수: 0 ( 0% )\n"
    "기대빈도가 1미만인 난(cell) 수: 0\n";

// The 3 x 3 table 10 5 3 / 6 12 7 / 4 8 15.
// R: t3 <- matrix(c(10, 5, 3, 6, 12, 7, 4, 8, 15), 3, byrow = TRUE); chisq.test(t3, correct = FALSE):
//    X-squared = 13.433778, p = 0.009340; C = sqrt(chi / (N + chi)) = 0.401262, V = sqrt(chi / N / 2) = 0.309767;
//    qchisq(.95, 4) = 9.4877.
inline const std::string kChiSquare3x3En =
    "[ Chi-Square Test ]\n"
    "\n" +
    kNoSmallCellsEn +
    "\n"
    "Statistic: x²= 13.43                    Degree F: df = 4\n"
    "Significance (0.05): x²= 9.49           P Value: P = 0.0093\n"
    "\n"
    "Decision: The relation of two variables is significant.\n";
inline const std::string kChiSquare3x3Ko =
    "[ Chi-Square Test ]\n"
    "\n" +
    kNoSmallCellsKo +
    "\n"
    "통계량: x²= 13.43                    자유도: df = 4\n"
    "유의수준 (α= 0.05): x²= 9.49        확  률: P = 0.0093\n"
    "\n"
    "결  론: 두 변수 (열과 행) 간에 유의한 연관성이 있습니다.\n";
inline const std::string kAssociation3x3En =
    "[Strength of Association]\n"
    "\n"
    "Contingency Coefficient: C = 0.4013\n"
    "\n"
    "Cramer V: V = 0.3098\n"
    "\n"
    "Decision: The strength of association of two variables is moderate\n";
inline const std::string kAssociation3x3Ko =
    "[연관성 강도]\n"
    "\n"
    "분할계수: C = 0.4013\n"
    "\n"
    "Cramer V: V = 0.3098\n"
    "\n"
    "결  론: 두 변수 (열과 행) 간에 연관성이 중간입니다.\n";
// R: 69 * cor(rowScore, colScore)^2 on the expanded records = 10.620743, pchisq(.., 1, lower = FALSE) = 0.001118.
inline const std::string kMhTrend3x3En =
    "[ Mantel-Haenszel Trend Test ]\n"
    "\n"
    "Statistic: x²= 10.62                    Degree F: df = 1\n"
    "Significance (0.05): x²= 3.84           P Value: P = 0.0011\n"
    "\n"
    "Decision: The linear trend is significant.\n";
inline const std::string kMhTrend3x3Ko =
    "[ Mantel-Haenszel Trend Test ]\n"
    "\n"
    "통계량: x²= 10.62                    자유도: df = 1\n"
    "유의수준 (α= 0.05): x²= 3.84        확  률: P = 0.0011\n"
    "\n"
    "결  론: 두 변수 (열과 행) 간에 유의한 선형추세(linear trend)가 있습니다.\n";

// Fisher's test of the 2 x 2 table 9 3 / 2 6 (N = 20). R: fisher.test(t, alternative = "greater")$p.value
// = 0.039890 (the smaller tail); p <- dhyper(0:11, 12, 8, 11); sum(p[0:11 < 9 & p < dhyper(9, 12, 8, 11)])
// = 0.024887 (the opposite tail, tables less likely than the observed one); two-tailed 0.0399 + 0.0249.
inline const std::string kFisher9362En =
    "                            Fisher Exact Test\n"
    "\n"
    "--------------------------------------------------------------------------\n"
    "Number of Cell (Expected N <5): 2 ( 50% )\n"
    "Number of Cell (Expected N <1): 0\n"
    "\n"
    "Probability: Lower Tailed = 0.0399  Upper Tailed = 0.0249\n"
    "One-tailed: P = 0.0399   Two-tailed: P = 0.0648\n"
    "\n"
    "Decision: The relation of two groups is NOT significant.\n";
inline const std::string kFisher9362Ko =
    "                            Fisher Exact Test\n"
    "\n"
    "--------------------------------------------------------------------------\n"
    "기대빈도가 5미만인 난(cell) 수: 2 ( 50% )\n"
    "기대빈도가 1미만인 난(cell) 수: 0\n"
    "\n"
    "FISHER 정확 확률: 하단 확률 = 0.0399  상단 확률 = 0.0249\n"
    "단측 검정: P = 0.0399   양측 검정: P = 0.0648\n"
    "\n"
    "결  론: 두 변수 (열과 행) 간에 유의한 연관성이 없습니다.\n";

// McNemar's test of the paired table 20 4 / 12 30 (b + c = 16), below its table.
// R: mcnemar.test(matrix(c(20, 4, 12, 30), 2, byrow = TRUE)): McNemar's chi-squared = 3.0625, p = 0.080118.
inline const std::string kMcNemar2041230En =
    "Statistic: x²= 3.0625                   Degree F: df = 1\n"
    "Significance (0.05): x²= 3.84            P Value: P = 0.0801\n"
    "\n"
    "Decision: The difference between two group is NOT significant.\n";
inline const std::string kMcNemar2041230Ko =
    "통계량: x²= 3.0625                   자유도: df = 1\n"
    "유의수준 (α= 0.05): x²= 3.84        확  률: P = 0.0801\n"
    "\n"
    "결  론: 두 변수 간에 유의한 변화가 없습니다.\n";

}  // namespace kv::stats::testing
