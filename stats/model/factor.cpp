// Principal components and factor analysis: the principal-component engine runs in process, factor
// extraction in the companion program kvmulti and the orthogonal rotation in the engine library; the
// factor-score coefficients are computed here.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/valuefuncs.h"
#include "common/files.h"
#include "common/globals.h"
#include "stats/core/chart_seam.h"
#include "stats/core/companion.h"
#include "stats/core/data_pass.h"
#include "stats/core/matrix.h"
#include "stats/core/msg_box.h"
#include "stats/core/proc_run.h"
#include "stats/core/report_reader.h"
#include "stats/core/run_status.h"
#include "stats/core/select_keywords.h"
#include "stats/model/model.h"

namespace kv::stats::model {

namespace xb = kv::xbase;
using kv::common::AVAR;

namespace {

// The rows of numbers below a mark of a report; nothing when the block is missing or short.
std::optional<TMatrix> ReadBlock(const std::string& cFile, const char* cMark, int nSkip, std::size_t nRows,
                                 std::size_t nCols) {
  // A block is taken whole or not at all: too few rows or any cell StatAt can't give makes it
  // absent, so callers never get a partly filled matrix.
  const auto rows = TXT2STAT(cFile, cMark, nSkip);
  if (!rows || rows->size() < nRows) return std::nullopt;
  TMatrix out(nRows, TVector(nCols));
  for (std::size_t i = 0; i < nRows; ++i) {
    for (std::size_t j = 0; j < nCols; ++j) {
      const auto v = StatAt(*rows, i, j);
      if (!v) return std::nullopt;
      out[i][j] = *v;
    }
  }
  return out;
}

// The third token of the first line holding a word of a report.
std::optional<double> ThirdToken(const std::string& cFile, const char* cWord) {
  const auto rows = TXT2STAT(cFile, cWord);
  // A missing word yields no value, and the caller then drops the fit test.
  return rows ? StatAt(*rows, 0, 2) : std::nullopt;
}

// The complete records of the fields in rows; SampleSize below one per field, TooLarge above the sample
// limit, for the entry to alert.
TStatus FactorRows(xb::TWorkArea& area, const std::vector<std::string>& aFields, std::vector<std::vector<double>>& rows) {
  rows = COMPLETEROWS(area, aFields);
  // There must be at least as many complete records as fields; for example, 5 fields need 5
  // records. The other check is against kMaxSample.
  if (rows.size() < aFields.size()) return TStatus::SampleSize;
  if (rows.size() > static_cast<std::size_t>(kMaxSample)) return TStatus::TooLarge;
  return TStatus::Ok;
}

}  // namespace

// ---- the principal-component engine in process ----------------------------------------------------------------

int32_t PCA(const std::string& cIn, const std::string& cOut) { return kv::engine::run_pca(cIn.c_str(), cOut.c_str()); }

// The exchange input is a header ("C" for correlation, "V" for covariance, then "E U", n and m),
// one line of digits per record, and a line of m flags followed by m. The engine's report is then
// read back in four blocks.
std::optional<TPcaResult> PCACOMPUTE(const std::vector<std::vector<double>>& aRows, std::size_t m, bool lCovariance) {
  const std::size_t n = aRows.size();
  std::vector<std::string> lines{std::string(lCovariance ? "V" : "C") + " E U " + INUM(static_cast<long long>(n)) + " " +
                                 INUM(static_cast<long long>(m))};
  for (const auto& r : aRows) {
    std::string line;
    for (double v : r) line += EXCHANGEDIGITS(v);
    lines.push_back(line);
  }
  std::string flags;
  for (std::size_t j = 0; j < m; ++j) flags += "1 ";
  lines.push_back(flags + INUM(static_cast<long long>(m)));
  const TExchange x = WRITEEXCHANGE(lines);
  // An empty input path means the exchange files weren't written; this gives nullopt, which
  // callers drop silently, unlike lFailed, which is alerted.
  if (x.cIn.empty()) return std::nullopt;
  TPcaResult s;
  if (PCA(kv::sys::Cp949ToUtf8(x.cIn), kv::sys::Cp949ToUtf8(x.cOut)) != 0) {
    // The exchange files of a failed run stay for the exit sweep.
    s.lFailed = true;
    return s;
  }
  // After a successful run the input is erased at once, and the output is erased once all four
  // blocks are read.
  kv::common::KV_ERASE(x.cIn);
  // The eigen block has three columns per component: eigenvalue, percent of variation and
  // cumulative percent, as EigenRows prints them.
  const auto eig = ReadBlock(x.cOut, "Eigenvalues", 3, m, 3);
  const auto vec = ReadBlock(x.cOut, "Eigenvectors", 2, m, m);
  const auto scaled = ReadBlock(x.cOut, "Scaled Eigenvectors", 2, m, m);
  const auto scores = ReadBlock(x.cOut, "scores", 2, n, m);
  kv::common::KV_ERASE(x.cOut);
  if (!eig || !vec || !scaled || !scores) {
    s.lFailed = true;
    return s;
  }
  s.aEigen = *eig;
  s.aVectors = *vec;
  s.aScaled = *scaled;
  s.aScores = *scores;
  double sum = 0;
  for (const auto& e : s.aEigen) sum += e[0];
  // For a covariance analysis the cutoff is the mean eigenvalue; eigenvalues 6, 3 and 1 give 10/3
  // = 3.33. For correlations it is 1.
  s.nThreshold = lCovariance ? sum / static_cast<double>(m) : 1.0;
  return s;
}

namespace {

// One matrix block: heading, column numbers, then per row its label and values.
void MatrixBlock(TLines& o, const std::vector<std::string>& aLabels, const TMatrix& a, std::size_t nCols) {
  std::string head(9, ' ');
  for (std::size_t j = 0; j < nCols; ++j) head += PADLEFT(INUM(static_cast<long long>(j + 1)), 10) + "  ";
  o.Add(head);
  o.Blank();
  for (std::size_t i = 0; i < a.size(); ++i) {
    // aLabels must have an entry for each row of a; only the first nCols columns of each row are
    // printed.
    std::string line = aLabels[i] + "    ";
    for (std::size_t j = 0; j < nCols; ++j) line += PADLEFT(NUM(a[i][j], 4), 10) + "  ";
    o.Add(line);
  }
}

std::vector<std::string> Labels(const std::vector<std::string>& aFields) {
  std::vector<std::string> out;
  // Every label is padded or cut to exactly 10 characters so the matrix columns line up.
  for (const std::string& f : aFields) out.push_back(PADTO(f, 10).substr(0, 10));
  return out;
}

void EigenRows(TLines& o, const TMatrix& aEigen) {
  for (std::size_t i = 0; i < aEigen.size(); ++i) {
    o.Add("  " + PADLEFT(INUM(static_cast<long long>(i + 1)), 4) + std::string(8, ' ') + PADLEFT(NUM(aEigen[i][0], 4), 8) +
          std::string(8, ' ') + PADLEFT(NUM(aEigen[i][1], 4), 8) + std::string(8, ' ') + PADLEFT(NUM(aEigen[i][2], 4), 8));
  }
}

}  // namespace

TLines PCAOUT(const TPcaResult& s, const std::vector<std::string>& aFields, bool lCovariance) {
  const std::size_t m = aFields.size();
  const std::string threshold = lCovariance ? xb::NSTR(s.nThreshold) : "1";
  TLines o;
  o.Add(CenterTitle(L("주 성 분 분 석", "Principal Component Analysis")));
  o.Blank(2);
  o.Add(L("[ 고유값 ]", "[ Eigenvalues in each principal component ]"));
  o.Blank();
  o.Add(L("  주성분       고 유 값        %  분 산        누 적 율 ", " Component   Eigenvalues     % Variation    Cummulative %"));
  o.Blank();
  EigenRows(o, s.aEigen);
  o.Blank(2);
  o.Add(L("주성분 선정: 고유값 " + threshold + " 이상인 주성분들이 선정될 수 있습니다.",
          "* Components with eigenvalues >= " + threshold + " can be selelcted"));
  o.Blank(2);
  const std::vector<std::string> labels = Labels(aFields);
  o.Add(L("[ 고유벡터 ]", "[ Eigenvectors ]"));
  o.Blank();
  MatrixBlock(o, labels, s.aVectors, m);
  o.Blank();
  o.Add(L("주성분(Z) = 고유벡터(B1) x 변수(X1) + ... + (Bn) x (Xn)",
          "Component(Z) = Eigenvector(B1) x Variable(X1) + ... + (Bn) x (Xn)"));
  o.Blank(2);
  o.Add(L("[ 척도화된 고유벡터 ]", "[ Scaled Eigenvectors ]"));
  o.Blank();
  MatrixBlock(o, labels, s.aScaled, m);
  o.Blank(2);
  o.Add(L("[ 주성분 점수 ]", "[ Principal Component Scores ]"));
  o.Blank();
  std::vector<std::string> rows;
  // Score rows are numbered from 1 in record order, matching the order of the complete records
  // read.
  for (std::size_t i = 0; i < s.aScores.size(); ++i) rows.push_back(PADLEFT(INUM(static_cast<long long>(i + 1)), 6) + "   ");
  std::string head(9, ' ');
  for (std::size_t j = 0; j < m; ++j) head += PADLEFT(INUM(static_cast<long long>(j + 1)), 10) + "  ";
  o.Add(head);
  o.Blank();
  for (std::size_t i = 0; i < s.aScores.size(); ++i) {
    std::string line = rows[i];
    for (std::size_t j = 0; j < m; ++j) line += PADLEFT(NUM(s.aScores[i][j], 4), 10) + "  ";
    o.Add(line);
  }
  return o;
}

bool PCOAPROC(const std::vector<std::string>& aFields, bool lCovariance) {
  xb::TWorkArea* area = ACTIVEAREA();
  // At least two fields are needed for any component structure.
  if (area == nullptr || aFields.size() < 2) return false;
  TAreaState keep(*area);
  std::vector<std::vector<double>> rows;
  if (!ALERTSTATUS(FactorRows(*area, aFields, rows))) return false;
  const auto s = PCACOMPUTE(rows, aFields.size(), lCovariance);
  if (!s) return false;
  if (s->lFailed) {
    ALERTNOTPROPER();
    return false;
  }
  SHOWLINES(PCAOUT(*s, aFields, lCovariance));
  // The scree chart plots each component's number against its eigenvalue.
  std::vector<double> nums, eig;
  for (std::size_t i = 0; i < s->aEigen.size(); ++i) {
    nums.push_back(static_cast<double>(i + 1));
    eig.push_back(s->aEigen[i][0]);
  }
  XLCHART("XL_SCREE", {CHARTNUMS(nums), CHARTNUMS(eig), CHARTTEXT(L("성분", "Component")), CHARTTEXT(L("고유값", "Eigenvalue")),
                       CHARTTEXT(L("주성분 분석", "Principal Component Analysis"))});
  return true;
}

// ---- factor analysis -------------------------------------------------------------------------------------------

namespace {

// The letters are indexed by method number minus one, in the same order as kMethodNames; both
// lookups clamp the method into 1..7.
const char* const kMethodLetters = "PMFUGAI";
const char* const kMethodNames[] = {"Principal Component Method", "Maximum Likelihood Method", "Principal Factor Method",
                                    "Unweighted Least Squares",   "Generalized Least Squares", "Alpha Factor Method",
                                    "Image Factor Method"};

// The Pearson correlations of the fields (999 where a field has no variance), taken about the means.
TMatrix Correlations(const std::vector<std::vector<double>>& aRows, std::size_t m) {
  // The correlation matrix serves twice: it is the extraction input, and its inverse gives the
  // score coefficients.
  const TCorrMatrix c = CORRMATRIX(aRows, m);
  return c.r;
}

}  // namespace

std::optional<TFactorResult> FACTORCOMPUTE(const std::vector<std::vector<double>>& aRows, std::size_t m, int nMethod,
                                           int nRotation, int nFactors) {
  TFactorResult s;
  s.nMethod = nMethod;
  s.nRotation = nRotation;
  // A correlation PCA runs first to supply the eigenvalues and the default factor count.
  const auto pca = PCACOMPUTE(aRows, m, false);
  if (!pca) return std::nullopt;
  if (pca->lFailed) {
    s.status = TFactorStatus::EngineFailed;
    return s;
  }
  s.aEigen = pca->aEigen;
  int k = nFactors;
  // Without a requested count, k is the number of eigenvalues above 1. Eigenvalues 2.5, 1.2, 0.8
  // and 0.5 give k=2, and a request of 9 with m=4 is clamped to 4.
  if (k <= 0) {
    k = 0;
    for (const auto& e : s.aEigen) k += e[0] > 1 ? 1 : 0;
  }
  k = std::clamp(k, 1, static_cast<int>(m));
  s.k = k;
  const TMatrix r = Correlations(aRows, m);

  // Extraction by kvmulti.
  const char letter = kMethodLetters[std::clamp(nMethod, 1, 7) - 1];
  // The header carries m, k, n and the method letter; the rows of R follow, at six decimals.
  std::vector<std::string> lines{INUM(static_cast<long long>(m)) + " " + INUM(k) + " " +
                                 INUM(static_cast<long long>(aRows.size())) + " " + letter + " 0.000001 30"};
  for (const auto& row : r) {
    std::string line;
    for (double v : row) line += NUM(v, 6) + " ";
    lines.push_back(line);
  }
  const TExchange x = WRITEEXCHANGE(lines);
  if (x.cIn.empty()) return std::nullopt;
  // The companion's return value is not checked; success is judged only by finding the loadings
  // block.
  KVMULTI("factor", kv::sys::Cp949ToUtf8(x.cIn), kv::sys::Cp949ToUtf8(x.cOut));
  const auto loadings = ReadBlock(x.cOut, "Unrotated factor loadings", 2, m, static_cast<std::size_t>(k));
  if (!loadings) {
    kv::common::KV_ERASE(x.cIn);
    kv::common::KV_ERASE(x.cOut);
    s.status = TFactorStatus::CompanionFailed;
    return s;
  }
  s.aLoadings = *loadings;
  // The goodness-of-fit test is read only for the maximum likelihood and generalized least squares
  // methods, and all three tokens must be present.
  if (letter == 'M' || letter == 'G') {
    const auto df = ThirdToken(x.cOut, "df"), chi = ThirdToken(x.cOut, "chi_squared"), p = ThirdToken(x.cOut, "p_value");
    if (df && chi && p) s.fit = TFactorFit{*df, *chi, *p};
  }

  // Orthogonal rotation by the engine library.
  if (nRotation == 2 || nRotation == 3) {
    std::vector<std::string> rot{INUM(static_cast<long long>(m)) + " " + INUM(k) + " " + (nRotation == 2 ? "1.0" : "0.0") +
                                 " S 0.00001 20"};
    for (const auto& row : s.aLoadings) {
      std::string line;
      for (double v : row) line += EXCHANGEDIGITS(v);
      rot.push_back(line);
    }
    const TExchange y = WRITEEXCHANGE(rot);
    if (y.cIn.empty()) return std::nullopt;
    const auto rc = FACTOROT(kv::sys::Cp949ToUtf8(y.cIn), kv::sys::Cp949ToUtf8(y.cOut));
    // A missing or nonzero return code counts as an engine failure.
    if (!rc || *rc != 0) {
      s.status = TFactorStatus::EngineFailed;
      return s;
    }
    kv::common::KV_ERASE(y.cIn);
    const auto rotated = ReadBlock(y.cOut, "Rotated factor loadings", 2, m, static_cast<std::size_t>(k));
    kv::common::KV_ERASE(y.cOut);
    if (!rotated) {
      s.status = TFactorStatus::EngineFailed;
      return s;
    }
    s.aRotated = *rotated;
  }

  // Factor-score coefficients: the inverse correlation matrix times the loadings in use.
  const TMatrix& use = s.aRotated.empty() ? s.aLoadings : s.aRotated;
  const TMatrix inv = MATI(r);
  s.aScore.assign(m, TVector(static_cast<std::size_t>(k), 0));
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < static_cast<std::size_t>(k); ++j) {
      for (std::size_t l = 0; l < m; ++l) s.aScore[i][j] += inv[i][l] * use[l][j];
    }
  }
  // Only the first coefficient is tested; an inverse of a near-singular R shows there as
  // non-finite or as a magnitude of 1e8 or more.
  s.lScores = !s.aScore.empty() && std::isfinite(s.aScore[0][0]) && std::fabs(s.aScore[0][0]) < 1e8;
  return s;
}

TLines FACTOROUT(const TFactorResult& s, const std::vector<std::string>& aFields) {
  const std::size_t k = static_cast<std::size_t>(s.k);
  const std::vector<std::string> labels = Labels(aFields);
  TLines o;
  o.Add(CenterTitle(L("요 인 분 석", "Factor Analysis")));
  o.Blank(2);
  o.Add(L("요인 추출방법: ", "Factor Extraction : ") + kMethodNames[std::clamp(s.nMethod, 1, 7) - 1]);
  o.Blank(2);
  o.Add(L("[ 고유값 ]", "[ Eigenvalues ]"));
  o.Blank();
  o.Add(L("  요  인       고 유 값        %  분 산        누 적 율 ", " Factors     Eigenvalues     % Variation    Cummulative %"));
  o.Blank();
  EigenRows(o, s.aEigen);
  o.Blank(2);
  o.Add(L("요인수 선정: 고유값이 1 보다 큰 요인들이 선정될 수 있습니다.", "* Components with eigenvalues > 1 can be selelcted"));
  if (s.fit) {
    o.Blank();
    o.Add(L("[ 적합도 검정 ]", "[ Goodness-of-Fit Test ]"));
    o.Add(MSG(23) + " Chi-square = " + PADTO(NUM(s.fit->chi, 4), 28) + MSG(24) + " df = " +
          INUM(static_cast<long long>(s.fit->df)));
    o.Blank();
    o.Add(MSG(21) + " P = " + NUM(s.fit->p, 4));
    o.Blank();
    o.Add(MSG(22) + " " +
          L(INUM(s.k) + " 개의 요인들로써 변수들간의 상관관계를 충분히 설명할 수 " + (s.fit->p < 0.05 ? "없습니다." : "있습니다."),
            INUM(s.k) + " factors " + (s.fit->p < 0.05 ? "cannot" : "can") + " explain correlations between variables."));
  }
  o.Blank(2);
  o.Add(L("[ 요인적재량 ]", "[ Unrotated Factor Loadings ]"));
  o.Blank();
  MatrixBlock(o, labels, s.aLoadings, k);
  o.Blank();
  o.Add(L("해  석: 요인적재량의 부호와 크기에 주목하여 인자의 의미를 부여합니다.",
          "Interpretation: Factors can be interpretated according to the sign and size of loadings."));
  o.Blank(2);
  o.Add(L("[ 공통성 ]", "[ Communalities ]"));
  o.Blank();
  // The communality is each variable's sum of squared unrotated loadings; loadings 0.8 and 0.3
  // give 0.73.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    double h = 0;
    for (double v : s.aLoadings[i]) h += v * v;
    o.Add(labels[i] + "    " + PADLEFT(NUM(h, 4), 10));
  }
  o.Blank();
  o.Add(L("해  석: 추출된 요인들이 각각의 변수를 어느 정도 설명하는지를 나타냅니다.", "* Communality is also referred to as common variance."));
  o.Blank(2);
  // The rotated block appears only when a rotation ran and was read back.
  if (!s.aRotated.empty()) {
    o.Add(L("요인 회전방법: ", "Factor Rotation : ") + (s.nRotation == 2 ? "Varimax" : "Quartimax"));
    o.Blank();
    o.Add(L("[ 회전된 요인적재량 ]", "[ Rotated Factor Loadings ]"));
    o.Blank();
    MatrixBlock(o, labels, s.aRotated, k);
    o.Blank(2);
  }
  o.Add(L("[ 요인점수 계수 ]", "[ Factor Score Coefficients ]"));
  o.Blank();
  // When the coefficients fail the magnitude check, an error and a caution are printed instead.
  if (s.lScores) {
    MatrixBlock(o, labels, s.aScore, k);
    o.Blank();
    o.Add(L("해  석: 요인점수 계수를 이용하여 요인점수를 구할 수 있습니다.", "You can compute factor scores using the factor score coefficients."));
  } else {
    o.Blank();
    o.Add(L("오  류: 상관행렬이 요인분석에 적합하지 않아 요인점수 계수를 구할 수 없습니다.",
            "Error: Correlation matrix is not appropriate for factor analysis."));
    o.Blank();
    o.Add(L("해  석: 요인분석 결과를 신뢰할 수 없습니다.", "Caution: Factor loadings are not accurate."));
  }
  return o;
}

bool FACTORPROC(const std::vector<std::string>& aFields, int nMethod, int nRotation, int nFactors) {
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFields.size() < 2) return false;
  TAreaState keep(*area);
  std::vector<std::vector<double>> rows;
  if (!ALERTSTATUS(FactorRows(*area, aFields, rows))) return false;
  const auto s = FACTORCOMPUTE(rows, aFields.size(), nMethod, nRotation, nFactors);
  if (!s) return false;
  // The two failure kinds get different alerts: engine or rotation trouble, or a companion run
  // that left no loadings.
  if (s->status == TFactorStatus::EngineFailed) {
    ALERTNOTPROPER();
    return false;
  }
  if (s->status == TFactorStatus::CompanionFailed) {
    MSGALERT(L("표본이 적절하지 못합니다.", "Covariance matrix is not appropriate."), MSG(57));
    return false;
  }
  SHOWLINES(FACTOROUT(*s, aFields));
  std::vector<double> nums, eig;
  for (std::size_t i = 0; i < s->aEigen.size(); ++i) {
    nums.push_back(static_cast<double>(i + 1));
    eig.push_back(s->aEigen[i][0]);
  }
  XLCHART("XL_SCREE", {CHARTNUMS(nums), CHARTNUMS(eig), CHARTTEXT(L("요인", "Factor")), CHARTTEXT(L("고유값", "Eigenvalue")),
                       CHARTTEXT(L("요인 분석", "Factor Analysis"))});
  return true;
}

// ---- menu entries ---------------------------------------------------------------------------------------------

void PCOA() {
  const xb::Value kind = KVXASK("PCA");
  // A dialog answer of 2 selects the covariance analysis; any other number selects correlations.
  if (AVAR.size() >= 2 && kind.IsNum()) PCOAPROC(AVAR, kind.Num() == 2);
}

void FACTOR() {
  const xb::Value a = KVXASK("Factor");
  // Items 0 to 2 are the method number, the rotation number and the factor count, the last of
  // which may be 0 or less to request the eigenvalue rule.
  if (AVAR.size() < 2 || !a.IsArray() || a.Items().size() < 3) return;
  const auto& it = a.Items();
  FACTORPROC(AVAR, static_cast<int>(it[0].Num()), static_cast<int>(it[1].Num()), static_cast<int>(it[2].Num()));
}

}  // namespace kv::stats::model
