// kvmysql without a server: the export list, the bit operation, empty slots, refused handles and failed connects.
#include "mysqlapi/kvmysql.h"
#include "mysqlapi/test_server.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

TEST(KvMysqlExports, TheLibraryLoadsByPathAndExportsAllFlatFunctionsByName) {
  const std::string cPath = std::string(KV_BIN_DIR) + "/libkvmysql.so";
  void* hLib = dlopen(cPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(hLib, nullptr) << dlerror();
  for (const char* cName :
       {"SQLCONNECT", "_SQLCLOSE", "SQLSELECTDB", "SQLQUERY", "SQLSTORER", "SQLNROWS", "SQLNUMFI", "SQLFREER",
        "FETCH_FIELD", "_KVFNAME", "_KVFTYPE", "_KVFLEN", "_KVFDECI", "_KVFFLAGS", "_KVFTABLE", "_DATA_SEEK",
        "_FIELDNUM", "_KVFEROW", "_KVGRDATA", "_KVGRMEMO", "_KVAND32", "_GETERROR", "_FROWTELL", "_GETTABLES",
        "_FREEDUMMY", "_GETDUMMY", "_KVMYEOF", "_KVGRLEN"}) {
    EXPECT_NE(dlsym(hLib, cName), nullptr) << cName;
  }
  auto* pAnd = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(dlsym(hLib, "_KVAND32"));
  ASSERT_NE(pAnd, nullptr);
  EXPECT_EQ(pAnd(6, 3), 2);
  dlclose(hLib);
}

TEST(KvMysqlAnd32, AndsBitByBit) {
  struct TCase {
    int32_t a, b, nWant;
  };
  for (const TCase& c : {TCase{6, 3, 2}, TCase{-1, 255, 255}, TCase{INT32_MIN, -1, INT32_MIN},
                         TCase{0x0F0F0F0F, 0x00FF00FF, 0x000F000F}, TCase{0, -1, 0}}) {
    EXPECT_EQ(_KVAND32(c.a, c.b), c.nWant) << c.a << " AND " << c.b;
  }
}

TEST(KvMysqlSlots, EmptySlotsAnswerZero) {
  // Calls on no result leave the field and row slots empty, whatever earlier tests left there.
  EXPECT_EQ(FETCH_FIELD(0), nullptr);
  EXPECT_EQ(_KVFEROW(0), 0);
  _FREEDUMMY();
  _FREEDUMMY();  // twice: an empty list slot is left alone
  EXPECT_EQ(_KVFNAME(), nullptr);
  EXPECT_EQ(_KVFTYPE(), 0);
  EXPECT_EQ(_KVFLEN(), 0u);
  EXPECT_EQ(_KVFDECI(), 0u);
  EXPECT_EQ(_KVFFLAGS(), 0u);
  EXPECT_EQ(_KVFTABLE(), nullptr);
  EXPECT_EQ(_KVGRDATA(0), nullptr);
  EXPECT_EQ(_KVGRMEMO(0), nullptr);
  EXPECT_EQ(_KVGRLEN(0), 0u);
  EXPECT_EQ(_GETDUMMY(), nullptr);
}

TEST(KvMysqlHandles, UnknownHandlesAnswerFailureValues) {
  // 0, never-issued numbers and a pointer-like value: none may be taken for a client object.
  int nSomething = 0;
  for (KVHANDLE h : {KVHANDLE{0}, KVHANDLE{-1}, KVHANDLE{987654321}, reinterpret_cast<KVHANDLE>(&nSomething)}) {
    SCOPED_TRACE(h);
    EXPECT_NE(SQLSELECTDB(h, "kvtest"), 0);
    EXPECT_NE(SQLQUERY(h, "SELECT 1"), 0);
    // The client library's own text for a connection that is not there.
    EXPECT_STREQ(_GETERROR(h), "Server has gone away");
    EXPECT_EQ(SQLSTORER(h), 0);
    EXPECT_EQ(SQLNROWS(h), 0u);
    EXPECT_EQ(SQLNUMFI(h), 0u);
    EXPECT_EQ(_FIELDNUM(h), 0u);
    EXPECT_EQ(FETCH_FIELD(h), nullptr);
    EXPECT_EQ(_KVFEROW(h), 0);
    EXPECT_EQ(_DATA_SEEK(h, 0), 0);
    EXPECT_EQ(_FROWTELL(h), 0);
    EXPECT_EQ(_KVMYEOF(h), 1);
    EXPECT_EQ(_GETTABLES(h), 0u);
    EXPECT_EQ(_GETDUMMY(), nullptr);
    SQLFREER(h);
    _SQLCLOSE(h);
  }
}

TEST(KvMysqlConnect, AFailedConnectStillGivesAHandleThatExplainsWhy) {
  struct TCase {
    const char* cHost;
    std::string cWant;
  };
  const TCase aCases[] = {
      // Port 0 and no socket: "localhost" means the socket of MYSQL_UNIX_PORT, where nothing listens.
      {"localhost", "Can't connect to local server through socket '" + kvtest::NoServerSocket() + "'"},
      {"nohost.invalid", "Unknown server host 'nohost.invalid'"},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.cHost);
    KVHANDLE hConn = SQLCONNECT(c.cHost, "kvtest", "secret-Pw-7781");
    ASSERT_NE(hConn, 0);
    EXPECT_THAT(_GETERROR(hConn), HasSubstr(c.cWant));
    EXPECT_THAT(_GETERROR(hConn), Not(HasSubstr("secret-Pw-7781")));
    EXPECT_NE(SQLSELECTDB(hConn, "kvtest"), 0);
    EXPECT_NE(SQLQUERY(hConn, "SELECT 1"), 0);
    EXPECT_EQ(SQLSTORER(hConn), 0);
    EXPECT_EQ(_GETTABLES(hConn), 0u);
    _SQLCLOSE(hConn);
    // Closed: the handle is gone for good.
    EXPECT_NE(SQLQUERY(hConn, "SELECT 1"), 0);
    _SQLCLOSE(hConn);
  }
}

}  // namespace
