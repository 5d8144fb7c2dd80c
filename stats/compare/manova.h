// Multivariate analysis of variance (one and two factors, Wilks' lambda), Box's M test of equal
// covariance matrices, and the one-way analysis of covariance.
//
// Each computation takes the complete records as rows of values and answers the statistics and a status;
// it writes nothing and shows nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "stats/compare/anova_designs.h"
#include "stats/core/run_status.h"

namespace kv::stats::compare {

using TRows = std::vector<std::vector<double>>;  // records, each the p fields' values

struct TBoxM {
  double M = 0, F = 0, df1 = 0, df2 = 0, nP = 0;  // df1 and df2 rounded to whole numbers for P
};
// Box's M with its F approximation; nothing when it cannot be computed (a group of one record, a singular
// covariance matrix, a degenerate approximation).
std::optional<TBoxM> BOXM(const std::vector<TRows>& aGroups);

struct TManovaResult {
  TStatus status = TStatus::Ok;
  int p = 0, g = 0;
  double N = 0;
  double nLambda = 0, F = 0, df1 = 0, df2 = 0, nP = 0;  // df2 of Rao's rule keeps its fraction
  bool lDiffer = false;                                 // P < 0.05
  std::optional<TBoxM> box;
};
// aGroups[g]: the complete records of group g.
TManovaResult MANOVACOMPUTE(const std::vector<TRows>& aGroups, int p);

// One effect of the two-way analysis: Wilks' lambda and, in a balanced design, its exact F (two values of
// each factor) or Bartlett's chi-square.
struct TEffect {
  double nLambda = 0, nStat = 0, df1 = 0, df2 = 0, nP = 0;
  bool lSig = false;
};
struct TManova2Result {
  TStatus status = TStatus::Ok;
  int p = 0;
  double N = 0;
  bool lBalanced = false, lExactF = false;
  TEffect A, B, AB;
  std::vector<std::vector<std::vector<TCellStats>>> cells;  // [field][factor 1][factor 2]
};
// aCells[i][j]: the complete records of factor 1 value i and factor 2 value j.
TManova2Result MANOVA2COMPUTE(const std::vector<std::vector<TRows>>& aCells, int p);

struct TAncovaResult {
  TStatus status = TStatus::Ok;
  double N = 0, k = 0;  // k: the groups that hold a record
  TSource among, within, total;
};
// aGroups[g]: the {covariate, response} pairs of group g, in the listed order.
TAncovaResult ANCOVACOMPUTE(const std::vector<std::vector<std::pair<double, double>>>& aGroups);

// ---- pages ---------------------------------------------------------------------------------------------
// aDesc[field][group]: each field's own statistics per group, over the records where that field is
// present (not only the complete records).
TLines MANOVAOUT(const TManovaResult& r, const std::vector<std::string>& aFields, const std::string& cGroup,
                 const std::vector<std::string>& aValues, const std::vector<std::vector<TCellStats>>& aDesc);
TLines MANOVA2OUT(const TManova2Result& r, const std::vector<std::string>& aFields,
                  const std::vector<std::string>& aFactors, const std::vector<std::string>& aValues1,
                  const std::vector<std::string>& aValues2);
TLines ANCOVAOUT(const TAncovaResult& r);

// ---- entries -------------------------------------------------------------------------------------------
// Each answers whether a page was shown; a refusal shows its alert and leaves the table as it was.
bool MANOVA(const std::vector<std::string>& aFields, const std::string& cGroup, const std::vector<std::string>& aValues);
// aFactors {factor 1 field, factor 2 field}, aValueLists {factor 1 values, factor 2 values}.
bool MANOVA2(const std::vector<std::string>& aFields, const std::vector<std::string>& aFactors,
             const std::vector<std::vector<std::string>>& aValueLists);
// The first field is the covariate, the second the response whose adjusted group means are compared.
bool ANCOVA(const std::string& cCovariate, const std::string& cResponse, const std::string& cGroup,
            const std::vector<std::string>& aValues);

}  // namespace kv::stats::compare
