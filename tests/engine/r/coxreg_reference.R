# Reference COXREG reports: survival::coxph(ties = "breslow") for the estimates, -2 log likelihoods and
# covariance; basehaz(fit, centered = FALSE) for the survivor function at the mean covariates,
# exp(-H0(t) exp(b' zbar)), at every distinct failure time (per stratum, the step function's value);
# the rank line from glm(family = poisson, offset = log(t)). Also writes the engine's input file.
# Usage: Rscript coxreg_reference.R gehan|ovarian|rx|strata <input file to write>
suppressMessages(library(survival))
args <- commandArgs(TRUE); set <- args[1]
if (set == "gehan") {
  d <- MASS::gehan; tt <- d$time; ev <- d$cens; Z <- cbind(as.numeric(d$treat == "6-MP")); st <- NULL
} else if (set == "ovarian") {
  tt <- ovarian$futime; ev <- ovarian$fustat; Z <- cbind(ovarian$age, ovarian$ecog.ps); st <- NULL
} else if (set == "rx") {
  tt <- ovarian$futime; ev <- ovarian$fustat; Z <- cbind(ovarian$ecog.ps, ovarian$rx); st <- NULL
} else {
  tt <- ovarian$futime; ev <- ovarian$fustat; Z <- cbind(ovarian$age, ovarian$resid.ds); st <- ovarian$rx
}
n <- length(tt); m <- ncol(Z); ns <- if (is.null(st)) 0 else max(st)
lines <- sprintf("%d %d %d 20 0", n, m, ns)
for (i in 1:n) lines <- c(lines, paste(c(tt[i], Z[i, ], 1 - ev[i], if (ns) st[i]), collapse = " "))
lines <- c(lines, paste(c(rep(1, m), m), collapse = " "))
writeLines(lines, args[2])
f <- if (ns) coxph(Surv(tt, ev) ~ Z + strata(st), ties = "breslow") else coxph(Surv(tt, ev) ~ Z, ties = "breslow")
g <- glm(ev ~ Z + offset(log(tt)), family = poisson)
b <- coef(f); V <- vcov(f); se <- sqrt(diag(V)); D0 <- -2 * f$loglik[1]
cat("Cox Proportional Hazards Regression\n")
cat(sprintf("\n -2LL = %f \n\n", D0))
if (g$rank != m + 1) cat(" WARNING: covariates not of full rank\n")
cat(sprintf(" Deviance = %f\n\n", -2 * f$loglik[2]))
cat(" Parameter      Estimate  Standard Error   Wald       R          OR            95% CI\n\n")
for (i in 1:m) {
  W <- (b[i] / se[i])^2; R <- if (W >= 2) sqrt((W - 2) / D0) else 0; if (b[i] < 0 && R != 0) R <- -R
  cat(sprintf("%6d        %8.4f      %8.4f    %8.4f  %8.4f   %8.4f   %8.4f  %8.4f\n", i, b[i], se[i], W, R,
              exp(b[i]), exp(b[i] - 1.96 * se[i]), exp(b[i] + 1.96 * se[i])))
}
cat("\n    Time     Survivor Function\n\n")
times <- sort(unique(tt[ev == 1])); zbar <- colMeans(Z); risk <- exp(sum(b * zbar))
bh <- basehaz(f, centered = FALSE)
strat <- if (ns) as.character(sort(unique(st))) else "all"
for (t in times) {
  cat(sprintf("%10.0f", t))
  for (s in seq_along(strat)) {
    h <- if (ns) bh[bh$strata == paste0("st=", strat[s]), ] else bh
    H <- if (any(h$time <= t)) max(h$hazard[h$time <= t]) else 0
    cat(sprintf("     %8.4f", exp(-H * risk))); if (s %% 3 == 0) cat("\n")
  }
  cat("\n")
}
cat("\n Covariance Matrix\n\n")
for (i in 1:m) for (j in 1:m) cat(sprintf("    %8.4f\n", V[i, j]))
