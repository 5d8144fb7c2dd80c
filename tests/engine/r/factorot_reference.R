# Reference rotations for the FACTOROT tests: R's varimax SVD iteration (and the same iteration with
# gamma = 0 for quartimax), Kaiser normalisation. That iteration creeps towards the optimum (765 steps for L1),
# so varimax(eps = 1e-5) stops well short of it and even eps = 1e-14 leaves ~1e-6 in the loadings; the
# references therefore run a fixed 50000 steps (the optimum), and varimax() itself is checked against them.
# Usage: Rscript factorot_reference.R v1|q1|v2|q2|raw1 -- prints the report text the engine must write.
orthomax <- function(L, gamma, normalize = TRUE) {
  p <- nrow(L); k <- ncol(L); sc <- if (normalize) sqrt(rowSums(L^2)) else rep(1, p); x <- L / sc
  TT <- diag(k)
  for (i in 1:50000) { z <- x %*% TT
    B <- t(x) %*% (z^3 - gamma * z %*% diag(colSums(z^2)) / p)
    s <- La.svd(B); TT <- s$u %*% s$vt }
  list(loadings = (x %*% TT) * sc, rotmat = TT)
}
report <- function(r) {
  cat("Factor Rotation Results\n\n\n     Rotated factor loadings\n\n")
  for (i in 1:nrow(r$loadings)) cat(sprintf("  %.6f", r$loadings[i, ]), "\n", sep = "")
  cat("\n     Rotation matrix\n\n")
  for (i in 1:nrow(r$rotmat)) cat(sprintf("  %8.3f", r$rotmat[i, ]), "\n", sep = "")
}
L1 <- matrix(c(0.79,0.40, 0.75,0.35, 0.81,0.29, 0.60,-0.55, 0.55,-0.62, 0.48,-0.50), ncol = 2, byrow = TRUE)
L2 <- matrix(c(0.70,0.30,0.20, 0.65,0.42,-0.10, 0.50,-0.40,0.35, 0.45,-0.52,0.30,
               0.60,0.10,-0.45, 0.55,0.20,-0.50, 0.62,-0.15,0.05), ncol = 3, byrow = TRUE)
v <- varimax(L1, normalize = TRUE, eps = 1e-14)
stopifnot(max(abs(unclass(v$loadings) - orthomax(L1, 1)$loadings)) < 1e-5)
what <- commandArgs(TRUE)
if (what == "v1") report(orthomax(L1, 1))
if (what == "q1") report(orthomax(L1, 0))
if (what == "v2") { v2 <- varimax(L2, normalize = TRUE, eps = 1e-14)
  stopifnot(max(abs(unclass(v2$loadings) - orthomax(L2, 1)$loadings)) < 1e-5); report(orthomax(L2, 1)) }
if (what == "q2") report(orthomax(L2, 0))
if (what == "raw1") report(orthomax(L1, 1, normalize = FALSE))
