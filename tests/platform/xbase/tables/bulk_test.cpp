// Scopes and the record commands: COUNT, REPLACE, DELETE with ALL / NEXT / RECORD / REST, FOR and WHILE;
// COPY TO and APPEND FROM in DBF, SDF and DELIMITED form; COPY STRUCTURE and SORT.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_bulk.h"
#include "platform/xbase/error.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "table_test_util.h"

using namespace kv::xbase;
using kv::sys::KO;
using kvtest::TempDir;

namespace {

// STAFF.DBF: NAME C(8), AGE N(3), PAY N(8,2), HIRED D, OK L, NOTE M; 6 records, record 5 deleted.
class Staff : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    Settings().deleted = true;
    DbCreate(dir_ / "STAFF.DBF",
             {{"NAME", 'C', 8, 0}, {"AGE", 'N', 3, 0}, {"PAY", 'N', 8, 2}, {"HIRED", 'D', 8, 0}, {"OK", 'L', 1, 0},
              {"NOTE", 'M', 10, 0}},
             Driver());
    areas_.Use(dir_ / "STAFF.DBF", "", true, false, false, Driver());
    TWorkArea* a = areas_.Current();
    struct Row {
      std::string name;
      int age;
      double pay;
      const char* hired;
      bool ok;
      std::string note;
    } rows[] = {{"kim", 30, 1500.5, "20200115", true, KO("메모 하나")},
                {"Lee", 45, -20, "", false, ""},
                {KO("박지훈"), 51, 3000, "20010229", true, "x"},  // no Feb 29 in 2001: an empty date
                {"Choi", 22, 0.25, "19991231", false, ""},
                {"Gone", 70, 1, "20100101", true, "deleted"},
                {"Kang", 33, 99999.99, "20240229", true, std::string(300, 'n')}};
    for (const auto& r : rows) {
      ASSERT_TRUE(a->AppendBlank());
      a->FieldPutByName("NAME", Value::Char(r.name));
      a->FieldPutByName("AGE", Value::Int(r.age));
      a->FieldPutByName("PAY", Value::Num(r.pay, 2));
      a->FieldPutByName("HIRED", STOD(r.hired));
      a->FieldPutByName("OK", Value::Logical(r.ok));
      a->FieldPutByName("NOTE", Value::Memo(r.note));
    }
    a->GoTo(5);
    a->Delete();
    a->GoTop();
  }
  std::string Driver() const { return GetParam(); }
  TWorkArea* A() { return areas_.Current(); }
  std::vector<std::string> Names(TWorkArea* a) {
    std::vector<std::string> out;
    for (a->GoTop(); !a->Eof(); a->Skip(1)) out.push_back(TRIM(a->FieldGetByName("NAME").Str()));
    return out;
  }
  TempDir dir_;
  ScopedSettings keep_;
  TWorkAreas areas_;
};

TEST_P(Staff, ScopesForAndWhile) {
  struct Case {
    const char* what;
    TScope scope;
    int startAt;
    int64_t count;
    int64_t endsAt;  // record the pointer is left on (7 = EOF)
  } cases[] = {
      {"ALL", TScope::All(), 3, 5, 7},
      {"ALL FOR", TScope::All().For("AGE > 30"), 1, 3, 7},
      {"NEXT 3 from 2", TScope::Next(3), 2, 3, 4},  // 2, 3, 4 (5 is hidden); stays on the last
      {"NEXT 2 FOR", TScope::Next(2).For("OK"), 3, 1, 4},
      {"RECORD 4", TScope::Record(4), 1, 1, 4},
      {"RECORD 4 FOR fails", TScope::Record(4).For("OK"), 1, 0, 4},
      {"REST", TScope::Rest(), 4, 2, 7},
      {"WHILE", TScope().While("AGE < 50"), 1, 2, 3},  // WHILE alone means REST, stops at record 3
      {"FOR non-exact", TScope::All().For("NAME = \"K\""), 1, 1, 7},  // Kang; kim is lower case
      {"FOR memo", TScope::All().For("LEN(NOTE) > 0"), 1, 3, 7},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    A()->GoTo(c.startAt);
    EXPECT_EQ(DbCount(*A(), c.scope), c.count);
    EXPECT_EQ(A()->RecNo(), c.endsAt);
  }
}

TEST_P(Staff, PerRecordCallbackCanCancel) {
  int calls = 0;
  TScope s = TScope::All();
  s.onRecord = [&](TWorkArea&) { return ++calls < 3; };
  EXPECT_EQ(DbCount(*A(), s), 2);
  EXPECT_EQ(calls, 3);
  EXPECT_THROW(DbCount(*A(), TScope::All().For("NOSUCH > 1")), KvError);
}

TEST_P(Staff, ReplaceAndDeleteWithScope) {
  EXPECT_EQ(DbReplace(*A(), {{"AGE", "AGE + 1"}, {"NAME", "UPPER(NAME)"}}, TScope::All().For("OK")), 3);
  A()->GoTo(1);
  EXPECT_EQ(A()->FieldGetByName("AGE").Num(), 31);
  EXPECT_EQ(A()->FieldGetByName("NAME").Str(), "KIM     ");
  A()->GoTo(2);
  EXPECT_EQ(A()->FieldGetByName("AGE").Num(), 45);
  // Both values of one REPLACE are computed from the record as it was.
  DbReplace(*A(), {{"AGE", "PAY"}, {"PAY", "AGE"}}, TScope::Record(4));
  A()->GoTo(4);
  EXPECT_EQ(A()->FieldGetByName("AGE").Num(), 0);
  EXPECT_EQ(A()->FieldGetByName("PAY").Num(), 22);
  EXPECT_THROW(DbReplace(*A(), {{"AGE", "NAME"}}, TScope::All()), KvError);     // type error: stops
  EXPECT_THROW(DbReplace(*A(), {{"NOPE", "1"}}, TScope::All()), KvError);       // unknown field
  EXPECT_THROW(DbReplace(*A(), {{"AGE", "AGE * 100"}}, TScope::All()), KvError);  // too wide for N(3)
  EXPECT_EQ(DbDelete(*A(), TScope::All().For("AGE > 40")), 2);
  EXPECT_EQ(Names(A()), (std::vector<std::string>{"KIM", "Choi", "KANG"}));
  Settings().deleted = false;
  EXPECT_EQ(DbRecall(*A(), TScope::All()), 6);
  EXPECT_EQ(DbCount(*A(), TScope::All().For("DELETED()")), 0);
}

TEST_P(Staff, ReplaceInSharedUseNeedsTheLock) {
  areas_.CloseAll();
  areas_.Use(dir_ / "STAFF.DBF", "", true, true, false, Driver());
  try {
    DbReplace(*A(), {{"AGE", "1"}}, TScope::All());
    FAIL();
  } catch (const KvError& e) {
    EXPECT_EQ(e.genCode, EG_UNLOCKED);
  }
  ASSERT_TRUE(A()->FLock());
  EXPECT_EQ(DbReplace(*A(), {{"AGE", "1"}}, TScope::All()), 5);
  A()->Unlock();
}

TEST_P(Staff, CopyToDbfKeepsMemosFilterAndDeletionMarks) {
  A()->SetFilter("AGE >= 30");
  EXPECT_EQ(DbCopyTo(*A(), dir_ / "OUT", {}, TScope::All()), 4);
  A()->SetFilter("");
  Settings().deleted = false;
  EXPECT_EQ(DbCopyTo(*A(), dir_ / "ALL.DBF", {"NOTE", "NAME"}, TScope::All().For("AGE > 40")), 3);
  TWorkAreas other;
  other.Use(dir_ / "OUT.DBF");
  TWorkArea* o = other.Current();
  EXPECT_EQ(o->LastRec(), 4);
  EXPECT_EQ(Names(o), (std::vector<std::string>{"kim", "Lee", KO("박지훈"), "Kang"}));
  o->GoTo(1);
  EXPECT_EQ(o->FieldGetByName("NOTE").Str(), KO("메모 하나"));
  o->GoTo(4);
  EXPECT_EQ(o->FieldGetByName("NOTE").Str(), std::string(300, 'n'));
  EXPECT_EQ(o->FieldGetByName("PAY").Num(), 99999.99);
  other.Use(dir_ / "ALL.DBF", "", true);
  o = other.Current();
  ASSERT_EQ(o->FieldCount(), 2);
  EXPECT_EQ(o->FieldName(1), "NOTE");
  o->GoTo(3);
  EXPECT_TRUE(o->Deleted());
  EXPECT_EQ(o->FieldGet(1).Str(), "deleted");
  EXPECT_THROW(DbCopyTo(*A(), dir_ / "STAFF.DBF", {}, TScope::All()), KvError);  // onto itself
}

TEST_P(Staff, CopyToSdfAndDelimitedLayouts) {
  DbCopyTo(*A(), dir_ / "S.SDF", {}, TScope::Next(2), TTextOptions::Sdf());
  EXPECT_EQ(kvtest::ReadFile(dir_ / "S.SDF"),
            "kim      30 1500.5020200115T\r\n"
            "Lee      45  -20.00        F\r\n\x1a");
  DbCopyTo(*A(), dir_ / "D.TXT", {"NAME", "PAY", "HIRED", "OK"}, TScope::All().For("AGE < 40"),
           TTextOptions::Delimited());
  EXPECT_EQ(kvtest::ReadFile(dir_ / "D.TXT"),
            "\"kim\",1500.50,20200115,T\r\n"
            "\"Choi\",0.25,19991231,F\r\n"
            "\"Kang\",99999.99,20240229,T\r\n\x1a");
  DbCopyTo(*A(), dir_ / "P", {"NAME", "AGE"}, TScope::Record(3), TTextOptions::Delimited('|'));
  EXPECT_EQ(kvtest::ReadFile(dir_ / "P.txt"), "|" + KO("박지훈") + "|,51\r\n\x1a");
}

TEST_P(Staff, TextFilesComeBackThroughAppendFrom) {
  for (auto opt : {TTextOptions::Sdf(), TTextOptions::Delimited(), TTextOptions::Delimited('\'')}) {
    DbCopyTo(*A(), dir_ / "X.TXT", {}, TScope::All(), opt);
    DbCopyStructure(*A(), dir_ / "BACK");
    TWorkAreas other;
    other.Use(dir_ / "BACK.DBF", "", true, false);
    TWorkArea* b = other.Current();
    EXPECT_EQ(DbAppendFrom(*b, dir_ / "X.TXT", {}, TScope::All(), opt), 5);
    A()->GoTop();
    for (b->GoTop(); !b->Eof(); b->Skip(1), A()->Skip(1)) {
      for (int f = 1; f <= 5; ++f) {
        SCOPED_TRACE(b->FieldName(f));
        Value x = A()->FieldGet(f), y = b->FieldGet(f);
        if (x.IsText()) EXPECT_EQ(x.Str(), y.Str());
        else if (x.IsNum()) EXPECT_EQ(x.Num(), y.Num());
        else if (x.IsDate()) EXPECT_EQ(x.Julian(), y.Julian());
        else EXPECT_EQ(x.Bool(), y.Bool());
      }
      EXPECT_EQ(b->FieldGetByName("NOTE").Str(), "");  // memos are not in text files
    }
    // FOR of a text append sees the line with the target's field names.
    b->Zap();
    EXPECT_EQ(DbAppendFrom(*b, dir_ / "X.TXT", {}, TScope::All().For("AGE > 40 .AND. OK"), opt), 1);
    b->GoTop();
    EXPECT_EQ(b->FieldGetByName("NAME").Str(), KO("박지훈") + "  ");
  }
}

TEST_P(Staff, AppendFromDbfMatchesFieldsByNameAndTestsForInTheSource) {
  areas_.CloseAll();  // the source is opened shared: our own exclusive use would refuse it
  DbCreate(dir_ / "OTHER.DBF", {{"OK", 'L', 1, 0}, {"NAME", 'C', 4, 0}, {"AGE", 'C', 3, 0}, {"NOTE", 'M', 10, 0}},
           "DBFNTX");
  TWorkAreas other;
  other.Use(dir_ / "OTHER.DBF", "", true, false);
  TWorkArea* b = other.Current();
  // AGE differs in type and is left out; NAME is cut to 4; FOR names PAY, a field only the source has.
  EXPECT_EQ(DbAppendFrom(*b, dir_ / "STAFF", {}, TScope::All().For("PAY > 100")), 3);
  b->GoTop();
  EXPECT_EQ(b->FieldGetByName("NAME").Str(), "kim ");
  EXPECT_EQ(b->FieldGetByName("AGE").Str(), "   ");
  EXPECT_EQ(b->FieldGetByName("NOTE").Str(), KO("메모 하나"));
  EXPECT_TRUE(b->FieldGetByName("OK").Bool());
  EXPECT_EQ(DbAppendFrom(*b, dir_ / "STAFF.DBF", {"NAME"}, TScope::Next(1)), 1);
  b->GoBottom();
  EXPECT_EQ(b->FieldGetByName("NAME").Str(), "kim ");
  EXPECT_FALSE(b->FieldGetByName("OK").Bool());
  EXPECT_THROW(DbAppendFrom(*b, dir_ / "MISSING.DBF", {}, TScope::All()), KvError);
  EXPECT_THROW(DbAppendFrom(*b, dir_ / "OTHER.DBF", {}, TScope::All()), KvError);  // itself
}

TEST_P(Staff, SortOnFieldsDescendingAndCaseless) {
  EXPECT_EQ(DbSort(*A(), dir_ / "BYAGE", {{"AGE", true}}, TScope::All()), 5);
  TWorkAreas other;
  other.Use(dir_ / "BYAGE.DBF");
  EXPECT_EQ(Names(other.Current()), (std::vector<std::string>{KO("박지훈"), "Lee", "Kang", "kim", "Choi"}));
  other.CloseAll();
  DbSort(*A(), dir_ / "BYNAME", {{"NAME", false, true}}, TScope::All().For("AGE < 50"));
  other.Use(dir_ / "BYNAME.DBF");
  EXPECT_EQ(Names(other.Current()), (std::vector<std::string>{"Choi", "Kang", "kim", "Lee"}));
  other.CurrentArea();
  other.Current()->GoTo(3);
  EXPECT_EQ(other.Current()->FieldGetByName("NOTE").Str(), KO("메모 하나"));
  other.CloseAll();
  DbSort(*A(), dir_ / "BYNAME", {{"NAME"}}, TScope::All().For("AGE < 50"));  // over the earlier file
  other.Use(dir_ / "BYNAME.DBF");
  EXPECT_EQ(Names(other.Current()), (std::vector<std::string>{"Choi", "Kang", "Lee", "kim"}));
  EXPECT_THROW(DbSort(*A(), dir_ / "X", {{"NOTE"}}, TScope::All()), KvError);
  EXPECT_THROW(DbSort(*A(), dir_ / "STAFF", {{"AGE"}}, TScope::All()), KvError);
}

// A DELIMITED line gives each field's value as the table reads it, whatever form its bytes are stored in
// (the line is built from the bytes where they already are that text).
TEST(CopyToDelimited, StoredFormsGiveTheValuesText) {
  TempDir dir;
  DbCreate(dir / "F.DBF", {{"C", 'C', 5, 0}, {"N", 'N', 8, 2}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0}}, "DBFNTX");
  struct Case {
    const char* stored;  // the record's bytes after the deletion flag: C(5) N(8,2) D L
    const char* line;
  } cases[] = {
      {"ab   -1234.5020240229T", "\"ab\",-1234.50,20240229,T"},
      {"     " "   -0.00" "20010229" "y", "\"\",0.00,,T"},           // minus zero; no Feb 29 in 2001
      {" x y " "     .50" "2024 101" "?", "\" x y\",0.50,,"},       // no leading zero; a blank in the date; "?" no logical
      {"abcde" "+0012.00" "        " "t", "\"abcde\",12.00,,T"},
      {"a    " "  3.1   " "19991231" "N", "\"a\",3.10,19991231,F"},  // blanks after, one decimal short
      {"a    " "99999.99" "00000000" "F", "\"a\",99999.99,,F"},
  };
  {
    auto t = TDbfTable::Open(dir / "F.DBF", TOpenOptions{false, false, "DBFNTX"});
    std::vector<uint8_t> rec(t->RecordLen(), ' ');
    for (const Case& c : cases) {
      std::memcpy(rec.data() + 1, c.stored, rec.size() - 1);
      t->AppendRecord(rec.data(), false);
    }
  }
  TWorkAreas areas;
  areas.Use(dir / "F.DBF", "", true, true, false, "DBFNTX");
  DbCopyTo(*areas.Current(), dir / "F.TXT", {}, TScope::All(), TTextOptions::Delimited());
  std::string want;
  for (const Case& c : cases) want += std::string(c.line) + "\r\n";
  EXPECT_EQ(kvtest::ReadFile(dir / "F.TXT"), want + "\x1a");
}

INSTANTIATE_TEST_SUITE_P(Drivers, Staff, ::testing::Values("DBFCDX", "DBFNTX"));

}  // namespace
