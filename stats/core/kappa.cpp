// Cohen's kappa of a square table and its page: the Agreement menu's test, also the typed tables'.
#include "stats/core/kappa.h"

#include <cmath>

#include "common/globals.h"
#include "platform/sys/restrict_alarm.h"
#include "stats/core/critical_values.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"

namespace kv::stats {

namespace {

std::string Right(const std::string& s, std::size_t n) { return s.size() >= n ? s.substr(0, n) : std::string(n - s.size(), ' ') + s; }

}  // namespace

// One row of a kappa table: kappa, its S.E., z, the 95 % interval and P in the page's columns.
std::string KAPPACELLS(double k, int nGap1, double se, int nGap2, double z, double lo, double hi, int nGap3, double p) {
  return NUM(k, 4) + std::string(static_cast<std::size_t>(nGap1), ' ') + NUM(se, 4) +
         std::string(static_cast<std::size_t>(nGap2), ' ') + PADLEFT(NUM(z, 4), 10) + std::string(6, ' ') +
         PADLEFT(NUM(lo, 4), 8) + " ~ " + NUM(hi, 4) + std::string(static_cast<std::size_t>(nGap3), ' ') + NUM(p, 4);
}

// ---- Cohen's kappa of a square table ------------------------------------------------------------------------

TCohen KAPPACOMPUTE(const std::vector<std::vector<double>>& aTable) {
  TCohen s;
  const std::size_t k = aTable.size();
  std::vector<double> row(k, 0), col(k, 0);
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < k; ++j) {
      row[i] += aTable[i][j];
      col[j] += aTable[i][j];
      s.n += aTable[i][j];
    }
  }
  double o = 0, e = 0, sw = 0, ew = 0;
  for (std::size_t i = 0; i < k; ++i) {
    o += aTable[i][i];
    e += XDIV(col[i], s.n) * XDIV(row[i], s.n);
    for (std::size_t j = 0; j < k; ++j) {
      // Linear weights: 1 on the diagonal, 0 for the farthest categories.
      const double w = 1 - XDIV(std::fabs(static_cast<double>(i) - static_cast<double>(j)), static_cast<double>(k) - 1);
      sw += w * aTable[i][j];
      ew += w * col[j] * row[i];
    }
  }
  s.po = XDIV(o, s.n);
  s.pe = e;
  if (s.pe >= 1) {
    s.lDefined = false;
    return s;
  }
  s.kappa = (s.po - s.pe) / (1 - s.pe);
  s.se = std::sqrt(s.po * (1 - s.po) / (s.n * (1 - s.pe) * (1 - s.pe)));
  // Perfect agreement (or none at all) leaves the test no spread: its z prints 999 with kappa's sign
  // rather than the 0 of a division by zero, which would call a perfect agreement not significant.
  s.z = s.se > 0 ? s.kappa / s.se : s.kappa == 0 ? 0.0 : std::copysign(999.0, s.kappa);
  s.p = Z_2P(std::fabs(s.z));
  s.lower = s.kappa - 1.96 * s.se;
  s.upper = s.kappa + 1.96 * s.se;
  const double ewn = XDIV(ew, s.n * s.n);
  s.weighted = XDIV(XDIV(sw, s.n) - ewn, 1 - ewn);
  return s;
}

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
TLines KAPPASTATOUT(const TCohen& s, const std::vector<std::string>& aLabels, const std::vector<std::vector<double>>& aTable) {
  const std::size_t k = aTable.size();
  TLines o;
  o.Add(CenterTitle(L("KAPPA 검정법", "Kappa Test")));
  o.Blank(2);
  o.Add(L("교 차 분 할 표", "Cross Tabulation"));
  o.Blank();
  const auto label = [&](std::size_t j) { return Right(j < aLabels.size() ? aLabels[j] : INUM(static_cast<long long>(j + 1)), 10); };
  std::string head = L("행 | 열   ", "Row | Col ") + " ";
  for (std::size_t j = 0; j < k; ++j) head += "|" + label(j);
  head += "|    " + L("합 계  ", "Total  ");
  std::string rule(10, '-');
  while (rule.size() < head.size() - 10) rule += "+" + std::string(10, '-');
  rule = "-" + rule + "-";
  o.Add(head);
  o.Add(rule);
  std::vector<double> col(k, 0);
  for (std::size_t i = 0; i < k; ++i) {
    std::string line = label(i) + " ";
    double total = 0;
    for (std::size_t j = 0; j < k; ++j) {
      line += "|" + PADLEFT(INUM(static_cast<long long>(aTable[i][j])), 10);
      total += aTable[i][j];
      col[j] += aTable[i][j];
    }
    o.Add(line + "|" + PADLEFT(INUM(static_cast<long long>(total)), 10));
    o.Add(rule);
  }
  std::string last = L("  합 계   ", "  Total   ") + " ";
  for (std::size_t j = 0; j < k; ++j) last += "|" + PADLEFT(INUM(static_cast<long long>(col[j])), 10);
  o.Add(last + "|" + PADLEFT(INUM(static_cast<long long>(s.n)), 10));
  o.Blank(2);
  o.Add(L("[Kappa 통계표]", "Kappa Statistic"));
  o.Blank(2);
  o.Add(L("Kappa          표준오차         Z Value         95% 신뢰구간         확   률",
          "Kappa            S.E.           Z Value         95% CI               P Value"));
  o.Add(RULE(80));
  o.Add(KAPPACELLS(s.kappa, 10, s.se, 7, s.z, s.lower, s.upper, 8, s.p));
  o.Blank();
  o.Add("Weighted Kappa = " + NUM(s.weighted, 4));
  o.Blank(2);
  o.Add(MSG(22) + L(" 판정 일치도가 통계적으로 의의가 ", " The level of agreement is ") + MSG(std::fabs(s.z) > 1.96 ? 26 : 27));
  return o;
}
KV_RESTRICT_ALARM_ON

bool KAPPASTAT(const std::vector<std::string>& aLabels, const std::vector<std::vector<double>>& aTable) {
  const TCohen s = KAPPACOMPUTE(aTable);
  if (!s.lDefined) {
    MSGINFO(L("통계적 확률을 구할 수 없습니다.", "Probability could not be calculated"), "");
    return false;
  }
  SHOWLINES(KAPPASTATOUT(s, aLabels, aTable), true);
  return true;
}

}  // namespace kv::stats
