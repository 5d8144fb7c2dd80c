// kvmulti, the companion program: `kvmulti MODE INPUT OUTPUT` serves one factor-extraction or normality-test
// request of korvex through two exchange files and always exits with 0. korvex learns the outcome from the
// result file alone: a missing or empty file is a failure.
//
// Factor input (tokens separated by blanks, tabs or line ends):  p k n METHOD eps maxit r(1,1) ... r(p,p)
// Normal input:                                                  n TEST x(1) ... x(n)
// Only the first letter of METHOD (P F M U G I A) and TEST (S L) selects, upper case as korvex writes them.
// A METHOD letter outside the seven selects no method, so the request fails; a TEST letter other than S and L
// runs no test and the result holds the four heading lines alone. Sample sizes: Shapiro-Wilk 3..5000,
// Lilliefors 5 or more; outside them the request fails. The numerical conventions (factor order and signs,
// eigenvalue order, degrees of freedom <= 0) are those of platform/numeric/factor_extraction.h.
// The result layouts are written by FactorReport and NormalReport, lines ended by CR LF.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kv::companion {

// Where the one message of the program goes (the original showed a message box; a windowless program on
// Linux writes it to standard error). Tests install a recorder.
using MessageSink = std::function<void(const std::string& text, const std::string& title)>;

// The program entry: argv[1] the mode ("factor" or "normal", compared exactly), argv[2] the input file,
// argv[3] the result file; further arguments are ignored. A missing or blank mode sends "Korvex for Windows
// Version 4 is required." titled "Multivariate Statistics" to the sink. Returns the exit code, always 0.
int MAIN(int argc, const char* const* argv, const MessageSink& sink);

// One request each. An input that cannot be read leaves no result file; a result file that cannot be
// created ends quietly; a malformed input or a failed computation leaves the result file empty.
void FACTOR(const std::string& input, const std::string& output);
void NORMAL(const std::string& input, const std::string& output);

// The result text for the text of an input file, or nothing when the request fails.
std::optional<std::string> FactorReport(const std::string& inputText);
std::optional<std::string> NormalReport(const std::string& inputText);

}  // namespace kv::companion
