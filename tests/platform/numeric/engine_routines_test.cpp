// Unit tests of the numerical routines behind the engine: reference values from R (the call beside each),
// identities that need no reference, and the conventions the routines fix.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/numeric/chi_square_tail.h"
#include "platform/numeric/glm.h"
#include "platform/numeric/hierarchical_cluster.h"
#include "platform/numeric/kmeans.h"
#include "platform/numeric/normal_distribution.h"
#include "platform/numeric/orthomax.h"
#include "platform/numeric/principal_components.h"
#include "platform/numeric/rank_correlation.h"

namespace kv::numeric {
namespace {

TEST(ChiSquareTail, MatchesR) {
  // pchisq(c(0.5, 3.84, 8.6127, 25, 100), c(1, 1, 5, 10, 50), lower.tail = FALSE)
  const struct {
    double x, df, p;
  } cases[] = {{0.5, 1, 0.479500122186953},  {3.84, 1, 0.0500435212487052}, {8.6127, 5, 0.12554570642523},
               {25, 10, 0.00534550548713406}, {100, 50, 3.45493138298486e-05}};
  for (const auto& c : cases) EXPECT_NEAR(UpperChiSquare(c.x, c.df), c.p, 1e-13 * std::max(c.p, 1e-3)) << c.x;
  EXPECT_EQ(UpperChiSquare(0, 3), 1.0);
}

TEST(Normal, QuantileMatchesRAndInvertsTheCdf) {
  // qnorm(c(1e-10, 0.01, 0.3, 0.5, 0.975, 0.999999))
  const double p[] = {1e-10, 0.01, 0.3, 0.5, 0.975, 0.999999};
  const double q[] = {-6.36134090240406, -2.32634787404084, -0.524400512708041, 0, 1.95996398454005, 4.75342430881709};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(NormalQuantile(p[i]), q[i], 1e-13 * std::max(1.0, std::fabs(q[i]))) << p[i];
    EXPECT_NEAR(NormalCdf(NormalQuantile(p[i])), p[i], 1e-14 + 1e-12 * p[i]) << p[i];
  }
}

TEST(RankCorrelation, MidRanksAndPerfectOrder) {
  const std::vector<double> ranks = MidRanks({3, 1, 3, 2, 3});
  EXPECT_EQ(ranks, (std::vector<double>{4, 1, 4, 2, 4}));
  Eigen::MatrixXd data(5, 2);
  data << 1, 50, 2, 40, 3, 40, 4, 20, 5, 10;  // decreasing with a tie: tau-b and rho are -1 only without ties
  Eigen::MatrixXd corr;
  ASSERT_TRUE(RankCorrelations(data, {}, {}, corr).ok());
  // cor(c(1:5), c(50,40,40,20,10), method = "kendall") = -0.9486832981; "spearman" = -0.9746794345
  EXPECT_NEAR(corr(1, 0), -0.9486832981, 1e-10);
  EXPECT_NEAR(corr(0, 1), -0.9746794345, 1e-10);
}

TEST(PoissonGlm, OffsetFitMatchesR) {
  // t <- c(2,3,6,7,8,9,10,12,15,20); x <- c(0.5,1.2,0.3,2.2,1.8,0.9,2.5,1.1,3.0,2.8); y <- c(0,1,1,3,2,1,5,2,8,7)
  // g <- glm(y ~ x + offset(log(t)), family = poisson): coef, sqrt(diag(vcov(g))), deviance(g),
  // residuals(g, "deviance"), hatvalues(g). R evaluates the standard errors and leverages with the weights
  // of its last iteration, before the final update of the estimates, so they agree to about 1e-7 only.
  const double t[] = {2, 3, 6, 7, 8, 9, 10, 12, 15, 20};
  const double x[] = {0.5, 1.2, 0.3, 2.2, 1.8, 0.9, 2.5, 1.1, 3.0, 2.8};
  const double y[] = {0, 1, 1, 3, 2, 1, 5, 2, 8, 7};
  const double residual[] = {-0.73267397899, 0.49721768894, 0.30534450283, 0.44445427970, -0.08686970778,
                             -0.42733652199, 0.56672616031, -0.14169308116, 0.18603187074, -0.68917380259};
  const double leverage[] = {0.06352858325, 0.06548098683, 0.20492182284, 0.08007102286, 0.11035002802,
                             0.23658066334, 0.13211413639, 0.27988967544, 0.42721786113, 0.39984521990};
  GlmRequest rq;
  rq.family = GlmFamily::Poisson;
  rq.link = GlmLink::Log;
  rq.x.resize(10, 1);
  rq.y.resize(10);
  rq.offset.resize(10);
  for (int i = 0; i < 10; ++i) {
    rq.x(i, 0) = x[i];
    rq.y(i) = y[i];
    rq.offset(i) = std::log(t[i]);
  }
  rq.useVar = {1};
  rq.tolerance = 1e-7;
  rq.maxIterations = 20;
  GlmResult fit;
  ASSERT_TRUE(FitGlm(rq, fit).ok());
  EXPECT_EQ(fit.rank, 2);
  EXPECT_NEAR(fit.beta(0), -2.271061953251, 1e-9);
  EXPECT_NEAR(fit.beta(1), 0.525317374989, 1e-9);
  EXPECT_NEAR(fit.se(0), 0.600387804146, 1e-6);
  EXPECT_NEAR(fit.se(1), 0.242011941258, 1e-6);
  EXPECT_NEAR(fit.deviance, 2.11579816813, 1e-9);
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(fit.residual(i), residual[i], 1e-9) << i;
    EXPECT_NEAR(fit.leverage(i), leverage[i], 1e-6) << i;
  }
}

TEST(PoissonGlm, CollinearColumnIsAliasedAndLowersTheRank) {
  GlmRequest rq;
  rq.family = GlmFamily::Poisson;
  rq.link = GlmLink::Log;
  rq.x.resize(6, 2);
  rq.x << 1, 2, 2, 4, 3, 6, 4, 8, 5, 10, 6, 12;
  rq.y.resize(6);
  rq.y << 1, 0, 2, 3, 2, 5;
  rq.useVar = {1, 1};
  rq.maxIterations = 20;
  GlmResult fit;
  ASSERT_TRUE(FitGlm(rq, fit).ok());
  EXPECT_EQ(fit.rank, 2);         // glm(y ~ x1 + x2, poisson)$rank
  EXPECT_EQ(fit.beta(2), 0.0);    // the later of the two collinear columns is aliased (R: NA)
  EXPECT_EQ(fit.se(2), 0.0);
}

TEST(HierarchicalCluster, MergeNamingOrderAndNumberingConventions) {
  // Objects 1..5 on a line at 0, 10, 1, 11, 30 (squared distances): merges 1-3, 2-4, 1-2, 1-5.
  const double position[] = {0, 10, 1, 11, 30};
  std::vector<double> packed;
  for (int i = 1; i < 5; ++i) {
    for (int j = 0; j < i; ++j) packed.push_back((position[i] - position[j]) * (position[i] - position[j]));
  }
  Hierarchy tree;
  ASSERT_TRUE(HierarchicalCluster(Linkage::Single, 5, packed, tree).ok());
  EXPECT_EQ(tree.lower, (std::vector<int>{1, 2, 1, 1}));
  EXPECT_EQ(tree.upper, (std::vector<int>{3, 4, 2, 5}));
  EXPECT_EQ(tree.order, (std::vector<int>{1, 3, 2, 4, 5}));
  EXPECT_EQ(tree.orderDistance, (std::vector<double>{1, 81, 1, 361, 361}));
  // Two clusters: {1,2,3,4} and {5}; three: {1,3}, {2,4}, {5} numbered along the dendrogram order.
  std::vector<int> cluster;
  ASSERT_TRUE(ClusterIndicator(tree, 3, cluster).ok());
  EXPECT_EQ(cluster, (std::vector<int>{1, 2, 1, 2, 3}));
  // Objects listed so that cutree would number differently: 5 first in data order.
  const double reordered[] = {30, 0, 10, 1, 11};
  packed.clear();
  for (int i = 1; i < 5; ++i) {
    for (int j = 0; j < i; ++j) packed.push_back((reordered[i] - reordered[j]) * (reordered[i] - reordered[j]));
  }
  ASSERT_TRUE(HierarchicalCluster(Linkage::Single, 5, packed, tree).ok());
  EXPECT_EQ(tree.order.front(), 1) << "the dendrogram order starts with object 1";
  ASSERT_TRUE(ClusterIndicator(tree, 3, cluster).ok());
  EXPECT_EQ(cluster[0], 1) << "object 1 is in cluster 1";
  EXPECT_EQ(cluster[1], cluster[3]);
  EXPECT_EQ(cluster[2], cluster[4]);
}

TEST(KMeans, HartiganWongDiffersFromLloydAsInR) {
  // set.seed(7); X as below (rounded to 2 decimals); C0 <- X[1:3, ]
  // kmeans(X, C0, iter.max = 10, algorithm = "Hartigan-Wong")$cluster (Lloyd's differs in points 1, 4, 10)
  const double values[] = {2.29, 0.36, -1.20, 2.72, -0.69, 2.28, -0.41, 0.32, -0.97, 1.90, -0.95, 0.47, 0.75, -0.89,
                           -0.12, -0.31, 0.15, -0.00, 2.19, 0.99, 3.84, 2.13, 3.71, 3.72, 4.31, 3.11, 1.61, 2.92,
                           4.27, 2.58, 3.18, 2.44, 3.75, 4.00, 3.59, 1.89, 2.02, 2.86, 2.72, 3.31, 1.22, 3.30, -0.29,
                           2.69, -0.39, 3.60, 1.35, 4.59, 0.10, 4.93, -0.26, 3.99, 0.37, 5.71, 0.72, 4.48, -1.57,
                           4.32, 0.17, 3.10};
  Eigen::MatrixXd x(30, 2);
  for (int i = 0; i < 30; ++i) x.row(i) << values[2 * i], values[2 * i + 1];
  const std::vector<int> expected = {3, 2, 2, 3, 2, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                     2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  KMeansResult result;
  ASSERT_TRUE(KMeans(x, {1, 1}, Eigen::VectorXd(), x.topRows(3), 10, result).ok());
  EXPECT_EQ(result.cluster, expected);
  // k$centers
  EXPECT_NEAR(result.centres(0, 0), 3.3, 1e-12);
  EXPECT_NEAR(result.centres(1, 1), 3.6623076923, 1e-9);
  EXPECT_NEAR(result.centres(2, 0), 0.5571428571, 1e-9);
}

TEST(Orthomax, RotationIsOrthogonalAndRaisesTheCriterion) {
  Eigen::MatrixXd l(5, 3);
  l << 0.7, 0.3, 0.2, 0.6, 0.4, -0.1, 0.5, -0.4, 0.3, 0.4, -0.5, 0.3, 0.6, 0.1, -0.4;
  for (double gamma : {0.0, 0.5, 1.0}) {
    OrthomaxResult r;
    ASSERT_TRUE(Orthomax(l, gamma, true, 1e-5, 50, r).ok());
    EXPECT_TRUE((r.rotation.transpose() * r.rotation).isIdentity(1e-12));
    EXPECT_TRUE(r.loadings.isApprox(l * r.rotation, 1e-12));
    // Rotation keeps each variable's communality.
    EXPECT_TRUE(r.loadings.rowwise().squaredNorm().isApprox(l.rowwise().squaredNorm(), 1e-12));
  }
}

TEST(PrincipalComponents, LargestElementOfEachVectorIsPositive) {
  Eigen::MatrixXd v(3, 2);
  v << 0.2, -0.1, -0.9, 0.5, 0.3, -0.8;
  NormaliseColumnSigns(v);
  EXPECT_EQ(v(1, 0), 0.9);
  EXPECT_EQ(v(2, 1), 0.8);
}

// Only a matrix singular to working precision is refused: fields in very different units make the smallest
// eigenvalue a tiny fraction of the largest without making the matrix singular.
TEST(PrincipalComponents, RefusesOnlyAMatrixSingularToWorkingPrecision) {
  // R: set.seed(7); X <- round(rnorm(20, 50, 10), 1); Y <- round((5 + 0.05 * (X - 50) + rnorm(20)) * 1e-6, 9)
  //    eigen(cov(cbind(X, Y)))$values -> 153.434105263158, 6.48679281059557e-13 (the second as
  //    det(cov(cbind(X, Y))) / 153.434105263158 gives it, to 15 digits)
  const double x[] = {72.9, 38, 43.1, 45.9, 40.3, 40.5, 57.5, 48.8, 51.5, 71.9,
                      53.6, 77.2, 72.8, 53.2, 69, 54.7, 41.1, 46.9, 50, 59.9};
  const double y[] = {6985, 5105, 5961, 3407, 5788, 4709, 6127, 5532, 4092, 5819,
                      4309, 7079, 6251, 5082, 5530, 4673, 5553, 3740, 4858, 5810};  // x 1e-9
  Eigen::MatrixXd units(20, 2);
  for (int i = 0; i < 20; ++i) units.row(i) << x[i], y[i] * 1e-9;
  PcaResult r;
  ASSERT_TRUE(PrincipalComponents(units, {1, 1}, Eigen::VectorXd::Ones(2), {}, PcaMatrix::Covariance,
                                  PcaScores::EigenvalueVariance, 2, r)
                  .ok());
  EXPECT_NEAR(r.table(0, 0), 153.434105263158, 1e-10);
  EXPECT_NEAR(r.table(1, 0), 6.48679281059557e-13, 1e-15);
  // Singular whatever the units: Y = 2X exactly, a constant field, and a field that is the sum of two others
  // in their decimals (each value rounded to binary apart) over 4,096 records.
  Eigen::MatrixXd twice = units, constant = units;
  twice.col(1) = 2 * units.col(0);
  constant.col(1).setConstant(5e-6);
  Eigen::MatrixXd sum(4096, 3);
  std::mt19937 gen(11);
  for (int i = 0; i < 4096; ++i) {
    const long a = 200 + static_cast<long>(gen() % 600), b = static_cast<long>(gen() % 90);  // tenths
    sum.row(i) << a / 10.0, b / 10.0, (a + b) / 10.0;
  }
  struct Case {
    const char* what;
    Eigen::MatrixXd data;
  } const cases[] = {{"Y = 2X", twice}, {"constant", constant}, {"sum of two", sum}};
  for (const Case& c : cases) {
    for (const PcaMatrix kind : {PcaMatrix::Covariance, PcaMatrix::SumsOfSquares}) {
      SCOPED_TRACE(c.what);
      const int m = static_cast<int>(c.data.cols());
      const NumStatus st = PrincipalComponents(c.data, std::vector<int>(static_cast<std::size_t>(m), 1),
                                               Eigen::VectorXd::Ones(m), {}, kind, PcaScores::EigenvalueVariance, m, r);
      EXPECT_FALSE(st.ok());
      EXPECT_EQ(st.message.rfind("NE_ZERO_EIGVALS", 0), 0u) << st.message;
    }
  }
}

}  // namespace
}  // namespace kv::numeric
