// LOGISTIC: binomial generalised linear model (logit, probit or complementary log-log link) with estimates,
// deviance and per-observation fitted values, deviance residuals and leverages.
#include "engine/engine.h"
#include "engine/frame.h"
#include "platform/numeric/glm.h"

namespace kv::engine {

namespace {

// Maps the link and mean letters (either case); false when a letter is invalid, after writing why.
bool logistic_options(ReportFile& out, char linkLetter, char meanLetter, numeric::GlmLink& link, bool& intercept) {
  // UpperLetter folds case, so 'g' and 'G' both pick logit. The link is checked before the mean,
  // so when both letters are bad only the link's message is written and intercept is left
  // untouched.
  switch (UpperLetter(linkLetter)) {
    case 'G': link = numeric::GlmLink::Logit; break;
    case 'P': link = numeric::GlmLink::Probit; break;
    case 'C': link = numeric::GlmLink::CLogLog; break;
    default:
      out.Print("The parameter link has an invalid value: link = %c\n", linkLetter);
      return false;
  }
  // 'M' fits an intercept and 'Z' fits none. On false, the caller returns -1 before reading any
  // data.
  switch (UpperLetter(meanLetter)) {
    case 'M': intercept = true; break;
    case 'Z': intercept = false; break;
    default:
      out.Print("The parameter mean has an invalid value: mean = %c\n", meanLetter);
      return false;
  }
  return true;
}

// These fit codes still lead to a full report. Any other non-ok code from FitGlm is thrown as -1
// before anything is printed.
bool AcceptedWarning(int code) {
  return code == numeric::kSvdNotConv || code == numeric::kLsqIterNotConv || code == numeric::kRankChanged ||
         code == numeric::kZeroDofError;
}

}  // namespace

int32_t run_logistic(const char* inFile, const char* outFile) {
  Frame frame;
  if (int32_t rc = OpenFrame(inFile, outFile, frame)) return rc;
  frame.out.Print("Logistic Regression Program Results\n");
  const int32_t status = Guarded(frame, [&]() -> int32_t {
    TokenReader& in = frame.in;
    const char linkLetter = in.ReadChar();
    const char meanLetter = in.ReadChar();
    const char weightLetter = in.ReadChar();
    const int32_t n = in.ReadInt("n");
    const int32_t m = in.ReadInt("m");
    // The value is read only to keep the token position; it is never used.
    in.ReadInt("print_iter");  // iteration printing: our routine prints nothing
    numeric::GlmRequest rq;
    if (!logistic_options(frame.out, linkLetter, meanLetter, rq.link, rq.intercept)) return -1;
    // Any weight letter other than 'W' or 'w' means no weight column is read.
    const bool weighted = weightLetter == 'W' || weightLetter == 'w';
    // Every failure of the fit other than its accepted warnings answers -1.
    if (n < 1) throw LibraryError(-1, IntBelowMessage("n", n, 1));
    if (m < 1) throw LibraryError(-1, IntBelowMessage("m", m, 1));
    // Each row holds m covariates, the trials and the successes, plus a weight when weighted. For
    // n = 4 and m = 2 unweighted, that is 4 rows of 4 values, and then the m = 2 covariate flags.
    const uint64_t cells = CheckedCells({n, m + 2 + (weighted ? 1 : 0)});
    in.RequireTokens(cells + static_cast<uint64_t>(m), "the observations and flags");
    rq.family = numeric::GlmFamily::Binomial;
    rq.x.resize(n, m);
    rq.trials.resize(n);
    rq.y.resize(n);
    if (weighted) rq.weights.resize(n);
    // The per-row order is fixed: covariates, binomial denominator, successes, then the optional
    // weight.
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < m; ++j) rq.x(i, j) = in.ReadReal("a covariate");
      rq.trials(i) = in.ReadReal("a binomial denominator");
      rq.y(i) = in.ReadReal("a number of successes");
      if (weighted) rq.weights(i) = in.ReadReal("a weight");
    }
    rq.useVar.resize(static_cast<size_t>(m));
    for (auto& flag : rq.useVar) flag = in.ReadInt("a covariate flag");
    // The tolerance and iteration cap are fixed here and are not read from the input.
    rq.tolerance = 5e-5;
    rq.maxIterations = 10;
    numeric::GlmResult fit;
    const numeric::NumStatus fitStatus = numeric::FitGlm(rq, fit);
    if (!fitStatus.ok() && !AcceptedWarning(fitStatus.code)) throw LibraryError(-1, fitStatus.message);
    // Below 5e-5, %14.4f would print 0.0000, so exponent form keeps a tiny deviance visible.
    if (fit.deviance < 5e-5) {
      frame.out.Print("\nDeviance = %12.4e\n", fit.deviance);
    } else {
      frame.out.Print("\nDeviance = %14.4f\n", fit.deviance);
    }
    frame.out.Print("Degrees of freedom = %3.1f\n\n", fit.df);
    frame.out.Print("       Estimate     Standard error\n\n");
    // The number of rows comes from the fit's beta, not from m, since flags and the intercept
    // decide how many terms were estimated. se is indexed alongside it.
    for (Eigen::Index j = 0; j < fit.beta.size(); ++j) frame.out.Print("%14.4f%14.4f\n", fit.beta(j), fit.se(j));
    frame.out.Print("\n");
    frame.out.Print("     binom     y   fitted value  Residual  Leverage\n\n");
    for (int32_t i = 0; i < n; ++i) {
      frame.out.Print("%10.1f%7.1f%10.2f%12.4f%10.3f\n", rq.trials(i), rq.y(i), fit.fitted(i), fit.residual(i),
                      fit.leverage(i));
    }
    // An accepted warning returns its own nonzero code after the whole report has been written.
    return fitStatus.code;
  });
  return status;
}

}  // namespace kv::engine
