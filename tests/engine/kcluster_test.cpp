// KCLUSTER through dlopen: Hartigan-Wong k-means against R's kmeans from the same centres, fewer used
// variables than columns, weights, and the failures.
#include "engine_test_util.h"

namespace {

using kvtest::CallExport;
using kvtest::ReportLf;
using kvtest::ScratchDir;
using kvtest::WriteText;

const char* kSetA =
    "U 12 2 2 3 10 \r\n\r\n1 1 \r\n1.5 2 \r\n3 4 \r\n5 7 \r\n3.5 5 \r\n4.5 5 \r\n3.5 4.5 \r\n9 9 \r\n8.5 9.5 \r\n"
    "9.5 8 \r\n2 1.2 \r\n5.5 6.5 \r\n\r\n1 1 \r\n3 4 \r\n9 9 \r\n\r\n1 1 \r\n";

TEST(KclusterExport, ReportMatchesR) {
  // Rscript tests/engine/r/kcluster_reference.R a:
  // kmeans(X, centers = X[c(1, 3, 8), ], iter.max = 10, algorithm = "Hartigan-Wong")
  ScratchDir dir;
  WriteText(dir.File("in.dat"), kSetA);
  EXPECT_EQ(CallExport("KCLUSTER", dir.File("in.dat"), dir.File("out.txt")).status, 0);
  EXPECT_EQ(ReportLf(dir.File("out.txt")),
            "K-Means Cluster Analysis\n\n"
            "The number of points in each cluster\n\n"
            "      3\n"
            "      6\n"
            "      3\n"
            "\nThe final cluster centres\n\n"
            "1.5000 4.1667 9.0000 \n"
            "1.4000 5.3333 8.8333 \n"
            "\nThe cluster each point belongs to\n\n"
            "     1\n"
            "     1\n"
            "     2\n"
            "     2\n"
            "     2\n"
            "     2\n"
            "     2\n"
            "     3\n"
            "     3\n"
            "     3\n"
            "     1\n"
            "     2\n"
            );
}

TEST(KclusterExport, FewerVariablesThanColumnsReadsAndPrintsNvar) {
  // Rscript tests/engine/r/kcluster_reference.R b: kmeans on columns 1 and 3 from centres (2,3), (8,8).
  ScratchDir dir;
  WriteText(dir.File("in.dat"),
            "U 10 3 2 2 10\n2 9 3\n2.5 1 3.5\n8 4 8\n7.5 3 9\n1 7 2\n8.5 2 7.5\n4 5 4\n5 5 5.5\n1.5 6 1\n9 1 8.5\n"
            "2 3\n8 8\n1 0 1\n");
  EXPECT_EQ(CallExport("KCLUSTER", dir.File("in.dat"), dir.File("out.txt")).status, 0);
  const std::string report = ReportLf(dir.File("out.txt"));
  EXPECT_NE(report.find("The final cluster centres\n\n2.6667 8.2500 \n3.1667 8.2500 \n\nThe cluster"), std::string::npos)
      << report;
  const auto members = kvtest::ReadBlock(report, "belongs", 2);
  const int expected[] = {1, 1, 2, 2, 1, 2, 1, 1, 1, 2};
  ASSERT_EQ(members.size(), 10u);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(members[i][0], expected[i]) << i;
}

TEST(KclusterExport, SecondDataSetNeedsSeveralPasses) {
  // kmeans(matrix(1:10), centers = matrix(1:3), iter.max = 10, algorithm = "Hartigan-Wong"):
  // size 3 3 4, centres 2 5 8.5, converged after 3 iterations.
  ScratchDir dir;
  WriteText(dir.File("in.dat"), "U 10 1 1 3 10\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n1\n2\n3\n1\n");
  EXPECT_EQ(CallExport("KCLUSTER", dir.File("in.dat"), dir.File("out.txt")).status, 0);
  EXPECT_EQ(ReportLf(dir.File("out.txt")),
            "K-Means Cluster Analysis\n\nThe number of points in each cluster\n\n      3\n      3\n      4\n"
            "\nThe final cluster centres\n\n2.0000 5.0000 8.5000 \n"
            "\nThe cluster each point belongs to\n\n"
            "     1\n     1\n     1\n     2\n     2\n     2\n     3\n     3\n     3\n     3\n");
}

TEST(KclusterExport, WeightsCountAsRepeatedObservations) {
  // Weight 2 on an observation gives the same centres as writing it twice: centres of {0, 0(x2), 1} and
  // {10, 11} are 1/3 and 10.5.
  ScratchDir dir;
  WriteText(dir.File("in.dat"), "W 4 1 1 2 10\n0 2\n1 1\n10 1\n11 1\n0\n10\n1\n");
  EXPECT_EQ(CallExport("KCLUSTER", dir.File("in.dat"), dir.File("out.txt")).status, 0);
  EXPECT_NE(ReportLf(dir.File("out.txt")).find("The final cluster centres\n\n0.3333 10.5000 \n"), std::string::npos);
}

TEST(KclusterExport, FailuresReportTheMessage) {
  const struct {
    std::string input;
    const char* name;
  } cases[] = {
      // No observation is nearest to the third centre.
      {"U 4 1 1 3 10\n0\n1\n10\n11\n0\n10\n100\n1\n", "NE_CLUSTER_EMPTY"},
      // 1..10 from centres 1, 2, 3 needs three passes; R: kmeans(matrix(1:10), centers = matrix(1:3),
      // iter.max = 1, algorithm = "Hartigan-Wong") warns "did not converge in 1 iteration".
      {"U 10 1 1 3 1\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n1\n2\n3\n1\n", "NE_TOO_MANY"},
      {"U 3 1 1 4 10\n0\n1\n2\n0\n1\n2\n3\n1\n", "NE_INT_2"},  // more clusters than observations
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), c.input);
    EXPECT_GT(CallExport("KCLUSTER", dir.File("in.dat"), dir.File("out.txt")).status, 0) << c.name;
    EXPECT_EQ(ReportLf(dir.File("out.txt")).rfind("K-Means Cluster Analysis\n\n" + std::string(c.name) + ":", 0), 0u)
        << ReportLf(dir.File("out.txt"));
  }
}

}  // namespace
