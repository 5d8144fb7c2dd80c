// Factor extraction against R: factanal for maximum likelihood, psych::fa for principal factor, ULS and alpha,
// eigen for principal components and image factoring (textbook definition), and an independent optim of the
// textbook GLS criterion. The reference values and the R calls that made them are in
// fixtures/factor_references.txt (written by fixtures/make_factor_references.R).
#include "platform/numeric/factor_extraction.h"

#include <gtest/gtest.h>

#include "tests/reference_file.h"

namespace kv::numeric {
namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

const std::vector<test::ReferenceCase>& References() {
  static const auto cases =
      test::ReadReferenceFile(std::string(KV_SOURCE_DIR) + "/tests/platform/numeric/fixtures/factor_references.txt");
  return cases;
}

MatrixXd RowMajor(const std::vector<double>& v, int rows, int cols) {
  MatrixXd m(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m(i, j) = v.at(static_cast<size_t>(i * cols + j));
  return m;
}

VectorXd Vector(const std::vector<double>& v) { return Eigen::Map<const VectorXd>(v.data(), v.size()); }

// Tolerances: the closed-form methods and the fixed-point iterations (principal factor, alpha) agree to
// rounding; the criterion methods to where R's optimisers stop (psych's uls and R's L-BFGS-B end about 1e-5
// from the minimum, while ours converges quadratically), far inside the 6 decimals the result file prints.
double LoadingTolerance(FactorMethod m) {
  switch (m) {
    case FactorMethod::PrincipalComponent:
    case FactorMethod::Image: return 1e-8;
    case FactorMethod::PrincipalFactor:
    case FactorMethod::Alpha: return 1e-8;
    default: return 2e-5;
  }
}

TEST(FactorExtraction, MatchesRReferences) {
  ASSERT_FALSE(References().empty());
  for (const auto& ref : References()) {
    SCOPED_TRACE(ref.name);
    const int p = static_cast<int>(ref.one("p")), k = static_cast<int>(ref.one("k"));
    const auto method = FactorMethodFromLetter(ref.words.at("method")[0]);
    ASSERT_TRUE(method.has_value());
    FactorRequest request{*method, k, static_cast<int>(ref.one("n")), 1e-10, 500};
    const FactorOutcome out = ExtractFactors(RowMajor(ref.at("matrix"), p, p), request);
    ASSERT_TRUE(out.status.ok()) << out.status.message;
    const FactorExtraction& x = out.result;
    ASSERT_EQ(x.loadings.rows(), p);
    ASSERT_EQ(x.loadings.cols(), k);
    EXPECT_TRUE(x.converged);
    const MatrixXd expected = RowMajor(ref.at("loadings"), p, k);
    EXPECT_LE((x.loadings - expected).cwiseAbs().maxCoeff(), LoadingTolerance(*method))
        << "ours\n" << x.loadings << "\nR\n" << expected;
    if (ref.values.count("eigenvalues")) {
      EXPECT_LE((x.eigenvalues - Vector(ref.at("eigenvalues"))).cwiseAbs().maxCoeff(), 1e-8);
    }
    if (ref.values.count("unique")) {
      EXPECT_LE((x.uniqueVariances - Vector(ref.at("unique"))).cwiseAbs().maxCoeff(), 2e-5)
          << x.uniqueVariances.transpose() << "\n" << Vector(ref.at("unique")).transpose();
    }
    ASSERT_EQ(x.fit.has_value(), FactorMethodHasFitTest(*method));
    if (x.fit) {
      EXPECT_EQ(x.fit->df, static_cast<int>(ref.one("df")));
      // The criterion is flat at its minimum: R's early stop moves it by ~1e-10 only.
      EXPECT_NEAR(x.fit->functionMin, ref.one("fmin"), 1e-8);
      EXPECT_NEAR(x.fit->chiSquared, ref.one("chi"), 1e-6);
      EXPECT_NEAR(x.fit->pValue, ref.one("pvalue"), 1e-7);
      EXPECT_NEAR(x.fit->reliability, ref.one("reliability"), 1e-6);
    }
  }
}


// korvex asks for eps 1e-6 and at most 30 iterations: the criterion methods must converge within that on
// real matrices, since a non-converged fit would be reported as if it were one.
TEST(FactorExtraction, CriterionMethodsConvergeWithinKorvexLimits) {
  for (const auto& ref : References()) {
    const char letter = ref.words.at("method")[0];
    if (letter != 'M' && letter != 'G' && letter != 'U') continue;
    SCOPED_TRACE(ref.name);
    const int p = static_cast<int>(ref.one("p")), k = static_cast<int>(ref.one("k"));
    FactorRequest request{*FactorMethodFromLetter(letter), k, static_cast<int>(ref.one("n")), 1e-6, 30};
    const FactorOutcome out = ExtractFactors(RowMajor(ref.at("matrix"), p, p), request);
    ASSERT_TRUE(out.status.ok());
    EXPECT_TRUE(out.result.converged);
    EXPECT_LE(out.result.iterations, 30);
    EXPECT_LE((out.result.loadings - RowMajor(ref.at("loadings"), p, k)).cwiseAbs().maxCoeff(), 1e-4);
  }
}

// Each factor's column of loadings sums to a positive value, and factors come largest first.
TEST(FactorExtraction, SignAndOrderConventions) {
  const auto& ref = References().front();
  const int p = static_cast<int>(ref.one("p"));
  const MatrixXd r = RowMajor(ref.at("matrix"), p, p);
  for (char letter : std::string("PFMUGIA")) {
    SCOPED_TRACE(letter);
    const FactorOutcome out = ExtractFactors(r, FactorRequest{*FactorMethodFromLetter(letter), 3, 112, 1e-8, 200});
    ASSERT_TRUE(out.status.ok()) << out.status.message;
    const MatrixXd& l = out.result.loadings;
    for (int j = 0; j < l.cols(); ++j) {
      EXPECT_GT(l.col(j).sum(), 0);
      if (j > 0) {
        EXPECT_GE(l.col(j - 1).squaredNorm(), l.col(j).squaredNorm());
      }
    }
    for (int i = 1; i < p; ++i) EXPECT_GE(out.result.eigenvalues(i - 1), out.result.eigenvalues(i));
  }
}

// A correlation matrix of four variables, the fourth the sum of the first two, rounded to 6 decimals as
// korvex writes it (R: X <- cbind(a, b, c, a + b) for three independent columns; round(cor(X), 6)).
MatrixXd SingularMatrix() {
  MatrixXd r(4, 4);
  r << 1, 0, 0.2, 0.707107,  //
      0, 1, 0.1, 0.707107,   //
      0.2, 0.1, 1, 0.212132, //
      0.707107, 0.707107, 0.212132, 1;
  return r;
}

TEST(FactorExtraction, RefusesImpossibleRequests) {
  const MatrixXd good = RowMajor(References().front().at("matrix"), 6, 6);
  MatrixXd asymmetric = good;
  asymmetric(0, 1) += 0.01;
  MatrixXd notFinite = good;
  notFinite(2, 3) = notFinite(3, 2) = std::numeric_limits<double>::quiet_NaN();
  MatrixXd zeroDiagonal = good;
  zeroDiagonal(4, 4) = 0;
  // A field without variance: korvex writes 999 for all its correlations, its diagonal included.
  MatrixXd constantField = good;
  constantField.row(5).setConstant(999);
  constantField.col(5).setConstant(999);
  using M = FactorMethod;
  struct Case {
    const char* what;
    MatrixXd r;
    FactorRequest request;
    int code;
  };
  const std::vector<Case> cases = {
      {"no factor", good, {M::PrincipalComponent, 0, 100}, kBadParam},
      {"more factors than variables", good, {M::PrincipalFactor, 7, 100}, kBadParam},
      {"eps zero", good, {M::PrincipalFactor, 2, 100, 0.0, 30}, kBadParam},
      {"no iteration", good, {M::Alpha, 2, 100, 1e-6, 0}, kBadParam},
      {"asymmetric", asymmetric, {M::PrincipalComponent, 2, 100}, kRealArg},
      {"not finite", notFinite, {M::PrincipalComponent, 2, 100}, kRealArg},
      {"zero diagonal", zeroDiagonal, {M::PrincipalComponent, 2, 100}, kRealArg},
      {"constant field, PC", constantField, {M::PrincipalComponent, 2, 100}, kNotPosDef},
      {"constant field, ML", constantField, {M::MaximumLikelihood, 2, 100}, kNotPosDef},
      {"singular, ML", SingularMatrix(), {M::MaximumLikelihood, 1, 100}, kNotPosDef},
      {"singular, image", SingularMatrix(), {M::Image, 1, 100}, kNotPosDef},
      {"ML with one observation", good, {M::MaximumLikelihood, 2, 1}, kTooFewObs},
      {"GLS with negative df", MatrixXd::Identity(4, 4), {M::GeneralizedLeastSquares, 2, 100}, kTooFewObs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FactorOutcome out = ExtractFactors(c.r, c.request);
    EXPECT_EQ(out.status.code, c.code) << out.status.message;
    EXPECT_FALSE(out.status.message.empty());
  }
}

// A singular matrix still has principal components; 6 variables with 3 ML factors leave df = 0, which is
// fitted and reported with p-value 1.
TEST(FactorExtraction, SingularMatrixForComponentsAndZeroDegreesOfFreedom) {
  const FactorOutcome pc = ExtractFactors(SingularMatrix(), {FactorMethod::PrincipalComponent, 2, 100});
  ASSERT_TRUE(pc.status.ok()) << pc.status.message;
  EXPECT_NEAR(pc.result.eigenvalues(3), 0.0, 1e-5);

  const auto& ref = References().front();
  const FactorOutcome ml =
      ExtractFactors(RowMajor(ref.at("matrix"), 6, 6), {FactorMethod::MaximumLikelihood, 3, 112, 1e-6, 30});
  ASSERT_TRUE(ml.status.ok()) << ml.status.message;
  ASSERT_TRUE(ml.result.fit.has_value());
  EXPECT_EQ(ml.result.fit->df, 0);
  EXPECT_EQ(ml.result.fit->pValue, 1.0);
}

}  // namespace
}  // namespace kv::numeric
