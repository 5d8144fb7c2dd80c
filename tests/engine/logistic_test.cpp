// LOGISTIC through dlopen: whole reports against glm(binomial) for the three links and a weighted fit
// without intercept, the option letters, an accepted warning and a failed fit.
#include "engine_test_util.h"

namespace {

using kvtest::CallExport;
using kvtest::ReadText;
using kvtest::ReportLf;
using kvtest::ScratchDir;
using kvtest::WriteText;

using kvtest::Fixture;

TEST(LogisticExport, ReportsMatchR) {
  // tests/engine/data/README.md: Rscript logistic_reference.R <set>; the beetle inputs use the lower-case
  // link letters "g", "p", "c"; the weighted set the letters "P z W" (probit, no intercept, weights).
  kvtest::ExpectReportsMatchReferences("LOGISTIC", "logistic", {"beetle_logit", "beetle_probit", "beetle_cloglog", "weighted"});
}

TEST(LogisticExport, InvalidLettersAreReportedBeforeTheData) {
  const struct {
    const char* input;
    const char* line;
  } cases[] = {
      {"X M U 2 1 0\n", "The parameter link has an invalid value: link = X\n"},
      {"X Q U 2 1 0\n", "The parameter link has an invalid value: link = X\n"},  // the link is checked first
      {"G Q U 2 1 0\n", "The parameter mean has an invalid value: mean = Q\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), c.input);
    EXPECT_EQ(CallExport("LOGISTIC", dir.File("in.dat"), dir.File("out.txt")).status, -1);
    EXPECT_EQ(ReportLf(dir.File("out.txt")), std::string("Logistic Regression Program Results\n") + c.line);
  }
}

TEST(LogisticExport, SaturatedFitIsAnAcceptedWarningWithExponentDeviance) {
  // Two groups, intercept and a 0/1 covariate: the fit is exact (deviance 0, no residual degrees of
  // freedom). glm(cbind(c(2, 5), c(8, 5)) ~ c(0, 1), binomial): coef -1.3863 1.3863, se 0.7906 1.0124
  // (sqrt(1/2 + 1/8) and sqrt(1/2 + 1/8 + 1/5 + 1/5)), fitted 2 and 5, leverages 1.
  ScratchDir dir;
  WriteText(dir.File("in.dat"), "G M U 2 1 0\n0 10 2\n1 10 5\n1\n");
  const auto r = CallExport("LOGISTIC", dir.File("in.dat"), dir.File("out.txt"));
  EXPECT_GT(r.status, 0) << "the warning's code";
  const std::string report = ReportLf(dir.File("out.txt"));
  EXPECT_EQ(report.rfind("Logistic Regression Program Results\n\nDeviance = ", 0), 0u) << report;
  EXPECT_NE(report.find("e-"), std::string::npos) << "exponent form below 5e-5: " << report;
  EXPECT_NE(report.find("Degrees of freedom = 0.0\n\n       Estimate     Standard error\n\n"
                        "       -1.3863        0.7906\n        1.3863        1.0124\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("      10.0    2.0      2.00      0.0000     1.000\n      10.0    5.0      5.00      0.0000     1.000\n"),
            std::string::npos)
      << report;
}

TEST(LogisticExport, OtherFailuresWriteTheMessageAndReturnMinusOne) {
  ScratchDir dir;
  WriteText(dir.File("in.dat"), "G M U 3 1 0\n0 10 2\n1 10 12\n2 10 5\n1\n");  // 12 successes of 10
  EXPECT_EQ(CallExport("LOGISTIC", dir.File("in.dat"), dir.File("out.txt")).status, -1);
  EXPECT_EQ(ReportLf(dir.File("out.txt")).rfind("Logistic Regression Program Results\nNE_REAL_ARG:", 0), 0u);
}

}  // namespace
