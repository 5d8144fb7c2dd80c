// Matrix algebra against known results (R's solve, det, eigen, cov), including the singular cases
// that the no-pivoting rules turn into zeros instead of a crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "platform/sys/cp949.h"
#include "stats/core/matrix.h"
#include "stats/core/page.h"

namespace kv::stats {
namespace {

void ExpectMatrixNear(const TMatrix& got, const TMatrix& want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[i].size(), want[i].size()) << "row " << i;
    for (std::size_t j = 0; j < want[i].size(); ++j) EXPECT_NEAR(got[i][j], want[i][j], tol) << i << "," << j;
  }
}

TEST(Matrix, ProductsAndShapes) {
  EXPECT_EQ(std::get<double>(*MATX(TVector{1, 2}, TVector{3, 4})), 11.0);
  EXPECT_EQ(std::get<TMatrix>(*MATX(TVector{1, 2}, TVector{3, 4}, false)), (TMatrix{{3, 4}, {6, 8}}));
  EXPECT_FALSE(MATX(TVector{1, 2}, TVector{3, 4, 5}));
  EXPECT_EQ(std::get<TVector>(*MATX(TVector{1, 2}, 3.0)), (TVector{3, 6}));
  EXPECT_EQ(std::get<TMatrix>(*MATX(TMatrix{{1, 2}}, 2.0)), (TMatrix{{2, 4}}));
  // R: c(1, 2) %*% matrix(c(1, 3, 2, 4), 2) = 7 10
  EXPECT_EQ(std::get<TVector>(*MATX(TVector{1, 2}, TMatrix{{1, 2}, {3, 4}})), (TVector{7, 10}));
  EXPECT_FALSE(MATX(TVector{1, 2}, TMatrix{{1, 2}, {3, 4}}, false));
  // R: matrix(c(1, 3, 2, 4), 2) %*% c(1, 1) = 3 7; and %*% itself = 7 10 / 15 22
  EXPECT_EQ(std::get<TVector>(*MATX(TMatrix{{1, 2}, {3, 4}}, TVector{1, 1})), (TVector{3, 7}));
  EXPECT_EQ(std::get<TMatrix>(*MATX(TMatrix{{1, 2}, {3, 4}}, TMatrix{{1, 2}, {3, 4}})), (TMatrix{{7, 10}, {15, 22}}));
  EXPECT_FALSE(MATX(TMatrix{{1, 2, 3}}, TMatrix{{1, 2}, {3, 4}}));

  EXPECT_EQ(std::get<TVector>(*MATPLUS(TVector{1, 2}, TVector{3, 4})), (TVector{4, 6}));
  EXPECT_EQ(std::get<TMatrix>(*MATMINUS(TMatrix{{5, 5}}, TMatrix{{1, 2}})), (TMatrix{{4, 3}}));
  EXPECT_FALSE(MATPLUS(TVector{1, 2}, TMatrix{{1, 2}}));
  EXPECT_FALSE(MATMINUS(TMatrix{{1, 2}}, TMatrix{{1, 2, 3}}));
  EXPECT_EQ(MATTRANS({{1, 2, 3}, {4, 5, 6}}), (TMatrix{{1, 4}, {2, 5}, {3, 6}}));
}

TEST(Matrix, CrossProductsMeansAndCovariance) {
  // Two variables (rows) over four cases. R: X <- rbind(c(1, 2, 3, 4), c(2, 1, 0, 5)); X %*% t(X)
  const TMatrix x = {{1, 2, 3, 4}, {2, 1, 0, 5}};
  const TMatrix sscp = {{30, 24}, {24, 30}};
  EXPECT_EQ(MATSSCP(x), sscp);
  EXPECT_EQ(ASSUM(x), sscp);
  const auto [sums, means] = ASUMMEAN(x);
  EXPECT_EQ(sums, (TVector{10, 8}));
  EXPECT_EQ(means, (TVector{2.5, 2}));
  // R: cov(t(X)) = 1.666667 1.333333 / 1.333333 4.666667
  ExpectMatrixNear(ACOV(sscp, means, 4), {{1.6666666667, 1.3333333333}, {1.3333333333, 4.6666666667}}, 1e-9);
  // One case: n - 1 = 0, and the division yields 0.
  EXPECT_EQ(ACOV({{4}}, {2}, 1), (TMatrix{{0}}));
}

TEST(Matrix, InverseAndDeterminant) {
  ExpectMatrixNear(MATI({{2, 0}, {0, 4}}), {{0.5, 0}, {0, 0.25}}, 0);
  // R: solve(matrix(c(4, 2, 1, 2, 5, 3, 1, 3, 6), 3))
  ExpectMatrixNear(MATI({{4, 2, 1}, {2, 5, 3}, {1, 3, 6}}),
                   {{0.31343283582, -0.1343283582, 0.01492537313},
                    {-0.13432835821, 0.3432835821, -0.14925373134},
                    {0.01492537313, -0.1492537313, 0.23880597015}},
                   1e-10);
  // A zero pivot: no row exchange takes place, the division yields 0, and the result is finite but
  // not an inverse.
  const TMatrix singular = MATI({{0, 1}, {1, 0}});
  for (const auto& row : singular)
    for (double v : row) EXPECT_TRUE(std::isfinite(v));

  EXPECT_EQ(MATDET({{0, 1}, {1, 0}}), -1.0);
  EXPECT_EQ(MATDET({{0, 0}, {1, 2}}), 0.0);
  EXPECT_EQ(MATDET({{1, 2}, {3, 4}}), -2.0);
  EXPECT_EQ(MATDET({{7}}), 7.0);
  EXPECT_TRUE(MATI({{1, 2, 3}, {4, 5, 6}}).empty());
  EXPECT_EQ(MATDET({{1, 2, 3}, {4, 5, 6}}), 0.0);
  // R: det(matrix(c(4, 2, 1, 2, 5, 3, 1, 3, 6), 3)) = 67; det(rbind(c(0, 3, 5), c(2, 0, 6), c(1, 4, 0))) = 58
  EXPECT_NEAR(MATDET({{4, 2, 1}, {2, 5, 3}, {1, 3, 6}}), 67.0, 1e-9);
  EXPECT_NEAR(MATDET({{0, 3, 5}, {2, 0, 6}, {1, 4, 0}}), 58.0, 1e-9);
  // A singular 3 x 3 (third row = first + second). R: det(...) = 0
  EXPECT_NEAR(MATDET({{1, 2, 3}, {4, 5, 6}, {5, 7, 9}}), 0.0, 1e-9);
}

TEST(Matrix, PowerMethod) {
  const auto e = EMAX({{2, 1}, {1, 2}});
  ASSERT_TRUE(e);
  EXPECT_DOUBLE_EQ(e->first, 3.0);
  EXPECT_EQ(e->second, (TVector{1, 1}));
  // The normalising element is the second, which never changes: the answer is 1 with {4, 1}.
  const auto d = EMAX({{2, 0}, {0, 1}});
  ASSERT_TRUE(d);
  EXPECT_DOUBLE_EQ(d->first, 1.0);
  EXPECT_EQ(d->second, (TVector{4, 1}));
  // R: eigen(matrix(c(4, 1, 1, 3), 2))$values[1] = 4.618034
  const auto s = EMAX({{4, 1}, {1, 3}});
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->first, 4.6180339887, 1e-8);
  EXPECT_NEAR(s->second[0] / s->second[1], 1.6180339887, 1e-8);
  // A rotation has no dominant real eigenvalue: no convergence within 1000 iterations.
  EXPECT_FALSE(EMAX({{0, -1}, {1, 0}}));
}

TEST(Matrix, ReportLines) {
  const std::vector<std::string> lines = MATOUT(TMatrix{{1.5, -2}, {1234567.123456, 0}}, {}, {"x1", "x2"});
  ASSERT_EQ(lines.size(), 2u);
  // " " + name in 10, then per value two blanks and 12 columns, or one blank and the longer text.
  EXPECT_EQ(lines[0], std::string(" x1        ") + "       1.50000" + "      -2.00000");
  EXPECT_EQ(lines[1], std::string(" x2        ") + " 1234567.12346" + "       0.00000");
  const std::vector<std::string> v = MATOUT(TVector{0.25, 1});
  EXPECT_EQ(v, (std::vector<std::string>{std::string(11, ' ') + "       0.25000", std::string(11, ' ') + "       1.00000"}));
}

TEST(Matrix, ReportLinesOnAPageWithKoreanCorner) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kv_matout_" + std::to_string(::getpid()) + ".txt");
  std::filesystem::remove(file);
  TTxtFile page(file.string());
  const std::vector<std::string> lines = MATOUT(TMatrix{{1, 0}, {0, 1}}, {"AGE", "WEIGHT"}, {"AGE", "WEIGHT"},
                                                std::nullopt, &page);
  // The default corner "변 수 명:  " is 11 CP949 bytes; column names right-aligned in 14.
  const std::string header = kv::sys::KO("변 수 명:  ") + std::string(11, ' ') + "AGE" + std::string(8, ' ') + "WEIGHT";
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], header);
  EXPECT_EQ(page.ReadLines(), lines);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace kv::stats
