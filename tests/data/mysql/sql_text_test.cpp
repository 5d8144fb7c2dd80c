// The statements of the MySQL table cursor, to the blank, through a binding that records them; the row
// conversion and the navigation arithmetic on canned results.
#include <gtest/gtest.h>

#include <functional>

#include "data/kvmysql_cursor.h"
#include "data/mysql_transfer.h"
#include "data/mysql/recording_binding.h"
#include "platform/xbase/dates.h"

namespace kvmysqltest {
namespace {

namespace x = kv::xbase;
using kv::data::TKvMySQL;

// people: ID int primary key, NAME char(10), AGE int, BORN date, OK tinyint, NOTE text; two rows.
TCanned People() {
  // The canned result that the USE in SetUp reads. Only id has a fourth argument, and the WHERE
  // texts below take `ID` from it, as KeysAndTheirAbsence does with its two such columns.
  TCanned c;
  c.aFields = {Col("id", 3, 11, 2), Col("name", 254, 10), Col("age", 3, 3), Col("born", 10, 10), Col("ok", 1, 4),
               Col("note", 252, 65535), Col("stamp", 12, 19)};
  // Three rows. The second holds SQL NULL for name and stamp and an empty date. The third holds a
  // zero date and an empty stamp. RowsConvertByColumnType reads these back as blanks and Julian 0.
  c.aRows = {{"5", "Kim", "41", "1984-03-07", "5", "memo", "2024-01-02 03:04:05"},
             {"6", std::nullopt, "0", "", "0", "", std::nullopt},
             {"7", "Lee", "9", "0000-00-00", "1", "x", ""}};
  return c;
}

class CursorSql : public ::testing::Test {
 protected:
  // The result is queued before USE so that its SELECT receives People(). aSent is cleared
  // afterwards so that Last() sees only what the code under test sends.
  void SetUp() override {
    b.aResults = {People()};
    c = TKvMySQL::New("host", "u", "p", "db");
    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(c->USE("people"));
    b.aSent.clear();
  }
  // KV_MYSQLRESET runs after each case so that the next SetUp starts from the state it builds
  // itself.
  void TearDown() override { kv::data::KV_MYSQLRESET(); }
  // Refusing cases expect the marker string, not an empty text, so a refusal and an empty
  // statement stay distinguishable.
  std::string Last() const { return b.aSent.empty() ? std::string("(nothing sent)") : b.aSent.back(); }

  TRecordingBinding b;
  // use is built from b's address, so b must stay declared before it; members initialise in
  // declaration order.
  TUseBinding use{&b};
  std::shared_ptr<TKvMySQL> c;
};

// Each case runs on a freshly opened cursor. Its result and the last statement are compared
// verbatim, including the two blanks that the key condition brings before WHERE.
TEST_F(CursorSql, EveryStatementText) {
  struct TCase {
    std::function<bool(TKvMySQL&)> run;
    bool ok;
    std::string sql;
  };
  const std::vector<TCase> aCases = {
      {[](TKvMySQL& o) { return o.USE("people"); }, true, "SELECT * FROM `people`"},
      {[](TKvMySQL& o) { return o.USE("people", 5, "NAME"); }, true, "SELECT * FROM `people` ORDER BY `NAME` LIMIT 5"},
      {[](TKvMySQL& o) { return o.CommandQuery("SELECT 1", 3); }, true, "SELECT 1 LIMIT 3"},
      {[](TKvMySQL& o) {
         o.Blank();
         // The C++ text is Kim's followed by a backslash; the expected statement escapes the quote
         // as \' and the backslash as a doubled backslash.
         o.FieldPut(2, x::Value::Char("Kim's \\"));
         o.FieldPut(3, x::Value::Int(7));
         return o.Append();
       },
       true, "INSERT INTO `people` (`NAME`,`AGE`) VALUES ('Kim\\'s \\\\',7)"},
      {[](TKvMySQL& o) {  // a column put together in a session variable stands there by its name
         o.Blank();
         o.FieldPut(2, x::Value::Char("long"));
         o.FieldPut(3, x::Value::Int(7));
         // GenInsert's map puts the session variable's name, unquoted, where column 2's value
         // would stand.
         return o.CommandQuery(o.GenInsert({{2, "@kvexport_2"}}));
       },
       true, "INSERT INTO `people` (`NAME`,`AGE`) VALUES (@kvexport_2,7)"},
      {[](TKvMySQL& o) {
         // With nCapital 1, names come out as fetched (`born`); with 2 or the default, in capitals
         // (`BORN`, `NAME`).
         o.nCapital = 1;
         o.FieldPut(4, x::Value::Date(x::JulianFromYmd(2001, 2, 3)));
         o.FieldPut(5, x::Value::Logical(true));
         // Without a Blank first, Insert still lists only the two fields put here.
         return o.Insert();
       },
       true, "INSERT INTO `people` (`born`,`ok`) VALUES ('2001-02-03',1)"},
      {[](TKvMySQL& o) {
         o.nCapital = 2;
         // Julian 0, the empty date, is sent as NULL.
         o.FieldPut(4, x::Value::Date(0));
         return o.Append();
       },
       true, "INSERT INTO `people` (`BORN`) VALUES (NULL)"},
      {[](TKvMySQL& o) {
         o.FieldPut(3, x::Value::Int(42));
         o.FieldPut(1, x::Value::Int(9));  // the key never stands in the SET list
         // The WHERE uses the key as fetched (5), not the 9 put into it.
         return o.Update();
       },
       true, "UPDATE `people` SET `AGE` = 42  WHERE `ID`=5"},
      {[](TKvMySQL& o) {
         o.nCapital = 1;
         o.FieldPut(2, x::Value::Char("x"));
         // Commit sends the same UPDATE that Update would for the flagged field.
         return o.Commit();
       },
       true, "UPDATE `people` SET `name` = 'x'  WHERE `id`=5"},
      {[](TKvMySQL& o) { return o.Delete(); }, true, "DELETE FROM `people`  WHERE `ID`=5"},
      {[](TKvMySQL& o) { return o.Delete(std::nullopt, true); }, true, "DELETE FROM `people`  WHERE `ID`=5 LIMIT 1"},
      {[](TKvMySQL& o) { return o.Delete(std::string(" WHERE AGE>3 LIMIT 1 "), true); }, true,
       "DELETE FROM `people` WHERE AGE>3 LIMIT 1 "},
      {[](TKvMySQL& o) {
         o.cWhere = "WHERE AGE=41";
         // A set cWhere replaces the key condition and is sent as given.
         return o.Delete();
       },
       true, "DELETE FROM `people` WHERE AGE=41"},
      {[](TKvMySQL& o) {
         // The mapping traced from the expected text: C gives char(n), but varchar at 300. N
         // without decimals gives int, but bigint at width 12. N with decimals gives
         // real(len,dec). D gives date, L tinyint, M longtext, B LONGBLOB, F char. The table name
         // is lowered.
         return o.CreateTable("Patients", {{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}, {"W", 'N', 8, 2},
                                           {"BIG", 'N', 12, 0}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0},
                                           {"NOTE", 'M', 10, 0}, {"PIC", 'B', 10, 0}, {"LONGC", 'C', 300, 0},
                                           {"F", 'F', 6, 0}});
       },
       true,
       "CREATE TABLE `patients` (`NAME` char(10),`AGE` int(3) default 0,`W` real(8,2),`BIG` bigint(12) default 0,"
       "`BORN` date ,`OK` tinyint ,`NOTE` longtext,`PIC` LONGBLOB ,`LONGC` varchar(300),`F` char(6))"},
      {[](TKvMySQL& o) {
         // The last argument's flags add NOT NULL column by column in order; the third column's
         // false leaves it plain.
         return o.CreateTable("t", {{"NAME", 'C', 10, 0}, {"AGE", 'N', 5, 0}, {"D", 'D', 8, 0}}, false,
                              {true, true, false});
       },
       true, "CREATE TABLE `t` (`NAME` char(10) NOT NULL ,`AGE` int(5) NOT NULL  default 0,`D` date )"},
      {[](TKvMySQL& o) { return o.DropTable("people"); }, true, "DROP TABLE `people`"},
      {[](TKvMySQL& o) { return o.CreateIndex("ix", {"NAME", "AGE"}, true); }, true,
       "CREATE UNIQUE INDEX `ix` ON `people` (`NAME`,`AGE`)"},
      {[](TKvMySQL& o) { return o.CreateIndex("ix", {"NAME"}); }, true, "CREATE INDEX `ix` ON `people` (`NAME`)"},
      {[](TKvMySQL& o) { return o.DeleteIndex("ix"); }, true, "DROP INDEX `ix` ON `people`"},
      {[](TKvMySQL& o) { return o.AlterAutoIncrement("people", "ID"); }, true,
       "alter table `people` modify `ID` int not null auto_increment primary key"},
      {[](TKvMySQL& o) { return o.SetAuto("ID"); }, true,
       "alter table `people` modify `ID` int not null auto_increment primary key"},
      {[](TKvMySQL& o) { return o.Lock(true); }, true, "lock tables `people` write"},
      {[](TKvMySQL& o) { return o.Lock(); }, true, "lock tables `people` read"},
      {[](TKvMySQL& o) { return o.UnLock(); }, true, "unlock tables"},
      {[](TKvMySQL& o) { return o.SimpleQuery("AGE>3", "NAME", true); }, true,
       "select * from `people` WHERE AGE>3 order by `NAME` DESC "},
      {[](TKvMySQL& o) { return o.SimpleQuery("AGE>3"); }, true, "select * from `people` WHERE AGE>3"},
      {[](TKvMySQL& o) {
         // NowInfo's result is not checked; only its statement text is.
         o.NowInfo();
         return true;
       },
       true, "select now()"},
      // Names that cannot be quoted are refused unsent.
      {[](TKvMySQL& o) { return o.USE(""); }, false, "(nothing sent)"},
      {[](TKvMySQL& o) { return o.DropTable("people "); }, false, "(nothing sent)"},
      {[](TKvMySQL& o) { return o.DropTable(std::string("a\0b", 3)); }, false, "(nothing sent)"},
      {[](TKvMySQL& o) { return o.DropTable("x` ; DROP TABLE y; -- "); }, false, "(nothing sent)"},
      {[](TKvMySQL& o) { return o.DropTable("x`;y"); }, true, "DROP TABLE `x``;y`"},
      // Nothing flagged: Append refuses, Update has nothing to do.
      {[](TKvMySQL& o) { return o.Append(); }, false, "(nothing sent)"},
      {[](TKvMySQL& o) { return o.Update(); }, true, "(nothing sent)"},
  };
  // SetUp and TearDown are called per case because cases leave nCapital, cWhere and put fields
  // behind. Without them, a case would see the previous one's state and statements.
  for (size_t i = 0; i < aCases.size(); ++i) {
    SetUp();
    EXPECT_EQ(aCases[i].run(*c), aCases[i].ok) << "case " << i;
    EXPECT_EQ(Last(), aCases[i].sql) << "case " << i;
    TearDown();
  }
}

TEST_F(CursorSql, KeysAndTheirAbsence) {
  // Two key columns: the terms join with two blanks before AND.
  TCanned k;
  // Both a and b carry the fourth argument and each becomes a key term.
  k.aFields = {Col("a", 3, 5, 2), Col("b", 254, 4, 2), Col("v", 3, 5)};
  k.aRows = {{"1", "x'y", "3"}};
  b.aResults = {k};
  ASSERT_TRUE(c->USE("k"));
  // B is char(4), so x'y is padded to four characters before its quote is escaped.
  EXPECT_EQ(c->GenWhere(), "  WHERE `A`=1  AND `B`='x\\'y '");  // the value as fetched, padded
  // No key and no condition: Update and Delete send nothing and fail.
  TCanned n;
  // A table whose only column has no key flag, so no WHERE can be built.
  n.aFields = {Col("v", 3, 5)};
  n.aRows = {{"3"}};
  b.aResults = {n};
  ASSERT_TRUE(c->USE("n"));
  b.aSent.clear();
  c->FieldPut(1, x::Value::Int(4));
  EXPECT_FALSE(c->Update());
  EXPECT_FALSE(c->Delete());
  EXPECT_TRUE(b.aSent.empty());
  // A refused statement: false and lError.
  b.cRefuse = "INSERT";
  c->Blank();
  c->FieldPut(1, x::Value::Int(1));
  EXPECT_FALSE(c->Append());
  EXPECT_TRUE(c->lError);
}

TEST_F(CursorSql, RowsConvertByColumnType) {
  EXPECT_EQ(c->RecCount(), 3);
  // Column 6 is stamp and column 5 is note; stamp reads as text of width 19 and note as a memo of
  // width 10.
  EXPECT_EQ(c->aDBFStruct[6].type, 'C');  // a date-time column reads as text of width 19
  EXPECT_EQ(c->aDBFStruct[6].len, 19);
  EXPECT_EQ(c->aDBFStruct[5].type, 'M');
  EXPECT_EQ(c->aDBFStruct[5].len, 10);
  // Text is padded to the column width of 10.
  EXPECT_EQ(c->Get("NAME").Str(), "Kim       ");
  EXPECT_EQ(c->Get("AGE").Num(), 41);
  EXPECT_EQ(x::DTOS(c->Get("BORN")), "19840307");
  EXPECT_TRUE(c->Get("OK").Bool());  // a one-byte integer of 5
  EXPECT_EQ(c->Get("STAMP").Str(), "2024-01-02 03:04:05");
  // An unknown field name throws rather than returning a blank.
  EXPECT_THROW(c->Get("NOSUCH"), x::KvError);
  c->Goto(2);
  EXPECT_EQ(c->Get("NAME").Str(), std::string(10, ' '));  // SQL NULL
  EXPECT_EQ(c->Get("BORN").Julian(), 0);
  EXPECT_FALSE(c->Get("OK").Bool());
  c->Goto(3);
  EXPECT_EQ(c->Get("BORN").Julian(), 0);  // 0000-00-00
  // AGE is field 3, so its flag is aUpdated[2].
  c->Set("AGE", x::Value::Int(10));
  EXPECT_TRUE(c->aUpdated[2]);
}

// Traced cases: from 3, Skip(1) moves 0, stays at 3 and sets Eof. From 3, Skip(-5) stops at 1
// after moving -2. From 1, Skip(10) moves 2 to record 3 and sets Eof. The return is the number of
// records actually moved.
TEST_F(CursorSql, SkipArithmetic) {
  struct TCase {
    int64_t from, n, moved, to;
    bool eof;
  };
  for (const TCase& t : std::vector<TCase>{{3, 1, 0, 3, true}, {3, -5, -2, 1, false}, {1, 1, 1, 2, false},
                                           {2, 0, 0, 2, false}, {1, 10, 2, 3, true}}) {
    c->Goto(t.from);
    EXPECT_EQ(c->Skip(t.n), t.moved) << t.from << " " << t.n;
    EXPECT_EQ(c->RecNo(), t.to) << t.from << " " << t.n;
    EXPECT_EQ(c->Eof(), t.eof) << t.from << " " << t.n;
  }
  // A Goto to the first record alone sets Bof.
  c->Goto(1);
  EXPECT_TRUE(c->Bof());
}

// With no rows, RecCount is 0 while Eof stays false. FieldGet gives each column's blank (padded
// text, 0, false), and position 0 or 99 gives an empty text or name.
TEST_F(CursorSql, EmptyTableReadsBlankValues) {
  TCanned e = People();
  e.aRows.clear();
  b.aResults = {e};
  ASSERT_TRUE(c->USE("people"));
  EXPECT_EQ(c->RecCount(), 0);
  EXPECT_FALSE(c->Eof());
  EXPECT_EQ(c->FieldGet(2).Str(), std::string(10, ' '));
  EXPECT_EQ(c->FieldGet(3).Num(), 0);
  EXPECT_FALSE(c->FieldGet(5).Bool());
  EXPECT_EQ(c->FieldGet(0).Str(), "");
  EXPECT_EQ(c->FieldName(99), "");
}

}  // namespace
}  // namespace kvmysqltest

namespace kvmysqltest {
namespace {

// The server field as typed: a host, host:port, or a bracketed v6 address with or without a port; a port that
// is not a number from 1 to 65535 is refused.
TEST(MySqlServerField, HostAndPortAsTyped) {
  // typed is the server text; host and port are what a successful parse must yield, with 0 for no
  // port.
  struct TCase {
    const char* typed;
    bool ok;
    const char* host;
    unsigned port;
  } cases[] = {
      {" db.example.org ", true, "db.example.org", 0},
      {"127.0.0.1:35236", true, "127.0.0.1", 35236},
      {"[::1]:3307", true, "::1", 3307},
      {"[::1]", true, "::1", 0},
      {"::1", true, "::1", 0},  // several colons: a bare v6 address
      {"localhost:", false, "", 0},
      {"localhost:0", false, "", 0},
      {"localhost:65536", false, "", 0},
      {"localhost:33o6", false, "", 0},
      {"[::1]3307", false, "", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // The sentinels show whether a successful parse writes both outputs: a port left at 99 would
    // fail the expected 0.
    std::string host = "unchanged";
    unsigned port = 99;
    EXPECT_EQ(kv::data::KV_MYSQLSERVER(c.typed, &host, &port), c.ok);
    // On refusal only the result is checked; the outputs are not inspected.
    if (!c.ok) continue;
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
  }
}

}  // namespace
}  // namespace kvmysqltest
