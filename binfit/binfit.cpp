// binfit: control and data parsing, the fit, the report and Predict.DAT.
#include "binfit/binfit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kv::binfit {
namespace {

// Report lines end in CR LF whatever line ending the input used.
constexpr const char* kCrLf = "\r\n";
constexpr size_t kMaxNameLength = 40;  // keeps every row well inside korvex's 240-character lines

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    // getline splits at LF only, so a CR left by CR LF input is dropped here. A final line without
    // a newline is still kept, and a trailing newline adds no empty line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> t;
  std::istringstream in(line);
  for (std::string w; in >> w;) t.push_back(w);
  return t;
}

// True for an empty string too, so empty lines and lines of only blanks or tabs are skipped alike
// by both parsers.
bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

std::optional<double> Number(const std::string& token) {
  std::string_view t = token;
  // from_chars does not accept a leading '+', so one is removed first; "+2.5" parses as 2.5.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole token must be consumed, so "1.5x" is rejected rather than read as 1.5. "inf" and
  // "nan", which from_chars parses, fail the isfinite test.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A name as it may appear in the report: korvex loads the report as delimited text, where a comma or a
// quote would cut the line, and splits rows at blanks.
std::string ReportName(const std::string& name) {
  // Cut to 40 characters first, then each comma, quote, apostrophe, blank or control character
  // becomes '_'. For example "Age group" turns into "Age_group", one token. An empty name becomes
  // "_" so its report row still has a name column.
  std::string out = name.substr(0, kMaxNameLength);
  for (char& c : out)
    if (c == ',' || c == '"' || c == '\'' || static_cast<unsigned char>(c) <= ' ') c = '_';
  return out.empty() ? "_" : out;
}

std::string Printf(const char* format, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// Plain decimals, or mantissa E exponent for the very small and the very large, never a lower-case "e".
std::string Coefficient(double v) {
  const double a = std::abs(v);
  // Zero is special-cased because it is below 1e-4 and would otherwise print as "0.000000E+00".
  if (a == 0) return "0.000000";
  // For example 0.00005 gives "5.000000E-05" and 123.4 gives "123.400000"; 1e9 and above go to the
  // exponent form.
  if (a >= 1e-4 && a < 1e9) return Printf("%.6f", v);
  return Printf("%.6E", v);
}

std::string PadRight(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string PadLeft(const std::string& s, size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// erfc(|z|/sqrt 2) equals twice the upper normal tail, so z = 1.96 gives about 0.05.
double TwoSidedNormalP(double z) { return std::erfc(std::abs(z) / std::sqrt(2.0)); }

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces a file's contents; a symbolic link at its name is not followed.
bool WriteFile(const std::string& path, const std::string& bytes) {
  // not in place: the answer file korvex names for this run alone
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Also fails when a symbolic link stands at the name, because of O_NOFOLLOW.
  if (fd < 0) return false;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // A short write is continued from where it stopped; an error or zero-byte write ends the loop,
    // and the size check below then reports failure.
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ::close(fd);
  return written == bytes.size();
}

}  // namespace

std::optional<Control> ParseControl(const std::string& text, std::string& error) {
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.size() < 5) {
    error = "the control file has " + std::to_string(lines.size()) + " lines, at least 5 are needed";
    return std::nullopt;
  }
  Control c;
  c.dataPath = lines[0];
  while (!c.dataPath.empty() && (c.dataPath.back() == ' ' || c.dataPath.back() == '\t')) c.dataPath.pop_back();
  if (c.dataPath.empty()) {
    error = "the control file names no data file";
    return std::nullopt;
  }
  bool outcomeSeen = false;
  // Index 4 is the fifth line. The path, its repeat, the empty line and the column heading before
  // it are not checked.
  for (size_t i = 4; i < lines.size(); ++i) {
    if (IsBlank(lines[i])) continue;
    const std::vector<std::string> t = Tokens(lines[i]);
    // The outcome line must be the last non-blank line; anything after it is an error.
    if (outcomeSeen) {
      error = "line " + std::to_string(i + 1) + " follows the outcome line";
      return std::nullopt;
    }
    // A number is taken only from a line of exactly three tokens, so a short or long line fails
    // the check below.
    const auto number = t.size() == 3 ? Number(t[0]) : std::nullopt;
    if (!number || t[2].size() != 1 || (t[2][0] != 'n' && t[2][0] != 'd')) {
      error = "line " + std::to_string(i + 1) + " is not 'column name n|d'";
      return std::nullopt;
    }
    Column col{static_cast<int>(*number), t[1], t[2][0]};
    const int expected = static_cast<int>(c.covariates.size()) + 1;
    // The parsed double is compared, not its int cast, so "1.5" is rejected. With two covariates,
    // the lines must be numbered 1, 2 and then 3 for the outcome, since only covariates advance
    // the count.
    if (*number != expected) {
      error = "line " + std::to_string(i + 1) + " has column number " + t[0] + ", expected " +
              std::to_string(expected);
      return std::nullopt;
    }
    if (col.type == 'd') {
      c.outcome = col;
      outcomeSeen = true;
    } else {
      c.covariates.push_back(col);
    }
  }
  if (!outcomeSeen || c.covariates.empty()) {
    error = outcomeSeen ? "the control file names no covariate" : "the control file names no outcome (type d)";
    return std::nullopt;
  }
  return c;
}

std::optional<Data> ParseData(const std::string& text, size_t covariates, std::string& error) {
  std::vector<std::vector<double>> rows;
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (IsBlank(lines[i])) continue;
    const std::vector<std::string> t = Tokens(lines[i]);
    // Each record holds the covariates plus one outcome. Error line numbers count blank lines too,
    // so they match the file.
    if (t.size() != covariates + 1) {
      error = "data line " + std::to_string(i + 1) + " holds " + std::to_string(t.size()) + " values, expected " +
              std::to_string(covariates + 1);
      return std::nullopt;
    }
    std::vector<double> row;
    for (const auto& token : t) {
      const auto v = Number(token);
      if (!v) {
        error = "data line " + std::to_string(i + 1) + ": '" + token + "' is not a number";
        return std::nullopt;
      }
      row.push_back(*v);
    }
    // The outcome is the last value and must be exactly 0 or 1; "1.0" passes, "2" does not.
    if (row.back() != 0.0 && row.back() != 1.0) {
      error = "data line " + std::to_string(i + 1) + ": outcome " + t.back() + " is neither 0 nor 1";
      return std::nullopt;
    }
    rows.push_back(std::move(row));
  }
  if (rows.empty()) {
    error = "the data file holds no record";
    return std::nullopt;
  }
  Data d;
  // Rows become the n x p matrix x, with each row's last value in y. n is at least 1, since empty
  // data was rejected above.
  const Eigen::Index n = static_cast<Eigen::Index>(rows.size()), p = static_cast<Eigen::Index>(covariates);
  d.x.resize(n, p);
  d.y.resize(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    for (Eigen::Index j = 0; j < p; ++j) d.x(i, j) = rows[static_cast<size_t>(i)][static_cast<size_t>(j)];
    d.y(i) = rows[static_cast<size_t>(i)].back();
  }
  return d;
}

std::string Report(const Control& control, const Data& data, const numeric::LogisticFit& fit) {
  const Eigen::Index n = data.y.size();
  const size_t p = control.covariates.size();
  // y holds only 0 and 1, so its rounded sum is the count of outcome-1 records.
  const long ones = std::lround(data.y.sum());
  long misclassified = 0;
  for (Eigen::Index i = 0; i < n; ++i)
    if ((fit.fitted(i) >= 0.5 ? 1.0 : 0.0) != data.y(i)) ++misclassified;
  const std::string outcome = ReportName(control.outcome.name);

  std::string out;
  auto line = [&out](const std::string& text) {
    out += text;
    out += kCrLf;
  };
  line("BINFIT  Binary Logistic Regression by Newton-Raphson");
  line("");
  line("Number of records:             " + std::to_string(n));
  line("Outcome variable:              " + outcome + "  (0: " + std::to_string(n - ones) + " records  1: " +
       std::to_string(ones) + " records)");
  line("Probability modelled:          " + outcome + " = 0");
  line("Covariates:                    " + std::to_string(p));
  line("Iterations:                    " + std::to_string(fit.iterations));
  line("");
  line("-2 Log Likelihood: " + Printf("%.6f", fit.minus2LogLikelihood));
  line("Constant-only model -2LL:      " + Printf("%.6f", fit.nullMinus2LogLikelihood));
  // Only one warning is written: singular before separation, separation before non-convergence.
  if (fit.singular) {
    line("WARNING: Singular covariance matrix - the covariates are collinear and the estimates are not unique");
  } else if (fit.separation) {
    line("WARNING: Singular covariance matrix - the covariates separate the outcome groups and the estimates do "
         "not exist");
  } else if (!fit.converged) {
    line("WARNING: No convergence in " + std::to_string(fit.iterations) + " iterations - the estimates are unreliable");
  }
  line("");
  line("  No. Variable                  Coefficient        Std. Error      Z-Value   P-Value");
  for (size_t j = 0; j <= p; ++j) {
    const Eigen::Index k = static_cast<Eigen::Index>(j);
    // The coefficient is negated so the row reads as a model of P(outcome = 0).
    const double b = -fit.coefficients(k);  // the model of P(outcome = 0)
    const double se = fit.standardErrors(k);
    // A zero standard error gives z = 0 and a P-value of 1 instead of a division by zero.
    const double z = se > 0 ? b / se : 0.0;
    const std::string name = j == 0 ? "Constant" : ReportName(control.covariates[j - 1].name);
    // Widths 5, 20, 17, 17, 12 and 9 plus separators give 85 characters. A 40-character name
    // overflows its 20-wide column, giving at most 105, inside the 240 limit.
    line(PadLeft(std::to_string(j), 5) + " " + PadRight(name, 20) + " " + PadLeft(Coefficient(b), 17) + " " +
         PadLeft(Coefficient(se), 17) + " " + PadLeft(Printf("%.3f", z), 12) + " " +
         PadLeft(Printf("%.4f", se > 0 ? TwoSidedNormalP(z) : 1.0), 9));
  }
  line("");
  line("Misclassification error rate: " + Printf("%.6f", static_cast<double>(misclassified) / static_cast<double>(n)));
  return out;
}

std::string Predictions(const Data& data, const numeric::LogisticFit& fit) {
  std::string out = "  No.  Observed  Probability(1)  Classified\r\n";
  char buffer[96];
  for (Eigen::Index i = 0; i < data.y.size(); ++i) {
    // The probability column shows fitted(i), and Classified uses the same 0.5 cut as the
    // misclassification count.
    std::snprintf(buffer, sizeof buffer, "%5ld  %8.0f  %14.6f  %10d\r\n", static_cast<long>(i + 1), data.y(i),
                  fit.fitted(i), fit.fitted(i) >= 0.5 ? 1 : 0);
    out += buffer;
  }
  return out;
}

int Run(std::istream& controlStream, std::ostream& report, std::ostream& messages) {
  const std::string controlText(std::istreambuf_iterator<char>(controlStream), {});
  std::string error;
  const std::optional<Control> control = ParseControl(controlText, error);
  // Every failure returns before anything reaches `report`, so a failed run leaves the report
  // empty.
  if (!control) {
    messages << "binfit: " << error << '\n';
    return 1;
  }
  const std::optional<std::string> dataText = ReadFile(control->dataPath);
  if (!dataText) {
    messages << "binfit: cannot read the data file " << control->dataPath << '\n';
    return 1;
  }
  const std::optional<Data> data = ParseData(*dataText, control->covariates.size(), error);
  if (!data) {
    messages << "binfit: " << error << '\n';
    return 1;
  }
  const numeric::LogisticFit fit = numeric::FitLogistic(data->x, data->y);
  if (!fit.status.ok()) {
    messages << "binfit: " << fit.status.message << '\n';
    return 1;
  }
  // Non-finite values are refused even when the fit status is ok, so no report carries inf or nan.
  if (!fit.coefficients.allFinite() || !fit.standardErrors.allFinite() || !std::isfinite(fit.minus2LogLikelihood)) {
    messages << "binfit: the fit produced values that are not finite\n";
    return 1;
  }
  report << Report(*control, *data, fit);
  report.flush();
  // When the data path has no folder part, the parent is empty and Predict.DAT goes to the current
  // directory.
  const std::filesystem::path folder = std::filesystem::path(control->dataPath).parent_path();
  WriteFile((folder / "Predict.DAT").string(), Predictions(*data, fit));  // never read back: best effort
  // The exit code depends only on the report stream's state, not on whether Predict.DAT was
  // written.
  return report ? 0 : 1;
}

}  // namespace kv::binfit
