// kvmulti: reads one request, computes it with our numerical routines and writes the fixed result layout.
#include "companion/kvmulti.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include <Eigen/Dense>

#include "platform/numeric/factor_extraction.h"
#include "platform/numeric/lilliefors.h"
#include "platform/numeric/shapiro_wilk.h"

namespace kv::companion {
namespace {

// Every result line ends with this pair, whatever the platform's own line ending.
constexpr const char* kCrLf = "\r\n";

// Blank-, tab- and line-separated tokens of an input file, read strictly: a token that is not entirely the
// number asked for makes the request malformed.
class TokenReader {
 public:
  // The whole text is split once, up front; tokens are views into `text`, so that string must
  // outlive the reader, and runs of separators give no empty tokens.
  explicit TokenReader(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && IsSeparator(text[i])) ++i;
      const size_t start = i;
      while (i < text.size() && !IsSeparator(text[i])) ++i;
      if (i > start) tokens_.emplace_back(text.data() + start, i - start);
    }
  }

  // Tokens not yet consumed; callers compare this with an announced count before reading the
  // values.
  size_t Remaining() const { return tokens_.size() - next_; }

  std::optional<std::string_view> Word() {
    if (next_ >= tokens_.size()) return std::nullopt;
    return tokens_[next_++];
  }

  // The leading '+' is dropped because from_chars does not accept one; the token must parse to its
  // end, so "12x" or "1.5" fails, as does a value outside long long.
  std::optional<long long> Integer() {
    auto w = Word();
    if (!w) return std::nullopt;
    std::string_view t = *w;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    long long v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
  }

  std::optional<double> Real() {
    auto w = Word();
    if (!w) return std::nullopt;
    std::string_view t = *w;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // "inf" and "nan" parse under from_chars but are refused here, as is any value that from_chars
    // reports out of range.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
  }

 private:
  static bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
  std::vector<std::string_view> tokens_;
  size_t next_ = 0;
};

// printf into a std::string, of any length.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The first vsnprintf consumes args, so a copy is kept for the second pass, the one that writes.
  va_list again;
  va_copy(again, args);
  // Measures the length without writing anything; a negative result gives an empty string.
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // size()+1 lets vsnprintf put its terminating null into the std::string's own terminator slot.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// A value that prints as zero at the given decimals prints without a minus sign.
double NoNegativeZero(double v, int decimals) { return std::abs(v) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : v; }

void Line(std::string& out, const std::string& text = {}) {
  out += text;
  out += kCrLf;
}

// An empty path, a file that will not open and a read error all give nothing; binary mode keeps CR
// LF as bytes, which the tokenizer treats as separators.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// Serves one request: input read first (unreadable: no result file), then the result file is created or
// emptied (not following a symbolic link planted at its name), and the result, if any, written into it.
void Serve(const std::string& input, const std::string& output,
           std::optional<std::string> (*report)(const std::string&)) {
  const std::optional<std::string> text = ReadWholeFile(input);
  // Returns before the result file is touched, so an unreadable input or an empty output name
  // creates no file.
  if (!text || output.empty()) return;
  // not in place: the answer file korvex names for this run alone
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  // From here the file exists and is empty (O_TRUNC), so a request that report() refuses leaves an
  // empty file, which is the failure signal.
  if (fd < 0) return;
  const std::optional<std::string> result = report(*text);
  if (result) {
    size_t written = 0;
    while (written < result->size()) {
      const ssize_t n = ::write(fd, result->data() + written, result->size() - written);
      // An interrupted write is retried; a short write continues from where it stopped.
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes or any other error stops the loop with written short of the size.
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    // A result that did not fit (a full disk) must not look like a complete one: leave the file empty.
    // not in place: the answer file korvex names for this run alone (above), emptied
    if (written != result->size() && ::ftruncate(fd, 0) != 0) {
    }
  }
  ::close(fd);
}

}  // namespace

// Every header token is read before any is checked, so a missing token anywhere fails the whole
// request; the p*p matrix values follow in row order.
std::optional<std::string> FactorReport(const std::string& inputText) {
  TokenReader in(inputText);
  const auto p = in.Integer();
  const auto k = in.Integer();
  const auto n = in.Integer();
  const auto methodWord = in.Word();
  const auto eps = in.Real();
  const auto maxit = in.Integer();
  if (!p || !k || !n || !methodWord || !eps || !maxit) return std::nullopt;
  // p is capped at 46340 so that p*p stays within a 32-bit int (46340 x 46340 = 2147395600); k may
  // not exceed p.
  if (*p < 1 || *p > 46340 || *k < 1 || *k > *p || *n < 0 || *n > 1000000000 || *maxit < 1 || *maxit > 1000000)
    return std::nullopt;
  // Only the first character of the method word counts; front() always has a character because
  // tokens are never empty.
  const auto method = numeric::FactorMethodFromLetter(methodWord->front());
  if (!method) return std::nullopt;
  const long long cells = *p * *p;
  // Checked before the p x p matrix is allocated, so a short file fails without building it; extra
  // trailing tokens are ignored.
  if (in.Remaining() < static_cast<size_t>(cells)) return std::nullopt;  // fewer values than announced

  const int pi = static_cast<int>(*p);
  Eigen::MatrixXd r(pi, pi);
  for (int i = 0; i < pi; ++i) {
    for (int j = 0; j < pi; ++j) {
      const auto v = in.Real();
      if (!v) return std::nullopt;
      r(i, j) = *v;
    }
  }
  // The casts to int keep every value, since each was range-checked above (n at most 1000000000).
  numeric::FactorRequest request{*method, static_cast<int>(*k), static_cast<int>(*n), *eps, static_cast<int>(*maxit)};
  const numeric::FactorOutcome outcome = numeric::ExtractFactors(r, request);
  // A failed extraction gives nothing, so the result file stays empty.
  if (!outcome.status.ok()) return std::nullopt;
  const numeric::FactorExtraction& x = outcome.result;

  std::string out;
  Line(out);
  Line(out, "     Unrotated factor loadings");
  Line(out);
  for (int i = 0; i < pi; ++i) {
    std::string row;
    // One row per variable and one column per extracted factor, at six decimals; -0.0000001 prints
    // as 0.000000, not -0.000000.
    for (int j = 0; j < x.loadings.cols(); ++j) row += Format("  %.6f", NoNegativeZero(x.loadings(i, j), 6));
    Line(out, row);
  }
  Line(out);
  Line(out, "     Eigenvalues");
  Line(out);
  // All p eigenvalues are listed, not only the k extracted.
  for (int i = 0; i < pi; ++i) Line(out, Format("  %8.3f", NoNegativeZero(x.eigenvalues(i), 3)));
  // The unique variances and fit statistics appear only when the extraction returned a fit test.
  if (x.fit) {
    const numeric::FactorFitTest& f = *x.fit;
    Line(out);
    Line(out, "     Unique Error Variances");
    Line(out);
    for (int i = 0; i < pi; ++i) Line(out, Format("  %8.3f", NoNegativeZero(x.uniqueVariances(i), 3)));
    Line(out);
    Line(out);
    Line(out, Format("df =            %d", f.df));
    Line(out, Format("chi_squared =       %f", NoNegativeZero(f.chiSquared, 6)));
    Line(out, Format("p_value =           %f", NoNegativeZero(f.pValue, 6)));
    Line(out);
    Line(out, Format("reliability_coef = %f", NoNegativeZero(f.reliability, 6)));
    Line(out, Format("function_min =      %f", NoNegativeZero(f.functionMin, 6)));
    Line(out, Format("n_iterations =      %d", x.iterations));
  }
  return out;
}

std::optional<std::string> NormalReport(const std::string& inputText) {
  TokenReader in(inputText);
  const auto n = in.Integer();
  const auto testWord = in.Word();
  // n must be at least 1 and at least n tokens must follow TEST; a bad count or a short file fails
  // before any value is read.
  if (!n || !testWord || *n < 1 || in.Remaining() < static_cast<unsigned long long>(*n)) return std::nullopt;
  std::vector<double> x;
  x.reserve(static_cast<size_t>(*n));
  for (long long i = 0; i < *n; ++i) {
    const auto v = in.Real();
    if (!v) return std::nullopt;
    x.push_back(*v);
  }
  std::string out;
  Line(out);
  Line(out);
  Line(out, "Normality Test");
  Line(out);
  const char letter = testWord->front();
  // Returned as a success, so an unknown test letter gives the four heading lines rather than an
  // empty file.
  if (letter != 'S' && letter != 'L') return out;  // no test selected: the heading alone
  const numeric::NormalityResult result = letter == 'S' ? numeric::ShapiroWilk(x) : numeric::Lilliefors(x);
  // The sample-size limits arrive through the routine's status; a non-finite statistic or p-value
  // also counts as a failure.
  if (!result.status.ok() || !std::isfinite(result.statistic) || !std::isfinite(result.pValue)) return std::nullopt;
  Line(out, Format("p-value = %11.4f ", NoNegativeZero(result.pValue, 4)));
  // Lilliefors reports its statistic under the label of the maximum difference.
  Line(out, Format(letter == 'S' ? "Shapiro-Wilk = %11.4f " : "Max_difference = %11.4f ",
                   NoNegativeZero(result.statistic, 4)));
  return out;
}

void FACTOR(const std::string& input, const std::string& output) { Serve(input, output, &FactorReport); }

void NORMAL(const std::string& input, const std::string& output) { Serve(input, output, &NormalReport); }

int MAIN(int argc, const char* const* argv, const MessageSink& sink) {
  // A null argv entry counts as a missing argument.
  const std::string mode = argc > 1 && argv[1] ? argv[1] : "";
  // A mode made only of spaces counts as missing.
  if (mode.find_first_not_of(' ') == std::string::npos) {
    if (sink) sink("Korvex for Windows Version 4 is required.", "Multivariate Statistics");
    return 0;
  }
  const std::string input = argc > 2 && argv[2] ? argv[2] : "";
  const std::string output = argc > 3 && argv[3] ? argv[3] : "";
  // Any other non-blank mode does nothing and creates no result file.
  if (mode == "factor") {
    FACTOR(input, output);
  } else if (mode == "normal") {
    NORMAL(input, output);
  }
  return 0;
}

}  // namespace kv::companion
