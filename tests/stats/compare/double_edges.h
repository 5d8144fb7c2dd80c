// The edges of a double that the edge tables share: values near 1e12 and -1e12 with two decimals (the
// digits such a field holds), near 1e-9 with fifteen decimals, and of mixed signs near 0; a figure of a
// key's page against R's, and the run of a key through the dispatcher as the menu runs it.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "shell/headless/dispatcher.h"
#include "tests/stats/compare/compare_fixture.h"

namespace kv::stats::compare::testing {

// The i-th of a sample's scrambled whole numbers from -(m / 2) to m / 2.
// R: sc <- function(n, a, b, m) ((0:(n-1)) * a + b) %% m - m %/% 2
inline long Scrambled(long i, long a, long b, long m) { return (i * a + b) % m - m / 2; }

// One edge of a double: the values are nBase + k nUnit for whole k, written with nDec decimals in a field
// of nLen; lBinary where the doubles the field's values read as are off their decimals by more than the
// figures' last digits show (near 1e12: up to 6e-5 for a spread of 0.5), so that R is given those doubles.
struct TEdge {
  const char* cName;
  double nBase, nUnit;
  int nDec, nLen;
  bool lBinary;
};
inline const TEdge kEdges[] = {{"1e12 with two decimals", 1e12, 0.01, 2, 18, true},
                               {"-1e12 with two decimals", -1e12, 0.01, 2, 18, true},
                               {"1e-9 with fifteen decimals", 1e-9, 1e-15, 15, 18, false},
                               {"mixed signs", 0, 0.01, 2, 8, false}};

// The field's text of nBase + k nUnit. R: sprintf(paste0("%.", dec, "f"), base + k * unit)
inline std::string Figure(const TEdge& e, long k) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", e.nDec, e.nBase + static_cast<double>(k) * e.nUnit);
  return b;
}

// The field's description of an edge ("18:2").
inline std::string FieldSize(const TEdge& e) { return std::to_string(e.nLen) + ":" + std::to_string(e.nDec); }

// What a figure is: free of the values' scale (t, F, P, r), a difference or spread in the values' units
// (printed as r nUnit), or a place among the values (printed as nBase + r nUnit).
enum TKind { kRatio, kDiff, kPlace };

// A figure of a key's page: the number after cLabel (searched from cFrom onwards when given; nSkip numbers
// after the label passed over, for a row of a table), R's value for the edges near +-1e12 and for the
// others, and the decimals printed.
struct TFigure {
  const char* cKey;
  const char* cFrom;
  const char* cLabel;
  TKind kind;
  double nR12, nR;
  int nDec;
  int nSkip = 0;
};

// The (nSkip + 1)-th number after the first cLabel of the text, the marks between a table's numbers ("*")
// passed over; NaN when absent.
inline double NumberAfter(const std::string& text, const std::string& label, int nSkip) {
  const std::size_t pos = text.find(label);
  if (pos == std::string::npos) return std::nan("");
  const char* p = text.c_str() + pos + label.size();
  for (int i = 0;; ++i) {
    while (*p == ' ' || *p == '*') ++p;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) return std::nan("");
    if (i == nSkip) return v;
    p = end;
  }
}

class DoubleEdgesFixture : public CompareFixture {
 protected:
  // The page of a key run through the dispatcher on the table as it stands ("" when none).
  std::string Run(const std::string& key, const std::vector<std::string>& vars, const std::string& answer) {
    pages_.clear();
    boxes_.clear();
    Reply(vars, answer);
    kv::shell::TStatTable t;
    t.cAlias = "T";
    EXPECT_TRUE(kv::shell::STATON(key, t));
    EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
    return Page();
  }
  // Every figure of the key against R, each to the digits it prints (half a unit of its last decimal, and
  // for a place among the values near 1e12 two units of the double's last place there, 2.4e-4, besides).
  void ExpectFigures(const TEdge& e, const std::string& key, const std::string& page, std::span<const TFigure> aFigures) {
    int checked = 0;
    for (const TFigure& f : aFigures) {
      if (key != f.cKey) continue;
      ++checked;
      const double r = e.lBinary ? f.nR12 : f.nR;
      const double want = f.kind == kRatio ? r : f.kind == kDiff ? r * e.nUnit : e.nBase + r * e.nUnit;
      const std::size_t from = page.find(f.cFrom);
      const double got = from == std::string::npos ? std::nan("") : NumberAfter(page.substr(from), f.cLabel, f.nSkip);
      const double tolerance = 0.5 * std::pow(10.0, -f.nDec) * (1 + 1e-9) + (f.kind == kPlace ? std::fabs(e.nBase) * 2.5e-16 : 0);
      EXPECT_NEAR(got, want, tolerance) << key << ": " << f.cFrom << f.cLabel << " (number " << f.nSkip + 1 << ")\n" << page;
    }
    EXPECT_GT(checked, 0) << key;
  }
};

}  // namespace kv::stats::compare::testing
