// binfit: fits a binary logistic regression for korvex's logistic procedures and writes the report whose
// keyword lines korvex reads back. Run as `binfit < control > report`; the data file named by the control
// file is read, and "Predict.DAT" is left beside it (korvex erases it unread).
//
// Control file (lines): the data file's full path; the same path again; an empty line;
// "column_no variable_name variable_type"; per covariate column j = 1..p "j NAME n"; last "p+1 OUTCOME d".
// Data file: one line per record, the p covariate values and the outcome code (0 or 1), blank-separated.
//
// Report (lines ended by CR LF, at most 240 characters, never a comma or a quote in the lines korvex reads):
//   "-2 Log Likelihood: " + -2 log L of the model;
//   "WARNING: ..." only when the fit is unreliable (collinear covariates, separated groups, no convergence);
//   a heading line holding "Z-Value", then immediately p + 1 rows "j NAME coefficient SE z P" for the
//     constant (j = 0) and the covariates in column order. The coefficients model P(outcome = 0): they are
//     those of P(outcome = 1) with the opposite sign, which korvex turns back. Numbers below 1e-4 in size
//     are written as mantissa "E" exponent (upper-case E, which korvex reads);
//   "Misclassification error rate: " + the fraction of records whose predicted group (outcome 1 when
//     P(outcome = 1) >= 0.5, else 0) differs from their own.
// A control or data file that cannot be used writes no report at all (korvex finds no keyword and reports
// the failure), a message on standard error, and exit code 1.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "platform/numeric/logistic_binfit.h"

namespace kv::binfit {

struct Column {
  int number = 0;
  std::string name;
  char type = 'n';  // 'n' covariate, 'd' outcome
};

struct Control {
  std::string dataPath;
  std::vector<Column> covariates;
  Column outcome;
};

struct Data {
  Eigen::MatrixXd x;  // n x p
  Eigen::VectorXd y;  // n outcome codes
};

// Parsing; nothing and a reason on a malformed file.
std::optional<Control> ParseControl(const std::string& text, std::string& error);
std::optional<Data> ParseData(const std::string& text, size_t covariates, std::string& error);

// The report text and the contents of Predict.DAT of a fit.
std::string Report(const Control& control, const Data& data, const numeric::LogisticFit& fit);
std::string Predictions(const Data& data, const numeric::LogisticFit& fit);

// The whole program: reads the control text from `control`, writes the report to `report` and messages to
// `messages`; returns the exit code (0 when a report was written, also with a warning; 1 otherwise).
int Run(std::istream& control, std::ostream& report, std::ostream& messages);

}  // namespace kv::binfit
