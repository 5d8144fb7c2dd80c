# Reference report of PCA for the "V E U" and "C E U" inputs korvex writes.
# Run: Rscript pca_reference.R V|C           the 10 x 3 matrix below (the numerical library's example data)
#      Rscript pca_reference.R usarrests F   USArrests without UrbanPop (flags 1 1 0 1), correlation matrix;
#                                            also writes the engine's input to the file F
#      Rscript pca_reference.R units F       X about 50 beside Y about 5e-6, covariance matrix (eigenvalues
#                                            153.4341 and 6.49e-13); also writes the engine's input to F
# Prints the report text the engine must write (with LF line ends).
args <- commandArgs(TRUE); kind <- if (length(args)) args[1] else "V"
X <- matrix(c(7,4,3, 4,1,8, 6,3,5, 8,6,1, 8,5,7, 7,2,9, 5,3,3, 9,5,8, 7,4,5, 8,2,2), ncol=3, byrow=TRUE)
if (kind == "usarrests") {
  A <- as.matrix(USArrests)
  lines <- c(sprintf("C E U %d 4", nrow(A)), apply(A, 1, function(r) paste(r, collapse = " ")), "1 1 0 1 3")
  writeLines(lines, args[2])
  X <- A[, -3]; kind <- "C"
}
if (kind == "units") {
  set.seed(7); U <- round(rnorm(20, 50, 10), 1); V <- round((5 + 0.05 * (U - 50) + rnorm(20)) * 1e-6, 9)
  lines <- c("V E U 20 2", paste(U, format(V, digits = 15, scientific = TRUE)), "1 1 2")
  writeLines(lines, args[2])
  X <- cbind(U, V); kind <- "V"
}
n <- nrow(X); p <- ncol(X)
Xc <- scale(X, scale = (kind == "C"))
e <- eigen(crossprod(Xc) / (n - 1))
V <- e$vectors
for (j in 1:p) if (V[which.max(abs(V[, j])), j] < 0) V[, j] <- -V[, j]   # largest element positive
l <- e$values
cat("Principal Component Analysis\n\n")
cat("Eigenvalues  Percentage  Cumulative     Chisq      DF     Sig\n")
cat("               variation   variation\n\n")
for (i in 1:p) {
  q <- p - i + 1; t <- l[i:p]
  chi <- if (q > 1) (n - 1 - (2*p+5)/6) * (q*log(mean(t)) - sum(log(t))) else 0
  df <- if (q > 1) (q-1)*(q+2)/2 else 0
  sig <- if (q > 1) pchisq(chi, df, lower.tail = FALSE) else 0
  cat(sprintf("%11.4f ", c(l[i], l[i]/sum(l), sum(l[1:i])/sum(l), chi, df, sig)), "\n", sep = "")
}
cat("\nEigenvectors \n\n"); for (i in 1:p) cat(sprintf("%9.4f ", V[i, ]), "\n", sep = "")
cat("\nScaled Eigenvectors \n\n"); for (i in 1:p) cat(sprintf("%9.4f ", V[i, ] * sqrt(l)), "\n", sep = "")
S <- Xc %*% V
cat("\nPrincipal component scores \n\n"); for (i in 1:n) cat(sprintf("%9.4f ", S[i, ]), "\n", sep = "")
