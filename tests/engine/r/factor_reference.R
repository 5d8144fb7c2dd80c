# Reference FACTOR reports: factanal(covmat = S, factors = k, n.obs = n, rotation = "none") for the
# uniquenesses, loadings (column signs made to sum positive), STATISTIC, dof and PVAL; the eigenvalues are
# those of Psi^-1/2 R Psi^-1/2 at the solution; residuals R - LL'. For a covariance matrix the loadings and
# unique variances are given in the variables' units. Also writes the engine's input file.
# Usage: Rscript factor_reference.R ability|data|datacov <input file to write>
args <- commandArgs(TRUE); set <- args[1]
if (set == "ability") {
  S <- ability.cov$cov; n <- ability.cov$n.obs; k <- 2; letter <- "C"; m <- ncol(S)
  lines <- c("ability.cov, two factors", sprintf("C U %d %d %d %d", n, m, m, k),
             apply(S, 1, function(r) paste(sprintf("%.10g", r), collapse = " ")), paste(rep(1, m), collapse = " "))
  R <- cov2cor(S); scale <- sqrt(diag(S))
} else {
  X <- as.matrix(mtcars[, c("mpg", "disp", "hp", "drat", "wt", "qsec", "carb")]); n <- nrow(X); m <- ncol(X); k <- 2
  letter <- if (set == "datacov") "S" else "D"
  lines <- c("mtcars, seven variables, two factors", sprintf("%s U %d %d %d %d", letter, n, m, m, k),
             apply(X, 1, function(r) paste(r, collapse = " ")), paste(rep(1, m), collapse = " "))
  R <- cor(X); scale <- if (letter == "S") apply(X, 2, sd) else rep(1, m)
}
writeLines(lines, args[2])
f <- factanal(covmat = R, factors = k, n.obs = n, rotation = "none", control = list(opt = list(factr = 1)))
L <- unclass(f$loadings); for (j in 1:k) if (sum(L[, j]) < 0) L[, j] <- -L[, j]
u <- f$uniquenesses
ev <- eigen(diag(1 / sqrt(u)) %*% R %*% diag(1 / sqrt(u)))$values
res <- R - L %*% t(L)
cat("g03cac Example Program Results\n\n")
cat("\nEigenvalues\n\n"); for (i in 1:m) { cat(sprintf(" %12.4e", ev[i])); if (i %% 6 == 0) cat("\n") }
cat(sprintf("\n\n    Test Statistic = %6.3f\n                df = %6.3f\nSignificance level = %6.3f\n\n",
            f$STATISTIC, f$dof, f$PVAL))
cat("Residuals\n\n"); for (r in 2:m) { cat(sprintf(" %8.3f", res[r, 1:(r - 1)]), sep = ""); cat("\n") }
cat("\nLoadings, Communalities and PSI\n\n")
for (i in 1:m) { l <- L[i, ] * scale[i]; cat(sprintf(" %8.3f", l), sep = ""); cat(sprintf("%8.3f%8.3f\n", sum(l^2), u[i] * scale[i]^2)) }
