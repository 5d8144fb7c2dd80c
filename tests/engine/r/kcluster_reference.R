# Reference k-means results for the KCLUSTER tests:
# kmeans(X, centers = C0, iter.max = 10, algorithm = "Hartigan-Wong"); prints sizes, centres (one line per
# variable, as the report) and memberships. Usage: Rscript kcluster_reference.R a|b
set <- commandArgs(TRUE)[1]
if (set == "a") {
  X <- matrix(c(1,1, 1.5,2, 3,4, 5,7, 3.5,5, 4.5,5, 3.5,4.5, 9,9, 8.5,9.5, 9.5,8, 2,1.2, 5.5,6.5), ncol = 2, byrow = TRUE)
  C0 <- X[c(1, 3, 8), ]
} else {
  # three variables, the second left out (flags 1 0 1)
  X <- matrix(c(2,9,3, 2.5,1,3.5, 8,4,8, 7.5,3,9, 1,7,2, 8.5,2,7.5, 4,5,4, 5,5,5.5, 1.5,6,1, 9,1,8.5), ncol = 3, byrow = TRUE)[, c(1, 3)]
  C0 <- matrix(c(2,3, 8,8), ncol = 2, byrow = TRUE)
}
k <- kmeans(X, centers = C0, iter.max = 10, algorithm = "Hartigan-Wong")
cat(sprintf(" %6d\n", k$size), sep = "")
for (j in 1:ncol(X)) cat(sprintf("%.4f ", k$centers[, j]), "\n", sep = "")
cat(sprintf("%6d\n", k$cluster), sep = "")
