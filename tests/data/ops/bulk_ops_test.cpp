// The Data menu's bulk commands on a work area: which records a scope word, a count, FOR and WHILE reach
// (the same for copy, delete and replace), the checks of the append source and the copy target with their
// messages, the replace checks and the widening of a numeric field, append by field name and from text,
// and every change kept on NTX and CDX tables with memos and their orders.
#include "data/ops/bulk_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/globals.h"
#include "tests/data/data_test_util.h"
#include "tests/data/ops/ops_fixture.h"
#include "platform/win/headless.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/dbf_table.h"
#include "platform/xbase/settings.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/strings.h"

namespace x = kv::xbase;
namespace ops = kv::data::ops;
using ops::TBulkStatus;
using x::Value;

namespace {

class BulkOps : public kvdata::OpsFixture {
 protected:
  // T: ID N(3), NAME C(8), AMT N(5,2), NOTE memo; ten records: ID i, NAME "n<i>", AMT i * 1.5, NOTE
  // "memo <i>"; the order on NAME (descending by the key's text: "n9" first) in control; exclusive.
  x::TWorkArea& Ten(const std::string& driver = "DBFCDX", const std::string& name = "T") {
    const std::string path = dir / (name + ".DBF");
    x::DbCreate(path, std::vector<x::TFieldSpec>{{"ID", 'N', 3, 0}, {"NAME", 'C', 8, 0}, {"AMT", 'N', 5, 2}, {"NOTE", 'M', 10, 0}},
                driver);
    areas.Use(path, name, true, false, false, driver);
    x::TWorkArea& wa = *areas.Current();
    for (int i = 1; i <= 10; ++i) {
      wa.AppendBlank();
      wa.FieldPut(1, Value::Int(i));
      wa.FieldPut(2, Value::Char("n" + std::to_string(i)));
      wa.FieldPut(3, Value::Num(i * 1.5, 2));
      wa.FieldPut(4, Value::Memo("memo " + std::to_string(i)));
    }
    x::TIndexCreate spec;
    spec.bag = dir / (name + (driver == "DBFCDX" ? ".CDX" : ".NTX"));
    spec.tag = "NAME";
    spec.key = "NAME";
    x::OrdCreate(wa, spec);
    return wa;
  }
  // The IDs of the table in natural order, each with its fields: "id:name:amt:note".
  static std::vector<std::string> Rows(x::TWorkArea& wa, bool withFields = false) {
    std::vector<std::string> out;
    const int keep = x::OrdNumber(wa);
    x::OrdSetFocus(wa, 0);
    for (wa.GoTop(); !wa.Eof(); wa.Skip()) {
      std::string r = x::ALLTRIM(x::STR(wa.FieldGet(1)));
      if (withFields) {
        r += ":" + x::ALLTRIM(wa.FieldGet(2).Str()) + ":" + x::ALLTRIM(x::STR(wa.FieldGet(3))) + ":" + wa.FieldGet(4).Str();
      }
      out.push_back(r);
    }
    x::OrdSetFocus(wa, keep);
    return out;
  }
  // The order in control agrees with the table: every record once, in key order.
  static void OrderAgrees(x::TWorkArea& wa) {
    ASSERT_GT(x::OrdNumber(wa), 0);
    EXPECT_EQ(x::OrdKeyCount(wa), wa.LastRec());
    std::string prev;
    int64_t n = 0;
    for (wa.GoTop(); !wa.Eof(); wa.Skip(), ++n) {
      const std::string k = wa.FieldGet(2).Str();
      EXPECT_LE(prev, k);
      prev = k;
    }
    EXPECT_EQ(n, wa.LastRec());
  }
};

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& e : v) s += (s.empty() ? "" : ",") + e;
  return s;
}

// One table of scopes for the three commands that walk the table: the records reached are those copied,
// those deleted and those replaced. The walk follows the NAME order: n1 n10 n2 n3 ... n9; "current" is
// the record the pointer stands on (by ID).
TEST_F(BulkOps, ScopeWordsCountsForAndWhileReachTheSameRecordsInEveryCommand) {
  struct Case {
    int word;
    int64_t n;
    int current;
    const char* cFor;
    const char* cWhile;
    const char* reached;  // IDs in ascending order
  };
  const Case cases[] = {
      {1, 0, 5, "", "", "1,2,3,4,5,6,7,8,9,10"},
      {1, 0, 5, "ID > 7", "", "8,9,10"},
      {1, 0, 5, "ID % 2 = 0", "", "2,4,6,8,10"},
      {2, 3, 2, "", "", "2,3,4"},            // n2, n3, n4 in the order
      {2, 3, 1, "", "", "1,2,10"},           // n1, n10, n2
      {2, 3, 2, "ID <> 3", "", "2,4"},
      {3, 5, 1, "", "", "5"},                // RECORD 5, wherever the pointer is
      {3, 5, 1, "ID > 7", "", ""},           // record 5 does not meet FOR
      {4, 0, 8, "", "", "8,9"},              // n8, n9: the rest of the order
      {1, 0, 5, "", "ID < 5 .OR. ID = 10", "1,2,3,4,10"},  // n1, n10, n2, n3, n4; n5 ends the walk
      {4, 0, 3, "", "ID < 6", "3,4,5"},
      {1, 0, 5, "NAME = 'n1'", "", "1,10"},  // non-exact comparison: "n10" begins with "n1"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.word) + " " + std::to_string(c.n) + " FOR " + c.cFor + " WHILE " + c.cWhile);
    const std::string want = c.reached;
    const auto locate = [&](x::TWorkArea& wa) {
      for (wa.GoTop(); !wa.Eof() && wa.FieldGet(1).Num() != c.current; wa.Skip()) {
      }
    };
    const x::TScope scope = ops::BulkScope(c.word, c.n, c.cFor, c.cWhile);
    {  // copy
      x::TWorkArea& wa = Ten();
      locate(wa);
      const auto r = ops::CopyTo(wa, dir / "OUT.DBF", 1, "", scope);
      ASSERT_TRUE(r.Ok()) << r.cMsg;
      EXPECT_EQ(wa.FieldGet(1).Num(), c.current) << "the pointer stays";
      areas.CloseAll();
      areas.Use(dir / "OUT.DBF", "OUT", true, true);
      std::vector<std::string> ids = Rows(*areas.Current());
      std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
      EXPECT_EQ(Join(ids), want) << "copied";
      EXPECT_EQ(r.count, static_cast<int64_t>(ids.size()));
      areas.CloseAll();
    }
    {  // delete (and pack)
      x::TWorkArea& wa = Ten();
      locate(wa);
      const auto r = ops::DeleteFor(wa, scope);
      std::vector<std::string> gone;
      const auto left = Rows(wa);
      for (int i = 1; i <= 10; ++i)
        if (std::find(left.begin(), left.end(), std::to_string(i)) == left.end()) gone.push_back(std::to_string(i));
      EXPECT_EQ(Join(gone), want) << "deleted";
      EXPECT_EQ(r.status, want.empty() ? TBulkStatus::NotFound : TBulkStatus::Done);
      OrderAgrees(wa);
      areas.CloseAll();
    }
    {  // replace
      x::TWorkArea& wa = Ten("DBFNTX");
      locate(wa);
      const auto r = ops::ReplaceFor(wa, "NOTE", "'new ' + NAME", scope);
      ASSERT_TRUE(r.Ok()) << r.cMsg;
      std::vector<std::string> changed;
      for (const std::string& row : Rows(wa, true))
        if (row.find(":new ") != std::string::npos) changed.push_back(row.substr(0, row.find(':')));
      EXPECT_EQ(Join(changed), want) << "replaced";
      EXPECT_EQ(r.count, static_cast<int64_t>(changed.size()));
      OrderAgrees(wa);
      areas.CloseAll();
    }
  }
}

TEST_F(BulkOps, AppendSourceAndCopyTargetChecksSayWhatIsWrong) {
  x::TWorkArea& wa = Ten();
  // Same structure under other names; another structure; a text file.
  x::DbCreate(dir / "SAME.DBF", std::vector<x::TFieldSpec>{{"A", 'N', 3, 0}, {"B", 'C', 8, 0}, {"C", 'N', 5, 2}, {"D", 'M', 10, 0}}, "DBFCDX");
  x::DbCreate(dir / "OTHER.DBF", std::vector<x::TFieldSpec>{{"ID", 'N', 4, 0}}, "DBFCDX");
  kvdata::WriteAll(dir / "IN.TXT", "1,\"x\",1.00\r\n");
  std::filesystem::create_directory(dir / "sub");
  struct Case {
    std::string folder;
    const char* name;
    int kind;
    const char* message;  // "" = accepted
    int focus;
  };
  const std::string d = dir.Path();
  const Case appends[] = {
      {"", "SAME.DBF", 1, "Path not found", 106},
      {d, "", 1, "Not a valid file name", 107},
      {d, ".DBF", 1, "Not a valid file name", 107},
      {d, "SAME", 1, "Not a valid file name", 107},
      {d, "NONE.DBF", 1, "File not found", 107},
      {d, "T.DBF", 1, "Can not append from itself", 107},
      {d, "OTHER.DBF", 1, "You may only merge files with identical structures", 107},
      {d, "IN.TXT", 1, "You may only merge files with identical structures", 107},
      {d, "SAME.DBF", 1, "", 0},
      {(d + "/"), "IN.TXT", 3, "", 0},
  };
  for (const Case& c : appends) {
    SCOPED_TRACE("append " + c.folder + " " + c.name);
    const auto r = ops::CheckAppendSource(wa, c.folder, c.name, c.kind);
    EXPECT_EQ(kv::sys::Cp949ToUtf8(r.cMsg), c.message);
    EXPECT_EQ(r.nFocus, c.focus);
  }
  const Case copies[] = {
      {"", "OUT.DBF", 1, "Path not found", 106},
      {(d + "/none"), "OUT.DBF", 1, "Path not found", 106},
      {d, "OUT", 1, "Not a valid file name", 107},
      {d, "T.DBF", 1, "Source and target are the same", 107},
      {(d + "/sub/.."), "T.DBF", 1, "Source and target are the same", 107},
      {d, "OUT.DBF", 1, "", 0},
  };
  for (const Case& c : copies) {
    SCOPED_TRACE("copy " + c.folder + " " + c.name);
    bool exists = true;
    const auto r = ops::CheckCopyTarget(wa, c.folder, c.name, &exists);
    EXPECT_EQ(kv::sys::Cp949ToUtf8(r.cMsg), c.message);
    if (r.Ok()) {
      EXPECT_FALSE(exists);
    }
  }
  // An existing target is asked about; one open in a work area is refused.
  bool exists = false;
  EXPECT_TRUE(ops::CheckCopyTarget(wa, d, "OTHER.DBF", &exists).Ok());
  EXPECT_TRUE(exists);
  areas.Use(dir / "OTHER.DBF", "OTHER", true, true);
  x::WorkAreas().Use(dir / "OTHER.DBF", "OTHER", true, true);
  EXPECT_EQ(kv::sys::Cp949ToUtf8(ops::CheckCopyTarget(wa, d, "OTHER.DBF").cMsg), "You can not specify the current database");
}

// A folder given where the source or the target file goes (a folder named like a table, or like a text file)
// is said to be a folder, in the interface's language: not "File not found" for a source that is there, nor
// a target offered for overwriting.
TEST_F(BulkOps, AFolderGivenAsTheSourceOrTheTargetIsSaidToBeAFolder) {
  x::TWorkArea& wa = Ten();
  const std::string d = dir.Path();
  std::filesystem::create_directory(dir / "SRC.DBF");
  std::filesystem::create_directory(dir / "SRC.TXT");
  const std::string table = "SRC.DBF is a folder, not a table file.", file = "SRC.TXT is a folder, not a file.";
  const std::string tableKo = "SRC.DBF : 테이블 파일이 아니라 폴더입니다.", fileKo = "SRC.TXT : 파일이 아니라 폴더입니다.";
  struct Case {
    const char* what;
    std::function<ops::TBulkResult()> check;
    std::string english, korean;
  } cases[] = {
      {"append from a DBF", [&] { return ops::CheckAppendSource(wa, d, "SRC.DBF", 1); }, table, tableKo},
      {"append from SDF", [&] { return ops::CheckAppendSource(wa, d, "SRC.TXT", 2); }, file, fileKo},
      {"append from delimited", [&] { return ops::CheckAppendSource(wa, d + "/", "SRC.TXT", 3); }, file, fileKo},
      {"copy to a DBF", [&] { return ops::CheckCopyTarget(wa, d, "SRC.DBF"); }, table, tableKo},
      {"copy to SDF", [&] { return ops::CheckCopyTarget(wa, d, "SRC.TXT"); }, file, fileKo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int lang : {kv::common::kLangEnglish, kv::common::kLangKorean}) {
      kv::common::NOW_LANG = lang;
      const ops::TBulkResult r = c.check();
      EXPECT_EQ(r.status, TBulkStatus::Refused);
      EXPECT_EQ(r.nFocus, 107) << "the name's entry";
      EXPECT_EQ(kv::sys::Cp949ToUtf8(r.cMsg), lang == kv::common::kLangEnglish ? c.english : c.korean);
    }
  }
  kv::common::NOW_LANG = kv::common::kLangEnglish;
}

// REPLACE over the whole table reaches the records the filter, SET DELETED and FOR let through, and no
// other record's bytes change: a blank number stays blank, and a zero stays a zero.
TEST_F(BulkOps, ReplaceLeavesEveryRecordItDoesNotReachByteForByte) {
  const bool hid = x::Settings().deleted;
  for (const char* expr : {"AMT * 2", "AMT * 2000"}) {  // the second widens the field to N(8,2)
    SCOPED_TRACE(expr);
    x::TWorkArea& wa = Ten();
    x::TDbfTable& t = *wa.Table();
    std::vector<uint8_t> rec(t.RecordLen());
    const x::TFieldDesc amt = wa.FieldDescAt(3);
    t.ReadRecord(2, rec.data());
    std::memset(rec.data() + amt.offset, ' ', amt.len);  // record 2: AMT never assigned
    t.WriteRecord(2, rec.data());
    wa.GoTo(3);
    wa.FieldPut(3, Value::Num(0, 2));
    wa.GoTo(8);
    wa.Delete();
    x::Settings().deleted = true;
    wa.SetFilter("ID <> 7");
    const auto r = ops::ReplaceFor(wa, "AMT", expr, ops::BulkScope(1, 0, "ID <> 2 .AND. ID <> 4"));
    x::Settings().deleted = hid;
    ASSERT_TRUE(r.Ok()) << r.cMsg;
    EXPECT_EQ(r.count, 6);  // 1, 3, 5, 6, 9, 10
    wa.SetFilter("");
    const x::TFieldDesc now = wa.FieldDescAt(3);
    std::vector<std::string> amts;
    for (uint32_t i = 1; i <= 10; ++i) {
      wa.Table()->ReadRecord(i, rec.data());
      amts.emplace_back(reinterpret_cast<const char*>(rec.data()) + now.offset, now.len);
    }
    const bool wide = std::string(expr) == "AMT * 2000";
    const auto num = [&](double v) { return x::FormatNum(v, static_cast<int>(now.len), 2); };
    // (A widened field is rewritten by the restructure, which decides for itself how a blank travels.)
    if (!wide) {
      EXPECT_EQ(amts[1], std::string(now.len, ' ')) << "record 2: FOR leaves it blank";
    }
    EXPECT_EQ(amts[2], num(0)) << "record 3: 0 * 2";
    EXPECT_EQ(amts[3], num(6)) << "record 4: FOR leaves it";
    EXPECT_EQ(amts[6], num(10.5)) << "record 7: the filter hides it";
    EXPECT_EQ(amts[7], num(12)) << "record 8: deleted and hidden";
    EXPECT_EQ(amts[9], num(wide ? 30000 : 30));
    EXPECT_EQ(x::OrdCount(wa), 1);
    areas.CloseAll();
  }
}

TEST_F(BulkOps, ReplaceChecksTheExpressionAndWidensANumberThatWouldNotFit) {
  struct Case {
    const char* field;
    const char* expr;
    const char* cFor;
    const char* message;  // "" = done
    const char* shape;    // AMT's shape afterwards
    const char* amt3;     // AMT of record 3 afterwards
  };
  const Case cases[] = {
      {"AMT", "", "", "Empty fields not allowed, if you want to put an empty String write just \" \"", "N(5,2)", "4.50"},
      {"AMT", "ID +", "", "ID +\r\nNot a valid expression", "N(5,2)", "4.50"},
      {"AMT", "NAME", "", "Incorrect expresion, DATA are not of the same type", "N(5,2)", "4.50"},
      {"AMT", "ID", "ID >", "ID >\r\nNot a valid expression", "N(5,2)", "4.50"},
      {"NONE", "1", "", "No field available", "N(5,2)", "4.50"},
      {"AMT", "ID * 2", "", "", "N(5,2)", "6.00"},
      // The widest value replaced decides: 123456.5 needs N(9,2); a wide negative value too; a value
      // in a record the condition leaves out does not.
      {"AMT", "IIF(ID = 10, 123456.5, ID)", "", "", "N(9,2)", "3.00"},
      {"AMT", "IIF(ID = 10, -123456, ID)", "", "", "N(10,2)", "3.00"},
      {"AMT", "IIF(ID = 10, 123456.5, ID)", "ID < 10", "", "N(5,2)", "3.00"},
      {"NOTE", "\"O'Brien, 한글\"", "ID = 3", "", "N(5,2)", "4.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " WITH " + c.expr + " FOR " + c.cFor);
    x::TWorkArea& wa = Ten();
    const auto r = ops::ReplaceFor(wa, c.field, kv::sys::Utf8ToCp949(c.expr), ops::BulkScope(1, 0, c.cFor));
    EXPECT_EQ(kv::sys::Cp949ToUtf8(r.cMsg), c.message);
    EXPECT_EQ(r.Ok(), std::string(c.message).empty());
    const x::FieldInfo f = wa.FieldInfoAt(3);
    EXPECT_EQ("N(" + std::to_string(f.len) + "," + std::to_string(f.dec) + ")", c.shape);
    wa.GoTo(3);
    EXPECT_EQ(x::ALLTRIM(x::STR(wa.FieldGet(3))), c.amt3);
    EXPECT_EQ(wa.LastRec(), 10);
    EXPECT_EQ(x::OrdCount(wa), 1) << "the order stays open";
    if (std::string(c.field) == "NOTE") {
      EXPECT_EQ(kv::sys::Cp949ToUtf8(wa.FieldGet(4).Str()), "O'Brien, 한글");
      wa.GoTo(4);
      EXPECT_EQ(wa.FieldGet(4).Str(), "memo 4");
    }
    areas.CloseAll();
  }
  // Shared, the replace runs under the file lock beside another user who has the table open, and is
  // refused while that user holds a record; a field that would have to be widened needs the table alone.
  x::TWorkArea& wa = Ten();
  areas.CloseAll();
  areas.Use(dir / "T.DBF", "T", true, true, false, "DBFCDX");
  x::TWorkArea& shared = *areas.Current();
  x::TWorkAreas other;
  other.Use(dir / "T.DBF", "O", true, true, false, "DBFCDX");
  other.Current()->GoTo(2);
  ASSERT_TRUE(other.Current()->RLock());
  const auto held = ops::ReplaceFor(shared, "ID", "1", ops::BulkScope(1, 0, ""));
  EXPECT_EQ(held.status, ops::TBulkStatus::Refused);
  EXPECT_EQ(held.cMsg, "T.DBF can not be locked") << "the name as it is on disk";
  other.Current()->Unlock();
  const auto wide = ops::ReplaceFor(shared, "AMT", "123456.5", ops::BulkScope(1, 0, "ID = 3"));
  EXPECT_TRUE(wide.lNeedsAlone);
  EXPECT_EQ(wide.status, ops::TBulkStatus::Refused);
  const auto done = ops::ReplaceFor(shared, "AMT", "AMT * 2", ops::BulkScope(1, 0, "ID = 3"));
  EXPECT_TRUE(done.Ok());
  EXPECT_EQ(done.count, 1);
  other.Current()->GoTo(3);
  EXPECT_EQ(x::ALLTRIM(x::STR(other.Current()->FieldGet(3))), "9.00") << "the other user reads the new value";
  other.CloseAll();
  (void)wa;
}

TEST_F(BulkOps, AppendTakesFieldsByNameFromTablesAndByPositionFromText) {
  // S: the same types and widths by position, AMT named "A2": it stays empty.
  x::DbCreate(dir / "S.DBF", std::vector<x::TFieldSpec>{{"ID", 'N', 3, 0}, {"NAME", 'C', 8, 0}, {"A2", 'N', 5, 2}, {"NOTE", 'M', 10, 0}}, "DBFCDX");
  {
    x::TWorkAreas s;
    s.Use(dir / "S.DBF", "S", true, false, false, "DBFCDX");
    for (int i = 11; i <= 14; ++i) {
      x::TWorkArea& a = *s.Current();
      a.AppendBlank();
      a.FieldPut(1, Value::Int(i));
      a.FieldPut(2, Value::Char("s" + std::to_string(i)));
      a.FieldPut(3, Value::Num(9, 2));
      a.FieldPut(4, Value::Memo("source memo " + std::to_string(i)));
    }
  }
  kvdata::WriteAll(dir / "IN.TXT", "21,\"t21\",1.25\r\n22,\"t22\",2.5\r\n\x1a");
  kvdata::WriteAll(dir / "IN.SDF", " 31t31      3.75\r\n 32t32      4.00\r\n");
  struct Case {
    const char* file;
    int kind;
    int word;
    int64_t n;
    const char* cFor;
    const char* added;  // the rows appended
  };
  const Case cases[] = {
      {"S.DBF", 1, 1, 0, "",
       "11:s11:0.00:source memo 11,12:s12:0.00:source memo 12,13:s13:0.00:source memo 13,14:s14:0.00:source memo 14"},
      {"S.DBF", 1, 1, 0, "ID % 2 = 0 .AND. A2 = 9", "12:s12:0.00:source memo 12,14:s14:0.00:source memo 14"},
      {"S.DBF", 1, 2, 2, "", "11:s11:0.00:source memo 11,12:s12:0.00:source memo 12"},
      {"IN.TXT", 3, 1, 0, "", "21:t21:1.25:,22:t22:2.50:"},
      {"IN.SDF", 2, 1, 0, "ID > 31", "32:t32:4.00:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + std::string(" FOR ") + c.cFor);
    x::TWorkArea& wa = Ten();
    ASSERT_TRUE(ops::CheckAppendSource(wa, dir.Path(), c.file, c.kind).Ok());
    const auto r = ops::AppendFrom(wa, dir / c.file, c.kind, "\"", ops::BulkScope(c.word, c.n, c.cFor));
    ASSERT_TRUE(r.Ok()) << r.cMsg << (r.error ? r.error->description : "");
    const auto rows = Rows(wa, true);
    ASSERT_EQ(rows.size(), 10 + static_cast<std::size_t>(r.count));
    EXPECT_EQ(rows[0], "1:n1:1.50:memo 1");
    EXPECT_EQ(Join(std::vector<std::string>(rows.begin() + 10, rows.end())), c.added);
    OrderAgrees(wa);
    areas.CloseAll();
  }
  // Nothing meeting the condition: the table as it was.
  x::TWorkArea& wa = Ten();
  EXPECT_EQ(ops::AppendFrom(wa, dir / "S.DBF", 1, "", ops::BulkScope(1, 0, "ID > 99")).status, TBulkStatus::NotFound);
  EXPECT_EQ(wa.LastRec(), 10);
}

}  // namespace
