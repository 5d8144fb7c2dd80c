// Factor extraction against R: factanal for maximum likelihood, psych::fa for principal factor, ULS and alpha,
// eigen for principal components and image factoring (textbook definition), and an independent optim of the
// textbook GLS criterion. The reference values and the R calls that made them are in
// fixtures/factor_references.txt (written by fixtures/make_factor_references.R).
#include "platform/numeric/factor_extraction.h"

#include <gtest/gtest.h>

#include "reference_file.h"

namespace kv::numeric {
namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

const std::vector<test::ReferenceCase>& References() {
  static const auto cases =
      test::ReadReferenceFile(std::string(KV_SOURCE_DIR) + "/tests/companion/fixtures/factor_references.txt");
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

}  // namespace
}  // namespace kv::numeric
