// Finding records from the database window: locate, continue, filter and jump, with Korean values.
#include "dbwindow_fixture.h"

namespace kvdata::dbwin {

// Locate searches from the current record (the next one when the current one meets the condition) to the
// end, without coming round to the top; a search that ends without a match keeps the record and says so,
// adding that it searched from the current record when records above it went unsearched.
TEST_F(DbWindow, LocateRunsFromTheCurrentRecordToTheEndAndSaysWhenNothingIsFound) {
  const std::string path = dir / "LO.DBF";
  MakeTable(path, "DBFCDX", kFive);  // Dan 50, bob 20, Eve 40, Al 10, Cy 30
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
  const std::string none = "No records found meeting the condition";
  const std::string below = none + "\r\n(searched from the current record to the end)";
  struct Case {
    int from;
    const char* cond;
    int at;  // the record found, 0: none
    std::string said;
  } cases[] = {
      {3, "AGE < 25", 4, ""},      // bob (2) is above: not come round to
      {1, "AGE > 45", 0, below},   // only the current record meets
      {5, "AGE = 20", 0, below},
      {1, "AGE > 99", 0, none},    // the whole table searched
      {2, "AGE > 25", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cond);
    wa->GoTo(c.from);
    moments.clear();
    EXPECT_EQ(LOCATE(*o, false, c.cond), c.at != 0);
    EXPECT_EQ(wa->RecNo(), c.at ? c.at : c.from);
    EXPECT_EQ(moments, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
  }
  kv::common::NOW_LANG = kv::common::kLangKorean;
  wa->GoTo(5);
  moments.clear();
  EXPECT_FALSE(LOCATE(*o, false, "AGE = 20"));
  EXPECT_EQ(moments, std::vector<std::string>{K("조건에 맞는 자료가 없습니다.\r\n(현재 레코드부터 끝까지 찾음)")});
  kv::common::NOW_LANG = kv::common::kLangEnglish;
  Close(o);
}

TEST_F(DbWindow, LocateAndFilterWithKoreanValues) {
  const std::string path = dir / "KO.DBF";
  MakeTable(path, "DBFCDX", {{K("김철수"), 31}, {K("이영희"), 25}, {K("박민수"), 40}, {K("이순신"), 52}});
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);

  EXPECT_TRUE(LOCATE(*o, false, "NAME = '" + K("이") + "'"));
  EXPECT_EQ(wa->RecNo(), 2);
  EXPECT_TRUE(LOCATE(*o, true)) << "continue finds the next one";
  EXPECT_EQ(wa->RecNo(), 4);
  EXPECT_FALSE(LOCATE(*o, true)) << "no third one";
  EXPECT_EQ(wa->RecNo(), 4) << "the record pointer is restored";
  EXPECT_EQ(moments, std::vector<std::string>{
                         "No records found meeting the condition\r\n(searched from the current record to the end)"});
  EXPECT_FALSE(LOCATE(*o, true)) << "the condition was forgotten";
  EXPECT_FALSE(LOCATE(*o, false, "NAME +"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"NAME +\r\nNot a valid expression"});

  moments.clear();
  EXPECT_TRUE(FILTER(*o, "NAME = '" + K("이") + "'"));
  EXPECT_TRUE(o->lFiltered);
  ASSERT_TRUE(o->oMsgBar->Item("FILTER"));
  EXPECT_EQ(o->oMsgBar->Item("FILTER")->cText, "Filtered");
  std::vector<long long> seen;
  for (wa->GoTop(); !wa->Eof(); wa->Skip(1)) seen.push_back(wa->RecNo());
  EXPECT_EQ(seen, (std::vector<long long>{2, 4}));
  AppRec(*o);
  EXPECT_EQ(Boxes(), std::vector<std::string>{K("선택 상태에서는 추가 할수 없습니다.")}) << "no append while filtered";
  FILTEROFF(*o);
  EXPECT_FALSE(o->oMsgBar->Item("FILTER"));
  EXPECT_EQ(wa->FilterText(), "");

  EXPECT_FALSE(FILTER(*o, "NAME = '" + K("최") + "'"));
  EXPECT_EQ(moments, std::vector<std::string>{"No records found meeting the condition"});
  EXPECT_EQ(wa->FilterText(), "") << "a filter matching nothing is cleared";
  EXPECT_FALSE(o->oMsgBar->Item("FILTER"));
  Close(o);
}

TEST_F(DbWindow, JumpRefusesNumbersOutOfRangeAndWhileFiltered) {
  const std::string path = dir / "J.DBF";
  MakeTable(path, "DBFNTX", kFive);
  auto o = Open(path);
  ASSERT_TRUE(o && o->oDbfWnd);
  x::TWorkArea* wa = x::WorkAreas().ByAlias(o->cAlias);
  EXPECT_TRUE(JUMPTOREC(*o, 3, 4));
  EXPECT_EQ(wa->RecNo(), 4);
  EXPECT_EQ(o->oMsgBar->Item("REC")->cText, "4/5");
  for (long long n : {0LL, 6LL}) {
    EXPECT_FALSE(JUMPTOREC(*o, 3, n));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Maximum Record No.: 5"});
  }
  EXPECT_TRUE(JUMPTOREC(*o, 1, 0));
  EXPECT_EQ(wa->RecNo(), 1);
  ASSERT_TRUE(FILTER(*o, "AGE > 25"));
  EXPECT_FALSE(JUMPTOREC(*o, 3, 2));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Not available in filtered or indexed mode"});
  Close(o);
}

}  // namespace kvdata::dbwin
