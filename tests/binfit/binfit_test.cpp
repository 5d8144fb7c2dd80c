// binfit against R's glm(family = binomial), run as korvex runs it: by absolute path, the control file on
// standard input and the report on standard output, in a scratch folder holding the data file. Reference
// values and the R calls are in fixtures/binfit_references.txt (written by fixtures/make_binfit_references.R).
#include "binfit/binfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "tests/reference_file.h"
#include "tests/scratch_folder.h"
#include "platform/numeric/logistic_binfit.h"
#include "platform/sys/process.h"

namespace kv::binfit {
namespace {

// Every fixture path is built from this folder under the source tree, so the tests find their data
// wherever the binary is run.
const std::string kFixtures = std::string(KV_SOURCE_DIR) + "/tests/binfit/fixtures/";

// Reads the whole file in binary mode, so CRLF line ends reach the program unchanged; a file that
// cannot be opened yields an empty string.
std::string FixtureText(const std::string& name) {
  std::ifstream in(kFixtures + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The reference file is parsed once, on the first call, and kept in a function-local static; a
// name with no case throws, so a typo fails the test rather than comparing against nothing.
const test::ReferenceCase& Reference(const std::string& name) {
  static const auto cases = test::ReadReferenceFile(kFixtures + "binfit_references.txt");
  for (const auto& c : cases)
    if (c.name == name) return c;
  throw std::runtime_error("no reference " + name);
}

// The reference file is read again for the case's "names" line: each "case" line sets or clears
// inCase, so a names line counts only under its own case header. With no such line the result is
// empty, which makes p zero in the caller.
std::vector<std::string> Names(const test::ReferenceCase& ref) {
  std::ifstream in(kFixtures + "binfit_references.txt");
  std::string line;
  bool inCase = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, value;
    words >> key;
    if (key == "case") {
      words >> value;
      inCase = value == ref.name;
    } else if (inCase && key == "names") {
      std::vector<std::string> names;
      while (words >> value) names.push_back(value);
      return names;
    }
  }
  return {};
}

// The control file as korvex writes it.
std::string ControlFile(const std::string& dataPath, const std::vector<std::string>& names, const std::string& outcome) {
  // The data path twice, a blank line and a heading, then one line per covariate numbered from 1
  // with type n, and the outcome numbered last with type d. For names {"X1","X2"} and outcome "Y"
  // the last lines are "1 X1 n", "2 X2 n" and "3 Y d".
  std::string c = dataPath + "\r\n" + dataPath + "\r\n\r\ncolumn_no variable_name variable_type\r\n";
  for (size_t j = 0; j < names.size(); ++j) c += std::to_string(j + 1) + " " + names[j] + " n\r\n";
  c += std::to_string(names.size() + 1) + " " + outcome + " d\r\n";
  return c;
}

struct BinfitRun {
  sys::ProcessResult process;
  std::string report;
};

// The control text is written to _TMP_01.DSC and fed as standard input; the report and standard
// error go to separate files in the scratch folder, and the report is read back only after the
// process ends or hits the 30-second limit.
BinfitRun RunBinfit(const test::ScratchFolder& dir, const std::string& control) {
  dir.Write("_TMP_01.DSC", control);
  sys::ProcessOptions options;
  options.stdinFile = dir / "_TMP_01.DSC";
  options.stdoutFile = dir / "_TMP_01.OUT";
  options.stderrFile = dir / "stderr.txt";
  options.timeLimit = std::chrono::seconds(30);
  BinfitRun run;
  run.process = sys::RunProcess(std::string(KV_BIN_DIR) + "/binfit", {}, options);
  run.report = dir.Read("_TMP_01.OUT");
  return run;
}

// A trailing CR is dropped, so CRLF and LF reports split into the same lines.
std::vector<std::string> ReportLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// korvex's number reading of the report: "mantissa E exponent" (upper-case E only), else the plain value.
double E2N(const std::string& text) {
  // For example, "-1.5E-06" becomes -1.5 times 10 to the power -6; text with no upper-case E goes
  // to stod whole.
  const size_t e = text.find('E');
  if (e == std::string::npos) return std::stod(text);
  return std::stod(text.substr(0, e)) * std::pow(10.0, std::stod(text.substr(e + 1)));
}

// What korvex reads from the report.
struct KorvexView {
  // The flags record whether each keyword line was seen at all, so a missing line is told apart
  // from a zero value.
  bool hasLikelihood = false, hasTable = false, hasRate = false;
  double minus2LL = 0, misclassification = 0;
  std::string warning;
  std::vector<std::vector<std::string>> rows;  // p + 1 rows of tokens
};

// Only the first occurrence of each keyword counts. The table rows are the p + 1 lines after the
// "Z-Value" heading, each split into whitespace tokens; a report that ends early gives fewer rows,
// which the caller checks. rest is called only after find has matched its key.
KorvexView ReadLikeKorvex(const std::string& report, size_t p) {
  KorvexView v;
  const auto lines = ReportLines(report);
  auto rest = [](const std::string& line, const std::string& key) { return line.substr(line.find(key) + key.size()); };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (!v.hasLikelihood && l.find("-2 Log Likelihood:") != std::string::npos) {
      v.hasLikelihood = true;
      v.minus2LL = E2N(rest(l, "-2 Log Likelihood:"));
    }
    if (v.warning.empty() && l.find("WARNING:") != std::string::npos) v.warning = l;
    if (!v.hasTable && l.find("Z-Value") != std::string::npos) {
      v.hasTable = true;
      for (size_t j = 1; j <= p + 1 && i + j < lines.size(); ++j) {
        std::istringstream in(lines[i + j]);
        std::vector<std::string> t;
        for (std::string w; in >> w;) t.push_back(w);
        v.rows.push_back(t);
      }
    }
    if (!v.hasRate && l.find("Misclassification error rate:") != std::string::npos) {
      v.hasRate = true;
      v.misclassification = E2N(rest(l, "Misclassification error rate:"));
    }
  }
  return v;
}

// Each report line must be at most 240 characters and hold no comma or quote character.
void ExpectReadableByKorvex(const std::string& report) {
  for (const auto& line : ReportLines(report)) {
    EXPECT_LE(line.size(), 240u) << line;
    EXPECT_EQ(line.find_first_of(",\"'"), std::string::npos) << line;
  }
}

// Each parameter pairs a dataset name, which also names its .DAT fixture and reference case, with
// its outcome column.
class BinfitAgainstGlm : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(BinfitAgainstGlm, ReportMatchesGlm) {
  const auto [name, outcome] = GetParam();
  const auto& ref = Reference(name);
  const auto names = Names(ref);
  const size_t p = names.size();
  test::ScratchFolder dir;
  // The fixture is copied under the name the control file points to.
  dir.Write("_TMP_01.DAT", FixtureText(std::string(name) + ".DAT"));
  const BinfitRun run = RunBinfit(dir, ControlFile(dir / "_TMP_01.DAT", names, outcome));
  ASSERT_TRUE(run.process.started) << run.process.error;
  EXPECT_EQ(run.process.exitCode, 0) << dir.Read("stderr.txt");
  ExpectReadableByKorvex(run.report);

  const KorvexView v = ReadLikeKorvex(run.report, p);
  ASSERT_TRUE(v.hasLikelihood && v.hasTable && v.hasRate) << run.report;
  EXPECT_TRUE(v.warning.empty()) << v.warning;
  EXPECT_NEAR(v.minus2LL, ref.one("deviance"), 1e-6);
  EXPECT_NEAR(v.misclassification, ref.one("misclass"), 1e-6);
  // Checked with ASSERT so the per-row loop below never indexes past the rows read.
  ASSERT_EQ(v.rows.size(), p + 1);
  for (size_t j = 0; j <= p; ++j) {
    SCOPED_TRACE(j);
    ASSERT_GE(v.rows[j].size(), 6u);
    // From the third token on, no value may use a lower-case exponent.
    for (size_t t = 2; t < v.rows[j].size(); ++t) EXPECT_EQ(v.rows[j][t].find('e'), std::string::npos);
    EXPECT_EQ(v.rows[j][0], std::to_string(j));
    EXPECT_EQ(v.rows[j][1], j == 0 ? "Constant" : names[j - 1]);
    // korvex's coefficient is minus token 3.
    EXPECT_NEAR(-E2N(v.rows[j][2]), ref.at("coef")[j], 1e-6 * std::max(1.0, std::abs(ref.at("coef")[j])));
    EXPECT_NEAR(E2N(v.rows[j][3]), ref.at("se")[j], 1e-6 * std::max(1.0, ref.at("se")[j]));
    // P text: two-sided normal P of the Wald z, as summary(glm) prints it.
    const double z = ref.at("coef")[j] / ref.at("se")[j];
    // erfc(|z|/sqrt(2)) is the two-sided standard normal tail; for example z = 1.96 gives about
    // 0.05.
    EXPECT_NEAR(std::stod(v.rows[j][5]), std::erfc(std::abs(z) / std::sqrt(2.0)), 6e-5);
  }
  // Predict.DAT is left beside the data file (korvex's program folder), one line per record plus a heading.
  ASSERT_TRUE(dir.Exists("Predict.DAT"));
  // The prediction file must hold one line more than the data fixture.
  EXPECT_EQ(ReportLines(dir.Read("Predict.DAT")).size(), ReportLines(FixtureText(std::string(name) + ".DAT")).size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Datasets, BinfitAgainstGlm,
                         ::testing::Values(std::make_pair("mtcars", "AM"), std::make_pair("infert", "CASE")));

TEST(LogisticFit, MatchesGlmInProcess) {
  // R: glm(am ~ hp + wt, data = mtcars, family = binomial) (fixtures/binfit_references.txt)
  const auto& ref = Reference("mtcars");
  std::string error;
  const auto data = ParseData(FixtureText("mtcars.DAT"), 2, error);
  ASSERT_TRUE(data.has_value()) << error;
  // The fit is run in the test process on the same parsed data, so the numbers are checked without
  // going through the report text.
  const numeric::LogisticFit fit = numeric::FitLogistic(data->x, data->y);
  ASSERT_TRUE(fit.status.ok());
  EXPECT_TRUE(fit.converged);
  EXPECT_LT(fit.iterations, 15);
  for (int j = 0; j < 3; ++j) {
    // The j index covers the constant and the two slopes; the added 1e-9 keeps the bound from
    // shrinking to nothing when a reference coefficient is near zero.
    EXPECT_NEAR(fit.coefficients(j), ref.at("coef")[static_cast<size_t>(j)], 1e-7 * std::abs(ref.at("coef")[static_cast<size_t>(j)]) + 1e-9);
    EXPECT_NEAR(fit.standardErrors(j), ref.at("se")[static_cast<size_t>(j)], 1e-6 * ref.at("se")[static_cast<size_t>(j)]);
  }
  EXPECT_NEAR(fit.minus2LogLikelihood, ref.one("deviance"), 1e-8);
  EXPECT_NEAR(fit.nullMinus2LogLikelihood, ref.one("null"), 1e-8);
}

// Data whose fit korvex must not trust: a WARNING line, the other keyword lines still present, exit 0.
TEST(Binfit, UnreliableFitsCarryAWarning) {
  struct Case {
    const char* what;
    std::string data;  // x1 x2 y per line
    const char* expected;
  };
  std::string separated, quasi, collinear;
  // In separated, y is 1 exactly when x1 > 5, so x1 splits the outcomes perfectly; quasi starts
  // from the same rows. In collinear, x2 is always twice x1.
  for (int i = 1; i <= 10; ++i) {
    separated += std::to_string(i) + " " + std::to_string(i % 3) + " " + (i > 5 ? "1" : "0") + " \r\n";
    quasi += std::to_string(i) + " " + std::to_string(i % 3) + " " + (i > 5 ? "1" : "0") + " \r\n";
    collinear += std::to_string(i) + " " + std::to_string(2 * i) + " " + (i % 2 ? "1" : "0") + " \r\n";
  }
  // Two rows at x1 = 5 with opposite outcomes put a tie on the border between the groups.
  quasi += "5 1 1 \r\n5 2 0 \r\n";  // a tie at the border: quasi-complete separation
  const std::vector<Case> cases = {
      {"complete separation", separated, "separate"},
      {"quasi-complete separation", quasi, "separate"},
      {"collinear covariates", collinear, "collinear"},
  };
  // Each case runs in a fresh scratch folder. It must exit 0 and still print all three keyword
  // lines, with a first warning line that begins "WARNING:" and names the expected cause.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchFolder dir;
    dir.Write("_TMP_01.DAT", c.data);
    const BinfitRun run = RunBinfit(dir, ControlFile(dir / "_TMP_01.DAT", {"X1", "X2"}, "Y"));
    EXPECT_EQ(run.process.exitCode, 0);
    ExpectReadableByKorvex(run.report);
    const KorvexView v = ReadLikeKorvex(run.report, 2);
    EXPECT_TRUE(v.hasLikelihood && v.hasTable && v.hasRate);
    EXPECT_EQ(v.warning.rfind("WARNING:", 0), 0u) << run.report;
    EXPECT_NE(v.warning.find(c.expected), std::string::npos) << v.warning;
  }
}

// Nothing korvex could mistake for a result: no report at all, a message on standard error, exit code 1.
TEST(Binfit, UnusableInputWritesNoReport) {
  // Two columns per line, X then Y, with both outcome values present.
  const std::string good = "1 0 \r\n2 1 \r\n3 0 \r\n4 1 \r\n";
  struct Case {
    const char* what;
    std::string data;
    std::string control;  // empty: the usual one
  };
  // An empty control means the usual one built by ControlFile; each "@" in a given control is
  // replaced by the data path before the run.
  const std::vector<Case> cases = {
      {"control file too short", good, "only one line\r\n"},
      {"covariate numbers out of order", good, "@\r\n@\r\n\r\nhead\r\n2 X n\r\n3 Y d\r\n"},
      {"no outcome line", good, "@\r\n@\r\n\r\nhead\r\n1 X n\r\n"},
      {"missing data file", "", "/no/such/folder/_TMP_01.DAT\r\n\r\n\r\nhead\r\n1 X n\r\n2 Y d\r\n"},
      {"wrong number of values", "1 0 \r\n2 \r\n", ""},
      {"value not a number", "1 0 \r\n2,5 1 \r\n", ""},
      {"outcome not 0 or 1", "1 0 \r\n2 2 \r\n", ""},
      {"one outcome value only", "1 1 \r\n2 1 \r\n3 1 \r\n", ""},
      {"no records", "\r\n", ""},
      {"covariates that overflow the fit", "1e300 0 \r\n-1e300 1 \r\n1e299 1 \r\n2 0 \r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchFolder dir;
    // An empty data string means no data file at all, which is how the missing-file case works;
    // the "no records" case writes a file holding one blank line.
    if (!c.data.empty()) dir.Write("_TMP_01.DAT", c.data);
    std::string control = c.control.empty() ? ControlFile(dir / "_TMP_01.DAT", {"X"}, "Y") : c.control;
    for (size_t at; (at = control.find('@')) != std::string::npos;) control.replace(at, 1, dir / "_TMP_01.DAT");
    const BinfitRun run = RunBinfit(dir, control);
    ASSERT_TRUE(run.process.started);
    // Failure must be total: exit code 1, an empty report, a message prefixed "binfit: " on
    // standard error and no prediction file.
    EXPECT_EQ(run.process.exitCode, 1);
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(dir.Read("stderr.txt").rfind("binfit: ", 0), 0u) << dir.Read("stderr.txt");
    EXPECT_FALSE(dir.Exists("Predict.DAT"));
  }
}

TEST(Binfit, SmallCoefficientsUseAnUpperCaseExponent) {
  // A slope of about 1e-6 per unit on a covariate in the millions: its row carries "E" and korvex reads it.
  std::string data;
  // x grows by 100000 per record plus a scattered offset, and y is 1 more often as i grows. For
  // example, i = 1 gives x = 107919 and y = 0 (7 is not below 2); i = 30 gives x = 3237570 and y =
  // 1 (0 is below 7).
  for (int i = 1; i <= 40; ++i)
    data += std::to_string(i * 100000 + (i * 7919) % 300000) + " " + ((i * 37) % 10 < 2 + i / 6 ? "1" : "0") + " \r\n";
  test::ScratchFolder dir;
  dir.Write("_TMP_01.DAT", data);
  const BinfitRun run = RunBinfit(dir, ControlFile(dir / "_TMP_01.DAT", {"INCOME"}, "Y"));
  ASSERT_EQ(run.process.exitCode, 0) << dir.Read("stderr.txt");
  const KorvexView v = ReadLikeKorvex(run.report, 1);
  ASSERT_EQ(v.rows.size(), 2u);
  // Row 1 is the INCOME slope; its coefficient token must carry an upper-case E and no lower-case
  // e.
  EXPECT_NE(v.rows[1][2].find('E'), std::string::npos) << run.report;
  EXPECT_EQ(v.rows[1][2].find('e'), std::string::npos);
  std::string error;
  // Parsed with one covariate, so coefficients(1) is the slope; the report prints its negation,
  // hence the minus sign.
  const auto parsed = ParseData(data, 1, error);
  const auto fit = numeric::FitLogistic(parsed->x, parsed->y);
  EXPECT_NEAR(-E2N(v.rows[1][2]), fit.coefficients(1), 1e-6 * std::abs(fit.coefficients(1)));
}

}  // namespace
}  // namespace kv::binfit
