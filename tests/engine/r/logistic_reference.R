# Reference LOGISTIC reports: glm(cbind(y, t - y) ~ X, family = binomial(link)), with deviance, df.residual,
# coef, sqrt(diag(vcov)), fitted values as expected successes t * fitted(), residuals(type = "deviance") and
# hatvalues(). Also writes the engine's input file.
# Usage: Rscript logistic_reference.R beetle_logit|beetle_probit|beetle_cloglog|weighted <input file to write>
args <- commandArgs(TRUE); set <- args[1]
if (startsWith(set, "beetle")) {
  # Bliss (1935) beetle mortality
  X <- cbind(c(1.6907, 1.7242, 1.7552, 1.7842, 1.8113, 1.8369, 1.8610, 1.8839))
  t <- c(59, 60, 62, 56, 63, 59, 62, 60); y <- c(6, 13, 18, 28, 52, 53, 61, 60); w <- NULL
  link <- sub("beetle_", "", set); letters <- c(logit = "G", probit = "P", cloglog = "C")[link]
  header <- paste(tolower(letters), "M U")
  flags <- "1"
} else {
  # two covariates of which only the second enters, with weights, no intercept
  X <- cbind(c(3, 1, 4, 1, 5, 9, 2, 6, 5, 3), c(-1.5, -1.0, -0.6, -0.2, 0.1, 0.4, 0.8, 1.1, 1.6, 2.0))
  t <- c(10, 12, 8, 15, 9, 11, 10, 14, 7, 12); y <- c(2, 3, 3, 6, 4, 6, 7, 10, 6, 11)
  w <- c(1, 2, 1, 1, 0.5, 1, 2, 1, 1, 1.5); header <- "P z W"; link <- "probit"
  flags <- "0 1"
}
n <- length(t); m <- ncol(X)
lines <- sprintf("%s %d %d 0", header, n, m)
for (i in 1:n) lines <- c(lines, paste(c(X[i, ], t[i], y[i], if (!is.null(w)) w[i]), collapse = " "))
lines <- c(lines, flags); writeLines(lines, args[2])
tight <- glm.control(epsilon = 1e-12, maxit = 200)  # converged fully: R stops at 1e-8 by default
f <- if (startsWith(set, "beetle")) glm(cbind(y, t - y) ~ X, family = binomial(link), control = tight) else
     glm(cbind(y, t - y) ~ 0 + X[, 2], family = binomial(link), weights = w, control = tight)
cat("Logistic Regression Program Results\n")
if (deviance(f) < 5e-5) cat(sprintf("\nDeviance = %12.4e\n", deviance(f))) else cat(sprintf("\nDeviance = %14.4f\n", deviance(f)))
cat(sprintf("Degrees of freedom = %3.1f\n\n", f$df.residual))
cat("       Estimate     Standard error\n\n")
cat(sprintf("%14.4f%14.4f\n", coef(f), sqrt(diag(vcov(f)))), sep = "")
cat("\n     binom     y   fitted value  Residual  Leverage\n\n")
cat(sprintf("%10.1f%7.1f%10.2f%12.4f%10.3f\n", t, y, t * fitted(f), residuals(f, type = "deviance"), hatvalues(f)), sep = "")
