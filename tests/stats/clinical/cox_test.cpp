// Cox regression through the engine library: coefficients, hazard ratios, Wald tests and the model test
// against R's coxph(ties = "breslow"), the group test of a character covariate, the engine's input, whole
// pages in both languages, the survivor chart, warnings and refusals.
#include <cmath>

#include "tests/stats/clinical/clinical_fixture.h"

namespace kv::stats::clinical::testing {
namespace {

class CoxTest : public ClinicalFixture {
 protected:
  // Twenty records: T the time (ties, decimals), S the status ("사망" event), AGE, GRP three Korean
  // categories; one record with AGE missing (-9) and one with GRP empty: 18 complete records.
  kv::xbase::TWorkArea& Patients() {
    kv::common::SYS_MIS = -9;
    return Table("T:N:6:1,S:C:4,AGE:N:4:0,GRP:C:2",
                 {{"2.5", "사망", "61", "가"}, {"3.0", "사망", "70", "나"}, {"4.5", "생존", "45", "가"},
                  {"5.0", "사망", "66", "다"}, {"6.0", "사망", "58", "나"}, {"6.0", "생존", "52", "가"},
                  {"7.5", "사망", "73", "다"}, {"8.0", "생존", "49", "가"}, {"9.0", "사망", "64", "나"},
                  {"10.0", "사망", "55", "다"}, {"11.5", "생존", "47", "가"}, {"12.0", "사망", "68", "나"},
                  {"13.0", "생존", "51", "다"}, {"14.5", "사망", "60", "가"}, {"15.0", "생존", "44", "나"},
                  {"16.0", "사망", "57", "다"}, {"18.0", "생존", "50", "가"}, {"20.0", "생존", "46", "나"},
                  {"7.0", "사망", "-9", "가"}, {"9.5", "사망", "62", ""}});
  }
};

const std::string kCoxEn = R"(               Cox Proportional Hazards Regression Analysis

--------------------------------------------------------------------------

[ Assessing Cox Regression Model Fit ]

-2 Log Likelihood : 32.76

Chi-square      Degree       Prob.
 12.6581           3        0.0054

Decision: Cox regression model fit the data.


[ Cox Regression Model ]

LOG h(t)/ho(t) = B1 x X1 + B2 x X2 + ... + Bn x Xn  (Bn: coefficient, Xn: covariate)


Covariate           B          S.E.       Wald      Sig.      R          HR             95% CI 

AGE               0.1519      0.0526     8.3572   0.0038*   0.3741      1.1641      1.0501, 1.2904
GRP                                      0.0035   0.9983  
GRP(1)           -0.0461      0.9880     0.0022   0.9626    0.0000      0.9549      0.1377, 6.6221
GRP(2)           -0.0581      0.9899     0.0034   0.9535    0.0000      0.9435      0.1356, 6.5670

Decision:Beta Coefficients with * mark are statistically significant


[Categorical Variables]

GRP
          GRP(0)           GRP = 가
          GRP(1)           GRP = 나
          GRP(2)           GRP = 다




)";
const std::string kCoxKo = R"(                   Cox  비 례 위 험 함 수  회 귀 분 석

--------------------------------------------------------------------------

[ Cox 회귀 모형의 적합성 ]

-2 Log Likelihood : 32.76

Chi-square      자유도      확   률
 12.6581           3        0.0054

결  론: Cox 회귀분석 모형이 적합합니다.


[ Cox 회귀 방정식 ]

LOG h(t)/ho(t) = B1 x X1 + B2 x X2 + ... + Bn x Xn  (Bn: 회귀계수, Xn: 공변량)


공변량(X)       회귀계수(B)  표준오차     Wald    유의성   상관계수   위험비(HR)     95% 신뢰구간

AGE               0.1519      0.0526     8.3572   0.0038*   0.3741      1.1641      1.0501, 1.2904
GRP                                      0.0035   0.9983  
GRP(1)           -0.0461      0.9880     0.0022   0.9626    0.0000      0.9549      0.1377, 6.6221
GRP(2)           -0.0581      0.9899     0.0034   0.9535    0.0000      0.9435      0.1356, 6.5670

결  론: * 표시(P < 0.05) 된 공변량이 통계적으로 의미가 있습니다.


[Categorical Variables]

GRP
          GRP(0)           GRP = 가
          GRP(1)           GRP = 나
          GRP(2)           GRP = 다




)";

// R, d the 18 complete records, grp with "가" as reference:
//   f <- coxph(Surv(t, ev) ~ age + grp, d, ties = "breslow"); summary(f)$coefficients and exp(confint(f)):
//     age   0.151943 se 0.052559 Wald 8.357229 HR 1.164094 (1.050146, 1.290408)
//     grp나 -0.046139 se 0.988039 Wald 0.002181 HR 0.954909 (0.137703, 6.621892)
//     grp다 -0.058132 se 0.989891 Wald 0.003449 HR 0.943526 (0.135568, 6.566749)
//   -2 f$loglik = 45.41874 and 32.76062, chi-square 12.65812 on 3 df (1 - pchisq = 0.00545);
//   R of age sign(b) sqrt((W - 2) / 45.41874) = 0.3741247 (0 for W below 2);
//   group Wald of grp, t(b) %*% solve(V) %*% b over vcov(f)[2:3, 2:3]: 0.003503 (0.003499 from the values
//   rounded to 4 decimals as the report prints them), 1 - pchisq(., 2) = 0.9983.
TEST_F(CoxTest, WholePagesAgainstR) {
  Patients();
  InBothLanguages(kCoxEn, kCoxKo, [&] { return Run("Cox", {"T", "S", "AGE", "GRP"}, "사망"); });
  // Breslow's survivor function at the covariates' means, lp <- model.matrix(f) %*% coef(f) - sum(colMeans(
  // model.matrix(f)) * coef(f)), exp(-cumsum(d_u / sum(exp(lp[t >= u])))) over the event times u: 0.9765 at
  // 2.5, 0.9525 at 3, 0.9233 at 5; the staircase keeps the times' decimals.
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_SURVIVAL");
  const auto x = charts_[0].aArgs[0].Items()[0].Items(), y = charts_[0].aArgs[1].Items()[0].Items();
  ASSERT_GE(x.size(), 6u);
  const double wantX[] = {0, 2.5, 2.5, 3, 3, 5}, wantY[] = {100, 100, 97.7, 97.7, 95.3, 95.3};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(x[i].Num(), wantX[i]) << i;
    EXPECT_EQ(y[i].Num(), wantY[i]) << i;
  }
  // Titled in the language of the run that drew it (the Korean one, the last).
  EXPECT_EQ(kv::sys::Cp949ToUtf8(charts_[0].aArgs[5].Str()), "공변량 평균에서의 생존 함수");
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    const std::string n = e.path().filename().string();
    EXPECT_EQ(n.find("_TMP_"), std::string::npos) << n;  // the exchange files of a successful run are erased
  }
}

TEST_F(CoxTest, ShiftedCovariateGivesTheSameFit) {
  // AGE + 1e6: the partial likelihood ignores a shift. R: coxph(Surv(t, ev) ~ I(age + 1e6), d, ties =
  // "breslow"): coef 0.150824, se 0.04871505 (as for age itself); -2 loglik 45.41874 and 32.76411. The fit
  // once overflowed exp(beta' z), and the start values' fit never left its polishing loop.
  kv::common::SYS_MIS = -9;
  const int age[] = {61, 70, 45, 66, 58, 52, 73, 49, 64, 55, 47, 68, 51, 60, 44, 57, 50, 46};
  const char* t[] = {"2.5", "3.0", "4.5", "5.0", "6.0", "6.0", "7.5", "8.0", "9.0", "10.0", "11.5", "12.0", "13.0", "14.5", "15.0", "16.0", "18.0", "20.0"};
  const int ev[] = {1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0};
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 18; ++i) rows.push_back({t[i], ev[i] ? "D" : "C", std::to_string(1000000 + age[i])});
  Table("T:N:6:1,S:C:2,AGE:N:8:0", rows);
  const std::string page = Run("Cox", {"T", "S", "AGE"}, "D");
  EXPECT_NE(page.find("AGE               0.1508      0.0487"), std::string::npos) << page;
  EXPECT_NE(page.find("-2 Log Likelihood : 32.76"), std::string::npos);
}

TEST_F(CoxTest, EngineInputAndReport) {
  EXPECT_EQ(COXINPUT({{"2.5", "61", "0", "0"}, {"3.0", "70", "1", "1"}}, 2),
            "2 2 0 20 0\r\n2.5 61 0 0 \r\n3.0 70 1 1 \r\n1 1 2\r\n");
  // A report whose second covariate has an upper limit of 0: flagged as not converged, named in the
  // warning; nine records give the small-sample warning.
  const std::vector<std::string> report{"Cox Proportional Hazards Regression", "", " -2LL = 20.000000 ", "",
                                        " Deviance = 14.000000", "",
                                        " Parameter      Estimate  Standard Error   Wald       R          OR            95% CI",
                                        "", "     1          0.5000        0.2000      6.2500    0.3000     1.6487     1.1140    2.4400",
                                        "     2        -30.0000      900.0000      0.0011    0.0000     0.0000     0.0000    0.0000",
                                        "", "    Time     Survivor Function", "", "         2       0.9000", "         5       0.6000",
                                        "", " Covariance Matrix", "", "      0.0400", "      0.0000", "      0.0000", "  810000.0000"};
  const TCoxResult r = COXREAD(report, 2, {}, 9);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.chi, 6);
  EXPECT_FALSE(r.params[0].lNotConverged);
  EXPECT_TRUE(r.params[1].lNotConverged);
  EXPECT_EQ(r.cov.size(), 4u);
  EXPECT_EQ(r.x, (std::vector<double>{0, 2, 2, 5, 5}));
  EXPECT_EQ(r.y, (std::vector<double>{100, 100, 90, 90, 60}));
  const std::string page = Text(COXWRITE(r, {"X", "Y"}, {}));
  EXPECT_NE(page.find("Covariate : Y \n"), std::string::npos) << page;
  EXPECT_NE(page.find("Sample size is small for Cox regression"), std::string::npos);
  // chi-square 6 = CHI005(2) 5.991? no: 6 > 5.991 fits in both languages.
  EXPECT_NE(page.find("Decision: Cox regression model fit the data."), std::string::npos);
  EXPECT_EQ(Text(COXWRITE(COXREAD(report, 2, {}, 10), {"X", "Y"}, {})).find("Sample size is small"), std::string::npos);
}

TEST_F(CoxTest, RefusalsLeaveTheTableAsItWas) {
  struct TCase {
    std::vector<std::string> aVars;
    const char* cText;
  };
  const TCase cases[] = {
      {{"T2", "S", "X"}, "The data is not proper for analysis."},        // two distinct times
      {{"M", "S", "X"}, "The data is not proper for analysis."},         // every time missing
      {{"T", "S", "ONE"}, "Too small groups to make dummy variables"},   // a constant character covariate
      {{"T", "S"}, "Select variable fields right."},                     // no covariate
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.aVars[0] + " " + c.aVars.back());
    kv::common::SYS_MIS = -9;
    kv::xbase::TWorkArea& area = Table("T:N:4:0,T2:N:4:0,M:N:4:0,X:N:4:0,S:C:2,ONE:C:2",
                                       {{"3", "3", "-9", "1", "D", "a"}, {"5", "5", "-9", "4", "C", "a"},
                                        {"4", "3", "-9", "2", "D", "a"}, {"8", "5", "-9", "3", "D", "a"}});
    area.GoTo(3);
    Run("Cox", c.aVars, "D");
    ExpectRefused(area, c.cText, 3);
  }
  // Three distinct times are enough.
  kv::common::SYS_MIS = -9;
  Table("T:N:4:0,X:N:4:0,S:C:2", {{"3", "2", "D"}, {"5", "1", "C"}, {"4", "5", "D"}, {"8", "3", "D"}, {"8", "4", "C"}});
  EXPECT_NE(Run("Cox", {"T", "S", "X"}, "D"), "");
  for (auto& b : boxes_) ADD_FAILURE() << b.text;
}

}  // namespace
}  // namespace kv::stats::clinical::testing
