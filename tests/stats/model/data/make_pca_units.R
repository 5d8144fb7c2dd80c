# Writes the principal-component fixtures of fields in very different units, with R's own DBF writer
# (package foreign), and the figures R gives for them on the covariance matrix, each printed at the page's
# four decimals (the covariance threshold, the mean eigenvalue, at the page's two).
# Run: Rscript make_pca_units.R (in this folder).
library(foreign)
# Twenty records: X about 50 (SD 10), Y about 5e-6. eigen(cov(d))$values = 153.4341, 6.49e-13.
set.seed(7); d <- data.frame(X = round(rnorm(20, 50, 10), 1))
d$Y <- round((5 + 0.05 * (d$X - 50) + rnorm(20)) * 1e-6, 9)
write.dbf(d, "pca_units_20.dbf")
# 4,096 records: three ordinary fields and one at the 1e-6 scale. eigen(cov(e))$values = 80.0496, 6.8886,
# 2.2194, 1.025e-12.
set.seed(11); n <- 4096
A <- round(rnorm(n, 20, 8), 2); B <- round(0.5 * A + rnorm(n, 10, 3), 2); C <- round(rnorm(n, 5, 1.5), 2)
D <- round((3 + 0.02 * A + 0.3 * C + rnorm(n)) * 1e-6, 12)
e <- data.frame(A, B, C, D)
write.dbf(e, "pca_units_4096.dbf")

# The page's figures: eigenvalue, proportion and cumulative proportion per component; the eigenvectors (each
# column's element of largest magnitude made positive), the eigenvectors times the square roots of their
# eigenvalues, and the scores (centred data times the eigenvectors), a row per field or record.
f4 <- function(x) sprintf("%.4f", round(x, 4) + 0)   # + 0: a rounded -0 prints as 0.0000, as R prints it
reference <- function(X, file) {
  X <- as.matrix(X)
  ev <- eigen(cov(X), symmetric = TRUE)
  l <- ev$values; V <- ev$vectors
  for (j in seq_len(ncol(V))) if (V[which.max(abs(V[, j])), j] < 0) V[, j] <- -V[, j]
  out <- c(sprintf("threshold %.2f", mean(round(l, 4))), "eigenvalues")
  out <- c(out, paste(f4(l), f4(l / sum(l)), f4(cumsum(l) / sum(l))))
  block <- function(name, M) c(name, apply(M, 1, function(r) paste(f4(r), collapse = " ")))
  out <- c(out, block("vectors", V), block("scaled", V %*% diag(sqrt(l))),
           block("scores", scale(X, scale = FALSE) %*% V))
  writeLines(out, file)
}
reference(d, "pca_units_20.ref")
reference(e, "pca_units_4096.ref")
