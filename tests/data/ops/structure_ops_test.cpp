// The structure operations: the field checks with their messages, the key test, and the two computed
// fields of the Data menu (z scores and dummy variables) checked against R.
#include "data/ops/structure_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/globals.h"
#include "tests/data/data_test_util.h"
#include "tests/data/ops/ops_fixture.h"
#include "platform/sys/cp949.h"
#include "platform/win/headless.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"

namespace x = kv::xbase;
namespace ops = kv::data::ops;
using ops::TOpStatus;
using x::Value;

namespace {

// Each test builds its table through Table, so every test starts from one layout in the fixture's
// scratch folder: GRP C(3), AMOUNT N(6,2) and a memo NOTE.
class StructureOps : public kvdata::OpsFixture {
 protected:
  // G C(3) and X N(6,2) with the rows given, opened exclusively (CDX, memo NOTE).
  x::TWorkArea& Table(const std::vector<std::pair<std::string, double>>& rows) {
    const std::string path = dir / "S.DBF";
    // The DBFCDX driver keeps memos in an S.FPT file beside S.DBF, which is why
    // DummyNamesAndRefusals removes both files before building a second table.
    x::DbCreate(path, std::vector<x::TFieldSpec>{{"GRP", 'C', 3, 0}, {"AMOUNT", 'N', 6, 2}, {"NOTE", 'M', 10, 0}}, "DBFCDX");
    // The last argument false opens the table unshared; the operations that add fields need it so,
    // as RestructureRefusesASharedTable shows for a shared one.
    areas.Use(path, "S", false, false);
    x::TWorkArea& wa = *areas.Current();
    for (const auto& [g, v] : rows) {
      wa.AppendBlank();
      wa.FieldPut(1, Value::Char(g));
      wa.FieldPut(2, Value::Num(v, 2));
      // Each memo repeats its group, so a test can check that a rewrite adding a field keeps every
      // memo with its own record.
      wa.FieldPut(3, Value::Memo("note " + g));
    }
    return wa;
  }
};

TEST_F(StructureOps, FieldChecksGiveTheirMessages) {
  // Two fields, so a self of 2 below is AGE's own position: renaming AGE to AGE is accepted, while
  // lower-case age with self 0 is a duplicate, the names compared without regard to case.
  const std::vector<x::TFieldSpec> st = {{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}};
  const struct {
    const char* name;
    int self;
    std::vector<std::string> keys;
    const char* message;  // "" = accepted
  } names[] = {
      {"", 0, {}, "Empty names not allowed"},
      {"1ST", 0, {}, "The first character can not be a number"},
      {"A B", 0, {}, "Character not valid: <space>"},
      {"A-B", 0, {}, "Character not valid: -"},
      {"age", 0, {}, "Field name duplicated"},
      {"AGE", 2, {}, ""},
      {"NEW_1", 0, {}, ""},
      {"AGE", 2, {"STR(AGE,3)+NAME"}, "Field name AGE is part of an active index, DELETE the index or tag based on this field first."},
      {"A", 0, {"NAME"}, ""},  // a letter of a key's field name is no field of the key
  };
  // An empty message stands for acceptance, so ok and cText are checked together: an accepted name
  // has no text, and a refused one has the exact wording.
  for (const auto& c : names) {
    SCOPED_TRACE(c.name);
    // keys are index key expressions, and a name is refused only when it stands in one as a whole
    // field name: AGE inside STR(AGE,3)+NAME is refused, but the letter A inside NAME is not.
    const ops::TFieldCheck r = ops::CheckName(c.name, st, c.self, c.keys);
    EXPECT_EQ(r.ok, std::string(c.message).empty());
    EXPECT_EQ(r.cText, c.message);
  }
  // A Korean name: the message shows the refused syllable whole, not its lead byte alone.
  EXPECT_EQ(ops::CheckName(kv::sys::KO("A나이"), st, 0, {}).cText, "Character not valid: " + kv::sys::KO("나"));
  const struct {
    char type;
    int len, dec;
    const char* message;
  } sizes[] = {
      {'C', 0, 0, "The length can not be less than 1"},
      {'C', 70000, 0, "The length can not be greater than 65,536"},
      {'N', 20, 0, "The length can not be greater than 19"},
      {'N', 10, 9, "Excessive length"},
      {'N', 10, 8, ""},
      {'N', 19, 0, ""},
  };
  for (const auto& c : sizes) {
    SCOPED_TRACE(std::string(1, c.type) + std::to_string(c.len) + "," + std::to_string(c.dec));
    // CheckDecimals runs only after the length passes; of the N(10,…) cases 8 decimals pass and 9
    // do not.
    ops::TFieldCheck r = ops::CheckLength(c.type, c.len);
    if (r.ok) r = ops::CheckDecimals(c.len, c.dec);
    EXPECT_EQ(r.cText, c.message);
  }
  // The type is taken by its letter without regard to case, so m is accepted as Memo.
  EXPECT_EQ(ops::CheckType("X").cText, "Is not a valid type: Character, Numeric, Logical, Date or Memo");
  EXPECT_TRUE(ops::CheckType("m").ok);
}

// R: x <- c(12.5, 7, 3.25, 9, 15, 4.5); round(as.vector(scale(x)), 5)
//    0.86666 -0.33754 -1.15859  0.10035  1.41403 -0.88491   (the record holding 0, the missing-value code, is left
//    out, and its z is blank)
TEST_F(StructureOps, ZScoresMatchR) {
  // Record 5 holds 0, the missing-value code passed below, so the figures come from the other six:
  // mean 51.25/6 = 8.5417, SD sqrt(104.302/5) = 4.5673, and record 1 gets (12.5 - 8.5417)/4.5673 =
  // 0.8667.
  x::TWorkArea& wa = Table({{"a", 12.5}, {"b", 7}, {"c", 3.25}, {"a", 9}, {"b", 0}, {"c", 15}, {"a", 4.5}});
  std::string name;
  ASSERT_TRUE(ops::AddZScore(wa, "AMOUNT", 0, &name).Ok());
  EXPECT_EQ(name, "AMOUNT_Z");
  const double expected[] = {0.86666, -0.33754, -1.15859, 0.10035, 0.0, 1.41403, -0.88491};
  const int z = wa.FieldPos("AMOUNT_Z");
  ASSERT_GT(z, 0);
  // N(8,5) holds the widest result, for example -1.15859, which is eight characters.
  EXPECT_EQ(wa.FieldInfoAt(z).len, 8);
  EXPECT_EQ(wa.FieldInfoAt(z).dec, 5);
  int i = 0;
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1), ++i) {
    EXPECT_NEAR(wa.FieldGet(z).Num(), expected[i], 0.6e-5) << "record " << i + 1;
    EXPECT_EQ(wa.FieldBlank(z), i == 4) << "record " << i + 1;
    // Adding the field rewrites the table; the memo check shows that each NOTE still belongs to
    // its own GRP.
    EXPECT_EQ(x::TRIM(wa.FieldGet(wa.FieldPos("NOTE")).Str()), "note " + x::TRIM(wa.FieldGet(1).Str()));
  }
  // AMOUNT_Z exists from the first run, so the new name takes the first free number.
  ASSERT_TRUE(ops::AddZScore(wa, "AMOUNT", 0, &name).Ok());
  EXPECT_EQ(name, "AMOUNT_Z1") << "the name taken: the first free number";
}

TEST_F(StructureOps, ZScoreRefusals) {
  // Values 5, 5 and 0: with 0 as the missing code, two fives remain and their SD is 0; with 5 as
  // the code, only the 0 is left.
  x::TWorkArea& wa = Table({{"a", 5}, {"b", 5}, {"c", 0}});
  EXPECT_EQ(ops::AddZScore(wa, "AMOUNT", 0).status, TOpStatus::BadField) << "SD 0";
  EXPECT_EQ(ops::AddZScore(wa, "AMOUNT", 5).status, TOpStatus::NotFound) << "one value left";
  EXPECT_EQ(ops::AddZScore(wa, "GRP", 0).status, TOpStatus::BadField) << "not numeric";
  // Still three fields: none of the refused calls left a field behind.
  EXPECT_EQ(wa.FieldCount(), 3) << "nothing added";
}

// R: g <- c("b","a","c","a","b","c","aa")
//    model.matrix(~ factor(g, levels = sort(unique(g), method = "radix")))[, -1]
//    columns aa, b, c:  b=(0,1,0) a=(0,0,0) c=(0,0,1) a=(0,0,0) b=(0,1,0) c=(0,0,1) aa=(1,0,0)
TEST_F(StructureOps, DummyVariablesMatchR) {
  // In byte order the levels are a, aa, b and c; a is the reference and gets no column, so D1 is
  // aa, D2 is b and D3 is c. The blank GRP of record 8 is no level (else it would be the reference
  // and a would get a column), and it gets zeros.
  x::TWorkArea& wa = Table({{"b", 1}, {"a", 2}, {"c", 3}, {"a", 4}, {"b", 5}, {"c", 6}, {"aa", 7}, {"", 8}});
  std::vector<std::string> names;
  ASSERT_TRUE(ops::AddDummies(wa, "GRP", &names).Ok());
  EXPECT_EQ(names, (std::vector<std::string>{"GRP_D1", "GRP_D2", "GRP_D3"}));
  const int expected[][3] = {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}};
  int i = 0;
  for (wa.GoTop(); !wa.Eof(); wa.Skip(1), ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(wa.FieldGet(wa.FieldPos(names[k])).Num(), expected[i][k]) << i << "," << k;
  // A second run keeps GRP_D1 to GRP_D3 and numbers on from 4.
  ASSERT_TRUE(ops::AddDummies(wa, "GRP", &names).Ok());
  EXPECT_EQ(names, (std::vector<std::string>{"GRP_D4", "GRP_D5", "GRP_D6"})) << "a second run: the next free numbers";
}

TEST_F(StructureOps, DummyNamesAndRefusals) {
  x::TWorkArea& two = Table({{"M", 1}, {"F", 2}, {"M", 3}});
  std::vector<std::string> names;
  ASSERT_TRUE(ops::AddDummies(two, "GRP", &names).Ok());
  // Two groups give one dummy, named without a number; F sorts before M and is the reference, so
  // the first record, M, holds 1.
  EXPECT_EQ(names, std::vector<std::string>{"GRP_D"});
  two.GoTop();
  EXPECT_EQ(two.FieldGet(two.FieldPos("GRP_D")).Num(), 1) << "F is the reference group";
  // The table is closed before its files are removed, so the next Table call creates S.DBF afresh;
  // the memo file goes too.
  areas.CloseAll();
  std::filesystem::remove(dir / "S.DBF");
  std::filesystem::remove(dir / "S.FPT");
  x::TWorkArea& many = Table({{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}, {"f", 1}, {"g", 1}, {"h", 1}, {"i", 1}, {"j", 1}});
  EXPECT_EQ(ops::AddDummies(many, "GRP").status, TOpStatus::BadField) << "10 groups are too many";
  EXPECT_EQ(ops::AddDummies(many, "AMOUNT").status, TOpStatus::BadField) << "not a character field";
  // A long base is cut so that name and suffix fit in ten characters, giving VERYLONG_D; with that
  // name taken, the numbered VERYLO_D1 shortens the base further.
  EXPECT_EQ(ops::NewFieldName("VERYLONGNAME", "_D", {}, false), "VERYLONG_D");
  EXPECT_EQ(ops::NewFieldName("VERYLONGNAME", "_D", {"VERYLONG_D"}, false), "VERYLO_D1");
}

TEST_F(StructureOps, RestructureRefusesASharedTable) {
  const std::string path = dir / "S.DBF";
  x::DbCreate(path, std::vector<x::TFieldSpec>{{"A", 'C', 3, 0}}, "DBFCDX");
  // The fourth argument true opens the table shared, which Restructure refuses.
  areas.Use(path, "S", false, true);
  const ops::TOpResult r = ops::Restructure(*areas.Current(), ops::CurrentFields(*areas.Current()));
  EXPECT_EQ(r.status, TOpStatus::NotExclusive);
}

}  // namespace
