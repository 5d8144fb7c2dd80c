// The regression diagnostics, the multivariate procedures and the distribution tests at the edges of a
// double (see double_edges.h), run from the menu as a user runs them, each key's figures against R. Near
// 1e12 they printed (before, against R's):
//   RegDx:    the first record's standardized residual -1.6640 (-1.6653), Shapiro-Wilk's P 0.9012 (0.9018),
//             Breusch-Pagan's P 0.8992 (0.9001): a residual taken as y less a fitted value near 1e12
//   MRegDx:   the first record's standardized residual -1.7508 (-1.7521), Durbin-Watson 2.6395 (2.6394)
//   MANOVA:   Wilks' lambda 0.7906 (0.7907), F 4.9428 (4.9420); MANOVA2: the first factor's lambda 0.5837
//             (0.5827), chi-square 28.5305 (28.6269): means summed and divided as doubles
//   IntCorr:  r 0.6529 (0.6533), F 4.76 (4.77)
//   Dscr:     the canonical correlation 0.5301 (0.5306), the centroids -0.61646 and 0.61381 (-+0.61546)
//   PCA:      the first record's scores 0.0311 and 0.6834 (0.0309, 0.6835): columns centred on double means
//   Normal:   Lilliefors' D 0.0975 (0.0972), P 0.1671 (0.1713)
//   Outlier:  Grubbs' G of the largest value 2.1620 (2.1617), P 0.8388 (0.8396), and the value itself as
//             1000000000000.34997559, the double's binary expansion (the field holds 1000000000000.35)
//   Symmetry: Z 0.0000 (-0.0223): a difference under 1e-12 of the values' size, 4 near 1e12, was none.
// ANCOVA printed R's figures already (its sums of squares take a mean's error squared); it stays as a check.
#include "tests/stats/compare/double_edges.h"

namespace kv::stats::compare::testing {
namespace {

// The table, 60 records: X, Y, Z and W at the edge (whole units kx, ky, kz, kw), G (가, 나, 다 in turn)
// and H (p, q by threes). X repeats each of 12 values 5 times (the lack-of-fit test's groups).
// R: i <- 0:59; g <- i %% 3; h <- (i %/% 3) %% 2; kx <- 3 * ((i * 7 + 3) %% 12 - 6); ka <- sc(60, 37, 11, 101)
//    ky <- kx + sc(60, 13, 3, 21) + 5 * g + 4 * h; kz <- ka + 2 * g; kw <- sc(60, 17, 5, 43) + ka %/% 2 - 3 * h
//    G <- factor(g); H <- factor(h)
//
// R (4.2) on the values less the base, in units, as in double_edges_test.cpp: for base 1e12 (the column nR12)
// val <- function(k) (as.numeric(sprintf("%.2f", 1e12 + k / 100)) - 1e12) * 100, the doubles the field's
// values read as less 1e12, an exact subtraction (R's own calls on the raw values lose the digits this test
// is about; base -1e12 gives the same figures); for the other edges (nR) the whole units themselves, every
// figure below being free of the values' scale and place. X <- val(kx) and so on.
//   RegDx:   f <- lm(Y ~ X); e <- resid(f); standardized e / sqrt(sum(e^2) / 58), hatvalues(f), rstandard(f),
//            rstudent(f), cooks.distance(f); shapiro.test(e); Breusch-Pagan u <- e^2 / (sum(e^2) / 60),
//            bp <- sum((fitted(lm(u ~ X)) - mean(u))^2) / 2, pchisq(bp, 1, lower = FALSE); Durbin-Watson
//            sum(diff(e)^2) / sum(e^2); Levene anova(lm(abs(Y - ave(Y, X)) ~ factor(X))); lack of fit
//            anova(f, lm(Y ~ factor(X)))
//   MRegDx:  the same of lm(Y ~ X + Z + W) (3 predictors)
//   MANOVA:  summary(manova(cbind(Z, W, X) ~ H), test = "Wilks")
//   MANOVA2: summary(manova(cbind(X, Y, Z) ~ G * H), test = "Wilks") (balanced: the sequential sums are the
//            design's), chi = -(54 - (3 + 1 - df) / 2) log(lambda), pchisq(chi, 3 df, lower = FALSE)
//   ANCOVA:  anova(lm(W ~ Z + G)), the row of G
//   IntCorr: F of anova(lm(c(X, Y) ~ factor(rep(1:60, 2)))), r = (F - 1) / (F + 1)
//   Dscr:    of X, Y, Z by H: W1 the pooled within sums, Sp <- W1 / 58, d the difference of the group means,
//            v <- solve(W1, d) (its last element positive), c <- v / sqrt(v' Sp v); standardized c sqrt(diag(Sp)),
//            the centroids sum(c (group mean - grand mean)), D2 <- d' Sp^-1 d, canonical
//            sqrt(1 / (1 + 60 * 58 / (30 * 30 * D2))), Wilks det(W1) / det(total sums)
//   PCA:     eigen(cor(cbind(X, Y, Z, W))), each vector's largest element positive; scores scale(...) %*% V
//   Normal:  of X: D = max |ecdf - pnorm((x - mean) / sd)| on both sides of each distinct value;
//            nortest::lillie.test(X); shapiro.test(X)
//   Outlier: of Y: G = (max(Y) - mean(Y)) / sd(Y) (and of the smallest), P = min(1, 60 pt(-t, 58)),
//            t = sqrt(60 * 58 G^2 / (59^2 - 60 G^2))
//   Symmetry: of Z, the triples test on the decimals (the whole units kz, for every edge: equal spacings of
//            the decimals are equal), z = T / sqrt(var) as Randles et al., 2 pnorm(-abs(z))
const TFigure kFigures[] = {
    {"RegDx", "Deleted Residual", "\n   1 ", kRatio, -1.665270823, -1.66406505, 4, 0},
    {"RegDx", "Deleted Residual", "\n   1 ", kRatio, 0.02539652148, 0.02540792541, 4, 1},
    {"RegDx", "Deleted Residual", "\n   1 ", kRatio, -1.686828361, -1.68561684, 4, 2},
    {"RegDx", "Deleted Residual", "\n   1 ", kRatio, -1.714815549, -1.713520461, 4, 3},
    {"RegDx", "Deleted Residual", "\n   1 ", kRatio, 0.03707302909, 0.03703685129, 4, 4},
    {"RegDx", "Deleted Residual", "\n  12 ", kRatio, 2.060977938, 2.060935934, 4, 0},
    {"RegDx", "Deleted Residual", "\n  12 ", kRatio, 2.087683443, 2.087627716, 4, 2},
    {"RegDx", "Deleted Residual", "\n  12 ", kRatio, 2.152044775, 2.151982662, 4, 3},
    {"RegDx", "Deleted Residual", "\n  25 ", kRatio, -2.036227632, -2.036131504, 4, 0},
    {"RegDx", "Deleted Residual", "\n  25 ", kRatio, 0.05542950233, 0.05545045403, 4, 4},
    {"RegDx", "[Normal distribution Test]", "Shapiro-Wilk W Statistic = ", kRatio, 0.9898976152, 0.9898991945, 4},
    {"RegDx", "[Normal distribution Test]", "P Value:  P = ", kRatio, 0.9018206132, 0.9018789506, 4},
    {"RegDx", "[Breusch-Pagan", "x²= ", kRatio, 0.01574963459, 0.01599649563, 2},
    {"RegDx", "[Breusch-Pagan", "P Value: P = ", kRatio, 0.900129666, 0.8993541536, 4},
    {"RegDx", "[Levene Test", "Prob.\n", kRatio, 0.03456865315, 0.03448371757, 4, 0},
    {"RegDx", "[Levene Test", "Prob.\n", kRatio, 0.9999994989, 0.9999995054, 4, 3},
    {"RegDx", "", "Lack of Fit", kRatio, 3.881908947, 3.883396741, 2, 3},
    {"RegDx", "[Test for Lack of Fit]", "P = ", kRatio, 0.0006690185818, 0.0006667831491, 4},
    {"RegDx", "", "Durbin-Watson d Statistic = ", kRatio, 2.647803925, 2.64773506, 4},
    {"MRegDx", "Deleted Residual", "\n   1 ", kRatio, -1.75210049, -1.750958428, 4, 0},
    {"MRegDx", "Deleted Residual", "\n   1 ", kRatio, 0.07594278112, 0.07595444533, 4, 1},
    {"MRegDx", "Deleted Residual", "\n   1 ", kRatio, -1.822676436, -1.821499867, 4, 2},
    {"MRegDx", "Deleted Residual", "\n   1 ", kRatio, -1.862416886, -1.861138923, 4, 3},
    {"MRegDx", "Deleted Residual", "\n   1 ", kRatio, 0.06825693766, 0.06818017491, 4, 4},
    {"MRegDx", "Deleted Residual", "\n   9 ", kRatio, -0.8380258758, -0.8382684498, 4, 0},
    {"MRegDx", "Deleted Residual", "\n   9 ", kRatio, 0.1112546791, 0.1112586474, 4, 1},
    {"MRegDx", "Deleted Residual", "\n  47 ", kRatio, 0.8035188108, 0.8035530608, 4, 3},
    {"MRegDx", "Deleted Residual", "\n  47 ", kRatio, 0.01663627635, 0.01663765697, 4, 4},
    {"MRegDx", "[Normal distribution Test]", "Shapiro-Wilk W Statistic = ", kRatio, 0.9873957475, 0.987376849, 4},
    {"MRegDx", "[Normal distribution Test]", "P Value:  P = ", kRatio, 0.7924841766, 0.7915587377, 4},
    {"MRegDx", "[Breusch-Pagan", "x²= ", kRatio, 0.6408143684, 0.6422644952, 2},
    {"MRegDx", "[Breusch-Pagan", "P Value: P = ", kRatio, 0.8870285275, 0.8866923109, 4},
    {"MRegDx", "", "Durbin-Watson d Statistic = ", kRatio, 2.639406662, 2.639377807, 4},
    {"MANOVA", "[ Multivariate Test ]", "Prob.\n", kRatio, 0.7906689271, 0.7905714095, 4, 0},
    {"MANOVA", "[ Multivariate Test ]", "Prob.\n", kRatio, 4.942034811, 4.944946962, 4, 1},
    {"MANOVA", "[ Multivariate Test ]", "Prob.\n", kRatio, 0.004092752544, 0.004079459525, 4, 4},
    {"MANOVA2", "[ Multivariate Test ]", "\nG ", kRatio, 0.5826729098, 0.5826309796, 4, 0},
    {"MANOVA2", "[ Multivariate Test ]", "\nG ", kRatio, 28.62685273, 28.63066684, 4, 1},
    {"MANOVA2", "[ Multivariate Test ]", "\nG ", kRatio, 7.156830355e-05, 7.144966603e-05, 4, 3},
    {"MANOVA2", "[ Multivariate Test ]", "\nH ", kRatio, 0.7099543239, 0.7097472512, 4, 0},
    {"MANOVA2", "[ Multivariate Test ]", "\nH ", kRatio, 17.98411879, 17.99943372, 4, 1},
    {"MANOVA2", "[ Multivariate Test ]", "\nH ", kRatio, 0.000443179384, 0.0004399679525, 4, 3},
    {"MANOVA2", "[ Multivariate Test ]", "\nInteraction", kRatio, 0.9854139526, 0.9854077997, 4, 0},
    {"MANOVA2", "[ Multivariate Test ]", "\nInteraction", kRatio, 0.7787538891, 0.7790848237, 4, 1},
    {"MANOVA2", "[ Multivariate Test ]", "\nInteraction", kRatio, 0.9926312708, 0.9926227699, 4, 3},
    {"ANCOVA", "", "Among groups", kRatio, 0.1719268856, 0.1720995925, 2, 3},
    {"ANCOVA", "", "P Value:  P = ", kRatio, 0.8424835016, 0.8423388996, 4},
    {"IntCorr", "", "r = ", kRatio, 0.6532815995, 0.6532216819, 4},
    {"IntCorr", "", "Statistic: F = ", kRatio, 4.768369943, 4.767373263, 2},
    {"Dscr", "2) Standardized Canonical", "\n X ", kRatio, -1.656125927, -1.656161207, 5},
    {"Dscr", "2) Standardized Canonical", "\n Y ", kRatio, 1.052607733, 1.052776041, 5},
    {"Dscr", "2) Standardized Canonical", "\n Z ", kRatio, 0.2851025647, 0.2849885642, 5},
    {"Dscr", "Canonical Corr", "Prob.\n", kRatio, 0.5305944812, 0.5307643184, 4, 0},
    {"Dscr", "Canonical Corr", "Prob.\n", kRatio, 0.7184694965, 0.7182892383, 4, 1},
    {"Dscr", "Group Centroids", "p: ", kRatio, -0.6154558908, -0.6157301369, 5},
    {"Dscr", "Group Centroids", "q: ", kRatio, 0.6154558908, 0.6157301369, 5},
    {"Dscr", "", "Cutoff Value", kRatio, 0, 0, 5},
    {"PCA", "Cummulative %", "\n     1 ", kRatio, 1.849542383, 1.849461647, 4},
    {"PCA", "Cummulative %", "\n     3 ", kRatio, 0.2497307086, 0.2497623447, 4},
    {"PCA", "Cummulative %", "\n     4 ", kRatio, 0.1832990013, 0.1833343361, 4},
    {"PCA", "[ Principal Component Scores ]", "\n     1 ", kRatio, -2.538503466, -2.538599149, 4, 0},
    {"PCA", "[ Principal Component Scores ]", "\n     1 ", kRatio, -1.092641826, -1.092696917, 4, 1},
    {"PCA", "[ Principal Component Scores ]", "\n     1 ", kRatio, 0.03093355158, 0.03074618483, 4, 2},
    {"PCA", "[ Principal Component Scores ]", "\n     1 ", kRatio, 0.6834771361, 0.6830118275, 4, 3},
    {"PCA", "[ Principal Component Scores ]", "\n     7 ", kRatio, -1.369825143, -1.370021517, 4, 1},
    {"PCA", "[ Principal Component Scores ]", "\n     7 ", kRatio, -0.184620018, -0.1848525152, 4, 2},
    {"Normal", "[Kolmogorov-Smirnov Test]", "D MAX   :", kRatio, 0.0971555648, 0.09699982482, 4},
    {"Normal", "[Lilliefors Test]", "D = ", kRatio, 0.0971555648, 0.09699982482, 4},
    {"Normal", "[Lilliefors Test]", "P = ", kRatio, 0.1712635277, 0.1729563087, 4},
    {"Normal", "[Shapiro-Wilk Test]", "W = ", kRatio, 0.941427491, 0.9414057191, 4},
    {"Normal", "[Shapiro-Wilk Test]", "P = ", kRatio, 0.006276190252, 0.006262030115, 4},
    {"Outlier", "Largest Value", "G = ", kRatio, 2.161670436, 2.161883566, 4},
    {"Outlier", "Largest Value", "P = ", kRatio, 0.8396199485, 0.8391362782, 4},
    {"Outlier", "Smallest Value", "G = ", kRatio, 2.147197585, 2.147276244, 4},
    {"Outlier", "Smallest Value", "P = ", kRatio, 0.8730161817, 0.8728317093, 4},
    {"Symmetry", "", "Statistic: Z = ", kRatio, -0.02232446152, -0.02232446152, 4},
    {"Symmetry", "", "P Value: P = ", kRatio, 0.9821891363, 0.9821891363, 4},
};

class DoubleEdgesModelsTest : public DoubleEdgesFixture {
 protected:
  void ModelsTable(const TEdge& e) {
    const std::string f = FieldSize(e);
    const char* group[] = {"가", "나", "다"};
    std::vector<std::vector<std::string>> rows;
    for (long i = 0; i < 60; ++i) {
      const long g = i % 3, h = (i / 3) % 2;
      const long kx = 3 * ((i * 7 + 3) % 12 - 6), ka = Scrambled(i, 37, 11, 101);
      const long ky = kx + Scrambled(i, 13, 3, 21) + 5 * g + 4 * h, kz = ka + 2 * g;
      const long kw = Scrambled(i, 17, 5, 43) + (ka + 50) / 2 - 25 - 3 * h;  // ka %/% 2, rounded down
      rows.push_back({Figure(e, kx), Figure(e, ky), Figure(e, kz), Figure(e, kw), group[g], h ? "q" : "p"});
    }
    Table("X:N:" + f + ",Y:N:" + f + ",Z:N:" + f + ",W:N:" + f + ",G:C:4,H:C:1", rows);
  }
};

TEST_F(DoubleEdgesModelsTest, EveryKeysFiguresAgainstR) {
  kv::common::SYS_MIS = -9;  // 0 is a value of the mixed signs
  const struct {
    const char* cKey;
    std::vector<std::string> aVars;
    const char* cAnswer;
  } keys[] = {{"RegDx", {"Y", "X"}, ""},
              {"MRegDx", {"X", "Z", "W"}, "Y"},
              {"MANOVA", {"Z", "W", "X", "H"}, ""},
              {"MANOVA2", {"G", "H", "X", "Y", "Z"}, ""},
              {"ANCOVA", {"Z", "W", "G"}, ""},
              {"IntCorr", {"X", "Y"}, ""},
              {"Dscr", {"X", "Y", "Z"}, "H"},
              {"PCA", {"X", "Y", "Z", "W"}, "1"},
              {"Normal", {"X"}, ""},
              {"Outlier", {"Y"}, ""},
              {"Symmetry", {"Z"}, ""}};
  for (const TEdge& e : kEdges) {
    SCOPED_TRACE(e.cName);
    ModelsTable(e);
    for (const auto& k : keys) {
      SCOPED_TRACE(k.cKey);
      const std::string page = Run(k.cKey, k.aVars, k.cAnswer);
      ExpectFigures(e, k.cKey, page, kFigures);
      // The largest and smallest values as the field holds them, not the doubles' binary expansion to 8
      // decimals (1000000000000.34997559); a field of more decimals shows 8.
      if (std::string(k.cKey) == "Outlier" && e.nDec <= 8) {
        EXPECT_NE(page.find("Largest Value: " + Figure(e, 35) + " "), std::string::npos) << page;
        EXPECT_NE(page.find("Smallest Value: " + Figure(e, -24) + " "), std::string::npos) << page;
      }
    }
  }
}

}  // namespace
}  // namespace kv::stats::compare::testing
