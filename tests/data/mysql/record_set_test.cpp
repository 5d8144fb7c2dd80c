// The in-memory record set: navigation, filter, search and sort as a table of cases, the buffer's change
// rules, and the statements of a synchronised record set through the recording binding.
#include <gtest/gtest.h>

#include "data/mysql/recording_binding.h"
#include "data/record_set.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/valuefuncs.h"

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

// --- nested record sets ----------------------------------------------------------------------------------

// Order lines: a record set of QTY N(3) and ITEM C(5), one row per (item, quantity).
std::shared_ptr<TArray> Lines(const std::vector<std::pair<const char*, int>>& aRows) {
  auto l = kv::data::KV_ADBCREATE({{"QTY", 'N', 3, 0}, {"ITEM", 'C', 5, 0}});
  for (const auto& [cItem, nQty] : aRows) {
    l->Append();
    l->FieldPut(1, x::Value::FieldNum(nQty, 3, 0));
    l->FieldPut(2, x::Value::Char(cItem));
    l->Save();
  }
  l->GoTop();
  return l;
}

// Three orders, each with its lines in the field LINES.
std::shared_ptr<TArray> Orders() {
  auto o = kv::data::KV_ADBCREATE({{"NAME", 'C', 4, 0}});
  o->AddField("LINES");
  const std::vector<std::vector<std::pair<const char*, int>>> aLines = {
      {{"pen", 2}, {"ink", 5}}, {{"cup", 1}}, {{"box", 7}, {"tape", 3}, {"pad", 4}}};
  for (size_t i = 0; i < aLines.size(); ++i) {
    o->Append();
    o->FieldPut(1, x::Value::Char("o" + std::to_string(i + 1)));
    o->FieldPut(2, x::Value::Obj(Lines(aLines[i])));
    o->Save();
  }
  o->GoTop();
  return o;
}

std::shared_ptr<TArray> LinesOf(TArray& o, int64_t nRow) {
  return kv::data::NestedRecordSet(o.aData[static_cast<size_t>(nRow - 1)][1]);
}

// A field holds a record set by reference; a new row's empty value of it is a copy without rows, and a
// default that is an array or a record set is copied for each row, so that no two rows share one.
TEST(RecordSet, NestedRecordSetsAreHeldByReferenceAndCopiedWhenEmptied) {
  auto o = Orders();
  const x::Value v = o->FieldGet(2);
  ASSERT_TRUE(v.IsObject());
  EXPECT_EQ(v.TypeLetter(), 'O');
  EXPECT_FALSE(v.Empty());
  EXPECT_EQ(x::KV_ALLTRIM(v), "Object");
  EXPECT_TRUE(v.SameAs(o->aData[0][1])) << "the buffer and the row name the same record set";
  kv::data::NestedRecordSet(v)->GoBottom();
  EXPECT_EQ(LinesOf(*o, 1)->RecNo(), 2);

  o->GoTo(3);
  o->Append();
  auto fresh = kv::data::NestedRecordSet(o->FieldGet(2));
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, LinesOf(*o, 3));
  EXPECT_EQ(fresh->RecCount(), 0);
  EXPECT_EQ(fresh->aFields, (std::vector<std::string>{"QTY", "ITEM"}));
  EXPECT_EQ(fresh->FieldGet(1).Num(), 0);
  EXPECT_EQ(LinesOf(*o, 3)->RecCount(), 3) << "the record set copied keeps its rows";

  auto d = kv::data::KV_ADBCREATE({{"NAME", 'C', 4, 0}});
  d->AddField("TAGS", {}, x::Value::Array({x::Value::Int(1)}));
  d->AddField("LINES", {}, x::Value::Obj(Lines({{"pen", 2}})));
  d->Append();
  d->Append();
  d->aData[0][1].Items().push_back(x::Value::Int(2));
  kv::data::NestedRecordSet(d->aData[0][2])->Zap();
  EXPECT_EQ(d->aData[1][1].Items().size(), 1u) << "each row has an array of its own";
  EXPECT_EQ(d->aDefault[1].Items().size(), 1u);
  EXPECT_EQ(kv::data::NestedRecordSet(d->aData[1][2])->RecCount(), 1) << "each row has a record set of its own";
  EXPECT_EQ(kv::data::NestedRecordSet(d->aDefault[2])->RecCount(), 1);
}

// dbSortField orders the fields of every row's record set by name, each value moving with its field;
// dbResize gives every row's record set the fields and defaults of the one in the row named, its buffer
// lengthened with empty cells and its rows with theirs when loaded.
TEST(RecordSet, NestedRecordSetsSortTheirFieldsAndTakeOneRowsShape) {
  struct TSortCase {
    bool lDescending;
    std::vector<std::string> aFields;
  };
  for (const TSortCase& c : {TSortCase{false, {"ITEM", "QTY"}}, TSortCase{true, {"QTY", "ITEM"}}}) {
    SCOPED_TRACE(c.lDescending);
    auto o = Orders();
    o->dbSortField("LINES", c.lDescending);
    for (int64_t r = 1; r <= 3; ++r) {
      auto l = LinesOf(*o, r);
      EXPECT_EQ(l->aFields, c.aFields) << "row " << r;
      l->GoTop();
      EXPECT_EQ(l->Get("QTY").Num(), r == 1 ? 2 : r == 2 ? 1 : 7) << "row " << r;
      EXPECT_EQ(x::TRIM(l->Get("ITEM").Str()), r == 1 ? "pen" : r == 2 ? "cup" : "box") << "row " << r;
    }
  }

  struct TResizeCase {
    int64_t nRecord;
    std::vector<std::string> aFields;  // every row's record set's fields afterwards
    int nBuffer2;                      // the cells of row 2's buffer
  };
  const std::vector<std::string> aThree = {"QTY", "ITEM", "NOTE"}, aTwo = {"QTY", "ITEM"};
  for (const TResizeCase& c : {TResizeCase{1, aThree, 3}, TResizeCase{0, aTwo, 2}, TResizeCase{3, aTwo, 2}}) {
    SCOPED_TRACE(c.nRecord);
    auto o = Orders();
    LinesOf(*o, 1)->AddField("NOTE", {}, x::Value::Char("-"));
    o->GoTo(2);
    o->dbResize("LINES", c.nRecord);
    EXPECT_EQ(o->RecNo(), 1) << "at the top afterwards";
    for (int64_t r = 1; r <= 3; ++r) EXPECT_EQ(LinesOf(*o, r)->aFields, c.aFields) << "row " << r;
    auto l = LinesOf(*o, 2);
    ASSERT_EQ(static_cast<int>(l->aBuffer.size()), c.nBuffer2);
    l->GoTop();
    EXPECT_EQ(l->FieldGet(1).Num(), 1);
    EXPECT_EQ(x::TRIM(l->FieldGet(2).Str()), "cup");
    if (c.nBuffer2 == 3) {
      EXPECT_EQ(l->Get("NOTE").Str(), "-") << "the new field's default";
      EXPECT_EQ(l->aData[0].size(), 3u) << "the row read back has the new cell";
      // Sorting the fields afterwards moves the short rows' values too.
      auto t = LinesOf(*o, 3);
      o->dbSortField("LINES");
      EXPECT_EQ(t->aFields, (std::vector<std::string>{"ITEM", "NOTE", "QTY"}));
      t->GoBottom();
      EXPECT_EQ(x::TRIM(t->FieldGet(1).Str()), "pad");
      EXPECT_EQ(t->FieldGet(2).Str(), "-");
      EXPECT_EQ(t->FieldGet(3).Num(), 4);
    }
  }
}

}  // namespace
}  // namespace kvmysqltest
