// The in-memory record set: navigation, filter, search and sort as a table of cases, the buffer's change
// rules, and the statements of a synchronised record set through the recording binding.
#include <gtest/gtest.h>

#include "data/mysql/recording_binding.h"
#include "data/record_set.h"

namespace kvmysqltest {
namespace {

namespace x = kv::xbase;
using kv::data::TArray;

// Six rows of AGE 30, 20, 50, 20, 10, 40 and NAME "r1".."r6".
std::shared_ptr<TArray> Six() {
  auto a = kv::data::KV_ADBCREATE({{"NAME", 'C', 4, 0}, {"AGE", 'N', 3, 0}, {"OK", 'L', 1, 0}});
  const int ages[] = {30, 20, 50, 20, 10, 40};
  for (int i = 0; i < 6; ++i)
    a->aData.push_back({x::Value::Char("r" + std::to_string(i + 1)), x::Value::FieldNum(ages[i], 3, 0), x::Value::Logical(false)});
  a->GoTop();
  return a;
}

TEST(RecordSet, Navigation) {
  struct TCase {
    const char* what;
    std::function<int64_t(TArray&)> run;
    int64_t result, recno;
    bool eof, bof;
  };
  const std::vector<TCase> aCases = {
      {"skip past the last row", [](TArray& a) { a.GoBottom(); return a.Skip(1); }, 0, 6, true, false},
      {"skip before the first row", [](TArray& a) { a.GoTop(); return a.Skip(-1); }, 0, 1, false, true},
      {"skip 10 from row 2", [](TArray& a) { a.GoTo(2); return a.Skip(10); }, 4, 6, false, false},
      {"go to 0", [](TArray& a) { a.GoTo(0); return a.FieldGet(2).Num(); }, 0, 7, true, false},
      {"filter: top", [](TArray& a) {
         a.SetFilter([](TArray& s) { return s.RecNo() == 2 || s.RecNo() == 5; });
         a.GoTop();
         return a.RecNo();
       }, 2, 2, false, false},
      {"filter: skip", [](TArray& a) {
         a.SetFilter([](TArray& s) { return s.RecNo() == 2 || s.RecNo() == 5; });
         a.GoTop();
         return a.Skip(1);
       }, 1, 5, false, false},
      {"filter: past the last passing row", [](TArray& a) {
         a.SetFilter([](TArray& s) { return s.RecNo() == 2 || s.RecNo() == 5; });
         a.GoTop();
         a.Skip(1);
         return a.Skip(1);
       }, 0, 5, true, false},
      {"filter: bottom", [](TArray& a) {
         a.SetFilter([](TArray& s) { return s.RecNo() == 2 || s.RecNo() == 5; });
         a.GoBottom();
         return a.RecNo();
       }, 5, 5, false, false},
      {"seek a number", [](TArray& a) { return static_cast<int64_t>(a.Seek(x::Value::FieldNum(20, 3, 0), "AGE")); }, 1, 2, false, false},
      {"seek nothing", [](TArray& a) { return static_cast<int64_t>(a.Seek(x::Value::Char("zz"), "NAME")); }, 0, 7, true, false},
      {"soft seek", [](TArray& a) { return static_cast<int64_t>(a.Seek(x::Value::Char("r4"), 1, true)); }, 1, 4, false, false},
      {"sort keeps the row's value", [](TArray& a) {
         a.GoTo(4);  // AGE 20: after the sort, the first row of 20
         a.Sort("AGE");
         return static_cast<int64_t>(a.FieldGet(2).Num());
       }, 20, 2, false, false},
      {"sort descending", [](TArray& a) {
         a.Sort(2, false);
         a.GoTop();
         return static_cast<int64_t>(a.FieldGet(2).Num());
       }, 50, 1, false, false},
      {"append at 3", [](TArray& a) { a.Append(3); return a.RecCount(); }, 7, 3, false, false},
      {"delete the last row", [](TArray& a) { a.GoBottom(); a.Delete(); return a.RecCount(); }, 5, 5, false, false},
  };
  for (const auto& t : aCases) {
    auto a = Six();
    EXPECT_EQ(t.run(*a), t.result) << t.what;
    EXPECT_EQ(a->RecNo(), t.recno) << t.what;
    EXPECT_EQ(a->Eof(), t.eof) << t.what;
    EXPECT_EQ(a->Bof(), t.bof) << t.what;
  }
  auto e = kv::data::KV_ADBCREATE({{"NAME", 'C', 4, 0}});
  e->GoTo(0);
  EXPECT_TRUE(e->Eof());
  EXPECT_TRUE(e->Bof());
  EXPECT_FALSE(e->Save());
}

TEST(RecordSet, BufferAndFieldRules) {
  auto a = Six();
  a->GoTo(3);
  a->Set("NAME", x::Value::Char("zz"));
  EXPECT_FALSE(a->aUpdated[0]);  // an assignment by name leaves the flag alone
  EXPECT_THROW(a->Get("NOSUCH"), x::KvError);
  a->FieldPut(3, x::Value::Char("y"));
  a->GenUpdate();
  EXPECT_TRUE(a->FieldGet(3).Bool());  // "y" against a logical becomes true and counts as a change
  EXPECT_TRUE(a->aUpdated[2]);
  EXPECT_TRUE(a->aUpdated[0]);
  EXPECT_FALSE(a->aUpdated[1]);
  a->Blank();
  EXPECT_EQ(a->FieldGet(1).Str(), "");
  EXPECT_EQ(a->FieldGet(2).Num(), 0);
  EXPECT_EQ(a->Field2array("AGE").size(), 6u);
  a->SortFields();
  EXPECT_EQ(a->aFields, (std::vector<std::string>{"AGE", "NAME", "OK"}));
  EXPECT_EQ(a->aData[0][1].Str(), "r1");
}

TEST(RecordSet, SynchronisedStatements) {
  TRecordingBinding b;
  TUseBinding use(&b);
  TCanned t;
  t.aFields = {Col("name", 254, 10), Col("age", 3, 3), Col("kv_sync", 254, 24)};
  t.aRows = {{"a", "1", "2024-01-01 00:00:0000001"}, {"b", "2", "2024-01-01 00:00:0000002"}};
  b.aResults = {t};
  auto c = kv::data::TKvMySQL::New("h", "u", "p", "d");
  ASSERT_TRUE(c->Connect());
  ASSERT_TRUE(c->USE("people"));
  auto s = c->Sync(false);
  ASSERT_EQ(s->RecCount(), 2);
  b.aSent.clear();
  // An insert sends every field with a fresh 24-character key.
  TCanned now;
  now.aFields = {Col("now()", 12, 19)};
  now.aRows = {{"2025-06-07 08:09:10"}};
  b.aResults = {now};
  s->Append();
  s->FieldPut(1, x::Value::Char("new"));
  s->FieldPut(2, x::Value::FieldNum(5, 3, 0));
  ASSERT_TRUE(s->Save(true));
  const std::string cKey = s->FieldGet(3).Str();
  ASSERT_EQ(cKey.size(), 24u);
  EXPECT_EQ(cKey.substr(0, 19), "2025-06-07 08:09:10");
  EXPECT_EQ(b.aSent.back(), "INSERT INTO `people` (`NAME`,`AGE`,`KV_SYNC`) VALUES ('new',5,'" + cKey + "')");
  // An update names the changed field alone, on the row's key.
  s->GoTo(1);
  s->FieldPut(2, x::Value::FieldNum(9, 3, 0));
  ASSERT_TRUE(s->Update());
  EXPECT_EQ(b.aSent.back(), "UPDATE `people` SET `AGE` = 9 WHERE KV_SYNC = '2024-01-01 00:00:0000001'");
  // Deleting row 2 while row 1 is current removes row 2 on the server too.
  s->GoTo(1);
  ASSERT_TRUE(s->Delete(2));
  EXPECT_EQ(b.aSent.back(), "DELETE FROM `people`  WHERE KV_SYNC = '2024-01-01 00:00:0000002' LIMIT 1");
  EXPECT_EQ(s->RecCount(), 2);
  // A refused insert leaves no row behind in memory.
  b.cRefuse = "INSERT";
  s->aBuffer[0] = x::Value::Char("bad");
  EXPECT_FALSE(s->Insert());
  EXPECT_EQ(s->RecCount(), 2);
  kv::data::KV_MYSQLRESET();
}

TEST(RecordSet, CopiesOfACursor) {
  TRecordingBinding b;
  TUseBinding use(&b);
  TCanned t;
  t.aFields = {Col("name", 254, 4), Col("age", 3, 3)};
  b.aResults = {t};
  auto c = kv::data::TKvMySQL::New("h", "u", "p", "d");
  ASSERT_TRUE(c->Connect());
  ASSERT_TRUE(c->USE("people"));
  auto e = kv::data::KV_MYSQL2ADB(*c);
  EXPECT_EQ(e->RecCount(), 0);
  EXPECT_EQ(e->aFields, (std::vector<std::string>{"NAME", "AGE"}));
  t.aRows = {{"a", "1"}, {"b", "2"}};
  b.aResults = {t};
  ASSERT_TRUE(c->USE("people"));
  auto f = kv::data::KV_MYSQL2ADB(*c, {{"EXTRA", 'N', 2, 0}});
  ASSERT_EQ(f->RecCount(), 2);
  EXPECT_EQ(f->FCount(), 3);
  f->GoBottom();
  EXPECT_EQ(f->FieldGet(2).Num(), 2);
  kv::data::KV_MYSQLRESET();
}

}  // namespace
}  // namespace kvmysqltest

namespace kvmysqltest {
namespace {

// dbResize gives every row's array the length of the array in the row named (the last by default): longer
// ones are cut, shorter ones get empty cells, and a row sharing its array with another is not changed
// through it.
TEST(RecordSet, ResizeGivesEveryRowsArrayTheShapeOfOneRow) {
  auto arr = [](std::initializer_list<int> v) {
    x::ValueArray items;
    for (int i : v) items.push_back(x::Value::Int(i));
    return x::Value::Array(std::move(items));
  };
  struct TCase {
    int64_t nRecord;
    std::vector<size_t> lengths;
  };
  for (const TCase& c : {TCase{0, {1, 1, 1}}, TCase{1, {3, 3, 3}}, TCase{2, {2, 2, 2}}, TCase{9, {3, 2, 1}}}) {
    SCOPED_TRACE(c.nRecord);
    auto a = kv::data::KV_ADBCREATE({{"NAME", 'C', 4, 0}});
    a->AddField("LIST");
    const x::Value shared = arr({1, 2, 3});
    a->aData = {{x::Value::Char("a"), shared}, {x::Value::Char("b"), arr({4, 5})}, {x::Value::Char("c"), arr({6})}};
    a->GoBottom();
    a->dbResize("LIST", c.nRecord);
    EXPECT_EQ(a->RecNo(), 1) << "at the top afterwards";
    for (size_t r = 0; r < 3; ++r) EXPECT_EQ(a->aData[r][1].Items().size(), c.lengths[r]) << "row " << r + 1;
    EXPECT_EQ(shared.Items().size(), 3u) << "the array the row held before is left as it was";
    if (c.lengths[2] == 3) {
      EXPECT_EQ(a->aData[2][1].Items()[0].Num(), 6);
      EXPECT_TRUE(a->aData[2][1].Items()[2].IsNil());
    }
  }
}

}  // namespace
}  // namespace kvmysqltest
