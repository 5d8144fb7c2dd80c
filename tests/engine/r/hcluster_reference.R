# Reference schedules for the HCLUSTER tests: hclust() on squared Euclidean distances, each merge named by the
# lowest object of each cluster joined (lower first), printed as the report's schedule lines; then the
# cutree() partition for k = 3. Usage: Rscript hcluster_reference.R <set> <method 1..6>
args <- commandArgs(TRUE); set <- args[1]; method <- as.integer(args[2])
X <- if (set == "a") matrix(c(1.0,2.0, 1.5,1.8, 5.0,8.0, 8.0,8.0, 1.0,0.57, 9.0,11.0, 8.23,9.17, 4.7,7.4),
                             ncol = 2, byrow = TRUE) else
     matrix(c(2.1,3.3,1.0, 0.4,1.9,2.6, 5.5,0.3,4.4, 2.9,3.8,0.7, 6.1,1.2,3.9, 0.2,2.4,3.1, 4.8,4.9,4.2),
            ncol = 3, byrow = TRUE)
labels <- if (set == "a") 1:nrow(X) else c(1001, 1002, 1003, 1004, 1005, 1006, 1007)
m <- c("single", "complete", "average", "centroid", "median", "ward.D")[method]
h <- hclust(dist(X)^2, method = m)
low <- function(i) if (i < 0) -i else cl[[i]]
cl <- list()
for (s in 1:nrow(h$merge)) {
  a <- low(h$merge[s, 1]); b <- low(h$merge[s, 2])
  cl[[s]] <- min(a, b)
  cat(sprintf("    %3s %3s     %15.3f\n", labels[min(a, b)], labels[max(a, b)], h$height[s]))
}
cat("cutree k=3:", cutree(h, 3), "\n")
