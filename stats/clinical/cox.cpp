// Cox proportional-hazards regression: the records go to the engine library's COXREG (Cox partial
// likelihood with Breslow's ties, Poisson start values), whose report gives the null and fitted -2 log
// likelihoods, the coefficients with their Wald tests and hazard ratios, the baseline survivor function
// at the covariates' means and the covariance matrix; the page adds the model's chi-square and the joint
// Wald test of each character covariate's dummies.
//
// The joint test uses the coefficients and covariances as the report prints them (4 decimals): for a
// covariate measured on a large scale they keep few digits, so its group test is only as good as those.
// The survivor staircase takes its times from the data: the report prints them without decimals, which
// would fold 2.5 and 3 into one step.
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include <unistd.h>

#include "platform/sys/cp949.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/valuefuncs.h"
#include "common/files.h"
#include "common/globals.h"
#include "stats/clinical/clinical.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/page.h"
#include "stats/core/proc_run.h"
#include "stats/core/select_keywords.h"
#include "stats/core/dummy_coding.h"
#include "stats/core/engine_calls.h"

namespace kv::stats::clinical {

namespace xb = kv::xbase;

namespace {

// Splits a report line at runs of whitespace; a blank line gives no tokens.
std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> t;
  for (std::string s; in >> s;) t.push_back(s);
  return t;
}
// Reads token i as a number with strtod and returns nothing when i is past the end or no digits
// can be read. Text after the digits is ignored, so "0.03*" reads as 0.03.
std::optional<double> Num(const std::vector<std::string>& t, std::size_t i) {
  if (i >= t.size()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(t[i].c_str(), &end);
  if (end == t[i].c_str()) return std::nullopt;
  return v;
}
// The first line holding cMark, or the end.
std::size_t Find(const std::vector<std::string>& a, const std::string& cMark, std::size_t from = 0) {
  // The search runs from line `from`, so callers can skip earlier lines that hold the same word.
  for (std::size_t i = from; i < a.size(); ++i) {
    if (a[i].find(cMark) != std::string::npos) return i;
  }
  return a.size();
}

}  // namespace

// Parses the engine's text report in a. Each early return hands back r with only n (and whatever
// was parsed so far) filled and ok never set to true here, so callers must test ok before using
// anything else.
TCoxResult COXREAD(const std::vector<std::string>& a, int m, const std::vector<TCoxGroup>& aGroups, double n,
                   const std::vector<double>& aEventTimes) {
  TCoxResult r;
  r.n = n;
  // The null -2LL is the third token of the first line holding "-2LL"; the fitted one (D) is the
  // third token of the "Deviance" line.
  const auto ll0 = Num(Tokens(a[std::min(Find(a, "-2LL"), a.size() - 1)]), 2);
  const std::size_t dev = Find(a, "Deviance");
  const auto d = dev < a.size() ? Num(Tokens(a[dev]), 2) : std::nullopt;
  const std::size_t par = Find(a, "Parameter");
  // A report lacking either likelihood or the "Parameter" header stops here, before any
  // coefficient is read.
  if (a.empty() || !ll0 || !d || par >= a.size()) return r;
  r.LL0 = *ll0;
  r.D = *d;
  for (int i = 0; i < m; ++i) {
    // Coefficient rows start two lines below the "Parameter" header, one row per covariate in the
    // order the columns were written by COXINPUT.
    const std::size_t k = par + 2 + static_cast<std::size_t>(i);
    if (k >= a.size()) return r;
    const std::vector<std::string> t = Tokens(a[k]);
    // A row needs eight tokens: a label, then B, S.E., Wald, R, HR and the two 95% limits. A
    // shorter row ends the parse without ok.
    if (t.size() < 8) return r;
    TCoxParam p;
    p.B = *Num(t, 1), p.se = *Num(t, 2), p.wald = *Num(t, 3), p.R = *Num(t, 4);
    p.hr = *Num(t, 5), p.lo = *Num(t, 6), p.hi = *Num(t, 7);
    p.P = CHI_P(p.wald, 1);
    // An upper hazard-ratio limit of exactly 0 marks the covariate as not converged; COXWRITE
    // lists such names under its warning.
    p.lNotConverged = p.hi == 0;
    r.params.push_back(p);
  }
  // "Time" and "Covariance Matrix" are searched only after the coefficients, so an earlier "Time"
  // in the report is not mistaken for the survivor table.
  const std::size_t time = Find(a, "Time", par);
  const std::size_t cov = Find(a, "Covariance Matrix", par);
  // Survivor rows are the lines from two below the "Time" header up to the covariance header.
  // Lines with fewer than two tokens are skipped, and an unreadable survivor value counts as 0.
  for (std::size_t k = time + 2; k < cov && k < a.size(); ++k) {
    const std::vector<std::string> t = Tokens(a[k]);
    if (t.size() < 2) continue;
    r.times.push_back(*Num(t, 0));
    r.survivor.push_back(Num(t, 1).value_or(0));
  }
  // The covariance list is flat: each line after the header adds its first token when that token
  // is numeric. DUMMY2WALD receives it in that report order.
  for (std::size_t k = cov + 2; k < a.size(); ++k) {
    if (const auto v = Num(Tokens(a[k]), 0)) r.cov.push_back(*v);
  }
  std::vector<double> B;
  for (const TCoxParam& p : r.params) B.push_back(p.B);
  // Each group is copied so its Wald and P can be filled in. The joint test uses the group's
  // 1-based first position and count of dummies, with nCount degrees of freedom.
  for (TCoxGroup g : aGroups) {
    g.wald = DUMMY2WALD(r.cov, g.nFirst, g.nCount, B);
    g.P = CHI_P(g.wald, g.nCount);
    r.groups.push_back(g);
  }
  r.df = m;
  // The model chi-square is the drop in -2LL from the null to the fitted model, with one degree of
  // freedom per covariate column. For example, LL0 = 210.4 and D = 198.1 give chi = 12.3.
  r.chi = r.LL0 - r.D;
  r.crit = CHI005(m);
  r.P = CHI_P(r.chi, m);
  // The report prints its times without decimals: the staircase takes the event times themselves.
  if (aEventTimes.size() == r.times.size()) r.times = aEventTimes;
  // The staircase starts at 100% from time 0 and then steps down at each time. For times 2 and 5
  // with survivor 0.9 and 0.7: x = 0,2,2,5,5 and y = 100,100,90,90,70.
  if (!r.times.empty()) {
    r.x = {0, r.times[0]};
    r.y = {100, 100};
    for (std::size_t i = 0; i < r.times.size(); ++i) {
      r.x.push_back(r.times[i]);
      r.y.push_back(ROUND(100 * r.survivor[i], 1));
      if (i + 1 < r.times.size()) {
        r.x.push_back(r.times[i + 1]);
        r.y.push_back(ROUND(100 * r.survivor[i], 1));
      }
    }
  }
  r.ok = true;
  return r;
}

std::string COXINPUT(const std::vector<std::vector<std::string>>& aRows, int m) {
  // The header line carries the record count and the covariate count m, followed by three fixed
  // values. Lines end in CRLF.
  std::string s = INUM(static_cast<long long>(aRows.size())) + " " + INUM(m) + " 0 20 0\r\n";
  for (const auto& row : aRows) {
    for (const std::string& v : row) s += v + " ";
    s += "\r\n";
  }
  // A closing line of m ones followed by m ends the input.
  for (int i = 0; i < m; ++i) s += "1 ";
  s += INUM(m) + "\r\n";
  return s;
}

// aNames must hold at least one name per parsed coefficient; COX passes the m column names in the
// same order as the engine's columns.
TLines COXWRITE(const TCoxResult& r, const std::vector<std::string>& aNames, const std::vector<TDummyCoding>& aCodings) {
  const bool ko = kv::common::NOW_LANG == 1;
  TLines o;
  o.Add(CenterTitle(L("Cox  비 례 위 험 함 수  회 귀 분 석", "Cox Proportional Hazards Regression Analysis")));
  o.Blank();
  o.Add(RULE());
  o.Blank();
  o.Add(L("[ Cox 회귀 모형의 적합성 ]", "[ Assessing Cox Regression Model Fit ]"));
  o.Blank();
  o.Add("-2 Log Likelihood : " + NUM(r.D, 2));
  o.Blank();
  o.Add(L("Chi-square      자유도      확   률", "Chi-square      Degree       Prob."));
  // The chi-square is printed with 4 decimals padded to 9 characters, the degrees of freedom with
  // none in 8, and P with 4 decimals in 12.
  o.Add(" " + PADTO(NUM(r.chi, 4), 9) + CELL(r.df, 0, 8) + CELL(r.P, 4, 12));
  o.Blank();
  if (ko) {
    o.Add(MSG(22) + U(" Cox 회귀분석 모형이 ") + (r.chi > r.crit ? U("적합합니다.") : U("적합하지 않습니다.")));
  } else {
    o.Add(MSG(22) + " Cox regression model" + (r.chi < r.crit ? " does not " : " ") + "fit the data.");
  }
  o.Blank(2);
  o.Add(L("[ Cox 회귀 방정식 ]", "[ Cox Regression Model ]"));
  o.Blank();
  o.Add("LOG h(t)/ho(t) = B1 x X1 + B2 x X2 + ... + Bn x Xn  " + L("(Bn: 회귀계수, Xn: 공변량)", "(Bn: coefficient, Xn: covariate)"));
  o.Blank(2);
  o.Add(L("공변량(X)       회귀계수(B)  표준오차     Wald    유의성   상관계수   위험비(HR)     95% 신뢰구간",
          "Covariate           B          S.E.       Wald      Sig.      R          HR             95% CI "));
  o.Blank();
  // Adds a star after any P below 0.05, both for single coefficients and for joint group tests.
  const auto mark = [](double p) { return std::string(p < 0.05 ? "* " : "  "); };
  for (std::size_t i = 0; i < r.params.size(); ++i) {
    for (const TCoxGroup& g : r.groups) {
      // A character covariate with two or more dummies gets its own line just above its first
      // dummy's row. nFirst is 1-based, hence the -1. The line leaves the B and S.E. columns blank
      // and shows only the joint Wald and P.
      if (g.nCount >= 2 && static_cast<std::size_t>(g.nFirst - 1) == i) {
        o.Add(PADTO(g.cField, 13) + "   " + std::string(8, ' ') + "  " + std::string(10, ' ') + "  " +
              PADLEFT(NUM(g.wald, 4), 9) + "   " + NUM(g.P, 4) + mark(g.P));
      }
    }
    const TCoxParam& p = r.params[i];
    o.Add(PADTO(aNames[i], 13) + "   " + PADLEFT(NUM(p.B, 4), 8) + "  " + PADLEFT(NUM(p.se, 4), 10) + "  " +
          PADLEFT(NUM(p.wald, 4), 9) + "   " + NUM(p.P, 4) + mark(p.P) + PADLEFT(NUM(p.R, 4), 8) + " " +
          PADLEFT(NUM(p.hr, 4), 11) + "    " + PADLEFT(NUM(p.lo, 4), 8) + ", " + NUM(p.hi, 4));
  }
  o.Blank();
  o.Add(MSG(22) + L(" * 표시(P < 0.05) 된 공변량이 통계적으로 의미가 있습니다.", "Beta Coefficients with * mark are statistically significant"));
  if (!aCodings.empty()) DUMMYLEGEND(o, aCodings);
  std::string flagged;
  // Collects, space-separated, the names of every covariate whose coefficient was flagged as not
  // converged.
  for (std::size_t i = 0; i < r.params.size(); ++i) {
    if (r.params[i].lNotConverged) flagged += aNames[i] + " ";
  }
  if (!flagged.empty()) {
    o.Blank();
    o.Add(L("[주의 사항]", "[Warning]"));
    o.Blank();
    o.Add(L("1) 다음 공변량에서 계수가 수렴하지 않아 모형을 더 이상 적합시킬수 없습니다.",
            "1) Since coefficients did not converge, no further models will be fitted."));
    o.Add(L("2) 다음 공변량에서 오류발생으로 회귀계수가 부정확합니다.", "2) It may be better to reformulate the model."));
    o.Blank();
    o.Add(L("공변량명 : ", "Covariate : ") + flagged);
  }
  // r.n is the number of complete records sent to the engine, not the number of records in the
  // table.
  if (r.n < 10) {
    o.Blank();
    o.Add(L("[주의 사항]", "[Warning]"));
    o.Add(L("Cox 회귀 검정에 필요한 최소 표본크기보다 작습니다.", "Sample size is small for Cox regression"));
  }
  o.Blank();
  return o;
}

bool COX() {
  const xb::Value ans = KVXASK("COX");
  const std::vector<std::string> f = kv::common::AVAR;
  // AVAR must name the time field, the status field and at least one covariate. The answer must be
  // the status value, given as text.
  if (f.size() < 3 || !ans.IsChar()) return false;
  xb::TWorkArea* area = ACTIVEAREA();
  if (!area) return false;
  const std::string event = ans.Str(), time = f[0], status = f[1];
  std::vector<std::string> nums, chars;
  // Fields of type 'N' enter the model as they are. Every other covariate is dummy coded.
  for (std::size_t i = 2; i < f.size(); ++i) (FIELDTYPE(*area, f[i]) == 'N' ? nums : chars).push_back(f[i]);
  // Dummy coding first: a refusal ends the run before anything is created.
  std::vector<TDummyCoding> codings;
  std::vector<TCoxGroup> groups;
  // Names hold the numeric covariates first and then each character covariate's dummies. This
  // matches the column order of the rows built below (time, numerics, dummies, status) without the
  // leading time.
  std::vector<std::string> names = nums;
  for (const std::string& c : chars) {
    const auto d = MAKEDUMVAR(c);
    if (!d) return false;
    // For example, two numeric covariates followed by a character one with three dummies gives the
    // group {field, 3, 3}, which covers coefficient positions 3 to 5.
    groups.push_back({c, static_cast<int>(names.size()) + 1, static_cast<int>(d->aNames.size())});
    names.insert(names.end(), d->aNames.begin(), d->aNames.end());
    codings.push_back(*d);
  }
  const int m = static_cast<int>(names.size());
  // The complete records in ascending time (records of equal time in record order), as the engine's input.
  struct TRow {
    double t;
    std::vector<std::string> text;
  };
  std::vector<TRow> rows;
  {
    TAreaState keep(*area);
    std::vector<std::string> numFields{time};
    numFields.insert(numFields.end(), nums.begin(), nums.end());
    std::vector<std::string> textFields{status};
    textFields.insert(textFields.end(), chars.begin(), chars.end());
    std::vector<int> dec;
    // Each numeric field's decimal count is kept so that its values are written to the exchange
    // file with those decimals.
    for (const std::string& n : numFields) dec.push_back(area->FieldDescAt(area->FieldPos(n)).dec);
    const double mis = MISSINGCODE();
    for (const TRecordValues& r : RECORDVALUES(*area, numFields, textFields)) {
      // Records with the missing-value code in the time or any numeric covariate are dropped. So
      // are records with an empty status or character covariate.
      if (std::any_of(r.aNum.begin(), r.aNum.end(), [&](double x) { return x == mis; })) continue;
      if (std::any_of(r.aText.begin(), r.aText.end(), [](const std::string& s) { return s.empty(); })) continue;
      TRow row{r.aNum[0], {}};
      for (std::size_t i = 0; i < r.aNum.size(); ++i) row.text.push_back(xb::NSTR(xb::Value::Num(r.aNum[i], dec[i])));
      for (std::size_t c = 0; c < chars.size(); ++c) {
        // aText[0] is the status, so character covariate c sits at aText[c + 1].
        for (std::size_t j = 0; j < codings[c].aNames.size(); ++j) row.text.push_back(codings[c].Dummy(j, r.aText[c + 1]) ? "1" : "0");
      }
      // The status column is "0" when the record's status equals the chosen value and "1"
      // otherwise; the event-time collection below reads this coding.
      row.text.push_back(r.aText[0] == event ? "0" : "1");
      rows.push_back(std::move(row));
    }
  }
  // The sort is stable, so records with equal times keep their record order.
  std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.t < b.t; });
  // The std::set removes duplicate times and keeps them in ascending order; those are the event
  // times COXREAD may use for the staircase.
  std::set<double> distinct, eventTimes;
  for (const TRow& r : rows) {
    distinct.insert(r.t);
    if (r.text.back() == "0") eventTimes.insert(r.t);
  }
  // Fewer than three distinct times in the complete records stops the run with an alert.
  if (distinct.size() <= 2) {
    ALERTNOTPROPER();
    return false;
  }
  std::vector<std::vector<std::string>> text;
  for (TRow& r : rows) text.push_back(std::move(r.text));
  const std::string cFolder = kv::common::DIRPRG() + "/";
  const std::string cIn = kv::common::CGETNEWFILENAME("_TMP_", "DAT");
  const std::string cOut = cIn.empty() ? std::string() : kv::common::CGETNEWFILENAME("_TMP_", "OUT");
  if (cIn.empty() || cOut.empty()) return false;  // no exchange file: the run ends without a message
  const std::string cInPath = cFolder + cIn, cOutPath = cFolder + cOut;
  bool lWritten = false;
  // Both the write of the whole body and the close must succeed before the input counts as
  // written.
  if (const int h = kv::common::KV_FOPEN(cInPath, 1); h >= 0) {
    const std::string body = COXINPUT(text, m);
    lWritten = ::write(h, body.data(), body.size()) == static_cast<ssize_t>(body.size());
    lWritten = ::close(h) == 0 && lWritten;
  }
  if (!lWritten) {
    // A failed or partial input file is erased before returning.
    kv::common::KV_ERASE(cInPath);
    return false;
  }
  // Both exchange paths are converted from CP949 to UTF-8 for the engine call. No return code, or
  // any non-zero code, counts as failure.
  const std::optional<int32_t> rc = COXREG(kv::sys::Cp949ToUtf8(cInPath), kv::sys::Cp949ToUtf8(cOutPath));
  if (!rc || *rc != 0) {
    ALERTNOTPROPER();  // the exchange files of a failed run stay for the exit sweep
    return false;
  }
  kv::common::KV_ERASE(cInPath);
  // The record count is the number of rows written. The event times are passed sorted and
  // distinct.
  const TCoxResult r = COXREAD(TTxtFile(cOutPath).ReadLines(), m, groups, static_cast<double>(text.size()),
                               std::vector<double>(eventTimes.begin(), eventTimes.end()));
  // The output file is erased once read, whether or not the parse succeeded.
  kv::common::KV_ERASE(cOutPath);
  if (!r.ok) {
    ALERTNOTPROPER();
    return false;
  }
  SHOWLINES(COXWRITE(r, names, codings));
  XLCHART("XL_SURVIVAL", {CHARTLIST({CHARTNUMS(r.x)}), CHARTLIST({CHARTNUMS(r.y)}), CHARTTEXT(time), CHARTTEXT(L("공변량", "Covariates")),
                          CHARTTEXTS({}), CHARTTEXT(L("공변량 평균에서의 생존 함수", "Survival Function at Mean of Covariates"))});
  return true;
}

}  // namespace kv::stats::clinical
