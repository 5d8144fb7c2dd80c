# Writes r_written.dbf with R's own DBF writer (package foreign), as an independent producer of tables
# for the reader tests. Run: Rscript make_r_written.R (in this folder).
library(foreign)
df <- data.frame(
  NAME = c("alpha", "beta", "", "delta gamma"),
  COUNT = c(1L, -20L, NA, 300000L),
  VALUE = c(1.5, -0.25, 1234567.125, NA),
  WHEN = as.Date(c("2000-02-29", "1899-12-31", NA, "2026-12-14")),
  FLAG = c(TRUE, FALSE, NA, TRUE),
  stringsAsFactors = FALSE)
write.dbf(df, "r_written.dbf")
