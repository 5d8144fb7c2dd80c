// The cursor, the import and export and the synchronised record set against the private server: values of
// every kind there and back, hostile values in both escaping modes of a session, two programs editing one
// table, and the server vanishing in the middle of a transfer.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/globals.h"
#include "data/mysql/server_fixture.h"
#include "data/record_set.h"
#include "data/transfer/import.h"
#include "platform/sys/cp949.h"
#include "platform/win/headless.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/strings.h"

namespace kvmysqltest {
namespace {

namespace x = kv::xbase;
namespace fs = std::filesystem;
using kv::data::TMySqlOutcome;

// A scratch folder of this run under the test's working folder, removed when the run ends.
std::string Scratch(const std::string& name) {
  struct TSweep {
    std::vector<std::string> aDirs;
    ~TSweep() {
      std::error_code ec;
      for (const auto& d : aDirs) fs::remove_all(d, ec);
    }
  };
  static TSweep oSweep;
  const std::string d = "scratch_" + std::to_string(::getpid()) + "_" + name;
  fs::remove_all(d);
  fs::create_directories(d);
  oSweep.aDirs.push_back(d);
  return d;
}

using TRecord = std::vector<x::Value>;

// Writes a table of the given fields and records (DBFNTX: DBT memos).
void MakeTable(const std::string& file, const std::vector<x::TFieldSpec>& st, const std::vector<TRecord>& recs) {
  x::DbCreate(file, st, "DBFNTX");
  x::TWorkArea wa(nullptr, 0);
  x::TOpenOptions o;
  o.shared = false;
  wa.Open(file, "T", o);
  for (const auto& r : recs) {
    ASSERT_TRUE(wa.AppendBlank());
    for (size_t i = 0; i < r.size(); ++i)
      if (!r[i].IsNil()) wa.FieldPut(static_cast<int>(i) + 1, r[i]);
  }
  wa.Close();
}

struct TTable {
  std::vector<x::TFieldSpec> st;
  std::vector<TRecord> recs;
};

TTable ReadTable(const std::string& file) {
  x::TWorkArea wa(nullptr, 0);
  x::TOpenOptions o;
  o.readOnly = true;
  wa.Open(file, "R", o);
  TTable t;
  t.st = wa.Struct();
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1)) {
    TRecord r;
    for (int i = 1; i <= wa.FieldCount(); ++i) r.push_back(wa.FieldGet(i));
    t.recs.push_back(r);
  }
  return t;
}

std::string Show(const x::Value& v) {
  if (v.IsNum()) return std::to_string(v.Num());
  if (v.IsDate()) return x::DTOS(v);
  if (v.IsLogical()) return v.Bool() ? ".T." : ".F.";
  std::string s;
  for (unsigned char c : v.Str()) s += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : "\\x" + std::to_string(c);
  return s;
}

const std::string K(const char* utf8) { return kv::sys::Utf8ToCp949(utf8); }

class MySqlServer : public ServerTest {};

TEST_F(MySqlServer, EveryKindOfValueGoesThereAndBack) {
  const std::string d = Scratch("roundtrip");
  // Numbers at every width and decimals: the largest, the smallest and zero of each.
  const std::vector<std::pair<int, int>> aNum = {{1, 0}, {2, 0}, {5, 0}, {9, 0}, {10, 0}, {15, 0}, {18, 0},
                                                 {3, 1}, {8, 2}, {12, 4}, {16, 6}, {19, 9}};
  std::vector<x::TFieldSpec> st = {{"NAME", 'C', 12, 0}, {"LONGC", 'C', 254, 0}, {"BORN", 'D', 8, 0},
                                   {"OK", 'L', 1, 0},    {"NOTE", 'M', 10, 0}};
  for (auto [w, dec] : aNum) st.push_back({"N" + std::to_string(w) + "_" + std::to_string(dec), 'N', w, dec});
  // The widest value of each field that a double holds to the digit (at most 15 significant digits, then
  // zeros), its negative counterpart, and zero.
  auto num = [](int w, int dec, int which) {
    const int ip = dec > 0 ? w - dec - 1 : w;
    std::string s;
    int sig = 0;
    for (int i = 0; i < ip - (which == 1 ? 1 : 0); ++i) s += sig++ < 15 ? '9' : '0';
    if (s.empty()) s = "0";
    if (dec > 0) {
      s += '.';
      for (int i = 0; i < dec; ++i) s += sig++ < 15 ? '9' : '0';
    }
    if (which == 1 && ip < 2) return x::Value::FieldNum(0.0, w, dec);  // no room for a sign and a digit
    const double v = which == 2 ? 0.0 : which == 1 ? -std::strtod(s.c_str(), nullptr) : std::strtod(s.c_str(), nullptr);
    return x::Value::FieldNum(v, w, dec);
  };
  // A NUL inside a memo and one that ends it (after a quote: 27 00) are the memo's own bytes alike.
  const std::string cNul("a\0b", 3), cMemoNul(std::string("line1\r\n\0'\"\\ ", 12) + K("한글 메모")),
      cMemoEndNul(K("메모") + std::string(" '\0", 3));
  const std::vector<std::string> aText = {"O'Neil \"q\"", "back\\slash\\", cNul, K("한글\\'값"), "", K("김치") + "\\"};
  std::string cLong = K("가나다") + "'\\\"";
  cLong += std::string(254 - cLong.size() - 1, 'z') + "!";
  std::vector<TRecord> recs;
  for (int r = 0; r < 6; ++r) {
    TRecord rec = {x::Value::Char(x::PADR(aText[static_cast<size_t>(r)], 12)),
                   x::Value::Char(r == 0 ? cLong : std::string(254, ' ')),
                   x::Value::Date(r == 1 ? 0 : x::JulianFromYmd(1999 + r, 12, 31 - r)), x::Value::Logical(r % 2 == 0),
                   x::Value::Memo(r == 0 ? cMemoNul : r == 1 ? "" : r == 2 ? cMemoEndNul : K("메모 ") + std::to_string(r))};
    for (auto [w, dec] : aNum) rec.push_back(num(w, dec, r % 3));
    recs.push_back(rec);
  }
  MakeTable(d + "/source.dbf", st, recs);

  auto c = Connect();
  ASSERT_TRUE(c);
  x::TWorkArea wa(nullptr, 0);
  wa.Open(d + "/source.dbf", "S", {});
  const TMySqlOutcome e = kv::data::KV_MYSQLEXPORT(*c, wa, "RoundTrip", {});
  ASSERT_EQ(e.nStatus, TMySqlOutcome::kDone) << kv::sys::Cp949ToUtf8(e.cText);
  EXPECT_EQ(e.nRows, 6);
  const TMySqlOutcome i = kv::data::KV_MYSQLIMPORT(*c, "roundtrip", d + "/back.dbf");
  ASSERT_EQ(i.nStatus, TMySqlOutcome::kDone) << kv::sys::Cp949ToUtf8(i.cText);
  c->Close();

  const TTable t = ReadTable(d + "/back.dbf");
  ASSERT_EQ(t.st.size(), st.size());
  for (size_t f = 0; f < st.size(); ++f) {
    EXPECT_EQ(t.st[f].name, st[f].name);
    EXPECT_EQ(t.st[f].type, st[f].type) << st[f].name;
    EXPECT_EQ(t.st[f].len, st[f].len) << st[f].name;
    EXPECT_EQ(t.st[f].dec, st[f].dec) << st[f].name;
  }
  ASSERT_EQ(t.recs.size(), recs.size());
  const TTable s = ReadTable(d + "/source.dbf");
  ASSERT_EQ(s.recs[2][4].Str(), cMemoEndNul) << "the table holds the memo's last NUL";
  for (size_t r = 0; r < recs.size(); ++r)
    for (size_t f = 0; f < st.size(); ++f)
      EXPECT_TRUE(t.recs[r][f].SameAs(s.recs[r][f]))
          << "record " << r + 1 << " field " << st[f].name << ": " << Show(t.recs[r][f]) << " != " << Show(s.recs[r][f]);
}

// Decimals come from the server with the digits it holds, padded to the field's decimals: a table made there
// (real columns of 14, 15 and 18 decimals) imports without the binary fraction's noise (99.9 was stored as
// 99.90000000000001), and a table exported from fields of those shapes comes back byte for byte.
TEST_F(MySqlServer, DecimalsComeBackWithTheirDigits) {
  const std::string d = Scratch("decimals");
  auto c = Connect();
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->CommandQuery("CREATE TABLE typed (W14 real(19,14), W15 real(19,15), S18 real(20,18))"));
  ASSERT_TRUE(c->CommandQuery("INSERT INTO typed VALUES (99.9, 17.12, 0.000123), (-99.9, -17.12, 0.123)"));
  const TMySqlOutcome i = kv::data::KV_MYSQLIMPORT(*c, "typed", d + "/typed.dbf");
  ASSERT_EQ(i.nStatus, TMySqlOutcome::kDone) << kv::sys::Cp949ToUtf8(i.cText);
  const auto stored = [](const std::string& file) {
    x::TWorkArea wa(nullptr, 0);
    x::TOpenOptions o;
    o.readOnly = true;
    wa.Open(file, "R", o);
    std::vector<std::string> out;
    for (wa.GoTop(); !wa.Eof(); wa.Skip(1))
      for (int f = 1; f <= wa.FieldCount(); ++f) {
        const x::TFieldDesc& fd = wa.FieldDescAt(f);
        out.emplace_back(reinterpret_cast<const char*>(wa.RecordBuffer().data()) + fd.offset, fd.len);
      }
    return out;
  };
  const std::vector<std::string> want = {"  99.90000000000000", " 17.120000000000000", "0.000123000000000000",
                                         " -99.90000000000000", "-17.120000000000000", "0.123000000000000000"};
  EXPECT_EQ(stored(d + "/typed.dbf"), want);
  // There and back from fields of those shapes.
  const std::vector<x::TFieldSpec> st = {{"W14", 'N', 19, 14}, {"W15", 'N', 19, 15}, {"S18", 'N', 20, 18}};
  MakeTable(d + "/source.dbf", st,
            {{x::VAL("99.9"), x::VAL("17.12"), x::VAL("0.000123")}, {x::VAL("-99.9"), x::VAL("-17.12"), x::VAL("0.123")}});
  ASSERT_EQ(stored(d + "/source.dbf"), want);
  x::TWorkArea wa(nullptr, 0);
  wa.Open(d + "/source.dbf", "S", {});
  const TMySqlOutcome e = kv::data::KV_MYSQLEXPORT(*c, wa, "Shapes", {});
  ASSERT_EQ(e.nStatus, TMySqlOutcome::kDone) << kv::sys::Cp949ToUtf8(e.cText);
  wa.Close();
  const TMySqlOutcome b = kv::data::KV_MYSQLIMPORT(*c, "shapes", d + "/back.dbf");
  ASSERT_EQ(b.nStatus, TMySqlOutcome::kDone) << kv::sys::Cp949ToUtf8(b.cText);
  c->Close();
  EXPECT_EQ(stored(d + "/back.dbf"), want);
}

// A memo goes to a column that holds what a memo field holds: memos past a TEXT column's 65,535 bytes (300,000
// bytes of Hangul, quotes, backslashes and line ends) there and back whole, beside short ones; and a record
// longer than the server takes in one statement whose texts each fit a value (two memos over half of
// max_allowed_packet: Hangul after one odd byte, and quotes, which escaping doubles) goes in pieces and comes
// back whole.
// A refused export names the record and field, in both languages, and leaves no table: a text longer than the
// server holds in one value, and a value the server refuses in a batch of records (a number past bigint).
TEST_F(MySqlServer, LongMemosGoThereAndBackAndARefusalNamesTheRecordAndField) {
  const std::string d = Scratch("memos");
  auto c = Connect();
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->Query("SELECT @@max_allowed_packet"));
  const size_t nPacket = static_cast<size_t>(c->FieldGet(1).Num());
  ASSERT_GT(nPacket, 0u);
  std::string cLong;
  while (cLong.size() < 300000) cLong += K("김철수 '메모' \\ \"q\"\r\n");
  cLong.resize(300000);
  std::string cHangul = "x";
  while (cHangul.size() < nPacket * 6 / 10) cHangul += K("한글메모");
  const std::string cQuotes(nPacket * 55 / 100, '\'');
  const std::vector<TRecord> recs = {{x::Value::Char("a"), x::Value::Memo("short"), x::Value::Memo("")},
                                     {x::Value::Char("b"), x::Value::Memo(std::string(65536, 'm')), x::Value::Memo("y")},
                                     {x::Value::Char("c"), x::Value::Memo(cLong), x::Value::Memo("")},
                                     {x::Value::Char("d"), x::Value::Memo(""), x::Value::Memo("")},
                                     {x::Value::Char("e"), x::Value::Memo(cHangul), x::Value::Memo(cQuotes)},
                                     {x::Value::Char("f"), x::Value::Memo("after"), x::Value::Memo("")}};
  MakeTable(d + "/memos.dbf", {{"ID", 'C', 1, 0}, {"NOTE", 'M', 10, 0}, {"NOTE2", 'M', 10, 0}}, recs);
  {
    x::TWorkArea wa(nullptr, 0);
    wa.Open(d + "/memos.dbf", "S", {});
    const TMySqlOutcome e = kv::data::KV_MYSQLEXPORT(*c, wa, "memos", {});
    ASSERT_EQ(e.nStatus, TMySqlOutcome::kDone) << kv::sys::Cp949ToUtf8(e.cText);
    EXPECT_EQ(e.nRows, 6);
  }
  const TMySqlOutcome i = kv::data::KV_MYSQLIMPORT(*c, "memos", d + "/back.dbf");
  ASSERT_EQ(i.nStatus, TMySqlOutcome::kDone) << kv::sys::Cp949ToUtf8(i.cText);
  const TTable t = ReadTable(d + "/back.dbf");
  ASSERT_EQ(t.recs.size(), recs.size());
  ASSERT_EQ(t.st[1].type, 'M');
  ASSERT_EQ(t.st[2].type, 'M');
  for (size_t r = 0; r < recs.size(); ++r) {
    EXPECT_EQ(x::ALLTRIM(t.recs[r][0].Str()), recs[r][0].Str());
    for (size_t f : {1u, 2u}) {
      EXPECT_EQ(t.recs[r][f].Str().size(), recs[r][f].Str().size()) << "record " << r + 1 << " field " << f + 1;
      EXPECT_TRUE(t.recs[r][f].Str() == recs[r][f].Str()) << "record " << r + 1 << " field " << f + 1;
    }
  }

  const struct {
    const char* table;
    std::vector<x::TFieldSpec> st;
    std::vector<TRecord> recs;  // the third is refused
    const char *english, *korean;
  } refusals[] = {
      {"huge",
       {{"ID", 'C', 1, 0}, {"NOTE", 'M', 10, 0}, {"NOTE2", 'M', 10, 0}},
       {{x::Value::Char("a"), x::Value::Memo("x"), x::Value::Memo("y")},
        {x::Value::Char("b"), x::Value::Memo(std::string(300000, 'm')), x::Value::Memo("y")},
        {x::Value::Char("c"), x::Value::Memo("x"), x::Value::Memo(std::string(nPacket + 1, 'h'))}},
       "The record is too long for the server (record 3, field NOTE2)\nThe field's text is longer than the server "
       "holds in one value (max_allowed_packet, ",
       "서버에 보내기에 너무 긴 레코드입니다 (레코드 3, 필드 NOTE2)\n이 필드의 내용은 서버가 한 값으로 받는 "
       "길이(max_allowed_packet, "},
      {"wide",
       {{"ID", 'C', 1, 0}, {"BIG", 'N', 20, 0}},
       {{x::Value::Char("a"), x::Value::Int(1)},
        {x::Value::Char("b"), x::Value::Int(2)},
        {x::Value::Char("c"), x::Value::Num(5e19, 0)},  // past a bigint's 9.2e18
        {x::Value::Char("d"), x::Value::Int(4)}},
       "The server refused the record (record 3, field BIG)\n\nOut of range value for column 'BIG'",
       "서버가 이 레코드를 받지 않았습니다 (레코드 3, 필드 BIG)\n\nOut of range value for column 'BIG'"},
  };
  const int nWas = kv::common::NOW_LANG;
  for (const auto& k : refusals) {
    SCOPED_TRACE(k.table);
    MakeTable(d + "/" + k.table + ".dbf", k.st, k.recs);
    for (int lang : {kv::common::kLangEnglish, kv::common::kLangKorean}) {
      kv::common::NOW_LANG = lang;
      x::TWorkArea wa(nullptr, 0);
      wa.Open(d + "/" + k.table + ".dbf", "H", {});
      const TMySqlOutcome e = kv::data::KV_MYSQLEXPORT(*c, wa, k.table, {});
      EXPECT_EQ(e.nStatus, TMySqlOutcome::kFailed);
      // What happened opens the message; the connection is not blamed.
      EXPECT_EQ(kv::sys::Cp949ToUtf8(e.cText).find(lang == kv::common::kLangEnglish ? k.english : k.korean), 0u)
          << kv::sys::Cp949ToUtf8(e.cText);
    }
  }
  kv::common::NOW_LANG = nWas;
  c->Close();
  const std::vector<std::string> tables = Tables();
  EXPECT_EQ(tables, std::vector<std::string>{"memos"}) << "no table of the refused exports, nor their scratch tables";
}

// The scratch table of an export that is gone (killed: the server let its lock go with its connection) is
// dropped by the next export; one whose export still runs (its lock held, on this machine or another) is
// kept, as is a table that only looks alike. The export itself leaves no scratch table and no lock.
TEST_F(MySqlServer, AnExportSweepsTheScratchTablesOfExportsThatAreGone) {
  const std::string d = Scratch("sweep");
  const auto one = [](const x::Value& v) { return v.IsNum() ? v.Num() == 1 : x::ALLTRIM(v.Str()) == "1"; };
  MakeTable(d + "/t.dbf", {{"N", 'N', 3, 0}}, {{x::Value::Int(1)}, {x::Value::Int(2)}});
  auto scratch = [&](const std::string& table, bool lHeld) {
    auto c = Connect();
    EXPECT_TRUE(c && c->CommandQuery("CREATE TABLE `" + table + "` (x INT)"));
    if (lHeld) {
      EXPECT_TRUE(c->Query("SELECT GET_LOCK('" + kv::data::KV_MYSQLSCRATCHLOCK(login.cDatabase, table) + "', 0)"));
      EXPECT_TRUE(one(c->FieldGet(1)));
    }
    return c;
  };
  // A killed export: it took its lock and made its table, then its connection ended.
  scratch("kvtmp_4000001_gone", true)->Close();
  auto live = scratch("kvtmp_4000002_live", true);   // an export still running
  scratch("kvtmp_4000003_never", false)->Close();     // an export that never held a lock: gone as well
  scratch("kvtmp_x_notours", false)->Close();         // not a scratch name
  auto c = Connect();
  ASSERT_TRUE(c);
  // The server lets a closed connection's locks go on a thread of its own, a moment after the client
  // has closed: the test waits for that, as a later export would find it.
  auto awaitGone = [&](const std::string& table) {
    const std::string lock = kv::data::KV_MYSQLSCRATCHLOCK(login.cDatabase, table);
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      ASSERT_TRUE(c->Query("SELECT IS_USED_LOCK('" + lock + "') IS NULL"));
      if (one(c->FieldGet(1))) return;
      ASSERT_LT(std::chrono::steady_clock::now(), patience) << "the server kept a closed connection's lock";
      std::this_thread::yield();
    }
  };
  awaitGone("kvtmp_4000001_gone");
  x::TWorkArea wa(nullptr, 0);
  wa.Open(d + "/t.dbf", "S", {});
  const TMySqlOutcome e = kv::data::KV_MYSQLEXPORT(*c, wa, "swept", {});
  ASSERT_EQ(e.nStatus, TMySqlOutcome::kDone) << kv::sys::Cp949ToUtf8(e.cText);
  std::vector<std::string> tables = Tables();
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"kvtmp_4000002_live", "kvtmp_x_notours", "swept"}));
  // The export let its own lock go: its scratch name is free again.
  const std::string own = kv::data::KV_MYSQLSCRATCHLOCK(login.cDatabase, "kvtmp_" + std::to_string(::getpid()) + "_swept");
  ASSERT_TRUE(live->Query("SELECT IS_USED_LOCK('" + own + "') IS NULL"));
  EXPECT_TRUE(one(live->FieldGet(1)));
  // Once the running export is gone too, the next export sweeps its table.
  live->Close();
  awaitGone("kvtmp_4000002_live");
  const TMySqlOutcome again = kv::data::KV_MYSQLEXPORT(*c, wa, "swept2", {});
  ASSERT_EQ(again.nStatus, TMySqlOutcome::kDone) << kv::sys::Cp949ToUtf8(again.cText);
  tables = Tables();
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"kvtmp_x_notours", "swept", "swept2"}));
  c->Close();
}

TEST_F(MySqlServer, HostileValuesStayValuesInBothEscapingModes) {
  const std::vector<std::string> aHostile = {"x', 1); INSERT INTO hostile (v) VALUES ('injected", "\\', 0); -- ",
                                             "\\\\'; DROP TABLE hostile; -- ", "''\\''", std::string("\0'", 2),
                                             K("한") + "\\' OR 1=1 -- "};
  for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
    auto c = Connect();
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->CommandQuery(std::string("SET SESSION sql_mode = CONCAT(@@sql_mode, '") + (*mode ? "," : "") + mode + "')"));
    c->CommandQuery("DROP TABLE IF EXISTS hostile");
    ASSERT_TRUE(c->CreateTable("hostile", {{"N", 'N', 3, 0}, {"V", 'M', 10, 0}}));
    ASSERT_TRUE(c->USE("hostile"));
    for (size_t i = 0; i < aHostile.size(); ++i) {
      c->Blank();
      c->FieldPut(1, x::Value::Int(static_cast<int64_t>(i)));
      c->FieldPut(2, x::Value::Memo(aHostile[i]));
      EXPECT_TRUE(c->Append()) << mode << " value " << i << ": " << c->LastError();
    }
    ASSERT_TRUE(c->USE("hostile", std::nullopt, "N"));
    ASSERT_EQ(c->RecCount(), static_cast<int64_t>(aHostile.size())) << "mode " << mode;
    for (size_t i = 0; i < aHostile.size(); ++i) {
      c->Goto(static_cast<int64_t>(i) + 1);
      EXPECT_EQ(c->Get("V").Str(), aHostile[i]) << "mode " << mode << " value " << i;
    }
    // The key condition of an UPDATE is a literal as well.
    c->Goto(1);
    c->cWhere = "WHERE N=0";
    c->FieldPut(2, x::Value::Memo(aHostile[1]));
    EXPECT_TRUE(c->Update());
    c->Close();
  }
}

TEST_F(MySqlServer, ExportAsksBeforeReplacingAndRefusesBadNames) {
  const std::string d = Scratch("replace");
  MakeTable(d + "/a.dbf", {{"NAME", 'C', 5, 0}}, {{x::Value::Char("one")}, {x::Value::Char("two")}});
  MakeTable(d + "/b.dbf", {{"AGE", 'N', 3, 0}}, {});
  auto c = Connect();
  ASSERT_TRUE(c);
  x::TWorkArea a(nullptr, 0), b(nullptr, 0);
  a.Open(d + "/a.dbf", "A", {});
  b.Open(d + "/b.dbf", "B", {});
  a.GoTo(2);
  ASSERT_EQ(kv::data::KV_MYSQLEXPORT(*c, a, "Shared", {}).nStatus, TMySqlOutcome::kDone);
  EXPECT_EQ(a.RecNo(), 2);  // back on its record
  int nAsked = 0;
  EXPECT_EQ(kv::data::KV_MYSQLEXPORT(*c, b, "shared ", [&] { return ++nAsked, 3; }).nStatus, TMySqlOutcome::kKept);
  EXPECT_EQ(nAsked, 1);
  ASSERT_TRUE(c->USE("shared"));
  EXPECT_EQ(c->RecCount(), 2);  // kept as it was
  // Replaced by a table without records: the table is made and stays empty.
  EXPECT_EQ(kv::data::KV_MYSQLEXPORT(*c, b, "SHARED", [] { return 1; }).nStatus, TMySqlOutcome::kDone);
  ASSERT_TRUE(c->USE("shared"));
  EXPECT_EQ(c->RecCount(), 0);
  EXPECT_EQ(c->FieldName(1), "AGE");
  for (const std::string& bad : {std::string(65, 'a'), std::string("a\0b", 3)})
    EXPECT_EQ(kv::data::KV_MYSQLEXPORT(*c, a, bad, [] { return 1; }).nStatus, TMySqlOutcome::kFailed);
  EXPECT_EQ(Tables(), std::vector<std::string>{"shared"});
  c->Close();
  // An empty server table is not imported.
  auto i = Connect();
  const TMySqlOutcome o = kv::data::KV_MYSQLIMPORT(*i, "shared", d + "/empty.dbf");
  EXPECT_EQ(o.cText, "This table is empty");
  EXPECT_FALSE(fs::exists(d + "/empty.dbf"));
  i->Close();
}

// The export says the name it stored the table under (server names are lower case), and an import of a name
// the database has no table of says so, with the table whose name differs only in case, in both languages;
// no file is written. A name that cannot be one is said to be no name.
TEST_F(MySqlServer, TheStoredNameIsToldAndAMissingTableIsToldAsMissing) {
  const std::string d = Scratch("names");
  MakeTable(d + "/a.dbf", {{"NAME", 'C', 5, 0}}, {{x::Value::Char("one")}});
  auto c = Connect();
  ASSERT_TRUE(c);
  x::TWorkArea a(nullptr, 0);
  a.Open(d + "/a.dbf", "A", {});
  const TMySqlOutcome e = kv::data::KV_MYSQLEXPORT(*c, a, " Mixed_Case ", {});
  ASSERT_EQ(e.nStatus, TMySqlOutcome::kDone) << kv::sys::Cp949ToUtf8(e.cText);
  EXPECT_EQ(e.cTable, "mixed_case");
  const struct {
    std::string table, english, korean;
  } cases[] = {
      {"Mixed_Case",
       "The database " + login.cDatabase + " has no table named Mixed_Case. A table whose name differs only in case: mixed_case",
       "데이터베이스 " + login.cDatabase + "에 Mixed_Case 테이블이 없습니다. 이름의 대소문자만 다른 테이블: mixed_case"},
      {"nowhere", "The database " + login.cDatabase + " has no table named nowhere.",
       "데이터베이스 " + login.cDatabase + "에 nowhere 테이블이 없습니다."},
      {std::string(65, 'a'), "Not a valid table name: ", "테이블 이름으로 쓸 수 없습니다: "},
  };
  const int nWas = kv::common::NOW_LANG;
  for (const auto& k : cases) {
    for (int lang : {kv::common::kLangEnglish, kv::common::kLangKorean}) {
      SCOPED_TRACE(k.table + (lang == kv::common::kLangEnglish ? " in English" : " in Korean"));
      kv::common::NOW_LANG = lang;
      const TMySqlOutcome o = kv::data::KV_MYSQLIMPORT(*c, k.table, d + "/back.dbf");
      EXPECT_EQ(o.nStatus, TMySqlOutcome::kFailed);
      const std::string said = kv::sys::Cp949ToUtf8(o.cText);
      EXPECT_EQ(said.rfind(lang == kv::common::kLangEnglish ? k.english : k.korean, 0), 0u) << said;
      if (k.table == "nowhere") {
        EXPECT_EQ(said.find(':'), std::string::npos) << "no other table named: " << said;
      }
      EXPECT_FALSE(fs::exists(d + "/back.dbf"));
    }
  }
  kv::common::NOW_LANG = nWas;
  c->Close();
}

// The server connection breaks in the middle: the message, and no table on either side that looks complete.
TEST_F(MySqlServer, ServerGoneMidwayLeavesNothingThatLooksComplete) {
  const std::string d = Scratch("gone");
  std::vector<TRecord> recs;
  for (int r = 0; r < 20000; ++r) recs.push_back({x::Value::Char(std::string(100, static_cast<char>('a' + r % 26))), x::Value::FieldNum(r, 6, 0)});
  MakeTable(d + "/big.dbf", {{"TEXT", 'C', 100, 0}, {"NUM", 'N', 6, 0}}, recs);

  {  // export: cut after 1.5 MB of statements
    TCutProxy proxy(login.nPort, 1500000, true);
    kv::data::TMySqlLogin l = login;
    l.nPort = proxy.Port();
    auto c = kv::data::KV_MYSQLCONNECT(l, nullptr);
    ASSERT_TRUE(c);
    x::TWorkArea wa(nullptr, 0);
    wa.Open(d + "/big.dbf", "B", {});
    const TMySqlOutcome o = kv::data::KV_MYSQLEXPORT(*c, wa, "big", {});
    EXPECT_TRUE(proxy.Cut());
    EXPECT_EQ(o.nStatus, TMySqlOutcome::kFailed);
    EXPECT_EQ(o.cText.rfind(kv::sys::Utf8ToCp949("Server연결이나 권한에 문제가 있어 실패했습니다."), 0), 0u)
        << kv::sys::Cp949ToUtf8(o.cText);
    c->Close();
  }
  for (const auto& t : Tables()) EXPECT_NE(t, "big");  // at most a scratch table, never "big"
  // The whole export with the server there makes the table that the import reads back.
  auto c = Connect();
  x::TWorkArea wa(nullptr, 0);
  wa.Open(d + "/big.dbf", "B", {});
  ASSERT_EQ(kv::data::KV_MYSQLEXPORT(*c, wa, "big", {}).nStatus, TMySqlOutcome::kDone);
  c->Close();

  {  // import: cut after 500 kB of rows, over a file that is there already
    std::ofstream(d + "/old.dbf") << "the old file";
    TCutProxy proxy(login.nPort, 500000, false);
    kv::data::TMySqlLogin l = login;
    l.nPort = proxy.Port();
    auto i = kv::data::KV_MYSQLCONNECT(l, nullptr);
    ASSERT_TRUE(i);
    const TMySqlOutcome o = kv::data::KV_MYSQLIMPORT(*i, "big", d + "/old.dbf");
    EXPECT_TRUE(proxy.Cut());
    EXPECT_EQ(o.nStatus, TMySqlOutcome::kFailed);
    EXPECT_EQ(o.cText.rfind("Please check your internet line or user information for MySQL Access", 0), 0u) << o.cText;
    i->Close();
  }
  std::ifstream in(d + "/old.dbf");
  std::string old((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(old, "the old file");
  for (const auto& e : fs::directory_iterator(d))
    EXPECT_TRUE(e.path().filename() == "big.dbf" || e.path().filename() == "old.dbf") << e.path();
}

// --- synchronisation ---------------------------------------------------------------------------------------

TEST_F(MySqlServer, RecordSetChangesMeetTheServer) {
  auto c = Connect();
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->CreateTable("syn", {{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}}));
  for (const char* n : {"a", "b", "c"}) ASSERT_TRUE(c->CommandQuery(std::string("INSERT INTO syn (NAME, AGE) VALUES ('") + n + "', 1)"));
  ASSERT_TRUE(c->USE("syn"));
  auto s = c->Sync(false);
  ASSERT_EQ(s->RecCount(), 3);
  ASSERT_EQ(s->FieldPos("KV_SYNC"), 3);
  // A row from before the key column has no key and the table no primary key: its change cannot be placed
  // on the server, and saving says so.
  s->GoTo(2);
  s->FieldPut(2, x::Value::FieldNum(20, 3, 0));
  EXPECT_FALSE(s->Save());  // no key yet: not saved on the server, and said so
  // A new row: every field with a fresh 24-character key.
  s->Append();
  s->FieldPut(1, x::Value::Char("new"));
  s->FieldPut(2, x::Value::FieldNum(7, 3, 0));
  ASSERT_TRUE(s->Save(true)) << c->LastError();
  const std::string cKey = s->FieldGet(3).Str();
  EXPECT_EQ(cKey.size(), 24u);
  s->FieldPut(2, x::Value::FieldNum(8, 3, 0));
  EXPECT_TRUE(s->Update());
  // Another cursor sees it; its change reaches memory with the next query.
  auto o = Connect();
  ASSERT_TRUE(o->Query("SELECT AGE FROM syn WHERE KV_SYNC = '" + cKey + "'"));
  EXPECT_EQ(o->FieldGet(1).Num(), 8);
  ASSERT_TRUE(o->CommandQuery("UPDATE syn SET NAME = 'other' WHERE KV_SYNC = '" + cKey + "'"));
  ASSERT_TRUE(s->Query("SELECT * FROM syn ORDER BY NAME"));
  ASSERT_TRUE(s->Seek(x::Value::Char(cKey), "KV_SYNC"));
  EXPECT_EQ(x::TRIM(s->FieldGet(1).Str()), "other");
  // Deleting a row other than the current one removes that row on the server.
  s->GoTo(1);
  const int64_t nRow = s->RecNo();
  ASSERT_TRUE(s->Seek(x::Value::Char(cKey), "KV_SYNC"));
  const int64_t nKeyRow = s->RecNo();
  s->GoTo(nRow);
  ASSERT_TRUE(s->Delete(nKeyRow));
  ASSERT_TRUE(o->Query("SELECT COUNT(*) FROM syn WHERE KV_SYNC = '" + cKey + "'"));
  EXPECT_EQ(o->FieldGet(1).Num(), 0);
  ASSERT_TRUE(o->Query("SELECT COUNT(*) FROM syn"));
  EXPECT_EQ(o->FieldGet(1).Num(), 3);
  o->Close();
  c->Close();
}

// With a history table every insert, change and deletion leaves a row there: the state, the user text, the
// date and time, and the data as it was before a change or deletion (as it became for a new row); the
// running number comes from the server.
TEST_F(MySqlServer, HistoryTableRecordsEveryChangeWithTheDataBeforeIt) {
  auto c = Connect();
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->CreateTable("hist_t", {{"ID", 'N', 5, 0}, {"NAME", 'C', 10, 0}}));
  ASSERT_TRUE(c->CommandQuery("ALTER TABLE hist_t ADD PRIMARY KEY (ID)"));  // the key that places a change
  ASSERT_TRUE(c->USE("hist_t"));
  ASSERT_TRUE(c->SetHistory("hist_log", "clerk 7"));
  ASSERT_TRUE(c->File("hist_log")) << "the history table is made on first use";
  c->Blank();
  c->FieldPut(1, x::Value::FieldNum(1, 5, 0));
  c->FieldPut(2, x::Value::Char("first"));
  ASSERT_TRUE(c->Insert()) << c->LastError();
  ASSERT_TRUE(c->USE("hist_t"));
  c->FieldPut(2, x::Value::Char("second"));
  ASSERT_TRUE(c->Update()) << c->LastError();
  ASSERT_TRUE(c->USE("hist_t"));
  ASSERT_TRUE(c->Delete());
  auto h = Connect();
  ASSERT_TRUE(h->Query("SELECT KV_HIS_NUM, KV_HIS_STATE, KV_HIS_ID, KV_HIS_DATE, KV_HIS_TIME, ID, NAME FROM hist_log "
                       "ORDER BY KV_HIS_NUM"));
  struct TRow {
    const char* state;
    const char* name;
  } want[] = {{"NEW", "first"}, {"CHG", "first"}, {"DEL", "second"}};
  ASSERT_EQ(h->RecCount(), 3);
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(want[r].state);
    h->Goto(r + 1);
    EXPECT_EQ(h->FieldGet(1).Num(), r + 1) << "the server's running number";
    EXPECT_EQ(x::TRIM(h->FieldGet(2).Str()), want[r].state);
    EXPECT_EQ(x::TRIM(h->FieldGet(3).Str()), "clerk 7");
    EXPECT_TRUE(h->FieldGet(4).IsDate());
    EXPECT_FALSE(h->FieldGet(4).Empty());
    EXPECT_EQ(h->FieldGet(5).Str().size(), 8u) << "hh:mm:ss";
    EXPECT_EQ(h->FieldGet(6).Num(), 1);
    EXPECT_EQ(x::TRIM(h->FieldGet(7).Str()), want[r].name);
  }
  h->Close();
  c->Close();
}

// Two programs add rows to one table and each edits its own field of every row: nothing is lost.
TEST_F(MySqlServer, TwoProgramsEditingOneTableLoseNoUpdate) {
  auto c = Connect();
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->CreateTable("pair", {{"NAME", 'C', 10, 0}, {"A", 'N', 5, 0}, {"B", 'N', 5, 0}}));
  ASSERT_TRUE(c->USE("pair"));
  auto s = c->Sync(false);
  for (int i = 0; i < 10; ++i) {
    s->Append();
    s->FieldPut(1, x::Value::Char("seed"));
    ASSERT_TRUE(s->Save(true));
  }
  c->Close();
  constexpr int kAdds = 40;
  std::vector<pid_t> kids;
  for (int k = 0; k < 2; ++k) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int rc = 0;
      auto m = kv::data::KV_MYSQLCONNECT(login, nullptr);
      if (!m || !m->USE("pair")) ::_exit(2);
      auto r = m->Sync(false);
      const int nField = k == 0 ? 2 : 3;
      for (r->GoTop(); !r->Eof(); r->Skip(1)) {
        r->FieldPut(nField, x::Value::FieldNum(1, 5, 0));
        if (!r->Update()) {
          std::fprintf(stderr, "child %d: update refused: %s\n", k, m->LastError().c_str());
          rc = 3;
        }
        if (r->RecNo() == r->RecCount()) break;
      }
      for (int i = 0; i < kAdds; ++i) {
        r->Append();
        r->FieldPut(1, x::Value::Char(k == 0 ? "first" : "second"));
        r->FieldPut(nField, x::Value::FieldNum(i, 5, 0));
        if (!r->Save(true)) {
          std::fprintf(stderr, "child %d: insert refused: %s\n", k, m->LastError().c_str());
          rc = 4;
        }
      }
      m->Close();
      ::_exit(rc);
    }
    kids.push_back(pid);
  }
  for (pid_t p : kids) {
    int st = 0;
    ::waitpid(p, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "child status " << st;
  }
  auto o = Connect();
  // Every seed row has both programs' changes.
  ASSERT_TRUE(o->Query("SELECT COUNT(*), COUNT(DISTINCT KV_SYNC) FROM pair WHERE NAME = 'seed' AND A = 1 AND B = 1"));
  EXPECT_EQ(o->FieldGet(1).Num(), 10);
  EXPECT_EQ(o->FieldGet(2).Num(), 10);
  ASSERT_TRUE(o->Query("SELECT COUNT(*), COUNT(DISTINCT KV_SYNC) FROM pair WHERE NAME <> 'seed'"));
  EXPECT_EQ(o->FieldGet(1).Num(), 2 * kAdds);
  EXPECT_EQ(o->FieldGet(2).Num(), 2 * kAdds);
  o->Close();
}

// A synchronised record set with a field of its own holding each order's lines: the server gets and keeps
// its columns alone, and the lines stay in memory through inserts, updates, sorting and resizing.
TEST_F(MySqlServer, NestedRecordSetsStayInMemoryBesideTheServerColumns) {
  auto c = Connect();
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->CreateTable("orders", {{"NAME", 'C', 10, 0}}));
  ASSERT_TRUE(c->USE("orders"));
  auto s = c->Sync(false);
  s->AddField("LINES");
  kv::win::script::ResetMessageBoxes();
  auto lines = [](int n) {
    auto l = kv::data::KV_ADBCREATE({{"QTY", 'N', 3, 0}, {"ITEM", 'C', 5, 0}});
    for (int i = 1; i <= n; ++i) {
      l->Append();
      l->FieldPut(1, x::Value::FieldNum(i, 3, 0));
      l->FieldPut(2, x::Value::Char("i" + std::to_string(i)));
      l->Save();
    }
    return l;
  };
  for (int n = 1; n <= 2; ++n) {
    s->Append();
    s->FieldPut(1, x::Value::Char("order" + std::to_string(n)));
    s->FieldPut(3, x::Value::Obj(lines(n)));
    ASSERT_TRUE(s->Save(true)) << c->LastError();
  }
  EXPECT_TRUE(kv::win::script::TakeMessageBoxes().empty()) << "a field the server lacks stays in memory quietly";
  // The lines of row 2 gain a field; row 1's take its shape, and then every row's fields are sorted.
  kv::data::NestedRecordSet(s->aData[1][2])->AddField("NOTE", {}, x::Value::Char("-"));
  s->dbResize("LINES", 2);
  s->dbSortField("LINES");
  s->GoTo(1);
  s->FieldPut(1, x::Value::Char("first"));
  ASSERT_TRUE(s->Update()) << c->LastError();
  auto l1 = kv::data::NestedRecordSet(s->FieldGet(3));
  ASSERT_TRUE(l1);
  EXPECT_EQ(l1->aFields, (std::vector<std::string>{"ITEM", "NOTE", "QTY"}));
  l1->GoTop();
  EXPECT_EQ(x::TRIM(l1->FieldGet(1).Str()), "i1");
  EXPECT_EQ(l1->FieldGet(2).Str(), "-");
  // The server holds the two rows with their names and keys, and nothing else.
  auto o = Connect();
  ASSERT_TRUE(o->USE("orders", std::nullopt, "NAME"));
  EXPECT_EQ(o->FCount(), 2);
  ASSERT_EQ(o->RecCount(), 2);
  o->GoTop();
  EXPECT_EQ(x::TRIM(o->FieldGet(1).Str()), "first");
  EXPECT_EQ(x::TRIM(o->FieldGet(2).Str()), x::TRIM(s->FieldGet(2).Str()));
  o->Skip(1);
  EXPECT_EQ(x::TRIM(o->FieldGet(1).Str()), "order2");
  // Deleting the first row removes it on both sides; the second keeps its lines.
  ASSERT_TRUE(s->Delete(1));
  ASSERT_EQ(s->RecCount(), 1);
  EXPECT_EQ(kv::data::NestedRecordSet(s->FieldGet(3))->RecCount(), 2);
  ASSERT_TRUE(o->USE("orders"));
  EXPECT_EQ(o->RecCount(), 1);
  o->Close();
  c->Close();
}

TEST_F(MySqlServer, WrongPasswordDoesNotConnect) {
  kv::data::TMySqlLogin l = login;
  l.cPassword += "x";
  TMySqlOutcome o;
  EXPECT_FALSE(kv::data::KV_MYSQLCONNECT(l, &o));
  // The box's text, then the server's own reason.
  EXPECT_EQ(o.cText.rfind("Please check your internet line or user information for MySQL Access\n\nAccess denied for user", 0), 0u)
      << o.cText;
  EXPECT_EQ(o.cTitle, "Connection failed");
}

// The server sends a character the connection's code page (CP949) has no code for as "?": the import counts them
// and says how many with its count of records, in texts of every character set (a German name in utf8mb4 and
// latin1, an emoji in a memo), not the "?" a text holds itself, nor a Korean text, a euckr column or bytes; a table
// that loses nothing says nothing more.
TEST_F(MySqlServer, TheImportSaysHowManyCharactersTheCodePageCouldNotKeep) {
  const std::string d = Scratch("unkept");
  auto c = Connect();
  ASSERT_TRUE(c);
  // The texts go in as UTF-8 bytes (the connection speaks euckr, which has no "ü" to send).
  const auto u8 = [](const std::string& hex) { return "CONVERT(X'" + hex + "' USING utf8mb4)"; };
  ASSERT_TRUE(c->CommandQuery(
      "CREATE TABLE lost (name VARCHAR(20) CHARACTER SET utf8mb4, city VARCHAR(20) CHARACTER SET latin1, "
      "note TEXT CHARACTER SET utf8mb4, kr VARCHAR(10) CHARACTER SET euckr, raw VARBINARY(10), n INT)"))
      << c->LastError();
  ASSERT_TRUE(c->CommandQuery(
      "INSERT INTO lost VALUES (" + u8("4DC3BC6C6C6572") + ", " + u8("4BC3B66C6E") + ", " + u8("C3A9F09F988020613F62") +
      ", " + u8("ED959CEAB8803F") + ", X'FF3F', 1), (" + u8("7768793F") + ", NULL, NULL, NULL, NULL, NULL), (" +
      u8("ED959CEAB5AD") + ", " + u8("C3A9") + ", '', '', '', 3)"))
      << c->LastError();
  ASSERT_TRUE(c->CommandQuery("CREATE TABLE kept (name VARCHAR(20), n INT)"));
  ASSERT_TRUE(c->CommandQuery("INSERT INTO kept VALUES (" + u8("7768793F20ED959CEAB880") + ", 1)"));
  const TMySqlOutcome lost = kv::data::KV_MYSQLIMPORT(*c, "lost", d + "/lost.dbf");
  ASSERT_EQ(lost.nStatus, TMySqlOutcome::kDone) << kv::sys::Cp949ToUtf8(lost.cText);
  EXPECT_EQ(lost.nRows, 3);
  // Müller 1, Köln 1, "é😀 a?b" 2 (its own "?" kept), "한글?" none, bytes none, "why?" none, "한국" none, "é" 1.
  EXPECT_EQ(lost.cText, kv::data::UnkeptNotice(5));
  EXPECT_EQ(lost.cTitle, "MySQL");
  const TMySqlOutcome kept = kv::data::KV_MYSQLIMPORT(*c, "kept", d + "/kept.dbf");
  ASSERT_EQ(kept.nStatus, TMySqlOutcome::kDone) << kv::sys::Cp949ToUtf8(kept.cText);
  EXPECT_EQ(kept.cText, "");
  c->Close();
  const TTable t = ReadTable(d + "/lost.dbf");
  ASSERT_EQ(t.recs.size(), 3u);
  EXPECT_EQ(x::TRIM(t.recs[0][0].Str()), "M?ller");
  EXPECT_EQ(t.recs[0][2].Str(), "?? a?b");
  EXPECT_EQ(x::TRIM(t.recs[2][0].Str()), K("한국"));
}

}  // namespace
}  // namespace kvmysqltest
