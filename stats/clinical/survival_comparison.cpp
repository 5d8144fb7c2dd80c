// Survival comparison tests: the Mantel-Cox (log-rank) test and its weighted variants, Breslow's
// (generalized Wilcoxon, weight N) and Tarone and Ware's (weight sqrt N), over two or more groups, with
// the pairwise tests of three or more groups.
//
// At each distinct event time (over all groups) with D events among N at risk, group g with d_g events
// among n_g at risk adds w d_g to O_g, w n_g D / N to E_g and w^2 D (N - D) / (N^2 (N - 1)) times
// n_g (N - n_g) (diagonal) or -n_g n_h to the variance (the hypergeometric variance of the Mantel-Cox
// test; Peto and Peto 1972, Breslow 1970, Tarone and Ware 1977). The statistic is (O - E)' V^-1 (O - E)
// over the first k - 1 groups on k - 1 df. A singular V is inverted as the matrix library does (a zero
// pivot yields 0).
//
// The continuity-corrected log-rank value of two groups subtracts at most the deviation itself: a
// deviation below 0.5 gives 0, not a value larger than the uncorrected one.
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/xbase/strings.h"
#include "platform/sys/restrict_alarm.h"
#include "platform/xbase/valuefuncs.h"
#include "common/globals.h"
#include "stats/clinical/clinical.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/matrix.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"
#include "stats/core/select_keywords.h"

namespace kv::stats::clinical {

namespace xb = kv::xbase;

// Reads one record per row of the active area: time from cTime, status from cStatus and, when
// cGroup is not empty, the group text. A row with a missing time or an empty status is skipped,
// and so is an empty group when a group field is given. The event flag is true only when the
// status text equals cEvent exactly.
std::vector<TSurvRecord> SURVRECORDS(const std::string& cTime, const std::string& cStatus, const std::string& cGroup,
                                     const std::string& cEvent) {
  std::vector<TSurvRecord> out;
  xb::TWorkArea* area = ACTIVEAREA();
  if (!area) return out;
  TAreaState keep(*area);
  std::vector<std::string> texts{cStatus};
  if (!cGroup.empty()) texts.push_back(cGroup);
  const double mis = MISSINGCODE();
  for (const TRecordValues& r : RECORDVALUES(*area, {cTime}, texts)) {
    if (r.aNum[0] == mis || r.aText[0].empty()) continue;
    if (!cGroup.empty() && r.aText[1].empty()) continue;
    out.push_back({r.aNum[0], r.aText[0] == cEvent, cGroup.empty() ? std::string() : r.aText[1]});
  }
  return out;
}

// Only records whose group is among aGroups are counted; a group listed twice counts once, because
// the names go through a set.
TStatus SURVSIZE(const std::vector<TSurvRecord>& aRecords, const std::vector<std::string>& aGroups) {
  const std::set<std::string> listed(aGroups.begin(), aGroups.end());
  const auto n = std::count_if(aRecords.begin(), aRecords.end(), [&](const TSurvRecord& r) { return listed.count(r.group) > 0; });
  return n <= kMaxSample ? TStatus::Ok : TStatus::TooLarge;
}

namespace {

// nTest 2 (Breslow) weighs by N and 3 (Tarone-Ware) by sqrt N; any other value gives 1 (log-rank).
// With N = 16 the weights are 16, 4 and 1.
double Weight(int nTest, double N) { return nTest == 2 ? N : nTest == 3 ? std::sqrt(N) : 1.0; }

}  // namespace

// df is set before the k < 2 return, so a result with fewer than two groups still carries its df.
TSurvTest SURVCOMPUTE(const std::vector<TSurvRecord>& aRecords, const std::vector<std::string>& aGroups, int nTest,
                      double nLimit) {
  TSurvTest r;
  const std::size_t k = aGroups.size();
  r.df = static_cast<double>(k) - 1;
  if (k < 2) return r;
  std::set<double> times;
  for (const TSurvRecord& x : aRecords) {
    // Event times come from every record, including unlisted groups and times past nLimit. At such
    // a time no listed group has a counted event, so D = 0 and f = 0, and it adds nothing.
    if (x.event) times.insert(x.t);
  }
  // Per group its records' times and its counted event times, sorted: at risk and events by binary search.
  std::vector<std::vector<double>> at(k), ev(k);
  std::vector<bool> hasEvent(k, false);
  for (const TSurvRecord& x : aRecords) {
    // A linear search maps each record to its group's index. Records of unlisted groups are
    // dropped, and a repeated group name maps to its first position.
    const auto it = std::find(aGroups.begin(), aGroups.end(), x.group);
    if (it == aGroups.end()) continue;
    const std::size_t i = static_cast<std::size_t>(it - aGroups.begin());
    at[i].push_back(x.t);
    // An nLimit of 0 or less means no limit. An event after nLimit still keeps its record at risk
    // but is not counted as an event.
    if (x.event && (nLimit <= 0 || x.t <= nLimit)) {
      ev[i].push_back(x.t);
      hasEvent[i] = true;
    }
  }
  for (std::size_t i = 0; i < k; ++i) {
    std::sort(at[i].begin(), at[i].end());
    std::sort(ev[i].begin(), ev[i].end());
  }
  // The test is usable only if there is at least one event time and every listed group has a
  // counted event.
  r.possible = !times.empty() && std::all_of(hasEvent.begin(), hasEvent.end(), [](bool b) { return b; });
  // Only the first k - 1 groups enter O, E and V. The deviations of all k groups sum to zero, so
  // the full matrix would be singular.
  const std::size_t m = k - 1;
  TVector O(m, 0.0), E(m, 0.0);
  TMatrix V(m, TVector(m, 0.0));
  std::vector<double> d(k), n(k);
  for (const double t : times) {
    double D = 0, N = 0;
    for (std::size_t i = 0; i < k; ++i) {
      // lower_bound finds the first time at or after t, so n counts the records still at risk at
      // t, including those censored at t itself.
      n[i] = static_cast<double>(at[i].end() - std::lower_bound(at[i].begin(), at[i].end(), t));
      const auto range = std::equal_range(ev[i].begin(), ev[i].end(), t);
      d[i] = static_cast<double>(range.second - range.first);
      D += d[i];
      N += n[i];
    }
    // The times ascend, so once nobody is at risk, no later time can have anyone at risk either.
    if (N == 0) break;
    const double w = Weight(nTest, N);
    // With one at risk, N - 1 = 0, so f is set to 0 rather than divided. Example with w = 1, N =
    // 10 and D = 2: f = 2·8/100/9 ≈ 0.0178, and a group with n = 4 adds 4·6·f ≈ 0.427 to its
    // diagonal.
    const double f = N == 1 ? 0 : w * w * D * (N - D) / (N * N) / (N - 1);
    for (std::size_t i = 0; i < m; ++i) {
      for (std::size_t j = 0; j < m; ++j) V[i][j] += i == j ? n[i] * (N - n[i]) * f : -n[i] * n[j] * f;
      O[i] += w * d[i];
      E[i] += w * n[i] * D / N;
    }
  }
  TVector diff(m);
  for (std::size_t i = 0; i < m; ++i) diff[i] = O[i] - E[i];
  const TMatrix inv = MATI(V);
  double chi = 0;
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < m; ++j) chi += diff[i] * inv[i][j] * diff[j];
  }
  r.chi = chi;
  r.crit = CHI005(r.df);
  r.P = CHI_P(chi, r.df);
  // Only two groups under the log-rank weight get the corrected value, and it is divided by the
  // single variance entry.
  if (k == 2 && nTest == 1) {
    // The continuity correction of every one-degree test (YATESDEV): a deviation under one half gives 0.
    const double y = YATESDEV(diff[0]);
    r.yates = XDIV(y * y, V[0][0]);
  }
  return r;
}

// Builds a lower triangle in which row i holds the pairs with every earlier group j < i. Each pair
// is a fresh two-group SURVCOMPUTE over all records. A pair whose test is not possible is left
// unset, and it prints as blanks.
TPairTests SURVPAIRSCOMPUTE(const std::vector<TSurvRecord>& aRecords, const std::vector<std::string>& aGroups, int nTest,
                            double nLimit) {
  TPairTests out(aGroups.size());
  for (std::size_t i = 0; i < aGroups.size(); ++i) {
    out[i].resize(i);
    for (std::size_t j = 0; j < i; ++j) {
      const TSurvTest t = SURVCOMPUTE(aRecords, {aGroups[j], aGroups[i]}, nTest, nLimit);
      if (t.possible) out[i][j] = t;
    }
  }
  return out;
}

// ---- pages ---------------------------------------------------------------------------------------------

namespace {

bool ComparisonKorean() { return kv::common::NOW_LANG == 1; }

// Prints the statistic, df, the 0.05 critical value and P. The continuity-corrected value follows
// only when lYates is set, and it is printed through NSTR rather than NUM.
void TestLines(TLines& o, const TSurvTest& r, bool lYates) {
  o.Add(MSG(23) + U(" x²= ") + PADTO(NUM(r.chi, 3), 25) + MSG(24) + " df = " + NUM(r.df, 0));
  o.Add(MSG(25) + U(" x²= ") + PADTO(NUM(r.crit, 3), ComparisonKorean() ? 12 : 15) + MSG(21) + " P = " + NUM(r.P, 4));
  if (lYates) {
    o.Blank();
    o.Add(L("Yates 연속성수정: ", "After Continuity Correction: ") + "Chi-square = " + xb::NSTR(r.yates));
  }
}

std::string Decision(const TSurvTest& r) {
  return MSG(22) + L(" 집단들간의 생존분포가 ", " Survival distributions ") +
         (r.P < 0.05 ? L("동일하지 않습니다.", "are not equal.") : L("차이가 없습니다.", "may be equal."));
}

std::string Impossible() { return L("종결(사망)이 없는 집단이 있어 비교검정을 할 수 없습니다.", "Compared group should have uncensored data."); }

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
void PairLines(TLines& o, const TPairTests& p, const std::vector<std::string>& aGroups) {
  o.Blank();
  o.Add(L("[다 중 비 교 표]", "PAIRWISE COMPARISON"));
  o.Blank();
  std::string head = L("집단명    ", "Groups    ");
  for (const std::string& g : aGroups) head += " " + PADTO(g, 10);
  o.Add(head);
  for (std::size_t i = 0; i < aGroups.size(); ++i) {
    std::string chi = PADTO(aGroups[i], 10), prob(10, ' ');
    for (std::size_t j = 0; j < i; ++j) {
      if (p[i][j]) {
        chi += " " + NUM(p[i][j]->chi, 4) + (p[i][j]->P < 0.05 ? "*   " : "    ");
        prob += "(" + NUM(p[i][j]->P, 4) + ")   ";
      } else {
        chi += " " + std::string(6, ' ') + "    ";
        prob += "(" + std::string(6, ' ') + ")   ";
      }
    }
    chi += " " + std::string(4, ' ');
    prob += "    ";
    o.Add(chi);
    o.Add(prob);
    o.Blank();
  }
  o.Blank();
  o.Add(L("숫  자:   chi-square                 * 표시: P < 0.05", "Number:   chi-square                 * Mark: P < 0.05"));
  o.Add("          ( P value )   ");
}
KV_RESTRICT_ALARM_ON

}  // namespace

// When the status field has exactly two distinct values, returns the one that is not the trimmed
// event value. Otherwise it returns the untrimmed event value with "1" appended.
std::string ISYN(xb::TWorkArea& area, const std::string& cStatusField, const std::string& cEventValue) {
  std::vector<std::string> values;
  {
    TAreaState keep(area);
    values = DISTINCTTEXTS(TEXTROWS(area, {cStatusField}), 0);
  }
  const std::string event = xb::TRIM(cEventValue);
  if (values.size() == 2) return values[0] == event ? values[1] : values[0];
  return cEventValue + "1";
}

void LOG_RANK(TLines& o, const std::vector<TSurvRecord>& aRecords, const std::vector<std::string>& aGroups, double nLimit) {
  if (aGroups.size() < 2) {
    MSGINFO(L("비교 집단수가 2개 이상이어야 합니다.", "Compared group number should be two or more."),
            L("통계 변수", "Statistical Variables"));
    return;
  }
  // Runs the log-rank weight alone; the pairwise tests are computed only for three or more groups,
  // and an empty set is passed otherwise.
  LOGRANKLINES(o, SURVCOMPUTE(aRecords, aGroups, 1, nLimit),
               aGroups.size() >= 3 ? SURVPAIRSCOMPUTE(aRecords, aGroups, 1, nLimit) : TPairTests(), aGroups);
}

void LOGRANKLINES(TLines& o, const TSurvTest& r, const TPairTests& aPairs, const std::vector<std::string>& aGroups) {
  o.Blank(2);
  o.Add(L("Log-Rank (Mantel-Cox) 검 정 법", "Survival Analysis by Mantel-Cox (Log-Rank) Test"));
  o.Blank(2);
  if (!r.possible) {
    o.Add(Impossible());
  } else {
    // The corrected value is shown exactly when df is 1, that is with two groups.
    TestLines(o, r, r.df == 1);
    o.Blank(2);
    o.Add(Decision(r));
    o.Blank(2);
  }
  if (aGroups.size() >= 3) PairLines(o, aPairs, aGroups);
  o.Blank(3);
}

// aTests is indexed into the three titles, so it may hold at most three entries, in the order
// log-rank, Breslow, Tarone-Ware. aPairs runs parallel to it.
TLines MHLRWRITE(const std::string& cGroupField, const std::vector<std::string>& aGroups,
                 const std::vector<TSurvRecord>& aRecords, const std::vector<TSurvTest>& aTests,
                 const std::vector<TPairTests>& aPairs) {
  TLines o;
  o.Add(CenterTitle(L("생 존 비 교  검 정 법", "Survival Comparison Test")));
  o.Blank(2);
  o.Add(L("변 수 명: ", "Variable: ") + cGroupField);
  o.Blank();
  o.Add(RULE(58));
  o.Add(L("  비교집단      숫자      사망     중도절단       절단률   ", "   Group       Number    Events    Censored     % Censored"));
  o.Add(RULE(58));
  for (const std::string& g : aGroups) {
    double n = 0, ev = 0;
    for (const TSurvRecord& x : aRecords) {
      if (x.group != g) continue;
      n += 1;
      if (x.event) ev += 1;
    }
    // The censored percentage is 100·(n − events)/n; 20 records with 15 events give 25.00.
    o.Add("  " + PADTO(g, 10) + CELL(n, 0, 5) + "   " + CELL(ev, 0, 5) + "    " + CELL(n - ev, 0, 5) + "       " +
          CELL(XDIV(100 * (n - ev), n), 2, 6));
  }
  o.Add(RULE(58));
  o.Blank(2);
  const char* titles[][2] = {{"Log-Rank (Mantel-Cox) 검 정 법", "Survival Analysis by Mantel-Cox (Log-Rank) Test"},
                             {"Breslow (Wilcoxon) 검 정 법", "Survival Analysis by Breslow (Wilcoxon) Test"},
                             {"Tarone Ware 검 정 법", "Survival Analysis by Tarone Ware Test"}};
  for (std::size_t t = 0; t < aTests.size(); ++t) {
    o.Add("[" + L(titles[t][0], titles[t][1]) + "]");
    o.Blank();
    if (!aTests[t].possible) {
      o.Add(Impossible());
      o.Blank();
    } else {
      // The continuity correction belongs to the log-rank entry alone, and it is shown only for
      // two groups.
      TestLines(o, aTests[t], t == 0 && aGroups.size() == 2);
      o.Blank();
      o.Add(Decision(aTests[t]));
      o.Blank();
    }
    if (aGroups.size() >= 3) PairLines(o, aPairs[t], aGroups);
    o.Blank();
  }
  return o;
}

// Expects the time, status and group fields in that order, and from the dialog the event value and
// the list of groups to compare.
bool MHLR() {
  const xb::Value ans = KVXASK("LogRank");
  const std::vector<std::string> f = kv::common::AVAR;
  if (f.size() < 3 || !ans.IsArray() || ans.Items().size() < 2) return false;
  const std::string event = ans.Items()[0].Str();
  std::vector<std::string> groups;
  for (const xb::Value& v : ans.Items()[1].Items()) groups.push_back(v.Str());
  if (groups.size() < 2) {
    MSGINFO(L("비교 집단수가 2개 이상이어야 합니다.", "Compared group number should be two or more."), L("통계 변수", "Statistical Variables"));
    return false;
  }
  const std::vector<TSurvRecord> rec = SURVRECORDS(f[0], f[1], f[2], event);
  if (rec.empty()) {  // every time missing: nothing to compare
    ALERTSTAT(42);
    return false;
  }
  // Stops when the listed groups' records exceed kMaxSample.
  if (!ALERTSTATUS(SURVSIZE(rec, groups))) return false;
  std::vector<TSurvTest> tests;
  std::vector<TPairTests> pairs;
  // Fills the tests in the order of their titles in MHLRWRITE, passing t as the weight code of
  // Weight.
  for (int t = 1; t <= 3; ++t) {
    tests.push_back(SURVCOMPUTE(rec, groups, t));
    pairs.push_back(groups.size() >= 3 ? SURVPAIRSCOMPUTE(rec, groups, t) : TPairTests());
  }
  SHOWLINES(MHLRWRITE(f[2], groups, rec, tests, pairs), true);
  return true;
}

}  // namespace kv::stats::clinical
