// Survival tables and comparisons: Kaplan-Meier, hazard and life tables and the log-rank, Breslow and
// Tarone-Ware tests against R (survival 3.5-3), whole pages in both languages, the charts' point lists,
// and refusals that leave the table as it was.
#include <cmath>
#include <sstream>

#include "platform/sys/cp949.h"
#include "tests/stats/clinical/clinical_fixture.h"
#include "stats/core/run_status.h"

namespace kv::stats::clinical::testing {
namespace {

// Fixture that holds the follow-up data in two forms. One is a work-area table that the procedures
// read through Run; the other is the same 22 complete records as TSurvRecord values for the
// computing functions called directly. The table's groups 가, 나 and 다 appear in Records as "a", "b"
// and "c", in the same order and with the same sizes (8, 9, 5), so figures from either form agree.
class SurvivalTest : public ClinicalFixture {
 protected:
  // Twenty-four records: T the time (ties, -9 missing), S the status ("사망" event, "생존" censored, one
  // empty), G three Korean groups. Complete: 22 records, 15 events.
  kv::xbase::TWorkArea& Followup() {
    // Set before the table is built so the time -9 of the 23rd record reads as missing. It is a
    // global, so each test that builds a table holding -9 sets it again itself.
    kv::common::SYS_MIS = -9;
    // Field specs read name:type:width with an optional decimals part. Of the 24 records the last
    // two are incomplete, one for its missing time and one for its empty status, which leaves the
    // 22 that Records() lists.
    return Table("T:N:6:0,S:C:4,G:C:2",
                 {{"3", "사망", "가"},  {"5", "사망", "가"},  {"5", "생존", "가"},  {"8", "사망", "가"},
                  {"10", "사망", "가"}, {"12", "생존", "가"}, {"15", "사망", "가"}, {"18", "생존", "가"},
                  {"2", "사망", "나"},  {"4", "사망", "나"},  {"4", "사망", "나"},  {"6", "생존", "나"},
                  {"7", "사망", "나"},  {"9", "사망", "나"},  {"11", "사망", "나"}, {"14", "생존", "나"},
                  {"16", "사망", "나"}, {"1", "사망", "다"},  {"5", "사망", "다"},  {"6", "생존", "다"},
                  {"13", "생존", "다"}, {"20", "사망", "다"}, {"-9", "사망", "가"}, {"7", "", "나"}});
  }
  // The fixture's complete records as the procedures read them.
  static std::vector<TSurvRecord> Records() {
    // The times of the first 22 table records, in the table's order.
    const double t[] = {3, 5, 5, 8, 10, 12, 15, 18, 2, 4, 4, 6, 7, 9, 11, 14, 16, 1, 5, 6, 13, 20};
    // Each 1 marks a record whose table status is 사망. That gives 5 events among the first eight
    // (a), 7 among the next nine (b) and 3 among the last five (c), 15 in all.
    const int ev[] = {1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1};
    std::vector<TSurvRecord> out;
    // Indices 0-7 are group a, 8-16 group b and 17-21 group c, matching 가, 나 and 다 in the table.
    // The tests below filter by these names, and the pair tables are indexed by a group's position
    // in the list passed in.
    for (int i = 0; i < 22; ++i) out.push_back({t[i], ev[i] == 1, i < 8 ? "a" : i < 17 ? "b" : "c"});
    return out;
  }
};

// The other status value: the second value of a two-valued status field, or the event value with "1"
// appended when the field does not hold exactly two values (here also the empty one is left out).
TEST_F(SurvivalTest, OtherStatusValue) {
  // The area must exist before ISYN can look at the values its fields hold.
  kv::xbase::TWorkArea& area = Followup();
  const std::string dead = kv::sys::KO("사망"), alive = kv::sys::KO("생존");
  // The lookup works in both directions: either of the two status values yields the other.
  EXPECT_EQ(ISYN(area, "S", dead), alive);
  EXPECT_EQ(ISYN(area, "S", alive), dead);
  // G holds 가, 나 and 다, three values, so the answer falls back to the given value with "1"
  // appended, even though "x" is not one of them.
  EXPECT_EQ(ISYN(area, "G", "x"), "x1");  // three groups
}

// R: d the fixture (t, ev, g); f <- survfit(Surv(t, ev) ~ 1, d, conf.type = "log-log"); summary(f):
//   time  n.risk n.event surv   std.err lower upper
//   1     22     1       0.9545 0.0444  0.719 0.993
//   4     19     2       0.7727 0.0893  0.537 0.898
//   5     17     2       0.6818 0.0993  0.446 0.834   (one censored at 5, after the events)
//   10    9      1       0.4545 0.1140  0.230 0.655
//   16    3      1       0.1989 0.1144  0.039 0.448
//   20    1      1       0
// summary(f, rmean = "individual")$table: rmean 10.707386, se(rmean) 1.452761 (the last record is an event:
// the walk's SE is 1.452761 sqrt(15 / 14) = 1.503738), median 10. By group: rmean 11.125 (se 1.984451, the
// last record censored), 8.977778, 13.2; medians 10, 9, 20.
TEST_F(SurvivalTest, KaplanMeierAgainstR) {
  // A limit of 0 runs the walk over every time; ScaleAndTimeLimit shows how a positive limit cuts
  // it. n counts the records and events counts the records with the event.
  const TKmGroup g = KMCOMPUTE(Records(), 0, TKmMode::KaplanMeier);
  EXPECT_EQ(g.n, 22);
  EXPECT_EQ(g.events, 15);
  // One expected event row: the time, the number at risk, the events, the survival and R's
  // standard error of S.
  struct TRow {
    double t, N, d, S, se;
  };
  // Only times with events are listed, because R's summary prints no row for a time that holds
  // only censored records.
  const TRow want[] = {{1, 22, 1, 0.9545, 0.0444}, {4, 19, 2, 0.7727, 0.0893}, {5, 17, 2, 0.6818, 0.0993},
                       {10, 9, 1, 0.4545, 0.1140}, {16, 3, 1, 0.1989, 0.1144}};
  for (const TRow& w : want) {
    // Exact comparison of times holds here because every time is a small integer. The r.d > 0 test
    // passes over a row that carries only censored records.
    const auto it = std::find_if(g.rows.begin(), g.rows.end(), [&](const TKmRow& r) { return r.t == w.t && r.d > 0; });
    ASSERT_NE(it, g.rows.end()) << w.t;
    EXPECT_EQ(it->N, w.N) << w.t;
    EXPECT_EQ(it->d, w.d) << w.t;
    // 5e-5 is half a unit in R's fourth printed decimal, so this checks the value against R's
    // rounding.
    EXPECT_NEAR(it->S, w.S, 5e-5) << w.t;
    // The row keeps G, a variance sum, rather than the standard error itself. S sqrt(G) gives R's
    // std.err; at time 1 that is 0.9545 sqrt(1 / (22 · 21)) = 0.0444.
    EXPECT_NEAR(it->S * std::sqrt(it->G), w.se, 5e-5) << w.t;
  }
  EXPECT_EQ(g.rows.back().kind, 4);  // S = 0 at 20: no standard error, no limits
  // The mean is R's rmean with rmean = "individual", checked to six decimals.
  EXPECT_NEAR(g.mean, 10.707386, 1e-6);
  EXPECT_NEAR(g.meanSE, 1.503738, 1e-4);  // to the printed 4 decimals: the tied events enter the walk one by one
  EXPECT_EQ(g.median, 10);
  const double means[] = {11.125, 8.977778, 13.2}, medians[] = {10, 9, 20}, ses[] = {1.9845, -1, -1};
  const char* groups[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    // Each group's records are taken from Records() by name, keeping their order.
    std::vector<TSurvRecord> r;
    for (const TSurvRecord& x : Records()) {
      if (x.group == groups[i]) r.push_back(x);
    }
    const TKmGroup k = KMCOMPUTE(r, 0, TKmMode::KaplanMeier);
    EXPECT_NEAR(k.mean, means[i], 1e-6) << i;
    EXPECT_EQ(k.median, medians[i]) << i;
    if (ses[i] > 0) {
      EXPECT_NEAR(k.meanSE, ses[i], 1e-9) << i;
    }
  }
}

// The largest table a procedure takes, 4,096 records with about four ties at each time: t = (i 7919 mod 1000)
// / 10 + 1, ev = (i mod 3 != 0), i = 0..4095. R: f <- survfit(Surv(t, ev) ~ 1, conf.type = "log-log");
// summary(f) at the times below (n.risk, n.event, surv, std.err; lower and upper with conf.int = 2 pnorm(1.96)
// - 1, the page's 1.96); summary(f, rmean =
// "individual")$table: rmean 60.9516425730, se(rmean) 0.5009785446 (the last record is censored; the walk's
// sum written out in R gives the same), median 65.6.
TEST_F(SurvivalTest, KaplanMeierOnTheLargestTableAgainstR) {
  // kMaxSample records, 4,096, the most a procedure takes. 7919 and 1000 share no factor, so i
  // 7919 mod 1000 meets every residue once per thousand records, and each of the 1,000 times from
  // 1.0 to 100.9 occurs four or five times. Every record with i divisible by 3 is censored.
  std::vector<TSurvRecord> rec;
  for (int i = 0; i < kMaxSample; ++i) rec.push_back({(i * 7919 % 1000) / 10.0 + 1, i % 3 != 0, ""});
  const TKmGroup g = KMCOMPUTE(rec, 0, TKmMode::KaplanMeier);
  struct TRow {
    double t, N, d, S, se, lo, hi;
  };
  // At each listed time the risk set loses three events; at 5, for example, 3,930 are at risk and
  // 3 die.
  const TRow want[] = {{5, 3930, 3, 0.9722247840, 0.0025764402, 0.9666951781, 0.9768473246},
                       {25.3, 3102, 3, 0.8302517713, 0.0060086782, 0.8181038666, 0.8416687555},
                       {50, 2089, 3, 0.6371551150, 0.0079898351, 0.6212617959, 0.6525796322},
                       {75.1, 1060, 3, 0.4050139536, 0.0087675722, 0.3877964550, 0.4221540470},
                       {90, 450, 3, 0.2281748294, 0.0083241858, 0.2120558883, 0.2446707932}};
  for (const TRow& w : want) {
    // Times such as 25.3 come out of a division by 10 and an addition, so they are matched within
    // 1e-9 rather than by ==.
    const auto it = std::find_if(g.rows.begin(), g.rows.end(),
                                 [&](const TKmRow& r) { return std::abs(r.t - w.t) < 1e-9 && r.d > 0; });
    ASSERT_NE(it, g.rows.end()) << w.t;
    EXPECT_EQ(it->N, w.N) << w.t;
    EXPECT_EQ(it->d, w.d) << w.t;
    // On this table the row's own se, lo and hi are compared at 1e-9 with R's unrounded figures,
    // the limits being R's log-log ones at 1.96.
    EXPECT_NEAR(it->S, w.S, 1e-9) << w.t;
    EXPECT_NEAR(it->se, w.se, 1e-9) << w.t;
    EXPECT_NEAR(it->lo, w.lo, 1e-9) << w.t;
    EXPECT_NEAR(it->hi, w.hi, 1e-9) << w.t;
  }
  EXPECT_NEAR(g.mean, 60.9516425730, 1e-8);
  EXPECT_NEAR(g.meanSE, 0.5010, 1e-9);  // rounded to 4 as printed
  EXPECT_EQ(g.median, 65.6);
}

// R: survdiff(Surv(t, ev) ~ g, d)$chisq = 1.075057; the pairs (survdiff on each two-group subset) 0.5225123,
// 0.1037345, 0.7807838. Breslow (weight N) and Tarone-Ware (weight sqrt N) by the same sums written out in R
// (O - E, V over the first k - 1 groups, t(x) %*% solve(V) %*% x): 0.430014 (pairs 0.4604905, 0.02808989,
// 0.08502415) and 0.6066007 (0.4826707, 0.002385655, 0.2963901). Groups a and b alone: O1 - E1 = -1.236034,
// V = 2.923912, (|O1 - E1| - 0.5)^2 / V = 0.1852812; with the events after 10 censored (a time limit of 10):
// 0.147241.
TEST_F(SurvivalTest, ComparisonsAgainstR) {
  // The order of this list fixes the indices: p[i][j] with i > j is the pair (abc[i], abc[j]).
  const std::vector<std::string> abc{"a", "b", "c"};
  const double all[] = {1.075057, 0.430014, 0.6066007};
  const double pairs[3][3] = {{0.5225123, 0.1037345, 0.7807838}, {0.4604905, 0.02808989, 0.08502415},
                              {0.4826707, 0.002385655, 0.2963901}};
  // t picks the test: 1 is the log-rank, 2 Breslow and 3 Tarone-Ware, which is also the order of
  // all[] and of the rows of pairs.
  for (int t = 1; t <= 3; ++t) {
    SCOPED_TRACE(t);
    const TSurvTest r = SURVCOMPUTE(Records(), abc, t);
    ASSERT_TRUE(r.possible);
    EXPECT_NEAR(r.chi, all[t - 1], 1e-6);
    // Three groups give 3 - 1 = 2 degrees of freedom.
    EXPECT_EQ(r.df, 2);
    // With two degrees of freedom the chi-square tail is exp(-x / 2); for the log-rank that is
    // exp(-1.075057 / 2) = 0.5842. The tolerance is looser than the one on the statistic.
    EXPECT_NEAR(r.P, std::exp(-all[t - 1] / 2), 1.5e-4);  // 1 - pchisq(x, 2)
    // Only the lower triangle is filled, and each entry is an optional test made on the two
    // groups' records alone.
    const TPairTests p = SURVPAIRSCOMPUTE(Records(), abc, t);
    EXPECT_NEAR(p[1][0]->chi, pairs[t - 1][0], 1e-6);
    EXPECT_NEAR(p[2][0]->chi, pairs[t - 1][1], 1e-6);
    EXPECT_NEAR(p[2][1]->chi, pairs[t - 1][2], 1e-6);
  }
  // Two groups give the one-degree case, in which the Yates-corrected statistic is reported as
  // well.
  const TSurvTest two = SURVCOMPUTE(Records(), {"a", "b"}, 1);
  EXPECT_NEAR(two.chi, 0.5225123, 1e-6);
  // (|O1 - E1| - 0.5)^2 / V = (1.236034 - 0.5)^2 / 2.923912 = 0.541746 / 2.923912 = 0.18528.
  EXPECT_NEAR(two.yates, 0.1852812, 1e-6);
  EXPECT_EQ(SURVCOMPUTE(Records(), {"a", "b"}, 2).yates, 0);  // the correction is the log-rank's only
  // A deviation under one half: the correction takes it to 0, not to (0.5 - |O1 - E1|)^2 / V = 0.0296.
  // R: t <- c(2, 4, 5, 7, 9, 3, 4, 6, 8); ev <- c(1, 1, 0, 1, 0, 1, 0, 1, 1); g <- rep(c("a", "b"), c(5, 4))
  //    s <- survdiff(Surv(t, ev) ~ g) -> chisq 0.0588994536, obs - exp -0.2936507937, var[1, 1] 1.4640337617;
  //    max(0, abs(s$obs[1] - s$exp[1]) - 0.5)^2 / s$var[1, 1] -> 0
  {
    // Group a has times 2, 4, 5, 7 and 9 with events at 2, 4 and 7; group b has 3, 4, 6 and 8 with
    // events at 3, 6 and 8. The tie at 4 sets a's event beside b's censored record.
    const double t[] = {2, 4, 5, 7, 9, 3, 4, 6, 8};
    const bool ev[] = {true, true, false, true, false, true, false, true, true};
    std::vector<TSurvRecord> nine;
    for (int i = 0; i < 9; ++i) nine.push_back({t[i], ev[i], i < 5 ? "a" : "b"});
    const TSurvTest small = SURVCOMPUTE(nine, {"a", "b"}, 1);
    ASSERT_TRUE(small.possible);
    EXPECT_NEAR(small.chi, 0.0588994536, 1e-9);
    // |O1 - E1| = 0.2937 lies below 0.5, so the corrected value is exactly 0.
    EXPECT_EQ(small.yates, 0.0);
  }
  // The fourth argument is a time limit. With 10, the events after 10 count as censored, and the
  // a-b statistic falls from 0.5225123 to 0.147241.
  EXPECT_NEAR(SURVCOMPUTE(Records(), {"a", "b"}, 1, 10).chi, 0.147241, 1e-6);
  // A group with only censored records: the test cannot be made, nor its pairs; the other pair can.
  std::vector<TSurvRecord> r = Records();
  // Group d gets two censored records and no event.
  r.push_back({4, false, "d"});
  r.push_back({9, false, "d"});
  // A group without events makes the whole three-group test impossible; it is not simply left out.
  EXPECT_FALSE(SURVCOMPUTE(r, {"a", "b", "d"}, 1).possible);
  const TPairTests p = SURVPAIRSCOMPUTE(r, {"a", "b", "d"}, 1);
  // p[1][0] is the pair (b, a), which holds no record of d and so can be tested. p[2][0] and
  // p[2][1] both involve d and stay empty.
  EXPECT_TRUE(p[1][0].has_value());
  EXPECT_FALSE(p[2][0].has_value());
  EXPECT_FALSE(p[2][1].has_value());
}

// Life table of group "가" (width 5 over 20), by hand: [0,5) N 8, d 1, c 0, q = 1/8; [5,10) N 7, d 2, c 1,
// N' = 6.5, q = 2/6.5 = 0.3077; [10,15) N 4, d 1, c 1, q = 1/3.5 = 0.2857; [15,20) N 2, d 1, c 1, q = 1/1.5
// = 0.6667. S = 0.8750, 0.6058, 0.4327, 0.1442; Greenwood sum 0.125/7 + 0.3077/4.5 + 0.2857/2.5 + 0.6667/0.5
// = 1.53388, SE = 0.1442 sqrt(1.53388) = 0.1786.
TEST_F(SurvivalTest, LifeTableByHand) {
  // The eight records of group a: events at 3, 5, 8, 10 and 15, censored at 5, 12 and 18.
  std::vector<TSurvRecord> a;
  for (const TSurvRecord& x : Records()) {
    if (x.group == "a") a.push_back(x);
  }
  // Span 20 and width 5 give four intervals, [0,5) to [15,20). Each censored record counts half in
  // its interval's exposure, N' = N - c / 2, and q = d / N'.
  const TLifeGroup g = LIFECOMPUTE(a, 20, 5);
  ASSERT_EQ(g.rows.size(), 4u);
  // S is the running product of 1 - q: 0.875, then 0.875 · (1 - 2 / 6.5) = 0.605769, then · (1 - 1
  // / 3.5) = 0.432692, then · (1 - 1 / 1.5) = 0.144231.
  const double q[] = {0.125, 2 / 6.5, 1 / 3.5, 1 / 1.5}, S[] = {0.875, 0.605769, 0.432692, 0.144231};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(g.rows[i].q, q[i], 1e-6) << i;
    EXPECT_NEAR(g.rows[i].S, S[i], 1e-6) << i;
  }
  // Each Greenwood term is q / (N' - d). In the second interval that is 2 / 6.5 over 6.5 - 2 =
  // 4.5; in the last it is 1 / 1.5 over 1.5 - 1 = 0.5.
  EXPECT_NEAR(g.rows[3].se, 0.144231 * std::sqrt(0.125 / 7 + (2 / 6.5) / 4.5 + (1 / 3.5) / 2.5 + (1 / 1.5) / 0.5), 1e-6);
  // The chart: (0, 100), (5, 100), then per interval its upper limit, and the next one while someone is left.
  EXPECT_EQ(g.x, (std::vector<double>{0, 5, 5, 10, 10, 15, 15, 20, 20}));
  EXPECT_EQ(g.y, (std::vector<double>{100, 100, 87.5, 87.5, 60.58, 60.58, 43.27, 43.27, 14.42}));
  struct {
    const char* cWidth;
    int nDec;
  } const widths[] = {{"12", 0}, {"12.5", 1}, {"12.25", 2}, {"12.00", 0}, {"12.50", 1}};
  // The decimals of a width string count its digits after the point, leaving out trailing zeros:
  // "12.50" has 1 and "12.00" has none.
  for (const auto& w : widths) EXPECT_EQ(LIFEDECIMALS(w.cWidth), w.nDec) << w.cWidth;
}

TEST_F(SurvivalTest, KaplanMeierChartIsAStaircase) {
  // Group "다": events at 1, 5 and 20, censored at 6 and 13: (0,100), (1,100), (1,80), (5,80), (5,60), then
  // the last time twice.
  std::vector<TSurvRecord> c;
  // Group c's five records: events at 1, 5 and 20, censored at 6 and 13.
  for (const TSurvRecord& x : Records()) {
    if (x.group == "c") c.push_back(x);
  }
  // The risk set is 5 at 1, 4 at 5 and 1 at the last time. So S = 4 / 5 = 0.8 at 1, 0.8 · 3 / 4 =
  // 0.6 at 5, and 0 at 20, where the one left dies.
  const TKmGroup k = KMCOMPUTE(c, 0, TKmMode::KaplanMeier);
  EXPECT_EQ(k.x, (std::vector<double>{0, 1, 1, 5, 5, 20, 20}));
  EXPECT_EQ(k.y, (std::vector<double>{100, 100, 80, 80, 60, 60, 0, 0}));
  // The hazard chart shows H at one decimal, 0.2231 as 0.2 and 0.5108 as 0.5. Where S is 0, -ln S
  // has no finite value, and the expected points there are 0.
  const TKmGroup h = KMCOMPUTE(c, 0, TKmMode::Hazard);  // H = -ln S: 0.2231, 0.5108
  EXPECT_EQ(h.y, (std::vector<double>{0, 0, 0.2, 0.2, 0.5, 0.5, 0, 0}));
  // The log-log chart has a point only where H is positive and finite. The two points are ln 1 = 0
  // with ln 0.2231 = -1.5, and ln 5 = 1.609 with ln 0.5108 = -0.672, both at one decimal.
  const TKmGroup ll = KMCOMPUTE(c, 0, TKmMode::LogLog);  // (ln t, ln H): (0, -1.5), (1.6, -0.7)
  EXPECT_EQ(ll.x, (std::vector<double>{0, 1.6}));
  EXPECT_EQ(ll.y, (std::vector<double>{-1.5, -0.7}));
  // A group without events: one row at its largest time, S = 1, median 0.
  const TKmGroup none = KMCOMPUTE({{4, false, ""}, {7, false, ""}}, 0, TKmMode::KaplanMeier);
  EXPECT_EQ(none.rows.back().kind, 5);
  EXPECT_EQ(none.mean, 7);
  EXPECT_EQ(none.median, 0);
  // A single record's event is counted at its time.
  const TKmGroup one = KMCOMPUTE({{4, true, ""}}, 0, TKmMode::KaplanMeier);
  EXPECT_EQ(one.rows.back().d, 1);
  EXPECT_EQ(one.rows.back().S, 0);
  // A survival of exactly 0.5 at a step: the median is that step's start.
  // (R's survfit takes the midpoint 5.) Otherwise the time where the curve falls below 0.5.
  const TKmGroup half = KMCOMPUTE({{2, true, ""}, {4, true, ""}, {6, true, ""}, {8, true, ""}}, 0, TKmMode::KaplanMeier);
  EXPECT_EQ(half.median, 4);
  // At 2 four are at risk, giving S = 0.75. The censored record at 3 leaves two at 6, so S = 0.75
  // · 1 / 2 = 0.375, the first value below 0.5.
  const TKmGroup below = KMCOMPUTE({{2, true, ""}, {3, false, ""}, {6, true, ""}, {8, false, ""}}, 0, TKmMode::KaplanMeier);
  EXPECT_EQ(below.median, 6);  // S = 0.75 from 2, 0.375 from 6
}

TEST_F(SurvivalTest, ScaleAndTimeLimit) {
  // Times near 1e-6 and shifted near 1e6: the same steps, the mean scaled or shifted with the times.
  std::vector<TSurvRecord> tiny = Records(), large = Records();
  // Scaling by 1e-7 keeps the order and the ties, so the same rows and survivals must result.
  for (TSurvRecord& r : tiny) r.t *= 1e-7;
  // Shifting by 1e6 keeps them too, since a double near 1e6 still holds these integer times
  // exactly.
  for (TSurvRecord& r : large) r.t += 1e6;
  const TKmGroup g = KMCOMPUTE(Records(), 0, TKmMode::KaplanMeier), gt = KMCOMPUTE(tiny, 0, TKmMode::KaplanMeier),
                 gl = KMCOMPUTE(large, 0, TKmMode::KaplanMeier);
  // Equal row counts show that the change of scale neither merged nor split any two times.
  ASSERT_EQ(gt.rows.size(), g.rows.size());
  ASSERT_EQ(gl.rows.size(), g.rows.size());
  for (std::size_t i = 1; i < g.rows.size(); ++i) {
    EXPECT_NEAR(gt.rows[i].S, g.rows[i].S, 1e-12) << i;
    EXPECT_NEAR(gl.rows[i].S, g.rows[i].S, 1e-12) << i;
  }
  // The mean is near 1.07e-6, so 1e-15 amounts to a relative tolerance of about 1e-9.
  EXPECT_NEAR(gt.mean, g.mean * 1e-7, 1e-15);
  EXPECT_NEAR(gt.median, 10e-7, 1e-15);
  // S is 1 from 0 up to the first time, so shifting every time by 1e6 adds 1e6 to the mean.
  EXPECT_NEAR(gl.mean, g.mean + 1e6, 1e-6);
  // The median 10, shifted by 1e6, gives 1000010, a value a double holds exactly.
  EXPECT_EQ(gl.median, 1000010);
  // The test rests only on the order of the times and the risk sets, so the scaled times give the
  // same 1.075057.
  EXPECT_NEAR(SURVCOMPUTE(tiny, {"a", "b", "c"}, 1).chi, 1.075057, 1e-6);
  // A time limit of 10: the walk stops at the first step beyond it, no last-time row, the chart ends at
  // (10, 100 S); events after 10 leave the count (R: survdiff with them censored, see ComparisonsAgainstR).
  const TKmGroup lim = KMCOMPUTE(Records(), 10, TKmMode::KaplanMeier);
  EXPECT_EQ(lim.events, 11);
  EXPECT_EQ(lim.rows.back().t, 10);
  EXPECT_EQ(lim.x.back(), 10);
  // 100 · 0.454545 = 45.45 appears as 45.5, at one decimal.
  EXPECT_EQ(lim.y.back(), 45.5);  // S = 0.4545 from 10
  // A time limit at or beyond the last time keeps the last time's step (its event is within the limit):
  // the rows of the walk without a limit, S = 0 at 20 as R's survfit, and the chart ends at (limit, 0).
  for (const double limit : {20.0, 25.0}) {
    const TKmGroup at = KMCOMPUTE(Records(), limit, TKmMode::KaplanMeier);
    EXPECT_EQ(at.events, g.events) << limit;
    ASSERT_EQ(at.rows.size(), g.rows.size()) << limit;
    EXPECT_EQ(at.rows.back().t, 20) << limit;
    EXPECT_EQ(at.rows.back().S, 0) << limit;
    // The expected chart is the unlimited one with one more point, (limit, 0), carrying the final
    // zero survival out to the limit.
    std::vector<double> x = g.x, y = g.y;
    x.push_back(limit);
    y.push_back(0);
    EXPECT_EQ(at.x, x) << limit;
    EXPECT_EQ(at.y, y) << limit;
  }
}

// Expected English Kaplan-Meier page for Followup() with the G field. Each group has a row per
// distinct time. At 5 in 가 the censored record shares the event's row (Dead 1, Lost 1), with death
// rate 1 / 7 = 0.1429 and cumulative survival 0.8750 · 0.8571 = 0.7500. A censored-only time in
// the middle prints only its counts, and a censored last time repeats the previous survival. An
// event that takes S to 0 prints no standard error or limits.
const std::string kKmEn = R"(                 Survival Analysis by Kaplan-Meier Method

[ Survival Rate ]

Group1 : G = 가
----------------------------------------------------------------------------------------------------
  Time       Alive    Dead    Lost     Death     Survival   Cummulative   Standard        95% CI 
                                        Rate       Rate       Survival     Error
----------------------------------------------------------------------------------------------------

       0        8       0       0      0.0000     1.0000      1.0000
       3        8       1       0      0.1250     0.8750      0.8750       0.1169      0.387, 0.981
       5        7       1       1      0.1429     0.8571      0.7500       0.1531      0.315, 0.931
       8        5       1       0      0.2000     0.8000      0.6000       0.1817      0.195, 0.852
      10        4       1       0      0.2500     0.7500      0.4500       0.1882      0.108, 0.751
      12        3       0       1
      15        2       1       0      0.5000     0.5000      0.2250       0.1849      0.012, 0.602
      18        1       0       1      0.0000     1.0000      0.2250       0.1849      0.012, 0.602

----------------------------------------------------------------------------------------------------


Group2 : G = 나
----------------------------------------------------------------------------------------------------
  Time       Alive    Dead    Lost     Death     Survival   Cummulative   Standard        95% CI 
                                        Rate       Rate       Survival     Error
----------------------------------------------------------------------------------------------------

       0        9       0       0      0.0000     1.0000      1.0000
       2        9       1       0      0.1111     0.8889      0.8889       0.1048      0.433, 0.984
       4        8       2       0      0.2500     0.7500      0.6667       0.1571      0.282, 0.878
       6        6       0       1
       7        5       1       0      0.2000     0.8000      0.5333       0.1733      0.177, 0.796
       9        4       1       0      0.2500     0.7500      0.4000       0.1738      0.098, 0.697
      11        3       1       0      0.3333     0.6667      0.2667       0.1590      0.041, 0.579
      14        2       0       1
      16        1       1       0      1.0000     0.0000

----------------------------------------------------------------------------------------------------


Group3 : G = 다
----------------------------------------------------------------------------------------------------
  Time       Alive    Dead    Lost     Death     Survival   Cummulative   Standard        95% CI 
                                        Rate       Rate       Survival     Error
----------------------------------------------------------------------------------------------------

       0        5       0       0      0.0000     1.0000      1.0000
       1        5       1       0      0.2000     0.8000      0.8000       0.1789      0.204, 0.969
       5        4       1       0      0.2500     0.7500      0.6000       0.2191      0.126, 0.882
       6        3       0       1
      13        2       0       1
      20        1       1       0      1.0000     0.0000

----------------------------------------------------------------------------------------------------


[Warning]
Sample size is small for Kaplan-Meier method


[ Survival Analysis ]

Variable: G

-----------------------------------------------------------
 Group         Number    Events    Censored     % Censored
-----------------------------------------------------------
  가              8         5          3          37.50
  나              9         7          2          22.22
  다              5         3          2          40.00
  Total          22        15          7          31.82
-----------------------------------------------------------


[ Survival Time ]

--------------------------------------------------------------------------------------
                 Mean            95% CI                Median            95% CI 
 Group           Time         Low       Upper           Time          Low       Upper
--------------------------------------------------------------------------------------
 G
 가             11.125       7.235     15.015         10.000         3.086     16.914
 나              8.978       5.317     12.639          9.000         2.503     15.497
 다             13.200       4.157     22.243         20.000         5.855     34.145

--------------------------------------------------------------------------------------


Survival Analysis by Mantel-Cox (Log-Rank) Test


Statistic: x²= 1.075                    Degree F: df = 2
Significance (0.05): x²= 5.991          P Value: P = 0.5842


Decision: Survival distributions may be equal.



PAIRWISE COMPARISON

Groups     가         나         다        
가             
              

나         0.5225         
          (0.4698)       

다         0.1037     0.7808         
          (0.7474)   (0.3769)       


Number:   chi-square                 * Mark: P < 0.05
          ( P value )   






)";
// The same page with Korean labels: every figure, row and blank among the figures matches kKmEn.
// Only the headings and texts change, and the heading band takes one line instead of two.
const std::string kKmKo = R"(                      생 존 통 계 - Kaplan-Meier 법

[ 생 존 률  ]

집단1 : G = 가
----------------------------------------------------------------------------------------------------
  추적시점    생존    사망    절단     사망률     생존률    누적생존률    표준오차     95% 신뢰구간
----------------------------------------------------------------------------------------------------

       0        8       0       0      0.0000     1.0000      1.0000
       3        8       1       0      0.1250     0.8750      0.8750       0.1169      0.387, 0.981
       5        7       1       1      0.1429     0.8571      0.7500       0.1531      0.315, 0.931
       8        5       1       0      0.2000     0.8000      0.6000       0.1817      0.195, 0.852
      10        4       1       0      0.2500     0.7500      0.4500       0.1882      0.108, 0.751
      12        3       0       1
      15        2       1       0      0.5000     0.5000      0.2250       0.1849      0.012, 0.602
      18        1       0       1      0.0000     1.0000      0.2250       0.1849      0.012, 0.602

----------------------------------------------------------------------------------------------------


집단2 : G = 나
----------------------------------------------------------------------------------------------------
  추적시점    생존    사망    절단     사망률     생존률    누적생존률    표준오차     95% 신뢰구간
----------------------------------------------------------------------------------------------------

       0        9       0       0      0.0000     1.0000      1.0000
       2        9       1       0      0.1111     0.8889      0.8889       0.1048      0.433, 0.984
       4        8       2       0      0.2500     0.7500      0.6667       0.1571      0.282, 0.878
       6        6       0       1
       7        5       1       0      0.2000     0.8000      0.5333       0.1733      0.177, 0.796
       9        4       1       0      0.2500     0.7500      0.4000       0.1738      0.098, 0.697
      11        3       1       0      0.3333     0.6667      0.2667       0.1590      0.041, 0.579
      14        2       0       1
      16        1       1       0      1.0000     0.0000

----------------------------------------------------------------------------------------------------


집단3 : G = 다
----------------------------------------------------------------------------------------------------
  추적시점    생존    사망    절단     사망률     생존률    누적생존률    표준오차     95% 신뢰구간
----------------------------------------------------------------------------------------------------

       0        5       0       0      0.0000     1.0000      1.0000
       1        5       1       0      0.2000     0.8000      0.8000       0.1789      0.204, 0.969
       5        4       1       0      0.2500     0.7500      0.6000       0.2191      0.126, 0.882
       6        3       0       1
      13        2       0       1
      20        1       1       0      1.0000     0.0000

----------------------------------------------------------------------------------------------------


[주의 사항]
Kaplan-Meier 분석에 필요한 최소 표본크기보다 적습니다.


[ 생 존 통 계 ]

변 수 명: G

-----------------------------------------------------------
 집  단         숫자      사망     중도절단    중도절단률 %
-----------------------------------------------------------
  가              8         5          3          37.50
  나              9         7          2          22.22
  다              5         3          2          40.00
  Total          22        15          7          31.82
-----------------------------------------------------------


[ 생 존 시 간 ]

--------------------------------------------------------------------------------------
                 평균         95% 신뢰구간             중앙           95% 신뢰구간
집    단       생존시간     하한값     상한값        생존시간       하한값     상한값
--------------------------------------------------------------------------------------
 G
 가             11.125       7.235     15.015         10.000         3.086     16.914
 나              8.978       5.317     12.639          9.000         2.503     15.497
 다             13.200       4.157     22.243         20.000         5.855     34.145

--------------------------------------------------------------------------------------


Log-Rank (Mantel-Cox) 검 정 법


통계량: x²= 1.075                    자유도: df = 2
유의수준 (α= 0.05): x²= 5.991       확  률: P = 0.5842


결  론: 집단들간의 생존분포가 차이가 없습니다.



[다 중 비 교 표]

집단명     가         나         다        
가             
              

나         0.5225         
          (0.4698)       

다         0.1037     0.7808         
          (0.7474)   (0.3769)       


숫  자:   chi-square                 * 표시: P < 0.05
          ( P value )   






)";
// Expected English comparison page: the group counts, then the log-rank, Breslow and Tarone-Ware
// tests in turn, each with its pairwise table. P for two degrees of freedom is exp(-x / 2):
// exp(-0.430014 / 2) = 0.8065 and exp(-0.6066007 / 2) = 0.7384. Each pair's P is its one-degree
// tail, so 0.5225 gives 0.4698.
const std::string kLogRankEn = R"(                         Survival Comparison Test


Variable: G

----------------------------------------------------------
   Group       Number    Events    Censored     % Censored
----------------------------------------------------------
  가              8         5          3          37.50
  나              9         7          2          22.22
  다              5         3          2          40.00
----------------------------------------------------------


[Survival Analysis by Mantel-Cox (Log-Rank) Test]

Statistic: x²= 1.075                    Degree F: df = 2
Significance (0.05): x²= 5.991          P Value: P = 0.5842

Decision: Survival distributions may be equal.


PAIRWISE COMPARISON

Groups     가         나         다        
가             
              

나         0.5225         
          (0.4698)       

다         0.1037     0.7808         
          (0.7474)   (0.3769)       


Number:   chi-square                 * Mark: P < 0.05
          ( P value )   

[Survival Analysis by Breslow (Wilcoxon) Test]

Statistic: x²= 0.430                    Degree F: df = 2
Significance (0.05): x²= 5.991          P Value: P = 0.8065

Decision: Survival distributions may be equal.


PAIRWISE COMPARISON

Groups     가         나         다        
가             
              

나         0.4605         
          (0.4974)       

다         0.0281     0.0850         
          (0.8669)   (0.7706)       


Number:   chi-square                 * Mark: P < 0.05
          ( P value )   

[Survival Analysis by Tarone Ware Test]

Statistic: x²= 0.607                    Degree F: df = 2
Significance (0.05): x²= 5.991          P Value: P = 0.7384

Decision: Survival distributions may be equal.


PAIRWISE COMPARISON

Groups     가         나         다        
가             
              

나         0.4827         
          (0.4872)       

다         0.0024     0.2964         
          (0.9610)   (0.5862)       


Number:   chi-square                 * Mark: P < 0.05
          ( P value )   




)";
// Korean labels over the same figures and blanks as kLogRankEn.
const std::string kLogRankKo = R"(                          생 존 비 교  검 정 법


변 수 명: G

----------------------------------------------------------
  비교집단      숫자      사망     중도절단       절단률   
----------------------------------------------------------
  가              8         5          3          37.50
  나              9         7          2          22.22
  다              5         3          2          40.00
----------------------------------------------------------


[Log-Rank (Mantel-Cox) 검 정 법]

통계량: x²= 1.075                    자유도: df = 2
유의수준 (α= 0.05): x²= 5.991       확  률: P = 0.5842

결  론: 집단들간의 생존분포가 차이가 없습니다.


[다 중 비 교 표]

집단명     가         나         다        
가             
              

나         0.5225         
          (0.4698)       

다         0.1037     0.7808         
          (0.7474)   (0.3769)       


숫  자:   chi-square                 * 표시: P < 0.05
          ( P value )   

[Breslow (Wilcoxon) 검 정 법]

통계량: x²= 0.430                    자유도: df = 2
유의수준 (α= 0.05): x²= 5.991       확  률: P = 0.8065

결  론: 집단들간의 생존분포가 차이가 없습니다.


[다 중 비 교 표]

집단명     가         나         다        
가             
              

나         0.4605         
          (0.4974)       

다         0.0281     0.0850         
          (0.8669)   (0.7706)       


숫  자:   chi-square                 * 표시: P < 0.05
          ( P value )   

[Tarone Ware 검 정 법]

통계량: x²= 0.607                    자유도: df = 2
유의수준 (α= 0.05): x²= 5.991       확  률: P = 0.7384

결  론: 집단들간의 생존분포가 차이가 없습니다.


[다 중 비 교 표]

집단명     가         나         다        
가             
              

나         0.4827         
          (0.4872)       

다         0.0024     0.2964         
          (0.9610)   (0.5862)       


숫  자:   chi-square                 * 표시: P < 0.05
          ( P value )   




)";
// Expected English hazard page for all 22 records without a group field, so the only group is
// Total. Every distinct time has a row, H = -ln S fills the cumulative column, and its SE is
// std.err / S. The limits are H exp(-/+ 1.96 SE / H): at 8, 0.1946 / 0.5653 = 0.3442, giving
// 0.5653 exp(-0.6747) = 0.288 and 0.5653 exp(0.6747) = 1.110.
const std::string kHazardEn = R"(                  Hazard Analysis by Kaplan-Meier Method

[ Hazard Rate ]

Group : Total
----------------------------------------------------------------------------------------------------
  Interval   Alive    Dead    Lost     Death     Survival   Cummulative   Standard        95% CI 
                                        Rate       Rate     Hazard Rate     Error
----------------------------------------------------------------------------------------------------

       0       22       0       0      0.0000     1.0000      0.0000
       1       22       1       0      0.0455     0.9545      0.0465       0.0465      0.007, 0.330
       2       21       1       0      0.0476     0.9524      0.0953       0.0674      0.024, 0.381
       3       20       1       0      0.0500     0.9500      0.1466       0.0847      0.047, 0.455
       4       19       2       0      0.1053     0.8947      0.2578       0.1156      0.107, 0.621
       5       17       2       1      0.1176     0.8824      0.3830       0.1456      0.182, 0.807
       6       14       0       2
       7       12       1       0      0.0833     0.9167      0.4700       0.1697      0.232, 0.954
       8       11       1       0      0.0909     0.9091      0.5653       0.1946      0.288, 1.110
       9       10       1       0      0.1000     0.9000      0.6707       0.2213      0.351, 1.281
      10        9       1       0      0.1111     0.8889      0.7885       0.2508      0.423, 1.471
      11        8       1       0      0.1250     0.8750      0.9220       0.2841      0.504, 1.687
      12        7       0       1
      13        6       0       1
      14        5       0       1
      15        4       1       0      0.2500     0.7500      1.2097       0.4051      0.628, 2.332
      16        3       1       0      0.3333     0.6667      1.6151       0.5751      0.804, 3.246
      18        2       0       1
      20        1       1       0      1.0000     0.0000

----------------------------------------------------------------------------------------------------


[ Survival Analysis ]

------------------------------------------------------------
 Group         Number    Events    Censored     % Censored
------------------------------------------------------------
  Total          22        15          7          31.82
------------------------------------------------------------





)";
// Expected English log-log page with one table per group, its last column being ln H. In 가 at 3, H
// = -ln 0.875 = 0.1335 and ln 0.1335 = -2.0134. The row at 0, where H is 0, and a row where S is 0
// print no log-log figure.
const std::string kLogLogEn = R"(                  Hazard Analysis by Kaplan-Meier Method

[ Hazard Rate ]

Group1 : G = 가
----------------------------------------------------------------------------------------------------
  Interval   Alive    Dead    Lost     Death     Survival   Cummulative   Log minus Log 
                                        Rate       Rate     Hazard Rate   Survival Rate
----------------------------------------------------------------------------------------------------

       0        8       0       0      0.0000     1.0000      0.0000
       3        8       1       0      0.1250     0.8750      0.1335         -2.0134
       5        7       1       1      0.1429     0.8571      0.2877         -1.2459
       8        5       1       0      0.2000     0.8000      0.5108         -0.6717
      10        4       1       0      0.2500     0.7500      0.7985         -0.2250
      12        3       0       1
      15        2       1       0      0.5000     0.5000      1.4917          0.3999
      18        1       0       1      0.0000     1.0000      1.4917          0.3999

----------------------------------------------------------------------------------------------------


Group2 : G = 나
----------------------------------------------------------------------------------------------------
  Interval   Alive    Dead    Lost     Death     Survival   Cummulative   Log minus Log 
                                        Rate       Rate     Hazard Rate   Survival Rate
----------------------------------------------------------------------------------------------------

       0        9       0       0      0.0000     1.0000      0.0000
       2        9       1       0      0.1111     0.8889      0.1178         -2.1389
       4        8       2       0      0.2500     0.7500      0.4055         -0.9027
       6        6       0       1
       7        5       1       0      0.2000     0.8000      0.6286         -0.4642
       9        4       1       0      0.2500     0.7500      0.9163         -0.0874
      11        3       1       0      0.3333     0.6667      1.3218          0.2790
      14        2       0       1
      16        1       1       0      1.0000     0.0000

----------------------------------------------------------------------------------------------------


Group3 : G = 다
----------------------------------------------------------------------------------------------------
  Interval   Alive    Dead    Lost     Death     Survival   Cummulative   Log minus Log 
                                        Rate       Rate     Hazard Rate   Survival Rate
----------------------------------------------------------------------------------------------------

       0        5       0       0      0.0000     1.0000      0.0000
       1        5       1       0      0.2000     0.8000      0.2231         -1.4999
       5        4       1       0      0.2500     0.7500      0.5108         -0.6717
       6        3       0       1
      13        2       0       1
      20        1       1       0      1.0000     0.0000

----------------------------------------------------------------------------------------------------


[Warning]
Sample size is small for Hazard analysis





)";
// Expected English life-table page for span 20 and width 5, each row labelled by its interval's
// upper limit. In 나, [5,10) holds 6 with 2 deaths (7, 9) and the loss at 6, so q = 2 / 5.5 =
// 0.3636. In 다 the event at 20 lies outside [15,20), so the last row has no death and the survival
// stays 0.5714.
const std::string kLifeEn = R"(                  Survival Analysis by Life-Table Method


Group1 : G 가

--------------------------------------------------------------------------------------
  Interval   Alive    Dead    Lost     Death     Survival   Cummulative   Standard
                                        Rate       Rate       Survival     Error
--------------------------------------------------------------------------------------

      5         8       1       0      0.1250     0.8750      0.8750       0.1169
     10         7       2       1      0.3077     0.6923      0.6058       0.1779
     15         4       1       1      0.2857     0.7143      0.4327       0.1938
     20         2       1       1      0.6667     0.3333      0.1442       0.1786

--------------------------------------------------------------------------------------



Group2 : G 나

--------------------------------------------------------------------------------------
  Interval   Alive    Dead    Lost     Death     Survival   Cummulative   Standard
                                        Rate       Rate       Survival     Error
--------------------------------------------------------------------------------------

      5         9       3       0      0.3333     0.6667      0.6667       0.1571
     10         6       2       1      0.3636     0.6364      0.4242       0.1694
     15         3       1       1      0.4000     0.6000      0.2545       0.1662
     20         1       1       0      1.0000     0.0000      0.0000       0.0000

--------------------------------------------------------------------------------------



Group3 : G 다

--------------------------------------------------------------------------------------
  Interval   Alive    Dead    Lost     Death     Survival   Cummulative   Standard
                                        Rate       Rate       Survival     Error
--------------------------------------------------------------------------------------

      5         5       1       0      0.2000     0.8000      0.8000       0.1789
     10         4       1       1      0.2857     0.7143      0.5714       0.2316
     15         2       0       1      0.0000     1.0000      0.5714       0.2316
     20         1       0       0      0.0000     1.0000      0.5714       0.2316

--------------------------------------------------------------------------------------



[Warning]
Sample size is small for life table method



)";
// Korean labels over the figures and blanks of kLifeEn.
const std::string kLifeKo = R"(                        생 존 통 계 - 생 명 표 법


집단1 : G 가

--------------------------------------------------------------------------------------
  추적구간    생존    사망    절단     사망률     생존률    누적생존률    표준오차
--------------------------------------------------------------------------------------

      5         8       1       0      0.1250     0.8750      0.8750       0.1169
     10         7       2       1      0.3077     0.6923      0.6058       0.1779
     15         4       1       1      0.2857     0.7143      0.4327       0.1938
     20         2       1       1      0.6667     0.3333      0.1442       0.1786

--------------------------------------------------------------------------------------



집단2 : G 나

--------------------------------------------------------------------------------------
  추적구간    생존    사망    절단     사망률     생존률    누적생존률    표준오차
--------------------------------------------------------------------------------------

      5         9       3       0      0.3333     0.6667      0.6667       0.1571
     10         6       2       1      0.3636     0.6364      0.4242       0.1694
     15         3       1       1      0.4000     0.6000      0.2545       0.1662
     20         1       1       0      1.0000     0.0000      0.0000       0.0000

--------------------------------------------------------------------------------------



집단3 : G 다

--------------------------------------------------------------------------------------
  추적구간    생존    사망    절단     사망률     생존률    누적생존률    표준오차
--------------------------------------------------------------------------------------

      5         5       1       0      0.2000     0.8000      0.8000       0.1789
     10         4       1       1      0.2857     0.7143      0.5714       0.2316
     15         2       0       1      0.0000     1.0000      0.5714       0.2316
     20         1       0       0      0.0000     1.0000      0.5714       0.2316

--------------------------------------------------------------------------------------



[주의 사항]
Life table 분석에 필요한 최소 표본크기보다 적습니다.



)";

// The figures are those of KaplanMeierAgainstR, ComparisonsAgainstR and LifeTableByHand; the hazard is
// -log(summary(f)$surv) with SE(H) = std.err / surv.
TEST_F(SurvivalTest, WholePages) {
  // Called for the table it builds; the returned area is not needed here.
  Followup();
  // The KM answer gives the time limit, 0 for none, and then the event value.
  InBothLanguages(kKmEn, kKmKo, [&] { return Run("KM", {"T", "S", "G"}, "0 사망"); });
  InBothLanguages(kLogRankEn, kLogRankKo, [&] { return Run("LogRank", {"T", "S", "G"}, "사망"); });
  // The Life answer gives span, width and event value; 20 5 yields the four intervals of
  // LifeTableByHand.
  InBothLanguages(kLifeEn, kLifeKo, [&] { return Run("Life", {"T", "S", "G"}, "20 5 사망"); });
  // Lang(2) selects English for the runs that follow.
  Lang(2);
  EXPECT_EQ(Run("Hazard", {"T", "S"}, "0 사망"), kHazardEn);
  // CoxDx with a group field gives the log-log page, one table per group.
  EXPECT_EQ(Run("CoxDx", {"T", "S", "G"}, "0 사망"), kLogLogEn);
  ASSERT_EQ(charts_.size(), 1u);
  EXPECT_EQ(charts_[0].cBuilder, "XL_SURVIVAL");
  EXPECT_EQ(charts_[0].aArgs[5].Str(), "Log-Log Survival Function");
  EXPECT_EQ(charts_[0].aArgs[6].Num(), 2);
  // The chart's first argument holds one point list per group, three for 가, 나 and 다.
  EXPECT_EQ(charts_[0].aArgs[0].Items().size(), 3u);  // one list per group
}

// A time field of fifteen decimals (as R's write.dbf stores a double, N(19,15)): the time column is as wide as
// the widest time it prints, every figure of every row stands where it stands under its heading with an
// ordinary time field (one decimal), in both languages, and a time prints as stored (8.8 with its fifteen
// zeros, not the double's 8.800000000000001).
// R: library(survival); d <- data.frame(t = c(5, 5, 10.5, 12, 20.25, 30, 7, 8.8), ev = c(1, 0, 1, 1, 0, 1, 1, 0))
//    s <- summary(survfit(Surv(t, ev) ~ 1, d, conf.type = "log-log"))
//    cbind(s$time, s$n.risk, s$n.event, round(s$surv, 4), round(s$std.err, 4), round(s$lower, 3), round(s$upper, 3))
//    5.0 8 1 0.8750 0.1169 0.387 0.981;  7.0 6 1 0.7292 0.1650 0.276 0.925;  10.5 4 1 0.5469 0.2006 0.137 0.832
//    12.0 3 1 0.3646 0.2001 0.053 0.706;  30.0 1 1 0
TEST_F(SurvivalTest, ATimeOfManyDecimalsWidensItsColumnAndKeepsTheRowsInLine) {
  // Eight records, with D the event and A censored. The times include 8.8 and 20.25, so the
  // one-decimal field and the fifteen-decimal field print times of different widths.
  const std::vector<std::vector<std::string>> records = {{"5", "D"},     {"5", "A"},  {"10.5", "D"}, {"12", "D"},
                                                         {"20.25", "A"}, {"30", "D"}, {"7", "D"},    {"8.8", "A"}};
  // A page's table: its rows with their blanks squeezed to two, and for each row the distance from the end of
  // each heading word ("생존"/"Alive", "절단"/"Lost", "표준오차"/"Standard") to the end of the nearest figure.
  struct TLayout {
    std::vector<std::string> rows;
    // gaps[r][k] is the signed column distance from the end of heading word k to the nearest token
    // end in row r.
    std::vector<std::vector<long>> gaps;
  };
  const auto layout = [](const std::string& page, int lang) {
    std::vector<std::string> lines;
    // Splits the page on '\n'. Text after the last newline becomes a line too, and a final newline
    // adds no empty line.
    for (std::size_t at = 0, nl; at < page.size(); at = nl + 1) {
      nl = std::min(page.find('\n', at), page.size());
      lines.push_back(page.substr(at, nl - at));
    }
    TLayout out;
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      // rfind(prefix, 0) == 0 tests for a prefix. Only the first such line, the top line of the
      // headings, is used.
      return l.rfind("  추적시점", 0) == 0 || l.rfind("  Time ", 0) == 0;
    });
    EXPECT_NE(heading, lines.end()) << page;
    // Without a heading the failure is already recorded and an empty layout returns, so the
    // comparisons that follow fail rather than pass on nothing.
    if (heading == lines.end()) return out;
    // Columns, not bytes: the page is UTF-8, a Hangul syllable three bytes and two columns wide.
    const auto column = [&](std::size_t bytes) {
      long c = 0;
      for (std::size_t i = 0; i < bytes && i < heading->size(); ++i) {
        const auto b = static_cast<unsigned char>((*heading)[i]);
        // ASCII bytes take one column, UTF-8 lead bytes of three- or four-byte sequences take two,
        // and continuation bytes take none; "생존" is six bytes and four columns.
        c += b < 0x80 ? 1 : b >= 0xE0 ? 2 : 0;
      }
      return c;
    };
    std::vector<long> ends;
    for (const std::string& w : lang == 1 ? std::vector<std::string>{"생존", "절단", "표준오차"}
                                          : std::vector<std::string>{"Alive", "Lost", "Standard"})
      ends.push_back(column(heading->find(w) + w.size()));
    for (auto l = heading + 1; l != lines.end(); ++l) {
      // The rule just under the headings comes before any row and is passed over; the next rule,
      // after the rows, ends the table.
      if (l->rfind("-----", 0) == 0 && !out.rows.empty()) break;  // the table's closing rule
      std::vector<long> tokenEnds;
      std::string joined;
      // Splits the line on blanks and records where each token ends. The rows are ASCII, so these
      // byte offsets are also columns, comparable with the heading's.
      for (std::size_t i = 0; i < l->size(); ++i) {
        if ((*l)[i] == ' ') continue;
        const std::size_t j = std::min(l->find(' ', i), l->size());
        joined += (joined.empty() ? "" : "  ") + l->substr(i, j - i);
        tokenEnds.push_back(static_cast<long>(j));
        i = j;
      }
      // Only lines that start with a figure are rows; blank lines and text lines are dropped.
      if (joined.empty() || !std::isdigit(static_cast<unsigned char>(joined[0]))) continue;
      out.rows.push_back(joined);
      std::vector<long> gaps;
      for (long e : ends) {
        // 1000 exceeds any distance on these lines. The nearest token end is chosen by absolute
        // distance, but the distance is stored with its sign.
        long best = 1000;
        for (long t : tokenEnds)
          if (std::labs(e - t) < std::labs(best)) best = e - t;
        gaps.push_back(best);
      }
      out.gaps.push_back(gaps);
    }
    return out;
  };
  // The zero row prints its time as 0, while every other time carries the field's fifteen
  // decimals. The rows for 8.8 and 20.25 carry only censored records.
  const std::vector<std::string> want = {
      "0  8  0  0  0.0000  1.0000  1.0000",
      "5.000000000000000  8  1  1  0.1250  0.8750  0.8750  0.1169  0.387,  0.981",
      "7.000000000000000  6  1  0  0.1667  0.8333  0.7292  0.1650  0.276,  0.925",
      "8.800000000000000  5  0  1",
      "10.500000000000000  4  1  0  0.2500  0.7500  0.5469  0.2006  0.137,  0.832",
      "12.000000000000000  3  1  0  0.3333  0.6667  0.3646  0.2001  0.053,  0.706",
      "20.250000000000000  2  0  1",
      "30.000000000000000  1  1  0  1.0000  0.0000"};
  // English first, then Korean; in each language both tables are built afresh.
  for (const int lang : {2, 1}) {
    SCOPED_TRACE(lang == 2 ? "English" : "Korean");
    Lang(lang);
    // The one-decimal field serves as the reference for where the figures stand.
    Table("T:N:6:1,S:C:1", records);
    const TLayout ordinary = layout(Run("KM", {"T", "S"}, "0 D"), lang);
    Table("T:N:19:15,S:C:1", records);
    const TLayout wide = layout(Run("KM", {"T", "S"}, "0 D"), lang);
    EXPECT_EQ(wide.rows, want);
    ASSERT_EQ(wide.gaps.size(), ordinary.gaps.size());
    // Equal gaps mean the headings move with the wider time column, so every figure keeps its
    // offset from its heading word.
    EXPECT_EQ(wide.gaps, ordinary.gaps) << "each figure as far from its heading's word as with one decimal";
  }
}

// A time prints every digit its field holds that the double keeps (the shortest decimals that read back as
// the double, up to 17 significant digits): sixteen digits with seven decimals, 1e12 with two decimals and
// 1e-9 with fifteen, in the Kaplan-Meier and the hazard tables alike. Fifteen significant digits printed
// 123456789.1234561 and 123456789.1234564 both as 123456789.1234560 and 1.000037e-9 as 0.000000001000040.
// Survival times have no sign, so no case of mixed signs.
// R (survival 3.5-3; timefix = FALSE, since R's default merges times within 1.5e-8 of each other):
//    t <- c(123456789.1234561, 123456789.1234564, 123456789.1234568, 123456789.1234570); ev <- c(1, 1, 0, 1)
//    s <- summary(survfit(Surv(t, ev) ~ 1, conf.type = "log-log", timefix = FALSE))
//    sprintf("%.17g", s$time): "123456789.12345611" "123456789.1234564" "123456789.123457" (three apart);
//    n.risk 4 3 1, round(s$surv, 4) 0.75 0.5 0, round(s$std.err, 4) 0.2165 0.25, round(lower, 3) 0.128 0.058,
//    round(upper, 3) 0.961 0.845. The same for t <- 1e12 + c(0.37, 0.38, 0.41, 1) and for
//    t <- c(1.000037, 1.000038, 1.000041, 1.0001) * 1e-9.
TEST_F(SurvivalTest, ATimeKeepsEveryDigitItsDoubleKeeps) {
  struct TCase {
    const char* cField;
    std::vector<std::string> aTimes;  // as the field holds them
  };
  // Sixteen significant digits with seven decimals, 1e12 with two decimals, and 1e-9 with fifteen.
  // In each case the four times differ only in their last few digits.
  const TCase cases[] = {
      {"T:N:17:7,S:C:1", {"123456789.1234561", "123456789.1234564", "123456789.1234568", "123456789.1234570"}},
      {"T:N:18:2,S:C:1", {"1000000000000.37", "1000000000000.38", "1000000000000.41", "1000000000001.00"}},
      {"T:N:18:15,S:C:1", {"0.000000001000037", "0.000000001000038", "0.000000001000041", "0.000000001000100"}},
  };
  // The figures after the time of each row, blanks squeezed to two.
  const std::vector<std::string> figures = {"4  1  0  0.2500  0.7500  0.7500  0.2165  0.128,  0.961",
                                            "3  1  0  0.3333  0.6667  0.5000  0.2500  0.058,  0.845",
                                            "2  0  1",
                                            "1  1  0  1.0000  0.0000"};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.aTimes[0]);
    // The third record is censored (A); the others are events (D).
    Table(c.cField, {{c.aTimes[0], "D"}, {c.aTimes[1], "D"}, {c.aTimes[2], "A"}, {c.aTimes[3], "D"}});
    for (const char* key : {"KM", "Hazard"}) {
      SCOPED_TRACE(key);
      // Each run has no time limit and D as the event. The same times must appear on both the KM
      // page and the hazard page.
      const std::string page = Run(key, {"T", "S"}, "0 D");
      // The table's rows, each as its tokens joined by two blanks.
      std::vector<std::string> rows;
      // Each line is split into words, so any run of blanks becomes two blanks in the joined row.
      std::istringstream lines(page);
      for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string joined;
        for (std::string w; words >> w;) joined += (joined.empty() ? "" : "  ") + w;
        // Only rows whose first token begins with one of the three time prefixes are kept; the
        // zero row and the texts match none of them.
        if (joined.rfind("0.000000001", 0) == 0 || joined.rfind("1000000000", 0) == 0 || joined.rfind("123456789", 0) == 0)
          rows.push_back(joined);
      }
      // Four rows: each time is distinct and keeps its own row, not merged with a neighbour.
      ASSERT_EQ(rows.size(), 4u) << page;
      for (std::size_t i = 0; i < 4; ++i) {
        // The time token must equal the field's text exactly, trailing zeros included, as in
        // 123456789.1234570 and 1000000000001.00.
        EXPECT_EQ(rows[i].substr(0, rows[i].find(' ')), c.aTimes[i]) << page;
        // The hazard page's later columns hold other figures, so only its times are compared.
        if (std::string(key) == "KM") {
          // These figures hold for any four times with the third censored. S is 3 / 4 = 0.75, then
          // 0.75 · 2 / 3 = 0.5, with SE 0.75 sqrt(1 / (4 · 3)) = 0.2165, and 0 at the last.
          EXPECT_EQ(rows[i].substr(rows[i].find(' ') + 2), figures[i]) << page;
        }
      }
    }
  }
}

// The Kaplan-Meier chart is titled in the interface's language, and its one curve without groups is named so.
TEST_F(SurvivalTest, TheKaplanMeierChartSpeaksTheInterfacesLanguage) {
  Followup();
  for (const int lang : {1, 2}) {
    Lang(lang);
    // charts_ is cleared for each language, so the one chart found belongs to this run.
    charts_.clear();
    // Without a group field the chart has a single curve.
    Run("KM", {"T", "S"}, "0 사망");
    ASSERT_EQ(charts_.size(), 1u);
    // aArgs[5] holds the chart title.
    EXPECT_EQ(charts_[0].aArgs[5].Str(), lang == 1 ? kv::sys::KO("생존 함수 - Kaplan-Meier 법") : "Kaplan-Meier Method");
    // aArgs[3] holds the name of the single curve.
    EXPECT_EQ(charts_[0].aArgs[3].Str(), lang == 1 ? kv::sys::KO("전체") : "Total");
  }
}

// Korean labels over the figures of kHazardEn. Pages are compared exactly, so blanks at the ends
// of lines count too.
const std::string kHazardKo = R"(                      Hazard 분석 - Kaplan-Meier 법

[ 위 험 률  ]

집단 : 전체
----------------------------------------------------------------------------------------------------
  추적구간    생존    사망    절단     사망률     생존률    누적위험률    표준오차     95% 신뢰구간
----------------------------------------------------------------------------------------------------

       0       22       0       0      0.0000     1.0000      0.0000
       1       22       1       0      0.0455     0.9545      0.0465       0.0465      0.007, 0.330
       2       21       1       0      0.0476     0.9524      0.0953       0.0674      0.024, 0.381
       3       20       1       0      0.0500     0.9500      0.1466       0.0847      0.047, 0.455
       4       19       2       0      0.1053     0.8947      0.2578       0.1156      0.107, 0.621
       5       17       2       1      0.1176     0.8824      0.3830       0.1456      0.182, 0.807
       6       14       0       2
       7       12       1       0      0.0833     0.9167      0.4700       0.1697      0.232, 0.954
       8       11       1       0      0.0909     0.9091      0.5653       0.1946      0.288, 1.110
       9       10       1       0      0.1000     0.9000      0.6707       0.2213      0.351, 1.281
      10        9       1       0      0.1111     0.8889      0.7885       0.2508      0.423, 1.471
      11        8       1       0      0.1250     0.8750      0.9220       0.2841      0.504, 1.687
      12        7       0       1
      13        6       0       1
      14        5       0       1
      15        4       1       0      0.2500     0.7500      1.2097       0.4051      0.628, 2.332
      16        3       1       0      0.3333     0.6667      1.6151       0.5751      0.804, 3.246
      18        2       0       1
      20        1       1       0      1.0000     0.0000

----------------------------------------------------------------------------------------------------


[ 생 존 통 계 ]

------------------------------------------------------------
 집  단         숫자      사망     중도절단    중도절단률 % 
------------------------------------------------------------
  Total          22        15          7          31.82
------------------------------------------------------------





)";
// Korean labels over the figures of kLogLogEn, with the two heading lines folded into one.
const std::string kLogLogKo = R"(                      Hazard 분석 - Kaplan-Meier 법

[ 위 험 률  ]

집단1 : G = 가
----------------------------------------------------------------------------------------------------
  추적구간    생존    사망    절단     사망률     생존률    누적위험률    Log-Log 생존률
----------------------------------------------------------------------------------------------------

       0        8       0       0      0.0000     1.0000      0.0000
       3        8       1       0      0.1250     0.8750      0.1335         -2.0134
       5        7       1       1      0.1429     0.8571      0.2877         -1.2459
       8        5       1       0      0.2000     0.8000      0.5108         -0.6717
      10        4       1       0      0.2500     0.7500      0.7985         -0.2250
      12        3       0       1
      15        2       1       0      0.5000     0.5000      1.4917          0.3999
      18        1       0       1      0.0000     1.0000      1.4917          0.3999

----------------------------------------------------------------------------------------------------


집단2 : G = 나
----------------------------------------------------------------------------------------------------
  추적구간    생존    사망    절단     사망률     생존률    누적위험률    Log-Log 생존률
----------------------------------------------------------------------------------------------------

       0        9       0       0      0.0000     1.0000      0.0000
       2        9       1       0      0.1111     0.8889      0.1178         -2.1389
       4        8       2       0      0.2500     0.7500      0.4055         -0.9027
       6        6       0       1
       7        5       1       0      0.2000     0.8000      0.6286         -0.4642
       9        4       1       0      0.2500     0.7500      0.9163         -0.0874
      11        3       1       0      0.3333     0.6667      1.3218          0.2790
      14        2       0       1
      16        1       1       0      1.0000     0.0000

----------------------------------------------------------------------------------------------------


집단3 : G = 다
----------------------------------------------------------------------------------------------------
  추적구간    생존    사망    절단     사망률     생존률    누적위험률    Log-Log 생존률
----------------------------------------------------------------------------------------------------

       0        5       0       0      0.0000     1.0000      0.0000
       1        5       1       0      0.2000     0.8000      0.2231         -1.4999
       5        4       1       0      0.2500     0.7500      0.5108         -0.6717
       6        3       0       1
      13        2       0       1
      20        1       1       0      1.0000     0.0000

----------------------------------------------------------------------------------------------------


[주의 사항]
Hazard 분석에 필요한 최소 표본크기보다 적습니다.





)";

// The hazard pages in Korean. R: s <- summary(survfit(Surv(t, ev) ~ 1, d)); H = -log(s$surv), SE(H) =
// s$std.err / s$surv, limits H exp(-/+ 1.96 SE / H), log(H): at 1 0.0465 0.0465 (0.007, 0.330) -3.0679; at 4
// 0.2578 0.1156 (0.107, 0.621) -1.3555; at 11 0.9220 0.2841 (0.504, 1.687) -0.0812.
TEST_F(SurvivalTest, HazardPagesInKorean) {
  Followup();
  // Lang(1) selects Korean.
  Lang(1);
  EXPECT_EQ(Run("Hazard", {"T", "S"}, "0 사망"), kHazardKo);
  EXPECT_EQ(Run("CoxDx", {"T", "S", "G"}, "0 사망"), kLogLogKo);
}

// An analysis takes at most 4,096 complete records: the 4,097th refuses every survival procedure, and a
// record without a time does not count.
TEST_F(SurvivalTest, MoreRecordsThanAnAnalysisTakesAreRefused) {
  // Set before the table is built so "-9" reads as a missing time.
  kv::common::SYS_MIS = -9;
  std::vector<std::vector<std::string>> rows;
  // kMaxSample + 1 = 4,097 records with times 1 to 97. Every record with i divisible by 3 is
  // censored (C), and the groups alternate between a and b.
  for (int i = 0; i <= kMaxSample; ++i) rows.push_back({std::to_string(1 + i % 97), i % 3 ? "D" : "C", i % 2 ? "a" : "b"});
  // Each procedure is listed with its answer and its group field; Hazard takes none, and Life's
  // answer 60 12 asks for span 60 in widths of 12.
  const char* keys[][3] = {{"KM", "0 D", "G"}, {"Hazard", "0 D", ""}, {"CoxDx", "0 D", "G"},
                           {"Life", "60 12 D", "G"}, {"LogRank", "D", "G"}};
  // First with every record complete (4,097), then with one time removed (4,096).
  for (const bool full : {true, false}) {
    // Record 8 (index 7) loses its time, leaving 4,096 complete records. The change persists
    // through the rest of the round because rows is not rebuilt.
    if (!full) rows[7][0] = "-9";
    for (const auto& k : keys) {
      SCOPED_TRACE(std::string(k[0]) + (full ? " 4097" : " 4096"));
      // The table is rebuilt for every procedure, so each run starts from the same records.
      kv::xbase::TWorkArea& area = Table("T:N:4:0,S:C:1,G:C:1", rows);
      // Placed on record 3 so the check can confirm that a refusal leaves the position there.
      area.GoTo(3);
      std::vector<std::string> vars{"T", "S"};
      // An empty group name adds no third variable.
      if (*k[2]) vars.push_back(k[2]);
      const std::string page = Run(k[0], vars, k[1]);
      if (full) {
        // The 4,097-record table must be refused with this text, leaving the area on record 3.
        ExpectRefused(area, "Sample number is too large!", 3);
      } else {
        // With 4,096 complete records a page must come out.
        EXPECT_NE(page, "");
      }
    }
  }
}

TEST_F(SurvivalTest, RefusalsLeaveTheTableAsItWas) {
  struct TCase {
    const char* cKey;
    std::vector<std::string> aVars;
    const char* cAnswer;
    const char* cText;
  };
  // Each case pairs a procedure, its fields and its answer with the refusal text expected.
  const TCase cases[] = {
      {"KM", {"T", "S", "G"}, "0 D", "Sample number is too small!"},        // group "z": no complete record
      {"Hazard", {"M", "S"}, "0 D", "Sample number is too small!"},          // every time missing
      {"KM", {"T", "S", "ONE"}, "0 D", "Compared group number should be two or more."},
      {"LogRank", {"M", "S", "G"}, "D", "Sample number is too small!"},
      {"LogRank", {"T", "S", "ONE"}, "D", "Compared group number should be two or more."},
      {"Life", {"T", "S"}, "20 20 D", "Select variable fields right."},      // the width must be below the span
      {"Life", {"T", "S", "G"}, "20 5 D", "Sample number is too small!"},
      {"CoxDx", {"T", "S", "S"}, "0 D", "Select variable fields right."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.cKey) + " " + c.cAnswer);
    kv::common::SYS_MIS = -9;
    // Four records with times 3, 5, missing and 8, and M missing throughout. G is y except for the
    // third record, z, whose time is missing, so z has no complete record; ONE holds a single
    // value.
    kv::xbase::TWorkArea& area = Table("T:N:4:0,M:N:4:0,S:C:2,G:C:2,ONE:C:2",
                                       {{"3", "-9", "D", "y", "a"}, {"5", "-9", "C", "y", "a"},
                                        {"-9", "-9", "D", "z", "a"}, {"8", "-9", "D", "y", "a"}});
    // Record 3 is current before the run.
    area.GoTo(3);
    Run(c.cKey, c.aVars, c.cAnswer);
    // Each refusal must show its text and leave the area on record 3.
    ExpectRefused(area, c.cText, 3);
  }
}

}  // namespace
}  // namespace kv::stats::clinical::testing
