// Dummy coding of character fields and the joint Wald test of a block of dummy coefficients.
#include "stats/core/dummy_coding.h"

#include <cmath>
#include <set>

#include "common/globals.h"
#include "stats/core/matrix.h"
#include "stats/core/select_checks.h"

namespace kv::stats {

namespace {

// The coding of cField over its distinct values in ascending order, or the box that refuses it.
std::optional<TDummyCoding> CodingOf(const std::string& cField, const std::vector<std::string>& values) {
  // DUMMYSTATUS judges the count of distinct values, and ALERTSTATUS decides whether the coding
  // goes on; a refusal answers nothing and builds no coding.
  if (!ALERTSTATUS(DUMMYSTATUS(values), cField)) return std::nullopt;
  return DUMMYCODING(cField, values);
}

}  // namespace

TStatus DUMMYSTATUS(const std::vector<std::string>& aValues) {
  // Only 2 to 9 distinct values pass. An empty list or a single value is FewGroups, and exactly 10
  // values is already ManyGroups.
  if (aValues.size() < 2) return TStatus::FewGroups;
  if (aValues.size() >= 10) return TStatus::ManyGroups;
  return TStatus::Ok;
}

std::vector<std::string> DUMMYVALUES(const std::vector<std::string>& aValues) {
  // The std::set drops duplicates and keeps ascending string order in one step, so the first value
  // it yields becomes the reference. Empty strings never enter it.
  std::set<std::string> distinct;
  for (const std::string& v : aValues) {
    if (!v.empty()) distinct.insert(v);
  }
  return {distinct.begin(), distinct.end()};
}

TDummyCoding DUMMYCODING(const std::string& cField, const std::vector<std::string>& aDistinct) {
  TDummyCoding d;
  d.cField = cField;
  d.aValues = aDistinct;
  // k values give k - 1 names numbered from 1. For example, SEX with values F and M gives the
  // single name SEX(1), which marks M. Fewer than 2 values give no names.
  for (std::size_t j = 1; j < aDistinct.size(); ++j) d.aNames.push_back(cField + "(" + std::to_string(j) + ")");
  return d;
}

std::optional<TDummyCoding> MAKEDUMVAR(const std::string& cField) {
  TStatus groupsRead = TStatus::Ok;
  // ACHECKGROUP reports its own trouble through groupsRead, and that status is checked before the
  // values are judged for coding.
  const std::vector<std::string> values = ACHECKGROUP(cField, groupsRead);
  if (!ALERTSTATUS(groupsRead)) return std::nullopt;
  return CodingOf(cField, values);
}

std::optional<TDummyCoding> MAKEDUMVAR(const std::string& cField, const std::vector<std::string>& aValues) {
  // The record values are reduced to their sorted distinct non-empty set first, so repeats and
  // blanks never count as groups.
  return CodingOf(cField, DUMMYVALUES(aValues));
}

double DUMMY2WALD(const std::vector<double>& aCov, int nFirst, int nCount, const std::vector<double>& aB) {
  // m is recovered as the rounded square root of the flat size. For example, 16 entries give m =
  // 4.
  const std::size_t m = static_cast<std::size_t>(std::llround(std::sqrt(static_cast<double>(aCov.size()))));
  TMatrix V(static_cast<std::size_t>(nCount), TVector(static_cast<std::size_t>(nCount), 0.0));
  TVector b(static_cast<std::size_t>(nCount), 0.0);
  for (int i = 0; i < nCount; ++i) {
    // r converts the 1-based nFirst to a 0-based row. For example, with nFirst 3, nCount 2 and m =
    // 4, rows 2 and 3 are taken, and element (3, 3) sits at 4 * 3 + 3 = 15.
    const std::size_t r = static_cast<std::size_t>(nFirst - 1 + i);
    // A position beyond aB or aCov reads as 0 instead of indexing past the end.
    b[static_cast<std::size_t>(i)] = r < aB.size() ? aB[r] : 0;
    for (int j = 0; j < nCount; ++j) {
      const std::size_t c = static_cast<std::size_t>(nFirst - 1 + j), k = m * r + c;
      V[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = k < aCov.size() ? aCov[k] : 0;
    }
  }
  // The quadratic form b' V^-1 b is summed over every pair. For nCount 1 it reduces to b^2 / V.
  const TMatrix inv = MATI(V);
  double w = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) w += b[i] * inv[i][j] * b[j];
  }
  return w;
}

double DUMMY2WALD(const std::vector<std::vector<double>>& aCov, int nFirst, int nCount, const std::vector<double>& aB) {
  std::vector<double> flat;
  // Rows are appended in order, so when each row holds m entries, element (i, j) lands at m i + j
  // as the flat overload expects.
  for (const auto& row : aCov) flat.insert(flat.end(), row.begin(), row.end());
  return DUMMY2WALD(flat, nFirst, nCount, aB);
}

void DUMMYLEGEND(TLines& o, const std::vector<TDummyCoding>& aCodings) {
  o.Blank(2);
  o.Add("[Categorical Variables]");
  o.Blank();
  for (const TDummyCoding& d : aCodings) {
    o.Add(d.cField);
    // The reference line is labelled FIELD(0) and reads aValues[0], so the coding must hold at
    // least one value. Codings that passed DUMMYSTATUS hold at least two.
    o.Add(std::string(10, ' ') + PADTO(d.cField + "(0)", 13) + "    " + d.cField + " = " + d.aValues[0]);
    for (std::size_t j = 0; j < d.aNames.size(); ++j) {
      // Dummy j pairs name aNames[j] with aValues[j + 1], the same offset Dummy uses.
      o.Add(std::string(10, ' ') + PADTO(d.aNames[j], 13) + "    " + d.cField + " = " + d.aValues[j + 1]);
    }
  }
}

}  // namespace kv::stats
