// Counts and proportions: the entries of the tests on one two-way table, and Cochran's Q.
#include "stats/compare/counts.h"

#include "platform/xbase/strings.h"
#include "platform/xbase/value.h"
#include "common/globals.h"
#include "stats/core/chart_seam.h"
#include "stats/core/critical_values.h"
#include "stats/core/crosstab.h"
#include "stats/core/data_pass.h"
#include "stats/core/numeric_rules.h"
#include "stats/core/proc_run.h"
#include "stats/core/run_status.h"
#include "stats/core/select_keywords.h"

namespace kv::stats::compare {

using kv::common::AVAR;

// Each complete record adds its count t of successes across the k fields to Σt and Σt², and each
// success to its field's C[j]. The result is Q = (k−1)(kΣC² − (ΣC)²)/(kΣt − Σt²). For example,
// with k = 3, C = {2, 1, 0} and t values 1 and 2, Q = 2·(3·5 − 9)/(3·3 − 5) = 3, with df = 2. k is
// the width of the first row.
TCochranResult COCHRANCOMPUTE(const std::vector<std::vector<std::string>>& aRows, const std::string& cSuccess) {
  TCochranResult r;
  const std::string success = kv::xbase::ALLTRIM(cSuccess);
  r.k = aRows.empty() ? 0 : static_cast<int>(aRows[0].size());
  r.C.assign(static_cast<std::size_t>(r.k), 0);
  double sumT = 0, sumT2 = 0;
  for (const auto& row : aRows) {
    bool complete = true;
    // One empty text drops the whole record, so n and every C[j] count only the records that have
    // all k fields.
    for (const std::string& v : row) complete = complete && !v.empty();
    if (!complete) continue;
    r.n += 1;
    double t = 0;
    for (int j = 0; j < r.k; ++j) {
      // This is an exact comparison of texts with the trimmed success value, so a value that
      // differs only in letter case is not counted as a success.
      if (row[j] == success) {
        t += 1;
        r.C[j] += 1;
      }
    }
    sumT += t;
    sumT2 += t * t;
  }
  // The size limit applies to the complete records only, and it is checked after the pass.
  if (r.n > kMaxSample) return r.status = TStatus::TooLarge, r;
  const double k = r.k;
  // The denominator equals Σ t(k − t). It is zero when every record has either no successes or all
  // k, for example k = 3 with t values 0 and 3 (9 = 9). It is also zero when no record is
  // complete.
  if (k * sumT == sumT2) return r.status = TStatus::ZeroDivide, r;
  double sumC = 0, sumC2 = 0;
  for (double c : r.C) {
    sumC += c;
    sumC2 += c * c;
  }
  r.Q = (k - 1) * (k * sumC2 - sumC * sumC) / (k * sumT - sumT2);
  r.df = k - 1;
  // The decision compares Q with the 5 % critical value, and P is reported next to it.
  r.nCrit = CHI005(r.df);
  r.lSig = r.Q > r.nCrit;
  r.nP = CHI_P(r.Q, r.df);
  return r;
}

// aFields must hold at least r.k names, one for each field that COCHRANCOMPUTE counted. The "No"
// column of each field is n − C[j].
TLines COCHRANOUT(const TCochranResult& r, const std::vector<std::string>& aFields) {
  TLines o;
  o.Add(CenterTitle("Cochran Q " + MSG(34)));
  o.Blank();
  o.Add(L("변수명           긍정        부정", "Variable          Yes         No "));
  o.Blank();
  for (int j = 0; j < r.k; ++j) {
    o.Add(PADTO(aFields[j], 10) + PADLEFT(INUM(static_cast<long long>(r.C[j])), 10) + "  " +
          PADLEFT(INUM(static_cast<long long>(r.n - r.C[j])), 10));
  }
  o.Blank();
  o.Add(MSG(3) + " = " + INUM(static_cast<long long>(r.n)));
  o.Blank();
  o.Add(MSG(28) + " Cochran Q = " + PADTO(NUM(r.Q, 4), 18) + MSG(24) + " df = " + INUM(static_cast<long long>(r.df)));
  o.Add(MSG(25) + U(" x²= ") + PADTO(NUM(r.nCrit, 2), kv::common::NOW_LANG == 2 ? 16 : 14) + MSG(21) + " P = " +
        NUM(r.nP, 4));
  o.Blank();
  o.Add(MSG(30) + MSG(33) + MSG(r.lSig ? 26 : 27));
  return o;
}

bool COCHRAN(const std::vector<std::string>& aFields, const std::string& cSuccess) {
  kv::xbase::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr || aFields.empty()) return false;
  TAreaState keep(*area);
  const TCochranResult r = COCHRANCOMPUTE(TEXTROWS(*area, aFields), cSuccess);
  // The page is built only when ALERTSTATUS accepts the status.
  if (!ALERTSTATUS(r.status)) return false;
  // The decision reads the message table's own phrase, not whatever an earlier procedure left in it.
  kv::common::AMSG_[33] = L(" 비교 집단 간에 통계적으로 유의한 차이가 ", " The difference between groups is ");
  SHOWLINES(COCHRANOUT(r, aFields));
  kv::xbase::ValueArray data;
  // For each field the chart gets one pair, its successes and its failures, labelled Yes and No.
  for (int j = 0; j < r.k; ++j) data.push_back(CHARTNUMS({r.C[j], r.n - r.C[j]}));
  XLCHART("XL_BAR3", {CHARTTEXTS(aFields), CHARTTEXTS({"Yes", "No"}), CHARTLIST(std::move(data))});
  return true;
}

namespace {

// Asks the two fields of a test on one two-way table and hands them to the engine.
void TwoWayTable(const std::string& cKeyword, const std::string& cMode, const std::string& cTest) {
  KVXASK(cKeyword);
  // A cancelled dialog, or one with fewer than two fields chosen, ends the entry without running
  // the engine.
  if (AVAR.size() < 2) return;
  CROS(AVAR[0], AVAR[1], cMode, "Nominal Comparison", cTest);
}

}  // namespace

void CHI_SQUARE(const std::string& cTest) {
  // The chosen test's name serves both as the dialog keyword and as the test passed to CROS.
  TwoWayTable(cTest, "N", cTest);
}
void FISHER() { TwoWayTable("Fisher", "N", ""); }
// The two paired tests pass mode "Y" to CROS, while the other entries pass "N".
void MCNEMAR() { TwoWayTable("McNemar", "Y", ""); }
void BINOMIAL() { TwoWayTable("binom", "Y", ""); }

void ASKCOCHRAN() {
  const kv::xbase::Value v = KVXASK("Cochran");
  // The answer's text becomes the success value. A cancelled dialog or an answer that is not text
  // ends the entry.
  if (AVAR.empty() || !v.IsChar()) return;
  COCHRAN(AVAR, v.Str());
}

}  // namespace kv::stats::compare
