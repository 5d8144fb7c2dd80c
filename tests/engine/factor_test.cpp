// FACTOR through dlopen: whole reports against factanal() from a given covariance matrix and from data, and
// the failures.
#include "engine_test_util.h"

namespace {

using kvtest::CallExport;
using kvtest::ReadText;
using kvtest::ReportLf;
using kvtest::ScratchDir;
using kvtest::WriteText;

using kvtest::Fixture;

TEST(FactorExport, ReportsMatchR) {
  // tests/engine/data/README.md: Rscript factor_reference.R ability|data (factanal(covmat = ability.cov, 2)
  // given as a covariance matrix "C"; mtcars' seven columns as data, factoring the correlation "D" or the
  // covariance "S", whose loadings and unique variances are in the variables' units). Six eigenvalues end
  // their line, seven wrap after the sixth.
  kvtest::ExpectReportsMatchReferences("FACTOR", "factor", {"ability", "data", "datacov"});
}

TEST(FactorExport, FailuresWriteTheMessageAfterTheTitle) {
  const struct {
    std::string input;
    const char* name;
  } cases[] = {
      {"title\nX U 10 2 2 1\n1 0\n0 1\n1 1\n", "NE_BAD_PARAM"},  // an unknown matrix letter
      // Three variables cannot carry two factors (negative degrees of freedom).
      {"title\nC U 50 3 3 2\n1 0.5 0.4\n0.5 1 0.3\n0.4 0.3 1\n1 1 1\n", "NE_TOO_FEW_OBS"},
      {"title\nC U 50 3 2 1\n1 0.5 0.4\n0.5 1 0.3\n0.4 0.3 1\n1 1 1\n", "NE_VAR_INCL_INDICATED"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), c.input);
    EXPECT_GT(CallExport("FACTOR", dir.File("in.dat"), dir.File("out.txt")).status, 0) << c.name;
    EXPECT_EQ(ReportLf(dir.File("out.txt")).rfind("g03cac Example Program Results\n\n" + std::string(c.name) + ":", 0), 0u)
        << ReportLf(dir.File("out.txt"));
  }
}

}  // namespace
