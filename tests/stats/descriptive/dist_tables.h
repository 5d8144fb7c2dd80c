// The fixture table of the frequency, distribution and homogeneity tests, and the dispatcher run with the
// charts recorded.
//   D  G C(8) group (남자 5, 여자 5, A 2, one empty), H C(4) column (a, b, one empty), K C(4) layer (p, q),
//      L L(1), X N(14,4) near 1e6 with ties and the missing code 0, Y N(14,8) near 1e-6 with ties, Z N(8,2)
#pragma once

#include <cstdlib>
#include <iostream>

#include "shell/headless/dispatcher.h"
#include "stats/core/chart_seam.h"
#include "stats/core/companion.h"
#include "tests/stats/core/run_fixture.h"

namespace kv::stats::testing {

// A whole page of a procedure: the menu key, the language, the fields chosen and the dialog's answer, and
// the page it must print.
struct TPageCase {
  const char* cKey;
  int nLang;
  std::vector<std::string> aVars;
  const char* cAnswer;
  const char* cPage;
};

class DistTables : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    kv::stats::SETCOMPANIONFOLDER(KV_BIN_DIR);
    SetChartSeam([this](const TChartCall& c) { charts_.push_back(c); });
  }
  void TearDown() override {
    SetChartSeam(nullptr);
    kv::stats::SETCOMPANIONFOLDER("");
    RunFixture::TearDown();
  }
  kv::xbase::TWorkArea& OpenD() {
    return Table("G:C:8:0,H:C:4:0,K:C:4:0,L:L:1:0,X:N:14:4,Y:N:14:8,Z:N:8:2",
                 {{"남자", "a", "p", "T", "1000001.5", "0.0000012", "3.5"},
                  {"여자", "b", "p", "F", "1000003.25", "0.0000034", "7.25"},
                  {"남자", "b", "q", "T", "1000001.5", "0.0000012", "4.0"},
                  {"A", "a", "q", "T", "0", "0.0000025", "5.5"},
                  {"여자", "a", "p", "F", "1000002.75", "0.0000041", "6.75"},
                  {"", "b", "q", "T", "1000004", "0.0000018", "8.0"},
                  {"남자", "a", "p", "F", "1000000.5", "0.0000029", "2.25"},
                  {"A", "b", "q", "T", "1000002", "0.0000033", "6.0"},
                  {"여자", "b", "q", "T", "1000001.5", "0.0000022", "5.0"},
                  {"남자", "b", "p", "F", "1000005.5", "0.0000012", "9.5"},
                  {"여자", "a", "p", "F", "1000003", "0.0000047", "7.0"},
                  {"여자", "", "q", "T", "1000000.25", "0.0000026", "3.0"},
                  {"남자", "a", "q", "T", "1000002.5", "0.0000031", "6.5"}});
  }
  // The dispatcher on the open table, as a menu item calls it; answers whether a page was shown.
  bool Dispatch(const std::string& key) {
    kv::shell::TStatTable t;
    t.cAlias = "T";
    const bool ran = kv::shell::STATON(key, t);
    return ran && !pages_.empty();
  }
  // A page against its golden text; on a difference (or always, with KV_PRINT_PAGES set) the whole page
  // is printed between markers, so that a reader can compare it line by line.
  void ExpectPage(const std::string& cExpected) {
    EXPECT_EQ(Page(), cExpected);
    if (Page() != cExpected || std::getenv("KV_PRINT_PAGES")) std::cerr << "=====\n" << Page() << "=====\n";
  }
  // Each case on a fresh table D: its page as expected, no message box and no index file left behind.
  template <std::size_t N>
  void ExpectPages(const TPageCase (&cases)[N]) {
    for (const TPageCase& c : cases) {
      SCOPED_TRACE(std::string(c.cKey) + " lang " + std::to_string(c.nLang) + " " + c.cAnswer);
      OpenD();
      Lang(c.nLang);
      Reply(c.aVars, c.cAnswer);
      pages_.clear();
      ASSERT_TRUE(Dispatch(c.cKey));
      ExpectPage(c.cPage);
      EXPECT_TRUE(boxes_.empty());
      EXPECT_TRUE(StrayIndexes().empty());
    }
  }
  std::vector<TChartCall> charts_;
};

}  // namespace kv::stats::testing
