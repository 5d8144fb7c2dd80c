// kvmulti: the command line, the four exchange-file layouts and the failure rules that korvex relies on.
// Most cases run the request in-process (MAIN, FACTOR, NORMAL); a few start the built program as korvex does,
// by absolute path with an argument vector.
#include "companion/kvmulti.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "platform/sys/process.h"
#include "tests/reference_file.h"
#include "tests/scratch_folder.h"

namespace kv::companion {
namespace {

// Splits on the CR LF pair only, so a bare LF stays inside a line; "a\r\n\r\n" gives {"a", ""}. A
// tail with no CR LF fails the test and is dropped rather than returned.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Stream extraction skips any run of blanks, tabs or line ends, so no empty tokens arise and an
// empty or all-blank line gives an empty vector.
std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> t;
  for (std::string w; in >> w;) t.push_back(w);
  return t;
}

// What korvex's report reader does: the lines from `skip` below the first line holding `mark` up to the first
// empty line, split into blank-separated tokens.
std::vector<std::vector<std::string>> ReadLikeKorvex(const std::string& text, const std::string& mark, int skip) {
  // Lines() already demands CR LF endings, so a report with bare LF line ends fails here too.
  const auto lines = Lines(text);
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Only the first line holding `mark` is used; the break after the inner loop stops the search
    // there.
    if (lines[i].find(mark) == std::string::npos) continue;
    // `skip` counts from the mark line itself: skip 0 makes the mark line the first row (so "df =
    // 4" yields tokens {"df", "=", "4"}), while skip 2 passes the heading and the blank line under
    // it.
    for (size_t j = i + static_cast<size_t>(skip); j < lines.size(); ++j) {
      // An empty line or one of spaces only ends the block; a line holding a tab would not, since
      // only ' ' is skipped.
      if (lines[j].find_first_not_of(' ') == std::string::npos) break;
      rows.push_back(Tokens(lines[j]));
    }
    break;
  }
  return rows;
}

// The fixture is read once into a function-level static and searched by name; a missing case
// throws, which gtest reports as a failure of the test that asked for it.
const test::ReferenceCase& AbilityMl() {
  static const auto cases =
      test::ReadReferenceFile(std::string(KV_SOURCE_DIR) + "/tests/platform/numeric/fixtures/factor_references.txt");
  for (const auto& c : cases)
    if (c.name == "ability_ml") return c;
  throw std::runtime_error("ability_ml missing");
}

// Builds a request in the same layout as kThreeVariables: "p k n method" and the same two trailing
// numbers, then p rows of p values.
std::string FactorInput(const test::ReferenceCase& ref, char method) {
  std::ostringstream in;
  const int p = static_cast<int>(ref.one("p"));
  in << p << ' ' << ref.one("k") << ' ' << ref.one("n") << ' ' << method << " 0.000001 30\r\n";
  // std::fixed below is sticky, so every matrix value after the first also gets six decimals and a
  // trailing blank.
  in.precision(6);
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < p; ++j) in << std::fixed << ref.at("matrix")[static_cast<size_t>(i * p + j)] << ' ';
    in << "\r\n";
  }
  return in.str();
}

// Three variables with eigenvalues 1.6, 1.0 and 0.4: two principal components with known loadings.
constexpr const char* kThreeVariables = "3 2 50 P 0.000001 30\r\n1 0.6 0 \r\n0.6 1 0 \r\n0 0 1 \r\n";

// Expected values worked out: the first eigenvector of the 0.6 block is (1, 1)/√2, so each loading
// is √1.6 / √2 = √0.8 = 0.894427; the third variable is uncorrelated and loads 1 on the second
// component. All p eigenvalues are listed, not only the k kept, with three decimals right-aligned
// in ten columns.
TEST(KvmultiFactor, PrincipalComponentLayout) {
  const auto out = FactorReport(kThreeVariables);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out,
            "\r\n"
            "     Unrotated factor loadings\r\n"
            "\r\n"
            "  0.894427  0.000000\r\n"
            "  0.894427  0.000000\r\n"
            "  0.000000  1.000000\r\n"
            "\r\n"
            "     Eigenvalues\r\n"
            "\r\n"
            "     1.600\r\n"
            "     1.000\r\n"
            "     0.400\r\n");
  // Without a fit block the report must not contain "df" anywhere, since that word is what marks
  // the fit block for ReadLikeKorvex.
  EXPECT_EQ(out->find("df"), std::string::npos);
}

TEST(KvmultiFactor, NegativeLoadingAndEigenvalueFormats) {
  // 2 variables with r = 0.5: the second component is (0.5, -0.5), its column summing to zero, so the larger
  // absolute loading (the first, on a tie) is made positive. Three variables at 0.75 have eigenvalue 2.5.
  const auto two = FactorReport("2 2 10 P 0.000001 30 1 0.5 0.5 1");
  // The request has no CR LF at all: blanks alone separate the header and the matrix. Loadings are
  // √(1.5/2) = 0.866025 and √(0.5/2) = 0.5.
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(Lines(*two)[3], "  0.866025  0.500000");
  // A negative value keeps the two leading blanks and adds its minus sign, so columns are not of
  // fixed width; readers must split on blanks.
  EXPECT_EQ(Lines(*two)[4], "  0.866025  -0.500000");
  const auto three = FactorReport("3 1 10 P 0.000001 30 1 .75 .75 .75 1 .75 .75 .75 1");
  ASSERT_TRUE(three.has_value());
  EXPECT_EQ(Lines(*three)[9], "     2.500");
}

TEST(KvmultiFactor, MaximumLikelihoodLayoutAndValues) {
  const auto& ref = AbilityMl();
  const auto out = FactorReport(FactorInput(ref, 'M'));
  ASSERT_TRUE(out.has_value());
  const auto lines = Lines(*out);
  const size_t p = 6;
  // With p = 6 the report has 36 lines. The indices below read as a 1-based line number minus one,
  // with n + 3p - 1 placing lines after the unique-variance block; for instance the df line is
  // lines[29].
  ASSERT_EQ(lines.size(), 18 + 3 * p);
  EXPECT_EQ(lines[7 + 2 * p - 1], "");
  EXPECT_EQ(lines[8 + 2 * p - 1], "     Unique Error Variances");
  EXPECT_EQ(lines[11 + 3 * p - 1], "");
  // df for 6 variables and 2 factors is ((p - k)² - (p + k)) / 2 = (16 - 8) / 2 = 4.
  EXPECT_EQ(lines[12 + 3 * p - 1], "df =            4");
  EXPECT_EQ(lines[13 + 3 * p - 1].rfind("chi_squared =       ", 0), 0u);
  EXPECT_EQ(lines[14 + 3 * p - 1].rfind("p_value =           ", 0), 0u);
  EXPECT_EQ(lines[16 + 3 * p - 1].rfind("reliability_coef = ", 0), 0u);
  EXPECT_EQ(lines[17 + 3 * p - 1].rfind("function_min =      ", 0), 0u);
  EXPECT_EQ(lines[18 + 3 * p - 1].rfind("n_iterations =      ", 0), 0u);
  // Counts the characters after the decimal point on the chi-squared, p-value, reliability and
  // minimum lines; the df and iteration lines hold whole numbers and are left out.
  for (size_t line : {13, 14, 16, 17}) {  // six decimals
    const std::string& text = lines[line + 3 * p - 1];
    EXPECT_EQ(text.size() - text.find('.') - 1, 6u) << text;
  }
  // What korvex reads: no line before the fit block holds "df"; the third tokens are the values.
  for (size_t i = 0; i < 12 + 3 * p - 1; ++i) EXPECT_EQ(lines[i].find("df"), std::string::npos) << lines[i];
  // Token 2 is the value because each fit line splits as name, "=", value.
  EXPECT_EQ(ReadLikeKorvex(*out, "df", 0)[0][2], "4");
  // R: factanal(covmat = R, factors = 2, n.obs = 112, rotation = "none") (fixtures/factor_references.txt)
  EXPECT_NEAR(std::stod(ReadLikeKorvex(*out, "chi_squared", 0)[0][2]), ref.one("chi"), 1e-5);
  EXPECT_NEAR(std::stod(ReadLikeKorvex(*out, "p_value", 0)[0][2]), ref.one("pvalue"), 1e-5);
  const auto loadings = ReadLikeKorvex(*out, "Unrotated factor loadings", 2);
  ASSERT_EQ(loadings.size(), p);
  for (size_t i = 0; i < p; ++i) {
    ASSERT_EQ(loadings[i].size(), 2u);
    for (size_t j = 0; j < 2; ++j) EXPECT_NEAR(std::stod(loadings[i][j]), ref.at("loadings")[i * 2 + j], 1e-5);
  }
  const auto unique = ReadLikeKorvex(*out, "Unique Error Variances", 2);
  ASSERT_EQ(unique.size(), p);
  for (size_t i = 0; i < p; ++i) EXPECT_NEAR(std::stod(unique[i][0]), ref.at("unique")[i], 5e-4);
}

TEST(KvmultiFactor, OnlyMaximumLikelihoodAndGlsHaveTheFitBlock) {
  const auto& ref = AbilityMl();
  // Each letter is run on the same ability matrix; for p = 6 the reports without a fit block have
  // 6 + 2p = 18 lines and those with one have 18 + 3p = 36.
  for (char method : std::string("PFUIAMG")) {
    SCOPED_TRACE(method);
    const auto out = FactorReport(FactorInput(ref, method));
    ASSERT_TRUE(out.has_value());
    const bool fit = method == 'M' || method == 'G';
    EXPECT_EQ(Lines(*out).size(), fit ? 18 + 3 * 6u : 6 + 2 * 6u);
  }
}

TEST(KvmultiFactor, SeparatorsDoNotMatter) {
  // Tabs, lone LFs, runs of blanks, an empty line and a method word beginning with P must all give
  // the same report as the compact CR LF request.
  const std::string spaced = "3\t2   50\r\nPrincipal\n0.000001 \t 30 1 0.6 0\n\n0.6 1 0 0 0 1";
  EXPECT_EQ(FactorReport(spaced), FactorReport(kThreeVariables));
}

TEST(KvmultiFactor, BadRequestsGiveNoResult) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty input", ""},
      {"header not numbers", "three 2 50 P 0.000001 30 1 0 0 0 1 0 0 0 1"},
      {"fewer values than announced", "3 2 50 P 0.000001 30 1 0.6 0 0.6 1 0 0 0"},
      {"malformed number", "3 2 50 P 0.000001 30 1 0.6 0 0.6 1 0 0 0 1.0.0"},
      {"unknown method letter", "3 2 50 X 0.000001 30 1 0.6 0 0.6 1 0 0 0 1"},
      {"lower-case method letter", "3 2 50 p 0.000001 30 1 0.6 0 0.6 1 0 0 0 1"},
      {"more factors than variables", "3 4 50 P 0.000001 30 1 0.6 0 0.6 1 0 0 0 1"},
      {"huge p", "99999 1 50 P 0.000001 30 1"},
      {"singular matrix for ML", "4 1 100 M 0.000001 30 1 0 0.2 0.707107 0 1 0.1 0.707107 "
                                 "0.2 0.1 1 0.212132 0.707107 0.707107 0.212132 1"},
      {"zero-variance field (999)", "3 1 50 P 0.000001 30 1 0.6 999 0.6 1 999 999 999 999"},
  };
  // Each bad request must give no report at all, as opposed to a report with a failure message in
  // it.
  for (const auto& [what, input] : cases) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(FactorReport(input).has_value());
  }
}

TEST(KvmultiNormal, ShapiroWilkAndLillieforsLayout) {
  // Fifty values 1, 4, 9, ... (squares): clearly skewed.
  std::string input = "50 S\r\n";
  // The values are 1, 4, 9, …, 2500, one per CR LF line, each followed by a blank.
  for (int i = 1; i <= 50; ++i) input += std::to_string(i * i) + " \r\n";
  const auto sw = NormalReport(input);
  ASSERT_TRUE(sw.has_value());
  auto lines = Lines(*sw);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Normality Test");
  EXPECT_EQ(lines[3], "");
  // R: x <- (1:50)^2; shapiro.test(x) -> W = 0.8981247997, p-value = 0.0004168851519
  EXPECT_EQ(lines[4], "p-value =      0.0004 ");
  // Both value lines hold a label, blank padding, the value to four decimals and a trailing blank.
  EXPECT_EQ(lines[5], "Shapiro-Wilk =      0.8981 ");

  // Index 3 is the test letter in "50 S\r\n" ('5', '0', ' ', 'S'), so the same data is rerun with
  // L.
  input[3] = 'L';
  const auto lf = NormalReport(input);
  ASSERT_TRUE(lf.has_value());
  lines = Lines(*lf);
  ASSERT_EQ(lines.size(), 6u);
  // R: nortest::lillie.test((1:50)^2) -> D = 0.131741229, p-value = 0.0299828784 (inside 0.01..0.1)
  EXPECT_EQ(lines[4], "p-value =      0.0300 ");
  EXPECT_EQ(lines[5], "Max_difference =      0.1317 ");
  // The trailing blank makes no extra token, so token 2 is the bare value.
  EXPECT_EQ(ReadLikeKorvex(*lf, "Max_difference", 0)[0][2], "0.1317");
}

TEST(KvmultiNormal, UnknownTestWritesTheHeadingOnly) {
  // An unknown test letter still gives a report, only the four heading lines, unlike the malformed
  // requests below that give none.
  EXPECT_EQ(NormalReport("5 Kolmogorov 1 2 3 4 5"), std::optional<std::string>("\r\n\r\nNormality Test\r\n\r\n"));
}

TEST(KvmultiNormal, BadRequestsGiveNoResult) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"n not a number", "five S 1 2 3 4 5"},
      {"fewer values than announced", "6 S 1 2 3 4 5"},
      {"malformed value", "5 S 1 2 3 4 5x"},
      {"two values for Shapiro-Wilk", "2 S 1 2"},
      {"four values for Lilliefors", "4 L 1 2 3 4"},
      {"all values equal", "5 S 7 7 7 7 7"},
      {"zero sample size", "0 S"},
      {"negative sample size", "-3 S 1 2 3"},
  };
  for (const auto& [what, input] : cases) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(NormalReport(input).has_value());
  }
  // 5001 values cycling through 0..96 are neither too few nor all equal, so only the count can
  // cause the rejection.
  std::string big = "5001 S";
  for (int i = 0; i < 5001; ++i) big += " " + std::to_string(i % 97);
  EXPECT_FALSE(NormalReport(big).has_value());
}

// ---- The command line and the files, in-process. ----

struct Recorder {
  // Each entry is (text, title), in the order MAIN sends them.
  std::vector<std::pair<std::string, std::string>> messages;
  MessageSink Sink() {
    // The sink captures `this`, so the Recorder must outlive every call through it; RunMain uses
    // it only during the call.
    return [this](const std::string& text, const std::string& title) { messages.emplace_back(text, title); };
  }
};

int RunMain(std::vector<const char*> argv, Recorder& recorder) {
  // argv.data() points into the by-value vector, which lives for the whole call to MAIN.
  return MAIN(static_cast<int>(argv.size()), argv.data(), recorder.Sink());
}

TEST(KvmultiMain, MissingModeShowsTheMessageAndTouchesNothing) {
  test::ScratchFolder dir;
  // Both no mode and a mode of blanks only must show the one message and still exit 0.
  for (std::vector<const char*> argv : {std::vector<const char*>{"kvmulti"}, {"kvmulti", "   "}}) {
    Recorder r;
    EXPECT_EQ(RunMain(argv, r), 0);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].first, "Korvex for Windows Version 4 is required.");
    EXPECT_EQ(r.messages[0].second, "Multivariate Statistics");
  }
  // Count() of zero proves that not even a result file was created.
  EXPECT_EQ(dir.Count(), 0u);
}

TEST(KvmultiMain, ModeWordsAreExact) {
  test::ScratchFolder dir;
  dir.Write("in.DAT", kThreeVariables);
  const std::string in = dir / "in.DAT", out = dir / "out.OUT";
  // Only the exact lower-case words "factor" and "normal" are modes; capitals, a plural or a
  // trailing blank do nothing and show no message.
  for (const char* mode : {"Factor", "FACTOR", "factors", "normal ", "Normal"}) {
    SCOPED_TRACE(mode);
    Recorder r;
    EXPECT_EQ(RunMain({"kvmulti", mode, in.c_str(), out.c_str()}, r), 0);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_FALSE(dir.Exists("out.OUT"));
  }
  // A mode without its file names has nothing to read: nothing happens.
  Recorder none;
  EXPECT_EQ(RunMain({"kvmulti", "factor"}, none), 0);
  EXPECT_EQ(RunMain({"kvmulti", "normal", in.c_str()}, none), 0);
  EXPECT_TRUE(none.messages.empty());
  // The single entry left is in.DAT: neither short call wrote anything.
  EXPECT_EQ(dir.Count(), 1u);

  Recorder r;
  // Words after the two file names are ignored; the result file equals the in-process report byte
  // for byte.
  EXPECT_EQ(RunMain({"kvmulti", "factor", in.c_str(), out.c_str(), "extra", "words"}, r), 0);
  EXPECT_EQ(dir.Read("out.OUT"), *FactorReport(kThreeVariables));
}

TEST(KvmultiMain, FileFailureRules) {
  test::ScratchFolder dir;
  // Unreadable input: no result file at all.
  FACTOR(dir / "missing.DAT", dir / "out1.OUT");
  EXPECT_FALSE(dir.Exists("out1.OUT"));
  NORMAL(dir / "missing.DAT", dir / "out2.OUT");
  EXPECT_FALSE(dir.Exists("out2.OUT"));
  // Malformed input: the result file exists and is empty, also when it held an older result.
  dir.Write("bad.DAT", "3 2 50 P 0.000001 30 1 0.6");
  dir.Write("out3.OUT", "old result");
  // The existing "old result" must be truncated, not kept or appended to.
  FACTOR(dir / "bad.DAT", dir / "out3.OUT");
  EXPECT_TRUE(dir.Exists("out3.OUT"));
  EXPECT_EQ(dir.Read("out3.OUT"), "");
  // A result file that cannot be created: the program ends quietly.
  dir.Write("in.DAT", kThreeVariables);
  // Only the absence of the folder is checked: the result must not create missing folders on its
  // way.
  FACTOR(dir / "in.DAT", dir / "no/such/folder/out.OUT");
  EXPECT_FALSE(dir.Exists("no"));
  // A symbolic link planted at the result's name is not followed.
  std::filesystem::create_symlink(dir / "victim.txt", dir / "link.OUT");
  dir.Write("victim.txt", "keep me");
  FACTOR(dir / "in.DAT", dir / "link.OUT");
  EXPECT_EQ(dir.Read("victim.txt"), "keep me");
}

// ---- The built program, started as korvex starts it. ----

TEST(KvmultiProgram, RunsByAbsolutePathAndAlwaysExitsZero) {
  test::ScratchFolder dir;
  const std::string program = std::string(KV_BIN_DIR) + "/kvmulti";
  // Same fifty squares as the Shapiro-Wilk layout test, so a full six-line report is expected.
  dir.Write("in.DAT", "50 S\r\n" + [] {
    std::string v;
    for (int i = 1; i <= 50; ++i) v += std::to_string(i * i) + " \r\n";
    return v;
  }());
  // A folder name with a blank, which the original's unquoted command line would have split.
  std::filesystem::create_directory(dir / "with blank");
  // The path holds a blank and goes to the program as one argument-vector element.
  const std::string out = dir / "with blank/_TMP_01.OUT";

  sys::ProcessOptions options;
  options.timeLimit = std::chrono::seconds(20);
  auto r = sys::RunProcess(program, {"normal", dir / "in.DAT", out}, options);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exitCode, 0);
  // Six lines means the normal report was written whole into the folder with the blank.
  EXPECT_EQ(Lines(dir.Read("with blank/_TMP_01.OUT")).size(), 6u);

  options.stderrFile = dir / "stderr.txt";
  // With no arguments the message goes to standard error as "title: text" and the exit code is
  // still 0.
  r = sys::RunProcess(program, {}, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(dir.Read("stderr.txt"), "Multivariate Statistics: Korvex for Windows Version 4 is required.\n");

  // A missing input file also ends with exit code 0 and no result file.
  r = sys::RunProcess(program, {"factor", dir / "missing.DAT", dir / "x.OUT"}, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(dir.Exists("x.OUT"));
}

}  // namespace
}  // namespace kv::companion
