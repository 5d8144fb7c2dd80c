// PCA through dlopen and in process: golden reports against R, the option letters that change what is read,
// the score scalings, and the failures.
#include <cmath>

#include "engine/engine.h"
#include "engine_test_util.h"

namespace {

using kvtest::CallExport;
using kvtest::ReadBlock;
using kvtest::ReportLf;
using kvtest::ScratchDir;
using kvtest::WriteText;

const char* kRows = "7 4 3 \r\n4 1 8 \r\n6 3 5 \r\n8 6 1 \r\n8 5 7 \r\n7 2 9 \r\n5 3 3 \r\n9 5 8 \r\n7 4 5 \r\n8 2 2 \r\n";

std::string Input(const std::string& letters, const std::string& rows = kRows, const std::string& tail = "1 1 1 3\r\n") {
  return letters + " 10 3\r\n" + rows + tail;
}

// Both expected reports were produced by tests/engine/r/pca_reference.R (eigen() of cov/cor, the sign rule
// "largest element positive", chi-square by Bartlett's multiplier, scores = centred (scaled) data x vectors).
// Rscript pca_reference.R V
const char* kCovarianceReport =
    "Principal Component Analysis\n"
    "\n"
    "Eigenvalues  Percentage  Cumulative     Chisq      DF     Sig\n"
    "               variation   variation\n"
    "\n"
    "     8.2739      0.6515      0.6515      8.6127      5.0000      0.1255 \n"
    "     3.6761      0.2895      0.9410      4.1183      2.0000      0.1276 \n"
    "     0.7499      0.0590      1.0000      0.0000      0.0000      0.0000 \n"
    "\n"
    "Eigenvectors \n"
    "\n"
    "  -0.1376    0.6990   -0.7017 \n"
    "  -0.2505    0.6609    0.7075 \n"
    "   0.9583    0.2731    0.0842 \n"
    "\n"
    "Scaled Eigenvectors \n"
    "\n"
    "  -0.3957    1.3403   -0.6077 \n"
    "  -0.7204    1.2671    0.6126 \n"
    "   2.7565    0.5236    0.0729 \n"
    "\n"
    "Principal component scores \n"
    "\n"
    "  -2.1514   -0.1731    0.1068 \n"
    "   3.8042   -2.8875    0.5104 \n"
    "   0.1532   -0.9869    0.2694 \n"
    "  -4.7065    1.3015    0.6517 \n"
    "   1.2938    2.2791    0.4492 \n"
    "   4.0993    0.1436   -0.8031 \n"
    "  -1.6258   -2.2321    0.8028 \n"
    "   2.1145    3.2512   -0.1684 \n"
    "  -0.2348    0.3730    0.2751 \n"
    "  -2.7464   -1.0689   -2.0940 \n"
    ;
// Rscript pca_reference.R C
const char* kCorrelationReport =
    "Principal Component Analysis\n"
    "\n"
    "Eigenvalues  Percentage  Cumulative     Chisq      DF     Sig\n"
    "               variation   variation\n"
    "\n"
    "     1.7688      0.5896      0.5896      4.9856      5.0000      0.4176 \n"
    "     0.9271      0.3090      0.8986      2.1190      2.0000      0.3466 \n"
    "     0.3041      0.1014      1.0000      0.0000      0.0000      0.0000 \n"
    "\n"
    "Eigenvectors \n"
    "\n"
    "   0.6420    0.3847   -0.6632 \n"
    "   0.6864    0.0971    0.7207 \n"
    "  -0.3417    0.9179    0.2017 \n"
    "\n"
    "Scaled Eigenvectors \n"
    "\n"
    "   0.8538    0.3704   -0.3658 \n"
    "   0.9128    0.0935    0.3975 \n"
    "  -0.4544    0.8838    0.1112 \n"
    "\n"
    "Principal component scores \n"
    "\n"
    "   0.5148   -0.6308    0.0335 \n"
    "  -2.6600    0.0628    0.3309 \n"
    "  -0.5840   -0.2906    0.1566 \n"
    "   2.0478   -0.9096    0.3663 \n"
    "   0.8833    0.9912    0.3415 \n"
    "  -1.0838    1.2086   -0.4471 \n"
    "  -0.7619   -1.1971    0.4481 \n"
    "   1.1828    1.5707   -0.0218 \n"
    "   0.2713    0.0233    0.1772 \n"
    "   0.1897   -0.8283   -1.3852 \n"
    ;

TEST(PcaExport, CovarianceAndCorrelationReportsMatchR) {
  ScratchDir dir;
  WriteText(dir.File("v.dat"), Input("V E U"));
  WriteText(dir.File("c.dat"), Input("C E U"));
  EXPECT_EQ(CallExport("PCA", dir.File("v.dat"), dir.File("v.out")).status, 0);
  EXPECT_EQ(CallExport("PCA", dir.File("c.dat"), dir.File("c.out")).status, 0);
  EXPECT_EQ(ReportLf(dir.File("v.out")), kCovarianceReport);
  EXPECT_EQ(ReportLf(dir.File("c.out")), kCorrelationReport);
}

TEST(PcaExport, DataSetsOfTheFixturesFolderMatchR) {
  // tests/engine/data/README.md:
  // - Rscript pca_reference.R usarrests pca_usarrests.dat (USArrests, flags 1 1 0 1: prcomp(USArrests[, -3],
  //   scale. = TRUE) up to the sign rule);
  // - Rscript pca_reference.R units pca_units.dat (X about 50 beside Y about 5e-6, covariance matrix:
  //   eigen(cov(cbind(X, Y)))$values = 153.4341, 6.49e-13, a ratio of the units, not a singular matrix).
  for (const char* set : {"pca_usarrests", "pca_units"}) {
    SCOPED_TRACE(set);
    const std::string data = std::string(KV_SOURCE_DIR) + "/tests/engine/data/" + set;
    ScratchDir dir;
    EXPECT_EQ(CallExport("PCA", data + ".dat", dir.File("out.txt")).status, 0);
    EXPECT_EQ(ReportLf(dir.File("out.txt")), kvtest::ReadText(data + ".ref"));
  }
}

TEST(PcaExport, InProcessDriverWritesTheSameReport) {
  ScratchDir dir;
  WriteText(dir.File("v.dat"), Input("V E U"));
  EXPECT_EQ(kv::engine::run_pca(dir.File("v.dat").c_str(), dir.File("v.out").c_str()), 0);
  EXPECT_EQ(ReportLf(dir.File("v.out")), kCovarianceReport);
}

TEST(PcaExport, LettersChangeWhatIsRead) {
  // A weight after each observation unless the letter is "U"; m scales after nvar only with the matrix "S".
  // Unit weights and the variables' own standard deviations as scales reproduce the unweighted correlation run.
  std::string weightedRows;
  std::istringstream rows(kRows);
  for (std::string line; std::getline(rows, line);) weightedRows += line.substr(0, line.size() - 1) + "1 \r\n";
  // sd = 1.52388392675 1.58113883008 2.80673792467 (R: apply(X, 2, sd))
  struct Case {
    std::string input;
  } cases[] = {
      {Input("C E W", weightedRows)},
      {Input("S E U", kRows, "1 1 1 3\r\n1.52388392675 1.58113883008 2.80673792467\r\n")},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), c.input);
    EXPECT_EQ(CallExport("PCA", dir.File("in.dat"), dir.File("out.txt")).status, 0) << c.input;
    EXPECT_EQ(ReportLf(dir.File("out.txt")), kCorrelationReport) << c.input;
  }
}

TEST(PcaExport, ScoreScalings) {
  // S: F'F = I; Z: each column has variance 1; U: the centred data times the vectors (variance = eigenvalue
  // for the covariance matrix, as E).
  struct Case {
    const char* letters;
    double columnSumOfSquares[3];
  } cases[] = {
      {"V S U", {1, 1, 1}},
      {"V Z U", {9, 9, 9}},
      {"V U U", {9 * 8.2739425804, 9 * 3.6761292668, 9 * 0.7499281528}},  // eigen(cov(X))$values
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), Input(c.letters));
    ASSERT_EQ(CallExport("PCA", dir.File("in.dat"), dir.File("out.txt")).status, 0);
    const auto scores = ReadBlock(ReportLf(dir.File("out.txt")), "scores", 2);
    ASSERT_EQ(scores.size(), 10u);
    for (int j = 0; j < 3; ++j) {
      double ss = 0;
      for (const auto& row : scores) ss += row[j] * row[j];
      EXPECT_NEAR(ss, c.columnSumOfSquares[j], 2e-3 * c.columnSumOfSquares[j]) << c.letters << " column " << j;
    }
  }
}

TEST(PcaExport, FailuresWriteTheMessageAndReturnTheCode) {
  struct Case {
    std::string input;
    const char* name;
  } cases[] = {
      {"C E U 3 3\n1 2 3\n2 1 3\n3 3 1\n1 1 1 3\n", "NE_OBSERV_LT_VAR"},                 // n <= nvar
      {"C E U 4 2\n1 5\n2 5\n3 5\n4 5\n1 1 2\n", "NE_ZERO_VARIANCE"},                     // constant variable
      {"C E U 4 2\n1 5\n2 6\n3 7\n4 9\n1 1 1\n", "NE_VAR_INCL_INDICATED"},                // nvar != flags
      {"V E U 5 2\n1 2\n2 4\n3 6\n4 8\n5 10\n1 1 2\n", "NE_ZERO_EIGVALS"},                 // collinear
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), c.input);
    const auto r = CallExport("PCA", dir.File("in.dat"), dir.File("out.txt"));
    EXPECT_GT(r.status, 0) << c.name;
    const std::string report = ReportLf(dir.File("out.txt"));
    EXPECT_EQ(report.rfind("Principal Component Analysis\n\n" + std::string(c.name) + ":", 0), 0u) << report;
  }
}

}  // namespace
