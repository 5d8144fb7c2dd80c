// Small dense-matrix algebra for the multivariate procedures. A matrix is an array of rows, a vector a
// one-dimensional array; every function builds new arrays and leaves its arguments unchanged.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "stats/core/msg_box.h"

namespace kv::stats {

class TTxtFile;

using TVector = std::vector<double>;
using TMatrix = std::vector<std::vector<double>>;
// A number, a vector or a matrix: what MATX and the element-wise functions take and give.
using TMatValue = std::variant<double, TVector, TMatrix>;

// Element-wise sum / difference of two vectors or two matrices of equal shape; nothing otherwise.
std::optional<TMatValue> MATPLUS(const TMatValue& a, const TMatValue& b);
std::optional<TMatValue> MATMINUS(const TMatValue& a, const TMatValue& b);

TMatrix MATTRANS(const TMatrix& a);
// For k rows of n values, the k x k matrix of sum over l of X[i][l] * X[j][l].
TMatrix MATSSCP(const TMatrix& x);
// The same matrix, each off-diagonal pair computed once and mirrored.
TMatrix ASSUM(const TMatrix& x);
// {row sums, row means} of k rows of n values.
std::pair<TVector, TVector> ASUMMEAN(const TMatrix& x);
// Covariance matrix from a sums-of-squares-and-products matrix: (S - n m m') / (n - 1); n = 1 yields 0.
TMatrix ACOV(const TMatrix& s, const TVector& aMeans, double n);

// Products (vector times number, dot or outer product, vector times matrix, matrix times number,
// vector or matrix); nothing when the sizes do not fit.
std::optional<TMatValue> MATX(const TMatValue& a, const TMatValue& b, bool lInner = true);

// Inverse by Gauss-Jordan elimination without row exchanges. A zero pivot divides by zero, which
// yields 0, so a singular matrix gives a result that is not an inverse (and no crash). A matrix that is
// not square gives an empty one.
TMatrix MATI(const TMatrix& a);
// Determinant by Chio's pivotal condensation (0 for a matrix that is not square).
double MATDET(const TMatrix& a);

// Largest eigenvalue and its eigenvector by the power method (at most 1000 iterations, |dl| < 1e-10);
// nothing when it does not converge. The vector is normalised so that its element at the last
// position whose start value is 1 equals 1.
std::optional<std::pair<double, TVector>> EMAX(const TMatrix& a, std::optional<TVector> x0 = std::nullopt);

// Report lines of a matrix or vector: a header of column names (when given and a page is given), then
// one line per row with each value in the ALIGN cell of 5 decimals in 12 characters. The lines go to
// the page writer, or, with no page, each into an information box without a title (MSGINFO). Returns
// the lines.
std::vector<std::string> MATOUT(const TMatValue& m, const std::vector<std::string>& aColNames = {},
                                const std::vector<std::string>& aRowNames = {},
                                const std::optional<std::string>& cCorner = std::nullopt,
                                TTxtFile* oPage = nullptr);

}  // namespace kv::stats
