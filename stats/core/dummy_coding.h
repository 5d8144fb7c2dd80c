// Dummy coding of character fields, the one coding of the multiple regression, the logistic procedures
// and Cox regression: MAKEDUMVAR turns a field of 2 to 9 values into k - 1 columns of 0 and 1 (the first
// value in ascending order the reference), DUMMY2WALD tests a block of coefficients together, DUMMYLEGEND
// prints the "[Categorical Variables]" legend of the pages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "stats/core/report_lines.h"
#include "stats/core/run_status.h"

namespace kv::stats {

struct TDummyCoding {
  std::string cField;
  std::vector<std::string> aValues;  // c1 < c2 < ... < ck, c1 the reference
  std::vector<std::string> aNames;   // FIELD(1) ... FIELD(k-1)
  // Dummy j (0-based) of a record holding cValue: 1 when it equals c(j+2), else 0.
  double Dummy(std::size_t j, const std::string& cValue) const { return cValue == aValues[j + 1] ? 1 : 0; }
};
// The field's distinct non-empty values of the selected area (ACHECKGROUP) and the dummy names; nothing
// after the information box when it has fewer than 2 values ("Too small groups to make dummy variables")
// or 10 or more ("Too many groups to make dummy variables"), or after the alert of more than 4096 values
// ("Sample number is too large!").
std::optional<TDummyCoding> MAKEDUMVAR(const std::string& cField);
// The same coding over the values the procedure's complete records hold (empty ones skipped), with the
// same two messages: a category met only in a record that takes no part never becomes a column of zeros.
std::optional<TDummyCoding> MAKEDUMVAR(const std::string& cField, const std::vector<std::string>& aValues);
// The same in steps that show nothing, for a reader that hands its status to its entry: DUMMYVALUES the
// distinct non-empty values in ascending order, DUMMYSTATUS FewGroups (fewer than 2) or ManyGroups (10 or
// more), DUMMYCODING the coding of values DUMMYSTATUS passed.
std::vector<std::string> DUMMYVALUES(const std::vector<std::string>& aValues);
TStatus DUMMYSTATUS(const std::vector<std::string>& aDistinct);
TDummyCoding DUMMYCODING(const std::string& cField, const std::vector<std::string>& aDistinct);
// The Wald chi-square b' V^-1 b of the nCount coefficients of aB from position nFirst (1-based), V the
// matching block of the m x m covariance matrix aCov given as one flat list in row order (element (i, j)
// at m (i - 1) + j).
double DUMMY2WALD(const std::vector<double>& aCov, int nFirst, int nCount, const std::vector<double>& aB);
// The same test over a covariance matrix given as its rows (flattened in row order first).
double DUMMY2WALD(const std::vector<std::vector<double>>& aCov, int nFirst, int nCount, const std::vector<double>& aB);
// Two empty lines, "[Categorical Variables]", an empty line and per field its name, the reference line
// and one line per dummy.
void DUMMYLEGEND(TLines& o, const std::vector<TDummyCoding>& aCodings);

}  // namespace kv::stats
