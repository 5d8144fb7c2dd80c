// FACTOROT through dlopen: varimax and quartimax with and without row normalisation against R, the failures.
#include "engine_test_util.h"

namespace {

using kvtest::CallExport;
using kvtest::ReportLf;
using kvtest::ScratchDir;
using kvtest::WriteText;

// Six rows of two loadings with CR LF line ends, so the reader must accept CR before each line
// break. Each case's header gives nvar and k first, then 1.0 (varimax) or 0.0 (quartimax), S or s
// for the normalisation, the tolerance and the iteration limit.
const char* kL1 = "0.79 0.40\r\n0.75 0.35\r\n0.81 0.29\r\n0.60 -0.55\r\n0.55 -0.62\r\n0.48 -0.50\r\n";
// Seven rows of three loadings with plain LF ends, rotated by the three-factor cases.
const char* kL2 =
    "0.70 0.30 0.20\n0.65 0.42 -0.10\n0.50 -0.40 0.35\n0.45 -0.52 0.30\n0.60 0.10 -0.45\n0.55 0.20 -0.50\n"
    "0.62 -0.15 0.05\n";

// Expected reports: tests/engine/r/factorot_reference.R (R's varimax SVD iteration run to convergence for "v",
// the same SVD iteration with gamma = 0 for the quartimax "q", normalize = FALSE for "raw").
struct Case {
  // One header line followed by the nvar rows of k loadings, written to the input file as it
  // stands.
  std::string input;
  // The whole report after ReportLf has turned CR LF back into "\n", so the export must end every
  // line with CR LF.
  const char* expected;
};

// Each case is compared in full, so every digit of the loadings (six decimals) and of the rotation
// matrix (three decimals) must agree with R. The q2 case allows 50 iterations where the others
// allow 20.
TEST(FactorotExport, RotationsMatchR) {
  const Case cases[] = {
      {std::string("6 2 1.0 S 0.00001 20\r\n") + kL1,
       // Rscript factorot_reference.R v1
      "Factor Rotation Results\n"
      "\n"
      "\n"
      "     Rotated factor loadings\n"
      "\n"
      "  0.878397  -0.111891\n"
      "  0.817238  -0.130854\n"
      "  0.833263  -0.214179\n"
      "  0.188295  -0.791862\n"
      "  0.107641  -0.821775\n"
      "  0.116986  -0.683165\n"
      "\n"
      "     Rotation matrix\n"
      "\n"
      "     0.828    -0.561\n"
      "     0.561     0.828\n"
      },
      {std::string("6 2 0.0 S 0.00001 20\r\n") + kL1,
       // Rscript factorot_reference.R q1
      "Factor Rotation Results\n"
      "\n"
      "\n"
      "     Rotated factor loadings\n"
      "\n"
      "  0.878361  -0.112169\n"
      "  0.817196  -0.131113\n"
      "  0.833195  -0.214443\n"
      "  0.188044  -0.791921\n"
      "  0.107380  -0.821809\n"
      "  0.116770  -0.683202\n"
      "\n"
      "     Rotation matrix\n"
      "\n"
      "     0.828    -0.561\n"
      "     0.561     0.828\n"
      },
      {std::string("7 3 1.0 S 0.00001 20\n") + kL2,
       // Rscript factorot_reference.R v2
      "Factor Rotation Results\n"
      "\n"
      "\n"
      "     Rotated factor loadings\n"
      "\n"
      "  0.694248  -0.272838  -0.252147\n"
      "  0.620796  -0.041271  -0.470966\n"
      "  0.154355  -0.713181  0.006915\n"
      "  0.020269  -0.749992  -0.001198\n"
      "  0.217286  -0.103650  -0.717317\n"
      "  0.237464  0.016254  -0.732016\n"
      "  0.268659  -0.488243  -0.314391\n"
      "\n"
      "     Rotation matrix\n"
      "\n"
      "     0.568    -0.584    -0.580\n"
      "     0.701     0.712    -0.030\n"
      "     0.431    -0.390     0.814\n"
      },
      {std::string("7 3 0 S 0.00001 50\n") + kL2,
       // Rscript factorot_reference.R q2
      "Factor Rotation Results\n"
      "\n"
      "\n"
      "     Rotated factor loadings\n"
      "\n"
      "  0.539068  -0.315911  0.479172\n"
      "  0.699619  -0.068070  0.338822\n"
      "  0.069539  -0.722902  0.071249\n"
      "  0.017028  -0.748033  -0.055285\n"
      "  0.739534  -0.084064  -0.136101\n"
      "  0.760618  0.034359  -0.113049\n"
      "  0.405919  -0.491887  0.051734\n"
      "\n"
      "     Rotation matrix\n"
      "\n"
      "     0.778    -0.598     0.191\n"
      "     0.335     0.653     0.680\n"
      "    -0.531    -0.465     0.708\n"
      },
      {std::string("6 2 1.0 s 0.00001 20\r\n") + kL1,
       // lower-case s: no normalisation; Rscript factorot_reference.R raw1
      "Factor Rotation Results\n"
      "\n"
      "\n"
      "     Rotated factor loadings\n"
      "\n"
      "  0.879992  -0.098563\n"
      "  0.819127  -0.118451\n"
      "  0.836414  -0.201524\n"
      "  0.200277  -0.788916\n"
      "  0.120085  -0.820049\n"
      "  0.127328  -0.681313\n"
      "\n"
      "     Rotation matrix\n"
      "\n"
      "     0.836    -0.548\n"
      "     0.548     0.836\n"
      },
  };
  // A fresh ScratchDir per case, so one case's out.txt can never satisfy the next case's
  // comparison.
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), c.input);
    // Status 0 is success. The input is streamed on failure so the failing case can be identified.
    EXPECT_EQ(CallExport("FACTOROT", dir.File("in.dat"), dir.File("out.txt")).status, 0) << c.input;
    // ReportLf also flags any bare LF in the report as a failure of its own.
    EXPECT_EQ(ReportLf(dir.File("out.txt")), c.expected) << c.input;
  }
}

// With k = 1 there is nothing to rotate: the loadings come back unchanged and the rotation matrix
// is the single value 1.000.
TEST(FactorotExport, OneFactorIsLeftAsItIs) {
  ScratchDir dir;
  // Three variables, one factor; varimax with normalisation, though neither choice can change a
  // single column.
  WriteText(dir.File("in.dat"), "3 1 1.0 S 0.00001 20\n0.5\n-0.7\n0.9\n");
  EXPECT_EQ(CallExport("FACTOROT", dir.File("in.dat"), dir.File("out.txt")).status, 0);
  // Every loading is preceded by two spaces whatever its sign, so -0.700000 is one character wider
  // than the others.
  EXPECT_EQ(ReportLf(dir.File("out.txt")),
            "Factor Rotation Results\n\n\n     Rotated factor loadings\n\n  0.500000\n  -0.700000\n  0.900000\n"
            "\n     Rotation matrix\n\n     1.000\n");
}

// Library failures answer a positive status, not the -1 the frame uses for its own errors. The
// report holds the title and then the code name, with no loadings.
TEST(FactorotExport, FailuresReportTheMessage) {
  const struct {
    std::string input;
    const char* name;
  } cases[] = {
      {std::string("6 2 1.0 S 0.00001 1\r\n") + kL1, "NE_ROT_NOT_CONV"},      // not converged in 1 iteration
      {"2 3 1.0 S 0.00001 20\n1 0 0\n0 1 0\n", "NE_INT_2"},                  // more factors than variables
      {"2 2 1.0 S 0.00001 20\n0 0\n0.5 0.5\n", "NE_ZERO_COMMUNALITY"},       // a zero row cannot be normalised
      {"0 2 1.0 S 0.00001 20\n", "NE_INT_ARG_LT"},
  };
  // The failure names below are the codes the rotation routine reports, checked by prefix, not the
  // full message.
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), c.input);
    // EXPECT_GT accepts any positive code, since only the name in the report is pinned.
    EXPECT_GT(CallExport("FACTOROT", dir.File("in.dat"), dir.File("out.txt")).status, 0) << c.name;
    // rfind with position 0 is a starts-with test: the report must open with the title, a blank
    // line and the code name followed by a colon.
    EXPECT_EQ(ReportLf(dir.File("out.txt")).rfind("Factor Rotation Results\n\n" + std::string(c.name) + ":", 0), 0u)
        << c.name;
  }
}

}  // namespace
