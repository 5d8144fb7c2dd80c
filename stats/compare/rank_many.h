// Rank tests for three or more samples: Kruskal-Wallis H with Dunn's comparisons, Jonckheere-Terpstra's
// test for ordered alternatives, Friedman's analysis of variance by ranks with its comparisons, and
// Kendall's coefficient of concordance W.
//
// Each computation takes the samples (or the complete rows) and answers the numbers the page prints and
// a status; it writes nothing and shows nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "stats/core/run_status.h"
#include "stats/core/report_lines.h"

namespace kv::stats::compare {

// The five numbers of a box plot of one sample, by the system's percentile rule (quartiles as R's
// quantile type 2).
struct TBoxStats {
  double n = 0, nMin = 0, nQ1 = 0, nMedian = 0, nQ3 = 0, nMax = 0;
};
TBoxStats BOXSTATS(std::vector<double> aValues);

// The lower triangle of a comparison matrix: aP[i][j] for j < i, each P multiplied by the number of pairs
// and capped at 1.
using TPairP = std::vector<std::vector<double>>;

struct TKWResult {
  TStatus status = TStatus::Ok;
  int k = 0;
  double N = 0, H = 0, Hc = 0, T = 0;   // T: sum of t^3 - t over the runs of ties
  std::vector<double> R, n;             // rank sums and sizes per group
  std::optional<double> nSmallCrit;     // three groups within the exact table
  bool lSmallSig = false;
  double nChiCrit = 0, nDf = 0, nP = 0;
  bool lLargeSig = false;
  bool lDunn = false;                   // comparisons when the deciding block is significant
  TPairP aDunnP;
};
// nRecords: the records the data pass read (grouped: those of the listed groups with a value; the
// variables form: every record, with lVariables). The samples are aGroups.
TKWResult KWCOMPUTE(const std::vector<std::vector<double>>& aGroups, double nRecords, bool lVariables);

struct TJKResult {
  TStatus status = TStatus::Ok;
  int k = 0;
  double N = 0, J = 0, E = 0, V = 0, Z = 0;
  std::vector<double> n;
  std::optional<double> nSmallCrit;  // three groups of at most 8, or four to six equal groups of at most 6
  bool lSmallSig = false;
  double nP = 0;                     // one-sided: Z_2P(|Z|) / 2
  bool lLargeSig = false;            // |Z| > 1.645, the direction by the sign of Z
};
TJKResult JKCOMPUTE(const std::vector<std::vector<double>>& aGroups);
// J over every pair of groups in their listed order (1 for x < y, 0.5 for a tie), its mean E and variance
// V under no trend, and Z = (J - E) / sqrt(V).
struct TJonckheere {
  double J = 0, E = 0, V = 0, Z = 0;
};
TJonckheere JONCKHEERE(const std::vector<std::vector<double>>& aGroups);

struct TFriedmanResult {
  TStatus status = TStatus::Ok;
  int k = 0;
  double n = 0, Fr = 0, Frc = 0, T = 0;
  std::vector<double> R;
  std::optional<double> nSmallCrit;  // k = 3 with n <= 9, k = 4 with n <= 4
  bool lSmallSig = false;
  double nChiCrit = 0, nDf = 0, nP = 0;
  bool lLargeSig = false;
  bool lCompare = false;
  TPairP aCompareP;
};
// aRows: the complete records, each with the k fields' values.
TFriedmanResult FRIEDMANCOMPUTE(const std::vector<std::vector<double>>& aRows, int k);

struct TKendallWResult {
  TStatus status = TStatus::Ok;
  int m = 0;  // judges (fields)
  double n = 0, S = 0, T = 0, W = 0, Wc = 0, chi = 0, chic = 0, nDf = 0;
  double nSmallCrit = 0;  // 0: no exact value (m >= 8, n > 20 or outside the table)
  bool lSmallSig = false;
  double nChiCrit = 0, nP = 0;
  bool lLargeSig = false;
};
TKendallWResult KENDALLWCOMPUTE(const std::vector<std::vector<double>>& aRows, int m);

// ---- pages ---------------------------------------------------------------------------------------------
// aLabels label the count lines ("  G = a" or "  X"); aNames head the comparison matrix (the group values,
// or "1" to "k" for the variables form; Friedman's the fields).
TLines KWOUT(const TKWResult& r, const std::vector<std::string>& aLabels, const std::vector<std::string>& aNames);
// Parts of the pages: KW_H_OUT the small-sample block of H against the exact table (nothing beyond its
// reach; answers whether it is significant), DUNN Dunn's comparisons of the groups, MULTICOMP Friedman's
// comparisons of the fields.
bool KW_H_OUT(TLines& o, const TKWResult& r);
void DUNN(TLines& o, const std::vector<std::string>& aNames, const TKWResult& r);
void MULTICOMP(TLines& o, const std::vector<std::string>& aNames, const TFriedmanResult& r);
TLines JKOUT(const TJKResult& r, const std::vector<std::string>& aLabels);
TLines FRIEDMANOUT(const TFriedmanResult& r, const std::vector<std::string>& aFields);
TLines KENDALLWOUT(const TKendallWResult& r, const std::vector<std::string>& aFields);

// ---- entries -------------------------------------------------------------------------------------------
// With aGroupValues, xFields is one numeric field split by cGroup; without, the fields are the samples.
// Each answers whether a page was shown; a refusal shows its alert and leaves the table as it was.
bool KW(const std::vector<std::string>& xFields, const std::string& cGroup = "",
        const std::vector<std::string>& aGroupValues = {});
bool JK(const std::vector<std::string>& xFields, const std::string& cGroup = "",
        const std::vector<std::string>& aGroupValues = {});
// The fields are the treatments (the judges for W), the complete records the blocks (objects).
bool FRIEDMAN(const std::vector<std::string>& aFields);
bool KD_W(const std::vector<std::string>& aFields);

}  // namespace kv::stats::compare
