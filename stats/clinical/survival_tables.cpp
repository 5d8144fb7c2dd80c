// Survival tables: the actuarial life table over fixed intervals, the product-limit (Kaplan-Meier) table
// with Greenwood's standard errors, log-minus-log limits, the mean (area under the curve) and median
// survival times, and the same walk reporting the cumulative hazard H = -ln S or ln H.
//
// Methods: Kaplan and Meier 1958; Greenwood 1926; Kalbfleisch and Prentice 1980 for the log-minus-log
// limits exp(-exp(ln(-ln S) -/+ 1.96 SE / (S ln S))). The mean's standard error is the record walk's
// (with m / (m - 1) when the last record is an event), the median's limits the interpolation of the
// steps around 0.45 and 0.55; both as this system has always printed them.
//
// Where the walk differs from what a reader might expect:
// - At a tied time, events come before censored records.
// - A group of a single record gets its last-time step like any other (its event is counted); a walk
//   that ends there would leave the event out.
// - A group without any event prints one row at its largest time with survival 1 and no limits.
#include <algorithm>
#include <cmath>

#include "platform/xbase/kept_digits.h"
#include "platform/xbase/valuefuncs.h"
#include "common/globals.h"
#include "stats/clinical/clinical.h"
#include "stats/core/chart_seam.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/select_keywords.h"

namespace kv::stats::clinical {

namespace xb = kv::xbase;

namespace {

bool TablesKorean() { return kv::common::NOW_LANG == 1; }
double Hazard(double S) { return S > 0 ? -std::log(S) : 0; }
double R1(double x) { return ROUND(x, 1); }

// The columns a row shows after p: the cumulative survival or hazard with its standard error and limits.
void RowSpread(TKmRow& r, TKmMode mode) {
  if (mode == TKmMode::KaplanMeier) {
    r.cum = r.S;
    r.se = r.S * std::sqrt(r.G);
    if (r.S > 0 && r.S < 1) {
      const double L = std::log(-std::log(r.S)), s = r.se / (r.S * std::log(r.S));
      r.lo = std::exp(-std::exp(L - 1.96 * s));
      r.hi = std::exp(-std::exp(L + 1.96 * s));
    }
    return;
  }
  const double H = Hazard(r.S);
  r.cum = H;
  if (mode == TKmMode::Hazard) {
    r.se = std::sqrt(r.G);
    const double e1 = std::exp(-1.96 * XDIV(r.se, H)), e2 = std::exp(1.96 * XDIV(r.se, H));
    r.lo = H * std::min(e1, e2);
    r.hi = H * std::max(e1, e2);
  } else {
    r.lnH = H > 0 ? std::log(H) : 0;
  }
}

}  // namespace

TKmGroup KMCOMPUTE(std::vector<TSurvRecord> rec, double nLimit, TKmMode mode) {
  TKmGroup g;
  std::stable_sort(rec.begin(), rec.end(), [](const TSurvRecord& a, const TSurvRecord& b) {
    return a.t < b.t || (a.t == b.t && a.event && !b.event);
  });
  const std::size_t n = rec.size();
  g.n = static_cast<double>(n);
  for (const TSurvRecord& r : rec) {
    if (r.event && (nLimit <= 0 || r.t <= nLimit)) g.events += 1;
  }
  if (n == 0) return g;

  // The mean's standard error from the record walk. A_k, the area under the curve from the k-th event on,
  // is a running sum taken from the last event backwards.
  {
    std::vector<double> t, S, pos;
    double s = 1;
    for (std::size_t i = 1; i <= n; ++i) {
      if (!rec[i - 1].event) continue;
      s = s * static_cast<double>(n - i) / static_cast<double>(n - i + 1);
      t.push_back(rec[i - 1].t);
      S.push_back(s);
      pos.push_back(static_cast<double>(i));
    }
    const std::size_t m = t.size();
    const bool lastCensored = !rec.back().event;
    const double N = g.n;
    double V = 0, A = lastCensored && m > 0 ? S[m - 1] * (rec.back().t - t[m - 1]) : 0;
    for (std::size_t k = m; k-- > 0;) {
      if (k + 1 < m) A += S[k] * (t[k + 1] - t[k]);
      if (pos[k] != N) V += A * A / ((N - pos[k]) * (N - pos[k] + 1));
    }
    if (!lastCensored) V = XDIV(V * static_cast<double>(m), static_cast<double>(m) - 1);
    g.meanSE = ROUND(std::sqrt(V), 4);
  }

  // The time walk over the boundaries 0, t_1, ..., t_n. The records are in time order, so the records at
  // risk from a time on and those within a step are ranges found by search, with the events of a range
  // from a running count.
  std::vector<double> b{0}, eventsBefore{0};
  for (const TSurvRecord& r : rec) {
    b.push_back(r.t);
    eventsBefore.push_back(eventsBefore.back() + (r.event ? 1 : 0));
  }
  const auto FirstAtOrAfter = [&](double t) {
    return static_cast<std::size_t>(std::lower_bound(b.begin() + 1, b.end(), t) - (b.begin() + 1));
  };
  const double tMax = b.back();
  struct TStep {
    double t, N, d, S;
  };
  std::vector<TStep> steps;
  double S = 1, G = 0, area = 0, medS = 0, medStart = 0, medEnd = 0;
  bool reached = true, firstEvent = true;
  const bool haz = mode != TKmMode::KaplanMeier;
  const auto yOf = [&](double s) { return haz ? R1(Hazard(s)) : R1(100 * s); };
  if (mode != TKmMode::LogLog) {
    g.x = {0};
    g.y = haz ? std::vector<double>{0, 0} : std::vector<double>{100, 100};
    for (const TSurvRecord& r : rec) {
      if (r.event && (nLimit <= 0 || r.t <= nLimit)) {
        g.x.push_back(r.t);
        break;
      }
    }
  }
  const auto logPoint = [&](double t, double s) {
    const double H = Hazard(s);
    if (t > 0 && H > 0) {
      g.x.push_back(R1(std::log(t)));
      g.y.push_back(R1(std::log(H)));
    }
  };
  for (std::size_t j = 0; j < n; ++j) {
    const double start = b[j], end = b[j + 1];
    if (nLimit > 0 && start > nLimit) {
      reached = false;
      break;
    }
    const std::size_t from = FirstAtOrAfter(start), to = end > start ? FirstAtOrAfter(end) : from;
    const double N = static_cast<double>(n - from), d = eventsBefore[to] - eventsBefore[from];
    const double c = static_cast<double>(to - from) - d;
    if (N == 0) {
      reached = false;
      break;
    }
    const double q = d / N, p = 1 - q;
    const bool first = start == 0;
    if (first) {
      S = p;
      area = end - start;
      G = 0;
      medS = medStart = medEnd = 0;
    } else {
      S *= p;
      area += S * (end - start);
      if (N != d) G += d / ((N - d) * N);
    }
    if (S >= 0.5) {
      medS = S;
      medStart = start;
      medEnd = end;
    }
    if (!first) steps.push_back({start, N, d, S});
    if (d > 0) {
      if (mode == TKmMode::LogLog) {
        logPoint(start, S);
      } else {
        if (!firstEvent) g.x.push_back(start);
        g.y.push_back(yOf(S));
        g.x.push_back(start);
        g.y.push_back(yOf(S));
      }
      firstEvent = false;
    }
    TKmRow row{first && d == 0 ? 0 : d > 0 ? 2 : 1, start, N, d, c, q, p, S, G};
    if (row.kind != 1 || c > 0) g.rows.push_back(row);
  }
  const bool noEvent = std::none_of(rec.begin(), rec.end(), [](const TSurvRecord& r) { return r.event; });
  if (noEvent) {
    g.rows.push_back({5, tMax, 0, 0, 0, 0, 1, S, G});
    if (mode != TKmMode::LogLog) {
      g.x.insert(g.x.end(), {tMax, tMax});
      g.y.insert(g.y.end(), {yOf(S), yOf(S)});
    }
  } else if ((nLimit <= 0 || nLimit >= tMax) && reached) {
    // The last time's step, also under a time limit that reaches it: its events are within the limit and
    // counted among the events, so they are a step of the table and the chart too.
    const std::size_t from = FirstAtOrAfter(tMax);
    const double N = static_cast<double>(n - from), d = eventsBefore[n] - eventsBefore[from], c = N - d;
    double q = 0, p = 0;
    if (N == 0) {
      S = 0;
    } else {
      q = d / N;
      p = 1 - q;
      S *= p;
      if (N != d) G += d / ((N - d) * N);
    }
    if (S >= 0.5) medS = S, medStart = medEnd = tMax;
    steps.push_back({tMax, N, d, S});
    g.rows.push_back({S != 0 ? 3 : 4, tMax, N, d, c, q, p, S, G});
    if (mode == TKmMode::LogLog) {
      logPoint(tMax, S);
    } else {
      g.x.insert(g.x.end(), {tMax, tMax});
      g.y.insert(g.y.end(), {yOf(S), yOf(S)});
    }
  }
  if (nLimit > 0) {
    if (mode == TKmMode::LogLog) {
      logPoint(nLimit, S);
    } else {
      g.x.push_back(nLimit);
      g.y.push_back(yOf(S));
    }
  }
  g.mean = area;
  for (TKmRow& r : g.rows) RowSpread(r, mode);

  // The median and the spread of the steps around it.
  if (!(S > 0.5)) g.median = ROUND(medS, 4) == 0.5 ? medStart : medEnd;
  if (g.median > 0) {
    double w0 = 0, deaths = 0, tl = 0, sl = 0, tu = 0, su = 0;
    for (const TStep& s : steps) {
      if (s.t == g.median && s.d > 0) {
        w0 = 0.5 / std::sqrt(s.N + deaths);
        break;
      }
      deaths += s.d;
    }
    for (const TStep& s : steps) {
      if (s.S <= 0.45 && s.d > 0) {
        tl = s.t, sl = s.S;
        break;
      }
    }
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      if (1 - it->S <= 0.45 && it->d > 0) {
        tu = it->t, su = it->S;
        break;
      }
    }
    g.medianSE = XDIV(w0 * (tl - tu), su - sl);
  }
  return g;
}

namespace {

// A time with the field's decimals as the field holds it: every digit the double keeps (the shortest
// decimals that read back as the same double, up to 17 significant digits), zeros after them (8.8 in a
// field of 15 decimals is 8.800000000000000, not the binary value's 8.800000000000001, and
// 123456789.1234561 keeps its sixteenth digit apart from 123456789.1234564).
std::string TimeText(double t, int nDec) { return kv::xbase::KEPTDIGITS(t, nDec); }

}  // namespace

int KMTIMEWIDTH(const std::vector<TKmGroup>& aGroups, int nDec) {
  std::size_t width = 8;
  for (const TKmGroup& g : aGroups)
    for (const TKmRow& r : g.rows)
      if (r.kind != 0) width = std::max(width, TimeText(r.t, nDec).size());
  return static_cast<int>(width);
}

void KMROWLINES(TLines& o, const TKmGroup& g, TKmMode mode, int nDec, int nTimeWidth) {
  for (const TKmRow& r : g.rows) {
    const std::string time = r.kind == 0 ? PADLEFT("0", nTimeWidth) : PADLEFT(TimeText(r.t, nDec), nTimeWidth);
    if (r.kind == 5) {
      o.Add(time + "  " + std::string(7, ' ') + " " + CELL(0, 0, 5) + " " + std::string(7, ' ') + "    " +
            std::string(8, ' ') + "   " + CELL(1, 4, 6) + "    " + CELL(r.cum, 4, 6));
      continue;
    }
    std::string line = time + "  " + CELL(r.N, 0, 5) + " " + CELL(r.d, 0, 5) + " " + CELL(r.c, 0, 5);
    if (r.kind == 1) {
      o.Add(line);
      continue;
    }
    line += "    " + CELL(r.q, 4, 6) + "   " + CELL(r.p, 4, 6);
    if (r.kind == 4) {
      o.Add(line);
      continue;
    }
    line += "    " + CELL(r.cum, 4, 6);
    if (r.kind == 2 || r.kind == 3) {
      if (mode == TKmMode::LogLog) line += std::string(8, ' ') + CELL(r.lnH, 4, 6);
      else line += "     " + CELL(r.se, 4, 6) + "   " + PADLEFT(NUM(r.lo, 3), 8) + ", " + NUM(r.hi, 3);
    }
    o.Add(line);
  }
}

int LIFEDECIMALS(const std::string& cWidth) {
  const std::size_t dot = cWidth.find('.');
  if (dot == std::string::npos) return 0;
  std::string dec = cWidth.substr(dot + 1);
  while (!dec.empty() && dec.back() == '0') dec.pop_back();
  return dec.empty() ? 0 : dec.size() == 1 ? 1 : 2;
}

TLifeGroup LIFECOMPUTE(const std::vector<TSurvRecord>& rec, double nSpan, double nWidth) {
  TLifeGroup g;
  g.n = static_cast<double>(rec.size());
  g.x = {0, nWidth};
  g.y = {100, 100};
  double S = 1, G = 0;
  bool first = true;
  for (double a = 0; a <= nSpan - nWidth + 1e-9 * nWidth; a += nWidth) {
    TLifeRow r;
    r.upper = a + nWidth;
    for (const TSurvRecord& x : rec) {
      if (x.t >= a) r.N += 1;
      if (x.t >= a && x.t < a + nWidth) (x.event ? r.d : r.c) += 1;
    }
    const double eff = r.N - r.c / 2;
    if (eff == 0) break;
    r.q = r.d / eff;
    r.p = 1 - r.q;
    S = first ? r.p : S * r.p;
    first = false;
    if (r.p != 0) G += r.q / (eff * r.p);
    r.S = S;
    r.se = S * std::sqrt(G);
    g.rows.push_back(r);
    g.x.push_back(ROUND(a + nWidth, 2));
    g.y.push_back(ROUND(100 * S, 2));
    if (r.N > r.d + r.c && a + 2 * nWidth <= nSpan) {
      g.x.push_back(ROUND(a + 2 * nWidth, 2));
      g.y.push_back(ROUND(100 * S, 2));
    }
  }
  return g;
}

// ---- entries ----------------------------------------------------------------------------------------------

namespace {

struct TSurvAsk {
  std::string cTime, cStatus, cGroup, cEvent;
  std::vector<std::string> aGroups;  // {""} without a group field
  double nSpan = 0, nLimit = 0;
  std::string cWidth;
};

// Asks "Life" or "KM"; nothing on cancel or with fewer than two group values (the box shown).
std::optional<TSurvAsk> Ask(const std::string& cKeyword) {
  const xb::Value ans = KVXASK(cKeyword);
  const std::vector<std::string> f = kv::common::AVAR;
  if (f.size() < 2 || !ans.IsArray()) return std::nullopt;
  const auto& a = ans.Items();
  TSurvAsk s;
  s.cTime = f[0];
  s.cStatus = f[1];
  std::size_t k = 0;
  if (cKeyword == "Life") {
    s.nSpan = a[k++].Num();
    s.cWidth = a[k++].Str();
  } else {
    s.nLimit = a[k++].Num();
  }
  s.cEvent = a[k++].Str();
  if (f.size() > 2) {
    s.cGroup = f[2];
    for (const xb::Value& v : a[k].Items()) s.aGroups.push_back(v.Str());
    if (s.aGroups.size() < 2) {
      MSGINFO(L("비교 집단수가 2개 이상이어야 합니다.", "Compared group number should be two or more."),
              L("통계 변수", "Statistical Variables"));
      return std::nullopt;
    }
  } else {
    s.aGroups = {""};
  }
  return s;
}

std::vector<TSurvRecord> OfGroup(const std::vector<TSurvRecord>& rec, const std::string& g) {
  std::vector<TSurvRecord> out;
  for (const TSurvRecord& r : rec) {
    if (r.group == g) out.push_back(r);
  }
  return out;
}

std::string GroupHead(const TSurvAsk& s, std::size_t i, const std::string& cJoin) {
  if (s.cGroup.empty()) return L("집단 : 전체", "Group : Total");
  return L("집단", "Group") + INUM(static_cast<long long>(i + 1)) + " : " + s.cGroup + cJoin + s.aGroups[i];
}

int FieldDecimals(const std::string& cField) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (!area) return 0;
  const int pos = area->FieldPos(cField);
  return pos > 0 ? area->FieldDescAt(pos).dec : 0;
}

void SummaryLines(TLines& o, const TSurvAsk& s, const std::vector<TKmGroup>& groups, int nRule, bool lHazard) {
  o.Add(L("[ 생 존 통 계 ]", "[ Survival Analysis ]"));
  o.Blank();
  if (!s.cGroup.empty()) {
    o.Add(L("변 수 명: ", "Variable: ") + s.cGroup);
    o.Blank();
  }
  o.Add(RULE(nRule));
  o.Add(lHazard ? L(" 집  단         숫자      사망     중도절단    중도절단률 % ", " Group         Number    Events    Censored     % Censored")
                : L(" 집  단         숫자      사망     중도절단    중도절단률 %", " Group         Number    Events    Censored     % Censored"));
  o.Add(RULE(nRule));
  const auto row = [&](const std::string& label, double n, double ev) {
    o.Add("  " + PADTO(label, 10) + CELL(n, 0, 5) + "   " + CELL(ev, 0, 5) + "    " + CELL(n - ev, 0, 5) + "       " +
          CELL(XDIV(100 * (n - ev), n), 2, 6));
  };
  double tn = 0, te = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    row(s.cGroup.empty() ? "Total" : s.aGroups[i], groups[i].n, groups[i].events);
    tn += groups[i].n;
    te += groups[i].events;
  }
  if (!s.cGroup.empty()) row("Total", tn, te);
  o.Add(RULE(nRule));
  o.Blank(2);
}

bool KaplanMeier(TKmMode mode) {
  const auto s = Ask("KM");
  if (!s) return false;
  const std::vector<TSurvRecord> all = SURVRECORDS(s->cTime, s->cStatus, s->cGroup, s->cEvent);
  if (!ALERTSTATUS(SURVSIZE(all, s->aGroups))) return false;
  std::vector<TKmGroup> groups;
  bool small = false;
  for (const std::string& gv : s->aGroups) {
    groups.push_back(KMCOMPUTE(OfGroup(all, gv), s->nLimit, mode));
    if (groups.back().n == 0) {
      ALERTSTAT(42);
      return false;
    }
    small |= groups.back().n < 10;
  }
  const bool km = mode == TKmMode::KaplanMeier;
  const int nDec = FieldDecimals(s->cTime);
  // The time column is as wide as the widest time printed (a field of many decimals): the headings and the
  // rules widen with it, so that every column stays under its heading.
  const int timeWidth = KMTIMEWIDTH(groups, nDec), extra = timeWidth - 8;
  const auto head = [extra](std::string line) {
    std::size_t at = 0;
    if (line.size() > 2 && line[2] != ' ') at = std::min(line.find(' ', 2), line.size());
    return line.insert(at, static_cast<std::size_t>(extra), ' ');
  };
  TLines o;
  o.Add(CenterTitle(km ? L("생 존 통 계 - Kaplan-Meier 법", "Survival Analysis by Kaplan-Meier Method")
                       : L("Hazard 분석 - Kaplan-Meier 법", "Hazard Analysis by Kaplan-Meier Method")));
  o.Blank();
  o.Add(km ? L("[ 생 존 률  ]", "[ Survival Rate ]") : L("[ 위 험 률  ]", "[ Hazard Rate ]"));
  o.Blank();
  for (std::size_t i = 0; i < groups.size(); ++i) {
    o.Add(GroupHead(*s, i, " = "));
    o.Add(RULE(100 + extra));
    if (km) {
      o.Add(head(L("  추적시점    생존    사망    절단     사망률     생존률    누적생존률    표준오차     95% 신뢰구간",
              "  Time       Alive    Dead    Lost     Death     Survival   Cummulative   Standard        95% CI ")));
      if (!TablesKorean()) o.Add(head("                                        Rate       Rate       Survival     Error"));
    } else if (mode == TKmMode::Hazard) {
      o.Add(head(L("  추적구간    생존    사망    절단     사망률     생존률    누적위험률    표준오차     95% 신뢰구간",
              "  Interval   Alive    Dead    Lost     Death     Survival   Cummulative   Standard        95% CI ")));
      if (!TablesKorean()) o.Add(head("                                        Rate       Rate     Hazard Rate     Error"));
    } else {
      o.Add(head(L("  추적구간    생존    사망    절단     사망률     생존률    누적위험률    Log-Log 생존률",
              "  Interval   Alive    Dead    Lost     Death     Survival   Cummulative   Log minus Log ")));
      if (!TablesKorean()) o.Add(head("                                        Rate       Rate     Hazard Rate   Survival Rate"));
    }
    o.Add(RULE(100 + extra));
    o.Blank();
    KMROWLINES(o, groups[i], mode, nDec, timeWidth);
    o.Blank();
    o.Add(RULE(100 + extra));
    o.Blank(2);
  }
  if (small) {
    o.Add(L("[주의 사항]", "[Warning]"));
    o.Add(km ? L("Kaplan-Meier 분석에 필요한 최소 표본크기보다 적습니다.", "Sample size is small for Kaplan-Meier method")
             : L("Hazard 분석에 필요한 최소 표본크기보다 적습니다.", "Sample size is small for Hazard analysis"));
    o.Blank(2);
  }
  if (mode != TKmMode::LogLog) SummaryLines(o, *s, groups, km ? 59 : 60, !km);
  if (km) {
    o.Add(L("[ 생 존 시 간 ]", "[ Survival Time ]"));
    o.Blank();
    o.Add(RULE(86));
    o.Add(L("                 평균         95% 신뢰구간             중앙           95% 신뢰구간",
            "                 Mean            95% CI                Median            95% CI "));
    o.Add(L("집    단       생존시간     하한값     상한값        생존시간       하한값     상한값",
            " Group           Time         Low       Upper           Time          Low       Upper"));
    o.Add(RULE(86));
    o.Add(s->cGroup.empty() ? std::string() : " " + s->cGroup);
    for (std::size_t i = 0; i < groups.size(); ++i) {
      const TKmGroup& g = groups[i];
      const auto c = [](double x) { return PADLEFT(NUM(x, 3), 10); };
      const double mlo = g.median > 0 ? g.median - 1.96 * g.medianSE : 0, mhi = g.median > 0 ? g.median + 1.96 * g.medianSE : 0;
      o.Add(" " + PADTO(s->cGroup.empty() ? "Total" : s->aGroups[i], 10) + " " + c(g.mean) + "  " +
            c(g.mean - 1.96 * g.meanSE) + " " + c(g.mean + 1.96 * g.meanSE) + std::string(5, ' ') + c(g.median) + "    " +
            c(mlo) + " " + c(mhi));
    }
    o.Blank();
    o.Add(RULE(86));
  }
  if (mode != TKmMode::LogLog && !s->cGroup.empty()) {
    LOG_RANK(o, all, s->aGroups, s->nLimit);
  }
  SHOWLINES(o);
  xb::ValueArray xs, ys;
  for (const TKmGroup& g : groups) {
    xs.push_back(CHARTNUMS(g.x));
    ys.push_back(CHARTNUMS(g.y));
  }
  // The chart speaks the interface's language: its title and the name of the one curve without groups.
  xb::ValueArray args{CHARTLIST(xs), CHARTLIST(ys), CHARTTEXT(s->cTime), CHARTTEXT(s->cGroup.empty() ? L("전체", "Total") : s->cGroup),
                      CHARTTEXTS(s->cGroup.empty() ? std::vector<std::string>{} : s->aGroups),
                      CHARTTEXT(km ? L("생존 함수 - Kaplan-Meier 법", "Kaplan-Meier Method")
                                   : mode == TKmMode::Hazard ? "Hazard Function" : "Log-Log Survival Function")};
  if (!km) args.push_back(CHARTNUM(2));
  XLCHART("XL_SURVIVAL", std::move(args));
  return true;
}

}  // namespace

bool KM() { return KaplanMeier(TKmMode::KaplanMeier); }
bool HAZARD(const std::string& cMode) { return KaplanMeier(cMode == "PH" ? TKmMode::LogLog : TKmMode::Hazard); }

bool LIFETABLE() {
  const auto s = Ask("Life");
  if (!s) return false;
  const std::vector<TSurvRecord> all = SURVRECORDS(s->cTime, s->cStatus, s->cGroup, s->cEvent);
  if (!ALERTSTATUS(SURVSIZE(all, s->aGroups))) return false;
  const double width = xb::VAL(s->cWidth).Num();
  const int nDec = LIFEDECIMALS(s->cWidth);
  std::vector<TLifeGroup> groups;
  bool small = false;
  for (const std::string& gv : s->aGroups) {
    groups.push_back(LIFECOMPUTE(OfGroup(all, gv), s->nSpan, width));
    if (groups.back().n == 0) {
      ALERTSTAT(42);
      return false;
    }
    small |= groups.back().n < 20;
  }
  TLines o;
  o.Add(CenterTitle(L("생 존 통 계 - 생 명 표 법", "Survival Analysis by Life-Table Method")));
  o.Blank();
  for (std::size_t i = 0; i < groups.size(); ++i) {
    o.Blank();
    o.Add(GroupHead(*s, i, " "));
    o.Blank();
    o.Add(RULE(86));
    o.Add(L("  추적구간    생존    사망    절단     사망률     생존률    누적생존률    표준오차",
            "  Interval   Alive    Dead    Lost     Death     Survival   Cummulative   Standard"));
    if (!TablesKorean()) o.Add("                                        Rate       Rate       Survival     Error");
    o.Add(RULE(86));
    o.Blank();
    for (const TLifeRow& r : groups[i].rows) {
      o.Add(CELL(r.upper, nDec, 5) + "   " + CELL(r.N, 0, 5) + " " + CELL(r.d, 0, 5) + " " + CELL(r.c, 0, 5) + "    " +
            CELL(r.q, 4, 6) + "   " + CELL(r.p, 4, 6) + "    " + CELL(r.S, 4, 6) + "     " + CELL(r.se, 4, 6));
    }
    o.Blank();
    o.Add(RULE(86));
    o.Blank(2);
  }
  if (small) {
    o.Blank();
    o.Add(L("[주의 사항]", "[Warning]"));
    o.Add(L("Life table 분석에 필요한 최소 표본크기보다 적습니다.", "Sample size is small for life table method"));
  }
  SHOWLINES(o);
  xb::ValueArray xs, ys;
  for (const TLifeGroup& g : groups) {
    xs.push_back(CHARTNUMS(g.x));
    ys.push_back(CHARTNUMS(g.y));
  }
  XLCHART("XL_SURVIVAL", {CHARTLIST(xs), CHARTLIST(ys), CHARTTEXT(s->cTime), CHARTTEXT(s->cGroup.empty() ? L("전체", "Total") : s->cGroup),
                          CHARTTEXTS(s->cGroup.empty() ? std::vector<std::string>{} : s->aGroups), CHARTTEXT(L("생명표 방법", "Life Table Method"))});
  return true;
}

}  // namespace kv::stats::clinical
