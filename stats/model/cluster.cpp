// Cluster and discriminant analysis: hierarchical and k-means clustering through the engine library,
// and the two-group linear discriminant analysis computed here.
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/sys/cp949.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/valuefuncs.h"
#include "common/files.h"
#include "common/globals.h"
#include "stats/core/chart_seam.h"
#include "stats/core/companion.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/matrix.h"
#include "stats/core/method_help.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/report_reader.h"
#include "stats/core/run_status.h"
#include "stats/core/select_keywords.h"
#include "stats/core/shared_tests.h"
#include "stats/model/model.h"

namespace kv::stats::model {

namespace xb = kv::xbase;
using kv::common::AVAR;

namespace {

// Hierarchical clustering keeps its distances for fewer than this many objects.
constexpr std::size_t kHClustLimit = 1000;

// The complete records of the fields with their record numbers, in record order.
struct TObjects {
  // One row of field values per complete record.
  std::vector<std::vector<double>> aRows;
  // Record numbers, parallel to aRows, so index i names row i's record.
  std::vector<long long> aRecNo;
};
TObjects ReadObjects(xb::TWorkArea& area, const std::vector<std::string>& aFields) {
  TObjects o;
  std::vector<int> pos;
  // Field positions are looked up once, then read for every record.
  for (const std::string& f : aFields) pos.push_back(DATAFIELD(area, f));
  // A temporary index in record-number order, limited by the missing-value condition of the
  // fields.
  TTempIndex idx(area, "RECNO()", MISSCOND(area, aFields));
  idx.ForEach([&] {
    std::vector<double> r;
    for (int p : pos) r.push_back(FIELDNUM(area, p));
    o.aRows.push_back(std::move(r));
    o.aRecNo.push_back(area.RecNo());
  });
  return o;
}

}  // namespace

// ---- hierarchical clustering ------------------------------------------------------------------------------------

bool HCLUSTPROC(const std::vector<std::string>& aFields, int nMethod, int k) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFields.empty()) return false;
  TAreaState keep(*area);
  const TObjects obj = ReadObjects(*area, aFields);
  const std::size_t n = obj.aRows.size();
  // A requested cluster count k above 0 needs at least k objects, and at least 2 objects are
  // needed in any case.
  if ((k > 0 && n < static_cast<std::size_t>(k)) || n < 2) {
    ALERTSTAT(42);
    return false;
  }
  // Samples of kHClustLimit (1000) or more are refused.
  if (n >= kHClustLimit) {
    MSGALERT(L("표본크기가 너무 큽니다.", "Sample size is too large."), MSG(57));
    return false;
  }
  const std::size_t m = aFields.size();
  // Engine input: a language flag, "n m", the method number, and the "I S U" line passed through
  // unchanged.
  std::vector<std::string> lines{kv::common::NOW_LANG == 2 ? "2" : "1",
                                 INUM(static_cast<long long>(n)) + " " + INUM(static_cast<long long>(m)), INUM(nMethod),
                                 "I S U"};
  for (std::size_t i = 0; i < n; ++i) {
    std::string line;
    for (double v : obj.aRows[i]) line += EXCHANGEDIGITS(v);
    // Each object line holds its field values followed by its record number.
    lines.push_back(line + INUM(obj.aRecNo[i]) + " ");
  }
  std::string ones, scales;
  for (std::size_t j = 0; j < m; ++j) {
    // One "1" and one "1.0" per field go on two lines of their own.
    ones += "1 ";
    scales += "1.0 ";
  }
  lines.push_back(ones);
  lines.push_back(scales);
  // The requested cluster count with 0.0, followed by the line "75", both passed through as fixed
  // text.
  lines.push_back(INUM(k) + " 0.0");
  lines.push_back("75");
  const TExchange x = WRITEEXCHANGE(lines);
  // An empty input path means the exchange file could not be written.
  if (x.cIn.empty()) return false;
  // The paths are converted from CP949 to UTF-8 for the engine call. A missing or non-zero return
  // code is reported as an improper run.
  const auto rc = HCLUSTER(kv::sys::Cp949ToUtf8(x.cIn), kv::sys::Cp949ToUtf8(x.cOut));
  if (!rc || *rc != 0) {
    ALERTNOTPROPER();
    return false;
  }
  kv::common::KV_ERASE(x.cIn);
  // The join distances, from the agglomeration schedule.
  std::vector<double> dist;
  // The engine writes the schedule header in English when NOW_LANG is 2. Otherwise the label is
  // the pair chosen by L. Column 2 holds the join distance.
  if (const auto rows = TXT2STAT(x.cOut, kv::common::NOW_LANG == 2 ? "Distance" : L("개체 간격", "Distance"), 2)) {
    for (std::size_t i = 0; i < rows->size(); ++i) {
      if (const auto d = StatAt(*rows, i, 2)) dist.push_back(*d);
    }
  }
  // The engine's report is the page.
  SHOWPAGEFILE(x.cOut);
  kv::common::KV_ERASE(x.cOut);
  // Distances are reversed so that the scree chart starts from the last, widest join, with x = 1,
  // 2, …. Example: [1, 2, 5, 9] plot as 9, 5, 2, 1.
  std::vector<double> nums, rev(dist.rbegin(), dist.rend());
  for (std::size_t i = 0; i < rev.size(); ++i) nums.push_back(static_cast<double>(i + 1));
  XLCHART("XL_SCREE", {CHARTNUMS(nums), CHARTNUMS(rev), CHARTTEXT(L("군집", "Cluster")), CHARTTEXT(L("거리", "Distance")),
                       CHARTTEXT(L("군집 분석", "Cluster Analysis"))});
  return true;
}

// ---- k-means clustering ----------------------------------------------------------------------------------------------

std::optional<TKMeans> KMEANSCOMPUTE(const std::vector<std::vector<double>>& aRows, const std::vector<std::vector<double>>& aCentres) {
  const std::size_t n = aRows.size(), m = aRows.empty() ? 0 : aRows[0].size(), k = aCentres.size();
  // Header: "U", then n, m twice, the number of centres k, and 10. The blank lines that follow
  // separate the blocks of data rows, starting centres and per-field weights.
  std::vector<std::string> lines{"U " + INUM(static_cast<long long>(n)) + " " + INUM(static_cast<long long>(m)) + " " +
                                     INUM(static_cast<long long>(m)) + " " + INUM(static_cast<long long>(k)) + " 10 ",
                                 ""};
  for (const auto& r : aRows) {
    std::string line;
    for (double v : r) line += EXCHANGEDIGITS(v);
    lines.push_back(line);
  }
  lines.emplace_back();
  for (const auto& c : aCentres) {
    std::string line;
    for (double v : c) line += EXCHANGEDIGITS(v);
    lines.push_back(line);
  }
  lines.emplace_back();
  std::string ones;
  for (std::size_t j = 0; j < m; ++j) ones += "1 ";
  lines.push_back(ones);
  const TExchange x = WRITEEXCHANGE(lines);
  // A failed write gives nullopt, which the caller ends on silently. An engine failure gives
  // lFailed, which the caller reports.
  if (x.cIn.empty()) return std::nullopt;
  TKMeans s;
  const auto rc = KCLUSTER(kv::sys::Cp949ToUtf8(x.cIn), kv::sys::Cp949ToUtf8(x.cOut));
  if (!rc || *rc != 0) {
    s.lFailed = true;
    return s;
  }
  kv::common::KV_ERASE(x.cIn);
  // Three tables are read from the report: cluster sizes, final centres and memberships.
  const auto sizes = TXT2STAT(x.cOut, "number", 2);
  const auto centres = TXT2STAT(x.cOut, "final", 2);
  const auto member = TXT2STAT(x.cOut, "belongs", 2);
  kv::common::KV_ERASE(x.cOut);
  // A missing or short table fails the whole run, so no partial result is shown.
  if (!sizes || !centres || !member || sizes->size() < k || centres->size() < m || member->size() < n) {
    s.lFailed = true;
    return s;
  }
  for (std::size_t l = 0; l < k; ++l) s.aSize.push_back(StatAt(*sizes, l, 0).value_or(0));
  s.aCentres.assign(k, std::vector<double>(m, 0));
  for (std::size_t j = 0; j < m; ++j) {
    // The centres table has one row per field and one column per cluster, so it is transposed into
    // aCentres[cluster][field].
    for (std::size_t l = 0; l < k; ++l) s.aCentres[l][j] = StatAt(*centres, j, l).value_or(0);
  }
  // Memberships are the engine's cluster numbers, read from the first column of each row.
  for (std::size_t i = 0; i < n; ++i) s.aCluster.push_back(static_cast<int>(StatAt(*member, i, 0).value_or(0)));
  return s;
}

TLines KMEANSOUT(const TKMeans& s, const std::vector<std::string>& aFields, const std::vector<long long>& aRecNo) {
  TLines o;
  o.Add(CenterTitle(L("K - 평 균  군 집 분 석", "K-Means Cluster Analysis")));
  o.Blank(2);
  o.Add(L("[ 군집별 개체수 ]", "[ The number of points in each cluster ]"));
  o.Blank();
  o.Add(L(" 군 집       개체수", " Cluster       No. points"));
  o.Blank();
  for (std::size_t l = 0; l < s.aSize.size(); ++l) {
    o.Add(PADLEFT(INUM(static_cast<long long>(l + 1)), 4) + std::string(5, ' ') +
          PADLEFT(INUM(static_cast<long long>(s.aSize[l])), 8));
  }
  o.Blank(2);
  o.Add(L("[ 최종 군집중심 ]", "[ The final cluster centres ]"));
  o.Blank(2);
  std::string head(9, ' ');
  for (const std::string& f : aFields) head += PADLEFT(f, 10) + "  ";
  o.Add(head);
  o.Blank();
  for (std::size_t l = 0; l < s.aCentres.size(); ++l) {
    std::string line = PADLEFT(INUM(static_cast<long long>(l + 1)), 4) + std::string(5, ' ');
    for (double v : s.aCentres[l]) line += PADLEFT(NUM(v, 4), 10) + "  ";
    o.Add(line);
  }
  o.Blank(2);
  o.Add(L("[ 군집 구분 ]", "[ Cluster Membership ]"));
  o.Blank();
  o.Add(L(" 개 체       소속군집", " Object       Cluster"));
  o.Blank();
  for (std::size_t i = 0; i < s.aCluster.size(); ++i) {
    // Objects are labelled by record number, not by row position.
    o.Add(PADLEFT(INUM(aRecNo[i]), 4) + std::string(6, ' ') + PADLEFT(INUM(s.aCluster[i]), 8));
  }
  o.Blank(2);
  return o;
}

bool KCLUSTPROC(const std::vector<std::string>& aFields, const std::vector<std::string>& aSeeds, int k) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFields.empty()) return false;
  TAreaState keep(*area);
  const TObjects obj = ReadObjects(*area, aFields);
  const std::size_t n = obj.aRows.size();
  const auto badSeeds = [] { MSGALERT(L("초기 군집중심이 잘못 지정되었습니다.", "Initial cluster seeds are wrong."), MSG(57)); };
  // Seeds name records by number: each must be a complete record.
  std::vector<std::vector<double>> centres;
  for (const std::string& seed : aSeeds) {
    // A seed names a record. It must be a whole number of at least 1 and belong to a complete
    // record; otherwise the whole run is refused.
    const double r = xb::VAL(seed).Num();
    const auto it = std::find(obj.aRecNo.begin(), obj.aRecNo.end(), static_cast<long long>(r));
    if (r < 1 || r != std::floor(r) || it == obj.aRecNo.end()) {
      badSeeds();
      return false;
    }
    // The seed's starting centre is that record's field values.
    centres.push_back(obj.aRows[static_cast<std::size_t>(it - obj.aRecNo.begin())]);
  }
  // The cluster count must lie between 1 and the number of complete records.
  if (n < static_cast<std::size_t>(k) || k < 1) {
    MSGALERT(L("군집수가 잘못 지정되었습니다.", "Cluster numbers are too large."), MSG(57));
    return false;
  }
  if (n > static_cast<std::size_t>(kMaxSample)) {
    ALERTSTAT(43);
    return false;
  }
  // With no seeds, the first k complete records start as centres. With seeds, KMEANSCOMPUTE takes
  // the cluster count from the number of seeds, not from k.
  if (centres.empty()) centres.assign(obj.aRows.begin(), obj.aRows.begin() + k);
  const auto s = KMEANSCOMPUTE(obj.aRows, centres);
  if (!s) return false;
  if (s->lFailed) {
    ALERTNOTPROPER();
    return false;
  }
  SHOWLINES(KMEANSOUT(*s, aFields, obj.aRecNo), true);
  return true;
}

// ---- discriminant analysis ------------------------------------------------------------------------------------------

TDiscriminant DISCRIMINANTCOMPUTE(const std::vector<std::vector<double>>& g1, const std::vector<std::vector<double>>& g2) {
  TDiscriminant s;
  // The width m comes from the first non-empty group.
  const std::size_t m = g1.empty() ? (g2.empty() ? 0 : g2[0].size()) : g1[0].size();
  s.m = static_cast<double>(m);
  s.n1 = static_cast<double>(g1.size());
  s.n2 = static_cast<double>(g2.size());
  const double n = s.n1 + s.n2;
  s.n = n;
  // Each group needs more records than fields. Example: 3 fields need at least 4 records in each
  // group.
  if (std::min(s.n1, s.n2) <= s.m) {
    s.status = TCorrStatus::TooFew;
    return s;
  }
  if (n > kMaxSample) {
    s.status = TCorrStatus::TooMany;
    return s;
  }
  // Means and the corrected cross products about them (total, per group). Every deviation and difference
  // of means goes through the kit's exact means (DEVIATION, MEANDIFF): a mean of values near 1e12 rounded to
  // a double is off by more than the last digits of a spread of a few units of the second decimal allow.
  const auto means = [&](const std::vector<const std::vector<std::vector<double>>*>& groups) {
    std::vector<TMoments> mu;
    for (std::size_t j = 0; j < m; ++j) {
      std::vector<double> v;
      for (const auto* rows : groups) {
        for (const auto& r : *rows) v.push_back(r[j]);
      }
      mu.push_back(MOMENTS(v));
    }
    return mu;
  };
  const auto cross = [&](const std::vector<const std::vector<std::vector<double>>*>& groups, const std::vector<TMoments>& mu) {
    TMatrix c(m, TVector(m, 0));
    std::vector<double> d(m);
    for (const auto* rows : groups) {
      for (const auto& r : *rows) {
        for (std::size_t i = 0; i < m; ++i) d[i] = DEVIATION(r[i], mu[i]);
        for (std::size_t i = 0; i < m; ++i) {
          for (std::size_t j = 0; j < m; ++j) c[i][j] += d[i] * d[j];
        }
      }
    }
    return c;
  };
  // Field moments per group and for both groups pooled, kept whole so that DEVIATION and MEANDIFF
  // can use them.
  const std::vector<TMoments> m1 = means({&g1}), m2 = means({&g2}), mg = means({&g1, &g2});
  for (std::size_t j = 0; j < m; ++j) {
    s.mean1.push_back(m1[j].mean);
    s.mean2.push_back(m2[j].mean);
    s.grand.push_back(mg[j].mean);
  }
  // t holds the total cross products about the grand means, and w1 and w2 the within-group ones
  // about each group's means.
  const TMatrix t = cross({&g1, &g2}, mg);
  const TMatrix w1 = cross({&g1}, m1), w2 = cross({&g2}, m2);
  TMatrix w(m, TVector(m)), sp(m, TVector(m)), b(m, TVector(m));
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      // W is the within matrix, Sp = W / (n − 2) the pooled covariance, and B = T − W the between
      // matrix.
      w[i][j] = w1[i][j] + w2[i][j];
      sp[i][j] = w[i][j] / (n - 2);
      b[i][j] = t[i][j] - w[i][j];
    }
  }
  for (std::size_t j = 0; j < m; ++j) {
    // A field's lambda is its within over its total sum of squares, and F = (1 − λ)/λ · (n − 2) on
    // 1 and n − 2 df. Example: λ = 0.8 and n = 32 give F = 7.5.
    const double lambda = XDIV(w[j][j], t[j][j]);
    const double f = XDIV(1 - lambda, lambda) * (n - 2);
    s.aLambda.push_back(lambda);
    s.aF.push_back(f);
    s.aP.push_back(F_P(f, 1, n - 2));
  }
  const TMatrix wi = MATI(w), si = MATI(sp);
  // The canonical function: the dominant eigenvector of W^-1 B, scaled so that its pooled variance is 1.
  TMatrix wb(m, TVector(m, 0));
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      for (std::size_t l = 0; l < m; ++l) wb[i][j] += wi[i][l] * b[l][j];
    }
  }
  std::vector<double> e(m, 1);
  // If EMAX finds no eigenvector, e stays all ones.
  if (const auto em = EMAX(wb)) e = em->second;
  // For two or more fields, e is scaled to unit length before the variance scaling.
  if (m >= 2) {
    double len = 0;
    for (double v : e) len += v * v;
    for (double& v : e) v /= std::sqrt(len);
  }
  // ese = e′ Sp e is the pooled variance of the raw function.
  double ese = 0;
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < m; ++j) ese += e[i] * sp[i][j] * e[j];
  }
  s.c0 = 0;
  for (std::size_t j = 0; j < m; ++j) {
    // Dividing by √ese makes c′ Sp c = 1. c0 = −c · grand makes the score zero at the grand means.
    // Each standardized coefficient is c_j times the field's pooled SD.
    s.c.push_back(e[j] / std::sqrt(ese));
    s.c0 -= s.c[j] * s.grand[j];
    s.std.push_back(s.c[j] * std::sqrt(sp[j][j]));
  }
  // A record's score about the grand means (c0 + c x, without the cancellation of c0 against c x near
  // 1e12), and the centroids as the scores of the groups' exact means.
  const auto score = [&](const std::vector<double>& r) {
    double z = 0;
    for (std::size_t j = 0; j < m; ++j) z += s.c[j] * DEVIATION(r[j], mg[j]);
    return z;
  };
  for (std::size_t j = 0; j < m; ++j) {
    s.centroid1 += s.c[j] * MEANDIFF(m1[j], mg[j]);
    s.centroid2 += s.c[j] * MEANDIFF(m2[j], mg[j]);
  }
  // The cutoff is the size-weighted mean of the two centroids. Example: 10 and 30 records with
  // centroids 1.5 and −0.5 give (15 − 15)/40 = 0.
  s.cutoff = (s.n1 * s.centroid1 + s.n2 * s.centroid2) / n;
  const auto group = [&](double z) {
    // The side of the cutoff facing centroid1 is group 1. A score exactly at the cutoff goes to
    // group 1 when centroid1 is larger, otherwise to group 2.
    return s.centroid1 > s.centroid2 ? (z >= s.cutoff ? 1 : 2) : (z < s.cutoff ? 1 : 2);
  };
  double right1 = 0, right2 = 0;
  for (const auto& r : g1) right1 += group(score(r)) == 1 ? 1 : 0;
  for (const auto& r : g2) right2 += group(score(r)) == 2 ? 1 : 0;
  // The share of each group's own records classified back into it, then over all records.
  s.pct1 = 100 * right1 / s.n1;
  s.pct2 = 100 * right2 / s.n2;
  s.pctTotal = 100 * (right1 + right2) / n;
  // Fisher's function and the classification functions.
  std::vector<double> d(m), mid(m);
  for (std::size_t j = 0; j < m; ++j) {
    d[j] = MEANDIFF(m1[j], m2[j]);
    mid[j] = (s.mean1[j] + s.mean2[j]) / 2;
  }
  s.a.assign(m, 0);
  s.cls1.assign(m, 0);
  s.cls2.assign(m, 0);
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      // a = Sp⁻¹ (mean1 − mean2). Each classification function uses Sp⁻¹ times its group's means.
      s.a[i] += si[i][j] * d[j];
      s.cls1[i] += si[i][j] * s.mean1[j];
      s.cls2[i] += si[i][j] * s.mean2[j];
    }
  }
  double d2 = 0;
  s.a0 = 0;
  // ln 0.5 is the equal prior of the two groups, added to both constants.
  s.cls10 = s.cls20 = std::log(0.5);
  for (std::size_t j = 0; j < m; ++j) {
    // a0 = −a · mid, so Fisher's score is zero midway between the group means. d2 = d′ Sp⁻¹ d is
    // the squared Mahalanobis distance of the means.
    s.a0 -= s.a[j] * mid[j];
    d2 += d[j] * s.a[j];
    s.cls10 -= 0.5 * s.mean1[j] * s.cls1[j];
    s.cls20 -= 0.5 * s.mean2[j] * s.cls2[j];
  }
  // The canonical correlation is derived from d2 and the group sizes.
  s.canonical = std::sqrt(XDIV(1, 1 + XDIV((s.n1 + s.n2) * (n - 2), s.n1 * s.n2 * d2)));
  // Wilks' lambda is det W / det T. With one field it equals that field's lambda.
  s.wilks = m > 1 ? XDIV(MATDET(w), MATDET(t)) : s.aLambda[0];
  // Bartlett's chi-square approximation, on m degrees of freedom.
  s.chi = -((n - 1) - (s.m + 2) / 2) * std::log(s.wilks);
  s.df = s.m;
  s.p = CHI_P(s.chi, s.m);
  return s;
}

TLines DISCRIMINANTOUT(const TDiscriminant& s, const std::vector<std::string>& aFields, const std::string& cGroup,
                       const std::vector<std::string>& aGroups) {
  const std::size_t m = aFields.size();
  TLines o;
  o.Add(CenterTitle(L("판 별 분 석", "Discriminant Analysis")));
  o.Blank();
  o.Add(RULE());
  o.Blank();
  o.Add(L("[ 집 단 평 균 ]", "Group Means:"));
  o.Blank();
  // The group means: the group field as heading, the fields as columns, the group values as rows.
  std::string head = PADTO(cGroup, 11);
  for (const std::string& f : aFields) head += PADLEFT(f, 14);
  o.Add(head);
  // Row 1 is the first group value in sorted order, which DSCRPROC put into g1.
  for (int g = 0; g < 2; ++g) {
    std::string line = " " + PADTO(aGroups[static_cast<std::size_t>(g)], 10);
    for (double v : g == 0 ? s.mean1 : s.mean2) line += CELL(v, 5, 12);
    o.Add(line);
  }
  std::string total = PADTO("Total", 11);
  for (double v : s.grand) total += CELL(v, 5, 12);
  o.Add(total);
  o.Blank();
  o.Add(L("[ 판 별 변 수 ]", "Wilks' Lamda (U-statistics) and univariate F ratio"));
  o.Blank();
  o.Add(L("변 수 명          Wilks' Lamda           F              확  률",
          "Variable          Wilks' Lamda           F               Prob."));
  for (std::size_t j = 0; j < m; ++j) {
    o.Add(" " + PADTO(aFields[j], 10) + CELL(s.aLambda[j], 5, 15) + CELL(s.aF[j], 2, 14) + CELL(s.aP[j], 4, 16));
  }
  o.Blank();
  o.Add(L("해  석: Wilks Lamda가 작을수록, F 값이 클수록 판별 기여도가 크다.", "Note: The smaller the value for lamda the greater the F-ratio."));
  o.Blank();
  o.Add(L("[ 판 별 함 수 ]", "Discriminant Function:"));
  o.Blank();
  o.Add("Z = B0 + B1 x X1 + B2 x X2 + ... + Bn x Xn");
  o.Add(L("(B0: 상수, Bn: 판별계수, Xn: 판별변수)", "(B0: Constant, Bn: Discriminant function coefficient, Xn: Variable)"));
  o.Blank();
  const std::string coefHead = L("변 수 명          판 별 계 수", "Variable          Coefficient");
  const std::string constant = " " + PADTO(L("상 수", "Constant"), 10);
  const std::string fisher = L("Fisher 선형판별함수", "Fisher's Linear Discriminant Function");
  const std::string unstd = L("비표준 정준판별함수", "Unstandardized Canonical Discriminant Function");
  o.Add("1) " + fisher);
  o.Blank();
  o.Add(coefHead);
  o.Add(RULE(29));
  for (std::size_t j = 0; j < m; ++j) o.Add(" " + PADTO(aFields[j], 10) + CELL(s.a[j], 5, 15));
  o.Add(constant + CELL(s.a0, 5, 15));
  o.Blank();
  o.Add(L("변 수 명", "Variable") + std::string(10, ' ') + PADLEFT(aGroups[0], 10) + std::string(7, ' ') + PADLEFT(aGroups[1], 10) +
        std::string(7, ' '));
  o.Add(RULE(47));
  for (std::size_t j = 0; j < m; ++j) o.Add(" " + PADTO(aFields[j], 10) + CELL(s.cls1[j], 5, 15) + CELL(s.cls2[j], 5, 15));
  o.Add(constant + CELL(s.cls10, 5, 15) + CELL(s.cls20, 5, 15));
  o.Blank();
  o.Add("2) " + L("표준 정준판별함수", "Standardized Canonical Discriminant Function"));
  o.Blank();
  o.Add(coefHead);
  o.Add(RULE(29));
  for (std::size_t j = 0; j < m; ++j) o.Add(" " + PADTO(aFields[j], 10) + CELL(s.std[j], 5, 15));
  o.Blank();
  o.Add("3) " + unstd);
  o.Blank();
  o.Add(coefHead);
  o.Add(RULE(29));
  for (std::size_t j = 0; j < m; ++j) o.Add(" " + PADTO(aFields[j], 10) + CELL(s.c[j], 5, 15));
  o.Add(constant + CELL(s.c0, 5, 15));
  o.Blank();
  o.Add(L("[ 판 별 함 수 의  유 의 성 ]", "Significance of the Discriminant Function:"));
  o.Blank();
  o.Add(L("정준상관계수      Wilks' Lamda       Chi-square      자유도      확  률",
          "Canonical Corr    Wilks' Lamda       Chi-square      Degree       Prob."));
  o.Add("   " + NUM(s.canonical, 4) + CELL(s.wilks, 4, 16) + CELL(s.chi, 4, 17) + CELL(s.df, 0, 9) + CELL(s.p, 4, 12));
  o.Blank();
  o.Add(L("[ 판 별 방 법 ]", "Classification Methods:"));
  o.Blank();
  o.Add("1) " + fisher);
  o.Add(L("   자료 대입값이 양수이면 집단 1, 음수이면 집단 2로 분류한다.", "   Group 1 if the discriminant score > 0, group 2 otherwise."));
  o.Blank();
  o.Add("2) " + unstd);
  o.Add(L("   판별점수가 분류기준값에서 집단 중심점에 가까운 집단으로 분류한다.", "   The value of the discriminant score and the cutoff value."));
  o.Blank();
  o.Add(L("  <집단중심점>   ", "Group Centroids: ") + aGroups[0] + ": " + NUM(s.centroid1, 5) + std::string(6, ' ') + aGroups[1] +
        ": " + NUM(s.centroid2, 5) + std::string(6, ' '));
  o.Add(L("  <분류기준값>   ", "  Cutoff Value   ") + NUM(s.cutoff, 5));
  o.Blank();
  o.Add(L("[ 분 류 의  정 확 성 ]", "Classification Results:"));
  o.Blank();
  o.Add(L("집 단 명          판 별 력", "Group            Predicted"));
  o.Add(RULE(29));
  o.Add(" " + PADTO(aGroups[0], 10) + "  " + CELL(s.pct1, 2, 10) + "%");
  o.Add(" " + PADTO(aGroups[1], 10) + "  " + CELL(s.pct2, 2, 10) + "%");
  o.Add(L(" 전 체", " Total") + std::string(7, ' ') + CELL(s.pctTotal, 2, 10) + "%");
  return o;
}

bool DSCRPROC(const std::vector<std::string>& aFields, const std::string& cGroup) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFields.empty() || cGroup.empty()) return false;
  TAreaState keep(*area);
  const std::size_t m = aFields.size();
  std::vector<std::vector<double>> rows;
  std::vector<std::string> groups;
  const double miss = MISSINGCODE();
  for (TRecordValues& r : RECORDVALUES(*area, aFields, {cGroup})) {
    // A record with the missing code in any numeric field is skipped.
    if (std::find(r.aNum.begin(), r.aNum.end(), miss) != r.aNum.end()) continue;
    rows.push_back(std::move(r.aNum));
    groups.push_back(r.aText[0]);
  }
  // At least 2m usable records are needed before the groups are examined.
  if (rows.size() < 2 * m) {
    ALERTSTAT(42);
    return false;
  }
  // Empty group values are not counted. Such records stay in rows but join neither group.
  std::set<std::string> distinct;
  for (const std::string& g : groups) {
    if (!g.empty()) distinct.insert(g);
  }
  // Exactly two distinct group values are needed; anything else opens the help instead.
  if (distinct.size() != 2) {
    SYSHELP();
    return false;
  }
  // The set is sorted, so the smaller value becomes group 1.
  const std::vector<std::string> values(distinct.begin(), distinct.end());
  std::vector<std::vector<double>> g1, g2;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (groups[i] == values[0]) g1.push_back(rows[i]);
    else if (groups[i] == values[1]) g2.push_back(rows[i]);
  }
  const TDiscriminant s = DISCRIMINANTCOMPUTE(g1, g2);
  if (CORRREFUSED(s.status, false)) return false;
  SHOWLINES(DISCRIMINANTOUT(s, aFields, cGroup, values));
  // The chart plots the first two fields per group, so a single field gets no chart.
  if (m >= 2) {
    const auto lists = [&](std::size_t j) {
      xb::ValueArray out;
      for (const auto* g : {&g1, &g2}) {
        std::vector<double> v;
        for (const auto& r : *g) v.push_back(r[j]);
        out.push_back(CHARTNUMS(v));
      }
      return CHARTLIST(std::move(out));
    };
    XLCHART("XL_ANCOVA", {lists(0), lists(1), CHARTTEXT(aFields[0]), CHARTTEXT(aFields[1]), CHARTTEXT(cGroup),
                          CHARTTEXTS(values), CHARTTEXT(L("판별 분석", "Discriminant Analysis"))});
  }
  return true;
}

// ---- menu entries ---------------------------------------------------------------------------------------------------

void HCLUST() {
  const xb::Value a = KVXASK("HClust");
  // The answer must be an array whose first item is the method and whose second is the cluster
  // count.
  if (AVAR.empty() || !a.IsArray() || a.Items().size() < 2) return;
  HCLUSTPROC(AVAR, static_cast<int>(a.Items()[0].Num()), static_cast<int>(a.Items()[1].Num()));
}

void KCLUST() {
  const xb::Value a = KVXASK("KClust");
  if (AVAR.empty() || !a.IsArray() || a.Items().size() < 2) return;
  std::vector<std::string> seeds;
  // The first item is the list of seed record numbers as text, and the second is the cluster
  // count.
  for (const xb::Value& v : a.Items()[0].Items()) seeds.push_back(v.Str());
  KCLUSTPROC(AVAR, seeds, static_cast<int>(a.Items()[1].Num()));
}

void DSCR() {
  const xb::Value g = KVXASK("dscr");
  // The answer must be the group field's name as text.
  if (AVAR.empty() || !g.IsChar()) return;
  DSCRPROC(AVAR, g.Str());
}

}  // namespace kv::stats::model
