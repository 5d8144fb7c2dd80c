// COXREG through dlopen: whole reports against survival::coxph(ties = "breslow") and basehaz() on three data
// sets (one with strata), and the edge cases that matter: the R column, rank warning, failures, time rounding.
#include "engine_test_util.h"

namespace {

using kvtest::CallExport;
using kvtest::ReadText;
using kvtest::ReportLf;
using kvtest::ScratchDir;
using kvtest::WriteText;

using kvtest::Fixture;

TEST(CoxregExport, ReportsMatchR) {
  // tests/engine/data/README.md: Rscript coxreg_reference.R gehan|ovarian|strata. The gehan figures are also
  // the numerical library's published example (b = -1.5091, se = 0.4096, survivor 0.9640 ... 0.1908).
  kvtest::ExpectReportsMatchReferences("COXREG", "coxreg", {"gehan", "ovarian", "rx", "strata"});
}

TEST(CoxregExport, RColumnFollowsTheWaldStatistic) {
  // From the R references: gehan's treatment has b = -1.5092, W = 13.5783, so R = -sqrt((W - 2)/D0) = -0.2482;
  // ovarian's ecog.ps has W = 0.0010 < 2, so R = 0 although b > 0; in "rx" the treatment has b = -0.5782 and
  // W = 0.9678, and its R prints as 0.0000, not -0.0000.
  const struct {
    const char* set;
    size_t row;
    double wald, r;
  } cases[] = {{"gehan", 0, 13.5783, -0.2482}, {"ovarian", 1, 0.0010, 0.0}, {"ovarian", 0, 10.4654, 0.3478},
               {"rx", 1, 0.9678, 0.0}};
  for (const auto& c : cases) {
    ScratchDir dir;
    ASSERT_EQ(CallExport("COXREG", Fixture(std::string("coxreg_") + c.set + ".dat"), dir.File("out.txt")).status, 0);
    const auto rows = kvtest::ReadBlock(ReportLf(dir.File("out.txt")), "Parameter", 2);
    ASSERT_GT(rows.size(), c.row);
    EXPECT_NEAR(rows[c.row][3], c.wald, 1e-9) << c.set;
    EXPECT_NEAR(rows[c.row][4], c.r, 1e-9) << c.set;
  }
  ScratchDir dir;
  ASSERT_EQ(CallExport("COXREG", Fixture("coxreg_rx.dat"), dir.File("out.txt")).status, 0);
  EXPECT_NE(ReportLf(dir.File("out.txt")).find("\n     2         -0.5782        0.5878      0.9678    0.0000 "),
            std::string::npos);
}

// Six observations: t, z1, z2, ic.
std::string Small(const std::string& rows, int m = 2, int ns = 0) {
  return "6 " + std::to_string(m) + " " + std::to_string(ns) + " 20 0\n" + rows;
}

TEST(CoxregExport, CollinearCovariatesWarnBeforeTheDeviance) {
  // z2 = 2 z1: the Poisson start fit has rank 2 of 3 (glm(...)$rank), so the warning comes first; the Cox
  // information matrix is then singular and the fit fails.
  ScratchDir dir;
  WriteText(dir.File("in.dat"), Small("1 1 2 0\n2 3 6 0\n3 2 4 1\n4 5 10 0\n5 4 8 0\n6 6 12 0\n1 1 2\n"));
  EXPECT_EQ(CallExport("COXREG", dir.File("in.dat"), dir.File("out.txt")).status, 1);
  const std::string report = ReportLf(dir.File("out.txt"));
  EXPECT_NE(report.find(" \n\n WARNING: covariates not of full rank\nError from CoxReg.\nNE_SINGULAR:"), std::string::npos)
      << report;
}

TEST(CoxregExport, FitFailuresEndWithErrorFromCoxReg) {
  const struct {
    std::string input;
    const char* name;
  } cases[] = {
      {Small("0 1 2 0\n2 3 1 0\n3 2 4 1\n4 5 1 0\n5 4 8 0\n6 6 2 0\n1 1 2\n"), "NE_REAL_ARG"},  // t = 0: ln t
      {Small("1 1 2 1\n2 3 1 1\n3 2 4 1\n4 5 1 1\n5 4 8 1\n6 6 2 1\n1 1 2\n"), "NE_NO_FAILURES"},
      {Small("1 1 2 0\n2 3 1 0\n3 2 4 1\n4 5 1 0\n5 4 8 0\n6 6 2 0\n1 1 1\n"), "NE_INT_ARG"},  // ip != flags
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), c.input);
    EXPECT_EQ(CallExport("COXREG", dir.File("in.dat"), dir.File("out.txt")).status, 1) << c.name;
    const std::string report = ReportLf(dir.File("out.txt"));
    EXPECT_NE(report.find("Error from CoxReg.\n" + std::string(c.name) + ":"), std::string::npos) << report;
  }
}

TEST(CoxregExport, ThreeStrataLeaveAnEmptyLineAfterEachTimeAndTimesAreRounded) {
  // Times 1.4 and 1.6 print as 1 and 2; with three strata every time line is followed by an empty line.
  ScratchDir dir;
  WriteText(dir.File("in.dat"),
            "9 1 3 20 0\n1.4 0 0 1\n1.6 1 0 1\n3 0 1 1\n1.5 1 0 2\n2.5 0 0 2\n4 1 1 2\n2 0 0 3\n3.5 1 0 3\n5 1 1 3\n"
            "1\n1\n");
  ASSERT_EQ(CallExport("COXREG", dir.File("in.dat"), dir.File("out.txt")).status, 0);
  const std::string report = ReportLf(dir.File("out.txt"));
  const size_t at = report.find("Survivor Function\n\n");
  ASSERT_NE(at, std::string::npos);
  const std::string table = report.substr(at + 19, report.find("\n Covariance") - at - 19);
  std::istringstream lines(table);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // Failure times 1.4 1.5 1.6 2 2.5 3.5: six rows, each followed by an empty line.
  ASSERT_EQ(rows.size(), 12u) << table;
  const char* times[] = {"         1", "         2", "         2", "         2", "         2", "         4"};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[2 * i].substr(0, 10), times[i]) << table;
    EXPECT_EQ(rows[2 * i].size(), 10u + 3 * 13) << table;
    EXPECT_EQ(rows[2 * i + 1], "") << table;
  }
}

}  // namespace
