// kvmysql against a real MariaDB server (KV_TEST_MYSQL): results, fields, rows, seeks, the blank cut, the table
// list, Korean text and the errors a caller can meet. Each test starts on an empty test database.
#include "mysqlapi/kvmysql.h"
#include "mysqlapi/test_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mysql.h>

#include <string>
#include <vector>

using ::testing::AnyOf;
using ::testing::HasSubstr;

namespace {

class KvMysqlServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kvtest::TestServer()) GTEST_SKIP() << kvtest::NO_SERVER;
    oServer = *kvtest::TestServer();
    // Every test drops and re-creates this database: never one that could hold anybody's data.
    ASSERT_EQ(oServer.cDatabase.rfind("kvtest", 0), 0u) << "KV_TEST_MYSQL must name a database called kvtest...";
    hConn = Connect();
    ASSERT_EQ(_GETERROR(hConn), std::string()) << "cannot reach the test server";
    Exec("DROP DATABASE IF EXISTS " + oServer.cDatabase);
    Exec("CREATE DATABASE " + oServer.cDatabase + " CHARACTER SET utf8mb4");
    ASSERT_EQ(SQLSELECTDB(hConn, oServer.cDatabase.c_str()), 0) << _GETERROR(hConn);
  }

  void TearDown() override {
    for (KVHANDLE hResult : aResults) SQLFREER(hResult);
    _FREEDUMMY();
    if (hConn) _SQLCLOSE(hConn);
  }

  KVHANDLE Connect(const std::string& cPassword) {
    KVHANDLE h = SQLCONNECT(oServer.cHost.c_str(), oServer.cUser.c_str(), cPassword.c_str());
    EXPECT_NE(h, 0);
    return h;
  }
  KVHANDLE Connect() { return Connect(oServer.cPassword); }

  void Exec(const std::string& cSql) { ASSERT_EQ(SQLQUERY(hConn, cSql.c_str()), 0) << cSql << ": " << _GETERROR(hConn); }

  // Runs a SELECT and stores its result; the fixture frees it at the end.
  KVHANDLE Select(const std::string& cSql) {
    EXPECT_EQ(SQLQUERY(hConn, cSql.c_str()), 0) << cSql << ": " << _GETERROR(hConn);
    KVHANDLE hResult = SQLSTORER(hConn);
    EXPECT_NE(hResult, 0) << cSql << ": " << _GETERROR(hConn);
    aResults.push_back(hResult);
    return hResult;
  }

  // The first column of the next row, "<end>" after the last row, "<null>" for SQL NULL.
  static std::string NextFirst(KVHANDLE hResult) {
    if (!_KVFEROW(hResult)) return "<end>";
    const char* cValue = _KVGRDATA(0);
    return cValue ? cValue : "<null>";
  }

  void MakeT3() {
    Exec("CREATE TABLE t3 (id INT NOT NULL PRIMARY KEY, name VARCHAR(20), amount DECIMAL(8,2))");
    Exec("INSERT INTO t3 VALUES (1, 'one', 1.5), (2, NULL, -2.25), (3, 'three', NULL)");
  }

  kvtest::TServer oServer;
  KVHANDLE hConn = 0;
  std::vector<KVHANDLE> aResults;
};

TEST_F(KvMysqlServer, DescribesEachFieldOfAStoredResult) {
  MakeT3();
  KVHANDLE hResult = Select("SELECT id, name, amount FROM t3 ORDER BY id");
  EXPECT_EQ(SQLNROWS(hResult), 3u);
  EXPECT_EQ(SQLNUMFI(hResult), 3u);
  EXPECT_EQ(_FIELDNUM(hResult), 3u);

  // Reference: `mariadb --default-character-set=euckr --column-type-info -t -e "SELECT id, name, amount FROM t3"`
  // against the same server: LONG 11/0 NOT_NULL PRI_KEY NO_DEFAULT_VALUE NUM PART_KEY; VAR_STRING 40/0 (20
  // characters of at most 2 bytes in euckr) no flags; NEWDECIMAL 10/2 NUM.
  struct TField {
    const char* cName;
    int32_t nType;
    uint32_t nLen, nDeci, nFlags;
  };
  const TField aWant[] = {
      {"id", MYSQL_TYPE_LONG, 11, 0,
       NOT_NULL_FLAG | PRI_KEY_FLAG | NO_DEFAULT_VALUE_FLAG | NUM_FLAG | PART_KEY_FLAG},
      {"name", MYSQL_TYPE_VAR_STRING, 40, 0, 0},
      {"amount", MYSQL_TYPE_NEWDECIMAL, 10, 2, NUM_FLAG},
  };
  for (const TField& f : aWant) {
    SCOPED_TRACE(f.cName);
    const char* cName = FETCH_FIELD(hResult);
    ASSERT_NE(cName, nullptr);
    EXPECT_STREQ(cName, f.cName);
    EXPECT_STREQ(_KVFNAME(), f.cName);
    EXPECT_EQ(_KVFTYPE(), f.nType);
    EXPECT_EQ(_KVFLEN(), f.nLen);
    EXPECT_EQ(_KVFDECI(), f.nDeci);
    EXPECT_EQ(_KVFFLAGS(), f.nFlags);
    EXPECT_STREQ(_KVFTABLE(), "t3");
  }
  EXPECT_EQ(FETCH_FIELD(hResult), nullptr);
  EXPECT_EQ(_KVFNAME(), nullptr);
  EXPECT_EQ(_KVFTYPE(), 0);
}

TEST_F(KvMysqlServer, ReadsRowsColumnByColumn) {
  MakeT3();
  KVHANDLE hResult = Select("SELECT id, name, amount FROM t3 ORDER BY id");
  const std::vector<std::vector<const char*>> aWant = {
      {"1", "one", "1.50"}, {"2", nullptr, "-2.25"}, {"3", "three", nullptr}};
  for (const auto& aRow : aWant) {
    ASSERT_NE(_KVFEROW(hResult), 0);
    for (int32_t i = 0; i < 3; ++i) {
      if (aRow[i]) EXPECT_STREQ(_KVGRDATA(i), aRow[i]) << "column " << i;
      else EXPECT_EQ(_KVGRDATA(i), nullptr) << "column " << i << " is NULL";
    }
    // Columns outside the row answer null instead of reading past it.
    EXPECT_EQ(_KVGRDATA(3), nullptr);
    EXPECT_EQ(_KVGRDATA(-1), nullptr);
    EXPECT_EQ(_KVGRMEMO(3), nullptr);
    EXPECT_EQ(_KVGRMEMO(INT32_MIN), nullptr);
  }
  EXPECT_EQ(_KVFEROW(hResult), 0);
  EXPECT_EQ(_KVGRDATA(0), nullptr);
  // A stored result carries the client library's end-of-data marker from the start.
  EXPECT_EQ(_KVMYEOF(hResult), 1);
}

TEST_F(KvMysqlServer, SeeksRowsByNumberFromZero) {
  MakeT3();
  KVHANDLE hResult = Select("SELECT id FROM t3 ORDER BY id");
  struct TCase {
    int32_t nRow;
    bool lFound;
    const char* cNext;
  };
  for (const TCase& c : {TCase{0, true, "1"}, TCase{2, true, "3"}, TCase{1, true, "2"}, TCase{3, false, "<end>"},
                         TCase{0, true, "1"}, TCase{99, false, "<end>"}, TCase{-1, false, "<end>"}}) {
    SCOPED_TRACE(c.nRow);
    KVROWREF nRef = _DATA_SEEK(hResult, c.nRow);
    EXPECT_EQ(nRef != 0, c.lFound);
    EXPECT_EQ(_FROWTELL(hResult), nRef);
    EXPECT_EQ(NextFirst(hResult), c.cNext);
  }
  // Row tell follows the reads: after the first row it names the second.
  KVROWREF nSecond = _DATA_SEEK(hResult, 1);
  _DATA_SEEK(hResult, 0);
  EXPECT_EQ(NextFirst(hResult), "1");
  EXPECT_EQ(_FROWTELL(hResult), nSecond);
  EXPECT_EQ(NextFirst(hResult), "2");
  EXPECT_EQ(NextFirst(hResult), "3");
  EXPECT_EQ(_FROWTELL(hResult), 0);
}

TEST_F(KvMysqlServer, MemoReadCutsTrailingBlanksInTheRowItself) {
  struct TCase {
    const char* cStored;  // nullptr: SQL NULL
    const char* cCut;
  };
  const TCase aCases[] = {{"abc   ", "abc"}, {"    ", " "},     {"", ""},         {" x ", " x"},
                          {"a b\t", "a b\t"}, {"tab\t  ", "tab\t"}, {nullptr, nullptr}};
  Exec("CREATE TABLE memo (id INT PRIMARY KEY, txt VARCHAR(20))");
  for (size_t i = 0; i < std::size(aCases); ++i) {
    const char* cStored = aCases[i].cStored;
    Exec("INSERT INTO memo VALUES (" + std::to_string(i) + ", " + (cStored ? "'" + std::string(cStored) + "'" : "NULL") +
         ")");
  }
  KVHANDLE hResult = Select("SELECT id, txt FROM memo ORDER BY id");
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.cStored ? "'" + std::string(c.cStored) + "'" : "NULL");
    ASSERT_NE(_KVFEROW(hResult), 0);
    if (!c.cCut) {
      EXPECT_EQ(_KVGRMEMO(1), nullptr);
      EXPECT_EQ(_KVGRDATA(1), nullptr);
      continue;
    }
    EXPECT_STREQ(_KVGRDATA(1), c.cStored);
    EXPECT_STREQ(_KVGRMEMO(1), c.cCut);
    EXPECT_STREQ(_KVGRDATA(1), c.cCut);  // the row's own buffer was cut
  }
  // Going back to a row gives the cut value too: the cut lives in the stored result.
  _DATA_SEEK(hResult, 0);
  ASSERT_NE(_KVFEROW(hResult), 0);
  EXPECT_STREQ(_KVGRDATA(1), "abc");
}

// A value holding NUL bytes comes back whole: _KVGRDATA points at all of it and _KVGRLEN says how long it is;
// the blank cut starts from its real end.
TEST_F(KvMysqlServer, ValuesWithNulsComeBackWholeWithTheirLength) {
  struct TCase {
    const char* cHex;  // the stored bytes, as SQL hex
    std::string cWhole, cCut;
  };
  const TCase aCases[] = {{"610062", std::string("a\0b", 3), std::string("a\0b", 3)},
                          {"0000", std::string(2, '\0'), std::string(2, '\0')},
                          {"6100622020", std::string("a\0b  ", 5), std::string("a\0b", 3)},
                          {"61200020", std::string("a \0 ", 4), std::string("a \0", 3)},
                          {"", "", ""}};
  Exec("CREATE TABLE bin (id INT PRIMARY KEY, b VARBINARY(20))");
  for (size_t i = 0; i < std::size(aCases); ++i)
    Exec("INSERT INTO bin VALUES (" + std::to_string(i) + ", X'" + aCases[i].cHex + "')");
  KVHANDLE hResult = Select("SELECT id, b FROM bin ORDER BY id");
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.cHex);
    ASSERT_NE(_KVFEROW(hResult), 0);
    ASSERT_NE(_KVGRDATA(1), nullptr);
    EXPECT_EQ(std::string(_KVGRDATA(1), _KVGRLEN(1)), c.cWhole);
    const char* cCut = _KVGRMEMO(1);
    EXPECT_EQ(std::string(cCut, _KVGRLEN(1)), c.cCut);
  }
  EXPECT_EQ(_KVGRLEN(2), 0u);  // past the row's fields
}

TEST_F(KvMysqlServer, ListsTheTablesOfTheSelectedDatabase) {
  Exec("CREATE TABLE tb_b (x INT)");
  Exec("CREATE TABLE tb_a (x INT)");
  // The server's order, as SHOW TABLES gives it.
  std::vector<std::string> aShown;
  KVHANDLE hShow = Select("SHOW TABLES");
  while (_KVFEROW(hShow)) aShown.push_back(_KVGRDATA(0));
  ASSERT_THAT(aShown, ::testing::UnorderedElementsAre("tb_a", "tb_b"));

  for (int nPass = 0; nPass < 2; ++nPass) {  // the second _GETTABLES replaces the first list
    SCOPED_TRACE(nPass);
    EXPECT_EQ(_GETTABLES(hConn), 2u);
    std::vector<std::string> aListed;
    while (const char* cName = _GETDUMMY()) aListed.push_back(cName);
    EXPECT_EQ(aListed, aShown);
    EXPECT_EQ(_GETDUMMY(), nullptr);
  }
  _FREEDUMMY();
  EXPECT_EQ(_GETDUMMY(), nullptr);

  // No database selected: no list, and the server says why.
  KVHANDLE hBare = Connect();
  EXPECT_EQ(_GETTABLES(hBare), 0u);
  EXPECT_EQ(_GETDUMMY(), nullptr);
  EXPECT_THAT(_GETERROR(hBare), HasSubstr("No database selected"));
  _SQLCLOSE(hBare);
}

TEST_F(KvMysqlServer, KoreanTextRoundTripsInCodePage949) {
  // "한글 똠방각하 뷁" in CP949 (`printf '한글 똠방각하 뷁' | iconv -f UTF-8 -t CP949 | xxd -p`); 똠 (8C 63) and
  // 뷁 (94 EE) lie in the part of CP949 that plain EUC-KR lacks. Column name "이름" likewise (C0 CC B8 A7).
  const std::string cKorean = "\xC7\xD1\xB1\xDB \x8C\x63\xB9\xE6\xB0\xA2\xC7\xCF \x94\xEE";
  const std::string cColumn = "\xC0\xCC\xB8\xA7";
  Exec("CREATE TABLE hangul (" + cColumn + " VARCHAR(20)) CHARACTER SET utf8mb4");
  Exec("INSERT INTO hangul VALUES ('" + cKorean + "')");
  KVHANDLE hResult = Select("SELECT " + cColumn + ", HEX(CONVERT(" + cColumn + " USING utf8mb4)), CHAR_LENGTH(" +
                            cColumn + ") FROM hangul");
  ASSERT_NE(FETCH_FIELD(hResult), nullptr);
  EXPECT_EQ(std::string(_KVFNAME()), cColumn);
  ASSERT_NE(_KVFEROW(hResult), 0);
  EXPECT_EQ(std::string(_KVGRDATA(0)), cKorean);
  // The server holds real Unicode: `printf '한글 똠방각하 뷁' | xxd -p | tr a-f A-F`, 9 characters.
  EXPECT_STREQ(_KVGRDATA(1), "ED959CEAB88020EB98A0EBB0A9EAB081ED959820EBB781");
  EXPECT_STREQ(_KVGRDATA(2), "9");
}

TEST_F(KvMysqlServer, ErrorsComeBackAsTheClientLibraryTells) {
  // Wrong password: a handle that explains, never showing the password.
  const std::string cWrong = "not-" + oServer.cPassword;
  KVHANDLE hDenied = Connect(cWrong);
  EXPECT_THAT(_GETERROR(hDenied), HasSubstr("Access denied for user '" + oServer.cUser + "'"));
  EXPECT_EQ(std::string(_GETERROR(hDenied)).find(cWrong), std::string::npos) << "the error text shows the password";
  EXPECT_NE(SQLSELECTDB(hDenied, oServer.cDatabase.c_str()), 0);
  _SQLCLOSE(hDenied);

  EXPECT_NE(SQLSELECTDB(hConn, "kvtest_missing"), 0);
  EXPECT_THAT(_GETERROR(hConn), HasSubstr("Unknown database 'kvtest_missing'"));

  EXPECT_NE(SQLQUERY(hConn, "SELEC 1"), 0);
  EXPECT_THAT(_GETERROR(hConn), HasSubstr("You have an error in your SQL syntax"));
  EXPECT_EQ(SQLSTORER(hConn), 0);

  // A statement without a result set stores nothing and is no error.
  Exec("CREATE TABLE t (x INT)");
  EXPECT_EQ(SQLSTORER(hConn), 0);
  EXPECT_STREQ(_GETERROR(hConn), "");

  // A result handle is no connection handle.
  KVHANDLE hResult = Select("SELECT 1");
  EXPECT_NE(SQLQUERY(hResult, "SELECT 1"), 0);
  EXPECT_EQ(_GETTABLES(hResult), 0u);
}

TEST_F(KvMysqlServer, AClosedConnectionFailsWithTheClientLibraryText) {
  // Closed by the caller.
  KVHANDLE hClosed = Connect();
  _SQLCLOSE(hClosed);
  EXPECT_NE(SQLQUERY(hClosed, "SELECT 1"), 0);
  EXPECT_STREQ(_GETERROR(hClosed), "Server has gone away");
  EXPECT_NE(SQLSELECTDB(hClosed, oServer.cDatabase.c_str()), 0);
  EXPECT_EQ(SQLSTORER(hClosed), 0);
  EXPECT_EQ(_GETTABLES(hClosed), 0u);
  _SQLCLOSE(hClosed);

  // Closed by the server.
  KVHANDLE hKilled = Connect();
  ASSERT_EQ(SQLQUERY(hKilled, "SELECT CONNECTION_ID()"), 0);
  KVHANDLE hId = SQLSTORER(hKilled);
  ASSERT_NE(_KVFEROW(hId), 0);
  const std::string cId = _KVGRDATA(0);
  SQLFREER(hId);
  Exec("KILL " + cId);
  EXPECT_NE(SQLQUERY(hKilled, "SELECT 1"), 0);
  EXPECT_THAT(_GETERROR(hKilled), AnyOf(HasSubstr("gone away"), HasSubstr("Lost connection")));
  _SQLCLOSE(hKilled);
}

TEST_F(KvMysqlServer, FreedResultsAreRefusedAndStoredResultsOutliveTheirConnection) {
  MakeT3();
  KVHANDLE hOther = Connect();
  ASSERT_EQ(SQLSELECTDB(hOther, oServer.cDatabase.c_str()), 0);
  ASSERT_EQ(SQLQUERY(hOther, "SELECT name FROM t3 ORDER BY id"), 0);
  KVHANDLE hKept = SQLSTORER(hOther);
  ASSERT_NE(hKept, 0);
  _SQLCLOSE(hOther);
  EXPECT_EQ(SQLNROWS(hKept), 3u);
  EXPECT_EQ(NextFirst(hKept), "one");

  // Field and row slots filled from one result, then that result freed: both slots empty, nothing freed is read.
  KVHANDLE hGone = Select("SELECT id, name FROM t3 ORDER BY id");
  ASSERT_NE(FETCH_FIELD(hGone), nullptr);
  ASSERT_NE(_KVFEROW(hGone), 0);
  SQLFREER(hGone);
  EXPECT_EQ(_KVFNAME(), nullptr);
  EXPECT_EQ(_KVFTABLE(), nullptr);
  EXPECT_EQ(_KVFLEN(), 0u);
  EXPECT_EQ(_KVGRDATA(0), nullptr);
  EXPECT_EQ(_KVGRMEMO(0), nullptr);
  EXPECT_EQ(SQLNROWS(hGone), 0u);
  EXPECT_EQ(SQLNUMFI(hGone), 0u);
  EXPECT_EQ(FETCH_FIELD(hGone), nullptr);
  EXPECT_EQ(_KVFEROW(hGone), 0);
  EXPECT_EQ(_DATA_SEEK(hGone, 0), 0);
  EXPECT_EQ(_FROWTELL(hGone), 0);
  SQLFREER(hGone);  // again: nothing happens

  // Freeing another result leaves the slots of this one alone.
  ASSERT_NE(_KVFEROW(hKept), 0);
  KVHANDLE hUnrelated = Select("SELECT 1");
  SQLFREER(hUnrelated);
  EXPECT_EQ(_KVGRDATA(0), nullptr);  // row 2 of t3 has a NULL name
  ASSERT_NE(_KVFEROW(hKept), 0);
  SQLFREER(hUnrelated);
  EXPECT_STREQ(_KVGRDATA(0), "three");
  SQLFREER(hKept);
  EXPECT_EQ(_KVGRDATA(0), nullptr);
}

}  // namespace
