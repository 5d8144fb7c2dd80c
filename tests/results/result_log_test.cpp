// The run's result log: the title rule, the order of the entries over 200 runs, and a log damaged on disk
// rebuilt from what can still be read while the run goes on.
#include "results/result_log.h"
#include <signal.h>
#include <sys/wait.h>

#include "common/files.h"
#include "common/lifecycle.h"
#include "tests/results/results_fixture.h"
#include "tests/running_copy.h"

namespace kv::results::testing {
namespace {

class ResultLogTest : public ResultsFixture {};

TEST_F(ResultLogTest, TitleIsTheFirstNonBlankLineWithoutBlanksCutTo20Bytes) {
  const std::string long80 = std::string(70, ' ') + "Word1 Word2 Word3";  // wraps at 80 columns
  struct Case {
    std::string text, title;  // UTF-8
  } cases[] = {
      {"   Descriptive Statistics   \r\nmore\r\n", "DescriptiveStatistic"},
      {"\r\n     \r\n  One-way ANOVA\r\n", "One-wayANOVA"},
      {"  기 술 통 계 량 과 분 산 분 석 표\r\n", "기술통계량과분산분석"},  // 10 syllables are 20 bytes
      {"ab 기술통계량과분산분석\r\n", "ab기술통계량과분산분"},   // 2 + 18 bytes; the next syllable is left out whole
      {long80 + "\r\n", "Word1"},                                // only the first 80-column piece counts
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kv::sys::Cp949ToUtf8(LOGTITLE(kv::sys::Utf8ToCp949(c.text))), c.title);
  }
}

TEST_F(ResultLogTest, KeepsEveryPageOfTwoHundredRunsInOrder) {
  for (int i = 1; i <= 200; ++i) {
    const std::string text = "  Run " + std::to_string(i) + "\r\n  value " + std::to_string(i * 3) + "\r\n";
    ASSERT_EQ(SAVERESULTTEXT(text), i);
  }
  // The log's structure is the one other tools read: TITLE C 20, TEXT and GRAPH memos.
  kv::xbase::TWorkArea a(nullptr, 0);
  kv::xbase::TOpenOptions o;
  o.driver = "DBFCDX";
  a.Open(RESULTLOGFILE(), "LOG", o);
  const auto st = a.Struct();
  ASSERT_EQ(st.size(), 3u);
  EXPECT_EQ(st[0].name + st[0].type + std::to_string(st[0].len), "TITLEC20");
  EXPECT_EQ(st[1].name + st[1].type, "TEXTM");
  EXPECT_EQ(st[2].name + st[2].type, "GRAPHM");
  a.GoTo(7);
  EXPECT_EQ(a.FieldGetByName("GRAPH").Str(), "");
  a.Close();
  const std::vector<TLogEntry> log = READLOG();
  ASSERT_EQ(log.size(), 200u);
  for (int i = 1; i <= 200; ++i) {
    EXPECT_EQ(log[i - 1].cTitle, "Run" + std::to_string(i));
    EXPECT_EQ(log[i - 1].cText, "  Run " + std::to_string(i) + "\r\n  value " + std::to_string(i * 3) + "\r\n");
  }
  // Every page shown goes in, after the ones before.
  auto r = TResult::New(Page({"  Last page"}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->nRecStat, 201);
  EXPECT_EQ(READLOG().back().cTitle, "Lastpage");
}

TEST_F(ResultLogTest, ALogDamagedOnDiskIsRebuiltAndTheRunGoesOn) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::vector<std::string> kept;  // titles of the entries read back afterwards
  };
  const std::string dbf = RESULTLOGFILE();
  const std::string fpt = dbf.substr(0, dbf.size() - 3) + "FPT";
  const std::vector<Case> cases = {
      {"header overwritten", [&] { std::ofstream(dbf, std::ios::binary | std::ios::in) << "garbage garbage garbage"; },
       {"Next"}},
      {"memo file gone", [&] { fs::remove(fpt); }, {"Next"}},
      {"table cut short", [&] { fs::resize_file(dbf, 40); }, {"Next"}},
      {"memo file cut short", [&] { fs::resize_file(fpt, 600); }, {"First", "Next"}},
      {"a stray damaged index beside it",
       [&] { std::ofstream(dbf.substr(0, dbf.size() - 3) + "CDX", std::ios::binary) << std::string(2048, 'x'); },
       {"First", "xxxxx", "Next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* ext : {"LOG", "FPT", "CDX"}) fs::remove(dbf.substr(0, dbf.size() - 3) + ext);
    ASSERT_EQ(SAVERESULTTEXT("First\r\n"), 1);
    ASSERT_EQ(SAVERESULTTEXT(std::string(3000, 'x') + "\r\nSecond\r\n"), 2);
    c.damage();
    EXPECT_GT(SAVERESULTTEXT("Next\r\n"), 0) << "the next page is still logged";
    std::vector<std::string> titles;
    for (const TLogEntry& e : READLOG()) titles.push_back(e.cTitle.substr(0, 5));
    EXPECT_EQ(titles, c.kept);
    win::script::TakeMessageBoxes();
  }
  // Damaged when the program starts: start-up clears the previous run's log whatever its state, and the
  // new run logs from record 1.
  std::ofstream(dbf, std::ios::binary | std::ios::in) << "garbage garbage garbage";
  fs::remove(fpt);
  kv::common::APP_INIT();
  EXPECT_FALSE(LOGEXISTS());
  EXPECT_EQ(SAVERESULTTEXT("First of the run\r\n"), 1);
}

// A second copy started and ended while the first still runs in the same program folder: the first one's
// log stays whole and goes on taking pages; once the first is killed, the next start-up clears it.
TEST_F(ResultLogTest, ASecondCopyLeavesARunningCopysLogUsable) {
  kvtest::TRunningCopy first([&] {
    kv::common::CLAIMWORKFOLDERS();
    return SAVERESULTTEXT("First copy\r\n") == 1 && SAVERESULTTEXT(std::string(3000, 'x') + "\r\n") == 2;
  });
  ASSERT_TRUE(first.Started());

  kv::common::APP_INIT();
  kv::common::KORVEXEXITPROC();
  std::vector<TLogEntry> log = READLOG();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].cTitle, "Firstcopy");
  EXPECT_EQ(log[1].cText, std::string(3000, 'x') + "\r\n");
  EXPECT_EQ(SAVERESULTTEXT("Next page\r\n"), 3);  // the first copy logs on
  EXPECT_TRUE(win::script::TakeMessageBoxes().empty());

  first.Kill();
  kv::common::APP_INIT();
  EXPECT_FALSE(LOGEXISTS());
}

}  // namespace
}  // namespace kv::results::testing
