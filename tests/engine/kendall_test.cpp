// KENDALL through dlopen: tau-b and Spearman's rho with ties against R, the optional flag lists, the range
// message and a constant variable.
#include "engine_test_util.h"

namespace {

using kvtest::CallExport;
using kvtest::ReportLf;
using kvtest::ScratchDir;
using kvtest::WriteText;

// Three variables with ties in each, written as korvex writes them (m n, then the rows).
const char* kTiedData =
    "3 10\r\n1 2 5 \r\n2 1 5 \r\n2 3 4 \r\n3 3 3 \r\n4 5 3 \r\n5 4 2 \r\n5 6 2 \r\n6 6 1 \r\n7 8 1 \r\n8 7 1 \r\n";

TEST(KendallExport, TiedDataMatchesRByteForByte) {
  // X <- cbind(c(1,2,2,3,4,5,5,6,7,8), c(2,1,3,3,5,4,6,6,8,7), c(5,5,4,3,3,2,2,1,1,1))
  // cor(X, method = "kendall"): 0.8139534884 -0.9279339520 -0.8546760084
  // cor(X, method = "spearman"): 0.9325153374 -0.9751961908 -0.9346928346
  ScratchDir dir;
  WriteText(dir.File("_TMP_01.DAT"), kTiedData);
  const auto r = CallExport("KENDALL", dir.File("_TMP_01.DAT"), dir.File("_TMP_01.OUT"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReportLf(dir.File("_TMP_01.OUT")),
            "Kendall Spearman Rank Correlation Coefficients\n"
            "\nCorrelation coefficients:\n\n"
            " 1.00000  0.93252 -0.97520 \n"
            " 0.81395  1.00000 -0.93469 \n"
            "-0.92793 -0.85468  1.00000 \n");
}

TEST(KendallExport, SecondDataSetTwoVariables) {
  // Y <- cbind(c(3.1,2.2,2.2,5.0,4.1,4.1,4.1,1.0,6.2,7.3,7.3,0.5), c(10,12,12,15,11,11,16,9,15,20,18,9))
  // cor(Y, method = "kendall")[2,1] = 0.6992101005; cor(Y, method = "spearman")[1,2] = 0.8327454867
  ScratchDir dir;
  WriteText(dir.File("in.dat"),
            "2 12\n3.1 10\n2.2 12\n2.2 12\n5.0 15\n4.1 11\n4.1 11\n4.1 16\n1.0 9\n6.2 15\n7.3 20\n7.3 18\n0.5 9\n");
  EXPECT_EQ(CallExport("KENDALL", dir.File("in.dat"), dir.File("out.txt")).status, 0);
  const auto m = kvtest::ReadBlock(ReportLf(dir.File("out.txt")), "Correlation coefficients:", 2);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_NEAR(m[1][0], 0.69921, 5e-6);
  EXPECT_NEAR(m[0][1], 0.83275, 5e-6);
}

TEST(KendallExport, FlagListsChooseVariablesAndObservations) {
  // Variables 1 and 3, observations 1,2,3,5,6,8,9: Z <- X[c(1,2,3,5,6,8,9), c(1,3)]
  // cor(Z, method = "kendall")[2,1] = -0.9233805169; cor(Z, method = "spearman")[1,2] = -0.9633432945
  for (const char* tail : {"S 1 0 1\nW 1 1 1 0 1 1 0 1 1 0\n", "s 1 0 1\nw 1 1 1 0 1 1 0 1 1 0\n"}) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), std::string(kTiedData) + tail);
    EXPECT_EQ(CallExport("KENDALL", dir.File("in.dat"), dir.File("out.txt")).status, 0) << tail;
    const auto m = kvtest::ReadBlock(ReportLf(dir.File("out.txt")), "Correlation coefficients:", 2);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_NEAR(m[2][0], -0.92338, 5e-6) << tail;
    EXPECT_NEAR(m[0][2], -0.96334, 5e-6) << tail;
    EXPECT_EQ(m[1][0], 0.0) << "an unused variable has no coefficients";
  }
}

TEST(KendallExport, OtherLetterSkipsItsLine) {
  // "X" is not "S": the rest of its line (which holds flags that would drop variable 2) is ignored.
  ScratchDir dir;
  WriteText(dir.File("in.dat"), std::string(kTiedData) + "X 1 0 1\n");
  EXPECT_EQ(CallExport("KENDALL", dir.File("in.dat"), dir.File("out.txt")).status, 0);
  const auto m = kvtest::ReadBlock(ReportLf(dir.File("out.txt")), "Correlation coefficients:", 2);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_NEAR(m[1][0], 0.81395, 5e-6);
}

TEST(KendallExport, RangeMessageBeforeAnyAllocation) {
  for (const char* header : {"0 5\n", "2 -7\n", "-2147483647 -2147483647\n"}) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), header);
    EXPECT_EQ(CallExport("KENDALL", dir.File("in.dat"), dir.File("out.txt")).status, -1) << header;
  }
  ScratchDir dir;
  WriteText(dir.File("in.dat"), "0 5\n");
  CallExport("KENDALL", dir.File("in.dat"), dir.File("out.txt"));
  EXPECT_EQ(ReportLf(dir.File("out.txt")),
            "Kendall Spearman Rank Correlation Coefficients\n"
            "One or both of m and n are out of range: m = 0   while  n = 5  \n");
}

TEST(KendallExport, ConstantVariableFailsWithTheTitleOnly) {
  ScratchDir dir;
  WriteText(dir.File("in.dat"), "2 4\n1 7\n2 7\n3 7\n4 7\n");
  const auto r = CallExport("KENDALL", dir.File("in.dat"), dir.File("out.txt"));
  EXPECT_GT(r.status, 0);
  EXPECT_EQ(ReportLf(dir.File("out.txt")), "Kendall Spearman Rank Correlation Coefficients\n");
  EXPECT_NE(r.stderrText.find("NE_ZERO_VARIANCE"), std::string::npos);
}

}  // namespace
