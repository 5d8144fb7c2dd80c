// Factor extraction by seven methods; see factor_extraction.h for the methods and the conventions fixed here.
#include "platform/numeric/factor_extraction.h"

#include "platform/numeric/chi_square_tail.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace kv::numeric {
namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

constexpr double kPsiLower = 0.005;  // unique variances stay inside [0.005, 1], as in factanal and psych
constexpr double kPsiUpper = 1.0;

// Eigen decomposition of a symmetric matrix with the values in decreasing order (vectors as columns).
struct Decomposition {
  VectorXd values;
  MatrixXd vectors;
};

Decomposition DecomposeDescending(const MatrixXd& a) {
  Eigen::SelfAdjointEigenSolver<MatrixXd> solver(a);
  const Eigen::Index p = a.rows();
  Decomposition d{VectorXd(p), MatrixXd(p, p)};
  for (Eigen::Index i = 0; i < p; ++i) {
    d.values(i) = solver.eigenvalues()(p - 1 - i);
    d.vectors.col(i) = solver.eigenvectors().col(p - 1 - i);
  }
  return d;
}

// L = V_k * sqrt(max(lambda_k, 0)): principal axes of a symmetric matrix.
MatrixXd PrincipalAxes(const Decomposition& d, int k) {
  MatrixXd l = d.vectors.leftCols(k);
  for (int j = 0; j < k; ++j) l.col(j) *= std::sqrt(std::max(d.values(j), 0.0));
  return l;
}

VectorXd RowSumsOfSquares(const MatrixXd& l) { return l.rowwise().squaredNorm(); }

VectorXd SquaredMultipleCorrelations(const MatrixXd& rInverse) {
  return (VectorXd::Ones(rInverse.rows()) - rInverse.diagonal().cwiseInverse());
}

// ---- The three criterion methods: minimised over Psi with the loadings concentrated out. ----

enum class Criterion { kUls, kGls, kMl };

struct CriterionContext {
  Criterion criterion;
  const MatrixXd& r;
  const MatrixXd& rInverse;
  double logDetR;
  int k;
};

struct CriterionPoint {
  MatrixXd loadings;
  VectorXd eigenvalues;
  double value = 0;
  VectorXd gradient;
};

// The best loadings for a given Psi, the criterion and its gradient with respect to Psi. Because the loadings
// are optimal for Psi, the gradient of the concentrated criterion is the partial derivative of the full one:
// diag(W (S - R) W) with W = S^-1 (ML), R^-1 (GLS) or I (ULS), S = LL' + Psi.
CriterionPoint EvaluateCriterion(const CriterionContext& c, const VectorXd& psi) {
  const Eigen::Index p = psi.size();
  CriterionPoint pt;
  if (c.criterion == Criterion::kUls) {
    MatrixXd reduced = c.r;
    reduced.diagonal() -= psi;
    Decomposition d = DecomposeDescending(reduced);
    pt.loadings = PrincipalAxes(d, c.k);
    pt.eigenvalues = d.values;
  } else {
    const VectorXd root = psi.cwiseSqrt();
    const VectorXd invRoot = root.cwiseInverse();
    MatrixXd scaled = invRoot.asDiagonal() * c.r * invRoot.asDiagonal();
    Decomposition d = DecomposeDescending(scaled);
    MatrixXd l = d.vectors.leftCols(c.k);
    for (int j = 0; j < c.k; ++j) l.col(j) *= std::sqrt(std::max(d.values(j) - 1.0, 0.0));
    pt.loadings = root.asDiagonal() * l;
    pt.eigenvalues = d.values;
  }
  MatrixXd sigma = pt.loadings * pt.loadings.transpose();
  sigma.diagonal() += psi;
  const MatrixXd diff = sigma - c.r;  // S - R
  switch (c.criterion) {
    case Criterion::kUls:
      pt.value = 0.5 * diff.squaredNorm();
      pt.gradient = diff.diagonal();
      break;
    case Criterion::kGls: {
      const MatrixXd m = MatrixXd::Identity(p, p) - c.rInverse * sigma;
      pt.value = 0.5 * (m * m).trace();
      pt.gradient = (c.rInverse * diff * c.rInverse).diagonal();
      break;
    }
    case Criterion::kMl: {
      Eigen::LLT<MatrixXd> llt(sigma);
      const MatrixXd sInverse = llt.solve(MatrixXd::Identity(p, p));
      double logDetS = 0;
      for (Eigen::Index i = 0; i < p; ++i) logDetS += 2.0 * std::log(llt.matrixL()(i, i));
      pt.value = logDetS - c.logDetR + (c.r * sInverse).trace() - static_cast<double>(p);
      pt.gradient = (sInverse * diff * sInverse).diagonal();
      break;
    }
  }
  return pt;
}

VectorXd ClampPsi(VectorXd psi) {
  for (Eigen::Index i = 0; i < psi.size(); ++i) psi(i) = std::clamp(psi(i), kPsiLower, kPsiUpper);
  return psi;
}

struct CriterionSolution {
  CriterionPoint point;
  VectorXd psi;
  int iterations = 0;
  bool converged = false;
};

// Projected Newton on Psi in the box [kPsiLower, kPsiUpper]: variables at a bound whose gradient points
// outward stay there; the others take a Newton step (Hessian by forward differences of the gradient, its
// eigenvalues floored so that the step descends), halved until the Armijo condition holds.
CriterionSolution MinimiseCriterion(const CriterionContext& c, VectorXd psi, double eps, int maxit) {
  const Eigen::Index p = psi.size();
  constexpr double kBoundSlack = 1e-12;
  constexpr double kDiffStep = 1e-5;
  CriterionSolution s;
  s.psi = ClampPsi(std::move(psi));
  s.point = EvaluateCriterion(c, s.psi);
  for (int it = 1; it <= maxit; ++it) {
    const VectorXd& g = s.point.gradient;
    std::vector<Eigen::Index> freeVars;
    for (Eigen::Index i = 0; i < p; ++i) {
      const bool heldLow = s.psi(i) <= kPsiLower + kBoundSlack && g(i) > 0;
      const bool heldHigh = s.psi(i) >= kPsiUpper - kBoundSlack && g(i) < 0;
      if (!heldLow && !heldHigh) freeVars.push_back(i);
    }
    if (freeVars.empty()) {
      s.converged = true;
      break;
    }
    const Eigen::Index m = static_cast<Eigen::Index>(freeVars.size());
    MatrixXd h(m, m);
    VectorXd gFree(m);
    for (Eigen::Index a = 0; a < m; ++a) {
      const Eigen::Index j = freeVars[a];
      gFree(a) = g(j);
      // Forward differences: half the cost of central ones; their O(h) error only slows the final
      // convergence from quadratic to a linear rate of about 1e-5 per step.
      VectorXd up = s.psi;
      up(j) += kDiffStep;
      const VectorXd gUp = EvaluateCriterion(c, up).gradient;
      for (Eigen::Index b = 0; b < m; ++b) h(b, a) = (gUp(freeVars[b]) - g(freeVars[b])) / kDiffStep;
    }
    h = 0.5 * (h + h.transpose()).eval();
    Eigen::SelfAdjointEigenSolver<MatrixXd> hs(h);
    const double floor = std::max(1e-10, 1e-8 * hs.eigenvalues().cwiseAbs().maxCoeff());
    VectorXd lambda = hs.eigenvalues().cwiseAbs().cwiseMax(floor);
    VectorXd dFree = -(hs.eigenvectors() * (lambda.cwiseInverse().asDiagonal() *
                                              (hs.eigenvectors().transpose() * gFree)));
    if (gFree.dot(dFree) >= 0) dFree = -gFree;
    VectorXd direction = VectorXd::Zero(p);
    for (Eigen::Index a = 0; a < m; ++a) direction(freeVars[a]) = dFree(a);

    // Converged when the full (projected) Newton step is below eps; judging by the step actually taken
    // would stop early whenever the line search had to shorten it.
    const double newtonStep = (ClampPsi(s.psi + direction) - s.psi).cwiseAbs().maxCoeff();

    double t = 1.0;
    bool accepted = false;
    VectorXd candidate;
    CriterionPoint next;
    for (int halving = 0; halving < 50; ++halving, t *= 0.5) {
      candidate = ClampPsi(s.psi + t * direction);
      next = EvaluateCriterion(c, candidate);
      if (next.value <= s.point.value + 1e-4 * g.dot(candidate - s.psi)) {
        accepted = true;
        break;
      }
    }
    s.iterations = it;
    if (!accepted) {  // no descent left at the resolution of double precision: we are at the minimum
      s.converged = true;
      break;
    }
    // A step that no longer lowers the criterion beyond rounding also ends the search: a tight eps can lie
    // below the noise of the difference Hessian.
    const bool stalled = s.point.value - next.value <= 1e-14 * std::abs(s.point.value);
    s.psi = candidate;
    s.point = std::move(next);
    if (newtonStep < eps || stalled) {
      s.converged = true;
      break;
    }
  }
  return s;
}

// ---- Post-processing shared by all methods. ----

// Orders the factors by decreasing sum of squared loadings and fixes each column's sign (header).
MatrixXd NormaliseFactors(const MatrixXd& l) {
  const Eigen::Index k = l.cols();
  std::vector<Eigen::Index> order(k);
  std::iota(order.begin(), order.end(), 0);
  const VectorXd ss = l.colwise().squaredNorm();
  std::stable_sort(order.begin(), order.end(), [&](Eigen::Index a, Eigen::Index b) { return ss(a) > ss(b); });
  MatrixXd out(l.rows(), k);
  for (Eigen::Index j = 0; j < k; ++j) {
    VectorXd col = l.col(order[j]);
    const double sum = col.sum();
    double sign = sum < 0 ? -1.0 : 1.0;
    if (std::abs(sum) < 1e-12) {
      Eigen::Index big = 0;
      col.cwiseAbs().maxCoeff(&big);
      sign = col(big) < 0 ? -1.0 : 1.0;
    }
    out.col(j) = sign * col;
  }
  return out;
}

double GlsNullCriterion(const MatrixXd& rInverse) {
  // min over diagonal Psi of 1/2 tr[(I - R^-1 Psi)^2] = 1/2 (p - 2 a'psi + psi' (R^-1 o R^-1) psi),
  // a = diag(R^-1): psi = (R^-1 o R^-1)^-1 a.
  const Eigen::Index p = rInverse.rows();
  const MatrixXd hadamard = rInverse.cwiseProduct(rInverse);
  const VectorXd psi = hadamard.ldlt().solve(VectorXd(rInverse.diagonal()));
  const MatrixXd m = MatrixXd::Identity(p, p) - rInverse * psi.asDiagonal();
  return 0.5 * (m * m).trace();
}

int FactorDegreesOfFreedom(int p, int k) { return ((p - k) * (p - k) - p - k) / 2; }

FactorFitTest FitStatistics(double functionMin, double nullFunction, int p, int k, int n) {
  FactorFitTest t;
  t.df = FactorDegreesOfFreedom(p, k);
  t.functionMin = functionMin;
  const double multiplier = n - 1.0 - (2.0 * p + 5.0) / 6.0 - 2.0 * k / 3.0;
  t.chiSquared = std::max(0.0, multiplier * functionMin);
  t.pValue = t.df > 0 ? UpperChiSquare(t.chiSquared, t.df) : 1.0;
  // Tucker-Lewis: quotients with a zero divisor are 0, as everywhere in this system.
  auto quotient = [](double a, double b) { return b == 0 ? 0.0 : a / b; };
  const double nullDf = p * (p - 1) / 2.0;
  const double m0 = quotient(nullFunction, nullDf);
  const double mk = quotient(functionMin, t.df);
  t.reliability = quotient(m0 - mk, m0 - quotient(1.0, multiplier));
  return t;
}

NumStatus Fail(int code, const std::string& text) { return NumStatus::Fail(code, text); }

}  // namespace

std::optional<FactorMethod> FactorMethodFromLetter(char letter) {
  switch (letter) {
    case 'P': return FactorMethod::PrincipalComponent;
    case 'F': return FactorMethod::PrincipalFactor;
    case 'M': return FactorMethod::MaximumLikelihood;
    case 'U': return FactorMethod::UnweightedLeastSquares;
    case 'G': return FactorMethod::GeneralizedLeastSquares;
    case 'I': return FactorMethod::Image;
    case 'A': return FactorMethod::Alpha;
    default: return std::nullopt;
  }
}

bool FactorMethodHasFitTest(FactorMethod method) {
  return method == FactorMethod::MaximumLikelihood || method == FactorMethod::GeneralizedLeastSquares;
}

FactorOutcome ExtractFactors(const MatrixXd& input, const FactorRequest& request) {
  FactorOutcome out;
  const Eigen::Index p = input.rows();
  const int k = request.nFactors;
  const FactorMethod method = request.method;

  // Argument checks.
  if (p < 1 || input.cols() != p)
    return {Fail(kBadParam, "NE_BAD_PARAM: the matrix must be square with at least one row, it is " +
                                std::to_string(input.rows()) + " x " + std::to_string(input.cols())), {}};
  if (k < 1 || k > p)
    return {Fail(kBadParam, "NE_BAD_PARAM: nFactors = " + std::to_string(k) + ", valid 1.." + std::to_string(p)), {}};
  if (!(request.eps > 0) || !std::isfinite(request.eps))
    return {Fail(kBadParam, "NE_BAD_PARAM: eps = " + std::to_string(request.eps) + ", valid > 0"), {}};
  if (request.maxIterations < 1)
    return {Fail(kBadParam, "NE_BAD_PARAM: maxIterations = " + std::to_string(request.maxIterations) +
                                ", valid >= 1"), {}};
  const bool needsN = FactorMethodHasFitTest(method) || method == FactorMethod::Alpha;
  if (needsN && request.nObservations < 2)
    return {Fail(kTooFewObs, "NE_TOO_FEW_OBS: nObservations = " + std::to_string(request.nObservations) +
                                 ", valid >= 2"), {}};
  if (FactorMethodHasFitTest(method) && FactorDegreesOfFreedom(static_cast<int>(p), k) < 0)
    return {Fail(kTooFewObs, "NE_TOO_FEW_OBS: " + std::to_string(k) + " factors of " + std::to_string(p) +
                                 " variables leave negative degrees of freedom"), {}};

  // The matrix: finite, symmetric to the 6 decimals it is written with, positive diagonal.
  for (Eigen::Index i = 0; i < p; ++i) {
    for (Eigen::Index j = 0; j < p; ++j) {
      if (!std::isfinite(input(i, j)))
        return {Fail(kRealArg, "NE_REAL_ARG: the matrix holds a value that is not finite"), {}};
      if (std::abs(input(i, j) - input(j, i)) > 1e-6 * std::max(1.0, std::abs(input(i, j))))
        return {Fail(kRealArg, "NE_REAL_ARG: the matrix is not symmetric"), {}};
    }
    if (!(input(i, i) > 0)) return {Fail(kRealArg, "NE_REAL_ARG: a diagonal element is not positive"), {}};
  }
  const MatrixXd r = 0.5 * (input + input.transpose());
  const Decomposition rd = DecomposeDescending(r);
  // A matrix written with 6 decimals is off by up to 5e-7 per element, so by p * 5e-7 in its eigenvalues:
  // below -p * 1e-6 it is not positive semi-definite, within +-p * 1e-6 it counts as singular.
  const double tolerance = 1e-6 * static_cast<double>(p) * std::max(1.0, rd.values(0));
  const double smallest = rd.values(p - 1);
  if (smallest < -tolerance)
    return {Fail(kNotPosDef, "NE_MAT_NOT_POS_DEF: the matrix is not positive semi-definite"), {}};
  if (method != FactorMethod::PrincipalComponent && smallest <= tolerance)
    return {Fail(kNotPosDef, "NE_MAT_NOT_POS_DEF: the matrix is singular"), {}};

  FactorExtraction& x = out.result;
  const double eps = request.eps;
  const int maxit = request.maxIterations;

  if (method == FactorMethod::PrincipalComponent) {
    x.loadings = PrincipalAxes(rd, k);
    x.eigenvalues = rd.values;
    x.uniqueVariances = VectorXd::Ones(p) - RowSumsOfSquares(x.loadings);
    x.loadings = NormaliseFactors(x.loadings);
    return out;
  }

  const MatrixXd rInverse = r.llt().solve(MatrixXd::Identity(p, p));

  switch (method) {
    case FactorMethod::PrincipalFactor:
    case FactorMethod::Alpha: {
      const bool alpha = method == FactorMethod::Alpha;
      VectorXd h2 = SquaredMultipleCorrelations(rInverse);
      x.converged = false;
      for (int it = 1; it <= maxit; ++it) {
        MatrixXd reduced = r;
        reduced.diagonal() = h2;
        VectorXd h = h2.cwiseMax(1e-12).cwiseSqrt();
        if (alpha) reduced = h.cwiseInverse().asDiagonal() * reduced * h.cwiseInverse().asDiagonal();
        const Decomposition d = DecomposeDescending(reduced);
        x.loadings = PrincipalAxes(d, k);
        if (alpha) x.loadings = h.asDiagonal() * x.loadings;
        x.eigenvalues = d.values;
        const VectorXd next = RowSumsOfSquares(x.loadings);
        const double change = (next - h2).cwiseAbs().maxCoeff();
        h2 = next;
        x.iterations = it;
        if (change < eps) {
          x.converged = true;
          break;
        }
      }
      x.uniqueVariances = VectorXd::Ones(p) - h2;
      break;
    }
    case FactorMethod::Image: {
      const VectorXd antiImage = rInverse.diagonal().cwiseInverse();
      MatrixXd g = r + antiImage.asDiagonal() * rInverse * antiImage.asDiagonal();
      g.diagonal() -= 2.0 * antiImage;
      const Decomposition d = DecomposeDescending(0.5 * (g + g.transpose()));
      x.loadings = PrincipalAxes(d, k);
      x.eigenvalues = d.values;
      x.uniqueVariances = VectorXd::Ones(p) - RowSumsOfSquares(x.loadings);
      break;
    }
    case FactorMethod::UnweightedLeastSquares:
    case FactorMethod::GeneralizedLeastSquares:
    case FactorMethod::MaximumLikelihood: {
      const Criterion criterion = method == FactorMethod::UnweightedLeastSquares ? Criterion::kUls
                                  : method == FactorMethod::GeneralizedLeastSquares ? Criterion::kGls
                                                                                      : Criterion::kMl;
      const double logDetR = rd.values.array().log().sum();
      const CriterionContext c{criterion, r, rInverse, logDetR, k};
      // Start: 1 - SMC for ULS (psych), (1 - k/2p) / diag(R^-1) for ML and GLS (factanal).
      VectorXd start = criterion == Criterion::kUls
                           ? VectorXd(rInverse.diagonal().cwiseInverse())
                           : VectorXd((1.0 - 0.5 * k / static_cast<double>(p)) * rInverse.diagonal().cwiseInverse());
      CriterionSolution s = MinimiseCriterion(c, start, eps, maxit);
      x.loadings = s.point.loadings;
      x.eigenvalues = s.point.eigenvalues;
      x.uniqueVariances = s.psi;
      x.iterations = s.iterations;
      x.converged = s.converged;
      if (criterion != Criterion::kUls) {
        const double nullFunction = criterion == Criterion::kMl ? -logDetR : GlsNullCriterion(rInverse);
        x.fit = FitStatistics(s.point.value, nullFunction, static_cast<int>(p), k, request.nObservations);
      }
      break;
    }
    case FactorMethod::PrincipalComponent:
      break;
  }
  if (!x.loadings.allFinite() || !x.eigenvalues.allFinite() || !x.uniqueVariances.allFinite())
    return {Fail(kNotConverged, "NE_NOT_CONVERGED: the extraction produced values that are not finite"), {}};
  x.loadings = NormaliseFactors(x.loadings);
  return out;
}

}  // namespace kv::numeric
