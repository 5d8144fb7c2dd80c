// Binary logistic regression fitted by the outside program binfit: the data and control files are
// written here, binfit is run by absolute path with the control file as its input and the report as its
// output, a few keyword lines are read back, and the rest is computed here.
#include <algorithm>
#include <cmath>
#include <set>
#include <unistd.h>

#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/valuefuncs.h"
#include "common/files.h"
#include "common/globals.h"
#include "stats/core/chart_seam.h"
#include "stats/core/companion.h"
#include "stats/core/critical_values.h"
#include "stats/core/data_pass.h"
#include "stats/core/matrix.h"
#include "stats/core/msg_box.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/method_help.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"
#include "stats/core/select_keywords.h"
#include "stats/core/shared_tests.h"
#include "stats/core/page.h"
#include "stats/model/model.h"

namespace kv::stats::model {

namespace xb = kv::xbase;
using kv::common::AVAR;
using kv::common::AVAR2;

namespace {

// A fit of a few thousand records takes well under a second; a run this long is hung.
constexpr std::chrono::seconds kBinfitLimit{120};

// Strips only the space character from both ends; an empty or all-space text gives "", which the
// callers treat as "no value".
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Splits on spaces, treating a run of spaces as one separator; leading and trailing spaces yield
// no empty tokens, so "  a  b " gives {"a", "b"}.
std::vector<std::string> Tokens(const std::string& s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    const std::size_t j = s.find(' ', i);
    if (i < s.size()) out.push_back(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
    i = j == std::string::npos ? s.size() : j;
  }
  return out;
}

// The text after a keyword on the first line holding it, "" when none.
std::string After(const std::vector<std::string>& lines, const std::string& key, std::size_t* pLine = nullptr) {
  // Only the first line holding the key counts; *pLine is written only on a match, so a caller's
  // default survives when no line matches.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto pos = lines[i].find(key);
    if (pos != std::string::npos) {
      if (pLine) *pLine = i;
      return lines[i].substr(pos + key.size());
    }
  }
  return "";
}

}  // namespace

// Splits at the first capital E and scales the mantissa by a power of ten: "1.5E-3" gives 1.5 *
// 10^-3 = 0.0015. Text without a capital E goes to VAL whole.
double E2N(const std::string& cText) {
  const std::string t = Trim(cText);
  const auto e = t.find('E');
  if (e == std::string::npos) return xb::VAL(t).Num();
  return xb::VAL(t.substr(0, e)).Num() * std::pow(10.0, xb::VAL(t.substr(e + 1)).Num());
}

// Records are counted by outcome code: 0 into n1 and any other code into n2.
std::optional<TLogistic> LOGISTICFIT(const std::vector<std::vector<double>>& aX, const std::vector<int>& aY,
                                     const std::vector<std::string>& aNames, const std::string& cOutcome) {
  TLogistic s;
  const std::size_t n = aX.size(), p = aNames.size();
  s.n = static_cast<double>(n);
  s.p = static_cast<double>(p);
  double n1 = 0, n2 = 0;
  for (int y : aY) (y == 0 ? n1 : n2) += 1;
  s.n1 = n1, s.n2 = n2;
  // This is the intercept-only log likelihood, n1 ln(n1/n) + n2 ln(n2/n). For 5 and 5 records it
  // is 10 ln 0.5 = -6.931, so m2ll0 = 13.86.
  const double ll0 = n1 * std::log(n1) + n2 * std::log(n2) - s.n * std::log(s.n);
  s.m2ll0 = -2 * ll0;

  // The exchange files of the program folder.
  const std::string cFolder = kv::common::DIRPRG() + "/";
  // Each name is requested only if the previous one was obtained, so an empty cOut means at least
  // one exchange file has no name.
  const std::string cDat = kv::common::CGETNEWFILENAME("_TMP_", "DAT");
  const std::string cDsc = cDat.empty() ? "" : kv::common::CGETNEWFILENAME("_TMP_", "DSC");
  const std::string cOut = cDsc.empty() ? "" : kv::common::CGETNEWFILENAME("_TMP_", "OUT");
  // Used on every exit. It erases whichever exchange files were named, plus Predict.DAT in the
  // program folder.
  const auto eraseAll = [&] {
    for (const std::string& f : {cDat, cDsc, cOut}) {
      if (!f.empty()) kv::common::KV_ERASE(cFolder + f);
    }
    kv::common::KV_ERASE(cFolder + "Predict.DAT");
  };
  if (cOut.empty()) {
    eraseAll();
    return std::nullopt;
  }
  bool lWritten = false;
  // A negative handle is a failed open. Each data line holds the covariates, then the outcome
  // code, each followed by a space. Once a write fails, the && stops further writes, but the loop
  // still runs to the end.
  if (const int h = kv::common::KV_FOPEN(cFolder + cDat, 1); h >= 0) {
    lWritten = true;
    for (std::size_t i = 0; i < n; ++i) {
      std::string line;
      for (double v : aX[i]) line += xb::NSTRDEC(v) + " ";
      lWritten = lWritten && kv::common::FWRITELN(h, line + INUM(aY[i]) + " ");
    }
    // close runs before lWritten is tested, so the handle is released even after a failed write.
    lWritten = ::close(h) == 0 && lWritten;
  }
  if (lWritten) {
    if (const int h = kv::common::KV_FOPEN(cFolder + cDsc, 1); h >= 0) {
      // The control file lists the data path twice, then a blank line, then a column header. Each
      // covariate follows as "column name n", and the outcome comes last as "p+1 name d".
      lWritten = kv::common::FWRITELN(h, cFolder + cDat) && kv::common::FWRITELN(h, cFolder + cDat) &&
                 kv::common::FWRITELN(h, "") && kv::common::FWRITELN(h, "column_no variable_name variable_type");
      for (std::size_t j = 0; j < p; ++j) {
        lWritten = lWritten && kv::common::FWRITELN(h, INUM(static_cast<long long>(j + 1)) + " " + aNames[j] + " n");
      }
      lWritten = lWritten && kv::common::FWRITELN(h, INUM(static_cast<long long>(p + 1)) + " " + cOutcome + " d");
      lWritten = ::close(h) == 0 && lWritten;
    } else {
      lWritten = false;
    }
  }
  // A failed open or write of either exchange file ends with nullopt, which is distinct from a
  // report binfit could not produce.
  if (!lWritten) {
    eraseAll();
    return std::nullopt;
  }
  // binfit lies beside kvmulti in the program's own folder and is started by its absolute path.
  kv::sys::ProcessOptions opt;
  // Paths are converted from CP949 to UTF-8 for the process call. The control file is fed as
  // standard input, and standard output is captured as the report.
  opt.stdinFile = kv::sys::Cp949ToUtf8(cFolder + cDsc);
  opt.stdoutFile = kv::sys::Cp949ToUtf8(cFolder + cOut);
  opt.workingFolder = kv::sys::Cp949ToUtf8(kv::common::DIRPRG());
  opt.timeLimit = kBinfitLimit;
  // The return value of RunProcess is not used. A crash, a timeout or a missing program shows up
  // only as a report without its keyword lines below.
  kv::sys::RunProcess(kv::sys::JoinPath(COMPANIONFOLDER(), "binfit"), {}, opt);
  kv::common::KV_ERASE(cFolder + cDat);
  kv::common::KV_ERASE(cFolder + cDsc);
  std::vector<std::string> lines;
  // Report lines are cut to 240 characters before parsing. The report itself is erased right after
  // being read.
  for (std::string line : TTxtFile(cFolder + cOut).ReadLines()) {
    if (line.size() > 240) line.resize(240);
    lines.push_back(line);
  }
  eraseAll();

  // A report without its keyword lines is binfit's failure.
  std::size_t zLine = 0;
  const std::string m2ll = After(lines, "-2 Log Likelihood:");
  // The any_of alone decides whether a Z-Value line exists. The After call is there to set zLine
  // to the first such line, which anchors the coefficient rows.
  const bool hasTable = !After(lines, "Z-Value", &zLine).empty() || zLine != 0 ||
                        std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("Z-Value") != std::string::npos; });
  std::size_t wLine = 0;
  After(lines, "WARNING:", &wLine);
  // lWarned is true when any line holds "WARNING:". wLine, set just above, is the first of those
  // lines.
  s.lWarned = std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("WARNING:") != std::string::npos; });
  // The fit counts as failed without a -2 log likelihood value, or when there is neither a warning
  // nor a coefficient table. The returned s still carries the counts and m2ll0.
  if (Trim(m2ll).empty() || (!s.lWarned && !hasTable)) {
    s.lFailed = true;
    return s;
  }
  if (s.lWarned) s.cWarning = lines[wLine];
  s.m2ll = E2N(m2ll);
  // The improvement over the null model is tested on p degrees of freedom. For example, 13.86 -
  // 8.00 gives a chi of 5.86.
  s.chi = s.m2ll0 - s.m2ll;
  s.chiCrit = CHI005(s.p);
  s.chiP = CHI_P(s.chi, s.p);
  s.misclass = E2N(After(lines, "Misclassification error rate:"));

  // The coefficient rows: the constant, then the covariates in column order.
  std::vector<double> raw(p + 1, 0);
  s.b.assign(p + 1, 0);
  s.se.assign(p + 1, 0);
  s.cP.assign(p + 1, "1.000");
  if (!s.lWarned) {
    for (std::size_t j = 0; j <= p; ++j) {
      // Coefficient rows follow the Z-Value header line directly: the constant, then the
      // covariates in design order. A missing row, or one with fewer than six tokens, marks the
      // fit failed.
      const std::size_t li = zLine + 1 + j;
      if (li >= lines.size()) {
        s.lFailed = true;
        return s;
      }
      const std::vector<std::string> t = Tokens(lines[li]);
      if (t.size() < 6) {
        s.lFailed = true;
        return s;
      }
      // Token 2 is the coefficient and token 3 its SE. Tokens 5 onward are rejoined as the P text.
      // The printed coefficient is kept in raw, and b holds its negation.
      raw[j] = E2N(t[2]);
      s.b[j] = -raw[j];
      s.se[j] = E2N(t[3]);
      std::string rest;
      for (std::size_t k = 5; k < t.size(); ++k) rest += (k > 5 ? " " : "") + t[k];
      s.cP[j] = rest;
    }
  }
  for (std::size_t j = 0; j <= p; ++j) {
    // The Wald statistic is (B/SE)^2. When warned, it is 0 and the odds ratio and its limits are
    // all 1.
    const double wald = s.lWarned ? 0 : XDIV(s.b[j], s.se[j]) * XDIV(s.b[j], s.se[j]);
    s.wald.push_back(wald);
    s.odds.push_back(s.lWarned ? 1 : std::exp(s.b[j]));
    s.lower.push_back(s.lWarned ? 1 : std::exp(s.b[j] - 1.96 * s.se[j]));
    s.upper.push_back(s.lWarned ? 1 : std::exp(s.b[j] + 1.96 * s.se[j]));
    // R is sign(B) * sqrt((W - 2) / m2ll0), and 0 when W < 2. For W = 6 and m2ll0 = 13.86 it is
    // sqrt(4/13.86) = 0.537.
    const double r = wald < 2 ? 0 : std::sqrt((wald - 2) / s.m2ll0);
    s.r.push_back(std::copysign(r, s.b[j]));
  }

  // Predicted probabilities of the second outcome value, with binfit's coefficients as it printed them.
  std::vector<std::vector<double>> xtvx(p + 1, std::vector<double>(p + 1, 0));
  for (std::size_t i = 0; i < n; ++i) {
    // eta uses binfit's own signs, so 1/(1 + e^eta) equals the logistic of B·x. For example, eta =
    // -1 gives prob = 0.731.
    double eta = raw[0];
    for (std::size_t j = 0; j < p; ++j) eta += raw[j + 1] * aX[i][j];
    const double prob = 1 / (1 + std::exp(eta));
    // A probability of exactly 0.5 is classified as the second value.
    const int pred = prob < 0.5 ? 0 : 1;
    TLogisticRow row;
    row.y = aY[i];
    row.prob = prob;
    row.pred = pred;
    row.resid = aY[i] - prob;
    // This is the Pearson residual (y - p) / sqrt(p(1 - p)).
    row.std = XDIV(row.resid, std::sqrt(prob * (1 - prob)));
    s.aRows.push_back(row);
    // right1 and right2 count correct classifications in each outcome group; they become the
    // percentages on the page.
    if (pred == aY[i]) (aY[i] == 0 ? s.right1 : s.right2) += 1;
    const double v = prob * (1 - prob);
    // Accumulates X'VX with a leading column of ones for the constant and weight p(1 - p) per
    // record. Its inverse becomes cov, which is later used for the grouped Wald tests.
    for (std::size_t a = 0; a <= p; ++a) {
      const double xa = a == 0 ? 1 : aX[i][a - 1];
      for (std::size_t b = 0; b <= p; ++b) xtvx[a][b] += xa * v * (b == 0 ? 1 : aX[i][b - 1]);
    }
  }
  s.cov = MATI(xtvx);
  return s;
}

namespace {

// Three decimals, right-aligned in a field of width w.
std::string R3(double x, int w) { return PADLEFT(NUM(x, 3), w); }

// The English text is binfit's own warning line, copied whole.
void WarningLines(TLines& o, const TLogistic& s) {
  if (!s.lWarned) return;
  o.Add(L("주의: Singular Covariance Matrix 이므로 통계결과가 부정확합니다.", s.cWarning));
  o.Blank(2);
}

// lMarked only changes the Korean wording, which refers to the (*) mark. The English note is the
// same either way.
void OutlierNote(TLines& o, bool lMarked) {
  o.Add(L("[이상값]", "[Outliers]"));
  o.Blank();
  o.Add(L("검정법: ", "Test for Outlier: ") + "Standardized Residual");
  o.Blank();
  o.Add(L("해 석: ", "Note: ") + (lMarked ? L("기각치 2 보다 절대값이 큰 관찰점(*)이 이상값입니다.", "The absolute value greater than 2 is an outlier.")
                                          : L("기각치 2 보다 절대값이 큰 관찰점이 이상값입니다.", "The absolute value greater than 2 is an outlier.")));
  o.Blank(2);
}

}  // namespace

// aGroupWald always gets one entry per coding field, each defaulting to W 0 and P 1. A warned fit
// keeps only these defaults.
void LOGISTICCOMPUTE(TLogistic& s, std::size_t nNumeric, const std::vector<TDummyCoding>& aCats) {
  s.aGroupWald.assign(aCats.size(), TLogistic::TGroupWald{});
  if (s.lWarned) return;
  // j walks through b in design order. With 2 numeric covariates, the first field's indicators
  // start at j = 3; a field with 3 indicators moves the next field to j = 6.
  std::size_t j = 1 + nNumeric;  // the first coefficient of the field's indicators (the constant is 0)
  for (std::size_t c = 0; c < aCats.size(); ++c) {
    const std::size_t k = aCats[c].aNames.size();
    // A field with a single indicator gets no group test, but j still advances past it.
    if (k >= 2) {
      std::vector<double> negated(s.b.begin(), s.b.end());
      // The indicators' first position is passed as j + 1, its 1-based place among the
      // coefficients, together with the indicator count and a copy of b.
      s.aGroupWald[c].nW = DUMMY2WALD(s.cov, static_cast<int>(j) + 1, static_cast<int>(k), negated);
      s.aGroupWald[c].nP = CHI_P(s.aGroupWald[c].nW, static_cast<double>(k));
    }
    j += k;
  }
}

TLines LOGISTICOUT(const TLogistic& s, const std::string& cOutcome, const std::vector<std::string>& aValues,
                   const std::vector<std::string>& aNumeric, const std::vector<TDummyCoding>& aCats) {
  TLines o;
  o.Add(CenterTitle(L("로 지 스 틱  회 귀 분 석", "Logistic Regression Analysis")));
  o.Blank(2);
  WarningLines(o, s);
  o.Add(L("[ 로지스틱 회귀모형의 적합성 ]", "[ Assessing Logistic Regression Model Fit ]"));
  o.Blank();
  o.Add("-2 Log Likelihood : " + NUM(s.m2ll, 2));
  o.Blank();
  o.Add(L("Chi-square        자유도       확  률", "Chi-square        Degree        Prob."));
  o.Add(R3(s.chi, 8) + "  " + CELL(s.p, 0, 10) + " " + CELL(s.chiP, 4, 12));
  o.Blank();
  if (!s.lWarned) {
    // The verdict compares chi with the 0.05 critical value on p degrees of freedom. It is omitted
    // when binfit warned.
    o.Add(MSG(22) + L(" 로지스틱 회귀분석 모형이 " + std::string(s.chi > s.chiCrit ? "적합합니다." : "적합하지 않습니다."),
                      std::string(" Logistic regression model") + (s.chi < s.chiCrit ? " does not " : " ") + "fit the data."));
    o.Blank();
  }
  o.Add(L("[ 로지스틱 회귀방정식 ]", "[ Logistic Regression Model ]"));
  o.Blank();
  o.Add("LOGIT " + cOutcome + " = B0 + B1 x X1 + B2 x X2 + ... + Bn x Xn");
  o.Add(L("(B0: 상수, Bn: 회귀계수, Xn: 독립변수)", "(B0: Constant, Bn: coefficient, Xn: Variable)"));
  o.Blank();
  // aValues[1] is the modelled value and aValues[0] the reference, matching the 0/1 coding of
  // ReadLogit.
  o.Add(L("종속변수", "Dependent Variable ") + " : " + cOutcome + " = " + aValues[1] + "     (Reference category = " + aValues[0] + ")");
  o.Blank();
  o.Add(L("독립변수(X)       회귀계수(B)    표준오차(SE)     Wald      유의성      편상관      승산비(OR)     95% 신뢰구간",
          "Variable(X)       Coeffic.(B)       S.E.          Wald        Sig.        R            OR             95% CI "));
  o.Blank();
  o.Add(PADTO("Constant", 13) + " " + R3(s.b[0], 14));
  std::size_t j = 1, nCat = 0;
  // Each call prints coefficient j and then advances j. Calls must therefore follow the design
  // order: the numeric covariates, then each field's indicators.
  const auto row = [&](const std::string& name) {
    // The star is based on binfit's P text as parsed, not on a P computed here.
    const double pv = xb::VAL(s.cP[j]).Num();
    o.Add(PADTO(name, 13) + " " + R3(s.b[j], 14) + "  " + R3(s.se[j], 14) + "  " + R3(s.wald[j], 9) + std::string(6, ' ') + s.cP[j] +
          (pv < 0.05 ? "* " : "  ") + R3(s.r[j], 10) + " " + R3(s.odds[j], 14) + "   " + R3(s.lower[j], 8) + ", " + NUM(s.upper[j], 3));
    ++j;
  };
  for (const std::string& f : aNumeric) row(f);
  for (const TDummyCoding& d : aCats) {
    const std::string& field = d.cField;
    const std::size_t k = d.aNames.size();
    if (k >= 2) {
      if (s.lWarned) {
        o.Add(PADTO(field, 13));
      } else {
        // The field's group row comes before its indicators. nCat counts every coding field,
        // matching the indexing of aGroupWald, and at() throws if the two ever disagree.
        const double w = s.aGroupWald.at(nCat).nW, pw = s.aGroupWald.at(nCat).nP;
        o.Add(PADTO(field, 13) + " " + std::string(14, ' ') + "  " + std::string(14, ' ') + "  " + R3(w, 9) + std::string(6, ' ') +
              NUM(pw, 3) + (pw < 0.05 ? "* " : "  "));
      }
    }
    for (const std::string& name : d.aNames) row(name);
    ++nCat;
  }
  if (!s.lWarned) {
    o.Blank();
    o.Add(MSG(22) + L(" * 표시(P < 0.05) 된 공변수가 통계적으로 의미가 있습니다.", "Beta Coefficients with * mark are statistically significant"));
    if (!aCats.empty()) DUMMYLEGEND(o, aCats);
    o.Blank(2);
    o.Add(L("[ 분 류 의  정 확 성 ]", "Classification Results:"));
    o.Blank();
    o.Add(L("집 단 명          판 별 력", "Group            Predicted"));
    o.Add(RULE(29));
    // Group percentages come from this file's own counts. The total instead comes from binfit's
    // misclassification rate.
    o.Add(" " + PADTO(aValues[0], 10) + "  " + CELL(100 * s.right1 / s.n1, 2, 10) + "%");
    o.Add(" " + PADTO(aValues[1], 10) + "  " + CELL(100 * s.right2 / s.n2, 2, 10) + "%");
    o.Add(L(" 전 체", " Total") + std::string(14, ' ') + NUM(100 * (1 - s.misclass), 2) + "%");
    o.Blank(2);
    o.Add(L("[ 로지스틱 회귀진단]", "Logistic Regression Diagnostics:"));
    o.Blank();
    bool any = false;
    // The diagnostics table appears only when some |standardized residual| exceeds 2, and then
    // lists only those records. Their numbers come from aRecNo, or from their position when it is
    // empty.
    for (const auto& r : s.aRows) any = any || std::fabs(r.std) > 2;
    if (any) {
      o.Add(RULE(77));
      o.Add("            Group      Predicted      Group                     Standardized ");
      o.Add("    No.    Observed   Probability   Classified      Residual       Residual  ");
      o.Add(RULE(77));
      o.Blank();
      for (std::size_t i = 0; i < s.aRows.size(); ++i) {
        const auto& r = s.aRows[i];
        if (std::fabs(r.std) <= 2) continue;
        o.Add(PADLEFT(INUM(s.aRecNo.empty() ? static_cast<long long>(i + 1) : s.aRecNo[i]), 6) + " " + PADLEFT(INUM(r.y), 9) + " " +
              CELL(r.prob, 4, 11) + " " + PADLEFT(INUM(r.pred), 11) + " " + CELL(r.resid, 4, 14) + "   " + CELL(r.std, 4, 10));
      }
      o.Blank();
      o.Add(RULE(77));
      o.Blank(2);
      OutlierNote(o, false);
    }
  }
  return o;
}

// Lists every record, unlike LOGISTICOUT. This needs aRecNo to have one entry per row.
TLines MLRDXOUT(const TLogistic& s, const std::vector<std::string>& aNumeric, const std::vector<double>& aVif) {
  TLines o;
  o.Add(CenterTitle(L("로 지 스 틱  회 귀 분 석", "Logistic Regression Analysis")));
  o.Blank(2);
  WarningLines(o, s);
  if (!s.lWarned) {
    o.Add(RULE(78));
    o.Add("            Group      Predicted      Group                     Standardized  ");
    o.Add("    No.    Observed   Probability   Classified      Residual       Residual   ");
    o.Add(RULE(78));
    o.Blank();
    // Every record, by record number.
    std::vector<std::size_t> order(s.aRows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A stable sort on record number undoes ReadLogit's grouping by outcome.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return s.aRecNo[a] < s.aRecNo[b]; });
    for (std::size_t i : order) {
      const auto& r = s.aRows[i];
      const std::string mark = std::fabs(r.std) > 2 ? "*" : " ";
      o.Add(PADLEFT(INUM(s.aRecNo[i]), 6) + mark + " " + PADLEFT(INUM(r.y), 8) + "  " + CELL(r.prob, 4, 11) + " " +
            PADLEFT(INUM(r.pred), 10) + " " + CELL(r.resid, 4, 14) + "   " + CELL(r.std, 4, 10) + mark);
    }
    o.Blank();
    o.Add(RULE(78));
    o.Blank(2);
    OutlierNote(o, true);
  }
  if (!aNumeric.empty()) {
    o.Add(L("[다중공선성]", "[Multicollinearity]"));
    o.Blank();
    o.Add(RULE(46));
    o.Add(L("  변수명              분산팽창인자", "  Variables                VIF"));
    o.Add(RULE(46));
    o.Blank();
    // The bound on both sizes lets an empty aVif skip the rows. A VIF above 10 gets the star.
    for (std::size_t j = 0; j < aNumeric.size() && j < aVif.size(); ++j) {
      o.Add("  " + PADTO(aNumeric[j], 10) + std::string(10, ' ') + CELL(aVif[j], 4, 8) + (aVif[j] > 10 ? "*" : " "));
    }
    o.Blank();
    o.Add(RULE(46));
    o.Blank();
    o.Add(L("해 석: ", "Note: ") + L("분산팽창인자가 10 보다 큰 변수(*)에서 다중공선성이 있습니다.",
                                     "The VIF(*) in excess of 10 indicates multicollinearity."));
    o.Blank(2);
  }
  return o;
}

namespace {

// x holds the design rows (numeric values, then indicators), y the 0/1 codes, and recNo the source
// record numbers, all in one order. names holds the design column names, and values the two
// outcome texts in sorted order.
struct TLogitData {
  std::vector<std::vector<double>> x;
  std::vector<int> y;
  std::vector<long long> recNo;
  std::vector<std::string> names, values;
  std::vector<TDummyCoding> cats;
  std::string cRefused;  // the character field whose dummy coding was refused
};

// The complete records in the order binfit takes them (ascending outcome, then record order), their
// design rows and outcome codes in d; a refusal's status for the entry to alert (a dummy coding's names
// its field in d.cRefused): NoMethod unless the outcome has two values, TooSmall below two records per
// covariate, TooLarge.
TStatus ReadLogit(xb::TWorkArea& area, const std::string& cOutcome, const std::vector<std::string>& aNumeric,
                  const std::vector<std::string>& aChar, TLogitData& d) {
  // The outcome is appended last, so text.back() is the outcome and text[c] is character field c.
  std::vector<std::string> texts = aChar;
  texts.push_back(cOutcome);
  std::vector<int> tPos, nPos;
  for (const std::string& f : texts) tPos.push_back(DATAFIELD(area, f));
  for (const std::string& f : aNumeric) nPos.push_back(DATAFIELD(area, f));
  struct TRec {
    std::vector<double> num;
    std::vector<std::string> text;
    long long recNo;
  };
  std::vector<TRec> recs;
  {
    // Records are visited in record-number order. When there are numeric fields, only those
    // passing MISSCOND are visited. The braces end the temporary index once the records are read.
    TTempIndex idx(area, "RECNO()", aNumeric.empty() ? "" : MISSCOND(area, aNumeric));
    idx.ForEach([&] {
      TRec r;
      for (int p : nPos) r.num.push_back(FIELDNUM(area, p));
      for (int p : tPos) r.text.push_back(FIELDTEXT(area, p));
      // A record with any empty character value, outcome included, is skipped.
      if (std::any_of(r.text.begin(), r.text.end(), [](const std::string& t) { return t.empty(); })) return;
      r.recNo = area.RecNo();
      recs.push_back(std::move(r));
    });
  }
  d = TLogitData{};
  for (std::size_t c = 0; c < aChar.size(); ++c) {
    std::vector<std::string> col;
    for (const auto& r : recs) col.push_back(r.text[c]);
    const std::vector<std::string> values = DUMMYVALUES(col);
    // A refused coding stops the read, leaving that field's name in cRefused for the alert.
    if (const TStatus st = DUMMYSTATUS(values); st != TStatus::Ok) {
      d.cRefused = aChar[c];
      return st;
    }
    d.cats.push_back(DUMMYCODING(aChar[c], values));
  }
  std::set<std::string> outcomes;
  for (const auto& r : recs) outcomes.insert(r.text.back());
  // Exactly two distinct outcome texts are required; one value or three or more give NoMethod. The
  // set's ordering makes the smaller text the reference.
  if (outcomes.size() != 2) return TStatus::NoMethod;
  d.values.assign(outcomes.begin(), outcomes.end());
  // The stable sort keeps record order within each outcome.
  std::stable_sort(recs.begin(), recs.end(), [](const TRec& a, const TRec& b) { return a.text.back() < b.text.back(); });
  d.names = aNumeric;
  for (const TDummyCoding& dm : d.cats) d.names.insert(d.names.end(), dm.aNames.begin(), dm.aNames.end());
  for (const auto& r : recs) {
    std::vector<double> row = r.num;
    for (std::size_t c = 0; c < d.cats.size(); ++c) {
      for (std::size_t k = 0; k < d.cats[c].aNames.size(); ++k) row.push_back(d.cats[c].Dummy(k, r.text[c]));
    }
    d.x.push_back(std::move(row));
    d.y.push_back(r.text.back() == d.values[1] ? 1 : 0);
    d.recNo.push_back(r.recNo);
  }
  // There must be at least two records per design column. For example, 3 numeric covariates and a
  // field with 2 indicators give 5 columns, which need 10 records.
  if (d.x.size() < 2 * d.names.size()) return TStatus::TooSmall;
  if (d.x.size() > static_cast<std::size_t>(kMaxSample)) return TStatus::TooLarge;
  return TStatus::Ok;
}

// Shown when binfit's report lacks its keyword lines. It is titled with message 57.
void BinfitFailed() {
  MSGALERT(L("로지스틱 회귀분석 프로그램이 결과를 내지 못했습니다.", "The logistic regression program gave no result."), MSG(57));
}

}  // namespace

bool LOGISTICPROC(const std::string& cOutcome, const std::vector<std::string>& aNumeric, const std::vector<std::string>& aChar,
                  bool lDiagnostics) {
  xb::TWorkArea* area = ACTIVEAREA();
  // The entry needs an active table and at least one covariate of either kind.
  if (area == nullptr || (aNumeric.empty() && aChar.empty())) return false;
  TAreaState keep(*area);
  TLogitData d;
  // ALERTSTATUS shows the refusal's alert, and false ends the entry before anything is written.
  if (!ALERTSTATUS(ReadLogit(*area, cOutcome, aNumeric, aChar, d), d.cRefused)) return false;
  // VAR_NUM is set to the design column count plus one, for the constant.
  kv::common::VAR_NUM = static_cast<int>(d.names.size()) + 1;
  auto s = LOGISTICFIT(d.x, d.y, d.names, cOutcome);
  // A failure to write an exchange file returns here without a message. Only a failed report gets
  // BinfitFailed.
  if (!s) return false;
  if (s->lFailed) {
    BinfitFailed();
    return false;
  }
  // Record numbers must be attached before either page writer runs, since MLRDXOUT indexes aRecNo
  // for every row.
  s->aRecNo = d.recNo;
  LOGISTICCOMPUTE(*s, aNumeric.size(), d.cats);
  if (!lDiagnostics) {
    SHOWLINES(LOGISTICOUT(*s, cOutcome, d.values, aNumeric, d.cats), true);
    if (!s->lWarned) {
      xb::ValueArray data;
      // Starting at j = 1 skips the constant. Each chart item holds the odds ratio, its interval
      // as text, and the distances to the upper and lower limits.
      for (std::size_t j = 1; j < s->b.size(); ++j) {
        data.push_back(CHARTLIST({CHARTNUM(ROUND(s->odds[j], 2)), CHARTTEXT(NUM(s->lower[j], 2) + " to " + NUM(s->upper[j], 2)),
                                  CHARTNUM(ROUND(s->upper[j] - s->odds[j], 2)), CHARTNUM(ROUND(s->odds[j] - s->lower[j], 2))}));
      }
      XLCHART("XL_EBAR", {CHARTLIST(std::move(data)), CHARTTEXTS(d.names), CHARTNUM(4)});
    }
    return true;
  }
  // Variance inflation of the numeric covariates: the diagonal of the inverse of their correlation matrix.
  std::vector<double> vif;
  if (!aNumeric.empty()) {
    std::vector<std::vector<double>> rows;
    // The numeric covariates are the leading columns of each design row, so VIF excludes the
    // indicators.
    for (const auto& r : d.x) rows.emplace_back(r.begin(), r.begin() + static_cast<long>(aNumeric.size()));
    const TCorrMatrix c = CORRMATRIX(rows, aNumeric.size());
    const TMatrix inv = MATI(c.r);
    // When the correlation matrix cannot be inverted, every VIF is reported as 0.
    for (std::size_t j = 0; j < aNumeric.size(); ++j) vif.push_back(inv.empty() ? 0 : inv[j][j]);
  }
  SHOWLINES(MLRDXOUT(*s, aNumeric, vif));
  if (!s->lWarned) {
    std::vector<double> sr;
    for (const auto& r : s->aRows) sr.push_back(r.std);
    // The Q-Q chart of standardized residuals is drawn only for an unwarned fit, as the page omits
    // the residual list otherwise.
    RESIDUALQQCHART(std::move(sr));
  }
  return true;
}

void BINFIT() {
  const xb::Value outcome = ASKLOGIT();
  // AVAR2[0] holds the numeric covariates and AVAR2[1] the character ones. Both lists must exist,
  // and the chosen outcome must be a character value.
  if (!outcome.IsChar() || AVAR2.size() < 2) return;
  LOGISTICPROC(outcome.Str(), AVAR2[0], AVAR2[1], false);
}

void MLRDX() {
  const xb::Value outcome = ASKLOGIT();
  if (!outcome.IsChar() || AVAR2.size() < 2) return;
  // With character covariates a missing-value code of 0 would hide the dummies' zeros: the code becomes
  // -99.99 for the rest of the run.
  if (!AVAR2[1].empty() && kv::common::SYS_MIS == 0) kv::common::SYS_MIS = -99.99;
  LOGISTICPROC(outcome.Str(), AVAR2[0], AVAR2[1], true);
}

}  // namespace kv::stats::model
