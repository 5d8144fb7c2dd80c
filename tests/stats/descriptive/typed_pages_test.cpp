// Typed-in summary tables: the Execute runs on a typed work table (group sizes, means and SDs; sample sizes
// and correlation coefficients), whole pages in both languages, the chart, and the refusals of impossible
// figures. Every printed figure was checked against R (calls below).
#include "tests/stats/descriptive/dist_tables.h"

#include "stats/descriptive/typed.h"

namespace kv::stats::testing {
namespace {

// The typed table as one list of texts, row after row (3 figures a row for XMEAN, 2 for XCORR).
struct TPageCase {
  const char* cKey;
  int nLang;
  std::vector<std::string> aFigures;
  const char* cAnswer;  // unused
  const char* cPage;
};

// R: mk <- function(n, m, s) m + s * as.vector(scale(rnorm(n))) gives samples with exactly the typed figures.
//   (10, 5.2, 2), (10, 3.1, 1): var ratio 4 <= qf(.975, 9, 9) = 4.026: t.test(a, b, var.equal = TRUE) ->
//     t 2.969848481, df 18, p 0.00820568736, interval 0.6144237786 3.585576221
//   (10, 5.2, 3), (12, 3.1, 1): 9 > qf(.975, 9, 11) = 3.588: t.test(a, b) -> t 2.117721833, df 10.669 (10.67
//     rounds to 11), 2 * pt(-2.117721833, 11) -> 0.0577979378, qt(.975, 11) -> 2.20098516
//   (8, 10.5, 2.1), (10, 12.8, 2.5), (9, 15.2, 3.0): summary(aov(y ~ g)) -> SS 93.78074 and 159.12, F 7.07245,
//     p 0.0038485; bartlett.test(y ~ g) -> 0.89031207, p 0.6407243; Scheffe pf(d^2 / 2, 2, 24, lower = FALSE)
//     -> 2-1 0.1913375045, 3-1 0.00388951412, 3-2 0.1497023524; pairwise.t.test(y, g, p.adjust.method =
//     "bonferroni", pool.sd = TRUE) -> 0.215575273, 0.002917744, 0.161199808
//   z <- function(r) 0.5 * log((1 + r) / (1 - r)); (50, .62), (60, .35): (z(.62) - z(.35)) / sqrt(1/47 + 1/57)
//     -> 1.82491512, 2 * pnorm(-1.82491512) -> 0.0680138391; with (40, .5): sum((n - 3) z^2) -
//     sum((n - 3) z)^2 / sum(n - 3) -> 3.342776313, pchisq(3.342776313, 2, lower = FALSE) -> 0.1879859306
// clang-format off
const TPageCase kPages[] = {
    {"XMEAN", 2, {"10", "5.2", "2", "10", "3.1", "1"}, "", R"PAGE(                             Student's t-test

Variable: Group 1 and Group 2
--------------------------------------------------------------------------

Group         Number            Mean             S.D.             S.E.  

Group 1          10             5.20             2.00             0.63
Group 2          10             3.10             1.00             0.32


(Group Diff.) Mean = 2.1000       Confidence Interval(95%): 0.6144 ~ 3.5856


[Test of Homogeneity of Variances]
F test        F = 4.0000                         (α= 0.05): F = 4.03

Statistic: t = 2.9698                            Degree F: df = 18
Significance (0.05): t = 2.1009                   P Value: P = 0.0082

Decision: The difference between group means is significant.



)PAGE"},
    {"XMEAN", 1, {"10", "5.2", "2", "10", "3.1", "1"}, "", R"PAGE(                             Student's t-test

변 수 명: Group 1 와 Group 2
--------------------------------------------------------------------------

집 단 명      표본크기         평균값          표준편차         표준오차

Group 1          10             5.20             2.00             0.63
Group 2          10             3.10             1.00             0.32


(집단간 차이) 평균값 = 2.1000       신뢰구간(95%): 0.6144 ~ 3.5856


[등분산성 검정]
F test        F = 4.0000                       (α= 0.05): F = 4.03

통 계 량: t = 2.9698                            자유도: df = 18
유의수준 (α= 0.05): t = 2.1009                 확  률: P = 0.0082

결  론: 비교 집단(평균값) 간에 통계적으로 유의한 차이가 있습니다.



)PAGE"},
    {"XMEAN", 2, {"10", "5.2", "3", "12", "3.1", "1"}, "", R"PAGE(                             Student's t-test

Variable: Group 1 and Group 2
--------------------------------------------------------------------------

Group         Number            Mean             S.D.             S.E.  

Group 1          10             5.20             3.00             0.95
Group 2          12             3.10             1.00             0.29


(Group Diff.) Mean = 2.1000       Confidence Interval(95%): -0.0826 ~ 4.2826


[Test of Homogeneity of Variances]
F test        F = 9.0000                         (α= 0.05): F = 3.59

Statistic: t = 2.1177                            Degree F: df = 11
Significance (0.05): t = 2.2010                   P Value: P = 0.0578

Decision: The difference between group means is NOT significant.



)PAGE"},
    {"XMEAN", 2, {"8", "10.5", "2.1", "10", "12.8", "2.5", "9", "15.2", "3.0"}, "", R"PAGE(                    Analysis of Variance (ANOVA) test

Variable: Group 1 To Group 3
--------------------------------------------------------------------------

One Way Analysis of Variance

Source          Degree           Sum Squares        Variance         Ratio

Among groups       2                 93.78            46.89           7.07
Within groups     24                159.12             6.63
Total             26               252.90

Significance (0.05): F = 3.40                          P Value:  P = 0.0038

Decision: All group means are not equal.


[Test of Homogeneity of Variances]

Bartlett test  x²= 0.8903                          (α= 0.05): x²= 5.9910
The variances are not significantly different.

                          Descriptive Statistics

--------------------------------------------------------------------------

Group       Number         Mean          S.D.         S.E.          Total

 Group 1       8          10.50          2.10         0.74          84.00
 Group 2      10          12.80          2.50         0.79         128.00
 Group 3       9          15.20          3.00         1.00         136.80


Scheffe's Multiple Comparison

Groups   : Group 1    Group 2    Group 3   
Group 1   
Group 2    0.1913    
Group 3    0.0039*    0.1497    

* Mark: Probability P < 0.05


Bonferroni's Multiple Comparison

Groups   : Group 1    Group 2    Group 3   
Group 1   
Group 2    0.2157    
Group 3    0.0030*    0.1611    

* Mark: Probability P < 0.05





)PAGE"},
    {"XMEAN", 1, {"8", "10.5", "2.1", "10", "12.8", "2.5", "9", "15.2", "3.0"}, "", R"PAGE(                    Analysis of Variance (ANOVA) test

변 수 명: Group 1 부터 Group 3
--------------------------------------------------------------------------

일 원 분 산 분 석

변동요인        자유도            제 곱 합           분  산         분산비

집단간 (처리)      2                 93.78            46.89           7.07
집단내 (오차)     24                159.12             6.63
합  계            26               252.90

유의수준 (α= 0.05): F = 3.40                          확  률:  P = 0.0038

결  론: 집단들 간의 평균값이 동일하지 않습니다.


[등분산성 검정]

Bartlett test  x²= 0.8903                        (α= 0.05): x²= 5.9910
집단 간의 분산이 동일합니다.

                              기 술 통 계 표

--------------------------------------------------------------------------

집 단 명    표본크기      평 균       표준편차     표준오차         합 계

 Group 1       8          10.50          2.10         0.74          84.00
 Group 2      10          12.80          2.50         0.79         128.00
 Group 3       9          15.20          3.00         1.00         136.80


Scheffe 다중비교표

집 단 명 : Group 1    Group 2    Group 3   
Group 1   
Group 2    0.1913    
Group 3    0.0039*    0.1497    

* 표시: 검정확률 P < 0.05


Bonferroni 다중비교표

집 단 명 : Group 1    Group 2    Group 3   
Group 1   
Group 2    0.2157    
Group 3    0.0030*    0.1611    

* 표시: 검정확률 P < 0.05





)PAGE"},
    {"XCORR", 2, {"50", "0.62", "60", "0.35"}, "", R"PAGE(          Fisher's z test for Comparing Correlation Coefficients

--------------------------------------------------------------------------

Group            Number          Pearson r  

    1              50             0.6200
    2              60             0.3500



Statistic: Z  = 1.82

Significance (0.05): Z  = 1.96        P Value: P = 0.0680

Decision: The difference between correlation coefficients is NOT significant.



)PAGE"},
    {"XCORR", 1, {"50", "0.62", "60", "0.35", "40", "0.5"}, "", R"PAGE(                              상관계수 비교

--------------------------------------------------------------------------

비교집단         표본크기        상관계수   

    1              50             0.6200
    2              60             0.3500
    3              40             0.5000



통계량: x²= 3.34                     자유도: df = 2
유의수준 (α= 0.05): x²= 5.99        확  률: P = 0.1880

결  론: 비교 상관계수들간에 통계적으로 유의한 차이가 없습니다.



)PAGE"},
};
// clang-format on

class TypedPages : public DistTables {
 protected:
  kv::xbase::TWorkArea& Typed(const std::string& key, const std::vector<std::string>& figures) {
    const bool means = key == "XMEAN";
    const std::size_t c = means ? 3 : 2;
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i + c <= figures.size(); i += c) rows.emplace_back(figures.begin() + i, figures.begin() + i + c);
    return Table(means ? "Number:N:8:0,Mean:N:12:4,SD:N:12:4" : "Number:N:8:0,Pearson_R:N:12:4", rows);
  }
  bool Run(const std::string& key, kv::xbase::TWorkArea& area) {
    return key == "XMEAN" ? kv::stats::descriptive::XMEAN(area) : kv::stats::descriptive::XCORR(area);
  }
};

TEST_F(TypedPages, WholePagesInBothLanguages) {
  for (const TPageCase& c : kPages) {
    SCOPED_TRACE(std::string(c.cKey) + " lang " + std::to_string(c.nLang));
    kv::xbase::TWorkArea& area = Typed(c.cKey, c.aFigures);
    Lang(c.nLang);
    pages_.clear();
    ASSERT_TRUE(Run(c.cKey, area));
    ExpectPage(c.cPage);
    EXPECT_TRUE(boxes_.empty());
  }
}

TEST_F(TypedPages, MeansChartHasTheErrorBars) {
  kv::xbase::TWorkArea& area = Typed("XMEAN", {"10", "5.2", "2", "10", "3.1", "1"});
  ASSERT_TRUE(Run("XMEAN", area));
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_EBAR");
  // {mean, T_095(9) x SE}; R: qt(.975, 9) * 2 / sqrt(10) -> 1.430714
  EXPECT_EQ(charts_[0].aArgs[0].Items()[0].Items()[0].Num(), 5.2);
  EXPECT_EQ(charts_[0].aArgs[0].Items()[0].Items()[1].Num(), 1.43);
  EXPECT_EQ(charts_[0].aArgs[1].Items()[1].Str(), "Group 2");
}

TEST_F(TypedPages, ImpossibleFiguresAreRefused) {
  struct Case {
    const char* what;
    const char* key;
    std::vector<std::string> figures;
    const char* text;
  };
  const std::vector<Case> cases{
      {"a group of none", "XMEAN", {"0", "5", "1", "10", "3", "1"}, "Sample number is too small!"},
      {"an SD of 0", "XMEAN", {"10", "5", "0", "10", "3", "1"}, "Sample number is too small!"},
      {"a negative SD", "XMEAN", {"10", "5", "-2", "10", "3", "1"}, "Sample number is too small!"},
      {"a group of three", "XMEAN", {"3", "5", "1", "10", "3", "1"}, "Sample size is too small."},
      {"a coefficient of 1", "XCORR", {"50", "1", "60", "0.3"}, "Sample number is too small!"},
      {"a sample of three", "XCORR", {"3", "0.5", "60", "0.3"}, "Sample size is too small."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kv::xbase::TWorkArea& area = Typed(c.key, c.figures);
    boxes_.clear();
    pages_.clear();
    EXPECT_FALSE(Run(c.key, area));
    EXPECT_TRUE(pages_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.text);
  }
}

}  // namespace
}  // namespace kv::stats::testing
