// Matrix algebra on arrays of rows: sums, products, transpose, cross-products, covariance, the
// Gauss-Jordan inverse without pivoting, Chio's determinant and the power method.
#include "stats/core/matrix.h"

#include <cmath>

#include "platform/sys/cp949.h"
#include "platform/sys/restrict_alarm.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/page.h"

namespace kv::stats {

namespace {

// Rows are compared one by one, so two ragged matrices match only when every row has the same
// length as its partner; ElementWise relies on this before it pairs elements.
bool SameShape(const TMatrix& a, const TMatrix& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].size() != b[i].size()) return false;
  return true;
}

// Both operands must hold the same alternative. A vector with a matrix, or any operand that is a
// plain number, gives nothing. For example {1,2} plus {3,4} gives {4,6}, while {1,2} plus {1,2,3}
// gives nothing.
template <class Op>
std::optional<TMatValue> ElementWise(const TMatValue& a, const TMatValue& b, Op op) {
  if (auto* va = std::get_if<TVector>(&a)) {
    auto* vb = std::get_if<TVector>(&b);
    if (!vb || vb->size() != va->size()) return std::nullopt;
    TVector r(va->size());
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = op((*va)[i], (*vb)[i]);
    return r;
  }
  if (auto* ma = std::get_if<TMatrix>(&a)) {
    auto* mb = std::get_if<TMatrix>(&b);
    if (!mb || !SameShape(*ma, *mb)) return std::nullopt;
    // The copy of a fixes the result's shape, and each element is then overwritten.
    TMatrix r = *ma;
    for (std::size_t i = 0; i < r.size(); ++i)
      for (std::size_t j = 0; j < r[i].size(); ++j) r[i][j] = op((*ma)[i][j], (*mb)[i][j]);
    return r;
  }
  return std::nullopt;
}

// The width is read from the first row only; the callers check the other rows themselves.
std::size_t Cols(const TMatrix& m) { return m.empty() ? 0 : m[0].size(); }

// A matrix with no rows passes, because the loop never runs. So MATI returns it unchanged (empty),
// and MATDET has to test for emptiness separately.
bool IsSquare(const TMatrix& m) {
  for (const auto& row : m)
    if (row.size() != m.size()) return false;
  return true;
}

}  // namespace

std::optional<TMatValue> MATPLUS(const TMatValue& a, const TMatValue& b) {
  return ElementWise(a, b, [](double x, double y) { return x + y; });
}

std::optional<TMatValue> MATMINUS(const TMatValue& a, const TMatValue& b) {
  return ElementWise(a, b, [](double x, double y) { return x - y; });
}

// The result has as many rows as the first row's width. Extra elements of a longer row are
// dropped, and a shorter row leaves zeros: rows {1,2},{3} give {{1,3},{2,0}}.
TMatrix MATTRANS(const TMatrix& a) {
  TMatrix t(Cols(a), TVector(a.size()));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < a[i].size() && j < t.size(); ++j) t[j][i] = a[i][j];
  return t;
}

// Each inner product runs over the shorter of the two rows, and every pair (i,j) is summed twice,
// once for each order.
TMatrix MATSSCP(const TMatrix& x) {
  const std::size_t k = x.size();
  TMatrix s(k, TVector(k, 0.0));
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t j = 0; j < k; ++j)
      for (std::size_t l = 0; l < x[i].size() && l < x[j].size(); ++l) s[i][j] += x[i][l] * x[j][l];
  return s;
}

TMatrix ASSUM(const TMatrix& x) {
  const std::size_t k = x.size();
  TMatrix s(k, TVector(k, 0.0));
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t j = 0; j <= i; ++j) {
      double sum = 0.0;
      for (std::size_t l = 0; l < x[i].size() && l < x[j].size(); ++l) sum += x[i][l] * x[j][l];
      s[i][j] = s[j][i] = sum;
    }
  return s;
}

std::pair<TVector, TVector> ASUMMEAN(const TMatrix& x) {
  TVector sums(x.size(), 0.0), means(x.size(), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    for (double v : x[i]) sums[i] += v;
    // A row with no values has a mean of 0, because XDIV yields 0 on a zero divisor.
    means[i] = XDIV(sums[i], static_cast<double>(x[i].size()));
  }
  return {sums, means};
}

// s must be the raw sums of squares and products, as MATSSCP or ASSUM return them, and aMeans must
// hold k means. For one row 1,2,3: S = 14, mean 2, n = 3, so (14 - 12) / 2 = 1.
TMatrix ACOV(const TMatrix& s, const TVector& aMeans, double n) {
  const std::size_t k = s.size();
  TMatrix c(k, TVector(k, 0.0));
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t j = 0; j <= i; ++j) c[i][j] = c[j][i] = XDIV(s[i][j] - n * aMeans[i] * aMeans[j], n - 1.0);
  return c;
}

std::optional<TMatValue> MATX(const TMatValue& a, const TMatValue& b, bool lInner) {
  if (auto* va = std::get_if<TVector>(&a)) {
    if (auto* nb = std::get_if<double>(&b)) {
      TVector r = *va;
      for (double& x : r) x *= *nb;
      return r;
    }
    if (auto* vb = std::get_if<TVector>(&b)) {
      if (va->size() != vb->size()) return std::nullopt;
      // lInner selects the dot product: {1,2} with {3,4} gives 11. Without it the result is the
      // outer product {{3,4},{6,8}}.
      if (lInner) {
        double dot = 0.0;
        for (std::size_t i = 0; i < va->size(); ++i) dot += (*va)[i] * (*vb)[i];
        return dot;
      }
      TMatrix r(va->size(), TVector(vb->size()));
      for (std::size_t i = 0; i < va->size(); ++i)
        for (std::size_t j = 0; j < vb->size(); ++j) r[i][j] = (*va)[i] * (*vb)[j];
      return r;
    }
    // Here b can only be a matrix. The row vector times the matrix needs lInner and as many
    // elements as the matrix has rows; a row too short to reach column j gives nothing.
    const TMatrix& mb = std::get<TMatrix>(b);
    if (!lInner || va->size() != mb.size()) return std::nullopt;
    TVector r(Cols(mb), 0.0);
    for (std::size_t j = 0; j < r.size(); ++j)
      for (std::size_t i = 0; i < va->size(); ++i) {
        if (j >= mb[i].size()) return std::nullopt;
        r[j] += (*va)[i] * mb[i][j];
      }
    return r;
  }
  if (auto* ma = std::get_if<TMatrix>(&a)) {
    if (auto* nb = std::get_if<double>(&b)) {
      TMatrix r = *ma;
      for (auto& row : r)
        for (double& x : row) x *= *nb;
      return r;
    }
    // Each row of the matrix must have as many elements as the vector; r[i] is that row's dot
    // product with it.
    if (auto* vb = std::get_if<TVector>(&b)) {
      TVector r(ma->size(), 0.0);
      for (std::size_t i = 0; i < ma->size(); ++i) {
        if ((*ma)[i].size() != vb->size()) return std::nullopt;
        for (std::size_t j = 0; j < vb->size(); ++j) r[i] += (*ma)[i][j] * (*vb)[j];
      }
      return r;
    }
    const TMatrix& mb = std::get<TMatrix>(b);
    // For a matrix product, every row of a needs mb.size() elements and every row of mb needs the
    // first row's width. A 2x3 times a 3x2 gives a 2x2. lInner plays no part when both operands
    // are matrices.
    const std::size_t inner = mb.size(), cols = Cols(mb);
    TMatrix r(ma->size(), TVector(cols, 0.0));
    for (std::size_t i = 0; i < ma->size(); ++i) {
      if ((*ma)[i].size() != inner) return std::nullopt;
      for (std::size_t j = 0; j < cols; ++j)
        for (std::size_t l = 0; l < inner; ++l) {
          if (mb[l].size() != cols) return std::nullopt;
          r[i][j] += (*ma)[i][l] * mb[l][j];
        }
    }
    return r;
  }
  return std::nullopt;  // a number times anything is not a product the procedures form
}

// Setting a[k][k] to 1 before dividing the row leaves 1/p in that cell. Zeroing a[i][k] before the
// subtraction leaves -f/p there. The inverse is thus built in place without an augmented half:
// [[2]] becomes [[0.5]].
TMatrix MATI(const TMatrix& in) {
  if (!IsSquare(in)) return {};
  TMatrix a = in;
  const std::size_t n = a.size();
  for (std::size_t k = 0; k < n; ++k) {
    const double p = a[k][k];
    a[k][k] = 1.0;
    for (std::size_t j = 0; j < n; ++j) a[k][j] = XDIV(a[k][j], p);
    for (std::size_t i = 0; i < n; ++i) {
      if (i == k) continue;
      const double f = a[i][k];
      a[i][k] = 0.0;
      for (std::size_t j = 0; j < n; ++j) a[i][j] -= f * a[k][j];
    }
  }
  return a;
}

// Each pass replaces the m x m matrix with the (m-1) x (m-1) matrix of 2x2 minors, whose
// determinant is b00^(m-2) times the old one; hence the division. For [[1,2],[3,4]], c = 1*4 - 3*2
// = -2, and det stays 1, so the result is -2.
double MATDET(const TMatrix& in) {
  if (in.empty() || !IsSquare(in)) return 0.0;
  TMatrix b = in;
  double det = 1.0;
  while (b.size() >= 2) {
    const std::size_t m = b.size();
    // On a zero pivot, column 0 is swapped with the first column whose top element is not zero.
    // The swap changes the determinant's sign, and negating the new column 0 changes it back. A
    // first row of zeros means the determinant is 0.
    if (b[0][0] == 0.0) {
      std::size_t j = 1;
      while (j < m && b[0][j] == 0.0) ++j;
      if (j == m) return 0.0;
      for (std::size_t i = 0; i < m; ++i) {
        std::swap(b[i][0], b[i][j]);
        b[i][0] = -b[i][0];
      }
    }
    TMatrix c(m - 1, TVector(m - 1));
    for (std::size_t i = 1; i < m; ++i)
      for (std::size_t j = 1; j < m; ++j) c[i - 1][j - 1] = b[0][0] * b[i][j] - b[i][0] * b[0][j];
    det /= std::pow(b[0][0], static_cast<double>(m) - 2.0);
    b = std::move(c);
  }
  return det * b[0][0];
}

// The start vector defaults to all ones. The normalising index is the last position that holds
// exactly 1; without one, or when the sizes differ, the result is nothing. For [[2,1],[1,2]] from
// (1,1), y = (3,3) twice, so the result is 3 with (1,1).
std::optional<std::pair<double, TVector>> EMAX(const TMatrix& a, std::optional<TVector> x0) {
  TVector x = x0 ? *x0 : TVector(a.size(), 1.0);
  std::size_t index = 0;
  bool found = false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i] == 1.0) {
      index = i;
      found = true;
    }
  if (!found || a.size() != x.size()) return std::nullopt;
  double previous = 0.0;
  for (int iter = 1; iter <= 1000; ++iter) {
    TVector y(a.size(), 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
      for (std::size_t j = 0; j < x.size() && j < a[i].size(); ++j) y[i] += a[i][j] * x[j];
    const double lambda = y[index];
    // A lambda of 0 turns every element into 0 through XDIV.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = XDIV(y[i], lambda);
    if (iter >= 2 && std::fabs(lambda - previous) < 1e-10) return std::make_pair(lambda, x);
    previous = lambda;
  }
  return std::nullopt;
}

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
std::vector<std::string> MATOUT(const TMatValue& m, const std::vector<std::string>& aColNames,
                                const std::vector<std::string>& aRowNames, const std::optional<std::string>& cCorner,
                                TTxtFile* oPage) {
  std::vector<std::string> lines;
  auto padRight = [](std::string s, std::size_t w) {
    if (s.size() < w) s.append(w - s.size(), ' ');
    return s;
  };
  // The header appears only when column names and a page are both given; lines shown in boxes
  // never carry one. The corner cell is padded to 11 characters, matching the row heads.
  if (!aColNames.empty() && oPage) {
    std::string line = padRight(cCorner ? *cCorner : kv::sys::KO("변 수 명:  "), 11);
    for (const std::string& name : aColNames) {
      // Names are right-aligned in 14 characters. A longer name is not cut and pushes later
      // columns to the right.
      line += name.size() < 14 ? std::string(14 - name.size(), ' ') + name : name;
    }
    lines.push_back(line);
  }
  // Row heads are 11 characters wide: all blanks without row names, otherwise a blank plus the
  // name padded to 10. A missing name pads an empty string.
  auto rowHead = [&](std::size_t i) {
    if (aRowNames.empty()) return std::string(11, ' ');
    return " " + padRight(i < aRowNames.size() ? aRowNames[i] : std::string(), 10);
  };
  if (auto* v = std::get_if<TVector>(&m)) {
    for (std::size_t i = 0; i < v->size(); ++i) lines.push_back(rowHead(i) + ALIGN("", 0, (*v)[i], 5, 12));
  } else if (auto* mm = std::get_if<TMatrix>(&m)) {
    for (std::size_t i = 0; i < mm->size(); ++i) {
      std::string line = rowHead(i);
      for (double x : (*mm)[i]) line += ALIGN("", 0, x, 5, 12);
      lines.push_back(line);
    }
  } else {
    // A single number is shown as one row under row head 0.
    lines.push_back(rowHead(0) + ALIGN("", 0, std::get<double>(m), 5, 12));
  }
  for (const std::string& line : lines) {
    if (oPage) oPage->Add(line);
    else MSGINFO(line, "");
  }
  return lines;
}
KV_RESTRICT_ALARM_ON


}  // namespace kv::stats
