// COXREG: Cox proportional-hazards regression with Poisson start values, Wald statistics, hazard ratios, the
// survivor function at the mean covariates and the covariance matrix of the estimates.
#include <cmath>

#include "engine/engine.h"
#include "engine/frame.h"
#include "platform/numeric/cox_regression.h"
#include "platform/numeric/glm.h"

namespace kv::engine {

namespace {

// A failed fit ends the report with the routine's message and the status 1.
struct CoxFailure {
  // Its text is printed after the "Error from CoxReg." line.
  std::string message;
};

}  // namespace

int32_t run_coxreg(const char* inFile, const char* outFile) {
  Frame frame;
  // If the frame cannot be opened, the function returns its code before any heading is printed.
  if (int32_t rc = OpenFrame(inFile, outFile, frame)) return rc;
  frame.out.Print("Cox Proportional Hazards Regression\n");
  try {
    return Guarded(frame, [&]() -> int32_t {
      TokenReader& in = frame.in;
      // The input order is n, m, ns, maxit and iprint. Each observation then gives its time, its m
      // covariates, its censoring flag and, when ns > 0, its stratum. After the observations come
      // m covariate flags and then ip.
      const int32_t n = in.ReadInt("n");
      const int32_t m = in.ReadInt("m");
      const int32_t ns = in.ReadInt("ns");
      const int32_t maxit = in.ReadInt("maxit");
      in.ReadInt("iprint");  // iteration printing: our routines print nothing
      if (n < 2) throw CoxFailure{"NE_INT_ARG_LT: On entry, n must not be less than 2: n = " + std::to_string(n) + "."};
      if (m < 1) throw CoxFailure{"NE_INT_ARG_LT: On entry, m must not be less than 1: m = " + std::to_string(m) + "."};
      if (ns < 0) throw CoxFailure{"NE_INT_ARG_LT: On entry, ns must not be less than 0: ns = " + std::to_string(ns) + "."};
      if (maxit < 0) throw CoxFailure{"NE_INT_ARG_LT: On entry, maxit must not be less than 0: maxit = " + std::to_string(maxit) + "."};
      const uint64_t cells = CheckedCells({n, m + 2 + (ns > 0 ? 1 : 0)});
      CheckedCells({n, ns > 0 ? ns : 1});
      // For example, n=10, m=3 and ns=0 give 10×5 = 50 observation tokens, plus 3 flags and ip, so
      // 54 tokens are required.
      in.RequireTokens(cells + static_cast<uint64_t>(m) + 1, "the observations, flags and ip");
      numeric::CoxRequest cox;
      cox.z.resize(n, m);
      cox.time.resize(n);
      cox.censored.resize(static_cast<size_t>(n));
      if (ns > 0) cox.stratum.resize(static_cast<size_t>(n));
      cox.strata = ns;
      for (int32_t i = 0; i < n; ++i) {
        cox.time(i) = in.ReadReal("a time");
        for (int32_t j = 0; j < m; ++j) cox.z(i, j) = in.ReadReal("a covariate");
        cox.censored[static_cast<size_t>(i)] = in.ReadInt("a censoring indicator");
        if (ns > 0) cox.stratum[static_cast<size_t>(i)] = in.ReadInt("a stratum");
      }
      cox.useVar.resize(static_cast<size_t>(m));
      int flagged = 0;
      for (auto& flag : cox.useVar) {
        flag = in.ReadInt("a covariate flag");
        if (flag == 1) ++flagged;
      }
      const int32_t ip = in.ReadInt("ip");
      // Only flags equal to 1 are counted: flags 1, 0, 1 require ip 2, and a flag of 2 is not
      // counted.
      if (ip != flagged || ip < 1) {
        throw CoxFailure{"NE_INT_ARG: On entry, ip = " + std::to_string(ip) +
                         " is not the number of covariates flagged 1, " + std::to_string(flagged) + "."};
      }
      cox.tolerance = 1e-7;

      // The model with every coefficient 0: the likelihood is only evaluated.
      numeric::CoxResult null;
      // With no iterations from zero coefficients, the fit gives the null deviance. d0 is printed
      // here and later divides R.
      cox.maxIterations = 0;
      cox.start = Eigen::VectorXd::Zero(ip);
      const numeric::NumStatus nullStatus = numeric::FitCox(cox, null);
      if (!nullStatus.ok()) throw CoxFailure{nullStatus.message};
      const double d0 = null.deviance;
      frame.out.Print("\n -2LL = %lf \n\n", d0);

      // Start values from the Poisson model of the events with offset ln t (the same likelihood equations).
      numeric::GlmRequest poisson;
      poisson.family = numeric::GlmFamily::Poisson;
      poisson.link = numeric::GlmLink::Log;
      poisson.intercept = true;
      // Centred covariates: the same slopes, and a covariate with a large mean keeps the fit well conditioned.
      poisson.x = cox.z.rowwise() - cox.z.colwise().mean();
      poisson.useVar = cox.useVar;
      poisson.y.resize(n);
      poisson.offset.resize(n);
      for (int32_t i = 0; i < n; ++i) {
        // The event count is 1 - censored, so a censored observation (1) counts no event.
        poisson.y(i) = 1 - cox.censored[static_cast<size_t>(i)];
        poisson.offset(i) = cox.time(i) > 0 ? std::log(cox.time(i)) : NAN;
      }
      poisson.tolerance = 1e-7;
      poisson.maxIterations = maxit;
      numeric::GlmResult start;
      const numeric::NumStatus startStatus = numeric::FitGlm(poisson, start);
      if (!startStatus.ok()) throw CoxFailure{startStatus.message};
      // The rank includes the intercept, hence ip + 1.
      if (start.rank != ip + 1) frame.out.Print(" WARNING: covariates not of full rank\n");

      // The final fit from the start values without the intercept.
      numeric::CoxResult fit;
      // The last ip coefficients skip the leading intercept and seed the Cox fit.
      cox.start = start.beta.tail(ip);
      cox.maxIterations = maxit;
      const numeric::NumStatus fitStatus = numeric::FitCox(cox, fit);
      if (!fitStatus.ok()) throw CoxFailure{fitStatus.message};

      frame.out.Print(" Deviance = %lf\n\n", fit.deviance);
      frame.out.Print(" Parameter      Estimate  Standard Error   Wald       R          OR            95%% CI\n\n");
      for (int32_t i = 0; i < ip; ++i) {
        const double b = fit.beta(i), se = fit.se(i);
        const double z = b / se, wald = z * z;
        // For example, W=6 and d0=100 give R = √0.04 = 0.2, and −0.2 when b < 0. Any W below 2
        // gives 0.
        double r = wald >= 2 ? std::sqrt((wald - 2) / d0) : 0.0;
        if (b < 0 && r != 0) r = -r;  // W below 2 prints 0.0000, never -0.0000
        // The odds ratio is exp(b), and the interval is exp(b ± 1.96·SE).
        frame.out.Print("%6ld        %8.4f      %8.4f    %8.4f  %8.4f   %8.4f   %8.4f  %8.4f\n", static_cast<long>(i + 1), b,
                        se, wald, r, std::exp(b), std::exp(b - 1.96 * se), std::exp(b + 1.96 * se));
      }
      frame.out.Print("\n    Time     Survivor Function\n\n");
      for (size_t t = 0; t < fit.times.size(); ++t) {
        frame.out.Print("%10.0f", fit.times[t]);
        for (Eigen::Index s = 0; s < fit.survivor.cols(); ++s) {
          frame.out.Print("     %8.4f", fit.survivor(static_cast<Eigen::Index>(t), s));
          // A line breaks after every third survivor column: with four columns, it breaks after
          // the third and again at the end of the time.
          if ((s + 1) % 3 == 0) frame.out.Print("\n");
        }
        frame.out.Print("\n");
      }
      frame.out.Print("\n Covariance Matrix\n\n");
      for (int32_t i = 0; i < ip; ++i) {
        // The matrix is printed row by row, one value per line, which makes ip×ip lines.
        for (int32_t j = 0; j < ip; ++j) frame.out.Print("    %8.4f\n", fit.covariance(i, j));
      }
      return 0;
    });
  } catch (const CoxFailure& failure) {
    frame.out.Print("Error from CoxReg.\n%s\n", failure.message.c_str());
    // Everything printed before the failure stays in the report, followed by the message and
    // status 1.
    return 1;
  }
}

}  // namespace kv::engine
